// cXML strings: measuring in the four encodings, the per-character decoder
// and the terminator search, conversions to and from UCS-2, copies,
// concatenation and the 16-bit limit on string sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cxml_test_support.h"
#include "rz_cxml_string.h"
#include "rzx_mem_ujx.h"

namespace cxml_string_test {

namespace {

using cxt::Bytes;
using cxt::Hex;
using cxt::ToHex;

using CxmlString = cxt::MarkupTest;

// One record serves the whole test without any freeing, because initialize only points it at the
// caller's buffer and never marks it as owned. The buffers therefore have to outlive the checks
// that read through the record.
TEST_F(CxmlString, InitializeMeasuresBytesAndCharacters) {
    const Bytes utf8 = Hex("61 62 63 00");
    RZ_String_t s{};
    ASSERT_EQ(RZ_String_initialize(&s, utf8.data(), RZ_CHARSET_UTF_8), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_String_getByteCount(&s), 4);
    EXPECT_EQ(RZ_String_getCharCount(&s, RZ_CHARSET_UTF_8), 3);
    EXPECT_FALSE(RZ_String_getUserOwnsStorage(&s));

    // Three letters and a zero unit are 4 units of 2 bytes, so the byte count is 8, while the
    // character count leaves the terminator out and stays 3.
    const RZ_Ucs2 units[] = {0x61, 0x62, 0x63, 0};
    ASSERT_EQ(RZ_String_initialize(&s, units, RZ_CHARSET_UCS_2), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_String_getByteCount(&s), 8);
    EXPECT_EQ(RZ_String_getCharCount(&s, RZ_CHARSET_UCS_2), 3);

    // Null storage makes the record empty; an unsupported encoding leaves it.
    ASSERT_EQ(RZ_String_initialize(&s, nullptr, RZ_CHARSET_UTF_8), RZ_STAT_SUCCESS);
    EXPECT_EQ(s.length, 0u);
    EXPECT_EQ(s.storage, nullptr);
    // Refills the record emptied above, so that the count of 4 after the call with encoding 17
    // shows the record kept its earlier contents.
    RZ_String_initialize(&s, utf8.data(), RZ_CHARSET_UTF_8);
    EXPECT_EQ(RZ_String_initialize(&s, utf8.data(), 17), RZ_STAT_UNSUPPORTED_CHARSET);
    EXPECT_EQ(RZ_String_getByteCount(&s), 4);
    // Text that does not decode.
    const Bytes bad = Hex("61 C3 28 00");
    // C3 announces a two-byte character, but 28 is not a continuation byte (80 to BF), so
    // measuring fails after the first letter and no count can be given.
    EXPECT_EQ(RZ_String_initialize(&s, bad.data(), RZ_CHARSET_UTF_8), RZ_STAT_FAILURE);
    EXPECT_EQ(RZ_String_getCharCount(nullptr, RZ_CHARSET_UTF_8), 0);
}

TEST_F(CxmlString, SizesStopAt16Bits) {
    // 65,534 letters and the terminator fit; one more letter does not.
    Bytes text(65535, 'a');
    // The buffer is now exactly 65,535 bytes with its terminator, which equals RZ_STRING_MAX_BYTES
    // and is the largest count a 16-bit result can hold.
    text.back() = 0;
    RZ_String_t s{};
    EXPECT_EQ(RZ_String_initialize(&s, text.data(), RZ_CHARSET_ISO_8859_1), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_String_getByteCount(&s), 65535);
    // The old terminator becomes a letter and a new one is appended, 65,536 bytes in all; cut to
    // 16 bits that count would read as 0. The append may move the buffer, so its address is taken
    // again for the next call.
    text.back() = 'a';
    text.push_back(0);
    EXPECT_EQ(RZ_String_initialize(&s, text.data(), RZ_CHARSET_ISO_8859_1), RZ_STAT_FAILURE);
    EXPECT_EQ(s.storage, nullptr);

    // Concatenation stops at the same size.
    Bytes half(32768, 'b');
    half.back() = 0;  // 32,767 letters and the terminator
    RZ_String_t a{}, b{};
    ASSERT_EQ(RZ_String_initialize(&a, half.data(), RZ_CHARSET_UTF_8), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_String_initialize(&b, half.data(), RZ_CHARSET_UTF_8), RZ_STAT_SUCCESS);
    cxt::OwnedString joined;
    ASSERT_EQ(RZ_String_deepCopy(&joined.s, &a), RZ_STAT_SUCCESS);
    // 32,768 + 32,768 bytes less the dropped terminator is 65,535, so the result just fits.
    EXPECT_EQ(RZ_String_concatenate(&joined.s, &b, RZ_CHARSET_UTF_8), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_String_getByteCount(&joined.s), 65535);
    const Bytes one = Hex("63 00");
    RZ_String_t c{};
    RZ_String_initialize(&c, one.data(), RZ_CHARSET_UTF_8);
    // 65,535 + 2 - 1 would be 65,536, one byte over the limit. The size has to be refused before
    // the destination is touched, since the joined text must survive the failed call.
    EXPECT_EQ(RZ_String_concatenate(&joined.s, &c, RZ_CHARSET_UTF_8), RZ_STAT_FAILURE);
    EXPECT_EQ(RZ_String_getByteCount(&joined.s), 65535) << "left as it was";
}

TEST_F(CxmlString, ReadCharDecodesOneCharacter) {
    // A row gives the bytes, the encoding, the count of bytes used and the decoded unit; with -1
    // the unit column is not looked at. For E2 82 AC the payload bits are 2, 02 and 2C: 0x2000 +
    // 0x80 + 0x2C = 0x20AC.
    struct Case {
        const char* bytes;
        std::uint32_t encoding;
        int used;
        RZ_Ucs2 unit;
    } cases[] = {
        {"E2 82 AC 00", RZ_CHARSET_UTF_8, 3, 0x20AC},
        {"E2 41 AC 00", RZ_CHARSET_UTF_8, -1, 0},
        {"C3 28 00", RZ_CHARSET_UTF_8, -1, 0},
        {"F0 9F 98 80 00", RZ_CHARSET_UTF_8, -1, 0},  // no 4-byte sequences
        {"C3 A9 00", RZ_CHARSET_UTF_8, 2, 0xE9},
        {"80 00", RZ_CHARSET_UTF_8, -1, 0},
        {"7F 00", RZ_CHARSET_UTF_8, 1, 0x7F},
        {"E9 00", RZ_CHARSET_ISO_8859_1, 1, 0xE9},
        {"C8 00", RZ_CHARSET_US_ASCII, 1, 0xC8},  // no range check
        {"61 00", 17, -1, 0},
    };
    for (const Case& c : cases) {
        const Bytes bytes = Hex(c.bytes);
        RZ_Ucs2 unit = 0;
        EXPECT_EQ(RZ_String_readChar(bytes.data(), &unit, c.encoding), c.used) << c.bytes;
        if (c.used > 0) {
            EXPECT_EQ(unit, c.unit) << c.bytes;
        }
    }
    // A native unit instead of hex bytes keeps this check independent of the machine's byte order.
    // It has no terminator, which readChar permits because the whole character is known to be
    // there.
    const RZ_Ucs2 native = 0x20AC;
    RZ_Ucs2 unit = 0;
    EXPECT_EQ(RZ_String_readChar(&native, &unit, RZ_CHARSET_UCS_2), 2);
    EXPECT_EQ(unit, 0x20AC);
}

TEST_F(CxmlString, FindTerminatorWithinALimit) {
    // The limit counts bytes, and the walk moves by whole characters. For C3 00 00 the lead byte
    // takes two bytes, so the next position is 2: outside a limit of 2, but on the last zero with
    // a limit of 3. FF starts no character and gives 0, since -1 is kept for unsupported
    // encodings. In UCS-2 a limit of 3 has room for only one whole unit.
    struct Case {
        const char* bytes;
        std::uint32_t limit;
        std::uint32_t encoding;
        int found;
    } cases[] = {
        {"C3 00 00", 2, RZ_CHARSET_UTF_8, 0},  // the zero is stepped over as a continuation byte
        {"C3 00 00", 3, RZ_CHARSET_UTF_8, 1},
        {"E2 00 00 00", 3, RZ_CHARSET_UTF_8, 0},
        {"61 62 00", 3, RZ_CHARSET_UTF_8, 1},
        {"61 62 00", 2, RZ_CHARSET_UTF_8, 0},
        {"61 FF 00", 3, RZ_CHARSET_UTF_8, 0},
        {"61 00", 2, RZ_CHARSET_ISO_8859_1, 1},
        {"61 62", 2, RZ_CHARSET_US_ASCII, 0},
        {"61 00 00 00", 4, RZ_CHARSET_UCS_2, 1},
        {"61 00 00 62", 4, RZ_CHARSET_UCS_2, 0},  // the zero pair is at an odd offset
        {"61 00 00 00", 3, RZ_CHARSET_UCS_2, 0},
        {"00", 1, 17, -1},
    };
    for (const Case& c : cases) {
        const Bytes bytes = Hex(c.bytes);
        EXPECT_EQ(RZ_String_findTerminator(bytes.data(), c.limit, c.encoding), c.found)
            << c.bytes << " within " << c.limit;
    }
}

TEST_F(CxmlString, ConversionsFromUcs2) {
    const RZ_Ucs2 units[] = {0x0061, 0x00E9, 0x20AC, 0};
    RZ_String_t source{};
    ASSERT_EQ(RZ_String_initFromUCS2(&source, units), RZ_STAT_SUCCESS);
    // Four units of 2 bytes. The raw field is compared without the mask, so this also shows that
    // the ownership bit is clear.
    EXPECT_EQ(source.length, 8u);

    struct Case {
        std::uint32_t encoding;
        const char* bytes;
    } cases[] = {
        {RZ_CHARSET_ISO_8859_1, "61 E9 00"},  // ends before the character 0x20AC
        {RZ_CHARSET_UTF_8, "61 C3 A9 E2 82 AC 00"},
        {RZ_CHARSET_US_ASCII, "61 C3 A9 E2 82 AC 00"},
    };
    for (const Case& c : cases) {
        // A null pointer makes the call allocate the record, so each round has to delete it; that
        // frees the owned text as well.
        RZ_String_t* out = nullptr;
        ASSERT_EQ(RZ_String_convertFromUCS2(&out, &source, c.encoding), RZ_STAT_SUCCESS);
        EXPECT_EQ(ToHex(cxt::StringBytes(*out)), c.bytes) << c.encoding;
        EXPECT_TRUE(RZ_String_getUserOwnsStorage(out));
        RZ_String_delete(out);
    }
    // UCS-2 is a copy: shallow, since the source does not own its text.
    RZ_String_t* copy = nullptr;
    ASSERT_EQ(RZ_String_convertFromUCS2(&copy, &source, RZ_CHARSET_UCS_2), RZ_STAT_SUCCESS);
    EXPECT_EQ(copy->storage, units);
    // Frees the record alone: the copy carries no ownership mark, and its storage is the local
    // array, which must not reach the heap's free.
    RZ_String_delete(copy);

    // An unsupported encoding: a record the call made is gone, the caller's
    // is left empty.
    RZ_String_t* none = nullptr;
    EXPECT_EQ(RZ_String_convertFromUCS2(&none, &source, 17), RZ_STAT_UNSUPPORTED_CHARSET);
    EXPECT_EQ(none, nullptr);
    cxt::OwnedString mine;
    // A non-null pointer hands in the caller's own record, so on failure it is emptied but neither
    // deleted nor replaced.
    RZ_String_t* given = &mine.s;
    EXPECT_EQ(RZ_String_convertFromUCS2(&given, &source, 2000), RZ_STAT_UNSUPPORTED_CHARSET);
    EXPECT_EQ(given, &mine.s);
    EXPECT_EQ(mine.s.storage, nullptr);

    cxt::OwnedString nbsp;
    RZ_String_t* entity = &nbsp.s;
    // 160 is 0xA0, which needs two bytes in UTF-8: C0 + (A0 >> 6) = C2, then 80 + the low six bits
    // 20 = A0.
    ASSERT_EQ(RZ_String_entityToString(160, &entity, RZ_CHARSET_UTF_8), RZ_STAT_SUCCESS);
    EXPECT_EQ(ToHex(cxt::StringBytes(nbsp.s)), "C2 A0 00");
}

TEST_F(CxmlString, ConversionsToUcs2) {
    const Bytes utf8 = Hex("61 C3 A9 E2 82 AC 00");
    RZ_String_t source{};
    ASSERT_EQ(RZ_String_initialize(&source, utf8.data(), RZ_CHARSET_UTF_8), RZ_STAT_SUCCESS);
    RZ_String_t* out = nullptr;
    ASSERT_EQ(RZ_String_convertToUCS2(&out, &source, RZ_CHARSET_UTF_8), RZ_STAT_SUCCESS);
    const auto* units = static_cast<const RZ_Ucs2*>(out->storage);
    // The converted text is owned, so bit 31 is set in the raw length; the mask leaves the 8 bytes
    // of three characters and the zero unit.
    EXPECT_EQ(out->length & RZ_STRING_LENGTH_MASK, 8u);
    EXPECT_EQ(units[0], 0x61);
    EXPECT_EQ(units[1], 0xE9);
    EXPECT_EQ(units[2], 0x20AC);
    EXPECT_EQ(units[3], 0);
    RZ_String_delete(out);

    // ISO-8859-1 widens every byte; text that does not decode leaves nothing.
    const Bytes latin = Hex("E9 FF 00");
    RZ_String_initialize(&source, latin.data(), RZ_CHARSET_ISO_8859_1);
    RZ_Ucs2* wide = nullptr;
    ASSERT_EQ(RZ_String_stringToUCS2Char(&source, RZ_CHARSET_ISO_8859_1, &wide), RZ_STAT_SUCCESS);
    EXPECT_EQ(wide[0], 0xE9);
    EXPECT_EQ(wide[1], 0xFF);
    EXPECT_EQ(wide[2], 0);
    // The caller owns the buffer that stringToUCS2Char returns. The pointer dangles from here
    // until the next call overwrites it with null.
    RZ_Mem_Free(wide);
    // The same bytes read as UTF-8 fail: E9 announces three bytes, and FF is not a continuation
    // byte.
    EXPECT_EQ(RZ_String_stringToUCS2Char(&source, RZ_CHARSET_UTF_8, &wide), RZ_STAT_FAILURE);
    EXPECT_EQ(wide, nullptr);
    // The record was deleted above, and a non-null pointer would be taken for a record supplied by
    // the caller, so it must be cleared before reuse.
    out = nullptr;
    EXPECT_EQ(RZ_String_convertToUCS2(&out, &source, RZ_CHARSET_UTF_8), RZ_STAT_FAILURE);
    EXPECT_EQ(out, nullptr);
}

TEST_F(CxmlString, ConcatenationDropsTheFirstTerminator) {
    const Bytes ab = Hex("61 62 00"), cd = Hex("63 64 00");
    RZ_String_t a{}, c{};
    RZ_String_initialize(&a, ab.data(), RZ_CHARSET_UTF_8);
    RZ_String_initialize(&c, cd.data(), RZ_CHARSET_UTF_8);
    cxt::OwnedString joined;
    // The destination starts out sharing the bytes of `ab` without owning them. Concatenation must
    // build a new block and not write in place, which the last check on `ab` confirms.
    ASSERT_EQ(RZ_String_shallowCopy(&joined.s, &a), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_String_concatenate(&joined.s, &c, RZ_CHARSET_UTF_8), RZ_STAT_SUCCESS);
    EXPECT_EQ(ToHex(cxt::StringBytes(joined.s)), "61 62 63 64 00");
    EXPECT_EQ(RZ_String_getByteCount(&joined.s), 5);
    EXPECT_TRUE(RZ_String_getUserOwnsStorage(&joined.s));
    EXPECT_EQ(ToHex(ab), "61 62 00") << "the source is not changed";

    // Onto an empty destination the source is copied alone.
    cxt::OwnedString empty;
    ASSERT_EQ(RZ_String_concatenate(&empty.s, &c, RZ_CHARSET_UTF_8), RZ_STAT_SUCCESS);
    EXPECT_EQ(ToHex(cxt::StringBytes(empty.s)), "63 64 00");

    // UCS-2 drops both terminator bytes.
    const RZ_Ucs2 x[] = {'x', 0}, y[] = {'y', 0};
    RZ_String_t wx{}, wy{};
    RZ_String_initFromUCS2(&wx, x);
    RZ_String_initFromUCS2(&wy, y);
    cxt::OwnedString wide;
    RZ_String_deepCopy(&wide.s, &wx);
    ASSERT_EQ(RZ_String_concatenate(&wide.s, &wy, RZ_CHARSET_UCS_2), RZ_STAT_SUCCESS);
    // 4 + 4 - 2 = 6. Dropping a single byte would leave 7 and put the second letter at an odd
    // offset.
    EXPECT_EQ(RZ_String_getByteCount(&wide.s), 6);
    EXPECT_EQ(RZ_String_getCharCount(&wide.s, RZ_CHARSET_UCS_2), 2);
}

TEST_F(CxmlString, EqualityCopiesAndSearch) {
    // The equal texts sit in separate buffers, so the result has to come from comparing bytes and
    // not from the same-storage shortcut.
    const Bytes one = Hex("61 62 00"), two = Hex("61 62 00"), longer = Hex("61 62 63 00");
    RZ_String_t a{}, b{}, c{};
    RZ_String_initialize(&a, one.data(), RZ_CHARSET_UTF_8);
    RZ_String_initialize(&b, two.data(), RZ_CHARSET_UTF_8);
    RZ_String_initialize(&c, longer.data(), RZ_CHARSET_UTF_8);
    EXPECT_TRUE(RZ_String_equals(&a, &b)) << "same bytes in different buffers";
    EXPECT_FALSE(RZ_String_equals(&a, &c));
    EXPECT_FALSE(RZ_String_equals(&a, nullptr));
    // Different byte counts are unequal without a look at the bytes.
    RZ_String_t unreadable{5, reinterpret_cast<void*>(16)};
    // The counts are 3 and 5. Address 16 is not readable memory, so a comparison that touched the
    // bytes would crash here.
    EXPECT_FALSE(RZ_String_equals(&a, &unreadable));

    // A deep copy owns a block of its own; copy follows the ownership.
    cxt::OwnedString deep;
    ASSERT_EQ(RZ_String_deepCopy(&deep.s, &a), RZ_STAT_SUCCESS);
    EXPECT_NE(deep.s.storage, a.storage);
    EXPECT_TRUE(RZ_String_equals(&deep.s, &a));
    RZ_String_t shallow{};
    RZ_String_copy(&shallow, &a);
    EXPECT_EQ(shallow.storage, a.storage);
    cxt::OwnedString again;
    // The source owns its text this time, so copy makes a second block; sharing one block between
    // two owning records would free it twice.
    RZ_String_copy(&again.s, &deep.s);
    EXPECT_NE(again.s.storage, deep.s.storage);

    const Bytes text = Hex("61 C3 A9 62 00");
    RZ_String_t s{};
    RZ_String_initialize(&s, text.data(), RZ_CHARSET_UTF_8);
    // The result is an address inside the original buffer, because the record only points at it.
    // The two-byte character at offset 1 pushes 'b' to offset 3.
    EXPECT_EQ(RZ_String_findChar(&s, 0xE9, RZ_CHARSET_UTF_8), text.data() + 1);
    EXPECT_EQ(RZ_String_findChar(&s, 'b', RZ_CHARSET_UTF_8), text.data() + 3);
    EXPECT_EQ(RZ_String_findChar(&s, 'z', RZ_CHARSET_UTF_8), nullptr);
    EXPECT_EQ(RZ_String_findChar(nullptr, 'a', RZ_CHARSET_UTF_8), nullptr);

    // deleteStorage frees owned text and always drops the pointer.
    RZ_String_deleteStorage(&s);
    EXPECT_EQ(s.storage, nullptr);
}

TEST_F(CxmlString, ComparisonsOfTheDictionarySearches) {
    const std::u16string body = bt::U("body"), Body = bt::U("BODY"), bod = bt::U("bod");
    EXPECT_EQ(RZ_String_compareUCS2(bt::P(body), bt::P(Body), false), 0);
    // 'b' (0x62) is greater than 'B' (0x42), which gives 1 once case counts; folding made the same
    // pair equal above.
    EXPECT_EQ(RZ_String_compareUCS2(bt::P(body), bt::P(Body), true), 1);
    // The shorter text ends first, and its zero unit is smaller than 'y', hence -1.
    EXPECT_EQ(RZ_String_compareUCS2(bt::P(bod), bt::P(body), true), -1);

    int difference = 0;
    const Bytes bytes = Hex("62 6F 64 79");  // not terminated: counted instead
    ASSERT_EQ(RZ_String_compareEncoded(RZ_CHARSET_UTF_8, 4, bytes.data(), bt::P(body), &difference), RZ_STAT_SUCCESS);
    EXPECT_EQ(difference, 0);
    // Three characters match and the name's next unit is 'y' (121), so the difference is -121: the
    // size is kept, unlike the plain -1 or 1 of compareUCS2.
    ASSERT_EQ(RZ_String_compareEncoded(RZ_CHARSET_UTF_8, 3, bytes.data(), bt::P(body), &difference), RZ_STAT_SUCCESS);
    EXPECT_EQ(difference, -'y') << "the name goes on";
    // Here the name ends first: the fourth character is compared with its zero unit, 121 - 0 =
    // 121.
    ASSERT_EQ(RZ_String_compareEncoded(RZ_CHARSET_UTF_8, 4, bytes.data(), bt::P(bod), &difference), RZ_STAT_SUCCESS);
    EXPECT_EQ(difference, 'y');
    const Bytes bad = Hex("C3 28");
    // The count is in characters, not bytes, so 1 covers both bytes of the broken sequence. The
    // failure shows in the status, and the difference is not examined.
    EXPECT_EQ(RZ_String_compareEncoded(RZ_CHARSET_UTF_8, 1, bad.data(), bt::P(body), &difference), RZ_STAT_FAILURE);
}

}  // namespace

}  // namespace cxml_string_test
