/*
 * Feeds arbitrary bytes to the emergency record parser and aborts when the result breaks the
 * parser's own rules. A refused record must leave no entries behind. An accepted one must hold
 * terminated numbers within the length limit, and must come back with equal entries after being
 * built and parsed again.
 */
#include "call_emergency_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "call_repeat.h"

int call_emergency_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly `size` bytes, so that any read past it is seen.
    std::vector<std::uint8_t> record(data, data + size);
    std::vector<CallEmergencyNumber> entries;
    if (!call_emergency_record_parse(record.empty() ? nullptr : record.data(), record.size(), entries)) {
        if (!entries.empty()) std::abort();
        return 0;
    }
    for (const CallEmergencyNumber& e : entries) {
        if (e.length > CALL_EMERGENCY_NUMBER_MAX || e.number[e.length] != 0) std::abort();
    }
    const std::vector<std::uint8_t> again = call_emergency_record_build(entries.data(), entries.size());
    std::vector<CallEmergencyNumber> back;
    if (!call_emergency_record_parse(again.data(), again.size(), back) || back.size() != entries.size()) std::abort();
    for (std::size_t i = 0; i < back.size(); ++i) {
        // The whole number array is compared, not just `length` characters, so the bytes behind
        // the terminator have to match too.
        if (std::memcmp(back[i].network, entries[i].network, 3) != 0 || back[i].length != entries[i].length ||
            std::memcmp(back[i].number, entries[i].number, sizeof back[i].number) != 0)
            std::abort();
    }
    return 0;
}
