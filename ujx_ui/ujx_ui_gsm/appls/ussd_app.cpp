// ussdApplication (object 0xCD): shows every USSD text the network sends
// while no dialogue runs, and starts the typed dialogue of menu item 825.
// The dialogue itself is the delegate's.
#include <cstring>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "ussd_apps.h"

namespace {

constexpr std::uint8_t kMenuResource = 0x18;

ussdApplication g_app;
bool g_created = false;

ussdApplication* A(void* o) { return static_cast<ussdApplication*>(o); }

void Idle(ussdApplication* a) {
    a->state = USSD_APP_IDLE;
    a->ready = 2;
    a->delegate = nullptr;
}

// Creates the delegate and starts it with the start record; idle again
// when none can be created (another dialogue runs).
void StartDelegate(ussdApplication* a) {
    void* d = ussd_delegApplication_create(0, a);
    if (!d) {
        Idle(a);
        return;
    }
    a->delegate = d;
    a->state = USSD_APP_DELEGATE;
    ooc_send1(d, USSD_DELEG_START_APP, ooc_ptr(&a->start));
}

void NetworkDialogue(ussdApplication* a) {
    a->start = UssdStart{};
    a->start.length = a->kept->length;
    a->start.kind = a->kept->kind;
    if (!gsm_ussd_string_decode(a->kept, a->start.text.ucs2, std::size(a->start.text.ucs2)))
        a->start.text.ucs2[0] = 0;
    a->start.coding = a->kept->dcs;
    a->start.mode = USSD_MODE_SHOW;
    a->start.silent = 0;
    os_block_dealloc(a->kept);
    a->kept = nullptr;
    StartDelegate(a);
}

void TypedDialogue(ussdApplication* a) {
    a->start = UssdStart{};
    a->start.mode = USSD_MODE_TYPED;
    a->start.coding = 0x0F;
    a->start.silent = 0;
    StartDelegate(a);
}

std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&ussdApplication_Class, o, id, a1, a2, a3);
    ussdApplication* a = A(o);
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(ussdApplication) - sizeof(PanelApp));
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t kIndications[] = {0xFFFF, SS_RESOURCE << 8 | SS_USSD_IND, 0};
    static const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    a->state = USSD_APP_CONSTRUCTED;
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&ussdApplication_Class, o, id, a1, a2, a3);
    A(o)->state = USSD_APP_IDLE;
    A(o)->ready = 2;
    return r;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ussdApplication* a = A(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    if (p && key == (SS_RESOURCE << 8 | SS_USSD_IND)) {
        auto* u = static_cast<UssdData*>(os_block_alloc(sizeof(UssdData)));
        if (u) *u = UssdData{};
        if (u && ss_msg_ussd_ind_unpack(p, n, nullptr, u)) ooc_send1(o, USSD_EV_DATA, ooc_ptr(u));
        if (u) os_block_dealloc(u);
    } else if (p && (key >> 8) == kMenuResource && n >= 2) {
        switch (p[1]) {
        case 0x00:
            if (n >= 5 && Be16(p + 2) == USSD_MENU_ITEM && p[4] == 1 && a->ready == 2 && a->state == USSD_APP_IDLE)
                TypedDialogue(a);
            break;
        case 0x01:
            if (n >= 6 && p[5] == 1) ooc_send1(o, USSD_EV_MENU_ITEM, Be16(p + 2));
            break;
        case 0x02: ooc_send0(o, USSD_EV_MENU_CLOSED); break;
        default: break;
        }
    }
    return ooc_send_super(&ussdApplication_Class, o, id, a1, a2, a3);
}

OocWord Data(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    ussdApplication* a = A(o);
    const auto* u = ooc_as<const UssdData>(a1);
    if (!u || a->state != USSD_APP_IDLE) return 0;
    if (!a->kept) a->kept = static_cast<UssdData*>(os_block_alloc(sizeof(UssdData)));
    if (!a->kept) return 0;
    *a->kept = *u;
    NetworkDialogue(a);
    return 0;
}

OocWord Reported(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (A(o)->state == USSD_APP_DELEGATE) A(o)->state = USSD_APP_REPORTED;
    return 0;
}

OocWord FirstQueryLeft(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ussdApplication* a = A(o);
    if (a->state != USSD_APP_DELEGATE) return 0;
    SM_MenuNotify(o, USSD_MENU_ITEM);
    a->state = USSD_APP_REPORTED;
    return 0;
}

OocWord Ended(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ussdApplication* a = A(o);
    if (a->state == USSD_APP_DELEGATE || a->state == USSD_APP_REPORTED) Idle(a);
    return 0;
}

OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {CL_MESSAGE_IN, MessageIn},
    {USSD_EV_DATA, Data},
    {USSD_DELEG_RESULT, Reported},
    {USSD_DELEG_TEXT, Reported},
    {USSD_DELEG_RELEASED, Reported},
    {USSD_DELEG_LEFT, FirstQueryLeft},
    {USSD_DELEG_ENDED, Ended},
    {USSD_EV_MENU_ITEM, Nothing},
    {USSD_EV_MENU_CLOSED, Nothing},
    {0, nullptr},
};

}  // namespace

const OocClass ussdApplication_Class = {&ussdApplication_Class, &PanelApp_Class, kEvents,
                                        static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(ussdApplication),
                                        "ussdApplication"};

void ussdApplication_create(std::uint16_t object) {
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    g_app.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&ussdApplication_Class, &g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

ussdApplication* ussdApplication_get() { return g_created ? &g_app : nullptr; }

void ussdApplication_destroy() {
    if (!g_created) return;
    if (g_app.kept) os_block_dealloc(g_app.kept);
    g_app.kept = nullptr;
    if (CM_ComMgr_Record(&g_app)) CM_ComMgr_Unregister(&g_app);
    g_created = false;
}
