// What the SMS store's classes share with the SMS memory server: the
// server's state (the phone state and whether the SIM memory has loaded) and
// its indications to the subscribers of resource 0x14.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sms_store_records.h"

// The server's state; zero until the server starts.
SmsMemoryServerState* sms_memory_state();

// The server object the indications go out for (CM_ComMgr_SendInd); set by
// the server when it starts, null before.
void sms_memory_server_object_set(void* server);
void* sms_memory_server_object();

// Sends the subscribers the 4-byte indication {0, id, 0, 0}. Without a
// server object (the storage classes on their own) the indication goes to
// the sink of sms_memory_ind_sink_set only, if any.
void sms_memory_ind_send(std::uint8_t id);

// Sends the subscribers an indication of `length` bytes (at least 2: its
// byte 1 the id), as sms_memory_ind_send does.
void sms_memory_ind_send_bytes(const std::uint8_t* bytes, std::size_t length);

// Every indication, before it is sent: for the storage classes' tests, which
// run without the server.
using SmsMemoryIndSink = void (*)(std::uint8_t id);
void sms_memory_ind_sink_set(SmsMemoryIndSink sink);

// The same with the indication's bytes.
using SmsMemoryIndBytesSink = void (*)(const std::uint8_t* bytes, std::size_t length);
void sms_memory_ind_bytes_sink_set(SmsMemoryIndBytesSink sink);
