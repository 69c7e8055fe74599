#include "rzx_script_handler.h"
#include "scr_api.h"
#include "scr_context.h"
#include "scr_handle.h"
#include "scr_val.h"

#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

// The caller's unit as it is fetched again: its URL, with the postfields
// as the query in front of the fragment.
RZ_Ucs2* CallerUnitUrl(const RZ_Ucs2* url, const RZ_Ucs2* postfields) {
    if (!postfields) return RZ_Str_Strdup(url);
    const RZ_Uint32 urlLength = RZ_Str_StrlenWide(url);
    const RZ_Uint32 postLength = RZ_Str_StrlenWide(postfields);
    RZ_Uint32 cut = 0;
    while (cut < urlLength && url[cut] != '#') ++cut;
    auto* out = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc(sizeof(RZ_Ucs2) * (urlLength + postLength + 2)));
    if (!out) return nullptr;
    RZ_Uint32 n = 0;
    for (RZ_Uint32 i = 0; i < cut; ++i) out[n++] = url[i];
    out[n++] = '?';
    for (RZ_Uint32 i = 0; i < postLength; ++i) out[n++] = postfields[i];
    for (RZ_Uint32 i = cut; i < urlLength; ++i) out[n++] = url[i];
    out[n] = 0;
    return out;
}

enum class Returned { Continue, Finished, Waiting };

Returned Return() {
    if (is_estack_empty()) {
        RZ_Script_SetError(SCR_ERR_UNDERFLOW);
        return Returned::Continue;
    }
    RZ_Ucs2* url = RZ_Script_Frame_GetUrl() ? RZ_Str_Strdup(RZ_Script_Frame_GetUrl()) : nullptr;
    if (RZ_Script_Frame_GetUrl() && !url) {
        RZ_Script_SetError(SCR_ERR_MEMORY);
        return Returned::Continue;
    }
    RZ_Script_Frame_Pop();
    if (is_frstack_empty()) {
        RZ_Mem_Free(url);
        RZ_Script_ReportStatus(SCR_ERR_NONE, nullptr);
        return Returned::Finished;
    }
    const RZ_Ucs2* callerUrl = RZ_Script_Frame_GetUrl();
    const bool sameUnit = url && callerUrl && RZ_Str_Strcmp(url, callerUrl) == 0;
    RZ_Mem_Free(url);
    if (sameUnit) return Returned::Continue;
    // Back into another unit: it is fetched again and must be unchanged.
    RZ_Script_Ctx_FreeUnit(RZ_Script_Ctx_Get());
    RZ_Ucs2* again = CallerUnitUrl(callerUrl, RZ_Script_Frame_GetPostfields());
    if (!again) {
        RZ_Script_SetError(SCR_ERR_MEMORY);
        return Returned::Continue;
    }
    const bool sent = RZ_Script_ReloadCaller(again);
    RZ_Mem_Free(again);
    if (!sent) {
        RZ_Script_SetError(SCR_ERR_LOAD);
        return Returned::Continue;
    }
    return Returned::Waiting;
}

}  // namespace

void RZ_Script_Interpret() {
    RZ_Script_Ctx_SetState(SCR_STATE_RUNNING);
    RZ_Int32 count = 0;
    while (RZ_Script_GetError() == SCR_ERR_NONE) {
        if (count == SCR_INSTRUCTION_SLICE) {
            RZ_Script_Ctx_SetState(SCR_STATE_YIELDED);
            if (RZ_ScriptHandler_SendContinue()) return;
            // Nothing would continue the script.
            RZ_Script_SetError(SCR_ERR_MEMORY);
            break;
        }
        ++count;
        if (is_frstack_empty()) {
            RZ_Script_SetError(SCR_ERR_BYTECODE);
            break;
        }
        RZ_Uint8 byte = SCR_OP_RETURN_ES;
        if (RZ_Script_Frame_GetOffset() < RZ_Script_Frame_GetCodeSize()) {
            if (!RZ_Script_Frame_FetchByte(&byte)) {
                RZ_Script_SetError(SCR_ERR_BYTECODE);
                break;
            }
        }
        if (byte == SCR_OP_RETURN || byte == SCR_OP_RETURN_ES) {
            if (byte == SCR_OP_RETURN_ES) {
                ScriptVar empty{};
                empty.type = VAL_TYPE_STR;
                RZ_Script_PushValue(empty);
                if (RZ_Script_GetError() != SCR_ERR_NONE) break;
            }
            const Returned returned = Return();
            if (returned == Returned::Finished || returned == Returned::Waiting) return;
            continue;
        }
        if (RZ_Script_Execute(byte)) return;
    }
    RZ_Script_ReportStatus(RZ_Script_GetError(), RZ_Script_GetExitText());
}
