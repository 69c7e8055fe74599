// Arbitrary UCS-2 text through the number, password, template, editing
// and static views with arbitrary geometry, capacity and allocation mode,
// truncation marks, styles and directions, every navigation command, the
// horizontal commands and every control operation, format and draw; and
// the script handlers' operations 4, 5, 8, 9 and 10 over the same text.
#include "txl_fuzz.h"

#include <cstring>
#include <vector>

#include "gdi.h"
#include "txl.h"

namespace {

// The pointer and the count move together, and an exhausted input yields zeros. The code below can
// therefore ask for any number of values without checking the length first.
struct Reader {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t Byte() { return n ? (--n, *p++) : 0; }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
};

}  // namespace

void txl_fuzz_one(const std::uint8_t* data, std::size_t size) {
    Reader r{data, size};
    // The kinds are 0 number, 1 password, 2 template, 3 editing and 4 static. The tests for `kind
    // >= 3` further down pick out the last two.
    const std::uint8_t kind = r.Byte() % 5;
    const txl_geometry geometry{r.Byte(), r.Word(), r.Byte()};
    // The cast makes half of the values negative: a byte of 0xFF gives a capacity of -1.
    const std::int32_t capacity = static_cast<std::int8_t>(r.Byte());
    const bool no_wait = r.Byte() & 1;
    const std::uint8_t text_length = r.Byte();
    // The room runs from 4 to 259 and is never 0, so its sign is free to carry the allocation mode
    // in the next line.
    const std::int32_t room = text_length + 4;
    txl_source* s = txl_source_new(no_wait ? -room : room);
    if (!s) return;
    for (std::uint8_t i = 0; i < text_length; ++i) s->ops->insert_advance(s, r.Word());
    std::uint16_t cursor = r.Word();
    s->ops->position(s, TXL_SRC_POS_SET, &cursor);
    const gdi_font_record* font = nullptr;
    font_find_by_name("velto_12", "light", &font);
    // The template and its characters are declared out here because the view is given pointers to
    // them; they have to last until it is destroyed.
    std::vector<txl_char> templ_chars;
    txl_template templ{};
    txl_view* v = nullptr;
    if (kind == 0) {
        v = txl_view_new_number(font, r.Byte(), s, &geometry, capacity);
    } else if (kind == 1) {
        v = txl_view_new_password(font, r.Byte(), s, &geometry, capacity);
    } else if (kind == 3) {
        v = txl_view_new_editing(font, r.Byte(), s, &geometry, capacity);
    } else if (kind == 4) {
        v = txl_view_new_static(font, r.Byte(), s, &geometry, capacity);
    } else {
        // Length and placeholder count are drawn independently, so a template may claim more
        // placeholders than it has characters.
        templ.length = r.Byte() % 16;
        templ.placeholders = r.Byte() % 16;
        // Index 0 is a filler and the characters start at index 1: a length of 3 makes 4 elements.
        templ_chars.push_back(0);
        for (std::uint8_t i = 0; i < templ.length; ++i) {
            const std::uint8_t pick = r.Byte();
            templ_chars.push_back(pick < 96 ? 0xFF8F : pick < 112 ? 0xFF8E : static_cast<txl_char>(pick));
        }
        // The address is taken after the last push_back, since a growing vector may move its
        // storage.
        templ.chars = templ_chars.data();
        v = txl_view_new_template(font, r.Byte(), s, &geometry, capacity, &templ);
    }
    GDI_CONTEXT ctx = gdi_default_context;
    std::vector<txl_char> item;
    std::vector<txl_char> mark;
    // A constructor may have returned null, so the steps on the view test `v` first.
    if (v && kind >= 3) {
        // Direction, style and a truncation mark of the rich text.
        txl_view_control(v, 8, r.Byte() & 1, nullptr);
        txl_view_control(v, 12, r.Byte(), nullptr);
        mark.assign(r.Byte() % 4, r.Word());
        // The terminator goes in even when no characters were drawn, so `mark.data()` is a valid
        // empty string for control 16 later on.
        mark.push_back(0);
        if (mark.size() > 1) txl_view_control(v, 16, 1, mark.data());
        txl_view_control(v, 28, r.Byte() & 1, nullptr);
    }
    // Each round takes at least one byte, so the loop ends. An operation that starts near the end
    // gets zeros for its remaining arguments.
    while (v && r.n > 0) {
        const std::uint8_t op = r.Byte();
        const std::uint16_t a = r.Word();
        switch (op % 10) {
        case 0:
            txl_view_layout(v, a & (TXL_FORMAT_KEEP_CHANGED | 0x07));
            break;
        case 1:
            txl_view_draw(v, &gdi_lcd_disp, &ctx, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a >> 8), r.Byte());
            break;
        case 2:
            txl_view_command(v, static_cast<std::uint16_t>(a % 56));
            // The value lies between 42 and 54.
            if (kind >= 3) txl_view_control(v, 21, 42 + (a >> 8) % 13, nullptr);
            break;
        case 3: {
            const std::uint16_t id = a % 40;
            // Controls take an untyped pointer whose meaning depends on the id. This zeroed block
            // is the default, and the lines below replace it for ids that get a geometry, a font,
            // a source, a string or null.
            std::uint8_t scratch[64] = {};
            txl_geometry g{r.Byte(), r.Word(), r.Byte()};
            void* ptr = scratch;
            if (id == 6) ptr = &g;
            if (id == 2) ptr = const_cast<gdi_font_record*>(font);
            if (id == 7 || id == 31) ptr = nullptr;
            if (id == 22 || id == 23) ptr = s;
            if (id == 13) ptr = &g;
            if (id == 16 && kind >= 3) {
                txl_view_control(v, id, a >> 8, mark.data());
                break;
            }
            if (id == 16) {
                item.assign(r.Byte() % 8, 'x');
                item.push_back(0);
                ptr = item.data();
            }
            if (id == 18) {
                // The destination exists for this one call and is destroyed right after it.
                txl_source* dest = txl_source_new(64);
                txl_view_control(v, id, a >> 8, dest);
                txl_source_destroy(dest);
                break;
            }
            txl_view_control(v, id, static_cast<std::uint32_t>(a >> 8), ptr);
            break;
        }
        case 4: {
            // Start and end are two unrelated words, so the range may be reversed or lie beyond
            // the text. The highlight below uses the same range.
            const txl_marking m{nullptr, 0, r.Word(), r.Word(), r.Byte(), r.Byte(), 1, 1, 1, 0, 0, 0, 0, 0};
            v->ops->draw_marking(v, &gdi_lcd_disp, &ctx, 0, 1, &m);
            const txl_highlight h{0, nullptr, m.start, m.end, m.placement, 0, 1, 1, 0, 0, 0, 0};
            v->ops->draw_highlight(v, &gdi_lcd_disp, &ctx, 0, 1, &h);
            break;
        }
        case 5:
            // This changes the source directly and not through the view, so the text can differ
            // from what was last laid out.
            s->ops->insert_advance(s, a);
            break;
        case 6: {
            // The script handlers over the text.
            std::uint16_t at = static_cast<std::uint16_t>(a % (s->length + 2));
            s->ops->position(s, TXL_SRC_POS_SET, &at);
            const txl_char c = s->ops->current(s);
            const txl_script_handler* h = txl_script_handlers[r.Byte() & 3];
            // Values 3 and 4 both build, draw and destroy a run; 4 also asks for a caret offset in
            // between.
            const std::uint8_t which = r.Byte() % 5;
            if (which == 0) {
                const txl_char ch = r.Word();
                h->edit(s, r.Byte() % 10, &ch);
            } else if (which == 1) {
                h->step(s, 5 + r.Byte() % 5);
            } else if (which == 2) {
                txl_cluster_info info{};
                h->cluster_info(s, &info);
            } else {
                txl_run_request req{0, r.Word(), r.Byte()};
                txl_text* t = v->text;
                txl_source* saved = t->source;
                // The text object is lent this source while the run is built and used, and gets
                // its own back below whether or not a run came out.
                t->source = s;
                txl_run_node* node = h->build_run(t, s, &req, nullptr);
                if (node) {
                    GDI_GLYPH g{};
                    if (which == 4) h->caret_offset(node, r.Word(), r.Word(), t, &g);
                    txl_pen pen{static_cast<std::int16_t>(r.Byte()), static_cast<std::int16_t>(r.Byte())};
                    // The node's own class must draw and destroy it, and destroying comes last
                    // because the node is not usable afterwards.
                    txl_run_classes[node->klass].draw(node, &gdi_lcd_disp, &ctx, &pen);
                    txl_run_classes[node->klass].destroy(node);
                }
                t->source = saved;
            }
            (void)c;
            break;
        }
        case 7:
            s->ops->remove(s);
            break;
        case 8: {
            std::uint16_t p = a;
            s->ops->position(s, TXL_SRC_POS_SET, &p);
            s->ops->mark(s, r.Byte() & 1 ? TXL_SRC_MARK_SET : TXL_SRC_MARK_CLEAR, &p);
            break;
        }
        default:
            txl_view_layout(v, 0);
            txl_view_draw(v, &gdi_lcd_disp, &ctx, 0, 0, 127);
            break;
        }
    }
    if (v) {
        // A last layout and draw make the effects of the final operation visible to the drawing
        // code as well.
        txl_view_layout(v, 0);
        txl_view_draw(v, &gdi_lcd_disp, &ctx, 0, 0, 127);
        // The view goes before the source it was created on.
        txl_view_destroy(v);
    }
    txl_source_destroy(s);
}
