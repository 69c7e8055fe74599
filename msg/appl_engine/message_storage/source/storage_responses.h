// The storage responses: the result of one storage request. The request
// makes its response when it runs in the storage engine's task and gives it
// to the store as the operation's receiver; the store reports into it once,
// and at the end of the operation the response goes back through its reply
// route (the command port, or a task's notification runner) to the task that
// submitted the request. There the runner calls Complete() and deletes it:
// while the transaction is still pending for its owner, the response frees
// the transaction and hands the result to the client (the completion part of
// the folder, reference or view) with the caller's observer, translating the
// store's failure codes into the clients' codes. A transaction whose owner
// was cancelled is freed as well, and its result deleted with the response.
//
// A completion part receives what the store handed back (attributes,
// messages, arrays) and owns it from then on.
#pragma once

#include <cstdint>

#include "message_attributes.h"
#include "message_folder_store.h"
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

// ---- The clients' failure codes ----
//
// The store's codes as the clients see them. The full table serves saving,
// deleting, listing, storing attributes, reading, replacing and moving; the
// short one finding and counting.
std::uint8_t storage_client_code_full(std::uint8_t store_code);
std::uint8_t storage_client_code_short(std::uint8_t store_code);

// ---- The responses ----

class StorageResponse : public StorageNotification {
public:
    // In the requesting task: true when the transaction was still pending
    // for its owner and the client has been told.
    virtual bool Complete() = 0;
    virtual StorageReplyTarget* GetReplyRoute() const = 0;
    // How long, in milliseconds, the operation may be waited for (0: no
    // bound given).
    virtual std::uint32_t GetWait() const = 0;

    // The notification runner's entry.
    void run() final { Complete(); }
};

// What every response shares: the outcome, the transaction id the store
// reported with it, the reply route, the wait and the transaction manager.
// It is its own completion side towards the store: at the end of the
// operation it sends itself back through the reply route (deleted when there
// is none).
class ResponseBase : public StorageResponse, public StoreCompletion {
public:
    bool Complete() final;
    StorageReplyTarget* GetReplyRoute() const final { return reply_route_; }
    std::uint32_t GetWait() const final { return wait_; }

    void Release(StoreCompletion* receiver) final;
    StoreCompletion* Owner() final { return this; }
    void Finished() final {}

    bool succeeded() const { return succeeded_ != 0; }
    std::uint32_t transaction_id() const { return transaction_id_; }

    // Sends the response back as the store does at the end of an operation
    // (for a request that reports without the store).
    void send_back() { Release(this); }

protected:
    ResponseBase(StorageReplyTarget* reply_route, std::uint32_t wait, TransactionManager* manager)
        : reply_route_(reply_route), wait_(wait), manager_(manager) {}

    // Hands the result to the client; called by Complete().
    virtual void Notify() = 0;

    void succeed(OocWord transaction_id) {
        succeeded_ = 1;
        transaction_id_ = static_cast<std::uint32_t>(transaction_id);
    }
    void fail(OocWord transaction_id) {
        succeeded_ = 0;
        transaction_id_ = static_cast<std::uint32_t>(transaction_id);
    }

private:
    std::uint8_t succeeded_ = 0;
    std::uint32_t transaction_id_ = 0;
    StorageReplyTarget* reply_route_;
    std::uint32_t wait_;
    TransactionManager* manager_;
};

// A response's client and the caller's observer (the cookie), handed back
// untouched.
template <class Client, class Cookie>
class ClientResponse : public ResponseBase {
protected:
    ClientResponse(Client* client, Cookie* cookie, StorageReplyTarget* reply_route, std::uint32_t wait,
                   TransactionManager* manager)
        : ResponseBase(reply_route, wait, manager), client_(client), cookie_(cookie) {}

    Client* client_;
    Cookie* cookie_;
    std::uint8_t code_ = 1;
};

// The answer to storing a message: saving it (to a folder) or replacing a
// stored one (to a reference). The client's first operation gets the new
// attributes and the message, its second the message, the client's code
// and the missing bytes.
template <class Client, class Cookie, void (Client::*Ok)(Cookie*, MessageAttributes*, MmsMessage*),
          void (Client::*Failed)(Cookie*, MmsMessage*, std::uint8_t, std::uint32_t)>
class StoredMessageResponse final : public ClientResponse<Client, Cookie>, public StoreMessageReceiver {
public:
    static constexpr std::uint32_t kWait = 1000;
    StoredMessageResponse(Client* client, Cookie* cookie, StorageReplyTarget* reply_route,
                          TransactionManager* manager)
        : ClientResponse<Client, Cookie>(client, cookie, reply_route, kWait, manager) {}
    ~StoredMessageResponse() override;

    StoreCompletion* Completion() override { return this; }
    void Stored(MessageAttributes* attributes, MmsMessage* message, OocWord transaction_id) override;
    void NotStored(MmsMessage* message, std::uint8_t code, std::uint32_t shortfall, OocWord transaction_id) override;

private:
    void Notify() override;
    MessageAttributes* reference_ = nullptr;
    MmsMessage* message_ = nullptr;
    std::uint32_t missing_ = 0;
};

// The answer that names one stored message: finding it (to a folder; none
// when nothing matches) or moving it (to a reference, its new attributes).
template <class Client, class Cookie, void (Client::*Ok)(Cookie*, MessageAttributes*),
          void (Client::*Failed)(Cookie*, std::uint8_t), std::uint32_t Wait, std::uint8_t (*Code)(std::uint8_t)>
class AttributesResponse final : public ClientResponse<Client, Cookie>, public StoreAttributesReceiver {
public:
    static constexpr std::uint32_t kWait = Wait;
    AttributesResponse(Client* client, Cookie* cookie, StorageReplyTarget* reply_route, TransactionManager* manager)
        : ClientResponse<Client, Cookie>(client, cookie, reply_route, kWait, manager) {}
    ~AttributesResponse() override;

    StoreCompletion* Completion() override { return this; }
    void Found(MessageAttributes* attributes, OocWord transaction_id) override;
    void NotFound(std::uint8_t code, OocWord transaction_id) override;

private:
    void Notify() override;
    MessageAttributes* reference_ = nullptr;
};

// The answer to a count of a folder's messages, all or those of a type.
template <class Client, void (Client::*Ok)(FolderCountObserver*, std::uint32_t),
          void (Client::*Failed)(FolderCountObserver*, std::uint8_t)>
class CountResponse final : public ClientResponse<Client, FolderCountObserver>, public StoreCountReceiver {
public:
    static constexpr std::uint32_t kWait = 0;
    CountResponse(Client* client, FolderCountObserver* cookie, StorageReplyTarget* reply_route,
                  TransactionManager* manager)
        : ClientResponse<Client, FolderCountObserver>(client, cookie, reply_route, kWait, manager) {}

    StoreCompletion* Completion() override { return this; }
    void Counted(std::uint32_t count, OocWord transaction_id) override;
    void NotCounted(std::uint8_t code, OocWord transaction_id) override;

private:
    void Notify() override;
    std::uint32_t count_ = 0;
};

using SaveMessageResponse = StoredMessageResponse<StoreMessageCompletion, FolderStoreObserver,
                                                  &StoreMessageCompletion::stored, &StoreMessageCompletion::store_failed>;
using ReplaceMessageResponse =
    StoredMessageResponse<RewriteMessageCompletion, MessageReferenceObserver, &RewriteMessageCompletion::rewritten,
                          &RewriteMessageCompletion::rewrite_failed>;
using FindMessageResponse = AttributesResponse<FindCompletion, FolderFindObserver, &FindCompletion::found,
                                               &FindCompletion::find_failed, 0, storage_client_code_short>;
using MoveMessageResponse =
    AttributesResponse<MoveMessageCompletion, MessageReferenceObserver, &MoveMessageCompletion::moved,
                       &MoveMessageCompletion::move_failed, 1000, storage_client_code_full>;
using CountMatchingResponse =
    CountResponse<CountOfTypeCompletion, &CountOfTypeCompletion::counted_of_type,
                  &CountOfTypeCompletion::count_of_type_failed>;
using CountMessagesResponse = CountResponse<CountCompletion, &CountCompletion::counted, &CountCompletion::count_failed>;
// Their operations are built once, with the responses' source.
extern template class StoredMessageResponse<StoreMessageCompletion, FolderStoreObserver,
                                            &StoreMessageCompletion::stored, &StoreMessageCompletion::store_failed>;
extern template class StoredMessageResponse<RewriteMessageCompletion, MessageReferenceObserver,
                                            &RewriteMessageCompletion::rewritten,
                                            &RewriteMessageCompletion::rewrite_failed>;
extern template class AttributesResponse<FindCompletion, FolderFindObserver, &FindCompletion::found,
                                         &FindCompletion::find_failed, 0, storage_client_code_short>;
extern template class AttributesResponse<MoveMessageCompletion, MessageReferenceObserver,
                                         &MoveMessageCompletion::moved, &MoveMessageCompletion::move_failed, 1000,
                                         storage_client_code_full>;
extern template class CountResponse<CountOfTypeCompletion, &CountOfTypeCompletion::counted_of_type,
                                    &CountOfTypeCompletion::count_of_type_failed>;
extern template class CountResponse<CountCompletion, &CountCompletion::counted, &CountCompletion::count_failed>;

// The answer to deleting one message (to a message reference) or the
// messages of a folder or of one type in it (to a folder).
class DeleteMessagesResponse final : public ResponseBase, public StoreDoneReceiver {
public:
    static constexpr std::uint32_t kWaitOne = 1000;
    static constexpr std::uint32_t kWaitMany = 5000;
    DeleteMessagesResponse(DeleteMessageCompletion* client, MessageReferenceObserver* cookie,
                           StorageReplyTarget* reply_route, TransactionManager* manager)
        : ResponseBase(reply_route, kWaitOne, manager), one_client_(client), one_cookie_(cookie) {}
    DeleteMessagesResponse(DeleteMessagesCompletion* client, FolderDeleteObserver* cookie,
                           StorageReplyTarget* reply_route, TransactionManager* manager)
        : ResponseBase(reply_route, kWaitMany, manager), many_client_(client), many_cookie_(cookie) {}

    StoreCompletion* Completion() override { return this; }
    void Done(OocWord transaction_id) override;
    void NotDone(std::uint8_t code, OocWord transaction_id) override;

private:
    void Notify() override;
    DeleteMessageCompletion* one_client_ = nullptr;
    MessageReferenceObserver* one_cookie_ = nullptr;
    DeleteMessagesCompletion* many_client_ = nullptr;
    FolderDeleteObserver* many_cookie_ = nullptr;
    std::uint8_t code_ = 1;
};

class ListMessagesResponse final : public ClientResponse<ListFolderCompletion, MessagesViewObserver>,
                                   public StoreListReceiver {
public:
    static constexpr std::uint32_t kWait = 0;
    ListMessagesResponse(ListFolderCompletion* client, MessagesViewObserver* cookie, StorageReplyTarget* reply_route,
                         TransactionManager* manager)
        : ClientResponse(client, cookie, reply_route, kWait, manager) {}
    ~ListMessagesResponse() override;

    StoreCompletion* Completion() override { return this; }
    void Listed(MessageAttributes** array, std::uint32_t count, OocWord transaction_id) override;
    void NotListed(std::uint8_t code, OocWord transaction_id) override;

private:
    void Notify() override;
    MessageAttributes** array_ = nullptr;
    std::uint32_t count_ = 0;
};

class WriteAttributesResponse final : public ClientResponse<StoreAttributesCompletion, MessageReferenceObserver>,
                                      public StoreDoneReceiver {
public:
    static constexpr std::uint32_t kWait = 1000;
    WriteAttributesResponse(StoreAttributesCompletion* client, MessageReferenceObserver* cookie,
                            StorageReplyTarget* reply_route, TransactionManager* manager)
        : ClientResponse(client, cookie, reply_route, kWait, manager) {}

    StoreCompletion* Completion() override { return this; }
    void Done(OocWord transaction_id) override;
    void NotDone(std::uint8_t code, OocWord transaction_id) override;

private:
    void Notify() override;
};

class ReadMessageResponse final : public ClientResponse<ReadMessageCompletion, MessageReferenceObserver>,
                                  public StoreReadReceiver {
public:
    static constexpr std::uint32_t kWait = 0;
    ReadMessageResponse(ReadMessageCompletion* client, MessageReferenceObserver* cookie,
                        StorageReplyTarget* reply_route, TransactionManager* manager)
        : ClientResponse(client, cookie, reply_route, kWait, manager) {}
    ~ReadMessageResponse() override;

    StoreCompletion* Completion() override { return this; }
    void Read(MmsMessage* message, OocWord transaction_id) override;
    void NotRead(std::uint8_t code, OocWord transaction_id) override;

private:
    void Notify() override;
    MmsMessage* message_ = nullptr;
};

