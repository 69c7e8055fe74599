// The rich text with the editing and static views: lines of runs in both
// directions, visual cursor steps, carets and ranges, pages and the
// truncation mark; checked on a recording display beside the real one.
#include <gtest/gtest.h>

#include <cstdio>

#include "txl.h"
#include "txl_recording.h"
#include "txl_test_support.h"

namespace {

using namespace txl_test;

class Rich : public Engine {
protected:
    struct View {
        txl_source* s = nullptr;
        txl_view* v = nullptr;
        View() = default;
        View(const View&) = delete;
        View(View&& o) noexcept : s(o.s), v(o.v) { o.s = nullptr; o.v = nullptr; }
        ~View() {
            txl_view_destroy(v);
            txl_source_destroy(s);
        }
        txl_text* t() const { return v->text; }
        txl_line_ctrl* c() const { return v->ctrl; }
        std::uint16_t Cursor() const { return t()->ops->position(t()); }
        void Seek(std::uint16_t p) const { t()->ops->seek(t(), p); }
        std::uint32_t Format() const { return txl_view_layout(v, 0); }
        std::uint32_t Step(std::uint16_t command) const { return txl_view_control(v, 21, command, nullptr); }
    };
    View Editing(const U16& text, std::uint16_t width, std::uint8_t height, std::uint8_t direction = 1) {
        View r;
        r.s = Source(text, 256);
        const txl_geometry g{0, width, height};
        r.v = txl_view_new_editing(font_, 0, r.s, &g, 0);
        if (direction == 4) txl_view_control(r.v, 8, 1, nullptr);
        return r;
    }
    View Static(const U16& text, std::uint16_t width, std::uint8_t height, std::uint8_t direction = 1) {
        View r;
        r.s = Source(text, 512);
        const txl_geometry g{0, width, height};
        r.v = txl_view_new_static(font_, 0, r.s, &g, 3);
        if (direction == 4) txl_view_control(r.v, 8, 1, nullptr);
        return r;
    }
};

TEST_F(Rich, Explore) {
    View e = Editing(u"abc \u05D0\u05D1\u05D2 def", 120, 40);
    e.Seek(0);
    e.Format();
    txl_line_info info{};
    const std::uint16_t st = e.c()->ops->get_line(e.c(), 0, &info);
    std::printf("status %x start %u width %u count %u\n", st, info.start, info.width, info.count);
    for (txl_run_node* n = info.runs; n; n = n->next)
        std::printf(" run start %u len %u dir %u width %u glyphs %u\n", n->start, n->length, n->direction, n->width, n->glyph_count);
    for (int i = 0; i < 14; ++i) {
        e.Step(43);
        std::printf("%u ", e.Cursor());
    }
    std::printf("\n");
    for (int i = 0; i < 14; ++i) {
        e.Step(42);
        std::printf("%u ", e.Cursor());
    }
    std::printf("\n");
}

}  // namespace
