// The variables a card's inputs and selects name, made to agree with what
// the elements allow before the card is shown: an input's name variable gets
// its default from the value attribute and must conform to the format mask;
// a select's name and iname variables get theirs from value and ivalue, are
// checked against the options and derived from each other. Options are found
// in the document tree below the select, optgroups included.
#pragma once

#include "rz_wml_types.h"

// Binds the inputs and selects among the container's children, walking into
// p, fieldset and unknown elements with children. The last status; 10 ends
// the walk at once. 1 for a container without children.
RZ_Status_t RZ_Wml_BindElements(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* container);
// One input or select: 1 when bound (an input with a name, or a select), 0
// for an input without a name or another element, 10 or a passed-up
// storage failure.
RZ_Status_t RZ_Wml_BindElement(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* element);

// The element's name (a select's iname) variable, or else its value
// (ivalue) attribute, which is then stored in that variable: a new string
// for the caller (none when neither gives one). 1, 10 or a failed store.
RZ_Status_t RZ_Wml_BindNameVar(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* element, RZ_Ucs2** value);
RZ_Status_t RZ_Wml_BindINameVar(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, RZ_Ucs2** value);

// The items of the list that name options (ordinals from 1 to the number of
// options; for a single select only the text after the last ";"), each
// once, joined by ";"; "0" (multiple) or "1" (single) when none does. The
// result is always a new string in the segment. The list is split in place
// and restored: hand in a private copy.
RZ_Status_t RZ_Wml_ValidateSelectIndexList(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select,
                                           RZ_Ucs2* list, RZ_Bool multiple, RZ_Uint32 segment,
                                           RZ_Ucs2** result);
// The items that are exactly the value of an option (a single select's text
// is one item), each once, in list order, as a new string in the segment;
// none when they add up to no characters.
RZ_Status_t RZ_Wml_ValidateSelectValueList(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select,
                                           RZ_Ucs2* list, RZ_Bool multiple, RZ_Uint32 segment,
                                           RZ_Ucs2** result);
// For each value, the ordinal of the first option with it (0 for none).
RZ_Status_t RZ_Wml_IndexesFromValues(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, RZ_Ucs2* values,
                                     RZ_Uint32 segment, RZ_Ucs2** result);
// For each ordinal, the value of that option (none for an ordinal without an
// option or an option without a value). 0 with an empty string when nothing
// is written.
RZ_Status_t RZ_Wml_ValuesFromIndexes(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, RZ_Ucs2* indexes,
                                     RZ_Uint32 segment, RZ_Ucs2** result);
// The value of the first option that has one: 1 with it, 0 with none, 10.
RZ_Status_t RZ_Wml_FirstOptionValue(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, RZ_Uint32 segment,
                                    RZ_Ucs2** result);
RZ_Status_t RZ_Wml_CountOptions(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, RZ_Uint32* count);
RZ_Bool RZ_Wml_HasOptionValue(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, const RZ_Ucs2* text);
