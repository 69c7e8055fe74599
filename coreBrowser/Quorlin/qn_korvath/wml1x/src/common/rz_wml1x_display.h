// The WML display and timer tables of the content handler: the box of every
// reported element, the option states and the card timer; the queries from
// an element id back to its element.
#pragma once

#include "rz_wml1x_contenthandler.h"

const RZ_Wml_Api_t* RZ_Wml1x_GetWmlApi();

RZ_Status_t RZ_Wml1x_StartCard(void* ch);
RZ_Status_t RZ_Wml1x_EndCard(void* ch);
RZ_Status_t RZ_Wml1x_ClearCard(void* ch);
RZ_Status_t RZ_Wml1x_AddElement(void* ch, RZ_Uint16 type, RZ_Wml_Element_t* element);
RZ_Status_t RZ_Wml1x_IntrinsicEventHook(void* ch);
RZ_Status_t RZ_Wml1x_GetOptionState(void* ch, RZ_Int16 id, RZ_Uint8* state);
RZ_Status_t RZ_Wml1x_SetOptionState(void* ch, RZ_Int16 id, RZ_Uint8 state);
RZ_Status_t RZ_Wml1x_CardEnteredHook(void* ch);
RZ_Bool RZ_Wml1x_IsContainerElement(RZ_Uint16 type);

RZ_Status_t RZ_Wml1x_TimerCreate(void* ch, RZ_Uint16 tenths);
RZ_Status_t RZ_Wml1x_TimerRead(void* ch, RZ_Uint16* tenths);
RZ_Status_t RZ_Wml1x_TimerDestroy(void* ch);
RZ_Status_t RZ_Wml1x_TimerResume(void* ch);
RZ_Status_t RZ_Wml1x_TimerPause(void* ch);
RZ_Status_t RZ_Wml1x_TimerIsRunning(void* ch, RZ_Uint8* running);
RZ_System_UJXTimer_t* RZ_Wml1x_GetTimer(void* ch);
void RZ_Wml1x_SetTimer(void* ch, RZ_System_UJXTimer_t* timer);

RZ_Status_t RZ_Wml_GetElementById(RZ_Wml_Interp_t* interp, RZ_Int16 id, RZ_Uint16* type, RZ_Wml_Element_t** element);
RZ_Status_t RZ_Wml_GetElementAttribute(RZ_Wml_Interp_t* interp, RZ_Int16 id, RZ_Uint16 attribute, RZ_Ucs2** value);

// Box property 61: the WML element id of a box; 62: its tab index.
constexpr RZ_Uint16 RZ_WML1X_PROP_ELEMENT_ID = 61;
constexpr RZ_Uint16 RZ_WML1X_PROP_TAB_INDEX = 62;
