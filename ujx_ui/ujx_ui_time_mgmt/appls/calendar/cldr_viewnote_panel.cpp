// The note viewer's two layouts: one drawable widget on the whole 128 x 128
// screen. The title line holds the title icon and the title; below it
// layout 1 has two lines (times or dates, the extra value at the right of
// the second) and layout 2 one, each with the alarm, state and priority
// icons at the right of the first line; the main text fills the room below,
// wrapped at blanks (and within words longer than a line, and at line
// feeds); the soft keys' texts close the screen (the second soft key at the
// left while it is on).
#include <cstring>
#include <iterator>

#include "cldr_viewnote.h"
#include "colorscheme.h"
#include "font.h"
#include "gdi.h"
#include "panel.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_core.h"

// Draws the note viewer's whole screen in one widget and turns keys into panel notifications. A
// panel command goes through kMap to an action list, which passes both command values to the
// widget as an event; Set stores them in View and marks the widget dirty, and Draw later paints
// from what is stored. Construct picks the layout from the child table entry, so it is fixed for
// the widget's life. Set keeps pointers and copies no text, so each text and the panel record must
// stay valid and unmoved while the panel can draw. Keys take the other way, from kMap to a
// notification, and leave View unchanged.
extern const WidgetClass NoteViewWidget_Class;

namespace {

constexpr std::uint16_t kViewId = 1;
constexpr std::uint16_t kScreenLayout = 313;  // zone 0x61: the whole screen
constexpr std::uint16_t kScreenZone = 0x61;
constexpr std::uint16_t kAttrText = 0x3004;

// The widget's events: one per command.
enum : std::uint16_t {
    // The events count up from here, so kSetSoftKeyText is 0x84DB. An event added here also needs
    // a row in kEvents, a case in Set, an action list and a map row, or its command has no effect.
    kSetMainText = 0x84D0,
    kSetPriorityIcon,
    kSetTitleIcon,
    kSetSecondKeyFlag,
    kSetPanelRecord,
    kSetLines,
    kSetExtraValue,
    kSetExtraFlag,
    kSetSecondKeyText,
    kSetAlarmIcon,
    kSetStateIcon,
    kSetSoftKeyText,
};

// The base must stay the first member: V casts the object pointer straight to View, and Construct
// clears everything behind the base with one memset. Members added here therefore start as zero
// bytes and must be plain data for which zero means "nothing to show".
struct View {
    DrawableWidget base;
    std::uint8_t layout;
    // The texts are held as they came, a pointer or a text id, and are resolved through Get at
    // drawing time. They follow the language current at that moment, and must not be read as
    // characters before that.
    const ucs2_char* main_text;
    const ucs2_char* line1;
    const ucs2_char* line2;
    const OocWord* panel_record;
    const ucs2_char* second_key_text;
    const ucs2_char* soft_key_text;
    std::uint32_t priority_icon, title_icon, alarm_icon, state_icon;
    std::uint32_t extra_value;
    std::uint8_t extra_flag, second_key_flag;
};

View* V(void* o) { return static_cast<View*>(o); }

// Rows are 12 pixels high: the title fills 1 to 12 with its rule at 13, row 1 fills 16 to 27, row
// 2 fills 29 to 40, and the soft keys fill 116 to 127, the last pixel row. Moving one value means
// checking its neighbours.
constexpr int kTitleY = 1, kRuleY = 13, kRow1 = 16, kRow2 = 29, kLineHeight = 12, kSoftY = 116;
constexpr std::uint16_t kBlack = 0x000, kWhite = 0xFFF;

// Looks the font up by name on each call and returns null when there is none. Text checks for that
// itself; Width and Advance do not, and rely on Draw having returned early.
const gdi_font_record* Font() {
    const gdi_font_record* font = nullptr;
    font_find_by_name("velto_12", "light", &font);
    return font;
}

int Advance(const gdi_font_record* font, ucs2_char c) {
    // Zeroed first, so that a character the font has no glyph for is not measured from leftover
    // stack contents.
    GDI_GLYPH g{};
    font_get_glyph(font, &g, c);
    return gdi_glyph_advance(g);
}

int Width(const gdi_font_record* font, const ucs2_char* text, int length) {
    int w = 0;
    for (int i = 0; i < length; ++i) w += Advance(font, text[i]);
    return w;
}

// Works on a copy, so the widget's own context keeps its clip and colours. The clip is opened to
// the full 128 x 128 screen, because the callers pass screen coordinates.
GDI_CONTEXT Context(View* v, std::uint16_t fg) {
    GDI_CONTEXT ctx = v->base.ctx;
    ctx.clip_x = 0, ctx.clip_y = 0, ctx.clip_width = 128, ctx.clip_height = 128;
    ctx.fg = fg;
    ctx.bg = kWhite;
    ctx.mode = GDI_ATTRIB_TRANSPARENT;
    return ctx;
}

// Takes x and y as the top left corner of the line and adds the font's ascent to reach the
// baseline. A null text or a length of 0 draws nothing, so callers can hand over missing texts
// unchecked.
void Text(View* v, const ucs2_char* text, int length, int x, int y) {
    const gdi_font_record* font = Font();
    if (!font || !text || length <= 0) return;
    GDI_CONTEXT ctx = Context(v, kBlack);
    GDI_TEXT_STR run{font, reinterpret_cast<const std::uint16_t*>(text), static_cast<std::int16_t>(x),
                     static_cast<std::int16_t>(y + font->ascent), 0, static_cast<std::uint16_t>(length),
                     GDI_TEXT_FLOW_LEFT_TO_RIGHT, 0};
    gdi_text(&gdi_lcd_disp, &ctx, &run);
}

void Fill(View* v, int x, int y, int w, int h, std::uint16_t colour) {
    GDI_CONTEXT ctx = Context(v, colour);
    // Replaces the transparent mode that Context sets for text, as a fill has to cover what was
    // there.
    ctx.mode = GDI_ATTRIB_COPY;
    gdi_fillrect(&gdi_lcd_disp, &ctx, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                 static_cast<std::int16_t>(w), static_cast<std::int16_t>(h));
}

int Length(const ucs2_char* t) { return t ? static_cast<int>(ucs2_strlen(t)) : 0; }

const ucs2_char* Get(const ucs2_char* t) { return t ? text_get(t, text_current_language) : nullptr; }

// The title of the panel record {count, 0x3004 text, the text, ...}.
const ucs2_char* RecordTitle(const OocWord* list) {
    if (!list) return nullptr;
    // The count includes its own word. For {4, title attribute, title, 0xC0060001} the scan starts
    // at word 1, finds 0x3004 in the upper half and returns word 2. The limit of 8 bounds the scan
    // should the count be larger.
    const OocWord words = list[0];
    for (OocWord i = 1; i + 1 < words && i < 8; ++i) {
        const auto id = static_cast<std::uint16_t>(list[i] >> 16);
        // Attributes from 0xC000 up take a single word, such as 0xC0060001, while those below are
        // followed by a value word. The extra step at the loop's end skips that value so that it
        // is not taken for an attribute.
        if (id >= 0xC000) continue;
        if (id == kAttrText) return Get(reinterpret_cast<const ucs2_char*>(list[i + 1]));
        ++i;
    }
    return nullptr;
}

// 7 x 7 pictures of the icons, one byte per row, bit 6 the leftmost pixel.
struct Picture {
    std::uint32_t icon;
    std::uint8_t rows[7];
};
constexpr Picture kPictures[] = {
    {NOTE_VIEW_ICON_ALARM, {0x08, 0x1C, 0x3E, 0x3E, 0x3E, 0x7F, 0x08}},           // bell
    {NOTE_VIEW_ICON_REPEAT, {0x3C, 0x42, 0x40, 0x47, 0x43, 0x45, 0x38}},          // turning arrow
    {NOTE_VIEW_ICON_TEXT1, {0x7F, 0x41, 0x5D, 0x41, 0x5D, 0x41, 0x7F}},           // text page
    {NOTE_VIEW_ICON_OVERDUE, {0x08, 0x08, 0x08, 0x08, 0x00, 0x08, 0x08}},         // exclamation mark
    {NOTE_VIEW_ICON_DONE, {0x01, 0x02, 0x02, 0x44, 0x28, 0x28, 0x10}},            // tick
    {NOTE_VIEW_ICON_PRIORITY_HIGH, {0x08, 0x1C, 0x3E, 0x7F, 0x1C, 0x1C, 0x1C}},   // arrow up
    {NOTE_VIEW_ICON_PRIORITY_LOW, {0x1C, 0x1C, 0x1C, 0x7F, 0x3E, 0x1C, 0x08}},    // arrow down
    {NOTE_VIEW_ICON_PRIORITY_NORMAL, {0x00, 0x00, 0x00, 0x7F, 0x7F, 0x00, 0x00}}, // bar
    {0x8000005E, {0x7F, 0x41, 0x7F, 0x41, 0x41, 0x41, 0x7F}},                     // meeting: a diary
    {0x8000005D, {0x30, 0x78, 0x70, 0x38, 0x1C, 0x0F, 0x06}},                     // call: a receiver
    {0x8000005C, {0x08, 0x1C, 0x08, 0x7F, 0x41, 0x41, 0x7F}},                     // birthday: a cake
    {0x8000005F, {0x7F, 0x41, 0x49, 0x4D, 0x41, 0x41, 0x7F}},                     // reminder: a clock face
    {0x80000084, {0x7F, 0x41, 0x5D, 0x41, 0x59, 0x42, 0x7C}},                     // reminder note: a note
};

void Icon(View* v, std::uint32_t icon, int x, int y) {
    if (icon == 0) return;
    if (const std::uint8_t* rows = cldr_note_icon_rows(icon)) {
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 7; ++col)
                if (rows[row] & (0x40 >> col)) Fill(v, x + col, y + row, 1, 1, kBlack);
        return;
    }
    // Any other icon: a frame.
    Fill(v, x, y, 7, 1, kBlack);
    Fill(v, x, y + 6, 7, 1, kBlack);
    Fill(v, x, y, 1, 7, kBlack);
    Fill(v, x + 6, y, 1, 7, kBlack);
}

// One line of the main text from `text`: the units that fit in `width`,
// broken after the last blank that fits (or within a word longer than the
// line) and at a line feed. `*next` gets where the next line starts.
int LineOf(const gdi_font_record* font, const ucs2_char* text, int width, const ucs2_char** next) {
    int w = 0, n = 0, last_blank = -1;
    while (text[n] && text[n] != u'\n') {
        const int a = Advance(font, text[n]);
        // The test on n lets the first character through even when it is wider than the line. Each
        // call thus moves on by at least one unit, and DrawMain's loop cannot stall.
        if (w + a > width && n > 0) break;
        if (text[n] == u' ') last_blank = n;
        w += a;
        ++n;
    }
    // A line feed is stepped over but not counted in the length. At the end of the text the next
    // start is the terminator itself, which is what ends DrawMain's loop.
    if (text[n] == 0 || text[n] == u'\n') {
        *next = text + n + (text[n] ? 1 : 0);
        return n;
    }
    // With 6 pixels a character and a width of 24, "ab cd" overflows at d; the blank at 2 gives
    // length 2 and the next line starts at "cd". A blank at position 0 does not count, as breaking
    // there would give an empty line.
    if (last_blank > 0) {
        *next = text + last_blank + 1;
        return last_blank;
    }
    *next = text + n;
    return n;
}

void DrawMain(View* v, const gdi_font_record* font, int top) {
    const ucs2_char* t = Get(v->main_text);
    int y = top;
    // A line is drawn only if it ends above the rule at 115. Layout 1 starts at 44 and fits five
    // lines, the last at 92; layout 2 starts at 31 and fits seven, the last at 103. Text beyond
    // that is left out.
    while (t && *t && y + kLineHeight <= kSoftY - 1) {
        const ucs2_char* next = t;
        const int n = LineOf(font, t, 124, &next);
        // An empty line, from two line feeds in a row, draws nothing here but still uses up its
        // row.
        Text(v, t, n, 2, y);
        t = next;
        y += kLineHeight;
    }
}

OocWord Draw(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    View* v = V(o);
    if (!v->base.shown) return a1;
    const gdi_font_record* font = Font();
    // The background has to come first: text and icons paint only their own pixels, so the
    // previous note would show through.
    Fill(v, 0, 0, 128, 128, kWhite);
    if (!font) return a1;
    // Title line.
    Icon(v, v->title_icon, 2, kTitleY + 2);
    const ucs2_char* title = RecordTitle(v->panel_record);
    Text(v, title, Length(title), 12, kTitleY);
    Fill(v, 0, kRuleY, 128, 1, kBlack);
    // Lines and icons.
    const ucs2_char* l1 = Get(v->line1);
    Text(v, l1, Length(l1), 2, kRow1);
    // The icons have fixed places 9 pixels apart, so a missing one leaves a gap and the others do
    // not move up.
    Icon(v, v->alarm_icon, 118, kRow1 + 2);
    Icon(v, v->state_icon, 109, kRow1 + 2);
    Icon(v, v->priority_icon, 100, kRow1 + 2);
    int top = kRow2;
    if (v->layout == 1) {
        const ucs2_char* l2 = Get(v->line2);
        Text(v, l2, Length(l2), 2, kRow2);
        // Only layout 1 has room for the extra value. It is right-aligned to end at 126: three
        // digits of 6 pixels each would start at 108.
        if (v->extra_flag) {
            ucs2_char digits[12] = {};
            text_number_format(v->extra_value, digits);
            const int n = Length(digits);
            Text(v, digits, n, 126 - Width(font, digits, n), kRow2);
        }
        // Layout 1 puts the rule below row 2, at 42; layout 2 leaves it at 29, where row 2 would
        // have been, and gives that space to the main text.
        top = kRow2 + kLineHeight + 1;
    }
    Fill(v, 0, top, 128, 1, kBlack);
    DrawMain(v, font, top + 2);
    // Soft keys.
    Fill(v, 0, kSoftY - 1, 128, 1, kBlack);
    if (v->second_key_flag) {
        const ucs2_char* left = Get(v->second_key_text);
        Text(v, left, Length(left), 2, kSoftY);
    }
    const ucs2_char* right = Get(v->soft_key_text);
    const int rl = Length(right);
    Text(v, right, rl, 126 - Width(font, right, rl), kSoftY);
    return a1;
}

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    const auto* entry = reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2);
    const OocWord r = DrawableWidget_ConstructFrom(&NoteViewWidget_Class.base, o, entry,
                                                   reinterpret_cast<const PANEL_CREATION*>(a3));
    View* v = V(o);
    // Must come after the base constructor and start behind the base, or it would wipe what that
    // constructor has just set up.
    std::memset(reinterpret_cast<std::uint8_t*>(v) + sizeof(DrawableWidget), 0, sizeof(View) - sizeof(DrawableWidget));
    // Anything but 2, a missing entry included, gives layout 1.
    v->layout = entry && entry->second == 2 ? 2 : 1;
    return r;
}

// One handler for the twelve set events. The command's second value arrives in b and carries the
// setting; a is used by kSetLines alone.
OocWord Set(void* o, std::uint16_t id, OocWord a, OocWord b, OocWord) {
    View* v = V(o);
    const auto text = [](OocWord w) { return reinterpret_cast<const ucs2_char*>(w); };
    switch (id) {
    case kSetMainText: v->main_text = text(b); break;
    case kSetPriorityIcon: v->priority_icon = static_cast<std::uint32_t>(b); break;
    case kSetTitleIcon: v->title_icon = static_cast<std::uint32_t>(b); break;
    case kSetSecondKeyFlag: v->second_key_flag = static_cast<std::uint8_t>(b); break;
    case kSetPanelRecord: v->panel_record = reinterpret_cast<const OocWord*>(b); break;
    case kSetLines:
        if (v->layout == 1) {
            v->line2 = text(a);
            v->line1 = text(b);
        } else {
            v->line1 = text(b);
        }
        break;
    case kSetExtraValue: v->extra_value = static_cast<std::uint32_t>(b); break;
    case kSetExtraFlag: v->extra_flag = static_cast<std::uint8_t>(b); break;
    case kSetSecondKeyText: v->second_key_text = text(b); break;
    case kSetAlarmIcon: v->alarm_icon = static_cast<std::uint32_t>(b); break;
    case kSetStateIcon: v->state_icon = static_cast<std::uint32_t>(b); break;
    case kSetSoftKeyText: v->soft_key_text = text(b); break;
    default: break;
    }
    // Storing a value paints nothing by itself; the change reaches the screen with the next Draw.
    CoreWidget_SetDirty(o, 1);
    return 1;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},    {WGT_DRAW, Draw},          {kSetMainText, Set},      {kSetPriorityIcon, Set},
    {kSetTitleIcon, Set},          {kSetSecondKeyFlag, Set},  {kSetPanelRecord, Set},   {kSetLines, Set},
    {kSetExtraValue, Set},         {kSetExtraFlag, Set},      {kSetSecondKeyText, Set}, {kSetAlarmIcon, Set},
    {kSetStateIcon, Set},          {kSetSoftKeyText, Set},    {0, nullptr}};

// The layout goes to the widget as its child entry's second word.
const PANEL_CHILD_ENTRY kTwoLines[] = {
    {kViewId, 1, &NoteViewWidget_Class.base, kScreenZone, 0, nullptr, nullptr, 0},
    {0, 0, nullptr, 0, 0, nullptr, nullptr, 0},
};
// The second word is the layout number, not a count of lines: the one-line table carries 2 and the
// two-line table 1.
const PANEL_CHILD_ENTRY kOneLine[] = {
    {kViewId, 2, &NoteViewWidget_Class.base, kScreenZone, 0, nullptr, nullptr, 0},
    {0, 0, nullptr, 0, 0, nullptr, nullptr, 0},
};

// Commands: both values to the widget.
#define VALUES(name, event) \
    const PanelActionWord name[] = {pa_head(kViewId, event, PA_LAST | PA_TWO | PA_FROM_A | PA_FROM_B), 0, 0};
// Each list addresses the child kViewId, the id used in both child tables, so one set of lists and
// one map serve both layouts.
VALUES(kMainText, kSetMainText)
VALUES(kPriorityIcon, kSetPriorityIcon)
VALUES(kTitleIcon, kSetTitleIcon)
VALUES(kSecondKeyFlag, kSetSecondKeyFlag)
VALUES(kPanelRecord, kSetPanelRecord)
VALUES(kLines, kSetLines)
VALUES(kExtraValue, kSetExtraValue)
VALUES(kExtraFlag, kSetExtraFlag)
VALUES(kSecondKeyText, kSetSecondKeyText)
VALUES(kAlarmIcon, kSetAlarmIcon)
VALUES(kStateIcon, kSetStateIcon)
VALUES(kSoftKeyText, kSetSoftKeyText)
#undef VALUES

#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
NOTIFY(kNtfBack, NOTE_VIEW_NTF_BACK)
NOTIFY(kNtfCall, NOTE_VIEW_NTF_CALL)
NOTIFY(kNtfPrevious, NOTE_VIEW_NTF_PREVIOUS)
NOTIFY(kNtfNext, NOTE_VIEW_NTF_NEXT)
NOTIFY(kNtfOptions, NOTE_VIEW_NTF_OPTIONS)
NOTIFY(kNtfExit, NOTE_VIEW_NTF_EXIT)
NOTIFY(kNtfEdit, NOTE_VIEW_NTF_EDIT)
#undef NOTIFY

constexpr std::uint16_t kCmd = UI_KIND_COMMAND, kEv = UI_KIND_EVENT;
constexpr std::uint16_t Press(std::uint16_t key) { return static_cast<std::uint16_t>(key | UI_KEY_PRESS); }

// Exit answers to the key's release, the other keys to the press. The exit row carries
// PANEL_MAP_LAST, so new rows belong above it.
const PANEL_MAP_ENTRY kMap[] = {
    {NOTE_VIEW_CMD_MAIN_TEXT, kCmd, kMainText},
    {NOTE_VIEW_CMD_PRIORITY_ICON, kCmd, kPriorityIcon},
    {NOTE_VIEW_CMD_TITLE_ICON, kCmd, kTitleIcon},
    {NOTE_VIEW_CMD_SECOND_KEY_FLAG, kCmd, kSecondKeyFlag},
    {NOTE_VIEW_CMD_PANEL_RECORD, kCmd, kPanelRecord},
    {NOTE_VIEW_CMD_LINES, kCmd, kLines},
    {NOTE_VIEW_CMD_EXTRA_VALUE, kCmd, kExtraValue},
    {NOTE_VIEW_CMD_EXTRA_FLAG, kCmd, kExtraFlag},
    {NOTE_VIEW_CMD_SECOND_KEY_TEXT, kCmd, kSecondKeyText},
    {NOTE_VIEW_CMD_ALARM_ICON, kCmd, kAlarmIcon},
    {NOTE_VIEW_CMD_STATE_ICON, kCmd, kStateIcon},
    {NOTE_VIEW_CMD_SOFT_KEY_TEXT, kCmd, kSoftKeyText},
    {Press(0xE00D), kEv, kNtfPrevious},
    {Press(0xE00E), kEv, kNtfNext},
    {Press(0xE003), kEv, kNtfOptions},
    {Press(0xE004), kEv, kNtfBack},
    {Press(0xE005), kEv, kNtfCall},
    {Press(0xE009), kEv, kNtfEdit},
    {Press(0xE00C), kEv, kNtfEdit},  // the select key the keypad sends
    {static_cast<std::uint16_t>(0xE002 | UI_KEY_RELEASE), kEv | PANEL_MAP_LAST, kNtfExit},
    {0, 0, nullptr},
};

}  // namespace

int cldr_note_line_of(const gdi_font_record* font, const ucs2_char* text, int width, const ucs2_char** next) {
    return LineOf(font, text, width, next);
}

// Compares the full 32-bit icon number. The null for an unknown icon is what makes Icon draw its
// frame.
const std::uint8_t* cldr_note_icon_rows(std::uint32_t icon) {
    for (const Picture& p : kPictures)
        if (p.icon == icon) return p.rows;
    return nullptr;
}

// The event count leaves out the closing {0, nullptr} row. Draw is entered both here and under
// WGT_DRAW in kEvents, so a replacement has to go into both places.
const WidgetClass NoteViewWidget_Class = {
    {&NoteViewWidget_Class.base, &DrawableWidget_Class.base, kEvents, static_cast<std::uint16_t>(std::size(kEvents) - 1),
     sizeof(View), "NoteViewWidget"},
    nullptr, Draw, 0, 4, DrawableWidget_styles};

const PANEL_DEFINITION cldr_viewnote_panel_two_lines = {kTwoLines, kMap, kScreenLayout};
const PANEL_DEFINITION cldr_viewnote_panel_one_line = {kOneLine, kMap, kScreenLayout};

// Returns false and leaves *view untouched when there is no panel or no such child. The title
// comes back resolved for the current language, while the other texts are the raw stored values
// and may be text ids. Nothing is copied, so the pointers last only as long as the viewer's own
// texts.
bool cldr_viewnote_panel_view(const void* panel, NoteViewPanelView* view) {
    if (!panel || !view) return false;
    const void* w = panel_child_by_id(static_cast<const Panel*>(panel), kViewId);
    if (!w) return false;
    const View* v = static_cast<const View*>(w);
    *view = NoteViewPanelView{};
    view->layout = v->layout;
    view->title = RecordTitle(v->panel_record);
    view->line1 = v->line1;
    view->line2 = v->line2;
    view->main_text = v->main_text;
    view->alarm_icon = v->alarm_icon;
    view->state_icon = v->state_icon;
    view->priority_icon = v->priority_icon;
    view->title_icon = v->title_icon;
    view->extra_value = v->extra_value;
    view->extra_flag = v->extra_flag;
    view->second_key_flag = v->second_key_flag;
    view->second_key_text = v->second_key_text;
    view->soft_key_text = v->soft_key_text;
    return true;
}
