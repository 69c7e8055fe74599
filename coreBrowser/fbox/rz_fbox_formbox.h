// Form boxes: the boxes of a page's form controls. A form box keeps no
// value of its own: it reads, checks and stores the value of its control
// through the form liaison that the content handler gives it. How a box
// looks and how big it is is its skin's business, how it reacts to events
// its interactor's; each box class makes the skin and interactor that
// belong to it.
#pragma once

#include "rz_lmgr_container.h"
#include "rz_object.h"
#include "rz_text.h"

// A DOM element node (the markup side's); form boxes pass it to the
// liaison as an opaque control id and never read it.
struct RZ_TinyTree_Node_t;
using RZ_DOM_Node_t = RZ_TinyTree_Node_t;

struct RZ_FBox_FormLiaison_t;
struct RZ_FBox_Skin_t;
struct RZ_FBox_Interactor_t;

// A value that a validator or a form liaison refuses.
constexpr RZ_Status_t RZ_STAT_FBOX_INVALID_INPUT = 148;

// ---- The form box ----

struct RZ_FBox_FormBox_t {
    RZ_LMgr_ActiveBox_t super;              // box, event-listener secondary, event handler (owned)
    RZ_DOM_Node_t* formControlId;           // handed to every liaison call; not owned
    RZ_FBox_FormLiaison_t* formLiaison;     // not owned
    RZ_FBox_Skin_t* skin;                   // owned (a select skin: one reference on its holder)
    RZ_FBox_Interactor_t* interactor;       // owned; may be null
};

struct RZ_FBox_FormBox_Class_t {
    RZ_LMgr_Box_Class_t box;                                  // slots 1 to 10
    void* activeSlot;                                         // the active box's slot: empty
    RZ_FBox_Skin_t* (*createSkin)(RZ_FBox_FormBox_t* box);
    RZ_FBox_Interactor_t* (*createInteractor)(RZ_FBox_FormBox_t* box);
    RZ_Status_t (*reset)(RZ_FBox_FormBox_t* box);
};
extern const RZ_FBox_FormBox_Class_t RZ_FBox_FormBox_Class;

inline const RZ_FBox_FormBox_Class_t* RZ_FBox_FormBox_ClassOf(const void* box) {
    return RZ_ClassOf<RZ_FBox_FormBox_Class_t>(box);
}
// The reset slot of a box.
inline RZ_Status_t RZ_FBox_FormBox_CallReset(RZ_FBox_FormBox_t* box) {
    return RZ_FBox_FormBox_ClassOf(box)->reset(box);
}

// Construction arguments after the active box's (property capacity, event
// handler): formControlId, formLiaison.
RZ_Status_t RZ_FBox_FormBox_Construct(RZ_Object_t* object, va_list* args);
void RZ_FBox_FormBox_Destruct(RZ_Object_t* object);
RZ_Status_t RZ_FBox_FormBox_Draw(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, RZ_Bool hasFocus);
RZ_Status_t RZ_FBox_FormBox_GetMinimumContentSize(RZ_LMgr_Box_t* box, RZ_LMgr_Size_t* size);
RZ_Status_t RZ_FBox_FormBox_Resize(RZ_LMgr_Box_t* box);
RZ_Bool RZ_FBox_FormBox_HasFixedContentSize(RZ_LMgr_Box_t* box);
// The reset slot of the form box (input boxes chain to it).
RZ_Status_t RZ_FBox_FormBox_Reset(RZ_FBox_FormBox_t* box);
// The initBoolValue of every radio box below the liaison's box tree; 10
// when the walker cannot be made, else 1.
RZ_Status_t RZ_FBox_FormBox_InitRadioBoxes(RZ_FBox_FormLiaison_t* liaison);

// ---- Skins and interactors ----

struct RZ_FBox_Skin_t {
    RZ_Object_Core_t core;
    RZ_FBox_FormBox_t* box;  // the box it draws; not owned
};
struct RZ_FBox_Skin_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    RZ_Status_t (*draw)(RZ_FBox_Skin_t* skin, RZ_FBox_FormBox_t* box, RZ_GDI_DC* dc, RZ_Bool hasFocus);
    RZ_Status_t (*getSize)(RZ_FBox_Skin_t* skin, RZ_FBox_FormBox_t* box, RZ_LMgr_Size_t* size);
};
extern const RZ_FBox_Skin_Class_t RZ_FBox_Skin_Class;
// Construction argument: the form box.
RZ_Status_t RZ_FBox_Skin_Construct(RZ_Object_t* object, va_list* args);
// The text with every character 9 to 13 made a blank: a new text owning a
// copy when one was changed, else the text given; null when out of memory.
RZ_Text_Abstract_t* RZ_FBox_Skin_BlankWhiteSpace(RZ_Text_Abstract_t* text);

struct RZ_FBox_Interactor_t {
    RZ_Object_Core_t core;
    RZ_FBox_FormBox_t* box;  // not owned
};
struct RZ_FBox_Interactor_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    // True when the interactor absorbed the event.
    RZ_Uint8 (*processEvent)(RZ_FBox_Interactor_t* interactor, RZ_FBox_FormBox_t* box, RZ_Evt_Event_t* event);
};
extern const RZ_FBox_Interactor_Class_t RZ_FBox_Interactor_Class;
// Construction argument: the form box.
RZ_Status_t RZ_FBox_Interactor_Construct(RZ_Object_t* object, va_list* args);

// ---- The form liaison ----

struct RZ_FBox_FormLiaison_t {
    RZ_Object_Core_t core;
    RZ_LMgr_Box_t* boxTree;  // the container holding the form's boxes; not owned
};
struct RZ_FBox_FormLiaison_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    RZ_Status_t (*addControl)(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id);                                  // 1
    RZ_Status_t (*initStringValue)(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id, RZ_Uint16 maxChars);         // 2
    // On success the liaison keeps the text, else the caller does.
    RZ_Status_t (*setStringValue)(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id, RZ_Text_Abstract_t* text);    // 3
    RZ_Status_t (*validateStringValue)(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id,
                                       RZ_Text_Abstract_t* text);                                                    // 4
    // The text stays the liaison's.
    RZ_Status_t (*getStringValue)(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id, RZ_Text_Abstract_t** text);   // 5
    RZ_Status_t (*setBoolValue)(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id, const RZ_Uint8* value);         // 6
    RZ_Status_t (*toggleBoolValue)(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id);                            // 7
    RZ_Status_t (*getBoolValue)(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id, RZ_Uint8* value);              // 8
    RZ_Status_t (*reset)(RZ_FBox_FormLiaison_t* liaison);                                                          // 9
    RZ_Status_t (*submit)(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id);                                     // 10
    RZ_Uint8 (*isMultiple)(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id);                                    // 11
    RZ_Uint8 (*isInitiallySelected)(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id);                           // 12
    RZ_Uint8 (*getInitialBoolValue)(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id);                           // 13
    RZ_Status_t (*initBoolValue)(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id);                              // 14
};
extern const RZ_FBox_FormLiaison_Class_t RZ_FBox_FormLiaison_Class;
inline const RZ_FBox_FormLiaison_Class_t* RZ_FBox_FormLiaison_ClassOf(RZ_FBox_FormLiaison_t* liaison) {
    return RZ_ClassOf<RZ_FBox_FormLiaison_Class_t>(liaison);
}

// What the form boxes need of a content handler's liaison class beyond its
// slots: the document root above the liaison's content handler, and the
// radio-group initialisation that a radio box's reset calls. The content
// handlers register their liaison class here (the form boxes sit below
// them); a liaison of a class not registered has neither.
struct RZ_FBox_LiaisonKind_t {
    const void* liaisonClass;  // compared with the liaison's class word exactly
    void* (*getDocumentRoot)(RZ_FBox_FormLiaison_t* liaison);
    // Null: the kind has no radio buttons.
    RZ_Status_t (*initRadioGroup)(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id, RZ_Uint8 force);
};
// Registering a class again replaces its entry.
void RZ_FBox_RegisterLiaisonKind(const RZ_FBox_LiaisonKind_t* kind);
// The entry of the liaison's exact class, else null.
const RZ_FBox_LiaisonKind_t* RZ_FBox_FindLiaisonKind(RZ_FBox_FormLiaison_t* liaison);

// ---- Validators ----

struct RZ_FBox_Validator_t {
    RZ_Object_Core_t core;
};
struct RZ_FBox_Validator_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    // 1 or 148; the caller keeps the text.
    RZ_Status_t (*validate)(RZ_FBox_Validator_t* validator, RZ_Text_Abstract_t* text);
    // The format (kept by the validator; null without a well-formed one) and
    // empty-ok: 0 not given, 1 an empty value is allowed, 2 it is not; 1.
    RZ_Status_t (*getFormat)(RZ_FBox_Validator_t* validator, const RZ_Ucs2** format, RZ_Uint32* emptyOk);
};
extern const RZ_FBox_Validator_Class_t RZ_FBox_Validator_Class;
