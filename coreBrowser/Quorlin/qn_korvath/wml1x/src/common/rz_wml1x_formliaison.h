// The form liaison of WML decks: what the input, select and option boxes of
// a card ask about their control. The control id a box holds is the WML
// element id of its input, select or option; an input's value is the
// variable its name attribute names, an option's state the content
// handler's option state, and an entry must conform to the input's format,
// emptyok and maxlength attributes.
#pragma once

#include "rz_fbox_formbox.h"

struct RZ_Wml1x_ContentHandler_t;

struct RZ_Wml1x_FormLiaison_t {
    RZ_FBox_FormLiaison_t super;
    RZ_Wml1x_ContentHandler_t* contentHandler;  // the owner; not owned
    RZ_Text_Abstract_t* lastValue;              // the last text handed out by get string value; owned
};
extern const RZ_FBox_FormLiaison_Class_t RZ_Wml1x_FormLiaison_Class;

// What a control id names.
enum RZ_Wml1x_ControlKind : RZ_Uint8 {
    RZ_WML1X_CONTROL_NONE = 0,      // no element, or one that is no control of its own
    RZ_WML1X_CONTROL_PASSWORD = 1,  // an input whose type begins with "password"
    RZ_WML1X_CONTROL_TEXT = 2,      // any other input
    RZ_WML1X_CONTROL_OPTION = 3,
};

// Null when out of memory; deleted with RZ_Object_Delete.
RZ_FBox_FormLiaison_t* RZ_Wml1x_FormLiaison_New(RZ_Wml1x_ContentHandler_t* ch);
// The kind of the control an id names on the shown card.
RZ_Wml1x_ControlKind RZ_Wml1x_FormLiaison_GetControlKind(RZ_Wml1x_FormLiaison_t* liaison, RZ_DOM_Node_t* id);

// The operations, in slot order.
RZ_Status_t RZ_Wml1x_FormLiaison_SetStringValue(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id,
                                                RZ_Text_Abstract_t* text);
RZ_Status_t RZ_Wml1x_FormLiaison_ValidateStringValue(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id,
                                                     RZ_Text_Abstract_t* text);
RZ_Status_t RZ_Wml1x_FormLiaison_GetStringValue(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id,
                                                RZ_Text_Abstract_t** text);
RZ_Status_t RZ_Wml1x_FormLiaison_SetBoolValue(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id,
                                              const RZ_Uint8* value);
RZ_Status_t RZ_Wml1x_FormLiaison_ToggleBoolValue(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id);
RZ_Status_t RZ_Wml1x_FormLiaison_GetBoolValue(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id, RZ_Uint8* value);
RZ_Uint8 RZ_Wml1x_FormLiaison_IsMultiple(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id);
