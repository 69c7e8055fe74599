// Call tracing through a ring of lines, the log file, fatal messages and
// console output.
#include "SimTrace.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

#include "SimOS.h"
#include "host/clock.h"
#include "host/fatal.h"
#include "host/settings.h"
#include "host/thread.h"

namespace {

// Each entry is 1,028 bytes (a 4-byte thread id and 1,024 bytes of text), so the ring takes
// 514,000 bytes of static storage.
constexpr int kRingEntries = 500;
constexpr std::size_t kLineBytes = 1024;  // 1023 characters and the end
constexpr int kMaxFilters = 50;
constexpr std::size_t kFilterMax = 19;
constexpr std::size_t kFatalBytes = 1000;  // 999 characters and the end

// Read on each SimTrace call. Relaxed order is enough here because the flag publishes no other
// data; a thread may just see a change slightly late.
std::atomic<bool> g_traceCalls{false};
std::atomic<bool> g_showThreadName{false};
std::atomic<bool> g_logTime{false};
std::atomic<bool> g_debugOutput{false};
// 0 means that no id has been set; SimTraceLineWrite therefore never matches a thread id of 0
// against it.
std::atomic<std::uint32_t> g_mainTaskThread{0};

// The ring and the filter list, under the trace mutex.
struct RingEntry {
    std::uint32_t threadId;
    char text[kLineBytes];
};
std::mutex g_traceLock;
RingEntry g_ring[kRingEntries];
// The two indexes wrap at different moments. The write index may rest at 500 and goes back to 0
// before its next use; the read index is wrapped right after use and stays within 0 to 499.
int g_writeIndex = 0;
int g_readIndex = 0;
char g_filters[kMaxFilters][kFilterMax + 1];
// Index of the last filter in use, so the count is this plus one. At -1 LinePasses has nothing to
// match and each line is refused, even with call tracing on.
int g_lastFilter = -1;

// The log, under the log mutex.
std::mutex g_logLock;
std::atomic<bool> g_logEnabled{false};
// Cleared only after the banner has gone into an opened file, so a failed open leaves the banner
// for the next line that succeeds.
bool g_firstLine = true;
std::string g_logFolder;
std::string g_logFileOverride;
// Set while this thread writes the log, so that a fatal error raised inside
// the write does not wait for the log mutex it already holds.
thread_local bool t_inLogWrite = false;

const char kBannerRule[] =
    "------------------------------------------------------------------------------------";
static_assert(sizeof kBannerRule - 1 == 84);

// Only chooses the path and creates nothing; LogAppend makes the folder when it writes. The slash
// test keeps the root directory from giving a double slash: "/" becomes "/LogsAndTraces".
std::string FormLogFolder() {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd)) {
        std::string folder = cwd;
        if (folder.empty() || folder.back() != '/') folder += '/';
        folder += "LogsAndTraces";
        // The folder in the current directory when it is a writable folder
        // or, before it exists, the current directory is writable.
        struct stat st{};
        const bool usable = ::stat(folder.c_str(), &st) == 0
                                ? S_ISDIR(st.st_mode) && ::access(folder.c_str(), W_OK) == 0
                                : ::access(cwd, W_OK) == 0;
        if (usable) return folder;
    }
    return host::state_dir() + "/LogsAndTraces";
}

// Path of the log file; the log mutex is held.
std::string LogFilePathLocked() {
    // The override wins without forming the folder. Otherwise the folder is formed on first use
    // and then kept, so a later change of the current directory does not move the log.
    if (!g_logFileOverride.empty()) return g_logFileOverride;
    if (g_logFolder.empty()) g_logFolder = FormLogFolder();
    return g_logFolder + "/emulator.log";
}

// The text from ctime_r ends with its own line feed. The callers rely on that, and the fallback
// supplies one too.
void LocalTimeText(char* out, std::size_t size) {
    const std::time_t now = std::time(nullptr);
    char text[64];
    if (!::ctime_r(&now, text)) std::strcpy(text, "\n");
    std::snprintf(out, size, "%s", text);
}

int LogAppend(const char* text);

// Fatal errors reach the log whatever the settings.
void FatalToLog(const char* line) {
    // The thread already holds the log mutex, which is not recursive. The line is left out of the
    // log here, since waiting would block the thread for good.
    if (t_inLogWrite) return;
    LogAppend(line);
}

void InstallFatalHook() { host::set_fatal_log_hook(&FatalToLog); }

// Call with the trace mutex held. "ALL" must be the whole filter, in upper or lower case; other
// filters are case-sensitive pieces of the line, so "Timer" passes "StartTimer(3)" but not
// "starttimer(3)". One match is enough.
bool LinePasses(const char* line) {
    for (int i = 0; i <= g_lastFilter; ++i) {
        if (::strcasecmp(g_filters[i], "ALL") == 0 || std::strstr(line, g_filters[i])) return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Switches and filters

bool SimTraceEnabled() { return g_traceCalls.load(std::memory_order_relaxed); }
void SimTraceSetCallTracing(bool on) { g_traceCalls.store(on, std::memory_order_relaxed); }
void SimTraceSetShowThreadName(bool on) { g_showThreadName.store(on, std::memory_order_relaxed); }
void SimTraceSetLogTime(bool on) { g_logTime.store(on, std::memory_order_relaxed); }
bool SimTraceShowThreadName() { return g_showThreadName.load(std::memory_order_relaxed); }
bool SimTraceLogTime() { return g_logTime.load(std::memory_order_relaxed); }
void SimTraceSetMainTaskThreadId(std::uint32_t threadId) { g_mainTaskThread.store(threadId); }

void SimTraceFiltersClear() {
    std::lock_guard<std::mutex> lock(g_traceLock);
    // The old texts stay in the array, but no loop reaches past the last index, and
    // SimTraceFilterAdd overwrites them from slot 0.
    g_lastFilter = -1;
}

bool SimTraceFilterAdd(const char* filter) {
    // Too long a text is refused here, not cut: 19 characters fit the 20-byte slot with the end,
    // 20 do not.
    if (!filter || std::strlen(filter) > kFilterMax) return false;
    std::lock_guard<std::mutex> lock(g_traceLock);
    if (g_lastFilter + 1 >= kMaxFilters) return false;
    ++g_lastFilter;
    std::snprintf(g_filters[g_lastFilter], sizeof g_filters[g_lastFilter], "%s", filter);
    return true;
}

int SimTraceFilterCount() {
    std::lock_guard<std::mutex> lock(g_traceLock);
    return g_lastFilter + 1;
}

// ---------------------------------------------------------------------------
// Tracing

int SimTrace(const char* format, ...) {
    // Tested before any formatting, so a call costs little while tracing is off.
    if (!g_traceCalls.load(std::memory_order_relaxed)) return 0;
    if (!format) return 0;
    char line[kLineBytes];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return SimTraceSubmit(line);
}

// Does not look at the tracing switch; SimTrace has done so, and a direct caller gets its line
// through with tracing off. The result is 0 in each case and does not tell whether the line passed
// the filters.
int SimTraceSubmit(const char* line) {
    if (!line) return 0;
    // Taken now because another thread may be the one that writes this line out, and the label
    // must name the thread that submitted it.
    const std::uint32_t threadId = host::current_thread_id();
    {
        std::lock_guard<std::mutex> lock(g_traceLock);
        if (!LinePasses(line)) return 0;
        if (g_writeIndex >= kRingEntries) g_writeIndex = 0;
        RingEntry& entry = g_ring[g_writeIndex];
        entry.threadId = threadId;
        std::snprintf(entry.text, sizeof entry.text, "%s", line);
        ++g_writeIndex;
    }
    // Called after the trace mutex is released, since the writer takes the same mutex again. One
    // line stored is paired with one line taken.
    SimTraceLineWrite();
    return 0;
}

// Needs a stored line for each call: the read index moves on without being compared with the write
// index. The locks are taken in the order output, trace, log, and the trace mutex is released
// before the log is touched.
void SimTraceLineWrite() {
    // One writer at a time takes the oldest line and writes it out, so the
    // log keeps the order in which the lines were submitted: a thread that
    // took another thread's line cannot be overtaken before it writes it.
    static std::mutex outLock;
    std::lock_guard<std::mutex> out(outLock);
    RingEntry entry;
    {
        std::lock_guard<std::mutex> lock(g_traceLock);
        // Copied out, so that the slot can be filled again while the line is formatted and written
        // without the trace mutex.
        entry = g_ring[g_readIndex];
        if (++g_readIndex >= kRingEntries) g_readIndex = 0;
    }
    // Lines longer than the buffer are cut.
    char line[kLineBytes];
    char taskName[64];
    int n;
    // The labels are tried from the most specific to the default. The fixed names are padded to 20
    // characters like the task name, which keeps the traced texts in one column.
    if (!g_showThreadName.load(std::memory_order_relaxed)) {
        n = std::snprintf(line, sizeof line, "Function call: %s ", entry.text);
    } else if (SimTaskNameOfThread(entry.threadId, taskName, sizeof taskName)) {
        // The prefix is 38 characters for a name of up to 20, so an entry with the full 1,023
        // characters loses its last 38 here.
        n = std::snprintf(line, sizeof line, "Function call (%-20s): %s", taskName, entry.text);
    } else if (entry.threadId != 0 && entry.threadId == SimTaskStarterThreadId()) {
        n = std::snprintf(line, sizeof line, "Function call (RefreshTasksThread  ): %s ", entry.text);
    } else if (entry.threadId != 0 && entry.threadId == g_mainTaskThread.load()) {
        n = std::snprintf(line, sizeof line, "Function call (ProcessMsgThread    ): %s ", entry.text);
    } else {
        n = std::snprintf(line, sizeof line, "Function call (Default thread      ): %s ", entry.text);
    }
    if (n < 0) return;
    SimTraceWrite(line);
}

// ---------------------------------------------------------------------------
// The log

void SimLogEnable(bool on) {
    // The hook goes in before the flag is set, and it stays when logging is turned off, because
    // fatal lines go to the log regardless.
    if (on) InstallFatalHook();
    g_logEnabled.store(on);
}

bool SimLogEnabled() { return g_logEnabled.load(); }

// The reference is used after the lock is gone. It stays valid, but a caller must not read it
// while SimLogFolderInit or SimTraceResetForTest changes the string.
const std::string& SimLogFolder() {
    std::lock_guard<std::mutex> lock(g_logLock);
    if (g_logFolder.empty()) g_logFolder = FormLogFolder();
    return g_logFolder;
}

std::string SimLogFilePath() {
    std::lock_guard<std::mutex> lock(g_logLock);
    return LogFilePathLocked();
}

void SimLogSetFilePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_logLock);
    // Takes effect with the next line, because the file is opened anew for each one. The banner
    // flag is left alone, so a new file gets no banner once one has been written.
    g_logFileOverride = path;
}

// Replaces a folder formed earlier, for example after the current directory changed. An override
// set by SimLogSetFilePath stays and still decides the file.
void SimLogFolderInit() {
    InstallFatalHook();
    const std::string folder = FormLogFolder();
    std::lock_guard<std::mutex> lock(g_logLock);
    g_logFolder = folder;
}

int SimTraceWrite(const char* text) {
    if (!g_logEnabled.load()) return 0;
    return LogAppend(text);
}

int SimTraceWritef(const char* format, ...) {
    if (!format || !g_logEnabled.load()) return 0;
    char line[1200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return LogAppend(line);
}

namespace {

// Appends one line to the log file, whether logging is on or not.
int LogAppend(const char* text) {
    if (!text) return 0;
    std::lock_guard<std::mutex> lock(g_logLock);
    // Set only after the mutex is held and cleared before it is released. Path forming, folder
    // creation and file output all lie in between, so an error in one of them finds the flag set.
    t_inLogWrite = true;
    const std::string path = LogFilePathLocked();
    // Folders are made for the default path only; the folder of an override must already exist.
    if (g_logFileOverride.empty()) host::make_dirs(g_logFolder);
    int written = 0;
    if (std::FILE* file = std::fopen(path.c_str(), "a")) {
        char when[64];
        if (g_firstLine) {
            LocalTimeText(when, sizeof when);
            // The time brings its own line feed, so the one in the format leaves an empty line
            // before the closing rule.
            std::fprintf(file, "%s\n%s%s%s%s\n%s\n", kBannerRule, "Velto ", "R740", " started at ", when,
                         kBannerRule);
            g_firstLine = false;
        }
        if (g_logTime.load(std::memory_order_relaxed)) {
            LocalTimeText(when, sizeof when);
            // The time stands on a line of its own above the text.
            std::fputs(when, file);
        }
        // A line feed is always added; a text that ends with one, such as "Native UI is active\n",
        // is followed by an empty line.
        std::fprintf(file, "%s\n", text);
        std::fclose(file);
        written = 1;
    }
    t_inLogWrite = false;
    return written;
}

}  // namespace

void SimWarning(const char* format, ...) {
    if (!format) return;
    char text[kLineBytes];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Standard error comes first, so the user sees the warning even when the log file cannot be
    // opened.
    std::fprintf(stderr, "R740: warning: %s\n", text);
    std::fflush(stderr);
    // The prefix has 13 characters; with 1,023 of text and the end that makes 1,037 of the 1,040
    // bytes, so nothing more is cut.
    char line[kLineBytes + 16];
    std::snprintf(line, sizeof line, "*** Warning: %s", text);
    if (!t_inLogWrite) LogAppend(line);
}

// ---------------------------------------------------------------------------
// Folded lines

namespace {

// State of one kind of line, under the fold mutex. The burst count stops at SIM_FOLD_FULL_LINES
// and returns to 0 only after a quiet spell.
struct Fold {
    int burst = 0;                  // lines written in full in this burst
    std::uint64_t lastWritten = 0;  // when a line of the kind was written last
    // Also updated for lines left out, so a kind that keeps coming never counts as quiet.
    std::uint64_t lastSeen = 0;
    std::uint64_t leftOut = 0;      // lines left out since the last one written
};

// Held while the log mutex is taken, so code that holds the log mutex must not take this one.
std::mutex g_foldLock;
// Keeps an entry for each kind until the test reset. Changing data such as an address belongs in
// the text, not in the kind, or the map grows and nothing is folded.
std::map<std::string, Fold> g_folds;
std::atomic<std::uint64_t (*)()> g_foldClock{nullptr};

std::uint64_t FoldNow() {
    // Loaded once, so that the null test and the call use the same pointer even if a test swaps
    // the clock.
    std::uint64_t (*clock)() = g_foldClock.load();
    return clock ? clock() : host::monotonic_ms();
}

std::string LeftOutText(std::uint64_t n) {
    return std::to_string(n) + (n == 1 ? " line" : " lines") + " of this kind left out of the log";
}

}  // namespace

int SimTraceWriteFoldedf(const char* kind, const char* format, ...) {
    if (!kind || !format || !g_logEnabled.load()) return 0;
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return SimTraceWriteFolded(kind, line);
}

// Example with a new kind and a line every 100 ms from time 0: those at 0 to 900 are written in
// full, the nine at 1000 to 1800 are left out, and the one at 1900 is written with "[9 lines of
// this kind left out of the log since the last]".
int SimTraceWriteFolded(const char* kind, const char* text) {
    if (!kind || !text || !g_logEnabled.load()) return 0;
    std::string line;
    {
        std::lock_guard<std::mutex> lock(g_foldLock);
        // Read under the lock, so that no thread brings an older time than the one stored; the
        // unsigned differences below would wrap to huge values.
        const std::uint64_t now = FoldNow();
        Fold& f = g_folds[kind];
        // Must come before lastSeen is updated, or the difference would be 0 and a burst would
        // never end.
        if (f.burst > 0 && now - f.lastSeen >= SIM_FOLD_QUIET_MS) f.burst = 0;
        f.lastSeen = now;
        if (f.burst < SIM_FOLD_FULL_LINES) {
            ++f.burst;
        } else if (now - f.lastWritten < SIM_FOLD_INTERVAL_MS) {
            ++f.leftOut;
            return 0;
        }
        line = text;
        if (f.leftOut) {
            // A line at the end of the text goes after the count.
            const bool end = !line.empty() && line.back() == '\n';
            if (end) line.pop_back();
            line += " [" + LeftOutText(f.leftOut) + " since the last]";
            if (end) line += '\n';
        }
        f.leftOut = 0;
        f.lastWritten = now;
        // Written under the fold's lock: a count never comes before the
        // lines it follows.
        SimTraceWrite(line.c_str());
    }
    return 1;
}

// Gives the count for a kind that has stopped coming; otherwise it would wait for the next line of
// that kind.
void SimTraceFoldFlush(bool all) {
    if (!g_logEnabled.load()) return;
    std::lock_guard<std::mutex> lock(g_foldLock);
    const std::uint64_t now = FoldNow();
    for (auto& [kind, f] : g_folds) {
        if (f.leftOut == 0 || (!all && now - f.lastWritten < SIM_FOLD_INTERVAL_MS)) continue;
        SimTraceWrite((kind + ": " + LeftOutText(f.leftOut)).c_str());
        f.leftOut = 0;
        // The count line counts as a written line: while the burst is used up, the next line of
        // the kind waits a full interval from here.
        f.lastWritten = now;
    }
}

void SimTraceFoldClockForTest(std::uint64_t (*nowMs)()) { g_foldClock.store(nowMs); }

void SimTraceResetForTest() {
    {
        std::lock_guard<std::mutex> lock(g_foldLock);
        // Emptied before the clock is restored, so that times from a test clock are not compared
        // with the monotonic one.
        g_folds.clear();
    }
    g_foldClock.store(nullptr);
    g_traceCalls = false;
    g_debugOutput = false;
    g_showThreadName = false;
    g_logTime = false;
    g_mainTaskThread = 0;
    {
        std::lock_guard<std::mutex> lock(g_traceLock);
        g_lastFilter = -1;
        // Both indexes go back together; otherwise the writer would read slots other than those
        // just filled.
        g_writeIndex = 0;
        g_readIndex = 0;
    }
    g_logEnabled = false;
    std::lock_guard<std::mutex> lock(g_logLock);
    g_firstLine = true;
    g_logFileOverride.clear();
    g_logFolder.clear();
}

// ---------------------------------------------------------------------------
// Fatal messages and console output

namespace {

[[noreturn]] void FatalText(int exitCode, const char* text) {
    // Installed here too, so that an error raised before SimLogEnable or SimLogFolderInit still
    // reaches the log.
    InstallFatalHook();
    host::fatal("Velto Phone software", text, exitCode);
}

}  // namespace

// A macro because va_start has to run in the variadic function itself. A null format leaves the
// text empty.
#define SIM_FORMAT_FATAL(text, format)                   \
    char text[kFatalBytes] = "";                         \
    if (format) {                                        \
        va_list args;                                    \
        va_start(args, format);                          \
        std::vsnprintf(text, sizeof text, format, args); \
        va_end(args);                                    \
    }

void SimFatalMessage(const char* format, ...) {
    SIM_FORMAT_FATAL(text, format);
    FatalText(host::kFatalExitCode, text);
}

void SimFatalExit(int exitCode, const char* format, ...) {
    SIM_FORMAT_FATAL(text, format);
    FatalText(exitCode, text);
}

#undef SIM_FORMAT_FATAL

int SimPrintf(const char* format, ...) {
    if (!format) return 0;
    va_list args;
    va_start(args, format);
    const int n = std::vprintf(format, args);
    va_end(args);
    return n;
}

int SimDebugPrintf(const char*, ...) { return 0; }

int SimDebugOutput(const char* line) {
    if (!line || !g_debugOutput.load(std::memory_order_relaxed)) return 0;
    // All trailing line ends go, since the log adds its own: "GET /\r\n" is written as "GET /". A
    // line of nothing else is written as an empty one.
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return SimTraceWrite(text.c_str());
}

bool SimDebugOutputEnabled() { return g_debugOutput.load(std::memory_order_relaxed); }

void SimDebugOutputSetEnabled(bool on) { g_debugOutput.store(on, std::memory_order_relaxed); }
int SimErrorPrintf(const char*, ...) { return 0; }
