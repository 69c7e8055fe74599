// The WIM interface's PKCS#15 record decoders, over the DER reader.
#include <cstring>

#include "wimi_der.h"

namespace {

constexpr int kDecode = -1;  // neither the end nor padding: decode the entry

// The end of the data (WIMI_P15_END) or a run of 0xFF bytes, read over
// (WIMI_P15_SKIP, its length in *run when asked); kDecode otherwise.
int padding(WimiDerCursor* cursor, std::uint16_t* run) {
    if (cursor->remaining == 0) return WIMI_P15_END;
    if (*cursor->position != 0xFF) return kDecode;
    std::uint16_t n = 0;
    while (cursor->remaining > 0 && *cursor->position == 0xFF) {
        ++cursor->position;
        --cursor->remaining;
        ++n;
    }
    if (run) *run = n;
    return WIMI_P15_SKIP;
}

bool context_constructed(std::uint8_t tag) { return (tag & 0xE0) == 0xA0; }

// An optional element: read when the next tag matches.
bool next_is(const WimiDerCursor* cursor, std::uint8_t tag) {
    return cursor->remaining > 0 && *cursor->position == tag;
}

// The next element whatever its tag, and inside it a SEQUENCE.
int type_attributes(WimiDerCursor* cursor, WimiDerCursor* sequence) {
    WimiDerCursor attributes;
    const int status = wimi_der_element(cursor, &attributes, 0);
    if (status != WIMI_DER_OK) return status;
    return wimi_der_element(&attributes, sequence, WIMI_TAG_SEQUENCE);
}

}  // namespace

int wimi_p15_tokeninfo_decode(WimiBuf buffer, WimiP15TokenInfo* out) {
    std::memset(out, 0, sizeof *out);
    WimiDerCursor file;
    WimiDerCursor info;
    int status = wimi_der_open(&file, buffer);
    if (status == WIMI_DER_OK) status = wimi_der_element(&file, &info, WIMI_TAG_SEQUENCE);
    if (status == WIMI_DER_OK) status = wimi_der_get_byte(&info, &out->version, WIMI_TAG_INTEGER);
    if (status == WIMI_DER_OK) status = wimi_der_get(&info, &out->serialNumber, WIMI_TAG_OCTET_STRING);
    if (status != WIMI_DER_OK) return status;
    if (next_is(&info, WIMI_TAG_UTF8_STRING) &&
        (status = wimi_der_get(&info, &out->manufacturer, WIMI_TAG_UTF8_STRING)) != WIMI_DER_OK)
        return status;
    if (next_is(&info, WIMI_TAG_CONTEXT_0) &&
        (status = wimi_der_get(&info, &out->label, WIMI_TAG_CONTEXT_0)) != WIMI_DER_OK)
        return status;
    if ((status = wimi_der_skip(&info, WIMI_TAG_BIT_STRING)) != WIMI_DER_OK) return status;

    // SecurityEnvironmentInfo entries: se INTEGER and owner OID, kept by the
    // OID's last arc (1 to 5).
    WimiDerCursor environments;
    if ((status = wimi_der_element(&info, &environments, WIMI_TAG_SEQUENCE)) != WIMI_DER_OK) return status;
    while (environments.remaining > 0) {
        WimiDerCursor environment;
        std::uint8_t se = 0;
        WimiBuf owner{};
        status = wimi_der_element(&environments, &environment, WIMI_TAG_SEQUENCE);
        if (status == WIMI_DER_OK) status = wimi_der_get_byte(&environment, &se, WIMI_TAG_INTEGER);
        if (status == WIMI_DER_OK) status = wimi_der_get(&environment, &owner, WIMI_TAG_OID);
        if (status != WIMI_DER_OK) return status;
        const std::uint8_t arc = owner.length ? owner.data[owner.length - 1] : 0;
        if (arc >= 1 && arc <= 5) out->securityEnvironment[arc - 1] = se;
    }

    // supportedAlgorithms [2]: each reference, algorithm, parameters and
    // supportedOperations; none of it is used further.
    WimiDerCursor algorithms;
    if ((status = wimi_der_element(&info, &algorithms, 0xA2)) != WIMI_DER_OK) return status;
    while (algorithms.remaining > 0) {
        WimiDerCursor algorithm;
        std::uint16_t operations = 0;
        status = wimi_der_element(&algorithms, &algorithm, WIMI_TAG_SEQUENCE);
        if (status == WIMI_DER_OK) status = wimi_der_skip(&algorithm, WIMI_TAG_INTEGER);
        if (status == WIMI_DER_OK) status = wimi_der_skip(&algorithm, WIMI_TAG_INTEGER);
        if (status == WIMI_DER_OK) status = wimi_der_skip(&algorithm, 0);
        if (status == WIMI_DER_OK) status = wimi_der_get_bits(&algorithm, &operations, WIMI_TAG_BIT_STRING);
        if (status != WIMI_DER_OK) return status;
    }
    return WIMI_DER_OK;
}

int wimi_p15_path_decode(WimiDerCursor* cursor, WimiP15Path* path, std::uint8_t tag, std::uint16_t* offset,
                         std::uint16_t* lengthContentLength) {
    std::memset(path, 0, sizeof *path);
    WimiDerCursor element;
    int status = wimi_der_element(cursor, &element, tag);
    if (status == WIMI_DER_OK) status = wimi_der_get(&element, &path->path, WIMI_TAG_OCTET_STRING);
    if (status != WIMI_DER_OK) return status;
    if (next_is(&element, WIMI_TAG_INTEGER) &&
        (status = wimi_der_get_int(&element, &path->index, WIMI_TAG_INTEGER, nullptr, nullptr)) != WIMI_DER_OK)
        return status;
    if (next_is(&element, WIMI_TAG_CONTEXT_0)) {
        // Where the length's value lies, for a caller that rewrites it in place.
        const std::uint16_t at = static_cast<std::uint16_t>(element.position - cursor->start);
        std::uint16_t header = 0;
        std::uint16_t content = 0;
        status = wimi_der_get_int(&element, &path->length, WIMI_TAG_CONTEXT_0, &header, &content);
        if (status != WIMI_DER_OK) return status;
        if (offset) *offset = static_cast<std::uint16_t>(at + header);
        if (lengthContentLength) *lengthContentLength = content;
    }
    return WIMI_DER_OK;
}

int wimi_p15_odf_entry_decode(WimiDerCursor* cursor, std::uint8_t* type, WimiP15Path* path) {
    *type = 0;
    std::memset(path, 0, sizeof *path);
    int status = padding(cursor, nullptr);
    if (status != kDecode) return status;
    WimiDerCursor entry;
    if ((status = wimi_der_element(cursor, &entry, 0)) != WIMI_DER_OK) return status;
    *type = entry.tag & 0x0F;
    // Objects given in place ([0]) rather than by a Path are not read.
    const bool inPlace = next_is(&entry, WIMI_TAG_CONTEXT_C0);
    status = wimi_p15_path_decode(&entry, path, WIMI_TAG_SEQUENCE, nullptr, nullptr);
    if (status == WIMI_DER_WRONG_TAG && inPlace) return WIMI_P15_SKIP;
    return status;
}

int wimi_p15_aodf_entry_decode(WimiDerCursor* cursor, WimiP15Pin* out) {
    std::memset(out, 0, sizeof *out);
    int status = padding(cursor, nullptr);
    if (status != kDecode) return status;
    WimiDerCursor entry;
    if ((status = wimi_der_element(cursor, &entry, WIMI_TAG_SEQUENCE)) != WIMI_DER_OK) return status;
    out->type = 1;

    WimiDerCursor common;
    status = wimi_der_element(&entry, &common, WIMI_TAG_SEQUENCE);
    if (status == WIMI_DER_OK) status = wimi_der_get(&common, &out->label, WIMI_TAG_UTF8_STRING);
    if (status == WIMI_DER_OK) status = wimi_der_get_bits(&common, &out->flags, WIMI_TAG_BIT_STRING);
    if (status != WIMI_DER_OK) return status;

    WimiDerCursor authentication;
    status = wimi_der_element(&entry, &authentication, WIMI_TAG_SEQUENCE);
    if (status == WIMI_DER_OK) status = wimi_der_get_byte(&authentication, &out->authId, WIMI_TAG_OCTET_STRING);
    if (status != WIMI_DER_OK) return status;

    WimiDerCursor pin;
    std::uint16_t reference = 0;
    status = type_attributes(&entry, &pin);
    if (status == WIMI_DER_OK) status = wimi_der_get_bits(&pin, &out->pinFlags, WIMI_TAG_BIT_STRING);
    if (status == WIMI_DER_OK) status = wimi_der_get_byte(&pin, &out->pinType, WIMI_TAG_ENUMERATED);
    if (status == WIMI_DER_OK) status = wimi_der_get_byte(&pin, &out->minLength, WIMI_TAG_INTEGER);
    if (status == WIMI_DER_OK) status = wimi_der_get_byte(&pin, &out->storedLength, WIMI_TAG_INTEGER);
    if (status == WIMI_DER_OK)
        status = wimi_der_get_int(&pin, &reference, WIMI_TAG_CONTEXT_0, nullptr, nullptr);
    if (status != WIMI_DER_OK) return status;
    out->pinReference = static_cast<std::uint8_t>(reference);
    status = wimi_der_get_byte(&pin, &out->padChar, WIMI_TAG_OCTET_STRING);
    if (status == WIMI_DER_OK) status = wimi_p15_path_decode(&pin, &out->path, WIMI_TAG_SEQUENCE, nullptr, nullptr);
    return status;
}

namespace {

// Opens the next entry of a key or data object directory: the padding
// statuses as padding() gives them, WIMI_DER_WRONG_TAG for a tag that is
// neither a SEQUENCE nor a constructed context tag, else the element's
// status, its tag in *tag.
int open_object_entry(WimiDerCursor* cursor, WimiDerCursor* entry, std::uint8_t* tag) {
    const int status = padding(cursor, nullptr);
    if (status != kDecode) return status;
    *tag = *cursor->position;
    if (*tag != WIMI_TAG_SEQUENCE && !context_constructed(*tag)) return WIMI_DER_WRONG_TAG;
    return wimi_der_element(cursor, entry, *tag);
}

}  // namespace

int wimi_p15_prkdf_entry_decode(WimiDerCursor* cursor, WimiP15Key* out) {
    std::memset(out, 0, sizeof *out);
    std::uint8_t tag = 0;
    WimiDerCursor entry;
    int status = open_object_entry(cursor, &entry, &tag);
    if (status != WIMI_DER_OK) return status;
    out->type = tag == WIMI_TAG_SEQUENCE ? 1 : static_cast<std::uint8_t>((tag & 0x1F) + 2);

    WimiDerCursor common;
    status = wimi_der_element(&entry, &common, WIMI_TAG_SEQUENCE);
    if (status == WIMI_DER_OK) status = wimi_der_get(&common, &out->label, WIMI_TAG_UTF8_STRING);
    if (status == WIMI_DER_OK) status = wimi_der_get_bits(&common, &out->flags, WIMI_TAG_BIT_STRING);
    if (status == WIMI_DER_OK) status = wimi_der_get_byte(&common, &out->authId, WIMI_TAG_OCTET_STRING);
    if (status != WIMI_DER_OK) return status;

    WimiDerCursor key;
    status = wimi_der_element(&entry, &key, WIMI_TAG_SEQUENCE);
    if (status == WIMI_DER_OK) status = wimi_der_get(&key, &out->id, WIMI_TAG_OCTET_STRING);
    if (status == WIMI_DER_OK) status = wimi_der_get_bits(&key, &out->usage, WIMI_TAG_BIT_STRING);
    if (status == WIMI_DER_OK) status = wimi_der_get_byte(&key, &out->keyReference, WIMI_TAG_INTEGER);
    if (status != WIMI_DER_OK) return status;

    WimiDerCursor rsa;
    status = type_attributes(&entry, &rsa);
    if (status == WIMI_DER_OK) status = wimi_p15_path_decode(&rsa, &out->path, WIMI_TAG_SEQUENCE, nullptr, nullptr);
    if (status == WIMI_DER_OK)
        status = wimi_der_get_int(&rsa, &out->modulusLength, WIMI_TAG_INTEGER, nullptr, nullptr);
    return status;
}

int wimi_p15_cdf_entry_decode(WimiDerCursor* cursor, WimiP15Cert* out) {
    std::memset(out, 0, sizeof *out);
    int status = padding(cursor, &out->freeSize);
    if (status != kDecode) return status;
    const std::uint8_t tag = *cursor->position;
    if (tag != WIMI_TAG_SEQUENCE && tag != 0x00 && !context_constructed(tag)) return WIMI_DER_WRONG_TAG;
    WimiDerCursor entry;
    if ((status = wimi_der_element(cursor, &entry, tag)) != WIMI_DER_OK) return status;
    if (tag == 0x00) {
        out->freeSize = entry.total;
        return WIMI_P15_SKIP;
    }
    out->type = tag == WIMI_TAG_SEQUENCE ? 1 : static_cast<std::uint8_t>((tag & 0x1F) + 2);

    WimiDerCursor common;
    status = wimi_der_element(&entry, &common, WIMI_TAG_SEQUENCE);
    if (status == WIMI_DER_OK) status = wimi_der_get(&common, &out->label, WIMI_TAG_UTF8_STRING);
    if (status != WIMI_DER_OK) return status;
    if (next_is(&common, WIMI_TAG_BIT_STRING) &&
        (status = wimi_der_get_bits(&common, &out->flags, WIMI_TAG_BIT_STRING)) != WIMI_DER_OK)
        return status;

    WimiDerCursor certificate;
    status = wimi_der_element(&entry, &certificate, WIMI_TAG_SEQUENCE);
    if (status == WIMI_DER_OK) status = wimi_der_get(&certificate, &out->id, WIMI_TAG_OCTET_STRING);
    if (status != WIMI_DER_OK) return status;
    if (next_is(&certificate, WIMI_TAG_BOOLEAN) &&
        (status = wimi_der_get_byte(&certificate, &out->authority, WIMI_TAG_BOOLEAN)) != WIMI_DER_OK)
        return status;
    // Credential identifiers, up to the first element that is not one.
    while (next_is(&certificate, WIMI_TAG_SEQUENCE)) {
        WimiDerCursor identifier;
        std::uint8_t idType = 0;
        WimiBuf idValue{};
        status = wimi_der_element(&certificate, &identifier, WIMI_TAG_SEQUENCE);
        if (status == WIMI_DER_OK) status = wimi_der_get_byte(&identifier, &idType, WIMI_TAG_INTEGER);
        if (status == WIMI_DER_OK) status = wimi_der_get(&identifier, &idValue, WIMI_TAG_OCTET_STRING);
        if (status != WIMI_DER_OK) return status;
        if (idType == 5) out->issuerKeyHash = idValue;
        if (idType == 6) out->issuerNameHash = idValue;
        if (idType == 7) out->subjectNameHash = idValue;
    }

    WimiDerCursor value;
    if ((status = type_attributes(&entry, &value)) != WIMI_DER_OK) return status;
    if (next_is(&value, WIMI_TAG_SEQUENCE))
        return wimi_p15_path_decode(&value, &out->path, WIMI_TAG_SEQUENCE, nullptr, nullptr);
    if (next_is(&value, WIMI_TAG_IA5_STRING)) return wimi_der_get(&value, &out->url, WIMI_TAG_IA5_STRING);
    if (next_is(&value, WIMI_TAG_PRINTABLE_STRING))
        return wimi_der_get(&value, &out->url, WIMI_TAG_PRINTABLE_STRING);
    return value.remaining == 0 ? WIMI_DER_NO_MORE : WIMI_DER_WRONG_TAG;
}

int wimi_p15_dodf_entry_decode(WimiDerCursor* cursor, WimiP15Data* out) {
    std::memset(out, 0, sizeof *out);
    std::uint8_t tag = 0;
    WimiDerCursor entry;
    int status = open_object_entry(cursor, &entry, &tag);
    if (status != WIMI_DER_OK) return status;
    if (tag != WIMI_TAG_SEQUENCE) {
        out->type = static_cast<std::uint8_t>((tag & 0x1F) + 2);
        return WIMI_DER_OK;
    }
    out->type = 1;

    WimiDerCursor common;
    if ((status = wimi_der_element(&entry, &common, WIMI_TAG_SEQUENCE)) != WIMI_DER_OK) return status;
    if (next_is(&common, WIMI_TAG_UTF8_STRING) &&
        (status = wimi_der_get(&common, &out->label, WIMI_TAG_UTF8_STRING)) != WIMI_DER_OK)
        return status;
    if (next_is(&common, WIMI_TAG_BIT_STRING) &&
        (status = wimi_der_get_bits(&common, &out->flags, WIMI_TAG_BIT_STRING)) != WIMI_DER_OK)
        return status;
    if (next_is(&common, WIMI_TAG_OCTET_STRING) &&
        (status = wimi_der_get_byte(&common, &out->authId, WIMI_TAG_OCTET_STRING)) != WIMI_DER_OK)
        return status;

    WimiDerCursor data;
    if ((status = wimi_der_element(&entry, &data, WIMI_TAG_SEQUENCE)) != WIMI_DER_OK) return status;
    if (next_is(&data, WIMI_TAG_OCTET_STRING) && (status = wimi_der_skip(&data, WIMI_TAG_OCTET_STRING)) != WIMI_DER_OK)
        return status;
    if ((status = wimi_der_get(&data, &out->oid, WIMI_TAG_OID)) != WIMI_DER_OK) return status;

    WimiDerCursor attributes;
    if ((status = wimi_der_element(&entry, &attributes, 0)) != WIMI_DER_OK) return status;
    return wimi_p15_path_decode(&attributes, &out->path, WIMI_TAG_SEQUENCE, nullptr, nullptr);
}

int wimi_p15_entry_size(WimiDerCursor* cursor, std::uint16_t* size) {
    *size = 0;
    int status = padding(cursor, size);
    if (status != kDecode) return status;
    WimiDerCursor entry;
    if ((status = wimi_der_element(cursor, &entry, 0)) != WIMI_DER_OK) return status;
    *size = entry.total;
    if (entry.tag == WIMI_TAG_SEQUENCE || context_constructed(entry.tag)) return WIMI_DER_OK;
    return entry.tag == 0x00 ? WIMI_P15_SKIP : WIMI_DER_WRONG_TAG;
}

int wimi_p15_unused_space_entry_decode(WimiDerCursor* cursor, WimiP15Path* path, std::uint16_t* offset,
                                       std::uint16_t* lengthContentLength) {
    std::memset(path, 0, sizeof *path);
    int status = padding(cursor, &path->length);
    if (status != kDecode) return status;
    const std::uint8_t tag = *cursor->position;
    if (tag != WIMI_TAG_SEQUENCE && tag != 0x00) return WIMI_DER_WRONG_TAG;
    WimiDerCursor entry;
    if ((status = wimi_der_element(cursor, &entry, tag)) != WIMI_DER_OK) return status;
    if (tag == 0x00) {
        path->length = entry.total;
        return WIMI_P15_SKIP;
    }
    return wimi_p15_path_decode(&entry, path, WIMI_TAG_SEQUENCE, offset, lengthContentLength);
}
