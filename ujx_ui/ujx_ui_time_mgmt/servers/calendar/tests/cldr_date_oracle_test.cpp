// The calendar date-time against Python: the script (cldr_date_oracle.py,
// run with Debian's Python and its dateutil) writes the cases with the
// results of datetime, relativedelta and an enumeration of a note's
// occurrences; the cases here read them and compare.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cldr_date_test_util.h"
#include "cldr_datetime.h"

namespace {

// The lines of numbers the script writes for `mode`.
std::vector<std::vector<long long>> OracleCases(const std::string& mode) {
    const std::string path = std::string(CLDR_DATE_ORACLE_DIR) + "/cldr_date_oracle_" + mode + ".txt";
    // With the old file gone, a run that writes nothing leaves nothing to open. The stream then
    // yields no lines and the size check at the start of each test stops it, rather than passing
    // on results from an earlier run.
    std::remove(path.c_str());
    const std::string command =
        std::string(R740_DEBIAN_PYTHON) + " " + CLDR_DATE_ORACLE + " " + mode + " " + path;
    const int rc = std::system(command.c_str());
    // EXPECT and not ASSERT, since ASSERT returns without a value and won't compile in a function
    // that returns one. Reading goes on after a failure, so the callers must check the number of
    // lines themselves.
    EXPECT_EQ(rc, 0) << command << " failed: Debian's python3 and python3-dateutil come with scripts/install-deps.sh";
    std::vector<std::vector<long long>> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream numbers(line);
        std::vector<long long> values;
        // Reading stops at the first token that isn't a whole number and drops the rest of the
        // line. The tests' check of the column count catches such a short case.
        long long v = 0;
        while (numbers >> v) values.push_back(v);
        lines.push_back(values);
    }
    return lines;
}

// Takes six columns from index i in the order year, month, day, hour, minute, second. The indexing
// is unchecked, so the caller must have confirmed the length of v first.
CldrDateTime At(const std::vector<long long>& v, std::size_t i) {
    return DT(static_cast<int>(v[i]), static_cast<int>(v[i + 1]), static_cast<int>(v[i + 2]),
              static_cast<int>(v[i + 3]), static_cast<int>(v[i + 4]), static_cast<int>(v[i + 5]));
}

// Reports at most this many differing cases of a table in full.
constexpr int kShown = 20;

TEST(CldrDateOracle, SecondsOfEveryDayAndBack) {
    const auto cases = OracleCases("secs");
    // 100 years of 365 days plus 24 leap days, 2004 to 2096, as 2100 is a common year: 36500 + 24.
    ASSERT_EQ(cases.size(), 36524u);  // 2002-01-01 .. 2101-12-31
    int wrong = 0;
    for (const auto& c : cases) {
        ASSERT_EQ(c.size(), 4u);
        // A time of 02:03:04 puts each case 7384 seconds past midnight, with three different
        // values, so mixed-up hour, minute and second fields would show.
        const CldrDateTime day = DT(static_cast<int>(c[0]), static_cast<int>(c[1]), static_cast<int>(c[2]), 2, 3, 4);
        // Late dates go past the signed 32-bit limit of 2147483647, so the count has to stay
        // unsigned.
        const auto secs = static_cast<std::uint32_t>(c[3]);
        // Both directions start from Python's values. Converting back our own seconds instead
        // would let two matching errors cancel out.
        const bool same = cldr_datetime_to_secs(&day) == secs && cldr_secs_to_datetime(secs) == day;
        // The order matters: wrong++ runs only for a differing case, so it counts them all while
        // only the first kShown are printed.
        if (!same && wrong++ < kShown) {
            ADD_FAILURE() << ::testing::PrintToString(day) << ": " << cldr_datetime_to_secs(&day) << ", Python "
                          << secs << "; back " << ::testing::PrintToString(cldr_secs_to_datetime(secs));
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(CldrDateOracle, MonthRuleAgainstRelativedeltaMonths) {
    const auto cases = OracleCases("months");
    ASSERT_EQ(cases.size(), 4u * 1200u);  // days 28..31 in every month of 100 years
    int wrong = 0;
    for (const auto& c : cases) {
        ASSERT_EQ(c.size(), 6u);
        // The columns here are day, month, year; the year rule below takes month before day. Both
        // are 8-bit numbers, so the compiler won't notice a swap.
        const CldrDateTime got = cldr_date_in_month(static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                                                    static_cast<std::uint16_t>(c[2]));
        const CldrDateTime expected = DT(static_cast<int>(c[3]), static_cast<int>(c[4]), static_cast<int>(c[5]));
        if (!(got == expected) && wrong++ < kShown) {
            ADD_FAILURE() << "day " << c[0] << " in " << c[2] << "-" << c[1] << ": " << ::testing::PrintToString(got)
                          << ", Python " << ::testing::PrintToString(expected);
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(CldrDateOracle, YearRuleAgainstRelativedeltaYears) {
    const auto cases = OracleCases("years");
    ASSERT_EQ(cases.size(), 5u * 100u);
    int wrong = 0;
    for (const auto& c : cases) {
        ASSERT_EQ(c.size(), 6u);
        const CldrDateTime got = cldr_date_with_year(static_cast<std::uint8_t>(c[0]),
                                                     static_cast<std::uint8_t>(c[1]), static_cast<std::uint16_t>(c[2]));
        const CldrDateTime expected = DT(static_cast<int>(c[3]), static_cast<int>(c[4]), static_cast<int>(c[5]));
        if (!(got == expected) && wrong++ < kShown) {
            ADD_FAILURE() << c[1] << "." << c[0] << " in " << c[2] << ": " << ::testing::PrintToString(got)
                          << ", Python " << ::testing::PrintToString(expected);
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(CldrDateOracle, OccurrencesAgainstEnumeration) {
    const auto cases = OracleCases("occurrences");
    ASSERT_EQ(cases.size(), 20000u);
    int wrong = 0;
    int found = 0;
    for (const auto& c : cases) {
        // Six for the start, one each for repeat and duration, twelve for the window, one for the
        // status and eighteen for the three results: 6 + 2 + 12 + 1 + 18 = 39. The indexes below
        // follow this layout and must change along with the script.
        ASSERT_EQ(c.size(), 39u);
        const CldrDateTime start = At(c, 0);
        const auto repeat = static_cast<std::uint16_t>(c[6]);
        const auto duration = static_cast<std::uint32_t>(c[7]);
        const CldrDateTime from = At(c, 8);
        const CldrDateTime to = At(c, 14);
        const auto status = static_cast<std::uint8_t>(c[20]);
        const CldrDateTime first = At(c, 21);
        const CldrDateTime clipped = At(c, 27);
        const CldrDateTime last = At(c, 33);
        CldrDateTime got_first{}, got_clipped{}, got_last{};
        const std::uint8_t got =
            cldr_occurrence_find(&start, repeat, duration, &from, &to, &got_first, &got_clipped, &got_last);
        found += got == CLDR_OCC_FOUND;
        // The three dates are compared whatever the status is, so what the search writes when it
        // finds nothing must match the script too.
        if ((got != status || !(got_first == first) || !(got_clipped == clipped) || !(got_last == last)) &&
            wrong++ < kShown) {
            ADD_FAILURE() << "note " << ::testing::PrintToString(start) << " repeat " << repeat << " for " << duration
                          << " s, window " << ::testing::PrintToString(from) << " .. " << ::testing::PrintToString(to)
                          << ": status " << int(got) << " first " << ::testing::PrintToString(got_first)
                          << " clipped " << ::testing::PrintToString(got_clipped) << " last "
                          << ::testing::PrintToString(got_last) << "; enumerated status " << int(status) << " first "
                          << ::testing::PrintToString(first) << " clipped " << ::testing::PrintToString(clipped)
                          << " last " << ::testing::PrintToString(last);
        }
    }
    EXPECT_EQ(wrong, 0);
    // Together with the next check this keeps found between 5001 and 14999 of the 20000 cases. A
    // change to the script that made nearly all windows hit, or nearly all miss, would fail here
    // even with no differing case.
    EXPECT_GT(found, 5000);  // both outcomes well represented
    EXPECT_GT(static_cast<int>(cases.size()) - found, 5000);
}

}  // namespace
