// Stand-in for the option selection of the WML user agent (the WML selects
// come later): picking an option changes nothing, and no option has an
// onpick task.
#pragma once

#include "rz_status.h"
#include "rz_types.h"

struct RZ_Wml_Interp_t;
struct RZ_Wml_Element_t;

// 1.
RZ_Status_t RZ_Wml_PickOption(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* option);
// 0: with `execute` false "has no onpick task", with it true "nothing started".
RZ_Status_t RZ_Wml_OptionOnPick(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* option, RZ_Bool execute);
