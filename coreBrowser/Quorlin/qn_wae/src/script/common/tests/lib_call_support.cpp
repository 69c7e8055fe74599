/*
 * Turns described arguments into script values, feeds them to a library entry through the shared
 * evaluation stack and reports the outcome as text and counts. Call pushes what Make builds, and
 * Describe words the value lowest on the stack before it is freed. The stack hangs off the script
 * context, so LibTest::SetUp creates it before anything is pushed. Call empties the stack but
 * leaves a recorded error in place, so a test that continues after an error has to rebuild the
 * context.
 */
#include "lib_call_support.h"

#include <cstdio>
#include <cstring>

#include "script_handler_view.h"
#include "rzx_math.h"
#include "scr_context.h"
#include "scr_lib.h"
#include "scr_str.h"
#include "scr_val.h"

namespace libtest {

ScriptVar Make(const Arg& a) {
    switch (a.kind) {
        case Arg::kInt: return RZ_Script_Val_Int(a.i);
        case Arg::kFloat: return RZ_Script_Val_Float(a.f);
        case Arg::kBool: return RZ_Script_Val_Bool(a.b);
        case Arg::kInvalid: return RZ_Script_Val_Invalid();
        case Arg::kStr: {
            // The length counts UTF-16 units, not bytes, so a text with U+0000 inside keeps its
            // full length.
            ScriptStr* s = str_new(static_cast<RZ_Uint32>(a.s.size()), reinterpret_cast<const RZ_Ucs2*>(a.s.data()));
            return RZ_Script_Val_TakeString(&s);
        }
    }
    return RZ_Script_Val_Invalid();
}

std::string Describe(const ScriptVar& v) {
    switch (v.type) {
        case VAL_TYPE_INT: return "i:" + std::to_string(v.val.i);
        case VAL_TYPE_FLOAT: {
            float f = 0;
            std::memcpy(&f, &v.val.f, sizeof f);
            char buffer[64];
            // Takes the fewest digits that read back as the same float: 2.5 fails with one digit
            // and stops at two. Nine digits are enough for any finite float.
            for (int precision = 1; precision <= 9; ++precision) {
                std::snprintf(buffer, sizeof buffer, "%.*g", precision, f);
                if (std::strtof(buffer, nullptr) == f) break;
            }
            return std::string("f:") + buffer;
        }
        case VAL_TYPE_STR: {
            const ScriptStr* s = v.val.s;
            std::u16string text;
            if (s) text.assign(reinterpret_cast<const char16_t*>(str_chars(s)), str_length(s));
            return "s:" + bt::S(text);
        }
        case VAL_TYPE_BOOL: return v.val.b ? "b:true" : "b:false";
        case VAL_TYPE_INVALID: return "invalid";
        default: return "type " + std::to_string(v.type);
    }
}

Outcome Call(RZ_Uint16 library, RZ_Int32 index, const std::vector<Arg>& args) {
    for (const Arg& a : args) {
        ScriptVar v = Make(a);
        RZ_Script_EvalStack_Push(&v);
    }
    Outcome out;
    out.ok = RZ_ScriptLib_CallFunction(library, index, &out.yield);
    out.error = RZ_Script_GetError();
    ScriptEvalStack* stack = RZ_Script_Ctx_Get()->es;
    out.left = stack->size;
    out.value = "none";
    while (stack->size > 0) {
        ScriptVar v = RZ_Script_EvalStack_Pop();
        // The last value popped is the one reported: with 1 and 2 left untouched, left is 2 and
        // value is "i:1".
        if (stack->size == 0) {
            out.value = Describe(v);
            if (v.type == VAL_TYPE_FLOAT) out.floatBits = v.val.f;
        }
        RZ_Script_Val_Free(&v);
    }
    return out;
}

void LibTest::SetUp() {
    bt::BrowserTest::SetUp();
    ASSERT_TRUE(RZ_Script_EvalStack_Create());
    RZ_ScriptLib_InstallAll();
    RZ_Math_GetSeed();  // the generator's state exists from here on
    script_handler_clear();
    TakeBaseline();
}

void LibTest::TearDown() {
    script_handler_clear();
    // The switch outlives a test, so it is turned off even where the test never set it.
    script_handler_fail_sends(false);
    bt::BrowserLeakTest::TearDown();
}

}  // namespace libtest
