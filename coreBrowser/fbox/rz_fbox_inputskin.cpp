// The input skin that the platform skins of input boxes, password boxes and
// text areas build on: the box's size from its font, columns and rows, its
// frame before the platform skin's content, and the display text. And the
// OK and clear actions that an input box puts into its root box's action
// table while it is edited.
#include "rz_fbox_input.h"
#include "rz_fbox_utils.h"

namespace {

// The columns of a box that gives none.
constexpr RZ_Uint16 kDefaultColumns = 4;
// Upper bound for both sides of the size, which is stored as RZ_Int16. A larger value would turn
// negative in the cast.
constexpr RZ_Int32 kWidest = 0x7FFF;
// Both actions carry this label; the text refers to it.
constexpr RZ_Ucs2 kClear[] = {'C', 'l', 'e', 'a', 'r', 0};

}  // namespace

const RZ_FBox_InputSkin_Class_t RZ_FBox_InputSkin_Class = {
    {{{{RZ_Class(&RZ_FBox_ButtonBoxSkin_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_FBox_InputSkin_t),
      RZ_FBox_InputSkin_Construct,
      RZ_FBox_InputSkin_Destruct},
     RZ_FBox_InputSkin_Draw,
     RZ_FBox_InputSkin_GetSize},
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    RZ_FBox_InputSkin_Activate,
    nullptr};

// The base constructor runs first and its failure is passed on. displayText must be null before
// the skin is used, since the destructor deletes whatever it finds there.
RZ_Status_t RZ_FBox_InputSkin_Construct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_FBox_Skin_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    reinterpret_cast<RZ_FBox_InputSkin_t*>(object)->displayText = nullptr;
    return RZ_STAT_SUCCESS;
}

// The skin owns displayText, so code that replaces the text has to delete the old one.
void RZ_FBox_InputSkin_Destruct(RZ_Object_t* object) {
    auto* skin = reinterpret_cast<RZ_FBox_InputSkin_t*>(object);
    if (skin->displayText) RZ_Object_Delete(skin->displayText);
    skin->displayText = nullptr;
}

// The box's own drawing comes first so that the content lands on top of it. If it fails, no
// content is drawn.
RZ_Status_t RZ_FBox_InputSkin_Draw(RZ_FBox_Skin_t* skin, RZ_FBox_FormBox_t* box, RZ_GDI_DC* dc, RZ_Bool hasFocus) {
    const RZ_Status_t status = RZ_LMgr_Box_Draw(&box->super.super, dc, hasFocus);
    if (status != RZ_STAT_SUCCESS) return status;
    return RZ_FBox_InputSkin_CallDrawContent(reinterpret_cast<RZ_FBox_InputSkin_t*>(skin), dc);
}

// Size in pixels from one character's size. With a 6 by 10 character, 4 columns and 3 rows the
// result is 24 by 3 * 11 - 1 = 32.
RZ_Status_t RZ_FBox_InputSkin_GetSize(RZ_FBox_Skin_t* skin, RZ_FBox_FormBox_t* formBox, RZ_LMgr_Size_t* size) {
    auto* box = reinterpret_cast<RZ_FBox_InputBox_t*>(formBox);
    RZ_LMgr_Size_t character{0, 0};
    RZ_FBox_FormBoxUtils_GetCharSize(skin, &character);
    // A character that could not be measured gives no size.
    if (character.width <= 0 || character.height <= 0) {
        size->width = 0;
        size->height = 0;
        return RZ_STAT_SUCCESS;
    }
    const RZ_Uint16 columns = box->columns ? box->columns : kDefaultColumns;
    const RZ_Int32 rows = RZ_FBox_InputBox_CallGetRows(box);
    // Calculated in 32 bits and clamped later: 4000 columns of 10 pixels make 40000, which does
    // not fit the 16-bit size.
    RZ_Int32 width = static_cast<RZ_Int32>(character.width) * columns;
    // Rows are one pixel apart, with no gap after the last one. Zero rows give -1, which the clamp
    // below turns into 0.
    RZ_Int32 height = rows * (character.height + 1) - 1;
    const auto maxWidth = static_cast<RZ_Int16>(RZ_FBox_FormBoxUtils_GetMaxWidth(&formBox->super.super));
    // The box never gets wider than the maximum for its place, and a negative maximum counts as 0.
    // The height has no such limit.
    if (maxWidth < width) width = maxWidth < 0 ? 0 : maxWidth;
    size->width = static_cast<RZ_Int16>(width > kWidest ? kWidest : width);
    size->height = static_cast<RZ_Int16>(height > kWidest ? kWidest : height < 0 ? 0 : height);
    return RZ_STAT_SUCCESS;
}

// Editing starts with the cursor behind the last character. The cursor is a signed 16-bit value,
// so a length above 0x7FFF is cut to that.
RZ_Status_t RZ_FBox_InputSkin_Activate(RZ_FBox_InputSkin_t* skin, void*) {
    RZ_FBox_InputBox_t* box = RZ_FBox_InputSkin_BoxOf(skin);
    const RZ_Uint16 length = RZ_FBox_InputBox_GetLength(box);
    box->cursor = static_cast<RZ_Int16>(length > 0x7FFF ? 0x7FFF : length);
    return RZ_STAT_SUCCESS;
}

// ---- The OK and clear actions ----

namespace {

// Takes the box as its one argument, matching the two New functions below. The box is only
// borrowed, while the label belongs to the action; without a label the construction fails.
RZ_Status_t ActionConstruct(RZ_Object_t* object, va_list* args) {
    auto* action = reinterpret_cast<RZ_FBox_InputAction_t*>(object);
    action->box = reinterpret_cast<RZ_FBox_InputBox_t*>(va_arg(*args, RZ_Word));
    action->label = RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(kClear), 5, 0);
    return action->label ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

// Deletes the label but leaves the box alone, which the action does not own.
void ActionDestruct(RZ_Object_t* object) {
    auto* action = reinterpret_cast<RZ_FBox_InputAction_t*>(object);
    if (action->label) RZ_Object_Delete(action->label);
    action->label = nullptr;
}

}  // namespace

const RZ_FBox_InputAction_Class_t RZ_FBox_OkAction_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_FBox_InputAction_t),
     ActionConstruct,
     ActionDestruct},
    RZ_FBox_OkAction_Perform,
    RZ_FBox_InputAction_GetLabel};

const RZ_FBox_InputAction_Class_t RZ_FBox_ClearAction_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_FBox_InputAction_t),
     ActionConstruct,
     ActionDestruct},
    RZ_FBox_ClearAction_Perform,
    RZ_FBox_InputAction_GetLabel};

RZ_FBox_InputAction_t* RZ_FBox_OkAction_New(RZ_FBox_InputBox_t* box) {
    return static_cast<RZ_FBox_InputAction_t*>(RZ_Object_New(&RZ_FBox_OkAction_Class, box));
}

RZ_FBox_InputAction_t* RZ_FBox_ClearAction_New(RZ_FBox_InputBox_t* box) {
    return static_cast<RZ_FBox_InputAction_t*>(RZ_Object_New(&RZ_FBox_ClearAction_Class, box));
}

// Stores the edited value through the same commit that the interactor uses, and hands its status
// to the caller.
RZ_Status_t RZ_FBox_OkAction_Perform(RZ_LMgr_Action_t* action) {
    RZ_FBox_InputBox_t* box = reinterpret_cast<RZ_FBox_InputAction_t*>(action)->box;
    return RZ_FBox_InputBox_Commit(box);
}

RZ_Status_t RZ_FBox_ClearAction_Perform(RZ_LMgr_Action_t*) { return RZ_STAT_SUCCESS; }

// The label stays the action's property and dies with it, so a caller must not delete it.
RZ_Text_Abstract_t* RZ_FBox_InputAction_GetLabel(RZ_LMgr_Action_t* action) {
    return reinterpret_cast<RZ_FBox_InputAction_t*>(action)->label;
}
