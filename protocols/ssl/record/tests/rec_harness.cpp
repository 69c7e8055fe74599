/*
 * Works the queues of the four record-layer objects by hand, in one loop. post sorts each event by
 * its id into one of five queues; run takes events out, lets the objects act and keeps a decoded
 * copy of what reaches the connection. The objects send events back through Route, which ends in
 * post again, and their socket requests come through OnSend to on_request. That stores the request
 * and may put an answer in due, which run hands out only when the queues have nothing to give. A
 * test therefore posts first, calls run, then reads the results.
 */
#include "rec_harness.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cm_connlayer.h"
#include "cryptolib.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "ssl_cipher.h"
#include "ssl_rec_keys.h"

namespace rh {

namespace {

std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// on_request takes over the message and frees it, so nothing here may touch it afterwards. A
// resource other than 0x2B aborts the process.
OocWord OnSend(void* obj, std::uint16_t, OocWord, OocWord resource, OocWord message) {
    auto* stub = static_cast<SocketStub*>(obj);
    auto* m = ooc_as<std::uint8_t>(message);
    if (resource != 0x2B) std::abort();
    stub->harness->on_request(m);
    return 0;
}
const OocEvent kStubEvents[] = {{CL_SEND_WITH_RESOURCE, OnSend}, {0, nullptr}};
const OocClass kStubClass = {&kStubClass, nullptr, kStubEvents, 1, sizeof(SocketStub), "ScktStub"};

// The objects get this through links. An event for another socket number is disposed of and not
// counted. The id is noted before post, which may dispose of the event.
void Route(void* server, std::uint8_t socket, WapEvent* event) {
    auto* h = static_cast<Harness*>(server);
    if (socket != h->socket) {
        wap_event_dispose(event);
        return;
    }
    h->routed_ids.push_back(event->id);
    h->post(event);
}

// Copies the bytes into a block for an event or message to carry, so the caller's vector may go
// away at once. Empty input gives null, which goes with a length of 0.
std::uint8_t* Block(const Bytes& b) {
    if (b.empty()) return nullptr;
    auto* p = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(b.size())));
    std::memcpy(p, b.data(), b.size());
    return p;
}

template <class T>
T* Record() {
    return static_cast<T*>(ssl_record_alloc(sizeof(T)));
}

// Lengths that ssl_pending_keys_new refuses abort the process here, so a test of refused keys has
// to call that function itself.
WapEvent* Keys(std::uint16_t id, std::uint16_t suite, bool encrypt, const Bytes& key, const Bytes& iv,
               const Bytes& mac) {
    SslPendingKeys* k = ssl_pending_keys_new(suite, encrypt, mac.data(), static_cast<std::uint32_t>(mac.size()),
                                             key.data(), static_cast<std::uint16_t>(key.size()), iv.data(),
                                             static_cast<std::uint16_t>(iv.size()));
    if (!k) std::abort();
    return ssl_event_new(id, k);
}

// Copies the bytes out, because run disposes of the event right afterwards. An id without a case
// of its own gives a Got with only the id set.
Got Decode(const WapEvent* e) {
    Got g;
    g.id = e->id;
    switch (e->id) {
        case SSL_RP_ALERT_IND:
        case SSL_RP_APPL_DATA_IND:
        case SSL_RP_CCSP_IND:
        case SSL_RP_HANDSHAKE_IND: {
            auto* r = static_cast<SslRpContentInd*>(e->data);
            if (r->data) g.data.assign(r->data, r->data + r->length);
            break;
        }
        case SSL_RP_FAIL_IND: g.status = static_cast<SslRpFailInd*>(e->data)->status; break;
        case SSL_RS_SEND_RESP: {
            auto* r = static_cast<SslRsSendResp*>(e->data);
            g.status = r->status;
            g.type = r->content_type;
            break;
        }
        case SSL_FC_SEND_RESP: {
            auto* r = static_cast<SslFcSendResp*>(e->data);
            if (r->unsent) g.data.assign(r->unsent, r->unsent + r->unsent_length);
            g.status = r->status;
            g.sent = r->sent;
            g.flags = r->flags;
            break;
        }
        case SSL_FC_STATUS_NTF: g.status = static_cast<SslFcStatusNtf*>(e->data)->on; break;
        case SSL_HS_MSG_RECV_RESP: {
            auto* r = static_cast<SslHsMsgRecvResp*>(e->data);
            if (r->data) g.data.assign(r->data, r->data + r->length);
            g.status = r->status;
            g.type = r->content_type;
            break;
        }
        default: break;
    }
    return g;
}

// Takes the next active event of a queue (saved ones wait for the machine).
WapEvent* Next(WapEventQueue* q) { return wap_event_queue_get(q, 0); }

}  // namespace

// links must be filled before the four constructs, which are given its address. It points back
// into this Harness, so the object must stay where it is; the deleted copies help to keep it
// there.
Harness::Harness(std::uint8_t s) : socket(s) {
    stub.cls = &kStubClass;
    stub.harness = this;
    wap_ref_set(&socket_ref, &stub);
    wap_event_queue_construct(&connection);
    // The harness stands for the SSL server object.
    links = {this, &socket_ref, Route};
    SSLServer_rec_process_construct(&rp, socket, &links);
    SSLServer_rec_send_construct(&rs, socket, &links);
    SSLServer_hs_msg_construct(&hs, socket, &links);
    SSLServer_send_fc_construct(&fc, socket, &links);
}

Harness::~Harness() {
    SSLServer_rec_process_destruct(&rp);
    SSLServer_rec_send_destruct(&rs);
    SSLServer_hs_msg_destruct(&hs);
    SSLServer_send_fc_destruct(&fc);
    wap_event_queue_destruct(&connection);
    // Answers still in due are in no queue, so they have to be disposed of separately.
    for (WapEvent* e : due) wap_event_dispose(e);
}

// Takes over the event and only queues it; nothing acts on it before run. Null is ignored, and an
// id with no target here is disposed of. Adding at the tail keeps the order within a queue.
void Harness::post(WapEvent* event) {
    if (!event) return;
    WapEventQueue* q = nullptr;
    switch (ssl_event_target(event->id)) {
        case SslEventTarget::connection: q = &connection; break;
        case SslEventTarget::flow_control: q = &fc.queue; break;
        case SslEventTarget::record_send: q = &rs.queue; break;
        case SslEventTarget::record_process: q = &rp.queue; break;
        case SslEventTarget::handshake:
            // With the switch on, whatever is meant for the handler, except its own receive
            // request, lands in the connection's queue.
            q = hs_to_connection && event->id != SSL_HS_MSG_RECV_REQ ? &connection : &hs.queue;
            break;
        default: wap_event_dispose(event); return;
    }
    wap_list_add_tail(&q->active, &event->node);
}

void Harness::rp_recv_req() { post(ssl_event_new(SSL_RP_RECV_REQ, Record<SslRecvReq>())); }
void Harness::hs_recv_req() { post(ssl_event_new(SSL_HS_MSG_RECV_REQ, Record<SslRecvReq>())); }

void Harness::rp_set_version(std::uint16_t version) {
    auto* r = Record<SslRpSetVersion>();
    r->version = version;
    post(ssl_event_new(SSL_RP_SET_VERSION, r));
}

void Harness::rp_deliver(const Bytes& bytes) {
    auto* r = Record<SslRpProcessReq>();
    r->data = Block(bytes);
    r->length = static_cast<std::uint16_t>(bytes.size());
    post(ssl_event_new(SSL_RP_PROCESS_REQ, r));
}

void Harness::hs_ind(std::uint16_t id, const Bytes& content) {
    auto* r = Record<SslRpContentInd>();
    r->data = Block(content);
    r->length = static_cast<std::uint16_t>(content.size());
    post(ssl_event_new(id, r));
}

void Harness::rp_keys(std::uint16_t suite, const Bytes& key, const Bytes& iv, const Bytes& mac) {
    post(Keys(SSL_RP_PENDING_KEYS, suite, false, key, iv, mac));
}

void Harness::rs_keys(std::uint16_t suite, const Bytes& key, const Bytes& iv, const Bytes& mac) {
    post(Keys(SSL_RS_PENDING_KEYS, suite, true, key, iv, mac));
}

void Harness::rs_send(std::uint8_t type, const Bytes& data, std::uint16_t version) {
    auto* r = Record<SslRsSendReq>();
    r->data = Block(data);
    r->length = static_cast<std::uint32_t>(data.size());
    r->version = version;
    r->content_type = type;
    post(ssl_event_new(SSL_RS_SEND_REQ, r));
}

void Harness::fc_send(const Bytes& data, std::uint8_t flags) {
    auto* r = Record<SslFcSendReq>();
    r->reply = &connection;
    r->data = Block(data);
    r->length = static_cast<std::uint16_t>(data.size());
    r->socket = socket;
    r->flags = flags;
    post(ssl_event_new(SSL_FC_SEND_REQ, r));
}

// Builds the answer by hand: 0x19 in byte 1, then status, flags and socket, the sent count in
// bytes 8 and 9 and the unsent count in 10 and 11, high byte first. Unsent bytes are carried from
// byte 12 only if flags has 0x40 and there are some. Three of them inline make a 15-byte message;
// by_ref puts a block's pointer there instead and sets 0x20.
void Harness::sckt_send_resp(std::uint8_t status, std::uint16_t sent, const Bytes& unsent, std::uint8_t flags,
                             bool by_ref) {
    const bool carry = (flags & 0x40) && !unsent.empty();
    const std::size_t size = !carry ? 16 : by_ref ? 12 + sizeof(void*) : 12 + unsent.size();
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(size));
    std::memset(m, 0, size);
    m[1] = 0x19;
    m[2] = status;
    m[3] = static_cast<std::uint8_t>(flags | (by_ref ? 0x20 : 0));
    m[4] = socket;
    m[8] = static_cast<std::uint8_t>(sent >> 8);
    m[9] = static_cast<std::uint8_t>(sent);
    m[10] = static_cast<std::uint8_t>(unsent.size() >> 8);
    m[11] = static_cast<std::uint8_t>(unsent.size());
    if (carry && by_ref) {
        std::uint8_t* p = Block(unsent);
        std::memcpy(m + 12, &p, sizeof p);
    } else if (carry) {
        std::memcpy(m + 12, unsent.data(), unsent.size());
    }
    post(ssl_event_new_msg(SSL_EV_SCKT_SEND_RESP, m));
}

void Harness::sckt_flowcontrol_ntf() {
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    std::memset(m, 0, 4);
    m[1] = 0x31;
    m[2] = socket;
    post(ssl_event_new_msg(SSL_EV_SCKT_FLOWCONTROL_NTF, m));
}

// Twelve bytes with a chunk of 5 give pieces of 5, 5 and 2. Empty bytes with chunk 0 leave the
// step at 0, but then the loop does not start. A piece must fit the 16-bit length that on_request
// gives it.
void Harness::feed_bytes(const Bytes& bytes, std::size_t chunk) {
    if (chunk == 0) chunk = bytes.size();
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        const std::size_t n = std::min(chunk, bytes.size() - at);
        feed.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                          bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
}

void Harness::on_request(std::uint8_t* m) {
    Request r;
    const std::uint32_t n = CM_KMFMes_GetLength(m);
    r.payload.assign(m, m + n);
    if (m[1] == 0x18) {
        const std::uint16_t length = Be16(m + 6);
        if (m[3] & 0x20) {
            std::uint8_t* p = nullptr;
            // With 0x20 set, a pointer starts at byte 8 in place of the content. The block came
            // over with the request, so it is freed here once copied.
            std::memcpy(&p, m + 8, sizeof p);
            if (p) {
                r.data.assign(p, p + length);
                os_block_dealloc(p);
            }
        } else {
            r.data.assign(m + 8, m + 8 + length);
        }
        if (auto_send_ok) {
            // Answered later, as the socket server's task would.
            std::uint8_t* a = CM_KMFMes_Alloc(16);
            // Zeroing gives status 0 and an unsent count of 0. The request's own length, copied to
            // bytes 8 and 9, then reports that everything was sent.
            std::memset(a, 0, 16);
            a[0] = m[0];
            a[1] = 0x19;
            a[3] = m[3];
            a[4] = m[2];
            a[8] = m[6];
            a[9] = m[7];
            due.push_back(ssl_event_new_msg(SSL_EV_SCKT_SEND_RESP, a));
        }
    } else if (m[1] == 0x15) {
        ++recv_reqs;
        if (!feed.empty()) {
            auto* d = Record<SslRpProcessReq>();
            d->data = Block(feed.front());
            d->length = static_cast<std::uint16_t>(feed.front().size());
            feed.pop_front();
            due.push_back(ssl_event_new(SSL_RP_PROCESS_REQ, d));
        } else {
            ++starved;
        }
    }
    requests.push_back(std::move(r));
    CM_KMFMes_Free(m);
}

// A pass empties the connection's queue, then gives each object at most one event. The guard turns
// objects that keep each other busy without end into an abort instead of a hang.
void Harness::run() {
    for (long guard = 0; guard < 1000000; ++guard) {
        bool any = false;
        while (WapEvent* e = Next(&connection)) {
            got.push_back(Decode(e));
            wap_event_dispose(e);
            any = true;
        }
        if (WapEvent* e = Next(&hs.queue)) {
            ssl_hs_msg_process_events(&hs, e);
            any = true;
        }
        if (WapEvent* e = Next(&rs.queue)) {
            ssl_rec_send_process_events(&rs, e);
            any = true;
        }
        if (WapEvent* e = Next(&rp.queue)) {
            ssl_rec_process_process_events(&rp, e);
            any = true;
        }
        if (WapEvent* e = Next(&fc.queue)) {
            ssl_send_fc_state_machine(&fc, e);
            any = true;
        }
        // One answer at a time, and only after a pass that found nothing, so the objects finish
        // what one answer set off before the next comes in.
        if (!any && !due.empty()) {
            WapEvent* e = due.front();
            due.pop_front();
            post(e);
            any = true;
        }
        if (!any) return;
    }
    std::abort();  // the objects never came to rest
}

std::vector<Bytes> Harness::records_sent() const {
    std::vector<Bytes> out;
    for (const Request& r : requests)
        if (r.payload.size() > 1 && r.payload[1] == 0x18) out.push_back(r.data);
    return out;
}

int Harness::routed(std::uint16_t id) const {
    return static_cast<int>(std::count(routed_ids.begin(), routed_ids.end(), id));
}

// The swap leaves got empty, so the next call returns only what arrived since.
std::vector<Got> Harness::take() {
    std::vector<Got> out;
    out.swap(got);
    return out;
}

std::vector<std::uint16_t> Harness::ids() const {
    std::vector<std::uint16_t> out;
    for (const Got& g : got) out.push_back(g.id);
    return out;
}

// The body goes in as given and no limit is checked, so tests can build records that must be
// refused: 0x4801 bytes get the length bytes 48 01.
Bytes record(std::uint8_t type, std::uint16_t version, const Bytes& body) {
    Bytes r = {type, static_cast<std::uint8_t>(version >> 8), static_cast<std::uint8_t>(version),
               static_cast<std::uint8_t>(body.size() >> 8), static_cast<std::uint8_t>(body.size())};
    r.insert(r.end(), body.begin(), body.end());
    return r;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes hs_message(std::uint8_t type, const Bytes& body) {
    Bytes m = {type, static_cast<std::uint8_t>(body.size() >> 16), static_cast<std::uint8_t>(body.size() >> 8),
               static_cast<std::uint8_t>(body.size())};
    m.insert(m.end(), body.begin(), body.end());
    return m;
}

}  // namespace rh
