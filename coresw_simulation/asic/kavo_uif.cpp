// Trace table of the UIF block: the standard trace of every register, and
// what follows it: the keyboard scans, the graphics task's signal, the
// control-bus transactions; the start of the display and keyboard
// simulations.
#include <mutex>

#include "kavo_kxp.h"
#include "kavo_display.h"
#include "kavo_kbd.h"
#include "kavo_trace.h"
#include "uif.h"

namespace {

constexpr AsicRegisterHandler uif_trace = asic_standard_trace<UifBlock>;

bool addresses_kxp(std::uint16_t cbar) { return (cbar & UIF_CBAR_DEVICE_MASK) == UIF_CBAR_DEVICE_KXP; }

// The display port, the graphics task, then the keyboard; once per process:
// ports and vectors live until it ends.
void uif_trace_init(std::uint32_t type, AsicCell*, std::uint32_t*) {
    if (!HOST_CHECK(type == ASIC_INIT)) return;
    static std::once_flag once;
    std::call_once(once, [] {
        hw_graphics_task_create();
        kavo_kbd_init();
    });
}

void uif_trace_reset(std::uint32_t type, AsicCell*, std::uint32_t*) {
    if (!HOST_CHECK(type == ASIC_RESET)) return;
    kavo_kxp_reset();
}

void uif_trace_p0dr(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    uif_trace(type, address, value);
    if (type == ASIC_WRITE) kavo_kbd_column_scan(asic_low16(value));
}

void uif_trace_p1dr(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    uif_trace(type, address, value);
    if (type == ASIC_WRITE) kavo_kbd_row_scan(asic_low16(value));
}

// Every access of the LCD data register wakes the graphics task first.
void uif_trace_lcdtdr(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    hw_graphics_signal();
    uif_trace(type, address, value);
}

// A write addressing the energy-management ASIC with the read bit reads.
void uif_trace_cbar(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    uif_trace(type, address, value);
    const std::uint16_t v = asic_low16(value);
    if (type == ASIC_WRITE && addresses_kxp(v) && (v & UIF_CBAR_READ)) kavo_cbus_transaction();
}

// The data written while UIFCBAR addresses the energy-management ASIC.
void uif_trace_cbldr(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    uif_trace(type, address, value);
    if (type == ASIC_WRITE && addresses_kxp(asic_cell_get(UIFCBAR))) kavo_cbus_transaction();
}

}  // namespace

constexpr AsicHandlerTable<UIF_SLOTS> kavo_uif_table = [] {
    AsicHandlerTable<UIF_SLOTS> table = asic_trace_table<UifBlock>();
    table[ASIC_INIT] = uif_trace_init;
    table[ASIC_RESET] = uif_trace_reset;
    table[asic_entry(0x00)] = uif_trace_p0dr;
    table[asic_entry(0x0C)] = uif_trace_p1dr;
    table[asic_entry(0x1C)] = uif_trace_lcdtdr;
    table[asic_entry(0x22)] = uif_trace_cbar;
    table[asic_entry(0x26)] = uif_trace_cbldr;
    return table;
}();
