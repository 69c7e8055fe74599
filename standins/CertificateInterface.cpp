/*
 * Serves certificate fields that a test filled in through calls that return a status byte, 0 for
 * success. Names and fingerprints are handed out as copies in OS memory blocks, which the caller
 * gives back with cert_list_free or cert_buf_free.
 */
#include "CertificateInterface.h"

#include <cstring>

#include "os_mem.h"

namespace {

// A size of 0 becomes 1, so an empty name still gets a block and null means that the allocation
// failed.
std::uint8_t* Block(std::size_t n) { return static_cast<std::uint8_t*>(os_block_alloc_no_wait(static_cast<std::uint32_t>(n ? n : 1))); }

}  // namespace

// The name kind is only copied into the entry and does not select a part of the name.
std::uint8_t cert_name_text_get(cert_object* cert, std::uint8_t nameKind, std::uint8_t subject, cert_list** list) {
    *list = nullptr;
    const bool has = subject ? cert->hasSubject : cert->hasIssuer;
    const std::string& name = subject ? cert->subject : cert->issuer;
    if (!has) return 11;
    auto* entry = reinterpret_cast<cert_list*>(Block(sizeof(cert_list)));
    std::uint8_t* value = Block(name.size());
    // Either allocation may have failed alone, so the other block is given back; the list stays
    // null.
    if (!entry || !value) {
        if (entry) os_block_dealloc(entry);
        if (value) os_block_dealloc(value);
        return 12;
    }
    std::memcpy(value, name.data(), name.size());
    *entry = {nullptr, nameKind, static_cast<std::uint16_t>(name.size()), value};
    *list = entry;
    return 0;
}

std::uint8_t cert_extension_key_get(cert_object*, cert_list** list) {
    *list = nullptr;
    return 0;
}

void cert_list_free(cert_list** list) {
    for (cert_list* e = *list; e;) {
        // Read before the entry that holds it is freed.
        cert_list* next = e->next;
        os_block_dealloc(e->value);
        os_block_dealloc(e);
        e = next;
    }
    *list = nullptr;
}

std::uint8_t cert_valid_from_get(cert_object* cert, std::int32_t* seconds) {
    *seconds = cert->validFrom;
    return 0;
}

std::uint8_t cert_valid_to_get(cert_object* cert, std::int32_t* seconds) {
    *seconds = cert->validTo;
    return 0;
}

std::uint8_t cert_algorithms_get(cert_object* cert, std::uint8_t* signatureAlgorithm, std::uint8_t* keyType) {
    *signatureAlgorithm = cert->signatureAlgorithm;
    *keyType = cert->keyType;
    return 0;
}

// The algorithm is ignored. Length and pointer are cleared first, so cert_buf_free may follow a
// failure too.
std::uint8_t cert_fingerprint(cert_object* cert, std::uint8_t, std::uint16_t* length, std::uint8_t** bytes) {
    *length = 0;
    *bytes = nullptr;
    if (cert->fingerprint.empty()) return 12;
    *bytes = Block(cert->fingerprint.size());
    if (!*bytes) return 12;
    std::memcpy(*bytes, cert->fingerprint.data(), cert->fingerprint.size());
    *length = static_cast<std::uint16_t>(cert->fingerprint.size());
    return 0;
}

void cert_buf_free(std::uint8_t** buffer) {
    if (*buffer) os_block_dealloc(*buffer);
    *buffer = nullptr;
}

void cert_release(cert_object** cert) {
    if (*cert && --(*cert)->uses == 0) delete *cert;
    *cert = nullptr;
}

cert_object* cert_test_new(const cert_object& fields) {
    auto* cert = new cert_object(fields);
    // The copied use count is overwritten, so one cert_release deletes the object.
    cert->uses = 1;
    return cert;
}
