// The interval sets' records of group 24 from arbitrary bytes.
#include "cdtimer_record_fuzz_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cdtimer_app.h"
#include "cdtimer_sets.h"
#include "pmm.h"

namespace {

// The default argument is evaluated at the call, so the message gives the line of the failed
// check, not of this function. Aborting makes the failure visible to the fuzzer and the test
// alike.
void Check(bool ok, int line = __builtin_LINE()) {
    if (ok) return;
    std::fprintf(stderr, "cdtimer record check failed at line %d\n", line);
    std::abort();
}

// The one record the reads find: the input's bytes, or what was written.
std::vector<std::uint8_t> g_record;

// Group and record index are ignored. A read reaching past the end is refused whole: 20 bytes at
// offset 0 of a 19-byte record copy nothing and give PMM_RANGE.
std::uint8_t Read(std::uint8_t, std::uint16_t, std::uint32_t offset, std::int32_t length, void* buffer) {
    if (length < 0 || offset + static_cast<std::uint32_t>(length) > g_record.size()) return PMM_RANGE;
    if (length) std::memcpy(buffer, g_record.data() + offset, static_cast<std::size_t>(length));
    return PMM_OK;
}
std::uint8_t Write(std::uint8_t, std::uint16_t, void* data, std::int32_t length, std::uint8_t* status_out) {
    if (length < 0) return PMM_RANGE;
    const auto* p = static_cast<const std::uint8_t*>(data);
    // Replaces the whole record, so a shorter rewrite leaves none of the input's tail for the read
    // back.
    g_record.assign(p, p + length);
    if (status_out) *status_out = PMM_OK;
    return PMM_OK;
}
std::uint8_t Remove(std::uint8_t, std::uint16_t, std::uint8_t* status_out) {
    if (status_out) *status_out = PMM_OK;
    return PMM_OK;
}
std::uint8_t Next(std::uint8_t, std::uint16_t*) { return PMM_RANGE; }
std::uint8_t Size(std::uint8_t, std::uint16_t, std::uint32_t* size) {
    *size = static_cast<std::uint32_t>(g_record.size());
    return PMM_OK;
}
const CdtimerStorePorts kPorts = {Read, Write, Remove, Next, Size};

bool Terminated(const ucs2_char* name, unsigned units) {
    for (unsigned i = 0; i < units; ++i)
        if (name[i] == 0) return true;
    return false;
}

// Once one slot is free, all later ones must be: stored 5, 0xFFFF, 7 has to load with the 7
// dropped.
void Slots() {
    std::uint16_t slots[CDT_MAX_SETS];
    cdt_load_slots(slots);
    bool free_seen = false;
    for (std::uint16_t s : slots) {
        Check(!free_seen || s == CDT_NO_RECORD);
        free_seen = free_seen || s == CDT_NO_RECORD;
    }
}

void Set() {
    CdtSetImage image{};
    // Refusing a record is a valid result, as for one too short to hold the ten indices.
    if (!cdt_read_set(2, &image)) return;
    Check(Terminated(image.name, CDT_NAME_UNITS));
    const std::uint8_t count = cdt_timer_count(&image);
    Check(count <= CDT_MAX_TIMERS);
    for (unsigned i = count; i < CDT_MAX_TIMERS; ++i) Check(image.timers[i] == CDT_NO_RECORD);
    // An index other than CDT_NO_RECORD makes the write a rewrite instead of a creation.
    std::uint16_t record = 2;
    Check(cdt_write_set(&record, &image));
    CdtSetImage again{};
    Check(cdt_read_set(2, &again));
    // Whole arrays are compared, so the units after a name's terminator must match too.
    Check(std::memcmp(again.timers, image.timers, sizeof image.timers) == 0);
    Check(std::memcmp(again.name, image.name, sizeof image.name) == 0);
}

void Timer() {
    CdtTimerImage image{};
    if (!cdt_read_timer(2, &image)) return;
    Check(image.seconds <= CDT_MAX_SECONDS);
    Check(Terminated(image.name, CDT_TIMER_NAME_UNITS));
    std::uint16_t record = 2;
    Check(cdt_write_timer(&record, &image));
    CdtTimerImage again{};
    Check(cdt_read_timer(2, &again));
    Check(again.seconds == image.seconds);
    Check(std::memcmp(again.name, image.name, sizeof image.name) == 0);
}

}  // namespace

int cdtimer_record_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The selector byte is not part of the record; a one-byte input stands for an empty one.
    g_record.assign(data + 1, data + size);
    const CdtimerStorePorts* before = cdtimer_store_ports();
    cdtimer_store_ports_set(&kPorts);
    switch (data[0] % 3) {
        case 0: Slots(); break;
        case 1: Set(); break;
        default: Timer(); break;
    }
    // The ports are shared by the whole process, so the previous ones return for whatever runs
    // next.
    cdtimer_store_ports_set(before);
    return 0;
}
