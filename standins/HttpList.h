// Stand-in for the HTTP loader's singly linked list with one cursor (the
// part the browser's load requests use).
#pragma once

#include <cstdint>

struct HTTP_ListNode {
    HTTP_ListNode* next;
    void* item;  // not owned by the list
};

struct HTTP_List {
    HTTP_ListNode* head;
    HTTP_ListNode* tail;
    HTTP_ListNode* cursor;  // the node the next HTTP_List_IterNext returns
    std::uint32_t count;
};

HTTP_List* HTTP_List_New();
// Frees the header only.
void HTTP_List_Delete(HTTP_List* list);
HTTP_ListNode* HTTP_List_NewNode(void* item);
void HTTP_List_DeleteNode(HTTP_ListNode* node);
void HTTP_List_Append(HTTP_List* list, HTTP_ListNode* node);
void HTTP_List_IterReset(HTTP_List* list);
HTTP_ListNode* HTTP_List_IterNext(HTTP_List* list);
std::uint32_t HTTP_List_Count(const HTTP_List* list);
