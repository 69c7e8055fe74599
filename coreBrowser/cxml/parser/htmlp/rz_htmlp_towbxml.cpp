/*
 * Turns HTML, XHTML or textual WML into a WBXML document held in one buffer of exact size.
 * RZ_HTMLP_ToWbxml prepares the input, then runs the parser, which calls the event functions here
 * in document order, and they pass tags, attributes and text on to the WBXML writer. The events
 * share one converter, whose last tag position and attribute count tie together the events of a
 * start tag. Text is handled in host byte order and turned big-endian only while the writer takes
 * it. Attributes and processing instructions without a usable token are left out, and the
 * conversion goes on.
 */
#include "rz_htmlp_towbxml.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"

namespace {

// Known at compile time; on a big-endian host both UCS-2 conversions below leave the bytes as they
// are.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// The context is the converter that RZ_HTMLP_ToWbxml puts last in its event table.
RZ_HTMLP_Converter_t* Converter(void* context) { return static_cast<RZ_HTMLP_Converter_t*>(context); }

bool Supported(RZ_Uint32 encoding) { return RZ_String_isEncodingSupported(encoding) == RZ_STAT_SUCCESS; }

// An attribute-start token that readers can tell from the global tokens of
// the attribute state (SWITCH_PAGE to LITERAL, EXT_I_0 to PI).
bool StartsAnAttribute(RZ_Uint16 token) {
    // Only the low byte is judged. With the WBXML global tokens at 0x00 to 0x04 and 0x40 to 0x43,
    // this lets through 0x05 to 0x3F and 0x44 to 0x7F; from 0x80 up the attribute state holds
    // value tokens, which cannot begin an attribute.
    const RZ_Uint8 b = static_cast<RZ_Uint8>(token & 0xFF);
    return token != RZ_WBXML_TOKEN_NOT_FOUND && b > wbxml::LITERAL && !(b >= wbxml::EXT_I_0 && b <= wbxml::PI) &&
           b < 0x80;
}

// Exchanges the two bytes of each unit in place, so a second call undoes the first. A last odd
// byte stays where it is.
void Swap(RZ_Uint8* bytes, RZ_Uint32 count) {
    for (RZ_Uint32 i = 0; i + 1 < count; i += 2) {
        const RZ_Uint8 b = bytes[i];
        bytes[i] = bytes[i + 1];
        bytes[i + 1] = b;
    }
}

// A piece of the input ready for the writer: the bytes and their counts,
// and whether they are a copy of the converter's own.
struct Piece {
    RZ_Uint8* bytes = nullptr;
    RZ_Uint32 byteCount = 0;
    RZ_Uint32 charCount = 0;
    // False while the bytes are borrowed, from the lexer or from the attribute's name. When true
    // the destructor frees them, so a Piece is handed on by pointer: a copy of an owning one would
    // free the block twice.
    bool owned = false;
    ~Piece() {
        if (owned) RZ_Mem_Free(bytes);
    }
};

// The characters of an interval without NUL characters, line ends
// normalised when asked.
RZ_Status_t Take(const RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_Interval_t* interval, bool normalise, Piece* piece) {
    RZ_Uint32 count = static_cast<RZ_Uint32>(interval->stop - interval->start);
    piece->charCount = static_cast<RZ_Uint32>(interval->stopChar - interval->startChar);
    // An empty interval or one without a start gives an empty piece and still succeeds; the
    // callers then see a byte count of 0 and null bytes.
    if (count == 0 || interval->start < 0) {
        piece->byteCount = 0;
        piece->charCount = 0;
        return RZ_STAT_SUCCESS;
    }
    RZ_Uint8* bytes = nullptr;
    if (RZ_HTMLP_Lexer_GetBytes(lexer, static_cast<RZ_Uint32>(interval->start), &count, &bytes) != RZ_STAT_SUCCESS)
        return RZ_STAT_FAILURE;
    piece->bytes = bytes;
    piece->byteCount = count;
    const RZ_Uint32 encoding = lexer->encoding;
    if (normalise) {
        RZ_Uint8* normalised = nullptr;
        const RZ_Status_t status =
            RZ_HTMLP_NormalizeLineEnds(encoding, &piece->charCount, &piece->byteCount, bytes, &normalised);
        if (status != RZ_STAT_SUCCESS) return status;
        // A different pointer means that a carriage return was found and a new block was made,
        // which the piece now has to free. The same pointer is still the lexer's text.
        if (normalised != bytes) {
            piece->bytes = normalised;
            piece->owned = true;
        }
    }
    // NUL characters would end the WBXML string early.
    const RZ_Uint32 width = encoding == RZ_CHARSET_UCS_2 ? 2 : 1;
    RZ_Uint32 nuls = 0;
    for (RZ_Uint32 i = 0; i + width <= piece->byteCount; i += width)
        if (piece->bytes[i] == 0 && (width == 1 || piece->bytes[i + 1] == 0)) ++nuls;
    if (nuls == 0) return RZ_STAT_SUCCESS;
    // The extra byte keeps the request above zero when the text is nothing but NULs. With one-byte
    // characters, "a", NUL, "b", NUL, "c" has 5 bytes and 2 NULs: 4 bytes are asked for, 3 are
    // filled, and both counts end at 3.
    auto* copy = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(piece->byteCount - nuls * width + 1));
    if (!copy) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Uint32 n = 0;
    for (RZ_Uint32 i = 0; i + width <= piece->byteCount; i += width) {
        if (piece->bytes[i] == 0 && (width == 1 || piece->bytes[i + 1] == 0)) continue;
        std::memcpy(copy + n, piece->bytes + i, width);
        n += width;
    }
    // The normalised copy, if there was one, has to go before its pointer is overwritten.
    if (piece->owned) RZ_Mem_Free(piece->bytes);
    piece->bytes = copy;
    piece->owned = true;
    piece->byteCount = n;
    piece->charCount -= nuls;
    return RZ_STAT_SUCCESS;
}

// UCS-2 text goes into WBXML big-endian: swapped for the call, then back.
struct BigEndianFor {
    RZ_Uint8* bytes;
    RZ_Uint32 count;
    bool active;
    // The swap is done on the caller's own bytes, which can be the lexer's text, so the destructor
    // has to restore them before anything reads that text again. Other encodings pass through
    // untouched.
    BigEndianFor(RZ_Uint32 encoding, RZ_Uint8* b, RZ_Uint32 n) : bytes(b), count(n), active(encoding == RZ_CHARSET_UCS_2) {
        if (active) RZ_HTMLP_Ucs2ToNetwork(bytes, count);
    }
    ~BigEndianFor() {
        if (active) RZ_HTMLP_Ucs2ToHost(bytes, count);
    }
};

}  // namespace

// ---- Support ----

void RZ_HTMLP_Ucs2ToHost(RZ_Uint8* bytes, RZ_Uint32 byteCount) {
    if (kLittleEndian) Swap(bytes, byteCount);
}

void RZ_HTMLP_Ucs2ToNetwork(RZ_Uint8* bytes, RZ_Uint32 byteCount) {
    if (kLittleEndian) Swap(bytes, byteCount);
}

// Turns CR LF and a lone CR into one LF each. Without any CR, `out` is the given text itself and
// the counts stay as they were; otherwise it is a new block that the caller frees. Callers tell
// the two apart by comparing pointers. Text that cannot be read as whole characters of the
// encoding fails.
RZ_Status_t RZ_HTMLP_NormalizeLineEnds(RZ_Uint32 encoding, RZ_Uint32* charCount, RZ_Uint32* byteCount,
                                       const RZ_Uint8* text, RZ_Uint8** out) {
    *out = const_cast<RZ_Uint8*>(text);
    const RZ_Uint32 count = *byteCount;
    bool carriageReturn = false;
    // This pass checks each character as well as looking for a CR; the copying loop below relies
    // on that and reads without checks of its own.
    for (RZ_Uint32 pos = 0; pos < count;) {
        const int n = RZ_String_charLength(text + pos, encoding);
        RZ_Ucs2 c = 0;
        if (n < 0 || pos + static_cast<RZ_Uint32>(n) > count || RZ_String_readChar(text + pos, &c, encoding) != n)
            return RZ_STAT_FAILURE;
        if (c == '\r') carriageReturn = true;
        pos += static_cast<RZ_Uint32>(n);
    }
    if (!carriageReturn) return RZ_STAT_SUCCESS;
    // The result never grows, so the input's size is enough.
    auto* copy = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(count));
    if (!copy) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Uint32 written = 0, chars = 0;
    bool afterCarriageReturn = false;
    for (RZ_Uint32 pos = 0; pos < count;) {
        RZ_Ucs2 c = 0;
        const int n = RZ_String_readChar(text + pos, &c, encoding);
        // Only the LF directly after a CR is dropped. "a", CR, LF, "b", CR (5 characters) becomes
        // "a", LF, "b", LF (4); in CR, LF, LF the second LF is kept, because the flag is cleared
        // here.
        if (c == '\n' && afterCarriageReturn) {
            afterCarriageReturn = false;
        } else if (c == '\r') {
            // A line feed of the same width in its place.
            std::memcpy(copy + written, text + pos, static_cast<std::size_t>(n));
            if (encoding == RZ_CHARSET_UCS_2) {
                const RZ_Ucs2 lf = '\n';
                std::memcpy(copy + written, &lf, 2);
            } else {
                copy[written] = '\n';
            }
            written += static_cast<RZ_Uint32>(n);
            ++chars;
            afterCarriageReturn = true;
        } else {
            std::memcpy(copy + written, text + pos, static_cast<std::size_t>(n));
            written += static_cast<RZ_Uint32>(n);
            ++chars;
            afterCarriageReturn = false;
        }
        pos += static_cast<RZ_Uint32>(n);
    }
    *out = copy;
    *byteCount = written;
    *charCount = chars;
    return RZ_STAT_SUCCESS;
}

// Judges the encoding by the first four bytes alone, and needs that many: shorter or null input
// fails with both results left unset. The bytes 3C 00 3F 00 match the last row and give 1000 with
// order 2; whatever matches no row is reported as UTF-8 with order 0.
RZ_Status_t RZ_HTMLP_DetectEncoding(RZ_Uint32 length, const RZ_Uint8* bytes, RZ_Uint32* encoding,
                                    RZ_Uint32* byteOrder) {
    if (length < 4 || !bytes) return RZ_STAT_FAILURE;
    const RZ_Uint8 a = bytes[0], b = bytes[1], c = bytes[2], d = bytes[3];
    struct Row {
        RZ_Uint32 encoding, order;
        bool match;
    } rows[] = {
        {1001, 1, (a == 0 && b == 0 && c == 0xFE && d == 0xFF) || (a == 0 && b == 0 && c == 0 && d == 0x3C)},
        {1001, 2, (a == 0xFF && b == 0xFE && c == 0 && d == 0) || (a == 0x3C && b == 0 && c == 0 && d == 0)},
        {1000, 1, (a == 0xFE && b == 0xFF && (c != 0 || d != 0)) || (a == 0 && b == 0x3C && c == 0 && d == 0x3F)},
        {1000, 2, (a == 0xFF && b == 0xFE && (c != 0 || d != 0)) || (a == 0x3C && b == 0 && c == 0x3F && d == 0)},
    };
    *encoding = RZ_CHARSET_UTF_8;
    *byteOrder = 0;
    // At most one row can match: FF FE 00 00 belongs to the second, and the last asks for a
    // non-zero third or fourth byte after FF FE.
    for (const Row& row : rows)
        if (row.match) {
            *encoding = row.encoding;
            *byteOrder = row.order;
            break;
        }
    return RZ_STAT_SUCCESS;
}

// ---- Events ----

RZ_Status_t RZ_HTMLP_OnStartDocument(RZ_HTMLP_Lexer*, void* context) {
    // The header declares the same encoding that the later text and attribute events hand to the
    // writer, so the two have to stay equal for the whole document.
    RZ_HTMLP_Converter_t* c = Converter(context);
    return RZ_WBXML_Writer_writeHeader(&c->writer, 3, c->publicId, c->encoding, 0);
}

// Writes nothing: the elements' END tokens come from their own end events. A failed parse is
// passed on as a failure.
RZ_Status_t RZ_HTMLP_OnEndDocument(RZ_HTMLP_Lexer*, bool failed, void*) {
    return failed ? RZ_STAT_FAILURE : RZ_STAT_SUCCESS;
}

// The name is ASCII, so its length serves as both the byte and the character count. The tag's
// place is kept as an index, not a pointer, because GrowWorkingCopy can move the buffer before the
// attribute and content bits are changed.
RZ_Status_t RZ_HTMLP_OnStartElement(RZ_Uint32 nameLength, const char* name, void* context) {
    RZ_HTMLP_Converter_t* c = Converter(context);
    RZ_Uint32 position = 0;
    const RZ_Status_t status =
        RZ_WBXML_Writer_writeTag(&c->writer, RZ_CHARSET_US_ASCII, nameLength, nameLength, name, &position);
    if (status != RZ_STAT_SUCCESS) return status;
    c->lastTag = position;
    c->attributesWritten = 0;
    // Whether content follows is not known yet, so the bit is set in advance and cleared again by
    // RZ_HTMLP_OnEndElement for an empty element.
    return RZ_WBXML_Writer_setContentBit(&c->writer, position);
}

RZ_Status_t RZ_HTMLP_OnEndElement(RZ_Uint32, const char*, bool empty, void* context) {
    RZ_HTMLP_Converter_t* c = Converter(context);
    // A WBXML tag without the content bit has no END token, so clearing the bit replaces writing
    // one. This needs `lastTag` to be the element being closed, which holds as long as `empty` is
    // reported before another element starts.
    if (empty) return RZ_WBXML_Writer_clearContentBit(&c->writer, c->lastTag);
    return RZ_WBXML_Writer_writeEnd(&c->writer);
}

// The attribute bit is set when an attribute is written (OnAttribute): an
// attribute may be left out.
RZ_Status_t RZ_HTMLP_OnAttributeStart(void*) { return RZ_STAT_SUCCESS; }

RZ_Status_t RZ_HTMLP_OnAttribute(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_Interval_t* name, bool noValue,
                                 const RZ_HTMLP_Interval_t* value, void* context) {
    RZ_HTMLP_Converter_t* c = Converter(context);
    const RZ_Uint32 encoding = c->encoding;
    if (!Supported(encoding)) return RZ_STAT_FAILURE;
    RZ_Uint32 nameBytes = static_cast<RZ_Uint32>(name->stop - name->start);
    const RZ_Uint32 nameChars = static_cast<RZ_Uint32>(name->stopChar - name->startChar);
    RZ_Uint8* nameText = nullptr;
    if (RZ_HTMLP_Lexer_GetBytes(lexer, static_cast<RZ_Uint32>(name->start), &nameBytes, &nameText) != RZ_STAT_SUCCESS)
        return RZ_STAT_FAILURE;
    // Names are written in small letters (in place: both passes see them so).
    const RZ_Uint32 width = encoding == RZ_CHARSET_UCS_2 ? 2 : 1;
    // Only A to Z change, by adding 32: "HREF" becomes "href" in the lexer's own text. The length
    // stays the same, so the name's interval remains valid.
    for (RZ_Uint32 i = 0; i + width <= nameBytes; i += width) {
        RZ_Ucs2 unit = 0;
        RZ_String_readChar(nameText + i, &unit, encoding);
        if (unit >= 'A' && unit <= 'Z') {
            unit = static_cast<RZ_Ucs2>(unit + ('a' - 'A'));
            if (width == 2)
                std::memcpy(nameText + i, &unit, 2);
            else
                nameText[i] = static_cast<RZ_Uint8>(unit);
        }
    }
    // A name without a usable token is dropped here, before anything is written or the attribute
    // bit is set, and it does not count as an error.
    if (!StartsAnAttribute(RZ_WBXML_Writer_attributeStartToken(&c->writer, encoding, nameChars, nameText)))
        return RZ_STAT_SUCCESS;
    Piece piece;
    // In the other encodings the value simply borrows the name's bytes, since nothing swaps them.
    if (noValue) {
        // A bare attribute has its own name as its value; in UCS-2 the value
        // is a copy, since it is turned big-endian while the name is looked
        // up.
        piece.byteCount = nameBytes;
        piece.charCount = nameChars;
        piece.bytes = nameText;
        if (encoding == RZ_CHARSET_UCS_2) {
            piece.bytes = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(nameBytes));
            if (!piece.bytes) return RZ_STAT_OUT_OF_MEMORY;
            piece.owned = true;
            std::memcpy(piece.bytes, nameText, nameBytes);
        }
    } else {
        // Line ends in attribute values are kept as they are; only NUL characters are taken out.
        const RZ_Status_t status = Take(lexer, value, false, &piece);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    RZ_Status_t status = RZ_WBXML_Writer_setAttributeBit(&c->writer, c->lastTag);
    if (status != RZ_STAT_SUCCESS) return status;
    // Declared after `piece`, so it is destroyed first: the bytes are swapped back before an owned
    // copy is freed. The name stays in host order throughout.
    const BigEndianFor bigEndian(encoding, piece.bytes, piece.byteCount);
    status = RZ_WBXML_Writer_writeAttribute(&c->writer, encoding, nameChars, nameText, piece.charCount,
                                            piece.byteCount, piece.bytes);
    // RZ_HTMLP_OnAttributesEnd needs this count to tell whether a list was begun.
    if (status == RZ_STAT_SUCCESS) ++c->attributesWritten;
    return status;
}

RZ_Status_t RZ_HTMLP_OnAttributesEnd(RZ_Uint32, void* context) {
    RZ_HTMLP_Converter_t* c = Converter(context);
    // Without a written attribute the tag has no attribute bit, and a reader would take an END
    // here as the end of the element's content.
    if (c->attributesWritten == 0) return RZ_STAT_SUCCESS;
    return RZ_WBXML_Writer_writeEnd(&c->writer);
}

RZ_Status_t RZ_HTMLP_OnContent(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_Interval_t* text, void* context) {
    RZ_HTMLP_Converter_t* c = Converter(context);
    Piece piece;
    const RZ_Status_t status = Take(lexer, text, true, &piece);
    if (status != RZ_STAT_SUCCESS) return status;
    // Reached for empty text and also for text made only of NULs, which Take reduces to nothing;
    // no empty string is written for it.
    if (piece.byteCount == 0) return RZ_STAT_SUCCESS;
    // As with attributes, the swap has to be undone before `piece` lets go of its bytes, so this
    // stays declared after it.
    const BigEndianFor bigEndian(c->encoding, piece.bytes, piece.byteCount);
    return RZ_WBXML_Writer_writeText(&c->writer, c->encoding, piece.byteCount, piece.bytes);
}

// CDATA goes out as opaque data, which carries its byte count instead of an ending NUL. NULs and
// line ends can therefore stay, and Take is not needed.
RZ_Status_t RZ_HTMLP_OnCData(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_Interval_t* data, void* context) {
    RZ_HTMLP_Converter_t* c = Converter(context);
    RZ_Uint32 count = static_cast<RZ_Uint32>(data->stop - data->start);
    if (count == 0) return RZ_STAT_SUCCESS;
    RZ_Uint8* bytes = nullptr;
    if (RZ_HTMLP_Lexer_GetBytes(lexer, static_cast<RZ_Uint32>(data->start), &count, &bytes) != RZ_STAT_SUCCESS)
        return RZ_STAT_FAILURE;
    // These are the lexer's bytes, not a copy; they are back in host order when the function
    // returns.
    const BigEndianFor bigEndian(c->encoding, bytes, count);
    return RZ_WBXML_Writer_writeOpaque(&c->writer, count, bytes);
}

RZ_Status_t RZ_HTMLP_OnProcessingInstruction(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_Interval_t* target,
                                             const RZ_HTMLP_Interval_t* data, void* context) {
    RZ_HTMLP_Converter_t* c = Converter(context);
    RZ_Uint32 targetBytes = static_cast<RZ_Uint32>(target->stop - target->start);
    RZ_Uint8* targetText = nullptr;
    if (RZ_HTMLP_Lexer_GetBytes(lexer, static_cast<RZ_Uint32>(target->start), &targetBytes, &targetText) !=
        RZ_STAT_SUCCESS)
        return RZ_STAT_FAILURE;
    const auto targetChars = static_cast<RZ_Uint32>(target->stopChar - target->startChar);
    // Checked before the PI token is written, so an instruction with an unusable target leaves no
    // trace in the output. The target is looked up as it is spelled, without the change to small
    // letters that attribute names get.
    if (!StartsAnAttribute(RZ_WBXML_Writer_attributeStartToken(&c->writer, c->encoding, targetChars, targetText)))
        return RZ_STAT_SUCCESS;
    RZ_Status_t status = RZ_WBXML_Writer_writePI(&c->writer);
    if (status != RZ_STAT_SUCCESS) return status;
    Piece piece;
    status = Take(lexer, data, false, &piece);
    if (status != RZ_STAT_SUCCESS) return status;
    {
        const BigEndianFor bigEndian(c->encoding, piece.bytes, piece.byteCount);
        status = RZ_WBXML_Writer_writeAttribute(&c->writer, c->encoding, targetChars, targetText, piece.charCount,
                                                piece.byteCount, piece.bytes);
    }
    if (status != RZ_STAT_SUCCESS) return status;
    // Closes the instruction, which is written as a PI token, one attribute with its value, and
    // END.
    return RZ_WBXML_Writer_writeEnd(&c->writer);
}

// ---- Conversion ----

namespace {

// Counts the document in a first pass and writes it in a second (the way
// the one pass is checked against).
bool g_sizingPass = false;

// The working copy of a one-pass conversion (the writer's user data) gets
// room for `needed` bytes more.
RZ_Status_t GrowWorkingCopy(RZ_WBXML_Writer_t* writer, RZ_Uint32 needed) {
    auto* working = static_cast<std::vector<RZ_Uint8>*>(writer->userData);
    const std::size_t wanted = static_cast<std::size_t>(writer->index) + needed;
    working->resize(std::max<std::size_t>({wanted, working->size() * 2, 4096}));
    // Resizing can move the storage, so the writer's pointer and capacity have to be renewed each
    // time.
    writer->buffer = working->data();
    writer->capacity = static_cast<RZ_Uint32>(std::min<std::size_t>(working->size(), 0xFFFFFFFFu));
    return RZ_STAT_SUCCESS;
}

}  // namespace

void RZ_HTMLP_SizingPassForTest(bool twoPasses) { g_sizingPass = twoPasses; }

// On success `out` receives a buffer that the caller owns, and `line` is 0; when the parse fails,
// `out` is null and `line` tells where the lexer stopped. The input serves as working memory:
// afterwards UCS-2 text is in host order and attribute names are in small letters.
RZ_Status_t RZ_HTMLP_ToWbxml(RZ_Buffer* input, RZ_Uint32 encoding, RZ_Buffer** out, RZ_Uint32* line,
                             RZ_Uint32 publicId, RZ_Uint8 elementCount, const RZ_HTMLP_Element_t* elements) {
    if (line) *line = 0;
    if (!input || !out || !line || !elements || input->length == 0 || !input->data) return RZ_STAT_FAILURE;
    *out = nullptr;
    RZ_Uint8* data = input->data;
    RZ_Uint32 length = input->length;
    // The byte order mark is not part of the document and would otherwise reach the parser as
    // text.
    if (encoding == RZ_CHARSET_UTF_8 && length >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        data += 3;
        length -= 3;
    }
    // UCS-2 input is taken as big-endian, and an odd length cannot be whole units. The swap comes
    // before the mark is looked for, so FE FF reads as FF FE on a little-endian host; hence both
    // forms are tested.
    if (encoding == RZ_CHARSET_UCS_2) {
        if (length % 2 != 0) return RZ_STAT_FAILURE;
        RZ_HTMLP_Ucs2ToHost(data, length);
        if (length >= 2 && ((data[0] == 0xFE && data[1] == 0xFF) || (data[0] == 0xFF && data[1] == 0xFE))) {
            data += 2;
            length -= 2;
        }
    }
    // Catches input that held only a byte order mark: EF BB BF has length 3 and passes the first
    // check, but nothing is left of it here.
    if (length == 0) return RZ_STAT_FAILURE;
    const RZ_WBXML_Dictionary_t* dictionary = RZ_WBXML_Dictionary_getByPublicId(publicId);
    if (!dictionary) return RZ_STAT_FAILURE;

    RZ_Buffer* result = RZ_Buffer_New(0);
    if (!result) return RZ_STAT_OUT_OF_MEMORY;
    auto* converter = static_cast<RZ_HTMLP_Converter_t*>(RZ_Mem_Malloc(sizeof(RZ_HTMLP_Converter_t)));
    if (!converter) {
        RZ_Buffer_Free(result);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    // Clears the tag position and attribute count before the first event.
    std::memset(converter, 0, sizeof *converter);
    converter->publicId = publicId;
    converter->encoding = encoding;
    RZ_WBXML_Writer_initialize(&converter->writer, 0, nullptr, nullptr, dictionary, dictionary, nullptr, nullptr,
                               nullptr, nullptr, nullptr, true);
    const RZ_HTMLP_EventTable events = {
        RZ_HTMLP_OnStartDocument, RZ_HTMLP_OnEndDocument, RZ_HTMLP_OnStartElement,
        RZ_HTMLP_OnEndElement,    RZ_HTMLP_OnContent,     RZ_HTMLP_OnCData,
        RZ_HTMLP_OnAttributeStart, RZ_HTMLP_OnAttribute,  RZ_HTMLP_OnAttributesEnd,
        RZ_HTMLP_OnProcessingInstruction, converter,
    };

    RZ_HTMLP_Lexer lexer;
    RZ_HTMLP_Lexer_Initialize(&lexer, length, data, elementCount, elements);
    lexer.encoding = encoding;
    RZ_Uint8* bytes = nullptr;
    RZ_Uint32 size = 0;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    if (g_sizingPass) {
        status = RZ_HTMLP_Parse(&lexer, &events);
        if (status == RZ_STAT_SUCCESS) {
            // In this pass the writer has no output block and its index alone gives the size
            // needed.
            size = converter->writer.index;
            bytes = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(size));
            if (!bytes) {
                RZ_Buffer_Free(result);
                RZ_Mem_Free(converter);
                return RZ_STAT_OUT_OF_MEMORY;
            }
            RZ_WBXML_Writer_initializeOutput(&converter->writer, size, bytes);
            // The lexer has to start again from the beginning for the second pass, with its
            // encoding set anew.
            RZ_HTMLP_Lexer_Initialize(&lexer, length, data, elementCount, elements);
            lexer.encoding = encoding;
            status = RZ_HTMLP_Parse(&lexer, &events);
            // The block was sized by the first pass, so a second pass that ends at another index
            // counts as a failure.
            if (status == RZ_STAT_SUCCESS && converter->writer.index != size) status = RZ_STAT_FAILURE;
        }
    } else {
        // One pass into a working copy that grows; the document then moves
        // to a block of its exact size (the bytes the sizing pass counts).
        std::vector<RZ_Uint8> working;
        // `working` lives only in this branch, and the writer points into it. The size and the
        // bytes therefore have to be taken before the branch ends.
        converter->writer.userData = &working;
        converter->writer.grow = GrowWorkingCopy;
        RZ_WBXML_Writer_initializeOutput(&converter->writer, 0, nullptr);
        status = RZ_HTMLP_Parse(&lexer, &events);
        if (status == RZ_STAT_SUCCESS) {
            size = converter->writer.index;
            bytes = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(size));
            if (!bytes) {
                RZ_Buffer_Free(result);
                RZ_Mem_Free(converter);
                return RZ_STAT_OUT_OF_MEMORY;
            }
            std::memcpy(bytes, working.data(), size);
        }
    }
    // From here on only the lexer, the block and the result are needed, on success and on failure
    // alike.
    RZ_Mem_Free(converter);
    if (status == RZ_STAT_SUCCESS) {
        // The result takes over the block, which must not be freed separately after this.
        result->data = bytes;
        result->length = size;
        result->capacity = size;
        *out = result;
        return RZ_STAT_SUCCESS;
    }
    // A block exists here only when the second of two passes failed; the result has not been given
    // the block yet, so each is released on its own.
    RZ_Mem_Free(bytes);
    RZ_Buffer_Free(result);
    RZ_Uint32 column = 0;
    // The lexer still stands where the parse stopped, which gives the position for the caller and
    // the log.
    RZ_HTMLP_Lexer_GetLineColumn(&lexer, line, &column);
    RZ_Logger_Log(1, "HTML Parse error:  line %d column %d\n", static_cast<RZ_Int32>(*line),
                  static_cast<RZ_Int32>(column));
    return status;
}
