// What the storage commands and the objects that run them share: the store
// the commands run against, the reply target their results go to, the
// completion hook the store calls at the end of each operation, and the
// executor that takes commands (the command queue in the storage engine's
// task, the command client in the others).
#pragma once

#include <cstdint>

#include "engine_heap.h"
// The message folder store's interface (FolderStoreInterface); owned by the
// command queue, deleted through it.
#include "message_folder_store.h"

// A command's result: made in the storage engine's task when the store
// operation has reported, run in the requesting task by its notification
// runner, which deletes it afterwards. Running it hands the result to the
// command's owner (or only ends the transaction when the owner is gone).
class StorageNotification : public EngineObject {
public:
    virtual void run() = 0;
};

// The object a command's result, a notification object, is handed to (the
// command port, which answers with it, or a task's notification runner).
class StorageReplyTarget {
public:
    virtual ~StorageReplyTarget() = default;
    virtual void deliver(StorageNotification* result) = 0;
};

// Called by the store at the end of each of its operations.
class StorageCompletionHook {
public:
    virtual ~StorageCompletionHook() = default;
    virtual void done() = 0;
};

// A storage command: made in the requesting task, run in the storage
// engine's task, deleted by the command queue once the store operation it
// started has completed. execute runs one store operation, giving it the
// hook, and delivers the result to the reply target.
class StorageCommand : public EngineObject {
public:
    virtual void execute(FolderStoreInterface* store, StorageReplyTarget* reply, StorageCompletionHook* hook) = 0;
};

// Takes commands over: the result of each goes to its reply target.
// Returns 0 when the command was taken; any other value when it could not
// be (the command is then deleted).
class StorageCommandExecutor : public EngineObject {
public:
    virtual int execute(StorageReplyTarget* reply, StorageCommand* command) = 0;
};

class PayloadBuffer;

// A message of the storage router that carries an object (see
// engine_links.h) but is refused by the port it reached: the object, taken
// over with the message, is deleted, and true returned. False, nothing
// deleted, for a message of another id or without one object address.
bool storage_refused_object_delete(std::uint32_t message_id, const PayloadBuffer* payload);
