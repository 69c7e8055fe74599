// The WIM requests of a connection, the fields it reads of the answers,
// the status mappings, the security sub-blocks, the user-interaction
// messages and the socket receive request of the non-secure phase.
#include "ssl_wim_req.h"

#include <cstring>

#include "cert.h"
#include "cm_commgr.h"
#include "cryptolib.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "ssl_bytes.h"
#include "ssl_cipher.h"
#include "ssl_srv.h"
#include "wim_msg.h"
#include "wim_pemba.h"

namespace {

// The last transaction id handed out, one counter for the requests of all connections. Zero is
// never handed out, so a connection's wimTransaction of 0 can mean that no request went out.
std::uint8_t g_transaction = 0;

constexpr std::uint8_t kWim = 0x71;
constexpr std::uint8_t kScktRecvReq = 0x15;

using ssl_bytes::Be16;
using ssl_bytes::Be32;
using ssl_bytes::GetPtr;
using ssl_bytes::Put16;
using ssl_bytes::Put32;
using ssl_bytes::PutPtr;

// Looked up afresh at each call, and may be null; ToWim tests for that before it sends.
SSLServer* Server() { return ssl_event_owner.server; }

// The payload comes back zeroed, and the builders below rely on it: they write only the fields
// that matter and leave reserved bytes, absent references and padding at 0. Null when no buffer is
// free at once.
std::uint8_t* Alloc(std::size_t n) {
    std::uint8_t* m = CM_KMFMes_AllocNoWait(static_cast<std::uint32_t>(n));
    if (m) std::memset(m, 0, n);
    return m;
}

// Sends a request to the WIM server; false (the message freed, what it
// references left to the caller) when there is none.
bool ToWim(std::uint8_t* m) {
    SSLServer* s = Server();
    if (!s || !s->wim.object) {
        ssl_trace_line("SSL_Srv: %d no WIM server", m[1]);
        CM_KMFMes_Free(m);
        return false;
    }
    ConnLayer_SendWithResource(s->wim.object, s, kWim, m);
    return true;
}

// A request of `size` bytes with the connection's next transaction id.
std::uint8_t* Request(SslConnection* conn, std::uint8_t id, std::size_t size) {
    std::uint8_t* m = Alloc(size);
    if (!m) {
        conn->lastError = SSL_ERR_NO_MEMORY;
        return nullptr;
    }
    // The id is drawn only once the buffer exists, so a failed allocation uses up no id and leaves
    // wimTransaction as it was. The connection and byte 0 of the message hold the same value.
    conn->wimTransaction = ssl_wim_transaction_next();
    m[0] = conn->wimTransaction;
    m[1] = id;
    return m;
}

// Sends a message made by Request. On failure the message is already freed and wimTransaction goes
// back to 0, but objects the message pointed at still belong to the caller, who must free or keep
// them.
bool Send(SslConnection* conn, std::uint8_t* m) {
    if (ToWim(m)) return true;
    conn->wimTransaction = 0;
    conn->lastError = SSL_ERR_INTERNAL;
    return false;
}

// A sub-block's header.
void Head(std::uint8_t* at, std::uint16_t id, std::size_t length) {
    Put16(at, id);
    Put16(at + 2, static_cast<std::uint32_t>(length));
}

// The PIN sub-block of an answer, or null.
const std::uint8_t* PinBlock(const std::uint8_t* m) {
    // Walks the sub-blocks from byte 8, trusting neither the count in byte 7 nor the lengths: each
    // header and each whole block must lie within the n payload bytes. The first PIN block found
    // is returned.
    const std::uint32_t n = kmf_payload_available(m);
    if (n < SSL_UI_ANSWER_BYTES || m[7] == 0) return nullptr;
    std::uint32_t at = SSL_UI_ANSWER_BYTES;
    for (unsigned i = 0; i < m[7]; ++i) {
        if (at + 4 > n) return nullptr;
        const std::uint16_t len = Be16(m + at + 2);
        // A length below 4 cannot even cover the block's own header; a length of 0 would leave the
        // walk on the same block for every remaining turn.
        if (len < 4 || at + len > n) return nullptr;
        if (Be16(m + at) == SSL_SB_PIN) return m + at;
        at += len;
    }
    return nullptr;
}

}  // namespace

// The two user-interaction functions at the end reach the communication manager through this
// table, not directly, so replacing an entry redirects the notification or the lookup for the
// result.
SslUiPort ssl_ui_port = {
    [](std::uint16_t address, void* sender, std::uint8_t resource, std::uint8_t* message) {
        return CM_ComMgr_SendToAddress(address, sender, resource, message);
    },
    [](std::uint16_t address) { return CM_ComMgr_ObjectByAddress(address); },
};

std::uint8_t ssl_wim_transaction_next() {
    // Wraps past 0: after 255 the counter becomes 0 and is moved on to 1, so ids run 1 to 255 and
    // repeat after 255 requests.
    ++g_transaction;
    if (g_transaction == 0) g_transaction = 1;
    return g_transaction;
}

// Takes the last id used, not the next one: after a call with 7 the next request carries 8; after
// 0 or 255 it carries 1.
void ssl_wim_transaction_set(std::uint8_t last) { g_transaction = last; }

// ---- Requests ----

bool SSLServer_conn_wim_verify_pin_req(SslConnection* conn, std::uint8_t* result) {
    // Works in a fixed order: find the digits in the answer, copy them to a block of their own,
    // wipe the answer, then build and send the request. A null result, or one without a PIN, gives
    // a record of length 0 with null data.
    std::uint8_t count = 0;
    const std::uint8_t* digits = result ? ssl_ui_result_req_pin(result, &count) : nullptr;
    const std::uint8_t* block = result ? PinBlock(result) : nullptr;
    auto* record = static_cast<WimData*>(ssl_record_alloc(sizeof(WimData)));
    std::uint8_t* copy = count ? static_cast<std::uint8_t*>(os_block_alloc_no_wait(count)) : nullptr;
    // The record is needed even without digits, the copy only when count is not 0. The copy holds
    // no digits yet at this point, so it is freed without a wipe, but the answer still has its
    // digits and is wiped on this path too.
    if (!record || (count && !copy)) {
        if (record) os_block_dealloc(record);
        if (copy) os_block_dealloc(copy);
        if (result) ssl_ui_result_req_release(result);
        conn->lastError = SSL_ERR_NO_MEMORY;
        return false;
    }
    if (count) std::memcpy(copy, digits, count);
    record->length = count;
    record->data = copy;
    // The answer's PIN reference field is cleared: it is a 4-byte value of
    // another object, never a pointer, and the WIM frees the reference it is
    // given. The request carries none (the WIM's own PIN reference went to
    // the user-interaction object with the notification).
    if (block) {
        // The reference stands at byte 16 of an answer whose PIN block starts at 8, which is 8
        // bytes into the block; taking the difference keeps it right when the PIN block is not the
        // first.
        auto* b = const_cast<std::uint8_t*>(block);
        std::memset(b + (SSL_UI_PIN_REFERENCE_AT - SSL_UI_ANSWER_BYTES), 0, 4);
    }
    // Must come after the memcpy, since digits points into this message and the call zeroes what
    // it points at. It wipes only; the message buffer is not freed here.
    if (result) ssl_ui_result_req_release(result);
    std::uint8_t* m = Request(conn, WIM_VERIFY_PIN_REQ, sizeof(WimPinReq));
    // Undoes the two allocations when the request does not go out. The digits are wiped with
    // explicit_bzero because a plain memset just before a free may be optimised away. The copy
    // goes before the record that points to it.
    auto drop = [&] {
        if (copy) {
            ::explicit_bzero(copy, count);
            os_block_dealloc(copy);
        }
        os_block_dealloc(record);
    };
    if (!m) {
        drop();
        return false;
    }
    m[2] = conn->wimContext;
    PutPtr(m + offsetof(WimPinReq, reference), nullptr);
    PutPtr(m + offsetof(WimPinReq, pin), record);
    // A failed Send has freed the message but not the record it refers to, hence the drop. After a
    // successful Send both blocks travel with the request and must not be touched here.
    if (!Send(conn, m)) {
        drop();
        return false;
    }
    return true;
}

bool SSLServer_conn_wim_cert_verify_req(SslConnection* conn) {
    std::uint8_t* m = Request(conn, WIM_CERT_VERIFY_REQ, sizeof(WimCertVerifyReq));
    if (!m) return false;
    m[2] = conn->wimContext;
    m[3] = 5;
    m[4] = 1;
    m[5] = 0x0A;
    Put16(m + 6, conn->serverCertificates.length & 0xFFFF);
    PutPtr(m + offsetof(WimCertVerifyReq, chain), conn->serverCertificates.data);
    if (!Send(conn, m)) return false;
    // The chain buffer now goes with the request, so the connection forgets it without freeing it.
    // This happens only after a successful Send; on failure the connection still holds the buffer.
    conn->serverCertificates = SslBuffer{nullptr, 0};
    return true;
}

bool SSLServer_conn_wim_random_req(SslConnection* conn) {
    std::uint8_t* m = Request(conn, WIM_RANDOM_REQ, 4);
    if (!m) return false;
    m[2] = 0;
    m[3] = 0x20;
    return Send(conn, m);
}

bool SSLServer_conn_wim_tls_capability_req(SslConnection* conn) {
    std::uint8_t* m = Request(conn, WIM_TLS_CAPABILITY_REQ, 4);
    if (!m) return false;
    m[2] = 0;
    m[3] = 3;
    return Send(conn, m);
}

bool SSLServer_conn_wim_tls_context_req(SslConnection* conn) {
    std::uint8_t* m = Request(conn, WIM_TLS_CONTEXT_REQ, 12);
    if (!m) return false;
    m[2] = 2;
    m[3] = conn->wimSelector ? 3 : 1;
    // Session 0 stands for no WIM session; SSLServer_conn_save_wim_tls_capability reads a 0 in the
    // same way.
    Put32(m + 4, conn->session ? conn->session->wimSession : 0);
    m[11] = conn->clientIdentity;
    return Send(conn, m);
}

bool SSLServer_conn_wim_tls_context_release_req(SslConnection* conn, std::uint8_t mode) {
    std::uint8_t* m = Request(conn, WIM_TLS_CONTEXT_RELEASE_REQ, 4);
    if (!m) return false;
    m[2] = conn->wimContext;
    m[3] = mode;
    return Send(conn, m);
}

bool SSLServer_conn_wim_tls_sess_set_req(SslConnection* conn) {
    // The 96 bytes are a 16-byte head and two 40-byte sub-blocks, at 16 and 56.
    std::uint8_t* m = Request(conn, WIM_TLS_SESS_SET_REQ, 96);
    if (!m) return false;
    m[2] = conn->wimContext;
    // 0x0301 is the protocol version number of TLS 1.0; any other version is sent as 1.
    m[3] = conn->version == 0x0301 ? 2 : 1;
    Put16(m + 4, conn->session ? conn->session->suite : conn->suite);
    // 1 for a full handshake, 0 for a resumed one.
    m[7] = (conn->flags & SSL_CONN_RESUMED) ? 0 : 1;
    Put32(m + 8, SSL_WIM_SESSION_LIFETIME);
    m[15] = 2;
    const std::uint8_t* randoms[2] = {conn->clientRandom, conn->serverRandom};
    for (int i = 0; i < 2; ++i) {
        // Sub-block 1 at byte 16 holds the client random, sub-block 2 at byte 56 the server
        // random. Each has a 4-byte header, the 16-bit length 32, the random at offsets 6 to 37
        // and two zero bytes that fill it up to 40.
        std::uint8_t* at = m + 16 + 40 * i;
        Head(at, static_cast<std::uint16_t>(i + 1), 40);
        Put16(at + 4, 32);
        // A random that is not there leaves its 32 bytes zero, as Alloc set them.
        if (randoms[i]) std::memcpy(at + 6, randoms[i], 32);
    }
    return Send(conn, m);
}

bool SSLServer_conn_wim_tls_keyexchkey_set_req(SslConnection* conn) {
    std::uint8_t* m = Request(conn, WIM_TLS_KEYEXCHKEY_SET_REQ, sizeof(WimTlsKeyExchKeySetReq));
    if (!m) return false;
    m[2] = conn->wimContext;
    PutPtr(m + offsetof(WimTlsKeyExchKeySetReq, key), conn->keyExchangeKey);
    if (!Send(conn, m)) return false;
    // The key has passed to the request, so the pointer is cleared without a free; keeping it
    // would give the key two owners. If Send fails the connection keeps its key.
    conn->keyExchangeKey = nullptr;
    return true;
}

bool SSLServer_conn_wim_tls_clientkeyexch_get_req(SslConnection* conn) {
    std::uint8_t* m = Request(conn, WIM_TLS_CLIENTKEYEXCH_GET_REQ, sizeof(WimTlsClientKeyExchGetReq));
    if (!m) return false;
    m[2] = conn->wimContext;
    return Send(conn, m);
}

bool SSLServer_conn_tls_finished_get_req(SslConnection* conn, std::uint8_t client) {
    // The WIM is given copies, so the connection's own running handshake hashes are not handed
    // away and can take in further messages.
    CryptolibHash* md5 = conn->md5 ? cryptolib_hash_copy(conn->md5) : nullptr;
    CryptolibHash* sha1 = conn->sha1 ? cryptolib_hash_copy(conn->sha1) : nullptr;
    // Both hashes are required. One may have been copied when the other failed, so both variables
    // go through the free.
    if (!md5 || !sha1) {
        cryptolib_hash_free(&md5);
        cryptolib_hash_free(&sha1);
        conn->lastError = SSL_ERR_INTERNAL;
        return false;
    }
    std::uint8_t* m = Request(conn, WIM_TLS_FINISHED_GET_REQ, sizeof(WimTlsFinishedGetReq));
    if (!m) {
        cryptolib_hash_free(&md5);
        cryptolib_hash_free(&sha1);
        return false;
    }
    m[2] = conn->wimContext;
    m[3] = client ? 1 : 0;
    PutPtr(m + offsetof(WimTlsFinishedGetReq, md5), md5);
    PutPtr(m + offsetof(WimTlsFinishedGetReq, sha1), sha1);
    // Send frees only the message, so the two copies are released here; once it succeeds they
    // belong to the request.
    if (!Send(conn, m)) {
        cryptolib_hash_free(&md5);
        cryptolib_hash_free(&sha1);
        return false;
    }
    return true;
}

bool SSLServer_conn_wim_tls_keys_get_req(SslConnection* conn) {
    std::uint8_t* m = Request(conn, WIM_TLS_KEYS_GET_REQ, 14);
    if (!m) return false;
    m[2] = conn->wimContext;
    const std::uint16_t suite = conn->session ? conn->session->suite : conn->suite;
    // The lengths go in the order MAC, key, IV, the order in which ssl_wim_resp_check adds up the
    // three lengths of the answer.
    Put16(m + 8, ssl_suite_mac_len(suite));
    Put16(m + 10, ssl_suite_key_len(suite));
    Put16(m + 12, ssl_suite_iv_len(suite));
    return Send(conn, m);
}

bool SSLServer_conn_wim_tls_sessnonresumable_req(SslConnection* conn) {
    std::uint8_t* m = Request(conn, WIM_TLS_SESSNONRESUMABLE_REQ, 8);
    if (!m) return false;
    Put32(m + 4, conn->session ? conn->session->wimSession : 0);
    return Send(conn, m);
}

// The same request as SSLServer_conn_wim_tls_sessnonresumable_req, for a caller without a
// connection: the transaction id is passed in, and a failure is recorded nowhere. ToWim's result
// can be ignored because it has freed the message and the message refers to nothing else.
void ssl_wim_sessnonresumable_send(std::uint8_t transaction, std::uint32_t wim_session) {
    std::uint8_t* m = Alloc(8);
    if (!m) return;
    m[0] = transaction;
    m[1] = WIM_TLS_SESSNONRESUMABLE_REQ;
    Put32(m + 4, wim_session);
    ToWim(m);
}

// The counterpart of SSLServer_conn_wim_tls_context_release_req without a connection; no
// wimTransaction is set, and a request that cannot be sent is dropped without notice.
void ssl_wim_context_release_send(std::uint8_t transaction, std::uint8_t context, std::uint8_t mode) {
    std::uint8_t* m = Alloc(4);
    if (!m) return;
    m[0] = transaction;
    m[1] = WIM_TLS_CONTEXT_RELEASE_REQ;
    m[2] = context;
    m[3] = mode;
    ToWim(m);
}

bool SSLServer_conn_sckt_recv_req(SslConnection* conn, const std::uint8_t* recv_req) {
    std::uint8_t* m = Alloc(8);
    if (!m) {
        conn->lastError = SSL_ERR_NO_MEMORY;
        return false;
    }
    // Socket requests are numbered by the connection's own counter, apart from the WIM ids that
    // all connections share.
    m[0] = conn->socketTransaction++;
    m[1] = kScktRecvReq;
    m[2] = conn->socket;
    // 0x22 is the plain value 2 with bit 0x20 added, sent when the caller's request has its
    // reference flag set.
    m[3] = (recv_req[3] & SSL_FLAG_REFERENCE) ? 0x22 : 2;
    // Bytes 4 to 7 are taken over as they stand, so their byte order is unchanged.
    std::memcpy(m + 4, recv_req + 4, 4);
    ssl_sckt_request_send(ssl_srv_links(), m);
    return true;
}

// ---- Answers ----

std::uint8_t SSLServer_conn_check_wim_status(const WapEvent* event) {
    // data is read as a message only when the event's flags say it is one. The 16 returned here,
    // and for an unexpected event, counts as a failure: SSLServer_conn_map_wim_status_to_ssl turns
    // it into 89.
    if (!event || !(event->flags & WAP_EVENT_DATA_MSG) || !event->data) return 16;
    const auto* m = static_cast<const std::uint8_t*>(event->data);
    switch (event->id) {
        case SSL_EV_WIM_VERIFY_PIN_RESP:
        // These two answers carry the status in byte 2; in the capability answer byte 3 is the row
        // count.
        case SSL_EV_WIM_TLS_CAPABILITY_RESP: return m[2];
        case SSL_EV_WIM_CERT_VERIFY_RESP:
        case SSL_EV_WIM_TLS_CONTEXT_RESP:
        case SSL_EV_WIM_TLS_SESS_SET_RESP:
        case SSL_EV_WIM_TLS_KEYEXCHKEY_SET_RESP:
        case SSL_EV_WIM_TLS_CLIENTKEYEXCH_GET_RESP:
        case SSL_EV_WIM_TLS_FINISHED_GET_RESP:
        case SSL_EV_WIM_TLS_KEYS_GET_RESP: return m[3];
        case SSL_EV_WIM_RANDOM_RESP:
        case SSL_EV_WIM_TLS_CONTEXT_RELEASE_RESP:
        // No status is read from these answers. For the last two ssl_wim_resp_min_length asks for
        // just 2 bytes, so there need not be a status byte at all.
        case SSL_EV_WIM_TLS_SESSNONRESUMABLE_SET_RESP: return 0;
        default: return 16;
    }
}

// Gives the length of the fixed part that must be present before any field is read. Data of
// variable length is left to ssl_wim_resp_check; an unknown id gives 0, no demand.
std::size_t ssl_wim_resp_min_length(std::uint8_t id) {
    switch (id) {
        case WIM_VERIFY_PIN_RESP: return 3;
        case WIM_CERT_VERIFY_RESP: return WIM_CERT_VERIFY_HEAD_BYTES;
        // A 4-byte head and the 32 random bytes that ssl_wim_random_resp_random points to.
        case WIM_RANDOM_RESP: return 36;
        case WIM_TLS_CAPABILITY_RESP: return 4;
        case WIM_TLS_CONTEXT_RESP: return 4;
        case WIM_TLS_SESS_SET_RESP: return 8;
        case WIM_TLS_KEYEXCHKEY_SET_RESP: return 4;
        case WIM_TLS_CLIENTKEYEXCH_GET_RESP: return offsetof(WimTlsClientKeyExchGetResp, bytes);
        case WIM_TLS_FINISHED_GET_RESP: return offsetof(WimTlsDataResp, bytes);
        case WIM_TLS_KEYS_GET_RESP: return offsetof(WimTlsKeysGetResp, bytes);
        case WIM_TLS_CONTEXT_RELEASE_RESP:
        case WIM_TLS_SESSNONRESUMABLE_RESP: return 2;
        default: return 0;
    }
}

// Checks that the counts and lengths inside an answer stay within its n bytes. Only bytes 0 and 1
// are tested for here, so n must already be at least ssl_wim_resp_min_length(m[1]) before the
// other fields are read.
bool ssl_wim_resp_check(const std::uint8_t* m, std::uint32_t n) {
    if (n < 2) return false;
    switch (m[1]) {
        // Byte 3 counts rows of 12 bytes after a 4-byte head: 3 rows need 40 bytes.
        case WIM_TLS_CAPABILITY_RESP: return 4u + 12u * m[3] <= n;
        case WIM_TLS_CLIENTKEYEXCH_GET_RESP:
            return offsetof(WimTlsClientKeyExchGetResp, bytes) + Be16(m + offsetof(WimTlsClientKeyExchGetResp, length)) <= n;
        case WIM_TLS_FINISHED_GET_RESP: return offsetof(WimTlsDataResp, bytes) + Be16(m + 4) <= n;
        case WIM_TLS_KEYS_GET_RESP: {
            const std::size_t at = offsetof(WimTlsKeysGetResp, macLength);
            // Each length counts twice, as the key block has a MAC secret, key and IV for either
            // side. With lengths 20, 16 and 8 that makes 88 bytes after the fixed part.
            const std::size_t parts = 2u * (Be16(m + at) + Be16(m + at + 2) + Be16(m + at + 4));
            return offsetof(WimTlsKeysGetResp, bytes) + parts <= n;
        }
        case WIM_CERT_VERIFY_RESP: {
            std::size_t at = WIM_CERT_VERIFY_HEAD_BYTES;
            for (unsigned i = 0; i < m[offsetof(WimCertVerifyResp, blocks)]; ++i) {
                if (at + 4 > n) return false;
                const std::uint16_t id = Be16(m + at);
                const std::uint16_t len = Be16(m + at + 2);
                if (len < 4 || at + len > n) return false;
                // Key and object blocks hold pointers that are read at fixed offsets later, so one
                // too short for its pointer fails the whole answer. Blocks with other ids need
                // only a sound header and length.
                if (id == WIM_CHAIN_BLOCK_KEY && len < WIM_CHAIN_KEY_BLOCK_BYTES) return false;
                if (id == WIM_CHAIN_BLOCK_OBJECT && len < WIM_CHAIN_OBJECT_BLOCK_BYTES) return false;
                at += len;
            }
            return true;
        }
        default: return true;
    }
}

// Frees the objects a certificate answer still refers to, not the message itself. Each pointer is
// cleared once dealt with, so a second call finds nothing to free twice, and what
// SSLServer_conn_save_cert_verify_result has taken over is already null here.
void ssl_wim_cert_verify_resp_release(std::uint8_t* m) {
    const std::uint32_t n = kmf_payload_available(m);
    if (n < WIM_CERT_VERIFY_HEAD_BYTES) return;
    const std::size_t root = offsetof(WimCertVerifyResp, rootReference);
    if (auto* p = GetPtr<std::uint8_t>(m + root)) {
        // The root reference is freed only if the memory manager knows it as one of its blocks;
        // the field is cleared in either case.
        if (os_block_known(p)) os_block_dealloc(p);
        PutPtr(m + root, nullptr);
    }
    std::size_t at = WIM_CERT_VERIFY_HEAD_BYTES;
    for (unsigned i = 0; i < m[offsetof(WimCertVerifyResp, blocks)]; ++i) {
        if (at + 4 > n) return;
        const std::uint16_t id = Be16(m + at);
        const std::uint16_t len = Be16(m + at + 2);
        // A broken length ends the walk, because the start of the next block can no longer be
        // known.
        if (len < 4 || at + len > n) return;
        if (id == WIM_CHAIN_BLOCK_KEY && len >= WIM_CHAIN_KEY_BLOCK_BYTES) {
            auto* key = GetPtr<CryptolibRsaKey>(m + at + 4);
            cryptolib_rsa_key_free(&key);
            PutPtr(m + at + 4, nullptr);
        } else if (id == WIM_CHAIN_BLOCK_OBJECT && len >= WIM_CHAIN_OBJECT_BLOCK_BYTES) {
            auto* cert = GetPtr<CertObject>(m + at + 8);
            if (cert) cert_release(&cert);
            PutPtr(m + at + 8, nullptr);
        }
        at += len;
    }
}

bool SSLServer_conn_save_wim_tls_capability(SslConnection* conn, const std::uint8_t* m) {
    // Only the count starts afresh; the rows are appended to whatever the capabilities list
    // already holds.
    conn->offeredSuites = 0;
    for (unsigned i = 0; i < m[3]; ++i) {
        // Rows are read without a bounds check, so the answer must have passed ssl_wim_resp_check
        // first.
        const std::uint8_t* row = m + 4 + 12 * i;
        auto* e = static_cast<SslCapEntry*>(ssl_record_alloc(sizeof(SslCapEntry)));
        if (!e) {
            conn->lastError = SSL_ERR_NO_MEMORY;
            // The entries added before the failure stay on the list, and offeredSuites counts
            // those among them that are offered.
            return false;
        }
        wap_node_construct(&e->node);
        e->suite = Be16(row + 4);
        e->versions = row[7];
        e->wimSession = Be32(row + 8);
        // A row is a suite to offer only when it names no WIM session and the suite's flag is on.
        // A row with session 5 is still stored, with offered 0, and is not counted.
        e->offered = e->wimSession == 0 && ssl_suite_flag_get(e->suite) ? 1 : 0;
        if (e->offered) ++conn->offeredSuites;
        wap_list_add_tail(&conn->capabilities, &e->node);
    }
    return true;
}

bool SSLServer_conn_save_cert_verify_result(SslConnection* conn, std::uint8_t* m) {
    const std::uint32_t n = kmf_payload_available(m);
    // Stored before the blocks are looked at. A certificate that does not verify does not make
    // this function fail: true means a usable key was found, and certificateStatus says separately
    // what is wrong with the certificate.
    conn->certificateStatus = SSLServer_conn_map_wim_cert_status_to_ssl(m[offsetof(WimCertVerifyResp, result)]);
    bool haveKey = false;
    bool haveCert = false;
    std::size_t at = WIM_CERT_VERIFY_HEAD_BYTES;
    for (unsigned i = 0; i < m[offsetof(WimCertVerifyResp, blocks)]; ++i) {
        if (at + 4 > n) break;
        const std::uint16_t id = Be16(m + at);
        const std::uint16_t len = Be16(m + at + 2);
        if (len < 4 || at + len > n) break;
        if (id == WIM_CHAIN_BLOCK_KEY && len >= WIM_CHAIN_KEY_BLOCK_BYTES) {
            auto* key = GetPtr<CryptolibRsaKey>(m + at + 4);
            // Clearing the field moves the key to the connection; otherwise
            // ssl_wim_cert_verify_resp_release would free a key still in use.
            PutPtr(m + at + 4, nullptr);
            // Any earlier key is freed before it is replaced, so with several key blocks the last
            // one counts, and haveKey follows it too.
            cryptolib_rsa_key_free(&conn->keyExchangeKey);
            conn->keyExchangeKey = key;
            conn->keyExchangeKeySize = cryptolib_rsa_key_size(key);
            haveKey = key && conn->keyExchangeKeySize;
        } else if (id == WIM_CHAIN_BLOCK_OBJECT && len >= WIM_CHAIN_OBJECT_BLOCK_BYTES) {
            // Only the first certificate is kept, and only if there is a session. The others stay
            // in the message, whose release frees them.
            if (!haveCert && conn->session) {
                SslCertificateRecord& r = conn->session->certificate;
                if (r.certificate) {
                    auto* old = static_cast<CertObject*>(r.certificate);
                    cert_release(&old);
                }
                std::memcpy(r.bytes, m + at, sizeof r.bytes);
                // The saved header came from the WIM's block, so its length is rewritten to the
                // size of the SSL certificate sub-block.
                Put16(r.bytes + 2, sizeof(SSL_SubBlockCertificate));
                r.certificate = GetPtr<CertObject>(m + at + 8);
                PutPtr(m + at + 8, nullptr);
                haveCert = true;
            }
        } else {
            // Reached by a block that is neither a key nor an object, even though
            // ssl_wim_resp_check lets unknown ids pass.
            conn->lastError = SSL_ERR_INTERNAL;
            return false;
        }
        at += len;
    }
    // A missing key ends the handshake, since there is nothing to encrypt the key exchange with. A
    // missing certificate is not an error here; ssl_conn_server_cert_fill fails later if one is
    // needed.
    if (!haveKey) {
        conn->lastError = SSL_ERR_HANDSHAKE_FAILURE;
        return false;
    }
    return true;
}

std::uint8_t ssl_wim_context_resp_context(const std::uint8_t* m) { return m[2]; }
// Reads bytes 4 to 7, which is why the minimum length of this answer is 8.
std::uint32_t ssl_wim_sess_set_resp_session(const std::uint8_t* m) { return Be32(m + 4); }
const std::uint8_t* ssl_wim_random_resp_random(const std::uint8_t* m) { return m + 4; }

const std::uint8_t* ssl_wim_clientkeyexch_resp_data(const std::uint8_t* m, std::uint16_t* length) {
    *length = Be16(m + offsetof(WimTlsClientKeyExchGetResp, length));
    // Points into the message, so the data lasts only as long as the message does. The length has
    // not been compared with the payload here; ssl_wim_resp_check does that.
    return m + offsetof(WimTlsClientKeyExchGetResp, bytes);
}

const std::uint8_t* ssl_wim_finished_resp_data(const std::uint8_t* m, std::uint16_t* length) {
    *length = Be16(m + 4);
    return m + offsetof(WimTlsDataResp, bytes);
}

void* ssl_wim_clientkeyexch_resp_pin_reference(const std::uint8_t* m) {
    // Only looks at the reference; the field keeps it, unlike in the PIN notification, which takes
    // it out of the answer.
    return GetPtr<void>(m + offsetof(WimTlsClientKeyExchGetResp, pointer));
}

// ---- Mappings ----

std::uint8_t SSLServer_conn_map_wim_cert_status_to_ssl(std::uint8_t s) {
    // The results are the SSL_CERT_STATUS values: 28 becomes 4, expired, and 8 becomes 6,
    // untrusted. Only 0 gives 0; a code not listed becomes 5, other, so an unknown failure is
    // never shown as valid.
    switch (s) {
        case 0: return 0;
        case 8: return 6;
        case 15: return 1;
        case 21: return 8;
        case 28: return 4;
        case 29: return 7;
        case 30: return 2;
        case 32: return 3;
        default: return 5;
    }
}

// Only 0 maps to success and an unlisted code becomes 1. The results 80 and 81 are the header's
// 0x50 and 0x51: WIM status 2 is a wrong PIN, 3 a blocked one.
std::uint8_t SSLServer_conn_map_wim_status_to_ssl(std::uint8_t s) {
    switch (s) {
        case 0: return 0;
        case 2: return 80;
        case 3: return 81;
        case 4: return 82;
        case 5: return 83;
        case 6: return 84;
        case 7: return 85;
        case 8: return 86;
        case 10: return 87;
        case 12: return 2;
        case 14: return 88;
        case 16: return 89;
        case 31: return 97;
        case 33: return 7;
        case 255: return 98;
        default: return 1;
    }
}

// ---- Sub-blocks ----

void ssl_conn_security_info_fill(const SslConnection* conn, std::uint8_t* out) {
    // A session whose suite is still 0 does not count; the connection's suite is used then. Byte
    // 19 of the block is not written below, so out should be zeroed memory, as it is from Alloc.
    const std::uint16_t suite = conn->session && conn->session->suite ? conn->session->suite : conn->suite;
    Head(out, SSL_SB_SECURITY_INFO, SSL_SB_SECURITY_INFO_BYTES);
    out[SSL_SECINFO_BULK_CIPHER] = ssl_suite_bulk_cipher(suite);
    out[SSL_SECINFO_MAC_ALGORITHM] = ssl_suite_mac_alg(suite);
    out[SSL_SECINFO_KX_KIND] = ssl_suite_kx_kind(suite);
    out[SSL_SECINFO_KX_CLASS] = ssl_suite_kx_class(suite);
    Put16(out + SSL_SUBBLOCK_KEY_BYTES, ssl_suite_key_len(suite));
    Put16(out + SSL_SECINFO_MAC_LENGTH, ssl_suite_mac_len(suite));
    // A resumed handshake receives no new key, so the size comes from the session that first
    // negotiated it.
    const std::uint32_t kx = (conn->flags & SSL_CONN_RESUMED) && conn->session ? conn->session->keyExchangeKeySize
                                                                               : conn->keyExchangeKeySize;
    Put16(out + SSL_SUBBLOCK_MODULUS_BYTES, kx & 0xFFFF);
    out[14] = 0;
    out[SSL_SECINFO_CERT_FLAG] = conn->certificateStatus != 0 ? 1 : 0;
    Put16(out + SSL_SUBBLOCK_CIPHER_SUITE, suite);
    out[SSL_SUBBLOCK_LEVEL] = conn->certificateStatus;
}

bool ssl_conn_server_cert_fill(SslConnection* conn, std::uint8_t* out) {
    CertObject* ref = nullptr;
    // The message gets a reference of its own, so the receiver can release it while the session
    // keeps its certificate. On failure nothing has been written to out.
    if (!conn->session || !conn->session->certificate.certificate ||
        cert_add_ref(static_cast<CertObject*>(conn->session->certificate.certificate), &ref) != CERT_OK || !ref) {
        conn->lastError = SSL_ERR_INTERNAL;
        return false;
    }
    // Copies the 8 saved bytes, then Head overwrites the first four; bytes 4 to 7 are what
    // survives of the saved block.
    std::memcpy(out, conn->session->certificate.bytes, 8);
    Head(out, SSL_SB_SERVER_CERT, sizeof(SSL_SubBlockCertificate));
    PutPtr(out + offsetof(SSL_SubBlockCertificate, certificate), ref);
    return true;
}

std::uint8_t* ssl_conn_handshake_resp_ok_build(SslConnection* conn, std::uint8_t status) {
    constexpr std::size_t certAt = SSL_HANDSHAKE_RESP_SECINFO_AT + SSL_SB_SECURITY_INFO_BYTES;
    constexpr std::size_t pinAt = certAt + sizeof(SSL_SubBlockCertificate);
    constexpr std::size_t size = pinAt + sizeof(SSL_SubBlockPinInfo);
    // Ties the offsets added up here to the header's constants, so a change in the size of a
    // sub-block stops the build.
    static_assert(certAt == SSL_HANDSHAKE_RESP_CERT_AT && pinAt == SSL_HANDSHAKE_RESP_PIN_AT &&
                  size == SSL_HANDSHAKE_RESP_OK_BYTES);
    std::uint8_t* m = Alloc(size);
    if (!m) {
        conn->lastError = SSL_ERR_NO_MEMORY;
        return nullptr;
    }
    m[0] = conn->handshakeTransaction;
    m[1] = SSL_HANDSHAKE_RESP;
    m[2] = conn->socket;
    m[3] = status;
    m[7] = 3;
    ssl_conn_security_info_fill(conn, m + SSL_HANDSHAKE_RESP_SECINFO_AT);
    // The last step that can fail. Once the certificate reference is in the message nothing below
    // returns early, so the reference cannot be lost.
    if (!ssl_conn_server_cert_fill(conn, m + certAt)) {
        CM_KMFMes_Free(m);
        return nullptr;
    }
    // The PIN block is present even though no PIN is wanted, with context 0 and a null reference,
    // so the answer has the same three blocks and size each time.
    Head(m + pinAt, SSL_SB_PIN_INFO, sizeof(SSL_SubBlockPinInfo));
    PutPtr(m + pinAt + offsetof(SSL_SubBlockPinInfo, pinReference), nullptr);
    return m;
}

// ---- User interaction ----

bool SSLServer_conn_ssl_user_interaction_needed_ntf(SslConnection* conn, std::uint8_t kind, std::uint8_t* wim_resp) {
    std::uint8_t* m = nullptr;
    switch (kind) {
        case SSL_UI_KIND_CERTIFICATE: {
            // An allocation failure leaves m null and breaks out to the common test after the
            // switch.
            m = Alloc(SSL_UI_NTF_CERTIFICATE_BYTES);
            if (!m) break;
            m[7] = 2;
            ssl_conn_security_info_fill(conn, m + SSL_UI_HEADER_BYTES);
            // The fill has set lastError itself, so only the message is freed here.
            if (!ssl_conn_server_cert_fill(conn, m + SSL_UI_NTF_CERT_AT)) {
                CM_KMFMes_Free(m);
                return false;
            }
            break;
        }
        case SSL_UI_KIND_PIN: {
            m = Alloc(SSL_UI_NTF_PIN_BYTES);
            if (!m) break;
            m[7] = 1;
            std::uint8_t* b = m + SSL_UI_HEADER_BYTES;
            Head(b, SSL_SB_PIN_INFO, sizeof(SSL_SubBlockPinInfo));
            b[offsetof(SSL_SubBlockPinInfo, context)] = conn->wimContext;
            void* ref = nullptr;
            if (wim_resp && kmf_payload_available(wim_resp) >= offsetof(WimTlsClientKeyExchGetResp, length)) {
                const std::size_t at = offsetof(WimTlsClientKeyExchGetResp, pointer);
                ref = GetPtr<void>(wim_resp + at);
                // The PIN reference moves from the WIM's answer into the notification. Clearing
                // the source leaves it with one owner, so whoever frees the answer later does not
                // free it as well.
                PutPtr(wim_resp + at, nullptr);
            }
            PutPtr(b + offsetof(SSL_SubBlockPinInfo, pinReference), ref);
            break;
        }
        default:
            ssl_trace_line("Internal error: wrong case value");
            conn->lastError = SSL_ERR_INTERNAL;
            return false;
    }
    if (!m) {
        conn->lastError = SSL_ERR_INTERNAL;
        return false;
    }
    // The notification starts the exchange and uses transaction 0; the report after the answer
    // carries interactionTransaction instead.
    m[0] = 0;
    m[1] = SSL_USER_INTERACTION_NEEDED_NTF;
    m[2] = conn->socket;
    m[3] = kind;
    ssl_ui_port.send_to_address(conn->userInteraction, Server(), SSL_RESOURCE, m);
    return true;
}

void SSLServer_conn_ssl_user_interaction_result_resp(SslConnection* conn) {
    // The lookup hands back a reference that has to be given up, so each path after the null test
    // ends in the CL_RELEASE below. With no object at that address there is nobody to tell, and
    // nothing is sent.
    void* object = ssl_ui_port.object_by_address(conn->userInteraction);
    if (!object) return;
    std::uint8_t* m = Alloc(4);
    // Without a buffer the report is left out, but the object is still released.
    if (m) {
        m[0] = conn->interactionTransaction;
        m[1] = SSL_USER_INTERACTION_RESULT_RESP;
        m[2] = conn->socket;
        m[3] = SSLServer_conn_map_wim_status_to_ssl(conn->lastWimStatus);
        ConnLayer_SendWithResource(object, Server(), SSL_RESOURCE, m);
    }
    ooc_send0(object, CL_RELEASE);
}

// Accepts an answer without a PIN: 8 bytes with a count of 0 pass. Whether a PIN was due is not
// decided here.
bool ssl_ui_result_req_check(const std::uint8_t* m, std::uint32_t n) {
    if (n < SSL_UI_ANSWER_BYTES) return false;
    std::uint32_t at = SSL_UI_ANSWER_BYTES;
    for (unsigned i = 0; i < m[7]; ++i) {
        if (at + 4 > n) return false;
        const std::uint16_t len = Be16(m + at + 2);
        if (len < 4 || at + len > n) return false;
        if (Be16(m + at) == SSL_SB_PIN) {
            // The block must hold its 12-byte head before the digit count at offset 5 is read.
            if (len < SSL_UI_PIN_BLOCK_HEAD) return false;
            // The digits must fit in their own block, not just in the message. Four digits need a
            // block length of at least 16; a count of 5 in such a block is refused.
            if (SSL_UI_PIN_BLOCK_HEAD + m[at + (SSL_UI_PIN_LENGTH_AT - SSL_UI_ANSWER_BYTES)] > len) return false;
        }
        at += len;
    }
    return true;
}

std::uint8_t ssl_ui_result_req_answer(const std::uint8_t* m) { return m[3]; }

const std::uint8_t* ssl_ui_result_req_pin(const std::uint8_t* m, std::uint8_t* count) {
    *count = 0;
    const std::uint8_t* b = PinBlock(m);
    // PinBlock vouches only for a 4-byte header and for the block lying within the message, so the
    // 12-byte head and the digit count are tested again here.
    if (!b || Be16(b + 2) < SSL_UI_PIN_BLOCK_HEAD) return nullptr;
    const std::uint8_t c = b[SSL_UI_PIN_LENGTH_AT - SSL_UI_ANSWER_BYTES];
    if (SSL_UI_PIN_BLOCK_HEAD + c > Be16(b + 2)) return nullptr;
    *count = c;
    // An empty PIN gives a non-null pointer with a count of 0, while a missing or malformed block
    // gives null.
    return b + SSL_UI_PIN_BLOCK_HEAD;
}

void ssl_ui_result_req_release(std::uint8_t* m) {
    // The PIN digits of every PIN sub-block are wiped.
    const std::uint32_t n = kmf_payload_available(m);
    if (n < SSL_UI_ANSWER_BYTES) return;
    std::uint32_t at = SSL_UI_ANSWER_BYTES;
    for (unsigned i = 0; i < m[7]; ++i) {
        if (at + 4 > n) return;
        const std::uint16_t len = Be16(m + at + 2);
        if (len < 4 || at + len > n) return;
        // Wipes everything after the 12-byte head rather than just the counted digits: a block of
        // length 20 with a count of 4 has all 8 bytes cleared. A block of exactly 12 has no digits
        // to wipe.
        if (Be16(m + at) == SSL_SB_PIN && len > SSL_UI_PIN_BLOCK_HEAD) {
            ::explicit_bzero(m + at + SSL_UI_PIN_BLOCK_HEAD, len - SSL_UI_PIN_BLOCK_HEAD);
        }
        at += len;
    }
}
