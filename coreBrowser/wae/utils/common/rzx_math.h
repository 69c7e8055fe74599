// The browser's arithmetic for the script language (32-bit floats) and the
// string library: random numbers, integer parts by decimal digit
// decomposition, floor, ceiling and rounding, powers by short polynomials,
// float range tests and the decimal split behind "%g".
#pragma once

#include "rz_types.h"

// The math context: the random generator's seed, kept as context component
// 23 and created on first use.
struct RZ_Math_Context_t {
    RZ_Int32 seed;
};
constexpr RZ_Int32 RZ_MATH_DEFAULT_SEED = 47594118;

RZ_Int32 RZ_Math_Seed(RZ_Int32 value);
void RZ_Math_SetSeed(RZ_Int32 value);
RZ_Int32 RZ_Math_GetSeed();
// The next value of the generator, 0 to 100000000.
RZ_Int32 RZ_Math_Random();

RZ_Int32 RZ_Math_FloatTrunc(float value);
float RZ_Math_Floor(float value);
float RZ_Math_Ceil(float value);
float RZ_Math_Round(float value);
RZ_Int32 RZ_Math_Abs(RZ_Int32 value);
float RZ_Math_FloatAbs(float value);
RZ_Int32 RZ_Math_IntPow(RZ_Int32 base, RZ_Int32 exponent);
float RZ_Math_FloatPowInt(float x, RZ_Int32 n);
double RZ_Math_PowInt(float x, RZ_Int32 n);
float RZ_Math_Pow(float x, float y);

// Magnitude below the largest finite float / the smallest normal float.
bool RZ_Math_IsFiniteFloat(double value);
bool RZ_Math_IsTinyFloat(double value);

RZ_Int32 RZ_Math_IntPart(double value);
// A signed mantissa of up to 7 digits and a decimal exponent: |value| is
// about 0.mmmmmmm x 10^exp. A value that is not finite gives 0 and 0.
void RZ_Math_SplitDecimal(double value, RZ_Int32* base, RZ_Int32* exp);
