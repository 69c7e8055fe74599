// Keyboard matrix simulation.
#include "kavo_kbd.h"

#include <cstdio>
#include <mutex>

#include "SimOS.h"
#include "ctsi.h"
#include "host/fatal.h"
#include "kavo_interrupt.h"
#include "kavo_ports.h"
#include "uif.h"

SimHandle SimulatorKeyHandle[HW_KBD_COLUMNS][HW_KBD_ROWS];
SimHandle SimulatorColumnHandle[HW_KBD_COLUMNS];

namespace {

// 1 while the key's port holds a non-zero value; a port that cannot be read
// counts as up.
bool key_down(unsigned column, unsigned row) {
    std::uint32_t size = 1;
    std::uint8_t simulator_key_status = 0;
    if (!HOST_CHECK(SIM_OK==HWInput(SimulatorKeyHandle[column-HW_KBD_START_COLUMN][row-HW_KBD_START_ROW], &size, &simulator_key_status))) {
        return false;
    }
    return simulator_key_status != 0;
}

// The 5-bit mask of one driven line: a 0 bit for every pressed key on it.
template <class Down>
std::uint16_t line_mask(Down down) {
    std::uint16_t mask = HW_KBD_NONE_PRESSED;
    for (unsigned i = 0; i < 5; ++i)
        if (down(i)) mask = static_cast<std::uint16_t>(mask & ~(1u << i));
    return mask;
}

// The lowest 0 bit among bits 0 to 4; -1 when they are all 1.
int driven_line(std::uint16_t written) {
    for (int line = 0; line < 5; ++line)
        if (!(written & (1u << line))) return line;
    return -1;
}

}  // namespace

namespace {

void kbd_create() {
    HOST_ASSERT(SIM_OK==IntVectorCreate(KBD_INTERRUPT_NUMBER));
    IntVectorAttach(KBD_INTERRUPT_NUMBER, kavo_kbd_interrupt);
    HOST_ASSERT(SIM_OK==IntVectorEnable(KBD_INTERRUPT_NUMBER));
    for (unsigned column = 0; column < HW_KBD_COLUMNS; ++column) {
        SimResult sim_result = SIM_OK;
        for (unsigned row = 0; row < HW_KBD_ROWS; ++row) {
            char name[16];
            std::snprintf(name, sizeof name, "Col%uRow%u", column, row);
            sim_result = HWCreate(name, "Keyboard", KAVO_HW_DIRECTION_INPUT, 1, 1, KAVO_HW_NOT_BUFFERED, 0, nullptr,
                                  &SimulatorKeyHandle[column][row]);
            HOST_ASSERT(sim_result==SIM_OK);
        }
        char name[16];
        std::snprintf(name, sizeof name, "Column%u", column);
        sim_result = HWCreate(name, "KeyColumn", KAVO_HW_DIRECTION_INPUT, 1, 1, KAVO_HW_NOT_BUFFERED, HW_KBD_ROWS,
                              SimulatorKeyHandle[column], &SimulatorColumnHandle[column]);
        HOST_ASSERT(sim_result==SIM_OK);
        sim_result = HWSetInterruptVector(SimulatorColumnHandle[column], KBD_INTERRUPT_NUMBER,
                                          KAVO_INT_RANGE_ANY_CHANGE, 0, 0, 0, 0, KAVO_INT_TYPE_EDGE);
        HOST_ASSERT(sim_result==SIM_OK);
    }
}

}  // namespace

void kavo_kbd_init() {
    static std::once_flag once;
    std::call_once(once, kbd_create);
}

void kavo_kbd_interrupt(SimWord) {
    asic_cell_put(UIFP0ISR, UIF_ISR_KEYS);
    asic_cell_set_bits(CTSIIIDR3, CTSI_IIDR3_KEYBOARD);
    kavo_interrupt_raise(IRQInterruptHandle, 1);
}

std::uint16_t kavo_kbd_column_read(unsigned column) {
    if (column >= HW_KBD_COLUMNS) return HW_KBD_NONE_PRESSED;
    return line_mask([column](unsigned row) { return key_down(column, row); });
}

std::uint16_t kavo_kbd_row_read(unsigned row) {
    if (row >= HW_KBD_ROWS) return HW_KBD_NONE_PRESSED;
    return line_mask([row](unsigned column) { return key_down(column, row); });
}

void kavo_kbd_column_scan(std::uint16_t written) {
    const int column = driven_line(written);
    if (column >= 0) asic_cell_put(UIFP1DR, kavo_kbd_column_read(static_cast<unsigned>(column)));
}

void kavo_kbd_row_scan(std::uint16_t written) {
    const int row = driven_line(written);
    if (row >= 0) asic_cell_put(UIFP0DR, kavo_kbd_row_read(static_cast<unsigned>(row)));
}
