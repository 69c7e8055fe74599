// The MMS engine's listener of the MMS client: it routes each result to
// the operation that is the request's cookie, pushed notifications to the
// push handler and the end of a disconnect to the token that asked for
// it; and the operation factory that owns it, makes the operations and
// reaches the client for the engine.
//
// Runs in the task of the engine's server object; nothing is locked.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "mms_client.h"
#include "mms_transactions.h"
#include "pointer_list.h"

class MmsOperation;
class MmsOperationListener;
class MmsPushHandler;
class IMmsRetrieveOperation;
class IMmsResponseOperation;
class IMmsSendOperation;

// Told when the client has no MMS server address.
class MmsSettingsListener {
public:
    virtual ~MmsSettingsListener() = default;
    virtual void OnNoServerAddress() = 0;
};

// Told when the client's data connection becomes active and inactive.
class MmsConnectionListener {
public:
    virtual ~MmsConnectionListener() = default;
    virtual void OnConnectionActive() = 0;
    virtual void OnConnectionInactive() = 0;
};

// The client's connection states as the listener hears them.
inline constexpr std::uint32_t MMS_CONNECTION_INACTIVE = 0;
inline constexpr std::uint32_t MMS_CONNECTION_ACTIVE = 1;
inline constexpr std::uint32_t MMS_CONNECTION_BEARER_AVAILABLE = 2;

class MmsClientListener final : public EngineObject, public CMmsClientObserver {
public:
    MmsClientListener();
    // The operations still listed are not deleted.
    ~MmsClientListener() override;

    // ---- The client's reports. A result whose cookie is no listed
    // operation is dropped (what it carries deleted).
    void OnSendResult(OocWord cookie, std::uint8_t status, char* text, char* charset, MmsMessage* held) override;
    // An m-notification-ind goes to the push handler with its status;
    // every other message is deleted.
    void OnPushReceived(MmsMessage* message, std::uint8_t status) override;
    void OnRetrieveResult(OocWord cookie, MmsMessage* message, std::uint8_t status, MmsMessage* held,
                          std::uint8_t extra) override;
    void OnNotifyResult(OocWord cookie, std::uint8_t status, MmsMessage* held) override;
    // request: the MmsDisconnectToken the disconnect was asked with; that
    // of an operation deleted while it waited for it is dropped.
    void OnDisconnected(void* request) override;
    // 1 and 0 to the connection listener; 2 makes every operation waiting
    // for the bearer ready.
    void OnConnectionState(std::uint32_t value) override;
    void Notify(std::uint32_t value) override;

    // ---- The operation list (not owned).
    void AddOperation(MmsOperation* operation);
    void RemoveOperation(MmsOperation* operation);
    bool HasOperation(const MmsOperation* operation) const;
    std::uint32_t OperationCount() const { return operations_.count(); }
    // The listed operation whose cookie this is, or null.
    MmsOperation* FindOperation(OocWord cookie) const;
    // An operation deleted while the client still has its disconnect: the
    // client's answer is not passed on.
    void ForgetDisconnect(MmsDisconnectToken* token);

    MmsClient* Client() const { return client_; }
    void SetClient(MmsClient* client) { client_ = client; }
    MmsSettingsListener* SettingsListener() const { return settings_listener_; }
    void SetSettingsListener(MmsSettingsListener* listener) { settings_listener_ = listener; }
    MmsConnectionListener* ConnectionListener() const { return connection_listener_; }
    void SetConnectionListener(MmsConnectionListener* listener) { connection_listener_ = listener; }
    MmsPushHandler* PushHandler() const { return push_handler_; }
    void SetPushHandler(MmsPushHandler* handler) { push_handler_ = handler; }

private:
    mutable PointerList operations_;
    PointerList forgotten_;
    MmsClient* client_ = nullptr;
    MmsSettingsListener* settings_listener_ = nullptr;
    MmsConnectionListener* connection_listener_ = nullptr;
    MmsPushHandler* push_handler_ = nullptr;
};

class MmsOperationFactory final : public EngineObject {
public:
    // Makes the client listener (Listener() is null when memory ran out).
    MmsOperationFactory();
    ~MmsOperationFactory() override;

    // The client listener takes the client (not owned).
    void Attach(MmsClient* client);
    // Makes the client listener the client's listener, then activates the
    // client.
    void ActivateClient();
    // A new operation for the owner (null when memory runs out); the owner
    // deletes it.
    IMmsRetrieveOperation* CreateRetrieve(MmsOperationListener* owner);
    IMmsResponseOperation* CreateResponse(MmsOperationListener* owner);
    IMmsSendOperation* CreateSend(MmsOperationListener* owner);
    // The client's Disconnect with the token, which hears OnDisconnected
    // once the bearer has closed (at once without a client).
    void ReleaseBearer(MmsDisconnectToken* token);

    MmsClientListener* Listener() const { return listener_; }
    MmsClient* Client() const;

private:
    MmsClientListener* listener_;
};
