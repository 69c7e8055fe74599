// MULTILIM with its multi-tap engine and clear-key handler.
#include "im_multitap.h"

#include <cstring>

#include "cm_commgr.h"
#include "cm_timer.h"
#include "gdi.h"
#include "kmf_msg.h"
#include "text.h"
#include "txl.h"
#include "wgt_editor.h"
#include "wgt_label.h"
#include "wgt_misc.h"

// ---- Tables ----

namespace {

#define DIGIT_ROWS(d0)                                                                                      \
    {'0', d0[0], d0[0]}, {'1', d0[1], d0[1]}, {'2', d0[2], d0[2]}, {'3', d0[3], d0[3]}, {'4', d0[4], d0[4]}, \
        {'5', d0[5], d0[5]}, {'6', d0[6], d0[6]}, {'7', d0[7], d0[7]}, {'8', d0[8], d0[8]}, {'9', d0[9], d0[9]}

// One row per key: a one-character string closed by a zero, so a pointer to row k serves directly
// as the text pointer of key k. Row 7, for example, is the string "7".
const std::uint16_t kDigit[10][2] = {{'0', 0}, {'1', 0}, {'2', 0}, {'3', 0}, {'4', 0},
                                     {'5', 0}, {'6', 0}, {'7', 0}, {'8', 0}, {'9', 0}};
const std::uint16_t kArabic[10][2] = {{0x0660, 0}, {0x0661, 0}, {0x0662, 0}, {0x0663, 0}, {0x0664, 0},
                                      {0x0665, 0}, {0x0666, 0}, {0x0667, 0}, {0x0668, 0}, {0x0669, 0}};
const std::uint16_t kStar[] = {'*', '+', 'p', 'w', 0};
const std::uint16_t kHash[] = {'#', 0};

const std::uint16_t* DigitText(int k) { return kDigit[k]; }
const std::uint16_t* ArabicText(int k) { return kArabic[k]; }

// Keys 0 to 9 with the text ids first + step * k and, for text 2,
// first + step * k + second_offset.
#define TEXT_ROW(k, first, step, offset) {static_cast<std::uint16_t>('0' + k), TEXT_ID(first + step * k), TEXT_ID(first + step * k + offset)}
// Expands to keys 0 to 9, then * and # without texts, then the zero key that ends the table for
// key_sequence and Rows. With (2919, 2, 1), key 3 gets text1 = 2919 + 2 * 3 = 2925 and text2 =
// 2926. With step 1 and offset 0 both texts are the same id, so case makes no difference: key 5 of
// (84, 1, 0) has 89 twice.
#define TEXT_ROWS(first, step, offset)                                                                    \
    TEXT_ROW(0, first, step, offset), TEXT_ROW(1, first, step, offset), TEXT_ROW(2, first, step, offset), \
        TEXT_ROW(3, first, step, offset), TEXT_ROW(4, first, step, offset), TEXT_ROW(5, first, step, offset), \
        TEXT_ROW(6, first, step, offset), TEXT_ROW(7, first, step, offset), TEXT_ROW(8, first, step, offset), \
        TEXT_ROW(9, first, step, offset), {'*', nullptr, nullptr}, {'#', nullptr, nullptr}, {0, nullptr, nullptr}

}  // namespace

// The rows of one key may point to the same string twice, as here, because a digit reads the same
// in both cases. The closing zero key is required, since the lookups take no length.
const KeyTextRow multitap_digits[] = {
    {'0', DigitText(0), DigitText(0)}, {'1', DigitText(1), DigitText(1)}, {'2', DigitText(2), DigitText(2)},
    {'3', DigitText(3), DigitText(3)}, {'4', DigitText(4), DigitText(4)}, {'5', DigitText(5), DigitText(5)},
    {'6', DigitText(6), DigitText(6)}, {'7', DigitText(7), DigitText(7)}, {'8', DigitText(8), DigitText(8)},
    {'9', DigitText(9), DigitText(9)}, {'*', kStar, kStar},               {'#', kHash, kHash},
    {0, nullptr, nullptr}};
const KeyTextRow multitap_arabic_digits[] = {
    {'0', ArabicText(0), ArabicText(0)}, {'1', ArabicText(1), ArabicText(1)}, {'2', ArabicText(2), ArabicText(2)},
    {'3', ArabicText(3), ArabicText(3)}, {'4', ArabicText(4), ArabicText(4)}, {'5', ArabicText(5), ArabicText(5)},
    {'6', ArabicText(6), ArabicText(6)}, {'7', ArabicText(7), ArabicText(7)}, {'8', ArabicText(8), ArabicText(8)},
    {'9', ArabicText(9), ArabicText(9)}, {'*', kStar, kStar},                 {'#', kHash, kHash},
    {0, nullptr, nullptr}};
const KeyTextRow multitap_letters28[] = {TEXT_ROWS(84, 1, 0)};
const KeyTextRow multitap_letters29[] = {TEXT_ROWS(64, 1, 0)};
const KeyTextRow multitap_letters36[] = {TEXT_ROWS(129, 1, 0)};
const KeyTextRow multitap_letters33[] = {TEXT_ROWS(2919, 2, 1)};
const KeyTextRow roman_letters_common[] = {TEXT_ROWS(140, 2, 1)};

// Copies the characters a key cycles through into out and returns how many there are. The first
// row with the key decides, and upper picks text1 over text2. A null table, an unknown key or a
// row without text gives 0 and an empty string. out[0] is written before room is checked, so out
// must hold at least one unit even when room is 0.
int key_sequence(const KeyTextRow* table, std::uint16_t key, bool upper, std::uint16_t* out, int room,
                 std::uint8_t language) {
    out[0] = 0;
    if (!table || room < 1) return 0;
    for (const KeyTextRow* r = table; r->key; ++r) {
        if (r->key != key) continue;
        const std::uint16_t* t = upper ? r->text1 : r->text2;
        const std::uint16_t* s = t ? text_get(t, language) : nullptr;
        int n = 0;
        // Stopping at room - 1 keeps a place for the terminator: a room of 30 copies at most 29
        // characters and drops the rest without an error.
        for (; s && s[n] && n < room - 1; ++n) out[n] = s[n];
        out[n] = 0;
        return n;
    }
    return 0;
}

namespace {

MULTILIM* M(void* o) { return static_cast<MULTILIM*>(o); }
MultilingualAlphaKEH* K(void* o) { return static_cast<MultilingualAlphaKEH*>(o); }

bool IsDigit(std::uint16_t k) { return k >= '0' && k <= '9'; }

// The engine changes text only by sending IM_EDIT to the method. In a MULTILIM this passes through
// EditEvent, which records the operation and normally refreshes the state of both handlers
// afterwards.
OocWord EditOp(void* im, std::uint8_t op, std::uint16_t ch = 0) { return ooc_send2(im, IM_EDIT, op, ch); }

// ---- The multi-tap engine ----

bool Upper(const MultilingualAlphaKEH* h) { return h->sub_mode == 33 || h->case_mode == 1; }

// Returns the character at *position in the key's sequence, or 0 when the key has none. The
// upper-case choice applies to the letter table alone, so a lookup in another table ignores the
// case mode.
std::uint16_t CharOf(const MultilingualAlphaKEH* h, const KeyTextRow* table, std::uint16_t key, std::uint16_t* position,
                     int room) {
    std::uint16_t seq[32];
    const int n = key_sequence(table, key, table == h->letters && Upper(h), seq, room, text_current_language);
    if (n == 0) return 0;
    // The wrap is written back through the pointer, which keeps the caller's position in range.
    // With three characters, positions 0, 1 and 2 are used as they are and 3 becomes 0, so the
    // fourth tap shows the first character again.
    if (*position >= n) *position = 0;
    return seq[*position];
}

// Arms the key timer. Its expiry returns through the panel's event map as IM_COMMAND and
// CommandEvent to KehCommand, which either ends the letter or treats the key as held.
void Offer(MultilingualAlphaKEH* h) { im_notify(h->base.owner, MT_KEY_TIMER_START); }

// Opens a new letter with the first character of the key. Phase 3 is set before the insert so that
// drawing leaves out the cursor while the letter can still change. tap = 1 with pending = k is
// what makes the next press of the same key replace this letter instead of adding one.
void StartComposition(MultilingualAlphaKEH* h, std::uint16_t k) {
    im_phase(h->base.owner, 3);
    h->pending = k;
    h->released = 0;
    h->tap = 1;
    h->position = 0;
    EditOp(h->base.owner, IM_OP_INSERT_BIDI, CharOf(h, h->letters, k, &h->position, 32));
}

// Postpones a star or hash action to KehTimer, outside the key event that asked for it. The timer
// is made once and reused; if it can't be made, the action is dropped. KehTimer reads pending and
// the flags when it runs, not when it is started.
void StartDeferred(MultilingualAlphaKEH* h) {
    if (!h->timer) h->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, h);
    if (h->timer) CM_Timer_Start(h->timer, 1);
}

// Handles a key going down. The order of the branches matters: digit-only modes are tested before
// the new-letter and same-letter cases, so that pressing 5 twice there enters two digits rather
// than cycling one.
void Press(MultilingualAlphaKEH* h, std::uint16_t k) {
    void* im = h->base.owner;
    auto* abstr = static_cast<AbstrIM*>(im);
    // Must run before pending is overwritten below, because the comparison tells whether the user
    // has moved on to another key.
    if (k != h->pending) ooc_send0(im, IM_FIX_LINE_FEED);
    if (k == '#') {
        if (h->tap == 1) im_notify(im, MT_KEY_TIMER_STOP);
        h->pending = '#';
        h->released = 0;
        // For the hash key tap = 1 marks a press whose outcome is open: a release before the
        // time-out makes it a short press, and a time-out first makes it a long one.
        h->tap = 1;
        Offer(h);
        im_phase(im, 1);
        im_refresh(im);
    } else if (k == '*') {
        im_notify(im, MT_KEY_TIMER_STOP);
        h->pending = '*';
        h->released = 0;
        h->tap = 0;
        im_phase(im, 1);
        im_refresh(im);
        Offer(h);
    } else if (IsDigit(k) && h->digits_only) {
        // Digits go in at once with a fresh position for each press, but the key timer still runs
        // so that a held key reaches the long-press branch of KehCommand.
        im_phase(im, 3);
        im_notify(im, MT_KEY_TIMER_STOP);
        h->pending = k;
        h->released = 0;
        h->tap = 1;
        std::uint16_t first = 0;
        EditOp(im, IM_OP_INSERT_BIDI, CharOf(h, h->letters, k, &first, 32));
        Offer(h);
    } else if (IsDigit(k) && (k != h->pending || h->tap == 0)) {
        if (abstr->room == 2) abstr->room = 0;
        im_notify(im, MT_KEY_TIMER_STOP);
        // While the last state report gave phase 5, no letter is opened and pending keeps its old
        // key; the press merely restarts the timer.
        if (h->phase != 5) StartComposition(h, k);
        Offer(h);
    } else if (IsDigit(k)) {
        im_notify(im, MT_KEY_TIMER_STOP);
        h->pending = k;
        h->released = 0;
        h->tap = 1;
        // The position is raised first and CharOf wraps it. A key with three characters gives
        // position 0 on the first tap, 1 on the second, 2 on the third and 0 on the fourth. The
        // edit replaces the letter typed before, so the text does not grow.
        ++h->position;
        EditOp(im, IM_OP_REPLACE_TYPED, CharOf(h, h->letters, k, &h->position, 32));
        Offer(h);
    } else if (k == KEY_UP || k == KEY_DOWN || k == KEY_LEFT || k == KEY_RIGHT) {
        // An arrow pressed during an open letter just ends that letter and doesn't move the
        // cursor. The next arrow press, with tap back at 0, navigates.
        if (h->tap == 1) {
            im_notify(im, MT_KEY_TIMER_STOP);
            h->pending = k;
            h->released = 0;
            h->tap = 0;
            im_phase(im, 1);
        } else if (k == KEY_UP) {
            ooc_send2(im, IM_NAVIGATE, IM_NAV_MODE_2, 0);
        } else if (k == KEY_DOWN) {
            ooc_send2(im, IM_NAVIGATE, IM_NAV_MODE_1, 0);
        } else if (k == KEY_LEFT) {
            ooc_send2(im, IM_NAVIGATE, IM_NAV_43, 1);
        } else {
            ooc_send2(im, IM_NAVIGATE, IM_NAV_42, 1);
        }
    }
}

void Release(MultilingualAlphaKEH* h, std::uint16_t k) {
    void* im = h->base.owner;
    // The time-out has already acted on this key as a long press, so its release must not start
    // the short action as well. It only clears the mark for the next key.
    if (h->long_done) {
        h->released = 1;
        h->long_done = 0;
        h->previous = h->current;
        return;
    }
    if (k == '#') {
        if (h->tap == 1) {
            im_notify(im, MT_KEY_TIMER_STOP);
            // This flag is what lets KehTimer tell a short hash press from a long one, since
            // pending is '#' in both cases.
            h->hash_deferred = 1;
            StartDeferred(h);
        }
        im_notify(im, MT_KEY_TIMER_STOP);
        h->pending = '#';
        h->released = 1;
        h->tap = 0;
    } else if (k == '*') {
        im_phase(im, 5);
        h->pending = '*';
        h->released = 0;
        h->tap = 0;
        StartDeferred(h);
        im_phase(im, 1);
    } else if (IsDigit(k)) {
        // A released digit leaves the letter open. With released = 1 the running timer will end
        // the letter when it expires, and until then another press of the key still cycles it.
        h->pending = k;
        h->released = 1;
    }
    im_refresh(im);
    h->previous = h->current;
}

// Entry for key events: a1 points to the key record and a3 says press or release; other kinds
// change only the bookkeeping. The code is stored in current first because Release copies it to
// previous.
OocWord KehKey(void* o, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    MultilingualAlphaKEH* h = K(o);
    const auto* r = ooc_as<const IM_KEY_RECORD>(a1);
    if (!r) return 0;
    const std::uint16_t k = r->code;
    h->current = k;
    if (k != '*') h->star_long = 0;
    if (a3 == KEY_EV_PRESS) Press(h, k);
    else if (a3 == KEY_EV_RELEASE) Release(h, k);
    return 0;
}

// Takes over the method's phase and case. The key record in a2 is optional: CaseUpdate passes none
// and an open letter survives, while ClearKeyEvent passes the clear key.
OocWord KehState(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    MultilingualAlphaKEH* h = K(o);
    h->phase = static_cast<std::int32_t>(a1);
    h->case_mode = static_cast<std::int32_t>(a3);
    const auto* r = ooc_as<const IM_KEY_RECORD>(a2);
    if (r && r->code == KEY_CLEAR) {
        // Clearing ends the open letter. Were pending and tap left alone, the next tap of the same
        // digit would replace a character instead of inserting a new letter.
        im_notify(h->base.owner, MT_KEY_TIMER_STOP);
        h->pending = KEY_CLEAR;
        h->released = 1;
        h->tap = 0;
    }
    return 0;
}

// Key time-out.
OocWord KehCommand(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    MultilingualAlphaKEH* h = K(o);
    void* im = h->base.owner;
    if (a2 != MT_TIMER_KEY) return 0;
    // One timer serves two purposes. If the key is up, the pause ends the letter, and the same
    // digit pressed again starts a new one. If the key is still down, the code below handles a
    // long press.
    if (h->released) {
        im_phase(im, 1);
        ooc_send0(im, IM_FIX_LINE_FEED);
        h->released = 1;
        h->tap = 0;
        h->previous = h->current;
        h->current = 0;
        return 0;
    }
    const std::uint16_t k = h->pending;
    if (k == '*') {
        // Sub-mode 36 alone has a long star press. In the others a held star does nothing here and
        // its release opens the special characters.
        if (h->sub_mode == 36) {
            h->star_long = 1;
            h->long_done = 1;
            StartDeferred(h);
        }
    } else if (k == '#') {
        h->long_done = 1;
        StartDeferred(h);
    } else if (IsDigit(k)) {
        im_notify(im, MT_KEY_TIMER_STOP);
        h->long_done = 1;
        im_phase(im, 1);
        std::uint16_t first = 0;
        std::uint16_t seq[30];
        // A held digit key turns the letter just typed into the digit itself. The digit table
        // depends on the sub-mode: for key 5 the row holds '5' in sub-mode 28 and 0x0665 in
        // sub-mode 29.
        key_sequence(h->digits, k, false, seq, 30, text_current_language);
        first = seq[0];
        EditOp(im, IM_OP_REPLACE_TYPED, first);
        // Forgetting the key makes its next press start a new letter instead of replacing this
        // digit; long_done takes care of the release still to come.
        h->pending = 0;
        h->released = 0;
        h->tap = 0;
        h->previous = h->current;
    }
    return 0;
}

// Deferred star and hash actions.
OocWord KehTimer(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // Carries out what StartDeferred postponed. The cases are a long star, a short star, a short
    // hash and, when none of those marks is set, a long hash.
    MultilingualAlphaKEH* h = K(o);
    auto* im = static_cast<AbstrIM*>(h->base.owner);
    if (h->pending == '*' && h->star_long) {
        ooc_send1(im, IM_SPECIAL, 0);
    } else if (h->pending == '*') {
        // The selector follows the sub-mode, and the direction flag is added on top: sub-mode 28
        // at right-to-left text gives 6 | 0x200 = 0x206. Sub-modes outside the three named give 0.
        OocWord selector = h->sub_mode == 28 ? 6 : h->sub_mode == 29 ? 5 : h->sub_mode == 36 ? 1 : 0;
        // Right-to-left text at the cursor asks for the mirrored table.
        if (im->layout && txl_view_control(static_cast<txl_view*>(im->layout), 29, 0, nullptr) == 1)
            selector |= 0x200;
        ooc_send1(im, IM_SPECIAL, selector);
    } else if (h->hash_deferred) {
        h->hash_deferred = 0;
        // The query passes the address of a local, so whoever answers must write before im_notify
        // returns. Starting from 0 makes a query nobody answers count as no history.
        OocWord answer = 0;
        im_notify(im, MT_HISTORY_QUERY, ooc_ptr(&answer));
        if (answer) im_notify(im, 189, 1);
        im_notify(im, MT_NEXT_MODE);
    } else {
        h->hash_deferred = 0;
        // On a long hash press, letter modes request a fixed mode: 21 from sub-mode 29, otherwise
        // 22. Digit-only modes go back to the remembered mode if there is one, and step to a
        // neighbouring mode if not.
        if (!h->digits_only) {
            im_notify(im, 189, 0);
            im_notify(im, MT_OPTION_REQUEST, h->sub_mode == 29 ? 21 : 22);
        } else {
            OocWord answer = 0;
            im_notify(im, MT_HISTORY_QUERY, ooc_ptr(&answer));
            if (answer) im_notify(im, MT_HISTORY_RETURN);
            else if ((text_current_language == 40 || text_current_language == 16) && h->sub_mode == 35)
                im_notify(im, MT_PREVIOUS_MODE);
            else
                im_notify(im, MT_NEXT_MODE);
        }
    }
    return 0;
}

// Counts the rows before the zero key; a null table has none. The digit tables give 12: ten
// digits, star and hash.
std::uint16_t Rows(const KeyTextRow* t) {
    std::uint16_t n = 0;
    for (; t && t[n].key; ++n) {
    }
    return n;
}

// Builds the engine from the creation record in a2 and the letter table in a3. The fields are
// copied out because Activate keeps the record on its stack. released = 1 and tap = 0 mean that no
// key is held and no letter is open.
OocWord KehConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    MultilingualAlphaKEH* h = K(o);
    const auto* c = ooc_as<const MULTITAP_CREATION>(a2);
    h->base.owner = c->owner;
    h->editor = c->editor;
    h->digits = c->digits;
    h->sub_mode = static_cast<std::int32_t>(c->sub_mode);
    h->letters = ooc_as<const KeyTextRow>(a3);
    h->letter_rows = Rows(h->letters);
    h->digit_rows = Rows(h->digits);
    h->pending = h->current = h->previous = KEY_NONE;
    h->released = 1;
    h->tap = 0;
    h->row = h->position = 0;
    h->phase = 0;
    h->hash_deferred = h->long_done = h->star_long = 0;
    // These are the two sub-modes whose letter table in kSubModes is itself a digit table, so
    // there is nothing to cycle through. A new digit-only sub-mode must be added here too.
    h->digits_only = (c->sub_mode == 30 || c->sub_mode == 35) ? 1 : 0;
    h->case_mode = 0;
    h->timer = 0;  // made when first needed
    return ooc_ptr(o);
}

const OocEvent kKehEvents[] = {
    {OOC_CONSTRUCT, KehConstruct}, {OOC_FINALIZE, im_key_handler_finalize<MultilingualAlphaKEH>}, {EH_KEY, KehKey},
    {EH_STATE, KehState}, {EH_COMMAND, KehCommand}, {CM_TIMER_EXPIRY, KehTimer}, {0, nullptr},
};

// ---- The clear key ----

ASKEventHandler* C(void* o) { return static_cast<ASKEventHandler*>(o); }

OocWord ClearConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    C(o)->base.owner = ooc_as<void>(a2);
    C(o)->state = 0;
    C(o)->shown = 0;
    return ooc_ptr(o);
}

// Here a1 is the key code itself and a2 the press or release, unlike the record that KehKey takes.
// A press deletes once immediately and arms the clear timer; if the key is still held at its
// expiry, im_clear_command goes on deleting.
OocWord ClearKey(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    void* im = C(o)->base.owner;
    if (a1 != KEY_CLEAR) return 0;
    if (a2 == KEY_EV_PRESS) {
        im_notify(im, MT_CLEAR_TIMER_STOP);
        im_notify(im, MT_CLEAR_TIMER_START);
        EditOp(im, IM_OP_DELETE_MARKS);
        im_phase(im, 1);
    } else if (a2 == KEY_EV_RELEASE) {
        im_notify(im, MT_CLEAR_TIMER_STOP);
    }
    return 0;
}

OocWord ClearState(void* o, std::uint16_t, OocWord, OocWord, OocWord a3) {
    im_clear_soft_key(C(o), static_cast<std::int32_t>(a3));
    return 0;
}

OocWord ClearCommand(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    if (a2 == MT_TIMER_CLEAR) {
        EditOp(C(o)->base.owner, IM_OP_CLEAR);
        im_refresh(C(o)->base.owner);
    }
    return 0;
}

const OocEvent kClearEvents[] = {
    {OOC_CONSTRUCT, ClearConstruct}, {EH_KEY, ClearKey}, {EH_STATE, ClearState}, {EH_COMMAND, ClearCommand},
    {0, nullptr},
};

// ---- MULTILIM ----

const std::uint16_t kClearLabel = 2734;
const AttrWord kClearKeyAttributes[] = {3, attr_long(0x3004), 2734};

struct SubMode {
    std::uint32_t sub_mode;
    const KeyTextRow* letters;
    const KeyTextRow* digits;
    std::uint32_t icon;
};
// Sub-modes 33 and 34 share their letters and differ in case: Upper is always true in 33, while in
// 34 it depends on the case mode.
const SubMode kSubModes[] = {
    {28, multitap_letters28, multitap_digits, 8},
    {29, multitap_letters29, multitap_arabic_digits, 6},
    {30, multitap_arabic_digits, multitap_arabic_digits, 7},
    {33, multitap_letters33, multitap_digits, 2},
    {34, multitap_letters33, multitap_digits, 4},
    {35, multitap_digits, multitap_digits, 3},
    {36, multitap_letters36, multitap_digits, 0x2C},
};
const SubMode* SubModeOf(std::uint32_t s) {
    for (const SubMode& m : kSubModes)
        if (m.sub_mode == s) return &m;
    // An unknown sub-mode falls back to the row of sub-mode 34. The index is fixed, so inserting
    // or moving rows above it changes the fallback.
    return &kSubModes[4];
}

// The indices are the same numbers that OptionEvent switches on, so a flag set here needs a case
// there to have an effect when chosen.
void SetFlags(MULTILIM* m, std::initializer_list<int> indices) {
    for (int i : indices) m->options[i] = 1;
}

void LanguageFlags(MULTILIM* m) {
    switch (text_current_language) {
    case 16: SetFlags(m, {9, 10, 21}); break;
    case 25: SetFlags(m, {11, 21}); break;
    case 33: SetFlags(m, {16, 20, 21}); break;
    default: break;
    }
}

// Rebuilds the flags from zero for the current sub-mode and interface language. Sub-mode 35 in
// language 16 gets 9, 10 and 21 from the language plus 13 and 14; in language 34 it gets none of
// these. Option 7 depends solely on the panel's attribute.
void OptionsFlags(MULTILIM* m) {
    std::memset(m->options, 0, sizeof m->options);
    if (im_panel_attribute(&m->base, 0xC05B) == 1) m->options[7] = 1;
    switch (m->base.sub_mode) {
    case 28: SetFlags(m, {13, 14, 15, 21}); break;
    case 29: SetFlags(m, {10, 13, 14, 15, 21}); break;
    case 30: SetFlags(m, {9, 13, 14, 15, 21}); break;
    case 33: SetFlags(m, {14, 15}); LanguageFlags(m); break;
    case 34: SetFlags(m, {13, 15}); LanguageFlags(m); break;
    case 35:
        LanguageFlags(m);
        if (text_current_language != 34) SetFlags(m, {13, 14});
        break;
    case 36: SetFlags(m, {13, 14, 15, 20, 21}); break;
    default: break;
    }
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&MULTILIM_Class.base, o, id, a1, a2, a3);
    MULTILIM* m = M(o);
    m->key_handler = nullptr;
    std::memset(m->options, 0, sizeof m->options);
    m->last_edit = 21;
    // 255 never equals the 1 that Upper looks for, so until another case is stored only sub-mode
    // 33 types upper case.
    m->case_mode = 255;
    m->phase = 0;
    m->last_released = 0;
    m->indicator_shown = m->cursor_phase = m->second_indicator_shown = 0;
    m->view = nullptr;
    m->view_rect = WIDGET_RECT{};
    return ooc_ptr(o);
}

// base.layout is a second pointer to the same view and must be cleared with it, since KehTimer
// uses it whenever it isn't null.
void DeleteView(MULTILIM* m) {
    if (m->view) txl_view_destroy(m->view);
    m->view = nullptr;
    m->base.layout = nullptr;
}

// The editing view in the paragraph direction of the sub-mode.
bool MakeView(MULTILIM* m, const WIDGET_RECT& area) {
    // On failure both the view and base.layout stay null, because DeleteView is the counterpart
    // that clears them and layout is set only at the end.
    m->view = im_editing_view_new(&m->base, area, nullptr);
    if (!m->view) return false;
    const bool rtl = multitap_right_to_left(m->base.sub_mode, text_current_language);
    txl_view_control(m->view, 8, rtl ? 1 : 2, nullptr);
    m->view_rect = area;
    m->base.layout = m->view;
    return true;
}

// The text in the paint rectangle (inside the margins), the cursor after it
// unless a letter is composing.
WIDGET_RECT g_drawn;
OocWord Draw(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    MULTILIM* m = M(o);
    const auto* rect = ooc_as<const WIDGET_RECT>(a1);
    if (!rect) return 0;
    // The answer is the address of a global, so it stays valid after the call, but the next draw
    // overwrites it. Callers that need the rectangle longer must copy it.
    g_drawn = *rect;
    if (!im_paint_view(m, *rect, DeleteView, MakeView)) return ooc_ptr(&g_drawn);
    if (m->phase != 3 && m->cursor_phase && m->base.attr_c052) im_draw_caret(&m->base, m->view);
    return ooc_ptr(&g_drawn);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    MULTILIM* m = M(o);
    // The base class finalizer runs last because the steps before it still use the base fields:
    // the editor, the indicators and the editor type. The case mode is handed to the editor here
    // so that it outlives the method.
    DeleteView(m);
    if (m->base.editor) ooc_send1(m->base.editor, VE_FLAGS, static_cast<OocWord>(m->case_mode));
    if (m->indicator_shown) InputIndicator_Hide(&m->base);
    if (m->second_indicator_shown) SecondIndicator_Hide(&m->base);
    if (m->base.editor_type == 9 || m->base.editor_type == 29) im_remove_empty_child(&m->base);
    return ooc_send_super(&MULTILIM_Class.base, o, id, a1, a2, a3);
}

OocWord Activate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&MULTILIM_Class.base, o, id, a1, a2, a3);
    MULTILIM* m = M(o);
    const SubMode* s = SubModeOf(m->base.sub_mode);
    const std::uint32_t sub = m->base.sub_mode;
    m->base.direction = (sub == 28 || sub == 29) ? 2 : (sub == 30 || sub == 35) ? 3 : 1;
    InputLabel_Show(&m->base, 1, static_cast<std::uint16_t>(m->base.attr_302d), 161);
    // The engine is made on the first activation and kept afterwards, along with the tables and
    // sub-mode it was given then.
    if (!m->key_handler) {
        const MULTITAP_CREATION c{&m->base, m->base.editor, s->digits, m->base.sub_mode};
        m->key_handler = ooc_new(&MultilingualAlphaKEH_Class, nullptr, ooc_ptr(&c), ooc_ptr(s->letters));
    }
    // The phase has to be right before the two messages at the end, which copy it to the key
    // handler and derive the clear soft key from it: 2 for an empty editor, 1 for one with text.
    m->phase = im_editor_empty(&m->base) ? 2 : 1;
    OptionsFlags(m);
    InputIndicator_Show(&m->base, 0x80000000u | s->icon, 0);
    im_add_empty_child(&m->base);
    // Receives the old value of the flag, so it must come before the line that sets both flags to
    // 1.
    SecondIndicator_Show(&m->base, m->second_indicator_shown, 2);
    m->indicator_shown = m->second_indicator_shown = 1;
    m->base.sub[0] = 1;
    ooc_send0(o, MT_CASE_UPDATE);
    ooc_send0(o, MT_SOFT_KEY_STATE);
    return 0;
}

OocWord Key(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    MULTILIM* m = M(o);
    IM_KEY_RECORD r;
    OocWord taken;
    // When no record can be used, the helper has already decided the answer, and it is returned
    // unchanged.
    if (!im_key_record(&m->base, a1, &r, &taken)) return taken;
    if (a3 == KEY_EV_RELEASE) m->last_released = r.code;
    const std::uint16_t k = r.code;
    if (IsDigit(k) || k == '*' || k == '#' || k == KEY_SELECT || k == KEY_UP || k == KEY_DOWN || k == KEY_LEFT ||
        k == KEY_RIGHT) {
        if (m->key_handler) ooc_send(m->key_handler, EH_KEY, ooc_ptr(&r), a2, a3);
        // The key counts as taken even without a handler. KEY_SELECT is taken too, although Press
        // has no branch for it beyond the line feed step. Keys outside the list return 0.
        return 1;
    }
    return 0;
}

OocWord ClearKeyEvent(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    MULTILIM* m = M(o);
    if (!im_clear_key_start(m, a1, a2)) return 0;
    const IM_KEY_RECORD r{0, 0, static_cast<std::uint16_t>(a1)};
    // Sends the clear key as a state report rather than as EH_KEY, so the engine drops its open
    // letter without treating the key as typed input.
    if (m->key_handler) ooc_send(m->key_handler, EH_STATE, static_cast<OocWord>(m->phase), ooc_ptr(&r),
                                 static_cast<OocWord>(m->case_mode));
    return a1;
}

OocWord SoftKeyState(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // An empty editor is reported as 2 whatever the phase says, which makes im_clear_soft_key
    // remove the soft key.
    MULTILIM* m = M(o);
    if (m->clear_handler)
        ooc_send(m->clear_handler, EH_STATE, 0, 0, im_editor_empty(&m->base) ? 2 : static_cast<OocWord>(m->phase));
    return 0;
}

OocWord CaseUpdate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    MULTILIM* m = M(o);
    if (m->key_handler)
        ooc_send(m->key_handler, EH_STATE, static_cast<OocWord>(m->phase), 0, static_cast<OocWord>(m->case_mode));
    return 0;
}

OocWord RefreshEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // Brings the dependants up to date after a change. The engine works with its own copy of the
    // phase, so a phase stored by PhaseEvent does not reach it until a message such as this one
    // passes it on.
    ooc_send0(o, MT_CASE_UPDATE);
    ooc_send0(o, MT_SOFT_KEY_STATE);
    ooc_send0(o, IM_CURSOR_REPORT);
    return 0;
}

OocWord ClearEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&MULTILIM_Class.base, o, id, a1, a2, a3);
    M(o)->phase = 2;
    im_refresh(o);
    return 0;
}

OocWord SetTextEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&MULTILIM_Class.base, o, id, a1, a2, a3);
    // The new text may itself be empty, so the phase is worked out after the base class has set
    // it.
    M(o)->phase = im_editor_empty(&M(o)->base) ? 2 : 1;
    im_refresh(o);
    return 0;
}

OocWord SubmitEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&MULTILIM_Class.base, o, id, a1, a2, a3);
    im_refresh(o);
    return 0;
}

OocWord EditEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // Recorded before the base class handles the edit, so code that runs during the edit already
    // sees the current operation.
    M(o)->last_edit = static_cast<std::int32_t>(a1);
    const OocWord r = ooc_send_super(&MULTILIM_Class.base, o, id, a1, a2, a3);
    if (!(a3 == 4 && M(o)->base.room != 0)) im_refresh(o);
    return r;
}

OocWord ExchangeEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    M(o)->phase = 1;
    M(o)->last_edit = 0;
    ooc_send_super(&MULTILIM_Class.base, o, id, a1, a2, a3);
    im_refresh(o);
    return 0;
}

OocWord PhaseEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    M(o)->phase = static_cast<std::int32_t>(a1);
    return 0;
}

OocWord SpecialEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // The order matters: the selector must be on the editor panel as attribute 0xC05F before 187
    // asks for the mode change. The input panel queues 189 and 187, as 188 and 186, so this method
    // isn't replaced while it is still running.
    im_notify(o, 189);
    if (void* panel = im_editor_panel(&M(o)->base)) ooc_send2(panel, WGT_SET_ATTRIBUTE, 0xC05F, a1);
    im_notify(o, 187, 33);
    return 0;
}

OocWord CommandEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    MULTILIM* m = M(o);
    switch (a1) {
    case MT_TIMER_KEY:
        if (m->key_handler) ooc_send(m->key_handler, EH_COMMAND, 0, MT_TIMER_KEY, 0);
        break;
    default:
        // Commands carry the number of the timer that expired. All but the key timer go to the
        // shared code, which deletes with the same operation as a press of the clear key.
        im_common_command(&m->base, &m->cursor_phase, a1, IM_OP_DELETE_MARKS);
        break;
    }
    return 0;
}

OocWord OptionEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    switch (a1) {
    case 7: ooc_send2(o, IM_OPEN_OPTIONS, 0, 1); break;
    case 9: im_notify(o, MT_OPTION_REQUEST, 17); break;
    case 10: im_notify(o, MT_OPTION_REQUEST, 21); break;
    case 11: im_notify(o, MT_OPTION_REQUEST, 18); break;
    case 12: im_notify(o, MT_OPTION_REQUEST, 20); break;
    case 13: im_notify(o, MT_OPTION_REQUEST, 19); break;
    case 14: im_notify(o, MT_OPTION_REQUEST, 20); break;
    case 15: im_notify(o, MT_OPTION_REQUEST, 22); break;
    case 16: im_notify(o, MT_OPTION_REQUEST, 26); break;
    case 20: ooc_send1(o, IM_SPECIAL, 0); break;
    case 21: im_help_request(o); break;
    default: break;
    }
    return 0;
}

OocWord PredictiveOn(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    im_predictive_on(&M(o)->base, true);
    return 0;
}

OocWord CaseEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // Stores the value without telling the engine, which goes on with its old case until the next
    // MT_CASE_UPDATE.
    M(o)->case_mode = static_cast<std::int32_t>(a1);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalize},
    {IM_CREATE_HANDLERS, im_create_handlers_event<MULTILIM, &ASKEventHandler_Class>},
    {IM_DELETE_HANDLERS, im_delete_handlers_event<MULTILIM>}, {IM_ACTIVATE, Activate}, {WGT_KEY, Key},
    {MT_CLEAR_KEY, ClearKeyEvent}, {MT_SOFT_KEY_STATE, SoftKeyState}, {MT_CASE_UPDATE, CaseUpdate},
    {IM_REFRESH, RefreshEvent}, {IM_CLEAR, ClearEvent}, {IM_SET_TEXT, SetTextEvent}, {IM_SUBMIT, SubmitEvent},
    {IM_EDIT, EditEvent}, {IM_COMMAND, CommandEvent}, {IM_EXCHANGE, ExchangeEvent}, {IM_PHASE, PhaseEvent},
    {IM_3603, im_label_event<MULTILIM>}, {IM_ASK_185, im_options_event<MULTILIM>}, {IM_SPECIAL, SpecialEvent}, {WGT_DRAW, Draw},
    {MT_OPTION, OptionEvent}, {MT_PREDICTIVE_ON, PredictiveOn}, {IM_3612, CaseEvent}, {0, nullptr},
};

}  // namespace

void im_common_command(AbstrIM* im, std::uint8_t* cursor_phase, OocWord command, std::uint8_t delete_op) {
    if (command == MT_TIMER_BLINK) {
        *cursor_phase ^= 1;
        // The blink timer is one-shot, so it has to be started again on each expiry or the cursor
        // would stop blinking.
        im_notify(im, MT_BLINK_START);
        im_refresh(im);
        return;
    }
    im_clear_command(im, command, delete_op);
}

// Continues deletion while the clear key is held. With the default periods the clear timer expires
// after 1000 ms, then the repeat timer deletes every 100 ms, and every 1000 ms the acceleration
// timer raises the number of deletions per repeat.
void im_clear_command(AbstrIM* im, OocWord command, std::uint8_t delete_op) {
    switch (command) {
    case MT_TIMER_CLEAR:
        EditOp(im, delete_op);
        im_notify(im, MT_REPEAT_START);
        im_notify(im, MT_ACCEL_START);
        break;
    case MT_TIMER_REPEAT:
        im_notify(im, MT_REPEAT_STOP);
        if (!im_editor_empty(im)) {
            // sub[3] is the acceleration step and the loop runs one time more than it says: step 0
            // deletes once per repeat, step 3 four times.
            for (int i = 0; i <= im->sub[3]; ++i) EditOp(im, delete_op);
            im_notify(im, MT_REPEAT_START);
        } else {
            // Once the text is empty neither timer is started again, which ends the repetition.
            im_notify(im, MT_ACCEL_STOP);
        }
        break;
    case MT_TIMER_ACCEL:
        im_notify(im, MT_ACCEL_STOP);
        // The step stops at 3. The expiry that raises it from 2 to 3 arms the timer a last time,
        // and the next one only stops it.
        if (im->sub[3] < 3) {
            ++im->sub[3];
            im_notify(im, MT_ACCEL_START);
        }
        break;
    default:
        break;
    }
}

// Shows or removes the clear soft key from the change between the last state and p. States 0 and 2
// call for no key, 1 and 3 for one: 0 to 1 and 2 to 1 show it, 1 to 2 removes it, 1 to 1 does
// nothing.
void im_clear_soft_key(ASKEventHandler* h, std::int32_t p) {
    const std::int32_t s = h->state;
    h->state = p;
    auto* im = static_cast<AbstrIM*>(h->base.owner);
    void* panel = im->base.core.parent;
    bool show = false, remove = false;
    if (s != 2 && (p == 0 || p == 2)) remove = true;
    else if (s == 2 && p != 0 && p != 2) show = true;
    else if (s != 3 && p == 3) show = true;
    else if ((s == 2 || s == 0) && p == 1) show = true;
    // shown guards against adding the child twice or removing one that isn't there. It is set even
    // without a panel, so the two notifications stay paired.
    if (show && !h->shown) {
        im_notify(im, MT_SOFT_KEY_SHOWN);
        if (panel) {
            const PANEL_CHILD_ENTRY entry = softbutton_entry(MT_CLEAR_SOFT_KEY_ID, 25, TEXT_ID(kClearLabel), KEY_CLEAR);
            ooc_send(panel, PANEL_ADD_CHILD, 0, ooc_ptr(&entry), 0);
        }
        h->shown = 1;
    } else if (remove && h->shown) {
        // Without this stop, a clear timer still running could expire after the key has gone and
        // delete once more.
        im_notify(im, MT_CLEAR_TIMER_STOP);
        im_notify(im, MT_SOFT_KEY_REMOVED);
        if (panel) ooc_send1(panel, PANEL_REMOVE_CHILD, MT_CLEAR_SOFT_KEY_ID);
        h->shown = 0;
    }
}

// Sends the help number for interface languages 16, 25 and 33; other languages send nothing. If
// the message can't be allocated, the request is silently dropped.
void im_help_request(void* sender) {
    std::uint16_t number = 0;
    switch (text_current_language) {
    case 16: number = 30; break;
    case 25: number = 31; break;
    case 33: number = 32; break;
    default: return;
    }
    std::uint8_t* m = CM_KMFMes_Alloc(8);
    if (!m) return;
    std::memset(m, 0, 8);
    m[1] = 1;
    // The number goes in high byte first: 30 is stored as 0 and then 30.
    m[2] = static_cast<std::uint8_t>(number >> 8);
    m[3] = static_cast<std::uint8_t>(number);
    m[4] = 2;
    CM_ComMgr_SendToResource(HELP_SERVER_RESOURCE, sender, m);
}

// Tells MakeView the paragraph direction. Sub-modes 28, 29 and 30 are right-to-left in any
// interface language, while 35 follows the language: true for 16, 25 and 40, false for 33. The
// remaining sub-modes are left-to-right.
bool multitap_right_to_left(std::uint32_t sub_mode, std::uint8_t ui_language) {
    if (sub_mode == 28 || sub_mode == 29 || sub_mode == 30) return true;
    return sub_mode == 35 && (ui_language == 16 || ui_language == 25 || ui_language == 40);
}

const WidgetClass MULTILIM_Class = {
    {&MULTILIM_Class.base, &AbstrIM_Class.base, kEvents, 23, sizeof(MULTILIM), "MULTILIM"},
    nullptr, Draw, 0, 4, DrawableWidget_styles};
const OocClass MultilingualAlphaKEH_Class = {&MultilingualAlphaKEH_Class, &EventHandler_Class, kKehEvents, 6,
                                             sizeof(MultilingualAlphaKEH), "Multilingual AlphaKEH"};
const OocClass ASKEventHandler_Class = {&ASKEventHandler_Class, &EventHandler_Class, kClearEvents, 4,
                                        sizeof(ASKEventHandler), "ASKEventHandler"};
