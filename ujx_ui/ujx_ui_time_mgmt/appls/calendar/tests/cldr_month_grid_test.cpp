// The month view's dates without the UI: the grid of every month of 2002 to
// 2101 and the week numbers against the table Python's calendar and
// datetime wrote, and the cases at the edges of the grid and the titles.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cldr_month.h"

namespace {

std::u16string U(const ucs2_char* t) { return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u""; }

TEST(MonthOracle, GridAndWeeksAsPython) {
    std::ifstream in(CLDR_MONTH_TABLE);
    ASSERT_TRUE(in) << "the table of the script: " << CLDR_MONTH_TABLE;
    std::string line;
    unsigned grids = 0, weeks = 0;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        char kind = 0;
        unsigned year = 0, month = 0, first = 0;
        s >> kind >> year >> month >> first;
        std::vector<unsigned> v;
        for (unsigned x; s >> x;) v.push_back(x);
        SCOPED_TRACE(line.substr(0, 14));
        const auto y = static_cast<std::uint16_t>(year);
        const auto m = static_cast<std::uint8_t>(month), f = static_cast<std::uint8_t>(first);
        if (kind == 'G') {
            ++grids;
            MonthGrid g{};
            monthview_grid_build(y, m, f, nullptr, nullptr, 0, &g);
            ASSERT_EQ(v.size() % 7, 0u);
            // Python's rows are the grid's first rows; the grid ends before the
            // next month's first row when that row begins with its day 1.
            const unsigned rows = static_cast<unsigned>(v.size() / 7);
            const bool full_last_row = v.back() != 0;
            EXPECT_EQ(g.count, full_last_row && rows < 6 ? rows * 7 : 42u);
            for (unsigned cell = 0; cell < v.size(); ++cell) {
                const bool shown = (g.attrs[cell] & MONTHVIEW_CELL_SHOWN_MONTH) != 0;
                ASSERT_EQ(shown ? g.days[cell] : 0u, v[cell]) << "cell " << cell;
            }
            for (unsigned cell = static_cast<unsigned>(v.size()); cell < 42; ++cell)
                EXPECT_FALSE(g.attrs[cell] & MONTHVIEW_CELL_SHOWN_MONTH) << "cell " << cell;
        } else if (kind == 'W') {
            ++weeks;
            for (unsigned d = 1; d <= v.size(); ++d) {
                const time_date date{y, m, static_cast<std::uint8_t>(d)};
                ASSERT_EQ(monthview_week_number(&date, f), v[d - 1]) << "day " << d;
            }
        }
    }
    EXPECT_EQ(grids, 3600u);
    EXPECT_EQ(weeks, 3600u);
}

// ISO weeks at the turn of the year, with the Part's meaning of "week 1
// holds 4 January".
TEST(MonthDates, IsoWeekAtTheYearsEnds) {
    struct Case {
        time_date date;
        std::uint8_t week;
    };
    const Case cases[] = {
        {{2004, 12, 31}, 53}, {{2005, 1, 2}, 53}, {{2005, 1, 3}, 1},  {{2008, 12, 29}, 1},
        {{2010, 1, 3}, 53},   {{2010, 1, 4}, 1},  {{2003, 5, 17}, 20}, {{2101, 12, 31}, 52},
    };
    for (const Case& c : cases) {
        std::uint8_t w = 0;
        date_iso_week_number(&c.date, &w);
        EXPECT_EQ(w, c.week) << c.date.year << "-" << int(c.date.month) << "-" << int(c.date.day);
    }
}

// Weeks and columns from the three base dates, and back.
TEST(MonthDates, WeekAndColumnRoundTrip) {
    const time_date may17{2003, 5, 17};  // a Saturday
    struct Case {
        std::uint8_t first, column;
    };
    for (const Case c : {Case{1, 5}, Case{2, 6}, Case{3, 0}}) {
        std::int32_t week = 0;
        std::uint8_t column = 9;
        monthview_week_of(&may17, c.first, &week, &column);
        EXPECT_EQ(column, c.column) << int(c.first);
        const time_date back = monthview_date_of(week, column, c.first);
        EXPECT_EQ(back.year, 2003);
        EXPECT_EQ(back.month, 5);
        EXPECT_EQ(back.day, 17);
    }
}

// 35 and 28 cells; the weekend bits in all six rows; the first and last
// months of the calendar's years with their leading and trailing cells.
TEST(MonthGrid, CellCountsAndEdges) {
    struct Case {
        std::uint16_t year;
        std::uint8_t month, first, count;
        std::uint16_t leading, trailing;
    };
    const Case cases[] = {
        {2010, 2, 1, 28, 0, 0},   // 1 February 2010 a Monday: four rows exactly
        {2009, 2, 2, 28, 0, 0},   // 1 February 2009 a Sunday
        {2003, 2, 3, 28, 0, 0},   // 1 February 2003 a Saturday
        {2004, 2, 1, 35, 0, 0},   // 29 days from a Sunday: five rows ending on Sunday
        {2003, 5, 1, 42, 0, 0},
        {2002, 1, 1, 42, 1, 0},   // 2002-01-01 a Tuesday: one cell of 2001
        {2101, 12, 1, 42, 0, 8},  // 31 December 2101 a Saturday
        {2101, 12, 3, 42, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year * 100 + c.month);
        MonthGrid g{};
        time_date from{}, to{};
        monthview_grid_range(c.year, c.month, c.first, &g, &from, &to);
        EXPECT_EQ(g.leading, c.leading);
        EXPECT_EQ(g.trailing, c.trailing);
        EXPECT_TRUE(time_date_is_valid(&from));
        EXPECT_TRUE(time_date_is_valid(&to));
        if (c.leading) EXPECT_TRUE(from.year == 2002 && from.month == 1 && from.day == 1);
        if (c.trailing) EXPECT_TRUE(to.year == 2101 && to.month == 12 && to.day == 31);
        const std::vector<std::uint16_t> counts(42, 1);
        monthview_grid_build(c.year, c.month, c.first, nullptr, counts.data(), 42 - c.leading - c.trailing, &g);
        EXPECT_EQ(g.count, c.count);
        for (unsigned cell = 0; cell < 42; ++cell) {
            const bool listed = cell >= c.leading && cell + c.trailing < 42 && cell < c.count;
            EXPECT_EQ((g.attrs[cell] & MONTHVIEW_CELL_NOTES) != 0, listed) << "cell " << cell;
        }
        const unsigned saturday = c.first == 1 ? 5 : c.first == 2 ? 6 : 0;
        for (unsigned row = 0; row < 6; ++row)
            EXPECT_EQ(g.attrs[row * 7 + saturday] & 7, MONTHVIEW_CELL_SATURDAY) << "row " << row;
    }
}

// A first day outside 1 to 3 gives no weekend columns; today is marked.
TEST(MonthGrid, TodayAndUnknownFirstDay) {
    MonthGrid g{};
    const time_date today{2003, 5, 17};
    monthview_grid_build(2003, 5, 7, &today, nullptr, 0, &g);
    unsigned weekend = 0, marked = 0;
    for (unsigned cell = 0; cell < 42; ++cell) {
        weekend += (g.attrs[cell] & 7) != 0;
        if (g.attrs[cell] & MONTHVIEW_CELL_TODAY) {
            ++marked;
            EXPECT_EQ(g.days[cell], 17);
        }
    }
    EXPECT_EQ(weekend, 0u);
    EXPECT_EQ(marked, 1u);
}

// The shared 28 units: the week text is cut first, then the title; each
// keeps its terminator.
TEST(MonthTitles, CutToTheBuffer) {
    struct Case {
        std::u16string title, week, title_kept, week_kept;
    };
    const std::u16string t26(26, u'T'), t27(27, u'T'), w26(26, u'W');
    const Case cases[] = {
        {u"May 2003", u"Week 20", u"May 2003", u"Week 20"},
        {u"September 2003", std::u16string(12, u'W'), u"September 2003", std::u16string(12, u'W')},
        {u"September 2003", std::u16string(13, u'W'), u"September 2003", std::u16string(12, u'W')},
        {t26, w26, t26, u""},
        {t27, w26, t26, u""},
    };
    for (const Case& c : cases) {
        ucs2_char buffer[MONTHVIEW_TITLES_UNITS + 1];
        for (auto& u : buffer) u = 0xAAAA;
        ucs2_char* week = nullptr;
        monthview_titles_fill(buffer, reinterpret_cast<const ucs2_char*>(c.title.c_str()),
                              reinterpret_cast<const ucs2_char*>(c.week.c_str()), &week);
        EXPECT_EQ(U(buffer), c.title_kept);
        EXPECT_EQ(U(week), c.week_kept);
        EXPECT_EQ(buffer[MONTHVIEW_TITLES_UNITS], 0xAAAA) << "nothing written past the buffer";
    }
}

}  // namespace
