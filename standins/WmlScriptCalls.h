// Stand-in for the WMLScript interpreter's entry that the browser
// application calls (the WMLScript interpreter comes later): handing a
// library call its result, which it records.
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

// ---- Test view ----
std::vector<RZ_Script_LibResult_t>& script_standin_results();
