// vvol_applApplication: the phone's volume controller. It opens the volume
// layer (client type 10) of the audio server, asks the call server for its
// calls and then keeps the layer's speech volume (group 1, attribute 0),
// tone level (group 4, attribute 2) or group-7 level at the stored levels,
// re-applying them whenever the calls, the accessories, the tones, the
// radio, the 0x4A mode or the audio server's own state change. A key panel
// without widgets takes the volume keys and opens the volume bar.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "SimTrace.h"
#include "aud_msg.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "os_mem.h"
#include "sm_runtime.h"
#include "text.h"
#include "vvol_objects.h"

namespace {

using App = vvol_applApplication;

// The one instance is static storage that create clears and constructs again, so a pointer to it
// stays valid memory even after destroy; g_created tells whether it is in use.
App g_app;
bool g_created = false;
text_param g_note_param;

App* A(void* o) { return static_cast<App*>(o); }

void Trace(const char* what) {
    SimTraceWrite("vvol_appl: ");
    SimTraceWrite(what);
    SimTraceWrite("\n");
}

// listener_count holds two things: the low seven bits count the listeners, and 0x80 marks a change
// that Decide has not handled yet. 0x82 is two listeners with a change pending, so the raw byte
// must not be read as a count.
std::uint8_t Count(const App* a) { return a->listener_count & 0x7F; }
bool Listeners(const App* a) { return Count(a) != 0; }
bool Changed(const App* a) { return (a->listener_count & 0x80) != 0; }
void MarkChanged(App* a) { a->listener_count |= 0x80; }
void ClearChanged(App* a) { a->listener_count &= 0x7F; }

void Send(App* a, std::uint8_t resource, std::initializer_list<std::uint8_t> bytes, std::uint32_t size) {
    if (CM_ComMgr_SendBytesToResource(resource, a, bytes, size) < 0) Trace("a request could not be sent");
}

// ---- Requests ----

void CallList(App* a) {
    // Each request sets the state before it sends, because Dispatch takes an answer only in the
    // state that waits for it. An answer to a request overtaken by another state is dropped.
    a->state = VVOL_STATE_CALLS;
    Send(a, VVOL_RES_CALL, {0, 0x20}, 2);
}
// Two callers read the audio mode and get the same kind of answer; the state passed in (MODE or
// CHANGE_MODE) is what tells Dispatch where to take it.
void ReadMode(App* a, std::uint8_t state) {
    a->state = state;
    Send(a, AUD_RESOURCE, {0, AUD_ATTRIBUTE_GET_REQ, 6, 1}, 4);
}
void ReadStored(App* a, std::uint8_t id) {
    a->state = VVOL_STATE_STORED;
    Send(a, VVOL_RES_SETTINGS, {0, 2, id}, 3);
}
void SetLevel(App* a) {
    // The tone level is never set to 0: 0 would silence the media players.
    std::uint8_t level = a->level;
    // Only the byte sent is raised; a->level stays 0.
    if (a->group == 4 && level == 0) level = 1;
    a->state = VVOL_STATE_SET;
    Send(a, AUD_RESOURCE,
         {0, AUD_ATTRIBUTE_SET_REQ, a->layer_id, a->group, 0, 0, 0, 1, 3, 8, a->attribute, 0, 0, level, 0, 0}, 16);
}
void ReleaseAttributes(App* a, std::uint8_t group, std::uint8_t attribute) {
    a->state = VVOL_STATE_RELEASE;
    Send(a, AUD_RESOURCE, {0, AUD_ATTRIBUTE_RELEASE_REQ, a->layer_id, group, attribute}, 8);
}
void ReleaseAll(App* a) {
    // Cleared so that Released does not mistake this release for the one Mode4A starts.
    a->release_from_4a = 0;
    ReleaseAttributes(a, AUD_GROUP_ALL, 0);
}

void Note(App* a) {
    // The note gets the parameter by address, so it lives in file scope and not on this function's
    // stack.
    g_note_param = text_param_make(TEXT_ID(VVOL_TXT_NOT_AVAILABLE));
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&NOTE_NOTICE), ooc_ptr(&g_note_param), 0);
}

// Goes by nodes, not by distinct listeners: one added twice is told twice. `except` is the
// listener that set the mute and needs no telling; null tells all of them.
void MuteToAll(App* a, std::uint8_t value, const void* except) {
    for (VvolListenerNode* n = a->listeners; n; n = n->next)
        if (n->listener && n->listener != except) ooc_send1(n->listener, VVOL_MUTE_IND, value);
}

// ---- The key panels ----

void KeyPanel(App* a, std::uint8_t state) {
    const PANEL_DEFINITION* panel = state == VVOL_STATE_IDLE_B ? &vvol_key_panel_b : &vvol_key_panel_a;
    a->state = state;
    // The state is already idle here even if no panel is requested. A panel that is open or on its
    // way for the same state is kept, so repeated decisions do not reopen it.
    if (a->panel_target == state && a->panel_state != SM_PANEL_NONE) return;
    std::uint8_t target = state;
    SM_PanelRequest(a, SM_REQUEST_OPEN_ANEW, state, &a->panel_state, const_cast<PANEL_DEFINITION*>(panel),
                    a->key_argument, &a->pending_descriptor, &a->pending_argument, &target);
    a->panel_target = state;
}

// ---- The re-apply ----

void Reapply(App* a, std::uint8_t after = VVOL_AFTER_CALLS);
void OpenBar(App* a);

void Continue(App* a) {
    if (a->after == VVOL_AFTER_BAR) {
        // Opening the bar is good for one re-apply only; without the reset a later set answer
        // would open it again.
        a->after = VVOL_AFTER_CALLS;
        OpenBar(a);
    } else {
        CallList(a);
    }
}

void Reapply(App* a, std::uint8_t after) {
    a->after = after;
    // The speech volume applies without listeners, or while a followed tone plays over them; the
    // 0x4A mode overrides both and takes the tone level. The group chosen here stays in the object
    // until SetLevel sends it, after the mode and store answers.
    if (!a->mode_4a && (!Listeners(a) || a->tone_playing)) {
        a->group = 1;
        a->attribute = 0;
        ReadMode(a, VVOL_STATE_MODE);
        return;
    }
    a->group = 4;
    a->attribute = 2;
    // A stored_level of 255 asks for the muted level to be set again: the store is skipped and
    // level 0 goes to SetLevel, which sends 1.
    if (a->mute && a->stored_level == 255) {
        a->level = 0;
        SetLevel(a);
    } else {
        ReadStored(a, VVOL_ID_TONE);
    }
}

void ModeForReapply(App* a, std::uint8_t mode) {
    a->audio_mode = mode;
    const std::uint8_t id = vvol_speech_id_applied(mode);
    // Modes 12, 15 and 20 have no id to apply: the level in force stays, and the sequence goes on
    // as if a set had been answered.
    if (id == VVOL_NO_ID) {
        Continue(a);
        return;
    }
    ReadStored(a, id);
}

void Stored(App* a, const std::uint8_t* p, std::uint32_t n) {
    // A short answer or a nonzero byte 3 means there is no usable level, so nothing is set and the
    // sequence still continues to the calls or the bar.
    if (n < 5 || p[3] != 0) {
        Continue(a);
        return;
    }
    // Values above 10 come back as 4, so a stored 11 is applied as 4 while 10 is applied as 10.
    a->level = vvol_stored_level(p[4]);
    SetLevel(a);
}

// ---- The call list and the decision ----

bool CallState(std::uint8_t s) {
    // A held call (6) counts as in progress; 1, 7, 8 and 13 do not.
    switch (s) {
    case 2: case 3: case 4: case 5: case 6: case 9: case 10: case 11: case 12: return true;
    default: return false;
    }
}

}  // namespace

// Byte 2 is the number of records; they start at byte 4 and are 212 bytes long with the state in
// byte 7, so the first two states are at 11 and 223.
bool vvol_call_in_progress(const std::uint8_t* p, std::uint32_t n) {
    if (n < 3) return false;
    constexpr std::uint32_t kRecord = 212;
    for (std::uint32_t i = 0; i < p[2]; ++i) {
        const std::uint32_t at = 4 + i * kRecord;
        // The count comes from the message and may exceed what arrived. With a count of 2 in 216
        // bytes, record 0 ends at 216 and is read; record 1 would end at 428 and stops the loop.
        if (at + kRecord > n) break;
        if (CallState(p[at + 7])) return true;
    }
    return false;
}

namespace {

// Runs on each awaited call list answer. Pending work comes first: a release or re-apply finally
// asks for the calls again and so returns here, until nothing is left and a key panel is chosen.
// Each branch must therefore clear its mark before it starts work, or the cycle would not end.
void Decide(App* a) {
    const bool call = a->call_in_progress != 0;
    // Comes before the other checks. Released sees the same condition and goes straight to key
    // panel B, so the levels stay given up and this does not repeat.
    if (a->radio_on && !Listeners(a)) {
        ReleaseAll(a);
        return;
    }
    if (Changed(a)) {
        if (!call) {
            a->apply_state = 1;
            ClearChanged(a);
            if (Listeners(a) && !a->tone_playing) {
                // Makes Reapply set the muted level instead of reading the stored one.
                if (a->mute) a->stored_level = 255;
                Reapply(a);
            } else {
                if (!Listeners(a)) a->mute = 0;
                ReleaseAll(a);
            }
            return;
        }
        // During a call a listener change is handled only together with a new call event or a
        // playing tone. Otherwise the 0x80 mark stays and is dealt with by a decision after the
        // call.
        if (a->apply_state == 2 || a->tone_playing) {
            a->apply_state = 1;
            ClearChanged(a);
            if (!Listeners(a)) a->mute = 0;
            ReleaseAll(a);
            return;
        }
    }
    if (a->apply_state == 2) {
        a->apply_state = 1;
        // With listeners the layer's values are released first and Released re-applies them;
        // without, the level is simply set again.
        if (Listeners(a)) ReleaseAll(a);
        else Reapply(a);
        return;
    }
    if (call) {
        // Reached only with no work pending. A call gives panel A with argument 9, or 0 in the
        // 0x4A mode; with no call, the mode or a listener gives A with 0, and neither gives B with
        // 9.
        a->key_argument = a->mode_4a ? 0 : 9;
        KeyPanel(a, VVOL_STATE_IDLE_A);
    } else if (a->mode_4a || Listeners(a)) {
        a->key_argument = 0;
        KeyPanel(a, VVOL_STATE_IDLE_A);
    } else {
        a->key_argument = 9;
        KeyPanel(a, VVOL_STATE_IDLE_B);
    }
}

// Continues after a release, also a failed one. The mark left by Mode4A is looked at first, so
// that release always ends in a re-apply, even with the radio on.
void Released(App* a) {
    if (a->release_from_4a) {
        a->release_from_4a = 0;
        a->mode_4a_since_release = 0;
        Reapply(a);
    } else if (a->radio_on && !Listeners(a)) {
        a->key_argument = 9;
        KeyPanel(a, VVOL_STATE_IDLE_B);
    } else {
        Reapply(a);
    }
}

// ---- Keys and the volume bar ----

void OpenBar(App* a) {
    if (!a->request) {
        Trace("no volume bar request");
        CallList(a);
        return;
    }
    // Creation also gives null while a bar exists elsewhere. Either way the call list is asked,
    // which leads back to an idle state where keys are taken again.
    void* bar = a->bar ? nullptr : vvol_delegApplication_create(a);
    if (!bar) {
        CallList(a);
        return;
    }
    // The bar and the state are in place before the start event, so a VVOL_BAR_DONE coming back
    // finds state BAR and asks for the calls.
    a->bar = bar;
    a->state = VVOL_STATE_BAR;
    ooc_send(bar, VVOL_BAR_START, a->key, 0, ooc_ptr(a->request));
}

void Key(App* a, std::uint8_t key) {
    if (a->accessory_note) {
        Note(a);
        return;
    }
    // Kept in the object because a re-apply, with its several answers, may run before OpenBar
    // passes the key on.
    a->key = key;
    // Allocated at need and reused if still there; BarDoneEv frees it.
    if (!a->request) a->request = SM_AllocZeroed<VolumeBarRequest>();
    if (!a->request) {
        Trace("no memory for the volume bar request");
        return;
    }
    VolumeBarRequest* r = a->request;
    r->layer_id = a->layer_id;
    const bool call = a->call_in_progress != 0;
    bool reapply = false;
    if (Listeners(a)) {
        if (a->tone_playing) PanelApp_SendPanelCommand0(a, VVOL_CMD_TONE_STOP);
        r->icon = VVOL_ICON_4A;
        // With listeners the kind is 2 for the mode with a call, 4 for the mode alone, 3 for
        // neither, and 1 without an icon for a call outside the mode.
        if (a->mode_4a) r->kind = call ? 2 : 4;
        else if (!call) r->kind = 3;
        else r->kind = 1, r->icon = 0;
        // A volume key lifts the mute, unless the bar will show the speech volume (kind 1). Every
        // listener is told, including the one that set it, and the stored tone level is applied
        // before the bar steps it.
        if (a->mute && r->kind != 1) {
            MuteToAll(a, 0, nullptr);
            a->mute = 0;
            if (a->tone_playing) a->tone_playing = 0;
            else a->stored_level = 255;
            reapply = true;
        } else if (a->tone_playing) {
            a->tone_playing = 0;
            reapply = true;
        }
    } else if (a->mode_4a) {
        r->icon = VVOL_ICON_4A;
        r->kind = call ? 2 : 4;
    } else {
        r->icon = 0;
        r->kind = 1;
    }
    // apply_state is 0 after the start until a decision or key changes it, so a first key sets the
    // stored level before the bar steps it: stored 4 and an up press give the sets 4 and 5.
    if (a->apply_state == 0) {
        a->apply_state = 1;
        reapply = true;
    }
    if (reapply) Reapply(a, VVOL_AFTER_BAR);
    else OpenBar(a);
}

// ---- Listeners ----

void ListenerAdd(App* a, void* listener) {
    // There is no check for duplicates: a listener added twice takes two nodes and two counts, and
    // has to be removed twice.
    a->work = 1;
    a->key_argument = 0;
    a->last_listener = listener;
    if (!a->listeners) {
        a->listeners = SM_AllocZeroed<VvolListenerNode>();
        if (!a->listeners) {
            Trace("no memory for the listener set");
            return;
        }
        a->listeners->listener = listener;
    } else {
        auto* node = SM_AllocZeroed<VvolListenerNode>();
        if (!node) {
            Trace("no memory for a listener");
            return;
        }
        node->listener = listener;
        VvolListenerNode* last = a->listeners;
        while (last->next) last = last->next;
        last->next = node;
    }
    // Read before the count goes up. Only going from none to one changes which level applies.
    const bool first = !Listeners(a);
    a->listener_count = static_cast<std::uint8_t>((a->listener_count & 0x80) | ((Count(a) + 1) & 0x7F));
    if (a->mute) ooc_send1(listener, VVOL_MUTE_IND, 1);
    if (first) {
        MarkChanged(a);
        // In other states the mark waits for the next decision, so a running sequence is not
        // disturbed.
        if (a->state == VVOL_STATE_IDLE_B) CallList(a);
    }
}

void ListenerRemove(App* a, void* listener) {
    a->work = 2;
    VvolListenerNode* head = a->listeners;
    if (!head) return;
    // The head block stays the head: a removed head takes the next node's
    // listener and frees that node.
    VvolListenerNode* prev = nullptr;
    VvolListenerNode* n = head;
    while (n && n->listener != listener) prev = n, n = n->next;
    // Only the first match is taken out; an unknown listener changes nothing.
    if (!n) return;
    if (!prev) {
        if (VvolListenerNode* next = head->next) {
            head->listener = next->listener;
            head->next = next->next;
            os_block_dealloc(next);
        } else {
            // The emptied head is the last node; it is freed below when the count reaches 0.
            head->listener = nullptr;
        }
    } else {
        prev->next = n->next;
        os_block_dealloc(n);
    }
    if (Count(a)) a->listener_count = static_cast<std::uint8_t>((a->listener_count & 0x80) | (Count(a) - 1));
    if (Count(a) == 0) {
        os_block_dealloc(a->listeners);
        a->listeners = nullptr;
        // The next decision outside a call then turns the mute off and releases the layer's
        // levels.
        MarkChanged(a);
        if (a->state == VVOL_STATE_IDLE_A) CallList(a);
    }
}

void MuteSet(App* a, void* listener, std::uint8_t value) {
    a->mute_received = value;
    // A repeated value is neither told to the others nor applied again.
    if (value == a->mute) return;
    a->mute = value;
    a->stored_level = 255;
    // Nothing is set here: the mark makes the decision after the call list re-apply the level, so
    // r2 muting with r1 listening tells r1 and then sends tone level 1.
    MarkChanged(a);
    MuteToAll(a, value, listener);
    CallList(a);
}

// ---- Indications ----

bool Idle(const App* a) { return a->state >= VVOL_STATE_IDLE_A && a->state <= VVOL_STATE_IDLE_B; }

void CloseBar(App* a) {
    // The bar pointer stays set; VVOL_BAR_DONE clears it.
    if (a->bar) ooc_send0(a->bar, VVOL_BAR_CLOSE);
}

void AudioChanged(App* a, std::uint8_t group) {
    switch (a->state) {
    case 1: case 2: case 4: case 6: case 9: case 10: case 11: case 12: break;
    default: return;
    }
    if (group != 1 && group != 6) return;
    // Remembered because the answer gives only the mode, and ModeAfterChange needs to know which
    // group changed.
    a->change_group = group;
    ReadMode(a, VVOL_STATE_CHANGE_MODE);
}

void ModeAfterChange(App* a, std::uint8_t mode) {
    a->audio_mode = mode;
    // In mode 12 a group-1 change shows the bar; in other modes it only asks for the calls, so the
    // report of the application's own speech volume set does not start another re-apply. A group-6
    // change re-applies, except into mode 12, which has no level to apply.
    const bool mode12 = mode == 12, group1 = a->change_group == 1;
    if (mode12 && group1) {
        if (!a->request) a->request = SM_AllocZeroed<VolumeBarRequest>();
        if (a->request) {
            a->request->icon = 0;
            a->request->kind = 1;
            a->request->layer_id = a->layer_id;
        }
        a->key = VVOL_KEY_SHOW;
        OpenBar(a);
    } else if (mode12 != group1) {
        CallList(a);
    } else {
        Reapply(a);
    }
}

void Accessory(App* a, std::uint8_t id, std::uint8_t state) {
    a->accessory_note = state == 4 ? 1 : 0;
    // 0x11 answers the query made at the start and only updates the note flag; 0x12 also
    // re-applies.
    if (id == 0x12) Reapply(a);
}

void FactoryReset(App* a, std::uint8_t b) {
    switch (a->state) {
    case 9: case 10: case 11: case 12:
        // In these states byte 1 leaves the levels alone; in the states below the re-apply starts
        // whatever the byte.
        if (b != 1) Reapply(a);
        break;
    case 2: case 3: case 4: case 5: case 6: case 8: case 13: Reapply(a); break;
    default: break;
    }
}

void Radio(App* a, std::uint8_t route) {
    a->radio_on = route != 0 ? 1 : 0;
    // Outside the two idle states the flag alone is enough, since the next decision reads it.
    if (a->state == VVOL_STATE_IDLE_A || a->state == VVOL_STATE_IDLE_B) CallList(a);
}

void Tone(App* a, std::uint8_t event, std::uint8_t type) {
    // Tones of these four types neither set nor clear the flag.
    const bool own = type == 12 || type == 25 || type == 26 || type == 27;
    if (own) return;
    if (event == 0x0F && Listeners(a)) {
        a->tone_playing = 1;
        MarkChanged(a);
        // With the bar open the state is BAR, so the call list is not asked below but by the bar's
        // done event. The decision then releases everything, and the re-apply picks the speech
        // volume because the tone flag is set.
        CloseBar(a);
    } else if (event == 0x0D && a->tone_playing) {
        a->tone_playing = 0;
        MarkChanged(a);
    } else {
        return;
    }
    if (a->state == VVOL_STATE_IDLE_A) CallList(a);
}

void Mode4A(App* a, std::uint8_t s, std::uint8_t sub) {
    a->last_4a_state = s, a->last_4a_sub = sub;
    const bool on = s == 6 && sub == 1;
    // Taken before CloseBar, because the bar's done event moves the state on from BAR.
    const bool waiting = a->state == VVOL_STATE_BAR || a->state == VVOL_STATE_IDLE_A || a->state == VVOL_STATE_IDLE_B;
    // Without a call these values end the mode with no group-7 release; the decision sorts out the
    // levels.
    if (s >= 3 && s <= 5 && !a->call_in_progress) {
        a->mode_4a = 0;
        if (waiting) CallList(a);
        return;
    }
    a->mode_4a = on ? 1 : 0;
    // Stays set until the group-7 release is answered. If the mode is entered while another
    // request runs, a later indication can still make the release.
    if (on) a->mode_4a_since_release = 1;
    if (a->mode_4a_since_release) {
        CloseBar(a);
        if (waiting) {
            a->release_from_4a = 1;
            ReleaseAttributes(a, 7, 0);
            return;
        }
    }
    Reapply(a);
}

void CallIndication(App* a) {
    if (a->state == VVOL_STATE_SET) {
        // The set is left to finish; its answer asks for the calls, and the decision then finds
        // the 2.
        a->apply_state = 2;
        return;
    }
    a->apply_state = 2;
    if (Listeners(a)) MarkChanged(a);
    CallList(a);
}

// ---- Messages ----

void Dispatch(App* a, const std::uint8_t* p, std::uint32_t n, std::uint16_t key) {
    // The key is the resource in the high byte and the message id in the low byte. The length
    // checks per case guard the payload bytes read there.
    switch (key) {
    case AUD_RESOURCE << 8 | AUD_LAYER_CREATE_RESP:
    case AUD_RESOURCE << 8 | AUD_LAYER_CREATE_FAIL_RESP:
        if (a->state != VVOL_STATE_LAYER) return;
        // Without a layer the id stays 255 and the start goes on, so key panels still open.
        if ((key & 0xFF) == AUD_LAYER_CREATE_RESP && n >= 3) a->layer_id = p[2];
        else Trace("no volume layer");
        Send(a, VVOL_RES_ACCESSORY, {0, 0x10}, 2);
        CallList(a);
        return;
    case AUD_RESOURCE << 8 | AUD_ATTRIBUTE_GET_RESP:
    case AUD_RESOURCE << 8 | AUD_ATTRIBUTE_GET_FAIL_RESP: {
        // An unknown audio mode applies nothing: the re-apply goes on as
        // after a set, a change as one of the other group.
        const bool known = (key & 0xFF) == AUD_ATTRIBUTE_GET_RESP && n >= 10;
        if (a->state == VVOL_STATE_MODE) {
            if (known) ModeForReapply(a, p[9]);
            else Continue(a);
        } else if (a->state == VVOL_STATE_CHANGE_MODE) {
            if (known) ModeAfterChange(a, p[9]);
            else CallList(a);
        }
        return;
    }
    case AUD_RESOURCE << 8 | AUD_ATTRIBUTE_SET_RESP:
    case AUD_RESOURCE << 8 | AUD_ATTRIBUTE_SET_FAIL_RESP:
        if (a->state != VVOL_STATE_SET) return;
        // A successful set takes back the 255 request; after a failed one it stands and the next
        // muted re-apply sets the level again.
        if ((key & 0xFF) == AUD_ATTRIBUTE_SET_RESP) a->stored_level = 0;
        Continue(a);
        return;
    case AUD_RESOURCE << 8 | AUD_ATTRIBUTE_RELEASE_RESP:
    case AUD_RESOURCE << 8 | AUD_ATTRIBUTE_RELEASE_FAIL_RESP:
        if (a->state == VVOL_STATE_RELEASE) Released(a);
        return;
    case AUD_RESOURCE << 8 | AUD_ATTRIBUTE_CHANGED_IND:
        if (n >= 3) AudioChanged(a, p[2]);
        return;
    case VVOL_RES_SETTINGS << 8 | 0x03:
        if (a->state == VVOL_STATE_STORED) Stored(a, p, n);
        return;
    case VVOL_RES_CALL << 8 | 0x21:
        if (a->state != VVOL_STATE_CALLS) return;
        a->call_in_progress = vvol_call_in_progress(p, n) ? 1 : 0;
        Decide(a);
        return;
    case VVOL_RES_CALL << 8 | 0x02:
    case VVOL_RES_CALL << 8 | 0x03:
    case VVOL_RES_CALL << 8 | 0x04:
    case VVOL_RES_CALL << 8 | 0x09:
        // With the bar open nothing is done here: its end asks for the calls.
        if (Idle(a) || a->state == VVOL_STATE_SET) CallIndication(a);
        return;
    case VVOL_RES_ACCESSORY << 8 | 0x11:
    case VVOL_RES_ACCESSORY << 8 | 0x12:
        if (n >= 3) Accessory(a, static_cast<std::uint8_t>(key), p[2]);
        return;
    case VVOL_RES_TONE << 8 | 0x06:
        // Also with the bar open, which the tone's start closes.
        if (n >= 4 && (Idle(a) || a->state == VVOL_STATE_BAR)) Tone(a, p[2], p[3]);
        return;
    case VVOL_RES_FACTORY << 8 | 0x01:
        if (n >= 3) FactoryReset(a, p[2]);
        return;
    case VVOL_RES_RADIO << 8 | 0x1D:
        if (n >= 3) Radio(a, p[2]);
        return;
    case VVOL_RES_4A << 8 | 0x33:
        if (n >= 4) Mode4A(a, p[2], p[3]);
        return;
    default: return;
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&vvol_applApplication_Class, o, id, a1, a2, a3);
    App* a = A(o);
    // Clears only the part behind PanelApp; the base part has just been constructed by the super
    // call and must survive.
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(App) - sizeof(PanelApp));
    a->layer_id = 255;
    a->stored_level = 255;
    a->key_argument = 9;
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    // Entries have the same form as Dispatch's keys: 0x4A33 is message 0x33 of resource 0x4A. A
    // new indication needs an entry here as well as a case there; the 0 stays last.
    static const std::uint16_t kIndications[] = {0xFFFF, 0x1C12, 0x1C11, 0x0B17, 0x3001, 0x4A33, 0x0103,
                                                 0x0109, 0x0102, 0x0104, 0x3E1D, 0x1F06, 0};
    static const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&vvol_applApplication_Class, o, id, a1, a2, a3);
    App* a = A(o);
    // A second start would create another layer, so it is passed to the base class only.
    if (a->state != 0) return r;
    a->key_argument = 9;
    a->layer_id = 255;
    a->listener_count = 0;
    a->mode_4a = a->mute = a->tone_playing = a->apply_state = a->radio_on = 0;
    a->state = VVOL_STATE_LAYER;
    Send(a, AUD_RESOURCE, {0, AUD_LAYER_CREATE_REQ, 10}, 3);
    return r;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    // Two bytes are the least that hold a message id. The base class gets the message afterwards
    // in any case.
    if (p && n >= 2) Dispatch(A(o), p, n, static_cast<std::uint16_t>(a3));
    return ooc_send_super(&vvol_applApplication_Class, o, id, a1, a2, a3);
}

void* ListenerOf(OocWord record) {
    const auto* r = ooc_as<const VvolListenerRecord>(record);
    return r ? r->listener : nullptr;
}

OocWord AddEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (void* l = ListenerOf(a1)) ListenerAdd(A(o), l);
    return 0;
}
OocWord RemoveEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (void* l = ListenerOf(a1)) ListenerRemove(A(o), l);
    return 0;
}
OocWord MuteEv(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    App* a = A(o);
    // A mute sent in any other state is dropped, not kept for later. The value is reduced to 0 or
    // 1 so that MuteSet can compare it with the current one.
    if (a->state == VVOL_STATE_IDLE_A || a->state == VVOL_STATE_CALLS) MuteSet(a, ListenerOf(a1), a2 ? 1 : 0);
    return 0;
}
OocWord BarDoneEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    App* a = A(o);
    SM_FreeAndClear(reinterpret_cast<void**>(&a->request));
    a->bar = nullptr;
    // If the state has already moved on, the sequence now running is left undisturbed.
    if (a->state == VVOL_STATE_BAR) CallList(a);
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    App* a = A(o);
    const auto code = static_cast<std::uint16_t>(a1);
    const bool keys = a->state == VVOL_STATE_IDLE_A || a->state == VVOL_STATE_IDLE_B;
    if (keys && code == VVOL_NTF_DOWN) Key(a, VVOL_KEY_DOWN);
    else if (keys && code == VVOL_NTF_UP) Key(a, VVOL_KEY_UP);
    else if (code == VVOL_NTF_REAPPLY && Idle(a)) Reapply(a);
    return 0;
}
OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    App* a = A(o);
    // The key panel has no widgets to fill, so it counts as fully open at once and may be
    // replaced.
    if (SM_PanelOpened(a, &a->panel_state) == SM_Next::fill) a->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    return 0;
}
OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    App* a = A(o);
    SM_PanelClosed(a, &a->panel_state, &a->pending_descriptor, &a->pending_argument);
    if (a->panel_state == SM_PANEL_NONE) a->panel_target = 0;
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {CL_MESSAGE_IN, MessageIn},
    {VVOL_LISTENER_ADD, AddEv},
    {VVOL_LISTENER_REMOVE, RemoveEv},
    {VVOL_MUTE_SET, MuteEv},
    {VVOL_BAR_DONE, BarDoneEv},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_CLOSED, Closed},
    {0, nullptr},
};

}  // namespace

// The event count leaves out the closing null entry: eleven rows give 10.
const OocClass vvol_applApplication_Class = {&vvol_applApplication_Class, &PanelApp_Class, kEvents,
                                             static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                             sizeof(vvol_applApplication), "vvol_applApplication"};

std::uint8_t vvol_speech_id_applied(std::uint8_t mode) {
    // These modes have an id for writing but none for applying: in mode 12 a re-apply changes
    // nothing, yet a level stepped in the bar is stored at 33.
    if (mode == 12 || mode == 15 || mode == 20) return VVOL_NO_ID;
    return vvol_speech_id_written(mode);
}

std::uint8_t vvol_speech_id_written(std::uint8_t mode) {
    // Modes 21 to 27 mirror lower ones: 21 shares its id with 1 to 4, 24 with 5 to 8, and 27 with
    // 13. Any mode not named, also 28 to 255, falls to the last id.
    if ((mode >= 1 && mode <= 4) || (mode >= 21 && mode <= 23)) return VVOL_ID_SPEECH_HANDSET_PAIR;
    if ((mode >= 5 && mode <= 8) || (mode >= 24 && mode <= 26)) return VVOL_ID_SPEECH_ACCESSORY;
    if (mode == 13 || mode == 27) return VVOL_ID_SPEECH_HANDS_FREE;
    return VVOL_ID_SPEECH_OTHER;
}

std::uint32_t vvol_speech_icon(std::uint8_t mode) {
    // Divides the modes more finely than the ids do: 1 and 3 share a stored level but differ in
    // icon.
    switch (mode) {
    case 0: case 18: case 19: return 0;
    case 1: case 2: case 21: case 22: return 0x800000AC;
    case 3: case 4: case 23: return 0x800000AB;
    case 5: case 6: case 7: case 8: case 24: case 25: case 26: return 0x800000AD;
    case 13: case 27: return 0x80000030;
    default: return 0x8000001C;
    }
}

void vvol_applApplication_create(std::uint16_t object) {
    // A repeated create keeps the running instance with its listeners; it is built anew only if it
    // was destroyed or is no longer registered.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    // Written after the memset, which would wipe it, and before construction registers the object.
    g_app.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&vvol_applApplication_Class, &g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

vvol_applApplication* vvol_applApplication_get() { return g_created ? &g_app : nullptr; }

void vvol_applApplication_destroy() {
    if (!g_created) return;
    for (VvolListenerNode* n = g_app.listeners; n;) {
        // Read before the node is freed. The nodes belong to the application, the listeners they
        // point to do not.
        VvolListenerNode* next = n->next;
        os_block_dealloc(n);
        n = next;
    }
    g_app.listeners = nullptr;
    SM_FreeAndClear(reinterpret_cast<void**>(&g_app.request));
    if (CM_ComMgr_Record(&g_app)) CM_ComMgr_Unregister(&g_app);
    g_created = false;
}
