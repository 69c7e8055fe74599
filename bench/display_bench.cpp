// The phone's display path in the booted emulator with its window on Qt's
// offscreen platform: frames per second from the graphics library's flush
// (12-bit frames) and from the colour LCD simulation's refresh (8-bit
// frames) to the window's paint, each beside a bare copy of the 32768-byte
// screen buffer in the same run; and the time of the panel's power-on
// (control command 111).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QMainWindow>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SimDevice.h"
#include "UIView.h"
#include "UIWindow.h"
#include "bench_display_phone.h"

namespace {

using Clock = std::chrono::steady_clock;

void PrepareFolders() {
    char pattern[] = "/tmp/r740-displaybench-XXXXXX";
    if (!::mkdtemp(pattern)) return;
    const std::string dir = pattern;
    std::filesystem::create_directories(dir + "/config/r740");
    ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::unsetenv("R740_WINDOW");
    // The start reads the language pack from the run folder.
    ::setenv("R740_HOME", R740_BUILD_RUN_DIR, 0);
    if (::chdir(dir.c_str()) != 0) std::perror("chdir");
}

// The two buffers of the bare copy, in one block half a page apart: two
// blocks allocated one after the other start 16 bytes apart in their pages,
// and a copy whose loads and stores sit at nearly the same place within a
// 4 KiB page runs many times slower than a plain copy.
struct CopyBuffers {
    std::vector<std::uint8_t> block = std::vector<std::uint8_t>(2 * 32768 + 4096, 1);
    std::uint8_t* from = block.data();
    std::uint8_t* to = block.data() + 32768 + 2048;
};

// Nanoseconds of one bare copy of the screen buffer, over many copies.
double CopyNanoseconds() {
    CopyBuffers b;
    constexpr int kCopies = 20000;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kCopies; ++i) {
        b.from[static_cast<std::size_t>(i) & 0x7FFF] = static_cast<std::uint8_t>(i);
        std::memcpy(b.to, b.from, 32768);
        benchmark::DoNotOptimize(b.to);
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kCopies;
}

// Each frame differs from the one before; the window paints it before the
// next.
template <typename Frame>
void FramesToPaint(benchmark::State& state, Frame frame) {
    const double copy_ns = CopyNanoseconds();
    unsigned n = 0;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        frame(n++);
        QCoreApplication::processEvents();
    }
    const double frame_ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / n;
    state.SetItemsProcessed(state.iterations());
    state.counters["copy_ns"] = copy_ns;
    state.counters["frame_per_copy"] = frame_ns / copy_ns;
}

void BM_FlushToPaint12Bit(benchmark::State& state) { FramesToPaint(state, bench_display_flush); }
BENCHMARK(BM_FlushToPaint12Bit)->Unit(benchmark::kMicrosecond);

void BM_RefreshToPaint8Bit(benchmark::State& state) { FramesToPaint(state, bench_display_refresh); }
BENCHMARK(BM_RefreshToPaint8Bit)->Unit(benchmark::kMicrosecond);

void BM_BareCopy32768(benchmark::State& state) {
    CopyBuffers b;
    for (auto _ : state) {
        std::memcpy(b.to, b.from, 32768);
        benchmark::DoNotOptimize(b.to);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareCopy32768);

void BM_PanelPowerOn(benchmark::State& state) {
    for (auto _ : state) bench_display_power_on();
}
BENCHMARK(BM_PanelPowerOn)->Unit(benchmark::kMillisecond);

void RunInWindow() {
    while (DeviceStateGet() != SIM_DEVICE_RUNNING) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    bench_display_prepare();
    benchmark::RunSpecifiedBenchmarks();
    UIWindowFrame()->close();
}

}  // namespace

int main(int argc, char** argv) {
    PrepareFolders();
    benchmark::Initialize(&argc, argv);
    UIWindowSetStartHook(RunInWindow);
    SimDeviceInitialize();
    SimDevicePowerOn();
    benchmark::Shutdown();
    std::fflush(stdout);
    std::_Exit(0);
}
