/*
 * Receives framework events through a table of handlers and passes them to the EngineServer held
 * in the object. Construct stores that server and registers the object; Finalize deletes the
 * server and undoes the registration. In between, the other handlers forward to the server, or
 * make no call on it when the pointer is null.
 */
#include "conn_layer_entity.h"

#include "cm_commgr.h"
#include "cm_timer.h"
#include "engine_server.h"
#include "engine_trace.h"

namespace {

ConnLayerEntity* Entity(void* obj) { return static_cast<ConnLayerEntity*>(obj); }

// a2: object number, a3: the EngineServer.
OocWord Construct(void* obj, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    ConnLayerEntity* self = Entity(obj);
    self->server = ooc_as<EngineServer>(a3);
    // Set before registering, so that Finalize finds this marker and skips unregistering if no
    // index was ever assigned.
    self->base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    // Only the low 16 bits count: 0x12345 would be registered as 0x2345.
    const auto number = static_cast<std::uint16_t>(a2);
    const auto resource = static_cast<std::uint8_t>(self->server ? self->server->resource() : 0);
    if (CM_ComMgr_Register(obj, number, resource) == 0) {
        engine_debug_printf("ConnLayerEntity: registration of object 0x%X refused\n", static_cast<unsigned>(number));
    }
    return 0;
}

// The server goes first: its dispatcher takes its subscription list back
// from the communication manager while this object is still registered.
OocWord Finalize(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    ConnLayerEntity* self = Entity(obj);
    EngineServer* server = self->server;
    // Cleared before the delete, so an event reaching this object while the server is being
    // destroyed finds null instead of a half-destroyed server.
    self->server = nullptr;
    delete server;
    if (self->base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(obj);
    return 0;
}

OocWord Start(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    if (EngineServer* server = Entity(obj)->server) server->start();
    return 0;
}

OocWord ActivationComplete(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    if (EngineServer* server = Entity(obj)->server) server->activated();
    return 0;
}

OocWord Deactivate(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    if (EngineServer* server = Entity(obj)->server) server->deactivate();
    return 0;
}

// a1: the sender's proxy, a2: the KMF payload, a3: the message key.
OocWord MessageIn(void* obj, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* payload = ooc_as<std::uint8_t>(a2);
    if (!payload) return 0;
    if (EngineServer* server = Entity(obj)->server) {
        server->message_in(payload);
    } else {
        // With no server to take the payload it is released here; after message_in() this handler
        // no longer touches it.
        CM_KMFMes_Free(payload);
    }
    return 0;
}

// a1: the framework timer handle.
OocWord TimerExpiry(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (EngineServer* server = Entity(obj)->server) server->timer_expired(static_cast<std::uint32_t>(a1));
    return 0;
}

const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, MessageIn},
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalize},
    {CL_ACTIVATION_COMPLETE, ActivationComplete},
    {CL_START, Start},
    {CL_DEACTIVATE, Deactivate},
    {CM_TIMER_EXPIRY, TimerExpiry},
    {0, nullptr},
};

}  // namespace

// The 7 counts the handlers in kEvents without the closing {0, nullptr}; change it together with
// the table.
const OocClass ConnLayerEntity_Class = {&ConnLayerEntity_Class, &ConnLayer_Class, kEvents, 7,
                                        sizeof(ConnLayerEntity), "ConnLayerEntity"};
