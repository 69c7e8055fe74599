// Colour LCD simulation.
#include "kavo_lcd_color.h"

#include <algorithm>
#include <cstring>

#include "SimOS.h"
#include "kavo_display_palette.h"
#include "kavo_vexo_trace.h"
#include "host/fatal.h"

const std::uint8_t kavo_lcd_supported_panels[KAVO_LCD_PANEL_COUNT] = {13, 20, 23, 11, 14, 15, 16, 17, 22, 19, 24};

namespace {

// The row of a panel without a driver: every operation is a failed
// assertion.
std::uint8_t none_control(std::uint8_t) { return HOST_CHECK(0); }
std::uint8_t none_init() { return HOST_CHECK(0); }
std::uint8_t none_contrast(std::uint8_t) { return HOST_CHECK(0); }
std::uint8_t none_pattern(std::uint8_t) { return HOST_CHECK(0); }
const hw_lcd_info* none_info() {
    HOST_CHECK(0);
    return nullptr;
}
std::uint8_t none_partial(std::uint8_t, std::uint8_t) { return HOST_CHECK(0); }
std::uint8_t none_blit(const hw_lcd_image*, int, int, int, int, int, int) { return HOST_CHECK(0); }
std::uint8_t none_refresh(hw_lcd_done) { return HOST_CHECK(0); }
std::uint8_t none_abort() { return HOST_CHECK(0); }
std::uint8_t none_background(std::uint16_t) { return HOST_CHECK(0); }
std::uint8_t none_adjust(std::int8_t) { return HOST_CHECK(0); }
constexpr hw_lcd_driver kNotSupported = {none_control, none_init,    none_contrast,   none_pattern,
                                         none_info,    none_partial, none_blit,       none_refresh,
                                         none_abort,   none_background, none_adjust};

const hw_lcd_driver* const kPanelTable[KAVO_LCD_PANEL_COUNT] = {
    &kNotSupported, &hw_lcd_sed15g10ito_driver, &kNotSupported, &kNotSupported, &kNotSupported, &kNotSupported,
    &kNotSupported, &kNotSupported,            &hw_lcd_lds172_driver, &kNotSupported, &kNotSupported,
};

// Phone tasks only, one at a time.
unsigned selected = 0;
bool refresh_enabled = false;
kavo_lcd_lock_callback lock_callback = nullptr;
KavoDisplayRefreshMessage RefreshMessage{};

const hw_lcd_driver& row() { return *kPanelTable[selected]; }

}  // namespace

std::uint8_t kavo_lcd_detect() {
    std::uint8_t panel = HW_LCD_PANEL_SED15G10ITO;
    for (std::uint8_t candidate : kavo_lcd_supported_panels) {
        if (candidate != HW_LCD_PANEL_LDS172) continue;
        std::uint8_t id = 0;
        lds172_id_read(&id);
        if (id == HW_LCD_LDS172_ID) {
            hw_vexo_puts("LDS172 LCD recognized", HW_VEXO_CHANNEL_NO_OS);
            panel = HW_LCD_PANEL_LDS172;
        }
    }
    const auto* found = std::find(std::begin(kavo_lcd_supported_panels), std::end(kavo_lcd_supported_panels), panel);
    if (found == std::end(kavo_lcd_supported_panels)) {
        HOST_CHECK(0 && "No LCD supported by HAL!!");
        return 0;
    }
    selected = static_cast<unsigned>(found - std::begin(kavo_lcd_supported_panels));
    return row().init();
}

std::uint8_t kavo_lcd_control(std::uint8_t command) {
    if (command == HW_LCD_POWER_ON) refresh_enabled = true;
    if (command == HW_LCD_POWER_OFF) refresh_enabled = false;
    if (command == HW_LCD_REFRESH_INVALID) {
        hw_vexo_puts("LCD REFRESH CALL INVALID!!", HW_VEXO_CHANNEL_NO_OS);
        return 1;
    }
    if ((command == HW_LCD_RESUME || command == HW_LCD_RESUME_QUIET) && !refresh_enabled) return 1;
    kavo_lcd_hw_lock(1);
    row().control(command);
    return 1;
}

std::uint8_t kavo_lcd_hw_lock(std::uint8_t take) {
    if (lock_callback) {
        lock_callback(take);
        return 1;
    }
    // Without a call-back there is no lock to take: interrupts stay as they
    // are (the panel operations keep their own disable and enable pairs).
    hw_vexo_puts("LCD HW semaphore only!", HW_VEXO_CHANNEL_NO_OS);
    return 1;
}

void kavo_lcd_set_lock_callback(kavo_lcd_lock_callback callback) { lock_callback = callback; }

std::uint8_t kavo_lcd_frame_render(const void* source, int, int, int width, int height, int, int, int) {
    if (!HOST_CHECK(source != nullptr)) return 0;
    UifDisplayModel& model = uif_display_model();
    model.frame = source;
    // The PC side gets the palette's index of each pixel's RGB 3:3:2 colour;
    // the palette of every display type keeps each entry at its own index,
    // so the colour bytes are the indices and no palette is needed.
    const KavoPaletteEntry* palette = nullptr;
    const auto w = static_cast<unsigned>(std::clamp(width, 0, static_cast<int>(KAVO_DISPLAY_WIDTH)));
    const auto h = static_cast<unsigned>(std::clamp(height, 0, static_cast<int>(KAVO_DISPLAY_HEIGHT)));
    const auto* pixels = static_cast<const std::uint8_t*>(source);
    if (w == KAVO_DISPLAY_WIDTH) {
        kavo_display_frame_convert(pixels, RefreshMessage.pixels, 1, 1, KAVO_FRAME_FORMAT_RGB444, w, h, palette, false);
        return 1;
    }
    // A narrower frame keeps the display's rows: one row at a time.
    for (unsigned y = 0; y < h; ++y) {
        kavo_display_frame_convert(pixels + static_cast<std::size_t>(y) * KAVO_DISPLAY_WIDTH * 2,
                                   RefreshMessage.pixels + static_cast<std::size_t>(y) * KAVO_DISPLAY_WIDTH, 1, 1,
                                   KAVO_FRAME_FORMAT_RGB444, w, 1, palette, false);
    }
    return 1;
}

std::uint8_t kavo_lcd_refresh(hw_lcd_done done, int) {
    RefreshMessage.code = KAVO_DISPLAY_REFRESH;
    kavo_lcd_hw_lock(1);
    row().refresh(done);
    if (HWOutput(MatrixDisplayHandle, sizeof RefreshMessage, &RefreshMessage) != SIM_OK) {
        host::assert_report("SIM_OK==HWOutput(MatrixDisplayHandle, &length, &RefreshMessage)", __FILE__, __LINE__);
    }
    hw_graphics_signal();
    return 1;
}

const hw_lcd_info* kavo_lcd_info() { return row().info(); }

std::uint8_t kavo_lcd_test_pattern(std::uint8_t pattern) {
    kavo_lcd_hw_lock(1);
    row().test_pattern(pattern);
    return 1;
}

std::uint8_t kavo_lcd_driver_call(std::int8_t step) { return row().contrast_adjust(step); }

std::uint8_t kavo_lcd_contrast_set(std::uint8_t contrast) {
    kavo_lcd_hw_lock(1);
    row().contrast(contrast);
    return 1;
}

std::uint8_t kavo_lcd_partial_set(std::uint8_t on, std::uint8_t startaddress) {
    kavo_lcd_hw_lock(1);
    row().partial(on, startaddress);
    return 1;
}

std::uint8_t kavo_lcd_refresh_abort() { return row().abort(); }

std::uint8_t kavo_lcd_background_set(std::uint16_t colour) { return row().background(colour); }

std::uint8_t kavo_lcd_panel_get() { return kavo_lcd_supported_panels[selected]; }

const KavoDisplayRefreshMessage& kavo_lcd_refresh_message() { return RefreshMessage; }

void kavo_lcd_reset_for_test() {
    selected = 0;
    refresh_enabled = false;
    lock_callback = nullptr;
    std::memset(&RefreshMessage, 0, sizeof RefreshMessage);
}

bool kavo_lcd_refresh_enabled() { return refresh_enabled; }
