/*
 * Turns tokens, names and strings into a WBXML byte stream. The public calls come down to
 * RZ_WBXML_Writer_writeBytes, which either advances the index alone (sizing) or also copies into
 * the buffer. Named tags and attributes are first looked up in a dictionary, then handed to the
 * string table or replaced by a fallback token. The writer remembers the current tag page and
 * attribute page separately, so a switch is emitted just when a token's page differs. Both passes
 * have to make the same calls from the same starting pages, or the counted size will not match the
 * output.
 */
#include "rz_wbxml_writer.h"

#include <cstring>
#include <iterator>

namespace {

// Ends in 0 because both lookups in UnknownToken take it without a length.
constexpr RZ_Ucs2 kUnknown[] = {'z', 'z', 'z', 'u', 'n', 'k', 'n', 'o', 'w', 'n', 0};

RZ_Status_t WriteByte(RZ_WBXML_Writer_t* writer, RZ_Uint8 byte) { return RZ_WBXML_Writer_writeBytes(writer, &byte, 1); }

// The bits are patched after the fact because a tag is written before its producer knows whether
// content or attributes follow. While sizing there is no byte to patch and the size does not
// depend on the bits, so it succeeds without looking at the position. In the output pass the limit
// is the capacity, so the position should be one reported by writeTagToken or writeTag.
RZ_Status_t ChangeBit(RZ_WBXML_Writer_t* writer, RZ_Uint32 position, RZ_Uint8 bit, bool set) {
    if (writer->sizing) return RZ_STAT_SUCCESS;
    if (!writer->buffer || position >= writer->capacity) return RZ_STAT_FAILURE;
    if (set)
        writer->buffer[position] |= bit;
    else
        writer->buffer[position] &= static_cast<RZ_Uint8>(~bit);
    return RZ_STAT_SUCCESS;
}

// The page-qualified token of "zzzunknown" among a dictionary's tags or
// attribute starts; 0xFFFF when it has none.
RZ_Uint16 UnknownToken(const RZ_WBXML_Dictionary_t* dictionary, bool tag) {
    // Tag names are looked up from plain UCS-2, attribute names through an RZ_String_t. The final
    // true asks for an exact match in case.
    if (tag) return RZ_WBXML_Dictionary_getTagToken(dictionary, kUnknown, true);
    RZ_String_t name{};
    RZ_String_initFromUCS2(&name, kUnknown);
    return RZ_WBXML_Dictionary_getAttributeTokenFromString(dictionary, &name, RZ_CHARSET_UCS_2, true);
}

}  // namespace

// Sets every field, so it has to come first; the two shorter initializers below reset a part of
// the fields and rely on the rest. Both pages start at 0, the pages a WBXML document begins in, so
// page 0 tokens need no switch.
void RZ_WBXML_Writer_initialize(RZ_WBXML_Writer_t* writer, RZ_Uint32 capacity, RZ_Uint8* buffer,
                                RZ_WBXML_WriterGrow_f grow, const RZ_WBXML_Dictionary_t* tagDictionary,
                                const RZ_WBXML_Dictionary_t* attributeDictionary, RZ_WBXML_TableFind_f tableFind,
                                RZ_WBXML_TableAdd_f tableAdd, void* userData, RZ_WBXML_IterateInit_f iterateInit,
                                RZ_WBXML_IterateNext_f iterateNext, bool sizing) {
    RZ_ASSERT(writer != nullptr);
    writer->index = 0;
    writer->capacity = capacity;
    writer->buffer = buffer;
    writer->grow = grow;
    writer->tagDictionary = tagDictionary;
    writer->attributeDictionary = attributeDictionary;
    writer->tableFind = tableFind;
    writer->tableAdd = tableAdd;
    writer->userData = userData;
    writer->stringTableIterateInit = iterateInit;
    writer->stringTableIterateNext = iterateNext;
    writer->tagCodePage = 0;
    writer->attributeCodePage = 0;
    writer->sizing = sizing ? 1 : 0;
}

// Keeps the dictionaries, callbacks, user data, buffer and capacity from the earlier initialize.
// The buffer is not touched while sizing is 1.
void RZ_WBXML_Writer_initializeSizing(RZ_WBXML_Writer_t* writer) {
    writer->index = 0;
    writer->tagCodePage = 0;
    writer->attributeCodePage = 0;
    writer->sizing = 1;
}

// Starts the output pass with the same dictionaries and callbacks as the sizing pass. Resetting
// the pages matters: if the sizing pass ended on tag page 2 and that were kept, the first page 2
// tag would go out without its two switch bytes.
void RZ_WBXML_Writer_initializeOutput(RZ_WBXML_Writer_t* writer, RZ_Uint32 capacity, RZ_Uint8* buffer) {
    writer->index = 0;
    writer->capacity = capacity;
    writer->buffer = buffer;
    writer->tagCodePage = 0;
    writer->attributeCodePage = 0;
    writer->sizing = 0;
}

// ---- Bytes ----

RZ_Status_t RZ_WBXML_Writer_writeBytes(RZ_WBXML_Writer_t* writer, const void* bytes, RZ_Uint32 count) {
    // An empty write counts as a failure, so callers with possibly empty data, such as
    // writeInlineString and writeOpaque, test the length first.
    if (count == 0) return RZ_STAT_FAILURE;
    // Summed in 64 bits so that the check below sees an overflow: index 0xFFFFFFFF plus 1 gives
    // 0x100000000 instead of wrapping to 0.
    const RZ_Uint64 end = static_cast<RZ_Uint64>(writer->index) + count;
    if (end > 0xFFFFFFFFu) return RZ_STAT_OUT_OF_MEMORY;
    if (writer->sizing) {
        writer->index = static_cast<RZ_Uint32>(end);
        return RZ_STAT_SUCCESS;
    }
    // The grow callback receives the writer so it can replace buffer and capacity, and the count
    // of this write rather than the total. With index 10, capacity 12 and count 5 it is passed 5,
    // and the capacity must reach at least 15.
    if (end > writer->capacity && writer->grow) {
        const RZ_Status_t status = writer->grow(writer, count);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    // Checked again after growing, since a callback may report success without making enough room.
    // It also covers a writer without a grow callback and one without a buffer. The index has not
    // moved on any of the failure paths.
    if (end > writer->capacity || !writer->buffer) return RZ_STAT_OUT_OF_MEMORY;
    std::memcpy(writer->buffer + writer->index, bytes, count);
    writer->index = static_cast<RZ_Uint32>(end);
    return RZ_STAT_SUCCESS;
}

// Splits the value into 7-bit groups, lowest first, then emits them highest first with 0x80 on
// every byte but the last. For 0xA0 the groups are 0x20 and 0x01, and the output is 0x81 0x20.
// Five groups hold 35 bits, enough for any 32-bit value.
RZ_Status_t RZ_WBXML_Writer_writeMbUint32(RZ_WBXML_Writer_t* writer, RZ_Uint32 value) {
    RZ_Uint8 groups[5];
    int n = 0;
    // Runs at least once, so 0 becomes the single byte 0x00.
    do {
        groups[n++] = static_cast<RZ_Uint8>(value & 0x7F);
        value >>= 7;
    } while (value != 0 && n < 5);
    RZ_Uint8 out[5];
    for (int i = 0; i < n; ++i) out[i] = static_cast<RZ_Uint8>(groups[n - 1 - i] | (i + 1 < n ? 0x80 : 0));
    return RZ_WBXML_Writer_writeBytes(writer, out, static_cast<RZ_Uint32>(n));
}

RZ_Status_t RZ_WBXML_Writer_setContentBit(RZ_WBXML_Writer_t* writer, RZ_Uint32 position) {
    return ChangeBit(writer, position, wbxml::TAG_CONTENT, true);
}

RZ_Status_t RZ_WBXML_Writer_clearContentBit(RZ_WBXML_Writer_t* writer, RZ_Uint32 position) {
    return ChangeBit(writer, position, wbxml::TAG_CONTENT, false);
}

RZ_Status_t RZ_WBXML_Writer_setAttributeBit(RZ_WBXML_Writer_t* writer, RZ_Uint32 position) {
    return ChangeBit(writer, position, wbxml::TAG_ATTRIBUTES, true);
}

RZ_Status_t RZ_WBXML_Writer_clearAttributeBit(RZ_WBXML_Writer_t* writer, RZ_Uint32 position) {
    return ChangeBit(writer, position, wbxml::TAG_ATTRIBUTES, false);
}

// ---- Document ----

RZ_Status_t RZ_WBXML_Writer_writeHeader(RZ_WBXML_Writer_t* writer, RZ_Uint8 version, RZ_Uint32 publicId,
                                        RZ_Uint32 charset, RZ_Uint32 stringTableByteCount) {
    RZ_Status_t status = WriteByte(writer, version);
    if (status == RZ_STAT_SUCCESS) status = RZ_WBXML_Writer_writeMbUint32(writer, publicId);
    if (status == RZ_STAT_SUCCESS) status = RZ_WBXML_Writer_writeMbUint32(writer, charset);
    if (status == RZ_STAT_SUCCESS) status = RZ_WBXML_Writer_writeMbUint32(writer, stringTableByteCount);
    // With a table length of 0 the callbacks are not called and may be null.
    if (status != RZ_STAT_SUCCESS || stringTableByteCount == 0) return status;
    // A nonzero length needs both callbacks. The length is already written at this point, so it
    // has to equal the total of the bytes the iteration yields, because a reader uses it to find
    // where the body starts.
    RZ_ASSERT(writer->stringTableIterateInit != nullptr && writer->stringTableIterateNext != nullptr);
    RZ_WBXML_StringTableIterator_t iterator{};
    status = writer->stringTableIterateInit(writer->userData, &iterator);
    if (status != RZ_STAT_SUCCESS) return status;
    for (;;) {
        RZ_Uint32 count = 0;
        const void* bytes = nullptr;
        status = writer->stringTableIterateNext(&iterator, &count, &bytes);
        // DONE is the normal end and is turned into success; a status other than MORE stops the
        // header and is passed on. DONE is tested before the entry is written, so bytes delivered
        // together with it are not used.
        if (status == RZ_STAT_WBXML_ITERATE_DONE) return RZ_STAT_SUCCESS;
        if (status != RZ_STAT_WBXML_ITERATE_MORE) return status;
        status = RZ_WBXML_Writer_writeBytes(writer, bytes, count);
        if (status != RZ_STAT_SUCCESS) return status;
    }
}

// ---- Tags and attributes ----

RZ_Status_t RZ_WBXML_Writer_writeTagToken(RZ_WBXML_Writer_t* writer, RZ_Uint16 pageToken, RZ_Uint32* position) {
    // The high byte is the code page and the low byte the token. 0x0209 while on page 0 writes
    // SWITCH_PAGE, 0x02, 0x09; a second 0x0209 writes 0x09 alone.
    const auto page = static_cast<RZ_Uint8>(pageToken >> 8);
    if (page != writer->tagCodePage) {
        writer->tagCodePage = page;
        const RZ_Uint8 change[2] = {wbxml::SWITCH_PAGE, page};
        const RZ_Status_t status = RZ_WBXML_Writer_writeBytes(writer, change, 2);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    // Taken after the page switch, so that the content and attribute bits are later set on the tag
    // byte and not on SWITCH_PAGE.
    if (position) *position = writer->index;
    return WriteByte(writer, static_cast<RZ_Uint8>(pageToken & 0xFF));
}

RZ_Status_t RZ_WBXML_Writer_writeTag(RZ_WBXML_Writer_t* writer, RZ_Uint32 encoding, RZ_Uint32 charCount,
                                     RZ_Uint32 byteCount, const void* name, RZ_Uint32* position) {
    RZ_Uint16 token = 0;
    // Three ways in order: the dictionary token, a literal through the string table, then the
    // fallback token. The literal keeps the real name, so the fallback is used just when no table
    // add function was given.
    if (RZ_WBXML_Dictionary_getTagTokenEncoded(writer->tagDictionary, encoding, charCount, name, &token) ==
        RZ_STAT_SUCCESS)
        return RZ_WBXML_Writer_writeTagToken(writer, token, position);
    if (writer->tableAdd) {
        RZ_Uint32 offset = 0;
        // Called in the sizing pass too. The offset should be the same in both passes because its
        // encoded length depends on it: 127 takes one byte, 128 takes two.
        const RZ_Status_t status = writer->tableAdd(writer->userData, byteCount, name, &offset);
        if (status != RZ_STAT_SUCCESS) return status;
        // A literal involves no page switch, so the LITERAL byte itself is next and can take the
        // same content and attribute bits as a tag token.
        if (position) *position = writer->index;
        return RZ_WBXML_Writer_writeLiteral(writer, offset);
    }
    token = UnknownToken(writer->tagDictionary, true);
    if (!RZ_CHECK(token != RZ_WBXML_TOKEN_NOT_FOUND)) return RZ_STAT_FAILURE;
    return RZ_WBXML_Writer_writeTagToken(writer, token, position);
}

RZ_Status_t RZ_WBXML_Writer_writeLiteral(RZ_WBXML_Writer_t* writer, RZ_Uint32 offset) {
    const RZ_Status_t status = WriteByte(writer, wbxml::LITERAL);
    if (status != RZ_STAT_SUCCESS) return status;
    return RZ_WBXML_Writer_writeMbUint32(writer, offset);
}

// Works like writeTagToken but on the attribute page, which is kept apart because WBXML switches
// tag and attribute pages independently. No position is reported, as attribute tokens have no bits
// to patch.
RZ_Status_t RZ_WBXML_Writer_writeAttributeToken(RZ_WBXML_Writer_t* writer, RZ_Uint16 pageToken) {
    const auto page = static_cast<RZ_Uint8>(pageToken >> 8);
    if (page != writer->attributeCodePage) {
        writer->attributeCodePage = page;
        const RZ_Uint8 change[2] = {wbxml::SWITCH_PAGE, page};
        const RZ_Status_t status = RZ_WBXML_Writer_writeBytes(writer, change, 2);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    return WriteByte(writer, static_cast<RZ_Uint8>(pageToken & 0xFF));
}

RZ_Status_t RZ_WBXML_Writer_writeAttributeName(RZ_WBXML_Writer_t* writer, RZ_Uint32 encoding, RZ_Uint32 charCount,
                                               RZ_Uint32 byteCount, const void* name) {
    RZ_Uint16 token = 0;
    if (RZ_WBXML_Dictionary_getAttributeNameToken(writer->attributeDictionary, encoding, charCount, name, &token) ==
        RZ_STAT_SUCCESS)
        return RZ_WBXML_Writer_writeAttributeToken(writer, token);
    if (writer->tableAdd) {
        RZ_Uint32 offset = 0;
        const RZ_Status_t status = writer->tableAdd(writer->userData, byteCount, name, &offset);
        if (status != RZ_STAT_SUCCESS) return status;
        return RZ_WBXML_Writer_writeLiteral(writer, offset);
    }
    token = UnknownToken(writer->attributeDictionary, false);
    if (!RZ_CHECK(token != RZ_WBXML_TOKEN_NOT_FOUND)) return RZ_STAT_FAILURE;
    return RZ_WBXML_Writer_writeAttributeToken(writer, token);
}

RZ_Uint16 RZ_WBXML_Writer_attributeStartToken(const RZ_WBXML_Writer_t* writer, RZ_Uint32 encoding,
                                              RZ_Uint32 nameCharCount, const void* name) {
    RZ_Uint16 token = 0;
    // A token whose low six bits equal LITERAL is refused as well. In WBXML that covers LITERAL
    // and its variants with the 0x40 and 0x80 bits, which a reader would take as the start of a
    // string table offset.
    if (RZ_WBXML_Dictionary_getAttributeNameToken(writer->attributeDictionary, encoding, nameCharCount, name,
                                                  &token) != RZ_STAT_SUCCESS ||
        (token & 0x3F) == wbxml::LITERAL)
        token = UnknownToken(writer->attributeDictionary, false);
    return token;
}

RZ_Status_t RZ_WBXML_Writer_writeAttribute(RZ_WBXML_Writer_t* writer, RZ_Uint32 encoding, RZ_Uint32 nameCharCount,
                                           const void* name, RZ_Uint32 valueCharCount, RZ_Uint32 valueByteCount,
                                           const void* value) {
    // Unlike writeAttributeName this does not use the string table: a name the dictionary lacks
    // goes out as the fallback start token.
    const RZ_Uint16 token = RZ_WBXML_Writer_attributeStartToken(writer, encoding, nameCharCount, name);
    if (!RZ_CHECK(token != RZ_WBXML_TOKEN_NOT_FOUND)) return RZ_STAT_FAILURE;
    RZ_Status_t status = RZ_WBXML_Writer_writeAttributeToken(writer, token);
    // An empty or null value leaves the start token alone, without an empty inline string after
    // it.
    if (status != RZ_STAT_SUCCESS || valueCharCount == 0 || !value) return status;
    RZ_Uint16 valueToken = 0;
    // A UCS-2 value comes as it goes into the document, big-endian, while
    // the dictionary's names are native: looked up from a native copy. No
    // value name is as long as the copy can be.
    const void* lookedUp = value;
    RZ_Ucs2 native[64];
    if (encoding == RZ_CHARSET_UCS_2) {
        lookedUp = nullptr;
        // Leaves room for the terminator, so up to 63 characters are converted. The byte count
        // must cover them all, or the loop would read past the value. If either test fails,
        // lookedUp stays null and the value is written inline.
        if (valueCharCount < std::size(native) && valueByteCount >= 2 * valueCharCount) {
            const auto* bytes = static_cast<const RZ_Uint8*>(value);
            for (RZ_Uint32 i = 0; i < valueCharCount; ++i)
                native[i] = static_cast<RZ_Ucs2>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
            native[valueCharCount] = 0;
            lookedUp = native;
        }
    }
    if (lookedUp && RZ_WBXML_Dictionary_getAttributeValueToken(writer->attributeDictionary, encoding, valueCharCount,
                                                               lookedUp, &valueToken) == RZ_STAT_SUCCESS) {
        // The dictionary holds the whole value (and nothing more).
        const RZ_Ucs2* held = RZ_WBXML_Dictionary_getAttributeName(writer->attributeDictionary, valueToken);
        // Both lengths are in characters. A held name of another length would change the value on
        // reading, so in that case the inline form is used.
        if (held && static_cast<RZ_Uint32>(RZ_String_ucs2Length(held)) == valueCharCount)
            return RZ_WBXML_Writer_writeAttributeToken(writer, valueToken);
    }
    return RZ_WBXML_Writer_writeInlineString(writer, encoding, valueByteCount, value);
}

// ---- Content ----

RZ_Status_t RZ_WBXML_Writer_writeText(RZ_WBXML_Writer_t* writer, RZ_Uint32 encoding, RZ_Uint32 byteCount,
                                      const void* text) {
    // Without a find function, or when the string is not found, the text goes inline. A failing
    // lookup ends the call before anything is written.
    if (writer->tableFind) {
        bool found = false;
        RZ_Uint32 offset = 0;
        const RZ_Status_t status = writer->tableFind(writer->userData, byteCount, text, &found, &offset);
        if (status != RZ_STAT_SUCCESS) return status;
        if (found) {
            const RZ_Status_t written = WriteByte(writer, wbxml::STR_T);
            if (written != RZ_STAT_SUCCESS) return written;
            return RZ_WBXML_Writer_writeMbUint32(writer, offset);
        }
    }
    return RZ_WBXML_Writer_writeInlineString(writer, encoding, byteCount, text);
}

RZ_Status_t RZ_WBXML_Writer_writeInlineString(RZ_WBXML_Writer_t* writer, RZ_Uint32 encoding, RZ_Uint32 byteCount,
                                              const void* text) {
    RZ_ASSERT(RZ_String_isEncodingSupported(encoding) == RZ_STAT_SUCCESS);
    RZ_Status_t status = WriteByte(writer, wbxml::STR_I);
    if (status != RZ_STAT_SUCCESS) return status;
    const auto* bytes = static_cast<const RZ_Uint8*>(text);
    // Empty text is allowed, even with a null pointer, and gives STR_I followed by the terminator
    // alone.
    if (byteCount > 0) {
        status = RZ_WBXML_Writer_writeBytes(writer, bytes, byteCount);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    const RZ_Uint8 zeros[2] = {0, 0};
    if (encoding == RZ_CHARSET_UCS_2) {
        // Both bytes have to be zero. The big-endian character 0x0100 ends in one zero byte and
        // still needs a terminator.
        if (byteCount >= 2 && bytes[byteCount - 1] == 0 && bytes[byteCount - 2] == 0) return RZ_STAT_SUCCESS;
        return RZ_WBXML_Writer_writeBytes(writer, zeros, 2);
    }
    if (byteCount >= 1 && bytes[byteCount - 1] == 0) return RZ_STAT_SUCCESS;
    return RZ_WBXML_Writer_writeBytes(writer, zeros, 1);
}

RZ_Status_t RZ_WBXML_Writer_writeEntity(RZ_WBXML_Writer_t* writer, RZ_Uint32 code) {
    const RZ_Status_t status = WriteByte(writer, wbxml::ENTITY);
    if (status != RZ_STAT_SUCCESS) return status;
    return RZ_WBXML_Writer_writeMbUint32(writer, code);
}

RZ_Status_t RZ_WBXML_Writer_writeOpaque(RZ_WBXML_Writer_t* writer, RZ_Uint32 length, const void* data) {
    RZ_Status_t status = WriteByte(writer, wbxml::OPAQUE);
    if (status == RZ_STAT_SUCCESS) status = RZ_WBXML_Writer_writeMbUint32(writer, length);
    // A zero length gives the token and a length byte of 0; calling writeBytes with it would turn
    // a valid empty block into a failure.
    if (status != RZ_STAT_SUCCESS || length == 0) return status;
    return RZ_WBXML_Writer_writeBytes(writer, data, length);
}

RZ_Status_t RZ_WBXML_Writer_writeExtension(RZ_WBXML_Writer_t* writer, RZ_Uint8 token, RZ_Uint32 value,
                                           RZ_Uint32 byteCount, const void* bytes) {
    if (!RZ_CHECK(wbxml::IsAnyExtension(token))) return RZ_STAT_FAILURE;  // wrong token
    RZ_Status_t status = WriteByte(writer, token);
    if (status != RZ_STAT_SUCCESS) return status;
    // The three kinds differ in what follows the token. The inline kind copies the caller's bytes
    // as they are, without the terminator that writeInlineString would add; the table kind writes
    // value as a multi-byte integer; the single-byte kind ends with the token.
    if (wbxml::IsExtI(token)) {
        if (!RZ_CHECK(byteCount > 0 && bytes != nullptr)) return RZ_STAT_FAILURE;
        return RZ_WBXML_Writer_writeBytes(writer, bytes, byteCount);
    }
    if (wbxml::IsExtT(token)) return RZ_WBXML_Writer_writeMbUint32(writer, value);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_WBXML_Writer_writeExtensionTableString(RZ_WBXML_Writer_t* writer, RZ_Uint8 token,
                                                      RZ_Uint32 byteCount, const void* bytes) {
    if (!writer->tableAdd) return RZ_STAT_FAILURE;
    RZ_Uint32 offset = 0;
    const RZ_Status_t status = writer->tableAdd(writer->userData, byteCount, bytes, &offset);
    if (status != RZ_STAT_SUCCESS) return status;
    // Passes no bytes, so an inline extension token is turned down by writeExtension.
    return RZ_WBXML_Writer_writeExtension(writer, token, offset, 0, nullptr);
}

RZ_Status_t RZ_WBXML_Writer_writePI(RZ_WBXML_Writer_t* writer) { return WriteByte(writer, wbxml::PI); }

RZ_Status_t RZ_WBXML_Writer_writeEnd(RZ_WBXML_Writer_t* writer) { return WriteByte(writer, wbxml::END); }
