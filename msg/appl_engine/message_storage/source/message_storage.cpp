/*
 * Sets up the store's transaction manager and hands out folder objects bound to it. The
 * constructor makes only the notifier; MessageStorage_Init has to follow before a folder accessor
 * can succeed, since each goes through folder_of, which needs the manager.
 */
#include "message_storage.h"

#include "host/fatal.h"
#include "message_folder.h"
#include "transaction_manager.h"

namespace {

Folder* folder_of(MessageStorage* storage, std::uint32_t folder, int line) {
    TransactionManager* manager = storage ? storage->transaction_manager() : nullptr;
    if (!manager) {
        host::assert_report("theTransactionManager", "msg/appl_engine/message_storage/source/MessageStorage", line);
        return nullptr;
    }
    return new Folder(folder, manager);
}

}  // namespace

MessageStorage::MessageStorage() : notifier_(new ImmediateNotifier) {}

MessageStorage::~MessageStorage() {
    // The manager was built with pointers to the executor and the notifier, so it goes first,
    // while both still exist.
    delete manager_;
    delete executor_;
    delete notifier_;
}

void MessageStorage_Init(MessageStorage* storage, StorageCommandExecutor* executor) {
    if (!storage) return;
    // Kept even if the manager cannot be allocated, so the destructor still deletes it.
    storage->executor_ = executor;
    storage->manager_ = new TransactionManager(executor, storage->notifier_);
}

Folder* MessageStorage_InboxFolder(MessageStorage* storage) { return folder_of(storage, MESSAGE_FOLDER_INBOX, 91); }
Folder* MessageStorage_OutboxFolder(MessageStorage* storage) {
    return folder_of(storage, MESSAGE_FOLDER_OUTBOX, 106);
}
Folder* MessageStorage_SentFolder(MessageStorage* storage) { return folder_of(storage, MESSAGE_FOLDER_SENT, 120); }
Folder* MessageStorage_DraftsFolder(MessageStorage* storage) {
    return folder_of(storage, MESSAGE_FOLDER_DRAFTS, 77);
}

