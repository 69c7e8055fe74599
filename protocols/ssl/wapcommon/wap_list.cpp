#include "wap_common.h"

namespace {
constexpr std::uint8_t kBuild = 6;  // construction and destruction
constexpr std::uint8_t kLink = 5;   // unlinking and adding
}  // namespace

void wap_node_construct(WapNode* node) {
    WapTraceScope t(kBuild, "wap_node_construct");
    node->next = node->prev = nullptr;
    node->list = nullptr;
}

void wap_node_destruct(WapNode* node) {
    WapTraceScope t(kBuild, "wap_node_destruct");
    wap_node_unlink(node);
}

void wap_node_unlink(WapNode* node) {
    WapTraceScope t(kLink, "wap_node_unlink");
    WapList* list = node->list;
    if (!list) return;
    if (wap_trace_level >= kBuild) {
        wap_trace_indent();
        wap_trace_print("Node %p in old list %p\n", static_cast<void*>(node), static_cast<void*>(list));
    }
    if (list->head == node) list->head = node->next;
    if (list->tail == node) list->tail = node->prev;
    if (node->prev) node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
    node->next = node->prev = nullptr;
    node->list = nullptr;
}

void wap_list_construct(WapList* list) {
    WapTraceScope t(kBuild, "wap_list_construct");
    list->head = list->tail = nullptr;
}

void wap_list_add_head(WapList* list, WapNode* node) {
    WapTraceScope t(kLink, "wap_list_add_head");
    wap_node_unlink(node);
    node->prev = nullptr;
    node->next = list->head;
    if (list->head) list->head->prev = node;
    else list->tail = node;
    list->head = node;
    node->list = list;
}

void wap_list_add_tail(WapList* list, WapNode* node) {
    WapTraceScope t(kLink, "wap_list_add_tail");
    wap_node_unlink(node);
    node->next = nullptr;
    node->prev = list->tail;
    if (list->tail) list->tail->next = node;
    else list->head = node;
    list->tail = node;
    node->list = list;
}

void wap_list_move_all(WapList* dst, WapList* src) {
    WapTraceScope t(kLink, "wap_list_move_all");
    while (WapNode* n = src->tail) wap_list_add_head(dst, n);
}
