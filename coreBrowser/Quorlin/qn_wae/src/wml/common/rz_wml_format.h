// Input format masks of WML inputs: whether a mask is well formed, and
// whether a value conforms to a mask. Plain functions over zero-terminated
// UCS-2 strings; no state, no allocation, both strings left unchanged.
//
// A mask is a row of entries: a format code (A a N n X x M m) takes one
// character of its class; "*" or a count 1 to 9 before the last code takes
// any number, or up to that many, characters of its class; "\" c takes
// exactly the character c.
#pragma once

#include "rz_types.h"

// The emptyok attribute as the callers pass it ("true" and "false" compared
// exactly; anything else, or no attribute, is unset).
enum : RZ_Uint32 {
    RZ_WML_EMPTYOK_UNSET = 0,
    RZ_WML_EMPTYOK_TRUE = 1,
    RZ_WML_EMPTYOK_FALSE = 2,
};

// True for a missing, empty or well-formed mask.
RZ_Bool RZ_Wml_IsValidFormat(const RZ_Ucs2* mask);
// True when the value is acceptable under the mask (both may be null, which
// reads as empty). With `partial` a correct beginning of the mask is
// accepted. `publicId` is the WBXML public id of the deck: for WML 1.0 and
// 1.1 (2 and 4) an overlong value is refused before the walk, which refuses
// it for every deck anyway. An ill-formed mask constrains nothing.
RZ_Bool RZ_Wml_ValidateInput(const RZ_Ucs2* value, const RZ_Ucs2* mask, RZ_Uint32 emptyOk, RZ_Bool partial,
                             RZ_Uint32 publicId);
