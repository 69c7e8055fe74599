#include "FormBoxClass.h"

namespace {

RZ_Status_t Nothing(RZ_FBox_FormBox_t*) { return RZ_STAT_SUCCESS; }

}  // namespace

const RZ_FBox_FormBox_Class_t RZ_FBox_FormBox_Class = {
    {{{{RZ_Class(&RZ_LMgr_ActiveBox_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_FBox_FormBox_t),
      RZ_LMgr_ActiveBox_Construct,
      nullptr},
     RZ_LMgr_Box_DefaultSplit,
     RZ_LMgr_Box_DefaultResize,
     RZ_LMgr_Box_DefaultGetMinimumContentSize,
     RZ_LMgr_Box_DefaultHasFixedContentSize,
     RZ_LMgr_Box_DefaultConstrain,
     RZ_LMgr_Box_Draw,
     RZ_LMgr_Box_Render,
     RZ_LMgr_Box_DefaultGetBaseline,
     RZ_LMgr_Box_DefaultShift,
     RZ_LMgr_Box_DefaultClone},
    Nothing,
    Nothing,
    Nothing};

RZ_FBox_FormBox_t* RZ_FBox_FormBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler) {
    return static_cast<RZ_FBox_FormBox_t*>(RZ_Object_New(&RZ_FBox_FormBox_Class, capacity, eventHandler));
}
