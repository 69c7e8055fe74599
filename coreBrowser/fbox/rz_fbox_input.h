// Input, password and text area boxes: the value being edited lives in an
// editable string; the skin shows it and opens the phone's editor, the
// interactor turns focus, activation and keys into editing, and the value
// goes to the form only through the liaison.
#pragma once

#include "rz_adt_vector.h"
#include "rz_fbox_button.h"
#include "rz_lmgr_root.h"
#include "rz_system_timer_ujx.h"

// ---- Editable string: UCS-2 characters, always ending in a 0 ----

struct RZ_FBox_EditableString_t {
    RZ_ADT_ResizableVector_t super;
};
extern const RZ_ADT_DynamicVector_Class_t RZ_FBox_EditableString_Class;

// ---- OK and clear actions ----

struct RZ_FBox_InputBox_t;
struct RZ_FBox_InputAction_t {
    RZ_LMgr_Action_t super;
    RZ_Text_Abstract_t* label;   // owned
    RZ_FBox_InputBox_t* box;     // not owned
};

// ---- Input box, password box, text area ----

constexpr RZ_Uint16 RZ_FBOX_DEFAULT_MAX_CHARS = 839;

struct RZ_FBox_InputBox_t {
    RZ_FBox_FormBox_t super;
    RZ_Int16 cursor;
    RZ_Uint16 maxChars;
    RZ_Uint16 columns;
    RZ_Uint8 active;
    RZ_Uint8 maxCharsFixed;
    RZ_Uint32 reserved;                        // 1
    RZ_Ucs2* title;                            // owned; null by default
    RZ_FBox_Validator_t* validator;            // owned; null by default
    RZ_FBox_EditableString_t* editableString;  // owned
    RZ_FBox_InputAction_t* okAction;           // owned
    RZ_FBox_InputAction_t* clearAction;        // owned
    const void* appServices;                   // not owned
};

struct RZ_FBox_PasswordBox_t {
    RZ_FBox_InputBox_t super;
    RZ_System_UJXTimer_t* maskTimer;  // owned; null while none runs
};

struct RZ_FBox_TextAreaBox_t {
    RZ_FBox_InputBox_t super;
    RZ_Uint16 rows;  // at least 1
};

struct RZ_FBox_InputBox_Class_t {
    RZ_FBox_FormBox_Class_t form;
    RZ_Uint16 (*getRows)(RZ_FBox_InputBox_t* box);
    RZ_Status_t (*updateDisplay)(RZ_FBox_InputBox_t* box, RZ_Uint8 maskAll);
    RZ_Status_t (*insertCharacter)(RZ_FBox_InputBox_t* box, RZ_Ucs2 character, RZ_Uint8 replace);
};
extern const RZ_FBox_InputBox_Class_t RZ_FBox_InputBox_Class;
extern const RZ_FBox_InputBox_Class_t RZ_FBox_PasswordBox_Class;
extern const RZ_FBox_InputBox_Class_t RZ_FBox_TextAreaBox_Class;
inline const RZ_FBox_InputBox_Class_t* RZ_FBox_InputBox_ClassOf(const void* box) {
    return RZ_ClassOf<RZ_FBox_InputBox_Class_t>(box);
}

RZ_FBox_InputBox_t* RZ_FBox_InputBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                         RZ_DOM_Node_t* id, RZ_FBox_FormLiaison_t* liaison, RZ_Uint16 columns,
                                         const void* appServices);
RZ_FBox_InputBox_t* RZ_FBox_PasswordBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                            RZ_DOM_Node_t* id, RZ_FBox_FormLiaison_t* liaison, RZ_Uint16 columns,
                                            const void* appServices);
RZ_FBox_InputBox_t* RZ_FBox_TextAreaBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                            RZ_DOM_Node_t* id, RZ_FBox_FormLiaison_t* liaison, RZ_Uint16 columns,
                                            const void* appServices, RZ_Uint16 rows);
RZ_Status_t RZ_FBox_InputBox_Construct(RZ_Object_t* object, va_list* args);
void RZ_FBox_InputBox_Destruct(RZ_Object_t* object);

// ---- Input skin ----

struct RZ_FBox_InputSkin_t {
    RZ_FBox_Skin_t super;
    RZ_Text_Abstract_t* displayText;  // the value as shown; owned; null until built
};
// Derives from the button skin's class; its own slots after draw and getSize.
struct RZ_FBox_InputSkin_Class_t {
    RZ_FBox_Skin_Class_t skin;
    RZ_Status_t (*drawContent)(RZ_FBox_InputSkin_t* skin, RZ_GDI_DC* dc);
    RZ_Status_t (*reserved1)(RZ_FBox_InputSkin_t* skin);
    RZ_Status_t (*reserved2)(RZ_FBox_InputSkin_t* skin);
    RZ_Status_t (*valueNotAccepted)(RZ_FBox_InputSkin_t* skin);
    RZ_Status_t (*updateDisplayText)(RZ_FBox_InputSkin_t* skin);
    // data: the key value of a digit that activated the box, or null.
    RZ_Status_t (*activate)(RZ_FBox_InputSkin_t* skin, void* data);
    RZ_Status_t (*showFullValue)(RZ_FBox_InputSkin_t* skin);
};
extern const RZ_FBox_InputSkin_Class_t RZ_FBox_InputSkin_Class;
extern const RZ_FBox_InputSkin_Class_t RZ_FBox_UJXInputSkin_Class;
extern const RZ_FBox_InputSkin_Class_t RZ_FBox_UJXTextAreaSkin_Class;
inline const RZ_FBox_InputSkin_Class_t* RZ_FBox_InputSkin_ClassOf(const void* skin) {
    return RZ_ClassOf<RZ_FBox_InputSkin_Class_t>(skin);
}
RZ_Status_t RZ_FBox_InputSkin_Construct(RZ_Object_t* object, va_list* args);
void RZ_FBox_InputSkin_Destruct(RZ_Object_t* object);

struct RZ_FBox_UJXTextAreaSkin_t {
    RZ_FBox_InputSkin_t super;
    RZ_ADT_ResizableVector_t* textList;  // one text a line; owned with them
    RZ_Uint8 truncated;
};

// The platform skins' New functions (the createSkin of the input and
// password boxes, of the text area).
RZ_FBox_Skin_t* RZ_FBox_UJXInputSkin_New(RZ_FBox_FormBox_t* box);
RZ_FBox_Skin_t* RZ_FBox_UJXTextAreaSkin_New(RZ_FBox_FormBox_t* box);
// The createInteractor of input boxes and select boxes.
RZ_FBox_Interactor_t* RZ_FBox_InputInteractor_New(RZ_FBox_FormBox_t* box);
