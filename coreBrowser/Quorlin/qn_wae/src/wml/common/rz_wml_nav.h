// URL navigation: go, prev, jumps inside the deck, deck responses, URL rules
// and request building.
#pragma once

#include "rz_wml_types.h"

struct RZ_NVPair_t;
struct RZ_HED_UrlResponse_t;

RZ_Status_t RZ_Wml_Go(RZ_Wml_Interp_t* interp, const RZ_Ucs2* url, const RZ_Wml_Element_t* go);
RZ_Status_t RZ_Wml_GoFromScript(RZ_Wml_Interp_t* interp, const RZ_Ucs2* url, RZ_Bool post, RZ_HED_Header_t* headers,
                                RZ_NVPair_t* postFields, const RZ_Ucs2* contentType);
RZ_Status_t RZ_Wml_Prev(RZ_Wml_Interp_t* interp);
RZ_Status_t RZ_Wml_NavigateInDeck(RZ_Wml_Interp_t* interp, RZ_Uint32 taskType, RZ_Bool noHistory, const RZ_Ucs2* url);
RZ_Status_t RZ_Wml_SelectCard(RZ_Wml_Interp_t* interp, const RZ_Ucs2* fragment);
RZ_Status_t RZ_Wml_ProcessDeckResponse(RZ_Wml_Interp_t* interp, RZ_Buffer* content, RZ_Uint8 textFlag,
                                       RZ_HED_UrlResponse_t* response);

RZ_Status_t RZ_Wml_ResolveUrl(RZ_Wml_Interp_t* interp, const RZ_Ucs2* url, RZ_Ucs2** absolute);
RZ_Status_t RZ_Wml_GetDeckUrl(RZ_Wml_Interp_t* interp, const RZ_Ucs2* url, RZ_Ucs2** deckUrl);
RZ_Status_t RZ_Wml_IsSameDeck(RZ_Wml_Interp_t* interp, const RZ_Ucs2* url);
RZ_Status_t RZ_Wml_PatchRequestUrl(RZ_Wml_Interp_t* interp, const RZ_Ucs2* fragment, RZ_Ucs2** url);
RZ_Status_t RZ_Wml_GetImgSrc(RZ_Wml_Interp_t* interp, RZ_Int16 id, RZ_Ucs2** url);
RZ_Status_t RZ_Wml_GetImgLocalSrc(RZ_Wml_Interp_t* interp, RZ_Int16 id, RZ_Ucs2** url);

RZ_Status_t RZ_Wml_LoadUrlForGo(RZ_Wml_Interp_t* interp, const RZ_Ucs2* url, const RZ_Wml_Element_t* go);
RZ_Status_t RZ_Wml_StartUrlLoad(RZ_Wml_Interp_t* interp, const RZ_Ucs2* url, RZ_Bool post, const RZ_Ucs2* referer,
                                const RZ_Ucs2* acceptCharset, RZ_HED_Header_t* headers, RZ_NVPair_t* postFields,
                                const RZ_Ucs2* contentType, RZ_Uint32 cacheMode);

RZ_Status_t RZ_Wml_CancelPendingLoads(RZ_Wml_Interp_t* interp);
RZ_Status_t RZ_Wml_BeginProcessing(RZ_Wml_Interp_t* interp);
RZ_Status_t RZ_Wml_EndProcessing(RZ_Wml_Interp_t* interp);
RZ_Status_t RZ_Wml_SuspendTimerForNavigation(RZ_Wml_Interp_t* interp);
RZ_Status_t RZ_Wml_ReportNavigationError(RZ_Wml_Interp_t* interp, RZ_Status_t status);

// What the user agent asks of the interpreter's owner. By default the owner
// is the content handler whose document node `browser_app` is, with no saved
// context (a restore keeps the variables as they are). The WML content
// handler's class registers its own record; an interpreter driven without a
// document tree registers one whose node is none: it then runs without
// processing phases, load cancels, status reports and history (no entries
// are pushed, prev finds none). Null restores the default.
struct RZ_HED_DocumentNode_t;
struct RZ_Wml_OwnerServices_t {
    // The owner as a document node; none without a document tree.
    RZ_HED_DocumentNode_t* (*documentNode)(RZ_Wml_Interp_t* interp);
    // Where the owner keeps the variable context that a restore brings back
    // (made by every other navigation inside the deck); none without one.
    RZ_HED_Context_t** (*savedContext)(RZ_Wml_Interp_t* interp);
};
void RZ_Wml_SetOwnerServices(const RZ_Wml_OwnerServices_t* services);
const RZ_Wml_OwnerServices_t* RZ_Wml_GetOwnerServices();
