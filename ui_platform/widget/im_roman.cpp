// RomanIM, its key and clear handlers and the case formatter.
#include "im_roman.h"

#include <cstring>

#include "cm_timer.h"
#include "font.h"
#include "language_pack.h"
#include "os_mem.h"
#include "text.h"
#include "wgt_editor.h"
#include "wgt_label.h"
#include "wgt_misc.h"
#include "wgt_phonenum.h"

namespace {

// Turns phone and PC keys into Roman text by multi-tap, with automatic capitals. A key goes from
// the RomanIM to its RKEventHandler, which follows taps and holds and sends edits back to the
// method as IM_EDIT. With an RCaseFormatter present, EditEvent hands insertions to it, and it
// sends the raw edit back with flag 4, which goes to the base class. A refresh then passes phase
// and case to the key handler and the phase to the clear handler, so both work on copies that are
// as old as the last refresh. Until the first such refresh the key handler drops its keys.
RomanIM* R(void* o) { return static_cast<RomanIM*>(o); }
RKEventHandler* K(void* o) { return static_cast<RKEventHandler*>(o); }
RomanSKEH* S(void* o) { return static_cast<RomanSKEH*>(o); }
RCaseFormatter* F(void* o) { return static_cast<RCaseFormatter*>(o); }

bool IsDigit(std::uint16_t k) { return k >= '0' && k <= '9'; }
bool IsNavigation(std::uint16_t k) { return k == KEY_UP || k == KEY_DOWN || k == KEY_LEFT || k == KEY_RIGHT; }
bool IsPcKey(std::uint16_t k) { return k >= PC_KEY_FIRST && k <= PC_KEY_LAST; }

// Edits of the key handler carry flag 1 (multi-tap insertion).
OocWord Edit(void* im, std::uint8_t op, std::uint16_t ch, OocWord flag = 1) {
    // The edit goes out as a message and not straight to the editor, so that EditEvent can choose
    // between the case formatter and the base class.
    return ooc_send(im, IM_EDIT, op, ch, flag);
}

// The answer packs two 16-bit numbers; FormatterDelete sees room for more text when the low half
// is below the high half. Without an editor both halves are 0, which counts as no room.
std::uint32_t EditorSize(const AbstrIM* im) {
    return im->editor ? static_cast<std::uint32_t>(ooc_send0(im->editor, VE_SIZE)) : 0;
}

void* Formatter(RomanIM* m) { return m->base.companion; }

// The language of the key sequences.
std::uint8_t SequenceLanguage(const RomanIM* m) {
    // Sub-mode 3 types in the writing language picked at activation, whatever language the display
    // uses.
    if (m->base.sub_mode == 3) return m->writing_language;
    if (m->base.sub_mode == 7) {
        const std::uint8_t u = text_current_language;
        // For these display languages sub-mode 7 asks the language pack for a text section by
        // PPM_NEXT_SECTION: language 1 is used if one is found, 35 if not. Other languages fall
        // through to the display language.
        if (u == 11 || u == 15 || u == 19 || u == 30 || u == 41) {
            PPM_CURSOR cursor;
            const std::uint8_t* section = nullptr;
            return ppm_find_chunk(&cursor, &section, PPM_ID_TEXT, nullptr, 1, PPM_NEXT_SECTION) ? 1 : 35;
        }
    }
    return text_current_language;
}

// Puts an action off to Deferred, so that it runs from the timer's expiry after the key event has
// returned. The caller must leave pending, hash_pressed and hash_long as Deferred has to find
// them. If no timer can be made, the action is dropped.
void StartDeferred(RKEventHandler* h) {
    if (!h->timer) h->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, h);
    if (h->timer) CM_Timer_Start(h->timer, 1);
}

// ---- The key handler ----

std::uint16_t CharAt(RKEventHandler* h, std::uint16_t key) {
    // The sequence is built anew at each tap, because the case and the language can change between
    // taps. A key without characters gives 0 and leaves the position alone.
    std::uint16_t seq[31];
    const auto* m = static_cast<const RomanIM*>(h->base.owner);
    const int n = key_sequence(h->letters, key, h->case_mode == 1, seq, 31, SequenceLanguage(m));
    if (n == 0) return 0;
    // Press raises the position without a limit and relies on this wrap: with n = 4, the taps use
    // positions 0, 1, 2, 3 and then 4, which becomes 0 again.
    if (h->position >= n) h->position = 0;
    return seq[h->position];
}

// Asks for the key time-out that ends a tap or tells a held key from a short one; KeyCommand
// handles it.
void Offer(RKEventHandler* h) { im_notify(h->base.owner, ROMAN_KEY_TIMER_START); }

// Sorts a pressed key by kind. While tap is 1 a character or a '#' is still open: the same digit
// again replaces the character, another key closes it first. The hash timer is stopped at once,
// but hash_pressed stays set, so the '#' branch can still see a double press.
void Press(RKEventHandler* h, std::uint16_t k) {
    auto* im = static_cast<AbstrIM*>(h->base.owner);
    im_notify(im, ROMAN_HASH_TIMER_STOP);
    if (IsPcKey(k)) {
        // Upper-case and lower-case PC letters set the method's case before they are inserted, so
        // the indicator follows them. The character is the code less 0xA000: 0xA041 gives 0x41,
        // 'A'.
        if (k >= 0xA041 && k <= 0xA05A) ooc_send1(im, IM_3612, 1);
        else if (k >= 0xA061 && k <= 0xA07A) ooc_send1(im, IM_3612, 0);
        Edit(im, IM_OP_INSERT, static_cast<std::uint16_t>(k - 0xA000));
    }
    if (k != h->pending) ooc_send0(im, IM_FIX_LINE_FEED);
    if (IsNavigation(k)) {
        // With a key still open, the navigation key just closes it and the cursor stays where it
        // is. The next press finds tap at 0 and moves the cursor.
        if (h->tap == 1) {
            im_notify(im, ROMAN_KEY_TIMER_STOP);
            h->tap = 0;
            h->pending = k;
            h->released = 0;
            im_phase(im, 1);
            im_refresh(im);
        } else {
            h->pending = k;
            h->released = 0;
            h->hash_pressed = 0;
            if (k == KEY_UP) ooc_send2(im, IM_NAVIGATE, IM_NAV_MODE_2, 0);
            else if (k == KEY_DOWN) ooc_send2(im, IM_NAVIGATE, IM_NAV_MODE_1, 0);
            else if (k == KEY_LEFT) ooc_send2(im, IM_NAVIGATE, IM_NAV_BACK, 1);
            else ooc_send2(im, IM_NAVIGATE, IM_NAV_FORWARD, 1);
        }
    } else if (IsDigit(k) && (k != h->pending || h->tap == 0)) {
        // Room 2 still lets the typed character be replaced by further taps, but a new digit needs
        // a place of its own, so it counts as no room from here on.
        if (im->room == 2) im->room = 0;
        h->hash_pressed = 0;
        // A copy is used because im_phase changes the phase of the method, while the handler's own
        // field follows when a refresh sends EH_STATE.
        const std::int32_t phase = h->phase;
        // In sub-mode 2 a full editor refuses the digit here, before the phase, the pending key or
        // the position changes.
        if (im->sub_mode == 2 && im->room == 0 && (phase == 1 || phase == 2)) {
            if (h->tap == 1) im_notify(im, ROMAN_KEY_TIMER_STOP);
            return;
        }
        // Phase 3 must be set before the insertion: it tells the formatter that a letter is
        // composing, so the case is held for the following taps.
        if (phase == 1 || phase == 2) im_phase(im, 3);
        if (phase == 1 || phase == 2 || phase == 3) {
            if (h->tap == 1) im_notify(im, ROMAN_KEY_TIMER_STOP);
            Offer(h);
            h->pending = k;
            h->released = 0;
            h->tap = 1;
            // The position has to be 0 before CharAt reads it, or the new key would start in the
            // middle of its sequence.
            h->position = 0;
            Edit(im, IM_OP_INSERT, CharAt(h, k));
        }
    } else if (IsDigit(k)) {
        // The same digit while its character is open: the time-out starts afresh, and the next
        // character of the sequence takes the place of the last one. The second tap uses position
        // 1, the third position 2.
        im_notify(im, ROMAN_KEY_TIMER_STOP);
        Offer(h);
        h->pending = k;
        h->released = 0;
        h->tap = 1;
        ++h->position;
        Edit(im, IM_OP_REPLACE_TYPED, CharAt(h, k));
    } else if (k == '*') {
        h->hash_pressed = 0;
        if (h->phase == 1 || h->phase == 2 || h->phase == 3) {
            // An open letter is closed before the symbol table is asked for; its time-out would
            // otherwise arrive while '*' is pending.
            if (h->phase == 3 && h->tap == 1) im_notify(im, ROMAN_KEY_TIMER_STOP);
            h->pending = '*';
            h->released = 0;
            h->tap = 0;
            StartDeferred(h);
            im_refresh(im);
        }
    } else if (k == '#') {
        if (h->tap == 1) im_notify(im, ROMAN_KEY_TIMER_STOP);
        // A second '#' inside the hash window asks for predictive input. hash_long is cleared and
        // hash_pressed is set again below, which is the state Deferred looks for.
        if (h->hash_pressed) {
            h->hash_long = 0;
            StartDeferred(h);
        }
        if (h->phase == 3) im_phase(im, 1);
        // The key timer measures how long '#' is held, and the hash timer how soon a second press
        // follows. Both start with the same press.
        Offer(h);
        im_notify(im, ROMAN_HASH_TIMER_START);
        h->pending = '#';
        h->released = 0;
        h->tap = 1;
        h->hash_pressed = 1;
        if (h->phase != 2) im_refresh(im);
    }
}

void Release(RKEventHandler* h, std::uint16_t k) {
    auto* im = static_cast<AbstrIM*>(h->base.owner);
    // With tap still 1 the key time-out has not come yet, so this was a short press and it
    // switches the case. After a long press KeyCommand has already set tap to 0, and the release
    // goes to the last branch.
    if (k == '#' && h->tap == 1) {
        h->hash_long = 0;
        im_notify(im, ROMAN_KEY_TIMER_STOP);
        h->pending = '#';
        h->released = 1;
        h->tap = 0;
        // Case 1 becomes 0 and anything else becomes 1. CaseEvent also silences the formatter,
        // which would otherwise overrule the choice at the next refresh.
        if (im->sub[1]) ooc_send1(im, IM_3612, h->case_mode != 1 ? 1 : 0);
        im_refresh(im);
    } else if (k == '*') {
        h->pending = '*';
        h->released = 1;
        h->tap = 0;
    } else {
        // For a digit tap stays 1, since releasing it does not end the cycle: the next press
        // within the time-out must still replace the character.
        h->pending = k;
        h->released = 1;
    }
}

OocWord KeyEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    RKEventHandler* h = K(o);
    const auto* r = ooc_as<const IM_KEY_RECORD>(a1);
    // Phase 0 is the state after construction; keys are ignored until a refresh has sent the real
    // phase and case.
    if (!r || h->phase == 0) return 0;
    const std::uint16_t k = r->code;
    // The clear key ends any open tap. With KEY_CLEAR pending, a late time-out finds no digit to
    // act on. The deletion itself is done in ClearKey.
    if (k == KEY_CLEAR) {
        h->tap = 0;
        h->pending = KEY_CLEAR;
        h->released = 0;
        im_notify(h->base.owner, ROMAN_KEY_TIMER_STOP);
        return 0;
    }
    if (a3 == KEY_EV_PRESS) Press(h, k);
    else if (a3 == KEY_EV_RELEASE) Release(h, k);
    return 0;
}

// Takes over the phase and case that RefreshEvent sends. Press, Release and CharAt work from these
// copies, so a change in the method has no effect here before its next refresh.
OocWord StateEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (const auto* s = ooc_as<const ROMAN_STATE>(a1)) {
        K(o)->phase = s->phase;
        K(o)->case_mode = s->case_mode;
    }
    return 0;
}

// Key time-out (9) and the end of the hash window (20).
OocWord KeyCommand(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    RKEventHandler* h = K(o);
    void* im = h->base.owner;
    h->last_command = static_cast<std::uint8_t>(a1);
    if (a1 == MT_TIMER_HASH) h->hash_pressed = 0;
    if (IsDigit(h->pending)) {
        // The phase leaves 3 before any replacement below, so the formatter takes the digit as
        // final and not as one more tap.
        im_phase(im, 1);
        ooc_send0(im, IM_FIX_LINE_FEED);
        // If the key is already up, its letter stays and just the cycle ends. If it is still down,
        // the press was a long one and the digit replaces the letter: holding '5' leaves "5". The
        // key code serves as the character.
        if (h->released) {
            h->tap = 0;
            im_refresh(im);
        } else {
            h->position = 0;
            h->released = 0;
            h->tap = 0;
            Edit(im, IM_OP_REPLACE_TYPED, h->pending);
        }
    } else if (h->pending == '#' && a1 == MT_TIMER_KEY && !h->released) {
        // '#' is still down at the time-out, so it is a long press. Setting tap to 0 keeps the
        // coming release from switching the case as well.
        h->hash_long = 1;
        h->released = 0;
        h->tap = 0;
        StartDeferred(h);
    }
    return 0;
}

// Does the work that Press and KeyCommand put off. The flags tell the two uses of '#' apart:
// hash_pressed without hash_long is a double press, hash_long is a held key. Each use clears its
// flag before it acts, so it is not carried out twice.
OocWord Deferred(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    RKEventHandler* h = K(o);
    auto* im = static_cast<AbstrIM*>(h->base.owner);
    if (h->pending == '#' && h->hash_pressed && !h->hash_long) {
        h->hash_pressed = 0;
        ooc_send1(im, MT_PREDICTIVE_ON, 1);
    } else if (h->pending == '*') {
        // The argument picks the table: 8 in sub-mode 6, 0 in the others. SpecialEvent adds the
        // case to it.
        ooc_send1(im, IM_SPECIAL, im->sub_mode == 6 ? 8 : 0);
    } else if (h->pending == '#' && h->hash_long) {
        h->hash_long = 0;
        im_phase(im, 1);
        im_refresh(im);
        // This comes last: the open phase is closed and shown first, and nothing here touches the
        // method after the notice.
        im_notify(im, MT_NEXT_MODE);
    }
    return 0;
}

OocWord KeyConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    RKEventHandler* h = K(o);
    h->base.owner = ooc_as<void>(a2);
    h->letters = ooc_as<const KeyTextRow>(a3);
    h->pending = KEY_NONE;
    h->released = 1;
    h->tap = 0;
    h->case_mode = 1;
    h->phase = 0;
    h->timer = 0;  // made when first needed
    h->row = 0;
    h->position = 0;
    h->letter_rows = 0;
    // The table has no stored length; a row with key 0 ends it, and a null table counts as empty.
    for (const KeyTextRow* r = h->letters; r && r->key; ++r) ++h->letter_rows;
    h->last_command = 0;
    // Copied from the method, so Activate has to set the writing language before it creates this
    // handler.
    h->writing_language = R(h->base.owner)->writing_language;
    h->hash_pressed = h->hash_long = 0;
    return ooc_ptr(o);
}

// StartDeferred names the handler as the timer's receiver, which is why the expiry arrives in this
// table.
const OocEvent kKeyEvents[] = {
    {OOC_CONSTRUCT, KeyConstruct}, {OOC_FINALIZE, im_key_handler_finalize<RKEventHandler>}, {EH_KEY, KeyEvent},
    {EH_STATE, StateEvent}, {EH_COMMAND, KeyCommand}, {CM_TIMER_EXPIRY, Deferred}, {0, nullptr},
};

// ---- The clear key ----

OocWord ClearConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    S(o)->base.owner = ooc_as<void>(a2);
    S(o)->state = 0;
    S(o)->key_state = KEY_EV_RELEASE;
    S(o)->running = 0;
    S(o)->shown = 0;
    return ooc_ptr(o);
}

// A press deletes at once and starts the clear timer for as long as the key is held. The running
// flag pairs starts with stops: a repeated press stops the old timer first, and a release without
// a running timer sends nothing.
OocWord ClearKey(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    RomanSKEH* c = S(o);
    void* im = c->base.owner;
    if (a1 != KEY_CLEAR) return 0;
    if (a2 == KEY_EV_PRESS) {
        // The phase is set before the deletion, so an open letter is no longer composing when the
        // text changes.
        if (c->state != 1) im_phase(im, 1);
        if (c->running) im_notify(im, MT_CLEAR_TIMER_STOP);
        im_notify(im, MT_CLEAR_TIMER_START);
        c->key_state = KEY_EV_PRESS;
        c->running = 1;
        Edit(im, IM_OP_DELETE, 0, 2);
    } else if (a2 == KEY_EV_RELEASE) {
        if (c->running) im_notify(im, MT_CLEAR_TIMER_STOP);
        c->running = 0;
        c->key_state = KEY_EV_RELEASE;
    }
    return 0;
}

const std::uint16_t kClearLabel = 2734;

// Adds or removes the clear soft key as the state in a3 changes; 2 means an empty editor.
// Refreshes come often, so only changes count: 1 to 3 does nothing, 1 to 2 removes the key, 2 to 1
// brings it back.
OocWord ClearState(void* o, std::uint16_t, OocWord, OocWord, OocWord a3) {
    RomanSKEH* c = S(o);
    auto* im = static_cast<AbstrIM*>(c->base.owner);
    void* panel = im->base.core.parent;
    const std::int32_t s = c->state;
    const auto p = static_cast<std::int32_t>(a3);
    c->state = p;
    if (s != 2 && p == 2) {
        if (c->shown) {
            im_notify(im, MT_SOFT_KEY_REMOVED);
            // Deleting the last character with the clear key held ends up here while the timer
            // still runs. It is stopped now, and the later release finds running at 0 and sends no
            // second stop.
            if (c->running) {
                im_notify(im, MT_CLEAR_TIMER_STOP);
                c->key_state = KEY_EV_RELEASE;
                c->running = 0;
            }
            if (panel) ooc_send1(panel, PANEL_REMOVE_CHILD, MT_CLEAR_SOFT_KEY_ID);
            c->shown = 0;
        }
    } else if ((s == 2 && p != 2) || (s == 0 && p == 1)) {
        if (!c->shown && panel) {
            const PANEL_CHILD_ENTRY entry = softbutton_entry(MT_CLEAR_SOFT_KEY_ID, 25, TEXT_ID(kClearLabel), KEY_CLEAR);
            ooc_send(panel, PANEL_ADD_CHILD, 0, ooc_ptr(&entry), 0);
            c->shown = 1;
        }
        im_notify(im, MT_SOFT_KEY_SHOWN);
    }
    return 0;
}

const OocEvent kClearEvents[] = {
    {OOC_CONSTRUCT, ClearConstruct}, {EH_KEY, ClearKey}, {EH_STATE, ClearState}, {0, nullptr},
};

// ---- The case formatter ----

bool IsSeparator(txl_char c) {
    return c == ' ' || c == 0x0A || c == 0xF706 || c == 0xE125 || c == 0xF707 || c == 0xE126;
}
// The inverted marks 0xBF and 0xA1 count too, so a sentence that opens with one of them still gets
// its capital straight after it.
bool IsSentenceEnd(txl_char c) { return c == '.' || c == '!' || c == '?' || c == 0xBF || c == 0xA1; }
bool IsLetter(txl_char c) { return (txl_script_property(c) & TXL_PROP_LETTER) != 0; }

// The cursor is at a word or sentence start.
bool AtStart(RCaseFormatter* f) {
    // The character left of the cursor is chars[p], with positions counted from 1; at p = 0 there
    // is none, and that is a start. The editor must have a buffer. With kind 1, "Hi. " has p = 4:
    // a space preceded by '.', so a start. "Hi " has p = 3: a space preceded by 'i', so not. With
    // another kind, any character that is not a letter makes a start.
    const auto* editor = static_cast<const VEWidget*>(f->editor);
    const txl_source* s = editor->buffer;
    const std::uint16_t p = s->position;
    const txl_char c = (p >= 1 && p <= s->length) ? s->chars[p] : 0;
    if (c == 0) return true;
    if (f->kind == 1) {
        if (!IsSeparator(c)) return IsSentenceEnd(c);
        txl_char before = (p >= 2) ? s->chars[p - 1] : 0;
        // A separator as the very first character has nothing before it and is treated as if a
        // sentence had just ended.
        if (before == 0) before = '.';
        return IsSentenceEnd(before);
    }
    return !IsLetter(c);
}

// In next, 0 asks for a capital, 1 for a small letter, and 2 leaves the case to the method. While
// the formatter is inactive the old value is kept, but FormatterNext does not give it out.
void Recompute(RCaseFormatter* f) {
    if (f->active) f->next = AtStart(f) ? 0 : 1;
}

OocWord FormatterConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const auto* c = ooc_as<const RCASE_CREATION>(a2);
    RCaseFormatter* f = F(o);
    f->owner = c->owner;
    f->editor = c->editor;
    f->kind = c->kind;
    f->next = 2;
    // Must be set before Recompute, which does nothing for an inactive formatter and would leave
    // next at 2.
    f->active = 1;
    f->composing = 0;
    Recompute(f);
    return ooc_ptr(o);
}

// Inserts a character and works out the case of the next one by comparing the place before and
// after it. The edits carry flag 4, which EditEvent passes to the base class; any other flag could
// bring them back here.
OocWord FormatterInsert(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    RCaseFormatter* f = F(o);
    AbstrIM* im = f->owner;
    const auto ch = static_cast<txl_char>(a1);
    bool replacement = false;
    if (a2 == IM_OP_REPLACE_TYPED) {
        if (im->room != 1 && im->room != 2) return f->active;
        // The earlier tap's character goes first, so that the test below judges the place the
        // letter will stand in, not the place after it.
        ooc_send(im, IM_EDIT, IM_OP_DELETE, 0, 4);
        replacement = true;
    } else if (a2 != IM_OP_INSERT && a2 != IM_OP_INSERT_BIDI) {
        f->next = 2;
        return f->active;
    }
    const bool b = AtStart(f);
    const OocWord st = ooc_send(im, IM_EDIT, IM_OP_INSERT, ch, 4);
    // If the insertion was refused, next and active stay as they were, and 2 is returned.
    if (st >= TXL_NOTHING || st == TXL_DONE_FULL) return 2;
    const bool a = AtStart(f);
    const std::uint32_t props = txl_script_property(ch);
    const bool lower = (props & TXL_PROP_LETTER) && (props & TXL_PROP_LOWER);
    const bool upper = (props & TXL_PROP_LETTER) && (props & TXL_PROP_UPPER);
    if (f->active) {
        if (b) {
            // A composing letter at a start keeps next at 0, so each further tap offers capitals
            // again: 'A', then 'B', then 'C'. Once composing ends, FormatterComposing recomputes
            // and the following letter becomes small.
            f->next = 0;
            if (!a) {
                if (lower) ooc_send1(f->editor, VE_SCRIPT_CONTROL, 2);
                if (!f->composing) f->next = 1;
            }
        } else {
            f->next = 1;
            if (a && !f->composing) f->next = 0;
            if (!a && upper) ooc_send1(f->editor, VE_SCRIPT_CONTROL, 2);
        }
    } else if (a && (!f->composing || !replacement)) {
        f->next = 0;
        f->active = 1;
    }
    if (auto* out = ooc_as<txl_char>(a3)) {
        const txl_source* s = static_cast<const VEWidget*>(f->editor)->buffer;
        *out = s->ops->current(s);
    }
    ooc_send0(im, IM_LENGTH_REPORT);
    return f->active;
}

// Deletes straight in the editor and not through IM_EDIT. A deletion also makes the formatter
// active again, so a case chosen by hand ends here. An editor that is empty afterwards asks for a
// capital.
OocWord FormatterDelete(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    RCaseFormatter* f = F(o);
    AbstrIM* im = f->owner;
    if (a1 == IM_OP_DELETE || a1 == IM_OP_DELETE_MARKS) {
        const OocWord st = ooc_send2(f->editor, VE_EDIT, VE_OP_DELETE, 0);
        f->next = (st == TXL_EMPTY || st == TXL_EMPTIED || AtStart(f)) ? 0 : 1;
        f->active = 1;
        const std::uint32_t size = EditorSize(im);
        // With 5 in the low half and 160 in the high half there is room, so room is 1; with 160 in
        // both it is 0.
        im->room = (size & 0xFFFF) < (size >> 16) ? 1 : 0;
    } else if (a1 == IM_OP_CLEAR) {
        ooc_send0(f->editor, VE_CLEAR);
        f->next = 0;
        f->active = 1;
        im->room = 1;
    }
    ooc_send0(im, IM_LENGTH_REPORT);
    return im->room == 1 ? f->active : 2;
}

OocWord FormatterActive(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    F(o)->active = static_cast<std::uint8_t>(a1);
    return 0;
}
OocWord FormatterRecompute(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Recompute(F(o));
    return F(o)->owner->room ? F(o)->active : 2;
}
OocWord FormatterNext(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return F(o)->active ? F(o)->next : 2; }
OocWord FormatterComposing(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    F(o)->composing = static_cast<std::uint8_t>(a1);
    // Needed when composing ends: the capital held during the taps gives way to the case that fits
    // the place after the letter.
    Recompute(F(o));
    return 0;
}
OocWord FormatterKind(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    F(o)->kind = static_cast<std::uint8_t>(a1);
    return 0;
}

const OocEvent kFormatterEvents[] = {
    {OOC_CONSTRUCT, FormatterConstruct}, {RCF_INSERT, FormatterInsert},       {RCF_DELETE, FormatterDelete},
    {RCF_ACTIVE, FormatterActive},       {RCF_RECOMPUTE, FormatterRecompute}, {RCF_NEXT_CASE, FormatterNext},
    {RCF_COMPOSING, FormatterComposing}, {RCF_KIND, FormatterKind},           {0, nullptr},
};

// ---- RomanIM ----

void DeleteView(RomanIM* m) {
    if (m->view) txl_view_destroy(m->view);
    m->view = nullptr;
    m->base.layout = nullptr;
}

// The view is the method's layout object. With the method's 0xC058 the
// cursor wraps at the ends and keeps to the logical side of right-to-left
// text.
bool MakeView(RomanIM* m, const WIDGET_RECT& area) {
    const gdi_font_record* font = nullptr;
    m->view = im_editing_view_new(&m->base, area, &font);
    // If no font comes back, the one from an earlier view is kept.
    if (font) m->font = font;
    m->view_rect = area;
    m->base.layout = m->view;
    if (m->view && widget_attribute(m, ATTR_ROMAN_WRAP) == 1) txl_view_control(m->view, 34, 1, nullptr);
    return m->view != nullptr;
}

// The paint record is the widget's rectangle inside its margins; the text is
// drawn in it, the cursor after it unless a letter is composing.
WIDGET_RECT g_drawn;
OocWord Draw(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    RomanIM* m = R(o);
    const auto* rect = ooc_as<const WIDGET_RECT>(a1);
    if (!rect) return 0;
    // Copied into a static record because its address is returned and must outlive the call. The
    // next draw overwrites it.
    g_drawn = *rect;
    if (!im_paint_view(m, *rect, DeleteView, MakeView)) return ooc_ptr(&g_drawn);
    if (m->phase != 3) {
        im_notify(o, MT_BLINK_START);
        if (m->cursor_phase && m->base.attr_c052) im_draw_caret(&m->base, m->view);
    }
    return ooc_ptr(&g_drawn);
}

// The current case; sets the case-from-formatter flag.
std::int32_t CurrentCase(RomanIM* m) {
    // The formatter counts the other way round: its 0 means upper case, which is 1 here. An answer
    // of 2, or no formatter, leaves the case to case_mode.
    if (void* f = Formatter(m)) {
        const OocWord answer = ooc_send0(f, RCF_NEXT_CASE);
        if (answer != 2) {
            m->case_from_formatter = 1;
            return answer == 0 ? 1 : 0;
        }
    }
    m->case_from_formatter = 0;
    return m->case_mode;
}

std::uint8_t IndicatorLanguage(const RomanIM* m) {
    if (m->base.sub_mode == 3) return m->writing_language;
    switch (m->base.editor_type) {
    case 1: case 2: case 7: case 9: case 10: case 30: case 31: return text_current_language;
    default: return 1;
    }
}

void CreateFormatter(RomanIM* m, std::uint8_t kind) {
    // An existing formatter is kept, with its kind and state. The creation record may live on the
    // stack, since the constructor copies its fields.
    if (Formatter(m)) return;
    const RCASE_CREATION c{&m->base, m->base.editor, kind};
    m->base.companion = ooc_new(&RCaseFormatter_Class, nullptr, ooc_ptr(&c), 0);
}

void DeleteFormatter(RomanIM* m) {
    if (void* f = Formatter(m)) ooc_send0(f, OOC_DELETE);
    m->base.companion = nullptr;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&RomanIM_Class.base, o, id, a1, a2, a3);
    RomanIM* m = R(o);
    m->font = nullptr;
    m->key_handler = nullptr;
    m->options = static_cast<std::uint8_t*>(os_block_alloc(22));
    std::memset(m->options, 0, 22);
    m->phase = m->phase_at_activation = 0;
    // 255 lies outside 0 to 3, so Finalize does not write a case to the editor if none was ever
    // read.
    m->case_mode = 255;
    m->last_edit = 12;
    m->cursor = 0;
    m->writing_language = 0;
    m->case_from_formatter = 0;
    m->indicator_shown = 0;
    m->cursor_phase = 1;
    m->view = nullptr;
    m->view_rect = WIDGET_RECT{};
    return ooc_ptr(o);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    RomanIM* m = R(o);
    if (m->base.editor) {
        // The case is stored in the editor for the next method, unless a formatter has been
        // deciding it. This has to come before DeleteFormatter, after which the test could no
        // longer tell.
        if (!Formatter(m) && m->case_mode >= 0 && m->case_mode <= 3)
            ooc_send1(m->base.editor, VE_FLAGS, static_cast<OocWord>(m->case_mode));
        ooc_send2(m->base.editor, VE_MOVE_CURSOR, VE_OP_WRAP_OFF, 0);
    }
    InputIndicator_Hide(&m->base);
    SecondIndicator_Hide(&m->base);
    if (m->options) os_block_dealloc(m->options);
    m->options = nullptr;
    if (m->base.editor_type == 9) im_remove_empty_child(&m->base);
    DeleteFormatter(m);
    DeleteView(m);
    // The base class comes last, because the steps above still use its editor, companion and
    // layout fields.
    return ooc_send_super(&RomanIM_Class.base, o, id, a1, a2, a3);
}

OocWord Activate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&RomanIM_Class.base, o, id, a1, a2, a3);
    RomanIM* m = R(o);
    AbstrIM* im = &m->base;
    const std::uint8_t slot = im_panel_attribute(im, ATTR_WRITING_LANG_SLOT) == 2 ? 2 : 1;
    const KeyTextRow* letters =
        (im->sub_mode == 1 || im->sub_mode == 6) ? roman_letters_common : multitap_letters33;
    // Comes before the handler is made, as KeyConstruct copies this value.
    if (im->sub_mode == 3) m->writing_language = WritingLang_Get(slot);
    if (!m->key_handler) m->key_handler = ooc_new(&RKEventHandler_Class, nullptr, ooc_ptr(o), ooc_ptr(letters));
    if (im->editor) m->case_mode = static_cast<std::int32_t>(ooc_send1(im->editor, VE_FLAGS, 4));
    InputLabel_Show(im, 1, static_cast<std::uint16_t>(im->attr_302d), 161);
    if (im->sub_mode != 2) {
        // Case 3 asks for a capital at each word start, case 2 at each sentence start. Without an
        // editor case_mode is not read here and stays at 255 on a first activation, so no
        // formatter is made.
        if (m->case_mode == 3) CreateFormatter(m, 0);
        else if (m->case_mode == 2) CreateFormatter(m, 1);
    }
    SecondIndicator_Show(im, 0, 2);
    if (im_panel_attribute(im, 0xC05B) == 1) m->options[7] = 1;
    if (im->editor_type == 9) im_add_empty_child(im);
    if (widget_attribute(o, ATTR_ROMAN_WRAP) == 1 && im->editor)
        ooc_send2(im->editor, VE_MOVE_CURSOR, VE_OP_WRAP_ON, 0);
    m->phase = im_editor_empty(im) ? 2 : 1;
    // Kept so that EditEvent can tell whether the phase has moved since activation.
    m->phase_at_activation = m->phase;
    im->sub[0] = 1;
    // Last, because this refresh gives the handlers their first phase and case and so opens the
    // key handler for input.
    im_refresh(o);
    return 0;
}

OocWord Key(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    RomanIM* m = R(o);
    IM_KEY_RECORD r;
    OocWord taken;
    if (!im_key_record(&m->base, a1, &r, &taken)) return taken;
    const std::uint16_t k = r.code;
    if (IsDigit(k) || k == '*' || k == '#' || IsPcKey(k) || IsNavigation(k)) {
        if (m->key_handler) ooc_send(m->key_handler, EH_KEY, ooc_ptr(&r), a2, a3);
        // These keys count as taken even when there is no handler to act on them.
        return 1;
    }
    return 0;
}

OocWord ClearKeyEvent(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    RomanIM* m = R(o);
    if (!im_clear_key_start(m, a1, a2)) return 0;
    const IM_KEY_RECORD r{0, 0, static_cast<std::uint16_t>(a1)};
    // KeyEvent reads the kind of event from its third argument, so a2 moves there.
    if (m->key_handler) ooc_send(m->key_handler, EH_KEY, ooc_ptr(&r), 0, a2);
    return 0;
}

OocWord RefreshEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    RomanIM* m = R(o);
    AbstrIM* im = &m->base;
    if (im->editor) {
        std::uint16_t p = 0;
        ooc_send2(im->editor, VE_MOVE_CURSOR, VE_OP_READ, ooc_ptr(&p));
        m->cursor = p;
    }
    // Comes before the indicator is drawn, since it also sets case_from_formatter, which picks the
    // image.
    const std::int32_t current = CurrentCase(m);
    m->case_mode = current;
    InputIndicator_Show(im, roman_indicator_image(IndicatorLanguage(m), current == 1, m->case_from_formatter), 0);
    m->indicator_shown = 1;
    const ROMAN_STATE state{m->phase, current};
    if (m->key_handler) ooc_send1(m->key_handler, EH_STATE, ooc_ptr(&state));
    const bool empty = im_editor_empty(im);
    if (m->phase == 2 && !empty) m->phase = 1;
    // An empty editor is reported as 2 whatever the phase is, so the clear soft key depends on the
    // text and not on a phase that lags behind.
    if (m->clear_handler) ooc_send(m->clear_handler, EH_STATE, 0, 0, empty ? 2 : static_cast<OocWord>(m->phase));
    ooc_send0(o, IM_CURSOR_REPORT);
    return 0;
}

OocWord ClearEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // Set before the edit, so that a refresh made by the edit already sees the empty phase.
    R(o)->phase = 2;
    ooc_send(o, IM_EDIT, IM_OP_CLEAR, 0, 0);
    return 0;
}

OocWord SetTextEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    RomanIM* m = R(o);
    ooc_send_super(&RomanIM_Class.base, o, id, a1, a2, a3);
    // A null text leads to phase 2. With a text, the phase is looked at again only if it was 2;
    // the others already stand for an editor with content.
    if (a1 == 0 || m->phase == 2) m->phase = (a1 && !im_editor_empty(&m->base)) ? 1 : 2;
    if (void* f = Formatter(m)) ooc_send1(f, RCF_COMPOSING, 0);
    im_refresh(o);
    return 0;
}

OocWord EditEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    RomanIM* m = R(o);
    AbstrIM* im = &m->base;
    m->last_edit = static_cast<std::int32_t>(a1);
    void* f = Formatter(m);
    OocWord status = TXL_DONE;
    // Flag 4 marks the formatter's own edits. They go to the base class and return at once,
    // without a refresh, since the outer edit is still under way and refreshes when it is done.
    if ((a3 == 4 && im->room != 0) || !f) {
        status = ooc_send_super(&RomanIM_Class.base, o, id, a1, a2, a3);
        if (a3 == 4) return status;
    } else {
        if (a1 == IM_OP_DELETE || a1 == IM_OP_CLEAR) {
            if (a3 != 1 || m->phase == m->phase_at_activation || m->case_from_formatter)
                status = ooc_send2(f, RCF_DELETE, a1, a2);
            else
                status = ooc_send_super(&RomanIM_Class.base, o, id, a1, a2, a3);
        } else if (a1 == IM_OP_INSERT || a1 == IM_OP_REPLACE_TYPED) {
            if (a3 == 3 && m->phase != m->phase_at_activation && !m->case_from_formatter)
                status = ooc_send_super(&RomanIM_Class.base, o, id, a1, a2, a3);
            else if (im->room != 0)
                status = ooc_send(f, RCF_INSERT, a2, a1, 0);
        } else {
            status = ooc_send_super(&RomanIM_Class.base, o, id, a1, a2, a3);
        }
        im_refresh(o);
    }
    if (im->room == 0) {
        m->phase = 1;
        im_refresh(o);
    }
    return status;
}

OocWord NavigateEvent(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    // The caller's second and third arguments are replaced by 1 and 0.
    const OocWord r = ooc_send_super(&RomanIM_Class.base, o, id, a1, 1, 0);
    if (void* f = Formatter(R(o))) {
        // Moving the cursor ends a case chosen by hand. The formatter must be active first, or the
        // recomputation would do nothing.
        ooc_send1(f, RCF_ACTIVE, 1);
        ooc_send0(f, RCF_RECOMPUTE);
    }
    im_refresh(o);
    return r;
}

OocWord CommandEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    RomanIM* m = R(o);
    switch (a1) {
    case MT_TIMER_KEY:
    case MT_TIMER_HASH:
        if (a1 == MT_TIMER_KEY && m->base.room == 2) m->base.room = 0;
        if (m->key_handler) ooc_send1(m->key_handler, EH_COMMAND, a1);
        break;
    default:
        // The shared code gets cursor_phase by address; Draw reads that field to decide on the
        // caret.
        im_common_command(&m->base, &m->cursor_phase, a1, IM_OP_DELETE);
        break;
    }
    return 0;
}

OocWord ExchangeEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    R(o)->phase = 1;
    R(o)->last_edit = 0;
    ooc_send_super(&RomanIM_Class.base, o, id, a1, a2, a3);
    if (void* f = Formatter(R(o))) ooc_send1(f, RCF_COMPOSING, 0);
    im_refresh(o);
    return 0;
}

OocWord PhaseEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    RomanIM* m = R(o);
    const auto p = static_cast<std::int32_t>(a1);
    if (void* f = Formatter(m)) {
        // The formatter is told just when phase 3 is entered or left. The test needs the old
        // phase, so the field is set afterwards. No refresh is made here; callers that need one
        // ask for it.
        if (p == 3 && m->phase != 3) ooc_send1(f, RCF_COMPOSING, 1);
        else if (p != 3 && m->phase == 3) ooc_send1(f, RCF_COMPOSING, 0);
    }
    m->phase = p;
    return 0;
}

OocWord SpecialEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    RomanIM* m = R(o);
    im_notify(o, 189);
    OocWord selector = a1;
    // The table number stays in the low byte and 0x100 marks upper case: table 8 with capitals
    // gives 0x108. The panel must hold the selector before notice 187 goes out.
    if (CurrentCase(m) == 1) selector |= 0x100;
    if (void* panel = im_editor_panel(&m->base)) ooc_send2(panel, WGT_SET_ATTRIBUTE, 0xC05F, selector);
    im_notify(o, 187, 33);
    return 0;
}

OocWord SetCaseMode(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    RomanIM* m = R(o);
    m->case_mode = static_cast<std::int32_t>(a1);
    // A fixed case needs no formatter, and with one left in place CurrentCase could overrule it.
    // Cases 2 and 3 switch an existing formatter between sentence and word starts.
    if (a1 == 0 || a1 == 1) {
        DeleteFormatter(m);
        m->case_from_formatter = 0;
    } else if (void* f = Formatter(m)) {
        ooc_send1(f, RCF_KIND, a1 == 2 ? 1 : 0);
    }
    im_refresh(o);
    return 0;
}

OocWord OptionEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (a1 == 7) ooc_send2(o, IM_OPEN_OPTIONS, 0, 1);
    return 0;
}

OocWord PredictiveOn(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // The argument is turned round on the way: the 1 that a double '#' sends arrives as false.
    // Sub-mode 2 ignores the request.
    if (R(o)->base.sub_mode != 2) im_predictive_on(&R(o)->base, a1 == 0);
    return 0;
}

OocWord CaseEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    RomanIM* m = R(o);
    if (static_cast<std::int32_t>(a1) != m->case_mode) {
        m->case_mode = static_cast<std::int32_t>(a1);
        // An inactive formatter answers 2, so CurrentCase falls back to the case just set. It
        // stays so until an insertion reaches a new start, a deletion is made or the cursor moves.
        if (void* f = Formatter(m)) ooc_send1(f, RCF_ACTIVE, 0);
    }
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalize},
    {IM_CREATE_HANDLERS, im_create_handlers_event<RomanIM, &RomanSKEH_Class>},
    {IM_DELETE_HANDLERS, im_delete_handlers_event<RomanIM>}, {IM_ACTIVATE, Activate}, {WGT_KEY, Key},
    {ROMAN_CLEAR_KEY, ClearKeyEvent}, {IM_REFRESH, RefreshEvent}, {IM_CLEAR, ClearEvent},
    {IM_SET_TEXT, SetTextEvent}, {IM_EDIT, EditEvent}, {IM_NAVIGATE, NavigateEvent}, {IM_COMMAND, CommandEvent},
    {IM_EXCHANGE, ExchangeEvent}, {IM_PHASE, PhaseEvent}, {IM_3603, im_label_event<RomanIM>},
    {IM_ASK_185, im_options_event<RomanIM>}, {IM_SPECIAL, SpecialEvent}, {ROMAN_SET_CASE_MODE, SetCaseMode},
    {MT_OPTION, OptionEvent}, {MT_PREDICTIVE_ON, PredictiveOn}, {IM_3612, CaseEvent}, {WGT_DRAW, Draw},
    {0, nullptr},
};

}  // namespace

// The language picks the row and the case the column: 0 for small letters, 1 for a capital from
// the formatter, 2 for fixed capitals. Language 1 with a formatter's capital gives row 0, column
// 1, 0x80000028. For small letters from_formatter makes no difference.
std::uint32_t roman_indicator_image(std::uint8_t language, int upper, int from_formatter) {
    int group = 0;
    if (language == 11) group = 1;
    else if (language == 15 || language == 19 || language == 41) group = 2;
    static constexpr std::uint32_t kImages[3][3] = {
        {0x80000004, 0x80000028, 0x80000002},
        {0x80000045, 0x80000043, 0x80000041},
        {0x80000040, 0x80000044, 0x80000042},
    };
    return kImages[group][!upper ? 0 : from_formatter ? 1 : 2];
}

const WidgetClass RomanIM_Class = {
    {&RomanIM_Class.base, &AbstrIM_Class.base, kEvents, 22, sizeof(RomanIM), "RomanIM"},
    nullptr, Draw, 0, 4, DrawableWidget_styles};
const OocClass RKEventHandler_Class = {&RKEventHandler_Class, &EventHandler_Class, kKeyEvents, 6,
                                       sizeof(RKEventHandler), "RKEventHandler"};
const OocClass RomanSKEH_Class = {&RomanSKEH_Class, &EventHandler_Class, kClearEvents, 3, sizeof(RomanSKEH),
                                  "RomanSKEH"};
const OocClass RCaseFormatter_Class = {&RCaseFormatter_Class, &Object_Class, kFormatterEvents, 8,
                                       sizeof(RCaseFormatter), "RCaseFormatter"};
