// Name/value-pair lists of form submissions: one block of UCS-2 text holding
// every name and value (each with its terminator) in insertion order, sized
// by a first pass (RZ_NVPair_CalSize), filled by a second (RZ_NVPair_Add) and
// read back in order (RZ_NVPair_GetNext).
#pragma once

#include "rz_status.h"
#include "rz_types.h"

struct RZ_NVPair_t {
    RZ_Ucs2* iterPtr;   // filling: the next free position; reading: the next pair
    RZ_Ucs2* strTable;  // the storage; null before it exists and for an empty list
    RZ_Uint32 size;     // characters of storage
};

RZ_NVPair_t* RZ_NVPair_New();
void RZ_NVPair_Delete(RZ_NVPair_t* list);
bool RZ_NVPair_IsEmpty(const RZ_NVPair_t* list);
// Sizing pass; RZ_STAT_BAD_FORM_DATA for an empty name.
RZ_Status_t RZ_NVPair_CalSize(RZ_NVPair_t* list, const RZ_Ucs2* name, const RZ_Ucs2* value);
RZ_Status_t RZ_NVPair_AllocStorage(RZ_NVPair_t* list);
// Filling pass; RZ_STAT_BUFFER_TOO_SMALL when the name (or then the value)
// does not fit what was sized.
RZ_Status_t RZ_NVPair_Add(RZ_NVPair_t* list, const RZ_Ucs2* name, const RZ_Ucs2* value);
RZ_Status_t RZ_NVPair_ResetIter(RZ_NVPair_t* list);
// The next pair (pointers into the storage; an empty value reads as null);
// RZ_STAT_NOT_FOUND at the end.
RZ_Status_t RZ_NVPair_GetNext(RZ_NVPair_t* list, const RZ_Ucs2** name, const RZ_Ucs2** value);
bool RZ_NVPair_IsValidName(const RZ_Ucs2* name);
