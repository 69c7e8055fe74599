// MIDlet suites started by the phone's own Java canvas widget in a booted
// phone: the real state-control task switches to state 1 and starts the
// basic group, a group of the UI task (the panel server and the UI
// services) and group 38 ("JAVA_UI_0"), the Java server in the Java task.
// An application in the core low task opens a panel with the widget, whose
// launch record names a suite compiled at test time and stored in
// "applications"; the widget starts it through the server, takes its keys,
// destroys it on request and stops it once it has ended. The suites: one
// that prints and ends itself, one that throws, one that spins, one with a
// malformed class, one stored without its descriptor and one that installs
// suites through Jam.install_appl.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "jam.h"
#include "jam_jad.h"
#include "java_display.h"
#include "java_phone_harness.h"
#include "java_suite_support.h"
#include "kernel_harness.h"
#include "kvm_port.h"
#include "panel.h"
#include "panel_server.h"
#include "pmm_test_folder.h"
#include "uilayout.h"
#include "wgt_java.h"
#include "wgt_misc.h"

namespace java_widget_boot_test {

namespace {

using java_test::JavaPhone;
using java_test::SuiteFiles;
SuiteFiles g_console, g_thrower, g_spinner, g_named, g_refused, g_installer;

// ---- The screen: the widget's zone in the panel's layout and in the
// layouts its screen zones come from, sorted by id ----

constexpr std::uint16_t kJavaLayout = 401, kJavaZone = 9, kLabelZone = 10;
const UILAYOUT_ZONE kJavaPanelZones[] = {{kJavaZone, 1, 0, 14, 100, 128}, {kLabelZone, 1, 0, 0, 14, 128}};
const UILAYOUT_ZONE kJavaZones978[] = {{kJavaZone, 1, 0, 0, 128, 128}};
const UILAYOUT_ZONE kJavaZones826[] = {{kJavaZone, 1, 0, 14, 96, 128}};
const UILAYOUT_ZONE kJavaZones824[] = {{kJavaZone, 1, 0, 14, 114, 128}};
const UILAYOUT_RECORD kLayouts[] = {{kJavaLayout, 0, 0, 2, kJavaPanelZones},
                                    {824, 0, 0, 1, kJavaZones824},
                                    {826, 0, 0, 1, kJavaZones826},
                                    {978, 0, 0, 1, kJavaZones978}};
const UILAYOUT_SET kSet{kLayouts, 4, nullptr, 0};

// The launch record: the suite (set before each open), display 0x55, exit
// timeout 200 ms. Beside the widget an empty widget blinks on the UI task's blink
// timer, each change a flush.
JAVA_LAUNCH g_launch = {0, 0x55, 200};
const AttrWord kJavaAttrs[] = {3, attr_long(ATTR_JAVA_LAUNCH), reinterpret_cast<AttrWord>(&g_launch)};
constexpr std::uint16_t kJavaId = 6;
const AttrWord kBlink[] = {4, attr_short(ATTR_BORDER, 1), attr_short(ATTR_TRANSPARENT, 0), attr_short(ATTR_BLINK, 1)};
const PANEL_CHILD_ENTRY kJavaChildren[] = {
    {kJavaId, 0, &JavaWidget_Class.base, kJavaZone, 0, kJavaAttrs, nullptr, 0},
    {7, 0, &WidgetEmpty_Class.base, kLabelZone | PANEL_ZONE_LAST, 0, kBlink, nullptr, 0}};
#define NOTIFY(code) const PanelActionWord kNotify##code[] = {pa_head(PA_NOTIFY, code, PA_LAST | 0xE000 | 0x280), 0, 0, 0};
NOTIFY(36) NOTIFY(37) NOTIFY(38) NOTIFY(41) NOTIFY(42) NOTIFY(44) NOTIFY(46)
// The exit texts come as the report's own values.
const PanelActionWord kNotify45[] = {pa_head(PA_NOTIFY, 45, PA_LAST | PA_FROM_A | PA_FROM_B), 0, 0, 0};
#undef NOTIFY
#define ENTRY(code) {code, kJavaId, kNotify##code}
const PANEL_MAP_ENTRY kMap[] = {ENTRY(36), ENTRY(37), ENTRY(38), ENTRY(41), ENTRY(42),
                                ENTRY(44), ENTRY(45), {46, kJavaId | PANEL_MAP_LAST, kNotify46}};
#undef ENTRY
const PANEL_DEFINITION kJavaPanel = {kJavaChildren, kMap, kJavaLayout};

struct KeyRecord {
    std::uint8_t replace, spare;
    std::uint16_t code;
};

// The MIDlet's first display update, here the zone selection that a
// layout change brings: it runs the application manager's paint hook,
// which reports the MIDlet running. A MIDlet that never draws is reported
// running only when its exit begins.
bool FirstDisplayUpdate(JavaPhone& phone) {
    if (!phone.Until([] {
            const JavaDisplayContext* c = java_display_test_context();
            return c && c->hook;
        }, "the paint hook"))
        return false;
    return java_display_zone_select(1, 0) == 1;
}

// Opens the panel for `suite` and registers the widget; its handle, 0 on
// failure.
std::uint32_t OpenSuite(JavaPhone& phone, std::uint32_t suite) {
    g_launch.suite = suite;
    if (!phone.OpenPanel(kJavaPanel)) return 0;
    const std::uint32_t handle = phone.WidgetHandle();
    EXPECT_NE(handle, 0u);
    return handle;
}

// Closes the panel once the suite has ended and the widget's stop is
// through: the display is deleted and every block taken since `blocks`
// is free again (the count then may hold messages still in flight).
void CloseAndCheck(JavaPhone& phone, std::uint32_t blocks) {
    ASSERT_TRUE(phone.Until([] { return jam_current_midlet_state_get() == 255; }, "the stop"));
    ASSERT_TRUE(phone.Close());
    ASSERT_TRUE(phone.Until([] { return java_display_test_context() == nullptr; }, "the display deleted"));
    EXPECT_TRUE(phone.Until([blocks] { return kt::live_blocks() <= blocks; }, "the stop frees everything"))
        << kt::live_blocks() << " blocks live, " << blocks << " before";
}

void Steps(JavaPhone& phone) {
    EXPECT_EQ(phone.GroupStarts(), (std::vector<std::string>{"start 1 = 0", "start 2 = 0", "start 38 = 0"}));

    // The suite in "applications", stored while the manager is not running.
    const std::uint32_t console = phone.Install(g_console), thrower = phone.Install(g_thrower),
                        spinner = phone.Install(g_spinner);
    ASSERT_NE(console, JAM_NO_SUITE);
    ASSERT_NE(thrower, JAM_NO_SUITE);
    ASSERT_NE(spinner, JAM_NO_SUITE);
    const std::uint32_t named = phone.Install(g_named, true), refused = phone.Install(g_refused);
    ASSERT_NE(named, JAM_NO_SUITE);
    ASSERT_NE(refused, JAM_NO_SUITE);
    const std::uint32_t installer = phone.Install(g_installer);
    ASSERT_NE(installer, JAM_NO_SUITE);
    java_display_test_close();
    phone.ClearOut();
    const std::uint32_t blocks = kt::live_blocks();

    // The panel's first draw sends the start (36); the server's answer,
    // status 0, brings the display and display start; the MIDlet's start
    // reports state 1 (38).
    std::uint32_t handle = OpenSuite(phone, console);
    auto* widget = static_cast<JavaWidget*>(PanelServer_look_up(handle));
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(FirstDisplayUpdate(phone));
    ASSERT_TRUE(phone.Until([&] { return phone.Noted(38); }, "the MIDlet running"));
    EXPECT_FALSE(phone.Noted(37)) << "the start answer's status is 0";
    ASSERT_NE(java_display_test_context(), nullptr);
    EXPECT_EQ(java_display_test_context()->soft_keys, 0x55u);
    EXPECT_GE(widget->state, JAVA_RUNNING);
    EXPECT_EQ(jam_current_midlet_state_get(), JAM_APP_ID);
    ASSERT_TRUE(phone.Until([&] { return phone.Out().find("hello\n") != std::string::npos; }, "hello"));

    // '5' pressed, repeated and released through the widget.
    const KeyRecord five{0, 0, 0x35};
    phone.PanelEvent(JAVA_KEY, handle, 0, ooc_ptr(&five), 0);
    phone.PanelEvent(JAVA_KEY, handle, 1, ooc_ptr(&five), 0);
    phone.PanelEvent(JAVA_KEY, handle, 2, ooc_ptr(&five), 0);

    // The suite ends itself with notifyDestroyed: exit begun, reason 1 (44
    // with the code), then the end (46), which the widget answers with stop.
    ASSERT_TRUE(phone.Until([&] { return phone.Noted(46); }, "the end"));
    EXPECT_EQ(phone.Codes(), (std::vector<std::uint16_t>{36, 38, 42, 44, 46}));
    EXPECT_EQ(widget->state, JAVA_ENDED);
    const std::string out = phone.Out();
    EXPECT_EQ(out.rfind("Midlet start event\n", 0), 0u) << out;
    EXPECT_NE(out.find("hello\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Key press event: KEY_NUM5\nKey repeat event: KEY_NUM5\nKey release event: KEY_NUM5\n"),
              std::string::npos)
        << out;
    ASSERT_TRUE(phone.Until([] { return jam_current_midlet_state_get() == 255; }, "the stop"));

    CloseAndCheck(phone, blocks);
    if (::testing::Test::HasFatalFailure()) return;

    // An uncaught exception in startApp: exit begun with reason 2 and both
    // texts (45), then the end.
    handle = OpenSuite(phone, thrower);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(phone.Until([&] { return phone.Noted(46); }, "the thrower's end"));
    // It never draws: running is reported with the exit, without the
    // indicators.
    EXPECT_EQ(phone.Codes(), (std::vector<std::uint16_t>{36, 38, 45, 46})) << "45: the texts of reason 2";
    for (const JavaPhone::Note& n : phone.Notes()) {
        if (n.code != 45) continue;
        EXPECT_EQ(n.text, u"Illegal Argument");
        EXPECT_EQ(n.text2, u"java.lang.IllegalArgumentException\nbad");
    }
    CloseAndCheck(phone, blocks);
    if (::testing::Test::HasFatalFailure()) return;

    // An endless loop in startApp: keys are still queued and traced while
    // the event thread is busy. The widget's destroy with
    // 200 ms is announced at once (44, code 0) and forced once the time is
    // up (46, no texts).
    phone.ClearOut();
    handle = OpenSuite(phone, spinner);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(FirstDisplayUpdate(phone));
    ASSERT_TRUE(phone.Until([&] { return phone.Out().find("spinning\n") != std::string::npos; }, "spinning"));
    for (int i = 0; i < 3; ++i) phone.PanelEvent(JAVA_KEY, handle, static_cast<OocWord>(i % 3), ooc_ptr(&five), 0);
    const auto traced = [&phone] {
        const std::string o = phone.Out();
        std::size_t n = 0;
        for (std::size_t at = o.find(" event: KEY_NUM5\n"); at != std::string::npos; at = o.find(" event: KEY_NUM5\n", at + 1))
            ++n;
        return n;
    };
    ASSERT_TRUE(phone.Until([&] { return traced() >= 3; }, "the keys traced"));
    const unsigned long flushes = PanelServer_flush_count();
    // The UI task's blink timer keeps firing while the MIDlet spins: each
    // expiry redraws the blinking widget and flushes.
    EXPECT_TRUE(phone.Until([flushes] { return PanelServer_flush_count() >= flushes + 3; }, "three blinks"));
    const std::int64_t asked = kvm_port_time_ms();
    phone.PanelEvent(JAVA_EXIT, handle, 0, 200, 0);
    ASSERT_TRUE(phone.Until([&] { return phone.Noted(46); }, "the forced end"));
    EXPECT_EQ(phone.Codes(), (std::vector<std::uint16_t>{36, 38, 42, 44, 46}));
    EXPECT_GE(phone.Notes().back().at - asked, 195) << "forced after the exit timeout";
    EXPECT_EQ(phone.Out().find("never"), std::string::npos) << "destroyApp does not run in the busy thread";
    CloseAndCheck(phone, blocks);
    if (::testing::Test::HasFatalFailure()) return;

    // A suite with a malformed class: the start is refused (37), the suite
    // runs no instruction.
    phone.ClearOut();
    handle = OpenSuite(phone, refused);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(phone.Until([&] { return phone.Noted(46); }, "the refused start"));
    EXPECT_EQ(phone.Codes(), (std::vector<std::uint16_t>{36, 37, 46}));
    EXPECT_EQ(phone.Out().find("ran"), std::string::npos) << phone.Out();
    // No stop follows a refused start: the server keeps the start's
    // argument text until the next start, so the blocks are counted after
    // the next suite's run (the widget's endpoint goes with the close).
    ASSERT_TRUE(phone.Until([] { return jam_current_midlet_state_get() == 255; }, "no suite running"));
    ASSERT_TRUE(phone.Close());

    // A suite stored without its descriptor runs on its manifest.
    phone.ClearOut();
    handle = OpenSuite(phone, named);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(phone.Until([&] { return phone.Noted(46); }, "the JAR-only suite's end"));
    EXPECT_EQ(phone.Codes(), (std::vector<std::uint16_t>{36, 38, 44, 46}));
    EXPECT_NE(phone.Out().find("named Named\n"), std::string::npos) << phone.Out();
    CloseAndCheck(phone, blocks);
    if (::testing::Test::HasFatalFailure()) return;

    // A MIDlet hands Jam.install_appl the console suite with a descriptor
    // whose MIDlet-Jar-Size is one byte short, then with its own.
    phone.ClearOut();
    handle = OpenSuite(phone, installer);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(phone.Until([&] { return phone.Noted(46); }, "the installer's end"));
    EXPECT_EQ(phone.Codes(), (std::vector<std::uint16_t>{36, 38, 44, 46}));
    EXPECT_NE(phone.Out().find("refused installed\n"), std::string::npos) << phone.Out();
    CloseAndCheck(phone, blocks);
}

void Boot() {
    uilayout_set_install(&kSet);
    ::setenv("KVM-traceevents", "1", 1);  // for this case's phone only
    JavaPhone::RunPhone(Steps);
    ::unsetenv("KVM-traceevents");
    uilayout_set_install(nullptr);
}

using java_test::MakeSuite;

// "hello" at its start, the keys traced, and its own end half a second
// later.
const char kConsole[] =
    "public class Console extends javax.microedition.midlet.MIDlet implements Runnable {\n"
    " protected void startApp() { System.out.println(\"hello\"); new Thread(this).start(); }\n"
    " public void run() { try { Thread.sleep(500); } catch (InterruptedException e) {} notifyDestroyed(); }\n"
    " protected void pauseApp() {}\n protected void destroyApp(boolean u) {}\n}\n";
const char kThrower[] =
    "public class Thrower extends javax.microedition.midlet.MIDlet {\n"
    " protected void startApp() { throw new IllegalArgumentException(\"bad\"); }\n"
    " protected void pauseApp() {}\n protected void destroyApp(boolean u) {}\n}\n";
const char kSpinner[] =
    "public class Spinner extends javax.microedition.midlet.MIDlet {\n static int n;\n"
    " protected void startApp() { System.out.println(\"spinning\"); for (;;) { n++; } }\n"
    " protected void pauseApp() {}\n protected void destroyApp(boolean u) { System.out.println(\"never\"); }\n}\n";
const char kNamed[] =
    "public class Named extends javax.microedition.midlet.MIDlet {\n"
    " protected void startApp() { System.out.println(\"named \" + getAppProperty(\"MIDlet-Name\")); notifyDestroyed(); }\n"
    " protected void pauseApp() {}\n protected void destroyApp(boolean u) {}\n}\n";
const char kRefused[] =
    "public class Refused extends javax.microedition.midlet.MIDlet {\n"
    " public Refused() { System.out.println(\"ran\"); }\n"
    " protected void startApp() { System.out.println(\"ran\"); }\n"
    " protected void pauseApp() {}\n protected void destroyApp(boolean u) {}\n}\n";
const char kInstaller[] =
    "import com.sun.midp.io.ResourceInputStream;\n"
    "public class Installer extends javax.microedition.midlet.MIDlet {\n"
    " static byte[] bytes(String name) throws java.io.IOException {\n"
    "  java.io.InputStream in = new ResourceInputStream(name);\n"
    "  java.io.ByteArrayOutputStream out = new java.io.ByteArrayOutputStream();\n"
    "  for (int c; (c = in.read()) >= 0;) out.write(c);\n"
    "  return out.toByteArray();\n }\n"
    " static String install(String jad) {\n"
    "  try {\n"
    "   byte[] d = bytes(jad), j = bytes(\"inner.jar\");\n"
    "   com.velto.mid.impl.ujx.jam.Jam.install_appl(d, d.length, j, j.length);\n"
    "   return \"installed\";\n"
    "  } catch (java.io.IOException e) { return \"refused\"; }\n }\n"
    " protected void startApp() { System.out.println(install(\"short.jad\") + \" \" + install(\"ok.jad\")); notifyDestroyed(); }\n"
    " protected void pauseApp() {}\n protected void destroyApp(boolean u) {}\n}\n";

// The console suite's descriptor with the given MIDlet-Jar-Size.
std::string InnerJad(const std::string& path, std::uintmax_t size) {
    std::ofstream(path) << "MIDlet-Name: Console\r\nMIDlet-Version: 1.0\r\nMIDlet-Vendor: Velto\r\n"
                        << "MIDlet-Jar-URL: inner.jar\r\nMIDlet-Jar-Size: " << size << "\r\n";
    return path;
}

TEST(JavaWidgetBoot, TheJavaWidgetStartsSuitesThatEndThemselvesThrowSpinOrAreRefused) {
    PmmTestFolder folder;
    g_console = MakeSuite(folder.path + "/console", "Console", kConsole);
    g_thrower = MakeSuite(folder.path + "/thrower", "Thrower", kThrower);
    g_spinner = MakeSuite(folder.path + "/spinner", "Spinner", kSpinner);
    g_named = MakeSuite(folder.path + "/named", "Named", kNamed);
    g_refused = MakeSuite(folder.path + "/refused", "Refused", kRefused, true);
    const std::uintmax_t inner = std::filesystem::file_size(g_console.jar);
    g_installer = MakeSuite(folder.path + "/installer", "Installer", kInstaller, false,
                            {{"inner.jar", g_console.jar},
                             {"ok.jad", InnerJad(folder.path + "/ok.jad", inner)},
                             {"short.jad", InnerJad(folder.path + "/short.jad", inner - 1)}});
    if (HasFailure()) return;
    Boot();
}

}  // namespace

}  // namespace java_widget_boot_test

#undef ENTRY
#undef NOTIFY
