// The phone's calendar server (resource 0x13) read from a booted-phone test:
// a client object on the UI task, its requests and the server's replies.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kmf_msg.h"
#include "ucs2.h"
#include "jvm_sms_support.h"

namespace jvm_calendar {

using jvm_sms::Bytes;

// The client, made once on the UI task; false (with the problem told) when
// it could not be made.
bool Client(std::ostringstream& problems);

// The request sent by the client and the server's reply of `reply_id`;
// false when no reply came.
bool Ask(const Bytes& request, std::uint8_t reply_id, Bytes* reply);

// The request packed on the UI task, then as Ask.
template <typename R>
bool AskPacked(std::uint8_t* (*pack)(std::uint8_t, const R*), std::uint8_t request_id, const R& request,
               std::uint8_t reply_id, Bytes* reply) {
    Bytes bytes;
    jvm_sms::OnUi([&] {
        std::uint8_t* m = pack(request_id, &request);
        if (!m) return;
        bytes.assign(m, m + CM_KMFMes_GetLength(m));
        CM_KMFMes_Free(m);
    });
    return !bytes.empty() && Ask(bytes, reply_id, reply);
}

// A reply's bytes unpacked into the record (on the UI task: its parts are
// allocated there).
template <typename R>
bool Unpack(const Bytes& reply, bool (*unpack)(const std::uint8_t*, R*), R* record) {
    std::uint8_t* m = reply.empty() ? nullptr : CM_KMFMes_Alloc(static_cast<std::uint32_t>(reply.size()));
    if (!m) return false;
    std::copy(reply.begin(), reply.end(), m);
    const bool ok = unpack(m, record);
    CM_KMFMes_Free(m);
    return ok;
}

// A note as the server stores it.
struct Note {
    std::uint8_t status = 0xFF;
    std::uint32_t id = 0;
    std::uint16_t type = 0;
    std::uint32_t alarm_lead = 0;
    std::uint16_t start_year = 0, end_year = 0;
    std::uint8_t start_month = 0, start_day = 0, start_hour = 0, start_minute = 0;
    std::uint8_t end_month = 0, end_day = 0, end_hour = 0, end_minute = 0;
    std::uint16_t repeat = 0;
    std::u16string subject;
};
// The note read back with 0x7D (its stored start: the no-date mark);
// false when no readable reply came.
bool Read(std::uint32_t id, Note* note);

// The ids of the calendar notes (class 0) in the server's order (0x9E;
// fewer than 50: one reply); false when no readable reply came.
bool NoteIds(std::vector<std::uint32_t>* ids);

// ---- Shared by the organiser's steps ----

// Whether the display comes to show the golden `name` of the organiser's
// golden folder (R740_CALENDAR_GOLDEN_DIR).
bool Shows(std::ostringstream& problems, const char* name);
// The text with every unit above 0x7F as '?'.
std::string Narrow(const std::u16string& s);
// The UCS-2 text (null: empty).
std::u16string U(const ucs2_char* t);
// The select key, as the host presses it.
void PressSelect();
// Whether the application (a PanelApp) has its panel open at the panel
// server (UI task).
bool PanelUp(const void* app);
// Waits until `done` holds for what `now` reads of an application (on the
// UI task); otherwise `what` and `told` of the last reading go to
// `problems`.
template <typename S>
bool StateUntil(std::ostringstream& problems, const char* what, S (*now)(), std::string (*told)(const S&),
                const std::function<bool(const S&)>& done) {
    if (jvm_sms::WaitFor([&] { return done(now()); })) return true;
    problems << what << " (" << told(now()) << ")\n";
    return false;
}
// From the idle screen: the main menu by the left soft key, then the
// Organiser on its calendar row. False with the problem told.
bool OrganiserOpen(std::ostringstream& problems);

// The phone's date and time through its time server: 0x01 with a time
// sub-block of the current time, date and time. A set that comes while the
// server still writes the clock waits in its queue and is not answered:
// the server's clock read (0x0A) then tells when it holds. False with the
// reason in `problems`.
bool PhoneDateTime(std::ostringstream& problems, std::uint16_t year, std::uint8_t month, std::uint8_t day,
                   std::uint8_t hour, std::uint8_t minute);
// Once the time server is done writing the clock and has the real-time
// clock's alarm programmed at `at` (seconds of the day): the counter put a
// second before it and stepped onto it, inside the phone. False with the
// reason (after `what`) in `problems`.
bool StepOntoAlarm(std::ostringstream& problems, std::int32_t at, const char* what);
// The counter put a second before `at` (seconds of the clock's day) and
// stepped onto it, inside the phone: the second, and on a whole minute the
// minute, comes to the time server.
bool StepClockOnto(std::int32_t at);
// The replies of `id` the test client got from the time server.
std::vector<Bytes> TimeReplies(std::uint8_t id);
// `request` to the time server and its reply `id`; empty when none came.
Bytes TimeAsk(const Bytes& request, std::uint8_t id);
// An alarm of the time server's list: its clock byte, date and time.
struct Listed {
    std::uint8_t clock_byte;
    std::uint16_t year;
    std::uint8_t month, day, hour, minute;
};
// The time server's alarm list (0x19, every kind: 8) as its 0x1A gives it;
// false when it did not answer with a list (status 9: an empty one).
bool AlarmList(std::ostringstream& problems, std::vector<Listed>* out);
std::string Told(const std::vector<Listed>& list);
// The time server's clock: its reply 0x0B to 0x0A (empty when none came).
Bytes TimeServerClock();
// The clock format through the time server (0x1D, setting 1; 2 the 24-hour
// clock): true when it answered 1 (set) or 11 (already so).
bool ClockFormat24(std::ostringstream& problems);
// The 24-hour clock in the date and time settings too, which the alarm
// clock's and the calendar alarm's texts follow.
void SettingsClock24(std::ostringstream& problems);

// The idle screen takes soft notifications while it, or a notification
// over it, is in front: the screen context reporter says so from the next
// change of the screen on (the main menu opened and closed), and the soft
// notifications take the screen state. False with the problem told.
bool IdleTakesNotifications(std::ostringstream& problems);
// Back to the screens as the reporter sees them.
void IdleTakesNoNotifications();

// The options list dialog `list` (UI task: its getter) shown: its item
// with the text id `text` (or `other`, when not 0) chosen by the arrow keys
// and the left soft key; `told` describes the application when it fails.
bool ChooseOption(std::ostringstream& problems, const std::function<void*()>& list, std::uint16_t text,
                  std::uint16_t other, const std::function<std::string()>& told);

}  // namespace jvm_calendar
