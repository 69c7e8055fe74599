// Stand-in for the help server (resource 0x2C; the common dialogs come
// later): records the help requests (message 1: the help text number and
// the request byte) that reach it.
#pragma once

#include <cstdint>
#include <vector>

// Registers the server on the object; null when the comm manager refuses.
void* help_server_standin_create(std::uint16_t object);
void help_server_standin_delete();

struct HelpRequestSeen {
    std::uint16_t number;
    std::uint8_t request;
};
std::vector<HelpRequestSeen> help_server_standin_seen();
