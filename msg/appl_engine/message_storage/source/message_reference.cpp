/*
 * Carries out commands on one stored message and routes their results back. An operation builds a
 * storage request holding the reference, the caller's observer and the message key, and submit
 * hands it to the transaction manager. When the result arrives, the private completion methods
 * pass it to that observer, or delete the handed-over object if there is none. The attributes are
 * owned by the reference and may be absent, in which case the getters answer with null, 0 or an
 * empty key. The manager is only borrowed.
 */
#include "message_reference.h"

#include "host/fatal.h"
#include "message_folder.h"
#include "mms_message.h"
#include "transaction_manager.h"

namespace {
constexpr const char* kSource = "msg/appl_engine/message_storage/source/MessageReference";
}

MessageReference::MessageReference(MessageAttributes* attributes, std::uint32_t folder, TransactionManager* manager)
    : attributes_(attributes), folder_(folder), manager_(manager) {
    if (!attributes_) host::assert_report("theAttributes", kSource, 62);
    if (!manager_) host::assert_report("theTransactionManager", kSource, 63);
}

// The base classes start afresh instead of being copied, so only the folder id and manager pointer
// are shared in value. If no memory can be had for the attributes, the copy exists without them.
MessageReference::MessageReference(const MessageReference& other)
    : EngineObject(),
      ReferenceBinding(),
      ReadMessageCompletion(),
      MoveMessageCompletion(),
      DeleteMessageCompletion(),
      RewriteMessageCompletion(),
      StoreAttributesCompletion(),
      attributes_(nullptr),
      folder_(other.folder_),
      manager_(other.manager_) {
    if (other.attributes_) {
        attributes_ = new MessageAttributes;
        if (attributes_) attributes_->CopyFrom(*other.attributes_);
    }
}

MessageReference::~MessageReference() {
    delete attributes_;
    // Requests are built with this object as the target of their completion, so pending ones have
    // to be cancelled before it is gone.
    if (manager_) manager_->cancel_owner(this);
}

bool MessageReference::same_message_as(const MessageReference* other) const {
    if (!other || !attributes_ || !other->attributes_) return false;
    // Both halves of the key have to match: file id 7 with number 12 is a different message from
    // file id 7 with number 13. The folder takes no part.
    return attributes_->key.file_id == other->attributes_->key.file_id &&
           attributes_->key.message_number == other->attributes_->key.message_number;
}

// Use the returned text only while the attributes last: a successful rewrite deletes them.
// address_copy is for callers that keep it longer.
const ucs2_char* MessageReference::address() const { return attributes_ ? attributes_->Address() : nullptr; }
ucs2_char* MessageReference::address_copy() const { return message_text_dup(address()); }
const ucs2_char* MessageReference::subject() const { return attributes_ ? attributes_->Subject() : nullptr; }
ucs2_char* MessageReference::subject_copy() const { return message_text_dup(subject()); }
std::uint32_t MessageReference::size() const { return attributes_ ? attributes_->size : 0; }
std::uint32_t MessageReference::type() const { return attributes_ ? attributes_->type : 0; }
std::uint32_t MessageReference::time() const { return attributes_ ? attributes_->time : 0; }
MessageKey MessageReference::key() const { return attributes_ ? attributes_->key : MessageKey{}; }

std::uint32_t MessageReference::display_state() const {
    // Absent attributes become 0xFFFFFFFF, which matches no case and so shows as 5, like an
    // unknown state.
    switch (attributes_ ? attributes_->state : 0xFFFFFFFFu) {
        case 0:
            return 6;
        case 1:
            return 3;
        case 2:
            return 2;
        case 3:
            return 4;
        case 4:
            return 1;
        default:
            return 5;
    }
}

void MessageReference::set_type(std::uint32_t type) {
    if (attributes_) attributes_->type = type;
}

// Takes the request over in every case: without a manager it is deleted here, so callers must not
// touch it afterwards.
int MessageReference::submit(StorageRequest* request) {
    if (!manager_) {
        delete request;
        return TransactionManager::kNoMemory;
    }
    return manager_->submit(this, request);
}

int MessageReference::read(MessageReferenceObserver* observer) {
    if (!observer) return 0;
    return submit(new ReadMessageRequest(this, observer, key(), manager_));
}

int MessageReference::move_to(MessageReferenceObserver* observer, const Folder* target) {
    if (!target) {
        // The observer is called before move_to returns, and the result is still 0.
        if (observer) observer->move_failed(kMoveNoTarget);
        return 0;
    }
    // Only the target's folder id goes into the request, so the Folder object need not outlive
    // this call.
    return submit(new MoveMessageRequest(this, observer, key(), target->folder_id(), manager_));
}

int MessageReference::remove(MessageReferenceObserver* observer) {
    return submit(new DeleteMessagesRequest(this, observer, key(), manager_));
}

int MessageReference::rewrite(MessageReferenceObserver* observer, MmsMessage* message) {
    auto* request = new ReplaceMessageRequest(this, observer, key(), message, manager_);
    // When the request could not be made nobody else owns the message, so it is deleted here; the
    // caller has given it up either way.
    if (!request) delete message;
    return submit(request);
}

int MessageReference::store_attributes(MessageReferenceObserver* observer, bool stamp) {
    // The request gets its own copy, so a set_type made while it is pending does not alter what it
    // carries.
    MessageAttributes* copy = nullptr;
    if (attributes_) {
        copy = new MessageAttributes;
        // A copy that failed part way is thrown away rather than stored. Having no attributes at
        // all ends in the same kNoMemory.
        if (copy && !copy->CopyFrom(*attributes_)) {
            delete copy;
            copy = nullptr;
        }
    }
    if (!copy) return TransactionManager::kNoMemory;
    auto* request = new WriteAttributesRequest(this, observer, stamp, copy, manager_);
    if (!request) delete copy;
    return submit(request);
}

void MessageReference::loaded(MessageReferenceObserver* observer, MmsMessage* message) {
    if (!observer) {
        delete message;
        return;
    }
    observer->loaded(message);
}
void MessageReference::load_failed(MessageReferenceObserver* observer, std::uint8_t code) {
    if (observer) observer->load_failed(code);
}

void MessageReference::moved(MessageReferenceObserver* observer, MessageAttributes* attributes) {
    if (!observer) {
        delete attributes;
        return;
    }
    MessageReference* reference = nullptr;
    if (attributes) {
        reference = new MessageReference(attributes, folder_, manager_);
        // The constructor did not run, so the attributes were not taken over. The observer then
        // gets a null reference, as it does when no attributes came.
        if (!reference) delete attributes;
    }
    observer->moved(reference);
}
void MessageReference::move_failed(MessageReferenceObserver* observer, std::uint8_t code) {
    if (observer) observer->move_failed(code);
}

void MessageReference::message_deleted(MessageReferenceObserver* observer) {
    if (observer) observer->deleted();
}
void MessageReference::message_delete_failed(MessageReferenceObserver* observer, std::uint8_t code) {
    if (observer) observer->delete_failed(code);
}

void MessageReference::rewrite_failed(MessageReferenceObserver* observer, MmsMessage* message, std::uint8_t code,
                                      std::uint32_t detail) {
    if (!observer) {
        delete message;
        return;
    }
    observer->rewrite_failed(message, code, detail);
}
void MessageReference::rewritten(MessageReferenceObserver* observer, MessageAttributes* attributes,
                                 MmsMessage* message) {
    if (!attributes) {
        host::assert_report("newAttributes", kSource, 548);
    } else {
        // The new attributes go in before the observer is called, so that key() and the texts it
        // reads there are already those of the rewritten message.
        delete attributes_;
        attributes_ = attributes;
    }
    if (!observer) {
        delete message;
        return;
    }
    observer->rewritten(message);
}

void MessageReference::attributes_stored(MessageReferenceObserver* observer) {
    if (observer) observer->attributes_stored();
}
void MessageReference::storing_failed(MessageReferenceObserver* observer, std::uint8_t code) {
    if (observer) observer->storing_failed(code);
}
