// The simulated MIDI synthesizer on a running kernel: every request id from 0
// to 20 with its reply (or none) and the player calls it makes through the
// table a player layer registers (a recording one here), a song in no slot,
// no table at all, and a song's end raised on a host thread reaching the
// reply object through the command manager and MIDI_TASK's own loop, leaking
// no block.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SimCommManager.h"
#include "SimMidi.h"
#include "cm_connlayer.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "simulation_ext_if.h"
#include "tasks.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The object the requests come from: it takes its sends with a resource.
struct Reply {
    os_task_id task;
    SimWord from;
    std::uint8_t resource;
    Bytes payload;
};
std::mutex g_lock;
std::vector<Reply> g_replies;

OocWord ReplyIn(void*, std::uint16_t, OocWord from, OocWord resource, OocWord message) {
    auto* msg = reinterpret_cast<std::uint8_t*>(message);
    const Bytes payload(msg, msg + CM_KMFMes_GetLength(msg));
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_replies.push_back({os_current_task_get(), from, static_cast<std::uint8_t>(resource), payload});
    }
    CM_KMFMes_Free(msg);
    return 0;
}
const OocEvent kReplyEvents[] = {{CL_SEND_WITH_RESOURCE, ReplyIn}, {0, nullptr}};
const OocClass MidiClient_Class = {&MidiClient_Class, nullptr, kReplyEvents, 1, sizeof(OocObject), "MidiClient"};
OocObject g_client = {&MidiClient_Class};

std::vector<Reply> TakeReplies() {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Reply> out;
    out.swap(g_replies);
    return out;
}

// The player layer's table: records the calls; songs below `g_first_missing`
// are in slot 0 (whose song id is the last one found), the others in none.
std::vector<std::string> g_calls;
std::uint16_t g_first_missing = 0xFFFF;
std::uint16_t g_slot0_song = 0;
SimMidiSongEndCallback g_end_callback = nullptr;
std::uint16_t g_end_song = 0;

void Log(const std::string& call) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_calls.push_back(call);
}
std::uint32_t SongDone(std::uint16_t song) {
    Log("song_done " + std::to_string(song));
    return 0;
}
std::uint8_t SlotFind(std::uint16_t song) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (song >= g_first_missing) return 2;
    g_slot0_song = song;
    return 0;
}
void EndCallbackSet(std::uint16_t song, SimMidiSongEndCallback callback) {
    Log("end_callback " + std::to_string(song));
    std::lock_guard<std::mutex> lock(g_lock);
    g_end_callback = callback;
    g_end_song = song;
}
std::uint32_t Start(std::uint16_t song) {
    Log("start " + std::to_string(song));
    return 0;
}
std::uint32_t Stop(std::uint16_t song) {
    Log("stop " + std::to_string(song));
    return 0;
}
std::uint32_t Pause(std::uint16_t song) {
    Log("pause " + std::to_string(song));
    return 0;
}
std::uint32_t Resume(std::uint16_t song) {
    Log("resume " + std::to_string(song));
    return 0;
}
std::uint16_t SlotSong(int slot) {
    std::lock_guard<std::mutex> lock(g_lock);
    return slot == 0 ? g_slot0_song : 0;
}
const SimMidiPlayerCalls kCalls = {SongDone, SlotFind, EndCallbackSet, Start, Stop, Pause, Resume, SlotSong};

std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_calls;
}
void Reset(std::uint16_t first_missing = 0xFFFF) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_calls.clear();
    g_end_callback = nullptr;
    g_end_song = 0;
    g_slot0_song = 0;
    g_first_missing = first_missing;
}
// Ends the song as the engine would, on the calling thread: its call-back,
// when one is registered for it.
bool EngineSongEnd(std::uint16_t song) {
    SimMidiSongEndCallback callback = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_end_song == song) callback = g_end_callback;
    }
    if (!callback) return false;
    callback(song);
    return true;
}

// Sends one request as the MIDI server would; the request stays ours.
void Request(const Bytes& bytes) {
    std::uint8_t* request = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    ASSERT_NE(request, nullptr);
    std::copy(bytes.begin(), bytes.end(), request);
    SimMidiSynthMessage(&g_client, request);
    CM_KMFMes_Free(request);
}

void RequestsAndReplies() {
    // Without a table every request is answered and nothing else happens.
    SimMidiPlayerCallsSet(nullptr);
    Request({9, 4, 0x12, 0x34});
    EXPECT_EQ(TakeReplies().size(), 1u);
    EXPECT_FALSE(SimMidiSlotMatches(0, 0));
    SimMidiPlayerCallsSet(&kCalls);
    EXPECT_EQ(SimMidiPlayerCallsGet(), &kCalls);
    Reset();
    const std::uint32_t before = kt::live_blocks();
    for (std::uint8_t id = 0; id <= 20; ++id) {
        Request({9, id, 0x12, 0x34});
        const std::vector<Reply> replies = TakeReplies();
        Bytes expected;
        if (id == 0 || id == 16 || id == 18) expected = {0, static_cast<std::uint8_t>(id + 1), 0, id};
        if (id == 4 || id == 6 || id == 8 || id == 10 || id == 12 || id == 14)
            expected = {0, static_cast<std::uint8_t>(id + 1), 0, id, 0x12, 0x34};
        if (expected.empty()) {
            EXPECT_TRUE(replies.empty()) << int(id);
            continue;
        }
        ASSERT_EQ(replies.size(), 1u) << int(id);
        EXPECT_EQ(replies[0].payload, expected) << int(id);
        EXPECT_EQ(replies[0].resource, SIM_MIDI_RESOURCE);
        EXPECT_EQ(replies[0].from, reinterpret_cast<SimWord>(&g_client));
    }
    EXPECT_EQ(Calls(), (std::vector<std::string>{"song_done 4660", "end_callback 4660", "start 4660",
                                                               "stop 4660", "pause 4660", "resume 4660"}));
    EXPECT_EQ(SimMidiCurrentSong(), 0x1234);
    EXPECT_EQ(SimMidiReplyObject(), &g_client);
    // Select and resume set the current song, stop does not.
    const struct {
        std::uint8_t id;
        std::uint16_t value;
        std::uint16_t current;
    } songs[] = {{6, 0x0101, 0x0101}, {8, 0x0202, 0x0101}, {12, 0x0303, 0x0303}, {10, 0x0404, 0x0303}};
    for (const auto& s : songs) {
        Request({0, s.id, static_cast<std::uint8_t>(s.value >> 8), static_cast<std::uint8_t>(s.value)});
        EXPECT_EQ(SimMidiCurrentSong(), s.current) << int(s.id);
    }
    TakeReplies();
    // A request of three bytes gets no reply.
    Request({0, 0, 1});
    EXPECT_TRUE(TakeReplies().empty());
    // A song found in no slot starts without an end-of-song call-back.
    Reset(0x1000);
    Request({0, 4, 0x20, 0x00});
    EXPECT_EQ(Calls(), (std::vector<std::string>{"song_done 8192", "start 8192"}));
    EXPECT_FALSE(EngineSongEnd(0x2000));
    TakeReplies();
    // A slot matches the song whose id it holds, and no other slot does.
    Reset();
    Request({0, 4, 0x00, 0x05});
    TakeReplies();
    EXPECT_TRUE(SimMidiSlotMatches(0, 5));
    EXPECT_FALSE(SimMidiSlotMatches(0, 6));
    EXPECT_FALSE(SimMidiSlotMatches(1, 5));
    EXPECT_FALSE(SimMidiSlotMatches(2, 0));
    EXPECT_EQ(kt::live_blocks(), before);
}

// The engine's thread ends the song; the command manager's processing runs
// on another host thread, as the runtime's "sim_main_task" would.
void SongEnd(std::uint32_t before) {
    std::atomic<bool> processing{true};
    std::thread processor([&processing] {
        while (processing.load()) CCommManager_ProcessPending(20);
    });
    std::thread engine([] { EXPECT_TRUE(EngineSongEnd(0x0777)); });
    engine.join();
    const bool arrived = kt::wait_until([] {
        std::lock_guard<std::mutex> lock(g_lock);
        return !g_replies.empty();
    });
    EXPECT_TRUE(arrived);
    // MIDI_TASK frees the block after sending: wait for the count to settle.
    EXPECT_TRUE(kt::wait_until([before] { return kt::live_blocks() == before; }));
    processing.store(false);
    processor.join();
    const std::vector<Reply> replies = TakeReplies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].payload, (Bytes{0, 0x14, 0, 8, 0x07, 0x77}));
    EXPECT_EQ(replies[0].resource, SIM_MIDI_RESOURCE);
    EXPECT_EQ(replies[0].task, SIM_MIDI_TASK);
    kt::finish();
}

constexpr os_task_id kStarter = 3;

void Starter() {
    simulation_ext_if_init();
    RequestsAndReplies();
    Reset();
    Request({0, 4, 0x07, 0x77});  // the song whose end comes back
    TakeReplies();
    const std::uint32_t before = kt::live_blocks();
    std::thread(SongEnd, before).detach();
    for (;;) os_msg_receive();
}

TEST(MidiSynth, RequestsRepliesAndASongEndThroughMidiTask) {
    kt::Tables t;
    t.task(SIM_MIDI_TASK, "MIDI_TASK", MIDI_TASK_entry, 74, 32, 5);
    t.timer(87, "MIDI_CM_TIMER_1", SIM_MIDI_TASK);
    t.task(kStarter, "STARTER", Starter, 100);
    kt::resume_order({SIM_MIDI_TASK, kStarter});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace
