#include "sim_server_list.h"

#include "os_mem.h"

namespace {

struct Node {
    Node* next;
    void* element;
};

struct List {
    Node* head;
    Node** tail;
    std::uint16_t count;
};

}  // namespace

void* sim_srv_list_new() {
    auto* l = static_cast<List*>(os_block_alloc(sizeof(List)));
    if (!l) return nullptr;
    l->head = nullptr;
    l->tail = &l->head;
    l->count = 0;
    return l;
}

void sim_srv_list_free(void* list) {
    auto* l = static_cast<List*>(list);
    if (!l) return;
    for (Node* n = l->head; n;) {
        Node* next = n->next;
        os_block_dealloc(n);
        n = next;
    }
    os_block_dealloc(l);
}

bool sim_srv_list_append(void* list, void* element) {
    auto* l = static_cast<List*>(list);
    if (!l) return false;
    auto* n = static_cast<Node*>(os_block_alloc(sizeof(Node)));
    if (!n) return false;
    n->next = nullptr;
    n->element = element;
    *l->tail = n;
    l->tail = &n->next;
    ++l->count;
    return true;
}

void* sim_srv_list_take(void* list, bool (*match)(void* element, SimWord user), SimWord user) {
    auto* l = static_cast<List*>(list);
    if (!l) return nullptr;
    for (Node** link = &l->head; *link; link = &(*link)->next) {
        Node* n = *link;
        if (!match(n->element, user)) continue;
        *link = n->next;
        if (l->tail == &n->next) l->tail = link;
        void* element = n->element;
        os_block_dealloc(n);
        --l->count;
        return element;
    }
    return nullptr;
}

std::uint16_t sim_srv_list_count(const void* list) {
    const auto* l = static_cast<const List*>(list);
    return l ? l->count : 0;
}
