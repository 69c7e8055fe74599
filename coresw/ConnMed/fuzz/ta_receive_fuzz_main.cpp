// libFuzzer target over the terminal adapter's receive path: each input is
// served by a phone task of a phone OS booted once.
#include <cstddef>
#include <cstdint>

#include "link_fuzz_boot.h"
#include "ta_receive_fuzz.h"
#include "terminal_adapter.h"

namespace {

constexpr os_task_id kFuzzTask = 13;
host::Semaphore g_started(0, 1);
link_fuzz::Handover g_input;

void FuzzTask() {
    g_started.post();
    for (;;) {
        g_input.input.wait();
        ta_receive_fuzz_one(g_input.data, g_input.size);
        g_input.served.post();
    }
}

bool Boot() {
    static kt::Tables tables;
    tables.task(11, "TERMINAL_ADAPTER_TASK", TERMINAL_ADAPTER_TASK_entry, 50, 40, 20);
    for (os_timer_id id = 36; id < 36 + 2 * TA_SLOTS; ++id) tables.timer(id, "TA_TIMER", 11);
    tables.task(kFuzzTask, "FUZZ_TASK", FuzzTask, 60, 32, 8);
    return link_fuzz::boot(tables, {11, kFuzzTask}, &g_started, "the fuzz task did not start");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool booted = Boot();
    (void)booted;
    if (size > 4096) return 0;
    g_input.run(data, size, "the fuzz task stopped serving inputs");
    return 0;
}
