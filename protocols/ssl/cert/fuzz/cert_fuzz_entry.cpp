// The certificate library under arbitrary certificates: each input lies in a
// block of exactly its size, so that a read past it is caught; every call a
// user makes on a certificate is made, and every list and buffer freed.
#include "cert_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "cert.h"
#include "cryptolib.h"

namespace {

// Drives the certificate library with one input and aborts when a result breaks a rule.
// cert_fuzz_one creates a certificate and passes it to Exercise, then parses the same bytes as
// names. Exercise hands the status and out pointer of its list and buffer calls to List and
// Buffer, which check first and free afterwards, so one pointer variable serves call after call
// and is null before the next. CheckList holds the pointers of a result to the bytes it was parsed
// from.
void Check(bool ok) {
    // Unlike assert, std::abort stays in force when NDEBUG is defined, and libFuzzer records it as
    // a crash.
    if (!ok) std::abort();
}

// Every component, nested lists too, points into [data, data + length).
void CheckList(const CertComponentList* list, const std::uint8_t* data, std::size_t length, int depth = 0) {
    // The outermost list has depth 0, so 32 levels pass and a 33rd aborts before the recursion can
    // run away.
    Check(depth < 32);
    for (const CertComponent* c = list->first; c; c = c->next) {
        // The value of such a component is a list object outside the certificate's bytes, so its
        // components are checked instead of its address.
        if (c->valueType == CERT_VALUE_LIST) {
            CheckList(static_cast<const CertComponentList*>(c->value), data, length, depth + 1);
            continue;
        }
        const auto* v = static_cast<const std::uint8_t*>(c->value);
        // A null value is allowed, for instance for an unknown kind. A value may end exactly at
        // the end: offset 6 with length 4 fits in 10 bytes, length 5 does not.
        if (v) Check(v >= data && v + c->valueLength <= data + length);
        if (c->span) Check(c->span >= data && c->span + c->spanLength <= data + length);
    }
}

// Takes the list's address because the call that fills it is itself an argument: the body reads
// the pointer after that call has run.
void List(std::uint8_t status, CertComponentList** list, const CertObject* cert) {
    if (status != CERT_OK) Check(*list == nullptr);
    if (*list) CheckList(*list, cert->encoding, cert->encodingLength);
    cert_list_free(list);
}

void Buffer(std::uint8_t status, std::uint8_t** buffer) {
    if (status != CERT_OK) Check(*buffer == nullptr);
    cert_buf_free(buffer);
}

void Exercise(CertObject* cert) {
    CertComponentList* list = nullptr;
    List(cert_subject_components_parse(cert, &list), &list, cert);
    List(cert_issuer_components_parse(cert, &list), &list, cert);
    for (std::uint8_t kind : {CERT_KIND_ORGANIZATION, CERT_KIND_COMMON_NAME}) {
        List(cert_name_text_get(cert, kind, 1, &list), &list, cert);
        List(cert_name_text_get(cert, kind, 0, &list), &list, cert);
    }
    List(cert_extensions_parse(cert, &list), &list, cert);
    for (std::uint8_t kind : {CERT_KIND_SUBJECT_ALT_NAME, CERT_KIND_BASIC_CONSTRAINTS, CERT_KIND_KEY_USAGE,
                              CERT_KIND_SERIAL_NUMBER, CERT_KIND_AUTHORITY_KEY_ID}) {
        List(cert_extension_find(cert, kind, &list), &list, cert);
    }
    List(cert_extension_key_get(cert, &list), &list, cert);

    std::uint8_t type = 0, length8 = 0, bits = 0, keyType = 0, hash = 0;
    std::uint16_t length16 = 0;
    std::uint8_t* buffer = nullptr;
    for (std::uint8_t which : {CERT_FIELD_SUBJECT, CERT_FIELD_ISSUER, CERT_FIELD_SERIAL}) {
        const std::uint8_t status = cert_field_copy(cert, &type, &length16, &buffer, which);
        // A field is a proper part of the certificate, so it is neither empty nor as long as the
        // whole.
        if (status == CERT_OK) Check(length16 > 0 && length16 < cert->parsedLength);
        Buffer(status, &buffer);
    }
    Buffer(cert_serial_get(cert, &type, &length8, &buffer), &buffer);
    Buffer(cert_encoding_get(cert, &length16, &buffer), &buffer);
    std::uint8_t status = cert_fingerprint(cert, CRYPTOLIB_SHA1, &length8, &buffer);
    Check(status == CERT_OK && length8 == 20);
    Buffer(status, &buffer);
    Buffer(cert_subject_hash_get(cert, &length8, &buffer), &buffer);
    Buffer(cert_issuer_hash_get(cert, &length8, &buffer), &buffer);
    // The results of these checks are ignored, since arbitrary bytes may give either answer; the
    // calls are made for the reads they do.
    cert_ca_check(cert);
    cert_key_usage_signing_check(cert);
    cert_key_usage_key_check(cert);
    cert_code_signing_check(cert);
    cert_key_usage_get(cert, &bits);
    cert_algorithms_get(cert, &keyType, &hash);
    cert_verify_self_signed(cert);
    std::int32_t from = 0, to = 0;
    // Unreadable times become far-end values and not errors, so both getters must succeed on a
    // certificate that was created.
    Check(cert_valid_from_get(cert, &from) == CERT_OK && cert_valid_to_get(cert, &to) == CERT_OK);
    Check(cert_length_get(cert) <= cert->encodingLength);

    CertObject* shared = nullptr;
    Check(cert_add_ref(cert, &shared) == CERT_OK && shared == cert);
    cert_release(&shared);
    // Releasing the share clears that pointer alone; the count is back at 1 and the caller's
    // reference still holds the object.
    Check(shared == nullptr && cert->useCount == 1);
}

}  // namespace

int cert_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // One type byte and at least one certificate byte are needed, and the length must fit the 16
    // bits that cert_create takes.
    if (size < 2 || size > 0xFFFF) return 0;
    const std::uint8_t type = data[0] & 1 ? CERT_TYPE_WTLS : CERT_TYPE_X509;
    const std::vector<std::uint8_t> bytes(data + 1, data + size);
    auto* exact = static_cast<std::uint8_t*>(std::malloc(bytes.size()));
    std::memcpy(exact, bytes.data(), bytes.size());
    const auto length = static_cast<std::uint16_t>(bytes.size());

    CertObject* cert = nullptr;
    const std::uint8_t status = cert_create(type, length, exact, &cert);
    Check((status == CERT_OK) == (cert != nullptr));
    if (cert) {
        Check(cert->parsedLength <= length && std::memcmp(cert->encoding, exact, length) == 0);
        Exercise(cert);
        cert_release(&cert);
        Check(cert == nullptr);
    }
    // The bytes as a name of each type.
    for (std::uint8_t nameType : {CERT_NAME_TEXT, CERT_NAME_BINARY, CERT_NAME_KEY_HASH, CERT_NAME_DER}) {
        CertComponentList* list = nullptr;
        const std::uint8_t parsed = cert_name_parse(nullptr, nameType, length, exact, &list);
        // Stricter than List: here success must also deliver a list, even if it has no components.
        Check((parsed == CERT_OK) == (list != nullptr));
        if (list) CheckList(list, exact, length);
        cert_list_free(&list);
    }
    // Components point into this block, so it is freed after the last list.
    std::free(exact);
    return 0;
}
