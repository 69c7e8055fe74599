// Weak stand-ins for what other parts of the user agent bring and that this
// branch does not have yet; a real definition replaces each.
#include "rz_wae.h"
#include "rz_wml_types.h"

#define WEAK __attribute__((weak))

WEAK RZ_Status_t RZ_Wae_CheckScriptBusy() { return RZ_STAT_SUCCESS; }
WEAK RZ_Status_t RZ_Wml_UrlLoad(void*, const RZ_Ucs2*, RZ_NVPair_t*, RZ_Uint32) { return RZ_STAT_SUCCESS; }
WEAK RZ_Status_t RZ_Wml_FormLoad(RZ_Wml_FormLoadRequest_t*) { return RZ_STAT_SUCCESS; }
WEAK RZ_Status_t RZ_Wml_HistoryPrevLoad(void*) { return RZ_STAT_SUCCESS; }
WEAK RZ_Status_t RZ_Wml_CheckDeckAccess(RZ_Wml_Interp_t*, const RZ_Ucs2*) { return RZ_STAT_SUCCESS; }
WEAK RZ_Status_t RZ_Wml_ScanDeckMeta(RZ_Wml_Interp_t*) { return RZ_STAT_SUCCESS; }
