// Stand-in for the service inbox server (resource 0x86; the real one comes
// later): it records the message id (payload byte 1) of each message it is
// sent and frees the message.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint8_t INBOX_SERVER_RESOURCE = 0x86;
// The object the name service gives for the resource (a member of the UI
// task's start-up groups).
constexpr std::uint16_t INBOX_SERVER_OBJECT = 0x3B;

// Registers the server as `object` on resource 0x86 in the running task.
void inbox_server_create(std::uint16_t object);
std::vector<std::uint8_t> inbox_server_messages();
void inbox_server_reset();
