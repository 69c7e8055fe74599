// Stand-in for the form boxes' base class (the browser's form boxes come
// later): an active box with three operations of its own after the ten box
// operations, so that the layout's class tests and dumps know form controls;
// the input and password boxes with the value of their editable string, and
// the validator interface that input boxes ask about their text.
#pragma once

#include "rz_lmgr_container.h"
#include "rz_text.h"

struct RZ_FBox_FormBox_t {
    RZ_LMgr_ActiveBox_t super;
    RZ_Object_t* controlNode;  // the element node; not owned
    RZ_Object_t* liaison;      // the form liaison; not owned
};

struct RZ_FBox_FormBox_Class_t {
    RZ_LMgr_Box_Class_t box;
    RZ_Status_t (*createSkin)(RZ_FBox_FormBox_t* box);
    RZ_Status_t (*createInteractor)(RZ_FBox_FormBox_t* box);
    RZ_Status_t (*reset)(RZ_FBox_FormBox_t* box);
};
extern const RZ_FBox_FormBox_Class_t RZ_FBox_FormBox_Class;

// A form box with the property capacity and event handler of an active box;
// its size is the box default (the `width` and `height` properties, else 8).
RZ_FBox_FormBox_t* RZ_FBox_FormBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler);

// The editable text of an input; a password box is an input that hides it.
struct RZ_FBox_InputBox_t {
    RZ_FBox_FormBox_t super;
    RZ_Text_Abstract_t* value;  // owned, may be null
};
extern const RZ_FBox_FormBox_Class_t RZ_FBox_InputBox_Class;
extern const RZ_FBox_FormBox_Class_t RZ_FBox_PasswordBox_Class;
// The value's text is copied; null when out of memory.
RZ_FBox_InputBox_t* RZ_FBox_InputBox_New(const RZ_FBox_FormBox_Class_t* cls, const RZ_Ucs2* value);

// A value that a validator refuses.
constexpr RZ_Status_t RZ_STAT_FBOX_INVALID_INPUT = 148;

struct RZ_FBox_Validator_t {
    RZ_Object_Core_t core;
};
struct RZ_FBox_Validator_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    // 1 when the text (may be null) is acceptable, else 148.
    RZ_Status_t (*validate)(RZ_FBox_Validator_t* validator, RZ_Text_Abstract_t* text);
    // The format (kept by the validator, may be null) and whether an empty
    // value is required or allowed; 1.
    RZ_Status_t (*getFormat)(RZ_FBox_Validator_t* validator, const RZ_Ucs2** format, RZ_Uint32* emptyOk);
};
extern const RZ_FBox_Validator_Class_t RZ_FBox_Validator_Class;
