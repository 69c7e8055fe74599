// Pieces that content handlers share besides the module lookup: the number
// collector, an aggregate that walks a page's boxes for the visible texts
// (text boxes and the values of input boxes, never of password boxes) for
// the features that pick phone numbers from a page; and the WML input
// validator that input boxes ask whether their text matches a format mask.
#pragma once

#include "rz_hed_compositecontenthandler.h"
#include "rz_fbox_formbox.h"
#include "rz_adt_vector.h"
#include "rz_lmgr.h"

// ---- The number collector ----

// Two words: the aggregate's class and its collector interface.
struct RZ_Markup_NumberCollector_t {
    RZ_Object_Core_t core;
    RZ_Object_Core_t collector;  // the INumberCollector secondary
};
struct RZ_Markup_NumberCollector_Class_t {
    RZ_Object_AggregateClass_t aggregate;
    // The page's root box (abstract here: null).
    RZ_LMgr_Box_t* (*getBoxTree)(RZ_Markup_NumberCollector_t* collector);
    // Whether the box and its children take part; true for every box.
    RZ_Bool (*boxIsValid)(RZ_Markup_NumberCollector_t* collector, RZ_LMgr_Box_t* box);
};
extern const RZ_Markup_NumberCollector_Class_t RZ_Markup_NumberCollector_Class;
// The collector interface as the aggregate carries it, and the aggregate's
// interface list that subclasses share.
extern const RZ_HED_INumberCollector_Class_t RZ_Markup_NumberCollector_INumberCollector_Class;
extern const RZ_Object_Class_t* const RZ_Markup_NumberCollector_Interfaces[2];

RZ_Bool RZ_Markup_NumberCollector_BoxIsValid(RZ_Markup_NumberCollector_t* collector, RZ_LMgr_Box_t* box);
// The collect slot: one new text object per collected box appended to the
// vector of text pointers (the caller owns them); 1, 10, or 11.
RZ_Status_t RZ_Markup_NumberCollector_Collect(RZ_Object_t* collector, RZ_ADT_DynamicVector_t* texts);
// A text box's text (not new), an input box's value as a new text (not a
// password box's); 20 for other boxes.
RZ_Status_t RZ_Markup_NumberCollector_getBoxText(RZ_LMgr_Box_t* box, RZ_Text_Abstract_t** text, RZ_Bool* isNew);

// ---- The WML input validator ----

struct RZ_Markup_WmlValidator_t {
    RZ_FBox_Validator_t super;
    RZ_Ucs2* format;         // owned; null without a mask
    RZ_Uint32 requiredMode;  // 2 a value is required, 1 not, 0 unset
    RZ_Uint8 flag;
};
extern const RZ_FBox_Validator_Class_t RZ_Markup_WmlValidator_Class;

// The format text (may be null) is copied; null when out of memory.
RZ_Markup_WmlValidator_t* RZ_Markup_WmlValidator_New(RZ_Text_Abstract_t* format, RZ_Uint32 requiredMode,
                                                     RZ_Uint8 flag);
