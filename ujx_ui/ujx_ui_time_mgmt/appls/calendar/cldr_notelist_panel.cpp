// The note list's panel: one drawable widget on the whole 128 x 128
// screen. The title line holds the date, three rows of 33 pixels below it
// show a page of the list, the soft keys' texts are at the bottom. A row
// has two columns: the icons (the note's icon, in a to-do list the
// priority's and below it the done or overdue mark) and the texts (the date
// or time text above the item text's first lines). The focused row is
// inverted; a done row's text is struck through. A list without notes shows
// the header's text in place of the rows.
//
// The panel holds the items of the page shown. It asks for a page with
// notification 167 (first position, count), gives every column record
// back with 169 (position, record) once the item it belongs to has come,
// and gives an item back with 170 (item) when the page moves on. What it
// holds when it closes the application takes back itself.
//
// Keys: up and down move the focus (168 with the new position), right and
// left the day (151, 152), '#' today (165), select 166, the left soft key
// (options) 150, the right soft key (back) 149, the end key 294.
#include <cstring>
#include <iterator>

#include "cldr_notelist.h"
#include "font.h"
#include "gdi.h"
#include "panel.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_core.h"

// Declared ahead because Construct and kChildren take its address, while its definition needs
// kEvents and Draw and so comes last. The extern also gives this const object external linkage.
extern const WidgetClass NoteListWidget_Class;

const NoteListHeader notelist_header_day_empty = {NOTELIST_TEXT_NO_NOTES, NOTELIST_TEXT_OPTIONS, NOTELIST_TEXT_BACK,
                                                  1, 0};
const NoteListHeader notelist_header_day = {0, NOTELIST_TEXT_OPTIONS, NOTELIST_TEXT_BACK, 1, 0};
const NoteListHeader notelist_header_all_empty = {NOTELIST_TEXT_NO_TODOS, NOTELIST_TEXT_OPTIONS, NOTELIST_TEXT_BACK,
                                                  1, 0};
// The one header with two_lines 0: DrawRow then leaves date_text out and the item text may take
// both lines of the row.
const NoteListHeader notelist_header_all_style6 = {0, NOTELIST_TEXT_OPTIONS, NOTELIST_TEXT_BACK, 0, 0};
const NoteListHeader notelist_header_all_style3 = {0, NOTELIST_TEXT_OPTIONS, NOTELIST_TEXT_BACK, 1, 0};

namespace {

// The id that the action words below and notelist_panel_view use to reach the widget; kChildren
// must carry the same one.
constexpr std::uint16_t kListId = 1;
constexpr std::uint16_t kScreenLayout = 313;  // zone 0x61: the whole screen
constexpr std::uint16_t kScreenZone = 0x61;
constexpr std::uint16_t kAttrText = 0x3004;

// Numbered on from 0x84D0, so kSetFocus is 0x84D2 and kMove is 0x84DA. An event added here needs
// an entry in kEvents, or the widget has no handler of its own for it.
enum : std::uint16_t {
    kSetHeader = 0x84D0,
    kSetMarks,
    kSetFocus,
    kSetEmpty,
    kSetRange,
    kSetValue,
    kSetCount,
    kSetTitle,
    kColumn,
    kItem,
    kMove,
};

constexpr unsigned kPage = NOTELIST_PAGE_ROWS;

// One row of the page. The item is on loan from the application until it goes back with 170; icon,
// mark and done are copies, because the column records go back as soon as the item has come. A
// null item is an empty slot.
struct Row {
    NoteListItem* item;
    OocWord icon;
    OocWord mark;
    bool done;
};

struct List {
    // Must stay the first member: the handlers get one object pointer and cast it to List, while
    // the base constructor treats the same pointer as a DrawableWidget.
    DrawableWidget base;
    const NoteListHeader* header;
    // Kept as a pointer and read again at each Draw, as is the header, so the sender must keep
    // both alive and unchanged while the panel is open.
    const OocWord* title_attrs;
    std::uint32_t count;
    // A position in the whole list, counted from 0, not a slot of the page.
    std::uint32_t focus;
    std::uint32_t last;
    // The position shown in slot 0. It is kept at a multiple of kPage, so rows[i] belongs to
    // position top + i.
    std::uint32_t top;
    std::uint32_t value;
    bool empty;
    bool marks;
    Row rows[kPage];
    // The column records of the item to come.
    const NoteListColumn* pending[NOTELIST_COLUMNS];
    unsigned pending_count;
};

List* L(void* o) { return static_cast<List*>(o); }

// The widget does not know the application: the notification goes through the parent panel to
// whoever owns that panel.
void Notify(List* l, std::uint16_t code, OocWord first, OocWord second) {
    panel_notify_owner(static_cast<Panel*>(l->base.core.parent), code, first, second, 0);
}

// ---- Drawing ----

constexpr int kTitleLine = 12, kRowsY = 14, kRowHeight = 33, kSoftY = 116, kTextX = 15;
// Twelve-bit colours with four bits each for red, green and blue: kRed has red at 12 of 15 and
// nothing of the other two.
constexpr std::uint16_t kBlack = 0x000, kWhite = 0xFFF, kRed = 0xC00;

// Looked up anew at each call. The result may be null, which is why Draw and Text test it before
// they measure or draw.
const gdi_font_record* Font() {
    const gdi_font_record* font = nullptr;
    font_find_by_name("velto_12", "light", &font);
    return font;
}

int Advance(const gdi_font_record* font, ucs2_char c) {
    GDI_GLYPH g{};
    font_get_glyph(font, &g, c);
    return gdi_glyph_advance(g);
}

int Width(const gdi_font_record* font, const ucs2_char* text, int length) {
    int w = 0;
    for (int i = 0; i < length; ++i) w += Advance(font, text[i]);
    return w;
}

// How many of the characters fit in the width.
int Fitting(const gdi_font_record* font, const ucs2_char* text, int length, int width) {
    int w = 0, n = 0;
    while (n < length) {
        w += Advance(font, text[n]);
        // The character that would pass the limit is left out whole: with advances of 6 and a
        // width of 15 the sums 6 and 12 fit, 18 does not, and the answer is 2.
        if (w > width) break;
        ++n;
    }
    return n;
}

GDI_CONTEXT Context(List* l, std::uint16_t fg) {
    // Works on a copy, so the widget's own context keeps its clip and colours. The clip is opened
    // to the whole screen, and transparent mode leaves the pixels between the strokes alone, so
    // white text stands on the black bar of the focused row.
    GDI_CONTEXT ctx = l->base.ctx;
    ctx.clip_x = 0, ctx.clip_y = 0, ctx.clip_width = 128, ctx.clip_height = 128;
    ctx.fg = fg;
    ctx.bg = kWhite;
    ctx.mode = GDI_ATTRIB_TRANSPARENT;
    return ctx;
}

void Text(List* l, const ucs2_char* text, int length, int x, int y, std::uint16_t fg) {
    const gdi_font_record* font = Font();
    // Callers pass on what a text lookup gave them, so a null text or a length of 0 is normal here
    // and draws nothing.
    if (!font || !text || length <= 0) return;
    GDI_CONTEXT ctx = Context(l, fg);
    // The y given is the top of the line; adding the ascent turns it into the baseline at which
    // the run is placed.
    GDI_TEXT_STR run{font, reinterpret_cast<const std::uint16_t*>(text), static_cast<std::int16_t>(x),
                     static_cast<std::int16_t>(y + font->ascent), 0, static_cast<std::uint16_t>(length),
                     GDI_TEXT_FLOW_LEFT_TO_RIGHT, 0};
    gdi_text(&gdi_lcd_disp, &ctx, &run);
}

void Fill(List* l, int x, int y, int w, int h, std::uint16_t colour) {
    GDI_CONTEXT ctx = Context(l, colour);
    // Copy mode replaces the transparent mode set by Context, so the rectangle comes out solid.
    ctx.mode = GDI_ATTRIB_COPY;
    gdi_fillrect(&gdi_lcd_disp, &ctx, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                 static_cast<std::int16_t>(w), static_cast<std::int16_t>(h));
}

// The pictures of the icons, 10 x 9 pixels.
struct Picture {
    std::uint32_t icon;
    // Ten characters in each of nine strings: an X is a pixel in the caller's colour, any other
    // character leaves the background as it is.
    const char* rows[9];
};
const Picture kPictures[] = {
    {0x8000005E,
     {"..XXXXXX..", ".X......X.", "X...X....X", "X...X....X", "X...XXX..X", "X........X", "X........X",
      ".X......X.", "..XXXXXX.."}},
    {0x8000005D,
     {"XX........", "XXX.......", ".XX.......", "..XX......", "...XX.....", "....XX..XX", ".....XXXXX",
      "......XXX.", ".........."}},
    {0x8000005C,
     {"..X..X..X.", "..X..X..X.", ".XXXXXXXX.", ".X......X.", "XXXXXXXXXX", "X........X", "X........X",
      "XXXXXXXXXX", ".........."}},
    {0x8000005F,
     {"....XX....", "...XXXX...", "..XXXXXX..", "..XXXXXX..", "..XXXXXX..", ".XXXXXXXX.", "XXXXXXXXXX",
      "....XX....", ".........."}},
    {0x80000084,
     {"XXXXXXX...", "X.....XX..", "X.XXX.X.X.", "X.....XXXX", "X.XXXXX..X", "X........X", "X.XXXXXX.X",
      "X........X", "XXXXXXXXXX"}},
    {NOTELIST_ICON_PRIORITY_HIGH,
     {"....XX....", "...XXXX...", "..XXXXXX..", ".XX.XX.XX.", "....XX....", "....XX....", "....XX....",
      "....XX....", ".........."}},
    {NOTELIST_ICON_PRIORITY_LOW,
     {"....XX....", "....XX....", "....XX....", "....XX....", ".XX.XX.XX.", "..XXXXXX..", "...XXXX...",
      "....XX....", ".........."}},
    {NOTELIST_ICON_PRIORITY_NORMAL,
     {"..........", "..........", "..........", ".XXXXXXXX.", ".XXXXXXXX.", "..........", "..........",
      "..........", ".........."}},
    {NOTELIST_ICON_DONE,
     {".........X", "........XX", ".......XX.", "X.....XX..", "XX...XX...", ".XX.XX....", "..XXX.....",
      "...X......", ".........."}},
    {NOTELIST_ICON_OVERDUE,
     {"XXXXXXXXXX", "X...XX...X", "X...XX...X", "X...XX...X", "X...XX...X", "X........X", "X...XX...X",
      "XXXXXXXXXX", ".........."}},
};

void Picture(List* l, OocWord icon, int x, int y, std::uint16_t colour) {
    // The word struct is needed: in this scope the plain name Picture means the function, which
    // hides the type.
    for (const struct Picture& p : kPictures) {
        // An icon without an entry draws nothing, and that also covers the value 0 for none.
        if (p.icon != icon) continue;
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 10; ++c)
                if (p.rows[r][c] == 'X') Fill(l, x + c, y + r, 1, 1, colour);
        return;
    }
}

std::uint32_t Length(const ucs2_char* t) { return t ? ucs2_strlen(t) : 0; }

// Finds the title in an attribute list. Word 0 is the number of words including itself and an
// attribute's id is in the upper 16 bits of its word. For the list {4, 0x3004 attribute, title,
// 0xC006 attribute} the loop stops at i = 1 and resolves the title in word 2.
const ucs2_char* ListText(const OocWord* list) {
    if (!list) return nullptr;
    const OocWord words = list[0];
    // Besides the count in word 0, the limit of 8 bounds the walk, so at most seven words are
    // looked at.
    for (OocWord i = 1; i < words && i < 8; ++i) {
        const auto id = static_cast<std::uint16_t>(list[i] >> 16);
        // Ids from 0xC000 up have no value word behind them, so the walk goes on by one word.
        if (id >= 0xC000) continue;
        if (i + 1 < words && id == kAttrText)
            return text_get(reinterpret_cast<const ucs2_char*>(list[i + 1]), text_current_language);
        // Another attribute with a value: this step passes the value word, which must not be read
        // as an id.
        ++i;
    }
    return nullptr;
}

// The lines of a text, empty ones left out: where the n-th starts and its
// length; false when there is none.
bool Line(const ucs2_char* text, unsigned n, const ucs2_char** start, int* length) {
    if (!text) return false;
    const ucs2_char* p = text;
    while (*p) {
        const ucs2_char* s = p;
        while (*p && *p != 0x000A) ++p;
        // An empty line neither counts nor ends the search: in a text of "a", an empty line and
        // "b", n = 1 finds "b".
        if (p > s) {
            if (n == 0) {
                *start = s;
                *length = static_cast<int>(p - s);
                return true;
            }
            --n;
        }
        // Steps over the line feed but not over the terminator, which has to stay in sight for the
        // outer loop to end.
        if (*p) ++p;
    }
    return false;
}

void TextLine(List* l, const gdi_font_record* font, const ucs2_char* s, int length, int y, std::uint16_t fg,
              bool struck) {
    // From x = 15 there are 112 pixels up to the right edge; characters beyond them are dropped
    // here, and going on in a second line is up to DrawRow.
    const int n = Fitting(font, s, length, 127 - kTextX);
    Text(l, s, n, kTextX, y, fg);
    // The stroke is as wide as the characters really drawn, six pixels below the top of the line.
    if (struck && n) Fill(l, kTextX, y + 6, Width(font, s, n), 1, fg);
}

void DrawRow(List* l, const gdi_font_record* font, unsigned slot) {
    const Row& r = l->rows[slot];
    if (!r.item) return;
    // The slots start at 14, 47 and 80, so the last one ends at 112, above the line that Draw puts
    // at 115.
    const int y = kRowsY + static_cast<int>(slot) * kRowHeight;
    const bool focused = l->top + slot == l->focus;
    const std::uint16_t fg = focused ? kWhite : kBlack;
    // One pixel less than the row height, which leaves a white gap to the next row.
    if (focused) Fill(l, 0, y, 128, kRowHeight - 1, kBlack);
    Picture(l, r.icon, 2, y + 3, fg);
    // Red is for the white background; on the black bar the overdue mark takes the white of the
    // rest of the row.
    Picture(l, r.mark, 2, y + 18, r.mark == NOTELIST_ICON_OVERDUE && !focused ? kRed : fg);
    // Before a header has come the row is drawn in the two-line form.
    const bool two = !l->header || l->header->two_lines;
    unsigned line = 0;
    const int y1 = y + 2, y2 = y + 17;
    if (two && r.item->date_text[0]) {
        const int n = static_cast<int>(Length(r.item->date_text));
        TextLine(l, font, r.item->date_text, n, y1, fg, false);
        line = 1;
    }
    // The item text's lines joined by spaces: as much as the row shows.
    ucs2_char joined[NOTELIST_TEXT_UNITS] = {};
    unsigned used = 0;
    const ucs2_char* s = nullptr;
    int length = 0;
    for (unsigned i = 0; Line(r.item->text, i, &s, &length); ++i) {
        // The space goes between lines, so none precedes the first. Stopping at 217 units leaves
        // the last of the 218 zero from the initialiser, as the end of the string.
        if (i && used < NOTELIST_TEXT_MAX) joined[used++] = u' ';
        for (int k = 0; k < length && used < NOTELIST_TEXT_MAX; ++k) joined[used++] = s[k];
    }
    // The icons and a date text are already drawn by now; just the item text is left out.
    if (!used) return;
    if (line == 0) {
        // Without a date or time text the item text takes both lines.
        const int first = Fitting(font, joined, static_cast<int>(used), 127 - kTextX);
        TextLine(l, font, joined, first, y1, fg, r.done);
        if (first < static_cast<int>(used))
            TextLine(l, font, joined + first, static_cast<int>(used) - first, y2, fg, r.done);
        return;
    }
    // Below a date or time text there is a single line for the item text, and TextLine cuts off
    // what does not fit.
    TextLine(l, font, joined, static_cast<int>(used), y2, fg, r.done);
}

OocWord Draw(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    List* l = L(o);
    if (!l->base.shown) return a1;
    const gdi_font_record* font = Font();
    // The whole screen is wiped and built up again each time, so no step has to erase what an
    // earlier state left behind.
    Fill(l, 0, 0, 128, 128, kWhite);
    if (!font) return a1;
    const ucs2_char* title = ListText(l->title_attrs);
    const int tl = static_cast<int>(Length(title));
    Text(l, title, tl, (128 - Width(font, title, tl)) / 2, 0, kBlack);
    Fill(l, 0, kTitleLine, 128, 1, kBlack);
    if (l->empty) {
        // Without a header or with text id 0 the middle of the screen stays blank: t is null, its
        // length 0, and Text returns at once.
        const ucs2_char* t = l->header && l->header->empty_text
                                 ? text_get(TEXT_ID(l->header->empty_text), text_current_language)
                                 : nullptr;
        const int n = static_cast<int>(Length(t));
        Text(l, t, n, (128 - Width(font, t, n)) / 2, 56, kBlack);
    } else {
        for (unsigned slot = 0; slot < kPage; ++slot) DrawRow(l, font, slot);
    }
    Fill(l, 0, kSoftY - 1, 128, 1, kBlack);
    if (l->header) {
        // Each text is drawn before the next is fetched: they may share a buffer.
        const ucs2_char* left = text_get(TEXT_ID(l->header->left_key), text_current_language);
        Text(l, left, static_cast<int>(Length(left)), 2, kSoftY, kBlack);
        const ucs2_char* right = text_get(TEXT_ID(l->header->right_key), text_current_language);
        const int rl = static_cast<int>(Length(right));
        Text(l, right, rl, 126 - Width(font, right, rl), kSoftY, kBlack);
    }
    return a1;
}

// ---- The items ----

void GiveBackColumns(List* l, std::uint16_t position) {
    // Entries from pending_count on are stale pointers to records already given back, so loops
    // over pending must stop at that count.
    for (unsigned i = 0; i < l->pending_count; ++i) Notify(l, NOTELIST_NTF_COLUMN_BACK, position, ooc_ptr(l->pending[i]));
    l->pending_count = 0;
}

void GiveBackRows(List* l) {
    for (Row& r : l->rows) {
        if (r.item) Notify(l, NOTELIST_NTF_ITEM_BACK, ooc_ptr(r.item), 0);
        // Clearing the slot right after the notification is what keeps an item from being given
        // back twice.
        r = Row{};
    }
}

// Asks for the rest of the list or one page, whichever is less: with 7 notes and top 6 the count
// asked for is 1. The test of top against count comes first because the subtraction is unsigned
// and would wrap.
void RequestPage(List* l) {
    if (l->empty || !l->count || l->top >= l->count) return;
    const std::uint32_t n = l->count - l->top < kPage ? l->count - l->top : kPage;
    Notify(l, NOTELIST_NTF_WANT, l->top, n);
}

void TakeColumn(List* l, const NoteListColumn* c) {
    if (!c) return;
    // Columns come ahead of their item and wait here for TakeItem. A record beyond the third goes
    // straight back, with position 0 since its item is not known yet.
    if (l->pending_count < NOTELIST_COLUMNS) l->pending[l->pending_count++] = c;
    else Notify(l, NOTELIST_NTF_COLUMN_BACK, 0, ooc_ptr(c));
}

void TakeItem(List* l, NoteListItem* item) {
    if (!item) return;
    Row row{item, 0, 0, false};
    for (unsigned i = 0; i < l->pending_count; ++i) {
        const NoteListColumn* c = l->pending[i];
        // Only icons and the done row are taken over; a texts record needs nothing copied, since
        // DrawRow reads the texts from the item.
        if (c->code == NOTELIST_COLUMN_ICONS) row.icon = c->first, row.mark = c->second;
        if (c->code == NOTELIST_COLUMN_DONE) row.done = true;
    }
    // Done before the position test, so the records go back even when the item itself is refused.
    GiveBackColumns(l, item->position);
    // The page may have moved while the note was being read. An item outside the page now shown
    // goes back instead of landing in another note's row.
    if (item->position < l->top || item->position >= l->top + kPage || item->position >= l->count) {
        Notify(l, NOTELIST_NTF_ITEM_BACK, ooc_ptr(item), 0);
        return;
    }
    Row& slot = l->rows[item->position - l->top];
    // A newer item for the same position replaces the old one, which goes back first. The same
    // item sent again stays, as the slot goes on holding it.
    if (slot.item && slot.item != item) Notify(l, NOTELIST_NTF_ITEM_BACK, ooc_ptr(slot.item), 0);
    slot = row;
}

void Move(List* l, int delta) {
    if (l->empty || !l->count) return;
    // Widened to a signed type so that position 0 moved by -1 gives -1 and is refused, rather than
    // a huge unsigned number. The focus does not wrap round at either end.
    const std::int64_t to = static_cast<std::int64_t>(l->focus) + delta;
    if (to < 0 || to >= l->count) return;
    l->focus = static_cast<std::uint32_t>(to);
    Notify(l, NOTELIST_NTF_MOVED, l->focus, 0);
    if (l->focus < l->top || l->focus >= l->top + kPage) {
        GiveBackRows(l);
        // Paging goes by whole pages: down from 2 to 3 makes top 3, up from 3 to 2 makes it 0. The
        // old rows have gone back by then, so two pages are not held together.
        l->top = l->focus - l->focus % kPage;
        RequestPage(l);
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    // The base part is built first; after it the list's own fields are set one by one, without
    // relying on zeroed memory.
    const OocWord r = DrawableWidget_ConstructFrom(&NoteListWidget_Class.base, o,
                                                   reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2),
                                                   reinterpret_cast<const PANEL_CREATION*>(a3));
    List* l = L(o);
    l->header = nullptr, l->title_attrs = nullptr;
    l->count = l->focus = l->last = l->top = l->value = 0;
    l->empty = l->marks = false;
    for (Row& row : l->rows) row = Row{};
    l->pending_count = 0;
    return r;
}

// One handler for all the values, told apart by the event id; a and b are the command's two
// arguments, of which most commands use b alone.
OocWord Set(void* o, std::uint16_t id, OocWord a, OocWord b, OocWord) {
    List* l = L(o);
    switch (id) {
    case kSetHeader: l->header = reinterpret_cast<const NoteListHeader*>(b); break;
    case kSetMarks: l->marks = true; break;
    // The command carries the position plus 1, so 5 means position 4, and 0 is taken as the first
    // position.
    case kSetFocus: l->focus = b ? static_cast<std::uint32_t>(b - 1) : 0; break;
    case kSetEmpty: l->empty = true; break;
    case kSetRange:
        l->last = static_cast<std::uint32_t>(a);
        l->focus = static_cast<std::uint32_t>(b);
        break;
    case kSetValue: l->value = static_cast<std::uint32_t>(b); break;
    case kSetCount:
        // This command starts the loading, so the focus and the empty flag have to be set before
        // it: top comes from the focus (7 gives 6), and an empty list gets count 0, for which
        // RequestPage asks nothing.
        l->count = l->empty ? 0 : static_cast<std::uint32_t>(b);
        GiveBackRows(l);
        l->top = l->focus - l->focus % kPage;
        RequestPage(l);
        break;
    case kSetTitle: l->title_attrs = reinterpret_cast<const OocWord*>(b); break;
    case kColumn: TakeColumn(l, reinterpret_cast<const NoteListColumn*>(b)); break;
    case kItem: TakeItem(l, reinterpret_cast<NoteListItem*>(b)); break;
    default: break;
    }
    CoreWidget_SetDirty(o, 1);
    return 1;
}

OocWord MoveEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // The key map sends 1 for up and 2 for down.
    Move(L(o), a1 == 1 ? -1 : 1);
    CoreWidget_SetDirty(o, 1);
    return 1;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {WGT_DRAW, Draw},   {kSetHeader, Set}, {kSetMarks, Set}, {kSetFocus, Set},
    {kSetEmpty, Set},           {kSetRange, Set},   {kSetValue, Set},  {kSetCount, Set}, {kSetTitle, Set},
    {kColumn, Set},             {kItem, Set},       {kMove, MoveEvent}, {0, nullptr}};

const PANEL_CHILD_ENTRY kChildren[] = {
    {kListId, 0, &NoteListWidget_Class.base, kScreenZone | PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
};

// Builds an action that hands a command's two arguments on to the list widget under the given
// event, where Set receives them as a and b.
#define VALUES(name, event) \
    const PanelActionWord name[] = {pa_head(kListId, event, PA_LAST | PA_TWO | PA_FROM_A | PA_FROM_B), 0, 0};
VALUES(kHeader, kSetHeader)
VALUES(kMarks, kSetMarks)
VALUES(kFocus, kSetFocus)
VALUES(kEmpty, kSetEmpty)
VALUES(kRange, kSetRange)
VALUES(kValue, kSetValue)
VALUES(kCount, kSetCount)
VALUES(kTitle, kSetTitle)
VALUES(kColumnAct, kColumn)
VALUES(kItemAct, kItem)
#undef VALUES
const PanelActionWord kUp[] = {pa_head(kListId, kMove, PA_LAST | PA_ONE), 1};
const PanelActionWord kDown[] = {pa_head(kListId, kMove, PA_LAST | PA_ONE), 2};

// Builds an action that reports a key to the panel's owner without values; the widget itself does
// not see these keys.
#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
NOTIFY(kNtfBack, NOTELIST_NTF_BACK)
NOTIFY(kNtfOptions, NOTELIST_NTF_OPTIONS)
NOTIFY(kNtfNext, NOTELIST_NTF_NEXT_DAY)
NOTIFY(kNtfPrev, NOTELIST_NTF_PREV_DAY)
NOTIFY(kNtfToday, NOTELIST_NTF_TODAY)
NOTIFY(kNtfSelect, NOTELIST_NTF_SELECT)
NOTIFY(kNtfExit, NOTELIST_NTF_EXIT)
#undef NOTIFY

constexpr std::uint16_t kCmd = UI_KIND_COMMAND, kEv = UI_KIND_EVENT;
constexpr std::uint16_t Press(std::uint16_t key) { return static_cast<std::uint16_t>(key | UI_KEY_PRESS); }

// Commands from the application come first, keys after them. PANEL_MAP_LAST marks the final real
// entry, so a new one belongs before it. The end key is the one that acts on release instead of on
// press.
const PANEL_MAP_ENTRY kMap[] = {
    {NOTELIST_CMD_HEADER, kCmd, kHeader},
    {NOTELIST_CMD_MARKS, kCmd, kMarks},
    {NOTELIST_CMD_FOCUS, kCmd, kFocus},
    {NOTELIST_CMD_EMPTY, kCmd, kEmpty},
    {NOTELIST_CMD_RANGE, kCmd, kRange},
    {NOTELIST_CMD_VALUE, kCmd, kValue},
    {NOTELIST_CMD_COUNT, kCmd, kCount},
    {NOTELIST_CMD_TITLE, kCmd, kTitle},
    {NOTELIST_CMD_COLUMN, kCmd, kColumnAct},
    {NOTELIST_CMD_ITEM, kCmd, kItemAct},
    {Press(0xE007), kEv, kUp},
    {Press(0xE008), kEv, kDown},
    {Press(0xE00E), kEv, kNtfNext},
    {Press(0xE00D), kEv, kNtfPrev},
    {Press(0xE003), kEv, kNtfOptions},
    {Press(0xE004), kEv, kNtfBack},
    {Press(0xE009), kEv, kNtfSelect},
    {Press(0xE00C), kEv, kNtfSelect},  // the select key the keypad sends
    {Press('#'), kEv, kNtfToday},
    {static_cast<std::uint16_t>(0xE002 | UI_KEY_RELEASE), kEv | PANEL_MAP_LAST, kNtfExit},
    {0, 0, nullptr},
};

}  // namespace

// The event count leaves out the closing null entry, and sizeof(List) makes room for the list's
// fields behind the base.
const WidgetClass NoteListWidget_Class = {
    {&NoteListWidget_Class.base, &DrawableWidget_Class.base, kEvents, static_cast<std::uint16_t>(std::size(kEvents) - 1),
     sizeof(List), "NoteListWidget"},
    nullptr, Draw, 0, 4, DrawableWidget_styles};

const PANEL_DEFINITION notelist_panel = {kChildren, kMap, kScreenLayout};

bool notelist_panel_view(const void* panel, NoteListPanelView* view) {
    if (!panel || !view) return false;
    const void* w = panel_child_by_id(static_cast<const Panel*>(panel), kListId);
    if (!w) return false;
    const List* l = static_cast<const List*>(w);
    *view = NoteListPanelView{};
    view->header = l->header;
    view->title = ListText(l->title_attrs);
    view->count = l->count;
    view->focus = l->focus;
    view->last = l->last;
    view->empty = l->empty;
    view->marks = l->marks;
    // Empty slots are skipped, so an index in the view need not be a slot of the page; the
    // position tells the note's place. The texts are the items' own and last just as long as the
    // panel holds them.
    for (const Row& r : l->rows) {
        if (!r.item) continue;
        NoteListPanelRow& out = view->row[view->rows++];
        out = {r.item->note_id, r.item->position, r.icon, r.mark, r.done, r.item->text, r.item->date_text};
    }
    return true;
}
