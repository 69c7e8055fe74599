// The abstract interfaces at the root of the engine's push and delivery
// classes. The message receiver interface is in engine_message.h.
#pragma once

#include <cstdint>

#include "engine_heap.h"

// Told when a request it made through a RequestTracker is answered:
// finished(source, kind, argument), with the tracker's owner as source and
// the requester value the request was made with as kind.
class PushSubscriptionBaseA {
public:
    virtual ~PushSubscriptionBaseA() = default;
    virtual void finished(void* source, std::uintptr_t kind, void* argument) = 0;
};

// Told of an indication: notified(source, message id).
class PushSubscriptionBaseB {
public:
    virtual ~PushSubscriptionBaseB() = default;
    virtual void notified(void* source, std::uint32_t message_id) = 0;
};

// A receiver of pushed content with its indication listeners.
class PushReceiverBase : public EngineObject {
public:
    virtual void remove_listener(PushSubscriptionBaseB* listener) = 0;
    // The object the receiver's listeners are told about.
    virtual void* source() = 0;
    virtual void add_listener(PushSubscriptionBaseB* listener) = 0;
};

class DeliveryPortBase;

// Takes the pieces of a delivered message: the piece's data, its length
// (p), the message's total length (q), the number of pieces (r) and the
// number of this piece (s).
class DeliveryEngineBase : public EngineObject {
public:
    virtual void deliver(DeliveryPortBase* port, const std::uint8_t* data, std::uint16_t p, std::uint32_t q,
                         std::uint16_t r, std::uint16_t s) = 0;
};

// The answers of a delivery port to the oldest request pending on it.
class DeliveryPortBase : public EngineObject {
public:
    virtual void no_operation() {}
    virtual void answer_a(std::uint32_t value) = 0;
    virtual void answer_b(std::uint32_t value) = 0;
    // The port frees the data (an engine heap block) it copies.
    virtual void answer_data(std::uint32_t value, std::uint32_t length, std::uint8_t* data) = 0;
    virtual void answer_value(std::uint32_t value) = 0;
    virtual void answer_block(std::uint32_t length, std::uint8_t* data) = 0;
    virtual void answer_c(std::uint32_t value) = 0;
};
