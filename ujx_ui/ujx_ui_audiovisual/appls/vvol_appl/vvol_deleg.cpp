// vvol_delegApplication: the volume bar. The volume application opens it
// on a volume key with a VolumeBarRequest (icon, kind, layer); it asks the
// call server for the calls, shows the volume panel, and on each key reads
// the attribute in use, steps it by one within 0 to 9, sets it in the
// volume layer and stores it in the settings store. It finishes 2 s after
// the last key, on the call server's indications, a refused read, its
// panel's close or the application's VVOL_BAR_CLOSE. At most one exists.
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "SimTrace.h"
#include "aud_msg.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "sm_runtime.h"
#include "vvol_objects.h"
#include "wgt_anim.h"

namespace {

using Bar = vvol_delegApplication;

// Set in vvol_delegApplication_create before the constructor runs and cleared in Free. It stays
// set while an ending bar waits for its panel to close, so no second bar can be created until the
// first is really gone.
Bar* g_bar = nullptr;  // the one instance; the single-instance flag
std::vector<std::uint16_t> g_commands;  // the last commands sent, for tests

Bar* B(void* o) { return static_cast<Bar*>(o); }

void Trace(const char* what) {
    SimTraceWrite("vvol_deleg: ");
    SimTraceWrite(what);
    SimTraceWrite("\n");
}

void Send(Bar* b, std::uint8_t resource, std::initializer_list<std::uint8_t> bytes, std::uint32_t size) {
    if (CM_ComMgr_SendBytesToResource(resource, b, bytes, size) < 0) Trace("a request could not be sent");
}

// Logs the code before passing it on. The log holds 32 entries at most; the oldest is dropped to
// make room.
void Command(Bar* b, std::uint16_t code, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    if (g_commands.size() >= 32) g_commands.erase(g_commands.begin());
    g_commands.push_back(code);
    PanelApp_SendPanelCommand(b, code, a1, a2, a3);
}

// The request is null before VVOL_BAR_START and again after Finish, so Kind and Layer fall back to
// 1 and 255 instead of reading through it.
std::uint8_t Kind(const Bar* b) { return b->request ? b->request->kind : 1; }
std::uint8_t Layer(const Bar* b) { return b->request ? b->request->layer_id : 255; }

// All reads come back with the same response code. The state stored here is what tells Dispatch
// which step the answer belongs to.
void Get(Bar* b, std::uint8_t group, std::uint8_t attribute, std::uint8_t state) {
    b->state = state;
    Send(b, AUD_RESOURCE, {0, AUD_ATTRIBUTE_GET_REQ, group, attribute}, 4);
}
void Set(Bar* b, std::uint16_t level) {
    // The tone level is never set to 0.
    const auto l = static_cast<std::uint16_t>(b->group == 4 && level == 0 ? 1 : level);
    b->state = VDEL_STATE_SET;
    // The level travels high byte first at offsets 12 and 13. Only the sent value is raised from 0
    // to 1 for group 4; the candidate is left as it was.
    Send(b, AUD_RESOURCE,
         {0, AUD_ATTRIBUTE_SET_REQ, Layer(b), b->group, 0, 0, 0, 1, 3, 8, b->attribute, 0,
          static_cast<std::uint8_t>(l >> 8), static_cast<std::uint8_t>(l), 0, 0},
         16);
}

// Selects the group and attribute that the next Set writes, so it must run before Set when the
// target changes.
void Situation(Bar* b, std::uint8_t s) {
    b->situation = s;
    if (s == 2) b->group = 7, b->attribute = 0;
    else if (s == 3) b->group = 4, b->attribute = 2;
    else b->group = 1, b->attribute = 0;
}

void TimerStart(Bar* b) {
    // A running timer is not restarted. Key stops it first, so the full time counts again from the
    // next Idle, while a level change from elsewhere does not keep the bar open longer.
    if (b->timer_running == VDEL_TIMER_RUNNING || !b->timer) return;
    if (CM_Timer_Start(b->timer, VDEL_INACTIVITY_TICKS)) b->timer_running = VDEL_TIMER_RUNNING;
    else Trace("the inactivity timer did not start");
}
void TimerStop(Bar* b) {
    if (b->timer) CM_Timer_Stop(b->timer);
    b->timer_running = 0;
}

// The three-word list is allocated once, reused for each icon and released in Finish. If the
// allocation fails the icon stays null and Refresh sends the level alone.
void SetIcon(Bar* b, std::uint32_t icon) {
    if (!b->icon) b->icon = SM_AllocZeroed<AttrWord>(3);
    if (!b->icon) return;
    b->icon[0] = 3;
    b->icon[1] = attr_long(ATTR_ANIM_ID);
    b->icon[2] = icon;
}
std::uint32_t Icon(const Bar* b) { return b->icon ? static_cast<std::uint32_t>(b->icon[2]) : 0; }

void Refresh(Bar* b) {
    if (b->icon) Command(b, VDEL_CMD_ICON, 0, ooc_ptr(b->icon), b->icon[2]);
    Command(b, VDEL_CMD_LEVEL, b->display);
}

// Ends each step: keys are accepted again and the timer runs. The first call also requests the
// panel; later calls return early while that panel is still there.
void Idle(Bar* b) {
    b->state = VDEL_STATE_IDLE;
    TimerStart(b);
    if (b->panel_target == VDEL_STATE_IDLE && b->panel_state != SM_PANEL_NONE) return;
    std::uint8_t target = VDEL_STATE_IDLE;
    SM_PanelRequest(b, SM_REQUEST_OPEN, VDEL_STATE_IDLE, &b->panel_state,
                    const_cast<PANEL_DEFINITION*>(&vvol_volume_panel), VDEL_PANEL_PARENT, &b->pending_descriptor,
                    &b->pending_argument, &target);
    b->panel_target = VDEL_STATE_IDLE;
}

// The last step of the bar, reached from Terminate when no panel is left, or from Closed once the
// panel has gone. The caller must return without touching the bar.
void Free(Bar* b) {
    if (g_bar == b) g_bar = nullptr;
    if (CM_ComMgr_Record(b)) CM_ComMgr_Unregister(b);
    ooc_send0(b, OOC_DELETE);
}

// Ends the bar: the owner is told, then the bar terminates. Nothing of the
// bar may be touched after it.
void Finish(Bar* b) {
    // Several events can end the bar; this check makes the later ones do nothing, so the owner is
    // not told again.
    if (b->state == VDEL_STATE_ENDING) return;
    if (void* owner = b->owner) ooc_send0(owner, VVOL_BAR_DONE);
    b->owner = nullptr;
    b->request = nullptr;  // the owner's, freed by it
    SM_FreeAndClear(reinterpret_cast<void**>(&b->icon));
    b->state = VDEL_STATE_ENDING;
    ooc_send0(b, VDEL_TERMINATE);
}

// The level read: a key step, or the display of a show-only key.
void Apply(Bar* b, std::uint16_t level) {
    b->level = level;
    if (b->key == VVOL_KEY_SHOW) {
        // The panel counts from 1: level 0 is displayed as 1 and level 9 as 10. A display of 0
        // means that no level has been read yet.
        b->display = static_cast<std::uint8_t>(b->level + 1);
        Refresh(b);
        Idle(b);
        return;
    }
    // Worked out as int so that 0 minus 1 is -1 and can be caught. With level 9 and the up key,
    // next is 10, is cut back to 9, the panel is told the maximum is reached, and 9 is still sent.
    int next = b->level + (b->key == VVOL_KEY_UP ? 1 : -1);
    if (next < 0) {
        next = 0;
        Command(b, VDEL_CMD_AT_MIN);
    } else if (next > VVOL_LEVEL_MAX) {
        next = VVOL_LEVEL_MAX;
        Command(b, VDEL_CMD_AT_MAX);
    }
    // Only a candidate for now; SetAnswer makes it the level once the audio server has accepted
    // it.
    b->candidate = static_cast<std::uint16_t>(next);
    Set(b, b->candidate);
}

// Starts a key step. The current value is read again each time, so the step starts from the value
// in force and not from the last one displayed. Apply continues when the answer arrives.
void Key(Bar* b, std::uint8_t key) {
    b->key = key;
    if (b->situation == 1 && !b->call_in_progress && Kind(b) != 4 && (key == VVOL_KEY_DOWN || key == VVOL_KEY_UP))
        Command(b, VDEL_CMD_SPEECH_KEY);
    // Keeps the timer from ending the bar during the exchange; Idle starts it again when the step
    // is over.
    TimerStop(b);
    if (b->situation == 2) {
        SetIcon(b, VVOL_ICON_4A);
        Get(b, 7, 0, VDEL_STATE_VALUE);
    } else if (b->situation == 3) {
        // In this situation the starting level comes from the settings store, not from the audio
        // server.
        b->state = VDEL_STATE_STORED;
        Send(b, VVOL_RES_SETTINGS, {0, 2, VVOL_ID_TONE}, 3);
    } else if (Kind(b) == 4) {
        Get(b, 1, 0, VDEL_STATE_VALUE);
    } else {
        // The mode is read before the value because it selects the speech icon and, later, the id
        // under which the level is stored.
        Get(b, 6, 1, VDEL_STATE_MODE);
    }
}

std::uint8_t WriteId(const Bar* b) {
    if (b->situation != 1 || Kind(b) == 4) return VVOL_ID_TONE;
    // The speech id depends on the mode read in VDEL_STATE_MODE. Key skips that read for kind 4,
    // which takes the tone id above.
    return vvol_speech_id_written(b->audio_mode);
}

void SetAnswer(Bar* b, bool accepted) {
    // On a refusal the level is still the one read before the step, so the panel goes back to it
    // and nothing is stored.
    if (!accepted) {
        b->display = static_cast<std::uint8_t>(b->level + 1);
        Refresh(b);
        Idle(b);
        return;
    }
    // Kind 4 makes two writes per key. From level 5 with the up key, 6 is set in group 1; this
    // branch switches to situation 3 and sets 6 in group 4; the second answer passes this test,
    // stores 6 and displays 7.
    if (Kind(b) == 4 && b->situation == 1) {
        // The 0x4A mode without a call: the tone level follows the speech
        // volume.
        Situation(b, 3);
        Set(b, b->candidate);
        return;
    }
    // Back to situation 1, so that the next key reads the audio server again and starts with the
    // first of the two writes.
    if (Kind(b) == 4 && b->situation == 3) Situation(b, 1);
    b->level = b->candidate;
    b->display = static_cast<std::uint8_t>(b->level + 1);
    b->state = VDEL_STATE_WRITE;
    Send(b, VVOL_RES_SETTINGS, {0, 4, WriteId(b), static_cast<std::uint8_t>(b->level)}, 5);
}

// The value is big-endian in bytes 8 and 9: 0x00 0x07 gives 7. A message shorter than 10 bytes
// counts as 0.
std::uint16_t Value(const std::uint8_t* p, std::uint32_t n) {
    return n >= 10 ? static_cast<std::uint16_t>(p[8] << 8 | p[9]) : 0;
}

// The key holds the resource in its high byte and the message code in its low byte. Each answer is
// matched against the state that waits for it, and one that arrives in another state is dropped.
// The call indications end the bar in any state that reaches here.
void Dispatch(Bar* b, const std::uint8_t* p, std::uint32_t n, std::uint16_t key) {
    switch (key) {
    case VVOL_RES_CALL << 8 | 0x21:
        if (b->state != VDEL_STATE_CALLS) return;
        b->call_in_progress = vvol_call_in_progress(p, n) ? 1 : 0;
        Situation(b, Kind(b) == 2 ? 2 : Kind(b) == 3 ? 3 : 1);
        b->display = 0;
        // Must be set before Idle, which requests the panel: Setup uses this flag to run the
        // opening key once the panel is there.
        b->first_setup = 1;
        Idle(b);
        return;
    case VVOL_RES_CALL << 8 | 0x02:
    case VVOL_RES_CALL << 8 | 0x04:
    case VVOL_RES_CALL << 8 | 0x05:
    case VVOL_RES_CALL << 8 | 0x09: Finish(b); return;
    case AUD_RESOURCE << 8 | AUD_ATTRIBUTE_GET_FAIL_RESP:
        // A refused read leaves no level to work from, so the bar ends. A refused set goes to
        // SetAnswer and the bar stays.
        if (b->state == VDEL_STATE_MODE || b->state == VDEL_STATE_VALUE || b->state == VDEL_STATE_CHANGE_MODE ||
            b->state == VDEL_STATE_CHANGE_VALUE)
            Finish(b);
        return;
    case AUD_RESOURCE << 8 | AUD_ATTRIBUTE_GET_RESP:
        switch (b->state) {
        case VDEL_STATE_MODE:
            b->audio_mode = n >= 10 ? p[9] : 0;
            SetIcon(b, vvol_speech_icon(b->audio_mode));
            Get(b, 1, 0, VDEL_STATE_VALUE);
            return;
        case VDEL_STATE_VALUE: Apply(b, Value(p, n)); return;
        case VDEL_STATE_CHANGE_VALUE:
            // The candidate only holds the new value while the mode is being read; the next answer
            // moves it to the level.
            b->candidate = Value(p, n);
            Get(b, 6, 1, VDEL_STATE_CHANGE_MODE);
            return;
        case VDEL_STATE_CHANGE_MODE:
            b->audio_mode = n >= 10 ? p[9] : 0;
            b->level = b->candidate;
            b->display = static_cast<std::uint8_t>(b->level + 1);
            if (Icon(b) == 0) SetIcon(b, b->situation == 2 ? VVOL_ICON_4A : vvol_speech_icon(b->audio_mode));
            Refresh(b);
            Idle(b);
            return;
        default: return;
        }
    case VVOL_RES_SETTINGS << 8 | 0x03:
        if (b->state != VDEL_STATE_STORED) return;
        // The stored byte is used only if the answer has 5 bytes and byte 3 is 0; otherwise the
        // step starts from the default level.
        Apply(b, n >= 5 && p[3] == 0 ? vvol_stored_level(p[4]) : VVOL_LEVEL_DEFAULT);
        return;
    case VVOL_RES_SETTINGS << 8 | 0x05:
        // The panel shows the new level only now, after the settings store has answered.
        if (b->state != VDEL_STATE_WRITE) return;
        Refresh(b);
        Idle(b);
        return;
    case AUD_RESOURCE << 8 | AUD_ATTRIBUTE_SET_RESP:
    case AUD_RESOURCE << 8 | AUD_ATTRIBUTE_SET_FAIL_RESP:
        if (b->state == VDEL_STATE_SET) SetAnswer(b, (key & 0xFF) == AUD_ATTRIBUTE_SET_RESP);
        return;
    case AUD_RESOURCE << 8 | AUD_ATTRIBUTE_CHANGED_IND:
        // Taken only while idle, since starting a read here would overwrite the state that a key
        // step is waiting in. Groups 1 and 7 lead to a fresh read and display; group 6, the mode,
        // ends the bar.
        if (b->state != VDEL_STATE_IDLE || n < 3) return;
        if (p[2] == 1 || p[2] == 7) Get(b, p[2], 0, VDEL_STATE_CHANGE_VALUE);
        else if (p[2] == 6) Finish(b);
        return;
    default: return;
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&vvol_delegApplication_Class, o, id, a1, a2, a3);
    Bar* b = B(o);
    // The creator stored the owner before construction, so it is saved across the memset. The
    // memset starts after the PanelApp part, which the base constructor has just set up.
    void* owner = b->owner;
    std::memset(reinterpret_cast<std::uint8_t*>(b) + sizeof(PanelApp), 0, sizeof(Bar) - sizeof(PanelApp));
    b->owner = owner;
    b->stack_capacity = 2;
    b->key = VVOL_KEY_SHOW;
    CM_ComMgr_Register(o, 0, 0);
    static const std::uint16_t kIndications[] = {0xFFFF, 0x0B17, 0x0102, 0x0104, 0x0105, 0x0109, 0};
    static const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    b->timer = CM_Timer_Create(CM_TIMER_ONESHOT, VDEL_TIMER_USER, o);
    if (!b->timer) Trace("no framework timer");
    CM_ComMgr_SetReady(o);
    b->state = VDEL_STATE_START;
    return ooc_ptr(o);
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const auto key = static_cast<std::uint16_t>(a3);
    // The panel server's answers go to the base class.
    if (key >> 8 == 0x0E) return ooc_send_super(&vvol_delegApplication_Class, o, id, a1, a2, a3);
    // The others are acted on and freed here: the bar may be gone after
    // acting on one.
    auto* p = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    Bar* b = B(o);
    // Only two bytes are guaranteed to Dispatch; code that reads further has to check the length
    // itself.
    if (p && n >= 2 && b->state != VDEL_STATE_ENDING) Dispatch(b, p, n, key);
    if (p) CM_KMFMes_Free(p);
    return 0;
}

OocWord StartEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    Bar* b = B(o);
    // Accepted once, straight after construction. The request is kept by pointer, so the owner
    // must leave it in place until it receives VVOL_BAR_DONE. Nothing is shown before the call
    // server answers.
    if (b->state != VDEL_STATE_START) return 0;
    b->key = static_cast<std::uint8_t>(a1);
    b->request = ooc_as<VolumeBarRequest>(a3);
    b->state = VDEL_STATE_CALLS;
    Send(b, VVOL_RES_CALL, {0, 0x20}, 2);
    return 0;
}
OocWord CloseEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Bar* b = B(o);
    // Acts only between steps; during a read or write the message has no effect.
    if (b->state == VDEL_STATE_IDLE) Finish(b);
    return 0;
}

OocWord TimerEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Bar* b = B(o);
    if (static_cast<std::uint32_t>(a1) != b->timer) return 0;
    // The timer is one-shot and has run out, so the flag is cleared to match.
    b->timer_running = 0;
    if (b->state != VDEL_STATE_ENDING) Finish(b);
    return 0;
}

// Frees the bar at once if it has no panel. Otherwise it gives the panel up and, unless that
// settles immediately, leaves the freeing to Closed, which looks at the ending flag set here.
OocWord Terminate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Bar* b = B(o);
    if (b->timer) CM_Timer_Delete(b->timer);
    b->timer = 0;
    b->timer_running = 0;
    b->state = VDEL_STATE_ENDING;
    b->ending = 1;
    if (b->panel_state == SM_PANEL_NONE) {
        Free(b);
        return 0;
    }
    std::uint8_t target = 0;
    SM_PanelRequest(b, SM_REQUEST_GIVE_UP, 0, &b->panel_state, nullptr, 0, &b->pending_descriptor,
                    &b->pending_argument, &target);
    b->panel_target = 0;
    if (b->panel_state == SM_PANEL_NONE) Free(b);
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Bar* b = B(o);
    const auto code = static_cast<std::uint16_t>(a1);
    if (b->state == VDEL_STATE_ENDING) return 0;
    if (code == VDEL_NTF_CLOSE) {
        // The panel's close is honoured in any state but ending, while keys count only when idle:
        // a key pressed during a step is dropped, not queued.
        Finish(b);
    } else if (code == VDEL_NTF_KEY && b->state == VDEL_STATE_IDLE) {
        const auto key = static_cast<std::uint8_t>(a2);
        if (key == VVOL_KEY_DOWN || key == VVOL_KEY_SHOW || key == VVOL_KEY_UP) Key(b, key);
    }
    return 0;
}

// The panel opened, and each refresh: the first key and the icon and level.
void Setup(Bar* b) {
    if (b->first_setup) {
        b->first_setup = 0;
        if (b->key == VVOL_KEY_DOWN) Command(b, VDEL_CMD_KEY_DOWN);
        else if (b->key == VVOL_KEY_UP) Command(b, VDEL_CMD_KEY_UP);
        // Any other opening key becomes the show key, because Notified ignores values it does not
        // know.
        const std::uint8_t key = b->key == VVOL_KEY_DOWN || b->key == VVOL_KEY_UP ? b->key : VVOL_KEY_SHOW;
        SetIcon(b, b->request ? b->request->icon : 0);
        Refresh(b);
        // The opening key takes the same path as a key from the panel, so it too is handled only
        // if the bar is idle.
        ooc_send(b, PANELAPP_NOTIFIED, VDEL_NTF_KEY, key, 0);
        return;
    }
    Refresh(b);
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Bar* b = B(o);
    if (SM_PanelOpened(b, &b->panel_state) == SM_Next::fill) {
        b->panel_state = SM_PANEL_OPEN_REPLACEABLE;
        // A panel that opens while the bar is ending is not filled.
        if (b->state != VDEL_STATE_ENDING) Setup(b);
    }
    return 0;
}
OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Bar* b = B(o);
    SM_PanelClosed(b, &b->panel_state, &b->pending_descriptor, &b->pending_argument);
    // With the target cleared, the next Idle requests the panel again.
    if (b->panel_state == SM_PANEL_NONE) b->panel_target = 0;
    if (b->ending && b->panel_state == SM_PANEL_NONE) Free(b);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, MessageIn},
    {VVOL_BAR_START, StartEv},
    {VVOL_BAR_CLOSE, CloseEv},
    {CM_TIMER_EXPIRY, TimerEv},
    {VDEL_TERMINATE, Terminate},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_CLOSED, Closed},
    {0, nullptr},
};

}  // namespace

const OocClass vvol_delegApplication_Class = {&vvol_delegApplication_Class, &PanelApp_Class, kEvents,
                                              static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                              sizeof(vvol_delegApplication), "vvol_delegApplication"};

// Returns null if a bar exists, if memory runs out or if registration failed. The index is preset
// to "not registered" so that the record check after construction can tell whether registration
// worked.
void* vvol_delegApplication_create(void* owner) {
    if (g_bar) return nullptr;
    auto* b = static_cast<Bar*>(os_block_alloc(sizeof(Bar)));
    if (!b) return nullptr;
    std::memset(static_cast<void*>(b), 0, sizeof(Bar));
    b->app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    b->owner = owner;
    g_bar = b;
    ooc_new(&vvol_delegApplication_Class, b, 0, 0);
    if (!CM_ComMgr_Record(b)) {
        g_bar = nullptr;
        os_block_dealloc(b);
        return nullptr;
    }
    return b;
}

vvol_delegApplication* vvol_delegApplication_get() { return g_bar; }

// Returns a copy. The log is not tied to an instance, so it can still be read after the bar has
// gone, and it runs on into the next bar unless it is cleared.
std::vector<std::uint16_t> vvol_deleg_commands() { return g_commands; }
void vvol_deleg_commands_forget() { g_commands.clear(); }
