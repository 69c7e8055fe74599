/*
 * Runs the browser as one event-driven object. Phone messages, menu choices and panel
 * notifications arrive through the event tables below and become calls on a shell, which holds the
 * page. A load or a resume creates the shell on demand; while there is none, many handlers do
 * nothing. A close takes the shell out of the application at once but deletes it later, because
 * the close may come from inside the shell's own callbacks. Suspend keeps a copy of the page's
 * request across such a close, and resume loads it again.
 */
#include "rz_browser_application.h"

#include <cstring>

#include "BrowserMimeTable.h"
#include "SimStatusCounters.h"
#include "rz_wae.h"
#include "rz_wml1x_contenthandler.h"
#include "rz_wml_msgs.h"
#include "cm_commgr.h"
#include "rz_adt_vector.h"
#include "rz_browser_wtaif.h"
#include "rz_hed_documentroot.h"
#include "rz_hed_loaderclient.h"
#include "rz_hed_mailto.h"
#include "rz_hed_urlrequest.h"
#include "rz_mvc_ujxshell.h"
#include "rz_optionslist.h"
#include "rz_selectlist.h"
#include "rz_text.h"
#include "rzx_ctx_ujx.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_msg_dsp.h"
#include "rzx_secinfo_ujx.h"
#include "scr_api.h"
#include "text.h"
#include "wait_note_app.h"

namespace {

// The single application instance. The panel and the menu are members of it, so the panel's
// handlers reach the application through this variable and its address stays valid for the
// program's life.
RZ_Browser_Application g_app;
// Clears cookies and cache while no shell exists.
RZ_HED_HttpLoaderClient_t* g_cookieClient = nullptr;
// The shell of the last close, deleted later.
RZ_MVC_UJXShell_t* g_closedShell = nullptr;

// The pointer is cleared before the deletion, so an event raised while the shell goes away cannot
// delete it a second time.
void DeleteClosedShell() {
    if (RZ_MVC_UJXShell_t* shell = g_closedShell) {
        g_closedShell = nullptr;
        RZ_Object_Delete(shell);
    }
}

constexpr std::uint16_t kPictureViewerObject = 0x66;
constexpr std::uint16_t kPictureViewerOwner = 0x7220;
constexpr std::uint16_t kPictureViewerShow = 0x4360;
constexpr RZ_Word kOptionsItemId = 254;
// Not zero, so SendOwnMessage looks up the address of this key instead of sending to the task
// itself.
constexpr RZ_Uint16 kDispatcherKeyClosed = 1;

RZ_Browser_Application* A(void* o) { return static_cast<RZ_Browser_Application*>(o); }

const std::uint16_t kNoEvents[] = {0};
const std::uint16_t* const kSubscriptions[] = {kNoEvents, kNoEvents, nullptr};

void PanelCommand(RZ_Browser_Application* app, std::uint16_t command, OocWord a = 0, OocWord b = 0) {
    ooc_send(&app->panel, PANELAPP_COMMAND, command, a, b);
}

// Gives null without a shell, so no member address is formed from a null pointer. Most callers
// have checked app->shell before.
RZ_MVC_Shell_t* Shell(RZ_Browser_Application* app) { return app->shell ? &app->shell->super : nullptr; }

// A dispatcher message without data from this task's own address: to the
// address of a dispatcher key, or (key 0) to this task's own address. 10
// when it cannot be made; a message that cannot be sent is deleted.
RZ_Status_t SendOwnMessage(RZ_Uint16 type, RZ_Uint32 key) {
    RZ_Uint16 src = 0, dst = 0;
    RZ_Msg_GetThisAddress(&src);
    if (key == 0) {
        dst = src;
    } else {
        RZ_Msg_GetAddress(key, &dst);
    }
    RZ_Msg_t* msg = RZ_Msg_New(0, src, dst, type);
    if (!msg) return RZ_STAT_OUT_OF_MEMORY;
    // A message that was sent belongs to the dispatcher; one that was refused still belongs to
    // this function.
    if (RZ_Msg_Send(msg) != RZ_STAT_SUCCESS) RZ_Msg_Delete(msg);
    return RZ_STAT_SUCCESS;
}

void ShowError(RZ_Status_t status) { RZ_Browser_ShowErrorNote(nullptr, status, 0, nullptr); }

// A new zero-terminated UCS-2 copy of a text (browser heap), or null.
RZ_Ucs2* CopyOf(RZ_Text_Abstract_t* text) {
    if (!text) return nullptr;
    const RZ_Text_Length_t n = text->characterCount;
    // The extra unit holds the terminator, so an empty text gives an allocated empty string,
    // distinct from the null for no text or no memory.
    auto* copy = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((std::size_t{n} + 1) * sizeof(RZ_Ucs2)));
    if (!copy) return nullptr;
    for (RZ_Text_Length_t i = 0; i < n; ++i) copy[i] = static_cast<RZ_Ucs2>(RZ_Text_GetCharacterAt(text, i));
    copy[n] = 0;
    return copy;
}

// Null counts as length 0, so a load without a URL goes on with an empty text.
std::size_t LengthOf(const RZ_Ucs2* s) {
    std::size_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

// The browser's close returns early when there is no shell, but the menu is told to close in
// either case.
void CloseBrowserAndMenu(RZ_Browser_Application* app) {
    ooc_send0(app, RZ_BROWSER_EV_CLOSE);
    ooc_send0(&app->menu, MENUIF_CLOSE);
}

// Creates the shell and opens the panel when there is none; resets the page
// options to their two hidden items and makes the browser the picture
// viewer's owner. 1, or 11 when the shell cannot be made.
RZ_Status_t EnsureShell(RZ_Browser_Application* app) {
    if (!app->shell) {
        // A shell left over from the last close is deleted here, before the new one is made, so
        // the two do not exist side by side.
        DeleteClosedShell();
        app->shell = RZ_MVC_UJXShell_New(ooc_ptr(app), &RZ_Browser_MimeTable, &RZ_Browser_AppServicesTable, app);
        if (!app->shell) return RZ_STAT_UNEXPECTED_ERROR;
        // The new shell has shown nothing yet. While this is 0, Stop merely cancels the load and
        // leaves the browser open.
        app->state.pageShown = 0;
        ooc_send(&app->panel, PANELAPP_OPEN, ooc_ptr(&RZ_Browser_PanelDefinition), 1, 0);
    }
    // This part runs for an existing shell too, so every load and resume starts from a fresh
    // option list without the previous page's items.
    RZ_Browser_SendEvent(OPTIONSLIST_OBJECT, OPTIONSLIST_START, ooc_ptr(app), ooc_ptr(app));
    RZ_Browser_SendEvent(OPTIONSLIST_OBJECT, OPTIONSLIST_ADD, 0, 0, 0);
    RZ_Browser_SendEvent(OPTIONSLIST_OBJECT, OPTIONSLIST_ADD, ooc_ptr(TEXT_ID(RZ_BROWSER_TEXT_OPTIONS_ITEM)),
                         kOptionsItemId, 0);
    RZ_Browser_SendEvent(kPictureViewerObject, kPictureViewerOwner, ooc_ptr(app), ooc_ptr(app));
    return RZ_STAT_SUCCESS;
}

// Reduces a failure to the two kinds shown to the user: out of memory stays, anything else becomes
// the unexpected error. Call it for failures only, as a success would come out as an error too.
RZ_Status_t Fold(RZ_Status_t status) {
    return status == RZ_STAT_OUT_OF_MEMORY ? RZ_STAT_OUT_OF_MEMORY : RZ_STAT_UNEXPECTED_ERROR;
}

// ---- RZ_Browser_BaseApp ----

OocWord BaseConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    RZ_Logger_SetLevel(4);  // the logger "korvath"
    // The message context comes first, ahead of the handler registrations and the superclass's
    // construct.
    const RZ_Status_t status = RZ_Msg_InitContext();
    RZ_ASSERT(status == RZ_STAT_SUCCESS);
    // The script engine's replies join the dispatch table.
    RZ_Script_RegisterHandlers();
    RZ_Wml_RegisterHandlers();
    RZ_MsgDsp_SetWindow(o);
    ooc_send_super(&RZ_Browser_BaseApp_Class, o, id, a1, a2, a3);
    RZ_Wae_Context_t* wae = RZ_Wae_New();
    // A context is stored only when it exists and validates; otherwise it is deleted and the slot
    // is left alone. A stored one is deleted by BaseDestruct.
    if (wae && RZ_Wae_Validate(wae) == RZ_STAT_SUCCESS) {
        RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, wae);
    } else {
        RZ_Wae_Delete(wae);
    }
    return 0;
}

OocWord BaseDestruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    RZ_Wae_Delete(static_cast<RZ_Wae_Context_t*>(RZ_Ctx_Get(RZ_CTX_WAE_USER_AGENT, 0)));
    // Empties the slot so that a later RZ_Ctx_Get does not return the deleted context.
    RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, nullptr);
    return ooc_send_super(&RZ_Browser_BaseApp_Class, o, id, a1, a2, a3);
}

// A phone message 0xFF carries a dispatcher message: delivered to its
// type's handler. The caller frees the phone message.
void BaseMessage(const std::uint8_t* payload) {
    if (payload && RZ_MsgDsp_IsNativeMessage(payload)) RZ_MsgDsp_NativeReceive(payload);
}

OocWord BaseMessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* payload = ooc_as<std::uint8_t>(a2);
    BaseMessage(payload);
    // The payload is freed here, not in BaseMessage, because RZ_Browser_Application's own message
    // handler uses BaseMessage as well and frees the payload itself.
    if (payload) CM_KMFMes_Free(payload);
    return 0;
}

// Constant answers in the form of an event handler. An event mapped to Zero is consumed without
// any effect.
OocWord One(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 1; }
OocWord Zero(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kBaseEvents[] = {
    {OOC_CONSTRUCT, BaseConstruct}, {OOC_FINALIZE, BaseDestruct}, {CL_MESSAGE_IN, BaseMessageIn},
    {RZ_BROWSER_EV_BASE_QUERY, One}, {0, nullptr},
};

// ---- RZ_Browser_Application ----

static_assert(RZ_HED_WTA_SEND_REQUEST == IFWTA_REQUEST, "the wtai dispatcher's event is IF Wta's request");

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&RZ_Browser_Application_Class, o, id, a1, a2, a3);
    RZ_Browser_Application* app = A(o);
    app->shell = nullptr;
    g_cookieClient = nullptr;
    g_closedShell = nullptr;
    app->wtaProxy = CM_ComMgr_FindServer(RZ_BROWSER_RESOURCE_6C);
    app->wta = static_cast<IfWta*>(ooc_new(&IfWta_Class, nullptr, ooc_ptr(app), 0));
    // The wtai URLs of pages go to it.
    RZ_HED_UJXWtaiDispatcher_SetWtaInterface(app->wta);
    // Only the menu's address is stored. The menu object itself is constructed afterwards, in
    // RZ_Browser_Application_Create.
    app->state = RZ_Browser_AppState_t{0, 0, 0, &app->menu};
    app->savedBrowserState = nullptr;
    // From here on other code works with this state and its focus flag through the two pointers,
    // so the application must stay at its address. The static instance does.
    RZ_Browser_SetAppState(&app->state);
    RZ_Browser_SetFocusFlag(&app->state.focused);
    const RZ_Status_t status = RZ_MVC_UJXShell_InstallErrorApi(app, &RZ_Browser_AppServicesTable);
    // 0 means constructed; a failure is returned as its own status code.
    return status == RZ_STAT_SUCCESS ? 0 : status;
}

OocWord Destruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    RZ_Browser_Application* app = A(o);
    RZ_Object_Delete(app->savedBrowserState);
    app->savedBrowserState = nullptr;
    // The shell of the last close is still waiting for deletion and must be gone before the
    // shells' common shutdown runs.
    DeleteClosedShell();
    RZ_MVC_UJXShell_PostShutdown();
    if (app->wtaProxy) ooc_send0(app->wtaProxy, CL_RELEASE);
    app->wtaProxy = nullptr;
    // The dispatcher's pointer is withdrawn before the object is deleted, so no wtai URL can reach
    // a deleted IfWta.
    RZ_HED_UJXWtaiDispatcher_SetWtaInterface(nullptr);
    if (app->wta) ooc_send0(app->wta, OOC_DELETE);
    app->wta = nullptr;
    return ooc_send_super(&RZ_Browser_Application_Class, o, id, a1, a2, a3);
}

// 0x8807: a WMLScript library call's answer.
void LibraryAnswer(const std::uint8_t* p) {
    // Four bytes are needed: the first two are skipped and the next two hold the value.
    if (kmf_payload_available(p) < 4) return;
    std::int16_t value;
    // Copied bytewise because the payload gives no promise of alignment; the value is taken in the
    // machine's own byte order.
    std::memcpy(&value, p + 2, 2);
    auto* result = static_cast<RZ_Script_LibResult_t*>(RZ_Mem_Malloc(sizeof(RZ_Script_LibResult_t)));
    if (!result) return;
    // The sign and size of the value choose the result type: 0 becomes the empty string, -2 and
    // -200 become invalid, and the rest stay integers. A negative one keeps its 32-bit pattern, so
    // -1 is passed as 0xFFFFFFFF.
    if (value == 0) {
        *result = {0, RZ_SCRIPT_RESULT_STRING};  // no text: the empty string
    } else if (value == -2 || value == -200) {
        *result = {0, RZ_SCRIPT_RESULT_INVALID};
    } else {
        *result = {static_cast<RZ_Word>(static_cast<RZ_Uint32>(static_cast<RZ_Int32>(value))),
                   RZ_SCRIPT_RESULT_INTEGER};
    }
    // The result is handed over with the call and is not freed here.
    RZ_Script_libCallResp(result);
}

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    RZ_Browser_Application* app = A(o);
    auto* payload = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    if (!payload) return 0;
    // The key's high byte names the resource and the whole key the kind of message: 0x8807 is
    // sorted by 0x88 first and recognised as the library answer inside that case.
    switch (key >> 8) {
        case RZ_BROWSER_RESOURCE_MENU: ooc_send(&app->menu, CL_MESSAGE_IN, a1, a2, a3); break;
        case RZ_BROWSER_RESOURCE_LIGHT:
        // Answers to the light request and to the request sent by Close need no action; they just
        // fall through to the free below.
        case RZ_BROWSER_RESOURCE_6C: break;
        case IFWTA_RESOURCE:
            if (key == IFWTA_KEY_ANSWER && app->wta) {
                ooc_send(app->wta, IFWTA_ANSWER, a1, a2, a3);
            } else if (key == IFWTA_KEY_LIBRARY_ANSWER && app->shell) {
                // Without a shell the answer is dropped unread.
                LibraryAnswer(payload);
            }
            break;
        default: BaseMessage(payload); break;
    }
    // One free serves every branch. The handlers above get the payload on loan, so they must
    // neither free it nor keep a pointer to it.
    CM_KMFMes_Free(payload);
    return 0;
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send0(&A(o)->menu, CL_START);
    return ooc_send_super(&RZ_Browser_Application_Class, o, id, a1, a2, a3);
}

OocWord OpenMenu(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    ooc_send2(&A(o)->menu, MENUIF_OPEN, a1, a2);
    return 0;
}

OocWord CookiesCleared(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (void* client = ooc_as<void>(a1)) ooc_send0(client, RZ_BROWSER_EV_COOKIES_CLEARED);
    // A standalone client has done its work once this event arrives. The variable is cleared
    // before the deletion, so the next request without a shell makes a new client.
    if (RZ_HED_HttpLoaderClient_t* standalone = g_cookieClient) {
        g_cookieClient = nullptr;
        RZ_Object_Delete(standalone);
    }
    return 0;
}

OocWord GainFocus(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    RZ_Browser_Application* app = A(o);
    // A repeated event ends here, so the shell hears of a change and not of every event. The two
    // gain events in the table both come this way.
    if (app->state.focused) return 0;
    app->state.focused = 1;
    if (app->shell) RZ_MVC_Shell_GainFocus(Shell(app));
    return 0;
}

OocWord LoseFocus(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    RZ_Browser_Application* app = A(o);
    // The counterpart of GainFocus: nothing is passed on unless the focus was held.
    if (!app->state.focused) return 0;
    app->state.focused = 0;
    if (app->shell) RZ_MVC_Shell_LoseFocus(Shell(app));
    return 0;
}

// 0x4210 and 0x4211: load a URL (URL, listener object, listener word).
OocWord Load(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    RZ_Browser_Application* app = A(o);
    const auto* url = ooc_as<const RZ_Ucs2>(a1);
    RZ_Text_Abstract_t* text = nullptr;
    RZ_Status_t status = EnsureShell(app);
    if (status == RZ_STAT_SUCCESS) {
        // Sent after EnsureShell, so that the shell exists when the focus is passed on to it.
        ooc_send0(app, RZ_BROWSER_EV_GAIN_FOCUS);
        const std::size_t n = LengthOf(url);
        // A text's length has 16 bits, so a URL of 65536 units or more is refused before the cast
        // could cut it to a small number; it is reported as out of memory.
        text = n <= 0xFFFF ? RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(url), static_cast<RZ_Text_Length_t>(n), 0)
                           : nullptr;
        if (!text) status = RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_Object_t* listener = nullptr;
    // Without a listener object the load goes ahead with a null listener. With one, failing to
    // make its listener stops the load, since the caller would otherwise wait for reports that do
    // not come.
    if (status == RZ_STAT_SUCCESS && a2) {
        RZ_Browser_LoadMgr_t* manager = RZ_Browser_LoadMgr_New(ooc_as<void>(a2), static_cast<RZ_Word>(a3));
        listener = RZ_Browser_LoadMgr_Listener(manager);
        if (!listener) status = RZ_STAT_OUT_OF_MEMORY;
    }
    if (status == RZ_STAT_SUCCESS) {
        status = RZ_MVC_Shell_LoadUrl(Shell(app), text, listener);
        if (status == RZ_STAT_SUCCESS) {
            // The text remains this function's own after LoadUrl, whatever the result: it is
            // deleted here on success and at the end on failure.
            RZ_Object_Delete(text);
            return status;
        }
    }
    status = Fold(status);
    // The browser closes once this event is over; at once when the message
    // cannot be made.
    if (SendOwnMessage(RZ_BROWSER_MSG_CLOSE_LATER, 0) != RZ_STAT_SUCCESS) {
        CloseBrowserAndMenu(app);
        status = RZ_STAT_OUT_OF_MEMORY;
    }
    ShowError(status);
    if (text) RZ_Object_Delete(text);
    return status;
}

OocWord Reload(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    RZ_Browser_Application* app = A(o);
    if (!app->shell) return 0;
    const RZ_Status_t status = RZ_MVC_Shell_HistoryLoad(Shell(app), 1);
    if (status == RZ_STAT_SUCCESS) return 0;
    // Running out of memory also sends the message that Close sends; other failures just show the
    // note and leave the page as it is.
    if (status == RZ_STAT_OUT_OF_MEMORY) SendOwnMessage(RZ_BROWSER_MSG_CLOSED, kDispatcherKeyClosed);
    ShowError(status);
    return 0;
}

// 0x4213 (page options) and 0x4308 (wait note): stop (flag byte).
OocWord Stop(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    RZ_Browser_Application* app = A(o);
    if (!app->shell) return 0;
    // Just the low byte of the argument counts, so 0x100 is the same as 0. A zero flag, or no page
    // shown so far, cancels the load and keeps the browser; a nonzero flag with a page shown
    // closes it.
    if (static_cast<std::uint8_t>(a1) == 0 || !app->state.pageShown) {
        RZ_MVC_Shell_Cancel(Shell(app));
        return 0;
    }
    RZ_Browser_SendEvent(WAIT_NOTE_APP_OBJECT, WAIT_NOTE_HIDE);
    app->state.loadDepth = 0;
    SimBrowserLoadingSet(false);
    CloseBrowserAndMenu(app);
    return 0;
}

OocWord GetUrl(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    RZ_Browser_Application* app = A(o);
    // The caller gets a copy of its own on the browser heap and has to free it. 0 stands for no
    // shell, no URL or no memory alike.
    return app->shell ? ooc_ptr(CopyOf(RZ_MVC_Shell_GetUrl(Shell(app)))) : 0;
}

OocWord GetTitle(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    RZ_Browser_Application* app = A(o);
    return app->shell ? ooc_ptr(CopyOf(RZ_MVC_Shell_GetTitle(Shell(app)))) : 0;
}

OocWord Close(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    RZ_Browser_Application* app = A(o);
    // Makes a second close harmless, including one that arrives while the first is still
    // cancelling the load.
    if (!app->shell) return 0;
    if (app->wtaProxy) {
        // The request is optional: when no message buffer is free it is left out, and the close
        // goes on without waiting.
        if (std::uint8_t* m = CM_KMFMes_AllocNoWait(4)) {
            const std::uint8_t request[4] = {0, 0x14, 1, 0};
            std::memcpy(m, request, sizeof request);
            ConnLayer_SendWithResource(app->wtaProxy, app, RZ_BROWSER_RESOURCE_6C, m);
        }
    }
    // The shell is taken first: its own cancelled load may report back and
    // close again. It is deleted once the event is over (at the next
    // opening or at the end): a close from inside the shell's own callbacks
    // returns into it.
    RZ_MVC_UJXShell_t* shell = app->shell;
    app->shell = nullptr;
    RZ_MVC_Shell_Cancel(&shell->super);
    SendOwnMessage(RZ_BROWSER_MSG_CLOSED, kDispatcherKeyClosed);
    // An earlier shell may still wait in the slot. It is deleted first, as overwriting the pointer
    // would leak it.
    DeleteClosedShell();
    g_closedShell = shell;
    // A close also discards a suspended page, which is why Suspend stores its copy after closing.
    RZ_Object_Delete(app->savedBrowserState);
    app->savedBrowserState = nullptr;
    app->state.pageShown = 0;
    app->state.loadDepth = 0;
    SimBrowserLoadingSet(false);
    RZ_Browser_SendEvent(OPTIONSLIST_OBJECT, OPTIONSLIST_CLEAR);
    RZ_Browser_SendEvent(SELECTLIST_OBJECT, SELECTLIST_CLOSE);
    ooc_send0(&app->panel, PANELAPP_CLOSE);
    return 0;
}

// The client data is the object that asked for the clearing. It travels as a number through the
// client and comes back here as the event's argument.
void CacheCleared(RZ_HED_LoaderClient_t*, RZ_Word clientData) {
    ooc_send1(&g_app, RZ_BROWSER_EV_COOKIES_CLEARED, clientData);
}

// First link of the chain: the cookies are gone, so the cache follows. CacheCleared then raises
// the event, so the requester hears once, after both.
void CookiesDone(RZ_HED_LoaderClient_t* client, RZ_Word) { RZ_HED_LoaderClient_ClearCache(client); }

OocWord ClearCookies(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    RZ_Browser_Application* app = A(o);
    // An open shell does the clearing with its own loader. The standalone client further down
    // serves the case without one.
    if (app->shell) {
        RZ_MVC_Shell_ClearCookies(Shell(app), static_cast<RZ_Word>(a1));
        return 0;
    }
    if (!g_cookieClient) {
        g_cookieClient = RZ_HED_HttpLoaderClient_New(1);
        if (!g_cookieClient) {
            // No client could be made, so nothing will call back. The requester is told now so
            // that it does not wait for an answer.
            if (void* client = ooc_as<void>(a1)) ooc_send0(client, RZ_BROWSER_EV_COOKIES_CLEARED);
            return 0;
        }
        // Requester and callbacks are set before the clearing starts, as the answer comes through
        // them.
        RZ_HED_LoaderClient_SetClientData(&g_cookieClient->super, static_cast<RZ_Word>(a1));
        RZ_HED_LoaderClient_SetCacheClearedCallback(&g_cookieClient->super, CacheCleared);
        RZ_HED_LoaderClient_SetCookiesClearedCallback(&g_cookieClient->super, CookiesDone);
    }
    RZ_HED_LoaderClient_ClearCookies(&g_cookieClient->super);
    return 0;
}

// The light server's request: transaction 0, message 5, then 3, 1, 0, 0, 0,
// 1 and the sub-block 5, 4, 1, 15.
OocWord DisplayLight(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    static const std::uint8_t kRequest[12] = {0, 5, 3, 1, 0, 0, 0, 1, 5, 4, 1, 15};
    std::uint8_t* m = CM_KMFMes_AllocNoWait(sizeof kRequest);
    if (!m) return 0;
    std::memcpy(m, kRequest, sizeof kRequest);
    CM_ComMgr_SendToResource(RZ_BROWSER_RESOURCE_LIGHT, o, m);
    // From now on a Stop with a nonzero flag closes the browser instead of just cancelling the
    // load.
    A(o)->state.pageShown = 1;
    return 0;
}

OocWord CloseAndTell(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // The close has run to its end before the object is told, so it finds the browser without a
    // shell.
    CloseBrowserAndMenu(A(o));
    if (void* object = ooc_as<void>(a1)) ooc_send0(object, RZ_BROWSER_EV_CLOSED);
    return 0;
}

OocWord OptionsChoice(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    RZ_Browser_Application* app = A(o);
    // Read as signed, because the choice is coded by range: small negative numbers are fixed
    // commands, 0 to 0xFFFF is an element of the page and 0x10000 to 0x1FFFF a tab item. For
    // example 0x10002 goes to the panel unchanged, while 2 activates an element. Other numbers do
    // nothing.
    const auto s = static_cast<std::int32_t>(a1);
    if (s == -1) {
        PanelCommand(app, RZ_BROWSER_CMD_ACTIVATE);
    } else if (s == -2) {
        RZ_Browser_SendEvent(kPictureViewerObject, kPictureViewerShow, 1, ooc_ptr(app));
    } else if (s == -3) {
        PanelCommand(app, RZ_BROWSER_CMD_SAVE_TO_PHONEBOOK);
    } else if (s >= 0x10000 && s <= 0x1FFFF) {
        PanelCommand(app, RZ_BROWSER_CMD_TAB_ITEM, static_cast<OocWord>(s));
    } else if (s >= 0 && s <= 0xFFFF && app->shell) {
        ooc_send0(app, RZ_BROWSER_EV_GAIN_FOCUS);
        const RZ_Status_t status = RZ_MVC_UJXShell_ActivateElement(Shell(app), s);
        // Status 39 is passed over without an error note; any other failure is shown.
        if (status != RZ_STAT_SUCCESS && status != 39) ShowError(status);
    }
    return 0;
}

// The page's phone numbers, each followed by a carriage return, in one new
// string (the caller frees it); none on failure.
OocWord PhoneNumbers(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    RZ_Browser_Application* app = A(o);
    if (!app->shell) return 0;
    // A plain vector of pointers, not the object vector, so deleting it leaves the texts alone;
    // they are deleted one by one further down.
    RZ_ADT_ResizableVector_t* numbers = RZ_ADT_ResizableVector_New(sizeof(RZ_Text_Abstract_t*), 5, 5);
    if (!numbers) {
        ShowError(RZ_STAT_OUT_OF_MEMORY);
        return 0;
    }
    auto* vector = reinterpret_cast<RZ_ADT_DynamicVector_t*>(numbers);
    RZ_Status_t status = RZ_MVC_Shell_CollectNumbers(Shell(app), vector);
    const RZ_ADT_Vector_Metric_t count = RZ_ADT_Vector_GetSize(vector);
    std::size_t characters = 0;
    for (RZ_ADT_Vector_Metric_t i = 0; i < count; ++i) {
        // The vector gives the address of its slot, and the slot holds the pointer to the text,
        // hence the extra dereference.
        auto* text = *static_cast<RZ_Text_Abstract_t**>(RZ_ADT_Vector_AddressAt(vector, i));
        if (text) characters += text->characterCount;
    }
    // Two bytes for each carriage return, each character and the terminator. Two numbers of 3 and
    // 4 digits take 4 + 14 + 2 = 20 bytes, which is ten units.
    const std::size_t bytes = std::size_t{count} * 2 + characters * 2 + 2;
    auto* joined = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc(bytes));
    RZ_Status_t joinStatus = RZ_STAT_SUCCESS;
    if (joined) {
        std::memset(joined, 0, bytes);
        std::size_t at = 0;
        for (RZ_ADT_Vector_Metric_t i = 0; i < count; ++i) {
            auto* text = *static_cast<RZ_Text_Abstract_t**>(RZ_ADT_Vector_AddressAt(vector, i));
            // A null text adds no characters but still gets its carriage return, for which the
            // size above has counted room.
            for (RZ_Text_Length_t k = 0; text && k < text->characterCount; ++k)
                joined[at++] = static_cast<RZ_Ucs2>(RZ_Text_GetCharacterAt(text, k));
            joined[at++] = 13;
        }
        // Every entry writes at least a carriage return, so a zero at the start means that the
        // first character itself was read back as zero. This is treated as a failure.
        if (count > 0 && joined[0] == 0) joinStatus = RZ_STAT_OUT_OF_MEMORY;
    } else {
        joinStatus = RZ_STAT_OUT_OF_MEMORY;
    }
    for (RZ_ADT_Vector_Metric_t i = 0; i < count; ++i)
        RZ_Object_Delete(*static_cast<RZ_Text_Abstract_t**>(RZ_ADT_Vector_AddressAt(vector, i)));
    // The count and the texts are finished with by now; the joined string holds copies and does
    // not refer to them.
    RZ_Object_Delete(numbers);
    if (joinStatus != RZ_STAT_SUCCESS) {
        RZ_Mem_Free(joined);
        joined = nullptr;
        status = joinStatus;
    }
    if (status != RZ_STAT_SUCCESS) ShowError(status);
    return ooc_ptr(joined);
}

OocWord Suspend(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    RZ_Browser_Application* app = A(o);
    if (app->shell) {
        // A page saved by an earlier suspend is dropped, since the page now open takes its place.
        RZ_Object_Delete(app->savedBrowserState);
        app->savedBrowserState = nullptr;
        // The copy is kept only after the close, which deletes a saved page.
        if (RZ_HED_UrlRequest_t* request = RZ_MVC_Shell_GetUrlRequest(Shell(app))) {
            // The request belongs to the shell that is about to close, so a copy is needed. If the
            // copy cannot be made, the browser stays open.
            if (RZ_HED_UrlRequest_t* saved = RZ_HED_UrlRequest_Clone(request)) {
                ooc_send0(app, RZ_BROWSER_EV_CLOSE);
                app->savedBrowserState = saved;
            }
        }
    }
    // The requester is told in every case, also when there was no shell or no copy, so that it can
    // continue.
    if (void* requester = ooc_as<void>(a1)) ooc_send0(requester, RZ_BROWSER_EV_SUSPENDED);
    return 0;
}

OocWord Resume(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    RZ_Browser_Application* app = A(o);
    // Starts as a failure, so that a resume without a saved page takes the error path below.
    RZ_Status_t status = RZ_STAT_UNEXPECTED_ERROR;
    if (app->savedBrowserState) {
        status = EnsureShell(app);
        if (status == RZ_STAT_SUCCESS) {
            ooc_send0(app, RZ_BROWSER_EV_GAIN_FOCUS);
            // The shell takes the request when it starts; a request it
            // refuses stays the caller's.
            RZ_HED_UrlRequest_t* request = app->savedBrowserState;
            // Taken out of the application before the load, because a close raised during the load
            // deletes whatever is still saved there, and the request would then be freed while in
            // use.
            app->savedBrowserState = nullptr;
            status = RZ_MVC_Shell_LoadRequest(Shell(app), request, nullptr);
            if (status != RZ_STAT_SUCCESS) RZ_Object_Delete(request);
        }
    }
    if (status != RZ_STAT_SUCCESS) {
        status = Fold(status);
        // Matters when the shell could not be made and the page is still saved. After a refused
        // load the pointer is already null.
        RZ_Object_Delete(app->savedBrowserState);
        app->savedBrowserState = nullptr;
        ooc_send0(app, RZ_BROWSER_EV_CLOSE);
        ShowError(status);
    }
    if (void* requester = ooc_as<void>(a1)) ooc_send0(requester, RZ_BROWSER_EV_RESUMED);
    return 0;
}

OocWord SecurityInfo(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    RZ_Browser_Application* app = A(o);
    auto** out = ooc_as<RZ_Ucs2*>(a1);
    // Without a shell *out is left untouched, so the caller has to set it to a known value
    // beforehand.
    if (!app->shell || !out) return 0;
    *out = RZ_SecInfo_GetText(RZ_MVC_UJXShell_GetSecurityInfo(Shell(app)));
    return 0;
}

OocWord Timer(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    // Just the low byte of the event's second argument is passed on to the panel.
    PanelCommand(A(o), RZ_BROWSER_CMD_TIMER, static_cast<std::uint8_t>(a2));
    return 0;
}

// Some handlers serve two event numbers: they do not look at the id, so both names behave the
// same. The zero entry ends the table.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Destruct},
    {CL_MESSAGE_IN, MessageIn},
    {CL_START, Start},
    {RZ_BROWSER_EV_LOAD, Load},
    {RZ_BROWSER_EV_LOAD_URL, Load},
    {RZ_BROWSER_EV_RELOAD, Reload},
    {RZ_BROWSER_EV_STOP, Stop},
    {RZ_BROWSER_EV_WAIT_STOP, Stop},
    {RZ_BROWSER_EV_GET_URL, GetUrl},
    {RZ_BROWSER_EV_CLOSE, Close},
    {RZ_BROWSER_EV_CLEAR_COOKIES, ClearCookies},
    {RZ_BROWSER_EV_GET_TITLE, GetTitle},
    {RZ_BROWSER_EV_PHONE_NUMBERS, PhoneNumbers},
    {RZ_BROWSER_EV_SUSPEND, Suspend},
    {RZ_BROWSER_EV_RESUME, Resume},
    {RZ_BROWSER_EV_SECURITY_INFO, SecurityInfo},
    {RZ_BROWSER_EV_OPEN_MENU, OpenMenu},
    {RZ_BROWSER_EV_COOKIES_CLEARED, CookiesCleared},
    {RZ_BROWSER_EV_GAIN_FOCUS, GainFocus},
    {RZ_BROWSER_EV_GAIN_FOCUS_2, GainFocus},
    {RZ_BROWSER_EV_LOSE_FOCUS, LoseFocus},
    {RZ_BROWSER_EV_LOSE_FOCUS_2, LoseFocus},
    {RZ_BROWSER_EV_DISPLAY_LIGHT, DisplayLight},
    {RZ_BROWSER_EV_CLOSE_AND_TELL, CloseAndTell},
    {RZ_BROWSER_EV_CLOSED, Zero},
    {RZ_BROWSER_EV_OPTIONS_CHOICE, OptionsChoice},
    {RZ_BROWSER_EV_IGNORED_1, Zero},
    {RZ_BROWSER_EV_IGNORED_2, Zero},
    {RZ_BROWSER_EV_TIMER, Timer},
    {0, nullptr},
};

// ---- RZ_Browser_AppPanel ----

OocWord PanelNew(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    // The caller may bring the memory; if not, a zeroed block is taken from the browser heap, and
    // 0 is returned when there is none.
    void* memory = ooc_as<void>(a1);
    if (!memory) {
        memory = RZ_Mem_Malloc(sizeof(RZ_Browser_AppPanel));
        if (!memory) return 0;
        std::memset(memory, 0, sizeof(RZ_Browser_AppPanel));
    }
    ooc_send(const_cast<OocClass*>(&PanelApp_Class), PANELAPP_NEW, ooc_ptr(memory), a2, a3);
    // Set after PanelApp's own creation, so that events go through this class's table whatever
    // class pointer was set there.
    static_cast<OocObject*>(memory)->cls = &RZ_Browser_AppPanel_Class;
    return ooc_ptr(memory);
}

OocWord PanelNotified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The menu and end keys are answered here and do not reach PanelApp. The end key alone returns
    // 1.
    switch (static_cast<std::uint16_t>(a1)) {
        case RZ_BROWSER_NTF_MENU:
            ooc_send2(&g_app.menu, MENUIF_OPEN, RZ_BROWSER_NTF_MENU, a2);
            return 0;
        case RZ_BROWSER_NTF_END_KEY:
            ooc_send0(&g_app, RZ_BROWSER_EV_CLOSE);
            ooc_send0(&g_app.menu, MENUIF_CLOSE);
            return 1;
        default:
            ooc_send_super(&RZ_Browser_AppPanel_Class, o, id, a1, a2, a3);
            return 0;
    }
}

// A panel whose view widget could not make its view does not stay open: the
// browser closes.
OocWord PanelOpened(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&RZ_Browser_AppPanel_Class, o, id, a1, a2, a3);
    // Checked after the superclass has opened the panel, since a view can be missing for good only
    // then.
    if (g_app.shell && !g_app.shell->super.view) CloseBrowserAndMenu(&g_app);
    return 0;
}

const OocEvent kPanelEvents[] = {
    {OOC_NEW, PanelNew}, {PANELAPP_NOTIFIED, PanelNotified}, {PANELAPP_OPENED, PanelOpened}, {0, nullptr}};

}  // namespace

const OocClass RZ_Browser_BaseApp_Class = {&RZ_Browser_BaseApp_Class, &Appl_Class, kBaseEvents, 4,
                                           sizeof(ConnLayer), "RZ_Browser_BaseApp"};
// The 30 counts the entries of kEvents before the closing zero entry and has to be raised with
// each handler added.
const OocClass RZ_Browser_Application_Class = {&RZ_Browser_Application_Class, &RZ_Browser_BaseApp_Class, kEvents,
                                               30, sizeof(RZ_Browser_Application), "RZ_Browser_Application"};
const OocClass RZ_Browser_AppPanel_Class = {&RZ_Browser_AppPanel_Class, &PanelApp_Class, kPanelEvents, 2,
                                            sizeof(RZ_Browser_AppPanel), "RZ_Browser_AppPanel"};

void RZ_Browser_Application_Create(std::uint16_t object) {
    ooc_new(&RZ_Browser_Application_Class, &g_app, 0, 0);
    CM_ComMgr_Register(&g_app, object, 0);
    // The menu is constructed before the application is declared ready, because the start and
    // message handlers forward to it.
    ooc_new(&MenuIF_Class, &g_app.menu, 0, 0);
    CM_ComMgr_SetSubscriptions(&g_app, kSubscriptions);
    CM_ComMgr_SetReady(&g_app);
}

// The panel is part of g_app's memory but is constructed and registered separately, under an
// object number of its own.
void RZ_Browser_AppPanel_Create(std::uint16_t object) {
    ooc_new(&RZ_Browser_AppPanel_Class, &g_app.panel, 0, 0);
    CM_ComMgr_Register(&g_app.panel, object, 0);
    CM_ComMgr_SetReady(&g_app.panel);
}

RZ_Browser_Application* RZ_Browser_Application_Get() { return &g_app; }

// Null means no shell, no document, a shown page without a WML interpreter, or no WAE context. The
// page's own interpreter merely serves as the test; the one returned comes from the context.
void* RZ_Browser_CurrentWmlInterpreter(RZ_Browser_Application* app) {
    if (!app || !app->shell || !app->shell->super.documentRoot) return nullptr;
    RZ_HED_DocumentNode_t* child = app->shell->super.documentRoot->childNode;
    if (!RZ_Wml1x_GetInterpreter(child)) return nullptr;
    // The shown WML handler's interpreter is the WAE context's current one.
    RZ_Wae_Context_t* wae = RZ_Wae_Get();
    return wae ? wae->wml : nullptr;
}
