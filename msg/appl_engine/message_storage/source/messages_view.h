// A sorted listing of one message folder: refresh asks the storage engine
// for the attributes of every message of the folder, turns them into
// message references and keeps them in order (by default received messages
// of type 4 first, newest first within each group), with a cursor for the
// applications' lists. The references stay the view's; a refresh replaces
// all of them when its result arrives.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "pointer_list.h"
#include "storage_requests.h"

class MessagesViewObserver {
public:
    virtual void filled() = 0;
    // code: a client code of the full table (storage_responses.h).
    virtual void failed(std::uint8_t code) = 0;

protected:
    ~MessagesViewObserver() = default;
};

// The order of a view: true when `added` goes before `existing`.
class MessageOrdering : public EngineObject {
public:
    virtual bool Less(const MessageReference& added, const MessageReference& existing) const = 0;
};

// The built-in order: a message of type 4 comes before one of another type;
// otherwise the later time comes first (equal times: false, the one listed
// later goes after).
bool message_ordering_less(const MessageReference& added, const MessageReference& existing);

// The references of a view, deleted with it; a cursor.
class ReferenceList : public PointerList {
public:
    ReferenceList() : PointerList(true, &virtual_item_deleter) {}
    MessageReference* Current() const;
    // Before the reference at the cursor (at the end when at the end):
    // false, the reference not taken, when no memory can be had.
    bool Insert(MessageReference* reference);
    // Before the first reference that the new one comes before, else at the
    // end; false, not taken, when no memory can be had.
    bool insert_ordered(MessageReference* reference, const MessageOrdering& order);
};

class MessagesView : public EngineObject, public ListFolderCompletion {
public:
    // Asserts that a transaction manager is given.
    MessagesView(std::uint32_t folder, TransactionManager* manager);
    // Deletes the references and a caller's order; cancels the view's
    // transactions.
    ~MessagesView() override;

    // Lists the folder in the built-in order, or in the caller's (taken
    // over); the submit result.
    int refresh(MessagesViewObserver* observer);
    int refresh_with_order(MessagesViewObserver* observer, MessageOrdering* order);

    std::uint32_t count() const;
    void rewind();
    // The reference at the cursor, or none.
    MessageReference* current() const;
    void next();
    // The cursor to position i and the reference there; none out of range.
    MessageReference* at(std::uint32_t i);
    // The position of the first reference to the same message, or -1 (also
    // for none).
    int index_of(const MessageReference* reference) const;

    std::uint32_t folder_id() const { return folder_; }

private:
    void listed(MessagesViewObserver* observer, MessageAttributes** array, std::uint32_t count) override;
    void list_failed(MessagesViewObserver* observer, std::uint8_t code) override;
    void release_order();

    const MessageOrdering* built_in_;
    // Never set by this view; while set, the order is not released.
    const MessageOrdering* second_order_ = nullptr;
    std::uint32_t folder_;
    ReferenceList* references_ = nullptr;
    const MessageOrdering* order_ = nullptr;
    TransactionManager* manager_;
};
