// The DOM interface: the read side of a parsed document. A DOM node is a
// pointer to a tiny-tree node; its tree, header and parser are found from
// the node itself, and it lives as long as its tree. Attribute lists are
// nodes of their own that navigation hides. Attribute values and text are
// sequences of parts (strings, entities, extensions, opaque data and, in
// values, value tokens) handed out one by one or flattened into one string
// in the document's encoding.
#pragma once

#include "rz_htmlp_parser.h"
#include "rz_object.h"
#include "rz_tinydom.h"
#include "rz_tinydom2wbxml.h"

using RZ_DOM_Node_t = RZ_TinyTree_Node_t;

// Node types, bit values that combine into masks.
constexpr RZ_Uint8 RZ_DOM_ELEMENT_NODE = 1;
constexpr RZ_Uint8 RZ_DOM_TEXT_NODE = 2;
constexpr RZ_Uint8 RZ_DOM_CDATA_SECTION_NODE = 4;
constexpr RZ_Uint8 RZ_DOM_PROCESSING_INSTRUCTION_NODE = 8;
constexpr RZ_Uint8 RZ_DOM_COMMENT_NODE = 16;
constexpr RZ_Uint8 RZ_DOM_DOCUMENT_NODE = 32;

// Attribute value and text item types.
constexpr RZ_Uint32 RZ_DOM_VALUE_STRING = 1;
constexpr RZ_Uint32 RZ_DOM_VALUE_EXTENSION = 2;
constexpr RZ_Uint32 RZ_DOM_VALUE_ENTITY = 3;
constexpr RZ_Uint32 RZ_DOM_VALUE_OPAQUE = 4;
constexpr RZ_Uint32 RZ_DOM_VALUE_TOKEN = 5;

using RZ_DOM_AttrVal_t = RZ_TinyDom_AttrVal_t;
using RZ_DOM_TextItem = RZ_TinyDom_AttrVal_t;

struct RZ_DOM_NodeIterator {
    RZ_TinyTree_Iterator_t iterator;
    RZ_Uint16 token;
};

// The document handle: the tiny DOM's context, the option and the document
// node once built.
struct RZ_DOM_DocumentHandle {
    RZ_TinyDom_Context_t context;
    bool option;
    RZ_DOM_Node_t* document;
};

struct RZ_DOM_AttributeListHandle {
    RZ_Status_t status;  // 194 while the current node may deliver more
    RZ_TinyDom_Handle_t handle;
    RZ_DOM_Node_t* node;  // the current attribute-list node
};

struct RZ_DOM_AttributeHandle {
    RZ_TinyDom_Handle_t handle;
    RZ_DOM_Node_t* node;  // the attribute-list node when opened on one, else null
};

struct RZ_DOM_TextItemIterator {
    RZ_TinyDom_Handle_t handle;
};

// ---- Nodes ----

RZ_Uint8 RZ_DOM_Node_getNodeType(const RZ_DOM_Node_t* node);
// A new string in the document's encoding ("#text", "#cdata-section",
// "#comment", "#document", or the element's tag name); 190 for an invalid
// node, 189 for a processing instruction.
RZ_Status_t RZ_DOM_Node_getNodeName(const RZ_DOM_Node_t* node, RZ_String_t* name);
// The element's 16-bit tag token (page << 8 | token, the content and
// attribute bits clear); 0 for other nodes.
RZ_Uint16 RZ_DOM_Node_getNodeToken(const RZ_DOM_Node_t* node);
RZ_DOM_Node_t* RZ_DOM_Node_getParentNode(const RZ_DOM_Node_t* node);
RZ_DOM_Node_t* RZ_DOM_Node_getFirstChild(const RZ_DOM_Node_t* node);
RZ_DOM_Node_t* RZ_DOM_Node_getLastChild(const RZ_DOM_Node_t* node);
bool RZ_DOM_Node_hasChildNodes(const RZ_DOM_Node_t* node);
RZ_DOM_Node_t* RZ_DOM_Node_getNextSibling(const RZ_DOM_Node_t* node);
RZ_DOM_Node_t* RZ_DOM_Node_getPreviousSibling(const RZ_DOM_Node_t* node);
RZ_DOM_Node_t* RZ_DOM_Node_getOwnerDocument(const RZ_DOM_Node_t* node);

// ---- Element iterators ----

RZ_DOM_NodeIterator* RZ_DOM_NodeIterator_New();
RZ_Status_t RZ_DOM_NodeIterator_Delete(RZ_DOM_NodeIterator* iterator);
RZ_Status_t RZ_DOM_NodeIterator_Initialize(RZ_DOM_NodeIterator* iterator, RZ_DOM_Node_t* start, RZ_Uint16 token);
// The next element of the start node's subtree (the start node first) with
// the iterator's tag token; null at the end.
RZ_DOM_Node_t* RZ_DOM_NodeIterator_NextNode(RZ_DOM_NodeIterator* iterator);

// ---- Documents ----

RZ_Uint8 RZ_DOM_DocumentNode_getVersion(const RZ_DOM_Node_t* document);
RZ_Uint32 RZ_DOM_DocumentNode_getPublicId(const RZ_DOM_Node_t* document);
// The header's string (shared, not to be freed).
RZ_Status_t RZ_DOM_DocumentNode_getDocType(const RZ_DOM_Node_t* document, RZ_String_t* docType);
RZ_Uint32 RZ_DOM_DocumentNode_getCharacterEncoding(const RZ_DOM_Node_t* document);
RZ_DOM_Node_t* RZ_DOM_DocumentNode_getDocumentElement(const RZ_DOM_Node_t* document);
const RZ_WBXML_Dictionary_t* RZ_DOM_DocumentNode_getDictionary(const RZ_DOM_Node_t* document);
// On the document element; 20 (an iterator that yields nothing) without one.
RZ_Status_t RZ_DOM_DocumentNode_getElementIteratorByTagToken(const RZ_DOM_Node_t* document, RZ_Uint16 token,
                                                             RZ_DOM_NodeIterator* iterator);
RZ_Status_t RZ_DOM_DocumentNode_getElementIteratorByTagName(const RZ_DOM_Node_t* document, const RZ_String_t* name,
                                                            RZ_DOM_NodeIterator* iterator);
// WBXML when the flag is 1, else text to convert; the document node or null.
RZ_DOM_Node_t* RZ_DOM_DocumentNode_BuildTree(RZ_DOM_DocumentHandle* handle, RZ_Uint8* buffer, RZ_Uint32 length,
                                             RZ_Uint8 wbxml, RZ_Uint32 publicId, RZ_Uint8 elementCount,
                                             const RZ_HTMLP_Element_t* elements, bool option);
// With the ownership flag the tree takes the bytes over (and frees them on
// a failure too).
RZ_DOM_Node_t* RZ_DOM_DocumentNode_BuildWbxmlTree(RZ_DOM_DocumentHandle* handle, RZ_Uint8* buffer, RZ_Uint32 length,
                                                  bool ownership, bool option);
void RZ_DOM_DocumentNode_InitHandle(RZ_DOM_DocumentHandle* handle, bool option);
// The text's encoding detected, converted to WBXML and parsed; the tree owns
// the converted bytes.
RZ_DOM_Node_t* RZ_DOM_DocumentNode_BuildHtmlTree(RZ_DOM_DocumentHandle* handle, RZ_Uint8* text, RZ_Uint32 length,
                                                 RZ_Uint32 publicId, RZ_Uint8 elementCount,
                                                 const RZ_HTMLP_Element_t* elements, bool option);
// Frees what a handle holds (its tree and document).
void RZ_DOM_DocumentNode_ReleaseHandle(RZ_DOM_DocumentHandle* handle);

// ---- Elements (190 for a node of another type) ----

RZ_Uint16 RZ_DOM_ElementNode_getTagToken(const RZ_DOM_Node_t* element);
// A literal name (shared), else the token's dictionary name (owned); 189
// when neither can be read.
RZ_Status_t RZ_DOM_ElementNode_getTagName(const RZ_DOM_Node_t* element, RZ_String_t* name);
bool RZ_DOM_ElementNode_hasAttributes(const RZ_DOM_Node_t* node);
RZ_Status_t RZ_DOM_ElementNode_getAttributeListHandle(const RZ_DOM_Node_t* node, RZ_DOM_AttributeListHandle* list);
RZ_Status_t RZ_DOM_ElementNode_getAttributeHandleByName(const RZ_DOM_Node_t* node, const RZ_String_t* name,
                                                        RZ_DOM_AttributeHandle* attribute);
RZ_Status_t RZ_DOM_ElementNode_getAttributeHandleByToken(const RZ_DOM_Node_t* element, RZ_Uint16 token,
                                                         RZ_DOM_AttributeHandle* attribute);
RZ_Status_t RZ_DOM_ElementNode_getAttributeValueByName(const RZ_DOM_Node_t* element, const RZ_String_t* name,
                                                       RZ_String_t* value);
RZ_Status_t RZ_DOM_ElementNode_getAttributeValueByToken(const RZ_DOM_Node_t* element, RZ_Uint16 token,
                                                        RZ_String_t* value);
RZ_Status_t RZ_DOM_ElementNode_getElementIteratorByTagToken(const RZ_DOM_Node_t* element, RZ_Uint16 token,
                                                            RZ_DOM_NodeIterator* iterator);
RZ_Status_t RZ_DOM_ElementNode_getElementIteratorByTagName(const RZ_DOM_Node_t* element, const RZ_String_t* name,
                                                           RZ_DOM_NodeIterator* iterator);

// ---- Attribute lists and attributes ----

RZ_DOM_AttributeListHandle* RZ_DOM_AttributeListHandle_New();
RZ_Status_t RZ_DOM_AttributeListHandle_Delete(RZ_DOM_AttributeListHandle* handle);
RZ_Status_t RZ_DOM_AttributeListHandle_Initialize(RZ_DOM_AttributeListHandle* handle);
// 194 with the attribute handle on the next attribute, 195 when none is left.
RZ_Status_t RZ_DOM_AttributeListHandle_getNextAttribute(RZ_DOM_AttributeListHandle* list,
                                                        RZ_DOM_AttributeHandle* attribute);

RZ_DOM_AttributeHandle* RZ_DOM_AttributeHandle_New();
RZ_Status_t RZ_DOM_AttributeHandle_Delete(RZ_DOM_AttributeHandle* handle);
RZ_Status_t RZ_DOM_AttributeHandle_initWithNode(RZ_DOM_AttributeHandle* handle, RZ_TinyDom_ParseState_t* parseState,
                                                RZ_DOM_Node_t* attributeListNode);
RZ_Status_t RZ_DOM_AttributeHandle_initWithOffset(RZ_DOM_AttributeHandle* handle, RZ_TinyDom_ParseState_t* parseState,
                                                  RZ_Uint16 offset);
// Editing: a new attribute-list node with the start token, among the
// element's attribute lists, and the handle on it.
RZ_Status_t RZ_DOM_AttributeHandle_initWithStartToken(RZ_DOM_AttributeHandle* handle, RZ_DOM_Node_t* element,
                                                      RZ_Uint16 token);
// Editing: appends a part (not a token: 0) to the attribute.
RZ_Status_t RZ_DOM_AttributeHandle_addVal(RZ_DOM_AttributeHandle* handle, const RZ_DOM_AttrVal_t* value);
RZ_Uint32 RZ_DOM_AttributeHandle_getEncoding(const RZ_DOM_AttributeHandle* handle);
// The fully qualified attribute-start token.
RZ_Uint32 RZ_DOM_AttributeHandle_getToken(const RZ_DOM_AttributeHandle* handle);
// The literal name, else the token's dictionary name (which may carry a
// value prefix after "="); 189 when neither.
RZ_Status_t RZ_DOM_AttributeHandle_getNameWithPrefix(const RZ_DOM_AttributeHandle* handle, RZ_String_t* name);
// The name before any "=".
RZ_Status_t RZ_DOM_AttributeHandle_getName(const RZ_DOM_AttributeHandle* handle, RZ_String_t* name);
// The text after the first "=" of the name (owned); 191 when there is none.
RZ_Status_t RZ_DOM_AttributeHandle_getValuePrefix(const RZ_DOM_AttributeHandle* handle, RZ_String_t* prefix);
RZ_Status_t RZ_DOM_AttributeHandle_getNextVal(RZ_DOM_AttributeHandle* handle, RZ_DOM_AttrVal_t* value);
// The prefix and every part as one string (owned) in the document's
// encoding; 189 for a part without a string form, what was put together
// before it kept.
RZ_Status_t RZ_DOM_AttributeHandle_getValue(RZ_DOM_AttributeHandle* handle, RZ_String_t* value);

// ---- Attribute values ----

RZ_DOM_AttrVal_t* RZ_DOM_AttrVal_New();
RZ_Status_t RZ_DOM_AttrVal_Delete(RZ_DOM_AttrVal_t* value);
RZ_Status_t RZ_DOM_AttrVal_initFromString(RZ_DOM_AttrVal_t* value, const RZ_String_t* string);
RZ_Status_t RZ_DOM_AttrVal_initFromEntity(RZ_DOM_AttrVal_t* value, RZ_Uint32 code);
RZ_Status_t RZ_DOM_AttrVal_initFromToken(RZ_DOM_AttrVal_t* value, RZ_Uint16 token);
RZ_Status_t RZ_DOM_AttrVal_initFromOpaque(RZ_DOM_AttrVal_t* value, RZ_Uint32 length, RZ_Uint8* data);
RZ_Status_t RZ_DOM_AttrVal_initFromExtension(RZ_DOM_AttrVal_t* value, RZ_Uint32 token, const RZ_String_t* string);
RZ_Status_t RZ_DOM_AttrVal_initFromExtensionInt(RZ_DOM_AttrVal_t* value, RZ_Uint32 token, RZ_Uint32 integer);
RZ_Status_t RZ_DOM_AttrVal_setType(RZ_DOM_AttrVal_t* value, RZ_Uint32 type);
RZ_Uint32 RZ_DOM_AttrVal_getType(const RZ_DOM_AttrVal_t* value);
RZ_Status_t RZ_DOM_AttrVal_toString(const RZ_DOM_AttrVal_t* value, RZ_String_t* out, RZ_Uint32 encoding);
RZ_Uint16 RZ_DOM_AttrVal_getToken(const RZ_DOM_AttrVal_t* value);
RZ_Uint32 RZ_DOM_AttrVal_getEntity(const RZ_DOM_AttrVal_t* value);
RZ_Status_t RZ_DOM_AttrVal_getExtensionToken(const RZ_DOM_AttrVal_t* value, RZ_Uint16* token);
RZ_Status_t RZ_DOM_AttrVal_getExtension(const RZ_DOM_AttrVal_t* value, RZ_String_t* string);
RZ_Status_t RZ_DOM_AttrVal_getExtensionInt(const RZ_DOM_AttrVal_t* value, RZ_Uint32* integer);
RZ_Uint8* RZ_DOM_AttrVal_getOpaque(const RZ_DOM_AttrVal_t* value, RZ_Uint32* length);

// ---- Text ----

RZ_Status_t RZ_DOM_TextNode_getTextItemIterator(const RZ_DOM_Node_t* textNode, RZ_DOM_TextItemIterator* iterator);
RZ_DOM_TextItemIterator* RZ_DOM_TextItemIterator_New();
RZ_Status_t RZ_DOM_TextItemIterator_Delete(RZ_DOM_TextItemIterator* iterator);
RZ_Status_t RZ_DOM_TextItemIterator_getNextTextItem(RZ_DOM_TextItemIterator* iterator, RZ_DOM_TextItem* item);
// The whole text as one string (owned) in the document's encoding.
RZ_Status_t RZ_DOM_TextNode_getValue(const RZ_DOM_Node_t* textNode, RZ_String_t* value);
RZ_DOM_TextItem* RZ_DOM_TextItem_New();
RZ_Status_t RZ_DOM_TextItem_Delete(RZ_DOM_TextItem* item);
RZ_Status_t RZ_DOM_TextItem_initFromString(RZ_DOM_TextItem* item, const RZ_String_t* string);
RZ_Status_t RZ_DOM_TextItem_initFromEntity(RZ_DOM_TextItem* item, RZ_Uint32 code);
RZ_Status_t RZ_DOM_TextItem_initFromOpaque(RZ_DOM_TextItem* item, RZ_Uint32 length, RZ_Uint8* data);
RZ_Status_t RZ_DOM_TextItem_initFromExtension(RZ_DOM_TextItem* item, RZ_Uint32 token, const RZ_String_t* string);
RZ_Status_t RZ_DOM_TextItem_initFromExtensionInt(RZ_DOM_TextItem* item, RZ_Uint32 token, RZ_Uint32 integer);
RZ_Status_t RZ_DOM_TextItem_setType(RZ_DOM_TextItem* item, RZ_Uint32 type);
RZ_Uint32 RZ_DOM_TextItem_getType(const RZ_DOM_TextItem* item);
RZ_Status_t RZ_DOM_TextItem_toString(const RZ_DOM_TextItem* item, RZ_String_t* out, RZ_Uint32 encoding);
// A copy of a string item's string; 15 for other items.
RZ_Status_t RZ_DOM_TextItem_getString(const RZ_DOM_TextItem* item, RZ_String_t* out);
RZ_Uint32 RZ_DOM_TextItem_getEntity(const RZ_DOM_TextItem* item);
RZ_Status_t RZ_DOM_TextItem_getExtensionToken(const RZ_DOM_TextItem* item, RZ_Uint16* token);
RZ_Status_t RZ_DOM_TextItem_getExtension(const RZ_DOM_TextItem* item, RZ_String_t* string);
RZ_Status_t RZ_DOM_TextItem_getExtensionInt(const RZ_DOM_TextItem* item, RZ_Uint32* integer);
RZ_Uint8* RZ_DOM_TextItem_getOpaque(const RZ_DOM_TextItem* item, RZ_Uint32* length);

// ---- Processing instructions (190 for another node) ----

RZ_Status_t RZ_DOM_ProcessingInstructionNode_getHandle(const RZ_DOM_Node_t* node, RZ_DOM_AttributeHandle* handle);
RZ_Status_t RZ_DOM_ProcessingInstructionNode_getTarget(const RZ_DOM_Node_t* node, RZ_String_t* target);
RZ_Uint32 RZ_DOM_ProcessingInstructionNode_getTargetToken(const RZ_DOM_Node_t* node);
RZ_Status_t RZ_DOM_ProcessingInstructionNode_getData(const RZ_DOM_Node_t* node, RZ_String_t* data);

// ---- The visitor: a depth-first walk confined to a root ----

struct RZ_cXML_DOM_DOMVisitor {
    RZ_Object_Core_t core;
    RZ_DOM_Node_t* root;
    RZ_DOM_Node_t* current;  // the last node returned, null before the first
    bool finished;           // the walk is over and stays over
};
extern const RZ_Object_DynamicClass_t RZ_cXML_DOM_DOMVisitor_Class;

RZ_cXML_DOM_DOMVisitor* RZ_cXML_DOM_DOMVisitor_New(RZ_DOM_Node_t* root);
void RZ_cXML_DOM_DOMVisitor_Initialize(RZ_cXML_DOM_DOMVisitor* visitor, RZ_DOM_Node_t* root);
RZ_DOM_Node_t* RZ_cXML_DOM_DOMVisitor_GetRoot(const RZ_cXML_DOM_DOMVisitor* visitor);
void RZ_cXML_DOM_DOMVisitor_Reset(RZ_cXML_DOM_DOMVisitor* visitor);
// The next node of the pre-order walk whose type is in the mask; null at the
// end.
RZ_DOM_Node_t* RZ_cXML_DOM_DOMVisitor_Next(RZ_cXML_DOM_DOMVisitor* visitor, RZ_Uint8 mask);
// The next child of the root whose type is in the mask.
RZ_DOM_Node_t* RZ_cXML_DOM_DOMVisitor_NextChild(RZ_cXML_DOM_DOMVisitor* visitor, RZ_Uint8 mask);
