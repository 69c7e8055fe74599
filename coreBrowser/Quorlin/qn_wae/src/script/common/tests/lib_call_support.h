// Calling a standard library function as the interpreter does: the
// arguments pushed on a fresh evaluation stack, the call through the
// library table, the one value it leaves popped and described as text.
#pragma once

#include <string>
#include <vector>

#include "browser_test_support.h"
#include "scr_types.h"

namespace libtest {

// An argument value, described for the tables.
struct Arg {
    enum Kind { kInt, kFloat, kStr, kBool, kInvalid } kind;
    RZ_Int32 i = 0;
    float f = 0;
    std::u16string s;  // kStr
    bool b = false;
};
inline Arg I(RZ_Int32 v) { return {Arg::kInt, v}; }
inline Arg F(float v) { return {Arg::kFloat, 0, v}; }
inline Arg S(const std::string& utf8) { return {Arg::kStr, 0, 0, bt::U(utf8)}; }
inline Arg S16(const std::u16string& s) { return {Arg::kStr, 0, 0, s}; }
inline Arg B(bool v) { return {Arg::kBool, 0, 0, {}, v}; }
inline Arg Inv() { return {Arg::kInvalid}; }

// A value as text: "i:3", "f:1.5" (shortest form that reads back), "s:abc"
// (UTF-8), "b:true", "invalid"; "none" when nothing was left.
std::string Describe(const ScriptVar& v);
ScriptVar Make(const Arg& a);

struct Outcome {
    bool ok = false;          // the function's success flag
    RZ_Int32 yield = 0;       // the entry's yield flag as reported
    std::string value;        // what it left ("none": nothing)
    int left = 0;             // values left on the stack
    RZ_Uint8 error = 0;       // the interpreter error afterwards
    RZ_Uint32 floatBits = 0;  // the bits of a float result
};

// Pushes the arguments (first argument first), calls, pops everything left.
Outcome Call(RZ_Uint16 library, RZ_Int32 index, const std::vector<Arg>& args);

// A fresh browser with the evaluation stack and the library tables in place
// before the leak baseline is taken.
class LibTest : public bt::BrowserLeakTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace libtest
