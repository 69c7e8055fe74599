#include "ui_resources.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <stdexcept>

#include "anim_format.h"
#include "colour_table.h"
#include "pale_format.h"

namespace ppmgen {

namespace {

constexpr std::uint16_t kNoPicture = 0xFFFF;

void set_u16(Bytes& b, std::size_t at, std::uint32_t v) {
    if (v > 0xFFFF) throw std::runtime_error("offset beyond 16 bits in a resource table");
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void set_u32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A resource of the type from its pixels; `palette` sets the header's bit.
Bytes resource(std::uint8_t type, int width, int height, const Bytes& data, bool palette) {
    Bytes out;
    put_u16(out, static_cast<std::uint16_t>(width));
    put_u16(out, static_cast<std::uint16_t>(height));
    put_u16(out, static_cast<std::uint16_t>(data.size()));
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(type | (palette ? 0x80 : 0)));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// One-bit horizontal rows of a predicate over the picture.
template <class Inside>
Bytes horizontal_bits(int width, int height, Inside inside) {
    const int row = (width + 7) / 8;
    Bytes out(static_cast<std::size_t>(row * height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (inside(x, y)) out[static_cast<std::size_t>(y * row + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    return out;
}

// A scroll-bar arrow, 7 x 4, one-bit vertical.
Picture arrow(bool up) {
    Bytes data(7, 0);
    for (int x = 0; x < 7; ++x)
        for (int y = 0; y < 4; ++y) {
            const int row = up ? y : 3 - y;
            if (x >= 3 - row && x <= 3 + row) data[static_cast<std::size_t>(x)] |= static_cast<std::uint8_t>(1 << y);
        }
    return Picture{resource(0, 7, 4, data, false), {}};
}

// The horizontal scroll bar's track, 40 x 7, one-bit vertical: a line of
// three rows between end ticks.
Picture horizontal_track() {
    Bytes data(40, 0);
    for (int x = 0; x < 40; ++x) data[static_cast<std::size_t>(x)] = x == 0 || x == 39 ? 0x7F : 0x1C;
    return Picture{resource(0, 40, 7, data, false), {}};
}

// The horizontal scroll bar's knob, 5 x 7, one-bit vertical: a block.
Picture horizontal_knob() {
    return Picture{resource(0, 5, 7, Bytes(5, 0x7F), false), {}};
}

// An information sign, 20 x 20, in colour ids: a disc of the scheme's
// highlight (244) with a light rim (229) and a white "i"; the mask is the
// disc.
Picture info_sign() {
    const int size = 20;
    const auto inside = [](int x, int y) {
        const int dx = 2 * x - 19, dy = 2 * y - 19;
        return dx * dx + dy * dy <= 19 * 19;
    };
    Bytes data(static_cast<std::size_t>(size * size), 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int dx = 2 * x - 19, dy = 2 * y - 19;
            std::uint8_t id = 244;
            if (dx * dx + dy * dy > 15 * 15) id = 229;
            if ((x >= 9 && x <= 10) && ((y >= 5 && y <= 6) || (y >= 8 && y <= 14))) id = 0;
            data[static_cast<std::size_t>(y * size + x)] = id;
        }
    return Picture{resource(3, size, size, data, true), horizontal_bits(size, size, inside)};
}

// A busy frame, 16 x 16, display colours: a ring with a bright quarter.
Picture busy_frame(int quarter) {
    Bytes data;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int dx = 2 * x - 15, dy = 2 * y - 15, d = dx * dx + dy * dy;
            std::uint16_t c = 0x0FFF;
            if (d <= 15 * 15 && d >= 8 * 8) {
                const int q = (dx >= 0 ? 0 : 1) + (dy >= 0 ? 0 : 2);
                c = q == quarter ? 0x0F80 : 0x0888;
            }
            put_u16(data, c);
        }
    return Picture{resource(8, 16, 16, data, false), {}};
}

void pad4(Bytes& b) {
    while (b.size() % 4) b.push_back(0);
}

}  // namespace

Bytes palette_chunk_data(unsigned scheme) {
    using namespace pale_format;
    Bytes out;
    const std::string name = colour_table::kSchemeHues[scheme - 1].name;
    for (unsigned i = 0; i < kNameUnits; ++i)
        put_u16(out, i < name.size() ? static_cast<std::uint16_t>(static_cast<unsigned char>(name[i])) : 0);
    put_u16(out, kSchemeColours);
    put_u16(out, 0);  // the directory's offset, set below
    for (unsigned k = 0; k < kSchemeColours; ++k) put_u16(out, colour_table::SchemeColour(scheme, k));
    const std::size_t directory = out.size();
    set_u16(out, kDirectoryOffsetOffset, static_cast<std::uint32_t>(directory));
    out.resize(directory + kPaletteSlots * kDirectoryEntrySize, 0);
    const auto add_palette = [&](unsigned slot, const std::vector<std::uint16_t>& colours) {
        set_u16(out, directory + slot * kDirectoryEntrySize, static_cast<std::uint32_t>(colours.size()));
        set_u16(out, directory + slot * kDirectoryEntrySize + 2, static_cast<std::uint32_t>(out.size()));
        for (std::uint16_t c : colours) put_u16(out, c);
    };
    std::vector<std::uint16_t> ids;
    for (unsigned id = 0; id < 256; ++id) ids.push_back(colour_table::Colour(scheme, id));
    const std::vector<std::uint16_t> two = {colour_table::Colour(scheme, 227), colour_table::Colour(scheme, 244)};
    add_palette(0, two);
    add_palette(3, ids);
    add_palette(5, two);
    return out;
}

void add_palettes(PackWriter& pack) {
    pack.begin_section(pale_format::kSectionId, "PALETTE");
    pack.add_chunk(pale_format::kCommonTag, palette_chunk_data(1));
    for (unsigned scheme = 2; scheme <= colour_table::kSchemes; ++scheme)
        pack.add_chunk(fourcc('S', 'C', 'H', static_cast<char>('0' + scheme)), palette_chunk_data(scheme));
}

Picture one_bit_columns(const Bytes& columns) {
    Bytes out;
    put_u16(out, static_cast<std::uint16_t>(columns.size()));
    put_u16(out, 8);
    put_u16(out, static_cast<std::uint16_t>(columns.size()));
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), columns.begin(), columns.end());
    return Picture{out, {}};
}

Bytes animation_table(std::vector<Animation> animations, const std::vector<Picture>& pictures) {
    using namespace anim_format;
    std::sort(animations.begin(), animations.end(), [](const Animation& a, const Animation& b) { return a.id < b.id; });
    Bytes out;
    put_u32(out, static_cast<std::uint32_t>(animations.size()));
    out.resize(4 + animations.size() * kEntrySize, 0);
    // The records of every animation, remembering where picture offsets go.
    struct Patch {
        std::size_t at;       // the record value to set
        std::size_t record;   // the record's start
        std::size_t picture;  // index into the picture places
    };
    std::vector<Patch> patches;
    for (std::size_t i = 0; i < animations.size(); ++i) {
        set_u32(out, 4 + i * kEntrySize, animations[i].id);
        set_u32(out, 4 + i * kEntrySize + 4, static_cast<std::uint32_t>(out.size()));
        for (const Record& r : animations[i].records) {
            const std::size_t at = out.size();
            for (std::uint16_t v : {r.op, r.a, r.b, r.c}) put_u16(out, v);
            if (r.op == kOpEnd || r.op == kOpFrame || r.op == kOpStrip)
                for (int k = 0; k < 2; ++k) {
                    const std::uint16_t index = k == 0 ? r.a : r.b;
                    if (index == kNoPicture) {
                        set_u16(out, at + 2 + 2 * static_cast<std::size_t>(k), kNone);
                    } else {
                        // The mask of picture p is place 2p + 1.
                        patches.push_back({at + 2 + 2 * static_cast<std::size_t>(k), at,
                                           2 * static_cast<std::size_t>(index) + static_cast<std::size_t>(k)});
                    }
                }
        }
    }
    std::vector<std::size_t> places(2 * pictures.size(), 0);
    for (std::size_t p = 0; p < pictures.size(); ++p) {
        pad4(out);
        places[2 * p] = out.size();
        out.insert(out.end(), pictures[p].resource.begin(), pictures[p].resource.end());
        if (!pictures[p].mask.empty()) {
            pad4(out);
            places[2 * p + 1] = out.size();
            out.insert(out.end(), pictures[p].mask.begin(), pictures[p].mask.end());
        }
    }
    for (const Patch& patch : patches) {
        if (patch.picture >= places.size() || places[patch.picture] == 0)
            throw std::runtime_error("an animation names a picture or mask that is not there");
        set_u16(out, patch.at, static_cast<std::uint32_t>(places[patch.picture] - patch.record));
    }
    return out;
}

Bytes common_animation_table() {
    using namespace anim_format;
    std::vector<Picture> pictures = {info_sign(), arrow(true), arrow(false), busy_frame(0), busy_frame(1),
                                           busy_frame(3), busy_frame(2), horizontal_track(), horizontal_knob()};
    std::vector<Animation> animations = {
        {kPictureInfo, {{kOpEnd, 0, 0, 0}}},
        {kPictureScrollUp, {{kOpEnd, 1, kNoPicture, 0}}},
        {kPictureScrollDown, {{kOpEnd, 2, kNoPicture, 0}}},
        {kPictureHorizontalTrack, {{kOpEnd, 7, kNoPicture, 0}}},
        {kPictureHorizontalKnob, {{kOpEnd, 8, kNoPicture, 0}}},
        {kAnimationBusy,
         {{kOpCommand, 1, 0xFFFF, 0},
          {kOpFrame, 3, kNoPicture, 150},
          {kOpFrame, 4, kNoPicture, 150},
          {kOpFrame, 5, kNoPicture, 150},
          {kOpFrame, 6, kNoPicture, 150},
          {kOpCommand, 2, 0, 0},
          {kOpEnd, 3, kNoPicture, 0}}},
    };
    add_java_pictures(pictures, animations);
    add_call_pictures(pictures, animations);
    add_template_pictures(pictures, animations);
    add_vmbx_pictures(pictures, animations);
    add_mms_app_pictures(pictures, animations);
    add_vvol_pictures(pictures, animations);
    return animation_table(std::move(animations), pictures);
}

void add_animations(PackWriter& pack) {
    pack.begin_section(anim_format::kSectionId, "ANIMS");
    pack.add_chunk(anim_format::kCommonTag, common_animation_table());
}

// ---- The built-in pictures offered to Java MIDlets (ImageDatabase) ----

namespace {

// A picture of display colours (type 8) from a function answering a pixel's
// 12-bit colour, or -1 where the picture is transparent; a picture with
// transparent pixels gets a mask.
template <class Colour>
Picture java_picture(int width, int height, Colour colour) {
    Bytes data;
    bool masked = false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int c = colour(x, y);
            if (c < 0) masked = true;
            put_u16(data, static_cast<std::uint16_t>(c < 0 ? 0x0FFF : c));
        }
    Picture p{resource(8, width, height, data, false), {}};
    if (masked) p.mask = horizontal_bits(width, height, [&](int x, int y) { return colour(x, y) >= 0; });
    return p;
}

// Twice the distance squared of a pixel's centre from the centre of a
// size x size picture.
int centre_distance2(int x, int y, int size) {
    const int dx = 2 * x + 1 - size, dy = 2 * y + 1 - size;
    return dx * dx + dy * dy;
}

// A tick, 12 x 12, green on transparent.
Picture java_tick() {
    return java_picture(12, 12, [](int x, int y) {
        const bool down = x <= 4 && y - x >= 5 && y - x <= 7;
        const bool up = x >= 3 && x + y >= 12 && x + y <= 14 && y <= 10;
        return down || up ? 0x00A0 : -1;
    });
}

// A cross, 12 x 12, red on transparent.
Picture java_cross() {
    return java_picture(12, 12, [](int x, int y) {
        return std::abs(x - y) <= 1 || std::abs(x + y - 11) <= 1 ? 0x0D00 : -1;
    });
}

// A five-pointed star, 15 x 15, yellow with a dark rim, on transparent.
Picture java_star() {
    static const int kRows[15][2] = {{7, 7}, {6, 8}, {6, 8}, {5, 9}, {5, 9}, {0, 14}, {1, 13}, {3, 11},
                                     {4, 10}, {3, 11}, {3, 11}, {2, 12}, {2, 5},  {1, 3},  {1, 2}};
    return java_picture(15, 15, [](int x, int y) {
        int from = kRows[y][0], to = kRows[y][1];
        if (y >= 12 && x >= 7) {  // the right foot mirrors the left one
            x = 14 - x;
        }
        if (x < from || x > to) return -1;
        return x == from || x == to || y == 5 ? 0x0860 : 0x0FD0;
    });
}

// An arrow, 11 x 11, blue: pointing up, or down.
Picture java_arrow(bool up) {
    return java_picture(11, 11, [up](int x, int y) {
        const int row = up ? y : 10 - y;
        const bool head = row <= 5 && std::abs(x - 5) <= row;
        const bool shaft = row > 5 && x >= 4 && x <= 6;
        return head || shaft ? 0x036C : -1;
    });
}

// A heart, 13 x 12, red on transparent.
Picture java_heart() {
    return java_picture(13, 12, [](int x, int y) {
        const int l = (2 * x - 7) * (2 * x - 7) + (2 * y - 7) * (2 * y - 7);
        const int r = (2 * x - 17) * (2 * x - 17) + (2 * y - 7) * (2 * y - 7);
        const bool lobes = y <= 5 && (l <= 37 || r <= 37);
        const bool point = y >= 4 && std::abs(2 * x - 12) <= 2 * (11 - y) + 1;
        return lobes || point ? 0x0E24 : -1;
    });
}

// A ring, 13 x 13, dark grey with a light centre, on transparent.
Picture java_ring() {
    return java_picture(13, 13, [](int x, int y) {
        const int d = centre_distance2(x, y, 13);
        if (d > 13 * 13) return -1;
        return d >= 9 * 9 ? 0x0444 : 0x0DDE;
    });
}

// A check box, 11 x 11: a black frame on white, ticked or not.
Picture java_check_box(bool ticked) {
    return java_picture(11, 11, [ticked](int x, int y) {
        if (x == 0 || y == 0 || x == 10 || y == 10) return 0x0000;
        const bool tick = (x >= 2 && x <= 4 && y - x == 3) || (x >= 4 && x <= 8 && x + y == 11) ||
                          (x >= 2 && x <= 4 && y - x == 2) || (x >= 4 && x <= 8 && x + y == 10);
        return ticked && tick ? 0x0000 : 0x0FFF;
    });
}

// A radio button, 11 x 11: a black circle on white, with a dot when chosen,
// on transparent.
Picture java_radio(bool chosen) {
    return java_picture(11, 11, [chosen](int x, int y) {
        const int d = centre_distance2(x, y, 11);
        if (d > 11 * 11) return -1;
        if (d >= 9 * 9) return 0x0000;
        return chosen && d <= 5 * 5 ? 0x0000 : 0x0FFF;
    });
}

// A suite that cannot be run, 13 x 13: a grey frame on white crossed out in
// red (the explorer's mark of an invalid MIDlet suite).
Picture java_invalid_suite() {
    return java_picture(13, 13, [](int x, int y) {
        if (x == y || x + y == 12 || x == y + 1 || x + 1 == y) return 0x0E22;
        if (x == 0 || y == 0 || x == 12 || y == 12) return 0x0666;
        return 0x0FFF;
    });
}

// ---- The call state graphics ----

enum class CallState { active, waiting, changing, held };

// A call's state, 12 x 12, black on transparent: a filled disc (active), a
// ring (waiting), a half-filled ring (changing), two bars (held). A data
// call's mark has a bar under it, a fax call's a bar over it as well.
Picture call_state(CallState state, int mode) {
    return java_picture(12, 12, [state, mode](int x, int y) {
        if (mode >= 1 && y == 11 && x >= 1 && x <= 10) return 0x0000;
        if (mode == 2 && y == 0 && x >= 1 && x <= 10) return 0x0000;
        if (y < 2 || y > 9) return -1;
        const int cx = 2 * x + 1 - 12, cy = 2 * (y - 2) + 1 - 8;
        const int d = cx * cx + cy * cy;
        switch (state) {
            case CallState::active: return d <= 64 ? 0x0000 : -1;
            case CallState::waiting: return d <= 64 && d >= 25 ? 0x0000 : -1;
            case CallState::changing: return d <= 64 && (d >= 25 || x < 6) ? 0x0000 : -1;
            case CallState::held: return (x >= 3 && x <= 4) || (x >= 7 && x <= 8) ? 0x0000 : -1;
        }
        return -1;
    });
}

// A caller of a number type, 12 x 12, black on transparent: a head and
// shoulders, with 0 to 5 dots down the right edge telling the number types
// apart.
Picture caller(int dots) {
    return java_picture(12, 12, [dots](int x, int y) {
        if (x == 11 && y < 2 * dots && y % 2 == 0) return 0x0000;
        const int hx = 2 * x + 1 - 10, hy = 2 * y + 1 - 7;
        if (hx * hx + hy * hy <= 20) return 0x0000;
        const int sx = 2 * x + 1 - 10, sy = 2 * y + 1 - 24;
        if (y >= 7 && sx * sx + sy * sy <= 90) return 0x0000;
        return -1;
    });
}

// A caller group, 24 x 12, black on transparent: two callers side by
// side, the group's dots (1 to 5) down the right edge.
Picture caller_group(int dots) {
    return java_picture(24, 12, [dots](int x, int y) {
        if (x == 23 && y < 2 * dots && y % 2 == 0) return 0x0000;
        const int cx = x < 12 ? x : x - 11;
        if (cx > 10) return -1;
        const int hx = 2 * cx + 1 - 10, hy = 2 * y + 1 - 7;
        if (hx * hx + hy * hy <= 20) return 0x0000;
        const int sx = 2 * cx + 1 - 10, sy = 2 * y + 1 - 24;
        if (y >= 7 && sx * sx + sy * sy <= 90) return 0x0000;
        return -1;
    });
}

}  // namespace

void add_call_pictures(std::vector<Picture>& pictures, std::vector<Animation>& animations) {
    using namespace anim_format;
    // Graphic ids by state and mode (voice, data, fax); the held call has one
    // graphic in every mode.
    const struct {
        std::uint32_t id;
        CallState state;
        int mode;
    } calls[] = {
        {0x80000046, CallState::active, 0},   {0x80000047, CallState::waiting, 0},
        {0x80000048, CallState::changing, 0}, {0x80000049, CallState::held, 0},
        {0x8000004A, CallState::active, 1},   {0x8000004B, CallState::waiting, 1},
        {0x8000004C, CallState::changing, 1}, {0x8000004D, CallState::active, 2},
        {0x8000004E, CallState::waiting, 2},  {0x8000004F, CallState::changing, 2},
    };
    for (const auto& c : calls) {
        const auto index = static_cast<std::uint16_t>(pictures.size());
        pictures.push_back(call_state(c.state, c.mode));
        animations.push_back({c.id, {{kOpEnd, index, index, 0}}});
    }
    // The caller's number type on the incoming call screen: 0x80000050 to
    // 0x80000055.
    for (int n = 0; n < 6; ++n) {
        const auto index = static_cast<std::uint16_t>(pictures.size());
        pictures.push_back(caller(n));
        animations.push_back({0x80000050u + static_cast<std::uint32_t>(n), {{kOpEnd, index, index, 0}}});
    }
    // The caller groups 1 to 5: 0x80000057, 0x8000005A, 0x80000058,
    // 0x80000056, 0x80000059.
    const std::uint32_t groups[] = {0x80000057, 0x8000005A, 0x80000058, 0x80000056, 0x80000059};
    for (int g = 0; g < 5; ++g) {
        const auto index = static_cast<std::uint16_t>(pictures.size());
        pictures.push_back(caller_group(g + 1));
        animations.push_back({groups[g], {{kOpEnd, index, index, 0}}});
    }
}

void add_java_pictures(std::vector<Picture>& pictures, std::vector<Animation>& animations) {
    using namespace anim_format;
    const std::vector<std::pair<std::uint32_t, Picture>> java = {
        {0x80000088, java_tick()},         {0x800000B1, java_cross()},        {0x800000B9, java_star()},
        {0x800000BE, java_arrow(true)},    {0x800000B8, java_arrow(false)},   {0x800000C0, java_heart()},
        {0x80000085, java_ring()},         {0x80000075, java_check_box(false)}, {0x80000076, java_check_box(true)},
        {0x8000007F, java_radio(false)},   {0x80000080, java_radio(true)},
        // The MIDlet explorer's invalid suite.
        {0x8000008E, java_invalid_suite()},
    };
    for (const auto& [id, picture] : java) {
        const auto index = static_cast<std::uint16_t>(pictures.size());
        const std::uint16_t mask = picture.mask.empty() ? kNoPicture : index;
        pictures.push_back(picture);
        animations.push_back({id, {{kOpEnd, index, mask, 0}}});
    }
}

// ---- The pictures of the built-in picture templates ----

namespace {

// Pixel centres relative to the picture's centre, in pixels.
struct Point {
    double x, y;
};
Point centred(int x, int y) { return {x + 0.5 - kTemplatePictureWidth / 2.0, y + 0.5 - kTemplatePictureHeight / 2.0}; }
double square(double v) { return v * v; }

// Whether a point lies inside a closed polygon (even-odd rule).
bool inside_polygon(double px, double py, const Point* points, int n) {
    bool in = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const Point a = points[i], b = points[j];
        if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// A smiling face: a ring, two eyes and a smile.
bool smiley(int x, int y) {
    const Point p = centred(x, y);
    const double d = square(p.x) + square(p.y);
    if (d >= 11.0 * 11.0 && d <= 13.0 * 13.0) return true;
    for (double ex : {-4.5, 4.5})
        if (square(p.x - ex) + square(p.y + 4.0) <= 3.25) return true;
    return d >= 6.5 * 6.5 && d <= 8.0 * 8.0 && p.y >= 2.5;
}

// A heart: (u^2 + v^2 - 1)^3 <= u^2 v^3.
bool heart(int x, int y) {
    const Point p = centred(x, y);
    const double u = p.x / 12.0, v = -p.y / 12.0 + 0.1;
    return std::pow(u * u + v * v - 1.0, 3) - u * u * v * v * v <= 0.0;
}

// A five-pointed star.
bool star(int x, int y) {
    Point points[10];
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 == 0 ? 13.5 : 5.5, a = i * 3.14159265358979 / 5.0;
        points[i] = {36.0 + r * std::sin(a), 15.0 - r * std::cos(a)};
    }
    return inside_polygon(x + 0.5, y + 0.5, points, 10);
}

// A flower: five petals round a ring, a stem and two leaves.
bool flower(int x, int y) {
    const double px = x + 0.5, py = y + 0.5, cx = 36.0, cy = 9.5;
    const double centre = square(px - cx) + square(py - cy);
    if (centre <= 2.5 * 2.5) return false;
    if (centre <= 3.5 * 3.5) return true;
    for (int i = 0; i < 5; ++i) {
        const double a = i * 2.0 * 3.14159265358979 / 5.0;
        if (square(px - (cx + 5.5 * std::sin(a))) + square(py - (cy - 5.5 * std::cos(a))) <= 3.2 * 3.2) return true;
    }
    if ((x == 35 || x == 36) && y >= 15) return true;
    // The leaves: ellipses tilted away from the stem.
    double u = px - 40.5, v = py - 21.0;
    if (square((u * 0.8 - v * 0.6) / 4.5) + square((u * 0.6 + v * 0.8) / 1.8) <= 1.0) return true;
    u = px - 31.5;
    v = py - 24.0;
    return square((u * 0.8 + v * 0.6) / 4.5) + square((-u * 0.6 + v * 0.8) / 1.8) <= 1.0;
}

// The sun: a disc and twelve rays.
bool sun(int x, int y) {
    const Point p = centred(x, y);
    const double r = std::sqrt(square(p.x) + square(p.y));
    if (r <= 5.5) return true;
    if (r < 7.5 || r > 13.0) return false;
    const double k = std::fmod(std::atan2(p.y, p.x) / (2.0 * 3.14159265358979) * 12.0 + 12.0, 1.0);
    return std::abs(k - 0.5) < 0.12 * (1.5 - (2.0 * r - 15.0) / 22.0);
}

// A crescent moon and three twinkling stars.
bool moon(int x, int y) {
    const double px = x + 0.5, py = y + 0.5;
    if (square(px - 34.0) + square(py - 14.0) <= 12.5 * 12.5 && square(px - 40.0) + square(py - 10.0) > 11.0 * 11.0)
        return true;
    const int stars[3][2] = {{50, 6}, {46, 20}, {56, 13}};
    for (const auto& s : stars)
        if ((std::abs(x - s[0]) <= 2 && y == s[1]) || (std::abs(y - s[1]) <= 2 && x == s[0])) return true;
    return false;
}

// A house: a roof, walls, two windows and a door.
bool house(int x, int y) {
    const double px = x + 0.5, py = y + 0.5;
    if (y >= 1 && y <= 10) {
        const double half = (py - 1.0) * 14.0 / 9.5;
        if (std::abs(px - 36.0) > half) return false;
        return std::abs(px - 36.0) >= half - 2.0 || y == 10;
    }
    if (y < 11 || x < 25 || x > 46) return false;
    if (x <= 26 || x >= 45 || y == 27) return true;
    if (x >= 33 && x <= 38 && y >= 18) return true;
    return ((x >= 29 && x <= 31) || (x >= 40 && x <= 42)) && y >= 14 && y <= 16;
}

// A fir tree: three tiers on a trunk.
bool tree(int x, int y) {
    const double X = 2 * x + 1 - kTemplatePictureWidth, Y = 2 * y + 1 - kTemplatePictureHeight;
    if (std::abs(X) <= 4 && Y >= 17) return true;
    const double tiers[3][3] = {{-27, -9, 16}, {-17, 3, 22}, {-7, 17, 28}};
    for (const auto& t : tiers)
        if (Y >= t[0] && Y <= t[1] && std::abs(X) <= (Y - t[0]) * t[2] / (t[1] - t[0])) return true;
    return false;
}

// Two beamed musical notes.
bool note(int x, int y) {
    const double px = x + 0.5, py = y + 0.5;
    if (square((px - 25.0) / 4.5) + square((py - 22.0) / 3.0) <= 1.0) return true;
    if (square((px - 45.0) / 4.5) + square((py - 19.0) / 3.0) <= 1.0) return true;
    if ((x == 28 || x == 29) && y >= 1 && y <= 21) return true;
    if ((x == 48 || x == 49) && y >= 1 && y <= 18) return true;
    return x >= 28 && x <= 49 && y >= 1 && y <= 3;
}

// A letter: an envelope's edges and its flap.
bool envelope(int x, int y) {
    if (x < 16 || x > 55 || y < 3 || y > 24) return false;
    if (x == 16 || x == 55 || y == 3 || y == 24) return true;
    const double flap = 3.0 + (1.0 - std::abs(x + 0.5 - 36.0) / 20.0) * 12.0;
    return std::abs(y + 0.5 - flap) <= 1.0;
}

}  // namespace

Picture template_picture(int n) {
    using Shape = bool (*)(int, int);
    static const Shape kShapes[kTemplatePictures] = {smiley, heart, star,  flower, sun,
                                                     moon,   house, tree,  note,   envelope};
    if (n < 1 || n > kTemplatePictures) throw std::runtime_error("no such template picture");
    return Picture{resource(5, kTemplatePictureWidth, kTemplatePictureHeight,
                            horizontal_bits(kTemplatePictureWidth, kTemplatePictureHeight, kShapes[n - 1]), false),
                   {}};
}

void add_template_pictures(std::vector<Picture>& pictures, std::vector<Animation>& animations) {
    using namespace anim_format;
    for (int n = 1; n <= kTemplatePictures; ++n) {
        const auto index = static_cast<std::uint16_t>(pictures.size());
        pictures.push_back(template_picture(n));
        animations.push_back({kTemplatePictureFirst + static_cast<std::uint32_t>(n - 1), {{kOpEnd, index, kNoPicture, 0}}});
    }
}

}  // namespace ppmgen
