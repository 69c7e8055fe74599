// The phone's input skin in its first form: the display text is the value
// itself and activation puts the cursor at its end. The phone editor, the
// shortened display line and the full-value view replace it.
#include "rz_fbox_input.h"

namespace {

RZ_Status_t Nothing(RZ_FBox_InputSkin_t*) { return RZ_STAT_SUCCESS; }
RZ_Status_t NoContent(RZ_FBox_InputSkin_t*, RZ_GDI_DC*) { return RZ_STAT_SUCCESS; }

RZ_Status_t UpdateDisplayText(RZ_FBox_InputSkin_t* skin) {
    RZ_FBox_InputBox_t* box = RZ_FBox_InputSkin_BoxOf(skin);
    if (!box->editableString) return RZ_STAT_SUCCESS;
    if (skin->displayText) RZ_Object_Delete(skin->displayText);
    skin->displayText = RZ_FBox_EditableString_GetText(box->editableString, 0);
    if (!skin->displayText) return RZ_STAT_OUT_OF_MEMORY;
    if (skin->displayText->characterCount == 0) {
        RZ_Object_Delete(skin->displayText);
        skin->displayText = nullptr;
    }
    return RZ_STAT_SUCCESS;
}

}  // namespace

const RZ_FBox_InputSkin_Class_t RZ_FBox_UJXInputSkin_Class = {
    {{{{RZ_Class(&RZ_FBox_InputSkin_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_FBox_InputSkin_t),
      RZ_FBox_InputSkin_Construct,
      nullptr},
     RZ_FBox_InputSkin_Draw,
     RZ_FBox_InputSkin_GetSize},
    NoContent,
    Nothing,
    Nothing,
    Nothing,
    UpdateDisplayText,
    RZ_FBox_InputSkin_Activate,
    Nothing};

RZ_FBox_Skin_t* RZ_FBox_UJXInputSkin_New(RZ_FBox_FormBox_t* box) {
    return static_cast<RZ_FBox_Skin_t*>(RZ_Object_New(&RZ_FBox_UJXInputSkin_Class, box));
}
