// The monitor server MONServer (object 0x1A, resource 0x38) of MONITOR_TASK:
// the trace configuration messages, the counters of the product parameter
// store, the spy resource sets, the marker record and the common messages.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint16_t MON_SERVER_OBJECT = 0x1A;
constexpr std::uint8_t MON_SERVER_RESOURCE = 0x38;
constexpr std::uint8_t MON_MARKER_GROUP = 0x35;

// The start-table entry of MONITOR_TASK.
void MONServer_create(std::uint16_t object);

// What a message in leads to: a reply now, a reply held until no trace is
// in output (the configuration change is pending), or nothing.
enum class MonReplyKind { none, now, pending };
struct MonReply {
    MonReplyKind kind = MonReplyKind::none;
    std::vector<std::uint8_t> bytes;
};
// Handles one message of resource 0x38 (payload, transaction id first) by
// its key; every count and length is checked against `length`.
MonReply mon_server_message(std::uint16_t key, const std::uint8_t* payload, std::uint32_t length);
// The pending change's check (every 2 ticks): true when it was applied; its
// reply is then in `reply`.
bool mon_server_pending_check(std::vector<std::uint8_t>* reply);
bool mon_server_change_pending();
// Drops a pending change (finalisation and tests).
void mon_server_pending_drop();
// The default-restore callback of groups 0x0B and 0xC1.
std::uint8_t mon_server_defaults_restore(std::uint8_t group, std::uint8_t kind);
