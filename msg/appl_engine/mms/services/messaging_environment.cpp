/*
 * Builds the inbox, outbox and sent folders over a message storage and owns them; the storage and
 * the other collaborators are only borrowed.
 */
#include "messaging_environment.h"

#include "message_folder.h"
#include "message_storage.h"

MessagingEnvironment::MessagingEnvironment(MessageStorage* storage, MmsClient* client, MmsSettingsRecord* settings,
                                           NetworkStatusClient* network, NotificationStore* notifications)
    : storage_(storage), client_(client), settings_(settings), network_(network), notifications_(notifications) {
    // Without a storage, or with one that has no transaction manager, the three folder pointers
    // stay null; NewInbox tests the same condition.
    if (storage_ && storage_->transaction_manager()) {
        inbox_ = MessageStorage_InboxFolder(storage_);
        outbox_ = MessageStorage_OutboxFolder(storage_);
        sent_ = MessageStorage_SentFolder(storage_);
    }
}

MessagingEnvironment::~MessagingEnvironment() {
    delete inbox_;
    delete outbox_;
    delete sent_;
}

Folder* MessagingEnvironment::NewInbox() const {
    return storage_ && storage_->transaction_manager() ? MessageStorage_InboxFolder(storage_) : nullptr;
}
