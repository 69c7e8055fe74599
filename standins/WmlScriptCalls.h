// Stand-in for the two entries of the WML runtime that the browser
// application and its WTA interface call (the WML user agent and the
// WMLScript interpreter come later): setting a WML variable and handing a
// WMLScript library call its result. Both record what they were given.
#pragma once

#include <string>
#include <vector>

#include "rz_status.h"
#include "rz_types.h"

// A library call's result: kind 0 integer, 1 string (none here: no text),
// 4 invalid.
struct RZ_Script_LibResult_t {
    RZ_Int32 value;
    RZ_Uint8 kind;
};
constexpr RZ_Uint8 RZ_SCRIPT_RESULT_INTEGER = 0;
constexpr RZ_Uint8 RZ_SCRIPT_RESULT_STRING = 1;
constexpr RZ_Uint8 RZ_SCRIPT_RESULT_INVALID = 4;

// Takes the record over (frees it); 1.
RZ_Status_t RZ_Script_libCallResp(RZ_Script_LibResult_t* result);
// Sets the variable in the interpreter's current context; 1, 16 without an
// interpreter or name. Name and value stay the caller's.
RZ_Status_t RZ_Wml_SetVar(void* interpreter, const RZ_Ucs2* name, const RZ_Ucs2* value);

// ---- Test view ----
struct WmlVarSet {
    void* interpreter;
    std::u16string name, value;
};
std::vector<WmlVarSet>& wml_standin_vars_set();
std::vector<RZ_Script_LibResult_t>& script_standin_results();
