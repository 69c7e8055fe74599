// The DOM over hand-written WBXML: node types and names, navigation that
// hides attribute lists, documents, element iterators, the visitor,
// attribute lookups, values with prefixes, tokens and entities, text items,
// processing instructions and the string table of a document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cxml_test_support.h"
#include "rzx_mem_ujx.h"
#include "rz_dom.h"
#include "rz_htmlp_parser.h"

namespace dom_test {

namespace {

using cxt::Bytes;
using cxt::Hex;

// Feeds small WBXML documents, written as hex, through the public DOM calls and checks what comes
// back. Build parses into the one handle the fixture holds, and the helpers turn names, values and
// error codes into plain strings for comparison. The tests go from navigation and document fields
// through searches and the visitor to attributes, value records, text items and string tables.
// Each Build replaces the tree before it, so nodes and attribute handles from an earlier one must
// not be used again.
class Dom : public cxt::MarkupTest {
protected:
    void TearDown() override {
        // The tree goes first, so nothing it holds is still allocated when the base fixture tears
        // down. A test that never built a document releases a zeroed handle here.
        RZ_DOM_DocumentNode_ReleaseHandle(&handle_);
        cxt::MarkupTest::TearDown();
    }
    RZ_DOM_Node_t* Build(const std::string& hex) {
        RZ_DOM_DocumentNode_ReleaseHandle(&handle_);
        // The bytes are replaced only after the release, because the former tree was parsed from
        // them. They sit in a member since the parser is told not to take ownership, so the buffer
        // has to last as long as the tree.
        bytes_ = Hex(hex);
        return RZ_DOM_DocumentNode_BuildWbxmlTree(&handle_, bytes_.data(), static_cast<RZ_Uint32>(bytes_.size()), false,
                                                  false);
    }
    // Decodes with the charset of the document in the handle, so it is meant for strings of the
    // document built last.
    std::string Text(const RZ_String_t& s) { return cxt::Utf8(s, handle_.context.document.charset); }
    // A failure comes back as text such as "status 189", so that expected errors can be checked
    // with the same string comparison as names.
    std::string Name(const RZ_DOM_Node_t* node) {
        cxt::OwnedString name;
        const RZ_Status_t status = RZ_DOM_Node_getNodeName(node, &name.s);
        return status == RZ_STAT_SUCCESS ? Text(name.s) : "status " + std::to_string(status);
    }
    std::string Value(RZ_DOM_AttributeHandle* attribute, RZ_Status_t expected = RZ_STAT_SUCCESS) {
        cxt::OwnedString value;
        // A mismatch is reported but does not stop the test, and the text is returned either way;
        // with an expected error the untouched record reads as "".
        EXPECT_EQ(RZ_DOM_AttributeHandle_getValue(attribute, &value.s), expected);
        return Text(value.s);
    }
    RZ_DOM_DocumentHandle handle_{};
    Bytes bytes_;
};

// head (attributes and content) holding title ("t") and p (with an
// attribute), then a second p without attributes.
const char* kPage = "03 37 6A 00 C6 05 03 61 00 01 48 03 74 00 01 D9 0A 86 01 01 01 59 03 78 00 01";

TEST_F(Dom, NavigationHidesAttributeLists) {
    // The header is version 3, public id 0x37, charset 0x6A (106, UTF-8) and an empty string
    // table. 0xC6 opens head, 0x48 title and 0xD9 the first p; three ends in a row then close the
    // attributes of p, p and head. 0x59 opens the second p beside head, directly under the
    // document.
    RZ_DOM_Node_t* document = Build(kPage);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(RZ_DOM_Node_getNodeType(document), RZ_DOM_DOCUMENT_NODE);
    EXPECT_EQ(Name(document), "#document");
    EXPECT_EQ(RZ_DOM_Node_getParentNode(document), nullptr);
    EXPECT_EQ(RZ_DOM_Node_getOwnerDocument(document), nullptr);
    RZ_DOM_Node_t* head = RZ_DOM_DocumentNode_getDocumentElement(document);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(RZ_DOM_Node_getParentNode(head), document) << "the document element's parent is the document";
    EXPECT_EQ(RZ_DOM_Node_getOwnerDocument(head), document);
    EXPECT_EQ(Name(head), "head");
    // The byte 0xC6 is 0x80 for attributes, 0x40 for content and 0x06 for the tag.
    EXPECT_EQ(RZ_DOM_Node_getNodeToken(head), 0x0006) << "content and attribute bits cleared";
    RZ_DOM_Node_t* title = RZ_DOM_Node_getFirstChild(head);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(Name(title), "title");
    EXPECT_EQ(RZ_DOM_Node_getPreviousSibling(title), nullptr) << "the attribute list is hidden";
    RZ_DOM_Node_t* p = RZ_DOM_Node_getNextSibling(title);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(RZ_DOM_Node_getLastChild(head), p);
    EXPECT_EQ(RZ_DOM_Node_getPreviousSibling(p), title);
    // The byte 0xD9 announces content, but the end follows straight after the attributes, so the
    // list is the sole child in the tree.
    EXPECT_FALSE(RZ_DOM_Node_hasChildNodes(p)) << "only an attribute list";
    EXPECT_TRUE(RZ_DOM_ElementNode_hasAttributes(p));
    RZ_DOM_Node_t* second = RZ_DOM_Node_getNextSibling(head);
    ASSERT_NE(second, nullptr);
    // The bytes 0xD9 and 0x59 differ only in the attribute bit; both reduce to 0x19.
    EXPECT_EQ(RZ_DOM_Node_getNodeToken(second), RZ_DOM_Node_getNodeToken(p)) << "with and without attributes";
    EXPECT_FALSE(RZ_DOM_ElementNode_hasAttributes(second));
    RZ_DOM_Node_t* text = RZ_DOM_Node_getFirstChild(second);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(RZ_DOM_Node_getNodeType(text), RZ_DOM_TEXT_NODE);
    EXPECT_EQ(Name(text), "#text");
    EXPECT_EQ(RZ_DOM_Node_getNodeToken(text), 0);
    cxt::OwnedString value;
    ASSERT_EQ(RZ_DOM_TextNode_getValue(text, &value.s), RZ_STAT_SUCCESS);
    EXPECT_EQ(Text(value.s), "x");
    cxt::OwnedString wrong;
    // Both calls check the node type before anything else: p is no text node, and the text node is
    // no element.
    EXPECT_EQ(RZ_DOM_TextNode_getValue(p, &wrong.s), RZ_STAT_DOM_NODE_TYPE_ERR);
    EXPECT_EQ(RZ_DOM_ElementNode_getTagName(text, &wrong.s), RZ_STAT_DOM_NODE_TYPE_ERR);
}

// An HTML page converted and parsed through the handle; the leak check of
// the fixture sees that the release takes everything the build made.
TEST_F(Dom, HtmlTreeBuiltAndReleasedThroughItsHandle) {
    std::string page = "<html><head><title>t</title></head><body><p class=\"x\">a</p></body></html>";
    // The parser gets a buffer that the conversion made and has to free it with the tree, while
    // the page text stays with the test. The public id and the element table choose the vocabulary
    // of the conversion.
    RZ_DOM_Node_t* document =
        RZ_DOM_DocumentNode_BuildHtmlTree(&handle_, reinterpret_cast<RZ_Uint8*>(page.data()),
                                          static_cast<RZ_Uint32>(page.size()), 0x37, RZ_HTMLP_XHTML_ELEMENT_COUNT,
                                          RZ_HTMLP_XhtmlElements, false);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(Name(RZ_DOM_Node_getFirstChild(document)), "html");
}

TEST_F(Dom, DocumentFields) {
    // Public id 0 is followed by the index 0, which points at the document type in the string
    // table. The table is 0x1D = 29 bytes long: 28 characters and the terminator. The body is the
    // single byte 0x27, a card with neither attributes nor content.
    RZ_DOM_Node_t* document = Build("03 00 00 6A 1D 2D 2F 2F 57 41 50 46 4F 52 55 4D 2F 2F 44 54 44 20 57 4D 4C 20 31 2E 33 2F "
                                    "2F 45 4E 00 27");
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(RZ_DOM_DocumentNode_getVersion(document), 3);
    EXPECT_EQ(RZ_DOM_DocumentNode_getPublicId(document), 0u);
    EXPECT_EQ(RZ_DOM_DocumentNode_getCharacterEncoding(document), 106u);
    // A plain record and no OwnedString, because the bytes remain the document's.
    RZ_String_t docType{};
    ASSERT_EQ(RZ_DOM_DocumentNode_getDocType(document, &docType), RZ_STAT_SUCCESS);
    EXPECT_EQ(Text(docType), "-//WAPFORUM//DTD WML 1.3//EN");
    // Can only be found through the document type string, as the public id is 0.
    EXPECT_EQ(RZ_DOM_DocumentNode_getDictionary(document), &RZ_WBXML_Wml13Dictionary);
    RZ_DOM_Node_t* card = RZ_DOM_DocumentNode_getDocumentElement(document);
    EXPECT_EQ(Name(card), "card");
    // The version of a node that is no document is 0, although the document around it has version
    // 3.
    EXPECT_EQ(RZ_DOM_DocumentNode_getVersion(card), 0) << "not a document";
    EXPECT_EQ(RZ_DOM_DocumentNode_getDocType(card, &docType), RZ_STAT_DOM_NODE_TYPE_ERR);
    EXPECT_EQ(RZ_DOM_DocumentNode_getDocumentElement(card), nullptr);
}

TEST_F(Dom, NamesOfLiteralsAndProcessingInstructions) {
    // A literal tag "x-tag", then a PI with the target 0x05 and data "d".
    RZ_DOM_Node_t* document = Build("03 37 6A 06 78 2D 74 61 67 00 04 00 43 05 03 64 00 01");
    ASSERT_NE(document, nullptr);
    RZ_DOM_Node_t* literal = RZ_DOM_Node_getFirstChild(document);
    EXPECT_EQ(Name(literal), "x-tag");
    RZ_DOM_Node_t* pi = RZ_DOM_Node_getNextSibling(literal);
    ASSERT_NE(pi, nullptr);
    EXPECT_EQ(RZ_DOM_Node_getNodeType(pi), RZ_DOM_PROCESSING_INSTRUCTION_NODE);
    // The node has a valid DOM type but no name, which is RZ_STAT_DOM_ERROR; the attribute list
    // further down gives another number because it has no DOM type at all.
    EXPECT_EQ(Name(pi), "status 189");
    cxt::OwnedString target, data;
    ASSERT_EQ(RZ_DOM_ProcessingInstructionNode_getTarget(pi, &target.s), RZ_STAT_SUCCESS);
    EXPECT_EQ(Text(target.s), "abbr");
    ASSERT_EQ(RZ_DOM_ProcessingInstructionNode_getData(pi, &data.s), RZ_STAT_SUCCESS);
    EXPECT_EQ(Text(data.s), "d");
    EXPECT_EQ(RZ_DOM_ProcessingInstructionNode_getTargetToken(pi), RZ_WBXML_FqToken(true, 1, 0, 0x05));
    EXPECT_EQ(RZ_DOM_ProcessingInstructionNode_getTarget(literal, &target.s), RZ_STAT_DOM_NODE_TYPE_ERR);
    EXPECT_TRUE(RZ_DOM_ElementNode_hasAttributes(pi));
    // The literal tag counts as an element like one from the dictionary.
    EXPECT_EQ(RZ_DOM_DocumentNode_getDocumentElement(document), literal);

    // A document of a processing instruction and a comment only; and a
    // processing instruction without an attribute list.
    document = Build("03 37 6A 00 43 05 01");
    ASSERT_NE(document, nullptr);
    RZ_TinyTree_t* tree = &handle_.context.tree.tinyTree;
    // The comment and the bare processing instruction are put straight into the tree, past the
    // parser, to get the shapes this part needs.
    RZ_TinyTree_Node_t* comment = RZ_TinyTree_createChild(tree, document, 4);
    RZ_TinyTree_Node_setType(comment, RZ_TINYTREE_TYPE_COMMENT);
    RZ_TinyTree_Node_t* bare = RZ_TinyTree_createChild(tree, document, 4);
    RZ_TinyTree_Node_setType(bare, RZ_TINYTREE_TYPE_PI);
    EXPECT_EQ(RZ_DOM_DocumentNode_getDocumentElement(document), nullptr);
    EXPECT_EQ(Name(comment), "#comment");
    EXPECT_EQ(RZ_DOM_ProcessingInstructionNode_getTargetToken(bare), 0u);
    RZ_DOM_NodeIterator it;
    // The iterator is not set before this call. The NextNode after it shows that a search without
    // a start element still leaves a valid, empty iterator.
    EXPECT_EQ(RZ_DOM_DocumentNode_getElementIteratorByTagToken(document, 0x0019, &it), RZ_STAT_NOT_FOUND);
    EXPECT_EQ(RZ_DOM_NodeIterator_NextNode(&it), nullptr);
    // The raw tree call is needed to reach the attribute list, since the DOM calls would hide it.
    RZ_TinyTree_Node_t* list = RZ_TinyTree_Node_firstChild(tree, RZ_DOM_Node_getFirstChild(document));
    EXPECT_EQ(Name(list), "status 190") << "an attribute list is no DOM node";
}

TEST_F(Dom, ElementIterators) {
    // div holding p, div holding p, p.
    RZ_DOM_Node_t* document = Build("03 37 6A 00 51 19 51 19 01 19 01");
    ASSERT_NE(document, nullptr);
    RZ_DOM_Node_t* outer = RZ_DOM_DocumentNode_getDocumentElement(document);
    RZ_DOM_NodeIterator it;
    ASSERT_EQ(RZ_DOM_DocumentNode_getElementIteratorByTagToken(document, 0x0019, &it), RZ_STAT_SUCCESS);
    int ps = 0;
    while (RZ_DOM_NodeIterator_NextNode(&it)) ++ps;
    EXPECT_EQ(ps, 3);
    // The token is given without the content bit: 0x51 & 0x3F = 0x11.
    ASSERT_EQ(RZ_DOM_ElementNode_getElementIteratorByTagToken(outer, 0x0011, &it), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_DOM_NodeIterator_NextNode(&it), outer) << "the start element first";
    RZ_DOM_Node_t* inner = RZ_DOM_NodeIterator_NextNode(&it);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(RZ_DOM_Node_getParentNode(inner), outer);
    EXPECT_EQ(RZ_DOM_NodeIterator_NextNode(&it), nullptr);

    const Bytes p = cxt::Encode("p", RZ_CHARSET_UTF_8), nope = cxt::Encode("nope", RZ_CHARSET_UTF_8);
    RZ_String_t name{};
    RZ_String_initialize(&name, p.data(), RZ_CHARSET_UTF_8);
    // The inner div yields its own p and then null, although the outer div has another p after it:
    // the search does not leave the start element.
    ASSERT_EQ(RZ_DOM_ElementNode_getElementIteratorByTagName(inner, &name, &it), RZ_STAT_SUCCESS);
    EXPECT_NE(RZ_DOM_NodeIterator_NextNode(&it), nullptr);
    EXPECT_EQ(RZ_DOM_NodeIterator_NextNode(&it), nullptr);
    RZ_String_initialize(&name, nope.data(), RZ_CHARSET_UTF_8);
    // The dictionary has no "nope", so the call fails before it sets the iterator; this is not the
    // same as a known tag that does not occur.
    EXPECT_EQ(RZ_DOM_DocumentNode_getElementIteratorByTagName(document, &name, &it), RZ_STAT_FAILURE);
}

TEST_F(Dom, VisitorWalks) {
    // div { p { "a" }, div { p } }, p
    RZ_DOM_Node_t* document = Build("03 37 6A 00 51 59 03 61 00 01 51 19 01 01 19");
    ASSERT_NE(document, nullptr);
    RZ_cXML_DOM_DOMVisitor* visitor = RZ_cXML_DOM_DOMVisitor_New(document);
    ASSERT_NE(visitor, nullptr);
    std::vector<std::string> walk;
    while (RZ_DOM_Node_t* n = RZ_cXML_DOM_DOMVisitor_Next(visitor, 0xFF)) walk.push_back(Name(n));
    EXPECT_EQ(walk, (std::vector<std::string>{"#document", "div", "p", "#text", "div", "p", "p"}));
    EXPECT_EQ(RZ_cXML_DOM_DOMVisitor_Next(visitor, 0xFF), nullptr) << "the walk stays over";

    // Rooted at the inner div: never its sibling p or anything above.
    RZ_DOM_Node_t* outer = RZ_DOM_DocumentNode_getDocumentElement(document);
    RZ_DOM_Node_t* inner = RZ_DOM_Node_getLastChild(outer);
    // The visitor is used again with a new root, which also clears the finished mark of the walk
    // above.
    RZ_cXML_DOM_DOMVisitor_Initialize(visitor, inner);
    walk.clear();
    while (RZ_DOM_Node_t* n = RZ_cXML_DOM_DOMVisitor_Next(visitor, RZ_DOM_ELEMENT_NODE)) walk.push_back(Name(n));
    // The inner div has no sibling, but its parent does: the p after the outer div. The walk must
    // not climb that far.
    EXPECT_EQ(walk, (std::vector<std::string>{"div", "p"}));

    // Mask 1 on an element without element descendants: itself, then null.
    RZ_DOM_Node_t* firstP = RZ_DOM_Node_getFirstChild(outer);
    RZ_cXML_DOM_DOMVisitor_Initialize(visitor, firstP);
    EXPECT_EQ(RZ_cXML_DOM_DOMVisitor_Next(visitor, RZ_DOM_ELEMENT_NODE), firstP);
    EXPECT_EQ(RZ_cXML_DOM_DOMVisitor_Next(visitor, RZ_DOM_ELEMENT_NODE), nullptr);
    // The second null shows that a finished walk does not begin again at its root by itself.
    EXPECT_EQ(RZ_cXML_DOM_DOMVisitor_Next(visitor, RZ_DOM_ELEMENT_NODE), nullptr);
    RZ_cXML_DOM_DOMVisitor_Reset(visitor);
    // Reset keeps the root, so the walk starts at p again. The mask rejects p this time, and the
    // same call goes on to the text beneath it.
    EXPECT_EQ(RZ_cXML_DOM_DOMVisitor_Next(visitor, RZ_DOM_TEXT_NODE), RZ_DOM_Node_getFirstChild(firstP));

    // The root's children of the mask.
    RZ_cXML_DOM_DOMVisitor_Initialize(visitor, outer);
    EXPECT_EQ(RZ_cXML_DOM_DOMVisitor_GetRoot(visitor), outer);
    EXPECT_EQ(RZ_cXML_DOM_DOMVisitor_NextChild(visitor, RZ_DOM_ELEMENT_NODE), firstP);
    // The element after the first p is its sibling, the inner div; the p inside the inner div is a
    // grandchild and is not returned.
    EXPECT_EQ(RZ_cXML_DOM_DOMVisitor_NextChild(visitor, RZ_DOM_ELEMENT_NODE), inner);
    EXPECT_EQ(RZ_cXML_DOM_DOMVisitor_NextChild(visitor, RZ_DOM_ELEMENT_NODE), nullptr);
    // The visitor is an object of its own, which releasing the document handle does not free.
    RZ_Object_Delete(visitor);
}

TEST_F(Dom, AttributeLookups) {
    // p with class="a" (0x18), id="b" (0x35), and a literal name "data-x".
    RZ_DOM_Node_t* document = Build("03 37 6A 07 64 61 74 61 2D 78 00 99 18 03 61 00 35 03 62 00 04 00 03 63 00 01");
    ASSERT_NE(document, nullptr);
    RZ_DOM_Node_t* p = RZ_DOM_DocumentNode_getDocumentElement(document);
    const Bytes id = cxt::Encode("id", RZ_CHARSET_UTF_8), data = cxt::Encode("data-x", RZ_CHARSET_UTF_8),
                none = cxt::Encode("none", RZ_CHARSET_UTF_8);
    RZ_String_t name{};
    RZ_DOM_AttributeHandle attribute;
    RZ_String_initialize(&name, id.data(), RZ_CHARSET_UTF_8);
    ASSERT_EQ(RZ_DOM_ElementNode_getAttributeHandleByName(p, &name, &attribute), RZ_STAT_SUCCESS);
    EXPECT_EQ(Value(&attribute), "b");
    RZ_String_initialize(&name, data.data(), RZ_CHARSET_UTF_8);
    cxt::OwnedString value;
    // This attribute has no token, so it can only be found by comparing its literal name.
    ASSERT_EQ(RZ_DOM_ElementNode_getAttributeValueByName(p, &name, &value.s), RZ_STAT_SUCCESS);
    EXPECT_EQ(Text(value.s), "c");
    RZ_String_initialize(&name, none.data(), RZ_CHARSET_UTF_8);
    EXPECT_EQ(RZ_DOM_ElementNode_getAttributeHandleByName(p, &name, &attribute), RZ_STAT_NOT_FOUND);
    cxt::OwnedString byToken;
    ASSERT_EQ(RZ_DOM_ElementNode_getAttributeValueByToken(p, 0x0018, &byToken.s), RZ_STAT_SUCCESS);
    EXPECT_EQ(Text(byToken.s), "a");
    // The number 0x19 is the tag token of p itself, but tags and attributes have separate token
    // spaces, so it finds no attribute here.
    EXPECT_EQ(RZ_DOM_ElementNode_getAttributeHandleByToken(p, 0x0019, &attribute), RZ_STAT_NOT_FOUND);

    RZ_DOM_AttributeListHandle list;
    ASSERT_EQ(RZ_DOM_ElementNode_getAttributeListHandle(p, &list), RZ_STAT_SUCCESS);
    int count = 0;
    while (RZ_DOM_AttributeListHandle_getNextAttribute(&list, &attribute) == RZ_STAT_WBXML_ITERATE_MORE) ++count;
    EXPECT_EQ(count, 3);

    // Without attributes the handle is not touched.
    document = Build("03 37 6A 00 19");
    // The element is fetched again, because the former p went away with its tree.
    p = RZ_DOM_DocumentNode_getDocumentElement(document);
    // A fill pattern makes any write visible: after the failed lookup each byte still has to be
    // 0xA5.
    std::memset(&attribute, 0xA5, sizeof attribute);
    RZ_String_initialize(&name, id.data(), RZ_CHARSET_UTF_8);
    EXPECT_EQ(RZ_DOM_ElementNode_getAttributeHandleByName(p, &name, &attribute), RZ_STAT_NOT_FOUND);
    const auto* raw = reinterpret_cast<const unsigned char*>(&attribute);
    EXPECT_EQ(std::count(raw, raw + sizeof attribute, 0xA5), static_cast<std::ptrdiff_t>(sizeof attribute));
    EXPECT_EQ(RZ_DOM_ElementNode_getAttributeListHandle(p, &list), RZ_STAT_NOT_FOUND);
}

TEST_F(Dom, ValuesWithPrefixesTokensAndEntities) {
    // WML: go with href=http:// (a prefix and no value parts), method="a"
    // (no prefix: 0x68 "method"), title (0x36) with no parts.
    RZ_DOM_Node_t* document = Build("03 0A 6A 00 AB 4B 68 03 61 00 36 01");
    ASSERT_NE(document, nullptr);
    RZ_DOM_AttributeListHandle list;
    ASSERT_EQ(RZ_DOM_ElementNode_getAttributeListHandle(RZ_DOM_DocumentNode_getDocumentElement(document), &list),
              RZ_STAT_SUCCESS);
    RZ_DOM_AttributeHandle href, method, title;
    ASSERT_EQ(RZ_DOM_AttributeListHandle_getNextAttribute(&list, &href), RZ_STAT_WBXML_ITERATE_MORE);
    ASSERT_EQ(RZ_DOM_AttributeListHandle_getNextAttribute(&list, &method), RZ_STAT_WBXML_ITERATE_MORE);
    ASSERT_EQ(RZ_DOM_AttributeListHandle_getNextAttribute(&list, &title), RZ_STAT_WBXML_ITERATE_MORE);
    cxt::OwnedString s;
    ASSERT_EQ(RZ_DOM_AttributeHandle_getNameWithPrefix(&href, &s.s), RZ_STAT_SUCCESS);
    EXPECT_EQ(Text(s.s), "href=http://");
    // The record is used again for the next call, so its storage is freed in between.
    RZ_String_deleteStorage(&s.s);
    ASSERT_EQ(RZ_DOM_AttributeHandle_getName(&href, &s.s), RZ_STAT_SUCCESS);
    EXPECT_EQ(Text(s.s), "href");
    RZ_String_deleteStorage(&s.s);
    ASSERT_EQ(RZ_DOM_AttributeHandle_getValuePrefix(&href, &s.s), RZ_STAT_SUCCESS);
    EXPECT_EQ(Text(s.s), "http://");
    RZ_String_deleteStorage(&s.s);
    EXPECT_EQ(Value(&href), "http://") << "the prefix alone";
    // A missing prefix is reported as a status of its own and leaves the string empty; getValue on
    // the same attribute succeeds with an empty value.
    EXPECT_EQ(RZ_DOM_AttributeHandle_getValuePrefix(&title, &s.s), RZ_STAT_DOM_NO_VALUE);
    EXPECT_EQ(s.s.storage, nullptr);
    EXPECT_EQ(Value(&title), "") << "no prefix, no parts: an empty value";
    EXPECT_EQ(Value(&method), "a");
    EXPECT_EQ(RZ_DOM_AttributeHandle_getEncoding(&method), 106u);

    // By token: the bare name's token finds the attribute written with a
    // value prefix; another prefix, or a name the prefixed one only begins
    // with, does not.
    const struct {
        RZ_Uint16 token;
        RZ_Status_t status;
        const char* value;
    } byToken[] = {
        {0x4A, RZ_STAT_SUCCESS, "http://"},   // href
        {0x4B, RZ_STAT_SUCCESS, "http://"},   // href=http://
        {0x4C, RZ_STAT_NOT_FOUND, ""},        // href=https://
        {0x68, RZ_STAT_SUCCESS, "a"},         // method
        {0x69, RZ_STAT_NOT_FOUND, ""},        // mode
        {0x37, RZ_STAT_NOT_FOUND, ""},        // type
        {0x8E, RZ_STAT_NOT_FOUND, ""},        // the value "http://"
    };
    // Each row runs on the same go element. The token is printed with a failure to show which row
    // it was.
    for (const auto& c : byToken) {
        cxt::OwnedString found;
        EXPECT_EQ(RZ_DOM_ElementNode_getAttributeValueByToken(RZ_DOM_DocumentNode_getDocumentElement(document), c.token,
                                                              &found.s),
                  c.status)
            << c.token;
        // Rows that expect RZ_STAT_NOT_FOUND have no value to compare.
        if (c.status == RZ_STAT_SUCCESS) EXPECT_EQ(Text(found.s), c.value) << c.token;
    }

    // XHTML: a value of an inline string, an entity and a value token; then
    // one with an opaque part.
    document = Build("03 37 6A 00 99 0A 03 61 00 02 81 20 86 71 C3 01 7A 01");
    ASSERT_EQ(RZ_DOM_ElementNode_getAttributeListHandle(RZ_DOM_DocumentNode_getDocumentElement(document), &list),
              RZ_STAT_SUCCESS);
    RZ_DOM_AttributeHandle mixed, opaque;
    ASSERT_EQ(RZ_DOM_AttributeListHandle_getNextAttribute(&list, &mixed), RZ_STAT_WBXML_ITERATE_MORE);
    ASSERT_EQ(RZ_DOM_AttributeListHandle_getNextAttribute(&list, &opaque), RZ_STAT_WBXML_ITERATE_MORE);
    // Entity 160 is the no-break space, two bytes in UTF-8, and the value token is written out as
    // "left".
    EXPECT_EQ(Value(&mixed), "a\xC2\xA0left");
    EXPECT_EQ(Value(&opaque, RZ_STAT_DOM_ERROR), "") << "opaque data has no string form";
    EXPECT_EQ(RZ_DOM_AttributeListHandle_getNextAttribute(&list, &opaque), RZ_STAT_WBXML_ITERATE_DONE);

    // The parts one by one.
    ASSERT_EQ(RZ_DOM_ElementNode_getAttributeListHandle(RZ_DOM_DocumentNode_getDocumentElement(document), &list),
              RZ_STAT_SUCCESS);
    RZ_DOM_AttributeListHandle_getNextAttribute(&list, &mixed);
    RZ_DOM_AttrVal_t v{};
    ASSERT_EQ(RZ_DOM_AttributeHandle_getNextVal(&mixed, &v), RZ_STAT_WBXML_ITERATE_MORE);
    EXPECT_EQ(RZ_DOM_AttrVal_getType(&v), RZ_DOM_VALUE_STRING);
    // Asking a part for something it does not hold gives 0 and not an error.
    EXPECT_EQ(RZ_DOM_AttrVal_getEntity(&v), 0u);
    ASSERT_EQ(RZ_DOM_AttributeHandle_getNextVal(&mixed, &v), RZ_STAT_WBXML_ITERATE_MORE);
    EXPECT_EQ(RZ_DOM_AttrVal_getType(&v), RZ_DOM_VALUE_ENTITY);
    EXPECT_EQ(RZ_DOM_AttrVal_getEntity(&v), 160u);
    ASSERT_EQ(RZ_DOM_AttributeHandle_getNextVal(&mixed, &v), RZ_STAT_WBXML_ITERATE_MORE);
    EXPECT_EQ(RZ_DOM_AttrVal_getType(&v), RZ_DOM_VALUE_TOKEN);
    EXPECT_EQ(RZ_DOM_AttrVal_getToken(&v), 0x0086);
    // After the three parts the attribute is at its end; the opaque data belongs to the next one.
    EXPECT_EQ(RZ_DOM_AttributeHandle_getNextVal(&mixed, &v), RZ_STAT_WBXML_ITERATE_DONE);
}

TEST_F(Dom, ValueRecords) {
    RZ_DOM_AttrVal_t v{};
    // EXT_I codes carry an inline string and EXT_T codes an integer, so the integer is refused
    // here and the record stays without a type.
    EXPECT_EQ(RZ_DOM_AttrVal_initFromExtensionInt(&v, wbxml::EXT_I_0, 5), RZ_STAT_FAILURE);
    EXPECT_EQ(RZ_DOM_AttrVal_getType(&v), 0u);
    ASSERT_EQ(RZ_DOM_AttrVal_initFromExtensionInt(&v, wbxml::EXT_T_1, 5), RZ_STAT_SUCCESS);
    RZ_Uint32 x = 0;
    EXPECT_EQ(RZ_DOM_AttrVal_getExtensionInt(&v, &x), RZ_STAT_SUCCESS);
    EXPECT_EQ(x, 5u);
    RZ_String_t s{};
    EXPECT_EQ(RZ_DOM_AttrVal_getExtension(&v, &s), RZ_STAT_FAILURE) << "an integer extension";
    cxt::OwnedString out;
    // The integer of an extension has no text form of its own, so the conversion fails although
    // the record is valid.
    EXPECT_EQ(RZ_DOM_AttrVal_toString(&v, &out.s, RZ_CHARSET_UTF_8), RZ_STAT_DOM_ERROR);
    // The single-byte EXT codes carry no data, so a null string is accepted here, while EXT_I_2
    // below needs one.
    EXPECT_EQ(RZ_DOM_AttrVal_initFromExtension(&v, wbxml::EXT_1, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_DOM_AttrVal_toString(&v, &out.s, RZ_CHARSET_UTF_8), RZ_STAT_DOM_ERROR);
    EXPECT_EQ(RZ_DOM_AttrVal_initFromExtension(&v, wbxml::EXT_I_2, nullptr), RZ_STAT_FAILURE) << "no string";
    // An inline string code is no extension, so it is refused whatever the string.
    EXPECT_EQ(RZ_DOM_AttrVal_initFromExtension(&v, wbxml::STR_I, nullptr), RZ_STAT_FAILURE);
    const Bytes name = cxt::Encode("var", RZ_CHARSET_UTF_8);
    RZ_String_t var{};
    RZ_String_initialize(&var, name.data(), RZ_CHARSET_UTF_8);
    ASSERT_EQ(RZ_DOM_AttrVal_initFromExtension(&v, wbxml::EXT_I_2, &var), RZ_STAT_SUCCESS);
    RZ_Uint16 token = 0;
    EXPECT_EQ(RZ_DOM_AttrVal_getExtensionToken(&v, &token), RZ_STAT_SUCCESS);
    EXPECT_EQ(token, wbxml::EXT_I_2);
    ASSERT_EQ(RZ_DOM_AttrVal_toString(&v, &out.s, RZ_CHARSET_UTF_8), RZ_STAT_SUCCESS);
    // The charset is passed by hand because this test builds no document, and the fixture's Text
    // would find none in the handle.
    EXPECT_EQ(cxt::Utf8(out.s, RZ_CHARSET_UTF_8), "var");
    EXPECT_EQ(RZ_DOM_AttrVal_toString(&v, &out.s, 17), RZ_STAT_UNSUPPORTED_CHARSET);
    EXPECT_EQ(RZ_DOM_AttrVal_setType(&v, 6), RZ_STAT_BAD_INPUT_PARAM);
    EXPECT_EQ(RZ_DOM_AttrVal_setType(&v, RZ_DOM_VALUE_TOKEN), RZ_STAT_SUCCESS);
    // Setting the type changes the kind kept in the record.
    EXPECT_EQ(v.kind, RZ_TINYDOM_VALUE_TOKEN);
    RZ_DOM_TextItem item{};
    EXPECT_EQ(RZ_DOM_TextItem_setType(&item, RZ_DOM_VALUE_TOKEN), RZ_STAT_BAD_INPUT_PARAM) << "text has no tokens";
    // Text items and attribute values share one record, so a token can be put into an item; the
    // item calls then report type 0 and refuse to read a string from it.
    RZ_DOM_AttrVal_initFromToken(&item, 0x86);
    EXPECT_EQ(RZ_DOM_TextItem_getType(&item), 0u);
    EXPECT_EQ(RZ_DOM_TextItem_getString(&item, &s), RZ_STAT_BAD_INPUT_PARAM);
    RZ_Uint8 bytes[2] = {1, 2};
    ASSERT_EQ(RZ_DOM_TextItem_initFromOpaque(&item, 2, bytes), RZ_STAT_SUCCESS);
    RZ_Uint32 length = 0;
    // The same pointer comes back: the record refers to the caller's bytes and does not copy them.
    EXPECT_EQ(RZ_DOM_TextItem_getOpaque(&item, &length), bytes);
    EXPECT_EQ(length, 2u);
}

TEST_F(Dom, TextItems) {
    // Two inline strings, an entity and an EXT_I extension.
    RZ_DOM_Node_t* document = Build("03 37 6A 00 59 03 61 00 03 62 00 02 41 40 76 00 01");
    ASSERT_NE(document, nullptr);
    RZ_DOM_Node_t* text = RZ_DOM_Node_getFirstChild(RZ_DOM_DocumentNode_getDocumentElement(document));
    RZ_DOM_TextItemIterator it;
    ASSERT_EQ(RZ_DOM_TextNode_getTextItemIterator(text, &it), RZ_STAT_SUCCESS);
    std::vector<RZ_Uint32> types;
    RZ_DOM_TextItem item{};
    while (RZ_DOM_TextItemIterator_getNextTextItem(&it, &item) == RZ_STAT_WBXML_ITERATE_MORE)
        types.push_back(RZ_DOM_TextItem_getType(&item));
    // Two strings (1), an entity (3) and an extension (2): neighbouring strings stay separate
    // items and are joined only in the value.
    EXPECT_EQ(types, (std::vector<RZ_Uint32>{1, 1, 3, 2}));
    cxt::OwnedString value;
    ASSERT_EQ(RZ_DOM_TextNode_getValue(text, &value.s), RZ_STAT_SUCCESS);
    EXPECT_EQ(Text(value.s), "abAv");
    EXPECT_EQ(RZ_DOM_TextNode_getTextItemIterator(document, &it), RZ_STAT_DOM_NODE_TYPE_ERR);
}

// A text node's value is the join of its items onto an empty owned
// string, item by item: the same bytes and length, for one item and many.
TEST_F(Dom, TextValuesAreTheJoinOfTheirItems) {
    // One plain string; a mix of strings, entity and extension; an entity ahead of a string,
    // "Axyz"; and an extension alone.
    const char* const documents[] = {
        "03 37 6A 00 59 03 61 00 01",
        "03 37 6A 00 59 03 61 00 03 62 00 02 41 40 76 00 01",
        "03 37 6A 00 59 02 41 03 78 79 7A 00 01",
        "03 37 6A 00 59 40 76 00 01",
    };
    for (const char* bytes : documents) {
        RZ_DOM_Node_t* document = Build(bytes);
        ASSERT_NE(document, nullptr) << bytes;
        RZ_DOM_Node_t* text = RZ_DOM_Node_getFirstChild(RZ_DOM_DocumentNode_getDocumentElement(document));
        ASSERT_NE(text, nullptr) << bytes;
        const RZ_Uint32 encoding = RZ_DOM_DocumentNode_getCharacterEncoding(document);
        cxt::OwnedString joined;
        // An empty string is just its terminator, two bytes wide in UCS-2 and one byte otherwise.
        const RZ_Uint32 terminator = encoding == RZ_CHARSET_UCS_2 ? 2 : 1;
        auto* empty = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(terminator));
        ASSERT_NE(empty, nullptr);
        std::memset(empty, 0, terminator);
        ASSERT_EQ(RZ_String_initialize(&joined.s, empty, encoding), RZ_STAT_SUCCESS);
        // The joined string now owns the block, which is why it was taken from the library's
        // allocator and not from a local array.
        RZ_String_setUserOwnsStorage(&joined.s);
        RZ_DOM_TextItemIterator it;
        ASSERT_EQ(RZ_DOM_TextNode_getTextItemIterator(text, &it), RZ_STAT_SUCCESS);
        RZ_DOM_TextItem item{};
        while (RZ_DOM_TextItemIterator_getNextTextItem(&it, &item) == RZ_STAT_WBXML_ITERATE_MORE) {
            RZ_String_t part{};
            // Each item becomes a string of its own, is appended, and is freed before the next
            // round.
            ASSERT_EQ(RZ_DOM_TextItem_toString(&item, &part, encoding), RZ_STAT_SUCCESS) << bytes;
            EXPECT_EQ(RZ_String_concatenate(&joined.s, &part, encoding), RZ_STAT_SUCCESS) << bytes;
            RZ_String_deleteStorage(&part);
        }
        cxt::OwnedString value;
        ASSERT_EQ(RZ_DOM_TextNode_getValue(text, &value.s), RZ_STAT_SUCCESS) << bytes;
        // Compares the whole length field; the mask below then leaves the plain length for
        // comparing the bytes.
        EXPECT_EQ(value.s.length, joined.s.length) << bytes;
        const RZ_Uint32 n = joined.s.length & RZ_STRING_LENGTH_MASK;
        EXPECT_EQ(std::memcmp(value.s.storage, joined.s.storage, n), 0) << bytes;
    }
}

TEST_F(Dom, StringTableOfADocument) {
    // "aa" three times (twice in text, once as a value), "b" once.
    RZ_DOM_Node_t* document = Build("03 37 6A 00 59 03 61 61 00 01 59 03 61 61 00 01 D9 18 03 61 61 00 01 03 62 00 01");
    ASSERT_NE(document, nullptr);
    RZ_WBXML_StringTable_t* table = RZ_WBXML_StringTable_new();
    ASSERT_EQ(RZ_WBXML_StringTable_buildFromDocument(table, document, RZ_CHARSET_UTF_8), RZ_STAT_SUCCESS);
    // The repeated "aa" is entered once, and "b", which occurs a single time, is left out.
    ASSERT_EQ(RZ_WBXML_StringTable_getCount(table), 1u);
    RZ_String_t s{};
    ASSERT_EQ(RZ_WBXML_StringTable_getString(table, 0, &s), RZ_STAT_SUCCESS);
    EXPECT_EQ(Text(s), "aa");
    // Starts at a value other than the expected one, so the 0 checked below must have been written
    // by the call.
    RZ_Uint32 offset = 9;
    EXPECT_NE(RZ_WBXML_StringTable_find(table, &s, nullptr, &offset), nullptr);
    EXPECT_EQ(offset, 0u);
    RZ_WBXML_StringTable_delete(table);
}

TEST_F(Dom, Ucs2DocumentsNameInUcs2) {
    // The charset is a multi-byte integer: 0x87 0x68 is 7 * 128 + 104 = 1000, UCS-2. The inline
    // string is "a" as 00 61 with a terminator of two zero bytes.
    RZ_DOM_Node_t* document = Build("03 37 87 68 00 59 03 00 61 00 00 01");
    ASSERT_NE(document, nullptr);
    RZ_DOM_Node_t* p = RZ_DOM_DocumentNode_getDocumentElement(document);
    cxt::OwnedString name;
    ASSERT_EQ(RZ_DOM_Node_getNodeName(p, &name.s), RZ_STAT_SUCCESS);
    // One unit for the letter and one for the terminator, two bytes each: the tag name follows the
    // document's charset.
    EXPECT_EQ(RZ_String_getByteCount(&name.s), 4) << "\"p\" in UCS-2";
    EXPECT_EQ(Text(name.s), "p");
    cxt::OwnedString text;
    ASSERT_EQ(RZ_DOM_TextNode_getValue(RZ_DOM_Node_getFirstChild(p), &text.s), RZ_STAT_SUCCESS);
    EXPECT_EQ(Text(text.s), "a");
}

}  // namespace

}  // namespace dom_test
