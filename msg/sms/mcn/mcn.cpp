// mcnApplication: the event table, the start-up (the SIM's permission, the
// stored setting, the network status), the subscription of identifier 50
// at the SMS server, the two listening windows, the pages, the network's
// and the factory reset's indications and the changes of the setting in
// its menu.
//
// Every event handler tests the state before it acts; an indication or
// answer that arrives in a state that does not take it is dropped (the
// PanelApp handler frees the message).
#include "mcn.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "sm_single.h"
#include "sms_alphabet.h"
#include "sms_requests.h"
#include "sms_server_msg.h"
#include "soft_ind_appl.h"
#include "text.h"

namespace {

// Runs the cell info display as one state machine over a single object, where a request sets the
// state that its answer is later tested against. Messages enter at MessageIn, which calls the
// handler of an answer directly and re-sends most indications to the object as events of its own.
// The paths meet in TopicRequest, which stores a return point that Subscribed takes back to pick
// the next state. A page's text waits in the object until that answer arrives, and one timer
// serves both listening windows. The two readers at the end keep no state and can be called
// without the object.
constexpr std::uint8_t kSimResource = 0x09, kNetResource = 0x0A, kResetResource = 0x30, kDataResource = 0x31,
                       kMenuResource = 0x18;
// Resource in the high byte, message id in the low one: resource 0x0A with id 0x35 gives 0x0A35.
// The same form is used in the subscription list and in the switch of MessageIn.
constexpr std::uint16_t Key(std::uint8_t resource, std::uint8_t id) {
    return static_cast<std::uint16_t>(resource << 8 | id);
}

// SIM server.
constexpr std::uint8_t kSimInfoReq = 0x2F, kSimInfoAnswer = 0x30, kSimServiceReq = 0x31, kSimServiceAnswer = 0x32,
                       kSimStateInd = 0xEF;
constexpr std::uint8_t kSimInfo = 0x3F, kSimService = 0x3B, kSimOk = 1, kSimReady = 11;
// Byte offsets of the 32-bit words tested in the two SIM answers, which therefore need at least 16
// and 28 bytes.
constexpr std::uint32_t kSimInfoWord = 12, kSimServiceWord = 24;
constexpr std::uint32_t kSimInfoBits = 0x03, kSimCellInfoBit = 0x10;
// Network server.
constexpr std::uint8_t kNetQueryReq = 0x00, kNetQueryAnswer = 0x01, kNetChangeInd = 0x02, kNetInfoInd = 0x35,
                       kNetServiceReq = 0x36, kNetServiceAnswer = 0x37, kNetCommon = 0xF0;
// Factory reset and the data service.
constexpr std::uint8_t kResetInd = 0x01, kResetAll = 255;
constexpr std::uint8_t kDataReq = 0x19, kDataAnswer = 0x1A, kDataInUse = 1;
// Menu server.
constexpr std::uint8_t kMenuSelected = 0x00, kMenuValuesWanted = 0x01, kMenuItemEvent = 0x02;
constexpr std::uint8_t kMenuChosen = 2, kValueText = 1;
// SMS server: settings group 1 (the cell broadcast flag).
constexpr std::uint8_t kSettingsGroup = SMS_SETTING_FLAG;
constexpr std::uint8_t kRoutingType = 8;

// Return points of the topic request.
enum : std::uint16_t { kRpNone = 0, kRpPage = 1, kRpListen = 2, kRpIdle = 3 };

constexpr std::size_t kKeptMax = 64;  // bytes of the last indication 0x35 kept

// Note kinds: information as the notice, confirmation as the short
// confirming note.
const PANEL_DEFINITION* InformationNote() { return &NOTE_NOTICE; }
const PANEL_DEFINITION* ConfirmationNote() { return &NOTE_WAIT; }

// The base object must stay the first member: Self casts the object pointer straight to H, and
// Construct clears what follows it.
struct H {
    PanelApp app;
    SM_StateStackN<2> stack;
    std::uint16_t choice;
    text_param indicator;                       // {3, 0x30040002, shown}
    ucs2_char shown[MCN_SHOWN_MAX + 1];
    // Owned here; allocated when a short window opens and released on entering the idle state.
    ucs2_char* page;                            // MCN_PAGE_TEXT_UNITS, while listening
    std::uint16_t value_text;                   // MCN_TXT_ON or MCN_TXT_OFF
    std::uint8_t* kept;                         // the last indication 0x35 (a copy)
    // Sent as the first parameter of the topic request and tested again when its answer arrives,
    // so it must be set before TopicRequest.
    std::uint8_t listen;
    // 0 and 1 let the listening go on; a larger value, MCN_NO_STATUS included, ends in the idle
    // state.
    std::uint8_t status;
    std::uint32_t timer;
    // The window state the timer was started for, or 0 when no expiry is awaited.
    std::uint8_t timer_state;
    std::uint8_t state;
    std::uint8_t panel_state;
    // The last state within the range of Serving. It lags behind state while a request outside
    // that range is under way, and the menu handlers test this one.
    std::uint8_t menu_state;
    std::uint8_t indicator_shown;
    // Note passes the address of this field on, so a second note overwrites the parameter of the
    // first.
    text_param note;
};

H g_static;
H* g_instance = nullptr;

H* Self(void* o) { return static_cast<H*>(o); }

void Log(const char* what) { std::fprintf(stderr, "MCN : %s\n", what); }

// Both range tests rest on the order of the MCN_S_ values; a state added or moved in that list
// changes what the menu accepts.
bool Serving(std::uint8_t s) { return s >= MCN_S_SHOWN && s <= MCN_S_READ_SETTING; }
bool Choosing(std::uint8_t s) { return s >= MCN_S_SHOWN && s <= MCN_S_SHORT_WINDOW; }
bool SettingOn(const H* h) { return h->value_text == MCN_TXT_ON; }

// ShortWindow and Page test this pointer later, so it has to be null once the block is gone.
void FreePage(H* h) { SM_Free(h->page); }

void SetState(H* h, std::uint8_t s) {
    h->state = s;
    // States outside the range leave menu_state as it was, so the menu keeps being answered during
    // a request.
    if (Serving(s)) h->menu_state = s;
    if (s == MCN_S_IDLE) FreePage(h);
}

// ---- Sending ----

void Send(H* h, std::uint8_t resource, std::uint8_t* m) {
    // Takes the result of Request unchecked, so a failed allocation is logged in one place and
    // nothing is sent.
    if (!m) return Log("no message block");
    CM_ComMgr_SendToResource(resource, h, m);
}

// Fills the message from byte 2 on, after the part that sms_request_new sets up. Listed bytes
// beyond size are dropped. Request(4, id, {a, b}) writes a to byte 2 and b to byte 3.
std::uint8_t* Request(std::uint32_t size, std::uint8_t id, std::initializer_list<std::uint8_t> from2 = {}) {
    std::uint8_t* m = sms_request_new(size, id);
    if (!m) return nullptr;
    std::uint32_t i = 2;
    for (std::uint8_t b : from2) {
        if (i >= size) break;
        m[i++] = b;
    }
    return m;
}

// Copies instead of casting because the offset need not be aligned. The word is read in the
// processor's byte order, and the caller must have checked that four bytes are there.
std::uint32_t Word(const std::uint8_t* p, std::uint32_t at) {
    std::uint32_t w = 0;
    std::memcpy(&w, p + at, sizeof w);
    return w;
}

// ---- The soft indicator and the notes ----

void IndicatorShow(H* h) {
    h->indicator = text_param_make(h->shown);
    h->indicator_shown = 1;
    ooc_send(h, PANELAPP_SOFT_IND_1, ooc_ptr(mcn_soft_indicator()), ooc_ptr(&h->indicator), 0);
}

void IndicatorRemove(H* h) {
    h->indicator_shown = 0;
    ooc_send(h, PANELAPP_SOFT_IND_3, ooc_ptr(mcn_soft_indicator()), 0, 0);
}

void Note(H* h, const PANEL_DEFINITION* type, std::uint16_t text) {
    h->note = text_param_make(TEXT_ID(text));
    ooc_send(h, PANELAPP_NOTE_1, ooc_ptr(type), ooc_ptr(&h->note), 0);
}

// ---- The menu ----

void SendValues(H* h) { ooc_send0(h, MCN_VALUES_WANTED); }
void Mark(H* h, std::uint16_t value_item) { sms_menu_req0c_send(h, MCN_ITEM_SETTING, value_item); }
void MenuChanged(H* h) { SM_MenuNotify(h, MCN_ITEM_SETTING); }

// ---- Timer ----

void TimerStart(H* h, std::uint8_t which, std::uint16_t ticks) {
    // Noted before the start, so that TimerExpired can tell which window ran out.
    h->timer_state = which;
    CM_Timer_Start(h->timer, ticks);
}

void TimerStop(H* h) {
    // Clearing timer_state also disarms an expiry that is already on its way: TimerExpired then
    // finds neither window.
    if (h->timer_state) CM_Timer_Stop(h->timer);
    h->timer_state = 0;
}

// ---- The topic of identifier 50 ----

void TopicRequest(H* h, std::uint16_t rp) {
    // Emptied first, so one return point at most is pending and the newest request decides where
    // the answer leads.
    h->stack.depth = 0;
    SM_StatePush(h->stack.stack(), rp);
    SetState(h, MCN_S_SUBSCRIBING);
    // The nine listed bytes fill bytes 2 to 10: listen goes to byte 2 and the identifier to bytes
    // 8 and 9.
    Send(h, SMS_SRV_RESOURCE,
         Request(11, SMS_CB_ROUTING_REQ,
                 {h->listen, kRoutingType, 0, 1, 0, 0, SMS_CB_MCN_SUBJECT_MSB, SMS_CB_MCN_SUBJECT_LSB, 0}));
}

void ShortWindow(H* h) {
    // A buffer left from an earlier window is used again. Without memory the window opens all the
    // same, since Page checks the pointer before it copies.
    if (!h->page) h->page = SM_AllocZeroed<ucs2_char>(MCN_PAGE_TEXT_UNITS);
    if (!h->page) Log("no memory for the page text");
    SetState(h, MCN_S_SHORT_WINDOW);
    TimerStart(h, MCN_S_SHORT_WINDOW, MCN_SHORT_WINDOW_TICKS);
}

// Takes the return point back and goes where it says. The content of the answer is not looked at,
// so a refusal leads the same way as a success. An empty stack counts as kRpNone and, like
// kRpIdle, ends in the idle state.
void Subscribed(H* h) {
    const std::uint16_t rp = h->stack.depth ? h->stack.ids[--h->stack.depth] : kRpNone;
    switch (rp) {
    case kRpPage:
        // The text was put into shown by Page before the request went out.
        IndicatorShow(h);
        SetState(h, MCN_S_SHOWN);
        break;
    case kRpListen:
        // The same return point serves switching on and off: listen 1 opens a window, listen 0
        // goes to idle.
        if (h->listen) ShortWindow(h);
        else SetState(h, MCN_S_IDLE);
        break;
    default: SetState(h, MCN_S_IDLE); break;
    }
}

// ---- Start-up ----

void ReadSetting(H* h) {
    SetState(h, MCN_S_READ_SETTING);
    Send(h, SMS_SRV_RESOURCE, Request(4, SMS_SETTING_READ_REQ, {kSettingsGroup, 0}));
}

// Decides whether the SIM's service word has to be asked for at all. Both low bits must be set:
// 0x07 & 0x03 is 3 and leads to the second question, 0x02 & 0x03 is 2 and goes straight to the
// setting. An answer that is short or reports a failure also goes to the setting.
void CapabilityA(H* h, const std::uint8_t* p, std::uint32_t n) {
    const bool ok = n >= kSimInfoWord + 4 && p[2] == kSimInfo && p[3] == kSimOk;
    if (ok && (Word(p, kSimInfoWord) & kSimInfoBits) == kSimInfoBits) {
        SetState(h, MCN_S_WAIT_CAPABILITY_B);
        Send(h, kSimResource, Request(5, kSimServiceReq, {kSimService, 0, 0}));
        return;
    }
    ReadSetting(h);
}

// Stricter than CapabilityA: here a short or failed answer counts as a refusal, as does a service
// word without bit 0x10.
void CapabilityB(H* h, const std::uint8_t* p, std::uint32_t n) {
    const bool ok = n >= kSimServiceWord + 4 && p[2] == kSimService && p[3] == kSimOk;
    if (ok && (Word(p, kSimServiceWord) & kSimCellInfoBit)) return ReadSetting(h);
    Log("the SIM does not allow the cell info display");
    sms_menu_item_show(h, MCN_ITEM_SETTING, 1);
    // Written directly because SetState would leave menu_state at its old value, and the menu must
    // be turned away from now on. No handler leads out of this state.
    h->state = MCN_S_UNAVAILABLE;
    h->menu_state = 0;
}

void SettingRead(H* h, const std::uint8_t* p, std::uint32_t n) {
    // Byte 2 is the result, byte 4 the sub-block's id and byte 6 the flag itself. A failed or
    // short answer, or another sub-block, is taken as off.
    const bool on = n >= 7 && p[2] == SMS_SETTING_DONE && p[4] == SMS_SB_SERVER_FLAG && p[6] != 0;
    if (!on) {
        // Set before SendValues, whose event handler reads value_text to fill in the menu.
        h->value_text = MCN_TXT_OFF;
        h->listen = 0;
        SendValues(h);
        Mark(h, MCN_ITEM_OFF);
        SetState(h, MCN_S_IDLE);
        return;
    }
    h->value_text = MCN_TXT_ON;
    h->listen = 1;
    Mark(h, MCN_ITEM_ON);
    SetState(h, MCN_S_WAIT_NETWORK_STATUS);
    Send(h, kNetResource, Request(4, kNetQueryReq));
}

void NetworkStatus(H* h, const std::uint8_t* p, std::uint32_t n) {
    // A message that carries no status yields MCN_NO_STATUS here, whereas NetworkChange falls back
    // on the status already known.
    h->status = mcn_network_status(p, n, MCN_NO_STATUS);
    if (h->status <= 1) return TopicRequest(h, kRpListen);
    SendValues(h);
    SetState(h, MCN_S_IDLE);
}

// ---- Changing the setting ----

void WriteSetting(H* h) {
    // The menu shows the new value before the write is answered; value_text must already hold the
    // choice.
    SendValues(h);
    SetState(h, MCN_S_WRITE_SETTING);
    // The flag lands in byte 6, the place where SettingRead looks for it in its answer. It comes
    // from choice, not from listen.
    Send(h, SMS_SRV_RESOURCE,
         Request(8, SMS_SETTING_WRITE_REQ,
                 {kSettingsGroup, 1, SMS_SB_SERVER_FLAG, SMS_SERVER_FLAG_SB_LENGTH,
                  static_cast<std::uint8_t>(h->choice ? 1 : 0), 0}));
}

// Starts a change of the setting. The window timer is stopped first, so that an expiry cannot
// break into the requests that follow. Off is written at once; on first asks the network server,
// and its answer leads to WriteSetting. In both cases choice, value_text and listen are set before
// anything is sent, because the later steps read them.
void Chosen(H* h, std::uint16_t item) {
    TimerStop(h);
    if (item == MCN_ITEM_OFF) {
        h->choice = 0;
        IndicatorRemove(h);
        h->value_text = MCN_TXT_OFF;
        h->listen = 0;
        return WriteSetting(h);
    }
    h->choice = 1;
    h->value_text = MCN_TXT_ON;
    h->listen = 1;
    SetState(h, MCN_S_WAIT_NETWORK_SERVICE);
    Send(h, kNetResource, Request(3, kNetServiceReq, {0}));
}

// The result is in byte 3 here, not in byte 2 as in the answer to a read. A failed write and a
// switch to off go straight to the topic request; a successful switch to on asks the data service
// first, which decides the note.
void Written(H* h, const std::uint8_t* p, std::uint32_t n) {
    const bool written = n >= 4 && p[3] == SMS_SETTING_DONE;
    if (!written) {
        Log("the setting was not written; kept as chosen");
        MenuChanged(h);
        // listen still holds the choice, so the subscription follows it although the write failed.
        return TopicRequest(h, kRpListen);
    }
    if (!h->choice) {
        Note(h, ConfirmationNote(), MCN_TXT_SWITCHED_OFF);
        MenuChanged(h);
        return TopicRequest(h, kRpListen);
    }
    SetState(h, MCN_S_WAIT_DATA_SERVICE);
    Send(h, kDataResource, Request(4, kDataReq));
}

// The answer changes the note and nothing else of the outcome: the topic request is made in both
// cases. A message under 3 bytes counts as not in use.
void DataService(H* h, const std::uint8_t* p, std::uint32_t n) {
    if (n >= 3 && p[2] == kDataInUse) {
        Note(h, InformationNote(), MCN_TXT_DATA_IN_USE);
        SendValues(h);
    } else {
        Note(h, ConfirmationNote(), MCN_TXT_SWITCHED_ON);
    }
    MenuChanged(h);
    TopicRequest(h, kRpListen);
}

// ---- Indications ----

bool Window(const H* h) { return h->state == MCN_S_LONG_WINDOW || h->state == MCN_S_SHORT_WINDOW; }
// States in which no answer is awaited. NetworkChange and SwitchOff drop what arrives in other
// states, since a change of state there would make the pending answer miss its handler.
bool Settled(const H* h) { return h->state == MCN_S_SHOWN || h->state == MCN_S_IDLE || Window(h); }

// Takes one page per window. The text is read into a local buffer first, so a page of another
// identifier touches neither the timer nor the text on display.
void Page(H* h, const std::uint8_t* p, std::uint32_t n) {
    if (!Window(h)) return;
    ucs2_char text[MCN_PAGE_TEXT_UNITS];
    if (!mcn_page_text(p, n, SettingOn(h), text)) return;  // not ours: the window goes on
    TimerStop(h);
    h->listen = 0;
    if (h->page) std::memcpy(h->page, text, sizeof text);
    // A page of ours can still be empty, for instance when its content decodes to nothing; the
    // display is then cleared.
    if (text[0] == 0) {
        IndicatorRemove(h);
        SetState(h, MCN_S_IDLE);
        return;
    }
    // shown has one unit more than is copied, so the zeros set here always leave a terminator.
    std::memset(h->shown, 0, sizeof h->shown);
    for (std::size_t i = 0; i < MCN_SHOWN_MAX && text[i]; ++i) h->shown[i] = text[i];
    // listen is 0 by now, so this request ends the listening; the indicator appears when the
    // answer reaches Subscribed.
    TopicRequest(h, kRpPage);
}

void NetworkChange(H* h, const std::uint8_t* p, std::uint32_t n) {
    if (!Settled(h)) return;
    TimerStop(h);
    // With the old status as the fallback, a message without a status sub-block keeps it: a known
    // 1 stays 1 and the topic is requested again.
    h->status = mcn_network_status(p, n, h->status);
    if (h->status > 1) {
        IndicatorRemove(h);
        SetState(h, MCN_S_IDLE);
        return;
    }
    // Derived anew from the setting, because a page received or a long window that ran out has set
    // listen to 0.
    h->listen = SettingOn(h) ? 1 : 0;
    TopicRequest(h, kRpListen);
}

// Turns the display off without writing the setting to the SMS server. The value and the menu mark
// change at once, then a topic request with listen 0 leads to idle.
void SwitchOff(H* h, const std::uint8_t* p, std::uint32_t n) {
    if (!Settled(h)) return;
    TimerStop(h);
    h->listen = 0;
    h->value_text = MCN_TXT_OFF;
    Mark(h, MCN_ITEM_OFF);
    // Other reset kinds, and a message too short to name one, leave the indicator in place.
    if (n >= 3 && p[2] == kResetAll) IndicatorRemove(h);
    SendValues(h);
    TopicRequest(h, kRpIdle);
}

// Replaces the previous copy. At most kKeptMax bytes are held: 100 bytes arriving leave the first
// 64. The copy is needed because the message itself is freed after MessageIn.
void Kept(H* h, const std::uint8_t* p, std::uint32_t n) {
    SM_Free(h->kept);
    const std::uint32_t size = n < kKeptMax ? n : static_cast<std::uint32_t>(kKeptMax);
    h->kept = SM_AllocZeroed<std::uint8_t>(size ? size : 1);
    if (h->kept && size) std::memcpy(h->kept, p, size);
    if (h->state == MCN_S_IDLE) FreePage(h);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&mcnApplication_Class, o, id, a1, a2, a3);
    H* h = Self(o);
    // Clears what lies behind the base object, which the call above has just built. The old
    // pointers are overwritten, not freed, so an earlier instance has to be released first, as
    // mcn_forget_for_test does.
    std::memset(reinterpret_cast<std::uint8_t*>(h) + sizeof(PanelApp), 0, sizeof(H) - sizeof(PanelApp));
    h->stack = SM_StateStackN<2>{};
    h->value_text = MCN_TXT_OFF;
    h->status = MCN_NO_STATUS;
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t kNoEvents[] = {0};
    // The indications that have a case in MessageIn. The answers to this object's own requests
    // have cases there too but are not listed.
    static const std::uint16_t kIndications[] = {0xFFFF,
                                                 Key(kNetResource, kNetInfoInd),
                                                 Key(kNetResource, kNetChangeInd),
                                                 Key(kResetResource, kResetInd),
                                                 Key(kSimResource, kSimStateInd),
                                                 Key(SMS_RESOURCE, SMS_CB_ROUTING_PAGE),
                                                 Key(kMenuResource, kMenuSelected),
                                                 Key(kMenuResource, kMenuValuesWanted),
                                                 Key(kMenuResource, kMenuItemEvent),
                                                 0};
    static const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    // One shot: each window starts the timer afresh, and TimerStart records which window it is
    // for.
    h->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, o);
    CM_ComMgr_SetReady(o);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&mcnApplication_Class, o, id, a1, a2, a3);
    H* h = Self(o);
    // Tested so that a repeated start does not throw a running object back to waiting for the SIM.
    if (h->state == MCN_S_NONE) h->state = MCN_S_WAIT_SIM;
    return r;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    H* h = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    // The cases below get n as the limit for their reads; a message under 2 bytes skips them and
    // goes to the base class alone.
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    if (p && n >= 2) {
        switch (static_cast<std::uint16_t>(a3)) {
        // Indications travel on as events with the payload's address and length; the state is
        // tested in their own handlers, while for answers it is tested right here.
        case Key(kSimResource, kSimStateInd): ooc_send(o, MCN_SIM_STATE, a2, n, 0); break;
        case Key(kSimResource, kSimInfoAnswer):
            if (h->state == MCN_S_WAIT_CAPABILITY_A) CapabilityA(h, p, n);
            break;
        case Key(kSimResource, kSimServiceAnswer):
            if (h->state == MCN_S_WAIT_CAPABILITY_B) CapabilityB(h, p, n);
            break;
        case Key(SMS_RESOURCE, SMS_SETTING_READ_RESP):
            if (h->state == MCN_S_READ_SETTING) SettingRead(h, p, n);
            break;
        case Key(SMS_RESOURCE, SMS_SETTING_WRITE_RESP):
            if (h->state == MCN_S_WRITE_SETTING) Written(h, p, n);
            break;
        case Key(SMS_RESOURCE, SMS_CB_ROUTING_RESP):
            if (h->state == MCN_S_SUBSCRIBING) Subscribed(h);
            break;
        case Key(SMS_RESOURCE, SMS_CB_ROUTING_PAGE): ooc_send(o, MCN_PAGE, a2, n, 0); break;
        case Key(kNetResource, kNetQueryAnswer):
            if (h->state == MCN_S_WAIT_NETWORK_STATUS) NetworkStatus(h, p, n);
            break;
        // Both replies lead on to the write, and neither is read: the network's answer does not
        // stop the change.
        case Key(kNetResource, kNetServiceAnswer):
        case Key(kNetResource, kNetCommon):
            if (h->state == MCN_S_WAIT_NETWORK_SERVICE) WriteSetting(h);
            break;
        case Key(kNetResource, kNetChangeInd): ooc_send(o, MCN_NET_CHANGE, a2, n, 0); break;
        case Key(kNetResource, kNetInfoInd): ooc_send(o, MCN_NET_INFO, a2, n, 0); break;
        case Key(kResetResource, kResetInd): ooc_send(o, MCN_SWITCH_OFF, a2, n, 0); break;
        case Key(kDataResource, kDataAnswer):
            if (h->state == MCN_S_WAIT_DATA_SERVICE) DataService(h, p, n);
            break;
        case Key(kMenuResource, kMenuSelected): {
            // The item number has its high byte first: bytes 0x12, 0x34 give 0x1234. A short
            // message gives 0, and the length is tested again below.
            const auto item = static_cast<std::uint16_t>(n >= 5 ? p[2] << 8 | p[3] : 0);
            if (n >= 5 && p[4] == kMenuChosen && (item == MCN_ITEM_ON || item == MCN_ITEM_OFF) &&
                Choosing(h->menu_state))
                Chosen(h, item);
            break;
        }
        case Key(kMenuResource, kMenuValuesWanted):
            if (n >= 6 && p[5] == 1) ooc_send0(o, MCN_VALUES_WANTED);
            break;
        case Key(kMenuResource, kMenuItemEvent): ooc_send0(o, MCN_MENU_EVENT); break;
        default: break;
        }
    }
    // Must come last: the base class frees the message, so p is not to be used after this call.
    return ooc_send_super(&mcnApplication_Class, o, id, a1, a2, a3);
}

// Begins the chain of start-up requests once. Later ready indications find another state and are
// ignored, as is an indication under 4 bytes or with a different value in byte 3.
OocWord SimState(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    H* h = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    if (h->state != MCN_S_WAIT_SIM || !p || a2 < 4 || p[3] != kSimReady) return 0;
    SetState(h, MCN_S_WAIT_CAPABILITY_A);
    Send(h, kSimResource, Request(4, kSimInfoReq, {kSimInfo, 0}));
    return 0;
}

// This and the next three handlers turn the event's words back into a pointer and a length, and
// ignore an event without a payload.
OocWord PageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    if (const auto* p = ooc_as<const std::uint8_t>(a1)) Page(Self(o), p, static_cast<std::uint32_t>(a2));
    return 0;
}
OocWord NetInfoIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    if (const auto* p = ooc_as<const std::uint8_t>(a1)) Kept(Self(o), p, static_cast<std::uint32_t>(a2));
    return 0;
}
OocWord NetChangeIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    if (const auto* p = ooc_as<const std::uint8_t>(a1)) NetworkChange(Self(o), p, static_cast<std::uint32_t>(a2));
    return 0;
}
OocWord SwitchOffIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    if (const auto* p = ooc_as<const std::uint8_t>(a1)) SwitchOff(Self(o), p, static_cast<std::uint32_t>(a2));
    return 0;
}

OocWord ValuesWanted(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    // Before the start-up has reached a serving state, or once the SIM has refused, the menu gets
    // no value.
    if (!Serving(h->menu_state)) return 0;
    sms_menu_item_attr_set(h, MCN_ITEM_SETTING, kValueText, TEXT_ID(h->value_text));
    return 0;
}

OocWord MenuEvent(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// Moves from the short window to the long one, and from there out of listening. After the short
// window the indicator goes but the subscription stays, so a page can still arrive; after the long
// one listen becomes 0 and the topic request leads to idle.
OocWord TimerExpired(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    if (static_cast<std::uint32_t>(a1) != h->timer) return 0;
    // Read before it is cleared, and cleared before TimerStart sets it again for the long window.
    const std::uint8_t which = h->timer_state;
    h->timer_state = 0;
    // Both the timer's purpose and the state must agree, so an expiry from a window already left
    // has no effect.
    if (which == MCN_S_SHORT_WINDOW && h->state == MCN_S_SHORT_WINDOW) {
        IndicatorRemove(h);
        SetState(h, MCN_S_LONG_WINDOW);
        TimerStart(h, MCN_S_LONG_WINDOW, MCN_LONG_WINDOW_TICKS);
    } else if (which == MCN_S_LONG_WINDOW && h->state == MCN_S_LONG_WINDOW) {
        h->listen = 0;
        TopicRequest(h, kRpIdle);
    }
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {MCN_START, Start},
    {CL_MESSAGE_IN, MessageIn},
    {MCN_SIM_STATE, SimState},
    {MCN_PAGE, PageIn},
    {MCN_NET_INFO, NetInfoIn},
    {MCN_NET_CHANGE, NetChangeIn},
    {MCN_SWITCH_OFF, SwitchOffIn},
    {CM_TIMER_EXPIRY, TimerExpired},
    {MCN_VALUES_WANTED, ValuesWanted},
    {MCN_MENU_EVENT, MenuEvent},
    {0, nullptr},
};

}  // namespace

// The event count leaves out the closing {0, nullptr} entry: 12 entries give 11.
const OocClass mcnApplication_Class = {&mcnApplication_Class, &PanelApp_Class, kEvents,
                                       static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(H),
                                       "mcnApplication"};

const PANEL_CHILD_ENTRY* mcn_soft_indicator() { return soft_ind_definition(MCN_SOFT_INDICATOR_ITEM); }

void* mcnApplication_create(std::uint16_t object) {
    return SM_CreateStatic(g_instance, g_static, &mcnApplication_Class, object);
}

void mcnApplication_start_entry(std::uint16_t object) { mcnApplication_create(object); }

// ---- Readers ----

bool mcn_page_text(const std::uint8_t* ind, std::uint32_t length, bool setting_on, ucs2_char* out) {
    if (!out) return false;
    // Ended before the checks, so out is an empty string on the early returns below. It needs room
    // for MCN_SHOWN_MAX + 1 units.
    out[0] = 0;
    // The page sub-block from byte 4: id, length, serial (2), identifier
    // (2), coding scheme, page parameter, then the content.
    constexpr std::uint32_t kSb = 4, kContent = kSb + 8;
    if (!ind || length < kContent) {
        Log("a page indication too short for a page; dropped");
        return false;
    }
    const std::uint8_t* sb = ind + kSb;
    if (sb[4] != SMS_CB_MCN_SUBJECT_MSB || sb[5] != SMS_CB_MCN_SUBJECT_LSB) {
        Log("a page of another identifier; dropped");
        return false;
    }
    // True with an empty text tells the caller that the page was ours but has nothing to show;
    // running out of memory below gives the same result.
    if (!setting_on) return true;
    // Cannot go below zero after the length check: 12 bytes give 0, 20 give 8. More than one
    // page's content is cut off.
    std::uint32_t content = length - kContent;
    if (content > CB_PAGE_CONTENT_SIZE) content = CB_PAGE_CONTENT_SIZE;
    static const ucs2_char kNoText[] = {0};
    // Returns a block that belongs to this function and is given back below, once the text is
    // copied.
    ucs2_char* text = cb_page_text_decode(ind + kContent, content, sb[6], kNoText);
    if (!text) {
        Log("no memory for the page's text");
        return true;
    }
    // Done before the cut to MCN_SHOWN_MAX, so that runs of separators do not use up the
    // characters shown.
    sms_text_collapse_separators(text);
    std::uint32_t i = 0;
    for (; i < MCN_SHOWN_MAX && text[i]; ++i) out[i] = text[i];
    out[i] = 0;
    os_block_dealloc(text);
    return true;
}

// Walks the sub-blocks from byte 4, with their count in byte 3, and returns byte 2 of the first
// one with id 0. For {0, 0, 0, 2, 5, 3, 9, 0, 3, 1} it skips the sub-block 5 of length 3, reaches
// offset 7 and returns 1.
std::uint8_t mcn_network_status(const std::uint8_t* msg, std::uint32_t length, std::uint8_t none) {
    if (!msg || length < 4) return none;
    const std::uint32_t count = msg[3];
    std::uint32_t at = 4;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at + 2 > length) break;
        const std::uint32_t sb_length = msg[at + 1];
        // A length under 2 could not even cover its own id and length bytes, and 0 would never
        // advance. One that runs past the message ends the walk as well.
        if (sb_length < 2 || at + sb_length > length) break;
        // The first sub-block 0 decides; if it has no third byte, the result is none and later
        // ones are not tried.
        if (msg[at] == 0) return sb_length >= 3 ? msg[at + 2] : none;
        at += sb_length;
    }
    return none;
}

// ---- What tests read ----

void* mcn_instance() { return g_instance; }
// Like the readers below, this gives a neutral value when there is no instance.
std::uint8_t mcn_state() { return g_instance ? g_instance->state : 0; }
std::uint8_t mcn_menu_state() { return g_instance ? g_instance->menu_state : 0; }
std::uint8_t mcn_listen() { return g_instance ? g_instance->listen : 0; }
std::uint8_t mcn_status() { return g_instance ? g_instance->status : 0; }
std::uint8_t mcn_timer_state() { return g_instance ? g_instance->timer_state : 0; }
std::uint32_t mcn_timer() { return g_instance ? g_instance->timer : 0; }
std::uint16_t mcn_value_text() { return g_instance ? g_instance->value_text : 0; }
std::uint16_t mcn_choice() { return g_instance ? g_instance->choice : 0; }
// Points into the object itself, so the text changes with the next page.
const ucs2_char* mcn_indicator_text() { return g_instance ? g_instance->shown : nullptr; }
bool mcn_indicator_shown() { return g_instance && g_instance->indicator_shown; }
const ucs2_char* mcn_page_buffer() { return g_instance ? g_instance->page : nullptr; }

// Takes down the instance so that a test can create a new one. What the object owns is released
// here, since the next Construct clears the pointers without freeing them.
void mcn_forget_for_test() {
    H* h = g_instance;
    g_instance = nullptr;
    if (!h) return;
    FreePage(h);
    SM_Free(h->kept);
    if (h->timer) CM_Timer_Delete(h->timer);
    h->timer = 0;
    // Unregistering is left out for an object that never got an index.
    if (h->app.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(h);
}
