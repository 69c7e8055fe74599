// The requesting side of the storage commands: the transaction manager,
// which numbers the commands of a task and remembers whose they are, and
// the notification runner, which runs the results that come back.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "pointer_map.h"
#include "storage_commands.h"

class StorageRequest;

// Runs a notification and deletes it, at once, in the task that hands it
// over.
class ImmediateNotifier : public EngineObject, public StorageReplyTarget {
public:
    virtual void run(StorageNotification* notification);
    void deliver(StorageNotification* result) override { run(result); }
};

class TransactionManager : public EngineObject {
public:
    // Transaction ids run 0 to 255 and wrap.
    static constexpr std::uint32_t kIds = 256;
    // The submit result when every id is pending: the command was deleted,
    // nothing runs and no completion comes.
    static constexpr int kBusy = 2;
    // The submit result when the command is missing or no memory can be
    // had for its entry (the command is deleted).
    static constexpr int kNoMemory = 1;

    // Neither is owned.
    TransactionManager(StorageCommandExecutor* executor, StorageReplyTarget* runner);
    // Frees every entry; the commands still running complete into nothing.
    ~TransactionManager() override;

    // Numbers the command for the owner (any value unique to the owner)
    // and hands it to the executor with the notification runner: the
    // executor's result (0 when taken). A command the executor refuses has
    // been deleted by it; its id is given back.
    int submit(const void* owner, StorageRequest* command);
    // True when the id is pending and its owner still set.
    bool is_pending(std::uint32_t id);
    // Clears the owner of its pending entries; they stay until their
    // commands complete.
    void cancel_owner(const void* owner);
    // Frees the entry of the id.
    void complete(std::uint32_t id);

    std::uint32_t pending_count() const { return pending_.count(); }
    std::uint32_t next_id() const { return next_; }
    StorageCommandExecutor* executor() const { return executor_; }
    StorageReplyTarget* runner() const { return runner_; }

private:
    struct OwnerRecord {
        const void* owner;
    };

    StorageCommandExecutor* executor_;
    StorageReplyTarget* runner_;
    // id -> OwnerRecord (engine heap, owned).
    PointerMap pending_{true};
    std::uint32_t next_ = 0;
};
