// The keyboard matrix scan over the simulated matrix, and the power key.
#include <array>

#include "board_fixture.h"
#include "ctsi.h"
#include "uif.h"

namespace {

using Keyboard = BoardTest;

struct ScanCase {
    const char* name;
    std::vector<std::pair<unsigned, unsigned>> keys;  // (column, row) down
    std::uint8_t size;
    std::vector<std::uint8_t> codes;  // the result's codes (result = their number)
};

TEST_F(Keyboard, ScanCodes) {
    const ScanCase cases[] = {
        {"no key", {}, 4, {}},
        {"(0, 0) and (4, 4)", {{0, 0}, {4, 4}}, 4, {1, 25}},
        {"(2, 3)", {{2, 3}}, 4, {14}},
        {"a column of three", {{1, 0}, {1, 2}, {1, 4}}, 4, {6, 8, 10}},
        {"three keys, room for two", {{0, 1}, {3, 3}, {4, 0}}, 2, {254}},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto [column, row] : c.keys) kavo_input_port_set(SimulatorKeyHandle[column][row], 1);
        hw_kbd_init();
        asic_cell_put(CTSIIIDR3, 0x0004);
        asic_cell_put(UIFP0ISR, 0x001F);
        std::array<std::uint8_t, 4> buffer{};
        const std::uint8_t n = hw_kbd_scan(buffer.data(), c.size);
        EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + n), c.codes);
        // The keyboard interrupt is cleared and unmasked, the ports wait for
        // the next key.
        EXPECT_EQ(asic_cell_get(CTSIIIDR3) & 0x0004, 0);
        EXPECT_EQ(asic_cell_get(UIFP0ISR), 0);
        EXPECT_EQ(asic_cell_get(CTSIMCUIMCR3) & 0x0004, 0x0004);
        EXPECT_EQ(asic_cell_get(UIFP1IMR), 0x001F);
        EXPECT_EQ(asic_cell_get(UIFP0IMR), 0x1F00);
        EXPECT_EQ(asic_cell_get(UIFP0DDR), 0x001F);
        for (auto [column, row] : c.keys) kavo_input_port_set(SimulatorKeyHandle[column][row], 0);
    }
    EXPECT_EQ(Asserts(), 0u);
}

TEST_F(Keyboard, InterruptMasks) {
    hw_kbd_int_mask(1, 1);
    EXPECT_EQ(asic_cell_get(CTSIMCUIMSR3) & 0x000C, 0x0004 | 0x0008);  // masked at reset already
    hw_kbd_int_mask(0, 1);
    EXPECT_EQ(asic_cell_get(CTSIMCUIMSR3) & 0x000C, 0x0008);
    hw_kbd_int_mask(0, 0);
    EXPECT_EQ(asic_cell_get(CTSIMCUIMSR3) & 0x000C, 0);
    hw_kbd_int_mask(1, 0);
    EXPECT_EQ(asic_cell_get(CTSIMCUIMSR3) & 0x000C, 0x0008);
    hw_kbd_line_int_set(1, 0, 2);
    EXPECT_EQ(asic_cell_get(UIFP1IMR), 0x0F);
    hw_kbd_line_int_set(0, 1, 3);
    EXPECT_EQ(asic_cell_get(UIFP0IMR), 0x1000);
}

TEST_F(Keyboard, PowerKey) {
    EXPECT_EQ(hw_power_key_pressed(), 0);
    kavo_input_port_set(KavoPowerKeyHandle, 1);
    EXPECT_EQ(hw_power_key_pressed(), 1);
    // Unknown: read from the ASIC.
    EXPECT_EQ(hw_power_key_state_get(), 1);
    // Kept: no bus transaction.
    hw_power_key_state_set(0);
    Bus().clear();
    EXPECT_EQ(hw_power_key_state_get(), 0);
    EXPECT_TRUE(Bus().empty());
    // A poll that never ran stops at once with 10 left.
    EXPECT_EQ(hw_power_key_poll_stop(), 10);
}

}  // namespace
