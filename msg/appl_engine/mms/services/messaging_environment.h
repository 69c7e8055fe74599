// MessagingEnvironment: what the MMS engine's parts work over: the inbox,
// outbox and "SENT" folders of the message storage, the MMS client, the
// MMS settings (settings object B), the network status, the store of
// waiting notifications, the operation factory attached to it and the
// observer of received messages.
//
// Runs in the task of the engine's server object; nothing is locked.
#pragma once

#include <cstdint>

#include "engine_heap.h"

class Folder;
class MessageStorage;
class MmsClient;
class MmsOperationFactory;
class MmsReceivedObserver;
class MmsSettingsRecord;
class NetworkStatusClient;
class NotificationStore;

class MessagingEnvironment final : public EngineObject {
public:
    // None owned; the three folders are made from the storage (none when it
    // is none or no memory can be had).
    MessagingEnvironment(MessageStorage* storage, MmsClient* client, MmsSettingsRecord* settings,
                         NetworkStatusClient* network, NotificationStore* notifications);
    // Deletes the three folders: their answers still on the way are dropped.
    ~MessagingEnvironment() override;

    Folder* Inbox() const { return inbox_; }
    Folder* Outbox() const { return outbox_; }
    Folder* Sent() const { return sent_; }
    // A new inbox folder, the caller's; none without a storage.
    Folder* NewInbox() const;
    MessageStorage* Storage() const { return storage_; }
    MmsClient* Client() const { return client_; }
    MmsSettingsRecord* Settings() const { return settings_; }
    NetworkStatusClient* Network() const { return network_; }
    NotificationStore* Notifications() const { return notifications_; }

    // Not owned.
    void AttachFactory(MmsOperationFactory* factory) { factory_ = factory; }
    MmsOperationFactory* Factory() const { return factory_; }
    void SetReceivedObserver(MmsReceivedObserver* observer) { observer_ = observer; }
    MmsReceivedObserver* ReceivedObserver() const { return observer_; }

private:
    MessageStorage* storage_;
    MmsClient* client_;
    MmsSettingsRecord* settings_;
    NetworkStatusClient* network_;
    NotificationStore* notifications_;
    Folder* inbox_ = nullptr;
    Folder* outbox_ = nullptr;
    Folder* sent_ = nullptr;
    MmsOperationFactory* factory_ = nullptr;
    MmsReceivedObserver* observer_ = nullptr;
};
