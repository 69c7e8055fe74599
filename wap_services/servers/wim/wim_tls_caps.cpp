// The WIM server's TLS capability table and the bookkeeping operations on
// TLS contexts and sessions, over the WIM interface's tables (wimi_tls.h):
// random bytes, the capability list (which reserves the session the context
// request takes), contexts, session parameters, the server's key, release
// and the not-resumable mark. None of them answers through a callback.
#include <cstring>

#include "wim_pemba.h"
#include "cryptolib.h"
#include "wim_tls_ops.h"
#include "wimi_tls.h"

const WimTlsCapabilityRow wim_tls_capability_table[2] = {
    {0x03, WIM_TLS_KIND_RSA, CRYPTOLIB_RC4, CRYPTOLIB_SHA1, {0x00, 0x05}},
    {0x02 | WIM_TLS_LAST_ROW, WIM_TLS_KIND_RSA, CRYPTOLIB_AES_CBC, CRYPTOLIB_SHA1, {0x00, 0x2F}},
};

namespace {

// The protocol bits of a row's mask (bit 7 only marks the last row).
constexpr std::uint8_t kProtocolBits = 0x7F;
// The answer's count is a byte.
constexpr std::uint8_t kMaxEntries = 255;

std::uint8_t Status(std::uint16_t tables) { return static_cast<std::uint8_t>(tables); }

// Appends an element at `*tail`; false when no block can be had.
bool Append(WimTlsCapEntry**& tail, const std::uint8_t suite[2], std::uint8_t protocol, std::uint32_t session) {
    auto* entry = static_cast<WimTlsCapEntry*>(wim_pemba_calloc(sizeof(WimTlsCapEntry)));
    if (!entry) return false;
    entry->suite[0] = suite[0];
    entry->suite[1] = suite[1];
    entry->protocol = protocol;
    entry->session = session;
    *tail = entry;
    tail = &entry->next;
    return true;
}

void FreeSessions(WimiTlsResumable* node) {
    while (node) {
        WimiTlsResumable* next = node->next;
        wim_pemba_free(node);
        node = next;
    }
}

}  // namespace

void wim_tls_capability_list_free(WimTlsCapEntry** list) {
    if (!list) return;
    WimTlsCapEntry* entry = *list;
    while (entry) {
        WimTlsCapEntry* next = entry->next;
        wim_pemba_free(entry);
        entry = next;
    }
    *list = nullptr;
}

std::uint8_t wim_tls_random_get(std::uint8_t /*ignored*/, std::uint16_t length, std::uint8_t* buffer) {
    if (length == 0 || !buffer) return WIM_STATUS_BAD_ARGUMENT;
    const std::uint8_t status = wim_crypto_status_conv(cryptolib_rand_get(buffer, length));
    if (status != WIM_STATUS_OK) std::memset(buffer, 0, length);
    return status;
}

std::uint8_t wim_tls_capability_get(std::uint8_t mask, std::uint8_t /*ignored*/, std::uint8_t* count,
                                    WimTlsCapEntry** list) {
    if (!count || !list) return WIM_STATUS_BAD_ARGUMENT;
    *count = 0;
    *list = nullptr;
    WimTlsCapEntry* head = nullptr;
    WimTlsCapEntry** tail = &head;
    std::uint8_t n = 0;
    bool ok = true;

    // Sessions that can be resumed come first. A session still reserved or
    // taken by a context has neither suite nor master secret yet: it is not
    // offered.
    std::uint16_t sessions = 0;
    WimiTlsResumable* resumable = wimi_tls_resumable_list(&sessions);
    for (WimiTlsResumable* s = resumable; s && ok && n < kMaxEntries; s = s->next) {
        const std::uint8_t state = wimi_tls_session_state(s->handle);
        if (state == WIMI_TLS_RESERVED || state == WIMI_TLS_TAKEN) continue;
        ok = Append(tail, s->cipherSuite, s->version, s->handle);
        if (ok) ++n;
    }
    FreeSessions(resumable);
    if (!ok) {
        wim_tls_capability_list_free(&head);
        return WIM_STATUS_NO_MEMORY;
    }

    // The session the context request takes.
    std::uint32_t reserved = 0;
    const std::uint8_t status = Status(wimi_tls_session_reserve(nullptr, &reserved));
    if (status != WIM_STATUS_OK) {
        wim_tls_capability_list_free(&head);
        return status;
    }

    const std::uint8_t ciphers = cryptolib_cipher_caps_get();
    const std::uint8_t macs = cryptolib_hash_caps_get();
    for (const WimTlsCapabilityRow& row : wim_tls_capability_table) {
        const std::uint8_t protocols = static_cast<std::uint8_t>(row.protocols & kProtocolBits & mask);
        if (protocols && (row.cipher & ciphers) && (row.mac & macs) && n < kMaxEntries) {
            ok = Append(tail, row.suite, protocols, 0);
            if (!ok) break;
            ++n;
        }
        if (row.protocols & WIM_TLS_LAST_ROW) break;
    }
    if (!ok || n == 0) {
        wimi_tls_session_release(reserved);
        wim_tls_capability_list_free(&head);
        return ok ? WIM_STATUS_NOT_FOUND : WIM_STATUS_NO_MEMORY;
    }
    *count = n;
    *list = head;
    return WIM_STATUS_OK;
}

std::uint8_t wim_tls_context_create(std::uint8_t offered, std::uint8_t extra, std::uint32_t resume,
                                    std::uint32_t value, std::uint8_t* contextId) {
    if (!contextId) return WIM_STATUS_BAD_ARGUMENT;
    std::uint32_t taken = 0;
    std::uint8_t status = Status(wimi_tls_session_take(nullptr, &taken));
    if (status != WIM_STATUS_OK) return status;
    // A session to resume takes the place of the reserved one, which goes.
    std::uint32_t session = taken;
    if (resume != 0) {
        wimi_tls_session_release(taken);
        session = resume;
    }
    std::uint8_t id = 0;
    status = Status(wimi_tls_context_new(session, &id));
    if (status == WIM_STATUS_OK) {
        status = Status(wimi_tls_context_params_set(id, offered, extra, session, value));
        if (status != WIM_STATUS_OK) wimi_tls_context_delete(id);
    }
    if (status != WIM_STATUS_OK) {
        if (resume == 0) wimi_tls_session_release(taken);
        return status;
    }
    *contextId = id;
    return WIM_STATUS_OK;
}

std::uint8_t wim_tls_session_set(std::uint8_t context, std::uint8_t protocol, const std::uint8_t suite[2],
                                 std::uint8_t newSession, std::uint32_t value, std::uint8_t clientLength,
                                 std::uint8_t* clientRandom, std::uint8_t serverLength, std::uint8_t* serverRandom,
                                 std::uint32_t* session) {
    std::uint32_t handle = 0;
    std::uint8_t status = Status(wimi_tls_context_session_get(context, &handle));
    if (status == WIM_STATUS_OK && (!suite || !session)) status = WIM_STATUS_BAD_ARGUMENT;
    // The caller's value is the session's lifetime in seconds.
    if (status == WIM_STATUS_OK)
        status = Status(wimi_tls_session_params_set(handle, protocol, suite, newSession, value));
    if (status != WIM_STATUS_OK) {
        wim_pemba_free(clientRandom);
        wim_pemba_free(serverRandom);
        return status;
    }
    // The context takes both randoms, or frees them.
    status = Status(
        wimi_tls_context_randoms_set(context, protocol, clientLength, &clientRandom, serverLength, &serverRandom));
    if (status != WIM_STATUS_OK) return status;
    *session = handle;
    return WIM_STATUS_OK;
}

std::uint8_t wim_tls_keyexch_key_set(std::uint8_t context, CryptolibRsaKey* key) {
    return Status(wimi_tls_context_key_set(context, key));
}

void wim_tls_context_release(std::uint8_t context, std::uint8_t makeNotResumable) {
    std::uint32_t session = 0;
    if (wimi_tls_context_session_get(context, &session) == WIMI_TLS_OK) {
        if (makeNotResumable) wimi_tls_session_non_resumable_set(session);
        // A session never set up (the handshake ended before its
        // parameters) cannot be resumed: it goes, where the context's
        // deletion would leave it idle.
        const std::uint8_t state = wimi_tls_session_state(session);
        if (state == WIMI_TLS_RESERVED || state == WIMI_TLS_TAKEN) wimi_tls_session_release(session);
    }
    wimi_tls_context_delete(context);
}

std::uint8_t wim_tls_session_nonresumable_set(std::uint32_t session) {
    return Status(wimi_tls_session_non_resumable_set(session));
}

const WimTlsOps wim_tls_ops = {
    wim_tls_random_get,
    wim_tls_capability_get,
    wim_tls_context_create,
    wim_tls_session_set,
    wim_tls_keyexch_key_set,
    wim_tls_clientkeyexch_get,
    wim_tls_keys_get,
    wim_tls_finished_get,
    wim_tls_context_release,
    wim_tls_session_nonresumable_set,
};
