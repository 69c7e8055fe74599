#include "rzx_math.h"

#include <cmath>

#include "rzx_ctx_ujx.h"
#include "rzx_mem_ujx.h"

namespace {

constexpr double kFloatMax = 3.4028235e38;
constexpr double kFloatMinNormal = 1.1754944e-38;
constexpr RZ_Int32 kRandomModulus = 100000001;
constexpr RZ_Int32 kRandomMultiplier = 23;
// 0.1 as a single-precision value.
constexpr float kTenthF = 0.1f;

RZ_Math_Context_t* Context() {
    auto* context = static_cast<RZ_Math_Context_t*>(RZ_Ctx_Get(RZ_CTX_MATH, 0));
    if (context) return context;
    context = static_cast<RZ_Math_Context_t*>(RZ_Mem_Malloc(sizeof(RZ_Math_Context_t)));
    RZ_ASSERT(context);
    context->seed = RZ_MATH_DEFAULT_SEED;
    if (RZ_Ctx_Set(RZ_CTX_MATH, 0, context) != 1) {
        RZ_Mem_Free(context);
        RZ_ASSERT(false);
    }
    return context;
}

// The decimal digits of a value of at least 1, counted by division.
int DigitCount(double magnitude) {
    int digits = 0;
    while (magnitude >= 1.0) {
        magnitude /= 10.0;
        ++digits;
    }
    return digits;
}

// Digit decomposition of a non-negative value below 2^31: from the most
// significant position down, the largest digit whose contribution keeps the
// accumulated sum within the value. The sums are exact in double arithmetic
// (float steps lose the low digits above 2^24, and scaling the value down
// first drifts), so the integral part is exact. Also returned as an integer
// when asked.
double PeelIntegral(double magnitude, RZ_Int32* integer) {
    const int digits = DigitCount(magnitude);
    double accumulated = 0;
    RZ_Int32 result = 0;
    for (int p = digits - 1; p >= 0; --p) {
        double scale = 1;
        for (int i = 0; i < p; ++i) scale *= 10;
        int chosen = 0;
        for (int d = 1; d <= 9; ++d) {
            if (accumulated + d * scale > magnitude) break;
            chosen = d;
        }
        accumulated += chosen * scale;
        if (integer) result += chosen * RZ_Math_IntPow(10, p);
    }
    if (integer) *integer = result;
    return accumulated;
}

// x^n as |n| multiplications by x (by 1/x for negative n) in F arithmetic.
template <class F>
F RepeatedProduct(F x, RZ_Int32 n) {
    F result = 1;
    const F factor = n < 0 ? F(1) / x : x;
    const RZ_Int64 times = n < 0 ? -static_cast<RZ_Int64>(n) : n;
    for (RZ_Int64 i = 0; i < times; ++i) result *= factor;
    return result;
}

// Floats from 2^23 up have no fraction.
constexpr float kFloatIntegral = 8388608.0f;

}  // namespace

RZ_Int32 RZ_Math_Seed(RZ_Int32 value) {
    const RZ_Int32 seed = value <= 0 ? RZ_MATH_DEFAULT_SEED : value;
    RZ_Math_SetSeed(seed);
    return seed;
}

void RZ_Math_SetSeed(RZ_Int32 value) { Context()->seed = value; }

RZ_Int32 RZ_Math_GetSeed() { return Context()->seed; }

RZ_Int32 RZ_Math_Random() {
    RZ_Math_Context_t* context = Context();
    // 32-bit wrapping product, signed remainder, made non-negative.
    const auto product =
        static_cast<RZ_Int32>(static_cast<RZ_Uint32>(context->seed) * static_cast<RZ_Uint32>(kRandomMultiplier));
    RZ_Int32 next = product % kRandomModulus;
    if (next < 0) next = -next;
    context->seed = next;
    return next;
}

// Exact for every float: the digit decomposition runs in double arithmetic.
RZ_Int32 RZ_Math_FloatTrunc(float value) { return RZ_Math_IntPart(value); }

float RZ_Math_Floor(float value) {
    const float magnitude = value < 0 ? -value : value;
    if (!(magnitude < kFloatIntegral)) return value;  // integral (or not finite)
    const auto sum = static_cast<float>(PeelIntegral(magnitude, nullptr));
    if (value >= 0) return sum;
    return magnitude == sum ? -sum : -sum - 1.0f;
}

float RZ_Math_Ceil(float value) {
    const float floor = RZ_Math_Floor(value);
    return floor == value ? floor : floor + 1.0f;
}

float RZ_Math_Round(float value) { return RZ_Math_Floor(value + 0.5f); }

RZ_Int32 RZ_Math_Abs(RZ_Int32 value) {
    return value < 0 ? static_cast<RZ_Int32>(0u - static_cast<RZ_Uint32>(value)) : value;
}

float RZ_Math_FloatAbs(float value) { return value < 0 ? -value : value; }

RZ_Int32 RZ_Math_IntPow(RZ_Int32 base, RZ_Int32 exponent) {
    RZ_Uint32 result = 1;
    const RZ_Uint32 times = exponent < 0 ? 0u - static_cast<RZ_Uint32>(exponent) : static_cast<RZ_Uint32>(exponent);
    for (RZ_Uint32 i = 0; i < times; ++i) result *= static_cast<RZ_Uint32>(base);
    return static_cast<RZ_Int32>(result);
}

float RZ_Math_FloatPowInt(float x, RZ_Int32 n) { return RepeatedProduct<float>(x, n); }

double RZ_Math_PowInt(float x, RZ_Int32 n) { return RepeatedProduct<double>(x, n); }

float RZ_Math_Pow(float x, float y) {
    if (x <= 0.0f) return 0.0f;
    int e = 0;
    while (x > 3.126227766) {
        x = static_cast<float>(x / 10.0);
        ++e;
    }
    while (x < 0.3126227766) {
        x = static_cast<float>(x * 10.0);
        --e;
    }
    const float g = (x - 1.0f) / (x + 1.0f);
    const float g2 = g * g;
    const float g3 = g2 * g;
    const float g5 = g3 * g2;
    const float g7 = g5 * g2;
    const float g9 = g7 * g2;
    const float l = 0.86859173f * g + 0.28933552f * g3 + 0.17752208f * g5 + 0.094376475f * g7 + 0.19133772f * g9;
    const float h = (l + static_cast<float>(e)) * y;
    float t;
    float r;
    if (h > 1.0f) {
        t = 10.0f;
        r = h - 1.0f;
        while (r > 1.0f) {
            t *= 10.0f;
            r -= 1.0f;
        }
    } else {
        t = 1.0f;
        r = h;
        while (r < 0.0f) {
            t *= kTenthF;
            r += 1.0f;
        }
    }
    const float r2 = r * r;
    const float r3 = r2 * r;
    const float r4 = r3 * r;
    const float r5 = r4 * r;
    const float r6 = r5 * r;
    const float r7 = r6 * r;
    const float p = static_cast<float>(1.0 + 1.15129277603 * r) + 0.66273087f * r2 + 0.25439358f * r3 +
                    0.072951734f * r4 + 0.017421121f * r5 + 0.0025549179f * r6 + 0.00093264267f * r7;
    return t * p * p;
}

bool RZ_Math_IsFiniteFloat(double value) { return (value < 0 ? -value : value) < kFloatMax; }

bool RZ_Math_IsTinyFloat(double value) { return (value < 0 ? -value : value) < kFloatMinNormal; }

RZ_Int32 RZ_Math_IntPart(double value) {
    const double magnitude = value < 0 ? -value : value;
    if (!RZ_CHECK(magnitude < 2147483648.0)) return 0;
    RZ_Int32 result = 0;
    PeelIntegral(magnitude, &result);
    return value < 0 ? -result : result;
}

void RZ_Math_SplitDecimal(double value, RZ_Int32* base, RZ_Int32* exp) {
    RZ_ASSERT(base && exp);
    *base = 0;
    *exp = 0;
    if (value == 0.0 || !RZ_CHECK(std::isfinite(value))) return;
    double y = value < 0 ? -value : value;
    RZ_Int32 e = 0;
    while (y >= 1.0) {
        y *= static_cast<double>(kTenthF);
        ++e;
    }
    while (y < 0.1) {
        y *= 10.0;
        --e;
    }
    for (int i = 0; i < 7; ++i) y *= 10.0;
    const RZ_Int32 m = RZ_Math_IntPart(y);
    *base = value < 0 ? -m : m;
    *exp = e;
}
