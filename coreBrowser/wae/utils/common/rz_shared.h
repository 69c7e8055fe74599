// The reference-counted holder: several owners share one dynamic object
// through it, and the object goes with the holder at the last release.
#pragma once

#include "rz_object.h"

struct RZ_Object_Shared_t {
    RZ_Object_Core_t core;
    RZ_Bool deleteAllowed;  // set just before the last release deletes the holder
    RZ_Int16 refCount;
    RZ_Bool locked;         // the held object may be neither replaced nor taken out
    RZ_Object_t* sharedObject;
};

struct RZ_Object_Shared_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    RZ_Status_t (*reserve)(RZ_Object_Shared_t* holder);
    // True when the holder (and its object) went.
    RZ_Bool (*release)(RZ_Object_Shared_t* holder);
    RZ_Status_t (*lock)(RZ_Object_Shared_t* holder);
    RZ_Status_t (*unlock)(RZ_Object_Shared_t* holder);
    RZ_Status_t (*getObject)(RZ_Object_Shared_t* holder, RZ_Object_t** object);
    // RZ_STAT_FAILURE while locked.
    RZ_Status_t (*setObject)(RZ_Object_Shared_t* holder, RZ_Object_t* object);
    // Hands the object to the caller; RZ_STAT_FAILURE while locked.
    RZ_Status_t (*orphanObject)(RZ_Object_Shared_t* holder, RZ_Object_t** object);
};
extern const RZ_Object_Shared_Class_t RZ_Object_Shared_Class;

// A holder of the object (or of nothing) with no reference taken; null when
// out of memory.
RZ_Object_Shared_t* RZ_Object_Shared_New(RZ_Object_t* object);

// The operations through the class record; release takes null (false).
inline RZ_Status_t RZ_Object_Shared_Reserve(RZ_Object_Shared_t* holder) {
    return RZ_ClassOf<RZ_Object_Shared_Class_t>(holder)->reserve(holder);
}
inline RZ_Bool RZ_Object_Shared_Release(RZ_Object_Shared_t* holder) {
    return holder && RZ_ClassOf<RZ_Object_Shared_Class_t>(holder)->release(holder);
}
