// libFuzzer target: any bytes arrive on the YBUS line, one byte per
// simulated FIQ, as the accessory interface hands them to the phone. The
// driver's receiver frames, checks and delivers what it can to YBUS_TASK,
// which frees it; no input may crash the phone or run past its rings.
#include <cstdio>
#include <cstdlib>

#include "kavo_ybus_rx.h"
#include "kmf_msg.h"
#include "link_fuzz_boot.h"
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

bool Boot() {
    static kt::Tables tables;
    tables.task(OS_TASK_ID_YBUS, "YBUS_TASK", YbusTask, 40, 32, 8);
    // Bytes go in only once the driver has started and waits for activity.
    return link_fuzz::boot(tables, {OS_TASK_ID_YBUS}, &g_started, "YBUS_TASK did not start the driver");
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
