// The card rendering walk: which elements of the card are shown, in which
// order, reported to the display table; the element table of the card.
#pragma once

#include "rz_wml_types.h"

RZ_Status_t RZ_Wml_ShowCard(RZ_Wml_Interp_t* interp, RZ_Bool cancelLoads);
RZ_Status_t RZ_Wml_ResetCardMemory(RZ_Wml_Interp_t* interp);
RZ_Status_t RZ_Wml_AddCardElements(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* parent, RZ_Wml_List_t* list);
RZ_Status_t RZ_Wml_AddTemplateDoElements(RZ_Wml_Interp_t* interp, RZ_Wml_List_t* list);
RZ_Status_t RZ_Wml_AddDoElement(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* element, RZ_Wml_List_t* list);
RZ_Status_t RZ_Wml_AddLinkElement(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* element, RZ_Wml_List_t* list);
