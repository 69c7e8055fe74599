#include "WmlOptionPick.h"

RZ_Status_t RZ_Wml_PickOption(RZ_Wml_Interp_t*, const RZ_Wml_Element_t*) { return RZ_STAT_SUCCESS; }

RZ_Status_t RZ_Wml_OptionOnPick(RZ_Wml_Interp_t*, const RZ_Wml_Element_t*, RZ_Bool) { return 0; }
