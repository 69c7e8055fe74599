// The line view: a rich text that the browser and Java lay out one line at
// a time over a text model of their own. The text's direction is forced,
// taken from its first strong character or the default; fitting measures
// the first line and says whether all of it, nothing of it or a line break
// alone fits.
#include "txl.h"
#include "txl_internal.h"
#include "txl_rich_internal.h"

using namespace txl_detail;

namespace {

constexpr txl_char kLineSeparator = 0x2028;
constexpr txl_char kParagraph = 0x2029;

txl_line_view* View(txl_text* t) { return reinterpret_cast<txl_line_view*>(t); }
const txl_line_view* View(const txl_text* t) { return reinterpret_cast<const txl_line_view*>(t); }

bool IsLineBreak(txl_char c) { return c == kLineFeed || c == kCarriageReturn || c == kLineSeparator || c == kParagraph; }

// The direction the text is laid out in: the forced one, else the first
// strong character's, else the default.
std::uint8_t Resolve(txl_line_view* v) {
    if (v->direction) return v->direction;
    const txl_source* s = v->rich.base.source;
    for (std::int32_t p = 1; s && p <= s->length; ++p) {
        const auto type = static_cast<std::uint8_t>(txl_char_property(s->chars[p], TXL_PROP_BIDI));
        if (type == TXL_BIDI_L) return 1;
        if (type == TXL_BIDI_R || type == TXL_BIDI_AL) return 4;
    }
    return v->default_direction;
}

void Apply(txl_line_view* v) {
    v->resolved = Resolve(v);
    v->rich.direction = v->resolved;
}

// Where the first word ends: the first space or line break from the start.
std::int32_t FirstWordEnd(const txl_source* s) {
    std::int32_t p = 1;
    while (p <= s->length && s->chars[p] != kSpace && !IsLineBreak(s->chars[p])) ++p;
    return p;
}

}  // namespace

txl_text* txl_view_new(const gdi_font_record* font, std::uint8_t spacing, txl_source* model, std::int32_t size) {
    const auto minimum = static_cast<std::int32_t>(sizeof(txl_line_view));
    const std::int32_t n = size < 0 ? -std::max(-size, minimum) : std::max(size, minimum);
    txl_text* t = txl_rich_text_class.create(font, spacing, model, n);
    if (!t) return nullptr;
    if (size < 0) t->mode = TXL_MODE_NO_WAIT;
    txl_line_view* v = View(t);
    v->default_direction = 1;
    v->resolved = 1;
    return t;
}

void txl_view_release(txl_text* view) {
    if (view) view->ops->destroy(view);
}

void txl_view_prepare(txl_text* view) {
    if (!view || !view->source) return;
    view->ops->seek(view, 1);
    view->cursor = 1;
}

std::uint32_t txl_view_set_option(txl_text* view, std::uint16_t option, std::uint32_t value, void* extra) {
    txl_line_view* v = View(view);
    switch (option) {
    case TXL_OPTION_DEFAULT_DIRECTION: {
        const std::uint8_t d = value == 4 ? 4 : 1;
        const bool changed = d != v->default_direction;
        v->default_direction = d;
        return changed ? 1 : 0;
    }
    case TXL_OPTION_DIRECTION: {
        const std::uint8_t d = value == 4 ? 4 : 1;
        const bool changed = d != v->direction;
        v->direction = d;
        return changed ? 1 : 0;
    }
    case TXL_OPTION_STYLE: {
        std::uint32_t changed = 0;
        if (value & TXL_LINE_VIEW_WRAP_CHARACTERS) {
            changed |= v->wrap_characters ? 0 : 1;
            v->wrap_characters = 1;
        }
        if (value & TXL_LINE_VIEW_ONE_LINE) {
            changed |= (view->flags & TXL_TEXT_SINGLE_LINE) ? 0 : 1;
            view->flags |= TXL_TEXT_SINGLE_LINE;
        }
        const std::uint32_t style = value & ~(TXL_LINE_VIEW_WRAP_CHARACTERS | TXL_LINE_VIEW_ONE_LINE);
        if (style) changed |= view->ops->control(view, TXL_OPTION_STYLE, style, extra);
        return changed;
    }
    default:
        return view->ops->control(view, option, value, extra);
    }
}

std::uint32_t txl_view_fit(txl_text* view, std::uint16_t width, txl_line_fit* fit) {
    txl_line_view* v = View(view);
    *fit = txl_line_fit{};
    Apply(v);
    txl_source* s = view->source;
    if (!s || s->length == 0) return TXL_FIT_ALL;
    const std::uint16_t saved = SrcPosition(s);
    const LineSpan span = MeasureLine(view, 1, width, 0, false);
    SrcSeek(s, saved);
    const std::int32_t count = span.end >= span.first ? span.end - span.first + 1 : 0;
    std::uint32_t flags = span.failed ? static_cast<std::uint32_t>(TXL_FIT_NO_MEMORY) : 0u;
    // A leading space hangs into the line when it is measured; here it must
    // fit like any other character.
    if (s->chars[1] == kSpace) {
        std::uint16_t room = 0xFFFF;
        view->ops->measure_char(view, nullptr, kSpace, &room, nullptr);
        if (room > width) return flags | TXL_FIT_NOTHING;
    }
    // Without character wrapping a first word that had to be cut does not
    // fit at all.
    if (!v->wrap_characters && !(view->flags & TXL_TEXT_SINGLE_LINE) && count > 0 && s->chars[1] != kSpace &&
        count < FirstWordEnd(s) - 1)
        return flags | TXL_FIT_NOTHING;
    if (count == 0) return flags | TXL_FIT_NOTHING;
    fit->count = static_cast<std::uint16_t>(count);
    fit->width = span.width;
    fit->height = span.height;
    if (count >= s->length) flags |= TXL_FIT_ALL;
    const txl_char c = s->chars[1];
    if (IsLineBreak(c) && (count == 1 || (count == 2 && c == kCarriageReturn && s->chars[2] == kLineFeed)))
        flags |= TXL_FIT_LINE_BREAK;
    return flags;
}

std::uint32_t txl_view_break_line(txl_text* view, txl_edit_line* lines, std::uint16_t width) {
    Apply(View(view));
    return view->ops->break_line(view, lines, nullptr, width);
}

std::uint8_t txl_view_direction(const txl_text* view) { return View(view)->resolved; }
