// The font, text breaker and phone text natives in a VM on a phone task:
// the sized fonts, a face and style and the fallback, glyph metrics, the
// characters a font can show, lines broken by width and at line breaks,
// MIDP's fonts over the phone's, and the texts of the Java UI.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "font.h"
#include "font_natives.h"
#include "jam_memory.h"
#include "ui_natives_support.h"
#include "vm_interface.h"

namespace font_natives_test {

namespace {

// Runs static methods of a Java probe class in a VM and compares what they print, return or throw
// with values worked out in C++ from the same font records. The probe source is compiled once, and
// RunProbe then starts one of its methods by name and descriptor. Since expected heights,
// baselines and widths come from the records through Id, Width and Glyph, hardly a pixel number is
// written down, and a changed font still gives matching lines. The print formats in the Java text
// and the strings built in C++ have to change together. The VM tests work inside a phone task,
// while the last test calls the font handle functions directly.
const char kProbe[] = R"(
import com.velto.mid.impl.ujx.ui.TextDatabase;
import com.velto.mid.impl.ujx.ui.gdi.Font;
import com.velto.mid.impl.ujx.ui.gdi.TextBreaker;

public class FontProbe {
    static void print(String s) { System.out.println(s); }

    static String show(char[] line) {
        if (line == null) {
            return "null";
        }
        StringBuffer b = new StringBuffer("[");
        for (int i = 0; i < line.length; i++) {
            char c = line[i];
            if (c == '\n') {
                b.append("\\n");
            } else if (c < 32 || c > 126) {
                b.append("\\u").append(Integer.toHexString(c));
            } else {
                b.append(c);
            }
        }
        return b.append("]").toString();
    }

    // Each line as [text] width above height leading @offset; a stop as "stop".
    static void breakAll(String text, Font f, int width, int leading, boolean wrap, boolean leadingFirst,
            boolean stopAtBreak) {
        TextBreaker t = new TextBreaker();
        print("start " + t.startBreaking(text.toCharArray(), f, leading, wrap, leadingFirst));
        int[] m = new int[5];
        for (int guard = 0; guard < 20 && t.isBreaking(); guard++) {
            char[] line = t.nextLine(width, m, stopAtBreak);
            if (m[4] == 1) {
                print("stop");
                line = t.nextLine(width, m, false);
            }
            print(show(line) + " " + m[0] + " " + m[1] + " " + m[2] + " " + m[3] + " @" + t.getOffset());
        }
        t.stopBreaking();
    }

    static Font medium() { return Font.getSizedFont(Font.SIZE_MEDIUM, 0); }

    // What tells the phone fonts apart: heights and a width.
    static String id(Font f) {
        return f.getDefaultCharHeight() + "/" + f.getBaseline('A') + "/" + f.stringWidth("Hello World");
    }

    // ---- Fonts ----

    static void sized() {
        print(id(Font.getSizedFont(Font.SIZE_SMALL, 0)) + " " + id(medium()) + " "
                + id(Font.getSizedFont(Font.SIZE_LARGE, 0)) + " " + id(Font.getSizedFont(7, 0)));
        print(Font.getSizedFont(Font.SIZE_LARGE, Font.STYLE_UNDERLINED).getFontType() + " "
                + Font.getSizedFont(Font.SIZE_LARGE, Font.STYLE_BOLD).getFontType());
    }
    static void faceStyle(int face, int style) {
        Font f = new Font(face, style);
        print(id(f) + " " + f.getFontType() + " " + f.isUnderlined());
    }
    static void faces(int largeFace, int largeStyle) {
        faceStyle(largeFace, largeStyle);
        faceStyle(largeFace, largeStyle | 8);
        faceStyle(250, 8);
        faceStyle(250, 0);
        faceStyle(-1, 0);
        faceStyle(256, 0);
        faceStyle(largeFace, largeStyle + 256);
        faceStyle(largeFace + 256, largeStyle);
    }

    static void metrics(Font f, char c) {
        print(f.charWidth(c) + " " + f.getBaseline(c) + " " + f.getDefaultCharHeight() + " " + f.getAscent() + " "
                + f.getDescent() + " " + f.getHeight());
    }
    static void glyphs(int missing) {
        metrics(medium(), 'A');
        metrics(medium(), (char) missing);
        metrics(Font.getSizedFont(Font.SIZE_SMALL, 0), 'A');
    }

    // A text's width asked again and again (the second time from the
    // font's remembered advances) and as the sum of its characters' ones.
    static void advances() {
        Font f = medium();
        String s = "Hi \u00e9\u00ff\u0100\u4e00\u007f!";
        int sum = 0;
        for (int i = 0; i < s.length(); i++) sum += f.charWidth(s.charAt(i));
        print(f.stringWidth(s) + " " + f.stringWidth(s) + " " + f.charsWidth(s.toCharArray(), 0, s.length()) + " "
                + f.substringWidth(s, 3, 2) + " " + sum);
    }

    static void compatible(int size, int tall, int missing, int arabicMissing) {
        Font f = Font.getSizedFont(size, 0);
        print(show(f.getCompatibleChars("")));
        char[] c = {'A', (char) tall, (char) missing, (char) arabicMissing, ' '};
        print(show(f.getCompatibleChars(new String(c))));
        print(show(f.getCompatibleChars("xAy".substring(1, 2))));
    }
    static int compatibleNull() {
        return medium().getCompatibleChars(null).length;
    }

    // ---- Breaking ----

    // One line that just fits, and one pixel less.
    static void fit(int width) {
        breakAll("ab", medium(), width, 0, true, false, false);
        breakAll("ab", medium(), width - 1, 0, true, false, false);
    }
    static void crAsLf() {
        breakAll("ab\rcd", medium(), 200, 0, true, false, false);
        breakAll("ab\ncd", medium(), 200, 0, true, false, false);
        breakAll("ab\fcd", medium(), 200, 0, true, false, false);
    }
    static void stopAtBreak() {
        breakAll("ab\ncd", medium(), 200, 0, true, false, true);
        breakAll("ab\n\ncd", medium(), 200, 0, true, false, true);
    }
    static void wrapping(int width) {
        breakAll("aaa bbb", medium(), width, 0, true, false, false);
        breakAll("aaa bbb", medium(), width, 0, false, false, false);
    }
    static void leading() {
        breakAll("aaa bbb", medium(), 1, 3, true, false, false);
        breakAll("aaa bbb", medium(), 1, 3, true, true, false);
    }
    static void edges() {
        breakAll("", medium(), 100, 0, true, false, false);
        breakAll("ab cd", medium(), 1, 0, true, false, false);
        breakAll("\n", medium(), 100, 0, true, false, false);
        breakAll("a\n", medium(), 100, 0, true, false, false);
        breakAll("abc", medium(), -5, 0, true, false, false);
    }
    // Started again over another text: the old text's state goes.
    static void restart() {
        TextBreaker t = new TextBreaker();
        int[] m = new int[5];
        t.startBreaking("one two".toCharArray(), medium(), 0, true, false);
        print(show(t.nextLine(1, m, false)));
        t.startBreaking("three".toCharArray(), medium(), 0, true, false);
        print(show(t.nextLine(200, m, false)) + " " + t.isBreaking());
        print(show(t.nextLine(200, m, false)));
    }
    // Every character but the line breaks comes back once, in order, at
    // every width, with and without word wrapping; no line is wider than
    // the width unless it holds one character or ends in spaces (they hang
    // past the width). Answers the cases that did not.
    static int allCharactersBack() {
        String[] texts = {"The quick brown fox jumps over the lazy dog", "a\r\nb\fc\n\n d  e   ",
                "Supercalifragilisticexpialidocious word", " lead and trail ", "\n\n\n", "x"};
        int bad = 0;
        int[] m = new int[5];
        for (int t = 0; t < texts.length; t++) {
            StringBuffer want = new StringBuffer();
            for (int i = 0; i < texts[t].length(); i++) {
                char c = texts[t].charAt(i);
                if (c != '\n' && c != '\r' && c != '\f') {
                    want.append(c);
                }
            }
            for (int w = 1; w < 120; w += 7) {
                for (int wrap = 0; wrap < 2; wrap++) {
                    TextBreaker b = new TextBreaker();
                    b.startBreaking(texts[t].toCharArray(), medium(), 0, wrap == 1, false);
                    StringBuffer got = new StringBuffer();
                    int lines = 0;
                    while (b.isBreaking() && lines++ < 200) {
                        char[] line = b.nextLine(w, m, false);
                        if (line == null) {
                            break;
                        }
                        if (line.length > 1 && line[line.length - 1] != ' ' && m[0] > w) {
                            print("wide " + t + " " + w + " " + wrap + " " + show(line) + " " + m[0]);
                            bad++;
                        }
                        for (int i = 0; i < line.length; i++) {
                            if (line[i] != '\n') {
                                got.append(line[i]);
                            }
                        }
                    }
                    if (!got.toString().equals(want.toString()) || b.isBreaking()) {
                        print(t + " " + w + " " + wrap + " [" + got + "]");
                        bad++;
                    }
                }
            }
        }
        return bad;
    }

    // Breakers left to the collector, their native state with them.
    static int collected() {
        for (int i = 0; i < 200; i++) {
            TextBreaker t = new TextBreaker();
            t.startBreaking("some words to break".toCharArray(), medium(), 1, true, false);
            t.nextLine(30, new int[5], false);
        }
        System.gc();
        System.gc();
        return 1;
    }

    // Breakers still alive when the VM ends.
    static TextBreaker[] kept;
    static int alive() {
        kept = new TextBreaker[20];
        for (int i = 0; i < kept.length; i++) {
            kept[i] = new TextBreaker();
            kept[i].startBreaking("some words to break".toCharArray(), medium(), 1, true, false);
            kept[i].nextLine(30, new int[5], false);
        }
        return kept.length;
    }

    // ---- MIDP fonts ----

    static void midp() {
        javax.microedition.lcdui.Font d = javax.microedition.lcdui.Font.getDefaultFont();
        javax.microedition.lcdui.Font u = javax.microedition.lcdui.Font.getFont(
                javax.microedition.lcdui.Font.FACE_PROPORTIONAL,
                javax.microedition.lcdui.Font.STYLE_UNDERLINED | javax.microedition.lcdui.Font.STYLE_BOLD,
                javax.microedition.lcdui.Font.SIZE_LARGE);
        javax.microedition.lcdui.Font s = javax.microedition.lcdui.Font.getFont(0, 0,
                javax.microedition.lcdui.Font.SIZE_SMALL);
        Font m = medium();
        print("default " + d.getFace() + " " + d.getStyle() + " " + d.getSize() + " " + d.isPlain()
                + " " + (d == javax.microedition.lcdui.Font.getDefaultFont()));
        print("underlined " + u.isUnderlined() + " " + u.isBold() + " " + u.isItalic() + " " + u.isPlain() + " "
                + u.getFace() + " " + u.getStyle() + " " + u.getSize());
        print("widths " + (d.stringWidth("Hello") == m.stringWidth("Hello")) + " "
                + (d.charWidth('H') == m.charWidth('H')) + " " + (d.substringWidth("xHey", 1, 2) == m.stringWidth("He"))
                + " " + (d.charsWidth("Hello".toCharArray(), 1, 3) == m.stringWidth("ell")) + " "
                + (m.stringWidth("Hello") > 0));
        print("heights " + d.getHeight() + " " + d.getBaselinePosition() + " " + s.getHeight() + " " + u.getHeight());
    }
    static int midpBad(int which) {
        if (which == 0) {
            javax.microedition.lcdui.Font.getFont(1, 0, 0);
        } else if (which == 1) {
            javax.microedition.lcdui.Font.getFont(0, 8, 0);
        } else if (which == 2) {
            javax.microedition.lcdui.Font.getFont(0, 0, 4);
        } else {
            javax.microedition.lcdui.Font.getDefaultFont().substringWidth("abc", 2, 2);
        }
        return 0;
    }

    // ---- Texts ----

    static void texts() {
        int[] ids = {41, -1, 39, 40, 0, 3, 1, 18, 28};
        for (int i = 0; i < ids.length; i++) {
            String s = TextDatabase.getText(ids[i]);
            print(ids[i] + (s == null ? " null" : " [" + s + "]"));
        }
    }
}
)";

// Returns the compiled probe by value. The tests ask for it before they enter the phone task, so
// the compiler has already run by the time RunProbe needs the classes there.
std::string Classes() {
    // The static is filled on the first call and kept for the whole process. An empty result would
    // be kept as well, so every VM test checks for it first and stops there instead of running a
    // class that does not exist.
    static const std::string classes =
        ui_test::CompileJava({{"FontProbe", kProbe}});
    return classes;
}

constexpr char kProbeClass[] = "FontProbe";

// The descriptor has to match the Java method's parameters and result, and args holds one 32-bit
// word for each int parameter: "(II)V" goes with two words. Signed values are cast to unsigned by
// the caller.
ui_test::JavaRun RunProbe(const char* method, const char* descriptor = "()V", std::vector<std::uint32_t> args = {},
                     bool collect_every_allocation = false) {
    ui_test::RunOptions options;
    options.args = std::move(args);
    options.collect_every_allocation = collect_every_allocation;
    return ui_test::RunStatic(Classes(), kProbeClass, method, descriptor, options);
}

using Lines = std::vector<std::string>;

// The lookup's result code is not used. The pointer starts as null, and the tests assert the
// records they fetch before they read a field.
const gdi_font_record* Named(const char* family, const char* style) {
    const gdi_font_record* font = nullptr;
    font_find_by_name(family, style, &font);
    return font;
}

// The advance of a text in a font, and its glyph.
int Width(const gdi_font_record* font, const std::u16string& text) {
    // Adds up the advance of one UTF-16 unit after another, with no kerning between them. A
    // character without a glyph is kept out of the texts passed here: its expected width is the
    // substitute's width field, which the advances test adds by hand.
    int w = 0;
    for (char16_t c : text) {
        // A fresh zeroed record for each character, so nothing of the previous glyph can leak into
        // this one's advance.
        GDI_GLYPH g{};
        font_get_glyph(font, &g, static_cast<std::uint16_t>(c));
        w += gdi_glyph_advance(g);
    }
    return w;
}
// Drops the result code, so it suits characters the font is known to have. Where a missing glyph
// is the point of the check, the tests call font_get_glyph themselves and look for 1, which means
// no glyph, against 0 for found.
GDI_GLYPH Glyph(const gdi_font_record* font, std::uint16_t c) {
    GDI_GLYPH g{};
    font_get_glyph(font, &g, c);
    return g;
}
std::string N(int v) { return std::to_string(v); }

// These three are the records expected behind the small, medium and large sizes of the Java fonts.
// The medium one is also the fallback for unknown sizes, faces and styles.
const gdi_font_record* Small() { return Named("pallo4_09b_a12_c12", "pallo4"); }
const gdi_font_record* Medium() { return Named("velto_16", "norm"); }
const gdi_font_record* Large() { return Named("pallo4_23b_c16", "pallo4"); }

// What FontProbe.id prints of a phone font.
std::string Id(const gdi_font_record* font) {
    // The default character height is the greatest glyph height among five samples: the font's
    // default character and one each from the Chinese, Thai, Hebrew and Arabic ranges. With
    // heights 14, 16, none, 15 and 15 the result is 16. If no sample has a glyph it stays 0.
    int height = 0;
    for (std::uint16_t c : {font->default_char, std::uint16_t{0x344C}, std::uint16_t{0x0E13}, std::uint16_t{0x05DA},
                            std::uint16_t{0x0633}}) {
        GDI_GLYPH g{};
        // Only samples with a glyph of their own count. For a missing character the record may
        // describe a substitute, whose height would distort the maximum.
        if (font_get_glyph(font, &g, c) == 0) height = std::max<int>(height, g.height);
    }
    // The order follows id() in the probe: height, baseline of 'A', width of "Hello World". The
    // height has to stay first, because other checks read it back with std::stoi, which stops at
    // the slash: "16/12/70" gives 16.
    return N(height) + "/" + N(Glyph(font, 'A').ascent) + "/" + N(Width(font, u"Hello World"));
}

// Checks the end of the run as well as its lines, since a method that prints everything and then
// throws would otherwise pass. Both checks are EXPECTs, so a mismatch is reported with the run's
// details and the test goes on to its next probe.
void ExpectLines(const ui_test::JavaRun& r, const Lines& expected) {
    EXPECT_TRUE(r.finished()) << r;
    EXPECT_EQ(r.lines, expected) << r;
}

// The fonts are told apart only by their Id strings, so the test first makes sure that medium
// differs from small and from large. Without that, a wrong fallback could print the expected line
// by chance.
TEST(FontNatives, SizedFontsFacesAndTheFallbackKeepingTheUnderline) {
    ASSERT_FALSE(Classes().empty());
    // An ASSERT in the lambda leaves only the lambda, not the test function. The comparison with 0
    // checks the outcome of the phone task itself, apart from the assertions made within it.
    EXPECT_EQ(ui_test::RunOnPhone([] {
        const gdi_font_record* small = Small();
        const gdi_font_record* medium = Medium();
        const gdi_font_record* large = Large();
        ASSERT_TRUE(small && medium && large);
        const std::string s = Id(small), m = Id(medium), l = Id(large);
        ASSERT_NE(s, m);
        ASSERT_NE(m, l);
        // Any other size is the medium font; the underline bit joins the type.
        ExpectLines(RunProbe("sized"), {s + " " + m + " " + l + " " + m, N(large->type | 8) + " " + N(large->type)});
        // A face and style found; the underline bit is no part of the
        // lookup; faces and styles without a font (also those beyond a
        // byte) take the medium font, the underline bit kept.
        ExpectLines(RunProbe("faces", "(II)V", {large->family, large->style}),
                    {
                        l + " " + N(large->type) + " false",
                        l + " " + N(large->type | 8) + " true",
                        m + " " + N(medium->type | 8) + " true",
                        m + " " + N(medium->type) + " false",
                        m + " " + N(medium->type) + " false",
                        m + " " + N(medium->type) + " false",
                        m + " " + N(medium->type) + " false",
                        m + " " + N(medium->type) + " false",
                    });
    }), 0);
}

// Takes every expected value from font_get_glyph, first asserting which characters lack a glyph or
// stand taller than the space, because the expected replacements depend on exactly these facts
// about the fonts.
TEST(FontNatives, GlyphMetricsAndTheCharactersAFontCanShow) {
    ASSERT_FALSE(Classes().empty());
    EXPECT_EQ(ui_test::RunOnPhone([] {
        const gdi_font_record* small = Small();
        const gdi_font_record* medium = Medium();
        ASSERT_TRUE(small && medium);
        // U+007F has no glyph: the substitute's width, no bearings, no baseline.
        GDI_GLYPH missing{};
        // The result 1 says that the font has no such glyph, yet the record is still filled in.
        // Its width is used below as the expected width of the character.
        ASSERT_EQ(font_get_glyph(medium, &missing, 0x7F), 1);
        const GDI_GLYPH a = Glyph(medium, 'A');
        const GDI_GLYPH space = Glyph(medium, ' ');
        // Builds one line as metrics() prints it: width, baseline, default height, ascent,
        // descent, full height. With 1 above, height 16, 2 below and a space ascent of 12, the
        // full height is 19, the ascent 13 and the descent 6.
        const auto line = [](const gdi_font_record* f, int width, int baseline) {
            const int height = f->spacing_above + std::stoi(Id(f)) + f->spacing_below;
            // The ascent comes from the space, not from the character asked about, and the descent
            // is what remains of the full height, so the two add up to it for any character.
            const int ascent = f->spacing_above + Glyph(f, ' ').ascent;
            return N(width) + " " + N(baseline) + " " + N(std::stoi(Id(f))) + " " + N(ascent) + " " +
                   N(height - ascent) + " " + N(height);
        };
        // The second line expects the plain width field and a baseline of 0 for the missing
        // character, but the same ascent, descent and heights as for 'A', as those belong to the
        // font.
        ExpectLines(RunProbe("glyphs", "(I)V", {0x7F}),
                    {line(medium, gdi_glyph_advance(a), a.ascent), line(medium, missing.width, 0),
                     line(small, Width(small, u"A"), Glyph(small, 'A').ascent)});
        // In the medium font the space is as tall as the default character height, so comparing a
        // glyph with the space there means comparing it with the font's own height.
        ASSERT_EQ(space.height, std::stoi(Id(medium)));

        // In the small font a Chinese character stands taller than the
        // space (through the font's chain): it is replaced like a
        // character without a glyph; Arabic without a glyph stays.
        const GDI_GLYPH tall = Glyph(small, 0x4E00);
        // A precondition for the next probe: were the Chinese glyph no taller than the space, it
        // would be kept and the expected U+E000 would be wrong.
        ASSERT_GT(tall.height, Glyph(small, ' ').height);
        GDI_GLYPH arabic{};
        ASSERT_EQ(font_get_glyph(small, &arabic, 0x0600), 1);
        // The arguments are size, tall character, missing character and missing Arabic one. The
        // text 'A', U+4E00, U+007F, U+0600, space comes back with only the second and third turned
        // into U+E000, so its length stays 5. The last line passes a substring from the middle of
        // "xAy" and must see just its one character.
        ExpectLines(RunProbe("compatible", "(IIII)V", {0, 0x4E00, 0x7F, 0x0600}),
                    {"[]", "[A\\ue000\\ue000\\u600 ]", "[A]"});
        // The medium font's Chinese is no taller than its space.
        ASSERT_LE(Glyph(medium, 0x4E00).height, space.height);
        // The same characters with size 1, the medium font: U+4E00 now stays, which shows that the
        // height rule is applied per font and not per character.
        ExpectLines(RunProbe("compatible", "(IIII)V", {1, 0x4E00, 0x7F, 0x0600}),
                    {"[]", "[A\\u4e00\\ue000\\u600 ]", "[A]"});
        // A null text throws instead of giving an empty array. The exception ends the run, so this
        // case has a probe method of its own.
        EXPECT_EQ(RunProbe("compatibleNull", "()I").uncaught, "java.lang.NullPointerException");

        // Widths stay what the glyphs give when the font remembers its
        // advances: below 256 and above, and the one without a glyph.
        const std::string whole = N(Width(medium, u"Hi \u00e9\u00ff\u0100\u4e00!") + missing.width);
        // The eight characters mix values below and above 256 with the glyphless U+007F. The first
        // three numbers and the last are the whole width, asked for twice as a string, once as an
        // array and once as a sum. The fourth starts at index 3 and takes two characters, U+00E9
        // and U+00FF.
        ExpectLines(RunProbe("advances", "()V"),
                    {whole + " " + whole + " " + whole + " " + N(Width(medium, u"\u00e9\u00ff")) + " " + whole});
    }), 0);
}

// Each expected line has the form breakAll prints: text, width, ascent, height, leading and the
// offset reached after the line. The offset also counts a consumed line break, so "ab" ends at 3
// in "ab\ncd" but at 2 in "ab".
TEST(FontNatives, LinesByWidthAndAtLineBreaks) {
    ASSERT_FALSE(Classes().empty());
    EXPECT_EQ(ui_test::RunOnPhone([] {
        const gdi_font_record* f = Medium();
        ASSERT_TRUE(f);
        const GDI_GLYPH space = Glyph(f, ' ');
        const std::string plain = " " + N(space.ascent) + " " + N(space.height) + " 0";
        // A leading of 3 is added to the ascent and to the height, and is also reported as a
        // number of its own.
        const std::string led = " " + N(space.ascent + 3) + " " + N(space.height + 3) + " 3";
        // A space hangs into what is left of a line: on a line of 1 pixel it is 1 wide.
        const auto L = [&](const std::string& shown, const std::u16string& text, int offset,
                           const std::string& m = "", int room = 1) {
            // Only a text that is exactly one space is cut to the room left. The trailing space of
            // "aaa " fits on its line and counts with its full advance.
            const int w = text == u" " ? std::min(room, Width(f, text)) : Width(f, text);
            // An empty m stands for the metrics without leading, so only the lines with leading
            // have to name theirs.
            return "[" + shown + "] " + N(w) + (m.empty() ? plain : m) + " @" + N(offset);
        };
        const int ab = Width(f, u"ab");
        // A line may fill the width exactly. If "ab" is 16 wide, a width of 16 gives one line
        // ending at offset 2, and 15 gives "a" ending at 1 and "b" ending at 2.
        ExpectLines(RunProbe("fit", "(I)V", {static_cast<std::uint32_t>(ab)}),
                    {"start true", L("ab", u"ab", 2), "start true", L("a", u"a", 1), L("b", u"b", 2)});

        // Carriage returns and form feeds break like line feeds.
        const Lines two = {"start true", L("ab", u"ab", 3), L("cd", u"cd", 5)};
        Lines three;
        // The probe breaks three texts that differ only in the break character, and all three must
        // give the same start line and two text lines.
        for (int i = 0; i < 3; ++i) three.insert(three.end(), two.begin(), two.end());
        ExpectLines(RunProbe("crAsLf"), three);

        // With stopAtBreak a line after a line break is not given; metrics[4]
        // says so, and the next call without it goes on.
        ExpectLines(RunProbe("stopAtBreak"), {"start true", L("ab", u"ab", 3), "stop", L("cd", u"cd", 5),
                                              "start true", L("ab", u"ab", 3), "stop", L("\\n", u"", 4), "stop",
                                              L("cd", u"cd", 6)});

        // Words wrap; without word wrapping the line runs on to the width.
        const int width = Width(f, u"aaa b") + 1;
        // The width holds "aaa b" with one pixel to spare. With wrapping the line goes back to the
        // space and ends at offset 4, which leaves "bbb" whole; without it the line ends at 5 and
        // "bb" is left.
        ExpectLines(RunProbe("wrapping", "(I)V", {static_cast<std::uint32_t>(width)}),
                    {"start true", L("aaa ", u"aaa ", 4), L("bbb", u"bbb", 7), "start true",
                     L("aaa b", u"aaa b", 5), L("bb", u"bb", 7)});

        // The leading joins every line but the first, unless asked for there.
        Lines leading = {"start true"};
        const std::u16string text = u"aaa bbb";
        // At a width of 1 every character gets a line, so the seven characters give seven lines
        // with offsets 1 to 7, and only the first is without leading.
        for (int i = 0; i < 7; ++i)
            leading.push_back(L(std::string(1, static_cast<char>(text[i])), text.substr(i, 1), i + 1,
                                i == 0 ? plain : led));
        // The copy is taken before the second run's lines are appended, while the list still holds
        // just the first run.
        Lines leading_first = leading;
        // Index 0 is the start line, so index 1 is the first line of text. It is the only one that
        // changes, because the others carry the leading in both runs.
        leading_first[1] = L("a", u"a", 1, led);
        // The probe prints both runs one after the other, so the two expectations are joined in
        // that order.
        leading.insert(leading.end(), leading_first.begin(), leading_first.end());
        ExpectLines(RunProbe("leading"), leading);

        // The empty text is one empty line; a line cut at the very end is
        // the last; after a closing line break an empty line follows; a
        // negative width gives a character a line.
        ExpectLines(RunProbe("edges"), {"start true", L("", u"", 0),
                                        "start true", L("a", u"a", 1), L("b", u"b", 2), L(" ", u" ", 3),
                                        L("c", u"c", 4), L("d", u"d", 5),
                                        "start true", L("\\n", u"", 1), L("", u"", 1),
                                        "start true", L("a", u"a", 2), L("", u"", 2),
                                        "start true", L("a", u"a", 1), L("b", u"b", 2), L("c", u"c", 3)});
        // Starting again drops the old text; after the last line there is none.
        ExpectLines(RunProbe("restart"), {"[o]", "[three] false", "null"});
        // Covers 6 texts at 17 widths, from 1 to 113 in steps of 7, with and without wrapping: 204
        // breakers in all. The probe returns the number of violations and prints a line for each,
        // which the message below shows on failure.
        const ui_test::JavaRun all = RunProbe("allCharactersBack", "()I");
        EXPECT_TRUE(all.finished()) << all;
        EXPECT_EQ(all.value, 0) << all;
    }), 0);
}

// Looks at the native side of the breakers: first that their text survives collections, then that
// the JAM's block count comes back down after the breakers are gone.
TEST(FontNatives, BreakersKeepTheirTextThroughCollectionsAndGoWithTheCollectorOrTheVm) {
    ASSERT_FALSE(Classes().empty());
    EXPECT_EQ(ui_test::RunOnPhone([] {
        // A collection before every allocation: the same lines.
        const ui_test::JavaRun normal = RunProbe("crAsLf");
        // A native method that kept an object across an allocation without the collector knowing
        // of it would lose it here, and the lines would differ from those of the normal run.
        const ui_test::JavaRun collecting = RunProbe("crAsLf", "()V", {}, true);
        ExpectLines(collecting, normal.lines);
        // Two hundred breakers left to the collector hand their line states
        // back to the JAM's memory.
        const std::uint32_t before = jam_mem_counters().count;
        const ui_test::JavaRun r = RunProbe("collected", "()I");
        EXPECT_TRUE(r.finished()) << r;
        EXPECT_EQ(r.value, 1);
        // The count may end up to two blocks above where it started, far below the two hundred
        // that would remain if every line state were lost.
        EXPECT_LE(jam_mem_counters().count, before + 2);
        // The counterpart of the check above: had the count never risen, that one would hold
        // without a single block being handed back.
        EXPECT_GE(jam_mem_counters().peak_count, before + 1);
        // Breakers alive at the VM's end hand theirs back with the VM.
        const std::uint32_t start = jam_mem_counters().count;
        // The breakers sit in a static array, which keeps them reachable until the run is over, so
        // a collection during the run cannot free them.
        const ui_test::JavaRun kept = RunProbe("alive", "()I");
        EXPECT_TRUE(kept.finished()) << kept;
        EXPECT_EQ(kept.value, 20);
        // Twenty breakers live at once, with at least one block each, must lift the peak by
        // twenty.
        EXPECT_GE(jam_mem_counters().peak_count, start + 20);
        // No slack here, unlike after the collected breakers: the end of the VM has to return the
        // count exactly to its start.
        EXPECT_EQ(jam_mem_counters().count, start);
    }), 0);
}

TEST(FontNatives, MidpFontsAreThePhonesSizedFonts) {
    ASSERT_FALSE(Classes().empty());
    EXPECT_EQ(ui_test::RunOnPhone([] {
        const gdi_font_record* small = Small();
        const gdi_font_record* medium = Medium();
        const gdi_font_record* large = Large();
        ASSERT_TRUE(small && medium && large);
        // The full line height, the same sum as in the glyph metrics test: spacing above, default
        // character height, spacing below.
        const auto height = [](const gdi_font_record* f) {
            return f->spacing_above + std::stoi(Id(f)) + f->spacing_below;
        };
        // The underlined font reports the values it was asked for: face 64 is proportional, style
        // 5 is bold 1 plus underlined 4, and size 16 is large. Its height is that of the large
        // phone font, so the style does not change which font is measured.
        ExpectLines(RunProbe("midp"), {"default 0 0 0 true true", "underlined true true false false 64 5 16",
                                       "widths true true true true true",
                                       "heights " + N(height(medium)) + " " +
                                           N(medium->spacing_above + Glyph(medium, ' ').ascent) + " " +
                                           N(height(small)) + " " + N(height(large))});
        // In order: an unknown face 1, an unknown style bit 8, an unknown size 4, and a range of
        // two characters from index 2 of "abc", which would end at 4 in a text of length 3.
        const char* expected[] = {"java.lang.IllegalArgumentException", "java.lang.IllegalArgumentException",
                                  "java.lang.IllegalArgumentException", "java.lang.StringIndexOutOfBoundsException"};
        // The exception ends the run, so each case needs its own. The index doubles as the probe's
        // argument and as the position of the expected name.
        for (std::uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(RunProbe("midpBad", "(I)I", {i}).uncaught, expected[i]) << i;
    }), 0);
}

// The ids test both ends of the table: 40 is the last one inside, 41 and -1 lie just outside. The
// probe prints null without brackets, so a missing text cannot be mistaken for an empty one, which
// shows as "[]".
TEST(FontNatives, PhoneTextsOfTheJavaUi) {
    ASSERT_FALSE(Classes().empty());
    EXPECT_EQ(ui_test::RunOnPhone([] {
        // Out of the table: null; 39 and 40 are empty; texts of their own and
        // texts of the language.
        ExpectLines(RunProbe("texts"), {"41 null", "-1 null", "39 []", "40 []", "0 [Running in background ...]",
                                        "3 [Back]", "1 [Application error]", "18 [Switch]", "28 [Warning]"});
    }), 0);
}

// The handles Java keeps: one for each phone font; freed, made-up or
// foreign handles give no font.
TEST(FontHandles, OnePerFontAndNoneForABadHandle) {
    // Both records hold the same zeros, so different handles for them show that a font is known by
    // its address and not by its contents. Being static, they outlive the test, which never gives
    // their handles back.
    static const gdi_font_record a{}, b{};
    const std::int32_t ha = eldric_ui::font_handle_of(&a);
    ASSERT_NE(ha, 0);
    // Asking again gives the same handle, so Java can ask for a font any number of times without
    // using up more handles.
    EXPECT_EQ(eldric_ui::font_handle_of(&a), ha);
    EXPECT_NE(eldric_ui::font_handle_of(&b), ha);
    EXPECT_EQ(eldric_ui::font_record_get(ha), &a);
    // Zero stands for no font in both directions: a null record gives handle 0, and handle 0 gives
    // a null record.
    EXPECT_EQ(eldric_ui::font_handle_of(nullptr), 0);
    EXPECT_EQ(eldric_ui::font_record_get(0), nullptr);
    EXPECT_EQ(eldric_ui::font_record_get(ha + 1000), nullptr);
    // Flipping a single bit of a valid handle must be enough for it to be refused.
    EXPECT_EQ(eldric_ui::font_record_get(ha ^ (1 << 20)), nullptr);
    int other = 0;
    // This handle is live and valid but of another kind, so the font lookup has to check the kind
    // as well. Otherwise it would hand out the address of an int as a font record.
    const std::uint32_t foreign = kvm::vm_handle_new(kvm::HandleKind::kGraphics, &other);
    EXPECT_EQ(eldric_ui::font_record_get(static_cast<std::int32_t>(foreign)), nullptr);
    // Freed only after the lookup, so that the refusal is due to the kind and not to a freed
    // handle.
    kvm::vm_handle_free(foreign);
    // For handle 0 the fields can still be read, with a null font in them.
    EXPECT_EQ(eldric_ui::font_fields_get(0).font, nullptr);
}

}  // namespace

}  // namespace font_natives_test
