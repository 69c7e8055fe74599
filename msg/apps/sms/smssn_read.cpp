/*
 * Turns three replies of the SMS memory server into small results and keeps no state between
 * calls. Each reader checks pointer and length before it touches the bytes, then takes byte 2 as
 * the reply's status, where 0 means success. The caller always gets a usable result, since bad
 * input ends in the failure value, or in zero counts and false.
 */
#include "smssn_read.h"

#include <cstdio>

namespace {

constexpr std::uint8_t kStatusSubBlock = 2;
constexpr std::size_t kFullAt = 10;  // in a status sub-block
constexpr std::uint8_t kPhone = 2, kSim = 1;
constexpr std::uint8_t kNotReady = 15;

void Log(const char* what) { std::fprintf(stderr, "smssn: %s\n", what); }

}  // namespace

SmssnStatusInfo smssn_status_read(const std::uint8_t* r, std::size_t n) {
    if (!r || n < 4) {
        Log("a memory status reply cut short; taken as failed");
        return {SmssnStatus::Failed, false};
    }
    if (r[2] == kNotReady) return {SmssnStatus::NotReady, false};
    if (r[2] != 0) return {SmssnStatus::Failed, false};
    // Both start as full, so a memory is free only when its own sub-block says so.
    bool phone_full = true, sim_full = true;
    std::size_t at = 4;
    for (unsigned i = 0; i < r[3]; ++i) {
        // The length byte counts the two header bytes too. Refusing less than 2 keeps the walk
        // moving, as a length of 0 would read the same sub-block again.
        if (at + 2 > n || r[at + 1] < 2 || at + r[at + 1] > n) {
            Log("a memory status reply with a broken sub-block; taken as failed");
            return {SmssnStatus::Failed, false};
        }
        const std::uint8_t id = r[at], len = r[at + 1];
        if (id == kStatusSubBlock && len > kFullAt) {
            const bool full = r[at + kFullAt] != 0;
            if (r[at + 2] == kPhone) phone_full = full;
            else if (r[at + 2] == kSim) sim_full = full;
        }
        at += len;
    }
    return {SmssnStatus::Ready, phone_full && sim_full};
}

bool smssn_count_read(const std::uint8_t* r, std::size_t n, SmssnCounts* counts) {
    SmssnCounts c{0, 0};
    bool news = false;
    if (!r || n < 8) {
        if (r && n >= 3 && r[2] == 0) Log("a count reply cut short; taken as failed");
    } else if (r[2] == 0) {
        // The entry count comes low byte first, as the memory server writes
        // it; the location after it high byte first.
        c.count = static_cast<std::uint16_t>(r[4] | r[5] << 8);
        // Example: bytes 4 to 7 of 03 00 01 02 give count 3 and second 0x0102.
        c.second = static_cast<std::uint16_t>(r[6] << 8 | r[7]);
        news = c.count != 0;
        if (!news) c = {0, 0};
    }
    if (counts) *counts = c;
    return news;
}

SmssnStored smssn_stored_read(const std::uint8_t* r, std::size_t n) {
    if (!r || n < 3 || r[2] != 0) return SmssnStored::Failed;
    if (n < 12) {
        Log("a read reply cut short; taken as failed");
        return SmssnStored::Failed;
    }
    return r[11] == 1 ? SmssnStored::Count : SmssnStored::Indicator;
}
