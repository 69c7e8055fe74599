// The devices behind the UIF block's registers: the keyboard matrix with its
// scans and interrupt, the control-bus registers, the LCD controller's
// inputs and the display model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/fatal.h"
#include "kavo_interrupt.h"
#include "kavo_kbd.h"
#include "kavo_ports.h"
#include "SimOS.h"
#include "ctsi.h"
#include "simulation.h"
#include "uif.h"

namespace {

class UifDevices : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kavo_simulation_ports_init();
        simulation_block_table_sort();
        kavo_kbd_init();
    }
    void SetUp() override {
        for (auto& column : SimulatorKeyHandle)
            for (SimHandle key : column) kavo_input_port_set(key, 0);
        simulation_access(ASIC_RESET, nullptr, 0);
    }
};

enum class Op { kWrite, kRead, kPoke, kKey };
struct Step {
    Op op;
    AsicCell* reg;
    std::uint16_t value;  // kKey: column * 16 + row, the state in the high byte
};
Step Key(unsigned column, unsigned row, std::uint8_t state) {
    return {Op::kKey, nullptr, static_cast<std::uint16_t>(state << 8 | column << 4 | row)};
}
struct Cell {
    AsicCell* reg;
    std::uint16_t value;
};
struct UifCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<Cell> cells;
    unsigned long asserts;
    unsigned long irqs;
};

TEST_F(UifDevices, RegisterTable) {
    const UifCase cases[] = {
        {"no key down: column 0", {{Op::kWrite, UIFP0DR, 0xFFFE}}, {{UIFP1DR, 0x001F}}, 0, 0},
        {"key (2, 3): column 2 and row 3",
         {Key(2, 3, 1), {Op::kWrite, UIFP0DR, 0xFFFB}, {Op::kRead, UIFP1DR, 0x0017}, {Op::kWrite, UIFP1DR, 0xFFF7}},
         {{UIFP0DR, 0x001B}, {UIFP1DR, 0xFFF7}},
         0, 1},
        {"the lowest 0 bit drives", {Key(2, 3, 1), {Op::kWrite, UIFP0DR, 0xFFF3}}, {{UIFP1DR, 0x0017}}, 0, 1},
        {"all five bits 1: no scan",
         {{Op::kPoke, UIFP1DR, 0x1234}, {Op::kWrite, UIFP0DR, 0xFFFF}}, {{UIFP1DR, 0x1234}}, 0, 0},
        {"two keys of a column",
         {Key(1, 0, 1), Key(1, 4, 1), {Op::kWrite, UIFP0DR, 0xFFFD}}, {{UIFP1DR, 0x000E}}, 0, 2},
        {"two keys of a row",
         {Key(0, 2, 1), Key(4, 2, 1), {Op::kWrite, UIFP1DR, 0xFFFB}}, {{UIFP0DR, 0x000E}}, 0, 2},
        {"a key of another column is not seen",
         {Key(3, 3, 1), {Op::kWrite, UIFP0DR, 0xFFFB}}, {{UIFP1DR, 0x001F}}, 0, 1},
        {"released keys count as up",
         {Key(2, 3, 1), Key(2, 3, 0), {Op::kWrite, UIFP0DR, 0xFFFB}}, {{UIFP1DR, 0x001F}}, 0, 2},
        {"the key interrupt, a refused status write, the acknowledgement",
         {Key(2, 3, 1), {Op::kRead, UIFP0ISR, 0x001F}, {Op::kRead, CTSIIIDR3, 0x0004}, {Op::kWrite, UIFP0ISR, 0},
          {Op::kRead, UIFP0ISR, 0x001F}, {Op::kWrite, CTSIIIDR3, 0x0004}},
         {{UIFP0ISR, 0}, {CTSIIIDR3, 0}},
         1, 1},
        {"control bus read of the energy chip",
         {{Op::kPoke, UIFCBLDR, 0x5555}, {Op::kWrite, UIFCBAR, 0x0120}}, {{UIFCBAR, 0x0520}, {UIFCBLDR, 0}}, 0, 0},
        {"another device: done at once, no transaction",
         {{Op::kPoke, UIFCBLDR, 0x5555}, {Op::kWrite, UIFCBAR, 0x0040}}, {{UIFCBAR, 0x0440}, {UIFCBLDR, 0x5555}}, 0,
         0},
        {"control bus write: the data register starts it",
         {{Op::kWrite, UIFCBAR, 0x0025}, {Op::kRead, UIFCBAR, 0x0025}, {Op::kWrite, UIFCBLDR, 0x1234}},
         {{UIFCBAR, 0x0425}, {UIFCBLDR, 0x1234}},
         0, 0},
        {"the LCD command register keeps its cell", {{Op::kWrite, UIFLCDCR, 0x1234}}, {{UIFLCDCR, 0}}, 0, 0},
        {"the LCD data register stores", {{Op::kWrite, UIFLCDTDR, 0x00A5}}, {{UIFLCDTDR, 0x00A5}}, 0, 0},
    };
    for (const UifCase& c : cases) {
        SetUp();
        const unsigned long asserts = host::assert_report_count();
        const unsigned long irqs = kavo_interrupt_raise_count(IRQInterruptHandle);
        for (const Step& s : c.steps) {
            switch (s.op) {
                case Op::kWrite: simulation_reg_write16(s.reg, s.value); break;
                case Op::kRead: EXPECT_EQ(simulation_reg_read16(s.reg), s.value) << c.name; break;
                case Op::kPoke: asic_cell_put(s.reg, s.value); break;
                case Op::kKey:
                    ASSERT_TRUE(kavo_input_port_set(SimulatorKeyHandle[(s.value >> 4) & 0xF][s.value & 0xF],
                                                    static_cast<std::uint8_t>(s.value >> 8)));
                    break;
            }
        }
        for (const Cell& cell : c.cells) EXPECT_EQ(asic_cell_get(cell.reg), cell.value) << c.name;
        EXPECT_EQ(host::assert_report_count() - asserts, c.asserts) << c.name;
        EXPECT_EQ(kavo_interrupt_raise_count(IRQInterruptHandle) - irqs, c.irqs) << c.name;
    }
}

// The key ports: "Col<c>Row<r>" with their column ports listing them; a
// read of a column port gives one byte per key.
TEST_F(UifDevices, KeyPortsAndColumns) {
    EXPECT_EQ(kavo_kbd_column_read(2), HW_KBD_NONE_PRESSED);
    kavo_input_port_set(SimulatorKeyHandle[2][3], 1);
    std::uint8_t bytes[5] = {};
    std::uint32_t length = sizeof bytes;
    ASSERT_EQ(HWInput(SimulatorColumnHandle[2], &length, bytes), SIM_OK);
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 5), (std::vector<std::uint8_t>{0, 0, 0, 1, 0}));
    EXPECT_EQ(kavo_kbd_column_read(2), 0x0017);
    EXPECT_EQ(kavo_kbd_row_read(3), 0x001B);
    EXPECT_EQ(kavo_kbd_column_read(5), HW_KBD_NONE_PRESSED);
}

// The display model after the initialisation and the reset; a write of the
// LCD data register ends an announced transfer.
TEST_F(UifDevices, DisplayModel) {
    simulation_uif_table[ASIC_INIT](ASIC_INIT, nullptr, nullptr);
    UifDisplayModel& m = uif_display_model();
    EXPECT_EQ(m.width, 130);
    EXPECT_EQ(m.height, 130);
    EXPECT_EQ(m.last_row, 130);
    EXPECT_EQ(m.depth, UIF_DISPLAY_DEPTH_TYPE);
    EXPECT_EQ(m.mode, UIF_LCD_MODE_IDLE);
    ASSERT_EQ(m.palette, kUifRgb332Palette.data());
    EXPECT_EQ(m.palette[255].red, 255);
    EXPECT_EQ(m.palette[255].green, 255);
    EXPECT_EQ(m.palette[255].blue, 255);
    for (unsigned i = 0; i < 256; ++i) EXPECT_EQ(m.palette[i].index, i);
    simulation_access(ASIC_RESET, nullptr, 0);
    EXPECT_EQ(m.last_row, 0);
    EXPECT_EQ(m.read_row, 0);
    EXPECT_EQ(m.palette, kUifRgb332Palette.data());

    uif_lcd_dma_announce();
    simulation_reg_read16(UIFLCDTDR);
    EXPECT_TRUE(m.dma_announced);
    simulation_reg_write16(UIFLCDTDR, 7);
    EXPECT_FALSE(m.dma_announced);
}

}  // namespace
