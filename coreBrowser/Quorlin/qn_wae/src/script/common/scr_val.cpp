#include "scr_val.h"

#include "scr_str.h"

ScriptVar RZ_Script_Val_Int(RZ_Int32 value) {
    ScriptVar v{};
    v.val.i = value;
    v.type = VAL_TYPE_INT;
    return v;
}

ScriptVar RZ_Script_Val_Invalid() {
    ScriptVar v{};
    v.type = VAL_TYPE_INVALID;
    return v;
}

ScriptVar RZ_Script_Val_None() {
    ScriptVar v{};
    v.type = VAL_TYPE_UNINITIALIZED;
    return v;
}

void RZ_Script_Val_Free(ScriptVar* v) {
    if (!v) return;
    if (v->type == VAL_TYPE_STR) str_free(v->val.s);
    v->val.raw = 0;
}
