#include "WmlSelectStep.h"

#include "rz_lmgr_container.h"

RZ_Status_t RZ_Wml1x_CompleteSelect(RZ_Wml1x_ContentHandler_t*, RZ_Int16, RZ_LMgr_Box_t* placeholder,
                                    RZ_LMgr_Box_t** removalMark, RZ_Bool* multiple, RZ_Int32* tabIndex) {
    if (multiple) *multiple = false;
    if (tabIndex) *tabIndex = 0;
    if (RZ_LMgr_Box_IsA(placeholder, &RZ_LMgr_ContainerBox_Class)) {
        auto* container = reinterpret_cast<RZ_LMgr_ContainerBox_t*>(placeholder);
        for (RZ_Uint16 n = RZ_LMgr_ContainerBox_GetChildCount(container); n > 0; --n)
            RZ_Object_Delete(RZ_LMgr_ContainerBox_GetChild(container, static_cast<RZ_Uint16>(n - 1)));
    }
    if (removalMark) *removalMark = placeholder;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wml1x_CompleteLooseOption(RZ_Wml1x_ContentHandler_t*, RZ_Int16, RZ_LMgr_Box_t*, RZ_Bool, RZ_Int32) {
    return 0;
}

RZ_Status_t RZ_Wml1x_CompleteLooseOptGroup(RZ_Wml1x_ContentHandler_t*, RZ_Int16, RZ_LMgr_Box_t*) { return 0; }
