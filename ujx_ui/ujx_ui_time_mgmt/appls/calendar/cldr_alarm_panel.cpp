// The calendar alarm's two panels. The alarm screen: a drawable widget on
// the whole 128 x 128 screen shows the note's icon and its time or date on
// the title line, the alarm text below, wrapped at blanks, and the choices
// on the soft key line (View at the left, Stop at the right, Call in the
// middle while the call choice is offered); beside it the timer, the
// buttons of the choices, the labels, the icon, the key absorbers and the
// sound widget. The left soft key and select press the view buttons, the
// send key the call button (active only while the call is offered). The
// ringing panel: the light, the timer and the sound widget, and a bell on
// the screen.
#include <cstring>
#include <iterator>

#include "cldr_alarm_app.h"
#include "cldr_viewnote.h"
#include "font.h"
#include "gdi.h"
#include "panel.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_anim.h"
#include "wgt_core.h"
#include "wgt_label.h"
#include "wgt_misc.h"
#include "wgt_soundlight.h"
#include "wgt_timer.h"

// Declared ahead because Construct names the class, while the definition further down needs
// kEvents, which holds Construct. The extern also gives the const object external linkage.
extern const WidgetClass CldrAlarmWidget_Class;

namespace {

constexpr std::uint16_t kScreenLayout = 313;  // zone 0x61: the whole screen
constexpr std::uint16_t kScreenZone = 0x61;
constexpr std::uint16_t kAttrText = 0x3004;
constexpr std::uint16_t kTextView = 1646, kTextStop = 2783, kTextCall = 1580;

// Private event between kFill and SetList; its first argument is the pointer to the attribute list
// that came with the fill command.
constexpr std::uint16_t kSetList = 0x84E0;

struct Screen {
    // Must stay the first member: S casts the object pointer straight to Screen, and Construct
    // clears only the bytes behind it.
    DrawableWidget base;
    // Set once in Construct and never changed afterwards; 1 makes Draw paint the bell and read no
    // list.
    std::uint8_t ringing;
    // Borrowed, not copied: null until the fill command arrives, then read again at each repaint.
    // The list and the texts it points to must therefore outlive the panel's drawing.
    const AttrWord* list;
};

Screen* S(void* o) { return static_cast<Screen*>(o); }

// The rows fit together in pixels: a text line is 12 high, so the soft key line at 116 ends
// exactly at 128. Text lines start at 16 and must end by 115, which leaves room for eight, the
// last one at 100.
constexpr int kTitleY = 1, kRuleY = 13, kTextY = 16, kLineHeight = 12, kSoftY = 116;
constexpr std::uint16_t kBlack = 0x000, kWhite = 0xFFF;

// The pointer stays null when the lookup sets nothing, so callers test it before use.
const gdi_font_record* Font() {
    const gdi_font_record* font = nullptr;
    font_find_by_name("velto_12", "light", &font);
    return font;
}

// The glyph record starts zeroed, so the advance is taken from defined values even if the lookup
// fills nothing in.
int Advance(const gdi_font_record* font, ucs2_char c) {
    GDI_GLYPH g{};
    font_get_glyph(font, &g, c);
    return gdi_glyph_advance(g);
}

// Sum of the single advances, used to place the right and the middle soft key texts. The font must
// not be null; Draw has checked it by then.
int Width(const gdi_font_record* font, const ucs2_char* text, int length) {
    int w = 0;
    for (int i = 0; i < length; ++i) w += Advance(font, text[i]);
    return w;
}

// Works on a copy of the widget's context, so the changes for one drawing call never reach the
// widget. The clip is opened to the full 128 x 128, since coordinates here are screen coordinates.
GDI_CONTEXT Context(Screen* v, std::uint16_t fg) {
    GDI_CONTEXT ctx = v->base.ctx;
    ctx.clip_x = 0, ctx.clip_y = 0, ctx.clip_width = 128, ctx.clip_height = 128;
    ctx.fg = fg;
    ctx.bg = kWhite;
    ctx.mode = GDI_ATTRIB_TRANSPARENT;
    return ctx;
}

// Takes y as the top of the line and adds the font's ascent to get the baseline that the text run
// wants. A missing text or a length of 0 draws nothing, so callers pass absent attributes on
// unchecked.
void Text(Screen* v, const ucs2_char* text, int length, int x, int y) {
    const gdi_font_record* font = Font();
    if (!font || !text || length <= 0) return;
    GDI_CONTEXT ctx = Context(v, kBlack);
    GDI_TEXT_STR run{font, reinterpret_cast<const std::uint16_t*>(text), static_cast<std::int16_t>(x),
                     static_cast<std::int16_t>(y + font->ascent), 0, static_cast<std::uint16_t>(length),
                     GDI_TEXT_FLOW_LEFT_TO_RIGHT, 0};
    gdi_text(&gdi_lcd_disp, &ctx, &run);
}

void Fill(Screen* v, int x, int y, int w, int h, std::uint16_t colour) {
    GDI_CONTEXT ctx = Context(v, colour);
    // Replaces the transparent mode set by Context, so that the rectangle covers what was there
    // before.
    ctx.mode = GDI_ATTRIB_COPY;
    gdi_fillrect(&gdi_lcd_disp, &ctx, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                 static_cast<std::int16_t>(w), static_cast<std::int16_t>(h));
}

int Length(const ucs2_char* t) { return t ? static_cast<int>(ucs2_strlen(t)) : 0; }
// Keeps null as null, so that an attribute missing from the list does not reach text_get.
const ucs2_char* Get(const ucs2_char* t) { return t ? text_get(t, text_current_language) : nullptr; }
const ucs2_char* Id(std::uint16_t id) { return text_get(TEXT_ID(id), text_current_language); }

// A long attribute's value in the list, or 0.
OocWord Value(const AttrWord* list, std::uint16_t id) {
    if (!list) return 0;
    // Word 0 counts all words of the list, itself included: {3, id, value} holds one long
    // attribute.
    const AttrWord words = list[0];
    // The limit of 32 bounds the walk even if the count word is larger.
    for (AttrWord i = 1; i < words && i < 32; ++i) {
        const std::uint16_t at = attr_id_of(list[i]);
        // A short attribute carries its value in the same word as its id and takes one word; a
        // long one is followed by a word of its own for the value.
        if (attr_is_short(at)) continue;
        // A long id in the last word has no value behind it; stopping here avoids a read past the
        // list.
        if (i + 1 >= words) break;
        if (at == id) return list[i + 1];
        // Steps over the value so that it is not taken for an id. In {5, A, 7, B, 9} a search for
        // B looks at words 1 and 3 and returns word 4, the 9.
        ++i;
    }
    // An absent attribute and one of value 0 look the same to the caller; for the icon and the
    // call flag both mean that there is none.
    return 0;
}

constexpr std::uint8_t kBell[7] = {0x08, 0x1C, 0x3E, 0x3E, 0x3E, 0x7F, 0x08};

// Each byte is one row of seven pixels, with 0x40 as the leftmost. Every set bit becomes a square
// of scale x scale pixels: the bell at scale 6 is 42 wide, and drawn from 43 it leaves 43 pixels
// on either side of the screen.
void Pixels(Screen* v, const std::uint8_t* rows, int x, int y, int scale) {
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 7; ++col)
            if (rows[row] & (0x40 >> col)) Fill(v, x + col * scale, y + row * scale, scale, scale, kBlack);
}

// Icon 0 leaves the place empty. An icon for which cldr_note_icon_rows has no picture is shown as
// a hollow 7 x 7 box, so that the user still sees that there is one.
void Icon(Screen* v, std::uint32_t icon, int x, int y) {
    if (icon == 0) return;
    if (const std::uint8_t* rows = cldr_note_icon_rows(icon)) return Pixels(v, rows, x, y, 1);
    Fill(v, x, y, 7, 1, kBlack);
    Fill(v, x, y + 6, 7, 1, kBlack);
    Fill(v, x, y, 1, 7, kBlack);
    Fill(v, x + 6, y, 1, 7, kBlack);
}


OocWord Draw(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Screen* v = S(o);
    // Drawing goes directly to the display, so a widget that is not shown must not paint over
    // whatever is there now.
    if (!v->base.shown) return a1;
    // Each draw starts from a white screen and paints everything again; nothing of an earlier note
    // can remain under a shorter text.
    Fill(v, 0, 0, 128, 128, kWhite);
    // Handled before the font and the list are touched: the ringing panel gets no list, and its
    // bell needs no font.
    if (v->ringing) {
        Pixels(v, kBell, 43, 43, 6);
        return a1;
    }
    const gdi_font_record* font = Font();
    // From here on the font is used without further tests by Width and by the line breaking, hence
    // the early return.
    if (!font) return a1;
    // The icon covers x 2 to 8 and y 3 to 9, which keeps it clear of the title text from x 12 and
    // of the rule at y 13.
    Icon(v, static_cast<std::uint32_t>(Value(v->list, CLDR_ALARM_ATTR_ICON)), 2, kTitleY + 2);
    const ucs2_char* when = Get(reinterpret_cast<const ucs2_char*>(Value(v->list, CLDR_ALARM_ATTR_TIME)));
    Text(v, when, Length(when), 12, kTitleY);
    Fill(v, 0, kRuleY, 128, 1, kBlack);
    const ucs2_char* t = Get(reinterpret_cast<const ucs2_char*>(Value(v->list, kAttrText)));
    int y = kTextY;
    // Ends at the text's end or when the next line would reach the rule above the soft keys;
    // whatever does not fit in the eight lines is not shown.
    while (t && *t && y + kLineHeight <= kSoftY - 1) {
        const ucs2_char* next = t;
        // The width of 124 leaves 2 pixels at each side. The call returns the units to draw and
        // moves next to the start of the following line; since y grows on each turn, the loop ends
        // even if next were not moved.
        const int n = cldr_note_line_of(font, t, 124, &next);
        Text(v, t, n, 2, y);
        t = next;
        y += kLineHeight;
    }
    Fill(v, 0, kSoftY - 1, 128, 1, kBlack);
    const ucs2_char* left = Id(kTextView);
    Text(v, left, Length(left), 2, kSoftY);
    const ucs2_char* right = Id(kTextStop);
    const int rl = Length(right);
    // Right aligned to x 126, matching the 2 pixels at the left: a text 20 wide starts at 106.
    Text(v, right, rl, 126 - Width(font, right, rl), kSoftY);
    // The same test that SetList applies to the call button, so the word Call appears exactly when
    // the button is active.
    if (Value(v->list, CLDR_ALARM_ATTR_CALL)) {
        const ucs2_char* mid = Id(kTextCall);
        const int ml = Length(mid);
        // Centred on x 64: a text 21 wide starts at 54.
        Text(v, mid, ml, 64 - Width(font, mid, ml) / 2, kSoftY);
    }
    return a1;
}

// The second argument is the child entry of the panel table and the third the panel creation data;
// both are handed on to the base class together with this class, so that the object is built as a
// CldrAlarmWidget.
OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    const auto* entry = reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2);
    const OocWord r = DrawableWidget_ConstructFrom(&CldrAlarmWidget_Class.base, o, entry,
                                                   reinterpret_cast<const PANEL_CREATION*>(a3));
    Screen* v = S(o);
    // Runs after the base constructor and clears only the fields added by Screen, because the base
    // part is already set up.
    std::memset(reinterpret_cast<std::uint8_t*>(v) + sizeof(DrawableWidget), 0,
                sizeof(Screen) - sizeof(DrawableWidget));
    // The entry's second field tells the two uses apart: 0 in kScreenChildren, 1 in
    // kRingingChildren.
    v->ringing = entry && entry->second == 1 ? 1 : 0;
    return r;
}

// The attribute list: kept for drawing; the call button active only while
// the call choice is offered.
OocWord SetList(void* o, std::uint16_t, OocWord a, OocWord, OocWord) {
    Screen* v = S(o);
    v->list = reinterpret_cast<const AttrWord*>(a);
    // Only the alarm screen's kFill sends this event. In the ringing panel the call button's id,
    // 4, belongs to the drawing widget itself, so the event must not be added to that panel's map.
    if (const void* panel = static_cast<CoreWidget*>(o)->parent)
        if (void* call = panel_child_by_id(static_cast<const Panel*>(panel), CLDR_ALARM_W_CALL))
            ooc_send2(call, WGT_SET_ATTRIBUTE, ATTR_ACTIVE, Value(v->list, CLDR_ALARM_ATTR_CALL) ? 1 : 0);
    // The picture depends on the list, so a new list needs a repaint.
    CoreWidget_SetDirty(o, 1);
    return 1;
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct}, {WGT_DRAW, Draw}, {kSetList, SetList}, {0, nullptr}};

// ---- The alarm screen ----

const ucs2_char kNoText[] = {0};
const AttrWord kTimerAttrs[] = {3, attr_long(ATTR_TIMER_FIRST), CLDR_ALARM_SOUND_MS};
const AttrWord kButtonAttrs[] = {3, attr_long(kAttrText), ooc_ptr(kNoText)};
const AttrWord kLabelAttrs[] = {3, attr_long(kAttrText), ooc_ptr(kNoText)};
// Two short attributes, one word each, plus the count make 3. Both panels use this list, so that a
// change of tone applies to both.
const AttrWord kSoundAttrs[] = {3, attr_short(ATTR_TONE_BYTE, CLDR_ALARM_TONE_BYTE),
                                attr_short(ATTR_TONE, CLDR_ALARM_TONE)};

// The screen widget paints the whole screen: opaque, so that nothing of the
// screens behind (the idle screen's soft indications) is drawn over it.
const AttrWord kScreenAttrs[] = {2, attr_short(ATTR_TRANSPARENT, 0)};

// Only the last widget has a zone and paints; the others hold 0 there and serve the key, timer and
// sound actions. The zero row ends the table, so new widgets go before it.
const PANEL_CHILD_ENTRY kScreenChildren[] = {
    {CLDR_ALARM_W_EMPTY, 0, &WidgetEmpty_Class.base, 0, 0, nullptr, nullptr, 0},
    {CLDR_ALARM_W_TIMER, 0, &TimerWidget_Class.base, 0, 0, kTimerAttrs, nullptr, 0},
    {CLDR_ALARM_W_BUTTON_1, 0, &ButtonWidget_Class.base, 0, 0, kButtonAttrs, nullptr, 0},
    {CLDR_ALARM_W_CALL, 0, &ButtonWidget_Class.base, 0, 0, kButtonAttrs, nullptr, 0},
    {CLDR_ALARM_W_VIEW, 0, &ButtonWidget_Class.base, 0, 0, kButtonAttrs, nullptr, 0},
    {CLDR_ALARM_W_STOP, 0, &ButtonWidget_Class.base, 0, 0, kButtonAttrs, nullptr, 0},
    {CLDR_ALARM_W_VIEW_2, 0, &ButtonWidget_Class.base, 0, 0, kButtonAttrs, nullptr, 0},
    {CLDR_ALARM_W_LABEL_TEXT, 0, &LabelWidget_Class.base, 0, 0, kLabelAttrs, nullptr, 0},
    {CLDR_ALARM_W_LABEL_TIME, 0, &LabelWidget_Class.base, 0, 0, kLabelAttrs, nullptr, 0},
    {CLDR_ALARM_W_LABEL_3, 0, &LabelWidget_Class.base, 0, 0, kLabelAttrs, nullptr, 0},
    {CLDR_ALARM_W_ICON, 0, &AnimationWidget_Class.base, 0, 0, nullptr, nullptr, 0},
    {CLDR_ALARM_W_ABSORB_1, 0, &AbsorbWidget_Class.base, 0, 0, nullptr, nullptr, 0},
    {CLDR_ALARM_W_ABSORB_2, 0, &AbsorbWidget_Class.base, 0, 0, nullptr, nullptr, 0},
    {CLDR_ALARM_W_SOUND, 0, &SoundWidget_Class.base, 0, 0, kSoundAttrs, nullptr, 0},
    {CLDR_ALARM_W_SCREEN, 0, &CldrAlarmWidget_Class.base, kScreenZone, 0, kScreenAttrs, nullptr, 0},
    {0, 0, nullptr, 0, 0, nullptr, nullptr, 0},
};

// Makes a program of a single action that reports a code to the panel's owner. PRESS below instead
// presses a button widget, whose own press notification then leads through kScreenMap to the code;
// this way an inactive button can hold a key back.
#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
NOTIFY(kNtfCall, CLDR_ALARM_NTF_CALL)
NOTIFY(kNtfStop, CLDR_ALARM_NTF_STOP)
NOTIFY(kNtfView, CLDR_ALARM_NTF_VIEW)
NOTIFY(kNtfStopKey, CLDR_ALARM_NTF_STOP_KEY)
NOTIFY(kNtfRinging, CLDR_ALARM_NTF_RINGING_KEY)
#undef NOTIFY
#define PRESS(name, button) const PanelActionWord name[] = {pa_head(button, BUTTON_PRESS, PA_LAST | PA_NONE)};
PRESS(kPressCall, CLDR_ALARM_W_CALL)
PRESS(kPressView, CLDR_ALARM_W_VIEW)
PRESS(kPressView2, CLDR_ALARM_W_VIEW_2)
#undef PRESS
// The stop button: the first view button inactive, then stop.
const PanelActionWord kStopButton[] = {
    pa_head(CLDR_ALARM_W_VIEW, WGT_SET_ATTRIBUTE, PA_TWO), ATTR_ACTIVE, 0,
    pa_head(PA_NOTIFY, CLDR_ALARM_NTF_STOP, PA_LAST | PA_NONE)};
const PanelActionWord kToRoot[] = {pa_head(PA_TO_ROOT, 15, PA_LAST | PA_NONE)};
// Silences the tone without any notification: when the 60 seconds are over the alarm stays on the
// screen and still waits for the user.
const PanelActionWord kSoundStop[] = {pa_head(CLDR_ALARM_W_SOUND, SOUND_STOP, PA_LAST | PA_NONE)};
// The attribute list to the widgets, then the tone for its 60 seconds.
const PanelActionWord kFill[] = {
    pa_head(CLDR_ALARM_W_SCREEN, kSetList, PA_ONE | PA_FROM_A), 0,
    pa_head(CLDR_ALARM_W_LABEL_TIME, WGT_SET_ATTRIBUTES, PA_ONE | PA_FROM_A), 0,
    pa_head(CLDR_ALARM_W_CALL, WGT_SET_ATTRIBUTES, PA_ONE | PA_FROM_A), 0,
    pa_head(CLDR_ALARM_W_STOP, WGT_SET_ATTRIBUTES, PA_ONE | PA_FROM_A), 0,
    pa_head(CLDR_ALARM_W_SOUND, WGT_SET_ATTRIBUTES, PA_ONE | PA_FROM_A), 0,
    pa_head(CLDR_ALARM_W_TIMER, TIMER_START, PA_NONE),
    pa_head(CLDR_ALARM_W_SOUND, SOUND_PLAY, PA_LAST | PA_NONE)};
// Bound to commands 157 and 158, which the screen accepts without acting on them.
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};

constexpr std::uint16_t kCmd = UI_KIND_COMMAND, kEv = UI_KIND_EVENT;
constexpr std::uint16_t Press(std::uint16_t key) { return static_cast<std::uint16_t>(key | UI_KEY_PRESS); }
// The back key acts on its release, whereas the other keys in both maps act on the press.
constexpr std::uint16_t kBackRelease = 0xE002 | UI_KEY_RELEASE;

// Keys, commands and widget notifications share this table. Key 0xE005, for example, runs
// kPressCall, which presses button 4; the button's press notification finds the row of
// CLDR_ALARM_W_CALL and sends code 59. PANEL_MAP_LAST sits on the final key row and must move
// along if rows are added after it.
const PANEL_MAP_ENTRY kScreenMap[] = {
    {CLDR_ALARM_CMD_FILL, kCmd, kFill},
    {157, kCmd, kNothing},
    {158, kCmd, kNothing},
    {BUTTON_NOTIFY_PRESS, CLDR_ALARM_W_CALL, kNtfCall},
    {BUTTON_NOTIFY_PRESS, CLDR_ALARM_W_VIEW, kNtfView},
    {BUTTON_NOTIFY_PRESS, CLDR_ALARM_W_STOP, kStopButton},
    {BUTTON_NOTIFY_PRESS, CLDR_ALARM_W_VIEW_2, kNtfView},
    {TIMER_NOTIFY_FIRST, CLDR_ALARM_W_TIMER, kSoundStop},
    {9, UI_KIND_INTERNAL, kSoundStop},
    {Press(0xE004), kEv, kNtfStopKey},
    {Press(0xE006), kEv, kNtfStop},
    {kBackRelease, kEv, kNtfStop},
    {Press(0xE003), kEv, kPressView},
    {Press(0xE009), kEv, kPressView2},
    {Press(0xE005), kEv, kPressCall},
    {Press('0'), kEv, kToRoot},
    {Press('1'), kEv, kToRoot},
    {Press('2'), kEv, kToRoot},
    {Press('3'), kEv, kToRoot},
    {Press('4'), kEv, kToRoot},
    {Press('5'), kEv, kToRoot},
    {Press('6'), kEv, kToRoot},
    {Press('7'), kEv, kToRoot},
    {Press('8'), kEv, kToRoot},
    {Press('9'), kEv, kToRoot},
    {Press('#'), kEv, kToRoot},
    {Press('*'), kEv, kToRoot},
    {Press(0xE007), kEv, kToRoot},
    {Press(0xE008), kEv, kToRoot},
    {Press(0xE00D), kEv, kToRoot},
    {Press(0xE00E), kEv | PANEL_MAP_LAST, kToRoot},
    {0, 0, nullptr},
};

// ---- The ringing panel ----

const AttrWord kRingingTimerAttrs[] = {3, attr_long(ATTR_TIMER_FIRST), CLDR_ALARM_SOUND_MS};
// The 1 in the drawing widget's second field selects the bell; otherwise the same class serves
// both panels.
const PANEL_CHILD_ENTRY kRingingChildren[] = {
    {CLDR_RINGING_W_LIGHT, 0, &LightWidget_Class.base, 0, 0, nullptr, nullptr, 0},
    {CLDR_RINGING_W_TIMER, 0, &TimerWidget_Class.base, 0, 0, kRingingTimerAttrs, nullptr, 0},
    {CLDR_RINGING_W_SOUND, 0, &SoundWidget_Class.base, 0, 0, kSoundAttrs, nullptr, 0},
    {CLDR_RINGING_W_SCREEN, 1, &CldrAlarmWidget_Class.base, kScreenZone, 0, kScreenAttrs, nullptr, 0},
    {0, 0, nullptr, 0, 0, nullptr, nullptr, 0},
};
const PanelActionWord kRingingStop[] = {pa_head(CLDR_RINGING_W_SOUND, SOUND_STOP, PA_LAST | PA_NONE)};
// Starts the timer together with the tone, because the timer's expiry is what stops the tone after
// 60 seconds.
const PanelActionWord kRingingPlay[] = {pa_head(CLDR_RINGING_W_TIMER, TIMER_START, PA_NONE),
                                        pa_head(CLDR_RINGING_W_SOUND, SOUND_PLAY, PA_LAST | PA_NONE)};

// All keys listed here lead to the one code 153; what a key press means while only the bell is
// shown is left to the panel's owner.
const PANEL_MAP_ENTRY kRingingMap[] = {
    {CLDR_ALARM_CMD_RING, kCmd, kRingingPlay},
    {TIMER_NOTIFY_FIRST, CLDR_RINGING_W_TIMER, kRingingStop},
    {Press('0'), kEv, kNtfRinging},
    {Press('1'), kEv, kNtfRinging},
    {Press('2'), kEv, kNtfRinging},
    {Press('3'), kEv, kNtfRinging},
    {Press('4'), kEv, kNtfRinging},
    {Press('5'), kEv, kNtfRinging},
    {Press('6'), kEv, kNtfRinging},
    {Press('7'), kEv, kNtfRinging},
    {Press('8'), kEv, kNtfRinging},
    {Press('9'), kEv, kNtfRinging},
    {Press('#'), kEv, kNtfRinging},
    {Press('*'), kEv, kNtfRinging},
    {Press(0xE001), kEv, kNtfRinging},
    {Press(0xE003), kEv, kNtfRinging},
    {Press(0xE004), kEv, kNtfRinging},
    {Press(0xE005), kEv, kNtfRinging},
    {Press(0xE006), kEv, kNtfRinging},
    {Press(0xE007), kEv, kNtfRinging},
    {Press(0xE008), kEv, kNtfRinging},
    {Press(0xE009), kEv, kNtfRinging},
    {Press(0xE00C), kEv, kNtfRinging},
    {Press(0xE00D), kEv, kNtfRinging},
    {Press(0xE00E), kEv, kNtfRinging},
    {kBackRelease, kEv | PANEL_MAP_LAST, kNtfRinging},
    {0, 0, nullptr},
};

}  // namespace

// The event count leaves out the closing zero entry of kEvents, and the size must be that of
// Screen, as Construct writes beyond the base part.
const WidgetClass CldrAlarmWidget_Class = {
    {&CldrAlarmWidget_Class.base, &DrawableWidget_Class.base, kEvents,
     static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(Screen), "CldrAlarmWidget"},
    nullptr, Draw, 0, 4, DrawableWidget_styles};

const PANEL_DEFINITION cldr_alarm_screen = {kScreenChildren, kScreenMap, kScreenLayout};
const PANEL_DEFINITION cldr_alarm_ringing_panel = {kRingingChildren, kRingingMap, kScreenLayout};

// Returns false and leaves the view untouched for a null argument or a panel of another kind. The
// text pointers handed out belong to the attribute list and are valid only as long as it is.
bool cldr_alarm_screen_view(const void* panel, CldrAlarmScreenView* view) {
    if (!panel || !view) return false;
    const void* w = panel_child_by_id(static_cast<const Panel*>(panel), CLDR_ALARM_W_SCREEN);
    // The order matters: id 4 is the drawing widget in the ringing panel but the call button in
    // the alarm screen, so id 15 is tried first and the class is checked afterwards.
    if (!w) w = panel_child_by_id(static_cast<const Panel*>(panel), CLDR_RINGING_W_SCREEN);
    if (!w || ooc_class_of(w) != &CldrAlarmWidget_Class.base) return false;
    const Screen* v = static_cast<const Screen*>(w);
    *view = CldrAlarmScreenView{};
    view->ringing = v->ringing != 0;
    view->filled = v->list != nullptr;
    // The raw value of the list, without the text_get step that Draw applies. For the ringing
    // panel the list is null, and all four values read as 0.
    view->text = reinterpret_cast<const ucs2_char*>(Value(v->list, kAttrText));
    view->time_text = reinterpret_cast<const ucs2_char*>(Value(v->list, CLDR_ALARM_ATTR_TIME));
    view->icon = static_cast<std::uint32_t>(Value(v->list, CLDR_ALARM_ATTR_ICON));
    view->call = static_cast<std::uint32_t>(Value(v->list, CLDR_ALARM_ATTR_CALL));
    return true;
}
