// Stand-in for the SMS server (resource 0x02) as the WDP server uses it: it
// records every send request (0x02) and answers it with its send result
// (0x03): a message reference, or the cause class and value a test sets;
// the answer also carries them as the SIM toolkit reads it, one sub-block
// 12 {12, 4, cause kind, cause} at byte 4 with byte 3 its count (the WDP
// server's flag, byte 3, is 1 either way, and its cause class and value,
// bytes 6 and 7, are the sub-block's kind and cause);
// it records delivery reports (0x09) and memory-available messages (0x1E);
// it takes the typed cell broadcast routing requests (0x0E: byte 2 add or
// remove, n = byte 5 identifiers, their high bytes from byte 8, their low
// bytes from 8 + n), keeps the identifiers per client and answers 0x0F
// with byte 2 = 0; on a test's demand it sends a cell broadcast page (0x10:
// byte 3 = 1, the 92-byte page sub-block from byte 4) to each client that
// routed the page's identifier (page bytes 4 and 5), at the client's link
// address;
// it injects received messages (0x08) into the WDP server; and, as object
// 0x50 of CS_MAIN_TASK, it takes the primitives of the SMS lower layer that
// the task hands it: each is recorded with the bytes its pointers name, and
// freed with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct WdpShortMessage;

// Creates the server object in the running task. The name service ties
// resource 0x02 to object 0x50, so `object` is 0x50 and the object table
// must send that object to the running task.
void sms_server_standin_create(std::uint16_t object);

struct SmsStandinSeen {
    std::uint16_t key;                // 0x0202, 0x0209, 0x020E or 0x021E
    std::vector<std::uint8_t> bytes;  // the payload
    std::uint32_t ms;                 // the phone's clock when it arrived
};
// What the server received, in order.
std::vector<SmsStandinSeen>& sms_standin_seen();
// The next `count` send requests fail with the cause class (kind) and value.
void sms_standin_fail_next(unsigned count, std::uint8_t causeClass, std::uint8_t causeValue);
// Sends a received message to the WDP server; call it in the server's task.
void sms_standin_inject(const WdpShortMessage& message);

// The 92-byte cell broadcast page sub-block: id 0x0E, length 92, serial
// number, identifier (high, low), coding scheme, page parameter, content.
constexpr std::size_t SMS_STANDIN_CB_PAGE = 92;
// Sends `page` (SMS_STANDIN_CB_PAGE bytes; a shorter one is padded with 0)
// as 0x10 to every client that routed its identifier; call it in the
// server's task. The number of clients it went to.
unsigned sms_standin_cb_page(const std::vector<std::uint8_t>& page);
// The identifiers routed now, as (client address << 16 | identifier).
std::vector<std::uint32_t> sms_standin_cb_routes();
// Forgets the routes (a test's fresh start).
void sms_standin_cb_reset();

// A lower-layer primitive (first byte 1, layer 2) from CS_MAIN_TASK,
// recorded and freed as its receiver.
void SMS_Server_receive(std::uint8_t* block);

struct SmsStandinPrimitive {
    std::uint16_t id;
    std::uint8_t cause;   // 0xC81's RP cause, 0xC89's value
    std::uint8_t length;  // the TPDU length of 0xC80, 0xC81 and 0xC82
    std::vector<std::uint8_t> address;  // 0xC80's service-centre address
    std::vector<std::uint8_t> tpdu;     // 0xC80's TPDU, 0xC81's and 0xC82's report
    std::vector<std::uint8_t> page;     // 0xC83's and 0xC84's page
    std::uint32_t ms;                   // the phone's clock when it arrived
};
// What arrived so far, in order (safe on any thread).
std::vector<SmsStandinPrimitive> sms_standin_primitives();
// Waits until `count` primitives arrived, at most `ms` milliseconds; false
// at the limit.
bool sms_standin_primitives_wait(std::size_t count, std::uint32_t ms);
