/*
 * Keeps a line of editable 16-bit text with a cursor, and draws it plain, hidden or masked. Keys,
 * numbered commands and direct events all end in the same few editing helpers, which change the
 * buffer and then call Changed to report to the parent. The helpers also leave flags (full_redraw,
 * text_set, snapshot_shown) from which the next paint chooses what to show. A one-shot timer,
 * started while painting, ends the display of a snapshot. The cursor must stay between 0 and the
 * length, and the text must stay terminated.
 */
#include "wgt_editbox.h"

#include <cstring>
#include <iterator>

#include "cm_timer.h"
#include "font.h"
#include "im_abstr.h"
#include "os_mem.h"
#include "panel.h"
#include "ucs2.h"

namespace {

EditBoxWidget* E(void* o) { return static_cast<EditBoxWidget*>(o); }

// Works out to 200 ticks.
constexpr std::uint16_t kSnapshotTicks = static_cast<std::uint16_t>(1000 / 5.0);
constexpr std::uint16_t kMaxHidden = 10;

// Notification codes.
enum : std::uint16_t {
    kSubmit = 5, kChanged = 6, kEmptyDelete = 43, kNotEmpty = 44, kRefused = 45, kFull = 46, kNotFull = 47,
    kEmptied = 48,
};

// The parent gets a pointer to the live buffer, not a copy: it follows later edits and ends when
// SetMaximum or Finalize frees the buffer.
void Note(EditBoxWidget* b, std::uint16_t code, OocWord a) { CoreWidget_Report(b, code, a, ooc_ptr(b->text)); }

// One character more than the maximum, for the terminator: a maximum of 10 takes 22 bytes. Zeroing
// makes the new buffer an empty string.
std::uint16_t* NewBuffer(std::uint16_t maximum) {
    const std::size_t bytes = 2u * maximum + 2u;
    auto* p = static_cast<std::uint16_t*>(os_block_alloc(static_cast<std::uint32_t>(bytes)));
    if (p) std::memset(p, 0, bytes);
    return p;
}

// Reports an edit by comparing the new length with the one of the last call, so previous_length
// must be updated last. With a maximum of 10, going from 0 to 1 adds kNotEmpty, from 9 to 10
// kFull, and from 10 to 9 kNotFull. Any edit also ends a snapshot on display.
void Changed(EditBoxWidget* b, const IM_KEY_RECORD* key) {
    b->snapshot_shown = 0;
    Note(b, kChanged, b->length);
    if (b->previous_length == 0 && b->length > 0) Note(b, kNotEmpty, b->length);
    else if (b->length == 0 && key && key->replace == 0) Note(b, kEmptied, 0);
    if (b->length == b->maximum) Note(b, kFull, b->length);
    else if (b->length + 1 == b->maximum && b->length < b->previous_length) Note(b, kNotFull, b->length);
    if (b->length == 0 && b->style.cursor_position == 0) Note(b, kEmptied, 0);
    b->previous_length = b->length;
}

// Two bounds apply: maximum is the size of the buffer, limit a bound that can be set lower while
// the box is in use. A refused character changes nothing but is reported.
bool Insert(EditBoxWidget* b, std::uint16_t c) {
    std::uint16_t& cursor = b->style.cursor_position;
    if (!b->text || b->length >= b->maximum || cursor > b->length || b->length >= b->limit) {
        Note(b, kRefused, b->length);
        return false;
    }
    // Runs from the end so that no character is overwritten before it has moved: "abd" with the
    // cursor at 2 and a new 'c' becomes "abcd", cursor 3.
    for (std::uint16_t i = b->length; i > cursor; --i) b->text[i] = b->text[i - 1];
    b->text[cursor] = c;
    ++cursor;
    ++b->length;
    b->text[b->length] = 0;
    // Tells a masked paint that a character was just typed and may be shown.
    b->full_redraw = 0;
    Changed(b, nullptr);
    return true;
}

// Removes the character before the cursor: "abcd" with the cursor at 2 becomes "acd", cursor 1. An
// empty box reports kEmptyDelete; a cursor at the start of a text does nothing.
bool Delete(EditBoxWidget* b, const IM_KEY_RECORD* key) {
    std::uint16_t& cursor = b->style.cursor_position;
    if (b->length == 0) {
        Note(b, kEmptyDelete, 0);
        return false;
    }
    if (cursor == 0) return false;
    for (std::uint16_t i = cursor; i < b->length; ++i) b->text[i - 1] = b->text[i];
    --b->length;
    --cursor;
    b->text[b->length] = 0;
    Changed(b, key);
    // After a deletion a masked paint must show stars alone, not the character now before the
    // cursor.
    b->full_redraw = 1;
    return true;
}

void ClearText(EditBoxWidget* b) {
    if (b->length == 0) return;
    b->text[0] = 0;
    b->length = 0;
    b->style.cursor_position = 0;
    Changed(b, nullptr);
}

// Null empties the box. Longer text is cut at maximum; limit is not consulted here. The terminator
// is written explicitly because a cut copy need not have one. The text_set flag keeps a masked box
// from revealing the last character of a text that was not typed.
void SetText(EditBoxWidget* b, const std::uint16_t* s) {
    if (!b->text) return;
    std::uint16_t n = 0;
    if (s) {
        ucs2_strncpy(b->text, s, b->maximum);
        while (n < b->maximum && s[n]) ++n;
    }
    b->text[n] = 0;
    b->text[b->maximum] = 0;
    b->length = n;
    b->style.cursor_position = n;
    b->text_set = 1;
    Changed(b, nullptr);
}

// Freezes the present text for display, but only while the cursor is off; with the cursor on it
// drops the snapshot.
void Snapshot(EditBoxWidget* b) {
    b->full_redraw = 1;
    if (b->style.cursor_shown == 0) {
        std::memcpy(b->snapshot, b->text, 2u * b->maximum + 2u);
        b->snapshot_shown = 1;
    } else {
        b->snapshot_shown = 0;
    }
}

// The cursor has length + 1 places and wraps at both ends: with length 3, direction 0 goes from 3
// to 0, any other from 0 to 3.
void Cycle(EditBoxWidget* b, OocWord direction) {
    std::uint16_t& cursor = b->style.cursor_position;
    if (direction == 0) cursor = cursor >= b->length ? 0 : static_cast<std::uint16_t>(cursor + 1);
    else cursor = cursor == 0 ? b->length : static_cast<std::uint16_t>(cursor - 1);
    b->full_redraw = 1;
}

// The old text is lost and no change is reported. Text pointers from earlier reports are invalid
// afterwards.
void SetMaximum(EditBoxWidget* b, std::uint16_t maximum) {
    if (b->text) os_block_dealloc(b->text);
    if (b->snapshot) os_block_dealloc(b->snapshot);
    b->maximum = maximum;
    b->text = NewBuffer(maximum);
    b->snapshot = NewBuffer(maximum);
    b->length = 0;
    b->style.cursor_position = 0;
}

void StartTimer(EditBoxWidget* b) {
    if (b->timer) CM_Timer_Start(b->timer, kSnapshotTicks);
}

const gdi_font_record* FindFont(const EDITBOX_FONT_NAME* name, const char* font, const char* style) {
    const gdi_font_record* f = nullptr;
    if (name) font_find_by_name(name->font, name->style, &f);
    else if (font) font_find_by_name(font, style, &f);
    return f;
}

// Three words of the child entry carry other things than their types say: attributes holds the
// maximum, definition the alignment and slot the font specification. This is why CoreWidget gets
// no attribute list.
OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const auto* e = ooc_as<const PANEL_CHILD_ENTRY>(a2);
    ooc_send_super(&EditBoxWidget_Class.base, o, OOC_CONSTRUCT, e ? e->zone : 0, e ? e->id : 0, 0);
    EditBoxWidget* b = E(o);
    // Starts behind the core part, which the base constructor has just filled.
    std::memset(reinterpret_cast<std::uint8_t*>(b) + sizeof(CoreWidget), 0, sizeof(EditBoxWidget) - sizeof(CoreWidget));
    const auto maximum = static_cast<std::uint16_t>(e ? reinterpret_cast<std::uintptr_t>(e->attributes) : 0);
    b->maximum = b->limit = maximum;
    b->style.alignment = static_cast<std::uint32_t>(e ? reinterpret_cast<std::uintptr_t>(e->definition) : 0);
    b->text = NewBuffer(maximum);
    b->snapshot = NewBuffer(maximum);
    b->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, o);
    const auto* spec = e ? ooc_as<const EDITBOX_FONT_SPEC>(e->slot) : nullptr;
    if (spec) {
        b->style.main_font = FindFont(spec->main, nullptr, nullptr);
        b->style.second_font = spec->second ? FindFont(spec->second, nullptr, nullptr) : nullptr;
        b->style.style_flags = spec->style_flags;
        b->style.cursor_shown = spec->cursor_shown;
    } else {
        b->style.main_font = FindFont(nullptr, "small", "plain");
        b->style.second_font = nullptr;
        b->style.style_flags = 4;
        b->style.cursor_shown = 1;
    }
    b->style.layout_mode = 7;
    b->style.scroll = 0;
    b->ctx = gdi_default_context;
    // Points into the object itself, so an edit box must not be copied or moved in memory.
    b->style.ctx = &b->ctx;
    return ooc_ptr(o);
}

// The timer is deleted along with the buffers, so that no expiry reaches a widget that is gone.
OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    EditBoxWidget* b = E(o);
    if (b->text) os_block_dealloc(b->text);
    if (b->snapshot) os_block_dealloc(b->snapshot);
    b->text = b->snapshot = nullptr;
    if (b->snapshot_shown && b->timer) CM_Timer_Stop(b->timer);
    if (b->timer) CM_Timer_Delete(b->timer);
    b->timer = 0;
    b->snapshot_shown = 0;
    return ooc_send_super(&EditBoxWidget_Class.base, o, id, a1, a2, a3);
}

OocWord OnClear(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ClearText(E(o));
    return 0;
}
OocWord OnDelete(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return Delete(E(o), ooc_as<const IM_KEY_RECORD>(a1)) ? 1 : 0;
}
OocWord OnInsert(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return Insert(E(o), static_cast<std::uint16_t>(a1)) ? 1 : 0;
}
OocWord OnSetText(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SetText(E(o), ooc_as<const std::uint16_t>(a1));
    return 0;
}
// Here the text is the first value of the report; the other notifications carry a number first and
// the text second.
OocWord OnSubmit(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    CoreWidget_Report(o, kSubmit, ooc_ptr(E(o)->text), 0);
    return 0;
}
// The place behind the last character is allowed; anything beyond is refused with 0.
OocWord OnSetCursor(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (a1 > E(o)->length) return 0;
    E(o)->style.cursor_position = static_cast<std::uint16_t>(a1);
    return 1;
}
OocWord OnGetCursor(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return E(o)->style.cursor_position; }

// Serves nine events, told apart by id: on, off and query for the cursor, the hidden and the
// masked display.
OocWord OnFlag(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    EditBoxWidget* b = E(o);
    switch (id) {
    case EDITBOX_CURSOR_SHOW: b->style.cursor_shown = 1; return 0;
    case EDITBOX_CURSOR_HIDE: b->style.cursor_shown = 0; return 0;
    case EDITBOX_CURSOR_QUERY: return b->style.cursor_shown;
    case EDITBOX_HIDDEN_ON: b->hidden = 1; return 0;
    case EDITBOX_HIDDEN_OFF: b->hidden = 0; return 0;
    case EDITBOX_HIDDEN_QUERY: return b->hidden;
    case EDITBOX_MASKED_ON: b->masked = 1; return 0;
    case EDITBOX_MASKED_OFF: b->masked = 0; return 0;
    case EDITBOX_MASKED_QUERY: return b->masked;
    default: return 0;
    }
}

OocWord OnChanged(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Changed(E(o), ooc_as<const IM_KEY_RECORD>(a1));
    return 0;
}
OocWord OnSnapshot(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Snapshot(E(o));
    return 0;
}
OocWord OnCycle(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Cycle(E(o), a1);
    return 0;
}
OocWord OnCursorRight(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    EditBoxWidget* b = E(o);
    b->style.cursor_shown = 1;
    if (b->style.cursor_position < b->length) ++b->style.cursor_position;
    b->full_redraw = 1;
    return 0;
}
OocWord OnCursorLeft(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    EditBoxWidget* b = E(o);
    b->style.cursor_shown = 1;
    if (b->style.cursor_position > 0) --b->style.cursor_position;
    b->full_redraw = 1;
    return 0;
}
// 0 lifts the limit back to maximum. Text already longer is kept, since only Insert looks at the
// limit.
OocWord OnSetLimit(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    EditBoxWidget* b = E(o);
    b->limit = a1 == 0 ? b->maximum : static_cast<std::uint16_t>(a1);
    return b->limit;
}

// The meaning of the second argument depends on the command: a text for 0, a direction for 6, an
// alignment for 7, a maximum for 8.
OocWord OnCommand(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    EditBoxWidget* b = E(o);
    switch (a1) {
    case 0: SetText(b, ooc_as<const std::uint16_t>(a2)); break;
    case 1: b->hidden = 1; break;
    case 2: b->hidden = 0; break;
    case 3: ClearText(b); break;
    case 4: CoreWidget_Report(o, kSubmit, ooc_ptr(b->text), 0); break;
    case 5: Snapshot(b); break;
    case 6: Cycle(b, a2); break;
    case 7: b->style.alignment = static_cast<std::uint32_t>(a2); break;
    case 8: SetMaximum(b, static_cast<std::uint16_t>(a2)); break;
    case 9: b->masked = 1; break;
    case 10: b->masked = 0; break;
    default: break;
    }
    return 0;
}

// Returns 1 for a key it has used and 0 for one it leaves. Any key event, a release too, clears
// text_set, so a masked box may show typed characters again.
OocWord OnKey(void* o, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    EditBoxWidget* b = E(o);
    b->text_set = 0;
    const auto* r = ooc_as<const IM_KEY_RECORD>(a1);
    const auto type = static_cast<std::uint8_t>(a3);
    if (!r || type == KEY_EV_RELEASE) return 0;
    const std::uint16_t k = r->code;
    if (k & 0x0400) return 0;
    if (k == EDITBOX_CLEAR_KEY) {
        b->full_redraw = 1;
        // A press removes one character; holding the key clears the whole text.
        if (type == KEY_EV_PRESS) Delete(b, r);
        else if (type == KEY_EV_LONG || type == KEY_EV_REPEAT) ClearText(b);
        return 1;
    }
    // The phone's own keys (0xE001 to 0xE0FF: soft keys, call key,
    // arrows...) are no characters, whatever the event: held, a soft key
    // would otherwise repeat into the text as a box.
    if (k >= 0xE000 && k <= 0xE0FF) return 0;
    if (k >= 0x20 && k != 0xF002 && k != 0xE802) {
        // The key takes the place of the character before the cursor: "ab" becomes "a", then "ac".
        // Insert runs last, so full_redraw ends at 0 as for any typed character.
        if (r->replace) Delete(b, r);
        Insert(b, k);
        return 1;
    }
    return 0;
}

// The second argument points to a pointer to the answer byte, and either may be null. For the two
// excluded codes nothing is written.
OocWord OnKeyOption(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    if (a1 == 0xE802 || a1 == 0xF002) return 0;
    std::uint8_t* const* out = ooc_as<std::uint8_t* const>(a2);
    const bool clear = a1 == EDITBOX_CLEAR_KEY;
    if (out && *out) **out = clear ? 1 : 0;
    return clear ? 1 : 0;
}

// The record that the sender of the timing event passes in to be filled; its layout must match the
// sender's.
struct KeyTiming {
    std::uint8_t enabled;
    std::uint16_t interval;
    std::uint8_t zero;
};
OocWord OnKeyTiming(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    if (a1 == 0xE802 || a1 == 0xF002) return 0;
    auto* t = ooc_as<KeyTiming>(a2);
    const bool clear = a1 == EDITBOX_CLEAR_KEY;
    if (t) *t = clear ? KeyTiming{1, 8, 0} : KeyTiming{0, 0, 0};
    return clear ? 1 : 0;
}

// The snapshot's time is up. Changed reports kChanged although the text is the same, which lets
// the parent react to the new display.
OocWord OnExpiry(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    E(o)->snapshot_shown = 0;
    Changed(E(o), nullptr);
    return 0;
}

// Draws `s` through OutDev with the box's style.
void DrawText(EditBoxWidget* b, const std::uint16_t* s, OocWord paint) {
    if (OutDev* d = OutDev_get()) ooc_send(d, OUTDEV_TEXT, ooc_ptr(s), paint, ooc_ptr(&b->style));
}

OocWord OnPaint(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    EditBoxWidget* b = E(o);
    b->style.current_font = b->style.main_font;
    std::uint16_t stars[kMaxHidden + 1] = {};
    // Hidden goes before masked. At most 10 stars are drawn, so a text of 14 characters shows 10.
    // The cursor is switched off for this drawing only.
    if (b->hidden) {
        const std::uint16_t n = b->length < kMaxHidden ? b->length : kMaxHidden;
        for (std::uint16_t i = 0; i < n; ++i) stars[i] = u'*';
        const std::uint8_t shown = b->style.cursor_shown;
        b->style.cursor_shown = 0;
        DrawText(b, stars, a1);
        b->style.cursor_shown = shown;
        return a1;
    }
    if (b->masked) {
        auto* masked = static_cast<std::uint16_t*>(os_block_alloc(2u * b->length + 2u));
        // Without memory for the stars nothing is drawn, rather than the text itself.
        if (!masked) return a1;
        for (std::uint16_t i = 0; i < b->length; ++i) masked[i] = u'*';
        masked[b->length] = 0;
        b->style.layout_mode = 8;
        if (b->snapshot_shown || b->text_set) {
            DrawText(b, masked, a1);
            StartTimer(b);
        } else if (!b->full_redraw) {
            const std::uint16_t cursor = b->style.cursor_position;
            // Right after typing, the character before the cursor shows in clear: "1234" with the
            // cursor at 4 is drawn as "***4".
            if (cursor > 0 && cursor <= b->length) masked[cursor - 1] = b->text[cursor - 1];
            const std::uint8_t shown = b->style.cursor_shown;
            b->style.cursor_shown = b->length > 0 ? 1 : 0;
            DrawText(b, masked, a1);
            b->style.cursor_shown = shown;
        } else {
            DrawText(b, masked, a1);
        }
        os_block_dealloc(masked);
        return a1;
    }
    // An empty box is drawn without its cursor here; the flag is set back afterwards because it
    // also records what the user of the box asked for.
    if (!b->full_redraw && b->style.cursor_shown && !b->snapshot_shown) {
        b->style.cursor_shown = b->length > 0 ? 1 : 0;
        DrawText(b, b->text, a1);
        b->style.cursor_shown = 1;
    } else if (b->snapshot_shown) {
        DrawText(b, b->snapshot, a1);
        // Each paint of a snapshot starts the timer, and its expiry returns the box to the live
        // text.
        StartTimer(b);
    } else {
        DrawText(b, b->text, a1);
    }
    return a1;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalize},
    {EDITBOX_CLEAR, OnClear},
    {EDITBOX_DELETE_CHAR, OnDelete},
    {EDITBOX_INSERT_CHAR, OnInsert},
    {EDITBOX_SET_TEXT, OnSetText},
    {EDITBOX_SUBMIT, OnSubmit},
    {EDITBOX_SET_CURSOR, OnSetCursor},
    {EDITBOX_GET_CURSOR, OnGetCursor},
    {EDITBOX_CURSOR_SHOW, OnFlag},
    {EDITBOX_CURSOR_HIDE, OnFlag},
    {EDITBOX_CURSOR_QUERY, OnFlag},
    {EDITBOX_HIDDEN_ON, OnFlag},
    {EDITBOX_HIDDEN_OFF, OnFlag},
    {EDITBOX_HIDDEN_QUERY, OnFlag},
    {WGT_DRAW, OnPaint},
    {EDITBOX_SNAPSHOT, OnSnapshot},
    {WGT_KEY, OnKey},
    {WGT_EVENT, OnCommand},
    {EDITBOX_TEXT_CHANGED, OnChanged},
    {WGT_KEY_OPTION, OnKeyOption},
    {WGT_KEY_TIMING, OnKeyTiming},
    {CM_TIMER_EXPIRY, OnExpiry},
    {EDITBOX_CYCLE_CURSOR, OnCycle},
    {EDITBOX_CURSOR_RIGHT, OnCursorRight},
    {EDITBOX_CURSOR_LEFT, OnCursorLeft},
    {EDITBOX_MASKED_ON, OnFlag},
    {EDITBOX_MASKED_OFF, OnFlag},
    {EDITBOX_MASKED_QUERY, OnFlag},
    {EDITBOX_SET_LIMIT, OnSetLimit},
    {0, nullptr},
};

}  // namespace

// Packs the numbers into pointer fields, from which Construct takes them back. They must not be
// followed as pointers, so such an entry fits the edit box class alone.
PANEL_CHILD_ENTRY editbox_entry(std::uint16_t id, std::uint16_t zone, std::uint16_t maximum, std::uint32_t alignment,
                                const EDITBOX_FONT_SPEC* font) {
    return PANEL_CHILD_ENTRY{id,
                             0,
                             &EditBoxWidget_Class.base,
                             zone,
                             0,
                             reinterpret_cast<const AttrWord*>(static_cast<std::uintptr_t>(maximum)),
                             reinterpret_cast<const PANEL_DEFINITION*>(static_cast<std::uintptr_t>(alignment)),
                             ooc_ptr(font)};
}

// Built directly on CoreWidget, with no default or style lists. With no draw routine and no flags,
// DrawableWidget_Place gives the box an empty rectangle; drawing goes through the WGT_DRAW event
// to OnPaint.
const WidgetClass EditBoxWidget_Class = {
    {&EditBoxWidget_Class.base, &CoreWidget_Class.base, kEvents, static_cast<std::uint16_t>(std::size(kEvents) - 1),
     sizeof(EditBoxWidget), "EditBoxWidget"},
    nullptr, nullptr, 0, 0, nullptr};
