// InpFormIM and its key handler.
#include "im_form.h"

#include <cstring>

#include "cm_timer.h"
#include "font.h"
#include "gdi.h"
#include "layout_selector.h"
#include "os_mem.h"
#include "text.h"
#include "wgt_editor.h"

// Key k's texts: 1904 + 5k letters (lower), 1905 + 5k the digit, 1906 + 5k
// any character (lower), 1907 + 5k any character (upper), 1908 + 5k letters
// (upper). Star and hash rows carry no text.
#define FORM_ROW(k, upper, lower) \
    {static_cast<std::uint16_t>('0' + (k)), TEXT_ID(1904 + 5 * (k) + (upper)), TEXT_ID(1904 + 5 * (k) + (lower))}
// The row with key 0 ends the table; CountRows relies on it.
#define FORM_ROWS(upper, lower)                                                                              \
    FORM_ROW(0, upper, lower), FORM_ROW(1, upper, lower), FORM_ROW(2, upper, lower), FORM_ROW(3, upper, lower), \
        FORM_ROW(4, upper, lower), FORM_ROW(5, upper, lower), FORM_ROW(6, upper, lower),                      \
        FORM_ROW(7, upper, lower), FORM_ROW(8, upper, lower), FORM_ROW(9, upper, lower),                      \
        {'*', nullptr, nullptr}, {'#', nullptr, nullptr}, {0, nullptr, nullptr}

// Offsets 3 and 2 pick the texts for any character: for key 2 these are 1904 + 10 + 3 = 1917
// (upper) and 1916 (lower).
const KeyTextRow form_keys_any[] = {FORM_ROWS(3, 2)};
const KeyTextRow form_keys_letters[] = {FORM_ROWS(4, 0)};
// Both columns name the digit text, 1915 for key 2, so the case makes no difference in this table.
const KeyTextRow form_keys_numeric[] = {FORM_ROWS(1, 1)};

namespace {

InpFormIM* M(void* o) { return static_cast<InpFormIM*>(o); }
InfKEventHandler* K(void* o) { return static_cast<InfKEventHandler*>(o); }

bool IsDigit(std::uint16_t k) { return k >= '0' && k <= '9'; }

// Edits of the key handler carry flag 1.
OocWord Edit(void* im, std::uint8_t op, std::uint16_t ch) { return ooc_send(im, IM_EDIT, op, ch, 1); }

// A position without a table gives null, and UpdatePosition then leaves the key handler on the
// table it has.
const KeyTextRow* TableOf(FormTable t) {
    switch (t) {
    case FORM_TABLE_ANY: return form_keys_any;
    case FORM_TABLE_LETTERS: return form_keys_letters;
    case FORM_TABLE_NUMERIC: return form_keys_numeric;
    default: return nullptr;
    }
}

// ---- The key handler ----

constexpr int kSequenceRoom = 31;  // at most 30 characters

// Fills seq with the characters of the key and returns their number, 0 when it has none. Any case
// value other than 1 counts as lower. The language is read at each call, so a change of it shows
// at the next press.
int Sequence(InfKEventHandler* h, std::uint16_t key, std::uint16_t* seq) {
    return key_sequence(h->table, key, h->case_ == 1, seq, kSequenceRoom, text_current_language);
}

// Moves work out of the key event into Deferred, which runs when the one-shot timer expires. The
// timer is made once and used again; if it cannot be made, the action does not take place.
void StartDeferred(InfKEventHandler* h) {
    if (!h->timer) h->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, h);
    if (h->timer) CM_Timer_Start(h->timer, 1);
}

void Press(InfKEventHandler* h, std::uint16_t k) {
    void* im = h->base.owner;
    // The same digit again while its time-out still runs: the character just typed is replaced by
    // the next of the sequence. A different digit, or the same one after the time-out, starts a
    // new character in the next branch.
    if (IsDigit(k) && k == h->pending && h->tap == 1) {
        // Each repeat gives the user the full time again.
        im_notify(im, ROMAN_KEY_TIMER_STOP);
        im_notify(im, ROMAN_KEY_TIMER_START);
        h->released = 0;
        std::uint16_t seq[kSequenceRoom];
        const int n = Sequence(h, k, seq);
        if (n == 0) return;
        // Steps round the sequence: with n = 4, position 0 goes to 1, and position 3 goes back to
        // 0.
        h->position = static_cast<std::uint16_t>((h->position + 1) % n);
        Edit(im, IM_OP_REPLACE_TYPED, seq[h->position]);
    } else if (IsDigit(k)) {
        // The refresh comes first because it reads the cursor from the editor and sends the
        // handler the state and key table of that position. Without it the sequence below could
        // come from the table of the previous position.
        im_refresh(im);
        // Taken after the refresh, which may have brought a new phase through StateEvent.
        const std::int32_t phase = h->phase;
        // Phase 3 stands while a typed character can still be replaced by a repeat; Draw shows no
        // cursor during it.
        if (phase == 1 || phase == 2) im_phase(im, 3);
        if (phase < 1 || phase > 3) return;
        // The time-out of the previous digit must not end the new character early.
        if (h->tap == 1) im_notify(im, ROMAN_KEY_TIMER_STOP);
        h->pending = k;
        h->released = 0;
        h->tap = 0;
        h->position = 0;
        std::uint16_t seq[kSequenceRoom];
        const int n = Sequence(h, k, seq);
        // The key has no characters here: phase 3 is taken back and nothing is inserted.
        if (n == 0) {
            im_phase(im, 1);
            im_refresh(im);
            return;
        }
        // With a single character there is nothing to step through, so no time-out starts and tap
        // stays 0. Pressing the same digit again then inserts a second character instead of
        // replacing the first.
        if (n == 1) {
            im_phase(im, 1);
        } else {
            im_notify(im, ROMAN_KEY_TIMER_START);
            h->tap = 1;
        }
        // The phase is settled before the insertion because Insert refreshes only in phase 1. A
        // single character therefore moves on to the next position at once, while one of several
        // leaves group and table alone until the time-out, so that repeats use the same sequence.
        Edit(im, IM_OP_INSERT, seq[0]);
    } else if (k == '*') {
        im_refresh(im);
        if (h->phase < 1 || h->phase > 3) return;
        if (h->phase == 3 && h->tap == 1) im_notify(im, ROMAN_KEY_TIMER_STOP);
        // The action of the star key is sent by Deferred, which tells it from the hash key by the
        // pending key set below.
        StartDeferred(h);
        h->pending = '*';
        h->released = 0;
        h->tap = 0;
    } else if (k == '#') {
        im_refresh(im);
        if (h->tap == 1) im_notify(im, ROMAN_KEY_TIMER_STOP);
        if (h->phase == 3) im_phase(im, 1);
        // For the hash key the timer tells a short press from a long one: a release before the
        // time-out changes the case, while a time-out with the key still down asks for the next
        // mode.
        im_notify(im, ROMAN_KEY_TIMER_START);
        h->pending = '#';
        h->released = 0;
        h->tap = 1;
        if (h->phase != 2) im_refresh(im);
    }
}

void Release(InfKEventHandler* h, std::uint16_t k) {
    void* im = h->base.owner;
    // tap is still 1 only when the time-out has not come, so a long press does not change the case
    // as well.
    if (k == '#' && h->tap == 1) {
        im_notify(im, ROMAN_KEY_TIMER_STOP);
        h->pending = '#';
        h->released = 1;
        h->tap = 0;
        // Sends the opposite case: 1 gives 0, anything else gives 1. CaseEvent stores it in the
        // method, and the refresh below returns it to this handler with the state.
        ooc_send1(im, IM_3612, h->case_ != 1 ? 1 : 0);
        im_refresh(im);
    } else if (k == '*') {
        h->pending = '*';
        h->released = 1;
        h->tap = 0;
    } else {
        // tap is left as it is, so a repeat of the digit still replaces the character until the
        // time-out.
        h->pending = k;
        h->released = 1;
    }
}

OocWord KeyEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    InfKEventHandler* h = K(o);
    const auto* r = ooc_as<const IM_KEY_RECORD>(a1);
    // The phase is 0 from construction until the first state arrives, which the refresh in
    // Activate brings; keys before that are dropped.
    if (!r || h->phase == 0) return 0;
    const std::uint16_t k = r->code;
    // Handled before press and release are told apart. With this key pending, a late time-out
    // finds neither a digit nor the hash key and does nothing.
    if (k == KEY_CLEAR) {
        h->pending = KEY_CLEAR;
        h->released = 0;
        h->tap = 1;
        im_notify(h->base.owner, ROMAN_KEY_TIMER_STOP);
        return 0;
    }
    if (a3 == KEY_EV_PRESS) Press(h, k);
    else if (a3 == KEY_EV_RELEASE) Release(h, k);
    return 0;
}

OocWord StateEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (const auto* s = ooc_as<const FORM_STATE>(a1)) {
        K(o)->phase = s->phase;
        K(o)->case_ = s->case_;
        K(o)->group = s->group;
    }
    return 0;
}

// The key time-out (command 9).
OocWord KeyCommand(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    InfKEventHandler* h = K(o);
    void* im = h->base.owner;
    if (IsDigit(h->pending)) {
        // Set before the edit below, because Insert refreshes only in phase 1 and that refresh
        // takes group and table on to the next position.
        im_phase(im, 1);
        // The key was let go in time: the character shown stands, and with tap at 0 the same digit
        // next starts a new character.
        if (h->released) {
            h->tap = 0;
            im_refresh(im);
        } else {
            // A long press: the digit itself where any character may stand;
            // letter and digit positions keep what they hold.
            h->position = 0;
            h->tap = 0;
            if (h->group == 2 || h->group == 4) Edit(im, IM_OP_REPLACE_TYPED, h->pending);
            else im_refresh(im);
        }
    } else if (h->pending == '#' && !h->released) {
        // Cleared so that the release still to come does not change the case.
        h->tap = 0;
        StartDeferred(h);
    }
    return 0;
}

OocWord Deferred(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    InfKEventHandler* h = K(o);
    void* im = h->base.owner;
    // The pending key still tells which press started the timer.
    if (h->pending == '*') {
        ooc_send1(im, IM_SPECIAL, 0);
    } else {
        im_phase(im, 1);
        im_refresh(im);
        im_notify(im, MT_NEXT_MODE);
    }
    return 0;
}

void CountRows(InfKEventHandler* h) {
    h->rows = 0;
    for (const KeyTextRow* r = h->table; r && r->key; ++r) ++h->rows;
}

OocWord SetTable(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* t = ooc_as<const KeyTextRow>(a1);
    // A table is sent at each refresh, mostly the one already in use, so the rows are counted
    // again only on a real change. The place in the sequence is not reset here; Press does that
    // when a new character starts.
    if (t && t != K(o)->table) {
        K(o)->table = t;
        CountRows(K(o));
    }
    return 0;
}

OocWord KeyConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    InfKEventHandler* h = K(o);
    h->base.owner = ooc_as<void>(a2);
    h->table = ooc_as<const KeyTextRow>(a3);
    h->row = 0;
    h->position = 0;
    // No key pending and released set: a time-out before the first key has no effect.
    h->pending = KEY_NONE;
    h->released = 1;
    h->tap = 0;
    h->case_ = 1;
    h->phase = 0;
    h->group = 0;
    h->timer = 0;  // made when first needed
    CountRows(h);
    return ooc_ptr(o);
}

const OocEvent kKeyEvents[] = {
    {OOC_CONSTRUCT, KeyConstruct}, {OOC_FINALIZE, im_key_handler_finalize<InfKEventHandler>},
    {EH_KEY, KeyEvent},            {EH_STATE, StateEvent},
    {EH_COMMAND, KeyCommand},      {FORM_SET_TABLE, SetTable},
    {CM_TIMER_EXPIRY, Deferred},   {0, nullptr},
};

// ---- InpFormIM ----

FormMask MaskOf(const InpFormIM* m) {
    // Shares the buffers of the method instead of copying them, so the result is good only until
    // the next FreeMask.
    return FormMask{m->template_units, m->kinds, m->entries, m->positions, m->last_kind, m->last_entry};
}

// Leaves the state of a method without a format. The pointers are cleared, so a second call does
// no harm; ParseMask calls it before each new format and Finalize at the end.
void FreeMask(InpFormIM* m) {
    if (m->template_units) os_block_dealloc(m->template_units);
    if (m->kinds) os_block_dealloc(m->kinds);
    m->template_units = m->kinds = nullptr;
    m->positions = 0;
    m->entries = 0;
    m->last_kind = -1;
    m->last_entry = 0;
}

// The format read from the owner, parsed into template and kinds. Without a
// format, or when there is no room for it, the method has no positions.
void ParseMask(InpFormIM* m) {
    FreeMask(m);
    std::size_t length = 0;
    if (m->form)
        while (m->form[length]) ++length;
    // Two bytes for each unit and room for two more units, which the zero fill turns into the
    // terminator. A format of 10 units takes 24 bytes; a missing one still takes 4.
    const std::size_t bytes = length * 2 + 4;
    m->template_units = static_cast<char16_t*>(os_block_alloc(bytes));
    m->kinds = static_cast<char16_t*>(os_block_alloc(bytes));
    // One of the two may have been allocated; FreeMask gives it back and leaves no positions.
    if (!m->template_units || !m->kinds) {
        FreeMask(m);
        return;
    }
    std::memset(m->template_units, 0, bytes);
    std::memset(m->kinds, 0, bytes);
    FormMask mask{m->template_units, m->kinds, 0, 0, -1, 0};
    form_mask_parse(m->form, length, &mask);
    m->entries = mask.entries;
    // The field has 8 bits. A count of 300 becomes 255; a plain cast would give 44, and 256 would
    // become 0, which means no input positions at all.
    m->positions = static_cast<std::uint8_t>(mask.positions > 255 ? 255 : mask.positions);
    m->last_kind = mask.last_kind;
    m->last_entry = mask.last_entry;
    // The record points into template_units and does not own it, so it is of use only as long as
    // that buffer lives.
    m->mask_record = txl_template{static_cast<std::uint8_t>(mask.entries > FORM_MAX_ENTRIES ? FORM_MAX_ENTRIES : mask.entries),
                                  m->positions, reinterpret_cast<const txl_char*>(m->template_units)};
}

void DeleteView(InpFormIM* m) {
    if (m->view) txl_view_destroy(m->view);
    m->view = nullptr;
    // The base class holds the same view, so its pointer has to go with it.
    m->base.layout = nullptr;
}

// The layout of the method: the first entry of the layout selector's
// table for the method's zone. Its key is the layout the method selects;
// its attribute list (the margins among them) goes to the method. Without
// a table the method stays on the default layout, key 0.
void SelectLayout(InpFormIM* m) {
    AbstrIM* im = &m->base;
    m->layout_key = 0;
    if (!im->selector) return;
    // Zeroed, so that a selector without a table for this zone leaves entry null and the key at 0.
    LAYOUT_SELECTOR_INFO info{};
    info.zone = im->base.core.zone;
    ooc_send2(im->selector, PM_LAYOUTSELECTOR_GETFIRST, 0, ooc_ptr(&info));
    const LAYOUT_SELECTOR_ENTRY* e = info.entry;
    if (!e || e->layout_id == 0) return;
    m->layout_key = e->key;
    if (e->attributes) ooc_send1(m, WGT_SET_ATTRIBUTES, ooc_ptr(e->attributes));
}

// The selected layout applied again; the default layout shows the label.
void RefreshLayout(InpFormIM* m) {
    AbstrIM* im = &m->base;
    if (im->selector) ooc_send2(im->selector, PM_LAYOUTSELECTOR_SELECT, 0, m->layout_key);
    if (m->layout_key == 0) InputLabel_Show(im, 2, static_cast<std::uint16_t>(im->attr_302d), 161);
}

// The order top, bottom, left, right is shared by the comparison in Draw and by the view, which
// gets the array as it stands.
void Margins(const InpFormIM* m, std::uint8_t out[4]) {
    const DrawableWidget& d = m->base.base;
    out[0] = d.margin_top;
    out[1] = d.margin_bottom;
    out[2] = d.margin_left;
    out[3] = d.margin_right;
}

// The form view over the editor's text inside the mask; a method without
// input positions shows the typed text in an editing view. `area` is the
// widget's rectangle less the margins; a frame of type 2 takes 4 more of
// the text's width and height. The view clears the margins around the text
// when it draws.
bool MakeView(InpFormIM* m, const WIDGET_RECT& area) {
    AbstrIM* im = &m->base;
    if (!im->editor) return false;
    const int frame = im->base.border_id == 2 ? 4 : 0;
    WIDGET_RECT text = area;
    // Stops at 0 because the fields are unsigned: with a frame of 4, a width of 100 gives 96,
    // while a width of 3 gives 0 instead of wrapping to a huge value.
    text.width = static_cast<std::uint16_t>(area.width > frame ? area.width - frame : 0);
    text.height = static_cast<std::uint8_t>(area.height > frame ? area.height - frame : 0);
    // mask_record is used only when this test finds positions and a template.
    if (m->positions == 0 || !m->template_units) {
        m->view = im_editing_view_new(im, text, nullptr);
    } else {
        const gdi_font_record* font = im_view_font(im);
        // No view is made without a font; Draw then paints no content and tries again at the next
        // paint.
        if (!font) return false;
        const txl_geometry geometry = im_view_geometry(im, font, text);
        m->view = txl_view_new_form(font, im->font.flags, im->editor->buffer, &geometry, 8, &m->mask_record);
        if (m->view) {
            txl_view_control(m->view, 3, text.height, nullptr);
            txl_view_control(m->view, 4, text.width, nullptr);
        }
    }
    Margins(m, m->view_margins);
    if (m->view) txl_view_control(m->view, 30, 1, m->view_margins);
    // Keeps the full area and not the text rectangle, since Draw compares it with the rectangle of
    // the next paint.
    m->view_rect = area;
    im->layout = m->view;
    return m->view != nullptr;
}

// Draw returns a pointer to this, so it has to outlive the call. It is shared by all widgets of
// the class and holds the rectangle of the latest draw only.
WIDGET_RECT g_drawn;
OocWord Draw(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    InpFormIM* m = M(o);
    const auto* rect = ooc_as<const WIDGET_RECT>(a1);
    if (!rect) return 0;
    g_drawn = *rect;
    // The paint record is the widget's rectangle less its margins: the
    // drawable paint takes them off before it asks for the content. The
    // view is made for that size and made again when the size or the
    // margins change.
    const WIDGET_RECT& area = *rect;
    std::uint8_t margins[4];
    Margins(m, margins);
    // Only size and margins count. A widget that has merely moved keeps its view, as the position
    // goes to im_view_draw with each paint.
    if (m->view && (area.width != m->view_rect.width || area.height != m->view_rect.height ||
                    std::memcmp(margins, m->view_margins, sizeof margins) != 0))
        DeleteView(m);
    if (!m->view && !MakeView(m, area)) return ooc_ptr(&g_drawn);
    im_view_draw(m->view, m->base.base, area);
    // No cursor while a character is still being chosen, nor in the dark half of the blink.
    // Without input positions the view is the plain editing view and gets a caret, otherwise a
    // bar.
    if (m->phase != 3 && m->cursor_phase && m->base.attr_c052) {
        if (m->positions == 0) im_draw_caret(&m->base, m->view);
        else im_draw_bar_cursor(&m->base, m->view);
    }
    return ooc_ptr(&g_drawn);
}

// Group, case and key table follow the position under the cursor.
void UpdatePosition(InpFormIM* m) {
    m->previous_group = m->group;
    // A case chosen by the user holds for its position only. After a hash press at cursor 3, a
    // refresh at 3 still finds case_kept set; one at 4 clears it, and the mask decides again.
    if (m->cursor != m->last_cursor) {
        m->case_kept = 0;
        m->last_cursor = m->cursor;
    }
    const FormMask mask = MaskOf(m);
    // Turns the start value 255 into lower case for the lookup.
    const std::uint8_t current_case = m->case_ == 1 ? 1 : 0;
    const FormPosition p = form_position(mask, m->cursor, &m->case_kept, static_cast<std::uint8_t>(m->group), current_case);
    m->group = p.group;
    // A position without a table keeps the case as it was, so passing over it does not lose the
    // case; a method with no positions at all takes the one returned.
    if (p.table != FORM_TABLE_NONE || mask.positions == 0) m->case_ = p.upper;
    const FORM_STATE state{m->phase, m->case_, m->group};
    if (m->key_handler) {
        ooc_send1(m->key_handler, EH_STATE, ooc_ptr(&state));
        if (const KeyTextRow* t = TableOf(p.table)) ooc_send1(m->key_handler, FORM_SET_TABLE, ooc_ptr(t));
    }
}

OocWord RefreshEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    InpFormIM* m = M(o);
    AbstrIM* im = &m->base;
    // The cursor has to be read before UpdatePosition, which compares it with the last one and
    // looks up the mask there.
    if (im->editor) {
        std::uint16_t p = 0;
        ooc_send2(im->editor, VE_MOVE_CURSOR, VE_OP_READ, ooc_ptr(&p));
        m->cursor = p;
    }
    UpdatePosition(m);
    InputIndicator_Show(im, form_indicator_image(m->group, m->case_ == 1), 1);
    m->indicator_shown = 1;
    const bool empty = im_editor_empty(im);
    if (m->clear_handler) {
        // Phase 2 stands for an empty text. If text has come in meanwhile, the clear key's handler
        // is told 1, and an empty text is always reported as 2; m->phase itself is not changed
        // here.
        const std::int32_t phase = (m->phase == 2 && !empty) ? 1 : m->phase;
        ooc_send(m->clear_handler, EH_STATE, 0, 0, empty ? 2 : static_cast<OocWord>(phase));
    }
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    InpFormIM* m = M(o);
    // Has to come before the base call: CreateHandlers makes a handler only where the pointer is
    // null, and clearing the pointers afterwards would lose the handlers just made.
    m->key_handler = m->clear_handler = nullptr;  // the base's construction makes them
    ooc_send_super(&InpFormIM_Class.base, o, id, a1, a2, a3);
    m->form = nullptr;
    m->template_units = m->kinds = nullptr;
    m->phase = m->phase_at_activation = 0;
    m->group = m->previous_group = 0;
    // Neither 0 nor 1, so Finalize leaves the editor's flags alone if no case was ever settled.
    m->case_ = 255;
    m->last_kind = -1;
    m->last_entry = 0;
    m->last_cursor = 0;
    m->cursor = 0;
    m->cursor_phase = 1;
    m->indicator_shown = 0;
    m->case_kept = 0;
    m->positions = 0;
    m->entries = 0;
    m->mask_record = txl_template{0, 0, nullptr};
    m->view = nullptr;
    m->view_rect = WIDGET_RECT{};
    m->layout_key = 0;
    std::memset(m->view_margins, 0, sizeof m->view_margins);
    return ooc_ptr(o);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    InpFormIM* m = M(o);
    if (m->base.editor) {
        // Leaves the last case with the editor, which outlasts this method.
        if (m->case_ == 0 || m->case_ == 1) ooc_send1(m->base.editor, VE_FLAGS, static_cast<OocWord>(m->case_));
        ooc_send2(m->base.editor, VE_MOVE_CURSOR, VE_OP_WRAP_OFF, 0);
    }
    InputIndicator_Hide(&m->base);
    SecondIndicator_Hide(&m->base);
    // The view goes before the mask, because a form view was made from the record that points into
    // the mask's buffer.
    DeleteView(m);
    FreeMask(m);
    return ooc_send_super(&InpFormIM_Class.base, o, id, a1, a2, a3);
}

OocWord CreateHandlers(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    InpFormIM* m = M(o);
    // The tests make a repeated event harmless: existing handlers are kept, not replaced.
    if (!m->key_handler) m->key_handler = ooc_new(&InfKEventHandler_Class, nullptr, ooc_ptr(o), ooc_ptr(form_keys_any));
    if (!m->clear_handler) m->clear_handler = ooc_new(&RomanSKEH_Class, nullptr, ooc_ptr(o), 0);
    return 0;
}

OocWord Activate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&InpFormIM_Class.base, o, id, a1, a2, a3);
    InpFormIM* m = M(o);
    AbstrIM* im = &m->base;
    void* panel = im_editor_panel(im);
    // Only the pointer is stored; the format text stays with its owner and is not freed here.
    m->form = panel ? ooc_as<const char16_t>(ooc_send1(panel, WGT_GET_ATTRIBUTE, ATTR_FORM_FORMAT)) : nullptr;
    im->font.input[0] = 0;  // the layout is never fixed here
    InputLabel_Show(im, 1, static_cast<std::uint16_t>(im->attr_302d), 161);
    if (widget_attribute(o, ATTR_ROMAN_WRAP) == 1 && im->editor)
        ooc_send2(im->editor, VE_MOVE_CURSOR, VE_OP_WRAP_ON, 0);
    ParseMask(m);
    DeleteView(m);
    SelectLayout(m);
    RefreshLayout(m);
    SecondIndicator_Show(im, 0, 2);
    m->phase = im_editor_empty(im) ? 2 : 1;
    m->phase_at_activation = m->phase;
    im->sub[0] = 1;
    // Brings the handler its first state with a phase other than 0, from which point KeyEvent
    // accepts keys.
    im_refresh(o);
    return 0;
}

OocWord Key(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    InpFormIM* m = M(o);
    IM_KEY_RECORD r;
    OocWord taken;
    // On false the key is already dealt with, and taken holds the result to return.
    if (!im_key_record(&m->base, a1, &r, &taken)) return taken;
    const std::uint16_t k = r.code;
    bool to_handler = false;
    if (IsDigit(k)) to_handler = true;
    else if (k == KEY_UP || k == KEY_DOWN || k == KEY_SELECT) return 1;
    else if (k == '#') to_handler = m->group == 4 || m->group == 0;
    else if (k == '*') to_handler = m->group != 1;
    if (!to_handler) return 0;
    if (m->key_handler) ooc_send(m->key_handler, EH_KEY, ooc_ptr(&r), a2, a3);
    return 1;
}

OocWord ClearKeyEvent(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    InpFormIM* m = M(o);
    if (!im_clear_key_start(m, a1, a2)) return 0;
    const IM_KEY_RECORD r{0, 0, static_cast<std::uint16_t>(a1)};
    // The key's event kind arrives in a2 here and has to go on as the third argument, where
    // KeyEvent looks for it.
    if (m->key_handler) ooc_send(m->key_handler, EH_KEY, ooc_ptr(&r), 0, a2);
    return 0;
}

OocWord ClearEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // Phase and group are set before the edit, so whatever the deletion sets off already finds the
    // state of an empty text.
    M(o)->phase = 2;
    M(o)->group = 0;
    ooc_send(o, IM_EDIT, IM_OP_CLEAR, 0, 0);
    return 0;
}

OocWord SetTextEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    InpFormIM* m = M(o);
    ooc_send_super(&InpFormIM_Class.base, o, id, a1, a2, a3);
    // No text gives phase 2. A new text in phase 2 gives 1, provided the editor really holds
    // something afterwards; in the other phases a new text leaves the phase alone.
    if (a1 == 0 || m->phase == 2) m->phase = (a1 && !im_editor_empty(&m->base)) ? 1 : 2;
    m->group = 0;
    im_refresh(o);
    return 0;
}

// Insertions go straight to the editor, without direction marks.
OocWord Insert(InpFormIM* m, std::uint16_t ch) {
    AbstrIM* im = &m->base;
    if (!im->editor) return TXL_NOTHING;
    const txl_char c = ch;
    const OocWord status = ooc_send2(im->editor, VE_EDIT, VE_OP_INSERT, ooc_ptr(&c));
    // A status of 128 or more means that the character did not go in. EditEvent reads room to
    // decide on replacing and on ending the choice of a character.
    im->room = status < 128 ? 1 : 0;
    if (m->phase == 1) {
        // A refresh also informs the clear key's handler; in the other phases that is done
        // directly below, without touching group and table.
        im_refresh(m);
    } else if (m->clear_handler) {
        const bool empty = im_editor_empty(im);
        const std::int32_t phase = (m->phase == 2 && !empty) ? 1 : m->phase;
        ooc_send(m->clear_handler, EH_STATE, 0, 0, empty ? 2 : static_cast<OocWord>(phase));
    }
    ooc_send0(m, IM_LENGTH_REPORT);
    return status;
}

OocWord EditEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    InpFormIM* m = M(o);
    AbstrIM* im = &m->base;
    OocWord status = TXL_NOTHING;
    switch (a1) {
    case IM_OP_REPLACE_TYPED:
        // Replacing is a deletion followed by an insertion. With room at 0 the last character
        // never went in, and the deletion would take away the one before it.
        if (im->room == 1 && im->editor) {
            ooc_send2(im->editor, VE_EDIT, VE_OP_DELETE, 0);
            status = Insert(m, static_cast<std::uint16_t>(a2));
        }
        break;
    case IM_OP_INSERT: status = Insert(m, static_cast<std::uint16_t>(a2)); break;
    case IM_OP_DELETE:
    case IM_OP_CLEAR: status = ooc_send_super(&InpFormIM_Class.base, o, id, a1, a2, a3); break;
    default: break;
    }
    // Nothing was typed that a repeat could replace, so phase 3 is ended at once.
    if (im->room == 0) {
        m->phase = 1;
        im_refresh(o);
    }
    return status;
}

OocWord NavigateEvent(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    // Only the direction is passed on; the other two arguments are fixed at 1 and 0, whatever the
    // sender gave.
    return ooc_send_super(&InpFormIM_Class.base, o, id, a1, 1, 0);
}

OocWord CommandEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    InpFormIM* m = M(o);
    if (a1 == MT_TIMER_KEY) {
        // The time-out started by the key handler's notifications comes back here and goes on to
        // KeyCommand.
        if (m->key_handler) ooc_send1(m->key_handler, EH_COMMAND, a1);
    } else if (a1 == MT_TIMER_CLEAR || a1 == MT_TIMER_BLINK || a1 == MT_TIMER_REPEAT || a1 == MT_TIMER_ACCEL) {
        im_common_command(&m->base, &m->cursor_phase, a1, IM_OP_DELETE);
    }
    if (a1 != 16) RefreshLayout(m);  // 16 leaves everything as it is
    return 0;
}

OocWord ExchangeEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // Ends a character still being chosen before the text is exchanged.
    M(o)->phase = 1;
    ooc_send_super(&InpFormIM_Class.base, o, id, a1, a2, a3);
    im_refresh(o);
    return 0;
}

OocWord PhaseEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // Changes the method's phase only; the key handler keeps its copy until the next refresh sends
    // the state.
    M(o)->phase = static_cast<std::int32_t>(a1);
    return 0;
}

OocWord CaseEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    InpFormIM* m = M(o);
    // Only a real change marks the case as chosen by the user, which keeps the next refresh at the
    // same cursor from undoing it.
    if (static_cast<std::int32_t>(a1) != m->case_) {
        m->case_ = static_cast<std::int32_t>(a1);
        m->case_kept = 1;
    }
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalize},
    {IM_CREATE_HANDLERS, CreateHandlers},
    {IM_DELETE_HANDLERS, im_delete_handlers_event<InpFormIM>},
    {IM_ACTIVATE, Activate},
    {WGT_KEY, Key},
    {ROMAN_CLEAR_KEY, ClearKeyEvent},
    {IM_REFRESH, RefreshEvent},
    {IM_CLEAR, ClearEvent},
    {IM_SET_TEXT, SetTextEvent},
    {IM_EDIT, EditEvent},
    {IM_NAVIGATE, NavigateEvent},
    {IM_COMMAND, CommandEvent},
    {IM_EXCHANGE, ExchangeEvent},
    {IM_PHASE, PhaseEvent},
    {IM_3603, im_label_event<InpFormIM>},
    {IM_3612, CaseEvent},
    {WGT_DRAW, Draw},
    {0, nullptr},
};

}  // namespace

// Groups 1 and 5 have one image for both cases. Groups 2 to 4 follow the case: group 3 gives
// 0x80000002 in upper and 0x80000004 in lower. Group 0 and any other value take the default.
std::uint32_t form_indicator_image(std::int32_t group, std::int32_t upper) {
    switch (group) {
    case 1:
    case 5: return 0x80000003;
    case 2:
    case 3:
    case 4: return upper ? 0x80000002 : 0x80000004;
    default: return 0x80000028;
    }
}

// The 18 counts the rows of kEvents without the closing zero row, as the 7 below does for
// kKeyEvents; a row added to either table needs its count raised.
const WidgetClass InpFormIM_Class = {
    {&InpFormIM_Class.base, &AbstrIM_Class.base, kEvents, 18, sizeof(InpFormIM), "InpFormIM"},
    nullptr, Draw, 0, 4, DrawableWidget_styles};
const OocClass InfKEventHandler_Class = {&InfKEventHandler_Class, &EventHandler_Class, kKeyEvents, 7,
                                         sizeof(InfKEventHandler), "InfKEventHandler"};
