#include "scr_api.h"

#include "wimui_scrcrpt_if.h"
#include "http_list.h"
#include "rz_hed_header.h"
#include "rz_hed_loaderclient.h"
#include "rz_hed_urlrequest.h"
#include "rz_reader.h"
#include "rzx_script_handler.h"
#include "scr_msgs.h"
#include "scr_context.h"
#include "scr_fcns.h"
#include "scr_lib.h"
#include "scr_reader.h"
#include "scr_str.h"
#include "scr_val.h"

#include "rzx_mem_ujx.h"
#include "rzx_msg_dsp.h"
#include "rzx_nvpair.h"
#include "rzx_string.h"
#include "rzx_url_utils.h"

namespace {

constexpr RZ_Uint8 WSP_STATUS_OK = 0x20;
constexpr RZ_Uint8 WSP_STATUS_NOT_ACCEPTABLE = 0x46;
constexpr RZ_Uint16 WSP_TYPE_WMLC = 0x14;
constexpr RZ_Uint16 WSP_TYPE_WMLSC = 0x15;
constexpr RZ_Uint32 WSP_FIELD_ACCEPT = 0x80;
constexpr RZ_Uint32 LOADER_DATA_LOAD_STRING = 5;

ScriptVar EmptyString() {
    ScriptVar v{};
    v.type = VAL_TYPE_STR;
    return v;
}

// A script string of a terminated text; invalid for a text longer than a
// script string may be.
ScriptVar StringOf(const RZ_Ucs2* text) {
    if (!text) return EmptyString();
    const RZ_Uint32 n = RZ_Str_StrlenWide(text);
    if (n > SCRIPT_STR_MAX_LENGTH) return RZ_Script_Val_Invalid();
    ScriptStr* s = str_new(n, text);
    return s ? RZ_Script_Val_TakeString(&s) : RZ_Script_Val_Invalid();
}

ScriptVar AsciiString(const char* text) {
    const RZ_Uint32 n = RZ_Str_AsciiStrlen(text);
    ScriptStr* s = str_new(n, nullptr);
    if (!s) return RZ_Script_Val_Invalid();
    RZ_Ucs2* units = str_chars(s);
    for (RZ_Uint32 i = 0; i < n; ++i) units[i] = static_cast<RZ_Uint8>(text[i]);
    return RZ_Script_Val_TakeString(&s);
}

// A script is running and its context can take an answer.
bool Waiting() {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    return ctx && ctx->state != SCRIPT_STATE_IDLE && ctx->es && !is_frstack_empty();
}

// Pushes the answer and runs the loop on, unless an error is recorded.
void Continue(ScriptVar value) {
    RZ_Script_PushValue(value);
    if (RZ_Script_GetError() != SCR_ERR_NONE) {
        RZ_Script_ReportStatus(RZ_Script_GetError(), RZ_Script_GetExitText());
        return;
    }
    RZ_Script_Interpret();
}

// The common part of the user agent's replies: false when the reply is not
// to be turned into a value (idle context, or status 10, which ends the
// script with error 9).
bool TakeReply(RZ_Msg_t* msg) {
    if (!Waiting()) return false;
    if (msg->status == RZ_STAT_OUT_OF_MEMORY) {
        RZ_Script_SetError(SCR_ERR_MEMORY);
        RZ_Script_ReportStatus(RZ_Script_GetError(), RZ_Script_GetExitText());
        return false;
    }
    return true;
}

void Delete(RZ_Msg_t* msg, RZ_Uint16 recordType) {
    RZ_Script_FreeRecord(recordType, msg->data);
    msg->data = nullptr;
    RZ_Msg_Delete(msg);
}

// A copy of a text for a request record (the empty text for none); null
// when out of memory.
RZ_Ucs2* Copy(const RZ_Ucs2* text) {
    static const RZ_Ucs2 kEmpty[] = {0};
    return RZ_Str_Strdup(text ? text : kEmpty);
}

template <typename T>
T* NewRecord() {
    auto* record = static_cast<T*>(RZ_Mem_Malloc(sizeof(T)));
    if (record) RZ_Mem_Memset(record, 0, sizeof(T));
    return record;
}

// Sends a request record; an allocation that failed while building it ends
// the script with error 9.
bool Send(RZ_Uint16 type, void* record, bool complete) {
    if (!complete) {
        RZ_Script_FreeRecord(type, record);
        RZ_Script_SetError(SCR_ERR_MEMORY);
        return false;
    }
    return RZ_ScriptHandler_SendRequest(type, record);
}

bool SendTexts(RZ_Uint16 type, const RZ_Ucs2* text) {
    auto* record = NewRecord<RZ_Script_TextRecord_t>();
    if (!record) return Send(type, nullptr, false);
    record->text = Copy(text);
    return Send(type, record, record->text != nullptr);
}

bool IsSettableValue(const RZ_Ucs2* value) {
    if (!value) return true;
    for (const RZ_Ucs2* p = value; *p; ++p) {
        const RZ_Ucs2 c = *p;
        if (c == 9 || c == 10 || c == 13) continue;
        if (c >= 0x20 && c <= 0xD7FF) continue;
        if (c >= 0xE000 && c <= 0xFFFD) continue;
        return false;
    }
    return true;
}

// The HTTP status a WSP status byte stands for; 0 for none.
RZ_Int32 HttpStatusOf(RZ_Uint8 wsp) {
    const RZ_Int32 high = wsp >> 4;
    const RZ_Int32 low = wsp & 0x0F;
    if (high >= 1 && high <= 4) return high * 100 + low;
    if (wsp == 0x50) return 416;
    if (wsp == 0x51) return 417;
    if (high == 6) return 500 + low;
    return 0;
}

bool SameTypeIgnoringCase(const char* a, const char* b) {
    if (!a || !b) return false;
    for (;; ++a, ++b) {
        char x = *a;
        char y = *b;
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
        if (!x) return true;
    }
}

bool IsFileUrl(const RZ_Ucs2* url) {
    int scheme = RZ_URL_SCHEME_NONE;
    return url && RZ_HED_LoaderClient_GetScheme(url, &scheme) == RZ_STAT_SUCCESS && scheme == RZ_URL_SCHEME_FILE;
}

// Reads a unit into the context (verified), freeing the one before.
bool ReadUnit(const RZ_Uint8* content, RZ_Uint32 length, RZ_Uint16 charset, const RZ_Ucs2* referer,
              const RZ_Ucs2* url) {
    RZ_Script_Ctx_FreeUnit(RZ_Script_Ctx_Get());
    RZ_Reader reader{};
    RZ_Reader_Init(&reader, content, length, charset);
    if (RZ_ScriptReader_ReadUnit(&reader, referer, url)) return true;
    RZ_Script_SetError(SCR_ERR_BYTECODE);
    RZ_Script_Ctx_FreeUnit(RZ_Script_Ctx_Get());
    return false;
}

// The function named by a script URL's fragment, with *args standing on its
// argument list; error 4 when there is none.
bool FindStartFunction(const RZ_Ucs2* fragment, RZ_Uint8* index, const RZ_Ucs2** args) {
    const auto letter = [](RZ_Ucs2 c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto digit = [](RZ_Ucs2 c) { return c >= '0' && c <= '9'; };
    if (!letter(fragment[0])) return false;
    RZ_Uint32 n = 1;
    while (letter(fragment[n]) || digit(fragment[n]) || fragment[n] == '_') ++n;
    if (fragment[n] != '(') return false;
    auto* name = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc(sizeof(RZ_Ucs2) * (n + 1)));
    if (!name) {
        RZ_Script_SetError(SCR_ERR_MEMORY);
        return false;
    }
    for (RZ_Uint32 i = 0; i < n; ++i) name[i] = fragment[i];
    name[n] = 0;
    const bool found = RZ_Script_Ctx_FindFunction(name, index);
    RZ_Mem_Free(name);
    *args = fragment + n;
    return found;
}

void Base64Put(RZ_Ucs2* out, RZ_Uint32* n, char c) {
    out[(*n)++] = static_cast<RZ_Uint8>(c);
    if (*n % 77 == 0) out[(*n)++] = 13;
}

}  // namespace

// ---- Starting and continuing ----

void RZ_Script_InitLibraries() {
    RZ_ScriptLib_InstallAll();
    RZ_Script_RegisterHandlers();
}

void RZ_Script_RegisterHandlers() {
    RZ_MsgDsp_RegisterEngineReply(RZ_MSG_ENGINE_GETVAR, RZ_Script_getVarResp);
    RZ_MsgDsp_RegisterEngineReply(RZ_MSG_ENGINE_SETVAR, RZ_Script_setVarResp);
    RZ_MsgDsp_RegisterEngineReply(RZ_MSG_ENGINE_PREV, RZ_Script_prevResp);
    RZ_MsgDsp_RegisterEngineReply(RZ_MSG_ENGINE_NEWCONTEXT, RZ_Script_newContextResp);
    RZ_MsgDsp_RegisterEngineReply(RZ_MSG_ENGINE_GO, RZ_Script_goResp);
    RZ_MsgDsp_RegisterEngineReply(RZ_MSG_ENGINE_REFRESH, RZ_Script_refreshResp);
    RZ_MsgDsp_RegisterEngineReply(RZ_MSG_ENGINE_ALERT, RZ_Script_alertResp);
    RZ_MsgDsp_RegisterEngineReply(RZ_MSG_ENGINE_PROMPT, RZ_Script_promptResp);
    RZ_MsgDsp_RegisterEngineReply(RZ_MSG_ENGINE_CONFIRM, RZ_Script_confirmResp);
    RZ_ScriptHandler_RegisterHandlers();
    // The WIM user side's signText answer: a reserved reply row of ours.
    RZ_MsgDsp_Register(RZ_MSG_KEY_WAE, WIMUI_SIGN_TEXT_ANSWER, RZ_Script_signTextAnswer);
    WapSett_InstallProtectOps();
}

void RZ_Script_Run(RZ_Ucs2* url, RZ_Ucs2* postfields, RZ_Ucs2* referer, const RZ_Uint8* content,
                   RZ_Uint32 length, RZ_Uint16 charset) {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    bool taken = false;
    RZ_Ucs2* fragment = nullptr;
    do {
        if (!ctx) break;
        ctx->state = SCRIPT_STATE_RUNNING;
        if (!url || !ReadUnit(content, length, charset, referer, url)) {
            RZ_Script_SetError(SCR_ERR_BYTECODE);
            break;
        }
        if (!RZ_Script_FrameStack_Create()) break;
        if (!ctx->urlLoader) {
            ctx->urlLoader = RZ_HED_HttpLoaderClient_New(1);
            if (!ctx->urlLoader) {
                RZ_Script_SetError(SCR_ERR_MEMORY);
                break;
            }
        }
        if (!RZ_Script_EvalStack_Create()) break;
        const RZ_Ucs2* hash = url;
        while (*hash && *hash != '#') ++hash;
        if (!*hash) {
            RZ_Script_SetError(SCR_ERR_EXTERN);
            break;
        }
        fragment = RZ_Url_UnescapeDup(hash + 1);
        if (!fragment) {
            RZ_Script_SetError(SCR_ERR_MEMORY);
            break;
        }
        RZ_Uint8 index = 0;
        const RZ_Ucs2* args = nullptr;
        if (!FindStartFunction(fragment, &index, &args)) {
            RZ_Script_SetError(SCR_ERR_EXTERN);
            break;
        }
        const RZ_Uint32 checksum = RZ_Script_UnitChecksum(content, length);
        if (!RZ_Script_Frame_Push(url, postfields, checksum, index, referer)) {
            RZ_Script_SetError(SCR_ERR_OVERFLOW);
            break;
        }
        taken = true;
        const ScriptFunc* func = RZ_Script_FuncPool_Get(index);
        if (!func || !RZ_Script_ParseArgList(&args, RZ_Script_Func_GetArgs(func))) {
            RZ_Script_Frame_Pop();
            RZ_Script_SetError(SCR_ERR_ARGUMENT);
            break;
        }
        RZ_Mem_Free(fragment);
        RZ_Script_Interpret();
        return;
    } while (false);
    RZ_Mem_Free(fragment);
    RZ_Script_Ctx_FreeUnit(ctx);
    if (!taken) {
        if (referer != url) RZ_Mem_Free(referer);
        if (postfields != url) RZ_Mem_Free(postfields);
        RZ_Mem_Free(url);
    }
    RZ_Script_ReportStatus(RZ_Script_GetError(), RZ_Script_GetExitText());
}

void RZ_Script_Resume() {
    if (RZ_Script_Ctx_GetState() != SCRIPT_STATE_YIELDED) return;
    RZ_Script_Interpret();
}

// ---- Answers ----

bool RZ_Script_UnitResp(RZ_Status_t status, RZ_Ucs2* responseUrl, const RZ_Uint8* content, RZ_Uint32 length,
                        RZ_Uint16 charset) {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    bool taken = false;
    do {
        if (!ctx) break;
        if (!responseUrl) {
            RZ_Script_SetError(SCR_ERR_MEMORY);
            break;
        }
        const RZ_Uint32 state = ctx->state;
        if ((state != SCRIPT_STATE_WAIT_UNIT && state != SCRIPT_STATE_WAIT_CALLER) || status != RZ_STAT_SUCCESS ||
            !content || is_frstack_empty()) {
            RZ_Script_SetError(SCR_ERR_LOAD);
            break;
        }
        const RZ_Uint32 checksum = RZ_Script_UnitChecksum(content, length);
        if (state == SCRIPT_STATE_WAIT_CALLER) {
            // The caller's unit, which must not have changed meanwhile.
            if (checksum != RZ_Script_Frame_GetChecksum()) {
                RZ_Script_SetError(SCR_ERR_BYTECODE);
                break;
            }
            if (!ReadUnit(content, length, charset, RZ_Script_Frame_GetReferer(), RZ_Script_Frame_GetUrl())) break;
            RZ_Mem_Free(responseUrl);
            RZ_Script_Interpret();
            return true;
        }
        if (!ctx->cs) {
            RZ_Script_SetError(SCR_ERR_EXTERN);
            break;
        }
        // The called unit is read with the caller's unit as its referring URL.
        if (!ReadUnit(content, length, charset, RZ_Script_Frame_GetUrl(), responseUrl)) break;
        RZ_Uint8 index = 0;
        if (!RZ_Script_Ctx_FindFunction(ctx->cs->name, &index)) {
            RZ_Script_SetError(SCR_ERR_EXTERN);
            break;
        }
        const ScriptFunc* func = RZ_Script_FuncPool_Get(index);
        if (!func || RZ_Script_Func_GetArgs(func) != ctx->cs->argc) {
            RZ_Script_SetError(SCR_ERR_ARGUMENT);
            break;
        }
        if (!RZ_Script_Frame_Push(responseUrl, nullptr, checksum, index,
                                  const_cast<RZ_Ucs2*>(RZ_Script_Frame_GetReferer()))) {
            RZ_Script_SetError(SCR_ERR_OVERFLOW);
            break;
        }
        taken = true;
        RZ_Script_Ctx_FreePendingCall();
        RZ_Script_Interpret();
        return true;
    } while (false);
    RZ_Script_Ctx_FreePendingCall();
    if (!taken) RZ_Mem_Free(responseUrl);
    return false;
}

bool RZ_Script_loadStringResp(RZ_Status_t status, RZ_Uint8 wspStatus, const RZ_Uint8* body, RZ_Uint32 length,
                              RZ_Uint8 contentTypeCode, RZ_Uint16 charset, const char* contentType) {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    if (!ctx || ctx->state != SCRIPT_STATE_WAIT_STRING || !Waiting() ||
        (status != RZ_STAT_SUCCESS && status != RZ_STAT_WSP_STATUS)) {
        RZ_Script_SetError(SCR_ERR_LOAD);
        return false;
    }
    if (wspStatus == WSP_STATUS_OK && SameTypeIgnoringCase(ctx->acceptType, contentType) &&
        contentTypeCode != WSP_TYPE_WMLC && contentTypeCode != WSP_TYPE_WMLSC) {
        // The body's characters: counted first, then copied.
        RZ_Reader reader{};
        RZ_Reader_Init(&reader, body, body ? length : 0, charset);
        RZ_Uint32 count = 0;
        RZ_Ucs2 c = 0;
        while (count <= SCRIPT_STR_MAX_LENGTH && RZ_Reader_ReadChar(&reader, &c)) ++count;
        if (count > 0) {
            RZ_Mem_Free(ctx->acceptType);
            ctx->acceptType = nullptr;
            if (count > SCRIPT_STR_MAX_LENGTH) {
                Continue(RZ_Script_Val_Invalid());
                return true;
            }
            ScriptStr* s = str_new(count, nullptr);
            if (!s) {
                RZ_Script_SetError(SCR_ERR_MEMORY);
                return false;
            }
            RZ_Reader_Init(&reader, body, length, charset);
            RZ_Ucs2* units = str_chars(s);
            for (RZ_Uint32 i = 0; i < count; ++i) RZ_Reader_ReadChar(&reader, &units[i]);
            Continue(RZ_Script_Val_TakeString(&s));
            return true;
        }
        wspStatus = WSP_STATUS_NOT_ACCEPTABLE;
    } else if (wspStatus == WSP_STATUS_OK) {
        wspStatus = WSP_STATUS_NOT_ACCEPTABLE;
    }
    RZ_Mem_Free(ctx->acceptType);
    ctx->acceptType = nullptr;
    const RZ_Int32 http = HttpStatusOf(wspStatus);
    Continue(http ? RZ_Script_Val_Int(http) : RZ_Script_Val_Invalid());
    return true;
}

RZ_Status_t RZ_Script_getVarResp(RZ_Msg_t* msg) {
    if (!msg) return RZ_STAT_NULL_PARAM;
    if (!TakeReply(msg)) {
        Delete(msg, 200);
        return RZ_STAT_SUCCESS;
    }
    auto* record = static_cast<RZ_Script_VarRecord_t*>(msg->data);
    ScriptVar value = msg->status == RZ_STAT_SUCCESS && record && record->value ? StringOf(record->value)
                                                                                : EmptyString();
    Delete(msg, 200);
    Continue(value);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Script_setVarResp(RZ_Msg_t* msg) {
    if (!msg) return RZ_STAT_NULL_PARAM;
    const bool take = TakeReply(msg);
    Delete(msg, 202);
    if (take) Continue(RZ_Script_Val_Bool(true));
    return RZ_STAT_SUCCESS;
}

namespace {

RZ_Status_t NavigationReply(RZ_Msg_t* msg, RZ_Uint16 recordType) {
    if (!msg) return RZ_STAT_NULL_PARAM;
    const bool take = TakeReply(msg);
    const bool ok = msg->status == RZ_STAT_SUCCESS;
    Delete(msg, recordType);
    if (take) Continue(ok ? EmptyString() : RZ_Script_Val_Invalid());
    return RZ_STAT_SUCCESS;
}

}  // namespace

RZ_Status_t RZ_Script_prevResp(RZ_Msg_t* msg) { return NavigationReply(msg, 206); }
RZ_Status_t RZ_Script_newContextResp(RZ_Msg_t* msg) { return NavigationReply(msg, 208); }
RZ_Status_t RZ_Script_goResp(RZ_Msg_t* msg) { return NavigationReply(msg, 210); }

RZ_Status_t RZ_Script_refreshResp(RZ_Msg_t* msg) {
    if (!msg) return RZ_STAT_NULL_PARAM;
    const bool take = TakeReply(msg);
    Delete(msg, 212);
    if (take) Continue(RZ_Script_Val_Invalid());
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Script_alertResp(RZ_Msg_t* msg) {
    if (!msg) return RZ_STAT_NULL_PARAM;
    const bool take = TakeReply(msg);
    Delete(msg, 125);
    if (take) RZ_Script_errorAckResp();
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Script_promptResp(RZ_Msg_t* msg) {
    if (!msg) return RZ_STAT_NULL_PARAM;
    const bool take = TakeReply(msg);
    // The reply carries a copy of the entered text.
    ScriptVar value = take ? StringOf(static_cast<const RZ_Ucs2*>(msg->data)) : EmptyString();
    RZ_Mem_Free(msg->data);
    msg->data = nullptr;
    RZ_Msg_Delete(msg);
    if (take) Continue(value);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Script_confirmResp(RZ_Msg_t* msg) {
    if (!msg) return RZ_STAT_NULL_PARAM;
    const bool take = TakeReply(msg);
    auto* record = static_cast<RZ_Script_ConfirmRecord_t*>(msg->data);
    const bool choice = record && record->choice != 0;
    Delete(msg, 127);
    if (take) Continue(RZ_Script_Val_Bool(choice));
    return RZ_STAT_SUCCESS;
}

void RZ_Script_errorAckResp() {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    if (!ctx || ctx->state == SCRIPT_STATE_IDLE) return;
    // After a notification the error is recorded, even for a script that
    // never got its first frame: the finish goes out.
    if (ctx->error != SCR_ERR_NONE) {
        RZ_Script_Finish(ctx->error);
        return;
    }
    if (Waiting()) Continue(EmptyString());
}

RZ_Status_t RZ_Script_libCallResp(RZ_Script_LibResult_t* result) {
    if (!result) return RZ_STAT_NULL_PARAM;
    ScriptVar value = RZ_Script_Val_Invalid();
    switch (result->kind) {
        case RZ_SCRIPT_RESULT_INTEGER:
            value = RZ_Script_Val_Int(static_cast<RZ_Int32>(static_cast<RZ_Uint32>(result->payload)));
            break;
        case RZ_SCRIPT_RESULT_STRING: {
            auto* text = reinterpret_cast<RZ_Ucs2*>(result->payload);
            value = StringOf(text);
            RZ_Mem_Free(text);
            break;
        }
        case RZ_SCRIPT_RESULT_BOOLEAN:
            value = RZ_Script_Val_Bool((result->payload & 0xFF) != 0);
            break;
        default: break;
    }
    RZ_Mem_Free(result);
    if (Waiting()) {
        Continue(value);
    } else {
        RZ_Script_Val_Free(&value);
    }
    return RZ_STAT_SUCCESS;
}

void RZ_Script_signTextResp(RZ_Status_t status, const RZ_Uint8* data, RZ_Uint32 length) {
    if (!Waiting()) return;
    if (status == 151) {
        Continue(AsciiString("error:userCancel"));
        return;
    }
    if (status == 152) {
        Continue(AsciiString("error:noCert"));
        return;
    }
    if (status != RZ_STAT_SUCCESS || !data || length == 0) {
        Continue(EmptyString());
        return;
    }
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const RZ_Uint32 chars = (length + 2) / 3 * 4;
    const RZ_Uint32 total = chars + chars / 76 + 2;
    auto* out = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc(sizeof(RZ_Ucs2) * (total + 1)));
    if (!out) {
        RZ_Script_SetError(SCR_ERR_MEMORY);
        RZ_Script_ReportStatus(RZ_Script_GetError(), RZ_Script_GetExitText());
        return;
    }
    RZ_Uint32 n = 0;
    for (RZ_Uint32 i = 0; i < length; i += 3) {
        const RZ_Uint32 rest = length - i;
        const RZ_Uint32 group = (data[i] << 16) | (rest > 1 ? data[i + 1] << 8 : 0) | (rest > 2 ? data[i + 2] : 0);
        Base64Put(out, &n, kAlphabet[(group >> 18) & 63]);
        Base64Put(out, &n, kAlphabet[(group >> 12) & 63]);
        Base64Put(out, &n, rest > 1 ? kAlphabet[(group >> 6) & 63] : '=');
        Base64Put(out, &n, rest > 2 ? kAlphabet[group & 63] : '=');
    }
    out[n] = 0;
    ScriptVar value = StringOf(out);
    RZ_Mem_Free(out);
    Continue(value);
}

RZ_Status_t RZ_Script_signTextAnswer(RZ_Msg_t* msg) {
    if (!msg) return RZ_STAT_NULL_PARAM;
    auto* answer = static_cast<WimSignTextAnswer*>(msg->data);
    RZ_Msg_Delete(msg);
    if (!answer) return RZ_STAT_SUCCESS;
    RZ_Script_signTextResp(answer->status, answer->data, answer->length);
    RZ_Mem_Free(answer->data);
    RZ_Mem_Free(answer);
    return RZ_STAT_SUCCESS;
}

// ---- Requests ----

bool RZ_Script_RequestGetVar(const RZ_Ucs2* name) {
    if (!name || !RZ_NVPair_IsValidName(name)) return false;
    auto* record = NewRecord<RZ_Script_VarRecord_t>();
    if (!record) return Send(200, nullptr, false);
    record->name = Copy(name);
    record->value = Copy(nullptr);
    return Send(200, record, record->name && record->value);
}

bool RZ_Script_RequestSetVar(const RZ_Ucs2* name, const RZ_Ucs2* value) {
    if (!name || !RZ_NVPair_IsValidName(name) || !IsSettableValue(value)) return false;
    auto* record = NewRecord<RZ_Script_VarRecord_t>();
    if (!record) return Send(202, nullptr, false);
    record->name = Copy(name);
    record->value = Copy(value);
    return Send(202, record, record->name && record->value);
}

bool RZ_Script_RequestGo(const RZ_Ucs2* url) {
    RZ_Ucs2* text = Copy(url);
    return Send(210, text, text != nullptr);
}

bool RZ_Script_RequestPrev() { return RZ_ScriptHandler_SendRequest(206, nullptr); }
bool RZ_Script_RequestNewContext() { return RZ_ScriptHandler_SendRequest(208, nullptr); }
bool RZ_Script_RequestRefresh() { return RZ_ScriptHandler_SendRequest(212, nullptr); }

bool RZ_Script_RequestPrompt(const RZ_Ucs2* message, const RZ_Ucs2* defaultInput) {
    auto* record = NewRecord<RZ_Script_PromptRecord_t>();
    if (!record) return Send(129, nullptr, false);
    record->message = Copy(message);
    record->defaultInput = Copy(defaultInput);
    return Send(129, record, record->message && record->defaultInput);
}

bool RZ_Script_RequestConfirm(const RZ_Ucs2* message, const RZ_Ucs2* ok, const RZ_Ucs2* cancel) {
    auto* record = NewRecord<RZ_Script_ConfirmRecord_t>();
    if (!record) return Send(127, nullptr, false);
    record->message = Copy(message);
    record->ok = Copy(ok);
    record->cancel = Copy(cancel);
    return Send(127, record, record->message && record->ok && record->cancel);
}

bool RZ_Script_RequestAlert(const RZ_Ucs2* message) {
    RZ_Ucs2* text = Copy(message);
    return Send(125, text, text != nullptr);
}

bool RZ_Script_RequestMakeCall(const RZ_Ucs2* number) { return SendTexts(700, number); }
bool RZ_Script_RequestSendDTMF(const RZ_Ucs2* dtmf) { return SendTexts(701, dtmf); }

bool RZ_Script_RequestAddPBEntry(const RZ_Ucs2* number, const RZ_Ucs2* name) {
    auto* record = NewRecord<RZ_Script_PBEntryRecord_t>();
    if (!record) return Send(702, nullptr, false);
    record->number = Copy(number);
    record->name = Copy(name);
    return Send(702, record, record->number && record->name);
}

bool RZ_Script_RequestVendor(const RZ_Ucs2* first, const RZ_Ucs2* second, const RZ_Ucs2* third) {
    auto* record = NewRecord<RZ_Script_VendorRecord_t>();
    if (!record) return Send(743, nullptr, false);
    record->first = Copy(first);
    record->second = Copy(second);
    record->third = Copy(third);
    return Send(743, record, record->first && record->second && record->third);
}

bool RZ_Script_RequestSignText(const RZ_Ucs2* text, RZ_Int32 options, RZ_Int32 keyIdType, const RZ_Uint8* keyId,
                               RZ_Uint32 keyIdLength) {
    auto* request = NewRecord<WimSignTextReq>();
    if (!request) {
        RZ_Script_SetError(SCR_ERR_MEMORY);
        return false;
    }
    request->text = Copy(text);
    request->options = options;
    request->keyIdType = keyIdType;
    request->keyIdLength = keyId ? keyIdLength : 0;
    if (request->keyIdLength > 0) {
        request->keyId = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(request->keyIdLength));
        if (request->keyId) RZ_Mem_Memcpy(request->keyId, keyId, request->keyIdLength);
    }
    if (!request->text || (request->keyIdLength > 0 && !request->keyId)) {
        wimui_free_sign_text_req(request);
        RZ_Script_SetError(SCR_ERR_MEMORY);
        return false;
    }
    return wimui_scrcrpt_sign_text_req(request);
}

bool RZ_Script_LoadString(const RZ_Ucs2* url, const char* contentType) {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    if (!ctx || !url || !contentType) return false;
    if (!RZ_Script_HostFileAllowed(url)) return false;
    if (!ctx->urlLoader) {
        ctx->urlLoader = RZ_HED_HttpLoaderClient_New(1);
        if (!ctx->urlLoader) {
            RZ_Script_SetError(SCR_ERR_MEMORY);
            return false;
        }
    }
    // A list of its own: the one Accept field is the wanted type.
    HTTP_Headers* list = HTTP_List_New();
    RZ_HED_HttpHeader_t* header = list ? RZ_HED_HttpHeader_New(list, 0, 0) : nullptr;
    if (list && !header) HTTP_Headers_Delete(list);
    char* accept = nullptr;
    const RZ_Uint32 acceptLength = RZ_Str_AsciiStrlen(contentType);
    accept = static_cast<char*>(RZ_Mem_Malloc(acceptLength + 1));
    RZ_Text_Abstract_t* text = RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(url), RZ_Str_StrlenWide(url), RZ_TEXT_COPY);
    if (!header || !accept || !text ||
        RZ_HED_Header_AddField(&header->super, WSP_FIELD_ACCEPT, contentType) != RZ_STAT_SUCCESS) {
        if (header) RZ_Object_Delete(header);
        if (text) RZ_Object_Delete(text);
        RZ_Mem_Free(accept);
        return false;
    }
    RZ_Mem_Memcpy(accept, contentType, acceptLength + 1);
    RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(text, 0, &header->super, nullptr, RZ_HED_REASON_PLAIN, 0);
    RZ_Object_Delete(text);
    if (!request) {
        RZ_Object_Delete(header);
        RZ_Mem_Free(accept);
        return false;
    }
    RZ_HED_LoaderClient_t* client = &ctx->urlLoader->super;
    RZ_HED_LoaderClient_SetClientData(client, LOADER_DATA_LOAD_STRING);
    RZ_HED_LoaderClient_SetResponseCallback(client, RZ_ScriptHandler_UrlResponse);
    const RZ_Uint32 previousState = ctx->state;
    ctx->state = SCRIPT_STATE_WAIT_STRING;
    RZ_Uint32 id = 0;
    if (RZ_HED_LoaderClient_Load(client, request, &id) != RZ_STAT_SUCCESS) {
        ctx->state = previousState;
        RZ_Object_Delete(request);
        RZ_Mem_Free(accept);
        return false;
    }
    if (ctx->urlRequest) RZ_Object_Delete(ctx->urlRequest);
    ctx->urlRequest = request;
    RZ_Mem_Free(ctx->acceptType);
    ctx->acceptType = accept;
    return true;
}

bool RZ_Script_HostFileAllowed(const RZ_Ucs2* url) {
    // Host files only for a script that a file: page started: a page from
    // the network cannot read them through its scripts.
    return !IsFileUrl(url) || IsFileUrl(RZ_Script_Frame_GetFirstReferer());
}

RZ_Int32 RZ_Script_CharacterSet() { return RZ_READER_CHARSET_UCS2; }

// ---- Internal ----

bool RZ_Script_LoadUnit(const RZ_Ucs2* url) {
    RZ_Script_Ctx_SetState(SCRIPT_STATE_WAIT_UNIT);
    return RZ_ScriptHandler_FetchUnit(url);
}

bool RZ_Script_ReloadCaller(const RZ_Ucs2* url) {
    RZ_Script_Ctx_SetState(SCRIPT_STATE_WAIT_CALLER);
    return RZ_ScriptHandler_FetchUnit(url);
}
