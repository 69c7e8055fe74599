/*
 * Keeps the clock, alarms, reminders and time settings on top of an RTC that counts the seconds of
 * a day. Messages go through Handle to one handler each, timers go to time_server_timer, and both
 * work on the shared state `g`, the clock record and the flag byte, and answer through the port
 * table. An RTC write or a day rollover raises a flag; requests that need a settled clock wait in
 * a queue until the timer step that lowers the flag runs them. Construct loads the stored records
 * and must come before start, which compares them with the RTC.
 */
#include "time_server.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <iterator>

#include "host/fatal.h"
#include "kavo_rtc.h"
#include "mon_trace.h"
#include "time_lib.h"
#include "time_srv.h"

namespace {

constexpr std::uint32_t kDay = 86400;
// 108000 is 30 hours, a value no time of day can have. It is programmed when there is no alarm to
// wait for, while 0 stands for midnight and is a real alarm.
constexpr std::uint32_t kAlarmOff = 108000;
constexpr std::uint32_t kLastTime = 3155759999u;  // 2101-12-31 23:59:59
constexpr std::uint16_t kDefaultSettings[TIME_SETTINGS] = {0, 1, 1, 1, 1, 1, 5, 5, 3, 30};
constexpr std::uint8_t kMtcResource = 0x15;
constexpr std::uint32_t kTrace = 0xC10000;

// A request that waits. It owns a copy of the bytes and a kept sender, since the original message
// ends when the handler returns.
struct Queued {
    void* sender;
    std::uint16_t key;
    std::vector<std::uint8_t> payload;
};

struct State {
    // 0 after construction, 2 after start, 3 once activated, 1 while deactivating and 4 when
    // finalised.
    std::uint8_t server_state = 0;
    std::uint8_t terminal = 1;
    // The clock record as it was when the RTC last settled. Start keeps the RTC's time only if
    // this equals the clock record; a set that was cut off halfway leaves them different.
    TimeClockRecord confirmed{0, 0, TIME_CLOCK_FACTORY, {0, 0, 0}};
    // Both lists are sorted by time, because only the front entry is programmed or compared for
    // reminders.
    std::vector<TimeAlarmEntry> wake, rem;
    TimeClockAlarm clock_alarm{0, 0, 0, 7, 0};
    std::int8_t zone = 127, net_zone = 127;
    TimeTicks ticks{};
    TimeRtcAlarmRecord rtc_alarm{111600, 0xC0, {0, 0, 0}};
    std::uint16_t settings[TIME_SETTINGS] = {0, 1, 1, 1, 1, 1, 5, 5, 3, 30};
    // Seconds (1 to 59) that were cut from a newly set time. CounterWrite uses them to arm the
    // minute correction and then clears them.
    std::uint8_t pending_seconds = 0;
    bool deferred = false;
    std::uint32_t deferred_time = 0;
    std::uint8_t deferred_format = 0;
    // The clock's reading when a network time was applied or offered. SetTimeApply uses it to add
    // the time that passed before the user accepted.
    std::uint32_t net_arrival = 0;
    // The last network time worked out from a message. A request to set a network time must repeat
    // exactly this value.
    std::uint32_t net_offered = 0;
    bool net_offered_set = false;
    // A ready reply that lists the alarms which started the phone; empty when no alarm did. Only
    // its first byte is replaced for each requester.
    std::vector<std::uint8_t> power_off;
    std::deque<Queued> ring;
    std::uint8_t rollover_retries = 2;
    std::uint8_t calibration_countdown = 60;
    std::uint8_t calibration = 0;
    bool running_ring = false;
};
State g;

TimeClockRecord& Clock() { return time_srv_clock_record; }
std::uint8_t& Flags() { return time_srv_time_flags; }

// ---- Ports ----

void NoTimer(std::uint8_t, std::uint32_t) {}
void NoStop(std::uint8_t) {}
void NoBytes(const std::uint8_t*, std::uint32_t) {}
void NoReply(void*, const std::uint8_t*, std::uint32_t) {}
void NoSend(std::uint8_t, const std::uint8_t*, std::uint32_t) {}
// Returns the sender itself, since Queue takes a null result as a failure to keep it.
void* NoKeep(void* sender) { return sender; }
void NoProxy(void*) {}
void NoAck(int) {}
void NoFail(std::uint32_t) {}
std::uint8_t Zero() { return 0; }
std::uint8_t One() { return 1; }
const TimeServerPorts kNoPorts = {NoTimer, NoStop, NoBytes, NoReply, NoSend, NoKeep, NoProxy,
                                  NoAck,   NoFail, Zero,    One,     One};
// Points to a full table from the beginning, so the code calls ports without null checks.
const TimeServerPorts* g_ports = &kNoPorts;
const TimeServerPorts* g_phone_ports = &kNoPorts;


void Trace(std::uint16_t item) {
    const std::uint8_t none = 0;
    mon_trace(0, kTrace | item, &none);
}

// ---- Messages out ----

TimeBytes Ind(std::uint8_t id, std::uint8_t count) { return {1, id, 0, count}; }
void Indicate(const TimeBytes& b) { g_ports->indicate(b.data(), static_cast<std::uint32_t>(b.size())); }
void Reply(void* sender, const TimeBytes& b) { g_ports->reply(sender, b.data(), static_cast<std::uint32_t>(b.size())); }

TimeStamp StampOf(std::uint8_t kind, std::uint8_t format, std::uint32_t secs) {
    time_of_day t{};
    time_date d{};
    time_secs_to_date_time(secs, &t, &d);
    TimeStamp s{kind, format, d.year, d.month, d.day, t.hours, t.minutes, t.seconds};
    // Both formats carry no date, so the date fields are cleared even though `secs` has one.
    if (format == TIME_FMT_TIME || format == TIME_FMT_UNREADABLE) s.year = 0, s.month = 0, s.day = 0;
    return s;
}

// ---- Storage ----

template <typename T>
void Save(std::uint8_t group, std::uint16_t record, const T& value) {
    time_store_write(group, record, &value, sizeof(T));
}
// No count is stored: the list's length follows from the record's size, and an empty list is a
// record of 0 bytes.
void SaveList(std::uint16_t record, const std::vector<TimeAlarmEntry>& list) {
    time_store_write(TIME_GROUP, record, list.data(), static_cast<std::uint32_t>(list.size() * sizeof(TimeAlarmEntry)));
}
void SaveWake() { SaveList(2, g.wake); }
void SaveRem() { SaveList(3, g.rem); }
void SaveClock() { Save(TIME_GROUP, 0, Clock()); }
void SaveConfirmed() { Save(TIME_GROUP, 1, g.confirmed); }
void SaveSettings() {
    std::uint16_t stored[TIME_SETTINGS];
    std::copy(std::begin(g.settings), std::end(g.settings), stored);
    // Values 3 and 4 of setting 3 hold only until the next start: in storage they become 2 and 1.
    // The copy keeps the running value as it is.
    if (stored[3] == 3) stored[3] = 2;
    if (stored[3] == 4) stored[3] = 1;
    time_store_write(TIME_SETTINGS_GROUP, 0, stored, sizeof stored);
}

template <typename T>
void Load(std::uint8_t group, std::uint16_t record, T* value) {
    std::vector<std::uint8_t> b;
    // A missing record or one of another size leaves `value` untouched, so the caller must put the
    // default there first.
    if (time_store_read(group, record, &b) && b.size() == sizeof(T)) std::memcpy(value, b.data(), sizeof(T));
}
std::vector<TimeAlarmEntry> LoadList(std::uint16_t record) {
    std::vector<std::uint8_t> b;
    std::vector<TimeAlarmEntry> list;
    if (!time_store_read(TIME_GROUP, record, &b)) return list;
    // Bytes that do not fill an entry are ignored: a record of 20 bytes gives 2 entries. The cap
    // keeps a longer record from breaking the list limit of 16.
    const std::size_t n = std::min<std::size_t>(b.size() / sizeof(TimeAlarmEntry), TIME_LIST_SIZE);
    list.resize(n);
    if (n) std::memcpy(list.data(), b.data(), n * sizeof(TimeAlarmEntry));
    // The default of a list is one zero entry: empty.
    list.erase(std::remove_if(list.begin(), list.end(), [](const TimeAlarmEntry& e) { return e.uses == 0; }), list.end());
    return list;
}

// Each field gets its default right before its load. That matters because FactoryReset calls this
// on a running server, where a missing record would otherwise leave the old value in place.
void LoadGroup8() {
    Clock() = {0, 0, TIME_CLOCK_FACTORY, {0, 0, 0}};
    Load(TIME_GROUP, 0, &Clock());
    g.confirmed = Clock();
    g.confirmed = {0, 0, TIME_CLOCK_FACTORY, {0, 0, 0}};
    Load(TIME_GROUP, 1, &g.confirmed);
    g.wake = LoadList(2);
    g.rem = LoadList(3);
    g.clock_alarm = {0, 0, 0, 7, 0};
    Load(TIME_GROUP, 4, &g.clock_alarm);
    g.zone = 127;
    Load(TIME_GROUP, 5, &g.zone);
    g.ticks = {};
    Load(TIME_GROUP, 6, &g.ticks);
    g.rtc_alarm = {111600, 0xC0, {0, 0, 0}};
    Load(TIME_GROUP, 7, &g.rtc_alarm);
}

// ---- Settings ----

void ChangeSetting(std::uint8_t index, std::uint16_t value) {
    // An unchanged value stops here, so handlers can ask for a setting without sending an
    // indication that reports no change.
    if (index >= TIME_SETTINGS || g.settings[index] == value) return;
    const std::uint16_t old = g.settings[index];
    g.settings[index] = value;
    TimeBytes b = Ind(TIME_SETTING_CHANGED_IND, 1);
    time_put_setting(b, index, old, value);
    Indicate(b);
    // The two passing values of setting 3 cause no write. If another setting is saved meanwhile,
    // SaveSettings stores their replacements.
    if (!(index == 3 && (value == 3 || value == 4))) SaveSettings();
}

// ---- Clock (the RTC side) ----

std::uint32_t Now() { return time_srv_work_seconds + Clock().date; }
// The time last put in the record. It is used while an RTC write settles, when the counter is not
// read.
std::uint32_t StoredTime() { return Clock().seconds + Clock().date; }
// The date means something only after a user or the network has set it. In the other states just
// the time of day is shown.
std::uint8_t TimeFormat() {
    return Clock().state == TIME_CLOCK_USER || Clock().state == TIME_CLOCK_NETWORK ? TIME_FMT_DATE_TIME : TIME_FMT_TIME;
}
bool ClockUnset() { return Clock().state == TIME_CLOCK_FACTORY || Clock().state == TIME_CLOCK_LOST; }

// The second half of a deactivation that had to wait. time_server_deactivate answers 2 while an
// RTC step is open; every step that ends calls this, and the one that finds no flag left stops the
// timers and answers 0. In any other server state it does nothing.
void CompleteDeactivation() {
    if (g.server_state != 1) return;
    if (Flags() & (TIME_FLAG_ROLLOVER | TIME_FLAG_RTC_SET | TIME_FLAG_ALARM | TIME_FLAG_CALIBRATION)) return;
    for (std::uint8_t user = TIME_TIMER_CALIBRATION_WRITE; user <= TIME_TIMER_DEFERRED_MINUTE; ++user)
        if (user != 163) g_ports->timer_stop(user);
    g_ports->state_ack(0);
}

// A set bit blocks an RTC event. The minute event is left open even without subscribers, because
// it also drives the reminders and the calibration. A tick mask of 0x05 gives an RTC mask of 0.
std::uint8_t MaskForTicks() {
    std::uint8_t mask = RTC_EVENT_SECOND | RTC_EVENT_DAY;
    if (g.ticks.mask & 0x01) mask &= static_cast<std::uint8_t>(~RTC_EVENT_SECOND);
    if (g.ticks.mask & 0x04) mask &= static_cast<std::uint8_t>(~RTC_EVENT_DAY);
    return mask;
}

void RunNext();

// Success stores the value read back from the RTC, which start later compares with the RTC to see
// whether it kept its contents. On failure the alarm flag holds back queued requests, and the
// retry timer clears it before it comes here again.
void ProgramAlarm(std::uint32_t seconds) {
    if (kavo_rtc_alarm_set(static_cast<std::int32_t>(seconds)) == 1) {
        g.rtc_alarm.alarm = kavo_rtc_alarm_get();
        Save(TIME_GROUP, 7, g.rtc_alarm);
        CompleteDeactivation();
    } else {
        Flags() |= TIME_FLAG_ALARM;
        g_ports->timer_start(TIME_TIMER_ALARM_RETRY, 100);
    }
}

// Works out the alarm again for the settle and retry steps. A first alarm marked as not armed is
// for another day, so the RTC gets midnight (0); one for 07:30 today gives 27000.
std::uint32_t FirstAlarmSeconds() {
    if (g.wake.empty() || ClockUnset()) return kAlarmOff;
    if (g.wake.front().kind & TIME_AL_NOT_ARMED) return 0;
    return g.wake.front().time % kDay;
}

// Gives up the time: used when the counter can't be read or when start finds that the RTC and the
// records do not match. Both records are made equal, so the next start does not take this for a
// set that was cut off.
void ClockReset() {
    kavo_rtc_enable();
    kavo_rtc_events_clear(15);
    kavo_rtc_mask_set(MaskForTicks());
    ProgramAlarm(kAlarmOff);
    Clock() = {0, 0, TIME_CLOCK_LOST, {0, 0, 0}};
    g.confirmed = Clock();
    SaveClock();
    SaveConfirmed();
    time_srv_work_seconds = 0;
    if (g.zone != 127) {
        g.zone = 127;
        Save(TIME_GROUP, 5, g.zone);
    }
}

// Keeps the flag up until the rollover timer sees the counter below one day. Timers run at 200
// ticks a second, as the minute correction in CounterWrite shows, so 250 is 1.25 seconds.
void RolloverStart() {
    Flags() |= TIME_FLAG_ROLLOVER;
    kavo_rtc_pending_clear();
    g_ports->timer_start(TIME_TIMER_ROLLOVER, 250);
}

struct Status {
    std::uint8_t validity;
    std::uint8_t format;
};

// Handlers call this before Now(), because Now() only adds the date to the seconds that this
// stores. Validity is 1 for a set clock, 2 for an unset or unreadable one and 3 while a new time
// is being written.
Status ClockStatus() {
    Status s{2, TimeFormat()};
    // The counter may still hold the old time here, so it is left unread and the seconds stay as
    // the set step put them.
    if (Flags() & TIME_FLAG_RTC_SET) {
        s.validity = ClockUnset() ? 2 : 3;
        return s;
    }
    const auto counter = static_cast<std::uint32_t>(kavo_rtc_seconds_get());
    if (counter == 0xFFFFFFFFu) {
        ClockReset();
        return {2, TIME_FMT_UNREADABLE};
    }
    // Whole days move from the counter into the date: a counter of 90000 adds 86400 to the date
    // and leaves 3600 as the time of day. The flag prevents the same day from being added again
    // while the counter is still above 86400.
    if (counter >= kDay && !(Flags() & TIME_FLAG_ROLLOVER)) {
        Clock().date += counter - counter % kDay;
        SaveClock();
        g.rollover_retries = 2;
        RolloverStart();
    }
    time_srv_work_seconds = counter % kDay;
    s.validity = Clock().state >= TIME_CLOCK_TIME_SET ? 1 : 2;
    return s;
}

void CounterWrite(std::uint32_t seconds) {
    // A new time replaces a minute correction that is still waiting; left running, it would pull
    // the clock back to the older time.
    if (Flags() & TIME_FLAG_DEFERRED) {
        g_ports->timer_stop(TIME_TIMER_DEFERRED_MINUTE);
        Flags() &= static_cast<std::uint8_t>(~TIME_FLAG_DEFERRED);
    }
    // Raised before the write, so that from here on readers take the stored time. It stays up
    // through a failed write and its retry, until the settle step lowers it.
    Flags() |= TIME_FLAG_RTC_SET;
    if (kavo_rtc_seconds_set(static_cast<std::int32_t>(seconds)) != 1) {
        g_ports->timer_start(TIME_TIMER_COUNTER_RETRY, 100);
        return;
    }
    g_ports->timer_start(TIME_TIMER_SETTLE, 450);
    // The RTC was given a full minute, so the rest has to be made up at the next one. With 20
    // seconds pending the timer runs (60 - 20) * 200 = 8000 ticks, which is 40 seconds. A failed
    // write returns above and keeps the value for the retry.
    if (g.pending_seconds >= 1 && g.pending_seconds <= 59) {
        Flags() |= TIME_FLAG_DEFERRED;
        g_ports->timer_start(TIME_TIMER_DEFERRED_MINUTE, (60u - g.pending_seconds) * 200u);
        g.pending_seconds = 0;
    }
}

// ---- Calibration ----

std::uint32_t SystemClock(std::uint8_t mode) {
    static constexpr std::uint32_t kHz[] = {0, 13000000, 9720000, 16800000, 9600000, 19200000, 16200000};
    // A frequency of 0 marks a mode without a table entry, and time_calibration_value then refuses
    // the measurement.
    return mode < 7 ? kHz[mode] : 0;
}

// The flag goes up only when the RTC refuses the value, and then holds back a deactivation until a
// retry succeeds. The status is stored because start compares it with the RTC's.
void CalibrationWrite() {
    if (kavo_rtc_setting_write(g.calibration) == 1) {
        Flags() &= static_cast<std::uint8_t>(~TIME_FLAG_CALIBRATION);
        g.rtc_alarm.status = kavo_rtc_flag_read() ? 1 : 0;
        Save(TIME_GROUP, 7, g.rtc_alarm);
        CompleteDeactivation();
    } else {
        g_ports->timer_start(TIME_TIMER_CALIBRATION_WRITE, 50);
        Flags() |= TIME_FLAG_CALIBRATION;
    }
}

// Asks the resource that belongs to the clock mode for a measurement. The answer comes back later
// as a message that Handle passes to CalibrationAnswer; the other modes send nothing.
void CalibrationRequest() {
    switch (g_ports->clock_mode()) {
    case 1: {
        const std::uint8_t m[] = {1, 0x03, 0, 0};
        g_ports->send_to_resource(0xF2, m, 4);
        break;
    }
    case 2: {
        const std::uint8_t m[] = {1, 0x28, 0, 0};
        g_ports->send_to_resource(0xF6, m, 4);
        break;
    }
    case 4: {
        const std::uint8_t m[] = {1, 0x2D, 0, 0};
        g_ports->send_to_resource(0xFC, m, 4);
        break;
    }
    default:
        break;
    }
}

std::uint32_t Be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// Brings three answer layouts to one number, a ratio scaled by 65536. The length tests cover the
// highest byte read in each layout, and zero divisors are refused before the division.
void CalibrationAnswer(const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t mode = g_ports->clock_mode();
    bool good = false;
    double m = 0;
    if (mode == 1 && n >= 7) {
        good = p[2] == 0;
        m = Be32(p + 3);
    } else if (mode == 2 && n >= 12) {
        const std::uint32_t a = Be32(p + 2), b = Be32(p + 6), c = Be16(p + 10);
        good = a != 0 && b != 0;
        if (good) m = (static_cast<double>(b) * 10 + c) * 65536 / a;
    } else if (mode == 4 && n >= 10) {
        const std::uint16_t d = Be16(p + 8);
        good = p[3] == 0 && d != 0;
        if (good) m = static_cast<double>(Be32(p + 4)) / d * 65536;
    }
    std::uint8_t value = 0xC0;
    if (!good || !time_calibration_value(mode, m, &value)) {
        value = 0xC0;
        // The fallback value is still written, and a new measurement is asked for after 12000
        // ticks, one minute.
        g_ports->timer_start(TIME_TIMER_MEASUREMENT, 12000);
    }
    g.calibration = value;
    CalibrationWrite();
}

// ---- Alarms ----

void SortList(std::vector<TimeAlarmEntry>& list) {
    // The stable sort leaves alarms of the same time in their present order.
    std::stable_sort(list.begin(), list.end(),
                     [](const TimeAlarmEntry& a, const TimeAlarmEntry& b) { return a.time < b.time; });
}

std::uint8_t StampKind(const TimeAlarmEntry& e) {
    if (e.kind & TIME_AL_CLOCK) return TIME_KIND_CLOCK_ALARM;
    if (e.kind & TIME_AL_SNOOZE) return TIME_KIND_SNOOZE;
    if (e.kind & TIME_AL_WAKEUP) return TIME_KIND_WAKEUP;
    return TIME_KIND_REMINDER;
}
std::uint8_t EntryFormat(const TimeAlarmEntry& e) { return e.daily ? TIME_FMT_TIME : TIME_FMT_DATE_TIME; }

void ReportClockRemoved(const TimeAlarmEntry& e) {
    TimeBytes b = Ind(TIME_CLOCK_ALARMS_REMOVED_IND, 1);
    time_put_stamp(b, TIME_SB_TIME, StampOf(StampKind(e), EntryFormat(e), e.time));
    Indicate(b);
}

void ReportCollected(std::uint8_t id, const std::vector<TimeAlarmEntry>& list) {
    if (list.empty()) return;
    // The count fits in its byte because neither list grows beyond 16 entries.
    TimeBytes b = Ind(id, static_cast<std::uint8_t>(list.size()));
    for (const TimeAlarmEntry& e : list) {
        const std::uint8_t kind = id == TIME_REMINDERS_REMOVED_IND ? TIME_KIND_REMINDER : TIME_KIND_WAKEUP;
        time_put_stamp(b, TIME_SB_TIME, StampOf(kind, kind == TIME_KIND_REMINDER ? TIME_FMT_DATE_TIME : EntryFormat(e), e.time));
    }
    Indicate(b);
}

// Today's date with the time of day of `secs`, tomorrow when that is not
// later than now.
std::uint32_t NextDaily(std::uint32_t secs, std::uint32_t now) {
    // At 08:00 an alarm for 07:30 falls on tomorrow, and so does one for exactly 08:00, since the
    // comparison includes equality.
    std::uint32_t t = now - now % kDay + secs % kDay;
    if (t <= now) t += kDay;
    return t;
}

// Moves the alarms onto the current time after a change of `moved` seconds.
void Rebase(std::int32_t moved) {
    // The clock record must already hold the new time, as everything here is measured against
    // Now(). The lists are changed in memory only; saving them and programming the RTC is left to
    // the caller.
    const std::uint32_t now = Now();
    std::vector<TimeAlarmEntry> wake_gone, rem_gone;
    for (std::vector<TimeAlarmEntry>* list : {&g.wake, &g.rem}) {
        std::vector<TimeAlarmEntry> kept;
        for (TimeAlarmEntry e : *list) {
            if (e.kind & TIME_AL_SNOOZE) {
                // A snooze is a wait, not a time of day, so it moves with the clock. If it is due
                // in 5 minutes and the clock goes forward an hour, it is still due in 5 minutes.
                if (g.server_state == 3) e.time = static_cast<std::uint32_t>(static_cast<std::int64_t>(e.time) + moved);
            } else if (e.daily) {
                // A daily alarm is not lost by a time change; it goes to its next occurrence.
                e.time = NextDaily(e.time, now);
                kept.push_back(e);
                continue;
            }
            // An alarm due at this very second counts as still to come.
            if (e.time >= now) {
                kept.push_back(e);
                continue;
            }
            // A clock alarm or snooze that has been passed is reported on its own and setting 4
            // goes back to 1. Wake-ups and reminders are gathered and reported in one message per
            // list.
            if (e.kind & (TIME_AL_CLOCK | TIME_AL_SNOOZE)) {
                ReportClockRemoved(e);
                ChangeSetting(4, 1);
            } else if (e.kind & TIME_AL_WAKEUP) {
                wake_gone.push_back(e);
            } else {
                rem_gone.push_back(e);
            }
        }
        // Moving the daily alarms can change the order: at 08:00 a daily 07:30 goes behind a 09:00
        // of today.
        SortList(kept);
        *list = std::move(kept);
    }
    ReportCollected(TIME_WAKEUP_ALARMS_REMOVED_IND, wake_gone);
    ReportCollected(TIME_REMINDERS_REMOVED_IND, rem_gone);
}

void Reprogram() {
    if (g.wake.empty()) {
        ProgramAlarm(kAlarmOff);
        return;
    }
    TimeAlarmEntry& first = g.wake.front();
    // The RTC alarm knows only a time of day. If the first alarm is tomorrow at 06:00, the RTC
    // gets midnight and the entry is marked; at midnight RtcAlarm finds the mark, clears it and
    // comes here again, which then programs 21600.
    if (first.time / kDay == Now() / kDay) {
        first.kind &= static_cast<std::uint8_t>(~TIME_AL_NOT_ARMED);
        ProgramAlarm(first.time % kDay);
    } else {
        first.kind |= TIME_AL_NOT_ARMED;
        ProgramAlarm(0);
    }
}

void StoreAlarmsAndProgram() {
    SaveRem();
    // While the counter is being written the alarm is left alone; the settle step programs it. The
    // wake list is saved last, because Reprogram changes the mark in its first entry.
    if (!(Flags() & TIME_FLAG_RTC_SET)) Reprogram();
    SaveWake();
}

void RtcAlarm() {
    ClockStatus();
    // Alarms are set on full minutes, so the time is cut to the minute: an event handled at
    // 07:30:04 still matches 07:30:00.
    const std::uint32_t now = Now() - Now() % 60;
    // True when an alarm started the phone and activation is not complete. Start has then answered
    // 2, and this method settles the matter with either an acknowledgement or a failure.
    const bool alarm_start = g.server_state == 2 && g.terminal == 3;
    std::size_t due = 0;
    while (due < g.wake.size() && g.wake[due].time == now) ++due;
    if (due > 0) {
        if (ClockUnset()) {
            if (alarm_start) g_ports->activate_fail(3);
            return;
        }
        // In this state the event is only passed on as a message. The due alarms stay in the list
        // and nothing is indicated.
        if (g.terminal == 2) {
            const std::uint8_t m[] = {1, 0x01, 3, 0};
            g_ports->send_to_resource(kMtcResource, m, 4);
            return;
        }
        if (alarm_start) {
            g_ports->state_ack(0);
            // Built before the due entries are erased, because TIME_POWER_OFF_ALARMS_GET_REQ may
            // ask for them later.
            g.power_off = {0, TIME_POWER_OFF_ALARMS_GET_RESP, TIME_OK, static_cast<std::uint8_t>(due)};
            for (std::size_t i = 0; i < due; ++i)
                time_put_stamp(g.power_off, TIME_SB_TIME, StampOf(StampKind(g.wake[i]), EntryFormat(g.wake[i]), g.wake[i].time));
        }
        for (std::size_t i = 0; i < due; ++i) {
            const TimeAlarmEntry e = g.wake[i];
            const bool clock = e.kind & (TIME_AL_CLOCK | TIME_AL_SNOOZE);
            TimeBytes b = Ind(clock ? 0x16 : 0x17, 1);
            time_put_stamp(b, TIME_SB_TIME, StampOf(StampKind(e), EntryFormat(e), e.time));
            Indicate(b);
            if (clock) ChangeSetting(4, 1);
        }
        g.wake.erase(g.wake.begin(), g.wake.begin() + static_cast<std::ptrdiff_t>(due));
    } else if (!g.wake.empty() && (g.wake.front().kind & TIME_AL_NOT_ARMED)) {
        // The midnight stop on the way to a later alarm. Nothing has expired; Reprogram below
        // decides anew whether the alarm is today.
        g.wake.front().kind &= static_cast<std::uint8_t>(~TIME_AL_NOT_ARMED);
    } else {
        Trace(0xB3);
        if (alarm_start) g_ports->activate_fail(3);
    }
    Reprogram();
    SaveWake();
}

// ---- Requests ----

struct Request {
    void* sender;
    std::uint16_t key;
    const std::uint8_t* p;
    std::uint32_t n;
    // Set for requests the server makes itself. Handle accepts the internal network-time id only
    // with this set.
    bool from_ring;
};

// `done` lets time_server_message go on to the queue. `busy` means that the queue was full or the
// sender could not be kept, and most handlers then answer TIME_BUSY.
enum class Outcome { done, queued, busy };

bool Busy(std::uint8_t mask) { return (Flags() & mask) != 0; }

Outcome Queue(const Request& r, std::uint8_t id_override = 0) {
    if (g.ring.size() >= TIME_RING_SLOTS) return Outcome::busy;
    Queued q{r.sender, r.key, std::vector<std::uint8_t>(r.p, r.p + r.n)};
    if (id_override) {
        // Gives a waiting network time the server's own key, 0x1999. When its turn comes, Handle
        // sees that id and uses the kept offer instead of reading the message again.
        q.key = static_cast<std::uint16_t>(TIME_RESOURCE << 8 | id_override);
        if (q.payload.size() > 1) q.payload[1] = id_override;
    }
    // The sender as kept: the message's own proxy ends with the message.
    if (r.sender && !(q.sender = g_ports->proxy_keep(r.sender))) return Outcome::busy;
    g.ring.push_back(std::move(q));
    return Outcome::queued;
}

bool ValidTerminal(std::initializer_list<std::uint8_t> states) {
    return std::find(states.begin(), states.end(), g.terminal) != states.end();
}

bool DateOk(const TimeStamp& s) {
    const time_date d{s.year, s.month, s.day};
    return time_date_is_valid(&d);
}
bool TimeOk(const TimeStamp& s) {
    const time_of_day t{s.hour, s.minute, s.second};
    return time_time_is_valid(&t);
}
std::uint32_t SecsOf(const TimeStamp& s) {
    const time_date d{s.year, s.month, s.day};
    const time_of_day t{s.hour, s.minute, s.second};
    std::uint32_t secs = 0;
    time_date_time_to_secs(&t, &d, &secs);
    return secs;
}
std::uint32_t DayPart(const TimeStamp& s) { return s.hour * 3600u + s.minute * 60u + s.second; }

// A reply {tid, id, status, count} with the request's sub-block for the
// statuses that carry it.
TimeBytes Answer(const Request& r, std::uint8_t id, std::uint8_t status, bool with_block) {
    TimeBytes b = {r.p[0], id, status, 0};
    // The 16 bytes are the 4-byte header and the 12-byte sub-block. A shorter request is answered
    // with a count of 0.
    if (with_block && r.n >= 16) {
        b[3] = 1;
        b.insert(b.end(), r.p + 4, r.p + 16);
    }
    return b;
}

void SetTimeApply(const TimeStampBlock& blk, std::uint32_t new_time, const Request& r) {
    const std::uint8_t format = blk.stamp.format;
    const bool network = blk.id == TIME_SB_NETWORK_TIME;
    const std::uint32_t before = Now();
    g.pending_seconds = 0;
    g.deferred = false;
    // Makes up for the wait before the offer was accepted: offered at 12:00:00 and accepted at
    // 12:00:20 by this clock, the time gets 20 seconds more.
    if (network) new_time += before - g.net_arrival;
    // A new date leaves the counter running, so only a new time is cut to the minute. 10:15:20 is
    // written as 10:15:00, and 40 seconds later the clock is put on 10:16:00.
    if (format != TIME_FMT_DATE) {
        const std::uint8_t sec = static_cast<std::uint8_t>(new_time % 60);
        if (sec >= 1) {
            g.pending_seconds = sec;
            new_time -= sec;
            g.deferred = true;
            g.deferred_time = new_time + 60;
            g.deferred_format = format;
        }
    }
    // A time set by hand says nothing about the zone, so the zone becomes unknown. NetworkTime
    // then ignores messages that bring only a new zone.
    if (network) {
        g.zone = g.net_zone;
        Save(TIME_GROUP, 5, g.zone);
    } else if (g.zone != 127) {
        g.zone = 127;
        Save(TIME_GROUP, 5, g.zone);
    }
    TimeClockRecord& c = Clock();
    const std::uint8_t old_state = c.state;
    c.seconds = new_time % kDay;
    c.date = new_time - c.seconds;
    // A time without a date does not make the date known: the state is TIME_CLOCK_USER only if a
    // user or the network had set the date before.
    if (format == TIME_FMT_TIME) c.state = old_state == TIME_CLOCK_USER || old_state == TIME_CLOCK_NETWORK ? TIME_CLOCK_USER : TIME_CLOCK_TIME_SET;
    else if (format == TIME_FMT_DATE || format == TIME_FMT_DATE_TIME) c.state = TIME_CLOCK_USER;
    else c.state = TIME_CLOCK_NETWORK;
    // From here on Now() gives the new time, before the RTC has it. Rebase and the difference
    // below depend on this.
    time_srv_work_seconds = c.seconds;
    SaveClock();
    if (r.sender) Reply(r.sender, Answer(r, TIME_SET_RESP, TIME_OK, false));
    const bool armed = g.pending_seconds != 0;
    // Seconds that are still missing are announced with the first id; a TIME_CHANGED_IND follows
    // when the deferred minute is applied.
    TimeBytes b = Ind(armed ? TIME_CHANGED_SECONDS_IND : TIME_CHANGED_IND, 2);
    time_put_stamp(b, TIME_SB_TIME, StampOf(TIME_KIND_CURRENT, c.state == TIME_CLOCK_TIME_SET ? TIME_FMT_TIME : TIME_FMT_DATE_TIME, new_time));
    time_put_difference(b, static_cast<std::int32_t>(new_time - before));
    Indicate(b);
    Rebase(static_cast<std::int32_t>(new_time - before));
    StoreAlarmsAndProgram();
    ChangeSetting(5, network ? 4 : 2);
    // A date alone needs no RTC write and so gets no settle step, which would otherwise confirm
    // the record. It is confirmed here instead.
    if (format == TIME_FMT_DATE) {
        g.confirmed = c;
        SaveConfirmed();
    } else {
        CounterWrite(c.seconds);
    }
}

// Builds the new time of a time sub-block; 0 status when it is valid.
std::uint8_t BuildTime(const TimeStamp& s, std::uint32_t* out) {
    const std::uint32_t now = Now();
    const std::uint32_t today = now - now % kDay;
    const bool need_date = s.format == TIME_FMT_DATE || s.format == TIME_FMT_DATE_TIME || s.format == TIME_FMT_NET_DATE_TIME;
    const bool need_time = s.format != TIME_FMT_DATE;
    if (need_date && !DateOk(s)) return TIME_INVALID_TIME;
    if (need_time && !TimeOk(s)) return TIME_INVALID_TIME;
    switch (s.format) {
    case TIME_FMT_TIME:
    case TIME_FMT_NET_TIME:
        *out = today + DayPart(s);
        break;
    case TIME_FMT_DATE: {
        // Only the date was checked for this format, so the time fields are cleared and the
        // present time of day is added in their place.
        TimeStamp d = s;
        d.hour = d.minute = d.second = 0;
        *out = SecsOf(d) + now % kDay;
        break;
    }
    default:
        *out = SecsOf(s);
        break;
    }
    return 0;
}

Outcome SetTime(const Request& r) {
    // Refreshes the seconds behind Now(), from which BuildTime takes today's date or the present
    // time.
    ClockStatus();
    auto blk = r.n >= 16 ? time_get_stamp(r.p, r.n, 4) : std::nullopt;
    auto fail = [&](std::uint8_t status) {
        Reply(r.sender, Answer(r, TIME_SET_RESP, status, status == TIME_INVALID_TIME || status == TIME_INVALID));
        return Outcome::done;
    };
    if (!ValidTerminal({1, 2, 4, 10})) return fail(TIME_NOT_ALLOWED);
    if (!blk) return fail(TIME_INVALID);
    std::uint32_t new_time = 0;
    const bool shape = r.p[3] == 1 && blk->length == 12 &&
                       ((blk->id == TIME_SB_TIME && blk->stamp.format >= 1 && blk->stamp.format <= 3) ||
                        (blk->id == TIME_SB_NETWORK_TIME && (blk->stamp.format == 4 || blk->stamp.format == 5)));
    // The values are checked before the shape of the block, so an impossible date in a malformed
    // block is answered with TIME_INVALID_TIME, not TIME_INVALID.
    if (blk->stamp.format >= 1 && blk->stamp.format <= 5) {
        if (BuildTime(blk->stamp, &new_time)) return fail(TIME_INVALID_TIME);
        if (blk->stamp.format == TIME_FMT_DATE && ClockUnset()) return fail(TIME_NOT_SET);
        // A network time can only be accepted, not chosen: it must equal the last offer to the
        // second.
        if (blk->id == TIME_SB_NETWORK_TIME && (!g.net_offered_set || new_time != g.net_offered)) return fail(TIME_NOT_SET);
    }
    if (!shape) return fail(TIME_INVALID);
    // A queued request gets no answer yet. When the queue runs, it passes through all checks above
    // again, with the clock and terminal state of that moment.
    if (Busy(TIME_FLAG_ROLLOVER | TIME_FLAG_RTC_SET | TIME_FLAG_ALARM)) {
        const Outcome o = Queue(r);
        if (o == Outcome::busy) fail(TIME_BUSY);
        return o;
    }
    SetTimeApply(*blk, new_time, r);
    return Outcome::done;
}

Outcome GetTime(const Request& r) {
    if (Busy(TIME_FLAG_ROLLOVER)) {
        const Outcome o = Queue(r);
        if (o == Outcome::busy) Reply(r.sender, {r.p[0], TIME_GET_RESP, TIME_BUSY, 0});
        return o;
    }
    const Status s = ClockStatus();
    // During an RTC write the counter is not settled, so the answer carries the time that was set.
    const std::uint32_t t = s.validity == 3 ? StoredTime() : Now();
    TimeBytes b = {r.p[0], TIME_GET_RESP, TIME_OK, 2};
    time_put_stamp(b, TIME_SB_TIME, StampOf(TIME_KIND_CURRENT, s.format, t));
    time_put_validity(b, s.validity);
    Reply(r.sender, b);
    return Outcome::done;
}

void TickSubscribe(const Request& r) {
    auto answer = [&](std::uint8_t status) { Reply(r.sender, {r.p[0], TIME_TICK_SUBSCRIBE_RESP, status, 0}); };
    if (r.n < 4) return answer(TIME_INVALID);
    if (g.terminal == TIME_TERMINAL_DOWN || g.terminal == 5 || g.terminal == 6) return answer(TIME_NOT_ALLOWED);
    const std::uint8_t bits = r.p[2], action = r.p[3];
    // Subscribers are counted per kind, not remembered by name. One unsubscribe takes one off the
    // count, and the RTC event is masked only when the count reaches 0.
    std::uint8_t* counts[3] = {&g.ticks.second, &g.ticks.minute, &g.ticks.day};
    std::uint8_t mask = kavo_rtc_mask_get();
    if (action == 1) {
        // Second ticks are allowed on an unset clock; minute and day ticks are not.
        if ((bits & 0x06) && ClockUnset()) return answer(TIME_NOT_SET);
        for (int i = 0; i < 3; ++i)
            if (bits & (1 << i)) {
                // The count stops at 255, because a wrap to 0 would look like no subscribers.
                if (*counts[i] < 255) ++*counts[i];
                mask &= static_cast<std::uint8_t>(~(1 << i));
            }
    } else if (action == 2) {
        for (int i = 0; i < 3; ++i)
            if ((bits & (1 << i)) && *counts[i] > 0) --*counts[i];
        if (g.ticks.second == 0) mask |= RTC_EVENT_SECOND;
        if (g.ticks.day == 0) mask |= RTC_EVENT_DAY;
    } else if (action == 3) {
        g.ticks.second = g.ticks.minute = g.ticks.day = 0;
        mask |= RTC_EVENT_SECOND | RTC_EVENT_DAY;
    } else {
        return answer(TIME_NOT_SET);
    }
    kavo_rtc_mask_set(mask);
    // The mask is derived from the counts: 2 subscribers for seconds and 1 for days give 0x05.
    g.ticks.mask = static_cast<std::uint8_t>((g.ticks.second ? 1 : 0) | (g.ticks.minute ? 2 : 0) | (g.ticks.day ? 4 : 0));
    Save(TIME_GROUP, 6, g.ticks);
    answer(TIME_OK);
}

std::uint8_t KindBit(std::uint8_t kind) {
    switch (kind) {
    case 2: return TIME_AL_CLOCK;
    // A first and a repeated snooze differ only in how they are counted, so they share one bit in
    // the list.
    case 3: case 6: case 7: return TIME_AL_SNOOZE;
    case 4: return TIME_AL_WAKEUP;
    default: return TIME_AL_REMINDER;
    }
}

// The alarm time of a time sub-block: format 1 today's (tomorrow when not
// later than now), otherwise its date and time.
std::uint32_t AlarmTime(const TimeStamp& s) {
    if (s.format == TIME_FMT_TIME) return NextDaily(DayPart(s), Now());
    return SecsOf(s);
}

Outcome AlarmSet(const Request& r) {
    ClockStatus();
    auto blk = r.n >= 16 ? time_get_stamp(r.p, r.n, 4) : std::nullopt;
    auto fail = [&](std::uint8_t status) {
        Reply(r.sender, Answer(r, TIME_ALARM_SET_RESP, status, status == TIME_INVALID_TIME || status == TIME_INVALID));
        return Outcome::done;
    };
    if (!blk) return fail(ValidTerminal({1, 2, 3, 10}) ? TIME_INVALID : TIME_NOT_ALLOWED);
    const TimeStamp& s = blk->stamp;
    // When an alarm has started the phone into state 3, only the two snooze kinds are accepted.
    if (!ValidTerminal({1, 2, 3, 10}) || (g.terminal == 3 && s.kind != 6 && s.kind != 7)) return fail(TIME_NOT_ALLOWED);
    if ((s.format == TIME_FMT_DATE_TIME && !DateOk(s)) || !TimeOk(s)) return fail(TIME_INVALID_TIME);
    // An alarm with a date needs a clock whose date is known. A time-only alarm is content with
    // any set clock.
    if (ClockUnset() || (s.format == TIME_FMT_DATE_TIME && Clock().state != TIME_CLOCK_USER && Clock().state != TIME_CLOCK_NETWORK))
        return fail(TIME_NOT_SET);
    const bool kind_ok = s.kind == 2 || s.kind == 4 || s.kind == 5 || s.kind == 6 || s.kind == 7;
    const bool format_ok = s.format == TIME_FMT_TIME || s.format == TIME_FMT_DATE_TIME;
    // Seconds must be 0, because RtcAlarm compares full minutes and would not match such an entry.
    // A dated alarm must lie after the present time.
    if (r.p[3] != 1 || blk->id != TIME_SB_TIME || blk->length != 12 || !kind_ok || !format_ok || s.second != 0 ||
        (s.kind == 5 && s.format != TIME_FMT_DATE_TIME) || (s.format == TIME_FMT_DATE_TIME && SecsOf(s) <= Now()))
        return fail(TIME_INVALID);
    // Kind 7 starts a new row of snoozes and so passes even at the limit.
    if (s.kind == 6 && g.clock_alarm.snoozes == g.settings[6]) return fail(TIME_SNOOZE_LIMIT);
    std::vector<TimeAlarmEntry>& list = s.kind == 5 ? g.rem : g.wake;
    if (list.size() >= TIME_LIST_SIZE) return fail(TIME_LIST_FULL);
    if (Busy(TIME_FLAG_ROLLOVER | TIME_FLAG_RTC_SET | TIME_FLAG_ALARM)) {
        const Outcome o = Queue(r);
        if (o == Outcome::busy) fail(TIME_BUSY);
        return o;
    }
    // Worked out after the queue check, so that a request that waited gets the next occurrence
    // counted from when it runs.
    const std::uint32_t when = AlarmTime(s);
    const std::uint8_t daily = s.format == TIME_FMT_TIME ? 1 : 0;
    Reply(r.sender, Answer(r, TIME_ALARM_SET_RESP, TIME_OK, false));
    if (s.kind == 2 || s.kind == 6 || s.kind == 7) {
        if (s.kind == 2) {
            g.clock_alarm.time = when;
            g.clock_alarm.code = daily ? 1 : 2;
            g.clock_alarm.snoozes = 0;
        } else {
            g.clock_alarm.snoozes = s.kind == 7 ? 0 : static_cast<std::uint8_t>(g.clock_alarm.snoozes + 1);
            g.clock_alarm.last_snooze = s.kind;
        }
        Save(TIME_GROUP, 4, g.clock_alarm);
        // The wake list holds at most one clock alarm or snooze through this path. Setting 4 is 1
        // when there is none, 2 for a clock alarm and 3 for a snooze; an old entry is taken out
        // and reported before the new one goes in.
        if (g.settings[4] != 1) {
            auto it = std::find_if(g.wake.begin(), g.wake.end(),
                                   [](const TimeAlarmEntry& e) { return e.kind & (TIME_AL_CLOCK | TIME_AL_SNOOZE); });
            if (it != g.wake.end()) {
                const TimeAlarmEntry gone = *it;
                g.wake.erase(it);
                ReportClockRemoved(gone);
            }
            ChangeSetting(4, 1);
        }
    }
    const std::uint8_t bit = KindBit(s.kind);
    auto same = std::find_if(list.begin(), list.end(), [&](const TimeAlarmEntry& e) {
        // Equal wake-ups and reminders share one entry and count their uses: two requests for the
        // same time need two deletes. Clock alarms and snoozes do not match here and get a fresh
        // entry.
        return (s.kind == 4 || s.kind == 5) && (e.kind & bit) && e.time == when && e.daily == daily;
    });
    if (same != list.end()) {
        if (same->uses < 255) ++same->uses;
    } else {
        // Inserting before the first entry that is not earlier keeps the list sorted without a new
        // sort.
        auto at = std::find_if(list.begin(), list.end(), [&](const TimeAlarmEntry& e) { return e.time >= when; });
        list.insert(at, TimeAlarmEntry{when, bit, 1, daily, 0});
        list.front().kind &= static_cast<std::uint8_t>(~TIME_AL_NOT_ARMED);
    }
    TimeBytes b = Ind(s.kind == 4 ? 0x14 : s.kind == 5 ? 0x15 : 0x13, 1);
    b.insert(b.end(), r.p + 4, r.p + 16);
    Indicate(b);
    if (s.kind == 2) ChangeSetting(4, 2);
    if (s.kind == 6 || s.kind == 7) ChangeSetting(4, 3);
    StoreAlarmsAndProgram();
    return Outcome::done;
}

Outcome AlarmDelete(const Request& r) {
    ClockStatus();
    auto blk = r.n >= 16 ? time_get_stamp(r.p, r.n, 4) : std::nullopt;
    auto fail = [&](std::uint8_t status) {
        Reply(r.sender, Answer(r, TIME_ALARM_DELETE_RESP, status, status == TIME_INVALID || status == TIME_NOT_FOUND));
        return Outcome::done;
    };
    if (!ValidTerminal({1, 2, 10})) return fail(TIME_NOT_ALLOWED);
    if (!blk || r.p[3] != 1 || blk->id != TIME_SB_TIME || blk->length != 12 || blk->stamp.kind < 2 || blk->stamp.kind > 5 ||
        (blk->stamp.format != TIME_FMT_TIME && blk->stamp.format != TIME_FMT_DATE_TIME) || !TimeOk(blk->stamp) ||
        (blk->stamp.format == TIME_FMT_DATE_TIME && !DateOk(blk->stamp)))
        return fail(TIME_INVALID);
    const std::uint8_t kind = blk->stamp.kind;
    // A time without a date becomes its next occurrence, which is also how AlarmSet and Rebase
    // store it. At 08:00 a delete of 07:30 looks for tomorrow 07:30.
    const std::uint32_t when = AlarmTime(blk->stamp);
    const std::uint8_t bit = KindBit(kind);
    std::vector<TimeAlarmEntry>& list = kind == 5 ? g.rem : g.wake;
    auto it = std::find_if(list.begin(), list.end(), [&](const TimeAlarmEntry& e) { return e.time == when && (e.kind & bit); });
    if (it == list.end()) return fail(TIME_NOT_FOUND);
    if (Busy(TIME_FLAG_RTC_SET | TIME_FLAG_ALARM)) {
        const Outcome o = Queue(r);
        if (o == Outcome::busy) fail(TIME_BUSY);
        return o;
    }
    Reply(r.sender, Answer(r, TIME_ALARM_DELETE_RESP, TIME_OK, false));
    if (--it->uses == 0) {
        // Copied first, since the erase ends the iterator and the report still needs the entry.
        const TimeAlarmEntry gone = *it;
        list.erase(it);
        if (gone.kind & (TIME_AL_CLOCK | TIME_AL_SNOOZE)) {
            ReportClockRemoved(gone);
            ChangeSetting(4, 1);
        }
    }
    StoreAlarmsAndProgram();
    return Outcome::done;
}

void PutClockAlarm(TimeBytes& b, std::uint8_t* count) {
    // Taken from the clock alarm record, not from the wake list, so it can still be read after the
    // alarm has rung and left the list.
    if (g.clock_alarm.code == 0) return;
    time_put_stamp(b, TIME_SB_TIME, StampOf(TIME_KIND_CLOCK_ALARM, g.clock_alarm.code == 1 ? TIME_FMT_TIME : TIME_FMT_DATE_TIME, g.clock_alarm.time));
    ++*count;
}

void PutEntries(TimeBytes& b, std::uint8_t* count, std::uint8_t bit, std::uint8_t kind) {
    const std::vector<TimeAlarmEntry>& list = bit == TIME_AL_REMINDER ? g.rem : g.wake;
    for (const TimeAlarmEntry& e : list)
        if (e.kind & bit) {
            time_put_stamp(b, TIME_SB_TIME, StampOf(kind, kind == TIME_KIND_REMINDER ? TIME_FMT_DATE_TIME : EntryFormat(e), e.time));
            ++*count;
        }
}

void AlarmGet(const Request& r) {
    const std::uint8_t sel = r.n >= 4 ? r.p[3] : 0;
    if (g.terminal == TIME_TERMINAL_DOWN) return Reply(r.sender, {r.p[0], TIME_ALARM_GET_RESP, TIME_NOT_ALLOWED, 0});
    if (sel != 2 && sel != 3 && sel != 4 && sel != 5 && sel != 8)
        return Reply(r.sender, {r.p[0], TIME_ALARM_GET_RESP, TIME_INVALID, 0});
    TimeBytes b = {r.p[0], TIME_ALARM_GET_RESP, TIME_OK, 0};
    std::uint8_t count = 0;
    // Selector 8 stands for all kinds; the others pick the kind of the same number.
    if (sel == 2 || sel == 8) PutClockAlarm(b, &count);
    if (sel == 3 || sel == 8) PutEntries(b, &count, TIME_AL_SNOOZE, TIME_KIND_SNOOZE);
    if (sel == 4 || sel == 8) PutEntries(b, &count, TIME_AL_WAKEUP, TIME_KIND_WAKEUP);
    if (sel == 5 || sel == 8) PutEntries(b, &count, TIME_AL_REMINDER, TIME_KIND_REMINDER);
    if (count == 0) return Reply(r.sender, {r.p[0], TIME_ALARM_GET_RESP, TIME_NOT_FOUND, 0});
    // The count is known only after the blocks are appended, so the 0 put in the header is
    // replaced here.
    b[3] = count;
    Reply(r.sender, b);
}

void SettingSet(const Request& r) {
    auto answer = [&](std::uint8_t status) { Reply(r.sender, {r.p[0], TIME_SETTING_SET_RESP, status, 0}); };
    if (!ValidTerminal({1, 2, 4, 10})) return answer(TIME_NOT_ALLOWED);
    if (r.n < 6) return answer(TIME_INVALID);
    const std::uint8_t index = r.p[2];
    const auto value = static_cast<std::uint16_t>(r.p[4] << 8 | r.p[5]);
    static constexpr std::uint16_t kMin[TIME_SETTINGS] = {0, 1, 1, 1, 0, 1, 1, 1, 1, 0};
    static constexpr std::uint16_t kMax[TIME_SETTINGS] = {0, 3, 2, 4, 0, 4, 255, 255, 3, 3600};
    // Setting 4 mirrors the alarm state and is changed by the server alone. Settings 6 and 7 are
    // locked during a snooze; AlarmSet tests the snooze limit for equality, so a limit lowered
    // below the running count would not be reached.
    if (index == 0 || index == 4 || ((index == 6 || index == 7) && g.settings[4] == 3)) return answer(TIME_FIXED);
    // The index is tested first, which keeps the two range tables from being read past their end.
    if (index >= TIME_SETTINGS || value < kMin[index] || value > kMax[index]) {
        TimeBytes b = {r.p[0], TIME_SETTING_SET_RESP, TIME_INVALID, 1};
        time_put_setting(b, index, index < TIME_SETTINGS ? g.settings[index] : 0, value);
        return Reply(r.sender, b);
    }
    if (g.settings[index] == value) return answer(TIME_SAME);
    // The answer goes out before the change, so the requester sees its reply ahead of the
    // indication.
    answer(TIME_OK);
    ChangeSetting(index, value);
}

Outcome SettingsGet(const Request& r) {
    const std::uint8_t sel = r.n >= 3 ? r.p[2] : 0;
    if (sel != 1 && sel != 2) {
        Reply(r.sender, {r.p[0], TIME_SETTINGS_GET_RESP, TIME_INVALID, 0});
        return Outcome::done;
    }
    if (sel == 2 && Busy(TIME_FLAG_ROLLOVER)) {
        const Outcome o = Queue(r);
        if (o == Outcome::busy) Reply(r.sender, {r.p[0], TIME_SETTINGS_GET_RESP, TIME_BUSY, 0});
        return o;
    }
    TimeBytes b = {r.p[0], TIME_SETTINGS_GET_RESP, TIME_OK, 9};
    for (std::uint8_t i = 1; i < TIME_SETTINGS; ++i) time_put_setting(b, i, kDefaultSettings[i], g.settings[i]);
    if (sel == 2) {
        const Status s = ClockStatus();
        // 9 settings plus the time, ticks and clock blocks make 12. With a clock alarm and two
        // wake-ups the count becomes 15.
        std::uint8_t count = 12;
        time_put_stamp(b, TIME_SB_TIME, StampOf(TIME_KIND_CURRENT, s.format, s.validity == 3 ? StoredTime() : Now()));
        time_put_ticks(b, g.ticks.mask);
        time_put_clock(b, Clock().state, g.zone);
        PutClockAlarm(b, &count);
        for (const TimeAlarmEntry& e : g.wake) {
            if (e.kind & TIME_AL_WAKEUP) {
                time_put_stamp(b, TIME_SB_TIME, StampOf(TIME_KIND_WAKEUP, EntryFormat(e), e.time));
                ++count;
            }
            if (e.kind & TIME_AL_SNOOZE) {
                time_put_stamp(b, TIME_SB_TIME, StampOf(TIME_KIND_SNOOZE, EntryFormat(e), e.time));
                ++count;
            }
        }
        PutEntries(b, &count, TIME_AL_REMINDER, TIME_KIND_REMINDER);
        b[3] = count;
    }
    Reply(r.sender, b);
    return Outcome::done;
}

TimeBackup Image() {
    TimeBackup b;
    b.clock = Clock();
    // Setting 9 has no place in the image, and a restore leaves its present value alone.
    std::copy(g.settings, g.settings + TIME_SETTINGS - 1, b.settings);
    b.clock_alarm = g.clock_alarm;
    b.zone = g.zone;
    b.ticks = g.ticks;
    b.wakeups = g.wake;
    b.reminders = g.rem;
    return b;
}

Outcome BackupGet(const Request& r) {
    // An image taken now could pair a new record with a counter or alarm that has not followed
    // yet, so the request waits.
    if (Busy(TIME_FLAG_ROLLOVER | TIME_FLAG_RTC_SET | TIME_FLAG_ALARM)) {
        const Outcome o = Queue(r);
        if (o == Outcome::busy) Reply(r.sender, {r.p[0], TIME_BACKUP_GET_RESP, TIME_BUSY, 0, 0, 0, 0, 0});
        return o;
    }
    TimeBytes b = {r.p[0], TIME_BACKUP_GET_RESP, TIME_OK, 0};
    time_put_backup(b, Image());
    Reply(r.sender, b);
    return Outcome::done;
}

Outcome BackupRestore(const Request& r) {
    if (r.n < 3 || r.p[2] != 1) return Outcome::done;
    auto image = time_get_backup(r.p + 4, r.n >= 4 ? r.n - 4 : 0);
    // The whole image is checked before the first field is replaced, so a refused one leaves the
    // state as it was.
    if (!image) {
        Reply(r.sender, {r.p[0], TIME_BACKUP_RESTORE_RESP, TIME_INVALID, 0});
        return Outcome::done;
    }
    if (Busy(TIME_FLAG_ROLLOVER | TIME_FLAG_RTC_SET | TIME_FLAG_ALARM)) {
        const Outcome o = Queue(r);
        if (o == Outcome::busy) Reply(r.sender, {r.p[0], TIME_BACKUP_RESTORE_RESP, TIME_BUSY, 0});
        return o;
    }
    Clock() = image->clock;
    std::memset(Clock().pad, 0, sizeof Clock().pad);
    std::copy(std::begin(image->settings), std::end(image->settings), g.settings);
    g.clock_alarm = image->clock_alarm;
    g.zone = image->zone;
    g.ticks = image->ticks;
    g.wake = image->wakeups;
    g.rem = image->reminders;
    SaveClock();
    SaveWake();
    SaveRem();
    Save(TIME_GROUP, 4, g.clock_alarm);
    Save(TIME_GROUP, 5, g.zone);
    Save(TIME_GROUP, 6, g.ticks);
    SaveSettings();
    // The settle step after this write saves the confirmed record and programs the alarm from the
    // restored wake list.
    CounterWrite(Clock().seconds % kDay);
    time_srv_work_seconds = Clock().seconds % kDay;
    Reply(r.sender, {r.p[0], TIME_BACKUP_RESTORE_RESP, TIME_OK, 0});
    return Outcome::done;
}

// ---- Network time ----

Outcome NetworkTime(const Request& r, bool queued) {
    ClockStatus();
    std::uint32_t new_time = 0;
    if (!queued) {
        if (r.n < 13) return Outcome::done;
        const std::uint8_t* f = r.p + 6;
        const std::uint8_t zb = f[6];
        const bool zone_known = zb != 0xFF;
        // Bit 7 is the sign and the low 6 bits are quarter hours: 0x08 is 8, two hours ahead, and
        // 0x84 is -4, one hour behind.
        const std::int8_t zone = zone_known ? static_cast<std::int8_t>((zb & 0x80) ? -(zb & 0x3F) : (zb & 0x3F)) : 127;
        std::int64_t t = 0;
        // A year byte of 100 marks a message with only a zone. The clock moves by the difference
        // of the zones, so from zone 4 to zone 8 it gains 4 * 900 = 3600 seconds. Both zones must
        // be known.
        if (f[0] == 100) {
            if (ClockUnset() || g.zone == 127 || !zone_known) return Outcome::done;
            g.net_zone = zone;
            t = static_cast<std::int64_t>(Now()) + (static_cast<std::int64_t>(zone) - g.zone) * 900;
        } else {
            const TimeStamp s{0, 5, static_cast<std::uint16_t>(2000 + f[0]), f[1], f[2], f[3], f[4], f[5]};
            if (!DateOk(s) || !TimeOk(s)) return Outcome::done;
            g.net_zone = zone;
            t = static_cast<std::int64_t>(SecsOf(s)) + (zone_known ? zone * 900 : 0);
        }
        // The sum is kept in 64 bits so that a negative zone near the start of the range gives 0
        // and not a huge unsigned time.
        new_time = static_cast<std::uint32_t>(std::clamp<std::int64_t>(t, 0, kLastTime));
        g.net_offered = new_time;
        g.net_offered_set = true;
        // The offer is already remembered at this point, so it can be accepted later even if the
        // present terminal state prevents acting on it.
        if (!ValidTerminal({1, 2, 10})) return Outcome::done;
    } else {
        new_time = g.net_offered;
    }
    if (Busy(TIME_FLAG_ROLLOVER | TIME_FLAG_RTC_SET | TIME_FLAG_ALARM)) {
        return Queue(r, TIME_NETWORK_TIME_QUEUED) == Outcome::busy ? Outcome::busy : Outcome::queued;
    }
    if (!g.wake.empty() && g.wake.front().time == new_time) RtcAlarm();
    const std::int64_t diff = static_cast<std::int64_t>(new_time) - Now();
    // With the default of 30 in setting 9, a difference of 30 seconds is ignored and one of 31 is
    // acted on, in either direction.
    if (std::llabs(diff) <= g.settings[9]) return Outcome::done;
    // Setting 8 chooses: 1 applies the time at once, 2 only offers it to the clients, and 3 does
    // neither.
    if (g.settings[8] == 1) {
        // Taken right before the call, so SetTimeApply adds no waiting time.
        g.net_arrival = Now();
        const TimeStampBlock blk{TIME_SB_NETWORK_TIME, 12, StampOf(0, TIME_FMT_NET_DATE_TIME, new_time)};
        // Nobody asked for this change, so there is no sender and no reply goes out.
        const Request none{nullptr, 0, r.p, r.n, true};
        SetTimeApply(blk, new_time, none);
    } else if (g.settings[8] == 2) {
        g.net_arrival = Now();
        TimeBytes b = Ind(TIME_NETWORK_TIME_IND, 1);
        time_put_stamp(b, TIME_SB_NETWORK_TIME, StampOf(0, TIME_FMT_NET_DATE_TIME, new_time));
        Indicate(b);
    }
    return Outcome::done;
}

// ---- Factory reset ----

void FactoryReset() {
    ClockStatus();
    const std::uint32_t before = Now();
    // The old lists are needed after the reload, to report which alarms are gone.
    std::vector<TimeAlarmEntry> old_wake = g.wake, old_rem = g.rem;
    LoadGroup8();
    kavo_rtc_seconds_set(static_cast<std::int32_t>(Clock().seconds));
    time_srv_work_seconds = Clock().seconds;
    TimeBytes b = Ind(TIME_CHANGED_IND, 2);
    time_put_stamp(b, TIME_SB_TIME, StampOf(TIME_KIND_CURRENT, TIME_FMT_UNREADABLE, Now()));
    time_put_difference(b, static_cast<std::int32_t>(Now() - before));
    Indicate(b);
    if (!old_wake.empty()) old_wake.front().kind &= static_cast<std::uint8_t>(~TIME_AL_NOT_ARMED);
    std::vector<TimeAlarmEntry> wake_gone, rem_gone;
    for (const TimeAlarmEntry& e : old_wake) {
        if (e.kind & (TIME_AL_CLOCK | TIME_AL_SNOOZE)) ReportClockRemoved(e);
        else wake_gone.push_back(e);
    }
    ReportCollected(TIME_WAKEUP_ALARMS_REMOVED_IND, wake_gone);
    ReportCollected(TIME_REMINDERS_REMOVED_IND, old_rem);
    // Each setting that differs from its default is indicated on its own. The save afterwards also
    // covers the case in which nothing changed.
    for (std::uint8_t i = 1; i < TIME_SETTINGS; ++i) ChangeSetting(i, kDefaultSettings[i]);
    SaveSettings();
}

void Common(const Request& r) {
    const std::uint8_t id = r.n >= 2 ? r.p[1] : 0;
    const std::uint8_t sub = r.n >= 3 ? r.p[2] : 0;
    // Sub-id 1 is what this method itself sends for a message it does not know. Answering it could
    // make two servers reply to each other without end.
    if (id == TIME_COMMON && sub == 1) return;
    if (id == TIME_COMMON && sub == 2) {
        static constexpr char kBanner[] = "R740 time server";
        TimeBytes b = {r.p[0], TIME_COMMON, 0x03, 0x19, 0x02, 0x03, 0x01, 0x1D};
        // sizeof includes the closing zero, so the text goes out with its terminator.
        b.insert(b.end(), kBanner, kBanner + sizeof kBanner);
        return Reply(r.sender, b);
    }
    if (id == TIME_COMMON && sub == 0x12) return Reply(r.sender, {r.p[0], TIME_COMMON, 0x13, 0x01, 0x00, 0, 0, 0});
    Reply(r.sender, {r.p[0], TIME_COMMON, 0x01, id, 0, static_cast<std::uint8_t>(id == TIME_COMMON ? sub : 0), 0, 0});
}

Outcome Handle(const Request& r) {
    const std::uint8_t res = static_cast<std::uint8_t>(r.key >> 8);
    if (r.n < 2) return Outcome::done;
    if (r.key == 0x0A27) return NetworkTime(r, false);
    if (r.key == 0x15C0) {
        if (r.n >= 4 && r.p[3] == 3) g.terminal = TIME_TERMINAL_DOWN;
        else if (r.n >= 4 && r.p[3] == 4) {
            const std::uint8_t s = r.p[2];
            // The same four values count as down as in time_server_construct; the two places must
            // stay in step.
            g.terminal = s == 0 || s == 7 || s == 9 || s == 11 ? TIME_TERMINAL_DOWN : s;
        }
        return Outcome::done;
    }
    if (r.key == 0x4309) {
        // Reloads only for the time server's own group and only when all 32 bits of the mask are
        // set.
        if (r.n >= 8 && r.p[2] == TIME_GROUP && Be32(r.p + 4) == 0xFFFFFFFFu) FactoryReset();
        return Outcome::done;
    }
    if (r.key == 0x1564) return Outcome::done;
    if (r.key == 0xF204 || r.key == 0xF629 || r.key == 0xFCB0) {
        CalibrationAnswer(r.p, r.n);
        return Outcome::done;
    }
    if (res != TIME_RESOURCE) {
        Common(r);
        return Outcome::done;
    }
    switch (r.p[1]) {
    case TIME_SET_REQ: return SetTime(r);
    case TIME_GET_REQ: return GetTime(r);
    case TIME_TICK_SUBSCRIBE_REQ: TickSubscribe(r); return Outcome::done;
    case TIME_ALARM_SET_REQ: return AlarmSet(r);
    case TIME_ALARM_GET_REQ: AlarmGet(r); return Outcome::done;
    case TIME_ALARM_DELETE_REQ: return AlarmDelete(r);
    case TIME_SETTING_SET_REQ: SettingSet(r); return Outcome::done;
    case TIME_SETTINGS_GET_REQ: return SettingsGet(r);
    case TIME_BACKUP_GET_REQ: return BackupGet(r);
    case TIME_BACKUP_RESTORE_REQ: return BackupRestore(r);
    case TIME_RTC_STATUS_REQ:
        Reply(r.sender, {r.p[0], TIME_RTC_STATUS_RESP, static_cast<std::uint8_t>(kavo_rtc_ready_read() ? 0 : 1), 0});
        return Outcome::done;
    case TIME_POWER_OFF_ALARMS_GET_REQ:
        if (g.power_off.empty()) Reply(r.sender, {r.p[0], TIME_POWER_OFF_ALARMS_GET_RESP, TIME_NOT_FOUND, 0});
        else {
            TimeBytes b = g.power_off;
            b[0] = r.p[0];
            Reply(r.sender, b);
        }
        return Outcome::done;
    case TIME_NETWORK_TIME_QUEUED:
        // From outside, this id is treated as unknown; only the queue may replay a network time.
        return r.from_ring ? NetworkTime(r, true) : (Common(r), Outcome::done);
    case TIME_RTC_SECOND: {
        if (g.terminal == 2 || !(g.ticks.mask & 0x01)) return Outcome::done;
        const Status s = ClockStatus();
        TimeBytes b = Ind(TIME_SECOND_TICK_IND, 2);
        time_put_stamp(b, TIME_SB_TIME, StampOf(TIME_KIND_CURRENT, s.format, Now()));
        time_put_validity(b, s.validity);
        Indicate(b);
        return Outcome::done;
    }
    case TIME_RTC_MINUTE: {
        const Status s = ClockStatus();
        if ((g.ticks.mask & 0x02) && g.terminal != 2 && !ClockUnset()) {
            TimeBytes b = Ind(TIME_MINUTE_TICK_IND, 2);
            time_put_stamp(b, TIME_SB_TIME, StampOf(TIME_KIND_CURRENT, s.format, Now()));
            time_put_validity(b, s.validity);
            Indicate(b);
        }
        // Reminders have no RTC alarm of their own. They are found by comparing the first one with
        // the current minute at each minute event.
        if (!g.rem.empty() && s.validity != 2 && g.rem.front().time == Now() - Now() % 60) {
            TimeBytes b = Ind(TIME_REMINDER_EXPIRED_IND, 1);
            time_put_stamp(b, TIME_SB_TIME, StampOf(TIME_KIND_REMINDER, TIME_FMT_DATE_TIME, g.rem.front().time));
            Indicate(b);
            g.rem.erase(g.rem.begin());
            SaveRem();
        }
        // Asks for a new measurement after 60 minute events. The countdown stands still while a
        // calibration value is waiting to be written.
        if (!(Flags() & TIME_FLAG_CALIBRATION) && --g.calibration_countdown == 0) {
            g.calibration_countdown = 60;
            CalibrationRequest();
        }
        return Outcome::done;
    }
    case TIME_RTC_DAY: {
        const Status s = ClockStatus();
        if (g.terminal == 2 || ClockUnset() || !(g.ticks.mask & 0x04)) return Outcome::done;
        TimeBytes b = Ind(TIME_DAY_TICK_IND, 2);
        time_put_stamp(b, TIME_SB_TIME, StampOf(TIME_KIND_CURRENT, s.format, Now()));
        time_put_validity(b, s.validity);
        Indicate(b);
        return Outcome::done;
    }
    case TIME_RTC_ALARM:
        RtcAlarm();
        return Outcome::done;
    case TIME_ROLLOVER_STARTED:
        // Another task has already raised the flag and cleared the RTC's pending state, so only
        // the retries and the check timer are left to start.
        g.rollover_retries = 2;
        g_ports->timer_start(TIME_TIMER_ROLLOVER, 250);
        return Outcome::done;
    default:
        Common(r);
        return Outcome::done;
    }
}

void RunNext() {
    // Keeps a nested call from taking entries while the outer loop is still working on one.
    if (g.running_ring) return;
    g.running_ring = true;
    // A request from the queue may itself start an RTC write. The rest then waits, and the timer
    // step that lowers the flag calls this again.
    while (!g.ring.empty() && !Busy(TIME_FLAG_ROLLOVER | TIME_FLAG_RTC_SET | TIME_FLAG_ALARM)) {
        // Taken out before it is handled, because Handle may append to the same queue.
        Queued q = std::move(g.ring.front());
        g.ring.pop_front();
        const Request r{q.sender, q.key, q.payload.data(), static_cast<std::uint32_t>(q.payload.size()), true};
        const Outcome o = Handle(r);
        // A request that was queued again holds its own kept sender, so this one can be released
        // in every case.
        g_ports->proxy_release(q.sender);
        if (o != Outcome::done) break;
    }
    g.running_ring = false;
}

}  // namespace

// ---- Public steps ----

void time_server_ports_set(const TimeServerPorts* ports) { g_ports = ports ? ports : g_phone_ports; }

bool time_calibration_value(std::uint8_t mode, double m, std::uint8_t* value) {
    const double f = SystemClock(mode);
    if (f == 0) return false;
    // Accepts 150 parts per million either way. For 13 MHz the nominal value is 26000000 and the
    // limits are 25996100 and 26003900.
    const double low = std::trunc(f / 1000000 * 999850 * 65536 / 32768);
    const double high = std::trunc(f / 1000000 * 1000150 * 65536 / 32768);
    if (m < low || m > high) return false;
    // One step is 1.085 parts per million. At 13 MHz, 26001000 is 500 Hz too many; divided by
    // 14.105 that is 35 steps, which become 0xA3.
    const auto c = static_cast<std::int32_t>(std::trunc((m / 65536 * 32768 - f) / (f / 1000000 * 1.085)));
    *value = time_calibration_of_steps(c);
    return true;
}

// Bit 7 marks zero or a positive count, and bit 6 marks steps of double size for counts above 60.
// 100 becomes 50 double steps, 0xF2, and -61 becomes 30, 0x5E. Counts beyond 120 stay at 60 double
// steps.
std::uint8_t time_calibration_of_steps(std::int32_t c) {
    std::uint8_t v = 0;
    if (std::abs(c) <= 60) v = static_cast<std::uint8_t>(std::abs(c));
    else v = static_cast<std::uint8_t>(0x40 | std::min(std::abs(c / 2), 60));
    if (c >= 0) v |= 0x80;
    return v;
}

void time_server_construct() {
    g = State{};
    Flags() = 0;
    LoadGroup8();
    std::copy(std::begin(kDefaultSettings), std::end(kDefaultSettings), g.settings);
    std::vector<std::uint8_t> b;
    if (time_store_read(TIME_SETTINGS_GROUP, 0, &b) && b.size() == sizeof g.settings) std::memcpy(g.settings, b.data(), b.size());
    // Asked through the ports, so those must be set before construction.
    const std::uint8_t target = g_ports->target_state();
    g.terminal = target == 0 || target == 7 || target == 9 || target == 11 ? TIME_TERMINAL_DOWN : target;
    time_srv_work_seconds = Clock().seconds;
    kavo_rtc_events_clear(15);
}

void time_server_start() {
    g.server_state = 2;
    const std::uint32_t alarm = kavo_rtc_alarm_get();
    const std::uint8_t status = kavo_rtc_flag_read() ? 1 : 0;
    // The RTC counts as having kept its contents when its alarm and status are still those last
    // stored. Start-up mode 13 takes this as given.
    const bool kept = (alarm == g.rtc_alarm.alarm && status == g.rtc_alarm.status) || g_ports->startup_mode() == 13;
    // Overwritten only after the comparison, which needs the stored values.
    g.rtc_alarm.alarm = alarm;
    g.rtc_alarm.status = status;
    Save(TIME_GROUP, 7, g.rtc_alarm);
    CalibrationRequest();
    std::uint8_t validity = 2;
    // If the last set did not reach its settle step, the two records differ and the clock is reset
    // instead of showing a doubtful time.
    if (kept && Clock().same(g.confirmed)) {
        time_srv_work_seconds = Clock().seconds;
        validity = ClockStatus().validity;
    } else {
        ClockReset();
    }
    if (validity == 2) kavo_rtc_seconds_set(0);
    // State 3 means that an alarm is the reason for the start. The 2 holds the activation open,
    // and RtcAlarm then completes or fails it.
    if (g.terminal == 3) {
        g_ports->state_ack(2);
        RtcAlarm();
    } else {
        Rebase(0);
        Reprogram();
    }
    kavo_rtc_mask_set(MaskForTicks());
    // Other tasks can ask for this, so it is set only after the counter and records have been
    // brought together.
    time_srv_rtc_present_set(true);
    ClockStatus();
    Rebase(0);
}

void time_server_activated() { g.server_state = 3; }

void time_server_deactivate() {
    g.server_state = 1;
    // The kept senders are released before the queue is cleared, since nothing else would release
    // them.
    for (Queued& q : g.ring) g_ports->proxy_release(q.sender);
    g.ring.clear();
    g.power_off.clear();
    if (Flags() & (TIME_FLAG_ROLLOVER | TIME_FLAG_RTC_SET | TIME_FLAG_ALARM | TIME_FLAG_CALIBRATION)) {
        // The timers must keep running to finish the open step; CompleteDeactivation stops them
        // and gives the final 0.
        g_ports->state_ack(2);
        return;
    }
    for (std::uint8_t user = TIME_TIMER_CALIBRATION_WRITE; user <= TIME_TIMER_DEFERRED_MINUTE; ++user)
        if (user != 163) g_ports->timer_stop(user);
}

void time_server_finalise() {
    g.server_state = 4;
    time_srv_rtc_present_set(false);
}

void time_server_message(void* sender, std::uint16_t key, const std::uint8_t* payload, std::uint32_t length) {
    if (!payload) return;
    const Request r{sender, key, payload, length, false};
    const Outcome o = Handle(r);
    // A request that was just queued is waiting for a flag, so running the queue now would achieve
    // nothing.
    if (o == Outcome::done) RunNext();
}

void time_server_timer(std::uint8_t user) {
    switch (user) {
    case TIME_TIMER_CALIBRATION_WRITE:
        CalibrationWrite();
        break;
    case TIME_TIMER_MEASUREMENT:
        CalibrationRequest();
        break;
    case TIME_TIMER_COUNTER_RETRY:
        Flags() &= static_cast<std::uint8_t>(~TIME_FLAG_RTC_SET);
        // Uses the record again, not a saved argument, so the retry writes the time that was set
        // last.
        CounterWrite(Clock().seconds);
        break;
    case TIME_TIMER_SETTLE:
        Flags() &= static_cast<std::uint8_t>(~TIME_FLAG_RTC_SET);
        // The RTC has taken the time, so the record is confirmed first. The alarm follows, and the
        // queue runs only if programming the alarm did not raise its flag.
        g.confirmed = Clock();
        SaveConfirmed();
        ProgramAlarm(FirstAlarmSeconds());
        CompleteDeactivation();
        if (!Busy(TIME_FLAG_ALARM)) RunNext();
        break;
    case TIME_TIMER_ALARM_RETRY:
        Flags() &= static_cast<std::uint8_t>(~TIME_FLAG_ALARM);
        // Worked out anew, because the first alarm may have changed since the failed attempt.
        ProgramAlarm(FirstAlarmSeconds());
        if (!Busy(TIME_FLAG_ALARM)) RunNext();
        break;
    case TIME_TIMER_ROLLOVER: {
        const auto counter = static_cast<std::uint32_t>(kavo_rtc_seconds_get());
        if (counter == 0xFFFFFFFFu) {
            ClockReset();
            Flags() &= static_cast<std::uint8_t>(~TIME_FLAG_ROLLOVER);
        } else if (counter < kDay) {
            // The counter is back below one day and the date was advanced when the rollover began,
            // so the record can be confirmed.
            g.confirmed = Clock();
            SaveConfirmed();
            Flags() &= static_cast<std::uint8_t>(~TIME_FLAG_ROLLOVER);
            CompleteDeactivation();
            RunNext();
        } else {
            g_ports->timer_start(TIME_TIMER_ROLLOVER, 250);
            // Starting from 2, the first failed check clears the pending state again, and the
            // second and later ones enable the RTC anew. The timer goes on until the counter
            // drops.
            if (g.rollover_retries > 0) --g.rollover_retries;
            if (g.rollover_retries == 0) kavo_rtc_enable();
            else kavo_rtc_pending_clear();
        }
        break;
    }
    case TIME_TIMER_DEFERRED_MINUTE: {
        Flags() &= static_cast<std::uint8_t>(~TIME_FLAG_DEFERRED);
        // A time set in the meantime may have had no seconds left over, and then there is nothing
        // to correct.
        if (!g.deferred) break;
        ClockStatus();
        const std::uint32_t before = Now();
        TimeClockRecord& c = Clock();
        c.seconds = g.deferred_time % kDay;
        c.date = g.deferred_time - c.seconds;
        time_srv_work_seconds = c.seconds;
        SaveClock();
        TimeBytes b = Ind(TIME_CHANGED_IND, 2);
        time_put_stamp(b, TIME_SB_TIME, StampOf(TIME_KIND_CURRENT, TimeFormat(), g.deferred_time));
        // Usually close to the seconds that were cut off, measured against the clock refreshed
        // just above.
        time_put_difference(b, static_cast<std::int32_t>(g.deferred_time - before));
        Indicate(b);
        g.deferred = false;
        // No seconds are pending now, so this write does not arm another correction.
        CounterWrite(c.seconds);
        break;
    }
    default:
        break;
    }
}

TimeServerView time_server_view() {
    // The view is filled with copies, so the caller can look at it without touching the server's
    // state.
    TimeServerView v{};
    v.server_state = g.server_state;
    v.terminal = g.terminal;
    v.flags = Flags();
    v.clock = Clock();
    v.confirmed = g.confirmed;
    v.wakeups = g.wake;
    v.reminders = g.rem;
    v.clock_alarm = g.clock_alarm;
    std::copy(std::begin(g.settings), std::end(g.settings), v.settings);
    v.zone = g.zone;
    v.ticks = g.ticks;
    v.queued = static_cast<unsigned>(g.ring.size());
    v.calibration = g.calibration;
    return v;
}

// The phone's own ports and the framework object live in time_object.cpp.
void time_server_phone_ports_set(const TimeServerPorts* ports) {
    // Null falls back to the ports that do nothing. The call also puts the table into use at once,
    // replacing ports set earlier through time_server_ports_set.
    g_phone_ports = ports ? ports : &kNoPorts;
    g_ports = g_phone_ports;
}
