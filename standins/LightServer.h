// Stand-in for the light server (resource 0x3A, object 0x2B): it records
// each request 0x05 and answers {transaction, 0x06, result, 0} through the
// sender's proxy, with result 0 unless a test sets another. Deleted by the
// [Device servers II] issue.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint8_t LIGHT_SERVER_RESOURCE = 0x3A;
constexpr std::uint16_t LIGHT_SERVER_OBJECT = 0x2B;

// Creates and registers the server in the running task; null when it could
// not be registered.
void* light_server_standin_create(std::uint16_t object = LIGHT_SERVER_OBJECT);
void light_server_standin_delete();
void light_server_standin_result_set(std::uint8_t result);

// ---- Test view ----
std::vector<std::vector<std::uint8_t>> light_server_standin_requests();
void light_server_standin_reset();
