// Stand-in for the WMLScript content handler (the script runtime's handler
// comes later): the content handler of a script that a page loaded, whose
// class record is also the key under which pages file the loads that leave
// them, and the two interfaces of the page it runs in: the WMLScript
// browser library (getVar, setVar, go, prev, newContext, refresh) and the
// script listener (begin, end). Initializing the handler tells the page the
// script began; a test then drives the page through the library and ends
// the script, as the interpreter would.
#pragma once

#include "rz_hed_compositecontenthandler.h"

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

// The script listener of a page: begin and end of a script (the end's
// second word is the interpreter's and may be ignored).
struct IWmlScriptListener_Class_t {
    RZ_Object_SecondaryClass_t secondary;
    RZ_Status_t (*begin)(RZ_Object_t* listener, RZ_Word argument);
    RZ_Status_t (*end)(RZ_Object_t* listener, RZ_Word argument, RZ_Word result);
};
extern const IWmlScriptListener_Class_t IWmlScriptListener_Class;

struct RZ_WmlScript_ContentHandler_t {
    RZ_HED_ContentHandler_t super;
    RZ_Ucs2* url;  // the script's URL, owned; null until initialized
};
extern const RZ_HED_ContentHandler_Class_t RZ_WmlScript_ContentHandler_Class;

// A script handler under the page; null when out of memory.
RZ_WmlScript_ContentHandler_t* RZ_WmlScript_ContentHandler_New(RZ_HED_DocumentNode_t* parent);
// The script's URL (kept by the handler), null before its response.
const RZ_Ucs2* RZ_WmlScript_ContentHandler_GetUrl(RZ_WmlScript_ContentHandler_t* handler);
// The page's browser library, null when the parent has none.
RZ_Object_t* RZ_WmlScript_ContentHandler_BrowserLib(RZ_WmlScript_ContentHandler_t* handler);
// Ends the script through the page's listener; the page usually deletes
// the handler then. The listener's status, 0 when there is none.
RZ_Status_t RZ_WmlScript_ContentHandler_End(RZ_WmlScript_ContentHandler_t* handler);
