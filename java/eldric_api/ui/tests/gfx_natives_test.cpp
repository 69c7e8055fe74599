// The Graphics natives in a VM on a phone task: the composition rule on
// targets with and without alpha, arcs against the graphics library's own,
// pixel arrays in and out (transparency, rotation, the checks of their
// geometry), polygon counts, text lines cut at the edges, and MIDP's
// Graphics over them (anchors, colours, clip and translation).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "gdi.h"
#include "graphics_internal.h"
#include "ui_natives_support.h"

namespace gfx_natives_test {

namespace {

// A pixmap's pixels come back (through getPixels, checked on its own) as
// console lines of hex words, one line a row.
const char kProbe[] = R"(
import com.velto.mid.impl.ujx.ui.gdi.Font;
import com.velto.mid.impl.ujx.ui.gdi.Graphics;
import com.velto.mid.impl.ujx.ui.gdi.Pixmap;
import com.velto.mid.impl.ujx.ui.gdi.TextLine;

public class GfxProbe extends ProbeSupport {
    static final int RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, WHITE = 0xFFFFFF, BLACK = 0;

    static void dump(Graphics g, Pixmap p) {
        int w = p.getWidth(), h = p.getHeight();
        short[] a = new short[w * h];
        g.getPixels(a, 0, w, 0, 0, w, h, p.hasAlpha() ? 4444 : 444);
        for (int y = 0; y < h; y++) {
            StringBuilder b = new StringBuilder();
            for (int x = 0; x < w; x++) {
                if (x > 0) b.append(' ');
                b.append(Integer.toHexString(a[y * w + x] & 0xFFFF));
            }
            System.out.println(b.toString());
        }
    }

    // A pixmap of its own pixels filled with one colour through a Graphics.
    static Graphics filled(Pixmap p, int rgb) {
        Graphics g = new Graphics(p);
        g.setColor(rgb);
        g.fillRect((short) 0, (short) 0, (short) p.getWidth(), (short) p.getHeight());
        g.setColor(BLACK);
        return g;
    }

    // fillRect of red over blue with the blend factor, on a 4 x 2 pixmap.
    static void blend(int alpha, int factor) {
        Pixmap p = new Pixmap(4, 2, alpha != 0);
        Graphics g = filled(p, BLUE);
        g.setColor(RED);
        g.setBlendFactor(factor);
        g.fillRect((short) 0, (short) 0, (short) 2, (short) 2);
        dump(g, p);
    }

    // An arc (kind 0 drawArc, 1 fillArc, 2 drawDottedArc) in black on white, 24 x 20.
    static void arc(int kind, int start, int angle) {
        Pixmap p = new Pixmap(24, 20, false);
        Graphics g = filled(p, WHITE);
        if (kind == 0) g.drawArc((short) 2, (short) 1, (short) 20, (short) 17, (short) start, (short) angle);
        else if (kind == 1) g.fillArc((short) 2, (short) 1, (short) 20, (short) 17, (short) start, (short) angle);
        else g.drawDottedArc((short) 2, (short) 1, (short) 20, (short) 17, (short) start, (short) angle);
        dump(g, p);
    }

    // Two ARGB 4444 pixels, transparent red and opaque green, onto white.
    static void pixels4444(int transparency) {
        Pixmap p = new Pixmap(3, 1, false);
        Graphics g = filled(p, WHITE);
        short[] a = { (short) 0x0F00, (short) 0xF0F0, (short) 0x700F };
        g.drawPixels(a, transparency != 0, 0, 3, 0, 0, 3, 1, 0, 4444);
        dump(g, p);
    }

    // A 10 x 5 RGB 444 array, its first pixel red and the rest blue, drawn
    // at (5, 5) with the rotation code onto a white 20 x 12 pixmap.
    static void rotated(int code) {
        Pixmap p = new Pixmap(20, 12, false);
        Graphics g = filled(p, WHITE);
        short[] a = new short[50];
        for (int i = 0; i < 50; i++) a[i] = (short) 0x00F;
        a[0] = (short) 0xF00;
        g.drawPixels(a, false, 0, 10, 5, 5, 10, 5, code, 444);
        dump(g, p);
    }

    // getPixels (op 0), drawPixels (1) over a short array of `length`
    // elements; the byte and int forms (2 to 5); prints what happened.
    static void pixelArray(int op, int length, int offset, int scan, int w, int h, int format) {
        Pixmap p = new Pixmap(8, 8, format == 4444);
        Graphics g = filled(p, RED);
        short[] a = length < 0 ? null : new short[length];
        try {
            switch (op) {
            case 0: g.getPixels(a, offset, scan, 0, 0, w, h, format); break;
            case 1: g.drawPixels(a, false, offset, scan, 0, 0, w, h, 0, format); break;
            case 2: g.getPixels(new byte[64], new byte[64], 0, 8, 0, 0, 2, 2, 444); break;
            case 3: g.getPixels(new int[64], 0, 8, 0, 0, 2, 2, 444); break;
            case 4: g.drawPixels(new byte[64], new byte[64], 0, 8, 0, 0, 2, 2, 0, 444); break;
            default: g.drawPixels(new int[64], false, 0, 8, 0, 0, 2, 2, 0, 444); break;
            }
            System.out.println("ok");
        } catch (Throwable t) {
            System.out.println(name(t));
        }
    }

    // A copy out: the pixmap's top-left 2 x 2 into a 4-wide array at offset 5.
    static void getPixels() {
        Pixmap p = new Pixmap(4, 4, false);
        Graphics g = filled(p, RED);
        g.setColor(GREEN);
        g.drawPixel((short) 1, (short) 1);
        g.setClip(3, 3, 1, 1);
        short[] a = new short[12];
        g.getPixels(a, 5, 4, 0, 0, 2, 2, 444);
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < a.length; i++) {
            if (i > 0) b.append(' ');
            b.append(Integer.toHexString(a[i] & 0xFFFF));
        }
        System.out.println(b.toString());
    }

    // drawPoly (op 0), drawDottedPoly (1), fillPoly (2) with 3 x and 4 y
    // coordinates (or none with xs -1).
    static void poly(int op, int count, int xsNull) {
        Pixmap p = new Pixmap(8, 8, false);
        Graphics g = filled(p, WHITE);
        short[] xs = xsNull != 0 ? null : new short[] { 1, 6, 3 };
        short[] ys = { 1, 2, 6, 7 };
        try {
            if (op == 0) g.drawPoly(xs, ys, (short) count, true);
            else if (op == 1) g.drawDottedPoly(xs, ys, (short) count, false);
            else g.fillPoly(xs, ys, (short) count);
            System.out.println("ok");
        } catch (Throwable t) {
            System.out.println(name(t));
        }
    }

    // A text line drawn at x with the width onto white; prints the pixmap.
    static void text(int x, int width) {
        Pixmap p = new Pixmap(32, 16, false);
        Graphics g = filled(p, WHITE);
        Font f = Font.getSizedFont(Font.SIZE_MEDIUM, 0);
        g.setFont(f);
        char[] t = { 'H', 'H', 'H' };
        TextLine line = new TextLine(t, 3 * f.charWidth('H'), f.getHeight(), f.getAscent(), f, null);
        g.setTextTransparency(true);
        g.renderText(line, (short) x, (short) 0, (short) width);
        dump(g, p);
    }

    // A line whose buffer the suite's memory cannot give is not drawn, and
    // the suite goes on.
    static void hugeLine() {
        Pixmap p = new Pixmap(32, 16, false);
        Graphics g = filled(p, WHITE);
        Font f = Font.getSizedFont(Font.SIZE_MEDIUM, 0);
        char[] t = { 'H', 'H', 'H' };
        g.renderText(new TextLine(t, 250, 250, 200, f, "..."), (short) 0, (short) 0, (short) 250);
        System.out.println("survived");
        dump(g, p);
    }

    // Drawing a pixmap that has no pixels of its own draws nothing.
    static void systemPixmap() {
        Pixmap p = new Pixmap(4, 4, false);
        Graphics g = filled(p, WHITE);
        Pixmap none = new Pixmap();
        g.drawPixmap(none, (short) 0, (short) 0);
        dump(g, p);
    }

    // drawUnicode with the Graphics' font: the x after the glyph; without a
    // font, or for a Graphics without a target, NullPointerException.
    static void unicode() {
        Pixmap p = new Pixmap(16, 16, false);
        Graphics g = filled(p, WHITE);
        g.setFont(Font.getSizedFont(Font.SIZE_MEDIUM, 0));
        int after = g.drawUnicode('H', (short) 2, (short) 12);
        System.out.println(after > 2 && after < 16 ? "advance" : "advance " + after);
        dump(g, p);
        g.setFont(null);
        try {
            g.drawUnicode('H', (short) 2, (short) 12);
            System.out.println("ok");
        } catch (Throwable t) {
            System.out.println(name(t));
        }
        try {
            new Graphics(null);
            System.out.println("ok");
        } catch (Throwable t) {
            System.out.println(name(t));
        }
    }

    // Red replaced by green in the left half of a red pixmap.
    static void replace() {
        Pixmap p = new Pixmap(4, 1, false);
        Graphics g = filled(p, RED);
        g.replaceColor(RED, GREEN, (short) 0, (short) 0, (short) 2, (short) 1);
        dump(g, p);
    }

    static int nativeFormat() {
        return new Graphics(new Pixmap(1, 1, false)).getNativePixelFormat();
    }
}
)";

// Shares one compiled GfxProbe among the tests, since compiling Java for every test would be slow.
// The tests call Lines inside RunOnPhone, and get back what the probe method printed.
class GfxNatives : public ::testing::Test {
protected:
    // googletest calls this once, before the fixture's first test.
    static void SetUpTestSuite() {
        std::string error;
        classes_ = ui_test::CompileJava({{"GfxProbe", kProbe}, ui_test::kProbeSupport}, &error);
        ASSERT_FALSE(classes_.empty()) << error;
    }
    // Static because SetUpTestSuite is static and the value has to outlast the fixture object,
    // which is created anew for each test.
    static std::string classes_;

    // The console lines of a probe method taking ints.
    static std::vector<std::string> Lines(const std::string& method, const std::vector<std::uint32_t>& args,
                                          bool collect_every_allocation = false) {
        ui_test::RunOptions options;
        options.args = args;
        options.collect_every_allocation = collect_every_allocation;
        // Builds the method descriptor from the number of arguments: two give "(II)V", none gives
        // "()V". The probe method must therefore take exactly that many ints and return void, or
        // it won't match the descriptor.
        const std::string descriptor = "(" + std::string(args.size(), 'I') + ")V";
        const ui_test::JavaRun r = ui_test::RunStatic(classes_, "GfxProbe", method,
                                                      descriptor, options);
        // Not fatal, since this function returns a value. The lines printed before a failure still
        // reach the caller.
        EXPECT_TRUE(r.finished()) << method << ": " << r;
        return r.lines;
    }
};
std::string GfxNatives::classes_;

// Rows of hex words into pixels.
std::vector<std::vector<std::uint16_t>> Pixels(const std::vector<std::string>& lines) {
    // One row comes out for each line, so the number of rows can be checked against the pixmap's
    // height. The line "f00 f" becomes the row 0xF00, 0x00F.
    std::vector<std::vector<std::uint16_t>> rows;
    for (const std::string& line : lines) {
        std::vector<std::uint16_t> row;
        unsigned v = 0;
        int used = 0;
        const char* p = line.c_str();
        // %n stores how many characters were read and isn't counted in the result, so 1 means that
        // a word was parsed. The loop stops at the end of the line or at the first text that isn't
        // hex. "survived" gives an empty row, but "advance" would give 0xAD, so callers take such
        // lines off before passing the rest.
        while (std::sscanf(p, "%x%n", &v, &used) == 1) {
            row.push_back(static_cast<std::uint16_t>(v));
            // The count includes the blank skipped before the word, so p lands just behind the
            // word.
            p += used;
        }
        rows.push_back(row);
    }
    return rows;
}

// Runs the probe's blend method, which fills the left 2 x 2 of a blue 4 x 2 pixmap with red, and
// looks at pixels inside and outside that square.
TEST_F(GfxNatives, FillRectFollowsTheCompositionRule) {
    // Red over blue: without alpha a blend factor of 0 draws nothing, 50
    // mixes, 100 copies; with alpha every factor copies.
    struct Case {
        int alpha, factor;
        std::uint16_t expected;  // 0: a mix of both
    };
    // An expected 0 is free to mean a mix because black isn't the exact result of any case. With
    // alpha, the opaque forms carry 0xF in the top nibble, as in 0xFF00 for red.
    const Case cases[] = {{0, 0, 0x00F}, {0, 50, 0}, {0, 100, 0xF00},
                          {1, 0, 0xFF00}, {1, 50, 0xFF00}, {1, 100, 0xFF00}};
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        for (const Case& c : cases) {
            const auto rows = Pixels(Lines("blend", {static_cast<std::uint32_t>(c.alpha), static_cast<std::uint32_t>(c.factor)}));
            // Checked fatally because the indexing below would otherwise reach past a short
            // result.
            ASSERT_EQ(rows.size(), 2u);
            ASSERT_EQ(rows[0].size(), 4u);
            // The background colour as the target stores it: with alpha the same blue has an
            // opaque top nibble.
            const std::uint16_t blue = c.alpha ? 0xF00F : 0x00F;
            // The last pixel of the red square, in its second row and second column.
            const std::uint16_t drawn = rows[1][1];
            if (c.expected) {
                EXPECT_EQ(drawn, c.expected) << "alpha " << c.alpha << " factor " << c.factor;
            } else {
                // In RGB 444, red is in bits 8 to 11 and blue in bits 0 to 3. Half of 15 is 7.5,
                // so 6 to 9 leaves room for how the library rounds.
                const int red = (drawn >> 8) & 0xF, blue_part = drawn & 0xF;
                EXPECT_TRUE(red >= 6 && red <= 9 && blue_part >= 6 && blue_part <= 9)
                    << std::hex << drawn << " is no mix of red and blue";
            }
            // Column 2 is the first one right of the square, so a fill one pixel too wide is
            // noticed.
            EXPECT_EQ(rows[0][2], blue) << "outside the rectangle";
            EXPECT_EQ(rows[1][3], blue);
        }
    }), 0);
}

// The graphics library's own arc on a display like the probe's.
std::vector<std::vector<std::uint16_t>> LibraryArc(int kind, std::int16_t start, std::int16_t arc) {
    // The same size and white background as the pixmap in the probe's arc method. The two must
    // stay equal, since whole pictures are compared.
    std::vector<std::uint16_t> buffer(24 * 20, 0xFFF);
    // The display points into buffer, which therefore mustn't be resized while d is in use.
    GDI_DISPLAY d{reinterpret_cast<std::uint8_t*>(buffer.data()), 0, 0, 24, 20, GDI_TYPE_RGB444};
    GDI_CONTEXT c{};
    // The context starts zeroed, with a clip of no size, so the clip is opened to the whole
    // buffer.
    c.clip_width = 24;
    c.clip_height = 20;
    c.fg = 0;
    c.bg = 0xFFF;
    // Copy mode at a blend of 100 is what the composition rule selects for an RGB 444 target with
    // full blending, so both drawings compose alike.
    c.mode = GDI_ATTRIB_COPY;
    c.thickness = 1;
    c.blend = 100;
    const GDI_DASH dots{1, 1};
    // The kinds are numbered as in the probe's arc method. A null dash draws solid, and dots makes
    // the dotted form. The box 2, 1, 20, 17 also repeats the probe's.
    if (kind == 0) gdi_arc(&d, &c, nullptr, 2, 1, 20, 17, start, arc);
    else if (kind == 1) gdi_arcfill(&d, &c, 2, 1, 20, 17, start, arc);
    else gdi_arc(&d, &c, &dots, 2, 1, 20, 17, start, arc);
    std::vector<std::vector<std::uint16_t>> rows;
    // Cuts the 480 pixels into 20 rows of 24, the shape Pixels returns, so the two can be compared
    // with ==.
    for (int y = 0; y < 20; ++y) rows.emplace_back(buffer.begin() + y * 24, buffer.begin() + (y + 1) * 24);
    return rows;
}

// Draws an arc through the native with Java's angles and again through the library with the angles
// already worked out. Equal pictures show that the native passed on the normalised angles.
TEST_F(GfxNatives, ArcAnglesAreNormalisedBeforeTheLibraryDraws) {
    struct Case {
        int kind, start, arc;            // as Java gives them
        std::int16_t lib_start, lib_arc; // what the library must be asked
    };
    // A negative arc starts from its other end: 30 - 90 = -60, which is 300, with an arc of 90. A
    // start beyond a turn loses whole turns, 750 - 720 = 30. An arc beyond 360 either way becomes
    // 360 and keeps its start.
    const Case cases[] = {
        {0, 30, -90, 300, 90},   // a negative arc turned round
        {1, 30, -90, 300, 90},
        {2, 30, -90, 300, 90},
        {0, 10, 400, 10, 360},   // beyond a full turn: the whole ellipse
        {0, 10, -400, 10, 360},
        {0, -30, 60, 330, 60},   // a negative start
        {1, 750, 45, 30, 45},
        {0, 0, -359, 1, 359},    // the last arc turned round
    };
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        for (const Case& c : cases) {
            const auto rows = Pixels(Lines("arc", {static_cast<std::uint32_t>(c.kind), static_cast<std::uint32_t>(c.start),
                                                   static_cast<std::uint32_t>(c.arc)}));
            // Compares the whole picture, so a stray pixel anywhere fails the case.
            EXPECT_EQ(rows, LibraryArc(c.kind, c.lib_start, c.lib_arc))
                << "kind " << c.kind << " start " << c.start << " arc " << c.arc;
        }
        // The full ellipse differs from the arc asked for.
        EXPECT_NE(LibraryArc(0, 10, 360), LibraryArc(0, 10, 40));
    }), 0);
}

TEST_F(GfxNatives, DrawPixels4444MakesPixelsOpaqueUnlessTransparent) {
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        // Without transparency the alpha nibble is ignored: all three drawn.
        auto rows = Pixels(Lines("pixels4444", {0}));
        // Ensures that rows[0] exists before it is read.
        ASSERT_EQ(rows.size(), 1u);
        // The top nibbles 0, F and 7 of the source pixels are dropped and the lower 12 bits
        // copied.
        EXPECT_EQ(rows[0], (std::vector<std::uint16_t>{0xF00, 0x0F0, 0x00F}));
        // With it, alpha 0 leaves white, alpha 7 of 15 mixes blue into it.
        rows = Pixels(Lines("pixels4444", {1}));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0], 0xFFF);
        EXPECT_EQ(rows[0][1], 0x0F0);
        // The pixel 0x700F has alpha 7 of 15, so about 8/15 of white's red and green remains while
        // blue is full in both colours. The result lies near 0x88F: neither white nor plain blue,
        // with a blue nibble of F. The checks leave the rounding open.
        EXPECT_NE(rows[0][2], 0xFFF);
        EXPECT_NE(rows[0][2], 0x00F);
        EXPECT_EQ(rows[0][2] & 0xF, 0xF);
    }), 0);
}

// The probe marks the array's first element red and the others blue, so the red pixel shows which
// corner the rotation started from.
TEST_F(GfxNatives, RotatedPixelsLandWhereTheirFirstPixelIsMoved) {
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        // Code 2 (180 degrees) of a 10 x 5 array at (5, 5): the first pixel
        // at (14, 9), the array covering (5, 5) to (14, 9).
        auto rows = Pixels(Lines("rotated", {2}));
        // The target is 12 rows high, and the fixed indices below rely on that.
        ASSERT_EQ(rows.size(), 12u);
        EXPECT_EQ(rows[9][14], 0xF00);
        // The other three corners are blue, which shows that the array fills its whole 10 x 5
        // rectangle.
        EXPECT_EQ(rows[5][5], 0x00F);
        EXPECT_EQ(rows[9][5], 0x00F);
        EXPECT_EQ(rows[5][14], 0x00F);
        // One pixel beyond the rectangle above, left, below and right must still be white, so a
        // shift by one in any direction is caught.
        EXPECT_EQ(rows[4][5], 0xFFF);
        EXPECT_EQ(rows[5][4], 0xFFF);
        EXPECT_EQ(rows[10][14], 0xFFF);
        EXPECT_EQ(rows[9][15], 0xFFF);
        // Unrotated the first pixel stays at (5, 5).
        rows = Pixels(Lines("rotated", {0}));
        EXPECT_EQ(rows[5][5], 0xF00);
        EXPECT_EQ(rows[9][14], 0x00F);
    }), 0);
}

// Tries the short-array copies in both directions with good and bad geometry, and the byte and int
// forms, which are refused even with arrays of ample size.
TEST_F(GfxNatives, PixelArraysAreCheckedAgainstTheirGeometry) {
    struct Case {
        // The order is that of pixelArray's parameters. A length of -1 makes the probe pass null.
        // For ops 2 to 5 the probe uses fixed arguments, so their other fields are unused zeros.
        int op, length, offset, scan, w, h, format;
        const char* expected;
    };
    // The offset is split by the scan length into a column and a row. Offset 11 with scan 10 is
    // column 1 of row 1: 2 x 1 fits into 20 elements, while 2 x 2 would need a third row. Offset 1
    // with width 10 crosses the row's end, since 1 + 10 is more than 10, although the elements
    // exist. With 19 elements there is one full row, so a height of 2 is refused.
    const Case cases[] = {
        // The formats.
        {0, 64, 0, 8, 2, 2, 565, "IllegalArgumentException"},
        {1, 64, 0, 8, 2, 2, 565, "IllegalArgumentException"},
        {0, 64, 0, 8, 2, 2, 4444, "ok"},
        {1, 64, 0, 8, 2, 2, 4444, "ok"},
        // The scan length and the size.
        {0, 64, 0, 0, 2, 2, 444, "IllegalArgumentException"},
        {1, 64, 0, -8, 2, 2, 444, "IllegalArgumentException"},
        {0, 64, 0, 8, -1, 2, 444, "IllegalArgumentException"},
        {1, 64, 0, 8, 2, -1, 444, "IllegalArgumentException"},
        {0, 64, 0, 8, 0, 0, 444, "ok"},
        // The rectangle at the array's end: 20 elements, 10 a row.
        {0, 20, 0, 10, 10, 2, 444, "ok"},
        {1, 20, 0, 10, 10, 2, 444, "ok"},
        {0, 20, 0, 10, 10, 3, 444, "IllegalArgumentException"},
        {1, 20, 0, 10, 10, 3, 444, "IllegalArgumentException"},
        {0, 20, 1, 10, 9, 2, 444, "ok"},
        {1, 20, 1, 10, 10, 1, 444, "IllegalArgumentException"},
        {1, 20, 10, 10, 10, 1, 444, "ok"},
        {0, 20, 11, 10, 2, 1, 444, "ok"},
        {0, 20, 11, 10, 2, 2, 444, "IllegalArgumentException"},
        {1, 20, -1, 10, 1, 1, 444, "IllegalArgumentException"},
        // A short last row does not count.
        {0, 19, 0, 10, 10, 2, 444, "IllegalArgumentException"},
        // No array; the byte and int forms.
        {0, -1, 0, 8, 2, 2, 444, "NullPointerException"},
        {1, -1, 0, 8, 2, 2, 444, "NullPointerException"},
        {2, 0, 0, 0, 0, 0, 0, "IllegalArgumentException"},
        {3, 0, 0, 0, 0, 0, 0, "IllegalArgumentException"},
        {4, 0, 0, 0, 0, 0, 0, "IllegalArgumentException"},
        {5, 0, 0, 0, 0, 0, 0, "IllegalArgumentException"},
    };
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        for (const Case& c : cases) {
            // Negative values travel as their 32-bit patterns and arrive in Java as the same
            // negative ints.
            const auto lines = Lines("pixelArray", {static_cast<std::uint32_t>(c.op), static_cast<std::uint32_t>(c.length),
                                                    static_cast<std::uint32_t>(c.offset), static_cast<std::uint32_t>(c.scan),
                                                    static_cast<std::uint32_t>(c.w), static_cast<std::uint32_t>(c.h),
                                                    static_cast<std::uint32_t>(c.format)});
            // pixelArray prints exactly one line, either "ok" or the exception's name.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], c.expected) << "op " << c.op << " length " << c.length << " offset " << c.offset
                                            << " scan " << c.scan << " " << c.w << " x " << c.h << " format " << c.format;
        }
    }), 0);
}

// The probe narrows the clip to the single pixel (3, 3), outside the 2 x 2 it reads, so a copy
// that obeyed the clip would leave zeros.
TEST_F(GfxNatives, GetPixelsCopiesIntoTheArrayWhateverTheClip) {
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        const auto lines = Lines("getPixels", {});
        ASSERT_EQ(lines.size(), 1u);
        // Offset 5 of a 4-wide array: (1, 1); the 2 x 2 lands at 5, 6, 9, 10.
        EXPECT_EQ(lines[0], "0 0 0 0 0 f00 f00 0 0 f00 f0 0");
    }), 0);
}

// The probe passes 3 x and 4 y coordinates, so the shorter array sets the limit.
TEST_F(GfxNatives, PolygonCountsAreCheckedAgainstBothArrays) {
    struct Case {
        int op, count, xs_null;
        const char* expected;
    };
    // A count of 4 would pass a check against ys alone, and 5 is beyond both. Counts of 0 and
    // below are accepted. A null array is refused even with a count of 0, so the null check
    // doesn't depend on the count.
    const Case cases[] = {
        {0, 3, 0, "ok"}, {1, 3, 0, "ok"}, {2, 3, 0, "ok"},
        {0, 4, 0, "ArrayIndexOutOfBoundsException"},  // beyond xs, inside ys
        {1, 4, 0, "ArrayIndexOutOfBoundsException"},
        {2, 4, 0, "ArrayIndexOutOfBoundsException"},
        {2, 5, 0, "ArrayIndexOutOfBoundsException"},
        {0, 0, 0, "ok"}, {2, -1, 0, "ok"},
        {0, 3, 1, "NullPointerException"}, {2, 0, 1, "NullPointerException"},
    };
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        for (const Case& c : cases) {
            const auto lines = Lines("poly", {static_cast<std::uint32_t>(c.op), static_cast<std::uint32_t>(c.count),
                                              static_cast<std::uint32_t>(c.xs_null)});
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], c.expected) << "op " << c.op << " count " << c.count;
        }
    }), 0);
}

// White is 0xFFF, so this is for RGB 444 pixmaps without alpha. An empty list, or rows without
// pixels, also gives true; a check of the row count rules that out.
bool AllWhite(const std::vector<std::vector<std::uint16_t>>& rows) {
    for (const auto& row : rows)
        for (std::uint16_t p : row)
            if (p != 0xFFF) return false;
    return true;
}

// Places the line at several x on a target 32 pixels wide and 16 high, from wholly outside on the
// left to wholly outside on the right.
TEST_F(GfxNatives, TextLinesLeftOfTheTargetDrawNothing) {
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        // Wholly left of the target.
        auto rows = Pixels(Lines("text", {static_cast<std::uint32_t>(-20), 10}));
        // Sixteen rows prove that the probe got through its dump, so the white check below isn't
        // passed by an empty result.
        ASSERT_EQ(rows.size(), 16u);
        EXPECT_TRUE(AllWhite(rows));
        // Partly left of it: what is right of x = 0 shows.
        rows = Pixels(Lines("text", {static_cast<std::uint32_t>(-2), 30}));
        // From x = -2 with a width of 30 the line reaches to column 27, so most of it lies on the
        // target.
        EXPECT_FALSE(AllWhite(rows));
        rows = Pixels(Lines("text", {0, 30}));
        EXPECT_FALSE(AllWhite(rows));
        // Beyond the right edge.
        rows = Pixels(Lines("text", {32, 30}));
        // The target's last column is 31, so a line starting at 32 has nothing to show.
        EXPECT_TRUE(AllWhite(rows));
        // Too large for the suite's memory.
        auto lines = Lines("hugeLine", {});
        // One line of text followed by the pixmap's 16 rows.
        ASSERT_EQ(lines.size(), 17u);
        EXPECT_EQ(lines[0], "survived");
        // The first line isn't pixels and is left out. The rows are white because the line wasn't
        // drawn at all.
        EXPECT_TRUE(AllWhite(Pixels(std::vector<std::string>(lines.begin() + 1, lines.end()))));
    }), 0);
}

TEST_F(GfxNatives, PixmapsWithoutPixelsDrawNothingAndTheFormatIs444) {
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        // The target was filled with white first, so any pixel written by drawing the empty pixmap
        // would show.
        EXPECT_TRUE(AllWhite(Pixels(Lines("systemPixmap", {}))));
        // Called directly because nativeFormat returns an int, while Lines builds a void
        // descriptor and hands back console lines.
        const ui_test::JavaRun r = ui_test::RunStatic(classes_, "GfxProbe", "nativeFormat");
        EXPECT_EQ(r.value, 444) << r;
    }), 0);
}

TEST_F(GfxNatives, NativesKeepTheirObjectsThroughCollections) {
    // A collection before every allocation: the Graphics that nativeInit
    // fills, and the line renderText reads, must survive being moved.
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        // The last argument turns on collect_every_allocation. The expected pixels are those of an
        // ordinary run with a factor of 100: red inside the square, blue outside.
        const auto rows = Pixels(Lines("blend", {0, 100}, true));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1][1], 0xF00);
        EXPECT_EQ(rows[0][3], 0x00F);
        // Some ink is enough here; which pixels the glyphs cover isn't the point of this test.
        EXPECT_FALSE(AllWhite(Pixels(Lines("text", {0, 30}, true))));
    }), 0);
}

TEST_F(GfxNatives, CharactersAndColourReplacement) {
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        auto lines = Lines("unicode", {});
        // The advance line, 16 rows of pixels and two exception names: 1 + 16 + 2.
        ASSERT_EQ(lines.size(), 19u);
        // The probe prints the bare word if the returned x lies between 2, where the glyph starts,
        // and the width 16. Otherwise it adds the number, and this comparison fails showing it.
        EXPECT_EQ(lines[0], "advance");
        const std::vector<std::string> rows(lines.begin() + 1, lines.begin() + 17);
        EXPECT_FALSE(AllWhite(Pixels(rows)));
        EXPECT_EQ(lines[17], "NullPointerException") << "no font";
        EXPECT_EQ(lines[18], "NullPointerException") << "no target";
        lines = Lines("replace", {});
        ASSERT_EQ(lines.size(), 1u);
        // The replaced area is 2 x 1 of a 4 x 1 red pixmap, so the first two pixels turn green and
        // the last two, though also red, stay.
        EXPECT_EQ(lines[0], "f0 f0 f00 f00");
    }), 0);
}

}  // namespace

}  // namespace gfx_natives_test
