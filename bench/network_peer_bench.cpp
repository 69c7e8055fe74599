// A request and its answer through the network peer: the router's write of
// "PORT_CR_OUT" into the peer's output handler, the peer's thread, and the
// answer's write of "PORT_CR_IN" into the router's interrupt handler, which
// wakes the waiting router thread (median and 99th percentile). Beside it,
// in the same run, the bare hand-over it stands on: a post through a runtime
// mailbox to another host thread and its post back. Read the peer's figures
// as ratios against the mailbox's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "KavoNWMessage.h"
#include "NetworkPeer.h"
#include "SimOS.h"
#include "router_side.h"

namespace {

using Clock = std::chrono::steady_clock;

void Report(benchmark::State& state, std::vector<double>& us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.SetItemsProcessed(static_cast<std::int64_t>(us.size()));
    state.SetLabel("items = round trips");
}

void BM_PeerRequestAnswer(benchmark::State& state) {
    router_side::ports();
    router_side::inbox_clear();
    NetworkPeer peer;
    if (!peer.Start(router_side::ports().toMobile)) {
        state.SkipWithError("the peer does not start");
        return;
    }
    router_side::send(router_side::registration(1, "123456"));
    if (!router_side::inbox_wait(1, 30000)) {
        state.SkipWithError("no registration");
        return;
    }
    const router_side::Bytes suspend = router_side::request(KAVO_NW_MODULE_RM, RM_NW_CS_SUSPEND, 1);
    std::vector<double> us;
    for (auto _ : state) {
        router_side::inbox_clear();
        const Clock::time_point start = Clock::now();
        router_side::send(suspend);
        if (!router_side::inbox_wait(1, 30000)) {
            state.SkipWithError("no answer");
            break;
        }
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    peer.Stop();
    Report(state, us);
}
BENCHMARK(BM_PeerRequestAnswer)->UseRealTime()->Unit(benchmark::kMicrosecond);

SimWord ReadForever(SimHandle mbox) {
    SimWord value = 0;
    OSMboxRead(mbox, KAVO_FOREVER, &value, nullptr, nullptr, nullptr, nullptr, nullptr);
    return value;
}

void BM_BareMailboxPostAndBack(benchmark::State& state) {
    // Runtime objects live until the process ends: made once.
    static SimHandle there = 0;
    static SimHandle back = 0;
    if (there == 0) {
        OSMboxCreate("bench_peer_there", MBOX_TYPE_FIFO, &there);
        OSMboxCreate("bench_peer_back", MBOX_TYPE_FIFO, &back);
    }
    constexpr SimWord kStop = 1;
    std::thread partner([] {
        for (;;) {
            const SimWord v = ReadForever(there);
            OSMboxWrite(back, v, 0, 0);
            if (v == kStop) return;
        }
    });
    std::vector<double> us;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        OSMboxWrite(there, 1000, 0, 0);
        ReadForever(back);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    OSMboxWrite(there, kStop, 0, 0);
    ReadForever(back);
    partner.join();
    Report(state, us);
}
BENCHMARK(BM_BareMailboxPostAndBack)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
