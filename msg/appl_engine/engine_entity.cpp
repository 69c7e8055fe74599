/*
 * Forwards channel registration to the dispatcher and copies the sender's object number from the
 * dispatcher's connection object once, at construction; with a null dispatcher the number stays 0
 * and registration does nothing.
 */
#include "engine_entity.h"

#include "cm_connlayer.h"
#include "task_dispatcher.h"

EngineEntity::EngineEntity(TaskDispatcher* dispatcher) : sender_object_(0), dispatcher_(dispatcher) {
    if (const auto* connection = static_cast<const ConnLayer*>(this->connection())) {
        // Only the low 8 bits are kept, so 0x1D7 would be stored as 0xD7.
        sender_object_ = static_cast<std::uint8_t>(connection->object);
    }
}

void* EngineEntity::connection() const { return dispatcher_ ? dispatcher_->connection_object() : nullptr; }

void EngineEntity::register_channel(ChannelBase* channel, std::uint8_t resource) {
    if (dispatcher_) dispatcher_->register_link(channel, resource);
}

void EngineEntity::unregister_channel(ChannelBase* channel) {
    if (dispatcher_) dispatcher_->unregister_link(channel);
}
