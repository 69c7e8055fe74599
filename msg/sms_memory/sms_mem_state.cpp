#include "sms_mem_state.h"

#include "cm_commgr.h"
#include "kmf_msg.h"

namespace {
SmsMemoryServerState g_state{};
void* g_server = nullptr;
SmsMemoryIndSink g_sink = nullptr;
}  // namespace

SmsMemoryServerState* sms_memory_state() { return &g_state; }

void sms_memory_server_object_set(void* server) { g_server = server; }
void* sms_memory_server_object() { return g_server; }

void sms_memory_ind_sink_set(SmsMemoryIndSink sink) { g_sink = sink; }

void sms_memory_ind_send(std::uint8_t id) {
    if (g_sink) g_sink(id);
    if (!g_server) return;
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (!m) return;
    m[0] = 0;
    m[1] = id;
    m[2] = 0;
    m[3] = 0;
    CM_KMFMes_SetLength(m, 4);
    CM_ComMgr_SendInd(g_server, m);
}
