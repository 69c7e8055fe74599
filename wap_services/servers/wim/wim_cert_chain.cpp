// Certificate chains: reading the chain data, the validity and issued-by
// tests, the status rules, the candidate roots and the store's certificate
// read.
#include "wim_cert_chain.h"

#include <cstring>

#include "SimTrace.h"
#include "wimi_wm.h"
#include "cert.h"
#include "cryptolib.h"
#include "time_lib.h"
#include "wim_cert_store.h"
#include "wim_msg.h"
#include "wim_pemba.h"

namespace {

// Seconds from 2002-01-01 (the phone clock's start) to 2050-01-01.
const std::int64_t kPhoneTo2050 = wim_pemba_time_to_secs(2050, 1, 1, 0, 0, 0) - wim_pemba_time_to_secs(2002, 1, 1, 0, 0, 0);

// Rank of the chain statuses: a ranked status gives way only to a higher
// one.
int Rank(std::uint8_t status) {
    // A higher rank is a graver finding: 28 and 29 share rank 1, 8 has rank 2, and 21 outranks the
    // rest. Statuses not listed get 0, which wim_chain_report treats as nothing kept yet.
    switch (status) {
        case WIM_CHAIN_EXPIRED:
        case WIM_CHAIN_NOT_YET_VALID: return 1;
        case WIM_CHAIN_NO_ROOT: return 2;
        case WIM_CHAIN_MALFORMED:
        case 30: return 3;
        case 32: return 4;
        case WIM_CHAIN_BROKEN: return 5;
        default: return 0;
    }
}

// The library type of a certificate in a format-4 list by its format byte.
std::uint8_t TaggedType(std::uint8_t tag) {
    switch (tag) {
        case 1: return CERT_TYPE_WTLS;
        case 2: return CERT_TYPE_X509;
        case 3: return 3;
        default: return 0;
    }
}

bool SameName(std::uint8_t typeA, std::uint16_t lengthA, const std::uint8_t* a, std::uint8_t typeB,
              std::uint16_t lengthB, const std::uint8_t* b) {
    // The length test ahead of memcmp lets two empty names of the same type match without touching
    // their pointers, which may be null.
    return typeA == typeB && lengthA == lengthB && (lengthA == 0 || std::memcmp(a, b, lengthA) == 0);
}

// The issuer name of `lower` against the subject name of `higher`.
bool IssuerIsSubject(CertObject* lower, CertObject* higher) {
    // Both pointers start as null because the frees below run on every path, including the one
    // where the first read fails and the second is skipped.
    std::uint8_t issuerType = 0, subjectType = 0;
    std::uint16_t issuerLength = 0, subjectLength = 0;
    std::uint8_t* issuer = nullptr;
    std::uint8_t* subject = nullptr;
    const bool read = cert_issuer_name_get(lower, &issuerType, &issuerLength, &issuer) == CERT_OK &&
                      cert_subject_name_get(higher, &subjectType, &subjectLength, &subject) == CERT_OK;
    const bool same = read && SameName(issuerType, issuerLength, issuer, subjectType, subjectLength, subject);
    cert_buf_free(&issuer);
    cert_buf_free(&subject);
    return same;
}

// A version-1 X.509 root: self-signed, it may sign without declaring itself
// an authority (such certificates have no extensions to declare it).
bool Version1Root(CertObject* cert) {
    return cert_type_get(cert) == CERT_TYPE_X509 && cert_version_get(cert) == 1 &&
           cert_verify_self_signed(cert) == CERT_OK;
}

bool Authority(CertObject* cert) { return cert_ca_check(cert) == CERT_OK || Version1Root(cert); }

// Makes room for the certificate at `index` in the arrays in use.
bool Grow(WimChainState* s, std::uint8_t index) {
    // Doubling keeps reallocations few: index 0 gives room for 2, index 2 for 6, index 6 for 14,
    // and index 14 would give 30 but is capped at 16.
    if (s->capacity > index) return true;
    unsigned capacity = 2u * (index + 1u);
    if (capacity > WIM_CHAIN_MAX_CERTS) capacity = WIM_CHAIN_MAX_CERTS;
    if (s->flags & WIM_CHAIN_FLAG_OBJECTS) {
        auto* objects = static_cast<CertObject**>(wim_pemba_calloc(capacity * sizeof(CertObject*)));
        if (!objects) return false;
        if (s->objects) std::memcpy(objects, s->objects, s->capacity * sizeof(CertObject*));
        // The uses held by the old array move over with the copied pointers, so only the array
        // itself is freed and no certificate is released.
        wim_pemba_free(s->objects);
        s->objects = objects;
    }
    if (s->flags & WIM_CHAIN_FLAG_POSITIONS) {
        auto* positions = static_cast<std::uint8_t*>(wim_pemba_calloc(capacity * 4u));
        if (!positions) return false;
        if (s->positions) std::memcpy(positions, s->positions, s->capacity * 4u);
        wim_pemba_free(s->positions);
        s->positions = positions;
    }
    // Set only after both arrays have grown. If the second allocation fails, the old capacity
    // still describes entries that exist in both arrays.
    s->capacity = static_cast<std::uint8_t>(capacity);
    return true;
}

void Stop(WimChainState* s) {
    // Zero remaining bytes is what ends the loop in wim_chain_read, so every failure in ReadOne
    // passes through here.
    s->remaining = 0;
    s->stopped = true;
}

// Reads one certificate: 0 with `*out` (one use, the caller's), 0 with none
// at the end of a format-5 list, 15 when it cannot be read (the chain
// stops), 12 when memory is short.
std::uint8_t ReadOne(WimChainState* s, CertObject** out) {
    *out = nullptr;
    std::uint8_t type = 0;
    bool lengthZero = false;
    switch (s->format) {
        case WIM_CHAIN_FORMAT_X509: type = CERT_TYPE_X509; break;
        case WIM_CHAIN_FORMAT_WTLS: type = CERT_TYPE_WTLS; break;
        case WIM_CHAIN_FORMAT_TYPE3:
            type = 3;
            lengthZero = true;
            break;
        case WIM_CHAIN_FORMAT_TAGGED:
            // With no byte left for the format tag, type stays 0 and the creation below is
            // attempted with no data.
            if (s->remaining < 1) {
                Stop(s);
                break;
            }
            type = TaggedType(s->data[s->offset]);
            ++s->offset;
            --s->remaining;
            break;
        case WIM_CHAIN_FORMAT_LIST:
            // Three bytes ahead of each certificate; too little left ends
            // the list.
            if (s->remaining < 4) {
                // Three prefix bytes and at least one certificate byte are needed. Ending here
                // reports no status, so a few trailing bytes do not spoil the chain.
                Stop(s);
                return WIM_STATUS_OK;
            }
            type = CERT_TYPE_X509;
            // The prefix is skipped without being read; the length the library finds in the
            // certificate itself decides where the next one begins.
            s->offset = static_cast<std::uint16_t>(s->offset + 3);
            s->remaining = static_cast<std::uint16_t>(s->remaining - 3);
            break;
        default: break;
    }
    // count rises by two per certificate, so half of it is the zero-based position of the one
    // being read: count 4 means index 2.
    const auto index = static_cast<std::uint8_t>(s->count / 2);
    if (index >= WIM_CHAIN_MAX_CERTS) {
        Stop(s);
        wim_chain_report(s, WIM_CHAIN_MALFORMED, index);
        return WIM_CHAIN_MALFORMED;
    }
    CertObject* cert = nullptr;
    // The library is offered everything that is left, not just one certificate; cert_length_get
    // then tells how much of it belongs to this one.
    const std::uint16_t given = lengthZero ? 0 : s->remaining;
    if (cert_create(type, given, given ? s->data + s->offset : nullptr, &cert) != CERT_OK ||
        cert_length_get(cert) == 0) {
        cert_release(&cert);
        Stop(s);
        wim_chain_report(s, WIM_CHAIN_MALFORMED, index);
        return WIM_CHAIN_MALFORMED;
    }
    if (!Grow(s, index)) {
        cert_release(&cert);
        Stop(s);
        return WIM_STATUS_NO_MEMORY;
    }
    // Validity is reported before the length is checked. That order loses nothing, since an
    // expired status of rank 1 still gives way to a malformed one of rank 3.
    wim_chain_report(s, wim_chain_validity(s, cert), index);
    const std::uint16_t length = cert_length_get(cert);
    if (s->positions) {
        // Each certificate has four bytes, start then end, with the end one past its last byte.
        // For index 2 these are bytes 8 to 11. The start excludes any tag or prefix, as offset has
        // already moved past them.
        wim_be16_set(s->positions + 4u * index, s->offset);
        wim_be16_set(s->positions + 4u * index + 2, static_cast<std::uint16_t>(s->offset + length));
    }
    // A certificate claiming more bytes than are left marks the chain malformed and ends it, yet
    // it is still counted, stored and returned.
    if (length > s->remaining) {
        Stop(s);
        wim_chain_report(s, WIM_CHAIN_MALFORMED, index);
    } else {
        s->offset = static_cast<std::uint16_t>(s->offset + length);
        s->remaining = static_cast<std::uint16_t>(s->remaining - length);
    }
    // The array needs a use of its own, because the caller releases the one in *out when the next
    // certificate takes its place.
    if (s->objects && cert_add_ref(cert, &s->objects[index]) != CERT_OK) {
        cert_release(&cert);
        Stop(s);
        return WIM_STATUS_NO_MEMORY;
    }
    s->count = static_cast<std::uint16_t>(s->count + 2);
    *out = cert;
    return WIM_STATUS_OK;
}

}  // namespace

// ---- State ----

WimChainState* wim_chain_state_new(std::uint8_t format, std::uint8_t flags, const std::uint8_t* data,
                                   std::uint16_t length) {
    // The code relies on zeroed memory: pointers not set here must be null for
    // wim_chain_state_free to work on a state that was only partly filled.
    auto* s = static_cast<WimChainState*>(wim_pemba_calloc(sizeof(WimChainState)));
    if (!s) return nullptr;
    s->format = format;
    s->flags = flags;
    s->data = data;
    s->length = data ? length : 0;
    s->remaining = s->length;
    // The widest possible window, so the first readable certificate always narrows it.
    s->notBefore = INT32_MIN;
    s->notAfter = INT32_MAX;
    s->chainStatus = WIM_STATUS_OK;
    // Starting from 8 means that a chain without faults is still answered with 8 when no candidate
    // root is adopted.
    s->rootStatus = WIM_CHAIN_NO_ROOT;
    return s;
}

void wim_chain_state_free(WimChainState* s) {
    if (!s) return;
    cryptolib_rsa_key_free(&s->key);
    // The loop covers the capacity and not the count, so slots never filled must hold null.
    if (s->objects)
        for (unsigned i = 0; i < s->capacity; ++i) cert_release(&s->objects[i]);
    wim_pemba_free(s->objects);
    cert_release(&s->current);
    cert_release(&s->root);
    wim_pemba_free(s->positions);
    wim_pemba_free(s->rootReference);
    wim_pemba_free(s->candidateReference);
    wim_pemba_free_store_list(s->candidates);
    wim_pemba_free(s);
}

// ---- Reading the chain ----

std::uint8_t wim_chain_read(WimChainState* s) {
    // Reads the lowest certificate outside the loop because it has nothing below it to be tested
    // against. A failed first read also sets remaining to 0, so the loop runs only when s->current
    // is set.
    CertObject* first = nullptr;
    std::uint8_t status = ReadOne(s, &first);
    if (first) {
        s->current = first;
        if ((s->flags & WIM_CHAIN_FLAG_KEY) && cert_public_key_get(first, &s->key) != CERT_OK)
            wim_chain_report(s, WIM_CHAIN_MALFORMED, 0);
    }
    while (s->remaining > 0 && status != WIM_STATUS_NO_MEMORY) {
        CertObject* next = nullptr;
        // Taken before ReadOne raises the count, so that a fault found below is reported against
        // the certificate just read.
        const auto index = static_cast<std::uint8_t>(s->count / 2);
        status = ReadOne(s, &next);
        if (next) {
            if (wim_chain_signature_check(next) != WIM_STATUS_OK) wim_chain_report(s, WIM_CHAIN_MALFORMED, index);
            // Must come before s->current is released, as the old top is the certificate whose
            // issuer is being tested. If the second certificate did not issue the first, the chain
            // gets 21 at index 1.
            if (!wim_chain_issued_by(next, s->current)) wim_chain_report(s, WIM_CHAIN_BROKEN, index);
            cert_release(&s->current);
            s->current = next;
        }
        // For these two formats at most two certificates are read: the first one above and one
        // more here if bytes are left.
        if (s->format == WIM_CHAIN_FORMAT_X509 || s->format == WIM_CHAIN_FORMAT_WTLS) break;
    }
    s->data = nullptr;
    // Only a memory shortage is returned. A malformed or broken chain also gives 0 here, and its
    // verdict is in chainStatus.
    return status == WIM_STATUS_NO_MEMORY ? WIM_STATUS_NO_MEMORY : WIM_STATUS_OK;
}

// ---- Rules ----

void wim_chain_report(WimChainState* s, std::uint8_t status, std::uint8_t index) {
    if (status == WIM_STATUS_OK) return;
    // An equal rank does not replace, so the earliest finding keeps its index: 28 at index 0
    // followed by 29 at index 1 stays 28 at 0, while a later 15 takes over.
    const int current = Rank(s->chainStatus);
    if (current > 0 && Rank(status) <= current) return;
    s->chainStatus = status;
    s->index = index;
}

bool wim_chain_root_replaces(std::uint8_t current, std::uint8_t status) {
    // Unlike the chain rule, this one moves towards the better result, since one good root is
    // enough. Candidates giving 21, 28 and 0 replace each other in turn, and after 0 nothing does.
    // 28 and 29 do not displace each other.
    const bool later = status == 32 || status == WIM_CHAIN_EXPIRED || status == WIM_CHAIN_NOT_YET_VALID ||
                       status == WIM_STATUS_OK;
    switch (current) {
        case WIM_CHAIN_NO_ROOT: return status != 30;
        case WIM_CHAIN_MALFORMED: return status == WIM_CHAIN_BROKEN || later;
        case WIM_CHAIN_BROKEN: return later;
        case 32: return status == WIM_CHAIN_EXPIRED || status == WIM_CHAIN_NOT_YET_VALID || status == WIM_STATUS_OK;
        case WIM_CHAIN_EXPIRED:
        case WIM_CHAIN_NOT_YET_VALID: return status == WIM_STATUS_OK;
        case WIM_STATUS_OK: return false;
        default: return true;
    }
}

void wim_chain_candidate_check(WimChainState* s, std::uint8_t type, std::uint16_t length, std::uint8_t* data) {
    CertObject* candidate = nullptr;
    // If the bytes cannot be parsed, the root status stays as it was and candidateReference
    // remains with the state.
    if (cert_create(type, length, data, &candidate) == CERT_OK) {
        // A certificate naming itself as issuer must also verify with its own key. One issued
        // under another name skips that test, so an intermediate authority can serve as the
        // trusted root.
        const bool selfNamed = IssuerIsSubject(candidate, candidate);
        const bool acceptable = (wim_chain_signature_check(candidate) == WIM_STATUS_OK &&
                                 (!selfNamed || cert_verify_self_signed(candidate) == CERT_OK)) ||
                                Version1Root(candidate);
        std::uint8_t result = WIM_CHAIN_MALFORMED;
        if (acceptable)
            result = wim_chain_issued_by(candidate, s->current) ? wim_chain_validity(s, candidate) : WIM_CHAIN_BROKEN;
        SimDebugPrintf("WIMServer: candidate root %u", static_cast<unsigned>(result));
        // The root, its status and its reference change together. Clearing candidateReference
        // after the move leaves the block with one owner, so it is not freed twice.
        if (wim_chain_root_replaces(s->rootStatus, result)) {
            s->rootStatus = result;
            cert_release(&s->root);
            if (cert_add_ref(candidate, &s->root) != CERT_OK) s->root = nullptr;
            wim_pemba_free(s->rootReference);
            s->rootReference = s->candidateReference;
            s->candidateReference = nullptr;
        }
        cert_release(&candidate);
    }
    wim_pemba_free(data);
}

void wim_chain_result(const WimChainState* s, std::uint8_t* status, std::uint8_t* index) {
    const std::uint8_t root = s->rootStatus;
    const std::uint8_t chain = s->chainStatus;
    // Time faults in the chain count as clear here, because a missing or unfit root is the graver
    // answer: chain 28 with root 8 is answered as 8.
    const bool chainClear =
        chain == WIM_STATUS_OK || chain == WIM_CHAIN_EXPIRED || chain == WIM_CHAIN_NOT_YET_VALID;
    const bool rootWorse = ((root == WIM_CHAIN_NO_ROOT || root == WIM_CHAIN_MALFORMED || root == WIM_CHAIN_BROKEN ||
                             root == 32) &&
                            chainClear) ||
                           ((root == WIM_CHAIN_EXPIRED || root == WIM_CHAIN_NOT_YET_VALID) && chain == WIM_STATUS_OK);
    // A root fault is given the index one past the last certificate read, so with three
    // certificates it is 3. If chain and root both have only time faults, the chain's status and
    // index are answered.
    if (rootWorse) {
        *status = root;
        *index = static_cast<std::uint8_t>(s->count / 2);
    } else {
        *status = chain;
        *index = s->index;
    }
}

// ---- Tests ----

std::uint8_t wim_chain_signature_check(const CertObject* cert) {
    // No signature is verified here; the check only asks whether the algorithms can be read and
    // the key type is known. The cryptographic test is in wim_chain_issued_by.
    std::uint8_t keyType = 0, hash = 0;
    if (cert_algorithms_get(cert, &keyType, &hash) != CERT_OK || keyType == 0) return WIM_CHAIN_MALFORMED;
    return WIM_STATUS_OK;
}

bool wim_chain_issued_by(CertObject* issuer, CertObject* cert) {
    if (!issuer || !cert) return false;
    // A matching key alone is not enough: the names must link and the issuer must be entitled to
    // sign. A self-signed authority passes as its own issuer, so a chain that already includes its
    // root can match the stored copy.
    return cert_verify_signed_by(cert, issuer) == CERT_OK && IssuerIsSubject(cert, issuer) && Authority(issuer);
}

bool wim_chain_time_now(std::int32_t* seconds) {
    // The clock counts from 2002 and certificate times from 2050, so times before 2050 come out
    // negative. A phone time of 0 becomes -1514764800.
    const std::uint32_t phone = time_current_secs_get();
    if (phone == TIME_SECS_INVALID) return false;
    *seconds = static_cast<std::int32_t>(static_cast<std::int64_t>(phone) - kPhoneTo2050);
    return true;
}

std::uint8_t wim_chain_validity(WimChainState* s, const CertObject* cert) {
    std::int32_t from = 0, to = 0;
    // Returning here leaves the time bounds untouched, so unreadable or inverted times cannot
    // distort them.
    if (cert_valid_from_get(cert, &from) != CERT_OK || cert_valid_to_get(cert, &to) != CERT_OK || from >= to)
        return WIM_CHAIN_MALFORMED;
    // The bounds become the overlap of all windows seen: 10 to 50 followed by 20 to 90 leaves 20
    // to 50.
    if (from > s->notBefore) s->notBefore = from;
    if (to < s->notAfter) s->notAfter = to;
    std::int32_t now = 0;
    // Without a clock the certificate counts as expired, so an unreadable time never yields a
    // valid result.
    if (!wim_chain_time_now(&now)) return WIM_CHAIN_EXPIRED;
    // Both limits are inclusive: a time equal to from or to is still valid.
    if (now < from) return WIM_CHAIN_NOT_YET_VALID;
    if (to < now) return WIM_CHAIN_EXPIRED;
    return WIM_STATUS_OK;
}

// ---- The store's certificate read ----

namespace {
// A card certificate's value read: to the waiting read's callback; without
// one (the list was emptied) the value is dropped.
void CardValue(std::uint32_t requestId, std::uint8_t status, std::uint8_t format, std::uint16_t length,
               std::uint8_t* value) {
    const auto handle = static_cast<std::uint8_t>(requestId);
    WimDsDataCallback callback = nullptr;
    // Taking the entry also removes it from the waiting list, so one read is answered once.
    if (!wim_ds_waiting_take(handle, &callback) || !callback) {
        wim_pemba_free(value);
        return;
    }
    // On failure the callback gets null and length 0, so it has nothing to free; on success the
    // value passes to it.
    if (status != WIM_STATUS_OK) {
        wim_pemba_free(value);
        value = nullptr;
        length = 0;
    }
    callback(handle, status, format, length, value);
}
}  // namespace

std::uint8_t wim_ds_cert_read(std::uint8_t handle, std::uint8_t* reference, WimDsDataCallback callback, std::uint8_t* type,
                              std::uint8_t** data, std::uint16_t* length) {
    if (type) *type = 0;
    if (data) *data = nullptr;
    if (length) *length = 0;
    std::uint8_t status = WIM_STATUS_BAD_ARGUMENT;
    if (reference && type && data && length) {
        switch (reference[1]) {
            case WIM_REF_PHONE: status = wim_ds_cert_data_get(reference, type, data, length); break;
            case WIM_REF_CARD:
                // Checked before anything is queued, so an interface that is not ready leaves no
                // waiting entry behind.
                if (wimi_interface_state() != WIM_STATUS_OK) {
                    status = wimi_interface_state();
                    break;
                }
                // The interface reads the value from the card; the answer
                // comes through the callback.
                wim_ds_waiting_add(handle, callback);
                // The callback has to be waiting before this call, because CardValue finds it by
                // handle when the value arrives.
                status = wimi_cert_read_by_index(handle, reference, CardValue);
                // The reference has gone to the interface, so it is cleared to keep the common
                // free at the end from releasing it again.
                reference = nullptr;
                // No answer will follow unless the read is pending. A stale entry would otherwise
                // be found by a later read with the same handle.
                if (status != WIM_STATUS_PENDING) wim_ds_waiting_take(handle, nullptr);
                break;
            default: status = WIM_STATUS_NOT_FOUND; break;
        }
    }
    wim_pemba_free(reference);
    return status;
}
