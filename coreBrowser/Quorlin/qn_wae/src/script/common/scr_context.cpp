#include "scr_context.h"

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
