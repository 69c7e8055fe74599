/*
 * Runs the SMS server in a simulated phone and lets a test body on the PC side drive and watch it.
 * Run copies the setup into globals, routes object numbers to tasks and puts loops of its own in
 * place of the UI, CS_MAIN and SMS tasks; each loop offers a received word to RunJob before its
 * other handling. InTask carries a routine into such a loop and blocks until it has run. What the
 * tasks see goes into vectors under g_lock, and the PC side polls copies of them. A body calls
 * PhoneUp first, since BlocksBack compares with the block count taken there.
 */
#include "sms_server_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "sms_memory_peer.h"
#include "sms_memory_server.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_taskloop.h"
#include "cm_timer.h"
#include "cs_main_task.h"
#include "host/thread.h"
#include "kavo_rpc.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "net_server.h"
#include "ooc.h"
#include "os.h"
#include "os_hw.h"
#include "os_mem.h"
#include "rm_net.h"
#include "rm_sim.h"
#include "sim_card_client.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "sms_server.h"
#include "sms_sim.h"
#include "sms_srv_internal.h"
#include "sms_test_record_read.h"
#include "zn.h"

namespace sms_fx {

namespace {

constexpr os_task_id kUi = SIM_UI_TASK;
constexpr std::uint16_t kUiManager = 17;
constexpr os_task_id kCs = CS_MAIN_TASK_ID;
constexpr std::uint16_t kCsManager = 24;
constexpr os_task_id kRm = RM_CONTROL_TASK_ID;
constexpr os_task_id kSmsTask = SMS_SIM_TASK_ID;

// What the run was given, copied before it: the child reads it.
void (*g_body)() = nullptr;
// Run writes these settings before the phone starts and they are read-only after that, so plain
// variables do; the ready flags below change while other threads poll them and are atomic.
bool g_await_sim_ready = true;
bool g_await_idle = true;
bool g_memory_server = false;
bool g_ui_timers = false;
std::atomic<bool> g_server_sim_ready{false};  // the server took the SIM server's 0xED
void (*g_before_start)() = nullptr;

// Each is set once by the task it names, after that task's set-up, and polled by PhoneUp from the
// PC side.
std::atomic<bool> g_ui_ready{false}, g_cs_ready{false}, g_sms_ready{false}, g_sim_ready{false};

// Guards g_kept, g_port_kept, g_port_answer, g_primitives and g_traffic, which phone tasks and the
// PC side share. The mutex is not recursive and TraceHook takes it too, so it is held just for the
// copy or the append and released before any call into the framework.
std::mutex g_lock;
std::vector<Got> g_kept;
std::vector<Got> g_port_kept;
Bytes g_port_answer = {0, SMS_DELIVERY_REPORT, 0, 0, 0, 0, 0, 0};
std::vector<Primitive> g_primitives;

// ---- Routines in the phone's tasks ----

struct Job {
    std::function<void()> fn;
    // Set as the last access to the Job, which lives on InTask's stack and may be gone right
    // after.
    std::atomic<bool> done{false};
};
// The block that carries a job into a task: first byte 1 like a simple
// block, a mark no lower layer uses.
struct JobBlock {
    std::uint8_t one;
    std::uint8_t mark;
    std::uint16_t id;
    Job* job;
};
constexpr std::uint8_t kJobMark = 0xEE;
constexpr std::uint16_t kJobId = 0x7B0B;

// Reached through KavoNOS_RPC: argument1 is the target task and argument3 the address of the
// caller's Job. The 0 returned when no block is left makes InTask end the run at once instead of
// waiting for a routine that was not posted.
std::uint16_t PostJob(KavoNOS_RPCMsg* m) {
    auto* b = static_cast<JobBlock*>(os_block_alloc(sizeof(JobBlock)));
    if (!b) return 0;
    *b = JobBlock{1, kJobMark, kJobId, reinterpret_cast<Job*>(m->argument3)};
    os_msg_send_wait(static_cast<os_task_id>(m->argument1), reinterpret_cast<SimWord>(b));
    return 1;
}

// Runs the job a word carries; false for any other word.
bool RunJob(SimWord w) {
    // The tests go from cheap to deep: a small word is not taken for an address, and the fields
    // are read only once the block is known and large enough to hold them. A word refused here is
    // untouched and still belongs to the caller.
    if (w < 0x1000) return false;
    auto* b = reinterpret_cast<JobBlock*>(w);
    if (!os_block_known(b) || os_block_requested_size(b) < sizeof(JobBlock)) return false;
    if (b->one != 1 || b->mark != kJobMark || b->id != kJobId) return false;
    Job* job = b->job;
    // The carrier goes back before the routine runs, so it is not among the live blocks while the
    // routine works; the Job pointer was taken out first for that reason.
    os_block_dealloc(b);
    job->fn();
    // This comes before the loop's Drain, so InTask can return while messages the routine queued
    // locally are still undelivered. Tests therefore wait for an effect instead of expecting it on
    // return.
    job->done.store(true);
    return true;
}

// Must not be called from a routine already running in the same task: the loop that should take
// the inner job is still busy with the outer one, so the wait would run to its bound and end the
// process.
void InTask(os_task_id task, std::function<void()> fn) {
    Job job;
    job.fn = std::move(fn);
    if (KavoNOS_RPC(PostJob, task, 0, reinterpret_cast<SimWord>(&job)) != 1 ||
        !kt::wait_until([&] { return job.done.load(); }, kWaitMs)) {
        // The job may still run later, on this frame: the run ends here.
        ADD_FAILURE() << "a routine for task " << int(task) << " did not run within the bound";
        std::fflush(stdout);
        std::fflush(stderr);
        host::exit_now(1);
    }
}

// Needed after work that a loop does itself, past the task's normal handler: it delivers what the
// work queued for objects of the same task and brings the subscriptions up to date.
void Drain() {
    CM_ComMgr_DrainLocalQueue();
    CM_ComMgr_UpdateSubscriptions();
}

// ---- SIM_SERVER's client: starts the server, then serves ----

void SimScript() {
    using namespace simclient;
    StartUpComplete();
    os_msg_send_wait(SIM_SERVER_TASK, kGo);
    // If the indication does not match, the flag stays false and PhoneUp's second wait reports it;
    // Serve runs in either case, so requests to this client are still handled.
    if (AwaitIndHead({0, 0xEF, 5, 0x2B, 8, 1})) g_sim_ready.store(true);
    Serve();
}

// ---- UI_TASK's place ----

struct TestObj {
    // The sole member, so the address of a TestObj is also that of its ConnLayer, which the
    // framework calls work on.
    ConnLayer cl;
};

// Whole ticks, rounded down: with the 5 ms tick, 23 ms gives 4.
std::uint32_t TickNow() { return os_hw_time_ms_get() / OS_TICK_MS; }

// The handler owns the payload a2 and frees it, so the bytes are copied out first. The tick is the
// time of handling, not of sending.
OocWord ClientIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    Got g{static_cast<std::uint16_t>(a3), Bytes(p, p + kmf_payload_available(p)), TickNow()};
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_kept.push_back(std::move(g));
    }
    CM_KMFMes_Free(p);
    return 0;
}

// Keeps each message but answers just those with at least two bytes whose second is SMS_RECEIVED.
// With the default answer, a routed message starting with 7 gets {7, SMS_DELIVERY_REPORT, 0, 0, 0,
// 0, 0, 0}, sent to a1 under SMS_RESOURCE rather than the port's own resource.
OocWord PortIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const std::size_t n = kmf_payload_available(p);
    Bytes answer;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_port_kept.push_back({static_cast<std::uint16_t>(a3), Bytes(p, p + n), TickNow()});
        // Copied while the lock is held, because PortAnswerSet may replace the answer from the PC
        // side at any moment.
        if (n >= 2 && p[1] == SMS_RECEIVED) answer = g_port_answer;
    }
    // An answer of fewer than two bytes counts as none. The transaction id is read from p here,
    // before p is freed below.
    if (answer.size() >= 2) {
        answer[0] = p[0];
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(answer.size()));
        if (m) {
            std::memcpy(m, answer.data(), answer.size());
            ConnLayer_SendWithResource(ooc_as<void>(a1), o, SMS_RESOURCE, m);
        }
    }
    CM_KMFMes_Free(p);
    return 0;
}

// One handler and a closing empty row; the 1 in the class record counts the handler without that
// row and has to follow when one is added.
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(TestObj), "SmsTestClient"};
const OocEvent kPortEvents[] = {{CL_MESSAGE_IN, PortIn}, {0, nullptr}};
const OocClass kPortClass = {&kPortClass, &ConnLayer_Class, kPortEvents, 1, sizeof(TestObj), "SmsTestPort"};
TestObj g_client, g_port;

// The client hears every indication of the SMS server and the SIM server's
// card-ready indication.
const std::uint16_t kClientKeys[] = {0xFFFF, Key(SMS_RECEIVED_IND), Key(SMS_RECEIVED_WAITING_IND),
                                     Key(SMS_NETWORK_NOTICE_IND), Key(SMS_FLAG_CHANGED_IND),
                                     Key(SMS_MEMORY_EXCEEDED_IND), Key(SMS_SEND_STATUS_IND), 0x09ED, 0};
const std::uint16_t* const kClientSubscriptions[] = {kClientKeys, nullptr};
// With the real SMS memory server also its indications: almost full,
// erased, ready, read.
const std::uint16_t kStoreKeys[] = {0xFFFF, 0x140A, 0x140B, 0x141A, 0x141B, 0};
const std::uint16_t* const kClientStoreSubscriptions[] = {kClientKeys, kStoreKeys, nullptr};

int UiEvent(CM_SimpleEvent* e) {
    const std::uint16_t id = CM_SimpleEvent_Id(e);
    const SimWord a1 = e->args[0], a2 = e->args[1], a3 = e->args[2];
    // The id and the arguments were read out above because the event is gone from here on; the
    // broadcast works on the copies.
    os_block_dealloc(e);
    CM_ComMgr_BroadcastEvent(id, a1, a2, a3);
    return 1;
}

// The UI task's dynamic object numbers (246 to 295), which the
// applications and dialogs a test starts there take; set up before the
// phone starts.
constexpr std::uint16_t kUiDynamicFirst = 246, kUiDynamicLast = 295;
// Room for 50 numbers (246 to 295) and the closing 0: 295 - 246 + 2 = 51 entries.
std::uint16_t g_ui_numbers[kUiDynamicLast - kUiDynamicFirst + 2];
void UiNumbersInit() {
    for (std::uint16_t o = kUiDynamicFirst; o <= kUiDynamicLast; ++o) g_ui_numbers[o - kUiDynamicFirst] = o;
    g_ui_numbers[kUiDynamicLast - kUiDynamicFirst + 1] = 0;
}
std::vector<std::uint16_t> UiDynamicNumbers() {
    std::vector<std::uint16_t> out;
    for (std::uint16_t o = kUiDynamicFirst; o <= kUiDynamicLast; ++o) out.push_back(o);
    return out;
}

CM_ComMgrDyn g_ui_dyn;
// Room for the applications a test runs in this place and the dialogs they
// create.
CM_ComMgrRecord g_ui_records[24];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
// The 24 is the length of g_ui_records and has to change with it. The start table holds just its
// end row, so UiTask creates the objects itself.
const CM_ComMgrInstance kUiInstance = {&g_ui_dyn, g_ui_records, kNoStart, g_ui_numbers, "CM_UI", 24, 0, kUiManager};
const CM_TaskLoopConfig kUiLoop = {&kUiInstance, nullptr, 0, nullptr, UiEvent, nullptr};

// The record begins with its class and the index for an unregistered object; it is marked ready
// only after registration has succeeded. On false the object is neither registered nor ready.
bool Make(TestObj* obj, const OocClass* cls, std::uint16_t number, std::uint8_t resource) {
    obj->cl = ConnLayer{cls, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    if (CM_ComMgr_Register(obj, number, resource) == 0) return false;
    CM_ComMgr_SetReady(obj);
    return true;
}

// The phone's DUNMOR_UI_TIMER_1 and 2, for Setup::ui_timers.
constexpr os_timer_id kUiTimers[] = {112, 113};

void UiTask() {
    CM_TaskLoop_Init(kUiLoop);
    if (g_ui_timers) {
        static const CM_TimerPair kPairs[] = {{kUiTimers[0], CM_TIMER_KIND_SHORT}, {kUiTimers[1], CM_TIMER_KIND_SHORT}};
        CM_Timer_TaskInit(kPairs, 2);
    }
    if (g_memory_server)
        SMSMemoryServer_create(SMS_MEMORY_SERVER_OBJECT);
    else
        sms_memory_peer_create(SMS_MEMORY_PEER_OBJECT);
    const bool made = Make(&g_port, &kPortClass, kPortObject, kPortResource) &&
                      Make(&g_client, &kClientClass, kClientObject, 0);
    EXPECT_TRUE(made) << "the test objects did not register";
    CM_ComMgr_SetSubscriptions(&g_client, g_memory_server ? kClientStoreSubscriptions : kClientSubscriptions);
    CM_ComMgr_UpdateSubscriptions();
    // Stays false when a test object did not register, so PhoneUp ends the run instead of letting
    // a body work with a client that hears nothing.
    g_ui_ready.store(made);
    for (;;) {
        const SimWord w = os_msg_receive();
        // Jobs are picked out first, since their blocks are the fixture's own format and mean
        // nothing to the framework's handler.
        if (RunJob(w)) {
            Drain();
            continue;
        }
        CM_TaskLoop_Handle(kUiLoop, w);
    }
}

// ---- CS_MAIN_TASK's place ----

bool SmsBlock(SimWord w) {
    // A job block also starts with 1, but its mark 0xEE differs from the lower layer's number, so
    // the two kinds cannot be confused.
    if (w < 0x1000) return false;
    const auto* b = reinterpret_cast<const std::uint8_t*>(w);
    return os_block_known(b) && os_block_requested_size(b) >= sizeof(SmsLlHeader) && b[0] == 1 &&
           b[1] == SMS_SIM_LOWER_LAYER;
}

// The SIM server's 0xED on its way to the task's subscribers.
bool IsSimReady(SimWord w) {
    if (w < 0x1000) return false;
    const auto* h = reinterpret_cast<const std::uint8_t*>(w);
    // Simple events have another layout and are ruled out by their first byte. The size test makes
    // sure that two payload bytes follow the header, since the message id is the second.
    if (!os_block_known(h) || h[0] == CM_SIMPLE_EVENT_KIND || os_block_requested_size(h) < KMF_HEADER_SIZE + 2)
        return false;
    return zn_resource(h) == SIM_SRV_RESOURCE && h[KMF_HEADER_SIZE + 1] == SIM_IND_STARTED;
}

void CsTask() {
    cs_main_task_init();
    for (const CM_StartEntry* e = cs_main_task_start_table(); e->create; ++e) {
        if (e->object == SMS_SERVER_OBJECT)
            SMS_Server_create(e->object);
        else
            e->create(e->object);
    }
    // Started and ready, as the state-control task's activation leaves them.
    ooc_send0(NETServer_object(), CL_START);
    CM_ComMgr_SetReady(NETServer_object());
    CM_ComMgr_UpdateSubscriptions();
    EXPECT_EQ(SMS_Server_object()->base.cls, &SMS_Server_Class);
    g_cs_ready.store(true);
    for (;;) {
        const SimWord w = os_msg_receive();
        if (RunJob(w)) {
            Drain();
        } else if (SmsBlock(w)) {
            SMS_Server_receive(nullptr, nullptr, reinterpret_cast<std::uint8_t*>(w), 0);
            Drain();
        } else {
            // Judged before the handler runs, because the handler takes the block over; the flag
            // is raised only afterwards, so that it means the message was handled and not merely
            // received.
            const bool ready = IsSimReady(w);
            cs_main_task_handle(w);
            if (ready) g_server_sim_ready.store(true);
        }
    }
}

// ---- SMS_TASK's place: the simulation with a recorder before it ----

void Record(SimWord w) {
    // Words that are no primitive give no value and are left out of the record.
    std::optional<Primitive> r = sms_record::PrimitiveOf(w, TickNow());
    if (!r) return;
    std::lock_guard<std::mutex> lock(g_lock);
    g_primitives.push_back(std::move(*r));
}

void SmsTask() {
    static const CM_TimerPair kTimers[] = {{SMS_SIM_TIMER, CM_TIMER_KIND_SHORT}};
    CM_Timer_TaskInit(kTimers, 1);
    g_sms_ready.store(true);
    for (;;) {
        const SimWord w = os_msg_receive();
        // No Drain here: this task sets up the timer service alone and no communication manager.
        if (RunJob(w)) continue;
        // Recorded before the simulation gets the word, as the block is the simulation's from then
        // on.
        Record(w);
        sms_sim_message(w);
    }
}

// ---- The link layer's trace of the server's messages ----

std::vector<Traffic> g_traffic;

void TraceHook(std::uint8_t* h) {
    std::optional<Traffic> t = sms_record::ServerMessageOf(h, TickNow());
    if (!t) return;
    std::lock_guard<std::mutex> lock(g_lock);
    g_traffic.push_back(std::move(*t));
}

// ---- The start ----

void BeforeStart() {
    zn_set_trace_hook(TraceHook);
    sms_sim_sends_set(nullptr);
    sms_sim_pending_clear();
    sms_sim_rpc_post_set(KavoNOS_RPC_post);
    kavo_sms_simulation_init();
    // Last, so that what a test sets is not undone by the resets above.
    if (g_before_start) g_before_start();
}

// A task of the phone's own table, its row and timers as the phone has
// them, with `entry` in its place.
void PhoneTask(simcard::Phone& phone, os_task_id task, const char* name, void (*entry)()) {
    kt::Tables& t = phone.tables();
    // Static task ids do not start at zero, so the row's index is the distance from the first one.
    const os_task_table_entry& row = os_builtin_tables.tasks[task - OS_FIRST_STATIC_TASK];
    for (unsigned i = 0; i < OS_STATIC_TIMER_AMOUNT; ++i) {
        if (os_builtin_tables.timers[i].owner != task) continue;
        // Copied to the same index, so the timer ids used by the phone's code still name the same
        // timers.
        t.timers[i] = os_builtin_tables.timers[i];
        t.timer_names[i] = os_builtin_tables.timer_names[i];
    }
    phone.task(task, name, entry, row.priority, row.normal_length, row.fast_length);
}

void PcBody() {
    if (g_body) g_body();
}

std::string g_folder;
std::uint32_t g_live_at_start = 0;

}  // namespace

// ---- The run ----

int Run(void (*body)(), const Setup& setup) {
    g_body = body;
    g_await_sim_ready = setup.await_sim_ready;
    g_await_idle = setup.await_idle;
    g_memory_server = setup.memory_server;
    g_ui_timers = setup.ui_timers;
    g_before_start = setup.before_start;
    simcard::alphabet_load();
    simcard::Phone phone(setup.card);
    g_folder = phone.folder();
    phone.permanent_memory(true);
    simclient::Prepare(phone, SimScript, BeforeStart);
    UiNumbersInit();
    // This call lays down the routes and the RouteAlsoToTask calls add to them, so it stays ahead
    // of them. The empty call after the run clears the list again.
    simclient::RouteToTask(kUi, {kUiManager, SMS_MEMORY_PEER_OBJECT, kPortObject, kClientObject});
    simclient::RouteAlsoToTask(kUi, UiDynamicNumbers());
    simclient::RouteAlsoToTask(kCs, {kCsManager, NET_SERVER_OBJECT, SMS_SERVER_OBJECT});
    if (!setup.ui_objects.empty()) simclient::RouteAlsoToTask(kUi, setup.ui_objects);
    phone.task(kRm, "RM_CONTROL_TASK", rm_control_task_entry, 82, 32, 5);
    PhoneTask(phone, kCs, "CS_MAIN_TASK", CsTask);
    PhoneTask(phone, kSmsTask, "SMS_TASK", SmsTask);
    phone.task(kUi, "UI_TASK", UiTask, 101, 100, 10);
    // The same flag makes UiTask start the timer service on these ids, so their rows have to be in
    // the table before the phone runs.
    if (setup.ui_timers)
        for (os_timer_id id : kUiTimers) phone.tables().timer(id, os_builtin_tables.timer_names[id - OS_FIRST_STATIC_TIMER], kUi);
    phone.pc(PcBody);
    const int rc = phone.run(600000);
    simclient::RouteToTask(0, {});
    return rc;
}

void PhoneUp() {
    const char* why = nullptr;
    // Each wait starts only when the one before it succeeded, so the text names the first stage
    // that failed. ServerIdle comes after the server has taken the 0xED, as before that an idle
    // server could simply be one whose start-up has not begun.
    if (!kt::wait_until([] { return g_ui_ready.load() && g_cs_ready.load() && g_sms_ready.load(); }, kWaitMs))
        why = "the phone's tasks did not start";
    else if (!kt::wait_until([] { return g_sim_ready.load(); }, kWaitMs))
        why = "the SIM server did not start";
    else if (g_await_sim_ready && !kt::wait_until([] { return Find(Kept(), 0x09ED) != nullptr; }, kWaitMs))
        why = "the SIM server's 0xED did not come";
    else if (g_await_sim_ready && !kt::wait_until([] { return g_server_sim_ready.load(); }, kWaitMs))
        why = "the SMS server did not take the SIM server's 0xED";
    else if (g_await_sim_ready && g_await_idle && !ServerIdle())
        why = "the SMS server's start-up did not end";
    if (why) {
        ADD_FAILURE() << "the phone did not come up: " << why;
        std::fflush(stdout);
        std::fflush(stderr);
        host::exit_now(1);
    }
    // Taken once the start-up has settled, so blocks the phone keeps for good do not count against
    // a scenario. With await_idle off, the count may include blocks of a start-up still under way,
    // and BlocksBack is then less strict.
    g_live_at_start = kt::live_blocks();
}

// Each poll is a job in CS_MAIN_TASK, so the slots and the start-up flag are seen between two
// messages and not halfway through one.
bool ServerIdle(std::uint32_t ms) {
    return kt::wait_until(
        [] {
            return InServer([](SMS_Server* s) {
                for (const SmsSrvSlot& slot : s->slots)
                    if (!slot.free) return false;
                return s->ctx.memory.startup_running == 0;
            });
        },
        ms);
}

// At most, not exactly, the starting count: blocks live at that time may have been freed since.
void BlocksBack() {
    EXPECT_TRUE(kt::wait_until([] { return kt::live_blocks() <= g_live_at_start; }, kWaitMs))
        << kt::live_blocks() << " blocks live, " << g_live_at_start << " once the phone was up";
}

std::uint32_t Tick() { return TickNow(); }

const std::string& Folder() { return g_folder; }

void InCs(std::function<void()> job) { InTask(kCs, std::move(job)); }
void InUi(std::function<void()> job) { InTask(kUi, std::move(job)); }
void InSmsTask(std::function<void()> job) { InTask(kSmsTask, std::move(job)); }

SMS_Server* ServerObject() { return SMS_Server_object(); }

// ---- The client ----

void Send(const Bytes& payload, std::uint8_t resource) {
    InUi([payload, resource] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
        // Leaves just this routine: the failure is recorded, but Send returns as usual and the
        // body goes on.
        ASSERT_NE(m, nullptr);
        std::memcpy(m, payload.data(), payload.size());
        EXPECT_EQ(CM_ComMgr_SendToResource(resource, &g_client, m), 0);
    });
}

void SendAs(std::uint8_t resource, const Bytes& payload) {
    InUi([payload, resource] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
        ASSERT_NE(m, nullptr);
        std::memcpy(m, payload.data(), payload.size());
        EXPECT_EQ(CM_ComMgr_SendToAddress(zn_address_make(0, SMS_SERVER_OBJECT), &g_client, resource, m), 0);
    });
}

std::vector<Got> Kept() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_kept;
}

namespace {
// A negative tid accepts any message of the key; otherwise the first payload byte must equal it,
// so an empty payload does not match.
bool Matches(const Got& g, std::uint16_t key, int tid) {
    return g.key == key && (tid < 0 || (!g.bytes.empty() && g.bytes[0] == tid));
}
}  // namespace

std::vector<Got> Until(std::size_t from, std::uint16_t key, int tid, std::uint32_t ms) {
    std::vector<Got> got;
    const bool came = kt::wait_until(
        [&] {
            const auto all = Kept();
            // Rebuilt at each poll. An index past the end is cut to the size and gives an empty
            // list. The result holds everything from that index on, not just the message waited
            // for.
            got.assign(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
            return Find(got, key, tid) != nullptr;
        },
        ms);
    // A bound of 0 or 1 ms serves as a probe: nothing found is then no failure, and the empty list
    // alone tells the caller.
    if (!came && ms > 1) ADD_FAILURE() << "no 0x" << std::hex << key << " (tid " << std::dec << tid << ") came";
    if (!came) got.clear();
    return got;
}

// The result points into the caller's vector and lasts no longer than it; with a temporary such as
// Kept(), it is good just for a comparison with null.
const Got* Find(const std::vector<Got>& got, std::uint16_t key, int tid) {
    for (const Got& g : got)
        if (Matches(g, key, tid)) return &g;
    return nullptr;
}

std::size_t CountOf(const std::vector<Got>& got, std::uint16_t key) {
    return static_cast<std::size_t>(std::count_if(got.begin(), got.end(), [key](const Got& g) { return g.key == key; }));
}

Bytes Ask(const Bytes& request, std::uint8_t answer_id) {
    // Counted before the request goes out: a quick answer is not missed, and an older one with the
    // same transaction id is not taken for the new one. The request needs at least one byte, its
    // transaction id.
    const std::size_t from = Kept().size();
    Send(request);
    const auto got = Until(from, Key(answer_id), request.at(0));
    const Got* g = Find(got, Key(answer_id), request.at(0));
    return g ? g->bytes : Bytes{};
}

// ---- The port receiver ----

std::vector<Got> PortKept() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_port_kept;
}

void PortAnswerSet(const Bytes& answer) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_port_answer = answer;
}

// ---- SMS_TASK ----

std::vector<Primitive> Primitives() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_primitives;
}

// The loop walks the copy that Primitives returned, so moving entries out of it leaves
// g_primitives whole.
std::vector<Primitive> PrimitivesOf(std::uint16_t id) {
    std::vector<Primitive> of;
    for (Primitive& p : Primitives())
        if (p.id == id) of.push_back(std::move(p));
    return of;
}

// Counts from the start of the run, not from the call. With two of an id already recorded, a count
// of 2 returns at once; waiting for the next one takes 3.
bool AwaitPrimitives(std::size_t count, std::uint16_t id, std::uint32_t ms) {
    return kt::wait_until([&] { return (id ? PrimitivesOf(id).size() : Primitives().size()) >= count; }, ms);
}

// Returns when the block has been sent, not when the server has handled it.
void FromNetwork(std::function<void*()> build) {
    InSmsTask([build] {
        if (void* block = build()) sms_sim_send(block);
    });
}

namespace {

// An empty list still gets a block of one byte, so a null result means that the allocation failed.
std::uint8_t* Copy(const Bytes& b) {
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(b.empty() ? 1 : b.size())));
    if (block && !b.empty()) std::memcpy(block, b.data(), b.size());
    return block;
}

// At least 16 bytes, all zero, so fields a caller leaves alone read as 0 or null. The header
// carries the lower layer's number, by which SmsBlock knows the block in CS_MAIN_TASK.
template <class T>
T* Block(std::uint16_t id) {
    auto* p = static_cast<T*>(os_block_alloc(sizeof(T) < 16 ? 16 : sizeof(T)));
    std::memset(static_cast<void*>(p), 0, sizeof(T) < 16 ? 16 : sizeof(T));
    p->head = SmsLlHeader{1, SMS_SIM_LOWER_LAYER, id};
    return p;
}

}  // namespace

Bytes ServiceCentre() {
    std::uint8_t centre[SMS_SIM_TPDU_MAX];
    const std::uint8_t n = sms_sim_service_centre(centre);
    return Bytes(centre, centre + n);
}

void Deliver(const Bytes& tpdu, const Bytes& centre, int length) {
    const Bytes address = centre.empty() ? ServiceCentre() : centre;
    FromNetwork([=]() -> void* {
        auto* p = Block<SmsLlTpduInd>(SMS_LL_TPDU_IND);
        // May differ from the real size on purpose. It is a single byte: a TPDU of 300 bytes
        // without an explicit length is announced as 44.
        p->length = static_cast<std::uint8_t>(length < 0 ? tpdu.size() : static_cast<std::size_t>(length));
        p->address = Copy(address);
        p->tpdu = tpdu.empty() ? nullptr : Copy(tpdu);
        return p;
    });
}

void CbPage(const Bytes& page, bool download) {
    Bytes padded = page;
    // Cuts as well as pads: a page of 80 bytes gains 8 fill bytes, one of 90 loses its last 2.
    padded.resize(SMS_SIM_CB_PAGE_SIZE, SMS_SIM_CB_FILL);
    for (std::uint16_t id : {SMS_LL_CB_PAGE_1, SMS_LL_CB_PAGE_2}) {
        if (id == SMS_LL_CB_PAGE_2 && !download) break;
        FromNetwork([=]() -> void* {
            auto* p = Block<SmsLlCbPage>(id);
            // Each primitive gets its own copy, so the two do not share a block that the receiver
            // would give back twice.
            p->page = Copy(padded);
            return p;
        });
    }
}

void Plain(std::uint16_t id, const Bytes& fields) {
    FromNetwork([=]() -> void* {
        // The fields follow the header directly; what is left up to 16 bytes stays zero.
        const std::size_t n = std::max<std::size_t>(16, sizeof(SmsLlHeader) + fields.size());
        auto* p = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n)));
        std::memset(p, 0, n);
        const SmsLlHeader head{1, SMS_SIM_LOWER_LAYER, id};
        std::memcpy(p, &head, sizeof head);
        if (!fields.empty()) std::memcpy(p + sizeof head, fields.data(), fields.size());
        return p;
    });
}

// ---- Traffic ----

std::vector<Traffic> ServerTraffic() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_traffic;
}

std::vector<Traffic> TrafficOf(std::uint16_t key, bool to_server) {
    std::vector<Traffic> of;
    for (Traffic& t : ServerTraffic())
        if (t.key == key && t.to_server == to_server) of.push_back(std::move(t));
    return of;
}

// ---- Timers ----

bool SupervisionSoon(std::uint16_t ticks) {
    return InServer([ticks](SMS_Server* s) {
        // A stopped timer is left stopped, so the server gets no expiry it did not ask for. The
        // check and the restart are one job, so no message is handled between them.
        if (CM_Timer_Started(s->timer) == 0) return false;
        return CM_Timer_Start(s->timer, ticks) == 1;
    });
}

bool NetworkSoon(std::uint16_t ticks) {
    bool pending = false;
    // Capturing the local by reference works because InSmsTask returns only after the routine has
    // run, and ends the process otherwise.
    InSmsTask([&] {
        pending = sms_sim_pending();
        if (pending) os_timer_start(SMS_SIM_TIMER, ticks);
    });
    return pending;
}

}  // namespace sms_fx
