/*
 * Keeps a singly linked list with head, tail, count and one built-in cursor, and builds header
 * lists on it whose items are HTTP_Buffer lines. The plain list functions handle nodes only and
 * leave the items alone; the header functions also create and free nodes and, when deleting a
 * list, its lines. Removing a node unlinks it without freeing it. A walk starts with
 * HTTP_List_IterReset, and since the cursor belongs to the list, only one walk can run at a time.
 */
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
    // Cleared because a node taken out of a list keeps its old link.
    node->next = nullptr;
    (list->tail ? list->tail->next : list->head) = node;
    // In an empty list the tail is null, so the line above set the head and both ends now name
    // this node.
    list->tail = node;
    ++list->count;
}

// Matches the node itself, not its item, and walks from the head because finding the predecessor
// needs it. Returns 1 when unlinked, 0 when the node is not in the list.
int HTTP_List_Remove(HTTP_List* list, HTTP_ListNode* node) {
    HTTP_ListNode* prev = nullptr;
    for (HTTP_ListNode* n = list->head; n; prev = n, n = n->next) {
        if (n != node) continue;
        (prev ? prev->next : list->head) = n->next;
        // Removing the only node makes the tail null again, which Append relies on.
        if (list->tail == n) list->tail = prev;
        --list->count;
        return 1;
    }
    return 0;
}

HTTP_ListNode* HTTP_List_RemoveHead(HTTP_List* list) {
    HTTP_ListNode* n = list ? list->head : nullptr;
    if (!n) return nullptr;
    list->head = n->next;
    if (!list->head) list->tail = nullptr;
    --list->count;
    return n;
}

void HTTP_List_IterReset(HTTP_List* list) { list->cursor = list->head; }

HTTP_ListNode* HTTP_List_IterNext(HTTP_List* list) {
    HTTP_ListNode* n = list->cursor;
    // Advanced before returning, so the caller may remove and free the returned node during the
    // walk.
    if (n) list->cursor = n->next;
    return n;
}

std::uint32_t HTTP_List_Count(const HTTP_List* list) { return list ? list->count : 0; }
HTTP_ListNode* HTTP_List_Head(const HTTP_List* list) { return list ? list->head : nullptr; }

namespace {

// Gives the first match in list order, so of two lines with the same name the later one is found
// only once the earlier is removed.
HTTP_ListNode* FindNode(HTTP_List* list, const char* name) {
    for (HTTP_ListNode* n = list ? list->head : nullptr; n; n = n->next) {
        if (HTTP_Header_NameIs(static_cast<HTTP_Buffer*>(n->item), name)) return n;
    }
    return nullptr;
}

}  // namespace

void HTTP_Headers_Delete(HTTP_List* list) {
    if (!list) return;
    while (HTTP_ListNode* n = HTTP_List_RemoveHead(list)) {
        HTTP_Buffer_Delete(static_cast<HTTP_Buffer*>(n->item));
        HTTP_List_DeleteNode(n);
    }
    HTTP_List_Delete(list);
}

// All or nothing: null for a null list or when any copy fails.
HTTP_List* HTTP_Headers_Clone(const HTTP_List* list) {
    HTTP_List* copy = list ? HTTP_List_New() : nullptr;
    if (!copy) return nullptr;
    for (const HTTP_ListNode* n = list->head; n; n = n->next) {
        HTTP_Buffer* line = HTTP_Buffer_Clone(static_cast<const HTTP_Buffer*>(n->item));
        if (!line || HTTP_Headers_Add(copy, line) != 1) {
            // This line never got into the copy, so deleting the copy would not free it.
            HTTP_Buffer_Delete(line);
            HTTP_Headers_Delete(copy);
            return nullptr;
        }
    }
    return copy;
}

std::uint16_t HTTP_Headers_Count(HTTP_List* list) { return static_cast<std::uint16_t>(HTTP_List_Count(list)); }

HTTP_Buffer* HTTP_Headers_Find(HTTP_List* list, const char* name) {
    HTTP_ListNode* n = FindNode(list, name);
    return n ? static_cast<HTTP_Buffer*>(n->item) : nullptr;
}

// Returns 1 when added and the list owns the line, or 3 when no node could be allocated and the
// line stays the caller's.
std::uint32_t HTTP_Headers_Add(HTTP_List* list, HTTP_Buffer* header) {
    HTTP_ListNode* node = HTTP_List_NewNode(header);
    if (!node) return 3;
    HTTP_List_Append(list, node);
    return 1;
}

// Frees the node but hands the line to the caller, who then owns it.
HTTP_Buffer* HTTP_Headers_Remove(HTTP_List* list, const char* name) {
    HTTP_ListNode* n = FindNode(list, name);
    if (!n) return nullptr;
    HTTP_List_Remove(list, n);
    auto* line = static_cast<HTTP_Buffer*>(n->item);
    HTTP_List_DeleteNode(n);
    return line;
}

HTTP_Buffer* HTTP_Headers_Next(HTTP_List* list) {
    HTTP_ListNode* n = HTTP_List_IterNext(list);
    return n ? static_cast<HTTP_Buffer*>(n->item) : nullptr;
}
