#include "engine_tasks.h"

#include <new>

#include "delivery_engine.h"
#include "engine_contexts.h"
#include "engine_links.h"
#include "engine_server.h"
#include "engine_trace.h"
#include "fs.h"
#include "message_folder_store.h"
#include "message_links.h"
#include "message_storage.h"
#include "messaging_environment.h"
#include "mms_content_agent.h"
#include "mms_engine.h"
#include "mms_pdu.h"
#include "os_mem.h"
#include "storage_view_bundle.h"
#include "mms_inject_link.h"
#include "mms_push_receiver.h"
#include "mms_received_observer.h"
#include "mms_settings_store.h"
#include "mms_url_loader.h"
#include "message_reference.h"
#include "mtc.h"
#include "network_status_client.h"
#include "notification_store.h"
#include "settings_records.h"
#include "storage_command_client.h"
#include "storage_command_port.h"
#include "storage_event_client.h"
#include "storage_event_port.h"
#include "storage_view_bundle.h"
#include "task_dispatcher.h"
#include "wap_conn_settings_client.h"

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

// The command queue over a folder store of the five message folders of the
// file system; null when either cannot be made.
StorageCommandQueue* NewFolderQueue() {
    auto* store = new MessageFolderStore(FS_MESSAGES, FS_INBOX, FS_OUTBOX, FS_SENT, FS_DRAFTS);
    auto* queue = store ? new StorageCommandQueue(store) : nullptr;
    if (!queue) {
        delete store;
        engine_debug_printf("storage engine: no memory for the folder store and its queue\n");
    }
    return queue;
}

// Received messages the MMS engine saved into the inbox reach the UI side's
// MMS listeners as indication 3's second event with the message's
// reference, through the view bundle's first module, whose observer is the
// storage event port; a message the inbox has no room for is given up, as
// when nobody listens.
class ReceivedToListeners final : public MmsReceivedObserver {
public:
    void Use(StorageEngineContext* context) { context_ = context; }
    void OnMessageStored(MessageReference* reference) override {
        StorageViewBundle* bundle = context_ ? context_->view_bundle() : nullptr;
        StorageObserver3* observer =
            bundle && bundle->first_module() ? bundle->first_module()->observer(0) : nullptr;
        if (!observer) {
            engine_debug_printf("storage engine: nobody hears of the received message\n");
            delete reference;
            return;
        }
        observer->event2(reference);
    }
    void OnStoreNoRoom(MmsMessage*, std::uint32_t) override {
        engine_debug_printf("storage engine: no room for the received message, given up\n");
        if (context_ && context_->mms_engine()) context_->mms_engine()->GiveUp();
    }

private:
    StorageEngineContext* context_ = nullptr;
};

ReceivedToListeners g_received;

// One message of the UI side sent as a new one: the MMS engine's answer
// turned into the request observer's events, the UI's message named by the
// request's value.
class SendAnswer final : public MmsSendRequestListener {
public:
    SendAnswer(StorageRequestObserver* observer, OocWord value) : observer_(observer), value_(value) {}
    void OnQueued(MessageReference* reference, MmsMessage* message) override {
        delete message;
        observer_->event1(reference, value_);
        delete this;
    }
    void OnGone() override {
        observer_->event2();
        delete this;
    }
    void OnNoRoom(MmsMessage* message, std::uint8_t, std::uint32_t missing) override {
        delete message;
        observer_->event3(value_, missing);
        delete this;
    }
    void OnRefused(std::uint8_t) override {
        observer_->event4(value_);
        delete this;
    }

private:
    StorageRequestObserver* observer_;
    OocWord value_;
};

// Request D's sender: the UI keeps its message, so the engine sends a copy
// of its own (the message's encoding read back).
class NewMessageSender final : public MmsNewMessageSender {
public:
    void Use(StorageEngineContext* context) { context_ = context; }
    void send_new(OocWord value, StorageRequestObserver* observer) override {
        MmsEngine* engine = context_ ? context_->mms_engine() : nullptr;
        MmsMessage* copy = engine ? Copy(*reinterpret_cast<MmsMessage*>(value)) : nullptr;
        if (!copy) {
            engine_debug_printf("storage engine: the message to send cannot be had\n");
            observer->event4(value);
            return;
        }
        engine->SendNew(copy, new SendAnswer(observer, value));
    }

private:
    static MmsMessage* Copy(MmsMessage& message) {
        std::uint32_t length = 0;
        if (mms_pdu_measure(message, false, length) != MMS_OK || length == 0) return nullptr;
        auto* pdu = static_cast<std::uint8_t*>(os_block_alloc(length));
        if (!pdu) return nullptr;
        std::uint32_t written = 0;
        if (mms_pdu_encode(message, pdu, length, false, written) != MMS_OK || written != length) {
            os_block_dealloc(pdu);
            return nullptr;
        }
        MmsMessage* copy = nullptr;
        if (mms_pdu_decode(pdu, length, copy) != MMS_OK) {
            delete copy;
            return nullptr;
        }
        return copy;
    }

    StorageEngineContext* context_ = nullptr;
};

NewMessageSender g_sender;
bool g_sends = true;

// The MMS engine over the storage engine's message storage, settings
// record, network status and notification store, and the content agent as
// its MMS client; kept in the context, activated with the server. The
// agent's received messages go to it from now on, and the ones it saves to
// the UI side's listeners.
void MakeMmsEngine(StorageEngineContext* context, MmsContentAgent* agent) {
    if (!agent || !context->message_storage()) {
        engine_debug_printf("storage engine: no MMS engine without the content agent and the storage\n");
        return;
    }
    auto* environment = new MessagingEnvironment(
        context->message_storage(), agent, static_cast<MmsSettingsRecord*>(context->settings_record()),
        static_cast<NetworkStatusClient*>(context->network_status_client()),
        static_cast<NotificationStore*>(context->notification_store()));
    auto* engine = environment ? new MmsEngine(environment) : nullptr;
    if (!engine) {
        delete environment;
        engine_debug_printf("storage engine: no memory for the MMS engine\n");
        return;
    }
    g_received.Use(context);
    engine->SetReceivedObserver(&g_received);
    context->set_mms_engine(engine);
    g_sender.Use(context);
    if (StorageViewBundle* bundle = g_sends ? context->view_bundle() : nullptr)
        if (MmsSecondModule* module = bundle->second_module()) module->set_sender(&g_sender);
    agent->SetReceivedSaver(engine);
}

}  // namespace

void engine_new_message_sends_set(bool on) { g_sends = on; }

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

const DeliveryStorageLookup& engine_delivery_storage_lookup() {
    static const DeliveryStorageLookup lookup = {
        [] {
            StorageEngineContext* context = engine_globals().storage_context;
            return context ? context->message_storage() : nullptr;
        },
        [] {
            StorageEngineContext* context = engine_globals().storage_context;
            return context ? context->view_bundle() : nullptr;
        },
    };
    return lookup;
}

// ---- Builds ----

EngineStarter* engine_delivery_build() {
    StorageEngineContext* minimal = nullptr;
    if (!NormalMode()) {
        // The minimal storage engine of this task: the folder store's
        // queue, and a message storage that runs its commands on it.
        StorageCommandQueue* queue = NewFolderQueue();
        minimal = new StorageEngineContext(nullptr, nullptr, nullptr, queue, nullptr, nullptr, nullptr);
        if (minimal) {
            engine_globals().storage_context = minimal;
            auto* storage = new MessageStorage;
            minimal->set_message_storage(storage);
            if (storage) MessageStorage_Init(storage, queue);
        } else {
            delete queue;
        }
    }
    // The port on the channel, its owner and the engine, which owns the
    // minimal storage engine.
    MessageSink* channel = make_delivery_channel(DispatcherOf(engine_globals().delivery_server));
    DeliveryEngine* engine = delivery_engine_new(channel, engine_delivery_storage_lookup());
    if (!engine) {
        engine_debug_printf("delivery engine: no memory\n");
        delete minimal;
        return nullptr;
    }
    engine->set_minimal_storage(minimal);
    return engine;
}

EngineStarter* engine_transport_build() {
    if (!NormalMode()) {
        auto* idle = new IdleEngineStarter;
        engine_globals().reduced_starter = idle;
        return idle;
    }
    TaskDispatcher* dispatcher = DispatcherOf(engine_globals().transport_server);
    // The push receiver and the settings client take their channels over;
    // a channel whose taker cannot be made stays with the context.
    MessageSink* content_dispatcher = make_content_dispatcher_channel(dispatcher);
    auto* receiver = content_dispatcher
                         ? new MmsPushReceiver(content_dispatcher, dispatcher ? dispatcher->connection_object() : nullptr)
                         : nullptr;
    if (receiver) content_dispatcher = nullptr;
    auto* subscription = receiver ? new MmsPushSubscription(receiver) : nullptr;
    if (!subscription) delete receiver;
    auto* url_loader = new MmsUrlLoader;
    MessageSink* wap_conn = make_wap_conn_channel(dispatcher);
    auto* wap_settings = wap_conn ? new WapConnSettingsClient(wap_conn) : nullptr;
    if (wap_settings) wap_conn = nullptr;
    auto* context = new TransportEngineContext(subscription, url_loader, wap_settings);
    if (!context) {
        delete subscription;
        delete url_loader;
        delete wap_settings;
        delete content_dispatcher;
        delete wap_conn;
        return nullptr;
    }
    context->set_channels(content_dispatcher, wap_conn);
    engine_globals().transport_context = context;
    auto* starter = new TransportEngineStarter(context);
    if (!starter) {
        delete context;
        return nullptr;
    }
    // The host's inbox reaches the agent through the inject link; the MMS
    // engine, made with the storage engine, saves what it hands on.
    if (auto* agent = static_cast<MmsContentAgent*>(context->content_agent())) {
        auto* link = new MmsInjectLink(dispatcher, agent);
        if (!link) engine_debug_printf("transport engine: no memory for the inject link\n");
        context->set_inject_link(link);
    }
    return starter;
}

EngineStarter* engine_storage_build() {
    if (!NormalMode()) return new IdleEngineStarter;
    StorageCommandQueue* queue = NewFolderQueue();
    TaskDispatcher* dispatcher = DispatcherOf(engine_globals().storage_server);
    EngineObject* content_agent =
        engine_globals().transport_context ? engine_globals().transport_context->content_agent() : nullptr;
    // The settings store has no state: a block released without a
    // destructor.
    void* settings_store = engine_alloc(sizeof(MmsSettingsStore));
    if (settings_store) new (settings_store) MmsSettingsStore;
    MessageSink* network = make_network_channel(dispatcher);
    // The client takes the channel over; without it the context keeps it.
    NetworkStatusClient* network_status = network ? new NetworkStatusClient(network) : nullptr;
    if (network_status) network = nullptr;
    RouterLinks links = MakeRouterLinks(dispatcher);
    // The ports take their links over.
    StorageEventPort* event_port = links.event_link ? new StorageEventPort(links.event_link) : nullptr;
    if (!event_port) delete links.event_link;
    StorageCommandPort* command_port = links.command_link ? new StorageCommandPort(links.command_link) : nullptr;
    if (!command_port) delete links.command_link;
    auto* context = new StorageEngineContext(content_agent, network_status, settings_store, queue, command_port,
                                             event_port, links.router);
    if (!context) {
        delete event_port;
        delete command_port;
        delete network_status;
        engine_free(settings_store);
        delete network;
        delete links.router;
        delete queue;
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
    if (event_port) event_port->attach(context->view_bundle(), context->message_storage());
    if (command_port) command_port->set_executor(queue);
    MakeMmsEngine(context, static_cast<MmsContentAgent*>(content_agent));
    return starter;
}

EngineStarter* engine_ui_build() {
    RouterLinks links = MakeRouterLinks(DispatcherOf(engine_globals().ui_server));
    // The settings store has no state: a block released without a
    // destructor. The two settings objects read and write through it.
    void* settings_store = engine_alloc(sizeof(MmsSettingsStore));
    auto* settings = settings_store ? new (settings_store) MmsSettingsStore : nullptr;
    auto* shared_setting = new SharedMessageSetting(settings);
    auto* storage = new MessageStorage;
    auto* mms_settings = new MmsSettingsRecord(settings);
    if (!settings || !shared_setting || !mms_settings) engine_debug_printf("UI engine: no memory for the settings\n");
    // The clients take their links over.
    StorageCommandClient* command_client =
        links.command_link ? new StorageCommandClient(links.command_link) : nullptr;
    if (!command_client) delete links.command_link;
    StorageEventClient* event_client = links.event_link ? new StorageEventClient(links.event_link, storage) : nullptr;
    if (!event_client) delete links.event_link;
    if (storage) {
        MessageStorage_Init(storage, command_client);
    } else {
        engine_debug_printf("UI engine: no memory for the message storage\n");
        delete command_client;
    }
    auto* context =
        new UiEngineContext(shared_setting, event_client, storage, mms_settings, settings_store, links.router);
    if (!context) {
        delete shared_setting;
        delete event_client;
        delete storage;
        delete mms_settings;
        engine_free(settings_store);
        delete links.router;
        return nullptr;
    }
    auto* starter = new UiEngineStarter(context);
    if (!starter) delete context;
    return starter;
}
