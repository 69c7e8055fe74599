#include "pointer_list.h"

constinit VirtualItemDeleter virtual_item_deleter;

void VirtualItemDeleter::destroy(void* item) { delete static_cast<EngineObject*>(item); }

PointerList::PointerList(bool owns, ItemDeleter* deleter) : owns_(owns), deleter_(deleter) {}

PointerList::~PointerList() { clear(); }

void PointerList::delete_item(void* item) const {
    if (deleter_) {
        deleter_->destroy(item);
    } else {
        engine_free(item);
    }
}

std::uint32_t PointerList::push_front(void* item) {
    auto* node = static_cast<Node*>(engine_alloc(sizeof(Node)));
    if (!node) return count_;
    node->item = item;
    node->next = head_;
    head_ = node;
    return ++count_;
}

std::uint32_t PointerList::push_back(void* item) {
    Node** link = &head_;
    while (*link) link = &(*link)->next;
    auto* node = static_cast<Node*>(engine_alloc(sizeof(Node)));
    if (!node) return count_;
    node->item = item;
    node->next = nullptr;
    *link = node;
    return ++count_;
}

std::uint32_t PointerList::insert_at_cursor(void* item) {
    auto* node = static_cast<Node*>(engine_alloc(sizeof(Node)));
    if (!node) return count_;
    node->item = item;
    node->next = *cursor_;
    *cursor_ = node;
    return ++count_;
}

void PointerList::unlink(Node** link) {
    Node* node = *link;
    if (cursor_ == &node->next) cursor_ = link;
    *link = node->next;
    engine_free(node);
    --count_;
}

std::uint32_t PointerList::remove_current(bool delete_it) {
    if (!*cursor_) return 1;
    if (delete_it) delete_item((*cursor_)->item);
    unlink(cursor_);
    return count_;
}

void* PointerList::pop_front() {
    if (!head_) return nullptr;
    void* item = head_->item;
    unlink(&head_);
    return item;
}

bool PointerList::seek(std::uint32_t n) {
    reset_cursor();
    for (std::uint32_t i = 0; i < n && !at_end(); ++i) advance();
    return !at_end();
}

void PointerList::clear() {
    while (head_) {
        void* item = pop_front();
        if (owns_) delete_item(item);
    }
    reset_cursor();
}

std::uint32_t PointerList::remove_item(const void* p) {
    for (Node** link = &head_; *link; link = &(*link)->next) {
        if ((*link)->item == p) {
            unlink(link);
            break;
        }
    }
    return 1;
}

bool PointerList::contains(const void* p) const {
    for (const Node* node = head_; node; node = node->next) {
        if (node->item == p) return true;
    }
    return false;
}

void PointerList::add_unique(void* p) {
    if (p && !contains(p)) push_front(p);
}
