// The audio server in AUDIO_TASK under the kernel: the state-control task's
// place starts the audio task's group, a client task opens a layer, sets
// the audio mode and the downlink, hears the hardware's busy and ready, and
// plays the energy server. Timers are brought forward with the framework's
// test hook; every wait is for an event, bounded by the kernel harness.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio_srv.h"
#include "boot_test_support.h"
#include "cm_group.h"
#include "cm_timer.h"
#include "fw_test_support.h"
#include "kmf_msg.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "zn.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr os_task_id kClient = 8;  // IRDA_TASK's id: no medium runs there in this test
constexpr os_task_id kMtc = 15;
constexpr os_task_id kAudio = 14;
// The energy server's own object number: its resource's name is fixed to it.
constexpr std::uint16_t kClientObject = 0x124, kEnergyObject = 0x23;
constexpr SimWord kGo = 1000, kDone = 1001, kReady = 1002;

// The audio task's group with the audio server alone.
const std::uint16_t kAudioMembers[] = {AUD_SERVER_OBJECT};
const CM_GroupCm kAudioGroupCms[] = {{13, kAudioMembers, 1}};
const CM_GroupInfo kAudioGroup = {1, kAudioGroupCms, 1, "AUDIO"};
const CM_GroupInfo* kAudioGroups[CM_GROUP_COUNT] = {nullptr, &kAudioGroup};

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[4];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_CLIENT", 4, 0, fwt::kCmX};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};

fwt::TestObj g_client_mem, g_energy_mem;
std::vector<fwt::Seen> g_seen;
struct Got {
    std::uint16_t key;
    Bytes payload;
};
std::vector<Got> g_got;
std::vector<bool> g_taken;

void Keep(fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t key) {
    g_got.push_back({key, Bytes(p, p + kmf_payload_available(p))});
    CM_KMFMes_Free(p);
}
void KeepEnergy(fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t key) {
    g_got.push_back({static_cast<std::uint16_t>(0xE000 | (key & 0xFF)), Bytes(p, p + kmf_payload_available(p))});
    CM_KMFMes_Free(p);
}

const std::uint16_t kHeard[] = {0xFFFF, 0x0B03, 0x0B17, 0x0B22, 0};
const std::uint16_t* const kSubscriptions[] = {kHeard, nullptr};

void Send(const Bytes& request) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
    std::memcpy(m, request.data(), request.size());
    EXPECT_EQ(CM_ComMgr_SendToResource(AUD_RESOURCE, &g_client_mem, m), 0);
}

template <typename Accept>
Got Until(std::uint16_t key, Accept accept) {
    for (;;) {
        g_taken.resize(g_got.size(), false);
        for (std::size_t i = 0; i < g_got.size(); ++i)
            if (!g_taken[i] && g_got[i].key == key && accept(g_got[i])) {
                g_taken[i] = true;
                return g_got[i];
            }
        CM_TaskLoop_Handle(kLoop, os_msg_receive());
    }
}
Got Until(std::uint16_t key) {
    return Until(key, [](const Got&) { return true; });
}

Bytes Answer(const Bytes& request, std::uint8_t answer) {
    Send(request);
    const std::uint8_t tid = request[0];
    return Until(static_cast<std::uint16_t>(AUD_RESOURCE << 8 | answer),
                 [tid](const Got& g) { return !g.payload.empty() && g.payload[0] == tid; })
        .payload;
}

Bytes Set(std::uint8_t tid, std::uint8_t layer, std::uint8_t group, std::uint8_t attr, std::uint8_t value) {
    return Answer({tid, AUD_ATTRIBUTE_SET_REQ, layer, group, 0, 0, 0, 1, 3, 8, attr, 0, 0, value, 0, 0},
                  AUD_ATTRIBUTE_SET_RESP);
}

// Lets the phone's time run `ticks` on the client's own timer, handling
// what arrives meanwhile.
constexpr os_timer_id kClientTimer = 150;
void Wait(std::uint16_t ticks) {
    os_timer_start(kClientTimer, ticks);
    for (SimWord w = os_msg_receive(); w != OS_TIMER_MSG_BASE + kClientTimer; w = os_msg_receive())
        CM_TaskLoop_Handle(kLoop, w);
}

void Scenario() {
    const Bytes created = Answer({1, AUD_LAYER_CREATE_REQ, 1, 0}, AUD_LAYER_CREATE_RESP);
    EXPECT_EQ(created, (Bytes{1, AUD_LAYER_CREATE_RESP, 1, 0}));
    EXPECT_EQ(Until(0x0B03).payload, (Bytes{0, AUD_LAYER_CREATED_IND, 1, 0}));
    const std::uint8_t layer = created[2];

    // Mode 21 and the downlink on: busy for 100 ms, then ready.
    EXPECT_EQ(Set(2, layer, AUD_GROUP_MODE, 1, 21), (Bytes{2, AUD_ATTRIBUTE_SET_RESP, 6, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Set(3, layer, AUD_GROUP_PATH, 6, 1)[1], AUD_ATTRIBUTE_SET_RESP);
    EXPECT_EQ(Until(0x0B22).payload, (Bytes{0, AUD_HW_STATUS_IND, AUD_HW_STATUS_BUSY, 0}));
    EXPECT_EQ(Until(0x0B22).payload, (Bytes{0, AUD_HW_STATUS_IND, AUD_HW_STATUS_READY, 0}));
    EXPECT_TRUE(aud_server_view().downlink_word & 0x4000);

    // Off again: the downlink is held for 3000 ms (600 ticks) while the
    // volume ramps down from 4 ticks on.
    EXPECT_EQ(Set(4, layer, AUD_GROUP_PATH, 6, 0)[1], AUD_ATTRIBUTE_SET_RESP);
    const std::uint32_t hold = AudioSrv_timer(AUD_TIMER_SWITCH_OFF);
    EXPECT_EQ(CM_Timer_Started(hold), 600u);
    EXPECT_GT(CM_Timer_Remaining(hold), 500u);
    EXPECT_LE(CM_Timer_Remaining(hold), 600u);
    EXPECT_EQ(CM_Timer_Started(AudioSrv_timer(AUD_TIMER_RAMP)), 4u);
    EXPECT_TRUE(aud_server_view().downlink_word & 0x4000) << "still powered";
    // The hold brought forward: the downlink goes off, the ramp stops.
    EXPECT_EQ(CM_Timer_FireForTest(hold), 1);
    EXPECT_EQ(CM_Timer_Remaining(hold), 1u);
    Wait(2);
    EXPECT_FALSE(aud_server_view().downlink_word & 0x4000) << "switched off";
    EXPECT_EQ(CM_Timer_Started(AudioSrv_timer(AUD_TIMER_RAMP)), 0u);
    EXPECT_EQ(CM_Timer_FireForTest(hold), 0) << "no longer running";

    // The hands-free mode: the loudspeaker asked of the energy server.
    EXPECT_EQ(Set(5, layer, AUD_GROUP_MODE, 1, 13)[1], AUD_ATTRIBUTE_SET_RESP);
    EXPECT_EQ(Set(6, layer, AUD_GROUP_PATH, 6, 1)[1], AUD_ATTRIBUTE_SET_RESP);
    EXPECT_EQ(Until(0xE019).payload, (Bytes{0, 0x19, 10, 100}));

    EXPECT_EQ(Answer({7, AUD_LAYER_DELETE_REQ, layer, 0}, AUD_LAYER_DELETE_RESP), (Bytes{7, AUD_LAYER_DELETE_RESP, 0, 0}));
}

void Client() {
    CM_TaskLoop_Init(kLoop);
    for (SimWord w = os_msg_receive(); w != kGo; w = os_msg_receive()) CM_TaskLoop_Handle(kLoop, w);
    fwt::TestObj* client = fwt::make_obj(&g_client_mem, kClientObject, 0, &g_seen);
    client->hook = Keep;
    CM_ComMgr_SetSubscriptions(client, kSubscriptions);
    CM_ComMgr_SetReady(client);
    fwt::TestObj* energy = fwt::make_obj(&g_energy_mem, kEnergyObject, 0, &g_seen);
    energy->hook = KeepEnergy;
    CM_ComMgr_SetReady(energy);
    CM_ComMgr_UpdateSubscriptions();
    os_msg_send_no_wait(kMtc, kReady);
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

TEST(AudioServerPhone, LayersModesAndTheDownlinkHoldOnTheRunningPhone) {
    PmmTestFolder folder;
    boot_test::standins_reset();
    boot_test::client_routes_use(kClient, {fwt::kCmX, kClientObject, kEnergyObject});
    CM_Group_TableUse(kAudioGroups, CM_GROUP_COUNT);
    kt::Tables t;
    boot_test::builtin_task_rows(t, kAudio, "AUDIO_TASK");
    t.task(kMtc, "MTC_CTRL_TASK", Driver, 90);
    t.task(kClient, "AUDIO_CLIENT", Client, 100);
    t.timer(kClientTimer, "AUDIO_CLIENT_TIMER", kClient);
    kt::resume_order({kAudio, kClient, kMtc});
    EXPECT_EQ(kt::run_phone(t), 0);
    CM_Group_TableUse(nullptr, 0);
    zn_object_table_use(nullptr, 0);
}

}  // namespace
