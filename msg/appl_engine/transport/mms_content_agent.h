// MmsContentAgent: the MMS client of the transport engine (server 0xD6).
// It keeps the client's transfer state and data and hands every event to
// the current state: the URL loader's answers (through its bearer), the
// WAP connection settings client's answer (through its settings
// provider) and MMS content pushed through the push subscription. The
// engine's send, retrieve and notification-response requests become
// transactions that go to the current state once prepared.
//
// Complete MMS messages that arrive without a server (InjectPdu) go to the
// received-message saver.
//
// Until a listener is set and Activate has run the agent is subscribed to
// nothing and has no state. Runs in MESSAGING_TASK.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "mms_client.h"
#include "mms_push_receiver.h"
#include "mms_url_loader.h"
#include "ooc.h"
#include "ucs2.h"
#include "wap_conn_settings_client.h"

// The bearer over the MMS URL loader: requests are loads, Close stops the
// loader (a load in progress is cancelled; with the flag, the connection
// is shut down). The loader's answers reach the loader's listener (the
// agent), whose result codes ResponseStatus turns into client statuses.
class MmsLoaderBearer final : public MmsBearer {
public:
    // loader: not owned, may be null; listener: told what the loader would
    // have told when there is no loader.
    MmsLoaderBearer(MmsUrlLoader* loader, UrlLoaderListener* listener) : loader_(loader), listener_(listener) {}

    void Request(std::uint8_t method, ucs2_char* url, std::uint8_t* body, std::uint32_t length,
                 const char* content_type) override;
    void Close(std::uint8_t flag) override;

    // The client status of a loader result: a 2xx answer 16; an HTTP status
    // outside 2xx and connection, server, protocol and size failures 18;
    // every other failure 17. False for a cancelled load, which is not
    // reported.
    static bool ResponseStatus(std::uint8_t code, std::uint8_t& status);

private:
    MmsUrlLoader* loader_;
    UrlLoaderListener* listener_;
};

// The settings provider over the WAP connection settings client: a run of
// the client reads the active MMS set's server address.
class MmsWapSettingsProvider final : public MmsSettingsProvider {
public:
    // client: not owned, may be null (then the owner hears a failure at
    // once).
    MmsWapSettingsProvider(WapConnSettingsClient* client, WapConnSettingsOwner* owner)
        : client_(client), owner_(owner) {}
    void RequestSettings() override;

private:
    WapConnSettingsClient* client_;
    WapConnSettingsOwner* owner_;
};

class MmsContentAgent final : public EngineObject,
                              public MmsClient,
                              public UrlLoaderListener,
                              public MmsPushOwner,
                              public WapConnSettingsOwner {
public:
    // Over the transport engine's three services (none: not used); nothing
    // subscribed, no state; the process-wide agent from now on.
    MmsContentAgent(MmsPushSubscription* subscription, MmsUrlLoader* loader, WapConnSettingsClient* settings);
    // Unsubscribes the MMS content type, leaves the URL loader and the WAP
    // settings client, frees the server address and deletes a pending
    // transaction.
    ~MmsContentAgent() override;

    // ---- The engine's requests.
    // A transaction prepared with the arguments goes to the current state;
    // one that cannot be prepared (or made, or that comes before Activate)
    // fails with 18 at once and is deleted.
    void Send(OocWord cookie, MmsMessage* message) override;
    void Retrieve(OocWord cookie, MmsMessage* notification) override;
    void NotifyResponse(OocWord cookie, std::uint8_t code, MmsMessage* notification, std::uint8_t acknowledge,
                        std::uint8_t status) override;
    void Disconnect(void* request) override;
    void Activate() override;
    void SetListener(CMmsClientObserver* listener) override;
    CMmsClientObserver* Listener() const override { return listener_; }
    // Takes the phone memory block: an m-retrieve-conf of at most 46080
    // octets goes to the received-message saver; anything else is dropped.
    void InjectPdu(std::uint8_t* data, std::uint32_t length) override;
    // The value to the listener's Notify.
    void Forward(std::uint32_t value);

    // The saver of injected messages (not owned; null: they are dropped).
    void SetReceivedSaver(MmsReceivedSaver* saver) { saver_ = saver; }
    MmsReceivedSaver* ReceivedSaver() const { return saver_; }

    // ---- For the transfer states.
    void ChangeState(CMmsStateERROR* state) override;
    CMmsStateERROR* CurrentState() const override { return state_; }
    void SetActive(std::uint8_t flag) override;
    std::uint8_t Active() const override { return active_; }
    CMmsTransaction* PendingTransaction() const override { return pending_; }
    CMmsTransaction* TakePendingTransaction() override;
    void SetPendingTransaction(CMmsTransaction* transaction) override;
    void* TakeDisconnectRequest() override;
    void* DisconnectRequest() const { return disconnect_; }
    ucs2_char* TakeServerAddress() override;
    void SetServerAddress(ucs2_char* address) override;
    const ucs2_char* ServerAddress() const { return address_; }
    MmsBearer* Bearer() override { return &bearer_; }
    MmsSettingsProvider* SettingsProvider() override { return &settings_provider_; }

    // ---- The services' listener operations: the loader's to OnBearerClosed,
    // OnResponse and OnBearerAvailable, the settings client's to OnSettings,
    // pushed content to OnPush; the subscription's results are ignored.
    void stopped() override;
    void loaded(std::uint8_t code, std::uint8_t* body, std::uint32_t length) override;
    void bearer_lost() override;
    void pushed(std::uint8_t* data, std::uint32_t length, std::uintptr_t value) override;
    void subscribed(std::uint32_t status) override;
    void unsubscribed(std::uint32_t status) override;
    void result(ucs2_char* text, std::uint8_t ok) override;

private:
    void RegisterAndEnterIdle();
    // The prepared transaction to the state, or failed with 18 and deleted.
    void Begin(CMmsTransaction* transaction, std::uint8_t prepared);

    MmsPushSubscription* subscription_;
    MmsUrlLoader* loader_;
    WapConnSettingsClient* settings_;
    MmsLoaderBearer bearer_;
    MmsWapSettingsProvider settings_provider_;
    CMmsClientObserver* listener_ = nullptr;
    CMmsStateERROR* state_ = nullptr;
    CMmsTransaction* pending_ = nullptr;
    void* disconnect_ = nullptr;
    std::uint8_t active_ = 0;
    ucs2_char* address_ = nullptr;
    MmsReceivedSaver* saver_ = nullptr;
};

// The agent made last and not yet deleted, or null. Read from any task.
MmsContentAgent* mms_content_agent_current();
