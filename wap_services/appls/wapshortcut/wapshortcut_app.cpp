// wapshortcut_appApplication: a generated machine over numbered internal
// events (1 calls changed, 8 screen state, 9 call list, 10 call up, 14 tone
// done, 19 trigger, 20 start result, 21 menu choice, 22 start).
#include "wapshortcut_app.h"

#include <cstring>

#include "call_msg.h"
#include "cm_commgr.h"
#include "editor_app.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "panel.h"
#include "sm_runtime.h"
#include "start_url_app.h"
#include "ui_types.h"
#include "zn.h"

namespace {

constexpr std::uint8_t kPanelResource = 0x0E;
constexpr std::uint8_t kCallList = 0x20;

// Internal events.
enum : std::uint8_t {
    kCallsChanged = 1,
    kScreenState = 8,
    kCallListIn = 9,
    kCallUp = 10,
    kToneDone = 14,
    kTrigger = 19,
    kStartResult = 20,
    kMenuChoice = 21,
    kStart = 22,
};

wapshortcut_appApplication g_app;
bool g_created = false;

wapshortcut_appApplication* W(void* o) { return static_cast<wapshortcut_appApplication*>(o); }

// Delivers an event to an object of this device by its number. The lookup's hold on the target is
// given back with CL_RELEASE after the event. If no such object is found, the event is dropped and
// the caller is not told.
void ToObject(std::uint16_t object, std::uint16_t event, OocWord a1, OocWord a2) {
    void* target = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, object));
    if (!target) return;
    ooc_send2(target, event, a1, a2);
    ooc_send0(target, CL_RELEASE);
}

// Asks the call server for its call list. The answer comes back later as key 0x0121 in MessageIn;
// until then callActive keeps its previous value. The message is cleared first, so the bytes other
// than the request number are zero.
void AskCalls(wapshortcut_appApplication* a) {
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (!m) return;
    std::memset(m, 0, 4);
    m[1] = kCallList;
    CM_ComMgr_SendToResource(CALL_RESOURCE, a, m);
}

// Waiting: the panel is asked for unless it is (being) opened already.
void Wait(wapshortcut_appApplication* a) {
    // State and wanted are set even when the panel is already open, so a refused trigger or a
    // finished tone returns to waiting without touching the panel.
    a->state = WAPSHORTCUT_WAITING;
    a->wanted = WAPSHORTCUT_WAITING;
    switch (a->panel) {
        case SM_PANEL_OPENING:
        case SM_PANEL_OPEN_REPLACEABLE: break;
        default:
            // The request gets the addresses of the application's own fields, so the object must
            // outlive the panel's opening and closing; g_app is static and does.
            SM_PanelRequest(a, SM_REQUEST_OPEN, WAPSHORTCUT_WAITING, &a->panel,
                            const_cast<PANEL_DEFINITION*>(&wapshortcut_panel), 0, &a->savedPanel, &a->savedArgument,
                            &a->wanted);
            break;
    }
}

void Tone(wapshortcut_appApplication* a) {
    // Starts from an empty request so that nothing of an earlier tone stays in the fields not set
    // here.
    a->tone = TonePlayReq{};
    a->tone.tone_id = WAPSHORTCUT_TONE_VALUE;    // bytes 2-3
    a->tone.tone_type = WAPSHORTCUT_TONE_NUMBER;  // byte 4
    a->tone.volume = 255;                         // byte 8
    // Set before the request goes out, because MessageIn takes the tone server's answer only in
    // this state.
    a->state = WAPSHORTCUT_TONE;
    if (std::uint8_t* m = srvtone_kmf_tone_play_req_pack(&a->tone)) CM_ComMgr_SendToResource(SRVTONE_RESOURCE, a, m);
}

// Carries out one internal event. It does not check whether the event fits the current state:
// MessageIn, StartDone and Notified do that before calling. They also store the event's data in
// the object first, such as callCount, startResult or menuItem; only the screen state comes in
// through message.
void Dispatch(wapshortcut_appApplication* a, std::uint8_t event, const std::uint8_t* message = nullptr) {
    switch (event) {
        case kCallsChanged:
            // The state opens the way for the list answer in MessageIn. The call flag is not
            // cleared here, so a trigger that comes before the answer is still refused if a call
            // was up.
            a->state = WAPSHORTCUT_ASKING_CALLS;
            AskCalls(a);
            break;
        case kScreenState:
            // Bytes 5 and 10 must be 0 and byte 12 must be 1; with 0, 0, 0 the shortcut is not
            // allowed. No message also means not allowed. The field is zero after creation, so
            // triggers are refused until the first fitting screen state arrives.
            a->allowed = message && message[12] == 1 && message[10] == 0 && message[5] == 0;
            if (message) a->screen[0] = message[5], a->screen[1] = message[10], a->screen[2] = message[12];
            break;
        // One call may end while another goes on: a count of 1 keeps the flag set, a count of 0
        // clears it. The state stays as it is until a trigger or a menu choice changes it.
        case kCallListIn: a->callActive = a->callCount != 0; break;
        // Leaves the state alone, so a list answer still awaited is accepted and sets the flag
        // afresh.
        case kCallUp: a->callActive = 1; break;
        case kStart:
            a->callActive = 0;
            Wait(a);
            break;
        case kToneDone:
        case kMenuChoice: Wait(a); break;
        case kTrigger:
            // Both conditions must hold; with allowed 1 and callActive 1 the trigger only leads
            // back to waiting.
            if (a->allowed && !a->callActive) {
                ToObject(EDITOR_APP_OBJECT, EDITOR_CLEAR_TEXT, 0, 0);
                // The object's own pointer goes along as the first argument, and the result comes
                // back as START_URL_APP_DONE, handled in StartDone.
                ToObject(START_URL_APP_OBJECT, START_URL_APP_HOME_PAGE, ooc_ptr(a), 1);
                a->state = WAPSHORTCUT_STARTING;
            } else {
                Wait(a);
            }
            break;
        case kStartResult:
            // Only 1 counts as started and sounds the tone; 0 or 2, for example, goes straight
            // back to waiting.
            if (a->startResult == 1) Tone(a);
            else Wait(a);
            break;
        default: host::assert_report("FALSE", __FILE__, __LINE__); break;
    }
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&wapshortcut_appApplication_Class, o, id, a1, a2, a3);
    wapshortcut_appApplication* a = W(o);
    // The base constructor has already set up the PanelApp part, so only the bytes after it are
    // cleared. Clearing the whole object here would wipe the base's setup.
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof *a - sizeof(PanelApp));
    static const std::uint16_t kEventsIn[] = {START_URL_APP_DONE, 0};
    // Each entry has the resource in the high byte and the message number in the low byte, the
    // form MessageIn receives as its key: 0x0E54 is message 0x54 of resource 0x0E. A zero ends
    // each list. A new indication needs an entry here as well as a case in MessageIn.
    static const std::uint16_t kIndications[] = {0xFFFF, 0x0105, 0x0103, 0x0153, 0x0109, 0x0104, 0x0E54, 0};
    static const std::uint16_t* const kSubscriptions[] = {kEventsIn, kIndications, nullptr};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    return ooc_ptr(o);
}

// The base handles its start first; only then is the panel asked for. The base's result is what
// the caller gets.
OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&wapshortcut_appApplication_Class, o, id, a1, a2, a3);
    Dispatch(W(o), kStart);
    return r;
}

// Sorts incoming messages by key. Call, screen and some menu messages are sent to the object
// itself as events, while answers to its own requests go straight to Dispatch. Each case checks
// the length before it reads beyond byte 1, and a message that is too short has no effect here but
// still reaches the base.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    wapshortcut_appApplication* a = W(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    if (p && n >= 2) {
        switch (key) {
            case 0x0103: ooc_send0(a, WAPSHORTCUT_CALL_UP); break;
            case 0x0105: ooc_send0(a, WAPSHORTCUT_CALL_ALERT); break;
            case 0x0153: ooc_send0(a, WAPSHORTCUT_CALL_CHANGE); break;
            case 0x0104: ooc_send0(a, WAPSHORTCUT_CALL_ENDED); break;
            case 0x0109: ooc_send0(a, WAPSHORTCUT_CALL_GONE); break;
            case 0x0121:
                // A list answer counts only after AskCalls was run for an ended call; in another
                // state it is ignored and the flag stays.
                if (a->state == WAPSHORTCUT_ASKING_CALLS && n >= 3) {
                    a->callCount = p[2];
                    Dispatch(a, kCallListIn);
                }
                break;
            case kPanelResource << 8 | 0x54:
                // Dispatch reads up to byte 12, hence at least 13 bytes. The handler gets the
                // pointer itself and has to be done with it before the base call below frees the
                // message.
                if (n >= 13) ooc_send1(a, WAPSHORTCUT_SCREEN_STATE, a2);
                break;
            case SRVTONE_RESOURCE << 8 | 0x02:
            case SRVTONE_RESOURCE << 8 | 0x03:
                // Either answer ends the tone, but only while one is awaited, so a late one cannot
                // pull the application out of another state.
                if (a->state == WAPSHORTCUT_TONE) Dispatch(a, kToneDone);
                break;
            default:
                if (key >> 8 != MENU_SERVER_RESOURCE) break;
                if (p[1] == 0 && n >= 5 && a->wanted == WAPSHORTCUT_WAITING) {
                    // High byte first: bytes 0x01, 0x2C give item 300.
                    a->menuItem = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
                    a->menuValue = p[4];
                    Dispatch(a, kMenuChoice);
                } else if (p[1] == 1 && n >= 6 && p[5] == 1) {
                    ooc_send0(a, WAPSHORTCUT_MENU_REQUEST);
                } else if (p[1] == 2) {
                    ooc_send0(a, WAPSHORTCUT_MENU_CLOSED);
                }
                break;
        }
    }
    // The base frees every message.
    return ooc_send_super(&wapshortcut_appApplication_Class, o, id, a1, a2, a3);
}

// Serves the up, alerting and changed events alike, so a call that is only ringing already blocks
// the shortcut.
OocWord CallUp(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Dispatch(W(o), kCallUp);
    return 0;
}
OocWord CallsChanged(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Dispatch(W(o), kCallsChanged);
    return 0;
}
OocWord ScreenState(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Dispatch(W(o), kScreenState, ooc_as<const std::uint8_t>(a1));
    return 0;
}
OocWord Ignored(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// The start-URL application's answer: its start result while starting.
OocWord StartDone(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    wapshortcut_appApplication* a = W(o);
    // Accepts one answer per start: the first moves the state to tone or waiting, so a repeated
    // one is dropped here.
    if (a->state != WAPSHORTCUT_STARTING) return 0;
    a->startResult = static_cast<std::uint8_t>(a1);
    Dispatch(a, kStartResult);
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    wapshortcut_appApplication* a = W(o);
    // Only the low 16 bits carry the notification number. A trigger that arrives before the panel
    // is fully open is dropped, not kept for later.
    if ((a1 & 0xFFFF) == WAPSHORTCUT_TRIGGER && a->panel == SM_PANEL_OPEN_REPLACEABLE) Dispatch(a, kTrigger);
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    wapshortcut_appApplication* a = W(o);
    // Marks the panel as open once the panel code asks for it to be filled. Notified and Wait both
    // test this value: without it triggers would be dropped.
    if (SM_PanelOpened(a, &a->panel) == SM_Next::fill && a->wanted == WAPSHORTCUT_WAITING)
        a->panel = SM_PANEL_OPEN_REPLACEABLE;
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    wapshortcut_appApplication* a = W(o);
    // Gets the same saved fields that Wait handed to SM_PanelRequest, so both calls must keep
    // using this pair.
    SM_PanelClosed(a, &a->panel, &a->savedPanel, &a->savedArgument);
    return 0;
}

// The class below states the number of entries without the closing zero pair, so adding or
// removing a handler means changing that 15 too.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {CL_MESSAGE_IN, MessageIn},
    {WAPSHORTCUT_CALL_UP, CallUp},
    {WAPSHORTCUT_CALL_ALERT, CallUp},
    {WAPSHORTCUT_CALL_CHANGE, CallUp},
    {WAPSHORTCUT_CALL_ENDED, CallsChanged},
    {WAPSHORTCUT_CALL_GONE, CallsChanged},
    {WAPSHORTCUT_SCREEN_STATE, ScreenState},
    {WAPSHORTCUT_MENU_REQUEST, Ignored},
    {WAPSHORTCUT_MENU_CLOSED, Ignored},
    {START_URL_APP_DONE, StartDone},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_CLOSED, Closed},
    {0, nullptr},
};

// The shortcut panel: nothing to see (its layout loads no zones, so that
// it takes nothing from the idle screen behind it); its one binding, the
// browser key pressed, triggers the shortcut.
const PanelActionWord kNotifyTrigger[] = {pa_head(PA_NOTIFY, WAPSHORTCUT_TRIGGER, PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kMap[] = {
    {WAPSHORTCUT_KEY | UI_KEY_PRESS, UI_KIND_KEY | PANEL_MAP_LAST, kNotifyTrigger},
    {0, 0, nullptr},
};

}  // namespace

const PANEL_DEFINITION wapshortcut_panel = {nullptr, kMap, 0};

const OocClass wapshortcut_appApplication_Class = {&wapshortcut_appApplication_Class, &PanelApp_Class, kEvents, 15,
                                                   sizeof(wapshortcut_appApplication), "wapshortcut_appApplication"};

// Builds the single application object and registers it. Calling it again does nothing while the
// object is registered; once its record is gone, the object is cleared and built anew.
void wapshortcut_appApplication_create(std::uint16_t object) {
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    // Marks the object as unregistered until Construct registers it, since the zero left by the
    // clearing is not that mark.
    g_app.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&wapshortcut_appApplication_Class, &g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

// Returns the static object even before it is created; its fields are then all zero, so the
// pointer alone does not show that the application runs.
wapshortcut_appApplication* wapshortcut_appApplication_get() { return &g_app; }
