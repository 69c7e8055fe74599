// MIDP's Graphics over the phone's: the state it keeps (translation, clip,
// colour and grey, stroke style, font) and what it refuses (anchors,
// colour components, grey levels, stroke styles, null arguments, ranges of
// characters), on an image's Graphics in a VM on a phone task. What it
// draws is in the golden frame of every primitive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_natives_support.h"

namespace gfx_midp_test {

namespace {

// Each case prints one line; the test compares them all.
const char kProbe[] = R"(
import javax.microedition.lcdui.*;

public class MidpProbe extends ProbeSupport {
    interface Step {
        void run(Graphics g);
    }

    static void attempt(Graphics g, String label, Step s) {
        try {
            s.run(g);
            say(label + " ok");
        } catch (Throwable t) {
            say(label + " " + name(t));
        }
    }

    static String clip(Graphics g) {
        return g.getClipX() + "," + g.getClipY() + "," + g.getClipWidth() + "," + g.getClipHeight();
    }

    public static void state() {
        Image img = Image.createImage(40, 30);
        Graphics g = img.getGraphics();
        say("new " + g.getTranslateX() + " " + g.getTranslateY() + " " + clip(g) + " " + g.getColor() + " "
            + g.getStrokeStyle() + " " + (g.getFont() == Font.getDefaultFont()));
        g.translate(5, 7);
        g.translate(-2, 1);
        say("translated " + g.getTranslateX() + " " + g.getTranslateY() + " " + clip(g));
        g.clipRect(0, 0, 10, 10);
        say("clipRect " + clip(g));
        g.clipRect(5, 5, 100, 100);
        say("clipRect again " + clip(g));
        g.clipRect(50, 50, 5, 5);
        say("clipRect outside " + clip(g));
        g.setClip(-10, -10, 200, 200);
        say("setClip " + clip(g));
        g.translate(-3, -8);
        say("back " + clip(g));
        g.setColor(0x12345678);
        say("color " + Integer.toHexString(g.getColor()) + " " + g.getRedComponent() + " " + g.getGreenComponent()
            + " " + g.getBlueComponent());
        g.setColor(255, 0, 128);
        say("rgb " + Integer.toHexString(g.getColor()));
        g.setGrayScale(100);
        say("grey " + Integer.toHexString(g.getColor()) + " " + g.getGrayScale());
        g.setColor(0xFFFFFF);
        say("grey of white " + g.getGrayScale());
        g.setStrokeStyle(Graphics.DOTTED);
        say("stroke " + g.getStrokeStyle());
        Font small = Font.getFont(Font.FACE_SYSTEM, Font.STYLE_PLAIN, Font.SIZE_SMALL);
        g.setFont(small);
        say("font " + (g.getFont() == small));
        g.setFont(null);
        say("font null " + (g.getFont() == Font.getDefaultFont()));
    }

    public static void refusals() {
        Graphics g = Image.createImage(20, 20).getGraphics();
        attempt(g, "rgb 256", new Step() { public void run(Graphics g) { g.setColor(256, 0, 0); } });
        attempt(g, "rgb -1", new Step() { public void run(Graphics g) { g.setColor(0, -1, 0); } });
        attempt(g, "rgb 255", new Step() { public void run(Graphics g) { g.setColor(255, 255, 255); } });
        attempt(g, "grey 256", new Step() { public void run(Graphics g) { g.setGrayScale(256); } });
        attempt(g, "grey 0", new Step() { public void run(Graphics g) { g.setGrayScale(0); } });
        attempt(g, "stroke 2", new Step() { public void run(Graphics g) { g.setStrokeStyle(2); } });
        // Text anchors: one horizontal and one vertical, or 0; no VCENTER.
        attempt(g, "text 0", new Step() { public void run(Graphics g) { g.drawString("a", 0, 0, 0); } });
        attempt(g, "text top left", new Step() { public void run(Graphics g) { g.drawString("a", 0, 0, Graphics.TOP | Graphics.LEFT); } });
        attempt(g, "text baseline hcenter", new Step() { public void run(Graphics g) { g.drawString("a", 9, 9, Graphics.BASELINE | Graphics.HCENTER); } });
        attempt(g, "text bottom right", new Step() { public void run(Graphics g) { g.drawString("a", 19, 19, Graphics.BOTTOM | Graphics.RIGHT); } });
        attempt(g, "text vcenter", new Step() { public void run(Graphics g) { g.drawString("a", 0, 0, Graphics.VCENTER | Graphics.LEFT); } });
        attempt(g, "text left only", new Step() { public void run(Graphics g) { g.drawString("a", 0, 0, Graphics.LEFT); } });
        attempt(g, "text left right", new Step() { public void run(Graphics g) { g.drawString("a", 0, 0, Graphics.TOP | Graphics.LEFT | Graphics.RIGHT); } });
        attempt(g, "text 128", new Step() { public void run(Graphics g) { g.drawString("a", 0, 0, 128 | Graphics.TOP | Graphics.LEFT); } });
        attempt(g, "text null", new Step() { public void run(Graphics g) { g.drawString(null, 0, 0, 0); } });
        // Image anchors: VCENTER yes, BASELINE no.
        final Image img = Image.createImage(4, 4);
        attempt(g, "image vcenter", new Step() { public void run(Graphics g) { g.drawImage(img, 10, 10, Graphics.VCENTER | Graphics.HCENTER); } });
        attempt(g, "image baseline", new Step() { public void run(Graphics g) { g.drawImage(img, 0, 0, Graphics.BASELINE | Graphics.LEFT); } });
        attempt(g, "image 0", new Step() { public void run(Graphics g) { g.drawImage(img, 0, 0, 0); } });
        attempt(g, "image null", new Step() { public void run(Graphics g) { g.drawImage(null, 0, 0, 0); } });
        // Ranges of characters.
        final char[] chars = { 'a', 'b', 'c' };
        attempt(g, "chars 0 3", new Step() { public void run(Graphics g) { g.drawChars(chars, 0, 3, 0, 0, 0); } });
        attempt(g, "chars 1 3", new Step() { public void run(Graphics g) { g.drawChars(chars, 1, 3, 0, 0, 0); } });
        attempt(g, "chars -1 1", new Step() { public void run(Graphics g) { g.drawChars(chars, -1, 1, 0, 0, 0); } });
        attempt(g, "chars null", new Step() { public void run(Graphics g) { g.drawChars(null, 0, 0, 0, 0, 0); } });
        attempt(g, "substring 1 2", new Step() { public void run(Graphics g) { g.drawSubstring("abc", 1, 2, 0, 0, 0); } });
        attempt(g, "substring 2 2", new Step() { public void run(Graphics g) { g.drawSubstring("abc", 2, 2, 0, 0, 0); } });
        attempt(g, "char", new Step() { public void run(Graphics g) { g.drawChar('x', 0, 0, Graphics.TOP | Graphics.RIGHT); } });
        // Shapes with empty or negative sizes and far coordinates draw nothing or are cut.
        attempt(g, "shapes", new Step() { public void run(Graphics g) {
            g.fillRect(0, 0, -5, 5);
            g.drawRect(0, 0, -1, 3);
            g.drawArc(0, 0, 10, 10, 0, 0);
            g.fillArc(-1000, -1000, 3000, 3000, 720, -1000);
            g.drawLine(-1000000, 5, 1000000, 5);
            g.fillRoundRect(1, 1, 10, 10, -4, 40);
        } });
    }
}
)";

// Runs one of the probe's static methods and returns the console lines it printed, which are its
// whole result. Both tests call this inside RunOnPhone. If the method doesn't finish, the lines
// are returned all the same, so the comparison in the caller also shows how far it got.
std::vector<std::string> Lines(const std::string& classes, const std::string& method) {
    // The descriptor "()V" stands for no arguments and no result, so a probe method run from here
    // must be declared as static void without parameters.
    const ui_test::JavaRun r = ui_test::RunStatic(classes, "MidpProbe", method, "()V");
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a vector can't do.
    EXPECT_TRUE(r.finished()) << r;
    return r.lines;
}

// Follows one Graphics of a 40 x 30 image through a chain of changes. The clip getters answer in
// translated coordinates: after translate(5, 7) and translate(-2, 1) the sum is (3, 8), so the
// unchanged clip reads -3,-8,40,30. Going back by (-3, -8) later turns a clip at -10,-10 into one
// at -7,-2.
TEST(GfxMidp, GraphicsKeepsTranslationClipColourAndFont) {
    // ProbeSupport is compiled along with the probe because MidpProbe extends it and uses its say
    // and name.
    const std::string classes = ui_test::CompileJava({{"MidpProbe", kProbe}, ui_test::kProbeSupport});
    ASSERT_FALSE(classes.empty());
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        // The lines depend on one another, so a step added or moved in state() changes those after
        // it. clipRect intersects: 5,5,100,100 with 0,0,10,10 leaves 5,5,5,5, and a rectangle
        // outside leaves a size of 0 x 0. setClip replaces the clip and isn't cut to the image,
        // hence 200 x 200. The top byte of 0x12345678 is dropped, and 0x34, 0x56 and 0x78 read
        // back as 52, 86 and 120. Grey 100 is 0x64 in all three components.
        EXPECT_EQ(Lines(classes, "state"),
                  (std::vector<std::string>{
                      "new 0 0 0,0,40,30 0 0 true",
                      // The clip stays where it was on the target.
                      "translated 3 8 -3,-8,40,30",
                      "clipRect 0,0,10,10",
                      "clipRect again 5,5,5,5",
                      "clipRect outside 50,50,0,0",
                      "setClip -10,-10,200,200",
                      "back -7,-2,200,200",
                      "color 345678 52 86 120",
                      "rgb ff0080",
                      "grey 646464 100",
                      "grey of white 255",
                      "stroke 1",
                      "font true",
                      "font null true",
                  }));
    }), 0);
}

// Makes valid and invalid calls on one 20 x 20 Graphics. In the probe, attempt catches any
// Throwable and prints the label with "ok" or the exception's name, so a refusal doesn't stop the
// calls after it. Limits are tried from both sides, such as a component of 255 against 256.
TEST(GfxMidp, GraphicsRefusesWhatMidpRefuses) {
    // Compiled again here, so this test doesn't depend on the other one having run.
    const std::string classes = ui_test::CompileJava({{"MidpProbe", kProbe}, ui_test::kProbeSupport});
    ASSERT_FALSE(classes.empty());
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        // The list must keep the order of the attempt calls in refusals(). A range is refused when
        // offset plus length passes the end: for three characters, 1 + 3 = 4 fails, while
        // substring 1 2 ends at 3 and passes. An anchor of 0 is accepted, but LEFT alone lacks a
        // vertical part, LEFT with RIGHT has two horizontal ones, and 128 adds a bit that is no
        // anchor. "shapes" covers six calls in one step, so its "ok" means that none of them
        // threw; it says nothing about the pixels.
        EXPECT_EQ(Lines(classes, "refusals"),
                  (std::vector<std::string>{
                      "rgb 256 IllegalArgumentException", "rgb -1 IllegalArgumentException", "rgb 255 ok",
                      "grey 256 IllegalArgumentException", "grey 0 ok", "stroke 2 IllegalArgumentException",
                      "text 0 ok", "text top left ok", "text baseline hcenter ok", "text bottom right ok",
                      "text vcenter IllegalArgumentException", "text left only IllegalArgumentException",
                      "text left right IllegalArgumentException", "text 128 IllegalArgumentException",
                      "text null NullPointerException",
                      "image vcenter ok", "image baseline IllegalArgumentException", "image 0 ok",
                      "image null NullPointerException",
                      "chars 0 3 ok", "chars 1 3 ArrayIndexOutOfBoundsException",
                      "chars -1 1 ArrayIndexOutOfBoundsException", "chars null NullPointerException",
                      "substring 1 2 ok", "substring 2 2 StringIndexOutOfBoundsException", "char ok",
                      "shapes ok",
                  }));
    }), 0);
}

}  // namespace

}  // namespace gfx_midp_test
