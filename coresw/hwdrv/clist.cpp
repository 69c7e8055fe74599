#include "clist.h"

#include <cstring>

namespace {

void*& Link(const clist_head* h, void* e) { return *reinterpret_cast<void**>(static_cast<char*>(e) + h->offset); }

// Orders by address; the sign of the full difference, never a truncated one.
int AddressCompare(const void* element, const void* key) {
    const auto a = reinterpret_cast<std::uintptr_t>(element);
    const auto b = reinterpret_cast<std::uintptr_t>(key);
    return a < b ? -1 : (a > b ? 1 : 0);
}

void* First(const clist_head* h) { return h->last ? Link(h, h->last) : nullptr; }

}  // namespace

void clist_init(clist_head* head, clist_compare compare, std::uint16_t offset) {
    head->last = nullptr;
    head->compare = compare ? compare : AddressCompare;
    head->count = 0;
    head->offset = offset;
}

std::uint16_t clist_count(const clist_head* head) { return head->count; }

void clist_push_front(clist_head* h, void* e) {
    if (!h->last) {
        Link(h, e) = e;
        h->last = e;
    } else {
        Link(h, e) = Link(h, h->last);
        Link(h, h->last) = e;
    }
    ++h->count;
}

void clist_push_back(clist_head* h, void* e) {
    clist_push_front(h, e);
    h->last = e;
}

void clist_insert_sorted(clist_head* h, void* e) {
    if (!h->last) {
        clist_push_back(h, e);
        return;
    }
    void* prev = h->last;
    void* cur = First(h);
    for (std::uint16_t i = 0; i < h->count; ++i) {
        if (h->compare(cur, e) >= 0) {
            if (i == 0) {
                clist_push_front(h, e);
            } else {
                Link(h, e) = cur;
                Link(h, prev) = e;
                ++h->count;
            }
            return;
        }
        prev = cur;
        cur = Link(h, cur);
    }
    clist_push_back(h, e);
}

void* clist_find(clist_head* h, const void* key) {
    void* cur = First(h);
    for (std::uint16_t i = 0; i < h->count; ++i, cur = Link(h, cur)) {
        if (h->compare(cur, key) == 0) return cur;
    }
    return nullptr;
}

void* clist_remove(clist_head* h, const void* key) {
    if (!h->last) return nullptr;
    void* prev = h->last;
    void* cur = First(h);
    for (std::uint16_t i = 0; i < h->count; ++i) {
        if (h->compare(cur, key) == 0) {
            if (cur == prev) {
                h->last = nullptr;
            } else {
                Link(h, prev) = Link(h, cur);
                if (cur == h->last) h->last = prev;
            }
            --h->count;
            return cur;
        }
        prev = cur;
        cur = Link(h, cur);
    }
    return nullptr;
}

void* clist_pop_front(clist_head* h) {
    void* first = First(h);
    if (!first) return nullptr;
    if (first == h->last) {
        h->last = nullptr;
    } else {
        Link(h, h->last) = Link(h, first);
    }
    --h->count;
    return first;
}

void* clist_find_if(clist_head* h, int (*predicate)(const void*)) {
    void* cur = First(h);
    for (std::uint16_t i = 0; i < h->count; ++i, cur = Link(h, cur)) {
        if (predicate(cur)) return cur;
    }
    return nullptr;
}

void clist_iter_init(clist_iter* it, clist_head* head) {
    it->list = head;
    it->index = 0;
    it->current = First(head);
}

void clist_iter_clear(clist_iter* it) {
    it->list = nullptr;
    it->current = nullptr;
    it->index = 0;
}

void clist_iter_next(clist_iter* it) {
    if (!it->list || !it->current) return;
    ++it->index;
    it->current = it->index < it->list->count ? Link(it->list, it->current) : nullptr;
}

bool clist_iter_valid(const clist_iter* it) { return it->current != nullptr; }
void* clist_iter_current(const clist_iter* it) { return it->current; }

void* clist_iter_seek(clist_iter* it, std::uint16_t n) {
    if (!it->list) return nullptr;
    if (n < it->index) clist_iter_init(it, it->list);
    while (it->index < n && it->current) clist_iter_next(it);
    return it->current;
}
