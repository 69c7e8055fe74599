// cligctrlApplication: the Contacts menu's Caller groups.
#include <iterator>

#include "SimTrace.h"
#include "clig.h"
#include "cm_commgr.h"
#include "os_mem.h"
#include "note_panels.h"
#include "panel_app.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_phonenum.h"

namespace {

using App = cligctrlApplication;
App* Self(GenApp* g) { return reinterpret_cast<App*>(g); }

enum : std::uint16_t { EV_START = 1, EV_ACTIVATED = 2 };
// Values of menu_state and of the application's own state, which move together. They are separate
// from the GenApp state, which becomes kActive at start and is what the route table checks.
constexpr std::uint8_t kIdle = 1, kRunning = 2;
// A state the dispatcher sees while the static instance runs.
constexpr std::uint8_t kActive = 1;

App g_block;
bool g_made = false;

// An activation while the groups are open is ignored, so a second clig application is not created
// from here.
void Activated(App* a) {
    if (a->menu_state != kIdle) return;
    a->clig = cligApplication_create(0, a);
    if (!a->clig) {
        // Another caller-group application runs (one for an entry): the
        // busy note, and the control stays idle.
        SimTraceWrite("cligctrl: the caller groups run already\n");
        // The attribute words live in the instance, so the pointer sent with the note outlasts
        // this call.
        a->note_attrs[0] = 3;
        a->note_attrs[1] = attr_long(ATTR_TEXT);
        a->note_attrs[2] = ooc_ptr(TEXT_ID(CLIG_TXT_BUSY));
        ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&NOTE_WARNING), ooc_ptr(a->note_attrs), 0);
        return;
    }
    // Must come before the start message: a result arriving during that send would otherwise be
    // dropped by Result, and the control would then be marked running with nothing left to end it.
    a->state = a->menu_state = kRunning;
    ooc_send(a->clig, CLIG_START_SETTINGS, 0, 0, 0);
}

// Owns `r` and frees it on each path, including a result that comes while nothing runs.
void Result(App* a, CligResult* r) {
    if (a->state != kRunning) {
        if (r) os_block_dealloc(r);
        return;
    }
    a->clig_result = r;
    // The code is copied before the block is freed. A null result counts as CLIG_FAILED, so it
    // also ends the menu.
    const std::uint32_t code = r ? r->code : CLIG_FAILED;
    if (r) os_block_dealloc(r);
    a->clig_result = nullptr;
    a->clig = nullptr;
    // CLIG_BACK alone skips this call; each other code, failure included, reports the menu as
    // done. Both states return to idle either way, so the next activation can start again.
    if (code != CLIG_BACK) CFrame_MenuDone(a);
    a->state = a->menu_state = kIdle;
}

void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord, OocWord) {
    App* a = Self(g);
    switch (event) {
        case EV_START:
            a->state = a->menu_state = kIdle;
            g->state = kActive;
            return;
        case EV_ACTIVATED: return Activated(a);
        case CLIG_RESULT: return Result(a, ooc_as<CligResult>(x1));
        default: return;
    }
}

// CFRAME_KEY_MENU_ACTIVATION becomes EV_ACTIVATED while the GenApp state is kActive, which
// EV_START sets.
const CFrameRoute kRoutes[] = {
    {CFRAME_KEY_MENU_ACTIVATION, kActive, EV_ACTIVATED},
    {0, 0, 0},
};

const ContactsFrameKind kKind = {
    {&cligctrlApplication_Class, nullptr, 0, 0, false, nullptr, 0, SM_PANEL_OPEN_RELEASABLE, Dispatch, nullptr,
     nullptr, nullptr, nullptr},
    kRoutes, EV_START, nullptr};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind.gen, a1, a2, a3);
}
OocWord Ignored(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// CLIG_RESULT passes through CFrame_Event on its way to Dispatch, and the two menu messages are
// answered with 0.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, CFrame_Start},
    {CL_MESSAGE_IN, CFrame_MessageIn},
    {CFRAME_MENU_VALUE, Ignored},
    {CFRAME_MENU_OBSERVED, Ignored},
    {CLIG_RESULT, CFrame_Event},
    {0, nullptr},
};

}  // namespace

// The count leaves out the closing zero entry of kEvents.
const OocClass cligctrlApplication_Class = {&cligctrlApplication_Class, &PanelApp_Class, kEvents,
                                            static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                            sizeof(cligctrlApplication), "cligctrlApplication"};

void cligctrlApplication_create(std::uint16_t object) {
    CFrame_CreateStatic(&kKind, &g_block, object);
    g_made = true;
}
// Null before creation and again after cligctrlApplication_forget, though the static block itself
// always exists.
cligctrlApplication* cligctrlApplication_instance() { return g_made ? &g_block : nullptr; }
void cligctrlApplication_forget() {
    CFrame_ForgetStatic(&kKind, &g_block);
    g_made = false;
}
