// The WIM's certificate decoding under arbitrary certificate bytes. The
// input lies in a block of exactly its size, so that a read past it is
// caught.
#include "wimi_ds_cert_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "wim_pemba.h"
#include "wimi_der.h"
#include "wimi_ds.h"
#include "wimi_x509.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// Zero length must come with a null pointer. Otherwise the text must hold length + 1 bytes, with a
// terminating zero that the length does not count.
void CheckText(const std::uint8_t* text, std::uint16_t length) {
    if (!length) return Check(text == nullptr);
    Check(text != nullptr && text[length] == 0);
}

// Decodes once per call. Without outputs the optional pointers are passed as null, which the
// decoder must accept, and key stays zeroed until it is released.
void X509(const std::uint8_t* data, std::uint16_t size, bool outputs) {
    WimiCertInfo* info = nullptr;
    WimiPublicKey key{};
    const std::uint8_t* tbs = nullptr;
    std::uint16_t tbsLength = 0, status = 0;
    std::uint8_t subject[20], issuer[20];
    const std::uint16_t length =
        outputs ? wimi_ds_x509_cert_decode(data, size, &info, &key, &tbs, &tbsLength, subject, issuer, &status)
                : wimi_ds_x509_cert_decode(data, size, &info, nullptr, nullptr, nullptr, nullptr, nullptr, &status);
    Check(length <= size);
    // The consumed length doubles as the success flag, so it must be non-zero exactly when the
    // status is WIMI_DS_OK.
    Check((length != 0) == (status == WIMI_DS_OK));
    if (length) {
        Check(info != nullptr && info->format == WIMI_CERT_X509);
        Check(info->subject && info->issuer && info->subject[info->subjectLength] == 0);
        if (outputs) {
            // The signed part is a view into the input, not a copy, so its bounds are compared
            // with data itself.
            Check(tbs >= data && tbs + tbsLength <= data + size);
            Check(key.keyType == WIMI_KEY_RSA && key.modulus && key.exponent && info->publicKeyHash);
        }
    }
    // The release calls run on both outcomes, so they also receive a zeroed key and whatever info
    // a failed decode left.
    wim_pemba_free_typed_record(&key);
    wim_pemba_free_record(info);
}

void Wtls(const std::uint8_t* data, std::uint16_t size, bool outputs) {
    WimiCertInfo* info = nullptr;
    WimiPublicKey key{};
    std::uint8_t subject[20], issuer[20];
    std::uint16_t status = 0;
    const std::uint16_t length = outputs ? wimi_ds_wtls_cert_decode(data, size, &info, &key, subject, issuer, &status)
                                         : wimi_ds_wtls_cert_decode(data, size, &info, nullptr, nullptr, nullptr, &status);
    Check(length <= size);
    // Unlike the X.509 check, this one also demands that a failed decode leaves info null.
    Check((length != 0) == (info != nullptr));
    Check((length != 0) == (status == WIMI_DS_OK));
    // A refused certificate must leave no key part behind in the caller's record.
    if (!length) Check(key.modulus == nullptr && key.exponent == nullptr && key.signature == nullptr);
    if (length && outputs) Check(key.modulusLength >= 1 && key.modulusLength <= 1500 && info->publicKeyHash);
    wim_pemba_free_typed_record(&key);
    wim_pemba_free_record(info);
}

void Names(const std::uint8_t* data, std::uint16_t size) {
    // Zeroed first, so that a name the field reader does not reach has a null start and is skipped
    // below.
    WimiX509Fields fields{};
    wimi_x509_fields_read(WimiBuf{data, size}, &fields);
    for (const WimiDerCursor* name : {&fields.issuer, &fields.subject}) {
        if (!name->start) continue;
        std::uint8_t* text = nullptr;
        const std::uint16_t length = wimi_ds_name_to_text(name, &text);
        CheckText(text, length);
        wim_pemba_free(text);
    }
    // The input itself as a Name.
    WimiDerCursor cursor{};
    if (wimi_der_open(&cursor, WimiBuf{data, size}) == WIMI_DER_OK) {
        std::uint8_t* text = nullptr;
        const std::uint16_t length = wimi_ds_name_to_text(&cursor, &text);
        CheckText(text, length);
        wim_pemba_free(text);
    }
}

}  // namespace

int wimi_ds_cert_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // An oversized input is dropped rather than cut, because the decoders take a 16-bit size.
    if (size > 0xFFFF) return 0;
    const auto n = static_cast<std::uint16_t>(size);
    // One byte is allocated for an empty input so the pointer is still valid, and the copy is
    // skipped because data may then be null.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size ? size : 1]);
    if (size) std::memcpy(copy.get(), data, size);
    // Both decoders run with and without outputs on the same copy, so neither may depend on the
    // other having run first.
    for (bool outputs : {false, true}) {
        X509(copy.get(), n, outputs);
        Wtls(copy.get(), n, outputs);
    }
    Names(copy.get(), n);
    return 0;
}
