// The energy-management ASIC's register driver, its interrupt dispatcher
// and the A/D converter on the simulated ASIC.
#include <functional>
#include <vector>

#include "board_fixture.h"
#include "ctsi.h"
#include "hw_irq.h"
#include "uif.h"

namespace {

using KxpDriver = BoardTest;

TEST_F(KxpDriver, DescriptorsPackBusRegisterWidthAccessAndShadow) {
    EXPECT_EQ(hw_kxp_descriptors[6], 0xD147u);
    EXPECT_EQ(hw_kxp_descriptors[36], 0x3704Fu);
    EXPECT_EQ(hw_kxp_bus_register(hw_kxp_descriptors[33]), 18);
    EXPECT_EQ(hw_kxp_access(hw_kxp_descriptors[21]), HW_KXP_WRITE_ONLY);
    EXPECT_EQ(hw_kxp_shadow_slot(hw_kxp_descriptors[19]), 11);
}

struct WriteCase {
    const char* name;
    std::uint32_t reg_mask;
    std::uint16_t value;
    std::uint16_t shadow_before;  // written first through the whole register (shadowed ones)
    std::vector<BusAccess> bus;   // the transactions of the field write
    std::uint16_t read_back;      // hw_kxp_bits_read of the same field afterwards
};

TEST_F(KxpDriver, FieldWritesOverShadowsAndTheBus) {
    const WriteCase cases[] = {
        {"shadowed register 18: shadow AND 0xFFC0, then 32", 0x12003F, 32, 0x00C5, {{18, 0x00E0, false}}, 32},
        {"read-modify-write register 7: read, then write", 0x070030, 2, 0, {{7, 0x004F, true}, {7, 0x006F, false}}, 2},
        {"register 21 without read-back: the bits alone", 0x150200, 1, 0, {{21, 0x0200, false}}, 0},
        {"register 25 never carries bit 0x0040 of its shadow", 0x190001, 1, 0x0041, {{25, 0x0001, false}}, 1},
        {"register 25's shadow never keeps bit 0x0800", 0x190800, 1, 0, {{25, 0x0800, false}}, 0},
        {"register 36 writes bus register 27", 0x241000, 1, 0, {{27, 0x1000, false}}, 1},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        hw_kxp_reset_for_test();
        if (c.shadow_before) hw_kxp_bits_write((c.reg_mask & 0xFF0000u) | 0xFFFF, c.shadow_before);
        Bus().clear();
        EXPECT_EQ(hw_kxp_bits_write(c.reg_mask, c.value), 1);
        EXPECT_EQ(Bus(), c.bus);
        EXPECT_EQ(hw_kxp_bits_read(c.reg_mask), c.read_back);
    }
    EXPECT_EQ(asic_cell_get(CTSIMCUIMMCVR), 0);  // every lock given back
}

TEST_F(KxpDriver, RefusedCallsActOnNothing) {
    struct Case {
        const char* name;
        std::function<std::uint32_t()> call;
        std::uint32_t result;
    };
    const Case cases[] = {
        {"read-only register 27", [] { return hw_kxp_bits_write(0x1B0001, 1); }, 0},
        {"zero mask", [] { return hw_kxp_bits_write(0x100000, 1); }, 0},
        {"register 37", [] { return hw_kxp_bits_write(0x250001, 1); }, 0},
        {"read with zero mask", [] { return hw_kxp_bits_read(0x1F0000); }, 0},
        {"read of register 40", [] { return hw_kxp_bits_read(0x280001); }, 0},
        {"bus device 8", [] { return hw_cbus_write(8, 1, 7, 0); }, 0},
        {"bus register 32", [] { return hw_cbus_read(1, 32, 7); }, 0},
        {"width code 32", [] { return hw_cbus_write(1, 1, 32, 0); }, 0},
        {"handler slot 20", [] { return hw_kxp_handler_register(20, [] {}, 0x150001) == nullptr ? 0u : 1u; }, 0},
        {"mode 2", [] { return hw_kxp_mode_set(2); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned long before = Asserts();
        Bus().clear();
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(Asserts(), before + 1);
        EXPECT_TRUE(Bus().empty());
    }
    EXPECT_EQ(asic_cell_get(CTSIMCUIMMCVR), 0);
}

TEST_F(KxpDriver, BitReadsShiftTheFieldDown) {
    EXPECT_EQ(hw_kxp_bits_read(0x1F0002), 0);
    kavo_input_port_set(KavoPowerKeyHandle, 1);
    EXPECT_EQ(hw_kxp_bits_read(0x1F0002), 1);
    EXPECT_EQ(hw_kxp_bits_read(0x0700F0), 4);  // 0x4F
    EXPECT_EQ(hw_kxp_bits_read(0x230000 | 0xFC00), kavo_kxp_register(35) >> 10);
}

TEST_F(KxpDriver, ControlBusAddresses) {
    TraceStart();
    hw_cbus_write(1, 9, 7, 0x12);
    hw_cbus_write(5, 3, 15, 0x1234);
    hw_cbus_write(6, 3, 31, 0x56789ABC);
    const std::vector<std::string> expected = {
        "W:UIFCBDLR (=0xe7)", "W:UIFCBAR (=0x229)", "W:UIFCBLDR (=0x12)",
        "W:UIFCBDLR (=0xef)", "W:UIFCBAR (=0xa3)",  "W:UIFCBLDR (=0x1234)",
        "W:UIFCBDLR (=0xff)", "W:UIFCBAR (=0x2c3)", "W:UIFCBHDR (=0x5678)", "W:UIFCBLDR (=0x9abc)",
    };
    std::vector<std::string> bus;
    for (const std::string& line : Trace())
        if (line.rfind("W:UIFCB", 0) == 0) bus.push_back(line);
    EXPECT_EQ(bus, expected);
    EXPECT_EQ(kavo_kxp_register(9), 0x12);
}

// ---- The dispatcher ----

std::vector<int> g_calls;

template <int Slot, std::uint16_t Bit>
void handler() {
    g_calls.push_back(Slot);
    hw_kxp_bits_write(hw_kxp_field(21, Bit), 1);
}

TEST_F(KxpDriver, FirstRegistrationHooksTheInterrupt) {
    hw_irq_tables_clear_for_test();
    asic_cell_put(CTSIMCUIMSR3, 0xFFFF);
    const hw_kxp_handler power_key = handler<3, 0x0200>;
    EXPECT_EQ(hw_kxp_handler_register(3, power_key, 0x150200), nullptr);
    EXPECT_EQ(kavo_kxp_register(22), 0xFFFF);
    EXPECT_EQ(kavo_kxp_register(6), 0x00FF);
    EXPECT_EQ(asic_cell_get(CTSIMCUIMSR3) & 0x8000, 0);  // source 1024 unmasked
    // The second registration only stores; it answers the slot's previous
    // handler.
    kavo_kxp_register_set(22, 0);
    EXPECT_EQ(hw_kxp_handler_register(3, power_key, 0x150200), power_key);
    EXPECT_EQ(kavo_kxp_register(22), 0);
    hw_irq_tables_clear_for_test();
}

void low_handler() {
    g_calls.push_back(11);
    hw_kxp_bits_write(hw_kxp_field(5, 0x01), 1);
}

// Each pass serves the first slot whose bits are set, then reads again: the
// power key (slot 3) before register 5's bit (slot 11) before the clock's
// (slot 16), whatever the order of registration.
TEST_F(KxpDriver, SlotsServeTheirBitsInSlotOrder) {
    hw_irq_tables_clear_for_test();
    hw_kxp_handler_register(16, handler<16, 0x0008>, 0x150008);
    hw_kxp_handler_register(11, low_handler, 0x050001);  // register 5: the high half of the word
    hw_kxp_handler_register(3, handler<3, 0x0200>, 0x150200);
    g_calls.clear();
    kavo_kxp_register_set(21, 0x0208);
    kavo_kxp_register_set(5, 0x01);
    asic_cell_set_bits(CTSIIIDR3, 0x8000);
    hw_kxp_interrupt();
    EXPECT_EQ(g_calls, (std::vector<int>{3, 11, 16}));
    EXPECT_EQ(kavo_kxp_register(21), 0);
    EXPECT_EQ(kavo_kxp_register(5), 0);
    EXPECT_EQ(asic_cell_get(CTSIIIDR3) & 0x8000, 0);
    EXPECT_EQ(asic_cell_get(CTSIMCUIMSR3) & 0x8000, 0);  // unmasked at the end
    EXPECT_EQ(asic_cell_get(CTSIMCUIMMCVR), 0);
    hw_irq_tables_clear_for_test();
}

TEST_F(KxpDriver, BitsWithoutAHandlerDoNotKeepTheInterruptPending) {
    hw_irq_tables_clear_for_test();
    hw_kxp_handler_register(3, handler<3, 0x0200>, 0x150200);
    g_calls.clear();
    kavo_kxp_event4_toggle();  // bit 0x8000 of register 21: nobody's
    hw_kxp_interrupt();
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(asic_cell_get(CTSIIIDR3) & 0x8000, 0);
    EXPECT_EQ(asic_cell_get(CTSIMCUIMSR3) & 0x8000, 0);
    // An event of a served bit still comes through.
    kavo_input_port_set(KavoPowerKeyHandle, 1);
    hw_kxp_interrupt();
    EXPECT_EQ(g_calls, std::vector<int>{3});
    kavo_kxp_event4_toggle();
    hw_irq_tables_clear_for_test();
}

TEST_F(KxpDriver, AccessoryBitOperations) {
    hw_kxp_reg162000_set();
    hw_kxp_reg16_bit14_set();
    EXPECT_EQ(kavo_kxp_register(22), 0x6000);
    hw_kxp_reg16_bit13_clear();
    EXPECT_EQ(kavo_kxp_register(22), 0x4000);
    hw_kxp_reg16_bit14_clear();
    EXPECT_EQ(kavo_kxp_register(22), 0);
    kavo_accessory_toggle();
    EXPECT_EQ(kavo_kxp_register(21), 0x2000);
    hw_kxp_reg15_bit13_set();  // acknowledges
    EXPECT_EQ(kavo_kxp_register(21), 0);
    EXPECT_EQ(hw_kxp_acc_channel5_high(), 1);  // 737 while plugged
    kavo_accessory_toggle();
    EXPECT_EQ(hw_kxp_acc_channel5_high(), 0);  // 0 after unplugging
    EXPECT_EQ(hw_kxp_acc_channel13_high(), 0);
}

// ---- A/D converter, versions, supplies ----

TEST_F(KxpDriver, AdReadConvertsTheChannel) {
    EXPECT_EQ(hw_ad_read(5), 737);
    EXPECT_EQ(kavo_kxp_register(25), 0x5800);
    EXPECT_EQ(hw_ad_read(12), 416);
    EXPECT_EQ(hw_ad_read(0), 416);  // channel 0 converts nothing: the last result stays
    const unsigned long before = Asserts();
    EXPECT_EQ(hw_ad_read(14), 0);
    EXPECT_EQ(Asserts(), before + 1);
    EXPECT_EQ(hw_ad_config(0x5A, 1), 1);
    EXPECT_EQ(hw_ad_config_get(), 0x5A);
    EXPECT_EQ(kavo_kxp_register(25), 0x0100);
    // A conversion keeps the trigger bit.
    EXPECT_EQ(hw_ad_read(1), 500);
    EXPECT_EQ(kavo_kxp_register(25), 0x1900);
    EXPECT_EQ(hw_ad_config(0, 2), 0);
}

TEST_F(KxpDriver, VersionsAndSupplySwitches) {
    kavo_kxp_register_set(35, 0x4000 | 0x0123);
    EXPECT_EQ(hw_version_get(1), 0x10);
    EXPECT_EQ(hw_version_get(2), 0);
    const unsigned long before = Asserts();
    EXPECT_EQ(hw_version_get(3), 0);
    EXPECT_EQ(Asserts(), before + 1);

    struct Case {
        std::uint8_t supply;
        std::uint8_t on;
        std::uint8_t result;
        std::uint16_t reg11;
    };
    const Case cases[] = {
        {7, 1, 1, 0x04}, {7, 1, 1, 0x04}, {7, 0, 1, 0x04}, {7, 0, 1, 0x00}, {7, 0, 1, 0x00}, {7, 1, 1, 0x04},
        {7, 0, 1, 0x00}, {1, 0, 1, 0x03}, {4, 1, 1, 0x01}, {6, 1, 1, 0x19}, {5, 1, 1, 0x11}, {5, 0, 1, 0x01},
        {8, 1, 0, 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "switch " << int(c.supply) << " on " << int(c.on));
        EXPECT_EQ(hw_supply_set(c.supply, c.on), c.result);
        EXPECT_EQ(kavo_kxp_register(11), c.reg11);
    }
}

}  // namespace
