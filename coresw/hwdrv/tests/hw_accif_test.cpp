// The accessory interface's register steps for the serial and YBUS links:
// the UART FIFO count, the transmit threshold, the YBUS status bits and the
// speed codes.
#include <gtest/gtest.h>

#include "accif.h"
#include "ctsi.h"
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
        EXPECT_EQ(uart_speed_get(0), s.rate) << int(s.code);
    }
}

// The divisor written for a speed in clock mode 4 (CTSISSSR bit 0x08), with
// and without the clock-select bit 0x40; 0 means nothing is written.
TEST_F(AccifSteps, SpeedFromTheDivisorTable) {
    struct Case {
        std::uint8_t port;
        std::uint32_t speed;
        bool high_clock;
        std::uint16_t divisor;  // 0: the register keeps its marker
        std::uint32_t read_back;
    };
    const Case cases[] = {
        {0, 600, false, 4000, 600},        {0, 9600, false, 250, 9600},   {0, 115200, false, 57364, 115200},
        {0, 230400, false, 24586, 230400}, {0, 9600, true, 125, 9600},    {0, 600, true, 2000, 600},
        {0, 230400, true, 0, 0},           {0, 14400, false, 0, 0},       {1, 9600, false, 0, 0},
        {2, 9600, false, 0, 0},
    };
    for (const Case& c : cases) {
        asic_cell_put(CTSISSSR, 0x08);
        asic_cell_put(accif_uart::kClockSelect, c.high_clock ? 0x40 : 0);
        asic_cell_put(accif_uart::kDivisor, 0);
        uart_speed_set(c.port, c.speed);
        EXPECT_EQ(asic_cell_get(accif_uart::kDivisor), c.divisor) << c.speed << " high " << c.high_clock;
        EXPECT_EQ(uart_speed_get(c.port), c.port == 0 ? c.read_back : 0u) << c.speed;
    }
    // Clock mode 2 (bit 0x20) has a row of its own.
    asic_cell_put(CTSISSSR, 0x20);
    asic_cell_put(accif_uart::kClockSelect, 0);
    uart_speed_set(0, 57600);
    EXPECT_EQ(asic_cell_get(accif_uart::kDivisor), 16426);
}

// The single mask, unmask and clear steps on the sources 21 to 23.
TEST_F(AccifSteps, SourceMaskAndClearSteps) {
    struct Case {
        void (*step)();
        std::uint16_t before, after;  // the mask (CTSIMCUIMSR2)
    };
    const Case cases[] = {{hw_accif_tx_mask, 0, 2},
                          {hw_accif_rx_mask, 0, 1},
                          {hw_accif_tx_unmask, 7, 5},
                          {hw_accif_rx_unmask, 7, 6}};
    for (const Case& c : cases) {
        asic_cell_put(CTSIMCUIMSR2, c.before);
        asic_cell_put(CTSIMCUIMCR2, static_cast<std::uint16_t>(~c.before));
        c.step();
        EXPECT_EQ(asic_cell_get(CTSIMCUIMSR2), c.after) << c.before;
    }
    for (const auto& [source, bit] : {std::pair{21, 4}, std::pair{22, 2}, std::pair{23, 1}}) {
        asic_cell_put(CTSIIIDR2, 7);
        hw_accif_source_clear(source);
        EXPECT_EQ(asic_cell_get(CTSIIIDR2), 7 & ~bit) << source;
    }
    asic_cell_put(CTSIIIDR2, 7);
    hw_accif_source_clear(11);
    EXPECT_EQ(asic_cell_get(CTSIIIDR2), 7);
}

}  // namespace
