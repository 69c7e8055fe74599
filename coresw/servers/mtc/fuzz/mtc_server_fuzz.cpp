// Any payload on resource 0x15 (or, with the first byte odd, on another
// resource), as a tool on another device may send it: the terminal-control
// server reads nothing past the payload, answers with the request's
// transaction id and keeps its states within 0 to 12. Orders, replies,
// indications, resets and link sends go to sinks; the query guard runs on
// what the server was left with.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "mtc.h"
#include "os_mem.h"

namespace {

bool g_replied = false;
std::uint8_t g_tid = 0;
void Reply(const std::uint8_t* b, std::uint32_t n) {
    if (n == 0 || (b[0] != g_tid && b[0] != 0)) std::abort();
    g_replied = true;
}
void Sink(const std::uint8_t*, std::uint32_t) {}
void Order(std::uint8_t reason, std::uint8_t state) {
    if (reason != 1 && reason != 5 && reason != 6) std::abort();
    if (reason == 1 && state >= MTC_SW_RESET) std::abort();
}
void TimerStart(std::uint8_t, std::uint16_t) {}
void TimerStop(std::uint8_t) {}
std::uint8_t Store(std::uint8_t mode) {
    if (mode < 1 || mode > 12) std::abort();
    return 0;
}
std::uint8_t Delete() { return 17; }
const MtcSrvPorts kSrvPorts = {Reply, Sink, Sink, Order, TimerStart, TimerStop, Store, Delete};

std::uint8_t LinkSend(std::uint8_t* h) {
    os_block_dealloc(h);
    return 0;
}
void Nothing() {}
void Nothing8(std::uint8_t) {}
void Nothing16(std::uint16_t) {}
void Timer(std::uint16_t, std::uint16_t) {}
std::uint16_t Server() { return MTC_SERVER_OBJECT; }
MtcCtrlPorts CtrlPorts() {
    MtcCtrlPorts p = mtc_ctrl_phone_ports();
    p.timer_start = Timer;
    p.timer_stop = Nothing16;
    p.link_send = LinkSend;
    p.reset = Nothing8;
    p.flush_request = Nothing;
    p.keep_alive = Nothing8;
    p.system_watchdog_off = Nothing;
    p.flags_store = Nothing8;
    p.server_address = Server;
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool init = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)init;
    static const MtcCtrlPorts kCtrl = CtrlPorts();
    mtc_ctrl_ports_set(&kCtrl);
    mtc_srv_ports_set(&kSrvPorts);
    if (size == 0) return 0;
    const std::uint8_t resource = (data[0] & 1) ? MTC_ENERGY_RESOURCE : MTC_SERVER_RESOURCE;
    g_tid = data[0];
    g_replied = false;
    mtc_srv_message(resource, data, static_cast<std::uint32_t>(size));
    if (mtc_srv_state() >= MTC_SW_RESET || mtc_srv_target() >= MTC_SW_RESET) std::abort();
    mtc_srv_timer(1);
    mtc_srv_timer(2);
    if (data[0] & 2) mtc_srv_start();
    return 0;
}
