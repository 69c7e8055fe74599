// What the builds of the engine servers make, gathered per engine: the
// storage engine's context (server 0xD7), the transport engine's (0xD6) and
// the UI side's (0xD8), and the starters that own them. The message links
// are held through their MessageSink interface and deleted through it.
//
// Members whose engine classes do not exist yet are held as EngineObject
// (deleted through its virtual destructor) and stay empty; every
// destructor skips empty members.
//
// A command executor belongs to the MessageStorage it was given to (the
// storage engine's command queue, the UI side's command client), which
// deletes it.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "engine_message.h"
#include "engine_server.h"
#include "message_storage.h"

class MmsEngine;
class MmsPushSubscription;
class MmsSettingsRecord;
class MmsUrlLoader;
class SharedMessageSetting;
class StorageCommandPort;
class StorageCommandQueue;
class StorageEventClient;
class StorageEventPort;
class StorageViewBundle;
class WapConnSettingsClient;

// The storage engine's objects.
class StorageEngineContext : public EngineObject {
public:
    // content_agent: the transport engine's, not owned; command_queue: the
    // MessageStorage's once it is given one (the context deletes a queue
    // that no storage took); the rest owned.
    StorageEngineContext(EngineObject* content_agent, EngineObject* network_status_client, void* settings_store,
                         StorageCommandQueue* command_queue, StorageCommandPort* command_port,
                         StorageEventPort* event_port, MessageSink* router);
    // The MMS engine first (the content agent, when it is still there, no
    // longer reaches it); then the view bundle, message storage (and with
    // it the command queue and the folder store), settings record,
    // notification store, network status client; the settings store's
    // memory released; then the event port, the command port and the
    // router. The content agent is not deleted.
    ~StorageEngineContext() override;

    StorageCommandQueue* command_queue() const { return command_queue_; }
    StorageViewBundle* view_bundle() const { return view_bundle_; }
    MessageStorage* message_storage() const { return message_storage_; }
    EngineObject* content_agent() const { return content_agent_; }
    EngineObject* settings_record() const { return settings_record_; }
    EngineObject* network_status_client() const { return network_status_client_; }
    void* settings_store() const { return settings_store_; }
    EngineObject* notification_store() const { return notification_store_; }
    StorageCommandPort* command_port() const { return command_port_; }
    StorageEventPort* event_port() const { return event_port_; }
    MessageSink* router() const { return router_; }
    MessageSink* network_channel() const { return network_channel_; }
    // The MMS engine over the message storage and the content agent, owned.
    MmsEngine* mms_engine() const { return mms_engine_; }

    StorageEngineContext* set_view_bundle(StorageViewBundle* v);
    StorageEngineContext* set_message_storage(MessageStorage* v);
    StorageEngineContext* set_settings_record(EngineObject* v);
    StorageEngineContext* set_notification_store(EngineObject* v);
    // The channel the network status client takes over once it exists;
    // owned until then.
    StorageEngineContext* set_network_channel(MessageSink* network_channel);
    StorageEngineContext* set_mms_engine(MmsEngine* engine);

private:
    StorageCommandQueue* command_queue_;
    StorageCommandPort* command_port_;
    StorageEventPort* event_port_;
    EngineObject* content_agent_;
    EngineObject* network_status_client_;
    void* settings_store_;
    MessageSink* router_;
    StorageViewBundle* view_bundle_ = nullptr;
    MessageStorage* message_storage_ = nullptr;
    EngineObject* settings_record_ = nullptr;
    EngineObject* notification_store_ = nullptr;
    MessageSink* network_channel_ = nullptr;
    MmsEngine* mms_engine_ = nullptr;
};

// The transport engine's objects, all owned.
class TransportEngineContext : public EngineObject {
public:
    TransportEngineContext(MmsPushSubscription* push_subscription, MmsUrlLoader* url_loader,
                           WapConnSettingsClient* wap_settings_client);
    // Inject link, content agent, push subscription, URL loader, WAP
    // settings client, then the two channels.
    ~TransportEngineContext() override;

    MmsPushSubscription* push_subscription() const { return push_subscription_; }
    MmsUrlLoader* url_loader() const { return url_loader_; }
    WapConnSettingsClient* wap_settings_client() const { return wap_settings_client_; }
    EngineObject* content_agent() const { return content_agent_; }
    // The link that hands PDUs from the host's inbox to the content agent.
    MessageLink* inject_link() const { return inject_link_; }
    MessageSink* content_dispatcher_channel() const { return content_dispatcher_channel_; }
    MessageSink* wap_conn_channel() const { return wap_conn_channel_; }

    TransportEngineContext* set_content_agent(EngineObject* v);
    TransportEngineContext* set_inject_link(MessageLink* v);
    // The channels when the push receiver or the WAP settings client that
    // would take them over could not be made; owned.
    TransportEngineContext* set_channels(MessageSink* content_dispatcher, MessageSink* wap_conn);

private:
    MmsPushSubscription* push_subscription_;
    MmsUrlLoader* url_loader_;
    WapConnSettingsClient* wap_settings_client_;
    EngineObject* content_agent_ = nullptr;
    MessageLink* inject_link_ = nullptr;
    MessageSink* content_dispatcher_channel_ = nullptr;
    MessageSink* wap_conn_channel_ = nullptr;
};

// The UI side's objects (server 0xD8), all owned.
class UiEngineContext : public EngineObject {
public:
    UiEngineContext(EngineObject* shared_message_setting, StorageEventClient* event_client,
                    MessageStorage* message_storage, EngineObject* mms_settings, void* settings_store,
                    MessageSink* router);
    // The members in that order (the message storage with its command
    // client and the client's link; the settings store's memory released
    // without a destructor), the router last.
    ~UiEngineContext() override;

    EngineObject* shared_message_setting() const { return shared_message_setting_; }
    StorageEventClient* event_client() const { return event_client_; }
    MessageStorage* message_storage() const { return message_storage_; }
    EngineObject* mms_settings() const { return mms_settings_; }
    void* settings_store() const { return settings_store_; }
    MessageSink* router() const { return router_; }

private:
    EngineObject* shared_message_setting_;
    StorageEventClient* event_client_;
    MessageStorage* message_storage_;
    EngineObject* mms_settings_;
    void* settings_store_;
    MessageSink* router_;
};

// Owns the storage engine's context.
class StorageEngineStarter : public EngineStarter {
public:
    // Makes the view bundle and the storage side's MessageStorage and
    // stores them in the context, initialises the storage with the
    // context's command queue, then wires the bundle to the context; then
    // the MMS settings record and the notification store (rescanned) on
    // the context's settings store.
    explicit StorageEngineStarter(StorageEngineContext* context);
    ~StorageEngineStarter() override;
    // Activates the context's MMS engine: the MMS client is activated with
    // the engine's listener, then the engine's scheduler started.
    void activated() override;
    StorageEngineContext* context() const { return context_; }

private:
    StorageEngineContext* context_;
};

// Owns the transport engine's context.
class TransportEngineStarter : public EngineStarter {
public:
    // Makes the MMS content agent over the context, which keeps it, and
    // activates it (it waits for its listener).
    explicit TransportEngineStarter(TransportEngineContext* context);
    ~TransportEngineStarter() override;
    void activated() override {}
    TransportEngineContext* context() const { return context_; }

private:
    TransportEngineContext* context_;
};

// The starter of a server that serves nothing (the reduced mode).
class IdleEngineStarter : public EngineStarter {
public:
    // Leaves the engine globals when it is their reduced-mode starter.
    ~IdleEngineStarter() override;
    void activated() override {}
};

// What the UI side's engine publishes to the UI task's function interface:
// the settings objects A (the shared message setting) and B (the MMS
// settings record), the event client and the message storage. None before
// the UI side's engine starts and after it ends.
struct UiEnginePublished {
    SharedMessageSetting* settings_a = nullptr;
    StorageEventClient* events = nullptr;
    MmsSettingsRecord* settings_b = nullptr;
    MessageStorage* storage = nullptr;
};
UiEnginePublished& ui_engine_published();

// Owns the UI side's context.
class UiEngineStarter : public EngineStarter {
public:
    // Publishes the context's settings object A, event client, settings
    // object B and message storage, in this order.
    explicit UiEngineStarter(UiEngineContext* context);
    // Withdraws what it published (what still is its own), then deletes the
    // context.
    ~UiEngineStarter() override;
    void activated() override {}
    UiEngineContext* context() const { return context_; }

private:
    UiEngineContext* context_;
};
