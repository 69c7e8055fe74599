/*
 * Sends events made on the stack to form boxes and plays the editor's answer against an input box.
 * Type writes the new value into the box first, because the check reads it from there, and then
 * either commits it or puts the form's value back. Lists are read through Children, which copies a
 * vector of child pointers, and Options descends from there into groups. The returned box pointers
 * are borrowed from the tree.
 */
#include "form_acts.h"

#include <string>

#include "box_walk.h"
#include "rz_evt.h"
#include "xhtml_test_support.h"

namespace xt {

RZ_Uint8 Activate(void* box) {
    RZ_Evt_ActivateEvent_t event;
    RZ_Evt_ActivateEvent_Initialize(&event);
    return SendEvent(static_cast<RZ_LMgr_Box_t*>(box), &event);
}

RZ_Uint8 Focus(void* box, RZ_Uint8 focus) {
    RZ_Evt_FocusEvent_t event;
    RZ_Evt_FocusEvent_Initialize(&event, focus);
    return SendEvent(static_cast<RZ_LMgr_Box_t*>(box), &event);
}

RZ_Status_t Type(RZ_FBox_InputBox_t* box, const char16_t* text) {
    const std::u16string typed(text);
    RZ_Text_Abstract_t* value = RZ_Text_UCS2_New(reinterpret_cast<RZ_Ucs2*>(const_cast<char16_t*>(typed.c_str())),
                                                 static_cast<RZ_Text_Length_t>(typed.size()), RZ_TEXT_COPY);
    if (!value) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Status_t status = RZ_FBox_InputBox_SetValueText(box, value);
    // Deleted before the status is looked at, so a refused write does not leak the text.
    RZ_Object_Delete(value);
    if (status != RZ_STAT_SUCCESS) return status;
    status = RZ_FBox_InputBox_Validate(box);
    if (status == RZ_STAT_FBOX_INVALID_INPUT) {
        // The editor opens again; the form keeps what it had.
        RZ_FBox_FormLiaison_t* liaison = box->super.formLiaison;
        // Stays null when the form holds no value, and the box is then set to null. It is not
        // deleted here, unlike the value of an option, which is a new text.
        RZ_Text_Abstract_t* kept = nullptr;
        RZ_FBox_FormLiaison_ClassOf(liaison)->getStringValue(liaison, box->super.formControlId, &kept);
        RZ_FBox_InputBox_SetValueText(box, kept);
        return status;
    }
    if (status != RZ_STAT_SUCCESS) return status;
    return RZ_FBox_InputBox_Commit(box);
}

std::string ValueOf(RZ_FBox_InputBox_t* box) {
    RZ_Text_Abstract_t* text = RZ_FBox_EditableString_GetText(box->editableString, 0);
    const std::string value = TextOf(text);
    if (text) RZ_Object_Delete(text);
    return value;
}

std::vector<RZ_FBox_FormBox_t*> Children(RZ_ADT_ResizableVector_t* children) {
    std::vector<RZ_FBox_FormBox_t*> out;
    if (!children) return out;
    const auto count = RZ_ADT_Vector_GetSize(children);
    for (decltype(RZ_ADT_Vector_GetSize(children)) i = 0; i < count; ++i)
        out.push_back(*static_cast<RZ_FBox_FormBox_t**>(RZ_ADT_Vector_ElementAt(children, i)));
    return out;
}

namespace {

void CollectOptions(RZ_ADT_ResizableVector_t* children, std::vector<RZ_FBox_OptionBox_t*>& out) {
    for (RZ_FBox_FormBox_t* child : Children(children)) {
        if (RZ_Object_IsInstanceOf(child, &RZ_FBox_OptionBox_Class))
            out.push_back(reinterpret_cast<RZ_FBox_OptionBox_t*>(child));
        else if (RZ_Object_IsInstanceOf(child, &RZ_FBox_OptGrpBox_Class))
            CollectOptions(reinterpret_cast<RZ_FBox_OptGrpBox_t*>(child)->children, out);
    }
}

}  // namespace

std::vector<RZ_FBox_OptionBox_t*> Options(RZ_FBox_SelectBox_t* select) {
    std::vector<RZ_FBox_OptionBox_t*> out;
    CollectOptions(select->children, out);
    return out;
}

}  // namespace xt
