// WTA_Manager_Application: a hand-written machine of one flag (a detach
// that waits for the server); the wizard does everything else.
#include "wta_manager_app.h"

#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "kmf_msg.h"
#include "wta_server.h"
#include "wta_sm.h"
#include "zn.h"

namespace {

// Relays between the WTA manager server and the wizard, and holds a stop open until the server has
// let go. Messages enter through MessageIn, which sorts them by key; panel and dialog events pass
// through ToWizard unchanged. Deactivate sets the detaching flag, and MessageIn or Undeliverable
// clears it and acknowledges the stop. Answers go back through WTA_Manager_Application_reply,
// which uses up one reference per call.
constexpr std::uint8_t kPanelResource = 0x0E;
// A key holds the resource in its high byte and the message id in its low byte: resource 0x88 with
// id 11 gives 0x880B.
constexpr std::uint16_t kDetachedKey = WTA_SERVER_RESOURCE << 8 | WTA_MSG_UI_UNREGISTER_RESP;
constexpr std::uint16_t kUiRequestKey = WTA_SERVER_RESOURCE << 8 | WTA_MSG_UI_REQ;

WTA_Manager_Application g_app;
bool g_created = false;

WTA_Manager_Application* W(void* o) { return static_cast<WTA_Manager_Application*>(o); }

// False when the message could not be sent (no server, no memory).
bool ToServer(void* app, std::uint8_t id) {
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (!m) return false;
    std::memset(m, 0, 4);
    m[1] = id;
    return CM_ComMgr_SendToResource(WTA_SERVER_RESOURCE, app, m) == 0;
}

// A sender of this device: the object itself or a proxy of device 0.
bool FromHere(void* sender) {
    if (!sender) return false;
    // The proxy test comes first because only a proxy has a device byte to read. The mask ignores
    // its two low bits; device 4 stays 4 and is refused.
    return !CL_IsProxy(sender) || (static_cast<CLProxy*>(sender)->zolari_device & 0xFC) == ZN_DEV_OWN;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    WTA_Manager_Application* a = W(o);
    ooc_send_super(&WTA_Manager_Application_Class, o, id, a1, a2, a3);
    // The wizard is made before the registration below, so it exists once the object can be
    // reached by its number.
    a->wizard = WTA_Ui_Wizard_new(o, WTA_Manager_Application_reply);
    a->start = a2;
    a->detaching = 0;
    static const std::uint16_t kNone[] = {0};
    static const std::uint16_t* const kSubscriptions[] = {kNone, nullptr};
    CM_ComMgr_Register(o, WTA_MANAGER_APP_OBJECT, 0);
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    return ooc_ptr(o);
}

OocWord Lifecycle(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&WTA_Manager_Application_Class, o, id, a1, a2, a3);
    // Attaches only when the first argument is 0, after the base class has had the event; a failed
    // send does not alter the result.
    if (a1 == 0) ToServer(o, WTA_MSG_UI_REGISTER_REQ);
    return r;
}

// The stop waits for the server's answer; without a server to detach from
// it completes at once.
OocWord Deactivate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (!ToServer(o, WTA_MSG_UI_UNREGISTER_REQ)) return 0;
    // 2 defers the stop, leaving the record in CM_ConnLayer_StoppedWait; the later acknowledgement
    // with 0 completes it.
    CM_ComMgr_StateAck(o, 2);
    W(o)->detaching = 1;
    return 0;
}

// A detach that could not be delivered (no WTA server behind the name
// yet) completes the stop it holds.
OocWord Undeliverable(void* o, std::uint16_t, OocWord, OocWord, OocWord a3) {
    WTA_Manager_Application* a = W(o);
    // The third argument is the key of the returned message. Any other returned message, such as
    // the attach request, leaves a waiting stop alone.
    if (static_cast<std::uint16_t>(a3) == (WTA_SERVER_RESOURCE << 8 | WTA_MSG_UI_UNREGISTER_REQ) && a->detaching) {
        a->detaching = 0;
        CM_ComMgr_StateAck(o, 0);
    }
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    WTA_Manager_Application* a = W(o);
    auto* sender = ooc_as<void>(a1);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    if (key == kDetachedKey) {
        // Only a detach this application asked for completes a stop.
        if (a->detaching) {
            a->detaching = 0;
            CM_ComMgr_StateAck(o, 0);
        }
        // Freed whether or not a detach was waiting, so a stray answer is dropped without touching
        // the state.
        CM_KMFMes_Free(p);
        return 0;
    }
    if (key == kUiRequestKey) {
        // The request carries addresses of this device: taken only from it.
        if (!FromHere(sender) || !a->wizard) {
            SimTraceWrite("WTA_Manager_Application: a UI request from another device dropped\n");
            CM_KMFMes_Free(p);
            return 0;
        }
        // The wizard may answer long after this call and more than once, so it gets a reference of
        // its own instead of the sender's. The message passes to it as well and must not be freed
        // here.
        void* kept = ooc_as<void>(ooc_send0(sender, CL_DUPLICATE));
        ooc_send2(a->wizard, CL_SEND_RESPONSE, ooc_ptr(kept), a2);
        return 0;
    }
    // The panel server's messages belong to the base class, which also takes the rest once the
    // wizard is gone.
    if (key >> 8 == kPanelResource || !a->wizard) {
        return ooc_send_super(&WTA_Manager_Application_Class, o, id, a1, a2, a3);
    }
    ooc_send(a->wizard, CL_SEND_REQUEST, a1, a2, a3);
    return 0;
}

OocWord ToWizard(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    void* wizard = W(o)->wizard;
    return wizard ? ooc_send(wizard, id, a1, a2, a3) : 0;
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    WTA_Manager_Application* a = W(o);
    if (a->wizard) ooc_send0(a->wizard, OOC_DELETE);
    // Cleared before the base class finalises, so that a message or event arriving from then on
    // takes the branches without a wizard.
    a->wizard = nullptr;
    return ooc_send_super(&WTA_Manager_Application_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {CL_LIFECYCLE, Lifecycle},   {CL_DEACTIVATE, Deactivate},
    {CL_MESSAGE_IN, MessageIn}, {0x9085, ToWizard},          {PANELAPP_OPENED, ToWizard},
    {PANELAPP_NOTIFIED, ToWizard}, {PANELAPP_CLOSED, ToWizard}, {OOC_FINALIZE, Finalise},
    {CL_UNDELIVERABLE, Undeliverable}, {OOC_DEFAULT, wta_null_handler}, {0, nullptr},
};

}  // namespace

// 11 counts the rows of kEvents without the closing {0, nullptr}; a new row must raise it.
const OocClass WTA_Manager_Application_Class = {&WTA_Manager_Application_Class, &PanelApp_Class, kEvents, 11,
                                                sizeof(WTA_Manager_Application), "WTA_Manager_Application"};

void WTA_Manager_Application_create(std::uint16_t object) {
    // A second call does nothing while the instance still has its record; without one it is built
    // again from zero.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    g_app.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&WTA_Manager_Application_Class, &g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

WTA_Manager_Application* WTA_Manager_Application_get() { return &g_app; }

void WTA_Manager_Application_reply(void* target, const WtaUiAnswer* answer, std::uint8_t transaction) {
    if (!target) return;
    if (answer) {
        if (auto* m = reinterpret_cast<WTA_UI_RESP*>(CM_KMFMes_Alloc(sizeof(WTA_UI_RESP)))) {
            std::memset(m, 0, sizeof *m);
            m->transaction = transaction;
            m->id = WTA_MSG_UI_RESP;
            m->context = answer->context;
            m->type = answer->type;
            m->result = answer->result;
            ConnLayer_SendWithResource(target, &g_app, WTA_SERVER_RESOURCE, reinterpret_cast<std::uint8_t*>(m));
        }
    }
    // Released on every path with a target, even when the answer is null or no memory was left. A
    // caller that will answer again must therefore pass a duplicate and keep its own reference.
    ooc_send0(target, CL_RELEASE);
}
