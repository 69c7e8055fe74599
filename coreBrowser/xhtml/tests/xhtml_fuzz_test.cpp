// The fuzz target's seeds (the test pages), whole and cut short, and inputs
// made from them by flipping bytes: each runs to its end and leaves no
// phone memory in use.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "layout_fixture.h"
#include "rz_system_timer_ujx.h"
#include "forms_fuzz.h"
#include "rzx_math.h"
#include "xhtml_fuzz.h"
#include "xhtml_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<std::pair<std::string, Bytes>> Seeds() {
    std::vector<std::pair<std::string, Bytes>> out;
    for (const auto& entry : std::filesystem::directory_iterator(R740_XHTML_SEED_DIR)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        out.emplace_back(entry.path().filename().string(),
                         Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    // Directory iteration has no fixed order. Sorting by name gives each seed the same index on
    // every run, which FlippedBytes relies on when it picks seeds[i % seeds.size()].
    std::sort(out.begin(), out.end());
    return out;
}

class XhtmlSeeds : public xt::XhtmlTest {
protected:
    void SetUp() override {
        xt::XhtmlTest::SetUp();
        RZ_System_UJXTimer_ResetForTest();
        RZ_System_UJXTimer_SetNoFrameworkForTest(true);
        // Taken last, so memory that the steps above allocate belongs to the baseline and is not
        // counted against the test.
        TakeBaseline();
    }
    void TearDown() override {
        lt::ForgetTimers();
        RZ_System_UJXTimer_SetNoFrameworkForTest(false);
        xt::XhtmlTest::TearDown();
    }
};

TEST_F(XhtmlSeeds, EverySeedWholeAndCutShort) {
    const auto seeds = Seeds();
    ASSERT_GE(seeds.size(), 3u);
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        xhtml_fuzz_one(bytes.data(), bytes.size());
        // The full length is left to the call above, since n stays below the size. A seed of 100
        // bytes is cut to 0, 37 and 74 bytes.
        for (std::size_t n = 0; n < bytes.size(); n += 37) xhtml_fuzz_one(bytes.data(), n);
    }
}

TEST_F(XhtmlSeeds, FlippedBytes) {
    const auto seeds = Seeds();
    std::uint32_t state = 4321;
    // Unsigned arithmetic wraps at 32 bits, and the fixed start value makes a failing input come
    // back on the next run. The low bits of such a generator repeat quickly, so users shift them
    // away.
    auto next = [&] { return state = state * 1103515245u + 12345u; };
    for (int i = 0; i < 45; ++i) {
        Bytes bytes = seeds[i % seeds.size()].second;
        if (bytes.empty()) continue;
        // The right side of an assignment is evaluated first, so each round draws the new byte and
        // then its position. A position may come up twice.
        for (int k = 0; k < 6; ++k) bytes[(next() >> 8) % bytes.size()] = static_cast<std::uint8_t>(next() >> 16);
        xhtml_fuzz_one(bytes.data(), bytes.size());
    }
}

TEST_F(XhtmlSeeds, FormsOfEverySeedWholeCutShortAndFlipped) {
    // The random numbers' context (multipart boundaries), made on first use, stays.
    RZ_Math_Random();
    // The baseline from SetUp is older than the context just made, which would otherwise count as
    // memory left in use.
    TakeBaseline();
    const auto seeds = Seeds();
    // The counter runs on across calls, so only its growth during this test is compared at the
    // end.
    const std::size_t checkedBefore = xhtml_forms_fuzz_checked();
    std::uint32_t state = 8765;
    auto next = [&] { return state = state * 1103515245u + 12345u; };
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        xhtml_forms_fuzz_one(bytes.data(), bytes.size());
        for (std::size_t n = 0; n < bytes.size(); n += 53) xhtml_forms_fuzz_one(bytes.data(), n);
        // The test for an empty seed keeps the modulo below from dividing by zero.
        for (int i = 0; i < 8 && !bytes.empty(); ++i) {
            Bytes flipped = bytes;
            for (int k = 0; k < 4; ++k)
                flipped[(next() >> 8) % flipped.size()] = static_cast<std::uint8_t>(next() >> 16);
            xhtml_forms_fuzz_one(flipped.data(), flipped.size());
        }
    }
    // The form seed's submissions (GET, URL-encoded and multipart POST) were read back.
    EXPECT_GT(xhtml_forms_fuzz_checked() - checkedBefore, 20u);
}

}  // namespace
