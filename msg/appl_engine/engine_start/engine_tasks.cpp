#include "engine_tasks.h"

#include "engine_contexts.h"
#include "engine_links.h"
#include "engine_server.h"
#include "engine_trace.h"
#include "message_links.h"
#include "mtc.h"
#include "storage_command_port.h"
#include "storage_event_port.h"
#include "storage_view_bundle.h"
#include "task_dispatcher.h"

namespace {

bool NormalMode() { return mtc_target_state_get() == ENGINE_NORMAL_TARGET_STATE; }

TaskDispatcher* DispatcherOf(EngineServer* server) { return server ? server->dispatcher() : nullptr; }

EngineServer* NewServer(std::uint16_t object, C_TaskRunner* runner, EngineBuildCallback build,
                        std::uint32_t resource) {
    auto* server = new EngineServer(object, runner, build, resource);
    if (!server) engine_debug_printf("engine server 0x%X: no memory\n", static_cast<unsigned>(object));
    return server;
}

// The storage router to 0xD7 and its two ports on the dispatcher; what
// cannot be made stays null.
struct RouterLinks {
    AddressLink* router = nullptr;
    MessagePort* event_link = nullptr;
    MessagePort* command_link = nullptr;
};
RouterLinks MakeRouterLinks(TaskDispatcher* dispatcher) {
    RouterLinks r;
    r.router = make_storage_router(dispatcher);
    if (r.router) {
        r.event_link = make_event_link(r.router);
        r.command_link = make_command_link(r.router);
    }
    return r;
}
void DeleteRouterLinks(RouterLinks& r) {
    delete r.event_link;
    delete r.command_link;
    delete r.router;
    r = RouterLinks{};
}

}  // namespace

// ---- Create functions ----

void engine_delivery_server_create(std::uint16_t object) {
    engine_globals().delivery_server =
        NewServer(object, messaging_task_object_get(), engine_delivery_build, ENGINE_DELIVERY_RESOURCE);
}
void engine_transport_server_create(std::uint16_t object) {
    engine_globals().transport_server = NewServer(object, messaging_task_object_get(), engine_transport_build, 0);
}
void engine_storage_server_create(std::uint16_t object) {
    engine_globals().storage_server = NewServer(object, messaging_task_object_get(), engine_storage_build, 0);
}
void engine_ui_server_create(std::uint16_t object) {
    engine_globals().ui_server = NewServer(object, ui_task_object_get(), engine_ui_build, 0);
}

const CM_StartEntry kEngineMessagingStart[4] = {
    {ENGINE_DELIVERY_SERVER_OBJECT, 0, engine_delivery_server_create},
    {ENGINE_TRANSPORT_SERVER_OBJECT, 0, engine_transport_server_create},
    {ENGINE_STORAGE_SERVER_OBJECT, 0, engine_storage_server_create},
    {0, 0, nullptr},
};

// ---- Builds ----

EngineStarter* engine_delivery_build() {
    StorageEngineContext* minimal = nullptr;
    if (!NormalMode()) {
        // The minimal storage engine of this task: every member empty
        // until its classes exist.
        minimal = new StorageEngineContext(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (minimal) engine_globals().storage_context = minimal;
    }
    MessageSink* channel = make_delivery_channel(DispatcherOf(engine_globals().delivery_server));
    auto* starter = new DeliveryChannelStarter(channel, minimal);
    if (!starter) {
        delete minimal;
        delete channel;
    }
    return starter;
}

EngineStarter* engine_transport_build() {
    if (!NormalMode()) {
        auto* idle = new IdleEngineStarter;
        engine_globals().reduced_starter = idle;
        return idle;
    }
    TaskDispatcher* dispatcher = DispatcherOf(engine_globals().transport_server);
    ResourceLink* content_dispatcher = make_content_dispatcher_channel(dispatcher);
    ResourceLink* wap_conn = make_wap_conn_channel(dispatcher);
    auto* context = new TransportEngineContext(nullptr, nullptr, nullptr);
    if (!context) {
        delete content_dispatcher;
        delete wap_conn;
        return nullptr;
    }
    context->set_channels(content_dispatcher, wap_conn);
    engine_globals().transport_context = context;
    auto* starter = new TransportEngineStarter(context);
    if (!starter) delete context;
    return starter;
}

EngineStarter* engine_storage_build() {
    if (!NormalMode()) return new IdleEngineStarter;
    TaskDispatcher* dispatcher = DispatcherOf(engine_globals().storage_server);
    EngineObject* content_agent =
        engine_globals().transport_context ? engine_globals().transport_context->content_agent() : nullptr;
    MessageSink* network = make_network_channel(dispatcher);
    RouterLinks links = MakeRouterLinks(dispatcher);
    // The ports take their links over.
    StorageEventPort* event_port = links.event_link ? new StorageEventPort(links.event_link) : nullptr;
    if (!event_port) delete links.event_link;
    StorageCommandPort* command_port = links.command_link ? new StorageCommandPort(links.command_link) : nullptr;
    if (!command_port) delete links.command_link;
    auto* context = new StorageEngineContext(content_agent, nullptr, nullptr, nullptr, command_port, event_port,
                                             links.router);
    if (!context) {
        delete event_port;
        delete command_port;
        delete network;
        delete links.router;
        return nullptr;
    }
    context->set_network_channel(network);
    engine_globals().storage_context = context;
    auto* starter = new StorageEngineStarter(context);
    if (!starter) {
        delete context;
        return nullptr;
    }
    // The event port serves the view bundle and the storage side's
    // message storage; the command port hands its commands to the queue.
    if (event_port) event_port->attach(context->view_bundle(), nullptr);
    if (command_port) command_port->set_executor(context->command_queue());
    return starter;
}

EngineStarter* engine_ui_build() {
    RouterLinks links = MakeRouterLinks(DispatcherOf(engine_globals().ui_server));
    auto* context = new UiEngineContext(nullptr, nullptr, nullptr, nullptr, nullptr, links.router);
    if (!context) {
        DeleteRouterLinks(links);
        return nullptr;
    }
    context->set_ports(links.event_link, links.command_link);
    auto* starter = new UiEngineStarter(context);
    if (!starter) delete context;
    return starter;
}
