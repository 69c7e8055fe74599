// The WBXML document header, the byte reader with its code page registry,
// and the parser's events over bodies written by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cxml_test_support.h"
#include "rz_wbxml_parser.h"

namespace wbxml_parser_test {

namespace {

using cxt::Bytes;
using cxt::Hex;

// Records every event as a short line.
struct Recorder {
    std::vector<std::string> events;
    RZ_Status_t failAt = 0;  // the event number (1-based) whose handler fails with `failure`
    RZ_Status_t failure = RZ_STAT_SUCCESS;

    // The event is stored before the size is compared, so the size equals its 1-based number and a
    // failing event still shows in the list. With failAt 4, the fourth call appends its line and
    // then returns `failure`. A failAt of zero switches failing off.
    RZ_Status_t Add(const std::string& event) {
        events.push_back(event);
        return failAt != 0 && events.size() == failAt ? failure : RZ_STAT_SUCCESS;
    }
    std::string Joined() const {
        std::string out;
        for (const std::string& e : events) out += (out.empty() ? "" : ", ") + e;
        return out;
    }
};

// The context is the pointer given to RZ_WBXML_Parser_setHandler, so that call must pass a
// Recorder and nothing else.
Recorder& R(void* context) { return *static_cast<Recorder*>(context); }

std::string Hex32(RZ_Uint32 v) {
    char b[16];
    std::snprintf(b, sizeof b, "%08X", v);
    return b;
}

// The entries are matched to the handler record's fields by position alone, so a lambda moved or
// left out would record under the wrong name or fail to compile. The lambdas capture nothing,
// which lets them convert to plain function pointers; their state arrives through the context.
const RZ_WBXML_Handler_t kRecording = {
    [](RZ_WBXML_Parser_t*, RZ_WBXML_Document_t*, void* c) { return R(c).Add("start"); },
    [](RZ_WBXML_Parser_t*, void* c) {
        // Pushed straight onto the list, so failAt cannot hit this event. The result 77 comes back
        // from the parse, which is why a body that parses to its end is expected to give 77 below
        // and not RZ_STAT_SUCCESS.
        R(c).events.push_back("end");
        return RZ_Status_t{77};
    },
    [](RZ_WBXML_Parser_t*, void* c) { return R(c).Add("piStart"); },
    [](RZ_WBXML_Parser_t*, void* c) { return R(c).Add("piEnd"); },
    [](RZ_WBXML_Parser_t*, void* c) { return R(c).Add("tagStart"); },
    [](RZ_WBXML_Parser_t*, void* c) { return R(c).Add("tagEnd"); },
    [](RZ_WBXML_Parser_t*, void* c) { return R(c).Add("attrStart"); },
    [](RZ_WBXML_Parser_t*, void* c) { return R(c).Add("valueStart"); },
    [](RZ_WBXML_Parser_t*, void* c) { return R(c).Add("contentStart"); },
    [](RZ_WBXML_Parser_t*, void* c) { return R(c).Add("switch"); },
    [](RZ_WBXML_Parser_t*, void* c) { return R(c).Add("extStart"); },
    nullptr,
    [](RZ_WBXML_Parser_t*, void* c, RZ_Uint32 v) { return R(c).Add("token " + Hex32(v)); },
    [](RZ_WBXML_Parser_t*, void* c, RZ_Uint32 v) { return R(c).Add("inline " + std::to_string(v)); },
    [](RZ_WBXML_Parser_t*, void* c, RZ_Uint32 v) { return R(c).Add("table " + std::to_string(v)); },
    [](RZ_WBXML_Parser_t*, void* c, RZ_Uint32 v) { return R(c).Add("extValue " + std::to_string(v)); },
    [](RZ_WBXML_Parser_t*, void* c, RZ_Uint32 v) { return R(c).Add("opaque " + std::to_string(v)); },
    [](RZ_WBXML_Parser_t*, void* c, RZ_Uint32 v) { return R(c).Add("entity " + std::to_string(v)); },
};

// One parser and one document serve a whole test, so settings such as extTInteger or the registry
// flags carry over from one Parse call to the next.
class WbxmlParser : public cxt::MarkupTest {
protected:
    // The base fixture comes up before anything of the parser or document is made, and TearDown
    // runs in the opposite direction.
    void SetUp() override {
        cxt::MarkupTest::SetUp();
        RZ_WBXML_Parser_initialize(&parser_);
        ASSERT_TRUE(RZ_WBXML_Document_construct(&doc_, 0));
    }
    void TearDown() override {
        RZ_WBXML_Document_destruct(&doc_);
        // A test that lends the parser a registry on its own stack must clear registryStorage
        // first, because this call would otherwise be handed that array.
        RZ_WBXML_Parser_freeRegistry(&parser_);
        cxt::MarkupTest::TearDown();
    }
    // Parses a document of the given bytes with the recorder; the events
    // after the start-document event.
    RZ_Status_t Parse(const std::string& hex) {
        // The bytes go into a member so that they outlive the call: tests go on to read strings
        // from the document and the parser's position.
        bytes_ = Hex(hex);
        // Starting from a fresh recorder also resets failAt, so a test that wants a failing
        // handler has to call the parser itself.
        recorder_ = {};
        RZ_WBXML_Parser_setHandler(&parser_, &kRecording, &recorder_);
        return RZ_WBXML_Parser_parse(&parser_, &doc_, bytes_.data(), static_cast<RZ_Uint32>(bytes_.size()));
    }
    RZ_WBXML_Parser_t parser_{};
    RZ_WBXML_Document_t doc_{};
    Bytes bytes_;
    Recorder recorder_;
};

// A body of the XHTML dictionary (index 1), UTF-8, no string table.
std::string Xhtml(const std::string& body) { return "03 37 6A 00 " + body; }

// The four header bytes are the version 03, the public id 01, the charset 6A (106) and a table
// length of 00. Nothing follows them, and an empty body is accepted. The later cases change one
// field at a time.
TEST_F(WbxmlParser, HeaderFields) {
    EXPECT_EQ(Parse("03 01 6A 00"), 77u);
    EXPECT_EQ(doc_.version, 3);
    EXPECT_EQ(doc_.publicId, 0u) << "no dictionary for 1: the default public id (0)";
    EXPECT_EQ(doc_.charset, 106u);
    EXPECT_EQ(doc_.stringTableLength, 0u);
    EXPECT_EQ(doc_.bodyLength, 0u);
    EXPECT_EQ(parser_.offset, 4u) << "the body starts at offset 4";

    // A public id of 0 is followed by an offset into the string table, so this header has one more
    // field: 03, then 00 with offset 00, 6A, the length 04 and the table 61 62 63 00. The length
    // counts the terminator.
    ASSERT_EQ(Parse("03 00 00 6A 04 61 62 63 00"), 77u);
    EXPECT_EQ(doc_.publicId, 0u);
    EXPECT_EQ(doc_.stringTableLength, 4u);
    // Has to stop the test when null, as the next line dereferences the pointer.
    ASSERT_NE(doc_.docTypeString, nullptr);
    EXPECT_EQ(cxt::Utf8(*doc_.docTypeString, RZ_CHARSET_UTF_8), "abc");
    EXPECT_EQ(Parse("03 00 00 6A 00"), RZ_STAT_WBXML_ERROR_BYTECODE) << "offset 0 is not inside an empty table";
    EXPECT_EQ(Parse("03 00 00 6A 03 61 62 63"), RZ_STAT_WBXML_ERROR_BYTECODE) << "no terminator in the table";

    // A document type that names a dictionary picks it.
    const std::string wml = "-//WAPFORUM//DTD WML 1.3//EN";
    std::string table;
    // Hex32 gives eight digits and substr(6) keeps the last two: '-' is 0x2D, so "0000002D"
    // becomes "2D". The cast to unsigned char keeps a negative char from widening to FFFFFFxx.
    for (char c : wml) table += Hex32(static_cast<unsigned char>(c)).substr(6) + " ";
    char length[8];
    // The name has 28 characters, so with its terminator the length is 29, written "1D". That is
    // below 0x80 and therefore fits a one-byte multi-byte integer; a name of 127 characters or
    // more would need another form here.
    std::snprintf(length, sizeof length, "%02X ", static_cast<unsigned>(wml.size() + 1));
    ASSERT_EQ(Parse("03 00 00 6A " + std::string(length) + table + "00"), 77u);
    // The index comes from the name in the table, since the numeric public id in this header is 0.
    EXPECT_EQ(parser_.dictionaryIndex, 5u);

    EXPECT_EQ(Parse("03 37 04 00"), 77u) << "charset 4";
    EXPECT_EQ(Parse("03 37 11 00"), RZ_STAT_UNSUPPORTED_CHARSET);
    EXPECT_EQ(doc_.charset, 17u) << "stored before it is refused";
    EXPECT_TRUE(recorder_.events.empty()) << "no event before the charset is refused";
    EXPECT_EQ(Parse("03 37"), RZ_STAT_WBXML_ERROR_BYTECODE);
    // The length says 5 while just 61 and 00 are left.
    EXPECT_EQ(Parse("03 37 6A 05 61 00"), RZ_STAT_WBXML_ERROR_BYTECODE) << "the table runs past the buffer";
}

// A byte carries seven bits of the value, highest group first, and its top bit says that another
// byte follows. So 81 00 is 1 * 128 + 0 = 0x80, and 81 80 80 80 00 is 1 shifted left by 28. The
// reader returns the number of bytes used, or -1 when it refuses the input.
TEST_F(WbxmlParser, MultiByteIntegers) {
    struct Case {
        const char* bytes;
        RZ_Int32 used;
        RZ_Uint32 value;
    } cases[] = {
        {"00", 1, 0},
        {"81 00", 2, 0x80},
        {"81 80 80 80 00", 5, 0x10000000},
        {"8F FF FF FF 7F", 5, 0xFFFFFFFF},
        {"81 80 80 80 80 00", -1, 0},  // six bytes
        {"81 80", -1, 0},              // runs past the buffer
    };
    for (const Case& c : cases) {
        Bytes bytes = Hex(c.bytes);
        RZ_WBXML_Parser_setBuffer(&parser_, bytes.data(), static_cast<RZ_Uint32>(bytes.size()));
        RZ_Uint32 value = 0;
        EXPECT_EQ(RZ_WBXML_Parser_readMbUint32(&parser_, &value), c.used) << c.bytes;
        // The value is compared just for reads that succeed; after -1 nothing is expected of it.
        if (c.used > 0) {
            EXPECT_EQ(value, c.value) << c.bytes;
        }
    }
}

// First the limits of moving in a 40-byte buffer, then how a move by offset restores the code
// pages from recorded switches. Both functions return the signed distance moved.
TEST_F(WbxmlParser, AdvanceAndRegistry) {
    Bytes bytes(40, 0x05);
    RZ_WBXML_Parser_setBuffer(&parser_, bytes.data(), 40);
    ASSERT_EQ(RZ_WBXML_Parser_advance(&parser_, 12), 12);
    // From 12, a move of -13 would land at -1 and a move of 29 at 41, past the 40 bytes. Neither
    // may shift the position, which the exact return by -12 to the start then proves.
    EXPECT_EQ(RZ_WBXML_Parser_advance(&parser_, -13), -1);
    EXPECT_EQ(RZ_WBXML_Parser_advance(&parser_, 29), -1);
    EXPECT_EQ(RZ_WBXML_Parser_advance(&parser_, -12), -12);
    EXPECT_EQ(parser_.position, bytes.data());
    EXPECT_EQ(parser_.left, 40u);

    // An entry is a page and a start offset, and the lowest bit of the offset tells the kind of
    // switch: 10 is even and sets the tag page, 21 is odd and sets the attribute page.
    RZ_WBXML_CodePageEntry_t entries[3] = {{1, 10}, {2, 21}, {}};
    RZ_WBXML_Parser_setRegistry(&parser_, entries, 2);
    // The used count and the flag are set by hand to the state that a full parse leaves behind, as
    // PageSwitchesAreRecordedOnce shows.
    parser_.registryUsed = 2;
    parser_.flags |= RZ_WBXML_PARSER_REGISTRY_COMPLETE;
    // At 15 the switch at 10 has been passed and the one at 21 has not, so the tag page is 1 and
    // the attribute page stays 0.
    ASSERT_EQ(RZ_WBXML_Parser_setOffset(&parser_, 15), 15);
    EXPECT_EQ(parser_.tagCodePage, 1);
    EXPECT_EQ(parser_.attributeCodePage, 0);
    ASSERT_EQ(RZ_WBXML_Parser_setOffset(&parser_, 30), 15);
    EXPECT_EQ(parser_.tagCodePage, 1);
    EXPECT_EQ(parser_.attributeCodePage, 2);
    // Going back must undo switches too: at 10 neither entry lies before the position, so the tag
    // page returns to 0. The distance is 10 - 30 = -20.
    ASSERT_EQ(RZ_WBXML_Parser_setOffset(&parser_, 10), -20);
    EXPECT_EQ(parser_.tagCodePage, 0) << "the switch at 10 comes into force after it";
    // The entries live on this stack, so the pointer is taken away before TearDown frees the
    // registry.
    parser_.registryStorage = nullptr;
}

TEST_F(WbxmlParser, TableStringsAndAddedStrings) {
    // The six table bytes hold "a" at 0, "bc" at 2 and a lone 'd' at 5 that has no terminator. The
    // parse accepts such a table; the fault shows when offset 5 is asked for.
    ASSERT_EQ(Parse("03 37 6A 06 61 00 62 63 00 64"), 77u);
    RZ_String_t s{};
    ASSERT_EQ(RZ_WBXML_Document_getTableString(&doc_, 2, &s), RZ_STAT_SUCCESS);
    EXPECT_EQ(cxt::Utf8(s, RZ_CHARSET_UTF_8), "bc");
    EXPECT_EQ(RZ_WBXML_Document_getTableString(&doc_, 5, &s), RZ_STAT_WBXML_ERROR_BYTECODE) << "unterminated";
    EXPECT_EQ(RZ_WBXML_Document_getTableString(&doc_, 6, &s), RZ_STAT_WBXML_ERROR_BYTECODE) << "at the length";

    // Added strings answer from the table's length on, at their own offsets.
    Bytes x = cxt::Encode("xy", RZ_CHARSET_UTF_8), z = cxt::Encode("z", RZ_CHARSET_UTF_8);
    RZ_String_t sx{}, sz{};
    RZ_String_initialize(&sx, x.data(), RZ_CHARSET_UTF_8);
    RZ_String_initialize(&sz, z.data(), RZ_CHARSET_UTF_8);
    RZ_Uint32 ox = 0, oz = 0, again = 0;
    // The first added string starts at the table's length, 6. "xy" takes three bytes with its
    // terminator, so "z" gets 9, and adding "xy" again returns 6 instead of a new place.
    ASSERT_EQ(RZ_WBXML_Document_addTableString(&doc_, &sx, &ox), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_WBXML_Document_addTableString(&doc_, &sz, &oz), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_WBXML_Document_addTableString(&doc_, &sx, &again), RZ_STAT_SUCCESS);
    EXPECT_EQ(ox, 6u);
    EXPECT_EQ(oz, 9u);
    EXPECT_EQ(again, 6u);
    x[0] = 'q';  // the document keeps copies of what was added
    ASSERT_EQ(RZ_WBXML_Document_getTableString(&doc_, 6, &s), RZ_STAT_SUCCESS);
    EXPECT_EQ(cxt::Utf8(s, RZ_CHARSET_UTF_8), "xy");
    ASSERT_EQ(RZ_WBXML_Document_getTableString(&doc_, 9, &s), RZ_STAT_SUCCESS);
    EXPECT_EQ(cxt::Utf8(s, RZ_CHARSET_UTF_8), "z");
    // Offset 7 points into the middle of "xy", and an added string answers at its start only.
    // Offset 11 is 9 + 2, just behind the last one.
    EXPECT_EQ(RZ_WBXML_Document_getTableString(&doc_, 7, &s), RZ_STAT_WBXML_ERROR_BYTECODE);
    EXPECT_EQ(RZ_WBXML_Document_getTableString(&doc_, 11, &s), RZ_STAT_WBXML_ERROR_BYTECODE);
}

// In an event, the low byte of a token is the byte as read, bits included; the next byte is the
// code page, the upper half holds the dictionary index 1, and the top bit marks an attribute
// token. So 59 read on page 1 gives 00010159 and attribute 05 gives 80010005. An inline string
// reports its bytes with the terminator: 61 00 is 2.
TEST_F(WbxmlParser, EventsOfSmallBodies) {
    struct Case {
        const char* body;
        RZ_Status_t status;
        const char* events;
    } cases[] = {
        {"46 03 61 00 01", 77,
         "start, tagStart, token 00010046, contentStart, inline 2, tagEnd, end"},
        {"86 05 03 61 00 01", 77,
         "start, tagStart, token 00010086, attrStart, token 80010005, valueStart, inline 2, tagEnd, end"},
        // An entity as the only value part still has its value start first.
        {"86 05 02 81 20 01", 77,
         "start, tagStart, token 00010086, attrStart, token 80010005, valueStart, entity 160, tagEnd, end"},
        // The page switch before the tag: the token is on page 1.
        {"00 01 59 01", 77, "start, switch, tagStart, token 00010159, tagEnd, end"},
        // A literal tag reads its name offset first.
        {"C4 03 05 03 61 00 01 01", 77,
         "start, tagStart, token 000100C4, table 3, attrStart, token 80010005, valueStart, inline 2, tagEnd, end"},
        // Value tokens, a table string, text of several items and a PI.
        {"C6 0A 86 83 00 01 02 41 03 62 00 83 00 43 05 03 63 00 01 01", 77,
         "start, tagStart, token 000100C6, attrStart, token 8001000A, valueStart, token 80010086, valueStart, "
         "table 0, contentStart, entity 65, contentStart, inline 2, contentStart, table 0, piStart, attrStart, "
         "token 80010005, valueStart, inline 2, piEnd, tagEnd, end"},
        {"01", RZ_STAT_WBXML_ERROR_BYTECODE, "start"},
        {"45", RZ_STAT_WBXML_ERROR_BYTECODE, "start, tagStart, token 00010045"},
        {"C3 05 61 62 63", RZ_STAT_WBXML_ERROR_BYTECODE, "start, contentStart, opaque 5"},
        {"46 03 61", RZ_STAT_WBXML_ERROR_BYTECODE, "start, tagStart, token 00010046, contentStart"},
        {"86 05", RZ_STAT_WBXML_ERROR_BYTECODE, "start, tagStart, token 00010086, attrStart, token 80010005"},
        {"46 83 05 01", RZ_STAT_WBXML_ERROR_BYTECODE, "start, tagStart, token 00010046, contentStart"},
        {"00", RZ_STAT_WBXML_ERROR_BYTECODE, "start"},
    };
    for (const Case& c : cases) {
        // The table here is a single zero byte, so offset 0 is a valid, empty string. That lets 83
        // 00 succeed in the long case and makes 83 05 fail for being outside the table.
        std::string hex = "03 37 6A 01 00 ";
        hex += c.body;
        EXPECT_EQ(Parse(hex), c.status) << c.body;
        // Failing bodies are compared as well: the events up to the fault must have been
        // delivered, and "end" must be missing.
        EXPECT_EQ(recorder_.Joined(), c.events) << c.body;
    }
}

// The body's table is empty, yet the offset 7 is reported as a table event, so the parser passes
// this operand on without looking it up. With extTInteger set, the same byte arrives as a number.
// C1 has no operand and reports 0.
TEST_F(WbxmlParser, ExtTValuesAsTableStringsOrIntegers) {
    ASSERT_EQ(Parse(Xhtml("46 80 07 01")), 77u);
    EXPECT_EQ(recorder_.Joined(), "start, tagStart, token 00010046, contentStart, extStart, token 00010080, "
                                  "table 7, tagEnd, end");
    parser_.extTInteger = 1;
    ASSERT_EQ(Parse(Xhtml("46 80 07 C1 01")), 77u);
    EXPECT_EQ(recorder_.Joined(), "start, tagStart, token 00010046, contentStart, extStart, token 00010080, "
                                  "extValue 7, contentStart, extStart, token 000100C1, extValue 0, tagEnd, end");
}

TEST_F(WbxmlParser, HandlerFailuresStopTheParse) {
    struct Case {
        RZ_Status_t failure;
        RZ_Status_t result;
    } cases[] = {{RZ_STAT_OUT_OF_MEMORY, RZ_STAT_OUT_OF_MEMORY},
                 {RZ_STAT_WBXML_ERROR_BYTECODE, RZ_STAT_WBXML_ERROR_BYTECODE},
                 {RZ_STAT_UNSUPPORTED_CHARSET, RZ_STAT_UNSUPPORTED_CHARSET},
                 {RZ_STAT_NOT_FOUND, RZ_STAT_NOT_FOUND}};
    for (const Case& c : cases) {
        // The events run start, tagStart, token, contentStart, so the failure strikes at the
        // fourth, and the string, the END and the second tag behind it must stay unread.
        bytes_ = Hex(Xhtml("46 03 61 00 01 46 01"));
        recorder_ = {};
        recorder_.failAt = 4;  // the content start
        recorder_.failure = c.failure;
        RZ_WBXML_Parser_setHandler(&parser_, &kRecording, &recorder_);
        EXPECT_EQ(RZ_WBXML_Parser_parse(&parser_, &doc_, bytes_.data(), static_cast<RZ_Uint32>(bytes_.size())),
                  c.result);
        EXPECT_EQ(recorder_.events.size(), 4u) << "no event after the failure";
    }
    // A start-document failure is returned at once.
    bytes_ = Hex(Xhtml("46 01"));
    recorder_ = {};
    recorder_.failAt = 1;
    recorder_.failure = 33;
    EXPECT_EQ(RZ_WBXML_Parser_parse(&parser_, &doc_, bytes_.data(), static_cast<RZ_Uint32>(bytes_.size())), 33u);
}

// The body starts at offset 4, behind the four header bytes, and three switches fill the three
// places of the registry exactly.
TEST_F(WbxmlParser, PageSwitchesAreRecordedOnce) {
    RZ_WBXML_CodePageEntry_t entries[4] = {};
    RZ_WBXML_Parser_setRegistry(&parser_, entries, 3);
    // A tag page switch at offset 4 (the body's start), an attribute page
    // switch at 8 and a tag page switch at 15.
    ASSERT_EQ(Parse(Xhtml("00 01 D9 05 00 02 06 01 03 61 00 00 00 1F 01")), 77u);
    // The recorded offset is the switch's own, rounded up where needed so that its lowest bit
    // gives the kind: even for a tag page, odd for an attribute page. The tag switch at 4 stays 4,
    // the attribute switch at 8 becomes 9 and the tag switch at 15 becomes 16.
    ASSERT_EQ(parser_.registryUsed, 3u);
    EXPECT_EQ(entries[0].page, 1u);
    EXPECT_EQ(entries[0].startOffset, 4u);
    EXPECT_EQ(entries[1].page, 2u);
    EXPECT_EQ(entries[1].startOffset, 9u) << "made odd";
    EXPECT_EQ(entries[2].page, 0u);
    EXPECT_EQ(entries[2].startOffset, 16u) << "made even";
    EXPECT_TRUE(parser_.flags & RZ_WBXML_PARSER_REGISTRY_COMPLETE);
    // Once complete, a second parse records nothing.
    ASSERT_EQ(Parse(Xhtml("00 02 05")), 77u);
    EXPECT_EQ(entries[0].page, 1u);
    parser_.registryStorage = nullptr;
}

// Byte 51 opens a tag with content and 01 closes it, so depth n is n times 51 followed by n times
// 01. A depth of 128 still parses and 129 is refused.
TEST_F(WbxmlParser, NestingLimit) {
    const auto nested = [](int depth) {
        std::string body;
        for (int i = 0; i < depth; ++i) body += "51 ";
        for (int i = 0; i < depth; ++i) body += "01 ";
        return body;
    };
    // Without a handler no end event can supply 77, so a full parse returns plain success.
    RZ_WBXML_Parser_setHandler(&parser_, nullptr, nullptr);
    for (const auto& [depth, status] : {std::pair{128, RZ_STAT_SUCCESS}, std::pair{129, RZ_STAT_WBXML_ERROR_BYTECODE}}) {
        bytes_ = Hex(Xhtml(nested(depth)));
        EXPECT_EQ(RZ_WBXML_Parser_parse(&parser_, &doc_, bytes_.data(), static_cast<RZ_Uint32>(bytes_.size())), status)
            << depth;
    }
}

// Calls the parser's inner steps one by one, as a caller that pulls items would, and checks what
// each returns about the byte that comes next.
TEST_F(WbxmlParser, SingleSteps) {
    // Two attributes ("a" and a value token; a value token), then END.
    Bytes bytes = Hex("05 03 61 00 86 0A 87 01");
    // An empty document is parsed first so that the parser has its document and dictionary;
    // setBuffer then replaces just the bytes. The recorder is emptied afterwards to drop the
    // events of this parse.
    Parse(Xhtml(""));
    RZ_WBXML_Parser_setHandler(&parser_, &kRecording, &recorder_);
    RZ_WBXML_Parser_setBuffer(&parser_, bytes.data(), static_cast<RZ_Uint32>(bytes.size()));
    recorder_ = {};
    // Reads 05, the string 61 00 and the value token 86, which ends at offset 5. The next byte,
    // 0A, starts another attribute, hence the answer that more follow.
    EXPECT_EQ(RZ_WBXML_Parser_parseAttribute(&parser_), RZ_STAT_WBXML_ITERATE_MORE);
    EXPECT_EQ(parser_.offset, 5u);
    EXPECT_EQ(RZ_WBXML_Parser_parseAttributeStart(&parser_), RZ_STAT_SUCCESS);
    // Reads 87 and stops before the 01 at offset 7. The END is left in place, so a repeated call
    // finds nothing to read and the offset stays 7.
    EXPECT_EQ(RZ_WBXML_Parser_parseAttributeValue(&parser_), RZ_STAT_WBXML_ITERATE_DONE);
    EXPECT_EQ(RZ_WBXML_Parser_parseAttributeValue(&parser_), RZ_STAT_WBXML_ITERATE_DONE) << "nothing more";
    EXPECT_EQ(parser_.offset, 7u);
    EXPECT_EQ(recorder_.Joined(), "attrStart, token 80010005, valueStart, inline 2, valueStart, token 80010086, "
                                  "attrStart, token 8001000A, valueStart, token 80010087");

    Bytes tags = Hex("D9 05 01 01");
    RZ_WBXML_Parser_setBuffer(&parser_, tags.data(), 4);
    // D9 is the tag 19 with 80 for attributes and 40 for content, and the result tells the caller
    // which of the two it must read next.
    EXPECT_EQ(RZ_WBXML_Parser_parseTag(&parser_), RZ_STAT_WBXML_TAG_ATTRIBUTES_CONTENT);
    Bytes empty = Hex("19");
    RZ_WBXML_Parser_setBuffer(&parser_, empty.data(), 1);
    recorder_ = {};
    // With neither bit set the tag is complete in itself: tagEnd follows at once and no END byte
    // is read, as the one-byte buffer shows.
    EXPECT_EQ(RZ_WBXML_Parser_parseTag(&parser_), RZ_STAT_SUCCESS);
    EXPECT_EQ(recorder_.Joined(), "tagStart, token 00010019, tagEnd");

    Bytes text = Hex("03 61 00 02 41 43 05 01 46");
    RZ_WBXML_Parser_setBuffer(&parser_, text.data(), static_cast<RZ_Uint32>(text.size()));
    // After the string 61 00 the entity 02 41 continues the run, so there is more. The third call
    // takes the whole instruction 43 05 01, which leaves the tag 46 for the last call to reject.
    EXPECT_EQ(RZ_WBXML_Parser_parseContentItem(&parser_), RZ_STAT_WBXML_ITERATE_MORE);
    EXPECT_EQ(RZ_WBXML_Parser_parseContentItem(&parser_), RZ_STAT_WBXML_ITERATE_DONE) << "a PI ends a text run";
    EXPECT_EQ(RZ_WBXML_Parser_parseContentItem(&parser_), RZ_STAT_WBXML_ITERATE_DONE);
    EXPECT_EQ(RZ_WBXML_Parser_parseContentItem(&parser_), RZ_STAT_FAILURE) << "a tag is no content item";
}

}  // namespace

}  // namespace wbxml_parser_test
