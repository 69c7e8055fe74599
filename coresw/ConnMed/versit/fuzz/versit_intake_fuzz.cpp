// libFuzzer target: scripts of OBEX, WDP, phonebook, calendar, time and
// application messages into the versit server in the started phone OS
// (tests/versit_harness.h), one boot for every input; the script's form and
// the checks after it are in versit_intake_fuzz_entry.h.
#include <cstddef>
#include <cstdint>

#include "kernel_harness.h"
#include "link_fuzz_boot.h"
#include "versit_harness.h"
#include "versit_intake_fuzz_entry.h"

namespace {

link_fuzz::Handover g_input;
host::Semaphore g_started{0, 1};
constexpr std::size_t kMaxInput = 8192;

void Body() {
    versit_intake_fuzz_setup();
    g_started.post();
    for (;;) {
        g_input.input.wait();
        versit_intake_fuzz_one(g_input.data, g_input.size);
        g_input.served.post();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool booted = [] {
        static kt::Tables tables;
        vsh::tables(tables, Body);
        return link_fuzz::boot(tables, {vsh::kTestTask, vsh::kZnTask}, &g_started, "the versit server did not start");
    }();
    (void)booted;
    if (size > kMaxInput) return 0;
    g_input.run(data, size, "the script was not served");
    return 0;
}
