// The colour ids and their display colours (type 8: 4 bits each of red,
// green and blue):
//   0 to 215    the 6 x 6 x 6 cube, id = 36 r + 6 g + b with each component
//               255 - 51 x digit: 0 white, 215 black
//   216 to 225  greys from light to dark
//   226 to 248  the colours of the colour scheme, from its lightest tint
//               (background) to its darkest shade
//   249 to 255  fixed bright colours
// The scheme colours are carried by the language pack's palette section;
// the colours here are the ones the generator writes there and the ones
// that serve when the pack's are not usable.
#pragma once

#include <cstdint>

namespace colour_table {

constexpr unsigned kFirstScheme = 226;
constexpr unsigned kLastScheme = 248;
constexpr unsigned kSchemeColours = kLastScheme - kFirstScheme + 1;
constexpr unsigned kSchemes = 8;

constexpr std::uint16_t Rgb(unsigned r, unsigned g, unsigned b) {
    return static_cast<std::uint16_t>((r * 15 / 255) << 8 | (g * 15 / 255) << 4 | (b * 15 / 255));
}

// A colour id outside the scheme range.
constexpr std::uint16_t Fixed(unsigned id) {
    if (id < 216) {
        const unsigned r = id / 36, g = id / 6 % 6, b = id % 6;
        return Rgb(255 - 51 * r, 255 - 51 * g, 255 - 51 * b);
    }
    if (id < kFirstScheme) {
        const unsigned v = 238 - 23 * (id - 216);
        return Rgb(v, v, v);
    }
    constexpr std::uint16_t kExtras[7] = {0x0F00, 0x00F0, 0x000F, 0x0FF0, 0x00FF, 0x0F0F, 0x0F80};
    return id > kLastScheme && id < 256 ? kExtras[id - kLastScheme - 1] : 0;
}

struct Scheme {
    const char* name;
    std::uint8_t r, g, b;  // the scheme's hue
};
constexpr Scheme kSchemeHues[kSchemes] = {
    {"Blue", 40, 90, 200},   {"Green", 40, 150, 60}, {"Orange", 230, 120, 20}, {"Violet", 130, 60, 190},
    {"Red", 200, 40, 40},    {"Teal", 20, 140, 150}, {"Graphite", 90, 90, 100}, {"Rose", 210, 80, 140},
};

// Scheme colour k (0 to 22) of scheme number n (1 to 8): tints of the hue
// towards white, then the hue, then shades towards black.
constexpr std::uint16_t SchemeColour(unsigned n, unsigned k) {
    const Scheme& s = kSchemeHues[(n >= 1 && n <= kSchemes ? n : 1) - 1];
    // k 0 to 11: from nearly white to the hue; k 12 to 22: from the hue to
    // a quarter of it.
    const auto mix = [k](unsigned c) { return k < 12 ? 255 - (255 - c) * (k + 1) / 12 : c * (26 - k) / 15; };
    return Rgb(mix(s.r), mix(s.g), mix(s.b));
}

// The display colour of a colour id in scheme n.
constexpr std::uint16_t Colour(unsigned n, unsigned id) {
    return id >= kFirstScheme && id <= kLastScheme ? SchemeColour(n, id - kFirstScheme) : Fixed(id);
}

}  // namespace colour_table
