// What the UI services share: the panel messages they send to the panel
// server, the answers they give owners in the panel server's name, the
// owner references, the readers of the messages that reach them (service
// requests, the screen state, the call list) and a log for the tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "ooc.h"
#include "panel_server.h"

namespace uisvc {

// ---- Sending ----

// Panel message 0x00: an event with three arguments to the object the handle
// names (1 to 15 the fixed slots).
void send_event(void* from, std::uint32_t handle, std::uint16_t event, OocWord a1, OocWord a2, OocWord a3);
// Panel message 0x01: event 0x7006 with the command record {code, 0x7DCB,
// a, b, c} to the panel of the handle.
void send_command(void* from, std::uint32_t handle, std::uint16_t code, OocWord a, OocWord b = 0, OocWord c = 0);
// Panel message 0x2A {code, handle 0, a1, a2, a3} to an owner, sent as an
// answer of the panel server; nothing to an owner of this task that is no
// longer registered (it has ended since it asked).
void notify_owner(void* owner, std::uint16_t code, OocWord a1, OocWord a2 = 0, OocWord a3 = 0,
                  std::uint32_t handle = 0);
// A message of `size` bytes {0, id, bytes...} to a resource.
void send_to_resource(void* from, std::uint8_t resource, std::initializer_list<std::uint8_t> bytes);

// ---- Owners ----

// A reference of its own to a sender (proxies are copied).
// Registers a service object under its object number with the communication
// manager (when one runs), with its subscriptions (null: none), and marks it
// ready.
void register_service(void* o, std::uint16_t object, const std::uint16_t* const* subscriptions);

void* owner_take(void* sender);
void owner_release(void* owner);
// The same object behind two references.
bool owner_same(void* a, void* b);
// Whether the sender belongs to this device.
bool from_this_device(void* sender);

// ---- Readers of what reaches the services ----

// A forwarded request 0x0E50 to 0x0E53; false when shorter than its record.
bool read_request(const std::uint8_t* payload, std::uint32_t length, PANEL_MSG_SERVICE* out);

// The screen state 0x0E54: {tid, 0x54, 50 flag bytes}; flag(n) is payload
// byte n (2 to 51). False when the message is short.
struct ScreenState {
    std::uint8_t bytes[2 + PANEL_SCREEN_AREAS];
    std::uint8_t flag(unsigned n) const { return n < sizeof bytes ? bytes[n] : 0; }
};
bool read_screen_state(const std::uint8_t* payload, std::uint32_t length, ScreenState* out);

// The call list 0x0121 (also the answer to request 0x20): {tid, 0x21, count,
// reserved, count records of 212 bytes}. Only the records the payload holds
// are read; a count beyond them is cut to them.
constexpr unsigned CALL_RECORD_SIZE = 212;
constexpr unsigned CALL_LIST_HEADER = 4;
struct CallList {
    std::uint8_t count;          // calls as the message gives them
    std::uint8_t records;        // records the payload holds (at most count)
    bool kind_1_or_3;            // some held record has kind byte 1 or 3
};
bool read_call_list(const std::uint8_t* payload, std::uint32_t length, CallList* out);

// ---- Log (test view) ----

class Log {
public:
    void add(std::string line);
    std::vector<std::string> lines();
    void clear();
    void hook_set(void (*hook)());

private:
    std::mutex lock_;
    std::vector<std::string> lines_;
    void (*hook_)() = nullptr;
};

std::string hex(unsigned value);

}  // namespace uisvc
