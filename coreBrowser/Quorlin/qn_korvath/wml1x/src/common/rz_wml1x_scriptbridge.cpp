// The WMLScript side of the WML 1.x content handler: the browser library
// that a script of the deck calls (variables, go, prev, new context) and
// the listener told when the script starts and ends. A go or prev asked for
// by the script is only recorded; it runs when the script has ended.
#include <cstddef>

#include "AppServices.h"
#include "rz_hed_documentroot.h"
#include "rz_hed_header.h"
#include "rz_wae.h"
#include "rz_wml1x_contenthandler.h"
#include "rz_wml_interp.h"
#include "rz_wml_task.h"
#include "rz_wmlscript_contenthandler.h"
#include "rzx_ctx_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

// The browser context component of the application services' context.
constexpr int kAppServicesComponent = 28;

// Both secondaries handed to the functions below, the browser library and the script listener, are
// members embedded in the content handler, so the way back is through the primary object. The
// class check makes the cast valid and must itself refuse null, since a null secondary is passed
// on to it as a null primary. Callers treat a null result as failure.
RZ_Wml1x_ContentHandler_t* HandlerOf(RZ_Object_t* secondary) {
    RZ_Object_t* primary = secondary ? RZ_Object_GetPrimary(secondary) : nullptr;
    return RZ_Object_IsInstanceOf(primary, &RZ_Wml1x_ContentHandler_Class)
               ? reinterpret_cast<RZ_Wml1x_ContentHandler_t*>(primary)
               : nullptr;
}

// The top node is cast only after the check that it is a document root; a handler in a tree with
// any other top gives null.
RZ_HED_DocumentRoot_t* RootOf(RZ_Wml1x_ContentHandler_t* ch) {
    RZ_HED_DocumentNode_t* top = RZ_HED_DocumentNode_GetRootNode(&ch->super.super.super);
    return RZ_HED_DocumentRoot_IsRoot(top) ? reinterpret_cast<RZ_HED_DocumentRoot_t*>(top) : nullptr;
}

// The Lib functions give the class table slots of the exact type it needs and forward to the
// public functions, which hold the behaviour.
RZ_Status_t LibInit(RZ_Object_t* lib) { return RZ_Wml1x_BrowserLib_Init(lib); }
RZ_Status_t LibGetVar(RZ_Object_t* lib, const RZ_Ucs2* name, RZ_Ucs2** value) {
    return RZ_Wml1x_BrowserLib_GetVar(lib, name, value);
}
RZ_Status_t LibSetVar(RZ_Object_t* lib, const RZ_Ucs2* name, const RZ_Ucs2* value) {
    return RZ_Wml1x_BrowserLib_SetVar(lib, name, value);
}
RZ_Status_t LibGo(RZ_Object_t* lib, const RZ_Ucs2* url, const RZ_Ucs2* parameter, RZ_Object_t* header) {
    return RZ_Wml1x_BrowserLib_Go(lib, url, parameter, header);
}
RZ_Status_t LibPrev(RZ_Object_t* lib) { return RZ_Wml1x_BrowserLib_Prev(lib); }
RZ_Status_t LibNewContext(RZ_Object_t* lib) { return RZ_Wml1x_BrowserLib_NewContext(lib); }
RZ_Status_t LibRefresh(RZ_Object_t* lib) { return RZ_Wml1x_BrowserLib_Refresh(lib); }

// The listener slots carry plain words, so the status is narrowed back here. The finish slot's
// last word is dropped.
RZ_Status_t ListenerStarted(RZ_Object_t* listener, RZ_Word argument) {
    return RZ_Wml1x_ScriptListener_Started(listener, static_cast<RZ_Status_t>(argument));
}
RZ_Status_t ListenerFinished(RZ_Object_t* listener, RZ_Word status, RZ_Word) {
    return RZ_Wml1x_ScriptListener_Finished(listener, static_cast<RZ_Status_t>(status));
}

}  // namespace

RZ_Status_t RZ_Wml1x_BrowserLib_Init(RZ_Object_t* lib) {
    RZ_Wml1x_ContentHandler_t* ch = HandlerOf(lib);
    if (!ch) return RZ_STAT_FAILURE;
    // The commit's own status becomes the result of the library's start.
    return RZ_Wml_CommitPendingVars(&ch->interp);
}

RZ_Status_t RZ_Wml1x_BrowserLib_GetVar(RZ_Object_t* lib, const RZ_Ucs2* name, RZ_Ucs2** value) {
    RZ_Wml1x_ContentHandler_t* ch = HandlerOf(lib);
    // Cleared before the handler is checked, so a caller that gets a failure finds null here and
    // not an old pointer.
    if (value) *value = nullptr;
    if (!ch) return RZ_STAT_FAILURE;
    return RZ_Wml_GetVar(&ch->interp, name, value);
}

RZ_Status_t RZ_Wml1x_BrowserLib_SetVar(RZ_Object_t* lib, const RZ_Ucs2* name, const RZ_Ucs2* value) {
    RZ_Wml1x_ContentHandler_t* ch = HandlerOf(lib);
    if (!ch) return RZ_STAT_FAILURE;
    return RZ_Wml_SetVar(&ch->interp, name, value);
}

// The navigation runs after the script has ended, when the caller's strings and header may be
// gone, so the pending go gets copies of its own. A null argument stays null and is a valid value.
RZ_Status_t RZ_Wml1x_BrowserLib_Go(RZ_Object_t* lib, const RZ_Ucs2* url, const RZ_Ucs2* parameter,
                                   RZ_Object_t* header) {
    RZ_Wml1x_ContentHandler_t* ch = HandlerOf(lib);
    if (!ch) return RZ_STAT_FAILURE;
    RZ_Ucs2* urlCopy = url ? RZ_Str_Strdup(url) : nullptr;
    RZ_Ucs2* parameterCopy = parameter ? RZ_Str_Strdup(parameter) : nullptr;
    RZ_HED_Header_t* headerCopy = header ? RZ_HED_Header_Clone(reinterpret_cast<RZ_HED_Header_t*>(header)) : nullptr;
    // Each source is tested together with its copy, so only a copy that was needed and is missing
    // counts. With a url but no parameter or header, a null urlCopy alone leads here. Nothing is
    // recorded in that case, and a navigation already pending stays as it was.
    if ((url && !urlCopy) || (parameter && !parameterCopy) || (header && !headerCopy)) {
        RZ_Str_Delete(urlCopy);
        RZ_Str_Delete(parameterCopy);
        if (headerCopy) RZ_Object_Delete(headerCopy);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    // The interpreter takes over the three copies; they must not be freed here afterwards.
    RZ_Wml_SetPendingGo(&ch->interp, urlCopy, parameterCopy, headerCopy);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wml1x_BrowserLib_Prev(RZ_Object_t* lib) {
    RZ_Wml1x_ContentHandler_t* ch = HandlerOf(lib);
    if (!ch) return RZ_STAT_FAILURE;
    // Success means only that the request was recorded. Whether going back works shows when the
    // finished listener runs it.
    RZ_Wml_SetPendingPrev(&ch->interp);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wml1x_BrowserLib_NewContext(RZ_Object_t* lib) {
    RZ_Wml1x_ContentHandler_t* ch = HandlerOf(lib);
    if (!ch) return RZ_STAT_FAILURE;
    // Unlike go and prev this takes effect at once, while the script is still running.
    RZ_Wml_NewContext(&ch->interp);
    return RZ_STAT_SUCCESS;
}

// The card is shown again whenever a script ends without go or prev.
RZ_Status_t RZ_Wml1x_BrowserLib_Refresh(RZ_Object_t*) { return RZ_STAT_SUCCESS; }

// The status the script started with is ignored. A handler without a document root is a failure,
// but application services without a scriptBegin callback are not.
RZ_Status_t RZ_Wml1x_ScriptListener_Started(RZ_Object_t* listener, RZ_Status_t) {
    RZ_Wml1x_ContentHandler_t* ch = HandlerOf(listener);
    RZ_HED_DocumentRoot_t* root = ch ? RootOf(ch) : nullptr;
    if (!root) return RZ_STAT_FAILURE;
    if (root->appServices && root->appServices->scriptBegin)
        root->appServices->scriptBegin(RZ_Ctx_Get(kAppServicesComponent, 0));
    return RZ_STAT_SUCCESS;
}

// The order matters: save the script's url, delete the script child, run the recorded navigation,
// then tell the application.
RZ_Status_t RZ_Wml1x_ScriptListener_Finished(RZ_Object_t* listener, RZ_Status_t status) {
    RZ_Wml1x_ContentHandler_t* ch = HandlerOf(listener);
    RZ_ASSERT(ch);
    if (!ch) return RZ_STAT_FAILURE;
    RZ_HED_CompositeNode_t* composite = &ch->super.composite;
    const RZ_Word key = RZ_Wml_ScriptChildKey();
    RZ_Ucs2* scriptUrl = nullptr;
    // The url belongs to the script child, so it is copied before the child is deleted. It stays
    // null when there is no child, the child is no script handler, it has no url or the copy
    // fails; scriptEnd is then called with null.
    if (RZ_HED_DocumentNode_t* child = RZ_HED_CompositeNode_LookupChild(composite, key)) {
        if (RZ_Object_IsInstanceOf(child, &RZ_WmlScript_ContentHandler_Class))
            if (const RZ_Ucs2* url =
                    RZ_WmlScript_ContentHandler_GetUrl(reinterpret_cast<RZ_WmlScript_ContentHandler_t*>(child)))
                scriptUrl = RZ_Str_Strdup(url);
        // The child under the script key goes whatever its class is, and before the navigation
        // starts.
        RZ_HED_CompositeNode_DeleteChild(composite, key);
    }
    RZ_Status_t result = RZ_Wml_RunPendingScriptNavigation(&ch->interp, status);
    // Looked up only after the navigation, so it is the tree as it stands then that counts.
    // Without a root the result is a failure even if the navigation succeeded.
    RZ_HED_DocumentRoot_t* root = RootOf(ch);
    if (!root)
        result = RZ_STAT_FAILURE;
    else if (root->appServices && root->appServices->scriptEnd)
        root->appServices->scriptEnd(RZ_Ctx_Get(kAppServicesComponent, 0), scriptUrl);
    RZ_Str_Delete(scriptUrl);
    return result;
}

// The offset says where the browser library sits inside the content handler, which is what
// HandlerOf depends on to get back from it. The functions must stay in the slot order of the
// interface class.
const IWmlBrowserLib_Class_t RZ_Wml1x_ContentHandler_IWmlBrowserLib_Class = {
    {{RZ_Class(&IWmlBrowserLib_Class), RZ_Object_Core_QuerySecondary}, offsetof(RZ_Wml1x_ContentHandler_t, browserLib)},
    LibInit,
    LibGetVar,
    LibSetVar,
    LibGo,
    LibPrev,
    LibNewContext,
    LibRefresh};

// The same arrangement for the listener, with the offset of its own member.
const IWmlScriptListener_Class_t RZ_Wml1x_ContentHandler_IWmlScriptListener_Class = {
    {{RZ_Class(&IWmlScriptListener_Class), RZ_Object_Core_QuerySecondary},
     offsetof(RZ_Wml1x_ContentHandler_t, scriptListener)},
    ListenerStarted,
    ListenerFinished};
