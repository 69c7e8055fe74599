// The WMLScript content handler: compiled WMLScript that a page loads (an
// embedded load of a page that serves the WMLBrowser library, in practice a
// WML deck) becomes a child handler without a box tree that hands the
// bytecode to the script interpreter through a script proxy. Two call
// tables let the running script reach the page: its WMLBrowser library
// calls and the script's start and finish. While the handler lives, its
// proxy is the WAE context's current script proxy.
#pragma once

#include "rz_hed_contenthandler.h"
#include "rz_wml_scrproxy.h"

// ---- What the referring page offers ----

// The WMLScript browser library of a page: a secondary interface.
struct IWmlBrowserLib_Class_t {
    RZ_Object_SecondaryClass_t secondary;
    RZ_Status_t (*init)(RZ_Object_t* lib);
    // The value as a new NUL-terminated UCS-2 string (RZ_Mem_Free).
    RZ_Status_t (*getVar)(RZ_Object_t* lib, const RZ_Ucs2* name, RZ_Ucs2** value);
    RZ_Status_t (*setVar)(RZ_Object_t* lib, const RZ_Ucs2* name, const RZ_Ucs2* value);
    // Each may be null; the library copies what it keeps.
    RZ_Status_t (*go)(RZ_Object_t* lib, const RZ_Ucs2* url, const RZ_Ucs2* parameter, RZ_Object_t* header);
    RZ_Status_t (*prev)(RZ_Object_t* lib);
    RZ_Status_t (*newContext)(RZ_Object_t* lib);
    RZ_Status_t (*refresh)(RZ_Object_t* lib);
};
extern const IWmlBrowserLib_Class_t IWmlBrowserLib_Class;

// The script listener of a page: a script started and finished (the words
// are the interpreter's: the script's URL at the start, its status and
// result at the finish).
struct IWmlScriptListener_Class_t {
    RZ_Object_SecondaryClass_t secondary;
    RZ_Status_t (*scriptStarted)(RZ_Object_t* listener, RZ_Word argument);
    RZ_Status_t (*scriptFinished)(RZ_Object_t* listener, RZ_Word status, RZ_Word result);
};
extern const IWmlScriptListener_Class_t IWmlScriptListener_Class;

// ---- The handler ----

struct RZ_WmlScript_ContentHandler_t {
    RZ_HED_ContentHandler_t super;
    RZ_Ucs2* scriptUrl;             // the request's URL, owned
    RZ_ScrProxy_t* scriptProxy;     // owned
    RZ_Object_t* wmlBrowserLib;     // the page's IWmlBrowserLib, found at Initialize
    RZ_Object_t* wmlScrListener;    // the page's IWmlScriptListener, or null
};
extern const RZ_HED_ContentHandler_Class_t RZ_WmlScript_ContentHandler_Class;

// Construction arguments (parent node, URL request), as the MIME table
// passes them: 10 when the proxy cannot be made, else the status of its
// initialisation and of its registration in the WAE context.
RZ_Status_t RZ_WmlScript_ContentHandler_Construct(RZ_Object_t* object, va_list* args);
// Aborts the script, clears the WAE context's proxy, deletes the proxy.
void RZ_WmlScript_ContentHandler_Destruct(RZ_Object_t* object);
RZ_WmlScript_ContentHandler_t* RZ_WmlScript_ContentHandler_New(RZ_HED_DocumentNode_t* parent,
                                                               RZ_HED_UrlRequest_t* request);
// The script's URL (kept by the handler).
const RZ_Ucs2* RZ_WmlScript_ContentHandler_GetUrl(RZ_WmlScript_ContentHandler_t* handler);

// The slots it overrides.
RZ_Status_t RZ_WmlScript_ContentHandler_Cancel(RZ_HED_DocumentNode_t* node, RZ_Int32 cancelType);
// Starts the script with the response's bytecode: 1, 0 when the page offers
// no browser library, 10, 17, or the proxy's refusal (163 while a script
// runs).
RZ_Status_t RZ_WmlScript_ContentHandler_Initialize(RZ_HED_DocumentNode_t* node, RZ_HED_UrlResponse_t* response);
RZ_Status_t RZ_WmlScript_ContentHandler_GetBoxTree(RZ_HED_DocumentNode_t* node, RZ_LMgr_Box_t** boxTree);
RZ_Status_t RZ_WmlScript_ContentHandler_Suspend(RZ_HED_DocumentNode_t* node);
RZ_Status_t RZ_WmlScript_ContentHandler_GainFocus(RZ_HED_ContentHandler_t* handler);
RZ_Text_Abstract_t* RZ_WmlScript_ContentHandler_GetTitle(RZ_HED_ContentHandler_t* handler);

// The browser message GainFocus sends (first word 1) from dispatcher key 6
// to key 5.
constexpr RZ_Uint16 RZ_WMLSCRIPT_GAIN_FOCUS_MESSAGE = 304;
constexpr RZ_Uint32 RZ_WMLSCRIPT_GAIN_FOCUS_FROM = 6, RZ_WMLSCRIPT_GAIN_FOCUS_TO = 5;

// ---- The tables the script proxy calls (the handler first) ----

using RZ_WmlScript_ScrListenerApi_t = RZ_ScrProxy_ListenerApi_t;
using RZ_WmlScript_BrowserLibApi_t = RZ_ScrProxy_BrowserApi_t;
const RZ_WmlScript_ScrListenerApi_t* RZ_WmlScript_GetScrListenerApi();
const RZ_WmlScript_BrowserLibApi_t* RZ_WmlScript_GetBrowserLibApi();

// To the page's listener; 1 when it has none.
RZ_Status_t RZ_WmlScript_ScrListenerApi_Started(void* handler, RZ_Word argument);
RZ_Status_t RZ_WmlScript_ScrListenerApi_Finished(void* handler, RZ_Word status, RZ_Word result);
// To the page's browser library, which must be there.
RZ_Status_t RZ_WmlScript_BrowserLibApi_GetVar(void* handler, const RZ_Ucs2* name, RZ_Ucs2** value);
RZ_Status_t RZ_WmlScript_BrowserLibApi_SetVar(void* handler, const RZ_Ucs2* name, const RZ_Ucs2* value);
RZ_Status_t RZ_WmlScript_BrowserLibApi_Go(void* handler, const RZ_Ucs2* url, const RZ_Ucs2* parameter,
                                          RZ_Object_t* header);
RZ_Status_t RZ_WmlScript_BrowserLibApi_Prev(void* handler);
RZ_Status_t RZ_WmlScript_BrowserLibApi_NewContext(void* handler);
RZ_Status_t RZ_WmlScript_BrowserLibApi_Refresh(void* handler);
