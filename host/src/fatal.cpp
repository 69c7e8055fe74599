/*
 * Formats failures, prints them to standard error and passes the text to one process-wide hook
 * kept in an atomic. assert_failed formats its text and goes on through fatal, which ends the
 * process, while assert_report counts the failure and returns to its caller.
 */
#include "host/fatal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace host {

namespace {
std::atomic<FatalLogHook> g_hook{nullptr};
std::atomic<unsigned long> g_reported{0};

void format_assertion(char* text, std::size_t size, const char* expr, const char* file, int line) {
    std::snprintf(text, size, "Assertion failed: %s, file %s, line %d", expr ? expr : "",
                  file ? file : "", line);
}
}  // namespace

void set_fatal_log_hook(FatalLogHook hook) { g_hook.store(hook); }

void fatal(const char* caption, const char* text, int exit_code) {
    if (!caption) caption = "";
    if (!text) text = "";
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    if (FatalLogHook hook = g_hook.load()) {
        // The hook gets a stack buffer that is gone once fatal ends, and text beyond 1199
        // characters is cut for it, though standard error has had the whole.
        char line[1200];
        std::snprintf(line, sizeof line, "%s: %s", caption, text);
        hook(line);
    }
    // Other threads may still run: end without running static destructors.
    std::_Exit(exit_code != 0 ? exit_code : kFatalExitCode);
}

void assert_failed(const char* expr, const char* file, int line) {
    char text[1024];
    format_assertion(text, sizeof text, expr, file, line);
    fatal("Assertion", text);
}

void assert_report(const char* expr, const char* file, int line) {
    char text[1024];
    format_assertion(text, sizeof text, expr, file, line);
    g_reported.fetch_add(1);
    std::fprintf(stderr, "%s\n", text);
    if (FatalLogHook hook = g_hook.load()) hook(text);
}

unsigned long assert_report_count() { return g_reported.load(); }

}  // namespace host
