/*
 * Drives the markup parsers with arbitrary input and reads back whatever document results. Both
 * entry points run Start, bound the size, copy the input to the browser's heap, build a tree and
 * pass its root to Walk, which sends attributes to Attributes and strings to Touch. Most results
 * are dropped on purpose: the reads themselves are the test, and a broken promise shows as an
 * abort or a bad memory access. The document handle is released last, after the walk that reads
 * through it.
 */
#include "cxml_fuzz.h"

#include <cstdlib>
#include <cstring>

#include "browser_fuzz_support.h"
#include "rz_dom.h"
#include "rz_htmlp_towbxml.h"
#include "rzx_mem_ujx.h"

namespace {

// 131072 bytes, above the 0xFFFF limit tested after the conversion, so oversized output can occur.
constexpr std::size_t kLargest = 1 << 17;

void Start() {
    browser_fuzz::Start();
    // The static runs the registration once per process, though Start is called for each input.
    static const bool registered = [] { return RZ_WBXML_Dictionary_registerBrowserDictionaries() == RZ_STAT_SUCCESS; }();
    if (!registered) std::abort();
}

// Reads a string's every character, then frees what it owns.
void Touch(RZ_String_t* s, RZ_Uint32 encoding) {
    // The count is dropped; the call is made for its pass over the string.
    RZ_String_getCharCount(s, encoding);
    RZ_Ucs2* units = nullptr;
    // The converted copy belongs to the caller, and is freed here only when the conversion
    // succeeded.
    if (RZ_String_stringToUCS2Char(s, encoding, &units) == RZ_STAT_SUCCESS) RZ_Mem_Free(units);
    RZ_String_deleteStorage(s);
}

void Attributes(RZ_DOM_Node_t* node, RZ_Uint32 encoding) {
    RZ_DOM_AttributeListHandle list;
    if (RZ_DOM_ElementNode_getAttributeListHandle(node, &list) != RZ_STAT_SUCCESS) return;
    RZ_DOM_AttributeHandle attribute;
    // The count bounds the loop even if a damaged list kept reporting more attributes.
    for (int n = 0; n < 70000 && RZ_DOM_AttributeListHandle_getNextAttribute(&list, &attribute) == RZ_STAT_WBXML_ITERATE_MORE;
         ++n) {
        RZ_String_t s{};
        RZ_DOM_AttributeHandle_getNameWithPrefix(&attribute, &s);
        Touch(&s, encoding);
        RZ_DOM_AttributeHandle_getName(&attribute, &s);
        Touch(&s, encoding);
        RZ_DOM_AttributeHandle_getValuePrefix(&attribute, &s);
        Touch(&s, encoding);
        // The whole value is read through a copy, so that the loop over the parts below starts
        // from the untouched handle.
        RZ_DOM_AttributeHandle copy = attribute;
        RZ_DOM_AttributeHandle_getValue(&copy, &s);
        Touch(&s, encoding);
        RZ_DOM_AttrVal_t part{};
        while (RZ_DOM_AttributeHandle_getNextVal(&attribute, &part) == RZ_STAT_WBXML_ITERATE_MORE) {
            RZ_DOM_AttrVal_toString(&part, &s, encoding);
            Touch(&s, encoding);
            RZ_Uint32 length = 0;
            // The volatile read keeps the compiler from dropping the loads, so each byte the
            // reported length covers is really fetched.
            if (const RZ_Uint8* data = RZ_DOM_AttrVal_getOpaque(&part, &length))
                for (RZ_Uint32 i = 0; i < length; ++i) (void)*(volatile const RZ_Uint8*)(data + i);
        }
    }
    // Processing instructions come through here too, but the lookup by token is made for elements
    // only.
    if (RZ_DOM_Node_getNodeType(node) == RZ_DOM_ELEMENT_NODE) {
        RZ_String_t value{};
        RZ_DOM_ElementNode_getAttributeValueByToken(node, 0x0005, &value);
        Touch(&value, encoding);
    }
}

// Reads everything of a document, as content handlers would.
void Walk(RZ_DOM_Node_t* document) {
    const RZ_Uint32 encoding = RZ_DOM_DocumentNode_getCharacterEncoding(document);
    RZ_cXML_DOM_DOMVisitor visitor{};
    RZ_cXML_DOM_DOMVisitor_Initialize(&visitor, document);
    for (int n = 0; n < 70000; ++n) {
        RZ_DOM_Node_t* node = RZ_cXML_DOM_DOMVisitor_Next(&visitor, 0xFF);
        if (!node) break;
        RZ_String_t s{};
        RZ_DOM_Node_getNodeName(node, &s);
        Touch(&s, encoding);
        // These three results are dropped; the calls exercise moving up, to the end and backwards
        // from the current node.
        RZ_DOM_Node_getParentNode(node);
        RZ_DOM_Node_getLastChild(node);
        RZ_DOM_Node_getPreviousSibling(node);
        switch (RZ_DOM_Node_getNodeType(node)) {
            case RZ_DOM_ELEMENT_NODE:
                Attributes(node, encoding);
                break;
            case RZ_DOM_TEXT_NODE: {
                RZ_DOM_TextNode_getValue(node, &s);
                Touch(&s, encoding);
                RZ_DOM_TextItemIterator items;
                RZ_DOM_TextNode_getTextItemIterator(node, &items);
                RZ_DOM_TextItem item{};
                while (RZ_DOM_TextItemIterator_getNextTextItem(&items, &item) == RZ_STAT_WBXML_ITERATE_MORE) {
                    RZ_DOM_TextItem_toString(&item, &s, encoding);
                    Touch(&s, encoding);
                }
                break;
            }
            case RZ_DOM_PROCESSING_INSTRUCTION_NODE:
                RZ_DOM_ProcessingInstructionNode_getTarget(node, &s);
                Touch(&s, encoding);
                RZ_DOM_ProcessingInstructionNode_getData(node, &s);
                Touch(&s, encoding);
                Attributes(node, encoding);
                break;
            default:
                break;
        }
    }
    // A second way through the tree: iterating by the document element's own tag, which gives the
    // search at least one candidate.
    if (RZ_DOM_Node_t* element = RZ_DOM_DocumentNode_getDocumentElement(document)) {
        RZ_DOM_NodeIterator it;
        if (RZ_DOM_DocumentNode_getElementIteratorByTagToken(document, RZ_DOM_Node_getNodeToken(element), &it) ==
            RZ_STAT_SUCCESS)
            for (int n = 0; n < 70000 && RZ_DOM_NodeIterator_NextNode(&it); ++n) {
            }
    }
    if (RZ_WBXML_StringTable_t* table = RZ_WBXML_StringTable_new()) {
        RZ_WBXML_StringTable_buildFromDocument(table, document, encoding);
        RZ_WBXML_StringTable_delete(table);
    }
}

}  // namespace

void cxml_fuzz_tinydom(const std::uint8_t* data, std::size_t size) {
    Start();
    if (size == 0 || size > kLargest) return;
    // The parse changes UCS-2 documents in place: a copy of the browser's own.
    auto* bytes = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(size));
    if (!bytes) return;
    std::memcpy(bytes, data, size);
    // Zeroed so that the release below gets a defined handle when no document is built. Nothing
    // here frees the bytes after the build call.
    RZ_DOM_DocumentHandle handle{};
    if (RZ_DOM_Node_t* document =
            RZ_DOM_DocumentNode_BuildWbxmlTree(&handle, bytes, static_cast<RZ_Uint32>(size), true, false))
        Walk(document);
    RZ_DOM_DocumentNode_ReleaseHandle(&handle);
}

void cxml_fuzz_htmlp(const std::uint8_t* data, std::size_t size) {
    Start();
    // One byte selects the mode, and at least one byte of text must follow.
    if (size < 2 || size > kLargest) return;
    static const RZ_Uint32 kEncodings[] = {RZ_CHARSET_US_ASCII, RZ_CHARSET_ISO_8859_1, RZ_CHARSET_UTF_8, RZ_CHARSET_UCS_2};
    // Bits 0 and 1 pick the encoding and bit 2 the language: 0x06 gives index 2, UTF-8, and WML.
    const RZ_Uint32 encoding = kEncodings[data[0] & 3];
    const bool wml = (data[0] & 4) != 0;
    std::size_t length = size - 1;
    // UCS-2 takes two bytes a character, so an odd last byte is dropped: 5 becomes 4, and 1
    // becomes 0, which ends the run.
    if (encoding == RZ_CHARSET_UCS_2) length &= ~static_cast<std::size_t>(1);
    if (length == 0) return;
    auto* text = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(length));
    if (!text) return;
    std::memcpy(text, data + 1, length);
    RZ_Buffer input{static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(length), text};
    RZ_Buffer* out = nullptr;
    RZ_Uint32 line = 0;
    // The public id, element count and element table must all be of the same language.
    const RZ_Status_t status =
        RZ_HTMLP_ToWbxml(&input, encoding, &out, &line, wml ? 0x0A : 0x37,
                         wml ? RZ_HTMLP_WML_ELEMENT_COUNT : RZ_HTMLP_XHTML_ELEMENT_COUNT,
                         wml ? RZ_HTMLP_WmlElements : RZ_HTMLP_XhtmlElements);
    RZ_Mem_Free(text);
    if (status != RZ_STAT_SUCCESS) {
        if (out) std::abort();  // no record on a failure
        return;
    }
    // Success promises a record whose data fills its capacity exactly.
    if (!out || out->length != out->capacity) std::abort();
    // The data pointer and length are taken out before the record is freed; the data lives on for
    // the parse.
    RZ_Uint8* bytes = out->data;
    const RZ_Uint32 wbxml = out->length;
    RZ_Mem_Free(out);
    RZ_DOM_DocumentHandle handle{};
    RZ_DOM_DocumentNode_InitHandle(&handle, false);
    // A bytecode error is accepted from 65536 bytes on; at 65535 it aborts.
    const RZ_Status_t parsed = RZ_TinyDom_parseBuffer(&handle.context.state, bytes, wbxml, true);
    // What the converter writes parses, unless it is more than a tree holds
    // or more than the heap gives.
    if (parsed == RZ_STAT_SUCCESS)
        Walk(handle.context.tree.root);
    else if (!(parsed == RZ_STAT_WBXML_ERROR_BYTECODE && wbxml > 0xFFFF) && parsed != RZ_STAT_OUT_OF_MEMORY)
        std::abort();
    RZ_DOM_DocumentNode_ReleaseHandle(&handle);
}
