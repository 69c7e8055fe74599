// keyguardApplication: the lock and its panels, the unlock sequence, the
// emergency check of the keys typed while locked, the suspension for calls
// and calendar alarms, and the automatic keyguard with its settings items
// and delay editor. Each event in a state runs one numbered step of the
// machine; the return-point stack tells the shared sub-flows where to go on.
#include "keyguard_app.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "SettingsRecordSets.h"
#include "call_msg.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "dial_gsm.h"
#include "editor_app.h"
#include "indicators.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "multipart_deleg.h"
#include "note_panels.h"
#include "ooc.h"
#include "text.h"

namespace {

using A = keyguardApplication;

// The only instance. It is static because keyguardApplication_create constructs in place and
// MenuUpdate names it as the sender of its messages.
A g_app;

A* Of(void* o) { return static_cast<A*>(o); }

constexpr std::uint8_t kCallResource = 0x01, kPanelResource = 0x0E, kMenuResource = 0x18, kAccessoryResource = 0x1C;
constexpr std::uint8_t kSoftNotifyOn = 0x9F, kSoftNotifyOff = 0xA0;
constexpr OocWord kPanelParameter = 7;

// Return points.
enum : std::uint16_t {
    // A point is pushed before a sub-flow starts and popped by the code that ends it. A key typed
    // while locked, for example, gives kRpArmed, kRpHeld, kRpLocked, kRpCheck from bottom to top.
    // A path that leaves a sub-flow early must pop that flow's own point first, or the check below
    // it meets the wrong one.
    kRpLocked1 = 1,
    kRpAlert = 2,
    kRpLocked = 3,
    kRpWindow = 4,
    kRpEmergency = 5,
    kRpCheck = 6,
    kRpRelockPending = 7,
    kRpRelockCall = 8,
    kRpHeld = 9,
    kRpUnlockedNote = 10,
    kRpSuspended = 11,
    kRpAutoCall = 12,
    kRpAutoLock = 13,
    kRpArmed = 14,
    kRpEditor = 19,
};

// The accessory flags that lift the lock.
bool AccessoryLifts(std::uint8_t flags) { return flags == 0x40 || flags == 0x41 || flags == 0x80 || flags == 0x81; }
bool NavigationKey(std::uint16_t k) {
    return k == 0xE007 || k == 0xE008 || k == 0xE00A || k == 0xE00B || k == 0xE00D || k == 0xE00E;
}

void Trace(const char* what) { std::fprintf(stderr, "KEYGUARD : %s\n", what); }

// ---- Stack ----

void Push(A* a, std::uint16_t point) { SM_StatePush(a->stack.stack(), point); }
// Pops the top point; true when it was `point`.
bool PopIs(A* a, std::uint16_t point) {
    // A point that does not match is popped as well: with kRpLocked on top, asking for kRpWindow
    // answers false and kRpLocked is gone. Test for a point only where the flow says it must be on
    // top. An empty stack answers false.
    if (a->stack.depth == 0) return false;
    const std::uint16_t top = a->stack.ids[a->stack.depth - 1];
    SM_StatePop(a->stack.stack());
    return top == point;
}
// Pops and returns the top point, 0 on an empty stack.
std::uint16_t Pop(A* a) {
    // No return point has the value 0, so 0 can't be taken for one.
    if (a->stack.depth == 0) return 0;
    const std::uint16_t top = a->stack.ids[a->stack.depth - 1];
    SM_StatePop(a->stack.stack());
    return top;
}

// ---- Timer ----

void StartTimer(A* a, std::uint16_t ticks, std::uint8_t owner) {
    // One timer serves all the states. The owner records which state started it, and TimerEvent
    // chooses its action by this owner, not by the current state. The count is 16 bits wide, which
    // is why a long automatic delay is run in pieces.
    a->timer_owner = owner;
    CM_Timer_Start(a->timer, ticks);
}
// Clearing the owner also tells EnterArmed that no automatic count is running, so that it starts a
// new one.
void StopTimer(A* a) {
    CM_Timer_Stop(a->timer);
    a->timer_owner = 0;
}

// ---- Panels ----

void OpenPanel(A* a, std::uint8_t kind, std::uint8_t owner, const PANEL_DEFINITION* d) {
    SM_PanelRequest(a, kind, owner, &a->panel_state, const_cast<PANEL_DEFINITION*>(d), kPanelParameter,
                    &a->pending_descriptor, &a->pending_argument, &a->panel_owner);
}
// Gives up the panel with owner 0. It is used for the lock and alert panels; the emergency panel
// goes through ReleasePanel.
void ClosePanel(A* a) {
    SM_PanelRequest(a, SM_REQUEST_GIVE_UP, 0, &a->panel_state, nullptr, 0, &a->pending_descriptor,
                    &a->pending_argument, &a->panel_owner);
}
// Called only on leaving KG_EMERGENCY, whose panel Opened marks as releasable; the other panels
// are marked replaceable.
void ReleasePanel(A* a) { SM_PanelRelease(a, &a->panel_state, &a->pending_descriptor, &a->panel_owner); }

// ---- Notes and the indicator ----

// The notes' texts (UI data of ours).
const char16_t kLockedText[] = u"Keypad locked";
const char16_t kUnlockedText[] = u"Keypad unlocked";
const char16_t kHintText[] = u"Press Unlock and then *";
const char16_t kStarText[] = u"Now press *";

// One slot for each of the four notes. The note event carries the slot's address, so the slot must
// outlive ShowNote, and one note's text must not overwrite another's.
text_param g_note_params[4];
text_param g_confirm_param;
text_param g_digits_param;

const ucs2_char* U(const char16_t* s) { return reinterpret_cast<const ucs2_char*>(s); }

void ShowNote(A* a, const PANEL_DEFINITION* d, const char16_t* text, unsigned slot) {
    g_note_params[slot] = text_param_make(U(text));
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(d), ooc_ptr(&g_note_params[slot]), 0);
}
void RemoveNote(A* a, const PANEL_DEFINITION* d) { ooc_send(a, PANELAPP_NOTE_3, ooc_ptr(d), 0, 0); }
void ShowLockedNote(A* a) { ShowNote(a, &keyguard_locked_note, kLockedText, 0); }
void ShowUnlockedNote(A* a) { ShowNote(a, &keyguard_unlocked_note, kUnlockedText, 1); }
void ShowHintNote(A* a) { ShowNote(a, &keyguard_hint_note, kHintText, 2); }
void ShowStarNote(A* a) { ShowNote(a, &keyguard_star_note, kStarText, 3); }
void RemoveLockedNote(A* a) { RemoveNote(a, &keyguard_locked_note); }
void RemoveUnlockedNote(A* a) { RemoveNote(a, &keyguard_unlocked_note); }
void RemoveHintNote(A* a) { RemoveNote(a, &keyguard_hint_note); }
void RemoveStarNote(A* a) { RemoveNote(a, &keyguard_star_note); }
// A confirmation (the notice) or a range note (the warning) with a text id.
void TextNote(A* a, const PANEL_DEFINITION* d, std::uint16_t text) {
    // Notices and warnings share this one parameter, so it holds the text of the latest of them;
    // keyguard_last_note_text reads it from here.
    g_confirm_param = text_param_make(TEXT_ID(text));
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(d), ooc_ptr(&g_confirm_param), 0);
}

void Indicator(A* a, bool on) {
    const PANEL_CHILD_ENTRY* d = indicator_descriptor(KEYGUARD_INDICATOR);
    if (on) ooc_send(a, PANELAPP_INDICATOR_1, ooc_ptr(d), ooc_ptr(keyguard_indicator_value), 0);
    else ooc_send(a, PANELAPP_INDICATOR_3, ooc_ptr(d), 0, 0);
}

// ---- Requests ----

void SoftNotify(A* a, std::uint8_t code) {
    // A request that can't be sent is only traced, here and in the requests below; the machine
    // goes on to its next state all the same.
    if (CM_ComMgr_SendBytesToResource(kPanelResource, a,
                                      {0, 0x53, 0, code, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) != 0)
        Trace("no panel server");
}
void KeyguardOn(A* a) { SoftNotify(a, kSoftNotifyOn); }
// Besides telling the panel server, this marks the lock as released. AlertCheck clears the mark
// once the display context lets the lock return.
void KeyguardOff(A* a) {
    SoftNotify(a, kSoftNotifyOff);
    a->released = 1;
}
// The answer comes back later as KEYGUARD_KEY_ACCESSORY_ANSWER. The state set by the caller is
// what tells MessageIn which flow had asked.
void AccessoryRequest(A* a) {
    if (CM_ComMgr_SendBytesToResource(kAccessoryResource, a, {0, 0x10}) != 0) Trace("no accessory server");
}
void CallStatusRequest(A* a) {
    if (CM_ComMgr_SendBytesToResource(kCallResource, a, {0, CALL_STATUS_REQ}) != 0) Trace("no call server");
}
void LeaveMenus(A* a) {
    if (CM_ComMgr_SendBytesToResource(kMenuResource, a, {0, 0x06}) != 0) Trace("no menu server");
}

// ---- Settings ----

std::uint8_t Access(std::uint8_t kind, std::uint16_t record, void* data, std::uint16_t length) {
    // Records are addressed as offsets from KEYGUARD_SETTINGS_ITEM. The same data pointer serves
    // as source or target depending on the kind, and 0 means success.
    pmm_defrec_request r{KEYGUARD_SETTINGS_ITEM + record, 0, length, -1, data};
    return keyguard_settings_access(kind, &r);
}
void WriteRecord(std::uint16_t record, const void* data, std::uint16_t length) {
    if (Access(PMM_DEFREC_KIND_WRITE, record, const_cast<void*>(data), length) != 0) Trace("settings not written");
}
// Stored flag that the lock is on: Lock writes 1, Unlock and a lifting accessory write 0. Suspend
// by itself leaves it unchanged, so a lock suspended for a call is still stored as on.
void WriteActive(std::uint8_t value) { WriteRecord(KEYGUARD_RECORD_ACTIVE, &value, 1); }

// Turns two digit characters into a number, so '0', '7' gives 7. It does not check them; the
// callers pass digits produced by ReadDelay or keyguard_delay_validate.
std::uint8_t Digit2(const ucs2_char* d) {
    return static_cast<std::uint8_t>((d[0] - '0') * 10 + (d[1] - '0'));
}

// Splits the delay into runs the 16-bit timer can hold. 3:20 is one run of 200 * 200 = 40000
// ticks, while 5:59 would need 71800 and not fit. For 12:30 the first run is KEYGUARD_TICKS_RUN;
// TimerEvent then takes 5 minutes off per run, 12 to 7 to 2, and the last run is 2:30, or 30000
// ticks.
void ComputeAutoTicks(A* a) {
    a->remaining_minutes = a->minutes;
    if (a->minutes < 5) {
        a->long_delay = 0;
        a->auto_ticks = static_cast<std::uint16_t>(keyguard_delay_ticks(a->minutes, a->seconds));
    } else {
        a->long_delay = 1;
        a->auto_ticks = KEYGUARD_TICKS_RUN;
    }
}

void ReadDelay(A* a) {
    std::uint8_t bytes[KEYGUARD_DELAY_BYTES] = {};
    std::uint8_t m = 0, s = 0;
    if (Access(PMM_DEFREC_KIND_READ, KEYGUARD_RECORD_DELAY, bytes, KEYGUARD_DELAY_BYTES) == 0 &&
        keyguard_delay_decode(bytes, KEYGUARD_DELAY_BYTES, &m, &s)) {
        a->minutes = m;
        a->seconds = s;
        // The digits are built again from the values instead of copied, because the record may
        // hold a single digit and a zero byte: '5', 0, '3', '0' becomes "0530", the four-digit
        // form that the editor and WriteDelay use.
        const ucs2_char digits[5] = {static_cast<ucs2_char>('0' + m / 10), static_cast<ucs2_char>('0' + m % 10),
                                     static_cast<ucs2_char>('0' + s / 10), static_cast<ucs2_char>('0' + s % 10), 0};
        std::memcpy(a->stored_digits, digits, sizeof digits);
        std::memcpy(a->display_digits, digits, sizeof digits);
        ComputeAutoTicks(a);
        return;
    }
    // A record that can't be read or decoded gives 01:00, with the fields set as ComputeAutoTicks
    // would set them: 60 * 200 = 12000 ticks in one run. The stored record itself is not changed.
    const ucs2_char fallback[5] = {'0', '1', '0', '0', 0};
    std::memcpy(a->stored_digits, fallback, sizeof fallback);
    std::memcpy(a->display_digits, fallback, sizeof fallback);
    a->minutes = 1;
    a->seconds = 0;
    a->long_delay = 0;
    a->auto_ticks = 12000;
    a->remaining_minutes = 1;
}
void ReadAuto(A* a) {
    std::uint8_t v = 0;
    // Only a successful read of exactly 1 turns the automatic keyguard on; a failed read or
    // another value means off.
    a->auto_on = Access(PMM_DEFREC_KIND_READ, KEYGUARD_RECORD_AUTO, &v, 1) == 0 && v == 1 ? 1 : 0;
}
void WriteAuto(A* a) { WriteRecord(KEYGUARD_RECORD_AUTO, &a->auto_on, 1); }
void WriteDelay(A* a) {
    std::uint8_t bytes[KEYGUARD_DELAY_BYTES];
    // Each character is narrowed to one byte, which loses nothing because stored_digits holds only
    // '0' to '9'. The closing zero is not written.
    for (unsigned i = 0; i < KEYGUARD_DELAY_BYTES; ++i) bytes[i] = static_cast<std::uint8_t>(a->stored_digits[i]);
    WriteRecord(KEYGUARD_RECORD_DELAY, bytes, KEYGUARD_DELAY_BYTES);
}

// ---- Menu ----

void MenuUpdate(A* a) {
    // Brings the menu in line with auto_on, so auto_on must be set before the call. The first
    // message names the current choice, with the item number split high byte first; the second
    // gives the automatic keyguard item its subtitle.
    a->auto_subtitle = TEXT_ID(a->auto_on ? KEYGUARD_TXT_AUTO_ON : KEYGUARD_TXT_AUTO_OFF);
    const std::uint16_t current = a->auto_on ? KEYGUARD_ITEM_ON : KEYGUARD_ITEM_OFF;
    if (CM_ComMgr_SendBytesToResource(kMenuResource, &g_app,
                                      {0, MENU_REQ_CURRENT, static_cast<std::uint8_t>(current >> 8),
                                       static_cast<std::uint8_t>(current), 0x07, 0x4A, 0, 0}) != 0)
        Trace("no menu server");
    // If no block can be had, the first message has already gone and only the subtitle stays as it
    // was.
    std::uint8_t* m = CM_KMFMes_Alloc(sizeof(MENU_ITEM_VALUE_REQ));
    if (!m) return;
    std::memset(m, 0, sizeof(MENU_ITEM_VALUE_REQ));
    auto* r = reinterpret_cast<MENU_ITEM_VALUE_REQ*>(m);
    r->id = MENU_REQ_ITEM_VALUE;
    r->item[0] = static_cast<std::uint8_t>(KEYGUARD_ITEM_AUTO >> 8);
    r->item[1] = static_cast<std::uint8_t>(KEYGUARD_ITEM_AUTO);
    r->slot = 2;
    r->value = ooc_ptr(a->auto_subtitle);
    r->value_type = 1;
    if (CM_ComMgr_SendToResource(kMenuResource, &g_app, m) != 0) Trace("no menu server");
}

// ---- Key history ----

void ClearHistory(A* a) {
    // Empties the editor's text along with the key history. The array has one element more than
    // KEYGUARD_HISTORY, and that last one stays 0 as the end mark.
    if (void* e = EditorApp_object()) ooc_send(e, EDITOR_CLEAR_TEXT, 0, 0, 0);
    for (unsigned i = 0; i < KEYGUARD_HISTORY; ++i) a->history[i] = KEYGUARD_KEY_NONE;
    a->history[KEYGUARD_HISTORY] = 0;
    a->last_key = KEYGUARD_KEY_NONE;
}
// Drops the oldest key and leaves a gap in the newest place: with "112" at the end, the history
// then ends in 1, 1, 2, no key. Digits typed before and after the gap are no longer next to each
// other.
void ShiftHistory(A* a) {
    for (unsigned i = 0; i + 1 < KEYGUARD_HISTORY; ++i) a->history[i] = a->history[i + 1];
    a->history[KEYGUARD_HISTORY - 1] = KEYGUARD_KEY_NONE;
    a->history[KEYGUARD_HISTORY] = 0;
}
// Runs each time the locked state times out, so old digits move out one place at a time. The
// timeout stays at KEYGUARD_TICKS_AGED until BackToLocked puts the normal one back.
void AgeHistory(A* a) {
    ShiftHistory(a);
    a->locked_timeout = KEYGUARD_TICKS_AGED;
}
void AppendKey(A* a) {
    // The end key and 0 take a place in the history but count as no key; a real 0 would look like
    // the end mark. This changes last_key itself, so anything that needs the original key must
    // read it first, as ShowHint does.
    if (a->last_key == KEYGUARD_KEY_END || a->last_key == 0) a->last_key = KEYGUARD_KEY_NONE;
    for (unsigned i = 0; i + 1 < KEYGUARD_HISTORY; ++i) a->history[i] = a->history[i + 1];
    a->history[KEYGUARD_HISTORY - 1] = a->last_key;
    a->history[KEYGUARD_HISTORY] = 0;
}
// Wipes the typed keys and the emergency digits when the lock is given up. The next Lock fills the
// history with the no-key value through ClearHistory.
void FreeHeld(A* a) {
    std::memset(a->history, 0, sizeof a->history);
    std::memset(a->digits, 0, sizeof a->digits);
}

// The last six keys to the call server, which decides whether they end in
// an emergency number.
void SendEmergencyCheck(A* a) {
    ucs2_char keys[KEYGUARD_HISTORY];
    for (unsigned i = 0; i < KEYGUARD_HISTORY; ++i) keys[i] = a->history[i];
    CallMsgEmergencyCheck check{0, CALL_EMERGENCY_CHECK_REQ, KEYGUARD_HISTORY, keys, 1};
    std::uint8_t* m = call_msg_pack1(0, &check);
    if (!m) return Trace("no emergency check");
    if (CM_ComMgr_SendToResource(kCallResource, a, m) != 0) Trace("no call server");
}

// ---- Alert check ----

void AlertKind(A* a, const std::uint8_t* d) {
    // Later tests win over earlier ones: byte 37 outranks byte 39, which outranks byte 36. With
    // bytes 36 and 37 both set the kind is 0; with none of the three it is 3.
    a->alert_kind = 3;
    if (d[36]) a->alert_kind = 2;
    if (d[39]) a->alert_kind = 1;
    if (d[37]) a->alert_kind = 0;
}
// 1 the lock may return, 2 it waits.
std::uint8_t AlertCheck(A* a) {
    // Judges the context kept in `display`, not `current_display`, so a new context must be copied
    // over before the call. Kinds 0 and 2 answer 1 and clear the released mark; kinds 1 and 3
    // answer 2.
    AlertKind(a, a->display);
    if (a->released == 1 && a->alert_kind == 1) return 2;
    if (a->alert_kind == 0 || a->alert_kind == 2) {
        a->released = 0;
        return 1;
    }
    return 2;
}

// ---- Procedures ----

void EnterLockedNote(A* a) {
    a->state = KG_LOCKED_NOTE;
    StartTimer(a, KEYGUARD_TICKS_NOTE, KG_LOCKED_NOTE);
}
// Entered again after each timeout, indication or ended sub-flow. The timer starts afresh each
// time with locked_timeout, normal or aged, but the panel is only asked for when the lock does not
// own it already.
void EnterLocked(A* a) {
    a->state = KG_LOCKED;
    StartTimer(a, a->locked_timeout, KG_LOCKED);
    if (a->panel_owner != KG_LOCKED) OpenPanel(a, SM_REQUEST_OPEN_ANEW, KG_LOCKED, &keyguard_lock_panel);
}
void EnterAlertRelease(A* a) {
    a->state = KG_ALERT_RELEASE;
    StartTimer(a, KEYGUARD_TICKS_RELEASE, KG_ALERT_RELEASE);
    // The released, suspended and armed states show the same panel definition; the owner is what
    // tells them apart.
    if (a->panel_owner != KG_ALERT_RELEASE)
        OpenPanel(a, SM_REQUEST_OPEN_ANEW, KG_ALERT_RELEASE, &keyguard_unlocked_panel);
}
void EnterArmed(A* a) {
    a->state = KG_ARMED;
    // A running automatic count is left alone, so an event that merely confirms the armed state
    // does not lengthen the delay. A caller that wants the full delay again must stop the timer
    // first, as Restart does.
    if (a->timer_owner != KG_ARMED) StartTimer(a, a->auto_ticks, KG_ARMED);
    if (a->panel_owner != KG_ARMED) OpenPanel(a, SM_REQUEST_OPEN_ANEW, KG_ARMED, &keyguard_unlocked_panel);
    // Opens the settings items and the lock command to MessageIn, which sets this field to 0 while
    // it carries one of them out.
    a->settings_state = KG_ARMED;
}
// Starts no timer: the state ends only through a message or event, such as a call ending, a
// display change or the lock command.
void EnterSuspended(A* a) {
    a->state = KG_SUSPENDED;
    if (a->panel_owner != KG_SUSPENDED) OpenPanel(a, SM_REQUEST_OPEN_ANEW, KG_SUSPENDED, &keyguard_unlocked_panel);
    a->settings_state = KG_SUSPENDED;
}
void EnterHint(A* a) {
    a->state = KG_HINT;
    StartTimer(a, KEYGUARD_TICKS_NOTE, KG_HINT);
}
void EnterUnlockWindow(A* a) {
    a->state = KG_UNLOCK_WINDOW;
    StartTimer(a, KEYGUARD_TICKS_NOTE, KG_UNLOCK_WINDOW);
}
// The panel is requested on each entry without an owner check, since callers that were already in
// this state have released it. The digits must be in place before, because Opened puts them on the
// panel.
void EnterEmergency(A* a) {
    a->state = KG_EMERGENCY;
    StartTimer(a, KEYGUARD_TICKS_EMERGENCY, KG_EMERGENCY);
    OpenPanel(a, SM_REQUEST_OPEN, KG_EMERGENCY, &keyguard_emergency_panel);
}

// Each key typed while locked passes through here. The key joins the history, the call server is
// asked about it, and its answer in KG_EMERGENCY_CHECK leads either to the emergency panel or to
// the timed hint. With first_step false the navigation mark of the earlier hint is kept.
void ShowHint(A* a, bool first_step = true) {
    if (first_step) a->navigation = NavigationKey(a->last_key) ? 1 : 0;
    ShowHintNote(a);
    Push(a, kRpCheck);
    AppendKey(a);
    // The state is set before the request goes out, because MessageIn takes the answer in this
    // state only.
    a->state = KG_EMERGENCY_CHECK;
    SendEmergencyCheck(a);
}

// Expects kRpHeld on top, which LockFromHeld pushes. kRpLocked1 goes above it for the time of the
// note, and is popped when the note times out, closes or is interrupted.
void Lock(A* a) {
    Push(a, kRpLocked1);
    KeyguardOn(a);
    WriteActive(1);
    Indicator(a, true);
    ClearHistory(a);
    ShowLockedNote(a);
    EnterLockedNote(a);
}
void LockFromHeld(A* a) {
    Push(a, kRpHeld);
    Lock(a);
}
// Expects kRpUnlockedNote on top with kRpArmed below it; the end of the note pops both and returns
// to the armed state.
void Unlock(A* a) {
    Indicator(a, false);
    KeyguardOff(a);
    WriteActive(0);
    ShowUnlockedNote(a);
    a->state = KG_UNLOCKED_NOTE;
    StartTimer(a, KEYGUARD_TICKS_NOTE, KG_UNLOCKED_NOTE);
}
void Suspend(A* a) {
    // Swaps kRpHeld for kRpSuspended. The caller must first have popped the point of any sub-flow
    // above kRpHeld; otherwise the check fails and nothing below runs.
    if (!PopIs(a, kRpHeld)) return;
    FreeHeld(a);
    Push(a, kRpSuspended);
    KeyguardOff(a);
    Indicator(a, false);
    EnterSuspended(a);
}
void ReleaseAndSuspend(A* a) {
    ClosePanel(a);
    Suspend(a);
}
// First step of a lock by command or by the automatic keyguard. The accessory's answer sets
// accessory_flag before the lock goes on, and RelockCheck's answer is judged by that flag later.
void LockCheck(A* a) {
    a->state = KG_LOCK_ACCESSORY;
    AccessoryRequest(a);
}
void RelockCheck(A* a) {
    a->state = KG_RELOCK_ACCESSORY;
    AccessoryRequest(a);
}
void CallCheck(A* a) {
    a->state = KG_CALL_CHECK;
    CallStatusRequest(a);
}
void AlertGate(A* a) {
    // While the alert lasts, both return points stay on the stack, and DisplayEvent calls this
    // again for each new display context.
    if (AlertCheck(a) == 2) {
        a->state = KG_LOCK_PENDING;
        return;
    }
    // The points come off in the reverse order of their pushing: kRpRelockPending, then
    // kRpSuspended. That leaves the stack as it was before the first lock, ready for LockFromHeld.
    if (!PopIs(a, kRpRelockPending)) return;
    if (!PopIs(a, kRpSuspended)) return;
    LockFromHeld(a);
}
// The caller must have set last_key, since ShowHint reads it both for the navigation mark and for
// the history.
void KeyWhileLocked(A* a) {
    ClosePanel(a);
    Push(a, kRpLocked);
    ShowHint(a);
}
// Restores the normal timeout after a flow with keys in it. Paths that call EnterLocked directly
// keep the timeout as it was, aged or not.
void BackToLocked(A* a) {
    a->locked_timeout = KEYGUARD_TICKS_LOCKED;
    EnterLocked(a);
}

// Static because the dial event carries its address. The state stays KG_EMERGENCY after dialling,
// so a call that becomes active is met by LeaveForCall, which suspends the lock.
dial_request g_dial;
void DialEmergency(A* a) {
    g_dial = dial_request{nullptr, a->digits, DIAL_CALL_KIND_VOICE, 0, a};
    if (void* d = dial_gsm_common_find()) ooc_send(d, DIAL_COMMON_DIAL, ooc_ptr(&g_dial), 0, 0);
    else Trace("no dialler");
}
// Hands the emergency digits to the editor when a call or an alarm interrupts. It must come before
// Suspend, whose FreeHeld sets them to zero.
void DigitsToEditor(A* a) {
    if (void* e = EditorApp_object()) ooc_send(e, EDITOR_SET_TEXT, 0, ooc_ptr(a->digits), 0);
}

// The editor's fixed texts.
const ucs2_char kTemplate[] = {'M', 'M', ':', 'S', 'S', 0};
const ucs2_char kSeparators[] = {':', ',', '.', '-', ';', 0};
const ucs2_char kBlank[] = {'0', '0', ':', '0', '0', 0};
// This bound lies above the longest delay that can be stored. Entries from 60:01 to 60:59 are
// judged by keyguard_delay_validate, which answers 2 and gives 60:00 instead.
const ucs2_char kMaximum[] = {'6', '0', ':', '5', '9', 0};

void OpenDelayEditor(A* a) {
    // Splits the four digits into two strings, each with its own end mark: "0130" gives "01" and
    // "30", and so the start values 1 and 30. The source is display_digits, so after a refused
    // entry the editor opens with the corrected delay.
    a->delay_minutes[0] = a->display_digits[0];
    a->delay_minutes[1] = a->display_digits[1];
    a->delay_minutes[2] = 0;
    a->delay_seconds[0] = a->display_digits[2];
    a->delay_seconds[1] = a->display_digits[3];
    a->delay_seconds[2] = 0;
    // The block is kept while the editor is opened again after refused entries, and cleared for
    // each use; BackToArmed frees it.
    if (!a->editor_request) a->editor_request = SM_AllocZeroed<multipart_number_req>();
    multipart_number_req* r = a->editor_request;
    if (!r) return Trace("no editor request");
    std::memset(static_cast<void*>(r), 0, sizeof *r);
    r->texts = MultipartTexts{TEXT_ID(KEYGUARD_TXT_EDITOR_TITLE), TEXT_ID(KEYGUARD_TXT_EDITOR_PROMPT),
                              TEXT_ID(KEYGUARD_TXT_EDITOR_TEXT2), TEXT_ID(KEYGUARD_TXT_EDITOR_TEXT3)};
    r->templ = kTemplate;
    r->separators = kSeparators;
    r->blank = kBlank;
    r->minimum = kBlank;
    r->maximum = kMaximum;
    r->values[0] = Digit2(a->delay_minutes);
    r->values[1] = Digit2(a->delay_seconds);
    for (unsigned i = 2; i < MP_MAX_PARTS; ++i) r->values[i] = 0;
    r->check_mode = 2;
    a->editor = multipart_delegApplication_create(0, a);
    if (a->editor) ooc_send(a->editor, MULTIPART_DELEG_NUMBER_REQ, ooc_ptr(r), 0, 0);
    else Trace("no delay editor");
    a->state = KG_DELAY_EDITOR;
}

// Callers must have finished with editor_result, which is freed here. Only the state is set; the
// panel and the automatic count wait for the next event that goes through EnterArmed or Restart.
void BackToArmed(A* a) {
    if (!PopIs(a, kRpEditor)) return;
    SM_Free(a->editor_request);
    SM_Free(a->editor_result);
    MenuUpdate(a);
    ooc_send(a, KEYGUARD_EV_MENU_1, 0, 0, 0);
    a->state = KG_ARMED;
}

// ---- Triggers ----

void Trigger316(A* a) {
    // The settings must be read before the rest: MenuUpdate needs auto_on and EnterArmed needs
    // auto_ticks. When this runs again for a restore, a count already running goes on, and the new
    // delay applies from the next start of the timer.
    ReadDelay(a);
    ReadAuto(a);
    MenuUpdate(a);
    ooc_send(a, KEYGUARD_EV_MENU_1, 0, 0, 0);
    EnterArmed(a);
}

// Call activity with a call active, or an accessory that lifts the lock:
// the lock is suspended from the state it is in.
void LeaveForCall(A* a) {
    // Each case takes down its note and pops its own point, which brings kRpHeld to the top, where
    // Suspend expects it. From a hint, for example, kRpHeld, kRpLocked becomes kRpHeld and then
    // kRpSuspended.
    switch (a->state) {
        case KG_LOCKED_NOTE:
            RemoveLockedNote(a);
            if (PopIs(a, kRpLocked1)) Suspend(a);
            break;
        // The plain locked state has no point of its own, so only the panel has to go.
        case KG_LOCKED: ReleaseAndSuspend(a); break;
        case KG_HINT:
        case KG_HINT_NAV:
            RemoveHintNote(a);
            if (PopIs(a, kRpLocked)) Suspend(a);
            break;
        case KG_LOCK_PENDING:
            // The lock is already suspended here, with kRpSuspended lying below; taking off the
            // pending point is enough.
            if (PopIs(a, kRpRelockPending)) EnterSuspended(a);
            break;
        case KG_SUSPENDED: EnterSuspended(a); break;
        case KG_UNLOCK_WINDOW:
            RemoveStarNote(a);
            if (PopIs(a, kRpWindow)) Suspend(a);
            break;
        case KG_EMERGENCY:
            DigitsToEditor(a);
            if (PopIs(a, kRpEmergency)) Suspend(a);
            break;
        default: break;
    }
}
// The state entered again by its own procedure.
void Reenter(A* a) {
    // GiveWay has stopped the timer by now, so the state's own procedure must run to start it
    // again; without that the state would not time out. KG_HINT_NAV becomes a timed KG_HINT.
    switch (a->state) {
        case KG_LOCKED_NOTE: EnterLockedNote(a); break;
        case KG_LOCKED: EnterLocked(a); break;
        case KG_HINT:
        case KG_HINT_NAV: EnterHint(a); break;
        case KG_LOCK_PENDING: a->state = KG_LOCK_PENDING; break;
        case KG_SUSPENDED: EnterSuspended(a); break;
        case KG_UNLOCK_WINDOW: EnterUnlockWindow(a); break;
        case KG_EMERGENCY: EnterEmergency(a); break;
        default: break;
    }
}

void CallActivity(A* a) {
    if (a->call_active) return LeaveForCall(a);
    // With no call active any more, a suspended lock tries to return, starting with the accessory
    // question. Any other state just takes up where it was.
    if (a->state == KG_SUSPENDED) return RelockCheck(a);
    Reenter(a);
}

void AccessoryStatus(A* a) {
    if (AccessoryLifts(a->accessory_flags)) {
        WriteActive(0);
        if (a->state == KG_SUSPENDED) return EnterSuspended(a);
        return LeaveForCall(a);
    }
    // Remembers that an accessory which does not lift the lock was reported since locking. If a
    // lifting one comes later, this keeps the lock suspended when it would otherwise return.
    if (a->state != KG_SUSPENDED && a->state != KG_EMERGENCY) a->accessory_flag = 1;
    if (a->state == KG_SUSPENDED) {
        Push(a, kRpRelockCall);
        return CallCheck(a);
    }
    if (a->state == KG_EMERGENCY) return EnterEmergency(a);
    Reenter(a);
}

// Gives the full delay again. The timer must be stopped before EnterArmed, which would otherwise
// see the running count and leave it.
void Restart(A* a) {
    ComputeAutoTicks(a);
    StopTimer(a);
    EnterArmed(a);
}

// Brings the machine back to the plain locked state and notes the alarm. The lock is not lifted
// here; DisplayEvent does that when a display context with byte 28 set arrives while the note
// stands.
void Alarm(A* a) {
    switch (a->state) {
        case KG_LOCKED:
            a->alarm_pending = 1;
            EnterLocked(a);
            break;
        case KG_ALERT:
            // The lock is already lifted, so the mark is enough: the next display context starts
            // the release period again.
            a->alarm_pending = 1;
            break;
        case KG_HINT:
        case KG_HINT_NAV:
            RemoveHintNote(a);
            if (!PopIs(a, kRpLocked)) return;
            a->alarm_pending = 1;
            EnterLocked(a);
            break;
        case KG_UNLOCK_WINDOW:
            RemoveStarNote(a);
            if (!PopIs(a, kRpWindow)) return;
            a->alarm_pending = 1;
            EnterLocked(a);
            break;
        case KG_EMERGENCY:
            DigitsToEditor(a);
            if (!PopIs(a, kRpEmergency)) return;
            a->alarm_pending = 1;
            EnterLocked(a);
            break;
        default: break;
    }
}

void EnteredDelay(A* a) {
    const multipart_number_resp* r = a->editor_result;
    switch (r->status) {
        case MULTIPART_OK: {
            a->delay_values[0] = r->values[0];
            a->delay_values[1] = r->values[1];
            ucs2_char digits[5];
            const std::uint8_t v = keyguard_delay_validate(a->delay_values[0], a->delay_values[1], digits);
            // The corrected digits are shown whatever the result, but stored only when it is 0. So
            // 60:30 reopens the editor with 60:00 and 0:05 with 00:10, each with a warning, and
            // 12:75 with 12:59 without one.
            std::memcpy(a->display_digits, digits, sizeof digits);
            if (v == 0) {
                // The copy must come before WriteDelay, which writes the record from
                // stored_digits.
                std::memcpy(a->stored_digits, digits, sizeof digits);
                a->minutes = static_cast<std::uint8_t>(a->delay_values[0]);
                a->seconds = static_cast<std::uint8_t>(a->delay_values[1]);
                ComputeAutoTicks(a);
                WriteDelay(a);
                TextNote(a, &NOTE_NOTICE, KEYGUARD_TXT_DELAY_SET);
                // A valid delay is what turns the automatic keyguard on; choosing the menu item
                // only opens the editor, and leaving that without a value keeps auto_on as it was.
                a->auto_on = 1;
                WriteAuto(a);
                SM_MenuNotify(a, KEYGUARD_ITEM_AUTO);
                BackToArmed(a);
            } else if (v == 1) {
                OpenDelayEditor(a);
            } else {
                TextNote(a, &NOTE_WARNING, v == 2 ? KEYGUARD_TXT_TOO_LONG : KEYGUARD_TXT_TOO_SHORT);
                OpenDelayEditor(a);
            }
            break;
        }
        case MULTIPART_EXIT:
            LeaveMenus(a);
            BackToArmed(a);
            break;
        case MULTIPART_BACK:
            SM_MenuNotify(a, a->auto_on ? KEYGUARD_ITEM_ON : KEYGUARD_ITEM_OFF);
            BackToArmed(a);
            break;
        default: OpenDelayEditor(a); break;
    }
}

// ---- Event handlers ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Of(o);
    // The class pointer is saved across the memset, as the object needs it for event dispatch. The
    // parent's constructor runs after the clearing, so what it sets up is kept.
    const OocClass* cls = a->base.base.cls;
    std::memset(static_cast<void*>(a), 0, sizeof *a);
    a->base.base.cls = cls;
    ooc_send_super(&keyguardApplication_Class, o, id, a1, a2, a3);
    a->state = KG_CREATED;
    a->stack = SM_StateStackN<5>{};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t kLocal[] = {DialCommonDone, 0};
    static const std::uint16_t kIndications[] = {0xFFFF,
                                                 KEYGUARD_KEY_ACCESSORY_HW,
                                                 KEYGUARD_KEY_ACCESSORY,
                                                 KEYGUARD_KEY_ALARM,
                                                 KEYGUARD_KEY_DISPLAY,
                                                 KEYGUARD_KEY_RESTORED,
                                                 KEYGUARD_KEY_HELP,
                                                 KEYGUARD_KEY_CALL_ACTIVITY,
                                                 0};
    // Two lists, each ended by 0, in a table ended by null. They are static because their
    // addresses are passed on and must stay valid after the constructor returns.
    static const std::uint16_t* const kSubscriptions[] = {kLocal, kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    a->last_key = KEYGUARD_KEY_NONE;
    a->locked_timeout = KEYGUARD_TICKS_LOCKED;
    a->timer = CM_Timer_Create(0, 1, o);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Trigger316(Of(o));
    return 0;
}

// The display context kept for the alert check, of at least 40 bytes.
bool KeepDisplay(std::uint8_t* to, const std::uint8_t* p, std::uint32_t n) {
    // Byte 39 is the highest one the checks read, hence the limit of 40. Clearing first keeps
    // bytes of an earlier, longer context from showing through behind a shorter one.
    if (n < 40) return false;
    std::memset(to, 0, KEYGUARD_DISPLAY_BYTES);
    std::memcpy(to, p, n < KEYGUARD_DISPLAY_BYTES ? n : KEYGUARD_DISPLAY_BYTES);
    return true;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Of(o);
    const auto* p = reinterpret_cast<const std::uint8_t*>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    // A missing message counts as length 0, so the length test in each case that reads the payload
    // also keeps p from being read when it is null.
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    switch (key) {
        case KEYGUARD_KEY_CALL_ACTIVITY:
            // Only the low four bits count: 0x21 means a call is active, 0x12 does not.
            if (n >= 3) ooc_send(o, KEYGUARD_EV_CALL, (p[2] & 0x0F) == 1 ? 1 : 0, 0, 0);
            break;
        case KEYGUARD_KEY_CALL_STATUS:
            // A late answer is dropped when the state has moved on. The popped point tells which
            // flow had asked: kRpRelockCall for a suspended lock that wants to return, kRpAutoCall
            // for the automatic keyguard.
            if (n >= 3 && a->state == KG_CALL_CHECK) {
                a->calls = p[2];
                const std::uint16_t point = Pop(a);
                if (a->calls == 0) {
                    if (point == kRpRelockCall) {
                        // kRpSuspended still lies below, so this push gives AlertGate the two
                        // points it pops when the lock may return.
                        Push(a, kRpRelockPending);
                        AlertGate(a);
                    } else if (point == kRpAutoCall && PopIs(a, kRpAutoLock)) {
                        a->settings_state = 0;
                        // Automatic locking now joins the path of the lock command: kRpArmed marks
                        // where unlocking returns to, and the accessory is asked once more so that
                        // accessory_flag is set.
                        Push(a, kRpArmed);
                        LockCheck(a);
                    }
                } else if (point == kRpRelockCall) {
                    EnterSuspended(a);
                } else if (point == kRpAutoCall && PopIs(a, kRpAutoLock)) {
                    EnterArmed(a);
                }
            }
            break;
        case KEYGUARD_KEY_EMERGENCY:
            if (n >= 4 && a->state == KG_EMERGENCY_CHECK) {
                const bool match = p[2] != 0;
                if (match) {
                    // The number is the history's last keys; never more
                    // than the history holds.
                    unsigned count = p[3];
                    if (count > KEYGUARD_HISTORY) count = KEYGUARD_HISTORY;
                    // With a count of 3 these are the last three history places, oldest first, and
                    // digits[3] becomes the end mark.
                    for (unsigned i = 0; i < count; ++i) a->digits[i] = a->history[KEYGUARD_HISTORY - count + i];
                    a->digits[count] = 0;
                }
                if (!PopIs(a, kRpCheck)) break;
                if (match) {
                    RemoveHintNote(a);
                    // kRpEmergency takes the place of kRpLocked, so the stack keeps its depth with
                    // kRpHeld still below.
                    if (!PopIs(a, kRpLocked)) break;
                    Push(a, kRpEmergency);
                    EnterEmergency(a);
                } else {
                    EnterHint(a);
                }
            }
            break;
        case KEYGUARD_KEY_DISPLAY:
            if (n >= 40) {
                // The context goes into current_display first; DisplayEvent copies it to `display`
                // in the branch for the state it finds.
                KeepDisplay(a->current_display, p, n);
                ooc_send(o, KEYGUARD_EV_DISPLAY, 0, 0, 0);
            }
            break;
        case KEYGUARD_KEY_ALARM: ooc_send(o, KEYGUARD_EV_ALARM, 0, 0, 0); break;
        case KEYGUARD_KEY_MENU_SELECTED: {
            if (n < 5) break;
            const auto item = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
            if (item == 0 && p[4] == 0) {
                if (a->settings_state == KG_SUSPENDED) {
                    // Lock command while suspended.
                    a->settings_state = 0;
                    // A lock commanded by hand counts as made with the accessory as it is, so a
                    // lifting accessory does not hold this lock back when it later wants to
                    // return.
                    a->accessory_flag = 0;
                    if (PopIs(a, kRpSuspended)) LockFromHeld(a);
                } else if (a->settings_state == KG_ARMED) {
                    StopTimer(a);
                    // Closes the menu commands until EnterArmed or EnterSuspended opens them
                    // again, so a second selection can't start the flow twice.
                    a->settings_state = 0;
                    Push(a, kRpArmed);
                    LockCheck(a);
                }
            } else if (item == KEYGUARD_ITEM_ON && p[4] == 3 && a->settings_state == KG_ARMED) {
                StopTimer(a);
                a->settings_state = 0;
                // Read again so that the editor starts from the stored delay and not from digits
                // left by a refused entry.
                ReadDelay(a);
                ReadAuto(a);
                Push(a, kRpEditor);
                OpenDelayEditor(a);
            } else if (item == KEYGUARD_ITEM_OFF && p[4] == 3 && a->settings_state == KG_ARMED) {
                StopTimer(a);
                a->auto_on = 0;
                a->settings_state = 0;
                WriteAuto(a);
                TextNote(a, &NOTE_NOTICE, KEYGUARD_TXT_AUTO_OFF_NOTE);
                SM_MenuNotify(a, KEYGUARD_ITEM_AUTO);
                MenuUpdate(a);
                ooc_send(o, KEYGUARD_EV_MENU_1, 0, 0, 0);
                a->state = KG_ARMED;
            }
            break;
        }
        case KEYGUARD_KEY_MENU_1:
            if (n >= 6 && p[5] == 1) ooc_send(o, KEYGUARD_EV_MENU_1, p[2] << 8 | p[3], 0, 0);
            break;
        case KEYGUARD_KEY_MENU_2:
            if (n >= 6) ooc_send(o, KEYGUARD_EV_MENU_2, p[2] << 8 | p[3], p[5], 0);
            break;
        case KEYGUARD_KEY_ACCESSORY_ANSWER:
            if (n < 3) break;
            a->accessory_flags = p[2];
            if (a->state == KG_RELOCK_ACCESSORY) {
                // A lifting accessory keeps the lock suspended only if it came after locking. With
                // the flag at 0 the lock was made while such an accessory was already there, and
                // the return goes on to the call check.
                if (AccessoryLifts(a->accessory_flags) && a->accessory_flag == 1) {
                    EnterSuspended(a);
                } else {
                    Push(a, kRpRelockCall);
                    CallCheck(a);
                }
            } else if (a->state == KG_LOCK_ACCESSORY) {
                a->accessory_flag = AccessoryLifts(a->accessory_flags) ? 0 : 1;
                LockFromHeld(a);
            } else if (a->state == KG_AUTO_ACCESSORY) {
                // Automatic locking is stricter than AccessoryLifts: any of these bits stops it. A
                // value of 0x04 lifts no lock, yet it sends the machine back to the armed state
                // here.
                if (a->accessory_flags & 0xCC) {
                    if (PopIs(a, kRpAutoLock)) EnterArmed(a);
                } else {
                    Push(a, kRpAutoCall);
                    CallCheck(a);
                }
            }
            break;
        case KEYGUARD_KEY_ACCESSORY:
            if (n >= 3) ooc_send(o, KEYGUARD_EV_ACCESSORY, p[2], 0, 0);
            break;
        case KEYGUARD_KEY_ACCESSORY_HW:
            if (n >= 3) ooc_send(o, KEYGUARD_EV_ACCESSORY_HW, p[2], 0, 0);
            break;
        case KEYGUARD_KEY_HELP: ooc_send(o, KEYGUARD_EV_HELP, 0, 0, 0); break;
        case KEYGUARD_KEY_RESTORED: ooc_send(o, KEYGUARD_EV_RESTORED, 0, 0, 0); break;
        default: break;
    }
    return ooc_send_super(&keyguardApplication_Class, o, id, a1, a2, a3);
}

// An event that interrupts the lock: the emergency panel closes and the
// timers of the states in `stopping` stop; the states in `passing` take the
// event as they are. False when the state takes no such event.
bool GiveWay(A* a, std::initializer_list<std::uint8_t> stopping, std::initializer_list<std::uint8_t> passing) {
    // The emergency state is taken whatever the lists say. After true the timer is stopped for the
    // states that had one, so the caller must enter a state again or leave it.
    if (a->state == KG_EMERGENCY) {
        StopTimer(a);
        ReleasePanel(a);
        return true;
    }
    for (std::uint8_t s : stopping) {
        if (a->state == s) {
            StopTimer(a);
            return true;
        }
    }
    for (std::uint8_t s : passing) {
        if (a->state == s) return true;
    }
    return false;
}

OocWord CallEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Of(o);
    a->call_active = static_cast<std::uint8_t>(a1);
    if (!GiveWay(a, {KG_LOCKED_NOTE, KG_LOCKED, KG_HINT, KG_UNLOCK_WINDOW}, {KG_HINT_NAV, KG_LOCK_PENDING, KG_SUSPENDED}))
        return 0;
    CallActivity(a);
    return 0;
}

OocWord HelpEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Of(o);
    // KG_HINT_NAV is not listed, unlike for calls and accessories, so this event leaves a hint
    // held by navigation keys alone.
    if (!GiveWay(a, {KG_LOCKED_NOTE, KG_LOCKED, KG_HINT, KG_UNLOCK_WINDOW}, {KG_LOCK_PENDING, KG_SUSPENDED})) return 0;
    Reenter(a);
    return 0;
}

OocWord AccessoryEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Of(o);
    if (a->state == KG_ARMED) {
        // Activity: the automatic count begins again.
        a->auto_allowed = 1;
        Restart(a);
        return 0;
    }
    a->accessory_flags = static_cast<std::uint8_t>(a1);
    if (!GiveWay(a, {KG_LOCKED_NOTE, KG_LOCKED, KG_HINT, KG_UNLOCK_WINDOW}, {KG_HINT_NAV, KG_LOCK_PENDING, KG_SUSPENDED}))
        return 0;
    AccessoryStatus(a);
    return 0;
}

OocWord AlarmEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Of(o);
    // An alarm during the locked note, a pending lock or a suspension is not noted.
    if (!GiveWay(a, {KG_LOCKED, KG_HINT, KG_UNLOCK_WINDOW}, {KG_ALERT, KG_HINT_NAV})) return 0;
    Alarm(a);
    return 0;
}

OocWord DisplayEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Of(o);
    const std::uint8_t* d = a->current_display;
    switch (a->state) {
        case KG_LOCKED:
            StopTimer(a);
            std::memcpy(a->display, d, KEYGUARD_DISPLAY_BYTES);
            // Needs both the earlier alarm and a context with byte 28 set; other contexts only
            // enter the locked state again, which restarts the timer stopped above.
            if (a->alarm_pending == 1 && d[28]) {
                a->alarm_pending = 0;
                ClosePanel(a);
                // Stays on top of kRpHeld while the alert is shown. KG_ALERT pops it when the lock
                // returns.
                Push(a, kRpAlert);
                Indicator(a, false);
                KeyguardOff(a);
                EnterAlertRelease(a);
            } else {
                EnterLocked(a);
            }
            break;
        case KG_ALERT_RELEASE:
            StopTimer(a);
            std::memcpy(a->display, d, KEYGUARD_DISPLAY_BYTES);
            // Only once the context allows the lock's return does the state become KG_ALERT; until
            // then each context starts the release time again. The timer running out leads there
            // too.
            if (AlertCheck(a) == 1) a->state = KG_ALERT;
            else EnterAlertRelease(a);
            break;
        case KG_ALERT:
            std::memcpy(a->display, d, KEYGUARD_DISPLAY_BYTES);
            if (a->alarm_pending == 1) {
                a->alarm_pending = 0;
                EnterAlertRelease(a);
            } else if (AlertCheck(a) == 1) {
                Indicator(a, true);
                ClosePanel(a);
                if (PopIs(a, kRpAlert)) EnterLocked(a);
            } else {
                a->state = KG_ALERT;
            }
            break;
        case KG_LOCK_PENDING:
            std::memcpy(a->display, d, KEYGUARD_DISPLAY_BYTES);
            AlertGate(a);
            break;
        case KG_SUSPENDED:
            std::memcpy(a->display, d, KEYGUARD_DISPLAY_BYTES);
            AlertKind(a, d);
            // Byte 36 starts the checks for returning to the lock; without it the suspension goes
            // on.
            if (d[36]) RelockCheck(a);
            else EnterSuspended(a);
            break;
        case KG_ARMED:
            std::memcpy(a->display, d, KEYGUARD_DISPLAY_BYTES);
            // The order of these tests matters, since several bytes may be set. Byte 38 comes
            // first and only pauses: the timer keeps running, and TimerEvent treats
            // KG_ARMED_PAUSED like KG_ARMED.
            if (d[38]) {
                a->idle_seen = 0;
                a->state = KG_ARMED_PAUSED;
            } else if (d[37]) {
                a->idle_seen = 1;
                a->auto_allowed = 1;
                Restart(a);
            } else if (!d[22]) {
                // Without byte 22 the count still runs, but auto_allowed at 0 keeps its end from
                // locking.
                a->idle_seen = 0;
                a->auto_allowed = 0;
                Restart(a);
            } else if (!d[36] || a->idle_seen == 1) {
                // Byte 36 is missing or was already acted on, so the running count goes on.
                // Restarting here would let repeated contexts put the lock off again and again.
                EnterArmed(a);
            } else {
                a->idle_seen = 1;
                a->auto_allowed = 1;
                Restart(a);
            }
            break;
        default:
            // The other states do not react, but they keep the context, so that a later AlertCheck
            // judges the latest one.
            std::memcpy(a->display, d, KEYGUARD_DISPLAY_BYTES);
            AlertKind(a, d);
            break;
    }
    return 0;
}

OocWord AccessoryHwEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Of(o);
    if (a->state != KG_EMERGENCY) return 0;
    StopTimer(a);
    ReleasePanel(a);
    a->accessory_hw_flags = static_cast<std::uint8_t>(a1);
    // Bit 0x40 clear dials the shown number, as 0x01 does; with the bit set, as in 0x41, the panel
    // released above is opened again.
    if (!(a->accessory_hw_flags & 0x40)) DialEmergency(a);
    else EnterEmergency(a);
    return 0;
}

OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord EditorResult(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Of(o);
    if (a->state != KG_DELAY_EDITOR) return 0;
    a->editor = nullptr;
    const auto* r = ooc_as<const multipart_number_resp>(a1);
    if (!r) return 0;
    if (!a->editor_result) a->editor_result = SM_AllocZeroed<multipart_number_resp>();
    if (!a->editor_result) return 0;
    // The result is copied to a block of the application's own, kept until BackToArmed. The test
    // avoids copying a block onto itself, which memcpy does not allow.
    if (a->editor_result != r) std::memcpy(a->editor_result, r, sizeof *r);
    EnteredDelay(a);
    return 0;
}

OocWord RestoredEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Of(o);
    if (a->state == KG_ARMED) Trigger316(a);
    return 0;
}

OocWord TimerEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Of(o);
    if (static_cast<std::uint32_t>(a1) != a->timer) return 0;
    const std::uint8_t owner = a->timer_owner;
    switch (owner) {
        case KG_LOCKED_NOTE:
            StopTimer(a);
            RemoveLockedNote(a);
            if (PopIs(a, kRpLocked1)) BackToLocked(a);
            break;
        case KG_LOCKED:
            StopTimer(a);
            // Must come before EnterLocked, because it sets the aged timeout the timer is then
            // started with.
            AgeHistory(a);
            EnterLocked(a);
            break;
        case KG_ALERT_RELEASE:
            StopTimer(a);
            a->state = KG_ALERT;
            break;
        case KG_UNLOCKED_NOTE:
            StopTimer(a);
            RemoveUnlockedNote(a);
            // The two points come off in this order, and the second is popped only if the first
            // one matched.
            if (PopIs(a, kRpUnlockedNote) && PopIs(a, kRpArmed)) EnterArmed(a);
            break;
        case KG_HINT:
            StopTimer(a);
            a->navigation = 0;
            RemoveHintNote(a);
            if (PopIs(a, kRpLocked)) BackToLocked(a);
            break;
        case KG_UNLOCK_WINDOW:
            StopTimer(a);
            RemoveStarNote(a);
            if (PopIs(a, kRpWindow)) EnterLocked(a);
            break;
        case KG_EMERGENCY:
            StopTimer(a);
            ReleasePanel(a);
            // After the emergency panel has timed out the history is emptied, so the next key
            // starts without the old digits.
            ClearHistory(a);
            if (PopIs(a, kRpEmergency)) BackToLocked(a);
            break;
        case KG_ARMED:
            if (a->long_delay) {
                // One run of a long delay is over. Once fewer than 5 minutes remain, the seconds
                // are added to the last run: 2 minutes left of 12:30 makes (2 * 60 + 30) * 200 =
                // 30000 ticks.
                a->remaining_minutes = static_cast<std::uint8_t>(a->remaining_minutes - 5);
                if (a->remaining_minutes < 5) {
                    a->long_delay = 0;
                    a->auto_ticks =
                        static_cast<std::uint16_t>(keyguard_delay_ticks(a->remaining_minutes, a->seconds));
                } else {
                    a->auto_ticks = KEYGUARD_TICKS_RUN;
                }
                StopTimer(a);
                if (a->state == KG_ARMED || a->state == KG_ARMED_PAUSED) EnterArmed(a);
                else StartTimer(a, a->auto_ticks, KG_ARMED);
            } else {
                // The whole delay has passed; the fields are set back to the full delay for the
                // next count.
                ComputeAutoTicks(a);
                if (a->auto_allowed == 1 && a->auto_on == 1 && (a->state == KG_ARMED || a->state == KG_ARMED_PAUSED)) {
                    LeaveMenus(a);
                    // Start of automatic locking: the accessory answers first, then the call
                    // server. kRpAutoLock stays below both questions, and a refusal from either
                    // pops it and returns to the armed state.
                    Push(a, kRpAutoLock);
                    a->state = KG_AUTO_ACCESSORY;
                    AccessoryRequest(a);
                } else if (a->state == KG_ARMED || a->state == KG_ARMED_PAUSED) {
                    EnterArmed(a);
                }
            }
            break;
        default: break;
    }
    return 0;
}

// A key notification's key (data: the key code at offset 2).
std::uint16_t NotifiedKey(OocWord data) {
    const auto* d = ooc_as<const KeyguardKeyData>(data);
    return d ? d->key : KEYGUARD_KEY_NONE;
}

void KeyNotification(A* a, OocWord data) {
    a->key_data = ooc_as<const KeyguardKeyData>(data);
    switch (a->state) {
        case KG_LOCKED_NOTE:
            StopTimer(a);
            a->last_key = NotifiedKey(data);
            RemoveLockedNote(a);
            // A note must be gone before the next step may show its own. The key waits in
            // last_key, and the note-closed notification carries on from this intermediate state
            // with ShowHint.
            a->state = KG_LOCKED_NOTE_CLOSING;
            break;
        case KG_LOCKED:
            StopTimer(a);
            a->last_key = NotifiedKey(data);
            KeyWhileLocked(a);
            break;
        case KG_HINT:
            StopTimer(a);
            a->last_key = NotifiedKey(data);
            // A hint raised by a navigation key stays up while further navigation keys arrive. The
            // new state has no timer; KEYGUARD_NTF_HINT_NAV turns it back into a timed hint.
            if (a->navigation == 1 && (NavigationKey(a->last_key) || a->last_key == KEYGUARD_KEY_NONE)) {
                a->state = KG_HINT_NAV;
            } else {
                RemoveHintNote(a);
                a->state = KG_HINT_KEY;
            }
            break;
        case KG_UNLOCK_WINDOW:
            StopTimer(a);
            a->last_key = NotifiedKey(data);
            RemoveStarNote(a);
            if (a->last_key == '*') {
                // The star ends the lock for good: the window's point and kRpHeld both go, leaving
                // kRpArmed for the unlocked note to return to.
                if (!PopIs(a, kRpWindow) || !PopIs(a, kRpHeld)) break;
                FreeHeld(a);
                Push(a, kRpUnlockedNote);
                Unlock(a);
            } else {
                a->state = KG_UNLOCK_FAILED;
            }
            break;
        case KG_EMERGENCY:
            StopTimer(a);
            ReleasePanel(a);
            a->last_key = NotifiedKey(data);
            if (a->last_key == KEYGUARD_KEY_SEND) {
                DialEmergency(a);
            } else if (PopIs(a, kRpEmergency)) {
                // Any other key counts as more typing. The history is kept, so the new key is
                // checked together with the digits already there.
                Push(a, kRpLocked);
                ShowHint(a);
            }
            break;
        default: break;
    }
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    A* a = Of(o);
    const auto code = static_cast<std::uint16_t>(a1);
    // The state on entry, so the tests below are not affected by changes made while the
    // notification is handled.
    const std::uint8_t s = a->state;
    switch (code) {
        case KEYGUARD_NTF_NOTE_CLOSED:
            switch (s) {
                case KG_LOCKED_NOTE:
                    StopTimer(a);
                    if (PopIs(a, kRpLocked1)) BackToLocked(a);
                    break;
                case KG_LOCKED_NOTE_CLOSING:
                    if (PopIs(a, kRpLocked1)) {
                        Push(a, kRpLocked);
                        ShowHint(a);
                    }
                    break;
                case KG_HINT:
                    // KG_HINT has a running timer to stop and KG_HINT_NAV has not; the rest is the
                    // same for both.
                    StopTimer(a);
                    [[fallthrough]];
                case KG_HINT_NAV:
                    a->navigation = 0;
                    RemoveHintNote(a);
                    if (PopIs(a, kRpLocked)) BackToLocked(a);
                    break;
                case KG_HINT_TO_UNLOCK:
                    if (PopIs(a, kRpLocked)) {
                        // The unlock window takes the hint's place on the stack, and its note is
                        // shown only now that the hint has closed.
                        Push(a, kRpWindow);
                        ShowStarNote(a);
                        EnterUnlockWindow(a);
                    }
                    break;
                // Keeps the navigation mark: last_key is the no-key value here, and testing that
                // would clear it.
                case KG_HINT_SOFT: ShowHint(a, false); break;
                case KG_HINT_KEY: ShowHint(a); break;
                case KG_UNLOCK_WINDOW:
                    StopTimer(a);
                    if (PopIs(a, kRpWindow)) EnterLocked(a);
                    break;
                case KG_UNLOCK_FAILED:
                    if (PopIs(a, kRpWindow)) {
                        Push(a, kRpLocked);
                        ShowHint(a);
                    }
                    break;
                case KG_UNLOCK_REPEATED:
                    // kRpWindow is still on the stack from the first window, so it is not pushed
                    // again.
                    ShowStarNote(a);
                    EnterUnlockWindow(a);
                    break;
                default: break;
            }
            break;
        case KEYGUARD_NTF_KEY: KeyNotification(a, a2); break;
        case KEYGUARD_NTF_SOFT:
            if (s == KG_LOCKED_NOTE) {
                StopTimer(a);
                RemoveLockedNote(a);
                a->state = KG_LOCKED_NOTE_CLOSING;
            } else if (s == KG_UNLOCKED_NOTE) {
                StopTimer(a);
                RemoveUnlockedNote(a);
                if (PopIs(a, kRpUnlockedNote) && PopIs(a, kRpArmed)) EnterArmed(a);
            } else if (s == KG_HINT) {
                StopTimer(a);
                a->last_key = KEYGUARD_KEY_NONE;
                RemoveHintNote(a);
                a->state = KG_HINT_SOFT;
            } else if (a->panel_owner == KG_LOCKED && s == KG_LOCKED) {
                StopTimer(a);
                a->last_key = KEYGUARD_KEY_NONE;
                KeyWhileLocked(a);
            } else if (a->panel_owner == KG_EMERGENCY && s == KG_EMERGENCY) {
                StopTimer(a);
                ReleasePanel(a);
                a->last_key = KEYGUARD_KEY_NONE;
                if (PopIs(a, kRpEmergency)) {
                    Push(a, kRpLocked);
                    ShowHint(a);
                }
            }
            break;
        case KEYGUARD_NTF_UNLOCK:
            if (s == KG_HINT) {
                StopTimer(a);
                // The unlock key takes a place in the history as a gap, so digits before and after
                // it don't form one number.
                ShiftHistory(a);
                RemoveHintNote(a);
                a->state = KG_HINT_TO_UNLOCK;
            } else if (s == KG_UNLOCK_WINDOW) {
                StopTimer(a);
                ShiftHistory(a);
                RemoveStarNote(a);
                a->state = KG_UNLOCK_REPEATED;
            } else if (a->panel_owner == KG_LOCKED && s == KG_LOCKED) {
                StopTimer(a);
                ShiftHistory(a);
                ClosePanel(a);
                // No note is open in the plain locked state, so the star note can follow at once,
                // without an intermediate state.
                Push(a, kRpWindow);
                ShowStarNote(a);
                EnterUnlockWindow(a);
            }
            break;
        case KEYGUARD_NTF_E001:
            if (a->panel_owner == KG_LOCKED && s == KG_LOCKED) {
                StopTimer(a);
                a->last_key = KEYGUARD_KEY_F1;
                KeyWhileLocked(a);
            }
            break;
        case KEYGUARD_NTF_ANY_KEY:
            if (s == KG_UNLOCKED_NOTE) {
                StopTimer(a);
                RemoveUnlockedNote(a);
                if (PopIs(a, kRpUnlockedNote) && PopIs(a, kRpArmed)) EnterArmed(a);
            }
            break;
        case KEYGUARD_NTF_CANCEL:
            if (s == KG_UNLOCK_WINDOW) {
                StopTimer(a);
                a->last_key = KEYGUARD_KEY_NONE;
                RemoveStarNote(a);
                a->state = KG_UNLOCK_FAILED;
            } else if (a->panel_owner == KG_EMERGENCY && s == KG_EMERGENCY) {
                StopTimer(a);
                ReleasePanel(a);
                ClearHistory(a);
                if (PopIs(a, kRpEmergency)) BackToLocked(a);
            }
            break;
        case KEYGUARD_NTF_HINT_NAV:
            if (s == KG_HINT_NAV) {
                a->navigation = 0;
                EnterHint(a);
            }
            break;
        case KEYGUARD_NTF_NAV:
            if (s == KG_ARMED) {
                // Starts the full delay again only if the idle display was seen; otherwise a count
                // under way is left running.
                if (a->idle_seen == 1) {
                    a->auto_allowed = 1;
                    Restart(a);
                } else {
                    EnterArmed(a);
                }
            }
            break;
        case KEYGUARD_NTF_END:
            if (s == KG_ARMED) {
                a->auto_allowed = 1;
                Restart(a);
            }
            break;
        case KEYGUARD_NTF_E002_FIRST:
            if (s == KG_UNLOCKED_NOTE) {
                StopTimer(a);
                RemoveUnlockedNote(a);
                if (PopIs(a, kRpUnlockedNote) && PopIs(a, kRpArmed)) {
                    // Popped by the check just above and pushed back, because LockCheck needs it
                    // below the lock it is about to make.
                    Push(a, kRpArmed);
                    LockCheck(a);
                }
            }
            break;
        case KEYGUARD_NTF_E002_SECOND:
            switch (s) {
                case KG_LOCKED_NOTE:
                    StopTimer(a);
                    EnterLockedNote(a);
                    break;
                case KG_LOCKED:
                    StopTimer(a);
                    EnterLocked(a);
                    break;
                case KG_HINT:
                    StopTimer(a);
                    [[fallthrough]];
                case KG_HINT_NAV:
                    RemoveHintNote(a);
                    if (PopIs(a, kRpLocked)) EnterLocked(a);
                    break;
                case KG_UNLOCK_WINDOW:
                    StopTimer(a);
                    RemoveStarNote(a);
                    if (PopIs(a, kRpWindow)) EnterLocked(a);
                    break;
                default: break;
            }
            break;
        default: break;
    }
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Of(o);
    // Content and the new panel state are set only when the helper asks for the panel to be
    // filled.
    if (SM_PanelOpened(a, &a->panel_state) != SM_Next::fill) return 0;
    switch (a->panel_owner) {
        case KG_LOCKED:
        case KG_ALERT_RELEASE:
        case KG_SUSPENDED:
        case KG_ARMED: a->panel_state = SM_PANEL_OPEN_REPLACEABLE; break;
        case KG_EMERGENCY:
            // The parameter is kept at file level because its address goes out with the command;
            // the panel shows the digits copied from the emergency check's answer.
            g_digits_param = text_param_make(a->digits);
            PanelApp_SendPanelCommand(a, KEYGUARD_CMD_DIGITS, ooc_ptr(&g_digits_param), 0, 0);
            a->panel_state = SM_PANEL_OPEN_RELEASABLE;
            break;
        default: break;
    }
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Of(o);
    if (SM_PanelClosed(a, &a->panel_state, &a->pending_descriptor, &a->pending_argument) == SM_Next::end) {
        CM_ComMgr_Unregister(o);
    }
    return 0;
}

OocWord Menu2(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    A* a = Of(o);
    // Pauses only in the plain armed state with the settings open. The automatic count keeps
    // running and can still lead to the lock.
    if (a->settings_state == KG_ARMED && a2 == 1 && a->state == KG_ARMED) a->state = KG_ARMED_PAUSED;
    return 0;
}

const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, MessageIn},
    {KEYGUARD_EV_CALL, CallEvent},
    {KEYGUARD_EV_HELP, HelpEvent},
    {KEYGUARD_EV_ACCESSORY, AccessoryEvent},
    {KEYGUARD_EV_ALARM, AlarmEvent},
    {KEYGUARD_EV_DISPLAY, DisplayEvent},
    {KEYGUARD_EV_ACCESSORY_HW, AccessoryHwEvent},
    {DialCommonDone, Nothing},
    {MULTIPART_DELEG_NUMBER_RESP, EditorResult},
    {KEYGUARD_EV_RESTORED, RestoredEvent},
    {CM_TIMER_EXPIRY, TimerEvent},
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},
    {PANELAPP_OPENED, Opened},
    {KEYGUARD_EV_MENU_1, Nothing},
    {KEYGUARD_EV_MENU_2, Menu2},
    {0, nullptr},
};

}  // namespace

// The 18 counts the entries of kEvents without the closing {0, nullptr}; a handler added to the
// table needs this number raised too.
const OocClass keyguardApplication_Class = {&keyguardApplication_Class, &PanelApp_Class, kEvents, 18,
                                            sizeof(keyguardApplication), "keyguardApplication"};

bool keyguard_delay_decode(const std::uint8_t* b, std::uint32_t length, std::uint8_t* minutes, std::uint8_t* seconds) {
    // A longer record is accepted, but only its first four bytes are read.
    if (!b || length < KEYGUARD_DELAY_BYTES) return false;
    // Each value: two digits, or one digit and a zero byte.
    const auto value = [](const std::uint8_t* p, std::uint8_t* out) {
        if (p[0] < '0' || p[0] > '9') return false;
        if (p[1] == 0) {
            *out = static_cast<std::uint8_t>(p[0] - '0');
            return true;
        }
        if (p[1] < '0' || p[1] > '9') return false;
        *out = static_cast<std::uint8_t>((p[0] - '0') * 10 + (p[1] - '0'));
        return true;
    };
    std::uint8_t m = 0, s = 0;
    // The values go into locals first, so the caller's variables are unchanged when the record is
    // refused. "0130" gives 1 and 30 and "6000" is the longest accepted; "6001" and "0009" are
    // refused.
    if (!value(b, &m) || !value(b + 2, &s)) return false;
    // Only a delay the editor can have stored: 00:10 to 60:00.
    if (s > 59 || m > 60 || (m == 60 && s != 0) || (m == 0 && s < 10)) return false;
    *minutes = m;
    *seconds = s;
    return true;
}

// 200 ticks a second. The longest delay, 60:00, gives 720000, which does not fit 16 bits, so
// callers that narrow the result must pass less than 5 minutes.
std::uint32_t keyguard_delay_ticks(unsigned minutes, unsigned seconds) { return (minutes * 60 + seconds) * 200; }

// Answers 0 for a delay that can be stored, 1 for seconds above 59, 2 for too long and 3 for too
// short. The digits are written in each case, with the nearest usable delay when refused: 0:05
// gives "0010", 60:30 gives "6000".
std::uint8_t keyguard_delay_validate(unsigned m, unsigned s, ucs2_char digits[5]) {
    const auto put = [&](unsigned mm, unsigned ss) {
        // The remainder keeps each place a single digit even for a value above 99.
        digits[0] = static_cast<ucs2_char>('0' + mm / 10 % 10);
        digits[1] = static_cast<ucs2_char>('0' + mm % 10);
        digits[2] = static_cast<ucs2_char>('0' + ss / 10 % 10);
        digits[3] = static_cast<ucs2_char>('0' + ss % 10);
        digits[4] = 0;
    };
    if (m <= 59 || (m == 60 && s == 0)) {
        if (m == 0 && s < 10) {
            put(0, 10);
            return 3;
        }
        if (s < 60) {
            put(m, s);
            return 0;
        }
        put(m, 59);
        return 1;
    }
    put(60, 0);
    return 2;
}

void keyguardApplication_create(std::uint16_t object) {
    // A call while the object is registered does nothing, so the running state machine is not
    // wiped by a second construction.
    if (g_app.base.base.cls == &keyguardApplication_Class &&
        g_app.base.base.app_index != COMMMGR_NOT_REGISTERED_INDEX)
        return;
    ooc_new(&keyguardApplication_Class, &g_app, object, 0);
}

keyguardApplication* keyguardApplication_get() { return &g_app; }

const ucs2_char* keyguard_last_note_text() {
    // Covers notices and warnings only; the lock, unlock, hint and star notes use g_note_params.
    return reinterpret_cast<const ucs2_char*>(g_confirm_param.text);
}
