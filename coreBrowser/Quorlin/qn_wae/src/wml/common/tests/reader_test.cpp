// The byte reader: characters in each character set, terminated strings,
// big-endian numbers, multi-byte integers and the text conversions, with
// glibc's iconv as the oracle of the UTF-8 encoder.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rz_reader.h"

namespace reader_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The reader keeps a pointer to the bytes and does not own them, so the vector has to outlive it.
// An empty vector goes in as a null buffer of size 0.
RZ_Reader Over(const Bytes& bytes, RZ_Uint16 charset) {
    RZ_Reader reader{};
    RZ_Reader_Init(&reader, bytes.empty() ? nullptr : bytes.data(), static_cast<RZ_Uint32>(bytes.size()), charset);
    return reader;
}

std::string Hex(const Bytes& bytes) {
    std::string text;
    // Exactly enough for two digits, the space and the terminator. Each byte leaves a trailing
    // space, which is why the iconv message further down has none before its text.
    char part[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(part, sizeof part, "%02X ", b);
        text += part;
    }
    return text;
}

// ---- Characters ----

struct CharRow {
    RZ_Uint16 charset;
    Bytes bytes;
    // Serves twice: as the number of bytes the peek returns and as the position after the
    // character is read.
    RZ_Uint32 length;  // 0: no character
    RZ_Ucs2 expected;
};

TEST(ReaderChars, PeekDecodesOneCharacterByTheCharset) {
    const CharRow rows[] = {
        {RZ_READER_CHARSET_UTF8, {0xE4, 0xB8, 0xAD}, 3, 0x4E2D},
        {RZ_READER_CHARSET_UTF8, {0xE4, 0x41, 0xAD}, 0, 0},
        {RZ_READER_CHARSET_UTF8, {0xE4, 0xB8, 0x41}, 0, 0},
        {RZ_READER_CHARSET_UTF8, {0xE4, 0xB8}, 0, 0},
        {RZ_READER_CHARSET_UTF8, {0xC3}, 0, 0},  // continuation beyond the buffer
        {RZ_READER_CHARSET_UTF8, {0xC3, 0xA9}, 2, 0xE9},
        {RZ_READER_CHARSET_UTF8, {0xC3, 0x29}, 0, 0},
        {RZ_READER_CHARSET_UTF8, {0xF0, 0x9F, 0x98, 0x80}, 0, 0},
        {RZ_READER_CHARSET_UTF8, {0xA9}, 0, 0},
        {RZ_READER_CHARSET_UTF8, {0x7F}, 1, 0x7F},
        {RZ_READER_CHARSET_UTF8, {0xC0, 0x80}, 2, 0x0000},  // overlong forms decode as they stand
        {RZ_READER_CHARSET_UTF8, {0xED, 0xA0, 0x80}, 3, 0xD800},
        {RZ_READER_CHARSET_UTF8, {}, 0, 0},
        {RZ_READER_CHARSET_UCS2, {0x4E, 0x2D}, 2, 0x4E2D},
        {RZ_READER_CHARSET_UCS2, {0x41}, 0, 0},  // a lone last byte
        {RZ_READER_CHARSET_LATIN1, {0xE9}, 1, 0xE9},
        {RZ_READER_CHARSET_ASCII, {0xE9}, 1, 0xE9},
        {RZ_READER_CHARSET_UNKNOWN, {0xE9, 0xB8}, 1, 0xE9},  // 253 reads as ISO-8859-1
        {2, {0x41}, 0, 0},
        {RZ_READER_CHARSET_UNKNOWN + 1, {0x41}, 0, 0},
    };
    for (const CharRow& row : rows) {
        SCOPED_TRACE("charset " + std::to_string(row.charset) + ": " + Hex(row.bytes));
        RZ_Reader reader = Over(row.bytes, row.charset);
        // Set to a value no row expects, because one row decodes to 0 and would otherwise look the
        // same as an output that was never written.
        RZ_Ucs2 c = 0xFFFF;
        EXPECT_EQ(RZ_Reader_PeekChar(&reader, &c), row.length);
        if (row.length) EXPECT_EQ(c, row.expected);
        // A peek moves neither the position nor the lookahead, so it can be repeated, and the read
        // that follows decodes the same bytes.
        EXPECT_EQ(reader.readerPos, 0u);
        EXPECT_EQ(reader.lookahead, 0u);
        EXPECT_EQ(RZ_Reader_ReadChar(&reader, &c), row.length ? 1 : 0);
        EXPECT_EQ(reader.readerPos, row.length);
    }
}

TEST(ReaderChars, InitTakesCharset253AsLatin1) {
    const Bytes bytes{0x41};
    // The replacement happens in Init, so code that looks at the charset field afterwards sees
    // ISO-8859-1 and not 253.
    EXPECT_EQ(Over(bytes, RZ_READER_CHARSET_UNKNOWN).charset, RZ_READER_CHARSET_LATIN1);
    EXPECT_EQ(Over(bytes, RZ_READER_CHARSET_UTF8).charset, RZ_READER_CHARSET_UTF8);
}

TEST(ReaderChars, PeekDecodesAtTheLookaheadOffset) {
    const Bytes bytes{'a', 0xE4, 0xB8, 0xAD, 0xC3};
    RZ_Reader reader = Over(bytes, RZ_READER_CHARSET_UTF8);
    // The lookahead is a byte offset added to the position. At 1 the peek skips the letter a and
    // decodes the three-byte character behind it.
    reader.lookahead = 1;
    RZ_Ucs2 c = 0;
    EXPECT_EQ(RZ_Reader_PeekUtf8(&reader, &c), 3u);
    EXPECT_EQ(c, 0x4E2D);
    reader.lookahead = 4;  // the continuation would lie beyond the buffer
    EXPECT_EQ(RZ_Reader_PeekUtf8(&reader, &c), 0u);
    // ReadChar starts over from the position.
    EXPECT_EQ(RZ_Reader_ReadChar(&reader, &c), 1);
    EXPECT_EQ(c, 'a');
}

// ---- Position ----

TEST(ReaderPosition, SetPositionBelowTheSizeAdvanceUpToIt) {
    // The two calls have different limits. With four bytes, SetPosition accepts 0 to 3 and refuses
    // 4, while Advance may land exactly on the end. A refused call leaves the position where it
    // was.
    const Bytes bytes{1, 2, 3, 4};
    RZ_Reader reader = Over(bytes, RZ_READER_CHARSET_LATIN1);
    EXPECT_EQ(RZ_Reader_SetPosition(&reader, 3), 1);
    EXPECT_EQ(RZ_Reader_GetPosition(&reader), 3u);
    EXPECT_EQ(RZ_Reader_SetPosition(&reader, 4), 0);
    EXPECT_EQ(RZ_Reader_GetPosition(&reader), 3u);
    EXPECT_EQ(RZ_Reader_SetPosition(&reader, 0), 1);
    EXPECT_EQ(RZ_Reader_Advance(&reader, 5), 0);
    EXPECT_EQ(RZ_Reader_GetPosition(&reader), 0u);
    EXPECT_EQ(RZ_Reader_Advance(&reader, 4), 1);
    EXPECT_EQ(RZ_Reader_GetPosition(&reader), 4u);
    EXPECT_EQ(RZ_Reader_Advance(&reader, 1), 0);
    // From position 4 this step would wrap a 32-bit sum round to 3, which is below the size. It
    // has to be refused all the same, so the step cannot be judged by the plain sum.
    EXPECT_EQ(RZ_Reader_Advance(&reader, 0xFFFFFFFFu), 0);
    EXPECT_EQ(RZ_Reader_GetPosition(&reader), 4u);
}

// ---- Strings ----

struct StringRow {
    RZ_Uint16 charset;
    Bytes bytes;
    // 0 is ambiguous here, as both an empty string and a failure give it. The byte count separates
    // them: it includes the terminator, so an empty UTF-8 string gives 1 and a failure gives 0.
    RZ_Uint32 chars;      // StringLength
    RZ_Uint32 byteCount;  // StringByteLength, 0 on a decoding failure
    std::u16string text;  // what ReadString stores before it stops
};

TEST(ReaderStrings, MeasureSkipAndRead) {
    const StringRow rows[] = {
        {RZ_READER_CHARSET_UTF8, {'a', 0xE4, 0xB8, 0xAD, 0, 'z'}, 2, 5, u"a\u4E2D"},
        {RZ_READER_CHARSET_UTF8, {0, 'z'}, 0, 1, u""},
        {RZ_READER_CHARSET_UTF8, {'a', 'b'}, 0, 0, u"ab"},              // no terminator
        {RZ_READER_CHARSET_UTF8, {'a', 0xE4, 0x41, 0}, 0, 0, u"a"},     // a bad sequence
        {RZ_READER_CHARSET_UCS2, {0x00, 'a', 0x4E, 0x2D, 0, 0}, 2, 6, u"a\u4E2D"},
        {RZ_READER_CHARSET_UCS2, {0x00, 'a', 0x00}, 0, 0, u"a"},        // a half terminator
        {RZ_READER_CHARSET_LATIN1, {0xE9, 0}, 1, 2, u"\u00E9"},
        {2, {'a', 0}, 0, 0, u""},
    };
    for (const StringRow& row : rows) {
        SCOPED_TRACE("charset " + std::to_string(row.charset) + ": " + Hex(row.bytes));
        RZ_Reader reader = Over(row.bytes, row.charset);
        EXPECT_EQ(RZ_Reader_StringLength(&reader), row.chars);
        EXPECT_EQ(RZ_Reader_GetStringLength(&reader), row.chars);
        EXPECT_EQ(RZ_Reader_StringByteLength(&reader), row.byteCount);
        if (row.byteCount) EXPECT_EQ(reader.lookahead, row.byteCount);  // left for the caller
        EXPECT_EQ(reader.readerPos, 0u);

        // Skipping moves by the byte length, terminator included. On a failure that is 0, so the
        // position stays at the start.
        EXPECT_EQ(RZ_Reader_SkipString(&reader), row.byteCount);
        EXPECT_EQ(reader.readerPos, row.byteCount);
        // Back to the start, since the skip above consumed the string that ReadString is to read
        // next.
        reader.readerPos = 0;

        // No character takes less than one byte, so one unit per byte plus a terminator is always
        // enough room. The filler shows which units were written.
        std::u16string out(row.bytes.size() + 1, u'#');
        const bool read = RZ_Reader_ReadString(&reader, reinterpret_cast<RZ_Ucs2*>(out.data())) != 0;
        EXPECT_EQ(read, row.byteCount != 0);
        // Compared for failing rows too: characters decoded before the bad spot have already been
        // stored. The terminator is checked only after a successful read.
        EXPECT_EQ(out.substr(0, row.text.size()), row.text);
        if (read) {
            EXPECT_EQ(out[row.text.size()], u'\0');
            EXPECT_EQ(reader.readerPos, row.byteCount);
        }
    }
}

TEST(ReaderStrings, FailedReadStopsAfterTheLastGoodCharacter) {
    const Bytes bytes{'a', 0xC3, 0xA9, 0xE4, 0x41, 0};
    RZ_Reader reader = Over(bytes, RZ_READER_CHARSET_UTF8);
    RZ_Ucs2 out[8] = {};
    EXPECT_EQ(RZ_Reader_ReadString(&reader, out), 0);
    // The letter takes one byte and U+00E9 two, so the position rests at 3, on the first byte of
    // the bad sequence. A failed read is not rolled back; a caller that wants to try again has to
    // restore the position itself.
    EXPECT_EQ(reader.readerPos, 3u);
    EXPECT_EQ(out[1], 0xE9);
}

TEST(ReaderStrings, CountCharsCoversAtLeastTheBytes) {
    const Bytes bytes{'a', 0xE4, 0xB8, 0xAD, 'b', 0xE4, 0x41};
    RZ_Reader reader = Over(bytes, RZ_READER_CHARSET_UTF8);
    // The count is in bytes and is rounded up to whole characters. Two bytes reach into the
    // three-byte character and so give 2, the same as four. Six bytes reach the broken sequence at
    // the end, which turns the whole result into 0.
    const struct {
        RZ_Int32 n;
        RZ_Uint32 chars;
    } rows[] = {{0, 0}, {-3, 0}, {1, 1}, {2, 2}, {4, 2}, {5, 3}, {6, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.n);
        EXPECT_EQ(RZ_Reader_CountChars(&reader, row.n), row.chars);
        EXPECT_EQ(reader.readerPos, 0u);
    }
}

// Unlike CountChars, the bytes must end on a character boundary. With 3 bytes of UCS-2 the second
// character is consumed but not stored, and the call fails with the position at 4.
TEST(ReaderStrings, ReadCharsNConsumesExactlyTheBytes) {
    const Bytes ucs2{0x00, 0x41, 0x00, 0x42};
    const struct {
        RZ_Int32 n;
        bool ok;
        RZ_Uint32 pos;
        std::u16string stored;
    } rows[] = {
        {0, true, 0, u""},
        {-1, true, 0, u""},
        {2, true, 2, u"A"},
        {3, false, 4, u"A"},  // the second character would end at byte 4
        {4, true, 4, u"AB"},
        {5, false, 4, u"AB"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.n);
        // Made anew for each row, because a failed read leaves the position moved.
        RZ_Reader reader = Over(ucs2, RZ_READER_CHARSET_UCS2);
        std::u16string out(4, u'#');
        EXPECT_EQ(RZ_Reader_ReadCharsN(&reader, reinterpret_cast<RZ_Ucs2*>(out.data()), row.n) != 0, row.ok);
        EXPECT_EQ(reader.readerPos, row.pos);
        EXPECT_EQ(out.substr(0, row.stored.size()), row.stored);
        EXPECT_EQ(out[row.stored.size()], u'#');  // no terminator, nothing past
    }
}

// ---- Bytes and numbers ----

TEST(ReaderNumbers, BigEndianReadsConsumeWhatIsThere) {
    const Bytes bytes{0x12, 0x34, 0x56, 0x78, 0x9A};
    RZ_Reader reader = Over(bytes, RZ_READER_CHARSET_LATIN1);
    RZ_Uint16 v16 = 0;
    RZ_Uint32 v32 = 0;
    EXPECT_EQ(RZ_Reader_ReadInt16(&reader, &v16), 1);
    EXPECT_EQ(v16, 0x1234);
    EXPECT_EQ(RZ_Reader_ReadInt32(&reader, &v32), 0);  // three bytes left: all consumed
    EXPECT_EQ(reader.readerPos, 5u);
    // The failed 32-bit read used up the last three bytes, so the position is put back by hand.
    // From byte 1 there are exactly four left: 34 56 78 9A.
    reader.readerPos = 1;
    EXPECT_EQ(RZ_Reader_ReadInt32(&reader, &v32), 1);
    EXPECT_EQ(v32, 0x3456789Au);
    RZ_Uint8 b = 0;
    EXPECT_EQ(RZ_Reader_ReadByte(&reader, &b), 0);
    EXPECT_EQ(RZ_Reader_ReadInt16(&reader, &v16), 0);

    // The temporary vector may go at once, since an empty one leaves the reader with a null
    // buffer. The size is then forced to 4 to show that the buffer is checked as well as the size.
    RZ_Reader none = Over({}, RZ_READER_CHARSET_LATIN1);
    none.readerSize = 4;  // a size without a buffer reads nothing
    EXPECT_EQ(RZ_Reader_ReadByte(&none, &b), 0);
    EXPECT_EQ(RZ_Reader_ReadInt32(&none, &v32), 0);
}

// Differs from the integer reads, which use up what is left when they fail: a request for too many
// bytes neither writes nor moves. A request for 0 bytes succeeds even at the end.
TEST(ReaderNumbers, ReadBytesCopiesAllOrNothing) {
    const Bytes bytes{1, 2, 3};
    RZ_Reader reader = Over(bytes, RZ_READER_CHARSET_LATIN1);
    std::uint8_t out[4] = {9, 9, 9, 9};
    EXPECT_EQ(RZ_Reader_ReadBytes(&reader, out, 4), 0);
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(reader.readerPos, 0u);
    EXPECT_EQ(RZ_Reader_ReadBytes(&reader, out, 3), 1);
    EXPECT_EQ(Bytes(out, out + 3), bytes);
    EXPECT_EQ(reader.readerPos, 3u);
    EXPECT_EQ(RZ_Reader_ReadBytes(&reader, out, 0), 1);
}

TEST(ReaderNumbers, Float32IsTheBitsOfASingle) {
    const Bytes one{0x3F, 0x80, 0x00, 0x00, 0xC0, 0x49, 0x0F, 0xDB, 0x01, 0x02, 0x03};
    RZ_Reader reader = Over(one, RZ_READER_CHARSET_LATIN1);
    EXPECT_EQ(RZ_Reader_ReadFloat32(&reader), 1.0f);
    EXPECT_EQ(RZ_Reader_ReadFloat32(&reader), -3.14159274f);
    // Only three bytes are left. They are consumed and the result is 0.0, which a stored zero
    // would give as well, so the return value alone does not reveal the failure.
    EXPECT_EQ(RZ_Reader_ReadFloat32(&reader), 0.0f);
    EXPECT_EQ(reader.readerPos, 11u);
}

// Peeking and reading have separate expectations because they differ on overlong numbers: six
// bytes can be peeked and skipped but not read.
struct MbRow {
    Bytes bytes;
    bool peeks;
    RZ_Uint32 value;
    RZ_Uint32 length;
    bool reads;
};

// Each byte gives seven bits, high ones first, and its top bit says that another follows. 81 80 00
// is 1 * 128 * 128 = 16384, and 81 7F is 128 + 127 = 255. Five bytes are enough for 32 bits, as
// the 0xFFFFFFFF row shows.
TEST(ReaderNumbers, MultiByteIntegers) {
    const MbRow rows[] = {
        {{0x81, 0x80, 0x00}, true, 16384, 3, true},
        {{0x00}, true, 0, 1, true},
        {{0x7F, 0x55}, true, 127, 1, true},
        {{0x81, 0x7F}, true, 255, 2, true},
        {{0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, true, 0xFFFFFFFFu, 5, true},
        {{0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, true, 1, 6, false},  // refused by read, skipped by skip
        {{0x80}, false, 0, 0, false},                               // runs off the end
        {{0x81, 0x80}, false, 0, 0, false},
        {{}, false, 0, 0, false},
    };
    for (const MbRow& row : rows) {
        SCOPED_TRACE(Hex(row.bytes));
        RZ_Reader reader = Over(row.bytes, RZ_READER_CHARSET_LATIN1);
        RZ_Uint32 value = 0xDEADBEEF;
        EXPECT_EQ(RZ_Reader_PeekMbUint32(&reader, &value) != 0, row.peeks);
        // This peek leaves the encoded length in the lookahead, unlike PeekChar, and 0 when the
        // number runs off the end. The read that follows still starts from the position.
        EXPECT_EQ(reader.lookahead, row.length);
        EXPECT_EQ(reader.readerPos, 0u);
        if (row.peeks) EXPECT_EQ(value, row.value);

        value = 0xDEADBEEF;
        EXPECT_EQ(RZ_Reader_ReadMbUint32(&reader, &value) != 0, row.reads);
        // A refused read leaves the position alone, so the caller can still skip the number.
        EXPECT_EQ(reader.readerPos, row.reads ? row.length : 0u);
        if (row.reads) EXPECT_EQ(value, row.value);

        reader.readerPos = 0;
        EXPECT_EQ(RZ_Reader_SkipMbUint32(&reader), row.length);
        EXPECT_EQ(reader.readerPos, row.length);
    }
}

// ---- Text conversions ----

Bytes Utf8(RZ_Ucs2 c) {
    // A 16-bit unit needs three bytes at most. The encoder returns how many it wrote, and that
    // marks the end of the result.
    std::uint8_t out[4] = {};
    return Bytes(out, out + RZ_Ucs2_ToUtf8(c, out));
}

// Each pair of values lies on either side of a change in length: 0x7F is the last with one byte
// and 0x7FF the last with two. For 0x80 the upper bits give C2 and the lower six give 80.
TEST(ReaderText, Ucs2ToUtf8AtTheLengthBoundaries) {
    EXPECT_EQ(Utf8(0x41), (Bytes{0x41}));
    EXPECT_EQ(Utf8(0x7F), (Bytes{0x7F}));
    EXPECT_EQ(Utf8(0x80), (Bytes{0xC2, 0x80}));
    EXPECT_EQ(Utf8(0x7FF), (Bytes{0xDF, 0xBF}));
    EXPECT_EQ(Utf8(0x800), (Bytes{0xE0, 0xA0, 0x80}));
    EXPECT_EQ(Utf8(0xFFFF), (Bytes{0xEF, 0xBF, 0xBF}));
    std::uint8_t be[2] = {};
    EXPECT_EQ(RZ_Ucs2_ToUtf16BE(0x4E2D, be), 2u);
    EXPECT_EQ(be[0], 0x4E);
    EXPECT_EQ(be[1], 0x2D);
}

// Every code unit outside the surrogates encodes as iconv encodes it, and
// both decoders give it back with the encoded length.
TEST(ReaderText, Utf8AgreesWithIconvOverTheWholePlane) {
    // The byte order is named so that the input can be built high byte first on a host of either
    // order.
    iconv_t cd = iconv_open("UTF-8", "UCS-2BE");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    int mismatches = 0;
    // Starts at 1 because a zero unit is the terminator in the text decoder used below. Stopping
    // after five mismatches keeps a broken encoder from flooding the log.
    for (std::uint32_t u = 1; u <= 0xFFFF && mismatches < 5; ++u) {
        // Surrogates are not characters by themselves and iconv refuses them, so there is nothing
        // to compare with.
        if (u >= 0xD800 && u <= 0xDFFF) continue;
        char in[2] = {static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)};
        char out[8] = {};
        char* inp = in;
        char* outp = out;
        size_t inLeft = 2, outLeft = sizeof out;
        ASSERT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), static_cast<size_t>(-1)) << u;
        // iconv moves its output pointer past what it wrote, so the range from the start of the
        // buffer to that pointer is the encoded character.
        const Bytes expected(out, outp);
        const Bytes mine = Utf8(static_cast<RZ_Ucs2>(u));
        if (mine != expected) {
            ++mismatches;
            ADD_FAILURE() << std::hex << u << ": " << Hex(mine) << "vs iconv " << Hex(expected);
            continue;
        }
        Bytes text = mine;
        // Utf8DecodeChar is given no length and needs a terminated text. The reader knows its size
        // and is therefore run over the bytes without the extra zero.
        text.push_back(0);
        RZ_Ucs2 c = 0;
        EXPECT_EQ(RZ_Wae_Utf8DecodeChar(text.data(), &c), mine.size());
        EXPECT_EQ(c, u);
        RZ_Reader reader = Over(mine, RZ_READER_CHARSET_UTF8);
        EXPECT_EQ(RZ_Reader_PeekChar(&reader, &c), mine.size());
        EXPECT_EQ(c, u);
    }
    iconv_close(cd);
}

// Nothing is resumed after a bad sequence: the letter b behind the four-byte character is lost,
// while the text before it is kept and terminated. In the cut-off sequence the terminator stands
// where a continuation byte is due, so decoding ends there and does not run past it.
TEST(ReaderText, Utf8TextConversionsStopAtTheFirstBadSequence) {
    const struct {
        Bytes utf8;  // without its terminator
        std::u16string ucs2;
        std::string latin1;
    } rows[] = {
        {{'a', 0xC3, 0xA9, 0xE4, 0xB8, 0xAD}, u"a\u00E9\u4E2D", "a\xE9\x2D"},
        {{'a', 0xE4, 0xB8}, u"a", "a"},  // the terminator ends a sequence
        {{'a', 0xF0, 0x9F, 0x98, 0x80, 'b'}, u"a", "a"},
        {{0x80, 'b'}, u"", ""},
        {{}, u"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Hex(row.utf8));
        Bytes text = row.utf8;
        text.push_back(0);
        // The filler makes a missing terminator visible, because c_str() would then run on into it
        // and the comparison would fail.
        std::u16string wide(text.size() + 1, u'#');
        RZ_Wae_Utf8ToUcs2(text.data(), reinterpret_cast<RZ_Ucs2*>(wide.data()));
        EXPECT_EQ(std::u16string(wide.c_str()), row.ucs2);
        std::string narrow(text.size() + 1, '#');
        RZ_Wae_Utf8ToLatin1(text.data(), narrow.data());
        EXPECT_EQ(std::string(narrow.c_str()), row.latin1);
    }
    const RZ_Uint8 lone[] = {0xC3, 0};
    RZ_Ucs2 c = 0;
    EXPECT_EQ(RZ_Wae_Utf8DecodeChar(lone, &c), 0u);
}

TEST(ReaderText, WideningNarrowingAndLengths) {
    RZ_Ucs2 wide[8];
    EXPECT_EQ(RZ_Ascii_ToUcs2(wide, "a\xE9z"), wide);
    // E9 has to widen to 00E9. If the character were taken as signed it would come out as FFE9.
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(wide)), u"a\u00E9z");
    char narrow[8];
    const RZ_Ucs2 ab[] = {'a', 'b', 0};
    char* end = RZ_Ucs2_ToAscii(narrow, ab);
    // The narrowing returns the address of the terminator it wrote, so another text can be
    // appended there. The widening above returns the start of its buffer instead.
    EXPECT_EQ(end, narrow + 2);
    EXPECT_STREQ(narrow, "ab");

    const RZ_Ucs2 mixed[] = {0x41, 0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0};
    // The terminator is not counted, so a buffer for the encoded text needs one byte more than
    // this length.
    EXPECT_EQ(RZ_Ucs2_Utf8Length(mixed), 1u + 1 + 2 + 2 + 3 + 3);
    const RZ_Ucs2 empty[] = {0};
    EXPECT_EQ(RZ_Ucs2_Utf8Length(empty), 0u);

    EXPECT_EQ(RZ_Wae_StrNLen("abcd", 10), 4u);
    EXPECT_EQ(RZ_Wae_StrNLen("abcd", 3), 3u);
    EXPECT_EQ(RZ_Wae_StrNLen(nullptr, 3), 0u);

    // The limit is in bytes while the result is in units. The second unit, 4E 00, has a zero byte
    // but is no terminator, since both bytes must be zero. With 8 bytes the count stops at the
    // zero unit, with 4 at the limit.
    const RZ_Uint8 units[] = {0x00, 'a', 0x4E, 0x00, 0x00, 0x00, 0x00, 'b'};
    EXPECT_EQ(RZ_Wae_Ucs2NLen(units, 8), 2u);
    EXPECT_EQ(RZ_Wae_Ucs2NLen(units, 4), 2u);
    EXPECT_EQ(RZ_Wae_Ucs2NLen(units, 3), 1u);  // a half unit is not looked at
    EXPECT_EQ(RZ_Wae_Ucs2NLen(units, 0), 0u);
}

}  // namespace

}  // namespace reader_test
