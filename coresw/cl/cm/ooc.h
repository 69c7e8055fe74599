// The object system: constant class descriptors with event tables, objects
// whose first word points to their class, and synchronous event sends that
// run the handler found along the class chain at once, in the caller's task.
#pragma once

#include <cstdint>

#include "SimTypes.h"

// Handler arguments and results are machine words: they often carry pointers.
using OocWord = SimWord;
using OocHandler = OocWord (*)(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);

struct OocEvent {
    std::uint16_t id;  // 0 ends the table; 0xFFFF is the class's default handler
    OocHandler handler;
};

struct OocClass {
    const OocClass* classSelf;  // the descriptor itself
    const OocClass* super;      // null for the root class
    const OocEvent* events;
    std::uint16_t count;        // informative only
    std::uint16_t size;         // instance size, all levels included
    const char* name;
};

// Every object starts with its class pointer.
struct OocObject {
    const OocClass* cls;
};

constexpr std::uint16_t OOC_IS_KIND_OF = 0xC000;
constexpr std::uint16_t OOC_FIND_METHOD = 0xC001;
constexpr std::uint16_t OOC_GET_CLASS = 0xC002;
constexpr std::uint16_t OOC_NEW = 0xC003;
constexpr std::uint16_t OOC_CONSTRUCT = 0xC004;
constexpr std::uint16_t OOC_DELETE = 0xC005;
constexpr std::uint16_t OOC_FINALIZE = 0xC006;
constexpr std::uint16_t OOC_DEFAULT = 0xFFFF;

extern const OocClass Object_Class;  // "Object (abstract)"

// Never null: a chain without the id and without a default gives a handler
// that does nothing and returns 0.
OocHandler ooc_method_find(const void* obj, std::uint16_t id);
OocWord ooc_send(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
inline OocWord ooc_send2(void* obj, std::uint16_t id, OocWord a1, OocWord a2) { return ooc_send(obj, id, a1, a2, 0); }
inline OocWord ooc_send1(void* obj, std::uint16_t id, OocWord a1) { return ooc_send(obj, id, a1, 0, 0); }
inline OocWord ooc_send0(void* obj, std::uint16_t id) { return ooc_send(obj, id, 0, 0, 0); }
// Runs the handler that the super class of `cls` has for the id, on `obj`.
OocWord ooc_send_super(const OocClass* cls, void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);

// Creation through the class event "new": allocates when `memory` is null.
inline void* ooc_new(const OocClass* cls, void* memory, OocWord a2, OocWord a3) {
    return reinterpret_cast<void*>(
        ooc_send(const_cast<OocClass*>(cls), OOC_NEW, reinterpret_cast<OocWord>(memory), a2, a3));
}

inline const OocClass* ooc_class_of(const void* obj) { return static_cast<const OocObject*>(obj)->cls; }
inline OocWord ooc_ptr(const void* p) { return reinterpret_cast<OocWord>(p); }
template <class T>
inline T* ooc_as(OocWord w) { return reinterpret_cast<T*>(w); }
