// The handlers of the script engine's messages on the user agent's side.
#include "rz_wml_msgs.h"

#include "rzx_script_handler.h"
#include "rz_wae.h"
#include "rz_wml_scrproxy.h"
#include "rzx_ctx_ujx.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_msg_dsp.h"
#include "rzx_string.h"

namespace {

// The kind of a generic input-prompt answer that carries nothing back.
constexpr RZ_Uint8 kEmptyAnswerKind = 6;

// Looks the proxy up afresh on each call and keeps no pointer between messages. A null result,
// from a missing context table or from a user agent that has no proxy, is what the handlers turn
// into 162.
RZ_ScrProxy_t* Proxy() {
    if (!RZ_Ctx_HasTable()) return nullptr;
    auto* wae = static_cast<RZ_Wae_Context_t*>(RZ_Ctx_Get(RZ_CTX_WAE_USER_AGENT, 0));
    return static_cast<RZ_ScrProxy_t*>(RZ_Wae_GetScriptProxy(wae));
}

// ---- The payloads, freed with their strings ----

void FreeText(void* text) { RZ_Mem_Free(text); }

// The strings go before the record, because the record holds the pointers to them. A null record
// is accepted, since a request may arrive without data; the other record free functions follow the
// same rule.
void FreeVar(void* data) {
    auto* r = static_cast<RZ_Script_VarRecord_t*>(data);
    if (!r) return;
    RZ_Mem_Free(r->name);
    RZ_Mem_Free(r->value);
    RZ_Mem_Free(r);
}
void FreeConfirm(void* data) {
    auto* r = static_cast<RZ_Script_ConfirmRecord_t*>(data);
    if (!r) return;
    RZ_Mem_Free(r->message);
    RZ_Mem_Free(r->ok);
    RZ_Mem_Free(r->cancel);
    RZ_Mem_Free(r);
}
void FreePrompt(void* data) {
    auto* r = static_cast<RZ_Script_PromptRecord_t*>(data);
    if (!r) return;
    RZ_Mem_Free(r->message);
    RZ_Mem_Free(r->defaultInput);
    RZ_Mem_Free(r);
}
void FreeFinish(void* data) {
    auto* r = static_cast<RZ_Script_FinishRecord_t*>(data);
    if (!r) return;
    RZ_Mem_Free(r->text);
    RZ_Mem_Free(r);
}
void FreeTextRecord(void* data) {
    auto* r = static_cast<RZ_Script_TextRecord_t*>(data);
    if (!r) return;
    RZ_Mem_Free(r->text);
    RZ_Mem_Free(r);
}
void FreePBEntry(void* data) {
    auto* r = static_cast<RZ_Script_PBEntryRecord_t*>(data);
    if (!r) return;
    RZ_Mem_Free(r->number);
    RZ_Mem_Free(r->name);
    RZ_Mem_Free(r);
}
void FreeVendor(void* data) {
    auto* r = static_cast<RZ_Script_VendorRecord_t*>(data);
    if (!r) return;
    RZ_Mem_Free(r->first);
    RZ_Mem_Free(r->second);
    RZ_Mem_Free(r->third);
    RZ_Mem_Free(r);
}

// Deletes the request and its payload without a reply.
RZ_Status_t Drop(RZ_Msg_t* msg, void (*freeData)(void*), RZ_Status_t status) {
    if (freeData) freeData(msg->data);
    // The payload is already gone here, so the pointer is cleared before the message itself is
    // deleted; otherwise the message would carry a dangling pointer into the delete.
    msg->data = nullptr;
    RZ_Msg_Delete(msg);
    return status;
}

// The request as its reply, with the status and the data it carries now
// (freed with `freeData` when the reply cannot be sent: the running call is
// then ended, so the engine waits for nothing).
RZ_Status_t Reply(RZ_Msg_t* msg, RZ_Uint16 type, RZ_Status_t status, void (*freeData)(void*)) {
    msg->status = status;
    // Taken before the send, because the message is not looked at again after RZ_Msg_Reply. The
    // failure path frees the payload through this copy.
    void* data = msg->data;
    if (RZ_Msg_Reply(msg, type) == RZ_STAT_SUCCESS) return status;
    RZ_Logger_Log(1, "WML Interpreter : Could not send message");
    if (freeData) freeData(data);
    RZ_ScrProxy_Terminate(Proxy());
    // The caller gets the status of the request's work even when the send failed; the failed send
    // shows only in the log and in the ended call.
    return status;
}

// The common shape of a synchronous request: `serve` runs with the proxy
// and gives the proxy's status; on 162 the request is dropped, otherwise it
// is answered with `replyType`.
template <class ServeFn>
RZ_Status_t Serve(RZ_Msg_t* msg, RZ_Uint16 replyType, void (*freeData)(void*), ServeFn serve) {
    RZ_ScrProxy_t* proxy = Proxy();
    if (!proxy) return Drop(msg, freeData, RZ_STAT_SCR_NOT_RUNNING);
    // `serve` may change msg->data while it runs, as the get-variable request does through its
    // record. Whatever the message holds afterwards is what the reply carries, so `freeData` must
    // fit that content.
    const RZ_Status_t status = serve(proxy);
    if (status == RZ_STAT_SCR_NOT_RUNNING) return Drop(msg, freeData, status);
    return Reply(msg, replyType, status, freeData);
}

// A dialog request after the proxy's call: shown (1), it is answered when
// the dialog ends; with no running script (162) there is nobody to answer;
// a dialog that could not be shown is answered now with the refusal, so that
// the script does not wait for an answer that cannot come.
RZ_Status_t Refused(RZ_Msg_t* msg, RZ_Uint16 replyType, RZ_Status_t status, void (*freeData)(void*)) {
    // On success the message must stay untouched: its address was given to the proxy as the
    // completion's word, and the completion turns it into the reply later.
    if (status == RZ_STAT_SUCCESS) return status;
    if (status == RZ_STAT_SCR_NOT_RUNNING) return Drop(msg, freeData, status);
    Reply(msg, replyType, status, freeData);
    return status;
}

}  // namespace

// ---- The engine's answers ----

RZ_Status_t RZ_Wml_Runresp(RZ_Msg_t* msg) {
    // This message is itself an answer, so it ends here: the engine's status goes to the proxy and
    // the message is deleted with no reply, whatever the proxy returns.
    RZ_ScrProxy_t* proxy = Proxy();
    const RZ_Status_t status = proxy ? RZ_ScrProxy_RunResponse(proxy, msg->status) : RZ_STAT_SCR_NOT_RUNNING;
    return Drop(msg, nullptr, status);
}

RZ_Status_t RZ_Wml_Abortresp(RZ_Msg_t* msg) {
    RZ_ScrProxy_t* proxy = Proxy();
    const RZ_Status_t status = proxy ? RZ_ScrProxy_AbortResponse(proxy, msg->status) : RZ_STAT_SCR_NOT_RUNNING;
    return Drop(msg, nullptr, status);
}

RZ_Status_t RZ_Wml_Scriptfinishedreq(RZ_Msg_t* msg) {
    RZ_ScrProxy_t* proxy = Proxy();
    if (!proxy) return Drop(msg, FreeFinish, RZ_STAT_SCR_NOT_RUNNING);
    auto* finish = static_cast<RZ_Script_FinishRecord_t*>(msg->data);
    // A request without a record is passed on as out of memory with a null text, and the reply
    // then carries out of memory too, whatever the proxy returned.
    const RZ_Status_t code = finish ? finish->code : RZ_STAT_OUT_OF_MEMORY;
    const RZ_Status_t status =
        RZ_ScrProxy_ScriptFinished(proxy, code, reinterpret_cast<RZ_Word>(finish ? finish->text : nullptr));
    // The text went to the proxy as a pointer into this record, so the record may be released only
    // after that call has returned. Clearing msg->data next makes reply 121 go out without data.
    FreeFinish(finish);
    msg->data = nullptr;
    if (status == RZ_STAT_SCR_NOT_RUNNING) return Drop(msg, nullptr, status);
    return Reply(msg, 121, finish ? status : RZ_STAT_OUT_OF_MEMORY, nullptr);
}

RZ_Status_t RZ_Wml_Continuereq(RZ_Msg_t* msg) {
    // The proxy's verdict travels back purely as the status of reply 306; there is no payload in
    // either direction here.
    return Serve(msg, 306, nullptr, [](RZ_ScrProxy_t* proxy) { return RZ_ScrProxy_ContinueCheck(proxy); });
}

// ---- Dialogs ----

RZ_Status_t RZ_Wml_Dialogalertreq(RZ_Msg_t* msg) {
    RZ_Logger_Log(4, "WML : RZ_Wml_Dialogalertreq\n");
    RZ_ScrProxy_t* proxy = Proxy();
    if (!proxy) return Drop(msg, FreeText, RZ_STAT_SCR_NOT_RUNNING);
    auto* text = static_cast<RZ_Ucs2*>(msg->data);
    // The text is detached before the dialog starts, so the waiting message has no payload. That
    // is why RZ_Wml_DialogAlertDone and the refusal below pass no free function.
    msg->data = nullptr;
    const RZ_Status_t status =
        RZ_ScrProxy_DialogAlert(proxy, text, reinterpret_cast<RZ_Word>(msg), RZ_Wml_DialogAlertDone);
    FreeText(text);
    return Refused(msg, 124, status, nullptr);
}

RZ_Status_t RZ_Wml_Dialogconfirmreq(RZ_Msg_t* msg) {
    RZ_ScrProxy_t* proxy = Proxy();
    if (!proxy) return Drop(msg, FreeConfirm, RZ_STAT_SCR_NOT_RUNNING);
    // Unlike the alert's text, this record stays attached to the message while the dialog is open,
    // because the user's choice goes back inside it. The completion relies on it being there, so a
    // request without a record is turned away before a dialog is started.
    auto* confirm = static_cast<RZ_Script_ConfirmRecord_t*>(msg->data);
    if (!confirm) return Drop(msg, nullptr, RZ_STAT_BAD_INPUT_PARAM);
    const RZ_Status_t status = RZ_ScrProxy_DialogConfirm(proxy, confirm->message, confirm->ok, confirm->cancel,
                                                         reinterpret_cast<RZ_Word>(msg), RZ_Wml_DialogConfirmDone);
    // Written only after a failed call, when no completion is due; after a success the record
    // belongs to the waiting message. A refused dialog thus reads as "first button not chosen".
    if (status != RZ_STAT_SUCCESS) confirm->choice = 0;
    return Refused(msg, 126, status, FreeConfirm);
}

RZ_Status_t RZ_Wml_Dialogpromptreq(RZ_Msg_t* msg) {
    RZ_ScrProxy_t* proxy = Proxy();
    if (!proxy) return Drop(msg, FreePrompt, RZ_STAT_SCR_NOT_RUNNING);
    auto* prompt = static_cast<RZ_Script_PromptRecord_t*>(msg->data);
    // Request and reply carry different kinds of data: a prompt record comes in, a plain string
    // goes back. The record is detached here and freed below, so from now on msg->data can only be
    // a string, which is why Refused gets FreeText and not FreePrompt.
    msg->data = nullptr;
    const RZ_Status_t status =
        RZ_ScrProxy_DialogPrompt(proxy, prompt ? prompt->message : nullptr, prompt ? prompt->defaultInput : nullptr,
                                 reinterpret_cast<RZ_Word>(msg), RZ_Wml_DialogPromptDone);
    FreePrompt(prompt);
    return Refused(msg, 128, status, FreeText);
}

namespace {

// Turns the completion's word back into the request message. The type check keeps a completion
// from answering a request of another kind: the alert's completion accepts 125 and gives null for
// 127. Where the assertion is compiled out, the mismatch still ends as null and the completion
// does nothing.
RZ_Msg_t* Completed(RZ_Word word, RZ_Uint16 requestType) {
    auto* msg = reinterpret_cast<RZ_Msg_t*>(word);
    RZ_ASSERT(msg && msg->type == requestType);
    return msg && msg->type == requestType ? msg : nullptr;
}

}  // namespace

RZ_Word RZ_Wml_DialogAlertDone(RZ_Word word, RZ_Word status, RZ_Word code, RZ_Word) {
    RZ_Msg_t* msg = Completed(word, 125);
    if (!msg) return RZ_STAT_SUCCESS;
    // Code 0 means that neither button was pressed. That case and out of memory end the request
    // with no reply. Success is returned because the completion itself did its work.
    if (status == RZ_STAT_OUT_OF_MEMORY || code == 0) return Drop(msg, nullptr, RZ_STAT_SUCCESS);
    // These three dialogs answer with the number just below the request's, 125 with 124, whereas
    // the generic dialogs below answer with the number just above.
    return Reply(msg, 124, static_cast<RZ_Status_t>(status), nullptr);
}

RZ_Word RZ_Wml_DialogConfirmDone(RZ_Word word, RZ_Word status, RZ_Word code, RZ_Word) {
    RZ_Msg_t* msg = Completed(word, 127);
    if (!msg) return RZ_STAT_SUCCESS;
    if (status == RZ_STAT_OUT_OF_MEMORY || code == 0) return Drop(msg, FreeConfirm, RZ_STAT_SUCCESS);
    auto* confirm = static_cast<RZ_Script_ConfirmRecord_t*>(msg->data);
    // Code 0 has left above, so code 1 gives choice 1 and code 2 gives choice 0. The record cannot
    // be null here, since the request handler starts no dialog without one.
    confirm->choice = code == 1 ? 1 : 0;
    return Reply(msg, 126, static_cast<RZ_Status_t>(status), FreeConfirm);
}

RZ_Word RZ_Wml_DialogPromptDone(RZ_Word word, RZ_Word status, RZ_Word text, RZ_Word cancelled) {
    RZ_Msg_t* msg = Completed(word, 129);
    if (!msg) return RZ_STAT_SUCCESS;
    if (status == RZ_STAT_OUT_OF_MEMORY || cancelled) return Drop(msg, nullptr, RZ_STAT_SUCCESS);
    RZ_Status_t replyStatus = static_cast<RZ_Status_t>(status);
    const auto* entered = reinterpret_cast<const RZ_Ucs2*>(text);
    if (status == RZ_STAT_SUCCESS && entered) {
        // The reply needs a string of its own, which FreeText can release if the send fails. When
        // the copy fails, the reply still goes out, with out of memory and no data, so the script
        // is not left waiting. A success with a null text is answered as a success without data.
        msg->data = RZ_Str_Strdup(entered);
        if (!msg->data) replyStatus = RZ_STAT_OUT_OF_MEMORY;
    }
    return Reply(msg, 128, replyStatus, FreeText);
}

RZ_Status_t RZ_Wml_Notifyerrorreq(RZ_Msg_t* msg) {
    RZ_Logger_Log(4, "WML : RZ_Wml_Notifyerrorreq\n");
    // The error arrives in the message's status field, the same field that Reply later overwrites
    // with the proxy's result, so it is captured by value first.
    const RZ_Status_t error = msg->status;
    return Serve(msg, 141, nullptr, [error](RZ_ScrProxy_t* proxy) { return RZ_ScrProxy_NotifyError(proxy, error); });
}

namespace {

using WaeDialog_f = RZ_Status_t (*)(RZ_ScrProxy_t*, void*, void*, RZ_ScrProxy_WaeReply_f);

// 131 is answered with 132, 133 with 134 and 135 with 136. A new generic dialog must keep this
// pairing to be served by GenDialog.
RZ_Uint16 GenReplyType(RZ_Uint16 requestType) { return static_cast<RZ_Uint16>(requestType + 1); }

// The generic dialogs: the dialog record stays the request's data until the
// dialog answers; a dialog that cannot be shown is answered at once with its
// status.
RZ_Status_t GenDialog(RZ_Msg_t* msg, WaeDialog_f dialog) {
    RZ_ScrProxy_t* proxy = Proxy();
    if (!proxy) return Drop(msg, nullptr, RZ_STAT_SCR_NOT_RUNNING);
    void* params = msg->data;
    // The message itself is the token of the running dialog: RZ_Wml_GenDialogDone gets it back as
    // its first argument and finds the reply type from its type.
    const RZ_Status_t status = dialog(proxy, params, msg, RZ_Wml_GenDialogDone);
    if (status == RZ_STAT_SUCCESS) return status;
    if (status == RZ_STAT_SCR_NOT_RUNNING) return Drop(msg, nullptr, status);
    // Without this, the refusal would carry the request's own dialog record back, and the engine
    // could take it for an answer.
    msg->data = nullptr;
    return Reply(msg, GenReplyType(msg->type), status, nullptr);
}

}  // namespace

void RZ_Wml_GenDialogDone(void* request, RZ_Status_t status, void* answer) {
    auto* msg = static_cast<RZ_Msg_t*>(request);
    if (!msg) return;
    // Only the input prompt's answer is examined: its first byte is the kind, and kind 6 becomes a
    // reply 136 without data. Answers to 131 and 133 pass through unread. The null test has to
    // come before the byte is read.
    if (msg->type == 135 && answer && *static_cast<const RZ_Uint8*>(answer) == kEmptyAnswerKind) answer = nullptr;
    msg->data = answer;
    Reply(msg, GenReplyType(msg->type), status, nullptr);
}

// The three requests differ only in the proxy function that shows the dialog; the completion and
// the rule for the reply type are shared.
RZ_Status_t RZ_Wml_Dialoglistselectreq(RZ_Msg_t* msg) { return GenDialog(msg, RZ_ScrProxy_WaeListSelect); }
RZ_Status_t RZ_Wml_Dialogwaepromptreq(RZ_Msg_t* msg) { return GenDialog(msg, RZ_ScrProxy_WaePrompt); }
RZ_Status_t RZ_Wml_Dialoginputpromptreq(RZ_Msg_t* msg) { return GenDialog(msg, RZ_ScrProxy_WaeInputPrompt); }

// ---- WMLBrowser ----

RZ_Status_t RZ_Wml_Getvarreq(RZ_Msg_t* msg) {
    auto* var = static_cast<RZ_Script_VarRecord_t*>(msg->data);
    return Serve(msg, 201, FreeVar, [var](RZ_ScrProxy_t* proxy) {
        // A missing record is answered with bad input and not dropped, so the engine still hears
        // back.
        if (!var) return RZ_STAT_BAD_INPUT_PARAM;
        RZ_Ucs2* value = nullptr;
        const RZ_Status_t status = RZ_ScrProxy_GetVar(proxy, var->name, &value);
        if (status == RZ_STAT_SCR_NOT_RUNNING) return status;
        // The reply is the request's own record with its value replaced, so the old value must be
        // freed first. On 162 the step is skipped and Serve frees the record unchanged. On another
        // failure the record goes back with whatever GetVar left in `value`, which starts as null.
        RZ_Mem_Free(var->value);
        var->value = value;
        return status;
    });
}

RZ_Status_t RZ_Wml_Setvarreq(RZ_Msg_t* msg) {
    auto* var = static_cast<RZ_Script_VarRecord_t*>(msg->data);
    // Reply 203 carries no data, so the record is detached first. The call inside Serve still
    // reads its strings, hence the free only after Serve has returned; Serve gets no free
    // function, which keeps the record from being freed twice.
    msg->data = nullptr;
    const RZ_Status_t status = Serve(msg, 203, nullptr, [var](RZ_ScrProxy_t* proxy) {
        return var ? RZ_ScrProxy_SetVar(proxy, var->name, var->value) : RZ_STAT_BAD_INPUT_PARAM;
    });
    FreeVar(var);
    return status;
}

RZ_Status_t RZ_Wml_Prevreq(RZ_Msg_t* msg) {
    return Serve(msg, 207, nullptr, [](RZ_ScrProxy_t* proxy) { return RZ_ScrProxy_Prev(proxy); });
}

RZ_Status_t RZ_Wml_Newcontextreq(RZ_Msg_t* msg) {
    return Serve(msg, 209, nullptr, [](RZ_ScrProxy_t* proxy) { return RZ_ScrProxy_NewContext(proxy); });
}

RZ_Status_t RZ_Wml_Goreq(RZ_Msg_t* msg) {
    auto* url = static_cast<RZ_Ucs2*>(msg->data);
    // The same handling as for setting a variable, with a bare string as the payload: detached,
    // used by the proxy during Serve, then freed on both the reply and the drop path.
    msg->data = nullptr;
    const RZ_Status_t status =
        Serve(msg, 211, nullptr, [url](RZ_ScrProxy_t* proxy) { return RZ_ScrProxy_Go(proxy, url); });
    FreeText(url);
    return status;
}

RZ_Status_t RZ_Wml_Refreshreq(RZ_Msg_t* msg) {
    return Serve(msg, 213, nullptr, [](RZ_ScrProxy_t* proxy) { return RZ_ScrProxy_Refresh(proxy); });
}

// ---- WTAI ----

namespace {

// A WTAI request answered with `replyType` when the proxy accepted it (or
// always); otherwise dropped.
template <class Call>
RZ_Status_t Wtai(RZ_Msg_t* msg, RZ_Uint16 replyType, bool always, void (*freeData)(void*), Call call) {
    RZ_ScrProxy_t* proxy = Proxy();
    void* data = msg->data;
    msg->data = nullptr;
    const RZ_Status_t status = proxy ? call(proxy, data) : RZ_STAT_SCR_NOT_RUNNING;
    // Freed after the call whether or not there was a proxy. The function pointer is called
    // without a test, so a caller must pass one.
    freeData(data);
    // With `always` false, a refusal such as bad input ends without a reply; with `always` true
    // the same status is sent back. 162 drops the request in both cases.
    if (status == RZ_STAT_SCR_NOT_RUNNING || (!always && status != RZ_STAT_SUCCESS)) return Drop(msg, nullptr, status);
    return Reply(msg, replyType, status, nullptr);
}

}  // namespace

RZ_Status_t RZ_Wml_wp_makeCallReq(RZ_Msg_t* msg) {
    RZ_Logger_Log(4, "WML : RZ_Wml_wp_makeCallReq\n");
    return Wtai(msg, 751, false, FreeTextRecord, [](RZ_ScrProxy_t* proxy, void* data) {
        auto* r = static_cast<RZ_Script_TextRecord_t*>(data);
        return r ? RZ_ScrProxy_MakeCall(proxy, r->text) : RZ_STAT_BAD_INPUT_PARAM;
    });
}

RZ_Status_t RZ_Wml_wp_sendDtmfReq(RZ_Msg_t* msg) {
    RZ_Logger_Log(4, "WML : RZ_Wml_wp_sendDtmfReq\n");
    // The one WTAI request here that passes `always` as true: a refused tone request is answered
    // with its status, where the others would be dropped.
    return Wtai(msg, 751, true, FreeTextRecord, [](RZ_ScrProxy_t* proxy, void* data) {
        auto* r = static_cast<RZ_Script_TextRecord_t*>(data);
        return r ? RZ_ScrProxy_SendDtmf(proxy, r->text) : RZ_STAT_BAD_INPUT_PARAM;
    });
}

RZ_Status_t RZ_Wml_wp_addPBEntryReq(RZ_Msg_t* msg) {
    RZ_Logger_Log(4, "WML : RZ_Wml_wp_addPBEntryReq\n");
    return Wtai(msg, 752, false, FreePBEntry, [](RZ_ScrProxy_t* proxy, void* data) {
        auto* r = static_cast<RZ_Script_PBEntryRecord_t*>(data);
        return r ? RZ_ScrProxy_AddPBEntry(proxy, r->number, r->name) : RZ_STAT_BAD_INPUT_PARAM;
    });
}

RZ_Status_t RZ_Wml_velto_locationInfoReq(RZ_Msg_t* msg) {
    RZ_Logger_Log(4, "WML : RZ_Wml_velto_locationInfoReq\n");
    return Wtai(msg, 793, false, FreeVendor, [](RZ_ScrProxy_t* proxy, void* data) {
        auto* r = static_cast<RZ_Script_VendorRecord_t*>(data);
        return r ? RZ_ScrProxy_LocationInfo(proxy, r->first, r->second, r->third) : RZ_STAT_BAD_INPUT_PARAM;
    });
}

RZ_Status_t RZ_Wml_wtai_reservedReq(RZ_Msg_t* msg) {
    // No engine function sends these; one that arrives is not kept.
    RZ_Msg_Delete(msg);
    return 0;
}

// ---- Registration ----

void RZ_Wml_RegisterHandlers() {
    struct Row {
        RZ_Uint16 type;
        RZ_MsgDsp_Handler_f handler;
    };
    // Each type appears once, so the order of the rows has no effect. A message type added to the
    // header needs a row here, or its handler is not registered.
    static const Row kRows[] = {
        {301, RZ_Wml_Runresp},          {303, RZ_Wml_Abortresp},          {200, RZ_Wml_Getvarreq},
        {202, RZ_Wml_Setvarreq},        {206, RZ_Wml_Prevreq},            {208, RZ_Wml_Newcontextreq},
        {210, RZ_Wml_Goreq},            {212, RZ_Wml_Refreshreq},         {305, RZ_Wml_Continuereq},
        {700, RZ_Wml_wp_makeCallReq},   {701, RZ_Wml_wp_sendDtmfReq},     {702, RZ_Wml_wp_addPBEntryReq},
        {743, RZ_Wml_velto_locationInfoReq}, {125, RZ_Wml_Dialogalertreq}, {130, RZ_Wml_Notifyerrorreq},
        {127, RZ_Wml_Dialogconfirmreq}, {129, RZ_Wml_Dialogpromptreq},    {120, RZ_Wml_Scriptfinishedreq},
        {131, RZ_Wml_Dialoglistselectreq}, {133, RZ_Wml_Dialogwaepromptreq}, {135, RZ_Wml_Dialoginputpromptreq},
    };
    for (const Row& row : kRows) RZ_MsgDsp_Register(RZ_WML_MSG_KEY_USER_AGENT, row.type, row.handler);
    // Fills the gap between 702 and 743, both ends included, which makes 40 types. The neighbours
    // are in the table above and must stay out of this range, or their handlers would be
    // registered a second time with the reserved one.
    for (RZ_Uint16 type = 703; type <= 742; ++type)
        RZ_MsgDsp_Register(RZ_WML_MSG_KEY_USER_AGENT, type, RZ_Wml_wtai_reservedReq);
}
