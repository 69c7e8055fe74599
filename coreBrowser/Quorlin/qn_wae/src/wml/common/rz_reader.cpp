// The byte reader shared by the WAP side's binary decoders, and the small
// text conversions between 8-bit, UTF-8 and UCS-2 that go with it.
#include "rz_reader.h"

#include <cstring>

namespace {

// True when `count` bytes from the cursor's position plus `offset` lie in
// the buffer. Computed in 64 bits: offsets near the 32-bit limit cannot wrap.
bool Has(const RZ_Reader* reader, RZ_Uint64 offset, RZ_Uint64 count) {
    // The end may coincide with readerSize: at position 3 of a 5-byte buffer, two bytes pass and
    // three do not. A null buffer fails whatever the size says.
    return reader->buffer && static_cast<RZ_Uint64>(reader->readerPos) + offset + count <= reader->readerSize;
}

// Does no range check of its own, so each call must follow a successful Has for the same offset.
RZ_Uint8 At(const RZ_Reader* reader, RZ_Uint64 offset) {
    return reader->buffer[static_cast<RZ_Uint64>(reader->readerPos) + offset];
}

// Continuation bytes have the top bits 10, that is 0x80 to 0xBF.
bool IsContinuation(RZ_Uint8 b) { return (b & 0xC0) == 0x80; }

// One UTF-8 character of one to three bytes; `byteAt(i)` gives byte i of the
// sequence or -1 when it does not exist. Returns the length, 0 when invalid.
template <typename ByteAt>
RZ_Uint32 DecodeUtf8(ByteAt byteAt, RZ_Ucs2* out) {
    const int b0 = byteAt(0);
    if (b0 < 0) return 0;
    // The top four bits of the lead byte give the length: 0 to 7 stand alone, 12 and 13 lead two
    // bytes, 14 leads three. The results thus fit one 16-bit unit.
    switch (b0 >> 4) {
        case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
            *out = static_cast<RZ_Ucs2>(b0);
            return 1;
        // C3 A9 gives (3 << 6) | 0x29 = 0xE9.
        case 12: case 13: {
            const int b1 = byteAt(1);
            if (b1 < 0 || !IsContinuation(static_cast<RZ_Uint8>(b1))) return 0;
            *out = static_cast<RZ_Ucs2>(((b0 & 0x1F) << 6) | (b1 & 0x3F));
            return 2;
        }
        // E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
        case 14: {
            const int b1 = byteAt(1);
            // Must be settled before byte 2 is asked for: a terminator in this place ends the
            // decoding here, which RZ_Wae_Utf8DecodeChar relies on because it has no buffer size
            // to check against.
            if (b1 < 0 || !IsContinuation(static_cast<RZ_Uint8>(b1))) return 0;
            const int b2 = byteAt(2);
            if (b2 < 0 || !IsContinuation(static_cast<RZ_Uint8>(b2))) return 0;
            *out = static_cast<RZ_Ucs2>(((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
            return 3;
        }
        default:  // a continuation byte first, or a four-byte sequence
            return 0;
    }
}

// Measures from the position: characters are peeked and their lengths added
// to `lookahead` until the terminator has been counted. Returns false on a
// decoding failure (`lookahead` then holds the offset reached).
bool Measure(RZ_Reader* reader, RZ_Uint32* chars) {
    reader->lookahead = 0;
    RZ_Uint32 count = 0;
    for (;;) {
        RZ_Ucs2 c = 0;
        const RZ_Uint32 length = RZ_Reader_PeekChar(reader, &c);
        // Text that reaches the end of the buffer without a terminator also ends here, since the
        // peek then finds no bytes.
        if (length == 0) return false;
        reader->lookahead += length;
        // The terminator's bytes are already in `lookahead` but it is not counted as a character:
        // C3 A9 00 in UTF-8 gives one character and a lookahead of 3.
        if (c == 0) break;
        ++count;
    }
    *chars = count;
    return true;
}

}  // namespace

// ---- Set-up and position ----

void RZ_Reader_Init(RZ_Reader* reader, const RZ_Uint8* buffer, RZ_Uint32 size, RZ_Uint16 charset) {
    RZ_ASSERT(reader);
    reader->buffer = buffer;
    reader->readerSize = size;
    reader->readerPos = 0;
    reader->lookahead = 0;
    // An unsupported character set is stored as it is; it shows up later, when RZ_Reader_PeekChar
    // returns 0 for every character.
    reader->charset = charset == RZ_READER_CHARSET_UNKNOWN ? RZ_READER_CHARSET_LATIN1 : charset;
}

// The position must lie on an existing byte, so the end itself is refused here, although reading
// or RZ_Reader_Advance can leave the cursor there.
RZ_Uint8 RZ_Reader_SetPosition(RZ_Reader* reader, RZ_Uint32 pos) {
    RZ_ASSERT(reader);
    if (pos >= reader->readerSize) return 0;
    reader->readerPos = pos;
    return 1;
}

RZ_Uint32 RZ_Reader_GetPosition(const RZ_Reader* reader) {
    RZ_ASSERT(reader);
    return reader->readerPos;
}

RZ_Uint8 RZ_Reader_Advance(RZ_Reader* reader, RZ_Uint32 n) {
    RZ_ASSERT(reader);
    // Comparing with the bytes left avoids the wrap that readerPos + n could suffer; the
    // subtraction cannot go below zero while readerPos stays within readerSize.
    if (n > reader->readerSize - reader->readerPos) return 0;
    reader->readerPos += n;
    return 1;
}

// ---- Characters ----

RZ_Uint32 RZ_Reader_PeekChar(RZ_Reader* reader, RZ_Ucs2* out) {
    RZ_ASSERT(reader && out);
    switch (reader->charset) {
        case RZ_READER_CHARSET_UCS2: return RZ_Reader_PeekUcs2(reader, out);
        case RZ_READER_CHARSET_UTF8: return RZ_Reader_PeekUtf8(reader, out);
        case RZ_READER_CHARSET_LATIN1: return RZ_Reader_PeekLatin1(reader, out);
        case RZ_READER_CHARSET_ASCII: return RZ_Reader_PeekAscii(reader, out);
        default: return 0;
    }
}

RZ_Uint32 RZ_Reader_PeekUcs2(RZ_Reader* reader, RZ_Ucs2* out) {
    RZ_ASSERT(reader && out);
    // Both bytes must exist, so a single odd byte at the end counts as no character. The high byte
    // comes first: 20 AC is 0x20AC.
    if (!Has(reader, reader->lookahead, 2)) return 0;
    *out = static_cast<RZ_Ucs2>((At(reader, reader->lookahead) << 8) | At(reader, reader->lookahead + 1ULL));
    return 2;
}

RZ_Uint32 RZ_Reader_PeekUtf8(RZ_Reader* reader, RZ_Ucs2* out) {
    RZ_ASSERT(reader && out);
    const RZ_Uint64 start = reader->lookahead;
    // The decoder asks for bytes by index and gets -1 past the end, so a sequence cut off by the
    // end of the buffer is invalid and is not read beyond it.
    return DecodeUtf8(
        [reader, start](int i) -> int { return Has(reader, start + i, 1) ? At(reader, start + i) : -1; }, out);
}

RZ_Uint32 RZ_Reader_PeekLatin1(RZ_Reader* reader, RZ_Ucs2* out) {
    RZ_ASSERT(reader && out);
    if (!Has(reader, reader->lookahead, 1)) return 0;
    *out = At(reader, reader->lookahead);
    return 1;
}

// Bytes of 0x80 and above are not rejected; they come out unchanged, just as for ISO-8859-1.
RZ_Uint32 RZ_Reader_PeekAscii(RZ_Reader* reader, RZ_Ucs2* out) {
    RZ_ASSERT(reader && out);
    if (!Has(reader, reader->lookahead, 1)) return 0;
    *out = At(reader, reader->lookahead);
    return 1;
}

RZ_Uint8 RZ_Reader_ReadChar(RZ_Reader* reader, RZ_Ucs2* out) {
    RZ_ASSERT(reader && out);
    // A measuring call may have left an offset behind; without the reset the character would be
    // taken from further on while the position moved by its length only.
    reader->lookahead = 0;
    const RZ_Uint32 length = RZ_Reader_PeekChar(reader, out);
    if (length == 0) return 0;
    reader->readerPos += length;
    return 1;
}

// ---- Terminated strings ----

RZ_Uint32 RZ_Reader_StringLength(RZ_Reader* reader) {
    RZ_ASSERT(reader);
    RZ_Uint32 chars = 0;
    if (!Measure(reader, &chars)) return 0;
    reader->lookahead = 0;
    return chars;
}

RZ_Uint32 RZ_Reader_GetStringLength(RZ_Reader* reader) { return RZ_Reader_StringLength(reader); }

RZ_Uint32 RZ_Reader_StringByteLength(RZ_Reader* reader) {
    RZ_ASSERT(reader);
    RZ_Uint32 chars = 0;
    if (!Measure(reader, &chars)) return 0;
    // Includes the terminator, so 0 can only mean failure. `lookahead` keeps this value after the
    // return.
    return reader->lookahead;
}

RZ_Uint32 RZ_Reader_SkipString(RZ_Reader* reader) {
    RZ_ASSERT(reader);
    const RZ_Uint32 bytes = RZ_Reader_StringByteLength(reader);
    reader->lookahead = 0;
    // On failure the cursor stays at the start of the string.
    if (bytes == 0) return 0;
    reader->readerPos += bytes;
    return bytes;
}

// `n` is a number of bytes, the result a number of characters: with n = 3, the UTF-8 bytes 41 C3
// A9 give 2. A zero byte is counted like any other character and does not stop the scan.
RZ_Uint32 RZ_Reader_CountChars(RZ_Reader* reader, RZ_Int32 n) {
    RZ_ASSERT(reader);
    reader->lookahead = 0;
    RZ_Uint32 count = 0;
    // The sign is tested before the cast, which would turn a negative n into a huge limit.
    while (n > 0 && reader->lookahead < static_cast<RZ_Uint32>(n)) {
        RZ_Ucs2 c = 0;
        const RZ_Uint32 length = RZ_Reader_PeekChar(reader, &c);
        if (length == 0) return 0;
        reader->lookahead += length;
        ++count;
    }
    reader->lookahead = 0;
    return count;
}

// `out` has no size limit here: the caller must provide one unit per character plus one for the
// terminator, which RZ_Reader_StringLength can measure beforehand. On failure the units read so
// far are stored without a terminator and the position has moved past them.
RZ_Uint8 RZ_Reader_ReadString(RZ_Reader* reader, RZ_Ucs2* out) {
    RZ_ASSERT(reader && out);
    for (;;) {
        RZ_Ucs2 c = 0;
        if (!RZ_Reader_ReadChar(reader, &c)) return 0;
        *out++ = c;
        if (c == 0) return 1;
    }
}

// `n` counts bytes, not characters, and no terminator is added. In UTF-8, n = 3 on 41 C3 A9 stores
// two units; n = 2 stores the first and then fails, because the second character ends at byte 3.
RZ_Uint8 RZ_Reader_ReadCharsN(RZ_Reader* reader, RZ_Ucs2* out, RZ_Int32 n) {
    RZ_ASSERT(reader && out);
    if (n <= 0) return 1;
    const RZ_Uint32 start = reader->readerPos;
    const RZ_Uint32 limit = static_cast<RZ_Uint32>(n);
    while (reader->readerPos - start < limit) {
        reader->lookahead = 0;
        RZ_Ucs2 c = 0;
        const RZ_Uint32 length = RZ_Reader_PeekChar(reader, &c);
        if (length == 0) return 0;
        reader->readerPos += length;
        // A character running past the n bytes is consumed but not stored:
        // the caller's space holds only what the n bytes hold.
        if (reader->readerPos - start > limit) return 0;
        *out++ = c;
    }
    return 1;
}

// ---- Bytes and numbers ----

RZ_Uint8 RZ_Reader_ReadByte(RZ_Reader* reader, RZ_Uint8* out) {
    RZ_ASSERT(reader && out);
    if (!Has(reader, 0, 1)) return 0;
    *out = At(reader, 0);
    ++reader->readerPos;
    return 1;
}

RZ_Uint8 RZ_Reader_ReadBytes(RZ_Reader* reader, RZ_Uint8* dest, RZ_Uint32 n) {
    RZ_ASSERT(reader && (dest || n == 0));
    if (n == 0) return 1;
    // Checked for the whole block at once, so a failure copies nothing and leaves the position
    // alone.
    if (!Has(reader, 0, n)) return 0;
    std::memcpy(dest, reader->buffer + reader->readerPos, n);
    reader->readerPos += n;
    return 1;
}

RZ_Uint8 RZ_Reader_ReadInt16(RZ_Reader* reader, RZ_Uint16* out) {
    RZ_ASSERT(reader && out);
    RZ_Uint8 high = 0, low = 0;
    // High byte first: 01 2C is 300. `out` is written only when both bytes were read, but a
    // failure on the second leaves the cursor past the first.
    if (!RZ_Reader_ReadByte(reader, &high) || !RZ_Reader_ReadByte(reader, &low)) return 0;
    *out = static_cast<RZ_Uint16>((high << 8) | low);
    return 1;
}

RZ_Uint8 RZ_Reader_ReadInt32(RZ_Reader* reader, RZ_Uint32* out) {
    RZ_ASSERT(reader && out);
    RZ_Uint32 value = 0;
    for (int i = 0; i < 4; ++i) {
        RZ_Uint8 b = 0;
        if (!RZ_Reader_ReadByte(reader, &b)) return 0;
        // Each new byte pushes the earlier ones up by eight bits, so the first byte read ends up
        // highest.
        value = (value << 8) | b;
    }
    *out = value;
    return 1;
}

float RZ_Reader_ReadFloat32(RZ_Reader* reader) {
    RZ_ASSERT(reader);
    RZ_Uint32 bits = 0;
    // A failed read gives 0.0, which the caller cannot tell from a stored zero.
    if (!RZ_Reader_ReadInt32(reader, &bits)) return 0.0f;
    float value = 0.0f;
    static_assert(sizeof value == sizeof bits);
    // Copies the bit pattern instead of converting the number: 3F 80 00 00 becomes 1.0.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Seven value bits per byte, highest group first; a set top bit means another byte follows. 81 20
// gives (1 << 7) | 0x20 = 160. It starts at the position itself, ignores the incoming `lookahead`,
// and leaves the number's length there for the read and skip functions.
RZ_Uint8 RZ_Reader_PeekMbUint32(RZ_Reader* reader, RZ_Uint32* out) {
    RZ_ASSERT(reader && out);
    RZ_Uint32 value = 0;
    for (RZ_Uint64 offset = 0; Has(reader, offset, 1); ++offset) {
        const RZ_Uint8 b = At(reader, offset);
        value = (value << 7) | (b & 0x7F);
        if ((b & 0x80) == 0) {
            *out = value;
            reader->lookahead = static_cast<RZ_Uint32>(offset + 1);
            return 1;
        }
    }
    reader->lookahead = 0;
    return 0;
}

RZ_Uint8 RZ_Reader_ReadMbUint32(RZ_Reader* reader, RZ_Uint32* out) {
    RZ_ASSERT(reader && out);
    RZ_Uint32 value = 0;
    if (!RZ_Reader_PeekMbUint32(reader, &value)) return 0;
    // More than five bytes would have lost high bits of the value.
    if (reader->lookahead < 1 || reader->lookahead > 5) return 0;
    reader->readerPos += reader->lookahead;
    *out = value;
    return 1;
}

// Needs only the length, so unlike RZ_Reader_ReadMbUint32 it also steps over numbers longer than
// five bytes. Returns the bytes skipped, 0 when the number has no final byte.
RZ_Uint32 RZ_Reader_SkipMbUint32(RZ_Reader* reader) {
    RZ_ASSERT(reader);
    RZ_Uint32 value = 0;
    if (!RZ_Reader_PeekMbUint32(reader, &value)) return 0;
    reader->readerPos += reader->lookahead;
    return reader->lookahead;
}

// ---- Text conversions ----

RZ_Uint32 RZ_Ucs2_ToUtf8(RZ_Ucs2 c, RZ_Uint8* out) {
    RZ_ASSERT(out);
    if (c < 0x80) {
        out[0] = static_cast<RZ_Uint8>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<RZ_Uint8>(0xC0 | (c >> 6));
        out[1] = static_cast<RZ_Uint8>(0x80 | (c & 0x3F));
        return 2;
    }
    out[0] = static_cast<RZ_Uint8>(0xE0 | (c >> 12));
    out[1] = static_cast<RZ_Uint8>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<RZ_Uint8>(0x80 | (c & 0x3F));
    return 3;
}

RZ_Uint32 RZ_Ucs2_ToUtf16BE(RZ_Ucs2 c, RZ_Uint8* out) {
    RZ_ASSERT(out);
    out[0] = static_cast<RZ_Uint8>(c >> 8);
    out[1] = static_cast<RZ_Uint8>(c & 0xFF);
    return 2;
}

// The byte limits must match those of RZ_Ucs2_ToUtf8. The terminator is not included, so a buffer
// needs one byte more.
RZ_Uint32 RZ_Ucs2_Utf8Length(const RZ_Ucs2* s) {
    RZ_ASSERT(s);
    RZ_Uint32 bytes = 0;
    for (; *s; ++s) bytes += *s < 0x80 ? 1 : *s < 0x800 ? 2 : 3;
    return bytes;
}

RZ_Ucs2* RZ_Ascii_ToUcs2(RZ_Ucs2* dest, const char* src) {
    RZ_ASSERT(dest && src);
    RZ_Ucs2* d = dest;
    // Testing after the copy carries the terminator over too, so even an empty text writes one
    // unit.
    do {
        *d++ = static_cast<unsigned char>(*src);
    } while (*src++);
    return dest;
}

// Returns the place of the terminator just written, not the start of `dest`, so a caller can
// append there.
char* RZ_Ucs2_ToAscii(char* dest, const RZ_Ucs2* src) {
    RZ_ASSERT(dest && src);
    for (; *src; ++src) {
        RZ_ASSERT(*src < 0x80);
        *dest++ = static_cast<char>(*src);
    }
    *dest = 0;
    return dest;
}

RZ_Uint32 RZ_Wae_StrNLen(const char* s, RZ_Uint32 n) {
    if (!s) return 0;
    RZ_Uint32 length = 0;
    while (length < n && s[length]) ++length;
    return length;
}

// `n` is in bytes and the result in 16-bit units, so n = 5 allows at most 2. Working bytewise
// needs no alignment, and a unit ends the text only when both its bytes are zero.
RZ_Uint32 RZ_Wae_Ucs2NLen(const RZ_Uint8* data, RZ_Uint32 n) {
    if (!data) return 0;
    RZ_Uint32 units = 0;
    while (2ULL * units + 2 <= n && (data[2 * units] || data[2 * units + 1])) ++units;
    return units;
}

RZ_Uint32 RZ_Wae_Utf8DecodeChar(const RZ_Uint8* bytes, RZ_Ucs2* out) {
    RZ_ASSERT(bytes && out);
    // The terminator is never a continuation byte, so no byte past it is
    // looked at.
    return DecodeUtf8([bytes](int i) -> int { return bytes[i]; }, out);
}

void RZ_Wae_Utf8ToUcs2(const RZ_Uint8* src, RZ_Ucs2* dest) {
    RZ_ASSERT(src && dest);
    while (*src) {
        RZ_Ucs2 c = 0;
        const RZ_Uint32 length = RZ_Wae_Utf8DecodeChar(src, &c);
        // An invalid sequence ends the text here; what was converted before it is kept and
        // terminated.
        if (length == 0) break;
        *dest++ = c;
        src += length;
    }
    *dest = 0;
}

// `dest` never needs more room than `src` with its terminator, since each character takes at least
// one source byte and gives exactly one. C3 A9 becomes the single byte E9.
void RZ_Wae_Utf8ToLatin1(const RZ_Uint8* src, char* dest) {
    RZ_ASSERT(src && dest);
    while (*src) {
        RZ_Ucs2 c = 0;
        const RZ_Uint32 length = RZ_Wae_Utf8DecodeChar(src, &c);
        if (length == 0) break;
        *dest++ = static_cast<char>(c & 0xFF);
        src += length;
    }
    *dest = 0;
}
