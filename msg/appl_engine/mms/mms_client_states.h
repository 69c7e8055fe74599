// The MMS client's transfer states. Each state is a stateless object of its
// class, one instance per class for the program (the accessors below); the
// client keeps a pointer to the current one and hands it every event with
// itself as the first argument. The handlers read and write the client's
// data through MmsClient.
//
//   CMmsStateERROR                 the defaults (no instance)
//     CMmsStateIdle                at rest
//     CMmsStateTransferring        a transaction in progress: a new one is
//                                  refused busy (22)
//       CMmsStateWaitForSettings   the server address asked for
//       CMmsStateSettingsCancel    a disconnect while asking: the answer
//                                  ends it
//       CMmsStateWaitForWap        the request sent through the bearer
//       CMmsStateDisconnecting     the bearer closing for a disconnect
//     CMmsStateResourceContention  the bearer lost to another user: a new
//                                  transaction is dropped silently
//       CMmsStateWaitingForResource  waiting for the bearer to come back
//       CMmsStateReleasingBearer     the bearer closing for a disconnect
//
// A handler that changes the state and then reports changes first: the
// listener may start the next transaction from within its callback.
//
// Runs in the task of the client's server object; nothing is locked.
#pragma once

#include <cstdint>

#include "mms_client.h"
#include "ucs2.h"

class CMmsStateERROR {
public:
    constexpr CMmsStateERROR() = default;
    CMmsStateERROR(const CMmsStateERROR&) = delete;
    CMmsStateERROR& operator=(const CMmsStateERROR&) = delete;

    virtual const char* Name() const;
    // The client has made this state current.
    virtual void Enter(MmsClient* client);
    // A prepared transaction, which the state takes.
    virtual void StartTransaction(MmsClient* client, CMmsTransaction* transaction);
    // The owner asks the bearer closed; the client has stored the request.
    virtual void Disconnect(MmsClient* client, void* request);
    // The bearer's answer; the body (a phone memory block, or null) is the
    // state's.
    virtual void OnResponse(MmsClient* client, std::uint8_t status, std::uint8_t* body, std::uint32_t length);
    virtual void OnBearerClosed(MmsClient* client);
    virtual void OnBearerAvailable(MmsClient* client);
    // The settings' answer; the address (an engine-heap UCS-2 text, or
    // null) is the state's. ok: 1 when the settings were read.
    virtual void OnSettings(MmsClient* client, ucs2_char* address, std::uint8_t ok);
    virtual ~CMmsStateERROR() = default;

    // Pushed MMS content (a phone memory block, taken): decoded and, when
    // kept, handed to the listener with its push status. The same in
    // every state.
    void OnPush(MmsClient* client, std::uint8_t* data, std::uint32_t length);
    // The value to the listener's Notify, unchanged.
    void Forward(MmsClient* client, std::uint32_t value);
};

class CMmsStateIdle : public CMmsStateERROR {
public:
    constexpr CMmsStateIdle() = default;
    const char* Name() const override;
    void Enter(MmsClient* client) override;
    void StartTransaction(MmsClient* client, CMmsTransaction* transaction) override;
    void Disconnect(MmsClient* client, void* request) override;
};

class CMmsStateTransferring : public CMmsStateERROR {
public:
    constexpr CMmsStateTransferring() = default;
    const char* Name() const override;
    // Busy: the transaction fails with 22 and is deleted.
    void StartTransaction(MmsClient* client, CMmsTransaction* transaction) override;
};

class CMmsStateWaitForSettings : public CMmsStateTransferring {
public:
    constexpr CMmsStateWaitForSettings() = default;
    const char* Name() const override;
    void Enter(MmsClient* client) override;
    void Disconnect(MmsClient* client, void* request) override;
    void OnSettings(MmsClient* client, ucs2_char* address, std::uint8_t ok) override;
};

class CMmsStateSettingsCancel : public CMmsStateTransferring {
public:
    constexpr CMmsStateSettingsCancel() = default;
    const char* Name() const override;
    void Enter(MmsClient* client) override;
    void OnSettings(MmsClient* client, ucs2_char* address, std::uint8_t ok) override;
};

class CMmsStateWaitForWap : public CMmsStateTransferring {
public:
    constexpr CMmsStateWaitForWap() = default;
    const char* Name() const override;
    void Enter(MmsClient* client) override;
    void Disconnect(MmsClient* client, void* request) override;
    void OnResponse(MmsClient* client, std::uint8_t status, std::uint8_t* body, std::uint32_t length) override;
};

class CMmsStateDisconnecting : public CMmsStateTransferring {
public:
    constexpr CMmsStateDisconnecting() = default;
    const char* Name() const override;
    void Enter(MmsClient* client) override;
    void OnBearerClosed(MmsClient* client) override;
};

class CMmsStateResourceContention : public CMmsStateERROR {
public:
    constexpr CMmsStateResourceContention() = default;
    const char* Name() const override;
    // Dropped: the connection-active flag cleared, the transaction deleted
    // without a result.
    void StartTransaction(MmsClient* client, CMmsTransaction* transaction) override;
};

class CMmsStateWaitingForResource : public CMmsStateResourceContention {
public:
    constexpr CMmsStateWaitingForResource() = default;
    const char* Name() const override;
    void Enter(MmsClient* client) override;
    void Disconnect(MmsClient* client, void* request) override;
    void OnBearerAvailable(MmsClient* client) override;
};

class CMmsStateReleasingBearer : public CMmsStateResourceContention {
public:
    constexpr CMmsStateReleasingBearer() = default;
    const char* Name() const override;
    void Enter(MmsClient* client) override;
    void OnBearerClosed(MmsClient* client) override;
};

// The instances.
CMmsStateIdle* mms_state_idle();
CMmsStateTransferring* mms_state_transferring();
CMmsStateWaitForSettings* mms_state_wait_for_settings();
CMmsStateSettingsCancel* mms_state_settings_cancel();
CMmsStateWaitForWap* mms_state_wait_for_wap();
CMmsStateDisconnecting* mms_state_disconnecting();
CMmsStateResourceContention* mms_state_resource_contention();
CMmsStateWaitingForResource* mms_state_waiting_for_resource();
CMmsStateReleasingBearer* mms_state_releasing_bearer();

// The push status of a message that is kept unanswered or unrecognised
// (the "X-Mms-Status" the owner answers it with).
inline constexpr std::uint8_t MMS_PUSH_STATUS_OK = 0;
inline constexpr std::uint8_t MMS_PUSH_STATUS_UNRECOGNISED = 132;
