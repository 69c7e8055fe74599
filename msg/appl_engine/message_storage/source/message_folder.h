// A message folder as applications see it: each operation becomes a
// storage request submitted through the transaction manager; its result
// comes back through the folder's completion parts to the observer the
// operation was given. A folder destroyed before a result arrives hears
// nothing of it.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "storage_requests.h"

class MessagesView;

// The observers of the folder operations. Objects handed to them (message
// references, messages) are theirs. Failure codes are the clients' codes
// (storage_responses.h): counts and finds through the short table, the
// others through the full one.
class FolderStoreObserver {
public:
    virtual ~FolderStoreObserver() = default;
    // message: the message that was stored, handed back.
    virtual void stored(MessageReference* reference, MmsMessage* message) = 0;
    // code: the client code of the failure (5 not enough space, detail the
    // shortfall in bytes; 6 the store holds its 150 messages; see
    // storage_client_code_full).
    virtual void store_failed(MmsMessage* message, std::uint8_t code, std::uint32_t detail) = 0;
};

class FolderCountObserver {
public:
    virtual void counted(std::uint32_t count) = 0;
    virtual void failed(std::uint8_t code) = 0;

protected:
    ~FolderCountObserver() = default;
};

class FolderFindObserver {
public:
    // reference: none when no message matches.
    virtual void found(MessageReference* reference) = 0;
    virtual void failed(std::uint8_t code) = 0;

protected:
    ~FolderFindObserver() = default;
};

class FolderDeleteObserver {
public:
    virtual void deleted() = 0;
    virtual void failed(std::uint8_t code) = 0;

protected:
    ~FolderDeleteObserver() = default;
};

// The folder id a request uses: 2, 3 and 4 stay, every other id is 5.
std::uint32_t message_folder_normalise(std::uint32_t folder);
// The type a message stored into the folder gets: 4, 1, 2 and 6 for the
// folders 2 to 5; 1 for any other id.
std::uint32_t message_folder_type(std::uint32_t folder);

class Folder : public EngineHeapObject,
               public StoreMessageCompletion,
               public CountCompletion,
               public FindCompletion,
               public CountOfTypeCompletion,
               public DeleteMessagesCompletion {
public:
    // Asserts that a transaction manager is given; without one every
    // operation fails at once.
    Folder(std::uint32_t folder, TransactionManager* manager);
    // Cancels the folder's transactions: their results are dropped.
    virtual ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::uint32_t folder_id() const { return folder_; }
    TransactionManager* transaction_manager() const { return manager_; }
    // A new view of the folder, the caller's; none when no memory can be had.
    MessagesView* create_view() const;

    // Each returns the transaction manager's submit result (0 when the
    // request went out). The message is the request's.
    int store_message(FolderStoreObserver* observer, MmsMessage* message);
    int count_messages(FolderCountObserver* observer);
    int count_messages_of_type(FolderCountObserver* observer, std::uint32_t type, std::uint32_t match);
    int find_message(FolderFindObserver* observer, std::uint32_t type, std::uint32_t match, std::uint32_t order);
    int delete_all(FolderDeleteObserver* observer);
    int delete_all_of_type(FolderDeleteObserver* observer, std::uint32_t type);

private:
    void stored(FolderStoreObserver* observer, MessageAttributes* attributes, MmsMessage* message) override;
    void store_failed(FolderStoreObserver* observer, MmsMessage* message, std::uint8_t code,
                      std::uint32_t detail) override;
    void counted(FolderCountObserver* observer, std::uint32_t count) override;
    void count_failed(FolderCountObserver* observer, std::uint8_t code) override;
    void found(FolderFindObserver* observer, MessageAttributes* attributes) override;
    void find_failed(FolderFindObserver* observer, std::uint8_t code) override;
    void counted_of_type(FolderCountObserver* observer, std::uint32_t count) override;
    void count_of_type_failed(FolderCountObserver* observer, std::uint8_t code) override;
    void deleted(FolderDeleteObserver* observer) override;
    void delete_failed(FolderDeleteObserver* observer, std::uint8_t code) override;

    int submit(StorageRequest* request);
    // A reference to the attributes (deleted when none can be made).
    MessageReference* reference_of(MessageAttributes* attributes) const;

    std::uint32_t folder_;
    TransactionManager* manager_;
};
