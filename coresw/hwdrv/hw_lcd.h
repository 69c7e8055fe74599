// The colour LCD panel drivers: the SED15G10ITO driver (panel 20) and the
// LDS172 driver (panel 22). Both keep the phone's 128 x 128 screen in one
// 12-bit frame buffer, send controller commands and pixel data over the UIF
// block's LCD serial interface and stream changed rows to the panel with DMA
// channel 0. The simulated panel ignores what it is sent: the frames the
// window shows come from the colour LCD simulation's own rendering.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Frame buffer ----

constexpr int LCD_WIDTH = 128;
constexpr int LCD_HEIGHT = 128;
// A row packs 128 pixels of 12-bit RGB 4:4:4, two pixels in three bytes:
// red1 << 4 | green1, blue1 << 4 | red2, green2 << 4 | blue2.
constexpr std::size_t HW_LCD_ROW_BYTES = 192;
constexpr std::size_t HW_LCD_FRAME_BYTES = HW_LCD_ROW_BYTES * LCD_HEIGHT;  // 0x6000
// The frame buffer that both drivers share, with 8 spare bytes.
extern std::uint8_t hw_lcd_frame_buffer[HW_LCD_FRAME_BYTES + 8];

// ---- LCD serial interface ----

// Waits for the interface's status bits give up after this many reads.
constexpr int HW_LCD_IF_WAIT_READS = 101;
// Status bits of UIFUISTR.
constexpr std::uint16_t HW_LCD_IF_READY_0 = 0x0001;
constexpr std::uint16_t HW_LCD_IF_READY_1 = 0x0002;
constexpr std::uint16_t HW_LCD_IF_READ_WAITING = 0x0004;
// The pins of the panel: its reset line and the data strobe.
constexpr std::uint8_t HW_LCD_RESET_PIN = 4;
constexpr std::uint8_t HW_LCD_STROBE_PIN = 45;
// The byte the LDS172 controller identifies itself with.
constexpr std::uint8_t HW_LCD_LDS172_ID = 69;
// The most bytes one DMA start moves.
constexpr std::uint32_t HW_LCD_DMA_CHUNK = 0x4000;

void lcd_if_init(std::uint8_t mode, std::uint8_t flag);
// 1 when the byte was written; 0 (nothing sent) when the interface stayed busy.
std::uint8_t lcd_if_command_write(std::uint8_t byte);
// strobe 1 drives pin 45 around the write; the drivers pass 2 (none).
std::uint8_t lcd_if_data_write(std::uint8_t byte, std::uint8_t strobe);
// 1 and the read byte in `out`; 0 and `out` unchanged when none came.
std::uint8_t lcd_if_data_read(std::uint8_t* out);
// Starts an asynchronous block write of `count` bytes: the first byte of each
// chunk of at most 0x4000 bytes is written directly, the rest by DMA; `done`
// is called when the last chunk completed. 0 when the interface stayed busy.
std::uint8_t lcd_if_dma_write(std::uint32_t count, const std::uint8_t* buffer, void (*done)());
// Forgets the callback and the rest of the block and stops DMA channel 0.
void lcd_if_dma_abort();
// True from a block write's start to its end.
bool lcd_if_busy();
// The LDS172 identification: the byte read into `out` (unchanged when the
// read failed); returns 1.
std::uint8_t lds172_id_read(std::uint8_t* out);

// ---- Panel drivers ----

constexpr std::uint8_t HW_LCD_OFF = 0;
constexpr std::uint8_t HW_LCD_ON = 1;
constexpr std::uint8_t HW_LCD_PANEL_SED15G10ITO = 20;
constexpr std::uint8_t HW_LCD_PANEL_LDS172 = 22;
// Display pattern of the normal picture.
constexpr std::uint8_t HW_LCD_PATTERN_NORMAL = 5;
// The sleep-forbid bit a panel transfer holds, and the call-timer periods
// it may take before it is aborted.
constexpr std::uint32_t HW_LCD_SLEEP_FORBID = 1;
constexpr std::uint8_t HW_LCD_DMA_TIMEOUT_PERIODS = 8;

// Control commands (operation 0).
constexpr std::uint8_t HW_LCD_POWER_ON = 111;
constexpr std::uint8_t HW_LCD_POWER_OFF = 112;
constexpr std::uint8_t HW_LCD_REFRESH_INVALID = 113;
constexpr std::uint8_t HW_LCD_ADDRESS_MODE_6 = 116;
constexpr std::uint8_t HW_LCD_ADDRESS_MODE_0 = 117;
constexpr std::uint8_t HW_LCD_RESUME = 198;
constexpr std::uint8_t HW_LCD_RESUME_QUIET = 199;

// The panel's information record (operation 4).
struct hw_lcd_info {
    std::uint16_t sizes[4];  // all 128
    std::uint16_t last_row;  // 127
    std::uint16_t last_column;
    std::uint8_t panel;  // 20 or 22
    const char* name;
    std::uint8_t contrast_base;
    std::uint8_t contrast;
    std::uint8_t value7;
    std::uint8_t value1;
    std::uint8_t display_pattern;  // 5 normal picture, else the test pattern on show
    std::uint8_t address_mode;     // SED15G10ITO 0 or 6, LDS172 64
    std::uint8_t partialmode;      // HW_LCD_OFF or HW_LCD_ON
};

// A blit's source: format 256 is the frame buffer itself (nothing copied),
// 257 rows of 192 bytes in the frame buffer's packing.
constexpr std::uint16_t HW_LCD_IMAGE_IN_FRAME = 256;
constexpr std::uint16_t HW_LCD_IMAGE_ROWS = 257;
struct hw_lcd_image {
    std::uint16_t format;
    std::uint16_t width;
    const std::uint8_t* rows;
};

// The completion callback of a refresh; its result is passed on.
using hw_lcd_done = std::uint8_t (*)();

// One row of the colour LCD simulation's panel driver table: the operations
// 0 to 10.
struct hw_lcd_driver {
    std::uint8_t (*control)(std::uint8_t command);
    std::uint8_t (*init)();
    std::uint8_t (*contrast)(std::uint8_t contrast);
    std::uint8_t (*test_pattern)(std::uint8_t pattern);
    const hw_lcd_info* (*info)();
    std::uint8_t (*partial)(std::uint8_t on, std::uint8_t startaddress);
    std::uint8_t (*blit)(const hw_lcd_image* source, int x1, int y1, int x2, int y2, int targetX, int targetY);
    std::uint8_t (*refresh)(hw_lcd_done done);
    std::uint8_t (*abort)();
    std::uint8_t (*background)(std::uint16_t colour);
    std::uint8_t (*contrast_adjust)(std::int8_t step);
};

extern const hw_lcd_driver hw_lcd_sed15g10ito_driver;
extern const hw_lcd_driver hw_lcd_lds172_driver;

// ---- Test patterns ----

// The built-in text bitmaps of patterns 6 to 8: `bands` bands of `width`
// bytes, each byte one column of 8 dots with bit 0 on top.
struct hw_lcd_text_bitmap {
    const std::uint8_t* columns;
    std::uint8_t width;
    std::uint8_t bands;
};
// Null for a pattern without a bitmap.
const hw_lcd_text_bitmap* hw_lcd_text_bitmap_get(std::uint8_t pattern);
// The triplet (two pixels) at `row` and `triplet` of the patterns that fill
// the panel's 132 x 132 memory; false for a pattern without one.
bool hw_lcd_pattern_triplet(std::uint8_t pattern, int row, int triplet, std::uint8_t out[3]);

// Test hooks: both drivers, the interface and the frame buffer back to their
// state at load; the interface alone.
void hw_lcd_reset_for_test();
void hw_lcd_if_reset_for_test();
