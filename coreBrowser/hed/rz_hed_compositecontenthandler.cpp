/*
 * Forwards the life-cycle and focus calls of a page's handler to its embedded children, then runs
 * the inherited step on the page itself. ForEachChild does the walking for all of them; when it
 * cannot get the children, the page's own step is skipped and the error returned. Children come in
 * through AttachChild, which stores them by way of the class's addChild entry and so through the
 * check in AddChild. The children's box trees hang inside the page's tree but belong to the
 * children, which is why GetBoxTree takes them out before it drops a stale page tree.
 */
#include "rz_hed_compositecontenthandler.h"

#include <cstddef>

#include "rz_lmgr_box.h"

namespace {

// Works for node and content handler pointers because those base structures lie at the start of
// the object. A pointer to the composite part lies further in and must not be passed.
RZ_HED_CompositeContentHandler_t* Of(void* node) { return static_cast<RZ_HED_CompositeContentHandler_t*>(node); }

const RZ_HED_DocumentNode_Class_t* NodeClass(RZ_HED_DocumentNode_t* node) {
    return RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node);
}

// The output is cleared before the failure is returned, so a caller that ignores the status still
// reads null.
RZ_Status_t NoBoxTree(RZ_HED_ContentHandler_t*, RZ_LMgr_Box_t** boxTree) {
    *boxTree = nullptr;
    return RZ_STAT_FAILURE;
}
RZ_Text_Abstract_t* NoTitle(RZ_HED_ContentHandler_t*) { return nullptr; }

// Runs `each` on every child in the map's order: 1 (also without
// children), or 10 or 11 when the children cannot be walked.
template <class Each>
RZ_Status_t ForEachChild(RZ_HED_CompositeContentHandler_t* handler, Each each) {
    // The iterator belongs to this function once obtained and is deleted after the walk. The walk
    // stops at the first status other than success. What a child's own step returns is dropped by
    // the callbacks, so one failing child does not keep its siblings from being told.
    RZ_ADT_Iterator_t* iterator = nullptr;
    const RZ_Status_t got = RZ_HED_CompositeNode_GetChildren(&handler->composite.composite, &iterator);
    if (got == RZ_STAT_NOT_FOUND) return RZ_STAT_SUCCESS;
    if (got != RZ_STAT_SUCCESS) return got == RZ_STAT_OUT_OF_MEMORY ? got : RZ_STAT_UNEXPECTED_ERROR;
    RZ_HED_DocumentNode_t* child = nullptr;
    while (RZ_ADT_Iterator_GetNextElement(iterator, &child) == RZ_STAT_SUCCESS) each(child);
    RZ_Object_Delete(iterator);
    return RZ_STAT_SUCCESS;
}

const RZ_Object_Class_t* const kInterfaces[] = {RZ_Class(&RZ_HED_CompositeContentHandler_CompositeNode_Class),
                                                nullptr};

}  // namespace

// The offset ties this class to the place of the composite field inside the handler, so it must
// name that field. Its own AddChild in the last entry makes the embeddable check apply to callers
// that add through the class.
const RZ_HED_CompositeNode_Class_t RZ_HED_CompositeContentHandler_CompositeNode_Class = {
    {{{&RZ_HED_CompositeNode_Class.aggregate.secondary.core, RZ_Object_Core_QuerySecondary},
      offsetof(RZ_HED_CompositeContentHandler_t, composite)},
     nullptr,
     nullptr,
     nullptr},
    RZ_HED_CompositeContentHandler_AddChild};

// The entries are matched to the class structure by position, so their order must follow its
// fields. Initialize, NodeChanged, HandleEvent, HandleError and ProcessingComplete stay the plain
// document node's and are not forwarded to children here.
const RZ_HED_CompositeContentHandler_Class_t RZ_HED_CompositeContentHandler_Class = {
    {{{{{&RZ_HED_ContentHandler_Class.node.dynamic.base.core, RZ_Object_Core_QuerySecondary}, kInterfaces},
       sizeof(RZ_HED_CompositeContentHandler_t),
       RZ_HED_ContentHandler_Construct,
       nullptr},
      RZ_HED_CompositeContentHandler_CancelChildren,
      RZ_HED_CompositeContentHandler_AttachChild,
      RZ_HED_DocumentNode_Initialize,
      RZ_HED_DocumentNode_NodeChanged,
      RZ_HED_CompositeContentHandler_GetBoxTree,
      RZ_HED_DocumentNode_HandleEvent,
      RZ_HED_DocumentNode_HandleError,
      RZ_HED_CompositeContentHandler_SuspendChildren,
      RZ_HED_CompositeContentHandler_ResumeChildren,
      RZ_HED_CompositeContentHandler_NotifyChildrenLoaded,
      RZ_HED_DocumentNode_ProcessingComplete},
     RZ_HED_CompositeContentHandler_ChildrenLoseFocus,
     RZ_HED_CompositeContentHandler_ChildrenGainFocus,
     NoTitle,
     RZ_HED_ContentHandler_GetUrl,
     RZ_HED_ContentHandler_ResolveUrl,
     RZ_HED_ContentHandler_CreateHistoryEntry,
     RZ_HED_ContentHandler_CloneHistoryEntry,
     RZ_HED_ContentHandler_CreateHistoryResponse,
     NoBoxTree,
     RZ_HED_ContentHandler_HandleRequest,
     RZ_HED_ContentHandler_SupportsFeature}};

RZ_Status_t RZ_HED_CompositeContentHandler_AddChild(RZ_HED_CompositeNode_t* composite, RZ_HED_DocumentNode_t* child,
                                                    RZ_Word key) {
    // The class test must come first: the embeddable field exists only in content handlers, and
    // the cast is meaningless for other nodes.
    if (!RZ_Object_IsInstanceOf(child, &RZ_HED_ContentHandler_Class) ||
        !reinterpret_cast<RZ_HED_ContentHandler_t*>(child)->embeddable)
        return RZ_STAT_BAD_INPUT_PARAM;
    // A child already under the key (a placeholder before the image came)
    // goes: storing over it would leave it behind.
    RZ_HED_DocumentNode_t* old = RZ_HED_CompositeNode_LookupChild(composite, key);
    // Adding the same child again under its key must not delete it, hence the comparison.
    if (old && old != child) {
        auto* handler = reinterpret_cast<RZ_HED_ContentHandler_t*>(old);
        // The old child's box may still be linked into the page's tree, so it is taken out before
        // its owner is deleted.
        if (handler->boxTree) RZ_LMgr_Box_Detach(handler->boxTree);
        RZ_HED_CompositeNode_DeleteChild(composite, key);
    }
    // By now the key is free or already holds this very child.
    return RZ_HED_CompositeNode_AddChild(composite, child, key);
}

RZ_Status_t RZ_HED_CompositeContentHandler_AttachChild(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t* child,
                                                       RZ_Status_t loadStatus, RZ_HED_UrlResponse_t* response,
                                                       RZ_Word clientData) {
    RZ_HED_CompositeNode_t* composite = &Of(node)->composite;
    // Called through the class rather than directly, so a derived composite class can put in its
    // own rule. A refusal with 15 reaches the caller as 11.
    const RZ_Status_t added =
        RZ_ClassOf<RZ_HED_CompositeNode_Class_t>(composite)->addChild(composite, child, clientData);
    if (added != RZ_STAT_SUCCESS) return added == RZ_STAT_OUT_OF_MEMORY ? added : RZ_STAT_UNEXPECTED_ERROR;
    // The parent is set only after the child is stored, so a refused child is left as it was, and
    // before the inherited step, which can then already find the page from the child.
    child->parent = node;
    return RZ_HED_DocumentNode_AttachChild(node, child, loadStatus, response, clientData);
}

RZ_Status_t RZ_HED_CompositeContentHandler_DetachChildBoxTrees(RZ_HED_CompositeContentHandler_t* handler) {
    return ForEachChild(handler, [](RZ_HED_DocumentNode_t* child) {
        auto* content = reinterpret_cast<RZ_HED_ContentHandler_t*>(child);
        // Children without a tree, or whose tree hangs nowhere, are passed over. Only the link to
        // the parent box is cut; the child's boxTree pointer stays, so the tree can be used again.
        if (content->boxTree && content->boxTree->parent) RZ_LMgr_Box_Detach(content->boxTree);
    });
}

RZ_Status_t RZ_HED_CompositeContentHandler_CancelChildren(RZ_HED_DocumentNode_t* node, RZ_Int32 cancelType) {
    // The cancel type goes unchanged to each child through its own class, so a child that is
    // itself composite passes it further down.
    const RZ_Status_t status = ForEachChild(
        Of(node), [cancelType](RZ_HED_DocumentNode_t* child) { NodeClass(child)->cancel(child, cancelType); });
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_HED_DocumentNode_Cancel(node, cancelType);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HED_CompositeContentHandler_SuspendChildren(RZ_HED_DocumentNode_t* node) {
    const RZ_Status_t status =
        ForEachChild(Of(node), [](RZ_HED_DocumentNode_t* child) { NodeClass(child)->suspend(child); });
    if (status != RZ_STAT_SUCCESS) return status;
    // Reached only after a complete walk or when there are no children. The result of the page's
    // own step is not reported.
    RZ_HED_ContentHandler_Suspend(node);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HED_CompositeContentHandler_ResumeChildren(RZ_HED_DocumentNode_t* node) {
    const RZ_Status_t status =
        ForEachChild(Of(node), [](RZ_HED_DocumentNode_t* child) { NodeClass(child)->resume(child); });
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_HED_DocumentNode_Resume(node);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HED_CompositeContentHandler_NotifyChildrenLoaded(RZ_HED_DocumentNode_t* node) {
    const RZ_Status_t status =
        ForEachChild(Of(node), [](RZ_HED_DocumentNode_t* child) { NodeClass(child)->allLoadsComplete(child); });
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_HED_ContentHandler_AllLoadsComplete(node);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HED_CompositeContentHandler_ChildrenLoseFocus(RZ_HED_ContentHandler_t* handler) {
    const RZ_Status_t status = ForEachChild(Of(handler), [](RZ_HED_DocumentNode_t* child) {
        RZ_ClassOf<RZ_HED_ContentHandler_Class_t>(child)->loseFocus(reinterpret_cast<RZ_HED_ContentHandler_t*>(child));
    });
    if (status != RZ_STAT_SUCCESS) return status;
    // Unlike the suspend and resume steps, the focus steps return the status of the page's own
    // step.
    return RZ_HED_ContentHandler_LoseFocus(handler);
}

RZ_Status_t RZ_HED_CompositeContentHandler_ChildrenGainFocus(RZ_HED_ContentHandler_t* handler) {
    const RZ_Status_t status = ForEachChild(Of(handler), [](RZ_HED_DocumentNode_t* child) {
        RZ_ClassOf<RZ_HED_ContentHandler_Class_t>(child)->gainFocus(reinterpret_cast<RZ_HED_ContentHandler_t*>(child));
    });
    if (status != RZ_STAT_SUCCESS) return status;
    return RZ_HED_ContentHandler_GainFocus(handler);
}

RZ_Status_t RZ_HED_CompositeContentHandler_GetBoxTree(RZ_HED_DocumentNode_t* node, RZ_LMgr_Box_t** boxTree) {
    RZ_HED_CompositeContentHandler_t* handler = Of(node);
    *boxTree = nullptr;
    if (handler->rebuildBoxTree) {
        // The order matters: releasing the page's tree while the children's boxes are still linked
        // into it would take them along, although the children still point to them.
        RZ_HED_CompositeContentHandler_DetachChildBoxTrees(handler);
        RZ_HED_ContentHandler_ReleaseBoxTree(&handler->super);
        RZ_UJXOptionList_Open();
    }
    const RZ_Status_t status = RZ_HED_ContentHandler_GetBoxTree(node, boxTree);
    if (status != RZ_STAT_SUCCESS) return status;
    // Cleared only after success. If building fails, for example for lack of memory, the flag
    // stays 1 and the next call starts afresh again.
    handler->rebuildBoxTree = 0;
    return RZ_STAT_SUCCESS;
}
