// The root of the message store in a task: its transaction manager, its
// notification runner and the command executor its requests go to (the
// storage engine's command queue in the storage task, the command client
// in the others), and the folder accessors.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "storage_commands.h"
#include "storage_observers.h"

class Folder;
class ImmediateNotifier;

class MessageStorage : public EngineHeapObject, public StorageTransactionSource {
public:
    // No transaction manager yet; a notification runner (none when no
    // memory can be had).
    MessageStorage();
    // Deletes the transaction manager, then the command executor, then the
    // notification runner.
    ~MessageStorage() override;
    MessageStorage(const MessageStorage&) = delete;
    MessageStorage& operator=(const MessageStorage&) = delete;

    // None before MessageStorage_Init.
    TransactionManager* transaction_manager() const override { return manager_; }
    ImmediateNotifier* notifier() const { return notifier_; }
    StorageCommandExecutor* command_executor() const { return executor_; }

private:
    friend void MessageStorage_Init(MessageStorage* storage, StorageCommandExecutor* executor);

    TransactionManager* manager_ = nullptr;
    ImmediateNotifier* notifier_ = nullptr;
    StorageCommandExecutor* executor_ = nullptr;
};

// Takes the executor over and makes the transaction manager (none when no
// memory can be had). Called once.
void MessageStorage_Init(MessageStorage* storage, StorageCommandExecutor* executor);

// A new folder of the storage, the caller's: 2, 3, 4 and 5. None when no
// memory can be had, or (asserted) before MessageStorage_Init.
Folder* MessageStorage_InboxFolder(MessageStorage* storage);
Folder* MessageStorage_OutboxFolder(MessageStorage* storage);
Folder* MessageStorage_SentFolder(MessageStorage* storage);
Folder* MessageStorage_DraftsFolder(MessageStorage* storage);

