// The MIDI server in MIDI_TASK under the kernel: a client task finds the
// server by its name, plays a "TEST" song through the simulated synthesizer
// and the player layer (the engine on the memory output, the run
// directory's pack), and aborts it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cm_commgr.h"
#include "midi_phone_harness.h"
#include "midi_player.h"
#include "midi_server.h"
#include "ooc.h"
#include "zn.h"

namespace {

using namespace midi_phone;

// Two notes of a format-0 file, 96 ticks a quarter note.
const Bytes kSong = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 16,
                     0, 0x90, 69, 100, 96, 0x80, 69, 0, 0, 0x90, 72, 100, 96, 0x80, 72, 0};

void Scenario() {
    const zn_address at = zn_name_query(MIDI_SERVER_NAME);
    void* server = CM_ComMgr_ObjectByAddress(at);
    ASSERT_NE(server, nullptr) << "the server's name in the name service";

    Bytes play(MIDI_PLAY_TEST_DATA, 0);
    play[0] = 9;
    play[1] = MIDI_PLAY_REQ;
    std::memcpy(&play[8], "TEST", 4);
    play[12] = 4;
    play[16] = 2;
    Bytes song = kSong;
    song.insert(song.end(), {0, 0xFF, 0x2F, 0});
    song[21] = 20;
    play.insert(play.end(), song.begin(), song.end());
    ToServer(server, play);
    EXPECT_EQ(Until(0x0B00).payload, (Bytes{0, 0x00, 8, 0}));
    const Bytes list = Until(0x0B14).payload;
    EXPECT_EQ(list, (Bytes{0, 0x14, 7, 4, 0, 0, 0, 3, 3, 8, 2, 0, 0, 4, 0, 0, 3, 8, 1, 0, 0, 0, 0, 0, 3, 8, 0, 0, 0,
                           1, 0, 0}));
    EXPECT_EQ(Until(0x1719).payload, (Bytes{0, 0x19, 13, 100}));
    EXPECT_EQ(Until(0xE101).payload, (Bytes{0, MIDI_PLAY_RESP, 1, MIDI_VIBRA_NONE, 1}));
    EXPECT_EQ(midi_player_slot_get(1).state, MIDI_SLOT_PLAYING);

    // The abort: the synthesizer closed, the vibra off, the answer.
    ToServer(server, {3, MIDI_ABORT_REQ, 1});
    EXPECT_EQ(Until(0x1C0C).payload, (Bytes{0, 0x0C, 0}));
    EXPECT_EQ(Until(0xE10F).payload, (Bytes{0, MIDI_ABORT_RESP, 1, 1}));
    EXPECT_EQ(Until(0x1719).payload, (Bytes{0, 0x19, 13, 0}));
    EXPECT_EQ(Until(0x0B19).payload, (Bytes{0, 0x19, 7, 8, 13, 0, 0, 0}));
    EXPECT_EQ(midi_player_slot_get(1).state, MIDI_SLOT_NOT_FOUND) << "the song released";
    if (CL_IsProxy(server)) ooc_send0(server, CL_RELEASE);
}

TEST(MidiServerPhone, PlaysATestSongAndAbortsItOnTheRunningPhone) { EXPECT_EQ(midi_phone::Run(Scenario), 0); }

}  // namespace
