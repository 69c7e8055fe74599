#include "storage_event_port.h"

#include <cstring>

#include "engine_in_flight.h"
#include "engine_trace.h"
#include "storage_commands.h"

StorageEventPort::StorageEventPort(MessageSink* port) : RequestServer(port) {}

void StorageEventPort::attach(StorageEvents* source, StorageTransactionSource* storage) {
    source_ = source;
    storage_ = storage;
    if (!source_) return;
    source_->subscribe_3(&observer3_);
    source_->subscribe_4(&observer4_);
    source_->subscribe_5(&observer5_);
    source_->subscribe_6(&observer6_);
}

int StorageEventPort::send_call(ObserverCall* call) {
    if (!call) {
        engine_debug_printf("STORAGE EVENT PORT : no memory for an observer call, no indication\n");
        return 0;
    }
    const std::uint32_t id = call->message_id();
    if (!send_object(sink(), id, 0, call)) {
        engine_debug_printf("STORAGE EVENT PORT : indication %u not sent, call deleted\n", static_cast<unsigned>(id));
        delete call;
        return 0;
    }
    return 1;
}

// ---- The observers ----

int StorageEventPort::event1(ReferenceBinding* reference, OocWord b) {
    return send_call(new Indication7Event1(reference, b));
}
int StorageEventPort::event2() { return send_call(new Indication7Event2); }
int StorageEventPort::event3(OocWord a, OocWord b) { return send_call(new Indication7Event3(a, b)); }
int StorageEventPort::event4(OocWord a) { return send_call(new Indication7Event4(a)); }
int StorageEventPort::event1(OocWord a) { return send_call(new Indication8Event1(a)); }

int StorageEventPort::Observer3::event1() { return port_.send_call(new Indication3Event1); }
int StorageEventPort::Observer3::event2(ReferenceBinding* reference) {
    return port_.send_call(new Indication3Event2(reference));
}
int StorageEventPort::Observer3::event3(OocWord a, OocWord b) {
    return port_.send_call(new Indication3Event3(a, b));
}
int StorageEventPort::Observer4::event1() { return port_.send_call(new Indication4Event1); }
int StorageEventPort::Observer4::event2() { return port_.send_call(new Indication4Event2); }
int StorageEventPort::Observer5::event1() { return port_.send_call(new Indication5Event1); }
int StorageEventPort::Observer6::event1() { return port_.send_call(new Indication6Event1); }
int StorageEventPort::Observer6::event2() { return port_.send_call(new Indication6Event2); }

// ---- Request 1 ----

int StorageEventPort::classify(std::uint32_t message_id, std::uint32_t, const PayloadBuffer* payload) {
    if (message_id == kEventsRequest) {
        if (payload && payload->as_pointer()) return kRequest;
        engine_debug_printf("STORAGE EVENT PORT : request 1 of %u bytes without a call, refused\n",
                            static_cast<unsigned>(payload ? payload->length() : 0));
        return kKindEnd;
    }
    if (message_id == kServerInfoQuery || message_id == kStatusQuery) return kKindEnd;
    engine_debug_printf("STORAGE EVENT PORT : message 0x%X refused\n", static_cast<unsigned>(message_id));
    storage_refused_object_delete(message_id, payload);
    if (message_id == kEventsResponse) return kResponse;
    return message_id >= 3 && message_id <= 8 ? kIndication : kKindEnd;
}

void StorageEventPort::handle_request(std::uint8_t, const std::uint8_t* data, std::uint32_t length) {
    EngineObject* object = nullptr;
    if (length == sizeof object) std::memcpy(&object, data, sizeof object);
    StorageEventsCall* call = observer_call_as<StorageEventsCall>(object);
    if (!call) {
        // An object handed over, but no call of request 1: not run, and
        // deleted, as it is this port's now.
        engine_debug_printf("STORAGE EVENT PORT : request 1 without a call of its kind, refused\n");
        delete object;
        std::uint8_t* error = request_error_payload_new(kEventsRequest);
        answer(kErrorResponse, error, error ? kErrorPayloadLength : 0, true);
        return;
    }
    if (!source_) engine_debug_printf("STORAGE EVENT PORT : request 1 before attach\n");
    call->invoke(source_, this, storage_);
    answer(kEventsResponse);
    delete call;
}
