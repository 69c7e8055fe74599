// One input of the pixel-array and polygon fuzz target: a target display of
// ARGB 4444 or RGB 444 of a random size, a drawing context with a random
// clip, rotation and anchor, then getPixels or drawPixels with an array of a
// random length and random geometry, or a polygon with arrays of random
// lengths and a random count. Buffers are exactly as large as their records
// say, so that the sanitizers see any write or read outside them.
#include "gfx_pixels_fuzz.h"

#include <cstring>
#include <vector>

#include "gdi.h"
#include "graphics_internal.h"

namespace eldric_ui {

namespace {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::int16_t Short() { return static_cast<std::int16_t>(Byte() | Byte() << 8); }
    // Mostly small values near the edges, sometimes any 32-bit value.
    std::int32_t Int() {
        const std::uint8_t kind = Byte();
        if (kind < 200) return static_cast<std::int8_t>(Byte());
        if (kind < 250) return Short();
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
        return static_cast<std::int32_t>(v);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

constexpr std::int32_t kFormats[] = {kFormat444, kFormat4444, 565, 0};

}  // namespace

void gfx_pixels_fuzz_one(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const std::uint8_t op = in.Byte() % 5;
    const std::uint8_t type = (in.Byte() & 1) ? GDI_TYPE_ARGB4444 : GDI_TYPE_RGB444;
    const std::uint16_t tw = static_cast<std::uint16_t>(in.Byte() % 64 + 1);
    const std::uint16_t th = static_cast<std::uint16_t>(in.Byte() % 64 + 1);
    std::vector<std::uint8_t> pixels(gdi_bitmap_size(type, tw, th), 0x5A);
    GDI_DISPLAY target{pixels.data(), 0, 0, tw, th, type};
    GDI_CONTEXT ctx{};
    ctx.clip_x = in.Short();
    ctx.clip_y = in.Short();
    ctx.clip_width = in.Short();
    ctx.clip_height = in.Short();
    ctx.anchor_x = in.Short();
    ctx.anchor_y = in.Short();
    ctx.fg = static_cast<std::uint16_t>(in.Short());
    ctx.bg = static_cast<std::uint16_t>(in.Short());
    ctx.thickness = in.Byte() % 4;
    ctx.attribute = in.Byte();
    ctx.blend = in.Byte() % 101;
    if (op <= 1) {
        const std::uint32_t length = static_cast<std::uint32_t>(in.Byte()) << 4 | (in.Byte() & 0xF);
        std::vector<std::uint8_t> array(2 * static_cast<std::size_t>(length) + 1);  // never empty: a valid address
        for (std::size_t i = 0; i < array.size(); ++i) array[i] = static_cast<std::uint8_t>(i * 37);
        const std::int32_t offset = in.Int(), scan = in.Int(), x = in.Int(), y = in.Int(), w = in.Int(), h = in.Int();
        const std::int32_t format = kFormats[in.Byte() % 4];
        if (op == 0) {
            graphics_get_pixels(target, ctx, array.data(), length, offset, scan, x, y, w, h, format);
        } else {
            const std::int32_t manipulation = in.Int();
            graphics_draw_pixels(&target, ctx, array.data(), length, (in.Byte() & 1) != 0, offset, scan, x, y, w, h,
                                 manipulation, format);
        }
        return;
    }
    const std::uint32_t nx = in.Byte() % 40, ny = in.Byte() % 40;
    const std::int32_t count = static_cast<std::int8_t>(in.Byte());
    std::vector<std::int16_t> xs(nx + 1), ys(ny + 1);  // one spare so that data() is never null
    for (std::uint32_t i = 0; i < nx; ++i) xs[i] = static_cast<std::int16_t>(in.Int());
    for (std::uint32_t i = 0; i < ny; ++i) ys[i] = static_cast<std::int16_t>(in.Int());
    xs.resize(nx);
    ys.resize(ny);
    xs.shrink_to_fit();
    ys.shrink_to_fit();
    if (!graphics_poly_count_ok(nx, ny, count)) return;
    if (!graphics_compose(&ctx, type)) return;
    static const GDI_DASH dots{1, 1};
    if (op == 2) gdi_poly(&target, &ctx, nullptr, xs.data(), ys.data(), count, (in.Byte() & 1) != 0);
    else if (op == 3) gdi_polyfill(&target, &ctx, xs.data(), ys.data(), count);
    else gdi_poly(&target, &ctx, &dots, xs.data(), ys.data(), count, (in.Byte() & 1) != 0);
}

}  // namespace eldric_ui
