// What the MMS engine's tests share: a client that records the requests it
// is given (and deletes their messages), an operation owner that records
// what it hears, and notifications made as the decoder makes them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mms_client.h"
#include "mms_message.h"
#include "mms_operations.h"
#include "mms_pdu.h"
#include "os_mem.h"
#include "os_mem_ready.h"

namespace mms_engine_test {

// A field that the recorded call does not supply keeps its zero or empty default, so a retrieve
// reads as code 0 and a disconnect as cookie 0 with no location.
struct Request {
    enum Kind { Send, Retrieve, Respond, Disconnect } kind = Send;
    OocWord cookie = 0;
    std::uint8_t code = 0;
    std::uint8_t acknowledge = 0;
    std::uint8_t status = 0;
    std::string location;     // of the notification (retrieve, respond)
    std::string transaction;  // of the notification or message
    void* token = nullptr;    // of a disconnect
};

// Send, Retrieve and NotifyResponse take over the message: its texts are copied into the record
// and the message is deleted, so a caller must not touch it afterwards. No request is answered
// from here; a test plays the client's answers by calling the listener itself.
class RecordingClient final : public MmsClient {
public:
    void Send(OocWord cookie, MmsMessage* message) override { Note(Make(Request::Send, cookie), message); }
    void Retrieve(OocWord cookie, MmsMessage* notification) override {
        Note(Make(Request::Retrieve, cookie), notification);
    }
    void NotifyResponse(OocWord cookie, std::uint8_t code, MmsMessage* notification, std::uint8_t acknowledge,
                        std::uint8_t status) override {
        Request r = Make(Request::Respond, cookie);
        r.code = code;
        r.acknowledge = acknowledge;
        r.status = status;
        Note(r, notification);
    }
    // The token is stored as the bare pointer and never dereferenced here. A test hands the same
    // pointer back through OnDisconnected to answer the request.
    void Disconnect(void* request) override {
        Request r = Make(Request::Disconnect, 0);
        r.token = request;
        requests.push_back(r);
    }
    void Activate() override { ++activations; }
    void SetListener(CMmsClientObserver* l) override { listener = l; }
    CMmsClientObserver* Listener() const override { return listener; }
    // The block now belongs to this client, so it is released although nothing is decoded.
    void InjectPdu(std::uint8_t* data, std::uint32_t) override { os_block_dealloc(data); }
    void ChangeState(CMmsStateERROR*) override {}
    CMmsStateERROR* CurrentState() const override { return nullptr; }
    void SetActive(std::uint8_t) override {}
    std::uint8_t Active() const override { return 0; }
    CMmsTransaction* PendingTransaction() const override { return nullptr; }
    CMmsTransaction* TakePendingTransaction() override { return nullptr; }
    void SetPendingTransaction(CMmsTransaction*) override {}
    void* TakeDisconnectRequest() override { return nullptr; }
    ucs2_char* TakeServerAddress() override { return nullptr; }
    // The address is taken over in the same way and freed at once, so TakeServerAddress has none
    // to give.
    void SetServerAddress(ucs2_char* address) override { engine_free(address); }
    MmsBearer* Bearer() override { return nullptr; }
    MmsSettingsProvider* SettingsProvider() override { return nullptr; }

    std::size_t Count(Request::Kind kind) const {
        std::size_t n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const Request& r : requests) n += r.kind == kind;
        return n;
    }

    std::vector<Request> requests;
    CMmsClientObserver* listener = nullptr;
    int activations = 0;

private:
    static Request Make(Request::Kind kind, OocWord cookie) {
        Request r;
        r.kind = kind;
        r.cookie = cookie;
        return r;
    }
    void Note(Request r, MmsMessage* message) {
        if (message) {
            // A std::string must not be assigned a null pointer, so an absent text leaves the
            // record's string empty.
            if (const char* l = message->ContentLocation()) r.location = l;
            if (const char* t = message->TransactionId()) r.transaction = t;
        }
        // The delete has to follow the copies above, since both texts are read through the
        // message. A null message is harmless here.
        delete message;
        requests.push_back(r);
    }
};

// Calls are kept in the order they arrive, so a test can compare the whole sequence as well as the
// last call.
class RecordingOwner final : public MmsOperationListener {
public:
    void OnDone() override { heard.push_back("done"); }
    void OnFailed() override { heard.push_back("failed"); }
    void OnAborted() override { heard.push_back("aborted"); }
    void OnRetry() override { heard.push_back("retry"); }
    std::vector<std::string> heard;
};

// A PDU decoded as the client decodes a pushed one.
inline MmsMessage* Decode(const std::vector<std::uint8_t>& pdu) {
    os_mem_ready_once();
    // The bytes are copied because the vector keeps its own memory; the decoder gets a separate
    // block from the block allocator.
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(pdu.size())));
    std::memcpy(block, pdu.data(), pdu.size());
    // Stays null if the decoder sets no message, so a caller that depends on one has to check.
    MmsMessage* message = nullptr;
    mms_pdu_decode(block, static_cast<std::uint32_t>(pdu.size()), message);
    return message;
}

// An m-notification-ind's PDU: type, transaction id, version 1.0, the
// class when given, the content location when given.
inline std::vector<std::uint8_t> NotificationPdu(const std::string& transaction, const std::string* location,
                                                 const char* message_class = nullptr,
                                                 std::uint8_t type = 0x82) {
    std::vector<std::uint8_t> pdu{0x8C, type, 0x98};
    pdu.insert(pdu.end(), transaction.begin(), transaction.end());
    // The id is text closed by a zero byte; an empty transaction therefore still leaves its header
    // and the zero.
    pdu.push_back(0);
    pdu.insert(pdu.end(), {0x8D, 0x90});
    if (message_class) {
        pdu.push_back(0x8A);
        const std::string c = message_class;
        // The four known names shrink to one byte each. Another name is written as text, so
        // "Gossip" becomes 0x8A, its six letters and a zero.
        if (c == "Personal") pdu.push_back(0x80);
        else if (c == "Advertisement") pdu.push_back(0x81);
        else if (c == "Informational") pdu.push_back(0x82);
        else if (c == "Auto") pdu.push_back(0x83);
        else {
            pdu.insert(pdu.end(), c.begin(), c.end());
            pdu.push_back(0);
        }
    }
    // A null pointer leaves out the header too, whereas an empty string would write the header and
    // a lone zero.
    if (location) {
        pdu.push_back(0x83);
        pdu.insert(pdu.end(), location->begin(), location->end());
        pdu.push_back(0);
    }
    return pdu;
}

// The caller owns the message, and usually passes that ownership on to an operation or a push.
inline MmsMessage* Notification(const std::string& transaction, const std::string& location,
                                const char* message_class = nullptr) {
    return Decode(NotificationPdu(transaction, &location, message_class));
}

}  // namespace mms_engine_test
