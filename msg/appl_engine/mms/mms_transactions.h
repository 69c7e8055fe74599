// The MMS client's transactions: one request to the MMS server and the
// handling of its answer. A send posts an m-send-req and reads the
// m-send-conf; a retrieve fetches the notified message from its content
// location and reads the m-retrieve-conf; a notification response posts an
// m-notifyresp-ind or an m-acknowledge-ind and reads nothing of the answer.
//
// The client makes a transaction and prepares it with Init; only when Init
// answers MMS_TRANS_OK does it go to the transfer states, which call Send
// once and then exactly one of Complete or Fail, and delete it. The result
// goes to the client's listener; a transaction deleted without either (a
// disconnect, a lost bearer) reports nothing and deletes its held message.
//
// Memory: messages, strings and the server address are on the engine heap;
// PDUs and response bodies are phone memory blocks (os_block_alloc).
// Runs in the task of the MMS client; nothing is locked.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "ooc.h"
#include "ucs2.h"

class MmsMessage;

// Status codes between bearer, transfer states, transactions and listener.
inline constexpr std::uint8_t MMS_TRANS_OK = 16;
inline constexpr std::uint8_t MMS_TRANS_BEARER_FAILED = 17;
inline constexpr std::uint8_t MMS_TRANS_FAILED = 18;
inline constexpr std::uint8_t MMS_TRANS_NO_ADDRESS = 19;
inline constexpr std::uint8_t MMS_TRANS_BEARER_TAKEN = 20;
inline constexpr std::uint8_t MMS_TRANS_BUSY = 22;
inline constexpr std::uint8_t MMS_TRANS_NO_SETTINGS = 25;
// What a retrieve's Init answers for a notification without a content
// location: the client refuses the transaction.
inline constexpr std::uint8_t MMS_TRANS_NO_LOCATION = 1;

// The bearer's request methods: a POST, and the GET a retrieval uses (any
// code other than the POST's is a GET).
inline constexpr std::uint8_t MMS_BEARER_POST = 8;
inline constexpr std::uint8_t MMS_BEARER_GET = 6;

// The content type of every PDU posted.
inline constexpr const char* MMS_PDU_CONTENT_TYPE = "application/vnd.wap.mms-message";

// Responses to retrieve above this many octets are refused.
inline constexpr std::uint32_t MMS_RETRIEVE_LIMIT = 46080;

// The "X-Mms-Status" a retrieved message of an unknown version is answered
// with (Unrecognised), given to the listener as the retrieve's extra value.
inline constexpr std::uint8_t MMS_STATUS_UNRECOGNISED = 132;

// The notification response codes and the "X-Mms-Status" each gives.
inline constexpr std::uint8_t MMS_RESPONSE_RETRIEVED = 0x20;  // 129
inline constexpr std::uint8_t MMS_RESPONSE_REJECTED = 0x21;   // 130
inline constexpr std::uint8_t MMS_RESPONSE_DEFERRED = 0x22;   // 131

// The request operation of the bearer the transactions send through.
class MmsTransactionBearer {
public:
    virtual ~MmsTransactionBearer() = default;
    // method: MMS_BEARER_POST posts the body with a "Content-Type" of
    // content_type; any other code is a GET. url: a UCS-2 text on the engine
    // heap that the bearer takes. body: a phone memory block the bearer
    // takes, or null with length 0. content_type is read for the call only
    // and may be null.
    virtual void Request(std::uint8_t method, ucs2_char* url, std::uint8_t* body, std::uint32_t length,
                         const char* content_type) = 0;
};

// The client's listener. It takes every message and string it is given
// (messages to delete, strings to engine_free).
class CMmsClientObserver {
public:
    virtual ~CMmsClientObserver() = default;
    // A send's result; text and charset: the response text and the name of
    // its character set (new strings), or null; held is always null.
    virtual void OnSendResult(OocWord cookie, std::uint8_t status, char* text, char* charset, MmsMessage* held) = 0;
    virtual void OnPushReceived(MmsMessage* message, std::uint8_t status) = 0;
    // A retrieval's result: the m-retrieve-conf or null, the notification
    // given to Init, and 0 or MMS_STATUS_UNRECOGNISED.
    virtual void OnRetrieveResult(OocWord cookie, MmsMessage* message, std::uint8_t status, MmsMessage* held,
                                  std::uint8_t extra) = 0;
    // A notification response's result, with the notification given to Init.
    virtual void OnNotifyResult(OocWord cookie, std::uint8_t status, MmsMessage* held) = 0;
    virtual void OnDisconnected(void* request) = 0;
    virtual void OnConnectionState(std::uint32_t value) = 0;
    virtual void Notify(std::uint32_t value) = 0;
};

class CMmsTransaction : public EngineObject {
public:
    CMmsTransaction() = default;
    // Deletes a message still held.
    ~CMmsTransaction() override;

    // Hands the request to the bearer; the address (the MMS server's, an
    // engine-heap UCS-2 text, or null) is taken in every case.
    virtual void Send(MmsTransactionBearer* bearer, ucs2_char* address);
    // The bearer's answer: the body (a phone memory block, or null) is taken
    // in every case; the result goes to the listener (none: nobody).
    virtual void Complete(CMmsClientObserver* listener, std::uint8_t status, std::uint8_t* body,
                          std::uint32_t length);
    // Ends the transaction with the status, without an answer.
    virtual void Fail(CMmsClientObserver* listener, std::uint8_t status);

    OocWord cookie() const { return cookie_; }
    MmsMessage* held() const { return held_; }

protected:
    // The held message, which leaves the transaction.
    MmsMessage* TakeHeld();

    OocWord cookie_ = 0;
    MmsMessage* held_ = nullptr;
};

class CMmsSendTransaction final : public CMmsTransaction {
public:
    ~CMmsSendTransaction() override;

    // Takes the message (deleted once encoded). A message without a
    // transaction id is given one of 9 characters. MMS_TRANS_OK when it
    // encoded to a PDU, else MMS_TRANS_FAILED (also for a null message).
    std::uint8_t Init(MmsMessage* message, OocWord cookie);

    // Posts the PDU to the address.
    void Send(MmsTransactionBearer* bearer, ucs2_char* address) override;
    // Reads the m-send-conf: version 1 and the transaction id sent, else
    // MMS_TRANS_FAILED; "X-Mms-Response-Status" 128 (Ok) reports
    // MMS_TRANS_OK, any other MMS_TRANS_FAILED, with the response text.
    void Complete(CMmsClientObserver* listener, std::uint8_t status, std::uint8_t* body,
                  std::uint32_t length) override;
    void Fail(CMmsClientObserver* listener, std::uint8_t status) override;

    const std::uint8_t* pdu() const { return pdu_; }
    std::uint32_t pdu_length() const { return pdu_length_; }
    const char* transaction_id() const { return transaction_id_; }

private:
    std::uint8_t* pdu_ = nullptr;
    std::uint32_t pdu_length_ = 0;
    char* transaction_id_ = nullptr;
};

class CMmsRetrieveTransaction final : public CMmsTransaction {
public:
    ~CMmsRetrieveTransaction() override;

    // Holds the notification. MMS_TRANS_OK with its "X-Mms-Content-Location"
    // when that is an http or https URL; MMS_TRANS_NO_LOCATION without one;
    // MMS_TRANS_FAILED for a null notification or a location of any other
    // kind (a pushed location could name a local file), which the bearer
    // never sees.
    std::uint8_t Init(MmsMessage* notification, OocWord cookie);

    // Fetches the content location; the server address is released.
    void Send(MmsTransactionBearer* bearer, ucs2_char* address) override;
    // Reads the m-retrieve-conf (at most MMS_RETRIEVE_LIMIT octets); one of
    // a version other than 1 is still handed over, with status
    // MMS_TRANS_FAILED and extra MMS_STATUS_UNRECOGNISED.
    void Complete(CMmsClientObserver* listener, std::uint8_t status, std::uint8_t* body,
                  std::uint32_t length) override;
    void Fail(CMmsClientObserver* listener, std::uint8_t status) override;

    const char* location() const { return location_; }

    // Whether an 8-bit URL names an http or https resource.
    static bool Fetchable(const char* url);

private:
    char* location_ = nullptr;
};

class CMmsNotifyTransaction final : public CMmsTransaction {
public:
    ~CMmsNotifyTransaction() override;

    // Holds the notification and builds the answer with its transaction id
    // and version 1.0: an m-acknowledge-ind when acknowledge is set, else an
    // m-notifyresp-ind whose "X-Mms-Status" is status when it is not 0, else
    // the one the response code gives. MMS_TRANS_OK when it encoded, else
    // MMS_TRANS_FAILED (a null notification, one without a transaction id,
    // a status outside 0x80 to 0x84).
    std::uint8_t Init(MmsMessage* notification, std::uint8_t response_code, OocWord cookie,
                      std::uint8_t acknowledge, std::uint8_t status);

    // Posts the PDU to the address.
    void Send(MmsTransactionBearer* bearer, ucs2_char* address) override;
    // The answer's body is not read.
    void Complete(CMmsClientObserver* listener, std::uint8_t status, std::uint8_t* body,
                  std::uint32_t length) override;
    void Fail(CMmsClientObserver* listener, std::uint8_t status) override;

    const std::uint8_t* pdu() const { return pdu_; }
    std::uint32_t pdu_length() const { return pdu_length_; }

private:
    std::uint8_t* pdu_ = nullptr;
    std::uint32_t pdu_length_ = 0;
};
