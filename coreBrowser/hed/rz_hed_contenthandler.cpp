/*
 * Supplies the default behaviour of a document node that shows one loaded resource: the class
 * record fills the node slots and the content-handler slots, and a subclass overrides what it
 * needs. Two pieces of state run through the code, the associated history entry, from which the
 * request, response and base URL are read, and the cached box tree. The tree is made through the
 * createBoxTree slot when first asked for, dropped on suspension or destruction, and made again on
 * the next demand. Focus changes and redraws climb from that tree to the root box above it and do
 * nothing when there is none.
 */
#include "rz_hed_contenthandler.h"

#include <cstdarg>

#include "rz_image_media.h"
#include "rz_lmgr_root.h"
#include "rzx_mem_ujx.h"
#include "rzx_url_utils.h"

namespace {

// The root box right above the tree, or the one at its top; null when the
// top is no root box.
RZ_LMgr_RootBox_t* RootBoxOf(RZ_LMgr_Box_t* tree) {
    // A handler without a tree passes null here, so callers need no check of their own.
    if (!tree) return nullptr;
    RZ_LMgr_Box_t* top = tree;
    while (top->parent) top = reinterpret_cast<RZ_LMgr_Box_t*>(top->parent);
    // The climb may end at a plain box when the tree is not in a view yet. The instance test keeps
    // callers from using root box fields on such a box.
    return RZ_Object_IsInstanceOf(top, &RZ_LMgr_RootBox_Class) ? reinterpret_cast<RZ_LMgr_RootBox_t*>(top) : nullptr;
}

}  // namespace

// The superclass by the address of its core part: a constant, so that the
// record is complete before any start-up code of another library copies it.
constinit const RZ_HED_ContentHandler_Class_t RZ_HED_ContentHandler_Class = {
    {{{{&RZ_HED_DocumentNode_Class.dynamic.base.core, RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_HED_ContentHandler_t),
      RZ_HED_ContentHandler_Construct,
      RZ_HED_ContentHandler_Destruct},
     RZ_HED_DocumentNode_Cancel,
     RZ_HED_DocumentNode_AttachChild,
     RZ_HED_DocumentNode_Initialize,
     RZ_HED_DocumentNode_NodeChanged,
     RZ_HED_ContentHandler_GetBoxTree,
     RZ_HED_DocumentNode_HandleEvent,
     RZ_HED_DocumentNode_HandleError,
     RZ_HED_ContentHandler_Suspend,
     RZ_HED_DocumentNode_Resume,
     RZ_HED_ContentHandler_AllLoadsComplete,
     RZ_HED_DocumentNode_ProcessingComplete},
    RZ_HED_ContentHandler_LoseFocus,
    RZ_HED_ContentHandler_GainFocus,
    RZ_HED_ContentHandler_NoTitle,
    RZ_HED_ContentHandler_GetUrl,
    RZ_HED_ContentHandler_ResolveUrl,
    RZ_HED_ContentHandler_CreateHistoryEntry,
    RZ_HED_ContentHandler_CloneHistoryEntry,
    RZ_HED_ContentHandler_CreateHistoryResponse,
    RZ_HED_ContentHandler_NoBoxTree,
    RZ_HED_ContentHandler_HandleRequest,
    RZ_HED_ContentHandler_SupportsFeature};

// The failure status matters: GetBoxTree passes it on and stores nothing, so each later demand
// asks the slot again.
RZ_Status_t RZ_HED_ContentHandler_NoBoxTree(RZ_HED_ContentHandler_t*, RZ_LMgr_Box_t** boxTree) {
    *boxTree = nullptr;
    return RZ_STAT_FAILURE;
}

RZ_Text_Abstract_t* RZ_HED_ContentHandler_NoTitle(RZ_HED_ContentHandler_t*) { return nullptr; }

// Every construction sets the same refresh function, so repeating it changes nothing. The parent
// is read from the argument list by the node constructor, which leaves the list at the first
// subclass argument.
RZ_Status_t RZ_HED_ContentHandler_Construct(RZ_Object_t* object, va_list* args) {
    // The media images below this layer redraw their owner's box tree
    // through it when their picture changes.
    RZ_ImageCH_UJXMOImageDelegate_SetRefresh(RZ_HED_ContentHandler_RefreshBoxTree);
    return RZ_HED_DocumentNode_Construct(object, args);
}

// Both release steps cope with null, so a handler that never got a tree or an entry can be
// destroyed too.
void RZ_HED_ContentHandler_Destruct(RZ_Object_t* object) {
    auto* handler = reinterpret_cast<RZ_HED_ContentHandler_t*>(object);
    RZ_HED_ContentHandler_ReleaseBoxTree(handler);
    RZ_HED_ContentHandler_SetAssociatedHistoryEntry(handler, nullptr);
}

// Borrowed from the entry: the handler holds its reference on the entry, not on the request. A
// caller must not keep the result past a change of the associated entry.
RZ_HED_UrlRequest_t* RZ_HED_ContentHandler_GetUrlRequest(RZ_HED_ContentHandler_t* handler) {
    return handler->associatedHistoryEntry ? handler->associatedHistoryEntry->urlRequest : nullptr;
}

RZ_HED_UrlResponse_t* RZ_HED_ContentHandler_GetUrlResponse(RZ_HED_ContentHandler_t* handler) {
    return handler->associatedHistoryEntry ? handler->associatedHistoryEntry->urlResponse : nullptr;
}

RZ_HED_HistoryEntry_t* RZ_HED_ContentHandler_GetAssociatedHistoryEntry(RZ_HED_ContentHandler_t* handler) {
    return handler->associatedHistoryEntry;
}

RZ_Status_t RZ_HED_ContentHandler_SetAssociatedHistoryEntry(RZ_HED_ContentHandler_t* handler,
                                                            RZ_HED_HistoryEntry_t* entry) {
    // Setting the same entry again must stop here. Going on would give up the held reference
    // first, and if it was the last one the entry would be gone before it could be reserved again.
    if (entry == handler->associatedHistoryEntry) return RZ_STAT_SUCCESS;
    if (handler->associatedHistoryEntry) {
        RZ_HED_HistoryEntry_Release(handler->associatedHistoryEntry);
        handler->associatedHistoryEntry = nullptr;
    }
    if (!entry) return RZ_STAT_SUCCESS;
    const RZ_Status_t status = RZ_HED_HistoryEntry_Reserve(entry);
    // Stored only once the reference is held, so Destruct never releases a reference that was not
    // taken. On failure the old entry is already gone and the handler has none.
    if (status == RZ_STAT_SUCCESS) handler->associatedHistoryEntry = entry;
    return status;
}

// Used by Suspend and Destruct. Boxes obtained earlier from GetBoxTree are invalid afterwards.
void RZ_HED_ContentHandler_ReleaseBoxTree(RZ_HED_ContentHandler_t* handler) {
    RZ_LMgr_Box_t* tree = handler->boxTree;
    if (!tree) return;
    // Only a root box directly above the tree is reset, and its class must match exactly, whereas
    // RootBoxOf climbs to the top and accepts subclasses. The reset comes before the deletion
    // because it is about boxes that are still alive here.
    if (tree->parent && static_cast<RZ_Object_t*>(static_cast<void*>(tree->parent))->objClass ==
                            RZ_Class(&RZ_LMgr_RootBox_Class))
        RZ_LMgr_RootBox_Reset(reinterpret_cast<RZ_LMgr_RootBox_t*>(tree->parent));
    RZ_Object_Delete(tree);
    // Null makes the next GetBoxTree build a new tree and turns a second release into a no-op.
    handler->boxTree = nullptr;
}

// Installed as the media images' refresh hook in Construct, so it can be called at a time when the
// tree is released or not in a view. Both cases end at the null root.
void RZ_HED_ContentHandler_RefreshBoxTree(RZ_HED_ContentHandler_t* handler) {
    RZ_LMgr_RootBox_t* root = RootBoxOf(handler->boxTree);
    if (!root || !root->boxTreeListener) return;
    RZ_ClassOf<RZ_LMgr_IBoxTreeListener_Class_t>(root->boxTreeListener)
        ->refreshBox(root->boxTreeListener, handler->boxTree);
}

// The tree stays owned by the handler; the caller borrows it. When createBoxTree fails, its status
// is returned, the output is null and the field is left alone.
RZ_Status_t RZ_HED_ContentHandler_GetBoxTree(RZ_HED_DocumentNode_t* node, RZ_LMgr_Box_t** boxTree) {
    auto* handler = reinterpret_cast<RZ_HED_ContentHandler_t*>(node);
    *boxTree = nullptr;
    if (!handler->boxTree) {
        RZ_LMgr_Box_t* tree = nullptr;
        const RZ_Status_t status = RZ_ClassOf<RZ_HED_ContentHandler_Class_t>(handler)->createBoxTree(handler, &tree);
        if (status != RZ_STAT_SUCCESS) return status;
        handler->boxTree = tree;
    }
    *boxTree = handler->boxTree;
    return RZ_STAT_SUCCESS;
}

// The tree goes even when the node part fails, for example with 0 because the handler is not below
// a document root. The returned status tells about the cancelled loads, not about the tree.
RZ_Status_t RZ_HED_ContentHandler_Suspend(RZ_HED_DocumentNode_t* node) {
    auto* handler = reinterpret_cast<RZ_HED_ContentHandler_t*>(node);
    const RZ_Status_t status = RZ_HED_DocumentNode_Suspend(node);
    RZ_HED_ContentHandler_ReleaseBoxTree(handler);
    return status;
}

RZ_Status_t RZ_HED_ContentHandler_AllLoadsComplete(RZ_HED_DocumentNode_t*) { return RZ_STAT_SUCCESS; }

// Focus controls blinking in the whole root box, not just in this handler's boxes. Without a root
// box there is nothing to switch and the result is still 1.
RZ_Status_t RZ_HED_ContentHandler_LoseFocus(RZ_HED_ContentHandler_t* handler) {
    if (RZ_LMgr_RootBox_t* root = RootBoxOf(handler->boxTree)) root->blinkEnabled = 0;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HED_ContentHandler_GainFocus(RZ_HED_ContentHandler_t* handler) {
    if (RZ_LMgr_RootBox_t* root = RootBoxOf(handler->boxTree)) root->blinkEnabled = 1;
    return RZ_STAT_SUCCESS;
}

RZ_Text_Abstract_t* RZ_HED_ContentHandler_GetUrl(RZ_HED_ContentHandler_t* handler) {
    RZ_HED_UrlRequest_t* request = RZ_HED_ContentHandler_GetUrlRequest(handler);
    return request ? RZ_HED_UrlRequest_GetUrl(request) : nullptr;
}

// A caller must go on with the returned text and forget its argument, since that may have been
// deleted. Only null leaves the argument with the caller.
RZ_Text_Abstract_t* RZ_HED_ContentHandler_ResolveUrl(RZ_HED_ContentHandler_t* handler, RZ_Text_Abstract_t* url) {
    if (!url) return nullptr;
    RZ_Text_Length_t count = 0;
    RZ_Bool mustFree = false;
    RZ_Ucs2* characters =
        RZ_Text_Abstract_GetUCS2Buffer(url, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED, &count, &mustFree);
    if (!characters) return nullptr;
    const bool relative = RZ_Url_IsRelative(characters);
    // An absolute URL is its own result. A relative one starts as null and stays so when there is
    // no request to supply a base.
    RZ_Text_Abstract_t* result = relative ? nullptr : url;
    RZ_HED_UrlRequest_t* request = RZ_HED_ContentHandler_GetUrlRequest(handler);
    const RZ_Ucs2* base = request ? RZ_HED_UrlRequest_GetRawUrl(request) : nullptr;
    if (relative && base) {
        RZ_Ucs2* resolved = nullptr;
        if (RZ_Url_ResolveRelative(base, characters, &resolved) == RZ_STAT_SUCCESS && resolved) {
            result = RZ_Text_UCS2_New(resolved, 0, RZ_TEXT_TAKE_OWNERSHIP);
            // Deleted only once the replacement exists, so every failure leaves the argument
            // intact.
            if (result) RZ_Object_Delete(url);
        }
    }
    // Freed after resolving, which still reads the characters. Without the flag the buffer is not
    // ours to free.
    if (mustFree) RZ_Mem_Free(characters);
    return result;
}

RZ_HED_HistoryEntry_t* RZ_HED_ContentHandler_CreateHistoryEntry(RZ_HED_ContentHandler_t*,
                                                                RZ_HED_UrlRequest_t* request,
                                                                RZ_HED_UrlResponse_t* response) {
    return RZ_HED_HistoryEntry_New(request, response);
}

// Copies the current entry of the root's history stack, not the handler's associated one, and
// gives the copy new URLs. Null when the handler hangs below no document root or the stack has no
// current entry.
RZ_HED_HistoryEntry_t* RZ_HED_ContentHandler_CloneHistoryEntry(RZ_HED_ContentHandler_t* handler,
                                                               RZ_Text_Abstract_t* requestUrl,
                                                               RZ_Text_Abstract_t* responseUrl) {
    RZ_HED_DocumentNode_t* root = RZ_HED_DocumentNode_GetRootNode(&handler->super);
    if (!RZ_HED_DocumentRoot_IsRoot(root)) return nullptr;
    RZ_HED_HistoryEntry_t* current =
        RZ_HED_HistoryStack_GetEntry(RZ_HED_DocumentRoot_GetHistoryStack(root), RZ_HED_HISTORY_CURRENT);
    if (!current) return nullptr;
    RZ_HED_HistoryEntry_t* clone = RZ_HED_HistoryEntry_Clone(current);
    if (!clone) return nullptr;
    if (RZ_HED_UrlRequest_SetUrl(clone->urlRequest, requestUrl) != RZ_STAT_SUCCESS ||
        RZ_HED_UrlResponse_SetUrl(clone->urlResponse, responseUrl) != RZ_STAT_SUCCESS) {
        // The fresh clone has no holder yet. Taking a reference and giving it up lets the entry's
        // own counting dispose of it.
        RZ_HED_HistoryEntry_Reserve(clone);
        RZ_HED_HistoryEntry_Release(clone);
        return nullptr;
    }
    return clone;
}

// Only the URL of the given response is handed on; its header and body are not passed to the new
// one.
RZ_HED_UrlResponse_t* RZ_HED_ContentHandler_CreateHistoryResponse(RZ_HED_ContentHandler_t*,
                                                                  RZ_HED_UrlResponse_t* response) {
    return RZ_HED_UrlResponse_New(RZ_HED_UrlResponse_GetUrl(response));
}

// The failure tells the caller that this handler did not take the request.
RZ_Status_t RZ_HED_ContentHandler_HandleRequest(RZ_HED_ContentHandler_t*, RZ_HED_UrlRequest_t*) {
    return RZ_STAT_FAILURE;
}

RZ_Bool RZ_HED_ContentHandler_SupportsFeature(RZ_HED_ContentHandler_t*, RZ_Uint32) { return false; }
