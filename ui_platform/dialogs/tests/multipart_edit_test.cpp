// The multipart dialog's value work: the editor strings of dates, times and
// numbers, reading typed texts back, and the live check and clamp that keep
// a number within its limits.
#include <gtest/gtest.h>

#include <string>

#include "multipart_edit.h"

namespace multipart_edit_test {

namespace {

// Reads up to the terminating zero and copies, so it needs a zero-terminated field; U below only
// casts and hands on the same pointer, which the string literals used here outlive.
std::u16string S(const ucs2_char* s) { return std::u16string(reinterpret_cast<const char16_t*>(s)); }
const ucs2_char* U(const char16_t* s) { return reinterpret_cast<const ucs2_char*>(s); }

// The first five fields go into mp_date_editor_build and the rest are what it must give back. A
// year of 0xFFFF means no year is given.
struct DateEditorCase {
    std::uint8_t format, order, separator, year_digits;
    MultipartDate date;
    std::uint8_t layout;
    const char16_t *value, *minimum, *maximum, *blank;
};

TEST(MultipartDateEditor, StringsByFormatOrderAndSeparator) {
    // Separator 0 gives a dot, 4 a slash, 8 a hyphen and 0x20 a space, and order 0x11 must give
    // the same strings as order 1. With two year digits 2002 shows as 02 and the limits become 00
    // and 99 instead of 2002 and 2101. The year-only format 2 ignores that setting: 1999 stays
    // four digits and its minimum is 1000.
    const DateEditorCase cases[] = {
        {1, 0, 0, 4, {2002, 1, 1}, MP_LAYOUT_DMY, u"01.01.2002", u"01.01.2002", u"31.12.2101", u"00.00.0000"},
        {1, 1, 4, 4, {2010, 7, 4}, MP_LAYOUT_MDY, u"07/04/2010", u"01/01/2002", u"12/31/2101", u"00/00/0000"},
        {1, 0x11, 4, 4, {2010, 7, 4}, MP_LAYOUT_MDY, u"07/04/2010", u"01/01/2002", u"12/31/2101", u"00/00/0000"},
        {1, 2, 8, 2, {2002, 3, 4}, MP_LAYOUT_YMD, u"02-03-04", u"00-01-01", u"99-12-31", u"00-00-00"},
        {1, 2, 8, 4, {2002, 3, 4}, MP_LAYOUT_YMD, u"2002-03-04", u"2002-01-01", u"2101-12-31", u"0000-00-00"},
        {0, 1, 4, 4, {0xFFFF, 2, 29}, MP_LAYOUT_MD, u"02/29", u"01/01", u"12/31", u"00/00"},
        {0, 0, 0x20, 4, {0xFFFF, 2, 29}, MP_LAYOUT_DM, u"29 02", u"01 01", u"31 12", u"00 00"},
        {2, 0, 0, 2, {1999, 1, 1}, MP_LAYOUT_YEAR, u"1999", u"1000", u"2101", u"0000"},
        {3, 0, 0, 4, {0xFFFF, 1, 1}, MP_LAYOUT_YEAR, u"    ", u"1000", u"2101", u"0000"},
    };
    for (const auto& c : cases) {
        MultipartEditorBlock b;
        std::uint8_t layout = 0;
        ASSERT_TRUE(mp_date_editor_build(&b, c.format, c.order, c.separator, c.year_digits, c.date, &layout));
        SCOPED_TRACE(std::string(c.value, c.value + std::char_traits<char16_t>::length(c.value)));
        EXPECT_EQ(layout, c.layout);
        EXPECT_EQ(S(b.value), c.value);
        // For dates the template is the starting value itself, unlike the time editor, whose
        // template is made of X characters.
        EXPECT_EQ(S(b.templ), c.value);
        EXPECT_EQ(S(b.minimum), c.minimum);
        EXPECT_EQ(S(b.maximum), c.maximum);
        EXPECT_EQ(S(b.blank), c.blank);
        // The four separators are offered whatever the row's own separator is. Format 3 gets none;
        // its empty year is shown as four spaces, and a space is one of those separators.
        EXPECT_EQ(S(b.separators), c.format == 3 ? u"" : u"/.- ");
    }
    MultipartEditorBlock b;
    std::uint8_t layout = 0;
    // The formats run from 0 to 3. On a refused format the layout is still written, so a caller
    // can find MP_LAYOUT_BAD there.
    EXPECT_FALSE(mp_date_editor_build(&b, 4, 0, 0, 4, {2002, 1, 1}, &layout));
    EXPECT_EQ(layout, MP_LAYOUT_BAD);
}

// The date is compared only where ok is true, so the impossible rows leave it zeroed.
struct DateParseCase {
    const char16_t* text;
    std::uint8_t layout, year_digits;
    std::uint16_t current_year;
    bool ok;
    MultipartDate date;
};

TEST(MultipartDateParse, PossibleAndImpossibleDates) {
    // 31.04 fails because April has 30 days, and 2102 because the last year is 2101. A two-digit
    // 05 reads as 2005. Parts that the layout lacks come back as markers: year 0xFFFF for day and
    // month, 0xFF for both month and day when only the year is typed.
    const DateParseCase cases[] = {
        {u"01.01.2002", MP_LAYOUT_DMY, 4, 0xFFFF, true, {2002, 1, 1}},
        {u"31.04.2002", MP_LAYOUT_DMY, 4, 0xFFFF, false, {}},
        {u"00.01.2002", MP_LAYOUT_DMY, 4, 0xFFFF, false, {}},
        {u"12/31/2101", MP_LAYOUT_MDY, 4, 0xFFFF, true, {2101, 12, 31}},
        {u"01/01/2102", MP_LAYOUT_MDY, 4, 0xFFFF, false, {}},
        {u"05-03-04", MP_LAYOUT_YMD, 2, 0xFFFF, true, {2005, 3, 4}},
        {u"2004-02-29", MP_LAYOUT_YMD, 4, 0xFFFF, true, {2004, 2, 29}},
        // Day and month: the current year decides 29.02; unknown stands for 2002.
        {u"29.02", MP_LAYOUT_DM, 4, 2004, true, {0xFFFF, 2, 29}},
        {u"29.02", MP_LAYOUT_DM, 4, 2003, false, {}},
        {u"29.02", MP_LAYOUT_DM, 4, 0xFFFF, false, {}},
        {u"02/28", MP_LAYOUT_MD, 4, 0xFFFF, true, {0xFFFF, 2, 28}},
        // Year only: nothing typed is year 0; a partly typed year is impossible.
        {u"    ", MP_LAYOUT_YEAR, 4, 0xFFFF, true, {0, 0xFF, 0xFF}},
        {u"20  ", MP_LAYOUT_YEAR, 4, 0xFFFF, false, {}},
        {u"1999", MP_LAYOUT_YEAR, 4, 0xFFFF, true, {1999, 0xFF, 0xFF}},
        {u"0000", MP_LAYOUT_YEAR, 4, 0xFFFF, false, {}},
        {u"", MP_LAYOUT_DMY, 4, 0xFFFF, false, {}},
    };
    for (const auto& c : cases) {
        // No row expects year 1 or day 3, so a parse that reports success without writing those
        // fields is caught.
        MultipartDate d{1, 2, 3};
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        EXPECT_EQ(mp_date_parse(U(c.text), c.layout, c.year_digits, c.current_year, &d), c.ok);
        if (c.ok) {
            EXPECT_EQ(d.year, c.date.year);
            EXPECT_EQ(d.month, c.date.month);
            EXPECT_EQ(d.day, c.date.day);
        }
    }
}

TEST(MultipartTimeEditor, CodesClocksAndLimits) {
    struct Case {
        std::uint16_t code;
        bool entry_24;
        MultipartTime time;
        const char16_t *value, *templ, *minimum, *maximum, *blank;
    };
    // entry_24 widens the limits of a 12-hour code but does not change how the value is shown:
    // 15:30 under code 1 is 03:30 either way, with limits 01:00 to 12:59 or 00:00 to 23:59. Hour 0
    // shows as 12 on the 12-hour clock. Code 6 drops the hour, so 9:05:07 becomes 05:07.
    const Case cases[] = {
        {1, false, {15, 30, 0}, u"03:30", u"XX:XX", u"01:00", u"12:59", u"00:00"},
        {1, true, {15, 30, 0}, u"03:30", u"XX:XX", u"00:00", u"23:59", u"00:00"},
        {1, false, {0, 5, 0}, u"12:05", u"XX:XX", u"01:00", u"12:59", u"00:00"},
        {2, false, {15, 30, 0}, u"15:30", u"XX:XX", u"00:00", u"23:59", u"00:00"},
        {4, true, {23, 59, 58}, u"11:59:58", u"XX:XX:XX", u"00:00:00", u"23:59:59", u"00:00:00"},
        {5, false, {23, 59, 58}, u"23:59:58", u"XX:XX:XX", u"00:00:00", u"23:59:59", u"00:00:00"},
        {6, false, {9, 5, 7}, u"05:07", u"XX:XX", u"00:00", u"59:59", u"00:00"},
        {8, false, {12, 0, 0}, u"12", u"XX", u"01", u"12", u"00"},
        {9, false, {7, 0, 0}, u"07", u"XX", u"00", u"23", u"00"},
        {10, false, {7, 44, 0}, u"44", u"XX", u"00", u"59", u"00"},
        {11, false, {7, 44, 3}, u"03", u"XX", u"00", u"59", u"00"},
    };
    for (const auto& c : cases) {
        MultipartEditorBlock b;
        ASSERT_TRUE(mp_time_editor_build(&b, c.code, c.entry_24, c.time)) << c.code;
        EXPECT_EQ(S(b.value), c.value) << c.code;
        EXPECT_EQ(S(b.templ), c.templ) << c.code;
        EXPECT_EQ(S(b.minimum), c.minimum) << c.code;
        EXPECT_EQ(S(b.maximum), c.maximum) << c.code;
        EXPECT_EQ(S(b.blank), c.blank) << c.code;
        // Split at the colons, the parts as the template's runs.
        EXPECT_EQ(S(b.separators), std::u16string(b.templ[2] ? u":" : u"")) << c.code;
    }
    // 3 and 7 are gaps inside the range 1 to 11 and must be refused just as the values outside it
    // are.
    for (std::uint16_t bad : {0, 3, 7, 12, 200}) {
        MultipartEditorBlock b;
        EXPECT_FALSE(mp_time_editor_build(&b, bad, false, {0, 0, 0})) << bad;
    }
    // The code decides which field a typed part belongs to: under code 6 the first part is the
    // minute, and the hour comes back as 0.
    const MultipartTime t = mp_time_parse(U(u"05:07"), 6);
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.minute, 5);
    EXPECT_EQ(t.second, 7);
    // Code 4 shows a 12-hour value, yet a typed 18 is read back as hour 18 with no conversion.
    const MultipartTime h = mp_time_parse(U(u"18:20:40"), 4);
    EXPECT_EQ(h.hour, 18);
    EXPECT_EQ(h.minute, 20);
    EXPECT_EQ(h.second, 40);
}

// The countdown of the examples: HH:MM:SS between 00:00:30 and 01:30:00.
struct Countdown {
    MultipartEditorBlock block;
    MultipartLimits limits;
    bool ok;
    // By default the parts start at 0, 0, 30, which is exactly the minimum. A live check therefore
    // sees the typed text as a change from 00:00:30 unless other start values are passed.
    explicit Countdown(std::uint8_t mode = 0, const char16_t* minimum = u"00:00:30", const char16_t* maximum = u"01:30:00",
                       std::uint16_t v0 = 0, std::uint16_t v1 = 0, std::uint16_t v2 = 30) {
        const std::uint16_t values[MP_MAX_PARTS] = {v0, v1, v2, 0, 0, 0};
        const MultipartNumberStrings s{U(u"HH:MM:SS"), U(u":"), U(u"00:00:00"), U(minimum), U(maximum)};
        // The result is kept for the test to assert, because gtest's fatal assertions cannot be
        // used in a constructor.
        ok = mp_number_editor_build(&block, &limits, s, values, mode);
    }
};

TEST(MultipartNumberEditor, PartsLimitsAndStrings) {
    Countdown c;
    ASSERT_TRUE(c.ok);
    // In mode 0 the editor's own bounds are looser than the limits. 00:45:00 is a valid countdown
    // although 45 is above the 30 of 01:30:00, so later parts must accept 00 to 99 and only the
    // first part keeps its maximum of 1. The exact limits stay in c.limits, part by part, for the
    // live check and the accept step.
    EXPECT_EQ(S(c.block.minimum), u"00:00:00");
    EXPECT_EQ(S(c.block.maximum), u"01:99:99");
    EXPECT_EQ(S(c.block.value), u"00:00:30");
    EXPECT_EQ(S(c.block.templ), u"HH:MM:SS");
    EXPECT_EQ(S(c.block.blank), u"00:00:00");
    EXPECT_EQ(c.limits.count, 3);
    EXPECT_EQ(c.limits.minimum[2], 30);
    EXPECT_EQ(c.limits.maximum[0], 1);
    EXPECT_EQ(c.limits.maximum[1], 30);

    // Check mode 3: later parts 00 to 59; check mode 2: the request's strings.
    Countdown three(3);
    ASSERT_TRUE(three.ok);
    EXPECT_EQ(S(three.block.maximum), u"01:59:59");
    Countdown two(2);
    ASSERT_TRUE(two.ok);
    EXPECT_EQ(S(two.block.minimum), u"00:00:30");
    EXPECT_EQ(S(two.block.maximum), u"01:30:00");

    // An empty part shows spaces.
    Countdown empty(0, u"00:00:30", u"01:30:00", 0xFFFF, 5, 0xFFFF);
    // 0xFFFF marks an empty part, which is filled with spaces to the template's width; the 5
    // between them is still padded to 05.
    EXPECT_EQ(S(empty.block.value), u"  :05:  ");

    // One part: the request's own strings.
    MultipartEditorBlock b;
    MultipartLimits l;
    const std::uint16_t values[MP_MAX_PARTS] = {42};
    // The value is padded with zeros to the width of the template's part, so 42 in NNNN becomes
    // 0042.
    ASSERT_TRUE(mp_number_editor_build(&b, &l, {U(u"NNNN"), U(u"-"), U(u"0000"), U(u"0010"), U(u"9000")}, values, 0));
    EXPECT_EQ(S(b.value), u"0042");
    EXPECT_EQ(S(b.minimum), u"0010");
    EXPECT_EQ(l.minimum[0], 10);
    EXPECT_EQ(l.maximum[0], 9000);
}

TEST(MultipartNumberEditor, BadRequests) {
    const std::uint16_t values[MP_MAX_PARTS] = {};
    struct Case {
        const char16_t *templ, *separators;
        std::uint8_t mode;
    };
    // The rows on part width and part count use mode 3, where later parts are the two-digit range
    // 00 to 59; the others use mode 0.
    const Case cases[] = {
        {u"HH1MM", u"1", 0},                      // a digit among the separators
        {u"", u":", 0},                           // no part
        {u"::", u":", 0},                         // no part either
        {u"HH:M", u":", 3},                       // a later part not of two characters
        {u"H:MM:SS:TT", u":", 3},                 // more than three parts
        {u"HHHHHHHHHHHHHHHHHHHHH", u":", 0},      // longer than the field
        {u"HH:MM", u"::::::", 0},                 // more than five separators
    };
    for (const auto& c : cases) {
        MultipartEditorBlock b;
        MultipartLimits l;
        const MultipartNumberStrings s{U(c.templ), U(c.separators), U(u""), U(u""), U(u"")};
        EXPECT_FALSE(mp_number_editor_build(&b, &l, s, values, c.mode))
            << std::string(c.templ, c.templ + std::char_traits<char16_t>::length(c.templ));
    }
}

// The text is what the editor holds after the key has acted. The result is compared only when a
// correction is expected.
struct LiveCase {
    const char16_t* text;
    std::uint8_t key;
    bool corrected;
    const char16_t* result;
    int moves;
};

TEST(MultipartLiveCheck, CorrectionsWrapsAndCursor) {
    // In these cases the moves equal the target part's index counted from 0: 1 for the middle
    // part, 2 for the last.
    const LiveCase cases[] = {
        // Typing 01:45:00 is corrected at once to the maximum.
        {u"01:45:00", MP_KEY_NONE, true, u"01:30:00", 1},
        // Decreasing the last part of 00:00:30 wraps to the largest of two digits.
        {u"00:00:29", MP_KEY_DECREASE, true, u"00:00:99", 2},
        // A value inside the limits stays.
        {u"00:10:00", MP_KEY_NEXT, false, u"", 0},
    };
    for (const auto& c : cases) {
        // A new countdown for each row, because the live check writes the accepted numbers into
        // limits.last and the next check would otherwise start from the row before.
        Countdown cd;
        const MultipartCheck r = mp_number_live_check(U(c.text), cd.block.separators, &cd.limits, c.key, 0);
        EXPECT_EQ(r.corrected, c.corrected);
        if (c.corrected) EXPECT_EQ(S(r.text), c.result);
        EXPECT_EQ(r.moves, c.moves);
    }
    // Increasing the middle part of 01:30:00 wraps it to 0.
    Countdown at_max(0, u"00:00:30", u"01:30:00", 1, 30, 0);
    // The start values 1, 30, 0 make the middle part the only one that differs from the text. 31
    // is past the limit, and under the increase key it wraps to 0 instead of being held at 30.
    MultipartCheck r = mp_number_live_check(U(u"01:31:00"), at_max.block.separators, &at_max.limits, MP_KEY_INCREASE, 0);
    EXPECT_TRUE(r.corrected);
    EXPECT_EQ(S(r.text), u"01:00:00");
    EXPECT_EQ(r.moves, 1);
    EXPECT_EQ(at_max.limits.last[1], 0) << "the last values follow the corrected numbers";
    // The previous-part key targets the part before the changed one.
    Countdown low;
    // The same kind of too low last part that wraps to 99 under the decrease key is raised to the
    // minimum here. The changed part has index 2, so the cursor goes to index 1.
    r = mp_number_live_check(U(u"00:00:10"), low.block.separators, &low.limits, MP_KEY_PREVIOUS, 0);
    EXPECT_EQ(S(r.text), u"00:00:30");
    EXPECT_EQ(r.moves, 1);
}

TEST(MultipartLiveCheck, OddLastPartInCheckModeOne) {
    // The middle part stays 0, so the cases differ only in the first part and the odd last part.
    auto make = [](std::uint16_t a, std::uint16_t b) {
        Countdown c(1, u"00:00:00", u"10:99:59", a, 0, b);
        return c;
    };
    Countdown c = make(5, 11);
    EXPECT_EQ(c.limits.minimum[2], 1) << "an even minimum of the last part is raised";
    EXPECT_EQ(c.limits.maximum[2], 59);
    MultipartCheck r = mp_number_live_check(U(u"05:00:10"), c.block.separators, &c.limits, MP_KEY_NONE, 1);
    EXPECT_EQ(S(r.text), u"05:00:11") << "raised by 1";
    Countdown d = make(5, 11);
    r = mp_number_live_check(U(u"05:00:10"), d.block.separators, &d.limits, MP_KEY_DECREASE, 1);
    EXPECT_EQ(S(r.text), u"05:00:09") << "lowered under the decrease arrow";
    Countdown e = make(5, 1);
    // 99 is allowed although the maximum ends in 59: with 5 in the first part the value is still
    // below 10:99:59, so the last part is not bound by it.
    r = mp_number_live_check(U(u"05:00:00"), e.block.separators, &e.limits, MP_KEY_DECREASE, 1);
    EXPECT_EQ(S(r.text), u"05:00:99") << "0 becomes the largest number of its length";
}

TEST(MultipartNumberAccept, ClampsToLimits) {
    struct Case {
        const char16_t* text;
        std::uint8_t mode;
        std::uint16_t v0, v1, v2;
    };
    // Clamping goes from the first part on, not to the nearest limit as a whole: 02:00:00 becomes
    // 01:00:00, while 01:45:10 has 45 cut to 30 and then, being at the maximum, 10 cut to 0.
    // 00:20:10 keeps its 10 because 20 minutes already lie above the minimum. Mode 2 lets 05:07:40
    // through although it exceeds 01:30:00.
    const Case cases[] = {
        {u"00:00:10", 0, 0, 0, 30}, {u"02:00:00", 0, 1, 0, 0},  {u"01:45:10", 0, 1, 30, 0},
        {u"00:20:10", 0, 0, 20, 10}, {u"00:00:10", 2, 0, 0, 30}, {u"05:07:40", 2, 5, 7, 40},
    };
    for (const auto& c : cases) {
        Countdown cd(c.mode);
        std::uint16_t v[MP_MAX_PARTS];
        mp_number_accept(U(c.text), cd.block.separators, U(u"00:00:30"), cd.limits, c.mode, v);
        EXPECT_EQ(v[0], c.v0);
        EXPECT_EQ(v[1], c.v1);
        EXPECT_EQ(v[2], c.v2);
        // The array is not initialised here, so this zero shows that mp_number_accept also fills
        // the part after the last one in use.
        EXPECT_EQ(v[3], 0);
    }
}

}  // namespace

}  // namespace multipart_edit_test
