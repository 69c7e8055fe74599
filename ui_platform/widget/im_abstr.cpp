// AbstrIM and EventHandler.
#include "im_abstr.h"

#include <cstring>

#include "opt_app.h"
#include "text.h"
#include "wgt_misc.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "layout_selector.h"
#include "os_mem.h"
#include "panel_server.h"
#include "SimTrace.h"
#include "wgt_editor.h"
#include "zn.h"

namespace {

AbstrIM* I(void* o) { return static_cast<AbstrIM*>(o); }

constexpr OocWord kDone = TXL_DONE;
constexpr std::uint16_t kListTitle = 2129;
constexpr std::uint16_t kListTexts[2] = {2776, 2731};

OocWord EditorSend(AbstrIM* im, std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    return im->editor ? ooc_send(im->editor, id, a1, a2, a3) : kDone;
}

std::uint32_t EditorSize(AbstrIM* im) { return static_cast<std::uint32_t>(EditorSend(im, VE_SIZE)); }

void RoomUpdate(AbstrIM* im) {
    if (!im->editor) return;
    const std::uint32_t size = EditorSize(im);
    im->room = (size & 0xFFFF) < (size >> 16) ? 1 : 0;
}

std::uint8_t EditorOption(AbstrIM* im, int index) {
    std::uint8_t v = 0;
    EditorSend(im, VE_GET_OPTION, static_cast<OocWord>(index), ooc_ptr(&v));
    return v;
}

std::uint16_t EditorCursor(AbstrIM* im) {
    std::uint16_t p = 0;
    EditorSend(im, VE_MOVE_CURSOR, VE_OP_READ_POSITION, ooc_ptr(&p));
    return p;
}

OocWord EditorEdit(AbstrIM* im, std::uint8_t op, const txl_char* ch) {
    return EditorSend(im, VE_EDIT, op, ooc_ptr(ch));
}

OocWord Zero(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// ---- Construction ----

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    const auto* e = ooc_as<const PANEL_CHILD_ENTRY>(a2);
    DrawableWidget_ConstructFrom(&AbstrIM_Class.base, o, e, ooc_as<const PANEL_CREATION>(a3));
    AbstrIM* im = I(o);
    std::memset(reinterpret_cast<std::uint8_t*>(im) + sizeof(DrawableWidget), 0,
                sizeof(AbstrIM) - sizeof(DrawableWidget));
    const auto* layout = e ? ooc_as<const std::uint16_t>(e->slot) : nullptr;
    im->layout_id = im->default_layout_id = layout ? *layout : 0;
    im->list_mode = 2;
    im->attr_c052 = 1;
    im->mark_pending = 1;
    im->sub[1] = 1;
    im->room = 1;
    ooc_send0(o, IM_CREATE_HANDLERS);
    im->selector = ooc_new(&LayoutSelector_Class, nullptr, ooc_ptr(o), 0);
    return ooc_ptr(o);
}

void FreeOptions(AbstrIM* im) {
    if (im->options && im->options_owned) os_block_dealloc(im->options);
    im->options = nullptr;
    im->options_owned = 0;
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    AbstrIM* im = I(o);
    if (im->editor) {
        EditorSend(im, VE_SET_OPTION, 1, im->mark_pending);
        EditorSend(im, VE_SET_OPTION, 2, im->direction);
        EditorSend(im, VE_SET_OPTION, 0, im->insertion_state);
    }
    if (im->options) {
        if ((a1 == 1 || im->options_owned) && im->delegate) ooc_send0(im->delegate, OPT_DELEG_WITHDRAW);
        im->delegate = nullptr;
        FreeOptions(im);
    }
    ooc_send0(o, IM_DELETE_HANDLERS);
    if (im->selector) ooc_send0(im->selector, OOC_DELETE);
    im->selector = nullptr;
    return ooc_send_super(&AbstrIM_Class.base, o, id, a1, a2, a3);
}

// ---- The editor ----

OocWord FixLineFeed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    AbstrIM* im = I(o);
    if (!im->editor) return 0;
    txl_source* s = im->editor->buffer;
    if (im_is_line_feed_stand_in(s->ops->current(s))) {
        const txl_char lf = 0x000A;
        EditorEdit(im, VE_OP_REPLACE, &lf);
    }
    return 0;
}

OocWord Attach(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    AbstrIM* im = I(o);
    im->editor = ooc_as<VEWidget>(a1);
    RoomUpdate(im);
    im->sub_mode = im_panel_attribute(im, ATTR_IM_SUB_MODE);
    im->attr_302d = im_panel_attribute(im, ATTR_IM_302D);
    im->editor_type = static_cast<std::uint8_t>(im_panel_attribute(im, ATTR_IM_EDITOR_TYPE));
    im->sub[1] = static_cast<std::uint8_t>(im_panel_attribute(im, ATTR_IM_C053));
    im->font.input[0] = im_panel_attribute(im, ATTR_IM_FONT_INPUT);
    im->attr_c052 = static_cast<std::uint8_t>(im_panel_attribute(im, ATTR_IM_C052));
    return 0;
}

OocWord Clear(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    EditorSend(I(o), VE_CLEAR);
    RoomUpdate(I(o));
    ooc_send0(o, IM_LENGTH_REPORT);
    return 0;
}

OocWord SetText(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    EditorSend(I(o), VE_SET_TEXT, a1, 0);
    RoomUpdate(I(o));
    ooc_send0(o, IM_REFRESH);
    ooc_send0(o, IM_LENGTH_REPORT);
    return 0;
}

OocWord Submit(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ooc_send0(o, IM_FIX_LINE_FEED);
    EditorSend(I(o), VE_SUBMIT);
    return 0;
}

OocWord Activate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    AbstrIM* im = I(o);
    ooc_send(o, IM_NOTIFY, IM_NOTE_SHOWN, ooc_ptr(o), 0);
    im->cursor_reporting = static_cast<std::uint8_t>(im_panel_attribute(im, ATTR_IM_CURSOR_REPORTS) == 1);
    if (im->editor) {
        im->mark_pending = EditorOption(im, 1);
        im->insertion_state = EditorOption(im, 0);
        im->direction = EditorOption(im, 2);
    }
    return 0;
}

OocWord Notify(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    CoreWidget_Report(o, static_cast<std::uint16_t>(a1), a2, a3);
    return 0;
}

// The bidirectional steps need the subclass's layout object; without one
// they are skipped.
OocWord Edit(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    AbstrIM* im = I(o);
    const auto ch = static_cast<txl_char>(a2);
    OocWord status = kDone;
    switch (a1) {
    case IM_OP_INSERT:
    case IM_OP_INSERT_BIDI:
        im->bidi_flags = 0;
        if (im->room == 1) {
            status = EditorEdit(im, VE_OP_INSERT, &ch);
            if (status == TXL_DONE_FULL) im->room = 2;
        } else if (im->room == 2) {
            im->room = 0;
        }
        break;
    case IM_OP_REPLACE_TYPED:
        if (im->room == 1 || im->room == 2) status = EditorEdit(im, VE_OP_REPLACE, &ch);
        break;
    case IM_OP_DELETE:
        status = EditorEdit(im, VE_OP_DELETE, nullptr);
        if (status < TXL_NOTHING) im->room = 1;
        break;
    case IM_OP_DELETE_MARKS:
        // Without a layout object there are no direction marks to keep.
        im->insertion_state = 0;
        status = EditorEdit(im, VE_OP_DELETE, nullptr);
        if (status < TXL_NOTHING) im->room = 1;
        break;
    case IM_OP_SCRIPT:
        status = EditorSend(im, VE_SCRIPT_CONTROL, 2);
        break;
    case IM_OP_CLEAR:
        EditorSend(im, VE_CLEAR);
        im->room = 1;
        break;
    default:
        break;
    }
    EditorSend(im, VE_SET_OPTION, 0, im->insertion_state);
    ooc_send0(o, IM_LENGTH_REPORT);
    ooc_send0(o, IM_REFRESH);
    return status;
}

OocWord Navigate(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    AbstrIM* im = I(o);
    OocWord status = kDone;
    switch (a1) {
    case IM_NAV_FORWARD: status = EditorSend(im, VE_MOVE_CURSOR, VE_OP_FORWARD, a2); break;
    case IM_NAV_BACK: status = EditorSend(im, VE_MOVE_CURSOR, VE_OP_BACK, a2); break;
    case IM_NAV_END: status = EditorSend(im, VE_MOVE_CURSOR, VE_OP_END, 0); break;
    case IM_NAV_42:
    case IM_NAV_43:
        // Without a layout object the cursor steps in logical order: 42
        // forward, 43 back.
        im->insertion_state = 0;
        im->mark_pending = 1;
        if (!im->layout)
            status = EditorSend(im, VE_MOVE_CURSOR, a1 == IM_NAV_42 ? VE_OP_FORWARD : VE_OP_BACK, a2 ? a2 : 1);
        break;
    default: break;
    }
    ooc_send0(o, IM_REFRESH);
    return status;
}

OocWord LengthReport(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    AbstrIM* im = I(o);
    if (!im->editor) return 0;
    std::uint32_t size = EditorSize(im);
    if (im_panel_attribute(im, ATTR_EDIT_STORE) != 2) size &= 0xFFFF;
    ooc_send(o, IM_NOTIFY, IM_NOTE_LENGTH, size, EditorSend(im, VE_GET_TEXT));
    return 0;
}

OocWord Exchange(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    EditorSend(I(o), VE_EXCHANGE, a1, a2, a3);
    RoomUpdate(I(o));
    ooc_send0(o, IM_REFRESH);
    ooc_send0(o, IM_LENGTH_REPORT);
    return 0;
}

// ---- Messages to the UI services ----

PANEL_MSG_SERVICE* ServiceMessage(std::uint8_t id, std::uint8_t sub, OocWord a1, OocWord a2) {
    auto* m = reinterpret_cast<PANEL_MSG_SERVICE*>(CM_KMFMes_Alloc(sizeof(PANEL_MSG_SERVICE)));
    if (!m) return nullptr;
    std::memset(m, 0, sizeof *m);
    m->id = id;
    m->code[1] = sub;
    m->a1 = a1;
    m->a2 = a2;
    return m;
}

void IndicatorMessage(void* o, std::uint8_t sub, OocWord spec, OocWord attributes) {
    PANEL_MSG_SERVICE* m = ServiceMessage(0x50, sub, spec, sub == 3 ? 0 : attributes);
    if (!m) return;
    void* app = PanelServer_local_object(INDICATOR_APP_OBJECT);
    if (!app) {
        SimTraceWrite("AbstrIM: no indicator application, indicator request dropped\n");
        CM_KMFMes_Free(reinterpret_cast<std::uint8_t*>(m));
        return;
    }
    ooc_send(app, CL_MESSAGE_IN, ooc_ptr(o), ooc_ptr(m), 0x0E50);
}

OocWord IndicatorShow(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    IndicatorMessage(o, 1, a1, a2);
    return 0;
}
OocWord IndicatorReplace(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    IndicatorMessage(o, 2, a1, a2);
    return 0;
}
OocWord IndicatorRemove(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    IndicatorMessage(o, 3, a1, 0);
    return 0;
}

OocWord PanelRequest(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    MessageParser* s = PanelServer_get();
    if (!s) return 0;
    PANEL_MSG_SERVICE* m = ServiceMessage(0x52, 1, a1, a2);
    if (!m) return 0;
    CLProxy proxy;
    CLProxy_Init(&proxy, &CLProxyAuto_Class, PANEL_SERVER_OBJECT, PANEL_SERVER_RESOURCE, 0, ZN_DEV_OWN);
    ConnLayer_SendWithResource(&proxy, s, PANEL_SERVER_RESOURCE, reinterpret_cast<std::uint8_t*>(m));
    return 0;
}

// ---- Notifications ----

OocWord Ask185(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ooc_send(o, IM_NOTIFY, IM_NOTE_185, 0, 0);
    return 0;
}

OocWord Special(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ooc_send(o, IM_NOTIFY, IM_NOTE_189, 0, 0);
    if (void* panel = im_editor_panel(I(o))) ooc_send2(panel, WGT_SET_ATTRIBUTE, ATTR_IM_SPECIAL, 0);
    ooc_send(o, IM_NOTIFY, IM_NOTE_187, 33, 0);
    return 0;
}

// ---- Options lists ----

OocWord OpenOptions(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    AbstrIM* im = I(o);
    if (im->delegate) return 0;  // one list at a time
    im->list_mode = static_cast<std::uint32_t>(a2);
    im->delegate = opt_delegApplication_create(0, o);
    if (a2 == 1) {
        auto* r = static_cast<OptListDelegStart*>(os_block_alloc(sizeof(OptListDelegStart)));
        std::memset(r, 0, sizeof *r);
        r->title = TEXT_ID(kListTitle);
        r->texts[0] = TEXT_ID(kListTexts[0]);
        r->texts[1] = TEXT_ID(kListTexts[1]);
        r->flags = OPT_LIST_FLAGS;
        im->options = r;
        WritingLang_FillList(im);
        im->options_owned = 1;
    } else {
        im->options = ooc_as<OptListDelegStart>(a1);
        im->options_owned = 0;
    }
    if (im->delegate) ooc_send1(im->delegate, OPT_DELEG_START, ooc_ptr(im->options));
    return 0;
}

OocWord ListFinished(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    AbstrIM* im = I(o);
    const std::uint32_t count = im->options ? im->options->count : 0;
    FreeOptions(im);
    im->delegate = nullptr;
    if (im->selection_pending) {
        im->selection_pending = 0;
        if (im->list_mode == 1) {
            if (im->selected_item < count) WritingLang_Apply(im, im->selected_item);
        } else if (im->list_mode == 0) {
            ooc_send1(o, IM_APPLY_ITEM, im->selected_item);
        }
    }
    return 0;
}

OocWord ListCancelled(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    I(o)->selection_pending = 0;
    ooc_send(o, IM_NOTIFY, IM_NOTE_CANCELLED, 0, 0);
    ooc_send0(o, IM_LIST_FINISHED);
    return 0;
}

OocWord ListClosed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    I(o)->selection_pending = 0;
    ooc_send0(o, IM_LIST_FINISHED);
    return 0;
}

OocWord ItemChosen(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    I(o)->selected_item = static_cast<std::uint32_t>(a1);
    I(o)->selection_pending = 1;
    ooc_send0(o, IM_LIST_FINISHED);
    return 0;
}

// ---- Cursor ----

OocWord SetCursor(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    AbstrIM* im = I(o);
    if ((EditorSize(im) & 0xFFFF) >= a1) {
        EditorSend(im, VE_MARK, VE_OP_MARK_CLEAR);
        EditorSend(im, VE_MOVE_CURSOR, VE_OP_SET, a1);
    }
    return 0;
}

OocWord CursorReport(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    AbstrIM* im = I(o);
    if (!im->cursor_reporting || !im->editor) return 0;
    const std::uint16_t cursor = EditorCursor(im);
    if (cursor != im->last_cursor) {
        im->last_cursor = cursor;
        ooc_send(o, IM_NOTIFY, IM_NOTE_CURSOR, cursor, 0);
    }
    return 0;
}

OocWord DeleteRange(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    AbstrIM* im = I(o);
    if (!im->editor) return 0;
    const OocWord count = a1, position = a2;
    if ((EditorSize(im) & 0xFFFF) < position + count) return 0;
    const std::uint16_t c = EditorCursor(im);
    EditorSend(im, VE_MOVE_CURSOR, VE_OP_SET, position + count);
    for (OocWord i = 0; i < count; ++i) EditorEdit(im, VE_OP_DELETE, nullptr);
    OocWord back = c;
    if (c <= position) back = c;
    else if (c < position + count) back = position;
    else back = c - count;
    EditorSend(im, VE_MOVE_CURSOR, VE_OP_SET, back);
    ooc_send0(o, IM_LENGTH_REPORT);
    return 0;
}

const OocEvent kEvents[] = {
    {IM_FIX_LINE_FEED, FixLineFeed},  {OOC_CONSTRUCT, Construct},       {OOC_FINALIZE, Finalize},
    {IM_CREATE_HANDLERS, Zero},       {IM_DELETE_HANDLERS, Zero},       {IM_ATTACH, Attach},
    {IM_CLEAR, Clear},                {IM_SET_TEXT, SetText},           {IM_SUBMIT, Submit},
    {IM_ACTIVATE, Activate},          {IM_NOTIFY, Notify},              {IM_EDIT, Edit},
    {IM_NAVIGATE, Navigate},          {IM_REFRESH, Zero},               {WGT_KEY, Zero},
    {IM_COMMAND, Zero},               {IM_LENGTH_REPORT, LengthReport}, {IM_EXCHANGE, Exchange},
    {IM_INDICATOR_SHOW, IndicatorShow}, {IM_INDICATOR_REMOVE, IndicatorRemove},
    {IM_INDICATOR_REPLACE, IndicatorReplace}, {IM_PHASE, Zero},         {IM_SOFT_KEY, Zero},
    {IM_3603, Zero},                  {IM_ASK_185, Ask185},             {IM_SPECIAL, Special},
    {0x3606, Zero},                   {0x3607, Zero},                   {0x3608, Zero},
    {IM_PANEL_REQUEST, PanelRequest}, {0x360A, Zero},                   {IM_OPEN_OPTIONS, OpenOptions},
    {IM_LIST_FINISHED, ListFinished}, {OPT_DELEG_KEY, ListCancelled}, {OPT_DELEG_BACK, ListClosed},
    {OPT_DELEG_CHOSEN, ItemChosen},   {IM_APPLY_ITEM, Zero},            {IM_SET_CURSOR, SetCursor},
    {IM_CURSOR_REPORT, CursorReport}, {IM_DELETE_RANGE, DeleteRange},   {IM_3612, Zero},
    {IM_3617, Zero},                  {0, nullptr},
};

OocWord HandlerConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    static_cast<EventHandler*>(o)->owner = ooc_as<void>(a2);
    return ooc_ptr(o);
}

const OocEvent kHandlerEvents[] = {
    {OOC_CONSTRUCT, HandlerConstruct}, {OOC_FINALIZE, Zero}, {EH_KEY, Zero},
    {EH_STATE, Zero},                  {EH_COMMAND, Zero},   {EH_3654, Zero},
    {0, nullptr},
};

}  // namespace

const WidgetClass AbstrIM_Class = {
    {&AbstrIM_Class.base, &DrawableWidget_Class.base, kEvents, 42, sizeof(AbstrIM), "AbstrIM"},
    nullptr, nullptr, 0, 4, DrawableWidget_styles};

const OocClass EventHandler_Class = {&EventHandler_Class, &Object_Class, kHandlerEvents, 6, sizeof(EventHandler),
                                     "EventHandler"};

void* im_editor_panel(const AbstrIM* im) {
    const auto* owner = static_cast<const CoreWidget*>(im->base.core.parent);
    return owner ? owner->parent : nullptr;
}

std::uint32_t im_panel_attribute(const AbstrIM* im, std::uint16_t id) {
    void* panel = im_editor_panel(im);
    return panel ? static_cast<std::uint32_t>(widget_attribute(panel, id)) : ATTR_MISSING;
}

bool im_is_line_feed_stand_in(std::uint16_t ch) {
    return ch == 0xE125 || ch == 0xE126 || ch == 0xF706 || ch == 0xF707;
}

// ---- Helpers of the input methods ----

bool im_editor_empty(const AbstrIM* im) { return !im->editor || (ooc_send0(im->editor, VE_SIZE) & 0xFFFF) == 0; }

void im_delete_handlers(void** key_handler, void** clear_handler) {
    if (*key_handler) ooc_send0(*key_handler, OOC_DELETE);
    if (*clear_handler) ooc_send0(*clear_handler, OOC_DELETE);
    *key_handler = *clear_handler = nullptr;
}

namespace {
const AttrWord kEmptyChildAttributes[] = {1};
constexpr std::uint16_t kEmptyChildId = 31;
constexpr std::uint16_t kEmptyChildZone = 0x10E;
}  // namespace

void im_add_empty_child(AbstrIM* im) {
    void* panel = im->base.core.parent;
    if (!panel) return;
    const PANEL_CHILD_ENTRY empty{kEmptyChildId, 0, &WidgetEmpty_Class.base, kEmptyChildZone, 0, kEmptyChildAttributes,
                                  nullptr, 0};
    ooc_send(panel, PANEL_ADD_CHILD, 0, ooc_ptr(&empty), 0);
}

void im_remove_empty_child(AbstrIM* im) {
    if (void* panel = im->base.core.parent) ooc_send1(panel, PANEL_REMOVE_CHILD, kEmptyChildId);
}

void im_label_text(AbstrIM* im, OocWord text_id) {
    im->attr_302d = static_cast<std::uint32_t>(text_id);
    if (im->layout_id == im->default_layout_id) InputLabel_Show(im, 2, static_cast<std::uint16_t>(text_id), 161);
}

void im_handler_timer_delete(std::uint32_t* timer) {
    if (*timer) CM_Timer_Delete(*timer);
    *timer = 0;
}

void im_clear_key_event(AbstrIM* im, OocWord key, OocWord type) {
    if (key != 0xE004 || type != KEY_EV_RELEASE) return;
    im_notify(im, 193);
    im_notify(im, 242);
    im->sub[3] = 0;
}

bool im_key_record(const AbstrIM* im, OocWord record, IM_KEY_RECORD* out, OocWord* taken) {
    *taken = 0;
    if (!im->sub[0] || !record) return false;
    std::memcpy(out, ooc_as<const IM_KEY_RECORD>(record), sizeof *out);
    if (out->code & 0x0400) {
        *taken = 1;
        return false;
    }
    return true;
}

void im_predictive_on(AbstrIM* im, bool label) {
    if (im_panel_attribute(im, 0xC05B) != 1) return;
    const std::uint8_t slot = im_panel_attribute(im, ATTR_PREDICTIVE_SLOT) == 2 ? 2 : 1;
    if (WritingLang_SetPredictive(slot, 1)) {
        if (label) SoftLabel_Show(im, 1, 0);
        im_notify(im, IM_NOTE_187, im->editor_type);
    }
}
