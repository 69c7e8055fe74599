/*
 * Numbers storage commands, remembers which owner sent each one, and drops that entry when the
 * command completes or is refused. submit stores the entry under a free id before the executor
 * sees the command, and complete and cancel_owner later work on the same map. Cancelling only
 * blanks the owner, so is_pending turns false while the id stays taken until completion.
 */
#include "transaction_manager.h"

#include "engine_trace.h"
#include "storage_requests.h"

void ImmediateNotifier::run(StorageNotification* notification) {
    if (!notification) return;
    notification->run();
    delete notification;
}

TransactionManager::TransactionManager(StorageCommandExecutor* executor, StorageReplyTarget* runner)
    : executor_(executor), runner_(runner) {}

TransactionManager::~TransactionManager() = default;

int TransactionManager::submit(const void* owner, StorageRequest* command) {
    if (!command) return kNoMemory;
    std::uint32_t id = 0;
    bool found = false;
    // Ids still pending are skipped: with next_ at 255 and 255 pending, 0 is tried next. After 256
    // misses next_ is back where it started and no id is free.
    for (std::uint32_t tries = 0; tries < kIds && !found; ++tries) {
        id = next_;
        next_ = (next_ + 1) % kIds;
        found = !pending_.contains(id);
    }
    if (!found) {
        engine_debug_printf("TRANSACTION MANAGER : all %u transactions pending, command deleted\n",
                            static_cast<unsigned>(kIds));
        delete command;
        return kBusy;
    }
    auto* record = static_cast<OwnerRecord*>(engine_alloc(sizeof(OwnerRecord)));
    if (record) record->owner = owner;
    if (!record || pending_.insert(id, record) != PointerMap::kDone) {
        engine_debug_printf("TRANSACTION MANAGER : no memory for transaction %u, command deleted\n",
                            static_cast<unsigned>(id));
        engine_free(record);
        delete command;
        return kNoMemory;
    }
    command->SetTransaction(id);
    if (!executor_) {
        engine_debug_printf("TRANSACTION MANAGER : no executor, command deleted\n");
        pending_.erase(id);
        delete command;
        return kNoMemory;
    }
    // The entry has to be in the map by now, because a completion arriving during execute would
    // look for the id. The command is not touched after the call, since a refusal has already
    // deleted it.
    const int result = executor_->execute(runner_, command);
    // A refused command is gone and will not complete.
    if (result != 0) pending_.erase(id);
    return result;
}

bool TransactionManager::is_pending(std::uint32_t id) {
    auto* record = static_cast<OwnerRecord*>(pending_.find(id));
    return record && record->owner;
}

void TransactionManager::cancel_owner(const void* owner) {
    if (!owner) return;
    for (pending_.reset(); !pending_.at_end(); pending_.advance()) {
        auto* record = static_cast<OwnerRecord*>(pending_.current_value());
        if (record && record->owner == owner) record->owner = nullptr;
    }
}

void TransactionManager::complete(std::uint32_t id) { pending_.erase(id); }
