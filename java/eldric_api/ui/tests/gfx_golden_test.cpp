// A MIDlet compiled at test time draws every Graphics primitive (MIDP's and
// the phone's own) in several colours: solid and dotted lines, rectangles,
// rounded rectangles, ovals and arcs with negative angles, triangles and
// polygons, a blended fill, pixmaps and pixel arrays turned by rotation
// codes, strings in the three fonts with underline and a cut line of text,
// a PNG image with alpha made by the JDK's image writer and a built-in
// picture. It runs as a suite of the application manager on the real
// display bridge; the LCD after its first frame equals the golden picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "gdi.h"
#include "golden.h"
#include "jam.h"
#include "java_display.h"
#include "ui_natives_support.h"
#include "uilayout.h"

namespace gfx_golden_test {

namespace {

namespace fs = std::filesystem;

// Runs one Java MIDlet from source text to a finished frame and compares the LCD with a stored
// picture. The test compiles kMidlet, has MakePng put alpha.png among its classes and packs both
// as a suite, so the image has to exist before packing. On a phone task it then prepares the LCD,
// the animations and the display bridge, starts the suite, and answers its layout notifications
// until a repaint is counted. The MIDlet reports back through its console, where the last line of
// paint prints "painted" and a missing image or picture prints a line starting with "no p".
const char kMidlet[] = R"(
import javax.microedition.lcdui.*;
import javax.microedition.midlet.MIDlet;
import com.velto.mid.impl.ujx.ui.ImageDatabase;
import com.velto.mid.impl.ujx.ui.gdi.Pixmap;
import com.velto.mid.impl.ujx.ui.gdi.TextLine;

public class GoldenMidlet extends MIDlet {

    protected void startApp() {
        Display.getDisplay(this).setCurrent(new GoldenCanvas());
    }
    protected void pauseApp() {
    }
    protected void destroyApp(boolean unconditional) {
    }
}

class GoldenCanvas extends Canvas {
    static short s(int v) {
        return (short) v;
    }

    protected void paint(Graphics g) {
        g.setColor(0xFFFFFF);
        g.fillRect(0, 0, getWidth(), getHeight());

        // Lines and rectangles, solid and dotted.
        g.setColor(0xFF0000);
        g.drawLine(2, 2, 40, 10);
        g.setStrokeStyle(Graphics.DOTTED);
        g.setColor(0x0000FF);
        g.drawLine(2, 8, 40, 16);
        g.drawRect(44, 2, 16, 12);
        g.setStrokeStyle(Graphics.SOLID);
        g.setColor(0x008000);
        g.drawRect(64, 2, 16, 12);
        g.setColor(0xFF8000);
        g.fillRect(84, 2, 17, 13);
        g.setColor(0x000000);
        g.drawRoundRect(105, 2, 20, 12, 8, 8);

        // Rounded rectangles and arcs: a negative arc, a negative start, more than a turn.
        g.setColor(0x800080);
        g.fillRoundRect(2, 19, 21, 13, 8, 8);
        g.setStrokeStyle(Graphics.DOTTED);
        g.drawRoundRect(26, 19, 20, 12, 8, 8);
        g.setStrokeStyle(Graphics.SOLID);
        g.setColor(0x0000FF);
        g.drawArc(50, 19, 20, 12, 30, -90);
        g.setColor(0xC00000);
        g.fillArc(74, 19, 21, 13, -45, 270);
        g.setColor(0x008080);
        g.drawArc(98, 19, 26, 12, 0, 400);

        // The phone's own Graphics on the same canvas, inside the same clip.
        com.velto.mid.impl.ujx.ui.gdi.Graphics v =
                new com.velto.mid.impl.ujx.ui.gdi.Graphics(Pixmap.createSystemPixmap());
        v.setColor(0x404040);
        v.drawOval(s(2), s(36), s(20), s(12));
        v.drawDottedOval(s(26), s(36), s(20), s(12));
        v.setColor(0x00A000);
        v.fillOval(s(50), s(36), s(20), s(12));
        v.setColor(0x0000C0);
        v.drawTriangle(s(74), s(47), s(84), s(36), s(94), s(47));
        v.setColor(0xC000C0);
        v.fillTriangle(s(98), s(47), s(108), s(36), s(118), s(47));
        short[] xs = { 2, 14, 22, 12, 4 };
        short[] ys = { 52, 50, 58, 64, 60 };
        v.setColor(0x000000);
        v.drawPoly(xs, ys, s(5), true);
        for (int i = 0; i < 5; i++) xs[i] += 24;
        v.drawDottedPoly(xs, ys, s(5), false);
        for (int i = 0; i < 5; i++) xs[i] += 24;
        v.setColor(0x8080FF);
        v.fillPoly(xs, ys, s(5));
        v.setColor(0x0000FF);
        v.drawDottedArc(s(74), s(50), s(16), s(14), s(-30), s(-240));
        v.drawDottedLine(s(92), s(50), s(92), s(64));
        v.drawDottedRect(s(94), s(50), s(12), s(14));
        // A red square half covered by a blended blue one.
        v.setColor(0xFF0000);
        v.fillRect(s(110), s(50), s(10), s(10));
        v.setColor(0x0000FF);
        v.setBlendFactor(50);
        v.fillRect(s(114), s(54), s(10), s(10));
        v.setBlendFactor(100);

        // A 12 x 6 pixmap, red left and blue right with a black first pixel,
        // drawn plain, turned 90 degrees and mirrored.
        Pixmap p = new Pixmap(12, 6, false);
        com.velto.mid.impl.ujx.ui.gdi.Graphics pg = new com.velto.mid.impl.ujx.ui.gdi.Graphics(p);
        pg.setColor(0xFF0000);
        pg.fillRect(s(0), s(0), s(6), s(6));
        pg.setColor(0x0000FF);
        pg.fillRect(s(6), s(0), s(6), s(6));
        pg.setColor(0x000000);
        pg.drawPixel(s(0), s(0));
        v.drawPixmap(p, s(2), s(68));
        v.setRotation(1);
        v.drawPixmap(p, s(16), s(68));
        v.setRotation(16);
        v.drawPixmap(p, s(24), s(68));
        v.setRotation(0);
        // The same as a pixel array, turned 180 degrees.
        short[] px = new short[72];
        for (int i = 0; i < 72; i++) px[i] = (short) ((i % 12) < 6 ? 0xF80 : 0x0F8);
        px[0] = 0;
        v.drawPixels(px, false, 0, 12, 38, 68, 12, 6, 2, 444);

        // Strings in the three fonts: small, medium underlined at its baseline,
        // large right-aligned; a line of text cut to its width.
        g.setColor(0x000000);
        g.setFont(Font.getFont(Font.FACE_SYSTEM, Font.STYLE_PLAIN, Font.SIZE_SMALL));
        g.drawString("Small 123", 54, 68, Graphics.TOP | Graphics.LEFT);
        g.setColor(0x0000A0);
        Font medium = Font.getFont(Font.FACE_SYSTEM, Font.STYLE_UNDERLINED, Font.SIZE_MEDIUM);
        g.setFont(medium);
        g.drawString("Under", 2, 78 + medium.getBaselinePosition(), Graphics.BASELINE | Graphics.LEFT);
        g.setColor(0xA00000);
        g.setFont(Font.getFont(Font.FACE_SYSTEM, Font.STYLE_BOLD, Font.SIZE_LARGE));
        g.drawString("Big", 126, 78, Graphics.TOP | Graphics.RIGHT);
        com.velto.mid.impl.ujx.ui.gdi.Font f =
                com.velto.mid.impl.ujx.ui.gdi.Font.getSizedFont(com.velto.mid.impl.ujx.ui.gdi.Font.SIZE_MEDIUM, 0);
        char[] text = "A long line of text".toCharArray();
        TextLine line = new TextLine(text, f.charsWidth(text, 0, text.length), f.getHeight(), f.getAscent(), f, "...");
        v.setColor(0x006000);
        v.setTextTransparency(true);
        v.renderText(line, s(2), s(104), s(60));

        // A PNG with alpha over a stripe, and a built-in picture.
        g.setColor(0xFFFF00);
        g.fillRect(66, 104, 30, 6);
        try {
            Image png = Image.createImage("/alpha.png");
            g.drawImage(png, 80, 114, Graphics.VCENTER | Graphics.HCENTER);
        } catch (java.io.IOException e) {
            System.out.println("no png: " + e);
        }
        Image picture = ImageDatabase.getImage(0);
        if (picture != null) g.drawImage(picture, 100, 100, Graphics.TOP | Graphics.LEFT);
        else System.out.println("no picture");
        System.out.println("painted");
    }
}
)";

// Written by the JDK's image writer: 20 x 20 ARGB, a green disc whose alpha
// falls from opaque in the middle to clear at the edge, a clear corner.
const char kPngMaker[] = R"(
import java.awt.image.BufferedImage;
import java.io.File;
import javax.imageio.ImageIO;

public class MakePng {
    public static void main(String[] args) throws Exception {
        BufferedImage img = new BufferedImage(20, 20, BufferedImage.TYPE_INT_ARGB);
        for (int y = 0; y < 20; y++) {
            for (int x = 0; x < 20; x++) {
                double d = Math.sqrt((x - 9.5) * (x - 9.5) + (y - 9.5) * (y - 9.5));
                int a = d >= 10 ? 0 : (int) (255 * (1 - d / 10));
                img.setRGB(x, y, a << 24 | 0x00C000 | (x * 12));
            }
        }
        ImageIO.write(img, "png", new File(args[0]));
    }
}
)";

// Builds and runs the small Java program that writes the PNG to out. Its source and class go into
// a sibling of the directory that holds out: for /t/classes/alpha.png that is /t/png-maker, so
// they stay out of the classes directory that is packed as the suite. Returns true when both
// commands exit with 0 and the file is there.
bool MakePng(const std::string& out) {
    const fs::path dir = fs::path(out).parent_path().parent_path() / "png-maker";
    // With an error_code, create_directories doesn't throw. A directory that can't be made shows
    // up later, when javac finds no source and exits with an error.
    std::error_code ec;
    fs::create_directories(dir, ec);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // javac reads the file.
    std::ofstream(dir / "MakePng.java") << kPngMaker;
    const std::string bin = R740_JDK_BIN;
    const std::string compile = bin + "/javac -nowarn -d '" + dir.string() + "' '" + (dir / "MakePng.java").string() + "'";
    // Headless mode lets the JDK's image classes work on a machine without a display.
    const std::string run = bin + "/java -Djava.awt.headless=true -cp '" + dir.string() + "' MakePng '" + out + "'";
    // The order matters: the program runs after a successful compile. The last check is needed
    // because ImageIO.write returns false, without throwing, when it finds no writer, and the
    // program would still exit with 0.
    return std::system(compile.c_str()) == 0 && std::system(run.c_str()) == 0 && fs::exists(out);
}

TEST(GfxGolden, EveryPrimitiveOfTheFirstFrame) {
    std::string error;
    const std::string classes = ui_test::CompileJava({{"GoldenMidlet", kMidlet}}, &error);
    // An empty path is how a failed compile is seen here; error then holds the text to print.
    ASSERT_FALSE(classes.empty()) << error;
    // Written to the root of the classes because the MIDlet loads it as "/alpha.png", and before
    // PackSuite so that the jar can include it.
    ASSERT_TRUE(MakePng(classes + "/alpha.png"));
    const ui_test::Suite suite = ui_test::PackSuite(classes, "GoldenMidlet");
    ASSERT_FALSE(suite.jar.empty());
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        // Gives the LCD's bytes a known value, so that pixels the MIDlet doesn't paint can't
        // depend on whatever was drawn earlier.
        std::memset(gdi_lcd_disp.pixels, 0xFF, GDI_LCD_BYTES);
        // The language pack's animations, as the phone's start loads them.
        ASSERT_EQ(uilayout_animations_load(1), 1);
        ASSERT_EQ(java_display_test_open(JAVA_ZONE{0, 0, 128, 128}), JAVA_DISPLAY_HANDLE);
        // Read before the suite starts. The frame is recognised by the count rising above this
        // value, so the count needn't start at zero.
        const std::uint32_t before = java_display_repaint_count();
        {
            // The inner scope ends the suite before java_display_test_close runs, so the display
            // stays open for as long as the MIDlet may use it.
            ui_test::RunningSuite running(suite);
            ASSERT_TRUE(running.ok()) << running.start_result();
            // As the Java widget does: the MIDlet is brought to the foreground,
            // and each layout change it asks for selects its zone.
            std::size_t seen = 0;
            // The condition that Run polls. It first answers the notifications that came since the
            // last poll, then says whether a repaint has been counted. Without the answers to the
            // layout changes the MIDlet's zone would not be selected.
            const auto first_frame = [&] {
                const auto& notes = running.notifications();
                // seen lives outside the lambda and is captured by reference, so it keeps its
                // place between polls and a layout notification is answered once.
                for (; seen < notes.size(); ++seen) {
                    if (notes[seen].type == JAM_NOTIFY_LAYOUT) {
                        // The notification's first word names the zone to select.
                        java_display_zone_select(JAVA_DISPLAY_HANDLE, static_cast<std::uint32_t>(notes[seen].word[0]));
                        running.Key(4, 0);
                    }
                }
                return java_display_repaint_count() > before;
            };
            // The result is kept instead of being asserted here, so that the notifications can
            // first be gathered for the failure message.
            const bool drawn = running.Run(first_frame, 30000);
            std::string notes;
            // One entry a notification: the type, then the two texts if the first isn't empty.
            // Type 3 with texts "a" and "b" gives " 3 (a: b)".
            for (const ui_test::Notification& n : running.notifications())
                notes += " " + std::to_string(n.type) + (n.text1.empty() ? "" : " (" + n.text1 + ": " + n.text2 + ")");
            // The streamed part is evaluated only if the assertion fails, so on success this
            // TakeConsole isn't called and the console is still there for the next line.
            ASSERT_TRUE(drawn) << "notifications:" << notes << "; console: " << running.TakeConsole();
            const std::string console = running.TakeConsole();
            // "painted" is printed by the last statement of paint, so finding it shows that the
            // whole drawing ran without an exception cutting it short.
            EXPECT_NE(console.find("painted"), std::string::npos) << console;
            // Matches both "no png: " and "no picture". Without this check a missing image would
            // show merely as a difference from the golden picture, with no hint of the cause.
            EXPECT_EQ(console.find("no p"), std::string::npos) << console;
            // Compared while the suite is still running, so that nothing done when it ends can
            // change the LCD first.
            EXPECT_TRUE(golden::MatchesGolden("gfx_every_primitive", gdi_lcd_disp));
        }
        java_display_test_close();
    }), 0);
}

}  // namespace

}  // namespace gfx_golden_test
