// The accessory interface's register steps for the serial and YBUS links:
// the UART FIFO count, the transmit threshold, the YBUS status bits and the
// speed codes.
#include <gtest/gtest.h>

#include "SerialUart.h"
#include "accif.h"
#include "hw_accif.h"
#include "kavo_ports.h"
#include "simulation.h"

namespace {

class AccifSteps : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kavo_simulation_ports_init();
        simulation_block_table_sort();
    }
    void SetUp() override { simulation_access(ASIC_RESET, nullptr, 0); }
};

TEST_F(AccifSteps, ReceiveFifoCountFromItsPointers) {
    const struct {
        std::uint16_t pointers;
        unsigned count;
    } cases[] = {{0x0031, 2}, {0x0013, 14}, {0x0055, 0}, {0x00F0, 15}};
    for (const auto& c : cases) {
        asic_cell_put(accif::ACCIFRBRXCR, c.pointers);
        asic_cell_put(accif::ACCIFRBRXR, 0xA500);
        std::uint8_t buffer[16] = {};
        EXPECT_EQ(hw_uart_rx_read(buffer), c.count) << std::hex << c.pointers;
        if (c.count) EXPECT_EQ(buffer[c.count - 1], 0xA5);
    }
}

TEST_F(AccifSteps, TransmitThreshold) {
    struct Case {
        std::uint16_t before;
        unsigned n;
        std::uint8_t result;
        std::uint16_t after;
    };
    for (const Case& c : {Case{0, 3, 1, 0}, Case{0, 6, 0, 4}, Case{7, 6, 0, 5}, Case{7, 0, 1, 7}}) {
        asic_cell_put(accif::ACCIFRBTXICWR, c.before);
        EXPECT_EQ(hw_uart_tx_threshold_set(c.n), c.result) << c.before << " " << c.n;
        EXPECT_EQ(asic_cell_get(accif::ACCIFRBTXICWR), c.after) << c.before << " " << c.n;
    }
}

TEST_F(AccifSteps, YbusStatusBitsAndSpeedCodes) {
    asic_cell_put(accif::ACCIFFSSR, 0x01C0);
    EXPECT_EQ(hw_ybus_status_get(), HW_YBUS_TX_BUFF_EMPTY | HW_YBUS_TX_READY);
    asic_cell_put(accif::ACCIFFSSR, 0x0030);
    EXPECT_EQ(hw_ybus_status_get(), HW_YBUS_LINE_ERROR_A | HW_YBUS_LINE_ERROR_B);
    const struct {
        std::uint8_t code;
        std::uint32_t rate;
    } speeds[] = {{1, 9600}, {2, 19200}, {4, 38400}, {8, 57600}, {16, 115200}, {32, 230400}};
    for (const auto& s : speeds) {
        hw_ybus_speed_set(s.code);
        EXPECT_EQ(uart_speed_standin_get(0), s.rate) << int(s.code);
    }
}

}  // namespace
