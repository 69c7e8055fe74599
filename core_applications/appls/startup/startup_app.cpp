// startupApplication: the start-up sequence as numbered steps over a stack
// of two return points, one wait state and one framework timer.
#include "startup_app.h"

#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "srvtone.h"

namespace {

// Zeroed before its first creation, so its class pointer is null until then;
// startupApplication_create relies on that.
startupApplication g_app;
const StartupPorts* g_ports = &startup_ports_phone;
// Whether the application's start is held until the security step has
// passed (the start-up group completes only then).
bool g_hold_start = true;
// Both sources may stay null; the phone's ports then read 0, which is not the quiet mode, so tone
// and lights are on.
std::uint8_t (*g_mode_source)() = nullptr;
std::uint8_t (*g_reason_source)() = nullptr;

startupApplication* S(void* o) { return static_cast<startupApplication*>(o); }

// Return points.
enum : std::uint16_t { kRpFinish = 4, kRpItem1 = 9, kRpAccessory = 1, kRpText2 = 2, kRpPicture = 3,
                       // Each step pushes the point that the next trigger must pop. With picture
                       // and item-16 text both missing the points run 7, 6, 5, 3, 2, 1, 9, 4. None
                       // of them is 0, so the 0 that Pop gives for an empty stack matches no
                       // trigger's check.
                       kRpInfo = 5, kRpSecurity = 6, kRpStart = 7, kRpActivated = 8 };

constexpr std::uint8_t kInfoBlockHardware = 0x48;

void Push(startupApplication* a, std::uint16_t point) { SM_StatePush(a->stack.stack(), point); }
// Removes the top even when the caller then finds it is not the point it expected.
std::uint16_t Pop(startupApplication* a) {
    // SM_StatePop answers the point below the top; the top is what went on last.
    SM_StateStack* s = a->stack.stack();
    if (s->depth == 0) return 0;
    const std::uint16_t top = s->ids[s->depth - 1];
    SM_StatePop(s);
    return top;
}

void Send(startupApplication* a, std::uint8_t resource, std::uint8_t* m) {
    if (m) g_ports->send(resource, a, m);
}
// When no message can be allocated, nothing is sent and the caller is not told.
void SendBytes(startupApplication* a, std::uint8_t resource, std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (!m) return;
    std::memcpy(m, bytes.begin(), bytes.size());
    Send(a, resource, m);
}

// Tone, lights and the info query: not in start-up mode 13 unless the last
// reset had reason 12.
bool PresentationSounds() {
    return g_ports->startup_mode() != STARTUP_MODE_QUIET || g_ports->reset_reason() == STARTUP_RESET_REASON_SHOW;
}

void GetItem(startupApplication* a, std::uint8_t item) { SendBytes(a, STARTUP_RES_SETTINGS, {0, 2, item}); }

// One timer serves two waits, so the flag records which one is running and Timer chooses the next
// step by it. The wait is 100 ticks of 5 ms, half a second.
void StartTimer(startupApplication* a, std::uint8_t flag) {
    a->timer_flag = flag;
    g_ports->timer_start(a->timer, STARTUP_WAIT_TICKS);
}

template <typename T>
T* NewBlock() {
    return SM_AllocZeroed<T>();
}

void FreeText2(startupApplication* a) {
    if (a->text_2_record) SM_Free(a->text_2_record);
}
void FreeText1(startupApplication* a) {
    if (a->text_1_record) SM_Free(a->text_1_record);
}
void FreeText(startupApplication* a) {
    if (a->text) SM_Free(a->text);
}
void FreePicture(startupApplication* a) {
    if (a->picture_record) SM_Free(a->picture_record);
}

// Both text kinds use the same panel definition. They are told apart later by the wanted byte,
// from which Opened picks the record and Notified the next step.
void OpenPanel(startupApplication* a, std::uint8_t kind) {
    const PANEL_DEFINITION* panel = kind == STARTUP_PANEL_PICTURE ? &startup_picture_panel : &startup_text_panel;
    SM_PanelRequest(a, SM_REQUEST_OPEN, kind, &a->panel_state, const_cast<PANEL_DEFINITION*>(panel), 0,
                    &a->pending_descriptor, &a->pending_argument, &a->wanted);
}

// ---- Procedures ----

void Finish(startupApplication* a) {
    if (a->shown == 1) {
        SendBytes(a, STARTUP_RES_MENU,
                  {0, 5, static_cast<std::uint8_t>(STARTUP_MENU_ITEM >> 8),
                   static_cast<std::uint8_t>(STARTUP_MENU_ITEM & 0xFF), STARTUP_MENU_FLAGS});
    }
    a->wait = STARTUP_WAIT_DONE;
}

// The record is allocated before the request because TakeText refuses an answer when there is no
// record to fill.
void ReadItem1(startupApplication* a) {
    a->text_1_record = NewBlock<StartupTextRecord>();
    a->wait = STARTUP_WAIT_TEXT_1;
    GetItem(a, STARTUP_ITEM_TEXT_1);
}

// Reached from the state answer or from a later event. A security wait already marked in the flag
// is not started again, so its half second is not prolonged.
void SecurityWait(startupApplication* a) {
    a->wait = STARTUP_WAIT_SECURITY_TIMER;
    if (a->timer_flag != STARTUP_TIMER_SECURITY) StartTimer(a, STARTUP_TIMER_SECURITY);
}

// A text answer's text into a new buffer and the record: the first unit is
// not 0. The text is read only as far as the message goes and ends with a
// terminator within the buffer.
bool TakeText(startupApplication* a, const std::uint8_t* p, std::uint32_t length, StartupTextRecord* record) {
    // Four header bytes and one unit are the least that can hold a text, hence 6.
    if (!record || length < 6) return false;
    ucs2_char first;
    std::memcpy(&first, p + 4, sizeof first);
    if (first == 0) return false;
    // The one text buffer is shared by both texts, so an earlier one is released first. This comes
    // after the checks, so a refused answer leaves the current text alone.
    FreeText(a);
    a->text = SM_AllocZeroed<ucs2_char>(STARTUP_TEXT_UNITS);
    if (!a->text) return false;
    // An odd last byte is dropped: length 9 gives 2 units. Length 200 gives 98, of which at most
    // 44 are copied, and the zeroed 45th unit stays as the terminator.
    const std::uint32_t units = (length - 4) / 2;
    for (std::uint32_t i = 0; i < units && i + 1 < STARTUP_TEXT_UNITS; ++i) {
        ucs2_char c;
        // Copied bytewise since the payload need not be aligned for a 16-bit read.
        std::memcpy(&c, p + 4 + 2 * i, sizeof c);
        if (c == 0) break;
        a->text[i] = c;
    }
    record->count = 3;
    record->text_attribute = attr_long(0x3004);
    record->text = ooc_ptr(a->text);
    return true;
}

// ---- Triggers ----

void T93Start(startupApplication* a) {
    Push(a, kRpStart);
    if (PresentationSounds()) {
        const TonePlayReq tone{0, STARTUP_TONE, 8, 0, 0, 0xFF, 0, 0, 0x2C, 0, nullptr};
        Send(a, STARTUP_RES_TONE, srvtone_kmf_tone_play_req_pack(&tone));
        SendBytes(a, STARTUP_RES_LIGHT, {0, 5, 3, 1, 0, 0, 0, 1, 5, 4, 1, 15});
    }
    a->wait = STARTUP_WAIT_SELF_TEST;
    SendBytes(a, STARTUP_RES_SELF_TEST, {0, 0, 2});
}

void T63SelfTestDone(startupApplication* a) {
    if (Pop(a) != kRpStart) return;
    Push(a, kRpSecurity);
    a->wait = STARTUP_WAIT_SEC_STATE;
    a->security_request = sec_state_req{0, SEC_STATE_REQ, 0, 0};
    Send(a, STARTUP_RES_SECURITY, sec_msg_short_pack(SEC_STATE_REQ, &a->security_request));
}

// The checks may already be complete when the state is asked for, in which case no event is
// needed. Otherwise the sequence stays here until SecurityEvent brings the started event; other
// kinds leave it waiting.
void T59SecurityState(startupApplication* a) {
    if (a->security_state.state == SEC_STATE_STARTUP_COMPLETE) SecurityWait(a);
    else a->wait = STARTUP_WAIT_SEC_EVENT;
}

void T60SecurityEvent(startupApplication* a) {
    if (a->security_event.kind == SEC_EVENT_STARTED) SecurityWait(a);
    else a->wait = STARTUP_WAIT_SEC_EVENT;
}

// Runs when the half second after the security checks is over. The held start is completed here,
// before any panel is asked for, so the start-up group does not wait for the user to leave the
// panels. Without sounds the sequence goes straight to Finish and shows neither picture nor texts.
void T54SecurityTimer(startupApplication* a) {
    if (Pop(a) != kRpSecurity) return;
    Push(a, kRpActivated);
    Pop(a);
    if (g_hold_start) g_ports->state_ack(a, 0);
    if (PresentationSounds()) {
        Push(a, kRpInfo);
        a->wait = STARTUP_WAIT_INFO;
        SendBytes(a, STARTUP_RES_INFO, {0, 7, 0, 1});
    } else {
        Push(a, kRpFinish);
        Finish(a);
    }
}

// Entered directly from T50Info or, after the extra wait, from Timer. The info point on the stack
// guards both ways in, so the picture is asked for once per info step.
void T43AfterInfo(startupApplication* a) {
    if (Pop(a) != kRpInfo) return;
    Push(a, kRpPicture);
    FreePicture(a);
    a->picture_record = NewBlock<StartupPictureRecord>();
    a->wait = STARTUP_WAIT_PICTURE;
    GetItem(a, STARTUP_ITEM_PICTURE);
}

void T50Info(startupApplication* a, const std::uint8_t* p) {
    // Byte 9 is the last one read, which is why MessageIn demands 10 bytes. When the test fails
    // the info is not asked for again; the sequence goes on after half a second.
    if (p[2] == 0 && p[4] == kInfoBlockHardware && p[9] != 0x20) {
        a->wait = STARTUP_WAIT_INFO_PRESENT;
        T43AfterInfo(a);
    } else {
        a->wait = STARTUP_WAIT_INFO_TIMER;
        StartTimer(a, STARTUP_TIMER_INFO);
    }
}

void T30Picture(startupApplication* a, const std::uint8_t* p, std::uint32_t length) {
    std::uint32_t value = 0;
    // The value is stored high byte first: 0, 0, 1, 44 gives 300. A short answer, another item or
    // a nonzero byte 3 leaves it 0, which counts as no picture.
    if (length >= 8 && p[2] == STARTUP_ITEM_PICTURE && p[3] == 0)
        value = static_cast<std::uint32_t>(p[4]) << 24 | static_cast<std::uint32_t>(p[5]) << 16 |
                static_cast<std::uint32_t>(p[6]) << 8 | p[7];
    if (value != 0 && a->picture_record) {
        a->picture = value;
        *a->picture_record = StartupPictureRecord{value, 1};
        a->shown = 1;
        a->wait = STARTUP_WAIT_PICTURE_PANEL;
        OpenPanel(a, STARTUP_PANEL_PICTURE);
        return;
    }
    // The item-16 text stands in for a missing picture. Once a picture was shown, this text is
    // skipped and T34PictureNext goes on with item 1.
    FreePicture(a);
    if (Pop(a) != kRpPicture) return;
    Push(a, kRpText2);
    a->text_2_record = NewBlock<StartupTextRecord>();
    a->wait = STARTUP_WAIT_TEXT_2;
    GetItem(a, STARTUP_ITEM_TEXT_2);
}

void T33PictureEnd(startupApplication* a) {
    FreePicture(a);
    if (Pop(a) != kRpPicture) return;
    Push(a, kRpFinish);
    Finish(a);
}

// The picture's return point is still on the stack while its panel is open; it is popped only here
// or in T33PictureEnd.
void T34PictureNext(startupApplication* a) {
    FreePicture(a);
    if (Pop(a) != kRpPicture) return;
    Push(a, kRpItem1);
    ReadItem1(a);
}

void T19Text2(startupApplication* a, const std::uint8_t* p, std::uint32_t length) {
    if (TakeText(a, p, length, a->text_2_record)) {
        a->shown = 1;
        a->wait = STARTUP_WAIT_TEXT_2_PANEL;
        OpenPanel(a, STARTUP_PANEL_TEXT_2);
        return;
    }
    // The accessory is asked about only when neither picture nor item-16 text could be shown. Its
    // answer's content is not looked at; its arrival alone leads on to item 1.
    FreeText2(a);
    if (Pop(a) != kRpText2) return;
    Push(a, kRpAccessory);
    a->wait = STARTUP_WAIT_ACCESSORY;
    SendBytes(a, STARTUP_RES_ACCESSORY, {0, 0x10});
}

void T6Accessory(startupApplication* a) {
    a->wait = STARTUP_WAIT_ACCESSORY_DONE;
    if (Pop(a) != kRpAccessory) return;
    Push(a, kRpItem1);
    ReadItem1(a);
}

// The text buffer goes together with the record, since the record points into it and item 1 needs
// a buffer of its own.
void T22Text2Next(startupApplication* a) {
    FreeText2(a);
    FreeText(a);
    if (Pop(a) != kRpText2) return;
    Push(a, kRpItem1);
    ReadItem1(a);
}

void T23Text2End(startupApplication* a) {
    FreeText2(a);
    FreeText(a);
    if (Pop(a) != kRpText2) return;
    Push(a, kRpFinish);
    Finish(a);
}

void T79Text1(startupApplication* a, const std::uint8_t* p, std::uint32_t length) {
    if (TakeText(a, p, length, a->text_1_record)) {
        a->wait = STARTUP_WAIT_TEXT_1_PANEL;
        OpenPanel(a, STARTUP_PANEL_TEXT_1);
        return;
    }
    FreeText1(a);
    if (Pop(a) != kRpItem1) return;
    Push(a, kRpFinish);
    Finish(a);
}

// This is the last panel, so both notification codes lead here and on to Finish.
void T84Text1Done(startupApplication* a) {
    FreeText1(a);
    FreeText(a);
    if (Pop(a) != kRpItem1) return;
    Push(a, kRpFinish);
    Finish(a);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    startupApplication* a = S(o);
    // The class pointer is already set when the constructor runs, so it is kept across the memset;
    // without it the object could no longer dispatch events.
    const OocClass* cls = a->base.base.cls;
    std::memset(static_cast<void*>(a), 0, sizeof *a);
    a->base.base.cls = cls;
    // Names startupApplication_Class rather than the object's own class, so that for an object of
    // a derived class the search goes on above this class and does not come back here.
    ooc_send_super(&startupApplication_Class, o, id, a1, a2, a3);
    a->wait = 0;
    a->stack = SM_StateStackN<2>{};
    g_ports->register_object(o, static_cast<std::uint16_t>(a2));
    g_ports->subscribe(o);
    a->timer = g_ports->timer_create(o);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    startupApplication* a = S(o);
    T93Start(a);
    // Acknowledging with 2 defers the start until T54SecurityTimer acknowledges with 0. The hold
    // flag must not change between the two, or one of them would be missing.
    if (g_hold_start) g_ports->state_ack(a, 2);
    return 0;
}

// Answers and indications: each is read only as far as it goes; one that
// is too short for what it must carry, or that comes when nothing waits for
// it, is left alone.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    startupApplication* a = S(o);
    const auto* p = reinterpret_cast<const std::uint8_t*>(a2);
    const std::uint32_t length = p ? kmf_payload_available(p) : 0;
    if (p && length >= 2) {
        switch (static_cast<std::uint16_t>(a3)) {
            case STARTUP_KEY_SEC_EVENT: {
                sec_event_ind copy{};
                // The copy lives on this stack frame and is valid only during the send, so
                // SecurityEvent stores its own.
                if (sec_msg_unpack7(p, &copy)) ooc_send1(o, STARTUP_EV_SEC_EVENT, ooc_ptr(&copy));
                break;
            }
            case STARTUP_KEY_SEC_STATE:
                // The wait state is tested first, so an unexpected answer does not overwrite the
                // stored state.
                if (a->wait == STARTUP_WAIT_SEC_STATE && sec_msg_unpack5(p, &a->security_state)) T59SecurityState(a);
                break;
            case STARTUP_KEY_INFO:
                if (a->wait == STARTUP_WAIT_INFO && length >= 10) T50Info(a, p);
                break;
            case STARTUP_KEY_ACCESSORY:
                if (a->wait == STARTUP_WAIT_ACCESSORY) T6Accessory(a);
                break;
            case STARTUP_KEY_SELF_TEST:
                if (a->wait == STARTUP_WAIT_SELF_TEST) T63SelfTestDone(a);
                break;
            case STARTUP_KEY_ITEM:
                if (length < 4) break;
                // The three settings answers share one key, so the wait state decides which text
                // or picture the answer is taken for.
                if (a->wait == STARTUP_WAIT_TEXT_2) T19Text2(a, p, length);
                else if (a->wait == STARTUP_WAIT_PICTURE) T30Picture(a, p, length);
                else if (a->wait == STARTUP_WAIT_TEXT_1) T79Text1(a, p, length);
                break;
            default: break;
        }
    }
    // The superclass gets the message whatever was done with it, so the steps above may read it
    // but must not free it.
    return ooc_send_super(&startupApplication_Class, o, id, a1, a2, a3);
}

OocWord SecurityEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    startupApplication* a = S(o);
    if (a->wait != STARTUP_WAIT_SEC_EVENT || !a1) return 0;
    std::memcpy(&a->security_event, reinterpret_cast<const void*>(a1), sizeof a->security_event);
    T60SecurityEvent(a);
    return 0;
}

OocWord Timer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    startupApplication* a = S(o);
    if (static_cast<std::uint32_t>(a1) != a->timer) return 0;
    // The flag is cleared before going on, so a second expiry finds no info wait and does nothing.
    if (a->timer_flag == STARTUP_TIMER_INFO) {
        g_ports->timer_stop(a->timer);
        a->timer_flag = 0;
        T43AfterInfo(a);
    } else if (a->timer_flag == STARTUP_TIMER_SECURITY) {
        T54SecurityTimer(a);
    }
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    startupApplication* a = S(o);
    // Content is sent only when SM_PanelOpened answers fill. The panel is handed a pointer to the
    // record, which therefore has to stay allocated until the panel is released.
    if (SM_PanelOpened(a, &a->panel_state) != SM_Next::fill) return 0;
    switch (a->wanted) {
        case STARTUP_PANEL_PICTURE:
            g_ports->command(a, STARTUP_CMD_PICTURE, 0, ooc_ptr(a->picture_record), 0);
            break;
        case STARTUP_PANEL_TEXT_2: g_ports->command(a, STARTUP_CMD_TEXT, ooc_ptr(a->text_2_record), 0, 0); break;
        case STARTUP_PANEL_TEXT_1: g_ports->command(a, STARTUP_CMD_TEXT, ooc_ptr(a->text_1_record), 0, 0); break;
        default: return 0;
    }
    a->panel_state = SM_PANEL_OPEN_RELEASABLE;
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    startupApplication* a = S(o);
    const auto code = static_cast<std::uint16_t>(a1 & 0xFFFF);
    if (code != STARTUP_NOTIFY_END && code != STARTUP_NOTIFY_NEXT) return 0;
    // Kept before the release, which is given the address of wanted and may change it.
    const std::uint8_t kind = a->wanted;
    const bool end = code == STARTUP_NOTIFY_END;
    // Only the panel of the step waited on.
    if (!((kind == STARTUP_PANEL_PICTURE && a->wait == STARTUP_WAIT_PICTURE_PANEL) ||
          (kind == STARTUP_PANEL_TEXT_2 && a->wait == STARTUP_WAIT_TEXT_2_PANEL) ||
          (kind == STARTUP_PANEL_TEXT_1 && a->wait == STARTUP_WAIT_TEXT_1_PANEL)))
        return 0;
    // The panel is released before the trigger runs, because the trigger frees the record and text
    // it was shown from and may ask for the next item.
    SM_PanelRelease(a, &a->panel_state, &a->pending_descriptor, &a->wanted);
    switch (kind) {
        case STARTUP_PANEL_PICTURE: end ? T33PictureEnd(a) : T34PictureNext(a); break;
        case STARTUP_PANEL_TEXT_2: end ? T23Text2End(a) : T22Text2Next(a); break;
        default: T84Text1Done(a); break;
    }
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    startupApplication* a = S(o);
    SM_PanelClosed(a, &a->panel_state, &a->pending_descriptor, &a->pending_argument);
    return 0;
}

// The class below gives the count as 8, without the closing null entry; a new handler needs that
// count raised too.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},          {CL_START, Start},          {CL_MESSAGE_IN, MessageIn},
    {STARTUP_EV_SEC_EVENT, SecurityEvent}, {CM_TIMER_EXPIRY, Timer}, {PANELAPP_OPENED, Opened},
    {PANELAPP_NOTIFIED, Notified},       {PANELAPP_CLOSED, Closed},  {0, nullptr},
};

// ---- The phone's environment ----

const std::uint16_t kIndications[] = {0xFFFF, STARTUP_KEY_SEC_EVENT, 0};
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

std::uint16_t PhoneRegister(void* o, std::uint16_t number) { return CM_ComMgr_Register(o, number, 0); }
void PhoneSubscribe(void* o) { CM_ComMgr_SetSubscriptions(o, kSubscriptions); }
void PhoneSend(std::uint8_t resource, void* sender, std::uint8_t* m) { CM_ComMgr_SendToResource(resource, sender, m); }
std::uint32_t PhoneTimerCreate(void* client) { return CM_Timer_Create(CM_TIMER_ONESHOT, 1, client); }
void PhoneTimerStart(std::uint32_t handle, std::uint16_t ticks) { CM_Timer_Start(handle, ticks); }
void PhoneTimerStop(std::uint32_t handle) { CM_Timer_Stop(handle); }
std::uint8_t PhoneMode() { return g_mode_source ? g_mode_source() : 0; }
std::uint8_t PhoneReason() { return g_reason_source ? g_reason_source() : 0; }

}  // namespace

const StartupPorts startup_ports_phone = {PhoneRegister,   PhoneSubscribe,   PhoneSend,      PanelApp_SendPanelCommand,
                                          CM_ComMgr_StateAck, PhoneTimerCreate, PhoneTimerStart, PhoneTimerStop,
                                          PhoneMode,       PhoneReason};
// Only the pointer is kept, so the table must outlive its use. An object built earlier keeps the
// timer handle it got from the former ports.
void startup_ports_use(const StartupPorts* ports) { g_ports = ports ? ports : &startup_ports_phone; }
void startup_sources_set(std::uint8_t (*mode)(), std::uint8_t (*reset_reason)()) {
    g_mode_source = mode;
    g_reason_source = reset_reason;
}

void startup_start_hold_set(bool hold) { g_hold_start = hold; }

const OocClass startupApplication_Class = {&startupApplication_Class, &PanelApp_Class, kEvents, 8,
                                           sizeof(startupApplication), "startupApplication"};

// One instance for the phone's life: a second creation of its group finds
// it registered and leaves it as it is.
void startupApplication_create(std::uint16_t object) {
    // An object that was built but holds no registration is constructed again.
    if (g_app.base.base.cls == &startupApplication_Class &&
        g_app.base.base.app_index != COMMMGR_NOT_REGISTERED_INDEX)
        return;
    ooc_new(&startupApplication_Class, &g_app, object, 0);
}

startupApplication* startupApplication_get() { return &g_app; }
