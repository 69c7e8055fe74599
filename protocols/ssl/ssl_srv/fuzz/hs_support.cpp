/*
 * Builds and tears down a connection record by hand, so that handshake routines can be called on
 * it without a running server. The constructor fills the capability list, hash contexts and client
 * random and points the record sender and receiver at links whose route function stores events in
 * the TestConn. HsEvent and AlertEvent wrap bytes in the events the routines read, while Be, Cat
 * and HsMessage assemble such bytes. The destructor returns whatever the routines left in the
 * connection.
 */
#include "hs_support.h"

#include <cstring>

#include "cryptolib.h"
#include "os_mem.h"

namespace hs {

namespace {

// The TestConn takes over every routed event and disposes of it in its destructor.
void Route(void* server, std::uint8_t /*socket*/, WapEvent* event) {
    static_cast<TestConn*>(server)->routed.push_back(event);
}

std::uint8_t* Block(const Bytes& bytes) {
    // One byte more than the content is requested, so empty input still asks for a block of
    // nonzero size.
    auto* block = static_cast<std::uint8_t*>(os_block_alloc_no_wait(static_cast<std::uint32_t>(bytes.size() + 1)));
    if (block && !bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

void FreeBlock(std::uint8_t** p) {
    if (*p) os_block_dealloc(*p);
    *p = nullptr;
}

}  // namespace

std::vector<Cap> DefaultCaps() {
    return {{0x0005, SSL_CAP_SSL30 | SSL_CAP_TLS10, 1}, {0x002F, SSL_CAP_TLS10, 1}};
}

TestConn::TestConn(const std::vector<Cap>& caps) {
    wap_list_construct(&c.capabilities);
    for (const Cap& cap : caps) {
        auto* entry = static_cast<SslCapEntry*>(ssl_record_alloc(sizeof(SslCapEntry)));
        wap_node_construct(&entry->node);
        entry->suite = cap.suite;
        entry->versions = cap.versions;
        entry->offered = cap.offered;
        entry->wimSession = cap.wimSession;
        // Keeps the count equal to the number of list entries whose offered field is nonzero.
        if (cap.offered) ++c.offeredSuites;
        wap_list_add_tail(&c.capabilities, &entry->node);
    }
    c.socket = 7;
    c.version = 0x0301;
    c.state = 255;
    c.md5 = cryptolib_hash_new(CRYPTOLIB_MD5);
    c.sha1 = cryptolib_hash_new(CRYPTOLIB_SHA1);
    Bytes random(32);
    for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<std::uint8_t>(0xA0 + i);
    c.clientRandom = Block(random);
    // The links hold this object's own address, so a TestConn must stay where it was built;
    // copying is deleted for that reason.
    links.server = this;
    links.route = Route;
    rs.links = &links;
    rp.links = &links;
    c.recordSend = &rs;
    c.recordProcess = &rp;
}

TestConn::~TestConn() {
    for (WapEvent* e : routed) wap_event_dispose(e);
    while (c.capabilities.head) {
        // Unlinking moves the head on and ends the loop. The node pointer is also the entry's
        // block address, which requires node to be the first member of SslCapEntry.
        WapNode* n = c.capabilities.head;
        wap_node_unlink(n);
        os_block_dealloc(n);
    }
    cryptolib_hash_free(&c.md5);
    cryptolib_hash_free(&c.sha1);
    cryptolib_rsa_key_free(&c.keyExchangeKey);
    FreeBlock(&c.clientRandom);
    FreeBlock(&c.serverRandom);
    FreeBlock(&c.serverCertificates.data);
    FreeBlock(&c.sessionId);
    FreeBlock(&c.certificateTypes);
    FreeBlock(&c.distinguishedNames);
    FreeBlock(&c.finished);
    FreeBlock(&c.outgoing.data);
    // The session is a member of this object and not a block, so only its id is returned.
    FreeBlock(&session.sessionId);
}

void TestConn::UseSession(const Bytes& id) {
    FreeBlock(&session.sessionId);
    session.sessionId = Block(id);
    // The length field has eight bits, so an id must stay below 256 bytes.
    session.sessionIdLength = static_cast<std::uint8_t>(id.size());
    c.session = &session;
}

Bytes TestConn::Outgoing() const {
    if (!c.outgoing.data) return {};
    return Bytes(c.outgoing.data, c.outgoing.data + c.outgoing.length);
}

void TestConn::SetServerRandom(const Bytes& random32) {
    FreeBlock(&c.serverRandom);
    c.serverRandom = Block(random32);
}

WapEvent* HsEvent(const Bytes& message, std::uint8_t contentType) {
    auto* r = static_cast<SslHsMsgRecvResp*>(ssl_record_alloc(sizeof(SslHsMsgRecvResp)));
    if (!r) return nullptr;
    r->data = Block(message);
    r->length = static_cast<std::uint32_t>(message.size());
    r->content_type = contentType;
    return ssl_event_new(SSL_HS_MSG_RECV_RESP, r);
}

WapEvent* AlertEvent(const Bytes& content) {
    auto* r = static_cast<SslRpContentInd*>(ssl_record_alloc(sizeof(SslRpContentInd)));
    if (!r) return nullptr;
    r->data = Block(content);
    r->length = static_cast<std::uint16_t>(content.size());
    return ssl_event_new(SSL_RP_ALERT_IND, r);
}

Bytes Be(std::uint32_t value, int bytes) {
    Bytes out;
    // Emits the highest byte first: Be(0x0102, 3) starts at shift 16 and gives 00 01 02.
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
    return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes HsMessage(std::uint8_t type, const Bytes& body) {
    // The length covers the body alone: type 2 with a five-byte body starts 02 00 00 05.
    return Cat({{type}, Be(static_cast<std::uint32_t>(body.size()), 3), body});
}

}  // namespace hs
