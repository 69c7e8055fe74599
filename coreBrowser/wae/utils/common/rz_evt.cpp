/*
 * Builds the class records of the view's event objects and fills such objects in place. An
 * Initialize function hands its record and the field values to RZ_Object_Initialize as variadic
 * arguments, and the construct function named in that record reads them back in the same order, so
 * the two must be changed together. The records form a tree: control, unicode and access key
 * events sit under the key event, and the key event and the others under RZ_Evt_Event_Class, so a
 * class test can ask for one kind or a whole family.
 */
#include "rz_evt.h"

namespace {

// Reads one argument as a full RZ_Word whatever the field's type; the callers narrow it with a
// cast. The list comes by pointer, so each call moves the caller's own list on to the next value.
RZ_Word Next(va_list* args) { return va_arg(*args, RZ_Word); }

// Direction must be read before amount, the order in which RZ_Evt_ScrollEvent_Initialize passes
// them. A null object fails before any argument is consumed.
RZ_Status_t ScrollConstruct(RZ_Object_t* object, va_list* args) {
    if (!object) return RZ_STAT_FAILURE;
    auto* e = reinterpret_cast<RZ_Evt_ScrollEvent_t*>(object);
    e->direction = static_cast<RZ_Int32>(Next(args));
    e->amount = static_cast<RZ_Uint16>(Next(args));
    return RZ_STAT_SUCCESS;
}

RZ_Status_t TabConstruct(RZ_Object_t* object, va_list* args) {
    if (!object) return RZ_STAT_FAILURE;
    reinterpret_cast<RZ_Evt_TabEvent_t*>(object)->direction = static_cast<RZ_Int32>(Next(args));
    return RZ_STAT_SUCCESS;
}

RZ_Status_t FocusConstruct(RZ_Object_t* object, va_list* args) {
    reinterpret_cast<RZ_Evt_FocusEvent_t*>(object)->focus = static_cast<RZ_Uint8>(Next(args));
    return RZ_STAT_SUCCESS;
}

// The part shared by the key events. It takes nothing from the argument list, so a constructor
// that calls it first still finds its own value at the front.
RZ_Status_t KeyConstruct(RZ_Object_t* object, va_list*) {
    RZ_ASSERT(object != nullptr);
    // Both flags: key events are initialised in place on their sender's
    // stack, where the second one would otherwise hold whatever was there.
    reinterpret_cast<RZ_Evt_KeyEvent_t*>(object)->flag1 = 0;
    reinterpret_cast<RZ_Evt_KeyEvent_t*>(object)->flag2 = 0;
    return RZ_STAT_SUCCESS;
}

// Sets the key part first and passes a failure on before reading the key code, which is then the
// first and only argument.
RZ_Status_t ControlKeyConstruct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = KeyConstruct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    reinterpret_cast<RZ_Evt_ControlKeyEvent_t*>(object)->keyCode = static_cast<RZ_Int32>(Next(args));
    return RZ_STAT_SUCCESS;
}

// Works like ControlKeyConstruct, but narrows the argument to a single RZ_Ucs2 unit.
RZ_Status_t UnicodeKeyConstruct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = KeyConstruct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    reinterpret_cast<RZ_Evt_UnicodeKeyEvent_t*>(object)->character = static_cast<RZ_Ucs2>(Next(args));
    return RZ_STAT_SUCCESS;
}

RZ_Status_t TimerConstruct(RZ_Object_t* object, va_list* args) {
    reinterpret_cast<RZ_Evt_TimerEvent_t*>(object)->value = static_cast<RZ_Uint32>(Next(args));
    return RZ_STAT_SUCCESS;
}

// Fills a record with the super class, the object's size and its constructor. The last member, the
// destructor, stays null: the events hold plain values and own nothing that would have to be
// released.
RZ_Object_DynamicClass_t Record(const RZ_Object_DynamicClass_t* super, RZ_Uint16 size,
                                          RZ_Object_Construct_f construct) {
    return {{{RZ_Class(super), RZ_Object_Core_QuerySecondary}, nullptr}, size, construct, nullptr};
}

}  // namespace

// Each super record stands above the records that name it, and within one source file C++
// initialises dynamic objects in order of definition. Keep a new event class below its super.
const RZ_Object_DynamicClass_t RZ_Evt_Event_Class = Record(&RZ_Object_Dynamic_Class, sizeof(RZ_Evt_Event_t), nullptr);
const RZ_Object_DynamicClass_t RZ_Evt_ActivateEvent_Class =
    Record(&RZ_Evt_Event_Class, sizeof(RZ_Evt_ActivateEvent_t), nullptr);
const RZ_Object_DynamicClass_t RZ_Evt_ScrollEvent_Class =
    Record(&RZ_Evt_Event_Class, sizeof(RZ_Evt_ScrollEvent_t), ScrollConstruct);
const RZ_Object_DynamicClass_t RZ_Evt_TabEvent_Class = Record(&RZ_Evt_Event_Class, sizeof(RZ_Evt_TabEvent_t), TabConstruct);
const RZ_Object_DynamicClass_t RZ_Evt_FocusEvent_Class =
    Record(&RZ_Evt_Event_Class, sizeof(RZ_Evt_FocusEvent_t), FocusConstruct);
const RZ_Object_DynamicClass_t RZ_Evt_KeyEvent_Class = Record(&RZ_Evt_Event_Class, sizeof(RZ_Evt_KeyEvent_t), KeyConstruct);
const RZ_Object_DynamicClass_t RZ_Evt_ControlKeyEvent_Class =
    Record(&RZ_Evt_KeyEvent_Class, sizeof(RZ_Evt_ControlKeyEvent_t), ControlKeyConstruct);
const RZ_Object_DynamicClass_t RZ_Evt_UnicodeKeyEvent_Class =
    Record(&RZ_Evt_KeyEvent_Class, sizeof(RZ_Evt_UnicodeKeyEvent_t), UnicodeKeyConstruct);
// Adds no field to the key event, so only the class record tells an access key from another key
// event, and no constructor is named here.
const RZ_Object_DynamicClass_t RZ_Evt_AccessKeyEvent_Class =
    Record(&RZ_Evt_KeyEvent_Class, sizeof(RZ_Evt_AccessKeyEvent_t), nullptr);
const RZ_Object_DynamicClass_t RZ_Evt_TimerEvent_Class =
    Record(&RZ_Evt_Event_Class, sizeof(RZ_Evt_TimerEvent_t), TimerConstruct);
const RZ_Object_DynamicClass_t RZ_Evt_SaveToPhoneBookEvent_Class =
    Record(&RZ_Evt_Event_Class, sizeof(RZ_Evt_SaveToPhoneBookEvent_t), nullptr);

RZ_Status_t RZ_Evt_ActivateEvent_Initialize(RZ_Evt_ActivateEvent_t* event) {
    return RZ_Object_Initialize(&RZ_Evt_ActivateEvent_Class, event);
}

RZ_Status_t RZ_Evt_ScrollEvent_Initialize(RZ_Evt_ScrollEvent_t* event, RZ_Int32 direction, RZ_Uint16 amount) {
    return RZ_Object_Initialize(&RZ_Evt_ScrollEvent_Class, event, direction, amount);
}

RZ_Status_t RZ_Evt_TabEvent_Initialize(RZ_Evt_TabEvent_t* event, RZ_Int32 direction) {
    return RZ_Object_Initialize(&RZ_Evt_TabEvent_Class, event, direction);
}

RZ_Status_t RZ_Evt_FocusEvent_Initialize(RZ_Evt_FocusEvent_t* event, RZ_Uint8 focus) {
    return RZ_Object_Initialize(&RZ_Evt_FocusEvent_Class, event, focus);
}

RZ_Status_t RZ_Evt_ControlKeyEvent_Initialize(RZ_Evt_ControlKeyEvent_t* event, RZ_Int32 keyCode) {
    return RZ_Object_Initialize(&RZ_Evt_ControlKeyEvent_Class, event, keyCode);
}

RZ_Status_t RZ_Evt_UnicodeKeyEvent_Initialize(RZ_Evt_UnicodeKeyEvent_t* event, RZ_Ucs2 character) {
    return RZ_Object_Initialize(&RZ_Evt_UnicodeKeyEvent_Class, event, character);
}

RZ_Status_t RZ_Evt_AccessKeyEvent_Initialize(RZ_Evt_AccessKeyEvent_t* event) {
    return RZ_Object_Initialize(&RZ_Evt_AccessKeyEvent_Class, event);
}

RZ_Status_t RZ_Evt_SaveToPhoneBookEvent_Initialize(RZ_Evt_SaveToPhoneBookEvent_t* event) {
    return RZ_Object_Initialize(&RZ_Evt_SaveToPhoneBookEvent_Class, event);
}

// Other event classes are turned away before the cast, because activationType exists only in the
// activate event. A scroll event gives false, an activate event of type 0 gives false and one of
// type 1 gives true.
RZ_Bool RZ_Evt_ActivateEvent_GetFlag(const void* event) {
    RZ_ASSERT(RZ_Object_IsInstanceOf(event, &RZ_Evt_Event_Class));
    if (!RZ_Object_IsInstanceOf(event, &RZ_Evt_ActivateEvent_Class)) return false;
    return static_cast<const RZ_Evt_ActivateEvent_t*>(event)->activationType == 1;
}
