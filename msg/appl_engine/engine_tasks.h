// The message engine's tasks and servers: the task runner of MESSAGING_TASK
// (and the UI task's runner instance, whose loop never runs), the four
// engine servers' create functions and build callbacks, the start-table
// entries that name them and the engine globals.
//
//   0x4B  MESSAGING_TASK  resource 0x66  the delivery channel
//   0xD6  MESSAGING_TASK                 the transport engine
//   0xD7  MESSAGING_TASK                 the storage engine
//   0xD8  UI task                        the UI side's engine
//
// The builds of 0x4B, 0xD6 and 0xD7 read the terminal control's target
// state: 1 is the normal mode; in any other (the reduced mode) 0xD6 and
// 0xD7 serve nothing (each with an IdleEngineStarter of its own) and 0x4B
// runs over a minimal storage engine of its own. A build whose allocation
// fails leaves the member empty; the server then serves nothing.
#pragma once

#include <cstdint>

#include "cm_commgr.h"
#include "cm_timer.h"

class EngineServer;
class EngineStarter;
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

// Written only by the create functions and builds below (and cleared by
// what they point to when it goes).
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

// Create functions of the start tables: an EngineServer for the object
// number, kept in its global.
void engine_delivery_server_create(std::uint16_t object);
void engine_transport_server_create(std::uint16_t object);
void engine_storage_server_create(std::uint16_t object);
void engine_ui_server_create(std::uint16_t object);

// The builds the servers run on start.
EngineStarter* engine_delivery_build();
EngineStarter* engine_transport_build();
EngineStarter* engine_storage_build();
EngineStarter* engine_ui_build();

// MESSAGING_TASK's start table: 0x4B, 0xD6, 0xD7 in this order, ended by an
// entry without create function.
extern const CM_StartEntry kEngineMessagingStart[4];
// The UI task's entry of 0xD8.
constexpr CM_StartEntry engine_ui_start_entry() { return {ENGINE_UI_SERVER_OBJECT, 0, engine_ui_server_create}; }
