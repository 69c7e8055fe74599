/*
 * Runs a compiled WML script as a child document of the page that called it. Construction copies
 * the script's URL, creates a script proxy and registers it in the WAE context; initialisation
 * looks up the page's browser library and listener interfaces and hands the response body to the
 * proxy. While the script runs, the proxy calls back through two function tables with the handler
 * as owner, and these functions pass the call on to the page. Cancelling, suspending and
 * destroying the handler all abort the script.
 */
#include "rz_wmlscript_contenthandler.h"

#include "AppServices.h"
#include "rz_hed_documentroot.h"
#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_wae.h"
#include "rz_wml_scrproxy.h"
#include "rzx_buffer.h"
#include "rzx_ctx_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_msg.h"
#include "rzx_string.h"
#include "rzx_url_utils.h"

namespace {

// Entries of the application services table the proxy is given: the
// table's WTA requests, its state entries and its error note.
constexpr std::size_t kWtaRequestEntries = 5;
constexpr std::size_t kStateEntries = 35;
constexpr std::size_t kErrorNoteEntry = 3;

// A plain cast without adjustment, used for nodes, objects and the owner pointer of the callbacks
// alike, so each of these must point to the start of the handler.
RZ_WmlScript_ContentHandler_t* Of(void* node) { return static_cast<RZ_WmlScript_ContentHandler_t*>(node); }

// Null when the topmost node is not a document root, for instance in a tree not attached to one;
// callers then go without the application services.
RZ_HED_DocumentRoot_t* RootOf(RZ_WmlScript_ContentHandler_t* handler) {
    RZ_HED_DocumentNode_t* top = RZ_HED_DocumentNode_GetRootNode(&handler->super.super);
    return top && RZ_HED_DocumentRoot_IsRoot(top) ? reinterpret_cast<RZ_HED_DocumentRoot_t*>(top) : nullptr;
}

// The interface is set in Initialize only, so no browser library callback may come before that.
// The functions are read from the page's own object, not from IWmlBrowserLib_Class, whose slots
// are null.
const IWmlBrowserLib_Class_t* Lib(RZ_WmlScript_ContentHandler_t* handler) {
    RZ_ASSERT(handler->wmlBrowserLib);
    return RZ_ClassOf<IWmlBrowserLib_Class_t>(handler->wmlBrowserLib);
}

// The WAE user agent's context, where the current script proxy is kept.
RZ_Wae_Context_t* WaeContext() { return static_cast<RZ_Wae_Context_t*>(RZ_Ctx_Get(RZ_CTX_WAE_USER_AGENT, 0)); }

const RZ_WmlScript_ScrListenerApi_t kListenerApi = {RZ_WmlScript_ScrListenerApi_Started,
                                                    RZ_WmlScript_ScrListenerApi_Finished};
// Filled by position, so the order must follow the fields of the struct.
const RZ_WmlScript_BrowserLibApi_t kBrowserLibApi = {
    RZ_WmlScript_BrowserLibApi_GetVar, RZ_WmlScript_BrowserLibApi_SetVar,     RZ_WmlScript_BrowserLibApi_Go,
    RZ_WmlScript_BrowserLibApi_Prev,   RZ_WmlScript_BrowserLibApi_NewContext, RZ_WmlScript_BrowserLibApi_Refresh};

// The referring page's URL as a new UCS-2 string; null when it has none or
// memory runs out.
RZ_Ucs2* RefererOf(RZ_HED_DocumentNode_t* page) {
    // Holds only if the parent page is itself a content handler, as getUrl is taken from its class
    // record.
    auto* handler = reinterpret_cast<RZ_HED_ContentHandler_t*>(page);
    RZ_Text_Abstract_t* url = RZ_ClassOf<RZ_HED_ContentHandler_Class_t>(handler)->getUrl(handler);
    if (!url) return nullptr;
    RZ_Text_Length_t count = 0;
    RZ_Bool mustFree = false;
    RZ_Ucs2* chars = RZ_Text_GetUCS2Buffer(url, 0, &count, &mustFree);
    if (!chars) return nullptr;
    RZ_Ucs2* copy = RZ_Str_Strdup(chars);
    // The text may lend its own buffer or hand over a new one; only the latter is freed here. The
    // caller gets a separate copy in both cases and releases it with RZ_Str_Delete.
    if (mustFree) RZ_Mem_Free(chars);
    return copy;
}

// The query the script gets: none when its own URL has one (the
// interpreter reads it there), else that of the final response URL, or
// none. 1, or 17 or 10 for a URL that cannot be read.
RZ_Status_t QueryFor(const RZ_Ucs2* scriptUrl, const RZ_Ucs2* responseUrl, RZ_Ucs2** query) {
    *query = nullptr;
    // Fetched only to learn whether the script's URL has a query; the text itself is dropped and
    // the output stays null.
    RZ_Ucs2* own = nullptr;
    RZ_Status_t status = RZ_Url_GetQuery(scriptUrl, &own);
    if (status == RZ_STAT_SUCCESS) {
        RZ_Str_Delete(own);
        return RZ_STAT_SUCCESS;
    }
    // RZ_STAT_FAILURE is the answer for a URL without a query and leads on to the response URL;
    // any other code is a real error and goes to the caller.
    if (status != RZ_STAT_FAILURE) return status;
    if (!responseUrl) return RZ_STAT_SUCCESS;
    status = RZ_Url_GetQuery(responseUrl, query);
    return status == RZ_STAT_FAILURE ? RZ_STAT_SUCCESS : status;
}

}  // namespace

// Serves as the key by which Initialize asks the page for this interface. Its function slots are
// null: a page that offers the interface brings its own record with them filled.
const IWmlBrowserLib_Class_t IWmlBrowserLib_Class = {
    {{RZ_Class(&RZ_Object_Secondary_Class), RZ_Object_Core_QuerySecondary}, 0}, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr};

// The same kind of key for the listener, which a page may lack.
const IWmlScriptListener_Class_t IWmlScriptListener_Class = {
    {{RZ_Class(&RZ_Object_Secondary_Class), RZ_Object_Core_QuerySecondary}, 0}, nullptr, nullptr};

// Written out whole (the content handler's slots but for its own), so that
// the record is complete before any start-up code, whatever the order in
// which the libraries start.
constinit const RZ_HED_ContentHandler_Class_t RZ_WmlScript_ContentHandler_Class = {
    {{{{&RZ_HED_ContentHandler_Class.node.dynamic.base.core, RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_WmlScript_ContentHandler_t),
      RZ_WmlScript_ContentHandler_Construct,
      RZ_WmlScript_ContentHandler_Destruct},
     RZ_WmlScript_ContentHandler_Cancel,
     RZ_HED_DocumentNode_AttachChild,
     RZ_WmlScript_ContentHandler_Initialize,
     RZ_HED_DocumentNode_NodeChanged,
     RZ_WmlScript_ContentHandler_GetBoxTree,
     RZ_HED_DocumentNode_HandleEvent,
     RZ_HED_DocumentNode_HandleError,
     RZ_WmlScript_ContentHandler_Suspend,
     RZ_HED_DocumentNode_Resume,
     RZ_HED_ContentHandler_AllLoadsComplete,
     RZ_HED_DocumentNode_ProcessingComplete},
    RZ_HED_ContentHandler_LoseFocus,
    RZ_WmlScript_ContentHandler_GainFocus,
    RZ_WmlScript_ContentHandler_GetTitle,
    RZ_HED_ContentHandler_GetUrl,
    RZ_HED_ContentHandler_ResolveUrl,
    RZ_HED_ContentHandler_CreateHistoryEntry,
    RZ_HED_ContentHandler_CloneHistoryEntry,
    RZ_HED_ContentHandler_CreateHistoryResponse,
    RZ_HED_ContentHandler_NoBoxTree,
    RZ_HED_ContentHandler_HandleRequest,
    RZ_HED_ContentHandler_SupportsFeature};

// Takes the parent and then the request from the argument list, in the order
// RZ_WmlScript_ContentHandler_New passes them. Any failure returns at once and leaves what was
// already made in the fields for Destruct.
RZ_Status_t RZ_WmlScript_ContentHandler_Construct(RZ_Object_t* object, va_list* args) {
    RZ_WmlScript_ContentHandler_t* handler = Of(object);
    // Cleared before the base constructor can fail, because Destruct decides by scriptProxy
    // whether there is a script to abort and a proxy to delete.
    handler->scriptUrl = nullptr;
    handler->scriptProxy = nullptr;
    handler->wmlBrowserLib = nullptr;
    handler->wmlScrListener = nullptr;
    const RZ_Status_t base = RZ_HED_ContentHandler_Construct(object, args);
    if (base != RZ_STAT_SUCCESS) return base;
    // A script runs inside its page: the page keeps it as a child.
    handler->super.embeddable = 1;

    // The base constructor must have run first: it takes its own argument from the same list, and
    // the request is the next one.
    auto* request = reinterpret_cast<RZ_HED_UrlRequest_t*>(va_arg(*args, RZ_Word));
    const RZ_Ucs2* url = request ? RZ_HED_UrlRequest_GetRawUrl(request) : nullptr;
    if (!url) return RZ_STAT_OUT_OF_MEMORY;
    handler->scriptUrl = RZ_Str_Strdup(url);
    if (!handler->scriptUrl) return RZ_STAT_OUT_OF_MEMORY;

    handler->scriptProxy = RZ_ScrProxy_New();
    if (!handler->scriptProxy) return RZ_STAT_OUT_OF_MEMORY;
    RZ_HED_DocumentRoot_t* root = RootOf(handler);
    // The services table is read as a row of pointers, and each interface is a view that starts at
    // a fixed entry: dialogs at 0, the error note at 3, WTA requests at 5 and state at 35.
    // Inserting an entry into the table shifts the views behind it, so the constants must move
    // along. Without a root or services all four views are null.
    const auto* table =
        root && root->appServices ? static_cast<const void* const*>(root->appServices->table) : nullptr;
    const RZ_Status_t init = RZ_ScrProxy_Init(
        handler->scriptProxy, handler, &kBrowserLibApi, &kListenerApi,
        reinterpret_cast<const RZ_ScrProxy_DlgApi_t*>(table),
        table ? reinterpret_cast<const RZ_ScrProxy_WtaiApi_t*>(table + kWtaRequestEntries) : nullptr,
        table ? reinterpret_cast<const RZ_ScrProxy_AppApi_t*>(table + kStateEntries) : nullptr,
        table ? reinterpret_cast<const RZ_ScrProxy_ErrorApi_t*>(table + kErrorNoteEntry) : nullptr);
    if (init != RZ_STAT_SUCCESS) return init;
    // Registered last, so that a construction that failed earlier never leaves its proxy in the
    // shared context.
    return RZ_Wae_SetScriptProxy(WaeContext(), handler->scriptProxy);
}

// The order matters: the script is stopped first, then the context forgets the proxy, and only
// then is it deleted. Deleting it earlier would leave the context with a dangling pointer.
void RZ_WmlScript_ContentHandler_Destruct(RZ_Object_t* object) {
    RZ_WmlScript_ContentHandler_t* handler = Of(object);
    if (handler->scriptProxy) {
        const RZ_Status_t aborted = RZ_ScrProxy_AbortScript(handler->scriptProxy);
        RZ_ASSERT(aborted == RZ_STAT_SUCCESS);
        (void)aborted;
        // A construction that failed before the registration leaves none.
        if (RZ_Wae_GetScriptProxy(WaeContext()) == handler->scriptProxy) {
            // Reached only when the context still names this handler's proxy; one registered by
            // another handler stays in place.
            const RZ_Status_t cleared = RZ_Wae_ClearScriptProxy(WaeContext());
            RZ_ASSERT(cleared == RZ_STAT_SUCCESS);
            (void)cleared;
        }
        RZ_ScrProxy_Delete(handler->scriptProxy);
        handler->scriptProxy = nullptr;
    }
    RZ_Str_Delete(handler->scriptUrl);
    handler->scriptUrl = nullptr;
}

RZ_WmlScript_ContentHandler_t* RZ_WmlScript_ContentHandler_New(RZ_HED_DocumentNode_t* parent,
                                                               RZ_HED_UrlRequest_t* request) {
    return static_cast<RZ_WmlScript_ContentHandler_t*>(
        RZ_Object_New(&RZ_WmlScript_ContentHandler_Class, parent, request));
}

// The string remains the handler's and is valid until Destruct; callers must not free it.
const RZ_Ucs2* RZ_WmlScript_ContentHandler_GetUrl(RZ_WmlScript_ContentHandler_t* handler) {
    return handler->scriptUrl;
}

// Starts the script as soon as its response is there. The copies of the URL, referer and query
// belong to this function and are released on every path, so the proxy can count on them only
// during the call.
RZ_Status_t RZ_WmlScript_ContentHandler_Initialize(RZ_HED_DocumentNode_t* node, RZ_HED_UrlResponse_t* response) {
    RZ_WmlScript_ContentHandler_t* handler = Of(node);
    if (!response) return RZ_STAT_FAILURE;
    RZ_Ucs2* url = RZ_Str_Strdup(handler->scriptUrl);
    if (!url) return RZ_STAT_OUT_OF_MEMORY;

    RZ_HED_DocumentNode_t* page = handler->super.super.parent;
    RZ_ASSERT(page);
    // The browser library is required, and without it the script does not start. The listener is
    // optional: the started and finished callbacks simply succeed when it is null.
    handler->wmlBrowserLib = page ? RZ_Object_QuerySecondary(page, &IWmlBrowserLib_Class) : nullptr;
    handler->wmlScrListener = page ? RZ_Object_QuerySecondary(page, &IWmlScriptListener_Class) : nullptr;
    if (!handler->wmlBrowserLib) {
        RZ_Str_Delete(url);
        return RZ_STAT_FAILURE;
    }
    RZ_Ucs2* referer = RefererOf(page);
    // A page without a URL also ends here, since RefererOf does not tell that case from a lack of
    // memory.
    if (!referer) {
        RZ_Str_Delete(url);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_Ucs2* query = nullptr;
    RZ_Status_t status = QueryFor(handler->scriptUrl, RZ_HED_UrlResponse_GetRawUrl(response), &query);
    if (status == RZ_STAT_SUCCESS) {
        // Must come before the script runs, because the script's variable and navigation calls go
        // to this same interface. It is skipped when the query could not be read.
        Lib(handler)->init(handler->wmlBrowserLib);
        RZ_Buffer* body = RZ_HED_UrlResponse_GetBody(response);
        status = RZ_ScrProxy_RunScript(handler->scriptProxy, url, query, referer, body ? body->data : nullptr,
                                       body ? body->length : 0, RZ_HED_UrlResponse_GetCharset(response));
        // The interpreter owns the bytecode now.
        if (status == RZ_STAT_SUCCESS && body) {
            // The buffer is emptied so that the response no longer refers to the bytes and cannot
            // free them a second time. When the run fails they stay with the response.
            body->data = nullptr;
            body->length = 0;
            body->capacity = 0;
        }
    }
    RZ_Str_Delete(query);
    RZ_Str_Delete(referer);
    RZ_Str_Delete(url);
    return status;
}

// Reports success whatever the abort returns. The end callback needs a root with application
// services and is itself optional, hence the three tests.
RZ_Status_t RZ_WmlScript_ContentHandler_Cancel(RZ_HED_DocumentNode_t* node, RZ_Int32) {
    RZ_WmlScript_ContentHandler_t* handler = Of(node);
    RZ_ScrProxy_AbortScript(handler->scriptProxy);
    // The load progress the script's start reported ends.
    RZ_HED_DocumentRoot_t* root = RootOf(handler);
    if (root && root->appServices && root->appServices->scriptEnd)
        root->appServices->scriptEnd(RZ_Ctx_Get(RZ_CTX_VIEW_WIDGET, 0), nullptr);
    return RZ_STAT_SUCCESS;
}

// A script has nothing to lay out; a null tree with success tells the caller so without raising an
// error.
RZ_Status_t RZ_WmlScript_ContentHandler_GetBoxTree(RZ_HED_DocumentNode_t*, RZ_LMgr_Box_t** boxTree) {
    *boxTree = nullptr;
    return RZ_STAT_SUCCESS;
}

// The script is aborted, not paused, before the base class suspends the node; the abort's status
// is dropped and the base's is returned.
RZ_Status_t RZ_WmlScript_ContentHandler_Suspend(RZ_HED_DocumentNode_t* node) {
    RZ_ScrProxy_AbortScript(Of(node)->scriptProxy);
    return RZ_HED_ContentHandler_Suspend(node);
}

// Tells the script engine by message that the focus is back. The message is left out when there is
// no context table, an address is unknown or memory runs out; the base class gains the focus in
// every case.
RZ_Status_t RZ_WmlScript_ContentHandler_GainFocus(RZ_HED_ContentHandler_t* handler) {
    RZ_Uint16 from = 0, to = 0;
    if (RZ_Ctx_HasTable() && RZ_Msg_GetAddress(RZ_WMLSCRIPT_GAIN_FOCUS_FROM, &from) == RZ_STAT_SUCCESS &&
        RZ_Msg_GetAddress(RZ_WMLSCRIPT_GAIN_FOCUS_TO, &to) == RZ_STAT_SUCCESS) {
        if (RZ_Msg_t* msg = RZ_Msg_New(1, from, to, RZ_WMLSCRIPT_GAIN_FOCUS_MESSAGE)) {
            // The engine reads the status: 1 goes on with a paused script,
            // anything else aborts it (a script waiting on a dialog whose
            // answer had not yet come was ended here).
            msg->status = RZ_STAT_SUCCESS;
            // A message that could not be sent still belongs to this function and must be deleted
            // here.
            if (RZ_Msg_Send(msg) != RZ_STAT_SUCCESS) RZ_Msg_Delete(msg);
        }
    }
    return RZ_HED_ContentHandler_GainFocus(handler);
}

RZ_Text_Abstract_t* RZ_WmlScript_ContentHandler_GetTitle(RZ_HED_ContentHandler_t*) { return nullptr; }

// ---- The tables ----

const RZ_WmlScript_ScrListenerApi_t* RZ_WmlScript_GetScrListenerApi() { return &kListenerApi; }
const RZ_WmlScript_BrowserLibApi_t* RZ_WmlScript_GetBrowserLibApi() { return &kBrowserLibApi; }

// Called by the proxy with the handler as owner. Without a listener on the page it reports
// success, so a missing listener does not count as an error.
RZ_Status_t RZ_WmlScript_ScrListenerApi_Started(void* owner, RZ_Word argument) {
    RZ_Object_t* listener = Of(owner)->wmlScrListener;
    if (!listener) return RZ_STAT_SUCCESS;
    return RZ_ClassOf<IWmlScriptListener_Class_t>(listener)->scriptStarted(listener, argument);
}

// Passes the script's status and result on unread; their meaning is left to the page's listener.
RZ_Status_t RZ_WmlScript_ScrListenerApi_Finished(void* owner, RZ_Word status, RZ_Word result) {
    RZ_Object_t* listener = Of(owner)->wmlScrListener;
    if (!listener) return RZ_STAT_SUCCESS;
    return RZ_ClassOf<IWmlScriptListener_Class_t>(listener)->scriptFinished(listener, status, result);
}

// Like the five functions after it, turns the owner back into the handler and calls the page's
// function on the interface object found in Initialize. The page's status goes back to the proxy
// unchanged.
RZ_Status_t RZ_WmlScript_BrowserLibApi_GetVar(void* owner, const RZ_Ucs2* name, RZ_Ucs2** value) {
    RZ_WmlScript_ContentHandler_t* handler = Of(owner);
    return Lib(handler)->getVar(handler->wmlBrowserLib, name, value);
}

RZ_Status_t RZ_WmlScript_BrowserLibApi_SetVar(void* owner, const RZ_Ucs2* name, const RZ_Ucs2* value) {
    RZ_WmlScript_ContentHandler_t* handler = Of(owner);
    return Lib(handler)->setVar(handler->wmlBrowserLib, name, value);
}

// The URL goes to the page as the script gave it; nothing is resolved or checked here, and the
// parameter and header are handed on in the same way.
RZ_Status_t RZ_WmlScript_BrowserLibApi_Go(void* owner, const RZ_Ucs2* url, const RZ_Ucs2* parameter,
                                          RZ_Object_t* header) {
    RZ_WmlScript_ContentHandler_t* handler = Of(owner);
    return Lib(handler)->go(handler->wmlBrowserLib, url, parameter, header);
}

RZ_Status_t RZ_WmlScript_BrowserLibApi_Prev(void* owner) {
    RZ_WmlScript_ContentHandler_t* handler = Of(owner);
    return Lib(handler)->prev(handler->wmlBrowserLib);
}

RZ_Status_t RZ_WmlScript_BrowserLibApi_NewContext(void* owner) {
    RZ_WmlScript_ContentHandler_t* handler = Of(owner);
    return Lib(handler)->newContext(handler->wmlBrowserLib);
}

RZ_Status_t RZ_WmlScript_BrowserLibApi_Refresh(void* owner) {
    RZ_WmlScript_ContentHandler_t* handler = Of(owner);
    return Lib(handler)->refresh(handler->wmlBrowserLib);
}
