// Calendar4wWidget.
#include "wgt_calendar.h"

#include <algorithm>

#include "colorscheme.h"
#include "panel.h"
#include "wgt_phonenum.h"

// Lays out and paints a paged grid of short text cells, and moves a highlighted cell through it.
// Attribute values are copied into the widget's fields by Reload, which also measures the font and
// repaints once a rectangle is known. Draw turns the cell size and the rectangle into columns,
// rows and a first visible cell; Move depends on those results, so before the first paint it steps
// through a grid of one by one. The current cell and the page numbers go back into the attributes
// through Write, and Move leaves painting to the redraw flag.
const CELL_GEOMETRY CALENDAR_DEFAULT_GEOMETRY = {{0, 0}, 0x2521, 16, 0, 0, 2, 0, 1, 2, {0, -1}, 0};

namespace {

const char16_t kDefaultText[] = u"X";
const FontSpec kBoldFont = {"velto_12", "norm"};

// The first word counts the whole list including itself: 1 + 8 short items of one word + 5 long
// items of two words = 19. Ids have to be declared here or in a base class, or CoreWidget's setter
// drops them.
const AttrWord kDefaults[] = {
    19,
    attr_long(ATTR_CAL_FONT), reinterpret_cast<AttrWord>(&PHONENUM_DEFAULT_FONT),
    attr_long(ATTR_CAL_FONT2), 0,
    attr_long(ATTR_CAL_TEXTS), reinterpret_cast<AttrWord>(kDefaultText),
    attr_short(ATTR_CAL_TEXT_LENGTH, 1),
    attr_short(ATTR_CAL_COUNT, 0),
    attr_short(ATTR_CAL_CURRENT, 0),
    attr_long(ATTR_CAL_GEOMETRY), reinterpret_cast<AttrWord>(&CALENDAR_DEFAULT_GEOMETRY),
    attr_short(ATTR_CAL_FLAGS, 0),
    attr_short(ATTR_CAL_PAGES, 1),
    attr_short(ATTR_CAL_PAGE, 1),
    attr_short(0xC0A3, 1),
    attr_long(ATTR_CAL_CELL_ATTRS), 0,
    attr_short(ATTR_CAL_ALIGN, 2),
};
static_assert(sizeof kDefaults / sizeof(AttrWord) == 19);

Calendar4wWidget* C(void* o) { return static_cast<Calendar4wWidget*>(o); }

// Writes one of the widget's outputs without the reload of its own setter.
void Write(void* o, std::uint16_t id, std::uint32_t value) {
    // Going through the class's own SetAttribute would run Reload, which writes the page
    // attributes again, and the calls would never end.
    ooc_send_super(&Calendar4wWidget_Class.base, o, WGT_SET_ATTRIBUTE, id, value, 0);
}

template <class T>
const T* Pointer(void* o, std::uint16_t id) {
    // A missing attribute yields a marker word, not zero, so it has to be turned into null before
    // the cast; a stored 0 becomes null by itself.
    const OocWord v = CoreWidget_GetWord(o, id);
    return v == ATTR_MISSING ? nullptr : reinterpret_cast<const T*>(v);
}

const gdi_font_record* FindFont(const FontSpec* spec) {
    const gdi_font_record* font = nullptr;
    // Null here lets Reload try its fonts one after another without checking each specification
    // first.
    if (!spec || !spec->name || !spec->style) return nullptr;
    return font_find_by_name(spec->name, spec->style, &font) == FONT_NOT_FOUND ? nullptr : font;
}

int InkWidth(const gdi_font_record* font, char16_t ch) {
    GDI_GLYPH g{};
    font_get_glyph(font, &g, ch);
    // Callers check the font for null before coming here. The measure is the glyph width plus its
    // a_space, with nothing added after the glyph.
    return g.width + g.a_space;
}

void WritePages(Calendar4wWidget* w) {
    // Pages are numbered from 1. With 31 cells and 21 to a page, 30 / 21 + 1 gives 2 pages, and
    // current cell 21 is on page 21 / 21 + 1 = 2. With no cells both attributes keep their old
    // values.
    const std::uint32_t page = static_cast<std::uint32_t>(w->rows) * w->columns;
    if (w->count == 0 || page == 0) return;
    Write(w, ATTR_CAL_PAGES, (w->count - 1u) / page + 1);
    Write(w, ATTR_CAL_PAGE, w->current / page + 1u);
}

const WIDGET_RECT* Draw(Calendar4wWidget* w, const WIDGET_RECT& rect);

// With with_fonts set, cell sizes are measured again and the grid falls back to one cell with
// page_start 0. Without it, the scroll position and cell size survive, which suits a change of
// current cell or flags.
void Reload(Calendar4wWidget* w, bool with_fonts) {
    w->flags = static_cast<std::uint16_t>(CoreWidget_GetAttribute(w, ATTR_CAL_FLAGS));
    w->texts = Pointer<char16_t>(w, ATTR_CAL_TEXTS);
    w->geometry = Pointer<CELL_GEOMETRY>(w, ATTR_CAL_GEOMETRY);
    // Draw and DrawCell dereference geometry without a check, so it must never stay null.
    if (!w->geometry) w->geometry = &CALENDAR_DEFAULT_GEOMETRY;
    w->alignment = static_cast<std::uint16_t>(CoreWidget_GetAttribute(w, ATTR_CAL_ALIGN));
    w->text_length = static_cast<std::uint8_t>(CoreWidget_GetAttribute(w, ATTR_CAL_TEXT_LENGTH));
    w->count = static_cast<std::uint16_t>(CoreWidget_GetAttribute(w, ATTR_CAL_COUNT));
    w->current = static_cast<std::uint16_t>(CoreWidget_GetAttribute(w, ATTR_CAL_CURRENT));
    w->cell_attrs = Pointer<std::uint8_t>(w, ATTR_CAL_CELL_ATTRS);
    // A missing count or text length must read as zero, or the loops below would run over text
    // that is not there.
    if (w->count == ATTR_MISSING) w->count = 0;
    if (w->text_length == 0xFF) w->text_length = 0;

    if (with_fonts) {
        w->font = FindFont(Pointer<FontSpec>(w, ATTR_CAL_FONT));
        if (!w->font) w->font = FindFont(Pointer<FontSpec>(w, ATTR_CAL_FONT2));
        // The fonts are tried in order: first attribute, second attribute, then the built-in
        // default. The result can still be null, in which case cells are painted without text.
        if (!w->font) w->font = FindFont(&PHONENUM_DEFAULT_FONT);
        w->bold = FindFont(&kBoldFont);
        if (!w->bold) w->bold = w->font;
        const CELL_GEOMETRY& g = *w->geometry;
        int width = g.min_cell_width;
        if (w->font) {
            const int reference = g.reference_char ? InkWidth(w->font, g.reference_char) : 0;
            GDI_GLYPH space{};
            font_get_glyph(w->font, &space, u' ');
            // The space glyph stands for the whole font here: its ascent places the text and its
            // height sets the cell height.
            w->text_y = static_cast<std::uint8_t>(g.text_y + space.ascent);
            w->cell_height = static_cast<std::uint8_t>(g.extra_height[0] + g.extra_height[1] + space.height);
            // The widest cell decides for the whole grid, spaces included. With the default
            // geometry and cells 9 and 14 wide, the minimum of 16 wins and the cell becomes 16 + 2
            // = 18. The reference character counts only when there is at least one cell.
            for (std::uint32_t cell = 0; w->texts && cell < w->count; ++cell) {
                int sum = 0;
                for (std::uint32_t i = 0; i < w->text_length; ++i)
                    sum += InkWidth(w->font, w->texts[cell * w->text_length + i]);
                width = std::max(width, std::max(sum, reference));
            }
        }
        w->cell_width = static_cast<std::uint8_t>(width + g.text_margin);
        // The old page start belongs to the old cell size. Rows and columns stay at 1, not 0,
        // because Move divides by them.
        w->page_start = 0;
        w->rows = 1;
        w->columns = 1;
    }
    // A stored width of 0 means nothing has been painted yet, so there is no rectangle to repaint
    // in and one page is reported.
    if (w->stored.width != 0) {
        Draw(w, w->stored);
    } else {
        Write(w, ATTR_CAL_PAGES, 1);
        Write(w, ATTR_CAL_PAGE, 1);
    }
}

std::uint16_t Colour(void* o, std::uint16_t id) {
    // The attribute holds an index into the current colour scheme, not a colour, and its low byte
    // is what counts.
    return colorscheme_get_display_color(colorscheme_get_current(), static_cast<std::uint8_t>(CoreWidget_GetAttribute(o, id)));
}

void DrawCell(Calendar4wWidget* w, std::uint32_t index, int x, int y, const WIDGET_RECT& rect) {
    const CELL_GEOMETRY& g = *w->geometry;
    // Bits of the cell byte: 0x10 picks the bold font, 0x20 adds a frame, and 0x40 keeps the
    // widget's own foreground colour. Without an attribute array the byte is 0.
    const std::uint8_t cell_byte = w->cell_attrs ? w->cell_attrs[index] : 0;
    const gdi_font_record* font = (cell_byte & 0x10) ? w->bold : w->font;
    GDI_CONTEXT ctx = w->base.ctx;
    ctx.clip_x = rect.x;
    ctx.clip_y = rect.y;
    ctx.clip_width = static_cast<std::int16_t>(rect.width);
    ctx.clip_height = rect.height;
    ctx.mode = GDI_ATTRIB_TRANSPARENT;
    if (!(cell_byte & 0x40)) ctx.fg = colorscheme_get_display_color(colorscheme_get_current(), 216);
    // The highlight has to be filled before the text is drawn, or it would cover it. Its text
    // colour replaces whichever one the cell byte chose.
    if (index == w->current) {
        GDI_CONTEXT fill = ctx;
        fill.fg = Colour(w, ATTR_CAL_CUR_FILL);
        fill.mode = GDI_ATTRIB_COPY;
        gdi_fillrect(&gdi_lcd_disp, &fill, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), w->cell_width,
                     static_cast<std::int16_t>(w->cell_height + g.text_y + 1));
        ctx.fg = Colour(w, ATTR_CAL_CUR_TEXT);
        ctx.bg = Colour(w, ATTR_CAL_CUR_BG);
    }
    if (font && w->texts && w->text_length) {
        // Two code units, one when the cell holds a space; each space moves
        // the start on. The drawn text never leaves the cell's own text.
        const char16_t* text = w->texts + index * w->text_length;
        int start = 0, length = 2;
        for (std::uint32_t i = 0; i < w->text_length; ++i)
            if (text[i] == u' ') {
                ++start;
                length = 1;
            }
        // The clamp covers cells shorter than two units. " 7" gives start 1 and length 1; a
        // default one-unit cell gives length 1; two spaces give start 2 and length 0, so nothing
        // is drawn.
        length = std::min(length, static_cast<int>(w->text_length) - start);
        if (length > 0) {
            int width = 0;
            for (int i = start; i < start + length; ++i)
                if (text[i] != u' ') width += InkWidth(font, text[i]);
            int offset;
            // For a cell 18 wide, text 12 wide and margin 2, the offset is 4 for alignment 2, 3
            // for alignment 4 and 2 otherwise. The geometry's text_x is added in every case.
            switch (w->alignment) {
                case 2: offset = w->cell_width - width - g.text_margin; break;
                case 4: offset = (w->cell_width - width) / 2; break;
                default: offset = g.text_margin; break;  // 1, and any other value
            }
            GDI_TEXT_STR run{font, reinterpret_cast<const std::uint16_t*>(text),
                             static_cast<std::int16_t>(x + g.text_x + offset), static_cast<std::int16_t>(y + w->text_y),
                             static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(length),
                             GDI_TEXT_FLOW_LEFT_TO_RIGHT, 0};
            gdi_text(&gdi_lcd_disp, &ctx, &run);
        }
    }
    if (cell_byte & 0x20) {
        // The frame starts from the base context again, so the highlight and text colours set
        // above do not affect it.
        GDI_CONTEXT frame = w->base.ctx;
        frame.clip_x = rect.x;
        frame.clip_y = rect.y;
        frame.clip_width = static_cast<std::int16_t>(rect.width);
        frame.clip_height = rect.height;
        gdi_rect(&gdi_lcd_disp, &frame, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), w->cell_width,
                 w->cell_height);
    }
}

const WIDGET_RECT* Draw(Calendar4wWidget* w, const WIDGET_RECT& rect) {
    // The returned pointer refers to one static shared by every calendar widget, so it holds this
    // result only until the next Draw.
    static WIDGET_RECT result;
    result = rect;
    // The first rectangle with a width is kept, and Reload repaints into that one.
    if (w->stored.width == 0) w->stored = rect;
    const CELL_GEOMETRY& g = *w->geometry;
    const int pitch = w->cell_width + g.h_spacing;
    const int row_pitch = w->cell_height + g.v_spacing;
    // The spacings are signed and can cancel the cell size; this guards the divisions below.
    if (pitch <= 0 || row_pitch <= 0) return &result;
    // A row of n cells has n - 1 gaps, so one spacing is added before dividing. At width 128, with
    // cells 18 wide and no spacing, this gives 7 columns and a margin of (128 - 126) / 2 = 1.
    int columns = (rect.width + g.h_spacing) / pitch;
    const int margin = (rect.width + g.h_spacing - pitch * columns) / 2;
    int rows = (rect.height + g.v_spacing + std::min<int>(g.text_y, 0)) / row_pitch;
    if (columns <= 0 || rows <= 0) return &result;
    // Rows that would hold no cell are dropped: 10 cells in 7 columns need (10 - 1) / 7 + 1 = 2
    // rows.
    if (w->count > 0) rows = std::min(rows, (w->count - 1) / columns + 1);
    if (columns != w->columns || rows != w->rows) {
        w->columns = static_cast<std::uint8_t>(columns);
        w->rows = static_cast<std::uint8_t>(rows);
        w->page_start = 0;
    }
    const int page = rows * columns;
    if (w->flags & CALENDAR_BY_ROWS) {
        if (!(w->flags & CALENDAR_WRAP)) {
            // Scrolls by whole rows, just far enough to show the current cell. With 7 columns, 3
            // rows and page_start 0, cell 22 gives (3 - 3 + 1) * 7 = 7, so its row becomes the
            // bottom one.
            if (w->current < w->page_start)
                w->page_start = static_cast<std::uint16_t>(w->current / columns * columns);
            else if (w->current >= w->page_start + page)
                w->page_start = static_cast<std::uint16_t>((w->current / columns - rows + 1) * columns);
        }
    } else {
        // Without CALENDAR_BY_ROWS the view jumps by whole pages: with 21 cells to a page, cell 25
        // puts page_start at 21.
        w->page_start = static_cast<std::uint16_t>(w->current / page * page);
        if (w->flags & CALENDAR_CENTRE) {
            // Centring happens once per request, so the flag is cleared in the field. For 31
            // cells, 7 columns and page_start 21, 10 cells remain with one full row, and the
            // current cell becomes 21 + 0 + 3 = 24.
            w->flags &= static_cast<std::uint16_t>(~CALENDAR_CENTRE);
            const int n = w->count - w->page_start;
            if (n < page) {
                const int full_rows = n / columns;
                w->current = static_cast<std::uint16_t>(full_rows ? w->page_start + (full_rows / 2) * columns + columns / 2
                                                                  : w->page_start + n / 2);
            } else {
                w->current = static_cast<std::uint16_t>(w->page_start + (rows / 2) * columns + columns / 2);
            }
        }
        Write(w, ATTR_CAL_CURRENT, w->current);
    }
    WritePages(w);
    // A negative text_y moves the grid down by that amount; the row count above has already given
    // up the same height.
    const int shift = g.text_y < 0 ? -g.text_y : 0;
    // Painting runs from the last cell to the first, so a highlight that reaches below its cell
    // covers the row beneath instead of being covered by it.
    for (int row = rows - 1; row >= 0; --row)
        for (int column = columns - 1; column >= 0; --column) {
            const std::uint32_t index = static_cast<std::uint32_t>(columns * row + w->page_start + column);
            if (index >= w->count) continue;
            DrawCell(w, index, rect.x + margin + column * pitch, rect.y + row * row_pitch + shift, rect);
        }
    return &result;
}

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    DrawableWidget_ConstructFrom(&Calendar4wWidget_Class.base, o, reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2),
                                 reinterpret_cast<const PANEL_CREATION*>(a3));
    Calendar4wWidget* w = C(o);
    // Both fields must be set before Reload, which tests the stored width to decide whether to
    // paint.
    w->frozen = 0;
    w->stored = WIDGET_RECT{0, 0, 0, 0};
    Reload(w, true);
    return ooc_ptr(o);
}

OocWord DrawHandler(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return ooc_ptr(Draw(C(o), *reinterpret_cast<const WIDGET_RECT*>(a1)));
}

OocWord Move(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Calendar4wWidget* w = C(o);
    // The count is read afresh because a frozen widget does not refresh its fields when attributes
    // change.
    w->count = static_cast<std::uint16_t>(CoreWidget_GetAttribute(o, ATTR_CAL_COUNT));
    const int columns = w->columns, page = w->rows * w->columns;
    if (w->count == 0 || columns == 0 || page == 0) return 0;
    const int last = w->count - 1;
    // A current cell past the end is pulled back to the last one before stepping.
    int d = std::min<int>(w->current, last);
    const int column = d % columns;
    const int ps = w->page_start;
    // A target past the last cell: the same column in the last row (the row
    // above when that cell does not exist), or the last cell.
    auto same_column_at_end = [&](int col) {
        // With 31 cells in 7 columns, column 1 gives 28 + 1 = 29, while column 5 gives 33, which
        // is past 30, so 26 in the row above is taken.
        int t = last / columns * columns + col;
        if (t > last) t = last / columns > 0 ? t - columns : last;
        return t;
    };
    switch (static_cast<std::uint16_t>(a1)) {
        case CALENDAR_RIGHT:
            // The last cell ends its row even when the row is not full; with CALENDAR_WRAP_ROW the
            // step then returns to the start of the same row.
            if (column != columns - 1 && d < last) d += 1;
            else if (w->flags & CALENDAR_WRAP_ROW) d -= column;
            break;
        case CALENDAR_LEFT:
            if (column != 0) d -= 1;
            else if (w->flags & CALENDAR_WRAP_ROW) d = std::min(d + columns - 1, last);
            break;
        case CALENDAR_DOWN:
            if (w->flags & CALENDAR_KEEP_IN_PAGE) {
                int t = d + columns;
                // Leaving the page at the bottom returns to its top row in the same column: with
                // page_start 0, 7 columns and 3 rows, 16 + 7 = 23 becomes 16 % 7 = 2.
                if (t >= ps + page || t > last) t = ps + (d - ps) % columns;
                d = t;
            } else if (d + columns <= last) {
                d += columns;
            } else if (w->flags & CALENDAR_WRAP) {
                d = column;
            }
            break;
        case CALENDAR_UP:
            if (d >= columns) {
                int t = d - columns;
                if ((w->flags & CALENDAR_KEEP_IN_PAGE) && t < ps) t = ps + (w->rows - 1) * columns + (d - ps) % columns;
                d = t > last ? same_column_at_end(column) : t;
            } else if (w->flags & CALENDAR_WRAP) {
                d = same_column_at_end(column);
            }
            break;
        case CALENDAR_NEXT_PAGE: {
            if (w->flags & CALENDAR_CENTRE_ENABLED) w->flags |= CALENDAR_CENTRE;
            // The target is the first cell of the next page, for example (10 / 21 + 1) * 21 = 21.
            // Draw recentres from there if asked; when no page follows, the request is withdrawn
            // so the cell stays put.
            const int t = (d / page + 1) * page;
            if (t <= last) d = t;
            else if (w->flags & CALENDAR_WRAP) d = 0;
            else w->flags &= static_cast<std::uint16_t>(~CALENDAR_CENTRE);
            break;
        }
        case CALENDAR_PREV_PAGE:
            if (w->flags & CALENDAR_CENTRE_ENABLED) w->flags |= CALENDAR_CENTRE;
            if (d >= page) d = (d / page - 1) * page;
            else if (w->flags & CALENDAR_WRAP) d = last / page * page;
            else w->flags &= static_cast<std::uint16_t>(~CALENDAR_CENTRE);
            break;
        default:
            break;
    }
    w->current = static_cast<std::uint16_t>(d);
    Write(o, ATTR_CAL_CURRENT, w->current);
    WritePages(w);
    CoreWidget_SetDirty(o, 1);
    return 1;
}

OocWord Freeze(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Calendar4wWidget* w = C(o);
    const bool was = w->frozen != 0;
    w->frozen = static_cast<std::uint8_t>(a1 != 0);
    // Only the change from frozen to unfrozen reloads, which lets a batch of attribute changes
    // cost a single measurement and repaint.
    if (was && !w->frozen) Reload(w, true);
    return 0;
}

OocWord SetAttribute(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The base class has to store the value first, because Reload reads it back from the
    // attributes.
    const OocWord r = ooc_send_super(&Calendar4wWidget_Class.base, o, id, a1, a2, a3);
    Calendar4wWidget* w = C(o);
    if (!w->frozen) {
        const auto attr = static_cast<std::uint16_t>(a1);
        Reload(w, !(id == WGT_SET_ATTRIBUTE && (attr == ATTR_CAL_CURRENT || attr == ATTR_CAL_FLAGS)));
    }
    return r;
}

// The class record below gives the number of entries, 6, without the closing zero pair; both must
// change together.
const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct},  {WGT_DRAW, DrawHandler},
                            {CALENDAR_MOVE, Move},        {CALENDAR_FREEZE, Freeze},
                            {WGT_SET_ATTRIBUTE, SetAttribute}, {WGT_SET_ATTRIBUTES, SetAttribute},
                            {0, nullptr}};

// Gives the class record the same painting that WGT_DRAW reaches through the event table.
OocWord DrawContent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) { return DrawHandler(o, id, a1, a2, a3); }

}  // namespace

const WidgetClass Calendar4wWidget_Class = {
    {&Calendar4wWidget_Class.base, &DrawableWidget_Class.base, kEvents, 6, sizeof(Calendar4wWidget), "Calendar4wWidget"},
    kDefaults, DrawContent, 0, 4, DrawableWidget_styles};
