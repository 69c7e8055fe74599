// upfApplication: the start-up steps, activating a profile, timed profiles
// and their stored record, and their end by time, by a clock change or by
// another component's activation.
#include <cstring>

#include "multipart_deleg.h"
#include "ooc.h"
#include "panel_app.h"
#include "text.h"
#include "upf_app.h"

namespace upf {
namespace {

constexpr std::uint8_t kStart = 1, kActivation = 2, kOutside = 3;
constexpr std::uint8_t kTimeValid = 1, kTimeNotYet = 3, kKindDateTime = 3;

// The report is a round trip: ReportAnswer goes on from report_next once message 0x0D arrives in
// state 43, so callers return straight after this call.
void Report(upfApplication* a, std::uint8_t on, std::uint8_t next) {
    a->report = on == 1 ? 1 : 0;
    a->report_next = next;
    a->state = 43;
    Send(a, UPF_RES_TIME, {0, 0x0C, 6, on});
}

// The finished text is copied into the object because Note hands on just a pointer to it, which
// has to outlive this call. Text too long for activation_text is cut, the last unit being kept for
// the terminator.
void FormatNote(upfApplication* a, std::uint16_t text, bool with_name) {
    const std::uint16_t* t = TEXT_ID(text);
    if (with_name) {
        // Profile 1's name is a text reference: the format takes its text.
        const std::uint16_t* name = ProfileName(a, a->active, false);
        if (text_is_id(name)) name = text_get(name, 0xFF);
        t = text_format(text_get(t, 0xFF), name);
    }
    std::size_t n = 0;
    const std::uint16_t* s = text_is_id(t) ? text_get(t, 0xFF) : t;
    while (s && s[n] && n < std::size(a->activation_text) - 1) {
        a->activation_text[n] = s[n];
        ++n;
    }
    a->activation_text[n] = 0;
}

void Finish(upfApplication* a) {
    // In this mode a timed profile ran out while something else was going on, so the state saved
    // in return_state is taken up again. State 14 goes through Refresh, which ends in Background.
    if (a->mode == UPF_MODE_ENDS) {
        a->mode = UPF_MODE_NORMAL;
        if (a->return_state == 14) {
            Refresh(a, 11);
        } else {
            IdleIndicator(a);
            if (a->return_state == 11) MenuIdle(a);
            else a->state = a->return_state;
        }
        return;
    }
    Send(a, UPF_RES_MENU, {0, 6, 0, 0});
    Refresh(a, 11);
}

}  // namespace

// Expiry, previous profile and mode are written as they stand, so callers set them first. Code 1
// writes the record; ActiveProfileAnswer reads it back with code 2 at start-up.
void StoreRecord(upfApplication* a) {
    UpfTimedRecord r{};
    r.expiry = a->expiry;
    r.previous = a->previous;
    r.mode = a->mode;
    std::uint8_t bytes[UPF_TIMED_RECORD_BYTES];
    upf_timed_record_encode(r, bytes);
    upf_ports()->timed_record(1, bytes);
}

// Trigger 407.
void StartUp(upfApplication* a) {
    // Point 56 serves twice: ProfilesMessage pops it after the names and gives it to Refresh,
    // which pushes it again; AfterRefresh then pops it and reads the caller groups, and point 72
    // leads to ContinueStart.
    Push(a, 56);
    ReadNames(a);
}

// After the names and the silent icon: the active profile.
void ContinueStart(upfApplication* a) {
    a->state = 35;
    Send(a, UPF_RES_PROFILES, {0, 0x05});
}

// Trigger 411.
void ActiveProfileAnswer(upfApplication* a, std::uint8_t profile) {
    a->active = profile;
    MenuCurrent(a, static_cast<std::uint16_t>(UPF_ITEM_PROFILE_BASE + profile), 0);
    a->tones_loaded = 0;
    a->cached_profile = 0;
    a->profile = profile;
    std::uint8_t bytes[UPF_TIMED_RECORD_BYTES] = {};
    UpfTimedRecord r{};
    // A record that can't be read or decoded counts as no timed profile.
    if (upf_ports()->timed_record(2, bytes) != 0 || !upf_timed_record_decode(bytes, sizeof bytes, &r)) {
        r = UpfTimedRecord{};
        r.mode = UPF_MODE_NORMAL;
    }
    a->expiry = r.expiry;
    a->previous = r.previous;
    a->mode = r.mode;
    if (a->mode != UPF_MODE_TIMED) {
        a->report = 0;
        Refresh(a, 57);
        return;
    }
    a->state = 36;
    Send(a, UPF_RES_TIME, {0, 0x0A});
}

void TimeAnswer(upfApplication* a, const std::uint8_t* p, std::uint32_t length) {
    UpfDateTime t{};
    // {transaction, 0x0B, status, 2, date-time sub-block at 4, state sub-block at 16}.
    const bool decoded = upf_time_decode(p, length, 4, true, &t);
    // The clock has no answer yet, so the question is repeated after 100 ticks. The timer's
    // purpose equals the waiting state: 37 leads back to state 36, 42 back to state 44.
    if (decoded && t.state == kTimeNotYet) {
        const bool start = a->state == 36;
        a->state = start ? 37 : 42;
        TimerStart(a, 100, a->state);
        return;
    }
    const bool valid = decoded && t.state == kTimeValid && t.kind == kKindDateTime;
    if (valid) a->now = t;
    if (a->state == 36) {  // trigger 424: the start-up check
        // The expiry minute itself no longer counts as running: with an expiry of 11:00, 10:59
        // goes on and 11:00 of that day ends it. A time that isn't valid ends it too.
        if (valid && upf_time_compare(t, a->expiry) < 0) {
            Report(a, 1, kStart);
            return;
        }
        a->mode = UPF_MODE_EXPIRED;
        a->return_state = 14;
        a->report = 0;
        Activate(a, UPF_MODE_EXPIRED);
        return;
    }
    // Trigger 489: the timed activation.
    if (!valid) {
        ReleasePanel(a);
        a->clock_setting = upf_ports()->clock_setting_create(a);
        if (!a->clock_setting) {
            Pop(a);
            Pop(a);
            MenuIdle(a);
            return;
        }
        // Static, because the delegate gets the address of these words, not the words themselves.
        static const std::uint32_t kClockParams[7] = {1, 8, 0, 0, 0, 1, 1};
        a->state = 39;
        ooc_send(a->clock_setting, 0x9A91, ooc_ptr(kClockParams), 0, 0);
        return;
    }
    a->state = 41;
    Send(a, UPF_RES_TIME, {0, 0x1F, 1, 0});
}

// The result and the delegate's end are two events: this one keeps the low byte, and state 40 lets
// ClockFin run ClockDone, which acts on it.
void ClockResult(upfApplication* a, std::uint32_t word) {
    a->status = static_cast<std::uint8_t>(word);
    a->state = 40;
}

void ClockDone(upfApplication* a) {
    a->clock_setting = nullptr;
    if (a->status == 1) {
        a->state = 44;
        OpenPanel(a, &upf_wait_panel, 7, 44);
        Send(a, UPF_RES_TIME, {0, 0x0A});
    } else if (a->status == 3) {
        Pop(a);
        Pop(a);
        Send(a, UPF_RES_MENU, {0, 6, 0, 0});
        Refresh(a, 11);
    } else {
        Pop(a);
        Pop(a);
        MenuIdle(a);
    }
}

// Items 748 to 752: the profile until a time of day.
void TimedItem(upfApplication* a) {
    // These two points are not dispatched on; they mark the flow. Each way out of it, here, in
    // ClockDone or in Step's trigger 448, removes them with two Pop calls.
    Push(a, 19);
    Push(a, 65);
    a->state = 44;
    OpenPanel(a, &upf_wait_panel, 7, 44);
    Send(a, UPF_RES_TIME, {0, 0x0A});
}

// Trigger 488: with the clock format, the time entry.
void StartTimeEntry(upfApplication* a) {
    ReleasePanel(a);
    a->time_entry = upf_ports()->time_entry_create(a);
    if (!a->time_entry) {
        Pop(a);
        Pop(a);
        MenuIdle(a);
        return;
    }
    // Choosing the timed profile that already runs offers its present expiry for editing;
    // otherwise the entry starts from the current time.
    const bool running = a->profile == a->active && a->mode == UPF_MODE_TIMED;
    static multipart_time_req request;
    request = multipart_time_req{};
    request.texts.text0 = TEXT_ID(901);
    request.texts.prompt = ProfileName(a, a->profile, false);
    request.texts.text2 = TEXT_ID(2765);
    request.texts.text3 = TEXT_ID(UPF_TXT_NOT_DONE);
    request.hour = running ? a->expiry.hour : a->now.hour;
    request.minute = running ? a->expiry.minute : a->now.minute;
    // State and owner are set before the request goes out, because TimeEntry drops a result in any
    // state but 38 and MenuEvent needs owner 38 to notice the menus closing.
    a->state = 38;
    a->menu_owner = 38;
    ooc_send(a->time_entry, MULTIPART_DELEG_TIME_REQ, ooc_ptr(&request), 0, 0);
}

// Trigger 446.
void TimeEntryResult(upfApplication* a) {
    a->time_entry = nullptr;
    const std::uint8_t status = a->entry[4];
    Pop(a);
    Pop(a);
    if (status == 0) {
        UpfDateTime e = a->computed;
        if (upf_expiry_compute(a->now, a->entry[0], a->entry[1], &e)) a->computed = e;
        a->expiry = a->computed;
        // Must come before Activate, which overwrites active. Going from profile 1 to timed 3
        // stores 1; a change to timed 4 meanwhile keeps the 1, so the end leads back to 1 and not
        // to 3.
        if (a->mode != UPF_MODE_TIMED) a->previous = a->active;
        a->mode = UPF_MODE_TIMED;
        StoreRecord(a);
        Activate(a, UPF_MODE_TIMED);
    } else if (status == 3) {
        MenuIdle(a);
    } else {
        Send(a, UPF_RES_MENU, {0, 6, 0, 0});
        Refresh(a, 11);
    }
}

// Step 1 of an activation.
void Activate(upfApplication* a, std::uint8_t mode) {
    a->mode = mode;
    // Both endings return to the previous profile. A number outside 1 to 5, such as the 0 of a
    // reset record, becomes profile 1.
    a->active = mode == UPF_MODE_ENDS || mode == UPF_MODE_EXPIRED ? a->previous : a->profile;
    if (a->active < 1 || a->active > 5) a->active = 1;
    a->state = 17;
    Send(a, UPF_RES_PROFILES, {0, 0x07, a->active, upf_mode_byte(mode)});
}

// Trigger 496.
void ActivationAnswer(upfApplication* a) {
    const auto item = static_cast<std::uint16_t>(UPF_ITEM_PROFILE_BASE + a->active);
    MenuCurrent(a, item, 0);
    MenuCurrent(a, item, 857);
    if (a->status != 1) FormatNote(a, UPF_TXT_NOT_DONE, false);
    else if (a->mode == UPF_MODE_ENDS) FormatNote(a, UPF_TXT_TIMED_ENDED, false);
    else if (a->mode == UPF_MODE_TIMED) FormatNote(a, UPF_TXT_TIMED_ON, true);
    else if (a->mode == UPF_MODE_NORMAL) FormatNote(a, UPF_TXT_ACTIVATED, true);
    else FormatNote(a, UPF_TXT_NOT_DONE, true);
    // A profile found expired at start-up ends without a note. The mode becomes UPF_MODE_ENDS so
    // that Finish handles it like an end by time.
    if (a->mode == UPF_MODE_EXPIRED) {
        a->mode = UPF_MODE_ENDS;
        ActivationNoteClosed(a);
        return;
    }
    a->vibrate_note = 0;
    a->state = 45;
    a->menu_owner = 0;
    Note(a, a->activation_text, false);
}

// Trigger 501, and step 4 at once for an expired timed profile.
void ActivationNoteClosed(upfApplication* a) {
    StoreRecord(a);
    IdleIndicator(a);
    // The report flag keeps this to changes: prolonging a timed profile that was already reported
    // goes straight to Finish.
    if (a->mode == UPF_MODE_TIMED && !a->report) {
        Report(a, 1, kActivation);
        return;
    }
    if (a->mode == UPF_MODE_NORMAL && a->report) {
        Report(a, 2, kActivation);
        return;
    }
    Finish(a);
}

void ReportAnswer(upfApplication* a) {
    switch (a->report_next) {
        case kStart: a->report_next = 0; Refresh(a, 57); break;
        case kActivation: a->report_next = 0; Finish(a); break;
        case kOutside:
            a->report_next = 0;
            a->vibrate_note = 0;
            Note(a, TEXT_ID(UPF_TXT_TIMED_ENDED), true);
            if (a->return_state == 14) Refresh(a, 11);
            else if (a->return_state == 11) MenuIdle(a);
            else a->state = a->return_state;
            break;
        default: break;
    }
}

// Trigger 517 for setting 11: another component changed the active profile.
void ActiveChanged(upfApplication* a, std::uint8_t profile) {
    a->active = profile;
    MenuCurrent(a, static_cast<std::uint16_t>(UPF_ITEM_PROFILE_BASE + profile), 0);
    // Saved before Report replaces the state with 43; ReportAnswer needs it to find the way back.
    a->return_state = a->state;
    if (a->mode == UPF_MODE_TIMED) {
        a->mode = UPF_MODE_NORMAL;
        StoreRecord(a);
        Report(a, 2, kOutside);
        return;
    }
    a->mode = UPF_MODE_NORMAL;
    if (a->return_state == 14) Refresh(a, 11);
}

// Triggers 538 (indication 0x05, `exact` false) and 539.
void TimeIndication(upfApplication* a, bool exact) {
    if (a->mode != UPF_MODE_TIMED) return;
    bool ends;
    if (exact) {
        ends = upf_time_compare(a->now, a->expiry) == 0;
    } else {
        const UpfDateTime tomorrow = upf_next_day(a->now);
        // After a clock change the expiry must lie between now and the next day. For an expiry on
        // the 10th at 18:00, a clock set to 18:30 that day ends the profile, as does one set back
        // to the 8th; 09:00 on the 10th keeps it.
        ends = upf_time_compare(a->now, a->expiry) >= 0 || upf_time_compare(a->expiry, tomorrow) >= 0;
    }
    if (!ends) return;
    a->return_state = a->state;
    Activate(a, UPF_MODE_ENDS);
}

}  // namespace upf
