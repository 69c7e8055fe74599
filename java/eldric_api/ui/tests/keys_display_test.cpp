// The display library on a running suite: a Canvas MIDlet compiled by javac
// at test time runs under the application manager in a Java task of the
// test's own (the loop the phone's Java task runs), with the display bridge
// drawing onto the LCD. The test plays the Java widget: it answers layout
// changes with zone selections, sends keys and foreground changes as the
// Java server does, and records what the natives hand the manager.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "SimJavaSuite.h"
#include "fs.h"
#include "jam.h"
#include "jam_jad.h"
#include "java_display.h"
#include "kernel_harness.h"
#include "kvm_port.h"
#include "os.h"
#include "os_mem.h"
#include "gdi.h"
#include "ui_natives_support.h"

namespace keys_display_test {

namespace {

constexpr std::uint16_t kTickTimer = 153;  // the support's tick timer of the Java task
constexpr std::uint16_t kDisplay = JAVA_DISPLAY_HANDLE;

// A canvas with one command: it reports its keys, game actions, paints and
// visibility on the console; the command takes itself away again.
const char kProbe[] = R"java(
import javax.microedition.midlet.*;
import javax.microedition.lcdui.*;
import com.velto.mid.impl.ujx.ui.ITUKeyMap;
import com.velto.mid.impl.ujx.ui.KeyMap;
public class Probe extends MIDlet implements CommandListener {
    static class Maps extends ITUKeyMap {
        String show() {
            return "maps " + deviceKeyToGameKey.length + " " + deviceKeyToGameKey[64] + " " + deviceKeyToGameKey[6]
                + " " + gameKeyToDeviceKey.length + " " + gameKeyToDeviceKey[2] + " " + getKeyMapClassName();
        }
    }
    static String iae(Canvas c, int code, boolean action) {
        try {
            return String.valueOf(action ? c.getGameAction(code) : c.getKeyCode(code));
        } catch (IllegalArgumentException e) {
            return "iae";
        }
    }
    class Square extends Canvas {
        int x = 10, y = 40, paints;
        protected void paint(Graphics g) {
            paints++;
            g.setColor(0xFFFFFF);
            g.fillRect(0, 0, getWidth(), getHeight());
            g.setColor(0xFF0000);
            g.fillRect(x, y, 8, 8);
            System.out.println("paint " + paints + " " + g.getClipWidth() + "x" + g.getClipHeight());
        }
        protected void keyPressed(int k) {
            int a = getGameAction(k);
            System.out.println("key " + k + " " + a);
            if (a == UP) { y -= 4; repaint(); }
        }
        protected void keyRepeated(int k) { System.out.println("repeat " + k); }
        protected void keyReleased(int k) { System.out.println("release " + k); }
        protected void showNotify() { System.out.println("show " + isShown()); }
        protected void hideNotify() { System.out.println("hide " + isShown()); }
    }
    Square canvas;
    // A label that starts inside its string's characters.
    Command go = new Command("(Go)".substring(1, 3), Command.SCREEN, 1);
    public Probe() {}
    protected void startApp() {
        if (canvas != null) { System.out.println("resumed"); return; }
        System.out.println(new Maps().show());
        canvas = new Square();
        System.out.println("actions " + iae(canvas, 58, true) + " " + iae(canvas, -12, true) + " " + iae(canvas, -11, true)
            + " " + iae(canvas, -5, true) + " " + iae(canvas, 35, true) + " " + iae(canvas, Canvas.FIRE, false) + " "
            + iae(canvas, 3, false) + " " + iae(canvas, 0, false) + " " + iae(canvas, 13, false) + " " + iae(canvas, 12, false));
        canvas.addCommand(go);
        canvas.setCommandListener(this);
        System.out.println("shown " + canvas.isShown());
        Display.getDisplay(this).setCurrent(canvas);
        System.out.println("set " + canvas.isShown() + " " + (Display.getDisplay(this).getCurrent() == canvas));
    }
    public void commandAction(Command c, Displayable d) {
        System.out.println("command " + c.getLabel() + " " + (d == canvas));
        canvas.removeCommand(go);
        System.out.println("removed");
    }
    protected void pauseApp() { System.out.println("paused"); }
    protected void destroyApp(boolean u) { System.out.println("destroyed"); }
}
)java";

// ---- What the natives hand the manager ----

struct Note {
    int type;
    std::int32_t word0;
    std::int32_t length;
    bool null_text;
    std::u16string text;
    bool pending;  // the layout flag when the note came
    std::string exit_text;  // of an exit record
};
std::vector<Note> g_notes;

bool Sink(std::uint16_t, int type, void* record) {
    Note n{type, 0, 0, true, {}, java_display_layout_change_pending()};
    if (type == JAM_NOTIFY_EXIT_BEGIN || type == JAM_NOTIFY_ENDED) {
        if (const auto* r = static_cast<const JamExitRecord*>(record))
            n.exit_text = std::string(r->text1 ? r->text1 : "") + " / " + (r->text2 ? r->text2 : "");
        jam_exit_record_free(static_cast<JamExitRecord*>(record));
    } else {
        if (auto* r = static_cast<JamUiRecord*>(record)) {
            n.word0 = r->word[0];
            n.length = r->length;
            n.null_text = r->text == nullptr;
            if (r->text) n.text.assign(reinterpret_cast<const char16_t*>(r->text), static_cast<std::size_t>(r->length));
        }
        os_block_dealloc(record);
    }
    g_notes.push_back(n);
    return true;
}

std::vector<Note> Notes(int type) {
    std::vector<Note> out;
    for (const Note& n : g_notes)
        if (n.type == type) out.push_back(n);
    return out;
}

// A canvas that asks for its next frame in paint; it notes the phone's
// clock of its first 31 frames and prints how many of the last 30 came in
// the same millisecond as the one before. A key stops it.
const char kFrames[] = R"java(
import javax.microedition.midlet.*;
import javax.microedition.lcdui.*;
public class Frames extends MIDlet {
    class Spinner extends Canvas {
        int frames;
        long[] at = new long[31];
        boolean stop;
        protected void paint(Graphics g) {
            frames++;
            g.setColor((frames & 1) != 0 ? 0xFF0000 : 0x0000FF);
            g.fillRect(0, 0, getWidth(), getHeight());
            if (frames <= 31) at[frames - 1] = System.currentTimeMillis();
            if (frames == 31) {
                int same = 0;
                for (int i = 1; i < 31; i++) if (at[i] == at[i - 1]) same++;
                System.out.println("same " + same);
            }
            if (!stop) repaint();
        }
        protected void keyPressed(int code) {
            stop = true;
            System.out.println("key " + code + " after " + (frames > 31 ? "more" : "fewer"));
        }
    }
    protected void startApp() { Display.getDisplay(this).setCurrent(new Spinner()); }
    protected void pauseApp() {}
    protected void destroyApp(boolean u) { System.out.println("destroyed"); }
}
)java";

bool Ended() { return !Notes(JAM_NOTIFY_ENDED).empty(); }

std::string g_out;  // the suite's console so far

// The widget's side of the layout handshake: the zone it selects for the
// next layout note (a negative value: the layout asked for), and what the
// console held when it selected.
struct Answer {
    std::size_t seen = 0;  // layout notes answered
    std::int64_t due = -1;
    std::vector<std::int32_t> zones;  // what to select, in order
    std::vector<std::string> console_at_select;
} g_answer;

void AnswerLayouts() {
    const std::vector<Note> layouts = Notes(JAM_NOTIFY_LAYOUT);
    if (g_answer.seen >= layouts.size()) return;
    // The selection comes a while after the request, as the UI task's would.
    if (g_answer.due < 0) g_answer.due = kvm_port_time_ms() + 30;
    if (kvm_port_time_ms() < g_answer.due) return;
    const std::size_t i = g_answer.seen++;
    const std::int32_t zone = i < g_answer.zones.size() && g_answer.zones[i] >= 0 ? g_answer.zones[i] : layouts[i].word0;
    g_answer.console_at_select.push_back(g_out);
    java_display_zone_select(kDisplay, static_cast<std::uint32_t>(zone));
    g_answer.due = -1;
}

// The Java task's loop until `done`, bounded: one message, then a slice
// when none is pending.
bool RunJava(const std::function<bool()>& done, std::int64_t limit_ms = 30000) {
    const std::int64_t end = kt::now_us() + limit_ms * 1000;
    for (;;) {
        if (os_msg_count_read() == 0) jam_run_vm_slice();
        g_out += kvm_port_console_take();
        AnswerLayouts();
        if (done()) return true;
        if (kt::now_us() > end) return false;
        // A tick of the test's own keeps the loop turning while the VM
        // waits, so that the layout answer comes when it is due.
        os_timer_start(kTickTimer, 1);
        jam_java_timer_expired(os_msg_receive());
    }
}

// The console and how the suite ended, for failure messages.
std::string Out() {
    std::string out = g_out;
    for (const Note& n : g_notes)
        if (!n.exit_text.empty()) out += "[exit " + std::to_string(n.type) + ": " + n.exit_text + "]\n";
    return out;
}

// An LCD pixel (RGB 444 words).
std::uint16_t Lcd(int x, int y) {
    const std::uint8_t* p = gdi_lcd_disp.pixels + 2 * (static_cast<std::size_t>(y) * gdi_lcd_disp.width + x);
    return static_cast<std::uint16_t>((p[0] | (p[1] << 8)) & 0x0FFF);
}

bool Printed(const std::string& line) { return g_out.find(line + "\n") != std::string::npos; }

bool RunUntil(const std::string& line) {
    return RunJava([&] { return Printed(line); });
}

void Key(std::uint16_t app, int type, std::int32_t code) { EXPECT_TRUE(jam_key_event(app, type, &code)); }

// Starts the packed suite as the Java server does (install, start, start
// event on the display).
std::uint16_t Start(const ui_test::Suite& suite) {
    const std::uint32_t id = jam_suite_install(FS_APPLICATIONS, suite.jad.data(), static_cast<std::uint32_t>(suite.jad.size()),
                                               suite.jar.data(), static_cast<std::uint32_t>(suite.jar.size()));
    EXPECT_NE(id, JAM_NO_SUITE);
    if (id == JAM_NO_SUITE) return 0;
    SimClassPathSource* source = SimClassPathSourceCreate(nullptr);
    source->ops->SetFolder(source, id);
    g_notes.clear();
    g_out.clear();
    g_answer = Answer{};
    kvm_port_console_take();
    jam_notify_sink_set(Sink);
    int result = -1;
    std::uint16_t app = jam_midlet_start(source, 500, "", &result);
    EXPECT_EQ(result, 0);
    if (app && !jam_midlet_start_event(app, kDisplay)) jam_midlet_exit(&app);
    return app;
}

void Stop(std::uint16_t app) {
    Key(app, 6, 500);
    EXPECT_TRUE(RunJava(Ended)) << Out();
    jam_midlet_exit(&app);
    jam_notify_sink_set(nullptr);
}

TEST(KeysDisplay, CanvasMidletMeetsKeysCommandsAndLayouts) {
    const std::string classes = ui_test::CompileJava({{"Probe", kProbe}});
    ASSERT_FALSE(classes.empty());
    const ui_test::Suite suite = ui_test::PackSuite(classes, "Probe");
    ASSERT_FALSE(suite.jar.empty());
    const int phone = ui_test::RunOnPhone([&] {
        ui_test::BridgeOnLcd bridge;
        ASSERT_TRUE(bridge.ok());
        // The first layout is answered with the zone asked for, the second
        // with an invalid zone: both end the wait.
        std::uint16_t app = Start(suite);
        ASSERT_NE(app, 0);
        g_answer.zones = {-1, 9};

    // Start: the key maps, the game actions, then setCurrent's handshake.
    ASSERT_TRUE(RunUntil("set true true")) << Out();
    EXPECT_TRUE(Printed("maps 69 8 -127 12 -2147483648 com.velto.mid.impl.ujx.ui.ITUKeyMap")) << Out();
    // Beyond the table both ways; -11 and -5 are keys without an action; the
    // game actions 3 and 0 and 13 have no key.
    EXPECT_TRUE(Printed("actions iae iae 0 0 12 53 iae iae iae 35")) << Out();
    EXPECT_TRUE(Printed("shown false")) << Out();

    std::vector<Note> layouts = Notes(JAM_NOTIFY_LAYOUT);
    ASSERT_EQ(layouts.size(), 1u);
    EXPECT_EQ(layouts[0].word0, 2) << "a displayable with commands takes the zone with the soft key labels";
    EXPECT_TRUE(layouts[0].pending) << "the flag is set before the request goes out";
    ASSERT_EQ(g_answer.console_at_select.size(), 1u);
    EXPECT_EQ(g_answer.console_at_select[0].find("set "), std::string::npos)
        << "setCurrent waits for the zone selection";
    EXPECT_FALSE(java_display_layout_change_pending());

    // The labels: the command on the left soft key (its text taken from the
    // string's offset), the right one (the phone's label 2, as the launcher
    // takes it) empty (length 0, no text).
    std::vector<Note> labels = Notes(JAM_NOTIFY_SOFT_LABEL);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].word0, 0);
    EXPECT_EQ(labels[0].length, 2);
    EXPECT_EQ(labels[0].text, u"Go");
    EXPECT_EQ(labels[1].word0, 2);
    EXPECT_EQ(labels[1].length, 0);
    EXPECT_TRUE(labels[1].null_text);

    // The first paint covers the zone and reaches the screen.
    ASSERT_TRUE(RunUntil("paint 1 128x128")) << Out();
    EXPECT_TRUE(RunJava([] { return java_display_repaint_count() > 0; }));
    EXPECT_LT(g_out.find("show true"), g_out.find("paint 1")) << Out();
    // The square at (10, 40) on white, on the LCD.
    EXPECT_EQ(Lcd(12, 42), 0xF00);
    EXPECT_EQ(Lcd(12, 38), 0xFFF);

    // '5' is FIRE; '2' is UP and repaints; a repeat and a release reach
    // the canvas too.
    const std::uint32_t repaints = java_display_repaint_count();
    Key(app, 1, '5');
    Key(app, 3, '5');
    ASSERT_TRUE(RunUntil("release 53")) << Out();
    EXPECT_TRUE(Printed("key 53 8")) << Out();
    Key(app, 1, '2');
    Key(app, 2, '2');
    ASSERT_TRUE(RunUntil("repeat 50")) << Out();
    EXPECT_TRUE(Printed("key 50 1")) << Out();
    ASSERT_TRUE(RunUntil("paint 2 128x128")) << Out();
    EXPECT_TRUE(RunJava([&] { return java_display_repaint_count() > repaints; }));
    EXPECT_EQ(Lcd(12, 38), 0xF00) << "the square moved up";
    EXPECT_EQ(Lcd(12, 46), 0xFFF);

    // The left soft key fires its command (not keyPressed); its release goes
    // nowhere. The command's removal changes the layout, answered with an
    // invalid zone, which still ends the wait.
    Key(app, 1, -6);
    Key(app, 3, -6);
    ASSERT_TRUE(RunUntil("removed")) << Out();
    EXPECT_TRUE(Printed("command Go true")) << Out();
    EXPECT_FALSE(Printed("key -6 0")) << Out();
    EXPECT_FALSE(Printed("release -6")) << "the release belongs to the press that fired the command";
    layouts = Notes(JAM_NOTIFY_LAYOUT);
    ASSERT_EQ(layouts.size(), 2u);
    EXPECT_EQ(layouts[1].word0, 3) << "without commands the canvas takes the whole screen";
    ASSERT_EQ(g_answer.console_at_select.size(), 2u);
    EXPECT_EQ(g_answer.console_at_select[1].find("removed"), std::string::npos) << "the wait ends at the selection";
    labels = Notes(JAM_NOTIFY_SOFT_LABEL);
    ASSERT_EQ(labels.size(), 3u) << "only the label that changed is sent";
    EXPECT_EQ(labels[2].word0, 0);
    EXPECT_TRUE(labels[2].null_text);

    // The canvas changed size: it paints again.
    ASSERT_TRUE(RunUntil("paint 3 128x128")) << Out();

    // Without a command the soft key reaches the canvas.
    Key(app, 1, -6);
    ASSERT_TRUE(RunUntil("key -6 0")) << Out();

    // Background, then foreground: hideNotify before pauseApp, showNotify
    // after startApp, and a fresh paint.
    Key(app, 5, 0);
    ASSERT_TRUE(RunUntil("paused")) << Out();
    EXPECT_LT(g_out.find("hide false"), g_out.find("paused")) << Out();
    Key(app, 4, 0);
    ASSERT_TRUE(RunUntil("paint 4 128x128")) << Out();
    EXPECT_LT(g_out.find("resumed"), g_out.find("show true", g_out.find("resumed"))) << Out();

    Stop(app);
    EXPECT_TRUE(Printed("destroyed")) << Out();
    });
    EXPECT_EQ(phone, 0);
}

// A canvas that asks for its next frame in paint keeps being painted, and a
// key pressed meanwhile still comes between two frames: the event thread
// paints a pending repaint itself only while no event waits. How many frames
// fall in one phone millisecond depends on the host's speed (none do under
// the thread sanitizer), so the frame rate is java_display_bench's to show.
TEST(KeysDisplay, FramesAskedInPaintComeBackToBackAndKeysStillComeBetween) {
    const std::string classes = ui_test::CompileJava({{"Frames", kFrames}});
    ASSERT_FALSE(classes.empty());
    const ui_test::Suite suite = ui_test::PackSuite(classes, "Frames");
    ASSERT_FALSE(suite.jar.empty());
    const int phone = ui_test::RunOnPhone([&] {
        ui_test::BridgeOnLcd bridge;
        ASSERT_TRUE(bridge.ok());
        std::uint16_t app = Start(suite);
        ASSERT_NE(app, 0);
        ASSERT_TRUE(RunJava([] { return g_out.find("same ") != std::string::npos; })) << Out();
        const std::uint32_t repaints = java_display_repaint_count();
        EXPECT_GE(repaints, 31u);
        Key(app, 1, '5');
        ASSERT_TRUE(RunUntil("key 53 after more")) << Out();
        EXPECT_GT(java_display_repaint_count(), repaints);
        Stop(app);
        EXPECT_TRUE(Printed("destroyed")) << Out();
    });
    EXPECT_EQ(phone, 0);
}

}  // namespace

}  // namespace keys_display_test
