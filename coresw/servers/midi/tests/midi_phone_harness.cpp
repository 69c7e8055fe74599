/*
 * Runs a test scenario against the real MIDI server in a small simulated phone of three tasks: the
 * server's own, a client task and a driver. Run sets up the tables and starts the phone. The
 * driver then lets the client task create its partner objects before it activates the server's
 * group, and the client runs the scenario once the server's name can be found. Messages to the
 * client and the partners are collected in g_got, from which Take and Until fetch them by key. The
 * tasks keep in step through the words kGo, kReady and kDone, in that order.
 */
#include "midi_phone_harness.h"

#include <gtest/gtest.h>

#include <cstring>

#include "boot_test_support.h"
#include "cm_group.h"
#include "kmf_msg.h"
#include "midi_runtime_queue.h"
#include "midi_server.h"
#include "pack_file.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "SimConfig.h"
#include "SimTonePlayer.h"
#include "zn.h"

namespace midi_phone {
namespace {

constexpr os_task_id kClient = 8;  // IRDA_TASK's id: no medium runs there in these tests
constexpr os_task_id kMtc = 15;
constexpr os_task_id kMidi = 22;
constexpr std::uint16_t kClientObject = 0x124, kAudioObject = 0x33, kAccObject = 0x1F, kEnergyObject = 0x23;
constexpr SimWord kGo = 1000, kDone = 1001, kReady = 1002;
constexpr os_timer_id kClientTimer = 150;

const std::uint16_t kMidiMembers[] = {MIDI_SERVER_OBJECT};
const CM_GroupCm kMidiGroupCms[] = {{3, kMidiMembers, 1}};
const CM_GroupInfo kMidiGroup = {1, kMidiGroupCms, 1, "MIDI"};
// The place in the table is the group's number: 0 stays empty, the MIDI group is 1, as Driver asks
// for it, and the remaining entries are null.
const CM_GroupInfo* kMidiGroups[CM_GROUP_COUNT] = {nullptr, &kMidiGroup};

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[6];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_CLIENT", 6, 0, fwt::kCmX};

fwt::TestObj g_audio_mem, g_acc_mem, g_energy_mem;
// Runs parallel to g_got: true for a message that Take has already handed out.
std::vector<bool> g_taken;
void (*g_scenario)() = nullptr;
RunOptions g_options;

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
    // The kept key joins the resource of the receiving object with the low byte of the real key,
    // so a message 0x14 to the audio server is found as 0x0B14.
    const std::uint16_t number = self == &g_audio_mem ? 0x0B00 : self == &g_acc_mem ? 0x1C00
                                 : self == &g_energy_mem ? 0x1700 : 0xE100;
    g_got.push_back({static_cast<std::uint16_t>(number | (key & 0xFF)), b});
    // An answer repeats the request's transaction id and carries its message id + 1. Energy
    // reports are kept but get no answer.
    if (self == &g_audio_mem && b.size() > 1 && b[1] == 0x00) Answer(self, sender, 0x0B, {b[0], 0x01, 7, 0});
    if (self == &g_audio_mem && b.size() > 1 && b[1] == 0x14) Answer(self, sender, 0x0B, {b[0], 0x15, 7, 0});
    if (self == &g_acc_mem && b.size() > 1 && b[1] == 0x0C) Answer(self, sender, 0x1C, {b[0], 0x0D, 0});
}

void Client() {
    CM_TaskLoop_Init(kLoop);
    // Whatever arrives before kGo goes to the task loop, so nothing is lost. Driver sends kGo
    // after zn_init and pmm_init.
    for (SimWord w = os_msg_receive(); w != kGo; w = os_msg_receive()) CM_TaskLoop_Handle(kLoop, w);
    fwt::make_obj(&g_client_mem, kClientObject, 0, nullptr)->hook = Keep;
    fwt::make_obj(&g_audio_mem, kAudioObject, 0x0B, nullptr)->hook = Keep;
    fwt::make_obj(&g_acc_mem, kAccObject, 0x1C, nullptr)->hook = Keep;
    fwt::make_obj(&g_energy_mem, kEnergyObject, 0, nullptr)->hook = Keep;
    for (auto* o : {&g_client_mem, &g_audio_mem, &g_acc_mem, &g_energy_mem}) CM_ComMgr_SetReady(o);
    // The partners are ready before this word goes out, and Driver activates the server's group
    // after receiving it, so the server finds them from its first request on.
    os_msg_send_no_wait(kMtc, kReady);
    // The server registers its name when its group starts it: looked for
    // on every tick of the client's own timer.
    while (zn_name_query(MIDI_SERVER_NAME) == 0) Tick();
    g_scenario();
    os_msg_send_no_wait(kMtc, kDone);
    // The scenario is over, but the task must not return: it goes on serving messages until the
    // driver ends the run.
    for (;;) CM_TaskLoop_Handle(kLoop, os_msg_receive());
}

void Driver() {
    zn_init();
    pmm_init();
    // The emulator's start-up starts the runtime's queue beside the phone's
    // tasks.
    if (g_options.runtime_queue) RuntimeQueueStart();
    os_msg_send_no_wait(kClient, kGo);
    for (SimWord w = os_msg_receive(); w != kReady; w = os_msg_receive()) {
    }
    CM_Group* g = CM_Group_Create(nullptr, 1);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(CM_Group_Activate(g), 0);
    for (SimWord w = os_msg_receive(); w != kDone; w = os_msg_receive()) {
    }
    if (g_options.runtime_queue) RuntimeQueueStop();
    kt::finish();
    for (;;) os_msg_receive();
}

}  // namespace

const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};
std::vector<Got> g_got;
fwt::TestObj g_client_mem;

bool Take(std::uint16_t key, Got* out) {
    // New places start as not taken, while the marks already set stay. Equal keys are therefore
    // handed out oldest first, each message once.
    g_taken.resize(g_got.size(), false);
    for (std::size_t i = 0; i < g_got.size(); ++i)
        if (!g_taken[i] && g_got[i].key == key) {
            g_taken[i] = true;
            *out = g_got[i];
            return true;
        }
    return false;
}

// Messages already kept are looked at before the task waits for more. There is no time limit: a
// key that never comes keeps the scenario here.
Got Until(std::uint16_t key) {
    Got got;
    while (!Take(key, &got)) CM_TaskLoop_Handle(kLoop, os_msg_receive());
    return got;
}

// Lets one tick pass while the client and the partners go on receiving and answering; the wait
// ends with the timer's own message.
void Tick() {
    os_timer_start(kClientTimer, 1);
    for (SimWord w = os_msg_receive(); w != OS_TIMER_MSG_BASE + kClientTimer; w = os_msg_receive())
        CM_TaskLoop_Handle(kLoop, w);
}

void ToServer(void* server, const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    ConnLayer_SendWithResource(server, &g_client_mem, MIDI_CLIENT_RESOURCE, m);
}

int Run(void (*scenario)(), RunOptions options) {
    // The task entry functions take no arguments, so the scenario and options reach them through
    // globals.
    g_scenario = scenario;
    g_options = options;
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
    const int result = kt::run_phone(t);
    // The tables and the sound output are process-wide, so they are put back for the tests that
    // follow.
    CM_Group_TableUse(nullptr, 0);
    zn_object_table_use(nullptr, 0);
    SimSoundOutputKindSet(host::SoundKind::Auto);
    return result;
}

}  // namespace midi_phone
