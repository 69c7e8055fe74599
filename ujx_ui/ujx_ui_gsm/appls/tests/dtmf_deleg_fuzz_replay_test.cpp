// The DTMF delegate's cutting: a table of strings as it works them off,
// the speed-dial location's reading at its limits, and the fuzz target's
// seeds replayed through its entry (each a failure by abort).
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dtmf_deleg.h"
#include "dtmf_deleg_fuzz_entry.h"

namespace {

std::string Cuts(const std::string& s, bool own_pauses) {
    char out[512];
    dtmf_deleg_cuts_text(s.c_str(), own_pauses, out, sizeof out);
    return out;
}

TEST(DtmfCutting, StringsAsTheDelegateWorksThemOff) {
    const std::string seventy = std::string(60, '1') + std::string(10, '2');
    struct Case {
        std::string string;
        bool own_pauses;
        std::string cuts;
    };
    const Case cases[] = {
        {"12p34", true, "12|p|34"},
        {"12p34", false, "12p34"},  // the call server makes the pause
        {seventy, true, std::string(60, '1') + "|" + std::string(10, '2')},
        {std::string(60, '5'), true, std::string(60, '5')},  // at the limit: one segment
        {std::string(61, '5'), true, std::string(60, '5') + "|5"},
        {"12w34", true, "12|w|34"},
        {"12w", false, "12|w"},
        {"+7", true, "+7"},
        {"+7p1", true, "+7"},  // the location's number replaces the rest
        {"+1", true, "+1"},
        {"+10", true, "+10"},
        {"+ab", true, "+0"},
        {"+", true, "+"},
        {"ABCD*#0", true, "ABCD*#0"},
        {"1x2 E3", true, "1|2|3"},  // no tones, no control characters: skipped
        {"pw", true, "p|w"},
        {"", true, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Cuts(c.string, c.own_pauses), c.cuts) << c.string;
}

TEST(DtmfCutting, TheLocationAtItsLimits) {
    struct Case {
        std::string text;
        bool read;
        long value;
    };
    const std::string max = std::to_string(LONG_MAX);
    std::string over = max;
    over.back() = static_cast<char>(over.back() + 1);
    const Case cases[] = {
        {"7", true, 7},      {"  -3x", true, -3}, {"+9", true, 9}, {"abc", true, 0}, {"", true, 0},
        {max, true, LONG_MAX}, {over, false, 0},  // one past the largest number
    };
    for (const Case& c : cases) {
        long v = -1;
        EXPECT_EQ(dtmf_deleg_location_read(c.text.c_str(), &v), c.read) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(DtmfCutting, SeedsReplayed) {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(R740_DTMF_SEED_DIR)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        dtmf_deleg_fuzz_one(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++n;
    }
    EXPECT_GE(n, 9);
}

}  // namespace
