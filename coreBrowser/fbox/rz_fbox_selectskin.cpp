// The select skin: abstract, reference-counted through a shared holder that
// owns it, with the flag that tells whether its select box still exists.
//
// The select box takes the first reference when it makes its skin and
// drops it when it goes; the select list's completion callback holds a
// second one while it applies a choice, which may rebuild the page.
#include "rz_fbox_select.h"

const RZ_FBox_SelectSkin_Class_t RZ_FBox_SelectSkin_Class = {
    {{{{RZ_Class(&RZ_FBox_ButtonBoxSkin_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_FBox_SelectSkin_t),
      RZ_FBox_SelectSkin_Construct,
      RZ_FBox_SelectSkin_Destruct},
     nullptr,
     nullptr},
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

RZ_Status_t RZ_FBox_SelectSkin_Construct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_FBox_Skin_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    auto* skin = reinterpret_cast<RZ_FBox_SelectSkin_t*>(object);
    skin->attached = 0;
    skin->sharingObject = RZ_Object_Shared_New(object);
    return skin->sharingObject ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

// The holder is on its way out when it deletes the skin. A skin that goes
// otherwise (its construction failed further down) takes its holder along.
void RZ_FBox_SelectSkin_Destruct(RZ_Object_t* object) {
    auto* skin = reinterpret_cast<RZ_FBox_SelectSkin_t*>(object);
    RZ_Object_Shared_t* holder = skin->sharingObject;
    skin->sharingObject = nullptr;
    if (!holder || holder->deleteAllowed || holder->sharedObject != object) return;
    holder->sharedObject = nullptr;
    RZ_Object_Delete(holder);
}

RZ_Status_t RZ_FBox_SelectSkin_Reserve(RZ_FBox_SelectSkin_t* skin) {
    return RZ_Object_Shared_Reserve(skin->sharingObject);
}

RZ_Bool RZ_FBox_SelectSkin_Release(RZ_FBox_SelectSkin_t* skin) { return RZ_Object_Shared_Release(skin->sharingObject); }
