// Intrusive circular lists: singly linked, the link word inside each element
// at an offset chosen per list, the last element linking to the first.
#pragma once

#include <cstddef>
#include <cstdint>

using clist_compare = int (*)(const void* element, const void* key);

struct clist_head {
    void* last;  // null when empty
    clist_compare compare;
    std::uint16_t count;
    std::uint16_t offset;  // of the link word inside an element
};

struct clist_iter {
    clist_head* list;
    void* current;  // null at the end
    std::uint16_t index;
};

// Without a compare function, elements compare by address.
void clist_init(clist_head* head, clist_compare compare, std::uint16_t offset);
std::uint16_t clist_count(const clist_head* head);
void clist_push_front(clist_head* head, void* element);
void clist_push_back(clist_head* head, void* element);
void clist_insert_sorted(clist_head* head, void* element);
void* clist_find(clist_head* head, const void* key);
void* clist_remove(clist_head* head, const void* key);
void* clist_pop_front(clist_head* head);
void* clist_find_if(clist_head* head, int (*predicate)(const void* element));

void clist_iter_init(clist_iter* it, clist_head* head);
void clist_iter_clear(clist_iter* it);
void clist_iter_next(clist_iter* it);
bool clist_iter_valid(const clist_iter* it);
void* clist_iter_current(const clist_iter* it);
void* clist_iter_seek(clist_iter* it, std::uint16_t n);
