/*
 * Both calls ignore their arguments, null included, and report success.
 */
#include "WmlBindings.h"

RZ_Status_t RZ_Wml_BindElements(RZ_Wml_Interp_t*, const RZ_Wml_Element_t*) { return RZ_STAT_SUCCESS; }

RZ_Status_t RZ_Wml_InitSelects(RZ_Wml_Interp_t*) { return RZ_STAT_SUCCESS; }
