// Check boxes and radio buttons: their checked state is the form
// liaison's; the phone draws them as built-in bitmaps.
#pragma once

#include "rz_fbox_formbox.h"

// No fields beyond the form box's.
struct RZ_FBox_CheckBox_t {
    RZ_FBox_FormBox_t super;
};
extern const RZ_FBox_FormBox_Class_t RZ_FBox_CheckBox_Class;
extern const RZ_FBox_FormBox_Class_t RZ_FBox_RadioBox_Class;

RZ_FBox_CheckBox_t* RZ_FBox_CheckBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                         RZ_DOM_Node_t* id, RZ_FBox_FormLiaison_t* liaison);
RZ_FBox_CheckBox_t* RZ_FBox_RadioBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                         RZ_DOM_Node_t* id, RZ_FBox_FormLiaison_t* liaison);
RZ_Status_t RZ_FBox_CheckBox_Construct(RZ_Object_t* object, va_list* args);
// The liaison's getBoolValue; 0 when it gives nothing (also for option boxes).
RZ_Uint8 RZ_FBox_CheckBox_GetState(void* box);
// The check box's event operation (option boxes pass on to it).
RZ_Uint8 RZ_FBox_CheckBox_ProcessEvent(RZ_Object_t* listener, RZ_Evt_Event_t* event);

// The check box skin (abstract) and the phone's, which draws the form
// image of the box's focus and state.
extern const RZ_FBox_Skin_Class_t RZ_FBox_CheckBoxSkin_Class;
extern const RZ_FBox_Skin_Class_t RZ_FBox_UJXCheckBoxSkin_Class;
RZ_FBox_Skin_t* RZ_FBox_UJXCheckBoxSkin_New(RZ_FBox_FormBox_t* box);
RZ_Status_t RZ_FBox_UJXCheckBoxSkin_Draw(RZ_FBox_Skin_t* skin, RZ_FBox_FormBox_t* box, RZ_GDI_DC* dc, RZ_Bool hasFocus);
RZ_Status_t RZ_FBox_UJXCheckBoxSkin_GetSize(RZ_FBox_Skin_t* skin, RZ_FBox_FormBox_t* box, RZ_LMgr_Size_t* size);
