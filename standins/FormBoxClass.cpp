/*
 * Builds the class tables for form, input and password boxes and for a validator, whose own
 * operations do nothing or accept everything. Layout and drawing come from the layout manager's
 * box functions. An input box adds a text value to the form box, made in InputConstruct and
 * deleted in InputDestruct. The input and password tables are made at start-up by copying the form
 * box table, so the definitions must stay in this order.
 */
#include "FormBoxClass.h"

namespace {

RZ_Status_t Nothing(RZ_FBox_FormBox_t*) { return RZ_STAT_SUCCESS; }

}  // namespace

const RZ_FBox_FormBox_Class_t RZ_FBox_FormBox_Class = {
    {{{{RZ_Class(&RZ_LMgr_ActiveBox_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_FBox_FormBox_t),
      RZ_LMgr_ActiveBox_Construct,
      nullptr},
     RZ_LMgr_Box_DefaultSplit,
     RZ_LMgr_Box_DefaultResize,
     RZ_LMgr_Box_DefaultGetMinimumContentSize,
     RZ_LMgr_Box_DefaultHasFixedContentSize,
     RZ_LMgr_Box_DefaultConstrain,
     RZ_LMgr_Box_Draw,
     RZ_LMgr_Box_Render,
     RZ_LMgr_Box_DefaultGetBaseline,
     RZ_LMgr_Box_DefaultShift,
     RZ_LMgr_Box_DefaultClone},
    Nothing,
    Nothing,
    Nothing};

// Capacity and event handler pass through RZ_Object_New as variable arguments to the construct
// function in the table.
RZ_FBox_FormBox_t* RZ_FBox_FormBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler) {
    return static_cast<RZ_FBox_FormBox_t*>(RZ_Object_New(&RZ_FBox_FormBox_Class, capacity, eventHandler));
}

namespace {

RZ_Status_t InputConstruct(RZ_Object_t* object, va_list* args) {
    // The active box constructor runs first and takes capacity and handler from the shared
    // argument list, which leaves the value as the next argument.
    const RZ_Status_t status = RZ_LMgr_ActiveBox_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    auto* box = reinterpret_cast<RZ_FBox_InputBox_t*>(object);
    const auto* value = reinterpret_cast<const RZ_Ucs2*>(va_arg(*args, RZ_Word));
    // A box without a value is valid and gets no text object; an empty string does get one, of
    // length 0.
    if (!value) return RZ_STAT_SUCCESS;
    RZ_Text_Length_t n = 0;
    while (value[n]) ++n;
    box->value = RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(value), n, RZ_TEXT_COPY);
    return box->value ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

void InputDestruct(RZ_Object_t* object) {
    auto* box = reinterpret_cast<RZ_FBox_InputBox_t*>(object);
    if (box->value) RZ_Object_Delete(box->value);
    // Cleared so that the deleted text cannot be reached or deleted again through the box.
    box->value = nullptr;
}

RZ_Status_t AcceptAll(RZ_FBox_Validator_t*, RZ_Text_Abstract_t*) { return RZ_STAT_SUCCESS; }
// Reports success with a null format, so a caller has to expect that there is none.
RZ_Status_t NoFormat(RZ_FBox_Validator_t*, const RZ_Ucs2** format, RZ_Uint32* emptyOk) {
    *format = nullptr;
    *emptyOk = 0;
    return RZ_STAT_SUCCESS;
}

// Changes only the superclass, the instance size and the two life-cycle functions; the rest is
// inherited by copying. The size must be that of the input box, as its value lies beyond the form
// box part.
RZ_FBox_FormBox_Class_t InputClass(const RZ_Object_Class_t* super) {
    RZ_FBox_FormBox_Class_t cls = RZ_FBox_FormBox_Class;
    cls.box.dynamic.base.core.superclass = super;
    cls.box.dynamic.instanceSize = sizeof(RZ_FBox_InputBox_t);
    cls.box.dynamic.construct = InputConstruct;
    cls.box.dynamic.destruct = InputDestruct;
    return cls;
}

}  // namespace

const RZ_FBox_FormBox_Class_t RZ_FBox_InputBox_Class = InputClass(RZ_Class(&RZ_FBox_FormBox_Class));
const RZ_FBox_FormBox_Class_t RZ_FBox_PasswordBox_Class = [] {
    // Construction stays InputConstruct, so a password box takes the same arguments and holds its
    // value in the same way.
    RZ_FBox_FormBox_Class_t cls = InputClass(RZ_Class(&RZ_FBox_InputBox_Class));
    cls.box.dynamic.destruct = nullptr;  // the input level's runs
    return cls;
}();

// The class passed decides between input and password box. The 0 and the null stand in the places
// of capacity and handler, which the constructor reads before the value.
RZ_FBox_InputBox_t* RZ_FBox_InputBox_New(const RZ_FBox_FormBox_Class_t* cls, const RZ_Ucs2* value) {
    return static_cast<RZ_FBox_InputBox_t*>(RZ_Object_New(cls, 0, nullptr, value));
}

const RZ_FBox_Validator_Class_t RZ_FBox_Validator_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_FBox_Validator_t),
     nullptr,
     nullptr},
    AcceptAll,
    NoFormat};
