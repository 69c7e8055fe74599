// Container and ContainerList.
#include "sim_container.h"

#include <cstring>

#include "os_mem.h"

namespace {

OocWord ContainerNop(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
OocWord ContainerCount(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    // Works on a ContainerList too: its cursor takes the place of the derived word, so count
    // follows the same two leading fields in both structs. Keep that order when adding fields to
    // either.
    return static_cast<Container*>(obj)->count;
}

ContainerList* List(void* obj) { return static_cast<ContainerList*>(obj); }

// Both link pointers start at the head cell, so the first append and a removal at the front write
// through them like any other, with no branch for an empty list. Nodes still linked are forgotten
// here, not freed.
void Init(ContainerList* l) {
    l->cls = &ContainerList_Class;
    l->cursor = nullptr;
    l->count = 0;
    l->head = nullptr;
    l->tail = &l->head;
    l->previous = &l->head;
}

// Sent to the class descriptor (or an instance): the storage given, or a new
// block, made an empty list.
OocWord ListNew(void*, std::uint16_t, OocWord storage, OocWord, OocWord) {
    auto* l = storage ? reinterpret_cast<ContainerList*>(storage)
                      : static_cast<ContainerList*>(os_block_alloc(sizeof(ContainerList)));
    if (!l) return 0;
    Init(l);
    return ooc_ptr(l);
}

// Moves previous to the link cell of the node being left, then advances the cursor, so previous
// stays the cell that points at the cursor. Past the last node the result is 0, and stays 0 until
// ListFirst or ListFind sets the cursor again.
OocWord ListNext(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    ContainerList* l = List(obj);
    if (!l->cursor) return 0;
    l->previous = &l->cursor->next;
    l->cursor = l->cursor->next;
    return ooc_ptr(l->cursor);
}

OocWord ListFirst(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    ContainerList* l = List(obj);
    l->previous = &l->head;
    l->cursor = l->head;
    return ooc_ptr(l->cursor);
}

// Writes through tail: with A then B appended, A lands in head, tail moves to A's next cell, and B
// lands there. Without memory for a node the result is 0 and the list is unchanged.
OocWord ListAppend(void* obj, std::uint16_t, OocWord element, OocWord, OocWord) {
    ContainerList* l = List(obj);
    auto* node = static_cast<ContainerListNode*>(os_block_alloc(sizeof(ContainerListNode)));
    if (!node) return 0;
    node->next = nullptr;
    node->element = reinterpret_cast<void*>(element);
    *l->tail = node;
    l->tail = &node->next;
    ++l->count;
    return 1;
}

// Unlinks the node under the cursor; the cursor is cleared afterwards, so
// that every walk starts again with first or find.
OocWord ListRemove(void* obj, std::uint16_t, OocWord out, OocWord, OocWord) {
    ContainerList* l = List(obj);
    void** element = reinterpret_cast<void**>(out);
    ContainerListNode* node = l->cursor;
    if (!node) {
        if (element) *element = nullptr;
        return 0;
    }
    *l->previous = node->next;
    // If the last node goes, tail would point into the freed block, so it falls back one cell:
    // removing B from A, B leaves tail at A's next, and removing the only node leaves it at head.
    if (l->tail == &node->next) l->tail = l->previous;
    if (element) *element = node->element;
    os_block_dealloc(node);
    --l->count;
    l->cursor = nullptr;
    l->previous = &l->head;
    return 1;
}

OocWord ListForEach(void* obj, std::uint16_t, OocWord fn, OocWord user, OocWord) {
    ContainerList* l = List(obj);
    auto f = reinterpret_cast<ContainerListFn>(fn);
    if (!f) return 0;
    for (ContainerListNode* n = l->head; n;) {
        // Read before the call, so the function may have its own node removed. The node after it
        // must survive the call, because the walk goes there next.
        ContainerListNode* next = n->next;
        f(n->element, user);
        n = next;
    }
    return 0;
}

// Walks with the list's own cursor, so a match can be passed straight to ListRemove. Without a
// match the cursor ends null; with a null function it stays on the first node although the result
// is 0.
OocWord ListFind(void* obj, std::uint16_t, OocWord fn, OocWord user, OocWord) {
    ContainerList* l = List(obj);
    auto f = reinterpret_cast<ContainerListFn>(fn);
    ListFirst(obj, 0, 0, 0, 0);
    if (!f) return 0;
    while (l->cursor && f(l->cursor->element, user) == 0) ListNext(obj, 0, 0, 0, 0);
    return ooc_ptr(l->cursor);
}

const OocEvent kContainerEvents[] = {
    {CONTAINER_NOP, ContainerNop},
    {CONTAINER_COUNT, ContainerCount},
    {0, nullptr},
};
const OocEvent kListEvents[] = {
    {CONTAINERLIST_NEW, ListNew},       {CONTAINERLIST_NEXT, ListNext},         {CONTAINERLIST_FIRST, ListFirst},
    {CONTAINERLIST_APPEND, ListAppend}, {CONTAINERLIST_REMOVE, ListRemove},     {CONTAINERLIST_FOR_EACH, ListForEach},
    {CONTAINERLIST_FIND, ListFind},     {0, nullptr},
};

}  // namespace

// The event counts, 2 here and 7 below, leave out the closing null entry and must follow the
// tables.
const OocClass Container_Class = {&Container_Class, &Object_Class, kContainerEvents, 2, sizeof(Container),
                                  "Container"};
const OocClass ContainerList_Class = {&ContainerList_Class, &Container_Class, kListEvents, 7, sizeof(ContainerList),
                                      "ContainerList"};

ContainerList* containerlist_new(ContainerList* storage) {
    return ooc_as<ContainerList>(
        ooc_send1(const_cast<OocClass*>(&ContainerList_Class), CONTAINERLIST_NEW, ooc_ptr(storage)));
}

void containerlist_delete(ContainerList* list) {
    if (!list) return;
    for (ContainerListNode* n = list->head; n;) {
        ContainerListNode* next = n->next;
        os_block_dealloc(n);
        n = next;
    }
    // Leaves a valid empty list in storage that outlives this call.
    Init(list);
    // A list in storage of its own owner is no memory block; the free
    // ignores it.
    os_block_dealloc(list);
}

std::uint16_t container_count(void* container) {
    return static_cast<std::uint16_t>(ooc_send0(container, CONTAINER_COUNT));
}
ContainerListNode* containerlist_first(ContainerList* list) {
    return ooc_as<ContainerListNode>(ooc_send0(list, CONTAINERLIST_FIRST));
}
ContainerListNode* containerlist_next(ContainerList* list) {
    return ooc_as<ContainerListNode>(ooc_send0(list, CONTAINERLIST_NEXT));
}
bool containerlist_append(ContainerList* list, void* element) {
    return ooc_send1(list, CONTAINERLIST_APPEND, ooc_ptr(element)) != 0;
}
// Null means either that no node was under the cursor or that the removed node held a null
// element.
void* containerlist_remove(ContainerList* list) {
    void* element = nullptr;
    ooc_send1(list, CONTAINERLIST_REMOVE, ooc_ptr(&element));
    return element;
}
void containerlist_for_each(ContainerList* list, ContainerListFn fn, SimWord user) {
    ooc_send2(list, CONTAINERLIST_FOR_EACH, reinterpret_cast<OocWord>(fn), user);
}
ContainerListNode* containerlist_find(ContainerList* list, ContainerListFn fn, SimWord user) {
    return ooc_as<ContainerListNode>(ooc_send2(list, CONTAINERLIST_FIND, reinterpret_cast<OocWord>(fn), user));
}
