// The two steps that the WML user agent runs on every newly loaded deck
// before it is shown: the access check of the deck's access element (only
// pages within its domain and path may navigate to the deck) and the scan of
// its meta elements.
#pragma once

#include "WmlDecoder.h"
#include "rz_status.h"
#include "rz_types.h"

// WBXML tokens of WML 1.x.
constexpr RZ_Uint8 RZ_WML_TOKEN_ACCESS = 0x23;
constexpr RZ_Uint8 RZ_WML_TOKEN_META = 0x30;
constexpr RZ_Uint8 RZ_WML_ATTR_DOMAIN = 0x0F;
constexpr RZ_Uint8 RZ_WML_ATTR_PATH = 0x2A;
constexpr RZ_Uint8 RZ_WML_ATTR_HTTP_EQUIV = 0x5A;
constexpr RZ_Uint8 RZ_WML_ATTR_NAME = 0x21;
constexpr RZ_Uint8 RZ_WML_ATTR_CONTENT = 0x0D;
constexpr RZ_Uint8 RZ_WML_ATTR_SCHEME = 0x2E;

// 1 when the deck may be shown, 0 when access is refused (also for a deck
// with an access element opened without a previous page), 10 when out of
// memory, 17 for a malformed deck URL.
RZ_Status_t RZ_Wml_CheckDeckAccess(RZ_Wml_Context_t* context, const RZ_Ucs2* deckUrl);
// 1, 0 when the deck has no head or its children cannot be walked, 10 when
// out of memory.
RZ_Status_t RZ_Wml_ScanDeckMeta(RZ_Wml_Context_t* context);
