// The HTTP loader's singly linked list with one cursor, and header lists:
// lists whose items are header lines ("Name: value") held as HTTP_Buffers,
// which the header list owns.
#pragma once

#include <cstdint>

#include "http_mem.h"
#include "http_str.h"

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
void HTTP_List_Delete(HTTP_List* list);
HTTP_ListNode* HTTP_List_NewNode(void* item);
void HTTP_List_DeleteNode(HTTP_ListNode* node);
void HTTP_List_Append(HTTP_List* list, HTTP_ListNode* node);
void HTTP_List_InsertAfter(HTTP_List* list, HTTP_ListNode* node, HTTP_ListNode* newNode);
void HTTP_List_Prepend(HTTP_List* list, HTTP_ListNode* node);
// 1 when the node was in the list; the cursor is not adjusted.
int HTTP_List_Remove(HTTP_List* list, HTTP_ListNode* node);
HTTP_ListNode* HTTP_List_RemoveHead(HTTP_List* list);
// Leaves the cursor where it was.
HTTP_ListNode* HTTP_List_FindItem(HTTP_List* list, const void* item);
// Uses and moves the cursor.
void* HTTP_List_FindIf(HTTP_List* list, std::uint32_t (*predicate)(void* item, void* userData), void* userData);
void HTTP_List_IterReset(HTTP_List* list);
HTTP_ListNode* HTTP_List_IterNext(HTTP_List* list);
int HTTP_List_IsEmpty(const HTTP_List* list);
std::uint32_t HTTP_List_Count(const HTTP_List* list);
HTTP_ListNode* HTTP_List_Head(const HTTP_List* list);
HTTP_ListNode* HTTP_List_Tail(const HTTP_List* list);

// ---- Header lists ----

struct HTTP_HeadersIter {
    HTTP_ListNode* active;  // none at the end
    HTTP_ListNode* next;    // none before the first step
    HTTP_List* list;
};

void HTTP_Headers_Delete(HTTP_List* list);
HTTP_List* HTTP_Headers_Clone(const HTTP_List* list);
std::uint16_t HTTP_Headers_Count(HTTP_List* list);
HTTP_Buffer* HTTP_Headers_Find(HTTP_List* list, const char* name);
// 1, or 3 when out of memory (the line stays the caller's then).
std::uint32_t HTTP_Headers_Add(HTTP_List* list, HTTP_Buffer* header);
// The first line of that name, unlinked and now the caller's.
HTTP_Buffer* HTTP_Headers_Remove(HTTP_List* list, const char* name);
HTTP_HeadersIter* HTTP_Headers_IterNew(HTTP_List* list);
void HTTP_Headers_IterDelete(HTTP_HeadersIter* iter);
HTTP_ListNode* HTTP_Headers_IterReset(HTTP_HeadersIter* iter);
HTTP_Buffer* HTTP_Headers_IterNext(HTTP_HeadersIter* iter);
HTTP_Buffer* HTTP_Headers_IterFind(HTTP_HeadersIter* iter, const char* name);
HTTP_Buffer* HTTP_Headers_Next(HTTP_List* list);
