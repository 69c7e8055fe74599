// The leak check of builds with AddressSanitizer, for processes that end
// without the normal exit (which runs it after the exit handlers).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define HOST_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOST_LEAK_CHECK 1
#endif
#endif
#ifdef HOST_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace host {

// Checks for leaks now, as the sanitizer does at a normal exit: a leak found
// ends the process with the sanitizer's exit code and its report on standard
// error. Threads that still run are stopped for the check, and what their
// stacks and registers hold counts as reachable. Nothing in other builds, or
// when the sanitizer's options turn leak detection off.
inline void leak_check() {
#ifdef HOST_LEAK_CHECK
    __lsan_do_leak_check();
#endif
}

}  // namespace host
