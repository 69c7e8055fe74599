// "Standard Numeric Mode", its key handler and its clear soft key.
#include "im_stdnum.h"

#include <iterator>

#include "cm_timer.h"
#include "font.h"
#include "gdi.h"
#include "txl.h"
#include "language_pack.h"
#include "text.h"
#include "wgt_editor.h"
#include "wgt_label.h"
#include "wgt_misc.h"
#include "wgt_phonenum.h"

namespace {

StandNumericIM* N(void* o) { return static_cast<StandNumericIM*>(o); }
StandNumericKeyHandler* K(void* o) { return static_cast<StandNumericKeyHandler*>(o); }

bool IsNavigation(std::uint16_t k) { return k == KEY_UP || k == KEY_DOWN || k == KEY_LEFT || k == KEY_RIGHT; }
// The codes are 0xA000 plus an ASCII character: the digits, '*', '+', '#', 'p' and 'w'. Key passes
// just these PC keys to the key handler; 0xA041, for example, reaches the end of Key and returns 0
// as not taken.
bool IsDirect(std::uint16_t k) {
    return (k >= 0xA030 && k <= 0xA039) || k == 0xA02A || k == 0xA02B || k == 0xA023 || k == 0xA070 || k == 0xA077;
}
// Covers printable ASCII, 0x20 to 0x7E, shifted by 0xA000. Press removes the same offset, so
// 0xA035 inserts 0x35, '5'.
bool IsPcKey(std::uint16_t k) { return k >= 0xA020 && k <= 0xA07E; }

// ---- Key tables ----

const std::uint16_t kD[10][2] = {{'0', 0}, {'1', 0}, {'2', 0}, {'3', 0}, {'4', 0},
                                 {'5', 0}, {'6', 0}, {'7', 0}, {'8', 0}, {'9', 0}};
// A key's text is the cycle of characters that repeated presses step through, closed by 0. Here
// '*' gives '*', '+', 'p', 'w' and then '*' again.
const std::uint16_t kPhoneStar[] = {'*', '+', 'p', 'w', 0};
const std::uint16_t kHash[] = {'#', 0};
const std::uint16_t kPoint[] = {'.', 0};
const std::uint16_t kComma[] = {',', 0};
const std::uint16_t kStarQuestionPlus[] = {'*', '?', '+', 0};
const std::uint16_t kStarPlus[] = {'*', '+', 0};
const std::uint16_t kMinus[] = {'-', 0};

// Digit texts hold one character each, so FirstChar marks them single and a digit is final as soon
// as it is typed.
#define DIGITS                                                                                                  \
    {'0', kD[0], nullptr}, {'1', kD[1], nullptr}, {'2', kD[2], nullptr}, {'3', kD[3], nullptr},                \
        {'4', kD[4], nullptr}, {'5', kD[5], nullptr}, {'6', kD[6], nullptr}, {'7', kD[7], nullptr},            \
        {'8', kD[8], nullptr}, {'9', kD[9], nullptr}
// The zero key ends a table. KeyConstruct counts rows up to it, so a table without it would be
// read past its end.
constexpr KeyTextRow kEnd{0, nullptr, nullptr};

const KeyTextRow kDigits[] = {DIGITS, kEnd};
const KeyTextRow kPhone[] = {DIGITS, {'*', kPhoneStar, nullptr}, {'#', kHash, nullptr}, kEnd};
// The '*' and '#' characters come from text resources here, so they follow the current language;
// stdnum_table chooses this table only when it finds a text section.
const KeyTextRow kPhoneLanguage[] = {DIGITS, {'*', TEXT_ID(1193), nullptr}, {'#', TEXT_ID(1191), nullptr}, kEnd};
const KeyTextRow kPointComma[] = {DIGITS, {'*', kPoint, nullptr}, {'#', kComma, nullptr}, kEnd};
const KeyTextRow kPointPoint[] = {DIGITS, {'*', kPoint, nullptr}, {'#', kPoint, nullptr}, kEnd};
// There is no '*' row: RowText finds nothing and Press inserts nothing, though Key still reports
// '*' as taken.
const KeyTextRow kSeparator[] = {DIGITS, {'#', TEXT_ID(1546), nullptr}, kEnd};
const KeyTextRow kSeparatorStar[] = {DIGITS, {'*', TEXT_ID(1192), nullptr}, {'#', TEXT_ID(1546), nullptr}, kEnd};
const KeyTextRow kStarQuestion[] = {DIGITS, {'*', kStarQuestionPlus, nullptr}, {'#', kHash, nullptr}, kEnd};
const KeyTextRow kStarAndPlus[] = {DIGITS, {'*', kStarPlus, nullptr}, {'#', kHash, nullptr}, kEnd};
// '*' types the minus sign; SignRefuses keeps it to the start of the number. '#' has no row and
// types nothing, but holding it still asks for the next mode.
const KeyTextRow kMinusTable[] = {DIGITS, {'*', kMinus, nullptr}, kEnd};
#undef DIGITS

// The separator: the first character of text 1546.
txl_char Separator() {
    // 0 means there is no separator, and the callers test for it before comparing characters.
    const ucs2_char* t = text_get(TEXT_ID(1546), text_current_language);
    return t ? t[0] : 0;
}

// ---- The key handler ----

const ucs2_char* RowText(StandNumericKeyHandler* h, std::uint16_t key) {
    // Besides finding the text, this records the row index in the handler. Keys without a row, the
    // 0xA0xx codes among them, give null.
    for (std::uint8_t i = 0; i < h->rows; ++i)
        if (h->table[i].key == key) {
            h->row = i;
            return text_get(h->table[i].text1, text_current_language);
        }
    return nullptr;
}

std::uint16_t FirstChar(StandNumericKeyHandler* h, std::uint16_t key) {
    // Each new key starts its cycle at the first character. For "*+pw" this returns '*' with
    // single 0; for "5" it returns '5' with single 1. A key without text returns 0 and counts as
    // single.
    h->position = 0;
    const ucs2_char* t = RowText(h, key);
    if (!t || !t[0]) {
        h->single = 1;
        return 0;
    }
    h->single = t[1] == 0;
    return t[0];
}

std::uint16_t NextChar(StandNumericKeyHandler* h, std::uint16_t key) {
    const ucs2_char* t = RowText(h, key);
    if (!t || !t[0]) return 0;
    // Steps on and wraps at the terminator: in "*+pw" position 3 becomes 4, which holds 0, so it
    // returns to 0 and '*'. The position is not tied to a key, so FirstChar must have run for the
    // same key before.
    ++h->position;
    if (!t[h->position]) h->position = 0;
    return t[h->position];
}

// hash_held is set while the key timer runs, whether for a held '#' or for a character still
// pending in its cycle. Clearing it also makes KeyTimeout ignore an expiry that arrives late.
void EndHold(StandNumericKeyHandler* h) {
    im_notify(h->base.owner, MT_KEY_TIMER_STOP);
    h->hash_held = 0;
}

// This sets just the method's phase. The handler's own copy, key_mode, is set separately by the
// code that calls this.
void OwnerPhase(StandNumericKeyHandler* h, std::int32_t phase) { ooc_send1(h->base.owner, IM_PHASE, static_cast<OocWord>(phase)); }

// In key_mode 4 the last typed character is still pending and the same key replaces it; otherwise
// a press inserts a new one. With the phone table, '*' inserts '*' and a quick second '*' turns it
// into '+'. After a timeout the second press would insert another '*' instead.
void Press(StandNumericKeyHandler* h, std::uint16_t k) {
    void* im = h->base.owner;
    if (IsPcKey(k)) ooc_send(im, IM_EDIT, IM_OP_INSERT, k - 0xA000, 0);
    if (IsNavigation(k)) {
        // While the timer runs, a navigation key only settles the pending character; the cursor
        // does not move until the next press.
        if (h->hash_held) {
            EndHold(h);
            OwnerPhase(h, 3);
            h->key_mode = 3;
            return;
        }
        if (k == KEY_UP) ooc_send2(im, IM_NAVIGATE, IM_NAV_MODE_2, 0);
        else if (k == KEY_DOWN) ooc_send2(im, IM_NAVIGATE, IM_NAV_MODE_1, 0);
        else if (k == KEY_LEFT) ooc_send2(im, IM_NAVIGATE, IM_NAV_BACK, 1);
        else ooc_send2(im, IM_NAVIGATE, IM_NAV_FORWARD, 1);
        return;
    }
    // The old timer is stopped before the new press is handled, so it cannot expire in the middle
    // of it. key_mode stays as it was and still tells whether a character is pending.
    if (h->hash_held) EndHold(h);
    if (h->key_mode != 4) {
        const std::uint16_t c = FirstChar(h, k);
        // The timer starts for '#' even if its row gives no character, because its expiry is what
        // leads to the mode change.
        if (k == '#') {
            im_notify(im, MT_KEY_TIMER_START);
            h->hash_held = 1;
        }
        if (c) {
            // A key with several characters enters phase 4 before its first character is inserted.
            // RefreshEvent leaves phase 4 alone when the editor holds text, and Draw shows no
            // cursor during it.
            if (!h->single) {
                OwnerPhase(h, 4);
                h->key_mode = 4;
                im_notify(im, MT_KEY_TIMER_START);
                h->hash_held = 1;
            }
            ooc_send(im, IM_EDIT, IM_OP_INSERT, c, 0);
        }
    } else {
        std::uint16_t c;
        if (k == h->last_key) {
            c = NextChar(h, k);
            if (c) ooc_send(im, IM_EDIT, IM_OP_REPLACE_TYPED, c, 0);
        } else {
            // A different key accepts the pending character as it stands and starts a cycle of its
            // own after it.
            c = FirstChar(h, k);
            if (c) ooc_send(im, IM_EDIT, IM_OP_INSERT, c, 0);
        }
        if (!c) {
            h->key_mode = 1;
        } else if (h->single) {
            OwnerPhase(h, 3);
            h->key_mode = 3;
        } else {
            // The cycle goes on: key_mode remains 4 and each press gives the user a fresh timeout.
            im_notify(im, MT_KEY_TIMER_START);
            h->hash_held = 1;
        }
    }
    // Navigation keys return earlier and never get here, so last_key is the last key that was not
    // a navigation key.
    h->last_key = k;
}

OocWord KeyEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    StandNumericKeyHandler* h = K(o);
    const auto* r = ooc_as<const IM_KEY_RECORD>(a1);
    if (!r) return 0;
    // The clear key types nothing here; it only ends a pending character, so that the next press
    // inserts instead of replacing. ClearKeyEvent sends it on release.
    if (r->code == KEY_CLEAR) {
        if (h->hash_held) {
            EndHold(h);
            OwnerPhase(h, 3);
            h->key_mode = 3;
        }
        return 0;
    }
    if (a3 == KEY_EV_PRESS) {
        Press(h, r->code);
    } else if (a3 == KEY_EV_RELEASE && r->code == '#' && h->last_key == '#' && h->hash_held) {
        // '#' was let go before its timer expired, so this is a tap: stopping the timer prevents
        // the mode change. After an expiry hash_held is already 0 and the release does nothing.
        EndHold(h);
        OwnerPhase(h, 3);
    }
    return 0;
}

OocWord KeyTimeout(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    StandNumericKeyHandler* h = K(o);
    // An expiry that arrives after the hold was ended is ignored.
    if (!h->hash_held) return 0;
    h->hash_held = 0;
    if (h->last_key == '#') {
        // The mode change is not requested from within this event: a one-shot timer is started and
        // KeyDeferred sends the notification when it expires. The timer is created on first use
        // and then reused; if it cannot be created, no change is requested.
        if (!h->timer) h->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, h);
        if (h->timer) CM_Timer_Start(h->timer, 1);
    } else {
        // The user paused, so the pending character is accepted and the next press of the same key
        // inserts a new one.
        OwnerPhase(h, 3);
        h->key_mode = 3;
    }
    return 0;
}

OocWord KeyDeferred(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    im_notify(K(o)->base.owner, MT_NEXT_MODE);
    return 0;
}

OocWord KeyMode(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // key_mode takes the same numbers as the method's phase; 4 is the one Press treats as a
    // pending character.
    K(o)->key_mode = static_cast<std::int32_t>(a1);
    return 0;
}

OocWord KeyFirst(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return FirstChar(K(o), static_cast<std::uint16_t>(a1));
}
OocWord KeyNext(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return NextChar(K(o), static_cast<std::uint16_t>(a1));
}

OocWord KeyConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    StandNumericKeyHandler* h = K(o);
    // The arguments are those Activate gives to ooc_new: the method as owner, then the key table.
    // The handler keeps the table pointer without copying, which works because the tables are
    // static.
    h->base.owner = ooc_as<void>(a2);
    h->table = ooc_as<const KeyTextRow>(a3);
    h->row = h->position = 0;
    h->last_key = 0;
    h->hash_held = 0;
    h->single = 0;
    h->key_mode = 1;
    h->timer = 0;  // made when first needed
    h->rows = 0;
    // A null table gives no rows, and then no key has a text. kDigits gives 10, as its end row is
    // not counted.
    for (const KeyTextRow* r = h->table; r && r->key; ++r) ++h->rows;
    return ooc_ptr(o);
}

const OocEvent kKeyEvents[] = {
    {OOC_CONSTRUCT, KeyConstruct}, {OOC_FINALIZE, im_key_handler_finalize<StandNumericKeyHandler>},
    {EH_KEY, KeyEvent},           {STDNUM_FIRST_CHAR, KeyFirst},
    {STDNUM_NEXT_CHAR, KeyNext},  {EH_STATE, KeyMode},
    {EH_COMMAND, KeyTimeout},     {CM_TIMER_EXPIRY, KeyDeferred},
    {0, nullptr},
};

// ---- The clear soft key: the plain numeric one with its own states ----

OocWord ClearConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&StandNumericSKEH_Class, o, id, a1, a2, a3);
    // Set after the superclass constructor so that its own initial state does not replace this
    // one. Starting at 3 means that a first change to state 1 removes the key.
    static_cast<PlainNumericSKEH*>(o)->state = 3;
    return ooc_ptr(o);
}

OocWord ClearState(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* c = static_cast<PlainNumericSKEH*>(o);
    const auto s = static_cast<std::int32_t>(a1);
    // Only entering or leaving state 1, the phase of an empty editor, changes the key on screen. A
    // change from 3 to 4 just records the new state.
    if (c->state != 1 && s == 1) plain_numeric_clear_key_remove(c);
    else if (c->state == 1 && s != 1) plain_numeric_clear_key_show(c);
    c->state = s;
    return 0;
}

const OocEvent kClearEvents[] = {{OOC_CONSTRUCT, ClearConstruct}, {EH_STATE, ClearState}, {0, nullptr}};

// ---- The method ----

std::uint32_t EditorSize(StandNumericIM* m) {
    // EditEvent reads the low 16 bits as the current length and the high 16 bits as the limit.
    // Without an editor the result is 0.
    return m->base.editor ? static_cast<std::uint32_t>(ooc_send0(m->base.editor, VE_SIZE)) : 0;
}

txl_char CharBeforeCursor(StandNumericIM* m) {
    if (!m->base.editor) return 0;
    const txl_source* s = m->base.editor->buffer;
    // Text is counted from 1 and position is the number of characters before the cursor, so
    // chars[position] is the one just before it. In "12" with position 2 that is '2'; at position
    // 0 there is none and the result is 0.
    return (s->position >= 1 && s->position <= s->length) ? s->chars[s->position] : 0;
}

bool TextHoldsSeparator(StandNumericIM* m) {
    const txl_char sep = Separator();
    if (!m->base.editor || !sep) return false;
    const txl_source* s = m->base.editor->buffer;
    for (std::uint16_t i = 1; i <= s->length; ++i)
        if (s->chars[i] == sep) return true;
    return false;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    StandNumericIM* m = N(o);
    // Key, CommandEvent and ClearKeyEvent test this pointer for null, so it is cleared before the
    // superclass constructor runs. Activate creates the handler later.
    m->key_handler = nullptr;
    ooc_send_super(&StandNumericIM_Class.base, o, id, a1, a2, a3);
    m->phase = 1;
    m->indicators_shown = m->cursor_phase = m->separator_present = 0;
    m->lines_normal = m->lines_small = m->fitted = 0;
    m->key_handler = m->reserved = nullptr;
    m->view = nullptr;
    m->view_rect = WIDGET_RECT{};
    return ooc_ptr(o);
}

void DeleteView(StandNumericIM* m) {
    // base.layout is a second pointer to the same view, so both are cleared together or it would
    // point to a destroyed view. Calling this without a view is harmless.
    if (m->view) txl_view_destroy(m->view);
    m->view = nullptr;
    m->base.layout = nullptr;
}

// The text lines of the field in the font of class 6, with the second
// input 0 (lines normal) and 1 (lines small).
void MeasureLines(StandNumericIM* m, const WIDGET_RECT& area) {
    std::uint8_t* out[2] = {&m->lines_normal, &m->lines_small};
    for (std::uint32_t input = 0; input < 2; ++input) {
        // A copy is used so that trying both inputs leaves the method's own font selection
        // unchanged.
        FONT_SELECTION s = m->base.font;
        s.font_class = 6;
        s.input[1] = input;
        Font_ChooseByClass(&s);
        const gdi_font_record* font = nullptr;
        *out[input] = 0;
        if (!s.font || font_find_by_name(s.font, s.style, &font) == FONT_NOT_FOUND || !font) continue;
        // flags is the gap between lines. The last line needs no gap, so one is added to the
        // height before dividing: with a height of 50, a 16-high font and a gap of 1, (50 + 1) /
        // 17 gives 3 lines. If no font is found the count stays 0.
        const int line = font_line_height(font) + s.flags;
        if (line > 0) *out[input] = static_cast<std::uint8_t>((area.height + s.flags) / line);
    }
}

// The visible lines of the view (an area record of the lines alone).
void VisibleLines(txl_view* view, std::uint8_t lines) {
    txl_geometry g{lines, 0, 0};
    txl_view_control(view, 6, 0, &g);
}

// Once, when editing starts: a text whose beginning and end are both out
// of view takes the small lines first; one that needs more lines than the
// field holds chooses the font's second input; then the field shows its
// normal lines.
void Fit(StandNumericIM* m) {
    AbstrIM* im = &m->base;
    txl_view_layout(m->view, 0);
    // Bits 0x04 and 0x08 report the two ends of the text as visible; with both clear the text
    // overruns the field at both ends. The view then changes to the font of the second input at
    // once.
    if ((txl_view_control(m->view, 15, 0, nullptr) & 0x0C) == 0) {
        im->font.input[1] = 1;
        Font_ChooseByClass(&im->font);
        const gdi_font_record* font = nullptr;
        if (font_find_by_name(im->font.font, im->font.style, &font) != FONT_NOT_FOUND && font)
            txl_view_control(m->view, 2, im->font.flags, const_cast<gdi_font_record*>(font));
        VisibleLines(m->view, m->lines_small);
    }
    VisibleLines(m->view, m->lines_normal);
    txl_view_layout(m->view, 1);
    // The lines the text takes beyond those shown.
    if (m->lines_normal >= 1 && !(txl_view_control(m->view, 15, 0, nullptr) & 0x08)) im->font.input[1] = 1;
    // Setting input[1] above does not change the font of this view; the next MakeView reads it
    // when it chooses the font again.
    VisibleLines(m->view, m->lines_normal);
    txl_view_layout(m->view, 0);
    // Only the constructor clears this, so views built later keep the choice instead of measuring
    // again.
    m->fitted = 1;
}

// The multi-line view over the editor's text in the font of class 6; the
// owner's 0xC05A asks for number grouping (1) or turns it off (2).
bool MakeView(StandNumericIM* m, const WIDGET_RECT& area) {
    AbstrIM* im = &m->base;
    if (!im->editor) return false;
    // Fallback for a method that was given no font; MeasureLines and the font choice below both
    // need a selection to start from.
    if (!im->font.font) {
        im->font.font = "velto_16";
        im->font.style = "norm";
        im->font.flags = 1;
    }
    MeasureLines(m, area);
    im->font.font_class = 6;
    Font_ChooseByClass(&im->font);
    const gdi_font_record* font = nullptr;
    if (font_find_by_name(im->font.font, im->font.style, &font) == FONT_NOT_FOUND || !font) return false;
    const txl_geometry geometry = im_view_geometry(im, font, area);
    m->view = txl_view_new_multiline(font, im->font.flags, im->editor->buffer, &geometry, 8);
    if (!m->view) return false;
    txl_view_control(m->view, 3, area.height, nullptr);
    const std::uint32_t grouping = im_panel_attribute(im, 0xC05A);
    if (grouping == 1 || grouping == 2) txl_view_control(m->view, 17, grouping, nullptr);
    m->view_rect = area;
    // The view is shared here, not handed over: DeleteView destroys it once, through m->view.
    im->layout = m->view;
    if (!m->fitted) Fit(m);
    return true;
}

// The text in the paint rectangle (inside the margins); the cursor, when
// enabled and no character is pending, white on black in its shown phase.
WIDGET_RECT g_drawn;
OocWord Draw(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    StandNumericIM* m = N(o);
    const auto* rect = ooc_as<const WIDGET_RECT>(a1);
    if (!rect) return 0;
    // The result is a pointer, so the rectangle is copied to storage that outlives the call. The
    // next draw overwrites it.
    g_drawn = *rect;
    if (!im_paint_view(m, *rect, DeleteView, MakeView)) return ooc_ptr(&g_drawn);
    if (m->base.attr_c052 && m->phase != 4) {
        im_notify(o, MT_BLINK_START);
        if (m->cursor_phase) im_draw_bar_cursor(&m->base, m->view);
    }
    return ooc_ptr(&g_drawn);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    StandNumericIM* m = N(o);
    // Activate shows no indicators in sub-mode 15, and then there are none to hide.
    if (m->indicators_shown) {
        SecondIndicator_Hide(&m->base);
        InputIndicator_Hide(&m->base);
    }
    if (m->base.editor) {
        // Takes back the editor settings Activate may have made, whether or not it made them.
        ooc_send1(m->base.editor, VE_FLAGS, 6);
        ooc_send2(m->base.editor, VE_MOVE_CURSOR, VE_OP_WRAP_OFF, 0);
    }
    // The view is built on the editor's buffer, so it goes before the superclass finalizes the
    // method.
    DeleteView(m);
    return ooc_send_super(&StandNumericIM_Class.base, o, id, a1, a2, a3);
}

OocWord Attach(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&StandNumericIM_Class.base, o, id, a1, a2, a3);
    // Phase 1 stands for an empty editor and 3 for one with text and nothing pending.
    ooc_send1(o, IM_PHASE, im_editor_empty(&N(o)->base) ? 1 : 3);
    return 0;
}

OocWord Activate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&StandNumericIM_Class.base, o, id, a1, a2, a3);
    StandNumericIM* m = N(o);
    AbstrIM* im = &m->base;
    // Made on the first activation only, so the key table stays the one that sub_mode selected
    // then.
    if (!m->key_handler)
        m->key_handler = ooc_new(&StandNumericKeyHandler_Class, nullptr, ooc_ptr(o), ooc_ptr(stdnum_table(im->sub_mode)));
    m->reserved = nullptr;
    // This turns on the overwrite mode: 5 is the answer EditEvent looks for when a character is
    // typed into a full editor.
    if (im_panel_attribute(im, 0xC059) == 1 && im->editor) ooc_send1(im->editor, VE_FLAGS, 5);
    if (im->sub_mode != 15) {
        SecondIndicator_Show(im, 0, 2);
        InputIndicator_Show(im, 0x80000003, 1);
        m->indicators_shown = 1;
    }
    InputLabel_Show(im, 1, static_cast<std::uint16_t>(im->attr_302d), 161);
    if (widget_attribute(o, 0xC058) == 1 && im->editor) ooc_send2(im->editor, VE_MOVE_CURSOR, VE_OP_WRAP_ON, 0);
    // The editor may already hold a separator when editing starts; without this check Key would
    // accept a second one.
    if (im->sub_mode == 20) m->separator_present = TextHoldsSeparator(m) ? 1 : 0;
    // Until this is set, ClearKeyEvent ignores its keys.
    im->sub[0] = 1;
    im_refresh(o);
    return 0;
}

OocWord ClearEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&StandNumericIM_Class.base, o, id, a1, a2, a3);
    N(o)->phase = 1;
    N(o)->separator_present = 0;
    im_refresh(o);
    return 0;
}

OocWord SetTextEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&StandNumericIM_Class.base, o, id, a1, a2, a3);
    StandNumericIM* m = N(o);
    const auto* text = ooc_as<const std::uint16_t>(a1);
    // The phase comes from the text passed in; null and an empty string both count as empty.
    m->phase = text && text[0] ? 3 : 1;
    im_refresh(o);
    if (m->base.sub_mode == 20) m->separator_present = TextHoldsSeparator(m) ? 1 : 0;
    return 0;
}

OocWord EditEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    StandNumericIM* m = N(o);
    void* editor = m->base.editor;
    const std::uint32_t size = EditorSize(m);
    // Both halves equal, such as 0x000A000A for 10 of 10 characters, means full. The mode is asked
    // for only then; other edits go on to the superclass.
    if (a1 == IM_OP_INSERT && editor && (size & 0xFFFF) >= (size >> 16) && ooc_send1(editor, VE_FLAGS, 7) == 5) {
        // Overwrite mode: the oldest character makes room.
        ooc_send1(editor, VE_FLAGS, 8);
        // The mark keeps the typing position while the first character is deleted. With a limit of
        // 3, "123" and the cursor at the end, typing 4 gives "234" with the cursor still at the
        // end.
        ooc_send2(editor, VE_MARK, VE_OP_MARK_AT_CURSOR, 0);
        ooc_send2(editor, VE_MOVE_CURSOR, VE_OP_START, 0);
        ooc_send2(editor, VE_MOVE_CURSOR, VE_OP_FORWARD, 1);
        ooc_send2(editor, VE_EDIT, VE_OP_DELETE, 0);
        im_refresh(o);
        ooc_send2(editor, VE_MOVE_CURSOR, VE_OP_TO_MARK, 0);
        ooc_send2(editor, VE_MARK, VE_OP_MARK_CLEAR, 0);
        const txl_char ch = static_cast<txl_char>(a2);
        ooc_send2(editor, VE_EDIT, VE_OP_INSERT, ooc_ptr(&ch));
        ooc_send1(editor, VE_FLAGS, 9);
        // This path returns without calling the superclass, so it sends the length report and
        // refresh itself.
        ooc_send0(o, IM_LENGTH_REPORT);
        im_refresh(o);
        return TXL_DONE;
    }
    // Checked before the superclass deletes the character, since afterwards it could no longer be
    // read. The test for a nonzero separator keeps a missing one from matching the 0 that
    // CharBeforeCursor returns at the start of the text.
    if (a1 == IM_OP_DELETE && Separator() && CharBeforeCursor(m) == Separator()) m->separator_present = 0;
    if (a1 == IM_OP_CLEAR) m->separator_present = 0;
    return ooc_send_super(&StandNumericIM_Class.base, o, id, a1, a2, a3);
}

OocWord RefreshEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    StandNumericIM* m = N(o);
    // Keeps the phase in step with the text: an empty editor forces 1, even from 4, and text lifts
    // 1 to 3. Phases 3 and 4 stay as they are while there is text.
    if (im_editor_empty(&m->base)) m->phase = 1;
    else if (m->phase == 1) m->phase = 3;
    im_report_phase(o, m->key_handler, m->clear_handler, m->phase);
    return 0;
}

OocWord CommandEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    StandNumericIM* m = N(o);
    switch (a1) {
    case MT_TIMER_KEY:
        // Ends in the handler's KeyTimeout, which either accepts the pending character or prepares
        // the mode change for a held '#'.
        if (m->key_handler) ooc_send1(m->key_handler, EH_COMMAND, a1);
        break;
    case MT_TIMER_CLEAR:
        // A held clear key deletes one character now and then starts the repeat and acceleration
        // timers.
        ooc_send(o, IM_EDIT, IM_OP_DELETE, 0, 0);
        im_notify(o, MT_REPEAT_START);
        im_notify(o, MT_ACCEL_START);
        break;
    case STDNUM_TIMER_CURSOR:
        // In sub-mode 15 the cursor is shown only for a while: this expiry puts it at the end and
        // disables it, and a navigation key enables it again in Key.
        if (m->base.sub_mode == 15) {
            ooc_send2(o, IM_NAVIGATE, IM_NAV_END, 0);
            m->base.attr_c052 = 0;
        }
        break;
    default:
        im_common_command(&m->base, &m->cursor_phase, a1, IM_OP_DELETE);
        break;
    }
    return 0;
}

OocWord PhaseEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    N(o)->phase = static_cast<std::int32_t>(a1);
    return 0;
}

OocWord ClearKeyEvent(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    StandNumericIM* m = N(o);
    if (!m->base.sub[0]) return 0;
    im_clear_key_event(&m->base, a1, a2);
    if (a1 == KEY_CLEAR && a2 == KEY_EV_RELEASE && m->key_handler) {
        // A clear record is built for the key handler so that it drops its pending state;
        // otherwise the next press of the same key would replace a character instead of inserting
        // one.
        const IM_KEY_RECORD r{0, 0, KEY_CLEAR};
        ooc_send(m->key_handler, EH_KEY, ooc_ptr(&r), 0, a2);
    }
    if (m->clear_handler) ooc_send2(m->clear_handler, EH_KEY, a1, a2);
    return 0;
}

// The signed-number rule of sub-mode 23: nothing before a leading '-', and
// '*' (which gives '-') only at the start.
bool SignRefuses(StandNumericIM* m, std::uint16_t k) {
    if (m->base.sub_mode != 23 || !m->base.editor) return false;
    std::uint16_t c = 0;
    ooc_send2(m->base.editor, VE_MOVE_CURSOR, VE_OP_READ_POSITION, ooc_ptr(&c));
    const txl_source* s = m->base.editor->buffer;
    // c is the number of characters before the cursor, so chars[c + 1] is the one after it. In
    // "-5" with the cursor at 0 this is '-' and any key is refused; in "12" at position 2 only '*'
    // is refused.
    const txl_char at = c + 1 <= s->length ? s->chars[c + 1] : 0;
    if (at == u'-' && c == 0) return true;
    return k == '*' && c != 0;
}

OocWord Key(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    StandNumericIM* m = N(o);
    AbstrIM* im = &m->base;
    IM_KEY_RECORD r;
    OocWord taken;
    // When no record can be made from the key, taken already holds the answer for the sender.
    if (!im_key_record(im, a1, &r, &taken)) return taken;
    const std::uint16_t k = r.code;
    if (im->attr_c052 && a3 == KEY_EV_RELEASE) {
        im_notify(o, 150);
        im_notify(o, 149);
    }
    if ((k >= '0' && k <= '9') || k == '*' || IsDirect(k)) {
        // A refused key still returns 1, so it counts as handled and is not offered elsewhere.
        if (a3 == KEY_EV_PRESS && SignRefuses(m, k)) return 1;
        if (m->key_handler) ooc_send(m->key_handler, EH_KEY, ooc_ptr(&r), a2, a3);
        return 1;
    }
    if (IsNavigation(k)) {
        if (m->key_handler) ooc_send(m->key_handler, EH_KEY, ooc_ptr(&r), a2, a3);
        // The handler has already acted on the key, so the first press both moves the cursor and
        // makes it visible.
        if (a3 == KEY_EV_PRESS && im->sub_mode == 15 && !im->attr_c052) {
            im->attr_c052 = 1;
            im_notify(o, 149);
        }
        return 1;
    }
    if (k == '#') {
        // Sub-mode 20 allows one separator. The flag is set on the press, before the handler
        // inserts it, and is cleared when the separator is deleted or the text is cleared.
        if (im->sub_mode == 20 && a3 == KEY_EV_PRESS) {
            if (m->separator_present) return 1;
            m->separator_present = 1;
        }
        if (m->key_handler) ooc_send(m->key_handler, EH_KEY, ooc_ptr(&r), a2, a3);
        return 1;
    }
    return 0;
}

OocWord PhaseQuery(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return static_cast<OocWord>(N(o)->phase); }

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalize},
    {IM_CREATE_HANDLERS, im_create_handlers_event<StandNumericIM, &StandNumericSKEH_Class>},
    {IM_DELETE_HANDLERS, im_delete_handlers_event<StandNumericIM>},
    {IM_ATTACH, Attach},
    {IM_CLEAR, ClearEvent},
    {IM_SET_TEXT, SetTextEvent},
    {IM_EDIT, EditEvent},
    {IM_REFRESH, RefreshEvent},
    {IM_COMMAND, CommandEvent},
    {IM_ACTIVATE, Activate},
    {IM_EXCHANGE, im_exchange_event<&StandNumericIM_Class>},
    {IM_PHASE, PhaseEvent},
    {IM_SOFT_KEY, ClearKeyEvent},
    {IM_3603, im_label_event<StandNumericIM>},
    {WGT_KEY, Key},
    {STDNUM_PHASE_QUERY, PhaseQuery},
    {WGT_DRAW, Draw},
    {0, nullptr},
};

}  // namespace

// The tables are static, so the handler can keep the returned pointer for its whole life.
// Sub-modes not listed get the phone table.
const KeyTextRow* stdnum_table(std::uint32_t sub_mode) {
    switch (sub_mode) {
    case 15: {
        PPM_CURSOR cursor{};
        const std::uint8_t* section = nullptr;
        return ppm_find_chunk(&cursor, &section, PPM_ID_TEXT, nullptr, 0, PPM_NEXT_SECTION) ? kPhoneLanguage : kPhone;
    }
    case 16: return kDigits;
    case 17: return kPhone;
    case 18: return kPointComma;
    case 19: return kPointPoint;
    case 20: return kSeparator;
    case 21: return kSeparatorStar;
    case 22: return kStarAndPlus;
    case 23: return kMinusTable;
    case 24: return kStarQuestion;
    default: return kPhone;
    }
}

// The event count leaves out the closing zero row and follows the table when rows are added.
const WidgetClass StandNumericIM_Class = {
    {&StandNumericIM_Class.base, &AbstrIM_Class.base, kEvents, static_cast<std::uint16_t>(std::size(kEvents) - 1),
     sizeof(StandNumericIM), "Standard Numeric Mode"},
    nullptr, Draw, 0, 4, DrawableWidget_styles};
const OocClass StandNumericKeyHandler_Class = {&StandNumericKeyHandler_Class, &EventHandler_Class, kKeyEvents,
                                               static_cast<std::uint16_t>(std::size(kKeyEvents) - 1),
                                               sizeof(StandNumericKeyHandler), "Standard numeric nkey handler"};
// The count 2 is written by hand and must match the rows of kClearEvents before its terminator.
// The class adds no fields, so it uses the size of its superclass object.
const OocClass StandNumericSKEH_Class = {&StandNumericSKEH_Class, &PlainNumericSKEH_Class, kClearEvents, 2,
                                         sizeof(PlainNumericSKEH), "StandNumericSKEH"};
