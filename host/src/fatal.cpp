#include "host/fatal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace host {

namespace {
std::atomic<FatalLogHook> g_hook{nullptr};
}

void set_fatal_log_hook(FatalLogHook hook) { g_hook.store(hook); }

void fatal(const char* caption, const char* text) {
    if (!caption) caption = "";
    if (!text) text = "";
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    if (FatalLogHook hook = g_hook.load()) {
        char line[1200];
        std::snprintf(line, sizeof line, "%s: %s", caption, text);
        hook(line);
    }
    // Other threads may still run: end without running static destructors.
    std::_Exit(kFatalExitCode);
}

void assert_failed(const char* expr, const char* file, int line) {
    char text[1024];
    std::snprintf(text, sizeof text, "Assertion failed: %s, file %s, line %d", expr ? expr : "",
                  file ? file : "", line);
    fatal("Assertion", text);
}

}  // namespace host
