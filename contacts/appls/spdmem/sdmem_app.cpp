// sdmemApplication: the Contacts menu's Speed dials; starts the speed-dial
// list and waits for its end.
#include <iterator>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "os_mem.h"
#include "panel_app.h"
#include "spdmem.h"

namespace {

using App = sdmemApplication;
// Valid because the GenApp is the first member of sdmemApplication.
App* Self(GenApp* g) { return reinterpret_cast<App*>(g); }

enum : std::uint16_t { EV_START = 1, EV_ACTIVATED = 2 };
// Values of app_state, separate from the frame's own state in g.state; both idle and active happen
// to be 1.
constexpr std::uint8_t kIdle = 1, kRunning = 2;
// The state the dispatcher sees once constructed.
constexpr std::uint8_t kActive = 1;

App g_block;
bool g_made = false;

// Starts the speed-dial list for a selected menu row. Any failure before kRunning leaves the
// application idle, so the next selection tries again.
void Activated(App* a, OocWord code, OocWord selected) {
    if (!a->started || selected != 1) return;
    if (code != SDMEM_MENU_CODE && code != 0xFFFF) return;
    a->menu_code = static_cast<std::uint16_t>(code);
    // A record left from an attempt whose create failed is reused, not allocated a second time.
    if (!a->start_record) a->start_record = static_cast<SpdStart*>(os_block_alloc(sizeof(SpdStart)));
    if (!a->start_record) return;
    *a->start_record = SpdStart{SPDMEM_MODE_LIST, 0, 0, 0, 0};
    a->speed_dials = spdmemApplication_create(0, a);
    if (!a->speed_dials) return;
    // Set before the send: Ended ignores a result that finds any other state, so one arriving
    // during the send would be lost.
    a->app_state = kRunning;
    ooc_send(a->speed_dials, SPDMEM_START, ooc_ptr(a->start_record), 0, 0);
}

// Takes every result code alike, as Dispatch does not pass it on. The start record is freed only
// here, so it outlives the start event. A repeated result finds kIdle and does nothing.
void Ended(App* a) {
    if (a->app_state != kRunning) return;
    if (a->start_record) os_block_dealloc(a->start_record);
    a->start_record = nullptr;
    a->speed_dials = nullptr;
    a->app_state = kIdle;
    a->started = 1;
}

void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord) {
    App* a = Self(g);
    switch (event) {
        case EV_START:
            a->app_state = kIdle;
            a->started = 1;
            // The menu route in kRoutes is listed for kActive, the state entered here on start.
            g->state = kActive;
            return;
        case EV_ACTIVATED: return Activated(a, x1, x2);
        case SPDMEM_RESULT: return Ended(a);
        default: return;
    }
}

const CFrameRoute kRoutes[] = {
    {CFRAME_KEY_MENU_ACTIVATION, kActive, EV_ACTIVATED},
    {0, 0, 0},
};

const ContactsFrameKind kKind = {
    {&sdmemApplication_Class, nullptr, 0, 0, false, nullptr, 0, SM_PANEL_OPEN_RELEASABLE, Dispatch, nullptr,
     nullptr, nullptr, nullptr},
    kRoutes, EV_START, nullptr};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind.gen, a1, a2, a3);
}
// Answers the two menu events with 0 and does nothing else.
OocWord Ignored(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, CFrame_Start},
    {CL_MESSAGE_IN, CFrame_MessageIn},
    {CFRAME_MENU_VALUE, Ignored},
    {CFRAME_MENU_OBSERVED, Ignored},
    {SPDMEM_RESULT, CFrame_Event},
    {0, nullptr},
};

}  // namespace

// The count leaves out the closing null row: seven rows, six events.
const OocClass sdmemApplication_Class = {&sdmemApplication_Class, &PanelApp_Class, kEvents,
                                         static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                         sizeof(sdmemApplication), "sdmemApplication"};

// There is one static block, so g_made, not the pointer, tells whether it is in use;
// sdmemApplication_instance gives null until this has run and again after forget.
void sdmemApplication_create(std::uint16_t object) {
    CFrame_CreateStatic(&kKind, &g_block, object);
    g_made = true;
}
sdmemApplication* sdmemApplication_instance() { return g_made ? &g_block : nullptr; }
void sdmemApplication_forget() {
    CFrame_ForgetStatic(&kKind, &g_block);
    g_made = false;
}
