// The special character mode and its character table widget.
#include "im_special.h"

#include <algorithm>
#include <cstring>

#include "font.h"
#include "gdi.h"
#include "im_multitap.h"
#include "layout_selector.h"
#include "os_mem.h"
#include "panel.h"
#include "text.h"
#include "txl.h"
#include "wgt_editor.h"

namespace {

// ---- EditorTableWidget ----

EditorTableWidget* T(void* o) { return static_cast<EditorTableWidget*>(o); }

// Stands in for absent metrics, so the size formulas need no null test: every gap and margin is
// then 0.
constexpr std::uint8_t kNoMetrics[8] = {0, 0, 0, 0, 0, 0, 0, 0};
const char* const kDefaultFont[2] = {"velto_16", "norm"};

const std::uint8_t* Metrics(const EditorTableWidget* t) { return t->metrics ? t->metrics : kNoMetrics; }
// Metric bytes are unsigned, but entry 5 may be negative: 0xFF reads as -1.
std::int8_t Signed(std::uint8_t b) { return static_cast<std::int8_t>(b); }

// The one place that writes pages and page. Page numbers start at 1, and an empty table still
// reports page 1 of 1.
void Publish(EditorTableWidget* t, std::uint16_t pages, std::uint16_t page) {
    t->pages = pages;
    t->page = page;
}

// The widest cell, the cell height and the text offset in the table's font.
void Measure(EditorTableWidget* t) {
    // Everything derived from text, font and metrics is rebuilt here, and the grid falls back to
    // one cell until the next draw knows the area. Call it after any change to those inputs.
    Publish(t, 1, 1);
    const char* const* name = t->font_name ? t->font_name : kDefaultFont;
    // Cleared first so that a failed search can't leave the previous font behind. If the default
    // font is missing too, the pointer stays null and the table draws nothing.
    t->font = nullptr;
    if (font_find_by_name(name[0], name[1], &t->font) == FONT_NOT_FOUND || !t->font)
        font_find_by_name(kDefaultFont[0], kDefaultFont[1], &t->font);
    // The count never reaches past the text.
    std::uint16_t length = 0;
    while (t->text && length < t->count && t->text[length]) ++length;
    // The trimmed count is stored for good: asking for 10 with a text of 3 characters leaves 3,
    // and without a text it becomes 0. A longer text set later therefore needs its count set
    // again.
    t->count = length;
    if (t->selected >= t->count) t->selected = t->count ? static_cast<std::uint16_t>(t->count - 1) : 0;
    const std::uint8_t* m = Metrics(t);
    t->cell_width = 0;
    t->cell_height = 1;
    t->text_offset = 0;
    if (t->font && t->count > 0) {
        GDI_GLYPH g{};
        font_get_glyph(t->font, &g, t->text[0]);
        // The first character's glyph sets the baseline offset and the height for all cells. An
        // ascent of 12 with entry 5 at 0xFF gives an offset of 11.
        t->text_offset = static_cast<std::uint8_t>(std::max(0, g.ascent + Signed(m[5])));
        t->cell_height = static_cast<std::uint8_t>(std::max(1, g.height + m[7]));
        int widest = 0;
        const int per = std::max<int>(1, t->per_cell);
        // A cell takes per characters and the last may be short: 5 characters at 2 per cell make
        // cells of 2, 2 and 1.
        for (int c = 0; c * per < t->count; ++c) {
            int w = 0;
            for (int k = 0; k < per && c * per + k < t->count; ++k) {
                GDI_GLYPH cg{};
                font_get_glyph(t->font, &cg, t->text[c * per + k]);
                w += gdi_glyph_advance(cg);
            }
            widest = std::max(widest, w);
        }
        // The width is kept in one byte, so the sum is held to 1..255 before the cast.
        t->cell_width = static_cast<std::uint8_t>(std::clamp(widest + m[6], 1, 255));
    }
    t->page_start = 0;
    t->rows = 1;
    t->columns = 1;
}

// At least 1, because callers divide by it.
int PageSize(const EditorTableWidget* t) { return std::max(1, t->rows * t->columns); }

void Report(EditorTableWidget* t, std::uint16_t attribute, OocWord value) {
    // A table created without an owner reports nothing.
    if (t->owner) ooc_send(t->owner, IM_NOTIFY, TABLE_NOTE_SCROLL, attribute, value);
}

OocWord TableConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    // No attribute list is applied while constructing, so the fields below must all get their
    // start values by hand, and before Measure, which reads them.
    DrawableWidget_ConstructWithoutAttributes(&EditorTableWidget_Class.base, o,
                                              reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2),
                                              reinterpret_cast<const PANEL_CREATION*>(a3));
    EditorTableWidget* t = T(o);
    const auto* creation = reinterpret_cast<const PANEL_CREATION*>(a3);
    t->owner = creation ? creation->owner : nullptr;
    t->text = nullptr;
    t->selected = t->count = t->page_start = 0;
    t->flags = 0;
    t->per_cell = 1;
    t->metrics = nullptr;
    t->font_name = nullptr;
    t->lock = 0;
    t->area = WIDGET_RECT{};
    Measure(t);
    return 1;
}

// The two page attributes count as own although they can't be set: TableSet then swallows an
// attempt instead of passing it to the parent class.
bool OwnAttribute(std::uint16_t id) {
    switch (id) {
    case ATTR_TABLE_TEXT: case ATTR_TABLE_FONT: case ATTR_TABLE_METRICS: case ATTR_TABLE_COUNT:
    case ATTR_TABLE_PER_CELL: case ATTR_TABLE_SELECTED: case ATTR_TABLE_FLAGS: case ATTR_TABLE_PAGES:
    case ATTR_TABLE_PAGE: return true;
    default: return false;
    }
}

OocWord TableSet(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    EditorTableWidget* t = T(o);
    const auto attr = static_cast<std::uint16_t>(a1);
    if (!OwnAttribute(attr)) return ooc_send_super(&EditorTableWidget_Class.base, o, id, a1, a2, a3);
    switch (attr) {
    // Text, font name and metrics are kept as pointers, not copied. Whoever sets them must keep
    // the data alive until it is replaced or the table is gone.
    case ATTR_TABLE_TEXT: t->text = ooc_as<const char16_t>(a2); break;
    case ATTR_TABLE_FONT: t->font_name = ooc_as<const char* const>(a2); break;
    case ATTR_TABLE_METRICS: t->metrics = ooc_as<const std::uint8_t>(a2); break;
    case ATTR_TABLE_COUNT: t->count = static_cast<std::uint16_t>(a2); break;
    case ATTR_TABLE_PER_CELL: t->per_cell = static_cast<std::uint8_t>(a2); break;
    case ATTR_TABLE_SELECTED: t->selected = static_cast<std::uint16_t>(a2); break;
    case ATTR_TABLE_FLAGS: t->flags = static_cast<std::uint16_t>(a2); break;
    default: return 0;  // pages are published, not set
    }
    // Outside a TABLE_UPDATE bracket each set measures at once, even one that changes only the
    // selection or the flags. Setting a count before its text would thus cut it to the old text's
    // length.
    if (!t->lock) Measure(t);
    return 0;
}

OocWord TableGet(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const EditorTableWidget* t = T(o);
    switch (static_cast<std::uint16_t>(a1)) {
    case ATTR_TABLE_TEXT: return ooc_ptr(t->text);
    case ATTR_TABLE_FONT: return ooc_ptr(t->font_name);
    case ATTR_TABLE_METRICS: return ooc_ptr(t->metrics);
    case ATTR_TABLE_COUNT: return t->count;
    case ATTR_TABLE_PER_CELL: return t->per_cell;
    case ATTR_TABLE_SELECTED: return t->selected;
    case ATTR_TABLE_FLAGS: return t->flags;
    case ATTR_TABLE_PAGES: return t->pages;
    case ATTR_TABLE_PAGE: return t->page;
    default: return ooc_send_super(&EditorTableWidget_Class.base, o, id, a1, a2, a3);
    }
}

// Value 1 opens a batch, any other value closes it with a single Measure. Batches don't nest: one
// close ends them all, and a close without an open does nothing.
OocWord TableUpdate(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    EditorTableWidget* t = T(o);
    if (a1 == 1) {
        t->lock = 1;
    } else if (t->lock) {
        t->lock = 0;
        Measure(t);
    }
    return 0;
}

// Where the page starts, and the selection centred when a page move asked
// for it.
void PlacePage(EditorTableWidget* t) {
    const int d = t->columns, f = PageSize(t);
    const int c = t->selected;
    // Row scrolling moves the page just far enough to show the selection. With 5 columns, 3 rows
    // and the page at 0, cell 17 lies in row 3, so the page starts at (3 - 3 + 1) * 5 = 5.
    if ((t->flags & TABLE_ROW_SCROLL) && !(t->flags & TABLE_WRAP)) {
        const int row_start = c / d * d;
        if (c < t->page_start) t->page_start = static_cast<std::uint16_t>(row_start);
        else if (c >= t->page_start + f) t->page_start = static_cast<std::uint16_t>((c / d - t->rows + 1) * d);
        return;
    }
    // Otherwise pages are fixed blocks: with 15 cells a page, cell 17 belongs to the page starting
    // at 15.
    t->page_start = static_cast<std::uint16_t>(c / f * f);
    if (!(t->flags & TABLE_CENTRE_NOW)) return;
    // The request is good for one draw only. Left set, it would pull the selection back to the
    // middle after every later move.
    t->flags = static_cast<std::uint16_t>(t->flags & ~TABLE_CENTRE_NOW);
    const int n = t->count - t->page_start;
    int s;
    // A short page is centred on the cells it has. With 5 columns and 12 cells left the result is
    // page_start + 2 / 2 * 5 + 2, that is page_start + 7; with 3 left, fewer than a row, it is
    // page_start + 1.
    if (n < f) s = n >= d ? t->page_start + (n / d) / 2 * d + d / 2 : t->page_start + n / 2;
    else s = t->page_start + t->rows / 2 * d + d / 2;
    t->selected = static_cast<std::uint16_t>(std::min(s, t->count - 1));
}

// Shared by every table: the address TableDraw returns holds its rectangle only until the next
// table is drawn.
WIDGET_RECT g_drawn;
OocWord TableDraw(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    EditorTableWidget* t = T(o);
    const auto* area = ooc_as<const WIDGET_RECT>(a1);
    if (!area) return 0;
    g_drawn = *area;
    // Remembered even when there is nothing to draw, since special_insertion_area falls back on
    // it.
    t->area = *area;
    if (t->count == 0 || !t->text || !t->font) return ooc_ptr(&g_drawn);
    const std::uint8_t* m = Metrics(t);
    const int pitch_x = t->cell_width + m[2];
    const int pitch_y = t->cell_height + m[3];
    // The last column needs no gap after it, so one gap is added to the width. Width 100, cells of
    // 12 and a gap of 1 give 101 / 13 = 7 columns.
    int columns = std::max(1, (area->width + m[2]) / std::max(1, pitch_x));
    // A negative entry 5 lifts the text within its cell, and that amount is added to the usable
    // height; a positive one changes nothing here.
    int usable = area->height + m[3] - (Signed(m[5]) < 0 ? Signed(m[5]) : 0);
    int rows = std::max(1, usable / std::max(1, pitch_y));
    columns = std::min(columns, 255);
    if (columns != t->columns || rows != t->rows) {
        // Only rows the text can fill are kept: 7 characters in 5 columns need 2 rows, however
        // tall the area.
        rows = std::min(rows, (t->count - 1) / columns + 1);
        t->columns = static_cast<std::uint8_t>(columns);
        t->rows = static_cast<std::uint8_t>(std::min(rows, 255));
        t->page_start = 0;
    }
    // Must follow the grid and precede the page numbers and the cells, because it may move both
    // page_start and the selection.
    PlacePage(t);
    const int f = PageSize(t);
    Publish(t, static_cast<std::uint16_t>((t->count - 1) / f + 1), static_cast<std::uint16_t>(t->selected / f + 1));
    // The owner gets rows counted from 1: 40 characters in 5 columns are 8 rows, and a selection
    // at 17 is in row 4.
    Report(t, 0xC070, static_cast<OocWord>((t->count - 1) / t->columns + 1));
    Report(t, 0xC005, static_cast<OocWord>(t->selected / t->columns + 1));
    const std::uint32_t sel_bg = CoreWidget_GetAttribute(o, ATTR_TABLE_SELECTED_BG);
    const std::uint32_t sel_fg = CoreWidget_GetAttribute(o, ATTR_TABLE_SELECTED_FG);
    // A copy, so the selection's colours never leak into the widget's own context.
    const GDI_CONTEXT normal = t->base.ctx;
    const int per = std::max<int>(1, t->per_cell);
    for (int row = t->rows - 1; row >= 0; --row) {
        for (int column = t->columns - 1; column >= 0; --column) {
            const int index = t->page_start + row * t->columns + column;
            if (index * per >= t->count) continue;
            const int x = area->x + column * pitch_x;
            const int y = area->y + row * pitch_y;
            GDI_CONTEXT ctx = normal;
            if (index == t->selected) {
                GDI_CONTEXT fill = normal;
                // Without a selected colour the cell is inverted: filled with the normal
                // foreground, its text in the normal background.
                fill.fg = sel_bg != ATTR_MISSING ? static_cast<std::uint16_t>(sel_bg) : normal.fg;
                gdi_fillrect(&gdi_lcd_disp, &fill, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                             t->cell_width, t->cell_height);
                ctx.fg = sel_fg != ATTR_MISSING ? static_cast<std::uint16_t>(sel_fg) : normal.bg;
                ctx.bg = fill.fg;
            }
            // Keeps the glyph's background from painting over the selection fill.
            ctx.mode = GDI_ATTRIB_TRANSPARENT;
            int cx = x + m[4];
            for (int k = 0; k < per && index * per + k < t->count; ++k)
                cx = gdi_char(&gdi_lcd_disp, &ctx, t->font, t->text[index * per + k], static_cast<std::int16_t>(cx),
                              static_cast<std::int16_t>(y + t->text_offset));
        }
    }
    return ooc_ptr(&g_drawn);
}

// Moves only the selection, using the columns and rows of the last draw; page_start follows in
// PlacePage at the next draw. An unknown direction changes nothing.
OocWord TableNavigate(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    EditorTableWidget* t = T(o);
    if (t->count == 0) return 0;
    const int d = std::max<int>(1, t->columns), f = PageSize(t), g = t->count - 1;
    int c = t->selected;
    const int l = c % d;
    const int page_first = c / f * f;
    switch (a1) {
    case TABLE_UP:
        if (t->flags & TABLE_STAY_IN_PAGE) {
            // Within one page the top row leads to the bottom row of the same column. With 5
            // columns and 3 rows, cell 16 on the page at 15 goes to 15 + 10 + 1 = 26, or to the
            // last cell if that is nearer.
            if (c - d >= page_first) c -= d;
            else c = std::min(g, page_first + (t->rows - 1) * d + l);
        } else if (c >= d) {
            c -= d;
        } else if (t->flags & TABLE_WRAP) {
            const int q = g % f;
            // Aims for the same column in the last row. With 5 columns, 15 cells a page and last
            // cell 39, cell 2 goes to 9 + 2 + 30 - 4 = 37. With last cell 36 the sum is also 37,
            // past the end, so one row is taken off: 32.
            if (q >= l) {
                c = q + l + f * (g / f) - (q % d);
                if (c > g) c -= d;
            } else {
                c = g;
            }
        }
        break;
    case TABLE_DOWN:
        if (t->flags & TABLE_STAY_IN_PAGE) {
            const int row = (c - page_first) / d;
            int next = row + 1 < t->rows ? c + d : page_first + l;
            // A short page may have no cell below in this column; the move then returns to the
            // page's first row.
            if (next > g) next = page_first + l;
            c = next;
        } else if (c + d <= g) {
            c += d;
        } else if (t->flags & TABLE_WRAP) {
            const int next_row = c / d + 1;
            c = next_row == t->rows ? l : g;
        }
        break;
    case TABLE_RIGHT:
        // The last cell counts as a row end even in a short last row. There ROW_WRAP is tried
        // first and returns to the row's start, while WRAP_ALL runs on to the next row or from the
        // last cell to 0.
        if (l != d - 1 && c != g) ++c;
        else if (t->flags & TABLE_ROW_WRAP) c = c / d * d;
        else if (t->flags & TABLE_WRAP_ALL) c = c == g ? 0 : c + 1;
        break;
    case TABLE_LEFT:
        if (l != 0) --c;
        else if (t->flags & TABLE_ROW_WRAP) c = std::min(g, c + d - 1);
        else if (t->flags & TABLE_WRAP_ALL) c = c == 0 ? g : c - 1;
        break;
    case TABLE_NEXT_PAGE:
        // The request is raised before it is known whether a further page exists, so the branch
        // that stays put has to take it back.
        if (t->flags & TABLE_CENTRE_ON_PAGE) t->flags |= TABLE_CENTRE_NOW;
        c = f * (c / f + 1);
        if (c > g) {
            if (t->flags & TABLE_WRAP) {
                c = 0;
            } else {
                c = t->selected;
                t->flags = static_cast<std::uint16_t>(t->flags & ~TABLE_CENTRE_NOW);
            }
        }
        break;
    case TABLE_PREVIOUS_PAGE:
        if (t->flags & TABLE_CENTRE_ON_PAGE) t->flags |= TABLE_CENTRE_NOW;
        // Lands on the first cell of the page before. From the first page, wrapping goes to the
        // last one: with last cell 39 and 15 cells a page, 15 * 2 = 30.
        if (c / f > 0) c = f * (c / f - 1);
        else if (t->flags & TABLE_WRAP) c = f * (g / f);
        else t->flags = static_cast<std::uint16_t>(t->flags & ~TABLE_CENTRE_NOW);
        break;
    default: return 0;
    }
    t->selected = static_cast<std::uint16_t>(std::clamp(c, 0, g));
    Publish(t, static_cast<std::uint16_t>(g / f + 1), static_cast<std::uint16_t>(t->selected / f + 1));
    return 0;
}

const OocEvent kTableEvents[] = {
    {OOC_CONSTRUCT, TableConstruct}, {WGT_SET_ATTRIBUTE, TableSet},   {WGT_GET_ATTRIBUTE, TableGet},
    {TABLE_UPDATE, TableUpdate},     {TABLE_NAVIGATE, TableNavigate}, {WGT_DRAW, TableDraw},
    {0, nullptr},
};

// ---- The mode ----

SpecialCharIM* S(void* o) { return static_cast<SpecialCharIM*>(o); }

// The selector's low byte picks the text and the high bits modify it: 0x108 is text 8 in its upper
// form, 2917.
constexpr std::uint16_t kSelectorUpper = 0x100;
constexpr std::uint16_t kSelectorMirrored = 0x200;
constexpr std::uint16_t kTableWidgetId = 2;
constexpr std::uint8_t kTableMetrics[8] = {4, 0, 1, 1, 1, 1, 1, 1};
constexpr std::uint16_t kTableFlags = 0xC5;

std::size_t Length(const ucs2_char* s) {
    std::size_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

// Nulling the pointer makes a second call harmless. A table may still hold the old address, so new
// text must be handed to it before it is measured or drawn again.
void FreeBuffer(SpecialCharIM* m) {
    if (m->buffer) os_block_dealloc(m->buffer);
    m->buffer = nullptr;
}

// Joins the texts into the method's buffer.
void Compose(SpecialCharIM* m, const std::uint16_t* ids, std::size_t n) {
    // Lengths are summed first, then the texts are copied; the minimum keeps the copy within that
    // sum should a text come back longer. If the allocation fails the buffer stays null, and
    // FillText passes on an empty table.
    std::size_t total = 0;
    for (std::size_t i = 0; i < n; ++i) total += Length(text_get(TEXT_ID(ids[i]), text_current_language));
    FreeBuffer(m);
    m->buffer = static_cast<char16_t*>(os_block_alloc((total + 2) * sizeof(char16_t)));
    if (!m->buffer) return;
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const ucs2_char* t = text_get(TEXT_ID(ids[i]), text_current_language);
        const std::size_t len = std::min(Length(t), total - at);
        std::memcpy(m->buffer + at, t, len * sizeof(char16_t));
        at += len;
    }
    m->buffer[at] = 0;
}

// The character before the cursor, stepped past the tone marks and above
// vowels that follow a consonant.
char16_t ThaiContext(const SpecialCharIM* m) {
    const VEWidget* editor = m->base.editor;
    if (!editor || !editor->buffer) return 0;
    const txl_source* s = editor->buffer;
    std::uint16_t p = s->position;
    // Characters are read at indexes 1 to length, so position 0 means nothing stands before the
    // cursor. The 0 returned then gets class 255, and FillText takes the shortest set of texts.
    if (p < 1 || p > s->length) return 0;
    char16_t c = s->chars[p];
    // Only a consonant looks ahead. For 0x0E01 at the cursor followed by 0x0E34 the answer is
    // 0x0E34, class 4, so the texts after a vowel are offered and not those after a bare
    // consonant.
    if (special_thai_class(c) == 0) {
        while (p + 1 <= s->length) {
            const std::uint8_t k = special_thai_class(s->chars[p + 1]);
            if (k != 3 && k != 4) break;
            ++p;
        }
        c = s->chars[p];
    }
    return c;
}

// The table text of the selector, into the buffer.
void FillText(SpecialCharIM* m) {
    // Runs on activation, on each draw and before each insertion, because selector 1 depends on
    // the text around the cursor.
    const std::uint16_t sel = m->selector;
    const bool upper = (sel & kSelectorUpper) != 0;
    switch (sel & 0xFF) {
    case 1: {
        static constexpr std::uint16_t kConsonant[] = {51, 56, 54, 53, 55};
        static constexpr std::uint16_t kAbove[] = {56, 54, 53, 55};
        static constexpr std::uint16_t kOther[] = {54, 53, 55};
        switch (special_thai_class(ThaiContext(m))) {
        case 0: Compose(m, kConsonant, 5); break;
        case 4: Compose(m, kAbove, 4); break;
        default: Compose(m, kOther, 3); break;
        }
        break;
    }
    case 5: {
        const std::uint16_t id = 74;
        Compose(m, &id, 1);
        break;
    }
    case 6: {
        const std::uint16_t id = 94;
        Compose(m, &id, 1);
        break;
    }
    case 8: {
        const std::uint16_t id = upper ? 2917 : 2918;
        Compose(m, &id, 1);
        break;
    }
    default: {
        const std::uint16_t id = upper ? 2941 : 2940;
        Compose(m, &id, 1);
        break;
    }
    }
    // Mirroring is done in the buffer, so the table shows exactly what Insert will take.
    // Characters with no partner found stay as they are.
    if ((sel & kSelectorMirrored) && m->buffer) {
        for (char16_t* c = m->buffer; *c; ++c) {
            txl_char_request r{*c, TXL_QUERY_MIRROR, 0};
            if (txl_char_query(&r) == TXL_QUERY_FOUND) *c = r.result;
        }
    }
    if (m->table) {
        // Text and count change together inside the batch, so the table is measured once, with the
        // matching pair.
        ooc_send1(m->table, TABLE_UPDATE, 1);
        ooc_send2(m->table, WGT_SET_ATTRIBUTE, ATTR_TABLE_TEXT, ooc_ptr(m->buffer));
        ooc_send2(m->table, WGT_SET_ATTRIBUTE, ATTR_TABLE_COUNT, static_cast<OocWord>(Length(reinterpret_cast<const ucs2_char*>(m->buffer))));
        ooc_send1(m->table, TABLE_UPDATE, 0);
    }
}

// The first layout of the selector table becomes the method's: the panel
// switches to it and the method takes its attributes. Without a table the
// panel keeps its layout.
void ChooseLayout(SpecialCharIM* m) {
    AbstrIM* im = &m->base;
    // Reset first: if no layout is found, special_insertion_area must not use a key from an
    // earlier activation.
    m->layout_chosen = 0;
    if (!im->selector) return;
    LAYOUT_SELECTOR_INFO info{};
    info.zone = im->base.core.zone;
    ooc_send2(im->selector, PM_LAYOUTSELECTOR_GETFIRST, 0, ooc_ptr(&info));
    if (info.count == 0 || !info.entry) return;
    m->layout_key = info.entry->key;
    m->layout_chosen = 1;
    ooc_send2(im->selector, PM_LAYOUTSELECTOR_SELECT, 0, m->layout_key);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&SpecialCharIM_Class.base, o, id, a1, a2, a3);
    S(o)->table = nullptr;
    S(o)->buffer = nullptr;
    S(o)->selector = 0;
    S(o)->layout_key = 0;
    S(o)->layout_chosen = 0;
    return ooc_ptr(o);
}

// Undoes Activate: both indicators, the panel's special attribute, the buffer and the table go,
// then notes 156 and 154 answer 155 and 153. The parent class comes last, as the steps before
// still use its fields.
OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SpecialCharIM* m = S(o);
    InputIndicator_Hide(&m->base);
    SecondIndicator_Hide(&m->base);
    if (void* panel = im_editor_panel(&m->base)) ooc_send2(panel, WGT_SET_ATTRIBUTE, ATTR_IM_SPECIAL, 0);
    FreeBuffer(m);
    if (m->table) ooc_send0(m->table, OOC_DELETE);
    m->table = nullptr;
    im_notify(o, 156);
    im_notify(o, 154);
    return ooc_send_super(&SpecialCharIM_Class.base, o, id, a1, a2, a3);
}

OocWord Activate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&SpecialCharIM_Class.base, o, id, a1, a2, a3);
    SpecialCharIM* m = S(o);
    AbstrIM* im = &m->base;
    m->selector = static_cast<std::uint16_t>(im_panel_attribute(im, ATTR_IM_SPECIAL));
    // A second activation reuses the table and only sets it up again.
    if (!m->table) {
        // The table is the method's own: a creation record of its own with no
        // attribute list, the method as its owner.
        const PANEL_CHILD_ENTRY entry{kTableWidgetId, 0, &EditorTableWidget_Class.base, 0, 0, nullptr, nullptr, 0};
        const PANEL_CREATION creation{o, o, 0, 0, 0};
        m->table = static_cast<EditorTableWidget*>(
            ooc_new(&EditorTableWidget_Class.base, nullptr, ooc_ptr(&entry), ooc_ptr(&creation)));
    }
    im_notify(o, 155);
    im_notify(o, 153);
    if (m->table) {
        m->table->base.ctx = im->base.ctx;
        // Font, metrics and flags are in place before FillText measures the new text, and the
        // batch saves a Measure for each of them.
        ooc_send1(m->table, TABLE_UPDATE, 1);
        ooc_send2(m->table, WGT_SET_ATTRIBUTE, ATTR_TABLE_PER_CELL, 1);
        ooc_send2(m->table, WGT_SET_ATTRIBUTE, ATTR_TABLE_METRICS, ooc_ptr(kTableMetrics));
        ooc_send2(m->table, WGT_SET_ATTRIBUTE, ATTR_TABLE_FLAGS, kTableFlags);
        ooc_send2(m->table, WGT_SET_ATTRIBUTE, ATTR_TABLE_FONT, ooc_ptr(kDefaultFont));
        ooc_send1(m->table, TABLE_UPDATE, 0);
    }
    FillText(m);
    if (m->table) ooc_send2(m->table, WGT_SET_ATTRIBUTE, ATTR_TABLE_SELECTED, 0);
    SecondIndicator_Show(im, 0, 2);
    InputIndicator_Show(im, 0x80000005, 0);
    ChooseLayout(m);
    im->sub[0] = 1;
    return 0;
}

OocWord Draw(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SpecialCharIM* m = S(o);
    // With no table the area comes back unchanged; otherwise the result is the rectangle the table
    // drew.
    if (!m->table) return a1;
    FillText(m);
    m->table->base.ctx = m->base.base.ctx;
    return ooc_send1(m->table, WGT_DRAW, a1);
}

// The selected character into the editor, through an editing view that
// knows the paragraph direction.
void Insert(SpecialCharIM* m) {
    AbstrIM* im = &m->base;
    // Refilling also clamps the selection to the new text, so the character is taken from the set
    // that fits the cursor now.
    FillText(m);
    if (!m->table || m->table->count == 0 || !m->buffer || !im->editor) return;
    // A mirrored table holds the partners already: the character goes in as
    // it is shown.
    const char16_t ch = special_substitute(m->buffer[std::min<std::uint16_t>(m->table->selected, m->table->count - 1)]);
    // The view needs font class 2 for a moment; the method's own selection is put back before the
    // edit is sent.
    const FONT_SELECTION saved = im->font;
    im->font.font_class = 2;
    Font_ChooseByClass(&im->font);
    const gdi_font_record* font = nullptr;
    txl_view* view = nullptr;
    if (font_find_by_name(im->font.font, im->font.style, &font) != FONT_NOT_FOUND && font) {
        const WIDGET_RECT area = special_insertion_area(m);
        const txl_geometry geometry = im_view_geometry(im, font, area);
        view = txl_view_new_editing(font, im->font.flags, im->editor->buffer, &geometry, 8);
    }
    im->font = saved;
    if (view) {
        txl_view_control(view, 8, (m->selector & kSelectorMirrored) ? 1 : 2, nullptr);
        txl_view_layout(view, 0);
    }
    // The view is lent to the edit operation for this one message and unhooked before it is
    // destroyed, so no stale pointer remains. Without a font or view the character is still sent,
    // with a null layout.
    im->layout = view;
    ooc_send2(m, IM_EDIT, IM_OP_INSERT_BIDI, ch);
    im->layout = nullptr;
    if (view) txl_view_destroy(view);
}

OocWord Key(void* o, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    SpecialCharIM* m = S(o);
    IM_KEY_RECORD r;
    OocWord taken;
    if (!im_key_record(&m->base, a1, &r, &taken)) return taken;
    const std::uint16_t k = r.code;
    std::uint16_t direction = 0;
    if (k == KEY_UP || k == '2') direction = TABLE_UP;
    else if (k == KEY_DOWN || k == '8') direction = TABLE_DOWN;
    else if (k == KEY_LEFT || k == '4') direction = TABLE_LEFT;
    else if (k == KEY_RIGHT || k == '6') direction = TABLE_RIGHT;
    else if (k == '*') direction = TABLE_NEXT_PAGE;
    // These keys are taken though most do nothing: 7 returns 1 without effect, and of this group
    // only 5 acts. Keys outside both groups return 0.
    const bool other = (k >= '0' && k <= '9') || k == '#' || (k >= 0xE009 && k <= 0xE00C);
    if (!direction && !other) return 0;
    // Other key events of the same keys are taken as well, so only the press acts.
    if (a3 != KEY_EV_PRESS) return 1;
    if (direction) {
        if (m->table) ooc_send1(m->table, TABLE_NAVIGATE, direction);
    } else if (k == '5') {
        Insert(m);
        im_notify(o, SPECIAL_NOTE_RETURN);
    }
    return 1;
}

// Clear leaves without inserting, 0xE003 inserts first and then leaves. The insertion has to come
// before the note, as it needs the table and the editor. The answer is 0 in each case.
OocWord SoftKey(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    if (a2 != KEY_EV_PRESS) return 0;
    if (a1 == 0xE003) {
        Insert(S(o));
        im_notify(o, SPECIAL_NOTE_RETURN);
    } else if (a1 == KEY_CLEAR) {
        im_notify(o, SPECIAL_NOTE_RETURN);
    }
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalize}, {IM_ACTIVATE, Activate}, {WGT_DRAW, Draw},
    {WGT_KEY, Key},             {IM_SOFT_KEY, SoftKey},   {0, nullptr},
};

}  // namespace

// Tries the chosen layout's zone, then the area of the last table draw, then the whole screen. A
// zone with left 0, top 16, right 100 and bottom 50 becomes x 0, y 16, width 100, height 34.
WIDGET_RECT special_insertion_area(const SpecialCharIM* m) {
    const AbstrIM* im = &m->base;
    if (m->layout_chosen && im->selector) {
        LAYOUT_SELECTOR_INFO info{};
        info.zone = im->base.core.zone;
        ooc_send(im->selector, PM_LAYOUTSELECTOR_GETBYKEY, 0, ooc_ptr(&info), m->layout_key);
        // Zones lie on the screen; anything else is no zone.
        if (info.entry && info.left < info.right && info.top < info.bottom && info.right <= GDI_LCD_WIDTH &&
            info.bottom <= GDI_LCD_HEIGHT)
            return WIDGET_RECT{static_cast<std::uint8_t>(info.left), static_cast<std::uint8_t>(info.top),
                               static_cast<std::uint16_t>(info.right - info.left),
                               static_cast<std::uint8_t>(info.bottom - info.top)};
    }
    // Empty until the table is first drawn, as its constructor clears the area.
    if (m->table && !widget_rect_empty(m->table->area)) return m->table->area;
    return WIDGET_RECT{0, 0, GDI_LCD_WIDTH, GDI_LCD_HEIGHT};
}

// Turns private-use codes of the table texts into the standard characters stored in the editor;
// all others pass unchanged. Ranges keep their order, so 0xE122 becomes 0x200B + 2 = 0x200D.
char16_t special_substitute(char16_t ch) {
    if (ch == 0xE118 || ch == 0xF700) return 0x0020;
    if (ch >= 0xE120 && ch <= 0xE124) return static_cast<char16_t>(0x200B + (ch - 0xE120));
    if (ch >= 0xF701 && ch <= 0xF705) return static_cast<char16_t>(0x200B + (ch - 0xF701));
    if (ch == 0xF706 || ch == 0xF707 || ch == 0xE125 || ch == 0xE126) return 0x000A;
    if (ch >= 0xE2FA && ch <= 0xE2FB) return static_cast<char16_t>(0x0E2F + (ch - 0xE2FA));
    if (ch == 0xE2FC) return 0x0E32;
    if (ch == 0xE2FD) return 0x0E33;
    // The Thai codes come in several runs because the targets jump: 0xE2FD gives 0x0E33, but
    // 0xE2FE already 0x0E3F. The signs between, 0x0E34 to 0x0E3A, come from 0xE2E9 to 0xE2EF.
    if (ch >= 0xE2FE && ch <= 0xE305) return static_cast<char16_t>(0x0E3F + (ch - 0xE2FE));
    if (ch == 0xE306) return 0x0E4F;
    if (ch == 0xE307) return 0x0E5A;
    if (ch == 0xE308) return 0x0E5B;
    if (ch == 0xE2E8) return 0x0E31;
    if (ch >= 0xE2E9 && ch <= 0xE2EF) return static_cast<char16_t>(0x0E34 + (ch - 0xE2E9));
    if (ch >= 0xE2F0 && ch <= 0xE2F7) return static_cast<char16_t>(0x0E47 + (ch - 0xE2F0));
    return ch;
}

// The ranges don't overlap and together cover 0x0E01 to 0x0E5B, so the order of the tests is free;
// anything beyond gets 6. Class 0 is what ThaiContext looks ahead from, 3 and 4 are what it steps
// over. Class 4 includes 0x0E38 and 0x0E39, which are written below the consonant.
std::uint8_t special_thai_class(char16_t c) {
    if (c == 0 || c == 0xFFFF) return 255;
    if ((c >= 0x0E01 && c <= 0x0E23) || c == 0x0E25 || (c >= 0x0E27 && c <= 0x0E2E)) return 0;
    if (c == 0x0E24 || c == 0x0E26 || c == 0x0E2F || (c >= 0x0E3A && c <= 0x0E3F) || c == 0x0E46 ||
        (c >= 0x0E4D && c <= 0x0E5B))
        return 5;
    if (c == 0x0E30 || c == 0x0E32 || c == 0x0E33 || c == 0x0E45) return 2;
    if (c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E39)) return 4;
    if (c >= 0x0E40 && c <= 0x0E44) return 1;
    if (c >= 0x0E47 && c <= 0x0E4C) return 3;
    return 6;
}

// The 6 matches the entries of kTableEvents without the closing null row, so an added handler
// needs the number raised too.
const WidgetClass EditorTableWidget_Class = {
    {&EditorTableWidget_Class.base, &DrawableWidget_Class.base, kTableEvents, 6, sizeof(EditorTableWidget),
     "EditorTableWidget"},
    nullptr, TableDraw, 0, 4, DrawableWidget_styles};
const WidgetClass SpecialCharIM_Class = {
    {&SpecialCharIM_Class.base, &AbstrIM_Class.base, kEvents, 6, sizeof(SpecialCharIM), "Special Charater mode"},
    nullptr, Draw, 0, 4, DrawableWidget_styles};
