// Stand-in for the certificate interface of the TLS engine (subsystems 40
// and 41 come later): certificate objects made by tests, with subject and
// issuer names, validity, algorithms and a fingerprint, under a use count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct cert_object {
    bool hasSubject = true;
    std::string subject;
    bool hasIssuer = true;
    std::string issuer;
    std::int32_t validFrom = 0;  // seconds from the phone's base date
    std::int32_t validTo = 0;
    std::uint8_t signatureAlgorithm = 0;
    std::uint8_t keyType = 0;
    std::vector<std::uint8_t> fingerprint;  // empty: the digest cannot be computed
    int uses = 1;
};

// One entry of a name or extension list.
struct cert_list {
    cert_list* next;
    std::uint8_t kind;
    std::uint16_t length;
    std::uint8_t* value;  // 8-bit text, not terminated
};

// 0 with the list of the name (its first entry holds it); 11 when the
// certificate has no such name. `subject` 1 for the subject, 0 the issuer.
std::uint8_t cert_name_text_get(cert_object* cert, std::uint8_t nameKind, std::uint8_t subject, cert_list** list);
// The entries of the subject alternative name: none here (0, empty list).
std::uint8_t cert_extension_key_get(cert_object* cert, cert_list** list);
void cert_list_free(cert_list** list);
std::uint8_t cert_valid_from_get(cert_object* cert, std::int32_t* seconds);
std::uint8_t cert_valid_to_get(cert_object* cert, std::int32_t* seconds);
std::uint8_t cert_algorithms_get(cert_object* cert, std::uint8_t* signatureAlgorithm, std::uint8_t* keyType);
// 0 with the 20-byte digest (free it with cert_buf_free); 12 when it cannot
// be computed.
std::uint8_t cert_fingerprint(cert_object* cert, std::uint8_t algorithm, std::uint16_t* length, std::uint8_t** bytes);
void cert_buf_free(std::uint8_t** buffer);
// Drops one use; the object goes at the last. The pointer is cleared.
void cert_release(cert_object** cert);

// ---- Test view ----
// A certificate on the heap with one use.
cert_object* cert_test_new(const cert_object& fields);
