// "New Nalvo Numeric Mode" and its key and clear handlers.
#include "im_numeric.h"

#include <cstring>

#include "cm_timer.h"
#include "os_mem.h"
#include "text.h"
#include "txl.h"
#include "wgt_editor.h"
#include "wgt_label.h"
#include "wgt_misc.h"

namespace {

const std::uint16_t kD[10][2] = {{'0', 0}, {'1', 0}, {'2', 0}, {'3', 0}, {'4', 0},
                                 {'5', 0}, {'6', 0}, {'7', 0}, {'8', 0}, {'9', 0}};
const std::uint16_t kStarPhone[] = {'*', '+', 'p', 'w', 0};
const std::uint16_t kStar[] = {'*', 0};
const std::uint16_t kHash[] = {'#', 0};

#define NUM_DIGIT_ROWS                                                                                       \
    {'0', kD[0], nullptr}, {'1', kD[1], nullptr}, {'2', kD[2], nullptr}, {'3', kD[3], nullptr},                \
        {'4', kD[4], nullptr}, {'5', kD[5], nullptr}, {'6', kD[6], nullptr}, {'7', kD[7], nullptr},            \
        {'8', kD[8], nullptr}, {'9', kD[9], nullptr}

NalvoNumericIM* N(void* o) { return static_cast<NalvoNumericIM*>(o); }
PlainNumericKeyHandler* K(void* o) { return static_cast<PlainNumericKeyHandler*>(o); }
PlainNumericSKEH* S(void* o) { return static_cast<PlainNumericSKEH*>(o); }

bool IsDigit(std::uint16_t k) { return k >= '0' && k <= '9'; }
bool IsNavigation(std::uint16_t k) { return k == KEY_UP || k == KEY_DOWN || k == KEY_LEFT || k == KEY_RIGHT; }

const KeyTextRow* TableOf(std::uint32_t sub_mode) {
    if (sub_mode == 9) return numeric_phone;
    if (sub_mode == 12) return numeric_star_hash;
    return numeric_digits;
}

// ---- The key handler ----

void StartDeferred(PlainNumericKeyHandler* h) {
    if (!h->timer) h->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, h);
    if (h->timer) CM_Timer_Start(h->timer, 1);
}

OocWord KeyConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    PlainNumericKeyHandler* h = K(o);
    h->base.owner = ooc_as<void>(a2);
    h->table = ooc_as<const KeyTextRow>(a3);
    h->phase = static_cast<std::int32_t>(ooc_send0(h->base.owner, NUM_PHASE_QUERY));
    h->timer = 0;  // made when first needed
    h->row = h->last_key = 0;
    h->hash_held = 0;
    h->rows = 0;
    for (const KeyTextRow* r = h->table; r && r->key; ++r) ++h->rows;
    return ooc_ptr(o);
}

OocWord KeyChar(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    PlainNumericKeyHandler* h = K(o);
    for (std::uint16_t i = 0; i < h->rows; ++i) {
        if (h->table[i].key == h->last_key) {
            h->row = i;
            return h->table[i].text1 ? h->table[i].text1[0] : 0;
        }
    }
    return 0;
}

OocWord KeyEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    PlainNumericKeyHandler* h = K(o);
    auto* im = static_cast<AbstrIM*>(h->base.owner);
    const auto* r = ooc_as<const IM_KEY_RECORD>(a1);
    if (!r) return 0;
    const std::uint16_t k = r->code;
    if (a3 == KEY_EV_PRESS) {
        h->last_key = k;
        if (k == '*' && im->sub_mode != 9) StartDeferred(h);
        if (k == '#') {
            im_notify(im, MT_KEY_TIMER_START);
            h->hash_held = 1;
        }
        if (h->phase == 1) ooc_send1(im, IM_PHASE, 4);
        const auto ch = static_cast<std::uint16_t>(ooc_send0(o, NUM_KEY_CHAR));
        if (ch) ooc_send(im, IM_EDIT, IM_OP_INSERT, ch, 0);
    } else if (a3 == KEY_EV_RELEASE && h->hash_held) {
        im_notify(im, MT_KEY_TIMER_STOP);
        h->hash_held = 0;
    }
    return 0;
}

OocWord KeyState(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    K(o)->phase = static_cast<std::int32_t>(a1);
    return 0;
}

OocWord KeyLongHash(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    K(o)->hash_held = 0;
    StartDeferred(K(o));
    return 0;
}

OocWord KeyDeferred(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    PlainNumericKeyHandler* h = K(o);
    if (h->last_key == '*') ooc_send0(h->base.owner, IM_SPECIAL);
    else im_notify(h->base.owner, MT_NEXT_MODE);
    return 0;
}

const OocEvent kKeyEvents[] = {
    {OOC_CONSTRUCT, KeyConstruct}, {OOC_FINALIZE, im_key_handler_finalize<PlainNumericKeyHandler>},
    {EH_KEY, KeyEvent}, {NUM_KEY_CHAR, KeyChar}, {EH_STATE, KeyState}, {EH_COMMAND, KeyLongHash},
    {CM_TIMER_EXPIRY, KeyDeferred}, {0, nullptr},
};

// ---- The clear key ----

const std::uint16_t kClearLabel = 2734;

OocWord ClearConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    S(o)->base.owner = ooc_as<void>(a2);
    S(o)->state = 1;
    S(o)->clear_held = 0;
    S(o)->shown = 0;
    return ooc_ptr(o);
}

OocWord ClearKey(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    PlainNumericSKEH* c = S(o);
    void* im = c->base.owner;
    if (a1 != KEY_CLEAR) return 0;
    if (a2 == KEY_EV_PRESS) {
        im_notify(im, MT_CLEAR_TIMER_START);
        c->clear_held = 1;
        ooc_send(im, IM_EDIT, IM_OP_DELETE, 0, 0);
    } else if (a2 == KEY_EV_RELEASE) {
        im_notify(im, MT_CLEAR_TIMER_STOP);
        c->clear_held = 0;
    }
    return 0;
}

OocWord ClearState(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    PlainNumericSKEH* c = S(o);
    const auto s = static_cast<std::int32_t>(a1);
    const std::int32_t a = c->state;
    if (s == 2 && a != 2) plain_numeric_clear_key_remove(c);
    else if ((s == 3 && a != 3) || (s == 1 && a != 1)) plain_numeric_clear_key_show(c);
    c->state = s;
    return 0;
}

const OocEvent kClearEvents[] = {
    {OOC_CONSTRUCT, ClearConstruct}, {EH_KEY, ClearKey}, {EH_STATE, ClearState}, {0, nullptr},
};

// ---- The method ----

// Sub-modes whose text stays on fixed lines.
bool FixedLines(std::uint32_t sub_mode) { return sub_mode == 10 || sub_mode == 11 || sub_mode == 12; }

void DeleteView(NalvoNumericIM* m) {
    if (m->view) txl_view_destroy(m->view);
    m->view = nullptr;
    m->base.layout = nullptr;
}

// The method's layout object over the editor's text in `area`: fixed lines
// for the sub-modes 10, 11 and 12, else the editing view. With the method's
// 0xC058 its cursor steps wrap at the ends as the editor's do.
bool MakeView(NalvoNumericIM* m, const WIDGET_RECT& area) {
    AbstrIM* im = &m->base;
    if (!im->editor) return false;
    if (FixedLines(im->sub_mode)) {
        const gdi_font_record* font = im_view_font(im);
        if (!font) return false;
        const txl_geometry geometry = im_view_geometry(im, font, area);
        m->view = txl_view_new_fixed(font, im->font.flags, im->editor->buffer, &geometry, 8);
        if (m->view) txl_view_control(m->view, 3, area.height, nullptr);
    } else {
        m->view = im_editing_view_new(im, area, nullptr);
    }
    if (!m->view) return false;
    if (widget_attribute(m, 0xC058) == 1) txl_view_control(m->view, 34, 1, nullptr);
    m->view_rect = area;
    im->layout = m->view;
    return true;
}

// The text in the paint rectangle (inside the margins); the blink restarts
// and, in its shown phase and when the cursor is enabled, the cursor is
// drawn white on black after the character at the cursor.
WIDGET_RECT g_drawn;
OocWord Draw(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    NalvoNumericIM* m = N(o);
    const auto* rect = ooc_as<const WIDGET_RECT>(a1);
    if (!rect) return 0;
    g_drawn = *rect;
    if (!im_paint_view(m, *rect, DeleteView, MakeView)) return ooc_ptr(&g_drawn);
    im_notify(o, MT_BLINK_START);
    if (m->cursor_phase && m->base.attr_c052) {
        if (FixedLines(m->base.sub_mode)) im_draw_bar_cursor(&m->base, m->view);
        else im_draw_caret(&m->base, m->view);
    }
    return ooc_ptr(&g_drawn);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&NalvoNumericIM_Class.base, o, id, a1, a2, a3);
    NalvoNumericIM* m = N(o);
    m->phase = 1;
    m->cursor_phase = 0;
    m->indicators_shown = 0;
    m->key_handler = m->reserved = nullptr;
    m->view = nullptr;
    m->view_rect = WIDGET_RECT{};
    m->options = static_cast<std::uint8_t*>(os_block_alloc(22));
    std::memset(m->options, 0, 22);
    return ooc_ptr(o);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    NalvoNumericIM* m = N(o);
    if (m->indicators_shown) {
        InputIndicator_Hide(&m->base);
        SecondIndicator_Hide(&m->base);
    }
    if (m->options) os_block_dealloc(m->options);
    m->options = nullptr;
    if (m->base.editor_type == 9) im_remove_empty_child(&m->base);
    DeleteView(m);
    if (m->base.editor) ooc_send2(m->base.editor, VE_MOVE_CURSOR, VE_OP_WRAP_OFF, 0);
    return ooc_send_super(&NalvoNumericIM_Class.base, o, id, a1, a2, a3);
}

OocWord Activate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&NalvoNumericIM_Class.base, o, id, a1, a2, a3);
    NalvoNumericIM* m = N(o);
    AbstrIM* im = &m->base;
    if (!m->key_handler)
        m->key_handler = ooc_new(&PlainNumericKeyHandler_Class, nullptr, ooc_ptr(o), ooc_ptr(TableOf(im->sub_mode)));
    m->reserved = nullptr;
    if (im->sub_mode == 10 || im->sub_mode == 12) im->font.input[0] = 0;
    InputLabel_Show(im, 1, static_cast<std::uint16_t>(im->attr_302d), 161);
    if (im_panel_attribute(im, 0xC05B) == 1) m->options[7] = 1;
    if (im->editor_type == 9) im_add_empty_child(im);
    if (widget_attribute(o, 0xC058) == 1 && im->editor) ooc_send2(im->editor, VE_MOVE_CURSOR, VE_OP_WRAP_ON, 0);
    SecondIndicator_Show(im, 0, 2);
    if (im->sub_mode != 10) InputIndicator_Show(im, 0x80000003, 1);
    m->indicators_shown = 1;
    m->phase = im_editor_empty(im) ? 2 : 3;
    im->sub[0] = 1;
    im_refresh(o);
    return 0;
}

OocWord ClearEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&NalvoNumericIM_Class.base, o, id, a1, a2, a3);
    N(o)->phase = 2;
    im_refresh(o);
    return 0;
}

OocWord SetTextEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&NalvoNumericIM_Class.base, o, id, a1, a2, a3);
    const auto* text = ooc_as<const std::uint16_t>(a1);
    if (N(o)->phase == 1 && text && text[0]) N(o)->phase = 3;
    im_refresh(o);
    return 0;
}

OocWord NotifyEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    if (N(o)->base.sub_mode == 9 && a1 == MT_NEXT_MODE) ooc_send(o, IM_EDIT, IM_OP_DELETE, 0, 0);
    return ooc_send_super(&NalvoNumericIM_Class.base, o, id, a1, a2, a3);
}

OocWord RefreshEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    NalvoNumericIM* m = N(o);
    m->phase = im_editor_empty(&m->base) ? 2 : 3;
    im_report_phase(o, m->key_handler, m->clear_handler, m->phase);
    return 0;
}

OocWord CommandEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    NalvoNumericIM* m = N(o);
    switch (a1) {
    case MT_TIMER_KEY:
        if (m->key_handler) ooc_send0(m->key_handler, EH_COMMAND);
        break;
    default:
        im_common_command(&m->base, &m->cursor_phase, a1, IM_OP_DELETE);
        break;
    }
    return 0;
}

OocWord PhaseEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    N(o)->phase = static_cast<std::int32_t>(a1);
    if (a1 == 4 && N(o)->base.sub_mode == 9) N(o)->base.attr_c052 = 0;
    return 0;
}

OocWord ClearKeyEvent(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    NalvoNumericIM* m = N(o);
    im_clear_key_start(m, a1, a2);
    return 0;
}

OocWord SpecialEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    AbstrIM* im = &N(o)->base;
    if (im->sub_mode == 10 || im->sub_mode == 11 || im->sub_mode == 12) return 0;
    im_notify(o, 189);
    if (void* panel = im_editor_panel(im)) ooc_send2(panel, WGT_SET_ATTRIBUTE, 0xC05F, im->sub_mode == 14 ? 8 : 0);
    im_notify(o, 187, 33);
    return 0;
}

OocWord OptionEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (a1 == 7) ooc_send2(o, IM_OPEN_OPTIONS, 0, 1);
    return 0;
}

OocWord Key(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    NalvoNumericIM* m = N(o);
    IM_KEY_RECORD r;
    OocWord taken;
    if (!im_key_record(&m->base, a1, &r, &taken)) return taken;
    const std::uint16_t k = r.code;
    if (IsDigit(k) || k == '*' || k == '#') {
        if (m->key_handler) ooc_send(m->key_handler, EH_KEY, ooc_ptr(&r), a2, a3);
        return 1;
    }
    if (IsNavigation(k)) {
        if (m->base.sub_mode != 10 && m->base.sub_mode != 12 && a3 == KEY_EV_PRESS) {
            if (k == KEY_UP) ooc_send2(o, IM_NAVIGATE, IM_NAV_MODE_2, 0);
            else if (k == KEY_DOWN) ooc_send2(o, IM_NAVIGATE, IM_NAV_MODE_1, 0);
            else if (k == KEY_LEFT) ooc_send2(o, IM_NAVIGATE, IM_NAV_BACK, 1);
            else ooc_send2(o, IM_NAVIGATE, IM_NAV_FORWARD, 1);
        }
        return 1;
    }
    return 0;
}

OocWord PhaseQuery(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return static_cast<OocWord>(N(o)->phase); }

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalize},
    {IM_CREATE_HANDLERS, im_create_handlers_event<NalvoNumericIM, &PlainNumericSKEH_Class>},
    {IM_DELETE_HANDLERS, im_delete_handlers_event<NalvoNumericIM>}, {IM_CLEAR, ClearEvent},
    {IM_SET_TEXT, SetTextEvent}, {IM_NOTIFY, NotifyEvent}, {IM_REFRESH, RefreshEvent}, {IM_COMMAND, CommandEvent},
    {IM_ACTIVATE, Activate}, {IM_EXCHANGE, im_exchange_event<&NalvoNumericIM_Class>}, {IM_PHASE, PhaseEvent}, {IM_SOFT_KEY, ClearKeyEvent},
    {IM_3603, im_label_event<NalvoNumericIM>}, {IM_ASK_185, im_options_event<NalvoNumericIM>},
    {IM_SPECIAL, SpecialEvent}, {MT_OPTION, OptionEvent}, {WGT_KEY, Key}, {NUM_PHASE_QUERY, PhaseQuery},
    {WGT_DRAW, Draw},           {0, nullptr},
};

}  // namespace

void plain_numeric_clear_key_remove(PlainNumericSKEH* c) {
    auto* im = static_cast<AbstrIM*>(c->base.owner);
    void* panel = im->base.core.parent;
    im_notify(im, MT_SOFT_KEY_REMOVED);
    if (c->clear_held) {
        im_notify(im, MT_CLEAR_TIMER_STOP);
        c->clear_held = 0;
    }
    if (panel && c->shown) ooc_send1(panel, PANEL_REMOVE_CHILD, MT_CLEAR_SOFT_KEY_ID);
    c->shown = 0;
}

void plain_numeric_clear_key_show(PlainNumericSKEH* c) {
    if (c->shown) return;
    auto* im = static_cast<AbstrIM*>(c->base.owner);
    void* panel = im->base.core.parent;
    im_notify(im, MT_SOFT_KEY_SHOWN);
    if (panel) {
        const PANEL_CHILD_ENTRY entry = softbutton_entry(MT_CLEAR_SOFT_KEY_ID, 25, TEXT_ID(kClearLabel), KEY_CLEAR);
        ooc_send(panel, PANEL_ADD_CHILD, 0, ooc_ptr(&entry), 0);
    }
    c->shown = 1;
}

const KeyTextRow numeric_digits[] = {NUM_DIGIT_ROWS, {0, nullptr, nullptr}};
const KeyTextRow numeric_phone[] = {NUM_DIGIT_ROWS, {'*', kStarPhone, nullptr}, {'#', kHash, nullptr},
                                    {0, nullptr, nullptr}};
const KeyTextRow numeric_star_hash[] = {NUM_DIGIT_ROWS, {'*', kStar, nullptr}, {'#', kHash, nullptr},
                                        {0, nullptr, nullptr}};

const WidgetClass NalvoNumericIM_Class = {
    {&NalvoNumericIM_Class.base, &AbstrIM_Class.base, kEvents, 20, sizeof(NalvoNumericIM), "New Nalvo Numeric Mode"},
    nullptr, Draw, 0, 4, DrawableWidget_styles};
const OocClass PlainNumericKeyHandler_Class = {&PlainNumericKeyHandler_Class, &EventHandler_Class, kKeyEvents, 7,
                                               sizeof(PlainNumericKeyHandler), "Plain numeric key handler"};
const OocClass PlainNumericSKEH_Class = {&PlainNumericSKEH_Class, &EventHandler_Class, kClearEvents, 3,
                                         sizeof(PlainNumericSKEH), "PlainNumericSKEH"};
