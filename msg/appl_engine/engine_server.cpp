/*
 * Ties a framework object to a dispatcher and to the starter that a build callback returns. The
 * constructor makes the object and the dispatcher and carries on when one is missing, so the later
 * methods test each pointer before use. start builds, activated tells the starter and then updates
 * the subscriptions, and deactivate deletes the starter, after which start can build again.
 */
#include "engine_server.h"

#include "cm_commgr.h"
#include "conn_layer_entity.h"
#include "engine_runner.h"
#include "engine_trace.h"
#include "task_dispatcher.h"

EngineServer::EngineServer(std::uint16_t object_number, C_TaskRunner* runner, EngineBuildCallback build,
                           std::uint32_t resource)
    : build_(build), resource_(resource), runner_(runner) {
    connection_ = ooc_new(&ConnLayerEntity_Class, nullptr, object_number, ooc_ptr(this));
    if (!connection_) {
        engine_debug_printf("EngineServer 0x%X: no framework object\n", static_cast<unsigned>(object_number));
        return;
    }
    // Read back from the object; it stays 0 when no object was made.
    object_number_ = static_cast<ConnLayerEntity*>(connection_)->base.object;
    dispatcher_ = new TaskDispatcher(connection_);
    if (!dispatcher_) engine_debug_printf("EngineServer 0x%X: no dispatcher\n", static_cast<unsigned>(object_number));
    engine_debug_printf("EngineServer 0x%X: created\n", static_cast<unsigned>(object_number_));
}

EngineServer::~EngineServer() {
    // The starter goes while the dispatcher still exists, because its engine objects take their
    // links out of the dispatcher as they go.
    delete starter_;
    starter_ = nullptr;
    delete dispatcher_;
    dispatcher_ = nullptr;
    // The framework object outlives its server only while it finalises.
    if (connection_) static_cast<ConnLayerEntity*>(connection_)->server = nullptr;
    EngineGlobals& g = engine_globals();
    for (EngineServer** kept : {&g.storage_server, &g.transport_server, &g.delivery_server, &g.ui_server}) {
        if (*kept == this) *kept = nullptr;
    }
}

void EngineServer::start() {
    // A repeated start keeps the present starter; a build that returned null is tried again.
    if (starter_ || !build_) return;
    starter_ = build_();
    engine_debug_printf("EngineServer 0x%X: started%s\n", static_cast<unsigned>(object_number_),
                        starter_ ? "" : ", built nothing");
}

void EngineServer::activated() {
    if (starter_) starter_->activated();
    if (dispatcher_) dispatcher_->update_subscriptions();
    engine_debug_printf("EngineServer 0x%X: activated\n", static_cast<unsigned>(object_number_));
}

void EngineServer::deactivate() {
    // The member is cleared before the delete, so code reached from the starter's destructor finds
    // no starter.
    EngineStarter* starter = starter_;
    starter_ = nullptr;
    delete starter;
    engine_debug_printf("EngineServer 0x%X: deactivated\n", static_cast<unsigned>(object_number_));
}

void EngineServer::message_in(std::uint8_t* payload) {
    if (dispatcher_) {
        dispatcher_->dispatch(payload);
    } else {
        CM_KMFMes_Free(payload);
    }
}

void EngineServer::timer_expired(std::uint32_t handle) {
    if (dispatcher_) dispatcher_->timer_expired(handle);
}
