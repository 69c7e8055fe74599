// The time server's replies under arbitrary received payloads. The payload
// lies in a KMF message whose block holds more bytes than its length field
// claims; each reader runs twice, with those bytes beyond the payload set
// to two different fillings, and gives the same results both times: it
// reads nothing beyond the payload. Its results keep their own rules: a
// reading is valid only with a kind, parts not meant are left alone, an
// alarm moment lies within the date library's years, and the holder's copy
// is the payload's own sub-block bytes.
#include "cldr_time_msg_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "cldr_time_msg.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

constexpr std::uint32_t kSlack = 48;
constexpr std::uint32_t kLastSecond = 3155673599u;  // 2101-12-31 23:59:59
constexpr std::uint8_t kMark = 0xA5;

struct Results {
    CldrDateTimeReading reading;
    std::uint8_t status;
    std::uint32_t alarm;
    std::uint8_t clear_status;
    std::uint32_t clear_secs;
    std::uint16_t settings[10];
    std::uint8_t data_status, data_count;
    std::uint32_t data_length;
    std::uint32_t data_sum;
    bool operator==(const Results& o) const {
        return std::memcmp(&reading, &o.reading, sizeof reading) == 0 && status == o.status && alarm == o.alarm &&
               clear_status == o.clear_status && clear_secs == o.clear_secs &&
               std::memcmp(settings, o.settings, sizeof settings) == 0 && data_status == o.data_status &&
               data_count == o.data_count && data_length == o.data_length && data_sum == o.data_sum;
    }
};

Results Read(const std::uint8_t* m, std::uint32_t n) {
    Results r{};
    std::memset(&r.reading, kMark, sizeof r.reading);
    cldr_datetime_reply_read(m, &r.reading);
    const CldrDateTimeReading& d = r.reading;
    if (d.status == TIME_OK) {
        Check(n >= 4 && m[2] == TIME_OK && d.kind != TIME_FMT_UNREADABLE);
        const bool date = d.kind == 2 || d.kind == 3 || d.kind == 5, time = d.kind == 1 || d.kind == 3 || d.kind == 4 || d.kind == 5;
        if (!date) Check(d.date.year == 0xA5A5 && d.date.month == kMark && d.date.day == kMark);
        if (!time) Check(d.time.hours == kMark && d.time.minutes == kMark && d.time.seconds == kMark);
    } else {
        Check(d.status == CLDR_TIME_STATUS_NONE && d.kind == TIME_FMT_UNREADABLE);
        Check(d.date.year == 0xA5A5 && d.time.hours == kMark);
    }
    r.status = cldr_reply_status_get(m);
    Check(n > 2 ? r.status == m[2] : r.status == CLDR_TIME_STATUS_NONE);

    std::uint32_t out = 1;
    r.alarm = cldr_alarm_time_get(m, &out);
    Check(out == r.alarm && r.alarm <= kLastSecond);
    cldr_alarm_clear_reply_read(m, &r.clear_status, &r.clear_secs);
    Check(r.clear_secs <= kLastSecond);
    // A moment only with the status byte of a reply that did not clear.
    if (r.clear_secs != 0) Check(n > 2 && m[2] != TIME_OK && r.clear_status == m[2]);
    if (n > 2 && m[2] == TIME_OK) Check(r.clear_status == TIME_OK && r.clear_secs == 0);

    const std::uint32_t blocks = n > 4 ? n - 4 : 0;
    for (std::uint8_t s = 0; s < 10; ++s)
        r.settings[s] = cldr_sb_u16_find(n > 4 ? m + 4 : nullptr, n > 3 ? m[3] : 0, s, blocks);

    auto* holder = static_cast<CldrKmfData*>(os_block_alloc(sizeof(CldrKmfData)));
    std::memset(holder, kMark, sizeof *holder);
    cldr_kmf_data_unpack(m, holder);
    r.data_status = holder->status;
    r.data_count = holder->count;
    r.data_length = holder->length;
    Check(holder->status == r.status && holder->length <= blocks && (holder->length == 0) == (holder->blocks == nullptr));
    if (holder->blocks) {
        Check(std::memcmp(holder->blocks, m + 4, holder->length) == 0);
        // The copy walks as the message did.
        Check(cldr_sb_total_length(holder->blocks, holder->count, holder->length) == holder->length);
        for (std::uint32_t i = 0; i < holder->length; ++i) r.data_sum = r.data_sum * 31 + holder->blocks[i];
    }
    cldr_kmf_data_free(&holder);
    Check(holder == nullptr);
    return r;
}

}  // namespace

int cldr_time_msg_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFF0) return 0;
    const auto n = static_cast<std::uint32_t>(size);
    std::uint8_t* m = CM_KMFMes_Alloc(n + kSlack);
    Check(m != nullptr);
    if (n) std::memcpy(m, data, n);
    CM_KMFMes_SetLength(m, static_cast<std::uint16_t>(n));
    Check(kmf_payload_available(m) == n);
    std::memset(m + n, 0x00, kSlack);
    const Results a = Read(m, n);
    std::memset(m + n, 0xFF, kSlack);
    const Results b = Read(m, n);
    Check(a == b);
    CM_KMFMes_Free(m);
    return 0;
}
