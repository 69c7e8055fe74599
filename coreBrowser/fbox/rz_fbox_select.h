// Select boxes with their option boxes and option groups, and the select
// skin, which can outlive its box (the phone's select list calls it back
// later) and so lives in a reference-counted holder.
#pragma once

#include "rz_adt_vector.h"
#include "rz_fbox_button.h"
#include "rz_fbox_checkbox.h"
#include "rz_fbox_selectlist.h"
#include "rz_shared.h"

struct RZ_Image_AbstractImage_t;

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

// The boxes take the event handler and the texts when they are made; when
// one cannot be made (none is returned) the caller still has them.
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

// Appending children. The select box's: RZ_STAT_FAILURE when its vector
// cannot grow; a status of the skin's other than success takes the child out
// again (the caller keeps it). A box the skin hands back for styling comes
// in *styleBox (the phone's skin hands none back).
RZ_Status_t RZ_FBox_SelectBox_AddOption(RZ_FBox_SelectBox_t* select, RZ_FBox_OptionBox_t* option,
                                        RZ_LMgr_Box_t** styleBox);
RZ_Status_t RZ_FBox_SelectBox_AddOptGrp(RZ_FBox_SelectBox_t* select, RZ_FBox_OptGrpBox_t* group);
// A group makes its vector on the first child (10 when it cannot, or cannot
// grow), then answers its skin's status.
RZ_Status_t RZ_FBox_OptGrpBox_AddOption(RZ_FBox_OptGrpBox_t* group, RZ_FBox_OptionBox_t* option);
RZ_Status_t RZ_FBox_OptGrpBox_AddOptGrp(RZ_FBox_OptGrpBox_t* group, RZ_FBox_OptGrpBox_t* child);
// The number of children (0 for a group without a vector).
RZ_Uint16 RZ_FBox_OptGrpBox_GetChildCount(RZ_FBox_OptGrpBox_t* group);
RZ_Uint16 RZ_FBox_SelectBox_GetChildCount(RZ_FBox_SelectBox_t* select);
// Child i of a children vector (null past its end or in an empty slot).
RZ_FBox_FormBox_t* RZ_FBox_SelectBox_ChildOf(RZ_ADT_ResizableVector_t* children, RZ_Uint16 index);

// Options: the liaison's isMultiple, isInitiallySelected and toggleBoolValue
// for the option's control; its state is RZ_FBox_CheckBox_GetState.
RZ_Uint8 RZ_FBox_OptionBox_IsMultiple(RZ_FBox_OptionBox_t* option);
RZ_Uint8 RZ_FBox_OptionBox_IsInitiallySelected(RZ_FBox_OptionBox_t* option);
RZ_Status_t RZ_FBox_OptionBox_Toggle(RZ_FBox_OptionBox_t* option);

// Widths in the font the caller set in the device context.
RZ_Status_t RZ_FBox_OptionBox_GetTextWidth(RZ_FBox_OptionBox_t* option, RZ_GDI_DC* dc, RZ_Int16* width);
// The widest option of the group, nested groups included; 0 when empty.
RZ_Status_t RZ_FBox_OptGrpBox_GetTextWidth(RZ_FBox_OptGrpBox_t* group, RZ_GDI_DC* dc, RZ_Int16* width);
// The width the box's value can need, in the box's font: the widest child of
// a single-choice select, the top-level children side by side with ", "
// between them in a multiple-choice one.
RZ_Status_t RZ_FBox_SelectBox_GetTextWidth(RZ_FBox_SelectBox_t* select, RZ_Int16* width);

RZ_Int16 RZ_FBox_SelectBox_GetBaseline(RZ_LMgr_Box_t* box);
// The event-listener operations of select boxes and option boxes.
RZ_Uint8 RZ_FBox_SelectBox_ProcessEvent(RZ_Object_t* listener, RZ_Evt_Event_t* event);
RZ_Uint8 RZ_FBox_OptionBox_ProcessEvent(RZ_Object_t* listener, RZ_Evt_Event_t* event);
// Opens the phone's select list unless the document is loading; success.
RZ_Status_t RZ_FBox_SelectBox_OpenList(RZ_FBox_SelectBox_t* select);
// Back to the selection the page declares, then the skin's updateValue.
RZ_Status_t RZ_FBox_SelectBox_Reset(RZ_FBox_FormBox_t* box);

RZ_FBox_Skin_t* RZ_FBox_SelectBox_CreateSkin(RZ_FBox_FormBox_t* box);
RZ_FBox_Interactor_t* RZ_FBox_SelectBox_CreateInteractor(RZ_FBox_FormBox_t* box);

// ---- Skins of options and groups: they never draw ----

struct RZ_FBox_OptionBoxSkin_Class_t {
    RZ_FBox_Skin_Class_t skin;
    void* reserved1;
    void* reserved2;
};
extern const RZ_FBox_OptionBoxSkin_Class_t RZ_FBox_OptionBoxSkin_Class;
extern const RZ_FBox_OptionBoxSkin_Class_t RZ_FBox_UJXOptionBoxSkin_Class;
RZ_FBox_Skin_t* RZ_FBox_UJXOptionBoxSkin_New(RZ_FBox_FormBox_t* box);

struct RZ_FBox_OptGrpSkin_Class_t {
    RZ_FBox_Skin_Class_t skin;
    RZ_Status_t (*addOption)(RZ_FBox_Skin_t* skin, RZ_FBox_OptionBox_t* option);
    RZ_Status_t (*addOptGrp)(RZ_FBox_Skin_t* skin, RZ_FBox_OptGrpBox_t* group);
};
extern const RZ_FBox_OptGrpSkin_Class_t RZ_FBox_OptGrpSkin_Class;
extern const RZ_FBox_OptGrpSkin_Class_t RZ_FBox_UJXOptGrpSkin_Class;
RZ_FBox_Skin_t* RZ_FBox_UJXOptGrpSkin_New(RZ_FBox_FormBox_t* box);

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

// Construction argument: the select box. A holder with no reference yet.
RZ_Status_t RZ_FBox_SelectSkin_Construct(RZ_Object_t* object, va_list* args);
void RZ_FBox_SelectSkin_Destruct(RZ_Object_t* object);

// ---- The phone's select skin ----
// Draws the closed box (value, separator, arrow), sizes it, keeps the value
// text and the part of it that fits, shows the whole value on '#' and opens
// the phone's select list on activation.

struct RZ_FBox_UJXSelectSkin_t {
    RZ_FBox_SelectSkin_t super;
    RZ_Text_Abstract_t* displayText;  // what the closed box shows; owned; null until built
    RZ_Text_Abstract_t* value;        // the selected options' texts; owned; empty until built
};
extern const RZ_FBox_SelectSkin_Class_t RZ_FBox_UJXSelectSkin_Class;

RZ_FBox_Skin_t* RZ_FBox_UJXSelectSkin_New(RZ_FBox_FormBox_t* box);
RZ_Status_t RZ_FBox_UJXSelectSkin_Construct(RZ_Object_t* object, va_list* args);
void RZ_FBox_UJXSelectSkin_Destruct(RZ_Object_t* object);

// The arrow area's width for an inner height: 8 up to 8, the height up to
// 19, then 19; the arrow's offset from the separator: 2, 3, 4 in the same
// ranges.
RZ_Int16 RZ_FBox_UJXSelectSkin_ArrowAreaWidth(RZ_Int16 innerHeight);
RZ_Int16 RZ_FBox_UJXSelectSkin_ArrowOffset(RZ_Int16 innerHeight);
// The arrow for an inner height: 5 x 5 below 12, 7 x 7 up to 18, else 13 x 13.
RZ_Image_AbstractImage_t* RZ_FBox_UJXSelectSkin_ArrowImage(RZ_Int16 innerHeight);

RZ_Status_t RZ_FBox_UJXSelectSkin_Draw(RZ_FBox_Skin_t* skin, RZ_FBox_FormBox_t* box, RZ_GDI_DC* dc,
                                       RZ_Bool hasFocus);
RZ_Status_t RZ_FBox_UJXSelectSkin_GetSize(RZ_FBox_Skin_t* skin, RZ_FBox_FormBox_t* box, RZ_LMgr_Size_t* size);
RZ_Status_t RZ_FBox_UJXSelectSkin_DrawText(RZ_FBox_UJXSelectSkin_t* skin, RZ_GDI_DC* dc);
// The inner width less the arrow area.
RZ_Int16 RZ_FBox_UJXSelectSkin_GetAvailableWidth(RZ_FBox_UJXSelectSkin_t* skin);
RZ_Status_t RZ_FBox_UJXSelectSkin_UpdateValueText(RZ_FBox_UJXSelectSkin_t* skin);
RZ_Status_t RZ_FBox_UJXSelectSkin_UpdateDisplayText(RZ_FBox_UJXSelectSkin_t* skin);
// The value as a new string (null when nothing is selected).
RZ_Status_t RZ_FBox_UJXSelectSkin_BuildValue(RZ_FBox_UJXSelectSkin_t* skin, RZ_Ucs2** value);
RZ_Status_t RZ_FBox_UJXSelectSkin_CollectSelected(RZ_FBox_UJXSelectSkin_t* skin, RZ_ADT_ResizableVector_t* children,
                                                  RZ_Uint16 count, RZ_Uint8 multiple, RZ_Ucs2** value,
                                                  RZ_Uint8* appended);
RZ_Status_t RZ_FBox_UJXSelectSkin_AppendOption(RZ_FBox_OptionBox_t* option, RZ_Ucs2** value, RZ_Uint8* appended);
RZ_Status_t RZ_FBox_UJXSelectSkin_ShowFullValue(RZ_FBox_SelectSkin_t* skin);
RZ_Status_t RZ_FBox_UJXSelectSkin_UpdateValue(RZ_FBox_SelectSkin_t* skin);

// The select list (the request of rz_fbox_selectlist.h).
RZ_Status_t RZ_FBox_UJXSelectSkin_Activate(RZ_FBox_SelectSkin_t* skin);
RZ_Status_t RZ_FBox_UJXSelectSkin_NextItem(RZ_FBox_SelectListRequest* request, void* skin);
// The completion callback: (result record, skin); the widget interface's
// four words.
RZ_Word RZ_FBox_UJXSelectSkin_ListCallback(RZ_Word result, RZ_Word skin, RZ_Word, RZ_Word);
RZ_Status_t RZ_FBox_UJXSelectSkin_ItemChosen(RZ_FBox_UJXSelectSkin_t* skin, const RZ_Ucs2* text);
// True when an option with exactly that text was found and toggled.
RZ_Bool RZ_FBox_UJXSelectSkin_SelectByText(RZ_FBox_UJXSelectSkin_t* skin, const RZ_Ucs2* text);
// A fresh zero-terminated copy of the text's characters; null when out of memory.
RZ_Ucs2* RZ_FBox_UJXSelectSkin_CopyText(RZ_Text_Abstract_t* text);
