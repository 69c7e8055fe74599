// The creation of a single-instance application: one lives at a time.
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
