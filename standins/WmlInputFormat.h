// Stand-in for the WML runtime's input format masks (the WML scripts and
// forms come later): whether a mask is well formed and whether a value
// conforms to it, over zero-terminated UCS-2 strings.
#pragma once

#include "rz_types.h"

// True for a missing, empty or well-formed mask.
RZ_Bool RZ_Wml_IsValidFormat(const RZ_Ucs2* mask);
// True when the value is acceptable: emptyok 0 unset, 1 true, 2 false; with
// `partial` a correct beginning of the mask is accepted; the public id of
// the deck (2 or 4 for WML 1.0 and 1.1 refuse overlong values early).
RZ_Bool RZ_Wml_ValidateInput(const RZ_Ucs2* value, const RZ_Ucs2* mask, RZ_Uint32 emptyOk, RZ_Bool partial,
                             RZ_Uint32 publicId);
