// The message engine's task runners and globals: the task runner of
// MESSAGING_TASK (and the UI task's runner instance, whose loop never
// runs), the object numbers of the four engine servers and the engine
// globals the servers' create functions and builds write (the builds and
// start tables themselves are in the start-up library, engine_tasks.h).
//
//   0x4B  MESSAGING_TASK  resource 0x66  the delivery engine
//   0xD6  MESSAGING_TASK                 the transport engine
//   0xD7  MESSAGING_TASK                 the storage engine
//   0xD8  UI task                        the UI side's engine
#pragma once

#include <cstdint>

#include "cm_commgr.h"
#include "cm_timer.h"

class EngineServer;
class IdleEngineStarter;
class StorageEngineContext;
class TransportEngineContext;

constexpr std::uint16_t ENGINE_DELIVERY_SERVER_OBJECT = 0x4B;
constexpr std::uint16_t ENGINE_TRANSPORT_SERVER_OBJECT = 0xD6;
constexpr std::uint16_t ENGINE_STORAGE_SERVER_OBJECT = 0xD7;
constexpr std::uint16_t ENGINE_UI_SERVER_OBJECT = 0xD8;
constexpr std::uint8_t ENGINE_DELIVERY_RESOURCE = 0x66;
// The target state of the normal mode.
constexpr std::uint8_t ENGINE_NORMAL_TARGET_STATE = 1;

// A framework task's loop as a task object.
class C_TaskRunner {
public:
    C_TaskRunner();
    virtual ~C_TaskRunner();
    C_TaskRunner(const C_TaskRunner&) = delete;
    C_TaskRunner& operator=(const C_TaskRunner&) = delete;

    // The task's framework timer lists over the OS timers, the task bound to
    // its communication manager instance with the trace callback (flags
    // 0x7F; none when null), then forever: the words 192 to 355 to the
    // framework timers (OS timer = word - 192), simple event blocks (first
    // byte 1) released, other messages dispatched; after each the local
    // queue drained and the subscriptions updated.
    [[noreturn]] void Run(const CM_ComMgrInstance* instance, const CM_TimerPair* timers, unsigned count,
                          CM_TraceCallback trace);
};

class MessagingTaskRunner final : public C_TaskRunner {
public:
    MessagingTaskRunner() = default;
    ~MessagingTaskRunner() override;
};

class UiTaskRunner final : public C_TaskRunner {
public:
    UiTaskRunner() = default;
    ~UiTaskRunner() override;
};

// MESSAGING_TASK's runner, and the one the UI side's server is given.
C_TaskRunner* messaging_task_object_get();
C_TaskRunner* ui_task_object_get();

// Written only by the create functions and builds (and cleared by what
// they point to when it goes).
struct EngineGlobals {
    StorageEngineContext* storage_context;  // of 0xD7, or 0x4B's minimal one
    EngineServer* storage_server;           // 0xD7
    IdleEngineStarter* reduced_starter;     // 0xD6's in the reduced mode
    TransportEngineContext* transport_context;
    EngineServer* transport_server;  // 0xD6
    EngineServer* delivery_server;   // 0x4B
    EngineServer* ui_server;         // 0xD8
};
EngineGlobals& engine_globals();
