// The storage requests: the commands that folders, message references and
// views submit through their task's transaction manager. Each runs one
// operation of the message folder store in the storage engine's task and
// brings its result back as a notification object, which the requesting
// task's notification runner runs: the notification asks the transaction
// manager whether its transaction is still pending; it always completes the
// transaction, and only while the owner is still there does it hand the
// result to the owner's completion part, with the observer the owner was
// given. Results of a cancelled owner are deleted with the notification.
//
// A completion part receives what the store handed back (attributes,
// messages, arrays) and owns it from then on.
#pragma once

#include <cstdint>

#include "message_attributes.h"
#include "storage_commands.h"

class MmsMessage;
class TransactionManager;
class MessageReference;
class FolderStoreObserver;
class FolderCountObserver;
class FolderFindObserver;
class FolderDeleteObserver;
class MessageReferenceObserver;
class MessagesViewObserver;

// A command that a transaction manager numbers before it hands it to the
// executor.
class StorageRequest : public StorageCommand {
public:
    virtual void set_id(std::uint32_t transaction_id) = 0;
};

// ---- The completion interfaces, one per kind of request ----

class StoreMessageCompletion {
public:
    virtual void stored(FolderStoreObserver* observer, MessageAttributes* attributes, MmsMessage* message) = 0;
    virtual void store_failed(FolderStoreObserver* observer, MmsMessage* message, std::uint8_t code,
                              std::uint32_t detail) = 0;

protected:
    ~StoreMessageCompletion() = default;
};

class CountCompletion {
public:
    virtual void counted(FolderCountObserver* observer, std::uint32_t count) = 0;
    virtual void count_failed(FolderCountObserver* observer, std::uint8_t code) = 0;

protected:
    ~CountCompletion() = default;
};

class CountOfTypeCompletion {
public:
    virtual void counted_of_type(FolderCountObserver* observer, std::uint32_t count) = 0;
    virtual void count_of_type_failed(FolderCountObserver* observer, std::uint8_t code) = 0;

protected:
    ~CountOfTypeCompletion() = default;
};

class FindCompletion {
public:
    // attributes: none when no message matches.
    virtual void found(FolderFindObserver* observer, MessageAttributes* attributes) = 0;
    virtual void find_failed(FolderFindObserver* observer, std::uint8_t code) = 0;

protected:
    ~FindCompletion() = default;
};

class DeleteMessagesCompletion {
public:
    virtual void deleted(FolderDeleteObserver* observer) = 0;
    virtual void delete_failed(FolderDeleteObserver* observer, std::uint8_t code) = 0;

protected:
    ~DeleteMessagesCompletion() = default;
};

class ReadMessageCompletion {
public:
    virtual void loaded(MessageReferenceObserver* observer, MmsMessage* message) = 0;
    virtual void load_failed(MessageReferenceObserver* observer, std::uint8_t code) = 0;

protected:
    ~ReadMessageCompletion() = default;
};

class MoveMessageCompletion {
public:
    virtual void moved(MessageReferenceObserver* observer, MessageAttributes* attributes) = 0;
    virtual void move_failed(MessageReferenceObserver* observer, std::uint8_t code) = 0;

protected:
    ~MoveMessageCompletion() = default;
};

class DeleteMessageCompletion {
public:
    virtual void message_deleted(MessageReferenceObserver* observer) = 0;
    virtual void message_delete_failed(MessageReferenceObserver* observer, std::uint8_t code) = 0;

protected:
    ~DeleteMessageCompletion() = default;
};

class RewriteMessageCompletion {
public:
    virtual void rewrite_failed(MessageReferenceObserver* observer, MmsMessage* message, std::uint8_t code,
                                std::uint32_t detail) = 0;
    // attributes: the message's new ones (none only when the store gave none).
    virtual void rewritten(MessageReferenceObserver* observer, MessageAttributes* attributes,
                           MmsMessage* message) = 0;

protected:
    ~RewriteMessageCompletion() = default;
};

class StoreAttributesCompletion {
public:
    virtual void attributes_stored(MessageReferenceObserver* observer) = 0;
    virtual void storing_failed(MessageReferenceObserver* observer, std::uint8_t code) = 0;

protected:
    ~StoreAttributesCompletion() = default;
};

class ListFolderCompletion {
public:
    // array: an engine-heap array of count attributes (none when count is
    // 0), the array and the attributes the completion's.
    virtual void listed(MessagesViewObserver* observer, MessageAttributes** array, std::uint32_t count) = 0;
    virtual void list_failed(MessagesViewObserver* observer, std::uint8_t code) = 0;

protected:
    ~ListFolderCompletion() = default;
};

// ---- The requests ----
//
// Each is made with its completion part, the observer (may be none; it is
// handed back to the completion part), its arguments and the transaction
// manager. Arguments given as pointers (messages, keys, attributes) are the
// request's: deleted with it when it is never run. Null when no memory can
// be had (the owned arguments are deleted then).

StorageRequest* storage_request_store_message(StoreMessageCompletion* completion, FolderStoreObserver* observer,
                                              MmsMessage* message, std::uint32_t type, std::uint32_t folder,
                                              TransactionManager* manager);
// match: STORE_FILTER_OF_TYPE for messages of the type, any other value for
// those of another type.
StorageRequest* storage_request_count_of_type(CountOfTypeCompletion* completion, FolderCountObserver* observer,
                                              std::uint32_t folder, std::uint32_t type, std::uint32_t match,
                                              TransactionManager* manager);
StorageRequest* storage_request_count(CountCompletion* completion, FolderCountObserver* observer,
                                      std::uint32_t folder, TransactionManager* manager);
// order: STORE_CHOICE_OLDEST for the oldest, any other value the newest.
StorageRequest* storage_request_find(FindCompletion* completion, FolderFindObserver* observer, std::uint32_t folder,
                                     std::uint32_t type, std::uint32_t match, std::uint32_t order,
                                     TransactionManager* manager);
// mode 1: every message of the folder; mode 2: those of the type.
inline constexpr std::uint32_t DELETE_MODE_ALL = 1;
inline constexpr std::uint32_t DELETE_MODE_OF_TYPE = 2;
StorageRequest* storage_request_delete_messages(DeleteMessagesCompletion* completion, FolderDeleteObserver* observer,
                                                std::uint32_t folder, std::uint32_t mode, std::uint32_t type,
                                                TransactionManager* manager);
StorageRequest* storage_request_delete_message(DeleteMessageCompletion* completion,
                                               MessageReferenceObserver* observer, const MessageKey& key,
                                               TransactionManager* manager);
StorageRequest* storage_request_read_message(ReadMessageCompletion* completion, MessageReferenceObserver* observer,
                                             const MessageKey& key, TransactionManager* manager);
StorageRequest* storage_request_move_message(MoveMessageCompletion* completion, MessageReferenceObserver* observer,
                                             const MessageKey& key, std::uint32_t folder,
                                             TransactionManager* manager);
StorageRequest* storage_request_rewrite_message(RewriteMessageCompletion* completion,
                                                MessageReferenceObserver* observer, MmsMessage* message,
                                                const MessageKey& key, TransactionManager* manager);
// stamp: the time is set to the clock's first.
StorageRequest* storage_request_store_attributes(StoreAttributesCompletion* completion,
                                                 MessageReferenceObserver* observer, MessageAttributes* attributes,
                                                 bool stamp, TransactionManager* manager);
StorageRequest* storage_request_list_folder(ListFolderCompletion* completion, MessagesViewObserver* observer,
                                            std::uint32_t folder, TransactionManager* manager);
