// A call server of the tests' own for resource 0x01, for the tests of its
// clients: it records every request that reaches it and answers the call
// query (0x20) with the call list 0x21: {transaction, 0x21, count, 0}, then
// the 212-byte call records a test set. Without records the count byte is
// the `active` value a test set (0 by default). A call request
// (CALL_CREATE_REQ) is answered CALL_CREATE_INITIATED_IND with its
// transaction, followed by CALL_CONNECTED_IND when a test asks for it
// (call_test_server_create_script). Every other request (the data call
// release 0x08 among them) is only recorded. On demand it sends the call
// change indications 0x0103, 0x0104, 0x0105, 0x0109, 0x0153, 0x0154,
// 0x0159 and 0x015E to their subscribers, and the call start and end
// indication 0x010C. The DTMF requests: 0x50 (send tones) is recorded with
// its tones and answered as a test set (by default the indication 0x0159,
// then 0x51 {status 1} when the test finishes the tones), 0x5A (stop) is
// answered 0x51 with the stop status a test set (1 by default). The release
// request 0x08 is answered 0x09 only when a test asks for it.
// Towards the simulated call network it is the call server object: event
// 0x42A1 makes a call record and gives its id, 1 to 8 round robin after
// the last one given (0 when all eight are in use); it takes the call events
// 0x32B and 0x32A, records each and frees its record and texts as the code's
// owner; code 8 is answered by releasing the call (cs_sim_call_release),
// 0x32A frees the call record. A test's answer of a call calls
// cs_sim_call_connected.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "call_msg.h"

constexpr std::uint8_t CALL_SERVER_RESOURCE = CALL_RESOURCE;
constexpr std::size_t CALL_SERVER_RECORD_SIZE = CALL_SB_STATUS_LEN;
using CallRecord = std::array<std::uint8_t, CALL_SERVER_RECORD_SIZE>;

// Creates and registers the server in the running task; null when it could
// not be registered.
void* call_test_server_create(std::uint16_t object);
void call_test_server_delete();

// Sends the call change indication 0x01nn (nn = 0x03, 0x04, 0x05, 0x09, 0x53,
// 0x54, 0x59 or 0x5E) from the server; to be called in the server's task.
// Any other number is refused (false).
bool call_test_server_indicate(std::uint8_t indication);
// Sends the call start (byte 2 = 1) or end (byte 2 = 0) indication 0x010C
// {0, 0x0C, 1 or 0, 0}; from then on the call list answers count one active
// call while it lasts (`active` 1, then 0). To be called in the server's
// task; false when the server is not registered.
bool call_test_server_call_indicate(bool start);

// ---- DTMF messages (call_msg.h) ----
// The send request 0x50 is read with the call message codec; both DTMF
// requests are answered CALL_DTMF_SEND_RESP {transaction, 0x51, status,
// cause}.

// ---- Towards the simulated call network ----

// A call event as the server took it: the event (0x32B or 0x32A), its code
// and call id arguments and what the record held (the fields its code has).
struct CallServerNetEvent {
    std::uint16_t event = 0;
    std::uint32_t code = 0;
    std::uint8_t call_id = 0;
    bool record = false;
    std::uint8_t record_call_id = 0;
    std::uint8_t value = 0;      // codes 2, 18, 20
    std::uint8_t cause = 0;      // codes 4, 8
    std::uint32_t reject_cause = 0;  // code 16
    std::uint8_t call_type = 0;  // codes 3, 6
    std::uint32_t flag = 0;      // code 3
    std::string number;          // codes 3 (its text), 6
    std::string name, extra;     // code 6
    std::uint8_t name_absent = 0, mode = 0, line = 0, entry_flag = 0;  // code 6
    bool text = false;           // codes 4, 8, 9: a text came with it
    std::uint32_t presence = 0;  // code 23: the notification's presence flags,
    std::uint16_t ss_code = 0;   // SS code
    std::uint8_t ss_status = 0;  // and status
};
std::vector<CallServerNetEvent> call_test_server_net_events();
// The call is answered: cs_sim_call_connected with it. To be called in the
// server's task.
void call_test_server_answer(std::uint8_t call_id);
// Whether the server holds a call record of that id.
bool call_test_server_call_exists(std::uint8_t call_id);

// ---- Test view ----
// The tones of every send request received, in order.
std::vector<std::string> call_test_server_dtmf_sent();
// How a send request is answered: `sending` gives the indication 0x0159
// and leaves the answer to call_test_server_dtmf_finish; otherwise 0x51
// {status, cause} goes back at once. Default: sending.
void call_test_server_dtmf_script(bool sending, std::uint8_t status = CALL_DTMF_STATUS_SENT,
                                     std::uint8_t cause = 0);
// Answers the last send request 0x51 {status, cause}; false when none waits.
// To be called in the server's task.
bool call_test_server_dtmf_finish(std::uint8_t status = CALL_DTMF_STATUS_SENT, std::uint8_t cause = 0);
// The status of the answer to a stop request (byte 2; 1 by default).
void call_test_server_dtmf_stop_status_set(std::uint8_t status);
// Whether a call request's CALL_CREATE_INITIATED_IND is followed by
// CALL_CONNECTED_IND (yes by default).
void call_test_server_create_script(bool connects);
// Whether the release request 0x08 is answered 0x09 (no by default).
void call_test_server_release_answer_set(bool answer);

void call_test_server_active_set(std::uint8_t active);
// The call records the next answers carry (their number is the count).
void call_test_server_calls_set(const std::vector<CallRecord>& calls);
// A record with the kind byte (record byte 4) set.
CallRecord call_test_server_record(std::uint8_t kind);
std::vector<std::vector<std::uint8_t>> call_test_server_requests();
// The sender object of each of them (beside the requests, in their order).
std::vector<std::uint16_t> call_test_server_request_senders();
void call_test_server_reset();
