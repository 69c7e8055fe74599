#include "storage_event_client.h"

#include <cstring>

#include "engine_in_flight.h"
#include "engine_trace.h"
#include "observer_calls.h"

StorageEventClient::StorageEventClient(MessageSink* event_link, StorageTransactionSource* storage)
    : RequestClient(event_link), storage_(storage) {
    subscribe(kListingIndication, static_cast<StorageEvents*>(this));
}

int StorageEventClient::classify(std::uint32_t message_id, std::uint32_t, const PayloadBuffer*) {
    if (message_id == kEventRequest) return kRequest;
    if (message_id == kEventResponse) return kResponse;
    if (message_id >= 3 && message_id <= 8) return kIndication;
    return kKindEnd;
}

int StorageEventClient::receive(EngineMessage* message) {
    const std::uint32_t id = message ? message->message_id() : 0;
    if (id < 3 || id > 8 || subscriber_count(id) != 0) return RequestClient::receive(message);
    EngineObject* object = nullptr;
    if (message->payload_length() == sizeof object) std::memcpy(&object, message->payload_data(), sizeof object);
    engine_debug_printf("STORAGE EVENT CLIENT : indication %u without subscriber, dropped\n", unsigned(id));
    delete object;
    delete message;
    return 0;
}

void StorageEventClient::send_call(ObserverCall* call) {
    if (!call) {
        engine_debug_printf("STORAGE EVENT CLIENT : no memory for a call\n");
        return;
    }
    EngineObject* object = call;
    auto* bytes = static_cast<std::uint8_t*>(engine_alloc(sizeof object));
    if (!bytes || !engine_in_flight::enter(object)) {
        engine_debug_printf("STORAGE EVENT CLIENT : call not sent, deleted\n");
        engine_free(bytes);
        delete call;
        return;
    }
    std::memcpy(bytes, &object, sizeof object);
    send_request(nullptr, kEventRequest, bytes, sizeof object, true);
}

void StorageEventClient::subscribe_3(StorageObserver3* observer) { subscribe(3, observer); }
void StorageEventClient::subscribe_6(StorageObserver6* observer) { subscribe(6, observer); }
void StorageEventClient::subscribe_4(StorageObserver4* observer) { subscribe(4, observer); }
void StorageEventClient::subscribe_5(StorageObserver5* observer) { subscribe(5, observer); }

void StorageEventClient::request_a() { send_call(new RequestACall); }
void StorageEventClient::request_b() { send_call(new RequestBCall); }
void StorageEventClient::request_c() { send_call(new RequestCCall); }

void StorageEventClient::start_listing(StorageListingObserver* observer) {
    if (listing_counter_ != 0) return;
    listing_observer_ = observer;
    listing_counter_ = 2;
    send_call(new StartListingCall);
}

void StorageEventClient::continue_listing(StorageListingObserver* observer) {
    if (observer != listing_observer_ || listing_counter_ < 1) return;
    send_call(new ContinueListingCall);
}

void StorageEventClient::request_d(StorageRequestObserver* observer, OocWord value) {
    subscribe(kRequestIndication, observer);
    send_call(new RequestDCall(value));
}

void StorageEventClient::request_e(StorageRequestObserver* observer, ReferenceBinding* reference) {
    subscribe(kRequestIndication, observer);
    send_call(new RequestECall(reference));
}

void StorageEventClient::deliver_indication(void* const* subscribers, std::uint32_t count, std::uint8_t message_id,
                                            const std::uint8_t* data, std::uint32_t length) {
    EngineObject* object = nullptr;
    if (length == sizeof object) std::memcpy(&object, data, sizeof object);
    if (!object) {
        engine_debug_printf("STORAGE EVENT CLIENT : indication %u without a call\n", unsigned(message_id));
        return;
    }
    if (message_id == kListingIndication) {
        auto* call = observer_call_as<Indication8Call>(object);
        if (call && listing_counter_ > 0 && listing_observer_) {
            --listing_counter_;
            call->invoke(listing_observer_);
        }
        delete object;
        return;
    }
    if (count == 1) {
        run_call(object, subscribers[0], message_id);
    } else {
        engine_debug_printf("STORAGE EVENT CLIENT : indication %u for %u subscribers, dropped\n",
                            unsigned(message_id), unsigned(count));
    }
    delete object;
}

void StorageEventClient::run_call(EngineObject* object, void* subscriber, std::uint32_t message_id) {
    switch (message_id) {
        case 3:
            if (auto* call = observer_call_as<Indication3Call>(object)) {
                call->invoke(static_cast<StorageObserver3*>(subscriber), storage_);
                return;
            }
            break;
        case 4:
            if (auto* call = observer_call_as<Indication4Call>(object)) {
                call->invoke(static_cast<StorageObserver4*>(subscriber));
                return;
            }
            break;
        case 5:
            if (auto* call = observer_call_as<Indication5Call>(object)) {
                call->invoke(static_cast<StorageObserver5*>(subscriber));
                return;
            }
            break;
        case 6:
            if (auto* call = observer_call_as<Indication6Call>(object)) {
                call->invoke(static_cast<StorageObserver6*>(subscriber));
                return;
            }
            break;
        case kRequestIndication:
            if (auto* call = observer_call_as<Indication7Call>(object)) {
                auto* observer = static_cast<StorageRequestObserver*>(subscriber);
                call->invoke(observer, storage_);
                unsubscribe(kRequestIndication, observer);
                return;
            }
            break;
        default:
            break;
    }
    engine_debug_printf("STORAGE EVENT CLIENT : indication %u with a call of another kind, dropped\n",
                        unsigned(message_id));
}
