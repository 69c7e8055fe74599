// The fatal-message and assertion sink.
#pragma once

namespace host {

// Exit code of the process after a fatal error.
constexpr int kFatalExitCode = 3;

// Shows `text` under `caption` on standard error, hands it to the log hook,
// and ends the process with `exit_code` (non-zero). Never returns.
[[noreturn]] void fatal(const char* caption, const char* text, int exit_code = kFatalExitCode);

// Reports a failed assertion (expression, file, line) through the fatal path.
[[noreturn]] void assert_failed(const char* expr, const char* file, int line);

// Reports a failed assertion (expression, file, line) to standard error and
// the log hook, counts it, and returns: for checks after which the operation
// simply has no effect.
void assert_report(const char* expr, const char* file, int line);
// Number of assertions reported through assert_report so far.
unsigned long assert_report_count();

// Receives every fatal text and failed assertion before the process ends;
// the runtime's log installs one.
using FatalLogHook = void (*)(const char* line);
void set_fatal_log_hook(FatalLogHook hook);

}  // namespace host

// Continues after reporting: the caller decides what a failed check skips.
#define HOST_CHECK(expr) \
    ((expr) ? true : (::host::assert_report(#expr, __FILE__, __LINE__), false))

#define HOST_ASSERT(expr) \
    ((expr) ? static_cast<void>(0) : ::host::assert_failed(#expr, __FILE__, __LINE__))
