#include "scr_valexpr.h"

#include <limits>

#include "scr_str.h"
#include "scr_val.h"

namespace {

constexpr double kFloatMax = 3.4028235e38;  // just above the largest single
constexpr double kFloatMinNormal = std::numeric_limits<float>::min();
constexpr RZ_Int64 kIntMin = -2147483647 - 1;
constexpr RZ_Int64 kIntMax = 2147483647;

double Magnitude(double x) { return x < 0 ? -x : x; }

// A float result computed in double: invalid unless finite, rounded to
// single (RZ_Script_Val_Float makes tiny results zero).
ScriptVar FloatResult(double r) {
    if (!(Magnitude(r) < kFloatMax)) return RZ_Script_Val_Invalid();
    return RZ_Script_Val_Float(static_cast<float>(r));
}

ScriptVar IntResult(RZ_Int64 r) {
    if (r < kIntMin || r > kIntMax) return RZ_Script_Val_Invalid();
    return RZ_Script_Val_Int(static_cast<RZ_Int32>(r));
}

bool BothInt(const ScriptVar& a, const ScriptVar& b, RZ_Int32* x, RZ_Int32* y) {
    return RZ_Script_Val_ToInt(a, x) && RZ_Script_Val_ToInt(b, y);
}

bool BothFloat(const ScriptVar& a, const ScriptVar& b, float* x, float* y) {
    return RZ_Script_Val_ToFloat(a, x) && RZ_Script_Val_ToFloat(b, y);
}

bool EitherIs(const ScriptVar& a, const ScriptVar& b, RZ_Uint32 type) { return a.type == type || b.type == type; }

// An operand as a string: a string value lends its own (the empty string
// for a null payload), another type converts into a new one.
class Text {
public:
    explicit Text(const ScriptVar& v) {
        if (v.type == VAL_TYPE_STR && v.val.s) {
            s_ = v.val.s;
            ok_ = true;
        } else if (v.type == VAL_TYPE_STR) {
            s_ = &kEmpty;
            ok_ = true;
        } else {
            ScriptStr* converted = nullptr;
            ok_ = RZ_Script_Val_ToString(v, &converted);
            owned_ = converted;
            s_ = converted;
        }
    }
    ~Text() { str_free(owned_); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    bool ok() const { return ok_; }
    const ScriptStr* get() const { return s_; }

private:
    static constexpr ScriptStr kEmpty{0};
    const ScriptStr* s_ = nullptr;
    ScriptStr* owned_ = nullptr;
    bool ok_ = false;
};

ScriptVar Relation(int order, bool nearlyEqual, RZ_Uint8 relation) {
    switch (relation) {
        case SCR_CMP_EQ:
            return RZ_Script_Val_Bool(nearlyEqual);
        case SCR_CMP_NE:
            return RZ_Script_Val_Bool(!nearlyEqual);
        case SCR_CMP_LT:
            return RZ_Script_Val_Bool(order < 0);
        case SCR_CMP_GT:
            return RZ_Script_Val_Bool(order > 0);
        case SCR_CMP_LE:
            return RZ_Script_Val_Bool(nearlyEqual || order < 0);
        case SCR_CMP_GE:
            return RZ_Script_Val_Bool(nearlyEqual || order > 0);
        default:
            return RZ_Script_Val_Invalid();
    }
}

// Floats are nearly equal when they differ by at most a millionth of the
// smaller magnitude; the difference and its scaling are rounded to single.
bool NearlyEqual(float a, float b) {
    const float difference = a - b;
    float d = difference * 1000000.0f;
    if (d < 0) d = -d;
    const float ma = a < 0 ? -a : a;
    const float mb = b < 0 ? -b : b;
    return ma >= d && mb >= d;
}

template <typename Op>
ScriptVar IntegerOnly(const ScriptVar& a, const ScriptVar& b, Op op) {
    RZ_Int32 x = 0, y = 0;
    if (!BothInt(a, b, &x, &y)) return RZ_Script_Val_Invalid();
    return op(x, y);
}

// Shifts on the 32-bit pattern, by the low five bits of the count.
RZ_Uint32 Pattern(RZ_Int32 x) { return static_cast<RZ_Uint32>(x); }
RZ_Int32 FromPattern(RZ_Uint32 u) { return static_cast<RZ_Int32>(u); }

}  // namespace

ScriptVar RZ_Script_ValExpr_Add(const ScriptVar& left, const ScriptVar& right) {
    if (EitherIs(left, right, VAL_TYPE_STR)) {
        ScriptStr* joined = nullptr;
        {
            const Text a(left);
            if (!a.ok()) return RZ_Script_Val_Invalid();
            const Text b(right);
            if (!b.ok()) return RZ_Script_Val_Invalid();
            joined = str_concat(a.get(), b.get());
        }
        // Longer than a script string can be (or no memory): invalid.
        if (!joined) return RZ_Script_Val_Invalid();
        if (str_is_empty(joined)) {
            str_free(joined);
            return RZ_Script_Val_EmptyString();
        }
        return RZ_Script_Val_TakeString(&joined);
    }
    if (EitherIs(left, right, VAL_TYPE_FLOAT)) {
        float x = 0, y = 0;
        if (!BothFloat(left, right, &x, &y)) return RZ_Script_Val_Invalid();
        return FloatResult(static_cast<double>(x) + y);
    }
    RZ_Int32 x = 0, y = 0;
    if (!BothInt(left, right, &x, &y)) return RZ_Script_Val_Invalid();
    return IntResult(static_cast<RZ_Int64>(x) + y);
}

ScriptVar RZ_Script_ValExpr_Sub(const ScriptVar& left, const ScriptVar& right) {
    RZ_Int32 i = 0, j = 0;
    if (BothInt(left, right, &i, &j)) return IntResult(static_cast<RZ_Int64>(i) - j);
    float x = 0, y = 0;
    if (!BothFloat(left, right, &x, &y)) return RZ_Script_Val_Invalid();
    return FloatResult(static_cast<double>(x) - y);
}

ScriptVar RZ_Script_ValExpr_Mul(const ScriptVar& left, const ScriptVar& right) {
    RZ_Int32 i = 0, j = 0;
    // The product of two 32-bit integers is exact in 64 bits.
    if (BothInt(left, right, &i, &j)) return IntResult(static_cast<RZ_Int64>(i) * j);
    float x = 0, y = 0;
    if (!BothFloat(left, right, &x, &y)) return RZ_Script_Val_Invalid();
    const double r = static_cast<double>(x) * y;
    if (Magnitude(r) < kFloatMinNormal) return RZ_Script_Val_Float(0.0f);
    return FloatResult(r);
}

ScriptVar RZ_Script_ValExpr_Div(const ScriptVar& left, const ScriptVar& right) {
    float x = 0, y = 0;
    if (!BothFloat(left, right, &x, &y) || y == 0.0f) return RZ_Script_Val_Invalid();
    const double r = static_cast<double>(x) / y;
    if (Magnitude(r) < kFloatMinNormal) return RZ_Script_Val_Float(0.0f);
    return FloatResult(r);
}

ScriptVar RZ_Script_ValExpr_Idiv(const ScriptVar& left, const ScriptVar& right) {
    return IntegerOnly(left, right, [](RZ_Int32 x, RZ_Int32 y) {
        if (y == 0) return RZ_Script_Val_Invalid();
        // -2147483648 div -1 does not fit: invalid.
        return IntResult(static_cast<RZ_Int64>(x) / y);
    });
}

ScriptVar RZ_Script_ValExpr_Rem(const ScriptVar& left, const ScriptVar& right) {
    return IntegerOnly(left, right, [](RZ_Int32 x, RZ_Int32 y) {
        if (y == 0) return RZ_Script_Val_Invalid();
        // The sign of the dividend; -2147483648 % -1 is 0.
        return RZ_Script_Val_Int(static_cast<RZ_Int32>(static_cast<RZ_Int64>(x) % y));
    });
}

ScriptVar RZ_Script_ValExpr_BitAnd(const ScriptVar& left, const ScriptVar& right) {
    return IntegerOnly(left, right, [](RZ_Int32 x, RZ_Int32 y) { return RZ_Script_Val_Int(x & y); });
}

ScriptVar RZ_Script_ValExpr_BitOr(const ScriptVar& left, const ScriptVar& right) {
    return IntegerOnly(left, right, [](RZ_Int32 x, RZ_Int32 y) { return RZ_Script_Val_Int(x | y); });
}

ScriptVar RZ_Script_ValExpr_BitXor(const ScriptVar& left, const ScriptVar& right) {
    return IntegerOnly(left, right, [](RZ_Int32 x, RZ_Int32 y) { return RZ_Script_Val_Int(x ^ y); });
}

ScriptVar RZ_Script_ValExpr_Lshift(const ScriptVar& left, const ScriptVar& right) {
    return IntegerOnly(left, right,
                       [](RZ_Int32 x, RZ_Int32 y) { return RZ_Script_Val_Int(FromPattern(Pattern(x) << (y & 31))); });
}

ScriptVar RZ_Script_ValExpr_Rsshift(const ScriptVar& left, const ScriptVar& right) {
    return IntegerOnly(left, right, [](RZ_Int32 x, RZ_Int32 y) { return RZ_Script_Val_Int(x >> (y & 31)); });
}

ScriptVar RZ_Script_ValExpr_Rszshift(const ScriptVar& left, const ScriptVar& right) {
    return IntegerOnly(left, right,
                       [](RZ_Int32 x, RZ_Int32 y) { return RZ_Script_Val_Int(FromPattern(Pattern(x) >> (y & 31))); });
}

ScriptVar RZ_Script_ValExpr_BitNot(const ScriptVar& operand) {
    RZ_Int32 x = 0;
    if (!RZ_Script_Val_ToInt(operand, &x)) return RZ_Script_Val_Invalid();
    return RZ_Script_Val_Int(~x);
}

ScriptVar RZ_Script_ValExpr_Neg(const ScriptVar& operand) {
    RZ_Int32 x = 0;
    // No range test: the negation of -2147483648 is itself.
    if (RZ_Script_Val_ToInt(operand, &x)) return RZ_Script_Val_Int(FromPattern(0u - Pattern(x)));
    float f = 0;
    if (!RZ_Script_Val_ToFloat(operand, &f)) return RZ_Script_Val_Invalid();
    return RZ_Script_Val_Float(-f);
}

ScriptVar RZ_Script_ValExpr_Incr(const ScriptVar& operand) {
    RZ_Int32 x = 0;
    if (RZ_Script_Val_ToInt(operand, &x)) return IntResult(static_cast<RZ_Int64>(x) + 1);
    float f = 0;
    if (!RZ_Script_Val_ToFloat(operand, &f)) return RZ_Script_Val_Invalid();
    return FloatResult(static_cast<double>(f) + 1.0);
}

ScriptVar RZ_Script_ValExpr_Decr(const ScriptVar& operand) {
    RZ_Int32 x = 0;
    if (RZ_Script_Val_ToInt(operand, &x)) return IntResult(static_cast<RZ_Int64>(x) - 1);
    float f = 0;
    if (!RZ_Script_Val_ToFloat(operand, &f)) return RZ_Script_Val_Invalid();
    return FloatResult(static_cast<double>(f) - 1.0);
}

ScriptVar RZ_Script_ValExpr_Not(const ScriptVar& operand) {
    bool b = false;
    if (!RZ_Script_Val_ToBool(operand, &b)) return RZ_Script_Val_Invalid();
    return RZ_Script_Val_Bool(!b);
}

ScriptVar RZ_Script_ValExpr_Compare(const ScriptVar& left, const ScriptVar& right, RZ_Uint8 relation) {
    if (relation < SCR_CMP_EQ || relation > SCR_CMP_NE) return RZ_Script_Val_Invalid();
    if (EitherIs(left, right, VAL_TYPE_STR)) {
        const Text a(left);
        if (!a.ok()) return RZ_Script_Val_Invalid();
        const Text b(right);
        if (!b.ok()) return RZ_Script_Val_Invalid();
        const int order = str_compare(a.get(), b.get());
        return Relation(order, order == 0, relation);
    }
    if (EitherIs(left, right, VAL_TYPE_FLOAT)) {
        float x = 0, y = 0;
        if (!BothFloat(left, right, &x, &y)) return RZ_Script_Val_Invalid();
        return Relation(x < y ? -1 : (x > y ? 1 : 0), NearlyEqual(x, y), relation);
    }
    RZ_Int32 x = 0, y = 0;
    if (!BothInt(left, right, &x, &y)) return RZ_Script_Val_Invalid();
    return Relation(x < y ? -1 : (x > y ? 1 : 0), x == y, relation);
}
