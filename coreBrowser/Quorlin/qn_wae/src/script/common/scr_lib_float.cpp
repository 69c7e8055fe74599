// The Float library (id 1): integral parts, powers, square roots and the
// float range.
#include <bit>
#include <cmath>

#include "rzx_math.h"
#include "scr_lib.h"
#include "scr_lib_args.h"
#include "scr_val.h"

namespace {

// A whole-number float as an integer value; invalid outside the integer range.
bool PushWhole(double whole) {
    if (!(whole >= -2147483648.0 && whole < 2147483648.0)) return RZ_ScriptLib_PushInvalid();
    return RZ_ScriptLib_Push(RZ_Script_Val_Int(static_cast<RZ_Int32>(whole)));
}

// A float result rounded to single precision; invalid beyond the float range.
bool PushFloat(double value) {
    if (!std::isfinite(value) || !RZ_Math_IsFiniteFloat(value)) return RZ_ScriptLib_PushInvalid();
    return RZ_ScriptLib_Push(RZ_Script_Val_Float(static_cast<float>(value)));
}

// The integral functions: an integer argument stays; otherwise the float is
// mapped by `whole`.
template <class F>
bool Integral(F whole) {
    ScriptLibArgs args(1);
    RZ_Int32 i = 0;
    if (RZ_Script_Val_ToInt(args[0], &i)) return RZ_ScriptLib_Push(RZ_Script_Val_Int(i));
    float f = 0;
    if (!RZ_Script_Val_ToFloat(args[0], &f)) return RZ_ScriptLib_PushInvalid();
    return whole(f);
}

bool Int() {
    return Integral([](float f) {
        RZ_Int32 truncated = 0;
        if (!RZ_ScriptLib_TruncFloat(f, &truncated)) return RZ_ScriptLib_PushInvalid();
        return RZ_ScriptLib_Push(RZ_Script_Val_Int(truncated));
    });
}

bool Floor() {
    return Integral([](float f) { return PushWhole(RZ_Math_Floor(f)); });
}

bool Ceil() {
    return Integral([](float f) { return PushWhole(RZ_Math_Ceil(f)); });
}

// Halves round up: 2.5 gives 3, -2.5 gives -2.
bool Round() {
    return Integral([](float f) {
        const double floor = RZ_Math_Floor(f);
        return PushWhole(static_cast<double>(f) - floor >= 0.5 ? floor + 1.0 : floor);
    });
}

// The general power of a positive base, in double precision.
double GeneralPow(float x, float y) { return std::pow(static_cast<double>(x), static_cast<double>(y)); }

// x to a whole exponent: |n| products (of the reciprocal for negative n);
// for long exponents by squaring, which rounds alike in double precision.
double WholePow(float x, RZ_Int32 n) {
    constexpr RZ_Int32 kProductLimit = 1024;
    if (n >= -kProductLimit && n <= kProductLimit) return RZ_Math_PowInt(x, n);
    double base = n < 0 ? 1.0 / static_cast<double>(x) : static_cast<double>(x);
    RZ_Uint64 times = n < 0 ? static_cast<RZ_Uint64>(-static_cast<RZ_Int64>(n)) : static_cast<RZ_Uint64>(n);
    double result = 1.0;
    while (times) {
        if (times & 1) result *= base;
        base *= base;
        times >>= 1;
    }
    return result;
}

bool Pow() {
    ScriptLibArgs args(2);
    float x = 0, y = 0;
    if (!RZ_Script_Val_ToFloat(args[0], &x) || !RZ_Script_Val_ToFloat(args[1], &y)) return RZ_ScriptLib_PushInvalid();
    RZ_Int32 n = 0;
    const bool wholeExponent = RZ_Script_Val_ToInt(args[1], &n);
    if (x == 0 && y < 0) return RZ_ScriptLib_PushInvalid();
    if (x < 0 && !wholeExponent) return RZ_ScriptLib_PushInvalid();
    if (y == 0) return RZ_ScriptLib_Push(RZ_Script_Val_Float(1.0f));
    if (wholeExponent) return PushFloat(WholePow(x, n));
    if (x == 0) return RZ_ScriptLib_Push(RZ_Script_Val_Float(0.0f));
    return PushFloat(GeneralPow(x, y));
}

bool Sqrt() {
    ScriptLibArgs args(1);
    float x = 0;
    if (!RZ_Script_Val_ToFloat(args[0], &x) || x < 0) return RZ_ScriptLib_PushInvalid();
    if (x == 0) return RZ_ScriptLib_Push(RZ_Script_Val_Float(0.0f));
    return PushFloat(GeneralPow(x, 0.5f));
}

bool MaxFloat() { return RZ_ScriptLib_Push(RZ_Script_Val_Float(std::bit_cast<float>(0x7F7FFFFFu))); }
bool MinFloat() { return RZ_ScriptLib_Push(RZ_Script_Val_Float(std::bit_cast<float>(0x00800000u))); }

constexpr ScriptLibEntry kFloat[] = {
    {1, Int, 0},   {1, Floor, 0}, {1, Ceil, 0},     {2, Pow, 0},
    {1, Round, 0}, {1, Sqrt, 0},  {0, MaxFloat, 0}, {0, MinFloat, 0},
};
constexpr ScriptLibTable kFloatTable = {kFloat, sizeof(kFloat) / sizeof(kFloat[0])};

}  // namespace

void RZ_ScriptLib_InstallFloat() { RZ_ScriptLib_SetTable(SCR_LIB_FLOAT, &kFloatTable); }
