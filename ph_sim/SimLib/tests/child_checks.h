// Checks in a child process that plays one scenario of a booted phone (one
// boot per process; the parent waits for it with EXPECT_EXIT): a check that
// fails is noted with its line and the scenario goes on; at its end the
// child prints what failed and exits, with 0 when nothing did.
#pragma once

#include <atomic>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "host/thread.h"

inline std::vector<std::string> g_failures;
// Guards g_failures against a watchdog of the child that reads it while
// the scenario runs.
inline std::mutex g_failuresLock;

inline void NoteFailure(std::string why) {
    std::lock_guard<std::mutex> lock(g_failuresLock);
    g_failures.push_back(std::move(why));
}

// The failures noted so far, a line each.
inline std::string FailuresText() {
    std::lock_guard<std::mutex> lock(g_failuresLock);
    std::string text;
    for (const std::string& f : g_failures) text += "FAILED " + f + "\n";
    return text;
}

// The check begun last, its line and condition: what the child was at
// when a bound of its own ends it.
inline std::atomic<int> g_checkLine{0};
inline std::atomic<const char*> g_checkCondition{nullptr};

inline std::string LastCheckText() {
    const char* condition = g_checkCondition.load();
    if (!condition) return "no check begun yet";
    return "the check begun last: line " + std::to_string(g_checkLine.load()) + ", " + condition;
}

#define CHECK_THAT(cond, what)                                                                  \
    do {                                                                                        \
        g_checkLine.store(__LINE__);                                                            \
        g_checkCondition.store(#cond);                                                          \
        if (!(cond)) {                                                                          \
            std::ostringstream why;                                                             \
            why << __LINE__ << ": " << what;                                                    \
            NoteFailure(why.str());                                                             \
        }                                                                                       \
    } while (0)

// Prints the failures noted and ends the child: 0 when there were none.
[[noreturn]] inline void FinishChild() {
    const std::string text = FailuresText();
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    host::exit_now(text.empty() ? 0 : 1);
}
