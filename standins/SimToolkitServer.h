// Stand-in for the SIM toolkit server (resource 0x5A, object 0x49 of the UI
// task): records the payload of every message that reaches it (the
// simulation's canned toolkit messages among them) and answers none.
// Deleted by the issue that builds the toolkit server.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint8_t SIM_TOOLKIT_STANDIN_RESOURCE = 0x5A;
constexpr std::uint16_t SIM_TOOLKIT_STANDIN_OBJECT = 0x49;

// Creates and registers the server in the running task; null when it could
// not be registered.
void* sim_toolkit_standin_create(std::uint16_t object = SIM_TOOLKIT_STANDIN_OBJECT);

// ---- Test view (thread-safe) ----
// The payloads that reached the server, in arrival order.
std::vector<std::vector<std::uint8_t>> sim_toolkit_standin_messages();
void sim_toolkit_standin_reset();
