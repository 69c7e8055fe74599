// The colour LCD simulation: the LCD hardware abstraction over the panel
// driver table (one row per supported panel, the detected panel's row
// selected), and the conversion of the graphics library's screen buffer
// (128 x 128 pixels of 12-bit RGB 4:4:4) into the refresh message of the
// display port, palette indices of the RGB 3:3:2 colour table.
#pragma once

#include <cstdint>

#include "hw_lcd.h"
#include "kavo_display.h"

// The supported panels; a panel's position selects its row of the table.
constexpr unsigned KAVO_LCD_PANEL_COUNT = 11;
extern const std::uint8_t kavo_lcd_supported_panels[KAVO_LCD_PANEL_COUNT];

// Probes the panel (the LDS172 identification), selects its row and runs
// its initialisation; returns that result.
std::uint8_t kavo_lcd_detect();
// Control command: 111 enables refreshes, 112 disables them; 113 never
// reaches the panel; 198 and 199 reach it only while refreshes are enabled.
// Returns 1.
std::uint8_t kavo_lcd_control(std::uint8_t command);
// Takes (1) or gives back (0) the LCD hardware lock: through the installed
// call-back, or, without one, only a trace. Returns 1.
std::uint8_t kavo_lcd_hw_lock(std::uint8_t take);
using kavo_lcd_lock_callback = void (*)(std::uint8_t take);
void kavo_lcd_set_lock_callback(kavo_lcd_lock_callback callback);
// Converts the screen buffer `source` (16-bit little-endian words, rows of 128
// pixels) into the refresh message: rows 0 to height - 1 and columns 0 to
// width - 1, both clipped to 128; the other arguments are not used. Returns 1.
std::uint8_t kavo_lcd_frame_render(const void* source, int first_column, int first_row, int width, int height,
                                   int target_column, int target_row, int flag);
// Runs the panel's refresh with `done`, writes the refresh message (16388
// bytes) to "MatrixDisplay" and signals the graphics task. Returns 1.
std::uint8_t kavo_lcd_refresh(hw_lcd_done done, int unused);
// The panel's information record.
const hw_lcd_info* kavo_lcd_info();
// Draws a test pattern under the lock; returns 1.
std::uint8_t kavo_lcd_test_pattern(std::uint8_t pattern);
// The contrast base adjustment, without the lock; its result.
std::uint8_t kavo_lcd_driver_call(std::int8_t step);
// The remaining operations: contrast, partial mode, refresh abort,
// background; and the selected panel's number.
std::uint8_t kavo_lcd_contrast_set(std::uint8_t contrast);
std::uint8_t kavo_lcd_partial_set(std::uint8_t on, std::uint8_t startaddress);
std::uint8_t kavo_lcd_refresh_abort();
std::uint8_t kavo_lcd_background_set(std::uint16_t colour);
std::uint8_t kavo_lcd_panel_get();
// Whether refreshes are enabled (command 111 enables them).
bool kavo_lcd_refresh_enabled();

// The refresh message the render fills (one phone task at a time).
const KavoDisplayRefreshMessage& kavo_lcd_refresh_message();

// The entry of the phone task LCD_LIBRARY_TASK: frees every phone memory
// block it receives and ignores other words.
void LCD_LIBRARY_TASK_entry();

// Test hook: the selection back to position 0, refreshes disabled, no lock
// call-back.
void kavo_lcd_reset_for_test();
