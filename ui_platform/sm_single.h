// The creation of a single-instance application: one lives at a time;
// and of an application with one static instance, made once.
#pragma once

#include <cstring>

#include "cm_connlayer.h"
#include "ooc.h"
#include "os_mem.h"

// Null while `live` names an instance, or without memory; else a zeroed
// block of A, not yet registered, with its owner, named by `live` (which
// the instance clears when it frees itself), constructed with `object` as
// its object number (0: a free one).
template <class A>
A* SM_CreateSingle(A*& live, const OocClass* cls, OocWord object, void* owner) {
    if (live) return nullptr;
    auto* a = static_cast<A*>(os_block_alloc(sizeof(A)));
    if (!a) return nullptr;
    std::memset(static_cast<void*>(a), 0, sizeof *a);
    a->app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    a->owner = owner;
    live = a;
    ooc_new(cls, a, object, 0);
    return a;
}

// The static instance: the first call zeroes `storage`, names it by `live`,
// leaves it unregistered and constructs it with `object`; later calls give
// it back as it is.
template <class A>
A* SM_CreateStatic(A*& live, A& storage, const OocClass* cls, std::uint16_t object) {
    if (live) return live;
    std::memset(static_cast<void*>(&storage), 0, sizeof storage);
    storage.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    live = &storage;
    ooc_new(cls, &storage, object, 0);
    return live;
}
