// The card timer, intrinsic events and the activation of a shown element.
#pragma once

#include "rz_wml_types.h"

// Selects what RZ_Wml_ReadCardTimer does with the timer's variable: the first reads it or gives it
// its default, the second writes "0", the third writes the time left.
enum : RZ_Uint32 {
    RZ_WML_TIMER_READ_VALUE = 0,
    RZ_WML_TIMER_READ_EXPIRY = 1,
    RZ_WML_TIMER_READ_REMAINING = 2,
};

RZ_Status_t RZ_Wml_StartCardTimer(RZ_Wml_Interp_t* interp);
RZ_Status_t RZ_Wml_ReadCardTimer(RZ_Wml_Interp_t* interp, RZ_Uint32 mode, RZ_Uint16* period);
RZ_Status_t RZ_Wml_CardTimerExpired(RZ_Wml_Interp_t* interp);
void RZ_Wml_SetTimerStartFlag(RZ_Wml_Interp_t* interp, RZ_Uint8 value);
RZ_Uint8 RZ_Wml_GetTimerStartFlag(RZ_Wml_Interp_t* interp);
RZ_Status_t RZ_Wml_FireIntrinsicEvent(RZ_Wml_Interp_t* interp, RZ_Uint32 event);
RZ_Status_t RZ_Wml_ActivateElement(RZ_Wml_Interp_t* interp, RZ_Int16 id, const RZ_Ucs2* inputValue);
// The valid pointer may be null; when given, it is written only once the length check has passed.
// It is the way to learn of a format mismatch while storing, as the status is RZ_STAT_SUCCESS
// then.
RZ_Status_t RZ_Wml_InputEvent(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* input, const RZ_Ucs2* value,
                              RZ_Bool store, RZ_Uint8* valid);
