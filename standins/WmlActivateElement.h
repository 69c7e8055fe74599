// Stand-in for the WML user agent's element activation (the WML user agent
// comes later): the WML 1.x page handler stands for its own interpreter,
// and an activation asked of it is only recorded.
#pragma once

#include <vector>

#include "rz_status.h"
#include "rz_types.h"

// The WML interpreter of a WML 1.x content handler: the handler itself.
void* RZ_Wml1x_GetInterpreter(void* handler);
// Activates element `number` of the interpreter's card; recorded, 1.
RZ_Status_t RZ_Wml_ActivateElement(void* interpreter, RZ_Int32 number, void* context);
// The numbers asked for, in order; cleared by the test.
std::vector<RZ_Int32>& RZ_Wml_ActivatedElements();
