#include "HttpList.h"

#include "HttpBuffers.h"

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
    node->next = nullptr;
    if (list->tail)
        list->tail->next = node;
    else
        list->head = node;
    list->tail = node;
    ++list->count;
}

void HTTP_List_IterReset(HTTP_List* list) { list->cursor = list->head; }

HTTP_ListNode* HTTP_List_IterNext(HTTP_List* list) {
    HTTP_ListNode* node = list->cursor;
    if (node) list->cursor = node->next;
    return node;
}

std::uint32_t HTTP_List_Count(const HTTP_List* list) { return list ? list->count : 0; }
