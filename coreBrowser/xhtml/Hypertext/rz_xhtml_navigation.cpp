/*
 * Scrolls a page to a fragment and lets a page script read variables and request a navigation.
 * HandleRequest tries a request as an in-page move, while AllLoadsCompleted posts the page's own
 * fragment as a message; both paths meet in ShowFragment. A script's calls arrive at objects
 * embedded in the handler, and HandlerOf leads from them back to it. A go is first recorded in the
 * pending fields; ScriptEnd removes the finished script and then starts the load. When the
 * response arrives, AttachChild decides by key and class whether it joins the page or replaces it.
 */
#include <cstddef>

#include "AppServices.h"
#include "rz_hed_documentroot.h"
#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_xhtml_hypertext.h"
#include "rzx_ctx_ujx.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"
#include "rzx_url_utils.h"

namespace {

// The browser context of the application's script services.
constexpr int kScriptServicesComponent = 28;

// Callbacks receive the address of an object embedded in the handler, not of the handler itself,
// so a plain cast would read the wrong memory.
RZ_XHTML_ContentHandler_t* HandlerOf(RZ_Object_t* secondary) {
    return reinterpret_cast<RZ_XHTML_ContentHandler_t*>(RZ_Object_GetPrimary(secondary));
}

// The slots below cast a node back to the handler with reinterpret_cast, so this base has to stay
// at the handler's start.
RZ_HED_DocumentNode_t* NodeOf(RZ_XHTML_ContentHandler_t* handler) { return &handler->super.super.super; }

const RZ_HED_DocumentNode_Class_t* NodeClass(RZ_HED_DocumentNode_t* node) {
    return RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node);
}

// The change report of the handler itself (its box tree is rebuilt).
RZ_Status_t ReportChanged(RZ_XHTML_ContentHandler_t* handler) {
    RZ_HED_DocumentNode_t* node = NodeOf(handler);
    return NodeClass(node)->nodeChanged(node, node);
}

// Takes over the buffer; the caller must not free it afterwards. Null gives null, so the result of
// a failed allocation can be passed straight in.
RZ_Text_Abstract_t* OwningText(RZ_Ucs2* characters) {
    if (!characters) return nullptr;
    return RZ_Text_UCS2_New(characters, RZ_Str_Strlen(characters), RZ_TEXT_TAKE_OWNERSHIP);
}

}  // namespace

// ---- In-page navigation ----

RZ_Status_t RZ_XHTML_ContentHandler_GetSameDocumentFragment(RZ_XHTML_ContentHandler_t* handler, const RZ_Ucs2* url,
                                                            RZ_Text_Abstract_t** fragment) {
    *fragment = nullptr;
    // Both URLs are compared without fragments: with page.xhtml#a loaded, page.xhtml#b matches and
    // yields b. Plain page.xhtml matches too but leaves the fragment null, so callers must test
    // both the status and the fragment.
    RZ_HED_UrlRequest_t* own = RZ_HED_ContentHandler_GetUrlRequest(&handler->super.super);
    const RZ_Ucs2* ownUrl = own ? RZ_HED_UrlRequest_GetRawUrl(own) : nullptr;
    if (!url || !ownUrl) return RZ_STAT_FAILURE;
    RZ_Ucs2* a = nullptr;
    RZ_Ucs2* b = nullptr;
    RZ_Status_t result = RZ_STAT_FAILURE;
    if (RZ_Url_GetStrippedUrl(url, &a) == RZ_STAT_SUCCESS && a &&
        RZ_Url_GetStrippedUrl(ownUrl, &b) == RZ_STAT_SUCCESS && b && RZ_Str_Strcmp(a, b) == 0) {
        result = RZ_STAT_SUCCESS;
        RZ_Ucs2* part = nullptr;
        if (RZ_Url_GetFragment(url, &part, 0) == RZ_STAT_SUCCESS && part) {
            *fragment = OwningText(part);
            if (!*fragment) result = RZ_STAT_FAILURE;
        } else {
            RZ_Mem_Free(part);
        }
    }
    RZ_Mem_Free(a);
    RZ_Mem_Free(b);
    return result;
}

RZ_Text_Abstract_t* RZ_XHTML_ContentHandler_UnescapeFragment(RZ_Text_Abstract_t* text) {
    RZ_Text_Length_t count = 0;
    RZ_Bool mustFree = false;
    // mustFree tells whether the buffer is a temporary one; if so, it has to live until the
    // unescaping below is done.
    RZ_Ucs2* characters =
        RZ_Text_Abstract_GetUCS2Buffer(text, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED, &count, &mustFree);
    if (!characters) return nullptr;
    // a%20b has an unescaped length of 3, so 4 characters are allocated, the last for the
    // terminator.
    const RZ_Uint32 length = RZ_Url_GetUnescapedLength(characters);
    auto* unescaped = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((length + 1) * sizeof(RZ_Ucs2)));
    if (unescaped && !RZ_Url_Unescape(characters, unescaped)) {
        RZ_Mem_Free(unescaped);
        unescaped = nullptr;
    }
    if (mustFree) RZ_Mem_Free(characters);
    return OwningText(unescaped);
}

// The fragment stays the caller's; what is deleted here is the unescaped copy. A null fragment
// just reports the page as changed.
RZ_Status_t RZ_XHTML_ContentHandler_ShowFragment(RZ_XHTML_ContentHandler_t* handler, RZ_Text_Abstract_t* fragment) {
    RZ_HED_DocumentRoot_t* root = RZ_XHTML_ContentHandler_GetDocumentRoot(handler);
    if (!root) return RZ_STAT_FAILURE;
    // After a successful begin each path has to reach EndProcessing, the early return for a null
    // fragment included.
    RZ_Status_t status = RZ_HED_DocumentRoot_BeginProcessing(root);
    if (status != RZ_STAT_SUCCESS) return status;
    if (!fragment) {
        ReportChanged(handler);
        RZ_HED_DocumentRoot_EndProcessing(root);
        return RZ_STAT_SUCCESS;
    }
    RZ_Text_Abstract_t* unescaped = RZ_XHTML_ContentHandler_UnescapeFragment(fragment);
    if (!unescaped) {
        status = RZ_STAT_OUT_OF_MEMORY;
    } else {
        RZ_LMgr_Box_t* tree = nullptr;
        status = RZ_HED_DocumentNode_CallGetBoxTree(NodeOf(handler), &tree);
        if (status == RZ_STAT_SUCCESS) {
            RZ_Object_t* listener = root->documentListener;
            status = listener ? RZ_ClassOf<RZ_HED_IDocumentListener_Class_t>(listener)->showFragment(listener, tree,
                                                                                                     unescaped)
                              : RZ_STAT_NOT_FOUND;
        }
        RZ_Object_Delete(unescaped);
    }
    // NOT_FOUND, which also stands for a missing listener, is an ordinary outcome and raises no
    // error. Other failures go to the node's error handler before processing ends.
    if (status != RZ_STAT_SUCCESS && status != RZ_STAT_NOT_FOUND)
        NodeClass(NodeOf(handler))
            ->handleError(NodeOf(handler), RZ_HED_ContentHandler_GetUrlRequest(&handler->super.super), 1,
                          static_cast<RZ_Uint32>(status));
    RZ_HED_DocumentRoot_EndProcessing(root);
    return status;
}

// FAILURE before anything is shown means that this is no in-page move, and the request is left
// untouched. That includes a request for the same page without a fragment.
RZ_Status_t RZ_XHTML_ContentHandler_HandleIntraPageNavigation(RZ_XHTML_ContentHandler_t* handler,
                                                              RZ_HED_UrlRequest_t* request) {
    RZ_HED_DocumentRoot_t* root = RZ_XHTML_ContentHandler_GetDocumentRoot(handler);
    if (!root || !root->historyStack) return RZ_STAT_FAILURE;
    RZ_Text_Abstract_t* fragment = nullptr;
    if (RZ_XHTML_ContentHandler_GetSameDocumentFragment(handler, RZ_HED_UrlRequest_GetRawUrl(request), &fragment) !=
            RZ_STAT_SUCCESS ||
        !fragment) {
        if (fragment) RZ_Object_Delete(fragment);
        return RZ_STAT_FAILURE;
    }
    const RZ_Status_t shown = RZ_XHTML_ContentHandler_ShowFragment(handler, fragment);
    RZ_Object_Delete(fragment);
    const bool historyLoad = RZ_HED_UrlRequest_IsHistoryLoad(request);
    // A target that is not found gets no history entry, so going back does not stop at a move that
    // never happened.
    if (shown == RZ_STAT_NOT_FOUND) {
        // Handled: nothing moves. The handler owns a request it takes over.
        if (!historyLoad) RZ_Object_Delete(request);
        return RZ_STAT_SUCCESS;
    }
    if (shown != RZ_STAT_SUCCESS) return shown;
    if (!historyLoad) {
        RZ_HED_ContentHandler_t* contentHandler = &handler->super.super;
        // The URL comes from the request, so the entry has to be cloned before the request is
        // deleted below.
        RZ_Text_Abstract_t* url = RZ_HED_UrlRequest_GetUrl(request);
        RZ_HED_HistoryEntry_t* entry =
            RZ_ClassOf<RZ_HED_ContentHandler_Class_t>(contentHandler)->cloneHistoryEntry(contentHandler, url, url);
        if (!entry) return RZ_STAT_OUT_OF_MEMORY;
        const RZ_Status_t pushed = RZ_HED_HistoryStack_PushEntry(root->historyStack, entry);
        if (pushed != RZ_STAT_SUCCESS) {
            // No stack took it: its count ends it.
            RZ_HED_HistoryEntry_Reserve(entry);
            RZ_HED_HistoryEntry_Release(entry);
            return pushed;
        }
        RZ_Object_Delete(request);
    }
    // After a push this is the new entry; a history load pushes nothing and takes the entry the
    // stack already stands on.
    return RZ_HED_ContentHandler_SetAssociatedHistoryEntry(&handler->super.super,
                                                           RZ_HED_HistoryStack_GetEntry(root->historyStack, RZ_HED_HISTORY_CURRENT));
}

RZ_Status_t RZ_XHTML_ContentHandler_HandleRequest(RZ_HED_ContentHandler_t* contentHandler,
                                                  RZ_HED_UrlRequest_t* request) {
    // Reason 4 and method 1 rule out an in-page move even when the URL names this page with a
    // fragment.
    if (RZ_HED_UrlRequest_GetReason(request) == 4 || RZ_HED_UrlRequest_GetMethod(request) == 1)
        return RZ_STAT_FAILURE;
    return RZ_XHTML_ContentHandler_HandleIntraPageNavigation(reinterpret_cast<RZ_XHTML_ContentHandler_t*>(contentHandler),
                                                            request);
}

RZ_Status_t RZ_XHTML_ContentHandler_AllLoadsCompleted(RZ_HED_DocumentNode_t* node) {
    auto* handler = reinterpret_cast<RZ_XHTML_ContentHandler_t*>(node);
    // The base class finishes first. Its status is the result when the page's own URL has no
    // fragment; otherwise the outcome of posting replaces it.
    RZ_Status_t status = RZ_HED_CompositeContentHandler_Class.handler.node.allLoadsComplete(node);
    RZ_HED_UrlRequest_t* own = RZ_HED_ContentHandler_GetUrlRequest(&handler->super.super);
    RZ_Text_Abstract_t* fragment = nullptr;
    if (!own || RZ_XHTML_ContentHandler_GetSameDocumentFragment(handler, RZ_HED_UrlRequest_GetRawUrl(own), &fragment) !=
                    RZ_STAT_SUCCESS ||
        !fragment)
        return status;
    // The message takes the fragment along, which is why HandleMessage and the failed post below
    // delete just the message. If no message could be made, the fragment still has to be deleted
    // here.
    RZ_Msg_Message_t* message = RZ_Msg_Message_New(RZ_XHTML_MESSAGE_SHOW_FRAGMENT, reinterpret_cast<RZ_Object_t*>(fragment), true);
    if (!message) {
        RZ_Object_Delete(fragment);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    // Posting leaves the scroll to HandleMessage, which runs when the dispatcher delivers the
    // message.
    status = RZ_Msg_MessageDispatcher_PostMessage(&RZ_Msg_MessageDispatcher, message, &handler->messageListener);
    if (status == RZ_STAT_SUCCESS) return status;
    RZ_Object_Delete(message);
    return status == RZ_STAT_OUT_OF_MEMORY ? status : RZ_STAT_UNEXPECTED_ERROR;
}

// The receiver deletes the message whatever its id, but after ShowFragment, whose fragment is the
// message's data. An unknown id is ignored with SUCCESS.
RZ_Status_t RZ_XHTML_ContentHandler_HandleMessage(RZ_Object_t* listener, RZ_Msg_Message_t* message) {
    RZ_XHTML_ContentHandler_t* handler = HandlerOf(listener);
    RZ_Status_t status = RZ_STAT_SUCCESS;
    if (message->messageId == RZ_XHTML_MESSAGE_SHOW_FRAGMENT)
        status = RZ_XHTML_ContentHandler_ShowFragment(handler, reinterpret_cast<RZ_Text_Abstract_t*>(message->data));
    RZ_Object_Delete(message);
    return status;
}

RZ_Status_t RZ_XHTML_ContentHandler_AttachChild(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t* child,
                                                RZ_Status_t loadStatus, RZ_HED_UrlResponse_t* response,
                                                RZ_Word owner) {
    auto* handler = reinterpret_cast<RZ_XHTML_ContentHandler_t*>(node);
    // Links and a script's go share one key, so the class of the child decides. A WMLScript
    // program falls through and becomes a child of this page, as do loads under other keys, such
    // as an img element's.
    if (owner == RZ_XHTML_ScriptKey() && !RZ_Object_IsInstanceOf(child, &RZ_WmlScript_ContentHandler_Class)) {
        // A new page: it replaces this one at the root.
        RZ_HED_DocumentRoot_t* root = RZ_XHTML_ContentHandler_GetDocumentRoot(handler);
        if (!root) {
            RZ_Object_Delete(child);
            return RZ_STAT_FAILURE;
        }
        child->parent = &root->super;
        return NodeClass(&root->super)->attachChild(&root->super, child, loadStatus, response, 0);
    }
    return RZ_HED_CompositeContentHandler_AttachChild(node, child, loadStatus, response, owner);
}

// ---- The WMLScript browser library ----

void RZ_XHTML_ContentHandler_DiscardPendingGo(RZ_XHTML_ContentHandler_t* handler) {
    // The fields are nulled after freeing, so a repeated call does no harm; LibGo relies on this
    // when a copy fails.
    RZ_Mem_Free(handler->pendingGoUrl);
    RZ_Mem_Free(handler->pendingGoParameter);
    if (handler->pendingGoHeader) RZ_Object_Delete(handler->pendingGoHeader);
    handler->pendingGoUrl = nullptr;
    handler->pendingGoParameter = nullptr;
    handler->pendingGoHeader = nullptr;
}

namespace {

RZ_Status_t LibInit(RZ_Object_t*) {
    RZ_Logger_Log(3, "Stub for IWmlBrowserLib_Init");
    return RZ_STAT_SUCCESS;
}

// The caller gets a copy of its own. An unknown variable is a FAILURE, while a known one without
// storage gives an empty string.
RZ_Status_t LibGetVar(RZ_Object_t* lib, const RZ_Ucs2* name, RZ_Ucs2** value) {
    *value = nullptr;
    RZ_HED_Context_t* context = RZ_XHTML_ContentHandler_GetVariableContext(HandlerOf(lib));
    RZ_String_t key{};
    if (!context || !name || RZ_String_initFromUCS2(&key, name) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    const RZ_String_t* found = RZ_HED_Context_GetValue(context, &key);
    if (!found) return RZ_STAT_FAILURE;
    static const RZ_Ucs2 kEmpty[] = {0};
    *value = RZ_Str_Strdup(found->storage ? static_cast<const RZ_Ucs2*>(found->storage) : kEmpty);
    return *value ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

RZ_Status_t LibSetVar(RZ_Object_t* lib, const RZ_Ucs2* name, const RZ_Ucs2* value) {
    RZ_HED_Context_t* context = RZ_XHTML_ContentHandler_GetVariableContext(HandlerOf(lib));
    RZ_String_t key{};
    RZ_String_t text{};
    if (!context || !name || RZ_String_initFromUCS2(&key, name) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    if (value && RZ_String_initFromUCS2(&text, value) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    // A null value reaches the context as a null text, which keeps it distinct from setting an
    // empty string.
    return RZ_HED_Context_SetVariable(context, &key, value ? &text : nullptr);
}

// Records the target and loads nothing yet, so the script runs on to its end. A second go replaces
// the first, and a null url leaves ScriptEnd nothing to start.
RZ_Status_t LibGo(RZ_Object_t* lib, const RZ_Ucs2* url, const RZ_Ucs2* parameter, RZ_Object_t* header) {
    RZ_XHTML_ContentHandler_t* handler = HandlerOf(lib);
    RZ_XHTML_ContentHandler_DiscardPendingGo(handler);
    handler->pendingGoUrl = url ? RZ_Str_Strdup(url) : nullptr;
    handler->pendingGoParameter = parameter ? RZ_Str_Strdup(parameter) : nullptr;
    handler->pendingGoHeader =
        header ? RZ_HED_Header_Clone(reinterpret_cast<RZ_HED_Header_t*>(header)) : nullptr;
    // All or nothing: when one copy fails the others are dropped too, so ScriptEnd cannot start a
    // go with parts missing.
    if ((url && !handler->pendingGoUrl) || (parameter && !handler->pendingGoParameter) ||
        (header && !handler->pendingGoHeader)) {
        RZ_XHTML_ContentHandler_DiscardPendingGo(handler);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    return RZ_STAT_SUCCESS;
}

// Cancels a go recorded earlier in the script, so ScriptEnd starts no load for it.
RZ_Status_t LibPrev(RZ_Object_t* lib) {
    RZ_XHTML_ContentHandler_DiscardPendingGo(HandlerOf(lib));
    return RZ_STAT_SUCCESS;
}

RZ_Status_t LibNewContext(RZ_Object_t* lib) {
    RZ_HED_Context_t* context = RZ_XHTML_ContentHandler_GetVariableContext(HandlerOf(lib));
    return context ? RZ_HED_Context_Clear(context) : RZ_STAT_FAILURE;
}

RZ_Status_t LibRefresh(RZ_Object_t*) {
    RZ_Logger_Log(3, "Stub for IWmlBrowserLib_Refresh");
    return RZ_STAT_SUCCESS;
}

}  // namespace

// The offset must be that of the member using this record, because HandlerOf depends on it to find
// the handler.
const IWmlBrowserLib_Class_t RZ_XHTML_ContentHandler_IWmlBrowserLib_Class = {
    {{RZ_Class(&IWmlBrowserLib_Class), RZ_Object_Core_QuerySecondary}, offsetof(RZ_XHTML_ContentHandler_t, browserLib)},
    LibInit,
    LibGetVar,
    LibSetVar,
    LibGo,
    LibPrev,
    LibNewContext,
    LibRefresh};

// ---- The script listener ----

RZ_Status_t RZ_XHTML_ContentHandler_RunPendingGo(RZ_XHTML_ContentHandler_t* handler) {
    // The URL buffer now belongs to the text. The field is nulled at once so that a later
    // DiscardPendingGo does not free the buffer again.
    RZ_Text_Abstract_t* url = OwningText(handler->pendingGoUrl);
    handler->pendingGoUrl = nullptr;
    RZ_HED_Header_t* header = handler->pendingGoHeader;
    handler->pendingGoHeader = nullptr;
    RZ_Mem_Free(handler->pendingGoParameter);
    handler->pendingGoParameter = nullptr;
    RZ_HED_UrlRequest_t* request = url ? RZ_HED_UrlRequest_New(url, 0, header, nullptr, 5, 0) : nullptr;
    if (url) RZ_Object_Delete(url);
    // No request took the header, so it is deleted here. A URL text that could not be made ends
    // here too.
    if (!request) {
        if (header) RZ_Object_Delete(header);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    // The key marks a load that may leave the page; AttachChild tests it when the response
    // arrives. A request that did not start is deleted here.
    const RZ_Status_t status = RZ_XHTML_ContentHandler_StartRequest(handler, request, RZ_XHTML_ScriptKey());
    if (status != RZ_STAT_SUCCESS) RZ_Object_Delete(request);
    return status;
}

RZ_Status_t RZ_XHTML_ContentHandler_ScriptBegin(RZ_Object_t* listener, RZ_Word) {
    RZ_HED_DocumentRoot_t* root = RZ_XHTML_ContentHandler_GetDocumentRoot(HandlerOf(listener));
    if (!root) return RZ_STAT_FAILURE;
    // The services and their callback are optional; without them the script still begins with
    // SUCCESS.
    if (root->appServices && root->appServices->scriptBegin)
        root->appServices->scriptBegin(RZ_Ctx_Get(kScriptServicesComponent, 0));
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_XHTML_ContentHandler_ScriptEnd(RZ_Object_t* listener, RZ_Word, RZ_Word) {
    RZ_XHTML_ContentHandler_t* handler = HandlerOf(listener);
    RZ_Ucs2* scriptUrl = nullptr;
    // The URL is copied because the child it comes from is deleted before the application is told
    // about it.
    if (RZ_HED_DocumentNode_t* child = RZ_HED_CompositeNode_LookupChild(&handler->super.composite, RZ_XHTML_ScriptKey())) {
        if (RZ_Object_IsInstanceOf(child, &RZ_WmlScript_ContentHandler_Class))
            if (const RZ_Ucs2* url =
                    RZ_WmlScript_ContentHandler_GetUrl(reinterpret_cast<RZ_WmlScript_ContentHandler_t*>(child)))
                scriptUrl = RZ_Str_Strdup(url);
        // This has to precede RunPendingGo, which starts its load under the same key; afterwards
        // the deletion could hit the new load's child.
        RZ_HED_CompositeNode_DeleteChild(&handler->super.composite, RZ_XHTML_ScriptKey());
    }
    if (handler->pendingGoUrl) RZ_XHTML_ContentHandler_RunPendingGo(handler);
    RZ_HED_DocumentRoot_t* root = RZ_XHTML_ContentHandler_GetDocumentRoot(handler);
    if (!root) {
        RZ_Mem_Free(scriptUrl);
        return RZ_STAT_FAILURE;
    }
    // The script may have changed variables through LibSetVar, so the page is reported as changed
    // whether or not a go was started.
    const RZ_Status_t status = ReportChanged(handler);
    // The URL is null when no script child was found, and is freed right after the call.
    if (root->appServices && root->appServices->scriptEnd)
        root->appServices->scriptEnd(RZ_Ctx_Get(kScriptServicesComponent, 0), scriptUrl);
    RZ_Mem_Free(scriptUrl);
    return status;
}

const IWmlScriptListener_Class_t RZ_XHTML_ContentHandler_IScriptListener_Class = {
    {{RZ_Class(&IWmlScriptListener_Class), RZ_Object_Core_QuerySecondary},
     offsetof(RZ_XHTML_ContentHandler_t, scriptListener)},
    RZ_XHTML_ContentHandler_ScriptBegin,
    RZ_XHTML_ContentHandler_ScriptEnd};

const RZ_Msg_IMessageListener_Class_t RZ_XHTML_ContentHandler_IMessageListener_Class = {
    {{RZ_Class(&RZ_Object_Secondary_Class), RZ_Object_Core_QuerySecondary},
     offsetof(RZ_XHTML_ContentHandler_t, messageListener)},
    RZ_XHTML_ContentHandler_HandleMessage};
