// The document root: the top node of the document tree and the engine's one
// entry for loading. It keeps a record of every running load, hands the
// requests to its loader, turns each finished load into a content handler
// through the MIME table and attaches it to the node that asked for it,
// records the top-level loads in the history, holds the one request that
// waits while a cancel runs and the error of a load cycle or a processing
// step, and tells its document listener (the shell) what happens. It also
// goes back and forward in the history, keeps the contexts of the WML
// runtime, and serves the shell's operations on the page.
#pragma once

#include "rz_adt_map.h"
#include "rz_adt_vector.h"
#include "rz_hed_contenthandler.h"
#include "rz_hed_context.h"
#include "rz_hed_contentdispatcher.h"
#include "rz_hed_history.h"
#include "rz_hed_loader.h"

struct RZ_HED_DocumentRoot_t;
struct RZ_HED_AppServices_t;  // the browser application's services record
struct RZ_LMgr_Box_t;

// Browser statuses of the document layer.
// (39, 147, 205 are the loader's.) The loader's result was HTTP 302.
constexpr RZ_Status_t RZ_STAT_HTTP_REDIRECT = 29;
// What a history load returns when there is no entry in its direction.
constexpr RZ_Status_t RZ_STAT_NO_CURRENT_ENTRY = 201;
constexpr RZ_Status_t RZ_STAT_NO_BACK_ENTRY = 202;
constexpr RZ_Status_t RZ_STAT_NO_FORWARD_ENTRY = 203;

// Error classes: 1 a browser status, 2 an HTTP status with bit 31 set.
enum : RZ_Uint16 {
    RZ_HED_ERROR_NONE = 0,
    RZ_HED_ERROR_BROWSER = 1,
    RZ_HED_ERROR_HTTP = 2,
};
constexpr RZ_Uint32 RZ_HED_HTTP_STATUS_BIT = 0x80000000u;

// History directions of RZ_HED_DocumentRoot_HistoryLoad beyond those of the
// history stack (0 back, 1 current, 2 forward).
enum : RZ_Int32 {
    RZ_HED_HISTORY_BACK_AFTER_ERROR = 3,
    RZ_HED_HISTORY_FORWARD_AFTER_ERROR = 4,
};

// Context ids: the root's variable context, the WML runtime's second one,
// and the first id handed out on request.
enum : RZ_Uint8 {
    RZ_HED_CONTEXT_VARIABLES = 1,
    RZ_HED_CONTEXT_SECOND = 2,
    RZ_HED_CONTEXT_FIRST_FREE = 100,
};

// Event-log records the root writes.
enum : RZ_Uint8 {
    RZ_HED_EVLOG_HISTORY_PUSH = 5,
    RZ_HED_EVLOG_FORWARD = 7,
    RZ_HED_EVLOG_BACK = 8,
};

// Called by the listener once it has shown an error.
using RZ_HED_ErrorCallback_f = RZ_Status_t (*)(RZ_HED_DocumentRoot_t* root, RZ_Uint16 errorClass,
                                               RZ_Uint32 errorCode);

// The document listener (the shell): the interface its listener object is
// of. The root calls every operation but Notify.
struct RZ_HED_IDocumentListener_Class_t {
    RZ_Object_SecondaryClass_t secondary;
    RZ_Status_t (*newDocument)(RZ_Object_t* listener, RZ_HED_DocumentRoot_t* root);
    RZ_Status_t (*loadComplete)(RZ_Object_t* listener, RZ_HED_DocumentRoot_t* root, RZ_Uint16 errorClass,
                                RZ_Uint32 errorCode);
    RZ_Status_t (*documentChanged)(RZ_Object_t* listener, RZ_HED_DocumentRoot_t* root);
    RZ_Status_t (*loadingStateChanged)(RZ_Object_t* listener, RZ_HED_DocumentRoot_t* root, RZ_Uint8 loading);
    RZ_Status_t (*reportError)(RZ_Object_t* listener, RZ_HED_DocumentRoot_t* root, RZ_Uint16 errorClass,
                               RZ_Uint32 errorCode, RZ_HED_ErrorCallback_f callback);
    RZ_Status_t (*showFragment)(RZ_Object_t* listener, RZ_LMgr_Box_t* boxTree, RZ_Text_Abstract_t* fragment);
    RZ_Status_t (*notify)(RZ_Object_t* listener, RZ_HED_DocumentRoot_t* root, RZ_Int32 value);
    RZ_Status_t (*cookiesCleared)(RZ_Object_t* listener, RZ_Word clientData);
};
extern const RZ_HED_IDocumentListener_Class_t RZ_HED_IDocumentListener_Class;

// One running load: the node that asked for it, the caller's word handed
// back with the response, and the loader's transaction id. Its address is
// the loader's client data.
struct RZ_HED_LoadListEntry_t {
    RZ_HED_DocumentNode_t* owner;
    RZ_Word clientData;
    RZ_Uint16 transactionId;
};

struct RZ_HED_DocumentRoot_t {
    RZ_HED_DocumentNode_t super;
    RZ_Object_Core_t compositeNode;     // RZ_HED_ICompositeNode_Class secondary
    RZ_Object_Core_t loadRecipient;     // RZ_HED_ILoadRecipient_Class secondary
    RZ_Object_Core_t loaderListener;    // RZ_HED_ILoaderListener_Class secondary
    RZ_Object_Core_t dispatchListener;  // RZ_HED_IDispatchListener_Class secondary
    RZ_Object_t* documentListener;      // not owned; set once after creation
    RZ_HED_DocumentNode_t* childNode;   // owned; the page's content handler
    RZ_HED_UrlRequest_t* pendingRequest;  // owned unless a history entry's
    RZ_HED_Loader_t* loader;              // owned
    RZ_ADT_ResizableVector_t* loadList;   // of RZ_HED_LoadListEntry_t*, in start order
    RZ_HED_HistoryStack_t* historyStack;  // owned
    RZ_ADT_Map_t* contexts;               // context id (8 bits) -> context object
    const RZ_Object_t* mimeTable;         // not owned
    const RZ_HED_AppServices_t* appServices;  // not owned
    RZ_HED_ContentDispatcher_t* contentDispatcher;  // owned
    void* appContext;                     // kept only
    RZ_Uint8 loading;                     // a load cycle runs
    RZ_Int16 processingDepth;
    RZ_Uint8 cancelling;                  // all loads are being cancelled
    RZ_Uint16 errorClass;                 // the held error; class 0 code 1: none
    RZ_Uint32 errorCode;
};

struct RZ_HED_DocumentRoot_Class_t {
    RZ_HED_DocumentNode_Class_t node;
    RZ_Status_t (*loseFocus)(RZ_HED_DocumentNode_t* root);
    RZ_Status_t (*gainFocus)(RZ_HED_DocumentNode_t* root);
};
extern const RZ_HED_DocumentRoot_Class_t RZ_HED_DocumentRoot_Class;
extern const RZ_HED_ICompositeNode_Class_t RZ_HED_DocumentRoot_ICompositeNode_Class;
extern const RZ_HED_ILoadRecipient_Class_t RZ_HED_DocumentRoot_ILoadRecipient_Class;

// ---- Creation ----

// A root without parent over the MIME table and the services (both must be
// given); null on failure.
RZ_HED_DocumentRoot_t* RZ_HED_DocumentRoot_New(const RZ_Object_t* mimeTable, const RZ_HED_AppServices_t* appServices,
                                               void* appContext);
// Arguments: parent, MIME table, app services, application context. 1, 10, 11.
RZ_Status_t RZ_HED_DocumentRoot_Construct(RZ_Object_t* object, va_list* args);
void RZ_HED_DocumentRoot_Destruct(RZ_Object_t* object);
// The listener object (of RZ_HED_IDocumentListener_Class); 1.
RZ_Status_t RZ_HED_DocumentRoot_SetDocumentListener(RZ_HED_DocumentRoot_t* root, RZ_Object_t* listener);

// ---- Loading ----

// Takes the request (a top-level one a history entry keeps later): 1 or the
// loader's refusal (27 an unsupported scheme), 10 without memory.
RZ_Status_t RZ_HED_DocumentRoot_StartRequest(RZ_HED_DocumentRoot_t* root, RZ_HED_DocumentNode_t* owner,
                                             RZ_HED_UrlRequest_t* request, RZ_Word clientData);
// A GET of the URL with the reason: 1, 10 or 11.
RZ_Status_t RZ_HED_DocumentRoot_StartLoad(RZ_HED_DocumentRoot_t* root, RZ_HED_DocumentNode_t* owner,
                                          RZ_Text_Abstract_t* url, RZ_Uint8 reason, RZ_Word clientData);
// RZ_HED_DocumentRoot_CancelLoads (in the document node's header) cancels
// and forgets every running load of the owner.
RZ_Status_t RZ_HED_DocumentRoot_BeginProcessing(RZ_HED_DocumentRoot_t* root);
RZ_Status_t RZ_HED_DocumentRoot_EndProcessing(RZ_HED_DocumentRoot_t* root);

// The root's node slots and its own two.
RZ_Status_t RZ_HED_DocumentRoot_Cancel(RZ_HED_DocumentNode_t* node, RZ_Int32 cancelType);
RZ_Status_t RZ_HED_DocumentRoot_AttachChild(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t* child,
                                            RZ_Status_t loadStatus, RZ_HED_UrlResponse_t* response,
                                            RZ_Word clientData);
RZ_Status_t RZ_HED_DocumentRoot_HandleError(RZ_HED_DocumentNode_t* node, RZ_HED_UrlRequest_t* request,
                                            RZ_Uint16 errorClass, RZ_Uint32 errorCode);
RZ_Status_t RZ_HED_DocumentRoot_LoseFocus(RZ_HED_DocumentNode_t* node);
RZ_Status_t RZ_HED_DocumentRoot_GainFocus(RZ_HED_DocumentNode_t* node);

// The secondaries' operations.
RZ_Status_t RZ_HED_DocumentRoot_ProcessLoad(RZ_Object_t* recipient, RZ_Status_t loadStatus, RZ_Uint16 transactionId,
                                            RZ_HED_UrlResponse_t* response, RZ_HED_UrlRequest_t* request,
                                            RZ_Word clientData);
RZ_Status_t RZ_HED_DocumentRoot_LoaderStateChanged(RZ_Object_t* listener, RZ_HED_Loader_t* loader, RZ_Uint8 busy);
RZ_Status_t RZ_HED_DocumentRoot_CookiesCleared(RZ_Object_t* listener, RZ_Word clientData);
RZ_Status_t RZ_HED_DocumentRoot_DispatchComplete(RZ_Object_t* listener, RZ_Uint16 errorClass, RZ_Uint32 errorCode);
// The completion callback of an error reported at the end of a load cycle:
// LoadComplete with the error.
RZ_Status_t RZ_HED_DocumentRoot_LoadErrorAcknowledged(RZ_HED_DocumentRoot_t* root, RZ_Uint16 errorClass,
                                                      RZ_Uint32 errorCode);

// ---- History ----

// The status of StartRequest; 202, 201, 203 (0 for 3 and 4) without entry.
RZ_Status_t RZ_HED_DocumentRoot_HistoryLoad(RZ_HED_DocumentRoot_t* root, RZ_Int32 direction);
// 1, or 0 when no history response can be made.
RZ_Status_t RZ_HED_DocumentRoot_RecordHistory(RZ_HED_DocumentRoot_t* root, RZ_HED_DocumentNode_t* handler,
                                              RZ_HED_UrlRequest_t* request, RZ_HED_UrlResponse_t* response);
// The completion callback of a processing error: back to the page before.
RZ_Status_t RZ_HED_DocumentRoot_RestoreAfterError(RZ_HED_DocumentRoot_t* root, RZ_Uint16 errorClass,
                                                  RZ_Uint32 errorCode);
RZ_Status_t RZ_HED_DocumentRoot_SelectHistoryEntry(RZ_HED_DocumentRoot_t* root, RZ_HED_HistoryEntry_t* entry);

// ---- Contexts ----

// An id of 0 asks for a free id from 100 on, written back. 1 or 10.
RZ_Status_t RZ_HED_DocumentRoot_SetContext(RZ_HED_DocumentRoot_t* root, void* context, RZ_Uint8* id);
void* RZ_HED_DocumentRoot_GetContext(RZ_HED_DocumentRoot_t* root, RZ_Uint8 id);
RZ_Status_t RZ_HED_DocumentRoot_RemoveContext(RZ_HED_DocumentRoot_t* root, RZ_Uint8 id);

// ---- The shell's operations ----

// The page taken away (suspended); the caller owns it now.
RZ_HED_DocumentNode_t* RZ_HED_DocumentRoot_DetachChildNode(RZ_HED_DocumentRoot_t* root);
// A page taken away put back (the one there deleted): 1.
RZ_Status_t RZ_HED_DocumentRoot_SetChildNode(RZ_HED_DocumentRoot_t* root, RZ_HED_DocumentNode_t* node);
RZ_Text_Abstract_t* RZ_HED_DocumentRoot_GetTitle(RZ_HED_DocumentRoot_t* root);
RZ_Text_Abstract_t* RZ_HED_DocumentRoot_GetUrl(RZ_HED_DocumentRoot_t* root);
RZ_HED_UrlRequest_t* RZ_HED_DocumentRoot_GetUrlRequest(RZ_HED_DocumentRoot_t* root);
RZ_Status_t RZ_HED_DocumentRoot_ClearCookies(RZ_HED_DocumentRoot_t* root, RZ_Word clientData);
RZ_SecInfo* RZ_HED_DocumentRoot_GetSecurityInfo(RZ_HED_DocumentRoot_t* root);
// Adds the page's phone numbers (text objects) to the vector: 1, 10, 11.
RZ_Status_t RZ_HED_DocumentRoot_CollectNumbers(RZ_HED_DocumentNode_t* node, RZ_ADT_DynamicVector_t* numbers);
