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
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "java_bench_support.h"
#include "kvm.h"
#include "ui_natives.h"

namespace {

namespace fs = std::filesystem;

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

std::atomic<std::uint32_t> g_rounds{0};
std::atomic<bool> g_failed{false};
std::vector<std::uint8_t> g_bare_class;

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

// The store file's class compiled against the class library, then the
// MIDlet against both.
bool BuildSuite() {
    const fs::path dir = bench::java::SuiteFolder();
    const fs::path system = dir / "system";
    std::error_code ec;
    fs::create_directories(system, ec);
    std::ofstream(dir / "RmsBenchFile.java") << kBareClass;
    if (!bench::java::Javac(RMS_BENCH_CLASSLIB, system.string(), (dir / "RmsBenchFile.java").string())) return false;
    const std::string cls =
        bench::java::ReadFile((system / "javax" / "microedition" / "rms" / "RmsBenchFile.class").string());
    g_bare_class.assign(cls.begin(), cls.end());
    return !g_bare_class.empty() && bench::java::BuildSuite(kMidlet, system.string());
}

void Records(benchmark::State& state, bool api) {
    static const bool configured = [] {
        bench::java::Configure({RMS_BENCH_DATA, "RmsBench", NativesAndBenchClass, [] { return g_rounds.load(); },
                                [] { return g_failed.load(); }, BuildSuite});
        return true;
    }();
    (void)configured;
    g_failed.store(false);
    std::uint64_t done = 0;
    if (!bench::java::MeasureMidlet(state, api ? "api" : "bare", kRoundsPerIteration, "the MIDlet does no round",
                                    "the MIDlet stopped its rounds", &done))
        return;
    const double records = static_cast<double>(done) * kRecordsPerRound;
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
