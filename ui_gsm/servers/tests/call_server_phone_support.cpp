/*
 * Runs a small phone with an RPC task and a UI task, and lets a test thread work inside the UI
 * task. InUi leaves a job in a single slot and posts an event through the RPC; the UI task passes
 * that event to UiSimpleEvent, where RunJob runs the job and raises the count InUi waits for.
 * Messages to the test's client reach ClientIn, which logs a copy of each, and Until, Find and Ask
 * search copies of that log. One mutex guards both the slot and the log. InUi calls must follow
 * one another, as a second would overwrite the waiting job.
 */
#include "call_server_phone_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

#include "call_msg.h"
#include "cm_commgr.h"
#include "os_mem.h"
#include "kavo_cs_call.h"
#include "kavo_ports.h"
#include "kavo_rpc.h"
#include "kavo_start.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "os_hw.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "simulation_ext_if.h"
#include "tasks.h"
#include "zn.h"

namespace csp {

namespace {

std::mutex g_lock;
std::function<void()> g_job;
std::atomic<int> g_jobs_done{0};
std::vector<Got> g_kept;

// The post result becomes the RPC's result, which InUi expects to be 1.
std::uint16_t PostJob(KavoNOS_RPCMsg*) { return static_cast<std::uint16_t>(ui_event_post(kJobEvent)); }

}  // namespace

bool RunJob(std::uint16_t id) {
    if (id != kJobEvent) return false;
    std::function<void()> job;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        job = g_job;
    }
    // Runs on a copy with the lock released: a job may lead to Keep, which takes the same mutex
    // and would block for good.
    job();
    // Counted after the job has returned, so whatever it wrote through captured references is
    // complete when InUi goes on.
    g_jobs_done.fetch_add(1);
    return true;
}

int UiSimpleEvent(CM_SimpleEvent* e) {
    // Id and arguments are copied out first because the block is given back before the job or the
    // broadcast runs.
    const std::uint16_t id = CM_SimpleEvent_Id(e);
    const SimWord a[3] = {e->args[0], e->args[1], e->args[2]};
    os_block_dealloc(e);
    if (RunJob(id)) return 1;
    CM_ComMgr_BroadcastEvent(id, a[0], a[1], a[2]);
    return 1;
}

void InUi(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_job = std::move(job);
    }
    // Read before the post: the job may finish before the RPC returns, and a count taken then
    // would wait for a job that never comes.
    const int before = g_jobs_done.load();
    ASSERT_EQ(KavoNOS_RPC(PostJob, 0, 0, 0), 1);
    ASSERT_TRUE(kt::wait_until([before] { return g_jobs_done.load() > before; }, kWaitMs));
}

void Press(unsigned key) {
    EXPECT_TRUE(kavo_input_port_set(FunctionKeyHandles[key], 1));
    EXPECT_TRUE(kavo_input_port_set(FunctionKeyHandles[key], 0));
}

void RejectSwitch(std::uint8_t to) {
    Press(22);
    EXPECT_TRUE(kt::wait_until(
        [to] {
            // Stays 0xFF if the job did not run, so a failed round is not taken for a switch
            // position.
            std::uint8_t reject = 0xFF;
            InUi([&reject] { reject = cs_sim_state().reject; });
            return reject == to;
        },
        kWaitMs));
}

void Keep(std::uint16_t key, Bytes bytes) {
    const std::uint32_t tick = os_hw_time_ms_get() / OS_TICK_MS;
    std::lock_guard<std::mutex> lock(g_lock);
    g_kept.push_back({key, std::move(bytes), tick});
}

std::vector<Got> Kept() {
    // Hands out a copy, so callers can walk it without the lock while the UI task goes on logging.
    std::lock_guard<std::mutex> lock(g_lock);
    return g_kept;
}

void UiPlaceStart(const std::string& folder, os_task_id ui, std::initializer_list<std::uint16_t> objects) {
    // The folder has to be set before pmm_init starts permanent memory.
    SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, folder.c_str(), 0);
    pmm_init();
    EXPECT_TRUE(pmm_started());
    simulation_ext_if_init();
    kavo_rpc_init();
    kavo_functionkey_buttons_init();
    // Static because the object table keeps being used after this function returns. It is refilled
    // on every call, and object ids must stay below 256 since the index is not checked.
    static std::array<std::uint8_t, 256> routes;
    routes.fill(ZN_TASK_NONE);
    for (std::uint16_t o : objects) routes[o] = ui;
    zn_object_table_use(routes.data(), static_cast<std::uint16_t>(routes.size()));
}

int RunUiPhone(os_task_id ui, void (*ui_entry)(), os_timer_id short_timer, os_timer_id medium_timer,
               std::string* folder) {
    PmmTestFolder pmm_folder;
    // ASSERT cannot be used in a function that returns a value, so the failure is reported here
    // and the next line leaves with -1.
    EXPECT_FALSE(pmm_folder.path.empty());
    if (pmm_folder.path.empty()) return -1;
    *folder = pmm_folder.path;
    kt::Tables t;
    t.task(KAVORPC_TASK, "KAVORPC_TASK", kavo_rpc_task_entry, 20);
    t.task(ui, "UI_TASK", ui_entry, 25, 100, 10);
    t.timer(short_timer, "UI_TIMER_SHORT", ui);
    t.timer(medium_timer, "UI_TIMER_MEDIUM", ui);
    kt::resume_order({KAVORPC_TASK, ui});
    return kt::run_phone(t);
}

void FinishWithBlocksBack(std::uint32_t live) {
    // Polled because tasks may still be giving blocks back. EXPECT lets the run go on to
    // kt::finish even when blocks are left over.
    EXPECT_TRUE(kt::wait_until([live] { return kt::live_blocks() <= live; }, kWaitMs))
        << kt::live_blocks() << " blocks live, " << live << " at the start";
    kt::finish();
}

namespace {

OocWord RequesterRelease(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ++*static_cast<Requester*>(o)->releases;
    return 0;
}
const OocEvent kRequesterEvents[] = {{CL_RELEASE, RequesterRelease}, {0, nullptr}};
const OocClass kRequesterClass = {&kRequesterClass, &ConnLayer_Class, kRequesterEvents, 1, sizeof(Requester),
                                  "TestRequester"};

}  // namespace

// The object holds just a pointer to the counter, so the caller's int must outlive it.
Requester CountingRequester(int* releases) {
    return Requester{{&kRequesterClass, 0x99, 0x20, COMMMGR_NOT_REGISTERED_INDEX}, releases};
}

OocWord ClientIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto* header = reinterpret_cast<const std::uint8_t*>(CM_KMFMes_Header(p));
    // The key is the resource in the high byte and the message id in the low one: resource 0x12
    // with id 0x34 gives 0x1234. The bytes are copied before the message is freed, which is this
    // handler's duty.
    Keep(static_cast<std::uint16_t>(zn_resource(header) << 8 | p[1]), Bytes(p, p + kmf_payload_available(p)));
    CM_KMFMes_Free(p);
    return 0;
}

std::uint8_t* Msg(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    return m;
}

void Send(void* client, const Bytes& b) {
    // Msg is called inside the job, so the message is allocated in the UI task as well as sent
    // from it; the bytes are captured by value for that.
    InUi([client, b] { CM_ComMgr_SendToResource(CALL_RESOURCE, client, Msg(b)); });
}

// Characters go high byte first, so "112" becomes 3, 0, '1', 0, '1', 0, '2'. A negative
// presentation writes a sub-block count of 0 and leaves last unused; otherwise one block of eight
// bytes follows.
Bytes Create(std::uint8_t tid, const std::string& number, std::uint8_t mode, int presentation, std::uint8_t last) {
    Bytes b = {tid, CALL_CREATE_REQ, static_cast<std::uint8_t>(number.size())};
    for (char c : number) b.push_back(0), b.push_back(static_cast<std::uint8_t>(c));
    b.push_back(mode);
    if (presentation < 0) {
        b.push_back(0);
    } else {
        b.push_back(1);
        for (std::uint8_t x : {CALL_SB_CREATE_INFO, CALL_SB_CREATE_INFO_LEN, std::uint8_t{0},
                               static_cast<std::uint8_t>(presentation), std::uint8_t{0}, std::uint8_t{0},
                               std::uint8_t{0}, last})
            b.push_back(x);
    }
    return b;
}

namespace {

bool Matches(const Got& g, std::uint16_t key, int tid) {
    // A negative tid accepts any message with the key, even one without bytes.
    return g.key == key && (tid < 0 || (!g.bytes.empty() && g.bytes[0] == tid));
}

}  // namespace

std::vector<Got> Until(std::size_t from, std::uint16_t key, int tid) {
    EXPECT_TRUE(kt::wait_until(
        [&] {
            const auto all = Kept();
            for (std::size_t i = from; i < all.size(); ++i)
                if (Matches(all[i], key, tid)) return true;
            return false;
        },
        kWaitMs))
        << "waiting for 0x" << std::hex << key;
    const auto all = Kept();
    // Returns everything logged since from, not just the match, and does so after a timeout too;
    // min keeps the start within the log.
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
}

std::vector<std::uint16_t> Keys(const std::vector<Got>& got) {
    std::vector<std::uint16_t> k;
    for (const Got& g : got) k.push_back(g.key);
    return k;
}

const Got* Find(const std::vector<Got>& got, std::uint16_t key, int tid) {
    // The result points into got, so the caller must keep that vector alive; Ask holds it in a
    // local for this.
    for (const Got& g : got)
        if (Matches(g, key, tid)) return &g;
    return nullptr;
}

std::string NumberOf(const Bytes& b, std::size_t at) {
    std::string s;
    if (at >= b.size()) return s;
    // The byte at at is the length and the low bytes follow at at + 2, at + 4 and so on. The
    // second condition ends the number early when the message is cut short.
    for (std::size_t i = 0; i < b[at] && at + 2 + 2 * i < b.size(); ++i) s.push_back(static_cast<char>(b[at + 2 + 2 * i]));
    return s;
}

Bytes Ask(void* client, const Bytes& request, std::uint16_t key) {
    SCOPED_TRACE(::testing::Message() << "request " << int(request[0]) << " answered by 0x" << std::hex << key);
    // Taken before sending, otherwise a quick answer would lie before the start of the search and
    // be missed.
    const std::size_t from = Kept().size();
    Send(client, request);
    const auto got = Until(from, key, request[0]);
    const Got* g = Find(got, key, request[0]);
    return g ? g->bytes : Bytes{};
}

}  // namespace csp
