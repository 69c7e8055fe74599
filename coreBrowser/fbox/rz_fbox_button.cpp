// Buttons and image buttons, and the button skin that the input and select
// skins build on.
#include "rz_fbox_button.h"

const RZ_FBox_ButtonBoxSkin_Class_t RZ_FBox_ButtonBoxSkin_Class = {
    {{{{RZ_Class(&RZ_FBox_Skin_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_FBox_Skin_t),
      RZ_FBox_Skin_Construct,
      nullptr},
     nullptr,
     nullptr},
    nullptr,
    nullptr,
};
