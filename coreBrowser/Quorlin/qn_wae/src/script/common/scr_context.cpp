#include "scr_context.h"

#include <random>

#include "rzx_script_handler.h"
#include "rz_hed_loaderclient.h"
#include "rz_hed_urlrequest.h"
#include "scr_constpool.h"
#include "scr_fcns.h"

#include "rzx_ctx_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

ScriptContext* RZ_Script_Ctx_Get() {
    auto* ctx = static_cast<ScriptContext*>(RZ_Ctx_Get(RZ_CTX_WMLS_ENGINE, 0));
    if (ctx) return ctx;
    ctx = static_cast<ScriptContext*>(RZ_Mem_Malloc(sizeof(ScriptContext)));
    if (!ctx) return nullptr;
    RZ_Mem_Memset(ctx, 0, sizeof(ScriptContext));
    if (RZ_Ctx_Set(RZ_CTX_WMLS_ENGINE, 0, ctx) != RZ_STAT_SUCCESS) {
        RZ_Mem_Free(ctx);
        return nullptr;
    }
    return ctx;
}

void RZ_Script_Ctx_SetState(RZ_Uint32 state) {
    if (ScriptContext* ctx = RZ_Script_Ctx_Get()) ctx->state = state;
}

RZ_Uint32 RZ_Script_Ctx_GetState() {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    return ctx ? ctx->state : SCR_STATE_IDLE;
}

void RZ_Script_SetError(RZ_Uint8 error) {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    if (ctx && ctx->error == SCR_ERR_NONE) ctx->error = error;
}

RZ_Uint8 RZ_Script_GetError() {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    // Without a context nothing can run: count it as out of memory.
    return ctx ? ctx->error : SCR_ERR_MEMORY;
}

void RZ_Script_SetExitText(const RZ_Ucs2* text) {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    if (!ctx || ctx->exitText || !text) return;
    ctx->exitText = RZ_Str_Strdup(text);
    if (!ctx->exitText) RZ_Script_SetError(SCR_ERR_MEMORY);
}

const RZ_Ucs2* RZ_Script_GetExitText() {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    return ctx ? ctx->exitText : nullptr;
}

// ---- Reset, unit and pending call ----

void RZ_Script_Ctx_FreeUnit(ScriptContext* ctx) {
    if (!ctx) return;
    RZ_Script_ConstPool_Delete(ctx->cp);
    RZ_Script_FuncPool_Delete(ctx->fp);
    RZ_Script_FuncNames_Delete(ctx->fnames);
    ctx->cp = nullptr;
    ctx->fp = nullptr;
    ctx->fnames = nullptr;
}

void RZ_Script_Ctx_Reset(ScriptContext* ctx) {
    if (!ctx) return;
    RZ_Script_Ctx_FreePendingCall();
    RZ_Script_EvalStack_Delete(ctx->es);
    ctx->es = nullptr;
    RZ_Script_FrameStack_Delete(ctx);
    RZ_Script_Ctx_FreeUnit(ctx);
    ctx->error = SCR_ERR_NONE;
    RZ_Mem_Free(ctx->exitText);
    ctx->exitText = nullptr;
    RZ_Mem_Free(ctx->acceptType);
    ctx->acceptType = nullptr;
    if (ctx->urlLoader) RZ_HED_LoaderClient_CancelAll(&ctx->urlLoader->super);
    if (ctx->urlRequest) RZ_Object_Delete(ctx->urlRequest);
    ctx->urlRequest = nullptr;
    ctx->state = SCR_STATE_IDLE;
}

bool RZ_Script_Ctx_SetPendingCall(const RZ_Ucs2* name, RZ_Uint8 argc) {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    if (!ctx) return false;
    RZ_Script_Ctx_FreePendingCall();
    auto* call = static_cast<ScriptPendingCall*>(RZ_Mem_Malloc(sizeof(ScriptPendingCall)));
    RZ_Ucs2* copy = name ? RZ_Str_Strdup(name) : nullptr;
    if (!call || !copy) {
        RZ_Mem_Free(call);
        RZ_Mem_Free(copy);
        RZ_Script_SetError(SCR_ERR_MEMORY);
        return false;
    }
    call->name = copy;
    call->argc = argc;
    ctx->cs = call;
    return true;
}

void RZ_Script_Ctx_FreePendingCall() {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    if (!ctx || !ctx->cs) return;
    RZ_Mem_Free(ctx->cs->name);
    RZ_Mem_Free(ctx->cs);
    ctx->cs = nullptr;
}

bool RZ_Script_Ctx_HasPendingCall() {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    return ctx && ctx->cs;
}

bool RZ_Script_Ctx_FindFunction(const RZ_Ucs2* name, RZ_Uint8* index) {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    if (!ctx || !ctx->fnames || !name) return false;
    return RZ_Script_FuncNames_Find(ctx->fnames, name, index);
}

void RZ_Script_Ctx_DestroyForTest() {
    RZ_ScriptHandler_Delete();
    auto* ctx = static_cast<ScriptContext*>(RZ_Ctx_Get(RZ_CTX_WMLS_ENGINE, 0));
    if (!ctx) return;
    RZ_Script_Ctx_Reset(ctx);
    if (ctx->urlLoader) RZ_Object_Delete(ctx->urlLoader);
    ctx->urlLoader = nullptr;
    RZ_Ctx_Set(RZ_CTX_WMLS_ENGINE, 0, nullptr);
    RZ_Mem_Free(ctx);
}

// ---- The end of a script ----

RZ_Int32 RZ_Script_NotificationCode(RZ_Uint8 error) {
    switch (error) {
        case SCR_ERR_NONE:
        case SCR_ERR_MEMORY:
        case SCR_ERR_EXIT:
        case SCR_ERR_ABORT: return 0;
        case SCR_ERR_BYTECODE: return 139;
        case SCR_ERR_LIBRARY: return 137;
        case SCR_ERR_ARGUMENT: return 138;
        case SCR_ERR_EXTERN: return 140;
        case SCR_ERR_LOAD: return 141;
        case SCR_ERR_ACCESS: return 142;
        case SCR_ERR_UNDERFLOW: return 135;
        case SCR_ERR_OVERFLOW: return 136;
        default: return 132;
    }
}

void RZ_Script_ReportStatus(RZ_Uint8 error, const RZ_Ucs2* exitText) {
    if (exitText) RZ_Script_SetExitText(exitText);
    const RZ_Int32 code = RZ_Script_NotificationCode(error);
    if (code == 0) {
        RZ_Script_Finish(error);
    } else {
        RZ_Script_NotifyError(code);
    }
}

// ---- Unit checksum ----

namespace {

// Four bytes drawn once per run of the browser: a checksum is only ever
// compared with another one of the same run.
RZ_Uint32 Salt() {
    static const RZ_Uint32 salt = [] {
        std::random_device device;
        return static_cast<RZ_Uint32>(device());
    }();
    return salt;
}

}  // namespace

RZ_Uint32 RZ_Script_UnitChecksum(const RZ_Uint8* bytecode, RZ_Uint32 length) {
    RZ_Uint32 sum = length;
    if (!bytecode || length == 0) return sum;
    const RZ_Uint32 salt = Salt();
    for (int k = 0; k < 4; ++k) sum += bytecode[((salt >> (8 * k)) & 0xFF) % length];
    for (RZ_Uint32 i = 0; i < length; ++i) sum += static_cast<RZ_Uint32>(bytecode[i]) << (8 * (i % 4));
    return sum;
}
