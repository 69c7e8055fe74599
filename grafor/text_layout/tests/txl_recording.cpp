// The wrapped drawing primitives: each logs its call to the recorder that
// is active and draws as the real one does.
#include "txl_recording.h"

#include "font.h"
#include "gdi.h"

namespace txl_test {
namespace {
Recorder* g_active = nullptr;
}

Recorder::Recorder() { g_active = this; }
Recorder::~Recorder() {
    if (g_active == this) g_active = nullptr;
}

std::u16string Recorder::Glyphs() const {
    std::u16string out;
    for (const DrawCall& c : calls)
        if (c.kind == 'c') out.push_back(static_cast<char16_t>(c.ch));
    return out;
}

std::vector<DrawCall> Recorder::Of(char kind) const {
    std::vector<DrawCall> out;
    for (const DrawCall& c : calls)
        if (c.kind == kind) out.push_back(c);
    return out;
}

}  // namespace txl_test

using txl_test::DrawCall;

// The real primitives and their wrappers, by their linker names.
std::int16_t real_gdi_char(GDI_DISPLAY*, const GDI_CONTEXT*, const gdi_font_record*, std::uint16_t, std::int16_t,
                           std::int16_t) asm("__real__Z8gdi_charP11GDI_DISPLAYPK11GDI_CONTEXTPK15gdi_font_recordtss");
std::int16_t real_gdi_text(GDI_DISPLAY*, const GDI_CONTEXT*, const GDI_TEXT_STR*) asm(
    "__real__Z8gdi_textP11GDI_DISPLAYPK11GDI_CONTEXTPK12GDI_TEXT_STR");
void real_gdi_line(GDI_DISPLAY*, const GDI_CONTEXT*, std::int16_t, std::int16_t, std::int16_t, std::int16_t) asm(
    "__real__Z8gdi_lineP11GDI_DISPLAYPK11GDI_CONTEXTssss");
void real_gdi_color_replace(GDI_DISPLAY*, const GDI_CONTEXT*, std::uint16_t, std::uint16_t, std::int16_t, std::int16_t,
                            std::int16_t, std::int16_t) asm("__real__Z17gdi_color_replaceP11GDI_DISPLAYPK11GDI_CONTEXTttssss");

std::int16_t wrap_gdi_char(GDI_DISPLAY* d, const GDI_CONTEXT* c, const gdi_font_record* f, std::uint16_t ch,
                           std::int16_t x, std::int16_t y) asm("__wrap__Z8gdi_charP11GDI_DISPLAYPK11GDI_CONTEXTPK15gdi_font_recordtss");
std::int16_t wrap_gdi_char(GDI_DISPLAY* d, const GDI_CONTEXT* c, const gdi_font_record* f, std::uint16_t ch,
                           std::int16_t x, std::int16_t y) {
    const std::int16_t after = real_gdi_char(d, c, f, ch, x, y);
    if (txl_test::g_active) txl_test::g_active->calls.push_back(DrawCall{'c', ch, x, y, after, y});
    return after;
}

std::int16_t wrap_gdi_text(GDI_DISPLAY* d, const GDI_CONTEXT* c, const GDI_TEXT_STR* run) asm(
    "__wrap__Z8gdi_textP11GDI_DISPLAYPK11GDI_CONTEXTPK12GDI_TEXT_STR");
std::int16_t wrap_gdi_text(GDI_DISPLAY* d, const GDI_CONTEXT* c, const GDI_TEXT_STR* run) {
    if (txl_test::g_active && run && run->text) {
        int x = run->x;
        for (std::uint16_t i = 0; i < run->length; ++i) {
            const std::uint16_t ch = run->text[run->position + i];
            GDI_GLYPH g{};
            font_get_glyph(run->font, &g, ch);
            const int after = x + gdi_glyph_advance(g);
            txl_test::g_active->calls.push_back(DrawCall{'c', ch, x, run->y, after, run->y});
            x = after;
        }
    }
    return real_gdi_text(d, c, run);
}

void wrap_gdi_line(GDI_DISPLAY* d, const GDI_CONTEXT* c, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                   std::int16_t y2) asm("__wrap__Z8gdi_lineP11GDI_DISPLAYPK11GDI_CONTEXTssss");
void wrap_gdi_line(GDI_DISPLAY* d, const GDI_CONTEXT* c, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                   std::int16_t y2) {
    if (txl_test::g_active) txl_test::g_active->calls.push_back(DrawCall{'l', 0, x1, y1, x2, y2});
    real_gdi_line(d, c, x1, y1, x2, y2);
}

void wrap_gdi_color_replace(GDI_DISPLAY* d, const GDI_CONTEXT* c, std::uint16_t a, std::uint16_t b, std::int16_t x,
                            std::int16_t y, std::int16_t w, std::int16_t h) asm(
    "__wrap__Z17gdi_color_replaceP11GDI_DISPLAYPK11GDI_CONTEXTttssss");
void wrap_gdi_color_replace(GDI_DISPLAY* d, const GDI_CONTEXT* c, std::uint16_t a, std::uint16_t b, std::int16_t x,
                            std::int16_t y, std::int16_t w, std::int16_t h) {
    if (txl_test::g_active) txl_test::g_active->calls.push_back(DrawCall{'r', 0, x, y, x + w, y + h});
    real_gdi_color_replace(d, c, a, b, x, y, w, h);
}
