/*
 * Runs one MIDlet inside a booted phone kernel and lets a benchmark thread wait on its progress.
 * The benchmark thread stores a command or a progress target and blocks on g_done; the Java task
 * runs VM slices, compares the progress count with the target and posts g_done. Configure must
 * come first; MeasureMidlet then boots the kernel, builds the suite, starts the MIDlet, waits and
 * stops it. Only one command or wait may be outstanding, as there is a single slot for each and
 * one semaphore for the answers.
 */
#include "java_bench_support.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "SimConfig.h"
#include "SimJavaSuite.h"
#include "SimStatusCounters.h"
#include "SimulationStart.h"
#include "bench_kernel_tables.h"
#include "fs.h"
#include "host/sync.h"
#include "jam.h"
#include "jam_jad.h"
#include "jam_memory.h"
#include "java_display.h"
#include "kvm_port.h"
#include "os.h"
#include "os_mem.h"
#include "pmm.h"
#include "simulation_ext_if.h"
#include "ui_natives.h"

namespace bench::java {
namespace {

namespace fs = std::filesystem;

constexpr os_task_id kJavaTask = 2;
// Wakes the Java task's loop while the VM port is not started, so that os_msg_receive does not
// hold up the next VM slice.
constexpr os_timer_id kTick = 3;
constexpr int kWaitMs = 60000;

enum Command { kNone, kStart, kStop, kRun };

Setup g_setup;
host::Semaphore g_done(0, 1);
std::atomic<int> g_command{kNone};
std::atomic<std::uint32_t> g_target{0};  // progress count that ends a wait; 0 none
std::string g_error;
// Also the mark that the suite is built: MeasureMidlet calls the set-up's build only while this is
// empty.
std::string g_jar;
std::string g_mode;
std::function<void()> g_work;
// Zero while there is no MIDlet; the end checks in the loop and kStop rely on that.
std::uint16_t g_app = 0;
std::atomic<bool> g_ended{false};
std::atomic<std::uint32_t> g_reached{0};  // the progress count when the last wait ended

std::string Quote(const std::string& s) { return "'" + s + "'"; }

bool Failed() { return g_setup.failed && g_setup.failed(); }

void Natives(kvm::Options& options) {
    if (g_setup.natives) {
        g_setup.natives(options);
    } else {
        eldric_ui_natives_add(options);
    }
}

// Releases each record it is handed: exit records through jam_exit_record_free, the rest as plain
// blocks. The end is only noted here; JavaTask calls jam_midlet_exit in its loop.
bool Sink(std::uint16_t, int type, void* record) {
    if (type == JAM_NOTIFY_EXIT_BEGIN || type == JAM_NOTIFY_ENDED) {
        jam_exit_record_free(static_cast<JamExitRecord*>(record));
        if (type == JAM_NOTIFY_ENDED) g_ended = true;
        return true;
    }
    // As the Java widget does: a layout change selects the zone and brings
    // the MIDlet to the foreground.
    if (type == JAM_NOTIFY_LAYOUT && record) {
        java_display_zone_select(JAVA_DISPLAY_HANDLE,
                                 static_cast<std::uint32_t>(static_cast<const JamUiRecord*>(record)->word[0]));
        std::int32_t none = 0;
        if (g_app) jam_key_event(g_app, 4, &none);
    }
    os_block_dealloc(record);
    return true;
}

// Installs the suite anew for each start, since the mode travels as a property in the JAD text.
void Start() {
    const std::string name = g_setup.midlet;
    const std::string jad = "MIDlet-Name: " + name + "\nMIDlet-Version: 1.0\nMIDlet-Vendor: Velto\n"
                            "MIDlet-Jar-URL: s.jar\nMIDlet-Jar-Size: " +
                            std::to_string(g_jar.size()) + "\nMode: " + g_mode + "\n";
    const std::uint32_t suite =
        jam_suite_install(FS_APPLICATIONS, reinterpret_cast<const std::uint8_t*>(jad.data()),
                          static_cast<std::uint32_t>(jad.size()), reinterpret_cast<const std::uint8_t*>(g_jar.data()),
                          static_cast<std::uint32_t>(g_jar.size()));
    if (suite == JAM_NO_SUITE) {
        g_error = "the suite does not install";
        return;
    }
    SimClassPathSource* source = SimClassPathSourceCreate(nullptr);
    source->ops->SetFolder(source, suite);
    int result = 0;
    // Cleared before the start so that the end of the MIDlet before is not taken for this one's.
    g_ended = false;
    g_app = jam_midlet_start(source, 500, "", &result);
    if (!g_app || !jam_midlet_start_event(g_app, JAVA_DISPLAY_HANDLE)) g_error = "the suite does not start";
}

void JavaTask() {
    const fs::path pmm = fs::path(g_setup.data_dir) / "pmm";
    std::error_code ec;
    fs::remove_all(pmm, ec);
    fs::create_directories(pmm, ec);
    SimConfigSetProperty("rundir", R740_RUN_DIR "/");
    SimConfigSetProperty("language_pack", "mos_data.ppm");
    SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, pmm.c_str(), 0);
    pmm_init();
    fs_content_preload();
    jam_mem_init(JAM_MEM_LIMIT);
    kvm_port_natives_source_set(Natives);
    jam_notify_sink_set(Sink);
    SimPaintDelaySet(0);
    // Host threads (the socket natives' workers) wake this task through the
    // external interface, as in the emulator.
    simulation_ext_if_init();
    SimMarkPhoneStarted();
    if (java_display_test_open(JAVA_ZONE{0, 0, 128, 128}) != JAVA_DISPLAY_HANDLE) g_error = "no display bridge";
    for (;;) {
        // Messages go first: a slice runs only when none is waiting.
        if (os_msg_count_read() == 0) jam_run_vm_slice();
        // A MIDlet that failed or ended ends the wait; once it is gone, its
        // marks stay until the next start and must not end a new wait.
        const std::uint32_t target = g_target.load();
        if (target && (g_setup.progress() >= target || (g_app && (Failed() || g_ended)))) {
            // The count and the cleared target come before the post: once woken, the benchmark
            // thread may store a new target, which a later clear would wipe out. With a target of
            // 60 a slice may end at 75, and g_reached then keeps 75.
            g_reached.store(g_setup.progress());
            g_target.store(0);
            g_done.post();
        }
        // A stop is answered here, when the MIDlet is gone, and not when the key event is sent.
        // For a MIDlet that ends by itself, a running wait was already released above.
        if (g_ended && g_app) {
            jam_midlet_exit(&g_app);
            g_app = 0;
            if (g_command.load() == kStop) g_done.post();
        }
        if (!kvm_port_started()) os_timer_start(kTick, 1);
        const SimWord w = os_msg_receive();
        if (w != bench::kRequestWord) {
            jam_java_timer_expired(w);
            continue;
        }
        switch (g_command.load()) {
        case kStart:
            Start();
            // A good start is not answered here; the target check above does that once the units
            // are there. A failed one would not reach its target, so the wait is released at once.
            if (!g_error.empty()) {
                g_target.store(0);
                g_done.post();
            }
            break;
        case kStop:
            if (g_app) {
                std::int32_t timeout = 500;
                jam_key_event(g_app, 6, &timeout);
            } else {
                g_done.post();
            }
            break;
        case kRun:
            // Runs between VM slices, so the MIDlet stands still for as long as the work takes.
            g_work();
            g_done.post();
            break;
        default: break;
        }
    }
}

// The interrupt for requests is installed before the Java task is resumed and can wait for one.
void IdleEntry() {
    bench::RequestInterruptInstall();
    os_task_resume(kJavaTask);
    os_idle_loop();
}

// A command to the Java task; with `units`, the wait ends once the progress
// count rose by that many. False when the answer does not come in time.
bool Send(int command, std::uint32_t units = 0) {
    // Stored before the request goes out, so the Java task finds it with the command. kStart needs
    // units above zero, as its success is reported only through the target. The progress hook is
    // called from this thread and from the Java task and has to be readable from both.
    if (units) g_target.store(g_setup.progress() + units);
    g_command.store(command);
    bench::Request(kJavaTask);
    if (g_done.wait(kWaitMs)) return true;
    // A target left behind after a timeout could post g_done later and end the next wait early.
    g_target.store(0);
    return false;
}

}  // namespace

void Configure(Setup setup) { g_setup = std::move(setup); }

bool Javac(const std::string& classpath, const std::string& out, const std::string& source) {
    const std::string javac = std::string(JAVA_BENCH_JDK) +
                              "/javac -nowarn -Xlint:-options -source 7 -target 7 -bootclasspath " + Quote(classpath) +
                              " -d " + Quote(out) + " " + Quote(source) + " > /dev/null 2>&1";
    return std::system(javac.c_str()) == 0;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string SuiteFolder() {
    static const std::string dir = [] {
        const fs::path d = fs::path(g_setup.data_dir) / "suite";
        std::error_code ec;
        fs::remove_all(d, ec);
        fs::create_directories(d, ec);
        return d.string();
    }();
    return dir;
}

bool BuildSuite(const char* source, const std::string& extra_classpath) {
    const fs::path dir = SuiteFolder();
    const std::string name = g_setup.midlet;
    std::error_code ec;
    fs::create_directories(dir / "classes", ec);
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before the JDK tools read them.
    std::ofstream(dir / (name + ".java")) << source;
    std::ofstream(dir / "manifest.mf") << "MIDlet-Name: " << name << "\nMIDlet-Version: 1.0\nMIDlet-Vendor: Velto\n"
                                       << "MIDlet-1: " << name << ", , " << name << "\n";
    std::string classpath = JAVA_BENCH_CLASSLIB;
    if (!extra_classpath.empty()) classpath += ":" + extra_classpath;
    const std::string jar = std::string(JAVA_BENCH_JDK) + "/jar cfm " + Quote((dir / "s.jar").string()) + " " +
                            Quote((dir / "manifest.mf").string()) + " -C " + Quote((dir / "classes").string()) + " .";
    if (!Javac(classpath, (dir / "classes").string(), (dir / (name + ".java")).string()) ||
        std::system(jar.c_str()) != 0)
        return false;
    g_jar = ReadFile((dir / "s.jar").string());
    return !g_jar.empty();
}

void StartKernelOnce() {
    bench::StartKernelOnce(262144, 8, [](bench::KernelTables& t) {
        t.task(kJavaTask, "JAVA_TASK", JavaTask, 60);
        t.task(OS_IDLE_TASK, "OS_IDLE_TASK", IdleEntry, 255);
        t.timer(kTick) = {OS_TIMER_FLAG_MESSAGE, kJavaTask, {0, 0}, OS_TIMER_MSG_BASE + kTick};
        for (int slot = 0; slot < KVM_PORT_TIMER_SLOTS; ++slot) {
            const auto id = static_cast<os_timer_id>(KVM_PORT_FIRST_TIMER + slot);
            t.timer(id) = {OS_TIMER_FLAG_MESSAGE, kJavaTask, {0, 0}, OS_TIMER_MSG_BASE + id};
        }
    });
}

bool StartMidlet(benchmark::State& state, const std::string& mode, std::uint32_t units, const char* no_progress) {
    g_error.clear();
    g_mode = mode;
    if (!Send(kStart, units) || !g_error.empty() || Failed()) {
        state.SkipWithError(!g_error.empty() ? g_error.c_str() : no_progress);
        // Stopped on failure too, so that the next start does not meet a MIDlet still running.
        Stop();
        return false;
    }
    return true;
}

bool Wait(std::uint32_t units) {
    g_target.store(g_setup.progress() + units);
    if (g_done.wait(kWaitMs)) return !Failed() && !g_ended;
    g_target.store(0);
    return false;
}

void Stop() { Send(kStop); }

bool RunOnJavaTask(std::function<void()> work) {
    g_work = std::move(work);
    return Send(kRun);
}

bool MeasureMidlet(benchmark::State& state, const std::string& mode, std::uint32_t units, const char* no_progress,
                   const char* stopped, std::uint64_t* done) {
    StartKernelOnce();
    if (g_jar.empty() && !g_setup.build()) {
        state.SkipWithError("the MIDlet does not compile");
        return false;
    }
    // Until its first unit.
    if (!StartMidlet(state, mode, 1, no_progress)) return false;
    const std::uint32_t first = g_reached.load();
    bool ok = true;
    for (auto _ : state) {
        if (!Wait(units)) {
            state.SkipWithError(stopped);
            ok = false;
            break;
        }
    }
    // With the first unit seen at 3 and two waits of 20 ending at 31 and 55, this gives 52, though
    // only 40 were asked for.
    if (done) *done = g_reached.load() - first;
    Stop();
    return ok;
}

}  // namespace bench::java
