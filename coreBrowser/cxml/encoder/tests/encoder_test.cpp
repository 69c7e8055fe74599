// Tree editing: new documents, nodes over fragments of their own, values
// appended to attributes and text, and the DOM reading new and parsed nodes
// alike.
#include <gtest/gtest.h>

#include <string>

#include "cxml_test_support.h"
#include "rz_dom.h"

namespace encoder_test {

namespace {

using cxt::Bytes;
using cxt::ToHex;

class TreeEditing : public cxt::TinyDomTest {
protected:
    bool Create(RZ_Uint32 publicId, bool table) {
        context_.document.version = 3;
        context_.document.publicId = publicId;
        context_.document.charset = RZ_CHARSET_UTF_8;
        return RZ_TinyDom_createDocument(&context_.tree, &context_.state, &context_.document, &context_.parser,
                                         &context_.writer, 8, table);
    }
    // A new text node of a UTF-8 string (the tree keeps its own copy).
    RZ_TinyTree_Node_t* NewText(const std::string& utf8) {
        const Bytes bytes = cxt::Encode(utf8, RZ_CHARSET_UTF_8);
        RZ_TinyDom_AttrVal_t value{};
        value.kind = RZ_TINYDOM_VALUE_STRING;
        RZ_String_initialize(&value.u.string, bytes.data(), RZ_CHARSET_UTF_8);
        return RZ_TinyDom_createTextNode(&context_.tree, &value);
    }
    // The first bytes of a node's fragment.
    std::string Fragment(const RZ_TinyTree_Node_t* node, std::size_t size) {
        return ToHex(RZ_TinyTree_Node_getSourceAddress(&context_.tree.tinyTree, node), size);
    }
};

TEST_F(TreeEditing, NewDocuments) {
    ASSERT_TRUE(Create(0x37, false));
    RZ_TinyTree_Node_t* root = context_.tree.root;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(ToHex(RZ_TinyTree_Node_getSourceAddress(&context_.tree.tinyTree, root), 4), "03 37 6A 00");
    EXPECT_EQ(RZ_DOM_Node_getNodeType(root), RZ_DOM_DOCUMENT_NODE);
    EXPECT_EQ(RZ_DOM_DocumentNode_getPublicId(root), 0x37u);
    RZ_TinyDOM_ParserDelete(&context_);

    ASSERT_EQ(RZ_TinyDOM_ParserInitialize(&context_, nullptr, 0, 0), RZ_STAT_SUCCESS);
    const Bytes docType = cxt::Encode("-//WAPFORUM//DTD WML 1.3//EN", RZ_CHARSET_UTF_8);
    context_.document.docTypeString = RZ_String_new();
    RZ_String_initialize(context_.document.docTypeString, docType.data(), RZ_CHARSET_UTF_8);
    ASSERT_TRUE(Create(0, false));
    EXPECT_EQ(context_.parser.dictionaryIndex, 5u) << "WML 1.3";
    RZ_TinyDOM_ParserDelete(&context_);

    ASSERT_EQ(RZ_TinyDOM_ParserInitialize(&context_, nullptr, 0, 0), RZ_STAT_SUCCESS);
    EXPECT_FALSE(Create(0x55, false)) << "no dictionary";
}

TEST_F(TreeEditing, TextNodesAndAppendedItems) {
    ASSERT_TRUE(Create(0x37, false));
    RZ_TinyTree_Node_t* text = NewText("hi");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Fragment(text, 5), "03 68 69 00 01");
    RZ_TinyDom_Handle_t h;
    RZ_TinyDom_TextHandle_init(&h, &context_.state, text->sourceOffset);
    RZ_TinyDom_AttrVal_t item{};
    ASSERT_NE(RZ_TinyDom_TextHandle_nextItem(&h, &item), 0);
    EXPECT_EQ(cxt::Utf8(item.u.string, RZ_CHARSET_UTF_8), "hi");

    const RZ_Uint16 before = text->sourceOffset;
    RZ_TinyDom_AttrVal_t entity{};
    entity.kind = RZ_TINYDOM_VALUE_ENTITY;
    entity.u.entity = 160;
    ASSERT_EQ(RZ_TinyDom_appendTextItem(&context_.tree.tinyTree, &context_.tree, text, &entity, RZ_CHARSET_UTF_8),
              RZ_STAT_SUCCESS);
    EXPECT_NE(text->sourceOffset, before) << "the node points at the copy";
    EXPECT_EQ(Fragment(text, 8), "03 68 69 00 02 81 20 01");

    // Linked in, the DOM reads it.
    RZ_TinyTree_Node_appendChild(&context_.tree.tinyTree, context_.tree.root, text);
    cxt::OwnedString whole;
    ASSERT_EQ(RZ_DOM_TextNode_getValue(text, &whole.s), RZ_STAT_SUCCESS);
    EXPECT_EQ(cxt::Utf8(whole.s, RZ_CHARSET_UTF_8), "hi\xC2\xA0");
    RZ_TinyDom_AttrVal_t token{};
    token.kind = RZ_TINYDOM_VALUE_TOKEN;
    EXPECT_EQ(RZ_TinyDom_appendTextItem(&context_.tree.tinyTree, &context_.tree, text, &token, RZ_CHARSET_UTF_8),
              RZ_STAT_FAILURE);
}

TEST_F(TreeEditing, AttributeAndTagNodes) {
    ASSERT_TRUE(Create(0x37, true));
    RZ_TinyDom_AttrVal_t left{};
    left.kind = RZ_TINYDOM_VALUE_TOKEN;
    left.u.token = 0x0086;
    RZ_TinyTree_Node_t* align = RZ_TinyDom_createAttributeNode(&context_.tree, 0x000A, &left);
    ASSERT_NE(align, nullptr);
    EXPECT_EQ(Fragment(align, 3), "0A 86 01");
    RZ_TinyDom_AttrVal_t same{};
    same.kind = RZ_TINYDOM_VALUE_TOKEN;
    same.u.token = 0x000A;
    RZ_TinyTree_Node_t* bare = RZ_TinyDom_createAttributeNode(&context_.tree, 0x000A, &same);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(Fragment(bare, 2), "0A 01");
    EXPECT_EQ(RZ_TinyDom_createAttributeNode(&context_.tree, 0x0004, &left), nullptr) << "a literal token";

    RZ_TinyTree_Node_t* script = RZ_TinyDom_createTagNode(&context_.tree, 0x0119);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(Fragment(script, 4), "00 01 19 01");
    // A name the dictionary lacks becomes a literal among the document's
    // added strings; an element made later on page 0 reads as page 0.
    const Bytes foo = cxt::Encode("foo", RZ_CHARSET_UTF_8);
    RZ_String_t name{};
    RZ_String_initialize(&name, foo.data(), RZ_CHARSET_UTF_8);
    RZ_TinyTree_Node_t* literal = RZ_TinyDom_createTagNodeByName(&context_.tree, &name);
    ASSERT_NE(literal, nullptr);
    EXPECT_EQ(Fragment(literal, 3), "04 00 01");
    RZ_TinyTree_Node_t* p = RZ_TinyDom_createTagNode(&context_.tree, 0x0019);
    ASSERT_NE(p, nullptr);

    RZ_TinyTree_t* tree = &context_.tree.tinyTree;
    RZ_TinyTree_Node_appendChild(tree, context_.tree.root, script);
    RZ_TinyTree_Node_appendChild(tree, script, literal);
    RZ_TinyTree_Node_appendChild(tree, literal, align);
    RZ_TinyTree_Node_appendChild(tree, literal, p);
    cxt::OwnedString tag;
    ASSERT_EQ(RZ_DOM_ElementNode_getTagName(script, &tag.s), RZ_STAT_SUCCESS);
    EXPECT_EQ(cxt::Utf8(tag.s, RZ_CHARSET_UTF_8), "script");
    RZ_String_deleteStorage(&tag.s);
    ASSERT_EQ(RZ_DOM_ElementNode_getTagName(literal, &tag.s), RZ_STAT_SUCCESS);
    EXPECT_EQ(cxt::Utf8(tag.s, RZ_CHARSET_UTF_8), "foo");
    EXPECT_EQ(RZ_DOM_Node_getNodeToken(p), 0x0019);
    cxt::OwnedString value;
    ASSERT_EQ(RZ_DOM_ElementNode_getAttributeValueByToken(literal, 0x000A, &value.s), RZ_STAT_SUCCESS);
    EXPECT_EQ(cxt::Utf8(value.s, RZ_CHARSET_UTF_8), "left");
}

TEST_F(TreeEditing, AddedAttributesAndValues) {
    // A parsed page with "z" in its string table: p with class="a". Added
    // strings answer at offsets from the table's length on.
    ASSERT_EQ(Parse("03 37 6A 02 7A 00 D9 18 03 61 00 01 03 78 00 01"), RZ_STAT_SUCCESS);
    RZ_DOM_Node_t* p = RZ_DOM_DocumentNode_getDocumentElement(root_);

    // Added: id, with a string and a variable (EXT_T string) appended.
    RZ_DOM_AttributeHandle id;
    ASSERT_EQ(RZ_DOM_AttributeHandle_initWithStartToken(&id, p, 0x0035), RZ_STAT_SUCCESS);
    const Bytes x = cxt::Encode("x-", RZ_CHARSET_UTF_8);
    Bytes var = cxt::Encode("v", RZ_CHARSET_UTF_8);
    RZ_DOM_AttrVal_t part{};
    RZ_String_t s{};
    RZ_String_initialize(&s, x.data(), RZ_CHARSET_UTF_8);
    RZ_DOM_AttrVal_initFromString(&part, &s);
    ASSERT_EQ(RZ_DOM_AttributeHandle_addVal(&id, &part), RZ_STAT_SUCCESS);
    RZ_String_initialize(&s, var.data(), RZ_CHARSET_UTF_8);
    ASSERT_EQ(RZ_DOM_AttrVal_initFromExtension(&part, wbxml::EXT_T_2, &s), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_DOM_AttributeHandle_addVal(&id, &part), RZ_STAT_SUCCESS);
    var[0] = 'q';  // the document holds its own copy of the added string
    RZ_DOM_AttrVal_initFromToken(&part, 0x0086);
    EXPECT_EQ(RZ_DOM_AttributeHandle_addVal(&id, &part), RZ_STAT_FAILURE) << "tokens cannot be appended";

    // The lookups find both attributes; the text still follows.
    const Bytes idName = cxt::Encode("id", RZ_CHARSET_UTF_8);
    RZ_String_initialize(&s, idName.data(), RZ_CHARSET_UTF_8);
    RZ_DOM_AttributeHandle found;
    ASSERT_EQ(RZ_DOM_ElementNode_getAttributeHandleByName(p, &s, &found), RZ_STAT_SUCCESS);
    EXPECT_NE(found.node, nullptr) << "from its own attribute-list node";
    RZ_DOM_AttrVal_t v{};
    ASSERT_EQ(RZ_DOM_AttributeHandle_getNextVal(&found, &v), RZ_STAT_WBXML_ITERATE_MORE);
    EXPECT_EQ(cxt::Utf8(v.u.string, RZ_CHARSET_UTF_8), "x-");
    ASSERT_EQ(RZ_DOM_AttributeHandle_getNextVal(&found, &v), RZ_STAT_WBXML_ITERATE_MORE);
    ASSERT_EQ(v.kind, RZ_TINYDOM_VALUE_EXTENSION);
    EXPECT_EQ(cxt::Utf8(v.u.extension.string, RZ_CHARSET_UTF_8), "v");
    cxt::OwnedString klass;
    ASSERT_EQ(RZ_DOM_ElementNode_getAttributeValueByToken(p, 0x0018, &klass.s), RZ_STAT_SUCCESS);
    EXPECT_EQ(cxt::Utf8(klass.s, RZ_CHARSET_UTF_8), "a");
    EXPECT_EQ(RZ_DOM_Node_getNodeType(RZ_DOM_Node_getFirstChild(p)), RZ_DOM_TEXT_NODE);
    RZ_DOM_AttributeListHandle list;
    ASSERT_EQ(RZ_DOM_ElementNode_getAttributeListHandle(p, &list), RZ_STAT_SUCCESS);
    int count = 0;
    RZ_DOM_AttributeHandle each;
    while (RZ_DOM_AttributeListHandle_getNextAttribute(&list, &each) == RZ_STAT_WBXML_ITERATE_MORE) ++count;
    EXPECT_EQ(count, 2);

    // A second id added later replaces the first in the lookup.
    RZ_DOM_AttributeHandle again;
    ASSERT_EQ(RZ_DOM_AttributeHandle_initWithStartToken(&again, p, 0x0035), RZ_STAT_SUCCESS);
    RZ_String_initialize(&s, x.data(), RZ_CHARSET_UTF_8);
    RZ_DOM_AttrVal_initFromString(&part, &s);
    ASSERT_EQ(RZ_DOM_AttributeHandle_addVal(&again, &part), RZ_STAT_SUCCESS);
    RZ_String_initialize(&s, idName.data(), RZ_CHARSET_UTF_8);
    cxt::OwnedString latest;
    ASSERT_EQ(RZ_DOM_ElementNode_getAttributeValueByName(p, &s, &latest.s), RZ_STAT_SUCCESS);
    EXPECT_EQ(cxt::Utf8(latest.s, RZ_CHARSET_UTF_8), "x-");

    // The parsed attribute-list node holds class alone: a value for it is
    // appended; one for a node whose attribute is not its last is refused.
    RZ_DOM_AttributeHandle klassHandle;
    RZ_TinyTree_Node_t* parsedList = RZ_TinyTree_Node_firstChild(&context_.tree.tinyTree, p);
    RZ_DOM_AttributeHandle_initWithNode(&klassHandle, &context_.state, parsedList);
    RZ_DOM_AttrVal_initFromEntity(&part, 'b');
    ASSERT_EQ(RZ_DOM_AttributeHandle_addVal(&klassHandle, &part), RZ_STAT_SUCCESS);
    cxt::OwnedString grown;
    ASSERT_EQ(RZ_DOM_ElementNode_getAttributeValueByToken(p, 0x0018, &grown.s), RZ_STAT_SUCCESS);
    EXPECT_EQ(cxt::Utf8(grown.s, RZ_CHARSET_UTF_8), "ab");
}

// The document's code page registry speaks of the document's own bytes: a
// fragment added later is read on the pages it was written for.
TEST_F(TreeEditing, FragmentsKeepTheirOwnCodePages) {
    // A tag page switch to 1 at offset 4, thead, then p back on page 0.
    ASSERT_EQ(Parse("03 37 6A 00 00 01 55 00 00 19 01"), RZ_STAT_SUCCESS);
    ASSERT_EQ(context_.parser.registryUsed, 2u);
    RZ_TinyDom_AttrVal_t entity{};
    entity.kind = RZ_TINYDOM_VALUE_ENTITY;
    entity.u.entity = 'a';
    // At 0 to 2 of the new segment, then samp at 3 to 6 and p at 7, where
    // the document's registry has tag page 1 in force.
    ASSERT_NE(RZ_TinyDom_createTextNode(&context_.tree, &entity), nullptr);
    RZ_TinyTree_Node_t* samp = RZ_TinyDom_createTagNode(&context_.tree, 0x0114);
    RZ_TinyTree_Node_t* p = RZ_TinyDom_createTagNode(&context_.tree, 0x0019);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(samp, nullptr);
    RZ_TinyTree_Node_appendChild(&context_.tree.tinyTree, root_, p);
    RZ_TinyTree_Node_appendChild(&context_.tree.tinyTree, root_, samp);
    EXPECT_EQ(RZ_DOM_Node_getNodeToken(p), 0x0019);
    EXPECT_EQ(RZ_DOM_Node_getNodeToken(samp), 0x0114);
    RZ_DOM_Node_t* thead = RZ_DOM_DocumentNode_getDocumentElement(root_);
    EXPECT_EQ(RZ_DOM_Node_getNodeToken(thead), 0x0115);
    EXPECT_EQ(RZ_DOM_Node_getNodeToken(RZ_DOM_Node_getFirstChild(thead)), 0x0019);
}

TEST_F(TreeEditing, RemovingBytesBefore) {
    ASSERT_TRUE(Create(0x37, false));
    RZ_TinyTree_Node_t* text = NewText("hi");
    ASSERT_NE(text, nullptr);
    RZ_TinyDom_Handle_t h;
    ASSERT_TRUE(RZ_TinyDom_Handle_position(&h, &context_.state, static_cast<RZ_Uint16>(text->sourceOffset + 2)));
    ASSERT_EQ(RZ_TinyDom_removeBytesBefore(&h, 1), RZ_STAT_SUCCESS);
    EXPECT_EQ(Fragment(text, 4), "03 69 00 01");
    EXPECT_EQ(RZ_TinyDom_removeBytesBefore(&h, 200), RZ_STAT_FAILURE);
}

}  // namespace

}  // namespace encoder_test
