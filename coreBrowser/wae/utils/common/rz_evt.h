// Event objects of the browser's view: key presses, focus changes,
// scrolling, tab moves, activation and timer expiries, passed to the event
// listeners of the boxes, which test the class and read the fields. They are
// usually initialized in place on the caller's stack and never deleted.
#pragma once

#include "rz_object.h"

struct RZ_Evt_Event_t {
    RZ_Object_Core_t core;
};
struct RZ_Evt_ActivateEvent_t {
    RZ_Evt_Event_t super;
    RZ_Uint8 activationType;  // 0 by default
    RZ_Uint32 value;
};
struct RZ_Evt_ScrollEvent_t {
    RZ_Evt_Event_t super;
    RZ_Int32 direction;
    RZ_Uint16 amount;
};
struct RZ_Evt_TabEvent_t {
    RZ_Evt_Event_t super;
    RZ_Int32 direction;
};
struct RZ_Evt_FocusEvent_t {
    RZ_Evt_Event_t super;
    RZ_Uint8 focus;  // 1 gained, 0 lost
};
struct RZ_Evt_KeyEvent_t {
    RZ_Evt_Event_t super;
    RZ_Uint8 flag1;
    RZ_Uint8 flag2;
};
struct RZ_Evt_ControlKeyEvent_t {
    RZ_Evt_KeyEvent_t super;
    RZ_Int32 keyCode;
};
struct RZ_Evt_UnicodeKeyEvent_t {
    RZ_Evt_KeyEvent_t super;
    RZ_Ucs2 character;
};
struct RZ_Evt_AccessKeyEvent_t {
    RZ_Evt_KeyEvent_t super;
};
// The view widget's save-to-phone-book command; no fields.
struct RZ_Evt_SaveToPhoneBookEvent_t {
    RZ_Evt_Event_t super;
};
struct RZ_Evt_TimerEvent_t {
    RZ_Evt_Event_t super;
    RZ_Uint32 value;
};

extern const RZ_Object_DynamicClass_t RZ_Evt_Event_Class;
extern const RZ_Object_DynamicClass_t RZ_Evt_ActivateEvent_Class;
extern const RZ_Object_DynamicClass_t RZ_Evt_ScrollEvent_Class;
extern const RZ_Object_DynamicClass_t RZ_Evt_TabEvent_Class;
extern const RZ_Object_DynamicClass_t RZ_Evt_FocusEvent_Class;
extern const RZ_Object_DynamicClass_t RZ_Evt_KeyEvent_Class;
extern const RZ_Object_DynamicClass_t RZ_Evt_ControlKeyEvent_Class;
extern const RZ_Object_DynamicClass_t RZ_Evt_UnicodeKeyEvent_Class;
extern const RZ_Object_DynamicClass_t RZ_Evt_AccessKeyEvent_Class;
extern const RZ_Object_DynamicClass_t RZ_Evt_TimerEvent_Class;
extern const RZ_Object_DynamicClass_t RZ_Evt_SaveToPhoneBookEvent_Class;

// An activate event in place with every field 0.
RZ_Status_t RZ_Evt_ActivateEvent_Initialize(RZ_Evt_ActivateEvent_t* event);
RZ_Status_t RZ_Evt_ScrollEvent_Initialize(RZ_Evt_ScrollEvent_t* event, RZ_Int32 direction, RZ_Uint16 amount);
RZ_Status_t RZ_Evt_TabEvent_Initialize(RZ_Evt_TabEvent_t* event, RZ_Int32 direction);
RZ_Status_t RZ_Evt_FocusEvent_Initialize(RZ_Evt_FocusEvent_t* event, RZ_Uint8 focus);
RZ_Status_t RZ_Evt_ControlKeyEvent_Initialize(RZ_Evt_ControlKeyEvent_t* event, RZ_Int32 keyCode);
RZ_Status_t RZ_Evt_UnicodeKeyEvent_Initialize(RZ_Evt_UnicodeKeyEvent_t* event, RZ_Ucs2 character);
RZ_Status_t RZ_Evt_AccessKeyEvent_Initialize(RZ_Evt_AccessKeyEvent_t* event);
RZ_Status_t RZ_Evt_SaveToPhoneBookEvent_Initialize(RZ_Evt_SaveToPhoneBookEvent_t* event);
// True exactly for an activate event of activation type 1.
RZ_Bool RZ_Evt_ActivateEvent_GetFlag(const void* event);
