#include "http_list.h"

#include "http_header_fields.h"

HTTP_List* HTTP_List_New() {
    auto* list = static_cast<HTTP_List*>(HTTP_Mem_Alloc(sizeof(HTTP_List)));
    if (list) *list = HTTP_List{};
    return list;
}

void HTTP_List_Delete(HTTP_List* list) { HTTP_Mem_Free(&list); }

HTTP_ListNode* HTTP_List_NewNode(void* item) {
    auto* node = static_cast<HTTP_ListNode*>(HTTP_Mem_Alloc(sizeof(HTTP_ListNode)));
    if (node) *node = HTTP_ListNode{nullptr, item};
    return node;
}

void HTTP_List_DeleteNode(HTTP_ListNode* node) { HTTP_Mem_Free(&node); }

void HTTP_List_Append(HTTP_List* list, HTTP_ListNode* node) {
    if (!list || !node) return;
    node->next = nullptr;
    if (list->tail) {
        list->tail->next = node;
    } else {
        list->head = node;
    }
    list->tail = node;
    ++list->count;
}

void HTTP_List_InsertAfter(HTTP_List* list, HTTP_ListNode* node, HTTP_ListNode* newNode) {
    if (!list || !node || !newNode) return;
    newNode->next = node->next;
    node->next = newNode;
    if (list->tail == node) list->tail = newNode;
    ++list->count;
}

void HTTP_List_Prepend(HTTP_List* list, HTTP_ListNode* node) {
    if (!list || !node) return;
    node->next = list->head;
    list->head = node;
    if (!list->tail) list->tail = node;
    ++list->count;
}

int HTTP_List_Remove(HTTP_List* list, HTTP_ListNode* node) {
    if (!list || !node) return 0;
    HTTP_ListNode* prev = nullptr;
    for (HTTP_ListNode* n = list->head; n; prev = n, n = n->next) {
        if (n != node) continue;
        if (prev) {
            prev->next = n->next;
        } else {
            list->head = n->next;
        }
        if (list->tail == n) list->tail = prev;
        --list->count;
        return 1;
    }
    return 0;
}

HTTP_ListNode* HTTP_List_RemoveHead(HTTP_List* list) {
    if (!list || !list->head) return nullptr;
    HTTP_ListNode* n = list->head;
    list->head = n->next;
    if (!list->head) list->tail = nullptr;
    --list->count;
    return n;
}

HTTP_ListNode* HTTP_List_FindItem(HTTP_List* list, const void* item) {
    if (!list) return nullptr;
    for (HTTP_ListNode* n = list->head; n; n = n->next) {
        if (n->item == item) return n;
    }
    return nullptr;
}

void* HTTP_List_FindIf(HTTP_List* list, std::uint32_t (*predicate)(void*, void*), void* userData) {
    if (!list || !predicate) return nullptr;
    HTTP_List_IterReset(list);
    while (HTTP_ListNode* n = HTTP_List_IterNext(list)) {
        if (predicate(n->item, userData) & 0xFF) return n->item;
    }
    return nullptr;
}

void HTTP_List_IterReset(HTTP_List* list) {
    if (list) list->cursor = list->head;
}

HTTP_ListNode* HTTP_List_IterNext(HTTP_List* list) {
    if (!list || !list->cursor) return nullptr;
    HTTP_ListNode* n = list->cursor;
    list->cursor = n->next;
    return n;
}

int HTTP_List_IsEmpty(const HTTP_List* list) { return !list || !list->head ? 1 : 0; }
std::uint32_t HTTP_List_Count(const HTTP_List* list) { return list ? list->count : 0; }
HTTP_ListNode* HTTP_List_Head(const HTTP_List* list) { return list ? list->head : nullptr; }
HTTP_ListNode* HTTP_List_Tail(const HTTP_List* list) { return list ? list->tail : nullptr; }

// ---- Header lists ----

// Field names are compared in place (HTTP_Header_NameIs): a lookup never
// fails for want of memory.

void HTTP_Headers_Delete(HTTP_List* list) {
    if (!list) return;
    while (HTTP_ListNode* n = HTTP_List_RemoveHead(list)) {
        HTTP_Buffer_Delete(static_cast<HTTP_Buffer*>(n->item));
        HTTP_List_DeleteNode(n);
    }
    HTTP_List_Delete(list);
}

HTTP_List* HTTP_Headers_Clone(const HTTP_List* list) {
    if (!list) return nullptr;
    HTTP_List* copy = HTTP_List_New();
    if (!copy) return nullptr;
    for (const HTTP_ListNode* n = list->head; n; n = n->next) {
        HTTP_Buffer* line = HTTP_Buffer_Clone(static_cast<const HTTP_Buffer*>(n->item));
        if (!line || HTTP_Headers_Add(copy, line) != 1) {
            HTTP_Buffer_Delete(line);
            HTTP_Headers_Delete(copy);
            return nullptr;
        }
    }
    return copy;
}

std::uint16_t HTTP_Headers_Count(HTTP_List* list) {
    HTTP_HeadersIter* it = HTTP_Headers_IterNew(list);
    if (!it) return 0;
    std::uint16_t n = 0;
    while (HTTP_Headers_IterNext(it)) ++n;
    HTTP_Headers_IterDelete(it);
    return n;
}

HTTP_Buffer* HTTP_Headers_Find(HTTP_List* list, const char* name) {
    if (!list) return nullptr;
    for (HTTP_ListNode* n = list->head; n; n = n->next) {
        auto* line = static_cast<HTTP_Buffer*>(n->item);
        if (HTTP_Header_NameIs(line, name)) return line;
    }
    return nullptr;
}

std::uint32_t HTTP_Headers_Add(HTTP_List* list, HTTP_Buffer* header) {
    if (!list || !header) return 5;
    HTTP_ListNode* n = HTTP_List_NewNode(header);
    if (!n) return 3;
    HTTP_List_Append(list, n);
    return 1;
}

HTTP_Buffer* HTTP_Headers_Remove(HTTP_List* list, const char* name) {
    if (!list) return nullptr;
    HTTP_List_IterReset(list);
    while (HTTP_ListNode* n = HTTP_List_IterNext(list)) {
        auto* line = static_cast<HTTP_Buffer*>(n->item);
        if (!HTTP_Header_NameIs(line, name)) continue;
        HTTP_List_Remove(list, n);
        HTTP_List_DeleteNode(n);
        return line;
    }
    return nullptr;
}

HTTP_HeadersIter* HTTP_Headers_IterNew(HTTP_List* list) {
    if (!list) return nullptr;
    auto* it = static_cast<HTTP_HeadersIter*>(HTTP_Mem_Alloc(sizeof(HTTP_HeadersIter)));
    if (it) *it = HTTP_HeadersIter{nullptr, nullptr, list};
    if (it) it->active = list->head;
    return it;
}

void HTTP_Headers_IterDelete(HTTP_HeadersIter* iter) { HTTP_Mem_Free(&iter); }

HTTP_ListNode* HTTP_Headers_IterReset(HTTP_HeadersIter* iter) {
    if (!iter) return nullptr;
    iter->next = nullptr;
    iter->active = iter->list ? iter->list->head : nullptr;
    return iter->active;
}

HTTP_Buffer* HTTP_Headers_IterNext(HTTP_HeadersIter* iter) {
    if (!iter || !iter->list) return nullptr;
    // The first step starts at the list's current head.
    HTTP_ListNode* n = iter->next ? iter->next : (iter->active ? iter->list->head : nullptr);
    if (!n) {
        iter->active = nullptr;
        return nullptr;
    }
    iter->next = n->next;
    iter->active = n->next;
    if (!n->next) iter->next = nullptr;
    // Past the last node the walk is over for good.
    if (!n->next) iter->active = nullptr;
    return static_cast<HTTP_Buffer*>(n->item);
}

HTTP_Buffer* HTTP_Headers_IterFind(HTTP_HeadersIter* iter, const char* name) {
    while (HTTP_Buffer* line = HTTP_Headers_IterNext(iter)) {
        if (HTTP_Header_NameIs(line, name)) return line;
    }
    return nullptr;
}

HTTP_Buffer* HTTP_Headers_Next(HTTP_List* list) {
    HTTP_ListNode* n = HTTP_List_IterNext(list);
    return n ? static_cast<HTTP_Buffer*>(n->item) : nullptr;
}
