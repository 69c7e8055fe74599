// wutapplApplication: a generated machine of three actions over numbered
// internal events (2 start and refresh, 7 first choice, 8 second choice),
// each run between a pushed and a popped return point.
#include "wutappl_app.h"

#include <cstring>

#include "wap_companions.h"
#include "cm_commgr.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "panel.h"
#include "ui_types.h"

namespace {

// Shows a two-choice setting in the menu and stores the user's pick. MessageIn turns menu
// selections into Dispatch steps, and the data server's indication into a refresh event that leads
// to the same place. The steps share choice and text: the companions wutappl_item_show and
// wutappl_item_toggle run first, then the note and the menu request use the text. Until Start has
// set menuActive and running, refreshes, picks and menu requests have no effect.
constexpr std::uint8_t kMenuResource = MENU_SERVER_RESOURCE;
// Laid out like the key in MessageIn: resource 0x43 in the high byte, message 9 in the low byte.
constexpr std::uint16_t kNvdIndication = 0x4309;  // the non-volatile data server's message 9
constexpr std::uint16_t kAttrText = 0x3004;
constexpr std::uint8_t kSelected = 3;

// Internal events.
constexpr std::uint16_t kStepShow = 2, kStepFirst = 7, kStepSecond = 8;
// Return points.
constexpr std::uint16_t kRpIdle = 1;

wutapplApplication g_app;
bool g_created = false;

wutapplApplication* W(void* o) { return static_cast<wutapplApplication*>(o); }

const PANEL_DEFINITION kNote = {nullptr, nullptr, 0x180};

void Note(wutapplApplication* a) {
    // The words sit in the application, not in a local array, because the event carries their
    // address. The text must already be that of the new choice.
    a->note[0] = 3;
    a->note[1] = attr_long(kAttrText);
    a->note[2] = ooc_ptr(a->text);
    a->note[3] = 0;
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&kNote), ooc_ptr(a->note), 0);
}

// The item's text as value 2 of the choices' list.
void MenuRequest(wutapplApplication* a) {
    auto* m = reinterpret_cast<MENU_ITEM_VALUE_REQ*>(CM_KMFMes_Alloc(sizeof(MENU_ITEM_VALUE_REQ)));
    // Without memory the request is dropped and the menu is not told of the new text.
    if (!m) return;
    std::memset(m, 0, sizeof *m);
    m->id = MENU_REQ_ITEM_VALUE;
    // High byte first, as MessageIn reads items back: 0x0681 travels as 0x06, 0x81.
    m->item[0] = WUTAPPL_ITEM_LIST >> 8;
    m->item[1] = WUTAPPL_ITEM_LIST & 0xFF;
    m->slot = 2;
    // The address of the text travels, not its characters, so the text must stay valid until the
    // menu server has read it.
    m->value = ooc_ptr(a->text);
    m->value_type = 1;
    CM_ComMgr_SendToResource(kMenuResource, a, reinterpret_cast<std::uint8_t*>(m));
}

void Dispatch(wutapplApplication* a, std::uint16_t step) {
    // Paired with the pop at the end: a case must leave by break, since a return would leave an
    // entry on the two-deep stack.
    SM_StatePush(a->stack.stack(), kRpIdle);
    switch (step) {
        case kStepShow:
            wutappl_item_show(a);
            a->menuActive = 1;
            // Must be set before the event below, because MenuRequestEvent sends nothing while
            // running is 0.
            a->running = 1;
            ooc_send(a, WUTAPPL_MENU_REQUEST, 0, 0, 0);
            break;
        case kStepFirst:
        case kStepSecond:
            // Set before the companion runs, which receives only the application. Picking the
            // second item stores 0 and the first stores 1; picking the same item again repeats the
            // note and keeps the value.
            a->choice = step == kStepFirst ? WUTAPPL_CHOICE_FIRST : WUTAPPL_CHOICE_SECOND;
            wutappl_item_toggle(a);
            Note(a);
            ooc_send(a, WUTAPPL_MENU_REQUEST, 0, 0, 0);
            break;
        default: host::assert_report("FALSE", __FILE__, __LINE__); break;
    }
    SM_StatePop(a->stack.stack());
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    wutapplApplication* a = W(o);
    ooc_send_super(&wutapplApplication_Class, o, id, a1, a2, a3);
    a->stack = SM_StateStackN<2>{};
    a->choice = WUTAPPL_CHOICE_FIRST;
    a->text = nullptr;
    a->menuActive = a->running = 0;
    std::memset(a->note, 0, sizeof a->note);
    static const std::uint16_t kIndications[] = {0xFFFF, kNvdIndication, 0};
    static const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};
    // The second argument is the object number given to wutapplApplication_create.
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&wutapplApplication_Class, o, id, a1, a2, a3);
    Dispatch(W(o), kStepShow);
    return r;
}

OocWord Refresh(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // An indication that comes before the start is ignored; Start shows the stored choice anyway.
    if (W(o)->menuActive) Dispatch(W(o), kStepShow);
    return 0;
}

OocWord MenuRequestEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (W(o)->running) MenuRequest(W(o));
    return 0;
}

// A closed menu changes neither menuActive nor running, so later indications still refresh the
// item.
OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    wutapplApplication* a = W(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    if (p && key >> 8 == kMenuResource && n >= 2) {
        const std::uint8_t message = p[1];
        // Each field is read only if the payload reaches it; a message too short for an item
        // yields 0. Bytes 0x06, 0x83 give item 0x0683.
        const std::uint16_t item = n >= 4 ? static_cast<std::uint16_t>(p[2] << 8 | p[3]) : 0;
        if (message == 0 && n >= 5 && p[4] == kSelected && a->running) {
            if (item == WUTAPPL_ITEM_FIRST) Dispatch(a, kStepFirst);
            else if (item == WUTAPPL_ITEM_SECOND) Dispatch(a, kStepSecond);
        } else if (message == 1 && n >= 6 && p[5] == 1) {
            // The arguments are not used by MenuRequestEvent, which asks for the list item
            // whatever item the message named.
            ooc_send(a, WUTAPPL_MENU_REQUEST, item, message, 0);
        } else if (message == 2) {
            ooc_send(a, WUTAPPL_MENU_CLOSED, 0, 0, 0);
        }
    } else if (p && key == kNvdIndication) {
        ooc_send(a, WUTAPPL_REFRESH, 0, 0, 0);
    }
    // Every message goes on to the base class, handled or not, so it must not be freed above.
    return ooc_send_super(&wutapplApplication_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},   {CL_START, Start},
    {WUTAPPL_REFRESH, Refresh},   {CL_MESSAGE_IN, MessageIn},
    {WUTAPPL_MENU_REQUEST, MenuRequestEvent}, {WUTAPPL_MENU_CLOSED, Nothing},
    {0, nullptr},
};

}  // namespace

// 6 is the number of kEvents rows before the closing {0, nullptr} and must follow any change
// there.
const OocClass wutapplApplication_Class = {&wutapplApplication_Class, &PanelApp_Class, kEvents, 6,
                                           sizeof(wutapplApplication), "wutapplApplication"};

void wutapplApplication_create(std::uint16_t object) {
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    // The memset left 0 here; the explicit unregistered value has to be in place before the
    // construction registers the object.
    g_app.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&wutapplApplication_Class, &g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

wutapplApplication* wutapplApplication_get() { return &g_app; }
