// A server object of a service not built yet: it registers under its object
// number and resource, completes its start at once and answers no message.
#pragma once

#include <cstdint>

#include "cm_commgr.h"

struct StandinServer {
    ConnLayer cl;
    std::uint16_t (*handler)(StandinServer* self, void* sender, std::uint8_t* payload, std::uint16_t key);
};

extern const OocClass StandinServer_Class;

// Creates the server in `memory`; `handler` (may be null) sees each message
// and frees it unless it returns non-zero.
void standin_server_create(StandinServer* memory, std::uint16_t number, std::uint8_t resource,
                           std::uint16_t (*handler)(StandinServer*, void*, std::uint8_t*, std::uint16_t));
// Sends `answer` (null: nothing) to `sender`, or frees it when there is no
// sender to answer.
void standin_server_answer(StandinServer* self, void* sender, std::uint8_t* answer);

// For a stand-in with a class of its own: puts `server` in its first state
// as an object of `cls`, registers it under `object` and `resource` and
// marks it ready. `server`, or null when it could not register.
void* standin_conn_start(ConnLayer* server, const OocClass* cls, std::uint16_t object, std::uint8_t resource);
// Unregisters a server started so, when it registered.
void standin_conn_stop(ConnLayer* server);
