// The Java applications as the user meets them on the booted Java phone:
// the Java menu's item 31 reaches the UI task's Java applications manager
// (object 0xE2) as the menu server sends it; the explorer's wait panel,
// then the list of the three installed suites with their names and icons;
// the send key starts the highlighted suite through the launcher, the
// MIDlet's frames in the Java panel; the MIDlet's own end brings the list
// back. Suites compiled and packed at test time by the JDK, their icons
// written by Pillow; whole LCD frames against the pictures in tests/golden.
// Every wait is bounded and waits on an event: a frame flushed to the LCD,
// a line the MIDlet printed, an indicator, a report.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "golden.h"
#include "java_apps_phone.h"
#include "java_phone_harness.h"
#include "java_suite_support.h"
#include "panel_server.h"

namespace {

using java_apps_test::Activate;
using java_apps_test::Lcd;
using java_test::JavaPhone;

// ---- The frames the panel server flushed to the LCD, in order ----

std::mutex g_frames_lock;
std::deque<std::vector<std::uint8_t>> g_frames;
std::size_t g_frames_seen = 0;  // the frames before this one are older than the last match
std::size_t g_frames_dropped = 0;
constexpr std::size_t kFramesKept = 300;

void Flushed(int, int, int, int) {
    const std::size_t bytes = static_cast<std::size_t>(gdi_lcd_disp.width) * gdi_lcd_disp.height * 2;
    std::lock_guard<std::mutex> lock(g_frames_lock);
    g_frames.emplace_back(gdi_lcd_disp.pixels, gdi_lcd_disp.pixels + bytes);
    if (g_frames.size() > kFramesKept) {
        g_frames.pop_front();
        ++g_frames_dropped;
    }
}

GDI_DISPLAY DisplayOf(std::vector<std::uint8_t>& frame) {
    GDI_DISPLAY d = gdi_lcd_disp;
    d.pixels = frame.data();
    return d;
}

bool SamePicture(const golden::Picture& a, const golden::Picture& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

std::size_t FramesFlushed() {
    std::lock_guard<std::mutex> lock(g_frames_lock);
    return g_frames_dropped + g_frames.size();
}

// Waits until a frame flushed after the last matched one shows the golden
// NAME (the whole LCD). Without the golden (a new picture is being made),
// the LCD is taken once no frame has come for 200 of the harness's ticks.
bool ShowsGolden(JavaPhone& phone, const std::string& name) {
    golden::Picture want;
    const std::string path = std::string(R740_GOLDEN_DIR) + "/" + name + ".png";
    if (!golden::ReadPng(path, &want) || std::getenv("R740_UPDATE_GOLDENS")) {
        std::size_t last = FramesFlushed();
        int quiet = 0;
        phone.Until(
            [&] {
                const std::size_t now = FramesFlushed();
                quiet = now == last ? quiet + 1 : 0;
                last = now;
                return quiet >= 100;
            },
            "the LCD settled for " + name);
        g_frames_seen = FramesFlushed();
        return golden::MatchesGolden(name, Lcd());
    }
    bool found = false;
    phone.Until(
        [&] {
            std::lock_guard<std::mutex> lock(g_frames_lock);
            for (std::size_t i = g_frames_seen > g_frames_dropped ? g_frames_seen - g_frames_dropped : 0;
                 i < g_frames.size() && !found; ++i) {
                if (SamePicture(golden::FromDisplay(DisplayOf(g_frames[i])), want)) {
                    found = true;
                    g_frames_seen = g_frames_dropped + i + 1;
                }
            }
            return found;
        },
        "a frame showing " + name);
    if (!found) return golden::MatchesGolden(name, Lcd());  // writes the LCD beside the golden
    return true;
}

// The three suites: two canvases and one whose start throws, each with a
// name and an icon of its own.
struct Suites {
    java_test::SuiteFiles abacus, bingo, crash;
};

Suites MakeSuites(const std::string& dir) {
    using java_apps_test::MakeNamedSuite;
    using java_apps_test::WriteIcon;
    EXPECT_TRUE(WriteIcon(dir + "/red.png", "#D02020", 0));
    EXPECT_TRUE(WriteIcon(dir + "/green.png", "#20A020", 1));
    EXPECT_TRUE(WriteIcon(dir + "/blue.png", "#2040D0", 2));
    Suites s;
    s.abacus = MakeNamedSuite(dir + "/abacus", "Dial", "Abacus", dir + "/red.png");
    s.bingo = MakeNamedSuite(dir + "/bingo", "Dial", "Bingo", dir + "/green.png",
                             "MIDlet-Delete-Confirm: Bingo keeps no scores.\n");
    s.crash = MakeNamedSuite(dir + "/crash", "Fault", "Crash", dir + "/blue.png");
    return s;
}

// Installed oldest first: the list shows the newest first, which is also
// the order of the names.
void Install(JavaPhone& phone, const Suites& s) {
    ASSERT_NE(phone.Install(s.crash), 0xFFFFFFFFu);
    ASSERT_NE(phone.Install(s.bingo), 0xFFFFFFFFu);
    ASSERT_NE(phone.Install(s.abacus), 0xFFFFFFFFu);
    ASSERT_EQ(java_apps_test::SuiteCount(), 3);
}

class JavaAppsBoot : public ::testing::Test {
 protected:
    void SetUp() override {
        {
            std::lock_guard<std::mutex> lock(g_frames_lock);
            g_frames.clear();
            g_frames_seen = g_frames_dropped = 0;
        }
        PanelServer_flush_hook_set(Flushed);
        ASSERT_FALSE(folder_.path.empty());
        suites_ = MakeSuites(folder_.path);
    }
    void TearDown() override { PanelServer_flush_hook_set(nullptr); }

    java_test::TempFolder folder_{"java_apps_boot"};
    Suites suites_;
};

// Item 31: the wait panel, then the list of the three suites. The send key
// starts the highlighted one; its frames follow '5'; its own end brings the
// list back.
TEST_F(JavaAppsBoot, TheMenuListsTheSuitesAndTheSendKeyRunsTheHighlightedOne) {
    java_apps_test::RunJavaAppsPhone([this](JavaPhone& phone) {
        Install(phone, suites_);
        phone.ClearOut();
        Activate(31, 2);
        ASSERT_TRUE(ShowsGolden(phone, "apps_wait"));
        ASSERT_TRUE(ShowsGolden(phone, "apps_list"));

        phone.Key(java_apps_test::kKeySend);
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("paint 0"); }, "Abacus's first frame"));
        ASSERT_TRUE(ShowsGolden(phone, "apps_abacus_first"));
        phone.Key('5');
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("paint 1"); }, "Abacus's frame after '5'"));
        ASSERT_TRUE(ShowsGolden(phone, "apps_abacus_five"));
        phone.Key('#');
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("ending"); }, "Abacus ending itself"));
        ASSERT_TRUE(ShowsGolden(phone, "apps_list"));
    });
}

}  // namespace
