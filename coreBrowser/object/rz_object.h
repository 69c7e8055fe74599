// The browser's object model: constant class records, objects whose first
// word points to their class record, secondaries and aggregates embedded in
// an object, and the one factory that creates and destroys objects.
//
// A class record is the sequence of the parts of its class levels, root
// first. Each record type here begins with the record of the level above as
// its first member, so a pointer to any record is also a pointer to every
// more general view of it (down to RZ_Object_Class_t); the records of
// further levels follow the same rule:
//
//   struct My_Class_t { RZ_Object_DynamicClass_t dynamic; my slots... };
//
// An instance likewise begins with its superclass's instance.
//
// Construction arguments travel as a va_list whose every argument is one
// machine word (RZ_Word); RZ_Object_New and RZ_Object_Initialize widen what
// their callers pass. A construct reads its superclass's arguments first (by
// calling the superclass's construct with the same list), then its own.
#pragma once

#include <cstdarg>
#include <type_traits>

#include "rz_status.h"
#include "rz_types.h"

struct RZ_Object_Class_t;

// ---- Objects ----

struct RZ_Object_Core_t {
    const RZ_Object_Class_t* objClass;  // null: no live object here
};
using RZ_Object_t = RZ_Object_Core_t;

// ---- Class records ----

using RZ_Object_QuerySecondary_f = RZ_Object_t* (*)(RZ_Object_t* object, const RZ_Object_Class_t* interfaceClass);
using RZ_Object_Construct_f = RZ_Status_t (*)(RZ_Object_t* object, va_list* args);
using RZ_Object_Destruct_f = void (*)(RZ_Object_t* object);

// Core part: every class.
struct RZ_Object_Class_t {
    const RZ_Object_Class_t* superclass;  // null only in RZ_Object_Core_Class
    RZ_Object_QuerySecondary_f querySecondary;
};

// Core and Base parts: classes derived from RZ_Object_Base_Class.
struct RZ_Object_BaseClass_t {
    RZ_Object_Class_t core;
    const RZ_Object_Class_t* const* interfaceList;  // null, or null-terminated
};

// Core, Base and Dynamic parts: classes derived from RZ_Object_Dynamic_Class.
struct RZ_Object_DynamicClass_t {
    RZ_Object_BaseClass_t base;
    RZ_Uint16 instanceSize;  // the whole instance, superclass part included
    RZ_Object_Construct_f construct;
    RZ_Object_Destruct_f destruct;
};

// Core and Secondary parts: classes derived from RZ_Object_Secondary_Class.
struct RZ_Object_SecondaryClass_t {
    RZ_Object_Class_t core;
    RZ_Uint32 offset;  // byte position of the secondary within its primary
};

// Core, Secondary and Aggregate parts.
struct RZ_Object_AggregateClass_t {
    RZ_Object_SecondaryClass_t secondary;
    const RZ_Object_Class_t* const* interfaceList;  // offsets relative to the aggregate
    RZ_Object_Construct_f construct;
    RZ_Object_Destruct_f destruct;
};

struct RZ_Object_Factory_t;

// The factory's class: the Core part, then initialize, terminate, new and
// delete.
struct RZ_Object_FactoryClass_t {
    RZ_Object_Class_t core;
    RZ_Status_t (*initialize)(const RZ_Object_Factory_t* factory, const RZ_Object_Class_t* objClass, void* object,
                              va_list* args);
    RZ_Status_t (*terminate)(const RZ_Object_Factory_t* factory, void* object);
    RZ_Status_t (*create)(const RZ_Object_Factory_t* factory, const RZ_Object_Class_t* objClass, va_list* args,
                          void** object);
    RZ_Status_t (*destroy)(const RZ_Object_Factory_t* factory, void* object);
};

struct RZ_Object_Factory_t {
    RZ_Object_Core_t core;
};

extern const RZ_Object_Class_t RZ_Object_Core_Class;
extern const RZ_Object_BaseClass_t RZ_Object_Base_Class;
extern const RZ_Object_DynamicClass_t RZ_Object_Dynamic_Class;
extern const RZ_Object_SecondaryClass_t RZ_Object_Secondary_Class;
extern const RZ_Object_AggregateClass_t RZ_Object_Aggregate_Class;
extern const RZ_Object_FactoryClass_t RZ_Object_Factory_Class;
extern const RZ_Object_Factory_t RZ_Object_Factory;

// Any class record seen as its Core part.
template <class Record>
inline const RZ_Object_Class_t* RZ_Class(const Record* record) {
    return reinterpret_cast<const RZ_Object_Class_t*>(record);
}
// A class record seen as the record type of one of its levels.
template <class Record>
inline const Record* RZ_ClassAs(const RZ_Object_Class_t* objClass) {
    return reinterpret_cast<const Record*>(objClass);
}
// An object's class record as the record type of one of its levels.
template <class Record>
inline const Record* RZ_ClassOf(const void* object) {
    return reinterpret_cast<const Record*>(static_cast<const RZ_Object_t*>(object)->objClass);
}

// ---- Class tests ----

// True when `objClass` is `cls` or derives from it.
bool RZ_Object_IsDerivedFrom(const RZ_Object_Class_t* objClass, const RZ_Object_Class_t* cls);
// True when the object is not null, is alive and its class derives from `cls`.
bool RZ_Object_IsInstanceOf(const void* object, const RZ_Object_Class_t* cls);
template <class Record>
inline bool RZ_Object_IsInstanceOf(const void* object, const Record* cls) {
    return RZ_Object_IsInstanceOf(object, RZ_Class(cls));
}

// ---- Life cycle ----

// Widens one construction argument to a machine word.
template <class T>
constexpr RZ_Word RZ_Arg(T value) {
    if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>)
        return reinterpret_cast<RZ_Word>(value);
    else
        return static_cast<RZ_Word>(value);
}

// The factory's operations on argument lists of machine words.
void* RZ_Object_NewV(const RZ_Object_Class_t* objClass, va_list* args);
RZ_Status_t RZ_Object_InitializeV(const RZ_Object_Class_t* objClass, void* object, va_list* args);
// The same with every argument already an RZ_Word.
void* RZ_Object_NewWords(const RZ_Object_Class_t* objClass, ...);
RZ_Status_t RZ_Object_InitializeWords(const RZ_Object_Class_t* objClass, void* object, ...);

// A new object on the browser heap, null on any failure.
template <class Record, class... Args>
inline void* RZ_Object_New(const Record* cls, Args... args) {
    return RZ_Object_NewWords(RZ_Class(cls), RZ_Arg(args)...);
}
// Initializes an object in place in memory of at least the instance size;
// on failure the memory is left as the failed initialization left it.
template <class Record, class... Args>
inline RZ_Status_t RZ_Object_Initialize(const Record* cls, void* object, Args... args) {
    return RZ_Object_InitializeWords(RZ_Class(cls), object, RZ_Arg(args)...);
}
// Terminates the object (a secondary stands for its outermost primary) and
// frees it; RZ_STAT_BAD_INPUT_PARAM, freeing nothing, for null or for
// something that is no dynamic object.
RZ_Status_t RZ_Object_Delete(void* object);
// The destruct chain of an object initialized in place, without freeing it.
RZ_Status_t RZ_Object_Terminate(void* object);

// ---- Secondaries ----

RZ_Object_t* RZ_Object_QuerySecondary(void* object, const RZ_Object_Class_t* interfaceClass);
template <class Record>
inline RZ_Object_t* RZ_Object_QuerySecondary(void* object, const Record* interfaceClass) {
    return RZ_Object_QuerySecondary(object, RZ_Class(interfaceClass));
}
// The object that embeds a secondary; null when the object is no secondary.
RZ_Object_t* RZ_Object_GetPrimary(void* object);
RZ_Object_t* RZ_Object_GetOuterPrimary(void* object);
// The default querySecondary slot of every class record.
RZ_Object_t* RZ_Object_Core_QuerySecondary(RZ_Object_t* object, const RZ_Object_Class_t* interfaceClass);
// Tests: initialize secondaries by the class tests of every level (true)
// or by the one walk of the class chain (false, the default).
void RZ_Object_WalkSecondariesForTest(bool walk);
