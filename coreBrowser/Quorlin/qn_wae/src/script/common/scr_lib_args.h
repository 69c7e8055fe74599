// What the library functions share: their arguments popped from the
// evaluation stack, the conversions they apply to them and the pushing of
// their one result.
#pragma once

#include "scr_types.h"

// The arguments of one call, popped at construction (the last argument is on
// top of the stack): v[0] is the first argument. What is still held is freed
// at destruction.
class ScriptLibArgs {
public:
    explicit ScriptLibArgs(int count);
    ~ScriptLibArgs();
    ScriptLibArgs(const ScriptLibArgs&) = delete;
    ScriptLibArgs& operator=(const ScriptLibArgs&) = delete;

    ScriptVar& operator[](int i) { return values_[i]; }
    bool AnyInvalid() const;

private:
    static constexpr int kMax = 4;
    ScriptVar values_[kMax];
    int count_;
};

// Push one result and give the function's success flag.
bool RZ_ScriptLib_Push(ScriptVar value);  // true
bool RZ_ScriptLib_PushInvalid();          // true
// Takes the string over; null (an allocation failed, error 9 recorded)
// pushes invalid and gives false.
bool RZ_ScriptLib_PushString(ScriptStr* s);
// A terminated text as a string value; the text stays the caller's.
bool RZ_ScriptLib_PushUcs2(const RZ_Ucs2* text);

// A number argument: the integer conversion first, the float conversion
// second. False when neither succeeds.
bool RZ_ScriptLib_ToNumber(const ScriptVar& v, bool* isInt, RZ_Int32* i, float* f);
// An index argument: the integer conversion, else the float conversion
// truncated toward zero (clamped to the integer range).
bool RZ_ScriptLib_ToIndex(const ScriptVar& v, RZ_Int32* out);
// A float truncated toward zero; false outside the integer range.
bool RZ_ScriptLib_TruncFloat(float f, RZ_Int32* out);
// The white space trimmed from text arguments: 9 to 13 and 32.
inline bool RZ_ScriptLib_IsSpace(RZ_Ucs2 c) { return (c >= 9 && c <= 13) || c == 32; }

// The smallest relative URL of target seen from base: target whole when the
// schemes or authorities differ or one of them lacks either; otherwise the
// relative path with target's query and fragment. A new text, or null (for
// a target that does not parse, or without memory: then error 9).
RZ_Ucs2* RZ_ScriptLib_SmallestRelative(const RZ_Ucs2* base, const RZ_Ucs2* target);
