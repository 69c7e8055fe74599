/*
 * Runs one input against a fresh SS server with the network simulation behind it, or against the
 * SS string builder alone. The simulation's events are queued by Post and handed to the server by
 * Pump after each message, so they arrive once the handler has returned. Port, post function and
 * simulation are set up before the server is initialized and taken away after it is finalized, so
 * one input leaves nothing set for the next.
 */
#include "ss_server_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <utility>

#include "cm_timer.h"
#include "kavo_cs_ss.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "ss_server.h"

namespace {

std::deque<std::pair<std::uint16_t, void*>> g_events;

void Free(void*, std::uint8_t* m) { CM_KMFMes_Free(m); }
void FreeTo(void*, void*, std::uint8_t* m) { CM_KMFMes_Free(m); }
void FreeRes(void*, std::uint8_t, std::uint8_t* m) { CM_KMFMes_Free(m); }
int g_wdp = 0;
void* Find(std::uint8_t) { return &g_wdp; }
std::uint32_t Create(void*) { return 1; }
// Does nothing, so a timer never runs out by itself; the expiry is sent by hand at the end of the
// run.
void Start(std::uint32_t, std::uint16_t) {}
void Stop(std::uint32_t) {}
std::uint16_t Address(void*) { return 0x0123; }
const SsServerPort kPort = {Free, FreeTo, FreeRes, Find, Create, Start, Stop, Stop, Address};

bool Post(std::uint16_t event, void* record) {
    g_events.emplace_back(event, record);
    return true;
}

void Pump(SS_Server* s) {
    while (!g_events.empty()) {
        auto [event, record] = g_events.front();
        // Taken off before the send, as handling it may post further events; the loop goes on
        // until those are delivered too.
        g_events.pop_front();
        ooc_send1(s, event, ooc_ptr(record));
    }
}

// Allocates at least one byte, so an empty input arrives as a block of one byte. The message is
// not freed here after the send.
void Deliver(SS_Server* s, const std::uint8_t* bytes, std::size_t n, std::uint8_t resource, std::uint8_t device) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n ? n : 1));
    if (!m) return;
    if (n) std::memcpy(m, bytes, n);
    auto* header = reinterpret_cast<std::uint8_t*>(CM_KMFMes_Header(m));
    zn_resource_set(header, resource);
    zn_sender_set(header, zn_address_make(device, 0x45));
    ooc_send(s, CL_MESSAGE_IN, 0, ooc_ptr(m), 0);
    Pump(s);
}

}  // namespace

int ss_server_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t pick = data[0] % 3;
    ++data, --size;
    if (pick == 2) {
        SsRequest r{};
        std::memcpy(&r, data, size < sizeof r ? size : sizeof r);
        // A null result is accepted; a string belongs to the caller and goes back with
        // os_block_dealloc.
        if (char* s = ss_string_build(&r)) {
            if (std::strlen(s) > SS_STRING_ANY_MAX) std::abort();
            os_block_dealloc(s);
        }
        return 0;
    }
    ss_server_port_set(&kPort);
    ss_net_post_set(Post);
    ss_sim_reset();
    static SS_Server server;
    SS_Server_init(&server, nullptr);
    if (pick == 0) {
        const std::uint8_t device = size ? data[0] : 0;
        if (size) ++data, --size;
        Deliver(&server, data, size, SS_RESOURCE, device);
    } else {
        // Fixed dialling on and a request waiting for the check.
        const std::uint8_t on[] = {0, 0x59, 9, 0x2E};
        Deliver(&server, on, sizeof on, 9, 0);
        SsRequest r{};
        r.operation = SS_REQ_OP_INTERROGATE, r.ss_code = 43;
        std::uint8_t req[SS_SERVICE_REQ_LEN] = {};
        ss_msg_service_req_pack(1, req, &r);
        Deliver(&server, req, sizeof req, SS_RESOURCE, 0);
        // The input's bytes come last, when the request sent above is already waiting for this
        // answer.
        Deliver(&server, data, size, 3, 0);
    }
    // A step left under way ends by its time-out.
    ooc_send(&server, CM_TIMER_EXPIRY, 1, SS_TIMER_USER, 0);
    // The expiry can post events as well; they are delivered before the server is finalized.
    Pump(&server);
    ooc_send0(&server, OOC_FINALIZE);
    ss_server_port_set(nullptr);
    ss_net_post_set(nullptr);
    ss_sim_reset();
    return 0;
}
