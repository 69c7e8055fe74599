// Checks in a child process that plays one scenario of a booted phone (one
// boot per process; the parent waits for it with EXPECT_EXIT): a check that
// fails is noted with its line and the scenario goes on; at its end the
// child prints what failed and exits, with 0 when nothing did.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "host/thread.h"

inline std::vector<std::string> g_failures;

#define CHECK_THAT(cond, what)                                                                  \
    do {                                                                                        \
        if (!(cond)) {                                                                          \
            std::ostringstream why;                                                             \
            why << __LINE__ << ": " << what;                                                    \
            g_failures.push_back(why.str());                                                    \
        }                                                                                       \
    } while (0)

// Prints the failures noted and ends the child: 0 when there were none.
[[noreturn]] inline void FinishChild() {
    for (const std::string& f : g_failures) std::fprintf(stderr, "FAILED %s\n", f.c_str());
    std::fflush(stderr);
    host::exit_now(g_failures.empty() ? 0 : 1);
}
