// The WTA manager server on a running UI task (the common dialogs'
// harness) with two test objects of the UI task: a requester that sends the
// browser's WTAI requests and keeps the answers, and a UI client that
// registers with the server, keeps every UI request and answers each at once
// with the result a test set for its type (or holds it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialog_harness.h"
#include "ooc.h"

namespace wta_test {

constexpr std::uint16_t kServerObject = 0x3D;
constexpr std::uint16_t kRequesterObject = 0x80;
constexpr std::uint16_t kClientObject = 0x81;

// A UI request as the client got it.
struct UiRequest {
    std::uint32_t type;
    OocWord context;
    std::uint32_t value;  // types 1, 3 and 8
    std::vector<std::u16string> strings;
};

// An answer the requester got: 0x8806 (name) or 0x8807.
struct Answer {
    std::uint16_t key;
    std::int16_t result;
    std::u16string name;
    std::size_t size;  // the payload's length
};

// Boots the server and the two objects; the client registers unless
// `register_client` is false.
void Start(bool register_client = true);

// The client's answer to requests of a type (0 at the start); `hold` keeps
// the requests of that type unanswered.
void SetAnswer(std::uint32_t type, std::uint32_t result);
void Hold(std::uint32_t type, bool hold = true);
// Answers the oldest held request with `result`.
void Release(std::uint32_t result);

// The browser's requests, sent from the requester to resource 0x88.
void UrlRequest(const std::u16string& uri, std::uint8_t transaction = 0);
void ScriptRequest(std::uint16_t library, std::uint16_t function, const std::vector<std::u16string>& args,
                   std::uint8_t transaction = 0);
// Any payload from the requester or from the client.
void Send(const std::vector<std::uint8_t>& payload, bool from_client = false);

std::vector<UiRequest> UiRequests();
std::vector<std::uint32_t> UiTypes();
std::vector<Answer> Answers();
// Every message the requester got: key and payload.
struct Raw {
    std::uint16_t key;
    std::vector<std::uint8_t> payload;
};
std::vector<Raw> RequesterMessages();
std::vector<Raw> ClientMessages();
void Clear();

// Settles until the requester has `n` answers; false when it never had.
bool WaitAnswers(std::size_t n);
// Settles until the client has `n` UI requests.
bool WaitUi(std::size_t n);

// The dispatcher and the library of the server (UI task objects).
void* Dispatcher();
void* Library();

// A language text, and a format text filled with an argument, as the UI
// gets them.
std::u16string Text(std::uint16_t id);
std::u16string Format(std::uint16_t id, const std::u16string& argument);

std::vector<std::uint8_t> Utf16Bytes(const std::u16string& s);

}  // namespace wta_test
