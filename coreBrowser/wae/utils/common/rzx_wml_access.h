// The two steps that the WML user agent runs on every newly loaded deck
// before it is shown: the access check of the deck's access element (only
// pages within its domain and path may navigate to the deck) and the scan of
// its meta elements. Both read the interpreter's current deck through its
// decoder.
#pragma once

#include "rz_status.h"
#include "rz_types.h"

struct RZ_Wml_Interp_t;

// 1 when the deck may be shown, 0 when access is refused (also for a deck
// with an access element opened without a previous page), 10 when out of
// memory, 17 for a malformed deck URL.
RZ_Status_t RZ_Wml_CheckDeckAccess(RZ_Wml_Interp_t* interp, const RZ_Ucs2* deckUrl);
// 1, 0 when the deck has no head or its children cannot be walked, 10 when
// out of memory.
RZ_Status_t RZ_Wml_ScanDeckMeta(RZ_Wml_Interp_t* interp);
