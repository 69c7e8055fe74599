// The command executor of the tasks other than the storage engine's: each
// command goes to the storage engine as request 16 on the command link,
// carrying the command's address (in flight, see engine_in_flight.h); the
// storage engine answers with response 17 carrying the address of the
// command's result, a notification object, which the client hands to the
// requester (the task's notification runner).
#pragma once

#include <cstdint>

#include "request_client.h"
#include "storage_commands.h"

class StorageCommandClient final : public StorageCommandExecutor {
public:
    static constexpr std::uint32_t kCommandRequest = 16;
    static constexpr std::uint32_t kCommandResponse = 17;

    // A client session on the command link, which it takes over.
    explicit StorageCommandClient(MessageSink* command_link);
    ~StorageCommandClient() override;

    // Sends the command: 0 when it went out; 1 when it could not (the
    // command is deleted). The requester gets the result.
    int execute(StorageReplyTarget* requester, StorageCommand* command) override;

    RequestClient* session() const;

private:
    class Session;
    Session* session_;
};
