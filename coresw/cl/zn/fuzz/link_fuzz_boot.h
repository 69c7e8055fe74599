// What the link fuzz targets share: booting the phone once with the tasks
// of a target, and handing each input to a phone task and waiting until it
// is served.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "host/fatal.h"
#include "host/sync.h"
#include "kernel_harness.h"

namespace link_fuzz {

// A fatal error ("caption: text") ends the run as a crash, so that the
// fuzzer keeps the input; reported checks ("Assertion failed: ...") go on.
inline void crash_on_fatal(const char* line) {
    if (std::strncmp(line, "Assertion failed:", 17) != 0) std::abort();
}

// Waits up to a minute for `event`; aborts with `failure` when it does not come.
inline void await(host::Semaphore& event, const char* failure) {
    if (!event.wait(60000)) {
        std::fprintf(stderr, "%s\n", failure);
        std::abort();
    }
}

// Boots the phone with `tables`, resuming the tasks in `order`. With
// `started`, input goes in only once that task posted it (else the run
// aborts with `not_started`). The phone's threads run on: the process ends
// without tearing them down.
inline bool boot(kt::Tables& tables, std::initializer_list<os_task_id> order, host::Semaphore* started = nullptr,
                 const char* not_started = nullptr) {
    host::set_fatal_log_hook(crash_on_fatal);
    kt::resume_order(order);
    kt::boot(tables);
    if (started) await(*started, not_started);
    std::atexit([] { std::_Exit(0); });
    return true;
}

// One input handed from the fuzzer's thread to the phone task that serves
// it: the task waits on `input`, reads `data`/`size` and posts `served`.
struct Handover {
    host::Semaphore input{0, 1};
    host::Semaphore served{0, 1};
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;

    void run(const std::uint8_t* d, std::size_t n, const char* not_served) {
        data = d;
        size = n;
        input.post();
        await(served, not_served);
    }
};

}  // namespace link_fuzz
