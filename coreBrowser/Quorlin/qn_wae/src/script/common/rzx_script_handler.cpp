/*
 * Carries the script engine's traffic with the user agent and the loader: incoming messages start,
 * resume or end a script, and outgoing ones carry its requests, errors and finish. A run request
 * is answered first and its unit run afterwards; the script then goes on as answers and loaded
 * units arrive, until the acknowledged finish message resets the context. The script context and
 * the handler record are the shared state, and the context's state tells whether an answer still
 * has a script to go to. A message belongs to whoever took it, so each failed send frees it here,
 * with any record it carries.
 */
#include "rzx_script_handler.h"

#include <atomic>

#include "rz_hed_loaderclient.h"
#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_text.h"
#include "rzx_ctx_ujx.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_msg_dsp.h"
#include "rzx_string.h"
#include "scr_api.h"
#include "scr_context.h"
#include "scr_lib.h"

namespace {

constexpr RZ_Uint16 kTid = 1;
constexpr RZ_Int32 kErrorTrace = 1;
constexpr RZ_Int32 kDebugTrace = 4;
constexpr RZ_Uint16 WSP_TYPE_WMLSC = 21;

std::atomic<bool (*)(RZ_Msg_t*)> g_sendHook{nullptr};
std::atomic<bool (*)(const RZ_Ucs2*)> g_fetchHook{nullptr};

// The addresses are left 0 here; RZ_Script_Finish fills them in when the message is sent.
RZ_Msg_t* NewFinishMessage() { return RZ_Msg_New(kTid, 0, 0, 120); }

// The two addresses: the handler record's, or asked for (the engine driven
// without a run request; without dispatchers they stay 0).
void Addresses(RZ_Uint16* own, RZ_Uint16* agent) {
    if (const RZ_ScriptHandler_t* handler = RZ_ScriptHandler_Get()) {
        *own = handler->own;
        *agent = handler->agent;
        return;
    }
    *own = *agent = 0;
    RZ_Msg_GetAddress(RZ_MSG_KEY_WAE, own);
    RZ_Msg_GetAddress(RZ_MSG_KEY_UI, agent);
}

// The handler record, made by the first run request; null without memory.
RZ_ScriptHandler_t* Handler() {
    if (auto* handler = RZ_ScriptHandler_Get()) return handler;
    auto* handler = static_cast<RZ_ScriptHandler_t*>(RZ_Mem_Malloc(sizeof(RZ_ScriptHandler_t)));
    if (!handler) return nullptr;
    *handler = {0, 0, nullptr};
    // Without dispatchers (the engine driven on its own) the addresses stay 0.
    RZ_Msg_GetAddress(RZ_MSG_KEY_WAE, &handler->own);
    RZ_Msg_GetAddress(RZ_MSG_KEY_UI, &handler->agent);
    // The record counts as made only once the context holds it; otherwise it is freed, and the
    // next call tries again.
    if (RZ_Ctx_Set(RZ_CTX_WMLS_MESSAGES, 0, handler) != RZ_STAT_SUCCESS) {
        RZ_Mem_Free(handler);
        return nullptr;
    }
    return handler;
}

// Hands the message on; false when it could not be sent (the caller still
// owns message and record).
bool Deliver(RZ_Msg_t* msg) {
    // The single way out for every message of this handler, so a test hook sees them all and the
    // dispatcher none while it is set.
    if (auto hook = g_sendHook.load()) return hook(msg);
    return RZ_Msg_SendNoDelete(msg) == RZ_STAT_SUCCESS;
}

// A message from the engine to the user agent; null without memory.
RZ_Msg_t* NewMessage(RZ_Uint16 type, RZ_Int32 status, void* data) {
    // On null the data still belongs to the caller, as no message has taken it.
    RZ_Uint16 own = 0, agent = 0;
    Addresses(&own, &agent);
    RZ_Msg_t* msg = RZ_Msg_New(kTid, own, agent, type);
    if (msg) {
        msg->status = status;
        msg->data = data;
    }
    return msg;
}

void Discard(RZ_Msg_t* msg) {
    // The record goes first, because the message's type decides which strings it holds.
    RZ_Script_FreeRecord(msg->type, msg->data);
    msg->data = nullptr;
    RZ_Msg_Delete(msg);
}

// The end of the script with an interpreter error (notification or finish).
void End(RZ_Uint8 error) {
    // The error is stored and then read back, so the report carries what the context holds,
    // together with the exit text.
    RZ_Script_SetError(error);
    RZ_Script_ReportStatus(RZ_Script_GetError(), RZ_Script_GetExitText());
}

bool Running() {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    return ctx && ctx->state != SCRIPT_STATE_IDLE;
}

// Status 10 in an answer: the user agent ran out of memory.
bool OutOfMemory(const RZ_Msg_t* msg) { return msg->status == RZ_STAT_OUT_OF_MEMORY; }

RZ_Ucs2* Dup(const RZ_Ucs2* text) { return text ? RZ_Str_Strdup(text) : nullptr; }

// A UCS-2 copy of a response's URL; null for none or without memory.
RZ_Ucs2* UrlOf(RZ_HED_UrlResponse_t* response) {
    RZ_Text_Abstract_t* url = RZ_HED_UrlResponse_GetUrl(response);
    if (!url) return nullptr;
    RZ_Text_Length_t count = 0;
    RZ_Bool mustFree = false;
    // The buffer may be a fresh one or one owned by the text. The fresh one is returned as it is
    // and the other is copied, so the caller owns the result in both cases.
    RZ_Ucs2* chars = RZ_Text_GetUCS2Buffer(url, RZ_TEXT_BUFFER_NEW | RZ_TEXT_BUFFER_TERMINATED, &count, &mustFree);
    if (!chars) return nullptr;
    if (mustFree) return chars;
    return Dup(chars);
}

bool Usable(const RZ_HED_UrlResponse_t* response) {
    return response && response->url && response->body;
}

bool Loaded(const RZ_HED_UrlResponse_t* response) {
    // Reads the response without a null test, so Usable has to be asked first. Both status bounds
    // are inclusive: 0x20 and 0x2F pass, 0x30 does not.
    return (response->loadStatus == RZ_STAT_SUCCESS || response->loadStatus == RZ_STAT_WSP_STATUS) &&
           response->statusCode >= 0x20 && response->statusCode <= 0x2F;
}

}  // namespace

// ---- Records ----

void RZ_Script_FreeRecord(RZ_Uint16 type, void* record) {
    if (!record) return;
    // The type alone selects the record's layout. A type that does not match the record would free
    // the wrong fields as strings, so callers pass the type the record was made for.
    switch (type) {
        case 300: {
            auto* r = static_cast<RZ_Script_RunRecord_t*>(record);
            RZ_Mem_Free(r->url);
            RZ_Mem_Free(r->query);
            RZ_Mem_Free(r->referer);
            RZ_Mem_Free(r->content);
            break;
        }
        case 200:
        case 202: {
            auto* r = static_cast<RZ_Script_VarRecord_t*>(record);
            RZ_Mem_Free(r->name);
            RZ_Mem_Free(r->value);
            break;
        }
        case 127: {
            auto* r = static_cast<RZ_Script_ConfirmRecord_t*>(record);
            RZ_Mem_Free(r->message);
            RZ_Mem_Free(r->ok);
            RZ_Mem_Free(r->cancel);
            break;
        }
        case 129: {
            auto* r = static_cast<RZ_Script_PromptRecord_t*>(record);
            RZ_Mem_Free(r->message);
            RZ_Mem_Free(r->defaultInput);
            break;
        }
        case 120: RZ_Mem_Free(static_cast<RZ_Script_FinishRecord_t*>(record)->text); break;
        case 700:
        case 701: RZ_Mem_Free(static_cast<RZ_Script_TextRecord_t*>(record)->text); break;
        case 702: {
            auto* r = static_cast<RZ_Script_PBEntryRecord_t*>(record);
            RZ_Mem_Free(r->number);
            RZ_Mem_Free(r->name);
            break;
        }
        case 743: {
            auto* r = static_cast<RZ_Script_VendorRecord_t*>(record);
            RZ_Mem_Free(r->first);
            RZ_Mem_Free(r->second);
            RZ_Mem_Free(r->third);
            break;
        }
        default: break;  // a bare text, or a record without strings
    }
    RZ_Mem_Free(record);
}

RZ_ScriptHandler_t* RZ_ScriptHandler_Get() {
    return static_cast<RZ_ScriptHandler_t*>(RZ_Ctx_Get(RZ_CTX_WMLS_MESSAGES, 0));
}

void RZ_ScriptHandler_Delete() {
    RZ_ScriptHandler_t* handler = RZ_ScriptHandler_Get();
    if (!handler) return;
    // A finish message still waiting here was never sent, so it is freed along with the record.
    // The context entry is cleared before the memory goes, so that no lookup finds a freed record.
    RZ_Msg_Delete(handler->finish);
    RZ_Ctx_Set(RZ_CTX_WMLS_MESSAGES, 0, nullptr);
    RZ_Mem_Free(handler);
}

RZ_Int32 RZ_Script_FinishCode(RZ_Uint8 error) {
    static const RZ_Int32 kCodes[] = {1, 132, 137, 138, 130, 130, 131, 135, 136, 10, 133, 134};
    // The error is the index into the table: 0 gives 1, 9 gives 10, 11 gives 134, and 4 and 5
    // share 130. An error of 12 or more lies outside the table and gives 0.
    return error < sizeof(kCodes) / sizeof(kCodes[0]) ? kCodes[error] : 0;
}

// ---- What the engine calls ----

void RZ_Script_Finish(RZ_Uint8 error) {
    RZ_ScriptHandler_t* handler = RZ_ScriptHandler_Get();
    RZ_Msg_t* msg = nullptr;
    if (handler) {
        // Taking the message out of the handler before sending keeps a second end from sending the
        // same one again. Having it ready since the run request means a script can report its end
        // even when memory has run out.
        msg = handler->finish;  // sent once
        handler->finish = nullptr;
    }
    // Reached when there is no handler record or its message is already used; only then does the
    // end depend on a new allocation.
    if (!msg) msg = NewFinishMessage();
    if (!msg) {
        RZ_Logger_Log(kErrorTrace, "Script : Could not send message");
        return;
    }
    auto* record = static_cast<RZ_Script_FinishRecord_t*>(RZ_Mem_Malloc(sizeof(RZ_Script_FinishRecord_t)));
    if (record) {
        record->code = RZ_Script_FinishCode(error);
        record->text = error == SCR_ERR_ABORT ? Dup(RZ_Script_GetExitText()) : nullptr;
    }
    // Without a record the user agent reads the end as out of memory.
    RZ_Uint16 own = 0, agent = 0;
    Addresses(&own, &agent);
    // Here the agent's address comes before the engine's own, the reverse of the order RZ_Msg_New
    // takes in NewMessage.
    RZ_Msg_Init(msg, kTid, agent, own, 120, RZ_STAT_SUCCESS, record);
    if (!Deliver(msg)) {
        RZ_Logger_Log(kErrorTrace, "Script : Could not send message");
        Discard(msg);
    }
}

void RZ_Script_NotifyError(RZ_Int32 code) {
    RZ_Msg_t* msg = NewMessage(130, code, nullptr);
    if (!msg) {
        // Nothing can tell the user agent of the error: end as out of memory.
        RZ_Script_Finish(SCR_ERR_MEMORY);
        return;
    }
    if (!Deliver(msg)) {
        RZ_Logger_Log(kErrorTrace, "Scripting Engine : Could not send message");
        RZ_Msg_Delete(msg);
    }
}

bool RZ_ScriptHandler_SendContinue() {
    // The answer is message 306, and RZ_Script_continueResp resumes the script from there. False
    // covers two cases: a missing message also records the memory error, while a failed send is
    // only traced.
    RZ_Msg_t* msg = NewMessage(305, RZ_STAT_SUCCESS, nullptr);
    if (!msg) {
        RZ_Script_SetError(SCR_ERR_MEMORY);
        return false;
    }
    if (Deliver(msg)) return true;
    RZ_Logger_Log(kErrorTrace, "Scripting Engine : Could not send message");
    RZ_Msg_Delete(msg);
    return false;
}

bool RZ_ScriptHandler_SendRequest(RZ_Uint16 type, void* record) {
    RZ_Msg_t* msg = NewMessage(type, RZ_STAT_SUCCESS, record);
    if (!msg) {
        // The record is used up on every path: freed here without a message, freed by Discard
        // after a failed send, or passed on with the message. The caller must not touch it after
        // the call.
        RZ_Script_FreeRecord(type, record);
        RZ_Script_SetError(SCR_ERR_MEMORY);
        return false;
    }
    if (type == 700) RZ_Logger_Log(kDebugTrace, "SCRIPT : RZ_Script_wp_makeCall\n");
    if (Deliver(msg)) return true;
    RZ_Logger_Log(kErrorTrace, type == 212 ? "Scripting Engine : Could not send Refresh message"
                                           : "Scripting Engine : Could not send message");
    Discard(msg);
    return false;
}

bool RZ_ScriptHandler_FetchUnit(const RZ_Ucs2* url) {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    if (!ctx || !url) return false;
    // Host files only for a script of a file: page (the caller ends the
    // script with error 5).
    if (!RZ_Script_HostFileAllowed(url)) return false;
    if (auto hook = g_fetchHook.load()) return hook(url);
    // The client is made on the first fetch and kept in the context for later ones, until the
    // loader goes.
    if (!ctx->urlLoader) {
        ctx->urlLoader = RZ_HED_HttpLoaderClient_New(1);
        if (!ctx->urlLoader) {
            RZ_Script_SetError(SCR_ERR_MEMORY);
            return false;
        }
    }
    RZ_HED_LoaderClient_t* client = &ctx->urlLoader->super;
    RZ_HED_LoaderClient_SetClientData(client, ctx->state);
    RZ_HED_LoaderClient_SetResponseCallback(client, RZ_ScriptHandler_UrlResponse);
    RZ_Text_Abstract_t* text = RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(url), RZ_Str_StrlenWide(url), RZ_TEXT_COPY);
    RZ_HED_UrlRequest_t* request =
        text ? RZ_HED_UrlRequest_New(text, 0, nullptr, nullptr, RZ_HED_REASON_PLAIN, 0) : nullptr;
    // The text was needed only to build the request and is released whether or not that worked.
    if (text) RZ_Object_Delete(text);
    RZ_Uint32 id = 0;
    if (!request || RZ_HED_LoaderClient_Load(client, request, &id) != RZ_STAT_SUCCESS) {
        // A request that did not start is deleted here, since the context never got to hold it.
        if (request) RZ_Object_Delete(request);
        RZ_Script_SetError(SCR_ERR_MEMORY);
        return false;
    }
    // The older request is replaced only after the new load has started, so a failed start leaves
    // the context as it was.
    if (ctx->urlRequest) RZ_Object_Delete(ctx->urlRequest);
    ctx->urlRequest = request;
    return true;
}

RZ_Status_t RZ_ScriptHandler_UrlResponse(RZ_HED_LoaderClient_t*, RZ_HED_UrlResponse_t* response, RZ_Uint32,
                                         RZ_Word) {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    // The open request is cleared before anything else: a set urlRequest means a fetch is pending,
    // and the handling below may start another one.
    if (ctx && ctx->urlRequest) {
        RZ_Object_Delete(ctx->urlRequest);
        ctx->urlRequest = nullptr;
    }
    // The script may have been aborted or finished while the load was under way; its late answer
    // is dropped.
    if (!ctx || ctx->state == SCRIPT_STATE_IDLE) {
        if (response) RZ_Object_Delete(response);
        return RZ_STAT_SUCCESS;
    }
    bool done = false;
    // A script waiting in URL.loadString gets the load status and status code even for a failed
    // load, and so decides itself what that means. A unit fetch has to pass Loaded first. A
    // response without URL or body is a load error for both.
    if (ctx->state == SCRIPT_STATE_WAIT_STRING && Usable(response)) {
        done = RZ_Script_loadStringResp(static_cast<RZ_Status_t>(response->loadStatus),
                                        static_cast<RZ_Uint8>(response->statusCode), response->body->data,
                                        response->body->length, static_cast<RZ_Uint8>(response->contentType),
                                        response->charset, response->contentTypeString);
    } else if (!Usable(response) || !Loaded(response)) {
        RZ_Script_SetError(SCR_ERR_LOAD);
    } else if (response->contentType == WSP_TYPE_WMLSC) {
        done = RZ_Script_UnitResp(RZ_STAT_SUCCESS, UrlOf(response), response->body->data, response->body->length,
                                  response->charset);
    }
    // The state is asked again because the calls above may already have ended the script, which
    // must not be reported twice.
    if (!done && RZ_Script_Ctx_GetState() != SCRIPT_STATE_IDLE) {
        // A unit of another content type is no unit.
        RZ_Script_SetError(SCR_ERR_BYTECODE);
        RZ_Script_ReportStatus(RZ_Script_GetError(), RZ_Script_GetExitText());
    }
    // The body and charset were only lent to the calls above, so the response can go no earlier
    // than this.
    if (response) RZ_Object_Delete(response);
    return RZ_STAT_SUCCESS;
}

// ---- The engine's dispatcher rows ----

RZ_Status_t RZ_Script_runReq(RZ_Msg_t* msg) {
    if (!msg) return RZ_STAT_NULL_PARAM;
    auto* record = static_cast<RZ_Script_RunRecord_t*>(msg->data);
    // The message is reused for the answer, so the record is detached first; otherwise it would
    // travel back to the user agent while the engine still uses it.
    msg->data = nullptr;
    RZ_Int32 status = RZ_STAT_SUCCESS;
    // The query is the one string that may be missing; a null URL, referer or content, or a length
    // of 0, is answered as bad input.
    if (!record || !record->url || !record->content || record->length == 0 || !record->referer) {
        status = RZ_STAT_BAD_INPUT_PARAM;
    } else {
        RZ_ScriptHandler_t* handler = RZ_ScriptHandler_Get();
        // The libraries are installed only together with a new handler record, so later run
        // requests skip it.
        if (!handler) {
            handler = Handler();
            if (handler) RZ_ScriptLib_InstallAll();
        }
        // The previous script's finish message, unless its end used it.
        if (handler && !handler->finish) handler->finish = NewFinishMessage();
        // All the memory that starting needs is obtained before the answer goes out, so message
        // 301 can still report that it ran out.
        if (!handler || !handler->finish || !RZ_Script_Ctx_Get()) status = RZ_STAT_OUT_OF_MEMORY;
    }
    // Swapping the addresses turns the request into its own answer, which needs no new message
    // that could fail.
    const RZ_Uint16 src = msg->src;
    msg->src = msg->dst;
    msg->dst = src;
    msg->type = 301;
    msg->status = status;
    // Once delivered, the message belongs to the receiver and is not touched below. If nobody can
    // be told of the start, the script does not run.
    if (!Deliver(msg)) {
        RZ_Logger_Log(kErrorTrace, "Script : Could not send message");
        RZ_Msg_Delete(msg);
        RZ_Script_FreeRecord(300, record);
        return RZ_STAT_SUCCESS;
    }
    if (status != RZ_STAT_SUCCESS) {
        RZ_Script_FreeRecord(300, record);
        return RZ_STAT_SUCCESS;
    }
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    // One script at a time: whatever an earlier one left goes.
    if (ctx->state != SCRIPT_STATE_IDLE) RZ_Script_Ctx_Reset(ctx);
    RZ_Script_Ctx_SetState(SCRIPT_STATE_RUNNING);
    RZ_Uint8* content = record->content;
    RZ_Ucs2* url = record->url;
    RZ_Ucs2* query = record->query;
    RZ_Ucs2* referer = record->referer;
    const RZ_Uint32 length = record->length;
    const RZ_Uint16 charset = record->charset;
    // Only the shell of the record is freed, after its fields were copied out. The three strings
    // go to RZ_Script_Run and are not freed here, while the content stays with this function and
    // is freed once the call returns.
    RZ_Mem_Free(record);
    RZ_Script_Run(url, query, referer, content, length, charset);
    RZ_Mem_Free(content);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Script_abortReq(RZ_Msg_t* msg) {
    if (!msg) return RZ_STAT_NULL_PARAM;
    // The script is dropped without a finish message; answer 303 is all the user agent gets.
    if (ScriptContext* ctx = RZ_Script_Ctx_Get()) RZ_Script_Ctx_Reset(ctx);
    // The record must go before RZ_Msg_Init, which overwrites both the type that tells its layout
    // and the pointer to it.
    RZ_Script_FreeRecord(msg->type, msg->data);
    const RZ_Uint16 src = msg->src;
    RZ_Msg_Init(msg, kTid, src, msg->dst, 303, RZ_STAT_SUCCESS, nullptr);
    if (!Deliver(msg)) {
        RZ_Logger_Log(kErrorTrace, "Script : Could not send message");
        RZ_Msg_Delete(msg);
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Script_resumeReq(RZ_Msg_t* msg) {
    if (!msg) return RZ_STAT_NULL_PARAM;
    // The status is copied out because the message is deleted before the script resumes.
    const RZ_Int32 status = msg->status;
    RZ_Msg_Delete(msg);
    if (status == RZ_STAT_SUCCESS) {
        RZ_Script_Resume();
    } else if (Running()) {
        // A resume request with any status but success ends a running script as an abort; without
        // a running script it does nothing.
        End(SCR_ERR_ABORT);
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Script_notifyErrorResp(RZ_Msg_t* msg) {
    if (!msg) return RZ_STAT_NULL_PARAM;
    const bool outOfMemory = OutOfMemory(msg);
    RZ_Msg_Delete(msg);
    // The memory error has to be recorded before RZ_Script_errorAckResp takes over, and only for a
    // script that still runs.
    if (outOfMemory && Running()) RZ_Script_SetError(SCR_ERR_MEMORY);
    RZ_Script_errorAckResp();
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Script_finishResp(RZ_Msg_t* msg) {
    if (!msg) return RZ_STAT_NULL_PARAM;
    RZ_Script_FreeRecord(120, msg->data);
    RZ_Msg_Delete(msg);
    // The context is kept until the user agent has answered the finish message; this reset makes
    // it idle for the next script.
    if (ScriptContext* ctx = RZ_Script_Ctx_Get()) RZ_Script_Ctx_Reset(ctx);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Script_continueResp(RZ_Msg_t* msg) {
    if (!msg) return RZ_STAT_NULL_PARAM;
    const RZ_Int32 status = msg->status;
    RZ_Msg_Delete(msg);
    // Success starts the next stretch of instructions, and lack of memory ends a running script.
    // Any other status only frees the message.
    if (status == RZ_STAT_OUT_OF_MEMORY) {
        if (Running()) End(SCR_ERR_MEMORY);
    } else if (status == RZ_STAT_SUCCESS) {
        RZ_Script_Resume();
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Script_wtaiResp(RZ_Msg_t* msg) {
    if (!msg) return RZ_STAT_NULL_PARAM;
    RZ_Logger_Log(kDebugTrace, "SCRIPT : RZ_Script_wtaiResp\n");
    // The answer comes back with its request's record (type 50 below).
    RZ_Script_FreeRecord(static_cast<RZ_Uint16>(msg->type - 50), msg->data);
    RZ_Msg_Delete(msg);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Script_dialogResp(RZ_Msg_t* msg) {
    if (!msg) return RZ_STAT_NULL_PARAM;
    // The answer's status is not read, and the script's state does not change here.
    RZ_Msg_Delete(msg);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Script_loaderGoneInd(RZ_Msg_t* msg) {
    if (!msg) return RZ_STAT_NULL_PARAM;
    RZ_Msg_Delete(msg);
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    if (!ctx) return RZ_STAT_SUCCESS;
    // A fetch still open goes with the loader: its answer never comes.
    const bool fetching = ctx->urlRequest != nullptr;
    if (ctx->urlRequest) RZ_Object_Delete(ctx->urlRequest);
    ctx->urlRequest = nullptr;
    // The next script makes a new client.
    if (ctx->urlLoader) RZ_Object_Delete(ctx->urlLoader);
    ctx->urlLoader = nullptr;
    // A script waiting on that fetch ends as a failed load would end it.
    if (fetching && (ctx->state == SCRIPT_STATE_WAIT_UNIT || ctx->state == SCRIPT_STATE_WAIT_CALLER ||
                     ctx->state == SCRIPT_STATE_WAIT_STRING))
        End(SCR_ERR_LOAD);
    return RZ_STAT_SUCCESS;
}

void RZ_ScriptHandler_RegisterHandlers() {
    RZ_MsgDsp_Register(RZ_MSG_KEY_WAE, 300, RZ_Script_runReq);
    RZ_MsgDsp_Register(RZ_MSG_KEY_WAE, 302, RZ_Script_abortReq);
    RZ_MsgDsp_Register(RZ_MSG_KEY_WAE, 304, RZ_Script_resumeReq);
    RZ_MsgDsp_Register(RZ_MSG_KEY_WAE, 141, RZ_Script_notifyErrorResp);
    RZ_MsgDsp_Register(RZ_MSG_KEY_WAE, 121, RZ_Script_finishResp);
    RZ_MsgDsp_Register(RZ_MSG_KEY_WAE, 306, RZ_Script_continueResp);
    // Both ends are included, so each type from 750 to 793 leads to the same handler, which works
    // out the request type from the message.
    for (RZ_Uint16 type = 750; type <= 793; ++type) RZ_MsgDsp_Register(RZ_MSG_KEY_WAE, type, RZ_Script_wtaiResp);
    RZ_MsgDsp_Register(RZ_MSG_KEY_WAE, 132, RZ_Script_dialogResp);
    RZ_MsgDsp_Register(RZ_MSG_KEY_WAE, 134, RZ_Script_dialogResp);
    RZ_MsgDsp_Register(RZ_MSG_KEY_WAE, 136, RZ_Script_dialogResp);
    RZ_MsgDsp_Register(RZ_MSG_KEY_WAE, 502, RZ_Script_loaderGoneInd);
}

// ---- Test hooks ----

void RZ_ScriptHandler_SetSendHookForTest(bool (*hook)(RZ_Msg_t* msg)) { g_sendHook.store(hook); }
void RZ_ScriptHandler_SetFetchHookForTest(bool (*hook)(const RZ_Ucs2* url)) { g_fetchHook.store(hook); }
