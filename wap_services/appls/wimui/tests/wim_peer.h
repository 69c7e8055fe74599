// A recorded WIM server for the tests of the WIM's screens: an object of
// the UI task registered for resource 0x71. It records each request (the
// records it points to copied, then wiped and released as the server
// would) and answers only on the test's word, to the request's sender.
// Everything here runs in the UI task.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wim_peer {

// The peer's object number: the test routes it to the UI task.
constexpr std::uint16_t kPeerObject = 0x3E;  // the WIM server's own number

struct Request {
    void* sender;
    std::uint8_t id;
    std::uint8_t bytes[4];            // payload bytes 0 to 3
    std::vector<std::uint8_t> reference;
    std::vector<std::uint8_t> first;  // 0x08: the first code; 0x28: the PIN
    std::vector<std::uint8_t> second; // 0x08: the second code; 0x28: the text
    std::uint16_t firstLength = 0, secondLength = 0;  // the records' counts
    // 0x14: the filter.
    std::uint8_t keyIdType = 0;
    std::uint16_t filterValue = 0, keyIdLength = 0;
    bool keyIdNull = true;
    std::vector<std::uint8_t> keyId;
    std::uint8_t options[2] = {};     // 0x28
};

void Install();
std::vector<Request>& Requests();
void Clear();

// A 22-byte reference whose bytes are all `fill`.
std::vector<std::uint8_t> Reference(std::uint8_t fill);

// Answers to `to` (0x03, 0x09, 0x15, 0x29).
void AnswerPinStatus(void* to, std::uint8_t status, const std::vector<std::uint8_t>& pinReference,
                     const std::string& label);
void AnswerUnblock(void* to, std::uint8_t status);
// Certificates: one node per label, each with a reference of fill 0x10 + index.
void AnswerCertList(void* to, const std::vector<std::string>& labels);
void AnswerSigned(void* to, std::uint8_t status, const std::vector<std::uint8_t>& content);

}  // namespace wim_peer
