// The MIDI server's main road on the phone's tasks: MIDI_TASK runs the
// server, a client task plays songs through it with the synthesizer engine
// on the memory output, and the engine's end of a song travels back as the
// runtime carries it (the end callback queues the end-of-song block with the
// command manager, whose processing hands it to MIDI_TASK's loop, which
// turns it into the synthesizer's song-end message).
//
// The kernel harness starts only the tasks of its table: the runtime's
// external interface task (simulation_os_task) and the command manager's
// processing (the runtime's "sim_main_task") are started with them (the
// harness's `runtime_queue`), as the emulator's start-up starts them;
// without them a song's end is dropped and the server waits for it for ever.
//
// The client advances the output buffer by buffer, one buffer on each tick
// of its own timer; every wait is for an event, bounded by the harness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "cm_commgr.h"
#include "midi_phone_harness.h"
#include "midi_log_order.h"
#include "midi_log.h"
#include "midi_player.h"
#include "midi_server.h"
#include "midisynth/midisynth.h"
#include "ooc.h"
#include "SimTonePlayer.h"
#include "zn.h"

#include "../../../../extlib/midisynth/tests/smf_builder.h"

namespace {

using namespace midi_phone;
using midisynth_test::SmfFile;
using midisynth_test::TrackBuilder;

host::MemorySoundOutput* Output() {
    midisynth::Mixer* mixer = midi_player_mixer_for_test();
    return mixer ? mixer->memory_output() : nullptr;
}

// The largest sample of the output's new samples since `from`.
void PeakSince(const host::MemorySoundOutput* out, std::size_t* from, int* highest) {
    const std::vector<std::int16_t> played = out->played();
    for (std::size_t i = *from; i < played.size(); ++i)
        *highest = std::max(*highest, std::abs(static_cast<int>(played[i])));
    *from = played.size();
}

// Waits for `key` while the output plays: one buffer on each tick of the
// client's timer. The engine ends a song when it has rendered it, ahead of
// the output: what it rendered is played out after the end. Returns the
// ticks it took; `peak` gets the largest sample played.
std::uint32_t UntilPlaying(std::uint16_t key, Got* got, int* peak = nullptr) {
    std::uint32_t ticks = 0;
    int highest = 0;
    host::MemorySoundOutput* seen = Output();
    std::size_t from = seen ? seen->played().size() : 0;
    while (!Take(key, got)) {
        if (host::MemorySoundOutput* out = Output()) {
            if (out != seen) {
                seen = out;
                from = out->played().size();
            }
            if (out->queued() > 0) out->advance(midisynth::kBufferFrames);
            PeakSince(out, &from, &highest);
        }
        Tick();
        ++ticks;
    }
    if (seen) {
        while (seen->queued() > 0) seen->advance(midisynth::kBufferFrames);
        PeakSince(seen, &from, &highest);
    }
    if (peak) *peak = highest;
    return ticks;
}

// A song of one note, 96 ticks a quarter note at 120 beats a minute.
Bytes Song(std::uint32_t ticks) {
    return SmfFile(0, 96, {TrackBuilder().Event(0, {0x90, 69, 120}).Event(ticks, {0x80, 69, 0}).End().bytes});
}

// A "TEST" play request carrying `song`, without the vibra.
Bytes Play(std::uint8_t transaction, const Bytes& song, std::uint8_t volume = 4) {
    Bytes play(MIDI_PLAY_TEST_DATA, 0);
    play[0] = transaction;
    play[1] = MIDI_PLAY_REQ;
    std::memcpy(&play[8], "TEST", 4);
    play[12] = volume;
    play[16] = 2;
    play.insert(play.end(), song.begin(), song.end());
    return play;
}

void Scenario() {
    const zn_address at = zn_name_query(MIDI_SERVER_NAME);
    void* server = CM_ComMgr_ObjectByAddress(at);
    ASSERT_NE(server, nullptr) << "the server's name in the name service";

    // A short song played to its end: the engine's end comes back to the
    // server as the song end, answered as a stop with status 1.
    ToServer(server, Play(9, Song(48), 10));
    const Got played = Until(0xE101);
    ASSERT_GE(played.payload.size(), 5u);
    EXPECT_EQ(played.payload[4], MIDI_STATUS_DONE);
    const std::uint8_t song = played.payload[2];
    Got ended;
    int full = 0;
    const std::uint32_t ticks = UntilPlaying(0xE103, &ended, &full);
    EXPECT_EQ(ended.payload, (Bytes{0, MIDI_STOP_RESP, song, MIDI_STATUS_DONE}));
    // 0.25 s of song, 1024 samples (93 ms) played a tick: the engine renders
    // only a little ahead of the output, so the end waits for the output.
    EXPECT_GE(ticks, 1u);
    EXPECT_EQ(midi_player_slot_get(song).state, MIDI_SLOT_NOT_FOUND) << "the song released";

    // A long song stopped while it plays: the server waits in state 39 for
    // the engine's stop callback.
    ToServer(server, Play(10, Song(96 * 40)));
    const Got second = Until(0xE101);
    ASSERT_GE(second.payload.size(), 5u);
    EXPECT_EQ(second.payload[4], MIDI_STATUS_DONE);
    {
        // Read at rest: the server has answered and plays on.
        const std::vector<std::uint16_t> states = LoggedStates();
        EXPECT_TRUE(InOrder(states, {22, 24, 13, 6, 14, 47, 11, 28, 27, 22})) << Text(states);
    }
    const std::uint8_t song2 = second.payload[2];
    ToServer(server, {11, MIDI_STOP_REQ, song2});
    EXPECT_EQ(Until(0xE103).payload, (Bytes{0, MIDI_STOP_RESP, song2, MIDI_STATUS_DONE}));

    // Pause and resume of a third song.
    ToServer(server, Play(12, Song(96 * 40)));
    const Got third = Until(0xE101);
    ASSERT_GE(third.payload.size(), 5u);
    const std::uint8_t song3 = third.payload[2];
    ToServer(server, {13, MIDI_PAUSE_REQ, song3});
    const Got paused = Until(0xE105);
    ASSERT_GE(paused.payload.size(), 4u);
    EXPECT_EQ(paused.payload[3], MIDI_STATUS_DONE);
    EXPECT_EQ(midi_player_slot_get(song3).state, MIDI_SLOT_PAUSED);
    ToServer(server, {14, MIDI_RESUME_REQ, song3});
    const Got resumed = Until(0xE107);
    ASSERT_GE(resumed.payload.size(), 4u);
    EXPECT_EQ(resumed.payload[3], MIDI_STATUS_DONE);
    EXPECT_EQ(midi_player_slot_get(song3).state, MIDI_SLOT_PLAYING);
    {
        const std::vector<std::uint16_t> states = LoggedStates();
        EXPECT_TRUE(InOrder(states, {39, 22, 45, 46, 32, 31})) << Text(states);
    }
    ToServer(server, {15, MIDI_ABORT_REQ, song3});
    EXPECT_EQ(Until(0xE10F).payload, (Bytes{0, MIDI_ABORT_RESP, song3, 1}));

    // What the engine rendered of the aborted song is played out first.
    if (host::MemorySoundOutput* out = Output())
        while (out->queued() > 0) out->advance(midisynth::kBufferFrames);

    // The requested volume reaches the song: the same song at 3 of 10
    // renders 3/10 of the first one's peak.
    ToServer(server, Play(16, Song(48), 3));
    const Got quiet = Until(0xE101);
    ASSERT_GE(quiet.payload.size(), 5u);
    EXPECT_EQ(quiet.payload[4], MIDI_STATUS_DONE);
    Got quiet_end;
    int low = 0;
    UntilPlaying(0xE103, &quiet_end, &low);
    EXPECT_EQ(quiet_end.payload, (Bytes{0, MIDI_STOP_RESP, quiet.payload[2], MIDI_STATUS_DONE}));
    ASSERT_GT(full, 1000) << "the song at full volume is heard";
    // Within a sample step of rounding at each of the two scalings.
    EXPECT_NEAR(low * 10.0, full * 3.0, 20.0) << low << " of " << full;
    if (CL_IsProxy(server)) ooc_send0(server, CL_RELEASE);
}

TEST(MidiServerRoad, SongsEndStopAndPauseThroughTheEngineOnThePhonesTasks) {
    EXPECT_EQ(midi_phone::Run(Scenario, {.runtime_queue = true}), 0);
}

}  // namespace
