// Stand-in for the phone's access key of the WML runtime (which comes later):
// "0" to "9", "*" and "#" may be keys, only the digits fire.
#pragma once

#include "rz_lmgr_visitor.h"

extern const RZ_LMgr_AccessKey_Class_t RZ_Wml1x_AccessKey_Class;

// A new access key of the phone's kind; null when out of memory.
RZ_LMgr_AccessKey_t* RZ_Wml1x_AccessKey_New();
