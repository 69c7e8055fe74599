// The SIM server's call control by the SIM and its check of numbers against
// the fixed dialling numbers.
//
// `SimCC` takes SIM_SAT_REQ with service type 0x75 (call control): it reads
// the request's sub-blocks into the upper layer's call-control request
// (upl_atk_envelope.h), parks the request under the upper layer's answer
// 0x1291 and sends the record with internal message 0x126D; the card's
// verdict comes back as the result record and is answered with SIM_SAT_RESP.
// A request the record cannot carry (an unknown or repeated sub-block, a
// number that is not terminated or cannot be coded, no destination or no
// location) still goes to the upper layer, as an empty record, and its
// outcome is answered as any other.
//
//   SIM_SAT_REQ   0 tid, 1 0xD0, 2 0x75, 3 keep-for-response flag,
//                 4 sub-block count, sub-blocks from 8
//   SIM_SAT_RESP  0 tid, 1 0xD1, 2 0x75, 3 status, 4 proactive command
//                 pending, 5 sub-block count, 6 and 7 zero, sub-blocks from 8
//   sub-block     16-bit id and 16-bit total length (big-endian), the data
//
// `SimFDNCheck` takes the check request 0x68: with fixed dialling on it asks
// the phonebook (resource 3), one number at a time from the last to the
// first, whether the number is a fixed dialling number, and answers 0x69
// with the numbers that are.
//
//   request  0 tid, 1 0x68, 2 0xFA, 3 number sub-block count, sub-blocks from 4
//   answer   0 tid, 1 0x69, 2 the request's byte 2, 3 status, 4 count of the
//            returned sub-blocks, 5 to 7 zero, sub-blocks from 8
//   number sub-block: 16-bit id, 16-bit total length L (big-endian), 4 check
//            state, 5 character count k, 6 and 7 carried, from 8 k UCS-2
//            characters (big-endian); written back L bytes long, zero after
//            the characters.
//
// Both read only inside the request and the phonebook's answer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ooc.h"
#include "sim_sat_msg.h"
#include "upl_atk_envelope.h"

extern const OocClass SimCC_Class;
extern const OocClass SimFDNCheck_Class;

// Installs both classes in their slots (effective at the server's next
// construction).
void srv_cc_install();

// ---- SIM_SAT_REQ and SIM_SAT_RESP ----

// The message, its sub-block ids and the status values: sim_sat_msg.h.
// The status of SIM_SAT_RESP by the upper layer's outcome (UPL_CC_*).
std::uint8_t srv_cc_status(std::uint8_t outcome);

// The request's sub-blocks read into `out` (zeroed first; its buffers are
// new memory blocks, the caller's). Returns false, with `out` zeroed (type
// 0), when the request is one the record cannot carry. `n` is the count of
// the request's bytes; nothing beyond them is read.
bool srv_cc_request_read(const std::uint8_t* request, std::uint32_t n, UplCallControlRequest* out);
// Frees the buffers of a record and zeroes it.
void srv_cc_request_clear(UplCallControlRequest* r);

// SIM_SAT_RESP for `request` (its transaction id and service type) with the
// result; a new KMF message, its length in `*length`; null without memory.
std::uint8_t* srv_cc_answer_build(const std::uint8_t* request, const UplCallControlResult& result,
                                  std::uint16_t* length);

// ---- The FDN check ----

constexpr std::uint8_t SIM_FDN_CHECK_REQ = 0x68;
constexpr std::uint8_t SIM_FDN_CHECK_RESP = 0x69;
constexpr std::uint8_t SIM_FDN_CHECK_NOT_KNOWN = 0x24;
constexpr std::uint8_t SIM_FDN_CHECK_OFF = 0x5A;
constexpr std::uint8_t SIM_FDN_CHECK_NONE_PASSED = 0x58;
constexpr std::uint8_t SIM_FDN_CHECK_PASSED = 0x59;
// Check states of a number sub-block.
constexpr std::uint8_t SIM_FDN_UNCHECKED = 1, SIM_FDN_NUMBER_PASSED = 2;
constexpr std::size_t SIM_FDN_SB_HEAD = 8;
// A check waits for the phonebook under this key plus its query's
// transaction id (the check counter).
constexpr std::uint16_t SIM_FDN_CHECK_KEY = 10000;
// The most characters of a number the phonebook's number sub-block holds;
// a longer number is no fixed dialling number and is not asked for.
constexpr std::size_t SIM_FDN_NUMBER_MAX = 48;
// The phonebook's answer: sub-block 15 says the number is not a fixed
// dialling number.
constexpr std::uint8_t SIM_FDN_PB_NOT_ACCEPTABLE = 15;

// The phonebook's query for `number` (`count` characters, host order) with
// the transaction id; a new KMF message, null without memory.
std::uint8_t* srv_fdn_query_build(std::uint8_t tid, const std::uint16_t* number, std::size_t count);

// The check counter of the service (the next query's transaction id).
std::uint8_t srv_fdn_counter();

// ---- The upper layer ----

// Sends the call-control request (its buffers go with it); 1 when sent.
// Default: internal message 0x126D (sim_upl_data_send).
struct SrvCcUpl {
    int (*call_control)(const UplCallControlRequest& request) = nullptr;
};
// Null, or a null member: the default.
void srv_cc_upl_set(const SrvCcUpl* senders);

// Trace ids.
constexpr std::uint32_t SRV_CC_TRACE_NOTHING_PARKED = 0x1F00C0;   // a call-control result for no request
constexpr std::uint32_t SRV_FDN_TRACE_NOTHING_PARKED = 0x1F00C1;  // a phonebook answer for no check
constexpr std::uint32_t SRV_FDN_TRACE_BAD_NUMBER = 0x1F00C2;      // a number sub-block that does not fit
