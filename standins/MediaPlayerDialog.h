// Stand-in for the media player dialog of the audio and media
// applications (the real one comes with them): started with 0x96C2 and a
// player block, given the next part with 0x96C1, stopped with 0x96C0; it
// reports a command record with 0x96C4, its result record with 0x96C3 and
// that it has closed with 0x96C5.
#pragma once

#include <cstdint>

#include "ooc.h"

constexpr std::uint16_t MM_PLAYER_STOP = 0x96C0;
constexpr std::uint16_t MM_PLAYER_NEXT = 0x96C1;
constexpr std::uint16_t MM_PLAYER_START = 0x96C2;
constexpr std::uint16_t MM_PLAYER_RESULT = 0x96C3;
constexpr std::uint16_t MM_PLAYER_COMMAND = 0x96C4;
constexpr std::uint16_t MM_PLAYER_CLOSED = 0x96C5;

void* mm_player_delegApplication_Create(OocWord unused, void* owner);
