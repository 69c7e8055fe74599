// ihf_gsm_ujx2Application: the loudspeaker during calls. Started by the
// in-call application, it asks the audio server for a handle, the keyboard
// server for the keypad's loudspeaker flag and the accessory server for the
// accessory mode; then it counts the calls and sets the audio server's
// loudspeaker layer (0x14) or clears it (0x19) on the keys, the in-call
// application's toggle, the accessories and the calls' ends.
#include "hands_free.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "SimTrace.h"
#include "srvtone.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "indicator_app.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "sm_runtime.h"
#include "text.h"

namespace {

using App = ihf_gsm_ujx2Application;

// The one instance, in static storage: Free only unregisters it and clears g_created, and the next
// creation zeroes and constructs it again.
App g_app;
bool g_created = false;
// Static, so the address that Note sends stays valid after Note returns; the next note overwrites
// the contents.
text_param g_note_param;
const text_param kIndicatorText = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(IHF_TXT_INDICATOR))};

App* A(void* o) { return static_cast<App*>(o); }

// `size` is given apart from the bytes and may be larger than their number: {0, 0x01} goes out
// with size 4.
void SendBytes(App* a, std::uint8_t resource, std::initializer_list<std::uint8_t> b, std::uint32_t size) {
    CM_ComMgr_SendBytesToResource(resource, a, b, size);
}

// ---- The state stack (markers of the step that is waiting) ----

void Push(App* a, std::uint16_t marker) {
    // A marker that does not fit is dropped silently. The test against IHF_STACK bounds the array
    // whatever stack_capacity holds.
    if (a->stack_depth < a->stack_capacity && a->stack_depth < IHF_STACK) a->stack[a->stack_depth++] = marker;
}
// The marker on top, taken off; 0 on an empty stack.
std::uint16_t Pop(App* a) { return a->stack_depth ? a->stack[--a->stack_depth] : 0; }

// ---- Panels, notes, the indicator ----

void PanelFor(App* a, std::uint8_t state) {
    // Entering the same state again must not request its panel a second time; ReleasePanel sets
    // the owner to 0, so the next entry requests it anew.
    if (a->panel_owner == state) return;
    const PANEL_DEFINITION* panel = state == IHF_STATE_CALLS ? &ihf_hands_free_panel : &ihf_idle_panel;
    std::uint8_t owner = state;
    SM_PanelRequest(a, SM_REQUEST_OPEN_ANEW, state, &a->panel_state, const_cast<PANEL_DEFINITION*>(panel), 0,
                    &a->pending_descriptor, &a->pending_argument, &owner);
    a->panel_owner = state;
}
void ReleasePanel(App* a) {
    std::uint8_t owner = 0;
    SM_PanelRequest(a, SM_REQUEST_GIVE_UP, 0, &a->panel_state, nullptr, 0, &a->pending_descriptor,
                    &a->pending_argument, &owner);
    a->panel_owner = 0;
}
// The settled states go through here because they decide the panel. The waiting states and
// IHF_STATE_SWITCHING are written to `state` directly and leave the panel as it is.
void Enter(App* a, std::uint8_t state) {
    a->state = state;
    if (state == IHF_STATE_CALLS || state == IHF_STATE_NO_CALL) PanelFor(a, state);
    else if (state == IHF_STATE_ACCESSORY || state == IHF_STATE_FAILED || state == IHF_STATE_STOPPED)
        ReleasePanel(a);
}
void ByCount(App* a) { Enter(a, a->call_count ? IHF_STATE_CALLS : IHF_STATE_NO_CALL); }

void Note(App* a, std::uint16_t text) {
    g_note_param = text_param_make(TEXT_ID(text));
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&NOTE_WAIT), ooc_ptr(&g_note_param), 0);
}
void Indicator(App* a, bool on) {
    const PANEL_CHILD_ENTRY* d = indicator_descriptor(IHF_INDICATOR_ID);
    if (on) ooc_send(a, PANELAPP_INDICATOR_1, ooc_ptr(d), ooc_ptr(&kIndicatorText), 0);
    else ooc_send(a, PANELAPP_INDICATOR_3, ooc_ptr(d), 0, 0);
}
void Report(App* a, std::uint16_t event) {
    // Kill clears the requester, so nothing is reported to it while the panel is still closing.
    if (a->requester) ooc_send0(a->requester, event);
}
void Tone(App* a) {
    const TonePlayReq r = {0, IHF_TONE_ON, 0, 0, 0, 0xFF, 1, 0, 0, 0, nullptr};
    if (std::uint8_t* m = srvtone_kmf_tone_play_req_pack(&r)) CM_ComMgr_SendToResource(IHF_RES_TONE, a, m);
}

// Reads the last stored call message. Only keys 0x0105 and 0x0153 store one, so the other call
// events are judged by the message before them.
std::uint8_t CallMode(const App* a) { return a->call_message[3]; }
bool SpecialCall(const App* a) { return CallMode(a) == 1 || CallMode(a) == 8; }

// ---- Common actions ----

// Pop; after the markers 1, 5 and 8 the panel by the call count.
void ShowByCount(App* a) {
    const std::uint16_t m = Pop(a);
    if (m == 1 || m == 5 || m == 8) ByCount(a);
}

// Sets the layer when it is not set, else clears it; waits for the audio
// server after the markers 2, 7 and 9.
void Switch(App* a, std::uint16_t marker) {
    // layer_state changes when the request is sent, not when it is answered; SwitchDone later
    // reads it to learn which way the switch went. The marker is taken off again below, so it only
    // selects whether to enter IHF_STATE_SWITCHING, where keys, toggles and accessory indications
    // are ignored.
    Push(a, marker);
    if (a->layer_state == IHF_NOT_SET) {
        SendBytes(a, IHF_RES_AUDIO, {0, 0x14, a->audio_handle, 6, 0, 0, 0, 1, 3, 8, 1, 0, 0, 13}, 16);
        a->layer_state = IHF_SET;
    } else {
        SendBytes(a, IHF_RES_AUDIO, {0, 0x19, a->audio_handle, 8, 13}, 8);
        a->layer_state = IHF_NOT_SET;
    }
    const std::uint16_t m = Pop(a);
    if (m == 2 || m == 7 || m == 9) a->state = IHF_STATE_SWITCHING;
}

// Accessory mode 4 takes precedence over the call count: its state has no panel, even during
// calls.
void AfterChange(App* a) {
    if (a->accessory_mode == 4) Enter(a, IHF_STATE_ACCESSORY);
    else ByCount(a);
}

// ---- Steps ----

void Start(App* a) {  // 2
    // Begins a chain in which each answer triggers the next request: audio handle, keypad flag,
    // accessory mode. AccessoryAnswer ends it by entering the first settled state.
    a->loudspeaker_on = IHF_OFF;
    a->layer_state = IHF_NOT_SET;
    a->call_count = 0;
    SendBytes(a, IHF_RES_AUDIO, {0, 0x00, 1}, 4);
    a->state = IHF_STATE_AUDIO_WAIT;
}

void Handle(App* a, const std::uint8_t* p, std::uint32_t n) {  // 3
    // Clearing first makes the missing bytes of a short answer read as 0, and the minimum cuts a
    // long one to the array. An answer of 2 bytes therefore gives handle 0.
    std::memset(a->audio_answer, 0, sizeof a->audio_answer);
    std::memcpy(a->audio_answer, p, std::min<std::uint32_t>(n, sizeof a->audio_answer));
    a->audio_handle = a->audio_answer[2];
    Push(a, 4);
    SendBytes(a, IHF_RES_KEYBOARD, {0, 0x01}, 4);
    a->state = IHF_STATE_KEYPAD_WAIT;
}

void Keypad(App* a, const std::uint8_t* p, std::uint32_t n) {  // 4
    std::memset(a->keypad_answer, 0, sizeof a->keypad_answer);
    std::memcpy(a->keypad_answer, p, std::min<std::uint32_t>(n, sizeof a->keypad_answer));
    // Bit 2 of byte 3 is the flag: 0x04 gives 1, 0x03 gives 0.
    a->loudspeaker_requested = (a->keypad_answer[3] >> 2) & 1;
    // Only the answer awaited at start finds marker 4. With an empty stack a later keypad message
    // updates the flag and goes no further.
    if (Pop(a) != 4) return;
    Push(a, 3);
    SendBytes(a, IHF_RES_ACCESSORY, {0, 0x10}, 4);
    a->state = IHF_STATE_ACCESSORY_WAIT;
}

void AccessoryAnswer(App* a, const std::uint8_t* p, std::uint32_t n) {  // 5
    std::memset(a->accessory_answer, 0, sizeof a->accessory_answer);
    std::memcpy(a->accessory_answer, p, std::min<std::uint32_t>(n, sizeof a->accessory_answer));
    a->accessory_mode = a->accessory_answer[2];
    if (Pop(a) == 3) AfterChange(a);
}

// The wish is remembered even when nothing is switched; CallEvent uses it for the first call and
// AccessoryCheck after a detachment. The layer changes only with accessory mode 0, a counted call
// that is not special, and a key asking for the opposite of the present layer state.
void Key(App* a, std::uint16_t code) {  // 6
    const bool on_key = code == IHF_NOTIFY_ON_KEY;
    a->event_kind = on_key ? IHF_KIND_ON_KEY : IHF_KIND_OFF_KEY;
    a->loudspeaker_requested = on_key ? 1 : 0;
    bool sw = false;
    if (a->accessory_mode == 0 && a->call_count != 0 && !SpecialCall(a))
        sw = on_key ? a->layer_state == IHF_NOT_SET : a->layer_state == IHF_SET;
    if (sw) {
        Switch(a, 2);
    } else {
        Push(a, 1);
        ShowByCount(a);
    }
}

void Toggle(App* a) {  // 7
    // SwitchDone treats a count of 0 as the end of the calls and reports off, so a toggle ahead of
    // any counted call counts one first. With the layer marked not set, Switch then turns the
    // loudspeaker on.
    if (a->call_count == 0) {
        a->call_count = 1;
        a->layer_state = IHF_NOT_SET;
        a->outgoing_pending = 0;
    }
    Switch(a, 7);
}

std::uint16_t OnCommand(std::uint8_t mode) {
    switch (mode) {
    case 0x40: case 0x41: case 0x80: case 0x81: return IHF_CMD_ON_HANDSFREE;
    case 0x10: case 0x11: return IHF_CMD_ON_HEADSET;
    case 0x20: case 0x21: return IHF_CMD_ON_CAR;
    default: return IHF_CMD_ON;
    }
}

// Finishes a switch for either confirmation, 0x0B15 or 0x0B1A; the direction comes from call_count
// and layer_state, not from the message. The count is tested first: after the last call has ended,
// the result is off and no command goes to a panel.
void SwitchDone(App* a) {  // 8
    Push(a, 6);
    if (a->call_count == 0) {
        a->loudspeaker_on = IHF_OFF;
        a->layer_state = IHF_NOT_SET;
        Report(a, IHF_Off);
        Note(a, IHF_TXT_OFF);
        Indicator(a, false);
        if (Pop(a) == 6) Enter(a, IHF_STATE_NO_CALL);
    } else if (a->layer_state == IHF_NOT_SET) {
        a->loudspeaker_on = IHF_OFF;
        Report(a, IHF_Off);
        Note(a, IHF_TXT_OFF);
        Indicator(a, false);
        PanelApp_SendPanelCommand0(a, IHF_CMD_OFF);
        if (Pop(a) == 6) AfterChange(a);
    } else {
        a->loudspeaker_on = IHF_ON;
        Report(a, IHF_On);
        Tone(a);
        Note(a, IHF_TXT_ON);
        Indicator(a, true);
        PanelApp_SendPanelCommand0(a, OnCommand(a->accessory_mode));
        if (Pop(a) == 6) AfterChange(a);
    }
}

// Counts each call once although several indications belong to it. After 0x53 the pending flag is
// 1: if 0x54 follows directly, it counts the call; if 0x02 comes between, that counts it and
// clears the flag, so 0x54 adds nothing. Special calls leave the count and both flags untouched.
void CallEvent(App* a, std::uint16_t kind) {  // 9
    a->event_kind = kind;
    if (SpecialCall(a)) {
        Push(a, 8);
        ShowByCount(a);
        return;
    }
    switch (kind) {
    case IHF_KIND_CALL_05: ++a->call_count; break;
    case IHF_KIND_CALL_02:
        if (!a->first_setup_seen) {
            // Further 0x02 indications are not counted until a 0x53 clears this flag.
            a->first_setup_seen = 1;
            ++a->call_count;
        }
        break;
    case IHF_KIND_CALL_54:
        if (a->outgoing_pending) ++a->call_count;
        break;
    default: break;
    }
    // Must follow the switch above, which still needs the flag as the previous event left it.
    if (kind == IHF_KIND_CALL_53) {
        a->outgoing_pending = 1;
        a->first_setup_seen = 0;
    } else {
        a->outgoing_pending = 0;
    }
    if (a->accessory_mode == 4) {
        Enter(a, IHF_STATE_ACCESSORY);
        return;
    }
    // Turns the loudspeaker on by itself for the only call, if the keypad flag or the last key
    // asked for it and no accessory is in use. 0x05, 0x53 and 0x54 never trigger this.
    if ((kind == IHF_KIND_CALL_07 || kind == IHF_KIND_CALL_02) && a->call_count == 1 &&
        a->loudspeaker_requested && a->layer_state == IHF_NOT_SET && a->accessory_mode == 0) {
        Switch(a, 9);
        return;
    }
    Push(a, 8);
    ShowByCount(a);
}

void Release(App* a) {  // 10
    // The test keeps a release without a counted call from wrapping the 8-bit count to 255.
    if (a->call_count) --a->call_count;
    if (a->accessory_mode == 4) {
        Enter(a, IHF_STATE_ACCESSORY);
    } else if (a->call_count) {
        a->layer_state = a->loudspeaker_on == IHF_ON ? IHF_SET : IHF_NOT_SET;
        Enter(a, IHF_STATE_CALLS);
    } else if (a->loudspeaker_on != IHF_ON) {
        Enter(a, IHF_STATE_NO_CALL);
    } else {
        // Forces Switch into its clearing branch. Its confirmation then finds a count of 0, and
        // SwitchDone reports off and enters IHF_STATE_NO_CALL.
        a->layer_state = IHF_SET;
        Switch(a, 9);
    }
}

// The same eight modes for which OnCommand has commands of their own.
bool Attaching(std::uint8_t m) {
    switch (m) {
    case 0x10: case 0x11: case 0x20: case 0x21: case 0x40: case 0x41: case 0x80: case 0x81: return true;
    default: return false;
    }
}

// Expects event_kind fresh from AccessoryChange. Attaching during a call takes a set layer off;
// detaching during a call switches if the loudspeaker was requested. Switch chooses the direction
// from layer_state.
void AccessoryCheck(App* a) {
    bool sw = false;
    if (a->event_kind == IHF_KIND_ATTACHED) sw = a->call_count && a->layer_state == IHF_SET;
    else if (a->event_kind == IHF_KIND_DETACHED) sw = a->call_count && a->loudspeaker_requested;
    if (sw) Switch(a, 7);
    else AfterChange(a);
}

void AccessoryChange(App* a, const std::uint8_t* p, std::uint32_t n) {  // 11
    std::memset(a->accessory_status, 0, sizeof a->accessory_status);
    std::memcpy(a->accessory_status, p, std::min<std::uint32_t>(n, sizeof a->accessory_status));
    const std::uint8_t m = a->accessory_status[2];
    const std::uint8_t last = a->last_accessory_mode;
    // Set before the branches, because AfterChange and, once a switch completes, OnCommand work
    // from it.
    a->accessory_mode = m;
    if (a->loudspeaker_on == IHF_ON) {
        if (m == 0) {
            // The loudspeaker stays on without an accessory, so the panel only gets the plain on
            // command.
            PanelApp_SendPanelCommand0(a, IHF_CMD_ON);
            AfterChange(a);
        } else if (m == 4) {
            Enter(a, IHF_STATE_ACCESSORY);
        } else if (Attaching(m)) {
            a->event_kind = IHF_KIND_ATTACHED;
            AccessoryCheck(a);
        } else {
            AfterChange(a);
        }
    } else if (m == 0 && last != 8) {
        // Reached when the mode falls to 0 from anything but 8. From 0x10 to 0, with a call and
        // the loudspeaker requested, the layer is switched; from 8 to 0 only the state is
        // refreshed.
        a->event_kind = IHF_KIND_DETACHED;
        AccessoryCheck(a);
    } else if (m == 4) {
        Enter(a, IHF_STATE_ACCESSORY);
    } else {
        AfterChange(a);
    }
    // Written last, since the branches compare against the previous mode.
    a->last_accessory_mode = m;
}

// IHF_Start is ignored in this state; IHF_Stop has to come first.
void Failure(App* a) { Enter(a, IHF_STATE_FAILED); }  // 12

void CopyCall(App* a, const std::uint8_t* p, std::uint32_t n) {
    std::memset(a->call_message, 0, sizeof a->call_message);
    std::memcpy(a->call_message, p, std::min<std::uint32_t>(n, sizeof a->call_message));
}

// ---- Messages ----

void Dispatch(App* a, const std::uint8_t* p, std::uint16_t key, std::uint32_t n) {
    // The high byte of a key is the resource and the low byte its message: 0x0B01 is message 0x01
    // of IHF_RES_AUDIO.
    switch (key) {
    case 0x0102: CallEvent(a, IHF_KIND_CALL_02); break;
    case 0x0105:
        // Copied before CallEvent, which tests the stored message for a special call.
        CopyCall(a, p, n);
        CallEvent(a, IHF_KIND_CALL_05);
        break;
    case 0x0107: CallEvent(a, IHF_KIND_CALL_07); break;
    case 0x0153:
        CopyCall(a, p, n);
        CallEvent(a, IHF_KIND_CALL_53);
        break;
    case 0x0154: CallEvent(a, IHF_KIND_CALL_54); break;
    case 0x0104:
    case 0x0109: Release(a); break;
    case 0x0B01: Handle(a, p, n); break;
    case 0x0B02:
        if (a->state == IHF_STATE_AUDIO_WAIT) Failure(a);
        break;
    case 0x0B15:
    case 0x0B1A: SwitchDone(a); break;
    case 0x0B16:
    case 0x0B1B:
        SimTraceWrite("ihf_gsm_ujx2: the audio server refused the loudspeaker layer\n");
        Failure(a);
        break;
    case 0x0C02: Keypad(a, p, n); break;
    case 0x1C11:
        if (a->state == IHF_STATE_ACCESSORY_WAIT) AccessoryAnswer(a, p, n);
        break;
    case 0x1C12:
        // Only settled states follow the accessories; an indication during start or a switch
        // leaves accessory_mode unchanged.
        if (a->state == IHF_STATE_CALLS || a->state == IHF_STATE_ACCESSORY || a->state == IHF_STATE_NO_CALL)
            AccessoryChange(a, p, n);
        break;
    default: break;
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&ihf_gsm_ujx2Application_Class, o, id, a1, a2, a3);
    App* a = A(o);
    // The creator stores the requester before construction, so it is carried over the clearing of
    // all fields behind PanelApp.
    void* requester = a->requester;
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(App) - sizeof(PanelApp));
    a->requester = requester;
    a->stack_capacity = IHF_STACK;
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    // Zero-terminated. After the first entry it holds the same sixteen keys as the cases in
    // Dispatch; a new case there needs its key here.
    static const std::uint16_t kIndications[] = {0xFFFF, 0x1C12, 0x1C11, 0x0B1B, 0x0B1A, 0x0B16, 0x0B15, 0x0B02, 0x0B01,
                                                 0x0C02, 0x0107, 0x0105, 0x0153, 0x0154, 0x0109, 0x0102, 0x0104, 0};
    static const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    Enter(a, IHF_STATE_STOPPED);  // 1
    return ooc_ptr(o);
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    // Handlers may read the first two bytes without a check; beyond these, `n` bounds their
    // copies. The superclass gets the message in either case, after the handler.
    if (p && n >= 2) Dispatch(A(o), p, static_cast<std::uint16_t>(a3), n);
    return ooc_send_super(&ihf_gsm_ujx2Application_Class, o, id, a1, a2, a3);
}

OocWord StartEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // A repeated start is ignored, as it would reset the count and layer state in the middle of
    // calls.
    if (A(o)->state == IHF_STATE_STOPPED) Start(A(o));
    return 0;
}
OocWord StopEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {  // 13
    Enter(A(o), IHF_STATE_STOPPED);
    return 0;
}
OocWord ToggleEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    App* a = A(o);
    // A second toggle while the first awaits its confirmation is dropped.
    if (a->state == IHF_STATE_CALLS || a->state == IHF_STATE_ACCESSORY || a->state == IHF_STATE_NO_CALL) Toggle(a);
    return 0;
}

void Free(App* a) {
    if (CM_ComMgr_Record(a)) CM_ComMgr_Unregister(a);
    g_created = false;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    App* a = A(o);
    const auto code = static_cast<std::uint16_t>(a1);
    // Narrower than the test in ToggleEv: keys do nothing in IHF_STATE_ACCESSORY, while a toggle
    // still works there.
    const bool running = a->state == IHF_STATE_CALLS || a->state == IHF_STATE_NO_CALL;
    if ((code == IHF_NOTIFY_OFF_KEY || code == IHF_NOTIFY_ON_KEY) && running) Key(a, code);
    else if (code == IHF_NOTIFY_HIDE && a->state == IHF_STATE_CALLS) ooc_send0(a, PANELAPP_HIDE);
    else if (code == IHF_NOTIFY_SWITCH && running) Switch(a, 7);
    return 0;
}
OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    App* a = A(o);
    if (SM_PanelOpened(a, &a->panel_state) == SM_Next::fill) {
        a->panel_state = SM_PANEL_OPEN_REPLACEABLE;
        if (a->panel_owner == IHF_STATE_CALLS) PanelApp_SendPanelCommand0(a, IHF_CMD_OPENED);
    }
    return 0;
}
OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    App* a = A(o);
    SM_PanelClosed(a, &a->panel_state, &a->pending_descriptor, &a->pending_argument);
    // Tested after SM_PanelClosed has updated panel_state: a killed instance stays registered
    // until no panel is left.
    if (a->ending && a->panel_state == SM_PANEL_NONE) Free(a);
    return 0;
}
OocWord Kill(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    App* a = A(o);
    a->requester = nullptr;
    if (a->panel_state == SM_PANEL_NONE) {
        Free(a);
    } else {
        // Set before the release, so that Closed can finish the ending whenever the panel goes. If
        // none is left on return, Free runs here; it unregisters only while a record exists.
        a->ending = 1;
        ReleasePanel(a);
        if (a->panel_state == SM_PANEL_NONE) Free(a);
    }
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, MessageIn},
    {IHF_Start, StartEv},
    {IHF_Stop, StopEv},
    {IHF_Toggle, ToggleEv},
    {IHF_Kill, Kill},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_CLOSED, Closed},
    {0, nullptr},
};

}  // namespace

// The event count leaves out the closing {0, nullptr} entry.
const OocClass ihf_gsm_ujx2Application_Class = {&ihf_gsm_ujx2Application_Class, &PanelApp_Class, kEvents,
                                                static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                                sizeof(ihf_gsm_ujx2Application), "ihf_gsm_ujx2Application"};

// Key catchers without widgets: they cover nothing of the call screens.
const PANEL_DEFINITION ihf_hands_free_panel = {nullptr, nullptr, 0};
const PANEL_DEFINITION ihf_idle_panel = {nullptr, nullptr, 0};

void* ihf_gsm_ujx2Application_create(void* requester) {
    // An existing instance keeps its first requester; the argument of a later call is not stored.
    if (g_created && CM_ComMgr_Record(&g_app)) return &g_app;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    // Set after the clearing and before the constructor registers the instance.
    g_app.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    g_app.requester = requester;
    ooc_new(&ihf_gsm_ujx2Application_Class, &g_app, 0, 0);
    if (!CM_ComMgr_Record(&g_app)) return nullptr;
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
    return &g_app;
}

// Null before the first creation and again after Free.
ihf_gsm_ujx2Application* hands_free_get() { return g_created ? &g_app : nullptr; }
