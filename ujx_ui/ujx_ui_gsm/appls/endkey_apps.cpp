// The end key applications: EndkeyApp keeps a panel open from start-up whose
// end key releases every call; LA_incallEndkeyApp opens the in-call end key
// panel for the in-call application on its request through the panel
// server, passes panel commands to it and hands its notifications back.
#include "endkey_apps.h"

#include <cstring>

#include "SimTrace.h"
#include "call_msg.h"
#include "cm_commgr.h"
#include "kmf_msg.h"
#include "panel.h"
#include "panel_app.h"
#include "panel_server.h"
#include "ui_types.h"

namespace {

constexpr std::uint16_t kEndKey = 0xE001;  // the power key: the end key of calls
// Puts the panel server's resource number in the high byte and the message id in the low byte, the
// form in which LaMessageIn gets its message key: with resource 0x0E, id 0x2A gives 0x0E2A.
constexpr std::uint16_t Key(std::uint8_t id) { return static_cast<std::uint16_t>(PANEL_SERVER_RESOURCE << 8 | id); }

// ---- Panels ----

const PanelActionWord kNotifyEnd[] = {pa_head(PA_NOTIFY, ENDKEY_NTF_END, PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kEndkeyMap[] = {
    {kEndKey | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kNotifyEnd},
    {0, 0, nullptr},
};
const PanelActionWord kNotifyInCallEnd[] = {pa_head(PA_NOTIFY, LA_ENDKEY_NTF_END, PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kInCallEndkeyMap[] = {
    {kEndKey | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kNotifyInCallEnd},
    {0, 0, nullptr},
};

// ---- EndkeyApp ----

PanelApp g_endkey;
// True only once endkey_app_create has registered the instance; EndkeyDelete clears it, so that a
// later create builds the object anew.
bool g_endkey_made = false;

OocWord EndkeyActivated(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
OocWord EndkeyNotified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);

OocWord EndkeyDelete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    CM_ComMgr_Unregister(o);
    if (o == &g_endkey) g_endkey_made = false;
    return 0;
}

}  // namespace

namespace {
const OocEvent kEndkeyEvents[] = {
    {CL_ACTIVATION_COMPLETE, EndkeyActivated},
    {PANELAPP_NOTIFIED, EndkeyNotified},
    {OOC_DELETE, EndkeyDelete},
    {0, nullptr},
};
}  // namespace

const OocClass EndkeyApp_Class = {&EndkeyApp_Class, &PanelApp_Class, kEndkeyEvents, 3, sizeof(PanelApp),
                                  "EndkeyApp"};

namespace {

// The panel is opened once the task's objects are all active.
OocWord EndkeyActivated(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // PanelApp handles the activation first; the open request that follows relies on its state.
    ooc_send_super(&EndkeyApp_Class, o, id, a1, a2, a3);
    ooc_send(o, PANELAPP_OPEN, ooc_ptr(&endkey_panel), 1, 9);
    return 0;
}

// The end key releases every call: {0, 0x08, 127, 0}, even with none.
OocWord EndkeyNotified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&EndkeyApp_Class, o, id, a1, a2, a3);
    // The notification code is in the low 16 bits of a1. Other codes end here, after PanelApp has
    // seen them.
    if (static_cast<std::uint16_t>(a1) != ENDKEY_NTF_END) return 0;
    const std::uint8_t request[] = {0, CALL_RELEASE_REQ, CALL_ID_ALL, 0};
    // If no message can be packed, nothing is sent and the calls stay as they are; the next press
    // of the end key tries again.
    if (std::uint8_t* m = call_msg_pack1(sizeof request, request)) CM_ComMgr_SendToResource(CALL_RESOURCE, o, m);
    return 0;
}

// ---- LA_incallEndkeyApp ----

struct LaInCallEndkeyApp {
    // Must stay the first member: the same object pointer is used as a PanelApp by the superclass
    // and as this type by L().
    PanelApp base;
    void* requester;              // a counted reference to the sender of the last start
    std::uint32_t pending_code;   // 0: no pending command
    std::uint32_t pending_argument;
    // Decides whether a panel command is sent at once or held. Set by LaOpened, or by a start that
    // finds a panel handle; cleared by a stop and by LaClosed.
    std::uint8_t panel_open;
    std::uint8_t stopped;  // a stop came while the panel was on its way: close it when it opens
};

LaInCallEndkeyApp g_la;
bool g_la_made = false;

LaInCallEndkeyApp* L(void* o) { return static_cast<LaInCallEndkeyApp*>(o); }

std::uint32_t Be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Requests name a panel by number, not by address. Null for an unknown number makes the start drop
// out before it changes any state.
const PANEL_DEFINITION* PanelFor(std::uint32_t reference) {
    return reference == LA_ENDKEY_PANEL_INCALL ? &incall_endkey_panel : nullptr;
}

// The new reference is taken before the old one is released, so a requester that starts twice
// doesn't lose its last reference in between. A null sender leaves no requester.
void RequesterSet(LaInCallEndkeyApp* a, void* sender) {
    void* taken = sender ? ooc_as<void>(ooc_send0(sender, CL_DUPLICATE)) : nullptr;
    if (a->requester) ooc_send0(a->requester, CL_RELEASE);
    a->requester = taken;
}

// Needs all 20 bytes of the request, which LaMessageIn checks beforehand. The payload stays the
// caller's, so whatever must outlive the call is copied into the object.
void ProxyRequest(LaInCallEndkeyApp* a, void* sender, const std::uint8_t* p) {
    // Big-endian, unlike the argument and command, which are copied in host order: bytes 00 03
    // give 3, a panel command.
    const auto code = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
    std::uint32_t argument, command;
    std::memcpy(&argument, p + 8, 4);
    std::memcpy(&command, p + 16, 4);
    switch (code) {
        case LA_ENDKEY_START: {
            const PANEL_DEFINITION* panel = PanelFor(Be32(p + 12));
            if (!panel) {
                SimTraceWrite("LA_incallEndkeyApp: a start for an unknown panel dropped\n");
                return;
            }
            RequesterSet(a, sender);
            // A panel already open stays so (PanelApp ignores the open):
            // commands then go to it at once.
            a->panel_open = a->base.handle != 0 ? 1 : 0;
            // Takes back a stop that is still waiting for the panel to open; otherwise LaOpened
            // would close the panel this start asks for.
            a->stopped = 0;
            a->pending_code = a->pending_argument = 0;
            ooc_send(a, PANELAPP_OPEN, ooc_ptr(panel), 0, 8);
            return;
        }
        // The requester is kept, so a notification that still arrives after the stop is handed on.
        // With no panel on its way the flag is set too, and the next start clears it.
        case LA_ENDKEY_STOP:
            // A panel still on its way is closed when it has opened.
            a->stopped = a->base.handle == 0 ? 1 : 0;
            ooc_send0(a, PANELAPP_CLOSE);
            // Cleared without waiting for LaClosed, so a command that follows the stop is held
            // instead of going to a closing panel; the next start discards it.
            a->panel_open = 0;
            a->pending_code = a->pending_argument = 0;
            return;
        case LA_ENDKEY_PANEL_COMMAND:
            // There is room for one command: if two come before the panel opens, the second
            // replaces the first and only it is sent by LaOpened.
            if (!a->panel_open) {
                a->pending_code = command;
                a->pending_argument = argument;
                return;
            }
            ooc_send(a, PANELAPP_COMMAND, static_cast<std::uint16_t>(command), argument, 0);
            return;
        default: SimTraceWrite("LA_incallEndkeyApp: a request of an unknown code dropped\n"); return;
    }
}

OocWord LaConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);

// Takes the start event without passing it to PanelApp; the panel is opened by a start request
// instead.
OocWord LaStart(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord LaMessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);

OocWord LaOpened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    LaInCallEndkeyApp* a = L(o);
    // The stop came first: the panel is closed again with panel_open still 0, so no command
    // reaches it.
    if (a->stopped) {
        a->stopped = 0;
        ooc_send0(a, PANELAPP_CLOSE);
        return 0;
    }
    a->panel_open = 1;
    if (a->pending_code != 0) {
        const std::uint32_t code = a->pending_code, argument = a->pending_argument;
        // Emptied before the send, so that nothing the command sets off can find it pending and
        // send it twice.
        a->pending_code = a->pending_argument = 0;
        ooc_send(a, PANELAPP_COMMAND, static_cast<std::uint16_t>(code), argument, 0);
    }
    return 0;
}

OocWord LaClosed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    L(o)->panel_open = 0;
    return 0;
}

const OocEvent kLaEvents[] = {
    {OOC_CONSTRUCT, LaConstruct}, {CL_START, LaStart}, {CL_MESSAGE_IN, LaMessageIn},
    {PANELAPP_OPENED, LaOpened},  {PANELAPP_CLOSED, LaClosed}, {0, nullptr},
};

}  // namespace

const OocClass LA_incallEndkeyApp_Class = {&LA_incallEndkeyApp_Class, &PanelApp_Class, kLaEvents, 5,
                                           sizeof(LaInCallEndkeyApp), "LA_incallEndkeyApp"};

namespace {

OocWord LaConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&LA_incallEndkeyApp_Class, o, id, a1, a2, a3);
    LaInCallEndkeyApp* a = L(o);
    a->requester = nullptr;
    a->pending_code = a->pending_argument = 0;
    a->panel_open = 0;
    a->stopped = 0;
    // The object number given to ooc_new arrives in a2. Registration happens in here, so
    // la_incall_endkey_app_create learns of a failure by looking for the record afterwards.
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    return 0;
}

// Each payload has one end: a proxy request is freed here, even when too short; a panel
// notification is handed to the requester or freed; any other message goes to PanelApp with its
// payload untouched.
OocWord LaMessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* sender = ooc_as<void>(a1);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    LaInCallEndkeyApp* a = L(o);
    if (p && key == Key(LA_ENDKEY_MSG_ID)) {
        if (kmf_payload_available(p) < LA_ENDKEY_REQ_SIZE) {
            SimTraceWrite("LA_incallEndkeyApp: a proxy request shorter than 20 bytes dropped\n");
        } else {
            ProxyRequest(a, sender, p);
        }
        CM_KMFMes_Free(p);
        return 0;
    }
    if (p && key == Key(0x2A)) {
        // The panel's notification goes on as the panel server's, to the
        // requester, which owns it then.
        if (a->requester && sender) {
            ConnLayer_SendResponse(a->requester, sender, p);
        } else {
            CM_KMFMes_Free(p);
        }
        return 0;
    }
    return ooc_send_super(&LA_incallEndkeyApp_Class, o, id, a1, a2, a3);
}

}  // namespace

const PANEL_DEFINITION endkey_panel = {nullptr, kEndkeyMap, 0};
const PANEL_DEFINITION incall_endkey_panel = {nullptr, kInCallEndkeyMap, 0};

void endkey_app_create(std::uint16_t object) {
    // Both tests are needed: the flag says the object was built, the record that it is still
    // registered. If either fails, the object is wiped and built again.
    if (g_endkey_made && CM_ComMgr_Record(&g_endkey)) return;
    std::memset(&g_endkey, 0, sizeof g_endkey);
    // Written after the memset, which would wipe it, and before construction and registration.
    g_endkey.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&EndkeyApp_Class, &g_endkey, 0, 0);
    // On failure the flag stays false, so endkey_app_object gives null and a later call can try
    // again.
    if (CM_ComMgr_Register(&g_endkey, object, 0) == 0) return;
    static const std::uint16_t kNone[] = {0};
    static const std::uint16_t* const kSubscriptions[] = {kNone, nullptr};
    CM_ComMgr_SetSubscriptions(&g_endkey, kSubscriptions);
    CM_ComMgr_SetReady(&g_endkey);
    g_endkey_made = true;
}

void la_incall_endkey_app_create(std::uint16_t object) {
    if (g_la_made && CM_ComMgr_Record(&g_la)) return;
    std::memset(&g_la, 0, sizeof g_la);
    g_la.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&LA_incallEndkeyApp_Class, &g_la, object, 0);
    // No record means that the registration in LaConstruct failed; the object is then neither made
    // ready nor reported as made.
    if (!CM_ComMgr_Record(&g_la)) return;
    CM_ComMgr_SetReady(&g_la);
    g_la_made = true;
}

void* endkey_app_object() { return g_endkey_made ? &g_endkey : nullptr; }
void* la_incall_endkey_app_object() { return g_la_made ? &g_la : nullptr; }
