// The WIM DER readers' fuzz entries (wimi_der_fuzz_entry.h).
#include "wimi_der_fuzz_entry.h"

#include <cstdlib>
#include <initializer_list>

#include "wim_pemba.h"
#include "wimi_der.h"
#include "wimi_x509.h"

namespace {

// Holds the half-open range of the input. Each overload of inside aborts when a view reaches
// outside that range, and the cursor and path forms reduce to the WimiBuf form.
struct Input {
    const std::uint8_t* begin;
    const std::uint8_t* end;

    void inside(WimiBuf view) const {
        // An empty view passes whatever its pointer is, so a decoder may leave an absent field
        // null.
        if (view.length == 0) return;
        if (view.data < begin || view.data + view.length > end) std::abort();
    }
    void inside(const WimiDerCursor& c) const {
        // A cursor with a null start counts as not set. For any other, both its whole window and
        // its unread part must lie inside the input.
        if (!c.start) return;
        inside(WimiBuf{c.start, c.total});
        if (c.position < c.start || c.position + c.remaining > c.start + c.total) std::abort();
    }
    void inside(const WimiP15Path& p) const { inside(p.path); }
};

WimiBuf buffer_of(const std::uint8_t* data, std::size_t size) {
    // WimiBuf has a 16-bit length, so a longer input is cut to 65535 bytes; a bare cast would turn
    // 65536 into 0. Callers build Input from the cut length, so a view into the dropped tail
    // counts as outside.
    return {data, static_cast<std::uint16_t>(size > 0xFFFF ? 0xFFFF : size)};
}

// Calls `decode` on a cursor over the file until the end or a failure; each
// entry decoded or skipped must have moved the cursor on.
template <typename Decode>
void walk(WimiBuf file, const Input& in, Decode decode) {
    WimiDerCursor cursor;
    if (wimi_der_open(&cursor, file) != WIMI_DER_OK) return;
    for (;;) {
        const std::uint16_t before = cursor.remaining;
        const int status = decode(&cursor);
        // The cursor is checked before the status is looked at, so a failing decoder must leave it
        // inside the input too.
        in.inside(cursor);
        if (status != WIMI_DER_OK && status != WIMI_P15_SKIP) {
            // A walk may stop on three statuses: the end, no more elements or a wrong tag. Any
            // other status aborts.
            if (status != WIMI_P15_END && status != WIMI_DER_NO_MORE && status != WIMI_DER_WRONG_TAG) std::abort();
            // The end may be reported only once the whole file is consumed.
            if (status == WIMI_P15_END && cursor.remaining != 0) std::abort();
            return;
        }
        // An accepted or skipped entry must shorten the rest, which also bounds the loop: a file
        // of n bytes gives at most n rounds.
        if (cursor.remaining >= before) std::abort();
    }
}

}  // namespace

int wimi_p15_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const WimiBuf file = buffer_of(data, size);
    const Input in{data, data + file.length};

    WimiP15TokenInfo info;
    // These views are looked at only after a successful decode. The entry walks below check theirs
    // whatever the status, so entry decoders must leave empty or inside views even when they fail.
    if (wimi_p15_tokeninfo_decode(file, &info) == WIMI_DER_OK) {
        in.inside(info.serialNumber);
        in.inside(info.manufacturer);
        in.inside(info.label);
    }
    walk(file, in, [&](WimiDerCursor* c) {
        std::uint8_t type = 0;
        WimiP15Path path;
        const int status = wimi_p15_odf_entry_decode(c, &type, &path);
        in.inside(path);
        if (type > 15) std::abort();
        return status;
    });
    walk(file, in, [&](WimiDerCursor* c) {
        WimiP15Pin pin;
        const int status = wimi_p15_aodf_entry_decode(c, &pin);
        in.inside(pin.path);
        in.inside(pin.label);
        return status;
    });
    walk(file, in, [&](WimiDerCursor* c) {
        WimiP15Key key;
        const int status = wimi_p15_prkdf_entry_decode(c, &key);
        in.inside(key.path);
        in.inside(key.label);
        in.inside(key.id);
        return status;
    });
    walk(file, in, [&](WimiDerCursor* c) {
        WimiP15Cert cert;
        const int status = wimi_p15_cdf_entry_decode(c, &cert);
        for (WimiBuf v : {cert.label, cert.id, cert.issuerKeyHash, cert.issuerNameHash, cert.subjectNameHash, cert.url})
            in.inside(v);
        in.inside(cert.path);
        return status;
    });
    walk(file, in, [&](WimiDerCursor* c) {
        WimiP15Data object;
        const int status = wimi_p15_dodf_entry_decode(c, &object);
        in.inside(object.oid);
        in.inside(object.label);
        in.inside(object.path);
        return status;
    });
    walk(file, in, [&](WimiDerCursor* c) {
        std::uint16_t entrySize = 0;
        const std::uint16_t before = c->remaining;
        const int status = wimi_p15_entry_size(c, &entrySize);
        // The size reported must be what the cursor moved by: with 40 bytes left before and 28
        // after, entrySize has to be 12.
        if ((status == WIMI_DER_OK || status == WIMI_P15_SKIP) && entrySize != before - c->remaining) std::abort();
        return status;
    });
    walk(file, in, [&](WimiDerCursor* c) {
        WimiP15Path path;
        std::uint16_t offset = 0;
        std::uint16_t contentLength = 0;
        // Kept before the decoder moves the cursor, because the offset it returns counts from the
        // start of this entry.
        const std::uint8_t* entry = c->position;
        const int status = wimi_p15_unused_space_entry_decode(c, &path, &offset, &contentLength);
        in.inside(path);
        // The length value's bytes lie inside the entry just read.
        if (status == WIMI_DER_OK && contentLength && entry + offset + contentLength > c->position) std::abort();
        return status;
    });
    walk(file, in, [&](WimiDerCursor* c) {
        WimiP15Path path;
        std::uint16_t offset = 0;
        std::uint16_t contentLength = 0;
        const int status = wimi_p15_path_decode(c, &path, WIMI_TAG_SEQUENCE, &offset, &contentLength);
        in.inside(path);
        // Here the offset counts from the start of the file, not of the entry, so c->start is the
        // base.
        if (status == WIMI_DER_OK && contentLength && c->start + offset + contentLength > c->position) std::abort();
        return status;
    });
    return 0;
}

int wimi_x509_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const WimiBuf file = buffer_of(data, size);
    const Input in{data, data + file.length};

    std::uint8_t time[7];
    (void)wimi_x509_utctime_read(file, time);

    WimiX509Fields fields;
    (void)wimi_x509_fields_read(file, &fields);
    // The field reader's status is dropped, so these checks apply to a refused certificate as
    // well.
    for (WimiBuf v : {fields.serialNumber, fields.signatureAlgorithm, fields.publicKeyAlgorithm, fields.publicKey,
                      fields.toBeSigned, fields.signature})
        in.inside(v);
    for (const WimiDerCursor* c : {&fields.issuer, &fields.subject, &fields.extensions}) in.inside(*c);

    // Each name is walked on a copy of its cursor, so the cursors in fields stay where the reader
    // left them.
    for (WimiDerCursor name : {fields.issuer, fields.subject}) {
        WimiX509Attribute attribute;
        while (name.start && wimi_x509_rdn_read(&name, &attribute) == WIMI_DER_OK) {
            in.inside(attribute.type);
            in.inside(attribute.value);
        }
    }
    // A copy again: the key identifier search below still needs fields.extensions at its first
    // element.
    WimiDerCursor outer = fields.extensions;
    WimiDerCursor list;
    if (outer.start && wimi_der_element(&outer, &list, WIMI_TAG_SEQUENCE) == WIMI_DER_OK) {
        WimiX509Extension extension;
        while (wimi_x509_extension_read(&list, &extension) == WIMI_DER_OK) {
            in.inside(extension.id);
            in.inside(extension.value);
        }
    }
    std::uint8_t* keyId = nullptr;
    std::uint16_t keyIdLength = 0;
    const int found = wimi_x509_authority_key_id_get(&fields.extensions, &keyId, &keyIdLength);
    // A return of 0 and a non-null buffer must come together; either one alone aborts.
    if ((found == 0) != (keyId != nullptr)) std::abort();
    wim_pemba_free_clear(&keyId);

    WimiBuf modulus;
    WimiBuf exponent;
    // The public key, and the whole input as one.
    for (WimiBuf key : {fields.publicKey, file}) {
        // The whole input is tried as a key as well, so bytes that form no certificate still reach
        // the key reader.
        if (wimi_x509_rsa_key_read(key, &modulus, &exponent) == WIMI_DER_OK) {
            in.inside(modulus);
            in.inside(exponent);
        }
    }
    return 0;
}
