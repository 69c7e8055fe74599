// The simulated infrared line. One lock keeps the tap, the armed transfers
// and the bytes waiting; the tap and the interrupt raises happen outside it.
#include "kavo_irda_line.h"

#include <deque>
#include <mutex>
#include <vector>

#include "asic.h"
#include "ctsi.h"
#include "pup.h"
#include "hw_irq.h"
#include "kavo_interrupt.h"
#include "kavo_ports.h"
#include "kestle.h"

namespace {

constexpr std::uint8_t kShutdownPin = 10;
constexpr int kDmaSource = 0;  // DMA channel 1 completion (FIQ source 0)

std::mutex line_lock;
kavo_irda_line_tap line_tap = nullptr;
void* line_user = nullptr;

// Borrowed, not copied: the memory must stay valid until the transfer completes or is stopped.
// Null means no transmit transfer is armed.
const std::uint8_t* out_bytes = nullptr;
std::size_t out_count = 0;

// Null means no receive transfer is armed. feed() clears it on completion, so one arming raises at
// most one interrupt.
std::uint8_t* in_buffer = nullptr;
std::size_t in_capacity = 0;
std::size_t in_filled = 0;
std::uint8_t in_unit = 1;
// Bytes behind a frame end or beyond a full buffer stay here for the next armed transfer.
std::deque<std::uint8_t> waiting;

void set_pending(int source) {
    const hw_irq_source* s = hw_irq_source_get(source);
    if (s == nullptr) return;
    AsicCell* const groups[2] = {CTSIIIDR1, CTSIIIDR2};
    asic_cell_set_bits(groups[s->group], static_cast<std::uint16_t>(s->mask));
}

// Under line_lock: moves waiting bytes into the armed receive transfer.
// Returns the interrupt source to raise (-1: none): the frame-end source
// when the frame-end character came in, the DMA's when the buffer is full.
int feed() {
    if (in_buffer == nullptr) return -1;
    const std::uint8_t frame_end = static_cast<std::uint8_t>(asic_cell_get(kavo_irda_uart::kFrameEnd));
    while (!waiting.empty() && in_filled < in_capacity) {
        const std::uint8_t b = waiting.front();
        waiting.pop_front();
        in_buffer[in_filled++] = b;
        // Tested before the full check, so a frame end landing in the last free byte reports the
        // frame, not the DMA completion.
        if (b == frame_end) {
            // The register counts units, and the division drops an odd byte: 5 bytes in 2-byte
            // units give 2.
            asic_cell_put(kestle::MIfCh1CountR, static_cast<std::uint16_t>(in_filled / in_unit));
            asic_cell_set_bits(kavo_irda_uart::kFrameStatus, kavo_irda_uart::kFrameEndSeen);
            in_buffer = nullptr;
            return kavo_irda_uart::kRxSource;
        }
    }
    if (in_filled >= in_capacity) {
        asic_cell_put(kestle::MIfCh1CountR, static_cast<std::uint16_t>(in_filled / in_unit));
        in_buffer = nullptr;
        return kDmaSource;
    }
    return -1;
}

void raise(int source) {
    if (source < 0) return;
    // The pending bit is set first, so that it is already there when the interrupt is raised.
    set_pending(source);
    kavo_interrupt_raise(FIQInterruptHandle, 1);
}

}  // namespace

void kavo_irda_line_attach(kavo_irda_line_tap tap, void* user) {
    accif_irda_tx_hook_set(kavo_irda_line_tx_register);
    std::lock_guard<std::mutex> hold(line_lock);
    line_tap = tap;
    line_user = user;
}

void kavo_irda_line_detach() { kavo_irda_line_attach(nullptr, nullptr); }

// The pin's output level is the general I/O group's set register (its
// state register shows the inputs only).
std::uint8_t kavo_irda_line_carrying() {
    return (asic_cell_get(pup::PUPGENIOPSR1) & (1u << kShutdownPin)) == 0 ? 1 : 0;
}

std::size_t kavo_irda_line_put(const std::uint8_t* bytes, std::size_t n) {
    if (bytes == nullptr || n == 0 || !kavo_irda_line_carrying()) return 0;
    int source;
    {
        std::lock_guard<std::mutex> hold(line_lock);
        // Without an armed transfer the bytes are refused, not queued.
        if (in_buffer == nullptr) return 0;
        // Everything is accepted even if it does not fit: 10 bytes for a 4-byte buffer, with no
        // frame end among them, fill it, leave 6 waiting and still return 10.
        waiting.insert(waiting.end(), bytes, bytes + n);
        source = feed();
    }
    raise(source);
    return n;
}

std::size_t kavo_irda_line_waiting() {
    std::lock_guard<std::mutex> hold(line_lock);
    return waiting.size();
}

void kavo_irda_line_dma_out(const std::uint8_t* bytes, std::size_t n) {
    accif_irda_tx_hook_set(kavo_irda_line_tx_register);
    std::lock_guard<std::mutex> hold(line_lock);
    out_bytes = bytes;
    out_count = n;
}

void kavo_irda_line_dma_in(std::uint8_t* buffer, std::size_t capacity, std::uint8_t unit) {
    int source;
    {
        std::lock_guard<std::mutex> hold(line_lock);
        // Zero capacity must count as stopped; otherwise feed() would see 0 >= 0 and report a full
        // buffer at once.
        in_buffer = capacity > 0 ? buffer : nullptr;
        in_capacity = capacity;
        in_filled = 0;
        in_unit = unit == 2 ? 2 : 1;
        // Leftover bytes can complete the new transfer before this call returns.
        source = feed();
    }
    raise(source);
}

void kavo_irda_line_dma_stop() {
    std::lock_guard<std::mutex> hold(line_lock);
    out_bytes = nullptr;
    out_count = 0;
    in_buffer = nullptr;
}

void kavo_irda_line_tx_register(std::uint16_t value) {
    const bool carrying = kavo_irda_line_carrying() != 0;
    kavo_irda_line_tap tap;
    void* user;
    std::vector<std::uint8_t> moved;
    {
        std::lock_guard<std::mutex> hold(line_lock);
        tap = line_tap;
        user = line_user;
        // The register's byte precedes the DMA block: 0x4100 sends 0x41, then the armed bytes.
        moved.push_back(static_cast<std::uint8_t>(value >> 8));
        // Copied so that the tap runs without the lock. A tap that answers through
        // kavo_irda_line_put would otherwise deadlock, as std::mutex is not recursive.
        if (out_bytes != nullptr) moved.insert(moved.end(), out_bytes, out_bytes + out_count);
    }
    if (carrying && tap != nullptr) {
        for (std::uint8_t b : moved) tap(b, user);
    }
    bool complete = false;
    {
        std::lock_guard<std::mutex> hold(line_lock);
        // Looked at again because the lock was released: a transfer stopped meanwhile raises
        // nothing. With the transceiver off, the bytes are lost but the transfer still completes,
        // so the driver is not left waiting.
        if (out_bytes != nullptr) {
            asic_cell_put(kestle::MIfCh1CountR, static_cast<std::uint16_t>(out_count));
            out_bytes = nullptr;
            out_count = 0;
            complete = true;
        }
    }
    if (complete) raise(kDmaSource);
}

void kavo_irda_line_reset() {
    // The attached tap survives a reset.
    std::lock_guard<std::mutex> hold(line_lock);
    out_bytes = nullptr;
    out_count = 0;
    in_buffer = nullptr;
    in_filled = 0;
    waiting.clear();
}
