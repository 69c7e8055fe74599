/*
 * Turns one menu item into a direct start of the options delegate and waits for its report.
 * MessageIn decodes what the menu server sends and hands a matching activation to Activate, which
 * creates the delegate with this object as owner and sends it the start record. Reported returns
 * run_state to idle for the next activation. The state sits in one static instance, which must
 * have been created and have received CL_START before an activation counts.
 */
#include "java_options_list_app.h"

#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "menu_server.h"

namespace {

java_options_list_appApplication g_app;
bool g_created = false;

java_options_list_appApplication* A(void* o) { return static_cast<java_options_list_appApplication*>(o); }

// The pointer and run_state are set before JAVA_OPTIONS_START goes out, so a report that arrives
// during that call finds RUNNING and is accepted. Set afterwards, they would bring back a delegate
// that has already gone. When creation yields null, both fields stay as they are.
void Activate(java_options_list_appApplication* a) {
    a->start = JavaOptionsStart{JAVA_OPTIONS_MODE_LAUNCH_MENU, JAVA_OPTIONS_KIND_MENU, 0};
    void* delegate = java_options_list_delegApplication_Create(0, a);
    if (!delegate) return;  // one runs already
    a->delegate = delegate;
    a->run_state = JAVA_OPTIONS_APP_RUNNING;
    ooc_send1(delegate, JAVA_OPTIONS_START, ooc_ptr(&a->start));
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&java_options_list_appApplication_Class, o, id, a1, a2, a3);
    java_options_list_appApplication* a = A(o);
    // Clears just the fields behind the PanelApp part, which the superclass has set up by now and
    // which must survive.
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof *a - sizeof(PanelApp));
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t kNone[] = {0};
    static const std::uint16_t* const kNoSubscriptions[] = {kNone, nullptr};
    CM_ComMgr_SetSubscriptions(o, kNoSubscriptions);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    java_options_list_appApplication* a = A(o);
    a->run_state = JAVA_OPTIONS_APP_IDLE;
    a->ready = 2;
    return ooc_send_super(&java_options_list_appApplication_Class, o, id, a1, a2, a3);
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    java_options_list_appApplication* a = A(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    MENU_OWNER_MSG m;
    if (menu_owner_msg_decode(p, static_cast<std::uint16_t>(a3), p ? kmf_payload_available(p) : 0, &m)) {
        if (m.kind == MENU_OWNER_ACTIVATED && m.length >= 5) {
            if (m.item == JAVA_OPTIONS_APP_MENU_ITEM && m.activation == JAVA_OPTIONS_APP_ACTIVATION && a->ready == 2)
                Activate(a);
        } else if (m.kind == MENU_OWNER_REQUEST && m.flag == 1) {
            ooc_send2(o, JAVA_OPTIONS_APP_MENU_1, m.item, ooc_ptr(p));
        } else if (m.kind == MENU_OWNER_CLOSED) {
            ooc_send2(o, JAVA_OPTIONS_APP_MENU_2, m.item, ooc_ptr(p));
        }
    }
    return ooc_send_super(&java_options_list_appApplication_Class, o, id, a1, a2, a3);
}

OocWord Reported(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    java_options_list_appApplication* a = A(o);
    if (a->run_state == JAVA_OPTIONS_APP_RUNNING) {
        a->run_state = JAVA_OPTIONS_APP_IDLE;
        a->ready = 2;
        // The delegate deletes itself after its report, so the pointer is dropped here and not
        // freed.
        a->delegate = nullptr;
    }
    return 0;
}

OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},          {CL_START, Start},          {CL_MESSAGE_IN, MessageIn},
    {JAVA_OPTIONS_REPORT, Reported},     {JAVA_OPTIONS_APP_MENU_1, Nothing}, {JAVA_OPTIONS_APP_MENU_2, Nothing},
    {0, nullptr},
};

}  // namespace

const OocClass java_options_list_appApplication_Class = {&java_options_list_appApplication_Class, &PanelApp_Class,
                                                         kEvents, 6, sizeof(java_options_list_appApplication),
                                                         "java_options_list_appApplication"};

void java_options_list_appApplication_Create(std::uint16_t object) {
    // A repeated call changes nothing while the instance has its registration record; without one,
    // the instance is wiped and built again.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    // The wipe leaves index 0 here, so the unregistered mark must be written before the
    // constructor registers the object.
    g_app.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&java_options_list_appApplication_Class, &g_app, object, 0);
    if (CM_ComMgr_Record(&g_app)) CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

java_options_list_appApplication* java_options_list_appApplication_Instance() { return g_created ? &g_app : nullptr; }
