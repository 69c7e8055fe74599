// DOM nodes, documents, elements, element iterators and the visitor.
#include <cstring>

#include "rz_dom_internal.h"
#include "rz_htmlp_towbxml.h"
#include "rzx_mem_ujx.h"

using namespace rz_dom;

namespace {

// Presents a parsed WBXML tree as a DOM: a document is built into a handle, then its nodes are
// read by type, name and position, searched by tag, or walked with a visitor. HTML input is
// converted to WBXML first, so both kinds of input end in the same parser. Tree, parse state and
// charset are reached from the node itself, so the reading calls take a node and no handle.
// Attribute lists are ordinary children in the tree, and the navigation calls step over them.
// Nodes may be used from a successful build until the handle is released.
constexpr RZ_Ucs2 kText[] = {'#', 't', 'e', 'x', 't', 0};
constexpr RZ_Ucs2 kCData[] = {'#', 'c', 'd', 'a', 't', 'a', '-', 's', 'e', 'c', 't', 'i', 'o', 'n', 0};
constexpr RZ_Ucs2 kComment[] = {'#', 'c', 'o', 'm', 'm', 'e', 'n', 't', 0};
constexpr RZ_Ucs2 kDocument[] = {'#', 'd', 'o', 'c', 'u', 'm', 'e', 'n', 't', 0};

// Kinds without a DOM counterpart, attribute lists among them, give 0. Callers build on that:
// getNodeName turns 0 into a type error, and a visitor mask can never match it.
RZ_Uint8 TypeOfKind(RZ_Uint16 kind) {
    switch (kind) {
        case RZ_TINYTREE_TYPE_TAG:
            return RZ_DOM_ELEMENT_NODE;
        case RZ_TINYTREE_TYPE_TEXT:
            return RZ_DOM_TEXT_NODE;
        case RZ_TINYTREE_TYPE_CDATA:
            return RZ_DOM_CDATA_SECTION_NODE;
        case RZ_TINYTREE_TYPE_PI:
            return RZ_DOM_PROCESSING_INSTRUCTION_NODE;
        case RZ_TINYTREE_TYPE_COMMENT:
            return RZ_DOM_COMMENT_NODE;
        case RZ_TINYTREE_TYPE_DOCUMENT:
            return RZ_DOM_DOCUMENT_NODE;
        default:
            return 0;
    }
}

bool IsElement(const RZ_DOM_Node_t* node) { return KindOf(node) == RZ_TINYTREE_TYPE_TAG; }
bool IsDocument(const RZ_DOM_Node_t* node) { return KindOf(node) == RZ_TINYTREE_TYPE_DOCUMENT; }

// The 16-bit tag token of a fully qualified one.
RZ_Uint16 TagToken(RZ_Uint32 fq) { return static_cast<RZ_Uint16>((fq & 0xFF00) | (fq & 0x3F)); }

// The sibling after or before a node that is no attribute list.
RZ_DOM_Node_t* NextShown(const RZ_TinyTree_t* tree, RZ_DOM_Node_t* node) {
    while (node && IsAttributeList(node)) node = RZ_TinyTree_Node_nextSibling(tree, node);
    return node;
}

// Leaves a usable iterator behind the error: with token 0 NextNode returns null at once, so a
// caller that ignores the status still gets an empty search instead of reading an unset record.
RZ_Status_t Empty(RZ_DOM_NodeIterator* iterator) {
    RZ_TinyTree_Iterator_init(nullptr, nullptr, &iterator->iterator);
    iterator->token = 0;
    return RZ_STAT_NOT_FOUND;
}

// The tag token of a name in a document's encoding; 0xFFFF when unknown.
RZ_Uint16 TokenOfName(const RZ_DOM_Node_t* document, const RZ_String_t* name) {
    const RZ_WBXML_Dictionary_t* dictionary = RZ_DOM_DocumentNode_getDictionary(document);
    if (!dictionary || !name) return RZ_WBXML_TOKEN_NOT_FOUND;
    RZ_Ucs2* units = nullptr;
    // The dictionary is searched in UCS-2, so the name is converted from the document's charset
    // first. The converted copy belongs to this function and is freed after the lookup. A failed
    // conversion looks the same to callers as an unknown name.
    if (RZ_String_stringToUCS2Char(name, RZ_DOM_DocumentNode_getCharacterEncoding(document), &units) !=
            RZ_STAT_SUCCESS ||
        !units)
        return RZ_WBXML_TOKEN_NOT_FOUND;
    const RZ_Uint16 token = RZ_WBXML_Dictionary_getTagToken(dictionary, units, true);
    RZ_Mem_Free(units);
    return token;
}

}  // namespace

RZ_DOM_Node_t* rz_dom::FirstAttributeList(const RZ_TinyTree_t* tree, const RZ_DOM_Node_t* node) {
    // Uses the raw tree links, because getFirstChild and getNextSibling skip the very nodes wanted
    // here.
    for (RZ_DOM_Node_t* c = RZ_TinyTree_Node_firstChild(tree, node); c; c = RZ_TinyTree_Node_nextSibling(tree, c))
        if (IsAttributeList(c)) return c;
    return nullptr;
}

// ---- Nodes ----

RZ_Uint8 RZ_DOM_Node_getNodeType(const RZ_DOM_Node_t* node) {
    RZ_ASSERT(node != nullptr);
    return TypeOfKind(KindOf(node));
}

// Elements are named by their tag; text, CDATA, comment and document nodes have fixed names,
// converted to the document's charset. A processing instruction is a DOM node without a name here
// and gives RZ_STAT_DOM_ERROR, while a kind that is no DOM node gives RZ_STAT_DOM_NODE_TYPE_ERR.
RZ_Status_t RZ_DOM_Node_getNodeName(const RZ_DOM_Node_t* node, RZ_String_t* name) {
    RZ_ASSERT(node != nullptr && name != nullptr);
    const RZ_Ucs2* constant = nullptr;
    switch (RZ_DOM_Node_getNodeType(node)) {
        case RZ_DOM_ELEMENT_NODE:
            return RZ_DOM_ElementNode_getTagName(node, name);
        case RZ_DOM_TEXT_NODE:
            constant = kText;
            break;
        case RZ_DOM_CDATA_SECTION_NODE:
            constant = kCData;
            break;
        case RZ_DOM_COMMENT_NODE:
            constant = kComment;
            break;
        case RZ_DOM_DOCUMENT_NODE:
            constant = kDocument;
            break;
        case 0:
            return RZ_STAT_DOM_NODE_TYPE_ERR;
        default:
            return RZ_STAT_DOM_ERROR;
    }
    // The conversion takes a pointer to a record pointer; pointing it at the caller's record makes
    // the result land there.
    RZ_String_t* out = name;
    return RZ_String_fromUCS2Text(constant, &out, EncodingOf(TreeOf(node)));
}

// Gives 0 for whatever is no element. For elements the attribute and content bits are masked off
// and the code page byte is kept, so 0xD9 and 0x59 on page 0 both give 0x0019 and compare equal.
RZ_Uint16 RZ_DOM_Node_getNodeToken(const RZ_DOM_Node_t* node) {
    RZ_ASSERT(node != nullptr);
    if (!IsElement(node)) return 0;
    return TagToken(RZ_TinyDom_getTagToken(StateOf(TreeOf(node)), node));
}

RZ_DOM_Node_t* RZ_DOM_Node_getParentNode(const RZ_DOM_Node_t* node) {
    RZ_ASSERT(node != nullptr);
    return RZ_TinyTree_Node_parent(TreeOf(node), node);
}

RZ_DOM_Node_t* RZ_DOM_Node_getFirstChild(const RZ_DOM_Node_t* node) {
    RZ_ASSERT(node != nullptr);
    const RZ_TinyTree_t* tree = TreeOf(node);
    return NextShown(tree, RZ_TinyTree_Node_firstChild(tree, node));
}

// Walks all children forward and remembers the last one that is no attribute list, so the cost
// grows with the number of children.
RZ_DOM_Node_t* RZ_DOM_Node_getLastChild(const RZ_DOM_Node_t* node) {
    RZ_ASSERT(node != nullptr);
    const RZ_TinyTree_t* tree = TreeOf(node);
    RZ_DOM_Node_t* last = nullptr;
    for (RZ_DOM_Node_t* c = RZ_TinyTree_Node_firstChild(tree, node); c; c = RZ_TinyTree_Node_nextSibling(tree, c))
        if (!IsAttributeList(c)) last = c;
    return last;
}

// Follows getFirstChild, so an element that holds nothing but an attribute list has no child
// nodes.
bool RZ_DOM_Node_hasChildNodes(const RZ_DOM_Node_t* node) { return RZ_DOM_Node_getFirstChild(node) != nullptr; }

RZ_DOM_Node_t* RZ_DOM_Node_getNextSibling(const RZ_DOM_Node_t* node) {
    RZ_ASSERT(node != nullptr);
    const RZ_TinyTree_t* tree = TreeOf(node);
    return NextShown(tree, RZ_TinyTree_Node_nextSibling(tree, node));
}

RZ_DOM_Node_t* RZ_DOM_Node_getPreviousSibling(const RZ_DOM_Node_t* node) {
    RZ_ASSERT(node != nullptr);
    const RZ_TinyTree_t* tree = TreeOf(node);
    RZ_DOM_Node_t* previous = RZ_TinyTree_Node_previousSibling(tree, node);
    while (previous && IsAttributeList(previous)) previous = RZ_TinyTree_Node_previousSibling(tree, previous);
    return previous;
}

// A document has no owner and gives null; other nodes give the root of their tree.
RZ_DOM_Node_t* RZ_DOM_Node_getOwnerDocument(const RZ_DOM_Node_t* node) {
    RZ_ASSERT(node != nullptr);
    if (IsDocument(node)) return nullptr;
    return RZ_TinyTree_getRoot(TreeOf(node));
}

// ---- Element iterators ----

RZ_DOM_NodeIterator* RZ_DOM_NodeIterator_New() {
    // Reserves the record only. Start node and token are set by Initialize, which has to run
    // before NextNode.
    return static_cast<RZ_DOM_NodeIterator*>(RZ_Mem_Malloc(sizeof(RZ_DOM_NodeIterator)));
}

RZ_Status_t RZ_DOM_NodeIterator_Delete(RZ_DOM_NodeIterator* iterator) {
    RZ_Mem_Free(iterator);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_DOM_NodeIterator_Initialize(RZ_DOM_NodeIterator* iterator, RZ_DOM_Node_t* start, RZ_Uint16 token) {
    RZ_ASSERT(iterator != nullptr && start != nullptr);
    RZ_TinyTree_t* tree = TreeOf(start);
    if (!tree) return RZ_STAT_FAILURE;
    RZ_TinyTree_Iterator_init(tree, start, &iterator->iterator);
    iterator->token = token;
    return RZ_STAT_SUCCESS;
}

// Goes on from where the last call stopped and skips elements with another token.
RZ_DOM_Node_t* RZ_DOM_NodeIterator_NextNode(RZ_DOM_NodeIterator* iterator) {
    RZ_ASSERT(iterator != nullptr);
    // Token 0 has to end the search here: getNodeToken gives 0 for text and other non-elements, so
    // the comparison below would otherwise return those.
    if (iterator->token == 0) return nullptr;
    while (RZ_DOM_Node_t* node = RZ_TinyTree_Iterator_next(&iterator->iterator))
        if (RZ_DOM_Node_getNodeToken(node) == iterator->token) return node;
    return nullptr;
}

// ---- Documents ----

RZ_Uint8 RZ_DOM_DocumentNode_getVersion(const RZ_DOM_Node_t* document) {
    if (!IsDocument(document)) return 0;
    return DocumentOf(TreeOf(document))->version;
}

// A result of 0 is ambiguous: the node may be no document, or the document may name its type by a
// string, which getDocType returns.
RZ_Uint32 RZ_DOM_DocumentNode_getPublicId(const RZ_DOM_Node_t* document) {
    if (!IsDocument(document)) return 0;
    return DocumentOf(TreeOf(document))->publicId;
}

RZ_Status_t RZ_DOM_DocumentNode_getDocType(const RZ_DOM_Node_t* document, RZ_String_t* docType) {
    RZ_ASSERT(docType != nullptr);
    if (!IsDocument(document)) return RZ_STAT_DOM_NODE_TYPE_ERR;
    const RZ_String_t* string = DocumentOf(TreeOf(document))->docTypeString;
    // The record is copied but its bytes are not: the result points into the document's storage
    // and is valid only as long as the document. The ownership mark is therefore cleared on the
    // copy. Without a document type the result is an empty record and still a success. What the
    // caller's record held before is overwritten, not released.
    if (string) {
        *docType = *string;
        RZ_String_clearUserOwnsStorage(docType);
    } else {
        *docType = {};
    }
    return RZ_STAT_SUCCESS;
}

RZ_Uint32 RZ_DOM_DocumentNode_getCharacterEncoding(const RZ_DOM_Node_t* document) {
    if (!IsDocument(document)) return 0;
    return DocumentOf(TreeOf(document))->charset;
}

// Takes the first child that is an element, so processing instructions or comments ahead of it are
// passed over; null when there is none.
RZ_DOM_Node_t* RZ_DOM_DocumentNode_getDocumentElement(const RZ_DOM_Node_t* document) {
    if (!IsDocument(document)) return nullptr;
    const RZ_TinyTree_t* tree = TreeOf(document);
    for (RZ_DOM_Node_t* c = RZ_TinyTree_Node_firstChild(tree, document); c; c = RZ_TinyTree_Node_nextSibling(tree, c))
        if (IsElement(c)) return c;
    return nullptr;
}

const RZ_WBXML_Dictionary_t* RZ_DOM_DocumentNode_getDictionary(const RZ_DOM_Node_t* document) {
    if (!document) return nullptr;
    const RZ_WBXML_Document_t* d = DocumentOf(TreeOf(document));
    // The numeric public id wins; the document type string is consulted only when the id is 0.
    if (d->publicId != 0) return RZ_WBXML_Dictionary_getByPublicId(d->publicId);
    return RZ_WBXML_Dictionary_getByDocType(d->docTypeString, d->charset);
}

// Success means that the search could start, not that something matches: for a token the document
// does not use, the first NextNode returns null.
RZ_Status_t RZ_DOM_DocumentNode_getElementIteratorByTagToken(const RZ_DOM_Node_t* document, RZ_Uint16 token,
                                                             RZ_DOM_NodeIterator* iterator) {
    RZ_ASSERT(iterator != nullptr);
    if (!IsDocument(document)) return RZ_STAT_DOM_NODE_TYPE_ERR;
    RZ_DOM_Node_t* element = RZ_DOM_DocumentNode_getDocumentElement(document);
    if (!element) return Empty(iterator);
    return RZ_DOM_NodeIterator_Initialize(iterator, element, token);
}

// Names are matched through the dictionary's token and not by text, so a name the dictionary lacks
// gives RZ_STAT_FAILURE, and the iterator is left as it was.
RZ_Status_t RZ_DOM_DocumentNode_getElementIteratorByTagName(const RZ_DOM_Node_t* document, const RZ_String_t* name,
                                                            RZ_DOM_NodeIterator* iterator) {
    if (!IsDocument(document)) return RZ_STAT_DOM_NODE_TYPE_ERR;
    const RZ_Uint16 token = TokenOfName(document, name);
    if (token == RZ_WBXML_TOKEN_NOT_FOUND) return RZ_STAT_FAILURE;
    return RZ_DOM_DocumentNode_getElementIteratorByTagToken(document, token, iterator);
}

void RZ_DOM_DocumentNode_InitHandle(RZ_DOM_DocumentHandle* handle, bool option) {
    RZ_ASSERT(handle != nullptr);
    // Overwrites the handle without releasing what it held, so a handle in use has to go through
    // ReleaseHandle first.
    std::memset(handle, 0, sizeof *handle);
    RZ_TinyDOM_ParserInitialize(&handle->context, nullptr, 0, 0);
    handle->option = option;
}

void RZ_DOM_DocumentNode_ReleaseHandle(RZ_DOM_DocumentHandle* handle) {
    if (!handle) return;
    RZ_TinyDOM_ParserDelete(&handle->context);
    handle->document = nullptr;
}

namespace {

// The parse into a handle made ready by InitHandle.
RZ_DOM_Node_t* ParseInto(RZ_DOM_DocumentHandle* handle, RZ_Uint8* buffer, RZ_Uint32 length, bool ownership) {
    // On failure the handle's document stays null, as InitHandle left it, but its context is still
    // set up and still needs ReleaseHandle.
    if (RZ_TinyDom_parseBuffer(&handle->context.state, buffer, length, ownership) != RZ_STAT_SUCCESS) return nullptr;
    handle->document = handle->context.tree.root;
    return handle->document;
}

}  // namespace

RZ_DOM_Node_t* RZ_DOM_DocumentNode_BuildWbxmlTree(RZ_DOM_DocumentHandle* handle, RZ_Uint8* buffer, RZ_Uint32 length,
                                                  bool ownership, bool option) {
    RZ_DOM_DocumentNode_InitHandle(handle, option);
    return ParseInto(handle, buffer, length, ownership);
}

// Detects the encoding, converts the text to WBXML and parses the result. The handle is made ready
// before the first step that can fail, so the caller may release it after any null return.
RZ_DOM_Node_t* RZ_DOM_DocumentNode_BuildHtmlTree(RZ_DOM_DocumentHandle* handle, RZ_Uint8* text, RZ_Uint32 length,
                                                 RZ_Uint32 publicId, RZ_Uint8 elementCount,
                                                 const RZ_HTMLP_Element_t* elements, bool option) {
    RZ_DOM_DocumentNode_InitHandle(handle, option);
    RZ_Uint32 encoding = 0, order = 0;
    if (RZ_HTMLP_DetectEncoding(length, text, &encoding, &order) != RZ_STAT_SUCCESS) return nullptr;
    // Wraps the caller's text in a buffer record without copying it.
    RZ_Buffer input{length, length, text};
    RZ_Buffer* converted = nullptr;
    RZ_Uint32 line = 0;
    if (RZ_HTMLP_ToWbxml(&input, encoding, &converted, &line, publicId, elementCount, elements) != RZ_STAT_SUCCESS)
        return nullptr;
    // Data pointer and length are taken out first, because the record that holds them is freed
    // before the parse.
    RZ_Uint8* bytes = converted->data;
    const RZ_Uint32 size = converted->length;
    RZ_Mem_Free(converted);  // the record alone: the tree takes the bytes
    // The handle is ready already: made ready again, its first parser
    // record would be lost.
    return ParseInto(handle, bytes, size, true);
}

RZ_DOM_Node_t* RZ_DOM_DocumentNode_BuildTree(RZ_DOM_DocumentHandle* handle, RZ_Uint8* buffer, RZ_Uint32 length,
                                             RZ_Uint8 wbxml, RZ_Uint32 publicId, RZ_Uint8 elementCount,
                                             const RZ_HTMLP_Element_t* elements, bool option) {
    // Only the value 1 selects WBXML; 0, 2 or any other value is read as HTML. In the WBXML case
    // the buffer stays the caller's, and public id and element table are not used.
    if (wbxml == 1) return RZ_DOM_DocumentNode_BuildWbxmlTree(handle, buffer, length, false, option);
    return RZ_DOM_DocumentNode_BuildHtmlTree(handle, buffer, length, publicId, elementCount, elements, option);
}

// ---- Elements ----

RZ_Uint16 RZ_DOM_ElementNode_getTagToken(const RZ_DOM_Node_t* element) { return RZ_DOM_Node_getNodeToken(element); }

RZ_Status_t RZ_DOM_ElementNode_getTagName(const RZ_DOM_Node_t* element, RZ_String_t* name) {
    RZ_ASSERT(element != nullptr && name != nullptr);
    if (!IsElement(element)) return RZ_STAT_DOM_NODE_TYPE_ERR;
    const RZ_TinyTree_t* tree = TreeOf(element);
    RZ_TinyDom_ParseState_t* state = StateOf(tree);
    const RZ_Status_t status = RZ_TinyDom_getTagName(state, element, name);
    if (status == RZ_STAT_SUCCESS) return status;
    // Only a missing name leads to the fallback below, which writes the token itself as a string;
    // other failures end here.
    if (status != RZ_STAT_WBXML_NO_NAME) return RZ_STAT_DOM_ERROR;
    RZ_String_t* out = name;
    const RZ_Status_t converted =
        RZ_String_tokenToString(RZ_TinyDom_getTagToken(state, element), &out, EncodingOf(tree));
    // Lets through the results a caller can tell apart and act on, and folds the rest into
    // RZ_STAT_DOM_ERROR.
    if (converted == RZ_STAT_SUCCESS || converted == RZ_STAT_OUT_OF_MEMORY || converted == RZ_STAT_UNSUPPORTED_CHARSET)
        return converted;
    return RZ_STAT_DOM_ERROR;
}

bool RZ_DOM_ElementNode_hasAttributes(const RZ_DOM_Node_t* node) {
    RZ_ASSERT(node != nullptr);
    // Processing instructions count too, since their target and data are kept in an attribute
    // list.
    if (!IsElement(node) && KindOf(node) != RZ_TINYTREE_TYPE_PI) return false;
    return FirstAttributeList(TreeOf(node), node) != nullptr;
}

RZ_Status_t RZ_DOM_ElementNode_getElementIteratorByTagToken(const RZ_DOM_Node_t* element, RZ_Uint16 token,
                                                            RZ_DOM_NodeIterator* iterator) {
    if (!IsElement(element)) return RZ_STAT_DOM_NODE_TYPE_ERR;
    // The const is dropped because the iterator hands out changeable nodes. The search starts at
    // the element itself, so it is the first result when it carries the token.
    return RZ_DOM_NodeIterator_Initialize(iterator, const_cast<RZ_DOM_Node_t*>(element), token);
}

RZ_Status_t RZ_DOM_ElementNode_getElementIteratorByTagName(const RZ_DOM_Node_t* element, const RZ_String_t* name,
                                                           RZ_DOM_NodeIterator* iterator) {
    if (!IsElement(element)) return RZ_STAT_DOM_NODE_TYPE_ERR;
    const RZ_Uint16 token = TokenOfName(RZ_DOM_Node_getOwnerDocument(element), name);
    if (token == RZ_WBXML_TOKEN_NOT_FOUND) return RZ_STAT_FAILURE;
    return RZ_DOM_ElementNode_getElementIteratorByTagToken(element, token, iterator);
}

// ---- The visitor ----

namespace {

RZ_Status_t VisitorConstruct(RZ_Object_t* object, va_list* args) {
    auto* v = reinterpret_cast<RZ_cXML_DOM_DOMVisitor*>(object);
    v->root = reinterpret_cast<RZ_DOM_Node_t*>(va_arg(*args, RZ_Word));
    v->current = nullptr;
    v->finished = false;
    return RZ_STAT_SUCCESS;
}

// Tests the type as a set of bits, so one mask can admit several node types and 0xFF admits each
// type that has a bit in the low byte.
bool InMask(const RZ_DOM_Node_t* node, RZ_Uint8 mask) { return (RZ_DOM_Node_getNodeType(node) & mask) != 0; }

}  // namespace

const RZ_Object_DynamicClass_t RZ_cXML_DOM_DOMVisitor_Class = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
    sizeof(RZ_cXML_DOM_DOMVisitor),
    VisitorConstruct,
    nullptr};

RZ_cXML_DOM_DOMVisitor* RZ_cXML_DOM_DOMVisitor_New(RZ_DOM_Node_t* root) {
    return static_cast<RZ_cXML_DOM_DOMVisitor*>(RZ_Object_New(&RZ_cXML_DOM_DOMVisitor_Class, root));
}

// Points an existing visitor at another root and starts over; Reset starts over with the same
// root.
void RZ_cXML_DOM_DOMVisitor_Initialize(RZ_cXML_DOM_DOMVisitor* visitor, RZ_DOM_Node_t* root) {
    visitor->root = root;
    visitor->current = nullptr;
    visitor->finished = false;
}

RZ_DOM_Node_t* RZ_cXML_DOM_DOMVisitor_GetRoot(const RZ_cXML_DOM_DOMVisitor* visitor) { return visitor->root; }

void RZ_cXML_DOM_DOMVisitor_Reset(RZ_cXML_DOM_DOMVisitor* visitor) {
    visitor->current = nullptr;
    visitor->finished = false;
}

// Walks the subtree in document order: a node, then its children, then its next sibling. A null
// current means not begun, and finished means over until Reset or Initialize.
RZ_DOM_Node_t* RZ_cXML_DOM_DOMVisitor_Next(RZ_cXML_DOM_DOMVisitor* visitor, RZ_Uint8 mask) {
    RZ_ASSERT(visitor != nullptr);
    if (visitor->finished || !visitor->root) return nullptr;
    RZ_DOM_Node_t* const root = visitor->root;
    if (!visitor->current) {
        // The root becomes the current node even if the mask rejects it, so the walk can go on to
        // its children.
        visitor->current = root;
        if (InMask(root, mask)) return root;
    }
    for (;;) {
        RZ_DOM_Node_t* current = visitor->current;
        RZ_DOM_Node_t* candidate = RZ_DOM_Node_getFirstChild(current);
        if (!candidate && current != root) candidate = RZ_DOM_Node_getNextSibling(current);
        if (!candidate && current != root) {
            // Climbs until an ancestor has a next sibling, and stops at the root so that the
            // root's own siblings are never entered. For div { p } rooted at div, p has neither
            // child nor sibling, its parent is the root, and the walk ends.
            for (RZ_DOM_Node_t* up = RZ_DOM_Node_getParentNode(current); up && up != root;
                 up = RZ_DOM_Node_getParentNode(up)) {
                candidate = RZ_DOM_Node_getNextSibling(up);
                if (candidate) break;
            }
        }
        // Moves on to rejected nodes as well, so the mask hides a node but not what lies beneath
        // it.
        visitor->current = candidate;
        if (!candidate) {
            // Needed because current is null now, which alone would make the next call start again
            // at the root.
            visitor->finished = true;
            return nullptr;
        }
        if (candidate == root || InMask(candidate, mask)) return candidate;
    }
}

// Visits the root's direct children only. It shares current and finished with Next, so the visitor
// needs a Reset or Initialize before changing from one to the other: after a Next, it would go on
// with the siblings of the node Next had reached.
RZ_DOM_Node_t* RZ_cXML_DOM_DOMVisitor_NextChild(RZ_cXML_DOM_DOMVisitor* visitor, RZ_Uint8 mask) {
    RZ_ASSERT(visitor != nullptr);
    if (visitor->finished || !visitor->root) return nullptr;
    RZ_DOM_Node_t* candidate =
        visitor->current ? RZ_DOM_Node_getNextSibling(visitor->current) : RZ_DOM_Node_getFirstChild(visitor->root);
    while (candidate && !InMask(candidate, mask)) candidate = RZ_DOM_Node_getNextSibling(candidate);
    visitor->current = candidate;
    if (!candidate) visitor->finished = true;
    return candidate;
}
