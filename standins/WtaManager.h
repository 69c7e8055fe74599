// Stand-in for the WTA manager server (resource 0x88; the WTA applications
// come later): it records the requests it gets (message 4, a UCS-2 WTAI
// text; message 5, two bytes 0x00 0x02, an operation number and a packed
// UCS-2 string list) and answers each with the next answer a test scripted:
// message 6 (a 16-bit result, host order, at payload offset 2, then the
// UCS-2 name of a WML variable and its terminator) or message 7 (a 16-bit
// library-call result at offset 2). Without a scripted answer it answers
// nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr std::uint8_t WTA_MANAGER_RESOURCE = 0x88;
constexpr std::uint8_t WTA_MSG_REQUEST = 4;
constexpr std::uint8_t WTA_MSG_LIBRARY_CALL = 5;
constexpr std::uint8_t WTA_MSG_ANSWER = 6;        // key 0x8806
constexpr std::uint8_t WTA_MSG_LIBRARY_ANSWER = 7;  // key 0x8807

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
