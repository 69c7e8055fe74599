#include "storage_responses.h"

#include "engine_trace.h"
#include "mms_message.h"
#include "transaction_manager.h"

std::uint8_t storage_client_code_full(std::uint8_t store_code) {
    switch (store_code) {
        case 0: return 7;
        case 1: return 8;
        case 2: return 4;
        case 3: return 2;
        case 4: return 3;
        case 5: return 5;
        case 6: return 6;
        default: return 1;
    }
}

std::uint8_t storage_client_code_short(std::uint8_t store_code) {
    switch (store_code) {
        case 0: return 7;
        case 1: return 8;
        case 2: return 4;
        case 4: return 3;
        case 5: return 5;
        default: return 1;
    }
}

bool ResponseBase::Complete() {
    if (!manager_) return false;
    const bool pending = manager_->is_pending(transaction_id_);
    // The entry goes whether or not its owner is still there: a cancelled
    // owner's entry would otherwise keep its id taken for good.
    manager_->complete(transaction_id_);
    if (!pending) return false;
    Notify();
    return true;
}

void ResponseBase::Release(StoreCompletion*) {
    if (!reply_route_) {
        engine_debug_printf("STORAGE RESPONSE : no reply route for transaction %u, dropped\n",
                            unsigned(transaction_id_));
        delete this;
        return;
    }
    // May be run and deleted in here, or in the requesting task at once.
    reply_route_->deliver(this);
}

// ---- Save and replace ----

template <class Client, class Cookie, void (Client::*Ok)(Cookie*, MessageAttributes*, MmsMessage*),
          void (Client::*Failed)(Cookie*, MmsMessage*, std::uint8_t, std::uint32_t)>
StoredMessageResponse<Client, Cookie, Ok, Failed>::~StoredMessageResponse() {
    delete reference_;
    delete message_;
}

template <class Client, class Cookie, void (Client::*Ok)(Cookie*, MessageAttributes*, MmsMessage*),
          void (Client::*Failed)(Cookie*, MmsMessage*, std::uint8_t, std::uint32_t)>
void StoredMessageResponse<Client, Cookie, Ok, Failed>::Stored(MessageAttributes* attributes, MmsMessage* message,
                                                               OocWord transaction_id) {
    reference_ = attributes;
    message_ = message;
    this->succeed(transaction_id);
}

template <class Client, class Cookie, void (Client::*Ok)(Cookie*, MessageAttributes*, MmsMessage*),
          void (Client::*Failed)(Cookie*, MmsMessage*, std::uint8_t, std::uint32_t)>
void StoredMessageResponse<Client, Cookie, Ok, Failed>::NotStored(MmsMessage* message, std::uint8_t code,
                                                                  std::uint32_t shortfall, OocWord transaction_id) {
    message_ = message;
    this->code_ = code;
    missing_ = shortfall;
    this->fail(transaction_id);
}

template <class Client, class Cookie, void (Client::*Ok)(Cookie*, MessageAttributes*, MmsMessage*),
          void (Client::*Failed)(Cookie*, MmsMessage*, std::uint8_t, std::uint32_t)>
void StoredMessageResponse<Client, Cookie, Ok, Failed>::Notify() {
    if (!this->client_) return;
    MessageAttributes* reference = reference_;
    MmsMessage* message = message_;
    reference_ = nullptr;
    message_ = nullptr;
    if (this->succeeded()) {
        (this->client_->*Ok)(this->cookie_, reference, message);
    } else {
        delete reference;
        (this->client_->*Failed)(this->cookie_, message, storage_client_code_full(this->code_), missing_);
    }
}

template class StoredMessageResponse<StoreMessageCompletion, FolderStoreObserver, &StoreMessageCompletion::stored,
                                     &StoreMessageCompletion::store_failed>;
template class StoredMessageResponse<RewriteMessageCompletion, MessageReferenceObserver,
                                     &RewriteMessageCompletion::rewritten, &RewriteMessageCompletion::rewrite_failed>;

// ---- Find and move ----

template <class Client, class Cookie, void (Client::*Ok)(Cookie*, MessageAttributes*),
          void (Client::*Failed)(Cookie*, std::uint8_t), std::uint32_t Wait, std::uint8_t (*Code)(std::uint8_t)>
AttributesResponse<Client, Cookie, Ok, Failed, Wait, Code>::~AttributesResponse() {
    delete reference_;
}

template <class Client, class Cookie, void (Client::*Ok)(Cookie*, MessageAttributes*),
          void (Client::*Failed)(Cookie*, std::uint8_t), std::uint32_t Wait, std::uint8_t (*Code)(std::uint8_t)>
void AttributesResponse<Client, Cookie, Ok, Failed, Wait, Code>::Found(MessageAttributes* attributes,
                                                                      OocWord transaction_id) {
    reference_ = attributes;
    this->succeed(transaction_id);
}

template <class Client, class Cookie, void (Client::*Ok)(Cookie*, MessageAttributes*),
          void (Client::*Failed)(Cookie*, std::uint8_t), std::uint32_t Wait, std::uint8_t (*Code)(std::uint8_t)>
void AttributesResponse<Client, Cookie, Ok, Failed, Wait, Code>::NotFound(std::uint8_t code, OocWord transaction_id) {
    this->code_ = code;
    this->fail(transaction_id);
}

template <class Client, class Cookie, void (Client::*Ok)(Cookie*, MessageAttributes*),
          void (Client::*Failed)(Cookie*, std::uint8_t), std::uint32_t Wait, std::uint8_t (*Code)(std::uint8_t)>
void AttributesResponse<Client, Cookie, Ok, Failed, Wait, Code>::Notify() {
    if (!this->client_) return;
    if (this->succeeded()) {
        MessageAttributes* reference = reference_;
        reference_ = nullptr;
        (this->client_->*Ok)(this->cookie_, reference);
    } else {
        (this->client_->*Failed)(this->cookie_, Code(this->code_));
    }
}

template class AttributesResponse<FindCompletion, FolderFindObserver, &FindCompletion::found,
                                  &FindCompletion::find_failed, 0, storage_client_code_short>;
template class AttributesResponse<MoveMessageCompletion, MessageReferenceObserver, &MoveMessageCompletion::moved,
                                  &MoveMessageCompletion::move_failed, 1000, storage_client_code_full>;

// ---- Counts ----

template <class Client, void (Client::*Ok)(FolderCountObserver*, std::uint32_t),
          void (Client::*Failed)(FolderCountObserver*, std::uint8_t)>
void CountResponse<Client, Ok, Failed>::Counted(std::uint32_t count, OocWord transaction_id) {
    count_ = count;
    this->succeed(transaction_id);
}

template <class Client, void (Client::*Ok)(FolderCountObserver*, std::uint32_t),
          void (Client::*Failed)(FolderCountObserver*, std::uint8_t)>
void CountResponse<Client, Ok, Failed>::NotCounted(std::uint8_t code, OocWord transaction_id) {
    this->code_ = code;
    this->fail(transaction_id);
}

template <class Client, void (Client::*Ok)(FolderCountObserver*, std::uint32_t),
          void (Client::*Failed)(FolderCountObserver*, std::uint8_t)>
void CountResponse<Client, Ok, Failed>::Notify() {
    if (!this->client_) return;
    if (this->succeeded()) {
        (this->client_->*Ok)(this->cookie_, count_);
    } else {
        (this->client_->*Failed)(this->cookie_, storage_client_code_short(this->code_));
    }
}

template class CountResponse<CountOfTypeCompletion, &CountOfTypeCompletion::counted_of_type,
                             &CountOfTypeCompletion::count_of_type_failed>;
template class CountResponse<CountCompletion, &CountCompletion::counted, &CountCompletion::count_failed>;

// ---- Delete ----

void DeleteMessagesResponse::Done(OocWord transaction_id) { succeed(transaction_id); }

void DeleteMessagesResponse::NotDone(std::uint8_t code, OocWord transaction_id) {
    code_ = code;
    fail(transaction_id);
}

void DeleteMessagesResponse::Notify() {
    const std::uint8_t code = storage_client_code_full(code_);
    if (one_client_) {
        if (succeeded()) {
            one_client_->message_deleted(one_cookie_);
        } else {
            one_client_->message_delete_failed(one_cookie_, code);
        }
    } else if (many_client_) {
        if (succeeded()) {
            many_client_->deleted(many_cookie_);
        } else {
            many_client_->delete_failed(many_cookie_, code);
        }
    }
}

// ---- List ----

ListMessagesResponse::~ListMessagesResponse() {
    for (std::uint32_t i = 0; array_ && i < count_; ++i) delete array_[i];
    engine_free(array_);
}

void ListMessagesResponse::Listed(MessageAttributes** array, std::uint32_t count, OocWord transaction_id) {
    array_ = array;
    count_ = array ? count : 0;
    succeed(transaction_id);
}

void ListMessagesResponse::NotListed(std::uint8_t code, OocWord transaction_id) {
    code_ = code;
    fail(transaction_id);
}

void ListMessagesResponse::Notify() {
    if (!client_) return;
    if (succeeded()) {
        MessageAttributes** array = array_;
        const std::uint32_t count = count_;
        array_ = nullptr;
        count_ = 0;
        client_->listed(cookie_, array, count);
    } else {
        client_->list_failed(cookie_, storage_client_code_full(code_));
    }
}

// ---- Write attributes ----

void WriteAttributesResponse::Done(OocWord transaction_id) { succeed(transaction_id); }

void WriteAttributesResponse::NotDone(std::uint8_t code, OocWord transaction_id) {
    code_ = code;
    fail(transaction_id);
}

void WriteAttributesResponse::Notify() {
    if (!client_) return;
    if (succeeded()) {
        client_->attributes_stored(cookie_);
    } else {
        client_->storing_failed(cookie_, storage_client_code_full(code_));
    }
}

// ---- Read ----

ReadMessageResponse::~ReadMessageResponse() { delete message_; }

void ReadMessageResponse::Read(MmsMessage* message, OocWord transaction_id) {
    message_ = message;
    succeed(transaction_id);
}

void ReadMessageResponse::NotRead(std::uint8_t code, OocWord transaction_id) {
    code_ = code;
    fail(transaction_id);
}

void ReadMessageResponse::Notify() {
    if (!client_) return;
    if (succeeded()) {
        MmsMessage* message = message_;
        message_ = nullptr;
        client_->loaded(cookie_, message);
    } else {
        client_->load_failed(cookie_, storage_client_code_full(code_));
    }
}

