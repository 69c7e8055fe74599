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

// The input box passes 2, 16, 16.
RZ_FBox_EditableString_t* RZ_FBox_EditableString_New(RZ_Uint16 elementSize, RZ_Uint16 initialCapacity,
                                                     RZ_Uint16 increment);
// The resizable vector's arguments; the string starts as its terminator.
RZ_Status_t RZ_FBox_EditableString_Construct(RZ_Object_t* object, va_list* args);
// The characters before the terminator.
RZ_Uint16 RZ_FBox_EditableString_GetLength(RZ_FBox_EditableString_t* string);
// The address of the character at start; the characters from there up to
// the terminator are written to length (when given).
RZ_Ucs2* RZ_FBox_EditableString_GetBuffer(RZ_FBox_EditableString_t* string, RZ_Uint16 start, RZ_Uint16* length);
// A text over the characters from start that refers to the string's
// storage (valid until the string changes); null when out of memory.
RZ_Text_Abstract_t* RZ_FBox_EditableString_GetText(RZ_FBox_EditableString_t* string, RZ_Uint16 start);
// Replaces the characters: null empties the string; a count of 0xFFFF
// takes the characters up to their terminator. 1 or 10.
RZ_Status_t RZ_FBox_EditableString_SetString(RZ_FBox_EditableString_t* string, const RZ_Ucs2* characters,
                                             RZ_Uint16 count);
// The characters of the text (null: none); 1 or 10.
RZ_Status_t RZ_FBox_EditableString_SetText(RZ_FBox_EditableString_t* string, RZ_Text_Abstract_t* text);
// 1, or 10 when the string cannot grow. The terminator stays last: an
// insertion past the characters appends, a replacement or deletion at the
// terminator or past it is refused with 15.
RZ_Status_t RZ_FBox_EditableString_InsertChar(RZ_FBox_EditableString_t* string, RZ_Ucs2 character, RZ_Uint16 index);
RZ_Status_t RZ_FBox_EditableString_ReplaceChar(RZ_FBox_EditableString_t* string, RZ_Ucs2 character,
                                               RZ_Uint16 index);
RZ_Status_t RZ_FBox_EditableString_DeleteChar(RZ_FBox_EditableString_t* string, RZ_Uint16 index);

// ---- OK and clear actions ----

struct RZ_FBox_InputBox_t;
struct RZ_FBox_InputAction_t {
    RZ_LMgr_Action_t super;
    RZ_Text_Abstract_t* label;   // owned
    RZ_FBox_InputBox_t* box;     // not owned
};
// The actions' record: perform and getLabel (the label stays the action's).
struct RZ_FBox_InputAction_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    RZ_Status_t (*perform)(RZ_LMgr_Action_t* action);
    RZ_Text_Abstract_t* (*getLabel)(RZ_LMgr_Action_t* action);
};
extern const RZ_FBox_InputAction_Class_t RZ_FBox_OkAction_Class;
extern const RZ_FBox_InputAction_Class_t RZ_FBox_ClearAction_Class;
// Null when out of memory.
RZ_FBox_InputAction_t* RZ_FBox_OkAction_New(RZ_FBox_InputBox_t* box);
RZ_FBox_InputAction_t* RZ_FBox_ClearAction_New(RZ_FBox_InputBox_t* box);
// Commits the box's value (the box stays active); the commit's status.
RZ_Status_t RZ_FBox_OkAction_Perform(RZ_LMgr_Action_t* action);
// Changes nothing; 1.
RZ_Status_t RZ_FBox_ClearAction_Perform(RZ_LMgr_Action_t* action);
RZ_Text_Abstract_t* RZ_FBox_InputAction_GetLabel(RZ_LMgr_Action_t* action);
inline RZ_Status_t RZ_FBox_InputAction_Perform(RZ_LMgr_Action_t* action) {
    return RZ_ClassOf<RZ_FBox_InputAction_Class_t>(action)->perform(action);
}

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
// Construction arguments after the form box's (property capacity, event
// handler, control id, liaison): columns, application services.
RZ_Status_t RZ_FBox_InputBox_Construct(RZ_Object_t* object, va_list* args);
void RZ_FBox_InputBox_Destruct(RZ_Object_t* object);
// The input box's event listener (its interface list's one entry), for
// derived classes.
extern const RZ_LMgr_IEventListener_Class_t RZ_FBox_InputBox_EventListener;

// The slots through the class record.
inline RZ_Uint16 RZ_FBox_InputBox_CallGetRows(RZ_FBox_InputBox_t* box) {
    return RZ_FBox_InputBox_ClassOf(box)->getRows(box);
}
inline RZ_Status_t RZ_FBox_InputBox_CallUpdateDisplay(RZ_FBox_InputBox_t* box, RZ_Uint8 maskAll) {
    return RZ_FBox_InputBox_ClassOf(box)->updateDisplay(box, maskAll);
}
inline RZ_Status_t RZ_FBox_InputBox_CallInsertCharacter(RZ_FBox_InputBox_t* box, RZ_Ucs2 character,
                                                        RZ_Uint8 replace) {
    return RZ_FBox_InputBox_ClassOf(box)->insertCharacter(box, character, replace);
}

// The value's length in characters.
RZ_Uint16 RZ_FBox_InputBox_GetLength(RZ_FBox_InputBox_t* box);
// The value becomes the text's characters (null: empty); a shorter text
// than the cursor puts the cursor at 0. The text stays the caller's.
RZ_Status_t RZ_FBox_InputBox_SetValueText(RZ_FBox_InputBox_t* box, RZ_Text_Abstract_t* text);
// Shows the value to the validator, whose answer is not used; 1 or 10.
RZ_Status_t RZ_FBox_InputBox_NotifyValidator(RZ_FBox_InputBox_t* box);
// The liaison's check of the value: 1, 148, or 10.
RZ_Status_t RZ_FBox_InputBox_Validate(RZ_FBox_InputBox_t* box);
// Stores the value through the liaison and shows what it then holds (a
// refused value brings the previous one back); 1 or a failure.
RZ_Status_t RZ_FBox_InputBox_Commit(RZ_FBox_InputBox_t* box);
// Starts (active 1) or ends editing: the soft keys, the OK and clear
// actions of the root box and, starting, the skin's activate with the
// activation data (the address of the key value of the digit that
// activated the box, or null). Changes nothing while the document root
// loads.
RZ_Status_t RZ_FBox_InputBox_SetActive(RZ_FBox_InputBox_t* box, RZ_Uint8 active, void* data);
// The `-wap-input-format` text (the box's; null without one) and empty-ok:
// 0 not given, 1 `-wap-input-required: false`, 2 `true`; 1.
RZ_Status_t RZ_FBox_InputBox_GetFormat(RZ_FBox_InputBox_t* box, RZ_Text_Abstract_t** format, RZ_Uint32* emptyOk);
// The slots of the input box.
RZ_Status_t RZ_FBox_InputBox_Reset(RZ_FBox_FormBox_t* box);
RZ_Int16 RZ_FBox_InputBox_GetBaseline(RZ_LMgr_Box_t* box);
RZ_Uint16 RZ_FBox_InputBox_GetRows(RZ_FBox_InputBox_t* box);
RZ_Status_t RZ_FBox_InputBox_UpdateDisplay(RZ_FBox_InputBox_t* box, RZ_Uint8 maskAll);
RZ_Status_t RZ_FBox_InputBox_InsertCharacter(RZ_FBox_InputBox_t* box, RZ_Ucs2 character, RZ_Uint8 replace);
// The event listener's operation: the interactor first, then the event
// handler.
RZ_Uint8 RZ_FBox_InputBox_ProcessEvent(RZ_Object_t* listener, RZ_Evt_Event_t* event);

// Password boxes: the last inserted character stays readable until the
// mask timer runs out with the page shown.
constexpr RZ_Uint32 RZ_FBOX_MASK_PERIOD_MS = 500;
void RZ_FBox_PasswordBox_Destruct(RZ_Object_t* object);
RZ_Status_t RZ_FBox_PasswordBox_UpdateDisplay(RZ_FBox_InputBox_t* box, RZ_Uint8 maskAll);
// The skin's display text with every character '*' (maskAll) or all but
// the last; 1 or 10.
RZ_Status_t RZ_FBox_PasswordBox_Mask(RZ_FBox_PasswordBox_t* box, RZ_Uint8 maskAll);
RZ_Status_t RZ_FBox_PasswordBox_InsertCharacter(RZ_FBox_InputBox_t* box, RZ_Ucs2 character, RZ_Uint8 replace);
// 1, or 11 when the timer cannot be made.
RZ_Status_t RZ_FBox_PasswordBox_StartMaskTimer(RZ_FBox_PasswordBox_t* box);
void RZ_FBox_PasswordBox_StopMaskTimer(RZ_FBox_PasswordBox_t* box);
// The timer's callback (the box); waits while the page is not shown.
void RZ_FBox_PasswordBox_MaskTimerExpired(void* box);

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
// The box's background and border, then the skin's drawContent.
RZ_Status_t RZ_FBox_InputSkin_Draw(RZ_FBox_Skin_t* skin, RZ_FBox_FormBox_t* box, RZ_GDI_DC* dc, RZ_Bool hasFocus);
// Columns (0 counts as 4) of "M" wide, rows of "M" high with a pixel
// between them; no wider than the display allows.
RZ_Status_t RZ_FBox_InputSkin_GetSize(RZ_FBox_Skin_t* skin, RZ_FBox_FormBox_t* box, RZ_LMgr_Size_t* size);
// Puts the cursor at the end of the value; 1.
RZ_Status_t RZ_FBox_InputSkin_Activate(RZ_FBox_InputSkin_t* skin, void* data);
// The slots through the class record; an empty (abstract) slot answers 1.
inline RZ_Status_t RZ_FBox_InputSkin_CallDrawContent(RZ_FBox_InputSkin_t* skin, RZ_GDI_DC* dc) {
    const auto* cls = RZ_FBox_InputSkin_ClassOf(skin);
    return cls->drawContent ? cls->drawContent(skin, dc) : RZ_STAT_SUCCESS;
}
inline RZ_Status_t RZ_FBox_InputSkin_CallValueNotAccepted(RZ_FBox_InputSkin_t* skin) {
    const auto* cls = RZ_FBox_InputSkin_ClassOf(skin);
    return cls->valueNotAccepted ? cls->valueNotAccepted(skin) : RZ_STAT_SUCCESS;
}
inline RZ_Status_t RZ_FBox_InputSkin_CallUpdateDisplayText(RZ_FBox_InputSkin_t* skin) {
    const auto* cls = RZ_FBox_InputSkin_ClassOf(skin);
    return cls->updateDisplayText ? cls->updateDisplayText(skin) : RZ_STAT_SUCCESS;
}
inline RZ_Status_t RZ_FBox_InputSkin_CallActivate(RZ_FBox_InputSkin_t* skin, void* data) {
    const auto* cls = RZ_FBox_InputSkin_ClassOf(skin);
    return cls->activate ? cls->activate(skin, data) : RZ_STAT_SUCCESS;
}
inline RZ_Status_t RZ_FBox_InputSkin_CallShowFullValue(RZ_FBox_InputSkin_t* skin) {
    const auto* cls = RZ_FBox_InputSkin_ClassOf(skin);
    return cls->showFullValue ? cls->showFullValue(skin) : RZ_STAT_SUCCESS;
}
// The box of an input skin.
inline RZ_FBox_InputBox_t* RZ_FBox_InputSkin_BoxOf(RZ_FBox_InputSkin_t* skin) {
    return reinterpret_cast<RZ_FBox_InputBox_t*>(skin->super.box);
}

struct RZ_FBox_UJXTextAreaSkin_t {
    RZ_FBox_InputSkin_t super;
    RZ_ADT_ResizableVector_t* textList;  // one text a line; owned with them
    RZ_Uint8 truncated;
};

// The platform skins' New functions (the createSkin of the input and
// password boxes, of the text area).
RZ_FBox_Skin_t* RZ_FBox_UJXInputSkin_New(RZ_FBox_FormBox_t* box);
RZ_FBox_Skin_t* RZ_FBox_UJXTextAreaSkin_New(RZ_FBox_FormBox_t* box);
// ---- Input interactor ----

extern const RZ_FBox_Interactor_Class_t RZ_FBox_InputInteractor_Class;
extern const RZ_FBox_Interactor_Class_t RZ_FBox_UJXInputInteractor_Class;
// The createInteractor of input boxes and select boxes: a platform input
// interactor, or null.
RZ_FBox_Interactor_t* RZ_FBox_InputInteractor_New(RZ_FBox_FormBox_t* box);
// Focus, activation, access keys and '#' of an input box; true when
// absorbed (the box is then redrawn).
RZ_Uint8 RZ_FBox_InputInteractor_ProcessEvent(RZ_FBox_Interactor_t* interactor, RZ_FBox_FormBox_t* box,
                                              RZ_Evt_Event_t* event);
