// Hand-over rates between two runtime tasks: mailbox write to read, and the
// exclusive semaphore hand-over (ping-pong), beside the plain baseline of two
// threads on C++20 binary semaphores.
#include <benchmark/benchmark.h>

#include <mutex>

#include "SimOS.h"
#include "SimulationStart.h"
#include "bench_baseline.h"

namespace {

constexpr SimWord kRounds = 1000;  // ping-pong rounds per benchmark iteration

void StartOnce() {
    static std::once_flag once;
    std::call_once(once, [] { SimStartupRun(); });
}

SimWord ReadForever(SimHandle mbox) {
    SimWord value = 0;
    OSMboxRead(mbox, KAVO_FOREVER, &value, nullptr, nullptr, nullptr, nullptr, nullptr);
    return value;
}

// The benchmark thread asks the "ping" task for a number of rounds through
// `control` and waits for the answer on `done`.
struct Pair {
    SimHandle control = 0;
    SimHandle done = 0;
    SimHandle ping = 0;  // mailbox or semaphore towards the pong task
    SimHandle pong = 0;  // mailbox or semaphore back to the ping task
};

void MboxPing(SimWord parameter) {
    const auto* p = reinterpret_cast<const Pair*>(parameter);
    for (;;) {
        const SimWord rounds = ReadForever(p->control);
        for (SimWord i = 0; i < rounds; ++i) {
            OSMboxWrite(p->ping, 1000 + i, 0, 0);
            ReadForever(p->pong);
        }
        OSMboxWrite(p->done, 1000, 0, 0);
    }
}

void MboxPong(SimWord parameter) {
    const auto* p = reinterpret_cast<const Pair*>(parameter);
    for (;;) OSMboxWrite(p->pong, ReadForever(p->ping), 0, 0);
}

void SemPing(SimWord parameter) {
    const auto* p = reinterpret_cast<const Pair*>(parameter);
    for (;;) {
        const SimWord rounds = ReadForever(p->control);
        for (SimWord i = 0; i < rounds; ++i) {
            OSSemSignalExclSync(p->ping, 1);
            OSSemWaitExclSync(p->pong, KAVO_FOREVER);
        }
        OSMboxWrite(p->done, 1000, 0, 0);
    }
}

void SemPong(SimWord parameter) {
    const auto* p = reinterpret_cast<const Pair*>(parameter);
    for (;;) {
        OSSemWaitExclSync(p->ping, KAVO_FOREVER);
        OSSemSignalExclSync(p->pong, 1);
    }
}

// Runtime objects are never freed: each pair is made once per process.
const Pair& MailboxPair() {
    static const Pair* pair = [] {
        StartOnce();
        auto* p = new Pair;
        OSMboxCreate("bench_control", MBOX_TYPE_FIFO, &p->control);
        OSMboxCreate("bench_done", MBOX_TYPE_FIFO, &p->done);
        OSMboxCreate("bench_ping", MBOX_TYPE_FIFO, &p->ping);
        OSMboxCreate("bench_pong", MBOX_TYPE_FIFO, &p->pong);
        SimHandle task = 0;
        OSTaskCreateWithParameter("bench_mbox_ping", &MboxPing, 4, 4096, TASK_STATUS_READY,
                                  reinterpret_cast<SimWord>(p), &task);
        OSTaskCreateWithParameter("bench_mbox_pong", &MboxPong, 4, 4096, TASK_STATUS_READY,
                                  reinterpret_cast<SimWord>(p), &task);
        return p;
    }();
    return *pair;
}

const Pair& SemaphorePair() {
    static const Pair* pair = [] {
        StartOnce();
        auto* p = new Pair;
        OSMboxCreate("bench_sem_control", MBOX_TYPE_FIFO, &p->control);
        OSMboxCreate("bench_sem_done", MBOX_TYPE_FIFO, &p->done);
        OSSemCreate("bench_sem_ping", SEM_TYPE_EXCL, &p->ping);
        OSSemCreate("bench_sem_pong", SEM_TYPE_EXCL, &p->pong);
        // Created free: take them, so that every wait needs a hand-over.
        OSSemWaitExclSync(p->ping, 0);
        OSSemWaitExclSync(p->pong, 0);
        SimHandle task = 0;
        OSTaskCreateWithParameter("bench_sem_ping", &SemPing, 4, 4096, TASK_STATUS_READY,
                                  reinterpret_cast<SimWord>(p), &task);
        OSTaskCreateWithParameter("bench_sem_pong", &SemPong, 4, 4096, TASK_STATUS_READY,
                                  reinterpret_cast<SimWord>(p), &task);
        return p;
    }();
    return *pair;
}

void RunRounds(benchmark::State& state, const Pair& pair) {
    for (auto _ : state) {
        OSMboxWrite(pair.control, kRounds, 0, 0);
        ReadForever(pair.done);
    }
    // Two hand-overs per round: there and back.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRounds * 2));
}

void BM_MailboxHandOver(benchmark::State& state) { RunRounds(state, MailboxPair()); }
void BM_ExclSemaphoreHandOver(benchmark::State& state) { RunRounds(state, SemaphorePair()); }

BENCHMARK(BM_MailboxHandOver)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExclSemaphoreHandOver)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PlainBinarySemaphoreHandOver(benchmark::State& state) {
    bench::PlainBinarySemaphoreHandOver(state, static_cast<int>(kRounds));
}
BENCHMARK(BM_PlainBinarySemaphoreHandOver)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
