// What the DOM's two halves share: the way from a node to its tree, parse
// state and document.
#pragma once

#include "rz_dom.h"

namespace rz_dom {

inline RZ_TinyTree_t* TreeOf(const RZ_DOM_Node_t* node) { return RZ_TinyTree_Node_findTree(node); }
inline RZ_TinyDom_ParseState_t* StateOf(const RZ_TinyTree_t* tree) { return RZ_TinyDom_getParseState(tree); }
inline RZ_WBXML_Document_t* DocumentOf(const RZ_TinyTree_t* tree) { return StateOf(tree)->tree->document; }
inline RZ_Uint32 EncodingOf(const RZ_TinyTree_t* tree) { return DocumentOf(tree)->charset; }
inline RZ_Uint16 KindOf(const RZ_DOM_Node_t* node) { return RZ_TinyDom_Node_getType(node); }
inline bool IsAttributeList(const RZ_DOM_Node_t* node) { return KindOf(node) == RZ_TINYTREE_TYPE_ATTRIBUTE_LIST; }

// The first attribute-list child of an element or processing instruction.
RZ_DOM_Node_t* FirstAttributeList(const RZ_TinyTree_t* tree, const RZ_DOM_Node_t* node);

}  // namespace rz_dom
