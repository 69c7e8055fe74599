/*
 * Turns the time server's sub-blocks and its backup image into message bytes and reads them back.
 * The writers append to the caller's vector, and each sub-block carries its own id and whole
 * length in its first two bytes. The readers check the given length before they touch a byte and
 * return nothing when it is too short. The backup writer and reader share one fixed layout, so a
 * change of an offset in one needs the same change in the other.
 */
#include "time_msg.h"

namespace {

void Put16(TimeBytes& out, std::uint16_t v) { out.insert(out.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}); }
void Put32(TimeBytes& out, std::uint32_t v) {
    out.insert(out.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                           static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

void PutEntry(TimeBytes& out, const TimeAlarmEntry& e) {
    Put32(out, e.time);
    out.insert(out.end(), {e.kind, e.uses, e.daily, 0});
}
// The last byte of the entry is not taken over but set to 0, so two entries with equal fields also
// compare equal in their pad.
TimeAlarmEntry GetEntry(const std::uint8_t* p) { return {Get32(p), p[4], p[5], p[6], 0}; }

}  // namespace

void time_put_stamp(TimeBytes& out, std::uint8_t id, const TimeStamp& t) {
    out.insert(out.end(), {id, 12, t.kind, t.format});
    Put16(out, t.year);
    out.insert(out.end(), {t.month, t.day, t.hour, t.minute, t.second, 0});
}

void time_put_difference(TimeBytes& out, std::int32_t difference) {
    out.insert(out.end(), {TIME_SB_DIFFERENCE, 8, 0, 0});
    Put32(out, static_cast<std::uint32_t>(difference));
}

void time_put_validity(TimeBytes& out, std::uint8_t validity) { out.insert(out.end(), {TIME_SB_VALIDITY, 4, validity, 0}); }

void time_put_setting(TimeBytes& out, std::uint8_t index, std::uint16_t old_value, std::uint16_t new_value) {
    out.insert(out.end(), {TIME_SB_SETTING, 8, index, 0});
    Put16(out, old_value);
    Put16(out, new_value);
}

void time_put_ticks(TimeBytes& out, std::uint8_t mask) { out.insert(out.end(), {TIME_SB_TICKS, 4, mask, 0}); }

// Sign and magnitude, not two's complement: -4 becomes 0x84 and 8 stays 0x08. The test for 127
// comes first, because the last line would turn it into 0x7F.
std::uint8_t time_zone_byte(std::int8_t zone) {
    if (zone == 127) return 0xFF;
    if (zone < 0) return static_cast<std::uint8_t>(0x80 | (-zone & 0x7F));
    return static_cast<std::uint8_t>(zone);
}

void time_put_clock(TimeBytes& out, std::uint8_t state, std::int8_t zone) {
    out.insert(out.end(), {TIME_SB_CLOCK, 4, state, time_zone_byte(zone)});
}

std::optional<TimeStampBlock> time_get_stamp(const std::uint8_t* p, std::uint32_t length, std::uint32_t at) {
    // The order of the tests matters: with `at` beyond `length` the unsigned subtraction would
    // wrap to a large number. The id and length bytes are handed back as found, for the caller to
    // compare.
    if (!p || at > length || length - at < 12) return std::nullopt;
    const std::uint8_t* b = p + at;
    TimeStampBlock r{b[0], b[1], {b[2], b[3], Get16(b + 4), b[6], b[7], b[8], b[9], b[10]}};
    return r;
}

// The head is 4 bytes of counts, 12 of clock, 18 of settings, 2 of filler, 8 of clock alarm, 1 of
// zone and 4 of ticks: 49 in all, which is TIME_BACKUP_HEAD.
void time_put_backup(TimeBytes& out, const TimeBackup& b) {
    out.insert(out.end(), {static_cast<std::uint8_t>(b.wakeups.size()), static_cast<std::uint8_t>(b.reminders.size()), 0, 0});
    Put32(out, b.clock.seconds);
    Put32(out, b.clock.date);
    out.insert(out.end(), {b.clock.state, 0, 0, 0});
    for (std::uint16_t s : b.settings) Put16(out, s);
    out.insert(out.end(), {0, 0});
    Put32(out, b.clock_alarm.time);
    out.insert(out.end(), {b.clock_alarm.code, b.clock_alarm.snoozes, b.clock_alarm.last_snooze, 0});
    out.push_back(static_cast<std::uint8_t>(b.zone));
    out.insert(out.end(), {b.ticks.mask, b.ticks.second, b.ticks.minute, b.ticks.day});
    for (const TimeAlarmEntry& e : b.wakeups) PutEntry(out, e);
    for (const TimeAlarmEntry& e : b.reminders) PutEntry(out, e);
}

std::optional<TimeBackup> time_get_backup(const std::uint8_t* p, std::uint32_t length) {
    if (!p || length < TIME_BACKUP_HEAD) return std::nullopt;
    const unsigned wakeups = p[0], reminders = p[1];
    if (wakeups > TIME_LIST_SIZE || reminders > TIME_LIST_SIZE) return std::nullopt;
    // With 2 wake-ups and 1 reminder the image needs 49 + 8 * 3 = 73 bytes. More bytes than that
    // are accepted and ignored.
    if (length < TIME_BACKUP_HEAD + 8u * (wakeups + reminders)) return std::nullopt;
    TimeBackup b;
    b.clock = {Get32(p + 4), Get32(p + 8), p[12], {0, 0, 0}};
    for (unsigned i = 0; i < TIME_SETTINGS - 1; ++i) b.settings[i] = Get16(p + 16 + 2 * i);
    b.clock_alarm = {Get32(p + 36), p[40], p[41], p[42], 0};
    b.zone = static_cast<std::int8_t>(p[44]);
    b.ticks = {p[45], p[46], p[47], p[48]};
    std::uint32_t at = TIME_BACKUP_HEAD;
    for (unsigned i = 0; i < wakeups; ++i, at += 8) b.wakeups.push_back(GetEntry(p + at));
    for (unsigned i = 0; i < reminders; ++i, at += 8) b.reminders.push_back(GetEntry(p + at));
    return b;
}
