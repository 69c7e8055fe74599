// The browser's settings over the environment-settings record, and the
// millisecond clock with its carry across the re-arm of its OS timer, driven
// through a tick source of the test's own.
#include <gtest/gtest.h>

#include <vector>

#include "wapsett_records.h"
#include "browser_test_support.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "rzx_settings_ujx.h"

namespace {

class BrowserSettings : public bt::BrowserTest {
protected:
    void SetUp() override {
        bt::BrowserTest::SetUp();
        pmm_init();
        ASSERT_TRUE(pmm_started());
    }
    void TearDown() override {
        pmm_stop();
        bt::BrowserTest::TearDown();
    }
    // The environment record with bytes 2 (text wrapping) and 3 (images).
    static void Record(std::uint8_t wrap, std::uint8_t images) {
        auto* block = static_cast<std::uint8_t*>(os_block_alloc(ENV_SETT_RECORD_SIZE));
        for (std::uint32_t i = 0; i < ENV_SETT_RECORD_SIZE; ++i) block[i] = 1;
        block[2] = wrap;
        block[3] = images;
        ASSERT_EQ(pmm_record_write(ENV_SETT_GROUP, 0, block, ENV_SETT_RECORD_SIZE), PMM_OK);
    }
    PmmTestFolder folder;
};

// A record never written reads as the record's default (wrapping off,
// images on); unreadable permanent memory reads as on.
TEST_F(BrowserSettings, ImagesAndWrappingFollowTheRecordOrItsDefault) {
    struct Case {
        int wrap, images;  // -1: no record
        bool wrapOn, imagesOn;
    };
    const Case cases[] = {{-1, -1, false, true}, {1, 0, true, false}, {0, 1, false, true}, {0, 0, false, false}};
    for (const Case& c : cases) {
        pmm_record_delete(ENV_SETT_GROUP, 0);
        if (c.wrap >= 0) Record(static_cast<std::uint8_t>(c.wrap), static_cast<std::uint8_t>(c.images));
        EXPECT_EQ(RZ_Settings_GetTextWrap(), c.wrapOn) << c.wrap;
        EXPECT_EQ(RZ_Settings_GetImagesEnabled(), c.imagesOn) << c.images;
    }
    // Stopped permanent memory reads as no record.
    Record(0, 0);
    pmm_stop();
    EXPECT_TRUE(RZ_Settings_GetTextWrap());
    EXPECT_TRUE(RZ_Settings_GetImagesEnabled());
    EXPECT_TRUE(RZ_Settings_GetTextWmlEnabled());
    EXPECT_TRUE(RZ_Settings_GetNoDigitNavigation());
}

// The OS timer as the test has it: started with a tick count, read as what
// the test says is left.
std::vector<std::uint16_t> g_starts;
std::uint16_t g_left = 0;

TEST(MillisecondClock, CountsFromTheFirstCallAndCarriesAcrossTheReArm) {
    static const RZ_Time_TickSource source = {[](std::uint16_t ticks) {
                                                  g_starts.push_back(ticks);
                                                  g_left = ticks;
                                              },
                                              [] { return g_left; }};
    rzx_Time_SetTickSourceForTest(&source);
    rzx_Time_ResetForTest();
    EXPECT_EQ(rzx_Time_GetMilliSeconds(), 0u);
    EXPECT_EQ(g_starts, (std::vector<std::uint16_t>{65535}));
    g_left = 65535 - 200;
    EXPECT_EQ(rzx_Time_GetMilliSeconds(), 1000u);
    // Below half the run the timer goes again and the ticks carry.
    g_left = 1000;
    EXPECT_EQ(rzx_Time_GetMilliSeconds(), (65535u - 1000) * 5);
    EXPECT_EQ(g_starts.size(), 2u);
    g_left = 65535 - 10;
    EXPECT_EQ(rzx_Time_GetMilliSeconds(), (65535u - 1000 + 10) * 5);
    // Past the point where one run of the timer would stand still.
    g_left = 100;
    EXPECT_EQ(rzx_Time_GetMilliSeconds(), (2 * 65535u - 1000 - 100) * 5);
    EXPECT_GT(rzx_Time_GetMilliSeconds(), 327675u);
    rzx_Time_SetTickSourceForTest(nullptr);
    rzx_Time_ResetForTest();
}

}  // namespace
