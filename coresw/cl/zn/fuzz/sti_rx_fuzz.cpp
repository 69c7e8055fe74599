// libFuzzer target: any bytes arrive on the serial trace link, read by the
// STI medium's receive interrupt through the receive registers' accessor.
// The receiver frames and unescapes them and hands what it takes for link
// messages to STI_RECEIVE_TASK, which frees them; no input may crash the
// phone or run past a message block.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "ctsi.h"
#include "host/sync.h"
#include "hw_irq.h"
#include "hw_sti.h"
#include "kavo_interrupt.h"
#include "kavo_ports.h"
#include "kernel_harness.h"
#include "link_fuzz_boot.h"
#include "kmf_msg.h"
#include "sti.h"
#include "sti_media.h"

namespace {

host::Semaphore g_started(0, 1);
std::mutex g_lock;
std::vector<std::uint8_t> g_line;
std::size_t g_at = 0;
bool g_drained = true;

std::uint16_t LineRead(AsicCell* reg) {
    std::lock_guard<std::mutex> g(g_lock);
    const bool empty = g_at >= g_line.size();
    if (reg == sti::STIUSRR) {
        if (empty) g_drained = true;
        // Every 97th byte position reports a receive error.
        return empty ? STI_STATUS_EMPTY : (g_at % 97 == 96 ? STI_STATUS_ERROR : 0);
    }
    if (empty) return 0;
    const std::uint8_t b = g_line[g_at++];
    // The source stays pending after each byte, also after the last: a
    // handler that returned at a frame's end then reads the empty line.
    asic_cell_set_bits(CTSIIIDR6, 0x80);
    return b;
}

void ReceiveTask() {
    sti_reg_read_set(LineRead);
    hw_irq_handler_register(STI_RX_IRQ_SLOT, sti_rx_isr, STI_RX_IRQ_SOURCE);
    sti_buffers_init();
    sti_interrupts_enable();
    g_started.post();
    for (;;) {
        const SimWord w = os_msg_receive();
        if (w == STI_WAKE_MARKER || (w >= OS_TIMER_MSG_BASE && w < OS_TIMER_MSG_BASE + OS_TIMER_AMOUNT)) continue;
        kmf_block_free(reinterpret_cast<std::uint8_t*>(w));
    }
}

bool Boot() {
    static kt::Tables tables;
    tables.task(OS_TASK_ID_STI_RECEIVE, "STI_RECEIVE_TASK", ReceiveTask, 48, 40, 10);
    tables.timer(STI_SLEEP_TIMER, "STI_SLEEP_TIMER", OS_TASK_ID_STI_RECEIVE);
    return link_fuzz::boot(tables, {OS_TASK_ID_STI_RECEIVE}, &g_started,
                           "STI_RECEIVE_TASK did not start reception");
}

bool Drained() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_drained && g_at >= g_line.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool booted = Boot();
    (void)booted;
    if (size == 0 || size > 4096) return 0;
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_line.assign(data, data + size);
        g_at = 0;
        g_drained = false;
    }
    asic_cell_set_bits(CTSIIIDR6, 0x80);
    kavo_interrupt_raise(IRQInterruptHandle, 1);
    if (!kt::wait_until(Drained, 60000)) {
        std::fprintf(stderr, "the phone stopped reading the trace link\n");
        std::abort();
    }
    return 0;
}
