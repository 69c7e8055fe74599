// Weak stand-ins for what other parts of the user agent bring and that this
// branch does not have yet; a real definition replaces each.
#include "rz_wae.h"
#include "rz_wml_history.h"
#include "rzx_string.h"

#define WEAK __attribute__((weak))

WEAK RZ_Status_t RZ_Wae_CheckScriptBusy() { return RZ_STAT_SUCCESS; }
WEAK RZ_Status_t RZ_Wml_UrlLoad(void*, const RZ_Ucs2*, RZ_NVPair_t*, RZ_Uint32) { return RZ_STAT_SUCCESS; }
WEAK RZ_Status_t RZ_Wml_FormLoad(RZ_Wml_FormLoadRequest_t*) { return RZ_STAT_SUCCESS; }
WEAK RZ_Status_t RZ_Wml_HistoryPrevLoad(void*) { return RZ_STAT_SUCCESS; }
WEAK RZ_Status_t RZ_Wml_CheckDeckAccess(RZ_Wml_Interp_t*, const RZ_Ucs2*) { return RZ_STAT_SUCCESS; }
WEAK RZ_Status_t RZ_Wml_ScanDeckMeta(RZ_Wml_Interp_t*) { return RZ_STAT_SUCCESS; }
WEAK RZ_Status_t RZ_Wml_BindElements(RZ_Wml_Interp_t*, const RZ_Wml_Element_t*) { return RZ_STAT_SUCCESS; }
WEAK RZ_Status_t RZ_Wml_InitSelects(RZ_Wml_Interp_t*) { return RZ_STAT_SUCCESS; }
WEAK RZ_Status_t RZ_Wml_PickOption(RZ_Wml_Interp_t*, const RZ_Wml_Element_t*) { return RZ_STAT_SUCCESS; }
WEAK RZ_Status_t RZ_Wml_History_Push(RZ_Wml_Interp_t*, const RZ_Ucs2*, const RZ_Ucs2*) { return RZ_STAT_FAILURE; }
WEAK RZ_Status_t RZ_Wml_History_Back(RZ_Wml_Interp_t*, RZ_Wml_StringHolder_t**) { return RZ_STAT_FAILURE; }
WEAK void RZ_Wml_History_KeepCurrentOnly(RZ_Wml_Interp_t*) {}
WEAK RZ_Status_t RZ_Wml_History_SetResponseUrl(RZ_Wml_Interp_t* interp, const RZ_Ucs2* url) {
    RZ_Str_Delete(interp->responseUrl);
    interp->responseUrl = url ? RZ_Str_Strdup(url) : nullptr;
    return RZ_STAT_SUCCESS;
}
WEAK RZ_Status_t RZ_Wml_History_GetResponseUrl(RZ_Wml_Interp_t* interp, RZ_Ucs2** url) {
    *url = interp->responseUrl ? RZ_Str_Strdup(interp->responseUrl) : nullptr;
    return RZ_STAT_SUCCESS;
}
WEAK RZ_Status_t RZ_Wml_History_GetCurrentResponseUrl(RZ_Wml_Interp_t*, RZ_Ucs2** url) {
    *url = nullptr;
    return RZ_STAT_SUCCESS;
}
WEAK RZ_Status_t RZ_Wml_History_GetPrevRequestUrl(RZ_Wml_Interp_t*, RZ_Wml_StringHolder_t** holder) {
    *holder = nullptr;
    return RZ_STAT_FAILURE;
}
