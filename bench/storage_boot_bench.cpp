// devicePowerOn to the running device (state 2) on a fresh data folder,
// beside the same on a folder a boot has used before (what the first start's
// stores cost), each boot in a process of its own (one power-on per
// process) without the window. The counter fresh_ratio of the fresh boot is
// how many times the reused boot's time it takes. Run by hand; no test.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "SimDevice.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kChildFlag[] = "--boot-child";
constexpr int kBootLimitSeconds = 120;

std::string g_dir;

// In the child: boots on the data folder under `data`, writes the
// milliseconds from the power-on to state 2 to `fd`, shuts down.
[[noreturn]] void Child(const char* data, int fd) {
    ::setenv("XDG_DATA_HOME", data, 1);
    SimDeviceInitialize();
    const Clock::time_point start = Clock::now();
    SimDevicePowerOn();
    while (DeviceStateGet() != SIM_DEVICE_RUNNING) {
        if (Clock::now() - start > std::chrono::seconds(kBootLimitSeconds)) std::_Exit(3);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    SimDeviceShutdown();
    const bool sent = ::write(fd, &ms, sizeof ms) == sizeof ms;
    std::fflush(stdout);
    // The phone's threads run for the life of the process.
    std::_Exit(sent ? 0 : 4);
}

void Prepare() {
    char pattern[] = "/tmp/r740-storage-boot-bench-XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    g_dir = pattern;
    std::filesystem::create_directories(g_dir + "/config/r740");
    std::ofstream(g_dir + "/config/r740/simulation.ini") << "[UI]\nUIUseNative=OFF\n";
    ::setenv("XDG_CONFIG_HOME", (g_dir + "/config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (g_dir + "/state").c_str(), 1);
    ::setenv("R740_WINDOW", "off", 1);
    // The start reads the language pack from the run folder.
    ::setenv("R740_HOME", R740_BUILD_RUN_DIR, 0);
    if (::chdir(g_dir.c_str()) != 0) std::perror("chdir");
}

// One boot in a child on the folder under `data`; its milliseconds, or a
// negative value when it failed.
double Boot(const std::string& data) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::execl("/proc/self/exe", "storage_boot_bench", kChildFlag, data.c_str(), fd.c_str(), static_cast<char*>(nullptr));
        std::_Exit(91);
    }
    ::close(fds[1]);
    double ms = -1;
    pollfd p{fds[0], POLLIN, 0};
    if (pid > 0 && ::poll(&p, 1, kBootLimitSeconds * 2000) == 1 && ::read(fds[0], &ms, sizeof ms) != sizeof ms) ms = -1;
    ::close(fds[0]);
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    return ms;
}

double g_reused_ms = 0;

void BM_PowerOnToRunningOnAReusedFolder(benchmark::State& state) {
    const std::string data = g_dir + "/data-reused";
    if (Boot(data) < 0) {  // the folder's first boot, not timed
        state.SkipWithError("the first boot failed");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const double ms = Boot(data);
        if (ms < 0) {
            state.SkipWithError("a boot failed");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        total += ms;
    }
    g_reused_ms = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PowerOnToRunningOnAReusedFolder)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PowerOnToRunningOnAFreshFolder(benchmark::State& state) {
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        const double ms = Boot(g_dir + "/data-fresh-" + std::to_string(n++));
        if (ms < 0) {
            state.SkipWithError("a boot failed");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        total += ms;
    }
    if (g_reused_ms > 0) state.counters["fresh_ratio"] = total / static_cast<double>(state.iterations()) / g_reused_ms;
}
BENCHMARK(BM_PowerOnToRunningOnAFreshFolder)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], kChildFlag) == 0) Child(argv[2], std::atoi(argv[3]));
    Prepare();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
    std::fflush(stdout);
    std::_Exit(0);
}
