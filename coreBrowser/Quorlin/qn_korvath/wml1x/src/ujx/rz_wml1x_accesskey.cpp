// The WML access key: an accesskey attribute may name a digit, the star or
// the hash key; only the digits fire.
#include "rz_wml1x_eventhandler.h"

RZ_Bool RZ_Wml1x_AccessKey_IsValidKey(RZ_LMgr_AccessKey_t*, RZ_Ucs2 c) {
    return (c >= '0' && c <= '9') || c == '*' || c == '#';
}

RZ_Bool RZ_Wml1x_AccessKey_CanFire(RZ_LMgr_AccessKey_t*, RZ_Uint8 c) { return c >= '0' && c <= '9'; }

const RZ_LMgr_AccessKey_Class_t RZ_Wml1x_AccessKey_Class = {
    {{{RZ_Class(&RZ_LMgr_AccessKey_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_LMgr_AccessKey_t),
     RZ_LMgr_AccessKey_Construct,
     nullptr},
    RZ_Wml1x_AccessKey_IsValidKey,
    RZ_Wml1x_AccessKey_CanFire};

RZ_LMgr_AccessKey_t* RZ_Wml1x_AccessKey_New() {
    return static_cast<RZ_LMgr_AccessKey_t*>(RZ_Object_New(&RZ_Wml1x_AccessKey_Class));
}
