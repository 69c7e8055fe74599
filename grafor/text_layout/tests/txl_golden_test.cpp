// The engine's drawing on the LCD record, compared with golden pictures:
// a grouped number view bottom-up with a marking and a highlight, a
// password field, a template field, and Thai and Arabic glyph runs.
#include <gtest/gtest.h>

#include <cstring>

#include "golden.h"
#include "txl.h"
#include "txl_test_support.h"

namespace {

using namespace txl_test;

constexpr std::uint16_t kWhite = 0x0FFF;
constexpr std::uint16_t kBlack = 0x0000;
constexpr std::uint16_t kBlue = 0x000F;
constexpr std::uint16_t kRed = 0x0F00;

class Golden : public Engine {
protected:
    void SetUp() override {
        Engine::SetUp();
        std::memset(gdi_lcd_disp.pixels, 0xFF, GDI_LCD_BYTES);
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
    gdi_rect(&gdi_lcd_disp, &ctx_, 9, 9, 50, 44);
    txl_view_draw(v, &gdi_lcd_disp, &ctx_, 10, 10, 42);
    // Underline the last group and highlight the first digit.
    const txl_marking mark{nullptr, 0, 3, 7, 1, TXL_MARK_BAR_END | 7, 1, 1, 1, 0, 0, 0, 0, 0};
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
        std::uint16_t one = 1;
        s->ops->position(s, TXL_SRC_POS_SET, &one);
        txl_pen pen{10, line.y};
        const bool rtl = line.text[0] >= 0x0600 && line.text[0] < 0x0700;
        if (rtl) pen.x = 118;
        for (int guard = 0; guard < 20 && s->ops->current(s) != 0; ++guard) {
            txl_run_request req{0, 0xFFFF, 0xFFFF};
            txl_run_node* node = txl_handler_for(txl_char_class(s->ops->current(s)))->build_run(t, s, &req, nullptr);
            ASSERT_NE(node, nullptr);
            const txl_run_class& k = txl_run_classes[node->klass];
            if (rtl) {
                k.reverse(node);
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

}  // namespace
