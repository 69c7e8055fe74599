/*
 * Makes access keys that reuse the base class's construction and instance size but bring their own
 * two key tests.
 */
#include "WmlAccessKey.h"

namespace {

RZ_Bool IsValidKey(RZ_LMgr_AccessKey_t*, RZ_Ucs2 c) { return (c >= '0' && c <= '9') || c == '*' || c == '#'; }

RZ_Bool IsActiveKey(RZ_LMgr_AccessKey_t*, RZ_Uint8 key) { return key >= '0' && key <= '9'; }

}  // namespace

// The base struct's size is enough because this class adds no fields.
const RZ_LMgr_AccessKey_Class_t RZ_Wml1x_AccessKey_Class = {
    {{{RZ_Class(&RZ_LMgr_AccessKey_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_LMgr_AccessKey_t),
     RZ_LMgr_AccessKey_Construct,
     nullptr},
    IsValidKey,
    IsActiveKey};

RZ_LMgr_AccessKey_t* RZ_Wml1x_AccessKey_New() {
    return static_cast<RZ_LMgr_AccessKey_t*>(RZ_Object_New(&RZ_Wml1x_AccessKey_Class));
}
