#include "storage_command_port.h"

#include <cstring>
#include <new>

#include "engine_in_flight.h"
#include "engine_links.h"
#include "engine_trace.h"

bool storage_refused_object_delete(std::uint32_t message_id, const PayloadBuffer* payload) {
    bool carries = false;
    for (std::uint32_t i = 0; i < engine_links::kStorageObjectMessageCount; ++i) {
        carries = carries || engine_links::kStorageObjectMessages[i] == message_id;
    }
    auto* object = carries && payload ? static_cast<EngineObject*>(payload->as_pointer()) : nullptr;
    if (!object) return false;
    engine_debug_printf("STORAGE PORT : the object of refused message %u deleted\n", static_cast<unsigned>(message_id));
    delete object;
    return true;
}

// ---- StorageCommandPort ----

StorageCommandPort::StorageCommandPort(MessageSink* port) : RequestServer(port) {}

int StorageCommandPort::classify(std::uint32_t message_id, std::uint32_t, const PayloadBuffer* payload) {
    if (message_id == kCommandRequest) {
        if (payload && payload->as_pointer()) return kRequest;
        engine_debug_printf("STORAGE COMMAND PORT : request 16 of %u bytes without a command, refused\n",
                            static_cast<unsigned>(payload ? payload->length() : 0));
        return kKindEnd;
    }
    if (message_id == kServerInfoQuery || message_id == kStatusQuery) return kKindEnd;
    engine_debug_printf("STORAGE COMMAND PORT : message 0x%X refused\n", static_cast<unsigned>(message_id));
    storage_refused_object_delete(message_id, payload);
    return message_id == kCommandResponse ? kResponse : kKindEnd;
}

void StorageCommandPort::handle_request(std::uint8_t, const std::uint8_t* data, std::uint32_t length) {
    EngineObject* object = nullptr;
    if (length == sizeof object) std::memcpy(&object, data, sizeof object);
    auto* command = dynamic_cast<StorageCommand*>(object);
    if (!command) {
        // An object handed over, but no command: not run, and deleted, as
        // it is this port's now.
        engine_debug_printf("STORAGE COMMAND PORT : request 16 without a command, refused\n");
        delete object;
        std::uint8_t* error = request_error_payload_new(kCommandRequest);
        answer(kErrorResponse, error, error ? kErrorPayloadLength : 0, true);
        return;
    }
    if (!executor_ || executor_->execute(this, command) != 0) {
        if (!executor_) {
            engine_debug_printf("STORAGE COMMAND PORT : no executor, command deleted\n");
            delete command;
        }
        std::uint8_t* error = request_error_payload_new(kCommandRequest);
        answer(kErrorResponse, error, error ? kErrorPayloadLength : 0, true);
    }
}

void StorageCommandPort::deliver(StorageNotification* result) {
    // A result that cannot go back is deleted here, with what it carries:
    // the port took it over with the call.
    if (pending_count() == 0) {
        engine_debug_printf("STORAGE COMMAND PORT : result without a pending request, dropped\n");
        delete result;
        return;
    }
    auto* bytes = static_cast<std::uint8_t*>(engine_alloc(sizeof result));
    if (!bytes || !engine_in_flight::enter(result)) {
        // Answered all the same, so that the requests that follow keep
        // their answers.
        engine_debug_printf("STORAGE COMMAND PORT : no memory for the result, answered without it\n");
        engine_free(bytes);
        delete result;
        answer(kCommandResponse);
        return;
    }
    std::memcpy(bytes, &result, sizeof result);
    answer(kCommandResponse, bytes, sizeof result, true);
}

// ---- StorageCommandQueue ----

StorageCommandQueue::StorageCommandQueue(FolderStoreInterface* store) : store_(store) {}

StorageCommandQueue::~StorageCommandQueue() {
    while (!pending_.is_empty()) {
        auto* entry = static_cast<Entry*>(pending_.pop_front());
        delete entry->command;
        engine_free(entry);
    }
    StorageCommand* current = current_;
    current_ = nullptr;
    delete current;
    delete store_;
}

int StorageCommandQueue::execute(StorageReplyTarget* reply, StorageCommand* command) {
    if (!command) return 0;
    auto* entry = static_cast<Entry*>(engine_alloc(sizeof(Entry)));
    const std::uint32_t before = pending_.count();
    if (entry) *entry = {command, reply};
    if (!entry || pending_.push_back(entry) == before) {
        engine_debug_printf("STORAGE COMMAND QUEUE : no memory to queue a command, deleted\n");
        engine_free(entry);
        delete command;
        return 1;
    }
    start_next();
    return 0;
}

void StorageCommandQueue::start_next() {
    while (!current_ && !executing_) {
        auto* entry = static_cast<Entry*>(pending_.pop_front());
        if (!entry) return;
        current_ = entry->command;
        StorageReplyTarget* reply = entry->reply;
        engine_free(entry);
        executing_ = true;
        finished_ = false;
        current_->execute(store_, reply, this);
        executing_ = false;
        if (!finished_) return;
        // The store reported during execute: the command is done now.
        finish_current();
    }
}

void StorageCommandQueue::done() {
    if (!current_) return;
    if (executing_) {
        finished_ = true;
        return;
    }
    finish_current();
    start_next();
}

void StorageCommandQueue::finish_current() {
    StorageCommand* command = current_;
    current_ = nullptr;
    delete command;
}
