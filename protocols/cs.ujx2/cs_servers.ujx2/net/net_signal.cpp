/*
 * Smooths samples of signal level and quality and sends an RM block when the result changes.
 * Samples pass through Process, which averages the newest ones while reporting is on and compares
 * the result with what Report last stored. Start and stop go through Process too, as two level
 * values that therefore cannot be measurements. All calls share one file-wide state.
 */
#include "net_signal.h"

#include <cstring>

#include "rm_net.h"

namespace {

constexpr int kHistory = 5;
constexpr std::uint8_t kReset = 254;
constexpr std::uint8_t kRestart = 255;
constexpr int kQualityRepeat = 6;

struct Averaging {
    bool on = false;
    std::uint8_t level[kHistory] = {};
    std::uint8_t quality[kHistory] = {};
    int window = 1;
    std::uint8_t reported_level = 0, reported_quality = 0;
    bool reported = false;
    int repeat = 0;
};
Averaging g;

void Report(std::uint8_t level, std::uint8_t quality) {
    g.reported = true;
    g.reported_level = level;
    g.reported_quality = quality;
    g.repeat = 0;
    if (RM_BLOCK* b = rm_block_new(RM_NET_SIGNAL_IND, 0)) {
        b->cause = level;
        b->extra = quality;
        rm_block_send(b);
    }
}

void Process(std::uint8_t level, std::uint8_t quality) {
    if (level == kReset) {
        g.level[0] = 0;
        g.quality[0] = 0;
        g.window = 1;
        return;
    }
    if (level == kRestart) {
        g.window = 1;
        return;
    }
    if (g.on) {
        // A level above the last report narrows the window and any other widens it, so a rise
        // shows sooner than a fall. With 20 reported and held at window 1, a sample of 10 gives
        // (10 + 20) / 2 = 15; then 18 is above 15, the window returns to 1 and 18 is reported.
        if (level > g.reported_level) {
            if (g.window > 1) --g.window;
        } else if (g.window < kHistory) {
            ++g.window;
        }
        std::memmove(g.level + 1, g.level, kHistory - 1);
        std::memmove(g.quality + 1, g.quality, kHistory - 1);
    }
    g.level[0] = level;
    g.quality[0] = quality;
    // While off, a sample only replaces the newest entry, with no shift and no change of the
    // window.
    if (!g.on) return;
    unsigned level_sum = 0, quality_sum = 0;
    for (int i = 0; i < g.window; ++i) {
        level_sum += g.level[i];
        quality_sum += g.quality[i];
    }
    const auto level_avg = static_cast<std::uint8_t>(level_sum / static_cast<unsigned>(g.window));
    const auto quality_avg = static_cast<std::uint8_t>(quality_sum / static_cast<unsigned>(g.window));
    // A new average level is reported at once. A change of quality alone waits for the sixth
    // differing average since the last report, not necessarily in a row.
    if (!g.reported || level_avg != g.reported_level) {
        Report(level_avg, quality_avg);
    } else if (quality_avg != g.reported_quality && ++g.repeat >= kQualityRepeat) {
        Report(level_avg, quality_avg);
    }
}

}  // namespace

void net_signal_report_start() {
    if (g.on) return;
    g.on = true;
    Process(kRestart, 0);
}

void net_signal_report_stop() {
    if (!g.on) return;
    Process(kReset, 0);
    g.on = false;
}

void net_signal_sample(std::uint8_t level, std::uint8_t quality) { Process(level, quality); }

void net_signal_reset_for_test() { g = Averaging{}; }
