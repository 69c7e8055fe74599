// ack_snzApplication: the ringing alarm (the time indications, the ringing
// and compact notifications, the ringing panel and its call check), the
// snooze request, the snooze screen with its emergency call and the alarm
// off, and the one report to the owner.
#include "ack_snz.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "emerg_deleg.h"
#include "kmf_msg.h"
#include "panel_app.h"
#include "soft_notif_appl.h"
#include "text.h"
#include "time_text.h"

namespace {

using S = ack_snzApplication;

S* Of(void* o) { return static_cast<S*>(o); }
// The cast holds because g is the first member of S, so a GenApp pointer and the instance share
// one address. Keep g first.
S* Of(GenApp* a) { return reinterpret_cast<S*>(a); }

bool g_single = false;
S* g_current = nullptr;

constexpr std::uint16_t kEvInit = 0x8467;
// MessageInEv matches on the resource in the high byte and the message in the low byte, so the
// time indication is 0x19 << 8 | 0x0F = 0x190F.
constexpr std::uint8_t kCallResource = 0x01, kTimeResource = 0x19;
constexpr std::uint8_t kTimeSubscribeReq = 0x0C, kTimeSubscribeResp = 0x0D, kTimeInd = 0x0F, kAlarmSetReq = 0x11,
                       kAlarmSetResp = 0x12, kAlarmExpired = 0x16, kAlarmOffReq = 0x1B, kAlarmOffResp = 0x1C;
constexpr std::uint8_t kCallState = 0x0C;
constexpr std::uint16_t kTxtAlarm = 1464;
constexpr std::uint16_t ACK_TXT_SNOOZING = 1469;
constexpr std::uint32_t kSnoozeSeconds = 600;
constexpr std::uint8_t kLayoutA = 8, kLayoutB = 9;

// What the subscription request was sent for.
enum : std::uint8_t { kForStop = 0, kForSnooze = 1, kForStart = 2 };

void Trace(const char* what) { std::fprintf(stderr, "ACK_SNZ : %s\n", what); }

void SendTime(S* s, std::initializer_list<std::uint8_t> bytes) {
    if (CM_ComMgr_SendBytesToResource(kTimeResource, s, bytes) != 0) Trace("no time server");
}

// ---- Texts and the notification ----

std::uint8_t ClockFormat() {
    // When the setting can't be read, the default clock format is used, so the time text can still
    // be built.
    std::uint8_t setting[3] = {};
    if (time_format_setting_read(setting) != 0) setting[0] = TIME_CLOCK_DEFAULT;
    return setting[0];
}

// The time is packed with the hour in the low byte and the minute above it: 7:30 becomes 0x1E07.
// The output is emptied first, so it is a valid string before the formatter runs.
void FormatTime(ucs2_char* out, std::uint8_t h, std::uint8_t m) {
    out[0] = 0;
    time_text_format(static_cast<std::uint32_t>(h) | static_cast<std::uint32_t>(m) << 8, out, ClockFormat(), false,
                     true);
}

// The working time and text 1464 into the text buffer.
void BuildText(S* s) {
    // Without the text buffer nothing is built. The descriptor is optional too: the text is still
    // made for the panel when only the descriptor is missing.
    if (!s->text) return;
    ucs2_char time[TIME_TEXT_UNITS] = {};
    FormatTime(time, s->work_hour, s->work_minute);
    s->text[0] = 0;
    ucs2_strncat(s->text, time, ACK_SNZ_TEXT_UNITS - 1);
    const ucs2_char space[] = {' ', 0};
    ucs2_strncat(s->text, space, ACK_SNZ_TEXT_UNITS - 1 - ucs2_strlen(s->text));
    ucs2_strncat(s->text, text_get(TEXT_ID(kTxtAlarm), text_current_language),
                 ACK_SNZ_TEXT_UNITS - 1 - ucs2_strlen(s->text));
    if (!s->notif) return;
    // The descriptor points at the text buffer rather than holding the characters. The
    // notification must therefore be taken down before FreeBuffers, an order that StopRinging and
    // Freeing both keep.
    s->notif->words[0] = 5;
    s->notif->words[1] = 0x30040002;
    s->notif->words[2] = ooc_ptr(s->text);
    s->notif->words[3] = 0xC00C0001;
    s->notif->words[4] = 0xC0060004;
}

void AllocBuffers(S* s) {
    if (!s->text) s->text = SM_AllocZeroed<ucs2_char>(ACK_SNZ_TEXT_UNITS);
    if (!s->notif) s->notif = SM_AllocZeroed<AckSnzNotif>();
}
// This can run twice for one instance, from Finished and again from Freeing, and AllocBuffers
// allocates again after a snooze just where a pointer is null. Both depend on the pointers being
// null once they are freed.
void FreeBuffers(S* s) {
    SM_Free(s->text);
    SM_Free(s->notif);
}

// Without a descriptor, layout stays null and no notification goes out. The first-notification
// timer then still brings up the ringing panel as kind 4.
void ShowNotif(S* s, const PANEL_DEFINITION* layout) {
    BuildText(s);
    if (!s->notif) return;
    s->layout = layout;
    ooc_send(s, PANELAPP_SOFT_NOTIF_1, ooc_ptr(layout), ooc_ptr(s->notif), 0);
}
// A null layout means that no notification is in use, so a repeated call does nothing. Clearing it
// also makes NamesLayout reject late codes for the removed notification.
void RemoveNotif(S* s) {
    if (!s->layout) return;
    ooc_send(s, PANELAPP_SOFT_NOTIF_3, ooc_ptr(s->layout), 0, 0);
    s->layout = nullptr;
}
void ReplaceNotif(S* s, const PANEL_DEFINITION* layout) {
    RemoveNotif(s);
    ShowNotif(s, layout);
}
// Refreshes the time in place, without raising the notification again. The panel gets the text
// directly just when a ringing kind is open; otherwise Fill supplies it.
void UpdateNotif(S* s) {
    BuildText(s);
    if (s->layout && s->notif) ooc_send(s, PANELAPP_SOFT_NOTIF_2, ooc_ptr(s->layout), ooc_ptr(s->notif), 0);
    if (s->panel_up && (s->panel_kind == ACK_PANEL_RINGING || s->panel_kind == ACK_PANEL_RINGING_4) && s->text &&
        (s->g.panel_state == SM_PANEL_OPEN_RELEASABLE || s->g.panel_state == SM_PANEL_OPEN_REPLACEABLE))
        PanelApp_SendPanelCommand1(s, ACK_CMD_RINGING_TEXT, ooc_ptr(s->text));
}

// ---- Timer ----

void StartTimer(S* s, std::uint16_t ticks, std::uint8_t purpose) {
    // The purpose comes back in TimerExpired, which compares it with the wait state, so an expiry
    // that belongs to an earlier step is ignored.
    s->timer_state = purpose;
    GenApp_StartTimer(&s->g, ticks, purpose);
}
void StopTimer(S* s) {
    s->timer_state = 0;
    GenApp_StopTimer(&s->g);
}

// ---- Panels ----

void OpenPanel(S* s, std::uint8_t kind) {
    // Kinds 2 and 4 use the same ringing panel. The kind decides how OnNotified treats its keys,
    // and it reaches Fill as the owner state. It keeps its value after the panel closes.
    s->panel_kind = kind;
    s->panel_up = 1;
    const PANEL_DEFINITION* d = kind == ACK_PANEL_SNOOZE ? &ack_snooze_panel : &ack_ringing_panel;
    GenApp_RequestPanel(&s->g, SM_REQUEST_OPEN_ANEW, kind, d, kind == ACK_PANEL_SNOOZE ? 0 : 8);
}
// Closing a panel that isn't up does nothing, so the common steps call this without checking.
void ClosePanel(S* s) {
    if (!s->panel_up) return;
    s->panel_up = 0;
    GenApp_ReleasePanel(&s->g);
}

// ---- Time requests ----

// Subscribes or unsubscribes when that changes something; true when a
// request went out.
bool Subscription(S* s) {
    if (s->ringing && !s->subscribed) {
        SendTime(s, {0, kTimeSubscribeReq, 2, 1});
        return true;
    }
    if (!s->ringing && s->subscribed) {
        SendTime(s, {0, kTimeSubscribeReq, 2, 2});
        return true;
    }
    return false;
}

void SendSnooze(S* s) {
    // A value other than 0 means that no emergency call holds the screen open, so the snooze and
    // off replies can end it at once.
    s->emergency_result = 3;
    // The snooze counts from the minute shown: the time server takes
    // alarms on whole minutes.
    std::uint8_t h = s->work_hour, m = s->work_minute, sec = 0;
    ack_time_add(&h, &m, &sec, kSnoozeSeconds);
    // The snooze time is kept twice. The work time is what the next ringing shows if the expiry
    // message brings no time; the snooze time is what AlarmOff sends, and time indications don't
    // overwrite it.
    s->snooze_hour = s->work_hour = h;
    s->snooze_minute = s->work_minute = m;
    s->snooze_second = s->work_second = sec;
    s->g.state = ACK_SNZ_W_SNOOZE;
    SendTime(s, {0, kAlarmSetReq, 0, 1, 1, 12, static_cast<std::uint8_t>(s->snooze_kind == 1 ? 7 : 6), 1, 0, 0, 0, 0,
                 h, m, sec, 0});
}

// ---- Common steps ----

void Report(S* s, std::uint8_t outcome) {
    s->report = AckSnzReport{outcome, {0, 0, 0}};
    GenApp_Finish(&s->g, ACK_SNZ_REPORT, ooc_ptr(&s->report));
}

void Finished(S* s) {
    FreeBuffers(s);
    Report(s, ACK_OUTCOME_STOPPED);
}

// Takes the ringing down, then stops or snoozes. The ringing flag must be cleared before
// Subscription, which otherwise sees no change and sends no unsubscribe request. With a request
// under way, the step in for_what is carried out by OnSubscribeReply; without one it follows here
// directly.
void StopRinging(S* s, std::uint8_t for_what) {
    StopTimer(s);
    RemoveNotif(s);
    ClosePanel(s);
    s->ringing = 0;
    if (Subscription(s)) {
        s->unsubscribe_for = for_what;
        s->g.state = ACK_SNZ_W_SUBSCRIBE;
        return;
    }
    if (for_what == kForStop) return Finished(s);
    FreeBuffers(s);
    SendSnooze(s);
}

void Stop(S* s) { StopRinging(s, kForStop); }
void Snooze(S* s, std::uint8_t kind) {
    s->snooze_kind = kind;
    StopRinging(s, kForSnooze);
}

void CloseEmergency(S* s) {
    if (!s->emergency_running) return;
    void* e = s->emergency;
    // The fields are cleared before the send, so a call that comes back here during it finds no
    // delegate and returns.
    s->emergency = nullptr;
    s->emergency_running = 0;
    if (e) ooc_send0(e, Deactivate_Emergency_Delegate);
}

// Leaves the emergency delegate alone: OnEmergency relies on that to keep a call that has been set
// up. Callers that want the delegate gone run CloseEmergency first.
void AlarmOff(S* s) {
    ClosePanel(s);
    s->g.state = ACK_SNZ_W_OFF;
    SendTime(s, {0, kAlarmOffReq, 0, 1, 1, 12, 3, 1, 0, 0, 0, 0, s->snooze_hour, s->snooze_minute, s->snooze_second, 0});
}

void EndFromSnooze(S* s) {
    CloseEmergency(s);
    Report(s, ACK_OUTCOME_SNOOZE_ENDED);
}

// The timer is the fallback for a notification that isn't reported as shown. If ACK_SN_SHOWN comes
// within 180 ticks the panel opens as kind 2, otherwise as kind 4. As 12000 ticks make the
// 60-second check, 180 ticks are 0.9 s.
void FirstNotif(S* s) {
    ShowNotif(s, ack_snz_layout_a());
    StartTimer(s, ACK_TICKS_SHORT, ACK_TIMER_FIRST);
    s->g.state = ACK_SNZ_W_NOTIF_FIRST;
}

void StartRinging(S* s) {
    AllocBuffers(s);
    s->ringing = 1;
    // A stop that was noted during an earlier ringing or snooze must not end this one.
    s->stop_requested = 0;
    if (Subscription(s)) {
        s->unsubscribe_for = kForStart;
        s->g.state = ACK_SNZ_W_SUBSCRIBE;
        return;
    }
    FirstNotif(s);
}

void OpenSnoozePanel(S* s) {
    s->g.state = ACK_SNZ_W_SNOOZING;
    OpenPanel(s, ACK_PANEL_SNOOZE);
}

// ---- Events ----

void OnStart(S* s, const AckSnzStart* r) {
    // A second start, or one without a record, is ignored. The record is copied, so the instance
    // doesn't depend on the owner's memory afterwards.
    if (s->g.state != ACK_SNZ_W_CREATED || !r) return;
    s->start = *r;
    s->start_mode = r->start_mode;
    s->work_hour = r->hour;
    s->work_minute = r->minute;
    s->work_second = r->second;
    if (r->mode != ACK_MODE_RING) {
        s->snooze_hour = r->hour;
        s->snooze_minute = r->minute;
        s->snooze_second = r->second;
        s->snooze_kind = 2;
        // A snooze found pending stands where a snooze request leaves the
        // screen: alarm off from it ends the screen.
        s->emergency_result = 3;
        OpenSnoozePanel(s);
        return;
    }
    StartRinging(s);
}

void OnStop(S* s) {
    switch (s->g.state) {
    case ACK_SNZ_W_CREATED:
        s->g.state = ACK_SNZ_ENDING;
        Report(s, ACK_OUTCOME_NOT_STARTED);
        return;
    case ACK_SNZ_W_SUBSCRIBE:
    // A request is under way here, so the stop is just noted and the reply handler acts on it. If
    // the unsubscribe request was for a snooze, the snooze is still armed first and then switched
    // off from OnSnoozeReply.
    case ACK_SNZ_W_SNOOZE: s->stop_requested = 1; return;
    case ACK_SNZ_W_NOTIF_FIRST:
    case ACK_SNZ_W_RINGING_4:
    case ACK_SNZ_W_RINGING:
    case ACK_SNZ_W_NOTIF:
    case ACK_SNZ_W_NOTIF_SHORT:
    case ACK_SNZ_W_NOTIF_LONG: Stop(s); return;
    case ACK_SNZ_W_SNOOZING:
        CloseEmergency(s);
        AlarmOff(s);
        return;
    // In the off and emergency states the screen is already on its way to its report, so a stop
    // adds nothing.
    default: return;
    }
}

void OnSubscribeReply(S* s) {
    if (s->g.state != ACK_SNZ_W_SUBSCRIBE) return;
    // The reply's content isn't read; unsubscribe_for alone tells which request it answers.
    switch (s->unsubscribe_for) {
    case kForStart:
        s->subscribed = 1;
        // The stop came while the subscription was being made. With subscribed now 1 and ringing
        // 0, Subscription sends the unsubscribe request, the state stays ACK_SNZ_W_SUBSCRIBE, and
        // the next reply takes the kForStop case and reports ACK_OUTCOME_STOPPED.
        if (s->stop_requested) {
            s->ringing = 0;
            Subscription(s);
            s->unsubscribe_for = kForStop;
            return;
        }
        FirstNotif(s);
        return;
    case kForStop:
        s->subscribed = 0;
        Finished(s);
        return;
    default:
        s->subscribed = 0;
        FreeBuffers(s);
        SendSnooze(s);
        return;
    }
}

void OnSnoozeReply(S* s, const std::uint8_t* p, std::uint32_t n) {
    if (s->g.state != ACK_SNZ_W_SNOOZE) return;
    if (s->stop_requested) return AlarmOff(s);
    // The snooze screen opens just for an accepted snooze after a normal start. With
    // ACK_START_BY_ALARM an accepted snooze goes on to EndFromSnooze, which reports the end but
    // sends no off request, so the alarm stays armed.
    if (n >= 3 && p[2] == 1 && s->start_mode == ACK_START_NORMAL) return OpenSnoozePanel(s);
    if (s->emergency_result != 0) return EndFromSnooze(s);
    s->g.state = ACK_SNZ_W_EMERGENCY;
}

void OnOffReply(S* s) {
    if (s->g.state != ACK_SNZ_W_OFF) return;
    // A stored 0 keeps the instance alive until the delegate reports another value to OnEmergency;
    // otherwise the screen ends with this reply.
    if (s->emergency_result == 0) {
        s->g.state = ACK_SNZ_W_EMERGENCY;
        return;
    }
    EndFromSnooze(s);
}

void OnCall(S* s, const std::uint8_t* p, std::uint32_t n) {
    if (n < 3) return;
    // Kept in every state, because the minute check in TimerExpired reads it later, even if the
    // call began while another step was running.
    s->call_active = p[2] == 1 ? 1 : 0;
    switch (s->g.state) {
    case ACK_SNZ_W_RINGING_4:
        if (s->call_active) {
            ClosePanel(s);
            s->g.state = ACK_SNZ_W_NOTIF;
        }
        return;
    case ACK_SNZ_W_RINGING:
        // Here the panel closes whether or not there is a call. Without one, the compact
        // notification replaces it and the panel comes back by stages: B shown, 12000 ticks, A
        // raised, A shown, panel opened.
        ClosePanel(s);
        if (s->call_active) {
            s->g.state = ACK_SNZ_W_NOTIF;
            return;
        }
        ReplaceNotif(s, ack_snz_layout_b());
        StartTimer(s, ACK_TICKS_SHORT, ACK_TIMER_SHORT);
        s->g.state = ACK_SNZ_W_NOTIF_SHORT;
        return;
    case ACK_SNZ_W_NOTIF_LONG:
        if (s->call_active) {
            StopTimer(s);
            s->g.state = ACK_SNZ_W_NOTIF;
        }
        return;
    default: return;
    }
}

void OnTime(S* s, const std::uint8_t* p, std::uint32_t n) {
    // The time is read from bytes 12 to 14, which need 15 bytes, and a zero byte 3 marks a message
    // whose time isn't used.
    if (n < 15 || p[3] == 0) return;
    s->work_hour = p[12];
    s->work_minute = p[13];
    s->work_second = p[14];
    // The work time is stored in each state, but redrawn just in these. Elsewhere the next
    // BuildText picks it up.
    switch (s->g.state) {
    case ACK_SNZ_W_RINGING:
    case ACK_SNZ_W_NOTIF_LONG: UpdateNotif(s); return;
    case ACK_SNZ_W_NOTIF_SHORT:
        // This notification hasn't been reported as shown yet, so it is raised again with the new
        // time and its 180 ticks start over. The layout is passed by value, which matters because
        // RemoveNotif clears s->layout before ShowNotif sets it again.
        if (s->layout) ReplaceNotif(s, s->layout);
        StartTimer(s, ACK_TICKS_SHORT, ACK_TIMER_SHORT);
        return;
    default: return;
    }
}

void OnExpired(S* s, const std::uint8_t* p, std::uint32_t n) {
    if (s->g.state != ACK_SNZ_W_SNOOZING) return;
    // If the message brings no usable time, the work time stays as it was and the alarm still
    // rings.
    if (n >= 15 && p[3] != 0) {
        s->work_hour = p[12];
        s->work_minute = p[13];
        s->work_second = p[14];
    }
    CloseEmergency(s);
    ClosePanel(s);
    // The buffers were freed when the snooze was requested, so ringing starts from the beginning:
    // buffers, subscription, first notification.
    StartRinging(s);
}

void OnEmergency(S* s, std::uint8_t value) {
    if (s->g.state == ACK_SNZ_W_SNOOZING) {
        s->emergency_result = value;
        // The call is set up, so the alarm is switched off while the delegate keeps running. Any
        // other value drops the delegate here, and the snooze panel can start a new one.
        if (value == EMERG_STATUS_SET_UP) return AlarmOff(s);
        s->emergency_running = 0;
        s->emergency = nullptr;
        return;
    }
    if (s->g.state == ACK_SNZ_W_EMERGENCY && value != 0) {
        // The delegate is forgotten before EndFromSnooze, so CloseEmergency doesn't send a
        // deactivation to one that has already reported its end.
        s->emergency_running = 0;
        s->emergency = nullptr;
        s->emergency_result = value;
        EndFromSnooze(s);
    }
}

bool NamesLayout(const S* s, OocWord v) { return s->layout && v == ooc_ptr(s->layout); }

void OnNotified(S* s, std::uint16_t code, OocWord v) {
    const bool kind2 = s->panel_kind == ACK_PANEL_RINGING, kind4 = s->panel_kind == ACK_PANEL_RINGING_4;
    const bool soft = code >= ACK_SN_DISMISSED_A && code <= ACK_SN_SHOWN;
    // Soft codes 60 to 63 carry the layout they refer to. A late code for a replaced notification,
    // such as A after B has been raised, is dropped here and can't move the state on.
    if (soft && !NamesLayout(s, v)) return;
    switch (s->g.state) {
    case ACK_SNZ_W_NOTIF_FIRST:
        if (code == ACK_SN_SHOWN) {
            StopTimer(s);
            s->g.state = ACK_SNZ_W_RINGING;
            OpenPanel(s, ACK_PANEL_RINGING);
        }
        return;
    case ACK_SNZ_W_RINGING_4:
        if (!kind4) return;
        if (code == ACK_NTF_STOP || code == ACK_NTF_END || code == ACK_NTF_CLEAR || code == ACK_NTF_OTHER_KEY ||
            code == ACK_NTF_SIDE_KEY) {
            // On the kind 4 panel these keys close the panel but don't stop the alarm: the
            // notification stays, and ACK_SN_SHOWN is awaited without a timer. On kind 2 the stop
            // key ends the ringing.
            ClosePanel(s);
            s->g.state = ACK_SNZ_W_NOTIF;
        } else if (code == ACK_NTF_SNOOZE) {
            Snooze(s, 0);
        }
        return;
    case ACK_SNZ_W_RINGING:
        if (code == ACK_SN_DISMISSED_A || code == ACK_SN_ACCEPTED) return Stop(s);
        // Snooze kind 1 marks a snooze that came from a dismissal or another key, kind 0 one from
        // the snooze key. SendSnooze turns 1 into byte value 7 and the rest into 6.
        if (code == ACK_SN_DISMISSED_B) return Snooze(s, 1);
        if (!kind2) return;
        if (code == ACK_NTF_STOP) return Stop(s);
        if (code == ACK_NTF_END || code == ACK_NTF_OTHER_KEY || code == ACK_NTF_SIDE_KEY) return Snooze(s, 1);
        if (code == ACK_NTF_SNOOZE) return Snooze(s, 0);
        return;
    case ACK_SNZ_W_NOTIF:
        if (code == ACK_SN_SHOWN) {
            ReplaceNotif(s, ack_snz_layout_b());
            StartTimer(s, ACK_TICKS_SHORT, ACK_TIMER_SHORT);
            s->g.state = ACK_SNZ_W_NOTIF_SHORT;
        }
        return;
    case ACK_SNZ_W_NOTIF_SHORT:
        if (code != ACK_SN_SHOWN) return;
        StopTimer(s);
        // The layout tells which half of the cycle this is: B starts the minute check, A reopens
        // the panel. The comparison needs ack_snz_layout_b to return the same pointer on each
        // call.
        if (s->layout == ack_snz_layout_b()) {
            StartTimer(s, ACK_TICKS_MINUTE, ACK_TIMER_MINUTE);
            s->g.state = ACK_SNZ_W_NOTIF_LONG;
        } else {
            s->g.state = ACK_SNZ_W_RINGING;
            OpenPanel(s, ACK_PANEL_RINGING);
        }
        return;
    case ACK_SNZ_W_NOTIF_LONG:
        if (code == ACK_SN_DISMISSED_A || code == ACK_SN_ACCEPTED) return Stop(s);
        if (code == ACK_SN_DISMISSED_B) return Snooze(s, 1);
        return;
    case ACK_SNZ_W_SNOOZING:
        if (code == ACK_NTF_EMERGENCY && !s->emergency_running) {
            s->emergency = ujx2_ui_emerg_deleg_start(EMERG_DELEG_OBJECT, s);
            // Without a delegate the running flag stays 0, so the user can press the key again.
            if (s->emergency) {
                s->emergency_running = 1;
                ooc_send0(s->emergency, Activate_Emergency_Delegate);
            }
        } else if (code == ACK_NTF_OFF && s->panel_kind == ACK_PANEL_SNOOZE) {
            CloseEmergency(s);
            AlarmOff(s);
        }
        return;
    default: return;
    }
}

void TimerExpired(GenApp* a, std::uint8_t purpose) {
    S* s = Of(a);
    s->timer_state = 0;
    switch (s->g.state) {
    case ACK_SNZ_W_NOTIF_FIRST:
        if (purpose != ACK_TIMER_FIRST) return;
        s->g.state = ACK_SNZ_W_RINGING_4;
        OpenPanel(s, ACK_PANEL_RINGING_4);
        return;
    case ACK_SNZ_W_NOTIF_SHORT:
        // Not shown in time: the state falls back to waiting for ACK_SN_SHOWN with no timer
        // running.
        if (purpose == ACK_TIMER_SHORT) s->g.state = ACK_SNZ_W_NOTIF;
        return;
    case ACK_SNZ_W_NOTIF_LONG:
        if (purpose != ACK_TIMER_MINUTE) return;
        // A call is still active, for example one that began before B was shown, so the compact
        // notification stays for another 12000 ticks before the next check.
        if (s->call_active) {
            StartTimer(s, ACK_TICKS_MINUTE, ACK_TIMER_MINUTE);
            return;
        }
        ReplaceNotif(s, ack_snz_layout_a());
        StartTimer(s, ACK_TICKS_SHORT, ACK_TIMER_SHORT);
        s->g.state = ACK_SNZ_W_NOTIF_SHORT;
        return;
    default: return;
    }
}

// ---- Handlers ----

OocWord StartEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    OnStart(Of(o), ooc_as<const AckSnzStart>(a1));
    return 0;
}
OocWord StopEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    OnStop(Of(o));
    return 0;
}
OocWord EmergencyEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    OnEmergency(Of(o), static_cast<std::uint8_t>(a1));
    return 0;
}
OocWord NotifiedEv(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    OnNotified(Of(o), static_cast<std::uint16_t>(a1), a2);
    return 0;
}
OocWord OwnEv(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    S* s = Of(o);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    if (!p) return 0;
    // The payload length is measured again here, since the event passes on just the message
    // pointer. The handlers check it before they read the time or the call state.
    const std::uint32_t n = kmf_payload_available(p);
    if (id == ACK_SNZ_CALL_STATE) OnCall(s, p, n);
    else if (id == ACK_SNZ_TIME_IND) OnTime(s, p, n);
    else if (id == ACK_SNZ_EXPIRED) OnExpired(s, p, n);
    return 0;
}

OocWord MessageInEv(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    S* s = Of(o);
    const auto key = static_cast<std::uint16_t>(a3);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    // Once the state is ACK_SNZ_ENDING no message is acted on, but each one still goes to the base
    // class below.
    if (p && kmf_payload_available(p) >= 2 && s->g.state != ACK_SNZ_ENDING) {
        const std::uint32_t n = kmf_payload_available(p);
        switch (key) {
        case kCallResource << 8 | kCallState: ooc_send1(s, ACK_SNZ_CALL_STATE, ooc_ptr(p)); break;
        case kTimeResource << 8 | kTimeInd: ooc_send1(s, ACK_SNZ_TIME_IND, ooc_ptr(p)); break;
        case kTimeResource << 8 | kAlarmExpired: ooc_send1(s, ACK_SNZ_EXPIRED, ooc_ptr(p)); break;
        case kTimeResource << 8 | kTimeSubscribeResp: OnSubscribeReply(s); break;
        case kTimeResource << 8 | kAlarmSetResp: OnSnoozeReply(s, p, n); break;
        case kTimeResource << 8 | kAlarmOffResp: OnOffReply(s); break;
        default: break;
        }
    }
    return ooc_send_super(&ack_snzApplication_Class, o, id, a1, a2, a3);
}

void Fill(GenApp* a, std::uint8_t owner_state) {
    S* s = Of(a);
    if (owner_state == ACK_PANEL_SNOOZE) {
        FormatTime(s->snooze_text, s->snooze_hour, s->snooze_minute);
        const ucs2_char space[] = {' ', 0};
        // One of the 40 units is kept for the terminator, leaving 39. After a five-unit time there
        // is room for 34, and after the space for 33.
        const std::uint32_t room = sizeof s->snooze_text / sizeof s->snooze_text[0] - 1;
        ucs2_strncat(s->snooze_text, space, room - ucs2_strlen(s->snooze_text));
        ucs2_strncat(s->snooze_text, text_get(TEXT_ID(ACK_TXT_SNOOZING), text_current_language),
                     room - ucs2_strlen(s->snooze_text));
        PanelApp_SendPanelCommand1(s, ACK_CMD_SNOOZE_TEXT, ooc_ptr(s->snooze_text));
        return;
    }
    BuildText(s);
    if (s->text) PanelApp_SendPanelCommand1(s, ACK_CMD_RINGING_TEXT, ooc_ptr(s->text));
}

void Dispatch(GenApp* a, std::uint16_t event, OocWord, OocWord, OocWord) {
    // OnStart accepts a record just in this state, so the init event has to come before
    // ACK_SNZ_START.
    if (event == kEvInit) a->state = ACK_SNZ_W_CREATED;
}

// Cleans up for an end from any state. The notification goes before the buffers because its
// descriptor points into them.
void Freeing(GenApp* a) {
    S* s = Of(a);
    RemoveNotif(s);
    CloseEmergency(s);
    FreeBuffers(s);
    if (g_current == s) g_current = nullptr;
}

// Construct needs the address of the kind, while the kind's table needs the functions above it;
// this declaration breaks the circle.
extern const GenAppKind kKind;

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    g_current = Of(o);
    return GenApp_Construct(o, &kKind, a1, a2, a3);
}

const std::uint16_t kNoEvents[] = {0};
// The keys are built as in MessageInEv, which must have a case for each indication added here. A
// zero ends the list.
const std::uint16_t kIndications[] = {0xFFFF, kCallResource << 8 | kCallState, kTimeResource << 8 | kTimeInd,
                                      kTimeResource << 8 | kAlarmExpired, 0};
const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, MessageInEv},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, NotifiedEv},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {CM_TIMER_EXPIRY, GenApp_TimerExpired},
    {ACK_SNZ_START, StartEv},
    {ACK_SNZ_STOP, StopEv},
    {ACK_SNZ_CALL_STATE, OwnEv},
    {ACK_SNZ_TIME_IND, OwnEv},
    {ACK_SNZ_EXPIRED, OwnEv},
    {EmergDeleg_CallStatus, EmergencyEv},
    {0, nullptr}};

// The stack depth of 4 must agree with SM_StateStackN<4> in the instance, and the offset with the
// place of that member.
const GenAppKind kKind = {&ack_snzApplication_Class,
                          &g_single,
                          offsetof(S, stack),
                          4,
                          true,
                          kSubscriptions,
                          kEvInit,
                          SM_PANEL_OPEN_RELEASABLE,
                          Dispatch,
                          Fill,
                          nullptr,
                          TimerExpired,
                          Freeing};

}  // namespace

// The count leaves out the closing {0, nullptr} entry: 14 entries in the table give 13 events.
const OocClass ack_snzApplication_Class = {&ack_snzApplication_Class, &PanelApp_Class, kEvents,
                                           static_cast<std::uint16_t>(sizeof kEvents / sizeof kEvents[0] - 1),
                                           sizeof(S), "ack_snzApplication"};

void* ack_snzApplication_create(OocWord object, void* owner) {
    return GenApp_Create(&kKind, static_cast<std::uint16_t>(object), owner);
}

const PANEL_DEFINITION* ack_snz_layout_a() { return soft_notif_descriptor(kLayoutA); }
const PANEL_DEFINITION* ack_snz_layout_b() { return soft_notif_descriptor(kLayoutB); }

void ack_time_add(std::uint8_t* h, std::uint8_t* m, std::uint8_t* s, std::uint32_t seconds) {
    // Works in seconds of the day, so a result past midnight wraps: 23:55:00 plus 600 is 86100 +
    // 600 = 86700, less 86400 is 300, which gives 0:05:00. The sum must fit in 32 bits before the
    // remainder is taken.
    const std::uint32_t t = (std::uint32_t{*h} * 3600 + std::uint32_t{*m} * 60 + *s + seconds) % 86400;
    *h = static_cast<std::uint8_t>(t / 3600);
    *m = static_cast<std::uint8_t>(t / 60 % 60);
    *s = static_cast<std::uint8_t>(t % 60);
}

ack_snzApplication* ack_snz_current() { return g_current; }
