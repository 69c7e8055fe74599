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

// Construction arguments after the form box's: button type, value text (the
// box's once it is made; null: "Submit", "Reset" or a blank by type),
// application services.
RZ_Status_t RZ_FBox_ButtonBox_Construct(RZ_Object_t* object, va_list* args);
void RZ_FBox_ButtonBox_Destruct(RZ_Object_t* object);
// After the form box's: label text (null: an empty one), application
// services, image (not owned).
RZ_Status_t RZ_FBox_ImageButtonBox_Construct(RZ_Object_t* object, va_list* args);
void RZ_FBox_ImageButtonBox_Destruct(RZ_Object_t* object);
RZ_FBox_Skin_t* RZ_FBox_ButtonBox_CreateSkin(RZ_FBox_FormBox_t* box);
RZ_FBox_Interactor_t* RZ_FBox_ButtonBox_CreateInteractor(RZ_FBox_FormBox_t* box);
RZ_FBox_Skin_t* RZ_FBox_ImageButtonBox_CreateSkin(RZ_FBox_FormBox_t* box);
RZ_FBox_Interactor_t* RZ_FBox_ImageButtonBox_CreateInteractor(RZ_FBox_FormBox_t* box);
RZ_Int16 RZ_FBox_ButtonBox_GetBaseline(RZ_LMgr_Box_t* box);
RZ_Int16 RZ_FBox_ImageButtonBox_GetBaseline(RZ_LMgr_Box_t* box);
// The skin draws, then the image's animation is started.
RZ_Status_t RZ_FBox_ImageButtonBox_Draw(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, RZ_Bool hasFocus);
RZ_Image_AbstractImage_t* RZ_FBox_ImageButtonBox_GetImage(RZ_LMgr_AnimatedImageAggregate_t* aggregate);
RZ_Uint8 RZ_FBox_ButtonBox_ProcessEvent(RZ_Object_t* listener, RZ_Evt_Event_t* event);
RZ_Uint8 RZ_FBox_ImageButtonBox_ProcessEvent(RZ_Object_t* listener, RZ_Evt_Event_t* event);

// The skins' operations.
RZ_FBox_Skin_t* RZ_FBox_UJXButtonBoxSkin_New(RZ_FBox_FormBox_t* box);
RZ_FBox_Skin_t* RZ_FBox_UJXImageButtonBoxSkin_New(RZ_FBox_FormBox_t* box);
RZ_Status_t RZ_FBox_ButtonBoxSkin_Draw(RZ_FBox_Skin_t* skin, RZ_FBox_FormBox_t* box, RZ_GDI_DC* dc, RZ_Bool hasFocus);
RZ_Status_t RZ_FBox_ButtonBoxSkin_GetSize(RZ_FBox_Skin_t* skin, RZ_FBox_FormBox_t* box, RZ_LMgr_Size_t* size);
RZ_Status_t RZ_FBox_ButtonBoxSkin_DrawContent(RZ_FBox_Skin_t* skin, RZ_FBox_FormBox_t* box, RZ_GDI_DC* dc);
RZ_Status_t RZ_FBox_UJXButtonBoxSkin_DrawContent(RZ_FBox_Skin_t* skin, RZ_FBox_FormBox_t* box, RZ_GDI_DC* dc);
RZ_Status_t RZ_FBox_UJXButtonBoxSkin_ShowFullValue(RZ_FBox_Skin_t* skin);
RZ_Word RZ_FBox_UJXButtonBoxSkin_ShowTextCallback(RZ_Word a1, RZ_Word a2, RZ_Word a3, RZ_Word a4);
RZ_Status_t RZ_FBox_ImageButtonBoxSkin_Draw(RZ_FBox_Skin_t* skin, RZ_FBox_FormBox_t* box, RZ_GDI_DC* dc,
                                            RZ_Bool hasFocus);
RZ_Status_t RZ_FBox_ImageButtonBoxSkin_GetSize(RZ_FBox_Skin_t* skin, RZ_FBox_FormBox_t* box, RZ_LMgr_Size_t* size);
RZ_Status_t RZ_FBox_ImageButtonBoxSkin_DrawContent(RZ_FBox_Skin_t* skin, RZ_FBox_FormBox_t* box, RZ_GDI_DC* dc);
RZ_Status_t RZ_FBox_UJXImageButtonBoxSkin_DrawContent(RZ_FBox_Skin_t* skin, RZ_FBox_FormBox_t* box, RZ_GDI_DC* dc);
// The label at the origin, shortened with "..." to the room (at most 254).
RZ_Status_t RZ_FBox_UJXImageButtonBoxSkin_DrawLabel(RZ_GDI_DC* dc, const RZ_GDI_Point_t* origin,
                                                    RZ_Text_Abstract_t* text, RZ_Int16 room);
RZ_Status_t RZ_FBox_UJXImageButtonBoxSkin_ShowFullValue(RZ_FBox_Skin_t* skin);
RZ_Word RZ_FBox_UJXImageButtonBoxSkin_ShowTextCallback(RZ_Word a1, RZ_Word a2, RZ_Word a3, RZ_Word a4);
