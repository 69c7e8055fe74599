#include "irzn_fuzz.h"

#include "irda_link_edges.h"
#include "irzn.h"
#include "kmf_msg.h"
#include "os.h"
#include "os_mem.h"

namespace {

unsigned g_delivered = 0;

std::uint8_t take(std::uint8_t* message) {
    // Every byte of the rebuilt message is read, as the link layer would.
    volatile std::uint8_t sum = 0;
    const std::uint32_t size = zn_size(message);
    if (size < 12) __builtin_trap();  // a message the checks should have dropped
    for (std::uint32_t i = 0; i < size; ++i) sum = static_cast<std::uint8_t>(sum + message[i]);
    (void)sum;
    ++g_delivered;
    os_block_dealloc(message);
    return 0;
}
void no_device(std::uint8_t*) {}
bool no_post(std::uint8_t, SimWord) { return true; }
void no_timer(std::uint8_t, std::uint16_t) {}
void no_stop(std::uint8_t) {}
void nothing() {}
std::uint8_t ready(std::uint8_t) { return 0; }
std::uint8_t sent(const std::uint8_t*, std::uint16_t) { return 0; }
std::uint8_t cancel(std::uint8_t) { return 0; }
void station(std::uint8_t) {}

}  // namespace

unsigned irzn_fuzz_one(const std::uint8_t* data, std::size_t size) {
    static const bool memory = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        return true;
    }();
    (void)memory;
    const irda_link_edges before = irda_edges;
    irda_edges.checked_send = take;
    irda_edges.device_unreachable = no_device;
    irda_edges.post = no_post;
    irda_edges.timer_start = no_timer;
    irda_edges.timer_stop = no_stop;
    irda_edges.data_ready = ready;
    irda_edges.ttp_send = sent;
    irda_edges.ttp_flow_stop = nothing;
    irda_edges.ttp_flow_start = nothing;
    irda_edges.service_cancel = cancel;
    irda_edges.station_event = station;
    g_delivered = 0;
    irzn_forget();
    std::size_t at = 0;
    while (at < size) {
        std::size_t n = data[at++];
        if (n > size - at) n = size - at;
        irzn_rx(data + at, static_cast<std::uint16_t>(n));
        at += n;
        // The phone's block pools are not the sanitizer's: the rebuilder's
        // own bounds are checked here after every SDU.
        if (irzn.rx_header_count > 6) __builtin_trap();
        if (irzn.rx != nullptr && (irzn.rx_count > irzn.rx_total || irzn.rx_total < 12)) __builtin_trap();
    }
    // What is left half-built is released, without the media module.
    if (irzn.rx != nullptr) os_block_dealloc(irzn.rx);
    if (irzn.tx != nullptr) os_block_dealloc(irzn.tx);
    irzn_forget();
    irda_edges = before;
    return g_delivered;
}
