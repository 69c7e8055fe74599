// Stand-in for the WTA manager server (resource 0x88; the WTA applications
// come later): it records the requests it gets (message 4, a UCS-2 WTAI
// text; message 5, two bytes 0x00 0x02, an operation number and a packed
// UCS-2 string list) and answers each with the next answer a test scripted:
// message 6 (a 16-bit result, host order, at payload offset 2, then the
// UCS-2 name of a WML variable and its terminator) or message 7 (a 16-bit
// library-call result at offset 2). Without a scripted answer it answers
// nothing. The UI client's messages are recorded too: attach 1, detach 2
// (answered with message 3, key 0x8803, unless a test holds the answer
// back) and the UI answer 11 (`WTA_UI_RESP`); the server's UI request 0x0A
// (`WTA_UI_REQ`) and any other message can be sent to an object on demand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"

constexpr std::uint8_t WTA_MANAGER_RESOURCE = 0x88;
constexpr std::uint8_t WTA_MSG_REQUEST = 4;
constexpr std::uint8_t WTA_MSG_LIBRARY_CALL = 5;
constexpr std::uint8_t WTA_MSG_ANSWER = 6;        // key 0x8806
constexpr std::uint8_t WTA_MSG_LIBRARY_ANSWER = 7;  // key 0x8807
constexpr std::uint8_t WTA_MSG_UI_ATTACH = 1;       // {0, 1, -, -}
constexpr std::uint8_t WTA_MSG_UI_DETACH = 2;       // {0, 2, -, -}
constexpr std::uint8_t WTA_MSG_UI_DETACHED = 3;     // key 0x8803
constexpr std::uint8_t WTA_MSG_UI_REQUEST = 0x0A;   // key 0x880A, `WTA_UI_REQ`
constexpr std::uint8_t WTA_MSG_UI_RESPONSE = 0x0B;  // `WTA_UI_RESP`

// The head of a UI request: the requester's context is an address of this
// device, pointer-sized in host order; the request's data follow (type 1:
// a 32-bit value and the packed strings, and so on).
struct WTA_UI_REQ {
    std::uint8_t transaction;
    std::uint8_t id;  // WTA_MSG_UI_REQUEST
    std::uint8_t unused[6];
    OocWord context;
    std::uint32_t type;
    std::uint32_t data;
};
// The UI client's answer to a request: context and type copied from it.
struct WTA_UI_RESP {
    std::uint8_t transaction;
    std::uint8_t id;  // WTA_MSG_UI_RESPONSE
    std::uint8_t unused[6];
    OocWord context;
    std::uint32_t type;
    std::uint32_t result;
};

struct WtaAnswer {
    std::uint8_t id;  // WTA_MSG_ANSWER or WTA_MSG_LIBRARY_ANSWER
    std::int16_t result;
    std::u16string name;  // message 6 only
};
struct WtaRequest {
    std::uint8_t id;
    std::vector<std::uint8_t> body;  // the payload after the message id
};

void wta_manager_standin_create(std::uint16_t object);
void wta_manager_standin_script(const std::vector<WtaAnswer>& answers);
std::vector<WtaRequest>& wta_manager_standin_requests();
// The payload of an answer, transaction byte 0 and message id included.
std::vector<std::uint8_t> wta_answer_payload(const WtaAnswer& answer);

// The UI client's messages 1, 2 and 11 are recorded in the same list.
// Whether a detach (2) is answered with message 3 (yes by default).
void wta_manager_standin_detach_answer_set(bool answer);
// Sends {transaction, id, bytes} from the server to object `object` of this
// device (key 0x88 << 8 | id); to be called in the server's task.
bool wta_manager_standin_send(std::uint16_t object, std::uint8_t id, const std::vector<std::uint8_t>& bytes,
                              std::uint8_t transaction = 0);
// Requests and scripted answers cleared, detach answered again.
void wta_manager_standin_reset();
