// Pixel access and clipping shared by the library's drawing modules.
#pragma once

#include <cstdint>

#include "gdi.h"

// The bits a colour value of the type may hold (0x0FFF for type 8).
std::uint32_t gdi_type_value_mask(std::uint8_t type);
// A colour of one type as the nearest colour of another.
std::uint32_t gdi_convert_colour(std::uint8_t from, std::uint32_t value, std::uint8_t to);

namespace gdi_detail {

// A clipped rectangle, [x0, x1) by [y0, y1); empty when x0 >= x1 or y0 >= y1.
struct Box {
    std::int32_t x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// The display's area cut by the context's clip rectangle.
Box ClipBox(const GDI_DISPLAY& d, const GDI_CONTEXT& ctx);
// A rectangle cut by a box.
Box Intersect(const Box& clip, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

// The placement of a rotation code: source offset (u, v) lands at
// (xx u + xy v, yx u + yy v) from the first pixel's place.
struct Turn {
    std::int32_t xx, xy, yx, yy;
    bool identity() const { return xx == 1 && yy == 1; }
    std::int32_t X(std::int32_t u, std::int32_t v) const { return xx * u + xy * v; }
    std::int32_t Y(std::int32_t u, std::int32_t v) const { return yx * u + yy * v; }
    // The source offset of a destination offset (the inverse is the
    // transpose).
    std::int32_t U(std::int32_t dx, std::int32_t dy) const { return xx * dx + yx * dy; }
    std::int32_t V(std::int32_t dx, std::int32_t dy) const { return xy * dx + yy * dy; }
};
Turn TurnOf(std::uint8_t code);
// Where the first pixel of a draw at (x, y) turned about the context's
// anchor lands: the anchor's pixel stays where it lies unturned.
void TurnedOrigin(const GDI_CONTEXT& ctx, const Turn& t, std::int32_t* x, std::int32_t* y);
// The destination box of a w x h source whose first pixel lands at (x, y),
// cut by a box.
Box TurnedBox(const Box& clip, const Turn& t, std::int32_t x, std::int32_t y, std::int32_t width,
              std::int32_t height);
// Whether pixels of the type carry alpha.
inline bool HasAlpha(std::uint8_t type) { return type == GDI_TYPE_ARGB4444 || type == GDI_TYPE_ARGB8888; }
// The alpha of a pixel of an alpha type, 0 to 255.
inline std::uint32_t AlphaOf(std::uint8_t type, std::uint32_t raw) {
    return type == GDI_TYPE_ARGB4444 ? ((raw >> 12) & 0xFu) * 17u : (raw >> 24) & 0xFFu;
}
// A colour of the destination's type laid over the pixel there by an alpha
// of 1 to 254, from the source pixel's components.
std::uint32_t OverByAlpha(std::uint8_t stype, std::uint32_t raw, std::uint8_t dtype, std::uint32_t under,
                          std::uint32_t alpha);

// Raw pixel values of a buffer of the type with rows `stride` bytes apart
// (the caller keeps x and y inside the buffer).
std::uint32_t ReadPixel(const std::uint8_t* pixels, std::uint8_t type, std::uint32_t stride, std::uint32_t width,
                        std::int32_t x, std::int32_t y);
void WritePixel(std::uint8_t* pixels, std::uint8_t type, std::uint32_t stride, std::uint32_t width, std::int32_t x,
                std::int32_t y, std::uint32_t value);

// Writes colours into a display under a context's mode word.
class Painter {
public:
    Painter(GDI_DISPLAY* d, const GDI_CONTEXT* ctx);
    // Pixels of the background colour are left undrawn.
    bool transparent() const { return transparent_; }
    bool is_background(std::uint32_t colour) const { return (colour & mask_) == (bg_ & mask_); }
    // One pixel inside the display.
    void Plot(std::int32_t x, std::int32_t y, std::uint32_t colour);
    // A box inside the display in one colour (no transparency test).
    void Fill(const Box& box, std::uint32_t colour);
    const GDI_DISPLAY& display() const { return *d_; }
    std::uint32_t mask() const { return mask_; }

private:
    enum class Op { Copy, Xor, Blend };
    GDI_DISPLAY* d_;
    std::uint32_t stride_ = 0;
    std::uint32_t mask_;
    std::uint32_t bg_;
    Op op_;
    std::uint8_t blend_;
    bool transparent_;
};

// A pixmap drawn pixel by pixel through ReadPixel, the colour conversion and
// Painter::Plot: the general path, which gdi_pixmap's row paths match byte
// for byte. The arguments are gdi_pixmap's, already checked by it.
void PixmapPerPixel(GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, const GDI_PIXMAP* pm, std::int32_t x, std::int32_t y);

// gdi_copy_area pixel by pixel through ReadPixel, the colour conversion and
// Painter::Plot: the general path, which its row path matches byte for
// byte.
void CopyAreaPerPixel(const GDI_DISPLAY* src, GDI_DISPLAY* dst, const GDI_CONTEXT* ctx, std::int16_t src_x,
                      std::int16_t src_y, std::int16_t width, std::int16_t height, std::int16_t dst_x,
                      std::int16_t dst_y);

}  // namespace gdi_detail
