/*
 * Builds the handshake and alert messages that an SSL 3.0 or TLS 1.0 client sends, and unpacks and
 * checks those the server sends back. SslConnection holds the shared state: a make function leaves
 * its finished message in conn->outgoing, and a process function copies what it needs out of the
 * event into the connection. The order of calls matters, because the ServerHello sets the suite,
 * version and server random that the checks of the later messages read. Key exchange and Finished
 * bodies, and the block of record keys, come ready-made from WIM responses. The last function cuts
 * that key block up and routes the pieces as events to the record sender and the record processor.
 */
#include "ssl_hs_msgs.h"

#include <cstring>

#include "cryptolib.h"
#include "os_mem.h"
#include "ssl_bytes.h"
#include "ssl_cipher.h"
#include "ssl_events.h"
#include "ssl_rec_keys.h"
#include "ssl_rec_send.h"
#include "ssl_rec_process.h"
#include "wim_msg.h"

namespace {

constexpr std::uint8_t kModuleTrace = SSL_TRACE_MACHINE;

// Stores the error on the connection and also returns it, so a caller can leave with one return
// statement while lastError matches the status returned.
std::uint8_t Fail(SslConnection* conn, std::uint8_t error) {
    conn->lastError = error;
    return error;
}

// Clears an error left by an earlier step; without this a successful call would leave the old code
// in lastError.
std::uint8_t Pass(SslConnection* conn) {
    conn->lastError = 0;
    return 0;
}

// The socket is passed along with the text to fill a %d in it.
void Trace(SslConnection* conn, const char* format) { ssl_trace_line(format, conn->socket); }

using ssl_bytes::Be16;
using ssl_bytes::Be24;
using ssl_bytes::Put16;
using ssl_bytes::Put24;

// Does not wait for memory, so null is a normal outcome. Length 0 gives null as well, which is why
// callers with a length that may be 0 test the length together with the pointer before they report
// SSL_ERR_NO_MEMORY.
std::uint8_t* Alloc(std::uint32_t length) {
    if (length == 0) return nullptr;
    return static_cast<std::uint8_t*>(os_block_alloc_no_wait(length));
}

// Takes the address of the pointer so that it can be set to null; a second call on the same field
// then does nothing.
void Free(std::uint8_t** p) {
    if (*p) os_block_dealloc(*p);
    *p = nullptr;
}

// A copy in a phone memory block; null for an empty one or without memory.
std::uint8_t* Copy(const std::uint8_t* data, std::uint32_t length) {
    std::uint8_t* copy = Alloc(length);
    if (copy) std::memcpy(copy, data, length);
    return copy;
}

// The outgoing buffer of `length` bytes, the old one freed.
std::uint8_t* NewOutgoing(SslConnection* conn, std::uint32_t length) {
    // The old message goes before the new block is requested, so pointers into the earlier
    // outgoing data are dead after this call, even if it fails. On failure the connection is left
    // with null data and length 0, not with a stale message.
    Free(&conn->outgoing.data);
    conn->outgoing.length = 0;
    conn->outgoing.data = Alloc(length);
    if (conn->outgoing.data) conn->outgoing.length = length;
    return conn->outgoing.data;
}

// The message of an SSL_HS_MSG_RECV_RESP (or of the record content of an
// alert); false when the event carries none.
bool MessageOf(const WapEvent* event, const std::uint8_t** data, std::uint32_t* length) {
    *data = nullptr;
    *length = 0;
    // Both outputs are set before any return, so callers can ignore the bool and test only the
    // data pointer. The pointer refers to the event's own data, so whatever must outlive the event
    // has to be copied.
    if (!event || !event->data) return false;
    if (event->id == SSL_HS_MSG_RECV_RESP) {
        const auto* r = static_cast<const SslHsMsgRecvResp*>(event->data);
        *data = r->data;
        *length = r->data ? r->length : 0;
        // True only says that the event is of the right kind: its data may still be null, and then
        // the length is 0 too.
        return true;
    }
    if (event->id == SSL_RP_ALERT_IND) {
        const auto* r = static_cast<const SslRpContentInd*>(event->data);
        *data = r->data;
        *length = r->data ? r->length : 0;
        return true;
    }
    return false;
}

void TraceMessage(const char* name, const std::uint8_t* bytes, std::uint32_t length) {
    wap_trace_bytes(8, name, bytes, static_cast<long>(length), "%02x ");
}

}  // namespace

// ---- Messages the client sends ----

std::uint8_t SSLServer_conn_make_client_hello_msg(SslConnection* conn) {
    // The size is worked out first and the fields are then written in exactly that size. The 39
    // fixed body bytes are 2 for the version, 32 for the random, 1 for the id length, 2 for the
    // length of the suite list and 2 for the compression list. With no session id and 3 offered
    // suites the body is 45 bytes and the whole message 49.
    WapTraceScope scope(kModuleTrace, "SSLServer_conn_make_client_hello_msg");
    Trace(conn, "SSL_Srv: %d Connection Sending Client hello");
    if (!conn->clientRandom) return Fail(conn, SSL_ERR_INTERNAL);
    std::uint32_t idLength = 0;
    const std::uint8_t* id = nullptr;
    // A session that has an id asks the server to resume it. Without one the id length is written
    // as 0, which asks for a full handshake.
    if (conn->session && conn->session->sessionId && conn->session->sessionIdLength) {
        idLength = conn->session->sessionIdLength;
        id = conn->session->sessionId;
        // The protocol allows at most 32 bytes for a session id; process_server_hello_msg applies
        // the same limit to the server's.
        if (idLength > 32) return Fail(conn, SSL_ERR_INTERNAL);
    }
    std::uint32_t offered = 0;
    // This count fixes the buffer size, so it must use the same test as the loop that writes the
    // suites below. If the two differed, the message would overrun its buffer or carry a wrong
    // length. The cast relies on the list node being at the start of SslCapEntry.
    for (WapNode* n = conn->capabilities.head; n; n = n->next)
        if (reinterpret_cast<SslCapEntry*>(n)->offered) ++offered;
    const std::uint32_t body = idLength + 2 * offered + 39;
    std::uint8_t* m = NewOutgoing(conn, body + 4);
    if (!m) return Fail(conn, SSL_ERR_NO_MEMORY);
    m[0] = SSL_HS_CLIENT_HELLO;
    Put24(m + 1, body);
    // Version bytes 3 and 1 stand for TLS 1.0, the highest version the client offers. The server
    // may answer with SSL 3.0 if the chosen suite's entry permits it.
    m[4] = 3;
    m[5] = 1;
    std::memcpy(m + 6, conn->clientRandom, 32);
    std::uint8_t* p = m + 38;
    *p++ = static_cast<std::uint8_t>(idLength);
    if (idLength) std::memcpy(p, id, idLength);
    p += idLength;
    // This length is in bytes, not in suites, hence the doubling: 3 suites give 6.
    Put16(p, static_cast<std::uint16_t>(2 * offered));
    p += 2;
    for (WapNode* n = conn->capabilities.head; n; n = n->next) {
        const auto* entry = reinterpret_cast<SslCapEntry*>(n);
        if (!entry->offered) continue;
        Put16(p, entry->suite);
        p += 2;
    }
    *p++ = 1;
    *p++ = 0;
    TraceMessage("client_hello", m, conn->outgoing.length);
    return Pass(conn);
}

std::uint8_t SSLServer_conn_make_certificate_msg(SslConnection* conn) {
    WapTraceScope scope(kModuleTrace, "SSLServer_conn_make_certificate_msg");
    Trace(conn, "SSL_Srv: %d Connection Sending Certificate");
    // The client has no certificate of its own: the list is empty.
    std::uint8_t* m = NewOutgoing(conn, 7);
    if (!m) return Fail(conn, SSL_ERR_NO_MEMORY);
    m[0] = SSL_HS_CERTIFICATE;
    // The body is just the 3-byte length of the certificate list, and that length is 0, so the
    // message takes 4 + 3 = 7 bytes.
    Put24(m + 1, 3);
    Put24(m + 4, 0);
    conn->clientCertificatesLength = 0;
    TraceMessage("certificate", m, 7);
    return Pass(conn);
}

namespace {

// A message of `type` whose n-byte body the WIM made, as the outgoing one;
// only its header is traced (the body is secret).
std::uint8_t MessageOfWim(SslConnection* conn, std::uint8_t type, std::uint16_t n, const std::uint8_t* body,
                          const char* trace) {
    std::uint8_t* m = NewOutgoing(conn, 4u + n);
    if (!m) return Fail(conn, SSL_ERR_NO_MEMORY);
    m[0] = type;
    // The handshake length field has 3 bytes but n has only 16 bits, so the top byte is always 0
    // and the other two hold n.
    m[1] = 0;
    Put16(m + 2, n);
    if (n) std::memcpy(m + 4, body, n);
    TraceMessage(trace, m, 4);
    return Pass(conn);
}

}  // namespace

// The WIM stores its lengths big-endian, so resp->length must go through wim_be16 before it is
// used as a number.
std::uint8_t SSLServer_conn_make_client_key_exchange_msg(SslConnection* conn, const WimTlsClientKeyExchGetResp* resp) {
    WapTraceScope scope(kModuleTrace, "SSLServer_conn_make_client_key_exchange_msg");
    Trace(conn, "SSL_Srv: %d Connection Sending ClientKeyExchange");
    if (!resp) return Fail(conn, SSL_ERR_INTERNAL);
    return MessageOfWim(conn, SSL_HS_CLIENT_KEY_EXCHANGE, wim_be16(resp->length), resp->bytes,
                        "client_key_exchange header");
}

std::uint8_t SSLServer_conn_make_finished_msg(SslConnection* conn, const WimTlsDataResp* resp) {
    WapTraceScope scope(kModuleTrace, "SSLServer_conn_make_finished_msg");
    Trace(conn, "SSL_Srv: %d Connection Sending Finished");
    if (!resp) return Fail(conn, SSL_ERR_INTERNAL);
    return MessageOfWim(conn, SSL_HS_FINISHED, wim_be16(resp->length), resp->bytes, "finished header");
}

// ---- Messages of the server ----

SslCapEntry* SSLServer_conn_find_capab_by_cipher_suite(SslConnection* conn, std::uint16_t suite) {
    // Entries that were not offered are skipped, so a server that picks a suite the client knows
    // but did not propose is treated like one that picks an unknown suite.
    for (WapNode* n = conn->capabilities.head; n; n = n->next) {
        auto* entry = reinterpret_cast<SslCapEntry*>(n);
        if (entry->suite == suite && entry->offered) return entry;
    }
    return nullptr;
}

// Everything is checked and both buffers are obtained before the connection is changed. A rejected
// message therefore leaves the earlier random, session id, suite and version in place. Bytes after
// the compression method are ignored.
std::uint8_t SSLServer_conn_process_server_hello_msg(SslConnection* conn, const WapEvent* event) {
    WapTraceScope scope(kModuleTrace, "SSLServer_conn_process_server_hello_msg");
    Trace(conn, "SSL_Srv: %d Connection received Server Hello message");
    const std::uint8_t* m;
    std::uint32_t length;
    MessageOf(event, &m, &length);
    // 39 bytes reach up to and including the id length at m[38]: 4 for the header, 2 for the
    // version, 32 for the random and 1 for the length itself. With a 32-byte id the second check
    // then asks for 39 + 32 + 3 = 74.
    if (!m || length < 39) {
        Trace(conn, "SSL_Srv: %d Handshake message boundary error");
        return Fail(conn, SSL_ERR_ILLEGAL_PARAMETER);
    }
    const std::uint16_t version = Be16(m + 4);
    const std::uint8_t* random = m + 6;
    const std::uint8_t idLength = m[38];
    if (idLength > 32) {
        Trace(conn, "SSL_Srv: %d Session ID length too long");
        return Fail(conn, SSL_ERR_HANDSHAKE_FAILURE);
    }
    // The id, then the suite and the compression method.
    if (length < 39u + idLength + 3u) {
        Trace(conn, "SSL_Srv: %d Handshake message boundary error");
        return Fail(conn, SSL_ERR_ILLEGAL_PARAMETER);
    }
    const std::uint8_t* id = m + 39;
    const std::uint16_t suite = Be16(id + idLength);
    const std::uint8_t compression = id[idLength + 2];
    const SslCapEntry* entry = SSLServer_conn_find_capab_by_cipher_suite(conn, suite);
    // The version must be one that the entry of this very suite permits, so a version accepted for
    // one suite may be refused for another. An unknown suite has no entry and fails here too.
    const bool versionFits = entry && ((version == SSL_PROTOCOL_TLS10 && (entry->versions & SSL_CAP_TLS10)) ||
                                       (version == SSL_PROTOCOL_SSL30 && (entry->versions & SSL_CAP_SSL30)));
    if (!versionFits) return Fail(conn, SSL_ERR_HANDSHAKE_FAILURE);
    if (compression != 0) {
        Trace(conn, "SSL_Srv: %d Unsupported compression method");
        return Fail(conn, SSL_ERR_HANDSHAKE_FAILURE);
    }
    // A buffer from an earlier hello is used again. The clean-up below therefore frees
    // serverRandom only if it was allocated here; otherwise the connection would keep a pointer to
    // a freed block.
    std::uint8_t* serverRandom = conn->serverRandom ? conn->serverRandom : Alloc(32);
    std::uint8_t* sessionId = idLength ? Copy(id, idLength) : nullptr;
    if (!serverRandom || (idLength && !sessionId)) {
        if (serverRandom != conn->serverRandom) Free(&serverRandom);
        Free(&sessionId);
        return Fail(conn, SSL_ERR_NO_MEMORY);
    }
    std::memcpy(serverRandom, random, 32);
    conn->serverRandom = serverRandom;
    Free(&conn->sessionId);
    conn->sessionId = sessionId;
    conn->sessionIdLength = idLength;
    conn->version = version;
    conn->suite = suite;
    conn->compression = compression;
    return Pass(conn);
}

// For a resumed session the server must keep the suite, version and compression of the original
// one. Call it after process_server_hello_msg, which sets the connection's side of the comparison.
std::uint8_t SSLServer_conn_check_abbrev_handshake_params(SslConnection* conn) {
    const SslSession* s = conn->session;
    if (!s || s->suite != conn->suite || s->version != conn->version || s->compression != conn->compression)
        return Fail(conn, SSL_ERR_HANDSHAKE_FAILURE);
    return Pass(conn);
}

std::uint8_t SSLServer_conn_process_certificate_msg(SslConnection* conn, const WapEvent* event) {
    WapTraceScope scope(kModuleTrace, "SSLServer_conn_process_certificate_msg");
    Trace(conn, "SSL_Srv: %d Connection received certificate");
    const std::uint8_t* m;
    std::uint32_t length;
    MessageOf(event, &m, &length);
    if (!m || length < 7) {
        Trace(conn, "SSL_Srv: %d Handshake message boundary error");
        return Fail(conn, SSL_ERR_ILLEGAL_PARAMETER);
    }
    const std::uint32_t listLength = Be24(m + 4);
    // length is at least 7 here, so the subtraction cannot wrap. An empty list is refused; in a
    // 107-byte message the list may have at most 100 bytes.
    if (listLength == 0 || listLength > length - 7) {
        Trace(conn, "SSL_Srv: %d Handshake message boundary error");
        return Fail(conn, SSL_ERR_ILLEGAL_PARAMETER);
    }
    std::uint8_t* list = Copy(m + 7, listLength);
    if (!list) return Fail(conn, SSL_ERR_NO_MEMORY);
    // The old list is freed only once the copy exists, so running out of memory keeps the previous
    // certificates. The stored list starts at the first certificate entry, without the 3-byte
    // total length.
    Free(&conn->serverCertificates.data);
    conn->serverCertificates.data = list;
    conn->serverCertificates.length = listLength;
    return Pass(conn);
}

std::uint8_t SSLServer_conn_process_cert_req_msg(SslConnection* conn, const WapEvent* event) {
    WapTraceScope scope(kModuleTrace, "SSLServer_conn_process_cert_req_msg");
    Trace(conn, "SSL_Srv: %d Connection received certificate request");
    const std::uint8_t* m;
    std::uint32_t length;
    MessageOf(event, &m, &length);
    // The order of the tests matters: length < 5 ends the condition before m[4] is read and before
    // length - 5 could wrap below zero.
    if (!m || length < 5 || m[4] > length - 5) {
        Trace(conn, "SSL_Srv: %d Handshake message boundary error");
        return Fail(conn, SSL_ERR_ILLEGAL_PARAMETER);
    }
    const std::uint8_t count = m[4];
    std::uint8_t* types = nullptr;
    std::uint8_t* names = nullptr;
    std::uint16_t namesLength = 0;
    bool rsaSign = false;
    if (count > 0) {
        // With 2 certificate types, at is 7: the types are at m[5] and m[6], the length of the
        // names at m[7] and m[8], and the names start at m[9].
        const std::uint32_t at = 5u + count;  // the names' length
        if (length < at + 2 || Be16(m + at) > length - at - 2) {
            Trace(conn, "SSL_Srv: %d Handshake message boundary error");
            return Fail(conn, SSL_ERR_ILLEGAL_PARAMETER);
        }
        namesLength = Be16(m + at);
        types = Copy(m + 5, count);
        names = namesLength ? Copy(m + at + 2, namesLength) : nullptr;
        if (!types || (namesLength && !names)) {
            Free(&types);
            Free(&names);
            return Fail(conn, SSL_ERR_NO_MEMORY);
        }
        for (std::uint8_t i = 0; i < count; ++i)
            if (types[i] == 1) rsaSign = true;
    }
    // A request with count 0 also gets here, with null pointers and zero lengths, and so clears
    // what an earlier request left behind.
    Free(&conn->certificateTypes);
    Free(&conn->distinguishedNames);
    conn->certificateTypes = types;
    conn->certificateTypeCount = count;
    conn->distinguishedNames = names;
    conn->distinguishedNamesLength = namesLength;
    conn->certRequestRsaSign = rsaSign ? 1 : 0;
    return Pass(conn);
}

// ---- ServerKeyExchange ----

void SSLServer_conn_free_ske_params(SslSkeParams* params) {
    Free(&params->modulus);
    Free(&params->exponent);
    *params = SslSkeParams{};
}

// On success params owns copies of the modulus and the exponent, but params->params and
// params->signature point into the message. The message must therefore outlive params, and
// free_ske_params must be called to release the two copies.
std::uint8_t SSLServer_conn_get_ske_params(SslConnection* conn, const std::uint8_t* message, std::uint32_t length,
                                           SslSkeParams* params) {
    *params = SslSkeParams{};
    const std::uint8_t* end = message + length;
    const std::uint8_t* p = message + 4;
    // Shared exit for malformed input. It also resets params, so a caller does not see the
    // pointers into the message that may already have been set.
    auto boundary = [&]() {
        Trace(conn, "SSL_Srv: %d Handshake message boundary error");
        SSLServer_conn_free_ske_params(params);
        return Fail(conn, SSL_ERR_ILLEGAL_PARAMETER);
    };
    if (length < 4 || end - p < 2) return boundary();
    const std::uint16_t modulusLength = Be16(p);
    p += 2;
    // Each length is compared with the bytes still left before p moves past the field, so p cannot
    // go beyond end.
    if (end - p < modulusLength) return boundary();
    const std::uint8_t* modulus = p;
    p += modulusLength;
    if (end - p < 2) return boundary();
    const std::uint16_t exponentLength = Be16(p);
    p += 2;
    if (end - p < exponentLength) return boundary();
    const std::uint8_t* exponent = p;
    p += exponentLength;
    if (end - p < 36) return boundary();
    params->params = message + 4;
    // The signed part includes both length fields: a 64-byte modulus and a 3-byte exponent give 2
    // + 64 + 2 + 3 = 71 bytes.
    params->paramsLength = static_cast<std::uint16_t>(p - (message + 4));
    // The signature: a 2-byte length, then the signature block.
    if (end - p >= 2 && Be16(p) <= end - p - 2) {
        params->signatureLength = Be16(p);
        params->signature = p + 2;
    } else {
        return boundary();
    }
    params->modulus = Copy(modulus, modulusLength);
    params->exponent = Copy(exponent, exponentLength);
    params->modulusLength = modulusLength;
    params->exponentLength = exponentLength;
    // A zero length gives a null copy without any memory shortage, so only null together with a
    // nonzero length counts as an error.
    if ((modulusLength && !params->modulus) || (exponentLength && !params->exponent)) {
        SSLServer_conn_free_ske_params(params);
        return Fail(conn, SSL_ERR_NO_MEMORY);
    }
    return Pass(conn);
}

// Hashes the client random, the server random and the signed parameters, once with MD5 and once
// with SHA-1, and compares the result with what the server's signature decrypts to. Including both
// randoms ties the signature to this handshake, so an old one cannot be reused.
std::uint8_t SSLServer_conn_verify_ske_signature(SslConnection* conn, const SslSkeParams* params) {
    if (!conn->clientRandom || !conn->serverRandom) return Fail(conn, SSL_ERR_INTERNAL);
    std::uint8_t expected[36];
    std::uint16_t got = 0;
    const std::uint8_t algorithms[2] = {CRYPTOLIB_MD5, CRYPTOLIB_SHA1};
    std::uint8_t* out = expected;
    // The two digests are written one after the other: MD5 fills bytes 0 to 15, then out moves on
    // by 16 and SHA-1 fills bytes 16 to 35. The signature holds them in the same order, so the
    // algorithms must not be swapped.
    for (std::uint8_t algorithm : algorithms) {
        CryptolibHash* hash = cryptolib_hash_new(algorithm);
        const bool ok = hash && cryptolib_hash_update(hash, conn->clientRandom, 32) &&
                        cryptolib_hash_update(hash, conn->serverRandom, 32) &&
                        cryptolib_hash_update(hash, params->params, params->paramsLength) &&
                        cryptolib_hash_final(hash, out, &got) != 0;
        cryptolib_hash_free(&hash);
        if (!ok) return Fail(conn, SSL_ERR_INTERNAL);
        out += got;
    }
    const std::uint16_t keySize = cryptolib_rsa_key_size(conn->keyExchangeKey);
    if (keySize == 0) return Fail(conn, SSL_ERR_INTERNAL);
    // An RSA signature is as long as the key's modulus, so any other length is refused before the
    // decryption is tried.
    if (params->signatureLength != keySize) return Fail(conn, SSL_ERR_DECRYPT);
    std::uint8_t* recovered = Alloc(keySize);
    if (!recovered) return Fail(conn, SSL_ERR_NO_MEMORY);
    std::uint16_t recoveredLength = keySize;
    const std::int16_t r = cryptolib_rsa_public_decrypt(conn->keyExchangeKey, params->signature,
                                                        params->signatureLength, recovered, &recoveredLength);
    // The error is kept in a variable so that the recovered block is freed on every path. A
    // failing library call gives SSL_ERR_INTERNAL, while a wrong length or digest gives
    // SSL_ERR_DECRYPT.
    std::uint8_t error = 0;
    if (r < 0)
        error = SSL_ERR_INTERNAL;
    else if (recoveredLength != 36 || std::memcmp(recovered, expected, 36) != 0)
        error = SSL_ERR_DECRYPT;
    Free(&recovered);
    return error ? Fail(conn, error) : Pass(conn);
}

std::uint8_t SSLServer_conn_generate_key_exchange_key_from_ske(SslConnection* conn, const SslSkeParams* params) {
    CryptolibRsaKey* key = nullptr;
    if (cryptolib_rsa_key_from_modulus(&key, params->modulus, params->modulusLength, params->exponent,
                                       params->exponentLength) != CRYPTOLIB_OK ||
        !key) {
        cryptolib_rsa_key_free(&key);
        return Fail(conn, SSL_ERR_INTERNAL);
    }
    const std::uint16_t size = cryptolib_rsa_key_size(key);
    // The old key is released only after the new one has been built, so a failed build leaves it
    // usable. From here on keyExchangeKey is the key from the message, no longer the one that
    // verified its signature.
    cryptolib_rsa_key_free(&conn->keyExchangeKey);
    conn->keyExchangeKey = key;
    conn->keyExchangeKeySize = size;
    if (size == 0) return Fail(conn, SSL_ERR_HANDSHAKE_FAILURE);
    return Pass(conn);
}

// Verification has to come before the key is replaced: the signature is checked with the key now
// in keyExchangeKey, and the next step overwrites that key. Each step runs only if the one before
// it succeeded, and the parameters are freed in every case.
std::uint8_t SSLServer_conn_process_server_key_exch_msg(SslConnection* conn, const WapEvent* event) {
    WapTraceScope scope(kModuleTrace, "SSLServer_conn_process_server_key_exch_msg");
    Trace(conn, "SSL_Srv: %d Connection received ServerKeyExchange message");
    if (ssl_suite_kx_kind(conn->suite) != SSL_KX_RSA_EXPORT) {
        Trace(conn, "server_key_exchange not allowed for the cipher spec");
        return Fail(conn, SSL_ERR_HANDSHAKE_FAILURE);
    }
    // Sizes are in bytes, so 64 means 512 bits. A temporary export key is accepted only when the
    // current key is longer than that; with a key of 64 bytes or less the message has no place in
    // the handshake.
    if (cryptolib_rsa_key_size(conn->keyExchangeKey) <= 64) {
        Trace(conn, "public key length in certificate too short");
        return Fail(conn, SSL_ERR_HANDSHAKE_FAILURE);
    }
    const std::uint8_t* m;
    std::uint32_t length;
    MessageOf(event, &m, &length);
    if (!m) return Fail(conn, SSL_ERR_ILLEGAL_PARAMETER);
    SslSkeParams params;
    std::uint8_t error = SSLServer_conn_get_ske_params(conn, m, length, &params);
    if (!error) error = SSLServer_conn_verify_ske_signature(conn, &params);
    if (!error) error = SSLServer_conn_generate_key_exchange_key_from_ske(conn, &params);
    SSLServer_conn_free_ske_params(&params);
    return error ? Fail(conn, error) : Pass(conn);
}

std::uint8_t SSLServer_conn_check_key_exch_key_length(SslConnection* conn) {
    if (conn->keyExchangeKeySize == 0) return Fail(conn, SSL_ERR_HANDSHAKE_FAILURE);
    // Under an export suite a 128-byte key fails here unless a ServerKeyExchange has replaced it
    // with one of at most 64 bytes, so this check belongs after that message has had its chance to
    // arrive.
    if (ssl_suite_kx_kind(conn->suite) == SSL_KX_RSA_EXPORT && conn->keyExchangeKeySize > 64)
        return Fail(conn, SSL_ERR_HANDSHAKE_FAILURE);
    // The size is also kept in the session, but only after both checks have passed.
    if (conn->session) conn->session->keyExchangeKeySize = conn->keyExchangeKeySize;
    return Pass(conn);
}

// ---- Finished and ChangeCipherSpec ----

std::uint8_t SSLServer_conn_process_finished_msg(SslConnection* conn, const WapEvent* event) {
    WapTraceScope scope(kModuleTrace, "SSLServer_conn_process_finished_msg");
    Trace(conn, "SSL_Srv: %d Connection received Finished message");
    const std::uint8_t* m;
    std::uint32_t length;
    MessageOf(event, &m, &length);
    // The length of the Finished data depends on the version negotiated in the ServerHello, so
    // conn->version must already be set.
    const std::uint8_t want = conn->version == SSL_PROTOCOL_TLS10 ? SSL_FINISHED_TLS10 : SSL_FINISHED_SSL30;
    if (!m || length < 4u + want) {
        Trace(conn, "SSL_Srv: %d Handshake message boundary error");
        return Fail(conn, SSL_ERR_ILLEGAL_PARAMETER);
    }
    std::uint8_t* copy = Copy(m + 4, want);
    if (!copy) return Fail(conn, SSL_ERR_NO_MEMORY);
    Free(&conn->finished);
    conn->finished = copy;
    conn->finishedLength = want;
    return Pass(conn);
}

std::uint8_t SSLServer_conn_compare_finished(SslConnection* conn, const WimTlsDataResp* resp) {
    // The WIM's data must be as long as what was stored: a shorter answer
    // would compare nothing.
    if (!resp || !conn->finished) return Fail(conn, SSL_ERR_DECRYPT);
    const std::uint16_t n = wim_be16(resp->length);
    // The length test must stay first: it keeps memcmp within the stored block.
    if (n != conn->finishedLength || std::memcmp(conn->finished, resp->bytes, n) != 0)
        return Fail(conn, SSL_ERR_DECRYPT);
    return Pass(conn);
}

std::uint8_t SSLServer_conn_process_ccsp_msg(SslConnection* conn, const WapEvent* event) {
    const std::uint8_t* m;
    std::uint32_t length;
    MessageOf(event, &m, &length);
    // ChangeCipherSpec is not a handshake message and has no 4-byte header: the whole content is
    // one byte of value 1.
    if (m && length == 1 && m[0] == 1) {
        Trace(conn, "SSL_Srv: %d Connection received CCSP message");
        return Pass(conn);
    }
    Trace(conn, "SSL_Srv: %d Connection received invalid CCSP message");
    return Fail(conn, SSL_ERR_HANDSHAKE_FAILURE);
}

// ---- Alerts ----

std::uint8_t SSLServer_conn_process_alert_msg(SslConnection* conn, const WapEvent* event) {
    const std::uint8_t* m;
    std::uint32_t length;
    MessageOf(event, &m, &length);
    std::uint8_t description;
    if (m && length == 2) {
        description = m[1];
        if (wap_trace_level >= SSL_TRACE_MACHINE) {
            wap_trace_indent();
            wap_trace_print("SSL_Srv: %d Connection received Alert message %x\n", conn->socket, description);
        }
    } else {
        // A missing or wrongly sized alert is handled as if the server had reported a handshake
        // failure, so the connection still gets a close reason.
        description = SSL_ALERT_HANDSHAKE_FAILURE;
        Trace(conn, "SSL_Srv: %d Connection received an invalid Alert message");
    }
    // An orderly close makes sense only on an established connection; during the handshake it is
    // turned into an error.
    if (description == SSL_ALERT_CLOSE_NOTIFY && conn->phase != SSL_PHASE_SECURE)
        description = SSL_ALERT_UNEXPECTED_MESSAGE;
    conn->closeReason = static_cast<std::uint16_t>(SSL_CLOSE_ALERT + description);
    return description;
}

bool SSLServer_conn_map_ssl_status_to_alert(std::uint8_t status, std::uint8_t* alert) {
    // Each row is a status and its alert. For these rows map_alert_to_ssl_status is the exact
    // inverse, so a change here needs the same change there.
    static constexpr std::uint8_t kMap[][2] = {{32, 20}, {33, 21}, {34, 22}, {35, 30}, {36, 50}, {37, 40},
                                               {39, 51}, {41, 70}, {49, 10}, {50, 47}, {52, 80}};
    for (const auto& row : kMap) {
        if (row[0] == status) {
            *alert = row[1];
            return true;
        }
    }
    return false;
}

std::uint8_t SSLServer_conn_map_alert_to_ssl_status(std::uint8_t alert) {
    switch (alert) {
        case 0: return 0;
        case 10: return 49;
        case 20: return 32;
        case 21: return 33;
        case 22: return 34;
        case 30: return 35;
        case 40: return 37;
        // Several certificate alerts share status 38, so the way back is not unique. The table
        // above has no row for 38, and the function reports false for it.
        case 41: case 42: case 43: case 44: case 45: case 46: case 48: return 38;
        case 47: return 50;
        case 49: return 51;
        case 50: return 36;
        case 51: return 39;
        case 60: return 40;
        case 70: return 41;
        case 71: return 48;
        case 80: return 52;
        default: return 1;
    }
}

// The high byte of closeReason selects the rule and the low byte may carry a detail. False means
// there is no alert to send: either the reason calls for none, or there was no memory, in which
// case lastError is set. Cases that set nothing send a fatal internal error.
bool SSLServer_conn_make_alert_msg_from_close_reason(SslConnection* conn) {
    WapTraceScope scope(kModuleTrace, "SSLServer_conn_make_alert_msg_from_close_reason");
    const std::uint16_t reason = conn->closeReason;
    const std::uint8_t low = static_cast<std::uint8_t>(reason);
    const bool secure = conn->phase == SSL_PHASE_SECURE;
    std::uint8_t level = SSL_ALERT_FATAL;
    std::uint8_t description = SSL_ALERT_INTERNAL_ERROR;
    switch (reason >> 8) {
        case 0x01:
            // Ending a secure connection is a normal close and goes out as a warning. The same
            // reason during the handshake reaches the third branch and becomes a fatal
            // user_canceled.
            if (reason == SSL_CLOSE_TERMINATE && secure) {
                level = SSL_ALERT_WARNING;
                description = SSL_ALERT_CLOSE_NOTIFY;
            } else if (reason == SSL_CLOSE_TERMINATE_HARD) {
                return false;
            } else if (reason == SSL_CLOSE_TERMINATE || reason == 0x0103 || reason == 0x0104) {
                description = SSL_ALERT_USER_CANCELED;
            }
            break;
        // The low byte already is the alert number: 0x0228 sends alert 40.
        case 0x02: description = low; break;
        case 0x03:
            // The server's own alert brought us here. Only a close_notify on a secure connection
            // is answered, with a close_notify in return; any other alert gets no reply.
            if (reason != SSL_CLOSE_ALERT || !secure) return false;
            level = SSL_ALERT_WARNING;
            description = SSL_ALERT_CLOSE_NOTIFY;
            break;
        case 0x04: break;
        case 0x05: return false;
        case 0x06:
            // The low byte is a status: 0x0625 holds 37 and gives alert 40, while 0x0626 holds 38,
            // has no row and becomes an internal error.
            if (!SSLServer_conn_map_ssl_status_to_alert(low, &description)) description = SSL_ALERT_INTERNAL_ERROR;
            break;
        default: break;
    }
    // SSL 3.0 does not define these later alert numbers, so they are replaced by
    // handshake_failure. This must follow the switch above, as it works on the description chosen
    // there; a user_canceled (90), for example, goes out as 40.
    if (conn->version == SSL_PROTOCOL_SSL30) {
        switch (description) {
            case 21: case 22: case 48: case 49: case 50: case 51: case 60: case 70: case 71: case 80: case 90:
            case 100: description = SSL_ALERT_HANDSHAKE_FAILURE; break;
            default: break;
        }
    }
    Trace(conn, "SSL_Srv: %d Connection Sending Alert");
    std::uint8_t* m = NewOutgoing(conn, 2);
    if (!m) {
        Fail(conn, SSL_ERR_NO_MEMORY);
        return false;
    }
    m[0] = level;
    m[1] = description;
    TraceMessage("alert", m, 2);
    return true;
}

// ---- Handshake hashes ----

std::uint8_t SSLServer_conn_update_incomplete_hash(SslConnection* conn, const WapEvent* event) {
    const std::uint8_t* m;
    std::uint32_t length;
    if (event) {
        MessageOf(event, &m, &length);
    } else {
        m = conn->outgoing.data;
        length = conn->outgoing.length;
    }
    if (!m || !conn->md5 || !conn->sha1) return Fail(conn, SSL_ERR_INTERNAL);
    if (!cryptolib_hash_update(conn->md5, m, length) || !cryptolib_hash_update(conn->sha1, m, length))
        return Fail(conn, SSL_ERR_INTERNAL);
    return Pass(conn);
}

// ---- Keys ----

std::uint8_t SSLServer_conn_set_pending_keys(SslConnection* conn, const WimTlsKeysGetResp* resp) {
    WapTraceScope scope(kModuleTrace, "SSLServer_conn_set_pending_keys");
    if (!resp || !conn->recordSend || !conn->recordProcess) return Fail(conn, SSL_ERR_INTERNAL);
    const std::uint8_t bulk = ssl_suite_bulk_cipher(conn->suite);
    if (bulk != SSL_BULK_RC4_128 && bulk != SSL_BULK_AES_128_CBC && bulk != SSL_BULK_AES_256_CBC)
        return Fail(conn, SSL_ERR_INTERNAL);
    // The key block holds the MAC secrets, then the keys, then the IVs, with the client's part
    // before the server's each time. With lengths 20, 16 and 16 the six parts start at 0, 20, 40,
    // 56, 72 and 88.
    const std::uint16_t h = wim_be16(resp->macLength);
    const std::uint16_t l = wim_be16(resp->keyLength);
    const std::uint16_t m = wim_be16(resp->ivLength);
    const std::uint8_t* clientMac = resp->bytes;
    const std::uint8_t* serverMac = clientMac + h;
    const std::uint8_t* clientKey = serverMac + h;
    const std::uint8_t* serverKey = clientKey + l;
    // A stream cipher such as RC4 has no IV: its length is 0 and both pointers stay null.
    const std::uint8_t* clientIv = m ? serverKey + l : nullptr;
    const std::uint8_t* serverIv = m ? serverKey + l + m : nullptr;
    // This side is the client, so it writes with the client's secrets and reads with the server's.
    // Swapping them would make every record fail at the peer.
    SslPendingKeys* write = ssl_pending_keys_new(conn->suite, true, clientMac, h, clientKey, l, clientIv, m);
    SslPendingKeys* read = ssl_pending_keys_new(conn->suite, false, serverMac, h, serverKey, l, serverIv, m);
    if (!write || !read || !write->cipher || !read->cipher) {
        ssl_pending_keys_free(write);
        ssl_pending_keys_free(read);
        return Fail(conn, SSL_ERR_INTERNAL);
    }
    WapEvent* toSend = ssl_event_new(SSL_RS_PENDING_KEYS, write);
    WapEvent* toProcess = ssl_event_new(SSL_RP_PENDING_KEYS, read);
    // Both events must exist before either is routed; otherwise one direction could receive new
    // keys while the other kept its old ones.
    if (!toSend || !toProcess) {
        wap_event_dispose(toSend);
        wap_event_dispose(toProcess);
        return Fail(conn, SSL_ERR_NO_MEMORY);
    }
    ssl_event_route(conn->recordSend->links, conn->socket, toSend);
    ssl_event_route(conn->recordProcess->links, conn->socket, toProcess);
    return Pass(conn);
}
