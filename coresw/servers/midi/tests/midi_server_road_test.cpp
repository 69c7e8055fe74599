// The MIDI server's main road on the phone's tasks: MIDI_TASK runs the
// server, a client task plays songs through it with the synthesizer engine
// on the memory output, and the engine's end of a song travels back as the
// runtime carries it (the end callback queues the end-of-song block with the
// command manager, whose processing hands it to MIDI_TASK's loop, which
// turns it into the synthesizer's song-end message).
//
// The kernel harness starts only the tasks of its table: the runtime's
// external interface task (simulation_os_task) and the command manager's
// processing (the runtime's "sim_main_task") are started here as the
// emulator's start-up starts them; without them a song's end is dropped and
// the server waits for it for ever.
//
// The client advances the output buffer by buffer, one buffer on each tick
// of its own timer; every wait is for an event, bounded by the harness.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <cstring>
#include <initializer_list>
#include <thread>
#include <vector>

#include "boot_test_support.h"
#include "cm_group.h"
#include "fw_test_support.h"
#include "kmf_msg.h"
#include "midi_log.h"
#include "midi_player.h"
#include "midi_server.h"
#include "midisynth/midisynth.h"
#include "pack_file.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "SimCommManager.h"
#include "SimConfig.h"
#include "SimTonePlayer.h"
#include "simulation_ext_if.h"
#include "zn.h"

#include "../../../../extlib/midisynth/tests/smf_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using midisynth_test::SmfFile;
using midisynth_test::TrackBuilder;

constexpr os_task_id kClient = 8;  // IRDA_TASK's id: no medium runs there in this test
constexpr os_task_id kMtc = 15;
constexpr os_task_id kMidi = 22;
constexpr std::uint16_t kClientObject = 0x124, kAudioObject = 0x33, kAccObject = 0x1F, kEnergyObject = 0x23;
constexpr SimWord kGo = 1000, kDone = 1001, kReady = 1002;
constexpr os_timer_id kClientTimer = 150;

const std::uint16_t kMidiMembers[] = {MIDI_SERVER_OBJECT};
const CM_GroupCm kMidiGroupCms[] = {{3, kMidiMembers, 1}};
const CM_GroupInfo kMidiGroup = {1, kMidiGroupCms, 1, "MIDI"};
const CM_GroupInfo* kMidiGroups[CM_GROUP_COUNT] = {nullptr, &kMidiGroup};

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[6];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_CLIENT", 6, 0, fwt::kCmX};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};

fwt::TestObj g_client_mem, g_audio_mem, g_acc_mem, g_energy_mem;
struct Got {
    std::uint16_t key;
    Bytes payload;
};
std::vector<Got> g_got;
std::vector<bool> g_taken;

void Answer(fwt::TestObj* self, void* sender, std::uint8_t resource, const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    ConnLayer_SendWithResource(sender, self, resource, m);
}

// Keeps what reaches the client and the partners; the partners answer as
// the audio server, the accessory server and energy management do.
void Keep(fwt::TestObj* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    const Bytes b(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
    const std::uint16_t number = self == &g_audio_mem ? 0x0B00 : self == &g_acc_mem ? 0x1C00
                                 : self == &g_energy_mem ? 0x1700 : 0xE100;
    g_got.push_back({static_cast<std::uint16_t>(number | (key & 0xFF)), b});
    if (self == &g_audio_mem && b.size() > 1 && b[1] == 0x00) Answer(self, sender, 0x0B, {b[0], 0x01, 7, 0});
    if (self == &g_audio_mem && b.size() > 1 && b[1] == 0x14) Answer(self, sender, 0x0B, {b[0], 0x15, 7, 0});
    if (self == &g_acc_mem && b.size() > 1 && b[1] == 0x0C) Answer(self, sender, 0x1C, {b[0], 0x0D, 0});
}

// The first message of `key` not taken yet, if it has come.
bool Take(std::uint16_t key, Got* out) {
    g_taken.resize(g_got.size(), false);
    for (std::size_t i = 0; i < g_got.size(); ++i)
        if (!g_taken[i] && g_got[i].key == key) {
            g_taken[i] = true;
            *out = g_got[i];
            return true;
        }
    return false;
}

Got Until(std::uint16_t key) {
    Got got;
    while (!Take(key, &got)) CM_TaskLoop_Handle(kLoop, os_msg_receive());
    return got;
}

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
        os_timer_start(kClientTimer, 1);
        for (SimWord w = os_msg_receive(); w != OS_TIMER_MSG_BASE + kClientTimer; w = os_msg_receive())
            CM_TaskLoop_Handle(kLoop, w);
        ++ticks;
    }
    if (seen) {
        while (seen->queued() > 0) seen->advance(midisynth::kBufferFrames);
        PeakSince(seen, &from, &highest);
    }
    if (peak) *peak = highest;
    return ticks;
}

void ToServer(void* server, const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    ConnLayer_SendWithResource(server, &g_client_mem, MIDI_CLIENT_RESOURCE, m);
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

// The states of the log's entries, oldest first.
std::vector<std::uint16_t> LoggedStates() {
    const MidiLogView view = midi_log_view();
    std::vector<std::uint16_t> states;
    const std::size_t n = view.ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const MidiLogEntry& e = view.ring[(view.write_index + i) % n];
        if (e.key == 0 && e.state == 0 && e.word == 0) continue;  // never written
        states.push_back(e.state);
    }
    return states;
}

// Whether `wanted` occurs in `states` in that order (others between).
bool InOrder(const std::vector<std::uint16_t>& states, std::initializer_list<std::uint16_t> wanted) {
    auto at = states.begin();
    for (const std::uint16_t s : wanted) {
        at = std::find(at, states.end(), s);
        if (at == states.end()) return false;
        ++at;
    }
    return true;
}

std::string Text(const std::vector<std::uint16_t>& states) {
    std::string s;
    for (const std::uint16_t v : states) s += std::to_string(v) + " ";
    return s;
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

void Client() {
    CM_TaskLoop_Init(kLoop);
    for (SimWord w = os_msg_receive(); w != kGo; w = os_msg_receive()) CM_TaskLoop_Handle(kLoop, w);
    fwt::make_obj(&g_client_mem, kClientObject, 0, nullptr)->hook = Keep;
    fwt::make_obj(&g_audio_mem, kAudioObject, 0x0B, nullptr)->hook = Keep;
    fwt::make_obj(&g_acc_mem, kAccObject, 0x1C, nullptr)->hook = Keep;
    fwt::make_obj(&g_energy_mem, kEnergyObject, 0, nullptr)->hook = Keep;
    for (auto* o : {&g_client_mem, &g_audio_mem, &g_acc_mem, &g_energy_mem}) CM_ComMgr_SetReady(o);
    os_msg_send_no_wait(kMtc, kReady);
    while (zn_name_query(MIDI_SERVER_NAME) == 0) {
        os_timer_start(kClientTimer, 1);
        for (SimWord w = os_msg_receive(); w != OS_TIMER_MSG_BASE + kClientTimer; w = os_msg_receive())
            CM_TaskLoop_Handle(kLoop, w);
    }
    Scenario();
    os_msg_send_no_wait(kMtc, kDone);
    for (;;) CM_TaskLoop_Handle(kLoop, os_msg_receive());
}

std::atomic<bool> g_processing{true};

void Driver() {
    zn_init();
    pmm_init();
    // The emulator's start-up starts these beside the phone's tasks.
    simulation_ext_if_init();
    std::thread processing([] {
        while (g_processing.load()) CCommManager_ProcessPending(20);
    });
    processing.detach();
    os_msg_send_no_wait(kClient, kGo);
    for (SimWord w = os_msg_receive(); w != kReady; w = os_msg_receive()) {
    }
    CM_Group* g = CM_Group_Create(nullptr, 1);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(CM_Group_Activate(g), 0);
    for (SimWord w = os_msg_receive(); w != kDone; w = os_msg_receive()) {
    }
    // No join here: a phone task that waits for a host thread lets no
    // interrupt run in, and the processing may be waiting for one. The
    // scenario's process ends with it running.
    g_processing.store(false);
    kt::finish();
    for (;;) os_msg_receive();
}

TEST(MidiServerRoad, SongsEndStopAndPauseThroughTheEngineOnThePhonesTasks) {
    PmmTestFolder folder;
    SimSoundOutputKindSet(host::SoundKind::Memory);
    SimConfigSetProperty("PhoneIsSoundEnabled", "true");
    pack_test::PackFile::UseRunDirectoryPack();
    boot_test::standins_reset();
    boot_test::client_routes_use(kClient, {fwt::kCmX, kClientObject, kAudioObject, kAccObject, kEnergyObject});
    CM_Group_TableUse(kMidiGroups, CM_GROUP_COUNT);
    kt::Tables t;
    boot_test::builtin_task_rows(t, kMidi, "MIDI_TASK");
    t.task(kMtc, "MTC_CTRL_TASK", Driver, 90);
    t.task(kClient, "MIDI_CLIENT", Client, 100);
    t.timer(kClientTimer, "MIDI_CLIENT_TIMER", kClient);
    kt::resume_order({kMidi, kClient, kMtc});
    EXPECT_EQ(kt::run_phone(t), 0);
    CM_Group_TableUse(nullptr, 0);
    zn_object_table_use(nullptr, 0);
    SimSoundOutputKindSet(host::SoundKind::Auto);
}

}  // namespace
