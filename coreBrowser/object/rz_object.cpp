/*
 * Builds, tears down and searches objects whose layout is described by constant class records
 * instead of C++ virtual functions and constructors. Public calls go through the slots of a single
 * factory's class, which set the object's class pointer, fill in the secondaries its class levels
 * list and then run the construct. Teardown and lookup walk the same levels from the most derived
 * upward. A non-null class pointer in an object's first word marks it as live, and all three paths
 * use that mark to skip, stop or refuse.
 */
#include "rz_object.h"

#include "rzx_mem_ujx.h"

namespace {

const RZ_Object_Class_t* const* InterfaceListOf(const RZ_Object_Class_t* level);

// Declared ahead because the factory's class record below stores the addresses of these four
// functions.
RZ_Status_t FactoryInitialize(const RZ_Object_Factory_t*, const RZ_Object_Class_t* objClass, void* object,
                              va_list* args);
RZ_Status_t FactoryTerminate(const RZ_Object_Factory_t*, void* object);
RZ_Status_t FactoryNew(const RZ_Object_Factory_t*, const RZ_Object_Class_t* objClass, va_list* args,
                       void** object);
RZ_Status_t FactoryDelete(const RZ_Object_Factory_t*, void* object);

}  // namespace

const RZ_Object_Class_t RZ_Object_Core_Class = {nullptr, RZ_Object_Core_QuerySecondary};

const RZ_Object_BaseClass_t RZ_Object_Base_Class = {{&RZ_Object_Core_Class, RZ_Object_Core_QuerySecondary},
                                                    nullptr};

const RZ_Object_DynamicClass_t RZ_Object_Dynamic_Class = {
    {{RZ_Class(&RZ_Object_Base_Class), RZ_Object_Core_QuerySecondary}, nullptr},
    sizeof(RZ_Object_Core_t),
    nullptr,
    nullptr};

const RZ_Object_SecondaryClass_t RZ_Object_Secondary_Class = {{&RZ_Object_Core_Class, RZ_Object_Core_QuerySecondary},
                                                              0};

const RZ_Object_AggregateClass_t RZ_Object_Aggregate_Class = {
    {{RZ_Class(&RZ_Object_Secondary_Class), RZ_Object_Core_QuerySecondary}, 0}, nullptr, nullptr, nullptr};

const RZ_Object_FactoryClass_t RZ_Object_Factory_Class = {{&RZ_Object_Core_Class, RZ_Object_Core_QuerySecondary},
                                                          FactoryInitialize,
                                                          FactoryTerminate,
                                                          FactoryNew,
                                                          FactoryDelete};

const RZ_Object_Factory_t RZ_Object_Factory = {{RZ_Class(&RZ_Object_Factory_Class)}};

namespace {

const RZ_Object_FactoryClass_t* Factory() { return RZ_ClassOf<RZ_Object_FactoryClass_t>(&RZ_Object_Factory); }

RZ_Object_t* At(void* base, RZ_Uint32 offset) {
    return reinterpret_cast<RZ_Object_t*>(static_cast<unsigned char*>(base) + offset);
}

// The cast is unchecked, so the entry must derive from the Secondary class. The offset counts from
// the object whose list holds the entry: in an aggregate's list it is measured from the aggregate.
RZ_Uint32 OffsetOf(const RZ_Object_Class_t* entry) {
    return RZ_ClassAs<RZ_Object_SecondaryClass_t>(entry)->offset;
}

bool IsDynamicClass(const RZ_Object_Class_t* cls) {
    return RZ_Object_IsDerivedFrom(cls, RZ_Class(&RZ_Object_Dynamic_Class));
}

bool IsAggregateClass(const RZ_Object_Class_t* cls) {
    return RZ_Object_IsDerivedFrom(cls, RZ_Class(&RZ_Object_Aggregate_Class));
}

// The interface list of one class level: the Base part's, the Aggregate
// part's, or none.
const RZ_Object_Class_t* const* InterfaceListOf(const RZ_Object_Class_t* level) {
    // The list sits at a different position in the two record types, so the level's ancestry must
    // be known before the cast.
    if (RZ_Object_IsDerivedFrom(level, RZ_Class(&RZ_Object_Base_Class)))
        return RZ_ClassAs<RZ_Object_BaseClass_t>(level)->interfaceList;
    if (IsAggregateClass(level)) return RZ_ClassAs<RZ_Object_AggregateClass_t>(level)->interfaceList;
    return nullptr;
}

// Needed early because initialization is recursive: each listed secondary goes through
// InitializeObject too and may have a list of its own.
RZ_Status_t InitializeObject(const RZ_Object_Class_t* objClass, void* object, va_list* args);

// What a class chain holds, read in one walk: every level below the Base
// class (or the Aggregate class) derives from it, so each level's interface
// list is the Base part's (or the Aggregate part's) up to that class, none
// above it. The same answers as InterfaceListOf level by level.
struct Chain {
    bool dynamic = false;
    const RZ_Object_Class_t* lists = nullptr;  // Base, Aggregate, or null: no level has a list
    // For a class derived directly from Dynamic, the walk meets the class, Dynamic, then Base, and
    // ends with dynamic true and lists at Base. A plain secondary's chain runs out at Core with
    // dynamic false and lists null.
    explicit Chain(const RZ_Object_Class_t* cls) {
        for (const RZ_Object_Class_t* c = cls; c; c = c->superclass) {
            if (c == RZ_Class(&RZ_Object_Dynamic_Class)) dynamic = true;
            if (c == RZ_Class(&RZ_Object_Base_Class) || c == RZ_Class(&RZ_Object_Aggregate_Class)) {
                lists = c;
                return;
            }
        }
    }
    // Valid only when lists is set, and only for levels from the object's class up to lists; the
    // Core record above them has no list field to read.
    const RZ_Object_Class_t* const* ListOf(const RZ_Object_Class_t* level) const {
        if (lists == RZ_Class(&RZ_Object_Base_Class)) return RZ_ClassAs<RZ_Object_BaseClass_t>(level)->interfaceList;
        return RZ_ClassAs<RZ_Object_AggregateClass_t>(level)->interfaceList;
    }
};

// Initializes the secondaries of every class level of the object, most
// derived level first; a secondary already set is skipped.
RZ_Status_t InitializeSecondaries(RZ_Object_t* object, const Chain& chain, va_list* args) {
    if (!chain.lists) return RZ_STAT_SUCCESS;
    for (const RZ_Object_Class_t* level = object->objClass; level; level = level->superclass) {
        for (const RZ_Object_Class_t* const* list = chain.ListOf(level); list && *list; ++list) {
            RZ_Object_t* secondary = At(object, OffsetOf(*list));
            // Two levels may list an entry at the same offset. The most derived one comes first
            // and claims the slot, so the ancestor's entry is passed over. This needs zeroed
            // memory, since leftover bytes would look like a live secondary.
            if (secondary->objClass) continue;
            const RZ_Status_t status = InitializeObject(*list, secondary, args);
            if (status != RZ_STAT_SUCCESS) return RZ_Status_Fold(status);
        }
        // Tested after the list is read, so the level at lists is included and the walk ends
        // before Core.
        if (level == chain.lists) break;
    }
    return RZ_STAT_SUCCESS;
}

// The walk the chain's one pass stands for: every level's list through the
// class tests, up to the Core class.
RZ_Status_t InitializeSecondariesByWalk(RZ_Object_t* object, va_list* args) {
    for (const RZ_Object_Class_t* level = object->objClass; level && level != &RZ_Object_Core_Class;
         level = level->superclass) {
        const RZ_Object_Class_t* const* list = InterfaceListOf(level);
        for (; list && *list; ++list) {
            RZ_Object_t* secondary = At(object, OffsetOf(*list));
            if (secondary->objClass) continue;
            const RZ_Status_t status = InitializeObject(*list, secondary, args);
            if (status != RZ_STAT_SUCCESS) return RZ_Status_Fold(status);
        }
    }
    return RZ_STAT_SUCCESS;
}

// An empty slot counts as success. Failures are folded: status 15 from a construct comes back as
// 11, while 10 stays 10.
RZ_Status_t RunConstruct(RZ_Object_Construct_f construct, RZ_Object_t* object, va_list* args) {
    if (!construct) return RZ_STAT_SUCCESS;
    return RZ_Status_Fold(construct(object, args));
}

bool g_walkSecondaries = false;

// Secondaries come before the construct, which can therefore use them. All constructs share one
// argument list, so words read by an aggregate's construct are gone when the enclosing construct
// reads. Only the most derived construct is called here; it must call its superclass's itself.
RZ_Status_t InitializeObject(const RZ_Object_Class_t* objClass, void* memory, va_list* args) {
    auto* object = static_cast<RZ_Object_t*>(memory);
    object->objClass = objClass;
    const Chain chain(objClass);
    const auto secondaries = [&] {
        return g_walkSecondaries ? InitializeSecondariesByWalk(object, args) : InitializeSecondaries(object, chain, args);
    };
    if (chain.dynamic) {
        const auto* dynamic = RZ_ClassAs<RZ_Object_DynamicClass_t>(objClass);
        // Clears the whole instance so that embedded secondaries start with null class pointers.
        // The object's own pointer is wiped too, hence the second assignment.
        RZ_Mem_Memset(object, 0, dynamic->instanceSize);
        object->objClass = objClass;
        const RZ_Status_t status = secondaries();
        if (status != RZ_STAT_SUCCESS) return status;
        return RunConstruct(dynamic->construct, object, args);
    }
    // An aggregate's record holds no size, so nothing is cleared here; its memory was zeroed with
    // the enclosing dynamic object.
    if (chain.lists == RZ_Class(&RZ_Object_Aggregate_Class)) {
        const RZ_Status_t status = secondaries();
        if (status != RZ_STAT_SUCCESS) return status;
        return RunConstruct(RZ_ClassAs<RZ_Object_AggregateClass_t>(objClass)->construct, object, args);
    }
    return secondaries();
}

// Whether an ancestor level (from `superclass` up to the Base class,
// exclusive) lists `cls` again.
bool ListedByAncestor(const RZ_Object_Class_t* superclass, const RZ_Object_Class_t* cls) {
    for (const RZ_Object_Class_t* level = superclass; level && level != RZ_Class(&RZ_Object_Base_Class);
         level = level->superclass) {
        for (const RZ_Object_Class_t* const* list = InterfaceListOf(level); list && *list; ++list)
            if (*list == cls) return true;
    }
    return false;
}

// Runs the destructs of an aggregate listed by `level`, most derived first.
void TerminateAggregate(const RZ_Object_Class_t* level, const RZ_Object_Class_t* entry, RZ_Object_t* aggregate) {
    // Suppose the superclass's instance size is 24 and it lists aggregate class P at offset 8,
    // while this level lists Q, derived from P, at the same offset. Offset 8 is below 24, so Q's
    // destruct runs here and the loop returns on reaching P, which the ancestor level then
    // handles. An entry at offset 24 is this level's own and runs its whole chain here.
    const RZ_Object_Class_t* superclass = level->superclass;
    const bool insideSuper = IsDynamicClass(superclass) &&
                             OffsetOf(entry) < RZ_ClassAs<RZ_Object_DynamicClass_t>(superclass)->instanceSize;
    const RZ_Object_Class_t* cls = entry;
    for (; cls && cls != RZ_Class(&RZ_Object_Aggregate_Class); cls = cls->superclass) {
        // The ancestor level finishes the chain from its own entry.
        if (insideSuper && ListedByAncestor(superclass, cls)) return;
        if (const RZ_Object_Destruct_f destruct = RZ_ClassAs<RZ_Object_AggregateClass_t>(cls)->destruct)
            destruct(aggregate);
    }
    // The early return above leaves this pointer set on purpose: the ancestor level would
    // otherwise skip the aggregate as dead.
    aggregate->objClass = nullptr;
}

// The object that terminate and delete work on: a dynamic object itself, or
// the outermost primary of anything else; null when that is no dynamic
// object either.
RZ_Object_t* DynamicTarget(void* object) {
    // Tested first because RZ_Object_GetOuterPrimary asserts on null.
    if (!object) return nullptr;
    auto* target = static_cast<RZ_Object_t*>(object);
    if (RZ_Object_IsInstanceOf(target, &RZ_Object_Dynamic_Class)) return target;
    target = RZ_Object_GetOuterPrimary(target);
    return RZ_Object_IsInstanceOf(target, &RZ_Object_Dynamic_Class) ? target : nullptr;
}

RZ_Status_t FactoryInitialize(const RZ_Object_Factory_t*, const RZ_Object_Class_t* objClass, void* object,
                              va_list* args) {
    RZ_ASSERT(objClass && object && args);
    return InitializeObject(objClass, object, args);
}

RZ_Status_t FactoryTerminate(const RZ_Object_Factory_t*, void* object) {
    RZ_Object_t* target = DynamicTarget(object);
    if (!target) return RZ_STAT_BAD_INPUT_PARAM;
    // Unlike constructs, destructs are called level by level, so one that called its superclass's
    // would make that run twice. A level's destruct runs before the secondaries in that level's
    // list are ended.
    for (const RZ_Object_Class_t* level = target->objClass; level && level != RZ_Class(&RZ_Object_Dynamic_Class);
         level = level->superclass) {
        if (const RZ_Object_Destruct_f destruct = RZ_ClassAs<RZ_Object_DynamicClass_t>(level)->destruct)
            destruct(target);
        for (const RZ_Object_Class_t* const* list = RZ_ClassAs<RZ_Object_BaseClass_t>(level)->interfaceList;
             list && *list; ++list) {
            RZ_Object_t* secondary = At(target, OffsetOf(*list));
            if (!secondary->objClass) continue;
            if (IsAggregateClass(*list))
                TerminateAggregate(level, *list, secondary);
            else
                secondary->objClass = nullptr;
        }
    }
    // With the pointer cleared, a second terminate on the same object returns
    // RZ_STAT_BAD_INPUT_PARAM instead of repeating the destructs.
    target->objClass = nullptr;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t FactoryDelete(const RZ_Object_Factory_t* factory, void* object) {
    // Found before terminating, because the class pointers that lead to it are cleared by then.
    // The address to free is the outermost primary's, which can differ from the one passed in.
    RZ_Object_t* target = DynamicTarget(object);
    const RZ_Status_t status = FactoryTerminate(factory, object);
    if (status != RZ_STAT_BAD_INPUT_PARAM) RZ_Mem_Free(target);
    return status;
}

RZ_Status_t FactoryNew(const RZ_Object_Factory_t* factory, const RZ_Object_Class_t* objClass, va_list* args,
                       void** object) {
    RZ_ASSERT(objClass && args && object && IsDynamicClass(objClass));
    *object = nullptr;
    void* memory = RZ_Mem_Malloc(RZ_ClassAs<RZ_Object_DynamicClass_t>(objClass)->instanceSize);
    RZ_Status_t status = RZ_STAT_OUT_OF_MEMORY;
    if (memory) status = Factory()->initialize(factory, objClass, memory, args);
    if (status == RZ_STAT_SUCCESS) {
        *object = memory;
        return status;
    }
    status = RZ_Status_Fold(status);
    // When allocation failed, this gets null and frees nothing. After a failed initialization the
    // class pointer is already set, so the full destruct chain runs before the free. Destructs
    // must therefore cope with an object whose construct failed or never ran.
    Factory()->destroy(factory, memory);
    return status;
}

}  // namespace

bool RZ_Object_IsDerivedFrom(const RZ_Object_Class_t* objClass, const RZ_Object_Class_t* cls) {
    for (const RZ_Object_Class_t* c = objClass; c; c = c->superclass)
        if (c == cls) return true;
    return false;
}

bool RZ_Object_IsInstanceOf(const void* object, const RZ_Object_Class_t* cls) {
    if (!object) return false;
    const RZ_Object_Class_t* objClass = static_cast<const RZ_Object_t*>(object)->objClass;
    return objClass && RZ_Object_IsDerivedFrom(objClass, cls);
}

void* RZ_Object_NewV(const RZ_Object_Class_t* objClass, va_list* args) {
    void* object = nullptr;
    const RZ_Status_t status = Factory()->create(&RZ_Object_Factory, objClass, args, &object);
    // The status is dropped here, so a caller can't tell lack of memory from a failed construct.
    return status == RZ_STAT_SUCCESS ? object : nullptr;
}

RZ_Status_t RZ_Object_InitializeV(const RZ_Object_Class_t* objClass, void* object, va_list* args) {
    // Only a dynamic class record holds the instance size that initialization clears. Unlike
    // creation, a failure here runs no destructs.
    RZ_ASSERT(objClass && object && IsDynamicClass(objClass));
    return Factory()->initialize(&RZ_Object_Factory, objClass, object, args);
}

void* RZ_Object_NewWords(const RZ_Object_Class_t* objClass, ...) {
    va_list args;
    va_start(args, objClass);
    // Passing the list's address lets nested constructs advance one shared list.
    void* object = RZ_Object_NewV(objClass, &args);
    va_end(args);
    return object;
}

RZ_Status_t RZ_Object_InitializeWords(const RZ_Object_Class_t* objClass, void* object, ...) {
    va_list args;
    va_start(args, object);
    const RZ_Status_t status = RZ_Object_InitializeV(objClass, object, &args);
    va_end(args);
    return status;
}

RZ_Status_t RZ_Object_Delete(void* object) { return Factory()->destroy(&RZ_Object_Factory, object); }

RZ_Status_t RZ_Object_Terminate(void* object) { return Factory()->terminate(&RZ_Object_Factory, object); }

RZ_Object_t* RZ_Object_GetPrimary(void* object) {
    RZ_ASSERT(object);
    // Also false for a null class pointer, so a secondary that is not live has no primary.
    if (!RZ_Object_IsInstanceOf(object, &RZ_Object_Secondary_Class)) return nullptr;
    return reinterpret_cast<RZ_Object_t*>(static_cast<unsigned char*>(object) -
                                          OffsetOf(static_cast<RZ_Object_t*>(object)->objClass));
}

RZ_Object_t* RZ_Object_GetOuterPrimary(void* object) {
    RZ_ASSERT(object);
    // A secondary at offset 16 of an aggregate that sits at offset 40 of its object takes two
    // steps, back 16 and then 40 bytes.
    auto* outer = static_cast<RZ_Object_t*>(object);
    while (RZ_Object_t* primary = RZ_Object_GetPrimary(outer)) outer = primary;
    return outer;
}

RZ_Object_t* RZ_Object_QuerySecondary(void* object, const RZ_Object_Class_t* interfaceClass) {
    RZ_ASSERT(object && interfaceClass);
    // Starting at the outermost primary lets a caller that holds one secondary reach another in
    // the same object.
    RZ_Object_t* outer = RZ_Object_GetOuterPrimary(object);
    RZ_ASSERT(outer->objClass);
    return outer->objClass->querySecondary(outer, interfaceClass);
}

RZ_Object_t* RZ_Object_Core_QuerySecondary(RZ_Object_t* object, const RZ_Object_Class_t* interfaceClass) {
    // The object itself is tried first, so asking for its own class or one of that class's
    // ancestors returns it unchanged.
    if (RZ_Object_IsInstanceOf(object, interfaceClass)) return object;
    const Chain chain(object->objClass);
    if (!chain.lists) return nullptr;
    for (const RZ_Object_Class_t* level = object->objClass; level; level = level->superclass) {
        for (const RZ_Object_Class_t* const* list = chain.ListOf(level); list && *list; ++list) {
            RZ_Object_t* secondary = At(object, OffsetOf(*list));
            if (!secondary->objClass) break;  // the rest of this list is not initialized
            // Calling the secondary's own slot lets an aggregate search its list as well. The
            // first match wins, so more derived levels take precedence.
            if (RZ_Object_t* found = secondary->objClass->querySecondary(secondary, interfaceClass)) return found;
        }
        if (level == chain.lists) break;
    }
    return nullptr;
}

// The flag is shared by the whole process and read only during initialization; lookup uses the
// single chain walk either way.
void RZ_Object_WalkSecondariesForTest(bool walk) { g_walkSecondaries = walk; }
