// The boot of the phone software, in a process of its own (one power-on per
// process), on fresh folders and without the window: the time from the
// power-on to the running device, then the processor time the emulator uses
// while the phone idles for 10 seconds, with the low-power tick (every 625
// ms) and beside it with the tick stopped; then, with the tick back, the
// same with the energy management's periodic work stopped (its sampling,
// reference, budget and temperature timers), as the ratio of the idle figure
// with it to the one without. Run by hand; no test.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "SimDevice.h"
#include "ctsi.h"
#include "kavo_rpc.h"
#include "os.h"
#include "simulation.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void PrepareFolders() {
    char pattern[] = "/tmp/r740-bootbench-XXXXXX";
    if (!::mkdtemp(pattern)) return;
    const std::string dir = pattern;
    std::filesystem::create_directories(dir + "/config/r740");
    std::ofstream(dir + "/config/r740/simulation.ini") << "[UI]\nUIUseNative=OFF\n";
    ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    ::setenv("R740_WINDOW", "off", 1);
    // The start reads the language pack from the run folder.
    ::setenv("R740_HOME", R740_BUILD_RUN_DIR, 0);
    if (::chdir(dir.c_str()) != 0) std::perror("chdir");
}

bool g_running = false;

void BM_PowerOnToRunning(benchmark::State& state) {
    for (auto _ : state) {
        SimDeviceInitialize();
        const Clock::time_point start = Clock::now();
        SimDevicePowerOn();
        while (DeviceStateGet() != SIM_DEVICE_RUNNING) {
            if (Clock::now() - start > std::chrono::seconds(120)) {
                state.SkipWithError("the device did not reach state 2 within 120 s");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        g_running = true;
    }
}
BENCHMARK(BM_PowerOnToRunning)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

double g_idle_ms = 0;  // the first idle figure: the phone as it boots

double IdleCpu(benchmark::State& state) {
    if (!g_running) {
        state.SkipWithError("the device is not running");
        return 0;
    }
    double used = 0;
    for (auto _ : state) {
        const double before = CpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        used = CpuSeconds() - before;
    }
    state.counters["cpu_ms_per_10s"] = used * 1000.0;
    state.counters["cpu_percent"] = used * 10.0;
    return used * 1000.0;
}

// Source 1031 masked or unmasked in phone context: the low-power tick stops
// or starts again.
std::uint16_t TickMask(KavoNOS_RPCMsg* message) {
    simulation_reg_write16(message->argument1 ? CTSIMCUIMSR3 : CTSIMCUIMCR3, CTSI_IIDR3_SLEEP_TIMER);
    return 1;
}

void BM_IdleCpuOver10s(benchmark::State& state) { g_idle_ms = IdleCpu(state); }
BENCHMARK(BM_IdleCpuOver10s)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IdleCpuOver10sWithoutTheLowPowerTick(benchmark::State& state) {
    KavoNOS_RPC(TickMask, 1, 0, 0);
    IdleCpu(state);
    KavoNOS_RPC(TickMask, 0, 0, 0);
}
BENCHMARK(BM_IdleCpuOver10sWithoutTheLowPowerTick)->Iterations(1)->Unit(benchmark::kMillisecond);

// The energy management's periodic timers stopped in phone context (for the
// rest of the run).
std::uint16_t EnergyTimersStop(KavoNOS_RPCMsg*) {
    for (os_timer_id id = 95; id <= 105; ++id) os_timer_stop(id);
    return 1;
}

void BM_IdleCpuOver10sWithoutTheEnergyManagement(benchmark::State& state) {
    KavoNOS_RPC(EnergyTimersStop, 0, 0, 0);
    const double without = IdleCpu(state);
    if (without > 0) state.counters["with_to_without"] = g_idle_ms / without;
}
BENCHMARK(BM_IdleCpuOver10sWithoutTheEnergyManagement)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    PrepareFolders();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The phone's threads run for the life of the process.
    std::fflush(stdout);
    std::_Exit(0);
}
