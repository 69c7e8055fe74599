// A UI provider of the tests' own for the SIM toolkit server (resource
// 0x5A): an object of the UI task that registers with the server
// (SIMATK_UI_REG_REQ), keeps every message that reaches it with the phone's
// tick it came at, and answers each consultation or request as the test
// scripts it; the menu selection it sends when the test says so. Without a script of its own an id gets the default answer:
//   0x41 DISPLAY TEXT   → 0x4B, result 0
//   0x42 GET INKEY      → 0x4C, result 0, "1"
//   0x43 GET INPUT      → 0x4D, result 0, "1234567"
//   0x44 PLAY TONE      → 0x4E, result 0
//   0x45 SELECT ITEM    → 0x4F, result 0, item 2
//   0x46 SEND SMS       → 0x50, result 0
//   0x48 SET UP CALL    → 0x52, result 0
//   0x49 SET UP MENU    → 0x53, result 0
//   0x4A REFRESH        → 0x54, result 0
// Other ids (the registration's answer, 0x56, notifications) are only kept.
// Everything but the recorder's readers runs in the UI task; those are safe
// from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "cm_connlayer.h"

namespace simatk_test_ui {

using Bytes = std::vector<std::uint8_t>;

// A message that reached the provider: resource << 8 | id, its payload and
// the phone's tick.
struct Got {
    std::uint16_t key;
    Bytes bytes;
    std::uint32_t tick;
};

// The answer to a message (its payload given); an empty answer sends nothing.
using Answer = std::function<Bytes(const Bytes& got)>;

// Makes the provider as object `object` of the calling task (no resource)
// and sends the registration (transaction id `tid`). Null when it could
// not be registered with the communication manager.
ConnLayer* create(std::uint16_t object, std::uint8_t tid = 1);
ConnLayer* provider();

// The answer of message id `id` from now on (replaces the default); an
// empty function gives back the default.
void script(std::uint8_t id, Answer answer);
// Every script removed (the defaults again).
void script_reset();
// Sends `payload` to resource 0x5A (or `resource`) from the provider, in
// the UI task: the menu selection (0x57) goes to the SIM server, resource 9.
void send(const Bytes& payload);
void send_to(std::uint8_t resource, const Bytes& payload);

// The default answer of a consultation: {tid, id + 10, 0xFA, result, 0};
// SELECT ITEM's item is its information byte, GET INKEY's and GET INPUT's
// text follows it.
Bytes default_answer(const Bytes& got);
// The response {tid, id, 0xFA, result, additional information}.
Bytes response(std::uint8_t tid, std::uint8_t id, std::uint8_t result, std::uint8_t info = 0);
// GET INKEY's or GET INPUT's response with `text` (UCS-2 characters,
// big-endian, their count in byte 5).
Bytes text_response(std::uint8_t tid, std::uint8_t id, std::uint8_t result, const std::u16string& text);

// What reached the provider, in order (a copy).
std::vector<Got> kept();
// Forgets what was kept.
void clear();

}  // namespace simatk_test_ui
