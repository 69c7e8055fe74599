// The library's screens on a running suite: MIDlets compiled by javac at
// test time run under the application manager on the real display bridge
// drawing onto the LCD. The test plays the Java widget: it answers layout
// changes with zone selections and sends keys as the Java server does; it
// reads what the MIDlet printed and what the natives handed the manager
// (soft key labels, scroll numbers).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gdi.h"
#include "golden.h"
#include "jam.h"
#include "java_display.h"
#include "ui_natives_support.h"

namespace screen_form_test {

namespace {

namespace fs = std::filesystem;

// A suite running on the test view of the bridge, with the widget's side
// of the layout handshake and the console kept.
class ScreenRun {
public:
    explicit ScreenRun(const ui_test::Suite& suite) : running_(suite) {}

    bool ok() const { return running_.ok(); }

    // Runs the Java task until `done`, answering layout changes; bounded.
    bool Until(const std::function<bool()>& done, std::uint32_t limit_ms = 60000) {
        return running_.Run(
            [&] {
                out_ += running_.TakeConsole();
                Answer();
                return done();
            },
            limit_ms);
    }
    bool UntilPrinted(const std::string& line) {
        return Until([&] { return Printed(line); });
    }
    // Until the bridge has shown a frame after the count given.
    bool UntilRepaint(std::uint32_t after) {
        return Until([&] { return java_display_repaint_count() > after; });
    }
    bool Printed(const std::string& line) const { return out_.find(line + "\n") != std::string::npos; }
    // The position of a printed line; npos when not printed.
    std::size_t At(const std::string& line) const { return out_.find(line + "\n"); }
    // What the MIDlet printed and how it ended, for failure messages.
    std::string Out() const {
        std::string out = out_;
        for (const ui_test::Notification& n : running_.notifications())
            if (!n.text1.empty() || !n.text2.empty()) out += "[exit: " + n.text1 + " / " + n.text2 + "]\n";
        return out;
    }

    // A key pressed and released.
    void Key(std::int32_t code) {
        EXPECT_TRUE(running_.Key(1, code));
        EXPECT_TRUE(running_.Key(3, code));
    }

    // The notifications of a type, in order.
    std::vector<ui_test::Notification> Notes(int type) const {
        std::vector<ui_test::Notification> out;
        for (const ui_test::Notification& n : running_.notifications())
            if (n.type == type) out.push_back(n);
        return out;
    }
    // The soft key label last sent for the phone's label index (0 left, 2
    // right).
    std::u16string Label(int index) const {
        std::u16string label;
        for (const ui_test::Notification& n : Notes(JAM_NOTIFY_SOFT_LABEL))
            if (n.word[0] == index) label.assign(n.text.begin(), n.text.end());
        return label;
    }
    // The scroll number last sent; -2 before any.
    std::int32_t Scroll() const {
        const std::vector<ui_test::Notification> s = Notes(JAM_NOTIFY_SCROLL_NUMBER);
        return s.empty() ? -2 : s.back().word[0];
    }

private:
    // As the Java widget does: each layout change selects its zone, and
    // the first brings the MIDlet to the foreground.
    void Answer() {
        const auto& notes = running_.notifications();
        for (; seen_ < notes.size(); ++seen_) {
            if (notes[seen_].type != JAM_NOTIFY_LAYOUT) continue;
            java_display_zone_select(JAVA_DISPLAY_HANDLE, static_cast<std::uint32_t>(notes[seen_].word[0]));
            if (!foreground_) running_.Key(4, 0);
            foreground_ = true;
        }
    }

    ui_test::RunningSuite running_;
    std::string out_;
    std::size_t seen_ = 0;
    bool foreground_ = false;
};

// Compiles `source` as the MIDlet `name`, lets `prepare` add to its classes
// (when given), packs it and runs it on the test view of the bridge on the
// LCD; `drive` plays the widget's side while it runs.
void RunProbe(const std::string& name, const char* source, const std::function<bool(const std::string&)>& prepare,
              const std::function<void(ScreenRun&)>& drive) {
    std::string error;
    const std::string classes = ui_test::CompileJava({{name, source}}, &error);
    ASSERT_FALSE(classes.empty()) << error;
    if (prepare) ASSERT_TRUE(prepare(classes));
    const ui_test::Suite suite = ui_test::PackSuite(classes, name);
    ASSERT_FALSE(suite.jar.empty());
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        ui_test::BridgeOnLcd bridge;
        ASSERT_TRUE(bridge.ok());
        ScreenRun run(suite);
        ASSERT_TRUE(run.ok());
        drive(run);
    }), 0);
}

std::string Utf8(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// ---- Keys, focus, scrolling and the options of a long form ----

const char kFormProbe[] = R"java(
import javax.microedition.midlet.*;
import javax.microedition.lcdui.*;
import java.util.Date;
import java.util.TimeZone;
public class FormProbe extends MIDlet implements CommandListener, ItemStateListener {
    Form form;
    Gauge gauge;
    DateField date;
    Command ok = new Command("Ok", Command.OK, 1);
    Command back = new Command("Back", Command.BACK, 2);
    Command help = new Command("Help", Command.HELP, 3);
    Command stop = new Command("Stop", Command.STOP, 4);
    protected void startApp() {
        if (form != null) return;
        form = new Form("Probe");
        gauge = new Gauge("Level", true, 3, 2);
        form.append(gauge);
        date = new DateField("Day", DateField.DATE, TimeZone.getTimeZone("GMT"));
        date.setDate(new Date(86400000L * 365));
        form.append(date);
        for (int i = 0; i < 20; i++) form.append("Line " + i);
        form.addCommand(stop);
        form.addCommand(ok);
        form.addCommand(help);
        form.addCommand(back);
        form.setCommandListener(this);
        form.setItemStateListener(this);
        Display.getDisplay(this).setCurrent(form);
        System.out.println("shown " + form.isShown());
        System.out.println("format " + com.velto.mid.impl.ujx.ui.DeviceInfo.dateFormatInUse);
    }
    public void itemStateChanged(Item item) {
        if (item == gauge) System.out.println("gauge " + gauge.getValue());
        if (item == date) System.out.println("date " + date.getDate().getTime() / 86400000L);
    }
    int backs;
    public void commandAction(Command c, Displayable d) {
        System.out.println("command " + c.getLabel() + " " + (d == form) + " " + (Display.getDisplay(this).getCurrent() == form));
        // Back takes a command away each time: three, then two are left.
        if (c == back) {
            backs++;
            if (backs == 1) form.removeCommand(stop);
            if (backs == 2) form.removeCommand(help);
            System.out.println("back " + backs);
        }
    }
    protected void pauseApp() {}
    protected void destroyApp(boolean u) {}
}
)java";

TEST(ScreenForm, KeysMoveFocusChangeItemsScrollAndReachOptions) {
    RunProbe("FormProbe", kFormProbe, {}, [](ScreenRun& run) {
        ASSERT_TRUE(run.UntilPrinted("shown true")) << run.Out();
        ASSERT_TRUE(run.Until([&] { return run.Scroll() == 0; })) << "the long form's first paint reports its position";

        // Four commands: the most important on the left, Options on the right.
        EXPECT_EQ(Utf8(run.Label(0)), "Ok");
        EXPECT_EQ(Utf8(run.Label(2)), "Options");

        // The focus starts on the gauge: right up to its maximum (a step
        // beyond changes nothing), then left.
        run.Key(-4);
        ASSERT_TRUE(run.UntilPrinted("gauge 3")) << run.Out();
        run.Key(-4);
        run.Key(-3);
        ASSERT_TRUE(run.UntilPrinted("gauge 2")) << run.Out();
        EXPECT_EQ(run.Out().find("gauge 4"), std::string::npos) << run.Out();
        EXPECT_LT(run.At("gauge 3"), run.At("gauge 2"));

        // Down to the date; select edits its first part, up adds a day,
        // select ends the edit and the listener hears it.
        run.Key(-2);
        run.Key(-5);
        run.Key(-1);
        run.Key(-5);
        // The first part in the phone's date format: the month (a month
        // of 31 days on), the year (365 days on) or the day.
        const std::string date = run.Printed("format 1") || run.Printed("format 17") ? "date 396"
                                 : run.Printed("format 2")                           ? "date 730"
                                                                                     : "date 366";
        ASSERT_TRUE(run.UntilPrinted(date)) << run.Out();

        // Down scrolls through the lines to the end (100), up a line back.
        // Each press moves the position; the next key goes once it has.
        for (int i = 0; i < 60 && run.Scroll() != 100; ++i) {
            const std::int32_t before = run.Scroll();
            run.Key(-2);
            ASSERT_TRUE(run.Until([&] { return run.Scroll() != before; })) << i << " " << before << run.Out() << [&] {
                std::string all;
                for (const ui_test::Notification& n : run.Notes(JAM_NOTIFY_SCROLL_NUMBER)) all += " " + std::to_string(n.word[0]);
                return all;
            }();
        }
        ASSERT_EQ(run.Scroll(), 100) << run.Out();
        std::int32_t last = -1;
        for (const ui_test::Notification& n : run.Notes(JAM_NOTIFY_SCROLL_NUMBER)) {
            EXPECT_GT(n.word[0], last) << "scrolling down only grows the number";
            last = n.word[0];
        }
        run.Key(-1);
        ASSERT_TRUE(run.Until([&] { return run.Scroll() < 100 && run.Scroll() > 0; })) << run.Scroll();

        // Options: the other commands, most important first; down to the
        // second, select fires it on the form, shown again first.
        run.Key(-7);
        ASSERT_TRUE(run.Until([&] { return Utf8(run.Label(0)) == "Select"; })) << run.Out();
        EXPECT_EQ(Utf8(run.Label(2)), "Back");
        run.Key(-2);
        run.Key(-5);
        ASSERT_TRUE(run.UntilPrinted("command Help true true")) << run.Out();
        EXPECT_EQ(Utf8(run.Label(2)), "Options");
        // Options and back leaves the form without a command; the left
        // soft key fires Ok, the left one in the options the first option.
        run.Key(-7);
        ASSERT_TRUE(run.Until([&] { return Utf8(run.Label(2)) == "Back"; })) << run.Out();
        run.Key(-7);
        ASSERT_TRUE(run.Until([&] { return Utf8(run.Label(2)) == "Options"; })) << run.Out();
        run.Key(-6);
        ASSERT_TRUE(run.UntilPrinted("command Ok true true")) << run.Out();
        run.Key(-7);
        ASSERT_TRUE(run.Until([&] { return Utf8(run.Label(2)) == "Back"; })) << run.Out();
        run.Key(-6);
        ASSERT_TRUE(run.UntilPrinted("back 1")) << run.Out();
        EXPECT_EQ(run.Out().find("command Stop"), std::string::npos) << run.Out();
        // Three commands still have the options (Back and Help in them);
        // with two both soft keys take a command.
        EXPECT_EQ(Utf8(run.Label(2)), "Options");
        run.Key(-7);
        ASSERT_TRUE(run.Until([&] { return Utf8(run.Label(2)) == "Back"; })) << run.Out();
        run.Key(-5);
        ASSERT_TRUE(run.UntilPrinted("back 2")) << run.Out();
        ASSERT_TRUE(run.Until([&] { return Utf8(run.Label(2)) == "Back" && Utf8(run.Label(0)) == "Ok"; })) << run.Out();
        run.Key(-7);
        ASSERT_TRUE(run.UntilPrinted("back 3")) << run.Out();
        EXPECT_EQ(Utf8(run.Label(0)), "Ok");
    });
}

// ---- What the items and the form refuse ----

const char kChecks[] = R"java(
import javax.microedition.lcdui.*;
public class FormChecks {
    static String t(Runnable r) {
        try {
            r.run();
            return "ok";
        } catch (RuntimeException e) {
            String n = e.getClass().getName();
            return n.substring(n.lastIndexOf('.') + 1);
        }
    }
    public static int run() {
        final Form f = new Form("F");
        final StringItem s = new StringItem("a", "b");
        System.out.println("append " + t(new Runnable() { public void run() { f.append(s); } }) + " "
            + t(new Runnable() { public void run() { f.append(s); } }) + " "
            + t(new Runnable() { public void run() { new Form("G").append(s); } }) + " "
            + t(new Runnable() { public void run() { f.append((Item) null); } }));
        System.out.println("insert " + t(new Runnable() { public void run() { f.insert(2, new StringItem(null, "x")); } }) + " "
            + t(new Runnable() { public void run() { f.insert(1, new StringItem(null, "y")); } }) + " "
            + t(new Runnable() { public void run() { f.insert(-1, new StringItem(null, "z")); } }) + " " + f.size()
            + " " + ((StringItem) f.get(1)).getText());
        System.out.println("get " + t(new Runnable() { public void run() { f.get(2); } }) + " "
            + t(new Runnable() { public void run() { f.get(1); } }));
        f.delete(0);
        System.out.println("delete " + f.size() + " " + t(new Runnable() { public void run() { new Form("H").append(s); } }) + " "
            + t(new Runnable() { public void run() { f.delete(1); } }));
        System.out.println("gauge " + t(new Runnable() { public void run() { new Gauge(null, false, 0, 0); } }) + " "
            + new Gauge(null, false, 1, 5).getValue() + " " + new Gauge(null, false, 4, -1).getValue() + " "
            + t(new Runnable() { public void run() { new Gauge(null, true, 3, 3).setMaxValue(0); } }));
        final Gauge g = new Gauge(null, true, 5, 5);
        g.setMaxValue(2);
        System.out.println("max " + g.getValue() + " " + g.getMaxValue());
        System.out.println("date " + t(new Runnable() { public void run() { new DateField(null, 0); } }) + " "
            + t(new Runnable() { public void run() { new DateField(null, 4); } }) + " "
            + t(new Runnable() { public void run() { new DateField(null, DateField.DATE_TIME); } }) + " "
            + (new DateField(null, DateField.TIME).getDate() == null));
        final Image mutable = Image.createImage(4, 4);
        System.out.println("image " + t(new Runnable() { public void run() { new ImageItem(null, mutable, 0, null); } }) + " "
            + t(new Runnable() { public void run() { new ImageItem(null, Image.createImage(mutable), 0x303, null); } }) + " "
            + t(new Runnable() { public void run() { new ImageItem(null, null, 0x400, null); } }) + " "
            + t(new Runnable() { public void run() { new ImageItem(null, null, 4, null); } }));
        final TextField tf = new TextField("T", "12", 3, TextField.NUMERIC);
        System.out.println("text " + t(new Runnable() { public void run() { tf.insert("3", 5); } }) + " " + tf.getString() + " "
            + t(new Runnable() { public void run() { tf.insert("4", 0); } }) + " "
            + t(new Runnable() { public void run() { tf.setString("ab"); } }) + " " + tf.getString());
        return 0;
    }
}
)java";

TEST(ScreenForm, ItemsAndFormRefuseWhatMidpRefuses) {
    std::string error;
    const std::string classes = ui_test::CompileJava({{"FormChecks", kChecks}}, &error);
    ASSERT_FALSE(classes.empty()) << error;
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        const ui_test::JavaRun r = ui_test::RunStatic(classes, "FormChecks", "run");
        ASSERT_TRUE(r.finished()) << r;
        const std::vector<std::string> want = {
            // An item is in one form at a time.
            "append ok IllegalStateException IllegalStateException NullPointerException",
            // insert at size fits, one beyond does not.
            "insert IndexOutOfBoundsException ok IndexOutOfBoundsException 2 y",
            "get IndexOutOfBoundsException ok",
            // A deleted item is free for another form.
            "delete 1 ok IndexOutOfBoundsException",
            // A maximum of 1 is the least; values are kept within range.
            "gauge IllegalArgumentException 1 0 IllegalArgumentException",
            "max 2 2",
            "date IllegalArgumentException IllegalArgumentException ok true",
            "image IllegalArgumentException ok IllegalArgumentException IllegalArgumentException",
            "text ok 123 IllegalArgumentException IllegalArgumentException 123",
        };
        EXPECT_EQ(r.lines, want) << r;
    }), 0);
}

// ---- callSerially from serial work ----

// Work that queues itself again at every run; the repaint it asked for and
// the keys still come.
const char kSerial[] = R"java(
import javax.microedition.midlet.*;
import javax.microedition.lcdui.*;
public class SerialProbe extends MIDlet implements Runnable {
    Display display;
    Pad pad;
    int runs;
    class Pad extends Canvas {
        protected void paint(Graphics g) {
            System.out.println("paint " + (runs > 0));
        }
        protected void keyPressed(int k) {
            System.out.println("key " + k);
        }
    }
    protected void startApp() {
        if (display != null) return;
        display = Display.getDisplay(this);
        pad = new Pad();
        display.setCurrent(pad);
        display.callSerially(this);
    }
    public void run() {
        runs++;
        if (runs == 1) pad.repaint();
        display.callSerially(this);
    }
    protected void pauseApp() {}
    protected void destroyApp(boolean u) {}
}
)java";

TEST(ScreenForm, SerialWorkThatQueuesItselfLetsPaintsAndKeysThrough) {
    RunProbe("SerialProbe", kSerial, {}, [](ScreenRun& run) {
        ASSERT_TRUE(run.UntilPrinted("paint true")) << run.Out();
        run.Key('5');
        ASSERT_TRUE(run.UntilPrinted("key 53")) << run.Out();
    });
}

// ---- The golden frames of a form with every kind of item ----

const char kGoldenForm[] = R"java(
import javax.microedition.midlet.*;
import javax.microedition.lcdui.*;
import java.util.Date;
import java.util.TimeZone;
public class GoldenForm extends MIDlet {
    Form form;
    protected void startApp() {
        if (form != null) return;
        form = new Form("Details");
        form.append(new StringItem(null, "Ada, at home"));
        form.append(new TextField("Phone", "+4412345", 12, TextField.PHONENUMBER));
        DateField born = new DateField("Born", DateField.DATE, TimeZone.getTimeZone("GMT"));
        // 10 December 2015.
        born.setDate(new Date(16779L * 86400000L));
        form.append(born);
        form.append(new Gauge("Volume", false, 10, 7));
        ChoiceGroup size = new ChoiceGroup("Size", Choice.EXCLUSIVE, new String[] {"Small", "Large"}, null);
        size.setSelectedIndex(1, true);
        form.append(size);
        try {
            form.append(new ImageItem(null, Image.createImage("/logo.png"), ImageItem.LAYOUT_CENTER, "logo"));
        } catch (java.io.IOException e) {
            System.out.println("no logo " + e);
        }
        form.addCommand(new Command("Save", Command.OK, 1));
        form.addCommand(new Command("Back", Command.BACK, 2));
        Display.getDisplay(this).setCurrent(form);
        System.out.println("shown " + form.size());
    }
    protected void pauseApp() {}
    protected void destroyApp(boolean u) {}
}
)java";

// Written by the JDK's image writer: 24 x 16, red, green and blue bands
// with a black frame.
const char kLogoMaker[] = R"(
import java.awt.image.BufferedImage;
import java.io.File;
import javax.imageio.ImageIO;

public class MakeLogo {
    public static void main(String[] args) throws Exception {
        BufferedImage img = new BufferedImage(24, 16, BufferedImage.TYPE_INT_RGB);
        int[] bands = {0xFF0000, 0x00A000, 0x0000FF};
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 24; x++) {
                boolean frame = x == 0 || y == 0 || x == 23 || y == 15;
                img.setRGB(x, y, frame ? 0 : bands[x / 8]);
            }
        }
        ImageIO.write(img, "png", new File(args[0]));
    }
}
)";

bool MakeLogo(const std::string& out) {
    const fs::path dir = fs::path(out).parent_path().parent_path() / "logo-maker";
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::ofstream(dir / "MakeLogo.java") << kLogoMaker;
    const std::string bin = R740_JDK_BIN;
    const std::string compile = bin + "/javac -nowarn -d '" + dir.string() + "' '" + (dir / "MakeLogo.java").string() + "'";
    const std::string run = bin + "/java -Djava.awt.headless=true -cp '" + dir.string() + "' MakeLogo '" + out + "'";
    return std::system(compile.c_str()) == 0 && std::system(run.c_str()) == 0 && fs::exists(out);
}

TEST(ScreenForm, GoldenFramesOfAFormWithEveryItem) {
    const auto logo = [](const std::string& classes) { return MakeLogo(classes + "/logo.png"); };
    RunProbe("GoldenForm", kGoldenForm, logo, [](ScreenRun& run) {
        ASSERT_TRUE(run.UntilPrinted("shown 6")) << run.Out();
        // The top: the text, the focused phone number, the date, the gauge.
        ASSERT_TRUE(run.Until([&] { return run.Scroll() == 0 && java_display_repaint_count() > 0; })) << run.Out();
        EXPECT_TRUE(golden::MatchesGolden("screen_form_top", gdi_lcd_disp));
        // Down to the end: the choice group and the centred image.
        for (int i = 0; i < 30 && run.Scroll() != 100; ++i) {
            const std::uint32_t frames = java_display_repaint_count();
            run.Key(-2);
            ASSERT_TRUE(run.UntilRepaint(frames)) << i << run.Out();
        }
        ASSERT_EQ(run.Scroll(), 100) << run.Out();
        EXPECT_TRUE(golden::MatchesGolden("screen_form_end", gdi_lcd_disp));
        EXPECT_EQ(run.Out().find("no logo"), std::string::npos) << run.Out();
    });
}

}  // namespace

}  // namespace screen_form_test
