#include "WmlFormLiaison.h"

#include <cstdarg>

#include "rz_fbox_formbox.h"

namespace {

struct Liaison {
    RZ_FBox_FormLiaison_t super;
    RZ_Wml1x_ContentHandler_t* ch;  // not owned
};

RZ_Status_t Construct(RZ_Object_t* object, va_list* args) {
    reinterpret_cast<Liaison*>(object)->ch = reinterpret_cast<RZ_Wml1x_ContentHandler_t*>(va_arg(*args, RZ_Word));
    return RZ_STAT_SUCCESS;
}

RZ_Status_t AddControl(RZ_FBox_FormLiaison_t*, RZ_DOM_Node_t*) { return 0; }
RZ_Status_t InitStringValue(RZ_FBox_FormLiaison_t*, RZ_DOM_Node_t*, RZ_Uint16) { return 0; }
RZ_Status_t SetStringValue(RZ_FBox_FormLiaison_t*, RZ_DOM_Node_t*, RZ_Text_Abstract_t*) { return 0; }
RZ_Status_t ValidateStringValue(RZ_FBox_FormLiaison_t*, RZ_DOM_Node_t*, RZ_Text_Abstract_t*) { return 0; }
// No value yet, so that an input box can be made over the liaison.
RZ_Status_t GetStringValue(RZ_FBox_FormLiaison_t*, RZ_DOM_Node_t*, RZ_Text_Abstract_t** text) {
    if (text) *text = nullptr;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t SetBoolValue(RZ_FBox_FormLiaison_t*, RZ_DOM_Node_t*, const RZ_Uint8*) { return 0; }
RZ_Status_t ToggleBoolValue(RZ_FBox_FormLiaison_t*, RZ_DOM_Node_t*) { return 0; }
RZ_Status_t GetBoolValue(RZ_FBox_FormLiaison_t*, RZ_DOM_Node_t*, RZ_Uint8*) { return 0; }
RZ_Status_t Reset(RZ_FBox_FormLiaison_t*) { return 0; }
RZ_Status_t Submit(RZ_FBox_FormLiaison_t*, RZ_DOM_Node_t*) { return 0; }
RZ_Uint8 IsMultiple(RZ_FBox_FormLiaison_t*, RZ_DOM_Node_t*) { return 0; }
RZ_Uint8 IsInitiallySelected(RZ_FBox_FormLiaison_t*, RZ_DOM_Node_t*) { return 0; }
RZ_Uint8 GetInitialBoolValue(RZ_FBox_FormLiaison_t*, RZ_DOM_Node_t*) { return 0; }
RZ_Status_t InitBoolValue(RZ_FBox_FormLiaison_t*, RZ_DOM_Node_t*) { return 0; }

const RZ_FBox_FormLiaison_Class_t kClass = {
    {{{RZ_Class(&RZ_FBox_FormLiaison_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(Liaison), Construct, nullptr},
    AddControl, InitStringValue, SetStringValue, ValidateStringValue, GetStringValue, SetBoolValue, ToggleBoolValue,
    GetBoolValue, Reset, Submit, IsMultiple, IsInitiallySelected, GetInitialBoolValue, InitBoolValue,
};

}  // namespace

RZ_FBox_FormLiaison_t* RZ_Wml1x_FormLiaison_New(RZ_Wml1x_ContentHandler_t* ch) {
    return static_cast<RZ_FBox_FormLiaison_t*>(RZ_Object_New(&kClass, reinterpret_cast<RZ_Word>(ch)));
}
