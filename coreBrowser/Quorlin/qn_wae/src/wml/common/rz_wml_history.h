// The WML side of the document root's history stack and the interpreter's
// response URL.
#pragma once

#include "rz_wml_decoder.h"

void RZ_Wml_History_Init(RZ_Wml_Interp_t* interp);
RZ_Status_t RZ_Wml_History_Push(RZ_Wml_Interp_t* interp, const RZ_Ucs2* requestUrl, const RZ_Ucs2* responseUrl);
// The holder argument may be null when the URL of the page being left is not wanted.
RZ_Status_t RZ_Wml_History_Back(RZ_Wml_Interp_t* interp, RZ_Wml_StringHolder_t** holder);
void RZ_Wml_History_KeepCurrentOnly(RZ_Wml_Interp_t* interp);
RZ_Status_t RZ_Wml_History_SetResponseUrl(RZ_Wml_Interp_t* interp, const RZ_Ucs2* url);
// This getter and those below first set their output to null. A string or holder they give out is
// a new copy that the caller must free.
RZ_Status_t RZ_Wml_History_GetResponseUrl(RZ_Wml_Interp_t* interp, RZ_Ucs2** url);
RZ_Status_t RZ_Wml_History_GetCurrentResponseUrl(RZ_Wml_Interp_t* interp, RZ_Ucs2** url);
RZ_Status_t RZ_Wml_History_GetPrevUrl(RZ_Wml_Interp_t* interp, RZ_Ucs2** url);
RZ_Status_t RZ_Wml_History_GetPrevRequestUrl(RZ_Wml_Interp_t* interp, RZ_Wml_StringHolder_t** holder);
