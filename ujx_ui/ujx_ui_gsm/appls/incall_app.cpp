// The in-call application (object 0xC2): the calls' requests to the call
// server, the in-call dial strings, the result notes, the accessory, audio
// and hands-free handling. Its display is incall_display.cpp.
#include <cstring>
#include <iterator>

#include "cm_commgr.h"
#include "cm_timer.h"
#include "dial_gsm.h"
#include "editor_app.h"
#include "endkey_apps.h"
#include "incall_app_local.h"
#include "incall_menu.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "msave_wrapper.h"
#include "nbrtype.h"
#include "opt_app.h"
#include "os_mem.h"
#include "pmm.h"
#include "sec_msg.h"
#include "zn.h"

namespace {

// The single instance lives in static memory, so the text buffers and request blocks inside it
// stay valid after a handler returns. The notes, the DTMF delegate and the member list are handed
// pointers into it instead of copies on the stack.
InCallApp g_app;
bool g_created = false;

InCallApp* A(void* o) { return static_cast<InCallApp*>(o); }

constexpr std::uint8_t kCallResource = 0x01, kAccessoryResource = 0x1C, kToneResource = 0x1F, kMenuResource = 0x18,
                       kPanelServerResource = 0x0E, kAutoVolumeResource = 0xF3;
// The phone menu opens on a request that comes as from the link object
// 0x86 of this device.
constexpr std::uint16_t kMenuLinkObject = 0x86;
// Length of the one-shot guard. While it runs, EndAll deletes the timer and ends no call.
constexpr std::uint16_t kGuardTicks = 1000;
constexpr std::uint16_t kBrowserExtension = 0x64;  // ImodeExtApp
// Pseudo call ids next to the real ones: 126 addresses the conference as a whole, 127 no
// particular call. RoleId returns either in place of a record's own id, so its result must not be
// used to look up a slot without checking for them.
constexpr std::uint8_t kNoCall = 127, kConference = 126;
constexpr std::uint8_t kCauseWaiting = 0x98, kCauseNormal = 0x85;

// ---- Sending ----

void Send(InCallApp* a, std::uint8_t resource, const std::uint8_t* bytes, std::uint32_t n) {
    // A failed allocation drops the request silently. The callers get no result, so a note
    // prepared beforehand stays pending until another Prepare or Drop.
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    if (!m) return;
    std::memcpy(m, bytes, n);
    CM_ComMgr_SendToResource(resource, a, m);
}
// The first byte is 0xFF in all these requests, the second is the message id and the rest are its
// parameters. The server's answers come back through CallMessage.
void ToCall(InCallApp* a, std::initializer_list<std::uint8_t> b) { Send(a, kCallResource, b.begin(), b.size()); }

// Asks for the whole call list. The answer is message 0x21, which StatusAnswer turns into the
// roles, the view and the indicators.
void AskStatus(InCallApp* a) { ToCall(a, {0xFF, 0x20}); }

// The four call kinds treated as data calls; all others count as voice for the accessory audio.
// ActiveKind gives 0 without an active call, which therefore also counts as not data.
bool DataKind(std::uint8_t k) { return k == 1 || k == 8 || k == 3 || k == 9; }

// Null for a slot out of range or not in use. The used flag must be tested because Deactivate
// clears just those flags and leaves the old record bytes and role slots in place.
const std::uint8_t* Rec(InCallApp* a, std::uint8_t slot) {
    return slot < INCALL_SLOTS && a->calls.used[slot] ? a->calls.record[slot] : nullptr;
}
const std::uint8_t* Role(InCallApp* a, unsigned role) { return Rec(a, a->calls.role[role]); }
bool Has(InCallApp* a, unsigned role) { return Role(a, role) != nullptr; }
std::uint8_t ActiveKind(InCallApp* a) {
    const std::uint8_t* r = Role(a, INCALL_ACTIVE);
    return r ? r[INCALL_REC_KIND] : 0;
}
// The id requests carry for a role's call: 126 for a conference member.
std::uint8_t RoleId(InCallApp* a, unsigned role) {
    const std::uint8_t* r = Role(a, role);
    if (!r) return kNoCall;
    // A conference member has an id of its own, but hold, retrieve and release must act on the
    // whole conference. With member 2 active and its conference byte 1, the result is 126, not 2.
    return r[INCALL_REC_MPTY] == 1 ? kConference : r[INCALL_REC_CALL_ID];
}
bool AnyCall(InCallApp* a) {
    for (std::uint8_t u : a->calls.used)
        if (u) return true;
    return false;
}

// ---- Notes ----

void Note(InCallApp* a, const PANEL_DEFINITION* note, const ucs2_char* text, std::uint16_t id) {
    // There is one note_param for all plain notes, kept in the object because the panel gets its
    // address. open_notes counts up here and down at notification 65, so each note sent must pass
    // through such an increment.
    a->note_param = text_param_make(text);
    a->last_note_text = id;
    ++a->open_notes;
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(note), ooc_ptr(&a->note_param), 0);
}
void Warning(InCallApp* a, std::uint16_t text) { Note(a, &NOTE_WARNING, TEXT_ID(text), text); }
void Wait(InCallApp* a, std::uint16_t text) { Note(a, &NOTE_WAIT, TEXT_ID(text), text); }

// `out` needs room for INCALL_LINE_MAX + 1 characters. Longer texts are cut, and a text that is
// not found gives an empty string.
void CopyText(ucs2_char* out, std::uint16_t text) {
    const ucs2_char* t = text_get(TEXT_ID(text), text_current_language);
    unsigned n = 0;
    for (; t && t[n] && n < INCALL_LINE_MAX; ++n) out[n] = t[n];
    out[n] = 0;
}
// The text a result note names a call by: its own, the conference's, or
// the unknown call's.
void CallText(InCallApp* a, std::uint8_t call_id, ucs2_char* out) {
    if (call_id == kConference) {
        CopyText(out, 1788);
        return;
    }
    const std::uint8_t slot = incall_call_list_find_id(&a->calls, call_id);
    if (slot == INCALL_NONE) {
        CopyText(out, 1660);
        return;
    }
    incall_call_text(a->calls.record[slot], out, INCALL_LINE_MAX);
}

// Stores the note to show once the call server confirms the request, and the message id that
// confirms it. It overwrites an earlier prepared note, so one result is awaited at a time. It must
// run before the request is sent, since `expected_response` decides what Refresh does with the
// answer. With `formatted`, the call's text is put into the note's text.
void Prepare(InCallApp* a, std::uint16_t text, std::uint8_t expected, std::uint8_t call_id, bool formatted) {
    a->note_prepared = 1;
    a->expected_response = expected;
    // Zero until the note is really on show; ShowResult then copies prepared_text here.
    a->last_note_text = 0;
    if (formatted) {
        ucs2_char name[INCALL_LINE_MAX + 1] = {0};
        CallText(a, call_id, name);
        const ucs2_char* t = text_format(text_get(TEXT_ID(text), text_current_language), name);
        std::size_t n = 0;
        for (; t && t[n] && n < INCALL_NOTE_TEXT_MAX; ++n) a->note_text[n] = t[n];
        a->note_text[n] = 0;
    } else {
        const ucs2_char* t = text_get(TEXT_ID(text), text_current_language);
        std::size_t n = 0;
        for (; t && t[n] && n < INCALL_NOTE_TEXT_MAX; ++n) a->note_text[n] = t[n];
        a->note_text[n] = 0;
    }
    a->prepared_text = text;
}
void Drop(InCallApp* a) {
    a->note_prepared = 0;
    a->note_text[0] = 0;
    a->expected_response = 0;
}
void ShowResult(InCallApp* a, std::uint8_t id, const std::uint8_t* p, std::uint32_t n) {
    // 0xFF is no message id handled here: it marks a request whose result is to stay without a
    // note.
    if (a->expected_response == 0xFF) {
        Drop(a);
        return;
    }
    // Messages 0x09 and 0x03 carry no result to test, so their arrival counts as success. The
    // others succeed when byte 3 is 1: a hold answered by 0x23 with byte 3 = 1 shows the prepared
    // text, with 0 or a short message it shows warning 2443.
    const bool ok = a->expected_response == 0x09 || a->expected_response == 0x03 || (n > 3 && p[3] == 1);
    (void)id;
    if (ok) {
        if (a->note_prepared && a->note_text[0]) {
            // The panel keeps a pointer to the text, while Drop below empties note_text and the
            // next Prepare overwrites it. The note on show therefore gets its own copy.
            std::memcpy(a->shown_text, a->note_text, sizeof a->shown_text);
            a->note_param = text_param_make(a->shown_text);
            a->last_note_text = a->prepared_text;
            ++a->open_notes;
            ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&NOTE_WAIT), ooc_ptr(&a->note_param), 0);
        } else if (a->expected_response == 0x09) {
            Wait(a, 1860);
        }
    } else {
        Warning(a, 2443);
    }
    Drop(a);
}

// ---- Call requests with their result notes ----

void Release(InCallApp* a, std::uint8_t call_id, bool with_note = true) {
    // The result note depends on which call ends. A waiting call is refused with its own cause and
    // no note. When an active call ends beside a held one, the note waits for 0x25, the retrieve
    // result, and names the held call. In the other cases it waits for 0x09 and names the released
    // call. The call list is not changed here; that happens at the next status answer.
    const std::uint8_t w = a->calls.role[INCALL_WAITING];
    const bool waiting = w != INCALL_NONE && a->calls.record[w][INCALL_REC_CALL_ID] == call_id;
    if (waiting || !with_note) {
        Drop(a);
        a->expected_response = 0xFF;
    } else if (Has(a, INCALL_ACTIVE) && Has(a, INCALL_HELD) && call_id != RoleId(a, INCALL_HELD)) {
        // The note names the held call, which comes back.
        Prepare(a, 2946, 0x25, RoleId(a, INCALL_HELD), true);
    } else {
        Prepare(a, 1862, 0x09, call_id, true);
    }
    // release_flags is a one-shot modifier set by the caller just before: call id 2 with 0x80 is
    // sent as 0x82. It is cleared at once so that the next release goes out plain.
    const std::uint8_t id = static_cast<std::uint8_t>(call_id | a->release_flags);
    a->release_flags = 0;
    ToCall(a, {0xFF, 0x08, id, waiting ? kCauseWaiting : kCauseNormal});
}
void Answer(InCallApp* a) {
    const std::uint16_t b = a->calls.config_bits;
    // With these two configurations answering also swaps calls, so the same text as for operation
    // 0x26 is prepared. It waits for the connected message 0x03, which ShowResult accepts without
    // a result byte.
    if (b == 0x000A || b == 0x002A) Prepare(a, 2862, 0x03, kNoCall, false);
    ToCall(a, {0xFF, 0x06, 0, 0});
}
void Operation(InCallApp* a, std::uint8_t msg, std::uint8_t call_id) {
    // Each request's answer id is the request id plus one, so 0x22 waits for 0x23. The formatted
    // notes name the call given by call_id. A request without a case here is still sent, but
    // leaves any earlier prepared note as it was.
    switch (msg) {
        case 0x22: Prepare(a, 2142, 0x23, call_id, true); break;
        case 0x24: Prepare(a, 2946, 0x25, call_id, true); break;
        case 0x26: Prepare(a, 2862, 0x27, call_id, false); break;
        case 0x28: Prepare(a, 2166, 0x29, call_id, false); break;
        case 0x2A: Prepare(a, 2413, 0x2B, call_id, true); break;
        case 0x2C: Prepare(a, 2913, 0x2D, call_id, false); break;
        default: break;
    }
    ToCall(a, {0xFF, msg, call_id, 0});
}

// ---- Accessory, audio, hands-free ----

void AccessoryRouting(InCallApp* a, bool on) {
    // Sends on a change of state and nothing else, so callers may repeat it after every status
    // answer. Switching on needs an attached accessory; switching off does not, which lets
    // AccessoryMode clear the attached flag first.
    if (on == (a->accessory_in_call != 0)) return;
    if (on && !a->accessory_attached) return;
    a->accessory_in_call = on;
    const std::uint8_t m[] = {0, 0x16, static_cast<std::uint8_t>(on)};
    Send(a, kAccessoryResource, m, sizeof m);
}
// The status answer lists no voice call: the accessory audio off, whatever
// it was.
void AccessoryOffForNoVoiceCall(InCallApp* a) {
    a->accessory_in_call = 0;
    const std::uint8_t m[] = {0, 0x16, 0};
    Send(a, kAccessoryResource, m, sizeof m);
}
void Audio(InCallApp* a, std::initializer_list<std::uint8_t> b) { Send(a, AUDIO_SERVER_RESOURCE, b.begin(), b.size()); }
// The answer is message 0x0B01 with the handle in byte 2. Mute and Unmute need that handle in
// their requests.
void AskAudioHandle(InCallApp* a) { Audio(a, {0, 0x00, 1}); }
void Mute(InCallApp* a) {
    Audio(a, {0, 0x14, a->audio_handle, 5, 0, 0, 0, 1, 3, 8, 2, 0, 0, 0, 0, 0});
}
void Unmute(InCallApp* a) { Audio(a, {0, 0x19, a->audio_handle, 5, 13, 0, 0, 0}); }
// Without a handle the wish is remembered and the handle asked for; message 0x0B01 then calls this
// again. `muted` is not touched here: it flips when the audio server reports 0x0B15 or 0x0B1A, so
// the display follows the server and not the request.
void ToggleMute(InCallApp* a) {
    if (!a->audio_handle) {
        a->mute_toggle_waits = 1;
        AskAudioHandle(a);
        return;
    }
    if (a->muted) Unmute(a); else Mute(a);
}
// Uses its own wait flag, so that the delayed retry unmutes and does not toggle.
void UnmuteIfMuted(InCallApp* a) {
    if (!a->muted) return;
    if (!a->audio_handle) {
        a->unmute_waits = 1;
        AskAudioHandle(a);
        return;
    }
    Unmute(a);
}
// The menu server opens a menu: message 0x11 {menu id, parameter}.
void MenuServer(InCallApp* a, std::uint16_t menu, std::uint16_t parameter) {
    // Both numbers go high byte first: menu 2182 is 0x0886 and is sent as 0x08, 0x86, and
    // parameter 256 as 1, 0. The remaining bytes of the twelve are zero.
    const std::uint8_t m[12] = {0, 0x11, static_cast<std::uint8_t>(menu >> 8), static_cast<std::uint8_t>(menu),
                                static_cast<std::uint8_t>(parameter >> 8), static_cast<std::uint8_t>(parameter)};
    Send(a, kMenuResource, m, sizeof m);
}
void HandsFree(InCallApp* a, std::uint16_t event) {
    if (a->hands_free) ooc_send0(a->hands_free, event);
}

void RestartGuard(InCallApp* a) {
    // The old timer is deleted first; overwriting its id would leave it running with no way to
    // stop it. An id of 0 means that no guard runs.
    if (a->guard_timer) CM_Timer_Delete(a->guard_timer);
    a->guard_timer = CM_Timer_Create(CM_TIMER_ONESHOT, 0, a);
    if (a->guard_timer) CM_Timer_Start(a->guard_timer, kGuardTicks);
}
void DeleteGuard(InCallApp* a) {
    if (a->guard_timer) CM_Timer_Delete(a->guard_timer);
    a->guard_timer = 0;
}

// ---- Editor and typed digits ----

void* Editor() { return EditorApp_object(); }
void EditorClear() {
    if (void* e = Editor()) ooc_send(e, EDITOR_CLEAR_TEXT, 0, 0, 0);
}
void EditorSet(const ucs2_char* text) {
    if (void* e = Editor()) ooc_send(e, EDITOR_SET_TEXT, 0, ooc_ptr(text), 0);
}
unsigned TypedLength(InCallApp* a) {
    unsigned n = 0;
    while (n < INCALL_TYPED_MAX && a->typed[n]) ++n;
    return n;
}
// Replaces the typed digits with the editor's text. The returned length is cut to INCALL_TYPED_MAX
// before it is used as an index for the terminator. Without an editor object the digits become
// empty.
void TypedFromEditor(InCallApp* a) {
    ucs2_char buffer[INCALL_TYPED_MAX + 1] = {0};
    unsigned n = 0;
    if (void* e = Editor()) n = static_cast<unsigned>(ooc_send(e, EDITOR_GET_TEXT, 0, ooc_ptr(buffer), INCALL_TYPED_MAX));
    if (n > INCALL_TYPED_MAX) n = INCALL_TYPED_MAX;
    std::memcpy(a->typed, buffer, n * sizeof(ucs2_char));
    a->typed[n] = 0;
}
void TypedClear(InCallApp* a) {
    a->typed[0] = 0;
    EditorClear();
}

// ---- Delegates ----

void CloseMenu(InCallApp* a) {
    // The close is a request: the pointer stays set until the menu reports InCallMenu_Done to
    // MenuReport. The DTMF delegate and the member list are handled the same way, each pointer
    // being cleared by the delegate's last report.
    if (a->menu) ooc_send0(a->menu, InCallMenu_Close);
}
void CloseDelegates(InCallApp* a) {
    incall_fetch_close(a);
    CloseMenu(a);
}
void CloseDtmf(InCallApp* a) {
    if (a->dtmf) ooc_send0(a->dtmf, DTMFDeleg_Stop);
}

// The DTMF delegate sends the typed digits; only one at a time.
void StartDtmf(InCallApp* a, bool edit_first, bool edited) {
    if (a->dtmf) return;
    // Copies the typed digits into dtmf_digits, so later typing does not change what is being
    // sent. Both that buffer and the request are members because the delegate is given their
    // addresses. View 24 tells DtmfReport that a dialogue started here is ending.
    a->dtmf = DTMFDeleg_create(0, a);
    if (!a->dtmf) return;
    unsigned n = 0;
    for (; n < INCALL_TYPED_MAX && a->typed[n]; ++n) a->dtmf_digits[n] = static_cast<char>(a->typed[n]);
    a->dtmf_digits[n] = 0;
    // With nothing typed the delegate gets a null pointer and not an empty string.
    a->dtmf_request = DtmfRequest{n ? a->dtmf_digits : nullptr, 1, 1, 1, 1, 1, static_cast<std::uint8_t>(edit_first),
                                  static_cast<std::uint8_t>(edited), 3};
    a->dtmf_view = 24;
    ooc_send(a->dtmf, DTMFDeleg_Start, ooc_ptr(&a->dtmf_request), 0, 0);
}

// ---- The conference members' list ----

// The member's call id of the n-th member in display order, 0 none.
std::uint8_t MemberAt(InCallApp* a, unsigned n) {
    unsigned k = 0;
    for (std::uint8_t id : a->calls.display_order) {
        const std::uint8_t s = id == INCALL_NONE ? INCALL_NONE : incall_call_list_find_id(&a->calls, id);
        if (s == INCALL_NONE || a->calls.record[s][INCALL_REC_MPTY] != 1) continue;
        if (k++ == n) return id;
    }
    return 0;
}

void ShowMembers(InCallApp* a) {
    // One list at a time. Picking a row comes back as MemberChosen, which runs operation 15 again
    // with that member's id.
    if (a->member_list) return;
    OptListDelegStart start{};
    unsigned n = 0;
    for (; n < INCALL_SLOTS; ++n) {
        const std::uint8_t id = MemberAt(a, n);
        if (!id) break;
        // The texts are stored in the object because the start record passes pointers to them.
        incall_call_text(a->calls.record[incall_call_list_find_id(&a->calls, id)], a->member_texts[n], INCALL_LINE_MAX);
        start.items[n] = a->member_texts[n];
        start.icons[n] = 1;
    }
    // Without conference members no list is created and delegate_view stays as it was.
    if (n == 0) return;
    a->member_list = opt_delegApplication_create(0, a);
    if (!a->member_list) return;
    start.title = TEXT_ID(1788);
    start.count = static_cast<std::uint8_t>(n);
    start.flags = OPT_FLAG_SEND_CHOOSES;
    a->delegate_view = 19;
    ooc_send(a->member_list, OPT_DELEG_START, ooc_ptr(&start), 0, 0);
    // The list's panel lies over ours: the view changes without a redraw.
    incall_view_recompute(a);
}
void CloseMembers(InCallApp* a) {
    if (a->member_list) ooc_send0(a->member_list, OPT_DELEG_WITHDRAW);
}

// ---- The phone menu, the phonebook save, the automatic volume ----

// Operation 20: message 0x00 to the menu server, as a reply of the link
// object 0x86 of this device: it goes over the link (the local queue would
// not carry a sender that is no object of this task).
void OpenPhoneMenu(InCallApp*) {
    const zn_address server = zn_name_query(kMenuResource);
    if (server == 0) return;
    std::uint8_t* m = CM_KMFMes_Alloc(6);
    if (!m) return;
    std::memset(m, 0, 6);
    CLProxy to, link;
    // The address is split into its parts: the low ten bits are the object, the high byte is the
    // device.
    CLProxy_Init(&to, &CLProxy_Class, server & 0x3FF, kMenuResource, 0, static_cast<std::uint8_t>(server >> 8));
    CLProxy_Init(&link, &CLProxy_Class, kMenuLinkObject, kMenuResource, 0, ZN_DEV_OWN);
    ConnLayer_SendResponse(&to, &link, m);
}

// Operation 27: the typed digits saved as a new phonebook entry, the name
// asked for; the save application answers 0x8561. The record and its text
// are the save application's from the send on; `save_request` only marks
// the wait for its answer.
void SaveNumber(InCallApp* a) {
    // A save still waiting for its answer blocks a second one; Saved clears the pointer.
    if (a->save_request) return;
    auto* r = static_cast<MemSaveParams*>(os_block_alloc(sizeof(MemSaveParams)));
    if (!r) return;
    const unsigned n = TypedLength(a);
    auto* number = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!number) {
        // The record is still ours at this point, so it must be given back when there is no memory
        // for the text.
        os_block_dealloc(r);
        return;
    }
    std::memcpy(number, a->typed, n * sizeof(ucs2_char));
    number[n] = 0;
    std::memset(r, 0, sizeof *r);
    r->requester = a;
    r->number = number;
    r->location = 0xFFFF;
    r->entry_header = 255;
    r->memory = 0xFE;
    r->sub_type = 10;
    r->field_index = 128;
    r->kind = MEMSAVE_KIND_NUMBER;
    a->save_request = r;
    ooc_send(MemSaveApplication_object(), MEMSAVE_APP_SAVE, ooc_ptr(r), 0, 0);
}

// Operations 30 and 31: the automatic volume on or off, kept in the
// stored setting the options menu reads.
void AutoVolume(InCallApp* a, bool on) {
    // The server gets the value as two bytes, 0x11 and 0x11 for on or zeros for off, while the
    // stored setting is a single 1 or 0.
    const std::uint16_t value = on ? 0x1111 : 0;
    const std::uint8_t m[4] = {0, 0x14, static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    Send(a, kAutoVolumeResource, m, sizeof m);
    std::uint8_t stored = on ? 1 : 0;
    pmm_record_write(INCALL_MENU_SETTING_GROUP, INCALL_MENU_SETTING_RECORD, &stored, 1);
    Wait(a, on ? 213 : 212);
}

// ---- Operations ----

void Run(InCallApp* a, std::uint8_t op, std::uint8_t call_id);

// A waiting data call can be taken only with an accessory link or with media state 1. Op12 and
// operation 19 both test this before they send an answer.
bool DataWaitingWithoutLink(InCallApp* a) {
    const std::uint8_t* w = Role(a, INCALL_WAITING);
    return w && DataKind(w[INCALL_REC_KIND]) && !a->accessory_link && a->media_state != 1;
}

// The combined call key: what it does follows from which calls exist. A held call alone is
// retrieved; a waiting call is answered unless both an active and a held one exist; an active call
// alone is held; active and held are swapped with 0x26. Operations 12 and 33 both come here.
void Op12(InCallApp* a) {
    if (DataWaitingWithoutLink(a)) {
        Warning(a, 2408);
        return;
    }
    const bool A = Has(a, INCALL_ACTIVE), H = Has(a, INCALL_HELD), W = Has(a, INCALL_WAITING);
    // A call already in transition changes the choice. An active call alone that is still changing
    // is released without a note, as it cannot be held. With two calls, if the held one is
    // changing the active one is put on hold, and if the active one is changing the held one is
    // retrieved; a swap needs both to be settled.
    const std::uint8_t changing = a->calls.role[INCALL_CHANGING];
    if (!A && !W) {
        if (H) Operation(a, 0x24, RoleId(a, INCALL_HELD));
    } else if (!A || !H) {
        if (W || !A) {
            Answer(a);
        } else if (changing != INCALL_NONE && changing == a->calls.role[INCALL_ACTIVE]) {
            Release(a, RoleId(a, INCALL_ACTIVE), false);
        } else {
            Operation(a, 0x22, RoleId(a, INCALL_ACTIVE));
        }
    } else if (changing != INCALL_NONE && changing == a->calls.role[INCALL_HELD]) {
        Operation(a, 0x22, RoleId(a, INCALL_ACTIVE));
    } else if (changing != INCALL_NONE && changing == a->calls.role[INCALL_ACTIVE]) {
        Operation(a, 0x24, RoleId(a, INCALL_HELD));
    } else {
        Operation(a, 0x26, RoleId(a, INCALL_ACTIVE));
    }
}

// Status 7 is a call between two states. Several operations answer with warning 2316 then and send
// no request.
bool ActiveChanging(InCallApp* a) {
    const std::uint8_t* r = Role(a, INCALL_ACTIVE);
    return r && r[INCALL_REC_STATUS] == 7;
}

// Carries out one operation number, whether it comes from the options menu, the softkey, a dial
// string or the member list. call_id 127 means that no call was chosen, and the case then picks
// one by role. An id that is not in the list gives a null `c` as well, so 126 also counts as not
// chosen here.
void Run(InCallApp* a, std::uint8_t op, std::uint8_t call_id) {
    const std::uint8_t chosen = call_id == kNoCall ? INCALL_NONE : incall_call_list_find_id(&a->calls, call_id);
    const std::uint8_t* c = Rec(a, chosen);
    switch (op) {
        case 1:
            a->loudspeaker = 1;
            // The same toggle event goes out for on and off. The flag is set beforehand, and
            // IHF_On and IHF_Off later report what the hands-free object did.
            HandsFree(a, IHF_Toggle);
            break;
        case 2: case 3: case 4: case 5:
            a->loudspeaker = 0;
            HandsFree(a, IHF_Toggle);
            break;
        case 6:
            ToggleMute(a);
            // View 14 is set directly, without the recompute the other cases use, because `muted`
            // has not changed yet at this point.
            a->view = 14;
            incall_redraw(a);
            break;
        case 7:
            UnmuteIfMuted(a);
            Wait(a, 2950);
            incall_view_recompute(a);
            incall_redraw(a);
            break;
        case 8:
            if (ActiveChanging(a)) Warning(a, 2316);
            else Operation(a, 0x22, RoleId(a, INCALL_ACTIVE));
            break;
        case 9: Operation(a, 0x24, RoleId(a, INCALL_HELD)); break;
        case 10:
            // The entry view depends on whether digits are already there: 22 with some, 20 with
            // none.
            a->number_entry_view = TypedLength(a) ? 22 : 20;
            incall_view_recompute(a);
            incall_redraw(a);
            break;
        case 11:
        case 29:
            if (c) {
                // A call picked by the user is released with flag 0x80, and only in status 5 or 3.
                // Without a picked call the active one, or its whole conference, goes.
                if (c[INCALL_REC_STATUS] == 5 || c[INCALL_REC_STATUS] == 3) {
                    a->release_flags = 0x80;
                    Release(a, c[INCALL_REC_CALL_ID]);
                } else {
                    Warning(a, 2316);
                }
            } else {
                Release(a, RoleId(a, INCALL_ACTIVE));
            }
            break;
        case 12:
        case 33: Op12(a); break;
        case 13:
            if (ActiveChanging(a)) Warning(a, 2316);
            else Operation(a, 0x2C, RoleId(a, INCALL_HELD));
            break;
        case 14:
            if (ActiveChanging(a)) Warning(a, 2316);
            else Operation(a, 0x28, call_id);
            break;
        case 15:
        case 37:
            // Without a chosen member the list opens; its choice returns here with an id and sends
            // 0x2A for that member. A call outside the conference gets the warning.
            if (!c) ShowMembers(a);
            else if (c[INCALL_REC_MPTY] == 1) Operation(a, 0x2A, c[INCALL_REC_CALL_ID]);
            else Warning(a, 2316);
            break;
        case 16:
        case 17:
            if (a->accessory_link || a->media_state == 1) {
                const std::uint8_t* act = Role(a, INCALL_ACTIVE);
                ToCall(a, {0xFF, 0x10, act ? act[INCALL_REC_CALL_ID] : kNoCall,
                           static_cast<std::uint8_t>(op == 16 ? 1 : 8), 0});
            } else {
                Warning(a, 2408);
            }
            break;
        case 18: {
            const std::uint8_t* act = Role(a, INCALL_ACTIVE);
            ToCall(a, {0xFF, 0x10, act ? act[INCALL_REC_CALL_ID] : kNoCall, 5, 0});
            break;
        }
        case 19:
            if (DataWaitingWithoutLink(a)) Warning(a, 2408);
            else Answer(a);
            break;
        case 0:
            if (void* browser = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, kBrowserExtension)))
                ooc_send0(browser, 0x43E3);
            break;
        case 21: Release(a, RoleId(a, INCALL_WAITING)); break;
        case 22: StartDtmf(a, true, a->menu != nullptr); break;
        case 24: MenuServer(a, 2182, 0); break;
        case 25: MenuServer(a, 1873, 256); break;
        case 23: Release(a, kNoCall); break;
        case 20: OpenPhoneMenu(a); break;
        case 27: SaveNumber(a); break;
        case 30:
        case 31: AutoVolume(a, op == 30); break;
        case 28: {
            // A running number type application blocks a second one. NumberType clears the pointer
            // when the result comes.
            if (a->number_type) break;
            a->number_type = nbrtypeApplication_create(0, a);
            if (!a->number_type) break;
            // The typed digits as a number of a contact the user picks.
            NbrtypeStart record{};
            record.field_type = 11;
            record.read_variant = 255;
            record.memory = 254;
            record.location = -1;
            record.field_index = 128;
            const unsigned n = TypedLength(a);
            // At most 60 digits fit the record. It was cleared at its definition, so shorter
            // numbers need no terminator here.
            for (unsigned i = 0; i < n && i < 60; ++i) record.text[i] = a->typed[i];
            record.number_type = 10;
            record.operation = 10;
            ooc_send(a->number_type, NBRTYPE_START, ooc_ptr(&record), 0, 0);
            break;
        }
        case 34:
            if (Has(a, INCALL_WAITING)) Release(a, RoleId(a, INCALL_WAITING));
            else Release(a, RoleId(a, INCALL_HELD));
            break;
        case 35: {
            // The list does not change until the next status answer, so the roles read after the
            // release are still those from before it. Active and waiting: release without a note,
            // then answer. Active and held: just the release, as the held call comes back with it.
            // Held alone: retrieve.
            const bool W = Has(a, INCALL_WAITING);
            if (Has(a, INCALL_ACTIVE)) Release(a, RoleId(a, INCALL_ACTIVE), !W);
            if (W) Answer(a);
            else if (Has(a, INCALL_HELD) && !Has(a, INCALL_ACTIVE)) Operation(a, 0x24, RoleId(a, INCALL_HELD));
            break;
        }
        case 36:
            if (call_id == kConference) {
                // The conference has no record of its own, so it is recognised by id 126 before
                // the lookup. With the flag it is sent as 126 | 0x80 = 254.
                a->release_flags = 0x80;
                Release(a, kConference);
            } else if (incall_call_list_find_id(&a->calls, call_id) != INCALL_NONE) {
                Release(a, call_id);
            }
            break;
        case 38:
            if (c) Release(a, c[INCALL_REC_CALL_ID]);
            break;
        default: break;
    }
    // With no delegate on show, the item remembered for reopening the options menu is dropped, so
    // that incall_menu_start_pending does not bring the menu back after a finished operation.
    if (a->delegate_view == INCALL_NO_VIEW) a->menu_start_operation = INCALL_MENU_NO_ITEM;
}

// ---- In-call dial strings ----

void DialNumber(InCallApp* a, const ucs2_char* number, const ucs2_char* name = nullptr, std::uint8_t name_type = 0) {
    // The copies and the request below are static because the dialler receives pointers to them.
    // They are overwritten by the next dial.
    static ucs2_char copy[INCALL_TYPED_MAX + 1];
    static ucs2_char name_copy[INCALL_LINE_MAX + 1];
    unsigned n = 0;
    for (; number[n] && n < INCALL_TYPED_MAX; ++n) copy[n] = number[n];
    copy[n] = 0;
    n = 0;
    for (; name && name[n] && n < INCALL_LINE_MAX; ++n) name_copy[n] = name[n];
    name_copy[n] = 0;
    EditorSet(copy);
    // View 23 marks dialling in progress. TextChanged then leaves the typed digits alone, and
    // DialDone ends the state and reads them back from the editor.
    a->number_entry_view = 23;
    incall_view_recompute(a);
    incall_redraw(a);
    void* dialler = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, DIAL_GSM_COMMON_OBJECT));
    if (!dialler) return;
    static dial_request request;
    request = dial_request{name ? name_copy : nullptr, copy, DIAL_CALL_KIND_VOICE, name ? name_type : std::uint8_t{0}, a};
    ooc_send(dialler, DIAL_COMMON_DIAL, ooc_ptr(&request), name ? 0 : 1, 0);
}

bool Digit(ucs2_char c) { return c >= '0' && c <= '9'; }

// Sorts the typed digits into a call operation or a number to dial. Nothing typed runs 33; one
// digit 0 to 4 runs 34, 35, 12, 14 or 13; "13" releases call number 3 and "23" splits it from the
// conference. Anything else, such as "5" or "112", is dialled. The digits are cleared after an
// operation or its refusal, but not after dialling.
void DialString(InCallApp* a) {
    const unsigned n = TypedLength(a);
    const ucs2_char* t = a->typed;
    std::uint8_t op = 0xFF, call_id = kNoCall, chosen = INCALL_NONE;
    bool needs_call = false;
    static constexpr char16_t kHidden[] = u"#7418*";
    // Twelve bytes are the six 16-bit characters before the digit; the terminator of the constant
    // is left out of the comparison.
    const bool hidden = n == 7 && t[0] == '#' && std::memcmp(t, kHidden, 12) == 0 && Digit(t[6]);
    if (hidden) {
        op = 36;
        needs_call = true;
        const std::uint8_t digit = static_cast<std::uint8_t>(t[6] - '0');
        // Digit 0 means the held call if there is one, and then possibly the conference id 126.
        // Other digits are looked up as call numbers.
        if (digit != 0 || !Has(a, INCALL_HELD)) {
            chosen = incall_call_list_find_number(&a->calls, digit);
            // 0 marks a number that matches no call. It is told apart from 127, which operations
            // without a call number keep, and leads to the warning below.
            call_id = chosen == INCALL_NONE ? 0 : a->calls.record[chosen][INCALL_REC_CALL_ID];
        } else {
            chosen = a->calls.role[INCALL_HELD];
            call_id = RoleId(a, INCALL_HELD);
        }
    } else if (n == 0) {
        op = 33;
    } else if (n == 2 && (t[0] == '1' || t[0] == '2') && Digit(t[1])) {
        op = t[0] == '1' ? 38 : 37;
        needs_call = true;
        chosen = incall_call_list_find_number(&a->calls, static_cast<std::uint8_t>(t[1] - '0'));
        call_id = chosen == INCALL_NONE ? 0 : a->calls.record[chosen][INCALL_REC_CALL_ID];
    } else if (n == 1 && t[0] >= '0' && t[0] <= '4') {
        static constexpr std::uint8_t kOps[] = {34, 35, 12, 14, 13};
        op = kOps[t[0] - '0'];
    }
    if (op == 0xFF) {
        ucs2_char number[INCALL_TYPED_MAX + 1];
        // Copies the whole buffer with its terminator, so a->typed must hold at least
        // INCALL_TYPED_MAX + 1 characters.
        std::memcpy(number, a->typed, sizeof number);
        DialNumber(a, number);
        return;
    }
    if ((!needs_call || call_id != 0) && incall_operation_valid(&a->calls, op, chosen)) {
        Run(a, op, call_id);
        a->number_entry_view = INCALL_NO_VIEW;
    } else {
        Warning(a, 2316);
    }
    TypedClear(a);
}

// ---- End key and end all ----

void EndKey(InCallApp* a, OocWord argument) {
    if (a->end_tone) {
        PanelApp_SendPanelCommand(a, 0x95, a->end_tone, 13, 0);
        a->end_tone = 0;
    }
    CloseDtmf(a);
    CloseDelegates(a);
    // In these entry views the editor gets the typed digits back before the view goes away.
    if (a->number_entry_view >= 22 && a->number_entry_view <= 23) EditorSet(a->typed);
    std::uint8_t target;
    if (Has(a, INCALL_ACTIVE)) target = RoleId(a, INCALL_ACTIVE);
    else if (Has(a, INCALL_HELD)) target = RoleId(a, INCALL_HELD);
    else return;
    if (Has(a, INCALL_ACTIVE) && Has(a, INCALL_HELD)) {
        Release(a, target);
        return;
    }
    Drop(a);
    // The user asked for the end, so the coming result must not raise a note.
    a->expected_response = 0xFF;
    CloseMembers(a);
    if (argument == 0) Release(a, target, false);
}

void EndAll(InCallApp* a) {
    CloseDelegates(a);
    // A guard still running means that the loudspeaker or the options menu was started a moment
    // ago. The hook change that leads here then uses up the guard and the calls stay.
    if (a->guard_timer) {
        DeleteGuard(a);
        return;
    }
    CloseDtmf(a);
    // The waiting call is refused separately first, because it needs its own cause. The request
    // with id 127 then ends the rest.
    if (Has(a, INCALL_WAITING)) Release(a, RoleId(a, INCALL_WAITING));
    Drop(a);
    a->expected_response = 0xFF;
    ToCall(a, {0xFF, 0x08, kNoCall, kCauseNormal});
    TypedClear(a);
}

// ---- The call list ----

void EndToneSet(InCallApp* a, std::uint8_t cause) {
    static constexpr std::uint8_t k49[] = {34, 41, 42, 44, 49, 58, 96};
    static constexpr std::uint8_t k51[] = {1, 3, 6, 18, 19, 21, 27, 28, 38, 50, 55, 57, 63, 65, 69, 79, 81, 88,
                                           91, 95, 97, 98, 99, 100, 101, 102, 111, 127};
    std::uint16_t tone = 50;
    if (cause == 17) tone = 48;
    for (std::uint8_t c : k49)
        if (c == cause) tone = 49;
    for (std::uint8_t c : k51)
        if (c == cause) tone = 51;
    a->end_tone = tone;
    PanelApp_SendPanelCommand(a, 0x93, 0xC045, tone, 0);
    PanelApp_SendPanelCommand0(a, 0x94);
}

// Returns the object to its idle state after a status answer without calls. The unmute comes
// before the closing because it may still have to ask for an audio handle. The typed digits and
// the editor are both emptied, so nothing from this call appears in the next one.
void NoCallLeft(InCallApp* a) {
    a->view = a->number_entry_view = a->dtmf_view = a->delegate_view = INCALL_NO_VIEW;
    a->progress_call = a->connected_note_call = INCALL_NONE;
    // From here TextChanged no longer copies the editor, which now belongs to idle dialling.
    a->typed_allocated = 0;
    a->typed[0] = 0;
    UnmuteIfMuted(a);
    if (a->panel_state != 0) {
        // The panel is closed unless its state is 0xFFFFFFFF; in that state a pending redraw is
        // noted instead.
        if (a->panel_state != 0xFFFFFFFFu) ooc_send0(a, PANELAPP_CLOSE);
        else a->redraw_pending = 1;
    }
    // If the service is suspended by message 0x0E54 it was already stopped there, so it is not
    // stopped twice.
    if (!a->end_key_suspended) incall_end_key_service(a, 2);
    CloseDtmf(a);
    a->dtmf_view = INCALL_NO_VIEW;
    EditorClear();
    a->menu_start_operation = INCALL_MENU_NO_ITEM;
    if (a->call_indicator) incall_call_indicator(a, false);
    a->call_indicator = 0;
    a->dtmf_pending_keys = 0;
    a->extra_flag = 0;
}

// The two-text notice of a call that connected: "Connected" over the
// call's text.
void ConnectedNote(InCallApp* a, const std::uint8_t* record) {
    // This note has two texts and its own buffers, so a plain note opened at the same time does
    // not overwrite them.
    incall_call_text(record, a->connected_text, INCALL_LINE_MAX);
    a->connected_heading = text_param_make(TEXT_ID(1784));
    a->connected_body = text_param_make(a->connected_text);
    a->last_note_text = 1784;
    ++a->open_notes;
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&NOTE_NOTICE_HEADED), ooc_ptr(&a->connected_heading),
             ooc_ptr(&a->connected_body));
}

// A call connected (0x03): the connected note for a call that names its
// number and is the phone's own; the DTMF string dialled with the number
// sent by the DTMF delegate; else the typed digits and the idle editor
// brought together.
void ConnectedDtmf(InCallApp* a, const InCallConnectedInd& c) {
    // The note is not shown yet, just remembered: StatusAnswer shows it once the call is listed in
    // status 5, because the text comes from the list record.
    if (c.text_length != 0 && c.info_flag == 0) a->connected_note_call = c.call_id;
    if (c.flag == 0) return;
    ucs2_char editor[INCALL_TYPED_MAX + 1] = {0};
    unsigned e = 0;
    if (void* ed = Editor()) e = static_cast<unsigned>(ooc_send(ed, EDITOR_GET_TEXT, 0, ooc_ptr(editor), INCALL_TYPED_MAX));
    if (e > INCALL_TYPED_MAX) e = INCALL_TYPED_MAX;
    editor[e] = 0;
    if (c.info_flag == 0) {
        if (c.dtmf_length == 0) return;
        std::memcpy(a->typed, c.dtmf, (c.dtmf_length + 1u) * sizeof(ucs2_char));
        StartDtmf(a, false, false);
    } else if (e == 0) {
        if (TypedLength(a)) EditorSet(a->typed);
    } else {
        std::memcpy(a->typed, editor, (e + 1) * sizeof(ucs2_char));
    }
}

void StatusAnswer(InCallApp* a, const std::uint8_t* p, std::uint32_t n) {
    // A message the list does not accept changes nothing, and the former view stays.
    if (!incall_call_list_take(&a->calls, p, n)) return;
    const bool any = AnyCall(a);
    if (any && !a->call_indicator) {
        a->call_indicator = 1;
        incall_call_indicator(a, true);
    }
    // Progress call no longer outgoing in status 3.
    if (a->progress_call != INCALL_NONE) {
        const std::uint8_t s = incall_call_list_find_id(&a->calls, a->progress_call);
        // Covers a call that left status 3 or vanished without a 0x02 message saying so; command
        // 152 then ends what 151 began.
        if (s == INCALL_NONE || a->calls.record[s][INCALL_REC_STATUS] != 3) {
            a->progress_call = INCALL_NONE;
            PanelApp_SendPanelCommand0(a, 152);
        }
    }
    // The connected note.
    if (a->connected_note_call != INCALL_NONE) {
        const std::uint8_t s = incall_call_list_find_id(&a->calls, a->connected_note_call);
        if (s != INCALL_NONE && a->calls.record[s][INCALL_REC_STATUS] == 5) {
            // Cleared before the note is sent, so later status answers do not show it again.
            a->connected_note_call = INCALL_NONE;
            ConnectedNote(a, a->calls.record[s]);
        }
    }
    // The end tone dropped once nothing changes towards a connection.
    if (a->end_tone) {
        // The tone lasts as long as some call in status 7 is on its way to status 5, 3 or 2. When
        // none is left it is stopped with command 0x95.
        bool changing = false;
        for (unsigned s = 0; s < INCALL_SLOTS; ++s) {
            const std::uint8_t* r = Rec(a, static_cast<std::uint8_t>(s));
            if (r && r[INCALL_REC_STATUS] == 7 &&
                (r[INCALL_REC_TARGET] == 5 || r[INCALL_REC_TARGET] == 3 || r[INCALL_REC_TARGET] == 2))
                changing = true;
        }
        if (!changing) {
            PanelApp_SendPanelCommand(a, 0x95, a->end_tone, 13, 0);
            a->end_tone = 0;
        }
    }
    bool voice = false;
    for (unsigned s = 0; s < INCALL_SLOTS; ++s) {
        const std::uint8_t* r = Rec(a, static_cast<std::uint8_t>(s));
        if (r && !DataKind(r[INCALL_REC_KIND])) voice = true;
    }
    // With no call left the view and lines must not be rebuilt, so this path ends here.
    if (!any) {
        NoCallLeft(a);
        AccessoryOffForNoVoiceCall(a);
        return;
    }
    // Lets TextChanged take over the editor's text as typed digits while calls exist.
    a->typed_allocated = 1;
    // The order counts: the view and the lines are worked out from the new list before the redraw
    // shows them.
    incall_view_recompute(a);
    incall_lines_build(a);
    incall_redraw(a);
    if (!voice) AccessoryOffForNoVoiceCall(a);
    else {
        const std::uint8_t k = ActiveKind(a);
        AccessoryRouting(a, !(k == 1 || k == 8));
    }
}

// After a call message: the prepared note shown or dropped, the list asked
// again.
void Refresh(InCallApp* a, std::uint8_t id, const std::uint8_t* p, std::uint32_t n) {
    const bool operation = id >= 0x23 && id <= 0x2D;
    if (a->expected_response != 0 && a->expected_response != id && operation) {
        Drop(a);
    } else if (a->expected_response != 0 && (id == a->expected_response || operation)) {
        ShowResult(a, id, p, n);
    }
    incall_line_indicators_remove(a);
    AskStatus(a);
}

// Messages that leave the switch by `break` go on to Refresh and lead to a new status request;
// those that return do not. The status answer 0x21 must return, or each answer would ask for the
// next one without end.
void CallMessage(InCallApp* a, std::uint8_t id, const std::uint8_t* p, std::uint32_t n) {
    switch (id) {
        case 0x21: StatusAnswer(a, p, n); return;
        case 0x0A: case 0x13: case 0x5D: return;
        case 0x02:
            if (n >= 4 && p[3] == 5) {
                a->progress_call = p[2];
                PanelApp_SendPanelCommand0(a, 151);
            } else {
                a->progress_call = INCALL_NONE;
                PanelApp_SendPanelCommand0(a, 152);
            }
            break;
        case 0x03: {
            CloseDelegates(a);
            InCallConnectedInd c;
            if (incall_connected_ind_read(p, n, &c)) ConnectedDtmf(a, c);
            break;
        }
        case 0x04:
            if (n >= 6) {
                // The record still shows the call as of the last status answer, since the list is
                // asked again after this message. Tone byte 16 hands the current end tone to the
                // tone server; clearing end_tone then keeps EndKey from stopping it.
                const std::uint8_t s = incall_call_list_find_id(&a->calls, p[2]);
                if (s != INCALL_NONE && a->calls.record[s][INCALL_REC_TONE] == 16 && a->end_tone) {
                    const std::uint8_t m[8] = {0, 0x04, static_cast<std::uint8_t>(a->end_tone >> 8),
                                               static_cast<std::uint8_t>(a->end_tone), 0, 0, 0, 0};
                    Send(a, kToneResource, m, sizeof m);
                    a->end_tone = 0;
                }
                if (s != INCALL_NONE && a->calls.record[s][INCALL_REC_TARGET] == 5) CloseDtmf(a);
            }
            CloseDelegates(a);
            break;
        case 0x05:
            // Puts the typed digits back in the editor before the number entry is covered.
            if (a->number_entry_view >= 20 && a->number_entry_view <= 23 && TypedLength(a)) EditorSet(a->typed);
            CloseDelegates(a);
            break;
        case 0x07:
            if (a->calls.call_count == 1 && a->muted) UnmuteIfMuted(a);
            break;
        case 0x09: CloseDelegates(a); break;
        case 0x11:
            Prepare(a, n > 3 && p[3] == 5 ? 2798 : n > 3 && p[3] == 8 ? 1887 : 1837, 0x11, kNoCall, false);
            ShowResult(a, id, p, n);
            AccessoryRouting(a, !DataKind(ActiveKind(a)));
            break;
        case 0x12: Warning(a, 2443); break;
        case 0x54:
            if (n >= 6) {
                const std::uint8_t s = incall_call_list_find_id(&a->calls, p[2]);
                const std::uint8_t status = s == INCALL_NONE ? 0 : a->calls.record[s][INCALL_REC_STATUS];
                // The tone starts for a call that is not in the list or is in status 5, 2 or 3,
                // and when byte 4 is 0. An unlisted call has status 0 here, so it closes no
                // delegate below.
                if ((s == INCALL_NONE || status == 5 || status == 2 || status == 3) && p[4] == 0)
                    EndToneSet(a, p[3]);
                if (status == 2 || status == 1 || status == 6) CloseDelegates(a);
            }
            a->call_setup_pending = 1;
            break;
        case 0x5E:
            if (n >= 4 && p[3] == 4) {
                // Digits keyed on this phone are counted at notification 15 and their reports are
                // not passed to the panel. After two keys the first two reports bring the count
                // from 2 to 0, and a third one, from the DTMF delegate, sends commands 144 and
                // 145.
                if (a->dtmf_display_allowed && a->dtmf_pending_keys == 0) {
                    PanelApp_SendPanelCommand(a, 144, 0xC048, p[2], 0);
                    PanelApp_SendPanelCommand0(a, 145);
                }
                if (a->dtmf_pending_keys) --a->dtmf_pending_keys;
                a->dtmf_display_allowed = 1;
            }
            // No status request here: a digit changes no call, and a long string would ask once
            // per digit.
            return;
        case 0x53:
        case 0x23: case 0x25: case 0x27: case 0x29: case 0x2B: case 0x2D:
            break;
        default: return;
    }
    Refresh(a, id, p, n);
}

void AccessoryMode(InCallApp* a, std::uint8_t mode) {
    // The link flag is bit 3 and is taken from every mode, also those the switch does not store.
    a->accessory_link = (mode >> 3) & 1;
    switch (mode) {
        case 0: case 4: case 0x10: case 0x11: case 0x20: case 0x21: case 0x40: case 0x41: case 0x80: case 0x81:
            a->accessory_mode = mode;
            // Mode 4 takes the loudspeaker away if it is on; the flag is cleared before the
            // toggle.
            if (mode == 4 && a->loudspeaker) {
                a->loudspeaker = 0;
                HandsFree(a, IHF_Toggle);
            }
            incall_redraw(a);
            break;
        default: break;
    }
    if (mode & 0x80) {
        // Bit 7 means attached. The flag must be set before the routing call, which refuses to
        // switch on without it. The audio moves over at once if a call is there and the active one
        // is not a data call.
        a->accessory_attached = 1;
        if (AnyCall(a) && !DataKind(ActiveKind(a))) AccessoryRouting(a, true);
    } else {
        a->accessory_attached = 0;
        AccessoryRouting(a, false);
    }
    // The next hook report then just sets the starting point, so changing the accessory is not
    // taken for a hook change.
    a->hook_bits_valid = 0;
}

void Message(InCallApp* a, std::uint16_t key, const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t resource = static_cast<std::uint8_t>(key >> 8), id = static_cast<std::uint8_t>(key);
    if (resource == kCallResource) {
        CallMessage(a, id, p, n);
        return;
    }
    switch (key) {
        case 0x0810: {
            sec_event_ind e{};
            if (n < 8 || !sec_msg_unpack7(p, &e)) break;
            // Bit 1 of service_ready is kept here, bit 0 by message 0x09EF. Notification 164 wants
            // both, the value 3, before it opens the menu during a call of kind 11. The redraw is
            // done on a change alone.
            const std::uint8_t before = a->service_ready;
            if (e.kind == 1) a->service_ready &= static_cast<std::uint8_t>(~2);
            else if (e.kind == 3 || e.kind == 5) a->service_ready |= 2;
            if (before != a->service_ready) incall_redraw(a);
            break;
        }
        case 0x09EF: {
            if (n < 5) break;
            const std::uint8_t before = a->service_ready;
            // These three values leave the bit unchanged.
            if (p[4] == 0 || p[4] == 9 || p[4] == 10) {
            } else if (p[4] == 8 || p[3] == 11) {
                a->service_ready |= 1;
            } else {
                a->service_ready &= static_cast<std::uint8_t>(~1);
            }
            if (p[3] == 11 && p[2] == 13) {
                const std::uint8_t sim[] = {0xFF, 0x2F, 63};
                Send(a, 0x09, sim, sizeof sim);
                const std::uint8_t garbage[] = {0, 0x02, 0};
                Send(a, 0x7A, garbage, sizeof garbage);
            }
            if (before != a->service_ready) incall_redraw(a);
            break;
        }
        case 0x0930:
            if (n >= 13 && p[2] == 63 && p[3] == 1 && (p[12] & 3) == 3)
                for (std::uint8_t i = 0; i < 2; ++i) {
                    const std::uint8_t sim[] = {i, 0x31, 59, 0, i};
                    Send(a, 0x09, sim, sizeof sim);
                }
            break;
        case 0x1802:
            if (n >= 6 && p[5] == 2 && (p[2] << 8 | p[3]) == 75) {
                incall_lines_build(a);
                incall_redraw(a);
            } else if (n >= 6 && p[5] == 8) {
                incall_view_recompute(a);
                incall_redraw(a);
            }
            break;
        case 0x0932:
            if (n >= 24 && p[3] == 1 && p[0] < 2) {
                std::uint8_t* row = a->sim_line_flags[p[0]];
                // The four bytes are joined high byte first, so bits 1 and 2 are found in p[23]:
                // with p[23] = 4, row[1] becomes 1 and row[2] 0.
                const std::uint32_t w = static_cast<std::uint32_t>(p[20]) << 24 | static_cast<std::uint32_t>(p[21]) << 16 |
                                        static_cast<std::uint32_t>(p[22]) << 8 | p[23];
                row[0] = p[8] & 1;
                row[1] = (w >> 2) & 1;
                row[2] = (w >> 1) & 1;
                row[3] = (p[16] >> 2) & 1;
            }
            break;
        case 0x7A01:
        case 0x7A03:
            // Record 0 is the selected line reported by MenuStatus. Its value is at byte 4 in
            // message 0x7A03 and at byte 3 in 0x7A01; a shorter message gives 0.
            if (n >= 3 && p[2] == 0) a->setting_record0 = key == 0x7A03 ? (n > 4 ? p[4] : 0) : (n > 3 ? p[3] : 0);
            else if (n >= 3 && p[2] == 6) {
                incall_lines_build(a);
                incall_redraw(a);
            }
            break;
        case 0x0B01:
            if (n < 3) break;
            a->audio_handle = p[2];
            if (a->mute_toggle_waits || a->unmute_waits) {
                // The flags are cleared and the handle stored before the retry, so that it takes
                // the direct path and does not wait again. A waiting toggle goes before a waiting
                // unmute.
                const bool toggle = a->mute_toggle_waits;
                a->mute_toggle_waits = a->unmute_waits = 0;
                if (toggle) ToggleMute(a);
                else UnmuteIfMuted(a);
            } else {
                if (a->muted) Unmute(a); else Mute(a);
            }
            break;
        case 0x0B02: a->audio_handle = 0; break;
        case 0x0B15:
        case 0x0B1A:
            // The place where `muted` changes once a call runs. The view is recomputed after the
            // flip because it depends on the flag.
            a->muted = !a->muted;
            incall_view_recompute(a);
            if (!a->muted) incall_muted_indicator_remove(a);
            incall_redraw(a);
            break;
        case 0x1C11:
        case 0x1C12:
            if (n >= 3) AccessoryMode(a, p[2]);
            break;
        case 0x1C15:
            if (n >= 3 && p[2] == 1 && AnyCall(a)) {
                const std::uint8_t k = ActiveKind(a);
                // The accessory's button ends the call as the end key does, for these call kinds
                // alone.
                if (k == 5 || k == 6 || k == 7 || k == 11 || k == 2 || k == 4 || k == 10) EndKey(a, 0);
            }
            break;
        case 0x1C26:
            if (n < 3) break;
            if (AnyCall(a) && a->view != INCALL_NO_VIEW && a->hook_bits_valid) {
                // Acts on changes of bit 6. From 0 to 1 all calls end, from 1 to 0 the loudspeaker
                // goes off; a repeated equal value does nothing. The first report after a mode
                // change has nothing to compare with and is just stored.
                const bool was = a->hook_bits & 0x40, now = p[2] & 0x40;
                if (!was && now) EndAll(a);
                else if (was && !now && a->loudspeaker) {
                    a->loudspeaker = 0;
                    HandsFree(a, IHF_Toggle);
                }
            }
            a->hook_bits = p[2];
            a->hook_bits_valid = 1;
            break;
        case 0x0E54:
            if (n >= 31) {
                // The flag makes each change act once: the end key service stops when all four
                // bytes are 1 and starts again when bytes 24 and 30 return to 0.
                if (p[23] == 1 && p[24] == 1 && p[29] == 1 && p[30] == 1 && !a->end_key_suspended) {
                    incall_end_key_service(a, 2);
                    a->end_key_suspended = 1;
                } else if (p[24] == 0 && p[30] == 0 && p[23] == 1 && p[29] == 1 && a->end_key_suspended) {
                    a->end_key_suspended = 0;
                    incall_end_key_service(a, 1);
                }
            }
            break;
        case 0x15C0:
            if (n >= 3 && p[2] == 0) AccessoryRouting(a, false);
            break;
        case 0xD70B:
            if (n >= 5 && p[2] == 0x14) a->media_state = p[4];
            break;
        default: break;
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&InCallApp_Class, o, id, a1, a2, a3);
    InCallApp* a = A(o);
    incall_call_list_clear(&a->calls);
    a->panel_state = 0;
    // The memory is zeroed before construction, and 0 could pass for a real call id, view or menu
    // item. The fields with a "none" value must therefore be set here.
    a->note_call_number = a->progress_call = a->connected_note_call = INCALL_NONE;
    a->view = a->number_entry_view = a->dtmf_view = a->delegate_view = INCALL_NO_VIEW;
    // All line flags count as set until message 0x0932 reports them.
    std::memset(a->sim_line_flags, 1, sizeof a->sim_line_flags);
    a->default_operation = a->menu_start_operation = INCALL_MENU_NO_ITEM;
    a->dtmf_display_allowed = 1;
    a->media_state = 4;
    return 0;
}

OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    InCallApp* a = A(o);
    if (void* e = Editor()) ooc_send(e, EDITOR_ADD_SUBSCRIBER, ooc_ptr(a), 0, 0);
    const std::uint8_t m[4] = {0, 0x10, 0, 0};
    Send(a, kAccessoryResource, m, sizeof m);
    // Created once and kept when the application is stopped and started again; Deactivate just
    // stops it.
    if (!a->hands_free) a->hands_free = ihf_gsm_ujx2Application_create(a);
    HandsFree(a, IHF_Start);
    return 0;
}

OocWord Deactivate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    InCallApp* a = A(o);
    Drop(a);
    // Clearing the used flags is enough for Rec and Role to find no call.
    std::memset(a->calls.used, 0, sizeof a->calls.used);
    a->typed[0] = 0;
    HandsFree(a, IHF_Stop);
    return 0;
}

OocWord Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    CM_ComMgr_Unregister(o);
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    // Messages not meant for this class go to the base class with their buffer. Those handled here
    // are freed below, so no handler may keep a pointer into the payload.
    if (!p) return ooc_send_super(&InCallApp_Class, o, id, a1, a2, a3);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint8_t resource = static_cast<std::uint8_t>(key >> 8);
    switch (resource) {
        case 0x01: case 0x08: case 0x09: case 0x7A: case 0x0B: case 0x1C: case 0x0E: case 0x15: case 0x18: case 0xD7: break;
        default: return ooc_send_super(&InCallApp_Class, o, id, a1, a2, a3);
    }
    // From these two resources a single message each is handled here; the base class gets the
    // others.
    if ((resource == 0x0E && key != 0x0E54) || (resource == 0x18 && key != 0x1802)) return ooc_send_super(&InCallApp_Class, o, id, a1, a2, a3);
    Message(A(o), key, p, kmf_payload_available(p));
    CM_KMFMes_Free(p);
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    incall_panel_opened(A(o), static_cast<std::uint32_t>(a1 ? a1 : A(o)->base.handle));
    return 0;
}
OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    incall_panel_closed(A(o));
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    InCallApp* a = A(o);
    const auto code = static_cast<std::uint16_t>(a1);
    switch (code) {
        case 15:
            if (AnyCall(a)) {
                // Set before the request goes out, so that the report 0x5E for this key finds it
                // counted.
                a->dtmf_display_allowed = 0;
                ++a->dtmf_pending_keys;
                ToCall(a, {0xFF, 0x5B, static_cast<std::uint8_t>(a2)});
            }
            break;
        case 16:
            if (AnyCall(a)) ToCall(a, {0xFF, 0x5C});
            break;
        case 65:
            if (a->open_notes) --a->open_notes;
            // Closing the last note also drops a note that is still prepared, and with it the wait
            // for its answer.
            if (a->open_notes == 0) Drop(a);
            break;
        case 160: EndKey(a, a2); break;
        case 161: DialString(a); break;
        case 162: {
            // A key typed on the panel adds its character to the typed
            // digits and the idle editor.
            unsigned n = TypedLength(a);
            if (a2 && n < INCALL_TYPED_MAX) {
                a->typed[n++] = static_cast<ucs2_char>(a2);
                a->typed[n] = 0;
                EditorSet(a->typed);
            }
            static constexpr char16_t kHidden[] = u"#7418*";
            // The "#7418*" string runs as soon as its digit is typed, without the send key. Other
            // input from an ordinary call view, 14 or below, switches to view 15, the typed
            // digits.
            if (n == 7 && std::memcmp(a->typed, kHidden, 12) == 0 && Digit(a->typed[6])) {
                DialString(a);
            } else if (n > 0 && a->view <= 14) {
                a->view = 15;
                incall_redraw(a);
            }
            break;
        }
        case 163: EndAll(a); break;
        case 164:
            // The menu may open from views up to 15. The guard starts first, so a hook change
            // right after opening does not end the calls.
            if ((ActiveKind(a) == 11 && a->service_ready != 3) || a->view > 15) break;
            RestartGuard(a);
            incall_menu_start(a, INCALL_MENU_NO_ITEM);
            break;
        case 165:
            if (a->view <= 14) Run(a, a->default_operation, kNoCall);
            incall_view_recompute(a);
            break;
        default: incall_entry_notified(a, code, a2, a3); break;
    }
    return 0;
}

OocWord TextChanged(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    InCallApp* a = A(o);
    if (a1 != 0) return 0;
    // The editor is copied only while calls exist and neither the DTMF delegate nor the dialler is
    // using it; otherwise their text would replace what the user typed.
    if (a->typed_allocated && a->view != INCALL_NO_VIEW && a->dtmf_view == INCALL_NO_VIEW && a->number_entry_view != 23)
        TypedFromEditor(a);
    // A positive length moves an ordinary call view to view 15; zero leaves that view again.
    if (static_cast<std::intptr_t>(a2) > 0 && a->view <= 14) {
        a->view = 15;
        incall_redraw(a);
    } else if (a2 == 0 && a->view == 15) {
        incall_view_recompute(a);
        incall_redraw(a);
    }
    return 0;
}

OocWord Ignore(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord DialDone(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    InCallApp* a = A(o);
    if (a1 == DIAL_DONE_FINISHED) a->expected_response = 0xFF;
    TypedFromEditor(a);
    a->number_entry_view = INCALL_NO_VIEW;
    CloseDelegates(a);
    incall_view_recompute(a);
    incall_redraw(a);
    return 0;
}

OocWord MenuStatus(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    InCallApp* a = A(o);
    auto* r = ooc_as<InCallStateRecord>(a1);
    if (!r) return 0;
    // A snapshot for the menu, with slots and not call ids. The configuration bits are stored low
    // byte first: 0x002A becomes 0x2A, 0.
    std::memset(r, 0, sizeof *r);
    r->active_slot = a->calls.role[INCALL_ACTIVE];
    r->held_slot = a->calls.role[INCALL_HELD];
    r->waiting_slot = a->calls.role[INCALL_WAITING];
    r->outgoing_slot = a->calls.role[INCALL_OUTGOING];
    r->changing_slot = a->calls.role[INCALL_CHANGING];
    std::memcpy(r->sim_line_flags, a->sim_line_flags, sizeof r->sim_line_flags);
    r->config_bits[0] = static_cast<std::uint8_t>(a->calls.config_bits);
    r->config_bits[1] = static_cast<std::uint8_t>(a->calls.config_bits >> 8);
    r->selected_line = a->setting_record0;
    r->call_count = static_cast<std::int8_t>(a->calls.call_count);
    r->loudspeaker = a->loudspeaker;
    r->accessory_mode = a->accessory_mode;
    r->extra_flag = a->extra_flag;
    r->muted = a->muted;
    r->digits_typed = TypedLength(a) ? 1 : 0;
    return 0;
}

OocWord MenuReport(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    InCallApp* a = A(o);
    if (id == InCallMenu_Done) a->menu = nullptr;
    if (id == InCallMenu_ListExitA) DeleteGuard(a);
    // View 19 stays: choosing an operation may have opened the member list over the closing menu,
    // and its own reports end that view.
    if (a->delegate_view != 19) a->delegate_view = INCALL_NO_VIEW;
    incall_view_recompute(a);
    incall_redraw(a);
    return 0;
}
OocWord MenuSelected(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Run(A(o), static_cast<std::uint8_t>(a1), kNoCall);
    incall_view_recompute(A(o));
    return 0;
}

OocWord MemberChosen(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // The row number is looked up again in the current list. If calls have left since the list
    // opened, an id of 0 gives the warning.
    InCallApp* a = A(o);
    const std::uint8_t id = MemberAt(a, static_cast<unsigned>(a1));
    if (id) Run(a, 15, id);
    else Warning(a, 2316);
    a->delegate_view = INCALL_NO_VIEW;
    incall_view_recompute(a);
    incall_redraw(a);
    return 0;
}
OocWord MemberCancelled(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    InCallApp* a = A(o);
    if (id == OPT_DELEG_BACK || a->delegate_view == 19) a->delegate_view = INCALL_NO_VIEW;
    incall_view_recompute(a);
    incall_redraw(a);
    return 0;
}
OocWord MemberListGone(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    InCallApp* a = A(o);
    a->member_list = nullptr;
    if (a->delegate_view == 19) {
        a->delegate_view = INCALL_NO_VIEW;
        incall_view_recompute(a);
        incall_redraw(a);
    }
    return 0;
}

OocWord DtmfReport(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    InCallApp* a = A(o);
    // The pointer is cleared at the last report, after which StartDtmf can create a new delegate.
    // The view-24 block runs for the first report of a dialogue, because it resets the view
    // itself.
    if (id == DTMFDeleg_Finished) a->dtmf = nullptr;
    if (a->dtmf_view == 24) {
        if (id != DTMFDeleg_CancelledEdited) a->menu_start_operation = INCALL_MENU_NO_ITEM;
        // Digits that were sent are cleared. If the dialogue ended otherwise they are put back in
        // the editor for another try.
        if (id == DTMFDeleg_Done) {
            TypedClear(a);
        } else if (TypedLength(a)) {
            EditorSet(a->typed);
        }
        a->dtmf_view = INCALL_NO_VIEW;
    }
    incall_view_recompute(a);
    if (id != DTMFDeleg_Finished && id != DTMFDeleg_Cancelled) incall_redraw(a);
    return 0;
}

OocWord DtmfDisplay(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    A(o)->dtmf_display_allowed = id == INCALL_DTMF_DISPLAY_ON;
    return 0;
}

OocWord NumberType(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    InCallApp* a = A(o);
    a->number_type = nullptr;
    // Back: the options menu again at this item; otherwise the typed digits
    // have been dealt with.
    const auto* r = ooc_as<const NbrtypeResult>(a1);
    if (r && r->code == NBRTYPE_BACK) incall_menu_start(a, 28);
    else TypedClear(a);
    return 0;
}

// The phonebook save's answer (answer kind, save answer): not saved brings
// the options menu back at "save"; saved clears the typed digits.
OocWord Saved(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    InCallApp* a = A(o);
    a->save_request = nullptr;
    // The answer belongs to this handler, which must free it. The request record is not freed, as
    // it went over with the send.
    if (auto* answer = ooc_as<MemSaveAnswer>(a2)) os_block_dealloc(answer);
    if (a1 != MEMSAVE_SAVED && a->view != INCALL_NO_VIEW) incall_menu_start(a, 27);
    else TypedClear(a);
    return 0;
}

OocWord Fetched(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    incall_fetch_result(A(o), ooc_as<MfetchResult>(a1));
    return 0;
}

OocWord Timer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    InCallApp* a = A(o);
    CM_Timer_Delete(static_cast<std::uint32_t>(a1));
    // The id is compared because a timer replaced by RestartGuard may still deliver its expiry,
    // which must not clear the new guard.
    if (static_cast<std::uint32_t>(a1) == a->guard_timer) a->guard_timer = 0;
    return 0;
}

OocWord LoudspeakerOff(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A(o)->loudspeaker = 0;
    incall_redraw(A(o));
    return 0;
}
OocWord LoudspeakerOn(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A(o)->loudspeaker = 1;
    // A hook change that comes along with switching the loudspeaker on then meets the guard in
    // EndAll and does not end the calls.
    RestartGuard(A(o));
    incall_redraw(A(o));
    return 0;
}
OocWord LoudspeakerAnswer(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A(o)->loudspeaker = 1;
    HandsFree(A(o), IHF_Toggle);
    return 0;
}
OocWord ExtraFlag(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A(o)->extra_flag = 1;
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {CL_DEACTIVATE, Deactivate},
    {OOC_DELETE, Delete},
    {CL_MESSAGE_IN, MessageIn},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},
    {EDITOR_TEXT_CHANGED, TextChanged},
    {0x605C, Ignore},
    {DialCommonDone, DialDone},
    {InCall_GetMenuStatus, MenuStatus},
    {InCallMenu_Done, MenuReport},
    {InCallMenu_ListExitA, MenuReport},
    {InCallMenu_ListExitB, MenuReport},
    {InCallMenu_Selected, MenuSelected},
    {OPT_DELEG_CHOSEN, MemberChosen}, {OPT_DELEG_BACK, MemberCancelled}, {OPT_DELEG_KEY, MemberCancelled},
    {OPT_DELEG_GONE, MemberListGone},
    {0x9333, DtmfReport}, {0x9334, DtmfReport}, {0x9335, DtmfReport}, {0x9336, DtmfReport},
    {0x9337, DtmfReport}, {0x9338, DtmfReport}, {0x9339, DtmfReport}, {0x933A, DtmfReport},
    {INCALL_DTMF_DISPLAY_ON, DtmfDisplay},
    {INCALL_DTMF_DISPLAY_OFF, DtmfDisplay},
    {NBRTYPE_RESULT, NumberType},
    {MEMSAVE_APP_ANSWER, Saved},
    {MFETCH_RESULT, Fetched},
    {CM_TIMER_EXPIRY, Timer},
    {IHF_Off, LoudspeakerOff},
    {IHF_On, LoudspeakerOn},
    {INCALL_LOUDSPEAKER_ANSWER, LoudspeakerAnswer},
    {INCALL_SET_EXTRA_FLAG, ExtraFlag},
    {0, nullptr},
};

// The high byte is the resource and the low byte the message id, as Message splits them; 0 ends
// the list. Answers to our own requests, such as 0x0B01 and 0x0932, are handled in Message without
// being listed.
const std::uint16_t kIndications[] = {
    0xFFFF, 0x09EF, 0x0810, 0x7A01, 0x1C11, 0x1C12, 0x1C15, 0x1C17, 0x1C26, 0x0B02, 0x0B15, 0x0B16,
    0x0B1A, 0x0B1B, 0xD70B, 0x0E54, 0x0121, 0x0102, 0x0103, 0x0104, 0x0105, 0x0107, 0x0109, 0x010A,
    0x0111, 0x0112, 0x0113, 0x0123, 0x0125, 0x0127, 0x0129, 0x012B, 0x012D, 0x0153, 0x0154, 0x015E,
    0x15C0, 0};
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

}  // namespace

const OocClass InCallApp_Class = {&InCallApp_Class, &PanelApp_Class, kEvents,
                                  static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(InCallApp), "InCallApp"};

// The in-call end key service of LA_incallEndkeyApp, through the panel
// server: started (1) while the panel shows calls, stopped (2).
void incall_end_key_service(InCallApp* a, std::uint8_t code) {
    std::uint8_t m[LA_ENDKEY_REQ_SIZE];
    la_endkey_req_pack(m, 0, code, 0, 0, 0);
    Send(a, kPanelServerResource, m, sizeof m);
}

void incall_menu_start(InCallApp* a, std::uint8_t operation) {
    // One menu at a time. Both views are set to 17 before the open event, as the menu may report
    // back while it is handled.
    if (a->menu) return;
    a->menu = InCallMenuApp_create(0, a);
    if (!a->menu) return;
    a->view = a->delegate_view = 17;
    const InCallMenuOpenArg arg{operation, static_cast<std::uint8_t>(a->muted ? 0 : 1)};
    ooc_send(a->menu, InCallMenu_Open, ooc_ptr(&arg), 0, 0);
}

void incall_dial_number(InCallApp* a, const ucs2_char* number, const ucs2_char* name, std::uint8_t name_type) {
    DialNumber(a, number, name, name_type);
}
void incall_warning(InCallApp* a, std::uint16_t text) { Warning(a, text); }
void incall_typed_from_editor(InCallApp* a) { TypedFromEditor(a); }

void incall_menu_start_pending(InCallApp* a) {
    const std::uint8_t op = a->menu_start_operation;
    if (op == INCALL_MENU_NO_ITEM) return;
    // Cleared before the start so that the wish is carried out once, even if the current view does
    // not allow it. View 15 opens the menu without asking whether the item is offered, but not
    // over the member list.
    a->menu_start_operation = INCALL_MENU_NO_ITEM;
    if (a->view == 15) {
        if (!a->member_list) incall_menu_start(a, op);
    } else if (a->view <= 14 && incall_menu_item_offered(op)) {
        incall_menu_start(a, op);
    }
}

void incall_app_create(std::uint16_t object) {
    // The flag alone is not enough: Delete unregisters the object without clearing it, so the
    // record is looked up too. If it is gone, the object is built anew in the same memory.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(&g_app, 0, sizeof g_app);
    // Marks the object as not registered until CM_ComMgr_Register succeeds; the zero left by
    // memset could be read as an index.
    g_app.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&InCallApp_Class, &g_app, 0, 0);
    if (CM_ComMgr_Register(&g_app, object, 0) == 0) return;
    CM_ComMgr_SetSubscriptions(&g_app, kSubscriptions);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

void* incall_app_object() { return g_created ? &g_app : nullptr; }

// A read-only picture of the state, empty before creation. The texts are copied, but `calls`
// points into the live object and changes with the next status answer.
InCallAppView incall_app_view() {
    InCallAppView v{};
    if (!g_created) return v;
    const InCallApp& a = g_app;
    v.view = a.view;
    v.number_entry_view = a.number_entry_view;
    v.delegate_view = a.delegate_view;
    v.muted = a.muted;
    v.loudspeaker = a.loudspeaker;
    v.audio_handle = a.audio_handle;
    v.accessory_in_call = a.accessory_in_call;
    v.expected_response = a.expected_response;
    v.open_notes = a.open_notes;
    v.release_flags = a.release_flags;
    v.panel_state = a.panel_state;
    v.end_tone = a.end_tone;
    v.last_note_text = a.last_note_text;
    v.default_operation = a.default_operation;
    v.softkey_text = a.softkey_text;
    v.menu = a.menu;
    v.member_list = a.member_list;
    v.hands_free = a.hands_free;
    v.calls = &a.calls;
    for (unsigned i = 0; i < INCALL_TYPED_MAX && a.typed[i]; ++i) v.typed += static_cast<char16_t>(a.typed[i]);
    for (unsigned l = 0; l < 3; ++l) {
        for (unsigned i = 0; i < INCALL_LINE_MAX && a.lines[l].text[i]; ++i)
            v.lines[l] += static_cast<char16_t>(a.lines[l].text[i]);
        v.line_graphic[l] = static_cast<std::uint32_t>(a.lines[l].param[2]);
    }
    return v;
}
