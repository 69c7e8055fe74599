// Stand-in for the call server (resource 0x01): records every request that
// reaches it and answers the call query (0x20) with the call list 0x21:
// {transaction, 0x21, count, 0}, then the 212-byte call records a test set.
// Without records the count byte is the `active` value a test set (0 by
// default). Every other request (the data call release 0x08 among them) is
// only recorded. On demand it sends the call change indications 0x0103,
// 0x0104, 0x0105, 0x0109, 0x0153, 0x0154, 0x0159 and 0x015E to their
// subscribers, and the call start and end indication 0x010C. Deleted by the
// issue that builds the call server.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

constexpr std::uint8_t CALL_SERVER_RESOURCE = 0x01;
constexpr std::size_t CALL_SERVER_RECORD_SIZE = 212;
using CallRecord = std::array<std::uint8_t, CALL_SERVER_RECORD_SIZE>;

// Creates and registers the server in the running task; null when it could
// not be registered.
void* call_server_standin_create(std::uint16_t object);
void call_server_standin_delete();

// Sends the call change indication 0x01nn (nn = 0x03, 0x04, 0x05, 0x09, 0x53,
// 0x54, 0x59 or 0x5E) from the server; to be called in the server's task.
// Any other number is refused (false).
bool call_server_standin_indicate(std::uint8_t indication);
// Sends the call start (byte 2 = 1) or end (byte 2 = 0) indication 0x010C
// {0, 0x0C, 1 or 0, 0}; from then on the call list answers count one active
// call while it lasts (`active` 1, then 0). To be called in the server's
// task; false when the server is not registered.
bool call_server_standin_call_indicate(bool start);

// ---- Test view ----
void call_server_standin_active_set(std::uint8_t active);
// The call records the next answers carry (their number is the count).
void call_server_standin_calls_set(const std::vector<CallRecord>& calls);
// A record with the kind byte (record byte 4) set.
CallRecord call_server_standin_record(std::uint8_t kind);
std::vector<std::vector<std::uint8_t>> call_server_standin_requests();
void call_server_standin_reset();
