// The WML script proxy: the browser's end of one WMLScript call. The
// WMLScript content handler creates one per compiled script, registers it in
// the WAE context and runs the script through it; the user agent's message
// handlers find it there for every request of the running script and hand
// each to the host table that serves it, refusing what arrives while no call
// runs. Not a browser object: a plain record on the browser heap.
#pragma once

#include "rz_status.h"
#include "rz_types.h"

struct RZ_Object_Core_t;
using RZ_Object_t = RZ_Object_Core_t;

// The proxy's states; a call counts as running in 1, 2 and 4.
enum : RZ_Uint8 {
    SCR_STATE_IDLE = 0,       // no call yet
    SCR_STATE_RUN_REQ = 1,    // run request sent, no answer yet
    SCR_STATE_RUNNING = 2,    // the engine took the call: requests are served
    SCR_STATE_FINISHED = 3,   // the call ended normally
    SCR_STATE_ABORT_REQ = 4,  // abort request sent, no answer yet
    SCR_STATE_STOPPED = 5,    // failed to start, aborted or terminated
};

// Statuses beside the common ones.
constexpr RZ_Status_t RZ_STAT_SCR_NOT_RUNNING = 162;
constexpr RZ_Status_t RZ_STAT_SCR_ALREADY_RUNNING = 163;
constexpr RZ_Status_t RZ_STAT_SCR_TERMINATED = 164;
// The end of a script that called Lang.abort (its result is the reason).
constexpr RZ_Status_t RZ_STAT_SCR_ABORTED = 134;

// A dialog's completion as the application services call it: the first word
// is the object given with the request (the user agent's request message),
// the others depend on the dialog.
using RZ_ScrProxy_Reply_f = RZ_Word (*)(RZ_Word object, RZ_Word a2, RZ_Word a3, RZ_Word a4);

// The script server: how a run and an abort reach the engine.
struct RZ_ScrProxy_SvrApi_t {
    RZ_Status_t (*runScript)(const RZ_Ucs2* url, const RZ_Ucs2* query, const RZ_Ucs2* referer, RZ_Uint8* content,
                             RZ_Uint32 length, RZ_Uint16 charset);
    RZ_Status_t (*abortScript)();
};
// The listener: {started (owner, URL), finished (owner, status, result)};
// either entry may be empty.
struct RZ_ScrProxy_ListenerApi_t {
    RZ_Status_t (*started)(void* owner, RZ_Word argument);
    RZ_Status_t (*finished)(void* owner, RZ_Word status, RZ_Word result);
};
// The dialogs: the first three entries of the application services table.
struct RZ_ScrProxy_DlgApi_t {
    RZ_Status_t (*alert)(void* owner, const RZ_Ucs2* message, RZ_Word object, RZ_ScrProxy_Reply_f reply);
    RZ_Status_t (*dlgConfirm)(void* owner, const RZ_Ucs2* message, const RZ_Ucs2* okText, const RZ_Ucs2* cancelText,
                              RZ_Word object, RZ_ScrProxy_Reply_f reply);
    RZ_Status_t (*prompt)(void* owner, const RZ_Ucs2* message, const RZ_Ucs2* defaultInput, RZ_Word object,
                          RZ_ScrProxy_Reply_f reply);
};
// The error notifier: the fourth entry of the table, called (owner, status,
// 0, 0); the proxy keeps the entry's place.
using RZ_ScrProxy_ErrorFn_f = RZ_Status_t (*)(void* owner, RZ_Uint32 status, RZ_Word object,
                                               RZ_ScrProxy_Reply_f reply);
struct RZ_ScrProxy_ErrorApi_t {
    RZ_ScrProxy_ErrorFn_f notify;
};
// The public WTAI requests: entries 5 to 8 of the table (the telephony
// entries take their strings alone; the location entry gets the owner, the
// URL, the two request texts and the header list to fill). Each may be
// empty.
struct RZ_ScrProxy_WtaiApi_t {
    RZ_Status_t (*makeCall)(const RZ_Ucs2* number);
    RZ_Status_t (*sendDtmf)(const RZ_Ucs2* tones);
    RZ_Status_t (*addPBEntry)(const RZ_Ucs2* number, const RZ_Ucs2* name);
    RZ_Status_t (*locationInfo)(void* owner, void* url, const RZ_Ucs2* first, const RZ_Ucs2* second,
                                RZ_Object_Core_t* header);
};
// The WMLBrowser library of the page that runs the script.
struct RZ_ScrProxy_BrowserApi_t {
    RZ_Status_t (*getVar)(void* owner, const RZ_Ucs2* name, RZ_Ucs2** value);
    RZ_Status_t (*setVar)(void* owner, const RZ_Ucs2* name, const RZ_Ucs2* value);
    RZ_Status_t (*go)(void* owner, const RZ_Ucs2* url, const RZ_Ucs2* parameter, RZ_Object_t* header);
    RZ_Status_t (*prev)(void* owner);
    RZ_Status_t (*newContext)(void* owner);
    RZ_Status_t (*refresh)(void* owner);
};
// The continuation check (entry 35 of the table): whether the script may go
// on after a slice of instructions. May be empty.
struct RZ_ScrProxy_AppApi_t {
    RZ_Status_t (*continueCheck)();
};

struct RZ_ScrProxy_t {
    void* owner;  // the WMLScript content handler; first argument of the host calls
    const RZ_ScrProxy_SvrApi_t* scrSvrApi;
    const RZ_ScrProxy_ListenerApi_t* scrListenerApi;
    const RZ_ScrProxy_DlgApi_t* scrDlgApi;
    const RZ_ScrProxy_ErrorApi_t* scrErrorFn;
    const RZ_ScrProxy_WtaiApi_t* scrWtaiApi;  // or none
    RZ_Uint8 state;
    const RZ_ScrProxy_BrowserApi_t* scrBrowserApi;
    const RZ_ScrProxy_AppApi_t* scrAppApi;  // or none
    RZ_Ucs2* scriptUrl;  // the URL of the last call run, owned (the log names it)
};

// ---- Life cycle ----
// A zeroed record (state 0); none when out of memory.
RZ_ScrProxy_t* RZ_ScrProxy_New();
// Fills the record; the script server is always the user agent's message
// senders. 15 without proxy, browser library, listener, dialogs or error
// notifier.
RZ_Status_t RZ_ScrProxy_Init(RZ_ScrProxy_t* proxy, void* owner, const RZ_ScrProxy_BrowserApi_t* browserApi,
                             const RZ_ScrProxy_ListenerApi_t* listenerApi, const RZ_ScrProxy_DlgApi_t* dlgApi,
                             const RZ_ScrProxy_WtaiApi_t* wtaiApi, const RZ_ScrProxy_AppApi_t* appApi,
                             const RZ_ScrProxy_ErrorApi_t* errorFn);
// None is accepted.
void RZ_ScrProxy_Delete(RZ_ScrProxy_t* proxy);
void* RZ_ScrProxy_GetOwner(RZ_ScrProxy_t* proxy);

// For tests: the script server that proxies initialised from now on get in
// place of the message senders (none: the senders again).
void RZ_ScrProxy_SetTestSvrApi(const RZ_ScrProxy_SvrApi_t* api);

// ---- The content handler's calls ----
// URL, content and referer are required (15). 163 while a call runs (the
// request is not sent); the sender's failure is returned with the state
// unchanged; otherwise state 1 and the listener's started entry (its status,
// 1 without one). The content is the sender's from then on; the proxy keeps
// a copy of the URL for its log lines.
RZ_Status_t RZ_ScrProxy_RunScript(RZ_ScrProxy_t* proxy, const RZ_Ucs2* url, const RZ_Ucs2* query,
                                  const RZ_Ucs2* referer, RZ_Uint8* content, RZ_Uint32 length, RZ_Uint16 charset);
// In state 1 or 2 the abort request; state 4 when it went out. 1 in any
// other state.
RZ_Status_t RZ_ScrProxy_AbortScript(RZ_ScrProxy_t* proxy);
RZ_Status_t RZ_ScrProxy_IsRunning(RZ_ScrProxy_t* proxy, RZ_Bool* running);

// ---- The engine's answers (each ignored with 1 in the wrong state) ----
RZ_Status_t RZ_ScrProxy_RunResponse(RZ_ScrProxy_t* proxy, RZ_Status_t status);
// A script that ended through Lang.abort (status 134) shows its reason (the
// result, a UCS-2 text) through the dialogs' alert, without a reply, and
// the log gets it with the script's URL; then the listener hears the end.
RZ_Status_t RZ_ScrProxy_ScriptFinished(RZ_ScrProxy_t* proxy, RZ_Status_t status, RZ_Word result);
RZ_Status_t RZ_ScrProxy_AbortResponse(RZ_ScrProxy_t* proxy, RZ_Status_t status);
// A reply that cannot reach the engine: in states 1, 2 and 4 state 5, the
// listener's finish with 0, then the error notifier with 164.
RZ_Status_t RZ_ScrProxy_Terminate(RZ_ScrProxy_t* proxy);

// ---- The running script's requests: 15 without proxy, 162 outside state 2 ----
RZ_Status_t RZ_ScrProxy_DialogAlert(RZ_ScrProxy_t* proxy, const RZ_Ucs2* message, RZ_Word object,
                                    RZ_ScrProxy_Reply_f reply);
RZ_Status_t RZ_ScrProxy_DialogConfirm(RZ_ScrProxy_t* proxy, const RZ_Ucs2* message, const RZ_Ucs2* okText,
                                      const RZ_Ucs2* cancelText, RZ_Word object, RZ_ScrProxy_Reply_f reply);
RZ_Status_t RZ_ScrProxy_DialogPrompt(RZ_ScrProxy_t* proxy, const RZ_Ucs2* message, const RZ_Ucs2* defaultInput,
                                     RZ_Word object, RZ_ScrProxy_Reply_f reply);
// The error notifier with the status; the log gets the error with the
// script's URL.
RZ_Status_t RZ_ScrProxy_NotifyError(RZ_ScrProxy_t* proxy, RZ_Status_t status);
// What the log says of a script's error notification or end status
// ("an error" for a status it does not know).
const char* RZ_ScrProxy_ErrorText(RZ_Status_t status);
// The WAE context's generic dialogs with the dialog record and the request
// (162 also without a WAE context; the context's status when it has no
// dialog table).
using RZ_ScrProxy_WaeReply_f = void (*)(void* request, RZ_Status_t status, void* answer);
RZ_Status_t RZ_ScrProxy_WaeListSelect(RZ_ScrProxy_t* proxy, void* params, void* request, RZ_ScrProxy_WaeReply_f reply);
RZ_Status_t RZ_ScrProxy_WaePrompt(RZ_ScrProxy_t* proxy, void* params, void* request, RZ_ScrProxy_WaeReply_f reply);
RZ_Status_t RZ_ScrProxy_WaeInputPrompt(RZ_ScrProxy_t* proxy, void* params, void* request, RZ_ScrProxy_WaeReply_f reply);
RZ_Status_t RZ_ScrProxy_GetVar(RZ_ScrProxy_t* proxy, const RZ_Ucs2* name, RZ_Ucs2** value);
RZ_Status_t RZ_ScrProxy_SetVar(RZ_ScrProxy_t* proxy, const RZ_Ucs2* name, const RZ_Ucs2* value);
RZ_Status_t RZ_ScrProxy_Go(RZ_ScrProxy_t* proxy, const RZ_Ucs2* url);
RZ_Status_t RZ_ScrProxy_Prev(RZ_ScrProxy_t* proxy);
RZ_Status_t RZ_ScrProxy_NewContext(RZ_ScrProxy_t* proxy);
RZ_Status_t RZ_ScrProxy_Refresh(RZ_ScrProxy_t* proxy);
// The WTAI requests: 162 also without a WTAI table, 1 when the entry is empty.
RZ_Status_t RZ_ScrProxy_MakeCall(RZ_ScrProxy_t* proxy, const RZ_Ucs2* number);
RZ_Status_t RZ_ScrProxy_SendDtmf(RZ_ScrProxy_t* proxy, const RZ_Ucs2* tones);
RZ_Status_t RZ_ScrProxy_AddPBEntry(RZ_ScrProxy_t* proxy, const RZ_Ucs2* number, const RZ_Ucs2* name);
// The location headers into a new header list, then a go to the URL with
// them (only when the location entry gave 1); 10 without a header list.
RZ_Status_t RZ_ScrProxy_LocationInfo(RZ_ScrProxy_t* proxy, const RZ_Ucs2* url, const RZ_Ucs2* first,
                                     const RZ_Ucs2* second);
// In every state: the continuation check's answer, 1 without one.
RZ_Status_t RZ_ScrProxy_ContinueCheck(RZ_ScrProxy_t* proxy);
