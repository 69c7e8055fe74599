// The tiny DOM encoder and tree editing. A tiny tree can be built or
// extended without a source document: each new node gets a small WBXML
// fragment of its own, written twice (sizing, then output) with the
// document's writer into fresh space of the tree's extensible buffer, and
// the node points at it, so that the readers read new and parsed nodes
// alike. Every fragment but the document header ends with END. New nodes
// are unlinked: the caller links them into the tree.
#pragma once

#include "rz_tinydom.h"

// ---- Fragments (in the document's charset) ----

// One value record: a string as text, an extension, an entity, opaque data
// or an attribute-value token. 0 for an unknown kind or extension token.
RZ_Status_t RZ_TinyDom2Wbxml_writeValue(RZ_WBXML_Writer_t* writer, const RZ_TinyDom_AttrVal_t* value,
                                        RZ_Uint32 encoding);
// The start token, the value unless it is that same token, END; 15 for a
// literal token or a missing writer or value.
RZ_Status_t RZ_TinyDom2Wbxml_writeAttributeByToken(RZ_WBXML_Writer_t* writer, RZ_Uint16 pageToken,
                                                   const RZ_TinyDom_AttrVal_t* value, RZ_Uint32 encoding);
RZ_Status_t RZ_TinyDom2Wbxml_writeAttributeByName(RZ_WBXML_Writer_t* writer, const RZ_String_t* name,
                                                  const RZ_TinyDom_AttrVal_t* value, RZ_Uint32 encoding);
RZ_Status_t RZ_TinyDom2Wbxml_writeTagByToken(RZ_WBXML_Writer_t* writer, RZ_Uint16 pageToken);
RZ_Status_t RZ_TinyDom2Wbxml_writeTagByName(RZ_WBXML_Writer_t* writer, const RZ_String_t* name, RZ_Uint32 encoding);
RZ_Status_t RZ_TinyDom2Wbxml_writeText(RZ_WBXML_Writer_t* writer, const RZ_TinyDom_AttrVal_t* value,
                                       RZ_Uint32 encoding);

// ---- Editing ----

// A new document of the record's public id (or, when 0, its document type)
// and charset: the tree over an empty buffer, its root over the header
// fragment. False when no dictionary answers.
bool RZ_TinyDom_createDocument(RZ_TinyDom_Tree_t* treeRecord, RZ_TinyDom_ParseState_t* parseState,
                               RZ_WBXML_Document_t* document, RZ_WBXML_Parser_t* parser, RZ_WBXML_Writer_t* writer,
                               RZ_Uint16 nodeCount, bool useStringTable);
// Unlinked nodes over new fragments; null on failure.
RZ_TinyTree_Node_t* RZ_TinyDom_createTagNode(RZ_TinyDom_Tree_t* treeRecord, RZ_Uint16 pageToken);
RZ_TinyTree_Node_t* RZ_TinyDom_createTagNodeByName(RZ_TinyDom_Tree_t* treeRecord, const RZ_String_t* name);
RZ_TinyTree_Node_t* RZ_TinyDom_createAttributeNode(RZ_TinyDom_Tree_t* treeRecord, RZ_Uint16 pageToken,
                                                   const RZ_TinyDom_AttrVal_t* value);
RZ_TinyTree_Node_t* RZ_TinyDom_createAttributeNodeByName(RZ_TinyDom_Tree_t* treeRecord, const RZ_String_t* name,
                                                         const RZ_TinyDom_AttrVal_t* value);
RZ_TinyTree_Node_t* RZ_TinyDom_createTextNode(RZ_TinyDom_Tree_t* treeRecord, const RZ_TinyDom_AttrVal_t* value);
// A new attribute-list node holding one attribute start without a value;
// the handle stands at that attribute.
RZ_Status_t RZ_TinyDom_addAttribute(RZ_TinyDom_Handle_t* handle, RZ_TinyTree_Node_t** node,
                                    RZ_TinyDom_ParseState_t* parseState, RZ_Uint16 pageToken);
// Appends a value part (not a token) to the attribute the handle reads: the
// node's bytes up to the end of the attribute's values, the value and END
// are written anew and the node points at them; the handle then stands at
// the new part. 0 when the attribute is not the last of its node.
RZ_Status_t RZ_TinyDom_appendAttributeValue(RZ_TinyDom_Handle_t* handle, RZ_TinyTree_Node_t* attributeNode,
                                            const RZ_TinyDom_AttrVal_t* value);
// The same for a content item of a text node.
RZ_Status_t RZ_TinyDom_appendTextItem(RZ_TinyTree_t* tree, RZ_TinyDom_Tree_t* treeRecord,
                                      RZ_TinyTree_Node_t* textNode, const RZ_TinyDom_AttrVal_t* value,
                                      RZ_Uint32 encoding);
// Moves the bytes from the handle's position up to and including the next
// END back by count bytes.
RZ_Status_t RZ_TinyDom_removeBytesBefore(RZ_TinyDom_Handle_t* handle, RZ_Uint16 count);
