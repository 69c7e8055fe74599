// The cellular simulation's test ports on a running kernel, in a process of
// its own: GPDS_TASK with its own entry, whose start table makes the packet
// data stub when the state-control task's place creates the group; the
// runtime's remote-call task; a client task whose object asks the stub and
// subscribes to the packet-data and accessory indications; a task in
// UI_TASK's place that keeps the blocks the canned test messages put in its
// queue. A host thread plays the PC side: the packet-data command port, the
// UI function keys with the accessory-id port, and function keys 26 to 28,
// every key set through its port. Every wait is for an event, bounded.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SimOS.h"
#include "boot_test_support.h"
#include "cm_commgr.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "fw_test_support.h"
#include "gpds_stub.h"
#include "kavo_cs_messages.h"
#include "kavo_ports.h"
#include "kavo_rpc.h"
#include "kavo_start.h"
#include "kavo_ui_functionkeys.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "simulation_ext_if.h"
#include "zn.h"

namespace keys_phone_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr os_task_id kClient = 8;  // IRDA_TASK's id: no medium runs there in this test
constexpr os_task_id kMtc = 15;
constexpr os_task_id kUi = 28;
constexpr std::uint16_t kClientObject = 0x124;
constexpr std::uint16_t kGpdsCm = 21;
constexpr SimWord kGo = 1000;
constexpr SimWord kDone = 1001;
constexpr std::uint32_t kWaitMs = 30000;

const std::uint16_t kBasicMembers[] = {GPDS_STUB_OBJECT};
const CM_GroupCm kBasicCms[] = {{kGpdsCm, kBasicMembers, 1}};
const CM_GroupInfo kBasic = {1, kBasicCms, 1, "BASIC"};

// ---- What the client, the status port and UI_TASK's place saw ----

struct Got {
    std::uint16_t key;
    Bytes payload;
};
std::mutex g_lock;
std::vector<Got> g_got;
std::vector<std::string> g_status;
std::vector<Bytes> g_ui_blocks;  // whole blocks, as long as they were asked for

template <class T>
T Locked(const T& value) {
    std::lock_guard<std::mutex> lock(g_lock);
    return value;
}
std::vector<Bytes> Payloads(std::uint16_t key) {
    std::vector<Bytes> out;
    for (const Got& g : Locked(g_got)) {
        if (g.key == key) out.push_back(g.payload);
    }
    return out;
}
bool WaitFor(std::uint16_t key, std::size_t count) {
    return kt::wait_until([&] { return Payloads(key).size() >= count; }, kWaitMs);
}
bool WaitForUi(std::size_t count) {
    return kt::wait_until([&] { return Locked(g_ui_blocks).size() >= count; }, kWaitMs);
}

void Status(SimHandle, std::uint32_t length, const void* data) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_status.emplace_back(static_cast<const char*>(data), length);
}

// ---- UI_TASK's place ----

void UiTask() {
    for (;;) {
        auto* block = reinterpret_cast<std::uint8_t*>(os_msg_receive());
        if (!os_block_known(block)) continue;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            g_ui_blocks.emplace_back(block, block + os_block_requested_size(block));
        }
        os_block_dealloc(block);
    }
}

// ---- The client ----

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[2];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_CLIENT", 2, 0, fwt::kCmX};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};
fwt::TestObj g_client_mem;
std::vector<fwt::Seen> g_seen;
const std::uint16_t kHeard[] = {0xFFFF,
                                GPDS_RESOURCE << 8 | GPDS_IND_04,
                                GPDS_RESOURCE << 8 | 36,
                                GPDS_RESOURCE << 8 | 10,
                                KAVO_UI_ACCESSORY_RESOURCE << 8 | KAVO_UI_ACCESSORY_IND,
                                0};
const std::uint16_t* const kSubscriptions[] = {kHeard, nullptr};

void Keep(fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t key) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_got.push_back({key, Bytes(p, p + kmf_payload_available(p))});
    }
    CM_KMFMes_Free(p);
}

void SendGpdsRequest(std::uint8_t tid) {
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    const std::uint8_t request[] = {tid, GPDS_REQ_02, 0, 0};
    std::memcpy(m, request, sizeof request);
    EXPECT_EQ(CM_ComMgr_SendToResource(GPDS_RESOURCE, &g_client_mem, m), 0);
}

// ---- The PC side ----

std::atomic<int> g_marks{0};
std::uint16_t Mark(KavoNOS_RPCMsg*) {
    g_marks.fetch_add(1);
    return 1;
}
// What was posted before has run inside the phone OS: the gateway serves the
// posted calls in order.
void PostedDone() {
    const int before = g_marks.load();
    KavoNOS_RPC_post(Mark, 0, 0, 0);
    EXPECT_TRUE(kt::wait_until([before] { return g_marks.load() > before; }, kWaitMs));
}
void Press(SimHandle key) {
    EXPECT_TRUE(kavo_input_port_set(key, 1));
    EXPECT_TRUE(kavo_input_port_set(key, 0));
}
void Command(std::uint32_t value) { EXPECT_EQ(HWOutput(gpds_command_port, sizeof value, &value), SIM_OK); }

void CheckPacketData() {
    // The two requests the client sent at the start.
    ASSERT_TRUE(WaitFor(GPDS_RESOURCE << 8 | GPDS_RESP_03, 2));
    ASSERT_TRUE(WaitFor(GPDS_RESOURCE << 8 | GPDS_IND_04, 2));
    EXPECT_EQ(Payloads(GPDS_RESOURCE << 8 | GPDS_RESP_03), (std::vector<Bytes>{{1, GPDS_RESP_03, 0, 1}, {2, GPDS_RESP_03, 0, 1}}));
    EXPECT_EQ(Payloads(GPDS_RESOURCE << 8 | GPDS_IND_04), (std::vector<Bytes>{{0, GPDS_IND_04, 0}, {0, GPDS_IND_04, 0}}));
    EXPECT_EQ(gpds_stub_object()->requests, 2);
    EXPECT_EQ(Locked(g_status), (std::vector<std::string>{GPDS_STATUS_START_TEXT}));
    // 11, 12 and 38 send nothing and leave the status port; 36 sends the
    // 12-byte status indication, the port shows its name.
    for (std::uint32_t value : {11u, 12u, 38u}) Command(value);
    PostedDone();
    EXPECT_EQ(Locked(g_status).size(), 1u);
    Command(36);
    ASSERT_TRUE(WaitFor(GPDS_RESOURCE << 8 | 36, 1));
    Bytes status(12, 0);
    status[1] = 36;
    status[3] = 254;
    EXPECT_EQ(Payloads(GPDS_RESOURCE << 8 | 36), std::vector<Bytes>{status});
    EXPECT_EQ(Locked(g_status), (std::vector<std::string>{GPDS_STATUS_START_TEXT, "GPDS_CONTEXT_STATUS_IND"}));
    // The 176-byte activation.
    Command(10);
    ASSERT_TRUE(WaitFor(GPDS_RESOURCE << 8 | 10, 1));
    Bytes activate(176, 0);
    activate[1] = 10;
    activate[2] = 254;
    EXPECT_EQ(Payloads(GPDS_RESOURCE << 8 | 10), std::vector<Bytes>{activate});
    EXPECT_EQ(Locked(g_status).back(), "GPDS_CONTEXT_ACTIVATE_IND");
}

std::uint16_t ToOneObject(KavoNOS_RPCMsg*) {
    kavo_ui_accessory_indication(true, 9, 0x3FE);
    kavo_ui_accessory_indication(true, 5, kClientObject);
    return 1;
}

void CheckUiKeys() {
    constexpr std::uint16_t kAccessory = KAVO_UI_ACCESSORY_RESOURCE << 8 | KAVO_UI_ACCESSORY_IND;
    EXPECT_EQ(HWOutput(KavoUiAccessoryIdHandle, 1, "7"), SIM_OK);
    Press(UIFunctionKeyHandles[1]);
    ASSERT_TRUE(WaitFor(kAccessory, 1));
    EXPECT_EQ(Payloads(kAccessory), (std::vector<Bytes>{{0, 0x12, 7, 0}}));
    Press(UIFunctionKeyHandles[2]);
    ASSERT_TRUE(WaitFor(kAccessory, 2));
    EXPECT_EQ(Payloads(kAccessory).back(), (Bytes{0, 0x12, 0, 0}));
    // Keys 00 and 03 to 29 do nothing; what they would have sent comes
    // before the next indication of key 01, which follows them.
    Press(UIFunctionKeyHandles[0]);
    for (unsigned key = 3; key < KAVO_UI_FUNCTIONKEY_COUNT; ++key) Press(UIFunctionKeyHandles[key]);
    EXPECT_EQ(HWOutput(KavoUiAccessoryIdHandle, 2, "42"), SIM_OK);
    Press(UIFunctionKeyHandles[1]);
    ASSERT_TRUE(WaitFor(kAccessory, 3));
    PostedDone();
    EXPECT_EQ(Payloads(kAccessory), (std::vector<Bytes>{{0, 0x12, 7, 0}, {0, 0x12, 0, 0}, {0, 0x12, 42, 0}}));
    // To one receiver object: sent to the task that hosts it; an object no
    // task hosts gets nothing (the block is dropped).
    EXPECT_EQ(KavoNOS_RPC(ToOneObject, 0, 0, 0), 1);
    ASSERT_TRUE(WaitFor(kAccessory, 4));
    EXPECT_EQ(Payloads(kAccessory).back(), (Bytes{0, 0x12, 5, 0}));
    // A text that is not a number plugs in accessory 0.
    EXPECT_EQ(HWOutput(KavoUiAccessoryIdHandle, 3, "abc"), SIM_OK);
    Press(UIFunctionKeyHandles[1]);
    ASSERT_TRUE(WaitFor(kAccessory, 5));
    EXPECT_EQ(Payloads(kAccessory).back(), (Bytes{0, 0x12, 0, 0}));
}

void CheckCannedMessages() {
    // Key 28 before key 27: row 0, the parameter response, to object 0x49;
    // 27 then 28: row 1; ten more presses of 27 (eleven in all) and 28: row
    // 0 again.
    Press(FunctionKeyHandles[28]);
    Press(FunctionKeyHandles[27]);
    Press(FunctionKeyHandles[28]);
    for (int i = 0; i < 10; ++i) Press(FunctionKeyHandles[27]);
    Press(FunctionKeyHandles[28]);
    ASSERT_TRUE(WaitForUi(3));
    const auto toolkit = [](unsigned row) {
        const KavoAtkMessage& m = kavo_atk_messages[row];
        Bytes b(KMF_HEADER_SIZE, 0);
        b[2] = 0x40;
        b[3] = m.resource;
        b[4] = static_cast<std::uint8_t>(m.length + 2);
        b[6] = 0x49;
        b.insert(b.end(), m.payload, m.payload + m.length);
        return b;
    };
    {
        const std::vector<Bytes> blocks = Locked(g_ui_blocks);
        ASSERT_EQ(blocks.size(), 3u);
        EXPECT_EQ(blocks[0], toolkit(0));
        EXPECT_EQ(blocks[0][3], 0x32);
        EXPECT_EQ(blocks[1], toolkit(1));
        EXPECT_EQ(blocks[2], toolkit(0));
    }
    // Key 26 sixty-five times: messages 0 to 63 of the zone group, then
    // message 0 again.
    // In batches that UI_TASK's queue holds whole: a message the queue
    // refuses is freed, as the key does.
    for (int batch = 0; batch < 5; ++batch) {
        for (int i = 0; i < 13; ++i) Press(FunctionKeyHandles[26]);
        ASSERT_TRUE(WaitForUi(3 + 13 * (batch + 1)));
    }
    const std::vector<Bytes> blocks = Locked(g_ui_blocks);
    ASSERT_EQ(blocks.size(), 3u + 65u);
    for (unsigned i = 0; i < 65; ++i) {
        SCOPED_TRACE(i);
        const unsigned n = i % 64;
        const KavoZoneMessage& row = kavo_zone_messages[n];
        Bytes expected(kavo_zone_message_bytes + row.start, kavo_zone_message_bytes + row.end);
        expected[1] = 0;
        expected[2] = 0x40;
        expected[6] = 0xC1;
        expected[7] = 0x40;
        expected.resize(expected.size() + 7, 0);
        EXPECT_EQ(blocks[3 + i], expected);
        EXPECT_EQ(blocks[3 + i][3], n % 2 == 0 ? 0x0A : 0x02);
    }
    EXPECT_EQ(blocks[3], blocks[3 + 64]);
    EXPECT_EQ(kavo_cs_message_next(), 1u);
}

void PcSide() {
    CheckPacketData();
    CheckUiKeys();
    CheckCannedMessages();
    kt::finish();
}

void Client() {
    // The runtime's side of the start: the ways into the phone OS, the
    // function keys of both banks and the packet-data ports.
    simulation_ext_if_init();
    kavo_rpc_init();
    kavo_functionkey_buttons_init();
    kavo_ui_functionkeys_init();
    HWOutputHandlerSet(GPDS_STATUS_PORT_NAME, Status);
    gpds_stub_rpc_post_set(KavoNOS_RPC_post);
    gpds_stub_ports_init();
    CM_TaskLoop_Init(kLoop);
    fwt::TestObj* client = fwt::make_obj(&g_client_mem, kClientObject, 0, &g_seen);
    client->hook = Keep;
    CM_ComMgr_SetReady(client);
    CM_ComMgr_SetSubscriptions(client, kSubscriptions);
    for (SimWord w = os_msg_receive(); w != kGo; w = os_msg_receive()) CM_TaskLoop_Handle(kLoop, w);
    CM_ComMgr_UpdateSubscriptions();
    SendGpdsRequest(1);
    SendGpdsRequest(2);
    std::thread(PcSide).detach();
    for (;;) CM_TaskLoop_Handle(kLoop, os_msg_receive());
}

void Driver() {
    zn_init();
    fwt::group_drive(kClient, kGo, kDone);
}

TEST(CellularKeysOnThePhone, PacketDataUiKeysAndCannedMessages) {
    boot_test::client_routes_use(kClient, {fwt::kCmX, kClientObject});
    boot_test::basic_group_use(&kBasic);
    kt::Tables t;
    boot_test::builtin_task_rows(t, GPDS_TASK_ID, "GPDS_TASK");
    t.task(KAVORPC_TASK, "KAVORPC_TASK", kavo_rpc_task_entry, 20);
    // UI_TASK's queue as the phone has it.
    t.task(kUi, "UI_TASK", UiTask, 25, 100, 10);
    t.task(kClient, "KEYS_CLIENT", Client, 30);
    t.task(kMtc, "MTC_CTRL_TASK", Driver, 90);
    kt::resume_order({GPDS_TASK_ID, KAVORPC_TASK, kUi, kClient, kMtc});
    const int rc = kt::run_phone(t);
    CM_Group_TableUse(nullptr, 0);
    zn_object_table_use(nullptr, 0);
    EXPECT_EQ(rc, 0);
}

}  // namespace

}  // namespace keys_phone_test
