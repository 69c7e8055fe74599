/*
 * Implements the reference-counted holder behind a class record of function pointers. Owners pair
 * Reserve with Release; the last Release deletes the holder, and its destructor deletes the held
 * object. Locking is a plain flag that makes SetObject and OrphanObject fail.
 */
#include "rz_shared.h"

namespace {

RZ_Status_t Construct(RZ_Object_t* object, va_list* args) {
    reinterpret_cast<RZ_Object_Shared_t*>(object)->sharedObject = reinterpret_cast<RZ_Object_t*>(va_arg(*args, RZ_Word));
    return RZ_STAT_SUCCESS;
}

void Destruct(RZ_Object_t* object) {
    auto* h = reinterpret_cast<RZ_Object_Shared_t*>(object);
    // A holder with references goes only through its last release.
    RZ_ASSERT(h->deleteAllowed || h->refCount == 0);
    if (h->sharedObject) RZ_Object_Delete(h->sharedObject);
    h->sharedObject = nullptr;
}

RZ_Status_t Reserve(RZ_Object_Shared_t* h) {
    ++h->refCount;
    return RZ_STAT_SUCCESS;
}

// With a count of 2 the first call leaves 1 and returns false; the second reaches 0, sets
// deleteAllowed for the destructor's check, deletes the holder and returns true. After true the
// pointer must not be used.
RZ_Bool Release(RZ_Object_Shared_t* h) {
    if (!h) return false;
    RZ_ASSERT(h->refCount > 0);
    if (--h->refCount > 0) return false;
    h->deleteAllowed = true;
    RZ_Object_Delete(h);
    return true;
}

// The flag does not count: one Unlock ends any number of Locks.
RZ_Status_t Lock(RZ_Object_Shared_t* h) {
    h->locked = true;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t Unlock(RZ_Object_Shared_t* h) {
    h->locked = false;
    return RZ_STAT_SUCCESS;
}

// Only lends the object: no reference is added and the holder still deletes it.
RZ_Status_t GetObject(RZ_Object_Shared_t* h, RZ_Object_t** object) {
    RZ_ASSERT(object != nullptr);
    *object = h->sharedObject;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t SetObject(RZ_Object_Shared_t* h, RZ_Object_t* object) {
    if (h->locked) return RZ_STAT_FAILURE;
    // Setting the object already held must not delete it, hence the comparison. Null empties the
    // holder.
    if (object != h->sharedObject && h->sharedObject) RZ_Object_Delete(h->sharedObject);
    h->sharedObject = object;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t OrphanObject(RZ_Object_Shared_t* h, RZ_Object_t** object) {
    RZ_ASSERT(object != nullptr);
    if (h->locked) return RZ_STAT_FAILURE;
    *object = h->sharedObject;
    // Clearing the pointer keeps the destructor from deleting what the caller now owns.
    h->sharedObject = nullptr;
    return RZ_STAT_SUCCESS;
}

}  // namespace

const RZ_Object_Shared_Class_t RZ_Object_Shared_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_Object_Shared_t),
     Construct,
     Destruct},
    Reserve,
    Release,
    Lock,
    Unlock,
    GetObject,
    SetObject,
    OrphanObject};

RZ_Object_Shared_t* RZ_Object_Shared_New(RZ_Object_t* object) {
    return static_cast<RZ_Object_Shared_t*>(RZ_Object_New(&RZ_Object_Shared_Class, object));
}
