// The selects of a shown card: which options are selected (the option
// states the content handler keeps), the variables named by a select's name
// and iname, and the onpick tasks of its options. Options are addressed
// through the card's element table: the options of a select are the option
// elements after it, up to the first element that may not stand among
// options.
#pragma once

#include "rz_wml_types.h"

// The initial selection of every select of the current card, in table
// order: 1 (0 when the card has no elements), or 10 from the first select
// that ran out of memory.
RZ_Status_t RZ_Wml_InitSelects(RZ_Wml_Interp_t* interp);
// Text-level elements, which may stand between options (and inside one).
bool RZ_Wml_IsTextLevelElement(RZ_Uint16 type);
// The initial selection of one select from its iname or name variable, else
// its ivalue or value attribute, else the first option (single) or none
// (multiple). 1, or 10; other failures are reported as 1.
RZ_Status_t RZ_Wml_InitSelect(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select);
// The user picked the option (of a multiple select: changed its state, which
// the caller has stored): selection, variables, then the option's onpick.
// 1, 149 (an onpick task started), 166, 10 or a passed-up failure.
RZ_Status_t RZ_Wml_PickOption(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* option);
// With `execute` false: 1 when the option has an onpick task (a non-empty
// onpick attribute, or an onevent child of type onpick), else 0. With it
// true: runs that task; 149 when it was started, 166 when a script runs.
RZ_Status_t RZ_Wml_OptionOnPick(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* option, RZ_Bool execute);

// ---- Walks over one select's options ----
RZ_Status_t RZ_Wml_ClearSelect(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select);
RZ_Status_t RZ_Wml_SelectFirstOption(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select);
// The list is split in place at ";" and restored: hand in a private copy.
// A single select reads the whole text as one item.
RZ_Status_t RZ_Wml_SelectByIndexList(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, RZ_Ucs2* list,
                                     RZ_Bool multiple);
RZ_Status_t RZ_Wml_SelectByValueList(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, RZ_Ucs2* list,
                                     RZ_Bool multiple);
// The option with the 1-based ordinal / the first whose value attribute is
// exactly the text: 1 with it, 0 with none, or 10.
RZ_Status_t RZ_Wml_FindOptionByIndex(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, RZ_Int32 ordinal,
                                     const RZ_Wml_Element_t** option);
RZ_Status_t RZ_Wml_FindOptionByValue(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, const RZ_Ucs2* value,
                                     const RZ_Wml_Element_t** option);
// The selected options' values (of those that have one) / ordinals joined
// by ";": the room the text needs (characters, no terminator; an upper bound
// for the ordinals), then the text written into a buffer of that room plus
// one.
RZ_Status_t RZ_Wml_SelectValueListLength(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select,
                                         RZ_Uint32* length);
RZ_Status_t RZ_Wml_SelectValueListFill(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, RZ_Ucs2* buffer);
RZ_Status_t RZ_Wml_SelectIndexListLength(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select,
                                         RZ_Uint32* length);
RZ_Status_t RZ_Wml_SelectIndexListFill(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, RZ_Ucs2* buffer);
