/*
 * Receives the sign-text flow's events on one static object and hands each to the matching
 * wimui_cryptomgr function, which does the real work. Messages pass a check of the sender's device
 * and are then sorted by a key of resource and message id. Results of the viewer, list, query,
 * panel and unblock dialogs arrive as object events and are reduced to the few values the flow
 * needs. WAPSecIf_create must have registered the object before WAPSecIf_Get returns it.
 */
#include "wap_sec_if.h"

#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "kmf_msg.h"
#include "opt_app.h"
#include "query_deleg.h"
#include "text_viewer_deleg.h"
#include "wim_msg.h"
#include "wimui_cryptomgr.h"
#include "wimui_scrcrpt_if.h"
#include "wimui_unblk.h"
#include "zn.h"

namespace {

WAPSecIf g_self;
bool g_made = false;

WAPSecIf* S(void* o) { return static_cast<WAPSecIf*>(o); }

// The resource goes into the high byte and the id into the low one, the form in which a3 brings a
// message's key: resource 0x12 with id 0x34 gives 0x1234.
constexpr std::uint16_t Key(std::uint8_t resource, std::uint8_t id) {
    return static_cast<std::uint16_t>(resource << 8 | id);
}

// Whether the sender is of this device (the records travel by address).
bool FromHere(void* sender) {
    if (!sender) return false;
    // A sender that is no proxy is an object of this device; for a proxy the device decides, with
    // its low two bits ignored.
    if (!CL_IsProxy(sender)) return true;
    return (static_cast<CLProxy*>(sender)->zolari_device & 0xFC) == ZN_DEV_OWN;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&WAPSecIf_Class, o, id, a1, a2, a3);
    S(o)->endedByUser = 0;
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const auto key = static_cast<std::uint16_t>(a3);
    // These three keys belong to the parent class, which gets the payload untouched, so they must
    // leave before the free at the end.
    if (key == 0x0E22 || key == 0x0E2A || key == 0x0E2B) return ooc_send_super(&WAPSecIf_Class, o, id, a1, a2, a3);
    auto* payload = ooc_as<std::uint8_t>(a2);
    if (!payload) return 0;
    const std::uint32_t length = kmf_payload_available(payload);
    WAPSecIf* self = S(o);
    if (!FromHere(ooc_as<void>(a1))) {
        SimTraceWrite("WAPSecIf: a message from another device dropped\n");
    } else if (key == Key(WAPSECIF_RESOURCE, WAPSECIF_SIGN_TEXT_REQ)) {
        // The length is checked before the copy, since a shorter payload would be read past its
        // end.
        if (length >= sizeof(WapSecIfSignTextMsg)) {
            WapSecIfSignTextMsg m;
            std::memcpy(&m, payload, sizeof m);
            wimui_cryptomgr_request(self, m.request);
        } else {
            SimTraceWrite("WAPSecIf: a short sign request dropped\n");
        }
    } else if (key == Key(WIM_RESOURCE, WIM_CERT_LIST_RESP)) {
        wimui_cryptomgr_cert_list(self, payload, length);
    } else if (key == Key(WIM_RESOURCE, WIM_PIN_STATUS_RESP)) {
        wimui_cryptomgr_pin_status(self, payload, length);
    } else if (key == Key(WIM_RESOURCE, WIM_SIGNED_CONTENT_RESP)) {
        wimui_cryptomgr_signed(self, payload, length);
    }
    // Frees the payload on every path that reaches here, dropped messages included; the handlers
    // may only borrow it.
    CM_KMFMes_Free(payload);
    return 0;
}

OocWord ViewerDone(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    wimui_cryptomgr_viewer_done(S(o), static_cast<std::uint32_t>(a1));
    return 0;
}
// Choice, key and back all end in wimui_cryptomgr_list_done: a choice passes both of its values,
// the other two pass 0 first and then the key or 0xFA.
OocWord ListChosen(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    wimui_cryptomgr_list_done(S(o), static_cast<std::uint32_t>(a1), static_cast<std::uint32_t>(a2));
    return 0;
}
OocWord ListKey(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    wimui_cryptomgr_list_done(S(o), 0, static_cast<std::uint32_t>(a1));
    return 0;
}
OocWord ListBack(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    wimui_cryptomgr_list_done(S(o), 0, 0xFA);
    return 0;
}
// Serves the events with and without a word; a1 tells the flow how the query ended.
OocWord QueryDone(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    wimui_cryptomgr_query_done(S(o), static_cast<std::uint32_t>(a1));
    return 0;
}
OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    wimui_cryptomgr_panel_opened(S(o));
    return 0;
}
// The parent handles the notification first; the flow then sees only the low 16 bits, the code
// itself.
OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&WAPSecIf_Class, o, id, a1, a2, a3);
    wimui_cryptomgr_notified(S(o), static_cast<std::uint32_t>(a1 & 0xFFFF));
    return 0;
}
OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    wimui_cryptomgr_panel_closed(S(o));
    return 0;
}
OocWord Unblocked(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    wimui_cryptomgr_unblocked(S(o));
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, MessageIn},
    {TEXT_VIEWER_RESP, ViewerDone},
    {OPT_DELEG_CHOSEN, ListChosen},
    {OPT_DELEG_KEY, ListKey},
    {OPT_DELEG_BACK, ListBack},
    {QUERY_DELEG_WORD, QueryDone},
    {QUERY_DELEG_NO_WORD, QueryDone},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},
    {WIMUNBLK_DONE, Unblocked},
    {0, nullptr},
};

}  // namespace

// The 12 counts the entries of kEvents without the terminator and must grow with each new event.
const OocClass WAPSecIf_Class = {&WAPSecIf_Class, &PanelApp_Class, kEvents, 12, sizeof(WAPSecIf), "WAPSecIf"};

void WAPSecIf_create(std::uint16_t object) {
    // A second call does nothing while the object is still registered; if its record is gone, the
    // object is built anew from zero.
    if (g_made && CM_ComMgr_Record(&g_self)) return;
    std::memset(static_cast<void*>(&g_self), 0, sizeof g_self);
    g_self.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    // PanelApp's new would make a PanelApp of it: the class's own descriptor
    // goes in first, then the construct.
    g_self.app.base.cls = &WAPSecIf_Class;
    ooc_send(&g_self, OOC_CONSTRUCT, ooc_ptr(&g_self), 0, 0);
    // An object number of 0 selects the default. If the first registration fails, g_made stays
    // false, so WAPSecIf_Get returns null and a later call tries again.
    if (CM_ComMgr_Register(&g_self, object ? object : WAPSECIF_OBJECT, 0) == 0) {
        SimTraceWrite("WAPSecIf: not registered\n");
        return;
    }
    CM_ComMgr_SetReady(&g_self);
    g_made = true;
}

WAPSecIf* WAPSecIf_Get() { return g_made ? &g_self : nullptr; }
