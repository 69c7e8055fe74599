// Stand-in for the document layer's composite content handler (it comes
// later): it keeps the content handlers of embedded loads by their owner's
// key, and makes its box tree on demand and anew when marked.
#pragma once

#include "rz_hed_contenthandler.h"
#include "rz_hed_documentnode.h"
#include "rz_hed_history.h"
#include "rz_lmgr_container.h"
#include "rz_object.h"
#include "rz_text.h"

// ---- The composite content handler ----

// Children: a map from the owner's key (a machine word) to the child
// handler (owned), made on the first child.
struct RZ_ADT_Map_t;
struct RZ_HED_CompositeContentHandler_t {
    RZ_HED_ContentHandler_t super;
    RZ_ADT_Map_t* children;
    RZ_Uint8 rebuildBoxTree;  // the next get-box-tree builds anew
};
struct RZ_HED_CompositeContentHandler_Class_t {
    RZ_HED_ContentHandler_Class_t handler;
};
extern const RZ_HED_CompositeContentHandler_Class_t RZ_HED_CompositeContentHandler_Class;

RZ_Status_t RZ_HED_CompositeContentHandler_Construct(RZ_Object_t* object, va_list* args);
void RZ_HED_CompositeContentHandler_Destruct(RZ_Object_t* object);
// The attach-child slot: the child kept under the key, then initialized
// with the response.
RZ_Status_t RZ_HED_CompositeContentHandler_AttachChildSlot(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t* child,
                                                           RZ_Status_t loadStatus, RZ_HED_UrlResponse_t* response,
                                                           RZ_Word key);
// Adds the child under the key (replacing and deleting one there); 1 or 10.
RZ_Status_t RZ_HED_CompositeContentHandler_AttachChild(RZ_HED_CompositeContentHandler_t* handler,
                                                       RZ_HED_ContentHandler_t* child, RZ_Word key);
// The box trees of the children detached from their parents; 1.
RZ_Status_t RZ_HED_CompositeContentHandler_DetachChildBoxTrees(RZ_HED_CompositeContentHandler_t* handler);
// The get-box-tree slot: rebuilds when marked.
RZ_Status_t RZ_HED_CompositeContentHandler_GetBoxTree(RZ_HED_DocumentNode_t* node, RZ_LMgr_Box_t** boxTree);
// Suspends every child.
RZ_Status_t RZ_HED_CompositeContentHandler_SuspendChildren(RZ_HED_CompositeContentHandler_t* handler);
RZ_Status_t RZ_HED_CompositeContentHandler_ResumeChildren(RZ_HED_DocumentNode_t* node);
// Lose and gain focus: forwarded to the children, then the root box's
// blinking cleared or set.
RZ_Status_t RZ_HED_CompositeContentHandler_LoseFocus(RZ_HED_ContentHandler_t* handler);
RZ_Status_t RZ_HED_CompositeContentHandler_GainFocus(RZ_HED_ContentHandler_t* handler);
// The child stored under a key, null when none.
RZ_HED_DocumentNode_t* RZ_HED_CompositeNode_LookupChild(RZ_HED_CompositeContentHandler_t* handler, RZ_Word key);
RZ_Uint32 RZ_HED_CompositeContentHandler_ChildCount(RZ_HED_CompositeContentHandler_t* handler);

