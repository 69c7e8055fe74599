// Area methods of the display types: the fill and colour-replace methods,
// one-bit vertical displays (eight rows of a column in a byte, the top row
// in bit 0) with their own, the other types with the generic ones.
#include "gdi.h"
#include "gdi_internal.h"
#include "host/fatal.h"

namespace {

// The one-bit vertical fill: the column bits of each band at once.
void Fill1BitVer(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom, const GDI_DISPLAY* pm,
                 std::uint32_t colour, std::uint32_t, const std::uint8_t* pattern, std::uint32_t,
                 std::uint16_t attribute) {
    if (!pm || !pm->pixels || left > right || top > bottom) return;
    const bool exclusive = (attribute & GDI_ATTRIB_XOR) != 0;
    for (std::int32_t band = top / 8; band <= bottom / 8; ++band) {
        const std::int32_t first = band == top / 8 ? top % 8 : 0;
        const std::int32_t last = band == bottom / 8 ? bottom % 8 : 7;
        const std::uint8_t rows = static_cast<std::uint8_t>((0xFFu << first) & (0xFFu >> (7 - last)));
        std::uint8_t* column = pm->pixels + static_cast<std::size_t>(band) * pm->width;
        for (std::int32_t x = left; x <= right; ++x) {
            std::uint8_t bits = colour & 1 ? 0xFF : 0x00;
            if (pattern) {
                // Pattern rows are bytes with the leftmost pixel in bit 7;
                // clear pattern bits take the other colour.
                std::uint8_t set = 0;
                for (int r = 0; r < 8; ++r)
                    if ((pattern[(band * 8 + r) & 7] >> (7 - (x & 7))) & 1) set |= static_cast<std::uint8_t>(1u << r);
                bits = colour & 1 ? set : static_cast<std::uint8_t>(~set);
            }
            if (exclusive)
                column[x] ^= bits & rows;
            else
                column[x] = static_cast<std::uint8_t>((column[x] & ~rows) | (bits & rows));
        }
    }
}

// The one-bit vertical colour replacement: on a display of two colours the
// exchange of the context's colours within the rectangle.
void Replace1BitVer(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                    std::uint8_t* pixels, std::uint16_t width, std::uint16_t ctx_colour1, std::uint16_t ctx_colour2,
                    std::uint16_t colour1, std::uint16_t colour2, std::uint16_t attrib) {
    if ((attrib & GDI_ATTRIB_ALL) != GDI_ATTRIB_COPY) {
        host::assert_report("(attrib & GDI_ATTRIB_ALL)==GDI_ATTRIB_COPY", "gdi_area_manipulations_1bit_ver", 400);
        return;
    }
    const GDI_DISPLAY pixmap{pixels, 0, 0, width, 0, GDI_TYPE_MONO_VER};
    if (ctx_colour1 == ctx_colour2) return;
    if (colour1 == colour2) {
        Fill1BitVer(left, top, right, bottom, &pixmap, colour1, 0, nullptr, 0, GDI_ATTRIB_COPY);
        return;
    }
    if (colour2 == ctx_colour2) return;
    Fill1BitVer(left, top, right, bottom, &pixmap, 1, 0, nullptr, 0, GDI_ATTRIB_XOR);
}

// Other types: pixel by pixel.
template <std::uint8_t Type>
void FillGeneric(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom, const GDI_DISPLAY* pm,
                 std::uint32_t colour, std::uint32_t, const std::uint8_t* pattern, std::uint32_t,
                 std::uint16_t attribute) {
    if (!pm || !pm->pixels) return;
    std::uint32_t stride = 0;
    gdi_bitmap_geometry(Type, pm->width, pm->height, &stride, nullptr);
    const std::uint32_t mask = gdi_type_value_mask(Type);
    for (std::int32_t y = top; y <= bottom; ++y)
        for (std::int32_t x = left; x <= right; ++x) {
            std::uint32_t v = colour;
            if (pattern && !((pattern[y & 7] >> (7 - (x & 7))) & 1)) v = ~colour;
            if (attribute & GDI_ATTRIB_XOR) v ^= gdi_detail::ReadPixel(pm->pixels, Type, stride, pm->width, x, y);
            gdi_detail::WritePixel(pm->pixels, Type, stride, pm->width, x, y, v & mask);
        }
}

// Other types: pixels of the first colour take the second (type 8 compares
// 12 bits).
template <std::uint8_t Type>
void ReplaceGeneric(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                    std::uint8_t* pixels, std::uint16_t width, std::uint16_t, std::uint16_t, std::uint16_t colour1,
                    std::uint16_t colour2, std::uint16_t) {
    std::uint32_t stride = 0;
    gdi_bitmap_geometry(Type, width, 0, &stride, nullptr);
    const std::uint32_t mask = gdi_type_value_mask(Type);
    for (std::int32_t y = top; y <= bottom; ++y)
        for (std::int32_t x = left; x <= right; ++x)
            if ((gdi_detail::ReadPixel(pixels, Type, stride, width, x, y) & mask) == (colour1 & mask))
                gdi_detail::WritePixel(pixels, Type, stride, width, x, y, colour2 & mask);
}

}  // namespace

const GDI_FILL_METHOD gdi_fillrect_methods[GDI_TYPE_COUNT] = {
    Fill1BitVer,     FillGeneric<1>,  FillGeneric<2>,  FillGeneric<3>,  FillGeneric<4>,
    FillGeneric<5>,  FillGeneric<6>,  FillGeneric<7>,  FillGeneric<8>,  FillGeneric<9>,
    FillGeneric<10>, FillGeneric<11>, FillGeneric<12>, FillGeneric<13>,
};

const GDI_REPLACE_METHOD gdi_color_replace_methods[GDI_TYPE_COUNT] = {
    Replace1BitVer,     ReplaceGeneric<1>,  ReplaceGeneric<2>,  ReplaceGeneric<3>,  ReplaceGeneric<4>,
    ReplaceGeneric<5>,  ReplaceGeneric<6>,  ReplaceGeneric<7>,  ReplaceGeneric<8>,  ReplaceGeneric<9>,
    ReplaceGeneric<10>, ReplaceGeneric<11>, ReplaceGeneric<12>, ReplaceGeneric<13>,
};
