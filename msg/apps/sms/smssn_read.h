// The new-message notifier's readers of the SMS memory server's replies
// (resource 0x14): the memory status (0x09), the count of unread messages
// (0x21) and the read reply of a stored message (0x23). They read only
// inside the reply they are given; a reply too short for what is read is a
// failed reply of its kind.
#pragma once

#include <cstddef>
#include <cstdint>

// The two figures of a count reply the notifier keeps and hands its owner.
struct SmssnCounts {
    std::uint16_t count;   // unread messages (the reply's entry count)
    std::uint16_t second;  // the reply's bytes 6-7 (the first location)
};

// Memory status reply.
enum class SmssnStatus : std::uint8_t {
    Ready,     // status 0
    NotReady,  // status 15: ask again once the memories are ready
    Failed,    // another status, or a reply that cannot be read
};
struct SmssnStatusInfo {
    SmssnStatus status;
    // Status 0: every memory is full (the phone memory and the SIM both; a
    // memory without its sub-block counts as full).
    bool all_full;
};
SmssnStatusInfo smssn_status_read(const std::uint8_t* reply, std::size_t length);

// Count reply: true (and `counts` filled) when there are new messages; a
// failed reply or a count of 0 leaves both counts 0.
bool smssn_count_read(const std::uint8_t* reply, std::size_t length, SmssnCounts* counts);

// Read reply of a stored message.
enum class SmssnStored : std::uint8_t {
    Failed,     // a non-zero status, or a reply too short
    Count,      // flag byte 11 is 1: count the unread messages
    Indicator,  // otherwise
};
SmssnStored smssn_stored_read(const std::uint8_t* reply, std::size_t length);
