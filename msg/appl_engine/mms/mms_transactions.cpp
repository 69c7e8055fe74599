/*
 * Carries one MMS exchange from a prepared request to a reported result. Init builds what is to be
 * sent (a PDU, or the location to fetch), Send gives it to the bearer, and Complete decodes the
 * answer where one is read, while failures go out through Fail. Ownership moves along the same
 * path: a field is cleared as soon as its block or message is handed on, so the destructors free
 * just what never left. The cookie given to Init comes back with the result and tells the listener
 * which request it belongs to.
 */
#include "mms_transactions.h"

#include <cstring>
#include <strings.h>

#include "engine_trace.h"
#include "mms_header_fields.h"
#include "mms_message.h"
#include "mms_pdu.h"
#include "mms_random.h"
#include "mms_strings.h"
#include "os_mem.h"

namespace {

// The "X-Mms-Response-Status" of a send that the server accepted.
constexpr std::uint8_t kResponseOk = 128;
// The length given to mms_random_id for a send's transaction id of 9
// characters.
constexpr std::uint32_t kSendIdLength = 10;

void ReleaseBody(std::uint8_t* body) {
    if (body) os_block_dealloc(body);
}

// The message's version header's major number, 0 without one.
std::uint8_t MajorVersion(MmsMessage& message) {
    // The 0 for a missing header differs from the 1 that callers require, so an answer without a
    // version is treated like one of an unknown version.
    MmsVersionField* version = message.Version();
    return version ? version->GetMajor() : 0;
}

// Decodes a response body, which the decoder takes; null when nothing was
// read or the body is empty.
MmsMessage* DecodeBody(std::uint8_t* body, std::uint32_t length) {
    if (!body) return nullptr;
    // An empty body is freed here because it never reaches the decoder, which would otherwise have
    // taken it.
    if (length == 0) {
        os_block_dealloc(body);
        return nullptr;
    }
    MmsMessage* message = nullptr;
    // The result is only logged: a message that was partly read comes back too, and callers judge
    // it by its type, version and id.
    const MmsResult r = mms_pdu_decode(body, length, message);
    if (!message) engine_debug_printf("MMS TRANSACTION : response not decoded (%u)\n", static_cast<unsigned>(r));
    return message;
}

// A new version header of 1.0; null when memory runs out.
MmsVersionField* VersionOneZero() {
    auto* version = new MmsVersionField;
    if (version && version->SetMajor(1) && version->SetMinor(0)) return version;
    delete version;
    return nullptr;
}

// The US-ASCII text as a new engine-heap UCS-2 text of the same length;
// null when memory runs out.
ucs2_char* AsciiToUcs2(const char* text) {
    const std::size_t length = std::strlen(text);
    auto* wide = static_cast<ucs2_char*>(engine_alloc((length + 1) * sizeof(ucs2_char)));
    if (!wide) return nullptr;
    // The cast to unsigned keeps an octet such as 0xE9 at 0x00E9; a signed char would be extended
    // to 0xFFE9.
    for (std::size_t i = 0; i < length; ++i) wide[i] = static_cast<unsigned char>(text[i]);
    wide[length] = 0;
    return wide;
}

// Encodes the message as a PDU with validation. true with the block and
// its length, or false with both cleared.
bool EncodePdu(MmsMessage& message, std::uint8_t*& pdu, std::uint32_t& length) {
    pdu = nullptr;
    length = 0;
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    const MmsResult r = message.TakeEncoded(data, size, true);
    if (r == MMS_OK && data && size > 0) {
        pdu = data;
        length = size;
        return true;
    }
    engine_debug_printf("MMS TRANSACTION : request not encoded (%u)\n", static_cast<unsigned>(r));
    // A block that came with an error or with size 0 is not passed on, so it is freed here and the
    // caller's pointer stays null.
    if (data) os_block_dealloc(data);
    return false;
}

// Hands the PDU and the address to the bearer. pdu and length refer to the caller's own fields:
// with no PDU or no bearer they are left as they are, the address is freed and no request is made.
void PostPdu(MmsTransactionBearer* bearer, ucs2_char* address, std::uint8_t*& pdu, std::uint32_t& length) {
    if (!pdu || length == 0 || !bearer) {
        engine_free(address);
        return;
    }
    // The fields are cleared before the call, not after it: the bearer owns the block from then
    // on, the destructor must not free it again, and a second Send finds nothing to post.
    std::uint8_t* body = pdu;
    const std::uint32_t size = length;
    pdu = nullptr;
    length = 0;
    bearer->Request(MMS_BEARER_POST, address, body, size, MMS_PDU_CONTENT_TYPE);
}

}  // namespace

// ---- CMmsTransaction ----

CMmsTransaction::~CMmsTransaction() { delete held_; }

// The base versions report nothing but still release what they are given, so the ownership rules
// hold for a class that does not override them.
void CMmsTransaction::Send(MmsTransactionBearer*, ucs2_char* address) { engine_free(address); }

void CMmsTransaction::Complete(CMmsClientObserver*, std::uint8_t, std::uint8_t* body, std::uint32_t) {
    ReleaseBody(body);
}

void CMmsTransaction::Fail(CMmsClientObserver*, std::uint8_t) {}

// Clearing held_ is what keeps the destructor from deleting a message that the listener now owns.
MmsMessage* CMmsTransaction::TakeHeld() {
    MmsMessage* held = held_;
    held_ = nullptr;
    return held;
}

// ---- CMmsSendTransaction ----

CMmsSendTransaction::~CMmsSendTransaction() {
    if (pdu_) os_block_dealloc(pdu_);
    engine_free(transaction_id_);
}

// Gives the message an id if it has none, keeps a copy of that id, encodes the message and deletes
// it. A failure at one step skips the later ones but still reaches the delete.
std::uint8_t CMmsSendTransaction::Init(MmsMessage* message, OocWord cookie) {
    cookie_ = cookie;
    if (!message) return MMS_TRANS_FAILED;
    bool ok = true;
    if (!message->TransactionId()) {
        // A message in encoded form writes the PDU it keeps: expanded, it
        // writes the id given here.
        char* id = mms_random_id(kSendIdLength);
        ok = id && message->Expand() && message->SetTransactionId(id);
        engine_free(id);
    }
    engine_free(transaction_id_);
    // The copy outlives the message, which is deleted below; Complete compares it with the id in
    // the answer.
    transaction_id_ = ok ? mms_strdup(message->TransactionId()) : nullptr;
    ok = ok && transaction_id_ && EncodePdu(*message, pdu_, pdu_length_);
    delete message;
    return ok ? MMS_TRANS_OK : MMS_TRANS_FAILED;
}

void CMmsSendTransaction::Send(MmsTransactionBearer* bearer, ucs2_char* address) {
    PostPdu(bearer, address, pdu_, pdu_length_);
}

void CMmsSendTransaction::Complete(CMmsClientObserver* listener, std::uint8_t status, std::uint8_t* body,
                                   std::uint32_t length) {
    if (status != MMS_TRANS_OK) {
        ReleaseBody(body);
        Fail(listener, status);
        return;
    }
    MmsMessage* conf = DecodeBody(body, length);
    // The null test comes first because the other two read the message; deleting a null conf does
    // nothing.
    if (!conf || conf->MessageType() != MMS_M_SEND_CONF || MajorVersion(*conf) != 1) {
        delete conf;
        Fail(listener, MMS_TRANS_FAILED);
        return;
    }
    // A confirmation answers the request that carries its transaction id:
    // one for another request (or without an id) says nothing of this one.
    const char* id = conf->TransactionId();
    if (!id || !transaction_id_ || std::strcmp(id, transaction_id_) != 0) {
        engine_debug_printf("MMS TRANSACTION : m-send-conf of another transaction\n");
        delete conf;
        Fail(listener, MMS_TRANS_FAILED);
        return;
    }
    const std::uint8_t response = conf->ResponseStatus();
    const char* charset = nullptr;
    const char* text = conf->ResponseText(&charset);
    // Text and charset are copied before conf is deleted, since a decoded message lends its values
    // out of its own block. If a copy fails for lack of memory, the listener gets null for it and
    // the status is unchanged.
    char* text_copy = text ? mms_strdup(text) : nullptr;
    char* charset_copy = text && charset ? mms_strdup(charset) : nullptr;
    delete conf;
    MmsMessage* held = TakeHeld();
    if (listener) {
        listener->OnSendResult(cookie_, response == kResponseOk ? MMS_TRANS_OK : MMS_TRANS_FAILED, text_copy,
                               charset_copy, held);
    } else {
        engine_free(text_copy);
        engine_free(charset_copy);
        delete held;
    }
}

void CMmsSendTransaction::Fail(CMmsClientObserver* listener, std::uint8_t status) {
    MmsMessage* held = TakeHeld();
    if (listener) {
        listener->OnSendResult(cookie_, status, nullptr, nullptr, held);
    } else {
        delete held;
    }
}

// ---- CMmsRetrieveTransaction ----

CMmsRetrieveTransaction::~CMmsRetrieveTransaction() { engine_free(location_); }

bool CMmsRetrieveTransaction::Fetchable(const char* url) {
    if (!url) return false;
    return strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0;
}

std::uint8_t CMmsRetrieveTransaction::Init(MmsMessage* notification, OocWord cookie) {
    cookie_ = cookie;
    if (!notification) return MMS_TRANS_FAILED;
    // The notification belongs to the transaction from here on, also when a later step fails; the
    // destructor then deletes it.
    delete held_;
    held_ = notification;
    engine_free(location_);
    location_ = nullptr;
    const char* location = notification->ContentLocation();
    if (!location) return MMS_TRANS_NO_LOCATION;
    if (!Fetchable(location)) {
        engine_debug_printf("MMS TRANSACTION : content location neither http nor https, not fetched\n");
        return MMS_TRANS_FAILED;
    }
    location_ = mms_strdup(location);
    return location_ ? MMS_TRANS_OK : MMS_TRANS_FAILED;
}

void CMmsRetrieveTransaction::Send(MmsTransactionBearer* bearer, ucs2_char* address) {
    engine_free(address);
    // The scheme is checked again right before the request. The address has been released by now,
    // so leaving here leaks nothing.
    if (!location_ || !bearer || !Fetchable(location_)) return;
    ucs2_char* url = AsciiToUcs2(location_);
    if (!url) {
        engine_debug_printf("MMS TRANSACTION : no memory for the content location\n");
        return;
    }
    // The bearer takes url, so it is not freed here; location_ stays with the transaction.
    bearer->Request(MMS_BEARER_GET, url, nullptr, 0, nullptr);
}

void CMmsRetrieveTransaction::Complete(CMmsClientObserver* listener, std::uint8_t status, std::uint8_t* body,
                                       std::uint32_t length) {
    if (status != MMS_TRANS_OK) {
        ReleaseBody(body);
        Fail(listener, status);
        return;
    }
    // Checked before decoding, so an oversized body is freed unread: 46080 octets still pass,
    // 46081 do not.
    if (length > MMS_RETRIEVE_LIMIT) {
        engine_debug_printf("MMS TRANSACTION : m-retrieve-conf of %u octets refused\n", static_cast<unsigned>(length));
        ReleaseBody(body);
        Fail(listener, MMS_TRANS_FAILED);
        return;
    }
    MmsMessage* message = DecodeBody(body, length);
    if (!message || message->MessageType() != MMS_M_RETRIEVE_CONF) {
        delete message;
        Fail(listener, MMS_TRANS_FAILED);
        return;
    }
    const bool known_version = MajorVersion(*message) == 1;
    MmsMessage* held = TakeHeld();
    // With no listener to take them, both messages are deleted here: the decoded one and the
    // notification.
    if (!listener) {
        delete message;
        delete held;
        return;
    }
    // A message of another version, or without one, goes out with a failed status and the extra
    // value 132, so the listener can still answer the server.
    listener->OnRetrieveResult(cookie_, message, known_version ? MMS_TRANS_OK : MMS_TRANS_FAILED, held,
                               known_version ? 0 : MMS_STATUS_UNRECOGNISED);
}

void CMmsRetrieveTransaction::Fail(CMmsClientObserver* listener, std::uint8_t status) {
    MmsMessage* held = TakeHeld();
    if (listener) {
        listener->OnRetrieveResult(cookie_, nullptr, status, held, 0);
    } else {
        delete held;
    }
}

// ---- CMmsNotifyTransaction ----

CMmsNotifyTransaction::~CMmsNotifyTransaction() {
    if (pdu_) os_block_dealloc(pdu_);
}

// Builds the answer in a temporary message and keeps only its encoded PDU. The notification is
// held from the start and goes to the listener with the result.
std::uint8_t CMmsNotifyTransaction::Init(MmsMessage* notification, std::uint8_t response_code, OocWord cookie,
                                         std::uint8_t acknowledge, std::uint8_t status) {
    cookie_ = cookie;
    if (!notification) return MMS_TRANS_FAILED;
    delete held_;
    held_ = notification;
    if (pdu_) os_block_dealloc(pdu_);
    pdu_ = nullptr;
    pdu_length_ = 0;

    MmsMessage* answer = mms_message_new_request();
    const char* id = notification->TransactionId();
    // The answer repeats the notification's transaction id; without one there is nothing to tie it
    // to, and Init fails.
    bool ok = answer && id && answer->SetTransactionId(id);
    if (ok) {
        MmsVersionField* version = VersionOneZero();
        ok = version && answer->SetVersion(version);
    }
    if (ok && acknowledge) {
        ok = answer->SetMessageType(MMS_M_ACKNOWLEDGE_IND);
    } else if (ok) {
        std::uint8_t value = status;
        // A status other than 0 wins over the response code: status 132 is sent as 132 whatever
        // the code, while status 0 with code 0x21 gives 130.
        if (value == 0) {
            switch (response_code) {
                case MMS_RESPONSE_RETRIEVED: value = 129; break;
                case MMS_RESPONSE_REJECTED: value = 130; break;
                case MMS_RESPONSE_DEFERRED: value = 131; break;
                default: value = 0; break;
            }
        }
        // SetStatus refuses a value outside 0x80 to 0x84.
        ok = answer->SetMessageType(MMS_M_NOTIFYRESP_IND) && answer->SetStatus(value);
        if (!ok) engine_debug_printf("MMS TRANSACTION : no X-Mms-Status for %u\n", static_cast<unsigned>(value));
    }
    ok = ok && EncodePdu(*answer, pdu_, pdu_length_);
    delete answer;
    return ok ? MMS_TRANS_OK : MMS_TRANS_FAILED;
}

void CMmsNotifyTransaction::Send(MmsTransactionBearer* bearer, ucs2_char* address) {
    PostPdu(bearer, address, pdu_, pdu_length_);
}

void CMmsNotifyTransaction::Complete(CMmsClientObserver* listener, std::uint8_t status, std::uint8_t* body,
                                     std::uint32_t) {
    ReleaseBody(body);
    // Fail only passes the status on, so a successful post is reported through it as well, with
    // MMS_TRANS_OK.
    Fail(listener, status);
}

void CMmsNotifyTransaction::Fail(CMmsClientObserver* listener, std::uint8_t status) {
    MmsMessage* held = TakeHeld();
    if (listener) {
        listener->OnNotifyResult(cookie_, status, held);
    } else {
        delete held;
    }
}
