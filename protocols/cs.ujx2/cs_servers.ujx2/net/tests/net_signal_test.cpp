// The signal averaging: the window grows on falling or equal levels and
// shrinks on rising ones, a new level average is reported at once, a new
// quality average on its sixth sample; start and stop.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "net_signal.h"
#include "rm_net.h"

namespace {

std::vector<std::pair<int, int>> g_reports;

void Take(RM_BLOCK* block) {
    if (block->id == RM_NET_SIGNAL_IND) g_reports.emplace_back(block->cause, block->extra);
    rm_block_free(block);
}

class Signal : public ::testing::Test {
protected:
    void SetUp() override {
        g_reports.clear();
        net_signal_reset_for_test();
        rm_block_sink_set(Take);
    }
    void TearDown() override { rm_block_sink_set(nullptr); }
};

TEST_F(Signal, OneSampleAfterTheStartIsReportedAsItIs) {
    net_signal_sample(50, 0);  // off: kept, not reported
    EXPECT_TRUE(g_reports.empty());
    net_signal_report_start();
    net_signal_sample(80, 0);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0], std::make_pair(80, 0));
    // The same level again: no report.
    net_signal_sample(80, 0);
    EXPECT_EQ(g_reports.size(), 1u);
}

TEST_F(Signal, LevelsAverageOverTheWindow) {
    net_signal_report_start();
    net_signal_sample(80, 0);  // above the last report (none: 0): window 1
    net_signal_sample(40, 0);  // not above: window 2, (40 + 80) / 2
    net_signal_sample(100, 0);  // above 60: window 1
    ASSERT_EQ(g_reports.size(), 3u);
    EXPECT_EQ(g_reports[1].first, 60);
    EXPECT_EQ(g_reports[2].first, 100);
}

TEST_F(Signal, QualityChangesOnTheSixthSample) {
    net_signal_report_start();
    for (int i = 0; i < 5; ++i) net_signal_sample(60, 0);
    const std::size_t before = g_reports.size();
    for (int i = 0; i < 5; ++i) net_signal_sample(60, 5);
    EXPECT_EQ(g_reports.size(), before) << "five changed samples are not reported";
    net_signal_sample(60, 5);
    ASSERT_EQ(g_reports.size(), before + 1);
    EXPECT_EQ(g_reports.back().first, 60);
}

TEST_F(Signal, StopResetsAndStartsAgain) {
    net_signal_report_start();
    net_signal_sample(70, 1);
    net_signal_report_stop();
    net_signal_sample(10, 1);
    const std::size_t stopped = g_reports.size();
    EXPECT_EQ(stopped, 1u);
    // Started again: the sample taken while off is in the history.
    net_signal_report_start();
    net_signal_sample(70, 1);
    ASSERT_EQ(g_reports.size(), stopped + 1);
    EXPECT_EQ(g_reports.back(), std::make_pair(40, 1));
}

}  // namespace
