// The WBXML writer's two passes, page switches, names the dictionary lacks,
// attributes with value tokens, strings and the string table.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cxml_test_support.h"
#include "rz_wbxml_writer.h"

namespace wbxml_writer_test {

namespace {

using cxt::Bytes;
using cxt::ToHex;

using WbxmlWriter = cxt::MarkupTest;

// Runs the same writes in a sizing pass and an output pass of exactly that
// size; the bytes written.
Bytes TwoPasses(RZ_WBXML_Writer_t& writer, const std::function<void(RZ_WBXML_Writer_t&)>& write) {
    // The sizing pass stores nothing and just moves the index on, so the index afterwards is the
    // size the output needs.
    RZ_WBXML_Writer_initializeSizing(&writer);
    write(writer);
    Bytes out(writer.index);
    RZ_WBXML_Writer_initializeOutput(&writer, static_cast<RZ_Uint32>(out.size()), out.data());
    // The callback runs twice, so what it does must give the same bytes both times. A string table
    // it fills in the first pass is already filled in the second, which the counts expected
    // further down take into account.
    write(writer);
    EXPECT_EQ(writer.index, out.size()) << "both passes count the same";
    return out;
}

// All the string table callbacks are null, so a name the dictionary lacks cannot become a literal
// with this writer. The one dictionary serves both tags and attributes.
RZ_WBXML_Writer_t XhtmlWriter() {
    RZ_WBXML_Writer_t w{};
    RZ_WBXML_Writer_initialize(&w, 0, nullptr, nullptr, &RZ_WBXML_XhtmlDictionary, &RZ_WBXML_XhtmlDictionary, nullptr,
                               nullptr, nullptr, nullptr, nullptr, true);
    return w;
}

// The cases lie on both sides of the seven-bit limits: 0x7F fits one byte, 0x80 needs two, 0x3FFF
// is 127 * 128 + 127 and gives FF 7F, and 0x4000 is 1 shifted left by 14 and gives 81 80 00.
TEST_F(WbxmlWriter, MultiByteIntegersInTheShortestForm) {
    struct Case {
        RZ_Uint32 value;
        const char* bytes;
    } cases[] = {{0, "00"},           {0x7F, "7F"},          {0x80, "81 00"},
                 {0x3FFF, "FF 7F"},   {0x4000, "81 80 00"},  {0xFFFFFFFF, "8F FF FF FF 7F"}};
    for (const Case& c : cases) {
        RZ_WBXML_Writer_t w = XhtmlWriter();
        const Bytes out = TwoPasses(w, [&](RZ_WBXML_Writer_t& x) { RZ_WBXML_Writer_writeMbUint32(&x, c.value); });
        EXPECT_EQ(ToHex(out), c.bytes) << c.value;
    }
}

TEST_F(WbxmlWriter, OneByteShortFailsAtTheLastWrite) {
    RZ_WBXML_Writer_t w = XhtmlWriter();
    const auto write = [](RZ_WBXML_Writer_t& x) {
        RZ_Uint32 position = 0;
        // The header and the tag must succeed in both passes, so the missing byte can only show in
        // the string that follows, whose status the lambda returns.
        EXPECT_EQ(RZ_WBXML_Writer_writeHeader(&x, 3, 0x37, 106, 0), RZ_STAT_SUCCESS);
        EXPECT_EQ(RZ_WBXML_Writer_writeTagToken(&x, 0x0019, &position), RZ_STAT_SUCCESS);
        return RZ_WBXML_Writer_writeInlineString(&x, RZ_CHARSET_UTF_8, 2, "ab");
    };
    RZ_WBXML_Writer_initializeSizing(&w);
    write(w);
    const RZ_Uint32 size = w.index;
    // Four header bytes, one tag byte and 03 61 62 00 for the string make 9. With 8 there is no
    // room for the final 00.
    EXPECT_EQ(size, 9u);
    Bytes out(size - 1);
    RZ_WBXML_Writer_initializeOutput(&w, size - 1, out.data());
    EXPECT_EQ(write(w), RZ_STAT_OUT_OF_MEMORY);
    // A write that fails leaves the earlier bytes and the index in place, so the caller has to
    // give up the whole output.
    EXPECT_EQ(w.index, size - 1) << "everything before the terminator was written";
    EXPECT_EQ(RZ_WBXML_Writer_writeBytes(&w, "x", 0), RZ_STAT_FAILURE) << "a zero-length write";
}

// The high byte of a token is its page and the low byte its code. 0x0106 gives 00 01 06 the first
// time and 06 the second, 0x0206 gives 00 02 06, and the last tag needs 00 00 to return to page 0.
// The attribute page ends at 2, so the 05 written without a switch in the output pass shows that
// starting a pass sets the pages back.
TEST_F(WbxmlWriter, PagesSwitchOnlyWhenTheyChange) {
    RZ_WBXML_Writer_t w = XhtmlWriter();
    const Bytes out = TwoPasses(w, [](RZ_WBXML_Writer_t& x) {
        RZ_WBXML_Writer_writeTagToken(&x, 0x0106, nullptr);
        RZ_WBXML_Writer_writeTagToken(&x, 0x0106, nullptr);
        RZ_WBXML_Writer_writeAttributeToken(&x, 0x0005);  // the attribute page is still 0
        RZ_WBXML_Writer_writeAttributeToken(&x, 0x0206);
        RZ_WBXML_Writer_writeTagToken(&x, 0x0007, nullptr);
    });
    EXPECT_EQ(ToHex(out), "00 01 06 06 05 00 02 06 00 00 07");
}

// Text that already ends in a terminator must not get a second one. In UCS-2 the terminator is two
// zero bytes, so 00 61 00 62 grows by 00 00 while 00 61 00 00 stays as it is. An empty text is
// written as 03 00.
TEST_F(WbxmlWriter, InlineStringsGetOneTerminator) {
    struct Case {
        std::uint32_t encoding;
        Bytes text;
        const char* bytes;
    } cases[] = {
        {RZ_CHARSET_UTF_8, cxt::Hex("61 62 63"), "03 61 62 63 00"},
        {RZ_CHARSET_UTF_8, cxt::Hex("61 62 63 00"), "03 61 62 63 00"},
        {RZ_CHARSET_ISO_8859_1, {}, "03 00"},
        {RZ_CHARSET_UCS_2, cxt::Hex("00 61 00 62"), "03 00 61 00 62 00 00"},
        {RZ_CHARSET_UCS_2, cxt::Hex("00 61 00 00"), "03 00 61 00 00"},
    };
    for (const Case& c : cases) {
        RZ_WBXML_Writer_t w = XhtmlWriter();
        const Bytes out = TwoPasses(w, [&](RZ_WBXML_Writer_t& x) {
            RZ_WBXML_Writer_writeInlineString(&x, c.encoding, static_cast<RZ_Uint32>(c.text.size()), c.text.data());
        });
        EXPECT_EQ(ToHex(out), c.bytes);
    }
}

TEST_F(WbxmlWriter, NamesTheDictionaryLacks) {
    // Without a table: "zzzunknown", tag 0x011A and attribute 0x0105.
    RZ_WBXML_Writer_t w = XhtmlWriter();
    Bytes out = TwoPasses(w, [](RZ_WBXML_Writer_t& x) {
        RZ_Uint32 position = 0;
        RZ_WBXML_Writer_writeTag(&x, RZ_CHARSET_US_ASCII, 6, 6, "object", &position);
        // The page switch takes bytes 0 and 1, so the tag byte is at 2. The position must name the
        // tag byte itself, because the content and attribute bits are set there later.
        EXPECT_EQ(position, 2u);
        RZ_WBXML_Writer_writeAttributeName(&x, RZ_CHARSET_US_ASCII, 4, 4, "data");
        RZ_WBXML_Writer_writeTag(&x, RZ_CHARSET_US_ASCII, 1, 1, "p", &position);
    });
    // Both fallbacks are on page 1, but tags and attributes track their pages apart, so each
    // writes its own switch. The known tag "p" then has to switch the tag page back to 0.
    EXPECT_EQ(ToHex(out), "00 01 1A 00 01 05 00 00 19");

    // With a table: literals at the strings' offsets.
    RZ_WBXML_StringTable_t* table = RZ_WBXML_StringTable_new();
    ASSERT_NE(table, nullptr);
    // The same writer is set up again, now with callbacks to find and add strings and to walk the
    // table for the header.
    RZ_WBXML_Writer_initialize(&w, 0, nullptr, nullptr, &RZ_WBXML_XhtmlDictionary, &RZ_WBXML_XhtmlDictionary,
                               RZ_WBXML_StringTable_writerFind, RZ_WBXML_StringTable_writerAdd, table,
                               RZ_WBXML_StringTable_iterateInit, RZ_WBXML_StringTable_iterateNext, true);
    out = TwoPasses(w, [](RZ_WBXML_Writer_t& x) {
        RZ_Uint32 position = 0;
        // The length 7 takes in the terminator, as does the 5 for "data". So "object" fills
        // offsets 0 to 6, "data" starts at 7 and the total is 7 + 5 = 12.
        RZ_WBXML_Writer_writeTag(&x, RZ_CHARSET_US_ASCII, 6, 7, "object", &position);
        EXPECT_EQ(position, 0u) << "the position of the LITERAL byte";
        RZ_WBXML_Writer_writeAttributeName(&x, RZ_CHARSET_US_ASCII, 4, 5, "data");
    });
    EXPECT_EQ(ToHex(out), "04 00 04 07");
    EXPECT_EQ(RZ_WBXML_StringTable_getCount(table), 2u);
    EXPECT_EQ(RZ_WBXML_StringTable_entryAt(table, 0)->count, 3u) << "added forced, then found again";
    EXPECT_EQ(RZ_WBXML_StringTable_totalByteCount(table), 12u);

    // The header writes the table's strings.
    out = TwoPasses(w, [&](RZ_WBXML_Writer_t& x) {
        RZ_WBXML_Writer_writeHeader(&x, 3, 0x37, 106, RZ_WBXML_StringTable_totalByteCount(table));
    });
    EXPECT_EQ(ToHex(out), "03 37 6A 0C 6F 62 6A 65 63 74 00 64 61 74 61 00");
    // Text the table holds is a table reference.
    const Bytes data = cxt::Encode("data", RZ_CHARSET_UTF_8);
    // "data" lies at offset 7, which gives 83 07 in place of an inline string.
    out = TwoPasses(w, [&](RZ_WBXML_Writer_t& x) { RZ_WBXML_Writer_writeText(&x, RZ_CHARSET_UTF_8, 5, data.data()); });
    EXPECT_EQ(ToHex(out), "83 07");
    RZ_WBXML_StringTable_delete(table);
}

// A value token is used when it matches the whole value. "lefty" starts with "left" and "lef" is
// the start of it, and both are written inline. An empty value adds nothing after the attribute
// token.
TEST_F(WbxmlWriter, AttributesWithValueTokens) {
    struct Case {
        const char* name;
        const char* value;
        const char* bytes;
    } cases[] = {
        {"align", "left", "0A 86"},
        {"align", "lefty", "0A 03 6C 65 66 74 79 00"},
        {"align", "lef", "0A 03 6C 65 66 00"},
        {"type", "submit", "77 A4"},
        {"behavior", "slide", "00 02 05 8B"},
        {"onclick", "x()", "00 01 05 03 78 28 29 00"},  // "zzzunknown", never a literal here
        {"selected", "", "6A"},
    };
    for (const Case& c : cases) {
        RZ_WBXML_Writer_t w = XhtmlWriter();
        const std::string name = c.name, value = c.value;
        const Bytes out = TwoPasses(w, [&](RZ_WBXML_Writer_t& x) {
            // The sizes come from std::string and so leave the terminator out; an inline value
            // still ends in 00.
            RZ_WBXML_Writer_writeAttribute(&x, RZ_CHARSET_UTF_8, static_cast<RZ_Uint32>(name.size()), name.data(),
                                           static_cast<RZ_Uint32>(value.size()), static_cast<RZ_Uint32>(value.size()),
                                           value.data());
        });
        EXPECT_EQ(ToHex(out), c.bytes) << name << "=" << value;
    }
}

// The integers come out in multi-byte form: 160 is 1 * 128 + 32, written 81 20, and 300 is 2 * 128
// + 44, written 82 2C. The opaque data has a length in front and no terminator, and EXT_0 is a
// lone byte.
TEST_F(WbxmlWriter, EntitiesOpaqueAndExtensions) {
    RZ_WBXML_Writer_t w = XhtmlWriter();
    const Bytes out = TwoPasses(w, [](RZ_WBXML_Writer_t& x) {
        RZ_WBXML_Writer_writeEntity(&x, 160);
        RZ_WBXML_Writer_writeOpaque(&x, 2, "\x01\x02");
        // The two bytes are 'v' and its terminator, and the output 41 76 00 has no further zero.
        RZ_WBXML_Writer_writeExtension(&x, wbxml::EXT_I_1, 0, 2, "v\0");
        RZ_WBXML_Writer_writeExtension(&x, wbxml::EXT_T_2, 300, 0, nullptr);
        RZ_WBXML_Writer_writeExtension(&x, wbxml::EXT_0, 0, 0, nullptr);
        RZ_WBXML_Writer_writePI(&x);
        RZ_WBXML_Writer_writeEnd(&x);
    });
    EXPECT_EQ(ToHex(out), "02 81 20 C3 02 01 02 41 76 00 82 82 2C C0 43 01");
    EXPECT_EQ(RZ_WBXML_Writer_writeExtensionTableString(&w, wbxml::EXT_T_0, 2, "v"), RZ_STAT_FAILURE)
        << "no table to hold the string";
}

// Content is bit 0x40 and attributes bit 0x80 of a tag byte already written, so 19 becomes 59 and
// 99. Clearing must bring back exactly 19.
TEST_F(WbxmlWriter, ContentAndAttributeBits) {
    Bytes out(2, 0x19);
    RZ_WBXML_Writer_t w = XhtmlWriter();
    RZ_WBXML_Writer_initializeOutput(&w, 2, out.data());
    EXPECT_EQ(RZ_WBXML_Writer_setContentBit(&w, 0), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_WBXML_Writer_setAttributeBit(&w, 1), RZ_STAT_SUCCESS);
    EXPECT_EQ(ToHex(out), "59 99");
    EXPECT_EQ(RZ_WBXML_Writer_clearContentBit(&w, 0), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_WBXML_Writer_clearAttributeBit(&w, 1), RZ_STAT_SUCCESS);
    EXPECT_EQ(ToHex(out), "19 19");
    EXPECT_EQ(RZ_WBXML_Writer_setContentBit(&w, 2), RZ_STAT_FAILURE) << "outside the buffer";
    // A sizing pass has no buffer to compare the position with, so position 2, refused just
    // before, is accepted.
    RZ_WBXML_Writer_initializeSizing(&w);
    EXPECT_EQ(RZ_WBXML_Writer_setContentBit(&w, 2), RZ_STAT_SUCCESS) << "nothing to change while sizing";
}

TEST_F(WbxmlWriter, StringTableCountsAndOffsets) {
    RZ_WBXML_StringTable_t* table = RZ_WBXML_StringTable_new();
    ASSERT_NE(table, nullptr);
    const Bytes a = cxt::Encode("abc", RZ_CHARSET_UTF_8), b = cxt::Encode("de", RZ_CHARSET_UTF_8);
    // Another block with the same content, to show that strings are matched by their bytes and not
    // by address.
    const Bytes a2 = a;  // equal bytes elsewhere
    RZ_String_t sa{}, sb{}, sa2{};
    RZ_String_initialize(&sa, a.data(), RZ_CHARSET_UTF_8);
    RZ_String_initialize(&sb, b.data(), RZ_CHARSET_UTF_8);
    RZ_String_initialize(&sa2, a2.data(), RZ_CHARSET_UTF_8);
    RZ_Uint32 offset = 99;
    // "abc" takes four bytes with its terminator, so "de" starts at 4 and the total is 7. A plain
    // add starts the count at 1 and a forced one at 2; adding an equal string raises the count and
    // returns the old offset.
    EXPECT_EQ(RZ_WBXML_StringTable_addString(table, &sa, false, &offset), RZ_STAT_SUCCESS);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(RZ_WBXML_StringTable_addString(table, &sb, true, &offset), RZ_STAT_SUCCESS);
    EXPECT_EQ(offset, 4u);
    EXPECT_EQ(RZ_WBXML_StringTable_addString(table, &sa2, false, &offset), RZ_STAT_SUCCESS);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(RZ_WBXML_StringTable_entryAt(table, 0)->count, 2u);
    EXPECT_EQ(RZ_WBXML_StringTable_entryAt(table, 1)->count, 2u) << "forced";
    EXPECT_EQ(RZ_WBXML_StringTable_addString(table, nullptr, false, &offset), RZ_STAT_BAD_INPUT_PARAM);
    EXPECT_EQ(RZ_WBXML_StringTable_addString(nullptr, &sa, false, &offset), RZ_STAT_BAD_INPUT_PARAM);

    const Bytes c = cxt::Encode("zz", RZ_CHARSET_UTF_8);
    RZ_String_t sc{};
    RZ_String_initialize(&sc, c.data(), RZ_CHARSET_UTF_8);
    RZ_Uint32 index = 0;
    // A failed search still sets the offset, to the place where the next new string would begin.
    EXPECT_EQ(RZ_WBXML_StringTable_find(table, &sc, &index, &offset), nullptr);
    EXPECT_EQ(offset, 7u) << "the total byte count";
    EXPECT_NE(RZ_WBXML_StringTable_find(table, &sb, &index, &offset), nullptr);
    EXPECT_EQ(index, 1u);
    RZ_String_t got{};
    EXPECT_EQ(RZ_WBXML_StringTable_getString(table, 1, &got), RZ_STAT_SUCCESS);
    // The table holds the caller's pointer, so the bytes must live as long as the table uses them.
    EXPECT_EQ(got.storage, b.data()) << "a plain table keeps the bytes where they are";
    EXPECT_EQ(RZ_WBXML_StringTable_getString(table, 2, &got), RZ_STAT_FAILURE);
    // Without the four bytes of "abc" the total drops from 7 to 3, and the iterator below meets
    // "de" alone.
    EXPECT_EQ(RZ_WBXML_StringTable_removeAt(table, 0), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_WBXML_StringTable_totalByteCount(table), 3u);

    RZ_WBXML_StringTableIterator_t it{};
    RZ_WBXML_StringTable_iterateInit(table, &it);
    RZ_Uint32 count = 0;
    const void* bytes = nullptr;
    EXPECT_EQ(RZ_WBXML_StringTable_iterateNext(&it, &count, &bytes), RZ_STAT_WBXML_ITERATE_MORE);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(RZ_WBXML_StringTable_iterateNext(&it, &count, &bytes), RZ_STAT_WBXML_ITERATE_DONE);
    RZ_WBXML_StringTable_delete(table);
}

}  // namespace

}  // namespace wbxml_writer_test
