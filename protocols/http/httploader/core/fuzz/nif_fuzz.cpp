// libFuzzer target: answers of the socket server and the SSL server into
// the network interface layer and the connection manager. Each run opens a
// connection and asks for a host lookup; the input is then a sequence of
// messages {key index, length, payload}, delivered in order. A payload whose
// first byte is 0xFF takes the transaction id of the latest request, so that
// answers reach the link, socket and lookup records. SSL_RECV_RESP and
// SSL_SEND_RESP carry a phone block where their data reference lies.
#include <cstdint>
#include <cstring>

#include "ssl_srv_msgs.h"
#include "fuzz_support.h"
#include "http_cm.h"
#include "http_mem.h"
#include "http_nif_internal.h"
#include "kmf_msg.h"

namespace {

const std::uint16_t kKeys[] = {0x2B01, 0x2B04, 0x2B07, 0x2B1F, 0x2B27, 0x2B29, 0x2B2A, 0x2B30,
                               0x2B50, 0x6C01, 0x6C03, 0x6C05, 0x6C06, 0x6C08, 0x6C10, 0x2B99};
std::uint8_t g_lastTid = 0;

void Hook(std::uint8_t, std::uint8_t* payload) {
    if (payload[0]) g_lastTid = payload[0];
    if (payload[1] == SSL_SEND_REQ && kmf_payload_available(payload) >= sizeof(SSL_SendReq)) {
        HTTP_Mem_Free(&reinterpret_cast<SSL_SendReq*>(payload)->data);
    }
    CM_KMFMes_Free(payload);
}

std::uint32_t Ok2(void*, std::uint32_t) { return 1; }
std::uint32_t GetConn(HTTP_CM_Conn* c, void* ctx, void*) {
    if (c) {
        const std::uint8_t pl = 1;
        HTTP_CM_Request(c, ctx, reinterpret_cast<const std::uint8_t*>("GET / HTTP/1.1\r\n\r\n"), 18, 0, &pl);
    }
    return 1;
}
std::uint32_t NewConn(HTTP_CM_Conn* c, void* ctx, void* app, std::uint32_t s) {
    return s == 1 ? GetConn(c, ctx, app) : 1;
}
std::uint32_t Request(void* tr, std::uint32_t s) {
    if (s == 1) HTTP_CM_Receive(tr, 1200);
    return 1;
}
std::uint32_t Response(void* tr, std::uint8_t* d, std::uint32_t, std::uint32_t s) {
    HTTP_Mem_Free(&d);
    if (s == 1) HTTP_CM_TransactionDone(tr, nullptr);
    return 1;
}
std::uint32_t Closed(HTTP_CM_Conn*, std::uint32_t) { return 1; }
std::uint32_t Secured(HTTP_CM_Conn*, void*, HTTP_NIF_SecInfo* info, std::uint32_t) {
    HTTP_NIF_SecInfo_Free(info);
    return 1;
}
const HTTP_CM_Callbacks kCallbacks = {GetConn, NewConn, Request, Response, Ok2, Closed, Secured, Ok2};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    http_fuzz::PhoneMemory();
    HTTP_NIF_SetSendHookForTest(Hook);
    HTTP_CM_Init(0, &kCallbacks);
    HttpConnSettings settings;
    HttpConnSettings_Init(&settings);
    void* const app = reinterpret_cast<void*>(1);
    HTTP_CM_NewConnection(reinterpret_cast<void*>(2), app, "host.example", 80, 0, &settings);
    HTTP_CM_NewConnection(reinterpret_cast<void*>(3), app, "other.example", 8080, 0, &settings);
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint16_t key = kKeys[data[at] % (sizeof kKeys / sizeof kKeys[0])];
        std::size_t n = data[at + 1];
        at += 2;
        if (n > size - at) n = size - at;
        const std::size_t room = n < 16 ? 16 : n;
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(room));
        if (!m) break;
        std::memset(m, 0, room);
        std::memcpy(m, data + at, n);
        at += n;
        if (m[0] == 0xFF) m[0] = g_lastTid;
        m[1] = static_cast<std::uint8_t>(key);
        // A data reference is a block of the phone, as the SSL server gives it.
        if ((key == 0x6C10) && room >= sizeof(SSL_RecvResp)) {
            auto* r = reinterpret_cast<SSL_RecvResp*>(m);
            const std::uint16_t len = static_cast<std::uint16_t>((r->length[0] << 8 | r->length[1]) & 0x3FF);
            r->length[0] = static_cast<std::uint8_t>(len >> 8);
            r->length[1] = static_cast<std::uint8_t>(len);
            r->data = len ? static_cast<std::uint8_t*>(HTTP_Mem_Alloc(len)) : nullptr;
            if (r->data) std::memset(r->data, 'x', len);
        }
        HTTP_NIF_RecvMessage(key, nullptr, m);
        if (data[at - n - 2] & 0x80) HTTP_CM_GetConnection(reinterpret_cast<void*>(4), app, "host.example", 80, 0);
    }
    HTTP_CM_Destroy();
    HttpConnSettings_Free(&settings);
    HTTP_NIF_SetSendHookForTest(nullptr);
    return 0;
}
