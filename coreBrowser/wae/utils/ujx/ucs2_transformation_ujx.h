// Letter case of UCS-2 text for the style property text-transform: upper
// case, lower case and capitalise, in place, one code unit to one code unit,
// over Basic Latin, Latin-1, Latin Extended-A and -B, the IPA letters with
// capital forms, Latin Extended Additional and the full-width Latin letters.
#pragma once

#include "rz_status.h"
#include "rz_types.h"

// Modes of the case engine; 4 (test only) asks for a cased letter.
enum : int { RZ_CASE_LOWER = 1, RZ_CASE_UPPER = 2, RZ_CASE_CAPITALIZE = 3, RZ_CASE_CASED = 4 };
// Transformations of RZ_Ucs2_Transform.
enum : int { RZ_UCS2_TO_UPPER = 0, RZ_UCS2_TO_LOWER = 1, RZ_UCS2_CAPITALIZE = 2 };

RZ_Status_t RZ_Ucs2_ToUpperString(RZ_Ucs2** ppStr);
RZ_Status_t RZ_Ucs2_ToLowerString(RZ_Ucs2** ppStr);
RZ_Status_t RZ_Ucs2_CapitalizeString(RZ_Ucs2** ppStr);
RZ_Status_t RZ_Ucs2_Transform(RZ_Ucs2** ppStr, int transformation);

// Converts at most `count` characters; the number that changed, -1 when the
// capacity runs out before the terminator, -2 for a null argument; stores
// the characters written in `capacity`.
int RZ_Case_Transform(const RZ_Ucs2* source, RZ_Ucs2* destination, int count, int* capacity, int mode);
int RZ_Case_TransformLower(const RZ_Ucs2* source, RZ_Ucs2* destination, int count, int* capacity);
int RZ_Case_TransformUpper(const RZ_Ucs2* source, RZ_Ucs2* destination, int count, int* capacity);
int RZ_Case_TransformCapitalize(const RZ_Ucs2* source, RZ_Ucs2* destination, int count, int* capacity);
int RZ_Case_Count(const RZ_Ucs2* string, int count, int mode);
int RZ_Case_CountLower(const RZ_Ucs2* string, int count);
int RZ_Case_CountUpper(const RZ_Ucs2* string, int count);
int RZ_Case_CountCapitalized(const RZ_Ucs2* string, int count);
RZ_Ucs2 RZ_Case_TransformChar(RZ_Ucs2 character, int mode, RZ_Ucs2 previous);
bool RZ_Case_IsInCase(RZ_Ucs2 character, int mode, RZ_Ucs2 previous);
bool RZ_Case_ToUpperChar(RZ_Ucs2 character, RZ_Ucs2* out);
bool RZ_Case_ToLowerChar(RZ_Ucs2 character, RZ_Ucs2* out);
