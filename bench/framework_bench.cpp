// The object framework: request/reply round trips between objects of two
// phone tasks (through the router, the mailboxes and both communication
// managers) beside the plain baseline of two host threads on C++20 binary
// semaphores (a round trip against two of its hand-overs), the same with the
// monitor's message spy as both tasks' trace callback (read as a ratio
// against the pair without it, in the same run), and synchronous event sends
// within one task. The round trips and the baseline report the longest a
// hand-over waited past its signal.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>

#include "bench_baseline.h"
#include "bench_kernel_tables.h"
#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "host/sync.h"
#include "mon_trace.h"
#include "os.h"

namespace {

constexpr os_task_id kX = 2;
constexpr os_task_id kY = 3;
constexpr int kRounds = 1000;  // round trips per iteration
constexpr std::uint8_t kResB = 0x90;

host::Semaphore rounds_done(0, 1);
// Every hand-over of a round trip, request and reply, from the send to the
// handler that takes it.
bench::HandOverWatch watch;

struct Obj {
    ConnLayer cl;
    void* server;  // A: the proxy of B
    int left;
};

OocWord MessageInA(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    watch.Taken();
    auto* a = static_cast<Obj*>(o);
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    if (--a->left == 0) {
        rounds_done.post();
        return 0;
    }
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    m[1] = 1;
    watch.Signalled();
    ConnLayer_SendRequest(a->server, a, m);
    return 0;
}

OocWord MessageInB(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    watch.Taken();
    auto* p = ooc_as<std::uint8_t>(a2);
    p[1] = 2;
    watch.Signalled();
    ConnLayer_SendResponse(ooc_as<void>(a1), o, p);
    return 0;
}

const OocEvent kEventsA[] = {{CL_MESSAGE_IN, MessageInA}, {0, nullptr}};
const OocEvent kEventsB[] = {{CL_MESSAGE_IN, MessageInB}, {0, nullptr}};
const OocClass ClassA = {&ClassA, &ConnLayer_Class, kEventsA, 1, sizeof(Obj), "BenchA"};
const OocClass ClassB = {&ClassB, &ConnLayer_Class, kEventsB, 1, sizeof(Obj), "BenchB"};

Obj a{&ClassA, 0, 0, COMMMGR_NOT_REGISTERED_INDEX, nullptr, 0};
Obj b{&ClassB, 0, 0, COMMMGR_NOT_REGISTERED_INDEX, nullptr, 0};
// The pair with the message spy.
Obj c{&ClassA, 0, 0, COMMMGR_NOT_REGISTERED_INDEX, nullptr, 0};
Obj d{&ClassB, 0, 0, COMMMGR_NOT_REGISTERED_INDEX, nullptr, 0};
constexpr os_task_id kZ = 4;
constexpr os_task_id kW = 5;
constexpr std::uint8_t kResD = 0x92;

CM_ComMgrDyn dyn_x, dyn_y;
CM_ComMgrRecord rec_x[4], rec_y[4];
const CM_StartEntry kStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstX = {&dyn_x, rec_x, kStart, nullptr, "CM_BX", 4, 0, 2};
const CM_ComMgrInstance kInstY = {&dyn_y, rec_y, kStart, nullptr, "CM_BY", 4, 0, 3};
const CM_TaskLoopConfig kLoopX = {&kInstX, nullptr, 0, nullptr, nullptr, nullptr};
const CM_TaskLoopConfig kLoopY = {&kInstY, nullptr, 0, nullptr, nullptr, nullptr};
CM_ComMgrDyn dyn_z, dyn_w;
CM_ComMgrRecord rec_z[4], rec_w[4];
const CM_ComMgrInstance kInstZ = {&dyn_z, rec_z, kStart, nullptr, "CM_BZ", 4, 0, 4};
const CM_ComMgrInstance kInstW = {&dyn_w, rec_w, kStart, nullptr, "CM_BW", 4, 0, 5};
const CM_TaskLoopConfig kLoopZ = {&kInstZ, nullptr, 0, nullptr, nullptr, mon_msg_spy};
const CM_TaskLoopConfig kLoopW = {&kInstW, nullptr, 0, nullptr, nullptr, mon_msg_spy};

std::uint8_t routes[64];

void task_x() {
    CM_TaskLoop_Init(kLoopX);
    CM_ComMgr_Register(&a, 0x21, 0x91);
    CM_ComMgr_SetReady(&a);
    for (;;) {
        const SimWord w = os_msg_receive();
        if (w == bench::kRequestWord) {
            if (!a.server) a.server = CM_ComMgr_FindServer(kResB);
            a.left = kRounds;
            std::uint8_t* m = CM_KMFMes_Alloc(4);
            m[1] = 1;
            watch.Signalled();
            ConnLayer_SendRequest(a.server, &a, m);
        }
        CM_TaskLoop_Handle(kLoopX, w);
    }
}

void task_y() {
    CM_TaskLoop_Init(kLoopY);
    CM_ComMgr_Register(&b, 0x31, kResB);
    CM_ComMgr_SetReady(&b);
    for (;;) CM_TaskLoop_Handle(kLoopY, os_msg_receive());
}

void task_z() {
    CM_TaskLoop_Init(kLoopZ);
    CM_ComMgr_Register(&c, 0x22, 0x93);
    CM_ComMgr_SetReady(&c);
    for (;;) {
        const SimWord w = os_msg_receive();
        if (w == bench::kRequestWord) {
            if (!c.server) c.server = CM_ComMgr_FindServer(kResD);
            c.left = kRounds;
            std::uint8_t* m = CM_KMFMes_Alloc(4);
            m[1] = 1;
            watch.Signalled();
            ConnLayer_SendRequest(c.server, &c, m);
        }
        CM_TaskLoop_Handle(kLoopZ, w);
    }
}

void task_w() {
    CM_TaskLoop_Init(kLoopW);
    CM_ComMgr_Register(&d, 0x32, kResD);
    CM_ComMgr_SetReady(&d);
    for (;;) CM_TaskLoop_Handle(kLoopW, os_msg_receive());
}

// The trace as a phone runs it without a tool: components off but the
// spy's header kinds (components 3 to 9 in the point bitmap), output to
// media 1.
void MonitorSpyConfigure() {
    mon_trace_start(true);
    mon_trace_config* live = mon_trace_config_live();
    live->point_map[0] = 0x1F;  // components 3 to 7
    live->point_map[1] = 0xC0;  // components 8 and 9
    live->flags = MON_POINT_MAP;
    live->checksum = mon_config_checksum(live, 152);
    mon_spy_masks_update();
}

void idle_entry() {
    for (std::uint8_t& r : routes) r = ZN_TASK_NONE;
    routes[2] = kX;
    routes[3] = kY;
    routes[0x21] = kX;
    routes[0x31] = kY;
    routes[4] = kZ;
    routes[5] = kW;
    routes[0x22] = kZ;
    routes[0x32] = kW;
    zn_object_table_use(routes, sizeof routes);
    zn_init();
    bench::RequestInterruptInstall();
    os_task_resume(kY);
    os_task_resume(kX);
    os_task_resume(kW);
    os_task_resume(kZ);
    os_idle_loop();
}

void StartKernelOnce() {
    bench::StartKernelOnce(65536, 16, [](bench::KernelTables& t) {
        t.task(kX, "BENCH_X", task_x, 10);
        t.task(kY, "BENCH_Y", task_y, 10);
        t.task(kZ, "BENCH_Z", task_z, 10);
        t.task(kW, "BENCH_W", task_w, 10);
        t.task(OS_IDLE_TASK, "OS_IDLE_TASK", idle_entry, 255);
    });
}

void BM_RequestReplyBetweenTwoTasks(benchmark::State& state) {
    StartKernelOnce();
    watch.Clear();
    for (auto _ : state) {
        bench::Request(kX);
        rounds_done.wait();
    }
    state.SetItemsProcessed(state.iterations() * kRounds);
    state.SetLabel("items = round trips; ratio against two hand-overs of BM_PlainBinarySemaphoreHandOver");
    watch.Report(state);
}
BENCHMARK(BM_RequestReplyBetweenTwoTasks)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same round trips with the message spy in both tasks: read against the
// pair above.
void BM_RequestReplyWithMessageSpy(benchmark::State& state) {
    StartKernelOnce();
    MonitorSpyConfigure();
    watch.Clear();
    for (auto _ : state) {
        bench::Request(kZ);
        rounds_done.wait();
    }
    state.SetItemsProcessed(state.iterations() * kRounds);
    state.SetLabel("items = round trips; ratio against BM_RequestReplyBetweenTwoTasks");
    watch.Report(state);
}
BENCHMARK(BM_RequestReplyWithMessageSpy)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bare baseline: two host threads handing over through C++20 binary
// semaphores; a round trip is two of its hand-overs.
void BM_PlainBinarySemaphoreHandOver(benchmark::State& state) { bench::PlainBinarySemaphoreHandOver(state, kRounds); }
BENCHMARK(BM_PlainBinarySemaphoreHandOver)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Synchronous sends: a handler found two class levels up ----

OocWord Count(void*, std::uint16_t, OocWord a1, OocWord, OocWord) { return a1 + 1; }
const OocEvent kBaseEvents[] = {{0x7001, Count}, {0, nullptr}};
const OocEvent kMidEvents[] = {{0x7002, Count}, {0x7003, Count}, {0, nullptr}};
const OocEvent kLeafEvents[] = {{0x7004, Count}, {0x7005, Count}, {OOC_DEFAULT, Count}, {0, nullptr}};
const OocClass Base = {&Base, &Object_Class, kBaseEvents, 1, sizeof(OocObject), "Base"};
const OocClass Mid = {&Mid, &Base, kMidEvents, 2, sizeof(OocObject), "Mid"};
const OocClass Leaf = {&Leaf, &Mid, kLeafEvents, 3, sizeof(OocObject), "Leaf"};

void BM_SynchronousEventSend(benchmark::State& state) {
    OocObject obj{&Leaf};
    OocWord v = 0;
    for (auto _ : state) {
        v = ooc_send1(&obj, 0x7001, v);
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items = sends");
}
BENCHMARK(BM_SynchronousEventSend);

}  // namespace
