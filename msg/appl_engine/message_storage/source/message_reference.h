// One stored MMS message as applications see it: its attributes, the folder
// it was listed from and the transaction manager its commands go through.
// Reading, moving, deleting and rewriting the message and storing its
// attributes are storage requests; their results come back to the observer
// given to the operation. A reference destroyed before a result arrives
// hears nothing of it.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "storage_observers.h"
#include "storage_requests.h"

class Folder;

// What a reference's operations report. Objects handed over (messages,
// references) are the observer's. Failure codes are the clients' codes of
// the full table (storage_responses.h).
class MessageReferenceObserver {
public:
    virtual void loaded(MmsMessage* message) = 0;
    virtual void load_failed(std::uint8_t code) = 0;
    virtual void moved(MessageReference* reference) = 0;
    // Also with kMoveNoTarget when move to was asked without a folder.
    virtual void move_failed(std::uint8_t code) = 0;
    virtual void delete_failed(std::uint8_t code) = 0;
    virtual void deleted() = 0;
    // message: the message given to rewrite, handed back.
    virtual void rewrite_failed(MmsMessage* message, std::uint8_t code, std::uint32_t detail) = 0;
    virtual void rewritten(MmsMessage* message) = 0;
    virtual void attributes_stored() = 0;
    virtual void storing_failed(std::uint8_t code) = 0;

protected:
    ~MessageReferenceObserver() = default;
};

class MessageReference : public EngineObject,
                         public ReferenceBinding,
                         public ReadMessageCompletion,
                         public MoveMessageCompletion,
                         public DeleteMessageCompletion,
                         public RewriteMessageCompletion,
                         public StoreAttributesCompletion {
public:
    static constexpr std::uint8_t kMoveNoTarget = 3;

    // Takes the attributes over. Asserts that attributes and manager are
    // given.
    MessageReference(MessageAttributes* attributes, std::uint32_t folder, TransactionManager* manager);
    // A copy of the other's attributes (texts duplicated), its folder id and
    // manager.
    explicit MessageReference(const MessageReference& other);
    MessageReference& operator=(const MessageReference&) = delete;
    // Deletes the attributes and cancels the reference's transactions.
    ~MessageReference() override;

    void set_transaction_manager(TransactionManager* manager) override { manager_ = manager; }
    TransactionManager* transaction_manager() const { return manager_; }

    // True when both have attributes and their keys are equal; false for none.
    bool same_message_as(const MessageReference* other) const;

    // The text itself, or with copy a new engine-heap copy (the caller's);
    // none when absent.
    const ucs2_char* address() const;
    ucs2_char* address_copy() const;
    const ucs2_char* subject() const;
    ucs2_char* subject_copy() const;
    std::uint32_t size() const;
    std::uint32_t type() const;
    std::uint32_t time() const;
    // The state code as the message lists show it: 0 -> 6, 1 -> 3, 2 -> 2,
    // 3 -> 4, 4 -> 1, any other -> 5.
    std::uint32_t display_state() const;
    std::uint32_t folder_id() const { return folder_; }
    const MessageAttributes* attributes() const { return attributes_; }
    MessageKey key() const;

    // Kept in memory until store_attributes runs.
    void set_type(std::uint32_t type);

    // Each returns the submit result (0 when the request went out); without
    // an observer read submits nothing.
    int read(MessageReferenceObserver* observer);
    // Without a target: move_failed(kMoveNoTarget) at once, nothing
    // submitted.
    int move_to(MessageReferenceObserver* observer, const Folder* target);
    int remove(MessageReferenceObserver* observer);
    // The message is the request's; on success the new attributes replace
    // the reference's.
    int rewrite(MessageReferenceObserver* observer, MmsMessage* message);
    // stamp: the time is set to the clock first.
    int store_attributes(MessageReferenceObserver* observer, bool stamp);

private:
    void loaded(MessageReferenceObserver* observer, MmsMessage* message) override;
    void load_failed(MessageReferenceObserver* observer, std::uint8_t code) override;
    void moved(MessageReferenceObserver* observer, MessageAttributes* attributes) override;
    void move_failed(MessageReferenceObserver* observer, std::uint8_t code) override;
    void message_deleted(MessageReferenceObserver* observer) override;
    void message_delete_failed(MessageReferenceObserver* observer, std::uint8_t code) override;
    void rewrite_failed(MessageReferenceObserver* observer, MmsMessage* message, std::uint8_t code,
                        std::uint32_t detail) override;
    void rewritten(MessageReferenceObserver* observer, MessageAttributes* attributes, MmsMessage* message) override;
    void attributes_stored(MessageReferenceObserver* observer) override;
    void storing_failed(MessageReferenceObserver* observer, std::uint8_t code) override;

    int submit(StorageRequest* request);

    MessageAttributes* attributes_;
    std::uint32_t folder_;
    TransactionManager* manager_;
};
