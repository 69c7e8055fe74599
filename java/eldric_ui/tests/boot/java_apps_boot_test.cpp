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

#include "JavaDownloadDeleg.h"
#include "SimJavaSuite.h"
#include "golden.h"
#include "jam.h"
#include "jam_jad.h"
#include "os_mem.h"
#include "java_apps_phone.h"
#include "java_phone_harness.h"
#include "java_suite_support.h"
#include "panel_server.h"
#include "pmm_test_folder.h"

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

// With R740_DUMP_FRAMES=DIR the frames kept so far go to DIR/NAME-N.png
// (for making a golden of a frame that shows only briefly).
void DumpFrames(const std::string& name) {
    const char* dir = std::getenv("R740_DUMP_FRAMES");
    if (!dir) return;
    std::lock_guard<std::mutex> lock(g_frames_lock);
    for (std::size_t i = 0; i < g_frames.size(); ++i)
        golden::WritePng(std::string(dir) + "/" + name + "-" + std::to_string(g_frames_dropped + i) + ".png",
                         golden::FromDisplay(DisplayOf(g_frames[i])));
}

std::size_t FramesFlushed() {
    std::lock_guard<std::mutex> lock(g_frames_lock);
    return g_frames_dropped + g_frames.size();
}

// Waits until a frame flushed after the last matched one shows the golden
// NAME (the whole LCD). Without the golden (a new picture is being made),
// the LCD is taken once no frame has come for 1500 turns of the harness.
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
                return quiet >= 1500;
            },
            "the LCD settled for " + name);
        DumpFrames(name);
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

// The folders of the installed suites.
struct Folders {
    std::uint32_t abacus = 0, bingo = 0, crash = 0;
};

// Installed oldest first: the list shows the newest first, which is also
// the order of the names.
void Install(JavaPhone& phone, const Suites& s, Folders* f) {
    f->crash = phone.Install(s.crash);
    f->bingo = phone.Install(s.bingo);
    f->abacus = phone.Install(s.abacus);
    ASSERT_NE(f->crash, JAM_NO_SUITE);
    ASSERT_NE(f->bingo, JAM_NO_SUITE);
    ASSERT_NE(f->abacus, JAM_NO_SUITE);
    ASSERT_EQ(java_apps_test::SuiteCount(), 3);
}

// Byte `at` of the Java header of the suite's descriptor; -1 without one.
int HeaderByte(std::uint32_t folder, unsigned at) {
    const std::uint32_t jad = SimFindFileOfType(SIM_FILE_JAD, folder);
    int status = 0;
    std::uint8_t* h = jad == SIM_NO_FILE ? nullptr : java_header_read(jad, &status);
    if (!h) return -1;
    const int b = h[at];
    os_block_dealloc(h);
    return b;
}

// The menu server messages with id `id` so far.
int MenuMessagesWithId(std::uint8_t id) {
    int n = 0;
    for (const auto& m : java_apps_test::MenuMessages()) n += m.size() >= 2 && m[1] == id ? 1 : 0;
    return n;
}

void Press(JavaPhone& phone, std::uint16_t key, int times = 1) {
    for (int i = 0; i < times; ++i) phone.Key(key);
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

    PmmTestFolder data_;  // the phone's file system, fresh for each case
    java_test::TempFolder folder_{"java_apps_boot"};
    Suites suites_;
};

// Item 31: the wait panel, then the list of the three suites. The send key
// starts the highlighted one; its frames follow '5'; its own end brings the
// list back.
TEST_F(JavaAppsBoot, TheMenuListsTheSuitesAndTheSendKeyRunsTheHighlightedOne) {
    java_apps_test::RunJavaAppsPhone([this](JavaPhone& phone) {
        Folders f;
        Install(phone, suites_, &f);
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

// The options key on a suite: Details pages through the info delegate;
// Net access "not allowed" stores option 3 in the suite's Java header and
// says so; Delete shows the suite's own confirmation text, asks, and erases
// the suite, whose row leaves the list; Update runs the download, and an
// installed update brings the list anew through the wait panel.
TEST_F(JavaAppsBoot, TheOptionsKeyShowsDetailsSetsNetAccessDeletesAndUpdates) {
    java_apps_test::RunJavaAppsPhone([this](JavaPhone& phone) {
        using namespace java_apps_test;
        Folders f;
        Install(phone, suites_, &f);
        Activate(31, 2);
        ASSERT_TRUE(ShowsGolden(phone, "apps_list"));

        // Abacus's options; Details is the last of the seven.
        phone.Key(kKeyOptions);
        ASSERT_TRUE(ShowsGolden(phone, "apps_options"));
        Press(phone, kKeyUp);
        phone.Key(kKeyOptions);
        ASSERT_TRUE(ShowsGolden(phone, "apps_details"));
        phone.Key(kKeyDown);
        ASSERT_TRUE(ShowsGolden(phone, "apps_details_down"));
        phone.Key(kKeyBack);
        ASSERT_TRUE(ShowsGolden(phone, "apps_options_details"));

        // Net access, the third option: "not allowed" is the third choice.
        ASSERT_EQ(HeaderByte(f.abacus, 2), 1) << "the listing stored \"ask first\"";
        Press(phone, kKeyUp, 4);
        phone.Key(kKeyOptions);
        ASSERT_TRUE(ShowsGolden(phone, "apps_net_access"));
        Press(phone, kKeyDown, 2);
        phone.Key(kKeyOptions);
        ASSERT_TRUE(phone.Until([&] { return HeaderByte(f.abacus, 2) == 3; }, "option 3 in the header"));
        ASSERT_TRUE(ShowsGolden(phone, "apps_net_not_allowed"));
        ASSERT_TRUE(ShowsGolden(phone, "apps_options_net"));
        phone.Key(kKeyBack);
        ASSERT_TRUE(ShowsGolden(phone, "apps_list"));

        // Bingo's Delete: its confirmation text, the question, the erase.
        phone.Key(kKeyDown);
        phone.Key(kKeyOptions);
        ASSERT_TRUE(ShowsGolden(phone, "apps_options_bingo"));
        phone.Key(kKeyDown);
        phone.Key(kKeyOptions);
        ASSERT_TRUE(ShowsGolden(phone, "apps_delete_confirm"));
        phone.Key(kKeyOptions);
        ASSERT_TRUE(ShowsGolden(phone, "apps_delete_query"));
        phone.Key(kKeyOptions);
        ASSERT_TRUE(phone.Until([] { return SuiteCount() == 2; }, "Bingo's folder erased"));
        ASSERT_TRUE(ShowsGolden(phone, "apps_list_two"));

        // Abacus's Update: the download answers "installed".
        JavaDownloadScriptForTest({JAVA_DOWNLOAD_EXIT_NORMAL, 1, 0, 1});
        phone.Key(kKeyUp);
        phone.Key(kKeyOptions);
        ASSERT_TRUE(ShowsGolden(phone, "apps_options"));
        Press(phone, kKeyDown, 3);
        phone.Key(kKeyOptions);
        ASSERT_TRUE(phone.Until([] { return !JavaDownloadStartsForTest().empty(); }, "the update's download"));
        EXPECT_EQ(JavaDownloadStartsForTest().back().installed_folder, f.abacus);
        EXPECT_EQ(JavaDownloadStartsForTest().back().kind, JAVA_DOWNLOAD_KIND_UPDATE);
        ASSERT_TRUE(ShowsGolden(phone, "apps_wait"));
        ASSERT_TRUE(ShowsGolden(phone, "apps_list_two"));
        JavaDownloadResetForTest();
    });
}

// A MIDlet whose start throws: the launcher's query with the exception
// (text 772), its details, and the way back to the list.
TEST_F(JavaAppsBoot, AMidletThatThrowsShowsTheExceptionQueryAndItsDetails) {
    java_apps_test::RunJavaAppsPhone([this](JavaPhone& phone) {
        using namespace java_apps_test;
        Folders f;
        Install(phone, suites_, &f);
        phone.ClearOut();
        Activate(31, 2);
        ASSERT_TRUE(ShowsGolden(phone, "apps_list"));
        Press(phone, kKeyDown, 2);
        phone.Key(kKeySend);
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("throwing"); }, "Crash's start"));
        ASSERT_TRUE(ShowsGolden(phone, "apps_exception"));
        phone.Key(kKeyOptions);
        ASSERT_TRUE(ShowsGolden(phone, "apps_exception_details"));
        phone.Key(kKeyBack);
        ASSERT_TRUE(ShowsGolden(phone, "apps_exception"));
        phone.Key(kKeyBack);
        ASSERT_TRUE(ShowsGolden(phone, "apps_list_crash"));
    });
}

// Item 33: the free memory for Java in the info delegate (text 785).
TEST_F(JavaAppsBoot, TheMemoryItemShowsTheFreeKilobytes) {
    java_apps_test::RunJavaAppsPhone([this](JavaPhone& phone) {
        using namespace java_apps_test;
        Folders f;
        Install(phone, suites_, &f);
        EXPECT_EQ(MenuMessagesWithId(5), 0) << "setting 22 unread: the links stay";
        Activate(33, 2);
        ASSERT_TRUE(ShowsGolden(phone, "apps_memory"));
        phone.Key(kKeyBack);
        Activate(31, 2);
        ASSERT_TRUE(ShowsGolden(phone, "apps_list"));
    });
}

// With setting 22 at 0 the two download-link items are hidden once, when
// the manager starts.
TEST_F(JavaAppsBoot, WithoutLinksTheManagerHidesItems3And32OnceAtStart) {
    java_apps_test::PhoneSetup setup;
    setup.links_hidden = true;
    java_apps_test::RunJavaAppsPhone(
        [](JavaPhone& phone) {
            ASSERT_TRUE(phone.Until([] { return MenuMessagesWithId(5) >= 2; }, "the two hides"));
            const auto m = java_apps_test::MenuMessages();
            ASSERT_EQ(m.size(), 2u);
            EXPECT_EQ(m[0], (std::vector<std::uint8_t>{0, 5, 0, 3, 1, 0, 0, 0}));
            EXPECT_EQ(m[1], (std::vector<std::uint8_t>{0, 5, 0, 32, 1, 0, 0, 0}));
        },
        setup);
}

}  // namespace
