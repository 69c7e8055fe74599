// An engine server: the engine side of a ConnLayerEntity framework object.
// It makes the framework object and the task's TaskDispatcher, runs the
// server's build callback when the framework starts the server, keeps the
// EngineStarter the build returns, and passes messages and timer expiries
// to the dispatcher.
#pragma once

#include <cstdint>

#include "engine_heap.h"

class C_TaskRunner;
class TaskDispatcher;

// What a server's build returns: it owns the engine objects the build made
// and is deleted when the server is deactivated.
class EngineStarter : public EngineObject {
public:
    // The server's activation is complete.
    virtual void activated() = 0;
};

// A server's build: the starter of the engine objects made, or null when
// nothing could be made.
using EngineBuildCallback = EngineStarter* (*)();

class EngineServer : public EngineObject {
public:
    // Makes the ConnLayerEntity (registered under the object number, and
    // under the resource when it is not 0) and the TaskDispatcher over it.
    // Either may be missing when there is no memory: the server then serves
    // nothing.
    EngineServer(std::uint16_t object_number, C_TaskRunner* runner, EngineBuildCallback build, std::uint32_t resource);
    // Deletes the dispatcher, and a starter that deactivation has not
    // deleted; leaves the framework object to the framework.
    ~EngineServer() override;

    // The framework's start: the build callback's starter is kept.
    void start();
    // Activation complete: the starter told, then the task's subscriptions
    // installed.
    void activated();
    // The starter deleted, and with it the engine objects it owns (the
    // links leave the dispatcher as they go).
    void deactivate();
    // A KMF payload to the dispatcher (freed without one).
    void message_in(std::uint8_t* payload);
    void timer_expired(std::uint32_t handle);

    std::uint32_t object_number() const { return object_number_; }
    TaskDispatcher* dispatcher() const { return dispatcher_; }
    std::uint32_t resource() const { return resource_; }
    C_TaskRunner* task_runner() const { return runner_; }
    void* connection_object() const { return connection_; }
    EngineStarter* starter() const { return starter_; }

private:
    std::uint32_t object_number_ = 0;
    EngineStarter* starter_ = nullptr;
    void* connection_ = nullptr;
    EngineBuildCallback build_;
    TaskDispatcher* dispatcher_ = nullptr;
    std::uint32_t resource_;
    C_TaskRunner* runner_;
};
