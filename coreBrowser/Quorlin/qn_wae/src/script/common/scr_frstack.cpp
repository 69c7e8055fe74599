#include "scr_context.h"
#include "scr_fcns.h"
#include "scr_val.h"

#include "rzx_mem_ujx.h"

namespace {

ScriptFrameStack* Stack() {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    return ctx ? ctx->fs : nullptr;
}

ScriptFrame* Top() {
    ScriptFrameStack* stack = Stack();
    return stack && stack->size > 0 ? stack->frames[stack->size - 1] : nullptr;
}

// The code position is kept in a signed 16-bit field; functions may hold up
// to 65535 bytes, so it is read back unsigned.
RZ_Int32 Offset(const ScriptFrame* frame) { return static_cast<RZ_Uint16>(frame->code_offset); }

ScriptVar EmptyString() {
    ScriptVar v{};
    v.val.s = nullptr;
    v.type = VAL_TYPE_STR;
    return v;
}

}  // namespace

bool RZ_Script_FrameStack_Create() {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    if (!ctx) return false;
    auto* stack = static_cast<ScriptFrameStack*>(RZ_Mem_Malloc(sizeof(ScriptFrameStack)));
    auto* frames = static_cast<ScriptFrame**>(RZ_Mem_Malloc(sizeof(ScriptFrame*) * SCR_FRAME_STACK_SIZE));
    if (!stack || !frames) {
        RZ_Mem_Free(stack);
        RZ_Mem_Free(frames);
        RZ_Script_SetError(SCR_ERR_MEMORY);
        return false;
    }
    RZ_Mem_Memset(frames, 0, sizeof(ScriptFrame*) * SCR_FRAME_STACK_SIZE);
    stack->frames = frames;
    stack->size = 0;
    stack->capacity = SCR_FRAME_STACK_SIZE;
    RZ_Script_FrameStack_Delete(ctx);
    ctx->fs = stack;
    return true;
}

void RZ_Script_FrameStack_Delete(ScriptContext* ctx) {
    if (!ctx || !ctx->fs) return;
    while (ctx->fs->size > 0) RZ_Script_Frame_Pop();
    RZ_Mem_Free(ctx->fs->frames);
    RZ_Mem_Free(ctx->fs);
    ctx->fs = nullptr;
}

bool RZ_Script_Frame_Push(RZ_Ucs2* url, RZ_Ucs2* postfields, RZ_Uint32 checksum, RZ_Uint8 funcIndex,
                          RZ_Ucs2* referer) {
    ScriptFrameStack* stack = Stack();
    if (!stack) {
        RZ_Script_SetError(SCR_ERR_MEMORY);
        return false;
    }
    if (!RZ_Script_FuncPool_IsValidIndex(funcIndex)) {
        RZ_Script_SetError(SCR_ERR_BYTECODE);
        return false;
    }
    if (stack->size >= stack->capacity) {
        RZ_Script_SetError(SCR_ERR_OVERFLOW);
        return false;
    }
    ScriptFrame* top = Top();
    if (!url && !top) {
        RZ_Script_SetError(SCR_ERR_BYTECODE);
        return false;
    }
    const ScriptFunc* func = RZ_Script_FuncPool_Get(funcIndex);
    if (!func) return false;
    const RZ_Int32 args = RZ_Script_Func_GetArgs(func);
    const RZ_Int32 count = args + RZ_Script_Func_GetLocals(func);
    auto* frame = static_cast<ScriptFrame*>(RZ_Mem_Malloc(sizeof(ScriptFrame)));
    auto* locals = static_cast<ScriptVar*>(RZ_Mem_Malloc(sizeof(ScriptVar) * (count > 0 ? count : 1)));
    if (!frame || !locals) {
        RZ_Mem_Free(frame);
        RZ_Mem_Free(locals);
        RZ_Script_SetError(SCR_ERR_MEMORY);
        return false;
    }
    // Arguments: empty slots for the script URL's list, or the values the
    // caller pushed, the first one pushed landing in slot 0.
    if (!top) {
        for (RZ_Int32 i = 0; i < args; ++i) locals[i] = RZ_Script_Val_None();
    } else {
        for (RZ_Int32 i = args - 1; i >= 0; --i) locals[i] = RZ_Script_EvalStack_Pop();
    }
    for (RZ_Int32 i = args; i < count; ++i) locals[i] = EmptyString();
    frame->locals = locals;
    frame->localCount = static_cast<RZ_Int16>(count);
    frame->code_offset = 0;
    frame->func_index = funcIndex;
    if (url) {
        frame->url = url;
        frame->postfields = postfields;
        frame->checksum = checksum;
        frame->referer = referer ? referer : (top ? top->url : nullptr);
    } else {
        frame->url = top->url;
        frame->postfields = top->postfields;
        frame->referer = top->referer;
        frame->checksum = top->checksum;
    }
    stack->frames[stack->size++] = frame;
    return true;
}

void RZ_Script_Frame_Pop() {
    ScriptFrameStack* stack = Stack();
    if (!stack || stack->size == 0) return;
    ScriptFrame* frame = stack->frames[--stack->size];
    stack->frames[stack->size] = nullptr;
    for (RZ_Int32 i = 0; i < frame->localCount; ++i) RZ_Script_Val_Free(&frame->locals[i]);
    RZ_Mem_Free(frame->locals);
    ScriptFrame* below = Top();
    if (!below) {
        // The bottom frame owns all three texts; its referer may be the url.
        if (frame->referer != frame->url) RZ_Mem_Free(frame->referer);
        if (frame->postfields != frame->url) RZ_Mem_Free(frame->postfields);
        RZ_Mem_Free(frame->url);
    } else if (below->url != frame->url) {
        // The first frame of a called unit: the referer is the caller's.
        if (frame->postfields != below->postfields) RZ_Mem_Free(frame->postfields);
        RZ_Mem_Free(frame->url);
    }
    RZ_Mem_Free(frame);
}

bool is_frstack_empty() {
    ScriptFrameStack* stack = Stack();
    return !stack || stack->size == 0;
}

const RZ_Ucs2* RZ_Script_Frame_GetUrl() {
    ScriptFrame* top = Top();
    return top ? top->url : nullptr;
}

const RZ_Ucs2* RZ_Script_Frame_GetPostfields() {
    ScriptFrame* top = Top();
    return top ? top->postfields : nullptr;
}

const RZ_Ucs2* RZ_Script_Frame_GetReferer() {
    ScriptFrame* top = Top();
    return top ? top->referer : nullptr;
}

RZ_Uint32 RZ_Script_Frame_GetChecksum() {
    ScriptFrame* top = Top();
    return top ? top->checksum : 0;
}

const RZ_Ucs2* RZ_Script_Frame_GetFirstReferer() {
    ScriptFrameStack* stack = Stack();
    return stack && stack->size > 0 ? stack->frames[0]->referer : nullptr;
}

const ScriptVar* RZ_Script_Frame_GetVar(RZ_Int32 index) {
    ScriptFrame* top = Top();
    if (!top || index < 0 || index >= top->localCount) {
        RZ_Script_SetError(SCR_ERR_UNDERFLOW);
        return nullptr;
    }
    return &top->locals[index];
}

bool RZ_Script_Frame_SetVar(RZ_Int32 index, const ScriptVar& value) {
    ScriptFrame* top = Top();
    if (!top || index < 0 || index >= top->localCount) {
        RZ_Script_SetError(SCR_ERR_UNDERFLOW);
        return false;
    }
    ScriptVar copy = RZ_Script_Val_Copy(value);
    RZ_Script_Val_Free(&top->locals[index]);
    top->locals[index] = copy;
    return true;
}

bool RZ_Script_Frame_FetchByte(RZ_Uint8* out) {
    ScriptFrame* top = Top();
    if (!top || !RZ_Script_Func_GetCodeByte(top->func_index, static_cast<RZ_Uint16>(Offset(top)), out)) {
        RZ_Script_SetError(SCR_ERR_ARGUMENT);
        return false;
    }
    return true;
}

bool RZ_Script_Frame_NextByte(RZ_Uint8* out) {
    ScriptFrame* top = Top();
    if (!top) {
        RZ_Script_SetError(SCR_ERR_ARGUMENT);
        return false;
    }
    const ScriptFunc* func = RZ_Script_FuncPool_Get(top->func_index);
    if (!func || Offset(top) + 1 >= RZ_Script_Func_GetCodeSize(func)) {
        RZ_Script_SetError(SCR_ERR_ARGUMENT);
        return false;
    }
    top->code_offset = static_cast<RZ_Int16>(Offset(top) + 1);
    return RZ_Script_Frame_FetchByte(out);
}

bool RZ_Script_Frame_NextWord(RZ_Uint16* out) {
    RZ_Uint8 high = 0;
    RZ_Uint8 low = 0;
    if (!RZ_Script_Frame_NextByte(&high) || !RZ_Script_Frame_NextByte(&low)) return false;
    *out = static_cast<RZ_Uint16>((high << 8) | low);
    return true;
}

bool RZ_Script_Frame_Step(RZ_Int32 delta) {
    ScriptFrame* top = Top();
    const ScriptFunc* func = top ? RZ_Script_FuncPool_Get(top->func_index) : nullptr;
    if (!func) {
        RZ_Script_SetError(SCR_ERR_BYTECODE);
        return false;
    }
    const RZ_Int32 target = Offset(top) + delta;
    if (target < 0 || target > RZ_Script_Func_GetCodeSize(func)) {
        RZ_Script_SetError(SCR_ERR_BYTECODE);
        return false;
    }
    top->code_offset = static_cast<RZ_Int16>(target);
    return true;
}

RZ_Int32 RZ_Script_Frame_GetOffset() {
    ScriptFrame* top = Top();
    return top ? Offset(top) : 0;
}

RZ_Int32 RZ_Script_Frame_GetCodeSize() {
    ScriptFrame* top = Top();
    const ScriptFunc* func = top ? RZ_Script_FuncPool_Get(top->func_index) : nullptr;
    return func ? RZ_Script_Func_GetCodeSize(func) : 0;
}
