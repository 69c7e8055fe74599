// Stand-in link media modules for MDI (0x12) and STI (0x10):
// they answer media-control activation and deactivation at once with status
// 0 and swallow every other message, keeping a log of what they received.
#pragma once
#include <cstdint>
#include <vector>

struct LinkMediaStandinEntry {
    std::uint8_t media;       // the module
    std::uint8_t media_byte;  // header byte 0 as received
    std::uint8_t resource;
    std::uint8_t message_id;  // byte 9
};
std::vector<LinkMediaStandinEntry> link_media_standin_log();
void link_media_standin_clear();
// Answers a media-control activation or deactivation on its own block as the
// stand-ins do (addresses swapped, status 0); false, block untouched, for
// any other message.
bool link_media_standin_answer(std::uint8_t* m);
