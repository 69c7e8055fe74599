// Stand-in for the browser's form boxes (the form boxes come later): the
// form box base class, an active box with three operations of its own after
// the ten box operations (create skin, create interactor, reset), and the
// boxes of every control (input, password, text area, check box, radio,
// button, image button, select with options and option groups), each
// drawing a bordered box with its value. The boxes keep no value of their
// own: they read and change it through the form liaison interface, whose
// fourteen slots the markup side implements. A test acts on a box as the
// user would: typing into an input, activating a check box, button or
// option.
#pragma once

// The stand-in's names are its own, apart from the form boxes being built
// beside it.
#define RZ_FBox_ButtonBox_Class SI_RZ_FBox_ButtonBox_Class
#define RZ_FBox_ButtonBox_New SI_RZ_FBox_ButtonBox_New
#define RZ_FBox_ButtonBox_t SI_RZ_FBox_ButtonBox_t
#define RZ_FBox_CheckBox_Class SI_RZ_FBox_CheckBox_Class
#define RZ_FBox_CheckBox_GetState SI_RZ_FBox_CheckBox_GetState
#define RZ_FBox_CheckBox_New SI_RZ_FBox_CheckBox_New
#define RZ_FBox_CheckBox_t SI_RZ_FBox_CheckBox_t
#define RZ_FBox_FormBox_Activate SI_RZ_FBox_FormBox_Activate
#define RZ_FBox_FormBox_Class SI_RZ_FBox_FormBox_Class
#define RZ_FBox_FormBox_Class_t SI_RZ_FBox_FormBox_Class_t
#define RZ_FBox_FormBox_InitRadioBoxes SI_RZ_FBox_FormBox_InitRadioBoxes
#define RZ_FBox_FormBox_New SI_RZ_FBox_FormBox_New
#define RZ_FBox_FormBox_Reset SI_RZ_FBox_FormBox_Reset
#define RZ_FBox_FormBox_t SI_RZ_FBox_FormBox_t
#define RZ_FBox_FormLiaison_Class SI_RZ_FBox_FormLiaison_Class
#define RZ_FBox_FormLiaison_ClassOf SI_RZ_FBox_FormLiaison_ClassOf
#define RZ_FBox_FormLiaison_Class_t SI_RZ_FBox_FormLiaison_Class_t
#define RZ_FBox_FormLiaison_t SI_RZ_FBox_FormLiaison_t
#define RZ_FBox_ImageButtonBox_Class SI_RZ_FBox_ImageButtonBox_Class
#define RZ_FBox_ImageButtonBox_New SI_RZ_FBox_ImageButtonBox_New
#define RZ_FBox_InputBox_Class SI_RZ_FBox_InputBox_Class
#define RZ_FBox_InputBox_GetInputFormat SI_RZ_FBox_InputBox_GetInputFormat
#define RZ_FBox_InputBox_New SI_RZ_FBox_InputBox_New
#define RZ_FBox_InputBox_SetValue SI_RZ_FBox_InputBox_SetValue
#define RZ_FBox_InputBox_Type SI_RZ_FBox_InputBox_Type
#define RZ_FBox_InputBox_t SI_RZ_FBox_InputBox_t
#define RZ_FBox_OptGrpBox_AddOption SI_RZ_FBox_OptGrpBox_AddOption
#define RZ_FBox_OptGrpBox_Class SI_RZ_FBox_OptGrpBox_Class
#define RZ_FBox_OptGrpBox_New SI_RZ_FBox_OptGrpBox_New
#define RZ_FBox_OptGrpBox_t SI_RZ_FBox_OptGrpBox_t
#define RZ_FBox_OptionBox_Class SI_RZ_FBox_OptionBox_Class
#define RZ_FBox_OptionBox_New SI_RZ_FBox_OptionBox_New
#define RZ_FBox_PasswordBox_Class SI_RZ_FBox_PasswordBox_Class
#define RZ_FBox_PasswordBox_New SI_RZ_FBox_PasswordBox_New
#define RZ_FBox_RadioBox_Class SI_RZ_FBox_RadioBox_Class
#define RZ_FBox_RadioBox_New SI_RZ_FBox_RadioBox_New
#define RZ_FBox_SelectBox_AddOptGrp SI_RZ_FBox_SelectBox_AddOptGrp
#define RZ_FBox_SelectBox_AddOption SI_RZ_FBox_SelectBox_AddOption
#define RZ_FBox_SelectBox_Class SI_RZ_FBox_SelectBox_Class
#define RZ_FBox_SelectBox_New SI_RZ_FBox_SelectBox_New
#define RZ_FBox_SelectBox_Options SI_RZ_FBox_SelectBox_Options
#define RZ_FBox_SelectBox_t SI_RZ_FBox_SelectBox_t
#define RZ_FBox_TextAreaBox_Class SI_RZ_FBox_TextAreaBox_Class
#define RZ_FBox_TextAreaBox_New SI_RZ_FBox_TextAreaBox_New
#define RZ_FBox_Validator_Class SI_RZ_FBox_Validator_Class
#define RZ_FBox_Validator_Class_t SI_RZ_FBox_Validator_Class_t
#define RZ_FBox_Validator_t SI_RZ_FBox_Validator_t

#include <vector>

#include "rz_lmgr_container.h"
#include "rz_text.h"

// A DOM element node (the markup side's).
struct RZ_TinyTree_Node_t;
using RZ_DOM_Node_t = RZ_TinyTree_Node_t;

struct RZ_FBox_FormLiaison_t;
struct RZ_Image_AbstractImage_t;

struct RZ_FBox_FormBox_t {
    RZ_LMgr_ActiveBox_t super;
    RZ_DOM_Node_t* controlNode;       // the element node; not owned
    RZ_FBox_FormLiaison_t* liaison;   // not owned
    const void* appServices;          // the browser application's; not owned
    RZ_Status_t lastStatus;           // of the last action, for the error notification
};

struct RZ_FBox_FormBox_Class_t {
    RZ_LMgr_Box_Class_t box;
    RZ_Status_t (*createSkin)(RZ_FBox_FormBox_t* box);
    RZ_Status_t (*createInteractor)(RZ_FBox_FormBox_t* box);
    RZ_Status_t (*reset)(RZ_FBox_FormBox_t* box);
};
extern const RZ_FBox_FormBox_Class_t RZ_FBox_FormBox_Class;

// A form box with the property capacity and event handler of an active box
// and no control; its size is the box default (the `width` and `height`
// properties, else 8).
RZ_FBox_FormBox_t* RZ_FBox_FormBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler);
// The reset slot of a box.
inline RZ_Status_t RZ_FBox_FormBox_Reset(RZ_FBox_FormBox_t* box) {
    return RZ_ClassOf<RZ_FBox_FormBox_Class_t>(box)->reset(box);
}

// ---- The form liaison interface ----

struct RZ_FBox_FormLiaison_t {
    RZ_Object_Core_t core;
    RZ_LMgr_Box_t* boxTree;  // the container holding the form's boxes; not owned
};
struct RZ_FBox_FormLiaison_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    RZ_Status_t (*addControl)(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* node);                        // 0
    RZ_Status_t (*setInitialStringValue)(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* node,
                                         RZ_Uint16 maxLength);                                               // 1
    RZ_Status_t (*setStringValue)(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* node,
                                  RZ_Text_Abstract_t* text);                                                 // 2
    RZ_Status_t (*validateStringValue)(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* node,
                                       RZ_Text_Abstract_t* text);                                            // 3
    RZ_Status_t (*getStringValue)(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* node,
                                  RZ_Text_Abstract_t** text);                                                // 4
    RZ_Status_t (*setBoolValue)(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* node, const RZ_Uint8* value);  // 5
    RZ_Uint8 (*toggleBoolValue)(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* node);                       // 6
    RZ_Status_t (*getBoolValue)(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* node, RZ_Uint8* value);       // 7
    RZ_Status_t (*reset)(RZ_FBox_FormLiaison_t* liaison);                                                    // 8
    RZ_Status_t (*submit)(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* node);                             // 9
    RZ_Uint8 (*isMultipleSelect)(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* node);                      // 10
    RZ_Uint8 (*isOptionInitiallySelected)(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* node);             // 11
    RZ_Uint8 (*getInitialBoolValue)(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* node);                   // 12
    RZ_Status_t (*initRadioGroup)(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* node);                     // 13
};
extern const RZ_FBox_FormLiaison_Class_t RZ_FBox_FormLiaison_Class;
inline const RZ_FBox_FormLiaison_Class_t* RZ_FBox_FormLiaison_ClassOf(RZ_FBox_FormLiaison_t* liaison) {
    return RZ_ClassOf<RZ_FBox_FormLiaison_Class_t>(liaison);
}
// Slot 13 for the control node of every radio box below the liaison's box
// tree (pre-order); 10 when the visitor cannot be made, else 1.
RZ_Status_t RZ_FBox_FormBox_InitRadioBoxes(RZ_FBox_FormLiaison_t* liaison);

// ---- Validators ----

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

// ---- Text inputs ----

constexpr RZ_Uint16 RZ_FBOX_DEFAULT_MAX_LENGTH = 839;

// The editable text of an input; a password box is an input that hides it.
struct RZ_FBox_InputBox_t {
    RZ_FBox_FormBox_t super;
    RZ_Text_Abstract_t* value;    // the editable string's text, owned, may be null
    RZ_Uint16 cursor;
    RZ_Uint16 size;               // columns of a text area
    RZ_Uint16 rows;               // of a text area
    RZ_Uint16 maxLength;          // 839 at construction
    RZ_Uint8 maxLengthFromMarkup;
    RZ_Ucs2* title;               // owned
    RZ_FBox_Validator_t* validator;  // the box's own, owned
};
extern const RZ_FBox_FormBox_Class_t RZ_FBox_InputBox_Class;
extern const RZ_FBox_FormBox_Class_t RZ_FBox_PasswordBox_Class;
extern const RZ_FBox_FormBox_Class_t RZ_FBox_TextAreaBox_Class;
// Null on failure; the box takes the event handler.
RZ_FBox_InputBox_t* RZ_FBox_InputBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                         RZ_DOM_Node_t* node, RZ_FBox_FormLiaison_t* liaison, RZ_Uint16 size,
                                         const void* appServices);
RZ_FBox_InputBox_t* RZ_FBox_PasswordBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                            RZ_DOM_Node_t* node, RZ_FBox_FormLiaison_t* liaison, RZ_Uint16 size,
                                            const void* appServices);
RZ_FBox_InputBox_t* RZ_FBox_TextAreaBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                            RZ_DOM_Node_t* node, RZ_FBox_FormLiaison_t* liaison, RZ_Uint16 columns,
                                            const void* appServices, RZ_Uint16 rows);
// The `-wap-input-format` text (the box's, may be null) and the required
// mode (2 `true`, 1 `false`, 0 unset); 1.
RZ_Status_t RZ_FBox_InputBox_GetInputFormat(RZ_FBox_InputBox_t* box, RZ_Text_Abstract_t** format,
                                            RZ_Uint32* requiredMode);
// Copies the text (null: empty) into the box; the cursor back within it.
RZ_Status_t RZ_FBox_InputBox_SetValue(RZ_FBox_InputBox_t* box, RZ_Text_Abstract_t* text);
// The user types the whole text (UTF-16): offered to the liaison (slot 2);
// shown when it takes it; the liaison's status.
RZ_Status_t RZ_FBox_InputBox_Type(RZ_FBox_InputBox_t* box, const char16_t* text);

// ---- Check boxes, radio buttons, options and groups ----

struct RZ_FBox_CheckBox_t {
    RZ_FBox_FormBox_t super;
    RZ_Text_Abstract_t* label;  // owned (options, groups)
};
extern const RZ_FBox_FormBox_Class_t RZ_FBox_CheckBox_Class;
extern const RZ_FBox_FormBox_Class_t RZ_FBox_RadioBox_Class;
extern const RZ_FBox_FormBox_Class_t RZ_FBox_OptionBox_Class;
extern const RZ_FBox_FormBox_Class_t RZ_FBox_OptGrpBox_Class;
RZ_FBox_CheckBox_t* RZ_FBox_CheckBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                         RZ_DOM_Node_t* node, RZ_FBox_FormLiaison_t* liaison);
RZ_FBox_CheckBox_t* RZ_FBox_RadioBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                         RZ_DOM_Node_t* node, RZ_FBox_FormLiaison_t* liaison);
RZ_FBox_CheckBox_t* RZ_FBox_OptionBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                          RZ_DOM_Node_t* node, RZ_FBox_FormLiaison_t* liaison,
                                          RZ_Text_Abstract_t* label);

struct RZ_FBox_OptGrpBox_t {
    RZ_FBox_CheckBox_t super;
    std::vector<RZ_FBox_CheckBox_t*>* options;  // owned with the boxes; made on the first
};
RZ_FBox_OptGrpBox_t* RZ_FBox_OptGrpBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                           RZ_DOM_Node_t* node, RZ_FBox_FormLiaison_t* liaison,
                                           RZ_Text_Abstract_t* label);
RZ_Status_t RZ_FBox_OptGrpBox_AddOption(RZ_FBox_OptGrpBox_t* group, RZ_FBox_CheckBox_t* option);
// Whether the check box (or radio button, or option) is on, read from its
// liaison (getBoolValue); 0 without a liaison or when it fails.
RZ_Uint8 RZ_FBox_CheckBox_GetState(RZ_FBox_CheckBox_t* box);

// ---- Select lists ----

struct RZ_FBox_SelectBox_t {
    RZ_FBox_FormBox_t super;
    RZ_Uint8 multiple;
    RZ_Text_Abstract_t* name;   // owned
    RZ_Text_Abstract_t* title;  // owned
    std::vector<RZ_FBox_FormBox_t*>* items;  // options and groups in order; owned with the boxes
};
extern const RZ_FBox_FormBox_Class_t RZ_FBox_SelectBox_Class;
RZ_FBox_SelectBox_t* RZ_FBox_SelectBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                           RZ_DOM_Node_t* node, RZ_FBox_FormLiaison_t* liaison,
                                           const void* appServices, RZ_Uint8 multiple, RZ_Text_Abstract_t* name,
                                           RZ_Text_Abstract_t* title);
// Appends the option (taken over); the phone's skin hands back no box to
// style (out null). 1 or 10.
RZ_Status_t RZ_FBox_SelectBox_AddOption(RZ_FBox_SelectBox_t* select, RZ_FBox_CheckBox_t* option,
                                        RZ_LMgr_Box_t** styleBox);
RZ_Status_t RZ_FBox_SelectBox_AddOptGrp(RZ_FBox_SelectBox_t* select, RZ_FBox_OptGrpBox_t* group);
// Every option of the list in order, those of groups included.
std::vector<RZ_FBox_CheckBox_t*> RZ_FBox_SelectBox_Options(RZ_FBox_SelectBox_t* select);

// ---- Buttons ----

struct RZ_FBox_ButtonBox_t {
    RZ_FBox_FormBox_t super;
    RZ_Uint8 kind;               // 1 submit, 2 reset, 3 push button
    RZ_Text_Abstract_t* label;   // owned, may be null
    RZ_Image_AbstractImage_t* image;  // image buttons; not owned
};
extern const RZ_FBox_FormBox_Class_t RZ_FBox_ButtonBox_Class;
extern const RZ_FBox_FormBox_Class_t RZ_FBox_ImageButtonBox_Class;
RZ_FBox_ButtonBox_t* RZ_FBox_ButtonBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                           RZ_DOM_Node_t* node, RZ_FBox_FormLiaison_t* liaison, RZ_Uint8 kind,
                                           RZ_Text_Abstract_t* label, const void* appServices, RZ_Word reserved);
RZ_FBox_ButtonBox_t* RZ_FBox_ImageButtonBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                                RZ_DOM_Node_t* node, RZ_FBox_FormLiaison_t* liaison,
                                                RZ_Text_Abstract_t* alt, const void* appServices,
                                                RZ_Image_AbstractImage_t* image);

// ---- What the user does ----

// Activates the box as the user selects it: a check box toggles (slot 6),
// a radio button and an option are switched on (slot 5; an option of a
// multiple list toggles), a submit or image button submits (slot 9 with its
// node), a reset button resets (slot 8); the status (also in lastStatus).
RZ_Status_t RZ_FBox_FormBox_Activate(RZ_FBox_FormBox_t* box);
