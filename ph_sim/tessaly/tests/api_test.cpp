// Life cycle, library registration and concurrent compilations.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Tessaly.h"
#include "unit_reader.h"
#include "wmls_testing.h"

using namespace tessaly_test;

namespace {

// Walks one process-wide state through stopped, started, stopped and started again, so each step
// relies on the one before it.
TEST(TessalyApi, LifeCycle) {
    WMLS_Shutdown();  // whatever an earlier test left
    // Values that no call would hand back: finding them unchanged shows that a cell was not
    // written. The pointers set to 0x1 are only compared, not followed.
    int len = -7, line = -7, column = -7, mc = -7, hc = -7;
    unsigned char* unit = reinterpret_cast<unsigned char*>(0x1);
    char* meta = reinterpret_cast<char*>(0x1);
    char* equiv = reinterpret_cast<char*>(0x1);
    char name[33] = "untouched";
    // 22 bytes long, the length given to the calls below.
    const char* src = "extern function f() {}";
    // Not started: 28, and no out cell is touched.
    EXPECT_EQ(WMLS_Encode(22, src, &len, &unit, &mc, &meta, &hc, &equiv, &line, &column, name),
              WMLS_ERR_NOT_STARTED);
    EXPECT_EQ(len, -7);
    EXPECT_EQ(line, -7);
    EXPECT_EQ(mc, -7);
    EXPECT_EQ(unit, reinterpret_cast<unsigned char*>(0x1));
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(WMLS_Shutdown(), WMLS_ERR_NOT_STARTED);
    WMLS_LibFunction one[] = {{"f", 0, 0}};
    // Unlike the other two exports, this one answers 1 and not 28 before the start.
    EXPECT_EQ(WMLS_AddLibrary("Late", 9, 1, one), WMLS_ERR_MEMORY);

    ASSERT_EQ(WMLS_Startup(), 0);
    ASSERT_EQ(WMLS_Startup(), 0);  // a second start does nothing
    EXPECT_EQ(WMLS_Encode(22, nullptr, &len, &unit, &mc, &meta, &hc, &equiv, &line, &column, name),
              WMLS_ERR_ARGUMENT);
    EXPECT_EQ(WMLS_Encode(22, src, &len, &unit, &mc, &meta, &hc, &equiv, &line, &column, name), 0);
    // The 14 bytes are the smallest unit, taken apart in the code generation tests.
    EXPECT_EQ(len, 14);
    EXPECT_EQ(meta, nullptr);
    EXPECT_EQ(mc, 0);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(column, 0);
    WMLS_FreeBuffers(&unit, &meta, &equiv);
    EXPECT_EQ(unit, nullptr);
    // Each argument may itself be null, not just the pointer it refers to.
    WMLS_FreeBuffers(nullptr, nullptr, nullptr);

    // One shutdown ends both starts from above, as starts are not counted, and the second call
    // finds nothing to stop.
    EXPECT_EQ(WMLS_Shutdown(), 0);
    EXPECT_EQ(WMLS_Shutdown(), WMLS_ERR_NOT_STARTED);
    // Started again, the standard libraries are back and added ones gone.
    ASSERT_EQ(WMLS_Startup(), 0);
    EXPECT_EQ(compile("extern function f() { return Lang.abs(1); }").rc, 0);
}

TEST(TessalyApi, AddLibrary) {
    ASSERT_EQ(WMLS_Startup(), 0);
    WMLS_LibFunction crypto[] = {{"signText", 16, 4}};
    EXPECT_EQ(WMLS_AddLibrary(nullptr, 6, 1, crypto), WMLS_ERR_ARGUMENT);
    EXPECT_EQ(WMLS_AddLibrary("Crypto", 6, 1, nullptr), WMLS_ERR_ARGUMENT);
    EXPECT_EQ(WMLS_AddLibrary("Lang", 0, 1, crypto), WMLS_ERR_DUPLICATE_LIB);
    // Compiled before the registration, to show that the name is unknown until then.
    Result before = compile("extern function f(a) { return Crypto.signText(a, a, a, a); }");
    EXPECT_EQ(before.rc, WMLS_ERR_LIBRARY);
    // Registered libraries last until a shutdown, so one from an earlier run in this process is
    // accepted and the check of the code passed over. The blocks below do the same.
    if (WMLS_AddLibrary("Crypto", 6, 1, crypto) != WMLS_ERR_DUPLICATE_LIB) {
        // Four loads of the parameter, then the call with function index 16 and library id 6, then
        // the return. Index 16 is too high for the short call form that covers 0 to 7.
        EXPECT_EQ(codeOf("extern function f(a) { return Crypto.signText(a, a, a, a); }"),
                  (Bytes{0xE0, 0xE0, 0xE0, 0xE0, 0x0A, 16, 6, 0x3A}));
    }
    // A wide library id; a nameless entry is skipped, the rest registered.
    WMLS_LibFunction wide[] = {{"one", 1, 1}, {nullptr, 2, 0}, {"two", 9, 0}};
    // Id 300 is 0x012C and needs two bytes, so both calls use the form with a wide library id. The
    // result is 27 although "one" and "two" can be called afterwards.
    int rc = WMLS_AddLibrary("Wide", 300, 3, wide);
    if (rc != WMLS_ERR_DUPLICATE_LIB) {
        EXPECT_EQ(rc, WMLS_ERR_LIB_ENTRY);
        EXPECT_EQ(codeOf("extern function f() { Wide.one(1); return Wide.two(); }"),
                  (Bytes{0x15, 0x0B, 1, 0x01, 0x2C, 0x37, 0x0B, 9, 0x01, 0x2C, 0x3A}));
    }
    // A duplicate function stops the registration; the library stays.
    WMLS_LibFunction dup[] = {{"a", 0, 0}, {"a", 1, 0}, {"b", 2, 0}};
    // The first "a" is kept, the second ends the loop over the entries, and "b" is not reached.
    rc = WMLS_AddLibrary("Dup", 7, 3, dup);
    if (rc != WMLS_ERR_DUPLICATE_LIB) {
        EXPECT_EQ(rc, WMLS_ERR_LIB_ENTRY);
        EXPECT_EQ(compile("extern function f() { Dup.a(); }").rc, 0);
        EXPECT_EQ(compile("extern function f() { Dup.b(); }").rc, WMLS_ERR_LIBRARY);
    }
    // Id 255 and index 255 mean "unknown": such entries cannot be called.
    WMLS_LibFunction odd[] = {{"x", 255, 0}, {"y", 1, 0}};
    // The library id alone blocks the call here: "y" has the ordinary index 1 and is still
    // unknown.
    if (WMLS_AddLibrary("Odd", 255, 2, odd) != WMLS_ERR_DUPLICATE_LIB) {
        EXPECT_EQ(compile("extern function f() { Odd.y(); }").rc, WMLS_ERR_LIBRARY);
    }
    // The opposite case, an ordinary library id with a function index of 255.
    WMLS_LibFunction idx[] = {{"x", 255, 0}};
    if (WMLS_AddLibrary("Idx", 8, 1, idx) != WMLS_ERR_DUPLICATE_LIB) {
        EXPECT_EQ(compile("extern function f() { Idx.x(); }").rc, WMLS_ERR_LIBRARY);
    }
}

// A compilation that is running keeps WMLS_Shutdown waiting; once the
// shutdown has begun, new compilations are refused.
struct Gate {
    // Guards the three flags below; each change of a flag is followed by a notify on cv.
    std::mutex m;
    std::condition_variable cv;
    // Set by the compiling thread once its compilation counts as running.
    bool encodeInside = false;
    // Set by the stopping thread when its shutdown has begun to wait.
    bool shutdownWaiting = false;
    // Set by the test to let the held compilation go on.
    bool release = false;
};
// The hooks are plain functions without an argument, so they reach the gate through this pointer.
// The gate lives on the test's stack: the pointer must be set before a hook can run and cleared
// only after both threads are joined.
Gate* g_gate = nullptr;

// Runs in the compiling thread, reports its arrival and holds the compilation until the test
// releases it. The time limit turns a missed release into a failure instead of a hang.
void onEncodeCounted() {
    std::unique_lock<std::mutex> lock(g_gate->m);
    g_gate->encodeInside = true;
    g_gate->cv.notify_all();
    ASSERT_TRUE(g_gate->cv.wait_for(lock, std::chrono::seconds(30), [] { return g_gate->release; }));
}

// Only reports and returns; the waiting itself is done inside WMLS_Shutdown.
void onShutdownWaiting() {
    std::lock_guard<std::mutex> lock(g_gate->m);
    g_gate->shutdownWaiting = true;
    g_gate->cv.notify_all();
}

TEST(TessalyApi, ShutdownWaitsForRunningCompilations) {
    ASSERT_EQ(WMLS_Startup(), 0);
    Gate gate;
    g_gate = &gate;
    tessaly::testing::encodeCountedHook = onEncodeCounted;
    tessaly::testing::shutdownWaitHook = onShutdownWaiting;

    Result running;
    // The thread writes to running, which may be read only after the join.
    std::thread compiler([&] { running = compile("extern function f() { return 1; }"); });
    {
        std::unique_lock<std::mutex> lock(gate.m);
        ASSERT_TRUE(gate.cv.wait_for(lock, std::chrono::seconds(30), [&] { return gate.encodeInside; }));
    }
    // The first compilation is already inside its hook. Clearing it now keeps the compilation
    // tried further down from stopping at the gate as well.
    tessaly::testing::encodeCountedHook = nullptr;

    int shutdownResult = -1;
    std::thread stopper([&] { shutdownResult = WMLS_Shutdown(); });
    {
        std::unique_lock<std::mutex> lock(gate.m);
        // Without this wait the next compilation could come before the shutdown has begun and be
        // accepted.
        ASSERT_TRUE(gate.cv.wait_for(lock, std::chrono::seconds(30), [&] { return gate.shutdownWaiting; }));
    }
    // The shutdown is waiting: the running compilation still holds the
    // tables, and a new one is refused.
    EXPECT_EQ(compile("extern function f() {}").rc, WMLS_ERR_NOT_STARTED);
    {
        std::lock_guard<std::mutex> lock(gate.m);
        gate.release = true;
        gate.cv.notify_all();
    }
    compiler.join();
    stopper.join();
    tessaly::testing::shutdownWaitHook = nullptr;
    g_gate = nullptr;
    EXPECT_EQ(running.rc, 0);
    // The held compilation finishes with its normal code, the constant one and a return.
    EXPECT_EQ(parseUnit(running.unit).functions[0].code, (Bytes{0x15, 0x3A}));
    EXPECT_EQ(shutdownResult, 0);
    EXPECT_EQ(WMLS_Shutdown(), WMLS_ERR_NOT_STARTED);
    // Leaves the library started for whatever test comes next.
    ASSERT_EQ(WMLS_Startup(), 0);
}

TEST(TessalyApi, EightCompilationsAtOnce) {
    ASSERT_EQ(WMLS_Startup(), 0);
    std::vector<std::string> sources;
    // Each source has its own function names, constants and meta name, so data that leaked from
    // one compilation into another would change the result.
    for (int t = 0; t < 8; ++t) {
        std::string s = "use meta name \"n" + std::to_string(t) + "\" \"c\";\nextern function f" + std::to_string(t) +
                        "(a) { var i, s = \"\"; for (i = 0; i < a; i++) { s = s + String.toString(i * " +
                        std::to_string(t + 100) + "); if (i > 50) break; } return g(s) + h" +
                        std::to_string(t) + "(); }\nfunction g(x) { return x + 'x'; }\nfunction h" +
                        std::to_string(t) + "() { return " + std::to_string(t) + ".5; }";
        sources.push_back(s);
    }
    std::vector<Result> expected;
    // The expected results are made one after another, before a thread exists.
    for (const auto& s : sources) expected.push_back(compile(s));
    for (const auto& e : expected) ASSERT_EQ(e.rc, 0);

    // Every thread waits until all eight have arrived, so that the compilations really overlap.
    std::atomic<int> ready{0};
    // One slot per thread, so counting needs no lock. The slots are read after the joins.
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop changes it while the threads
        // run.
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < 8) std::this_thread::yield();
            for (int k = 0; k < 40; ++k) {
                Result r = compile(sources[static_cast<size_t>(t)]);
                if (r.rc != 0 || r.unit != expected[static_cast<size_t>(t)].unit ||
                    r.metaNames != expected[static_cast<size_t>(t)].metaNames)
                    ++mismatches[static_cast<size_t>(t)];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << "thread " << t;
}

}  // namespace
