/*
 * Holds the objects of the storage, transport and UI engines and governs their lifetime. A context
 * collects pointers through its constructor and its chained setters, and its destructor releases
 * them in a fixed order, users before what they use. A starter takes over a context and deletes it
 * in the end; the storage and transport starters also build the remaining objects into it, while
 * the UI starter publishes the context's objects for others to find. Shared pointers, in the
 * engine globals or the published set, are cleared only if they still refer to the object going
 * away.
 */
#include "engine_contexts.h"

#include "engine_tasks.h"
#include "engine_trace.h"
#include "mms_client_listener.h"
#include "mms_content_agent.h"
#include "mms_engine.h"
#include "mms_push_receiver.h"
#include "mms_url_loader.h"
#include "mms_settings_store.h"
#include "notification_store.h"
#include "settings_records.h"
#include "storage_command_port.h"
#include "storage_event_client.h"
#include "storage_event_port.h"
#include "storage_view_bundle.h"
#include "wap_conn_settings_client.h"

namespace {

// Clears the member before the delete, so that code reached from the destructor finds null there
// and not a half-destroyed object. A null member is fine, and a second call does nothing.
template <class T>
void DeleteMember(T*& member) {
    T* p = member;
    member = nullptr;
    delete p;
}

}  // namespace

// ---- StorageEngineContext ----

StorageEngineContext::StorageEngineContext(EngineObject* content_agent, EngineObject* network_status_client,
                                           void* settings_store, StorageCommandQueue* command_queue,
                                           StorageCommandPort* command_port, StorageEventPort* event_port,
                                           MessageSink* router)
    : command_queue_(command_queue),
      command_port_(command_port),
      event_port_(event_port),
      content_agent_(content_agent),
      network_status_client_(network_status_client),
      settings_store_(settings_store),
      router_(router) {}

// The order matters: the engine is unhooked from the content agent first, the settings objects go
// before the settings store they work on, and the ports and the router go last.
StorageEngineContext::~StorageEngineContext() {
    if (mms_engine_) {
        // The agent may have gone with its own server already: it is
        // reached only while it is the current one.
        if (MmsContentAgent* agent = mms_content_agent_current()) {
            // The agent is detached only if it still points to this engine; a saver set by someone
            // else stays.
            if (agent->ReceivedSaver() == mms_engine_) agent->SetReceivedSaver(nullptr);
            MmsOperationFactory* factory = mms_engine_->factory();
            // The listener is reached through the engine's factory, so this has to happen before
            // the engine is deleted below.
            if (factory && factory->Listener() && agent->Listener() == factory->Listener()) agent->SetListener(nullptr);
        }
        DeleteMember(mms_engine_);
    }
    DeleteMember(view_bundle_);
    // The queue was passed to the message storage when that was initialised, so with a storage
    // present the context only drops its pointer. Deleting it here as well would free it twice.
    // Without a storage the context deletes the queue itself.
    if (message_storage_) {
        command_queue_ = nullptr;
        DeleteMember(message_storage_);
    } else {
        DeleteMember(command_queue_);
    }
    DeleteMember(settings_record_);
    DeleteMember(notification_store_);
    DeleteMember(network_status_client_);
    DeleteMember(network_channel_);
    // The store is held as a void pointer, so its memory is given back directly and no destructor
    // runs.
    engine_free(settings_store_);
    settings_store_ = nullptr;
    DeleteMember(event_port_);
    DeleteMember(command_port_);
    DeleteMember(router_);
    // A newer context may have registered itself meanwhile, and its entry must stay.
    if (engine_globals().storage_context == this) engine_globals().storage_context = nullptr;
}

// Like the other setters, this takes over the object but does not delete one set earlier, so each
// is meant to be called once. Returning the context allows the calls to be chained.
StorageEngineContext* StorageEngineContext::set_view_bundle(StorageViewBundle* v) {
    view_bundle_ = v;
    return this;
}
StorageEngineContext* StorageEngineContext::set_message_storage(MessageStorage* v) {
    message_storage_ = v;
    return this;
}
StorageEngineContext* StorageEngineContext::set_settings_record(EngineObject* v) {
    settings_record_ = v;
    return this;
}
StorageEngineContext* StorageEngineContext::set_notification_store(EngineObject* v) {
    notification_store_ = v;
    return this;
}
StorageEngineContext* StorageEngineContext::set_network_channel(MessageSink* network_channel) {
    network_channel_ = network_channel;
    return this;
}
StorageEngineContext* StorageEngineContext::set_mms_engine(MmsEngine* engine) {
    mms_engine_ = engine;
    return this;
}

// ---- TransportEngineContext ----

TransportEngineContext::TransportEngineContext(MmsPushSubscription* push_subscription, MmsUrlLoader* url_loader,
                                               WapConnSettingsClient* wap_settings_client)
    : push_subscription_(push_subscription), url_loader_(url_loader), wap_settings_client_(wap_settings_client) {}

// The content agent was built on the push subscription, the URL loader and the WAP settings
// client, so it is deleted before those three.
TransportEngineContext::~TransportEngineContext() {
    DeleteMember(inject_link_);
    DeleteMember(content_agent_);
    DeleteMember(push_subscription_);
    DeleteMember(url_loader_);
    DeleteMember(wap_settings_client_);
    DeleteMember(content_dispatcher_channel_);
    DeleteMember(wap_conn_channel_);
    if (engine_globals().transport_context == this) engine_globals().transport_context = nullptr;
}

TransportEngineContext* TransportEngineContext::set_content_agent(EngineObject* v) {
    content_agent_ = v;
    return this;
}
TransportEngineContext* TransportEngineContext::set_inject_link(MessageLink* v) {
    inject_link_ = v;
    return this;
}
TransportEngineContext* TransportEngineContext::set_channels(MessageSink* content_dispatcher, MessageSink* wap_conn) {
    content_dispatcher_channel_ = content_dispatcher;
    wap_conn_channel_ = wap_conn;
    return this;
}

// ---- UiEngineContext ----

UiEngineContext::UiEngineContext(EngineObject* shared_message_setting, StorageEventClient* event_client,
                                 MessageStorage* message_storage, EngineObject* mms_settings, void* settings_store,
                                 MessageSink* router)
    : shared_message_setting_(shared_message_setting),
      event_client_(event_client),
      message_storage_(message_storage),
      mms_settings_(mms_settings),
      settings_store_(settings_store),
      router_(router) {}

// Expects the published pointers to these objects to be withdrawn already, which UiEngineStarter
// does before it deletes the context.
UiEngineContext::~UiEngineContext() {
    DeleteMember(shared_message_setting_);
    DeleteMember(event_client_);
    DeleteMember(message_storage_);
    DeleteMember(mms_settings_);
    engine_free(settings_store_);
    settings_store_ = nullptr;
    DeleteMember(router_);
}

// ---- Starters ----

StorageEngineStarter::StorageEngineStarter(StorageEngineContext* context) : context_(context) {
    // Without a context nothing is built; activated and the destructor accept that state too.
    if (!context_) return;
    auto* bundle = new StorageViewBundle;
    if (!bundle) engine_debug_printf("storage engine: no memory for the view bundle\n");
    auto* storage = new MessageStorage;
    if (!storage) engine_debug_printf("storage engine: no memory for the message storage\n");
    // Both are put into the context before either is started, because the bundle's start receives
    // the context and may look there for them.
    context_->set_view_bundle(bundle)->set_message_storage(storage);
    if (storage) MessageStorage_Init(storage, context_->command_queue());
    // A nonzero result is only traced. The starter goes on, and the settings objects below are
    // still created.
    if (bundle && bundle->start(context_) != 0) engine_debug_printf("storage engine: a module did not start\n");
    // The settings record and the waiting notifications, on the context's
    // settings store.
    auto* settings = static_cast<MmsSettingsStore*>(context_->settings_store());
    auto* record = new MmsSettingsRecord(settings);
    auto* notifications = new NotificationStore;
    if (!record || !notifications) engine_debug_printf("storage engine: no memory for the settings objects\n");
    // With no settings store the notification store is still kept in the context, but unattached.
    if (notifications && settings) notifications->attach(settings);
    context_->set_settings_record(record)->set_notification_store(notifications);
}

StorageEngineStarter::~StorageEngineStarter() { DeleteMember(context_); }

void StorageEngineStarter::activated() {
    // The engine comes through set_mms_engine, not from this starter. If none was set by now,
    // activation does nothing.
    if (context_ && context_->mms_engine()) context_->mms_engine()->Activate();
}

// The content agent over the context, kept in it, and activated.
TransportEngineStarter::TransportEngineStarter(TransportEngineContext* context) : context_(context) {
    if (!context_) return;
    // The agent gets the context's own three objects and does not become their owner; the context
    // deletes them after it.
    auto* agent = new MmsContentAgent(context_->push_subscription(), context_->url_loader(),
                                      context_->wap_settings_client());
    if (!agent) {
        engine_debug_printf("transport engine: no memory for the content agent\n");
        return;
    }
    // Stored first, so that the context already owns the agent, and can hand it out, while
    // Activate runs.
    context_->set_content_agent(agent);
    agent->Activate();
}
TransportEngineStarter::~TransportEngineStarter() { DeleteMember(context_); }

IdleEngineStarter::~IdleEngineStarter() {
    // Clears the global only if it names this starter, so destroying an older one does not
    // unregister its successor.
    if (engine_globals().reduced_starter == this) engine_globals().reduced_starter = nullptr;
}

// One set for the whole process, made on the first call. Its pointers are borrowed: the UI context
// owns the objects.
UiEnginePublished& ui_engine_published() {
    static UiEnginePublished published;
    return published;
}

UiEngineStarter::UiEngineStarter(UiEngineContext* context) : context_(context) {
    if (!context_) return;
    UiEnginePublished& published = ui_engine_published();
    // A later starter simply overwrites what an earlier one published. The casts are unchecked, so
    // the context must hold objects of exactly these kinds.
    published.settings_a = static_cast<SharedMessageSetting*>(context_->shared_message_setting());
    published.events = context_->event_client();
    published.settings_b = static_cast<MmsSettingsRecord*>(context_->mms_settings());
    published.storage = context_->message_storage();
}

UiEngineStarter::~UiEngineStarter() {
    if (context_) {
        UiEnginePublished& published = ui_engine_published();
        // Each pointer is compared on its own, so whatever a later starter has published remains.
        // This must come before the context is deleted, as the comparison reads from it and nobody
        // may find a dead object in the set.
        if (published.settings_a == context_->shared_message_setting()) published.settings_a = nullptr;
        if (published.events == context_->event_client()) published.events = nullptr;
        if (published.settings_b == context_->mms_settings()) published.settings_b = nullptr;
        if (published.storage == context_->message_storage()) published.storage = nullptr;
    }
    DeleteMember(context_);
}
