// RedialApplication (0xBA): automatic redial. Registered with Dial GSM
// Common while redial is on, it gets every failure of a call the dialler
// creates, decides by the cause whether to repeat it, shows the failure,
// counts down on its own panel, waits for network service and asks the
// dialler for each new attempt. ClearBlackListApp (0xBE): the call server's
// redial blacklist is emptied at the first key after a call has ended.
#include "redial_app.h"

#include <cstring>
#include <initializer_list>
#include <iterator>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "dial_gsm.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_server.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"

namespace {

using App = RedialApplication;

constexpr std::uint8_t kCausePhone = 100, kCauseNetwork = 101;
constexpr std::uint16_t kEndKey = 0xE001, kRightSoftKey = 0xE004;
constexpr std::uint8_t kCallStatusLength = 212;  // one call's status sub-block
constexpr std::uint8_t kCallReleasing = 7;

constexpr std::uint16_t Key(std::uint8_t resource, std::uint8_t id) {
    return static_cast<std::uint16_t>(resource << 8 | id);
}
constexpr std::uint16_t kIncoming = Key(REDIAL_RES_CALL, 0x05);
constexpr std::uint16_t kTerminated = Key(REDIAL_RES_CALL, 0x04);
constexpr std::uint16_t kReleased = Key(REDIAL_RES_CALL, 0x09);
constexpr std::uint16_t kStatusAnswer = Key(REDIAL_RES_CALL, 0x21);
constexpr std::uint16_t kBlacklistCleared = Key(REDIAL_RES_CALL, 0x1F);
constexpr std::uint16_t kNetworkAnswer = Key(REDIAL_RES_NETWORK, 0x01);
constexpr std::uint16_t kNetworkInd = Key(REDIAL_RES_NETWORK, 0x02);
constexpr std::uint16_t kStoreInd = Key(REDIAL_RES_STORE, 0x01);
constexpr std::uint16_t kStoreRead = Key(REDIAL_RES_STORE, 0x03);
constexpr std::uint16_t kToneInd = Key(REDIAL_RES_TONE, 0x06);
constexpr std::uint16_t kMenuChosen = Key(REDIAL_RES_MENU, MENU_OWNER_ACTIVATED);

App g_app;
bool g_app_made = false;
ClearBlackListApp g_clear;
bool g_clear_made = false;
text_param g_switch_note;

App* A(void* o) { return static_cast<App*>(o); }

// ---- Panels ----

const ucs2_char kEmpty[] = {0};
const ucs2_char kHeading[] = {'A', 'u', 't', 'o', 'm', 'a', 't', 'i', 'c', ' ', 'r', 'e', 'd', 'i', 'a', 'l', 0};
constexpr std::uint16_t kCentred = 4;
const AttrWord kHeadingAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kHeading), attr_short(ATTR_TEXT_ALIGN, kCentred)};
const AttrWord kTimeAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_TEXT_ALIGN, kCentred)};
const AttrWord kSoftKeyAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(REDIAL_TXT_CANCEL)),
                                  attr_short(ATTR_TEXT_ALIGN, kCentred)};

// Commands 148 to 151 put their text (second value) into the time line.
#define SET_TIME pa_head(REDIAL_ITEM_TIME, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | PA_FROM_B), 0, 0
const PanelActionWord kSetTime[] = {SET_TIME};
#undef SET_TIME
const PanelActionWord kStopUser[] = {pa_head(PA_NOTIFY, REDIAL_NTF_STOP_USER, PA_LAST | PA_NONE)};
const PanelActionWord kStop[] = {pa_head(PA_NOTIFY, REDIAL_NTF_STOP, PA_LAST | PA_NONE)};

const PANEL_MAP_ENTRY kWaitMap[] = {
    {REDIAL_CMD_STOPPED, UI_KIND_COMMAND, kSetTime},
    {REDIAL_CMD_TIME, UI_KIND_COMMAND, kSetTime},
    {REDIAL_CMD_NO_NETWORK, UI_KIND_COMMAND, kSetTime},
    {REDIAL_CMD_NETWORK, UI_KIND_COMMAND, kSetTime},
    {kRightSoftKey | UI_KEY_PRESS, UI_KIND_EVENT, kStop},
    {kEndKey | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kStopUser},
    {0, 0, nullptr},
};
// The outgoing call screen's layout: heading, line and the soft key zone.
constexpr std::uint16_t kLayout = 0x1E0;
constexpr std::uint16_t kZoneHeading = 0x01, kZoneTime = 0x02, kZoneSoftKey = 25;
const PANEL_CHILD_ENTRY kWaitChildren[] = {
    {REDIAL_ITEM_HEADING, 0, &LabelWidget_Class.base, kZoneHeading, 0, kHeadingAttrs, nullptr, 0},
    {REDIAL_ITEM_TIME, 0, &LabelWidget_Class.base, kZoneTime, 0, kTimeAttrs, nullptr, 0},
    {REDIAL_ITEM_SOFT_KEY, 0, &LabelWidget_Class.base, kZoneSoftKey | PANEL_ZONE_LAST, 0, kSoftKeyAttrs, nullptr, 0},
};

// Every key press reports and goes on (nothing is taken from the panels
// behind).
#define KEY_ACTIONS(name, key) \
    const PanelActionWord kKey##name[] = {pa_head(PA_NOTIFY_0, REDIAL_NTF_KEY_PRESSED, PA_LAST | PA_ONE), key};
KEY_ACTIONS(0, '0')
KEY_ACTIONS(1, '1')
KEY_ACTIONS(2, '2')
KEY_ACTIONS(3, '3')
KEY_ACTIONS(4, '4')
KEY_ACTIONS(5, '5')
KEY_ACTIONS(6, '6')
KEY_ACTIONS(7, '7')
KEY_ACTIONS(8, '8')
KEY_ACTIONS(9, '9')
KEY_ACTIONS(Star, '*')
KEY_ACTIONS(Hash, '#')
KEY_ACTIONS(End, 0xE001)
KEY_ACTIONS(Left, 0xE003)
KEY_ACTIONS(Right, 0xE004)
KEY_ACTIONS(Send, 0xE005)
KEY_ACTIONS(Up, 0xE007)
KEY_ACTIONS(Down, 0xE008)
#undef KEY_ACTIONS
constexpr std::uint16_t Press(std::uint16_t key) { return static_cast<std::uint16_t>(key | UI_KEY_PRESS); }
const PANEL_MAP_ENTRY kKeyMap[] = {
    {Press('0'), UI_KIND_EVENT, kKey0},       {Press('1'), UI_KIND_EVENT, kKey1},
    {Press('2'), UI_KIND_EVENT, kKey2},       {Press('3'), UI_KIND_EVENT, kKey3},
    {Press('4'), UI_KIND_EVENT, kKey4},       {Press('5'), UI_KIND_EVENT, kKey5},
    {Press('6'), UI_KIND_EVENT, kKey6},       {Press('7'), UI_KIND_EVENT, kKey7},
    {Press('8'), UI_KIND_EVENT, kKey8},       {Press('9'), UI_KIND_EVENT, kKey9},
    {Press('*'), UI_KIND_EVENT, kKeyStar},    {Press('#'), UI_KIND_EVENT, kKeyHash},
    {Press(0xE001), UI_KIND_EVENT, kKeyEnd},  {Press(0xE003), UI_KIND_EVENT, kKeyLeft},
    {Press(0xE004), UI_KIND_EVENT, kKeyRight}, {Press(0xE005), UI_KIND_EVENT, kKeySend},
    {Press(0xE007), UI_KIND_EVENT, kKeyUp},   {Press(0xE008), UI_KIND_EVENT | PANEL_MAP_LAST, kKeyDown},
    {0, 0, nullptr},
};

}  // namespace

const PANEL_DEFINITION redial_wait_panel = {kWaitChildren, kWaitMap, kLayout};
const PANEL_DEFINITION redial_attempt_panel = {nullptr, nullptr, 0};
const PANEL_DEFINITION blacklist_key_panel = {nullptr, kKeyMap, 0};

namespace {

// ---- Messages ----

void Send(void* from, std::uint8_t resource, std::initializer_list<std::uint8_t> b, std::uint32_t size = 0) {
    const auto n = static_cast<std::uint32_t>(b.size() > size ? b.size() : size);
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    if (!m) return;
    std::memset(m, 0, n);
    std::memcpy(m, b.begin(), b.size());
    if (CM_ComMgr_SendToResource(resource, from, m) != 0) SimTraceWrite("Redial: a server is unreachable\n");
}

void ToDialler(OocWord kind, OocWord value) {
    if (void* d = dial_gsm_common_find()) ooc_send(d, DIAL_COMMON_REDIAL_CONTROL, kind, value, ooc_ptr(&g_app));
}

std::uint8_t State(const App* a) { return a->flags & REDIAL_STATE_MASK; }
void SetState(App* a, std::uint8_t s) { a->flags = static_cast<std::uint8_t>((a->flags & ~REDIAL_STATE_MASK) | s); }
bool NoteShown(const App* a) { return a->flags & REDIAL_FLAG_NOTE_SHOWN; }
void SetNoteShown(App* a, bool on) {
    a->flags = static_cast<std::uint8_t>(on ? a->flags | REDIAL_FLAG_NOTE_SHOWN : a->flags & ~REDIAL_FLAG_NOTE_SHOWN);
}
bool NoNetwork(const App* a) { return a->flags & REDIAL_FLAG_NO_NETWORK; }
void SetNoNetwork(App* a, bool on) {
    a->flags = static_cast<std::uint8_t>(on ? a->flags | REDIAL_FLAG_NO_NETWORK : a->flags & ~REDIAL_FLAG_NO_NETWORK);
}

// ---- The panel ----

// The panel wanted: the one open is closed first, and one still opening is
// closed when it has opened.
void WantPanel(App* a, const PANEL_DEFINITION* panel) {
    a->panel_wanted = panel;
    if (a->panel_opening || a->panel_shown == panel) return;
    if (a->panel_shown) {
        ooc_send0(a, PANELAPP_CLOSE);
        a->panel_shown = nullptr;
    }
    if (panel) {
        a->panel_shown = panel;
        a->panel_opening = 1;
        ooc_send(a, PANELAPP_OPEN, ooc_ptr(panel), 1, 0);
    }
}

void PanelCommand(App* a, std::uint16_t code, OocWord text) {
    if (a->panel_shown == &redial_wait_panel && !a->panel_opening)
        ooc_send(a, PANELAPP_COMMAND, code, ATTR_TEXT, text);
}

// ---- Timers ----

void TimerDelete(std::uint32_t& handle) {
    if (handle) CM_Timer_Delete(handle);
    handle = 0;
}

void NoNetworkTimerStart(App* a) {
    if (!a->record || a->record->no_network_timer) return;
    a->record->no_network_timer = CM_Timer_Create(CM_TIMER_ONESHOT, REDIAL_TIMER_NO_NETWORK, a);
    if (a->record->no_network_timer) CM_Timer_Start(a->record->no_network_timer, REDIAL_NO_NETWORK_TICKS);
}

// "Redial in N s" into the time line.
void ShowTime(App* a) {
    static const char kIn[] = "Redial in ";
    std::size_t n = 0;
    for (const char* c = kIn; *c; ++c) a->time_text[n++] = static_cast<ucs2_char>(*c);
    char digits[6];
    unsigned d = 0;
    std::uint16_t v = a->seconds_left;
    do {
        digits[d++] = static_cast<char>('0' + v % 10);
        v = static_cast<std::uint16_t>(v / 10);
    } while (v && d < sizeof digits);
    while (d) a->time_text[n++] = static_cast<ucs2_char>(digits[--d]);
    a->time_text[n++] = ' ';
    a->time_text[n++] = 's';
    a->time_text[n] = 0;
    PanelCommand(a, REDIAL_CMD_TIME, ooc_ptr(a->time_text));
}

// While a test holds the countdown its timer is made but not started; the
// test steps it.
bool g_countdown_held = false;

void CountdownStart(App* a, std::uint16_t seconds) {
    TimerDelete(a->countdown_timer);
    a->seconds_left = seconds;
    a->countdown_timer = CM_Timer_Create(CM_TIMER_PERIODIC, REDIAL_TIMER_COUNTDOWN, a);
    if (a->countdown_timer && !g_countdown_held) CM_Timer_Start(a->countdown_timer, REDIAL_TICKS_PER_SECOND);
}

// ---- The menu item ----

void MenuUpdate(App* a) {
    const bool off = State(a) == REDIAL_OFF;
    if (std::uint8_t* m = MenuServer_item_value_request(REDIAL_ITEM, 2,
                                                        TEXT_ID(off ? REDIAL_TXT_LABEL_OFF : REDIAL_TXT_LABEL_ON))) {
        if (CM_ComMgr_SendToResource(REDIAL_RES_MENU, a, m) != 0) SimTraceWrite("Redial: no menu server\n");
    }
    const std::uint16_t choice = off ? REDIAL_ITEM_OFF : REDIAL_ITEM_ON;
    Send(a, REDIAL_RES_MENU,
         {0, MENU_REQ_CURRENT, static_cast<std::uint8_t>(choice >> 8), static_cast<std::uint8_t>(choice), 0,
          static_cast<std::uint8_t>(REDIAL_ITEM)},
         8);
}

// ---- The end of a redial ----

void FreeRecord(App* a) {
    if (!a->record) return;
    TimerDelete(a->record->no_network_timer);
    os_block_dealloc(a->record);
    a->record = nullptr;
}

// `value` 0: no report to the dialler.
void End(App* a, std::uint8_t value, bool off = false) {
    WantPanel(a, nullptr);
    const std::uint8_t was = State(a);
    SetState(a, off ? REDIAL_OFF : REDIAL_IDLE);
    if (was == REDIAL_NOTE || was == REDIAL_LIMIT) ooc_send1(a, PANELAPP_NOTE_3, ooc_ptr(&NOTE_WARNING));
    SetNoteShown(a, false);
    TimerDelete(a->countdown_timer);
    FreeRecord(a);
    if (value) ToDialler(DIAL_REDIAL_ENDED, value);
}

// ---- Causes ----

bool In(std::uint8_t v, std::initializer_list<std::uint8_t> list) {
    for (std::uint8_t x : list)
        if (x == v) return true;
    return false;
}

// The note's text, and the limit the cause sets; false: no redial.
bool CauseAllows(const App* a, std::uint16_t* text, std::uint8_t* limit) {
    const std::uint8_t kind = a->record->failure[0], cause = a->record->failure[1];
    *limit = 0;
    if (NoNetwork(a)) {
        *text = REDIAL_TXT_NO_NETWORK;
        return true;
    }
    if (kind == kCausePhone) return false;
    if (kind != kCauseNetwork) {
        *text = REDIAL_TXT_NO_NETWORK;
        return true;
    }
    if (In(cause, {1, 22})) *text = 2942, *limit = 1;
    else if (In(cause, {3, 38})) *text = 2282, *limit = 1;
    else if (In(cause, {27, 47})) *text = 2282;
    else if (cause == 17) *text = 2320;
    else if (In(cause, {18, 19})) *text = 2301;
    else if (cause == 28) *text = 2157, *limit = 1;
    else if (In(cause, {34, 41, 42, 44})) *text = 2281;
    else return false;
    return true;
}

bool Allows(const App* a) {
    std::uint16_t text = 0;
    std::uint8_t limit = 0;
    return a->record && CauseAllows(a, &text, &limit);
}

// The note parameter for the text: kind 5 before the first attempt, 3 after.
void MakeNote(App* a, std::uint16_t text) {
    RedialNoteParam& p = a->record->note;
    p = RedialNoteParam{};
    p.kind = a->record->attempts == 0 ? 5 : 3;
    p.property = attr_long(ATTR_TEXT);
    p.text = ooc_ptr(TEXT_ID(text));
    if (p.kind == 5) {
        p.extra[0] = attr_short(0xC046, 0);
        p.extra[1] = attr_short(0xC045, 0);
    }
}

void OpenCountdown(App* a) {
    SetState(a, REDIAL_COUNTDOWN);
    WantPanel(a, &redial_wait_panel);
}

// The show step.
void Show(App* a) {
    if (!NoteShown(a)) {
        SetNoteShown(a, true);
        SetState(a, REDIAL_NOTE);
        ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&NOTE_WARNING), ooc_ptr(&a->record->note), 0);
        return;
    }
    OpenCountdown(a);
}

void Failure(App* a, const std::uint8_t* failure) {
    SetNoteShown(a, false);
    if (State(a) == REDIAL_IDLE || !a->record) {
        if (!a->record) {
            a->record = static_cast<RedialRecord*>(os_block_alloc(sizeof(RedialRecord)));
            if (!a->record) {
                SimTraceWrite("Redial: no memory for a redial\n");
                ToDialler(DIAL_REDIAL_ENDED, REDIAL_END_NOT_ALLOWED);
                return;
            }
            std::memset(a->record, 0, sizeof *a->record);
            a->record->limit = REDIAL_ATTEMPTS_FIRST;
        }
    } else {
        WantPanel(a, nullptr);
    }
    TimerDelete(a->countdown_timer);
    std::memcpy(a->record->failure, failure, 3);
    if (a->record->attempts >= a->record->limit) {
        SetState(a, REDIAL_LIMIT);
        End(a, REDIAL_END_STOPPED);
        return;
    }
    std::uint16_t text = 0;
    std::uint8_t limit = 0;
    if (!CauseAllows(a, &text, &limit)) {
        End(a, REDIAL_END_NOT_ALLOWED);
        return;
    }
    if (limit) a->record->limit = limit;
    MakeNote(a, text);
    Show(a);
    // The failed call is still being released.
    SetState(a, REDIAL_WAIT_END);
}

void StartAttempt(App* a) {
    SetState(a, REDIAL_ATTEMPT);
    TimerDelete(a->countdown_timer);
    ToDialler(DIAL_REDIAL_ATTEMPT, 0);
    // The dialler may have refused at once (the redial has ended then).
    if (State(a) != REDIAL_ATTEMPT || !a->record) return;
    if (a->record->attempts < 255) ++a->record->attempts;
    WantPanel(a, &redial_attempt_panel);
}

void CountdownOver(App* a) {
    if (State(a) != REDIAL_COUNTDOWN) return;
    TimerDelete(a->countdown_timer);
    if (NoNetwork(a)) {
        SetState(a, REDIAL_WAIT_NETWORK);
        return;
    }
    StartAttempt(a);
}

// The call list after the failed call: {t, 0x21, calls, 0xFF, records}.
void StatusAnswer(App* a, const std::uint8_t* p, std::uint32_t n) {
    if (State(a) != REDIAL_WAIT_STATUS || !a->record || n < 3) return;
    if (a->record->attempts >= a->record->limit) SetState(a, REDIAL_LIMIT);
    const std::uint8_t calls = p[2];
    bool releasing = true;
    for (std::uint32_t k = 0; k < calls; ++k) {
        const std::uint32_t at = 4 + k * kCallStatusLength;
        if (at + kCallStatusLength > n) {
            SimTraceWrite("Redial: a call list shorter than its count\n");
            releasing = false;
            break;
        }
        if (p[at + 4] != kCallReleasing) releasing = false;
    }
    if (!Allows(a) || State(a) == REDIAL_LIMIT || !releasing) {
        End(a, NoteShown(a) ? REDIAL_END_STOPPED : REDIAL_END_NOT_ALLOWED);
        return;
    }
    if (calls && a->record->attempts) Send(a, REDIAL_RES_CALL, {0, 0x60, 127});
    Show(a);
}

// The panel opened, or refreshed: the countdown starts with its waiting
// time (the panel's own before the first attempt); without network service
// the 30 s timer runs beside it.
void PanelShown(App* a) {
    const std::uint8_t s = State(a);
    if (s == REDIAL_COUNTDOWN && a->panel_shown == &redial_wait_panel && !a->panel_opening) {
        const std::uint8_t made = a->record ? a->record->attempts : 0;
        CountdownStart(a, made == 0 ? REDIAL_WAIT_FIRST : made <= 3 ? REDIAL_WAIT_SHORT : REDIAL_WAIT_LONG);
        ShowTime(a);
        if (NoNetwork(a)) {
            NoNetworkTimerStart(a);
            PanelCommand(a, REDIAL_CMD_NO_NETWORK, ooc_ptr(TEXT_ID(REDIAL_TXT_NO_NETWORK)));
        }
    } else if (s == REDIAL_ATTEMPT && a->panel_shown == &redial_attempt_panel && !a->panel_opening) {
        ooc_send(a, PANELAPP_COMMAND, REDIAL_CMD_ATTEMPT, 0, 0);
    }
}

void NetworkStatus(App* a, const std::uint8_t* p, std::uint32_t n) {
    const int service = redial_network_service(p, n);
    if (service < 0) return;
    const std::uint8_t s = State(a);
    if (service && NoNetwork(a)) {
        SetNoNetwork(a, false);
        if (s == REDIAL_COUNTDOWN || s == REDIAL_WAIT_NETWORK) {
            PanelCommand(a, REDIAL_CMD_NETWORK, ooc_ptr(a->time_text));
            if (a->record) TimerDelete(a->record->no_network_timer);
            PanelShown(a);
        }
        if (s == REDIAL_WAIT_NETWORK) StartAttempt(a);
    } else if (!service && !NoNetwork(a)) {
        SetNoNetwork(a, true);
        if (s == REDIAL_COUNTDOWN) {
            PanelCommand(a, REDIAL_CMD_NO_NETWORK, ooc_ptr(TEXT_ID(REDIAL_TXT_NO_NETWORK)));
            PanelShown(a);
        }
    }
}

// The setting read at start: {t, 0x03, 10, status, value}.
void SettingRead(App* a, const std::uint8_t* p, std::uint32_t n) {
    if (n < 3 || p[2] != REDIAL_RECORD || State(a) != REDIAL_UNREAD) return;
    const bool on = n >= 5 && p[3] == 0 && p[4] == 1;
    SetState(a, on ? REDIAL_IDLE : REDIAL_OFF);
    if (on) ToDialler(DIAL_REDIAL_REGISTER, 1);
    MenuUpdate(a);
}

// The settings store's change indication {0, 0x01, record, value}.
void SettingChanged(App* a, const std::uint8_t* p, std::uint32_t n) {
    if (n < 4 || p[2] != REDIAL_RECORD) return;
    const bool on = p[3] == 1;
    switch (State(a)) {
        case REDIAL_UNREAD:
            SetState(a, on ? REDIAL_IDLE : REDIAL_OFF);
            if (on) ToDialler(DIAL_REDIAL_REGISTER, 1);
            break;
        case REDIAL_IDLE:
        case REDIAL_ATTEMPT:
            if (on) break;
            End(a, 0, true);
            ToDialler(DIAL_REDIAL_REGISTER, 0);
            break;
        case REDIAL_OFF:
            if (!on) break;
            SetState(a, REDIAL_IDLE);
            ToDialler(DIAL_REDIAL_REGISTER, 1);
            break;
        default:
            if (on) break;
            End(a, REDIAL_END_STOPPED, true);
            ToDialler(DIAL_REDIAL_REGISTER, 0);
            break;
    }
    MenuUpdate(a);
}

// A choice of item 78: 0x0337 off, anything else on.
void MenuChoice(App* a, std::uint16_t value) {
    const std::uint8_t s = State(a);
    bool changed = false;
    if (value == REDIAL_ITEM_OFF) {
        g_switch_note = text_param_make(TEXT_ID(REDIAL_TXT_SWITCHED_OFF));
        ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&NOTE_WAIT), ooc_ptr(&g_switch_note), 0);
        if (s == REDIAL_UNREAD || s == REDIAL_IDLE) {
            SetState(a, REDIAL_OFF);
            ToDialler(DIAL_REDIAL_REGISTER, 0);
            changed = true;
        }
    } else {
        g_switch_note = text_param_make(TEXT_ID(REDIAL_TXT_SWITCHED_ON));
        ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&NOTE_WAIT), ooc_ptr(&g_switch_note), 0);
        if (s == REDIAL_UNREAD || s == REDIAL_OFF) {
            SetState(a, REDIAL_IDLE);
            ToDialler(DIAL_REDIAL_REGISTER, 1);
            changed = true;
        }
    }
    if (!changed) return;
    Send(a, REDIAL_RES_STORE, {0, 0x04, REDIAL_RECORD, static_cast<std::uint8_t>(State(a) == REDIAL_IDLE ? 1 : 0)});
    MenuUpdate(a);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&RedialApplication_Class, o, id, a1, a2, a3);
    App* a = A(o);
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(App) - sizeof(PanelApp));
    a->flags = REDIAL_FLAG_NO_NETWORK;
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t kUiEvents[] = {REDIAL_UI_EVENT, 0};
    static const std::uint16_t kIndications[] = {0xFFFF, kIncoming, kTerminated, kNetworkInd, kStoreInd, kToneInd, 0};
    static const std::uint16_t* const kSubscriptions[] = {kUiEvents, kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    return ooc_ptr(o);
}

OocWord StateNotice(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&RedialApplication_Class, o, id, a1, a2, a3);
    if (a1 == 0) {
        Send(o, REDIAL_RES_STORE, {0, 0x02, REDIAL_RECORD});
        Send(o, REDIAL_RES_NETWORK, {0, 0x00});
    }
    return r;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    App* a = A(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    const auto key = static_cast<std::uint16_t>(a3);
    bool ours = true;
    if (p && n >= 2) {
        switch (key) {
            case kStoreRead: SettingRead(a, p, n); break;
            case kStoreInd: SettingChanged(a, p, n); break;
            case kMenuChosen:
                if (n >= 4) MenuChoice(a, static_cast<std::uint16_t>(p[2] << 8 | p[3]));
                break;
            case kTerminated:
                if (State(a) == REDIAL_WAIT_END) {
                    SetState(a, REDIAL_WAIT_STATUS);
                    Send(a, REDIAL_RES_CALL, {0, 0x20});
                }
                break;
            case kStatusAnswer: StatusAnswer(a, p, n); break;
            case kIncoming: {
                const std::uint8_t s = State(a);
                if (s != REDIAL_UNREAD && s != REDIAL_IDLE && s != REDIAL_OFF) End(a, REDIAL_END_BY_USER);
                break;
            }
            case kNetworkAnswer:
            case kNetworkInd: NetworkStatus(a, p, n); break;
            case kToneInd:
                if (n >= 3 && p[2] == 13 && State(a) == REDIAL_NO_NETWORK) End(a, REDIAL_END_STOPPED);
                break;
            default: ours = false; break;
        }
    } else {
        ours = false;
    }
    if (!ours) return ooc_send_super(&RedialApplication_Class, o, id, a1, a2, a3);
    CM_KMFMes_Free(const_cast<std::uint8_t*>(p));
    return 0;
}

OocWord Done(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    App* a = A(o);
    switch (a1) {
        case DIAL_DONE_FAILED: {
            const auto* failure = ooc_as<const std::uint8_t>(a2);
            if (!failure) break;
            const std::uint8_t s = State(a);
            if (s == REDIAL_UNREAD || s == REDIAL_OFF) break;
            Failure(a, failure);
            break;
        }
        case DIAL_DONE_SET_UP:
            if (State(a) == REDIAL_ATTEMPT) {
                if (a->panel_shown && !a->panel_opening) ooc_send(a, PANELAPP_COMMAND, REDIAL_CMD_ATTEMPT, 0, 0);
                End(a, 0);
            }
            break;
        case DIAL_DONE_FINISHED:
        case DIAL_DONE_BUSY:
            if (State(a) == REDIAL_ATTEMPT) End(a, REDIAL_END_STOPPED);
            break;
        default: break;
    }
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    App* a = A(o);
    a->panel_opening = 0;
    if (a->panel_wanted != a->panel_shown) {
        ooc_send0(a, PANELAPP_CLOSE);
        a->panel_shown = nullptr;
        if (const PANEL_DEFINITION* next = a->panel_wanted) {
            a->panel_wanted = nullptr;
            WantPanel(a, next);
        }
        return 0;
    }
    PanelShown(a);
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    App* a = A(o);
    // Closed by the panel server (not by a request of ours).
    if (!a->panel_opening && a->app.handle == 0 && a->panel_shown) a->panel_shown = nullptr;
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&RedialApplication_Class, o, id, a1, a2, a3);
    App* a = A(o);
    const std::uint8_t s = State(a);
    switch (static_cast<std::uint16_t>(a1)) {
        case REDIAL_NTF_NOTE_ENDED:
            if (s == REDIAL_NOTE) {
                if (a2 == 1) End(a, REDIAL_END_BY_USER);
                else OpenCountdown(a);
            } else if (s == REDIAL_LIMIT) {
                End(a, REDIAL_END_STOPPED);
            }
            break;
        case REDIAL_NTF_COUNTDOWN_OVER: CountdownOver(a); break;
        case REDIAL_NTF_STOP:
            if (a->record) End(a, s == REDIAL_ATTEMPT ? REDIAL_END_BY_USER : REDIAL_END_STOPPED);
            break;
        case REDIAL_NTF_STOP_USER:
            if (a->record) End(a, REDIAL_END_BY_USER);
            break;
        default: break;
    }
    return 0;
}

OocWord TimerExpired(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    App* a = A(o);
    const auto handle = static_cast<std::uint32_t>(a1);
    if (handle && handle == a->countdown_timer) {
        if (a->seconds_left) --a->seconds_left;
        if (a->seconds_left) {
            if (!NoNetwork(a)) ShowTime(a);
            return 0;
        }
        ooc_send(a, PANELAPP_NOTIFIED, REDIAL_NTF_COUNTDOWN_OVER, 0, 0);
        return 0;
    }
    if (a->record && handle && handle == a->record->no_network_timer) {
        TimerDelete(a->record->no_network_timer);
        if (State(a) == REDIAL_COUNTDOWN || State(a) == REDIAL_WAIT_NETWORK) {
            SetState(a, REDIAL_NO_NETWORK);
            TimerDelete(a->countdown_timer);
            PanelCommand(a, REDIAL_CMD_STOPPED, ooc_ptr(TEXT_ID(REDIAL_TXT_NO_NETWORK)));
        }
    }
    return 0;
}

OocWord UiEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    App* a = A(o);
    if (a1 == REDIAL_UI_EVENT_END && State(a) == REDIAL_NO_NETWORK) End(a, REDIAL_END_STOPPED);
    return 0;
}

OocWord Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    App* a = A(o);
    TimerDelete(a->countdown_timer);
    FreeRecord(a);
    CM_ComMgr_Unregister(o);
    g_app_made = false;
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_LIFECYCLE, StateNotice},
    {CL_MESSAGE_IN, MessageIn},
    {DialCommonDone, Done},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_CLOSED, Closed},
    {PANELAPP_NOTIFIED, Notified},
    {CM_TIMER_EXPIRY, TimerExpired},
    {REDIAL_UI_EVENT, UiEvent},
    {OOC_DELETE, Delete},
    {0, nullptr},
};

// ---- ClearBlackListApp ----

ClearBlackListApp* C(void* o) { return static_cast<ClearBlackListApp*>(o); }

OocWord ClearConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&ClearBlackListApp_Class, o, id, a1, a2, a3);
    ClearBlackListApp* c = C(o);
    c->panel = 0;
    c->cleared = 0;
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t kIndications[] = {0xFFFF, kTerminated, kReleased, kBlacklistCleared, 0};
    static const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    return ooc_ptr(o);
}

OocWord ClearMessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ClearBlackListApp* c = C(o);
    switch (static_cast<std::uint16_t>(a3)) {
        case kTerminated:
        case kReleased:
            if (!c->panel) {
                c->panel = 1;
                c->cleared = 0;
                ooc_send(o, PANELAPP_OPEN, ooc_ptr(&blacklist_key_panel), 1, 0);
            }
            break;
        case kBlacklistCleared:
            ooc_send0(o, PANELAPP_CLOSE);
            c->panel = 0;
            break;
        default: return ooc_send_super(&ClearBlackListApp_Class, o, id, a1, a2, a3);
    }
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    return 0;
}

OocWord ClearNotified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&ClearBlackListApp_Class, o, id, a1, a2, a3);
    ClearBlackListApp* c = C(o);
    if (static_cast<std::uint16_t>(a1) == REDIAL_NTF_KEY_PRESSED && c->panel && !c->cleared) {
        c->cleared = 1;
        Send(o, REDIAL_RES_CALL, {0, 0x1E});
    }
    return 0;
}

OocWord ClearDelete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    CM_ComMgr_Unregister(o);
    g_clear_made = false;
    return 0;
}

const OocEvent kClearEvents[] = {
    {OOC_CONSTRUCT, ClearConstruct}, {CL_MESSAGE_IN, ClearMessageIn}, {PANELAPP_NOTIFIED, ClearNotified},
    {OOC_DELETE, ClearDelete},       {0, nullptr},
};

}  // namespace

const OocClass RedialApplication_Class = {&RedialApplication_Class, &PanelApp_Class, kEvents,
                                          static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                          sizeof(RedialApplication), "RedialApplication"};
const OocClass ClearBlackListApp_Class = {&ClearBlackListApp_Class, &PanelApp_Class, kClearEvents,
                                          static_cast<std::uint16_t>(std::size(kClearEvents) - 1),
                                          sizeof(ClearBlackListApp), "ClearBlackListApp"};

int redial_network_service(const std::uint8_t* p, std::uint32_t n) {
    if (!p || n < 4) return -1;
    const std::uint8_t count = p[3];
    std::uint32_t at = 4;
    for (std::uint8_t k = 0; k < count && at + 2 <= n; ++k) {
        const std::uint8_t id = p[at], length = p[at + 1];
        if (length < 2 || at + length > n) return -1;
        if (id == 0) {
            if (length < 3) return -1;
            return p[at + 2] <= 1 ? 1 : 0;
        }
        at += length;
    }
    return -1;
}

void RedialApplication_create(std::uint16_t object) {
    if (g_app_made && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    g_app.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&RedialApplication_Class, &g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    g_app_made = true;
}

void ClearBlackListApp_create(std::uint16_t object) {
    if (g_clear_made && CM_ComMgr_Record(&g_clear)) return;
    std::memset(static_cast<void*>(&g_clear), 0, sizeof g_clear);
    g_clear.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&ClearBlackListApp_Class, &g_clear, object, 0);
    CM_ComMgr_SetReady(&g_clear);
    g_clear_made = true;
}

RedialApplication* redial_app_get() { return g_app_made ? &g_app : nullptr; }
ClearBlackListApp* clear_blacklist_get() { return g_clear_made ? &g_clear : nullptr; }

void redial_app_destroy() {
    if (!g_app_made) return;
    TimerDelete(g_app.countdown_timer);
    FreeRecord(&g_app);
    if (CM_ComMgr_Record(&g_app)) CM_ComMgr_Unregister(&g_app);
    g_app_made = false;
}

void clear_blacklist_destroy() {
    if (!g_clear_made) return;
    if (CM_ComMgr_Record(&g_clear)) CM_ComMgr_Unregister(&g_clear);
    g_clear_made = false;
}

void redial_app_hold_countdown(bool hold) { g_countdown_held = hold; }

int redial_app_countdown_step() {
    RedialApplication* a = redial_app_get();
    if (!a || !a->countdown_timer) return -1;
    ooc_send(a, CM_TIMER_EXPIRY, a->countdown_timer, 0, 0);
    return a->countdown_timer ? a->seconds_left : 0;
}
