// Call tracing, the log file, fatal messages and console output.
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <set>
#include <thread>

#include "SimOS.h"
#include "SimTrace.h"
#include "host/fatal.h"
#include "host/thread.h"
#include "sim_test_env.h"
#include "write_override.h"

namespace {

using TraceTest = SimTestEnv;

const std::string kRule(84, '-');

// The C library's date text without its line end: "Wed Jun 30 21:49:08 1993".
bool IsDateText(const std::string& s) {
    // The length check comes first because the loop uses the same index for the text and for the
    // 24-character pattern. The 'd' place may be a blank, since the C library pads a one-digit day
    // with a space.
    if (s.size() != 24) return false;
    const std::string pattern = "Aaa Aaa d9 99:99:99 9999";
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        switch (pattern[i]) {
        case 'A': if (c < 'A' || c > 'Z') return false; break;
        case 'a': if (c < 'a' || c > 'z') return false; break;
        case '9': if (c < '0' || c > '9') return false; break;
        case 'd': if (c != ' ' && (c < '0' || c > '9')) return false; break;
        default: if (c != pattern[i]) return false;
        }
    }
    return true;
}

// With logging off the write and print calls return 0, and no log file comes into being.
TEST_F(TraceTest, NothingHappensWithTheDefaults) {
    EXPECT_FALSE(SimTraceEnabled());
    EXPECT_FALSE(SimLogEnabled());
    EXPECT_EQ(SimTrace("OSSemCreate: Name=%s", "x"), 0);
    EXPECT_EQ(SimTraceWrite("a log line"), 0);
    EXPECT_EQ(SimDebugPrintf("java_manager_appl: %s", "text"), 0);
    EXPECT_EQ(SimDebugPrintf("TESTSOUND:No Sound Output Device\n"), 0);
    EXPECT_EQ(SimErrorPrintf("ERROR: null socket in %s:%d\n", "f.c", 12), 0);
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

TEST_F(TraceTest, BannerBeforeTheFirstLineOnly) {
    SimLogEnable(true);
    EXPECT_EQ(SimTraceWrite("first"), 1);
    EXPECT_EQ(SimTraceWrite("second"), 1);
    const std::vector<std::string> lines = ReadLines(LogPath());
    // The banner takes four lines (rule, start line, blank line, rule), and the two written lines
    // follow it.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], kRule);
    // "Velto R740 started at " and the C library's date text, a blank line.
    const std::string start = "Velto R740 started at ";
    ASSERT_EQ(lines[1].rfind(start, 0), 0u) << lines[1];
    EXPECT_TRUE(IsDateText(lines[1].substr(start.size()))) << lines[1];
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], kRule);
    EXPECT_EQ(lines[4], "first");
    EXPECT_EQ(lines[5], "second");

    // Another file later in the same process gets no banner.
    SimLogSetFilePath(Dir() + "/second.log");
    SimTraceWrite("third");
    EXPECT_EQ(ReadFile(Dir() + "/second.log"), "third\n");
}

TEST_F(TraceTest, LogTimeLinePrecedesEachLine) {
    SimLogEnable(true);
    // Gets the banner out of the way before time lines are on. The file then holds four banner
    // lines and this one, so the date is at index 5 and its text at index 6.
    SimTraceWrite("banner");
    SimTraceSetLogTime(true);
    SimTraceWrite("timed");
    const std::vector<std::string> lines = ReadLines(LogPath());
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_TRUE(IsDateText(lines[5])) << lines[5];
    EXPECT_EQ(lines[6], "timed");
}

TEST_F(TraceTest, FilterListFromTheSettingsFile) {
    // One setting turns on both call tracing and the log, and the filter list is split at blanks.
    WriteIni("[Functions]\nTraceSimulationCalls=ON\nFunctionFilterList=OSSem OSTask\n");
    SimIniSettingsRead();
    ASSERT_TRUE(SimTraceEnabled());
    ASSERT_TRUE(SimLogEnabled());
    SimTrace("OSSemCreate: Name=%s, Type=%s, Handle=%d %s", "sem", "COMMON", 1000, "OK");
    SimTrace("OSMboxWrite: Handle=%d", 3000);
    SimTrace("OSTaskCreate: Name=%s", "sim_main_task");
    // Matching a filter such as OSSem depends on letter case, so this line is dropped along with
    // the OSMbox one.
    SimTrace("ossem in lower case");
    const std::vector<std::string> lines = TraceLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Function call: OSSemCreate: Name=sem, Type=COMMON, Handle=1000 OK ");
    EXPECT_EQ(lines[1], "Function call: OSTaskCreate: Name=sim_main_task ");
}

// A line passes if at least one filter matches it, and the word ALL in either case lets everything
// through.
TEST_F(TraceTest, FilterMatching) {
    struct Case {
        std::vector<const char*> filters;
        const char* line;
        bool written;
    };
    const Case cases[] = {
        {{}, "anything", false},  // no filter: nothing passes
        {{"ALL"}, "anything", true},
        {{"all"}, "anything", true},
        {{"OSMbox", "OSSem"}, "OSSemRelease", true},
        {{"OSMbox"}, "OSSemRelease", false},
        {{""}, "an empty filter matches", true},
    };
    SimLogEnable(true);
    SimTraceSetCallTracing(true);
    // The log is not emptied between the cases, so the expected count grows with every case that
    // is written.
    std::size_t expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SimTraceFiltersClear();
        for (const char* f : c.filters) ASSERT_TRUE(SimTraceFilterAdd(f));
        // SimTrace returns 0 whether or not the line passes the filters, so only the log can tell.
        // The text goes through "%s" so that it is never taken as a format.
        EXPECT_EQ(SimTrace("%s", c.line), 0);
        if (c.written) ++expected;
        EXPECT_EQ(TraceLines().size(), expected);
    }
}

TEST_F(TraceTest, FilterListLimits) {
    // Fifty filters fit, f0 to f49, and the next one is refused without disturbing the list.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(SimTraceFilterAdd(("f" + std::to_string(i)).c_str()));
    EXPECT_FALSE(SimTraceFilterAdd("f50"));
    EXPECT_EQ(SimTraceFilterCount(), 50);
    SimTraceFiltersClear();
    EXPECT_EQ(SimTraceFilterCount(), 0);
    // A filter may have up to 19 characters. A longer one is refused whole rather than shortened,
    // and neither it nor the null pointer adds to the count.
    EXPECT_TRUE(SimTraceFilterAdd("ABCDEFGHIJKLMNOPQRS"));    // 19
    EXPECT_FALSE(SimTraceFilterAdd("ABCDEFGHIJKLMNOPQRST"));  // 20
    EXPECT_FALSE(SimTraceFilterAdd(nullptr));
    EXPECT_EQ(SimTraceFilterCount(), 1);
}

TEST_F(TraceTest, ThreadLabels) {
    SimLogEnable(true);
    SimTraceSetCallTracing(true);
    SimTraceFilterAdd("ALL");
    SimTraceSetShowThreadName(true);

    // Joined before the main task's thread is registered, so this line gets the default label and
    // is sure to come first in the log.
    std::thread other([] { SimTrace("from a plain thread"); });
    other.join();
    // The label goes by thread id: from here on, lines traced by this thread carry the main task's
    // label.
    SimTraceSetMainTaskThreadId(host::current_thread_id());
    SimTrace("from the main task");
    SimTraceSetShowThreadName(false);
    SimTrace("unlabelled");

    const std::vector<std::string> lines = TraceLines();
    ASSERT_EQ(lines.size(), 3u);
    // The label is padded to 20 columns, so "Default thread" is followed by six blanks and
    // "ProcessMsgThread" by four.
    EXPECT_EQ(lines[0], "Function call (Default thread      ): from a plain thread ");
    EXPECT_EQ(lines[1], "Function call (ProcessMsgThread    ): from the main task ");
    EXPECT_EQ(lines[2], "Function call: unlabelled ");
}

// The handshake between the test and its task: the task reports its thread id, waits to be let go,
// and reports once its line is traced. A promise can be set only once, so one object serves a
// single run.
struct TaskTraceSteps {
    std::promise<std::uint32_t> started;
    std::promise<void> go;
    std::promise<void> traced;
};

// Receives the address of the shared steps as its parameter word. If the test never lets it go, it
// returns after the time limit without tracing, so it does not wait for ever.
void TracingTask(SimWord parameter) {
    auto* steps = reinterpret_cast<TaskTraceSteps*>(parameter);
    steps->started.set_value(host::current_thread_id());
    if (steps->go.get_future().wait_for(std::chrono::seconds(60)) != std::future_status::ready) return;
    SimTrace("from the task");
    steps->traced.set_value();
}

// A line traced by a runtime task carries the task's name.
TEST_F(TraceTest, RuntimeTaskLabel) {
    SimLogEnable(true);
    SimTraceSetCallTracing(true);
    // The filter is the task's own text and not ALL, so calls traced by the runtime while it
    // creates the task stay out and exactly one line is expected.
    SimTraceFilterAdd("from the task");
    SimTraceSetShowThreadName(true);
    // The task may still be inside set_value when the test ends.
    static TaskTraceSteps steps;
    SimHandle handle = 0;
    ASSERT_EQ(OSTaskCreateWithParameter("sim_main_task", &TracingTask, 3, 4096, TASK_STATUS_READY,
                                        reinterpret_cast<SimWord>(&steps), &handle),
              SIM_OK);
    SimTaskStarterStart();
    SimTaskSetMainStarted();
    SimTaskStarterSignal();
    // The starter sets the new thread's priority after starting it; were the
    // task let go first, it could end before that, and the refusal for the
    // ended thread would be traced into the next test.
    ASSERT_TRUE(SimTaskStarterWaitCreated(60000));
    std::future<std::uint32_t> started = steps.started.get_future();
    ASSERT_EQ(started.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // The task's thread id is published by the thread that created it, just
    // after the thread has started.
    const std::uint32_t tid = started.get();
    char name[32] = "";
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!SimTaskNameOfThread(tid, name, sizeof name) && std::chrono::steady_clock::now() < limit) host::yield();
    ASSERT_STREQ(name, "sim_main_task");
    std::future<void> traced = steps.traced.get_future();
    // The task is let go only now that its name can be found by its thread id; traced earlier, the
    // line could miss its label.
    steps.go.set_value();
    ASSERT_EQ(traced.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const std::vector<std::string> lines = TraceLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Function call (sim_main_task       ): from the task");
}

TEST_F(TraceTest, LongLinesAreCut) {
    SimLogEnable(true);
    SimTraceSetCallTracing(true);
    SimTraceFilterAdd("ALL");
    const std::string longText(3000, 'x');
    SimTrace("%s", longText.c_str());
    SimTraceWrite(longText.c_str());
    const std::vector<std::string> lines = TraceLines();
    // The plain line written above is not among the trace lines, so only the traced one counts.
    ASSERT_EQ(lines.size(), 1u);
    // The trace text keeps 1023 characters, the finished line as well.
    EXPECT_EQ(lines[0].size(), 1023u);
    // The prefix "Function call: " takes 15 of the 1023 characters, so 1008 of the x characters
    // survive.
    EXPECT_EQ(lines[0].rfind("Function call: xxx", 0), 0u);
    // The log itself takes a line of any length.
    EXPECT_EQ(ReadLines(LogPath()).back(), longText);
}

// The clock used for folding, moved only by the test. Each time limit can then be checked to the
// exact step, without waiting.
std::uint64_t g_foldNow = 0;
std::uint64_t FoldClock() { return g_foldNow; }

// One long run through the folding rules, where every step depends on the clock and on the counts
// left by the steps before. `expected` collects the log as it should stand, so a step added in the
// middle shifts what follows.
TEST_F(TraceTest, RepeatedLinesOfAKindAreFolded) {
    // The log's lines after its banner.
    const auto logged = [this] {
        std::vector<std::string> lines = ReadLines(LogPath());
        // Drops the four banner lines; the min keeps the erase within bounds when the file is
        // shorter.
        lines.erase(lines.begin(), lines.begin() + std::min<std::size_t>(4, lines.size()));
        return lines;
    };
    g_foldNow = 1000000;
    SimTraceFoldClockForTest(FoldClock);
    // A line lost while the log is off does not count towards the burst: the full number of lines
    // is still written below.
    EXPECT_EQ(SimTraceWriteFolded("drop", "lost before the log is on"), 0);
    SimLogEnable(true);
    SimTraceWrite("unfolded");
    std::vector<std::string> expected = {"unfolded"};
    // The first lines of a burst in full, the rest of its second left out.
    for (int i = 0; i < SIM_FOLD_FULL_LINES; ++i) {
        EXPECT_EQ(SimTraceWriteFolded("drop", ("dropped " + std::to_string(i)).c_str()), 1);
        expected.push_back("dropped " + std::to_string(i));
    }
    // These five lines and the one just short of the interval make up the 6 reported by the next
    // written line.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(SimTraceWriteFolded("drop", "dropped again"), 0);
    // Another kind has its own burst.
    EXPECT_EQ(SimTraceWriteFolded("other", "other line\n"), 1);
    expected.push_back("other line");
    // The text brings its own line end and the log adds another, so a blank line follows.
    expected.push_back("");
    // Not a second yet: nothing to flush; one step short of it, still left out.
    SimTraceFoldFlush(false);
    g_foldNow += SIM_FOLD_INTERVAL_MS - 1;
    EXPECT_EQ(SimTraceWriteFolded("drop", "dropped again"), 0);
    // A second after the last line written: one line with the count.
    g_foldNow += 1;
    EXPECT_EQ(SimTraceWriteFolded("drop", "dropped late\n"), 1);
    // The count is put before the text's own line end, so it stays on the same line as the text.
    expected.push_back("dropped late [6 lines of this kind left out of the log since the last]");
    expected.push_back("");
    EXPECT_EQ(SimTraceWriteFolded("drop", "dropped again"), 0);
    // The flush writes a count once its second has passed, or at once.
    SimTraceFoldFlush(false);
    // Once the interval has passed, the flush writes the count even though no further line of the
    // kind has arrived.
    g_foldNow += SIM_FOLD_INTERVAL_MS;
    SimTraceFoldFlush(false);
    expected.push_back("drop: 1 line of this kind left out of the log");
    // A flush does not start a new burst: the next line at the same moment is left out again and
    // counted from one.
    EXPECT_EQ(SimTraceWriteFolded("drop", "dropped again"), 0);
    // With true the flush does not wait for the interval. The second such call finds nothing left
    // to report and writes nothing.
    SimTraceFoldFlush(true);
    expected.push_back("drop: 1 line of this kind left out of the log");
    SimTraceFoldFlush(true);
    EXPECT_EQ(logged(), expected);

    // After a quiet time a new burst starts in full. One step short of it,
    // the burst goes on: its line of the second, then lines left out.
    g_foldNow += SIM_FOLD_QUIET_MS - 1;
    // Written without a count, because the flush has already reported every line left out before
    // it.
    EXPECT_EQ(SimTraceWriteFolded("drop", "still the burst"), 1);
    EXPECT_EQ(SimTraceWriteFolded("drop", "still the burst"), 0);
    g_foldNow += SIM_FOLD_QUIET_MS;
    // After the quiet time the full allowance is back. The first of these lines still reports the
    // one left out at the end of the old burst.
    for (int i = 0; i < SIM_FOLD_FULL_LINES; ++i) EXPECT_EQ(SimTraceWriteFolded("drop", "new burst"), 1) << i;
    EXPECT_EQ(SimTraceWriteFolded("drop", "new burst"), 0);
    const std::vector<std::string> lines = logged();
    // Beyond the earlier lines there is one for the burst that went on and the full lines of the
    // new one. The lines left out add nothing.
    ASSERT_EQ(lines.size(), expected.size() + 1 + SIM_FOLD_FULL_LINES);
    EXPECT_EQ(lines[expected.size()], "still the burst");
    EXPECT_EQ(lines[expected.size() + 1], "new burst [1 line of this kind left out of the log since the last]");
    EXPECT_EQ(lines.back(), "new burst");
}

TEST_F(TraceTest, RingWrapsInOrder) {
    SimLogEnable(true);
    SimTraceSetCallTracing(true);
    SimTraceFilterAdd("ALL");
    // The number in each text makes a lost, repeated or swapped line show up as a mismatch at its
    // own index.
    for (int i = 0; i < 1201; ++i) SimTrace("line %d", i);
    const std::vector<std::string> lines = TraceLines();
    ASSERT_EQ(lines.size(), 1201u);
    for (int i = 0; i < 1201; ++i) ASSERT_EQ(lines[i], "Function call: line " + std::to_string(i) + " ");
}

TEST_F(TraceTest, ManyThreadsWriteWholeLinesInTheirOrder) {
    SimLogEnable(true);
    SimTraceSetCallTracing(true);
    SimTraceFilterAdd("ALL");
    SimTraceSetShowThreadName(true);
    constexpr int kThreads = 6;
    constexpr int kLines = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, since the loop variable changes and ends while
        // the threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                SimTrace("thread %d line %d", t, i);
                // Three plain lines per thread, at 0, 50 and 100, are mixed in to disturb the
                // traced ones. They are not among the trace lines, so the total stays 6 * 150 =
                // 900.
                if (i % 50 == 0) SimTraceWrite("plain log line");
            }
        });
    }
    // The log is read only after all writers have ended, so the counts are final.
    for (auto& th : threads) th.join();
    const std::vector<std::string> lines = TraceLines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    // Every line whole, and every line of every thread there once.
    std::set<std::string> seen(lines.begin(), lines.end());
    // Equal sizes mean that no line occurs twice, as the set would have merged them.
    EXPECT_EQ(seen.size(), lines.size());
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kLines; ++i)
            ASSERT_EQ(seen.count("Function call (Default thread      ): thread " + std::to_string(t) + " line " +
                                 std::to_string(i) + " "),
                      1u);
    // Each thread's lines stand in the order it traced them.
    std::vector<int> next(kThreads, 0);
    for (const std::string& line : lines) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "Function call (Default thread      ): thread %d line %d", &t, &i), 2) << line;
        ASSERT_EQ(i, next[t]) << "thread " << t;
        ++next[t];
    }
}

TEST_F(TraceTest, LogFolderInTheCurrentDirectory) {
    // The current directory belongs to the whole process, so it is saved here and put back for the
    // tests that follow.
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(Dir());
    SimLogSetFilePath("");
    SimLogFolderInit();
    EXPECT_EQ(SimLogFolder(), Dir() + "/LogsAndTraces");
    EXPECT_EQ(SimLogFilePath(), Dir() + "/LogsAndTraces/emulator.log");
    EXPECT_FALSE(std::filesystem::exists(Dir() + "/LogsAndTraces"));  // made on the first line
    SimLogEnable(true);
    EXPECT_EQ(SimTraceWrite("line"), 1);
    std::filesystem::current_path(saved);
    EXPECT_EQ(ReadLines(Dir() + "/LogsAndTraces/emulator.log").back(), "line");
}

// When "LogsAndTraces" in the current directory cannot be used, the logs go
// to the state folder.
TEST_F(TraceTest, LogFolderInTheStateFolderWhenTheCurrentOneCannotBeUsed) {
    const std::filesystem::path saved = std::filesystem::current_path();
    const std::string cwd = Dir() + "/cwd";
    std::filesystem::create_directories(cwd);
    // A plain file with the folder's name stands in the way of creating the folder. The temporary
    // stream closes at the end of the statement, so the file is there before the folder is chosen.
    std::ofstream(cwd + "/LogsAndTraces") << "a file, not a folder";
    std::filesystem::current_path(cwd);
    SimLogSetFilePath("");
    SimLogFolderInit();
    // The directory is put back before the first line is written, so the chosen log path must not
    // depend on the current directory.
    std::filesystem::current_path(saved);
    EXPECT_EQ(SimLogFolder(), Dir() + "/state/r740/LogsAndTraces");
    SimLogEnable(true);
    EXPECT_EQ(SimTraceWrite("line"), 1);
    EXPECT_EQ(ReadLines(Dir() + "/state/r740/LogsAndTraces/emulator.log").back(), "line");
}

TEST_F(TraceTest, LogFolderInTheStateFolderWhenTheCurrentOneIsReadOnly) {
    const std::filesystem::path saved = std::filesystem::current_path();
    const std::string readOnly = Dir() + "/ro";
    std::filesystem::create_directories(readOnly);
    // Read and execute let the process enter the folder and list it, but not create anything in
    // it.
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::filesystem::current_path(readOnly);
    // On a thread without the override, so that the case holds as root too
    // (and the rest of the test program keeps its rights).
    bool dropped = false;
    // Both flags start at the value that fails the test, so a thread body that did not run could
    // not pass for success.
    bool writable = true;
    host::Thread plain;
    ASSERT_TRUE(plain.start("plain_rights", [&] {
        dropped = test_drop_write_override();
        // Asked on the thread that gave up its rights, because the rest of the program may still
        // be able to write here. If the folder were still writable, the choice of log folder would
        // prove nothing.
        writable = ::access(readOnly.c_str(), W_OK) == 0;
        SimLogSetFilePath("");
        SimLogFolderInit();
    }));
    // The lambda writes the two flags by reference, so they may be read only after the join.
    plain.join();
    std::filesystem::current_path(saved);
    // The directory and the permissions are restored before the first ASSERT, which leaves the
    // test at once when it fails.
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_all);
    ASSERT_TRUE(dropped);
    ASSERT_FALSE(writable) << "the folder stayed writable";
    EXPECT_EQ(SimLogFolder(), Dir() + "/state/r740/LogsAndTraces");
}

TEST_F(TraceTest, UnopenableLogLosesTheLine) {
    SimLogEnable(true);
    // The missing folders of a path set by hand are not created; the write returns 0 and the line
    // is gone.
    SimLogSetFilePath(Dir() + "/missing/folder/emulator.log");
    EXPECT_EQ(SimTraceWrite("lost"), 0);
}

TEST_F(TraceTest, PrintfWritesToStandardOutput) {
    testing::internal::CaptureStdout();
    const int n = SimPrintf("Key press event: %s\n", "SOFT1");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Key press event: SOFT1\n");
    // The return value is the number of characters printed: 17 for the fixed text, 5 for the key
    // name and 1 for the line end.
    EXPECT_EQ(n, 23);
}

using TraceDeathTest = SimTestEnv;

TEST_F(TraceDeathTest, FatalMessageEndsTheProcessAndReachesTheLog) {
    // In this style the child runs the test program anew and gets to the statement by running the
    // test body from its start. The log settings made before it therefore hold in the child too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SimLogEnable(true);
    EXPECT_EXIT(SimFatalMessage("Too Many Tasks - increase %s", "maxTasks"),
                testing::ExitedWithCode(host::kFatalExitCode),
                "Velto Phone software: Too Many Tasks - increase maxTasks");
    // The child wrote the log and the parent reads it here, so LogPath must give the same path in
    // both processes.
    EXPECT_NE(ReadFile(LogPath()).find("Velto Phone software: Too Many Tasks - increase maxTasks\n"),
              std::string::npos);
}

TEST_F(TraceDeathTest, FatalTextIsCutAt999Characters) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SimLogEnable(true);
    const std::string text(1500, 'y');
    // The pattern only shows that the text reached standard error; the exact cut is checked in the
    // log.
    EXPECT_EXIT(SimFatalMessage("%s", text.c_str()), testing::ExitedWithCode(host::kFatalExitCode), "yyy");
    // The line end straight after 999 characters proves the cut, since a text one longer would
    // have another y in that place.
    EXPECT_NE(ReadFile(LogPath()).find("Velto Phone software: " + std::string(999, 'y') + "\n"), std::string::npos);
}

TEST_F(TraceDeathTest, AssertionsReachTheLog) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SimLogEnable(true);
    // A variable gives the assertion a condition whose source text can be looked for in the
    // message and in the log.
    const int one = 1;
    EXPECT_EXIT(HOST_ASSERT(one == 2), testing::ExitedWithCode(host::kFatalExitCode), "one == 2");
    EXPECT_NE(ReadFile(LogPath()).find("one == 2"), std::string::npos);
}

}  // namespace
