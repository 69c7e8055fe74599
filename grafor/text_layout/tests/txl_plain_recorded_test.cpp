// The plain views, the number text and the script handlers seen through
// the recording display: the glyphs grouped numbers, Thai clusters and
// Arabic joining forms draw; the handlers' caret offsets; the plain view's
// extent, pages and lines; the number text's template.
#include <gtest/gtest.h>

#include "txl.h"
#include "txl_recording.h"
#include "txl_test_support.h"

namespace {

using namespace txl_test;

class Recorded : public Engine {
protected:
    int Advance(txl_char c) const {
        GDI_GLYPH g{};
        font_get_glyph(font_, &g, c);
        return gdi_glyph_advance(g);
    }
    // The glyphs a text draws through a static view, left to right.
    U16 Drawn(const U16& text) {
        txl_source* s = Source(text);
        const txl_geometry g{0, 120, 20};
        txl_view* v = txl_view_new_static(font_, 0, s, &g, 3);
        Recorder rec;
        txl_view_draw(v, &gdi_lcd_disp, &gdi_default_context, 0, 0, 20);
        txl_view_destroy(v);
        txl_source_destroy(s);
        return rec.Glyphs();
    }
};

TEST_F(Recorded, GroupedNumbersDrawTheirSpaces) {
    const struct {
        U16 typed;
        U16 shown;
    } cases[] = {
        {u"5551234", u"555 1234"},
        {u"15557654321", u"1 555 765 4321"},
        {u"123", u"123"},
        {u"01144201234", u"011 44201234"},
    };
    for (const auto& c : cases) {
        txl_source* s = Source(c.typed);
        const txl_geometry g{2, 120, 0};
        txl_view* v = txl_view_new_number(font_, 0, s, &g, 0);
        v->text->ops->control(v->text, 10, 1, nullptr);
        txl_view_layout(v, 0);
        Recorder rec;
        txl_view_draw(v, &gdi_lcd_disp, &gdi_default_context, 0, 0, 30);
        EXPECT_EQ(rec.Glyphs(), c.shown);
        txl_view_destroy(v);
        txl_source_destroy(s);
    }
}

TEST_F(Recorded, ThaiClustersAndArabicFormsAsDrawn) {
    const struct {
        U16 text;
        U16 glyphs;
    } cases[] = {
        {u"\u0E01\u0E48\u0E33", u"\u0E01\u0E4D\uE2E0\u0E32"},
        {u"\u0E1B\u0E34\u0E48", u"\u0E1B\uE2D1\uE2E4"},
        // Right to left, drawn from the left: the final form first.
        {u"\u0628\u0628\u0628", u"\uFE90\uFE92\uFE91"},
        {u"\u0644\u0627", u"\uFEFB"},
        {u"\u0628\u0644\u0627", u"\uFEFC\uFE91"},
    };
    for (const auto& c : cases) EXPECT_EQ(Drawn(c.text), c.glyphs);
}

TEST_F(Recorded, CaretOffsetsOfThaiAndArabicRuns) {
    txl_source* s = Source(u"\u0E01\u0E48\u0E33 \u0644\u0627");
    txl_text* t = txl_base_text_class.create(font_, 0, s, sizeof(txl_text));
    const auto run = [&](std::uint16_t at) {
        t->ops->seek(t, at);
        txl_run_request req{0, 0xFFFF, 0xFFFF};
        return txl_handler_for(txl_char_class(s->ops->current(s)))->build_run(t, s, &req, nullptr);
    };
    // Thai: on the consonant and on the tone the caret stands after the
    // consonant; on SARA AM after the whole cluster.
    txl_run_node* thai = run(1);
    ASSERT_NE(thai, nullptr);
    const int k = Advance(0x0E01), aa = Advance(0x0E32);
    std::vector<int> offsets;
    for (std::uint16_t i = 0; i < 3; ++i) offsets.push_back(txl_thai_handler.caret_offset(thai, i, 0, t, nullptr));
    EXPECT_EQ(offsets, (std::vector<int>{k, k, k + aa}));
    EXPECT_EQ(offsets.back(), thai->width);
    // Arabic: LAM and the ALEF it absorbs both end the ligature, whose
    // metrics the second reports.
    txl_run_node* lam_alef = run(5);
    ASSERT_NE(lam_alef, nullptr);
    const int w = Advance(0xFEFB);
    GDI_GLYPH g{};
    EXPECT_EQ(txl_arabic_handler.caret_offset(lam_alef, 0, 0, t, nullptr), w);
    EXPECT_EQ(txl_arabic_handler.caret_offset(lam_alef, 1, 0, t, &g), w);
    EXPECT_EQ(gdi_glyph_advance(g), w);
    txl_run_classes[thai->klass].destroy(thai);
    txl_run_classes[lam_alef->klass].destroy(lam_alef);
    t->ops->destroy(t);
    txl_source_destroy(s);
}

TEST_F(Recorded, PlainViewExtentPagesAndLines) {
    txl_source* s = Source(u"ab\nabcd\nc\nd\ne\nf\ng");
    const txl_geometry g{3, 100, 0};
    txl_view* v = txl_view_new_password(font_, 0, s, &g, 0);
    v->text->flags2 = 0;  // read in the clear
    v->text->ops->seek(v->text, 0);
    txl_view_layout(v, 0);
    struct {
        std::uint16_t reserved;
        std::uint16_t width;
        std::uint8_t height;
    } size{};
    EXPECT_EQ(txl_view_control(v, 13, 0, &size), 3u);
    EXPECT_EQ(size.width, Advance('a') + Advance('b') + Advance('c') + Advance('d') + Advance('\n'));
    EXPECT_EQ(size.height, 3 * v->text->line_height);
    EXPECT_EQ(txl_view_control(v, 26, 0, nullptr), 3u) << "7 lines in a box of 3";
    EXPECT_EQ(txl_view_control(v, 27, 0, nullptr), 7u);
    EXPECT_EQ(v->text->ops->position(v->text), 0) << "the cursor is put back";
    txl_view_destroy(v);
    txl_source_destroy(s);
}

TEST_F(Recorded, NumberTemplateFollowsTheTextAndMovesByFields) {
    txl_source* s = Source(u"5551234");
    const txl_geometry g{2, 120, 0};
    txl_view* v = txl_view_new_number(font_, 0, s, &g, 0);
    txl_view_layout(v, 0);
    txl_view_control(v, 31, 1, const_cast<char16_t*>(u"###-####"));
    // From the ends: the four last digits take "####", the other three
    // "-##" (the template's characters in turn).
    ASSERT_NE(v->text->templ, nullptr);
    EXPECT_EQ(U16(static_cast<const char16_t*>(v->text->templ)), u"##-####");
    const std::uint16_t first = v->text->ops->position(v->text);
    EXPECT_EQ(txl_view_control(v, 32, 0, nullptr), 1u);
    EXPECT_NE(v->text->ops->position(v->text), first);
    EXPECT_EQ(txl_view_control(v, 33, 0, nullptr), 1u);
    EXPECT_EQ(v->text->ops->position(v->text), first);
    txl_view_layout(v, 0);
    EXPECT_EQ(U16(static_cast<const char16_t*>(v->text->templ)), u"##-####") << "format keeps it";
    txl_view_control(v, 31, 0, nullptr);
    EXPECT_EQ(v->text->templ, nullptr);
    txl_view_destroy(v);
    txl_source_destroy(s);
}

}  // namespace
