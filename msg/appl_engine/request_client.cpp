#include "request_client.h"

#include "engine_trace.h"
#include "request_server.h"

namespace {

void* as_value(PointerList* list) { return static_cast<EngineObject*>(list); }
PointerList* as_list(void* value) { return static_cast<PointerList*>(static_cast<EngineObject*>(value)); }

}  // namespace

RequestClient::RequestClient(MessageSink* sink, std::uint32_t lowest, std::uint32_t highest)
    : subscribers_(true, &virtual_item_deleter),
      pending_(false),
      sink_(sink),
      lowest_(lowest),
      highest_(highest),
      next_(lowest) {
    if (sink_) sink_->attach(this);
}

RequestClient::~RequestClient() { delete sink_; }

std::uint32_t RequestClient::send_request(void* requester, std::uint8_t message_id, std::uint8_t* data,
                                          std::uint32_t length, bool owns_data) {
    const std::uint32_t transaction_id = next_;
    // Compared before the step so that a range ending at 0xFFFFFFFF wraps
    // as well.
    next_ = next_ >= highest_ ? lowest_ : next_ + 1;
    pending_.erase(transaction_id);
    if (pending_.insert(transaction_id, requester) != PointerMap::kDone) {
        engine_debug_printf("ENGINE REQUEST : no memory to keep request %u pending, its response will be dropped\n",
                            static_cast<unsigned>(transaction_id));
    }
    request_message_send(sink_, length, data, owns_data, message_id, transaction_id);
    return transaction_id;
}

std::uint32_t RequestClient::send_request(void* requester, std::uint8_t message_id) {
    return send_request(requester, message_id, nullptr, 0, false);
}

PointerList* RequestClient::subscribers_of(std::uint32_t message_id) {
    void* value = subscribers_.find(message_id);
    return value ? as_list(value) : nullptr;
}

void RequestClient::subscribe(std::uint32_t message_id, void* subscriber) {
    PointerList* list = subscribers_of(message_id);
    if (!list) {
        list = new PointerList();
        if (!list || subscribers_.insert(message_id, as_value(list)) != PointerMap::kDone) {
            engine_debug_printf("ENGINE REQUEST : no memory to subscribe to 0x%X\n",
                                static_cast<unsigned>(message_id));
            delete list;
            return;
        }
    }
    list->add_unique(subscriber);
}

void RequestClient::unsubscribe(std::uint32_t message_id, void* subscriber) {
    if (PointerList* list = subscribers_of(message_id)) list->remove_item(subscriber);
}

std::uint32_t RequestClient::subscriber_count(std::uint32_t message_id) {
    PointerList* list = subscribers_of(message_id);
    return list ? list->count() : 0;
}

void** RequestClient::subscribers_copy(std::uint32_t message_id, std::uint32_t& count) {
    count = 0;
    PointerList* list = subscribers_of(message_id);
    if (!list || list->is_empty()) return nullptr;
    const std::uint32_t total = list->count();
    auto* array = static_cast<void**>(engine_alloc((total + 1) * sizeof(void*)));
    if (!array) {
        engine_debug_printf("ENGINE REQUEST : no memory for the subscribers of 0x%X\n",
                            static_cast<unsigned>(message_id));
        return nullptr;
    }
    std::uint32_t n = 0;
    for (list->reset_cursor(); !list->at_end() && n < total; list->advance()) array[n++] = list->current();
    array[n] = nullptr;
    count = n;
    return array;
}

void RequestClient::deliver_to_subscribers(std::uint32_t message_id, const EngineMessage& message) {
    PointerList* list = subscribers_of(message_id);
    if (!list || list->is_empty()) return;
    std::uint32_t n = 0;
    void** array = subscribers_copy(message_id, n);
    if (!array) {
        engine_debug_printf("ENGINE REQUEST : no memory to deliver indication 0x%X, dropped\n",
                            static_cast<unsigned>(message_id));
        return;
    }
    deliver_indication(array, n, static_cast<std::uint8_t>(message_id), message.payload_data(),
                       message.payload_length());
    engine_free(array);
}

int RequestClient::receive(EngineMessage* message) {
    if (!message) return 0;
    const std::uint32_t id = message->message_id();
    const std::uint32_t transaction_id = message->transaction_id();
    const int kind = classify(id, transaction_id, message->payload());
    if (kind == kResponse) {
        if (pending_.contains(transaction_id)) {
            void* requester = pending_.find(transaction_id, true);
            deliver_response(requester, static_cast<std::uint8_t>(id), message->payload_data(),
                             message->payload_length(), transaction_id);
        } else {
            engine_debug_printf("ENGINE REQUEST : response 0x%X to transaction %u nobody waits for, dropped\n",
                                static_cast<unsigned>(id), static_cast<unsigned>(transaction_id));
        }
    } else if (kind == kIndication) {
        deliver_to_subscribers(id, *message);
    } else if (id != kErrorResponse && id != kCommonResponse) {
        request_message_send(sink_, kErrorPayloadLength, request_error_payload_new(id), true,
                             kErrorResponse, transaction_id);
    }
    delete message;
    return 0;
}
