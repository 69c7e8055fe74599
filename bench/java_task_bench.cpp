// MIDlets in the Java task: the bytecodes per second of a compute loop run
// as a MIDlet in slices of the Java task (a loop of the phone's Java task:
// one message, then a slice when none is pending) beside the same class
// under vmrun in the same run, and how late a 100-tick timer of a task of
// the UI's priority arrives (median, 99th percentile; in the phone's ticks
// and in host microseconds) while a MIDlet spins, beside an idle phone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SimJavaSuite.h"
#include "bench_kernel_tables.h"
#include "fs.h"
#include "host/sync.h"
#include "jam.h"
#include "jam_jad.h"
#include "kvm_bench_support.h"
#include "kvm_port.h"
#include "os.h"
#include "os_mem.h"
#include "pmm.h"
#include "SimConfig.h"

namespace {

constexpr os_task_id kJavaTask = 2;
constexpr os_task_id kUiTask = 3;
constexpr os_timer_id kUiTimer = 2;
constexpr os_timer_id kTick = 3;
// Reaches the MIDlet as the Loop-Count property and vmrun as an argument, so both run the same
// number of rounds.
constexpr int kLoops = 2000000 / kvm_bench::kScale;
constexpr int kSamples = 5;
constexpr SimWord kSpin = 7000, kStopSpin = 7001, kMeasure = 7002;

using Clock = std::chrono::steady_clock;

// Starts empty and holds at most one post. A benchmark waits here after each request; results
// written before the post can be read after the wait.
host::Semaphore g_done(0, 1);
std::atomic<int> g_command{0};  // 0 compute, 1 spin, 2 stop the spin
std::string g_line;             // the pass's console line
std::uint64_t g_bytecodes = 0;
bool g_ended = false;
std::string g_error;

// Takes ownership of each record and frees it by its kind: exit records through their own
// function, the rest as plain blocks. The bytecode count is read when the end is notified, and
// g_ended leaves the remaining work to the Java task's loop.
bool Sink(std::uint16_t, int type, void* record) {
    if (type == JAM_NOTIFY_EXIT_BEGIN || type == JAM_NOTIFY_ENDED) {
        jam_exit_record_free(static_cast<JamExitRecord*>(record));
        if (type == JAM_NOTIFY_ENDED) {
            g_bytecodes = kvm_port_bytecodes();
            g_ended = true;
        }
    } else {
        os_block_dealloc(record);
    }
    return true;
}

// Installs the same JAR under one of two descriptors. Only the compute suite carries Loop-Count;
// the suite without it is the one started for spinning. The JAR size in the descriptor is taken
// from the bytes read.
std::uint32_t Install(bool compute) {
    std::ifstream in(KVM_JAVA_TASK_JAR, std::ios::binary);
    const std::vector<std::uint8_t> jar{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string jad = "MIDlet-Name: Kernels\nMIDlet-Vendor: Velto\nMIDlet-Version: 1.0\nMIDlet-Jar-URL: k.jar\n"
                      "MIDlet-Jar-Size: " + std::to_string(jar.size()) + "\n";
    if (compute) jad += "Loop-Count: " + std::to_string(kLoops) + "\n";
    return jam_suite_install(FS_APPLICATIONS, reinterpret_cast<const std::uint8_t*>(jad.data()),
                             static_cast<std::uint32_t>(jad.size()), jar.data(), static_cast<std::uint32_t>(jar.size()));
}

// Returns the application's number, or 0 with the reason in g_error. The start event is sent only
// to an application that exists.
std::uint16_t Start(std::uint32_t suite) {
    SimClassPathSource* source = SimClassPathSourceCreate(nullptr);
    source->ops->SetFolder(source, suite);
    int result = 0;
    const std::uint16_t app = jam_midlet_start(source, 100, "", &result);
    if (app) jam_midlet_start_event(app, 1);
    else g_error = "the suite does not start: " + std::to_string(result);
    return app;
}

// The Java task's loop.
void JavaTask() {
    // The phone's data folder in the build tree, fresh for each run (the
    // process ends without cleaning up).
    std::filesystem::remove_all(KVM_JAVA_TASK_DATA);
    std::filesystem::create_directories(KVM_JAVA_TASK_DATA);
    SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, KVM_JAVA_TASK_DATA, 0);
    pmm_init();
    fs_content_preload();
    jam_notify_sink_set(Sink);
    const std::uint32_t compute = Install(true), spin = Install(false);
    std::uint16_t app = 0;
    for (;;) {
        // A slice runs only when no message waits, so requests and timer messages are served
        // between slices and not after the whole computation.
        if (os_msg_count_read() == 0) jam_run_vm_slice();
        // The end of a MIDlet is handled here, outside the notification. The console text is taken
        // before the post, since the waiting benchmark reads g_line as soon as it wakes. This post
        // answers both a compute command and a stop.
        if (g_ended && app) {
            g_ended = false;
            jam_midlet_exit(&app);
            g_line = kvm_port_console_take();
            g_done.post();
        }
        // With no machine running, the receive below might have nothing to wake it. This timer
        // brings a message after 20 ticks, so the loop comes round again.
        if (!kvm_port_started()) os_timer_start(kTick, 20);
        const SimWord w = os_msg_receive();
        if (w == bench::kRequestWord) {
            const int command = g_command.load();
            if (command == 0) app = Start(compute);
            else if (command == 1) {
                app = Start(spin);
                // A spinning MIDlet is answered at once, because the benchmark measures while it
                // runs. A compute command is answered only when its MIDlet has ended.
                g_done.post();
            } else if (app) {
                std::int32_t now = 0;
                jam_key_event(app, 6, &now);
            }
            // No MIDlet is there to end, so no later post would come: a compute suite that did not
            // start, or a stop with nothing running, is answered here.
            if (!app) g_done.post();
        } else {
            jam_java_timer_expired(w);
        }
    }
}

// How late each sample's timer came, in host microseconds and in the
// phone's milliseconds (its clock, os_hw_time_ms_get).
std::vector<std::int64_t> g_lateness_us, g_lateness_phone_ms;
std::int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// A task of the UI's priority: samples its 100-tick timer on each request.
void UiTask() {
    for (;;) {
        // The first receive takes the request, the one in the loop takes the timer's message. They
        // cannot be confused as long as the requester waits for g_done before it asks again.
        os_msg_receive();
        g_lateness_us.clear();
        g_lateness_phone_ms.clear();
        for (int i = 0; i < kSamples; ++i) {
            const std::int64_t start = NowUs();
            const std::uint32_t phone_start = os_hw_time_ms_get();
            os_timer_start(kUiTimer, 100);
            os_msg_receive();
            // At 5 ms a tick the timer is due after 500 ms, so 507 ms elapsed is stored as 7. The
            // subtraction is unsigned, so it stays right when the millisecond counter wraps
            // between the two readings.
            g_lateness_phone_ms.push_back(static_cast<std::int64_t>(os_hw_time_ms_get() - phone_start) -
                                          100 * OS_TICK_MS);
            g_lateness_us.push_back(NowUs() - start - 100 * OS_TICK_MS * 1000);
        }
        g_done.post();
    }
}

// The request interrupt is installed before the two tasks are resumed, so it is in place when they
// begin to wait for requests.
void IdleEntry() {
    bench::RequestInterruptInstall();
    os_task_resume(kJavaTask);
    os_task_resume(kUiTask);
    os_idle_loop();
}

void StartKernelOnce() {
    // The idle task has 255, so lower numbers rank first: the UI task at 50 comes before the Java
    // task at 60. That order is what the lateness benchmark puts to the test.
    bench::StartKernelOnce(262144, 8, [](bench::KernelTables& t) {
        t.task(kJavaTask, "JAVA_TASK", JavaTask, 60);
        t.task(kUiTask, "UI_TASK", UiTask, 50);
        t.task(OS_IDLE_TASK, "OS_IDLE_TASK", IdleEntry, 255);
        t.timer(kUiTimer) = {OS_TIMER_FLAG_MESSAGE, kUiTask, {0, 0}, OS_TIMER_MSG_BASE + kUiTimer};
        t.timer(kTick) = {OS_TIMER_FLAG_MESSAGE, kJavaTask, {0, 0}, OS_TIMER_MSG_BASE + kTick};
        // Each timer slot of the Java machine sends its message to the Java task, whose loop
        // passes every word that is not a request to jam_java_timer_expired.
        for (int slot = 0; slot < KVM_PORT_TIMER_SLOTS; ++slot) {
            const auto id = static_cast<os_timer_id>(KVM_PORT_FIRST_TIMER + slot);
            t.timer(id) = {OS_TIMER_FLAG_MESSAGE, kJavaTask, {0, 0}, OS_TIMER_MSG_BASE + id};
        }
    });
}

// The command is stored before the request is raised, because the Java task reads it on receiving
// the request. The call blocks until that task posts.
void Command(int command, os_task_id task) {
    g_command.store(command);
    bench::Request(task);
    g_done.wait();
}

bool ParseLine(const std::string& text, kvm_bench::Pass& p) {
    // The console also holds the manager's traces: the pass's line is the
    // one of two numbers.
    std::size_t at = 0;
    // For "trace\n12 34\n" the first newline is at 5, "trace" does not parse and the search goes
    // on at 6 with "12 34". A last line without a newline is still tried before the loop ends.
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // A new Pass for each line keeps a half-parsed line from leaving values in the caller's
        // result.
        kvm_bench::Pass q;
        if (kvm_bench::ParseOutput(line, q)) {
            p = q;
            p.ok = true;
            return true;
        }
        if (end == std::string::npos) break;
        at = end + 1;
    }
    p.error = "no pass in: " + text;
    return false;
}

// Holds -1 until a MIDlet pass has stored its checksum; the vmrun benchmark compares only when
// there is one.
long g_checksum = -1;

void BM_ComputeLoopAsMidletInJavaTask(benchmark::State& state) {
    StartKernelOnce();
    std::uint64_t bytecodes = 0;
    double seconds = 0;
    for (auto _ : state) {
        Command(0, kJavaTask);
        kvm_bench::Pass p;
        // g_error is not cleared anywhere, so a suite that failed to start also stops the later
        // benchmarks that test it.
        if (!g_error.empty() || !ParseLine(g_line, p)) {
            state.SkipWithError((g_error.empty() ? p.error : g_error).c_str());
            return;
        }
        g_checksum = p.checksum;
        bytecodes += g_bytecodes;
        seconds += p.ms / 1000.0;
        // The pass reports its own milliseconds. They are raised to at least 1 so that a pass of 0
        // ms does not give the library an iteration without time.
        state.SetIterationTime(std::max(p.ms, 1.0) / 1000.0);
    }
    state.SetItemsProcessed(state.iterations() * kLoops);
    state.counters["bytecodes_per_s"] = seconds > 0 ? static_cast<double>(bytecodes) / seconds : 0;
    state.SetLabel("items = loop rounds; in slices of the Java task");
}
BENCHMARK(BM_ComputeLoopAsMidletInJavaTask)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ComputeLoopUnderVmrun(benchmark::State& state) {
    // Each iteration starts a new process, but the time used is the one in its output line, not
    // the time around the call.
    const std::string command = std::string(KVM_VMRUN) + " -cp " + KVM_BENCH_CLASSES + " JavaTaskKernels " +
                                std::to_string(kLoops);
    for (auto _ : state) {
        std::FILE* pipe = ::popen(command.c_str(), "r");
        std::string out;
        char buffer[256];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        // If the pipe could not be opened, the output stays empty and ParseLine below reports the
        // failure.
        if (pipe) ::pclose(pipe);
        kvm_bench::Pass p;
        if (!ParseLine(out, p)) {
            state.SkipWithError(p.error.c_str());
            return;
        }
        if (g_checksum >= 0 && p.checksum != g_checksum) {
            state.SkipWithError("vmrun and the Java task disagree");
            return;
        }
        state.SetIterationTime(std::max(p.ms, 1.0) / 1000.0);
    }
    state.SetItemsProcessed(state.iterations() * kLoops);
    state.SetLabel("items = loop rounds; the same class under vmrun");
}
BENCHMARK(BM_ComputeLoopUnderVmrun)->UseManualTime()->Unit(benchmark::kMillisecond);

void Lateness(benchmark::State& state, bool spinning) {
    StartKernelOnce();
    // Returns once the MIDlet has been started, so the samples below are taken while it spins.
    if (spinning) Command(1, kJavaTask);
    if (!g_error.empty()) {
        state.SkipWithError(g_error.c_str());
        return;
    }
    std::vector<std::int64_t> all, phone;
    for (auto _ : state) {
        bench::Request(kUiTask);
        g_done.wait();
        // Copied after each request, because the UI task clears its vectors at the start of the
        // next one.
        all.insert(all.end(), g_lateness_us.begin(), g_lateness_us.end());
        phone.insert(phone.end(), g_lateness_phone_ms.begin(), g_lateness_phone_ms.end());
    }
    // Waits until the MIDlet has ended, which leaves the Java task free for a later command.
    if (spinning) Command(2, kJavaTask);
    if (all.empty()) return;
    // Sorts its argument in place, and p99 relies on that order, so the median has to be taken
    // first. For 5 samples it picks index 2.
    const auto median = [](std::vector<std::int64_t>& v) {
        std::sort(v.begin(), v.end());
        return static_cast<double>(v[v.size() / 2]);
    };
    const auto p99 = [](const std::vector<std::int64_t>& v) {
        // With 5 samples the index is 5 * 99 / 100 = 4, the largest value, so here the percentile
        // is the worst case.
        return static_cast<double>(v[std::min(v.size() - 1, v.size() * 99 / 100)]);
    };
    // Phone ticks: the phone's milliseconds over its 5 ms tick.
    const double ticks = median(phone) / OS_TICK_MS;
    state.counters["late_median_ticks"] = ticks;
    state.counters["late_p99_ticks"] = p99(phone) / OS_TICK_MS;
    state.counters["late_median_us"] = median(all);
    state.counters["late_p99_us"] = p99(all);
    // Against the idle phone of the same run (its median, at least a
    // tenth of a tick): the idle case runs first.
    static double idle_ticks = 0;
    // The static value carries the idle median over to the spinning run. If the idle median is 0
    // and the spinning one 3 ticks, the ratio is 3 / 0.1 = 30.
    if (!spinning) idle_ticks = ticks;
    else state.counters["late_vs_idle"] = ticks / std::max(idle_ticks, 0.1);
    state.SetLabel(spinning ? "a 100-tick timer while a MIDlet spins" : "a 100-tick timer, the phone idle");
}
void BM_UiTimerLatenessIdle(benchmark::State& state) { Lateness(state, false); }
void BM_UiTimerLatenessWhileMidletSpins(benchmark::State& state) { Lateness(state, true); }
// One iteration already waits for five timers of 500 ms, about 2.5 seconds, so the count is fixed
// and not left to the library.
BENCHMARK(BM_UiTimerLatenessIdle)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UiTimerLatenessWhileMidletSpins)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
