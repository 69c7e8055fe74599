// Behaviour table of the UIF block: the register cells, the LCD controller's
// inputs, the control bus address register and the display model.
#include "uif.h"

namespace {

UifDisplayModel display_model{};

// The display model after the reset: no window, read position 0, no flags.
// The palette needs no refill: it is the constant RGB 3:3:2 table, bound at
// the initialisation.
void display_model_reset(UifDisplayModel& m) {
    m.first_row = 0;
    m.last_row = 0;
    m.first_column = 0;
    m.last_column = 0;
    m.read_row = 0;
    m.read_column = 0;
    m.flags = 0;
    m.dma_announced = false;
}

// The controller's sizes, depth and mode; the window covers it. No frame
// memory is set aside: the first render binds the screen buffer.
void uif_init(std::uint32_t type, AsicCell*, std::uint32_t*) {
    if (!HOST_CHECK(type == ASIC_INIT)) return;
    UifDisplayModel& m = display_model;
    m.width = 130;
    m.height = 130;
    m.first_row = 0;
    m.last_row = m.height;
    m.first_column = 0;
    m.last_column = m.width;
    m.depth = UIF_DISPLAY_DEPTH_TYPE;
    m.mode = UIF_LCD_MODE_IDLE;
    m.palette = kUifRgb332Palette.data();
}

void uif_reset(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    asic_map_reset<UifBlock>(type, address, value);
    if (type == ASIC_RESET) display_model_reset(display_model);
}

// The display model owns no memory of its own; the screen buffer a render
// bound belongs to the graphics library.
void uif_shutdown(std::uint32_t type, AsicCell*, std::uint32_t*) { HOST_CHECK(type == ASIC_SHUTDOWN); }

// UIFLCDCR: a write goes to the LCD controller's command input; the cell
// keeps its value.
void uif_lcdcr(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    if (!asic_check_access_type(type, address, value)) return;
    if (type == ASIC_READ) *value = address->load();
}

// UIFLCDTDR: stored. A write ends an announced DMA transfer; its bytes, like
// the low byte written without one, go to the controller's data input,
// which ignores them.
void uif_lcdtdr(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    asic_stored(type, address, value);
    if (type == ASIC_WRITE) display_model.dma_announced = false;
}

// UIFCBAR: bit 10 (transaction done) is cleared when the write addresses the
// energy-management ASIC (device 1 in bits 5 to 7), set otherwise.
void uif_cbar(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    if (!asic_check_access_type(type, address, value)) return;
    if (type == ASIC_READ) {
        *value = address->load();
        return;
    }
    auto v = static_cast<std::uint16_t>(*value & 0xFFFFu);
    const bool kxp = (v & UIF_CBAR_DEVICE_MASK) == UIF_CBAR_DEVICE_KXP;
    v = kxp ? static_cast<std::uint16_t>(v & ~UIF_CBAR_DONE) : static_cast<std::uint16_t>(v | UIF_CBAR_DONE);
    address->store(v);
}

}  // namespace

UifDisplayModel& uif_display_model() { return display_model; }

void uif_lcd_dma_announce() { display_model.dma_announced = true; }

constexpr AsicHandlerTable<UIF_SLOTS> simulation_uif_table = [] {
    AsicHandlerTable<UIF_SLOTS> table = asic_behaviour_table<UifBlock>();
    table[ASIC_INIT] = uif_init;
    table[ASIC_RESET] = uif_reset;
    table[ASIC_SHUTDOWN] = uif_shutdown;
    table[asic_entry(0x1A)] = uif_lcdcr;
    table[asic_entry(0x1C)] = uif_lcdtdr;
    table[asic_entry(0x22)] = uif_cbar;
    return table;
}();
