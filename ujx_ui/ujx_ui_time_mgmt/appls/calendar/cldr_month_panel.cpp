// The month panel: one drawable widget on the whole 128 x 128 screen. The
// title line holds the month's title (left with the week text at the right,
// or centred when the title attribute list gives no alignment), a grid of
// 7 x 6 cells of 18 x 15 pixels below it, the soft key's text at the bottom
// right. A cell shows its day of the month: days of other months in grey,
// the weekend columns of the shown month in red, days with notes
// underlined, today framed, the cursor's cell inverted. While the first of
// two digits is pending a bar runs under the cursor's cell.
//
// A pending first digit ends after 2 s without a second one (169).
//
// The keys notify the application: the arrows 146 to 149, the left soft key
// (options) 150, the right soft key (back) 151, the end key (exit) 152,
// select 172 and the digits and '#' 170 with the key's code.
#include <cstring>
#include <iterator>

#include "cldr_month.h"
#include "colorscheme.h"
#include "font.h"
#include "gdi.h"
#include "panel.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_core.h"
#include "wgt_timer.h"

// Declared ahead because the constructor and the child table refer to the class before its
// definition at the end; extern also gives the const object external linkage.
extern const WidgetClass MonthGridWidget_Class;

namespace {

constexpr std::uint16_t kGridId = 1;
constexpr std::uint16_t kTimerId = 2;  // the end of a key entry: 169 after 2 s
constexpr std::uint16_t kScreenLayout = 313;  // zone 0x61: the whole screen
constexpr std::uint16_t kScreenZone = 0x61;
constexpr std::uint16_t kAttrText = 0x3004;
constexpr std::uint16_t kAttrAlign = 0xC006;

// The widget's events: one per command.
enum : std::uint16_t {
    // Private to the widget: the action lists below turn the panel's command codes into these
    // events, and kEvents leads them to their handlers.
    kSetSoftKey = 0x84C0,
    kSetWeek,
    kSetFirstDay,
    kSetCount,
    kSetStyle,
    kSetTexts,
    kSetAttrs,
    kSetCursor,
    kSetTitle,
    kMove,
    kDigit,
};

// The pointers are borrowed. The widget copies neither texts nor attributes, so whoever sends them
// must keep the buffers alive as long as the panel can draw.
struct Grid {
    DrawableWidget base;
    // A text id in pointer form, made by TEXT_ID; it is turned into a string by text_get at each
    // drawing, so it must not be read directly.
    const ucs2_char* soft_key;
    const OocWord* week_block;
    const OocWord* title_attrs;
    const ucs2_char* texts;
    const std::uint8_t* attrs;
    std::uint8_t first_day;
    std::uint8_t count;
    std::uint8_t style;
    std::uint8_t cursor;
    // 1 while a second digit is awaited. It only controls the bar under the cursor; the digit
    // itself is not kept here.
    std::uint8_t digit;
};

Grid* G(void* o) { return static_cast<Grid*>(o); }

// Seven columns of 18 take 126 pixels and leave one at each side. Six rows of 15 from y 14 end at
// 104, above the soft key's line at 115.
constexpr int kCellWidth = 18, kCellHeight = 15, kGridX = 1, kGridY = 14, kSoftY = 116;
constexpr std::uint16_t kBlack = 0x000, kWhite = 0xFFF, kGrey = 0x999, kRed = 0xC00;

// The result is null when the font is not found; callers must check it, as Text reads the ascent
// from it.
const gdi_font_record* Font() {
    const gdi_font_record* font = nullptr;
    font_find_by_name("velto_12", "light", &font);
    return font;
}

// Sums the advances of the given number of units. A null text is allowed with length 0, which is
// how absent titles and week texts come through.
int Width(const gdi_font_record* font, const ucs2_char* text, int length) {
    int w = 0;
    for (int i = 0; i < length; ++i) {
        GDI_GLYPH g{};
        font_get_glyph(font, &g, text[i]);
        w += gdi_glyph_advance(g);
    }
    return w;
}

// Works on a copy, so the colours, clip and mode of one drawing step do not carry over into the
// widget's own context.
GDI_CONTEXT Context(Grid* g, std::uint16_t fg) {
    GDI_CONTEXT ctx = g->base.ctx;
    ctx.clip_x = 0, ctx.clip_y = 0, ctx.clip_width = 128, ctx.clip_height = 128;
    ctx.fg = fg;
    ctx.bg = kWhite;
    // Text leaves the pixels between its strokes alone. The cursor's cell depends on it: its
    // background is black while bg is white.
    ctx.mode = GDI_ATTRIB_TRANSPARENT;
    return ctx;
}

// The length is passed in and no terminator is looked for, so single days can be drawn out of the
// joined day texts. Without font, text or length nothing is drawn.
void Text(Grid* g, const ucs2_char* text, int length, int x, int y, std::uint16_t fg) {
    const gdi_font_record* font = Font();
    if (!font || !text || length <= 0) return;
    GDI_CONTEXT ctx = Context(g, fg);
    // The run's y is its baseline: the text's top plus the font's ascent.
    GDI_TEXT_STR run{font, reinterpret_cast<const std::uint16_t*>(text), static_cast<std::int16_t>(x),
                     static_cast<std::int16_t>(y + font->ascent), 0, static_cast<std::uint16_t>(length), GDI_TEXT_FLOW_LEFT_TO_RIGHT, 0};
    gdi_text(&gdi_lcd_disp, &ctx, &run);
}

void Fill(Grid* g, int x, int y, int w, int h, std::uint16_t colour) {
    GDI_CONTEXT ctx = Context(g, colour);
    // Context sets the transparent mode meant for text; filled areas and frames switch to copying.
    ctx.mode = GDI_ATTRIB_COPY;
    gdi_fillrect(&gdi_lcd_disp, &ctx, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                 static_cast<std::int16_t>(w), static_cast<std::int16_t>(h));
}

void Frame(Grid* g, int x, int y, int w, int h, std::uint16_t colour) {
    GDI_CONTEXT ctx = Context(g, colour);
    ctx.mode = GDI_ATTRIB_COPY;
    gdi_rect(&gdi_lcd_disp, &ctx, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
             static_cast<std::int16_t>(w), static_cast<std::int16_t>(h));
}

std::uint32_t Length(const ucs2_char* t) { return t ? ucs2_strlen(t) : 0; }

// An attribute list's text (id 0x3004) and whether it carries the
// alignment word.
const ucs2_char* ListText(const OocWord* list, bool* aligned) {
    if (aligned) *aligned = false;
    if (!list) return nullptr;
    const ucs2_char* text = nullptr;
    const OocWord words = list[0];
    // Word 0 is the list's length including itself. An id from 0xC000 up is a word of its own, a
    // lower one is followed by its value: in {3, 0x3004 << 16, text} the text is word 2. At most
    // the first 8 words are looked at.
    for (OocWord i = 1; i < words && i < 8; ++i) {
        const auto id = static_cast<std::uint16_t>(list[i] >> 16);
        if (id >= 0xC000) {
            if (id == kAttrAlign && aligned) *aligned = true;
        } else if (i + 1 < words) {
            // The bound above keeps a last id without a value from reading past the list. If the
            // text id comes twice, the later one counts.
            if (id == kAttrText) text = text_get(reinterpret_cast<const ucs2_char*>(list[i + 1]), text_current_language);
            // Steps over the value, which would otherwise be taken for the next id.
            ++i;
        }
    }
    return text;
}

void DrawHeader(Grid* g, const gdi_font_record* font) {
    bool aligned = false;
    const ucs2_char* title = ListText(g->title_attrs, &aligned);
    // With Saturday first the week text is left out, even when a week block was sent.
    const ucs2_char* week = g->first_day == MONTHVIEW_SATURDAY ? nullptr : ListText(g->week_block, nullptr);
    const int tl = static_cast<int>(Length(title)), wl = static_cast<int>(Length(week));
    if (aligned) {
        Text(g, title, tl, 2, 0, kBlack);
        // The width is subtracted from 126, so the text ends two pixels before the screen's right
        // edge whatever its length.
        Text(g, week, wl, 126 - Width(font, week, wl), 0, kBlack);
    } else {
        // A centred title has the line to itself; the week text is not drawn here.
        Text(g, title, tl, (128 - Width(font, title, tl)) / 2, 0, kBlack);
    }
    Fill(g, 0, kGridY - 2, 128, 1, kBlack);
}

// The order matters: the cursor's fill first, then the number and its underline on top of it, then
// the frame and the bar. Without attributes a cell counts as a day of another month.
void DrawCell(Grid* g, const gdi_font_record* font, unsigned cell) {
    const int x = kGridX + static_cast<int>(cell % 7) * kCellWidth;
    const int y = kGridY + static_cast<int>(cell / 7) * kCellHeight;
    const std::uint8_t attr = g->attrs ? g->attrs[cell] : 0;
    std::uint16_t fg = kGrey;
    if (attr & MONTHVIEW_CELL_SHOWN_MONTH) {
        // The weekend is a number in the low three bits. It is looked at only for the shown month,
        // so weekends of the neighbouring months stay grey.
        const std::uint8_t weekend = attr & 7;
        fg = weekend == MONTHVIEW_CELL_SATURDAY || weekend == MONTHVIEW_CELL_SUNDAY ? kRed : kBlack;
    }
    const bool cursor = cell == g->cursor;
    if (cursor) {
        Fill(g, x, y, kCellWidth, kCellHeight, kBlack);
        // Replaces grey, red and black alike, since the number now stands on black.
        fg = kWhite;
    }
    if (g->texts) {
        // Two units per cell with no terminator between them: cell 9 starts at unit 18. A
        // one-digit day begins with a space, which is skipped so that the digit alone is centred.
        const ucs2_char* t = g->texts + 2 * cell;
        const int start = t[0] == u' ' ? 1 : 0;
        const int width = Width(font, t + start, 2 - start);
        Text(g, t + start, 2 - start, x + (kCellWidth - width) / 2, y + 1, fg);
        // As wide as the number and in its colour, so the mark also shows in white on the cursor's
        // cell.
        if (attr & MONTHVIEW_CELL_NOTES) Fill(g, x + (kCellWidth - width) / 2, y + kCellHeight - 2, width, 1, fg);
    }
    // A black frame would vanish on the cursor's black cell, so it is grey there.
    if (attr & MONTHVIEW_CELL_TODAY) Frame(g, x, y, kCellWidth, kCellHeight, cursor ? kGrey : kBlack);
    // The bar lies in the top pixel row of the cell below. That cell is drawn later but not
    // filled, because only the cursor's cell is, so the bar survives.
    if (cursor && g->digit) Fill(g, x + 2, y + kCellHeight, kCellWidth - 4, 1, kBlack);
}

// Repaints everything from white, so nothing of an earlier month remains. A widget not shown draws
// nothing, and without the font the screen is only cleared.
OocWord Draw(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Grid* g = G(o);
    if (!g->base.shown) return a1;
    const gdi_font_record* font = Font();
    Fill(g, 0, 0, 128, 128, kWhite);
    if (!font) return a1;
    DrawHeader(g, font);
    // The count is 0 until its command arrives, so no cells appear before the owner has set the
    // grid up.
    for (unsigned cell = 0; cell < g->count && cell < MONTHVIEW_CELLS; ++cell) DrawCell(g, font, cell);
    const ucs2_char* soft = text_get(g->soft_key, text_current_language);
    const int sl = static_cast<int>(Length(soft));
    Fill(g, 0, kSoftY - 1, 128, 1, kBlack);
    Text(g, soft, sl, 126 - Width(font, soft, sl), kSoftY, kBlack);
    return a1;
}

// The base part is constructed first, then the grid's own fields. Monday first is the starting
// value, and the command table has no command to return to it: only Sunday and Saturday can be
// set.
OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    const OocWord r = DrawableWidget_ConstructFrom(&MonthGridWidget_Class.base, o,
                                                   reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2),
                                                   reinterpret_cast<const PANEL_CREATION*>(a3));
    Grid* g = G(o);
    g->soft_key = nullptr, g->week_block = nullptr, g->title_attrs = nullptr, g->texts = nullptr, g->attrs = nullptr;
    g->first_day = MONTHVIEW_MONDAY, g->count = 0, g->style = 0, g->cursor = 0, g->digit = 0;
    return r;
}

// The value of a command comes as the second argument.
OocWord Set(void* o, std::uint16_t id, OocWord, OocWord v, OocWord) {
    // Pointers are stored as they come. A buffer changed in place afterwards shows only at the
    // next drawing, so its command has to be sent again to ask for one.
    Grid* g = G(o);
    switch (id) {
    // Only the low 16 bits of the value are used as the text id.
    case kSetSoftKey: g->soft_key = reinterpret_cast<const ucs2_char*>(TEXT_ID(static_cast<std::uint16_t>(v))); break;
    case kSetWeek: g->week_block = reinterpret_cast<const OocWord*>(v); break;
    // Limited before it is narrowed to a byte: 256 becomes 42 and not 0.
    case kSetCount: g->count = static_cast<std::uint8_t>(v > MONTHVIEW_CELLS ? MONTHVIEW_CELLS : v); break;
    case kSetStyle: g->style = static_cast<std::uint8_t>(v); break;
    case kSetTexts: g->texts = reinterpret_cast<const ucs2_char*>(v); break;
    case kSetAttrs: g->attrs = reinterpret_cast<const std::uint8_t*>(v); break;
    // Taken without a check; a value outside the drawn cells matches none of them, and no cursor
    // is seen.
    case kSetCursor: g->cursor = static_cast<std::uint8_t>(v); break;
    case kSetTitle: g->title_attrs = reinterpret_cast<const OocWord*>(v); break;
    default: break;
    }
    CoreWidget_SetDirty(o, 1);
    return 1;
}

OocWord FirstDay(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // Reads the first argument, where the fixed code stands in these action lists, unlike Set. The
    // cells do not move by it: in the drawing it only decides whether the week text appears.
    G(o)->first_day = static_cast<std::uint8_t>(a1);
    CoreWidget_SetDirty(o, 1);
    return 1;
}

// Moves by the command: a column within the row, a row.
OocWord Move(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Grid* g = G(o);
    int c = g->cursor;
    switch (a1) {
    // Left and right wrap within the row: left from cell 7 goes to 13, right from 13 to 7. The row
    // changes only by up, down or a new cursor.
    case MONTHVIEW_CMD_LEFT: c = c % 7 == 0 ? c + 6 : c - 1; break;
    case MONTHVIEW_CMD_RIGHT: c = c % 7 == 6 ? c - 6 : c + 1; break;
    case MONTHVIEW_CMD_UP: c -= 7; break;
    case MONTHVIEW_CMD_DOWN: c += 7; break;
    default: break;
    }
    // A step off the grid is dropped: up from cell 3 gives -4, and the cursor stays on 3.
    if (c >= 0 && c < MONTHVIEW_CELLS) g->cursor = static_cast<std::uint8_t>(c);
    CoreWidget_SetDirty(o, 1);
    return 1;
}

OocWord Digit(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // Serves both ends of a key entry: the first-digit command sets the mark, the other one clears
    // it.
    G(o)->digit = a1 == MONTHVIEW_CMD_FIRST_DIGIT ? 1 : 0;
    CoreWidget_SetDirty(o, 1);
    return 1;
}

// The closing zero entry is not counted in the class record, which passes the table's size less
// one. A new event needs a row here to reach its handler.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {WGT_DRAW, Draw},       {kSetSoftKey, Set}, {kSetWeek, Set},
    {kSetCount, Set},           {kSetStyle, Set},       {kSetTexts, Set},   {kSetAttrs, Set},
    {kSetCursor, Set},          {kSetTitle, Set},       {kSetFirstDay, FirstDay}, {kMove, Move},
    {kDigit, Digit},            {0, nullptr}};

// An attribute list of the same form as in ListText: three words in all, the id, then its value of
// 2000 ms.
const AttrWord kTimerAttrs[] = {3, attr_long(ATTR_TIMER_FIRST), 2000};
// The action lists and the map address both children by their ids. The timer draws nothing; it is
// there for the time-out of the first digit.
const PANEL_CHILD_ENTRY kChildren[] = {
    {kGridId, 0, &MonthGridWidget_Class.base, kScreenZone, 0, nullptr, nullptr, 0},
    {kTimerId, 0, &TimerWidget_Class.base, PANEL_ZONE_LAST, 0, kTimerAttrs, nullptr, 0},
};

// Commands: the value (b) to the widget.
#define VALUE(name, event) \
    const PanelActionWord name[] = {pa_head(kGridId, event, PA_LAST | PA_TWO | PA_FROM_A | PA_FROM_B), 0, 0};
// Both values of the command are passed on through the two words after the head, which is why Set
// finds the value in its second argument.
VALUE(kSoftKey, kSetSoftKey)
VALUE(kWeek, kSetWeek)
VALUE(kCount, kSetCount)
VALUE(kStyle, kSetStyle)
VALUE(kTexts, kSetTexts)
VALUE(kAttrs, kSetAttrs)
VALUE(kCursor, kSetCursor)
VALUE(kTitle, kSetTitle)
#undef VALUE
// Commands without a value: the command's code as the first argument.
#define CODE(name, event, code) const PanelActionWord name[] = {pa_head(kGridId, event, PA_LAST | PA_ONE), code};
CODE(kSunday, kSetFirstDay, MONTHVIEW_SUNDAY)
CODE(kSaturday, kSetFirstDay, MONTHVIEW_SATURDAY)
CODE(kLeft, kMove, MONTHVIEW_CMD_LEFT)
CODE(kRight, kMove, MONTHVIEW_CMD_RIGHT)
CODE(kUp, kMove, MONTHVIEW_CMD_UP)
CODE(kDown, kMove, MONTHVIEW_CMD_DOWN)
#undef CODE
// The first digit starts the key entry's time-out anew; its end stops it.
const PanelActionWord kFirstDigit[] = {pa_head(kGridId, kDigit, PA_ONE), MONTHVIEW_CMD_FIRST_DIGIT,
                                       pa_head(kTimerId, TIMER_STOP, PA_NONE),
                                       pa_head(kTimerId, TIMER_START, PA_LAST | PA_NONE)};
// Stopping the timer here matters: otherwise it would still report the end of an entry that is
// already complete.
const PanelActionWord kKeyDone[] = {pa_head(kGridId, kDigit, PA_ONE), MONTHVIEW_CMD_KEY_DONE,
                                    pa_head(kTimerId, TIMER_STOP, PA_LAST | PA_NONE)};

#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
// A key only notifies. The cursor does not move by the arrow itself but when the owner answers
// with a command: left sends 146, and the cell changes on 156.
NOTIFY(kNtfLeft, MONTHVIEW_NTF_LEFT)
NOTIFY(kNtfRight, MONTHVIEW_NTF_RIGHT)
NOTIFY(kNtfUp, MONTHVIEW_NTF_UP)
NOTIFY(kNtfDown, MONTHVIEW_NTF_DOWN)
NOTIFY(kNtfOptions, MONTHVIEW_NTF_OPTIONS)
NOTIFY(kNtfBack, MONTHVIEW_NTF_BACK)
NOTIFY(kNtfExit, MONTHVIEW_NTF_EXIT)
NOTIFY(kNtfSelect, MONTHVIEW_NTF_SELECT)
NOTIFY(kNtfKeyEnded, MONTHVIEW_NTF_KEY_ENDED)
#undef NOTIFY
#define KEY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, MONTHVIEW_NTF_KEY, PA_LAST | PA_ONE), code};
KEY(kKey0, '0')
KEY(kKey1, '1')
KEY(kKey2, '2')
KEY(kKey3, '3')
KEY(kKey4, '4')
KEY(kKey5, '5')
KEY(kKey6, '6')
KEY(kKey7, '7')
KEY(kKey8, '8')
KEY(kKey9, '9')
KEY(kKeyHash, '#')
#undef KEY

constexpr std::uint16_t kCmd = UI_KIND_COMMAND, kEv = UI_KIND_EVENT;
// Adds the press flag to a key code, so that the entry matches the key going down and not its
// release.
constexpr std::uint16_t Press(std::uint16_t key) { return static_cast<std::uint16_t>(key | UI_KEY_PRESS); }

// The second column tells the source: a command from the owner, a key event, or a child's id, as
// for the timer's notification. The end key alone is matched on release. The entry with
// PANEL_MAP_LAST has to stay behind all other real entries.
const PANEL_MAP_ENTRY kMap[] = {
    {MONTHVIEW_CMD_SOFT_KEY, kCmd, kSoftKey},
    {MONTHVIEW_CMD_WEEK, kCmd, kWeek},
    {MONTHVIEW_CMD_SUNDAY_FIRST, kCmd, kSunday},
    {MONTHVIEW_CMD_SATURDAY_FIRST, kCmd, kSaturday},
    {MONTHVIEW_CMD_CELL_COUNT, kCmd, kCount},
    {MONTHVIEW_CMD_STYLE, kCmd, kStyle},
    {MONTHVIEW_CMD_DAY_TEXTS, kCmd, kTexts},
    {MONTHVIEW_CMD_CELL_ATTRS, kCmd, kAttrs},
    {MONTHVIEW_CMD_CURSOR, kCmd, kCursor},
    {MONTHVIEW_CMD_TITLE, kCmd, kTitle},
    {MONTHVIEW_CMD_LEFT, kCmd, kLeft},
    {MONTHVIEW_CMD_RIGHT, kCmd, kRight},
    {MONTHVIEW_CMD_UP, kCmd, kUp},
    {MONTHVIEW_CMD_DOWN, kCmd, kDown},
    {MONTHVIEW_CMD_FIRST_DIGIT, kCmd, kFirstDigit},
    {MONTHVIEW_CMD_KEY_DONE, kCmd, kKeyDone},
    {TIMER_NOTIFY_FIRST, kTimerId, kNtfKeyEnded},
    {Press(0xE00D), kEv, kNtfLeft},
    {Press(0xE00E), kEv, kNtfRight},
    {Press(0xE007), kEv, kNtfUp},
    {Press(0xE008), kEv, kNtfDown},
    {Press(0xE003), kEv, kNtfOptions},
    {Press(0xE004), kEv, kNtfBack},
    {Press(0xE009), kEv, kNtfSelect},
    {Press(0xE00C), kEv, kNtfSelect},  // the select key the keypad sends
    {Press('0'), kEv, kKey0},
    {Press('1'), kEv, kKey1},
    {Press('2'), kEv, kKey2},
    {Press('3'), kEv, kKey3},
    {Press('4'), kEv, kKey4},
    {Press('5'), kEv, kKey5},
    {Press('6'), kEv, kKey6},
    {Press('7'), kEv, kKey7},
    {Press('8'), kEv, kKey8},
    {Press('9'), kEv, kKey9},
    {Press('#'), kEv, kKeyHash},
    {static_cast<std::uint16_t>(0xE002 | UI_KEY_RELEASE), kEv | PANEL_MAP_LAST, kNtfExit},
    {0, 0, nullptr},
};

}  // namespace

// The record points to itself as its class and to DrawableWidget as its base. sizeof(Grid) gives
// the instance's size, so new fields in Grid are covered without a change here.
const WidgetClass MonthGridWidget_Class = {
    {&MonthGridWidget_Class.base, &DrawableWidget_Class.base, kEvents, static_cast<std::uint16_t>(std::size(kEvents) - 1),
     sizeof(Grid), "MonthGridWidget"},
    nullptr, Draw, 0, 4, DrawableWidget_styles};

const PANEL_DEFINITION monthview_panel = {kChildren, kMap, kScreenLayout};

// Returns false and leaves the view untouched without a panel or its grid child. The two texts are
// looked up in the current language and not copied; the week text is given even with Saturday
// first, when the header hides it.
bool monthview_panel_view(const void* panel, MonthPanelView* view) {
    if (!panel || !view) return false;
    const void* w = panel_child_by_id(static_cast<const Panel*>(panel), kGridId);
    if (!w) return false;
    const Grid* g = static_cast<const Grid*>(w);
    view->count = g->count;
    view->cursor = g->cursor;
    view->first_day = g->first_day;
    view->digit_pending = g->digit;
    view->title = ListText(g->title_attrs, nullptr);
    view->week = ListText(g->week_block, nullptr);
    return true;
}

// Gives null for a null panel; otherwise the child is looked up by the id that the action lists
// use.
void* monthview_panel_key_timer(const void* panel) {
    return panel ? panel_child_by_id(static_cast<const Panel*>(panel), kTimerId) : nullptr;
}
