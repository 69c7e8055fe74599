// The graphics library: display types and their colours, display records,
// the drawing context, the drawing primitives, pixmaps and their palettes,
// text drawing, and the LCD's display record with its flush to the LCD.
//
// Coordinates are signed 16-bit; every primitive clips to the context's clip
// rectangle and to the display in 32-bit arithmetic and never writes outside
// the display's buffer. Colours are values of the display's type.
#pragma once

#include <cstddef>
#include <cstdint>

#include "font.h"

// ---- Display types ----

enum : std::uint8_t {
    GDI_TYPE_MONO_VER = 0,     // 1 bit, vertical: bit (y mod 8) of byte (y / 8) * width + x
    GDI_TYPE_GREY2_VER = 1,    // 2 bits, vertical: 4 rows a byte
    GDI_TYPE_GREY4_B = 2,      // 4 bits, two pixels a byte (high nibble first)
    GDI_TYPE_RGB332 = 3,       // one byte a pixel, red 3 green 3 blue 2
    GDI_TYPE_GREY2 = 4,        // 2 bits, four pixels a byte (high bits first)
    GDI_TYPE_MONO_HOR = 5,     // 1 bit, horizontal, most significant bit first (masks)
    GDI_TYPE_RGB444_PACKED = 6,// 12 bits, two pixels in three bytes; even widths
    GDI_TYPE_GREY4 = 7,        // 4 bits, two pixels a byte (high nibble first)
    GDI_TYPE_RGB444 = 8,       // 12 bits in little-endian 16-bit words: the LCD
    GDI_TYPE_ARGB4444 = 9,     // 16 bits, alpha in bits 15 to 12
    GDI_TYPE_MONO_ALPHA = 10,  // 2 bits: colour bit and alpha bit
    GDI_TYPE_RGB888 = 11,      // 32-bit little-endian words, 0x00RRGGBB
    GDI_TYPE_ARGB8888 = 12,    // 32-bit little-endian words, 0xAARRGGBB
    GDI_TYPE_RGB565 = 13,      // 16-bit little-endian words
};
constexpr std::uint8_t GDI_TYPE_COUNT = 14;

// Bits a pixel takes in a buffer, and the bits of its colour (0 for a type
// that is not known).
std::uint8_t gdi_type_storage_bits(std::uint8_t type);
std::uint8_t gdi_type_colour_bits(std::uint8_t type);

// Buffer geometry of a pixmap of the type: bytes a row and rows (0 and 0
// for an unknown type). The buffer holds their product.
void gdi_bitmap_geometry(std::uint8_t type, std::uint16_t width, std::uint16_t height, std::uint32_t* bytes_per_row,
                         std::uint32_t* rows);
std::uint32_t gdi_bitmap_size(std::uint8_t type, std::uint16_t width, std::uint16_t height);
// Zero-fills the buffer of a pixmap of the type and size.
void gdi_bitmap_clear(void* buffer, std::uint8_t type, std::uint16_t width, std::uint16_t height);

// ---- Colours ----

// The components of a colour (8 bits each). Types 0 and 10: 1 is black,
// everything else white. Type 1 and unknown types are a programming error
// (reported) and give black.
void gdi_color_to_rgb(std::uint8_t type, std::uint32_t value, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b);
// The colour of the type nearest to the components; monochrome types by
// the luminance (10 r + 19 g + 3 b) >> 12.
std::uint32_t gdi_rgb_to_color(std::uint8_t type, std::uint8_t r, std::uint8_t g, std::uint8_t b);
// Colours the type can show: 2 to the power of its colour bits.
std::uint32_t gdi_color_count(std::uint8_t type);
// Per component maximum and minimum of two colours of the type.
std::uint32_t gdi_color_max(std::uint8_t type, std::uint32_t a, std::uint32_t b);
std::uint32_t gdi_color_min(std::uint8_t type, std::uint32_t a, std::uint32_t b);

// ---- Display records, pixmaps, palettes ----

// A drawing surface. The memory width and height are 0 for displays whose
// rows are as wide as the display.
struct GDI_DISPLAY {
    std::uint8_t* pixels;
    std::uint16_t mem_width;
    std::uint16_t mem_height;
    std::uint16_t width;
    std::uint16_t height;
    std::uint8_t type;
};

// A pixmap to draw: type, size and pixels (never null).
struct GDI_PIXMAP {
    std::uint8_t type;
    std::int16_t width;
    std::int16_t height;
    const std::uint8_t* pixels;
};

// A palette: `count` colours of the display's type (little-endian 16-bit
// words), indexed by the pixel values of a pixmap.
struct GDI_PALETTE {
    std::uint16_t count;
    const std::uint8_t* colours;
};
std::uint16_t gdi_palette_colour(const GDI_PALETTE* palette, std::uint32_t index);

// A picture record: a one-bit vertical bitmap and its size.
struct GDI_PICTURE {
    std::uint8_t* bits;
    std::uint32_t reserved;
    std::uint16_t width;
    std::uint16_t height;
};

// Mode word of a drawing context.
constexpr std::uint16_t GDI_ATTRIB_COPY = 0x0001;
constexpr std::uint16_t GDI_ATTRIB_TRANSPARENT = 0x0002;     // background-coloured pixels stay undrawn
constexpr std::uint16_t GDI_ATTRIB_XOR = 0x0004;             // exclusive-or of the complement
constexpr std::uint16_t GDI_ATTRIB_TRANSPARENT_BG = 0x0100;  // as 2
constexpr std::uint16_t GDI_ATTRIB_BLEND = 0x0200;           // blended by the blend factor
constexpr std::uint16_t GDI_ATTRIB_ALL = 0x0307;

// The drawing context passed with every primitive.
struct GDI_CONTEXT {
    const GDI_PIXMAP* mask;        // one-bit horizontal mask of pixmap draws; null: none
    const std::uint8_t* ink;       // 8 x 8 one-bit fill pattern (a byte a row, MSB left); null: solid
    const GDI_PALETTE* ptr_palette;
    std::int16_t clip_x;
    std::int16_t clip_y;
    std::int16_t clip_width;
    std::int16_t clip_height;
    std::int16_t anchor_x;         // the point rotation codes turn about
    std::int16_t anchor_y;
    std::uint16_t fg;              // the colour primitives paint with
    std::uint16_t bg;              // the second colour: pattern gaps, glyph cells, transparency
    std::uint16_t mode;            // GDI_ATTRIB_*; 0 acts as copy
    std::uint8_t thickness;        // line thickness
    std::uint8_t attribute;        // rotation and mirroring code (GDI_ROTATE_*) of gdi_pixmap and gdi_copy_area
    std::uint8_t pen_width;
    std::uint8_t blend;            // 0 to 100
};

// Rotation codes: bits 1 rotate 90 degrees clockwise, 2 rotate 180, 4 rotate
// 270, 8 mirror top to bottom, 16 mirror left to right, the mirror applied
// after the rotation. Codes that mean the same transform draw the same:
// 1 and 28, 2 and 24, 4 and 25, 8 and 18, 9 and 20, 10 and 16, 12 and 17.
// Any other code draws unrotated. A draw at (x, y) turns about the
// context's anchor, a point of the source counted from its first pixel: the
// anchor's pixel stays where it lies unturned. With the anchor at (0, 0)
// the first pixel stays at (x, y): with code 2 a 10 x 5 pixmap drawn at
// (x, y) covers (x - 9, y - 4) to (x, y).
constexpr std::uint8_t GDI_ROTATE_90 = 1;
constexpr std::uint8_t GDI_ROTATE_180 = 2;
constexpr std::uint8_t GDI_ROTATE_270 = 4;
constexpr std::uint8_t GDI_MIRROR_TOP_BOTTOM = 8;
constexpr std::uint8_t GDI_MIRROR_LEFT_RIGHT = 16;

// The context template: clip (0, 0, 128, 128), fg 0, bg 0xFF, mode 1,
// thickness 1, everything else 0. New contexts are copies of it.
extern const GDI_CONTEXT gdi_default_context;

// ---- The LCD ----

constexpr std::uint16_t GDI_LCD_WIDTH = 128;
constexpr std::uint16_t GDI_LCD_HEIGHT = 128;
constexpr std::size_t GDI_LCD_BYTES = 2u * GDI_LCD_WIDTH * GDI_LCD_HEIGHT;

// The LCD's display record: 128 x 128 pixels of type 8; its pixels are
// the screen buffer that reaches the display.
extern GDI_DISPLAY gdi_lcd_disp;
// The display's frame bitmap record, read by the frame writers: the same
// record.
extern GDI_DISPLAY& gdi_frame_bitmap;

// Sends a rectangle of the LCD's record to the LCD. Only gdi_lcd_disp is
// accepted; the rectangle is cut at the display's edges; the last argument
// is not used.
void gdi_lcd_flush_area(GDI_DISPLAY* disp, std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                        const void* options);

// The graphics start-up: clears the screen buffer, loads the pixmap
// palettes of the language pack's "COMM" chunk and every font; returns the
// font loading's status.
int gdi_wrapper_startup();

// ---- Primitives ----

void gdi_pixel(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::int16_t x, std::int16_t y);
void gdi_line(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::int16_t x1, std::int16_t y1, std::int16_t x2,
              std::int16_t y2);
// Outline in fg; the thickness grows inwards.
void gdi_rect(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::int16_t x, std::int16_t y, std::int16_t width,
              std::int16_t height);
// Fill in fg, or in the ink pattern (set bits fg, clear bits bg).
void gdi_fillrect(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::int16_t x, std::int16_t y, std::int16_t width,
                  std::int16_t height);
// Replaces colour c1 by c2 in the rectangle (one-bit vertical displays:
// the exchange of the context's two colours).
void gdi_color_replace(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::uint16_t c1, std::uint16_t c2, std::int16_t x,
                       std::int16_t y, std::int16_t width, std::int16_t height);
// Draws a pixmap of type 0, 3, 5, 8 or 9 with the context's palette and
// mask (the mask's origin is the pixmap's) and rotation code. A pixmap with
// alpha (ARGB 4444, or ARGB 8888) is laid by its alpha over a display
// without alpha (alpha 0 leaves the pixel) and copied with its alpha onto
// one with alpha; pixels without alpha reach a display with alpha opaque.
void gdi_pixmap(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, const GDI_PIXMAP* pixmap, std::int16_t x, std::int16_t y);

// ---- Shapes ----
//
// Outlines are drawn in fg inside the rectangle (x, y, width, height): an
// oval of width w touches columns x and x + w - 1. Fills cover the same
// pixels as the outline of the same rectangle and everything inside it, in
// fg or the ink pattern. Every pixel of a shape is written once, so blended
// and exclusive-or shapes do not darken where edges meet. Nothing is drawn
// for a width or height of 0 or less.

// A dash pattern: `on` pixels drawn, then `off` pixels left as they are,
// counted along the outline from its start. A null pattern or `off` 0 draws
// solid; `on` 0 draws nothing.
struct GDI_DASH {
    std::uint8_t on;
    std::uint8_t off;
};

// A line as gdi_line, in the dash pattern.
void gdi_dashed_line(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, const GDI_DASH* dash, std::int16_t x1, std::int16_t y1,
                     std::int16_t x2, std::int16_t y2);
// A one-pixel rectangle outline in the dash pattern, clockwise from the
// top-left corner.
void gdi_dashed_rect(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, const GDI_DASH* dash, std::int16_t x, std::int16_t y,
                     std::int16_t width, std::int16_t height);
// A rectangle whose corners are quarters of an ellipse arc_width wide and
// arc_height high (cut to the rectangle's size; 0 gives square corners).
// Solid outlines take the thickness, growing inwards; dashed ones are one
// pixel wide.
void gdi_rounded_rect(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, const GDI_DASH* dash, std::int16_t x, std::int16_t y,
                      std::int16_t width, std::int16_t height, std::int16_t arc_width, std::int16_t arc_height);
void gdi_fill_rounded_rect(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::int16_t x, std::int16_t y,
                           std::int16_t width, std::int16_t height, std::int16_t arc_width, std::int16_t arc_height);
// The ellipse that fits the rectangle; thickness as gdi_rounded_rect.
void gdi_oval(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, const GDI_DASH* dash, std::int16_t x, std::int16_t y,
              std::int16_t width, std::int16_t height);
void gdi_ovalfill(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::int16_t x, std::int16_t y, std::int16_t width,
                  std::int16_t height);
// Part of the ellipse from `start` degrees through `arc` degrees. Angle 0
// is at three o'clock and angles grow counter-clockwise; 45 degrees lies on
// the line from the centre to the rectangle's top-right corner. A negative
// arc runs clockwise (start 30, arc -90 is the arc from 300 to 30); an arc
// of 360 or more either way is the whole ellipse; an arc of 0 draws nothing.
// A dashed arc's pattern starts at its first angle.
void gdi_arc(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, const GDI_DASH* dash, std::int16_t x, std::int16_t y,
             std::int16_t width, std::int16_t height, std::int16_t start, std::int16_t arc);
// The pie of the ellipse between the same angles.
void gdi_arcfill(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::int16_t x, std::int16_t y, std::int16_t width,
                 std::int16_t height, std::int16_t start, std::int16_t arc);
// Lines through `count` points (xs[i], ys[i]) as gdi_line draws them, back
// to the first point when `closed`; the dash pattern runs on across the
// corners. A count of 0 or less draws nothing, 1 a point.
void gdi_poly(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, const GDI_DASH* dash, const std::int16_t* xs,
              const std::int16_t* ys, std::int32_t count, bool closed);
// The polygon through the points with its outline, filled by the even-odd
// rule: a pixel is inside when the inside touches it on its row's centre
// line.
void gdi_polyfill(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, const std::int16_t* xs, const std::int16_t* ys,
                  std::int32_t count);

// One character with its baseline at y; returns the x after it. Mode 1
// paints the glyph's cell in bg first; modes 2 and 256 draw only its ink.
std::int16_t gdi_char(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, const gdi_font_record* font, std::uint16_t ch,
                      std::int16_t x, std::int16_t y);

constexpr std::uint8_t GDI_TEXT_FLOW_LEFT_TO_RIGHT = 0;
constexpr std::uint8_t GDI_TEXT_FLOW_RIGHT_TO_LEFT = 1;

// A run of characters: `length` characters of `text` from `position`, the
// baseline at (x, y). Left to right the run starts at x; right to left it
// ends at x.
struct GDI_TEXT_STR {
    const gdi_font_record* font;
    const std::uint16_t* text;
    std::int16_t x;
    std::int16_t y;
    std::uint16_t position;
    std::uint16_t length;
    std::uint8_t direction;
    std::uint8_t flags;
};
// Draws the run; returns the x after the last character drawn (left to
// right) or before it (right to left).
std::int16_t gdi_text(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, const GDI_TEXT_STR* run);

// Copies the rectangle (src_x, src_y, width, height) of one display record
// to (dst_x, dst_y) of another (or of the same one), cut by the source's
// edges, the destination display and the context's clip rectangle. Colours
// are converted between the two types and written under the context's mode
// word; a source with alpha (types 9 and 12) is blended over a destination
// without alpha by its alpha, and copied with its alpha otherwise. The
// context's rotation code turns the rectangle about its anchor, counted
// from (src_x, src_y), as gdi_pixmap turns a pixmap.
void gdi_copy_area(const GDI_DISPLAY* src, GDI_DISPLAY* dst, const GDI_CONTEXT* ctx, std::int16_t src_x,
                   std::int16_t src_y, std::int16_t width, std::int16_t height, std::int16_t dst_x, std::int16_t dst_y);

// ---- Display methods ----

// The fill method of one display type: the inclusive rectangle of a pixmap
// in `colour` (or the pattern's set bits in colour and clear bits in its
// complement); attribute 1 copies, 4 exclusive-ors.
using GDI_FILL_METHOD = void (*)(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                 const GDI_DISPLAY* pixmap, std::uint32_t colour, std::uint32_t reserved1,
                                 const std::uint8_t* pattern, std::uint32_t reserved2, std::uint16_t attribute);
// The colour-replace method: the clipped inclusive rectangle, the pixels and
// width of the display, the context's two colours, the two colour arguments
// and the context's mode word.
using GDI_REPLACE_METHOD = void (*)(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                    std::uint8_t* pixels, std::uint16_t width, std::uint16_t ctx_colour1,
                                    std::uint16_t ctx_colour2, std::uint16_t colour1, std::uint16_t colour2,
                                    std::uint16_t attribute);
extern const GDI_FILL_METHOD gdi_fillrect_methods[GDI_TYPE_COUNT];
extern const GDI_REPLACE_METHOD gdi_color_replace_methods[GDI_TYPE_COUNT];

// ---- Conversions ----

// Turns a one-bit bitmap of rows (most significant bit first, no padding
// between rows) into the vertical one-bit format in a new memory block that
// the picture record then holds ({block, 0, width, height}); returns the
// block, null when there is no memory (the record is then left as it was).
std::uint8_t* bitmap_hor_to_ver_1bit(GDI_PICTURE* picture, const std::uint8_t* bits, std::uint16_t width,
                                     std::uint16_t height);
