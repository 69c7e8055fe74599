// The MIDI server in MIDI_TASK under the kernel: the state-control task's
// place starts the MIDI task's group, a client task finds the server by its
// name, plays a "TEST" song through the simulated synthesizer and the player
// layer (the engine on the memory output, the run directory's pack), and
// aborts it. The audio server, the accessory server and energy management
// are test objects of the client task that answer as they do. Every wait is
// for an event, bounded by the kernel harness.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "boot_test_support.h"
#include "cm_group.h"
#include "fw_test_support.h"
#include "kmf_msg.h"
#include "midi_player.h"
#include "midi_server.h"
#include "pack_file.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "SimConfig.h"
#include "SimTonePlayer.h"
#include "zn.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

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

void Answer(fwt::TestObj* self, void* sender, std::uint8_t resource, const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    ConnLayer_SendWithResource(sender, self, resource, m);
}

// Keeps what reaches the client and the partners; the partners answer.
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

Got Until(std::uint16_t key) {
    static std::vector<bool> taken;
    for (;;) {
        taken.resize(g_got.size(), false);
        for (std::size_t i = 0; i < g_got.size(); ++i)
            if (!taken[i] && g_got[i].key == key) {
                taken[i] = true;
                return g_got[i];
            }
        CM_TaskLoop_Handle(kLoop, os_msg_receive());
    }
}

void ToServer(void* server, const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    ConnLayer_SendWithResource(server, &g_client_mem, MIDI_CLIENT_RESOURCE, m);
}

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

void Client() {
    CM_TaskLoop_Init(kLoop);
    for (SimWord w = os_msg_receive(); w != kGo; w = os_msg_receive()) CM_TaskLoop_Handle(kLoop, w);
    fwt::make_obj(&g_client_mem, kClientObject, 0, nullptr)->hook = Keep;
    fwt::make_obj(&g_audio_mem, kAudioObject, 0x0B, nullptr)->hook = Keep;
    fwt::make_obj(&g_acc_mem, kAccObject, 0x1C, nullptr)->hook = Keep;
    fwt::make_obj(&g_energy_mem, kEnergyObject, 0, nullptr)->hook = Keep;
    for (auto* o : {&g_client_mem, &g_audio_mem, &g_acc_mem, &g_energy_mem}) CM_ComMgr_SetReady(o);
    os_msg_send_no_wait(kMtc, kReady);
    // The server registers its name when its group starts it: looked for
    // on every tick of the client's own timer.
    while (zn_name_query(MIDI_SERVER_NAME) == 0) {
        os_timer_start(kClientTimer, 1);
        for (SimWord w = os_msg_receive(); w != OS_TIMER_MSG_BASE + kClientTimer; w = os_msg_receive())
            CM_TaskLoop_Handle(kLoop, w);
    }
    Scenario();
    os_msg_send_no_wait(kMtc, kDone);
    for (;;) CM_TaskLoop_Handle(kLoop, os_msg_receive());
}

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

TEST(MidiServerPhone, PlaysATestSongAndAbortsItOnTheRunningPhone) {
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
