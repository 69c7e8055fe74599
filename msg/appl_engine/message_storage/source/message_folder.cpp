#include "message_folder.h"

#include "host/fatal.h"
#include "message_reference.h"
#include "messages_view.h"
#include "mms_message.h"
#include "transaction_manager.h"

std::uint32_t message_folder_normalise(std::uint32_t folder) {
    switch (folder) {
        case MESSAGE_FOLDER_INBOX:
        case MESSAGE_FOLDER_OUTBOX:
        case MESSAGE_FOLDER_SENT:
            return folder;
        default:
            return MESSAGE_FOLDER_DRAFTS;
    }
}

std::uint32_t message_folder_type(std::uint32_t folder) {
    switch (folder) {
        case MESSAGE_FOLDER_INBOX:
            return MESSAGE_TYPE_INBOX;
        case MESSAGE_FOLDER_SENT:
            return MESSAGE_TYPE_SENT;
        case MESSAGE_FOLDER_DRAFTS:
            return MESSAGE_TYPE_DRAFTS;
        default:
            return MESSAGE_TYPE_OUTBOX;
    }
}

Folder::Folder(std::uint32_t folder, TransactionManager* manager) : folder_(folder), manager_(manager) {
    if (!manager_) host::assert_report("theTransactionManager", "msg/appl_engine/message_storage/source/Folder", 58);
}

Folder::~Folder() {
    if (manager_) manager_->cancel_owner(this);
}

MessagesView* Folder::create_view() const { return new MessagesView(folder_, manager_); }

int Folder::submit(StorageRequest* request) {
    if (!manager_) {
        delete request;
        return TransactionManager::kNoMemory;
    }
    return manager_->submit(this, request);
}

int Folder::store_message(FolderStoreObserver* observer, MmsMessage* message) {
    auto* request = new SaveMessageRequest(this, observer, folder_, message, message_folder_type(folder_), manager_);
    if (!request) delete message;
    return submit(request);
}

int Folder::count_messages(FolderCountObserver* observer) {
    return submit(new CountMessagesRequest(this, observer, folder_, manager_));
}

int Folder::count_messages_of_type(FolderCountObserver* observer, std::uint32_t type, std::uint32_t match) {
    return submit(new CountMatchingRequest(this, observer, folder_, match, type, manager_));
}

int Folder::find_message(FolderFindObserver* observer, std::uint32_t type, std::uint32_t match,
                         std::uint32_t order) {
    return submit(new FindMessageRequest(this, observer, folder_, match, order, type, manager_));
}

int Folder::delete_all(FolderDeleteObserver* observer) {
    return submit(new DeleteMessagesRequest(this, observer, folder_, manager_));
}

int Folder::delete_all_of_type(FolderDeleteObserver* observer, std::uint32_t type) {
    return submit(new DeleteMessagesRequest(this, observer, folder_, type, manager_));
}

MessageReference* Folder::reference_of(MessageAttributes* attributes) const {
    if (!attributes) return nullptr;
    auto* reference = new MessageReference(attributes, folder_, manager_);
    if (!reference) delete attributes;
    return reference;
}

void Folder::stored(FolderStoreObserver* observer, MessageAttributes* attributes, MmsMessage* message) {
    if (!observer) {
        delete attributes;
        delete message;
        return;
    }
    observer->stored(reference_of(attributes), message);
}

void Folder::store_failed(FolderStoreObserver* observer, MmsMessage* message, std::uint8_t code,
                          std::uint32_t detail) {
    if (!observer) {
        delete message;
        return;
    }
    observer->store_failed(message, code, detail);
}

void Folder::counted(FolderCountObserver* observer, std::uint32_t count) {
    if (observer) observer->counted(count);
}
void Folder::count_failed(FolderCountObserver* observer, std::uint8_t code) {
    if (observer) observer->failed(code);
}
void Folder::counted_of_type(FolderCountObserver* observer, std::uint32_t count) {
    if (observer) observer->counted(count);
}
void Folder::count_of_type_failed(FolderCountObserver* observer, std::uint8_t code) {
    if (observer) observer->failed(code);
}

void Folder::found(FolderFindObserver* observer, MessageAttributes* attributes) {
    if (!observer) {
        delete attributes;
        return;
    }
    observer->found(reference_of(attributes));
}
void Folder::find_failed(FolderFindObserver* observer, std::uint8_t code) {
    if (observer) observer->failed(code);
}

void Folder::deleted(FolderDeleteObserver* observer) {
    if (observer) observer->deleted();
}
void Folder::delete_failed(FolderDeleteObserver* observer, std::uint8_t code) {
    if (observer) observer->failed(code);
}
