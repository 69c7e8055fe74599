// Select boxes, option boxes and option groups. Only the select box takes
// space on the page; its options and groups live in its children vector,
// are never laid out and never drawn, and keep no state: whether an option
// is selected is the form liaison's.
#include <cstddef>

#include "rz_fbox_select.h"
#include "rz_fbox_input.h"
#include "rz_fbox_utils.h"
#include "rz_hed_documentroot.h"
#include "rz_lmgr_root.h"

namespace {

// Sizes for the children vectors of select boxes and groups: room for one box at first, then
// growth in steps of two.
constexpr RZ_ADT_Vector_Metric_t kInitialCapacity = 1;
constexpr RZ_ADT_Vector_Metric_t kCapacityIncrement = 2;

// These casts go through void* and so adjust no address. They hold only while each box struct
// begins with the struct of its base class.
RZ_FBox_SelectBox_t* SelectOf(void* object) { return static_cast<RZ_FBox_SelectBox_t*>(object); }
RZ_FBox_OptionBox_t* OptionOf(void* object) { return static_cast<RZ_FBox_OptionBox_t*>(object); }
RZ_FBox_OptGrpBox_t* GroupOf(void* object) { return static_cast<RZ_FBox_OptGrpBox_t*>(object); }
RZ_FBox_FormBox_t* FormOf(void* object) { return static_cast<RZ_FBox_FormBox_t*>(object); }

// Compares the class itself, so an object of a derived class does not match. A null object gives
// false.
bool IsExactly(const void* object, const void* cls) {
    return object && static_cast<const RZ_Object_t*>(object)->objClass == static_cast<const RZ_Object_Class_t*>(cls);
}

// The slots of this class record take the box's formLiaison and formControlId, which together name
// the control whose state is meant.
const RZ_FBox_FormLiaison_Class_t* LiaisonOf(RZ_FBox_FormBox_t* box) {
    return RZ_FBox_FormLiaison_ClassOf(box->formLiaison);
}

// The elements are pointers to boxes, not the boxes themselves. Options and groups share one
// vector and are told apart by their class.
RZ_ADT_ResizableVector_t* NewChildren() {
    return RZ_ADT_ResizableVector_New(sizeof(RZ_FBox_FormBox_t*), kInitialCapacity, kCapacityIncrement);
}

// A null vector counts as empty. Groups rely on this, since they have no vector before their first
// child.
RZ_Uint16 CountOf(RZ_ADT_ResizableVector_t* children) {
    return children ? RZ_ADT_Vector_GetSize(children) : 0;
}

// Deletes the boxes of a children vector in order, then the vector.
void DeleteChildren(RZ_ADT_ResizableVector_t* children) {
    if (!children) return;
    const RZ_Uint16 count = CountOf(children);
    // The boxes go before the vector, because the vector holds the only list of them. Deleting a
    // group runs GroupDestruct, which comes back here for the group's own children, so a whole
    // tree goes depth first.
    for (RZ_Uint16 i = 0; i < count; ++i) RZ_Object_Delete(RZ_FBox_SelectBox_ChildOf(children, i));
    RZ_Object_Delete(children);
}

bool Append(RZ_ADT_ResizableVector_t* children, RZ_FBox_FormBox_t* child) {
    // An element is a pointer, so the vector is given the address of that pointer, and ChildOf
    // reads it back through a pointer to a pointer.
    return RZ_ADT_DynamicVector_InsertAt(children, &child, RZ_ADT_VECTOR_LAST) != nullptr;
}

// Takes back the latest Append when a later step fails. The box itself is not deleted here.
void RemoveLast(RZ_ADT_ResizableVector_t* children) {
    const RZ_Uint16 count = CountOf(children);
    if (count > 0) RZ_ADT_DynamicVector_RemoveAt(children, count - 1);
}

const RZ_FBox_SelectSkin_Class_t* SelectSkinClassOf(RZ_FBox_Skin_t* skin) {
    return RZ_FBox_SelectSkin_ClassOf(skin);
}

// ---- Construction ----

RZ_Status_t SelectConstruct(RZ_Object_t* object, va_list* args) {
    // The arguments are read in the order in which RZ_FBox_SelectBox_New passes them: the base
    // constructor takes its own first, then services, multiple flag, name and title follow. A
    // change of the order on one side needs the same change on the other.
    const RZ_Status_t status = RZ_FBox_FormBox_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_FBox_SelectBox_t* box = SelectOf(object);
    box->appServices = reinterpret_cast<const void*>(va_arg(*args, RZ_Word));
    box->multiple = static_cast<RZ_Uint8>(va_arg(*args, RZ_Word));
    box->name = reinterpret_cast<RZ_Text_Abstract_t*>(va_arg(*args, RZ_Word));
    box->title = reinterpret_cast<RZ_Text_Abstract_t*>(va_arg(*args, RZ_Word));
    // Made at once, unlike a group's vector, so AddOption and AddOptGrp can append without a
    // check.
    box->children = NewChildren();
    return box->children ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

// The select box owns its children, name and title. The application services are borrowed and stay
// untouched.
void SelectDestruct(RZ_Object_t* object) {
    RZ_FBox_SelectBox_t* box = SelectOf(object);
    DeleteChildren(box->children);
    box->children = nullptr;
    RZ_Object_Delete(box->name);
    RZ_Object_Delete(box->title);
    box->name = nullptr;
    box->title = nullptr;
}

// Builds the check box part first, then reads the text as the last argument. RZ_FBox_OptionBox_New
// passes null there and sets the text afterwards.
RZ_Status_t OptionConstruct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_FBox_CheckBox_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    OptionOf(object)->text = reinterpret_cast<RZ_Text_Abstract_t*>(va_arg(*args, RZ_Word));
    return RZ_STAT_SUCCESS;
}

void OptionDestruct(RZ_Object_t* object) {
    RZ_FBox_OptionBox_t* option = OptionOf(object);
    RZ_Object_Delete(option->text);
    option->text = nullptr;
}

RZ_Status_t GroupConstruct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_FBox_FormBox_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_FBox_OptGrpBox_t* group = GroupOf(object);
    group->label = reinterpret_cast<RZ_Text_Abstract_t*>(va_arg(*args, RZ_Word));
    // The vector is made by AddToGroup with the first child, so an empty group costs no vector.
    group->children = nullptr;
    return RZ_STAT_SUCCESS;
}

// Children that are groups are deleted through this same function, level by level, before the
// label goes.
void GroupDestruct(RZ_Object_t* object) {
    RZ_FBox_OptGrpBox_t* group = GroupOf(object);
    DeleteChildren(group->children);
    group->children = nullptr;
    RZ_Object_Delete(group->label);
    group->label = nullptr;
}

RZ_FBox_Skin_t* OptionCreateSkin(RZ_FBox_FormBox_t* box) { return RZ_FBox_UJXOptionBoxSkin_New(box); }
RZ_FBox_Skin_t* GroupCreateSkin(RZ_FBox_FormBox_t* box) { return RZ_FBox_UJXOptGrpSkin_New(box); }
// Options and groups get no interactor. An option handles its events in
// RZ_FBox_OptionBox_ProcessEvent.
RZ_FBox_Interactor_t* NoInteractor(RZ_FBox_FormBox_t*) { return nullptr; }

// ---- Reset ----

RZ_Status_t ResetOption(RZ_FBox_OptionBox_t* option, bool first) {
    RZ_FBox_FormBox_t* form = FormOf(option);
    const RZ_FBox_FormLiaison_Class_t* liaison = LiaisonOf(form);
    // The liaison is asked for the initial mark only if the option is not already chosen as the
    // first one.
    if (first || RZ_FBox_OptionBox_IsInitiallySelected(option)) {
        const RZ_Uint8 on = 1;
        return liaison->setBoolValue(form->formLiaison, form->formControlId, &on);
    }
    // An unselected option is reported with a null pointer, not with a pointer to 0.
    return liaison->setBoolValue(form->formLiaison, form->formControlId, nullptr);
}

// Resets the boxes of a children vector in order; firstPending stays set
// until the first option of a single-choice select has been met.
RZ_Status_t ResetChildren(RZ_ADT_ResizableVector_t* children, bool* firstPending) {
    // For single-choice options A, B and C with B marked initially, the liaison is told A on, B
    // on, C null. The order matters: the marked option is set after the default one.
    const RZ_Uint16 count = CountOf(children);
    for (RZ_Uint16 i = 0; i < count; ++i) {
        RZ_FBox_FormBox_t* child = RZ_FBox_SelectBox_ChildOf(children, i);
        // A missing box stops the reset with an error. Options before it have already been reset
        // and stay so.
        if (!child) return RZ_STAT_FAILURE;
        RZ_Status_t status = RZ_STAT_SUCCESS;
        if (IsExactly(child, &RZ_FBox_OptionBox_Class)) {
            RZ_FBox_OptionBox_t* option = OptionOf(child);
            bool first = false;
            // Only a single-choice option uses up the flag; in a multiple select no option is
            // turned on just for being first.
            if (*firstPending && !RZ_FBox_OptionBox_IsMultiple(option)) {
                first = true;
                *firstPending = false;
            }
            status = ResetOption(option, first);
        } else if (IsExactly(child, &RZ_FBox_OptGrpBox_Class)) {
            RZ_FBox_OptGrpBox_t* group = GroupOf(child);
            // The same flag goes down into the group, so an option inside a group can be the first
            // one, and the options after the group then are not. A group without a vector has
            // nothing to reset.
            if (group->children) status = ResetChildren(group->children, firstPending);
        }
        if (status != RZ_STAT_SUCCESS) return status;
    }
    return RZ_STAT_SUCCESS;
}

// ---- Measuring ----

RZ_Status_t ChildWidth(RZ_FBox_FormBox_t* child, RZ_GDI_DC* dc, RZ_Int16* width) {
    *width = 0;
    // Calls the group's measuring, which calls back here for its children, so nested groups are
    // measured too. A box of another class has width 0.
    if (IsExactly(child, &RZ_FBox_OptGrpBox_Class)) return RZ_FBox_OptGrpBox_GetTextWidth(GroupOf(child), dc, width);
    if (IsExactly(child, &RZ_FBox_OptionBox_Class)) return RZ_FBox_OptionBox_GetTextWidth(OptionOf(child), dc, width);
    return RZ_STAT_SUCCESS;
}

// ---- Class records ----

const RZ_LMgr_IEventListener_Class_t kSelectListener = {
    {{RZ_Class(&RZ_LMgr_IEventListener_Class), RZ_Object_Core_QuerySecondary},
     offsetof(RZ_LMgr_ActiveBox_t, eventListener)},
    RZ_FBox_SelectBox_ProcessEvent};
// Null ends the list. The record above gives the offset of the listener inside the box, which ties
// the listener pointer that ProcessEvent receives to its box.
const RZ_Object_Class_t* const kSelectInterfaces[] = {RZ_Class(&kSelectListener), nullptr};

const RZ_LMgr_IEventListener_Class_t kOptionListener = {
    {{RZ_Class(&RZ_LMgr_IEventListener_Class), RZ_Object_Core_QuerySecondary},
     offsetof(RZ_LMgr_ActiveBox_t, eventListener)},
    RZ_FBox_OptionBox_ProcessEvent};
const RZ_Object_Class_t* const kOptionInterfaces[] = {RZ_Class(&kOptionListener), nullptr};

}  // namespace

// The select box differs from a plain form box in its baseline, skin, interactor, reset and event
// listener. The entries are matched to the slots by position alone.
const RZ_FBox_FormBox_Class_t RZ_FBox_SelectBox_Class = {
    {{{{RZ_Class(&RZ_FBox_FormBox_Class), RZ_Object_Core_QuerySecondary}, kSelectInterfaces},
      sizeof(RZ_FBox_SelectBox_t),
      SelectConstruct,
      SelectDestruct},
     RZ_LMgr_Box_DefaultSplit,
     RZ_FBox_FormBox_Resize,
     RZ_FBox_FormBox_GetMinimumContentSize,
     RZ_FBox_FormBox_HasFixedContentSize,
     RZ_LMgr_Box_DefaultConstrain,
     RZ_FBox_FormBox_Draw,
     RZ_LMgr_Box_Render,
     RZ_FBox_SelectBox_GetBaseline,
     RZ_LMgr_Box_DefaultShift,
     RZ_LMgr_Box_DefaultClone},
    nullptr,
    RZ_FBox_SelectBox_CreateSkin,
    RZ_FBox_SelectBox_CreateInteractor,
    RZ_FBox_SelectBox_Reset};

// Inherits from the check box but takes its sizing and drawing slots from the form box. A reset of
// the whole select does not come through the reset slot here; ResetChildren calls ResetOption
// directly.
const RZ_FBox_FormBox_Class_t RZ_FBox_OptionBox_Class = {
    {{{{RZ_Class(&RZ_FBox_CheckBox_Class), RZ_Object_Core_QuerySecondary}, kOptionInterfaces},
      sizeof(RZ_FBox_OptionBox_t),
      OptionConstruct,
      OptionDestruct},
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
    OptionCreateSkin,
    NoInteractor,
    RZ_FBox_FormBox_Reset};

// A group adds no listener of its own, hence the null in place of an interface list.
const RZ_FBox_FormBox_Class_t RZ_FBox_OptGrpBox_Class = {
    {{{{RZ_Class(&RZ_FBox_FormBox_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_FBox_OptGrpBox_t),
      GroupConstruct,
      GroupDestruct},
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
    GroupCreateSkin,
    NoInteractor,
    RZ_FBox_FormBox_Reset};

// ---- Creation ----

namespace {

template <class Box>
void TakeHandler(Box* box, RZ_LMgr_EventHandler_t* eventHandler) {
    // The cast needs a box struct that begins with RZ_LMgr_ActiveBox_t, which is why this is meant
    // for the three box types of this file.
    reinterpret_cast<RZ_LMgr_ActiveBox_t*>(box)->eventHandler = eventHandler;
}

}  // namespace

RZ_FBox_SelectBox_t* RZ_FBox_SelectBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                           RZ_DOM_Node_t* id, RZ_FBox_FormLiaison_t* liaison,
                                           const void* appServices, RZ_Uint8 multiple, RZ_Text_Abstract_t* name,
                                           RZ_Text_Abstract_t* title) {
    // Built without the handler and the texts, which it takes once it
    // stands: a box that could not be built leaves them all with the caller.
    auto* box = static_cast<RZ_FBox_SelectBox_t*>(RZ_Object_New(&RZ_FBox_SelectBox_Class, capacity, nullptr, id,
                                                                liaison, appServices, multiple, nullptr, nullptr));
    // From here on nothing can fail, so handler, name and title pass to the box together.
    if (!box) return nullptr;
    TakeHandler(box, eventHandler);
    box->name = name;
    box->title = title;
    return box;
}

// The text belongs to the option once this returns a box; on null it is still the caller's, as are
// the handler and other arguments.
RZ_FBox_OptionBox_t* RZ_FBox_OptionBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                           RZ_DOM_Node_t* id, RZ_FBox_FormLiaison_t* liaison,
                                           RZ_Text_Abstract_t* text) {
    auto* option = static_cast<RZ_FBox_OptionBox_t*>(
        RZ_Object_New(&RZ_FBox_OptionBox_Class, capacity, nullptr, id, liaison, nullptr));
    if (!option) return nullptr;
    TakeHandler(option, eventHandler);
    option->text = text;
    return option;
}

// Follows the same rule as the other two: the label and the handler change hands only if a group
// is returned.
RZ_FBox_OptGrpBox_t* RZ_FBox_OptGrpBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                           RZ_DOM_Node_t* id, RZ_FBox_FormLiaison_t* liaison,
                                           RZ_Text_Abstract_t* label) {
    auto* group = static_cast<RZ_FBox_OptGrpBox_t*>(
        RZ_Object_New(&RZ_FBox_OptGrpBox_Class, capacity, nullptr, id, liaison, nullptr));
    if (!group) return nullptr;
    TakeHandler(group, eventHandler);
    group->label = label;
    return group;
}

RZ_FBox_Skin_t* RZ_FBox_SelectBox_CreateSkin(RZ_FBox_FormBox_t* box) {
    RZ_FBox_Skin_t* skin = RZ_FBox_UJXSelectSkin_New(box);
    // Only a skin of the select skin family has the state that Reserve works on, so the class is
    // checked before the cast. The skin is returned whatever Reserve does.
    if (RZ_Object_IsInstanceOf(skin, &RZ_FBox_SelectSkin_Class))
        RZ_FBox_SelectSkin_Reserve(reinterpret_cast<RZ_FBox_SelectSkin_t*>(skin));
    return skin;
}

RZ_FBox_Interactor_t* RZ_FBox_SelectBox_CreateInteractor(RZ_FBox_FormBox_t* box) {
    // The interactor's event function returns 0 for a box that is not an input box, so a select
    // box's events are left to RZ_FBox_SelectBox_ProcessEvent.
    return RZ_FBox_InputInteractor_New(box);
}

// ---- Building ----

RZ_FBox_FormBox_t* RZ_FBox_SelectBox_ChildOf(RZ_ADT_ResizableVector_t* children, RZ_Uint16 index) {
    // Gives null both for a missing vector and for an index without an element. The loops that
    // measure and reset treat null as a failure.
    if (!children) return nullptr;
    auto* slot = static_cast<RZ_FBox_FormBox_t**>(RZ_ADT_Vector_ElementAt(children, index));
    return slot ? *slot : nullptr;
}

// Counts direct children only. A select with one option and one group of three options has 2
// children, not 4.
RZ_Uint16 RZ_FBox_SelectBox_GetChildCount(RZ_FBox_SelectBox_t* select) { return CountOf(select->children); }
RZ_Uint16 RZ_FBox_OptGrpBox_GetChildCount(RZ_FBox_OptGrpBox_t* group) { return CountOf(group->children); }

RZ_Status_t RZ_FBox_SelectBox_AddOption(RZ_FBox_SelectBox_t* select, RZ_FBox_OptionBox_t* option,
                                        RZ_LMgr_Box_t** styleBox) {
    // On success the select box owns the option and deletes it in SelectDestruct.
    if (!Append(select->children, FormOf(option))) return RZ_STAT_FAILURE;
    auto* skin = reinterpret_cast<RZ_FBox_SelectSkin_t*>(select->super.skin);
    const RZ_Status_t status = SelectSkinClassOf(&skin->super)->addOption(skin, option, styleBox);
    // If the skin refuses the option, it leaves the vector again. Otherwise SelectDestruct would
    // delete an option that was reported as not added.
    if (status != RZ_STAT_SUCCESS) RemoveLast(select->children);
    return status;
}

// Works like AddOption, with the same removal on failure, so the vector and the skin agree on the
// children.
RZ_Status_t RZ_FBox_SelectBox_AddOptGrp(RZ_FBox_SelectBox_t* select, RZ_FBox_OptGrpBox_t* group) {
    if (!Append(select->children, FormOf(group))) return RZ_STAT_FAILURE;
    auto* skin = reinterpret_cast<RZ_FBox_SelectSkin_t*>(select->super.skin);
    const RZ_Status_t status = SelectSkinClassOf(&skin->super)->addOptGrp(skin, group);
    if (status != RZ_STAT_SUCCESS) RemoveLast(select->children);
    return status;
}

namespace {
RZ_Status_t AddToGroup(RZ_FBox_OptGrpBox_t* group, RZ_FBox_FormBox_t* child) {
    // Makes the vector for the first child. If the append then fails, the empty vector stays with
    // the group for a later try and is deleted with it.
    if (!group->children) group->children = NewChildren();
    if (!group->children || !Append(group->children, child)) return RZ_STAT_OUT_OF_MEMORY;
    return RZ_STAT_SUCCESS;
}
const RZ_FBox_OptGrpSkin_Class_t* GroupSkinClassOf(RZ_FBox_OptGrpBox_t* group) {
    return RZ_ClassOf<RZ_FBox_OptGrpSkin_Class_t>(group->super.skin);
}
}  // namespace

// The vector is filled first, then the group's skin is told. The UJX group skin accepts whatever
// it is given, so with it only the vector step can fail.
RZ_Status_t RZ_FBox_OptGrpBox_AddOption(RZ_FBox_OptGrpBox_t* group, RZ_FBox_OptionBox_t* option) {
    const RZ_Status_t status = AddToGroup(group, FormOf(option));
    if (status != RZ_STAT_SUCCESS) return status;
    return GroupSkinClassOf(group)->addOption(group->super.skin, option);
}

RZ_Status_t RZ_FBox_OptGrpBox_AddOptGrp(RZ_FBox_OptGrpBox_t* group, RZ_FBox_OptGrpBox_t* child) {
    const RZ_Status_t status = AddToGroup(group, FormOf(child));
    if (status != RZ_STAT_SUCCESS) return status;
    return GroupSkinClassOf(group)->addOptGrp(group->super.skin, child);
}

// ---- Options ----

RZ_Uint8 RZ_FBox_OptionBox_IsMultiple(RZ_FBox_OptionBox_t* option) {
    RZ_FBox_FormBox_t* form = FormOf(option);
    // The answer comes from the liaison, looked up by the option's own control id; the multiple
    // field of the select box is not read.
    return LiaisonOf(form)->isMultiple(form->formLiaison, form->formControlId);
}

RZ_Uint8 RZ_FBox_OptionBox_IsInitiallySelected(RZ_FBox_OptionBox_t* option) {
    RZ_FBox_FormBox_t* form = FormOf(option);
    const RZ_FBox_FormLiaison_Class_t* liaison = LiaisonOf(form);
    // A liaison without the slot (WML) marks nothing.
    if (!liaison->isInitiallySelected) return 0;
    return liaison->isInitiallySelected(form->formLiaison, form->formControlId);
}

// Changes the state in the liaison only. Nothing is redrawn here.
RZ_Status_t RZ_FBox_OptionBox_Toggle(RZ_FBox_OptionBox_t* option) {
    RZ_FBox_FormBox_t* form = FormOf(option);
    return LiaisonOf(form)->toggleBoolValue(form->formLiaison, form->formControlId);
}

// ---- Measuring ----

RZ_Status_t RZ_FBox_OptionBox_GetTextWidth(RZ_FBox_OptionBox_t* option, RZ_GDI_DC* dc, RZ_Int16* width) {
    *width = 0;
    // An option without text is no error and has width 0.
    if (!option->text) return RZ_STAT_SUCCESS;
    RZ_GDI_Extent_t extent = {0, 0};
    // Measures with the font that is set in the device context. RZ_FBox_SelectBox_GetTextWidth
    // sets the select box's font before it comes here.
    const RZ_Status_t status = RZ_GDI_DeviceContext_GetTextExtent(dc, option->text, 0, 0, &extent);
    if (status == RZ_STAT_SUCCESS) *width = extent.width;
    return status;
}

// The width of the widest child, not a sum: children of 30 and 45 pixels give 45. The label is not
// part of it, and an empty group gives 0.
RZ_Status_t RZ_FBox_OptGrpBox_GetTextWidth(RZ_FBox_OptGrpBox_t* group, RZ_GDI_DC* dc, RZ_Int16* width) {
    *width = 0;
    const RZ_Uint16 count = CountOf(group->children);
    for (RZ_Uint16 i = 0; i < count; ++i) {
        RZ_FBox_FormBox_t* child = RZ_FBox_SelectBox_ChildOf(group->children, i);
        if (!child) return RZ_STAT_FAILURE;
        RZ_Int16 childWidth = 0;
        const RZ_Status_t status = ChildWidth(child, dc, &childWidth);
        if (status != RZ_STAT_SUCCESS) return status;
        if (childWidth > *width) *width = childWidth;
    }
    return RZ_STAT_SUCCESS;
}

// Width of the text that the closed box has to show. With options of 30, 45 and 20 pixels a
// single-choice select needs 45, the widest. A multiple one shows them in a row: with a separator
// of 8 pixels that is 38 + 53 + 28 - 8 = 111.
RZ_Status_t RZ_FBox_SelectBox_GetTextWidth(RZ_FBox_SelectBox_t* select, RZ_Int16* width) {
    RZ_FBox_FormBox_t* form = &select->super;
    auto* box = reinterpret_cast<RZ_LMgr_Box_t*>(select);
    *width = 0;
    const bool multiple = LiaisonOf(form)->isMultiple(form->formLiaison, form->formControlId) != 0;
    RZ_GDI_DC* dc = RZ_LMgr_Box_GetDeviceContext(box);
    RZ_GDI_Font_t* font = RZ_LMgr_Box_GetFont(box);
    // Leaves before the font is changed, so there is nothing to restore. The width stays 0.
    if (!dc || !font) return RZ_STAT_UNEXPECTED_ERROR;
    // The device context is also used by others, so its font is kept and put back at the end.
    // Errors after this point must not return directly but go through status to the last lines.
    RZ_GDI_Font_t* previous = RZ_GDI_DeviceContext_GetFont(dc);
    RZ_GDI_DeviceContext_SetFont(dc, font);

    RZ_Status_t status = RZ_STAT_SUCCESS;
    RZ_Int16 separator = 0;
    // Only a multiple select puts separators between its options; for a single choice the
    // separator stays 0.
    if (multiple) {
        static const RZ_Ucs2 kSeparator[] = {',', ' ', 0};
        RZ_Text_Abstract_t* text = RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(kSeparator), 2, 0);
        if (!text) {
            status = RZ_STAT_OUT_OF_MEMORY;
        } else {
            RZ_GDI_Extent_t extent = {0, 0};
            status = RZ_GDI_DeviceContext_GetTextExtent(dc, text, 0, 0, &extent);
            separator = extent.width;
            // The text is needed for this one measurement and is deleted whether or not it
            // succeeded.
            RZ_Object_Delete(text);
        }
    }
    RZ_Int16 total = 0;
    const RZ_Uint16 count = CountOf(select->children);
    // The check of status skips the loop if the separator could not be measured.
    for (RZ_Uint16 i = 0; status == RZ_STAT_SUCCESS && i < count; ++i) {
        RZ_FBox_FormBox_t* child = RZ_FBox_SelectBox_ChildOf(select->children, i);
        if (!child) {
            status = RZ_STAT_FAILURE;
            break;
        }
        RZ_Int16 childWidth = 0;
        status = ChildWidth(child, dc, &childWidth);
        if (status != RZ_STAT_SUCCESS) break;
        if (multiple)
            total = static_cast<RZ_Int16>(total + childWidth + separator);
        else if (childWidth > total)
            total = childWidth;
    }
    if (status == RZ_STAT_SUCCESS) {
        // The loop adds a separator after each child, so the last one is taken off. Without the
        // test for count an empty select would get a negative width.
        if (multiple && count > 0) total = static_cast<RZ_Int16>(total - separator);
        *width = total;
    }
    // Reached with and without an error, so the previous font always comes back.
    RZ_GDI_DeviceContext_SetFont(dc, previous);
    return status;
}

// ---- Layout ----

RZ_Int16 RZ_FBox_SelectBox_GetBaseline(RZ_LMgr_Box_t* box) {
    // A box without a font or a device context uses its frame height, which puts the baseline at
    // the bottom edge.
    RZ_GDI_Font_t* font = RZ_LMgr_Box_GetFont(box);
    RZ_GDI_DC* dc = font ? RZ_LMgr_Box_GetDeviceContext(box) : nullptr;
    if (!font || !dc) return static_cast<RZ_Int16>(box->frame.height);
    RZ_GDI_Font_t* previous = RZ_GDI_DeviceContext_GetFont(dc);
    RZ_GDI_DeviceContext_SetFont(dc, font);
    RZ_Uint8 info[2] = {0, 0};
    RZ_GDI_DeviceContext_GetFontInfo(dc, info);
    RZ_GDI_DeviceContext_SetFont(dc, previous);
    // The second byte of the font information plus 2: a value of 11 gives a baseline of 13. The
    // font is restored before this, as the bytes are already read.
    return static_cast<RZ_Int16>(info[1] + 2);
}

// ---- Events ----

RZ_Status_t RZ_FBox_SelectBox_OpenList(RZ_FBox_SelectBox_t* select) {
    auto* root = static_cast<RZ_HED_DocumentRoot_t*>(RZ_FBox_FormBoxUtils_GetDocumentRoot(&select->super));
    // While the document is loading the list does not open, and this still counts as success. A
    // box without a document root is not held back.
    if (root && root->loading) return RZ_STAT_SUCCESS;
    auto* skin = reinterpret_cast<RZ_FBox_SelectSkin_t*>(select->super.skin);
    if (skin) SelectSkinClassOf(&skin->super)->activate(skin);
    return RZ_STAT_SUCCESS;
}

RZ_Uint8 RZ_FBox_SelectBox_ProcessEvent(RZ_Object_t* listener, RZ_Evt_Event_t* event) {
    // A digit's activation is not the select box's, nor its handler's.
    if (RZ_Evt_ActivateEvent_GetFlag(event)) return 0;
    // The listener is a part inside the box, not its start, so the box has to be found through
    // GetPrimary before the cast.
    RZ_FBox_SelectBox_t* select = SelectOf(RZ_Object_GetPrimary(listener));
    bool absorbed = false;
    if (IsExactly(event, &RZ_Evt_ActivateEvent_Class)) {
        // The activation counts as absorbed even if the list stays closed because the document is
        // loading.
        RZ_FBox_SelectBox_OpenList(select);
        absorbed = true;
    } else if (IsExactly(event, &RZ_Evt_FocusEvent_Class)) {
        // Gaining and losing the focus are treated alike: the box is only redrawn, and no value is
        // stored.
        absorbed = true;
    } else if (IsExactly(event, &RZ_Evt_UnicodeKeyEvent_Class)) {
        auto* key = reinterpret_cast<RZ_Evt_UnicodeKeyEvent_t*>(event);
        // Only a fresh '#' shows the full value. One with the flag set falls through to the active
        // box's handling, like other keys.
        if (key->character == '#' && !key->super.flag1) {
            auto* skin = reinterpret_cast<RZ_FBox_SelectSkin_t*>(select->super.skin);
            SelectSkinClassOf(&skin->super)->showFullValue(skin);
            absorbed = true;
        }
    }
    if (absorbed) {
        RZ_LMgr_Box_Refresh(reinterpret_cast<RZ_LMgr_Box_t*>(select));
        return 1;
    }
    // Events not absorbed go to the base with the original listener, not with the box, since the
    // base expects the same kind of pointer.
    return RZ_LMgr_ActiveBox_ProcessEvent(listener, event);
}

RZ_Uint8 RZ_FBox_OptionBox_ProcessEvent(RZ_Object_t* listener, RZ_Evt_Event_t* event) {
    if (IsExactly(event, &RZ_Evt_ActivateEvent_Class)) {
        // Activation is consumed whatever the toggle returns. Other events get the check box's
        // treatment.
        RZ_FBox_OptionBox_Toggle(OptionOf(RZ_Object_GetPrimary(listener)));
        return 1;
    }
    return RZ_FBox_CheckBox_ProcessEvent(listener, event);
}

// ---- Reset ----

RZ_Status_t RZ_FBox_SelectBox_Reset(RZ_FBox_FormBox_t* box) {
    RZ_FBox_SelectBox_t* select = SelectOf(box);
    // The flag starts anew with each reset and is shared by all levels of groups below this select
    // box.
    bool firstPending = true;
    const RZ_Status_t status = ResetChildren(select->children, &firstPending);
    if (status != RZ_STAT_SUCCESS) return status;
    auto* skin = reinterpret_cast<RZ_FBox_SelectSkin_t*>(box->skin);
    // The skin is updated after all options have their new state, because that state is in the
    // liaison and not in the boxes. If an option fails, the skin keeps showing what it had.
    return SelectSkinClassOf(&skin->super)->updateValue(skin);
}

// ---- Skins of options and groups ----

namespace {
// Both do nothing but must exist: AddOption and AddOptGrp of a group call these slots without
// testing them for null.
RZ_Status_t GroupSkinAdd(RZ_FBox_Skin_t*, RZ_FBox_OptionBox_t*) { return RZ_STAT_SUCCESS; }
RZ_Status_t GroupSkinAddGroup(RZ_FBox_Skin_t*, RZ_FBox_OptGrpBox_t*) { return RZ_STAT_SUCCESS; }
}  // namespace

const RZ_FBox_OptionBoxSkin_Class_t RZ_FBox_OptionBoxSkin_Class = {
    {{{{RZ_Class(&RZ_FBox_Skin_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_FBox_Skin_t),
      RZ_FBox_Skin_Construct,
      nullptr},
     nullptr,
     nullptr},
    nullptr,
    nullptr};

const RZ_FBox_OptionBoxSkin_Class_t RZ_FBox_UJXOptionBoxSkin_Class = {
    {{{{RZ_Class(&RZ_FBox_OptionBoxSkin_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_FBox_Skin_t),
      RZ_FBox_Skin_Construct,
      nullptr},
     nullptr,
     nullptr},
    nullptr,
    nullptr};

// Leaves the two add slots empty, so a group needs a skin of a derived class that fills them, such
// as the UJX one below.
const RZ_FBox_OptGrpSkin_Class_t RZ_FBox_OptGrpSkin_Class = {
    {{{{RZ_Class(&RZ_FBox_Skin_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_FBox_Skin_t),
      RZ_FBox_Skin_Construct,
      nullptr},
     nullptr,
     nullptr},
    nullptr,
    nullptr};

// Fills the add slots of its base class. Drawing and size stay null, which is possible because
// groups are neither laid out nor drawn.
const RZ_FBox_OptGrpSkin_Class_t RZ_FBox_UJXOptGrpSkin_Class = {
    {{{{RZ_Class(&RZ_FBox_OptGrpSkin_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_FBox_Skin_t),
      RZ_FBox_Skin_Construct,
      nullptr},
     nullptr,
     nullptr},
    GroupSkinAdd,
    GroupSkinAddGroup};

RZ_FBox_Skin_t* RZ_FBox_UJXOptionBoxSkin_New(RZ_FBox_FormBox_t* box) {
    return static_cast<RZ_FBox_Skin_t*>(RZ_Object_New(&RZ_FBox_UJXOptionBoxSkin_Class, box));
}

RZ_FBox_Skin_t* RZ_FBox_UJXOptGrpSkin_New(RZ_FBox_FormBox_t* box) {
    return static_cast<RZ_FBox_Skin_t*>(RZ_Object_New(&RZ_FBox_UJXOptGrpSkin_Class, box));
}
