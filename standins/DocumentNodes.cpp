/*
 * Implements a content handler made of child handlers, kept in a map by key. The composite owns
 * its children: attaching under a used key replaces the old child, and destruction deletes them
 * all. Its own box tree is built on demand through the class record and cached, and the children's
 * trees are detached before that tree is deleted. Suspend, resume and focus changes are passed to
 * the children in key order, and the class record at the end ties these functions to the node and
 * handler slots.
 */
#include "DocumentNodes.h"

#include <cstring>
#include <vector>

#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_adt_map.h"
#include "rz_lmgr_root.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"
#include "rzx_url_utils.h"

namespace {

const RZ_HED_DocumentNode_Class_t* NodeClass(RZ_HED_DocumentNode_t* node) {
    return RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node);
}

// Like the other forwarders here, fits a document node function to a slot of a class record and
// adds nothing of its own.
RZ_Status_t Cancel(RZ_HED_DocumentNode_t* node, RZ_Int32 type) { return RZ_HED_DocumentNode_Cancel(node, type); }
RZ_Status_t AttachChild(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t* child, RZ_Status_t status,
                        RZ_HED_UrlResponse_t* response, RZ_Word data) {
    return RZ_HED_DocumentNode_AttachChild(node, child, status, response, data);
}
RZ_Bool HandleEvent(RZ_HED_DocumentNode_t* node, RZ_LMgr_Box_t* box, void* event, RZ_Word context) {
    return RZ_HED_DocumentNode_HandleEvent(node, box, event, context);
}
RZ_Status_t HandleError(RZ_HED_DocumentNode_t* node, RZ_HED_UrlRequest_t* request, RZ_Uint16 errorClass,
                        RZ_Uint32 errorCode) {
    return RZ_HED_DocumentNode_HandleError(node, request, errorClass, errorCode);
}
RZ_Status_t Nothing(RZ_HED_DocumentNode_t*) { return RZ_STAT_SUCCESS; }

RZ_Text_Abstract_t* NoText(RZ_HED_ContentHandler_t*) { return nullptr; }
// The composite has no box tree of its own making, so a derived class has to supply this slot;
// otherwise GetBoxTree fails with this status.
RZ_Status_t NoBoxTree(RZ_HED_ContentHandler_t*, RZ_LMgr_Box_t** boxTree) {
    *boxTree = nullptr;
    return RZ_STAT_FAILURE;
}

}  // namespace

namespace {

// Deletes a box tree, resetting the root box above it first.
void DeleteBoxTree(RZ_LMgr_Box_t* tree) {
    // A null tree is accepted, so callers need not test for it. A parent that is not a root box is
    // left untouched.
    if (!tree) return;
    if (tree->parent && RZ_Object_IsInstanceOf(tree->parent, &RZ_LMgr_RootBox_Class))
        RZ_LMgr_RootBox_Reset(reinterpret_cast<RZ_LMgr_RootBox_t*>(tree->parent));
    RZ_Object_Delete(tree);
}

}  // namespace

// ---- The composite content handler ----

namespace {

// Mirrors the bytes of one map element, the key followed by the child pointer. It has to match the
// two sizes given to RZ_ADT_ResizableMap_New in AttachChild.
struct ChildEntry {
    RZ_Word key;
    RZ_HED_ContentHandler_t* child;
};

// The children in key order.
std::vector<ChildEntry> Children(RZ_HED_CompositeContentHandler_t* handler) {
    // The result is a copy, so a loop over it does not depend on the map staying unchanged. Before
    // the first attach there is no map and the list is empty.
    std::vector<ChildEntry> out;
    if (!handler->children) return out;
    RZ_ADT_DynamicVector_t* vector = handler->children->vector;
    const RZ_Uint16 n = RZ_ADT_Vector_GetSize(vector);
    for (RZ_Uint16 i = 0; i < n; ++i) {
        ChildEntry entry{};
        std::memcpy(&entry, RZ_ADT_Vector_ElementAt(vector, i), sizeof entry);
        out.push_back(entry);
    }
    return out;
}

}  // namespace

RZ_Status_t RZ_HED_CompositeContentHandler_Construct(RZ_Object_t* object, va_list* args) {
    return RZ_HED_ContentHandler_Construct(object, args);
}

void RZ_HED_CompositeContentHandler_Destruct(RZ_Object_t* object) {
    auto* handler = reinterpret_cast<RZ_HED_CompositeContentHandler_t*>(object);
    // The order matters: each child still points to its own box tree, so these are taken out
    // before the tree around them is deleted, and the children themselves go last.
    RZ_HED_CompositeContentHandler_DetachChildBoxTrees(handler);
    DeleteBoxTree(handler->super.boxTree);
    handler->super.boxTree = nullptr;
    for (const ChildEntry& entry : Children(handler)) RZ_Object_Delete(entry.child);
    if (handler->children) RZ_Object_Delete(handler->children);
    handler->children = nullptr;
}

// Puts the child under the key and takes ownership of it on success. The map is made at the first
// attach.
RZ_Status_t RZ_HED_CompositeContentHandler_AttachChild(RZ_HED_CompositeContentHandler_t* handler,
                                                       RZ_HED_ContentHandler_t* child, RZ_Word key) {
    if (!handler->children) {
        handler->children = RZ_ADT_ResizableMap_New(sizeof(RZ_Word), sizeof(RZ_HED_ContentHandler_t*), 1, 1);
        if (!handler->children) return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_HED_ContentHandler_t* old = nullptr;
    // A different child under the same key is deleted, its box tree leaving the layout first.
    // Attaching the same child again must not delete it, hence the comparison.
    if (RZ_ADT_Map_Get(handler->children, &key, &old) == RZ_STAT_SUCCESS && old && old != child) {
        if (old->boxTree) RZ_LMgr_Box_Detach(old->boxTree);
        RZ_Object_Delete(old);
    }
    if (RZ_ADT_Map_Set(handler->children, &key, &child) != RZ_STAT_SUCCESS) return RZ_STAT_OUT_OF_MEMORY;
    child->super.parent = &handler->super.super;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HED_CompositeContentHandler_AttachChildSlot(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t* child,
                                                           RZ_Status_t, RZ_HED_UrlResponse_t* response,
                                                           RZ_Word key) {
    auto* handler = reinterpret_cast<RZ_HED_CompositeContentHandler_t*>(node);
    const RZ_Status_t status =
        RZ_HED_CompositeContentHandler_AttachChild(handler, reinterpret_cast<RZ_HED_ContentHandler_t*>(child), key);
    if (status != RZ_STAT_SUCCESS) return status;
    // The child is initialized only after the attach, so it already has its parent. If this fails,
    // the status is returned but the child stays attached.
    return NodeClass(child)->initialize(child, response);
}

RZ_Status_t RZ_HED_CompositeContentHandler_DetachChildBoxTrees(RZ_HED_CompositeContentHandler_t* handler) {
    for (const ChildEntry& entry : Children(handler))
        if (entry.child->boxTree) RZ_LMgr_Box_Detach(entry.child->boxTree);
    return RZ_STAT_SUCCESS;
}

// Returns the cached tree, which remains the handler's. With the rebuild mark set, the old tree is
// deleted and a new one made; the next call then finds the mark at 0 and returns the same tree.
RZ_Status_t RZ_HED_CompositeContentHandler_GetBoxTree(RZ_HED_DocumentNode_t* node, RZ_LMgr_Box_t** boxTree) {
    auto* handler = reinterpret_cast<RZ_HED_CompositeContentHandler_t*>(node);
    *boxTree = nullptr;
    if (handler->rebuildBoxTree && handler->super.boxTree) {
        RZ_HED_CompositeContentHandler_DetachChildBoxTrees(handler);
        DeleteBoxTree(handler->super.boxTree);
        handler->super.boxTree = nullptr;
    }
    if (!handler->super.boxTree) {
        RZ_LMgr_Box_t* tree = nullptr;
        const RZ_Status_t status =
            RZ_ClassOf<RZ_HED_ContentHandler_Class_t>(handler)->createBoxTree(&handler->super, &tree);
        // On failure the cached tree stays null and a set rebuild mark stays set, so the next call
        // tries again.
        if (status != RZ_STAT_SUCCESS) return status;
        handler->super.boxTree = tree;
    }
    handler->rebuildBoxTree = 0;
    *boxTree = handler->super.boxTree;
    return RZ_STAT_SUCCESS;
}

// A failing child does not stop the others from being suspended. The last failure wins: success,
// failure A, failure B gives B.
RZ_Status_t RZ_HED_CompositeContentHandler_SuspendChildren(RZ_HED_CompositeContentHandler_t* handler) {
    RZ_Status_t result = RZ_STAT_SUCCESS;
    for (const ChildEntry& entry : Children(handler)) {
        const RZ_Status_t status = NodeClass(&entry.child->super)->suspend(&entry.child->super);
        if (status != RZ_STAT_SUCCESS) result = status;
    }
    return result;
}

RZ_Status_t RZ_HED_CompositeContentHandler_ResumeChildren(RZ_HED_DocumentNode_t* node) {
    auto* handler = reinterpret_cast<RZ_HED_CompositeContentHandler_t*>(node);
    // Unlike suspending, the children's results are ignored here and success is returned.
    for (const ChildEntry& entry : Children(handler)) NodeClass(&entry.child->super)->resume(&entry.child->super);
    return RZ_STAT_SUCCESS;
}

namespace {

// Common part of gaining and losing focus: the children hear of it first, then blinking is
// switched in the root box. Without a box tree, or with one that has no root box, only the
// children are told.
RZ_Status_t SetBlink(RZ_HED_ContentHandler_t* handler, bool gain) {
    auto* composite = reinterpret_cast<RZ_HED_CompositeContentHandler_t*>(handler);
    for (const ChildEntry& entry : Children(composite)) {
        const auto* cls = RZ_ClassOf<RZ_HED_ContentHandler_Class_t>(entry.child);
        (gain ? cls->gainFocus : cls->loseFocus)(entry.child);
    }
    if (handler->boxTree)
        if (RZ_LMgr_RootBox_t* root = RZ_LMgr_Box_GetRootBox(handler->boxTree)) root->blinkEnabled = gain ? 1 : 0;
    return RZ_STAT_SUCCESS;
}

}  // namespace

RZ_Status_t RZ_HED_CompositeContentHandler_LoseFocus(RZ_HED_ContentHandler_t* handler) {
    return SetBlink(handler, false);
}

RZ_Status_t RZ_HED_CompositeContentHandler_GainFocus(RZ_HED_ContentHandler_t* handler) {
    return SetBlink(handler, true);
}

// Gives null for a missing map, an unknown key or a null entry alike. The child stays owned by the
// composite.
RZ_HED_DocumentNode_t* RZ_HED_CompositeNode_LookupChild(RZ_HED_CompositeContentHandler_t* handler, RZ_Word key) {
    if (!handler->children) return nullptr;
    RZ_HED_ContentHandler_t* child = nullptr;
    if (RZ_ADT_Map_Get(handler->children, &key, &child) != RZ_STAT_SUCCESS) return nullptr;
    return child ? &child->super : nullptr;
}

RZ_Uint32 RZ_HED_CompositeContentHandler_ChildCount(RZ_HED_CompositeContentHandler_t* handler) {
    return static_cast<RZ_Uint32>(Children(handler).size());
}

namespace {

// Adapts the node slot's signature to SuspendChildren; the node must be a composite.
RZ_Status_t CompositeSuspend(RZ_HED_DocumentNode_t* node) {
    return RZ_HED_CompositeContentHandler_SuspendChildren(reinterpret_cast<RZ_HED_CompositeContentHandler_t*>(node));
}

}  // namespace

// The entries are matched by position, so their order has to follow the class structures from the
// base outwards.
const RZ_HED_CompositeContentHandler_Class_t RZ_HED_CompositeContentHandler_Class = {
    {{{{{RZ_Class(&RZ_HED_ContentHandler_Class), RZ_Object_Core_QuerySecondary}, nullptr},
       sizeof(RZ_HED_CompositeContentHandler_t),
       RZ_HED_CompositeContentHandler_Construct,
       RZ_HED_CompositeContentHandler_Destruct},
      Cancel,
      RZ_HED_CompositeContentHandler_AttachChildSlot,
      RZ_HED_DocumentNode_Initialize,
      RZ_HED_DocumentNode_NodeChanged,
      RZ_HED_CompositeContentHandler_GetBoxTree,
      HandleEvent,
      HandleError,
      CompositeSuspend,
      RZ_HED_CompositeContentHandler_ResumeChildren,
      Nothing,
      Nothing},
     RZ_HED_CompositeContentHandler_LoseFocus,
     RZ_HED_CompositeContentHandler_GainFocus,
     NoText,
     RZ_HED_ContentHandler_GetUrl,
     RZ_HED_ContentHandler_ResolveUrl,
     RZ_HED_ContentHandler_CreateHistoryEntry,
     RZ_HED_ContentHandler_CloneHistoryEntry,
     RZ_HED_ContentHandler_CreateHistoryResponse,
     NoBoxTree,
     RZ_HED_ContentHandler_HandleRequest,
     RZ_HED_ContentHandler_SupportsFeature}};

