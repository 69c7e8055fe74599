// The engine side of a task's framework object: the object number the
// messages of its channels go out with, and the channels that hear its
// resources (entered in the task dispatcher's table by resource). Its
// channels go before it.
#pragma once

#include <cstdint>

#include "engine_message.h"

class TaskDispatcher;

class EngineEntity : public EngineObject {
public:
    // sender_object: the low 8 bits of the framework object's number;
    // dispatcher: where channels are registered (null: nowhere).
    EngineEntity(std::uint8_t sender_object, TaskDispatcher* dispatcher)
        : sender_object_(sender_object), dispatcher_(dispatcher) {}
    // The number is the dispatcher's connection object's (0 without one).
    explicit EngineEntity(TaskDispatcher* dispatcher);

    std::uint8_t sender_object() const { return sender_object_; }
    TaskDispatcher* dispatcher() const { return dispatcher_; }
    // The framework object the entity's messages go out from, or null.
    void* connection() const;

    // What arrives for the resource goes to the channel; a resource that
    // has a channel already keeps it.
    void register_channel(ChannelBase* channel, std::uint8_t resource);
    // Nothing goes to the channel afterwards (a channel being destroyed).
    void unregister_channel(ChannelBase* channel);

private:
    std::uint8_t sender_object_;
    TaskDispatcher* dispatcher_;
};
