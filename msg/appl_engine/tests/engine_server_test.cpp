// The engine servers on a real comm manager (task X of the engine's
// scenarios): the ConnLayerEntity's framework events on its EngineServer,
// the builds of the four servers in the normal and the reduced mode, and
// what deactivation deletes.
#include <gtest/gtest.h>

#include <vector>

#include "mms_bearer_scheduler.h"
#include "mms_client_listener.h"
#include "mms_engine.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "conn_layer_entity.h"
#include "delivery_engine.h"
#include "engine_contexts.h"
#include "mms_content_agent.h"
#include "mms_inject_link.h"
#include "engine_links.h"
#include "engine_server.h"
#include "engine_task_support.h"
#include "engine_tasks.h"
#include "kmf_msg.h"
#include "message_folder_store.h"
#include "message_storage.h"
#include "mms_push_receiver.h"
#include "mms_url_loader.h"
#include "mtc.h"
#include "network_status_client.h"
#include "notification_store.h"
#include "settings_records.h"
#include "storage_command_client.h"
#include "storage_command_port.h"
#include "storage_event_client.h"
#include "storage_event_port.h"
#include "storage_view_bundle.h"
#include "transaction_manager.h"
#include "wap_conn_settings_client.h"
#include "task_dispatcher.h"

namespace engine_server_test {
namespace {

using engine_task::kmf;

struct Counts {
    int builds = 0;
    int activated = 0;
    int destroyed = 0;
};
Counts g_counts;

class CountingStarter : public EngineStarter {
public:
    ~CountingStarter() override { ++g_counts.destroyed; }
    void activated() override { ++g_counts.activated; }
};
EngineStarter* BuildCounting() {
    ++g_counts.builds;
    return new CountingStarter;
}
EngineStarter* BuildNothing() {
    ++g_counts.builds;
    return nullptr;
}

class Recorder : public MessageReceiverBase {
public:
    int receive(EngineMessage* m) override {
        ids.push_back(m->message_id());
        delete m;
        return 0;
    }
    std::vector<std::uint32_t> ids;
};

class TimerClient : public EngineTimerClient {
public:
    void timer_expired(TimerRef* owner) override { fired.push_back(owner); }
    std::vector<TimerRef*> fired;
};

// Whether an object of the running task is registered under the number.
bool Registered(std::uint16_t number) { return cm_record_find(number) != nullptr; }

}  // namespace

// Every handler gives 0 to the framework; start runs the build once,
// activation tells the starter, deactivation deletes it; the finalise of
// the framework object unregisters it and deletes the server (the heap is
// back where it stood). A server whose build makes nothing goes the same
// way.
TEST(EngineServer, FrameworkEventsReachTheServer) {
    for (EngineBuildCallback build : {BuildCounting, BuildNothing}) {
        engine_task::expect_passes(engine_task::run([build](fwt::TestObj*) {
            g_counts = {};
            // 0x66 is the delivery server's resource in the name service.
            auto* server = new EngineServer(ENGINE_DELIVERY_SERVER_OBJECT, ui_task_object_get(), build, 0x66);
            ASSERT_NE(server, nullptr);
            void* conn = server->connection_object();
            ASSERT_NE(conn, nullptr);
            EXPECT_EQ(server->object_number(), ENGINE_DELIVERY_SERVER_OBJECT);
            EXPECT_EQ(server->resource(), 0x66u);
            EXPECT_EQ(server->task_runner(), ui_task_object_get());
            EXPECT_EQ(static_cast<ConnLayerEntity*>(conn)->server, server);
            EXPECT_EQ(static_cast<ConnLayer*>(conn)->resource, 0x66);
            EXPECT_TRUE(Registered(ENGINE_DELIVERY_SERVER_OBJECT));
            ASSERT_NE(server->dispatcher(), nullptr);
            EXPECT_EQ(server->dispatcher()->connection_object(), conn);

            EXPECT_EQ(ooc_send0(conn, CL_START), 0u);
            EXPECT_EQ(g_counts.builds, 1);
            EXPECT_EQ(server->starter() != nullptr, build == BuildCounting);
            EXPECT_EQ(ooc_send0(conn, CL_ACTIVATION_COMPLETE), 0u);
            EXPECT_EQ(g_counts.activated, build == BuildCounting ? 1 : 0);
            // A message of a resource without link is freed by the
            // dispatcher; an unknown timer handle is passed over.
            EXPECT_EQ(ooc_send(conn, CL_MESSAGE_IN, 0, ooc_ptr(kmf(0x3F, 0, engine_task::kPeer, {1, 2})), 0), 0u);
            EXPECT_EQ(ooc_send(conn, CM_TIMER_EXPIRY, 12345, 0, 0), 0u);
            EXPECT_EQ(ooc_send0(conn, CL_DEACTIVATE), 0u);
            EXPECT_EQ(server->starter(), nullptr);
            EXPECT_EQ(g_counts.destroyed, build == BuildCounting ? 1 : 0);
            ooc_send0(conn, OOC_DELETE);
            EXPECT_FALSE(Registered(ENGINE_DELIVERY_SERVER_OBJECT));
        }));
    }
}

// A framework object without server only unregisters on finalise; its
// events give 0 and a message is freed.
TEST(EngineServer, FrameworkObjectWithoutServer) {
    engine_task::expect_passes(engine_task::run([](fwt::TestObj*) {
        void* conn = ooc_new(&ConnLayerEntity_Class, nullptr, 0x25, 0);
        ASSERT_NE(conn, nullptr);
        EXPECT_TRUE(Registered(0x25));
        for (std::uint16_t event : {CL_START, CL_ACTIVATION_COMPLETE, CL_DEACTIVATE, CM_TIMER_EXPIRY}) {
            EXPECT_EQ(ooc_send0(conn, event), 0u) << std::hex << event;
        }
        EXPECT_EQ(ooc_send(conn, CL_MESSAGE_IN, 0, ooc_ptr(kmf(0x66, 0, engine_task::kPeer, {1, 7})), 0), 0u);
        ooc_send0(conn, OOC_DELETE);
        EXPECT_FALSE(Registered(0x25));
    }));
}

// An engine timer of the server's task expires through the framework
// object's timer event to the server's dispatcher.
TEST(EngineServer, EngineTimerExpiresThroughTheFrameworkObject) {
    engine_task::expect_passes(engine_task::run([](fwt::TestObj*) {
        auto* server = new EngineServer(0x24, messaging_task_object_get(), BuildNothing, 0);
        ASSERT_EQ(TaskDispatcher::current(), server->dispatcher());
        TimerClient client;
        OneShotTimerRef* timer = engine_one_shot_timer(&client);
        ASSERT_NE(timer, nullptr);
        timer->start(10);
        engine_task::run_until([&] { return !client.fired.empty(); });
        EXPECT_EQ(client.fired, std::vector<TimerRef*>{timer});
        delete timer;
        ooc_send0(server->connection_object(), OOC_DELETE);
        // The framework keeps the block of timer records it took for the
        // task's first timer: only the engine heap is checked.
    }, false));
}

// The four servers made by their create functions and started in the start
// order. Target state 1: the transport and storage contexts with their
// links, the storage engine's ports on the router's two links with the
// view bundle, the command queue over the folder store and the storage
// side's message storage; the UI side's router with its command and event
// clients and message storage; the delivery engine on its port. Any other
// target state: 0xD6 and 0xD7 each with an IdleEngineStarter of its own,
// 0x4B with the delivery engine over a minimal storage context of its own
// (the queue and a message storage on it). Deactivation deletes every
// starter and with them the contexts; the delivery channel serves again
// after a new start.
TEST(EngineServer, BuildsInTheNormalAndTheReducedMode) {
    for (std::uint8_t state : {std::uint8_t{1}, std::uint8_t{0}, std::uint8_t{2}, std::uint8_t{12}}) {
        // In the normal mode the MMS engine's scheduler starts its settling
        // timer, the task's first framework timer: the framework keeps the
        // block of timer records it takes for it, so the phone memory
        // blocks are counted here with that block allowed for.
        const bool normal_mode = state == ENGINE_NORMAL_TARGET_STATE;
        engine_task::expect_passes(engine_task::run([state](fwt::TestObj*) {
            const std::uint32_t blocks_at_start = fwt::live_blocks();
            mtc_target_state_set(state);
            const bool normal = state == ENGINE_NORMAL_TARGET_STATE;
            EngineGlobals& g = engine_globals();
            engine_delivery_server_create(ENGINE_DELIVERY_SERVER_OBJECT);
            engine_transport_server_create(ENGINE_TRANSPORT_SERVER_OBJECT);
            engine_storage_server_create(ENGINE_STORAGE_SERVER_OBJECT);
            engine_ui_server_create(ENGINE_UI_SERVER_OBJECT);
            EngineServer* const servers[] = {g.delivery_server, g.transport_server, g.storage_server, g.ui_server};
            for (EngineServer* s : servers) ASSERT_NE(s, nullptr);
            EXPECT_EQ(g.delivery_server->resource(), ENGINE_DELIVERY_RESOURCE);
            EXPECT_EQ(g.delivery_server->task_runner(), messaging_task_object_get());
            EXPECT_EQ(g.ui_server->task_runner(), ui_task_object_get());
            for (EngineServer* s : servers) ooc_send0(s->connection_object(), CL_START);
            for (EngineServer* s : servers) ooc_send0(s->connection_object(), CL_ACTIVATION_COMPLETE);

            // The delivery engine, its port's handler, on the channel of
            // resource 0x66.
            auto* delivery = dynamic_cast<DeliveryEngine*>(g.delivery_server->starter());
            ASSERT_NE(delivery, nullptr);
            ASSERT_NE(delivery->port_owner(), nullptr);
            DeliveryPort* port = delivery->port_owner()->port();
            ASSERT_NE(port, nullptr);
            EXPECT_EQ(port->handler(), delivery);
            ASSERT_NE(port->sink(), nullptr);
            EXPECT_EQ(static_cast<ResourceLink*>(port->sink())->resource(), ENGINE_DELIVERY_RESOURCE);
            if (normal) {
                EXPECT_EQ(delivery->minimal_storage(), nullptr);
                auto* transport = dynamic_cast<TransportEngineStarter*>(g.transport_server->starter());
                ASSERT_NE(transport, nullptr);
                EXPECT_EQ(g.transport_context, transport->context());
                // The push subscription over the receiver on the channel
                // of resource 0x49, the URL loader, the WAP settings client
                // on the channel of 0x3F; the channels with their takers.
                TransportEngineContext* t = transport->context();
                ASSERT_NE(t->push_subscription(), nullptr);
                auto* receiver = dynamic_cast<MmsPushReceiver*>(t->push_subscription()->receiver());
                ASSERT_NE(receiver, nullptr);
                EXPECT_EQ(static_cast<ResourceLink*>(receiver->channel())->resource(), 0x49);
                ASSERT_NE(t->url_loader(), nullptr);
                EXPECT_NE(t->url_loader()->loader_object(), nullptr);
                ASSERT_NE(t->wap_settings_client(), nullptr);
                EXPECT_EQ(static_cast<ResourceLink*>(t->wap_settings_client()->sink())->resource(), 0x3F);
                EXPECT_EQ(t->content_dispatcher_channel(), nullptr);
                EXPECT_EQ(t->wap_conn_channel(), nullptr);
                // The content agent, activated by the storage engine's MMS
                // engine with the engine's listener: registered with its
                // services and in a state; the engine is its saver of
                // received messages, and the host's inbox reaches it
                // through the inject link.
                auto* agent = dynamic_cast<MmsContentAgent*>(t->content_agent());
                ASSERT_NE(agent, nullptr);
                EXPECT_EQ(mms_content_agent_current(), agent);
                EXPECT_NE(agent->CurrentState(), nullptr);
                EXPECT_NE(t->inject_link(), nullptr);
                EXPECT_TRUE(mms_inject_open());
                EXPECT_NE(t->push_subscription()->owner(), nullptr);
                EXPECT_NE(t->wap_settings_client()->owner(), nullptr);
                auto* storage = dynamic_cast<StorageEngineStarter*>(g.storage_server->starter());
                ASSERT_NE(storage, nullptr);
                StorageEngineContext* c = storage->context();
                EXPECT_EQ(g.storage_context, c);
                // The storage engine keeps the transport engine's agent,
                // and the MMS engine over it, activated: the scheduler
                // settles before the services run.
                EXPECT_EQ(c->content_agent(), agent);
                MmsEngine* mms = c->mms_engine();
                ASSERT_NE(mms, nullptr);
                EXPECT_TRUE(mms->activated());
                EXPECT_EQ(agent->ReceivedSaver(), static_cast<MmsReceivedSaver*>(mms));
                ASSERT_NE(mms->factory(), nullptr);
                EXPECT_EQ(agent->Listener(), mms->factory()->Listener());
                EXPECT_EQ(mms->factory()->Client(), static_cast<MmsClient*>(agent));
                EXPECT_EQ(mms->scheduler()->state(), MmsBearerScheduler::kSettling);
                EXPECT_TRUE(mms->scheduler()->timer_running());
                auto* router = static_cast<AddressLink*>(c->router());
                ASSERT_NE(router, nullptr);
                // The ports on the router's two links, the event port
                // serving the view bundle, the command port the queue.
                ASSERT_NE(c->event_port(), nullptr);
                ASSERT_NE(c->command_port(), nullptr);
                auto* events = static_cast<MessagePort*>(c->event_port()->sink());
                auto* commands = static_cast<MessagePort*>(c->command_port()->sink());
                ASSERT_NE(events, nullptr);
                ASSERT_NE(commands, nullptr);
                ASSERT_NE(c->view_bundle(), nullptr);
                EXPECT_EQ(c->event_port()->source(), c->view_bundle());
                EXPECT_EQ(c->view_bundle()->connection()->context(), c);
                // The command port hands its commands to the queue over
                // the folder store of the file system's message folders,
                // which the storage side's message storage runs its own
                // commands on too.
                ASSERT_NE(c->command_queue(), nullptr);
                EXPECT_EQ(c->command_port()->executor(), c->command_queue());
                auto* folders = dynamic_cast<MessageFolderStore*>(c->command_queue()->store());
                ASSERT_NE(folders, nullptr);
                EXPECT_EQ(folders->FolderOf(2), FS_INBOX);
                EXPECT_EQ(folders->FolderOf(5), FS_DRAFTS);
                ASSERT_NE(c->message_storage(), nullptr);
                EXPECT_EQ(c->message_storage()->command_executor(), c->command_queue());
                EXPECT_NE(c->message_storage()->transaction_manager(), nullptr);
                EXPECT_EQ(c->event_port()->storage(), c->message_storage());
                EXPECT_EQ(events->link(), router);
                EXPECT_EQ(commands->link(), router);
                EXPECT_EQ(events->key(), engine_links::kEventKey);
                EXPECT_EQ(commands->key(), engine_links::kCommandKey);
                for (std::uint32_t id = 3; id <= 8; ++id) EXPECT_EQ(router->kind_table()->kind(id), kKindIndication);
                // The network status client on the channel of resource
                // 0x0A; the settings record and the waiting notifications
                // on the settings store.
                auto* network = dynamic_cast<NetworkStatusClient*>(c->network_status_client());
                ASSERT_NE(network, nullptr);
                EXPECT_EQ(static_cast<ResourceLink*>(network->sink())->resource(), 0x0A);
                EXPECT_EQ(c->network_channel(), nullptr);
                EXPECT_NE(c->settings_store(), nullptr);
                EXPECT_NE(dynamic_cast<MmsSettingsRecord*>(c->settings_record()), nullptr);
                EXPECT_NE(dynamic_cast<NotificationStore*>(c->notification_store()), nullptr);
                EXPECT_EQ(g.reduced_starter, nullptr);
            } else {
                auto* idle_transport = dynamic_cast<IdleEngineStarter*>(g.transport_server->starter());
                auto* idle_storage = dynamic_cast<IdleEngineStarter*>(g.storage_server->starter());
                ASSERT_NE(idle_transport, nullptr);
                ASSERT_NE(idle_storage, nullptr);
                EXPECT_NE(idle_transport, idle_storage);
                EXPECT_EQ(g.reduced_starter, idle_transport);
                EXPECT_EQ(g.transport_context, nullptr);
                ASSERT_NE(delivery->minimal_storage(), nullptr);
                EXPECT_EQ(g.storage_context, delivery->minimal_storage());
                // Only the queue over the folder store and the message
                // storage that runs its commands on it.
                StorageEngineContext* minimal = g.storage_context;
                EXPECT_EQ(minimal->router(), nullptr);
                EXPECT_EQ(minimal->command_port(), nullptr);
                EXPECT_EQ(minimal->event_port(), nullptr);
                EXPECT_EQ(minimal->view_bundle(), nullptr);
                EXPECT_EQ(minimal->network_channel(), nullptr);
                ASSERT_NE(minimal->command_queue(), nullptr);
                EXPECT_NE(dynamic_cast<MessageFolderStore*>(minimal->command_queue()->store()), nullptr);
                ASSERT_NE(minimal->message_storage(), nullptr);
                EXPECT_EQ(minimal->message_storage()->command_executor(), minimal->command_queue());
                EXPECT_NE(minimal->message_storage()->transaction_manager(), nullptr);
            }
            auto* ui = dynamic_cast<UiEngineStarter*>(g.ui_server->starter());
            ASSERT_NE(ui, nullptr);
            auto* ui_router = static_cast<AddressLink*>(ui->context()->router());
            ASSERT_NE(ui_router, nullptr);
            // The event client on the router's event link, bound to the
            // UI side's message storage; the command client on the command
            // link, the storage's executor.
            UiEngineContext* uc = ui->context();
            ASSERT_NE(uc->event_client(), nullptr);
            ASSERT_NE(uc->message_storage(), nullptr);
            auto* ui_events = static_cast<MessagePort*>(uc->event_client()->sink());
            EXPECT_EQ(ui_events->link(), ui_router);
            EXPECT_EQ(ui_events->key(), engine_links::kEventKey);
            auto* command_client = dynamic_cast<StorageCommandClient*>(uc->message_storage()->command_executor());
            ASSERT_NE(command_client, nullptr);
            auto* ui_commands = static_cast<MessagePort*>(command_client->session()->sink());
            EXPECT_EQ(ui_commands->link(), ui_router);
            EXPECT_EQ(ui_commands->key(), engine_links::kCommandKey);
            ASSERT_NE(uc->message_storage()->transaction_manager(), nullptr);
            EXPECT_EQ(uc->message_storage()->transaction_manager()->executor(), command_client);

            // A delivery request reaches the channel's receiver.
            Recorder recorder;
            port->sink()->attach(&recorder);
            g.delivery_server->message_in(kmf(ENGINE_DELIVERY_RESOURCE, 0, engine_task::kPeer, {1, 7}));
            EXPECT_EQ(recorder.ids, std::vector<std::uint32_t>{7});

            for (EngineServer* s : servers) ooc_send0(s->connection_object(), CL_DEACTIVATE);
            for (EngineServer* s : servers) EXPECT_EQ(s->starter(), nullptr);
            EXPECT_EQ(g.storage_context, nullptr);
            EXPECT_EQ(g.transport_context, nullptr);
            EXPECT_EQ(mms_content_agent_current(), nullptr);
            EXPECT_FALSE(mms_inject_open());
            EXPECT_EQ(g.reduced_starter, nullptr);
            // Its link gone, a delivery is freed by the dispatcher; a new
            // start makes a channel that serves again.
            g.delivery_server->message_in(kmf(ENGINE_DELIVERY_RESOURCE, 0, engine_task::kPeer, {2, 7}));
            EXPECT_EQ(recorder.ids.size(), 1u);
            ooc_send0(g.delivery_server->connection_object(), CL_START);
            auto* again = dynamic_cast<DeliveryEngine*>(g.delivery_server->starter());
            ASSERT_NE(again, nullptr);
            again->port_owner()->port()->sink()->attach(&recorder);
            g.delivery_server->message_in(kmf(ENGINE_DELIVERY_RESOURCE, 0, engine_task::kPeer, {3, 7}));
            EXPECT_EQ(recorder.ids, (std::vector<std::uint32_t>{7, 7}));
            ooc_send0(g.delivery_server->connection_object(), CL_DEACTIVATE);

            for (EngineServer* s : servers) ooc_send0(s->connection_object(), OOC_DELETE);
            EXPECT_EQ(g.delivery_server, nullptr);
            EXPECT_EQ(g.transport_server, nullptr);
            EXPECT_EQ(g.storage_server, nullptr);
            EXPECT_EQ(g.ui_server, nullptr);
            EXPECT_FALSE(Registered(ENGINE_STORAGE_SERVER_OBJECT));
            CM_ComMgr_DrainLocalQueue();
            EXPECT_EQ(fwt::live_blocks(), blocks_at_start + (normal ? 1u : 0u)) << "phone memory blocks left behind";
        }, !normal_mode));
    }
}

}  // namespace engine_server_test
