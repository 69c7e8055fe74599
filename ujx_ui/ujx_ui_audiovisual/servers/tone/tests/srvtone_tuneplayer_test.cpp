// The tune player on the running phone, with the real audio server beside
// it: the messages it sends the audio server and its client, its timers'
// starting ticks, the PC tone player's commands and their order.
#include <gtest/gtest.h>

#include <cstring>

#include "aud_msg.h"
#include "cm_timer.h"
#include "os_mem.h"
#include "srvtone_tuneplayer.h"
#include "tuneplayer_harness.h"
#include "zn.h"

namespace {

using namespace tph;

constexpr std::uint8_t N = SRVTONE_TP_TIMER_NOTE, PH = SRVTONE_TP_TIMER_PHASE, R = SRVTONE_TP_TIMER_RAMP,
                       S = SRVTONE_TP_TIMER_SOFT_START;

// The entries of an attribute-set request: {attribute, value} pairs.
std::vector<std::pair<int, int>> Entries(const Bytes& b) {
    std::vector<std::pair<int, int>> out;
    for (std::size_t at = 8; at + 8 <= b.size(); at += 8) out.push_back({b[at + 2], b[at + 4] << 8 | b[at + 5]});
    return out;
}

void Ends(std::uint8_t tid) { EXPECT_EQ(Next(SRVTONE_TP_END_IND), (Bytes{tid, SRVTONE_TP_END_IND, 0, 0})); }

// ---- A tune from its play request to its end ----

void ThreeNotes() {
    const std::uint8_t layer_before = 0;
    (void)layer_before;
    PlayOptions o;
    o.start = o.target = 6;
    o.routing = 0x43;  // route 3, microphone off
    o.option = 2;
    EXPECT_EQ(Play(7, {0, 94, 25, 64, 10, 97, 25, 11}, o), (Bytes{7, SRVTONE_TP_PLAY_RESP, 0, 0}));
    const SrvtoneTpView v = srvtone_tuneplayer_view();
    EXPECT_EQ(v.state, SRVTONE_TP_STATE_PLAYING);
    ASSERT_NE(v.layer, 0);
    // The layer, the route, then the first note with the generator's mode.
    const std::vector<Got>& taken = AudioTaken();
    ASSERT_GE(taken.size(), 3u);
    EXPECT_EQ(taken[0].payload, (Bytes{0, AUD_LAYER_CREATE_REQ, 1, 0}));
    const std::vector<Bytes> sets = AttributeSets();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0], (Bytes{2, AUD_ATTRIBUTE_SET_REQ, v.layer, 5, 0, 0, 0, 2, 3, 8, 5, 0, 0, 3, 0, 0, 3, 8, 2, 0, 0, 0,
                             0, 0}));
    EXPECT_EQ(sets[1][0], 0);
    EXPECT_EQ(sets[1][3], AUD_GROUP_TON);
    EXPECT_EQ(Entries(sets[1]), (std::vector<std::pair<int, int>>{{12, 2}, {1, 440}, {2, 6}, {0, 1}}));
    EXPECT_EQ(Started(N), 50u);
    EXPECT_EQ(PcCommands(), (std::vector<Pc>{{6, 440}}));
    AudioClear();
    // The rest: frequency and level 0 on the running generator.
    ASSERT_TRUE(Fire(N));
    ASSERT_EQ(AttributeSets().size(), 1u);
    EXPECT_EQ(Entries(AttributeSets()[0]), (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}}));
    EXPECT_EQ(Started(N), 20u);
    ASSERT_TRUE(Fire(N));
    EXPECT_EQ(Entries(AttributeSets()[1]), (std::vector<std::pair<int, int>>{{1, 523}, {2, 6}}));
    EXPECT_EQ(Started(N), 50u);
    AudioClear();
    ASSERT_TRUE(Fire(N));
    Ends(7);
    EXPECT_EQ(srvtone_tuneplayer_view().state, SRVTONE_TP_STATE_READY);
    ASSERT_FALSE(AudioTaken().empty());
    EXPECT_EQ(AudioTaken()[0].payload, (Bytes{0, AUD_LAYER_DELETE_REQ, v.layer, 0}));
    Wait(2);
    EXPECT_EQ(PcCommands(), (std::vector<Pc>{{6, 440}, {0, 523 * 0}, {6, 523}, {-1, 0}}));
    EXPECT_EQ(zn_name_query(SRVTONE_TP_NAME) & 0x3FF, SRVTONE_TP_OBJECT) << "the name 0x4FFE1 is registered";
}

TEST(TunePlayer, PlaysAThreeNoteTuneThroughTheAudioServer) { EXPECT_EQ(RunPhone(ThreeNotes), 0); }

// ---- Timing ----

void Timing() {
    struct Case {
        Bytes sequence;
        std::uint32_t ticks;
    };
    const Case cases[] = {
        {{0, 94, 25, 11}, 50},            // 2·d at the default tempo
        {{0, 17, 20, 94, 3, 11}, 12},     // tempo 20
        {{0, 17, 0, 94, 3, 11}, 6},       // tempo 0: the default
        {{0, 17, 10, 94, 3, 11}, 6},      // tempo 10: the default
        {{0, 17, 255, 94, 1, 11}, 51},    // the slowest tempo
    };
    std::uint8_t tid = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << int(tid));
        EXPECT_EQ(Play(tid, c.sequence)[2], 0);
        EXPECT_EQ(Started(N), c.ticks);
        Idle();
        ++tid;
    }
    // Tempo 3: a note of duration 1 computes to 0 ticks; the timer service
    // runs it as 1.
    EXPECT_EQ(Play(tid, {0, 17, 3, 94, 1, 94, 1, 11})[2], 0);
    EXPECT_EQ(srvtone_tuneplayer_view().note_ticks, 0);
    EXPECT_EQ(Started(N), 1u);
    ASSERT_TRUE(Fire(N));
    EXPECT_EQ(Started(N), 1u);
    ASSERT_TRUE(Fire(N));
    Ends(tid);
    ASSERT_GE(PcCommands().size(), 2u);
    EXPECT_EQ(PcCommands()[1], (Pc{5, 440})) << "the second note followed";
    Idle();
    // Duration 0 sounds until stopped: no timer.
    EXPECT_EQ(Play(++tid, {0, 94, 0, 11})[2], 0);
    EXPECT_EQ(Started(N), 0u);
    ToPlayer({0x31, SRVTONE_TP_STOP_REQ});
    Ends(tid);
    EXPECT_EQ(Next(SRVTONE_TP_STOP_RESP), (Bytes{0x31, SRVTONE_TP_STOP_RESP}));
    // The end indication came before the stop's answer.
    int end = -1, stop = -1;
    for (std::size_t i = 0; i < Received().size(); ++i) {
        if (Received()[i].key == (SRVTONE_TP_RESOURCE << 8 | SRVTONE_TP_END_IND)) end = static_cast<int>(i);
        if (Received()[i].key == (SRVTONE_TP_RESOURCE << 8 | SRVTONE_TP_STOP_RESP)) stop = static_cast<int>(i);
    }
    EXPECT_LT(end, stop);
}

TEST(TunePlayer, TempoAndDurationsGiveTheNoteTimersTicks) { EXPECT_EQ(RunPhone(Timing), 0); }

// ---- Frequencies ----

void Frequencies() {
    struct Case {
        Bytes sequence;
        PlayOptions o;
        int frequency;
        const char* what;
    };
    PlayOptions sub30;
    sub30.note = 30;
    PlayOptions sub30t2 = sub30;
    sub30t2.transposition = 2;
    PlayOptions t1;
    t1.transposition = 1;
    PlayOptions row1;
    row1.scale = 1;
    PlayOptions sub90;
    sub90.note = 90;
    const Bytes table = {0, 18, 100, 0, 200, 0, 0x2C, 0x01, 0, 0};
    auto custom = [&](std::uint8_t code) {
        Bytes b = table;
        b.insert(b.end(), {code, 10, 11});
        return b;
    };
    const Case cases[] = {
        {{0, 143, 10, 11}, sub30, 440, "index 79: the substitute note"},
        {{0, 143, 10, 11}, sub30t2, 494, "the substitute note transposed"},
        {{0, 93, 10, 11}, {}, 416, "index 29"},
        {{0, 141, 10, 11}, {}, 6644, "index 77, the top"},
        {{0, 141, 10, 11}, t1, 0, "index 77 transposed above the table: a rest"},
        {{0, 142, 10, 11}, {}, 0, "index 78: a rest"},
        {{0, 144, 10, 11}, {}, 0, "index 80: a rest"},
        {{0, 143, 10, 11}, sub90, 0, "a substitute note above the table: a rest"},
        {{0, 81, 10, 11}, t1, 1800, "index 17 is not transposed"},
        {{0, 82, 10, 11}, t1, 233, "index 18 is"},
        {{0, 81, 10, 11}, {}, 1800, "index 17"},
        {{0, 94, 10, 11}, row1, 0, "scale row 1: a rest"},
        {custom(65), {}, 100, "custom table, first entry"},
        {custom(67), {}, 300, "custom table, third entry"},
        {custom(68), {}, 0, "custom table, an entry not filled"},
        {custom(64), {}, 0, "custom table: code 64 stays a rest"},
        {custom(80), {}, 0, "custom table, index 16: the sixteenth entry (0)"},
        {custom(81), {}, 0, "custom table, index 17: a rest"},
    };
    std::uint8_t tid = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Play(tid, c.sequence, c.o)[2], 0);
        ASSERT_FALSE(PcCommands().empty());
        EXPECT_EQ(PcCommands()[0].frequency, c.frequency);
        EXPECT_EQ(PcCommands()[0].volume, c.frequency ? 5 : 0);
        const std::vector<Bytes> sets = AttributeSets();
        ASSERT_FALSE(sets.empty());
        const auto e = Entries(sets.back());
        EXPECT_EQ(e[1], (std::pair<int, int>{1, c.frequency}));
        EXPECT_EQ(e[2], (std::pair<int, int>{2, c.frequency ? 5 : 0}));
        EXPECT_EQ(Started(N), 20u) << "a rest lasts its duration";
        Idle();
        ++tid;
    }
    // DTMF on the PC: digits and other characters; 255 is the substitute.
    struct Dtmf {
        std::uint8_t c, note;
        int frequency;
    };
    const Dtmf dtmf[] = {{'5', 0, 900}, {'#', 0, 1150}, {'0', 0, 400}, {'9', 0, 1300}, {'*', 0, 1500},
                         {'A', 0, 2650}, {'D', 0, 2800}, {255, '5', 900}};
    for (const Dtmf& d : dtmf) {
        SCOPED_TRACE(::testing::Message() << "DTMF " << int(d.c));
        PlayOptions o;
        o.note = d.note;
        EXPECT_EQ(Play(tid++, {0, 4, d.c, 10, 11}, o)[2], 0);
        ASSERT_FALSE(PcCommands().empty());
        EXPECT_EQ(PcCommands()[0], (Pc{5, d.frequency}));
        const auto e = Entries(AttributeSets().back());
        EXPECT_EQ(AttributeSets().back()[3], AUD_GROUP_DTMF);
        EXPECT_EQ(e[0], (std::pair<int, int>{1, d.c == 255 ? d.note : d.c}));
        Idle();
    }
}

TEST(TunePlayer, NoteIndicesFrequencyTablesAndDtmfCharacters) { EXPECT_EQ(RunPhone(Frequencies), 0); }

// ---- Volume ----

void Volume() {
    // The ramp from 1 to 7: a step every 800 ticks, six steps.
    PlayOptions o;
    o.start = 1;
    o.target = 7;
    EXPECT_EQ(Play(1, {0, 94, 0, 11}, o)[2], 0);
    for (int step = 1; step <= 6; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(Started(R), 800u);
        EXPECT_EQ(srvtone_tuneplayer_view().volume, step);
        ASSERT_TRUE(Fire(R));
    }
    EXPECT_EQ(srvtone_tuneplayer_view().volume, 7);
    EXPECT_EQ(Started(R), 0u) << "the ramp is done";
    Idle();

    // Soft start: volume 10 of tone type 1 plays at 9 for 200 ticks.
    o.start = o.target = 10;
    o.type = 1;
    EXPECT_EQ(Play(2, {0, 94, 25, 97, 25, 11}, o)[2], 0);
    EXPECT_EQ(Started(S), 200u);
    EXPECT_EQ(Started(R), 800u) << "9 to 10 also ramps";
    EXPECT_EQ(PcCommands()[0], (Pc{9, 440}));
    ASSERT_TRUE(Fire(S));
    EXPECT_EQ(srvtone_tuneplayer_view().volume, 10);
    ASSERT_TRUE(Fire(N));
    EXPECT_EQ(PcCommands()[1], (Pc{10, 523}));
    Idle();
    // Not of tone type 1: no soft start.
    o.type = 2;
    EXPECT_EQ(Play(3, {0, 94, 25, 11}, o)[2], 0);
    EXPECT_EQ(Started(S), 0u);
    EXPECT_EQ(PcCommands()[0], (Pc{10, 440}));
    Idle();

    // Volume requests: byte 2, the ceiling in byte 3.
    struct Case {
        Bytes request;
        std::uint8_t volume, target;
    };
    const Case cases[] = {
        {{0, SRVTONE_TP_VOLUME_REQ, 0xFF, 3, 2, 0, 0, 0}, 3, 3},
        {{0, SRVTONE_TP_VOLUME_REQ, 4, 0xFF, 2, 0, 0, 0}, 4, 4},
        {{0, SRVTONE_TP_VOLUME_REQ, 0xFF, 8, 2, 0, 0, 0}, 7, 8},
        {{0, SRVTONE_TP_VOLUME_REQ, 0xFF, 0xFF, 2}, 7, 9},          // 5 bytes: read
        {{0, SRVTONE_TP_VOLUME_REQ, 1, 1, 2, 0, 0}, 1, 1},
        {{0, SRVTONE_TP_VOLUME_REQ, 1, 1}, 7, 9},                   // 4 bytes: too short, dropped
    };
    o.start = 7;
    o.target = 9;
    std::uint8_t tid = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(tid));
        EXPECT_EQ(Play(tid++, {0, 94, 0, 11}, o)[2], 0);
        ToPlayer(c.request);
        Wait(2);
        EXPECT_EQ(srvtone_tuneplayer_view().volume, c.volume);
        EXPECT_EQ(srvtone_tuneplayer_view().target_volume, c.target);
        Idle();
    }
}

TEST(TunePlayer, RampSoftStartAndVolumeRequests) { EXPECT_EQ(RunPhone(Volume), 0); }

// ---- Introduction mode ----

void Introduction() {
    PlayOptions o;
    o.intro = 1;
    EXPECT_EQ(Play(1, {0, 94, 25, 97, 25, 11}, o)[2], 0);
    EXPECT_EQ(Started(N), 24u) << "the first note, whatever its duration";
    EXPECT_EQ(PcCommands().back(), (Pc{5, 440}));
    ASSERT_TRUE(Fire(N));
    EXPECT_EQ(PcCommands().back(), (Pc{0, 0}));
    EXPECT_EQ(Started(N), 600u) << "silence";
    ASSERT_TRUE(Fire(N));
    EXPECT_EQ(Started(PH), 72u) << "the tune for at most 72 ticks";
    EXPECT_EQ(PcCommands().back(), (Pc{5, 440}));
    EXPECT_EQ(Started(N), 50u);
    ASSERT_TRUE(Fire(PH));
    EXPECT_EQ(srvtone_tuneplayer_view().phase, 4);
    EXPECT_EQ(Started(N), 50u) << "the running note finishes";
    ASSERT_TRUE(Fire(N));
    EXPECT_EQ(PcCommands().back(), (Pc{0, 0}));
    EXPECT_EQ(Started(N), 600u);
    ASSERT_TRUE(Fire(N));
    EXPECT_EQ(srvtone_tuneplayer_view().phase, 6);
    EXPECT_EQ(PcCommands().back(), (Pc{5, 440})) << "the tune from its start";
    EXPECT_EQ(Started(N), 50u);
    ASSERT_TRUE(Fire(N));
    EXPECT_EQ(PcCommands().back(), (Pc{5, 523}));
    ASSERT_TRUE(Fire(N));
    Ends(1);
    Idle();
    // With a section marker: phase 7, the marked section plays.
    EXPECT_EQ(Play(2, {0, 94, 25, 10, 14, 97, 25, 10, 14, 11}, o)[2], 0);
    EXPECT_EQ(srvtone_tuneplayer_view().phase, 7);
    ASSERT_TRUE(Fire(N));
    EXPECT_EQ(PcCommands().back(), (Pc{5, 523}));
    Idle();
    // Without the flag the marked section is skipped.
    EXPECT_EQ(Play(3, {0, 94, 25, 10, 14, 97, 25, 10, 14, 99, 25, 11})[2], 0);
    ASSERT_TRUE(Fire(N));
    EXPECT_EQ(PcCommands().back(), (Pc{5, 587}));
    Idle();
}

TEST(TunePlayer, IntroductionModesPattern) { EXPECT_EQ(RunPhone(Introduction), 0); }

// ---- Loops, repeats, waits and the note queue ----

void Flow() {
    // A loop of 2 and a repeat of 2: A A C, A A C.
    PlayOptions o;
    o.repeat = 2;
    EXPECT_EQ(Play(1, {0, 5, 2, 94, 5, 6, 97, 5, 11}, o)[2], 0);
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(Fire(N)) << i;
    Ends(1);
    std::vector<int> f;
    for (const Pc& p : PcCommands())
        if (p.volume > 0) f.push_back(p.frequency);
    EXPECT_EQ(f, (std::vector<int>{440, 440, 523, 440, 440, 523}));
    Idle();

    // The key tone: DTMF of the note value, then a wait for the continue.
    o = {};
    o.note = '5';
    EXPECT_EQ(Play(2, {12, 4, 255, 10, 13, 11}, o)[2], 0);
    EXPECT_EQ(PcCommands()[0], (Pc{5, 900}));
    ASSERT_TRUE(Fire(N));
    EXPECT_EQ(srvtone_tuneplayer_view().continue_token, 2) << "waiting";
    EXPECT_FALSE(Pending(SRVTONE_TP_END_IND));
    PlayOptions go;
    go.note = 0xFF;
    EXPECT_EQ(Play(3, {0, 11}, go), (Bytes{3, SRVTONE_TP_PLAY_RESP, 0, 0}));
    Ends(2);
    Idle();
    // A continue before the wait is kept; a second one is refused with 19.
    EXPECT_EQ(Play(4, {12, 4, 255, 10, 13, 11}, o)[2], 0);
    EXPECT_EQ(Play(5, {0, 11}, go)[2], 0);
    EXPECT_EQ(Play(6, {0, 11}, go)[2], SRVTONE_TP_STATUS_CONTINUE);
    ASSERT_TRUE(Fire(N));
    Ends(4);
    Idle();
    // Queued note values: the next-note element plays the tune again with
    // the first of them.
    EXPECT_EQ(Play(7, {12, 4, 255, 10, 13, 14, 11}, o)[2], 0);
    PlayOptions q;
    q.note = '#';
    EXPECT_EQ(Play(8, {0, 11}, q)[2], 0);
    ASSERT_TRUE(Fire(N));
    EXPECT_EQ(PcCommands().back(), (Pc{5, 1150}));
    EXPECT_EQ(srvtone_tuneplayer_view().queued, 0);
    Idle();
    // The queue holds 32 values; the 33rd is refused.
    EXPECT_EQ(Play(9, {12, 4, 255, 0, 13, 11}, o)[2], 0);
    for (int i = 0; i < 32; ++i) ASSERT_EQ(Play(10, {0, 11}, q)[2], 0) << i;
    EXPECT_EQ(Play(11, {0, 11}, q)[2], SRVTONE_TP_STATUS_BUSY);
    EXPECT_EQ(srvtone_tuneplayer_view().queued, 32);
    Idle();
    // Another client's tune while one plays: 18, and its block is freed.
    EXPECT_EQ(Play(12, {0, 94, 0, 11})[2], 0);
    std::uint8_t* other = Block({0, 94, 10, 11});
    ToPlayer(PlayRequest(13, other, 4, {}), kClientB);
    EXPECT_EQ(Next(SRVTONE_TP_PLAY_RESP, kClientB), (Bytes{13, SRVTONE_TP_PLAY_RESP, SRVTONE_TP_STATUS_BUSY, 0}));
    EXPECT_FALSE(os_block_known(other));
    // Another client's stop only gets its answer.
    ToPlayer({14, SRVTONE_TP_STOP_REQ}, kClientB);
    EXPECT_EQ(Next(SRVTONE_TP_STOP_RESP, kClientB), (Bytes{14, SRVTONE_TP_STOP_RESP}));
    EXPECT_EQ(srvtone_tuneplayer_view().state, SRVTONE_TP_STATE_PLAYING);
    Idle();
    // A stop while nothing plays is answered.
    ToPlayer({15, SRVTONE_TP_STOP_REQ});
    EXPECT_EQ(Next(SRVTONE_TP_STOP_RESP), (Bytes{15, SRVTONE_TP_STOP_RESP}));
    // A message the player does not know: the common answer of its resource.
    ToPlayer({16, 0x33, 0x44, 0x55});
    EXPECT_EQ(Next(0xF0), (Bytes{16, 0xF0, 0x01, 0x33, 0, 0x44, 0, 0}));
    ToPlayer({17, 0xF0, 0x01, 0x33});
    Wait(2);
    EXPECT_FALSE(Pending(0xF0)) << "a common message of sub-id 1 is not answered";
}

TEST(TunePlayer, LoopsRepeatsWaitsContinuesAndTheNoteQueue) { EXPECT_EQ(RunPhone(Flow), 0); }

// ---- Save and restore ----

void SaveRestore() {
    // Save with no tune: no answer (the stop behind it is answered first).
    ToPlayer({1, SRVTONE_TP_SAVE_REQ});
    ToPlayer({2, SRVTONE_TP_STOP_REQ});
    Next(SRVTONE_TP_STOP_RESP);
    EXPECT_FALSE(Pending(SRVTONE_TP_SAVE_RESP));

    PlayOptions o;
    o.start = 2;
    o.target = 4;
    o.vibra = 1;
    EXPECT_EQ(Play(3, {0, 10, 1, 94, 25, 97, 25, 99, 25, 11}, o)[2], 0);
    EXPECT_EQ(Vibra(), (std::vector<int>{1}));
    ASSERT_TRUE(Fire(N));
    // Another client's save: a stop answer, the tune goes on.
    ToPlayer({4, SRVTONE_TP_SAVE_REQ}, kClientB);
    EXPECT_EQ(Next(SRVTONE_TP_STOP_RESP, kClientB), (Bytes{4, SRVTONE_TP_STOP_RESP}));
    EXPECT_EQ(srvtone_tuneplayer_view().state, SRVTONE_TP_STATE_PLAYING);
    PcClear();
    ToPlayer({5, SRVTONE_TP_SAVE_REQ});
    Bytes saved = Next(SRVTONE_TP_SAVE_RESP);
    ASSERT_EQ(saved.size(), SRVTONE_TP_SAVED_STATE_SIZE);
    SrvtoneTpSavedState s;
    std::memcpy(&s, saved.data(), sizeof s);
    EXPECT_EQ(s.tid, 5);
    EXPECT_EQ(s.client_tid, 3);
    EXPECT_EQ(s.current - s.sequence, 7) << "past the sounding note";
    EXPECT_EQ(s.length, 10u);
    EXPECT_EQ(s.volume, 2);
    EXPECT_EQ(s.target_volume, 4);
    EXPECT_GT(s.ramp_ticks, 0);
    EXPECT_LE(s.ramp_ticks, 800);
    EXPECT_EQ(s.vibra_state, 1u);
    EXPECT_FALSE(Pending(SRVTONE_TP_END_IND)) << "a saved tune ends without notification";
    EXPECT_EQ(srvtone_tuneplayer_view().state, SRVTONE_TP_STATE_READY);
    EXPECT_EQ(Vibra(), (std::vector<int>{1, 0}));
    EXPECT_TRUE(os_block_known(s.sequence)) << "the sequence travels with the message";
    Wait(2);
    EXPECT_EQ(PcCommands().back(), (Pc{-1, 0})) << "the layer's deletion closes the output";

    // Restore: the vibra back on, then the tune from the saved element.
    PcClear();
    saved[1] = SRVTONE_TP_RESTORE_REQ;
    saved[0] = 6;
    ToPlayer(saved);
    EXPECT_EQ(Next(SRVTONE_TP_RESTORE_RESP), (Bytes{6, SRVTONE_TP_RESTORE_RESP}));
    EXPECT_EQ(Next(SRVTONE_TP_PLAY_RESP), (Bytes{3, SRVTONE_TP_PLAY_RESP, 0, 0}));
    EXPECT_EQ(Vibra(), (std::vector<int>{1, 0, 1}));
    ASSERT_FALSE(PcCommands().empty());
    EXPECT_EQ(PcCommands()[0], (Pc{2, 587})) << "the note that sounded is not repeated";
    EXPECT_GT(Started(R), 0u);
    ASSERT_TRUE(Fire(N));
    Ends(3);
    Idle();

    // A restore to a busy player: freed, answered, no play answer.
    EXPECT_EQ(Play(7, {0, 94, 0, 11})[2], 0);
    SrvtoneTpSavedState busy{};
    busy.tid = 8;
    busy.id = SRVTONE_TP_RESTORE_REQ;
    busy.sequence = Block({0, 94, 5, 11});
    busy.length = 4;
    busy.current = busy.sequence + 1;
    Bytes b(sizeof busy);
    std::memcpy(b.data(), &busy, sizeof busy);
    ToPlayer(b, kClientB);
    EXPECT_EQ(Next(SRVTONE_TP_RESTORE_RESP, kClientB), (Bytes{8, SRVTONE_TP_RESTORE_RESP}));
    EXPECT_FALSE(os_block_known(busy.sequence));
    Idle();
    // A restore one byte short is answered and not read; the exact length
    // plays.
    b.resize(sizeof busy - 1);
    busy.sequence = Block({0, 94, 5, 11});
    busy.current = busy.sequence + 1;
    std::memcpy(b.data(), &busy, b.size());
    ToPlayer(b);
    EXPECT_EQ(Next(SRVTONE_TP_RESTORE_RESP), (Bytes{8, SRVTONE_TP_RESTORE_RESP}));
    Wait(2);
    EXPECT_EQ(srvtone_tuneplayer_view().state, SRVTONE_TP_STATE_READY);
    os_block_dealloc(busy.sequence);
    busy.sequence = Block({0, 94, 5, 11});
    busy.current = busy.sequence + 1;
    busy.client_tid = 9;
    b.resize(sizeof busy);
    std::memcpy(b.data(), &busy, b.size());
    ToPlayer(b);
    EXPECT_EQ(Next(SRVTONE_TP_PLAY_RESP), (Bytes{9, SRVTONE_TP_PLAY_RESP, 0, 0}));
    Idle();
}

TEST(TunePlayer, SaveRestoreAndOtherClients) { EXPECT_EQ(RunPhone(SaveRestore), 0); }

// ---- Vibra and hold ----

void VibraAndHold() {
    PlayOptions o;
    o.vibra = 1;
    EXPECT_EQ(Play(1, {0, 10, 1, 94, 10, 10, 254, 97, 10, 10, 8, 99, 10, 11}, o)[2], 0);
    EXPECT_EQ(Vibra(), (std::vector<int>{1}));
    ASSERT_TRUE(Fire(N));
    EXPECT_EQ(Vibra(), (std::vector<int>{1, 0}));
    // Vibra disabled by a volume request: no more on.
    ToPlayer({0, SRVTONE_TP_VOLUME_REQ, 0xFF, 0xFF, 0, 0, 0, 0});
    ASSERT_TRUE(Fire(N));
    EXPECT_EQ(Vibra(), (std::vector<int>{1, 0}));
    Idle();
    // Without vibra enable nothing is sent.
    EXPECT_EQ(Play(2, {0, 10, 1, 94, 10, 11})[2], 0);
    ASSERT_TRUE(Fire(N));
    Ends(2);
    EXPECT_TRUE(Vibra().empty());
    Idle();

    // Hold: busy stops the tune at its next note; ready plays it.
    EXPECT_EQ(Play(3, {0, 94, 10, 97, 10, 11})[2], 0);
    HwStatus(AUD_HW_STATUS_BUSY);
    EXPECT_EQ(srvtone_tuneplayer_view().hold, 1);
    ASSERT_TRUE(Fire(N));
    EXPECT_EQ(srvtone_tuneplayer_view().hold, 2);
    EXPECT_EQ(PcCommands().size(), 1u) << "the note waits";
    EXPECT_EQ(Started(N), 0u);
    HwStatus(AUD_HW_STATUS_READY);
    EXPECT_EQ(srvtone_tuneplayer_view().hold, 0);
    EXPECT_EQ(PcCommands().back(), (Pc{5, 523}));
    EXPECT_EQ(Started(N), 20u);
    Idle();
}

TEST(TunePlayer, VibraElementsAndTheAudioServersHold) { EXPECT_EQ(RunPhone(VibraAndHold), 0); }

// ---- Mended faults ----

void Mended() {
    // The length bounds the walk: a sequence without its end code ends
    // after its last whole element; a length shorter than the data stops
    // there.
    struct Case {
        Bytes block;
        std::uint32_t length;
        std::vector<int> frequencies;
    };
    const Case cases[] = {
        {{0, 94, 25}, 3, {440}},
        {{0, 94, 25, 97}, 4, {440}},               // the next element is cut
        {{0, 94, 25, 97, 25, 11}, 3, {440}},       // shorter than the block
        {{0, 94, 25, 97, 25, 11}, 5, {440, 523}},  // the exact length without the end code
        {{0, 94, 25, 97, 25, 11}, 100, {440, 523}},  // longer than the block: the block's size
        {{0, 18, 100, 0, 200}, 5, {}},             // a frequency table cut short
    };
    std::uint8_t tid = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(tid));
        std::uint8_t* b = Block(c.block);
        ToPlayer(PlayRequest(tid, b, c.length, {}));
        EXPECT_EQ(Next(SRVTONE_TP_PLAY_RESP)[2], 0);
        while (Fire(N)) {
        }
        Ends(tid);
        std::vector<int> f;
        for (const Pc& p : PcCommands())
            if (p.volume > 0) f.push_back(p.frequency);
        EXPECT_EQ(f, c.frequencies);
        Idle();
        ++tid;
    }
    // An endless repeat of a sequence without timed elements ends instead
    // of holding the audio task.
    PlayOptions endless;
    endless.repeat = 255;
    EXPECT_EQ(Play(tid, {0, 10, 20, 11}, endless)[2], 0);
    Ends(tid++);
    Idle();

    // The audio server's refusal to set anything still advances the tune:
    // 9000 Hz at volume 10 the second time (the first clipped both to the
    // generator's limits, which the second then cannot pass).
    PlayOptions loud;
    loud.start = loud.target = 10;
    EXPECT_EQ(Play(tid, {0, 18, 0x28, 0x23, 0, 0, 65, 10, 65, 10, 11}, loud)[2], 0);
    const std::uint32_t refused = srvtone_tuneplayer_view().refused_sets;
    ASSERT_TRUE(Fire(N));
    EXPECT_EQ(srvtone_tuneplayer_view().refused_sets, refused + 1);
    EXPECT_EQ(Started(N), 20u) << "timed as after the answer";
    ASSERT_TRUE(Fire(N));
    Ends(tid++);
    Idle();

    // A play request one byte short: status 6, not read; the exact length plays.
    std::uint8_t* b = Block({0, 94, 10, 11});
    Bytes r = PlayRequest(tid, b, 4, {});
    r.pop_back();
    ToPlayer(r);
    EXPECT_EQ(Next(SRVTONE_TP_PLAY_RESP), (Bytes{tid, SRVTONE_TP_PLAY_RESP, SRVTONE_TP_STATUS_SHORT, 0}));
    EXPECT_EQ(srvtone_tuneplayer_view().state, SRVTONE_TP_STATE_READY);
    ToPlayer(PlayRequest(++tid, b, 4, {}));
    EXPECT_EQ(Next(SRVTONE_TP_PLAY_RESP)[2], 0);
    Idle();
}

TEST(TunePlayer, TheLengthBoundsTheWalkAndRefusedSetsAdvance) { EXPECT_EQ(RunPhone(Mended), 0); }

// The audio server out of layer ids refuses the player's: status 18, the
// player ready again and the sequence freed.
void LayerRefused() {
    // The layers are the test client's, opened straight at the server.
    for (int i = 0; i < AUD_LAYER_IDS + 2; ++i) ToAudio({static_cast<std::uint8_t>(i), AUD_LAYER_CREATE_REQ, 2, 0});
    Wait(2);
    std::uint8_t* seq = Block({0, 94, 10, 11});
    ToPlayer(PlayRequest(1, seq, 4, {}));
    EXPECT_EQ(Next(SRVTONE_TP_PLAY_RESP), (Bytes{1, SRVTONE_TP_PLAY_RESP, SRVTONE_TP_STATUS_BUSY, 0}));
    EXPECT_EQ(srvtone_tuneplayer_view().state, SRVTONE_TP_STATE_READY);
    EXPECT_FALSE(os_block_known(seq));
    bool failed = false;
    for (const Got& g : AudioTaken()) failed |= g.key == (AUD_RESOURCE << 8 | AUD_LAYER_CREATE_REQ);
    EXPECT_TRUE(failed);
}

TEST(TunePlayer, ARefusedLayerAnswersTheClientWithBusy) { EXPECT_EQ(RunPhone(LayerRefused), 0); }

// Deactivated while a tune plays: the vibra goes off, the client hears
// nothing, the deactivation completes once the layer's deletion is done.
void Deactivated() {
    PlayOptions o;
    o.vibra = 1;
    EXPECT_EQ(Play(1, {0, 10, 1, 94, 25, 11}, o)[2], 0);
    EXPECT_EQ(Vibra(), (std::vector<int>{1}));
    // The audio server, first in the group, is stopped when the player's
    // layer deletion reaches it: the request comes back undelivered, which
    // the player takes as the deletion's end (before, the deactivation
    // never completed).
    EXPECT_EQ(DeactivateGroup(), 0);
    EXPECT_EQ(srvtone_tuneplayer_view().state, SRVTONE_TP_STATE_INACTIVE);
    EXPECT_EQ(Vibra(), (std::vector<int>{1, 0}));
    EXPECT_FALSE(Pending(SRVTONE_TP_END_IND));
    EXPECT_EQ(PcCommands().back(), (Pc{-1, 0})) << "closed on the deletion's confirmation";
}

TEST(TunePlayer, DeactivatedWhilePlaying) { EXPECT_EQ(RunPhone(Deactivated), 0); }

}  // namespace
