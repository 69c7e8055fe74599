// The SIM server's generic containers: Container, the abstract one with an
// element count, and ContainerList, a singly linked list of element
// pointers with a cursor. Both are framework objects driven by synchronous
// events. A list owns its nodes, not its elements: the owner empties it
// (removing each element) before releasing it.
#pragma once

#include <cstdint>

#include "ooc.h"

constexpr std::uint16_t CONTAINER_NOP = 0x3000;        // result 0
constexpr std::uint16_t CONTAINER_COUNT = 0x3001;      // the element count
constexpr std::uint16_t CONTAINERLIST_NEW = 0x3005;    // (storage or null) -> instance
constexpr std::uint16_t CONTAINERLIST_NEXT = 0x3006;   // -> the new cursor node or null
constexpr std::uint16_t CONTAINERLIST_FIRST = 0x3007;  // -> the first node or null
constexpr std::uint16_t CONTAINERLIST_APPEND = 0x3008;  // (element)
constexpr std::uint16_t CONTAINERLIST_REMOVE = 0x3009;  // (out element): the node under the cursor
constexpr std::uint16_t CONTAINERLIST_FOR_EACH = 0x300A;  // (function, user value)
constexpr std::uint16_t CONTAINERLIST_FIND = 0x300B;      // (function, user value) -> node or null

struct ContainerListNode {
    ContainerListNode* next;
    void* element;
};

struct Container {
    const OocClass* cls;
    SimWord derived;  // a word for the derived class
    std::uint16_t count;
};

struct ContainerList {
    const OocClass* cls;
    ContainerListNode* cursor;
    std::uint16_t count;
    ContainerListNode* head;
    ContainerListNode** tail;      // the link cell that receives the next append
    ContainerListNode** previous;  // the link cell before the cursor
};

extern const OocClass Container_Class;
extern const OocClass ContainerList_Class;

// The functions of for-each and find: (element, user value); find stops at
// the first non-zero result.
using ContainerListFn = SimWord (*)(void* element, SimWord user);

// Typed forms of the events.
ContainerList* containerlist_new(ContainerList* storage);
void containerlist_delete(ContainerList* list);  // frees the nodes and an allocated instance
std::uint16_t container_count(void* container);
ContainerListNode* containerlist_first(ContainerList* list);
ContainerListNode* containerlist_next(ContainerList* list);
// False when no node could be had (the element stays the caller's).
bool containerlist_append(ContainerList* list, void* element);
void* containerlist_remove(ContainerList* list);
void containerlist_for_each(ContainerList* list, ContainerListFn fn, SimWord user);
ContainerListNode* containerlist_find(ContainerList* list, ContainerListFn fn, SimWord user);
