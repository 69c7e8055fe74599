// The factories that put a text object, a line controller and a view
// together, and the entry points widgets call a view through.
#include <algorithm>

#include "txl.h"
#include "txl_internal.h"

namespace {

// Takes over the text: if the controller or the view cannot be made, whatever exists by then is
// destroyed and the caller gets null, with nothing left to release.
txl_view* Assemble(txl_text* text, const txl_line_ctrl_ops& ctrl_class, const txl_geometry* geometry,
                   std::int32_t capacity, const txl_view_ops& view_class = txl_plain_view_class) {
    // Lets the factories pass on the result of a text class's create without testing it
    // themselves.
    if (!text) return nullptr;
    txl_line_ctrl* ctrl = ctrl_class.create(capacity, 0, geometry, text);
    if (!ctrl) {
        text->ops->destroy(text);
        return nullptr;
    }
    txl_view* view = view_class.create(text, ctrl, 0, 0);
    if (!view) {
        // The controller was created over the text, so it goes first and the text after it.
        ctrl->ops->destroy(ctrl);
        text->ops->destroy(text);
        return nullptr;
    }
    return view;
}

}  // namespace

txl_view* txl_view_new_number(const gdi_font_record* font, std::uint8_t spacing, txl_source* source,
                              const txl_geometry* geometry, std::int32_t capacity) {
    // The size passed is that of the concrete text type, since number texts are larger objects
    // than the base type the pointer shows.
    txl_text* text = txl_number_text_class.create(font, spacing, source, sizeof(txl_number_text));
    return Assemble(text, txl_bottom_up_ctrl_class, geometry, capacity);
}

txl_view* txl_view_new_password(const gdi_font_record* font, std::uint8_t spacing, txl_source* source,
                                const txl_geometry* geometry, std::int32_t capacity) {
    txl_text* text = txl_base_text_class.create(font, spacing, source, sizeof(txl_text));
    // The flag is set before Assemble, so the controller and the view are already created over a
    // password text.
    if (text) text->flags2 |= TXL_TEXT2_PASSWORD;
    return Assemble(text, txl_window_ctrl_class, geometry, capacity);
}

txl_view* txl_view_new_template(const gdi_font_record* font, std::uint8_t spacing, txl_source* value,
                                const txl_geometry* geometry, std::int32_t capacity, const txl_template* templ) {
    // The class's create has a single source parameter, so the value and its template are handed
    // over together as a pair.
    txl_template_value pair{value, templ};
    txl_text* text = txl_template_text_class.create(font, spacing, &pair, sizeof(txl_template_text));
    return Assemble(text, txl_window_ctrl_class, geometry, capacity);
}

namespace {

// The rich text of the editing and static views: a box height below the
// font's line height becomes the text's line height.
txl_text* RichText(const gdi_font_record* font, std::uint8_t spacing, txl_source* source, const txl_geometry* geometry) {
    txl_text* text = txl_rich_text_class.create(font, spacing, source, sizeof(txl_rich_text));
    // A height of 0 leaves the font's metrics alone, and a box at least as high as the line
    // changes nothing.
    if (text && geometry && geometry->height != 0 && geometry->height < text->line_height) {
        text->line_height = geometry->height;
        // The ascent may not exceed the new line height. With a line height of 16 and an ascent of
        // 13, a box of 14 gives 14 and 13, while a box of 12 gives 12 and 12.
        text->ascent = std::min(text->ascent, geometry->height);
    }
    return text;
}

}  // namespace

txl_view* txl_view_new_editing(const gdi_font_record* font, std::uint8_t spacing, txl_source* source,
                               const txl_geometry* geometry, std::int32_t capacity) {
    // The line height is settled inside RichText, before the controller is created with the same
    // geometry. A null text is dealt with by Assemble.
    return Assemble(RichText(font, spacing, source, geometry), txl_edit_ctrl_class, geometry, capacity,
                    txl_edit_view_class);
}

txl_view* txl_view_new_static(const gdi_font_record* font, std::uint8_t spacing, txl_source* source,
                              const txl_geometry* geometry, std::int32_t capacity) {
    // Shares the rich text with the editing view; the controller and view classes make the
    // difference.
    return Assemble(RichText(font, spacing, source, geometry), txl_static_ctrl_class, geometry, capacity,
                    txl_static_view_class);
}

txl_view* txl_view_new_static_text(const gdi_font_record* font, std::uint8_t spacing, txl_source* source,
                                   const txl_geometry* geometry, std::int32_t capacity) {
    return txl_view_new_static(font, spacing, source, geometry, capacity);
}

txl_view* txl_view_new_multiline(const gdi_font_record* font, std::uint8_t spacing, txl_source* source,
                                 const txl_geometry* geometry, std::int32_t capacity) {
    // Yields exactly the number view, with its number text and bottom-up controller, so a change
    // to that factory also reaches callers of this one.
    return txl_view_new_number(font, spacing, source, geometry, capacity);
}

txl_view* txl_view_new_fixed(const gdi_font_record* font, std::uint8_t spacing, txl_source* source,
                             const txl_geometry* geometry, std::int32_t capacity) {
    // The result carries the password flag, as it comes straight from the password factory.
    return txl_view_new_password(font, spacing, source, geometry, capacity);
}

txl_view* txl_view_new_form(const gdi_font_record* font, std::uint8_t spacing, txl_source* value,
                            const txl_geometry* geometry, std::int32_t capacity, const txl_template* templ) {
    return txl_view_new_template(font, spacing, value, geometry, capacity, templ);
}

void txl_view_destroy(txl_view* view) {
    // Null is accepted, so a caller can pass on the result of a failed factory.
    if (view) view->ops->destroy(view);
}

// A missing view answers 0, which a caller cannot tell from a format result of 0. The draw,
// command and control entry points below follow the same rule.
std::uint32_t txl_view_layout(txl_view* view, std::uint16_t arg) { return view ? view->ops->format(view, arg) : 0; }

std::uint16_t txl_view_draw(txl_view* view, GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::uint8_t x, std::uint8_t y,
                            std::uint8_t height) {
    return view ? view->ops->draw(view, disp, ctx, x, y, height) : 0;
}

std::uint32_t txl_view_command(txl_view* view, std::uint16_t code) { return view ? view->ops->navigate(view, code) : 0; }

std::uint32_t txl_view_control(txl_view* view, std::uint16_t id, std::uint32_t value, void* ptr) {
    return view ? view->ops->control(view, id, value, ptr) : 0;
}
