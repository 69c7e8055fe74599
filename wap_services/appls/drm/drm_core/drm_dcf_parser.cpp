/*
 * Reads a DCF object held in memory: three fixed bytes, the content type, the content URI, two
 * uintvar lengths, the headers and the data. Each position depends on the lengths before it, so
 * the getters work out their offsets through LengthsOffset and Lengths and check them against the
 * object's size. Strings and header values are handed out as DrmBuffer copies, while headers and
 * data are ranges pointing into the object, which must outlive them. Functions return 0 on success
 * and 1 on failure.
 */
#include "drm_dcf_parser.h"

#include <cstring>

#include "SimTrace.h"

namespace {

constexpr std::uint32_t kFixed = 3;  // version, content type length, content URI length

bool Fill(DrmBuffer* out, const std::uint8_t* bytes, std::uint32_t length) {
    const DrmBuffer source{const_cast<std::uint8_t*>(bytes), length};
    return DrmBuffer_Copy(&source, out) == 0;
}

// The offset of the headers length: after the fixed bytes and both strings.
bool LengthsOffset(const DrmDcf* dcf, std::uint32_t* offset) {
    // The three fixed bytes must be present before two of them are read as lengths. With lengths
    // 24 and 10 the offset is 3 + 24 + 10 = 37; it can never exceed 513.
    if (!dcf || !dcf->bytes || dcf->size < kFixed) return false;
    *offset = kFixed + dcf->bytes[1] + dcf->bytes[2];
    return *offset <= dcf->size;
}

// Both uintvars: where the headers begin, their length, the data's length.
bool Lengths(const DrmDcf* dcf, std::uint64_t* headersAt, std::uint32_t* headersLength, std::uint32_t* dataLength) {
    // The data length stands directly after the headers length, so the second decode starts n1
    // bytes further on. The position is 64 bits wide so that callers can add 32-bit lengths to it
    // without wrapping.
    std::uint32_t offset = 0, n1 = 0, n2 = 0;
    if (!LengthsOffset(dcf, &offset)) return false;
    if (DrmUintvar_Decode(dcf->bytes + offset, dcf->size - offset, headersLength, &n1) != 0) return false;
    if (DrmUintvar_Decode(dcf->bytes + offset + n1, dcf->size - offset - n1, dataLength, &n2) != 0) return false;
    *headersAt = static_cast<std::uint64_t>(offset) + n1 + n2;
    return true;
}

// Names must match exactly, case included. The result is the address of the record's pointer,
// which may itself be null: known then tells a recognised header nobody asked for from an unknown
// one.
DrmBuffer** FieldFor(dcf_header_rec* r, const DrmCursor& name, bool* known) {
    static const char* const kNames[] = {"Content-Name", "Content-Description", "Content-Vendor", "Icon-URI"};
    DrmBuffer** const fields[] = {&r->contentName, &r->contentDescription, &r->contentVendor, &r->iconUri};
    for (int i = 0; i < 4; ++i) {
        if (std::strlen(kNames[i]) == name.length && std::memcmp(kNames[i], name.bytes, name.length) == 0) {
            *known = true;
            return fields[i];
        }
    }
    *known = false;
    return nullptr;
}

void ClearFields(dcf_header_rec* r) {
    for (DrmBuffer* b : {r->contentName, r->contentDescription, r->contentVendor, r->iconUri})
        if (b) DrmBuffer_Clear(b);
}

}  // namespace

int DrmUintvar_Decode(const std::uint8_t* pUintvar, std::uint32_t available, std::uint32_t* pValue,
                      std::uint32_t* pByteNum) {
    std::uint32_t value = 0;
    // Cleared first, so a failed decode leaves zeros behind.
    if (pValue) *pValue = 0;
    if (pByteNum) *pByteNum = 0;
    if (!pUintvar) return 1;
    // Each byte adds seven bits, and a set top bit means another follows: 0x81 0x00 gives 1, then
    // 1 << 7 | 0 = 128, with 2 bytes used. Input that ends early, or a fifth byte that still has
    // the top bit set, is an error.
    for (std::uint32_t i = 0; i < 5; ++i) {
        if (i >= available) return 1;
        const std::uint8_t b = pUintvar[i];
        value = value << 7 | (b & 0x7Fu);
        if (!(b & 0x80u)) {
            if (pValue) *pValue = value;
            if (pByteNum) *pByteNum = i + 1;
            return 0;
        }
    }
    return 1;
}

int DrmUintvar_Length(const std::uint8_t* pUintvar, std::uint32_t available, std::uint32_t* pLength) {
    std::uint32_t n = 0;
    const int error = DrmUintvar_Decode(pUintvar, available, nullptr, &n);
    if (pLength) *pLength = error ? 0 : n;
    return error;
}

int DrmDcf_GetContentType(const DrmDcf* dcf, DrmBuffer* content_type) {
    if (content_type) *content_type = {nullptr, 0};
    // Only the content type has to fit here; the URI's length is not looked at. With a null
    // content_type the call is just this check.
    if (!dcf || !dcf->bytes || dcf->size < kFixed || dcf->size < kFixed + dcf->bytes[1]) return 1;
    if (content_type && !Fill(content_type, dcf->bytes + kFixed, dcf->bytes[1])) return 1;
    return 0;
}

int DrmDcf_GetContentUri(const DrmDcf* dcf, DrmBuffer* contentURI) {
    if (contentURI) *contentURI = {nullptr, 0};
    std::uint32_t offset = 0;
    if (!LengthsOffset(dcf, &offset)) return 1;
    // The URI has no separator before it and starts right after the content type.
    if (contentURI && !Fill(contentURI, dcf->bytes + kFixed + dcf->bytes[1], dcf->bytes[2])) return 1;
    return 0;
}

int DrmDcf_FindHeaders(const DrmDcf* dcf, DrmDcfRange* headers) {
    if (headers) *headers = {nullptr, 0};
    std::uint64_t at = 0;
    std::uint32_t headersLength = 0, dataLength = 0;
    // The headers must lie wholly within the object, after the data length.
    if (!Lengths(dcf, &at, &headersLength, &dataLength) || at + headersLength > dcf->size) return 1;
    // Empty headers succeed with a null position, so callers must go by the length.
    if (headers) *headers = {headersLength ? dcf->bytes + at : nullptr, headersLength};
    return 0;
}

int DrmDcf_GetData(const DrmDcf* dcf, DrmDcfRange* pData) {
    if (pData) *pData = {nullptr, 0};
    std::uint64_t at = 0;
    std::uint32_t headersLength = 0, dataLength = 0;
    if (!Lengths(dcf, &at, &headersLength, &dataLength)) return 1;
    // The data follows the headers. With the headers at 39, 20 bytes long, and 100 bytes of data,
    // the object must hold at least 159 bytes.
    at += headersLength;
    if (at + dataLength > dcf->size) return 1;
    if (pData) *pData = {dataLength ? dcf->bytes + at : nullptr, dataLength};
    return 0;
}

int DrmDcf_ParseHeaders(const DrmDcf* dcf, dcf_header_rec* record) {
    if (!record) return 0;
    // The buffers are emptied without being released, so they must not own a block on entry.
    for (DrmBuffer* b : {record->contentName, record->contentDescription, record->contentVendor, record->iconUri})
        if (b) *b = {nullptr, 0};
    // When no field is wanted the headers are not examined, and even unreadable ones give 0.
    if (!record->contentName && !record->contentDescription && !record->contentVendor && !record->iconUri) return 0;
    DrmDcfRange range;
    if (DrmDcf_FindHeaders(dcf, &range) != 0) return 1;
    DrmCursor at{range.position, range.length};
    int error = 0;
    while (!error && at.length > 0) {
        DrmCursor name;
        std::uint8_t separator = 0;
        // The cursor has to stop at the colon, which is then stepped over by hand.
        if (DrmParser_GetToken(&at, &name, &separator) != 0 || separator != ':') {
            error = 1;
            break;
        }
        at.bytes += 1;
        at.length -= 1;
        bool known = false;
        DrmBuffer** field = FieldFor(record, name, &known);
        if (known) {
            DrmBuffer value{nullptr, 0};
            // A known header without a buffer is still parsed, to move the cursor past its value.
            if (DrmParser_GetValue(&at, *field ? &value : nullptr, &separator) != 0) {
                error = 1;
                break;
            }
            if (*field) {
                DrmBuffer_Clear(*field);  // a repeated name replaces the earlier copy
                **field = value;
            }
        } else {
            // Any other line is read to its end, its parameters included.
            for (;;) {
                if (DrmParser_GetValue(&at, nullptr, &separator) != 0) {
                    error = 1;
                    break;
                }
                // A semicolon means another parameter follows on the same line; anything else ends
                // the value.
                if (separator != ';') break;
                at.bytes += 1;
                at.length -= 1;
            }
            if (error) break;
        }
        // A carriage return must be followed by a line feed, and both are consumed so that the
        // next name starts at the cursor.
        if (separator == '\r' && DrmParser_ExpectString(&at, "\r\n") != 0) error = 1;
    }
    if (error) {
        SimTrace("DRM: DCF headers unreadable");
        // Values copied before the bad line are released too, so a failure never leaves a partly
        // filled record.
        ClearFields(record);
        return 1;
    }
    return 0;
}

int DrmDcf_Parse(const DrmDcf* dcf, std::uint8_t* version, DrmBuffer* contentURI, DrmBuffer* content_type,
                 dcf_header_rec* record, DrmDcfRange* data) {
    if (!dcf || !dcf->bytes || dcf->size <= 2) return 1;
    if (version) {
        // The version is checked only when the caller asks for it.
        if (dcf->bytes[0] != 1) return 1;
        *version = 1;
    }
    // Nothing else has been copied yet, so this failure can return directly; later ones go through
    // the clean-up below.
    if (contentURI && DrmDcf_GetContentUri(dcf, contentURI) != 0) return 1;
    int error = 0;
    if (content_type && DrmDcf_GetContentType(dcf, content_type) != 0) error = 1;
    if (!error && record && DrmDcf_ParseHeaders(dcf, record) != 0) error = 1;
    if (!error && data && DrmDcf_GetData(dcf, data) != 0) error = 1;
    if (error) {
        if (contentURI) DrmBuffer_Clear(contentURI);
        if (content_type) DrmBuffer_Clear(content_type);
        if (record) ClearFields(record);
    }
    return error;
}
