// Stand-in for the WML variable binding of inputs and selects and the
// initial selection of a card's selects (the WML forms come later): both
// leave the variables as they are and answer 1.
#pragma once

#include "rz_status.h"

struct RZ_Wml_Interp_t;
struct RZ_Wml_Element_t;

RZ_Status_t RZ_Wml_BindElements(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* container);
RZ_Status_t RZ_Wml_InitSelects(RZ_Wml_Interp_t* interp);
