// Select boxes with their option boxes and option groups, and the select
// skin, which can outlive its box (the phone's select list calls it back
// later) and so lives in a reference-counted holder.
#pragma once

#include "rz_adt_vector.h"
#include "rz_fbox_button.h"
#include "rz_fbox_checkbox.h"
#include "rz_shared.h"

struct RZ_FBox_SelectBox_t {
    RZ_FBox_FormBox_t super;
    RZ_Text_Abstract_t* name;             // owned; may be null
    RZ_Text_Abstract_t* title;            // owned; may be null
    RZ_ADT_ResizableVector_t* children;   // option and group boxes in order (one pointer each); owned with them
    const void* appServices;              // not owned
    RZ_Uint8 multiple;
};
extern const RZ_FBox_FormBox_Class_t RZ_FBox_SelectBox_Class;

struct RZ_FBox_OptionBox_t {
    RZ_FBox_CheckBox_t super;
    RZ_Text_Abstract_t* text;  // owned
};
extern const RZ_FBox_FormBox_Class_t RZ_FBox_OptionBox_Class;

struct RZ_FBox_OptGrpBox_t {
    RZ_FBox_FormBox_t super;
    RZ_Text_Abstract_t* label;            // owned; may be null
    RZ_ADT_ResizableVector_t* children;   // null until the first child; owned with them
};
extern const RZ_FBox_FormBox_Class_t RZ_FBox_OptGrpBox_Class;

RZ_FBox_SelectBox_t* RZ_FBox_SelectBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                           RZ_DOM_Node_t* id, RZ_FBox_FormLiaison_t* liaison,
                                           const void* appServices, RZ_Uint8 multiple, RZ_Text_Abstract_t* name,
                                           RZ_Text_Abstract_t* title);
RZ_FBox_OptionBox_t* RZ_FBox_OptionBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                           RZ_DOM_Node_t* id, RZ_FBox_FormLiaison_t* liaison,
                                           RZ_Text_Abstract_t* text);
RZ_FBox_OptGrpBox_t* RZ_FBox_OptGrpBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                           RZ_DOM_Node_t* id, RZ_FBox_FormLiaison_t* liaison,
                                           RZ_Text_Abstract_t* label);

// ---- Select skin ----

struct RZ_FBox_SelectSkin_t {
    RZ_FBox_Skin_t super;
    RZ_Object_Shared_t* sharingObject;  // owns the skin; not owned by it
    RZ_Uint8 attached;                  // 1 while a live select box has it
};
struct RZ_FBox_SelectSkin_Class_t {
    RZ_FBox_Skin_Class_t skin;
    RZ_Status_t (*activate)(RZ_FBox_SelectSkin_t* skin);
    RZ_Status_t (*addOption)(RZ_FBox_SelectSkin_t* skin, RZ_FBox_OptionBox_t* option, RZ_LMgr_Box_t** styleBox);
    RZ_Status_t (*addOptGrp)(RZ_FBox_SelectSkin_t* skin, RZ_FBox_OptGrpBox_t* group);
    RZ_Status_t (*showFullValue)(RZ_FBox_SelectSkin_t* skin);
    RZ_Status_t (*updateValue)(RZ_FBox_SelectSkin_t* skin);
    void* last;  // empty, never called
};
extern const RZ_FBox_SelectSkin_Class_t RZ_FBox_SelectSkin_Class;
inline const RZ_FBox_SelectSkin_Class_t* RZ_FBox_SelectSkin_ClassOf(const void* skin) {
    return RZ_ClassOf<RZ_FBox_SelectSkin_Class_t>(skin);
}
RZ_Status_t RZ_FBox_SelectSkin_Reserve(RZ_FBox_SelectSkin_t* skin);
// True when the skin went with the last reference.
RZ_Bool RZ_FBox_SelectSkin_Release(RZ_FBox_SelectSkin_t* skin);
