// The constant pool of the current unit: its values by index, owned by the
// script context, which frees them with the unit.
#include "scr_constpool.h"

#include <cstring>

#include "rzx_mem_ujx.h"
#include "scr_context.h"
#include "scr_val.h"

namespace {

ScriptConstPool* Pool() {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    return ctx ? ctx->cp : nullptr;
}

// The entry at the index for a new value (the old one freed), or null.
ScriptVar* Slot(RZ_Uint16 index) {
    ScriptConstPool* pool = Pool();
    if (!pool || index >= pool->size) return nullptr;
    ScriptVar* slot = &pool->values[index];
    RZ_Script_Val_Free(slot);
    *slot = RZ_Script_Val_Invalid();
    return slot;
}

}  // namespace

ScriptConstPool* RZ_Script_ConstPool_Create(RZ_Uint32 count, RZ_Uint16 charset) {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    if (!ctx || count == 0 || count > 0xFFFF) return nullptr;
    auto* pool = static_cast<ScriptConstPool*>(RZ_Mem_Malloc(sizeof(ScriptConstPool)));
    auto* values = static_cast<ScriptVar*>(RZ_Mem_Malloc(sizeof(ScriptVar) * count));
    if (!pool || !values) {
        RZ_Mem_Free(pool);
        RZ_Mem_Free(values);
        RZ_Script_SetError(SCR_ERR_MEMORY);
        return nullptr;
    }
    for (RZ_Uint32 i = 0; i < count; ++i) values[i] = RZ_Script_Val_Invalid();
    pool->values = values;
    pool->size = static_cast<RZ_Uint16>(count);
    pool->charset = charset;
    RZ_Script_ConstPool_Delete(ctx->cp);
    ctx->cp = pool;
    return pool;
}

void RZ_Script_ConstPool_SetInt(RZ_Uint16 index, RZ_Int32 value) {
    if (ScriptVar* slot = Slot(index)) *slot = RZ_Script_Val_Int(value);
}

void RZ_Script_ConstPool_SetFloat(RZ_Uint16 index, RZ_Uint32 bits) {
    ScriptVar* slot = Slot(index);
    if (!slot) return;
    float value = 0.0f;
    static_assert(sizeof value == sizeof bits);
    std::memcpy(&value, &bits, sizeof value);
    *slot = RZ_Script_Val_Float(value);
}

void RZ_Script_ConstPool_SetString(RZ_Uint16 index, const ScriptStr* s) {
    ScriptVar* slot = Slot(index);
    if (!slot) return;
    // A null string stays invalid; the copy's failure has recorded error 9.
    *slot = RZ_Script_Val_CopyString(s);
}

const ScriptVar* RZ_Script_ConstPool_Get(RZ_Uint16 index) {
    ScriptConstPool* pool = Pool();
    if (!pool || index >= pool->size) return nullptr;
    return &pool->values[index];
}

bool RZ_Script_ConstPool_IsValidIndex(RZ_Int32 index) {
    ScriptConstPool* pool = Pool();
    return pool && index >= 0 && index < pool->size;
}

bool RZ_Script_ConstPool_IsString(RZ_Int32 index) {
    if (!RZ_Script_ConstPool_IsValidIndex(index)) return false;
    return Pool()->values[index].type == VAL_TYPE_STR;
}

void RZ_Script_ConstPool_Delete(ScriptConstPool* pool) {
    if (!pool) return;
    for (RZ_Uint32 i = 0; i < pool->size; ++i) RZ_Script_Val_Free(&pool->values[i]);
    RZ_Mem_Free(pool->values);
    RZ_Mem_Free(pool);
}
