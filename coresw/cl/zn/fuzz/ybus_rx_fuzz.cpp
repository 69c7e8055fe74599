// libFuzzer target: any bytes arrive on the YBUS line, one byte per
// simulated FIQ, as the accessory interface hands them to the phone. The
// driver's receiver frames, checks and delivers what it can to YBUS_TASK,
// which frees it; no input may crash the phone or run past its rings.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/fatal.h"
#include "host/sync.h"
#include "kavo_ybus_rx.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "ybus_drv.h"

namespace {

std::uint8_t g_rx_ring[YBUS_RX_RING_SIZE];
std::uint8_t g_tx_ring[YBUS_TX_RING_SIZE];
host::Semaphore g_started(0, 1);

void YbusTask() {
    ybus_drv_rings_set(g_rx_ring, g_tx_ring);
    ybus_drv_start();
    g_started.post();
    for (;;) {
        const SimWord w = os_msg_receive();
        if (!ybus_local_msg(w)) kmf_block_free(reinterpret_cast<std::uint8_t*>(w));
    }
}

// A fatal error ("caption: text") ends the run as a crash, so that the
// fuzzer keeps the input; reported checks ("Assertion failed: ...") go on.
void Crash(const char* line) {
    if (std::strncmp(line, "Assertion failed:", 17) != 0) std::abort();
}

bool Boot() {
    host::set_fatal_log_hook(Crash);
    static kt::Tables tables;
    tables.task(OS_TASK_ID_YBUS, "YBUS_TASK", YbusTask, 40, 32, 8);
    kt::resume_order({OS_TASK_ID_YBUS});
    kt::boot(tables);
    // Bytes go in only once the driver has started and waits for activity.
    if (!g_started.wait(60000)) {
        std::fprintf(stderr, "YBUS_TASK did not start the driver\n");
        std::abort();
    }
    std::atexit([] { std::_Exit(0); });
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool booted = Boot();
    (void)booted;
    if (size > 4096) return 0;
    if (!kavo_ybus_rx_bytes(data, static_cast<unsigned>(size))) {
        std::fprintf(stderr, "the phone stopped taking YBUS bytes\n");
        std::abort();
    }
    return 0;
}
