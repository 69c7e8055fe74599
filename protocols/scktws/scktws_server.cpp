#include "scktws_server.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "os.h"
#include "os_mem.h"
#include "scktwsnt.h"

namespace {

ScktWSServer g_server;
code_dlist g_sockets;
code_dlist g_links;
code_dlist g_rxq;
std::uint16_t g_port = 0xC000;
// The task that calls ScktWs_AnswerReady when its queue runs empty
// (OS_TASK_AMOUNT: none); a socket's `ready_check` waits for that call.
os_task_id g_idle_task = OS_TASK_AMOUNT;
bool g_ready_checks = false;

constexpr std::uint16_t kIgnoredEvent = 0x012F;
constexpr std::uint8_t kMarker = 0xFE;
constexpr std::uint8_t kMaxLinkId = 9;
constexpr std::uint8_t kMaxShares = 3;
constexpr std::uint16_t kOptionLinkId = 0x1005;
constexpr std::uint8_t kTcp = 6, kUdp = 17;

// Link answers of the rules.
constexpr std::uint8_t kOtherNumberUp = 0x84;
constexpr std::uint8_t kNoFurtherLink = 0x88;
constexpr std::uint8_t kTooManyShares = 0x91;
constexpr std::uint8_t kOtherBearer = 0xFF;

// Answer statuses.
constexpr std::uint8_t kNoResources = 9;
constexpr std::uint8_t kNotConnected = 0x13;
constexpr std::uint8_t kUnknownSocket = 0x14;
constexpr std::uint8_t kUnknownLink = 0x16;

template <class T>
T* Node(code_dlist_node* n) {
    return reinterpret_cast<T*>(n);
}

ScktWsSocket* FindSocket(std::uint8_t id) {
    for (code_dlist_node* n = g_sockets.first; n; n = n->next) {
        if (Node<ScktWsSocket>(n)->id == id) return Node<ScktWsSocket>(n);
    }
    return nullptr;
}

bool SocketListed(const ScktWsSocket* s) {
    for (code_dlist_node* n = g_sockets.first; n; n = n->next) {
        if (Node<ScktWsSocket>(n) == s) return true;
    }
    return false;
}

ScktWsLink* FindLinkId(std::uint8_t id) {
    for (code_dlist_node* n = g_links.first; n; n = n->next) {
        if (Node<ScktWsLink>(n)->id == id) return Node<ScktWsLink>(n);
    }
    return nullptr;
}

// Gives the new record the lowest free number (1 and up) and inserts it in
// number order; 0 when every number up to `max` is taken.
template <class T>
std::uint8_t AddNumbered(code_dlist* list, T* record, unsigned max) {
    unsigned candidate = 1;
    code_dlist_node* n = list->first;
    while (n && Node<T>(n)->id == candidate) {
        n = n->next;
        ++candidate;
    }
    if (candidate > max) return 0;
    record->id = static_cast<std::uint8_t>(candidate);
    if (!n) {
        code_dlist_push_back(list, &record->links);
    } else if (n->prev) {
        code_dlist_insert_after(list, n->prev, &record->links);
    } else {
        code_dlist_push_front(list, &record->links);
    }
    return record->id;
}

std::uint16_t NextFreePort() {
    for (unsigned tries = 0; tries < 0x3FFF; ++tries) {
        g_port = g_port == 0xFFFF ? 0xC000 : static_cast<std::uint16_t>(g_port + 1);
        bool used = false;
        for (code_dlist_node* n = g_sockets.first; n && !used; n = n->next) used = Node<ScktWsSocket>(n)->local_port == g_port;
        if (!used) return g_port;
    }
    return 0;
}

// Binds a datagram socket to the next automatic port. A port that another
// program of the PC holds is passed over: bound to nothing, the socket would
// never receive.
void AutoBind(ScktWsSocket* s) {
    constexpr int kTries = 32;
    for (int i = 0; i < kTries; ++i) {
        const std::uint16_t port = NextFreePort();
        if (port == 0 || SOCKET_BIND(s, port) == 0) return;
        SimTrace("ScktWSServer: port %u is in use on the PC", port);
    }
}

std::uint32_t AddressOf(const ScktAddress& a) {
    return static_cast<std::uint32_t>(a.address[0]) << 24 | a.address[1] << 16 | a.address[2] << 8 | a.address[3];
}

void BytesOf(std::uint32_t address, std::uint8_t out[4]) {
    out[0] = static_cast<std::uint8_t>(address >> 24);
    out[1] = static_cast<std::uint8_t>(address >> 16);
    out[2] = static_cast<std::uint8_t>(address >> 8);
    out[3] = static_cast<std::uint8_t>(address);
}

void Send(void* to, std::uint8_t* m) {
    if (to && m) ooc_send2(to, CL_SEND_RESPONSE, ooc_ptr(&g_server), ooc_ptr(m));
}

void Dropped(const char* what, const std::uint8_t* p) {
    SimTrace("ScktWSServer: %s 0x%02X dropped", what, p[1]);
}

std::uint8_t* Payload(OocWord w) { return ooc_as<std::uint8_t>(w); }
std::size_t Length(const std::uint8_t* p) { return kmf_payload_available(p); }

// Unpacks a request into the caller's record; one it cannot read whole is
// logged and dropped.
template <class Rec>
bool Read(const std::uint8_t* p, ScktUnpack (*unpack)(const std::uint8_t*, std::size_t, Rec*), Rec* r) {
    if (unpack(p, Length(p), r) == SCKT_UNPACK_OK) return true;
    Dropped("short request", p);
    return false;
}

// ---- Received data ----

// A data block handed to the server by reference must be a live phone
// block that holds the bytes.
bool BlockHolds(const void* data, std::uint16_t length) {
    return data && os_block_known(data) && os_block_requested_size(data) >= length;
}

// Answers a receive with data: by reference with flag 0x20 (the block goes
// along), else the bytes are copied and the block is freed.
void AnswerData(void* to, std::uint8_t kind, std::uint8_t tid, const ScktWsSocket* s, std::uint8_t status,
                std::uint16_t length, void* data, const ScktAddress& source) {
    if (status != 0) length = 0;
    ScktDataMsg m{};
    m.tid = tid;
    m.socket = s->id;
    m.status = status;
    m.flags = s->recv_flags;
    m.link = s->link;
    m.length = length;
    m.address = source;
    const bool ref = m.flags & SCKT_FLAG_REFERENCE;
    m.data = length ? data : nullptr;
    std::uint8_t* out = sckt_data_msg_pack(kind == 1 ? SCKT_RECV_RESP : SCKT_RECVFROM_RESP, &m);
    if (!(ref && out && m.data)) os_block_dealloc(data);
    Send(to, out);
}

void AnswerNoData(void* to, std::uint8_t kind, std::uint8_t tid, std::uint8_t socket, std::uint8_t flags,
                  std::uint8_t link, std::uint8_t status) {
    ScktDataMsg m{};
    m.tid = tid;
    m.socket = socket;
    m.status = status;
    m.flags = flags;
    m.link = link;
    Send(to, sckt_data_msg_pack(kind == 1 ? SCKT_RECV_RESP : SCKT_RECVFROM_RESP, &m));
}

ScktWsRxData* QueuedFor(std::uint8_t socket) {
    for (code_dlist_node* n = g_rxq.first; n; n = n->next) {
        if (Node<ScktWsRxData>(n)->socket == socket) return Node<ScktWsRxData>(n);
    }
    return nullptr;
}

// ---- Links ----

struct Usage {
    unsigned same, other;
};

bool SameIdent(const ScktWsLink* a, const std::uint8_t* ident, std::uint8_t length) {
    return a->ident_length == length && (length == 0 || std::memcmp(a->ident, ident, length) == 0);
}

Usage UsageOf(const std::uint8_t* ident, std::uint8_t length) {
    unsigned same = 0, total = 0;
    for (code_dlist_node* n = g_links.first; n; n = n->next) {
        const ScktWsLink* l = Node<ScktWsLink>(n);
        if (l->id < 1 || l->id > kMaxLinkId) continue;
        ++total;
        if (SameIdent(l, ident, length)) ++same;
    }
    return {same, total - same + 1};
}

std::uint8_t FindLink(std::uint8_t bearer, const std::uint8_t* ident, std::uint8_t length) {
    std::uint8_t result = 0;
    unsigned count = 0;
    for (std::uint8_t i = 1; i <= kMaxLinkId && result == 0; ++i) {
        const ScktWsLink* l = FindLinkId(i);
        if (!l) continue;
        if (l->bearer != bearer) return kOtherBearer;
        const Usage u = UsageOf(l->ident, l->ident_length);
        const bool same = SameIdent(l, ident, length);
        if (bearer == 0) {
            if (same) {
                result = i;
                ++count;
            } else {
                result = kOtherNumberUp;
            }
        } else if (bearer == 2 || bearer == 4) {
            if (same && u.same < kMaxShares) {
                result = i;
                count = u.same;
            } else if (same) {
                count = 4;
                result = 0;
            }
        } else {
            SimDebugPrintf("Old or unknown Bearer!!\n");
            result = 0;
        }
        if (count > 3) return kTooManyShares;
        if (u.other == 3) return kNoFurtherLink;
    }
    return result;
}

ScktLinkMsg StatusInd(std::uint8_t tid, const ScktWsLink* l, std::uint8_t status) {
    ScktLinkMsg m{};
    m.tid = tid;
    m.bearer = l->bearer;
    m.status = status;
    m.link = l->id;
    m.link_copy = l->id_copy;
    m.marker = kMarker;
    m.protocol = l->protocol;
    m.context = l->context;
    return m;
}

void FreeLink(ScktWsLink* l) {
    os_block_dealloc(l->ident);
    os_block_dealloc(l);
}

// ---- Request handlers ----

OocWord SocketReq(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const std::uint8_t* p = Payload(a2);
    ScktSocketReq r;
    if (!Read(p, sckt_socket_req_unpack, &r)) return 0;
    ScktStatusResp answer{r.tid, 0, 0};
    void* block = os_block_alloc_no_wait(sizeof(ScktWsSocket));
    std::uint8_t protocol = r.protocol;
    if (protocol == 0) {
        protocol = r.type == 1 ? kTcp : r.type == 2 ? kUdp : 0;
        if (ScktWsLink* l = r.link ? FindLinkId(r.link) : nullptr) l->protocol = protocol;
    }
    WinSockSocket* host = !block                ? nullptr
                          : protocol == kTcp ? scktwsnt_new_tcp_socket()
                          : protocol == kUdp ? scktwsnt_new_udp_socket()
                                                : nullptr;
    auto* s = host ? new (block) ScktWsSocket{} : nullptr;
    if (s) {
        s->host = host;
        s->protocol = protocol;
        s->link = r.link;
        s->state.store(SCKTWS_CREATED);
        if (AddNumbered(&g_sockets, s, 255) == 0) {
            delete host;
            s->~ScktWsSocket();
            s = nullptr;
        } else {
            s->serial = scktwsnt_serial_new();
        }
    }
    if (s) {
        answer.object = s->id;
    } else {
        answer.status = kNoResources;
        os_block_dealloc(block);
    }
    Send(ooc_as<void>(a1), sckt_socket_resp_pack(SCKT_SOCKET_RESP, &answer));
    return 0;
}

OocWord BindReq(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const std::uint8_t* p = Payload(a2);
    ScktAddressMsg r;
    if (!Read(p, sckt_bind_req_unpack, &r)) return 0;
    ScktStatusResp answer{r.tid, kUnknownSocket, r.socket};
    if (ScktWsSocket* s = FindSocket(r.socket)) {
        s->address_port = r.address.port;
        s->address = AddressOf(r.address);
        answer.status = SOCKET_BIND(s, r.address.port) == 0 ? 0 : 1;
    }
    Send(ooc_as<void>(a1), sckt_bind_resp_pack(SCKT_BIND_RESP, &answer));
    return 0;
}

OocWord ConnectReq(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const std::uint8_t* p = Payload(a2);
    ScktAddressMsg r;
    if (!Read(p, sckt_connect_req_unpack, &r)) return 0;
    ScktStatusResp answer{r.tid, kUnknownSocket, r.socket};
    if (ScktWsSocket* s = FindSocket(r.socket)) {
        s->last_tid = r.tid;
        s->address_port = r.address.port;
        s->address = AddressOf(r.address);
        s->state.store(SCKTWS_CONNECTING);
        answer.status = 0;
        if (s->protocol == kUdp && s->local_port == 0) AutoBind(s);
        // A datagram socket only records its default peer.
        if (SOCKET_CONNECT(s) != 0) answer.status = 3;
        if (answer.status == 0) s->state.store(SCKTWS_CONNECTED);
    }
    Send(ooc_as<void>(a1), sckt_connect_resp_pack(SCKT_CONNECT_RESP, &answer));
    return 0;
}

// SCKT_SEND_REQ and SCKT_SENDTO_REQ.
OocWord SendData(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const std::uint8_t* p = Payload(a2);
    ScktDataMsg r;
    if (!Read(p, sckt_data_msg_unpack, &r)) return 0;
    const bool to = p[1] == SCKT_SENDTO_REQ;
    const bool ref = r.flags & SCKT_FLAG_REFERENCE;
    std::uint8_t status = kUnknownSocket;
    ScktWsSocket* s = FindSocket(r.socket);
    if (ref && !BlockHolds(r.data, r.length)) {
        // Not a phone block of the sender's: nothing is sent or freed.
        SimTrace("ScktWSServer: data reference %p is no phone block", r.data);
        r.data = nullptr;
        status = kNotConnected;
    } else if (r.length && !r.data) {
        status = kNotConnected;  // no memory for the copy
    } else if (s && to) {
        s->last_tid = r.tid;
        if (s->local_port == 0) AutoBind(s);
        if (s->state.load() == SCKTWS_CREATED) {
            s->address = AddressOf(r.address);
            s->address_port = r.address.port;
            if (SOCKET_CONNECT(s) != -1) s->state.store(SCKTWS_CONNECTED);
        }
        status = kNotConnected;
        if (s->state.load() == SCKTWS_CONNECTED) {
            status = SOCKET_WRITE(s, r.data, r.length, r.address.address, r.address.port);
        }
    } else if (s) {
        s->last_tid = r.tid;
        std::uint8_t address[4];
        BytesOf(s->address, address);
        status = s->state.load() == SCKTWS_CONNECTED ? SOCKET_WRITE(s, r.data, r.length, address, s->address_port)
                                                     : kNotConnected;
    }
    os_block_dealloc(r.data);
    ScktDataMsg answer{};
    answer.tid = r.tid;
    answer.status = status;
    answer.flags = r.flags;
    answer.socket = r.socket;
    answer.length = r.length;
    Send(ooc_as<void>(a1), sckt_data_msg_pack(to ? SCKT_SENDTO_RESP : SCKT_SEND_RESP, &answer));
    return 0;
}

// A read's result for socket `s`: answers the waiting receive, or queues the
// data until one comes.
void Delivered(ScktWsSocket* s, std::int32_t length, void* data, const ScktAddress& source) {
    std::uint8_t status;
    switch (s->state.load()) {
        case SCKTWS_CONNECTED:
        case SCKTWS_PEER_CLOSED: status = 0; break;
        case SCKTWS_PEER_RESET: status = 6; break;
        case SCKTWS_TIMED_OUT: status = 0x12; break;
        default: status = kNotConnected; break;
    }
    const std::uint16_t bytes =
        status == 0 && length > 0 ? static_cast<std::uint16_t>(std::min<std::int32_t>(length, 0xFFFF)) : 0;
    if (s->pending == 0) {
        auto* q = static_cast<ScktWsRxData*>(os_block_alloc(sizeof(ScktWsRxData)));
        if (!q) {
            os_block_dealloc(data);
            return;
        }
        *q = ScktWsRxData{{nullptr, nullptr}, data, s->id, bytes, source};
        code_dlist_push_back(&g_rxq, &q->links);
        return;
    }
    const std::uint8_t kind = s->pending;
    s->pending = 0;
    AnswerData(s->reply, kind, s->pending_tid, s, status, bytes, data, source);
}

// SCKT_RECV_REQ (kind 1) and SCKT_RECVFROM_REQ (kind 2).
OocWord Receive(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const std::uint8_t* p = Payload(a2);
    ScktRecvReq r;
    if (!Read(p, sckt_recv_req_unpack, &r)) return 0;
    const std::uint8_t kind = p[1] == SCKT_RECV_REQ ? 1 : 2;
    void* sender = ooc_as<void>(a1);
    ScktWsSocket* s = FindSocket(r.socket);
    if (!s) {
        AnswerNoData(sender, kind, r.tid, r.socket, r.flags, 0, kUnknownSocket);
        return 0;
    }
    s->last_tid = r.tid;
    s->recv_flags = r.flags;
    if (!s->reply) s->reply = ooc_as<void>(ooc_send0(sender, CL_DUPLICATE));
    if (s->state.load() != SCKTWS_CONNECTED) {
        AnswerNoData(sender, kind, r.tid, s->id, r.flags, s->link, kNotConnected);
        return 0;
    }
    if (s->pending != 0) return 0;  // the waiting request is answered first
    // Queued data answers at once, to this requester.
    if (ScktWsRxData* q = QueuedFor(s->id)) {
        code_dlist_remove(&g_rxq, &q->links);
        AnswerData(sender, kind, r.tid, s, 0, q->length, q->data, q->source);
        os_block_dealloc(q);
        return 0;
    }
    s->pending = kind;
    s->pending_tid = r.tid;
    if (s->protocol != kTcp) return 0;
    if (g_idle_task == os_running_task_get()) {
        // Looked at once the task's queue has run empty (ScktWs_AnswerReady).
        s->ready_check = 1;
        g_ready_checks = true;
    } else {
        scktwsnt_start_receive_thread(s);
    }
    return 0;
}

// Event 0x1B4F: the report of a receive thread.
OocWord DataReceived(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* s = ooc_as<ScktWsSocket>(a1);
    auto* info = ooc_as<ScktWsRxInfo>(a2);
    const auto length = static_cast<std::int32_t>(static_cast<std::intptr_t>(a3));
    if (!info || !os_block_known(info)) return 0;
    if (!SocketListed(s) || s->serial != info->serial) {
        // The socket was closed after the read (its record may be another's now).
        os_block_dealloc(info->data);
        os_block_dealloc(info);
        return 0;
    }
    void* data = info->data;
    const ScktAddress source = info->source;
    os_block_dealloc(info);
    Delivered(s, length, data, source);
    return 0;
}

OocWord CloseReq(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const std::uint8_t* p = Payload(a2);
    ScktObjectMsg r;
    if (!Read(p, sckt_close_req_unpack, &r)) return 0;
    ScktWsSocket* s = FindSocket(r.object);
    if (!s) {
        const ScktStatusResp answer{r.tid, kUnknownSocket, r.object};
        Send(ooc_as<void>(a1), sckt_close_resp_pack(SCKT_CLOSE_RESP, &answer));
        return 0;
    }
    s->last_tid = r.tid;
    code_dlist_remove(&g_sockets, &s->links);
    s->state.store(SCKTWS_CLOSED);
    SOCKET_CLOSE(s);
    const ScktStatusResp answer{r.tid, 0, s->id};
    Send(ooc_as<void>(a1), sckt_close_resp_pack(SCKT_CLOSE_RESP, &answer));
    if (s->reply) ooc_send0(s->reply, CL_RELEASE);
    const std::uint8_t id = s->id;
    s->~ScktWsSocket();
    os_block_dealloc(s);
    while (ScktWsRxData* q = QueuedFor(id)) {
        code_dlist_remove(&g_rxq, &q->links);
        os_block_dealloc(q->data);
        os_block_dealloc(q);
    }
    return 0;
}

OocWord SetSockOptReq(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const std::uint8_t* p = Payload(a2);
    ScktSockOpt* r = nullptr;
    const ScktUnpack u = sckt_setsockopt_req_unpack(p, Length(p), &r);
    if (u == SCKT_UNPACK_SHORT) {
        Dropped("short request", p);
        return 0;
    }
    ScktStatusResp answer{p[0], kNoResources, p[6]};
    if (r) {
        ScktWsSocket* s = FindSocket(r->socket);
        answer.status = s ? 0 : kUnknownSocket;
        if (s && r->name == kOptionLinkId) s->link = static_cast<std::uint8_t>(r->value);
        os_block_dealloc(r);
    }
    Send(ooc_as<void>(a1), sckt_setsockopt_resp_pack(SCKT_SETSOCKOPT_RESP, &answer));
    return 0;
}

OocWord GetSockOptReq(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const std::uint8_t* p = Payload(a2);
    ScktSockOpt r;
    if (!Read(p, sckt_getsockopt_req_unpack, &r)) return 0;
    r.status = FindSocket(r.socket) ? 0 : 1;
    r.value = 0;
    Send(ooc_as<void>(a1), sckt_getsockopt_resp_pack(SCKT_GETSOCKOPT_RESP, &r));
    return 0;
}

OocWord GetSockNameReq(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const std::uint8_t* p = Payload(a2);
    ScktObjectMsg r;
    if (!Read(p, sckt_getsockname_req_unpack, &r)) return 0;
    ScktAddressMsg answer{};
    answer.tid = r.tid;
    answer.socket = r.object;
    answer.status = kUnknownSocket;
    if (const ScktWsSocket* s = FindSocket(r.object)) {
        answer.status = 0;
        answer.address.port = s->local_port;
        BytesOf(s->address, answer.address.address);
    }
    Send(ooc_as<void>(a1), sckt_getsockname_resp_pack(SCKT_GETSOCKNAME_RESP, &answer));
    return 0;
}

std::uint8_t LookupStatus(int error) {
    switch (error) {
        case WSAHOST_NOT_FOUND: return 0x20;
        case WSATRY_AGAIN: return 0x21;
        case WSANO_RECOVERY: return 0x22;
        case WSANO_DATA: return 0x23;
        default: return 0x24;
    }
}

OocWord GetHostByNameReq(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const std::uint8_t* p = Payload(a2);
    ScktHostReq* r = nullptr;
    const ScktUnpack u = sckt_gethostbyname_req_unpack(p, Length(p), &r);
    if (u == SCKT_UNPACK_SHORT) {
        Dropped("short request", p);
        return 0;
    }
    ScktHostEntry answer{};
    answer.tid = p[0];
    answer.status = 0x24;
    const host::HostEntry* e = r ? getHostByName(r->name) : nullptr;
    std::vector<std::uint8_t*> addresses;
    std::vector<char*> aliases;
    if (e) {
        answer.status = 0;
        answer.family = SCKT_AF_INET;
        answer.address_length = 4;
        for (const in_addr& a : e->addresses) {
            addresses.push_back(reinterpret_cast<std::uint8_t*>(const_cast<in_addr*>(&a)));
        }
        for (const std::string& alias : e->aliases) aliases.push_back(const_cast<char*>(alias.c_str()));
        addresses.push_back(nullptr);
        aliases.push_back(nullptr);
        answer.addresses = addresses.data();
        answer.aliases = aliases.data();
        answer.name = const_cast<char*>(e->name.c_str());
    } else if (r) {
        answer.status = LookupStatus(scktwsnt_last_error());
    }
    sckt_gethostbyname_req_free(r);
    Send(ooc_as<void>(a1), sckt_gethostbyname_resp_pack(SCKT_GETHOSTBYNAME_RESP, &answer));
    return 0;
}

void SendLinkMsg(void* to, std::uint8_t id, const ScktLinkMsg& m) { Send(to, sckt_link_msg_pack(id, &m)); }

OocWord OpenNwkLinkReq(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const std::uint8_t* p = Payload(a2);
    void* sender = ooc_as<void>(a1);
    ScktLinkMsg* r = nullptr;
    const ScktUnpack u = sckt_link_msg_unpack(SCKT_OPENNWKLINK_REQ, p, Length(p), &r);
    ScktLinkRequest req;
    if (u == SCKT_UNPACK_SHORT || (r && !sckt_link_request_read(r, &req))) {
        os_block_dealloc(r);
        Dropped("unreadable request", p);
        return 0;
    }
    ScktLinkMsg answer{};
    answer.tid = p[0];
    answer.marker = kMarker;
    auto refuse = [&](std::uint8_t status) {
        answer.status = status;
        SendLinkMsg(sender, SCKT_OPENNWKLINK_RESP, answer);
        os_block_dealloc(r);
        return 0;
    };
    if (!r) return refuse(kNoResources);
    std::uint8_t found = FindLink(r->bearer, req.ident, req.ident_length);
    if (found == kOtherBearer) {
        SimDebugPrintf(" ERROR: It is not possible to use CSD and GPRS at the same time!\n");
        return refuse(0);
    }
    if (found == kOtherNumberUp || found == kTooManyShares) return refuse(found);
    if (r->count_a + r->count_b == 0) return refuse(found == kNoFurtherLink ? 0x86 : 1);
    answer.status = found >= 1 && found <= kMaxLinkId && !req.prompt ? 0x80 : 0x86;
    ScktWsLink* link = nullptr;
    if (found <= kMaxLinkId) {
        link = static_cast<ScktWsLink*>(os_block_alloc_no_wait(sizeof(ScktWsLink)));
        auto* ident = static_cast<std::uint8_t*>(os_block_alloc_no_wait(req.ident_length + 1u));
        if (!link || !ident || AddNumbered(&g_links, link, 255) == 0) {
            os_block_dealloc(link);
            os_block_dealloc(ident);
            return refuse(kNoResources);
        }
        std::memcpy(ident, req.ident, req.ident_length);
        link->bearer = r->bearer;
        link->ident = ident;
        link->ident_length = req.ident_length;
        link->protocol = 0;
        link->marker = kMarker;
        link->bcs_app = req.bcs ? req.bcs_app : 0;
        link->context = req.bcs ? link->id : r->context;
        link->id_copy = link->id;
        found = link->id;
    }
    answer.link = found;
    std::uint8_t sub[4] = {SCKT_SB_BCS_CONTEXT, 4, link ? link->context : r->context, 0};
    ScktLinkMsg* out = sckt_link_msg_new(req.bcs ? 4 : 0);
    if (out) {
        std::memcpy(out, &answer, offsetof(ScktLinkMsg, sub));
        if (req.bcs) {
            out->count_a = 1;
            out->sub_length = 4;
            std::memcpy(out->sub, sub, 4);
        }
        SendLinkMsg(sender, SCKT_OPENNWKLINK_RESP, *out);
        os_block_dealloc(out);
    }
    if (req.prompt) {
        const ScktObjectMsg ntf{r->tid, found};
        Send(sender, sckt_ppp_authentication_ntf_pack(SCKT_PPP_AUTHENTICATION_NTF, &ntf));
    } else if (!link) {
        ScktLinkMsg ind{};
        ind.tid = r->tid;
        ind.bearer = r->bearer;
        ind.status = kNoFurtherLink;
        ind.marker = kMarker;
        ind.context = r->context;
        SendLinkMsg(sender, SCKT_NETWORKSTATUS_IND, ind);
    } else {
        const Usage use = UsageOf(link->ident, link->ident_length);
        SendLinkMsg(sender, SCKT_NETWORKSTATUS_IND, StatusInd(r->tid, link, use.same > 1 ? 0x8F : 0x80));
    }
    os_block_dealloc(r);
    return 0;
}

OocWord PppAuthenticationReq(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const std::uint8_t* p = Payload(a2);
    void* sender = ooc_as<void>(a1);
    ScktLinkMsg* r = nullptr;
    // The credentials are not looked at, kept or traced.
    const ScktUnpack u = sckt_link_msg_unpack(SCKT_PPP_AUTHENTICATION_REQ, p, Length(p), &r);
    if (u == SCKT_UNPACK_SHORT) {
        Dropped("short request", p);
        return 0;
    }
    const ScktStatusResp answer{p[0], static_cast<std::uint8_t>(r ? 0 : kNoResources), p[2]};
    os_block_dealloc(r);
    Send(sender, sckt_ppp_authentication_resp_pack(SCKT_PPP_AUTHENTICATION_RESP, &answer));
    if (const ScktWsLink* l = r ? FindLinkId(answer.object) : nullptr) {
        const Usage use = UsageOf(l->ident, l->ident_length);
        SendLinkMsg(sender, SCKT_NETWORKSTATUS_IND, StatusInd(answer.tid, l, use.same > 1 ? 0x8F : 0x80));
    }
    return 0;
}

OocWord CloseNwkLinkReq(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const std::uint8_t* p = Payload(a2);
    void* sender = ooc_as<void>(a1);
    ScktCloseLinkReq* r = nullptr;
    const ScktUnpack u = sckt_closenwklink_req_unpack(p, Length(p), &r);
    if (u == SCKT_UNPACK_SHORT) {
        Dropped("short request", p);
        return 0;
    }
    ScktWsLink* l = r ? FindLinkId(r->link) : nullptr;
    const ScktStatusResp answer{p[0], static_cast<std::uint8_t>(!r ? kNoResources : l ? 0 : kUnknownLink), 0};
    os_block_dealloc(r);
    Send(sender, sckt_closenwklink_resp_pack(SCKT_CLOSENWKLINK_RESP, &answer));
    if (!l) return 0;
    const Usage use = UsageOf(l->ident, l->ident_length);
    const ScktLinkMsg ind = StatusInd(answer.tid, l, use.same > 1 ? 0x90 : 0x81);
    code_dlist_remove(&g_links, &l->links);
    FreeLink(l);
    SendLinkMsg(sender, SCKT_NETWORKSTATUS_IND, ind);
    return 0;
}

OocWord Ignored(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord TimeOut(void*, std::uint16_t, OocWord, OocWord user, OocWord) {
    SimDebugPrintf("ScktWs_TimeOut: Timer ID %d.", static_cast<int>(user));
    return 0;
}

// The served requests by message id.
struct Served {
    std::uint8_t id;
    OocHandler handler;
};
constexpr Served kServed[] = {
    {SCKT_BIND_REQ, BindReq},
    {SCKT_CLOSE_REQ, CloseReq},
    {SCKT_CONNECT_REQ, ConnectReq},
    {SCKT_GETSOCKNAME_REQ, GetSockNameReq},
    {SCKT_GETSOCKOPT_REQ, GetSockOptReq},
    {SCKT_PPP_AUTHENTICATION_REQ, PppAuthenticationReq},
    {SCKT_RECV_REQ, Receive},
    {SCKT_SEND_REQ, SendData},
    {SCKT_SETSOCKOPT_REQ, SetSockOptReq},
    {SCKT_SOCKET_REQ, SocketReq},
    {SCKT_SENDTO_REQ, SendData},
    {SCKT_RECVFROM_REQ, Receive},
    {SCKT_OPENNWKLINK_REQ, OpenNwkLinkReq},
    {SCKT_CLOSENWKLINK_REQ, CloseNwkLinkReq},
    {SCKT_GETHOSTBYNAME_REQ, GetHostByNameReq},
};

bool IsServed(std::uint8_t id) {
    for (const Served& s : kServed) {
        if (s.id == id) return true;
    }
    return false;
}

OocWord RecvMessage(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    void* sender = ooc_as<void>(a1);
    std::uint8_t* p = Payload(a2);
    if (Length(p) < 2) {
        SimTrace("ScktWSServer: message without an id dropped");
    } else if (!sender || !ConnLayer_IsLocal(sender)) {
        // Its clients are the phone's own objects; a peer of another device
        // could point the PC at any host or hand the server pointers.
        SimTrace("ScktWSServer: request 0x%02X from another device dropped", p[1]);
    } else if (IsServed(p[1])) {
        ooc_send(o, static_cast<std::uint16_t>(SCKTWS_REQUEST_BASE + p[1]), a1, a2, 0);
    }
    CM_KMFMes_Free(p);
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&ScktWSServer_Class, o, id, a1, a2, a3);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), SCKT_RESOURCE);
    return ooc_ptr(o);
}

constexpr std::uint16_t kSubscribed[] = {0x444E, 0x4436, 0x4448, 0x4445, 0x4433, 0x4430,
                                         0x444B, 0x443F, 0x4450, 0x4452, 0x443C, 0x4456,
                                         0x4458, 0x445F, 0x4442, SCKTWS_DATA_RECEIVED, kIgnoredEvent,
                                         CM_TIMER_EXPIRY, 0};
const std::uint16_t* const kSubscriptions[] = {kSubscribed, nullptr};

#define SCKTWS_EVENT(msg, handler) {static_cast<std::uint16_t>(SCKTWS_REQUEST_BASE + (msg)), handler}
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, RecvMessage},
    SCKTWS_EVENT(SCKT_BIND_REQ, BindReq),
    SCKTWS_EVENT(SCKT_CLOSE_REQ, CloseReq),
    SCKTWS_EVENT(SCKT_CONNECT_REQ, ConnectReq),
    SCKTWS_EVENT(SCKT_GETSOCKNAME_REQ, GetSockNameReq),
    SCKTWS_EVENT(SCKT_GETSOCKOPT_REQ, GetSockOptReq),
    SCKTWS_EVENT(SCKT_PPP_AUTHENTICATION_REQ, PppAuthenticationReq),
    SCKTWS_EVENT(SCKT_RECV_REQ, Receive),
    SCKTWS_EVENT(SCKT_SEND_REQ, SendData),
    SCKTWS_EVENT(SCKT_SETSOCKOPT_REQ, SetSockOptReq),
    SCKTWS_EVENT(SCKT_SOCKET_REQ, SocketReq),
    SCKTWS_EVENT(SCKT_SENDTO_REQ, SendData),
    SCKTWS_EVENT(SCKT_RECVFROM_REQ, Receive),
    SCKTWS_EVENT(SCKT_OPENNWKLINK_REQ, OpenNwkLinkReq),
    SCKTWS_EVENT(SCKT_CLOSENWKLINK_REQ, CloseNwkLinkReq),
    SCKTWS_EVENT(SCKT_GETHOSTBYNAME_REQ, GetHostByNameReq),
    {SCKTWS_DATA_RECEIVED, DataReceived},
    {kIgnoredEvent, Ignored},
    {CM_TIMER_EXPIRY, TimeOut},
    {0, nullptr},
};
#undef SCKTWS_EVENT

}  // namespace

const OocClass ScktWSServer_Class = {&ScktWSServer_Class, &ConnLayer_Class, kEvents, 20, sizeof(ScktWSServer),
                                     "ScktWSServer"};

void ScktWs_Create(std::uint16_t object) {
    ooc_new(&ScktWSServer_Class, &g_server, object, SCKT_RESOURCE);
    CM_ComMgr_SetSubscriptions(&g_server, kSubscriptions);
    g_sockets = {nullptr, nullptr};
    g_links = {nullptr, nullptr};
    g_rxq = {nullptr, nullptr};
}

void ScktWs_AnswerWhenIdle(bool on) { g_idle_task = on ? os_running_task_get() : OS_TASK_AMOUNT; }

unsigned ScktWs_AnswerReady() {
    if (!g_ready_checks) return 0;
    g_ready_checks = false;
    unsigned answered = 0;
    for (code_dlist_node* n = g_sockets.first; n; n = n->next) {
        ScktWsSocket* s = Node<ScktWsSocket>(n);
        if (!s->ready_check) continue;
        s->ready_check = 0;
        if (s->pending == 0) continue;
        void* data = nullptr;
        std::int32_t length = 0;
        ScktAddress source{};
        if (scktwsnt_receive_ready(s, &data, &length, &source)) {
            Delivered(s, length, data, source);
            ++answered;
        } else {
            scktwsnt_start_receive_thread(s);
        }
    }
    return answered;
}

const code_dlist* ScktWs_Sockets() { return &g_sockets; }
const code_dlist* ScktWs_Links() { return &g_links; }
const code_dlist* ScktWs_RxQueue() { return &g_rxq; }
void ScktWs_PortCounterSetForTest(std::uint16_t value) { g_port = value; }
