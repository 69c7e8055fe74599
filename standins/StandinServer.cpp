/*
 * Registers server objects with the communication manager and routes a StandinServer's incoming
 * messages to its one handler, whose result decides who frees the payload. Construction does the
 * registering, so the object number and resource travel through ooc_new to Construct. The
 * standin_conn pair does the same for servers with a class of their own, setting the first state
 * by hand and marking them ready.
 */
#include "StandinServer.h"

namespace {

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&StandinServer_Class, o, id, a1, a2, a3);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), static_cast<std::uint8_t>(a3));
    return ooc_ptr(o);
}

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* self = static_cast<StandinServer*>(o);
    auto* payload = ooc_as<std::uint8_t>(a2);
    // Non-zero means the handler has taken the payload, and freeing it here as well would free it
    // twice.
    if (!self->handler || !self->handler(self, ooc_as<void>(a1), payload, static_cast<std::uint16_t>(a3))) {
        CM_KMFMes_Free(payload);
    }
    return 0;
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct}, {CL_MESSAGE_IN, MessageIn}, {0, nullptr}};

}  // namespace

const OocClass StandinServer_Class = {&StandinServer_Class, &ConnLayer_Class, kEvents, 2, sizeof(StandinServer),
                                      "StandinServer"};

void standin_server_create(StandinServer* memory, std::uint16_t number, std::uint8_t resource,
                           std::uint16_t (*handler)(StandinServer*, void*, std::uint8_t*, std::uint16_t)) {
    ooc_new(&StandinServer_Class, memory, number, resource);
    memory->handler = handler;
}

void standin_server_answer(StandinServer* self, void* sender, std::uint8_t* answer) {
    if (!answer) return;
    if (sender)
        ConnLayer_SendResponse(sender, self, answer);
    else
        CM_KMFMes_Free(answer);
}

void* standin_conn_start(ConnLayer* server, const OocClass* cls, std::uint16_t object, std::uint8_t resource) {
    *server = ConnLayer{cls, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    if (CM_ComMgr_Register(server, object, resource) == 0) return nullptr;
    CM_ComMgr_SetReady(server);
    return server;
}

void standin_conn_stop(ConnLayer* server) {
    // An index still at its start value counts as not registered.
    if (server->app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(server);
}
