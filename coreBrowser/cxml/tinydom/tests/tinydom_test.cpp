// The tiny DOM parse of hand-written WBXML: the nodes it makes, the lazy
// readers of tags, attributes and text, UCS-2 documents, code pages in force
// where a node is read again, and the limits on what a tree can address.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cxml_test_support.h"
#include "rz_tinydom.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"

namespace tinydom_test {

namespace {

using cxt::Bytes;
using cxt::Hex;

class TinyDom : public cxt::TinyDomTest {
protected:
    // Points into the fixture's context_, so nodes read through it belong to the latest parse and
    // are not to be used once that context has been deleted.
    RZ_TinyTree_t* Tree() { return &context_.tree.tinyTree; }
    RZ_TinyDom_ParseState_t* State() { return &context_.state; }
    // Follows the links from the first child, so the list is in sibling order. nextSibling gives
    // null after the last child, and a node without children gives an empty list.
    std::vector<RZ_TinyTree_Node_t*> Children(const RZ_TinyTree_Node_t* node) {
        std::vector<RZ_TinyTree_Node_t*> out;
        for (RZ_TinyTree_Node_t* c = RZ_TinyTree_Node_firstChild(Tree(), node); c;
             c = RZ_TinyTree_Node_nextSibling(Tree(), c))
            out.push_back(c);
        return out;
    }
    // A text node holds no text, just the source offset at which its run of content items starts.
    // The handle decodes the items from there one at a time, and a return of 0 ends the run.
    std::vector<RZ_TinyDom_AttrVal_t> Items(const RZ_TinyTree_Node_t* text) {
        RZ_TinyDom_Handle_t h;
        RZ_TinyDom_TextHandle_init(&h, State(), text->sourceOffset);
        std::vector<RZ_TinyDom_AttrVal_t> out;
        RZ_TinyDom_AttrVal_t v{};
        while (RZ_TinyDom_TextHandle_nextItem(&h, &v) != 0) out.push_back(v);
        return out;
    }
    // u.string is meaningful for the string kind alone. Any other kind yields the marker, so a
    // comparison fails with a readable message and the wrong union member is not read.
    std::string StringOf(const RZ_TinyDom_AttrVal_t& v) {
        return v.kind == RZ_TINYDOM_VALUE_STRING ? cxt::Utf8(v.u.string, context_.document.charset) : "<not a string>";
    }
};

TEST_F(TinyDom, NodesOfAnElementWithAttributesAndContent) {
    // Offsets 0 to 3 are the header: version, public id, charset 0x6A (UTF-8) and an empty string
    // table. C6 at 4 is a tag with the attribute bit 0x80 and the content bit 0x40; its one
    // attribute runs from 5 to the END at 9. Tag 47 at 10 holds the inline string "b", and the
    // last two bytes close both elements.
    ASSERT_EQ(Parse("03 37 6A 00 C6 05 03 61 00 01 47 03 62 00 01 01"), RZ_STAT_SUCCESS);
    ASSERT_NE(root_, nullptr);
    EXPECT_EQ(RZ_TinyDom_Node_getType(root_), RZ_TINYTREE_TYPE_DOCUMENT);
    const auto top = Children(root_);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(RZ_TinyDom_Node_getType(top[0]), RZ_TINYTREE_TYPE_TAG);
    // The token keeps its 0x80 and 0x40 bits, hence 0xC6 and not 0x06. The first argument tells
    // tags (false) from attributes (true); the 1 is the dictionary index and the 0 the code page.
    EXPECT_EQ(RZ_TinyDom_getTagToken(State(), top[0]), RZ_WBXML_FqToken(false, 1, 0, 0xC6));
    const auto inner = Children(top[0]);
    ASSERT_EQ(inner.size(), 2u);
    // The attribute list is a child node of its own and comes before the content.
    EXPECT_EQ(RZ_TinyDom_Node_getType(inner[0]), RZ_TINYTREE_TYPE_ATTRIBUTE_LIST);
    EXPECT_EQ(RZ_TinyDom_Node_getType(inner[1]), RZ_TINYTREE_TYPE_TAG);
    EXPECT_EQ(RZ_TinyDom_getTagToken(State(), inner[1]), RZ_WBXML_FqToken(false, 1, 0, 0x47));
    const auto text = Children(inner[1]);
    ASSERT_EQ(text.size(), 1u);
    ASSERT_EQ(RZ_TinyDom_Node_getType(text[0]), RZ_TINYTREE_TYPE_TEXT);
    const auto items = Items(text[0]);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(StringOf(items[0]), "b");

    RZ_TinyDom_Handle_t list;
    RZ_TinyDom_AttributeHandle_init(&list, State(), inner[0]);
    // Iterating gives the source offset of each attribute, here that of byte 05, and 0 when there
    // are no more. Offset 0 can serve as the end mark because the version byte stands there.
    const RZ_Uint16 at = RZ_TinyDom_AttributeHandle_iterate(&list);
    EXPECT_EQ(at, 5);
    EXPECT_EQ(RZ_TinyDom_AttributeHandle_iterate(&list), 0) << "one attribute";
    RZ_TinyDom_Handle_t attribute;
    RZ_TinyDom_AttributeHandle_initAtAttribute(&attribute, State(), at);
    EXPECT_EQ(RZ_TinyDom_AttributeHandle_getToken(&attribute), RZ_WBXML_FqToken(true, 1, 0, 0x05));
    RZ_String_t name{};
    // The attribute is a dictionary token, not a literal, so the document holds no name for it.
    // The inner tag below answers the same way.
    EXPECT_EQ(RZ_TinyDom_AttributeHandle_getName(&attribute, &name), RZ_STAT_WBXML_NO_NAME);
    RZ_TinyDom_AttrVal_t value{};
    ASSERT_NE(RZ_TinyDom_AttributeHandle_nextValue(&attribute, &value), 0);
    EXPECT_EQ(StringOf(value), "a");
    EXPECT_EQ(RZ_TinyDom_AttributeHandle_nextValue(&attribute, &value), 0);
    RZ_String_t tagName{};
    EXPECT_EQ(RZ_TinyDom_getTagName(State(), inner[1], &tagName), RZ_STAT_WBXML_NO_NAME);
}

TEST_F(TinyDom, ContentItemsBetweenTagsAreOneTextNode) {
    // A string table with "c"; text of an inline string, an entity and a
    // table string, then a tag, then more text.
    ASSERT_EQ(Parse("03 37 6A 02 63 00 46 03 61 00 02 81 20 83 00 19 03 64 00 01"), RZ_STAT_SUCCESS);
    const auto element = Children(root_);
    ASSERT_EQ(element.size(), 1u);
    const auto content = Children(element[0]);
    ASSERT_EQ(content.size(), 3u);
    const auto items = Items(content[0]);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].kind, RZ_TINYDOM_VALUE_STRING);
    EXPECT_EQ(StringOf(items[0]), "a");
    EXPECT_EQ(items[1].kind, RZ_TINYDOM_VALUE_ENTITY);
    // The bytes 81 20 carry seven bits each, high part first: 1 * 128 + 32 = 160.
    EXPECT_EQ(items[1].u.entity, 160u);
    EXPECT_EQ(items[2].kind, RZ_TINYDOM_VALUE_STRING);
    // 83 00 refers to offset 0 of the string table, which holds "c"; the reader resolves it to a
    // string like an inline one.
    EXPECT_EQ(StringOf(items[2]), "c");
    EXPECT_EQ(RZ_TinyDom_Node_getType(content[1]), RZ_TINYTREE_TYPE_TAG);
    // The tag 19 has no content bit, so it closes itself and the text after it starts a new node
    // under the same parent.
    EXPECT_EQ(Items(content[2]).size(), 1u);
}

TEST_F(TinyDom, AttributesOfOneListNode) {
    // Three attributes: a literal name with a string value, a start token
    // with a value token, and one with an opaque value.
    ASSERT_EQ(Parse("03 37 6A 03 69 64 00 85 04 00 03 78 00 0A 86 71 C3 02 05 06 01"), RZ_STAT_SUCCESS);
    const auto element = Children(root_);
    ASSERT_EQ(element.size(), 1u);
    const auto children = Children(element[0]);
    ASSERT_EQ(children.size(), 1u);
    RZ_TinyDom_Handle_t list;
    RZ_TinyDom_AttributeHandle_init(&list, State(), children[0]);
    std::vector<RZ_Uint16> offsets;
    while (RZ_Uint16 at = RZ_TinyDom_AttributeHandle_iterate(&list)) offsets.push_back(at);
    // The literal 04 stands at 8, start token 0A at 13 and start token 71 at 15. The bytes between
    // them are values, which iterating has to step over: 0x86, for one, has its high bit set and
    // so belongs to the attribute at 13.
    EXPECT_EQ(offsets, (std::vector<RZ_Uint16>{8, 13, 15}));
    EXPECT_EQ(list.state, RZ_STAT_WBXML_ITERATE_DONE);

    RZ_TinyDom_Handle_t h;
    RZ_TinyDom_AttributeHandle_initAtAttribute(&h, State(), offsets[0]);
    RZ_String_t name{};
    // A literal attribute does have a name: its index 0 leads to "id" in the string table.
    ASSERT_EQ(RZ_TinyDom_AttributeHandle_getName(&h, &name), RZ_STAT_SUCCESS);
    EXPECT_EQ(cxt::Utf8(name, RZ_CHARSET_UTF_8), "id");
    RZ_TinyDom_AttrVal_t v{};
    ASSERT_NE(RZ_TinyDom_AttributeHandle_nextValue(&h, &v), 0);
    EXPECT_EQ(StringOf(v), "x");

    RZ_TinyDom_AttributeHandle_initAtAttribute(&h, State(), offsets[1]);
    EXPECT_EQ(RZ_TinyDom_AttributeHandle_getToken(&h), RZ_WBXML_FqToken(true, 1, 0, 0x0A));
    ASSERT_NE(RZ_TinyDom_AttributeHandle_nextValue(&h, &v), 0);
    EXPECT_EQ(v.kind, RZ_TINYDOM_VALUE_TOKEN);
    // A value token comes back unexpanded, on the attribute side of the dictionary and with its
    // high bit kept.
    EXPECT_EQ(v.u.token, RZ_WBXML_FqToken(true, 1, 0, 0x86));

    RZ_TinyDom_AttributeHandle_initAtAttribute(&h, State(), offsets[2]);
    ASSERT_NE(RZ_TinyDom_AttributeHandle_nextValue(&h, &v), 0);
    ASSERT_EQ(v.kind, RZ_TINYDOM_VALUE_OPAQUE);
    // C3 02 announces two raw bytes, so 05 and 06 are data here and not start tokens.
    EXPECT_EQ(v.u.opaque.length, 2u);
    EXPECT_EQ(v.u.opaque.data[0], 0x05);
}

TEST_F(TinyDom, Ucs2DocumentsBecomeNative) {
    // Charset 1000; the table holds "x"; an attribute value "a" inline and
    // text from the table, all big-endian.
    ASSERT_EQ(Parse("03 37 87 68 04 00 78 00 00 C6 05 03 00 61 00 00 01 83 00 01"), RZ_STAT_SUCCESS);
    // 87 68 decodes as 7 * 128 + 104 = 1000.
    EXPECT_EQ(context_.document.charset, 1000u);
    const RZ_Ucs2 x = 'x';
    // Compared as bytes with a native RZ_Ucs2, so the check holds on a host of either byte order.
    // The table was 00 78 in the document.
    EXPECT_EQ(std::memcmp(context_.document.stringTable, &x, 2), 0) << "the table is in native order";
    const auto element = Children(root_);
    const auto children = Children(element[0]);
    ASSERT_EQ(children.size(), 2u);
    RZ_TinyDom_Handle_t list;
    RZ_TinyDom_AttributeHandle_init(&list, State(), children[0]);
    RZ_TinyDom_Handle_t h;
    // The iterator's offset goes straight into the second handle, which reads the values while the
    // list handle keeps its own place.
    RZ_TinyDom_AttributeHandle_initAtAttribute(&h, State(), RZ_TinyDom_AttributeHandle_iterate(&list));
    RZ_TinyDom_AttrVal_t v{};
    ASSERT_NE(RZ_TinyDom_AttributeHandle_nextValue(&h, &v), 0);
    EXPECT_EQ(StringOf(v), "a");
    const auto items = Items(children[1]);
    ASSERT_EQ(items.size(), 1u);
    // The table offset in 83 00 is 0, so this reads the converted table and not the big-endian
    // bytes.
    EXPECT_EQ(StringOf(items[0]), "x");
}

// Public id 0: the dictionary named by the document type in the string
// table, in UCS-2 (big-endian as it arrives) as in the 8-bit charsets; the
// public id stays 0 and no default is needed. A type that names no
// dictionary finds none.
TEST_F(TinyDom, PublicIdZeroFindsTheDictionaryOfItsType) {
    // Builds a whole document around a type name: public id 0 followed by table index 0, the
    // charset, the table with its terminator, and one empty tag 3F. The length goes out as a
    // single byte, which stands for itself only below 128; the 28 characters used here make 29
    // bytes in UTF-8 and 58 in UCS-2.
    const auto document = [](const std::string& type, bool wide) {
        std::string table;
        for (char ch : type) table += wide ? cxt::ToHex(Bytes{0, static_cast<std::uint8_t>(ch)}) + " "
                                           : cxt::ToHex(Bytes{static_cast<std::uint8_t>(ch)}) + " ";
        table += wide ? "00 00" : "00";
        const std::size_t length = type.size() * (wide ? 2 : 1) + (wide ? 2 : 1);
        return std::string("03 00 00 ") + (wide ? "87 68 " : "6A ") + cxt::ToHex(Bytes{static_cast<std::uint8_t>(length)}) +
               " " + table + " 3F";
    };
    // The index is looked up and not written as a number, so the test does not depend on where the
    // dictionary is registered. Index 0 means it was not found.
    const RZ_Uint32 wml13 = RZ_WBXML_Dictionary_getIndexByPublicId(0x0A);
    ASSERT_NE(wml13, 0u);
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "UCS-2" : "UTF-8");
        ASSERT_EQ(Parse(document("-//WAPFORUM//DTD WML 1.3//EN", wide)), RZ_STAT_SUCCESS);
        EXPECT_EQ(context_.document.publicId, 0u);
        const auto top = Children(root_);
        ASSERT_EQ(top.size(), 1u);
        EXPECT_EQ(RZ_TinyDom_getTagToken(State(), top[0]), RZ_WBXML_FqToken(false, wml13, 0, 0x3F));
        // Each parse starts from a fresh context, so the failing document below cannot pass or
        // fail on what the first one left behind.
        RZ_TinyDOM_ParserDelete(&context_);
        ASSERT_EQ(RZ_TinyDOM_ParserInitialize(&context_, nullptr, 0, 0), RZ_STAT_SUCCESS);
        EXPECT_NE(Parse(document("-//WAPFORUM//DTD WML 3.0//EN", wide)), RZ_STAT_SUCCESS);
        RZ_TinyDOM_ParserDelete(&context_);
        ASSERT_EQ(RZ_TinyDOM_ParserInitialize(&context_, nullptr, 0, 0), RZ_STAT_SUCCESS);
    }
}

TEST_F(TinyDom, CodePagesInForceWhereANodeIsReadAgain) {
    // thead (tag page 1) holding head (page 0) and, after a switch to page 2,
    // center; then a sibling "b" back on page 0.
    ASSERT_EQ(Parse("03 37 6A 00 00 01 55 00 00 46 01 00 02 05 01 00 00 1F"), RZ_STAT_SUCCESS);
    const auto top = Children(root_);
    ASSERT_EQ(top.size(), 2u);
    const auto inner = Children(top[0]);
    ASSERT_EQ(inner.size(), 2u);
    // Read in an order of their own: each restores its own pages.
    EXPECT_EQ(RZ_TinyDom_getTagToken(State(), top[1]), RZ_WBXML_FqToken(false, 1, 0, 0x1F));
    EXPECT_EQ(RZ_TinyDom_getTagToken(State(), inner[1]), RZ_WBXML_FqToken(false, 1, 2, 0x05));
    EXPECT_EQ(RZ_TinyDom_getTagToken(State(), top[0]), RZ_WBXML_FqToken(false, 1, 1, 0x55));
    EXPECT_EQ(RZ_TinyDom_getTagToken(State(), inner[0]), RZ_WBXML_FqToken(false, 1, 0, 0x46));
    // The body makes four page switches, and the count is four even after the nodes have been read
    // again out of order.
    EXPECT_EQ(context_.parser.registryUsed, 4u);
}

TEST_F(TinyDom, DocumentsWithoutADictionary) {
    EXPECT_EQ(Parse("03 55 6A 00 05"), RZ_STAT_FAILURE) << "public id 0x55, default 0";
    RZ_TinyDOM_ParserDelete(&context_);
    // The last argument is the default public id, used when the document's own id names no
    // dictionary.
    ASSERT_EQ(RZ_TinyDOM_ParserInitialize(&context_, nullptr, 0, 0x0A), RZ_STAT_SUCCESS);
    EXPECT_EQ(Parse("03 55 6A 00 27"), RZ_STAT_SUCCESS) << "the default public id names WML 1.3";
    EXPECT_EQ(RZ_TinyDom_getTagToken(State(), Children(root_)[0]), RZ_WBXML_FqToken(false, 5, 0, 0x27));
    // The document then reports the default id in place of its own 0x55.
    EXPECT_EQ(context_.document.publicId, 0x0Au);
}

TEST_F(TinyDom, MalformedBodiesFail) {
    // In order: an END with nothing open; a tag with content that the buffer cuts off; opaque data
    // of five bytes with three present; charset 0x11; a header that stops after the version; a
    // processing instruction (43) that never ends; and one inside an element that has a value
    // token, C5, where an attribute start belongs.
    struct Case {
        const char* hex;
        RZ_Status_t status;
    } cases[] = {
        {"03 37 6A 00 01", RZ_STAT_WBXML_ERROR_BYTECODE},
        {"03 37 6A 00 45", RZ_STAT_WBXML_ERROR_BYTECODE},
        {"03 37 6A 00 C3 05 61 62 63", RZ_STAT_WBXML_ERROR_BYTECODE},
        {"03 37 11 00 05", RZ_STAT_UNSUPPORTED_CHARSET},
        {"03", RZ_STAT_WBXML_ERROR_BYTECODE},
        {"03 37 6A 00 43 05", RZ_STAT_WBXML_ERROR_BYTECODE},
        {"03 37 6A 00 46 43 C5 01 01", RZ_STAT_WBXML_ERROR_BYTECODE},
    };
    for (const Case& c : cases) {
        RZ_TinyDOM_ParserDelete(&context_);
        ASSERT_EQ(RZ_TinyDOM_ParserInitialize(&context_, nullptr, 0, 0), RZ_STAT_SUCCESS);
        EXPECT_EQ(Parse(c.hex), c.status) << c.hex;
    }
}

// A tree addresses 65,535 bytes: one byte more fails before any node
// exists, with a log line that gives the size.
TEST_F(TinyDom, BuffersAboveTheTreeLimit) {
    // The failing case looks for a line in the captured log output, so the level is set before
    // either document is parsed.
    RZ_Logger_SetLevel(1);
    for (const auto& [total, status] : {std::pair{65535u, RZ_STAT_SUCCESS}, std::pair{65536u, RZ_STAT_WBXML_ERROR_BYTECODE}}) {
        RZ_TinyDOM_ParserDelete(&context_);
        ASSERT_EQ(RZ_TinyDOM_ParserInitialize(&context_, nullptr, 0, 0), RZ_STAT_SUCCESS);
        // Six bytes of header, tag and inline string mark, then filler, a terminator and an END,
        // so that the document is exactly total bytes long.
        Bytes document = Hex("03 37 6A 00 45 03");
        document.resize(total - 2, 'a');
        document.push_back(0);
        document.push_back(1);
        bt::DebugOutputCapture capture;
        EXPECT_EQ(RZ_TinyDOM_Parse(&context_, document.data(), total, &root_), status) << total;
        if (status == RZ_STAT_SUCCESS) {
            const auto text = Children(Children(root_)[0]);
            ASSERT_EQ(text.size(), 1u);
            const auto items = Items(text[0]);
            ASSERT_EQ(items.size(), 1u);
            // Of 65,535 bytes, 6 come before the string and 1 after it. That leaves 65,527 letters
            // and the terminator, which the byte count includes.
            EXPECT_EQ(RZ_String_getByteCount(&items[0].u.string), 65528);
        } else {
            EXPECT_NE(capture.Text().find("65536 bytes"), std::string::npos) << capture.Text();
            EXPECT_EQ(context_.tree.tinyTree.tree, nullptr) << "no node made";
        }
    }
}

TEST_F(TinyDom, AnOwnedBufferGoesWithTheTreeOrTheFailure) {
    // The first document is complete; the second ends inside its inline string, so the parse fails
    // after it has taken the buffer.
    for (const char* hex : {"03 37 6A 00 46 03 61 00 01", "03 37 6A 00 46 03 61"}) {
        RZ_TinyDOM_ParserDelete(&context_);
        ASSERT_EQ(RZ_TinyDOM_ParserInitialize(&context_, nullptr, 0, 0), RZ_STAT_SUCCESS);
        const Bytes bytes = Hex(hex);
        // The buffer has to come from RZ_Mem_Malloc because the tree releases an owned one with
        // RZ_Mem_Free.
        auto* owned = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(bytes.size()));
        ASSERT_NE(owned, nullptr);
        std::memcpy(owned, bytes.data(), bytes.size());
        // The final true hands the buffer over. The status is left unread, as ownership passes
        // whether the parse succeeds or not.
        RZ_TinyDom_parseBuffer(&context_.state, owned, static_cast<RZ_Uint32>(bytes.size()), true);
        // The leak check at the end of the test finds it freed either way.
    }
}

}  // namespace

}  // namespace tinydom_test
