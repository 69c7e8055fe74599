/*
 * Catches what a call server sends out and counts the memory it keeps. Messages given to Indicate
 * or Reply end in Sent, which reads and frees them, so a sent message no longer belongs to the
 * server. SeamsSet and SeamsClear form a pair around one input, since what they install is not
 * tied to one server object.
 */
#include "call_server_fuzz_support.h"

#include <cstdlib>

#include "kmf_msg.h"

namespace csfuzz {

namespace {

// The DTMF requests end here: their checks are the DTMF sender's.
void DtmfRequest(CallServer*, void* requester, std::uint8_t* payload, std::uint16_t) {
    CM_KMFMes_Free(payload);
    if (requester) ooc_send0(requester, CL_RELEASE);
}

}  // namespace

void Check(bool ok) {
    if (!ok) std::abort();
}

void Sent(std::uint8_t* msg) {
    Check(msg != nullptr);
    const std::uint32_t n = call_server_payload_length(msg);
    Check(n >= 2);
    // Volatile keeps the reads in the program, so that every payload byte is really touched before
    // the message is freed.
    volatile std::uint8_t sum = 0;
    for (std::uint32_t i = 0; i < n; ++i) sum = static_cast<std::uint8_t>(sum + msg[i]);
    CM_KMFMes_Free(msg);
}
void Indicate(CallServer*, std::uint8_t* msg) { Sent(msg); }
void Reply(CallServer*, void*, std::uint8_t* msg) { Sent(msg); }
void TimerStart(std::uint32_t, std::uint16_t) {}
void TimerDelete(std::uint32_t) {}

void NetId(const std::uint8_t* id) { Check(id != nullptr); }
bool NetRequest(std::uint8_t, std::uint8_t) { return true; }
void NetOperation(std::uint8_t) {}
void NetConnected(const CsCallRequest*) {}

void SeamsSet(const CallServerPort* port, const CallServerNetwork* net, ConnLayer* dtmf) {
    call_server_port_set(port);
    call_server_network_set(net);
    call_server_dtmf_handler_set(DtmfRequest);
    call_server_dtmf_set(dtmf);
}

void SeamsClear() {
    call_server_port_set(nullptr);
    call_server_network_set(nullptr);
    call_server_dtmf_handler_set(nullptr);
    call_server_dtmf_set(nullptr);
}

std::size_t LiveBlocks() {
    std::size_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

char* Text(Reader& r) {
    const std::uint8_t n = r.byte() % 8;
    auto* t = static_cast<char*>(os_block_alloc(1u + n));
    // Setting the lowest bit keeps a byte from being zero, which would end the text early: 0x00
    // becomes 0x01.
    for (std::uint8_t i = 0; i < n; ++i) t[i] = static_cast<char>(r.byte() | 1);
    t[n] = 0;
    return t;
}

}  // namespace csfuzz
