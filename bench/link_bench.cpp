// YBUS frames injected from outside the phone and delivered to a phone
// object (the accessory interface's injection, the YBUS driver and medium,
// the router), beside the same count of the same link messages sent with
// zn_send inside the phone: the second is the peer of the first, read as a
// ratio of the two items-per-second figures of one run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "bench_kernel_tables.h"
#include "kavo_ybus_rx.h"
#include "kmf_msg.h"
#include "tasks.h"
#include "ybus_drv.h"
#include "ybus_media.h"
#include "zn.h"

namespace {

constexpr os_task_id kZnTask = 12;
constexpr os_task_id kReceiverTask = 13;  // hosts object 0x09 in the phone's table
constexpr os_task_id kSenderTask = 14;
constexpr std::uint8_t kObject = 0x09;
constexpr int kMessages = 50;  // per iteration
constexpr unsigned kPayload = 24;
// The injected frames ask for no acknowledgement, so the injecting side
// paces itself as such a peer must: at most a few frames in flight, which
// the phone's 256-byte receive ring always holds. A frame the ring still had
// no room for (the YBUS task starved for longer than the wait) is lost; a
// batch short after kResendAfterMs has its missing frames sent again
// (counted); after the bound it is an error.
constexpr long kFramesInFlight = 4;
constexpr auto kPaceWait = std::chrono::seconds(2);
constexpr std::uint32_t kResendAfterMs = 2000;
constexpr std::uint32_t kArrivalBoundMs = 60000;

host::Semaphore g_arrived(0, 1);
std::atomic<long> g_received{0};
std::atomic<long> g_expected{0};
std::atomic<long> g_sent{0};  // frames injected, counted as g_received is

void Receiver() {
    for (;;) {
        kmf_block_free(reinterpret_cast<std::uint8_t*>(os_msg_receive()));
        if (g_received.fetch_add(1) + 1 == g_expected.load()) g_arrived.post();
    }
}

// The link message a frame carries: receiver object 0x09, sender object 1,
// then the payload.
void Fill(std::uint8_t* m) {
    m[0] = ZN_MEDIA_YBUS;
    m[1] = 0x00;
    m[2] = 0x0C;
    m[3] = 0x77;
    zn_length_set(m, kPayload);
    m[6] = kObject;
    m[7] = 0x01;
    for (unsigned i = 2; i < kPayload; ++i) m[6 + i] = static_cast<std::uint8_t>(i);
}

void Sender() {
    for (;;) {
        os_msg_receive();  // the request
        for (int i = 0; i < kMessages; ++i) {
            std::uint8_t* m = kmf_block_alloc(6 + kPayload, true);
            Fill(m);
            if (zn_send(m) != ZN_OK) kmf_block_free(m);
        }
    }
}

void Idle() {
    os_task_resume(OS_TASK_ID_YBUS);
    os_task_resume(kZnTask);
    zn_init();
    bench::RequestInterruptInstall();
    os_task_resume(kReceiverTask);
    os_task_resume(kSenderTask);
    os_idle_loop();
}

void StartKernelOnce() {
    bench::StartKernelOnce(65536, 64, [](bench::KernelTables& t) {
        t.task(OS_TASK_ID_YBUS, "YBUS_TASK", YBUS_TASK_entry, 25);
        t.task(kZnTask, "ZN_TASK", ZN_TASK_entry, 20);
        t.task(kReceiverTask, "MONITOR_TASK", Receiver, 55);
        t.task(kSenderTask, "BENCH_SENDER", Sender, 60);
        t.task(OS_IDLE_TASK, "OS_IDLE_TASK", Idle, 255);
        for (os_timer_id id = YBUS_TX_ACK_TIMER; id <= YBUS_DEACTIVATE_TIMER; ++id) {
            t.timer(id) = {1, OS_TASK_ID_YBUS, {0, 0}, OS_TIMER_MSG_BASE + id};
        }
        for (os_timer_id id = 56; id <= 65; ++id) t.timer(id) = {1, kZnTask, {0, 0}, OS_TIMER_MSG_BASE + id};
    });
    // Media control activates the medium at start; frames go in after that.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(kArrivalBoundMs);
    while (!ybus_media_state_get().active && std::chrono::steady_clock::now() < bound) std::this_thread::yield();
}

bool DeliverFrames(benchmark::State& state, long count) {
    std::vector<std::uint8_t> frame(6 + kPayload + 2);
    for (long i = 0; i < count; ++i) {
        const auto bound = std::chrono::steady_clock::now() + kPaceWait;
        while (g_sent.load() - g_received.load() >= kFramesInFlight && std::chrono::steady_clock::now() < bound) {
            std::this_thread::yield();
        }
        g_sent.fetch_add(1);
        Fill(frame.data());
        frame[4] = 0;
        frame[5] = kPayload;
        if (!kavo_ybus_rx_deliver(0, frame.data())) {
            state.SkipWithError("the phone took no frame");
            return false;
        }
    }
    return true;
}

// Waits for the batch the receiver expects, within the bound; `resend`, when
// given, sends the batch's missing messages again whenever it stalls and
// counts them.
bool BatchArrived(benchmark::State& state, long* resent = nullptr) {
    for (std::uint32_t waited = 0; g_received.load() < g_expected.load(); waited += kResendAfterMs) {
        if (waited >= kArrivalBoundMs) {
            state.SkipWithError("a batch of messages did not arrive");
            return false;
        }
        if (g_arrived.wait(kResendAfterMs) || !resent) continue;
        const long missing = g_expected.load() - g_received.load();
        if (missing <= 0) break;
        *resent += missing;
        g_sent.store(g_received.load());  // the lost frames are in flight no more
        if (!DeliverFrames(state, missing)) return false;
    }
    return true;
}

void BM_InjectedYbusFramesDelivered(benchmark::State& state) {
    StartKernelOnce();
    if (!ybus_media_state_get().active) {
        state.SkipWithError("the medium did not become active");
        return;
    }
    long resent = 0;
    for (auto _ : state) {
        g_expected.store(g_received.load() + kMessages);
        g_sent.store(g_received.load());
        if (!DeliverFrames(state, kMessages) || !BatchArrived(state, &resent)) return;
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.counters["frames_resent"] = static_cast<double>(resent);
    state.SetLabel("items = messages delivered");
}
BENCHMARK(BM_InjectedYbusFramesDelivered)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZnSendOfTheSameMessages(benchmark::State& state) {
    StartKernelOnce();
    for (auto _ : state) {
        g_expected.store(g_received.load() + kMessages);
        bench::Request(kSenderTask);
        if (!BatchArrived(state)) return;
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.SetLabel("items = messages delivered (peer)");
}
BENCHMARK(BM_ZnSendOfTheSameMessages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
