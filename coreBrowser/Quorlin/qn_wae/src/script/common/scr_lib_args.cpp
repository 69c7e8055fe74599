#include "scr_lib_args.h"

#include "rzx_math.h"
#include "rzx_string.h"
#include "rzx_url_utils.h"
#include "scr_context.h"
#include "scr_str.h"
#include "scr_val.h"

ScriptLibArgs::ScriptLibArgs(int count) : count_(count) {
    RZ_ASSERT(count >= 0 && count <= kMax);
    for (int i = 0; i < kMax; ++i) values_[i] = RZ_Script_Val_Invalid();
    for (int i = count - 1; i >= 0; --i) values_[i] = RZ_Script_EvalStack_Pop();
}

ScriptLibArgs::~ScriptLibArgs() {
    for (int i = 0; i < count_; ++i) RZ_Script_Val_Free(&values_[i]);
}

bool ScriptLibArgs::AnyInvalid() const {
    for (int i = 0; i < count_; ++i)
        if (values_[i].type == VAL_TYPE_INVALID) return true;
    return false;
}

bool RZ_ScriptLib_Push(ScriptVar value) {
    RZ_Script_EvalStack_Push(&value);
    RZ_Script_Val_Free(&value);  // only when the stack refused it
    return true;
}

bool RZ_ScriptLib_PushInvalid() { return RZ_ScriptLib_Push(RZ_Script_Val_Invalid()); }

bool RZ_ScriptLib_PushString(ScriptStr* s) {
    if (!s) {
        RZ_ScriptLib_PushInvalid();
        return false;
    }
    return RZ_ScriptLib_Push(RZ_Script_Val_TakeString(&s));
}

bool RZ_ScriptLib_PushUcs2(const RZ_Ucs2* text) { return RZ_ScriptLib_PushString(str_from_ucs2(text)); }

bool RZ_ScriptLib_ToNumber(const ScriptVar& v, bool* isInt, RZ_Int32* i, float* f) {
    *isInt = false;
    *i = 0;
    *f = 0;
    if (RZ_Script_Val_ToInt(v, i)) {
        *isInt = true;
        *f = static_cast<float>(*i);
        return true;
    }
    return RZ_Script_Val_ToFloat(v, f);
}

bool RZ_ScriptLib_TruncFloat(float f, RZ_Int32* out) {
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return false;
    // The one value whose magnitude the truncation cannot take.
    *out = f == -2147483648.0f ? static_cast<RZ_Int32>(-2147483647 - 1) : RZ_Math_FloatTrunc(f);
    return true;
}

bool RZ_ScriptLib_ToIndex(const ScriptVar& v, RZ_Int32* out) {
    if (RZ_Script_Val_ToInt(v, out)) return true;
    float f = 0;
    if (!RZ_Script_Val_ToFloat(v, &f)) return false;
    if (RZ_ScriptLib_TruncFloat(f, out)) return true;
    *out = f < 0 ? static_cast<RZ_Int32>(-2147483647 - 1) : 2147483647;
    return true;
}

RZ_Ucs2* RZ_ScriptLib_SmallestRelative(const RZ_Ucs2* base, const RZ_Ucs2* target) {
    if (!target || !RZ_Url_ParseOnly(target)) return nullptr;
    RZ_Ucs2* relative = nullptr;
    const RZ_Status_t status = base ? RZ_Url_MakeRelative(base, target, &relative) : RZ_STAT_FAILURE;
    if (status == RZ_STAT_SUCCESS) return relative;
    if (status != RZ_STAT_OUT_OF_MEMORY) {
        // Without a scheme, an authority or a path on either side there is
        // nothing to make relative: the target stays whole.
        relative = RZ_Str_Strdup(target);
        if (relative) return relative;
    }
    RZ_Script_SetError(SCR_ERR_MEMORY);
    return nullptr;
}
