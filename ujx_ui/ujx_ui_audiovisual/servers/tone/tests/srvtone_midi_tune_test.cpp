// A MIDI tune requested through the tone server and heard to its end on the
// phone's tasks: the tone server (0x4A) with its real tone objects on a
// tune-control task of its own, the audio task (the audio server and the
// tune player) and MIDI_TASK (the MIDI server, the simulated synthesizer,
// the player layer and the engine on the memory output) started by one
// group, the runtime's queue that carries a song's end back to MIDI_TASK,
// and a client task that asks resource 0x1F for the tune and stands in for
// energy management, the profile server and the accessory server.
//
// The tune's data is a standard MIDI file of the test's own, given to the
// tone server as an in-memory content source (the RAM category). The client
// plays the engine's output one buffer on each tick of its own timer until
// the tone server says the tune has finished; every wait is for an event,
// bounded in phone ticks or by the kernel harness.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "SimConfig.h"
#include "SimTonePlayer.h"
#include "UPfServer.h"
#include "acc_server.h"
#include "audio_srv.h"
#include "boot_test_support.h"
#include "cm_group.h"
#include "fw_test_support.h"
#include "kmf_msg.h"
#include "midi_log_order.h"
#include "midi_player.h"
#include "midi_runtime_queue.h"
#include "midi_server.h"
#include "midisynth/midisynth.h"
#include "pack_file.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "ram_source.h"
#include "smf_builder.h"
#include "srvtone.h"
#include "srvtone_entry.h"
#include "srvtone_tunecontrol.h"
#include "srvtone_tuneplayer.h"
#include "zn.h"

namespace srvtone_midi_tune_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr os_task_id kClient = 8;  // IRDA_TASK's id: no medium runs there in this test
constexpr os_task_id kMtc = 15;
constexpr os_task_id kAudio = 14;
constexpr os_task_id kMidi = 22;
constexpr os_task_id kTone = 29;  // TUNECONTROL_TASK's id, with the test's own loop
constexpr std::uint16_t kClientObject = 0x31, kEnergyObject = 0x23, kAccObject = 0x1F;
constexpr SimWord kGo = 1000, kDone = 1001, kReady = 1002;
// The tune-control task's communication manager, as the phone numbers it
// (the test's usual second one, 3, is MIDI_TASK's).
constexpr std::uint16_t kToneCm = 19;
constexpr os_timer_id kClientTimer = 150, kShort = 151, kMedium = 152, kLong = 153;

// ---- The tone server's task ----

CM_ComMgrDyn g_tone_dyn;
CM_ComMgrRecord g_tone_records[12];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
// The tone objects' numbers, as the phone's tune-control task has them.
std::uint16_t g_tone_numbers[] = {296, 297, 298, 299, 300, 301, 302, 303, 304, 305, 0};
const CM_ComMgrInstance kToneInstance = {&g_tone_dyn, g_tone_records, kNoStart, g_tone_numbers, "CM_TUNECONTROL_MIDI",
                                         12, 0, kToneCm};
const CM_TimerPair kTonePairs[] = {{kShort, 1}, {kMedium, 1}, {kLong, 3}};
const CM_TaskLoopConfig kToneLoop = {&kToneInstance, kTonePairs, 3, nullptr, nullptr, nullptr};

void ToneTask() {
    CM_TaskLoop_Init(kToneLoop);
    srvtone_tunecontrol_makers_set(nullptr);
    for (SimWord w = os_msg_receive(); w != kGo; w = os_msg_receive()) CM_TaskLoop_Handle(kToneLoop, w);
    srvtone_tunecontrol_create(SRVTONE_OBJECT);
    SRVTONE_TuneControl* server = srvtone_tunecontrol_instance();
    EXPECT_NE(server, nullptr);
    if (server) {
        CM_ComMgr_UpdateSubscriptions();
        ooc_send0(server, CL_START);
    }
    for (;;) CM_TaskLoop_Handle(kToneLoop, os_msg_receive());
}

// ---- The audio task's and MIDI task's groups, activated by a driver ----

const std::uint16_t kAudioMembers[] = {AUD_SERVER_OBJECT, SRVTONE_TUNEPLAYER_OBJECT};
const std::uint16_t kMidiMembers[] = {MIDI_SERVER_OBJECT};
const CM_GroupCm kAudioGroupCms[] = {{13, kAudioMembers, 2}};
const CM_GroupCm kMidiGroupCms[] = {{3, kMidiMembers, 1}};
const CM_GroupInfo kAudioGroup = {1, kAudioGroupCms, 1, "AUDIO"};
const CM_GroupInfo kMidiGroup = {2, kMidiGroupCms, 1, "MIDI"};
const CM_GroupInfo* kGroups[CM_GROUP_COUNT] = {nullptr, &kAudioGroup, &kMidiGroup};

void Driver() {
    zn_init();
    pmm_init();
    os_msg_send_no_wait(kClient, kGo);
    for (SimWord w = os_msg_receive(); w != kReady; w = os_msg_receive()) {
    }
    for (std::uint32_t group : {1u, 2u}) {
        CM_Group* g = CM_Group_Create(nullptr, group);
        ASSERT_NE(g, nullptr) << group;
        ASSERT_EQ(CM_Group_Activate(g), 0) << group;
    }
    // The runtime's queue, as the emulator's start-up starts it.
    midi_phone::RuntimeQueueStart();
    for (SimWord w = os_msg_receive(); w != kDone; w = os_msg_receive()) {
    }
    midi_phone::RuntimeQueueStop();
    kt::finish();
    for (;;) os_msg_receive();
}

// ---- The client task ----

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[6];
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_CLIENT", 6, 0, fwt::kCmX};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};

fwt::TestObj g_client, g_energy, g_acc;
struct Got {
    std::uint16_t key;
    Bytes payload;
};
std::vector<Got> g_got;  // resource 0x1F's messages to the client, in order

void Keep(fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t key) {
    g_got.push_back({key, Bytes(p, p + kmf_payload_available(p))});
    CM_KMFMes_Free(p);
}
// The accessory server's place answers every vibra request.
void AnswerVibra(fwt::TestObj* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    const bool vibra = key == (ACC_RESOURCE << 8 | ACC_VIBRA_CTRL_REQ) && kmf_payload_available(p) >= 3;
    const std::uint8_t tid = p[0];
    CM_KMFMes_Free(p);
    if (!vibra) return;
    std::uint8_t* m = CM_KMFMes_Alloc(3);
    m[0] = tid;
    m[1] = ACC_VIBRA_CTRL_RESP;
    m[2] = 0;
    ConnLayer_SendWithResource(sender, self, ACC_RESOURCE, m);
}
void Drop(fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t) { CM_KMFMes_Free(p); }
const std::uint16_t kHeard[] = {0xFFFF, 0x1F06, 0x1F20, 0};
const std::uint16_t* const kSubscriptions[] = {kHeard, nullptr};

void Handle(SimWord w) {
    if (w == kGo || w == kDone || w == kReady) return;
    CM_TaskLoop_Handle(kLoop, w);
}

// One tick of phone time, handling what arrives.
void Tick() {
    os_timer_start(kClientTimer, 1);
    for (SimWord w = os_msg_receive(); w != OS_TIMER_MSG_BASE + kClientTimer; w = os_msg_receive()) Handle(w);
}

// Waits until `done()` holds, a tick at a time, 2000 ticks at most.
template <class F>
bool WaitUntil(F done) {
    for (int i = 0; i < 2000; ++i) {
        if (done()) return true;
        Tick();
    }
    return done();
}

host::MemorySoundOutput* Output() {
    midisynth::Mixer* mixer = midi_player_mixer_for_test();
    return mixer ? mixer->memory_output() : nullptr;
}

bool Has(std::uint16_t key) {
    return std::any_of(g_got.begin(), g_got.end(), [key](const Got& g) { return g.key == key; });
}

// Waits for a message of `key` while the engine's output plays: one buffer
// on each tick of the client's timer, 2000 ticks at most. What the output
// played goes to `heard`; what the engine rendered ahead of the end is
// played out after it.
bool UntilPlaying(std::uint16_t key, std::vector<std::int16_t>* heard) {
    host::MemorySoundOutput* seen = Output();
    std::size_t from = seen ? seen->played().size() : 0;
    auto take = [&] {
        if (!seen) return;
        const std::vector<std::int16_t> played = seen->played();
        heard->insert(heard->end(), played.begin() + static_cast<std::ptrdiff_t>(from), played.end());
        from = played.size();
    };
    bool came = false;
    for (int i = 0; i < 2000 && !(came = Has(key)); ++i) {
        if (host::MemorySoundOutput* out = Output()) {
            if (out != seen) {
                take();
                seen = out;
                from = out->played().size();
            }
            if (out->queued() > 0) out->advance(midisynth::kBufferFrames);
            take();
        }
        Tick();
    }
    if (seen) {
        while (seen->queued() > 0) seen->advance(midisynth::kBufferFrames);
        take();
    }
    return came;
}

// The power of `samples` at `hz` (a Goertzel filter at the output's rate).
double Power(const std::vector<std::int16_t>& samples, double hz) {
    const double w = 2.0 * M_PI * hz / midisynth::kRate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (const std::int16_t x : samples) {
        const double s0 = x + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

void (*g_scenario)() = nullptr;

void Client() {
    CM_TaskLoop_Init(kLoop);
    for (SimWord w = os_msg_receive(); w != kGo; w = os_msg_receive()) CM_TaskLoop_Handle(kLoop, w);
    EXPECT_NE(upf_server_standin_create(), nullptr);
    fwt::TestObj* client = fwt::make_obj(&g_client, kClientObject, 0, nullptr);
    client->hook = Keep;
    CM_ComMgr_SetSubscriptions(client, kSubscriptions);
    CM_ComMgr_SetReady(client);
    fwt::TestObj* energy = fwt::make_obj(&g_energy, kEnergyObject, 0x17, nullptr);
    energy->hook = Drop;
    CM_ComMgr_SetReady(energy);
    fwt::TestObj* acc = fwt::make_obj(&g_acc, kAccObject, 0x1C, nullptr);
    acc->hook = AnswerVibra;
    CM_ComMgr_SetReady(acc);
    CM_ComMgr_UpdateSubscriptions();
    os_msg_send_no_wait(kMtc, kReady);
    // The group's activation (the tune player ready, the MIDI server's name
    // registered), then the tone server's start and its settings read.
    EXPECT_TRUE(WaitUntil([] {
        return srvtone_tuneplayer_view().state == SRVTONE_TP_STATE_READY && zn_name_query(MIDI_SERVER_NAME) != 0;
    }));
    os_msg_send_no_wait(kTone, kGo);
    EXPECT_TRUE(WaitUntil([] { return srvtone_tunecontrol_instance() != nullptr && !upf_server_standin_requests().empty(); }));
    Tick();
    Tick();
    g_scenario();
    os_msg_send_no_wait(kMtc, kDone);
    for (;;) Handle(os_msg_receive());
}

void UseRoutes() {
    static std::array<std::uint8_t, 0x400> table;
    zn_object_table_use(nullptr, 0);
    for (std::uint16_t o = 0; o < table.size(); ++o)
        table[o] = zn_object_task(static_cast<zn_address>((ZN_DEV_OWN / 4) << 10 | o));
    for (std::uint16_t o : {static_cast<std::uint16_t>(fwt::kCmX), kClientObject, kEnergyObject, kAccObject,
                            UPF_SERVER_OBJECT})
        table[o] = kClient;
    table[kToneCm] = kTone;
    table[SRVTONE_OBJECT] = kTone;
    for (std::uint16_t o = 296; o <= 305; ++o) table[o] = kTone;
    zn_object_table_use(table.data(), static_cast<std::uint16_t>(table.size()));
}

void Report() {
    std::fprintf(stderr, "midi tune: %zu messages to the client\n", g_got.size());
    for (const Got& g : g_got)
        std::fprintf(stderr, "  key 0x%04X (%zu bytes) byte 2 %d byte 6 %d\n", g.key, g.payload.size(),
                     g.payload.size() > 2 ? g.payload[2] : -1, g.payload.size() > 6 ? g.payload[6] : -1);
    const MidiLogView view = midi_log_view();
    for (std::size_t i = 0; i < view.ring.size(); ++i) {
        const MidiLogEntry& e = view.ring[(view.write_index + i) % view.ring.size()];
        if (e.key != 0 || e.state != 0 || e.word != 0)
            std::fprintf(stderr, "  MIDI log: key 0x%04X state %u\n", static_cast<unsigned>(e.key),
                         static_cast<unsigned>(e.state));
    }
}

int RunPhone(void (*scenario)()) {
    PmmTestFolder folder;
    SimSoundOutputKindSet(host::SoundKind::Memory);
    SimConfigSetProperty("PhoneIsSoundEnabled", "true");
    pack_test::PackFile::UseRunDirectoryPack();
    upf_server_standin_reset();
    g_scenario = scenario;
    g_got.clear();
    boot_test::standins_reset();
    UseRoutes();
    CM_Group_TableUse(kGroups, CM_GROUP_COUNT);
    kt::Tables t;
    boot_test::builtin_task_rows(t, kAudio, "AUDIO_TASK");
    boot_test::builtin_task_rows(t, kMidi, "MIDI_TASK");
    t.task(kTone, "TUNECONTROL_MIDI", ToneTask, 57, 50, 15);
    t.task(kMtc, "MTC_CTRL_TASK", Driver, 90);
    t.task(kClient, "TONE_CLIENT", Client, 100);
    t.timer(kClientTimer, "TONE_CLIENT_TIMER", kClient);
    t.timer(kShort, "TONE_T_SHORT", kTone);
    t.timer(kMedium, "TONE_T_MEDIUM", kTone);
    t.timer(kLong, "TONE_T_LONG", kTone);
    kt::resume_order({kAudio, kMidi, kTone, kClient, kMtc});
    kt::on_timeout(Report);
    const int r = kt::run_phone(t);
    srvtone_tunecontrol_makers_set(nullptr);
    CM_Group_TableUse(nullptr, 0);
    zn_object_table_use(nullptr, 0);
    SimSoundOutputKindSet(host::SoundKind::Auto);
    return r;
}

// ---- The tune ----

// Not silent, whatever the profile made of the type's flags (the mask of
// bit 0, its value 0).
constexpr std::uint16_t kNotSilent = SRVTONE_FLAG_SILENT << 4;

// One note A4 (440 Hz) of a second: 96 ticks a quarter note at the default
// 120 beats a minute.
const Bytes& Song() {
    static const Bytes song = midisynth_test::SmfFile(
        0, 96, {midisynth_test::TrackBuilder().Event(0, {0x90, 69, 120}).Event(192, {0x80, 69, 0}).End().bytes});
    return song;
}

// What the client heard from resource 0x1F as {id, event, reason}: the
// event and reason of a TuneEventNtf, the id alone for the others.
struct Heard {
    std::uint8_t id, event, reason;
    bool operator==(const Heard&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Heard& h) {
    return o << "{0x" << std::hex << int(h.id) << ",0x" << int(h.event) << "," << std::dec << int(h.reason) << "}";
}
std::vector<Heard> HeardList() {
    std::vector<Heard> out;
    for (const Got& g : g_got) {
        if (g.payload.size() < 2) continue;
        const std::uint8_t id = g.payload[1];
        if (id == TUNE_EVENT_NTF && g.payload.size() >= 8)
            out.push_back({id, g.payload[2], g.payload[6]});
        else
            out.push_back({id, 0, 0});
    }
    return out;
}

void TunePlayedToItsEnd() {
    const RAM_SOURCE_DESC* described =
        RAM_Source_describe_buffer(Song().data(), static_cast<std::uint32_t>(Song().size()), nullptr);
    ASSERT_NE(described, nullptr);
    const CM_SourceId id = described->id;
    ASSERT_EQ(id.category, RAM_SOURCE_CATEGORY);
    TunePlayReq r{};
    r.tid = 21;
    r.source_category = static_cast<std::uint16_t>(id.category);
    r.source_number = id.number;
    r.format = SRVTONE_FORMAT_UNKNOWN;  // the server looks at the data
    r.tone_type = 4;
    r.repeat = 1;
    r.flags = kNotSilent;
    r.volume = 5;
    std::uint8_t* m = srvtone_kmf_tune_play_req_pack(&r);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(CM_ComMgr_SendToResource(SRVTONE_RESOURCE, &g_client, m), 0);

    ASSERT_TRUE(WaitUntil([] { return Has(0x1F00 | TUNE_PLAY_RESP) || Has(0x1F00 | TUNE_PLAY_FAIL_RESP); }));
    ASSERT_TRUE(Has(0x1F00 | TUNE_PLAY_RESP)) << "the tune accepted";
    // Started: the MIDI server has answered the play and plays (state 11).
    // The engine renders only a little ahead of its output, which the test
    // holds until now.
    ASSERT_TRUE(WaitUntil([] {
        return std::any_of(g_got.begin(), g_got.end(), [](const Got& g) {
            return g.key == (0x1F00 | TUNE_EVENT_NTF) && g.payload.size() > 2 && g.payload[2] == SRVTONE_EVENT_STARTED;
        });
    })) << "the tune started";
    std::vector<std::int16_t> heard;
    const bool finished = UntilPlaying(0x1F00 | TUNE_FINISHED_IND, &heard);
    if (!finished) Report();
    ASSERT_TRUE(finished) << "the tune finished; " << heard.size() << " samples heard";

    // The MIDI server's road: the play taken, the song loaded and started,
    // answered; the song's end from the engine, then the stop's answer.
    const std::vector<std::uint16_t> states = midi_phone::LoggedStates();
    EXPECT_TRUE(midi_phone::InOrder(states, {22, 24, 13, 6, 14, 47, 11, 28, 27})) << midi_phone::Text(states);

    // The requester: the answer, started, finished because it ended, and
    // the tune's finished indication, in that order.
    std::vector<Heard> got = HeardList();
    got.erase(std::remove_if(got.begin(), got.end(),
                             [](const Heard& h) { return h.id != TUNE_EVENT_NTF && h.id != TUNE_FINISHED_IND; }),
              got.end());
    EXPECT_EQ(got, (std::vector<Heard>{{TUNE_EVENT_NTF, SRVTONE_EVENT_STARTED, 0},
                                       {TUNE_EVENT_NTF, SRVTONE_EVENT_FINISHED, SRVTONE_REASON_ENDED},
                                       {TUNE_FINISHED_IND, 0, 0}}));

    // The engine's output sounded the song's note: a second of A4 (half
    // of it at least), its power at 440 Hz well above that of the
    // semitones around it.
    const std::size_t loud = static_cast<std::size_t>(
        std::count_if(heard.begin(), heard.end(), [](std::int16_t x) { return x != 0; }));
    EXPECT_GE(loud, static_cast<std::size_t>(midisynth::kRate / 2)) << heard.size() << " samples heard";
    const double at = Power(heard, 440.0);
    EXPECT_GT(at, 20.0 * Power(heard, 415.3)) << "A4 against G#4";
    EXPECT_GT(at, 20.0 * Power(heard, 466.2)) << "A4 against A#4";
    EXPECT_EQ(midi_player_slot_get(1).state, MIDI_SLOT_NOT_FOUND) << "the song released";
    EXPECT_EQ(midi_player_slot_get(0).state, MIDI_SLOT_NOT_FOUND) << "the song released";
}

TEST(MidiTuneThroughTheToneServer, PlaysToItsEndAndIsHeard) { EXPECT_EQ(RunPhone(TunePlayedToItsEnd), 0); }

}  // namespace

}  // namespace srvtone_midi_tune_test
