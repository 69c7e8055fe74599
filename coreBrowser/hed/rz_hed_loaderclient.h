// The phone HTTP loader client's conversions between the browser's request
// and response and the HTTP loader delegate's records: the 8-bit URL of a
// load request and the WSP status byte of an HTTP status.
#pragma once

#include "rz_types.h"

// The URL as 8-bit text for the HTTP loader, cut at the first '#' when
// `cutFragment`: characters above 0x7F written as %XX of their UTF-8 bytes
// (upper-case digits), escapes already there kept. A new string on the
// browser heap (RZ_Mem_Free), null when out of memory.
char* RZ_HED_LoaderClient_NarrowUrl(const RZ_Ucs2* url, bool cutFragment);
// (status mod 100) plus 16 times the hundreds digit, a hundreds digit of 5
// written as 6: 200 gives 0x20, 404 0x44, 500 0x60.
RZ_Uint8 RZ_HED_HttpStatusToWspStatus(RZ_Uint32 status);
