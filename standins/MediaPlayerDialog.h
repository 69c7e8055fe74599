// Stand-in for the media player dialog of the audio and media
// applications (the real one comes with them): started with 0x96C2 and a
// player block (MmsPlayerBlock, the MMS presentation's), given the next
// part with 0x96C1 and the same block, stopped with 0x96C0; it reports a
// command record with 0x96C4, its result record with 0x96C3 and that it has
// closed with 0x96C5. The records are phone memory blocks the owner frees.
//
// Here the player shows nothing: it copies what each block carries (the
// content is taken from its source and read out), and a test makes it
// report (in the UI task) or queues what it reports when the next block
// arrives. On 0x96C0 it reports 0x96C5 and is gone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cm_source.h"
#include "ooc.h"

constexpr std::uint16_t MM_PLAYER_STOP = 0x96C0;
constexpr std::uint16_t MM_PLAYER_NEXT = 0x96C1;
constexpr std::uint16_t MM_PLAYER_START = 0x96C2;
constexpr std::uint16_t MM_PLAYER_RESULT = 0x96C3;
constexpr std::uint16_t MM_PLAYER_COMMAND = 0x96C4;
constexpr std::uint16_t MM_PLAYER_CLOSED = 0x96C5;

// The command record of 0x96C4.
struct MmPlayerCommand {
    std::uint32_t command;  // MM_PLAYER_CMD_*
    std::uint32_t index;    // the chosen entry of the player's option list
};
// Commands: an option chosen, the previous page; any other the next page.
constexpr std::uint32_t MM_PLAYER_CMD_OPTION = 11;
constexpr std::uint32_t MM_PLAYER_CMD_NEXT = 12;
constexpr std::uint32_t MM_PLAYER_CMD_PREVIOUS = 13;

// The result record of 0x96C3.
struct MmPlayerResult {
    std::uint32_t code;  // MM_PLAYER_BACK, MM_PLAYER_EXIT, else a failure code
};
constexpr std::uint32_t MM_PLAYER_BACK = 1;
constexpr std::uint32_t MM_PLAYER_EXIT = 2;
constexpr std::uint32_t MM_PLAYER_CANNOT_SHOW = 10;  // an object it does not support

void* mm_player_delegApplication_Create(OocWord unused, void* owner);

// ---- Test script ----

// What a block carried when it came (0x96C2 or 0x96C1).
struct MmPlayerBlockSeen {
    std::uint16_t event;
    CM_SourceId content;
    bool content_taken;          // the source could be had and was read out
    std::string bytes;           // what it held
    std::string mime;            // its MIME type request, when it had one
    std::uint32_t convert;       // its converter request, 0 none
    std::u16string title;        // none: empty, title_given false
    bool title_given;
    std::u16string right_softkey;
    bool option_texts_given;
    std::vector<std::u16string> options;  // option_count entries (a missing text empty)
    std::uint8_t option_count;
    std::uint8_t sound, mode, initial_option, timed_media, list_kind, current_line, total_lines;
};

// What a player reports, queued for the next block.
struct MmPlayerAnswer {
    enum Kind { COMMAND, RESULT } kind;
    std::uint32_t value;  // the command (index for an option) or the result code
    std::uint32_t index;
};

void mm_player_standin_reset();
void mm_player_standin_refuse(bool refuse);  // create gives none while set
std::vector<MmPlayerBlockSeen> mm_player_standin_blocks();
unsigned mm_player_standin_stops();
unsigned mm_player_standin_live();
// Queued answers: each block that arrives takes the first one.
void mm_player_standin_queue(const MmPlayerAnswer& answer);
// In the UI task, from the running player: false without one. A result
// is followed by 0x96C5 and the player is gone.
bool mm_player_standin_command(std::uint32_t command, std::uint32_t index = 0);
bool mm_player_standin_result(std::uint32_t code);
