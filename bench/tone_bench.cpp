// A key tone on the booted phone: from the idle editor's request (a
// TonePlayReq of tone 8, type 24, the key '5') sent by a client object on
// the RPC task to resource 0x1F, through the tone server, its note object,
// the tune player and the audio server, to the first note the PC's tone
// player is given (SimTonePlayerPlay with a volume above 0); each round
// then lets the key go (the release's continue request) and waits until the
// tune has closed the PC's output. Beside it, in the same run, a bare KMF
// request and answer between the same two tasks (the status request of
// resource 0x1F, answered by the tone server). Both as the median and the
// 99th percentile of 200 rounds (20 in the smoke run), and the ratio of the
// medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_boot_folders.h"
#include "SimDevice.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "host/sync.h"
#include "kavo_rpc.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "srvtone.h"
#include "srvtone_tuneplayer.h"

namespace {

using Clock = std::chrono::steady_clock;
int g_rounds = 200;  // 20 in the smoke run
constexpr std::uint32_t kLimitMs = 60000;

// The memory kind of output: nothing leaves the process.
void PrepareFolders() { bench_boot::PrepareFolders("tonebench", "[UI]\nUIUseNative=OFF\n[Sound]\nOutput=memory\n"); }

// ---- What the tune player tells the PC (audio task) ----

host::Semaphore g_played(0, 1);  // the first note of a round
host::Semaphore g_closed(0, 1);  // the output's close
std::atomic<bool> g_waiting_note{false};

void PlayHook(int volume, int) {
    if (volume > 0 && g_waiting_note.exchange(false)) g_played.post();
    if (volume < 0) g_closed.post();
}

// ---- The client object on the RPC task ----

struct Client {
    ConnLayer cl;
};
Client g_client;
host::Semaphore g_answered(0, 1);

OocWord ClientIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const bool status = kmf_payload_available(p) >= 2 && p[1] == TONE_STATUS_RESP;
    CM_KMFMes_Free(p);
    if (status) g_answered.post();
    return 0;
}
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(Client), "ToneBenchClient"};

std::uint16_t ClientCreate(KavoNOS_RPCMsg*) {
    ooc_new(&kClientClass, &g_client, 0, 0);
    if (!CM_ComMgr_Register(&g_client, 0, 0)) return 0;
    CM_ComMgr_SetReady(&g_client);
    return 1;
}

// The idle editor's key tone request: the press (the key) or the release (255).
std::uint16_t KeyTone(KavoNOS_RPCMsg* message) {
    const TonePlayReq r{0, 8, 24, 0, 0, SRVTONE_VOLUME_DEFAULT, 0, 0,
                        static_cast<std::uint8_t>(message->argument1), 0, nullptr};
    std::uint8_t* m = srvtone_kmf_tone_play_req_pack(&r);
    return m && CM_ComMgr_SendToResource(SRVTONE_RESOURCE, &g_client, m) == 0 ? 1 : 0;
}

std::uint16_t StatusAsk(KavoNOS_RPCMsg*) {
    std::uint8_t* m = srvtone_kmf_tone_status_req_pack(0x31);
    return m && CM_ComMgr_SendToResource(SRVTONE_RESOURCE, &g_client, m) == 0 ? 1 : 0;
}

bool Boot() {
    SimDeviceInitialize();
    SimDevicePowerOn();
    const Clock::time_point start = Clock::now();
    while (DeviceStateGet() != SIM_DEVICE_RUNNING) {
        if (Clock::now() - start > std::chrono::seconds(120)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    srvtone_tuneplayer_play_hook_set(PlayHook);
    // The tone server answers once it runs: the first status answer.
    if (KavoNOS_RPC(ClientCreate, 0, 0, 0) != 1) return false;
    while (Clock::now() - start < std::chrono::seconds(120)) {
        KavoNOS_RPC(StatusAsk, 0, 0, 0);
        if (g_answered.wait(200)) return true;
    }
    return false;
}

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const std::size_t at = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(at, v.size() - 1)];
}

void BM_KeyToneToFirstNote(benchmark::State& state) {
    static const bool booted = Boot();
    if (!booted) {
        state.SkipWithError("the phone did not boot, or its tone server did not answer");
        return;
    }
    std::vector<double> tone, kmf;
    for (auto _ : state) {
        tone.clear();
        kmf.clear();
        for (int i = 0; i < g_rounds; ++i) {
            g_waiting_note.store(true);
            const Clock::time_point t0 = Clock::now();
            KavoNOS_RPC(KeyTone, '5', 0, 0);
            if (!g_played.wait(kLimitMs)) {
                state.SkipWithError("a key tone reached no note of the PC's tone player");
                return;
            }
            tone.push_back(Micros(Clock::now() - t0));
            KavoNOS_RPC(KeyTone, 255, 0, 0);
            if (!g_closed.wait(kLimitMs)) {
                state.SkipWithError("a released key tone did not close the PC's output");
                return;
            }
            const Clock::time_point k0 = Clock::now();
            KavoNOS_RPC(StatusAsk, 0, 0, 0);
            if (!g_answered.wait(kLimitMs)) {
                state.SkipWithError("the tone server did not answer the status request");
                return;
            }
            kmf.push_back(Micros(Clock::now() - k0));
        }
    }
    const double tone_median = Quantile(tone, 0.5), kmf_median = Quantile(kmf, 0.5);
    state.counters["tone_median_us"] = tone_median;
    state.counters["tone_p99_us"] = Quantile(tone, 0.99);
    state.counters["kmf_median_us"] = kmf_median;
    state.counters["kmf_p99_us"] = Quantile(kmf, 0.99);
    state.counters["ratio"] = kmf_median > 0 ? tone_median / kmf_median : 0;
    state.SetLabel("rounds of a key tone request to its first note beside a status request and answer");
}
BENCHMARK(BM_KeyToneToFirstNote)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    PrepareFolders();
    const char flag[] = "--benchmark_min_time=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], flag, sizeof flag - 1) == 0 && std::atof(argv[i] + sizeof flag - 1) < 0.1) g_rounds = 20;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The phone's threads run for the life of the process.
    std::fflush(stdout);
    std::_Exit(0);
}
