// The boot of the phone software, in a process of its own (one power-on per
// process), on fresh folders and without the window: the time from the
// power-on to the running device, then every thread's share of a core over
// 30 s of idle after the boot, read per thread from /proc (the threads
// listed on standard error, with how often each went to sleep), then the
// processor time the emulator uses while the phone idles for 10 seconds, with the low-power tick (every 625
// ms) and beside it with the tick stopped; then, with the tick back, the
// same with the energy management's periodic work stopped (its sampling,
// reference, budget and temperature timers), as the ratio of the idle figure
// with it to the one without. Last, on the booted phone, the browser's page
// load as the host's browserLoad makes it: from the load of the browser
// tests' page (served on 127.0.0.1) to the flush of the display frame that
// shows the page with its picture (the browser's golden picture of it),
// median and 99th percentile over 50 loads, beside libcurl fetching the
// same page and picture from the same server in the same run; then an open
// from the host while a page shows, from the load to the page's request at
// the server, as a ratio against the same open from the idle screen in the
// same run (20 rounds). Run by hand; CTest's smoke run makes 5 loads and 2
// rounds.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <algorithm>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench_boot_folders.h"
#include "SimDevice.h"
#include "SimStatusCounters.h"
#include "bench_curl.h"
#include "gdi.h"
#include "golden.h"
#include "http_cache_mgr.h"
#include "page_site.h"
#include "panel_server.h"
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

void PrepareFolders() { bench_boot::PrepareFolders("bootbench", "[UI]\nUIUseNative=OFF\n"); }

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

// ---- The idle phone per thread ----
//
// Every thread of the process but the benchmark's own, from /proc: the time
// each has run (schedstat, in nanoseconds) and how often it went to sleep
// (voluntary context switches), before and after the idle time. The
// threads' names and figures go to standard error, most busy first.

struct ThreadFigures {
    std::string name;
    std::uint64_t run_ns = 0;
    std::uint64_t sleeps = 0;
};

std::map<long, ThreadFigures> ThreadsNow() {
    std::map<long, ThreadFigures> threads;
    const long self = static_cast<long>(::gettid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        const long tid = std::atol(entry.path().filename().c_str());
        if (tid == self) continue;
        ThreadFigures f;
        std::ifstream(entry.path() / "comm") >> f.name;
        std::ifstream(entry.path() / "schedstat") >> f.run_ns;
        std::ifstream status(entry.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) f.sleeps = std::strtoull(line.c_str() + 24, nullptr, 10);
        }
        threads[tid] = f;
    }
    return threads;
}

int g_idle_thread_seconds = 30;  // CTest's smoke run: 1

void BM_IdleThreadsAfterBoot(benchmark::State& state) {
    if (!g_running) {
        state.SkipWithError("the device is not running");
        return;
    }
    double percent = 0, sleeps_per_s = 0;
    for (auto _ : state) {
        const std::map<long, ThreadFigures> before = ThreadsNow();
        const Clock::time_point start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(g_idle_thread_seconds));
        const std::map<long, ThreadFigures> after = ThreadsNow();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        struct Row {
            std::string name;
            double percent, sleeps_per_s;
        };
        std::vector<Row> rows;
        std::uint64_t run_ns = 0, sleeps = 0;
        for (const auto& [tid, f] : after) {
            auto was = before.find(tid);
            const std::uint64_t ran = f.run_ns - (was == before.end() ? 0 : was->second.run_ns);
            const std::uint64_t slept = f.sleeps - (was == before.end() ? 0 : was->second.sleeps);
            run_ns += ran;
            sleeps += slept;
            if (ran > 0) rows.push_back({f.name, ran / seconds / 1e7, slept / seconds});
        }
        std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.percent > b.percent; });
        for (const Row& r : rows)
            std::fprintf(stderr, "  %-16s %7.4f %%  %8.1f sleeps/s\n", r.name.c_str(), r.percent, r.sleeps_per_s);
        percent = run_ns / seconds / 1e7;
        sleeps_per_s = sleeps / seconds;
    }
    state.counters["threads_cpu_percent"] = percent;
    state.counters["sleeps_per_s"] = sleeps_per_s;
    state.SetLabel("every thread but the benchmark's, from /proc");
}
BENCHMARK(BM_IdleThreadsAfterBoot)->Iterations(1)->Unit(benchmark::kMillisecond);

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

// ---- The browser's page load ----

// Loads measured per run (CTest's smoke run: 5); a first load before them
// opens the browser.
int g_loads = 50;

// The display frames the panel server flushes during a load, seen from the
// UI task right after each flush: a frame that is not the page (the page
// without its picture), then the page with its picture.
struct FrameWatch {
    std::mutex lock;
    std::condition_variable shown;
    golden::Picture page;    // the page with its picture, 12-bit pixels
    bool left_page = false;  // since the load began, a frame not the page
    bool page_shown = false;  // after it, the page's frame
    Clock::time_point shown_at;
};
FrameWatch g_frames;

void FrameFlushed(int, int, int, int) {
    const golden::Picture frame = golden::FromDisplay(gdi_lcd_disp);
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> guard(g_frames.lock);
    if (g_frames.page_shown) return;
    if (frame.pixels != g_frames.page.pixels) {
        g_frames.left_page = true;
    } else if (g_frames.left_page) {
        g_frames.page_shown = true;
        g_frames.shown_at = now;
        g_frames.shown.notify_all();
    }
}

// The phone's HTTP cache emptied in phone context, so that each load fetches
// the picture again (the page's query already keeps the page out of the
// cache). Between loads nothing holds an entry: the cache's response filter
// completes one before the body goes on to the browser.
std::uint16_t HttpCacheClear(KavoNOS_RPCMsg*) {
    HTTP_CacheMgr* cache = HTTP_CacheMgr_Get();
    HTTP_CacheMgr_Lock(cache);
    HTTP_CacheMgr_Clear(cache);
    HTTP_CacheMgr_Unlock(cache);
    return 1;
}

int PictureFetches(const std::string& log) {
    std::ifstream in(log);
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line == "GET /pic.wbmp";
    return n;
}

// One load of `url` through the host's entry: the seconds from the call to
// the flush of the page's frame, which comes after a frame that is not the
// page (the page without its picture); negative when that frame did not come
// within a minute or the picture was not fetched for it.
double PageLoadToFrame(const PageSite& site, const std::string& url) {
    KavoNOS_RPC(HttpCacheClear, 0, 0, 0);
    const int pictures = PictureFetches(site.log);
    {
        std::lock_guard<std::mutex> guard(g_frames.lock);
        g_frames.left_page = false;
        g_frames.page_shown = false;
    }
    const Clock::time_point start = Clock::now();
    SimBrowserLoad(url.c_str());
    std::unique_lock<std::mutex> frames(g_frames.lock);
    if (!g_frames.shown.wait_until(frames, start + std::chrono::seconds(60), [] { return g_frames.page_shown; }))
        return -1;
    const double seconds = std::chrono::duration<double>(g_frames.shown_at - start).count();
    frames.unlock();
    // The server logs a request when it arrives, before it answers.
    return PictureFetches(site.log) > pictures ? seconds : -1;
}

// libcurl's GETs of the same page (with a query of its own) and picture.
double CurlPageAndPicture(CURL* curl, const PageSite& site, const std::string& url) {
    const Clock::time_point start = Clock::now();
    const bool whole = bench::CurlGet(curl, url) > 0 && bench::CurlGet(curl, site.base + "pic.wbmp") > 0;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return whole ? seconds : -1;
}

void BM_BrowserLoadToPageFrame(benchmark::State& state) {
    if (!g_running) {
        state.SkipWithError("the device is not running");
        return;
    }
    const PageSite site = PageSiteStart(R740_PAGE_SERVER, R740_PBMTOWBMP);
    if (site.base.empty()) {
        state.SkipWithError("the page server did not start");
        return;
    }
    if (!golden::ReadPng(R740_PAGE_GOLDEN, &g_frames.page)) {
        state.SkipWithError("the page's golden picture was not read");
        return;
    }
    PanelServer_flush_hook_set(FrameFlushed);
    CURL* curl = curl_easy_init();
    std::vector<double> phone, libcurl;
    for (auto _ : state) {
        if (PageLoadToFrame(site, site.base + "page.html?load=0") < 0) {
            state.SkipWithError("the first load did not show the page with its picture");
            break;
        }
        for (int i = 1; i <= g_loads; ++i) {
            const double load = PageLoadToFrame(site, site.base + "page.html?load=" + std::to_string(i));
            const double get = CurlPageAndPicture(curl, site, site.base + "page.html?curl=" + std::to_string(i));
            if (load < 0 || get < 0) {
                state.SkipWithError(load < 0 ? "a load did not show the page with its picture"
                                             : "libcurl did not fetch the page and its picture");
                break;
            }
            phone.push_back(load * 1e3);
            libcurl.push_back(get * 1e3);
        }
    }
    curl_easy_cleanup(curl);
    PanelServer_flush_hook_set(nullptr);
    if (phone.empty()) return;
    const double phone_median = bench::Percentile(phone, 50), phone_p99 = bench::Percentile(phone, 99);
    const double curl_median = bench::Percentile(libcurl, 50), curl_p99 = bench::Percentile(libcurl, 99);
    state.counters["loads"] = static_cast<double>(phone.size());
    state.counters["phone_median_ms"] = phone_median;
    state.counters["phone_p99_ms"] = phone_p99;
    state.counters["curl_median_ms"] = curl_median;
    state.counters["curl_p99_ms"] = curl_p99;
    state.counters["median_phone_over_curl"] = phone_median / curl_median;
    state.counters["p99_phone_over_curl"] = phone_p99 / curl_p99;
}
BENCHMARK(BM_BrowserLoadToPageFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- An open from the host while a page shows ----
//
// The time from the host's load to the page's request at the server, for an
// open while a page shows (the application cancel closes the browser with
// the clear key first) beside the same open from the idle screen (the
// cancel only sees the phone idle), in the same run: rounds of the clear
// key to the idle screen, an open from there, and an open while that page
// shows; each open's page is shown before the next step.

// Rounds per run (CTest's smoke run: 2).
int g_open_rounds = 20;

// The server's log watched with inotify: a request line is seen as soon as
// the server has written it.
class ServerLogWatch {
public:
    explicit ServerLogWatch(const std::string& path) : path_(path) {
        // The server appends to this same file.
        std::ofstream(path, std::ios::app);
        fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (fd_ >= 0 && ::inotify_add_watch(fd_, path.c_str(), IN_MODIFY) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~ServerLogWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    ServerLogWatch(const ServerLogWatch&) = delete;
    ServerLogWatch& operator=(const ServerLogWatch&) = delete;
    bool Ready() const { return fd_ >= 0; }

    // Waits until the log holds `line`; the moment it was seen goes to
    // *seen. False when it did not come by `limit`.
    bool WaitFor(const std::string& line, Clock::time_point limit, Clock::time_point* seen) {
        for (;;) {
            if (Holds(line)) {
                *seen = Clock::now();
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
            if (left <= 0) return false;
            pollfd waiting{fd_, POLLIN, 0};
            if (::poll(&waiting, 1, static_cast<int>(left)) > 0) {
                char events[4096];
                while (::read(fd_, events, sizeof events) > 0) {
                }
            }
        }
    }

private:
    bool Holds(const std::string& line) const {
        std::ifstream in(path_);
        for (std::string l; std::getline(in, l);)
            if (l == line) return true;
        return false;
    }
    std::string path_;
    int fd_ = -1;
};

// One open of the site's `path` through the host's entry: the milliseconds
// from the call to the request line at the server, after which the page's
// frame is waited for; negative when either did not come within a minute.
double OpenToRequest(const PageSite& site, ServerLogWatch& log, const std::string& path) {
    {
        std::lock_guard<std::mutex> guard(g_frames.lock);
        g_frames.left_page = false;
        g_frames.page_shown = false;
    }
    const Clock::time_point start = Clock::now();
    SimBrowserLoad((site.base + path).c_str());
    Clock::time_point requested;
    if (!log.WaitFor("GET /" + path, start + std::chrono::seconds(60), &requested)) return -1;
    std::unique_lock<std::mutex> frames(g_frames.lock);
    if (!g_frames.shown.wait_until(frames, start + std::chrono::seconds(60), [] { return g_frames.page_shown; }))
        return -1;
    return std::chrono::duration<double, std::milli>(requested - start).count();
}

// The clear key pressed and released from the host until the phone reports
// its idle screen (a minute at most); whether it did.
bool ToIdle() {
    const Clock::time_point end = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < end) {
        SimDeviceSetKeyState(15, 1);
        SimDeviceSetKeyState(15, 0);
        for (int i = 0; i < 1000 && !SimPhoneIdle(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (SimPhoneIdle()) return true;
    }
    return false;
}

void BM_HostOpenWhileAPageShowsToRequest(benchmark::State& state) {
    if (!g_running) {
        state.SkipWithError("the device is not running");
        return;
    }
    const PageSite site = PageSiteStart(R740_PAGE_SERVER, R740_PBMTOWBMP);
    if (site.base.empty()) {
        state.SkipWithError("the page server did not start");
        return;
    }
    if (g_frames.page.pixels.empty() && !golden::ReadPng(R740_PAGE_GOLDEN, &g_frames.page)) {
        state.SkipWithError("the page's golden picture was not read");
        return;
    }
    ServerLogWatch log(site.log);
    if (!log.Ready()) {
        state.SkipWithError("the server's log cannot be watched");
        return;
    }
    PanelServer_flush_hook_set(FrameFlushed);
    std::vector<double> fromIdle, whileShown;
    for (auto _ : state) {
        for (int i = 0; i < g_open_rounds; ++i) {
            if (!ToIdle()) {
                state.SkipWithError("the clear key did not bring the idle screen");
                break;
            }
            const double idle = OpenToRequest(site, log, "page.html?open=idle" + std::to_string(i));
            const double shown = OpenToRequest(site, log, "page.html?open=shown" + std::to_string(i));
            if (idle < 0 || shown < 0) {
                state.SkipWithError("an open's request or page did not come");
                break;
            }
            fromIdle.push_back(idle);
            whileShown.push_back(shown);
        }
    }
    PanelServer_flush_hook_set(nullptr);
    if (fromIdle.empty()) return;
    const double idleMedian = bench::Percentile(fromIdle, 50), shownMedian = bench::Percentile(whileShown, 50);
    state.counters["opens"] = static_cast<double>(whileShown.size());
    state.counters["idle_median_ms"] = idleMedian;
    state.counters["idle_p99_ms"] = bench::Percentile(fromIdle, 99);
    state.counters["shown_median_ms"] = shownMedian;
    state.counters["shown_p99_ms"] = bench::Percentile(whileShown, 99);
    state.counters["median_shown_over_idle"] = shownMedian / idleMedian;
    state.SetLabel("from the host's load to the request line at the server");
}
BENCHMARK(BM_HostOpenWhileAPageShowsToRequest)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// CTest's smoke run asks for a minimum time under a tenth of a second.
void SmokeRunSet(int argc, char** argv) {
    const char flag[] = "--benchmark_min_time=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], flag, sizeof flag - 1) == 0 && std::atof(argv[i] + sizeof flag - 1) < 0.1) {
            g_loads = 5;
            g_idle_thread_seconds = 1;
            g_open_rounds = 2;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    PrepareFolders();
    SmokeRunSet(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The phone's threads run for the life of the process.
    std::fflush(stdout);
    std::_Exit(0);
}
