// The MIDI tone object against the MIDI server itself: the server in
// MIDI_TASK (its group started by the state-control task's place, the
// simulated synthesizer and the player layer, the engine on the memory
// output), two MIDI tone objects on a client task beside the audio server,
// the accessory server and energy management as test objects that answer as
// they do. A play, a pause and a stop take the server's own answers; a
// second play while the first song plays is answered busy and ends in "could
// not start".
// Every wait is for a message, bounded by the kernel harness.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "aud_msg.h"
#include "boot_test_support.h"
#include "cm_group.h"
#include "cm_source.h"
#include "fw_test_support.h"
#include "kmf_msg.h"
#include "midi_player.h"
#include "midi_server.h"
#include "os_mem.h"
#include "pack_file.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "SimConfig.h"
#include "SimTonePlayer.h"
#include "srvtone_toneobject.h"
#include "zn.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr os_task_id kClient = 8;  // IRDA_TASK's id: no medium runs there in this test
constexpr os_task_id kMtc = 15;
constexpr os_task_id kMidi = 22;
constexpr std::uint16_t kAudioObject = 0x33, kAccObject = 0x1F, kEnergyObject = 0x23;
constexpr SimWord kGo = 1000, kDone = 1001, kReady = 1002;
constexpr os_timer_id kClientTimer = 150;
constexpr std::uint8_t kLayer = 7;

const std::uint16_t kMidiMembers[] = {MIDI_SERVER_OBJECT};
const CM_GroupCm kMidiGroupCms[] = {{3, kMidiMembers, 1}};
const CM_GroupInfo kMidiGroup = {1, kMidiGroupCms, 1, "MIDI"};
const CM_GroupInfo* kMidiGroups[CM_GROUP_COUNT] = {nullptr, &kMidiGroup};

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[8];
std::uint16_t g_numbers[] = {296, 297, 298, 299, 0};
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, g_numbers, "CM_CLIENT", 8, 0, fwt::kCmX};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};

fwt::TestObj g_audio_mem, g_acc_mem, g_energy_mem;
std::vector<Bytes> g_audio;  // what reached the audio server, both clients'

void Answer(fwt::TestObj* self, void* sender, std::uint8_t resource, const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    ConnLayer_SendWithResource(sender, self, resource, m);
}

// The partners answer as their servers do.
void Partner(fwt::TestObj* self, void* sender, std::uint8_t* p, std::uint16_t) {
    const Bytes b(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
    if (b.size() < 2) return;
    if (self == &g_audio_mem) {
        g_audio.push_back(b);
        if (b[1] == AUD_LAYER_CREATE_REQ) Answer(self, sender, AUD_RESOURCE, {b[0], AUD_LAYER_CREATE_RESP, kLayer, 0});
        if (b[1] == AUD_ATTRIBUTE_SET_REQ)
            Answer(self, sender, AUD_RESOURCE, {b[0], AUD_ATTRIBUTE_SET_RESP, 0, 0, 0, 0, 0, 0});
        if (b[1] == AUD_LAYER_DELETE_REQ) Answer(self, sender, AUD_RESOURCE, {b[0], AUD_LAYER_DELETE_RESP, 0, 0});
    }
    if (self == &g_acc_mem && b[1] == 0x0C) Answer(self, sender, 0x1C, {b[0], 0x0D, 0});
}

// The tone objects' notifications, with the object that sent each.
struct Ntf {
    void* from;
    std::uint8_t code, flag;
    bool operator==(const Ntf&) const = default;
};
std::vector<Ntf> g_ntf;

OocWord Notified(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    g_ntf.push_back({ooc_as<void>(a1), static_cast<std::uint8_t>(a2), static_cast<std::uint8_t>(a3)});
    return 0;
}
const OocEvent kControlEvents[] = {{SRVTONE_TO_NOTIFY, Notified}, {0, nullptr}};
const OocClass kControlClass = {&kControlClass, &Object_Class, kControlEvents, 1, sizeof(OocObject), "ToneControl"};
OocObject g_control{&kControlClass};

OocWord Req(void* object, std::uint8_t code, const void* p = nullptr) {
    return ooc_send(object, SRVTONE_TO_REQUEST, ooc_ptr(&g_control), code, ooc_ptr(p));
}

// Handles the client task's messages until `from` has notified `code`; the
// partners are objects of this task, so its local queue is drained first.
Ntf Until(void* from, std::uint8_t code) {
    for (std::size_t seen = 0;; CM_ComMgr_DrainLocalQueue(), CM_TaskLoop_Handle(kLoop, os_msg_receive())) {
        CM_ComMgr_DrainLocalQueue();
        for (; seen < g_ntf.size(); ++seen)
            if (g_ntf[seen].from == from && g_ntf[seen].code == code) return g_ntf[seen];
    }
}

// Two notes of a format-0 file, 96 ticks a quarter note.
const Bytes kSong = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 20,
                     0, 0x90, 69, 100, 96, 0x80, 69, 0, 0, 0x90, 72, 100, 96, 0x80, 72, 0, 0, 0xFF, 0x2F, 0};

SrvtonePlayBlock SongBlock() {
    const CM_SourceId id{1, 5};
    CM_Source* s = CM_Source_New(nullptr, 0, &id);
    auto* copy = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(kSong.size())));
    std::memcpy(copy, kSong.data(), kSong.size());
    CM_Source_Write(s, CM_Fragment_Init(nullptr, copy, static_cast<std::uint32_t>(kSong.size()), 0, nullptr));
    CM_Source_SetLength(s, static_cast<std::uint32_t>(kSong.size()));  // known, as a file's is
    CM_Source_EndOfData(s);
    SrvtonePlayBlock b{};
    b.source = s;
    b.repeat = 1;
    b.volume = 5;
    b.tone_type = 4;
    b.vibra = 1;
    b.format = SRVTONE_FORMAT_MIDI0;
    return b;
}

void Scenario() {
    // The first song plays: the server's play reply wants the vibra.
    void* a = srvtone_toneobject_midi_create();
    ASSERT_NE(a, nullptr);
    SrvtonePlayBlock ba = SongBlock();
    ASSERT_EQ(Req(a, TO_PLAY_REQ, &ba), 1u);
    EXPECT_EQ(Until(a, TO_STARTED_NTF).flag, 1);
    EXPECT_EQ(g_ntf, (std::vector<Ntf>{{a, TO_VIBRA_NTF, 1}, {a, TO_STARTED_NTF, 1}}));
    EXPECT_EQ(midi_player_slot_get(1).state, MIDI_SLOT_PLAYING);

    // A second play while it plays: the server answers busy; the object
    // gives its layer back and could not start. The first song goes on.
    g_ntf.clear();
    void* b = srvtone_toneobject_midi_create();
    ASSERT_NE(b, nullptr);
    SrvtonePlayBlock bb = SongBlock();
    ASSERT_EQ(Req(b, TO_PLAY_REQ, &bb), 1u);
    EXPECT_EQ(Until(b, TO_STARTED_NTF).flag, 0);
    EXPECT_EQ(g_ntf, (std::vector<Ntf>{{b, TO_STARTED_NTF, 0}}));
    EXPECT_EQ(g_audio.back(), (Bytes{0, AUD_LAYER_DELETE_REQ, kLayer, 0}));
    EXPECT_EQ(midi_player_slot_get(1).state, MIDI_SLOT_PLAYING);
    ooc_send0(b, OOC_DELETE);

    // The first one paused: the server's pause reply, the layer released,
    // paused; then stopped while paused: the abort's answer, finished, the
    // song released at the player layer.
    g_ntf.clear();
    ASSERT_EQ(Req(a, TO_PAUSE_REQ), 1u);
    EXPECT_EQ(Until(a, TO_PAUSED_NTF).flag, 1);
    EXPECT_EQ(g_audio.back(), (Bytes{0, AUD_LAYER_DELETE_REQ, kLayer, 0}));
    EXPECT_EQ(midi_player_slot_get(1).state, MIDI_SLOT_PAUSED);
    ASSERT_EQ(Req(a, TO_STOP_REQ), 1u);
    EXPECT_EQ(Until(a, TO_FINISHED_NTF).flag, 0);
    EXPECT_EQ(g_ntf, (std::vector<Ntf>{{a, TO_PAUSED_NTF, 1}, {a, TO_FINISHED_NTF, 0}}));
    EXPECT_EQ(midi_player_slot_get(1).state, MIDI_SLOT_NOT_FOUND);
    ooc_send0(a, OOC_DELETE);
}

void Client() {
    CM_TaskLoop_Init(kLoop);
    for (SimWord w = os_msg_receive(); w != kGo; w = os_msg_receive()) CM_TaskLoop_Handle(kLoop, w);
    fwt::make_obj(&g_audio_mem, kAudioObject, AUD_RESOURCE, nullptr)->hook = Partner;
    fwt::make_obj(&g_acc_mem, kAccObject, 0x1C, nullptr)->hook = Partner;
    fwt::make_obj(&g_energy_mem, kEnergyObject, 0, nullptr)->hook = Partner;
    for (auto* o : {&g_audio_mem, &g_acc_mem, &g_energy_mem}) CM_ComMgr_SetReady(o);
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

TEST(MidiToneObjectOnTheServer, PlaysIsRefusedWhileBusyPausesAndStops) {
    PmmTestFolder folder;
    SimSoundOutputKindSet(host::SoundKind::Memory);
    SimConfigSetProperty("PhoneIsSoundEnabled", "true");
    pack_test::PackFile::UseRunDirectoryPack();
    boot_test::standins_reset();
    boot_test::client_routes_use(kClient, {fwt::kCmX, kAudioObject, kAccObject, kEnergyObject, 296, 297, 298, 299});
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
