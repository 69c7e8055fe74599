// The whole tone chain heard: the tone server (0x4A) on a tune-control task
// of its own with its real tone objects and the tone type settings loaded
// from the run directory's pack, the audio task of the phone's own start
// table (the audio server 0x33 and the tune player 0xD0), and a client task
// that asks resource 0x1F for sounds and stands in for energy management,
// the profile server and the accessory server's place (its vibra requests
// recorded and answered). The PC's tone player plays on the memory output: after every
// command it gets, the test plays the armed note's ticks of samples (11025 a
// second, 200 ticks a second) and brings the note timer forward; a rest
// plays as silence. The samples go to the Python check of tone_wav_check.h.
// The client task is the least urgent: when it runs, the others have
// handled what they were sent; every wait is for an effect, bounded in
// phone ticks.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "SimTonePlayer.h"
#include "UPfServer.h"
#include "acc_server.h"
#include "audio_srv.h"
#include "boot_test_support.h"
#include "cm_group.h"
#include "cm_timer.h"
#include "fw_test_support.h"
#include "host/sound_output.h"
#include "kmf_msg.h"
#include "pack_file.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "ringtone.h"
#include "ringtone_writer.h"
#include "os_mem.h"
#include "srvtone.h"
#include "srvtone_catalogue.h"
#include "srvtone_entry.h"
#include "srvtone_toneobject.h"
#include "srvtone_tunecontrol.h"
#include "srvtone_tuneplayer.h"
#include "tone_wav_check.h"
#include "zn.h"

namespace srvtone_chain_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr os_task_id kClient = 8;  // IRDA_TASK's id: no medium runs there in this test
constexpr os_task_id kMtc = 15;
constexpr os_task_id kAudio = 14;
constexpr os_task_id kTone = 29;  // TUNECONTROL_TASK's id, with the test's own loop
constexpr std::uint16_t kClientObject = 0x31, kEnergyObject = 0x23, kAccObject = 0x1F;
constexpr SimWord kGo = 1000, kDone = 1001, kReady = 1002;
constexpr os_timer_id kClientTimer = 150, kShort = 151, kMedium = 152, kLong = 153;

// ---- The tone server's task ----

CM_ComMgrDyn g_tone_dyn;
CM_ComMgrRecord g_tone_records[12];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
// The tone objects' numbers, as the phone's tune-control task has them.
std::uint16_t g_tone_numbers[] = {296, 297, 298, 299, 300, 301, 302, 303, 304, 305, 0};
const CM_ComMgrInstance kToneInstance = {&g_tone_dyn, g_tone_records, kNoStart, g_tone_numbers, "CM_TUNECONTROL_CHAIN",
                                         12, 0, fwt::kCmY};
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
        EXPECT_EQ(server->tone_table_found, 1);
        CM_ComMgr_UpdateSubscriptions();
        ooc_send0(server, CL_START);
    }
    for (;;) CM_TaskLoop_Handle(kToneLoop, os_msg_receive());
}

// ---- The audio task's group, activated by a driver ----

const std::uint16_t kAudioMembers[] = {AUD_SERVER_OBJECT, SRVTONE_TUNEPLAYER_OBJECT};
const CM_GroupCm kAudioGroupCms[] = {{13, kAudioMembers, 2}};
const CM_GroupInfo kAudioGroup = {1, kAudioGroupCms, 1, "AUDIO"};
const CM_GroupInfo* kAudioGroups[CM_GROUP_COUNT] = {nullptr, &kAudioGroup};

void Driver() {
    zn_init();
    pmm_init();
    os_msg_send_no_wait(kClient, kGo);
    for (SimWord w = os_msg_receive(); w != kReady; w = os_msg_receive()) {
    }
    CM_Group* g = CM_Group_Create(nullptr, 1);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(CM_Group_Activate(g), 0);
    for (SimWord w = os_msg_receive(); w != kDone; w = os_msg_receive()) {
    }
    kt::finish();
    for (;;) os_msg_receive();
}

// ---- What the PC's tone player was told (audio task) ----

struct Pc {
    int volume, frequency;
};
std::mutex g_lock;
std::vector<Pc> g_pc;
void PcHook(int volume, int frequency) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_pc.push_back({volume, frequency});
}
std::vector<Pc> PcCommands() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_pc;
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
std::vector<Got> g_got;   // resource 0x1F's messages to the client, in order
std::vector<int> g_vibra;  // the accessory server's place: 0x0C's on/off byte
void (*g_scenario)() = nullptr;

void Keep(fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t key) {
    g_got.push_back({key, Bytes(p, p + kmf_payload_available(p))});
    CM_KMFMes_Free(p);
}
// The accessory server's place answers every vibra request.
void KeepVibra(fwt::TestObj* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    const bool vibra = key == (ACC_RESOURCE << 8 | ACC_VIBRA_CTRL_REQ) && kmf_payload_available(p) >= 3;
    if (vibra) g_vibra.push_back(p[2]);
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

// Lets `ticks` of phone time pass, handling what arrives.
void Wait(std::uint16_t ticks) {
    os_timer_start(kClientTimer, ticks);
    for (SimWord w = os_msg_receive(); w != OS_TIMER_MSG_BASE + kClientTimer; w = os_msg_receive()) Handle(w);
}

// Waits until `done()` holds, a tick at a time, 2000 ticks at most.
template <class F>
bool WaitUntil(F done) {
    for (int i = 0; i < 2000; ++i) {
        if (done()) return true;
        Wait(1);
    }
    return done();
}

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
    acc->hook = KeepVibra;
    CM_ComMgr_SetReady(acc);
    CM_ComMgr_UpdateSubscriptions();
    os_msg_send_no_wait(kMtc, kReady);
    // The audio group's activation, then the tone server's start.
    EXPECT_TRUE(WaitUntil([] { return srvtone_tuneplayer_view().state == SRVTONE_TP_STATE_READY; }));
    os_msg_send_no_wait(kTone, kGo);
    EXPECT_TRUE(WaitUntil([] { return srvtone_tunecontrol_instance() != nullptr && !upf_server_standin_requests().empty(); }));
    Wait(2);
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
    table[fwt::kCmY] = kTone;
    table[SRVTONE_OBJECT] = kTone;
    for (std::uint16_t o = 296; o <= 305; ++o) table[o] = kTone;
    zn_object_table_use(table.data(), static_cast<std::uint16_t>(table.size()));
}

void Report() {
    std::fprintf(stderr, "tone chain: %zu messages to the client\n", g_got.size());
    for (const Got& g : g_got)
        std::fprintf(stderr, "  key 0x%04X (%zu bytes) byte 2 %d byte 6 %d\n", g.key, g.payload.size(),
                     g.payload.size() > 2 ? g.payload[2] : -1, g.payload.size() > 6 ? g.payload[6] : -1);
    const SrvtoneTpView v = srvtone_tuneplayer_view();
    std::fprintf(stderr, "  player state %u phase %u hold %u token %u current %u\n", v.state, v.phase, v.hold,
                 v.continue_token, v.current);
    for (const Pc& c : PcCommands()) std::fprintf(stderr, "  pc %d %d\n", c.volume, c.frequency);
}

// The tune's time is the test's: the tune player's timers (its notes, the
// intro's phases, the volume ramp and soft start) and the vibra companions'
// pulses expire only when the test brings them forward, so a short note or
// rest cannot end on its own while the test is still taking its samples.
// These are the only framework timers the five cases start; whatever else
// would run (the audio server's control pass, the tone server's stop
// guards) keeps the phone's time.
bool TheTunesTime(std::uint32_t, const void* owner, std::uint8_t) {
    const OocClass* c = ooc_class_of(owner);
    return c == &SRVTONE_TunePlayer_Class || c == &SRVTONE_ToneObjectVibra_Class;
}

int RunPhone(void (*scenario)()) {
    PmmTestFolder folder;
    pack_test::PackFile::UseRunDirectoryPack();
    upf_server_standin_reset();
    g_scenario = scenario;
    g_got.clear();
    g_vibra.clear();
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_pc.clear();
    }
    boot_test::standins_reset();
    UseRoutes();
    CM_Group_TableUse(kAudioGroups, CM_GROUP_COUNT);
    srvtone_tuneplayer_play_hook_set(PcHook);
    kt::Tables t;
    boot_test::builtin_task_rows(t, kAudio, "AUDIO_TASK");
    t.task(kTone, "TUNECONTROL_CHAIN", ToneTask, 57, 50, 15);
    t.task(kMtc, "MTC_CTRL_TASK", Driver, 90);
    t.task(kClient, "TONE_CLIENT", Client, 100);
    t.timer(kClientTimer, "TONE_CLIENT_TIMER", kClient);
    t.timer(kShort, "TONE_T_SHORT", kTone);
    t.timer(kMedium, "TONE_T_MEDIUM", kTone);
    t.timer(kLong, "TONE_T_LONG", kTone);
    kt::resume_order({kAudio, kTone, kClient, kMtc});
    kt::on_timeout(Report);
    CM_Timer_HoldForTest(TheTunesTime);
    const int r = kt::run_phone(t);
    CM_Timer_HoldForTest(nullptr);
    srvtone_tunecontrol_makers_set(nullptr);
    CM_Group_TableUse(nullptr, 0);
    zn_object_table_use(nullptr, 0);
    srvtone_tuneplayer_play_hook_set(nullptr);
    return r;
}

// ---- The client's requests and what it heard ----

void ToServer(std::uint8_t* message) {
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(CM_ComMgr_SendToResource(SRVTONE_RESOURCE, &g_client, message), 0);
}

// Not silent, whatever the profile made of the type's flags (the mask of
// bit 0, its value 0).
constexpr std::uint16_t kNotSilent = SRVTONE_FLAG_SILENT << 4;

// TonePlayReq of `tone` and `type`, the sequence (if any) in its sub-block.
void PlayTone(std::uint8_t tid, std::uint16_t tone, std::uint8_t type, const Bytes& sequence = {},
              std::uint8_t note = 0, std::uint16_t flags = kNotSilent) {
    ToneSubBlock sb{TONE_SB_TONE_SEQUENCE, static_cast<std::uint16_t>(sequence.size()), sequence.data()};
    TonePlayReq r{};
    r.tid = tid;
    r.tone_id = tone;
    r.tone_type = type;
    r.repeat = 1;
    r.flags = flags;
    r.volume = 5;
    r.note_value = note;
    r.sub_block_count = sequence.empty() ? 0 : 1;
    r.SubBlock = sequence.empty() ? nullptr : &sb;
    ToServer(srvtone_kmf_tone_play_req_pack(&r));
}

// The client's messages from resource 0x1F as {id, event, reason}: the
// event and reason of a ToneEventInd, the status of an answer.
struct Heard {
    std::uint8_t id, a, b;
    bool operator==(const Heard&) const = default;
};
std::vector<Heard> HeardList() {
    std::vector<Heard> out;
    for (const Got& g : g_got) {
        if (g.payload.size() < 3) continue;
        const std::uint8_t id = g.payload[1];
        if (id == TONE_EVENT_IND && g.payload.size() >= 8)
            out.push_back({id, g.payload[2], g.payload[6]});
        else
            out.push_back({id, g.payload[2], 0});
    }
    return out;
}
std::ostream& operator<<(std::ostream& o, const Heard& h) {
    return o << "{" << int(h.id) << "," << int(h.a) << "," << int(h.b) << "}";
}

// Plays what the PC's tone player was told since command `from` until it is
// closed, appending the samples to `heard`; the number of commands taken.
std::size_t Hear(std::vector<std::int16_t>& heard, std::size_t from) {
    std::size_t seen = from;
    for (int guard = 0; guard < 64; ++guard) {
        EXPECT_TRUE(WaitUntil([&] { return PcCommands().size() > seen; })) << "a command to the tone player";
        const std::vector<Pc> pc = PcCommands();
        if (pc.size() <= seen) break;
        seen = pc.size();
        if (pc.back().volume < 0) break;
        const std::uint32_t h = srvtone_tuneplayer_view().timers[SRVTONE_TP_TIMER_NOTE];
        const std::uint32_t ticks = CM_Timer_Started(h);
        EXPECT_GT(ticks, 0u);
        if (ticks == 0) break;
        const std::size_t n = ticks * host::kSoundRate / 200;
        if (pc.back().volume > 0) {
            EXPECT_TRUE(tone_wav::MemoryOutputQueued());
            host::MemorySoundOutput* out = SimTonePlayerMemoryOutput();
            if (!out) break;
            const std::size_t before = out->played().size();
            EXPECT_EQ(out->advance(n), n);
            const std::vector<std::int16_t> all = out->played();
            heard.insert(heard.end(), all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        } else {
            heard.insert(heard.end(), n, 0);
        }
        EXPECT_EQ(CM_Timer_FireForTest(h), 1) << "the note timer ran";
        Wait(2);
    }
    return seen;
}

const std::string& Dir() { return tone_wav::Dir(); }

// ---- 1. A note sequence in the request ----

void SequenceInTheRequest() {
    std::vector<std::int16_t> heard;
    PlayTone(1, SRVTONE_TONE_DATA_B, 8, {0, 94, 25, 64, 10, 97, 25, 11});
    const std::size_t n = Hear(heard, 0);
    EXPECT_TRUE(WaitUntil([] { return HeardList().size() >= 3; }));
    const std::vector<Pc> pc = PcCommands();
    ASSERT_FALSE(pc.empty());
    EXPECT_EQ(pc.back().volume, -1) << "closed after " << n << " commands";
    EXPECT_EQ(SimTonePlayerMemoryOutput(), nullptr);
    tone_wav::Write(heard, Dir() + "chain_sequence.wav");
    // The answer, then the started and the finished (ended) events.
    const std::vector<Heard> got = HeardList();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], (Heard{TONE_PLAY_RESP, 0x7F, 0}));
    EXPECT_EQ(got[1], (Heard{TONE_EVENT_IND, SRVTONE_EVENT_STARTED, 0}));
    EXPECT_EQ(got[2], (Heard{TONE_EVENT_IND, SRVTONE_EVENT_FINISHED, SRVTONE_REASON_ENDED}));
}

// ---- 2. A ringing tone's bit stream, decoded, in the request ----

// What a note sequence should sound like, element by element: a note of
// index i is 440 Hz * 2^((i - 30) / 12), index 0 a rest; duration d lasts
// 2d ticks at the default tempo. Runs of one frequency merge, as the check
// sees them. As a JSON list for tone_wav::Check.
std::string ExpectedRuns(const Bytes& sequence) {
    std::vector<std::pair<int, std::size_t>> runs;
    const ToneSequence seq{sequence.data(), static_cast<std::uint32_t>(sequence.size())};
    for (long at = 1; at >= 0 && sequence[static_cast<std::size_t>(at)] != SRVTONE_SEQ_END;) {
        const std::uint8_t code = sequence[static_cast<std::size_t>(at)];
        if (code == SRVTONE_SEQ_STOP) break;
        if (code >= SRVTONE_SEQ_NOTE) {
            const int index = code - SRVTONE_SEQ_NOTE;
            const int f = index == 0 ? 0 : static_cast<int>(std::lround(440.0 * std::pow(2.0, (index - 30) / 12.0)));
            const std::size_t n = 2u * sequence[static_cast<std::size_t>(at) + 1] * host::kSoundRate / 200;
            if (!runs.empty() && runs.back().first == f) runs.back().second += n;
            else runs.push_back({f, n});
        }
        at = srvtone_seq_next_in(seq, static_cast<std::uint32_t>(at));
    }
    std::string out = "[";
    for (const auto& [f, n] : runs) out += (out.size() > 1 ? ", [" : "[") + std::to_string(f) + ", " + std::to_string(n) + "]";
    return out + "]";
}

void RingingTone() {
    // One song of one pattern: a beat of A5, a beat of C5 (scale 1, the
    // natural style: each note 5 ms short, then a rest).
    ringtone_test::StreamWriter w;
    w.Commands(1).Sound(nullptr, 1).Pattern(0, 0, 2).Note(10, 2, 0).Note(1, 2, 0).End();
    std::uint8_t* block = ringtone_bitstream_to_sequence(w.bytes().data(), static_cast<std::uint16_t>(w.bytes().size()));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[RINGTONE_ERROR_AT], 0);
    const ToneSequence decoded{block + RINGTONE_SEQUENCE_AT, RINGTONE_SEQUENCE_MAX};
    long end = 0;
    while (end >= 0 && decoded.data[end] != SRVTONE_SEQ_END)
        end = srvtone_seq_next_in(decoded, static_cast<std::uint32_t>(end));
    ASSERT_GE(end, 0);
    const Bytes sequence(decoded.data, decoded.data + end + 1);
    os_block_dealloc(block);
    std::ofstream(Dir() + "chain_ringtone.json") << ExpectedRuns(sequence);

    std::vector<std::int16_t> heard;
    PlayTone(1, SRVTONE_TONE_DATA_A, 8, sequence);
    Hear(heard, 0);
    EXPECT_TRUE(WaitUntil([] { return HeardList().size() >= 3; }));
    const std::vector<Pc> pc = PcCommands();
    ASSERT_FALSE(pc.empty());
    EXPECT_EQ(pc.back().volume, -1) << "closed";
    tone_wav::Write(heard, Dir() + "chain_ringtone.wav");
    const std::vector<Heard> got = HeardList();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], (Heard{TONE_PLAY_RESP, 0x7F, 0}));
    EXPECT_EQ(got[1], (Heard{TONE_EVENT_IND, SRVTONE_EVENT_STARTED, 0}));
    EXPECT_EQ(got[2], (Heard{TONE_EVENT_IND, SRVTONE_EVENT_FINISHED, SRVTONE_REASON_ENDED}));
}

// ---- 3. A tune displaced by a more important one, paused and resumed ----

// Plays the samples of the command the PC's tone player got last (the
// armed note's ticks, silence for a rest) into `heard`.
void HearArmed(std::vector<std::int16_t>& heard) {
    const std::vector<Pc> pc = PcCommands();
    ASSERT_FALSE(pc.empty());
    const std::uint32_t h = srvtone_tuneplayer_view().timers[SRVTONE_TP_TIMER_NOTE];
    const std::size_t n = CM_Timer_Started(h) * host::kSoundRate / 200;
    ASSERT_GT(n, 0u);
    if (pc.back().volume > 0) {
        ASSERT_TRUE(tone_wav::MemoryOutputQueued());
        host::MemorySoundOutput* out = SimTonePlayerMemoryOutput();
        const std::size_t at = out->played().size();
        EXPECT_EQ(out->advance(n), n);
        const std::vector<std::int16_t> all = out->played();
        heard.insert(heard.end(), all.begin() + static_cast<std::ptrdiff_t>(at), all.end());
    } else {
        heard.insert(heard.end(), n, 0);
    }
}

void Displaced() {
    std::vector<std::int16_t> heard;
    // A4, a rest, C5, a rest, E5 of type 8, paused when displaced.
    PlayTone(1, SRVTONE_TONE_DATA_B, 8, {0, 94, 25, 64, 10, 97, 25, 64, 10, 101, 25, 11}, 0,
             kNotSilent | srvtone_flag_masked(SRVTONE_FLAG_PAUSE_DISPLACED));
    ASSERT_TRUE(WaitUntil([] { return PcCommands().size() >= 1; }));
    HearArmed(heard);
    EXPECT_EQ(CM_Timer_FireForTest(srvtone_tuneplayer_view().timers[SRVTONE_TP_TIMER_NOTE]), 1);
    // The rest is heard, its timer still running, when ringing (type 1, more
    // important) comes with one A5.
    ASSERT_TRUE(WaitUntil([] { return PcCommands().size() >= 2; }));
    HearArmed(heard);
    // The player saved the tune at the element after the rest (C5).
    EXPECT_EQ(srvtone_tuneplayer_view().current, 5u);
    PlayTone(3, SRVTONE_TONE_DATA_B, 1, {0, 106, 25, 64, 10, 11});
    // Paused: the tone player closed. The ringing to its end, then the tune
    // resumed at C5 to its end.
    ASSERT_TRUE(WaitUntil([] { return PcCommands().size() >= 4; }));
    EXPECT_EQ(PcCommands()[2].volume, -1);
    EXPECT_EQ(PcCommands()[3].frequency, 880);
    Hear(heard, 3);
    tone_wav::Write(heard, Dir() + "chain_displaced.wav");
    // Both answered and started; the ringing ended, then the tune.
    EXPECT_TRUE(WaitUntil([] { return HeardList().size() >= 6; }));
    Wait(2);
    EXPECT_EQ(HeardList(), (std::vector<Heard>{{TONE_PLAY_RESP, 0x7F, 0},
                                               {TONE_EVENT_IND, SRVTONE_EVENT_STARTED, 0},
                                               {TONE_PLAY_RESP, 0x7F, 0},
                                               {TONE_EVENT_IND, SRVTONE_EVENT_STARTED, 0},
                                               {TONE_EVENT_IND, SRVTONE_EVENT_FINISHED, SRVTONE_REASON_ENDED},
                                               {TONE_EVENT_IND, SRVTONE_EVENT_FINISHED, SRVTONE_REASON_ENDED}}));
    ASSERT_EQ(g_got.size(), 6u);
    EXPECT_EQ(g_got[3].payload[3], 1) << "the ringing started";
    EXPECT_EQ(g_got[4].payload[3], 1) << "the ringing ended first";
    EXPECT_EQ(g_got[5].payload[3], 8);
}

// ---- 4. A tone with vibra: its companion pulses the accessory server ----

void WithVibra() {
    // A long A4 of type 8 with flag 0x0400.
    PlayTone(1, SRVTONE_TONE_DATA_B, 8, {0, 94, 200, 11}, 0, kNotSilent | srvtone_flag_masked(SRVTONE_FLAG_VIBRA));
    ASSERT_TRUE(WaitUntil([] { return g_vibra.size() >= 1; })) << "switched on";
    SRVTONE_TuneControl* server = srvtone_tunecontrol_instance();
    ASSERT_NE(server, nullptr);
    ASSERT_NE(server->queue[0], nullptr);
    void* companion = server->queue[0]->vibra;
    ASSERT_NE(companion, nullptr);
    const std::uint32_t timer = srvtone_toneobject_vibra_timer(companion);
    std::vector<std::uint32_t> ticks;
    for (std::size_t i = 1; i <= 6; ++i) {
        ticks.push_back(CM_Timer_Started(timer));
        ASSERT_EQ(CM_Timer_FireForTest(timer), 1) << i;
        ASSERT_TRUE(WaitUntil([&] { return g_vibra.size() > i; })) << i;
    }
    EXPECT_EQ(ticks, (std::vector<std::uint32_t>{40, 40, 40, 40, 40, 200}));
    EXPECT_EQ(g_vibra, (std::vector<int>{1, 0, 1, 0, 1, 0, 1}));
    // The tone ends: the vibra off, the finished event.
    EXPECT_EQ(CM_Timer_FireForTest(srvtone_tuneplayer_view().timers[SRVTONE_TP_TIMER_NOTE]), 1);
    EXPECT_TRUE(WaitUntil([] { return HeardList().size() >= 3; }));
    Wait(2);
    EXPECT_EQ(g_vibra.back(), 0);
    EXPECT_EQ(g_vibra.size(), 8u);
    const std::vector<Heard> got = HeardList();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2], (Heard{TONE_EVENT_IND, SRVTONE_EVENT_FINISHED, SRVTONE_REASON_ENDED}));
}

// ---- 5. The key tone: tone 8 of type 24, a key's note value, then the
// release's continue ----

// Presses and releases `key`: 40 ticks of it heard from the memory output,
// then the continue; the tone player closed after it.
void Key(std::uint8_t tid, std::uint8_t key, const char* file) {
    const std::size_t before = PcCommands().size();
    const std::size_t heard_before = g_got.size();
    PlayTone(tid, 8, 24, {}, key);
    if (!WaitUntil([&] { return PcCommands().size() > before; })) Report();
    ASSERT_GT(PcCommands().size(), before);
    const Pc first = PcCommands()[before];
    EXPECT_GT(first.volume, 0);
    // Its shortest length, then it sounds on while it waits.
    const std::uint32_t h = srvtone_tuneplayer_view().timers[SRVTONE_TP_TIMER_NOTE];
    EXPECT_EQ(CM_Timer_Started(h), 20u);
    EXPECT_EQ(CM_Timer_FireForTest(h), 1);
    EXPECT_TRUE(WaitUntil([] { return srvtone_tuneplayer_view().continue_token == 2; })) << "waits for the release";
    ASSERT_TRUE(tone_wav::MemoryOutputQueued());
    host::MemorySoundOutput* out = SimTonePlayerMemoryOutput();
    ASSERT_NE(out, nullptr);
    const std::size_t n = 40 * host::kSoundRate / 200;
    const std::size_t at = out->played().size();
    EXPECT_EQ(out->advance(n), n);
    const std::vector<std::int16_t> all = out->played();
    tone_wav::Write(std::vector<std::int16_t>(all.begin() + static_cast<std::ptrdiff_t>(at), all.end()), Dir() + file);
    // The release: the same tone with the continue note value.
    PlayTone(static_cast<std::uint8_t>(tid + 1), 8, 24, {}, SRVTONE_NOTE_CONTINUE);
    ASSERT_TRUE(WaitUntil([] { return !PcCommands().empty() && PcCommands().back().volume < 0; })) << "closed";
    // The press answered and started, the release answered, then the end.
    EXPECT_TRUE(WaitUntil([&] { return g_got.size() >= heard_before + 4; }));
    Wait(2);
    const std::vector<Heard> all_heard = HeardList();
    EXPECT_EQ(std::vector<Heard>(all_heard.begin() + static_cast<std::ptrdiff_t>(heard_before), all_heard.end()),
              (std::vector<Heard>{{TONE_PLAY_RESP, 0, 0},
                                  {TONE_EVENT_IND, SRVTONE_EVENT_STARTED, 0},
                                  {TONE_PLAY_RESP, 0, 0},
                                  {TONE_EVENT_IND, SRVTONE_EVENT_FINISHED, SRVTONE_REASON_ENDED}}));
}

void KeyTones() {
    // The pack's key tone passes the full sequence check (an endless element
    // followed by the wait would not).
    {
        const CM_SourceId id = {8, SRVTONE_SOURCE_CATEGORY};
        CM_Source* source = CM_Source_Create(&id);
        ASSERT_NE(source, nullptr);
        EXPECT_NE(srvtone_seq_source_duration(source, 1), 0u);
        ooc_send0(source, OOC_DELETE);
    }
    Key(1, '5', "chain_key5.wav");
    Key(3, '#', "chain_keyhash.wav");
}

class ToneChain : public ::testing::Test {
protected:
    void SetUp() override {
        SimSoundOutputKindSet(host::SoundKind::Memory);
        SimConfigSetProperty("PhoneIsSoundEnabled", "true");
    }
    void TearDown() override { SimSoundOutputKindSet(host::SoundKind::Auto); }
};

TEST_F(ToneChain, ASequenceInTheRequestIsHeardAndReported) {
    ASSERT_EQ(RunPhone(SequenceInTheRequest), 0);
    // 50 ticks of A4, 20 of silence, 50 of C5.
    EXPECT_EQ(tone_wav::Check(Dir() + "chain_sequence.wav", "[[440, 2756], [0, 1102], [523, 2756]]"), 0);
}

TEST_F(ToneChain, ADecodedRingingToneIsHeardAsItsNotes) {
    ASSERT_EQ(RunPhone(RingingTone), 0);
    std::string expected;
    std::getline(std::ifstream(Dir() + "chain_ringtone.json"), expected);
    ASSERT_FALSE(expected.empty());
    EXPECT_NE(expected.find("[880, "), std::string::npos) << expected;
    EXPECT_NE(expected.find("[523, "), std::string::npos) << expected;
    EXPECT_EQ(tone_wav::Check(Dir() + "chain_ringtone.wav", expected.c_str()), 0) << expected;
}

TEST_F(ToneChain, ADisplacedTuneIsPausedAndResumedWhereItWas) {
    ASSERT_EQ(RunPhone(Displaced), 0);
    EXPECT_EQ(tone_wav::Check(Dir() + "chain_displaced.wav", 
                              "[[440, 2756], [0, 1102], [880, 2756], [0, 1102], [523, 2756], [0, 1102], [659, 2756]]"),
              0);
}

TEST_F(ToneChain, AToneWithVibraPulsesTheAccessoryServer) { ASSERT_EQ(RunPhone(WithVibra), 0); }

TEST_F(ToneChain, TheKeyToneSoundsItsKeyUntilTheRelease) {
    ASSERT_EQ(RunPhone(KeyTones), 0);
    EXPECT_EQ(tone_wav::Check(Dir() + "chain_key5.wav", "[[900, 2205]]"), 0);
    EXPECT_EQ(tone_wav::Check(Dir() + "chain_keyhash.wav", "[[1150, 2205]]"), 0);
}

}  // namespace

}  // namespace srvtone_chain_test
