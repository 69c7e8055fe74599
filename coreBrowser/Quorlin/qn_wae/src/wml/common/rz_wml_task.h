// Task execution, setvar collection and the card entry sequences.
#pragma once

#include "rz_wml_types.h"

// Takes an onevent child matched by the intrinsic event code as well as an activated a, anchor or
// do element. RZ_Wml_ActivateElement hands the status on unchanged, while the event code counts
// RZ_STAT_SUCCESS and RZ_STAT_FAILURE both as an event that was handled.
RZ_Status_t RZ_Wml_ExecuteTask(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* element);
RZ_Status_t RZ_Wml_CheckScriptBusy(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* element);
RZ_Status_t RZ_Wml_CollectSetvars(RZ_Wml_Interp_t* interp, RZ_Bool pending, const RZ_Wml_Element_t* task);
RZ_Status_t RZ_Wml_CollectActivatedTaskVars(RZ_Wml_Interp_t* interp);
RZ_Status_t RZ_Wml_EnterCardForward(RZ_Wml_Interp_t* interp, const RZ_Ucs2* responseUrl);
RZ_Status_t RZ_Wml_EnterCardBackward(RZ_Wml_Interp_t* interp, const RZ_Ucs2* responseUrl);
RZ_Status_t RZ_Wml_RefreshCard(RZ_Wml_Interp_t* interp);
RZ_Status_t RZ_Wml_CommitPendingVars(RZ_Wml_Interp_t* interp);
void RZ_Wml_DiscardPendingVars(RZ_Wml_Interp_t* interp);
RZ_Status_t RZ_Wml_CheckNewContext(RZ_Wml_Interp_t* interp);
// Needs the deck loaded and the variables set beforehand, since it reconciles the two. With format
// NN, a variable 4x gives way to the value attribute 42; if that fails too, the variable ends up
// unset and the result is still RZ_STAT_SUCCESS.
RZ_Status_t RZ_Wml_BindCard(RZ_Wml_Interp_t* interp);
RZ_Status_t RZ_Wml_GetElementHref(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* element, RZ_Ucs2** url);

RZ_Status_t RZ_Wml_ParamList_Set(RZ_Wml_VarList_t* list, RZ_Uint32 segment, const RZ_Ucs2* name, const RZ_Ucs2* value);
RZ_Wml_VarList_t* RZ_Wml_ParamList_Copy(RZ_Wml_VarList_t* list);
void RZ_Wml_ParamList_Free(RZ_Wml_VarList_t* list);

// The WMLScript side (pending navigation of a running script; new context).
RZ_Status_t RZ_Wml_SetPendingGo(RZ_Wml_Interp_t* interp, RZ_Ucs2* url, RZ_Ucs2* params, RZ_HED_Header_t* header);
RZ_Status_t RZ_Wml_SetPendingPrev(RZ_Wml_Interp_t* interp);
RZ_Status_t RZ_Wml_NewContext(RZ_Wml_Interp_t* interp);
RZ_Status_t RZ_Wml_RunPendingScriptNavigation(RZ_Wml_Interp_t* interp, RZ_Status_t scriptStatus);
