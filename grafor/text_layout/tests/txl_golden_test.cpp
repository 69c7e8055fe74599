// The engine's drawing on the LCD record, compared with golden pictures:
// a grouped number view bottom-up with a marking and a highlight, a
// password field, a template field, Thai and Arabic glyph runs; static
// views (a truncated label, two pages, a right-to-left paragraph), an
// editor line of mixed directions with its caret and a selection, and the
// way the Java graphics text draws.
#include <gtest/gtest.h>

#include <cstring>

#include "os_mem.h"

#include "golden.h"
#include "txl.h"
#include "txl_test_support.h"

namespace {

using namespace txl_test;

// Draws text views and glyph runs into the LCD record in memory and compares the whole screen with
// a stored picture by name. The fixture gives each test a white screen and its own drawing
// context; a test then creates a source, usually a view over it, draws, and destroys the view
// before the source it reads. Several drawings often share one screen, so a change in any of them
// fails that picture. Colours hold four bits each for red, green and blue.
constexpr std::uint16_t kWhite = 0x0FFF;
constexpr std::uint16_t kBlack = 0x0000;
constexpr std::uint16_t kBlue = 0x000F;
constexpr std::uint16_t kRed = 0x0F00;

// ctx_ is a copy of the default context, so the colours and mode set here do not change the
// default itself.
class Golden : public Engine {
protected:
    void SetUp() override {
        Engine::SetUp();
        std::memset(gdi_lcd_disp.pixels, 0xFF, GDI_LCD_BYTES);
        // The bytes set above make each pixel 0xFFFF, which is not kWhite; this loop gives the
        // background the exact value 0x0FFF.
        for (std::size_t i = 0; i < GDI_LCD_BYTES / 2; ++i) reinterpret_cast<std::uint16_t*>(gdi_lcd_disp.pixels)[i] = kWhite;
        ctx_ = gdi_default_context;
        ctx_.fg = kBlack;
        ctx_.bg = kWhite;
        ctx_.mode = GDI_ATTRIB_TRANSPARENT;
    }
    GDI_CONTEXT ctx_{};
};

TEST_F(Golden, NumberViewGroupedBottomUpWithMarkingAndHighlight) {
    txl_source* s = Source(u"15557654321");
    const txl_geometry g{3, 48, 0};
    txl_view* v = txl_view_new_number(font_, 0, s, &g, 0);
    v->text->ops->control(v->text, 10, 1, nullptr);
    txl_view_layout(v, 0);
    // The frame lies one pixel outside the view: 48 by 42 at (10, 10) gives 50 by 44 at (9, 9).
    // Text that runs over the view's edge therefore shows in the picture.
    gdi_rect(&gdi_lcd_disp, &ctx_, 9, 9, 50, 44);
    txl_view_draw(v, &gdi_lcd_disp, &ctx_, 10, 10, 42);
    // Underline the last group and highlight the first digit.
    const txl_marking mark{nullptr, 0, 3, 7, 1, TXL_MARK_BAR_END | 7, 1, 1, 1, 0, 0, 0, 0, 0};
    // The marking and the highlight are separate passes over a view already laid out and drawn,
    // and the picture is compared only after both.
    EXPECT_NE(v->ops->draw_marking(v, &gdi_lcd_disp, &ctx_, kWhite, kRed, &mark), 0u);
    const txl_highlight hl{0, nullptr, 13, 13, 7, 0, 1, 1, 0, 0, 0, 0};
    v->ops->draw_highlight(v, &gdi_lcd_disp, &ctx_, kBlue, kWhite, &hl);
    EXPECT_TRUE(golden::MatchesGolden("txl_number_view", gdi_lcd_disp));
    txl_view_destroy(v);
    txl_source_destroy(s);
}

TEST_F(Golden, PasswordFieldAndTemplateField) {
    txl_source* secret = Source(u"secret");
    const txl_geometry g{1, 100, 0};
    txl_view* pw = txl_view_new_password(font_, 0, secret, &g, 0);
    txl_view_layout(pw, TXL_MODE_CHOOSING);
    txl_view_draw(pw, &gdi_lcd_disp, &ctx_, 10, 10, 20);

    // Index 0 is a filler before the five template units: two places, a slash and two more places.
    // The typed text has only two characters, so the picture also shows places not yet filled.
    const txl_char chars[] = {0, 0xFF8F, 0xFF8F, '/', 0xFF8F, 0xFF8F};
    const txl_template templ{5, 4, chars};
    txl_source* typed = Source(u"12");
    txl_view* tv = txl_view_new_template(font_, 0, typed, &g, 0, &templ);
    txl_view_layout(tv, 0);
    txl_view_draw(tv, &gdi_lcd_disp, &ctx_, 10, 40, 20);
    EXPECT_TRUE(golden::MatchesGolden("txl_password_template", gdi_lcd_disp));
    txl_view_destroy(pw);
    txl_view_destroy(tv);
    txl_source_destroy(secret);
    txl_source_destroy(typed);
}

// Works below the views: the handler for the character at the source's current position builds a
// run, which is drawn and destroyed, until the source gives 0 at the end of the text.
TEST_F(Golden, ThaiAndArabicRuns) {
    const struct {
        U16 text;
        std::int16_t y;
    } lines[] = {
        {u"\u0E01\u0E48\u0E33\u0E1B\u0E34\u0E48\u0E0D\u0E38\u0E01\u0E34\u0E48", 30},
        {u"\u0628\u0628\u0628 \u0628\u0644\u0627", 60},
    };
    for (const auto& line : lines) {
        txl_source* s = Source(line.text);
        txl_text* t = txl_base_text_class.create(font_, 0, s, sizeof(txl_text));
        // Source positions count characters from 1, so this starts the loop at the first
        // character.
        std::uint16_t one = 1;
        s->ops->position(s, TXL_SRC_POS_SET, &one);
        txl_pen pen{10, line.y};
        // The first character alone decides the direction of the whole line: one in U+0600 to
        // U+06FF starts at the right edge, x 118, and the others at x 10.
        const bool rtl = line.text[0] >= 0x0600 && line.text[0] < 0x0700;
        if (rtl) pen.x = 118;
        // The limit of 20 runs ends the loop even if a handler does not move the source on; the
        // text would then come out wrong in the picture instead of hanging the test.
        for (int guard = 0; guard < 20 && s->ops->current(s) != 0; ++guard) {
            txl_run_request req{0, 0xFFFF, 0xFFFF};
            txl_run_node* node = txl_handler_for(txl_char_class(s->ops->current(s)))->build_run(t, s, &req, nullptr);
            ASSERT_NE(node, nullptr);
            const txl_run_class& k = txl_run_classes[node->klass];
            if (rtl) {
                k.reverse(node);
                // A right-to-left run is placed by its left edge, so the pen moves back by the
                // width before drawing: from 118, a run 12 wide is drawn at 106. Drawing gets a
                // copy of the pen, because in the other branch draw itself moves the pen on, which
                // here would undo the step.
                pen.x = static_cast<std::int16_t>(pen.x - node->width);
                txl_pen at = pen;
                k.draw(node, &gdi_lcd_disp, &ctx_, &at);
            } else {
                k.draw(node, &gdi_lcd_disp, &ctx_, &pen);
            }
            k.destroy(node);
        }
        t->ops->destroy(t);
        txl_source_destroy(s);
    }
    EXPECT_TRUE(golden::MatchesGolden("txl_thai_arabic_runs", gdi_lcd_disp));
}

TEST_F(Golden, StaticViewsLabelPagesAndRightToLeftParagraph) {
    // A label cut with "...".
    txl_source* label = Source(u"A label that does not fit");
    const txl_geometry one{0, 70, 14};
    txl_view* lv = txl_view_new_static(font_, 0, label, &one, 3);
    txl_view_control(lv, 16, 1, const_cast<char16_t*>(u"..."));
    gdi_rect(&gdi_lcd_disp, &ctx_, 9, 5, 72, 16);
    txl_view_draw(lv, &gdi_lcd_disp, &ctx_, 10, 6, 14);

    // Two pages: the page-break line ends the first.
    txl_source* pages = Source(u"Page one\nsecond line\fPage two\nthe end");
    const txl_geometry box{0, 100, 40};
    txl_view* pv = txl_view_new_static(font_, 0, pages, &box, 3);
    gdi_rect(&gdi_lcd_disp, &ctx_, 9, 25, 102, 42);
    txl_view_draw(pv, &gdi_lcd_disp, &ctx_, 10, 26, 40);
    // The command moves the view to its second page, and the same view is then drawn again lower
    // down. The first frame covers rows 25 to 66 and the second starts at 69, so the two pages do
    // not overlap.
    EXPECT_EQ(txl_view_command(pv, 39), 39u);
    gdi_rect(&gdi_lcd_disp, &ctx_, 9, 69, 102, 42);
    txl_view_draw(pv, &gdi_lcd_disp, &ctx_, 10, 70, 40);

    // A right-to-left paragraph with digits, right-aligned.
    txl_source* rtl = Source(u"\u05E9\u05DC\u05D5\u05DD 2024 \u05E2\u05D5\u05DC\u05DD \u0661\u0662");
    const txl_geometry wide{0, 110, 14};
    txl_view* rv = txl_view_new_static(font_, 0, rtl, &wide, 3);
    txl_view_control(rv, 8, 1, nullptr);
    EXPECT_EQ(txl_view_control(rv, 9, 0, nullptr), 3u);
    gdi_rect(&gdi_lcd_disp, &ctx_, 9, 112, 112, 16);
    txl_view_draw(rv, &gdi_lcd_disp, &ctx_, 10, 113, 14);
    EXPECT_TRUE(golden::MatchesGolden("txl_static_views", gdi_lcd_disp));
    txl_view_destroy(lv);
    txl_view_destroy(pv);
    txl_view_destroy(rv);
    txl_source_destroy(label);
    txl_source_destroy(pages);
    txl_source_destroy(rtl);
}

TEST_F(Golden, EditorLineOfMixedDirectionsWithCaretAndSelection) {
    // "abc " and an Arabic word and " xyz": the caret after the space, where
    // the Arabic run begins; the selection from c to the Arabic word's
    // second letter.
    txl_source* s = Source(u"abc \u0628\u064A\u062A xyz");
    const txl_geometry g{0, 100, 16};
    txl_view* v = txl_view_new_editing(font_, 0, s, &g, 0);
    // The cursor is set in the source before the layout, and the caret marking below names no
    // number but takes its place from the cursor.
    std::uint16_t cursor = 4;
    s->ops->position(s, TXL_SRC_POS_SET, &cursor);
    txl_view_layout(v, 0);
    gdi_rect(&gdi_lcd_disp, &ctx_, 13, 13, 102, 18);
    txl_view_draw(v, &gdi_lcd_disp, &ctx_, 14, 14, 16);
    // Counted from 1, c is 3, the space 4 and the Arabic letters 5 to 7, so the selection is 3 to
    // 6. The Arabic run is shown from right to left, which puts letter 7 next to the space: the
    // highlight falls into two parts with that letter unmarked between them.
    const txl_highlight selection{0, nullptr, 3, 6, 7, 0, 1, 1, 0, 0, 0, 0};
    v->ops->draw_highlight(v, &gdi_lcd_disp, &ctx_, kBlue, kWhite, &selection);
    const txl_marking caret{nullptr, 0, TXL_POS_CURSOR, TXL_POS_CARET, 7, 0, 1, 1, 1, 0, 0, 0, 0, 0};
    EXPECT_NE(v->ops->draw_marking(v, &gdi_lcd_disp, &ctx_, kWhite, kRed, &caret), 0u);
    EXPECT_TRUE(golden::MatchesGolden("txl_editing_line", gdi_lcd_disp));
    txl_view_destroy(v);
    txl_source_destroy(s);
}

// Adds the live heap allocations to the blocks in use in every block set, so a block counts
// wherever it came from. Only the difference between two calls means anything.
std::uint32_t LiveBlocks() {
    std::uint32_t n = os_heap_statistics_get().allocations;
    for (int set = 0; set < OS_BLOCK_SET_COUNT; ++set) n += os_block_set_stats_get(set).allocated;
    return n;
}

TEST_F(Golden, JavaTextSequenceGivesExtentAndFrame) {
    // As the Java graphics draw a string: a new text source, a static view
    // of capacity 3, size, truncation mark, style, format, extent, draw,
    // and everything destroyed again.
    const std::uint32_t live = LiveBlocks();
    const U16 text = u"Java text, underlined";
    txl_source* s = txl_line_list_new(static_cast<std::int32_t>(text.size()));
    for (char16_t c : text) s->ops->insert_advance(s, c);
    std::uint16_t zero = 0;
    s->ops->position(s, TXL_SRC_POS_SET, &zero);
    // The view starts with no size at all and gets it from control 5 below, which packs the width
    // into the high 16 bits and the height into the low ones: 90 and 40.
    const txl_geometry none{0, 0, 0};
    txl_view* v = txl_view_new_static(font_, 0, s, &none, 3);
    ASSERT_NE(v, nullptr);
    txl_view_control(v, 5, 90u << 16 | 40u, nullptr);
    txl_view_control(v, 16, 1, const_cast<char16_t*>(u"..."));
    txl_view_control(v, 12, 0, nullptr);
    txl_view_control(v, 12, 0x20, nullptr);
    txl_view_layout(v, 0);
    txl_geometry extent{0, 0, 0};
    EXPECT_EQ(txl_view_control(v, 13, 0, &extent), 1u);
    EXPECT_GT(extent.width, 0);
    EXPECT_LE(extent.width, 90);
    EXPECT_GT(extent.height, 0);
    // The frame follows the measured extent, not the 90 by 40 box: three pixels to each side of
    // the text drawn at (20, 20). A wrong extent therefore shows in the picture too.
    gdi_rect(&gdi_lcd_disp, &ctx_, 17, 17, static_cast<std::int16_t>(extent.width + 6), static_cast<std::int16_t>(extent.height + 6));
    txl_view_draw(v, &gdi_lcd_disp, &ctx_, 20, 20, 40);
    txl_view_destroy(v);
    txl_source_destroy(s);
    // Compared before the golden picture is read, so nothing which that comparison allocates can
    // enter the count.
    EXPECT_EQ(LiveBlocks(), live);
    EXPECT_TRUE(golden::MatchesGolden("txl_java_text", gdi_lcd_disp));
}

}  // namespace
