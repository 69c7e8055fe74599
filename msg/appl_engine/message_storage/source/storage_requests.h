// The storage requests: the commands that folders, message references and
// views submit through their task's transaction manager. The manager gives
// each its transaction id and hands it to the executor; in the storage
// engine's task the command queue runs it once against the message folder
// store and deletes it. Running it makes the request's response (see
// storage_responses.h), the receiver of the one store operation it calls;
// the response brings the result back to the requesting task.
//
// Folder ids are normalised: 2, 3 and 4 stay, every other id is 5.
// A parameter given as a pointer (a message, attributes) is the request's
// until it runs, and the store's afterwards; a request deleted without
// having run (refused by the transaction manager, or waiting when the queue
// goes) deletes it. The key of a one-message request is copied.
#pragma once

#include <cstdint>

#include "message_attributes.h"
#include "message_folder_store.h"
#include "storage_commands.h"
#include "storage_responses.h"

// A command that a transaction manager numbers before it hands it to the
// executor. Run is the command's execute.
class StorageRequest : public StorageCommand {
public:
    virtual void Run(FolderStoreInterface* store, StorageReplyTarget* reply_route,
                     StorageCompletionHook* sequencer) = 0;
    virtual void SetTransaction(std::uint32_t transaction_id) = 0;

    void execute(FolderStoreInterface* store, StorageReplyTarget* reply, StorageCompletionHook* hook) final {
        Run(store, reply, hook);
    }
};

// What every request shares: whether it ran, the transaction manager and
// the transaction id. It is the completion hook of its store operation and
// passes the operation's end on to the sequencer (the command queue, which
// deletes the request then).
class RequestBase : public StorageRequest, public StoreCompletionHook {
public:
    // With a store: marks the request run and starts its operation. Without
    // one nothing runs (the sequencer is told at once that the command is
    // over, so the commands after it still run).
    void Run(FolderStoreInterface* store, StorageReplyTarget* reply_route, StorageCompletionHook* sequencer) final;
    void SetTransaction(std::uint32_t transaction_id) final { transaction_id_ = transaction_id; }
    void Done() final;

    bool executed() const { return executed_ != 0; }
    std::uint32_t transaction_id() const { return transaction_id_; }

protected:
    explicit RequestBase(TransactionManager* manager) : manager_(manager) {}

    // Makes the response and calls the store, with `sequencer` as the hook
    // and the transaction id as the store's word.
    virtual void Execute(FolderStoreInterface* store, StorageReplyTarget* reply_route,
                         StoreCompletionHook* sequencer) = 0;
    // The end of an operation that could not be started for want of
    // memory: logged, the sequencer told.
    void not_started(const char* what);

    TransactionManager* manager() const { return manager_; }

private:
    std::uint8_t executed_ = 0;
    TransactionManager* manager_;
    std::uint32_t transaction_id_ = 0;
    StorageCompletionHook* sequencer_ = nullptr;
};

// The client (the completion part the response calls) and the caller's
// observer, the cookie handed back untouched.
template <class Client, class Cookie>
class ClientRequest : public RequestBase {
protected:
    ClientRequest(Client* client, Cookie* cookie, TransactionManager* manager)
        : RequestBase(manager), client_(client), cookie_(cookie) {}

    Client* client_;
    Cookie* cookie_;
};

class SaveMessageRequest final : public ClientRequest<StoreMessageCompletion, FolderStoreObserver> {
public:
    SaveMessageRequest(StoreMessageCompletion* client, FolderStoreObserver* cookie, std::uint32_t folder,
                       MmsMessage* message, std::uint32_t type, TransactionManager* manager);
    ~SaveMessageRequest() override;

private:
    void Execute(FolderStoreInterface* store, StorageReplyTarget* reply_route, StoreCompletionHook* sequencer) override;
    std::uint32_t folder_;
    MmsMessage* message_;
    std::uint32_t type_;
};

// mode: STORE_FILTER_OF_TYPE for the messages of the type given as the test
// value, any other value for those of another type. order:
// STORE_CHOICE_OLDEST for the oldest, any other value the newest.
class FindMessageRequest final : public ClientRequest<FindCompletion, FolderFindObserver> {
public:
    FindMessageRequest(FindCompletion* client, FolderFindObserver* cookie, std::uint32_t folder, std::uint32_t mode,
                       std::uint32_t order, std::uint32_t value, TransactionManager* manager);

private:
    void Execute(FolderStoreInterface* store, StorageReplyTarget* reply_route, StoreCompletionHook* sequencer) override;
    std::uint32_t folder_, mode_, order_, value_;
};

class CountMatchingRequest final : public ClientRequest<CountOfTypeCompletion, FolderCountObserver> {
public:
    CountMatchingRequest(CountOfTypeCompletion* client, FolderCountObserver* cookie, std::uint32_t folder,
                         std::uint32_t mode, std::uint32_t value, TransactionManager* manager);

private:
    void Execute(FolderStoreInterface* store, StorageReplyTarget* reply_route, StoreCompletionHook* sequencer) override;
    std::uint32_t folder_, mode_, value_;
};

class CountMessagesRequest final : public ClientRequest<CountCompletion, FolderCountObserver> {
public:
    CountMessagesRequest(CountCompletion* client, FolderCountObserver* cookie, std::uint32_t folder,
                         TransactionManager* manager);

private:
    void Execute(FolderStoreInterface* store, StorageReplyTarget* reply_route, StoreCompletionHook* sequencer) override;
    std::uint32_t folder_;
};

// Deletes one message (mode 0, for a message reference), every message of a
// folder (mode 1) or those of one type in it (mode 2), both for a folder.
class DeleteMessagesRequest final : public RequestBase {
public:
    static constexpr std::uint32_t kOne = 0;
    static constexpr std::uint32_t kAll = 1;
    static constexpr std::uint32_t kOfType = 2;

    DeleteMessagesRequest(DeleteMessageCompletion* client, MessageReferenceObserver* cookie, const MessageKey& key,
                          TransactionManager* manager);
    DeleteMessagesRequest(DeleteMessagesCompletion* client, FolderDeleteObserver* cookie, std::uint32_t folder,
                          TransactionManager* manager);
    DeleteMessagesRequest(DeleteMessagesCompletion* client, FolderDeleteObserver* cookie, std::uint32_t folder,
                          std::uint32_t type, TransactionManager* manager);
    ~DeleteMessagesRequest() override;

    std::uint32_t mode() const { return mode_; }

private:
    void Execute(FolderStoreInterface* store, StorageReplyTarget* reply_route, StoreCompletionHook* sequencer) override;
    DeleteMessageCompletion* one_client_ = nullptr;
    MessageReferenceObserver* one_cookie_ = nullptr;
    DeleteMessagesCompletion* many_client_ = nullptr;
    FolderDeleteObserver* many_cookie_ = nullptr;
    OwnedMessageKey* key_ = nullptr;
    std::uint32_t folder_ = 0;
    std::uint32_t type_ = 0;
    std::uint32_t mode_;
};

class ListMessagesRequest final : public ClientRequest<ListFolderCompletion, MessagesViewObserver> {
public:
    ListMessagesRequest(ListFolderCompletion* client, MessagesViewObserver* cookie, std::uint32_t folder,
                        TransactionManager* manager);

private:
    void Execute(FolderStoreInterface* store, StorageReplyTarget* reply_route, StoreCompletionHook* sequencer) override;
    std::uint32_t folder_;
};

// stamp: the time is set to the clock's first.
class WriteAttributesRequest final : public ClientRequest<StoreAttributesCompletion, MessageReferenceObserver> {
public:
    WriteAttributesRequest(StoreAttributesCompletion* client, MessageReferenceObserver* cookie, bool stamp,
                           MessageAttributes* attributes, TransactionManager* manager);
    ~WriteAttributesRequest() override;

private:
    void Execute(FolderStoreInterface* store, StorageReplyTarget* reply_route, StoreCompletionHook* sequencer) override;
    bool stamp_;
    MessageAttributes* attributes_;
};

class ReadMessageRequest final : public ClientRequest<ReadMessageCompletion, MessageReferenceObserver> {
public:
    ReadMessageRequest(ReadMessageCompletion* client, MessageReferenceObserver* cookie, const MessageKey& key,
                       TransactionManager* manager);
    ~ReadMessageRequest() override;

private:
    void Execute(FolderStoreInterface* store, StorageReplyTarget* reply_route, StoreCompletionHook* sequencer) override;
    OwnedMessageKey* key_;
};

class ReplaceMessageRequest final : public ClientRequest<RewriteMessageCompletion, MessageReferenceObserver> {
public:
    ReplaceMessageRequest(RewriteMessageCompletion* client, MessageReferenceObserver* cookie, const MessageKey& key,
                          MmsMessage* message, TransactionManager* manager);
    ~ReplaceMessageRequest() override;

private:
    void Execute(FolderStoreInterface* store, StorageReplyTarget* reply_route, StoreCompletionHook* sequencer) override;
    OwnedMessageKey* key_;
    MmsMessage* message_;
};

class MoveMessageRequest final : public ClientRequest<MoveMessageCompletion, MessageReferenceObserver> {
public:
    MoveMessageRequest(MoveMessageCompletion* client, MessageReferenceObserver* cookie, const MessageKey& key,
                       std::uint32_t folder, TransactionManager* manager);
    ~MoveMessageRequest() override;

private:
    void Execute(FolderStoreInterface* store, StorageReplyTarget* reply_route, StoreCompletionHook* sequencer) override;
    OwnedMessageKey* key_;
    std::uint32_t folder_;
};
