#include "ContentDispatcher.h"

#include <cstring>

#include "StandinServer.h"
#include "kmf_msg.h"
#include "zn.h"
#include "rzx_mem_ujx.h"
#include "rzx_logger_ujx.h"

namespace {

constexpr std::uint8_t kDispatchReq = 5;
constexpr std::uint8_t kDispatchResp = 6;
StandinServer g_server;
bool g_running = false;
std::uint32_t g_answer = 0;

std::string Utf8(const RZ_Ucs2* text) {
    std::string out;
    if (text) RZ_Logger_AppendUtf8(out, text);
    return out;
}

// Request 5 carries its transaction byte only: the stand-in keeps the
// content itself. The answer: transaction, id 6, two bytes, the 32-bit
// status (most significant byte first).
std::uint16_t Handle(StandinServer* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    if ((key >> 8) != CONTDISP_RESOURCE || kmf_payload_available(p) < 2 || p[1] != kDispatchReq) return 0;
    std::uint8_t* a = CM_KMFMes_Alloc(8);
    std::memset(a, 0, 8);
    a[0] = p[0];
    a[1] = kDispatchResp;
    a[4] = static_cast<std::uint8_t>(g_answer >> 24);
    a[5] = static_cast<std::uint8_t>(g_answer >> 16);
    a[6] = static_cast<std::uint8_t>(g_answer >> 8);
    a[7] = static_cast<std::uint8_t>(g_answer);
    ConnLayer_SendResponse(sender, self, a);
    return 0;
}

}  // namespace

std::vector<ContDispRequest>& ContDisp_Requests() {
    static std::vector<ContDispRequest> requests;
    return requests;
}

bool ContDisp_DispatchReq(void* client, std::uint32_t transactionId, const char* mimeType,
                          const std::uint8_t* binaryType, std::uint8_t binaryTypeLength, std::uint32_t,
                          const std::uint8_t*, std::uint32_t dataLength, std::uint8_t* data, const RZ_Ucs2* name,
                          std::uint16_t charset, std::uint8_t statusByte) {
    if (!client || !g_running) return false;
    ContDispRequest r;
    r.transactionId = transactionId;
    r.mimeType = mimeType ? mimeType : "";
    if (binaryType) r.binaryType.assign(binaryType, binaryType + binaryTypeLength);
    if (data) r.data.assign(reinterpret_cast<const char*>(data), dataLength);
    r.name = Utf8(name);
    r.charset = charset;
    r.statusByte = statusByte;
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    std::memset(m, 0, 4);
    m[0] = static_cast<std::uint8_t>(transactionId);
    m[1] = kDispatchReq;
    if (CM_ComMgr_SendToResource(CONTDISP_RESOURCE, client, m) != 0) return false;
    ContDisp_Requests().push_back(r);
    RZ_Mem_Free(data);  // taken over
    return true;
}

void ContDisp_StartServer(std::uint32_t status) {
    g_answer = status;
    const auto number = static_cast<std::uint16_t>(zn_name_query(CONTDISP_RESOURCE) & 0x3FF);
    standin_server_create(&g_server, number, CONTDISP_RESOURCE, Handle);
    CM_ComMgr_SetReady(&g_server);
    g_running = true;
}

void ContDisp_SetAnswer(std::uint32_t status) { g_answer = status; }

void ContDisp_StopServer() {
    if (!g_running) return;
    CM_ComMgr_Unregister(&g_server);
    g_running = false;
}
