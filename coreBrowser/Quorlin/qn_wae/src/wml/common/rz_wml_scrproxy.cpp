/*
 * Connects one script run with the browser side that asked for it, and keeps the state of that
 * run. A run request moves the state to SCR_STATE_RUN_REQ, the engine's answer to
 * SCR_STATE_RUNNING, and the end to SCR_STATE_FINISHED or SCR_STATE_STOPPED; an abort passes
 * through SCR_STATE_ABORT_REQ. Answers that do not fit the current state are dropped. While the
 * script runs, its requests for variables, navigation, dialogs and telephony go through function
 * tables to the owner or the WAE context. RZ_ScrProxy_Init must come first, because it sets those
 * tables.
 */
#include "rz_wml_scrproxy.h"

#include <atomic>
#include <string>

#include "rz_hed_header.h"
#include "rz_wae.h"
#include "rz_wml_msgs.h"
#include "SimTrace.h"
#include "rzx_ctx_ujx.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"
#include "rz_object.h"

namespace {

const RZ_ScrProxy_SvrApi_t kSvrApi = {RZ_Wml_RunScript, RZ_Wml_AbortScript};
// Read only in RZ_ScrProxy_Init, so a change affects proxies initialised afterwards and leaves
// existing ones with the table they have.
std::atomic<const RZ_ScrProxy_SvrApi_t*> g_testSvrApi{nullptr};

// One line of the log: what happened to the script, and its URL.
void Log(const RZ_ScrProxy_t* proxy, const std::string& what) {
    std::string line = "WMLScript: " + what + ": ";
    if (proxy->scriptUrl) RZ_Logger_AppendUtf8(line, proxy->scriptUrl);
    line += "\n";
    SimTraceWrite(line.c_str());
}

// Logs the error first and then tells the owner, if the error table has a notify function.
void NotifyError(RZ_ScrProxy_t* proxy, RZ_Status_t status) {
    Log(proxy, std::string(RZ_ScrProxy_ErrorText(status)) + " (" + std::to_string(status) + ")");
    if (proxy->scrErrorFn->notify) proxy->scrErrorFn->notify(proxy->owner, static_cast<RZ_Uint32>(status), 0, nullptr);
}

// A request still waiting for its answer counts as running, both for a start and for an abort.
// That is what keeps a second script from starting in between.
bool Running(const RZ_ScrProxy_t* proxy) {
    return proxy->state == SCR_STATE_RUN_REQ || proxy->state == SCR_STATE_RUNNING ||
           proxy->state == SCR_STATE_ABORT_REQ;
}

// 1 when the proxy serves a request now, else the refusal.
RZ_Status_t Serving(const RZ_ScrProxy_t* proxy) {
    // Narrower than Running: once an abort has been requested, the script's calls are refused
    // although the run has not ended yet.
    if (!proxy) return RZ_STAT_BAD_INPUT_PARAM;
    return proxy->state == SCR_STATE_RUNNING ? RZ_STAT_SUCCESS : RZ_STAT_SCR_NOT_RUNNING;
}

// Tells the listener that the run is over; without a listener function that is a success. Callers
// set the final state beforehand, so a listener that asks already finds the proxy not running.
RZ_Status_t Finished(RZ_ScrProxy_t* proxy, RZ_Status_t status, RZ_Word result) {
    const RZ_ScrProxy_ListenerApi_t* listener = proxy->scrListenerApi;
    return listener && listener->finished ? listener->finished(proxy->owner, static_cast<RZ_Word>(status), result)
                                          : RZ_STAT_SUCCESS;
}

// The WAE context's dialogs, through the context.
RZ_Wae_Context_t* Wae() {
    return RZ_Ctx_HasTable() ? static_cast<RZ_Wae_Context_t*>(RZ_Ctx_Get(RZ_CTX_WAE_USER_AGENT, 0)) : nullptr;
}

// The dialog function is a template argument, so the three WAE dialogs share one set of checks. A
// missing WAE context gives the same refusal as a script that is not running.
template <RZ_Status_t (*Dialog)(RZ_Wae_Context_t*, void*, void*, RZ_Wae_DialogCallback_f)>
RZ_Status_t WaeDialog(RZ_ScrProxy_t* proxy, void* params, void* request, RZ_ScrProxy_WaeReply_f reply) {
    const RZ_Status_t serving = Serving(proxy);
    if (serving != RZ_STAT_SUCCESS) return serving;
    RZ_Wae_Context_t* wae = Wae();
    if (!wae) return RZ_STAT_SCR_NOT_RUNNING;
    return Dialog(wae, params, request, reply);
}

}  // namespace

RZ_ScrProxy_t* RZ_ScrProxy_New() {
    auto* proxy = static_cast<RZ_ScrProxy_t*>(RZ_Mem_Malloc(sizeof(RZ_ScrProxy_t)));
    // Clears all fields, so scriptUrl is null until the first run. The proxy still needs
    // RZ_ScrProxy_Init before use.
    if (proxy) *proxy = RZ_ScrProxy_t{};
    return proxy;
}

RZ_Status_t RZ_ScrProxy_Init(RZ_ScrProxy_t* proxy, void* owner, const RZ_ScrProxy_BrowserApi_t* browserApi,
                             const RZ_ScrProxy_ListenerApi_t* listenerApi, const RZ_ScrProxy_DlgApi_t* dlgApi,
                             const RZ_ScrProxy_WtaiApi_t* wtaiApi, const RZ_ScrProxy_AppApi_t* appApi,
                             const RZ_ScrProxy_ErrorApi_t* errorFn) {
    // The telephony and application tables may be null and are checked where they are used. The
    // other four are required, since later calls use them without a check.
    if (!proxy || !browserApi || !listenerApi || !dlgApi || !errorFn) return RZ_STAT_BAD_INPUT_PARAM;
    proxy->owner = owner;
    const RZ_ScrProxy_SvrApi_t* test = g_testSvrApi.load();
    proxy->scrSvrApi = test ? test : &kSvrApi;
    proxy->scrListenerApi = listenerApi;
    proxy->scrDlgApi = dlgApi;
    proxy->scrErrorFn = errorFn;
    proxy->scrWtaiApi = wtaiApi;
    proxy->state = SCR_STATE_IDLE;
    proxy->scrBrowserApi = browserApi;
    proxy->scrAppApi = appApi;
    return RZ_STAT_SUCCESS;
}

void RZ_ScrProxy_SetTestSvrApi(const RZ_ScrProxy_SvrApi_t* api) { g_testSvrApi.store(api); }

// Frees the proxy and its copy of the URL. The owner and the tables are not touched, and no abort
// is sent for a script that is still running.
void RZ_ScrProxy_Delete(RZ_ScrProxy_t* proxy) {
    if (!proxy) return;
    RZ_Mem_Free(proxy->scriptUrl);
    RZ_Mem_Free(proxy);
}

// Returns string literals, which the caller must not free. An unlisted status gives a general
// text, so the result is never null.
const char* RZ_ScrProxy_ErrorText(RZ_Status_t status) {
    switch (status) {
        case 135: return "stack underflow";
        case 136: return "stack overflow";
        case 137: return "a library function not found";
        case 138: return "an invalid argument";
        case 139: return "the unit cannot be verified";
        case 140: return "the function is not in the unit";
        case 141: return "the unit could not be loaded";
        case 142: return "the unit refuses the caller";
        case RZ_STAT_SCR_ABORTED: return "Lang.abort";
        case RZ_STAT_SCR_TERMINATED: return "terminated";
        default: return "an error";
    }
}

void* RZ_ScrProxy_GetOwner(RZ_ScrProxy_t* proxy) { return proxy ? proxy->owner : nullptr; }

// The query is the only pointer that may be null. Success means that the request was sent; whether
// the script starts is told later through RZ_ScrProxy_RunResponse.
RZ_Status_t RZ_ScrProxy_RunScript(RZ_ScrProxy_t* proxy, const RZ_Ucs2* url, const RZ_Ucs2* query,
                                  const RZ_Ucs2* referer, RZ_Uint8* content, RZ_Uint32 length, RZ_Uint16 charset) {
    if (!proxy || !url || !content || !referer) return RZ_STAT_BAD_INPUT_PARAM;
    if (Running(proxy)) return RZ_STAT_SCR_ALREADY_RUNNING;
    // The request goes out before anything changes here, so after a failed send the state and the
    // URL of the previous run remain.
    const RZ_Status_t sent = proxy->scrSvrApi->runScript(url, query, referer, content, length, charset);
    if (sent != RZ_STAT_SUCCESS) return sent;
    proxy->state = SCR_STATE_RUN_REQ;
    RZ_Mem_Free(proxy->scriptUrl);
    // The copy serves the log lines, which can come long after the caller's string has gone.
    proxy->scriptUrl = RZ_Str_Strdup(url);
    const RZ_ScrProxy_ListenerApi_t* listener = proxy->scrListenerApi;
    // The listener is handed the caller's URL, not the copy. Its status becomes the result, with
    // the state already at SCR_STATE_RUN_REQ.
    return listener && listener->started ? listener->started(proxy->owner, reinterpret_cast<RZ_Word>(url))
                                         : RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_ScrProxy_AbortScript(RZ_ScrProxy_t* proxy) {
    if (!proxy) return RZ_STAT_BAD_INPUT_PARAM;
    // With nothing to abort, or an abort already on its way, this succeeds without sending a
    // second request.
    if (proxy->state != SCR_STATE_RUN_REQ && proxy->state != SCR_STATE_RUNNING) return RZ_STAT_SUCCESS;
    const RZ_Status_t sent = proxy->scrSvrApi->abortScript();
    // The run ends only with RZ_ScrProxy_AbortResponse. If the send fails, the state stays as it
    // was and the script goes on.
    if (sent == RZ_STAT_SUCCESS) proxy->state = SCR_STATE_ABORT_REQ;
    return sent;
}

RZ_Status_t RZ_ScrProxy_IsRunning(RZ_ScrProxy_t* proxy, RZ_Bool* running) {
    if (!proxy) return RZ_STAT_BAD_INPUT_PARAM;
    if (running) *running = Running(proxy);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_ScrProxy_RunResponse(RZ_ScrProxy_t* proxy, RZ_Status_t status) {
    if (!proxy) return RZ_STAT_BAD_INPUT_PARAM;
    // If an abort was requested before this answer arrived, the state is SCR_STATE_ABORT_REQ; the
    // answer is dropped and the abort's own answer ends the run.
    if (proxy->state != SCR_STATE_RUN_REQ) return RZ_STAT_SUCCESS;
    if (status == RZ_STAT_SUCCESS) {
        proxy->state = SCR_STATE_RUNNING;
        return RZ_STAT_SUCCESS;
    }
    proxy->state = SCR_STATE_STOPPED;
    return Finished(proxy, status, 0);
}

RZ_Status_t RZ_ScrProxy_ScriptFinished(RZ_ScrProxy_t* proxy, RZ_Status_t status, RZ_Word result) {
    if (!proxy) return RZ_STAT_BAD_INPUT_PARAM;
    // An end that arrives after an abort request is ignored here, so that the listener hears of it
    // once, from RZ_ScrProxy_AbortResponse.
    if (proxy->state != SCR_STATE_RUNNING) return RZ_STAT_SUCCESS;
    proxy->state = SCR_STATE_FINISHED;
    // For this status the result word is a pointer to the reason text, which may be null.
    if (status == RZ_STAT_SCR_ABORTED) {
        // The reason before the listener: the end takes the owner and this
        // proxy with it.
        const auto* reason = reinterpret_cast<const RZ_Ucs2*>(result);
        std::string text = "Lang.abort(\"";
        if (reason) RZ_Logger_AppendUtf8(text, reason);
        Log(proxy, text + "\")");
        // The table is called directly because RZ_ScrProxy_DialogAlert would refuse now that the
        // state is SCR_STATE_FINISHED. No reply function is given, and an empty reason shows no
        // dialog.
        if (reason && *reason && proxy->scrDlgApi->alert) proxy->scrDlgApi->alert(proxy->owner, reason, 0, nullptr);
    }
    return Finished(proxy, status, result);
}

// The status is handed to the listener but does not affect the state: even an error answer leaves
// the proxy stopped.
RZ_Status_t RZ_ScrProxy_AbortResponse(RZ_ScrProxy_t* proxy, RZ_Status_t status) {
    if (!proxy) return RZ_STAT_BAD_INPUT_PARAM;
    if (proxy->state != SCR_STATE_ABORT_REQ) return RZ_STAT_SUCCESS;
    proxy->state = SCR_STATE_STOPPED;
    return Finished(proxy, status, 0);
}

// Ends the run on this side only, without a request to the engine. Answers that still arrive find
// SCR_STATE_STOPPED and are dropped.
RZ_Status_t RZ_ScrProxy_Terminate(RZ_ScrProxy_t* proxy) {
    if (!proxy) return RZ_STAT_BAD_INPUT_PARAM;
    if (!Running(proxy)) return RZ_STAT_SUCCESS;
    proxy->state = SCR_STATE_STOPPED;
    Finished(proxy, 0, 0);
    NotifyError(proxy, RZ_STAT_SCR_TERMINATED);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_ScrProxy_DialogAlert(RZ_ScrProxy_t* proxy, const RZ_Ucs2* message, RZ_Word object,
                                    RZ_ScrProxy_Reply_f reply) {
    const RZ_Status_t serving = Serving(proxy);
    if (serving != RZ_STAT_SUCCESS) return serving;
    // A dialog that could not be shown never answers: its failure is the caller's to report.
    if (proxy->scrDlgApi->alert) return proxy->scrDlgApi->alert(proxy->owner, message, object, reply);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_ScrProxy_DialogConfirm(RZ_ScrProxy_t* proxy, const RZ_Ucs2* message, const RZ_Ucs2* okText,
                                      const RZ_Ucs2* cancelText, RZ_Word object, RZ_ScrProxy_Reply_f reply) {
    const RZ_Status_t serving = Serving(proxy);
    if (serving != RZ_STAT_SUCCESS) return serving;
    // A table without this function gives success, and the reply function is then not called from
    // here.
    if (proxy->scrDlgApi->dlgConfirm)
        return proxy->scrDlgApi->dlgConfirm(proxy->owner, message, okText, cancelText, object, reply);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_ScrProxy_DialogPrompt(RZ_ScrProxy_t* proxy, const RZ_Ucs2* message, const RZ_Ucs2* defaultInput,
                                     RZ_Word object, RZ_ScrProxy_Reply_f reply) {
    const RZ_Status_t serving = Serving(proxy);
    if (serving != RZ_STAT_SUCCESS) return serving;
    if (proxy->scrDlgApi->prompt) return proxy->scrDlgApi->prompt(proxy->owner, message, defaultInput, object, reply);
    return RZ_STAT_SUCCESS;
}

// For errors reported while the script runs. RZ_ScrProxy_Terminate uses the inner function
// instead, since its state is no longer SCR_STATE_RUNNING by then.
RZ_Status_t RZ_ScrProxy_NotifyError(RZ_ScrProxy_t* proxy, RZ_Status_t status) {
    const RZ_Status_t serving = Serving(proxy);
    if (serving != RZ_STAT_SUCCESS) return serving;
    NotifyError(proxy, status);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_ScrProxy_WaeListSelect(RZ_ScrProxy_t* proxy, void* params, void* request, RZ_ScrProxy_WaeReply_f reply) {
    return WaeDialog<RZ_Wae_DialogListSelect>(proxy, params, request, reply);
}
RZ_Status_t RZ_ScrProxy_WaePrompt(RZ_ScrProxy_t* proxy, void* params, void* request, RZ_ScrProxy_WaeReply_f reply) {
    return WaeDialog<RZ_Wae_DialogPrompt>(proxy, params, request, reply);
}
RZ_Status_t RZ_ScrProxy_WaeInputPrompt(RZ_ScrProxy_t* proxy, void* params, void* request, RZ_ScrProxy_WaeReply_f reply) {
    return WaeDialog<RZ_Wae_DialogInputPrompt>(proxy, params, request, reply);
}

RZ_Status_t RZ_ScrProxy_GetVar(RZ_ScrProxy_t* proxy, const RZ_Ucs2* name, RZ_Ucs2** value) {
    const RZ_Status_t serving = Serving(proxy);
    if (serving != RZ_STAT_SUCCESS) return serving;
    // Unlike the dialog functions, the entries of the browser table are called without a null
    // check, here and in the calls below, so the owner's table must fill them.
    return proxy->scrBrowserApi->getVar(proxy->owner, name, value);
}

RZ_Status_t RZ_ScrProxy_SetVar(RZ_ScrProxy_t* proxy, const RZ_Ucs2* name, const RZ_Ucs2* value) {
    const RZ_Status_t serving = Serving(proxy);
    if (serving != RZ_STAT_SUCCESS) return serving;
    return proxy->scrBrowserApi->setVar(proxy->owner, name, value);
}

RZ_Status_t RZ_ScrProxy_Go(RZ_ScrProxy_t* proxy, const RZ_Ucs2* url) {
    const RZ_Status_t serving = Serving(proxy);
    if (serving != RZ_STAT_SUCCESS) return serving;
    return proxy->scrBrowserApi->go(proxy->owner, url, nullptr, nullptr);
}

RZ_Status_t RZ_ScrProxy_Prev(RZ_ScrProxy_t* proxy) {
    const RZ_Status_t serving = Serving(proxy);
    if (serving != RZ_STAT_SUCCESS) return serving;
    return proxy->scrBrowserApi->prev(proxy->owner);
}

RZ_Status_t RZ_ScrProxy_NewContext(RZ_ScrProxy_t* proxy) {
    const RZ_Status_t serving = Serving(proxy);
    if (serving != RZ_STAT_SUCCESS) return serving;
    return proxy->scrBrowserApi->newContext(proxy->owner);
}

RZ_Status_t RZ_ScrProxy_Refresh(RZ_ScrProxy_t* proxy) {
    const RZ_Status_t serving = Serving(proxy);
    if (serving != RZ_STAT_SUCCESS) return serving;
    return proxy->scrBrowserApi->refresh(proxy->owner);
}

namespace {

// Without a telephony table the call is refused. A table that merely lacks one function is
// different: the calls below then return success and do nothing.
RZ_Status_t ServingWtai(const RZ_ScrProxy_t* proxy) {
    const RZ_Status_t serving = Serving(proxy);
    if (serving != RZ_STAT_SUCCESS) return serving;
    return proxy->scrWtaiApi ? RZ_STAT_SUCCESS : RZ_STAT_SCR_NOT_RUNNING;
}

}  // namespace

RZ_Status_t RZ_ScrProxy_MakeCall(RZ_ScrProxy_t* proxy, const RZ_Ucs2* number) {
    const RZ_Status_t serving = ServingWtai(proxy);
    if (serving != RZ_STAT_SUCCESS) return serving;
    return proxy->scrWtaiApi->makeCall ? proxy->scrWtaiApi->makeCall(number) : RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_ScrProxy_SendDtmf(RZ_ScrProxy_t* proxy, const RZ_Ucs2* tones) {
    const RZ_Status_t serving = ServingWtai(proxy);
    if (serving != RZ_STAT_SUCCESS) return serving;
    return proxy->scrWtaiApi->sendDtmf ? proxy->scrWtaiApi->sendDtmf(tones) : RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_ScrProxy_AddPBEntry(RZ_ScrProxy_t* proxy, const RZ_Ucs2* number, const RZ_Ucs2* name) {
    const RZ_Status_t serving = ServingWtai(proxy);
    if (serving != RZ_STAT_SUCCESS) return serving;
    return proxy->scrWtaiApi->addPBEntry ? proxy->scrWtaiApi->addPBEntry(number, name) : RZ_STAT_SUCCESS;
}

// Navigates to the URL with a header that the telephony side fills in. The header is created
// empty, passed to locationInfo, and sent along with go only if that succeeded.
RZ_Status_t RZ_ScrProxy_LocationInfo(RZ_ScrProxy_t* proxy, const RZ_Ucs2* url, const RZ_Ucs2* first,
                                     const RZ_Ucs2* second) {
    const RZ_Status_t serving = ServingWtai(proxy);
    if (serving != RZ_STAT_SUCCESS) return serving;
    if (!proxy->scrWtaiApi->locationInfo) return RZ_STAT_SUCCESS;
    RZ_HED_HttpHeader_t* header = RZ_HED_HttpHeader_New(nullptr, 0, 0);
    if (!header) return RZ_STAT_OUT_OF_MEMORY;
    auto* object = reinterpret_cast<RZ_Object_t*>(header);
    RZ_Status_t status = proxy->scrWtaiApi->locationInfo(proxy->owner, const_cast<RZ_Ucs2*>(url), first, second,
                                                         reinterpret_cast<RZ_Object_Core_t*>(header));
    if (status == RZ_STAT_SUCCESS) status = proxy->scrBrowserApi->go(proxy->owner, url, nullptr, object);
    // The header was made here and is deleted on both paths, whether or not the navigation took
    // place.
    RZ_Object_Delete(object);
    return status;
}

// Does not look at the state, so it may be called at any time. Without an application table or
// function the answer is success.
RZ_Status_t RZ_ScrProxy_ContinueCheck(RZ_ScrProxy_t* proxy) {
    if (!proxy) return RZ_STAT_BAD_INPUT_PARAM;
    const RZ_ScrProxy_AppApi_t* app = proxy->scrAppApi;
    return app && app->continueCheck ? app->continueCheck() : RZ_STAT_SUCCESS;
}
