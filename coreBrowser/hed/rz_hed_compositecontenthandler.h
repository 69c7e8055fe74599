// The composite content handler: the content handler of a page that keeps
// the handlers of its embedded resources (images, scripts) as child nodes
// under the client data of their loads, and tells them of every life-cycle
// step before it acts itself. The XHTML and WML 1.x handlers derive from it.
#pragma once

#include "rz_system_timer_ujx.h"
#include "rz_hed_contenthandler.h"

struct RZ_HED_CompositeContentHandler_t {
    RZ_HED_ContentHandler_t super;
    RZ_HED_CompositeNode_t composite;  // the children, by the client data of their loads
    RZ_Uint8 rebuildBoxTree;           // the next GetBoxTree builds the tree anew
};
struct RZ_HED_CompositeContentHandler_Class_t {
    RZ_HED_ContentHandler_Class_t handler;
};
extern const RZ_HED_CompositeContentHandler_Class_t RZ_HED_CompositeContentHandler_Class;
// Its composite part: AddChild refuses a handler that is not embeddable (15).
extern const RZ_HED_CompositeNode_Class_t RZ_HED_CompositeContentHandler_CompositeNode_Class;

RZ_Status_t RZ_HED_CompositeContentHandler_AddChild(RZ_HED_CompositeNode_t* composite, RZ_HED_DocumentNode_t* child,
                                                    RZ_Word key);
// Stores the child under the client data and initializes it with the
// response (null for a failed load): 1 or the child's status; 10; 11 for
// every other failure (the child is then not stored).
RZ_Status_t RZ_HED_CompositeContentHandler_AttachChild(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t* child,
                                                       RZ_Status_t loadStatus, RZ_HED_UrlResponse_t* response,
                                                       RZ_Word clientData);
// Takes every child's box tree out of its parent box (the children keep
// them): 1, 10 or 11.
RZ_Status_t RZ_HED_CompositeContentHandler_DetachChildBoxTrees(RZ_HED_CompositeContentHandler_t* handler);
// The children first, then the handler's own step.
RZ_Status_t RZ_HED_CompositeContentHandler_CancelChildren(RZ_HED_DocumentNode_t* node, RZ_Int32 cancelType);
RZ_Status_t RZ_HED_CompositeContentHandler_SuspendChildren(RZ_HED_DocumentNode_t* node);
RZ_Status_t RZ_HED_CompositeContentHandler_ResumeChildren(RZ_HED_DocumentNode_t* node);
RZ_Status_t RZ_HED_CompositeContentHandler_NotifyChildrenLoaded(RZ_HED_DocumentNode_t* node);
RZ_Status_t RZ_HED_CompositeContentHandler_ChildrenLoseFocus(RZ_HED_ContentHandler_t* handler);
RZ_Status_t RZ_HED_CompositeContentHandler_ChildrenGainFocus(RZ_HED_ContentHandler_t* handler);
// A stale tree (rebuildBoxTree) is dropped, the children's trees kept, and
// the options list reset; then the content-handler GetBoxTree.
RZ_Status_t RZ_HED_CompositeContentHandler_GetBoxTree(RZ_HED_DocumentNode_t* node, RZ_LMgr_Box_t** boxTree);
