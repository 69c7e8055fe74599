// What the peripheral widgets' tests share, with and without a running
// phone: a month of 31 day cells and the level widget's animation table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "wgt_calendar.h"
#include "wgt_core.h"

namespace periph_test {

// The days " 1" to "31" in cells at least 14 wide, 2 apart; cell 0 framed,
// cell 6 bold, cell 13 in colour 216.
struct Month {
    std::vector<char16_t> texts;  // " 1" to "31"
    std::vector<std::uint8_t> marks;
    CELL_GEOMETRY geometry = CALENDAR_DEFAULT_GEOMETRY;
    std::vector<AttrWord> attrs;
    Month(int cells, std::uint16_t flags, std::uint16_t current) : marks(static_cast<std::size_t>(cells), 0x40) {
        for (int i = 1; i <= cells; ++i) {
            texts.push_back(i < 10 ? u' ' : static_cast<char16_t>(u'0' + i / 10));
            texts.push_back(static_cast<char16_t>(u'0' + i % 10));
        }
        geometry.min_cell_width = 14;
        geometry.text_margin = 0;
        geometry.h_spacing = 2;
        geometry.reference_char = 0;
        marks[0] = 0x40 | 0x20;  // framed
        marks[6] = 0x40 | 0x10;  // bold
        marks[13] = 0;           // colour 216
        attrs = {0,
                 attr_long(ATTR_CAL_TEXTS), reinterpret_cast<AttrWord>(texts.data()),
                 attr_long(ATTR_CAL_GEOMETRY), reinterpret_cast<AttrWord>(&geometry),
                 attr_long(ATTR_CAL_CELL_ATTRS), reinterpret_cast<AttrWord>(marks.data()),
                 attr_short(ATTR_CAL_TEXT_LENGTH, 2),
                 attr_short(ATTR_CAL_COUNT, static_cast<std::uint16_t>(cells)),
                 attr_short(ATTR_CAL_CURRENT, current),
                 attr_short(ATTR_CAL_FLAGS, flags),
                 attr_short(ATTR_CAL_ALIGN, 4),
                 attr_short(ATTR_CAL_CUR_FILL, 244), attr_short(ATTR_CAL_CUR_TEXT, 0xFF), attr_short(ATTR_CAL_CUR_BG, 244)};
        attrs[0] = static_cast<AttrWord>(attrs.size());
    }
};

// An animation table of one animation (0x6001) of ten 4 x 4 pictures, each
// of its own colour: frames 0 to 4 lit, 5 to 9 unlit.
constexpr std::uint32_t kLevelAnimation = 0x6001;
struct LevelPicture {
    std::uint16_t header[4] = {4, 4, 32, 0x0800};
    std::uint16_t pixels[16] = {};
};
struct LevelTable {
    std::uint32_t count = 1;
    std::uint32_t entries[2] = {kLevelAnimation, 12};
    std::uint16_t records[11 * 4] = {};
    LevelPicture pictures[10];
    LevelTable() {
        for (int i = 0; i < 10; ++i) {
            const std::size_t record = 12 + 8 * static_cast<std::size_t>(i);
            const std::size_t picture = offsetof(LevelTable, pictures) + sizeof(LevelPicture) * static_cast<std::size_t>(i);
            records[4 * i] = 3;
            records[4 * i + 1] = static_cast<std::uint16_t>(picture - record);
            records[4 * i + 2] = 3;
            records[4 * i + 3] = 100;
            for (std::uint16_t& p : pictures[i].pixels) p = Colour(i);
        }
        records[40] = 2;
        records[41] = 3;
        records[42] = 3;
    }
    static std::uint16_t Colour(int frame) { return static_cast<std::uint16_t>(0x100 * (frame + 3) + 0x11 * frame); }
};

}  // namespace periph_test
