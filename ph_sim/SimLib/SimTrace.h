// Call tracing, the log file, fatal messages and console output.
#pragma once

#include <cstdint>
#include <string>

// Call tracing: returns 0 at once while TraceSimulationCalls is off.
int SimTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Filters, queues and writes one trace line.
int SimTraceSubmit(const char* line);
// Writes the oldest queued trace line to the log.
void SimTraceLineWrite();
// Appends one line to the log; 0 when logging is off.
int SimTraceWrite(const char* text);
// The same with a printf format (a line of at most 1,199 characters).
int SimTraceWritef(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Lines of one kind that outside input can repeat without end (a datagram
// dropped, a full queue): the first SIM_FOLD_FULL_LINES of a burst go to the
// log in full, after them at most one a second, followed by how many lines
// of the kind were left out since the last one written. A burst ends after
// SIM_FOLD_QUIET_MS without a line of its kind. The kind is named by a text
// of its own. Returns 1 when the line was written.
inline constexpr int SIM_FOLD_FULL_LINES = 10;
inline constexpr std::uint64_t SIM_FOLD_INTERVAL_MS = 1000;
inline constexpr std::uint64_t SIM_FOLD_QUIET_MS = 10000;
int SimTraceWriteFolded(const char* kind, const char* text);
// The same with a printf format (a line of at most 255 characters).
int SimTraceWriteFoldedf(const char* kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes the count of every kind whose lines left out are not in the log
// yet, once a second has passed since its last line (`all`: at once).
void SimTraceFoldFlush(bool all);
// Test hook: the clock of the folding in milliseconds (null: the monotonic
// clock); SimTraceResetForTest forgets every kind and restores the clock.
void SimTraceFoldClockForTest(std::uint64_t (*nowMs)());
// Forms the logs folder path and clears the settings and log file paths.
void SimLogFolderInit();
// Shows the message (standard error and the log, whatever the settings) and
// ends the process with a non-zero exit code.
[[noreturn]] void SimFatalMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same with the given exit code.
[[noreturn]] void SimFatalExit(int exitCode, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A problem the user must learn of whatever the settings (damaged stored
// data, a data folder that cannot be used): one line on standard error and in
// the log, also while logging is off.
void SimWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// printf on standard output.
int SimPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Debug and error texts of phone code: discarded.
int SimDebugPrintf(const char* format, ...);
int SimErrorPrintf(const char* format, ...);

// The phone's debugger output (the browser's logger and the HTTP loader's
// trace): one line for the log, written only while the switch DebugOutput
// ([Functions] in the settings file, off by default) and logging are on. A
// trailing line end is dropped. Returns 1 when written.
int SimDebugOutput(const char* line);
bool SimDebugOutputEnabled();
void SimDebugOutputSetEnabled(bool on);

// True while TraceSimulationCalls is on: callers that build costly trace
// arguments test it first.
bool SimTraceEnabled();

// Switches and filters, set from the settings file (SimIniSettingsRead) or by
// tests.
void SimTraceSetCallTracing(bool on);
void SimTraceSetShowThreadName(bool on);
void SimTraceSetLogTime(bool on);
bool SimTraceShowThreadName();
bool SimTraceLogTime();
// Clears the filter list (index of the last filter -1).
void SimTraceFiltersClear();
// Appends one filter; false when the list is full (50) or the text is longer
// than 19 characters.
bool SimTraceFilterAdd(const char* filter);
int SimTraceFilterCount();

// Logging: enabled when the settings file can be opened for reading.
void SimLogEnable(bool on);
bool SimLogEnabled();
// The logs folder and the log file in it.
const std::string& SimLogFolder();
std::string SimLogFilePath();
// Overrides the log file (tests); an empty path returns to the default.
void SimLogSetFilePath(const std::string& path);
// Thread id of "sim_main_task", which labels its trace lines.
void SimTraceSetMainTaskThreadId(std::uint32_t threadId);
// Test hook: switches, filters, ring, log state (first-line banner included)
// and the log file override back to their state at load.
void SimTraceResetForTest();
