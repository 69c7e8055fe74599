// Stand-in for the security server (resource 8, object 0x47) until the
// security server itself is built. It answers the state query SEC_STATE_REQ
// {transaction, 0x11, query kind, 0} with the 8-byte SEC_STATE_INFO_RESP
// {transaction, 0x12, the state bytes a test set, 0}: by default start-up
// complete (5) with the card accepted (18). On demand it tells the
// subscribers of a state change (the same 8-byte 0x12) or sends them an
// 8-byte SEC_EVENT_IND {0, 0x10, kind, code type, state, 0, 0, 0} of the
// kind a test gives. Every request is recorded; the others get no answer.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sec_msg.h"

constexpr std::uint16_t SECURITY_SERVER_OBJECT = 0x47;  // of the UI task
constexpr std::uint8_t SECURITY_SERVER_RESOURCE = ZN_SECURITY;
constexpr std::uint8_t SECURITY_STATE_REQ = SEC_STATE_REQ;
constexpr std::uint8_t SECURITY_STATE_RESP = SEC_STATE_INFO_RESP;
constexpr std::uint8_t SECURITY_STATE_CHANGE_IND = SEC_STATE_INFO_RESP;
constexpr std::uint8_t SECURITY_STATE_LOCKED = 1;
constexpr std::uint8_t SECURITY_STATE_CODE_GIVEN = SEC_STATE_STARTUP_COMPLETE;
// Bytes 2 to 6 of SEC_STATE_INFO_RESP: state, detail, level and two more.
constexpr std::size_t SECURITY_STATE_BYTES = 5;
using SecurityState = std::array<std::uint8_t, SECURITY_STATE_BYTES>;
constexpr SecurityState SECURITY_STATE_DEFAULT = {SEC_STATE_STARTUP_COMPLETE, SEC_CARD_SIM_ACCEPTED, 0, 0, 0};

// Creates and registers the server in the running task; null when it could
// not be registered.
void* security_server_standin_create(std::uint16_t object);
void security_server_standin_delete();

// ---- Test view ----
// The state bytes the next answers carry (SECURITY_STATE_DEFAULT at first
// and after a reset).
void security_server_standin_state_set(const SecurityState& state);
// Sends {0, 0x12, state bytes, 0} to the subscribers of 8 << 8 | 0x12 and
// keeps the state for later answers; any other id is refused (false), as is
// a call while the server is not registered. To be called in the server's
// task.
bool security_server_standin_indicate(std::uint8_t id, const SecurityState& state);
// Sends SEC_EVENT_IND {0, 0x10, kind, code type, state, 0, 0, 0} to the
// subscribers of 8 << 8 | 0x10; false while the server is not registered.
// To be called in the server's task.
bool security_server_standin_event(std::uint8_t kind, std::uint8_t code_type = SEC_NO_VALUE,
                                   std::uint8_t state = SEC_NO_VALUE);
std::vector<std::vector<std::uint8_t>> security_server_standin_requests();
void security_server_standin_reset();
