// The storage engine's command side. Commands from other tasks arrive as
// request 16 on the command key 0xFF0F of the storage router: the request
// carries the command's address (the object is in flight, see
// engine_in_flight.h). StorageCommandPort hands each command to the
// command queue with itself as the reply target and answers the request
// with response 17, which carries the result's address, once the command
// has delivered it. The responses go out in the order of the requests.
// Objects travel as the address of their EngineObject part; one that is no
// command is refused and deleted.
//
// StorageCommandQueue runs the commands one at a time against the folder
// store, in the order they came: the next starts when the store reports the
// end of the current one's operation through the completion hook.
#pragma once

#include <cstdint>

#include "pointer_list.h"
#include "request_server.h"
#include "storage_commands.h"

class StorageCommandPort final : public RequestServer, public StorageReplyTarget {
public:
    static constexpr std::uint32_t kCommandRequest = 16;
    static constexpr std::uint32_t kCommandResponse = 17;

    // On the command key's port, which it takes over; no executor yet.
    explicit StorageCommandPort(MessageSink* port);

    // Answers the oldest pending request with response 17 carrying the
    // result's address (entered in flight); with no request pending the
    // result is logged and dropped.
    void deliver(StorageNotification* result) override;
    void set_executor(StorageCommandExecutor* executor) { executor_ = executor; }
    StorageCommandExecutor* executor() const { return executor_; }

protected:
    // 16 with exactly one non-null address: a request. Anything else (a 16
    // of another length, 17) is logged and refused with the error
    // response; the object a refused object message carried is deleted.
    int classify(std::uint32_t message_id, std::uint32_t transaction_id, const PayloadBuffer* payload) override;
    // The command handed to the executor; without one (or when it refuses)
    // the command is deleted and the request answered with the error
    // response.
    void handle_request(std::uint8_t message_id, const std::uint8_t* data, std::uint32_t length) override;

private:
    StorageCommandExecutor* executor_ = nullptr;
};

class StorageCommandQueue final : public StorageCommandExecutor, public StorageCompletionHook {
public:
    // Takes the store over.
    explicit StorageCommandQueue(FolderStoreInterface* store);
    // Deletes the command that runs, the commands still waiting (never run)
    // and the store.
    ~StorageCommandQueue() override;

    // Appends the command and starts the next one when idle.
    int execute(StorageReplyTarget* reply, StorageCommand* command) override;
    // The current command's store operation has ended: the command is
    // deleted and the next started. Idle, nothing happens.
    void done() override;

    bool busy() const { return current_ != nullptr; }
    std::uint32_t waiting() const { return pending_.count(); }
    FolderStoreInterface* store() const { return store_; }

private:
    struct Entry {
        StorageCommand* command;
        StorageReplyTarget* reply;
    };
    void start_next();
    void finish_current();

    FolderStoreInterface* store_;
    StorageCommand* current_ = nullptr;
    // Entries (engine heap blocks), oldest first.
    PointerList pending_;
    // The current command's execute is on the stack: a done() meanwhile
    // only marks it finished, so that the command is not deleted under its
    // own execute and the commands that follow do not run inside it.
    bool executing_ = false;
    bool finished_ = false;
};
