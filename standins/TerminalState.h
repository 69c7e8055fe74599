// Stand-in for the server of resource 7, the terminal state the call server
// asks for at its start. It answers the query {transaction, 0x07, 0, 0} with
// 0x1C {transaction, 0x1C, the terminal state, 0} (0x1A, calls allowed,
// unless a test set 0x19, calls refused) and, on demand, tells the
// subscribers of a change with 0x1D {0, 0x1D, 0x10, the new state}. Every
// request is recorded; the others get no answer. Deleted by the issue that
// settles which server owns resource 7.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint16_t TERMINAL_STATE_OBJECT = 0x44;  // of the UI task
constexpr std::uint8_t TERMINAL_STATE_RESOURCE = 7;
constexpr std::uint8_t TERMINAL_STATE_REQ = 0x07;
constexpr std::uint8_t TERMINAL_STATE_RESP = 0x1C;
constexpr std::uint8_t TERMINAL_STATE_CHANGE_IND = 0x1D;
constexpr std::uint8_t TERMINAL_STATE_CHANGE_KIND = 0x10;  // byte 2 of a state change
constexpr std::uint8_t TERMINAL_STATE_CALLS_REFUSED = 0x19;
constexpr std::uint8_t TERMINAL_STATE_CALLS_ALLOWED = 0x1A;

// Creates and registers the server in the running task; null when it could
// not be registered.
void* terminal_state_standin_create(std::uint16_t object);
void terminal_state_standin_delete();

// ---- Test view ----
// The state the next answers carry (0x1A at first and after a reset).
void terminal_state_standin_set(std::uint8_t state);
// Keeps `state` for later answers and sends the change indication to the
// subscribers of 0x071D; false while the server is not registered. To be
// called in the server's task.
bool terminal_state_standin_change(std::uint8_t state);
std::vector<std::vector<std::uint8_t>> terminal_state_standin_requests();
void terminal_state_standin_reset();
