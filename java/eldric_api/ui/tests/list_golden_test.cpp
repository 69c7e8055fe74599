// The element screens as the user meets them: a MIDlet compiled at test
// time runs as a suite of the application manager on the real display
// bridge and shows, one after the other, an implicit List with icons (the
// highlight moved down, select fires SELECT_COMMAND), an exclusive and a
// multiple List (the selection changed with the keys), a List longer than
// the screen scrolled by its highlight (and the scroll number), an Alert with an
// image that waits for its dismiss command and then shows the screen it
// was given, and a List with a Ticker stepped through the ticker's test
// hook, then stepping on its own timer. Each frame equals its golden
// picture; the images are PNG files the JDK's image writer makes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <unistd.h>

#include "gdi.h"
#include "golden.h"
#include "jam.h"
#include "java_display.h"
#include "kvm.h"
#include "kvm_port.h"
#include "ui_natives.h"
#include "ui_natives_support.h"
#include "uilayout.h"

namespace list_golden_test {

namespace {

namespace fs = std::filesystem;

const char kMidlet[] = R"(
import javax.microedition.lcdui.*;
import javax.microedition.midlet.MIDlet;

public class ListMidlet extends MIDlet implements CommandListener {
    private Display display;
    private final Command done = new Command("Done", Command.SCREEN, 1);
    private final Command next = new Command("Next", Command.SCREEN, 2);
    private final Command step = new Command("Step", Command.SCREEN, 1);
    private final Command run = new Command("Run", Command.SCREEN, 2);
    private List implicit, exclusive, multiple, longer, news;
    private int steps;
    private boolean running;

    private void say(final String s) {
        // After the events already waiting: the paints they asked for.
        display.callSerially(new Runnable() {
            public void run() {
                System.out.println(s);
            }
        });
    }

    private static String flags(Choice c) {
        boolean[] f = new boolean[c.size()];
        c.getSelectedFlags(f);
        String s = "";
        for (int i = 0; i < f.length; i++) {
            s += f[i] ? "1" : "0";
        }
        return s;
    }

    private List list(String title, int type, String[] items, Image[] icons) {
        List l = new List(title, type, items, icons);
        l.addCommand(done);
        l.addCommand(next);
        l.setCommandListener(this);
        return l;
    }

    protected void startApp() {
        display = Display.getDisplay(this);
        Image icon;
        Image picture;
        try {
            icon = Image.createImage("/icon.png");
            picture = Image.createImage("/picture.png");
        } catch (java.io.IOException e) {
            System.out.println("no images");
            return;
        }
        implicit = list("Implicit", Choice.IMPLICIT, new String[] {"Inbox", "Outbox", "Drafts", "A long element name cut"},
                        new Image[] {icon, icon, null, icon});
        exclusive = list("Exclusive", Choice.EXCLUSIVE, new String[] {"Red", "Green", "Blue"}, null);
        multiple = list("Multiple", Choice.MULTIPLE, new String[] {"Sound", "Vibra", "Light", "Keylock"}, null);
        longer = list("Long", Choice.IMPLICIT, new String[0], null);
        for (int i = 1; i <= 15; i++) {
            longer.append("Item " + i, null);
        }
        news = new List("News", Choice.IMPLICIT, new String[] {"Sport", "Weather"}, null);
        news.addCommand(step);
        news.addCommand(run);
        news.setCommandListener(this);
        alert = new Alert("Notice", "Your settings were saved.", picture, AlertType.CONFIRMATION);
        alert.setTimeout(Alert.FOREVER);
        display.setCurrent(implicit);
        say("shown implicit");
    }

    private Alert alert;

    public void commandAction(Command c, Displayable d) {
        if (c == List.SELECT_COMMAND) {
            say("select " + ((List) d).getSelectedIndex() + " " + ((List) d).getString(((List) d).getSelectedIndex()));
        } else if (c == done) {
            say("done " + ((List) d).getTitle() + " " + flags((List) d) + " " + ((List) d).getSelectedIndex());
        } else if (c == next && d == implicit) {
            display.setCurrent(exclusive);
            say("shown exclusive");
        } else if (c == next && d == exclusive) {
            display.setCurrent(multiple);
            say("shown multiple");
        } else if (c == next && d == multiple) {
            display.setCurrent(longer);
            say("shown long");
        } else if (c == next && d == longer) {
            ListTestHook.manual(true);
            news.setTicker(new Ticker("Tickers run across the top of the screen"));
            display.setCurrent(alert, news);
            say("shown alert " + (display.getCurrent() == alert));
        } else if (c == step && running) {
            // A timed alert ends by itself into the screen it was given.
            Alert timed = new Alert("Timed", "Gone soon", null, AlertType.INFO);
            timed.setTimeout(300);
            display.setCurrent(timed, exclusive);
            new Thread() {
                public void run() {
                    for (int i = 0; i < 3000 && !exclusive.isShown(); i++) {
                        try {
                            Thread.sleep(20);
                        } catch (InterruptedException e) {
                        }
                    }
                    System.out.println("timed alert ended " + exclusive.isShown());
                    // A time-out set while the alert shows starts it anew:
                    // one that waited for the user ends by itself.
                    Alert changed = new Alert("Changed", "Goes after all", null, AlertType.INFO);
                    changed.setTimeout(Alert.FOREVER);
                    display.setCurrent(changed, multiple);
                    for (int i = 0; i < 3000 && !changed.isShown(); i++) {
                        try {
                            Thread.sleep(20);
                        } catch (InterruptedException e) {
                        }
                    }
                    changed.setTimeout(300);
                    for (int i = 0; i < 3000 && !multiple.isShown(); i++) {
                        try {
                            Thread.sleep(20);
                        } catch (InterruptedException e) {
                        }
                    }
                    System.out.println("changed alert ended " + multiple.isShown());
                }
            }.start();
        } else if (c == step) {
            steps++;
            ListTestHook.step();
            say("stepped " + steps + " " + (display.getCurrent() == news));
        } else if (c == run) {
            ListTestHook.manual(false);
            running = true;
            say("running");
        }
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
)";

// The ticker's test hook, as a class of the library's package.
const char kHook[] = R"(
package javax.microedition.lcdui;

public class ListTestHook {
    public static void manual(boolean on) {
        Ticker.setManualStepping(on);
    }

    public static void step() {
        Ticker.stepShown();
    }
}
)";

// Two ChoiceGroups of a Form, changed with the keys; the form's listener
// hears each change.
const char kGroupMidlet[] = R"(
import javax.microedition.lcdui.*;
import javax.microedition.midlet.MIDlet;

public class GroupMidlet extends MIDlet implements ItemStateListener, CommandListener {
    private Display display;
    private ChoiceGroup size, extras;

    private void say(final String s) {
        display.callSerially(new Runnable() {
            public void run() {
                System.out.println(s);
            }
        });
    }

    protected void startApp() {
        display = Display.getDisplay(this);
        Form f = new Form("Order");
        size = new ChoiceGroup("Size", Choice.EXCLUSIVE, new String[] {"Small", "Medium", "Large"}, null);
        extras = new ChoiceGroup("Extras", Choice.MULTIPLE, new String[] {"Milk", "Sugar"}, null);
        f.append(size);
        f.append(extras);
        f.setItemStateListener(this);
        f.addCommand(new Command("Done", Command.SCREEN, 1));
        f.setCommandListener(this);
        display.setCurrent(f);
        say("shown form");
    }

    public void itemStateChanged(Item item) {
        ChoiceGroup g = (ChoiceGroup) item;
        boolean[] flags = new boolean[g.size()];
        g.getSelectedFlags(flags);
        String s = "";
        for (int i = 0; i < flags.length; i++) {
            s += flags[i] ? "1" : "0";
        }
        System.out.println("changed " + g.getLabel() + " " + s + " " + g.getSelectedIndex());
    }

    public void commandAction(Command c, Displayable d) {
        say("done " + size.getSelectedIndex() + " " + extras.isSelected(0) + " " + extras.isSelected(1));
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
)";

// A ChoiceGroup grows while the focus is below it: moving up into it
// highlights its last row, the one next to where the focus came from.
const char kEnterMidlet[] = R"(
import javax.microedition.lcdui.*;
import javax.microedition.midlet.MIDlet;

public class EnterMidlet extends MIDlet implements ItemStateListener {
    private ChoiceGroup size, extras;

    protected void startApp() {
        Form f = new Form("Order");
        size = new ChoiceGroup("Size", Choice.EXCLUSIVE, new String[] {"Small", "Medium", "Large"}, null);
        extras = new ChoiceGroup("Extras", Choice.MULTIPLE, new String[] {"Milk"}, null);
        f.append(size);
        f.append(extras);
        f.setItemStateListener(this);
        Display.getDisplay(this).setCurrent(f);
        System.out.println("shown form");
    }

    public void itemStateChanged(Item item) {
        if (item == extras) {
            size.append("Huge", null);
            System.out.println("appended");
        } else {
            // Once the change is painted.
            final String s = "changed Size " + size.getSelectedIndex();
            Display.getDisplay(this).callSerially(new Runnable() {
                public void run() {
                    System.out.println(s);
                }
            });
        }
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
)";

const char kPngMaker[] = R"(
import java.awt.Color;
import java.awt.Graphics2D;
import java.awt.image.BufferedImage;
import java.io.File;
import javax.imageio.ImageIO;

public class MakeImages {
    public static void main(String[] args) throws Exception {
        // An envelope icon.
        BufferedImage icon = new BufferedImage(12, 10, BufferedImage.TYPE_INT_RGB);
        Graphics2D g = icon.createGraphics();
        g.setColor(new Color(0xF0D070));
        g.fillRect(0, 0, 12, 10);
        g.setColor(new Color(0x604000));
        g.drawRect(0, 0, 11, 9);
        g.drawLine(0, 0, 6, 5);
        g.drawLine(11, 0, 6, 5);
        g.dispose();
        ImageIO.write(icon, "png", new File(args[0], "icon.png"));
        // A green disc with a white tick, on transparency.
        BufferedImage pic = new BufferedImage(32, 32, BufferedImage.TYPE_INT_ARGB);
        g = pic.createGraphics();
        g.setColor(new Color(0x20A040));
        g.fillOval(0, 0, 31, 31);
        g.setColor(Color.WHITE);
        g.fillPolygon(new int[] {7, 13, 25, 22, 13, 10}, new int[] {16, 23, 10, 7, 18, 13}, 6);
        g.dispose();
        ImageIO.write(pic, "png", new File(args[0], "picture.png"));
    }
}
)";

// Writes icon.png and picture.png into the classes folder (each written
// aside first and renamed, as other test processes may pack the folder).
bool MakeImages(const std::string& classes) {
    const fs::path dir = fs::path(classes).parent_path() / ("list-images-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::ofstream(dir / "MakeImages.java") << kPngMaker;
    const std::string bin = R740_JDK_BIN;
    const std::string compile =
        bin + "/javac -nowarn -d '" + dir.string() + "' '" + (dir / "MakeImages.java").string() + "'";
    const std::string run =
        bin + "/java -Djava.awt.headless=true -cp '" + dir.string() + "' MakeImages '" + dir.string() + "'";
    if (std::system(compile.c_str()) != 0 || std::system(run.c_str()) != 0) return false;
    for (const char* name : {"icon.png", "picture.png"}) {
        fs::rename(dir / name, fs::path(classes) / name, ec);
        if (ec) return false;
    }
    fs::remove_all(dir, ec);
    return true;
}

// The hook class, bound as a class of the library in every VM the port starts.
std::string g_hook;

void NativesWithHook(kvm::Options& o) {
    eldric_ui_natives_add(o);
    o.system_classes.push_back({"javax/microedition/lcdui/ListTestHook",
                                reinterpret_cast<const std::uint8_t*>(g_hook.data()),
                                static_cast<std::uint32_t>(g_hook.size())});
}

// Drives the running suite as the Java widget does (each layout change
// selects its zone, the suite is in the foreground) and collects what the
// MIDlet printed.
class Driver {
public:
    explicit Driver(ui_test::RunningSuite& running) : running_(running) {}

    bool Until(const std::function<bool()>& done, const std::string& what) {
        const bool ok = running_.Run(
            [&] {
                const auto& notes = running_.notifications();
                for (; seen_ < notes.size(); ++seen_) {
                    if (notes[seen_].type == JAM_NOTIFY_LAYOUT) {
                        java_display_zone_select(JAVA_DISPLAY_HANDLE, static_cast<std::uint32_t>(notes[seen_].word[0]));
                        running_.Key(4, 0);
                    }
                }
                out_ += running_.TakeConsole();
                return done();
            },
            60000);
        EXPECT_TRUE(ok) << "waiting for " << what << "; console: " << out_;
        return ok;
    }
    bool Printed(const std::string& line) const { return ("\n" + out_).find("\n" + line + "\n") != std::string::npos; }
    bool UntilPrinted(const std::string& line) {
        return Until([&] { return Printed(line); }, "\"" + line + "\"");
    }
    void Press(std::int32_t key) {
        running_.Key(1, key);
        running_.Key(3, key);
    }
    const std::string& out() const { return out_; }

private:
    ui_test::RunningSuite& running_;
    std::size_t seen_ = 0;
    std::string out_;
};

// The value of the latest notification of the type, or `none`.
std::int32_t LastNote(ui_test::RunningSuite& running, int type, std::int32_t none) {
    std::int32_t v = none;
    for (const ui_test::Notification& n : running.notifications())
        if (n.type == type) v = n.word[0];
    return v;
}

// The latest text of the left soft key's label.
std::u16string LeftLabel(ui_test::RunningSuite& running) {
    std::u16string label;
    for (const ui_test::Notification& n : running.notifications())
        if (n.type == JAM_NOTIFY_SOFT_LABEL && n.word[0] == 0) label.assign(n.text.begin(), n.text.end());
    return label;
}

// Runs the suite on the test view of the bridge over a white LCD, the
// phone's animations loaded and the VM given `natives` (the library's when
// null); `drive` plays the user.
void RunOnLcd(const ui_test::Suite& suite, void (*natives)(kvm::Options&),
              const std::function<void(ui_test::RunningSuite&, Driver&)>& drive) {
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        if (natives) kvm_port_natives_source_set(natives);
        std::memset(gdi_lcd_disp.pixels, 0xFF, GDI_LCD_BYTES);
        ASSERT_EQ(uilayout_animations_load(1), 1);
        ASSERT_EQ(java_display_test_open(JAVA_ZONE{0, 0, 128, 128}), JAVA_DISPLAY_HANDLE);
        {
            ui_test::RunningSuite running(suite);
            ASSERT_TRUE(running.ok()) << running.start_result();
            Driver d(running);
            drive(running, d);
        }
        java_display_test_close();
    }), 0);
}

constexpr std::int32_t kUp = -1, kDown = -2, kSelect = -5, kSoftLeft = -6, kSoftRight = -7;

TEST(ListGolden, ListsAlertAndTickerAsTheUserMeetsThem) {
    std::string error;
    const std::string classes =
        ui_test::CompileJava({{"ListMidlet", kMidlet}, {"javax/microedition/lcdui/ListTestHook", kHook}}, &error);
    ASSERT_FALSE(classes.empty()) << error;
    {
        std::ifstream in(fs::path(classes) / "javax/microedition/lcdui/ListTestHook.class", std::ios::binary);
        g_hook.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_FALSE(g_hook.empty());
    ASSERT_TRUE(MakeImages(classes));
    const ui_test::Suite suite = ui_test::PackSuite(classes, "ListMidlet");
    ASSERT_FALSE(suite.jar.empty());
    RunOnLcd(suite, NativesWithHook, [](ui_test::RunningSuite& running, Driver& d) {
        // Implicit: the highlight follows the keys and takes the
        // selection; select fires SELECT_COMMAND.
        ASSERT_TRUE(d.UntilPrinted("shown implicit"));
        d.Press(kDown);
        d.Press(kDown);
        d.Press(kUp);
        d.Press(kSelect);
        ASSERT_TRUE(d.UntilPrinted("select 1 Outbox"));
        EXPECT_TRUE(golden::MatchesGolden("list_implicit", gdi_lcd_disp));

        // Exclusive: the first element starts selected; select moves the
        // selection to the highlighted one.
        d.Press(kSoftRight);
        ASSERT_TRUE(d.UntilPrinted("shown exclusive"));
        d.Press(kDown);
        d.Press(kDown);
        d.Press(kSelect);
        d.Press(kSoftLeft);
        ASSERT_TRUE(d.UntilPrinted("done Exclusive 001 2"));
        EXPECT_TRUE(golden::MatchesGolden("list_exclusive", gdi_lcd_disp));

        // Multiple: select turns marks on and off, past the last row the
        // highlight stays.
        d.Press(kSoftRight);
        ASSERT_TRUE(d.UntilPrinted("shown multiple"));
        d.Press(kSelect);
        d.Press(kDown);
        d.Press(kSelect);
        d.Press(kSelect);
        d.Press(kDown);
        d.Press(kDown);
        d.Press(kDown);
        d.Press(kSelect);
        d.Press(kSoftLeft);
        ASSERT_TRUE(d.UntilPrinted("done Multiple 1001 -1"));
        EXPECT_TRUE(golden::MatchesGolden("list_multiple", gdi_lcd_disp));

        // A list longer than the screen scrolls with the highlight; the
        // phone hears how far (in percent).
        d.Press(kSoftRight);
        ASSERT_TRUE(d.UntilPrinted("shown long"));
        for (int i = 0; i < 9; ++i) d.Press(kDown);
        d.Press(kSoftLeft);
        ASSERT_TRUE(d.UntilPrinted("done Long 000000000100000 9"));
        EXPECT_TRUE(golden::MatchesGolden("list_scrolled", gdi_lcd_disp));
        EXPECT_EQ(LastNote(running, JAM_NOTIFY_SCROLL_NUMBER, -1), 41);

        // The alert waits (FOREVER) with its dismiss command ("OK", the
        // phone's text) on the left soft key; it ends into the screen it
        // was given.
        d.Press(kSoftRight);
        ASSERT_TRUE(d.UntilPrinted("shown alert true"));
        EXPECT_TRUE(golden::MatchesGolden("list_alert", gdi_lcd_disp));
        EXPECT_EQ(LeftLabel(running), u"OK");
        d.Press(kSoftLeft);

        // The ticker at two steps of the hook.
        d.Press(kSoftLeft);
        ASSERT_TRUE(d.UntilPrinted("stepped 1 true"));
        EXPECT_TRUE(golden::MatchesGolden("list_ticker_step1", gdi_lcd_disp));
        d.Press(kSoftLeft);
        ASSERT_TRUE(d.UntilPrinted("stepped 2 true"));
        EXPECT_TRUE(golden::MatchesGolden("list_ticker_step2", gdi_lcd_disp));
        const std::string step2(reinterpret_cast<const char*>(gdi_lcd_disp.pixels), GDI_LCD_BYTES);

        // On its own timer it goes on stepping: the screen repaints with
        // no key pressed.
        d.Press(kSoftRight);
        ASSERT_TRUE(d.UntilPrinted("running"));
        const std::uint32_t before = java_display_repaint_count();
        EXPECT_TRUE(d.Until([&] { return java_display_repaint_count() >= before + 3; }, "the ticker's own steps"));
        EXPECT_NE(std::string(reinterpret_cast<const char*>(gdi_lcd_disp.pixels), GDI_LCD_BYTES), step2)
            << "the ticker moved on";
        d.Press(kSoftLeft);
        EXPECT_TRUE(d.UntilPrinted("timed alert ended true"));
        EXPECT_TRUE(d.UntilPrinted("changed alert ended true"));
    });
}

TEST(ListGolden, ChoiceGroupsOfAFormTakeTheKeys) {
    std::string error;
    const std::string classes = ui_test::CompileJava({{"GroupMidlet", kGroupMidlet}}, &error);
    ASSERT_FALSE(classes.empty()) << error;
    const ui_test::Suite suite = ui_test::PackSuite(classes, "GroupMidlet");
    ASSERT_FALSE(suite.jar.empty());
    RunOnLcd(suite, nullptr, [](ui_test::RunningSuite&, Driver& d) {
        ASSERT_TRUE(d.UntilPrinted("shown form"));
        // Inside the exclusive group: down to "Large", select.
        d.Press(kDown);
        d.Press(kDown);
        d.Press(kSelect);
        ASSERT_TRUE(d.UntilPrinted("changed Size 001 2"));
        // Past its last row the focus goes on to the multiple group.
        d.Press(kDown);
        d.Press(kDown);
        d.Press(kSelect);
        ASSERT_TRUE(d.UntilPrinted("changed Extras 01 -1"));
        d.Press(kUp);
        d.Press(kSelect);
        ASSERT_TRUE(d.UntilPrinted("changed Extras 11 -1"));
        d.Press(kSelect);
        d.Press(kSoftLeft);
        ASSERT_TRUE(d.UntilPrinted("done 2 false true"));
        EXPECT_EQ(d.out().find("changed Size 010"), std::string::npos) << "moving the highlight changes nothing";
        EXPECT_TRUE(golden::MatchesGolden("list_choicegroups", gdi_lcd_disp));
    });
}

TEST(ListGolden, MovingUpIntoAChoiceGroupHighlightsItsLastRow) {
    std::string error;
    const std::string classes = ui_test::CompileJava({{"EnterMidlet", kEnterMidlet}}, &error);
    ASSERT_FALSE(classes.empty()) << error;
    const ui_test::Suite suite = ui_test::PackSuite(classes, "EnterMidlet");
    ASSERT_FALSE(suite.jar.empty());
    RunOnLcd(suite, nullptr, [](ui_test::RunningSuite&, Driver& d) {
        ASSERT_TRUE(d.UntilPrinted("shown form"));
        // Through the group's rows to the item below it, where select makes
        // the MIDlet add a fourth row to the group.
        d.Press(kDown);
        d.Press(kDown);
        d.Press(kDown);
        d.Press(kSelect);
        ASSERT_TRUE(d.UntilPrinted("appended"));
        // Up into the group: on "Huge"; select takes it.
        d.Press(kUp);
        d.Press(kSelect);
        ASSERT_TRUE(d.UntilPrinted("changed Size 3"));
        EXPECT_TRUE(golden::MatchesGolden("list_choicegroup_entered", gdi_lcd_disp));
    });
}

}  // namespace

}  // namespace list_golden_test
