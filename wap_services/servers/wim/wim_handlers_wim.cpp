// The WIM server's handlers of the PIN, WIM, certificate and signing
// requests (0x00 to 0x2F). Each checks that the requester lies on this
// device before it touches a pointer of the request, takes a fresh handle
// before its call into the access layer, and by the status answers at once,
// leaves the request pending for a callback (its message freed) or, when a
// callback has answered already, returns.
//
// PINs and codes reach the core as counted copies; their length records are
// wiped before they are freed. Nothing here traces PIN or code bytes.
#include <cstring>

#include "SimTrace.h"
#include "wim_cert_store.h"
#include "wim_cert_struct.h"
#include "cryptolib.h"
#include "wim_access.h"
#include "wim_handlers.h"
#include "wim_pemba.h"

namespace {

template <class T>
T* Payload(WIMRequest* request) {
    return reinterpret_cast<T*>(wim_request_payload(request));
}

// The request's payload as T, or null (the request dropped) when it is too
// short for it.
template <class T>
T* Fields(WIMRequest* request, std::size_t bytes = sizeof(T)) {
    if (!wim_req_has(request, bytes)) {
        wim_req_drop_short(request);
        return nullptr;
    }
    return Payload<T>(request);
}

template <class T>
T* NewReply(std::uint8_t id, std::size_t length = sizeof(T)) {
    return reinterpret_cast<T*>(wim_reply_new(id, length));
}

void Send(WIMRequest* request, void* reply) { wim_request_send_reply(request, static_cast<std::uint8_t*>(reply)); }

// No memory for the answer: nothing can be sent, so the request goes (it
// would otherwise wait in the queue until the server stops).
void NoAnswer(WIMRequest* request) {
    wim_server_log_drop("WIMServer: no memory for answer 0x%02x", wim_request_message_id(request) + 1);
    wim_request_send_reply(request, nullptr);
}

std::uint8_t Handle(WIMRequest* request) {
    const std::uint8_t handle = wim_access_handle_new();
    wim_request_handle_set(request, handle);
    return handle;
}

// Takes a pointer field over from the request: the message no longer holds
// it once the request's pointers have passed on.
template <class T>
T* Take(T*& field) {
    T* value = field;
    field = nullptr;
    return value;
}

// A length record freed with its bytes, zeroed first (PINs, codes).
void WipeData(WimData* record) {
    if (!record) return;
    if (record->data) wim_pemba_wipe_free(record->data, record->length);
    wim_pemba_free(record);
}

void FreeData(WimData* record) {
    if (!record) return;
    wim_pemba_free(record->data);
    wim_pemba_free(record);
}

void FreeCounted(std::uint8_t* counted) {
    if (counted) wim_pemba_wipe_free(counted, 1u + counted[0]);
}

// The counted string of a PIN or code: length = the record's low length
// byte, then the bytes. The record goes (wiped) in every case; null when no
// memory is left. A missing record gives an empty string.
std::uint8_t* CountedCopy(WimData* record) {
    const std::uint8_t length =
        record && record->data ? static_cast<std::uint8_t>(record->length & 0xFF) : static_cast<std::uint8_t>(0);
    SimDebugPrintf("WIMServer: PIN or code of %u bytes", static_cast<unsigned>(length));
    auto* counted = static_cast<std::uint8_t*>(wim_pemba_malloc(1u + length));
    if (counted) {
        counted[0] = length;
        if (length) std::memcpy(counted + 1, record->data, length);
    }
    WipeData(record);
    return counted;
}

// A pending status leaves the request queued for its callback.
bool Pending(WIMRequest* request, std::uint8_t status) {
    if (status != WIM_STATUS_PENDING) return false;
    wim_request_payload_free(request);
    return true;
}

void AnswerStatus(WIMRequest* request, std::uint8_t id, std::uint8_t status) {
    SimDebugPrintf("WIMServer: answer 0x%02x, status %u", id, static_cast<unsigned>(status));
    wim_req_answer_status(request, id, WIM_STATUS_RESP_BYTES, status, 0);
}

void AnswerStatusValue(WIMRequest* request, std::uint8_t id, std::uint8_t status, std::uint8_t value) {
    SimDebugPrintf("WIMServer: answer 0x%02x, status %u, value %u", id, static_cast<unsigned>(status),
                   static_cast<unsigned>(value));
    wim_req_answer_status(request, id, WIM_STATUS_VALUE_RESP_BYTES, status, value);
}

// The certificate type of a parse request: 0xF0, 0xF1 and 0xF2 name the
// formats 32, 64 and 128.
std::uint8_t ParseFormat(std::uint8_t type) {
    switch (type) {
        case 0xF0:
            return 32;
        case 0xF1:
            return 64;
        case 0xF2:
            return 128;
        default:
            return type;
    }
}

// Run on every completion of a parse before its answer: a certificate the
// store holds already (in either group) is reported as such.
std::uint8_t ParseCheck(std::uint8_t status, const WimiCertInfo*, std::uint16_t length, const std::uint8_t* data) {
    if (status != WIM_STATUS_OK && status != WIM_STATUS_PENDING) return status;
    if (!data || !length) return status;
    for (std::uint16_t flags : {std::uint16_t{0}, std::uint16_t{1}})
        if (wim_ds_cert_stored(flags, data, length) == WIM_STATUS_OK) return WIM_STATUS_ALREADY_STORED;
    return status;
}

// 0x06 and 0x08: two codes.
using CodesCall = std::uint8_t (*)(std::uint8_t*, std::uint8_t*, std::uint8_t*, std::uint8_t);

void PinCodes(WIMRequest* request, std::uint8_t answerId, CodesCall call) {
    auto* req = Fields<WimPinCodesReq>(request);
    if (!req) return;
    if (!wim_request_is_local(request)) {
        AnswerStatus(request, answerId, WIM_STATUS_NOT_SERVED);
        return;
    }
    std::uint8_t* reference = Take(req->reference);
    std::uint8_t* first = CountedCopy(Take(req->first));
    std::uint8_t* second = CountedCopy(Take(req->second));
    std::uint8_t status;
    if (!first || !second) {
        wim_pemba_free(reference);
        FreeCounted(first);
        FreeCounted(second);
        status = WIM_STATUS_NO_MEMORY;
    } else {
        status = call(reference, first, second, Handle(request));
        if (Pending(request, status)) return;
    }
    AnswerStatus(request, answerId, status);
}

// 0x0A and 0x0C: one PIN.
using PinCall = std::uint8_t (*)(std::uint8_t*, std::uint8_t*, std::uint8_t);

void PinOne(WIMRequest* request, std::uint8_t answerId, PinCall call) {
    auto* req = Fields<WimPinReq>(request);
    if (!req) return;
    std::uint8_t status = WIM_STATUS_NOT_SERVED;
    if (wim_request_is_local(request)) {
        std::uint8_t* reference = Take(req->reference);
        std::uint8_t* pin = CountedCopy(Take(req->pin));
        if (!pin) {
            wim_pemba_free(reference);
        } else {
            status = call(reference, pin, Handle(request));
            if (Pending(request, status)) return;
        }
    }
    AnswerStatus(request, answerId, status);
}

// 0x28 and 0x2A: a signing record {length, key reference, counted PIN, copy
// of the data}; the request's PIN and data records go. Null when memory is
// short (the reference freed).
WimiSignContent* SignRecord(std::uint8_t* reference, WimData* pin, WimData* data) {
    auto* record = static_cast<WimiSignContent*>(wim_pemba_calloc(sizeof(WimiSignContent)));
    std::uint8_t* counted = CountedCopy(pin);
    std::uint8_t* copy = nullptr;
    const std::uint16_t length = data && data->data ? data->length : 0;
    if (length) copy = static_cast<std::uint8_t*>(wim_pemba_memdup(data->data, length));
    FreeData(data);
    if (!record || !counted || (length && !copy)) {
        wim_pemba_free(record);
        FreeCounted(counted);
        wim_pemba_free(copy);
        wim_pemba_free(reference);
        return nullptr;
    }
    SimDebugPrintf("WIMServer: signing %u bytes", static_cast<unsigned>(length));
    record->contentLength = length;
    record->keyReference = reference;
    record->pin = counted;
    record->content = copy;
    return record;
}

void AnswerSign(WIMRequest* request, std::uint8_t answerId, std::uint8_t status) {
    auto* reply = NewReply<WimSignResp>(answerId);
    if (!reply) return NoAnswer(request);
    reply->status = status;
    Send(request, reply);
}

}  // namespace

// ---- PINs ----

void wim_req_pin_list(WIMRequest* request) {
    auto* req = Fields<WimPinListReq>(request);
    if (!req) return;
    std::uint8_t status = WIM_STATUS_NOT_SERVED;
    std::uint8_t count = 0;
    WimPinListRecord* list = nullptr;
    if (wim_request_is_local(request)) status = wim_access_pin_list(Take(req->reference), &count, &list);
    auto* reply = NewReply<WimPinListResp>(WIM_PIN_LIST_RESP);
    if (!reply) {
        wim_pemba_free_pin_list_record(list);
        return NoAnswer(request);
    }
    reply->status = status;
    reply->count = count;
    reply->list = list;
    Send(request, reply);
}

void wim_req_pin_status(WIMRequest* request) {
    auto* req = Fields<WimPinStatusReq>(request);
    if (!req) return;
    std::uint8_t status = WIM_STATUS_NOT_SERVED;
    if (wim_request_is_local(request)) {
        wim_request_operation_id_set(request, req->operationId);
        status = wim_access_pin_status(req->kind, Take(req->reference), Handle(request), req->operationId);
        if (Pending(request, status)) return;
        if (status == WIM_STATUS_OK) return;  // answered through the callback
    }
    auto* reply = NewReply<WimPinStatusResp>(WIM_PIN_STATUS_RESP);
    if (!reply) return NoAnswer(request);
    reply->status = status;
    Send(request, reply);
}

void wim_req_verify_pin(WIMRequest* request) {
    auto* req = Fields<WimVerifyPinReq>(request);
    if (!req) return;
    const std::uint8_t pinId = req->operationId;
    wim_request_operation_id_set(request, pinId);
    std::uint8_t status = WIM_STATUS_NOT_SERVED;
    if (wim_request_is_local(request)) {
        std::uint8_t* reference = Take(req->reference);
        std::uint8_t* pin = CountedCopy(Take(req->pin));
        if (!pin) {
            wim_pemba_free(reference);
            status = WIM_STATUS_NO_MEMORY;
        } else {
            status = wim_access_pin_verify(reference, pin, Handle(request), pinId);
            if (Pending(request, status)) return;
        }
    }
    AnswerStatusValue(request, WIM_VERIFY_PIN_RESP, status, pinId);
}

void wim_req_pin_change(WIMRequest* request) { PinCodes(request, WIM_PIN_CHANGE_RESP, wim_access_pin_change); }

void wim_req_pin_unblock(WIMRequest* request) { PinCodes(request, WIM_PIN_UNBLOCK_RESP, wim_access_pin_unblock); }

void wim_req_pin_enable(WIMRequest* request) { PinOne(request, WIM_PIN_ENABLE_RESP, wim_access_pin_enable); }

void wim_req_pin_disable(WIMRequest* request) { PinOne(request, WIM_PIN_DISABLE_RESP, wim_access_pin_disable); }

// ---- WIMs ----

void wim_req_wim_list(WIMRequest* request) {
    auto* req = Fields<WimListReq>(request);
    if (!req) return;
    std::uint8_t status = WIM_STATUS_NOT_SERVED;
    std::uint8_t count = 0;
    WimWimListNode* list = nullptr;
    if (wim_request_is_local(request)) status = wim_access_wim_list(req->selector, &list, &count);
    auto* reply = NewReply<WimListResp>(WIM_LIST_RESP);
    if (!reply) {
        wim_pemba_free_wim_list(list);
        return NoAnswer(request);
    }
    reply->status = status;
    reply->count = count;
    reply->list = list;
    Send(request, reply);
}

void wim_req_wim_details(WIMRequest* request) {
    auto* req = Fields<WimDetailsReq>(request);
    if (!req) return;
    auto* reply = NewReply<WimDetailsResp>(WIM_DETAILS_RESP);
    std::uint8_t status = WIM_STATUS_NOT_SERVED;
    WimDetailsRecord* details = nullptr;
    if (wim_request_is_local(request)) status = wim_access_wim_details(Take(req->reference), &details);
    if (status == WIM_STATUS_OK && details && reply) {
        WimData* texts[3] = {};
        bool made = true;
        for (auto*& text : texts) made = (text = static_cast<WimData*>(wim_pemba_calloc(sizeof(WimData)))) && made;
        if (made) {
            reply->detail[0] = details->detail[0];
            reply->detail[1] = details->detail[1];
            reply->buffer = Take(details->buffer);
            for (int i = 0; i < 3; ++i) {
                texts[i]->length = details->text[i].length;
                texts[i]->data = Take(details->text[i].data);
                reply->text[i] = texts[i];
            }
        } else {
            for (auto* text : texts) wim_pemba_free(text);
            status = WIM_STATUS_NO_MEMORY;
        }
    }
    wim_pemba_free_details_record(details);
    if (!reply) return NoAnswer(request);
    reply->status = status;
    Send(request, reply);
}

void wim_req_wim_close(WIMRequest* request) {
    auto* req = Fields<WimCloseReq>(request);
    if (!req) return;
    if (wim_request_is_local(request)) (void)wim_access_wim_close(Take(req->reference));
    std::uint8_t* reply = wim_reply_new(WIM_CLOSE_RESP, WIM_EMPTY_RESP_BYTES);
    if (!reply) return NoAnswer(request);
    Send(request, reply);
}

// ---- Certificates ----

void wim_req_cert_list(WIMRequest* request) {
    auto* req = Fields<WimCertListReq>(request);
    if (!req) return;
    std::uint8_t status = WIM_STATUS_NOT_SERVED;
    std::uint8_t count = 0;
    WimListNode* list = nullptr;
    if (wim_request_is_local(request)) {
        CryptolibRsaKey* key = Take(req->key);
        cryptolib_rsa_key_free(&key);
        status = wim_access_cert_list(Take(req->filter), &list, &count);
    }
    auto* reply = NewReply<WimCertListResp>(WIM_CERT_LIST_RESP);
    if (!reply) {
        wim_pemba_free_node_list(list);
        return NoAnswer(request);
    }
    reply->status = status;
    reply->count = count;
    reply->list = list;
    Send(request, reply);
}

void wim_req_cert_delete(WIMRequest* request) {
    auto* req = Fields<WimCertDeleteReq>(request);
    if (!req) return;
    const std::uint8_t operationId = req->operationId;
    wim_request_operation_id_set(request, operationId);
    std::uint8_t status = WIM_STATUS_NOT_SERVED;
    if (wim_request_is_local(request)) {
        status = wim_access_cert_delete(Take(req->reference), Handle(request));
        if (Pending(request, status)) return;
        if (status == WIM_STATUS_OK) return;  // answered through the callback
    }
    AnswerStatusValue(request, WIM_CERT_DELETE_RESP, status, operationId);
}

void wim_req_cert_save_hook(WIMRequest* request, std::uint8_t status, std::uint8_t value) {
    AnswerStatusValue(request, WIM_CERT_SAVE_RESP, status, value);
}

void wim_req_cert_save(WIMRequest* request) {
    auto* req = Fields<WimCertSaveReq>(request);
    if (!req) return;
    if (!wim_request_is_local(request)) {
        wim_req_cert_save_hook(request, WIM_STATUS_NOT_SERVED, 0);
        return;
    }
    auto* record = static_cast<WimCertSaveRecord*>(wim_pemba_calloc(sizeof(WimCertSaveRecord)));
    std::uint8_t* keyHash = Take(req->keyHash);
    std::uint8_t* data = Take(req->data);
    std::uint8_t* label = Take(req->label);
    std::uint8_t* reference = Take(req->reference);
    // The hashes' lengths come from outside: no more than their fields hold.
    const std::uint8_t keyIdLength =
        req->keyIdHashLength < sizeof req->keyIdHash ? req->keyIdHashLength : std::uint8_t{sizeof req->keyIdHash};
    const std::uint8_t subjectLength = req->subjectHashLength < sizeof req->subjectHash
                                           ? req->subjectHashLength
                                           : std::uint8_t{sizeof req->subjectHash};
    bool made = record != nullptr;
    if (record) {
        record->type = req->type;
        record->flags = wim_be16(req->flags);
        record->length = wim_be16(req->length);
        record->labelLength = req->labelLength;
        record->keyHash = keyHash;
        record->data = data;
        record->label = label;
        record->reference = reference;
        if (keyIdLength) {
            record->keyIdHashLength = keyIdLength;
            record->keyIdHash = static_cast<std::uint8_t*>(wim_pemba_memdup(req->keyIdHash, keyIdLength));
            made = made && record->keyIdHash;
        }
        if (subjectLength) {
            record->subjectHashLength = subjectLength;
            record->subjectHash = static_cast<std::uint8_t*>(wim_pemba_memdup(req->subjectHash, subjectLength));
            made = made && record->subjectHash;
        }
    }
    if (!made) {
        if (record) {
            wim_pemba_free_save_record(&record);  // with the four pointers it took
        } else {
            wim_pemba_free(keyHash);
            wim_pemba_free(data);
            wim_pemba_free(label);
            wim_pemba_free(reference);
        }
        wim_req_cert_save_hook(request, WIM_STATUS_NO_MEMORY, 0);
        return;
    }
    const std::uint8_t operationId = req->operationId;
    wim_request_operation_id_set(request, operationId);
    wim_request_payload_free(request);
    const std::uint8_t status = wim_access_cert_save(record, Handle(request));
    if (status == WIM_STATUS_OK || status == WIM_STATUS_PENDING) return;
    wim_req_cert_save_hook(request, status, operationId);
}

void wim_req_cert_parse(WIMRequest* request) {
    auto* req = Fields<WimCertParseReq>(request);
    if (!req) return;
    std::uint8_t status = WIM_STATUS_NOT_SERVED;
    std::uint8_t* data = nullptr;
    if (wim_request_is_local(request)) {
        data = Take(req->data);
        status = wim_access_cert_parse(Handle(request), wim_be16(req->value), ParseFormat(req->type),
                                       wim_be16(req->length), data, ParseCheck);
        if (Pending(request, status)) return;
        if (status == WIM_STATUS_OK) return;  // answered through the callback
    }
    auto* reply = NewReply<WimCertParseResp>(WIM_CERT_PARSE_RESP);
    if (!reply) {
        wim_pemba_free(data);
        return NoAnswer(request);
    }
    reply->status = status;
    std::memcpy(reply->length, req->length, sizeof reply->length);
    reply->data = data;
    Send(request, reply);
}

void wim_req_cert_details(WIMRequest* request) {
    auto* req = Fields<WimCertDetailsReq>(request);
    if (!req) return;
    std::uint8_t status = WIM_STATUS_NOT_SERVED;
    if (wim_request_is_local(request)) {
        status = wim_access_cert_details(Take(req->reference), Handle(request));
        if (Pending(request, status)) return;
        if (status == WIM_STATUS_OK) return;  // answered through the callback
    }
    auto* reply = NewReply<WimCertDetailsResp>(WIM_CERT_DETAILS_RESP);
    if (!reply) return NoAnswer(request);
    reply->status = status;
    Send(request, reply);
}

// Clearing the store is served only for a requester on this device, like
// every request that changes the store.
void wim_req_store_clear(WIMRequest* request) {
    const std::uint8_t status =
        wim_request_is_local(request) ? wim_access_store_clear() : WIM_STATUS_NOT_SERVED;
    AnswerStatus(request, WIM_STORE_CLEAR_RESP, status);
}

// ---- Signing ----

void wim_req_signed_content(WIMRequest* request) {
    auto* req = Fields<WimSignedContentReq>(request);
    if (!req) return;
    std::uint8_t status = WIM_STATUS_NOT_SERVED;
    if (wim_request_is_local(request)) {
        WimiSignContent* record = SignRecord(Take(req->reference), Take(req->pin), Take(req->text));
        if (!record) {
            status = WIM_STATUS_NO_MEMORY;
        } else {
            status = wim_access_sign_text(Handle(request), record, req->firstOption, req->secondOption,
                                          wim_be16(req->options));
            if (Pending(request, status)) return;
        }
    }
    AnswerSign(request, WIM_SIGNED_CONTENT_RESP, status);
}

void wim_req_data_sign(WIMRequest* request) {
    auto* req = Fields<WimDataSignReq>(request);
    if (!req) return;
    std::uint8_t status = WIM_STATUS_NOT_SERVED;
    if (wim_request_is_local(request)) {
        WimiSignContent* record = SignRecord(Take(req->reference), Take(req->pin), Take(req->data));
        if (!record) {
            status = WIM_STATUS_NO_MEMORY;
        } else {
            status = wim_access_data_sign(record, Handle(request));
            if (Pending(request, status)) return;
        }
    }
    AnswerSign(request, WIM_DATA_SIGN_RESP, status);
}

// 0x2D and 0x2F: not supported; the pointer they carry is freed.
void wim_req_unsupported(WIMRequest* request) {
    auto* req = Fields<WimUnsupportedReq>(request);
    if (!req) return;
    if (wim_request_is_local(request)) wim_pemba_free(Take(req->reference));
    AnswerStatusValue(request, static_cast<std::uint8_t>(wim_request_message_id(request) + 1), WIM_STATUS_NOT_SERVED,
                      0);
}
