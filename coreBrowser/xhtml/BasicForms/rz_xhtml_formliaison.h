// Forms of XHTML pages. The control set holds the values of every form
// control of a document by position (control i owns value i), so that the
// value list can be filed with the history entry and picked up again by
// the next visit. One form liaison per form element implements the form
// liaison interface of the form boxes over it: registration, text and truth
// values with initial values from the markup, validators, radio groups,
// single-choice lists, reset and submission. The forms module holds the
// element handlers of form, input, select, option, textarea and label.
#pragma once

#include "rz_fbox_button.h"
#include "rz_fbox_checkbox.h"
#include "rz_fbox_input.h"
#include "rz_fbox_select.h"
#include "rz_adt_map.h"
#include "rz_adt_vector.h"
#include "rz_xhtml_contenthandler.h"
#include "rz_xhtml_elementhandler.h"
#include "rzx_nvpair.h"

// ---- The control set ----

struct RZ_XHTML_ControlSet_t {
    RZ_Object_Core_t core;
    RZ_ADT_DynamicVector_t* valueVector;  // object pointers; owned with the values
    RZ_ADT_ResizableVector_t* nodeVector;  // element nodes (pointer-sized); owned, the nodes not
};
extern const RZ_Object_DynamicClass_t RZ_XHTML_ControlSet_Class;

// Over the value vector (a dynamic vector of object pointers, taken over);
// null on failure.
RZ_XHTML_ControlSet_t* RZ_XHTML_ControlSet_New(RZ_ADT_DynamicVector_t* valueVector);
// Appends the node; its index out; a value slot appended when the list is
// exactly one short. 1 or 10.
RZ_Status_t RZ_XHTML_ControlSet_AddNode(RZ_XHTML_ControlSet_t* set, RZ_DOM_Node_t* node, RZ_Uint16* index);
// Stores the value (taken over; the one before deleted unless the same):
// 1, or 0 when the node has no slot (the value stays the caller's).
RZ_Status_t RZ_XHTML_ControlSet_SetValue(RZ_XHTML_ControlSet_t* set, RZ_DOM_Node_t* node, RZ_Object_t* value);
// The set's value, null when none.
RZ_Object_t* RZ_XHTML_ControlSet_GetValue(RZ_XHTML_ControlSet_t* set, RZ_DOM_Node_t* node);
RZ_DOM_Node_t* RZ_XHTML_ControlSet_GetNode(RZ_XHTML_ControlSet_t* set, RZ_Uint16 index);
// The value vector, forgotten by the set.
RZ_ADT_DynamicVector_t* RZ_XHTML_ControlSet_TakeValueVector(RZ_XHTML_ControlSet_t* set);
RZ_Uint16 RZ_XHTML_ControlSet_GetCount(RZ_XHTML_ControlSet_t* set);

// ---- The form liaison ----

// The two truth values, compared by identity; constant, never freed.
extern RZ_Object_Core_t RZ_XHTML_FormLiaison_True;
extern RZ_Object_Core_t RZ_XHTML_FormLiaison_False;

enum RZ_XHTML_ControlKind : RZ_Uint8 {
    RZ_XHTML_CONTROL_NONE = 0,
    RZ_XHTML_CONTROL_CHECKBOX = 1,
    RZ_XHTML_CONTROL_HIDDEN = 2,
    RZ_XHTML_CONTROL_PASSWORD = 3,
    RZ_XHTML_CONTROL_RADIO = 4,
    RZ_XHTML_CONTROL_RESET = 5,
    RZ_XHTML_CONTROL_SUBMIT = 6,
    RZ_XHTML_CONTROL_TEXT = 7,
    RZ_XHTML_CONTROL_OPTION = 8,
    RZ_XHTML_CONTROL_SELECT = 9,
    RZ_XHTML_CONTROL_TEXTAREA = 10,
};

struct RZ_XHTML_FormLiaison_t {
    RZ_FBox_FormLiaison_t super;
    RZ_ADT_Map_t* validators;  // control node -> validator (pointer-sized); owns them; null until the first
    RZ_DOM_Node_t* formNode;
    RZ_Uint16 controlCount;
    RZ_Uint16 firstControlIndex;  // 0xFFFF before the first control
    RZ_XHTML_ContentHandler_t* contentHandler;  // not owned
    RZ_XHTML_ControlSet_t* controlSet;          // the document's; not owned
    // The control-set indexes of this form's own controls in order (a
    // control belongs to its nearest form, also when forms nest); owned.
    RZ_ADT_ResizableVector_t* controlIndexes;
};
extern const RZ_FBox_FormLiaison_Class_t RZ_XHTML_FormLiaison_Class;

RZ_XHTML_FormLiaison_t* RZ_XHTML_FormLiaison_New(RZ_DOM_Node_t* formNode, RZ_XHTML_ContentHandler_t* contentHandler,
                                                 RZ_XHTML_ControlSet_t* controlSet);
RZ_XHTML_ControlKind RZ_XHTML_FormLiaison_GetControlKind(RZ_XHTML_FormLiaison_t* liaison, RZ_DOM_Node_t* node);
RZ_XHTML_ControlKind RZ_XHTML_FormLiaison_GetInputKind(RZ_XHTML_FormLiaison_t* liaison, RZ_DOM_Node_t* node);
// A new object (the truth constants for check boxes, radio buttons and
// options), null for none.
RZ_Object_t* RZ_XHTML_FormLiaison_GetInitialValueObject(RZ_XHTML_FormLiaison_t* liaison, RZ_DOM_Node_t* node);
RZ_Object_t* RZ_XHTML_FormLiaison_AttributeIs(RZ_XHTML_FormLiaison_t* liaison, RZ_DOM_Node_t* node,
                                              RZ_Uint16 attribute, const char* word);
RZ_Text_Abstract_t* RZ_XHTML_FormLiaison_GetElementText(RZ_XHTML_FormLiaison_t* liaison, RZ_DOM_Node_t* node);
// The liaison takes the validator in every case; 1, 10.
RZ_Status_t RZ_XHTML_FormLiaison_SetValidator(RZ_XHTML_FormLiaison_t* liaison, RZ_DOM_Node_t* node,
                                              RZ_FBox_Validator_t* validator);
RZ_Status_t RZ_XHTML_FormLiaison_SetCheckBoxValue(RZ_XHTML_FormLiaison_t* liaison, RZ_DOM_Node_t* node, bool on);
RZ_Status_t RZ_XHTML_FormLiaison_SetRadioValue(RZ_XHTML_FormLiaison_t* liaison, RZ_DOM_Node_t* node, bool on);
RZ_Status_t RZ_XHTML_FormLiaison_SetOptionValue(RZ_XHTML_FormLiaison_t* liaison, RZ_DOM_Node_t* node, bool on);
RZ_Status_t RZ_XHTML_FormLiaison_SelectRadioGroupDefault(RZ_XHTML_FormLiaison_t* liaison, RZ_DOM_Node_t* node,
                                                         bool firstMemberOnly);
// The form's own controls, in document order.
RZ_Uint16 RZ_XHTML_FormLiaison_OwnControlCount(RZ_XHTML_FormLiaison_t* liaison);
RZ_DOM_Node_t* RZ_XHTML_FormLiaison_OwnControl(RZ_XHTML_FormLiaison_t* liaison, RZ_Uint16 i);

// ---- Submission ----

// The sizing and filling operations of the pair list.
using RZ_XHTML_PairCallback_f = RZ_Status_t (*)(RZ_NVPair_t* pairs, const RZ_Ucs2* name, const RZ_Ucs2* value);
RZ_Status_t RZ_XHTML_FormLiaison_VisitSuccessfulControls(RZ_XHTML_FormLiaison_t* liaison, RZ_DOM_Node_t* submitter,
                                                         RZ_XHTML_PairCallback_f callback, RZ_NVPair_t* pairs);
// 1 for a null name (nothing added), else the callback's status.
RZ_Status_t RZ_XHTML_FormLiaison_AddNameValue(RZ_Text_Abstract_t* name, RZ_Text_Abstract_t* value,
                                              RZ_XHTML_PairCallback_f callback, RZ_NVPair_t* pairs);
RZ_Status_t RZ_XHTML_FormLiaison_Submit(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* submitter);

// ---- The element handlers ----

extern const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_formElementHandler_Class;
extern const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_inputElementHandler_Class;
extern const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_selectElementHandler_Class;
extern const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_optionElementHandler_Class;
extern const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_textareaElementHandler_Class;
extern const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_labelElementHandler_Class;
extern const RZ_Markup_WBXMLModule_t RZ_XHTML_FormsModule;

RZ_Status_t RZ_XHTML_formElementHandler_Initialize(const RZ_XHTML_ElementHandler_t* handler,
                                                   RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node);
RZ_Status_t RZ_XHTML_formElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                      RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node,
                                                      RZ_LMgr_ContainerBox_t* parent);
RZ_Status_t RZ_XHTML_inputElementHandler_Initialize(const RZ_XHTML_ElementHandler_t* handler,
                                                    RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node);
RZ_Status_t RZ_XHTML_inputElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                       RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node,
                                                       RZ_LMgr_ContainerBox_t* parent);
RZ_Status_t RZ_XHTML_inputElementHandler_InitInputBoxValue(RZ_XHTML_ContentHandler_t* contentHandler,
                                                           RZ_FBox_InputBox_t* box, RZ_XHTML_FormLiaison_t* liaison,
                                                           RZ_Uint16 maxLength);
RZ_Status_t RZ_XHTML_selectElementHandler_Initialize(const RZ_XHTML_ElementHandler_t* handler,
                                                     RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node);
RZ_Status_t RZ_XHTML_selectElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                        RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node,
                                                        RZ_LMgr_ContainerBox_t* parent);
RZ_Status_t RZ_XHTML_optionElementHandler_Initialize(const RZ_XHTML_ElementHandler_t* handler,
                                                     RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node);
RZ_Status_t RZ_XHTML_textareaElementHandler_Initialize(const RZ_XHTML_ElementHandler_t* handler,
                                                       RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* node);
RZ_Status_t RZ_XHTML_textareaElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                          RZ_XHTML_ContentHandler_t* contentHandler,
                                                          RZ_DOM_Node_t* node, RZ_LMgr_ContainerBox_t* parent);

// ---- Content handler services of forms ----

// The document's control set made on the first form (over the values taken
// back from history), then the form's liaison in the form map; 1, 0, or
// the map's status.
RZ_Status_t RZ_XHTML_ContentHandler_CreateFormLiaison(RZ_XHTML_ContentHandler_t* handler, RZ_DOM_Node_t* form);
// Deletes the liaison of every form.
void RZ_XHTML_ContentHandler_DeleteFormLiaisons(RZ_XHTML_ContentHandler_t* handler);
// Files the control values with the history entry (password values left
// out) and deletes the control set.
void RZ_XHTML_ContentHandler_FileControlValues(RZ_XHTML_ContentHandler_t* handler);
