// The MMS client as the engine and the client's transfer states see it.
// The engine's requests (send, retrieve, notification response,
// disconnect) each carry a cookie that comes back with the result; the
// transfer states read and write the client's data through the second
// group of operations. The client object itself is the content agent of
// the transport engine, which implements this interface; the bearer is
// its MMS URL loader and the settings provider its WAP connection
// settings client.
//
// Runs in the task of the client's server object; nothing is locked.
#pragma once

#include <cstdint>

#include "mms_transactions.h"
#include "ooc.h"
#include "ucs2.h"

class CMmsStateERROR;
class MmsMessage;

// The bearer as the transfer states use it: the request of the
// transactions, and Close.
class MmsBearer : public MmsTransactionBearer {
public:
    // Cancels the request in progress when there is one; otherwise, with
    // the flag set, closes the data connection. The client hears that the
    // bearer has closed afterwards (at once when nothing was open).
    virtual void Close(std::uint8_t flag) = 0;
};

// The settings provider: asks for the active WAP connection's MMS server
// address; the answer reaches the client's current state as OnSettings.
class MmsSettingsProvider {
public:
    virtual ~MmsSettingsProvider() = default;
    virtual void RequestSettings() = 0;
};

// What an owner hands the client as its disconnect request: the client's
// listener tells it once the bearer has closed.
class MmsDisconnectToken {
public:
    virtual ~MmsDisconnectToken() = default;
    virtual void OnDisconnected() = 0;
};

// The saver of complete messages that arrive without a server (the MMS
// engine's second job engine); it takes the message.
class MmsReceivedSaver {
public:
    virtual ~MmsReceivedSaver() = default;
    virtual void SaveReceived(MmsMessage* message) = 0;
};

class MmsClient {
public:
    virtual ~MmsClient() = default;

    // ---- Requests of the engine. Each takes the message it is given; the
    // result reaches the listener with the cookie.
    virtual void Send(OocWord cookie, MmsMessage* message) = 0;
    virtual void Retrieve(OocWord cookie, MmsMessage* notification) = 0;
    virtual void NotifyResponse(OocWord cookie, std::uint8_t code, MmsMessage* notification,
                                std::uint8_t acknowledge, std::uint8_t status) = 0;
    // The request (an MmsDisconnectToken of the owner, or any pointer the
    // listener understands) comes back through the listener's
    // OnDisconnected once the bearer has closed.
    virtual void Disconnect(void* request) = 0;
    // With a listener: subscribes the MMS content type, registers with the
    // bearer and the settings provider and enters Idle.
    virtual void Activate() = 0;
    virtual void SetListener(CMmsClientObserver* listener) = 0;
    virtual CMmsClientObserver* Listener() const = 0;
    // A complete PDU from outside the network (a phone memory block that
    // the client takes): an m-retrieve-conf of at most 46080 octets goes to
    // the received-message saver.
    virtual void InjectPdu(std::uint8_t* data, std::uint32_t length) = 0;

    // ---- For the transfer states.
    // Stores the state as current, then enters it.
    virtual void ChangeState(CMmsStateERROR* state) = 0;
    virtual CMmsStateERROR* CurrentState() const = 0;
    // A changed connection-active flag is stored and told to the listener.
    virtual void SetActive(std::uint8_t flag) = 0;
    virtual std::uint8_t Active() const = 0;
    // The pending transaction; Take leaves none pending.
    virtual CMmsTransaction* PendingTransaction() const = 0;
    virtual CMmsTransaction* TakePendingTransaction() = 0;
    virtual void SetPendingTransaction(CMmsTransaction* transaction) = 0;
    virtual void* TakeDisconnectRequest() = 0;
    // The server address (an engine-heap UCS-2 text the client owns).
    virtual ucs2_char* TakeServerAddress() = 0;
    virtual void SetServerAddress(ucs2_char* address) = 0;
    virtual MmsBearer* Bearer() = 0;
    virtual MmsSettingsProvider* SettingsProvider() = 0;
};
