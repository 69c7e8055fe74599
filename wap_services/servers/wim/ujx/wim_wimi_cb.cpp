// The callback table the WIM server hands the WIM interface core at start.
// Each answering entry finds the waiting request by the handle it is given,
// builds the answer of resource 0x71 and sends it through the request;
// buffers handed to an entry are its own and are freed after copying,
// whether or not a request was found.
#include <cstring>

#include "SimTrace.h"
#include "cryptolib.h"
#include "host/fatal.h"
#include "ooc.h"
#include "wim_access.h"
#include "wim_cb.h"
#include "wim_msg.h"
#include "wim_pemba.h"
#include "wim_request.h"

namespace {

// The card delegate's event for card data to send.
constexpr std::uint16_t kCardSend = 0x6212;
constexpr std::uint16_t kCardOpen = 0x6210;
// The card-response status of card data that could not be copied.
constexpr std::uint8_t kCardCopyFailed = 1;

// The answer to a waiting request (null without one). Without memory for
// it nothing can be sent, and the request goes rather than wait in the
// queue until the server stops.
template <class T>
T* NewReply(WIMRequest* request, std::uint8_t id, std::size_t length) {
    if (!request) return nullptr;
    auto* reply = reinterpret_cast<T*>(wim_reply_new(id, length));
    if (!reply) wim_request_send_reply(request, nullptr);
    return reply;
}

// Traces give the answer's id and length, never its bytes.
void Send(WIMRequest* request, void* reply) {
    SimDebugPrintf("WIMServer: answer 0x%02x by callback, handle %u", static_cast<std::uint8_t*>(reply)[1],
                   static_cast<unsigned>(wim_request_handle(request)));
    wim_request_send_reply(request, static_cast<std::uint8_t*>(reply));
}

// An answer of a status (3 bytes) or a status and a value (4 bytes).
void AnswerStatus(std::uint8_t handle, std::uint8_t id, std::size_t length, std::uint8_t status,
                  std::uint8_t value) {
    WIMRequest* request = wim_request_find(handle);
    if (!request) return;
    auto* reply = NewReply<WimStatusResp>(request, id, length);
    if (!reply) return;
    reply->status = status;
    if (length > WIM_STATUS_RESP_BYTES) reply->value = value;
    Send(request, reply);
}

// A new length record over the bytes (taken over); null when none can be had.
WimData* NewData(std::uint16_t length, std::uint8_t* bytes) {
    auto* record = static_cast<WimData*>(wim_pemba_calloc(sizeof(WimData)));
    if (!record) return nullptr;
    record->length = length;
    record->data = bytes;
    return record;
}

// ---- Entries ----

void CardOpen(std::uint8_t, std::uint8_t) {
    if (void* deleg = wim_server_card_deleg()) ooc_send0(deleg, kCardOpen);
}

void StopDone(std::uint8_t) {}

void PinStatus(std::uint8_t handle, std::uint8_t value, std::uint8_t status, WimPinStatusRecord* record) {
    WIMRequest* request = wim_request_find(handle);
    WimPinStatusResp* reply = NewReply<WimPinStatusResp>(request, WIM_PIN_STATUS_RESP, sizeof(WimPinStatusResp));
    if (reply) {
        reply->status = status;
        reply->value = value;
        if (record) {
            reply->state = record->state;
            reply->secondState = record->secondState;
            auto* label = static_cast<WimData*>(wim_pemba_calloc(sizeof(WimData)));
            auto* item = static_cast<WimShortData*>(wim_pemba_calloc(sizeof(WimShortData)));
            if (label && item) {
                reply->buffer = record->buffer;
                record->buffer = nullptr;
                label->length = record->labelLength;
                label->data = record->label;
                record->label = nullptr;
                item->length = record->itemLength;
                item->data = record->item;
                record->item = nullptr;
                reply->label = label;
                reply->item = item;
            } else {
                wim_pemba_free(label);
                wim_pemba_free(item);
                reply->status = WIM_STATUS_NO_MEMORY;
            }
        }
    }
    wim_pemba_free_pin_status_record(record);
    if (reply) Send(request, reply);
}

void VerifyPin(std::uint8_t handle, std::uint8_t value, std::uint8_t status) {
    AnswerStatus(handle, WIM_VERIFY_PIN_RESP, WIM_STATUS_VALUE_RESP_BYTES, status, value);
}
void PinChange(std::uint8_t handle, std::uint8_t status) {
    AnswerStatus(handle, WIM_PIN_CHANGE_RESP, WIM_STATUS_RESP_BYTES, status, 0);
}
void PinUnblock(std::uint8_t handle, std::uint8_t status) {
    AnswerStatus(handle, WIM_PIN_UNBLOCK_RESP, WIM_STATUS_RESP_BYTES, status, 0);
}
void PinDisable(std::uint8_t handle, std::uint8_t status) {
    AnswerStatus(handle, WIM_PIN_DISABLE_RESP, WIM_STATUS_RESP_BYTES, status, 0);
}
void PinEnable(std::uint8_t handle, std::uint8_t status) {
    AnswerStatus(handle, WIM_PIN_ENABLE_RESP, WIM_STATUS_RESP_BYTES, status, 0);
}

void CertDetails(std::uint8_t handle, std::uint8_t status, WimiCertInfo* record) {
    WIMRequest* request = wim_request_find(handle);
    auto* reply = NewReply<WimCertDetailsResp>(request, WIM_CERT_DETAILS_RESP, sizeof(WimCertDetailsResp));
    if (!reply) {
        wim_pemba_free_record(record);
        return;
    }
    reply->status = status;
    reply->record = record;
    Send(request, reply);
}

void CertParse(std::uint8_t handle, std::uint8_t status, std::uint16_t length, std::uint8_t* data,
               WimiCertInfo* record) {
    WIMRequest* request = wim_request_find(handle);
    auto* reply = NewReply<WimCertParseResp>(request, WIM_CERT_PARSE_RESP, sizeof(WimCertParseResp));
    if (!reply) {
        wim_pemba_free_record(record);
        wim_pemba_free(data);
        return;
    }
    reply->status = status;
    wim_be16_set(reply->length, length);
    reply->data = data;
    reply->record = record;
    Send(request, reply);
}

void HookStatus(std::uint8_t handle, std::uint8_t value, std::uint8_t status) {
    if (WIMRequest* request = wim_request_find(handle)) wim_request_hook_status(request, status, value);
}

void CertDelete(std::uint8_t handle, std::uint8_t value, std::uint8_t status) {
    AnswerStatus(handle, WIM_CERT_DELETE_RESP, WIM_STATUS_VALUE_RESP_BYTES, status, value);
}

void HookData(std::uint8_t handle, std::uint8_t status, std::uint8_t type, std::uint16_t length,
              std::uint8_t* data) {
    if (WIMRequest* request = wim_request_find(handle)) {
        wim_request_hook_data(request, status, type, length, data);
    } else {
        wim_pemba_free(data);
    }
}

// 0x29 and 0x2B: the result in a new length record.
void AnswerSigned(std::uint8_t id, std::uint8_t handle, std::uint8_t status, std::uint16_t length,
                  std::uint8_t* data) {
    WIMRequest* request = wim_request_find(handle);
    auto* reply = NewReply<WimSignResp>(request, id, sizeof(WimSignResp));
    if (!reply) {
        wim_pemba_free(data);
        return;
    }
    reply->status = status;
    if (data) {
        reply->result = NewData(length, data);
        if (!reply->result) {
            wim_pemba_free(data);
            reply->status = WIM_STATUS_NO_MEMORY;
        }
    }
    Send(request, reply);
}

void SignedContent(std::uint8_t handle, std::uint8_t status, std::uint16_t length, std::uint8_t* data) {
    AnswerSigned(WIM_SIGNED_CONTENT_RESP, handle, status, length, data);
}
void DataSign(std::uint8_t handle, std::uint8_t status, std::uint16_t length, std::uint8_t* data) {
    AnswerSigned(WIM_DATA_SIGN_RESP, handle, status, length, data);
}

void Random8(std::uint8_t, std::uint8_t* length, std::uint8_t** buffer) {
    constexpr std::uint16_t kChallenge = 8;
    auto* bytes = static_cast<std::uint8_t*>(wim_pemba_malloc(kChallenge));
    if (bytes) cryptolib_rand_get(bytes, kChallenge);
    if (length) *length = bytes ? kChallenge : 0;
    if (buffer) {
        *buffer = bytes;
    } else {
        wim_pemba_free(bytes);
    }
}

void CardSend(std::uint8_t, std::uint8_t slot, std::uint8_t second, std::uint16_t length,
              const std::uint8_t* data) {
    void* deleg = wim_server_card_deleg();
    if (!deleg) return;
    void* copy = wim_pemba_memdup(data, length);
    if (!copy) {
        wim_access_card_response(slot, kCardCopyFailed, 0, nullptr);
        return;
    }
    ooc_send(deleg, kCardSend, second, static_cast<OocWord>(length) | static_cast<OocWord>(slot) << 16,
             ooc_ptr(copy));
}

void CardOpened(std::uint8_t, std::uint8_t slot) { wim_access_card_open_result(slot, 0, 0, nullptr); }

void Unsupported(std::uint8_t) { host::assert_report("0", __FILE__, __LINE__); }
void Ignored(std::uint8_t) {}

void Random(std::uint8_t handle, std::uint16_t length, std::uint8_t* data) {
    WIMRequest* request = wim_request_find(handle);
    auto* reply = NewReply<WimRandomResp>(request, WIM_RANDOM_RESP, wim_random_resp_bytes(length));
    if (reply) {
        wim_be16_set(reply->length, length);
        if (data) std::memcpy(reply->bytes, data, length);
    }
    wim_pemba_free(data);
    if (reply) Send(request, reply);
}

void ClientKeyExch(std::uint8_t handle, std::uint8_t context, std::uint8_t status, std::uint16_t length,
                   std::uint8_t* data, void* pointer) {
    WIMRequest* request = wim_request_find(handle);
    auto* reply = NewReply<WimTlsClientKeyExchGetResp>(request, WIM_TLS_CLIENTKEYEXCH_GET_RESP,
                                                       wim_tls_clientkeyexch_resp_bytes(length));
    if (reply) {
        reply->context = context;
        reply->status = status;
        reply->pointer = pointer;
        wim_be16_set(reply->length, length);
        if (data) std::memcpy(reply->bytes, data, length);
    } else {
        wim_pemba_free(pointer);
    }
    wim_pemba_free(data);
    if (reply) Send(request, reply);
}

void AnswerData(std::uint8_t id, std::uint8_t handle, std::uint8_t context, std::uint8_t status,
                std::uint16_t length, std::uint8_t* data) {
    WIMRequest* request = wim_request_find(handle);
    auto* reply = NewReply<WimTlsDataResp>(request, id, wim_tls_data_resp_bytes(length));
    if (reply) {
        reply->context = context;
        reply->status = status;
        wim_be16_set(reply->length, length);
        if (data) std::memcpy(reply->bytes, data, length);
    }
    wim_pemba_free(data);
    if (reply) Send(request, reply);
}

void HashSign(std::uint8_t handle, std::uint8_t context, std::uint8_t status, std::uint16_t length,
              std::uint8_t* data) {
    AnswerData(WIM_TLS_HASH_SIGN_RESP, handle, context, status, length, data);
}

void Finished(std::uint8_t handle, std::uint8_t context, std::uint8_t status, std::uint16_t length,
              std::uint8_t* data) {
    AnswerData(WIM_TLS_FINISHED_GET_RESP, handle, context, status, length, data);
}

void Keys(std::uint8_t handle, std::uint8_t context, std::uint8_t status, std::uint16_t macLength,
          std::uint8_t* clientMac, std::uint8_t* serverMac, std::uint16_t keyLength, std::uint8_t* clientKey,
          std::uint8_t* serverKey, std::uint16_t ivLength, std::uint8_t* clientIv, std::uint8_t* serverIv,
          void* pointer) {
    WIMRequest* request = wim_request_find(handle);
    auto* reply = NewReply<WimTlsKeysGetResp>(request, WIM_TLS_KEYS_GET_RESP,
                                              wim_tls_keys_resp_bytes(macLength, keyLength, ivLength));
    std::uint8_t* const parts[6] = {clientMac, serverMac, clientKey, serverKey, clientIv, serverIv};
    const std::uint16_t lengths[6] = {macLength, macLength, keyLength, keyLength, ivLength, ivLength};
    if (reply) {
        reply->context = context;
        reply->status = status;
        reply->pointer = pointer;
        wim_be16_set(reply->macLength, macLength);
        wim_be16_set(reply->keyLength, keyLength);
        wim_be16_set(reply->ivLength, ivLength);
        std::uint8_t* at = reply->bytes;
        for (int i = 0; i < 6; ++i) {
            if (parts[i]) std::memcpy(at, parts[i], lengths[i]);
            at += lengths[i];
        }
    } else {
        wim_pemba_free(pointer);
    }
    // Key material: wiped before the blocks go back.
    for (int i = 0; i < 6; ++i)
        if (parts[i]) wim_pemba_wipe_free(parts[i], lengths[i]);
    if (reply) Send(request, reply);
}

}  // namespace

extern const WimCallbacks wim_wimi_cb = {
    CardOpen,
    StopDone,
    PinStatus,
    VerifyPin,
    PinChange,
    PinUnblock,
    PinDisable,
    PinEnable,
    CertDetails,
    CertParse,
    HookStatus,
    CertDelete,
    HookData,
    SignedContent,
    DataSign,
    Random8,
    CardSend,
    CardOpened,
    Unsupported,
    Ignored,
    Ignored,
    {Unsupported, Unsupported, Unsupported, Unsupported, Unsupported, Unsupported, Unsupported, Unsupported},
    Random,
    ClientKeyExch,
    HashSign,
    Keys,
    Finished,
    Unsupported,
    nullptr,
};

static_assert(offsetof(WimCallbacks, end) == 35 * sizeof(void*), "35 entries, then the null end");
