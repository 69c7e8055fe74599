// Buttons and image buttons, and the button skin that the input and select
// skins build on.
#pragma once

#include "rz_fbox_formbox.h"
#include "rz_lmgr_image.h"

struct RZ_Image_AbstractImage_t;

struct RZ_FBox_ButtonBox_t {
    RZ_FBox_FormBox_t super;
    RZ_Uint32 buttonType;        // 1 submit, 2 reset, 3 plain button
    RZ_Text_Abstract_t* value;   // the label; owned; never null after construction
    const void* appServices;     // the document root's application services; not owned
};
extern const RZ_FBox_FormBox_Class_t RZ_FBox_ButtonBox_Class;

struct RZ_FBox_ImageButtonBox_t {
    RZ_FBox_FormBox_t super;
    RZ_LMgr_AnimatedImageAggregate_t aggregate;  // animates the image
    RZ_Text_Abstract_t* label;                   // drawn beside a placeholder; owned; empty when none given
    const void* appServices;                     // not owned
    RZ_Image_AbstractImage_t* image;             // not owned; may be null
};
extern const RZ_FBox_FormBox_Class_t RZ_FBox_ImageButtonBox_Class;

RZ_FBox_ButtonBox_t* RZ_FBox_ButtonBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                           RZ_DOM_Node_t* id, RZ_FBox_FormLiaison_t* liaison,
                                           RZ_Uint32 buttonType, RZ_Text_Abstract_t* value,
                                           const void* appServices);
RZ_FBox_ImageButtonBox_t* RZ_FBox_ImageButtonBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                                     RZ_DOM_Node_t* id, RZ_FBox_FormLiaison_t* liaison,
                                                     RZ_Text_Abstract_t* label, const void* appServices,
                                                     RZ_Image_AbstractImage_t* image);

// The button skin's record: the skin's two slots, then drawContent and
// showFullValue. The input skin and the select skin derive from it with
// slots of their own after draw and getSize.
struct RZ_FBox_ButtonBoxSkin_Class_t {
    RZ_FBox_Skin_Class_t skin;
    RZ_Status_t (*drawContent)(RZ_FBox_Skin_t* skin, RZ_FBox_FormBox_t* box, RZ_GDI_DC* dc);
    RZ_Status_t (*showFullValue)(RZ_FBox_Skin_t* skin);
};
extern const RZ_FBox_ButtonBoxSkin_Class_t RZ_FBox_ButtonBoxSkin_Class;
extern const RZ_FBox_ButtonBoxSkin_Class_t RZ_FBox_UJXButtonBoxSkin_Class;
extern const RZ_FBox_ButtonBoxSkin_Class_t RZ_FBox_ImageButtonBoxSkin_Class;
extern const RZ_FBox_ButtonBoxSkin_Class_t RZ_FBox_UJXImageButtonBoxSkin_Class;
