/*
 * Keeps the state shared with the server and sends its indications, first to the registered sinks
 * and then as a KMF message for the server object.
 */
#include "sms_mem_state.h"

#include "cm_commgr.h"
#include "kmf_msg.h"

#include <cstring>

namespace {
SmsMemoryServerState g_state{};
void* g_server = nullptr;
SmsMemoryIndSink g_sink = nullptr;
SmsMemoryIndBytesSink g_bytes_sink = nullptr;
}  // namespace

SmsMemoryServerState* sms_memory_state() { return &g_state; }

void sms_memory_server_object_set(void* server) { g_server = server; }
void* sms_memory_server_object() { return g_server; }

void sms_memory_ind_sink_set(SmsMemoryIndSink sink) { g_sink = sink; }
void sms_memory_ind_bytes_sink_set(SmsMemoryIndBytesSink sink) { g_bytes_sink = sink; }

void sms_memory_ind_send(std::uint8_t id) {
    const std::uint8_t bytes[4] = {0, id, 0, 0};
    sms_memory_ind_send_bytes(bytes, sizeof bytes);
}

// The sinks come before the server check, so they also see indications that go no further. The
// bytes are copied into a fresh message, so the caller's may lie on the stack.
void sms_memory_ind_send_bytes(const std::uint8_t* bytes, std::size_t length) {
    if (!bytes || length < 2) return;
    if (g_sink) g_sink(bytes[1]);
    if (g_bytes_sink) g_bytes_sink(bytes, length);
    if (!g_server) return;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(length));
    if (!m) return;
    std::memcpy(m, bytes, length);
    CM_ComMgr_SendInd(g_server, m);
}
