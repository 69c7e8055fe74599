/*
 * Drives one transaction from Init through Send to Complete, with the input as the response. The
 * first input byte selects the kind of transaction and the status, and the rest becomes the
 * response body. SinkBearer frees the request that Send produces, so no real transfer takes place.
 * Complete must then report to CheckingListener exactly once before it returns, through the
 * callback that fits the kind.
 */
#include "mms_transaction_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "engine_heap.h"
#include "mms_message.h"
#include "mms_pdu.h"
#include "mms_transactions.h"
#include "os_mem.h"
#include "os_mem_ready.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// An m-send-req in encoded form (its PDU is posted unchanged), transaction
// id "T1"; and an m-notification-ind with id "N1" and an http location.
const std::uint8_t kSendReq[] = {0x8C, 0x80, 0x98, 'T', '1', 0x00, 0x8D, 0x90, 0x97, 'a', '@', 'b', 0x00, 0x84, 0x83,
                                 'H', 'i'};
const std::uint8_t kNotification[] = {0x8C, 0x82, 0x98, 'N', '1', 0x00, 0x8D, 0x90, 0x83, 'h', 't', 't', 'p', ':',
                                      '/', '/', 'h', '/', 'm', 0x00};

// Used for the fixed PDUs above, so a message is required and the result code is not looked at.
MmsMessage* DecodeCopy(const std::uint8_t* data, std::size_t size) {
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(size)));
    Check(block != nullptr);
    std::memcpy(block, data, size);
    MmsMessage* message = nullptr;
    mms_pdu_decode(block, static_cast<std::uint32_t>(size), message);
    Check(message != nullptr);
    return message;
}

// Takes whatever the bearer is given.
class SinkBearer final : public MmsTransactionBearer {
public:
    // Ownership of the url and the body passes to the bearer, and they go back to different
    // allocators. A request may come without a body.
    void Request(std::uint8_t, ucs2_char* url, std::uint8_t* body, std::uint32_t, const char*) override {
        engine_free(url);
        if (body) os_block_dealloc(body);
        ++requests;
    }
    int requests = 0;
};

// The entry sets kind and expected_failure before Complete, and each callback checks itself
// against them. Messages and strings passed in belong to the listener, which frees them.
class CheckingListener final : public CMmsClientObserver {
public:
    explicit CheckingListener(MmsMessage* held) : held_(held) {}

    void OnSendResult(OocWord cookie, std::uint8_t status, char* text, char* charset, MmsMessage* held) override {
        // A send does not hand its message back, unlike the other two kinds, which must return the
        // very pointer given to Init.
        Check(kind == 0 && cookie == kCookie && held == nullptr);
        Check(status == MMS_TRANS_OK || status == MMS_TRANS_FAILED || status == expected_failure);
        // A charset makes sense only along with a text; a text may come alone.
        Check(charset == nullptr || text != nullptr);
        engine_free(text);
        engine_free(charset);
        ++calls;
    }
    void OnPushReceived(MmsMessage* message, std::uint8_t) override {
        delete message;
        Check(false);
    }
    void OnRetrieveResult(OocWord cookie, MmsMessage* message, std::uint8_t status, MmsMessage* held,
                          std::uint8_t extra) override {
        Check(kind == 1 && cookie == kCookie && held == held_);
        Check(extra == 0 || extra == MMS_STATUS_UNRECOGNISED);
        if (message) {
            Check(message->MessageType() == MMS_M_RETRIEVE_CONF);
            // A message with a nonzero extra must be reported as failed, and one with extra 0 as
            // OK. Without a message extra must be 0.
            Check(status == (extra ? MMS_TRANS_FAILED : MMS_TRANS_OK));
        } else {
            Check(extra == 0 && (status == MMS_TRANS_FAILED || status == expected_failure));
        }
        delete message;
        delete held;
        ++calls;
    }
    void OnNotifyResult(OocWord cookie, std::uint8_t status, MmsMessage* held) override {
        Check(kind == 2 && cookie == kCookie && held == held_);
        Check(status == MMS_TRANS_OK || status == expected_failure);
        delete held;
        ++calls;
    }
    void OnDisconnected(void*) override { Check(false); }
    void OnConnectionState(std::uint32_t) override { Check(false); }
    void Notify(std::uint32_t) override { Check(false); }

    // All bits above the lowest byte are set, so a cookie cut to fewer bits and widened with zeros
    // no longer compares equal.
    static constexpr OocWord kCookie = static_cast<OocWord>(~static_cast<OocWord>(0) - 0x5A);
    int kind = 0;
    std::uint8_t expected_failure = MMS_TRANS_OK;
    int calls = 0;

private:
    MmsMessage* held_;
};

}  // namespace

int mms_transaction_fuzz_one(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    if (size == 0 || size > 0x20000) return 0;
    const std::uint8_t selector = data[0];
    // Selectors from 0xF0 up serve as the status themselves. 0xF1 is 241, and 241 % 3 is 1, so it
    // gives a retrieve that ends with status 0xF1; 0x07 gives a retrieve that ends OK.
    const std::uint8_t status = selector < 0xF0 ? MMS_TRANS_OK : selector;
    const std::uint32_t length = static_cast<std::uint32_t>(size - 1);

    CMmsTransaction* transaction = nullptr;
    MmsMessage* held = nullptr;
    std::uint8_t prepared = 0;
    const int kind = selector % 3;
    if (kind == 0) {
        auto* send = new CMmsSendTransaction;
        prepared = send->Init(DecodeCopy(kSendReq, sizeof kSendReq), CheckingListener::kCookie);
        transaction = send;
    } else if (kind == 1) {
        auto* retrieve = new CMmsRetrieveTransaction;
        held = DecodeCopy(kNotification, sizeof kNotification);
        prepared = retrieve->Init(held, CheckingListener::kCookie);
        transaction = retrieve;
    } else {
        auto* notify = new CMmsNotifyTransaction;
        held = DecodeCopy(kNotification, sizeof kNotification);
        // Bit 3 of the selector varies this argument: 0x08 and 0x02 both choose a notify, but pass
        // 8 and 0.
        prepared = notify->Init(held, MMS_RESPONSE_RETRIEVED, CheckingListener::kCookie, selector & 0x08, 0);
        transaction = notify;
    }
    Check(prepared == MMS_TRANS_OK);

    SinkBearer bearer;
    // Room for one character and its terminator. The address is handed over with Send and not
    // freed here.
    auto* address = static_cast<ucs2_char*>(engine_alloc(2 * sizeof(ucs2_char)));
    Check(address != nullptr);
    address[0] = 'a';
    address[1] = 0;
    transaction->Send(&bearer, address);
    Check(bearer.requests == 1);

    auto* body = static_cast<std::uint8_t*>(os_block_alloc(length == 0 ? 1 : length));
    Check(body != nullptr);
    if (length > 0) std::memcpy(body, data + 1, length);
    // For a send held is still null here, as its message went straight into Init.
    CheckingListener listener(held);
    listener.kind = kind;
    listener.expected_failure = status;
    transaction->Complete(&listener, status, body, length);
    Check(listener.calls == 1);
    // The listener has already deleted the held message, so a pointer kept by the transaction
    // would dangle when it is deleted next.
    Check(transaction->held() == nullptr);
    delete transaction;
    return 0;
}
