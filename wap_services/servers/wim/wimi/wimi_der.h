// The WIM interface's DER reader and its PKCS#15 record decoders.
//
// A small reader walks the ASN.1 structures that the WIM card stores (its
// PKCS#15 directory files) and that certificates carry. On top of it one
// decoder per PKCS#15 record type turns the next entry of a directory file
// into a flat record of views and small integers. The decoders accept the
// subset of PKCS#15 that the WIM application uses, in a fixed order of
// fields; anything else in a required place fails the entry.
//
// Nothing here allocates: every result points into the caller's buffer,
// which must outlive it. Lengths and integers are 16 bits wide.
#pragma once

#include <cstdint>

// Byte-buffer descriptor; a view is one that points into another buffer.
struct WimiBuf {
    const std::uint8_t* data;
    std::uint16_t length;
};

// A position in a DER element (or in a buffer opened with wimi_der_open).
struct WimiDerCursor {
    const std::uint8_t* start;     // the element's tag byte (the data, for an opened buffer)
    const std::uint8_t* position;  // next byte to read
    std::uint16_t total;           // the whole element with tag and length (the size, for an opened buffer)
    std::uint16_t remaining;       // bytes left to read
    std::uint8_t tag;              // the element's tag (the first byte, for an opened buffer)
};

// Reader statuses.
constexpr int WIMI_DER_OK = 0;
constexpr int WIMI_DER_NO_MORE = 1;    // no more data, or an element longer than what remains
constexpr int WIMI_DER_NO_DATA = 3;    // nothing to open
constexpr int WIMI_DER_WRONG_TAG = 4;  // the next element has another tag than expected
// Decoder statuses beside those.
constexpr int WIMI_P15_END = 10;   // end of the directory data
constexpr int WIMI_P15_SKIP = 20;  // padding, a free area or an entry to skip

// Tags the readers and decoders use.
constexpr std::uint8_t WIMI_TAG_BOOLEAN = 0x01;
constexpr std::uint8_t WIMI_TAG_INTEGER = 0x02;
constexpr std::uint8_t WIMI_TAG_BIT_STRING = 0x03;
constexpr std::uint8_t WIMI_TAG_OCTET_STRING = 0x04;
constexpr std::uint8_t WIMI_TAG_OID = 0x06;
constexpr std::uint8_t WIMI_TAG_ENUMERATED = 0x0A;
constexpr std::uint8_t WIMI_TAG_UTF8_STRING = 0x0C;
constexpr std::uint8_t WIMI_TAG_PRINTABLE_STRING = 0x13;
constexpr std::uint8_t WIMI_TAG_IA5_STRING = 0x16;
constexpr std::uint8_t WIMI_TAG_UTC_TIME = 0x17;
constexpr std::uint8_t WIMI_TAG_SEQUENCE = 0x30;
constexpr std::uint8_t WIMI_TAG_SET = 0x31;
constexpr std::uint8_t WIMI_TAG_CONTEXT_0 = 0x80;  // [0] primitive
constexpr std::uint8_t WIMI_TAG_CONTEXT_C0 = 0xA0; // [0] constructed

// ---- Reader ----

// Start and position at the data, total and remaining its size, tag its
// first byte; WIMI_DER_NO_DATA without data.
int wimi_der_open(WimiDerCursor* cursor, WimiBuf buffer);
// The next byte; WIMI_DER_NO_MORE when none is left.
int wimi_der_byte(WimiDerCursor* cursor, std::uint8_t* out);
// A DER length: the short form, 0x80 (indefinite) for all that remains, or
// 0x80 + n followed by n big-endian bytes. A value that does not fit 16 bits
// or runs past the bytes that remain is WIMI_DER_NO_MORE.
int wimi_der_length(WimiDerCursor* cursor, std::uint16_t* out);
// The next element: `element` gets its tag byte as start, its content as
// position and remaining, its whole length as total; the cursor moves past
// it. With `expectedTag` non-zero and data left, another tag is
// WIMI_DER_WRONG_TAG. On any failure nothing is consumed.
int wimi_der_element(WimiDerCursor* cursor, WimiDerCursor* element, std::uint8_t expectedTag);
// The content of the next element of that tag.
int wimi_der_get(WimiDerCursor* cursor, WimiBuf* out, std::uint8_t tag);
// The first content byte of the next element of that tag.
int wimi_der_get_byte(WimiDerCursor* cursor, std::uint8_t* out, std::uint8_t tag);
// The content of the next element of that tag as a big-endian number kept to
// its low 16 bits; optionally the element's header length (total minus
// content) and its content length.
int wimi_der_get_int(WimiDerCursor* cursor, std::uint16_t* out, std::uint8_t tag, std::uint16_t* headerLength,
                     std::uint16_t* contentLength);
// A BIT STRING's first two bytes after the unused-bits byte, big-endian;
// missing bytes count as 0. *out is 0 when the element is missing.
int wimi_der_get_bits(WimiDerCursor* cursor, std::uint16_t* out, std::uint8_t tag);
// Reads over the next element of that tag.
int wimi_der_skip(WimiDerCursor* cursor, std::uint8_t tag);
// The length at `p` (short form, or 0x80 + n and n big-endian bytes, kept
// to 16 bits). For bytes a cursor has already read over only.
std::uint16_t wimi_der_length_value(const std::uint8_t* p);

// ---- PKCS#15 records ----

// A Path: path OCTET STRING, index INTEGER and length [0] INTEGER (index
// and length 0 when absent).
struct WimiP15Path {
    WimiBuf path;
    std::uint16_t index;
    std::uint16_t length;
};

// TokenInfo. The security environment numbers are by the owner OID's last
// arc, 1 to 5 (0 when absent).
struct WimiP15TokenInfo {
    std::uint8_t version;
    WimiBuf serialNumber;
    WimiBuf manufacturer;
    WimiBuf label;
    std::uint8_t securityEnvironment[5];
};

// An authentication object (PIN) entry.
struct WimiP15Pin {
    WimiP15Path path;
    WimiBuf label;
    std::uint16_t flags;
    std::uint16_t pinFlags;
    std::uint8_t authId;
    std::uint8_t pinType;
    std::uint8_t minLength;
    std::uint8_t storedLength;
    std::uint8_t pinReference;
    std::uint8_t padChar;
    std::uint8_t type;  // 1 PIN object
};

// A private key entry.
struct WimiP15Key {
    WimiBuf label;
    WimiBuf id;
    WimiP15Path path;
    std::uint16_t flags;
    std::uint16_t usage;
    std::uint16_t modulusLength;
    std::uint8_t authId;
    std::uint8_t keyReference;
    std::uint8_t type;  // 1 RSA, [n] gives n + 2
};

// A certificate entry (or a free area or padding run: its size).
struct WimiP15Cert {
    WimiBuf label;
    WimiBuf id;
    WimiBuf issuerKeyHash;    // credential identifier type 5
    WimiBuf issuerNameHash;   // type 6
    WimiBuf subjectNameHash;  // type 7
    WimiP15Path path;         // the value as a Path
    WimiBuf url;              // the value as an IA5String or PrintableString
    std::uint16_t flags;
    std::uint16_t freeSize;   // a free area's whole length, or a padding run's
    std::uint8_t authority;
    std::uint8_t type;        // 1 X.509, [n] gives n + 2 (WTLS, [3], gives 5)
};

// A data object entry.
struct WimiP15Data {
    WimiBuf oid;
    WimiP15Path path;
    WimiBuf label;
    std::uint16_t flags;
    std::uint8_t authId;
    std::uint8_t type;  // 1 opaque data object, [n] gives n + 2
};

// ---- Decoders ----
// Each takes a cursor over a whole directory file and decodes its next
// entry: 0 decoded, WIMI_P15_SKIP padding (a run of 0xFF) or an entry to
// skip, WIMI_P15_END at the end of the data, WIMI_DER_WRONG_TAG or
// WIMI_DER_NO_MORE when malformed. Each clears its record first.

// The token information file.
int wimi_p15_tokeninfo_decode(WimiBuf buffer, WimiP15TokenInfo* out);
// An object directory entry: its type is the low four bits of its tag.
int wimi_p15_odf_entry_decode(WimiDerCursor* cursor, std::uint8_t* type, WimiP15Path* path);
// A Path element of `tag`. With a length element, *offset (when asked) is
// where its value's first byte lies, counted from the cursor's start, and
// *lengthContentLength its content length.
int wimi_p15_path_decode(WimiDerCursor* cursor, WimiP15Path* path, std::uint8_t tag, std::uint16_t* offset,
                         std::uint16_t* lengthContentLength);
int wimi_p15_aodf_entry_decode(WimiDerCursor* cursor, WimiP15Pin* out);
int wimi_p15_prkdf_entry_decode(WimiDerCursor* cursor, WimiP15Key* out);
int wimi_p15_cdf_entry_decode(WimiDerCursor* cursor, WimiP15Cert* out);
int wimi_p15_dodf_entry_decode(WimiDerCursor* cursor, WimiP15Data* out);
// The size of the next entry of a directory file, read over: 0 for an entry
// (tag 0x30 or [n]), WIMI_P15_SKIP for a padding run or a free area (tag 0),
// WIMI_DER_WRONG_TAG for another tag, WIMI_P15_END at the end.
int wimi_p15_entry_size(WimiDerCursor* cursor, std::uint16_t* size);
// An entry of the unused-space file: a padding run or a free area gives its
// length in path->length and WIMI_P15_SKIP; an entry its Path, with the
// offset counted from the entry's first byte.
int wimi_p15_unused_space_entry_decode(WimiDerCursor* cursor, WimiP15Path* path, std::uint16_t* offset,
                                       std::uint16_t* lengthContentLength);
