// The item view's flow: waiting for the record, showing it, closing on the
// panel's close notification or on a call's state change.
#include "pb_view_item_deleg.h"

#include <cstddef>
#include <iterator>

#include "cm_connlayer.h"
#include "panel_app.h"

namespace {

using App = pb_view_item_delegApplication;
// Accepts a GenApp pointer as well as the object itself, since g is the first member of the
// application struct and both have the same address.
App* Self(void* o) { return static_cast<App*>(o); }

bool g_single = false;

// Internal events of the dispatcher.
constexpr std::uint16_t kEvWait = 1, kEvClose = 2;

// Both ways of closing end here. The state test drops a call indication that comes while the view
// still waits for its record, so the owner is not told of the closing of a view that was never
// shown.
void Close(GenApp* g) {
    if (g->state != PB_VIEW_ITEM_SHOWING) return;
    GenApp_Finish(g, PB_VIEW_ITEM_CLOSED);
}

void Dispatch(GenApp* g, std::uint16_t event, OocWord, OocWord, OocWord) {
    switch (event) {
    case kEvWait: g->state = PB_VIEW_ITEM_WAITING; return;
    case kEvClose:
    case PB_VIEW_ITEM_CALL_IND: return Close(g);
    default: return;
    }
}

// Relies on Start having filled `shown` before it requests the panel. Each command sets a
// different child (144 sets the text of child 1, for instance), so their order is free.
void Fill(GenApp* g, std::uint8_t content) {
    if (content != PB_VIEW_ITEM_CONTENT) return;
    const PB_VIEW_ITEM_CONTEXT& v = Self(g)->shown;
    PanelApp_SendPanelCommand(g, PB_VIEW_ITEM_CMD_NAME, 0, v.value_a, 0);
    PanelApp_SendPanelCommand(g, PB_VIEW_ITEM_CMD_TEXT, 0, v.value_b, 0);
    PanelApp_SendPanelCommand(g, PB_VIEW_ITEM_CMD_ICON, 0, v.value_c, 0);
    PanelApp_SendPanelCommand(g, PB_VIEW_ITEM_CMD_MARK, 0, v.icon, 0);
}

void Notified(GenApp* g, std::uint16_t code, OocWord, OocWord) {
    if (code == PB_VIEW_ITEM_NTF_CLOSE) GenApp_Dispatch(g, kEvClose);
}

const std::uint16_t kNoLocal[] = {0};
const std::uint16_t kIndications[] = {0xFFFF, CFrameKey(CFRAME_RES_CALL, 0x05), 0};
const std::uint16_t* const kSubscriptions[] = {kNoLocal, kIndications, nullptr};
// The call indication needs its key both in kIndications and here, and its event in kEvents. The
// route accepts any state because Close does the filtering.
const CFrameRoute kRoutes[] = {
    {CFrameKey(CFRAME_RES_CALL, 0x05), CFRAME_ANY_STATE, PB_VIEW_ITEM_CALL_IND},
    {0, 0, 0},
};

const ContactsFrameKind kKind = {
    {&pb_view_item_delegApplication_Class, &g_single, 0, 0, /*timer=*/false, kSubscriptions, kEvWait,
     SM_PANEL_OPEN_REPLACEABLE, Dispatch, Fill, Notified, nullptr, nullptr},
    kRoutes, 0, nullptr};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind.gen, a1, a2, a3);
}

// The record kept and read into the panel's values; the item panel
// requested unless it is already the wanted content. 1 when taken.
OocWord Start(void* o, std::uint16_t, OocWord item, OocWord, OocWord) {
    App* a = Self(o);
    // A second start while an item is showing returns 0 and leaves the current record and values
    // untouched.
    if (a->g.state != PB_VIEW_ITEM_WAITING) return 0;
    // Only the pointer is kept, and it must be set first because the fill call gets nothing but
    // `shown` to work from.
    a->shown.params11 = ooc_as<const PbViewItem>(item);
    pb_view_item_fill_state11(&a->shown);
    // Set before the panel is requested, since Close ignores a close that finds the view still
    // waiting.
    a->g.state = PB_VIEW_ITEM_SHOWING;
    if (a->g.panel_owner != PB_VIEW_ITEM_CONTENT)
        GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN_ANEW, PB_VIEW_ITEM_CONTENT, &pb_view_item_panel, 0);
    return 1;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, CFrame_MessageIn},
    {PB_VIEW_ITEM_START, Start},
    {PB_VIEW_ITEM_CALL_IND, CFrame_Event},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, GenApp_PanelNotified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {0, nullptr},
};

}  // namespace

// The event count leaves out the terminating row: kEvents has 9 rows, so 8 is stored.
const OocClass pb_view_item_delegApplication_Class = {
    &pb_view_item_delegApplication_Class, &PanelApp_Class, kEvents, static_cast<std::uint16_t>(std::size(kEvents) - 1),
    sizeof(pb_view_item_delegApplication), "pb_view_item_delegApplication"};

void* pb_view_item_delegApplication_create(OocWord object, void* owner) {
    return CFrame_Create(&kKind, static_cast<std::uint16_t>(object), owner);
}
