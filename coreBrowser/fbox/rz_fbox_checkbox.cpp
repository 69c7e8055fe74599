// Check boxes and radio buttons: the state is asked from the form liaison
// whenever it is needed, activation asks the liaison to toggle it, and the
// phone skin draws one of the form images.
#include "rz_fbox_checkbox.h"

#include <cstddef>

#include "rz_fbox_utils.h"
#include "rz_image_abstract.h"

namespace {

// The cast works for a check box pointer too, because the form box is the first member of
// RZ_FBox_CheckBox_t. Nothing is tested at run time.
RZ_FBox_FormBox_t* FormOf(void* box) { return static_cast<RZ_FBox_FormBox_t*>(box); }

// Compares the class pointer itself, so an event of a derived class does not match and takes the
// path of an ordinary event.
bool IsExactly(const void* event, const RZ_Object_DynamicClass_t* cls) {
    return static_cast<const RZ_Object_t*>(event)->objClass == RZ_Class(cls);
}

RZ_FBox_Skin_t* CheckBoxCreateSkin(RZ_FBox_FormBox_t* box) { return RZ_FBox_UJXCheckBoxSkin_New(box); }
// A check box has no interactor: the form box then keeps a null one, and
// RZ_FBox_CheckBox_ProcessEvent reacts to the events itself.
RZ_FBox_Interactor_t* CheckBoxCreateInteractor(RZ_FBox_FormBox_t*) { return nullptr; }

// The offset tells where the listener part lies within the form box. The event operation is handed
// a pointer to that part, not to the box, and must go back through RZ_Object_GetPrimary.
const RZ_LMgr_IEventListener_Class_t kCheckBoxListener = {
    {{RZ_Class(&RZ_LMgr_IEventListener_Class), RZ_Object_Core_QuerySecondary},
     offsetof(RZ_FBox_FormBox_t, super.eventListener)},
    RZ_FBox_CheckBox_ProcessEvent};
const RZ_Object_Class_t* const kCheckBoxInterfaces[] = {RZ_Class(&kCheckBoxListener), nullptr};

// The location of the bitmap: the inner rectangle's corner, the frame's size.
RZ_GDI_Rectangle_t ImageLocation(RZ_FBox_FormBox_t* box) {
    // With a frame at (10, 20), a left and top border of 1, a left padding of 2 and a top padding
    // of 3, the corner is (13, 24). Width and height are not reduced by the edges.
    RZ_LMgr_Box_t* b = &box->super.super;
    RZ_LMgr_Edges_t border{};
    RZ_LMgr_Edges_t padding{};
    RZ_LMgr_Box_GetBorderWidth(b, &border);
    RZ_LMgr_Box_GetPadding(b, &padding);
    return RZ_GDI_Rectangle_t{static_cast<RZ_Int16>(b->frame.x + border.left + padding.left),
                              static_cast<RZ_Int16>(b->frame.y + border.top + padding.top), b->frame.width,
                              b->frame.height};
}

}  // namespace

// ---- Class records ----

const RZ_FBox_FormBox_Class_t RZ_FBox_CheckBox_Class = {
    {{{{RZ_Class(&RZ_FBox_FormBox_Class), RZ_Object_Core_QuerySecondary}, kCheckBoxInterfaces},
      sizeof(RZ_FBox_CheckBox_t),
      RZ_FBox_CheckBox_Construct,
      nullptr},
     RZ_LMgr_Box_DefaultSplit,
     RZ_FBox_FormBox_Resize,
     RZ_FBox_FormBox_GetMinimumContentSize,
     RZ_FBox_FormBox_HasFixedContentSize,
     RZ_LMgr_Box_DefaultConstrain,
     RZ_FBox_FormBox_Draw,
     RZ_LMgr_Box_Render,
     RZ_LMgr_Box_DefaultGetBaseline,
     RZ_LMgr_Box_DefaultShift,
     RZ_LMgr_Box_DefaultClone},
    nullptr,
    CheckBoxCreateSkin,
    CheckBoxCreateInteractor,
    RZ_FBox_FormBox_Reset,
};

// A check box by another name: everything that must tell the two apart
// tests for this class.
const RZ_FBox_FormBox_Class_t RZ_FBox_RadioBox_Class = {
    {{{{RZ_Class(&RZ_FBox_CheckBox_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_FBox_CheckBox_t),
      RZ_FBox_CheckBox_Construct,
      nullptr},
     RZ_LMgr_Box_DefaultSplit,
     RZ_FBox_FormBox_Resize,
     RZ_FBox_FormBox_GetMinimumContentSize,
     RZ_FBox_FormBox_HasFixedContentSize,
     RZ_LMgr_Box_DefaultConstrain,
     RZ_FBox_FormBox_Draw,
     RZ_LMgr_Box_Render,
     RZ_LMgr_Box_DefaultGetBaseline,
     RZ_LMgr_Box_DefaultShift,
     RZ_LMgr_Box_DefaultClone},
    nullptr,
    CheckBoxCreateSkin,
    CheckBoxCreateInteractor,
    RZ_FBox_FormBox_Reset,
};

// Both operations are empty, and the form box calls them without a test, so a box may only be
// given a skin of a derived class that fills them in.
const RZ_FBox_Skin_Class_t RZ_FBox_CheckBoxSkin_Class = {
    {{{RZ_Class(&RZ_FBox_Skin_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_FBox_Skin_t),
     RZ_FBox_Skin_Construct,
     nullptr},
    nullptr,
    nullptr,
};

// Adds no fields to the skin, only the two operations. Both work from the box they are handed and
// leave the skin argument unused.
const RZ_FBox_Skin_Class_t RZ_FBox_UJXCheckBoxSkin_Class = {
    {{{RZ_Class(&RZ_FBox_CheckBoxSkin_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_FBox_Skin_t),
     RZ_FBox_Skin_Construct,
     nullptr},
    RZ_FBox_UJXCheckBoxSkin_Draw,
    RZ_FBox_UJXCheckBoxSkin_GetSize,
};

// ---- Boxes ----

RZ_FBox_CheckBox_t* RZ_FBox_CheckBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler, RZ_DOM_Node_t* id,
                                         RZ_FBox_FormLiaison_t* liaison) {
    // The order of the arguments is fixed by the constructors: the active box reads capacity and
    // event handler first, then the form box reads id and liaison.
    return static_cast<RZ_FBox_CheckBox_t*>(RZ_Object_New(&RZ_FBox_CheckBox_Class, capacity, eventHandler, id, liaison));
}

RZ_FBox_CheckBox_t* RZ_FBox_RadioBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler, RZ_DOM_Node_t* id,
                                         RZ_FBox_FormLiaison_t* liaison) {
    // Only the class record differs from a check box. The form box's reset and the initial
    // selection of radio buttons recognise a radio box by it.
    return static_cast<RZ_FBox_CheckBox_t*>(RZ_Object_New(&RZ_FBox_RadioBox_Class, capacity, eventHandler, id, liaison));
}

// There is nothing to set up beyond the form box, whose constructor finds the skin creator through
// the new object's own class.
RZ_Status_t RZ_FBox_CheckBox_Construct(RZ_Object_t* object, va_list* args) {
    return RZ_FBox_FormBox_Construct(object, args);
}

RZ_Uint8 RZ_FBox_CheckBox_GetState(void* box) {
    // Radio boxes pass as well, since their class derives from the check box's.
    RZ_ASSERT(RZ_Object_IsInstanceOf(box, &RZ_FBox_CheckBox_Class));
    RZ_FBox_FormBox_t* form = FormOf(box);
    // The liaison's status is not looked at, so this 0 is the answer when the call leaves the
    // value unwritten.
    RZ_Uint8 value = 0;
    RZ_FBox_FormLiaison_ClassOf(form->formLiaison)->getBoolValue(form->formLiaison, form->formControlId, &value);
    return value;
}

RZ_Uint8 RZ_FBox_CheckBox_ProcessEvent(RZ_Object_t* listener, RZ_Evt_Event_t* event) {
    // The listener is the secondary part inside the box, while the control id and the liaison are
    // fields of the box.
    RZ_FBox_FormBox_t* box = FormOf(RZ_Object_GetPrimary(listener));
    RZ_ASSERT(box != nullptr && event != nullptr);
    const bool activate = IsExactly(event, &RZ_Evt_ActivateEvent_Class);
    // Leaves before the active box's handler as well, so a flagged activation is reported as not
    // absorbed by anyone here.
    if (activate && RZ_Evt_ActivateEvent_GetFlag(event)) return 0;  // a digit key: not ours
    // Activation and access key have the same effect. The event counts as absorbed whatever the
    // toggle returns, and no state is kept here: the next drawing asks the liaison again.
    if (activate || IsExactly(event, &RZ_Evt_AccessKeyEvent_Class)) {
        // A refused toggle (a checked radio button) changes nothing.
        RZ_FBox_FormLiaison_ClassOf(box->formLiaison)->toggleBoolValue(box->formLiaison, box->formControlId);
        return 1;
    }
    // Absorbed without any action, so the active box's handler does not get to see focus events.
    if (IsExactly(event, &RZ_Evt_FocusEvent_Class)) return 1;
    return RZ_LMgr_ActiveBox_ProcessEvent(listener, event);
}

// ---- The phone skin ----

RZ_FBox_Skin_t* RZ_FBox_UJXCheckBoxSkin_New(RZ_FBox_FormBox_t* box) {
    // The box is the single construction argument. A null result makes the form box's construction
    // fail as out of memory.
    return static_cast<RZ_FBox_Skin_t*>(RZ_Object_New(&RZ_FBox_UJXCheckBoxSkin_Class, box));
}

// The picture is chosen at each drawing from focus and current state, so a toggle needs no update
// of the skin. Any nonzero hasFocus selects picture set 1.
RZ_Status_t RZ_FBox_UJXCheckBoxSkin_Draw(RZ_FBox_Skin_t*, RZ_FBox_FormBox_t* box, RZ_GDI_DC* dc, RZ_Bool hasFocus) {
    const RZ_GDI_Rectangle_t location = ImageLocation(box);
    RZ_Image_AbstractImage_t* image =
        RZ_FBox_FormImages_GetImage(&RZ_FBox_UJXFormImages, hasFocus ? 1 : 0, RZ_FBox_CheckBox_GetState(box), box);
    RZ_ASSERT(image != nullptr);
    // The bitmap is the whole look: no background, no border.
    const RZ_Status_t status = RZ_GDI_DeviceContext_SetPaintMode(dc, RZ_GDI_PAINT_INK);
    // Without the paint mode the image is not drawn at all, and the caller gets the status of the
    // failed call.
    if (status != RZ_STAT_SUCCESS) return status;
    return RZ_Image_AbstractImage_Draw(image, dc, &location);
}

// Because the focus index is fixed at 0, gaining or losing focus cannot change the size that
// layout works with.
RZ_Status_t RZ_FBox_UJXCheckBoxSkin_GetSize(RZ_FBox_Skin_t*, RZ_FBox_FormBox_t* box, RZ_LMgr_Size_t* size) {
    // Always the unfocused picture of the state.
    RZ_Image_AbstractImage_t* image =
        RZ_FBox_FormImages_GetImage(&RZ_FBox_UJXFormImages, 0, RZ_FBox_CheckBox_GetState(box), box);
    RZ_ASSERT(image != nullptr);
    RZ_Image_Size_t imageSize{};
    const RZ_Status_t status = RZ_Image_AbstractImage_GetSize(image, &imageSize);
    // The caller's size is written only after this test, so a failure leaves it as it was.
    if (status != RZ_STAT_SUCCESS) return status;
    size->width = static_cast<RZ_Int16>(imageSize.width);
    size->height = static_cast<RZ_Int16>(imageSize.height);
    return RZ_STAT_SUCCESS;
}
