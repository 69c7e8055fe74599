#include "http_nif.h"

#include <cstring>
#include <initializer_list>

#include "ssl_srv_msgs.h"
#include "cm_commgr.h"
#include "http_list.h"
#include "http_mem.h"
#include "http_nif_internal.h"
#include "http_server.h"
#include "http_str.h"
#include "http_trace.h"
#include "os_mem.h"
#include "sckt_messages.h"

namespace {

NifGlobals g;

void OutOfMemory() { HTTP_Trace(0, "HTTP_LOADER:nif/; ID:OUT OF MEMORY!!!\n"); }

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

// A sub-block copy's byte at `at`, 0 outside it.
std::uint8_t SubByte(const HttpConnSettings* s, HttpConnSub which, std::uint32_t at) {
    return s && s->sub[which] && at < s->subLength[which] ? s->sub[which][at] : 0;
}

// `want` bytes of a sub-block from `at`, cut to what the copy holds.
std::uint32_t SubBytes(const HttpConnSettings* s, HttpConnSub which, std::uint32_t at, std::uint32_t want,
                       const std::uint8_t** out) {
    *out = nullptr;
    if (!s || !s->sub[which] || at >= s->subLength[which]) return 0;
    *out = s->sub[which] + at;
    const std::uint32_t room = s->subLength[which] - at;
    return want < room ? want : room;
}

template <class T>
T* NewRecord() {
    void* p = HTTP_Mem_Alloc(sizeof(T));
    if (p) std::memset(p, 0, sizeof(T));
    return static_cast<T*>(p);
}

bool ListAdd(HTTP_List* list, void* item) {
    HTTP_ListNode* n = HTTP_List_NewNode(item);
    if (!n) return false;
    HTTP_List_Append(list, n);
    return true;
}

void ListRemove(HTTP_List* list, void* item) {
    if (!list) return;
    if (HTTP_ListNode* n = HTTP_List_FindItem(list, item)) {
        HTTP_List_Remove(list, n);
        HTTP_List_DeleteNode(n);
    }
}

NifSocket* SocketById(std::uint32_t scktId) {
    if (!g.sockets) return nullptr;
    for (HTTP_ListNode* n = HTTP_List_Head(g.sockets); n; n = n->next) {
        auto* s = static_cast<NifSocket*>(n->item);
        if (!s->ended && s->descriptor == scktId && s->state != 0 && s->state != 1) return s;
    }
    return nullptr;
}

bool LinkLive(const NifLink* l) { return g.links && HTTP_List_FindItem(g.links, l) != nullptr; }

NifEvent* NewEvent(std::uint16_t id, std::uint8_t* msg) {
    auto* e = NewRecord<NifEvent>();
    if (!e) {
        OutOfMemory();
        if (msg) CM_KMFMes_Free(msg);
        return nullptr;
    }
    e->id = id;
    e->msg = msg;
    return e;
}

// Frees every record of a list and the list.
void ClearRecords(HTTP_List*& list, void (*release)(void*)) {
    if (!list) return;
    while (HTTP_ListNode* n = HTTP_List_RemoveHead(list)) {
        release(n->item);
        HTTP_List_DeleteNode(n);
    }
    HTTP_List_Delete(list);
    list = nullptr;
}

}  // namespace

NifGlobals& nif_globals() { return g; }

void nif_event_delete(NifEvent* e) {
    if (!e) return;
    if (e->msg) CM_KMFMes_Free(e->msg);
    HTTP_Mem_Free(&e);
}

void nif_send(std::uint8_t resource, std::uint8_t* payload) {
    if (!payload) {
        OutOfMemory();
        return;
    }
    if (g.sendHook) {
        g.sendHook(resource, payload);
        return;
    }
    void* to = resource == SSL_RESOURCE ? g.sslServer : g.socketServer;
    void* from = http_server_get();
    if (!to || !from) {
        CM_KMFMes_Free(payload);
        return;
    }
    ConnLayer_SendWithResource(to, from, resource, payload);
}

void HTTP_NIF_SetSendHookForTest(void (*hook)(std::uint8_t resource, std::uint8_t* payload)) { g.sendHook = hook; }

// ---- Settings ----

void HttpConnSettings_Init(HttpConnSettings* s) {
    std::memset(s, 0, sizeof *s);
    s->bearerKind = 2;
}

void HttpConnSettings_Free(HttpConnSettings* s) {
    if (!s) return;
    for (auto*& p : s->sub) HTTP_Mem_Free(&p);
    std::memset(s->subLength, 0, sizeof s->subLength);
}

std::uint32_t HttpConnSettings_SetSub(HttpConnSettings* s, HttpConnSub which, const std::uint8_t* data,
                                      std::uint16_t length) {
    HTTP_Mem_Free(&s->sub[which]);
    s->subLength[which] = 0;
    if (!data || !length) return 1;
    auto* copy = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(length));
    if (!copy) return 3;
    std::memcpy(copy, data, length);
    s->sub[which] = copy;
    s->subLength[which] = length;
    return 1;
}

// ---- Results ----

void HTTP_NIF_HostResult_Free(HTTP_NIF_HostResult* r) {
    if (!r) return;
    HTTP_Mem_Free(&r->name);
    HTTP_Mem_Free(&r->entries);
    HTTP_Mem_Free(&r);
}

// ---- Helpers ----

std::uint8_t HTTP_NIF_NextTid() {
    g.tid = static_cast<std::uint8_t>(g.tid % 255 + 1);
    return g.tid;
}

std::uint32_t HTTP_NIF_PhoneNumber(const char* number, std::uint32_t length, std::uint8_t* out) {
    std::uint32_t at = 0;
    std::uint8_t type = 0x81;
    if (length && number[0] == '+') {
        type = 0x91;
        at = 1;
    }
    std::uint8_t digits[20];
    std::uint32_t n = 0;
    for (; at < length && n < 20; ++at) {
        const char c = number[at];
        std::uint8_t v;
        if (c >= '0' && c <= '9') v = static_cast<std::uint8_t>(c - '0');
        else if (c == '*') v = 10;
        else if (c == '#') v = 11;
        else if (c == 'a') v = 12;
        else continue;  // no coding for other characters: left out
        digits[n++] = v;
    }
    const std::uint32_t bytes = (n + 1) / 2;
    out[0] = static_cast<std::uint8_t>(1 + bytes);
    out[1] = type;
    for (std::uint32_t i = 0; i < bytes; ++i) {
        const std::uint8_t lo = digits[2 * i];
        const std::uint8_t hi = 2 * i + 1 < n ? digits[2 * i + 1] : 0xF;
        out[2 + i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return 2 + bytes;
}

const char* HTTP_NIF_ModemInit(std::uint8_t type) {
    switch (type) {
        case 1: return "+CBST=71,0,1";
        case 2: return "+CBST=75,0,1";
        case 3: return "+CBST=79,0,1";
        case 4: return "+CBST=80,0,1";
        case 5: return "+CBST=81,0,1;+CHSN=6,0,0,0";
        case 6: return "+CBST=50,0,1";
        case 7: return "+CBST=51,0,1";
        case 32: return "+CBST=0,0,1";
        case 33: return "+CBST=7,0,1";
        case 34: return "+CBST=0,0,1;+CHSN=2,0,0,0";
        case 35: return "+CBST=0,0,1;+CHSN=3,2,0,0";
        case 36: return "+CBST=0,0,1;+CHSN=4,0,0,0";
        default: return nullptr;
    }
}

std::uint32_t HTTP_NIF_MapSocketStatus(std::uint32_t s) {
    switch (s) {
        case 0: return 1;
        case 5: return 42;
        case 6: return 40;
        case 11: return 41;
        case 18: return 43;
        default: return 0;
    }
}

std::uint32_t HTTP_NIF_MapSslStatus(std::uint32_t s) {
    switch (s) {
        case 0: return 1;
        case 9: return 45;
        case 11: return 40;
        default: return 0;
    }
}

std::uint32_t HTTP_NIF_MapLinkStatus(std::uint32_t s) {
    switch (s) {
        case 0x01: case 0x19: case 0x87: case 0x8D: case 0x8E: case 0x93: case 0x94: case 0x95: case 0x96:
        case 0x98: return 9;
        case 0x82: return 57;
        case 0x83: return 46;
        case 0x84: return 55;
        case 0x85: return 56;
        case 0x88: return 60;
        case 0x89: return 61;
        case 0x8A: return 62;
        case 0x8C: return 63;
        case 0x91: return 58;
        case 0x92: return 59;
        case 0x99: case 0x9A: case 0x9B: case 0x9C: case 0x9E: return 48;
        case 0x9D: return 49;
        default: return 0;
    }
}

std::uint8_t* HTTP_NIF_OpenLinkRequest(const HttpConnSettings* s, std::uint8_t tid) {
    const std::uint8_t bearer = s ? s->bearerKind : 2;
    const std::uint8_t flags = SubByte(s, HTTP_CONNSUB_AUTH, 8);
    const std::uint8_t* user = nullptr;
    const std::uint8_t* password = nullptr;
    const std::uint32_t userLen = SubBytes(s, HTTP_CONNSUB_AUTH, 12, SubByte(s, HTTP_CONNSUB_AUTH, 9), &user);
    const std::uint32_t passLen =
        SubBytes(s, HTTP_CONNSUB_AUTH, 12 + userLen, SubByte(s, HTTP_CONNSUB_AUTH, 10), &password);
    const std::uint32_t a = (userLen + passLen + 6 + 3) / 4 * 4;
    const bool prompt = flags & 0x80;
    const std::uint32_t extra = bearer == 0 || bearer == 2 ? 148 : 0;
    const std::uint32_t subLength = 8 + a + (prompt ? 8 : 0) + 4 + extra;
    ScktLinkMsg* m = sckt_link_msg_new(static_cast<std::uint16_t>(subLength));
    if (!m) return nullptr;
    m->sub_length = static_cast<std::uint16_t>(subLength);
    m->tid = tid;
    m->bearer = bearer;
    m->count_a = static_cast<std::uint8_t>(3 + (prompt ? 1 : 0) + (bearer == 0 ? 2 : 0));
    m->count_b = bearer == 2 ? 4 : 0;
    std::uint8_t* p = m->sub;
    // PPP parameters.
    p[0] = SCKT_SB_PPP_PARAMETERS;
    p[1] = 8;
    p[4] = 0;
    p[5] = SubByte(s, HTTP_CONNSUB_AUTH, 4) & 0x0F;
    p[6] = SubByte(s, HTTP_CONNSUB_AUTH, 7);
    p[7] = SubByte(s, HTTP_CONNSUB_AUTH, 6);
    p += 8;
    // PPP authentication.
    p[0] = SCKT_SB_PPP_AUTH;
    p[1] = static_cast<std::uint8_t>(a);
    p[2] = static_cast<std::uint8_t>(((flags & 1) ? 0x01 : 0) | ((flags & 2) ? 0x02 : 0) | ((flags & 0x80) ? 0x80 : 0));
    p[3] = static_cast<std::uint8_t>(userLen);
    p[4] = static_cast<std::uint8_t>(passLen);
    if (userLen) std::memcpy(p + 5, user, userLen);
    if (passLen) std::memcpy(p + 5 + userLen, password, passLen);
    p += a;
    if (prompt) {
        p[0] = 0x2E;
        p[1] = 8;
        const bool byte4 = s && s->promptByte != 0;
        p[2] = byte4 ? 1 : 3;
        const std::uint16_t v = byte4 ? 0 : s->promptValue;
        p[6] = static_cast<std::uint8_t>(v);
        p[7] = static_cast<std::uint8_t>(v >> 8);
        p += 8;
    }
    p[0] = SCKT_SB_BCS_CLIENT_INFO;
    p[1] = 4;
    p[2] = static_cast<std::uint8_t>(s ? s->appId : 0);
    p[3] = 1;
    p += 4;
    if (bearer == 0) {
        p[0] = SCKT_SB_PHONE_NUMBER;
        p[1] = 16;
        const std::uint8_t* number = nullptr;
        const std::uint32_t n = SubBytes(s, HTTP_CONNSUB_CIRCUIT, 6, SubByte(s, HTTP_CONNSUB_CIRCUIT, 5), &number);
        HTTP_NIF_PhoneNumber(reinterpret_cast<const char*>(number), n < 22 ? n : 22, p + 2);
        p += 16;
        p[0] = 0x21;
        p[1] = 132;
        if (const char* init = HTTP_NIF_ModemInit(SubByte(s, HTTP_CONNSUB_CIRCUIT, 4))) {
            const std::size_t len = std::strlen(init);
            p[2] = static_cast<std::uint8_t>(len);
            std::memcpy(p + 4, init, len);
        }
        p += 132;
    } else if (bearer == 2) {
        p[0] = SCKT_SB_PDP_PARAMETERS;
        p[1] = 104;
        const std::uint8_t* apn = nullptr;
        const std::uint32_t n = SubBytes(s, HTTP_CONNSUB_PACKET, 5, SubByte(s, HTTP_CONNSUB_PACKET, 4), &apn);
        const std::uint32_t len = n < 101 ? n : 101;
        p[2] = static_cast<std::uint8_t>(len);
        if (len) std::memcpy(p + 3, apn, len);
        p += 104;
        p[0] = 0x00;
        p[1] = 4;
        auto code = [](std::uint8_t v) -> std::uint8_t { return v == 0 ? 1 : v == 1 ? 0 : 0xFF; };
        const bool have = s && s->sub[HTTP_CONNSUB_COMPRESSION];
        p[2] = have ? code(SubByte(s, HTTP_CONNSUB_COMPRESSION, 4)) : 0xFF;
        p[3] = have ? code(SubByte(s, HTTP_CONNSUB_COMPRESSION, 5)) : 0xFF;
        p += 4;
        for (std::uint8_t id : {std::uint8_t{0x06}, std::uint8_t{0x07}}) {
            p[0] = id;
            p[1] = 20;
            std::memset(p + 2, 0xFF, 18);
            p += 20;
        }
    }
    std::uint8_t* out = sckt_link_msg_pack(SCKT_OPENNWKLINK_REQ, m);
    os_block_dealloc(m);
    return out;
}

// ---- Operations ----

std::uint32_t HTTP_NIF_Init(const HTTP_NIF_Callbacks* cbSet) {
    HTTP_Trace(0, "HTTP_LOADER:nif/; ID:HTTP_NIF_Init()\n");
    if (cbSet) g.cb = *cbSet;
    g.tid = 1;
    if (!g.sockets) g.sockets = HTTP_List_New();
    if (!g.links) g.links = HTTP_List_New();
    if (!g.lookups) g.lookups = HTTP_List_New();
    if (!g.sockets || !g.links || !g.lookups) return 3;
    if (void* p = CM_ComMgr_FindServer(SCKT_RESOURCE)) g.socketServer = ooc_as<void>(ooc_send0(p, CL_DUPLICATE));
    if (void* p = CM_ComMgr_FindServer(SSL_RESOURCE)) g.sslServer = ooc_as<void>(ooc_send0(p, CL_DUPLICATE));
    return 1;
}

std::uint32_t HTTP_NIF_Done() {
    HTTP_Trace(0, "HTTP_LOADER:nif/; ID:HTTP_NIF_Done()\n");
    ClearRecords(g.sockets, [](void* r) { nif_socket_free(static_cast<NifSocket*>(r)); });
    ClearRecords(g.links, [](void* r) { nif_link_free(static_cast<NifLink*>(r)); });
    ClearRecords(g.lookups, [](void* r) { HTTP_Mem_Free(&r); });
    for (void** p : {&g.socketServer, &g.sslServer}) {
        if (*p) ooc_send0(*p, CL_RELEASE);
        *p = nullptr;
    }
    g.cb = HTTP_NIF_Callbacks{};
    return 1;
}

std::uint32_t HTTP_NIF_NetworkLinkOpen(void** nwl, HttpConnSettings* settings, void* owner) {
    HTTP_Trace(0, "HTTP_LOADER:nif/; ID:HTTP_NIF_NetworkLinkOpen()\n");
    if (!g.links) return 0;
    auto* l = NewRecord<NifLink>();
    NifEvent* e = l ? NewEvent(HTTP_NIF_NWLINK_OPEN_REQ_R, nullptr) : nullptr;
    if (!l || !e || !ListAdd(g.links, l)) {
        OutOfMemory();
        nif_event_delete(e);
        HTTP_Mem_Free(&l);
        return 3;
    }
    l->settings = settings;
    l->status = 1;
    e->owner = owner;
    *nwl = l;
    nif_link_event(l, e);
    return 1;
}

std::uint32_t HTTP_NIF_NetworkLinkClose(void* lRef, void* owner) {
    auto* l = static_cast<NifLink*>(lRef);
    if (!LinkLive(l)) return 1;
    NifEvent* e = NewEvent(HTTP_NIF_NWLINK_CLOSE_REQ_R, nullptr);
    if (!e) return 3;
    e->owner = owner;
    nif_link_event(l, e);
    return 1;
}

std::uint32_t HTTP_NIF_NewSocket(void* lRef, std::uint32_t, std::uint16_t localPort, void* owner) {
    auto* l = static_cast<NifLink*>(lRef);
    if (!LinkLive(l) || !g.sockets) return 0;
    const HttpConnSettings* st = l->settings;
    const std::uint8_t bearer = st ? st->bearerKind : 2;
    if (bearer != 0 && bearer != 2) return 0;
    auto* s = NewRecord<NifSocket>();
    if (!s) {
        OutOfMemory();
        return 3;
    }
    const std::uint8_t* id = nullptr;
    const std::uint32_t n = bearer == 0
                                ? SubBytes(st, HTTP_CONNSUB_CIRCUIT, 6, SubByte(st, HTTP_CONNSUB_CIRCUIT, 5), &id)
                                : SubBytes(st, HTTP_CONNSUB_PACKET, 5, SubByte(st, HTTP_CONNSUB_PACKET, 4), &id);
    s->identity = static_cast<char*>(HTTP_Mem_Alloc(n + 1));
    NifEvent* e = s->identity ? NewEvent(HTTP_NIF_SOCKET_NEW_REQ_R, nullptr) : nullptr;
    if (!e || !ListAdd(g.sockets, s)) {
        OutOfMemory();
        nif_event_delete(e);
        HTTP_Mem_Free(&s->identity);
        HTTP_Mem_Free(&s);
        return 3;
    }
    if (n) std::memcpy(s->identity, id, n);
    s->identity[n] = 0;
    s->identityLength = static_cast<std::uint8_t>(n < 255 ? n : 255);
    s->status = 1;
    s->securityMode = st ? st->securityMode : 1;
    s->securityParam = st ? st->securityParam : 0;
    s->appId = st ? st->appId : 0;
    s->securityOptions = st ? st->securityOptions : 0;
    e->owner = owner;
    e->localPort = localPort;
    e->linkId = l->linkId;
    nif_socket_event(s, e);
    return 1;
}

std::uint32_t HTTP_NIF_GetHostByName(const char* hostName, void* lRef, void* owner) {
    auto* l = static_cast<NifLink*>(lRef);
    if (!g.lookups) return 3;
    auto* h = HTTP_Debug_RandomError("nif/lookup") ? nullptr : NewRecord<NifLookup>();
    if (!h || !ListAdd(g.lookups, h)) {
        OutOfMemory();
        HTTP_Mem_Free(&h);
        return 3;
    }
    h->owner = owner;
    h->tid = HTTP_NIF_NextTid();
    HTTP_Trace(0, "HTTP_LOADER:nif/; ID:HTTP_NIF_GetHostByName(), %s\n", hostName ? hostName : "");
    ScktHostReq r{h->tid, static_cast<std::uint8_t>(LinkLive(l) ? l->linkId : 0), const_cast<char*>(hostName)};
    std::uint8_t* m = sckt_gethostbyname_req_pack(SCKT_GETHOSTBYNAME_REQ, &r);
    if (!m) {
        OutOfMemory();
        ListRemove(g.lookups, h);
        HTTP_Mem_Free(&h);
        return 3;
    }
    nif_send(SCKT_RESOURCE, m);
    return 1;
}

std::uint32_t HTTP_NIF_Connect(std::uint32_t scktId, const HTTP_NIF_Address* address, std::uint16_t port) {
    ScktAddressMsg r{};
    r.socket = static_cast<std::uint8_t>(scktId);
    const bool v6 = address && address->family == 1;
    r.address.family = v6 ? 6 : 4;
    r.address.length = v6 ? 18 : 6;
    r.address.port = port;
    if (address) std::memcpy(r.address.address, address->bytes, v6 ? 16 : 4);
    nif_send(SCKT_RESOURCE, sckt_connect_req_pack(SCKT_CONNECT_REQ, &r));
    return 1;
}

std::uint32_t HTTP_NIF_Send(std::uint32_t scktId, std::uint8_t* data, std::uint32_t length) {
    auto* m = reinterpret_cast<SSL_SendReq*>(CM_KMFMes_Alloc(sizeof(SSL_SendReq)));
    if (!m) {
        HTTP_Mem_Free(&data);
        return 3;
    }
    std::memset(m, 0, sizeof *m);
    m->id = SSL_SEND_REQ;
    m->socket = static_cast<std::uint8_t>(scktId);
    m->flags = SSL_FLAG_REFERENCE;
    Put16(m->length, length);
    m->data = data;
    nif_send(SSL_RESOURCE, reinterpret_cast<std::uint8_t*>(m));
    return 1;
}

std::uint32_t HTTP_NIF_Receive(std::uint32_t scktId, std::uint32_t length) {
    auto* m = reinterpret_cast<SSL_RecvReq*>(CM_KMFMes_Alloc(sizeof(SSL_RecvReq)));
    if (!m) return 3;
    std::memset(m, 0, sizeof *m);
    m->id = SSL_RECV_REQ;
    m->socket = static_cast<std::uint8_t>(scktId);
    m->flags = SSL_FLAG_REFERENCE;
    m->limit[0] = 0xFF;
    m->limit[1] = 0xFE;
    Put16(m->length, length > 0xFFFF ? 0xFFFF : length);
    nif_send(SSL_RESOURCE, reinterpret_cast<std::uint8_t*>(m));
    return 1;
}

std::uint32_t HTTP_NIF_Secure(std::uint32_t scktId, const HTTP_NIF_Address* address, std::uint16_t port) {
    NifSocket* s = SocketById(scktId);
    if (!s) return 1;
    NifEvent* e = NewEvent(HTTP_NIF_SOCKET_SECURE_REQ_R, nullptr);
    if (!e) return 3;
    if (address) e->address = *address;
    e->port = port;
    nif_socket_event(s, e);
    return 1;
}

std::uint32_t HTTP_NIF_SecureClose(std::uint32_t scktId, std::uint32_t graceful) {
    HTTP_Trace(0, "HTTP_LOADER:nif/; ID:HTTP_HTTP_NIF_SecureClose(), scktID %u\n", static_cast<unsigned>(scktId));
    NifSocket* s = SocketById(scktId);
    if (!s) return 1;
    NifEvent* e = NewEvent(HTTP_NIF_SOCKET_SECURE_CLOSE_REQ_R, nullptr);
    if (!e) return 3;
    e->graceful = graceful;
    nif_socket_event(s, e);
    return 1;
}

std::uint32_t HTTP_NIF_Close(std::uint32_t scktId) {
    NifSocket* s = SocketById(scktId);
    if (!s) return 1;
    NifEvent* e = NewEvent(HTTP_NIF_SOCKET_CLOSE_REQ_R, nullptr);
    if (!e) return 3;
    nif_socket_event(s, e);
    return 1;
}

// ---- Answers ----

namespace {

std::uint32_t Length(const std::uint8_t* p) { return kmf_payload_available(p); }

void HostAnswer(std::uint8_t* payload) {
    ScktHostEntry* entry = nullptr;
    const ScktUnpack u = sckt_gethostbyname_resp_unpack(payload, Length(payload), &entry);
    const std::uint8_t tid = Length(payload) ? payload[0] : 0;
    CM_KMFMes_Free(payload);
    NifLookup* h = nullptr;
    for (HTTP_ListNode* n = g.lookups ? HTTP_List_Head(g.lookups) : nullptr; n; n = n->next) {
        auto* c = static_cast<NifLookup*>(n->item);
        if (c->tid == tid) {
            h = c;
            break;
        }
    }
    if (!h) {
        if (entry) os_block_dealloc(entry);
        return;
    }
    void* owner = h->owner;
    ListRemove(g.lookups, h);
    HTTP_Mem_Free(&h);
    std::uint32_t status = 0;
    HTTP_NIF_HostResult* result = nullptr;
    if (u == SCKT_UNPACK_NO_MEMORY) {
        status = 3;
    } else if (entry && entry->status != 0) {
        switch (entry->status) {
            case 0x21: status = 51; break;
            case 0x22: status = 52; break;
            case 0x24: status = 53; break;
            case 0x20: case 0x23: status = 50; break;
            default: status = 0; break;
        }
    } else if (entry && entry->family == 4 && entry->addresses) {
        std::uint32_t count = 0;
        while (entry->addresses[count]) ++count;
        result = NewRecord<HTTP_NIF_HostResult>();
        if (result) {
            result->name = HTTP_Str_Dup(entry->name ? entry->name : "");
            result->entries = count ? static_cast<HTTP_NIF_Address*>(HTTP_Mem_Alloc(count * sizeof(HTTP_NIF_Address)))
                                    : nullptr;
        }
        if (!result || !result->name || (count && !result->entries)) {
            HTTP_NIF_HostResult_Free(result);
            result = nullptr;
            status = 3;
        } else {
            result->count = count;
            const std::uint32_t len = entry->address_length < 16 ? entry->address_length : 16;
            for (std::uint32_t i = 0; i < count; ++i) {
                result->entries[i] = HTTP_NIF_Address{};
                std::memcpy(result->entries[i].bytes, entry->addresses[i], len);
            }
            status = 1;
        }
    }
    if (entry) os_block_dealloc(entry);
    if (g.cb.GetHostByNameCb) g.cb.GetHostByNameCb(result, owner, status);
}

// A socket record by descriptor for an answer; the event carries the message.
void ToSocket(std::uint8_t descriptor, std::uint16_t key, std::uint8_t* payload, std::uint8_t status) {
    NifSocket* s = SocketById(descriptor);
    if (!s) {
        CM_KMFMes_Free(payload);
        return;
    }
    NifEvent* e = NewEvent(key, payload);
    if (!e) return;
    e->status = status;
    nif_socket_event(s, e);
}

}  // namespace

void HTTP_NIF_RecvMessage(std::uint16_t key, void*, std::uint8_t* payload) {
    HTTP_Trace(0, "HTTP_LOADER:nif/; ID:HTTP_NIF_RecvMessage(), (res + msg) %04X\n", key);
    const std::uint32_t n = Length(payload);
    switch (key) {
        case 0x2B01:  // SCKT_BIND_RESP
        case 0x2B04:  // SCKT_CLOSE_RESP
        case 0x2B07:  // SCKT_CONNECT_RESP
        case 0x2B1F:  // SCKT_SOCKET_RESP
        case 0x2B29: {  // SCKT_CLOSENWKLINK_RESP
            ScktStatusResp r{};
            if (sckt_status_resp_unpack(payload, n, &r) != SCKT_UNPACK_OK) break;
            if (key == 0x2B07) {
                CM_KMFMes_Free(payload);
                if (g.cb.ConnectCb) g.cb.ConnectCb(r.object, HTTP_NIF_MapSocketStatus(r.status));
                return;
            }
            if (key == 0x2B1F) {
                for (HTTP_ListNode* x = g.sockets ? HTTP_List_Head(g.sockets) : nullptr; x; x = x->next) {
                    auto* s = static_cast<NifSocket*>(x->item);
                    if (s->requestTid != 0 && s->requestTid == r.tid && !s->ended) {
                        s->requestTid = 0;
                        NifEvent* e = NewEvent(key, payload);
                        if (!e) return;
                        e->status = r.status;
                        e->object = r.object;
                        nif_socket_event(s, e);
                        return;
                    }
                }
                break;
            }
            if (key == 0x2B29) {
                for (HTTP_ListNode* x = g.links ? HTTP_List_Head(g.links) : nullptr; x; x = x->next) {
                    auto* l = static_cast<NifLink*>(x->item);
                    if (l->requestTid != 0 && l->requestTid == r.tid && !l->ended) {
                        l->requestTid = 0;
                        NifEvent* e = NewEvent(key, payload);
                        if (!e) return;
                        e->status = r.status;
                        nif_link_event(l, e);
                        return;
                    }
                }
                break;
            }
            ToSocket(r.object, key, payload, r.status);
            return;
        }
        case 0x2B27:    // SCKT_OPENNWKLINK_RESP
        case 0x2B2A: {  // SCKT_NETWORKSTATUS_IND
            ScktLinkMsg* r = nullptr;
            const auto id = static_cast<std::uint8_t>(key);
            if (sckt_link_msg_unpack(id, payload, n, &r) != SCKT_UNPACK_OK || !r) {
                if (r) os_block_dealloc(r);
                break;
            }
            if (key == 0x2B27) {
                std::uint8_t app = 0;
                for (std::uint32_t at = 0; at + 2 <= r->sub_length;) {
                    const std::uint8_t len = r->sub[at + 1];
                    if (r->sub[at] == SCKT_SB_BCS_CONTEXT && len >= 3 && at + 2 < r->sub_length) app = r->sub[at + 2];
                    if (len < 2) break;
                    at += len;
                }
                for (HTTP_ListNode* x = g.links ? HTTP_List_Head(g.links) : nullptr; x; x = x->next) {
                    auto* l = static_cast<NifLink*>(x->item);
                    if (l->requestTid != 0 && l->requestTid == r->tid && !l->ended) {
                        l->requestTid = 0;
                        NifEvent* e = NewEvent(key, payload);
                        payload = nullptr;
                        if (e) {
                            e->status = r->status;
                            e->object = r->link;
                            e->app = app;
                            nif_link_event(l, e);
                        }
                        break;
                    }
                }
            } else {
                const std::uint8_t link = r->link_copy;
                const std::uint8_t app = r->context;
                // Copies for every matching link: collect first, the events may end links.
                NifLink* targets[16];
                unsigned count = 0;
                for (HTTP_ListNode* x = g.links ? HTTP_List_Head(g.links) : nullptr; x && count < 16; x = x->next) {
                    auto* l = static_cast<NifLink*>(x->item);
                    if (l->ended) continue;
                    if (app != 0 ? l->appId == app : l->linkId == link) targets[count++] = l;
                }
                for (unsigned i = 0; i < count; ++i) {
                    if (!LinkLive(targets[i])) continue;
                    NifEvent* e = NewEvent(key, nullptr);
                    if (!e) break;
                    e->status = r->status;
                    nif_link_event(targets[i], e);
                }
            }
            os_block_dealloc(r);
            if (payload) CM_KMFMes_Free(payload);
            return;
        }
        case 0x2B30: HostAnswer(payload); return;
        case 0x2B50: {  // SCKT_CLOSENWKLINK_NTF
            ScktObjectMsg r{};
            if (sckt_closenwklink_ntf_unpack(payload, n, &r) != SCKT_UNPACK_OK) break;
            CM_KMFMes_Free(payload);
            NifLink* targets[16];
            unsigned count = 0;
            for (HTTP_ListNode* x = g.links ? HTTP_List_Head(g.links) : nullptr; x && count < 16; x = x->next) {
                auto* l = static_cast<NifLink*>(x->item);
                if (!l->ended && l->linkId == r.object) targets[count++] = l;
            }
            for (unsigned i = 0; i < count; ++i) {
                if (LinkLive(targets[i]) && g.cb.nwlStatusCb) g.cb.nwlStatusCb(targets[i], 47);
            }
            return;
        }
        case 0x6C01:  // SSL_INIT_RESP
        case 0x6C03:  // SSL_HANDSHAKE_RESP
        case 0x6C05:  // SSL_TERMINATE_RESP
        case 0x6C06:  // SSL_TERMINATE_NTF
            if (n < 4) break;
            ToSocket(payload[2], key, payload, payload[3]);
            return;
        case 0x6C08: {  // SSL_SEND_RESP
            if (n < sizeof(SSL_SendResp)) break;
            const auto* r = reinterpret_cast<const SSL_SendResp*>(payload);
            const std::uint32_t socket = r->socket;
            const std::uint32_t status = HTTP_NIF_MapSslStatus(r->status);
            const std::uint32_t sent = Get16(r->sent);
            CM_KMFMes_Free(payload);
            if (g.cb.SendCb) g.cb.SendCb(socket, sent, status);
            return;
        }
        case 0x6C10: {  // SSL_RECV_RESP
            if (n < sizeof(SSL_RecvResp)) break;
            const auto* r = reinterpret_cast<const SSL_RecvResp*>(payload);
            const std::uint32_t socket = r->socket;
            const std::uint32_t status = HTTP_NIF_MapSslStatus(r->status);
            std::uint32_t length = Get16(r->length);
            std::uint8_t* data = r->data;
            CM_KMFMes_Free(payload);
            if (data && !os_block_known(data)) data = nullptr;  // no block of this phone: dropped
            if (!data) length = 0;
            if (g.cb.ReceiveCb) g.cb.ReceiveCb(socket, data, length, status);
            else HTTP_Mem_Free(&data);
            return;
        }
        default:
            HTTP_Trace(0, "HTTP_LOADER:nif/; ID:received UNKNOWN MESSAGE!\n");
            break;
    }
    CM_KMFMes_Free(payload);
}
