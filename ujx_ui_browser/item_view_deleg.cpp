// The browser's text viewer delegate.
#include "item_view_deleg.h"

#include <cstring>

#include "os_mem.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"

namespace {

item_view_delegApplication* V(DialogFrame* d) { return reinterpret_cast<item_view_delegApplication*>(d); }

// ---- The viewer's panel ----

constexpr std::uint16_t kLayout = 0x143;
constexpr std::uint16_t kRightZone = 25, kMiddleZone = 30;
constexpr std::uint16_t kText = 1, kBack = 2;
// A resource-1 message with id 5 leaves the viewer.
constexpr std::uint16_t kLeaveKey = 0x0105;

const PanelActionWord kLeave[] = {pa_head(PA_NOTIFY, ITEM_VIEW_NTF_LEAVE, PA_LAST | PA_NONE)};
// Command 144 (0, text, 0) sets the text.
const PanelActionWord kSetText[] = {pa_head(kText, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B), ATTR_TEXT, 0};

const PANEL_MAP_ENTRY kMap[] = {
    {ITEM_VIEW_CMD_TEXT, UI_KIND_COMMAND, kSetText},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kLeave},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kLeave},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kLeave},
    {0, 0, nullptr},
};

const ucs2_char kEmpty[] = {0};
const AttrWord kTextAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kBackAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(2731))};
const PANEL_CHILD_ENTRY kChildren[] = {
    {kText, 0, &LabelWidget_Class.base, kMiddleZone, 0, kTextAttrs, nullptr, 0},
    {kBack, 0, &ButtonWidget_Class.base, kRightZone | PANEL_ZONE_LAST, 0, kBackAttrs, nullptr, 0},
};

// ---- The viewer's own text ----

// The label shows the viewer's own copy of the request's text: the sender
// frees its text when the viewer reports the leave, while the panel (and
// its label, which any redraw before the close reads) is still there. The
// copy goes with the viewer; without memory for it the viewer shows no text.
const RZ_Ucs2* CopyText(const RZ_Ucs2* text) {
    if (!text) return nullptr;
    std::size_t n = 0;
    while (text[n]) ++n;
    auto* copy = static_cast<RZ_Ucs2*>(os_block_alloc((n + 1) * sizeof(RZ_Ucs2)));
    if (copy) std::memcpy(copy, text, (n + 1) * sizeof(RZ_Ucs2));
    return copy;
}

void FreeText(item_view_delegApplication* v) {
    if (v->text) os_block_dealloc(const_cast<RZ_Ucs2*>(v->text));
    v->text = nullptr;
}

void Cleanup(DialogFrame* d) { FreeText(V(d)); }

// ---- Dispatcher ----

enum : std::uint16_t { kStart = 0, kShow = 1, kFinish = 2 };

void Dispatch(DialogFrame* d, std::uint16_t event, OocWord a1, OocWord, OocWord) {
    item_view_delegApplication* v = V(d);
    switch (event) {
        case kStart: d->state = ITEM_VIEW_WAITING; break;
        case kShow: {
            auto* request = ooc_as<ItemViewRequest>(a1);
            v->request = request;
            v->text = CopyText(request ? request->text : nullptr);
            v->kind = request ? static_cast<std::uint8_t>(request->kind & 1) : 0;
            d->state = ITEM_VIEW_SHOWING;
            DialogFrame_RequestPanel(d, SM_REQUEST_OPEN_ANEW, ITEM_VIEW_SHOWING, &item_view_deleg_panel, 0);
            break;
        }
        case kFinish:
            if (d->state != ITEM_VIEW_SHOWING) break;
            DialogFrame_Report(d, ITEM_VIEW_FINISHED);
            DialogFrame_End(d);
            break;
        default: break;
    }
}

void Configure(DialogFrame* d, std::uint8_t) {
    item_view_delegApplication* v = V(d);
    ooc_send(d, PANELAPP_COMMAND, ITEM_VIEW_CMD_TEXT, 0, ooc_ptr(v->text ? v->text : kEmpty));
    ooc_send(d, PANELAPP_COMMAND, ITEM_VIEW_CMD_KIND, 0, v->kind);
}

void Notified(DialogFrame* d, std::uint16_t code, OocWord, OocWord) {
    if (code == ITEM_VIEW_NTF_LEAVE) Dispatch(d, kFinish, 0, 0, 0);
}

const DialogTraits kTraits = {
    /*stack_capacity=*/0,
    /*timer=*/false,
    /*panel_states=*/1u << ITEM_VIEW_SHOWING,
    /*start_event=*/kStart,
    Dispatch,
    Configure,
    Notified,
    /*timer_expired=*/nullptr,
    Cleanup,
    /*resource=*/0,
    /*subscriptions=*/nullptr,
};

// ---- Events ----

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    item_view_delegApplication* v = static_cast<item_view_delegApplication*>(o);
    v->text = nullptr;
    v->request = nullptr;
    v->kind = 0;
    return DialogFrame_Construct(o, &kTraits, &item_view_delegApplication_Class, a1, a2, a3);
}

OocWord Show(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    DialogFrame* d = DialogFrame_Of(o);
    if (d->state != ITEM_VIEW_WAITING) return 0;
    Dispatch(d, kShow, a1, 0, 0);
    return 1;
}

OocWord Leave(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Dispatch(DialogFrame_Of(o), kFinish, 0, 0, 0);
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // PanelApp's handling (which frees the message) first: leaving may end
    // the viewer.
    ooc_send_super(&item_view_delegApplication_Class, o, id, a1, a2, a3);
    if (static_cast<std::uint16_t>(a3) == kLeaveKey) Dispatch(DialogFrame_Of(o), kFinish, 0, 0, 0);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {PANELAPP_OPENED, DialogFrame_PanelOpened},
    {PANELAPP_NOTIFIED, DialogFrame_PanelNotified},
    {PANELAPP_CLOSED, DialogFrame_PanelClosed},
    {DLG_TERMINATE, DialogFrame_Terminate},
    {ITEM_VIEW_SHOW, Show},
    {ITEM_VIEW_LEAVE, Leave},
    {CL_MESSAGE_IN, MessageIn},
    {0, nullptr},
};

}  // namespace

const PANEL_DEFINITION item_view_deleg_panel = {kChildren, kMap, kLayout};

const OocClass item_view_delegApplication_Class = {&item_view_delegApplication_Class, &PanelApp_Class, kEvents, 8,
                                                   sizeof(item_view_delegApplication), "item_view_delegApplication"};

item_view_delegApplication* RZ_ItemView_New(void* owner) {
    return static_cast<item_view_delegApplication*>(DialogFrame_Create(&item_view_delegApplication_Class, 0, owner));
}
