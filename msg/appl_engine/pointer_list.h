// The engine's containers of untyped pointers. PointerList is a singly
// linked list with one built-in cursor; whether it deletes its items, and
// how, is fixed when it is made: not at all, with engine_free, or through an
// ItemDeleter.
#pragma once

#include <cstdint>

#include "engine_heap.h"

// Deletes the items of a container that owns them.
class ItemDeleter {
public:
    virtual ~ItemDeleter() = default;
    virtual void destroy(void* item) = 0;
};

// Deletes an item through its own virtual destructor; the item must have
// been stored as an EngineObject pointer. A null item is ignored.
class VirtualItemDeleter final : public ItemDeleter {
public:
    constexpr VirtualItemDeleter() = default;
    void destroy(void* item) override;
};
// The one process-wide instance.
extern VirtualItemDeleter virtual_item_deleter;

// The name the engine's tables use for their deleters.
using ValueDeleter = ItemDeleter;

class PointerList : public EngineObject {
public:
    struct Node {
        void* item;
        Node* next;
    };

    // owns: clear and destroy delete the items; deleter: how an item is
    // deleted (null: engine_free).
    explicit PointerList(bool owns = false, ItemDeleter* deleter = nullptr);
    ~PointerList() override;

    // Each returns the new count; when no node can be had nothing is
    // stored and the count is returned unchanged.
    std::uint32_t push_front(void* item);
    std::uint32_t push_back(void* item);
    // Before the current element (at the end when the cursor is at the end).
    std::uint32_t insert_at_cursor(void* item);

    void reset_cursor() { cursor_ = &head_; }
    bool at_end() const { return *cursor_ == nullptr; }
    void* current() const { return *cursor_ ? (*cursor_)->item : nullptr; }
    void advance() {
        if (*cursor_) cursor_ = &(*cursor_)->next;
    }
    void* take_current_and_advance() {
        void* item = current();
        advance();
        return item;
    }
    // At the end: 1, nothing changes. Otherwise the node is unlinked (its
    // item deleted first when delete_item is set, whatever the list owns),
    // the cursor designates the element that followed, and the new count is
    // returned.
    std::uint32_t remove_current(bool delete_item);
    // The first item, unlinked and never deleted; null when empty.
    void* pop_front();

    bool is_empty() const { return count_ == 0; }
    std::uint32_t count() const { return count_; }
    // Resets the cursor and advances it at most n times: true when it is then
    // on an element.
    bool seek(std::uint32_t n);
    // Unlinks every item, deleting it when the list owns its items, and
    // resets the cursor.
    void clear();
    // Unlinks the first node holding p; the item is not deleted. Returns 1,
    // found or not.
    std::uint32_t remove_item(const void* p);
    // Pushes p at the front unless it is null or already in the list.
    void add_unique(void* p);

    bool owns_items() const { return owns_; }
    ItemDeleter* deleter() const { return deleter_; }
    // Deletes one item the way this list deletes its items.
    void delete_item(void* item) const;

private:
    bool contains(const void* p) const;
    // Unlinks the node designated by `link`; a cursor that lay in the node
    // moves to `link`, which now designates the node that followed.
    void unlink(Node** link);

    bool owns_;
    ItemDeleter* deleter_;
    Node* head_ = nullptr;
    Node** cursor_ = &head_;
    std::uint32_t count_ = 0;
};
