// MmsEngine: the MMS side of the message engine over a messaging
// environment: the operation factory with its client listener, the bearer
// scheduler, the receive and send services and the list the scheduler
// offers the bearer to (send first, then receive). Activation wires them
// to the environment, activates the MMS client and then starts the
// scheduler. It is also the saver of complete messages that arrive without
// a server: a second job engine, made on first use, saves them into the
// inbox.
//
// Runs in the task of the engine's server object; nothing is locked.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "mms_client.h"
#include "mms_client_listener.h"
#include "mms_service.h"
#include "pointer_list.h"

class MessageReference;
class MessagingEnvironment;
class MmsBearerScheduler;
class MmsJobEngine;
class MmsMessage;
class MmsOperationFactory;
class MmsReceiveService;
class MmsReceivedObserver;
class MmsSendService;

class MmsEngine final : public EngineObject,
                        public MmsReceivedSaver,
                        public MmsSentListener,
                        public MmsSettingsListener,
                        public MmsConnectionListener {
public:
    // Takes the environment; makes the factory, the scheduler, the two
    // services and the service list (what cannot be made stays none).
    explicit MmsEngine(MessagingEnvironment* environment);
    // The services, the scheduler, the second job engine, the factory, then
    // the environment.
    ~MmsEngine() override;

    // Once: the services into the list, the factory attached to the
    // environment's client, the scheduler and the services set up, the
    // client activated, the scheduler started.
    void Activate();

    // Each takes the message or reference; the listener (may be null) hears
    // the outcome.
    void SendNew(MmsMessage* message, MmsSendRequestListener* listener);
    void SendStored(MessageReference* reference, MmsSendRequestListener* listener);
    void AddRequester(MmsBearerRequester* requester);
    void RemoveRequester(MmsBearerRequester* requester);
    // Not owned; null takes it away.
    void SetReceivedObserver(MmsReceivedObserver* observer);
    // The observer's answers to a message not saved for lack of room.
    void RetrySave();
    void GiveUp();

    // A complete message from outside the network (the client's received
    // saver), which the engine takes.
    void SaveReceived(MmsMessage* message) override;

    // The outbox sender's reports.
    void OnSent() override { ++sent_; }
    void OnSendFailed() override { ++send_failed_; }
    // The client listener's: a request found no MMS server address in the
    // WAP settings (logged); the data connection became active or not.
    void OnNoServerAddress() override;
    void OnConnectionActive() override { connection_active_ = true; }
    void OnConnectionInactive() override { connection_active_ = false; }

    MessagingEnvironment* environment() const { return environment_; }
    MmsOperationFactory* factory() const { return factory_; }
    MmsBearerScheduler* scheduler() const { return scheduler_; }
    MmsReceiveService* receive_service() const { return receive_; }
    MmsSendService* send_service() const { return send_; }
    // The second job engine, once made.
    MmsJobEngine* received_saver() const { return saver_; }
    bool activated() const { return activated_; }
    std::uint32_t sent() const { return sent_; }
    std::uint32_t send_failed() const { return send_failed_; }
    bool connection_active() const { return connection_active_; }

private:
    MessagingEnvironment* environment_;
    MmsOperationFactory* factory_ = nullptr;
    MmsBearerScheduler* scheduler_ = nullptr;
    MmsReceiveService* receive_ = nullptr;
    MmsSendService* send_ = nullptr;
    PointerList* services_ = nullptr;
    MmsJobEngine* saver_ = nullptr;
    bool activated_ = false;
    std::uint32_t sent_ = 0;
    std::uint32_t send_failed_ = 0;
    bool connection_active_ = false;
};
