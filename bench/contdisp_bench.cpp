// The content dispatcher: dispatches per second from a producer in the UI
// task through the dispatcher in the CORE_LO task to a subscriber in the UI
// task, whose verdict travels back the same way to the producer (four
// hand-overs between the tasks, a content source made, parked and taken
// back, the offer unpacked), beside a bare framework request and reply
// between the same two tasks (two hand-overs) in the same run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>

#include "bench_kernel_tables.h"
#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "cont_disp.h"
#include "host/sync.h"
#include "os.h"
#include "rzx_mem_ujx.h"
#include "zn.h"

namespace {

constexpr os_task_id kUi = 28;
constexpr os_task_id kCoreLo = 18;
constexpr int kRounds = 500;  // dispatches or round trips per iteration
// The echo object is registered under this resource. ProducerIn knows its replies by the same
// value in the high byte of the message key.
constexpr std::uint8_t kEchoResource = 0x95;
constexpr std::uint16_t kEchoObject = 0x3B, kProducerObject = 0x121, kSubscriberObject = 0x122;
constexpr SimWord kEchoWord = 7;
constexpr char kType[] = "application/x-bench";
constexpr std::uint32_t kContentSize = 256;

// Starts at zero and is posted once per iteration, after the last round or on a failed start,
// which is what Run waits for.
host::Semaphore rounds_done(0, 1);
std::atomic<bool> failed{false};  // a dispatch not taken by the subscriber

// The connection layer comes first, so a pointer to an Obj also serves as a pointer to its
// ConnLayer. All three objects have this type, but only the producer uses echo and left.
struct Obj {
    ConnLayer cl;
    void* echo;  // the producer's proxy of the echo object
    int left;
};

// An accepted request takes the data over. Only when it is refused does the block still belong to
// this function, which then frees it.
bool SendDispatch(Obj* p) {
    auto* data = static_cast<std::uint8_t*>(RZ_Mem_Malloc(kContentSize));
    if (!data) return false;
    std::memset(data, 'x', kContentSize);
    if (ContDisp_DispatchReq(p, 1, kType, nullptr, 0, 0, nullptr, kContentSize, data, nullptr, 0, 0)) return true;
    RZ_Mem_Free(data);
    return false;
}

// Takes the answers of both benchmarks and starts the next round from each, so one request is
// under way at a time. With left at 500, the 500th answer brings it to 0 and wakes Run instead of
// sending again.
OocWord ProducerIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = static_cast<Obj*>(o);
    const auto key = static_cast<std::uint16_t>(a3);
    ContDispStatusMsg verdict{};
    if (key == CONTDISP_DISPATCH_RESP &&
        (!ContDisp_UnpackStatusMsg(ooc_as<std::uint8_t>(a2), &verdict) || verdict.status != CONT_DISP_SUCCESS))
        failed.store(true);
    // The verdict has to be unpacked before this point, as it is read from the message freed here.
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    // Other messages are freed but not counted as rounds. A key such as 0x9502 passes, since its
    // high byte is 0x95.
    if (key != CONTDISP_DISPATCH_RESP && key >> 8 != kEchoResource) return 0;
    if (--p->left <= 0) {
        rounds_done.post();
        return 0;
    }
    if (key == CONTDISP_DISPATCH_RESP) {
        SendDispatch(p);
    } else {
        std::uint8_t* m = CM_KMFMes_Alloc(4);
        m[1] = 1;
        ConnLayer_SendRequest(p->echo, p, m);
    }
    return 0;
}

OocWord SubscriberIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    if (static_cast<std::uint16_t>(a3) == CONTDISP_DISPATCH_IND) {
        ContDispDispatchInd* ind = ContDisp_UnpackDispatchInd(p);
        if (ind) {
            // The key tells the dispatcher which dispatch the verdict belongs to. It is read from
            // the unpacked indication, so that may be freed only afterwards.
            ContDisp_DispatchResp(o, ind->key, CONT_DISP_SUCCESS);
            ContDisp_FreeDispatchInd(ind);
        }
    }
    CM_KMFMes_Free(p);
    return 0;
}

// The request's own buffer goes back as the reply, so nothing is allocated or freed here.
// ProducerIn frees it, which leaves one allocation and one release per round trip.
OocWord EchoIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    p[1] = 2;
    ConnLayer_SendResponse(ooc_as<void>(a1), o, p);
    return 0;
}

const OocEvent kProducerEvents[] = {{CL_MESSAGE_IN, ProducerIn}, {0, nullptr}};
const OocEvent kSubscriberEvents[] = {{CL_MESSAGE_IN, SubscriberIn}, {0, nullptr}};
const OocEvent kEchoEvents[] = {{CL_MESSAGE_IN, EchoIn}, {0, nullptr}};
const OocClass ProducerClass = {&ProducerClass, &ConnLayer_Class, kProducerEvents, 1, sizeof(Obj), "BenchProducer"};
const OocClass SubscriberClass = {&SubscriberClass, &ConnLayer_Class, kSubscriberEvents, 1, sizeof(Obj),
                                  "BenchSubscriber"};
const OocClass EchoClass = {&EchoClass, &ConnLayer_Class, kEchoEvents, 1, sizeof(Obj), "BenchEcho"};

Obj producer{&ProducerClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX, nullptr, 0};
Obj subscriber{&SubscriberClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX, nullptr, 0};
Obj echo{&EchoClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX, nullptr, 0};

CM_ComMgrDyn dyn_ui, dyn_lo;
CM_ComMgrRecord rec_ui[6], rec_lo[6];
const CM_StartEntry kStart[] = {{0, 0, nullptr}};
// The 6 must match the length of the record arrays. The closing 2 and 3 are the entries of routes
// that idle_entry points at the UI and CORE_LO tasks.
const CM_ComMgrInstance kInstUi = {&dyn_ui, rec_ui, kStart, nullptr, "CM_UI", 6, 0, 2};
const CM_ComMgrInstance kInstLo = {&dyn_lo, rec_lo, kStart, nullptr, "CM_CORE_LO", 6, 0, 3};
const CM_TaskLoopConfig kLoopUi = {&kInstUi, nullptr, 0, nullptr, nullptr, nullptr};
const CM_TaskLoopConfig kLoopLo = {&kInstLo, nullptr, 0, nullptr, nullptr, nullptr};

// Indexed by object id, so it must be longer than the highest id in use; kSubscriberObject is
// 0x122.
std::uint8_t routes[0x200];
std::atomic<SimWord> next_run{0};

void ui_task() {
    CM_TaskLoop_Init(kLoopUi);
    CM_ComMgr_Register(&producer, kProducerObject, 0);
    CM_ComMgr_SetReady(&producer);
    CM_ComMgr_Register(&subscriber, kSubscriberObject, 0);
    CM_ComMgr_SetReady(&subscriber);
    bool subscribed = false;
    for (;;) {
        const SimWord w = os_msg_receive();
        if (w == bench::kRequestWord) {
            // Subscribing and finding the echo need objects that the CORE_LO task creates in its
            // own start, so both wait for the first request. A refused subscription is tried again
            // at the next one.
            if (!subscribed) {
                subscribed = ContDisp_SubscribeReq(1, &subscriber, kType, nullptr, 0);
                producer.echo = CM_ComMgr_FindServer(kEchoResource);
            }
            producer.left = kRounds;
            // Only the first message of an iteration is sent from here; ProducerIn sends the
            // others as the answers arrive.
            if (next_run.load() == kEchoWord) {
                std::uint8_t* m = CM_KMFMes_Alloc(4);
                m[1] = 1;
                ConnLayer_SendRequest(producer.echo, &producer, m);
            } else if (!subscribed || !SendDispatch(&producer)) {
                // No answer will come after a failed start, so the semaphore is posted here.
                // Otherwise Run would wait for ever.
                failed.store(true);
                rounds_done.post();
            }
        }
        CM_TaskLoop_Handle(kLoopUi, w);
    }
}

void core_lo_task() {
    CM_TaskLoop_Init(kLoopLo);
    // As the start-up group would: created, then ready.
    ContDisp_Create(CONTDISP_SERVER_OBJECT);
    CM_ComMgr_SetReady(ContDisp_Instance());
    CM_ComMgr_Register(&echo, kEchoObject, kEchoResource);
    CM_ComMgr_SetReady(&echo);
    for (;;) CM_TaskLoop_Handle(kLoopLo, os_msg_receive());
}

// Fills the routing table and sets up the messaging before it resumes the two tasks, because they
// register objects and send messages as soon as they run. Ids without an entry stay at
// ZN_TASK_NONE.
void idle_entry() {
    for (std::uint8_t& r : routes) r = ZN_TASK_NONE;
    routes[2] = kUi;
    routes[3] = kCoreLo;
    routes[kProducerObject] = kUi;
    routes[kSubscriberObject] = kUi;
    routes[CONTDISP_SERVER_OBJECT] = kCoreLo;
    routes[kEchoObject] = kCoreLo;
    zn_object_table_use(routes, sizeof routes);
    zn_init();
    bench::RequestInterruptInstall();
    os_task_resume(kCoreLo);
    os_task_resume(kUi);
    os_idle_loop();
}

void StartKernelOnce() {
    bench::StartKernelOnce(65536, 16, [](bench::KernelTables& t) {
        t.task(kUi, "UI_TASK", ui_task, 10);
        t.task(kCoreLo, "CORE_LO_TASK", core_lo_task, 10);
        t.task(OS_IDLE_TASK, "OS_IDLE_TASK", idle_entry, 255);
    });
}

void Run(benchmark::State& state, SimWord which) {
    StartKernelOnce();
    // Stored before the request is made, so the UI task finds the right kind of round when the
    // request word reaches it.
    next_run.store(which);
    for (auto _ : state) {
        bench::Request(kUi);
        rounds_done.wait();
        if (failed.load()) {
            state.SkipWithError("the dispatcher took no dispatch");
            break;
        }
    }
    // Each iteration stands for 500 rounds, so 4 iterations count as 2000 items.
    state.SetItemsProcessed(state.iterations() * kRounds);
}

void BM_DispatchUiToSubscriberThroughCoreLo(benchmark::State& state) {
    Run(state, 0);
    state.SetLabel("items = dispatches with their verdicts; ratio against BM_FrameworkRequestReplyUiCoreLo");
}
// The work is done in the kernel's tasks while the benchmark's thread waits, so that thread's CPU
// time would miss it. Real time is measured instead.
BENCHMARK(BM_DispatchUiToSubscriberThroughCoreLo)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameworkRequestReplyUiCoreLo(benchmark::State& state) {
    Run(state, kEchoWord);
    state.SetLabel("items = bare request/reply round trips between the same tasks");
}
BENCHMARK(BM_FrameworkRequestReplyUiCoreLo)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
