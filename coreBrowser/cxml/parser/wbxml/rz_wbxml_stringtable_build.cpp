// The strings of a parsed document for a written string table.
#include "rz_dom.h"
#include "rz_wbxml_stringtable.h"

namespace {

// Adds unforced, so a value met once stays at count 1 and is dropped at the end of the build. No
// offset is asked for, since that removal would shift it. Parts of other kinds, and EXT_T parts
// without string storage, are passed over as success.
RZ_Status_t AddPart(RZ_WBXML_StringTable_t* table, const RZ_TinyDom_AttrVal_t& part) {
    if (part.kind == RZ_TINYDOM_VALUE_STRING) return RZ_WBXML_StringTable_addString(table, &part.u.string, false, nullptr);
    if (part.kind == RZ_TINYDOM_VALUE_EXTENSION && wbxml::IsExtT(part.u.extension.token & 0xFF) &&
        part.u.extension.type == RZ_TINYDOM_EXTENSION_TYPE_NORMAL && part.u.extension.string.storage)
        return RZ_WBXML_StringTable_addString(table, &part.u.extension.string, false, nullptr);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t AddElement(RZ_WBXML_StringTable_t* table, RZ_DOM_Node_t* element) {
    RZ_TinyDom_ParseState_t* state = RZ_TinyDom_getParseState(RZ_TinyTree_Node_findTree(element));
    RZ_Status_t status = RZ_STAT_SUCCESS;
    // The mask removes the attribute and content bits, so LITERAL, LITERAL_A, LITERAL_C and
    // LITERAL_AC (0x04, 0x84, 0x44, 0xC4) all match.
    if ((RZ_TinyDom_getTagToken(state, element) & 0x3F) == wbxml::LITERAL) {
        RZ_String_t name{};
        if (RZ_TinyDom_getTagName(state, element, &name) == RZ_STAT_SUCCESS)
            status = RZ_WBXML_StringTable_addString(table, &name, true, nullptr);
    }
    RZ_DOM_AttributeListHandle list;
    // An element whose attribute list can't be had ends here with the status so far, which is
    // success unless adding its name failed.
    if (status != RZ_STAT_SUCCESS || RZ_DOM_ElementNode_getAttributeListHandle(element, &list) != RZ_STAT_SUCCESS)
        return status;
    RZ_DOM_AttributeHandle attribute;
    while (status == RZ_STAT_SUCCESS &&
           RZ_DOM_AttributeListHandle_getNextAttribute(&list, &attribute) == RZ_STAT_WBXML_ITERATE_MORE) {
        // Only the page bits are cut off here; attribute start tokens carry no attribute or
        // content bits.
        if ((RZ_DOM_AttributeHandle_getToken(&attribute) & 0xFF) == wbxml::LITERAL) {
            RZ_String_t name{};
            if (RZ_TinyDom_AttributeHandle_getName(&attribute.handle, &name) == RZ_STAT_SUCCESS)
                status = RZ_WBXML_StringTable_addString(table, &name, true, nullptr);
        }
        RZ_TinyDom_AttrVal_t part{};
        while (status == RZ_STAT_SUCCESS &&
               RZ_DOM_AttributeHandle_getNextVal(&attribute, &part) == RZ_STAT_WBXML_ITERATE_MORE)
            status = AddPart(table, part);
    }
    return status;
}

}  // namespace

// Fills the table during one walk over the document and trims it afterwards, as the counts are
// final only then. A failure returns early and leaves the entries gathered so far untrimmed. In a
// table without copies the entries point at the strings they were given.
RZ_Status_t RZ_WBXML_StringTable_buildFromDocument(RZ_WBXML_StringTable_t* table, RZ_TinyTree_Node_t* documentNode,
                                                   RZ_Uint32 encoding) {
    if (!table || !documentNode || RZ_DOM_Node_getNodeType(documentNode) != RZ_DOM_DOCUMENT_NODE)
        return RZ_STAT_BAD_INPUT_PARAM;
    // The strings are the document's own, in its encoding.
    if (!RZ_CHECK(encoding == RZ_DOM_DocumentNode_getCharacterEncoding(documentNode))) return RZ_STAT_BAD_INPUT_PARAM;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    if (RZ_DOM_DocumentNode_getPublicId(documentNode) == 0) {
        RZ_String_t docType{};
        RZ_DOM_DocumentNode_getDocType(documentNode, &docType);
        if (docType.storage) status = RZ_WBXML_StringTable_addString(table, &docType, true, nullptr);
    }
    RZ_cXML_DOM_DOMVisitor visitor{};
    RZ_cXML_DOM_DOMVisitor_Initialize(&visitor, documentNode);
    while (status == RZ_STAT_SUCCESS) {
        RZ_DOM_Node_t* node = RZ_cXML_DOM_DOMVisitor_Next(&visitor, RZ_DOM_ELEMENT_NODE | RZ_DOM_TEXT_NODE);
        if (!node) break;
        if (RZ_DOM_Node_getNodeType(node) == RZ_DOM_ELEMENT_NODE) {
            status = AddElement(table, node);
            continue;
        }
        RZ_DOM_TextItemIterator items;
        RZ_DOM_TextNode_getTextItemIterator(node, &items);
        RZ_DOM_TextItem item{};
        while (status == RZ_STAT_SUCCESS &&
               RZ_DOM_TextItemIterator_getNextTextItem(&items, &item) == RZ_STAT_WBXML_ITERATE_MORE)
            status = AddPart(table, item);
    }
    if (status != RZ_STAT_SUCCESS) return status;
    // Going backwards, a removal shifts only entries already checked. With counts 2, 1, 1 it
    // removes index 2, then 1, and keeps 0. Entries with count 1 from before the call go as well.
    // The test before the decrement also copes with an empty table.
    for (RZ_Uint32 i = RZ_WBXML_StringTable_getCount(table); i-- > 0;)
        if (RZ_WBXML_StringTable_entryAt(table, i)->count == 1) RZ_WBXML_StringTable_removeAt(table, i);
    return RZ_STAT_SUCCESS;
}
