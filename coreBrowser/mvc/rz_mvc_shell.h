// The shell: the controller between the document root, the view and the
// browser application. It owns the document root and is its document
// listener, is the view's listener, starts every top-level load with the
// load listener of that load, turns the root's notifications into a
// redisplay of the box tree, into load-progress and error reports through
// the application services, and into one completion report per load.
// Showing a box tree and a title are left to the platform shell
// (rz_mvc_ujxshell.h), the one class that is instantiated.
//
// The file also holds the load manager: the load listener the browser
// application attaches to a load a phone object asked for, which tells that
// object once how the load ended.
#pragma once

#include "rz_hed_documentroot.h"
#include "rz_msg_dispatcher.h"

struct RZ_MVC_View_t;
struct RZ_Browser_AppServices_t;
struct RZ_LMgr_Box_t;

// The browser status of a failed first load: the browser closes.
constexpr RZ_Status_t RZ_STAT_BROWSER_CLOSED = 25;

// The message id of a posted redisplay.
constexpr RZ_Uint16 RZ_MVC_SHELL_MSG_DOCUMENT_CHANGED = 1;
// The box property that names a fragment target.
constexpr RZ_Uint16 RZ_MVC_SHELL_FRAGMENT_PROPERTY = 63;

// ---- The load listener ----

struct RZ_MVC_ILoadListener_Class_t {
    RZ_Object_SecondaryClass_t secondary;
    void (*loadFinished)(RZ_Object_t* listener, RZ_Uint8 success);
};
// The interface record that every load listener's class derives from.
extern const RZ_MVC_ILoadListener_Class_t RZ_MVC_ILoadListener_Class;
// Calls the listener's LoadFinished (a secondary of an RZ_MVC_ILoadListener
// class).
void RZ_MVC_LoadListener_LoadFinished(RZ_Object_t* listener, RZ_Uint8 success);

// ---- The shell ----

struct RZ_MVC_Shell_t {
    RZ_Object_Core_t core;
    RZ_Object_Core_t viewListener;       // RZ_MVC_Shell_IViewListener_Class secondary
    RZ_Object_Core_t documentListener;   // RZ_MVC_Shell_IDocumentListener_Class secondary (or a subclass's)
    RZ_Object_Core_t messageListener;    // RZ_MVC_Shell_IMessageListener_Class secondary
    RZ_MVC_View_t* view;                 // set once; not owned
    RZ_Object_t* loadListener;           // of the current top-level load; not owned
    RZ_Word owner;                       // kept only
    RZ_HED_DocumentRoot_t* documentRoot; // deleted by the platform shell
    RZ_HED_DocumentNode_t* prevDocument; // the page detached at the last NewDocument; owned
    const RZ_Browser_AppServices_t* appServices;  // the services the root was given; not owned
    RZ_Uint16 pendingChanges;            // redisplays posted and not handled yet
};

struct RZ_MVC_Shell_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    RZ_Uint8* instanceCount;                        // live shells
    const struct RZ_WBXML_Dictionary_t* const* dictionaries;  // null-terminated
    RZ_Status_t (*initializeClass)(const RZ_MVC_Shell_Class_t* shellClass);
    void (*terminateClass)(const RZ_MVC_Shell_Class_t* shellClass);
    // Slots.
    RZ_Status_t (*setRootBox)(RZ_MVC_Shell_t* shell, RZ_LMgr_Box_t* boxTree);
    RZ_Status_t (*updateTitle)(RZ_MVC_Shell_t* shell);
    RZ_Status_t (*loseFocus)(RZ_MVC_Shell_t* shell);
    RZ_Status_t (*gainFocus)(RZ_MVC_Shell_t* shell);
    RZ_Status_t (*showDocument)(RZ_MVC_Shell_t* shell);
};
extern const RZ_MVC_Shell_Class_t RZ_MVC_Shell_Class;
// The live shells (the class data of the shell and its subclasses).
extern RZ_Uint8 RZ_MVC_Shell_Instances;
extern const RZ_HED_IDocumentListener_Class_t RZ_MVC_Shell_IDocumentListener_Class;
extern const RZ_Msg_IMessageListener_Class_t RZ_MVC_Shell_IMessageListener_Class;
// Of the view's listener interface (RZ_MVC_IViewListener_Class).
extern const RZ_Object_SecondaryClass_t* const RZ_MVC_Shell_IViewListener;

// The WBXML dictionaries the shell registers: WML 2.0, then WML 1.0 to 1.3.
extern const struct RZ_WBXML_Dictionary_t* const RZ_MVC_Shell_Dictionaries[];
RZ_Status_t RZ_MVC_Shell_InitializeClass(const RZ_MVC_Shell_Class_t* shellClass);
void RZ_MVC_Shell_TerminateClass(const RZ_MVC_Shell_Class_t* shellClass);

// Arguments: owner, MIME table, application services table, application
// context (registered as context component 28). 1, 10, 11, or the class
// initialiser's or the context's status.
RZ_Status_t RZ_MVC_Shell_Construct(RZ_Object_t* object, va_list* args);
void RZ_MVC_Shell_Destruct(RZ_Object_t* object);

// 19 when a view is set already; 1, or 11 when the view takes no listener.
RZ_Status_t RZ_MVC_Shell_SetView(RZ_MVC_Shell_t* shell, RZ_MVC_View_t* view);
// A top-level load of the URL (normalised) with reason 1; an earlier load's
// listener hears LoadFinished(0) first. 1, 10 or 11.
RZ_Status_t RZ_MVC_Shell_LoadUrl(RZ_MVC_Shell_t* shell, RZ_Text_Abstract_t* url, RZ_Object_t* loadListener);
// The same with a request (taken over).
RZ_Status_t RZ_MVC_Shell_LoadRequest(RZ_MVC_Shell_t* shell, RZ_HED_UrlRequest_t* request,
                                     RZ_Object_t* loadListener);
RZ_Status_t RZ_MVC_Shell_Cancel(RZ_MVC_Shell_t* shell);
RZ_Status_t RZ_MVC_Shell_HistoryLoad(RZ_MVC_Shell_t* shell, RZ_Int32 direction);
RZ_Text_Abstract_t* RZ_MVC_Shell_GetUrl(RZ_MVC_Shell_t* shell);
RZ_Text_Abstract_t* RZ_MVC_Shell_GetTitle(RZ_MVC_Shell_t* shell);
RZ_HED_UrlRequest_t* RZ_MVC_Shell_GetUrlRequest(RZ_MVC_Shell_t* shell);
RZ_Status_t RZ_MVC_Shell_CollectNumbers(RZ_MVC_Shell_t* shell, RZ_ADT_DynamicVector_t* numbers);
RZ_Status_t RZ_MVC_Shell_ClearCookies(RZ_MVC_Shell_t* shell, RZ_Word clientData);
// An error note through the services' error API: class 1 codes 39 and 205
// show nothing.
void RZ_MVC_Shell_ReportError(RZ_MVC_Shell_t* shell, RZ_Uint16 errorClass, RZ_Uint32 errorCode);
RZ_Status_t RZ_MVC_Shell_RestorePrevDocument(RZ_MVC_Shell_t* shell);
// A new text (the caller's) of the URL trimmed, escaped with the query set
// (escapes kept) and given "http://" when it has no scheme; null on failure.
RZ_Text_Abstract_t* RZ_MVC_Shell_NormalizeUrl(RZ_Text_Abstract_t* url);

// The slots through the shell's class.
RZ_Status_t RZ_MVC_Shell_SetRootBox(RZ_MVC_Shell_t* shell, RZ_LMgr_Box_t* boxTree);
RZ_Status_t RZ_MVC_Shell_UpdateTitle(RZ_MVC_Shell_t* shell);
RZ_Status_t RZ_MVC_Shell_LoseFocus(RZ_MVC_Shell_t* shell);
RZ_Status_t RZ_MVC_Shell_GainFocus(RZ_MVC_Shell_t* shell);
RZ_Status_t RZ_MVC_Shell_ShowDocument(RZ_MVC_Shell_t* shell);
// The shell's own implementations (the platform shell calls them).
RZ_Status_t RZ_MVC_Shell_DoLoseFocus(RZ_MVC_Shell_t* shell);
RZ_Status_t RZ_MVC_Shell_DoGainFocus(RZ_MVC_Shell_t* shell);
RZ_Status_t RZ_MVC_Shell_DoShowDocument(RZ_MVC_Shell_t* shell);

// The document-listener operations (the listener is the shell's secondary).
RZ_Status_t RZ_MVC_Shell_NewDocument(RZ_Object_t* listener, RZ_HED_DocumentRoot_t* root);
RZ_Status_t RZ_MVC_Shell_LoadComplete(RZ_Object_t* listener, RZ_HED_DocumentRoot_t* root, RZ_Uint16 errorClass,
                                      RZ_Uint32 errorCode);
RZ_Status_t RZ_MVC_Shell_DocumentChanged(RZ_Object_t* listener, RZ_HED_DocumentRoot_t* root);
RZ_Status_t RZ_MVC_Shell_LoadingStateChanged(RZ_Object_t* listener, RZ_HED_DocumentRoot_t* root, RZ_Uint8 loading);
RZ_Status_t RZ_MVC_Shell_ErrorReported(RZ_Object_t* listener, RZ_HED_DocumentRoot_t* root, RZ_Uint16 errorClass,
                                       RZ_Uint32 errorCode, RZ_HED_ErrorCallback_f callback);
RZ_Status_t RZ_MVC_Shell_ShowFragment(RZ_Object_t* listener, RZ_LMgr_Box_t* boxTree, RZ_Text_Abstract_t* fragment);
// The message listener's operation: a posted redisplay.
RZ_Status_t RZ_MVC_Shell_HandleMessage(RZ_Object_t* listener, RZ_Msg_Message_t* message);
// The view listener's operation: a view failure, reported, and the page
// before shown again.
RZ_Status_t RZ_MVC_Shell_ViewStatus(RZ_Object_t* listener, RZ_Status_t status);

// The shell that embeds one of its secondaries.
RZ_MVC_Shell_t* RZ_MVC_Shell_FromSecondary(RZ_Object_t* secondary);

// ---- The load manager ----

// The phone event the load manager sends its target: (success, word, 0).
constexpr RZ_Uint16 RZ_BROWSER_LOAD_FINISHED_EVENT = 0x4314;

struct RZ_Browser_LoadMgr_t {
    RZ_Object_Core_t core;
    RZ_Object_Core_t loadListener;  // RZ_Browser_LoadMgr_ILoadListener_Class secondary
    void* target;                   // a phone framework object
    RZ_Word word;                   // handed back unchanged (it carries the requester)
};
extern const RZ_Object_DynamicClass_t RZ_Browser_LoadMgr_Class;
extern const RZ_MVC_ILoadListener_Class_t RZ_Browser_LoadMgr_ILoadListener_Class;

// Null when out of memory.
RZ_Browser_LoadMgr_t* RZ_Browser_LoadMgr_New(void* target, RZ_Word word);
// Arguments: target, word.
RZ_Status_t RZ_Browser_LoadMgr_Construct(RZ_Object_t* object, va_list* args);
// Sends 0x4314 (success, word, 0) to the target and deletes the manager.
void RZ_Browser_LoadMgr_LoadFinished(RZ_Object_t* listener, RZ_Uint8 success);
// The manager's load-listener secondary (what LoadUrl takes).
inline RZ_Object_t* RZ_Browser_LoadMgr_Listener(RZ_Browser_LoadMgr_t* manager) {
    return manager ? &manager->loadListener : nullptr;
}
