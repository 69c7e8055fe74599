// The messages of the time server (resource 0x19): ids, status values,
// sub-blocks, the stored records and the backup image, with the functions
// that pack them into and read them out of message bytes. Message fields are
// big-endian; stored records keep the processor's order.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

constexpr std::uint8_t TIME_RESOURCE = 0x19;

// ---- Message ids ----
constexpr std::uint8_t TIME_SET_REQ = 0x01;
constexpr std::uint8_t TIME_SET_RESP = 0x02;
constexpr std::uint8_t TIME_NETWORK_TIME_IND = 0x03;
constexpr std::uint8_t TIME_CHANGED_SECONDS_IND = 0x04;
constexpr std::uint8_t TIME_CHANGED_IND = 0x05;
constexpr std::uint8_t TIME_CLOCK_ALARMS_REMOVED_IND = 0x06;
constexpr std::uint8_t TIME_WAKEUP_ALARMS_REMOVED_IND = 0x07;
constexpr std::uint8_t TIME_REMINDERS_REMOVED_IND = 0x08;
constexpr std::uint8_t TIME_SETTING_CHANGED_IND = 0x09;
constexpr std::uint8_t TIME_GET_REQ = 0x0A;
constexpr std::uint8_t TIME_GET_RESP = 0x0B;
constexpr std::uint8_t TIME_TICK_SUBSCRIBE_REQ = 0x0C;
constexpr std::uint8_t TIME_TICK_SUBSCRIBE_RESP = 0x0D;
constexpr std::uint8_t TIME_SECOND_TICK_IND = 0x0E;
constexpr std::uint8_t TIME_MINUTE_TICK_IND = 0x0F;
constexpr std::uint8_t TIME_DAY_TICK_IND = 0x10;
constexpr std::uint8_t TIME_ALARM_SET_REQ = 0x11;
constexpr std::uint8_t TIME_ALARM_SET_RESP = 0x12;
constexpr std::uint8_t TIME_ALARM_SET_IND = 0x13;  // 0x13 clock/snooze, 0x14 wake-up, 0x15 reminder
constexpr std::uint8_t TIME_ALARM_EXPIRED_IND = 0x16;  // 0x16 clock/snooze, 0x17 wake-up
constexpr std::uint8_t TIME_REMINDER_EXPIRED_IND = 0x18;
constexpr std::uint8_t TIME_ALARM_GET_REQ = 0x19;
constexpr std::uint8_t TIME_ALARM_GET_RESP = 0x1A;
constexpr std::uint8_t TIME_ALARM_DELETE_REQ = 0x1B;
constexpr std::uint8_t TIME_ALARM_DELETE_RESP = 0x1C;
constexpr std::uint8_t TIME_SETTING_SET_REQ = 0x1D;
constexpr std::uint8_t TIME_SETTING_SET_RESP = 0x1E;
constexpr std::uint8_t TIME_SETTINGS_GET_REQ = 0x1F;
constexpr std::uint8_t TIME_SETTINGS_GET_RESP = 0x20;
constexpr std::uint8_t TIME_RTC_SECOND = 0x21;
constexpr std::uint8_t TIME_RTC_MINUTE = 0x22;
constexpr std::uint8_t TIME_RTC_DAY = 0x23;
constexpr std::uint8_t TIME_RTC_ALARM = 0x24;
constexpr std::uint8_t TIME_BACKUP_GET_REQ = 0x25;
constexpr std::uint8_t TIME_BACKUP_GET_RESP = 0x26;
constexpr std::uint8_t TIME_BACKUP_RESTORE_REQ = 0x27;
constexpr std::uint8_t TIME_BACKUP_RESTORE_RESP = 0x28;
constexpr std::uint8_t TIME_RTC_STATUS_REQ = 0x29;
constexpr std::uint8_t TIME_RTC_STATUS_RESP = 0x2A;
constexpr std::uint8_t TIME_POWER_OFF_ALARMS_GET_REQ = 0x2B;
constexpr std::uint8_t TIME_POWER_OFF_ALARMS_GET_RESP = 0x2C;
constexpr std::uint8_t TIME_NETWORK_TIME_QUEUED = 0x99;
// Internal: a reader of the clock in another task started a day rollover;
// the server starts its rollover check.
constexpr std::uint8_t TIME_ROLLOVER_STARTED = 0x9A;
constexpr std::uint8_t TIME_COMMON = 0xF0;

// ---- Status values ----
constexpr std::uint8_t TIME_OK = 1;
constexpr std::uint8_t TIME_BUSY = 2;
constexpr std::uint8_t TIME_NOT_ALLOWED = 3;
constexpr std::uint8_t TIME_INVALID_TIME = 4;
constexpr std::uint8_t TIME_NOT_SET = 5;
constexpr std::uint8_t TIME_INVALID = 6;
constexpr std::uint8_t TIME_LIST_FULL = 7;
constexpr std::uint8_t TIME_SNOOZE_LIMIT = 8;
constexpr std::uint8_t TIME_NOT_FOUND = 9;
constexpr std::uint8_t TIME_FIXED = 10;
constexpr std::uint8_t TIME_SAME = 11;

// ---- Sub-blocks ----
constexpr std::uint8_t TIME_SB_TIME = 1;
constexpr std::uint8_t TIME_SB_NETWORK_TIME = 2;
constexpr std::uint8_t TIME_SB_DIFFERENCE = 3;
constexpr std::uint8_t TIME_SB_VALIDITY = 4;
constexpr std::uint8_t TIME_SB_SETTING = 5;
constexpr std::uint8_t TIME_SB_TICKS = 6;
constexpr std::uint8_t TIME_SB_CLOCK = 7;

// Kinds and formats of a time sub-block.
constexpr std::uint8_t TIME_KIND_CURRENT = 1, TIME_KIND_CLOCK_ALARM = 2, TIME_KIND_SNOOZE = 3,
                       TIME_KIND_WAKEUP = 4, TIME_KIND_REMINDER = 5, TIME_KIND_SNOOZE_AGAIN = 6,
                       TIME_KIND_SNOOZE_FIRST = 7;
constexpr std::uint8_t TIME_FMT_TIME = 1, TIME_FMT_DATE = 2, TIME_FMT_DATE_TIME = 3, TIME_FMT_NET_TIME = 4,
                       TIME_FMT_NET_DATE_TIME = 5, TIME_FMT_UNREADABLE = 6;

// A time sub-block's fields (ids 1 and 2).
struct TimeStamp {
    std::uint8_t kind;
    std::uint8_t format;
    std::uint16_t year;
    std::uint8_t month, day, hour, minute, second;
    bool operator==(const TimeStamp&) const = default;
};

using TimeBytes = std::vector<std::uint8_t>;

void time_put_stamp(TimeBytes& out, std::uint8_t id, const TimeStamp& t);
void time_put_difference(TimeBytes& out, std::int32_t difference);
void time_put_validity(TimeBytes& out, std::uint8_t validity);
void time_put_setting(TimeBytes& out, std::uint8_t index, std::uint16_t old_value, std::uint16_t new_value);
void time_put_ticks(TimeBytes& out, std::uint8_t mask);
void time_put_clock(TimeBytes& out, std::uint8_t state, std::int8_t zone);
// The zone byte of a clock sub-block: 0xFF unknown (127), else the number of
// quarter hours with bit 7 for a negative zone.
std::uint8_t time_zone_byte(std::int8_t zone);

// A time sub-block (id, length 12 and its fields) at `at`; nothing when the
// bytes do not hold one.
struct TimeStampBlock {
    std::uint8_t id;
    std::uint8_t length;
    TimeStamp stamp;
};
std::optional<TimeStampBlock> time_get_stamp(const std::uint8_t* p, std::uint32_t length, std::uint32_t at);

// ---- Stored records (processor order) ----

struct TimeClockRecord {
    std::uint32_t seconds;  // seconds of the day
    std::uint32_t date;     // seconds at 00:00 of the date
    std::uint8_t state;
    std::uint8_t pad[3];
    bool same(const TimeClockRecord& o) const { return seconds == o.seconds && date == o.date && state == o.state; }
};
static_assert(sizeof(TimeClockRecord) == 12);

constexpr std::uint8_t TIME_CLOCK_FACTORY = 1, TIME_CLOCK_LOST = 2, TIME_CLOCK_TIME_SET = 3, TIME_CLOCK_USER = 4,
                       TIME_CLOCK_NETWORK = 5;

// Kind bits of an alarm entry.
constexpr std::uint8_t TIME_AL_CLOCK = 0x01, TIME_AL_WAKEUP = 0x02, TIME_AL_SNOOZE = 0x04, TIME_AL_REMINDER = 0x08,
                       TIME_AL_NOT_ARMED = 0x10;

struct TimeAlarmEntry {
    std::uint32_t time;
    std::uint8_t kind;
    std::uint8_t uses;
    std::uint8_t daily;
    std::uint8_t pad;
    bool operator==(const TimeAlarmEntry&) const = default;
};
static_assert(sizeof(TimeAlarmEntry) == 8);

struct TimeClockAlarm {
    std::uint32_t time;
    std::uint8_t code;  // 0 none, 1 daily, 2 dated
    std::uint8_t snoozes;
    std::uint8_t last_snooze;
    std::uint8_t pad;
    bool operator==(const TimeClockAlarm&) const = default;
};
static_assert(sizeof(TimeClockAlarm) == 8);

struct TimeTicks {
    std::uint8_t mask;  // bit 0 second, 1 minute, 2 day
    std::uint8_t second, minute, day;
    bool operator==(const TimeTicks&) const = default;
};
static_assert(sizeof(TimeTicks) == 4);

struct TimeRtcAlarmRecord {
    std::uint32_t alarm;
    std::uint8_t status;
    std::uint8_t pad[3];
};
static_assert(sizeof(TimeRtcAlarmRecord) == 8);

constexpr unsigned TIME_LIST_SIZE = 16;
constexpr unsigned TIME_SETTINGS = 10;

// ---- Backup image ----

struct TimeBackup {
    TimeClockRecord clock{};
    std::uint16_t settings[TIME_SETTINGS - 1]{};  // settings 0..8
    TimeClockAlarm clock_alarm{};
    std::int8_t zone = 127;
    TimeTicks ticks{};
    std::vector<TimeAlarmEntry> wakeups;
    std::vector<TimeAlarmEntry> reminders;
};
constexpr std::uint32_t TIME_BACKUP_HEAD = 49;  // bytes before the entries

void time_put_backup(TimeBytes& out, const TimeBackup& b);
// The image from `p` (length bytes); nothing when a count is above 16 or the
// bytes end before the entries the counts need.
std::optional<TimeBackup> time_get_backup(const std::uint8_t* p, std::uint32_t length);
