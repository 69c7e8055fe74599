// Stand-in for the phonebook server object as the phonebook task reaches it:
// a global object whose memory-release event (0xC019) takes the message.
#pragma once

#include <cstdint>

constexpr std::uint16_t PND_SERVER_MEMORY_RELEASE = 0xC019;

// The phonebook server object (first word its class).
void* pnd_server_object_get();

// ---- Test view ----
struct PndReleaseSeen {
    std::uint32_t count;
    std::uint8_t last_message_id;
    std::uint16_t last_header_length;
    std::intptr_t last_a1;
    std::intptr_t last_a3;
};
PndReleaseSeen pnd_release_seen();
