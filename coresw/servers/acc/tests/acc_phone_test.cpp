// The accessory server in ACCESSORY_TASK under the kernel: the state-control
// task's place starts the accessory group, a client task asks the server,
// hears its indications and plays the energy server and the link media
// control. A plain headset is made through the board simulation's A/D
// channels and its accessory interrupt; the ACI, whose registers read 0 in
// the emulator, is reached by posting completions to the task as the
// driver would. Every wait is for an event, bounded by the kernel harness.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "acc_server.h"
#include "boot_test_support.h"
#include "cm_group.h"
#include "fw_test_support.h"
#include "host/fatal.h"
#include "kavo_kxp.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "zn.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr os_task_id kClient = 8;  // IRDA_TASK's id: no medium runs there in this test
constexpr os_task_id kMtc = 15;
constexpr os_task_id kAccessory = 16;
// The energy server's own object number: its resource's name is fixed to it.
constexpr std::uint16_t kClientObject = 0x124, kEnergyObject = 0x23;
constexpr SimWord kGo = 1000;
constexpr SimWord kDone = 1001;
constexpr SimWord kReady = 1002;
constexpr unsigned kDetectChannel = 5, kHookChannel = 13;  // hardware A/D channels

// ---- The client and the energy server it plays ----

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

void Keep(fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t key) {
    g_got.push_back({key, Bytes(p, p + kmf_payload_available(p))});
    CM_KMFMes_Free(p);
}
// The energy server's requests are kept under their own key.
void KeepEnergy(fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t key) {
    g_got.push_back({static_cast<std::uint16_t>(0xE000 | (key & 0xFF)), Bytes(p, p + kmf_payload_available(p))});
    CM_KMFMes_Free(p);
}

const std::uint16_t kHeard[] = {0xFFFF, 0x1C12, 0x1C15, 0x1C2F, 0x1C32, 0};
const std::uint16_t* const kSubscriptions[] = {kHeard, nullptr};

void Send(const Bytes& request) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
    std::memcpy(m, request.data(), request.size());
    EXPECT_EQ(CM_ComMgr_SendToResource(ACC_RESOURCE, &g_client_mem, m), 0);
}

// Handles the task's messages until one of `key` that `accept` takes is
// there; each message is taken once, in the order it arrived.
std::vector<bool> g_taken;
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

// Answers come under the request's resource with the answer's id.
Bytes Answer(const Bytes& request, std::uint8_t answer) {
    Send(request);
    const std::uint8_t tid = request[0];
    return Until(static_cast<std::uint16_t>(ACC_RESOURCE << 8 | answer),
                 [tid](const Got& g) { return !g.payload.empty() && g.payload[0] == tid; })
        .payload;
}

std::size_t Count(std::uint16_t key, std::size_t from) {
    std::size_t n = 0;
    for (std::size_t i = from; i < g_got.size(); ++i) n += g_got[i].key == key;
    return n;
}

// A completion block posted to ACCESSORY_TASK as the ACI driver posts it.
void PostCompletion(std::uint8_t kind, std::uint8_t command, std::uint8_t status, const Bytes& data = {}) {
    auto* c = static_cast<AciCompletion*>(os_block_alloc(sizeof(CM_SimpleEvent)));
    std::memset(c, 0, sizeof(CM_SimpleEvent));
    c->one = 1;
    c->kind = kind;
    c->id = command;
    c->result = status;
    if (!data.empty()) {
        c->buffer = static_cast<std::uint8_t*>(os_block_alloc(32));
        std::memcpy(c->buffer, data.data(), data.size());
        c->count = static_cast<std::uint8_t>(data.size());
    }
    ASSERT_TRUE(os_msg_send_no_wait(kAccessory, reinterpret_cast<SimWord>(c)));
}

Bytes Frame(std::uint8_t type, std::uint8_t variant, std::uint8_t revision) {
    const auto word = static_cast<std::uint16_t>(type << 10 | variant << 5 | revision);
    Bytes b = {0x81, 2, static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
    b.push_back(acc_frame_check(b.data(), 4));
    return b;
}

void MediaIndication(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    CM_ComMgr_SendIndWithResource(&g_energy_mem, ACC_MEDIA_RESOURCE, m);
}

bool StatusOf(const Got& g, std::uint8_t type, std::uint8_t variant) {
    return g.payload.size() >= 8 && g.payload[2] == type && g.payload[3] == variant;
}

void Scenario() {
    // The first cycle finds nothing plugged in; the energy server heard the
    // registration.
    EXPECT_EQ(Until(0x1C12).payload, (Bytes{0, ACC_MODE_IND, 0, 0}));
    EXPECT_EQ(Until(0xE000).payload, (Bytes{0x82, 0x00, 1, 0}));
    EXPECT_EQ(Until(0xE019).payload, (Bytes{16, 0x19, 5, 0}));  // the supply off

    Bytes version = {2, 0xF0, 3, 0, 23, 3, 3, 2, 5};
    const char banner[] = "R740 accessory server";
    version.insert(version.end(), banner, banner + sizeof banner);
    EXPECT_EQ(Answer({2, 0xF0, 2}, 0xF0), version);

    // A plain headset: the detection line loaded, the button open, the
    // accessory interrupt raised. It is taken after the second look.
    kavo_ad_channel_set_for_test(kHookChannel, 800);
    kavo_accessory_toggle();
    kavo_ad_channel_set_for_test(kDetectChannel, 300);
    kavo_ad_channel_set_for_test(kHookChannel, 800);
    const Got headset = Until(0x1C2F, [](const Got& g) { return StatusOf(g, 1, 0); });
    EXPECT_EQ(headset.payload,
              (Bytes{0, ACC_STATUS_IND, 1, 0, 1, 0, 0, 2, 1, 8, 0x80, 0, 0, 0, 0, 0, 2, 8, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Until(0x1C12).payload, (Bytes{0, ACC_MODE_IND, 0x10, 0}));

    // The hook pressed and held: 1, then 2; released: the signal, no 0.
    const std::size_t before_press = g_got.size();
    kavo_ad_channel_set_for_test(kHookChannel, 100);
    EXPECT_EQ(Until(0x1C15).payload, (Bytes{0, ACC_BUTTON_IND, 1, 0}));
    EXPECT_EQ(Until(0x1C15).payload, (Bytes{0, ACC_BUTTON_IND, 2, 0}));
    kavo_ad_channel_set_for_test(kHookChannel, 800);
    Until(0x1C32, [](const Got& g) { return g.payload.size() == 12 && g.payload[6] == 0x80 && g.payload[8] == 0; });
    EXPECT_EQ(Count(0x1C15, before_press), 2u);

    // A TTY by the user mode: forced with the headset in.
    EXPECT_EQ(Answer({3, ACC_FORCE_MODE_REQ, 4}, ACC_FORCE_MODE_RESP), (Bytes{3, ACC_FORCE_MODE_RESP, 0, 0}));
    EXPECT_EQ(Until(0x1C12).payload, (Bytes{0, ACC_MODE_IND, 0x04, 0}));
    EXPECT_EQ(Answer({4, ACC_USER_MODE_READ_REQ}, ACC_USER_MODE_READ_RESP), (Bytes{4, ACC_USER_MODE_READ_RESP, 4, 0}));
    EXPECT_EQ(Answer({4, ACC_FORCE_MODE_REQ, 0}, ACC_FORCE_MODE_RESP)[2], 0);
    EXPECT_EQ(Until(0x1C12).payload, (Bytes{0, ACC_MODE_IND, 0x10, 0}));

    // Removal: the line open again.
    kavo_accessory_toggle();
    kavo_ad_channel_set_for_test(kDetectChannel, 737);
    kavo_ad_channel_set_for_test(kHookChannel, 800);
    Until(0x1C2F, [](const Got& g) { return StatusOf(g, 255, 255); });
    EXPECT_EQ(Until(0x1C12).payload, (Bytes{0, ACC_MODE_IND, 0, 0}));
    EXPECT_EQ(Until(0xE019, [](const Got& g) { return g.payload[0] == 16; }).payload, (Bytes{16, 0x19, 5, 0}));

    // An ACI accessory of an unknown type, by posted completions: 253 at once.
    PostCompletion(ACI_CLASS_ATTENTION, 0, ACI_STATUS_OK);
    PostCompletion(ACI_CLASS_VARIABLE_READ, 0, ACI_STATUS_OK, Frame(9, 0, 1));
    Until(0x1C2F, [](const Got& g) { return StatusOf(g, 253, 253); });
    EXPECT_EQ(Until(0x1C12).payload, (Bytes{0, ACC_MODE_IND, ACC_MODE_UNIDENTIFIED, 0}));

    // An ACI headset (type 1 variant 1), configured to mode 0x11.
    PostCompletion(ACI_CLASS_ATTENTION, 0, ACI_STATUS_OK);
    PostCompletion(ACI_CLASS_VARIABLE_READ, 0, ACI_STATUS_OK, Frame(1, 1, 1));
    PostCompletion(ACI_CLASS_WRITE, 0, ACI_STATUS_OK);
    PostCompletion(ACI_CLASS_WRITE, 1, ACI_STATUS_OK);
    PostCompletion(ACI_CLASS_WRITE, 5, ACI_STATUS_OK);
    PostCompletion(ACI_CLASS_FIXED_READ, 0, ACI_STATUS_OK, {0x01});
    Until(0x1C2F, [](const Got& g) { return StatusOf(g, 1, 1); });
    EXPECT_EQ(Until(0x1C12).payload, (Bytes{0, ACC_MODE_IND, ACC_MODE_ACI_HEADSET, 0}));

    // The vibra on: the driver and the energy server's load.
    EXPECT_EQ(Answer({5, ACC_VIBRA_CTRL_REQ, 1}, ACC_VIBRA_CTRL_RESP), (Bytes{5, ACC_VIBRA_CTRL_RESP, 0, 0}));
    EXPECT_EQ(Until(0xE019, [](const Got& g) { return g.payload[0] == 33; }).payload, (Bytes{33, 0x19, 2, 100}));
    EXPECT_EQ(Answer({6, ACC_VIBRA_CTRL_REQ, 0}, ACC_VIBRA_CTRL_RESP)[1], ACC_VIBRA_CTRL_RESP);

    // The link layer's data-cable indication twice: the indications once.
    const std::size_t before_cable = g_got.size();
    MediaIndication({0, 0x0B, 27, 0, 1});
    MediaIndication({0, 0x0B, 27, 0, 1});
    EXPECT_EQ(Answer({7, ACC_MODE_READ_REQ}, ACC_MODE_READ_RESP), (Bytes{7, ACC_MODE_READ_RESP, 0x08, 0}));
    Until(0x1C2F, [](const Got& g) { return StatusOf(g, 3, 1); });
    Answer({8, ACC_MODE_READ_REQ}, ACC_MODE_READ_RESP);
    EXPECT_EQ(Count(0x1C2F, before_cable), 1u);
    EXPECT_EQ(Count(0x1C12, before_cable), 1u);
}

void Client() {
    CM_TaskLoop_Init(kLoop);
    for (SimWord w = os_msg_receive(); w != kGo; w = os_msg_receive()) CM_TaskLoop_Handle(kLoop, w);
    // The link layer is up: the objects and the energy server's name.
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
    CM_Group* g = CM_Group_Create(nullptr, 2);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(CM_Group_Activate(g), 0);
    for (SimWord w = os_msg_receive(); w != kDone; w = os_msg_receive()) {
    }
    kt::finish();
    for (;;) os_msg_receive();
}

TEST(AccServerPhone, AccessoriesOnTheRunningPhone) {
    PmmTestFolder folder;
    boot_test::standins_reset();
    boot_test::client_routes_use(kClient, {fwt::kCmX, kClientObject, kEnergyObject});
    CM_Group_TableUse(nullptr, 0);
    kavo_kxp_defaults_for_test();
    kt::Tables t;
    boot_test::builtin_task_rows(t, kAccessory, "ACCESSORY_TASK");
    t.task(kMtc, "MTC_CTRL_TASK", Driver, 90);
    t.task(kClient, "ACC_CLIENT", Client, 100);
    kt::resume_order({kAccessory, kClient, kMtc});
    EXPECT_EQ(kt::run_phone(t), 0);
    zn_object_table_use(nullptr, 0);
}

// The ACI library on the kernel (its blocks are phone memory): one transfer
// at a time.
void LibraryDriver() {
    const unsigned long asserts = host::assert_report_count();
    const std::uint32_t live = kt::live_blocks();
    acc_aci_init();
    acc_aci_attention(0);
    EXPECT_FALSE(acc_aci_idle());
    // A second start before the first block was taken is refused.
    acc_aci_write(2, 0x2B, 1);
    EXPECT_EQ(host::assert_report_count(), asserts + 1);
    acc_aci_abort();
    EXPECT_TRUE(acc_aci_idle());
    EXPECT_EQ(kt::live_blocks(), live);
    // A completion that is not the open transfer's ends it.
    acc_aci_fixed_read(3, 0x2A);
    EXPECT_FALSE(acc_aci_idle());
    AciCompletion other{1, ACI_CLASS_FIXED_READ, 3, 1, nullptr, 0};
    acc_aci_taken(&other);
    EXPECT_TRUE(acc_aci_idle());
    EXPECT_EQ(kt::live_blocks(), live);
    EXPECT_EQ(host::assert_report_count(), asserts + 1);
    kt::finish();
    for (;;) os_msg_receive();
}

TEST(AccAciLibrary, OneTransferAtATime) {
    kt::Tables t;
    t.task(kMtc, "ACI_DRIVER", LibraryDriver, 90);
    kt::resume_order({kMtc});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace
