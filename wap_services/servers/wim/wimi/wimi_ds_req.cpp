// The pending-request lists of the WIM interface.
#include "wim_pemba.h"
#include "wimi_ds.h"

void wimi_req_list_init(WimiReqNode** head) {
    if (head) *head = nullptr;
}

WimiReqNode* wimi_req_add(WimiReqNode** head, std::uint32_t requestId, void* data, WimiReqCallback callback) {
    if (!head) return nullptr;
    auto* node = static_cast<WimiReqNode*>(wim_pemba_calloc(sizeof(WimiReqNode)));
    if (!node) return nullptr;
    node->requestId = requestId;
    node->callback = callback;
    node->data = data;
    node->previous = nullptr;
    node->next = *head;
    if (*head) (*head)->previous = node;
    *head = node;
    return node;
}

WimiReqNode* wimi_req_find(WimiReqNode* const* head, std::uint32_t requestId) {
    if (!head) return nullptr;
    for (WimiReqNode* node = *head; node; node = node->next)
        if ((node->requestId & 0xFF) == (requestId & 0xFF)) return node;
    return nullptr;
}

void wimi_req_remove(WimiReqNode** head, WimiReqNode* node) {
    if (!head || !node) return;
    if (node->previous)
        node->previous->next = node->next;
    else if (*head == node)
        *head = node->next;
    if (node->next) node->next->previous = node->previous;
    wim_pemba_free(node->data);
    wim_pemba_free(node);
}

void wimi_req_list_clear(WimiReqNode** head) {
    if (!head) return;
    while (*head) wimi_req_remove(head, *head);
}
