// Stand-in for the call server (resource 0x01): records every request that
// reaches it and answers the call query (0x20) with {transaction, 0x21,
// active} where `active` is what the test set (0 by default). Deleted by the
// issue that builds the call server.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint8_t CALL_SERVER_RESOURCE = 0x01;

// Creates and registers the server in the running task; null when it could
// not be registered.
void* call_server_standin_create(std::uint16_t object);
void call_server_standin_delete();

// ---- Test view ----
void call_server_standin_active_set(std::uint8_t active);
std::vector<std::vector<std::uint8_t>> call_server_standin_requests();
void call_server_standin_reset();
