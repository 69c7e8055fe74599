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

// ---- Save ----

SaveMessageResponse::~SaveMessageResponse() {
    delete reference_;
    delete message_;
}

void SaveMessageResponse::Stored(MessageAttributes* attributes, MmsMessage* message, OocWord transaction_id) {
    reference_ = attributes;
    message_ = message;
    succeed(transaction_id);
}

void SaveMessageResponse::NotStored(MmsMessage* message, std::uint8_t code, std::uint32_t shortfall,
                                    OocWord transaction_id) {
    message_ = message;
    code_ = code;
    missing_ = shortfall;
    fail(transaction_id);
}

void SaveMessageResponse::Notify() {
    if (!client_) return;
    MessageAttributes* reference = reference_;
    MmsMessage* message = message_;
    reference_ = nullptr;
    message_ = nullptr;
    if (succeeded()) {
        client_->stored(cookie_, reference, message);
    } else {
        delete reference;
        client_->store_failed(cookie_, message, storage_client_code_full(code_), missing_);
    }
}

// ---- Find ----

FindMessageResponse::~FindMessageResponse() { delete reference_; }

void FindMessageResponse::Found(MessageAttributes* attributes, OocWord transaction_id) {
    reference_ = attributes;
    succeed(transaction_id);
}

void FindMessageResponse::NotFound(std::uint8_t code, OocWord transaction_id) {
    code_ = code;
    fail(transaction_id);
}

void FindMessageResponse::Notify() {
    if (!client_) return;
    if (succeeded()) {
        MessageAttributes* reference = reference_;
        reference_ = nullptr;
        client_->found(cookie_, reference);
    } else {
        client_->find_failed(cookie_, storage_client_code_short(code_));
    }
}

// ---- Counts ----

void CountMatchingResponse::Counted(std::uint32_t count, OocWord transaction_id) {
    count_ = count;
    succeed(transaction_id);
}

void CountMatchingResponse::NotCounted(std::uint8_t code, OocWord transaction_id) {
    code_ = code;
    fail(transaction_id);
}

void CountMatchingResponse::Notify() {
    if (!client_) return;
    if (succeeded()) {
        client_->counted_of_type(cookie_, count_);
    } else {
        client_->count_of_type_failed(cookie_, storage_client_code_short(code_));
    }
}

void CountMessagesResponse::Counted(std::uint32_t count, OocWord transaction_id) {
    count_ = count;
    succeed(transaction_id);
}

void CountMessagesResponse::NotCounted(std::uint8_t code, OocWord transaction_id) {
    code_ = code;
    fail(transaction_id);
}

void CountMessagesResponse::Notify() {
    if (!client_) return;
    if (succeeded()) {
        client_->counted(cookie_, count_);
    } else {
        client_->count_failed(cookie_, storage_client_code_short(code_));
    }
}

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

// ---- Replace ----

ReplaceMessageResponse::~ReplaceMessageResponse() {
    delete reference_;
    delete message_;
}

void ReplaceMessageResponse::Stored(MessageAttributes* attributes, MmsMessage* message, OocWord transaction_id) {
    reference_ = attributes;
    message_ = message;
    succeed(transaction_id);
}

void ReplaceMessageResponse::NotStored(MmsMessage* message, std::uint8_t code, std::uint32_t shortfall,
                                       OocWord transaction_id) {
    message_ = message;
    code_ = code;
    missing_ = shortfall;
    fail(transaction_id);
}

void ReplaceMessageResponse::Notify() {
    if (!client_) return;
    MessageAttributes* reference = reference_;
    MmsMessage* message = message_;
    reference_ = nullptr;
    message_ = nullptr;
    if (succeeded()) {
        client_->rewritten(cookie_, reference, message);
    } else {
        delete reference;
        client_->rewrite_failed(cookie_, message, storage_client_code_full(code_), missing_);
    }
}

// ---- Move ----

MoveMessageResponse::~MoveMessageResponse() { delete reference_; }

void MoveMessageResponse::Found(MessageAttributes* attributes, OocWord transaction_id) {
    reference_ = attributes;
    succeed(transaction_id);
}

void MoveMessageResponse::NotFound(std::uint8_t code, OocWord transaction_id) {
    code_ = code;
    fail(transaction_id);
}

void MoveMessageResponse::Notify() {
    if (!client_) return;
    if (succeeded()) {
        MessageAttributes* reference = reference_;
        reference_ = nullptr;
        client_->moved(cookie_, reference);
    } else {
        client_->move_failed(cookie_, storage_client_code_full(code_));
    }
}
