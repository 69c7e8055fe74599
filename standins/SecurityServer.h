// Stand-in for the security server (resource 8) until the call
// applications' security subsystem builds it. It answers the state query
// {transaction, 0x11, 0, 0} with 0x10 {transaction, 0x10, the five state
// bytes a test set} and, on demand, tells the subscribers of a state change
// with an indication of the same layout (0x12, or 0x10). State byte 0 is the
// lock state (1 locked, 5 code given), byte 1 its detail. Every request is
// recorded; the others get no answer. Deleted by the issue that builds the
// security server.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sec_msg.h"

constexpr std::uint16_t SECURITY_SERVER_OBJECT = 0x47;  // of the UI task
constexpr std::uint8_t SECURITY_SERVER_RESOURCE = ZN_SECURITY;
constexpr std::uint8_t SECURITY_STATE_REQ = SEC_STATE_REQ;
constexpr std::uint8_t SECURITY_STATE_RESP = 0x10;
constexpr std::uint8_t SECURITY_STATE_CHANGE_IND = 0x12;
constexpr std::uint8_t SECURITY_STATE_LOCKED = 1;
constexpr std::uint8_t SECURITY_STATE_CODE_GIVEN = 5;
constexpr std::size_t SECURITY_STATE_BYTES = 5;
using SecurityState = std::array<std::uint8_t, SECURITY_STATE_BYTES>;

// Creates and registers the server in the running task; null when it could
// not be registered.
void* security_server_standin_create(std::uint16_t object);
void security_server_standin_delete();

// ---- Test view ----
// The state bytes the next answers carry (all 0 at first and after a reset).
void security_server_standin_state_set(const SecurityState& state);
// Sends {0, id, state bytes} to the subscribers of 8 << 8 | id and keeps the
// state for later answers; id SECURITY_STATE_CHANGE_IND or
// SECURITY_STATE_RESP, any other is refused (false), as is a call while the
// server is not registered. To be called in the server's task.
bool security_server_standin_indicate(std::uint8_t id, const SecurityState& state);
std::vector<std::vector<std::uint8_t>> security_server_standin_requests();
void security_server_standin_reset();
