#include "storage_requests.h"

#include "engine_trace.h"
#include "message_folder.h"
#include "mms_message.h"

// ---- The shared part ----

void RequestBase::Run(FolderStoreInterface* store, StorageReplyTarget* reply_route, StorageCompletionHook* sequencer) {
    if (!store) {
        engine_debug_printf("STORAGE REQUEST : no store, request %u not run\n", unsigned(transaction_id_));
        if (sequencer) sequencer->done();
        return;
    }
    executed_ = 1;
    sequencer_ = sequencer;
    Execute(store, reply_route, this);
}

void RequestBase::Done() {
    StorageCompletionHook* sequencer = sequencer_;
    sequencer_ = nullptr;
    // The sequencer may delete this request.
    if (sequencer) sequencer->done();
}

void RequestBase::not_started(const char* what) {
    engine_debug_printf("STORAGE REQUEST : no memory for %s of request %u, not run\n", what,
                        unsigned(transaction_id_));
    Done();
}

namespace {

// A heap copy of the key; none when no memory can be had.
OwnedMessageKey* key_copy(const MessageKey& key) { return new OwnedMessageKey(key); }

}  // namespace

// ---- Save ----

SaveMessageRequest::SaveMessageRequest(StoreMessageCompletion* client, FolderStoreObserver* cookie,
                                       std::uint32_t folder, MmsMessage* message, std::uint32_t type,
                                       TransactionManager* manager)
    : ClientRequest(client, cookie, manager), folder_(message_folder_normalise(folder)), message_(message),
      type_(type) {}

SaveMessageRequest::~SaveMessageRequest() { delete message_; }

void SaveMessageRequest::Execute(FolderStoreInterface* store, StorageReplyTarget* reply_route,
                                 StoreCompletionHook* sequencer) {
    MmsMessage* message = message_;
    message_ = nullptr;
    auto* response = new SaveMessageResponse(client_, cookie_, reply_route, manager());
    if (!response) {
        delete message;
        not_started("the response");
        return;
    }
    store->StoreNew(sequencer, response, message, type_, folder_, transaction_id());
}

// ---- Find and count ----

FindMessageRequest::FindMessageRequest(FindCompletion* client, FolderFindObserver* cookie, std::uint32_t folder,
                                       std::uint32_t mode, std::uint32_t order, std::uint32_t value,
                                       TransactionManager* manager)
    : ClientRequest(client, cookie, manager), folder_(message_folder_normalise(folder)), mode_(mode), order_(order),
      value_(value) {}

void FindMessageRequest::Execute(FolderStoreInterface* store, StorageReplyTarget* reply_route,
                                 StoreCompletionHook* sequencer) {
    auto* response = new FindMessageResponse(client_, cookie_, reply_route, manager());
    if (!response) return not_started("the response");
    store->Find(sequencer, response, value_, mode_, order_, folder_, transaction_id());
}

CountMatchingRequest::CountMatchingRequest(CountOfTypeCompletion* client, FolderCountObserver* cookie,
                                           std::uint32_t folder, std::uint32_t mode, std::uint32_t value,
                                           TransactionManager* manager)
    : ClientRequest(client, cookie, manager), folder_(message_folder_normalise(folder)), mode_(mode), value_(value) {}

void CountMatchingRequest::Execute(FolderStoreInterface* store, StorageReplyTarget* reply_route,
                                   StoreCompletionHook* sequencer) {
    auto* response = new CountMatchingResponse(client_, cookie_, reply_route, manager());
    if (!response) return not_started("the response");
    store->CountType(sequencer, response, value_, mode_, folder_, transaction_id());
}

CountMessagesRequest::CountMessagesRequest(CountCompletion* client, FolderCountObserver* cookie, std::uint32_t folder,
                                           TransactionManager* manager)
    : ClientRequest(client, cookie, manager), folder_(message_folder_normalise(folder)) {}

void CountMessagesRequest::Execute(FolderStoreInterface* store, StorageReplyTarget* reply_route,
                                   StoreCompletionHook* sequencer) {
    auto* response = new CountMessagesResponse(client_, cookie_, reply_route, manager());
    if (!response) return not_started("the response");
    store->CountAll(sequencer, response, folder_, transaction_id());
}

// ---- Delete ----

DeleteMessagesRequest::DeleteMessagesRequest(DeleteMessageCompletion* client, MessageReferenceObserver* cookie,
                                             const MessageKey& key, TransactionManager* manager)
    : RequestBase(manager), one_client_(client), one_cookie_(cookie), key_(key_copy(key)), mode_(kOne) {}

DeleteMessagesRequest::DeleteMessagesRequest(DeleteMessagesCompletion* client, FolderDeleteObserver* cookie,
                                             std::uint32_t folder, TransactionManager* manager)
    : RequestBase(manager), many_client_(client), many_cookie_(cookie), folder_(message_folder_normalise(folder)),
      mode_(kAll) {}

DeleteMessagesRequest::DeleteMessagesRequest(DeleteMessagesCompletion* client, FolderDeleteObserver* cookie,
                                             std::uint32_t folder, std::uint32_t type, TransactionManager* manager)
    : RequestBase(manager), many_client_(client), many_cookie_(cookie), folder_(message_folder_normalise(folder)),
      type_(type), mode_(kOfType) {}

DeleteMessagesRequest::~DeleteMessagesRequest() { delete key_; }

void DeleteMessagesRequest::Execute(FolderStoreInterface* store, StorageReplyTarget* reply_route,
                                    StoreCompletionHook* sequencer) {
    OwnedMessageKey* key = key_;
    key_ = nullptr;
    DeleteMessagesResponse* response =
        mode_ == kOne ? new DeleteMessagesResponse(one_client_, one_cookie_, reply_route, manager())
                      : new DeleteMessagesResponse(many_client_, many_cookie_, reply_route, manager());
    if (!response) {
        delete key;
        return not_started("the response");
    }
    switch (mode_) {
        case kOne:
            if (!key) {
                response->NotDone(STORE_FAILED, transaction_id());
                response->send_back();
                Done();
                return;
            }
            store->Delete(sequencer, response, key, transaction_id());
            return;
        case kAll:
            store->DeleteAll(sequencer, response, folder_, transaction_id());
            return;
        default:
            store->DeleteType(sequencer, response, folder_, type_, transaction_id());
            return;
    }
}

// ---- List ----

ListMessagesRequest::ListMessagesRequest(ListFolderCompletion* client, MessagesViewObserver* cookie,
                                         std::uint32_t folder, TransactionManager* manager)
    : ClientRequest(client, cookie, manager), folder_(message_folder_normalise(folder)) {}

void ListMessagesRequest::Execute(FolderStoreInterface* store, StorageReplyTarget* reply_route,
                                  StoreCompletionHook* sequencer) {
    auto* response = new ListMessagesResponse(client_, cookie_, reply_route, manager());
    if (!response) return not_started("the response");
    store->List(sequencer, response, folder_, transaction_id());
}

// ---- Write attributes ----

WriteAttributesRequest::WriteAttributesRequest(StoreAttributesCompletion* client, MessageReferenceObserver* cookie,
                                               bool stamp, MessageAttributes* attributes, TransactionManager* manager)
    : ClientRequest(client, cookie, manager), stamp_(stamp), attributes_(attributes) {}

WriteAttributesRequest::~WriteAttributesRequest() { delete attributes_; }

void WriteAttributesRequest::Execute(FolderStoreInterface* store, StorageReplyTarget* reply_route,
                                     StoreCompletionHook* sequencer) {
    MessageAttributes* attributes = attributes_;
    attributes_ = nullptr;
    auto* response = new WriteAttributesResponse(client_, cookie_, reply_route, manager());
    if (!response) {
        delete attributes;
        return not_started("the response");
    }
    store->Update(sequencer, response, attributes, stamp_, transaction_id());
}

// ---- The requests on one message ----

ReadMessageRequest::ReadMessageRequest(ReadMessageCompletion* client, MessageReferenceObserver* cookie,
                                       const MessageKey& key, TransactionManager* manager)
    : ClientRequest(client, cookie, manager), key_(key_copy(key)) {}

ReadMessageRequest::~ReadMessageRequest() { delete key_; }

void ReadMessageRequest::Execute(FolderStoreInterface* store, StorageReplyTarget* reply_route,
                                 StoreCompletionHook* sequencer) {
    OwnedMessageKey* key = key_;
    key_ = nullptr;
    auto* response = new ReadMessageResponse(client_, cookie_, reply_route, manager());
    if (!response) {
        delete key;
        return not_started("the response");
    }
    if (!key) {
        response->NotRead(STORE_FAILED, transaction_id());
        response->send_back();
        return Done();
    }
    store->Read(sequencer, response, key, transaction_id());
}

ReplaceMessageRequest::ReplaceMessageRequest(RewriteMessageCompletion* client, MessageReferenceObserver* cookie,
                                             const MessageKey& key, MmsMessage* message, TransactionManager* manager)
    : ClientRequest(client, cookie, manager), key_(key_copy(key)), message_(message) {}

ReplaceMessageRequest::~ReplaceMessageRequest() {
    delete key_;
    delete message_;
}

void ReplaceMessageRequest::Execute(FolderStoreInterface* store, StorageReplyTarget* reply_route,
                                    StoreCompletionHook* sequencer) {
    OwnedMessageKey* key = key_;
    MmsMessage* message = message_;
    key_ = nullptr;
    message_ = nullptr;
    auto* response = new ReplaceMessageResponse(client_, cookie_, reply_route, manager());
    if (!response) {
        delete key;
        delete message;
        return not_started("the response");
    }
    if (!key) {
        response->NotStored(message, STORE_FAILED, 0, transaction_id());
        response->send_back();
        return Done();
    }
    store->Replace(sequencer, response, message, key, transaction_id());
}

MoveMessageRequest::MoveMessageRequest(MoveMessageCompletion* client, MessageReferenceObserver* cookie,
                                       const MessageKey& key, std::uint32_t folder, TransactionManager* manager)
    : ClientRequest(client, cookie, manager), key_(key_copy(key)), folder_(message_folder_normalise(folder)) {}

MoveMessageRequest::~MoveMessageRequest() { delete key_; }

void MoveMessageRequest::Execute(FolderStoreInterface* store, StorageReplyTarget* reply_route,
                                 StoreCompletionHook* sequencer) {
    OwnedMessageKey* key = key_;
    key_ = nullptr;
    auto* response = new MoveMessageResponse(client_, cookie_, reply_route, manager());
    if (!response) {
        delete key;
        return not_started("the response");
    }
    if (!key) {
        response->NotFound(STORE_FAILED, transaction_id());
        response->send_back();
        return Done();
    }
    store->Move(sequencer, response, key, folder_, transaction_id());
}
