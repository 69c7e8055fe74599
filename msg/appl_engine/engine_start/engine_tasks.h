// The message engine's start-up: the four engine servers' create
// functions and build callbacks and the start-table entries that name them
// (the task runners, object numbers and engine globals: engine_runner.h).
//
// The builds of 0x4B, 0xD6 and 0xD7 read the terminal control's target
// state: 1 is the normal mode; in any other (the reduced mode) 0xD6 and
// 0xD7 serve nothing (each with an IdleEngineStarter of its own) and 0x4B
// runs over a minimal storage engine of its own. A build whose allocation
// fails leaves the member empty; the server then serves nothing.
#pragma once

#include <cstdint>

#include "cm_commgr.h"
#include "engine_runner.h"

class EngineStarter;
struct DeliveryStorageLookup;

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

// Whether the storage engine hands the messages of request D to the MMS
// engine to send (so by default); tests that answer the requests
// themselves turn it off before the engine starts.
void engine_new_message_sends_set(bool on);

// The storage engine as the delivery engine finds it: the message storage
// and view bundle of the engine globals' storage context, when there is one.
const DeliveryStorageLookup& engine_delivery_storage_lookup();

// MESSAGING_TASK's start table: 0x4B, 0xD6, 0xD7 in this order, ended by an
// entry without create function.
extern const CM_StartEntry kEngineMessagingStart[4];
// The UI task's entry of 0xD8.
constexpr CM_StartEntry engine_ui_start_entry() { return {ENGINE_UI_SERVER_OBJECT, 0, engine_ui_server_create}; }
