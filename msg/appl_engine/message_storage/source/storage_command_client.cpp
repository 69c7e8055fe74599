#include "storage_command_client.h"

#include <cstring>

#include "engine_in_flight.h"
#include "engine_trace.h"

class StorageCommandClient::Session final : public RequestClient {
public:
    using RequestClient::RequestClient;

protected:
    int classify(std::uint32_t message_id, std::uint32_t, const PayloadBuffer*) override {
        if (message_id == kCommandRequest) return kRequest;
        if (message_id == kCommandResponse) return kResponse;
        return kKindEnd;
    }
    void deliver_indication(void* const*, std::uint32_t, std::uint8_t, const std::uint8_t*, std::uint32_t) override {}
    void deliver_response(void* requester, std::uint8_t message_id, const std::uint8_t* data, std::uint32_t length,
                          std::uint32_t) override {
        if (message_id != kCommandResponse) return;
        EngineObject* object = nullptr;
        if (length == sizeof object) std::memcpy(&object, data, sizeof object);
        if (!object) {
            engine_debug_printf("STORAGE COMMAND CLIENT : response 17 without a result\n");
            return;
        }
        auto* result = dynamic_cast<StorageNotification*>(object);
        auto* target = static_cast<StorageReplyTarget*>(requester);
        if (!result || !target) {
            engine_debug_printf("STORAGE COMMAND CLIENT : response 17 without a result for a requester, deleted\n");
            delete object;
            return;
        }
        target->deliver(result);
    }
};

StorageCommandClient::StorageCommandClient(MessageSink* command_link) : session_(new Session(command_link)) {}

StorageCommandClient::~StorageCommandClient() { delete session_; }

RequestClient* StorageCommandClient::session() const { return session_; }

int StorageCommandClient::execute(StorageReplyTarget* requester, StorageCommand* command) {
    if (!command) return 1;
    EngineObject* object = command;
    auto* bytes = static_cast<std::uint8_t*>(engine_alloc(sizeof object));
    if (!session_ || !bytes || !engine_in_flight::enter(object)) {
        engine_debug_printf("STORAGE COMMAND CLIENT : command not sent, deleted\n");
        engine_free(bytes);
        delete command;
        return 1;
    }
    std::memcpy(bytes, &object, sizeof object);
    session_->send_request(requester, kCommandRequest, bytes, sizeof object, true);
    return 0;
}
