// Test helpers for script strings and values: owned strings from UTF-8 or
// UTF-16 text, their text back, and a printable form of a value.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "browser_test_support.h"
#include "scr_context.h"
#include "scr_str.h"
#include "scr_val.h"

namespace st {

// A fresh browser per test whose script context exists before the count of
// phone memory in use begins; ClearError forgets a recorded error.
class ScriptLeakTest : public bt::BrowserLeakTest {
protected:
    void SetUp() override {
        bt::BrowserLeakTest::SetUp();
        ASSERT_NE(RZ_Script_Ctx_Get(), nullptr);
        TakeBaseline();
    }
    static void ClearError() { RZ_Script_Ctx_Get()->error = SCR_ERR_NONE; }
};

struct StrFree {
    void operator()(ScriptStr* s) const { str_free(s); }
};
using StrPtr = std::unique_ptr<ScriptStr, StrFree>;

// A script string of the UTF-16 units (zeros included).
inline StrPtr Str16(const std::u16string& units) {
    return StrPtr(str_new(static_cast<RZ_Uint32>(units.size()), reinterpret_cast<const RZ_Ucs2*>(units.data())));
}
inline StrPtr Str(const std::string& utf8) { return Str16(bt::U(utf8)); }

// The units of a script string; "<null>" for null.
inline std::u16string Units16(const ScriptStr* s) {
    if (!s) return u"<null>";
    return std::u16string(reinterpret_cast<const char16_t*>(str_chars(s)), str_length(s));
}
inline std::string Text(const ScriptStr* s) { return s ? bt::S(Units16(s)) : "<null>"; }
// Takes the string over and frees it.
inline std::string Take(ScriptStr* s) {
    StrPtr owner(s);
    return Text(s);
}

inline float FloatOf(const ScriptVar& v) {
    float f = 0;
    std::memcpy(&f, &v.val.f, sizeof f);
    return f;
}

// "int 3", "float 2.5", "string \"ab\"", "bool true", "invalid", "none";
// floats through the value's own text form.
inline std::string Describe(const ScriptVar& v) {
    switch (v.type) {
        case VAL_TYPE_INT:
            return "int " + std::to_string(v.val.i);
        case VAL_TYPE_FLOAT:
            return "float " + Take(RZ_Script_FloatToStr(FloatOf(v)));
        case VAL_TYPE_STR:
            return "string \"" + (v.val.s ? Text(v.val.s) : std::string()) + "\"";
        case VAL_TYPE_BOOL:
            return v.val.b ? "bool true" : "bool false";
        case VAL_TYPE_INVALID:
            return "invalid";
        default:
            return "none";
    }
}

// Owns a value for the length of a test step.
struct Val {
    ScriptVar v;
    explicit Val(ScriptVar value) : v(value) {}
    Val(const Val&) = delete;
    Val& operator=(const Val&) = delete;
    ~Val() { RZ_Script_Val_Free(&v); }
};

inline ScriptVar StrVal(const std::string& utf8) {
    ScriptStr* s = Str(utf8).release();
    return RZ_Script_Val_TakeString(&s);
}

}  // namespace st
