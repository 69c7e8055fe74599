// libFuzzer target: any bytes arrive on the serial line, through the UART
// seam of the RS232 driver, in chunks whose sizes the input chooses; the
// receive handler collects them, AT detection is armed before each chunk
// and the task's receive processing picks the line format and hands the
// data on (freed: no port, no pipe). No input may crash the phone, run past
// the work block or leave a block behind.
#include <algorithm>
#include <deque>
#include <mutex>

#include "kmf_msg.h"
#include "link_fuzz_boot.h"
#include "rs232_drv.h"
#include "rs232_media.h"

namespace {

std::mutex g_lock;
std::deque<std::uint8_t> g_fifo;
std::uint8_t g_status = 0x0C;

unsigned FuzzRx(std::uint8_t* buffer) {
    std::lock_guard<std::mutex> g(g_lock);
    unsigned n = 0;
    while (n < 15 && !g_fifo.empty()) {
        buffer[n++] = g_fifo.front();
        g_fifo.pop_front();
    }
    return n;
}
std::uint8_t FuzzStatus() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_status;
}
std::uint16_t FuzzTxPointers() { return 0; }
void FuzzTx(const std::uint8_t*, unsigned) {}
const rs232_uart_access kFuzzUart = {FuzzRx, FuzzStatus, FuzzTxPointers, FuzzTx};

host::Semaphore g_started(0, 1);
link_fuzz::Handover g_input;

// Input: byte 0 picks the chunk size (1 to 64); each chunk's bytes arrive
// after an AT arming, and a chunk whose first byte has both low bits set
// arrives with a line error first.
void Feed() {
    const std::uint8_t* data = g_input.data;
    const std::size_t size = g_input.size;
    if (size == 0) return;
    const std::size_t chunk = 1 + data[0] % 64;
    for (std::size_t at = 1; at < size; at += chunk) {
        const std::size_t n = std::min(chunk, size - at);
        {
            std::lock_guard<std::mutex> g(g_lock);
            g_fifo.insert(g_fifo.end(), data + at, data + at + n);
            g_status = (data[at] & 3) == 3 ? 0x0F : 0x0C;
        }
        rs232_autobaud_isr(RS232_AT_SLOT);
        for (int i = 0; i < 200; ++i) {
            rs232_rx_isr(RS232_RX_SLOT);
            std::lock_guard<std::mutex> g(g_lock);
            g_status = 0x0C;
            if (g_fifo.empty()) break;
        }
        rs232_rx_process();
    }
    // Early notices that came back through the FIQ queue.
    while (os_msg_count_read() > 0) {
        const SimWord w = os_msg_receive();
        if (rs232_local_constant(w)) rs232_task_msg(w);
    }
}

void Rs232Task() {
    rs232_uart_access_use(&kFuzzUart);
    rs232_drv_start();
    g_started.post();
    for (;;) {
        g_input.input.wait();
        Feed();
        g_input.served.post();
    }
}

bool Boot() {
    static kt::Tables tables;
    tables.task(OS_TASK_ID_RS232, "RS232_TASK", Rs232Task, 40, 32, 8);
    return link_fuzz::boot(tables, {OS_TASK_ID_RS232}, &g_started, "RS232_TASK did not start the driver");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool booted = Boot();
    (void)booted;
    if (size > 8192) return 0;
    g_input.run(data, size, "RS232_TASK stopped taking line bytes");
    return 0;
}
