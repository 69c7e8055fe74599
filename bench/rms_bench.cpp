// Record stores: 100-byte records added and read back per second through
// MIDP's RecordStore (addRecord, getRecord, and deleteRecord to clear the
// store again) beside the same bytes written and read per second through
// the store file's own operations (sysWrite, sysRead, and sysTruncate by a
// record's bytes for each delete), in the same run. Both loops run in a
// MIDlet of a suite under the application manager in the Java task's loop,
// as the Java server runs them; the store file's operations are reached
// through a class of the record store package that the benchmark compiles
// and adds to the VM's system classes. A round is 20 records; a native of
// that class counts the rounds done.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "SimJavaSuite.h"
#include "bench_kernel_tables.h"
#include "fs.h"
#include "host/sync.h"
#include "jam.h"
#include "jam_jad.h"
#include "jam_memory.h"
#include "java_display.h"
#include "kvm.h"
#include "kvm_port.h"
#include "os.h"
#include "os_mem.h"
#include "pmm.h"
#include "ui_natives.h"

namespace {

namespace fs = std::filesystem;

constexpr os_task_id kJavaTask = 2;
constexpr os_timer_id kTick = 3;
constexpr int kRecordsPerRound = 20;
constexpr int kRoundsPerIteration = 5;

// The loops. Mode "api": RecordStore; mode "bare": the store file's own
// operations through RmsBenchFile. Each round ends with RmsBenchFile.roundDone.
const char kMidlet[] = R"(
import javax.microedition.midlet.MIDlet;
import javax.microedition.rms.RecordStore;
import javax.microedition.rms.RmsBenchFile;

public class RmsBench extends MIDlet implements Runnable {
    private volatile boolean stop;

    protected void startApp() {
        new Thread(this).start();
    }

    public void run() {
        byte[] record = new byte[100];
        byte[] back = new byte[100];
        for (int i = 0; i < record.length; i++) record[i] = (byte) i;
        try {
            if ("api".equals(getAppProperty("Mode"))) {
                RecordStore store = RecordStore.openRecordStore("bench", true);
                int[] ids = new int[20];
                while (!stop) {
                    for (int i = 0; i < 20; i++) ids[i] = store.addRecord(record, 0, 100);
                    for (int i = 0; i < 20; i++) store.getRecord(ids[i], back, 0);
                    for (int i = 19; i >= 0; i--) store.deleteRecord(ids[i]);
                    RmsBenchFile.roundDone();
                }
            } else {
                int handle = RmsBenchFile.open("bench");
                while (!stop) {
                    RmsBenchFile.round(handle, record, back, 20);
                    RmsBenchFile.roundDone();
                }
            }
        } catch (Exception e) {
            System.out.println("bench failed: " + e);
            RmsBenchFile.failed();
        }
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
        stop = true;
    }
}
)";

const char kBareClass[] = R"(
package javax.microedition.rms;

public final class RmsBenchFile {
    public static int open(String name) {
        return RecordStoreFile.open(name);
    }

    // Writes `count` records' bytes one after another, reads them back from
    // the start, then cuts one record's bytes off the end at a time.
    public static void round(int handle, byte[] record, byte[] back, int count) {
        RecordStoreFile.seek(handle, 0);
        for (int i = 0; i < count; i++) RecordStoreFile.write(handle, record, 0, record.length);
        RecordStoreFile.seek(handle, 0);
        for (int i = 0; i < count; i++) RecordStoreFile.read(handle, back, 0, back.length);
        for (int i = count - 1; i >= 0; i--) RecordStoreFile.truncate(handle, i * record.length);
    }

    public static native void roundDone();
    public static native void failed();
}
)";

host::Semaphore g_done(0, 1);
std::atomic<int> g_command{0};
std::atomic<std::uint32_t> g_rounds{0};
std::atomic<std::uint32_t> g_target{0};  // round count that ends a wait; 0 none
std::atomic<bool> g_failed{false};
std::string g_error;
std::string g_jar;
std::vector<std::uint8_t> g_bare_class;
std::uint16_t g_app = 0;
bool g_ended = false;

enum Command { kNone, kStartApi, kStartBare, kStop };

void RoundDone(kvm::NativeCall&) { g_rounds.fetch_add(1); }
void Failed(kvm::NativeCall&) { g_failed.store(true); }

const kvm::NativeMethod kBareMethods[] = {
    {"roundDone", "()V", RoundDone},
    {"failed", "()V", Failed},
};
const kvm::NativeTable kBareTable = {"javax/microedition/rms/RmsBenchFile", kBareMethods, 2};

// The VM of every suite: the library's natives, the benchmark's class and its natives.
void NativesAndBenchClass(kvm::Options& options) {
    eldric_ui_natives_add(options);
    options.system_classes.push_back({"javax/microedition/rms/RmsBenchFile", g_bare_class.data(),
                                      static_cast<std::uint32_t>(g_bare_class.size())});
    options.natives.push_back(&kBareTable);
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// The MIDlet and the store file's class compiled against the class library,
// the MIDlet packed by the JDK.
bool BuildSuite() {
    const fs::path dir = fs::path(RMS_BENCH_DATA) / "suite";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir / "classes", ec);
    fs::create_directories(dir / "system", ec);
    std::ofstream(dir / "RmsBench.java") << kMidlet;
    std::ofstream(dir / "RmsBenchFile.java") << kBareClass;
    std::ofstream(dir / "manifest.mf") << "MIDlet-Name: RmsBench\nMIDlet-Version: 1.0\nMIDlet-Vendor: Velto\n"
                                          "MIDlet-1: RmsBench, , RmsBench\n";
    const std::string jdk = RMS_BENCH_JDK;
    const std::string flags = " -nowarn -Xlint:-options -source 7 -target 7 -bootclasspath ";
    const std::string system = jdk + "/javac" + flags + Quote(RMS_BENCH_CLASSLIB) + " -d " +
                               Quote((dir / "system").string()) + " " + Quote((dir / "RmsBenchFile.java").string()) +
                               " > /dev/null 2>&1";
    const std::string midlet = jdk + "/javac" + flags + Quote(std::string(RMS_BENCH_CLASSLIB) + ":" +
                                                              (dir / "system").string()) +
                               " -d " + Quote((dir / "classes").string()) + " " +
                               Quote((dir / "RmsBench.java").string()) + " > /dev/null 2>&1";
    const std::string jar = jdk + "/jar cfm " + Quote((dir / "s.jar").string()) + " " +
                            Quote((dir / "manifest.mf").string()) + " -C " + Quote((dir / "classes").string()) + " .";
    if (std::system(system.c_str()) != 0 || std::system(midlet.c_str()) != 0 || std::system(jar.c_str()) != 0)
        return false;
    std::ifstream in(dir / "s.jar", std::ios::binary);
    g_jar.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::ifstream cls(dir / "system" / "javax" / "microedition" / "rms" / "RmsBenchFile.class", std::ios::binary);
    g_bare_class.assign(std::istreambuf_iterator<char>(cls), std::istreambuf_iterator<char>());
    return !g_jar.empty() && !g_bare_class.empty();
}

bool Sink(std::uint16_t, int type, void* record) {
    if (type == JAM_NOTIFY_EXIT_BEGIN || type == JAM_NOTIFY_ENDED) {
        jam_exit_record_free(static_cast<JamExitRecord*>(record));
        if (type == JAM_NOTIFY_ENDED) g_ended = true;
        return true;
    }
    os_block_dealloc(record);
    return true;
}

void Start(bool api) {
    const std::string jad = std::string("MIDlet-Name: RmsBench\nMIDlet-Version: 1.0\nMIDlet-Vendor: Velto\n"
                                        "MIDlet-Jar-URL: s.jar\nMIDlet-Jar-Size: ") +
                            std::to_string(g_jar.size()) + "\nMode: " + (api ? "api" : "bare") + "\n";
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
    g_ended = false;
    g_failed.store(false);
    g_app = jam_midlet_start(source, 500, "", &result);
    if (!g_app || !jam_midlet_start_event(g_app, JAVA_DISPLAY_HANDLE)) g_error = "the suite does not start";
}

void JavaTask() {
    std::error_code ec;
    fs::remove_all(fs::path(RMS_BENCH_DATA) / "pmm", ec);
    fs::create_directories(fs::path(RMS_BENCH_DATA) / "pmm", ec);
    SimConfigSetProperty("rundir", R740_RUN_DIR "/");
    SimConfigSetProperty("language_pack", "mos_data.ppm");
    SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, (fs::path(RMS_BENCH_DATA) / "pmm").c_str(), 0);
    pmm_init();
    fs_content_preload();
    jam_mem_init(JAM_MEM_LIMIT);
    kvm_port_natives_source_set(NativesAndBenchClass);
    jam_notify_sink_set(Sink);
    // The MIDlet shows nothing, but a suite starts on the Java display.
    if (java_display_test_open(JAVA_ZONE{0, 0, 128, 128}) != JAVA_DISPLAY_HANDLE) g_error = "no display bridge";
    for (;;) {
        if (os_msg_count_read() == 0) jam_run_vm_slice();
        const std::uint32_t target = g_target.load();
        if (target && (g_rounds.load() >= target || g_failed.load() || g_ended)) {
            g_target.store(0);
            g_done.post();
        }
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
        case kStartApi:
        case kStartBare:
            Start(g_command.load() == kStartApi);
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
        default: break;
        }
    }
}

void IdleEntry() {
    bench::RequestInterruptInstall();
    os_task_resume(kJavaTask);
    os_idle_loop();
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

// A command to the Java task; with `rounds`, the wait ends once that many
// rounds more are done. False when the answer does not come in time.
bool Send(int command, std::uint32_t rounds = 0) {
    if (rounds) g_target.store(g_rounds.load() + rounds);
    g_command.store(command);
    bench::Request(kJavaTask);
    if (g_done.wait(60000)) return true;
    g_target.store(0);
    return false;
}

bool WaitRounds(std::uint32_t rounds) {
    g_target.store(g_rounds.load() + rounds);
    if (g_done.wait(60000)) return !g_failed.load() && !g_ended;
    g_target.store(0);
    return false;
}

void Records(benchmark::State& state, bool api) {
    StartKernelOnce();
    if (g_jar.empty() && !BuildSuite()) {
        state.SkipWithError("the MIDlet does not compile");
        return;
    }
    g_error.clear();
    // Until its first round.
    if (!Send(api ? kStartApi : kStartBare, 1) || !g_error.empty() || g_failed.load()) {
        state.SkipWithError(!g_error.empty() ? g_error.c_str() : "the MIDlet does no round");
        Send(kStop);
        return;
    }
    for (auto _ : state) {
        if (!WaitRounds(kRoundsPerIteration)) {
            state.SkipWithError("the MIDlet stopped its rounds");
            break;
        }
    }
    Send(kStop);
    const double records = static_cast<double>(state.iterations()) * kRoundsPerIteration * kRecordsPerRound;
    state.SetItemsProcessed(static_cast<std::int64_t>(records));
    state.SetLabel(api ? "items = 100-byte records: addRecord, getRecord, deleteRecord"
                       : "items = 100 bytes: sysWrite, sysRead, sysTruncate");
    state.counters["records_per_s"] = benchmark::Counter(records, benchmark::Counter::kIsRate);
}

void BM_StoreFileWriteRead(benchmark::State& state) { Records(state, false); }
void BM_RecordStoreAddGet(benchmark::State& state) { Records(state, true); }
BENCHMARK(BM_StoreFileWriteRead)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordStoreAddGet)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
