// The developer's road in a booted phone: a Canvas MIDlet compiled at test
// time against the class library, packed with its descriptor, stored in
// "applications" and started by the phone's Java widget on a panel of the
// Java layout, as the Java launcher shows a suite. The real state-control
// task starts the basic group, the UI task's group (the panel server and
// the UI services) and group 38, the Java server in the Java task. The keys
// come from the keyboard server and reach the panel through the launcher's
// key map; every wait is bounded and waits on the bridge's repaint count or
// on what the MIDlet prints. The frames are compared with golden pictures
// of the Java area of the LCD: the first frame, and the square moved up by
// '2'. '5' is FIRE;
// a command takes the left soft key, whose label the widget reports, and
// the soft key fires it; a hidden panel sends the MIDlet to the background,
// where its repaints reach only the shadow, and showing it again brings the
// latest picture; a displayable with commands changes the zone through the
// layout handshake.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "golden.h"
#include "golden_folder.h"
#include "jam.h"
#include "jam_jad.h"
#include "java_display.h"
#include "indicator_app.h"
#include "java_launcher_deleg.h"
#include "java_phone_harness.h"
#include "text.h"
#include "java_suite_support.h"
#include "panel.h"
#include "panel_server.h"
#include "pmm_test_folder.h"
#include "wgt_java.h"
#include "wgt_misc.h"

namespace java_canvas_boot_test {

namespace {

using java_test::JavaPhone;

// A panel over the whole screen: an opaque empty widget in the zone of the
// Java area's full-screen layout.
const AttrWord kOpaque[] = {2, attr_short(ATTR_TRANSPARENT, 0)};
const PANEL_CHILD_ENTRY kCoverChildren[] = {
    {1, 0, &WidgetEmpty_Class.base, java_test::JAVA_PHONE_ZONE | PANEL_ZONE_LAST, 0, kOpaque, nullptr, 0}};
const PANEL_DEFINITION kCoverPanel = {kCoverChildren, nullptr, 824};

// A paint line of the MIDlet: the square's place, blue or not, and the
// canvas size, that of the current zone.
std::string Paint(JavaPhone& phone, int x, int y, bool blue = false) {
    std::int32_t width = 0, height = 0;
    java_display_zone_size_get(JAVA_DISPLAY_HANDLE, phone.Zone(), &width, &height);
    return "paint at " + std::to_string(x) + "," + std::to_string(y) + (blue ? " blue" : "") + " size " +
           std::to_string(width) + "x" + std::to_string(height);
}

// The LCD's pixels; one at a point of the canvas in the current zone.
std::vector<std::uint16_t> Lcd() { return golden::FromDisplay(gdi_lcd_disp).pixels; }
std::uint16_t CanvasAt(JavaPhone& phone, int x, int y) {
    const JAVA_ZONE& z = java_display_test_context()->zones[phone.Zone()];
    return Lcd()[static_cast<std::size_t>(z.y + y) * gdi_lcd_disp.width + static_cast<std::size_t>(z.x + x)];
}

void Steps(JavaPhone& phone, const java_test::SuiteFiles& square) {
    const std::uint32_t suite = phone.Install(square);
    ASSERT_NE(suite, JAM_NO_SUITE);

    // The panel's first draw starts the suite; its Canvas paints once the
    // display is there, the bridge copies the frame onto the LCD.
    const std::uint32_t repaints = java_display_repaint_count();
    ASSERT_TRUE(phone.Open(suite));
    auto* widget = static_cast<JavaWidget*>(phone.Widget());
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(phone.Until([&] { return java_display_repaint_count() > repaints && widget->state == JAVA_SHOWN &&
                                         phone.Printed(Paint(phone, 54, 54)); },
                            "the first frame"));
    EXPECT_TRUE(golden::MatchesGolden("canvas_first", phone.JavaArea()));

    // '5' is FIRE; '2' is UP and moves the square, whose frame follows.
    phone.Key('5');
    ASSERT_TRUE(phone.Until([&] { return phone.Printed("key 53 action 8"); }, "'5' as keyPressed(53), FIRE"));
    std::uint32_t before = java_display_repaint_count();
    phone.Key('2');
    ASSERT_TRUE(phone.Until([&] { return phone.Printed("key 50 action 1") && phone.Printed(Paint(phone, 54, 44)) &&
                                         java_display_repaint_count() > before; },
                            "'2' as UP, the square moved up"));
    EXPECT_TRUE(golden::MatchesGolden("canvas_up", phone.JavaArea()));

    // Covered by another panel, the MIDlet hears it is hidden and paints its
    // square blue: the repaint reaches the shadow only, the LCD shows the
    // cover. Uncovered, it hears it is shown and the refresh brings the blue
    // square onto the LCD.
    const std::vector<std::uint16_t> shown = Lcd();
    const std::uint32_t repaints_shown = java_display_repaint_count();
    ASSERT_TRUE(phone.OpenCover(kCoverPanel));
    ASSERT_TRUE(phone.Until([&] { return phone.Printed("hide"); }, "to background"));
    EXPECT_EQ(java_display_test_context()->foreground, 0u);
    const std::vector<std::uint16_t> covered = Lcd();
    EXPECT_FALSE(covered == shown) << "the cover is on the screen";
    // The shadow holds the picture at the canvas's own coordinates.
    ASSERT_TRUE(phone.Until([&] { return phone.Printed(Paint(phone, 54, 44, true)) &&
                                         java_display_repaint_count() > repaints_shown; },
                            "the repaint in the background"));
    const GDI_DISPLAY& shadow = java_display_test_context()->shadow;
    const auto shadow_at = [&shadow](int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * shadow.width + static_cast<std::size_t>(x)) * 2;
        return (shadow.pixels[at] | shadow.pixels[at + 1] << 8) & 0x0FFF;
    };
    EXPECT_EQ(shadow_at(60, 50), 0x00F) << "the shadow holds the blue square";
    EXPECT_TRUE(Lcd() == covered) << "nothing of the MIDlet reaches the LCD in the background";
    ASSERT_TRUE(phone.CloseCover());
    ASSERT_TRUE(phone.Until([&] { return phone.Printed("show"); }, "to foreground"));
    ASSERT_TRUE(phone.Until([&] { return CanvasAt(phone, 60, 50) == 0x00F; }, "the blue square on the LCD"));
    EXPECT_EQ(java_display_test_context()->foreground, 1u);
    EXPECT_EQ(CanvasAt(phone, 60, 66), 0xFFFu) << "the square at its new place";

    // '0' gives the Canvas a command: the displayable changes, the Java
    // side asks for the zone with commands and waits for the widget's
    // selection; the left soft key shows the label and fires the command.
    const std::size_t notes = phone.Notes().size();
    const std::uint32_t zone_without = phone.Zone();
    phone.Key('0');
    ASSERT_TRUE(phone.Until([&] { return phone.Printed("layout done"); }, "the layout handshake"));
    EXPECT_NE(phone.Zone(), zone_without) << "a Canvas with commands leaves room for the labels";
    EXPECT_FALSE(java_display_layout_change_pending());
    bool zone_noted = false, label_noted = false;
    for (std::size_t i = notes; i < phone.Notes().size(); ++i) {
        const JavaPhone::Note& n = phone.Notes()[i];
        zone_noted = zone_noted || (n.code == JAVA_NOTE_ZONE && n.value == phone.Zone());
        label_noted = label_noted || (n.code == JAVA_NOTE_SOFT_KEY && n.value == 0 && n.text == u"Go");
    }
    EXPECT_TRUE(zone_noted) << "the widget selected the zone the Java side asked for";
    EXPECT_TRUE(label_noted) << "the widget shows the command's label";
    phone.Key(0xE003);
    ASSERT_TRUE(phone.Until([&] { return phone.Printed("command Go"); }, "the soft key firing the command"));

    // The end: the MIDlet ends itself on '#'.
    phone.Key('#');
    ASSERT_TRUE(phone.WaitEnded());
    ASSERT_TRUE(phone.Close());
}

TEST(JavaCanvasBoot, ACanvasMidletDrawsTakesKeysAndCommandsAndFollowsTheWidget) {
    PmmTestFolder folder;
    // The MIDlet's source in tests/midlets, beside the goldens' folder; the
    // Java host's test runs it too.
    std::ifstream in(std::filesystem::path(R740_GOLDEN_DIR).parent_path() / "midlets" / "Square.java");
    const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(source.empty());
    const java_test::SuiteFiles square = java_test::MakeSuite(folder.path + "/square", "Square", source);
    if (HasFailure()) return;
    JavaPhone::RunPhone([&](JavaPhone& phone) { Steps(phone, square); });
}

// Waits, bounded, until the Java area shows the golden NAME: the launcher's
// "Starting application..." note may still cover the canvas for a moment
// after the MIDlet's first paint. The comparison that follows reports.
void UntilShowsGolden(JavaPhone& phone, const std::string& name) {
    golden::Picture want;
    if (!golden::ReadPng(golden::GoldenFolder() + "/" + name + ".png", &want)) return;
    phone.Until([&] {
        const golden::Picture got = golden::FromDisplay(phone.JavaArea());
        return got.width == want.width && got.height == want.height && got.pixels == want.pixels;
    }, "the Java area as " + name);
}

// The same MIDlet opened from the PC runs through the Java launcher: the
// Java-running indicator (text 747) while it runs, the same frames, the
// keys through the launcher; asked to exit, it ends and the indicator goes.
TEST(JavaCanvasBoot, TheLauncherShowsTheCanvasWithTheJavaRunningIndicator) {
    PmmTestFolder folder;
    std::ifstream in(std::filesystem::path(R740_GOLDEN_DIR).parent_path() / "midlets" / "Square.java");
    const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(source.empty());
    const java_test::SuiteFiles square =
        java_test::MakeSuite(folder.path + "/square", "Square", source, false, {}, "launcher_square");
    if (HasFailure()) return;
    JavaPhone::RunPhone([&](JavaPhone& phone) {
        java_test::RemoveMirror(square.jad);
        const std::uint32_t repaints = java_display_repaint_count();
        ASSERT_TRUE(phone.OpenFromPc(square.jad));
        ASSERT_TRUE(phone.Until([&] { return java_display_repaint_count() > repaints && phone.Printed(Paint(phone, 54, 54)); },
                                "the first frame"));
        ASSERT_TRUE(phone.Until([] { return IndicatorApp_top_value(JAVA_INDICATOR_RUNNING_ID) != 0; },
                                "IND_JAVA_RUNNING"));
        const auto* content = reinterpret_cast<const OocWord*>(IndicatorApp_top_value(JAVA_INDICATOR_RUNNING_ID));
        EXPECT_EQ(content[1], 0x30040002u);
        EXPECT_EQ(reinterpret_cast<const ucs2_char*>(content[2]), TEXT_ID(747));
        UntilShowsGolden(phone, "canvas_first");
        EXPECT_TRUE(golden::MatchesGolden("canvas_first", phone.JavaArea()));

        phone.Key('5');
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("key 53 action 8"); }, "'5' as keyPressed(53), FIRE"));
        const std::uint32_t before = java_display_repaint_count();
        phone.Key('2');
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("key 50 action 1") && phone.Printed(Paint(phone, 54, 44)) &&
                                             java_display_repaint_count() > before; },
                                "'2' as UP, the square moved up"));
        EXPECT_TRUE(golden::MatchesGolden("canvas_up", phone.JavaArea()));

        EXPECT_TRUE(phone.Close());
        EXPECT_EQ(IndicatorApp_top_value(JAVA_INDICATOR_RUNNING_ID), 0u);
        java_test::RemoveMirror(square.jad);
    });
}

}  // namespace

}  // namespace java_canvas_boot_test
