#include "cldr_time_msg.h"

#include <cstring>

#include "kmf_msg.h"
#include "os_mem.h"

namespace {

// Byte offsets in a time-server message and in a date-time sub-block.
constexpr std::uint32_t kStatusAt = 2, kCountAt = 3;
constexpr std::uint32_t kClockAt = 2, kKindAt = 3, kYearAt = 4, kMonthAt = 6, kDayAt = 7, kHourAt = 8,
                        kMinuteAt = 9, kSecondAt = 10, kSpareAt = 11;

constexpr time_date kNoDate = {0xFFFF, 0xFF, 0xFF};
constexpr time_of_day kNoTime = {0xFF, 0xFF, 0xFF};

bool MeansDate(std::uint8_t kind) {
    return kind == TIME_FMT_DATE || kind == TIME_FMT_DATE_TIME || kind == TIME_FMT_NET_DATE_TIME;
}
bool MeansTime(std::uint8_t kind) {
    return kind == TIME_FMT_TIME || kind == TIME_FMT_DATE_TIME || kind == TIME_FMT_NET_TIME ||
           kind == TIME_FMT_NET_DATE_TIME;
}

// The sub-blocks of a message: from byte 4, byte 3 of them, within the
// bytes the message holds.
CldrSbWalk MessageWalk(const std::uint8_t* msg) {
    const std::uint32_t available = msg ? kmf_payload_available(msg) : 0;
    if (available <= CLDR_TIME_SB_FIRST) return cldr_sb_walk_start(nullptr, 0, 0);
    return cldr_sb_walk_start(msg + CLDR_TIME_SB_FIRST, msg[kCountAt], available - CLDR_TIME_SB_FIRST);
}

const std::uint8_t* MessageFind(const std::uint8_t* msg, std::uint8_t type) {
    CldrSbWalk walk = MessageWalk(msg);
    while (const std::uint8_t* sb = cldr_sb_walk_next(&walk))
        if (sb[0] == type) return sb;
    return nullptr;
}

// The status byte, or 10 when the message has none.
std::uint8_t StatusOf(const std::uint8_t* msg) {
    if (!msg || kmf_payload_available(msg) <= kStatusAt) return CLDR_TIME_STATUS_NONE;
    return msg[kStatusAt];
}

// The moment of a date-time sub-block of kind 3 whose date and time are
// valid, as seconds; 0 otherwise.
std::uint32_t MomentOf(const std::uint8_t* sb) {
    time_of_day time{};
    time_date date{};
    const std::uint8_t kind = cldr_sb_datetime_get(sb, &time, &date);
    if (kind != TIME_FMT_DATE_TIME || !time_date_is_valid(&date) || !time_time_is_valid(&time)) return 0;
    return time_date_time_to_secs(&time, &date, nullptr);
}

std::uint8_t* AlarmReq(std::uint8_t id, std::uint32_t secs) {
    std::uint8_t* m = CM_KMFMes_Alloc(CLDR_TIME_REQ_SIZE);
    if (!m) return nullptr;
    std::memset(m, 0, CLDR_TIME_REQ_SIZE);
    cldr_time_req_head_put(m, id, 0, 1);
    time_of_day time{};
    time_date date{};
    time_secs_to_date_time(secs, &time, &date);
    cldr_sb_datetime_put(m + CLDR_TIME_SB_FIRST, &date, &time, TIME_KIND_REMINDER, TIME_FMT_DATE_TIME);
    return m;
}

std::uint8_t* ShortReq(std::uint8_t id, std::uint8_t b2, std::uint8_t b3) {
    std::uint8_t* m = CM_KMFMes_Alloc(CLDR_TIME_REQ_SIZE);
    if (!m) return nullptr;
    std::memset(m, 0, CLDR_TIME_REQ_SIZE);
    cldr_time_req_head_put(m, id, b2, b3);
    return m;
}

}  // namespace

// ---- Sub-blocks ----

void cldr_sb_datetime_put(std::uint8_t* dest, const time_date* date, const time_of_day* time, std::uint8_t clock,
                          std::uint8_t kind) {
    if (!dest) return;
    const bool no_date = kind == TIME_FMT_TIME || !date;
    dest[0] = TIME_SB_TIME;
    dest[1] = CLDR_SB_DATETIME_SIZE;
    dest[kClockAt] = clock;
    dest[kKindAt] = kind;
    dest[kYearAt] = no_date ? 0 : static_cast<std::uint8_t>(date->year >> 8);
    dest[kYearAt + 1] = no_date ? 0 : static_cast<std::uint8_t>(date->year);
    dest[kMonthAt] = no_date ? 0 : date->month;
    dest[kDayAt] = no_date ? 0 : date->day;
    dest[kHourAt] = time ? time->hours : 0;
    dest[kMinuteAt] = time ? time->minutes : 0;
    dest[kSecondAt] = time ? time->seconds : 0;
    dest[kSpareAt] = 0;
}

std::uint8_t cldr_sb_datetime_get(const std::uint8_t* sb, time_of_day* time, time_date* date) {
    if (!sb || sb[0] != TIME_SB_TIME || sb[1] < CLDR_SB_DATETIME_SIZE) return TIME_FMT_UNREADABLE;
    time_date d{};
    time_of_day t{};
    cldr_sb_datetime_fields(sb, &d, &t);
    const bool date_ok = time_date_is_valid(&d), time_ok = time_time_is_valid(&t);
    if (!date_ok) d = kNoDate;
    if (!time_ok) t = kNoTime;
    if (date) *date = d;
    if (time) *time = t;
    return date_ok || time_ok ? sb[kKindAt] : TIME_FMT_UNREADABLE;
}

// ---- Requests ----

std::uint8_t* cldr_kmf_time_get_req_pack() { return ShortReq(TIME_GET_REQ, 0, 0); }

std::uint8_t* cldr_kmf_time_class_req_pack(std::uint8_t class_bits, std::uint8_t operation) {
    return ShortReq(TIME_TICK_SUBSCRIBE_REQ, class_bits, operation);
}

std::uint8_t* cldr_kmf_alarm_set_req_pack(std::uint32_t secs) { return AlarmReq(TIME_ALARM_SET_REQ, secs); }

std::uint8_t* cldr_kmf_alarm_clear_req_pack(std::uint32_t secs) { return AlarmReq(TIME_ALARM_DELETE_REQ, secs); }

// ---- Replies and indications ----

void cldr_kmf_data_unpack(const std::uint8_t* msg, CldrKmfData* holder) {
    if (!holder) return;
    *holder = {CLDR_TIME_STATUS_NONE, 0, 0, nullptr};
    if (!msg) return;
    const std::uint32_t available = kmf_payload_available(msg);
    holder->status = StatusOf(msg);
    if (available <= kCountAt) return;
    holder->count = msg[kCountAt];
    if (available <= CLDR_TIME_SB_FIRST) return;
    const std::uint8_t* first = msg + CLDR_TIME_SB_FIRST;
    const std::uint32_t length = cldr_sb_total_length(first, holder->count, available - CLDR_TIME_SB_FIRST);
    if (length == 0) return;
    holder->blocks = static_cast<std::uint8_t*>(os_block_alloc(length));
    if (!holder->blocks) return;
    std::memcpy(holder->blocks, first, length);
    holder->length = length;
}

void cldr_kmf_data_free(CldrKmfData** holder) {
    if (!holder || !*holder) return;
    if ((*holder)->blocks) os_block_dealloc((*holder)->blocks);
    os_block_dealloc(*holder);
    *holder = nullptr;
}

void cldr_datetime_reply_read(const std::uint8_t* msg, CldrDateTimeReading* reading) {
    if (!reading) return;
    reading->status = CLDR_TIME_STATUS_NONE;
    reading->kind = TIME_FMT_UNREADABLE;
    if (StatusOf(msg) != TIME_OK) return;
    const std::uint8_t* sb = MessageFind(msg, TIME_SB_TIME);
    if (!sb || sb[kClockAt] != TIME_KIND_CURRENT) return;
    time_of_day time{};
    time_date date{};
    const std::uint8_t kind = cldr_sb_datetime_get(sb, &time, &date);
    if (kind == TIME_FMT_UNREADABLE) return;
    reading->status = TIME_OK;
    reading->kind = kind;
    if (MeansDate(kind)) reading->date = date;
    if (MeansTime(kind)) reading->time = time;
}

std::uint8_t cldr_reply_status_get(const std::uint8_t* msg) { return StatusOf(msg); }

std::uint32_t cldr_alarm_time_get(const std::uint8_t* msg, std::uint32_t* secs) {
    const std::uint8_t* sb = MessageFind(msg, TIME_SB_TIME);
    const std::uint32_t moment = sb ? MomentOf(sb) : 0;
    if (secs) *secs = moment;
    return moment;
}

void cldr_alarm_clear_reply_read(const std::uint8_t* msg, std::uint8_t* status, std::uint32_t* secs) {
    std::uint8_t s = CLDR_TIME_STATUS_NONE;
    std::uint32_t moment = 0;
    const std::uint8_t byte2 = StatusOf(msg);
    if (msg && byte2 == TIME_OK) {
        s = TIME_OK;
    } else if (const std::uint8_t* sb = MessageFind(msg, TIME_SB_TIME); sb && sb[1] >= CLDR_SB_DATETIME_SIZE &&
                                                                       sb[kKindAt] == TIME_FMT_DATE_TIME) {
        s = byte2;
        moment = MomentOf(sb);
    }
    if (status) *status = s;
    if (secs) *secs = moment;
}
