// The SIM server on the kernel with the communication manager: task X hosts
// the server (its loop hands simple event blocks to the subscribed objects,
// as the SIM server task does), task Y a client that sends requests to
// resource 9, subscribes to the server's indications and plays terminal
// control, and posts the upper layer's status events into task X's mailbox.
// Every wait is for a message, bounded by the kernel harness.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "cm_taskloop.h"
#include "fw_test_support.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "os.h"
#include "os_mem.h"
#include "sim_server.h"
#include "srv_two_tasks.h"
#include "zn.h"

namespace sim_server_task_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using fwt::kCmX;
using fwt::kCmY;
using fwt::kTaskX;
using fwt::kTaskY;

constexpr std::uint16_t kClient = 0x31;
constexpr std::uint16_t kMtc = 0x28;
constexpr std::uint8_t kMtcResource = 0x15;

// ---- Task X: the server ----

srv_tasks::Pair<> g_tasks;
const CM_TaskLoopConfig& kLoopX = g_tasks.server.loop;
const CM_TaskLoopConfig& kLoopY = g_tasks.client.loop;

std::mutex g_lock;
std::vector<std::uint16_t> g_upl;
void UplSend(std::uint16_t id) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_upl.push_back(id);
}

void Routes() { srv_tasks::Routes(kTaskX, kTaskY, {kClient, kMtc}); }

void TaskX() {
    Routes();
    zn_init();
    CM_TaskLoop_Init(kLoopX);
    sim_srv_upl_send_set(UplSend);
    sim_srv_create(SIM_SRV_OBJECT);
    CM_ComMgr_SetReady(sim_srv_server());
    ooc_send0(sim_srv_server(), CL_START);
    CM_ComMgr_UpdateSubscriptions();
    for (;;) CM_TaskLoop_Handle(kLoopX, os_msg_receive());
}

// ---- Task Y: the client and terminal control ----

struct Got {
    std::uint16_t key;
    Bytes bytes;
};
std::deque<Got> g_got;
srv_tasks::ClientObjects g_objects;  // the client and terminal control
const std::uint16_t kIndKeys[] = {0xFFFF, 0x09EF, 0x09EE, 0};
const std::uint16_t* const kClientSubscriptions[] = {kIndKeys, nullptr};

void Keep(fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t key) {
    g_got.push_back({key, Bytes(p, p + kmf_payload_available(p))});
    CM_KMFMes_Free(p);
}

Got Next() {
    while (g_got.empty()) CM_TaskLoop_Handle(kLoopY, os_msg_receive());
    Got g = std::move(g_got.front());
    g_got.pop_front();
    return g;
}

Bytes Ask(const Bytes& request) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
    std::memcpy(m, request.data(), request.size());
    EXPECT_EQ(CM_ComMgr_SendToResource(SIM_SRV_RESOURCE, g_objects.client, m), 0);
    const Got g = Next();
    EXPECT_EQ(g.key, SIM_SRV_RESOURCE << 8 | g.bytes.at(1));
    return g.bytes;
}

// The upper layer's simple event into the server task's mailbox.
void Post(std::uint16_t id, SimWord cause) {
    auto* e = static_cast<CM_SimpleEvent*>(os_block_alloc(sizeof(CM_SimpleEvent)));
    std::memset(e, 0, sizeof *e);
    e->kind = CM_SIMPLE_EVENT_KIND;
    e->word = static_cast<std::uint16_t>(1u << 14 | id);
    e->args[0] = cause;
    EXPECT_TRUE(os_msg_send_no_wait(kTaskX, reinterpret_cast<SimWord>(e)));
}

std::vector<Bytes> Indications(unsigned n) {
    std::vector<Bytes> out;
    for (unsigned i = 0; i < n; ++i) {
        const Got g = Next();
        EXPECT_EQ(g.key >> 8, SIM_SRV_RESOURCE);
        out.push_back(g.bytes);
    }
    return out;
}

void Script() {
    // Start-up: not ready.
    EXPECT_EQ(Ask({5, 0x1D, 0x2D}), (Bytes{5, 0x1E, 0x2D, 0xFB, 1, 1}));
    // PIN required: the status and the state change reach the subscriber.
    Post(SIM_EVT_INIT, UI_SIM_PIN_VERIFY_REQUIRED);
    EXPECT_EQ(Indications(2), (std::vector<Bytes>{{0, 0xEF, 0x01, 0x02, 1, 1}, {0, 0xEF, 5, 0x27, 3, 1}}));
    EXPECT_EQ(Ask({6, 0x0F, 0x07, 0, 1}), (Bytes{6, 0x10, 0x07, 0xFB, 3, 1}));
    // The card is ready; two indications wait for terminal control.
    Post(SIM_EVT_INIT, UI_SIM_INIT_OK);
    EXPECT_EQ(Indications(2), (std::vector<Bytes>{{0, 0xEF, 5, 0x0B, 3, 1}, {0, 0xEF, 5, 0x27, 8, 1}}));
    EXPECT_EQ(Ask({7, 0x70, 0x01}), (Bytes{7, 0x70, 0x01, 0xFA}));
    // Terminal control reports a state change in progress, then complete.
    for (std::uint8_t state : {2, 4}) {
        std::uint8_t* m = CM_KMFMes_Alloc(4);
        const std::uint8_t b[4] = {0, 0xC0, 0, state};
        std::memcpy(m, b, sizeof b);
        CM_ComMgr_SendInd(g_objects.mtc, m);
    }
    EXPECT_EQ(Indications(2), (std::vector<Bytes>{{0, 0xEF, 5, 0x27, 8, 1}, {0, 0xEF, 5, 0x0B, 8, 1}}));
    // A card event: 0xEE, and the start message to the upper layer again.
    Post(SIM_EVT_CARD, SIMUPL_SIM_CONNECTED_INDICATION);
    const Got card = Next();
    EXPECT_EQ(card.key, 0x09EE);
    EXPECT_EQ(card.bytes, (Bytes{0, 0xEE, 0x63, 0x37, 8, 1}));
    {
        std::lock_guard<std::mutex> lock(g_lock);
        EXPECT_EQ(g_upl, (std::vector<std::uint16_t>{0x119A, 0x119A}));
    }
    EXPECT_TRUE(g_got.empty());
}

void TaskY() {
    CM_TaskLoop_Init(kLoopY);
    g_objects.Make(kClient, kMtc, kMtcResource, kClientSubscriptions, Keep);
    Script();
    kt::finish();
    for (;;) CM_TaskLoop_Handle(kLoopY, os_msg_receive());
}

TEST(SimServerTask, RequestsStatusEventsAndTheStartUpReportThroughTheFramework) {
    kt::Tables t;
    t.task(kTaskX, "SIM_SERVER", TaskX, 5, 32, 4);
    t.task(kTaskY, "CLIENT", TaskY, 10, 32, 4);
    kt::resume_order({kTaskX, kTaskY});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace

}  // namespace sim_server_task_test
