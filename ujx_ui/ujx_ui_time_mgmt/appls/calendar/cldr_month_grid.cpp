// The month view's dates: ISO week numbers, weeks and columns from the base
// date of the first day of the week, the grid of a month and the titles'
// buffer. Days are counted on the proleptic Gregorian calendar in 64 bits,
// so that dates on both sides of the date library's years come out alike.
#include <algorithm>
#include <cstring>

#include "cldr_month.h"

namespace {

// Days since 1970-01-01.
std::int64_t DaysOf(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from 1 March, so that the leap day is the last day of its year; January
    // and February therefore belong to the year before.
    y -= m <= 2;
    // Integer division cuts towards zero, so years below 0 are moved down by 399 first to land in
    // the 400-year block that holds them.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // The day within the March year: 1 March gives (0 + 2) / 5 + 0 = 0 and 1 January gives (1530 +
    // 2) / 5 + 0 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A block of 400 years has 146097 days. 1970-01-01 is day 135080 of block 4, and 4 * 146097 +
    // 135080 = 719468, so the subtraction makes that date day 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysOf, by the same blocks and March years. The year is cut to 16 bits at the
// end, so the result holds only for years 0 to 65535.
time_date DateOf(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last term matters on the last day of a
    // block: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
    return {static_cast<std::uint16_t>(y), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(d)};
}

std::int64_t DaysOf(const time_date& d) { return DaysOf(d.year, d.month, d.day); }

// The base dates: a Monday, a Sunday and a Saturday; any other first day
// counts from the Monday.
std::int64_t Base(std::uint8_t first_day) {
    // Each base date is week 0, column 0 of its own count, so a week number is only meaningful
    // together with the first day it was made with.
    switch (first_day) {
    case MONTHVIEW_SUNDAY: return DaysOf(1989, 12, 31);
    case MONTHVIEW_SATURDAY: return DaysOf(1989, 12, 30);
    default: return DaysOf(1990, 1, 1);
    }
}

// Rounds down also below zero, which keeps columns in 0 to 6 before the base date: -1 by 7 gives
// -((1 + 6) / 7) = -1 and leaves column 6. The divisor must be positive.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

bool Valid(const time_date& d) { return time_date_is_valid(&d); }

}  // namespace

// The Thursday of the date's Monday-to-Sunday week decides the year the week belongs to. For
// Sunday 2021-01-03 it is 2020-12-31, day 365 counted from 0, so the week is 365 / 7 + 1 = 53.
// With a null argument nothing is written.
void date_iso_week_number(const time_date* date, std::uint8_t* week) {
    if (!date || !week) return;
    const std::int64_t z = DaysOf(*date);
    // The second modulo lifts the negative remainder of dates before 1970: day -5 gives -2, then
    // 5, a Saturday.
    const std::int64_t weekday = ((z + 3) % 7 + 7) % 7;  // Monday 0; 1970-01-01 was a Thursday
    const std::int64_t thursday = z - weekday + 3;
    const time_date t = DateOf(thursday);
    *week = static_cast<std::uint8_t>((thursday - DaysOf(t.year, 1, 1)) / 7 + 1);
}

// 2003-01-01 with Monday first is 4748 days after the base: week 678, column 2, a Wednesday.
// Either output may be null, the date may not.
void monthview_week_of(const time_date* date, std::uint8_t first_day, std::int32_t* week, std::uint8_t* column) {
    const std::int64_t days = DaysOf(*date) - Base(first_day);
    const std::int64_t w = FloorDiv(days, 7);
    if (week) *week = static_cast<std::int32_t>(w);
    if (column) *column = static_cast<std::uint8_t>(days - 7 * w);
}

// Undoes monthview_week_of when given the same first day. The column is simply added, so 7 means
// column 0 of the next week.
time_date monthview_date_of(std::int32_t week, std::uint8_t column, std::uint8_t first_day) {
    return DateOf(Base(first_day) + static_cast<std::int64_t>(week) * 7 + column);
}

// The shift maps the row's first day to a Monday and its last to a Sunday, so all seven days of a
// row get the same number. Without it a Sunday at the head of a row would show the week before.
std::uint8_t monthview_week_number(const time_date* cursor, std::uint8_t first_day) {
    const int shift = first_day == MONTHVIEW_SUNDAY ? 1 : first_day == MONTHVIEW_SATURDAY ? 2 : 0;
    const time_date d = DateOf(DaysOf(*cursor) + shift);
    std::uint8_t week = 0;
    date_iso_week_number(&d, &week);
    return week;
}

void monthview_grid_range(std::uint16_t year, std::uint8_t month, std::uint8_t first_day, MonthGrid* grid,
                          time_date* from, time_date* to) {
    const time_date first_of_month{year, month, 1};
    std::int32_t week = 0;
    monthview_week_of(&first_of_month, first_day, &week, nullptr);
    // Cell 0 is column 0 of the week that holds the 1st, so the 1st always falls in the first row.
    grid->first = monthview_date_of(week, 0, first_day);
    const std::int64_t z0 = DaysOf(grid->first);
    grid->leading = 0;
    // Walks forward to the first date the date library accepts. January 2002 with Monday first
    // starts at 2001-12-31, so one cell is leading; the limit of 42 ends the walk when no cell is
    // accepted.
    time_date a = grid->first;
    while (!Valid(a) && grid->leading < MONTHVIEW_CELLS) a = DateOf(z0 + ++grid->leading);
    grid->trailing = 0;
    // The same from cell 41 backwards: December 2101 with Monday first ends at 2102-01-08, which
    // makes 8 cells trailing.
    time_date b = DateOf(z0 + MONTHVIEW_CELLS - 1);
    while (!Valid(b) && grid->trailing < MONTHVIEW_CELLS) b = DateOf(z0 + MONTHVIEW_CELLS - 1 - ++grid->trailing);
    if (from) *from = a;
    if (to) *to = b;
}

void monthview_grid_build(std::uint16_t year, std::uint8_t month, std::uint8_t first_day, const time_date* today,
                          const std::uint16_t* counts, std::uint16_t count_length, MonthGrid* grid) {
    // Must come first: it sets the first date and the leading and trailing cells that the loop
    // reads.
    monthview_grid_range(year, month, first_day, grid, nullptr, nullptr);
    const std::int64_t z0 = DaysOf(grid->first);
    grid->count = MONTHVIEW_CELLS;
    std::memset(grid->attrs, 0, sizeof grid->attrs);
    std::memset(grid->days, 0, sizeof grid->days);
    bool seen_first = false, in_month = false;
    for (unsigned cell = 0; cell < MONTHVIEW_CELLS; ++cell) {
        const time_date d = DateOf(z0 + cell);
        // The first 1st opens the shown month, the second closes it. If the second opens a row,
        // the grid ends there: February 2021 with Monday first has 1 March at cell 28, so the
        // count is 28.
        if (d.day == 1) {
            if (seen_first && cell % 7 == 0) {
                grid->count = static_cast<std::uint8_t>(cell);
                break;
            }
            in_month = !seen_first;
            seen_first = true;
        }
        std::uint8_t attr = 0;
        // The counts start at the first requested day, not at cell 0: with one leading cell, cell
        // 1 reads counts[0]. Leading and trailing cells have no value and stay unmarked.
        if (counts && cell >= grid->leading && cell + grid->trailing < MONTHVIEW_CELLS) {
            const unsigned index = cell - grid->leading;
            if (index < count_length && counts[index] != 0) attr |= MONTHVIEW_CELL_NOTES;
        }
        if (in_month) attr |= MONTHVIEW_CELL_SHOWN_MONTH;
        if (today && d.year == today->year && d.month == today->month && d.day == today->day)
            attr |= MONTHVIEW_CELL_TODAY;
        grid->attrs[cell] = attr;
        grid->days[cell] = d.day;
    }
    // The weekend columns, in all six rows.
    int saturday = -1, sunday = -1;
    switch (first_day) {
    case MONTHVIEW_MONDAY: saturday = 5, sunday = 6; break;
    case MONTHVIEW_SUNDAY: saturday = 6, sunday = 0; break;
    case MONTHVIEW_SATURDAY: saturday = 0, sunday = 1; break;
    default: break;
    }
    // Saturday (5) and Sunday (6) share a bit, so readers must compare the low three bits as a
    // number and not test them as flags. Cells beyond the count get the mark too.
    for (unsigned cell = 0; cell < MONTHVIEW_CELLS; ++cell) {
        const int column = static_cast<int>(cell % 7);
        if (column == saturday) grid->attrs[cell] |= MONTHVIEW_CELL_SATURDAY;
        if (column == sunday) grid->attrs[cell] |= MONTHVIEW_CELL_SUNDAY;
    }
}

void monthview_titles_fill(ucs2_char* buffer, const ucs2_char* title, const ucs2_char* week_text, ucs2_char** week) {
    std::uint32_t t = title ? ucs2_strlen(title) : 0;
    // Two units are kept back for the two terminators, so the title gets at most 26.
    t = std::min<std::uint32_t>(t, MONTHVIEW_TITLES_UNITS - 2);
    if (t) std::memcpy(buffer, title, t * sizeof(ucs2_char));
    buffer[t] = 0;
    ucs2_char* w = buffer + t + 1;
    std::uint32_t n = week_text ? ucs2_strlen(week_text) : 0;
    // A title of 20 units puts the week text at unit 21 and leaves it 28 - 2 - 20 = 6, with its
    // terminator in unit 27, the last. As t is at most 26, the subtraction cannot wrap.
    n = std::min<std::uint32_t>(n, MONTHVIEW_TITLES_UNITS - 2 - t);
    if (n) std::memcpy(w, week_text, n * sizeof(ucs2_char));
    w[n] = 0;
    if (week) *week = w;
}
