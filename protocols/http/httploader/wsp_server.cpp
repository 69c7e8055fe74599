#include "wsp_server.h"

#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "os_mem.h"
#include "wap_common.h"
#include "wap_stack_config.h"
#include "wdp_messages.h"
#include "wsp_cl.h"

namespace {

constexpr std::uint8_t kHeld = 4;
constexpr char kBanner[] = "R740 WSP server 2.0: connectionless push over WDP (WAP-230-WSP).";
static_assert(sizeof kBanner == 65);
const WapServerVersion kVersion = {{2, 0, 0, 2, 10, 7}, kBanner};

struct PushPort {
    std::uint8_t kind;
    std::uint16_t port;
};
const PushPort kPushPorts[] = {{1, 49999}, {1, 2948}, {0, 0}};

WSPServer g_server;
std::uint8_t g_request_counter = 0;

void Release(WspRef& ref) {
    if (ref.object && (ref.flags & kHeld)) ooc_send0(ref.object, CL_RELEASE);
    ref = WspRef{nullptr, 0};
}

void InitPushReceive(WSPServer* self, const std::uint8_t* p, void* sender) {
    std::uint16_t port = 0;
    WSPInitPushReceiveReq::UNPACK(p, &port);
    Release(self->client);
    self->client.object = sender;
    if (CL_IsProxy(sender)) {
        self->client.object = ooc_as<void>(ooc_send0(sender, CL_DUPLICATE));
        self->client.flags = kHeld;
    }
    for (const PushPort* e = kPushPorts; e->kind; ++e) {
        if (e->port != port || !self->wdp.object) continue;
        WDP_HandleReqRecord r{};
        r.tid = g_request_counter++;
        r.mode = e->kind;
        const std::uint8_t params[8] = {0, 0, 0x42, static_cast<std::uint8_t>(port >> 8),
                                        static_cast<std::uint8_t>(port), 0x23, 0xF0, 0};
        std::memcpy(r.params, params, 8);
        if (std::uint8_t* m = wdp_handle_req_pack(WDP_HANDLE_REQ, &r)) {
            ooc_send2(self->wdp.object, CL_SEND_REQUEST, ooc_ptr(self), ooc_ptr(m));
        }
    }
    if (std::uint8_t* answer = WSPInitPushReceiveResp::PACK(WSP_INIT_PUSH_RECEIVE_RESP, 0)) {
        answer[0] = p[0];
        ooc_send2(sender, CL_SEND_RESPONSE, ooc_ptr(self), ooc_ptr(answer));
    }
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&WSPServer_Class, o, id, a1, a2, a3);
    auto* self = static_cast<WSPServer*>(o);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), WSP_RESOURCE);
    self->client = WspRef{nullptr, 0};
    self->wdp = WspRef{nullptr, 0};
    if (void* wdp = CM_ComMgr_FindServer(WDP_RESOURCE)) {
        self->wdp = WspRef{ooc_as<void>(ooc_send0(wdp, CL_DUPLICATE)), kHeld};
    }
    WSP_CL_Init();
    return ooc_ptr(o);
}

OocWord Destroy(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* self = static_cast<WSPServer*>(o);
    WSP_CL_Done();
    Release(self->client);
    Release(self->wdp);
    return ooc_send_super(&WSPServer_Class, o, id, a1, a2, a3);
}

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* self = static_cast<WSPServer*>(o);
    void* sender = ooc_as<void>(a1);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    if (key == (WDP_RESOURCE << 8 | WDP_UNITDATA_IND)) {
        auto* r = static_cast<WDP_UnitdataRecord*>(os_block_alloc(sizeof(WDP_UnitdataRecord)));
        WapEvent* event = nullptr;
        if (r && wdp_unitdata_ind_unpack(p, kmf_payload_available(p), r) && ooc_send0(sender, CL_IS_LOCAL) &&
            (!r->data || os_block_known(r->data))) {
            event = wap_event_new(WSP_CL_UNITDATA_EVENT, r);
        }
        if (event) {
            wap_ref_set(&event->sender, sender);  // named, not held
            event->transaction = p[0];
            WSP_CL_HandleEvent(self, event);
        } else if (r) {
            os_block_dealloc(r);
        }
    } else if (key == (WSP_RESOURCE << 8 | WSP_INIT_PUSH_RECEIVE_REQ)) {
        InitPushReceive(self, p, sender);
    } else if ((key >> 8) == WSP_RESOURCE) {
        WSPServer_HandleCommonMessage(self, p, p - KMF_HEADER_SIZE, key, sender);
    }
    CM_KMFMes_Free(p);
    return 0;
}

const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, MessageIn}, {OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Destroy}, {0, nullptr}};

}  // namespace

const OocClass WSPServer_Class = {&WSPServer_Class, &ConnLayer_Class, kEvents, 3, sizeof(WSPServer), "WSPServer"};

void WSPServer_Initialize(std::uint16_t object) { ooc_new(&WSPServer_Class, &g_server, object, WSP_RESOURCE); }

void WSPServer_HandleCommonMessage(void* server, const std::uint8_t* payload, const std::uint8_t*, std::uint16_t key,
                                   void* sender) {
    char line[96];
    if (key == (WSP_RESOURCE << 8 | COMM_MESSAGE)) {
        const std::uint8_t common = wap_stack_common_id(payload);
        if (common == COMM_SERVER_VERSION_GET_REQ) {
            SimDebugPrintf("Got COMM_SERVER_VERSION_GET_REQ");
            wap_stack_version_resp(server, sender, payload, kVersion);
            return;
        }
        std::snprintf(line, sizeof line, "not identified common message received, Resource and Message = %d # %d",
                      key >> 8, common);
    } else {
        std::snprintf(line, sizeof line, "unknown message received, Resource and Message = %d # %d", key >> 8,
                      key & 0xFF);
    }
    SimDebugPrintf("%s", line);
    wap_stack_not_identified(server, sender, payload);
}

// ---- Push messages ----

namespace {

unsigned g_push_trace_level = 0;

void PushTrace(const char* name, const std::uint8_t* payload, std::uint32_t n) {
    if (g_push_trace_level < 4) return;
    char line[160];
    int at = std::snprintf(line, sizeof line, "%s", name);
    for (std::uint32_t i = 0; payload && i < n && at > 0 && at + 4 < static_cast<int>(sizeof line); ++i) {
        at += std::snprintf(line + at, sizeof line - at, " %02X", payload[i]);
    }
    SimDebugPrintf("%s", line);
    SimDebugOutput(line);
}

// A message that is `r` byte for byte; null when no block is free.
template <class Record>
std::uint8_t* PackFixed(const Record& r, const char* name) {
    std::uint8_t* m = CM_KMFMes_Alloc(sizeof r);
    if (!m) return nullptr;
    std::memcpy(m, &r, sizeof r);
    PushTrace(name, m, sizeof r);
    return m;
}

// The record a message carries; zeroed when the message is shorter.
template <class Record>
Record UnpackFixed(const std::uint8_t* message, const char* name) {
    PushTrace(name, nullptr, 0);
    Record r{};
    if (message && kmf_payload_available(message) >= sizeof r) std::memcpy(&r, message, sizeof r);
    return r;
}

}  // namespace

void WSPPush_TraceLevelSet(unsigned level) { g_push_trace_level = level; }
unsigned WSPPush_TraceLevel() { return g_push_trace_level; }

std::uint8_t* WSPInitPushReceiveReq::PACK(std::uint8_t id, std::uint16_t port) {
    return PackFixed(WSPInitPushReceiveReq{0, id, port}, "WSPInitPushReceiveReq::PACK");
}

const std::uint8_t* WSPInitPushReceiveReq::UNPACK(const std::uint8_t* message, std::uint16_t* port) {
    const auto r = UnpackFixed<WSPInitPushReceiveReq>(message, "WSPInitPushReceiveReq::UNPACK");
    if (port) *port = r.port;
    return message + sizeof(WSPInitPushReceiveReq);
}

std::uint8_t* WSPInitPushReceiveResp::PACK(std::uint8_t id, std::uint8_t status) {
    return PackFixed(WSPInitPushReceiveResp{0, id, status}, "WSPInitPushReceiveResp::PACK");
}

const std::uint8_t* WSPInitPushReceiveResp::UNPACK(const std::uint8_t* message, std::uint8_t* status) {
    const auto r = UnpackFixed<WSPInitPushReceiveResp>(message, "WSPInitPushReceiveResp::UNPACK");
    if (status) *status = r.status;
    return message + sizeof(WSPInitPushReceiveResp);
}

std::uint8_t* WSPPushInd::PACK(std::uint8_t id, WSPPushIndRecord* record) {
    const WSPPushInd ind = record ? WSPPushInd{0, id, record->headerLength, record->pHTTPHeader,
                                               record->bodyLength, record->pBody}
                                  : WSPPushInd{0, id, 0, nullptr, 0, nullptr};
    std::uint8_t* m = PackFixed(ind, "WSPPushInd::PACK");
    if (m && record) {  // the blocks now belong to the message
        record->pHTTPHeader = nullptr;
        record->pBody = nullptr;
    }
    return m;
}

const std::uint8_t* WSPPushInd::UNPACK(const std::uint8_t* message, WSPPushIndRecord* record) {
    const auto ind = UnpackFixed<WSPPushInd>(message, "WSPPushInd::UNPACK");
    if (record) *record = WSPPushIndRecord{ind.headersLen, ind.headers, ind.bodyLength, ind.body};
    return message + sizeof(WSPPushInd);
}

void WSPPushInd_FreeContent(WSPPushIndRecord* record) {
    if (!record) return;
    if (record->pHTTPHeader) os_block_dealloc(record->pHTTPHeader);
    if (record->pBody) os_block_dealloc(record->pBody);
    record->pHTTPHeader = nullptr;
    record->pBody = nullptr;
}

void WSPServer_SendMessage(void* server, WapEvent* event) {
    auto* self = static_cast<WSPServer*>(server);
    if (event && event->id == WSP_PUSH_EVENT) {
        auto* push = static_cast<WSP_PushRecord*>(event->data);
        if (self->client.object) {
            WSPPushIndRecord r{static_cast<std::uint16_t>(push->headersLen), push->headers, push->dataLen,
                               push->data};
            std::uint8_t* m = WSPPushInd::PACK(WSP_PUSH_IND, &r);
            push->headers = r.pHTTPHeader;
            push->data = r.pBody;
            if (m) ooc_send2(self->client.object, CL_SEND_RESPONSE, ooc_ptr(self), ooc_ptr(m));
        } else {
            if (push->headers) os_block_dealloc(push->headers);
            if (push->data) os_block_dealloc(push->data);
            push->headers = push->data = nullptr;
        }
    }
    wap_event_dispose(event);
}
