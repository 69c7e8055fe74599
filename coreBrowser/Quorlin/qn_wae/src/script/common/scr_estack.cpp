#include "scr_context.h"
#include "scr_val.h"

#include "rzx_mem_ujx.h"

namespace {

ScriptEvalStack* Stack() {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    return ctx ? ctx->es : nullptr;
}

}  // namespace

bool RZ_Script_EvalStack_Create() {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    if (!ctx) return false;
    auto* stack = static_cast<ScriptEvalStack*>(RZ_Mem_Malloc(sizeof(ScriptEvalStack)));
    auto* values = static_cast<ScriptVar*>(RZ_Mem_Malloc(sizeof(ScriptVar) * SCR_EVAL_STACK_SIZE));
    if (!stack || !values) {
        RZ_Mem_Free(stack);
        RZ_Mem_Free(values);
        RZ_Script_SetError(SCR_ERR_MEMORY);
        return false;
    }
    RZ_Mem_Memset(values, 0, sizeof(ScriptVar) * SCR_EVAL_STACK_SIZE);
    stack->values = values;
    stack->capacity = SCR_EVAL_STACK_SIZE;
    stack->size = 0;
    RZ_Script_EvalStack_Delete(ctx->es);
    ctx->es = stack;
    return true;
}

void RZ_Script_EvalStack_Push(ScriptVar* v) {
    ScriptEvalStack* stack = Stack();
    if (!v || v->type == VAL_TYPE_UNINITIALIZED) return;
    if (!stack || stack->size >= stack->capacity) {
        RZ_Script_SetError(SCR_ERR_OVERFLOW);
        return;
    }
    stack->values[stack->size++] = *v;
    *v = RZ_Script_Val_None();
}

ScriptVar RZ_Script_EvalStack_Pop() {
    ScriptEvalStack* stack = Stack();
    if (!stack || stack->size == 0) {
        RZ_Script_SetError(SCR_ERR_UNDERFLOW);
        return RZ_Script_Val_Invalid();
    }
    ScriptVar v = stack->values[--stack->size];
    stack->values[stack->size] = RZ_Script_Val_None();
    return v;
}

void RZ_Script_EvalStack_Drop() {
    ScriptVar v = RZ_Script_EvalStack_Pop();
    RZ_Script_Val_Free(&v);
}

bool is_estack_empty() {
    ScriptEvalStack* stack = Stack();
    return !stack || stack->size == 0;
}

void RZ_Script_EvalStack_Delete(ScriptEvalStack* stack) {
    if (!stack) return;
    for (RZ_Int32 i = 0; i < stack->size; ++i) RZ_Script_Val_Free(&stack->values[i]);
    RZ_Mem_Free(stack->values);
    RZ_Mem_Free(stack);
}
