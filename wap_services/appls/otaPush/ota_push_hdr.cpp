// The push header reader (otaPushHeaderUtils): the content type through a
// byte reader with a character decoder, the header fields through a handle
// that walks them. Every step checks the end of the block.
#include "ota_push_hdr.h"

#include <cstring>

#include "host/fatal.h"
#include "os_mem.h"

#ifndef NULL
#define NULL nullptr
#endif

namespace {

// ---- Byte reader ----

constexpr std::uint16_t kUcs2 = 1000;
constexpr std::uint16_t kUtf8 = 106;
constexpr std::uint16_t kLatin1 = 4;
constexpr std::uint16_t kAscii = 3;
// ReaderInit folds this number into kLatin1, so ReaderPeekChar needs no case for it.
constexpr std::uint16_t kLatin1Alias = 253;

// A cursor over a block it does not own. ReaderGetByte, ReaderUintvar and the media type readers
// move readerPos forward as they consume bytes; ReaderPeekChar only reports a size in `step` and
// leaves the move to its caller.
struct ByteReader {
    const std::uint8_t* data;
    std::uint32_t readerSize;
    std::uint32_t readerPos;
    std::uint16_t charset;
    // Set by ReaderUintvar and ReaderPeekChar on success only, so its value means nothing after
    // either of them returns false.
    std::uint32_t step;  // bytes of the last multi-byte item
};

void ReaderInit(ByteReader* r, const std::uint8_t* data, std::uint32_t size, std::uint16_t charset) {
    *r = ByteReader{data, size, 0, charset == kLatin1Alias ? kLatin1 : charset, 0};
}

bool ReaderGetByte(ByteReader* r, std::uint8_t* c) {
    if (!HOST_CHECK(r != NULL) || !HOST_CHECK(c != NULL)) return false;
    // The result is not used here: the bounds test on the next line is what stops the read.
    HOST_CHECK(r->readerPos <= r->readerSize);
    if (!r->data || r->readerPos >= r->readerSize) return false;
    *c = r->data[r->readerPos++];
    return true;
}

// 7 bits a byte, most significant group first; 1 to 5 bytes, all in the
// block. 64 bits wide so that a five-byte value shows whether it fits.
bool ReaderUintvar(ByteReader* r, std::uint64_t* value) {
    // A refused number leaves readerPos, `step` and `value` as they were, because all three are
    // written only once the last byte has been found. Example: 0x81 0x20 gives 1 << 7 | 0x20 = 160
    // and moves the reader by 2.
    if (!HOST_CHECK(r != NULL) || !r->data) return false;
    std::uint64_t v = 0;
    for (std::uint32_t n = 0; n < 5; ++n) {
        const std::uint32_t at = r->readerPos + n;
        if (at >= r->readerSize) return false;
        const std::uint8_t b = r->data[at];
        v = v << 7 | (b & 0x7F);
        if (!(b & 0x80)) {
            r->step = n + 1;
            r->readerPos += r->step;
            *value = v;
            return true;
        }
    }
    // The fifth byte still had its top bit set, so the number would need a sixth.
    return false;
}

// One character at readerPos by the reader's charset, without advancing;
// `step` gets its size. False when it is malformed or does not fit.
bool ReaderPeekChar(ByteReader* r, std::uint32_t* c) {
    if (!HOST_CHECK(r != NULL) || !HOST_CHECK(c != NULL) || !r->data) return false;
    // Stays 0 if readerPos is past the end; a plain unsigned subtraction would wrap to a huge
    // count and let the reads below through.
    const std::uint32_t left = r->readerPos < r->readerSize ? r->readerSize - r->readerPos : 0;
    const std::uint8_t* p = r->data + r->readerPos;
    switch (r->charset) {
    case kUcs2:
        if (left < 2) return false;
        *c = static_cast<std::uint32_t>(p[0]) << 8 | p[1];
        r->step = 2;
        return true;
    // OtaPushHdr_GetContentType opens its reader with kUtf8, so media type texts are decoded here.
    // Example: 0xC3 0xA9 has lead bits 3 and continuation bits 0x29, giving 3 << 6 | 0x29 = 0xE9
    // with `step` 2.
    case kUtf8: {
        if (left < 1) return false;
        const std::uint8_t lead = p[0];
        std::uint32_t n = 0;
        std::uint32_t v = 0;
        if (lead < 0x80) {
            n = 1, v = lead;
        } else if (lead >= 0xC0 && lead < 0xE0) {
            n = 2, v = lead & 0x1F;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            n = 3, v = lead & 0x0F;
        } else {
            return false;  // a continuation byte, or a lead of four or more bytes
        }
        // Must come before the continuation loop, which reads p[1] to p[n - 1] without a bounds
        // test of its own.
        if (left < n) return false;
        for (std::uint32_t i = 1; i < n; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            v = v << 6 | (p[i] & 0x3F);
        }
        *c = v;
        r->step = n;
        return true;
    }
    case kLatin1:
    case kAscii:
        if (left < 1) return false;
        *c = p[0];
        r->step = 1;
        return true;
    default:
        return false;
    }
}

// Characters from readerPos up to a zero character; 0 when one is rejected
// or the block ends first. `bytes` gets the bytes they take, terminator
// included. The reader does not move.
std::uint32_t ReaderTextLength(ByteReader* r, std::uint32_t* bytes) {
    // ReaderPeekChar reads at readerPos, so the scan moves the real position and puts it back
    // before returning, on failure as well. ReadMediaText depends on that: it copies from
    // readerPos after the count.
    const std::uint32_t start = r->readerPos;
    std::uint32_t count = 0;
    std::uint32_t c = 0;
    bool ended = false;
    while (ReaderPeekChar(r, &c)) {
        r->readerPos += r->step;
        if (c == 0) {
            ended = true;
            break;
        }
        ++count;
    }
    const std::uint32_t taken = r->readerPos - start;
    r->readerPos = start;
    // An empty text also counts 0, so a caller cannot tell it from a rejected one; ReadMediaText
    // refuses both. `bytes` is not written on this path.
    if (!ended) return 0;
    if (bytes) *bytes = taken;
    return count;
}

// A media type text at readerPos: a copy of its bytes up to the zero byte,
// when it decodes and ends inside the block; null otherwise.
char* ReadMediaText(ByteReader* r) {
    std::uint32_t bytes = 0;
    const std::uint32_t count = ReaderTextLength(r, &bytes);
    if (count == 0) return nullptr;
    // `bytes` includes the terminator, so the copy needs no extra room. The reader moves past the
    // text only after the allocation has succeeded.
    auto* s = static_cast<char*>(os_block_alloc(bytes));
    if (!s) return nullptr;
    std::memcpy(s, r->data + r->readerPos, bytes);
    s[bytes - 1] = 0;
    r->readerPos += bytes;
    return s;
}

// Puts a single-byte type in a memory block of its own, so the caller frees a short type exactly
// as it frees a long integer one.
std::uint8_t* OneByte(std::uint8_t value) {
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(1));
    if (b) b[0] = value;
    return b;
}

// The media type after a value length or length quote.
bool ReadMediaType(ByteReader* r, char** media, std::uint8_t** binary, std::uint8_t* binaryLength) {
    // The next byte selects the form: 1 to 30 counts the bytes of a long integer, 0x80 and above
    // is a short code, 0x20 to 0x7F begins a text. Exactly one of `media` and `binary` is set on
    // success. Example: 0x02 0x03 0x0A gives the two binary bytes 0x03 0x0A, in block order.
    std::uint8_t c = 0;
    if (!ReaderGetByte(r, &c)) return false;
    if (c <= 30) {
        // A long integer of c bytes.
        if (c == 0 || r->readerSize - r->readerPos < c) return false;
        auto* b = static_cast<std::uint8_t*>(os_block_alloc(c));
        if (!b) return false;
        std::memcpy(b, r->data + r->readerPos, c);
        r->readerPos += c;
        *binary = b;
        *binaryLength = c;
        return true;
    }
    // A length quote is accepted only as the first byte of the content type, where
    // OtaPushHdr_GetContentType handles it, not a second time here.
    if (c == 31) return false;
    if (c >= 0x80) {
        *binary = OneByte(c & 0x7F);
        *binaryLength = *binary ? 1 : 0;
        return *binary != nullptr;
    }
    // The byte just read is the first character of the text, so it is given back before the text
    // is read.
    --r->readerPos;
    *media = ReadMediaText(r);
    return *media != nullptr;
}

// ---- Field walking ----

bool IsEncodedByte(std::uint8_t b) { return b < 0x20 || b >= 0x80; }
bool IsTextByte(std::uint8_t b) { return b >= 0x20 && b < 0x80; }

// Past a zero-terminated text at `p`, or null when it does not end before `end`.
const std::uint8_t* PastText(const std::uint8_t* p, const std::uint8_t* end) {
    // `p` must not lie beyond `end`, or the difference turns into a huge size; the callers test
    // that first. The result may equal `end` when the zero is the last byte of the block.
    const void* zero = std::memchr(p, 0, static_cast<std::size_t>(end - p));
    return zero ? static_cast<const std::uint8_t*>(zero) + 1 : nullptr;
}

// Which value forms a lookup accepts for a field code. LengthAllowed takes encoded or text values
// and skips a value length in front; EncodedOnly and TextOnly look at the first value byte
// directly and answer OTA_PUSH_HDR_NONE for the other kind; a code in None is not searched for at
// all.
enum class Group { None, LengthAllowed, EncodedOnly, TextOnly };

Group GroupOf(std::uint8_t code) {
    switch (code) {
    case 0x00: case 0x80: case 0x81: case 0x83: case 0x87: case 0x88:
    case 0x91: case 0xA0: case 0xA1: case 0xA7: case 0xAA: case 0xAD:
        return Group::LengthAllowed;
    case 0x82: case 0x85: case 0x92: case 0x94: case 0x97: case 0x9B:
    case 0x9D: case 0xA5: case 0xAF: case 0xB4: case 0xB7: case 0xBF:
        return Group::EncodedOnly;
    case 0x8E: case 0x93: case 0x96: case 0x9C: case 0xA4: case 0xA6:
    case 0xA9: case 0xB0: case 0xB1: case 0xC1:
        return Group::TextOnly;
    default:
        return Group::None;
    }
}

// Skips a value length at `p` when there is one (a byte below 0x20).
const std::uint8_t* SkipLeadingLength(const std::uint8_t* p, const std::uint8_t* end) {
    // A null or exhausted position is handed back unchanged, so callers can pass the result of
    // OtaPushHdr_ValuePosition directly and test once afterwards. The length is decoded only to
    // step over it; its number is dropped.
    if (!p || p >= end || *p >= 0x20) return p;
    std::uint32_t length = 0;
    return OtaPushHdr_ValueLength(p, end, &length);
}

// The kind of the value at `p`, a value length allowed in front.
std::uint8_t KindAfterLength(const std::uint8_t* p, const std::uint8_t* end) {
    // Example: for 0x03 0xAE 0x81 0xEA the length 3 is skipped and 0xAE makes the value encoded;
    // for a value starting with 'a' nothing is skipped and it is text.
    p = SkipLeadingLength(p, end);
    if (!p || p >= end) return OTA_PUSH_HDR_NONE;
    return IsEncodedByte(*p) ? OTA_PUSH_HDR_ENCODED : OTA_PUSH_HDR_TEXT;
}

// Does the field at `header_name` carry the requested name: the well-known
// `code` (from 0x80), or the text `match_name` compared without case over
// its length ("" matches any field)?
bool NameMatches(const std::uint8_t* header_name, const std::uint8_t* end, std::uint8_t code,
                 const char* match_name) {
    if (!HOST_CHECK(header_name != NULL) || !HOST_CHECK(match_name != NULL)) return false;
    if (header_name >= end) return false;
    if (code >= 0x80) return *header_name == code;
    const std::uint32_t n = static_cast<std::uint32_t>(std::strlen(match_name));
    if (n == 0) return true;
    if (static_cast<std::uint32_t>(end - header_name) < n || !IsTextByte(*header_name)) return false;
    char name[64];
    // The name must fit the local buffer with its terminator, so at most 63 characters can be
    // compared.
    if (n >= sizeof name) return false;
    std::memcpy(name, header_name, n);
    name[n] = 0;
    return OtaPushHdr_CompareNoCase(name, match_name, n) == 0;
}

// The classification of the current field's value for `code`.
std::uint8_t Classify(const OtaPushHdrHandle* h, std::uint8_t code) {
    // Works on h->current, so the lookup has to store the matched field there before calling this.
    const std::uint8_t* v = OtaPushHdr_ValuePosition(h->current, h->end);
    if (!v || v >= h->end) return OTA_PUSH_HDR_NONE;
    switch (GroupOf(code)) {
    case Group::LengthAllowed:
        return KindAfterLength(v, h->end);
    case Group::EncodedOnly:
        return IsEncodedByte(*v) ? OTA_PUSH_HDR_ENCODED : OTA_PUSH_HDR_NONE;
    case Group::TextOnly:
        return IsTextByte(*v) ? OTA_PUSH_HDR_TEXT : OTA_PUSH_HDR_NONE;
    default:
        return OTA_PUSH_HDR_NONE;
    }
}

}  // namespace

// ---- Content type ----

bool OtaPushHdr_GetContentType(const std::uint8_t* header, std::uint32_t length, char** mediaType,
                               std::uint8_t** binaryType, std::uint8_t* binaryLength) {
    if (!HOST_CHECK(mediaType != NULL) || !HOST_CHECK(binaryType != NULL) || !HOST_CHECK(binaryLength != NULL)) {
        return false;
    }
    *mediaType = nullptr;
    *binaryType = nullptr;
    *binaryLength = 0;
    ByteReader reader;
    // A null header is treated as an empty block, so the first ReaderGetByte fails and the outputs
    // keep the null and zero values just set.
    ReaderInit(&reader, header, header ? length : 0, kUtf8);
    std::uint8_t first = 0;
    if (!ReaderGetByte(&reader, &first)) return false;
    bool ok = false;
    // The length itself is not kept: the media type is bounded by the end of the block, and
    // parameters after it stay unread. Example: 0x03 0xAE 0x81 0xEA gives the binary type 0x2E
    // with length 1, the same as 0xAE alone.
    if (first <= 30) {
        ok = ReadMediaType(&reader, mediaType, binaryType, binaryLength);
    } else if (first == 31) {
        std::uint64_t quoted = 0;
        ok = ReaderUintvar(&reader, &quoted) && quoted <= 0x7FFFFFFF &&
             ReadMediaType(&reader, mediaType, binaryType, binaryLength);
    } else if (first >= 0x80) {
        *binaryType = OneByte(first & 0x7F);
        *binaryLength = *binaryType ? 1 : 0;
        ok = *binaryType != nullptr;
    } else {
        // A text without a length in front: its first character has already been consumed, so the
        // reader steps back to it.
        --reader.readerPos;
        *mediaType = ReadMediaText(&reader);
        ok = *mediaType != nullptr;
    }
    if (!ok) {
        os_block_dealloc(*mediaType);
        os_block_dealloc(*binaryType);
        *mediaType = nullptr;
        *binaryType = nullptr;
        *binaryLength = 0;
    }
    return ok;
}

// ---- Header handle ----

OtaPushHdrHandle* OtaPushHdr_HandleCreate(const std::uint8_t* data, std::uint32_t length, std::uint8_t writeMode,
                                          std::uint8_t contentTypeFirst) {
    // In write mode the length is only a size hint.
    if (!writeMode && !HOST_CHECK((data != NULL) || (length == 0))) return nullptr;
    auto* h = static_cast<OtaPushHdrHandle*>(os_block_alloc(sizeof(OtaPushHdrHandle)));
    if (!h) return nullptr;
    // Zeroing comes first because the branches below fill only their own fields; write mode relies
    // on it for the null `data`, from which `current` and `end` become null too.
    std::memset(h, 0, sizeof *h);
    h->state = 7;
    h->contentTypeFirst = contentTypeFirst ? 1 : 0;
    if (writeMode) {
        h->writeMode = 1;
        h->sizeHint = length;
    } else {
        h->readMode = 1;
        // The block is borrowed, not copied: it must stay alive and unchanged for as long as the
        // handle is used.
        h->data = data;
        h->length = length;
        h->capacity = length;
    }
    h->current = h->data;
    h->end = h->data ? h->data + h->length : nullptr;
    return h;
}

// Frees the handle alone; the block passed to OtaPushHdr_HandleCreate stays with its owner.
void OtaPushHdr_HandleFree(OtaPushHdrHandle* handle) { os_block_dealloc(handle); }

// Example with the block 0xAE 0xB4 0x84, content type first: a lookup of 0xB4 skips the value
// 0xAE, matches at offset 1 and finds 0x84 at offset 2, so it answers OTA_PUSH_HDR_ENCODED.
// OtaPushHdr_GetIntegerValue then gives 0x84 & 0x7F = 4.
std::uint8_t OtaPushHdr_FindField(OtaPushHdrHandle* pHndl, std::uint8_t code, std::uint8_t continueFlag) {
    if (!HOST_CHECK(pHndl != NULL)) return OTA_PUSH_HDR_NONE;
    OtaPushHdrHandle* h = pHndl;
    if (!h->readMode || !h->data || h->length == 0) return OTA_PUSH_HDR_NONE;
    // Cleared on each search, since OtaPushHdr_GetIntegerValue uses it to tell the nameless
    // content type from a named field.
    h->atContentType = 0;
    const bool contentTypeCode = code == 0 || code == OTA_PUSH_HDR_CONTENT_TYPE;
    const std::uint8_t* from = nullptr;
    if (!continueFlag) {
        if (h->contentTypeFirst && contentTypeCode) {
            h->current = h->data;
            h->atContentType = 1;
            return KindAfterLength(h->data, h->end);
        }
        h->current = h->data;
        if (h->contentTypeFirst) {
            // The leading content type has no name, so only a value is skipped to reach the first
            // field. Null means that no field follows it.
            h->current = OtaPushHdr_SkipValue(h->data, h->end);
            if (!h->current) {
                h->current = h->data;
                return OTA_PUSH_HDR_NONE;
            }
        }
    }
    // Tested after `current` has been reset, so a fresh lookup of an unsupported code still moves
    // the handle back to the first field.
    if (GroupOf(code) == Group::None) return OTA_PUSH_HDR_NONE;
    if (!continueFlag) {
        from = h->current;
    } else if (h->current == h->data && h->contentTypeFirst) {
        // Still on the nameless content type: OtaPushHdr_NextField would take its first byte for a
        // field name and lose its place, so one value is skipped instead.
        from = OtaPushHdr_SkipValue(h->data, h->end);
    } else {
        from = h->current ? OtaPushHdr_NextField(h->current, h->end) : nullptr;
    }
    // Code 0 asks for no name: any field matches.
    const char* name = "";
    // Ends for certain, since each step moves at least one byte forward and becomes null at the
    // end of the block or at a malformed field.
    for (const std::uint8_t* p = from; p && p < h->end; p = OtaPushHdr_NextField(p, h->end)) {
        if (NameMatches(p, h->end, code, name)) {
            h->current = p;
            return Classify(h, code);
        }
    }
    // A miss does not clear `current`: a fresh lookup leaves it on the first field, a continued
    // one on the field it started from. Test the returned kind before reading a value.
    return OTA_PUSH_HDR_NONE;
}

// A result of 0 can be a real zero as well as a failure, so the kind from OtaPushHdr_FindField is
// what shows that a value exists.
std::uint32_t OtaPushHdr_GetIntegerValue(OtaPushHdrHandle* handle) {
    if (!HOST_CHECK(handle != NULL)) return 0;
    if (!handle->data || !handle->current || handle->current >= handle->end) return 0;
    std::uint32_t value = 0;
    if (handle->current == handle->data && handle->atContentType) {
        const std::uint8_t* p = SkipLeadingLength(handle->data, handle->end);
        return p && OtaPushHdr_Integer(p, handle->end, &value) ? value : 0;
    }
    // The field's own code in the block decides the form, not the code last searched for. A field
    // outside the two lists below, one with a text name included, is reported and answers 0.
    const std::uint8_t code = *handle->current;
    const std::uint8_t* v = OtaPushHdr_ValuePosition(handle->current, handle->end);
    bool integer_field = true;
    switch (code) {
    case 0x80: case 0x81: case 0x83: case 0x87: case 0x88:
    case 0x91: case 0xA0: case 0xA1: case 0xAD:
        v = SkipLeadingLength(v, handle->end);
        break;
    case 0x82: case 0x85: case 0x92: case 0x94: case 0x97: case 0x9B:
    case 0x9D: case 0xA5: case 0xA7: case 0xAF: case 0xB4: case 0xBF:
        break;
    default:
        integer_field = false;
        break;
    }
    if (!HOST_CHECK(integer_field)) return 0;
    return v && OtaPushHdr_Integer(v, handle->end, &value) ? value : 0;
}

// ---- Helpers on raw positions ----

const std::uint8_t* OtaPushHdr_ValuePosition(const std::uint8_t* Position, const std::uint8_t* End) {
    if (!HOST_CHECK(Position != NULL) || !HOST_CHECK(End != NULL)) return nullptr;
    if (Position >= End) return nullptr;
    const std::uint8_t b = *Position;
    // A well-known name takes one byte. Null if it is the last one, so a non-null result can be
    // read without another test.
    if (b >= 0x80) return Position + 1 < End ? Position + 1 : nullptr;
    if (b == 0x7F) return nullptr;  // shift delimiter
    if (b >= 0x20) {
        const std::uint8_t* v = PastText(Position, End);
        return v && v < End ? v : nullptr;
    }
    // A byte below 0x20 cannot begin a name, so the position is taken as standing on a value
    // already.
    return Position;
}

const std::uint8_t* OtaPushHdr_SkipValue(const std::uint8_t* Position, const std::uint8_t* End) {
    if (!HOST_CHECK(Position != NULL) || !HOST_CHECK(End != NULL)) return nullptr;
    if (Position >= End) return nullptr;
    const std::uint8_t b = *Position;
    const std::uint8_t* next = nullptr;
    if (b >= 0x80) {
        next = Position + 1;
    } else if (b >= 0x20) {
        next = PastText(Position, End);
    } else {
        std::uint32_t length = 0;
        const std::uint8_t* p = OtaPushHdr_ValueLength(Position, End, &length);
        // The length is compared before it is added, so no pointer beyond the block is formed.
        // Example: in 0x02 0x81 0x82 0xB4 0x84 four bytes follow the length; 2 < 4, and the next
        // position is 0xB4.
        if (p && length < static_cast<std::uint32_t>(End - p)) next = p + length;
    }
    // Null covers both a malformed value and one that ends exactly at `End`: either way there is
    // nothing left to walk.
    return next && next < End ? next : nullptr;
}

const std::uint8_t* OtaPushHdr_NextField(const std::uint8_t* Position, const std::uint8_t* End) {
    if (!HOST_CHECK(Position != NULL) || !HOST_CHECK(End != NULL)) return nullptr;
    // The name (a well-known byte, or a text with its terminator), then the value.
    const std::uint8_t* v = OtaPushHdr_ValuePosition(Position, End);
    return v ? OtaPushHdr_SkipValue(v, End) : nullptr;
}

const std::uint8_t* OtaPushHdr_ValueLength(const std::uint8_t* Position, const std::uint8_t* End,
                                           std::uint32_t* length) {
    if (!HOST_CHECK(Position != NULL) || !HOST_CHECK(End != NULL)) return nullptr;
    if (Position >= End) return nullptr;
    const std::uint8_t b = *Position;
    if (b <= 30) {
        if (length) *length = b;
        // May equal `End` when the length is the last byte, and the length is not compared with
        // what remains; callers test both before reading on.
        return Position + 1;
    }
    if (b == 31) return OtaPushHdr_Uintvar(Position + 1, End, length);
    return nullptr;
}

const std::uint8_t* OtaPushHdr_Uintvar(const std::uint8_t* Position, const std::uint8_t* End, std::uint32_t* value) {
    if (!HOST_CHECK(Position != NULL) || !HOST_CHECK(End != NULL)) return nullptr;
    std::uint64_t v = 0;
    for (std::uint32_t n = 0; n < 5; ++n) {
        if (Position + n >= End) return nullptr;
        const std::uint8_t b = Position[n];
        v = v << 7 | (b & 0x7F);
        if (!(b & 0x80)) {
            // Five bytes carry 35 bits. 0x8F 0xFF 0xFF 0xFF 0x7F is 0xFFFFFFFF and passes; 0x90
            // 0x80 0x80 0x80 0x00 is one more and is refused, with `value` left unwritten.
            if (v > 0xFFFFFFFFu) return nullptr;
            if (value) *value = static_cast<std::uint32_t>(v);
            return Position + n + 1;
        }
    }
    return nullptr;
}

const std::uint8_t* OtaPushHdr_Integer(const std::uint8_t* Position, const std::uint8_t* End, std::uint32_t* value) {
    if (!HOST_CHECK(Position != NULL) || !HOST_CHECK(End != NULL)) return nullptr;
    if (Position >= End) return nullptr;
    const std::uint8_t b = *Position;
    if (b >= 0x80) {
        if (value) *value = b & 0x7F;
        return Position + 1;
    }
    // A count, then that many bytes, most significant first: 0x02 0x03 0xE8 gives 3 << 8 | 0xE8 =
    // 1000. The returned position may equal `End`, unlike that of OtaPushHdr_SkipValue.
    if (b <= 30) {
        if (static_cast<std::uint32_t>(End - Position - 1) < b) return nullptr;
        std::uint32_t v = 0;
        for (std::uint32_t i = 1; i <= b; ++i) v = v << 8 | Position[i];
        if (value) *value = v;
        return Position + 1 + b;
    }
    // 31 and the text bytes 0x20 to 0x7F do not begin an integer.
    return nullptr;
}

int OtaPushHdr_CompareNoCase(const char* string1, const char* string2, std::uint32_t n) {
    // A null string sorts before a non-null one, and two nulls answer 0.
    if (!HOST_CHECK(string1 != NULL) || !HOST_CHECK(string2 != NULL)) return string1 ? 1 : (string2 ? -1 : 0);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Through unsigned char, so that bytes from 0x80 sort after ASCII whether or not plain
        // char is signed.
        int a = static_cast<unsigned char>(string1[i]);
        int b = static_cast<unsigned char>(string2[i]);
        if (a >= 'a' && a <= 'z') a -= 'a' - 'A';
        if (b >= 'a' && b <= 'z') b -= 'a' - 'A';
        if (a != b) return a - b;
        // Both strings ended together; going on would read past their terminators when `n` is
        // larger than their length.
        if (a == 0) break;
    }
    return 0;
}
