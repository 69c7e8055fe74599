// The MIDI server's state machine: the main road of a play, the pending
// requests, repeats, the ramp, the volume requests and every failed step.
#include <cstring>

#include "midi_server_fixture.h"

namespace midi_test {
namespace {

using MidiServer = MidiCore;

// The states at which the received messages were logged, in order.
std::vector<int> LoggedStates() {
    // The ring is walked from the write index, so the oldest entry comes first and the newest
    // last. In a ring that has not yet wrapped the walk begins with blank slots.
    const MidiLogView v = midi_log_view();
    std::vector<int> out;
    for (unsigned k = 0; k < MIDI_LOG_ENTRIES; ++k) {
        const MidiLogEntry& e = v.ring[(v.write_index + k) % MIDI_LOG_ENTRIES];
        // Blank slots have key 0 and are skipped, and so are entries whose receiver is 0xAA. What
        // remains is one state for each message received.
        if (e.key != 0 && e.receiver != 0xAA) out.push_back(e.state);
    }
    return out;
}

// One play from request to stop reply. The logged state is the one in which a message arrived, so
// the list ends with 47, and 11, which the last answer brings about, shows up only in State().
TEST_F(MidiServer, PlayRunsTheMainRoadAndEndsWithAStopReply) {
    Client(PlayReq(0, 7, 0, 1));
    Pump();
    EXPECT_EQ(State(), 11);
    EXPECT_EQ(LoggedStates(), (std::vector<int>{22, 24, 13, 6, 14, 47}));
    ASSERT_EQ(ClientMsgs(MIDI_PLAY_RESP).size(), 1u);
    EXPECT_EQ(ClientMsgs(MIDI_PLAY_RESP)[0], (Bytes{0, MIDI_PLAY_RESP, 1, MIDI_VIBRA_WANTED, 1}));
    EXPECT_EQ(log().player, (std::vector<std::string>{"source 14 3", "open 1 8 200443"}));
    EXPECT_EQ(SynthIds(), (std::vector<int>{0x00, 0x04, 0x06}));
    EXPECT_EQ(Lev1(), (std::vector<int>{7}));
    EXPECT_EQ(log().levels, (std::vector<int>{7}));  // the player follows TON_LEV1
    EXPECT_EQ(log().energy, (std::vector<Bytes>{{0, 0x19, 13, 100}}));
    // The start of a play arms this timer with the start ticks, and by the time the song plays it
    // must hold the play ticks.
    EXPECT_EQ(log().timers[MIDI_TIMER_WATCHDOG], MIDI_WATCHDOG_PLAY_TICKS);
    EXPECT_EQ(log().kept, 1);

    // Empties the record, so the checks below see only what the song end causes.
    Clear();
    // SongEnd takes the song id from the server's view, so it must run while the server still
    // holds the song. State 28 is seen only before Pump, because the answers to the closing
    // requests carry the server on to 22.
    SongEnd();
    EXPECT_EQ(State(), 28);
    Pump();
    EXPECT_EQ(State(), 22);
    EXPECT_EQ(SynthIds(), (std::vector<int>{0x12}));
    EXPECT_EQ(ClientMsgs(MIDI_STOP_RESP), (std::vector<Bytes>{{0, MIDI_STOP_RESP, 1, 1}}));
    EXPECT_EQ(log().energy, (std::vector<Bytes>{{0, 0x19, 13, 0}}));
    EXPECT_EQ(log().audio, (std::vector<Bytes>{{0, 0x19, 5, 8, 13, 0, 0, 0}}));
    EXPECT_EQ(log().released, 1);
    EXPECT_EQ(log().timers.count(MIDI_TIMER_WATCHDOG), 0u);
    const MidiServerView v = midi_server_view();
    EXPECT_EQ(v.client, nullptr);
    EXPECT_EQ(v.song_id, 0);  // stepped back at the reset: the next play is song 1 again
    EXPECT_EQ(v.previous_song_id, 1);
}

// The bytes after the play header are the song itself. They stay in the server's test buffer from
// the request until the reset, not just until the player has opened them.
TEST_F(MidiServer, TestSongFromByte18IsHeldUntilTheReset) {
    const Bytes a = {'M', 'T', 'h', 'd', 1, 2, 3};
    Client(PlayReq(0, 5, 0, 2, &a));
    Pump();
    EXPECT_EQ(log().opened, a);
    EXPECT_EQ(ClientMsgs(MIDI_PLAY_RESP).at(0), (Bytes{0, MIDI_PLAY_RESP, 1, MIDI_VIBRA_NONE, 1}));
    // A second "TEST" play while the buffer is held: busy, and the held
    // buffer is kept.
    const Bytes b = {'M', 'T', 'h', 'd', 9};
    Client(PlayReq(0, 5, 0, 2, &b));
    // A busy play reply keeps the play reply's layout: status in byte 4.
    EXPECT_EQ(ClientMsgs(MIDI_PLAY_RESP).back(), (Bytes{0, MIDI_PLAY_RESP, 1, 0, MIDI_STATUS_BUSY}));
    EXPECT_EQ(midi_server_view().test_data, a);
    // The stop alone does not free the buffer. The server waits for the song end, and the reset
    // that follows it drops the buffer.
    Client({0, MIDI_STOP_REQ, 1});
    Pump();
    SongEnd();  // the engine's call-back on the stop
    Pump();
    EXPECT_EQ(State(), 22);
    EXPECT_FALSE(midi_server_view().test_buffer);
}

// A play refused as busy can still store its test bytes when no buffer is held. The abort's reset
// must drop them, so that a later "TEST" play opens its own bytes: the leftover ends in 'A', the
// song opened at the end ends in 'B'.
TEST_F(MidiServer, TestPlayWhileABufferIsHeldPlaysTheHeldBuffer) {
    // A "TEST" play refused as busy while a song loads leaves its buffer.
    log().hold_synth = {MIDI_SYNTH_START};
    Client(PlayReq());
    Pump();
    ASSERT_EQ(State(), 6);
    const Bytes a = {'M', 'T', 'h', 'd', 'A'}, b = {'M', 'T', 'h', 'd', 'B'};
    Client(PlayReq(0, 5, 0, 2, &a));
    EXPECT_EQ(midi_server_view().test_data, a);
    // The abort ends the load; the reset frees the buffer.
    Client({0, MIDI_ABORT_REQ});
    Pump();
    EXPECT_EQ(State(), 22);
    EXPECT_FALSE(midi_server_view().test_buffer);
    // Without this the second play's start request would go unanswered as well.
    log().hold_synth.clear();
    Client(PlayReq(0, 5, 0, 2, &b));
    Pump();
    EXPECT_EQ(log().opened, b);
}

// Requests that arrive while a synthesizer answer is outstanding are only noted. The server
// settles them once that answer has completed the play, and a stop wins over a pause of the same
// song.
TEST_F(MidiServer, StopWhileWaitingIsAnsweredAfterTheStepAndAPendingPauseWith0) {
    log().hold_synth = {MIDI_SYNTH_START};
    Client(PlayReq());
    Pump();
    ASSERT_EQ(State(), 6);
    Client({0, MIDI_STOP_REQ, 1});
    Client({0, MIDI_PAUSE_REQ, 1});
    EXPECT_TRUE(log().client.empty());
    // The withheld answer given by hand: byte 3 repeats request 0x04, and bytes 4 and 5 are the
    // song id with the high byte first, here 1.
    In(0xE905, {0, 0x05, 0, 0x04, 0, 1});
    Pump();
    // Play answered, then the pause with 0, then the stop runs.
    EXPECT_EQ(ClientMsgs(MIDI_PLAY_RESP).size(), 1u);
    EXPECT_EQ(ClientMsgs(MIDI_PAUSE_RESP), (std::vector<Bytes>{{0, MIDI_PAUSE_RESP, 1, 0}}));
    // State 39 is the wait for the engine's end of the song. The stop reply is due only after
    // that, which is why SongEnd follows.
    EXPECT_EQ(State(), 39);
    EXPECT_EQ(SynthIds().back(), MIDI_SYNTH_STOP);
    SongEnd();
    Pump();
    EXPECT_EQ(ClientMsgs(MIDI_STOP_RESP), (std::vector<Bytes>{{0, MIDI_STOP_RESP, 1, 1}}));
    EXPECT_EQ(State(), 22);
}

TEST_F(MidiServer, PauseOfAnotherSongWhileBusyIsAnswered28OnceAndTheSongGoesOn) {
    log().hold_synth = {MIDI_SYNTH_PREPARE};
    Client(PlayReq());
    Pump();
    ASSERT_EQ(State(), 14);
    // Song 1 is loading and the pause names song 9. The refusal carries the 9 that was asked for,
    // and the request must leave the current song id alone, or the later stop reply would name the
    // wrong song.
    Client({0, MIDI_PAUSE_REQ, 9});
    In(0xE907, {0, 0x07, 0, 0x06, 0, 1});
    Pump();
    EXPECT_EQ(ClientMsgs(MIDI_PAUSE_RESP), (std::vector<Bytes>{{0, MIDI_PAUSE_RESP, 9, 28}}));
    EXPECT_EQ(State(), 11);
    // The song's own end still names it.
    SongEnd();
    Pump();
    // Still one reply: the refused pause is used up and does not come back at the song's end.
    EXPECT_EQ(ClientMsgs(MIDI_PAUSE_RESP).size(), 1u);
    EXPECT_EQ(ClientMsgs(MIDI_STOP_RESP), (std::vector<Bytes>{{0, MIDI_STOP_RESP, 1, 1}}));
}

// A stop with nothing to stop gets no reply but is remembered. The next play is carried through
// and answered with 1, and only then does the server turn to state 39 to stop it.
TEST_F(MidiServer, StopWhileIdleStaysPendingAndStopsTheNextPlay) {
    Client({0, MIDI_STOP_REQ, 1});
    EXPECT_TRUE(log().client.empty());
    EXPECT_TRUE(midi_server_view().stop_pending);
    Client(PlayReq());
    Pump();
    EXPECT_EQ(ClientMsgs(MIDI_PLAY_RESP).at(0).at(4), 1);
    EXPECT_EQ(State(), 39);
    SongEnd();
    Pump();
    EXPECT_EQ(log().client.back(), (Bytes{0, MIDI_STOP_RESP, 1, 1}));
    EXPECT_EQ(ClientMsgs(MIDI_STOP_RESP), (std::vector<Bytes>{{0, MIDI_STOP_RESP, 1, 1}}));
}

// A repeat value n plays the song n + 1 times, except 255, which goes on until a stop. With 2, the
// first two ends each start the song again, giving three starts, and the third end brings the stop
// reply. The client hears nothing between the rounds.
TEST_F(MidiServer, RepeatCountPlaysOnceThreeTimesOrUntilStopped) {
    struct Case {
        std::uint8_t repeat;
        int ends;    // song ends the test gives
        int starts;  // synthesizer starts then
        bool playing;
    };
    for (const Case c : {Case{0, 1, 1, false}, Case{2, 3, 3, false}, Case{2, 2, 3, true}, Case{255, 10, 11, true}}) {
        SCOPED_TRACE(testing::Message() << "repeat " << int(c.repeat) << " ends " << c.ends);
        // The counts below are per case, so each case needs a new server and an empty record.
        Construct();
        PlayToPlaying(PlayReq(c.repeat));
        for (int i = 0; i < c.ends; ++i) {
            SongEnd();
            Pump();
        }
        int starts = 0;
        for (int id : SynthIds()) starts += id == MIDI_SYNTH_START;
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(State(), c.playing ? 11 : 22);
        EXPECT_EQ(ClientMsgs(MIDI_STOP_RESP).size(), c.playing ? 0u : 1u);
        EXPECT_EQ(ClientMsgs(MIDI_PLAY_RESP).size(), 1u);
        EXPECT_EQ(Lev1().size(), 1u);  // the attribute list is not sent again
        // A stop must also cancel the rounds still to come: the song end after it leads to 22 and
        // not to another start.
        if (c.playing) {
            Client({0, MIDI_STOP_REQ, 1});
            Pump();
            SongEnd();
            Pump();
            EXPECT_EQ(State(), 22);
            EXPECT_EQ(ClientMsgs(MIDI_STOP_RESP).size(), 1u);
        }
    }
}

// In state 21 the server accepts one message only, the commit's answer with 0x14 in byte 3.
// Anything else ends the volume request with status 20 and is used up by that: the abort case
// leaves the server in 11 with the song still current.
TEST_F(MidiServer, AnyOtherMessageWhileTheVolumeCommitIsAwaitedFails20) {
    struct Case {
        const char* name;
        std::uint16_t key;
        Bytes payload;
        std::uint8_t status;
        std::uint16_t state;
    };
    const Case cases[] = {
        {"commit confirmed", 0xE916, {0, 0x16, 0, 0x14}, 1, 17},
        {"commit with another byte 3", 0xE916, {0, 0x16, 0, 0x13}, 20, 11},
        {"step volume", 0xE10C, {0, 0x0C, 1, 0, 4}, 20, 11},
        {"song end", 0xE914, {0, 0x14, 0, 8, 0, 1}, 20, 11},
        {"abort", 0xE10E, {0, 0x0E, 1}, 20, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Construct();
        PlayToPlaying(PlayReq());
        Clear();
        Client({0, MIDI_VOLUME_REQ, 5});
        // The simulated synthesizer does not answer the commit, so pumping stops in state 21 and
        // the case supplies the next message itself.
        Pump();
        ASSERT_EQ(State(), 21);
        EXPECT_EQ(SynthIds(), (std::vector<int>{MIDI_SYNTH_VOLUME, MIDI_SYNTH_VOLUME_COMMIT}));
        // The level has reached both the audio server and the player before the commit is
        // answered, so a status of 20 does not mean that no level was sent.
        EXPECT_EQ(Lev1(), (std::vector<int>{5}));
        EXPECT_EQ(log().levels, (std::vector<int>{5}));
        In(c.key, c.payload);
        EXPECT_EQ(ClientMsgs(MIDI_VOLUME_RESP), (std::vector<Bytes>{{0, MIDI_VOLUME_RESP, 0, c.status}}));
        EXPECT_EQ(State(), c.state);
    }
}

// With a ramp of 3 and volume 9 the play itself sets 3, and the expiries then send 3, 6 and 9. The
// end is noticed one expiry late: after the 9 the ramp still counts as running, and the fourth
// expiry sends nothing and stops the timer.
TEST_F(MidiServer, RampOf3SetsTheLevelWithThePlayThen3And6And9AndStopsAtTheFourthExpiry) {
    PlayToPlaying(PlayReq(0, 9, 3));
    EXPECT_EQ(Lev1(), (std::vector<int>{3}));
    // Checked with count first, because operator[] would insert a missing timer with 0 ticks.
    ASSERT_EQ(log().timers.count(MIDI_TIMER_RAMP), 1u);
    EXPECT_EQ(log().timers[MIDI_TIMER_RAMP], MIDI_RAMP_TICKS);
    for (int i = 0; i < 3; ++i) Fire(MIDI_TIMER_RAMP);
    EXPECT_EQ(Lev1(), (std::vector<int>{3, 3, 6, 9}));
    EXPECT_EQ(log().levels, (std::vector<int>{3, 3, 6, 9}));
    EXPECT_TRUE(midi_server_view().ramp_running);
    Fire(MIDI_TIMER_RAMP);
    EXPECT_EQ(Lev1().size(), 4u);
    EXPECT_FALSE(midi_server_view().ramp_running);
    EXPECT_EQ(log().timers.count(MIDI_TIMER_RAMP), 0u);
}

// A step of 0 sets the level byte, and another step is added to the last level. The cases share
// one server and depend on their order: 4 is set, 4 + 3 gives 7, 7 + 5 gives 12 and is cut to 10,
// and a set of 11 is cut to 10 as well.
TEST_F(MidiServer, StepVolumeSetsOrAddsWithinTheLayersRange) {
    PlayToPlaying(PlayReq(0, 6));
    struct Case {
        std::uint8_t step, level;
        std::uint8_t op;
        int sent, player;
    };
    // The add is taken from the last level and kept within 0..10.
    for (const Case c : {Case{0, 4, 0, 4, 4}, Case{3, 0, 1, 3, 7}, Case{5, 0, 1, 5, 10}, Case{0, 11, 0, 11, 10}}) {
        SCOPED_TRACE(testing::Message() << "step " << int(c.step) << " level " << int(c.level));
        Clear();
        Client({0, MIDI_STEP_VOLUME_REQ, 1, c.step, c.level});
        ASSERT_EQ(log().audio.size(), 1u);
        const Bytes& m = log().audio[0];
        // Byte 7 counts the 8-byte items that follow. The audio server gets the step or level as
        // requested, with the operation beside it, 0 to set and 1 to add. Only the player's level
        // is computed and limited here, so 11 goes out as 11 while the player gets 10.
        EXPECT_EQ(m, (Bytes{0, 0x14, 5, 4, 0, 0, 0, 2, 3, 8, MIDI_TON_ON1, c.op, 0, 1, 0, 0, 3, 8, MIDI_TON_LEV1, c.op,
                            0, static_cast<std::uint8_t>(c.sent), 0, 0}));
        EXPECT_EQ(log().levels, (std::vector<int>{c.player}));
        Pump();
        EXPECT_EQ(ClientMsgs(MIDI_STEP_VOLUME_RESP), (std::vector<Bytes>{{0, MIDI_STEP_VOLUME_RESP, 1, 1}}));
        EXPECT_EQ(State(), 11);
    }
}

// While the commit is unanswered in state 43, a play or resume is refused as busy and the wait
// goes on. This differs from state 21, where such a message would fail the volume request.
TEST_F(MidiServer, VolumeWhileIdleWaitsForACommitOnlyAnAbortEnds) {
    Client({0, MIDI_VOLUME_REQ, 4});
    Pump();
    EXPECT_EQ(State(), 43);
    EXPECT_EQ(Lev1(), (std::vector<int>{4}));
    Client(PlayReq());
    Client({0, MIDI_RESUME_REQ, 1});
    // With no current song the reply carries 255 in place of a song id.
    EXPECT_EQ(ClientMsgs(MIDI_PLAY_RESP).at(0), (Bytes{0, MIDI_PLAY_RESP, 255, 0, MIDI_STATUS_BUSY}));
    EXPECT_EQ(ClientMsgs(MIDI_RESUME_RESP).at(0).at(3), MIDI_STATUS_BUSY);
    EXPECT_EQ(State(), 43);
    Client({0, MIDI_ABORT_REQ, 1});
    Pump();
    EXPECT_EQ(State(), 22);
    EXPECT_EQ(ClientMsgs(MIDI_ABORT_RESP).size(), 1u);
    EXPECT_EQ(ClientMsgs(MIDI_ABORT_RESP)[0].at(3), 1);
}

// The same failure has a different status for each starting state: volume 10 gives 7 when idle, 27
// when playing and 33 when paused. A failed request returns to the state it came from, while a
// confirmed one goes on to 44 from idle or 17 from a pause.
TEST_F(MidiServer, VolumeRequestsAnswerTheirFailedStepInEachState) {
    enum From { kIdle, kPlaying, kPaused };
    struct Case {
        const char* name;
        From from;
        std::uint8_t volume;
        void (*arrange)();
        // The synthesizer's answer to the volume commit (none when empty).
        Bytes committed;
        std::uint8_t status;
        std::uint16_t state;
    };
    const Case cases[] = {
        {"idle: volume 10", kIdle, 10, [] {}, {}, 7, 22},
        {"idle: layer refused", kIdle, 4, [] { log().refuse_layer = true; }, {}, 6, 22},
        {"idle: list refused", kIdle, 4, [] { log().fail_set = true; }, {}, 8, 22},
        {"idle: commit not confirmed", kIdle, 4, [] {}, {0, 0x16, 0, 0x13}, 13, 22},
        {"idle: commit confirmed", kIdle, 4, [] {}, {0, 0x16, 0, 0x14}, 1, 44},
        {"playing: volume 10", kPlaying, 10, [] {}, {}, 27, 11},
        {"playing: volume reply invalid", kPlaying, 4, [] { log().hold_synth = {MIDI_SYNTH_VOLUME}; }, {}, 22, 11},
        {"playing: list refused", kPlaying, 4, [] { log().fail_set = true; }, {}, 18, 11},
        {"paused: volume 10", kPaused, 10, [] {}, {}, 33, 32},
        {"paused: list refused", kPaused, 4, [] { log().fail_set = true; }, {}, 23, 32},
        {"paused: commit not confirmed", kPaused, 4, [] {}, {0, 0x16, 0, 0}, 9, 32},
        {"paused: commit confirmed", kPaused, 4, [] {}, {0, 0x16, 0, 0x14}, 1, 17},
    };
    // The checks after the loop go on with the server of the last case, so the paused and
    // confirmed one has to stay last.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Construct();
        if (c.from != kIdle) PlayToPlaying(PlayReq());
        if (c.from == kPaused) {
            Client({0, MIDI_PAUSE_REQ, 1});
            Pump();
            ASSERT_EQ(State(), 32);
        }
        Clear();
        // Arranged only after the play and the pause, which use the same partners: a refused layer
        // or list would already fail the play.
        c.arrange();
        Client({0, MIDI_VOLUME_REQ, c.volume});
        Pump();
        // The current song is 1, so an answer that names song 2 is invalid and gives status 22.
        if (log().hold_synth.count(MIDI_SYNTH_VOLUME)) In(0xE90F, {0, 0x0F, 0, 0x0E, 0, 2});  // another song
        // Cases without a commit answer have failed before the commit and are answered already.
        if (!c.committed.empty()) In(0xE916, c.committed);
        EXPECT_EQ(ClientMsgs(MIDI_VOLUME_RESP), (std::vector<Bytes>{{0, MIDI_VOLUME_RESP, 0, c.status}}));
        EXPECT_EQ(State(), c.state);
    }
    // After a confirmed commit the next song end ends the wait with a stop
    // reply: status 1 while no song is current, else 14.
    SongEnd();
    Pump();
    EXPECT_EQ(ClientMsgs(MIDI_STOP_RESP), (std::vector<Bytes>{{0, MIDI_STOP_RESP, 1, 1}}));
    EXPECT_EQ(State(), 11);
    Construct();
    Client({0, MIDI_VOLUME_REQ, 4});
    Pump();
    In(0xE916, {0, 0x16, 0, 0x14});
    SongEnd();
    EXPECT_EQ(ClientMsgs(MIDI_STOP_RESP), (std::vector<Bytes>{{0, MIDI_STOP_RESP, 255, 1}}));
    EXPECT_EQ(State(), 22);
    // The abort answers 0 in place of the song once a volume request succeeded.
    PlayToPlaying(PlayReq());
    // There is no Construct before this play, because the server must still carry the effect of
    // the earlier volume request.
    Client({0, MIDI_ABORT_REQ, 1});
    Pump();
    EXPECT_EQ(ClientMsgs(MIDI_ABORT_RESP), (std::vector<Bytes>{{0, MIDI_ABORT_RESP, 0, 1}}));
}

// Pause and resume each have a waiting state, 45 and 31, which is left only when the partners
// answer. The client's reply comes after that, not with the request.
TEST_F(MidiServer, PauseAndResumeGoThroughTheirStates) {
    PlayToPlaying(PlayReq());
    Clear();
    Client({0, MIDI_PAUSE_REQ, 1});
    EXPECT_EQ(State(), 45);
    Pump();
    EXPECT_EQ(State(), 32);
    EXPECT_EQ(ClientMsgs(MIDI_PAUSE_RESP), (std::vector<Bytes>{{0, MIDI_PAUSE_RESP, 1, 1}}));
    EXPECT_EQ(log().energy, (std::vector<Bytes>{{0, 0x19, 13, 0}}));
    Client({0, MIDI_RESUME_REQ, 2});
    // A resume for the wrong song is refused with 4, and the reply names the current song 1
    // instead of the 2 asked for. The server stays paused, so the right resume still works.
    EXPECT_EQ(ClientMsgs(MIDI_RESUME_RESP).back(), (Bytes{0, MIDI_RESUME_RESP, 1, 4}));
    Client({0, MIDI_RESUME_REQ, 1});
    EXPECT_EQ(State(), 31);
    Pump();
    EXPECT_EQ(State(), 11);
    EXPECT_EQ(ClientMsgs(MIDI_RESUME_RESP).back(), (Bytes{0, MIDI_RESUME_RESP, 1, 1}));
    EXPECT_EQ(log().energy.back(), (Bytes{0, 0x19, 13, 100}));
}

// Whichever step fails, the client gets a single play reply with song id 255, and the server is
// idle again. An unreadable source and a refusing player share status 11.
TEST_F(MidiServer, EachFailedStepOfAPlayIsAnsweredWithItsStatusAndResets) {
    struct Case {
        const char* name;
        std::uint8_t status;
        void (*arrange)();
        Bytes req;
    };
    const Case cases[] = {
        {"layer refused", 2, [] { log().refuse_layer = true; }, MidiCore::PlayReq()},
        {"volume with bit 7", 3, [] {}, MidiCore::PlayReq(0, 0x80)},
        {"source unreadable", 11, [] { log().source_ok = false; }, MidiCore::PlayReq()},
        {"player refuses", 11, [] { log().open_result = 3; }, MidiCore::PlayReq()},
        {"attribute list refused", 10, [] { log().fail_set = true; }, MidiCore::PlayReq()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Construct();
        c.arrange();
        Client(c.req);
        Pump();
        EXPECT_EQ(ClientMsgs(MIDI_PLAY_RESP), (std::vector<Bytes>{{0, MIDI_PLAY_RESP, 255, MIDI_VIBRA_NONE, c.status}}));
        EXPECT_EQ(State(), 22);
        // The failing path must also release the client, once, as a finished play does.
        EXPECT_EQ(log().released, 1);
    }
}

// An answer must repeat the request id in byte 3 and the full song id in bytes 4 and 5. In the
// last case these are 1 and 1, which is 257 and not song 1, so comparing the low byte alone would
// let it pass. The status tells which step failed: 24 for open, 25 for start, 26 for prepare.
TEST_F(MidiServer, InvalidSynthesizerRepliesFailThePlay) {
    struct Case {
        std::uint16_t key;
        Bytes reply;
        std::uint8_t hold;
        std::uint8_t status;
    };
    const Case cases[] = {
        {0xE901, {0, 0x01, 0, 0x02}, MIDI_SYNTH_OPEN, 24},           // another request id
        {0xE905, {0, 0x05, 0, 0x04, 0, 2}, MIDI_SYNTH_START, 25},    // another song
        {0xE905, {0, 0x05, 0, 0x04}, MIDI_SYNTH_START, 25},          // no song at all
        {0xE907, {0, 0x07, 0, 0x06, 1, 1}, MIDI_SYNTH_PREPARE, 26},  // high byte differs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.key);
        Construct();
        // Only the request under test is held back, so the steps before it are answered and the
        // play gets as far as waiting for this reply.
        log().hold_synth = {c.hold};
        Client(PlayReq());
        Pump();
        In(c.key, c.reply);
        EXPECT_EQ(ClientMsgs(MIDI_PLAY_RESP).at(0).at(4), c.status);
        EXPECT_EQ(State(), 22);
    }
}

TEST_F(MidiServer, BusyRequestsAreAnsweredToTheirSenderAndOutOfTurnRepliesDropped) {
    PlayToPlaying(PlayReq());
    Clear();
    // The request has the least length a play may have, 17 bytes, so it is refused for being busy
    // and not dropped as short. The reply copies transaction 7 and goes to the sender, not to the
    // client whose song plays.
    Client({7, MIDI_PLAY_REQ, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kOther);
    EXPECT_EQ(log().client, (std::vector<Bytes>{{7, MIDI_PLAY_RESP, 1, 0, MIDI_STATUS_BUSY}}));
    EXPECT_EQ(log().client_to, (std::vector<void*>{kOther}));
    Clear();
    // This answer is well formed and names the right song, but nothing awaits it in state 11, so
    // it must have no effect.
    In(0xE905, {0, 0x05, 0, 0x04, 0, 1});
    In(0x1C0D, {0, 0x0D, 0});
    EXPECT_TRUE(log().client.empty());
    EXPECT_TRUE(log().synth.empty());
    EXPECT_EQ(State(), 11);
}

TEST_F(MidiServer, ShortMessagesAreDropped) {
    // One byte short of the vibra flag.
    Client(Bytes(16, 0));
    // Without its song byte the stop must not be noted as pending, or it would stop the next play.
    Client({0, MIDI_STOP_REQ});
    In(0xE905, {0, 0x05, 0});
    EXPECT_TRUE(log().audio.empty());
    EXPECT_TRUE(log().client.empty());
    EXPECT_FALSE(midi_server_view().stop_pending);
    EXPECT_EQ(State(), 22);
    // At the limit the play runs.
    Client(Bytes(17, 0));
    // The zeros still make a play request, since byte 1 supplies the low byte of the key. Nothing
    // is pumped, so the server stays at its first wait.
    EXPECT_EQ(State(), 24);
}

// The sender gets a reply and an indication that both copy its transaction 3. Letting the client
// go does not stop the song: the server still runs through the song's end, only with nobody to
// answer.
TEST_F(MidiServer, CommonMessageAnswersTheSenderAndLetsTheClientGo) {
    PlayToPlaying(PlayReq());
    Clear();
    In(0xE1F0, {3, 0xF0, 4});
    EXPECT_EQ(log().client, (std::vector<Bytes>{{3, 0xF0, 0x05, 0}}));
    EXPECT_EQ(log().indications, (std::vector<Bytes>{{3, 0xF0, 0x06, 0}}));
    EXPECT_EQ(log().released, 1);
    EXPECT_EQ(midi_server_view().client, nullptr);
    // A reply falling due without a client is not sent.
    Clear();
    SongEnd();
    Pump();
    EXPECT_TRUE(ClientMsgs(MIDI_STOP_RESP).empty());
}

// An expiry leaves a marked entry in the message log and changes nothing else. The play is still
// waiting in state 24 afterwards and is neither failed nor reset.
TEST_F(MidiServer, WatchdogOnlyLogs) {
    Client(PlayReq());
    EXPECT_EQ(log().timers[MIDI_TIMER_WATCHDOG], MIDI_WATCHDOG_START_TICKS);
    Fire(MIDI_TIMER_WATCHDOG);
    const MidiLogEntry e = midi_log_last();
    EXPECT_EQ(e.word, MIDI_LOG_MARK_WATCHDOG);
    EXPECT_EQ(e.key, 2);
    EXPECT_EQ(std::memcmp(e.data, "watd05", 6), 0);
    EXPECT_EQ(State(), 24);
}

}  // namespace
}  // namespace midi_test
