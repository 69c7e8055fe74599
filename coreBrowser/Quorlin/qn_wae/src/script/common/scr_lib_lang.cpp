// The Lang library (id 0): numbers, parsing, the random generator and the
// end of a script.
#include "rzx_math.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"
#include "scr_api.h"
#include "scr_context.h"
#include "scr_lib.h"
#include "scr_lib_args.h"
#include "scr_str.h"
#include "scr_val.h"

namespace {

bool Abs() {
    ScriptLibArgs args(1);
    bool isInt = false;
    RZ_Int32 i = 0;
    float f = 0;
    if (!RZ_ScriptLib_ToNumber(args[0], &isInt, &i, &f)) return RZ_ScriptLib_PushInvalid();
    if (isInt) return RZ_ScriptLib_Push(RZ_Script_Val_Int(RZ_Math_Abs(i)));
    return RZ_ScriptLib_Push(RZ_Script_Val_Float(RZ_Math_FloatAbs(f)));
}

// min and max: the selected argument keeps its own type; on equal values the
// first one wins.
bool MinMax(bool wantMin) {
    ScriptLibArgs args(2);
    bool aInt = false, bInt = false;
    RZ_Int32 ai = 0, bi = 0;
    float af = 0, bf = 0;
    if (!RZ_ScriptLib_ToNumber(args[0], &aInt, &ai, &af) || !RZ_ScriptLib_ToNumber(args[1], &bInt, &bi, &bf))
        return RZ_ScriptLib_PushInvalid();
    bool takeA;
    if (aInt && bInt)
        takeA = wantMin ? ai <= bi : ai >= bi;
    else
        takeA = wantMin ? af <= bf : af >= bf;
    if (takeA) return RZ_ScriptLib_Push(aInt ? RZ_Script_Val_Int(ai) : RZ_Script_Val_Float(af));
    return RZ_ScriptLib_Push(bInt ? RZ_Script_Val_Int(bi) : RZ_Script_Val_Float(bf));
}

bool Min() { return MinMax(true); }
bool Max() { return MinMax(false); }

// The string form of an argument that is not invalid; null otherwise (or
// without memory).
ScriptStr* StringForm(const ScriptVar& v) {
    ScriptStr* s = nullptr;
    if (v.type == VAL_TYPE_INVALID || !RZ_Script_Val_ToString(v, &s)) return nullptr;
    return s;
}

bool ParseInt() {
    ScriptLibArgs args(1);
    ScriptStr* s = StringForm(args[0]);
    RZ_Int32 value = 0;
    bool all = false;
    const bool parsed = s && RZ_Script_ParseInt(s, &value, &all);
    str_free(s);
    return RZ_ScriptLib_Push(parsed ? RZ_Script_Val_Int(value) : RZ_Script_Val_Invalid());
}

bool ParseFloat() {
    ScriptLibArgs args(1);
    ScriptStr* s = StringForm(args[0]);
    float value = 0;
    bool all = false;
    const bool parsed = s && RZ_Script_ParseFloat(s, &value, &all);
    str_free(s);
    return RZ_ScriptLib_Push(parsed ? RZ_Script_Val_Float(value) : RZ_Script_Val_Invalid());
}

bool IsNumber(bool integer) {
    ScriptLibArgs args(1);
    if (args[0].type == VAL_TYPE_INVALID) return RZ_ScriptLib_PushInvalid();
    ScriptStr* s = StringForm(args[0]);
    if (!s) return RZ_ScriptLib_PushInvalid();
    RZ_Int32 i = 0;
    float f = 0;
    bool all = false;
    const bool parsed = integer ? RZ_Script_ParseInt(s, &i, &all) : RZ_Script_ParseFloat(s, &f, &all);
    str_free(s);
    return RZ_ScriptLib_Push(RZ_Script_Val_Bool(parsed));
}

bool IsInt() { return IsNumber(true); }
bool IsFloat() { return IsNumber(false); }

bool MaxInt() { return RZ_ScriptLib_Push(RZ_Script_Val_Int(2147483647)); }
bool MinInt() { return RZ_ScriptLib_Push(RZ_Script_Val_Int(-2147483647 - 1)); }
bool Float() { return RZ_ScriptLib_Push(RZ_Script_Val_Bool(true)); }

bool Exit() {
    ScriptLibArgs args(1);
    RZ_Script_SetError(SCR_ERR_EXIT);
    return true;
}

bool Abort() {
    ScriptLibArgs args(1);
    static const RZ_Ucs2 kInvalid[] = {'i', 'n', 'v', 'a', 'l', 'i', 'd', 0};
    if (args[0].type == VAL_TYPE_INVALID) {
        RZ_Script_SetExitText(kInvalid);
    } else {
        RZ_Ucs2* text = RZ_Script_Val_ToUcs2(args[0]);
        if (!text) {
            RZ_Script_SetError(SCR_ERR_MEMORY);
            return false;
        }
        RZ_Script_SetExitText(text);
        RZ_Str_Delete(text);
    }
    RZ_Script_SetError(SCR_ERR_ABORT);
    return true;
}

// The limit of random and seed: the integer conversion, else the truncated
// float conversion, else -1 (also for a float outside the integer range).
RZ_Int32 Limit(const ScriptVar& v) {
    RZ_Int32 n = 0;
    if (RZ_Script_Val_ToInt(v, &n)) return n;
    float f = 0;
    if (RZ_Script_Val_ToFloat(v, &f) && RZ_ScriptLib_TruncFloat(f, &n)) return n;
    return -1;
}

bool Random() {
    ScriptLibArgs args(1);
    const RZ_Int32 n = Limit(args[0]);
    if (n < 0) return RZ_ScriptLib_PushInvalid();
    if (n == 0) return RZ_ScriptLib_Push(RZ_Script_Val_Int(0));
    const RZ_Int64 range = static_cast<RZ_Int64>(n) + 1;
    return RZ_ScriptLib_Push(RZ_Script_Val_Int(static_cast<RZ_Int32>(RZ_Math_Random() % range)));
}

bool Seed() {
    ScriptLibArgs args(1);
    const RZ_Int32 n = Limit(args[0]);
    if (n < 0) return RZ_ScriptLib_PushInvalid();
    RZ_Math_Seed(n);  // 0 selects the initial seed
    return RZ_ScriptLib_Push(RZ_Script_Val_EmptyString());
}

bool CharacterSet() { return RZ_ScriptLib_Push(RZ_Script_Val_Int(RZ_Script_CharacterSet())); }

constexpr ScriptLibEntry kLang[] = {
    {1, Abs, 0},      {2, Min, 0},   {2, Max, 0},   {1, ParseInt, 0},   {1, ParseFloat, 0},
    {1, IsInt, 0},    {1, IsFloat, 0}, {0, MaxInt, 0}, {0, MinInt, 0},  {0, Float, 0},
    {1, Exit, 0},     {1, Abort, 0}, {1, Random, 0}, {1, Seed, 0},      {0, CharacterSet, 0},
};
constexpr ScriptLibTable kLangTable = {kLang, sizeof(kLang) / sizeof(kLang[0])};

}  // namespace

void RZ_ScriptLib_InstallLang() { RZ_ScriptLib_SetTable(SCR_LIB_LANG, &kLangTable); }
