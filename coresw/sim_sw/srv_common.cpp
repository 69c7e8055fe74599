#include "srv_common.h"

#include <algorithm>
#include <cstring>

#include "kmf_msg.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_msg.h"
#include "sim_unpack_msg.h"
#include "ucs2.h"
#include "upl_service.h"
#include "upl_task.h"

namespace {

using S = SimSrvSlot;

// ---- The upper layer ----

std::uint8_t CardPresent() { return upl_session().card_present; }

SimSrvCommonUpper g_upper = {sim_upl_send, CardPresent};

void UplSend(void* block) {
    if (block) g_upper.upl_send(block);
}

// ---- Requests and answers ----

// The transaction id, message id and service type every handling reads.
constexpr std::uint32_t kHeader = 3;

// A request as its handler gets it: the requester's proxy and the message,
// with the bytes the message holds.
struct Request {
    Service* service;
    void* proxy;
    std::uint8_t* message;
    std::uint32_t length;
};

Request Incoming(void* obj, OocWord proxy, OocWord message) {
    auto* m = ooc_as<std::uint8_t>(message);
    return {static_cast<Service*>(obj), ooc_as<void>(proxy), m, m ? kmf_payload_available(m) : 0};
}

// The request answered as unknown (0xFA) by the default service, which frees
// it and lets the proxy go.
void Unknown(const Request& r) {
    ooc_send2(sim_srv_service(S::Default), SERVICE_UNKNOWN_REQUEST, ooc_ptr(r.proxy), ooc_ptr(r.message));
}

// True when the request holds `bytes` bytes; a shorter one is answered as
// unknown.
bool Holds(const Request& r, std::uint32_t bytes) {
    if (r.message && r.length >= bytes) return true;
    Unknown(r);
    return false;
}

// A new answer of `size` bytes: zeroed, the request's header with the answer
// id, and the status; null when no memory could be had.
std::uint8_t* NewAnswer(const Request& r, std::uint8_t id, std::uint16_t size, std::uint8_t status) {
    std::uint8_t* a = CM_KMFMes_Alloc(size);
    if (!a) return nullptr;
    std::memset(a, 0, size);
    sim_srv_answer_header(r.message, a, id);
    a[3] = status;
    return a;
}

// Frees the request and sends the answer (with none, the proxy is let go).
void Reply(const Request& r, std::uint8_t* answer, std::uint16_t size) {
    sim_srv_request_free(r.message);
    sim_srv_answer_send(r.service, r.proxy, answer, size);
}

void ReplyStatus(const Request& r, std::uint8_t id, std::uint16_t size, std::uint8_t status) {
    Reply(r, NewAnswer(r, id, size, status), size);
}

// A request that gets no answer: freed, the proxy let go.
void Drop(const Request& r) { Reply(r, nullptr, 0); }

// The status of a value the data cache holds or does not hold.
std::uint8_t Known(bool held) {
    std::uint8_t status = 0;
    sim_srv_status_lookup(SIM_STATUS_CTX_YES_NO, held ? 1 : 0, &status, nullptr);
    return status;
}

// Parks `message` (the request or a prepared answer) with the requester's
// proxy under the key; false when the service has no queue or no element
// could be had.
bool Park(const Request& r, std::uint16_t key, std::uint8_t* message) {
    if (!r.service->queue) return false;
    return ooc_send(r.service->queue, REQMSGQUEUE_PARK, ooc_ptr(r.proxy), key, ooc_ptr(message)) != 0;
}

// What was parked under the key, as a request with its proxy; a null
// message when nothing was.
Request Unpark(void* obj, std::uint16_t key) {
    auto* s = static_cast<Service*>(obj);
    std::uint8_t* message = nullptr;
    void* proxy = nullptr;
    if (s->queue) proxy = ooc_as<void>(ooc_send2(s->queue, REQMSGQUEUE_TAKE, ooc_ptr(&message), key));
    if (!message && proxy) {
        ooc_send0(proxy, CL_RELEASE);
        proxy = nullptr;
    }
    return {s, proxy, message, message ? kmf_payload_available(message) : 0};
}

// A prepared answer parked under the key; when it cannot be parked it is
// freed and the proxy let go. True when parked.
bool ParkAnswer(const Request& r, std::uint16_t key, std::uint8_t* answer) {
    sim_srv_request_free(r.message);
    if (answer && Park(r, key, answer)) return true;
    CM_KMFMes_Free(answer);
    sim_srv_answer_send(r.service, r.proxy, nullptr, 0);
    return false;
}

// ---- CommonGSM ----

constexpr std::uint8_t kCodesAnswer = 0x3E, kCbmiAnswer = 0x40, kAuthAnswer = 0x65, kCipherAnswer = 0x61,
                       kWritebackAnswer = 0xC3, kClockAnswer = 0xC5, kRestartAnswer = 0xC7,
                       kPresenceAnswer = 0xC1, kItemsAnswer = 0xDF;
constexpr std::uint8_t kAuthGsm = 0x62, kAuthGprs = 0x61, kAuthNone = 0xFA;
constexpr std::uint32_t kCodesBytes = SIM_ECC_MAX * 8;
constexpr std::uint32_t kCbmiBytes = 30;
constexpr std::uint32_t kRandBytes = 16;
constexpr std::uint8_t kStatusOk = 0x01, kStatusRefused = 0x1C, kStatusWriteOk = 0xFF, kStatusUnsupported = 0xFA;

void FillCodes(std::uint8_t* answer) {
    const bool held = (sim_cache_control()->valid_b & SIM_VB_ECC) != 0;
    answer[3] = Known(held);
    if (held) {
        sim_cache_ecc_list(reinterpret_cast<char*>(answer + 4));
    } else {
        std::memset(answer + 4, 0xFF, kCodesBytes);
    }
}

// 0x3500: the emergency call codes. The server itself asks with a result
// pointer as the third argument and no request: the answer goes back
// through it.
OocWord Gsm_Codes(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    if (auto** out = ooc_as<std::uint8_t*>(a3)) {
        std::uint8_t* a = CM_KMFMes_Alloc(SIM_COMMON_CODES_SIZE);
        if (a) {
            std::memset(a, 0, SIM_COMMON_CODES_SIZE);
            a[1] = kCodesAnswer;
            a[2] = 0xFA;
            FillCodes(a);
        }
        *out = a;
        return 0;
    }
    const Request r = Incoming(obj, a1, a2);
    if (!Holds(r, kHeader)) return 0;
    std::uint8_t* a = NewAnswer(r, kCodesAnswer, SIM_COMMON_CODES_SIZE, 0);
    if (a) FillCodes(a);
    Reply(r, a, SIM_COMMON_CODES_SIZE);
    return 0;
}

// 0x3501: the cell broadcast message identifiers.
OocWord Gsm_CbmiRead(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const Request r = Incoming(obj, a1, a2);
    if (!Holds(r, kHeader)) return 0;
    std::uint8_t* a = NewAnswer(r, kCbmiAnswer, SIM_COMMON_CBMI_SIZE, 0);
    if (a) a[3] = Known(sim_cache_cbmi_get(a + 4) != 0);
    Reply(r, a, SIM_COMMON_CBMI_SIZE);
    return 0;
}

// 0x350B: the identifiers at 4 become the kept ones.
OocWord Gsm_CbmiWrite(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const Request r = Incoming(obj, a1, a2);
    if (!Holds(r, 4 + kCbmiBytes)) return 0;
    sim_cache_cbmi_set(r.message + 4);
    ReplyStatus(r, kCbmiAnswer, 4, kStatusOk);
    return 0;
}

// 0x3502: GSM (0x62) or GPRS (0x61) authentication with the 16-byte
// challenge at 4. Service type
// 0xFA asks for nothing: it gets no answer and is not parked, so that it
// cannot take the answer of another requester's authentication.
OocWord Gsm_Auth(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const Request r = Incoming(obj, a1, a2);
    if (!Holds(r, kHeader)) return 0;
    const std::uint8_t type = r.message[2];
    if (type == kAuthNone) {
        Drop(r);
        return 0;
    }
    if (type != kAuthGsm && type != kAuthGprs) {
        Unknown(r);
        return 0;
    }
    if (!Holds(r, 4 + kRandBytes)) return 0;
    // GSM keeps the key in the upper layer's first slot, GPRS in its second.
    const std::uint16_t id = type == kAuthGprs ? SIM_UPL_GSM_AUTH_2 : SIM_UPL_GSM_AUTH;
    auto* q = static_cast<sim_upl_challenge_req*>(sim_upl_alloc(id, sizeof(sim_upl_challenge_req)));
    if (!q) {
        ReplyStatus(r, kAuthAnswer, SIM_COMMON_AUTH_SIZE, UI_SIM_GSM_ALGOR_FAILURE);
        return 0;
    }
    std::memcpy(q->rand, r.message + 4, kRandBytes);
    if (!Park(r, SIM_EV_GSM_AUTH, r.message)) {
        os_block_dealloc(q);
        Drop(r);
        return 0;
    }
    UplSend(q);
    return 0;
}

// 0x3503 (internal answer 0x127A): the status as the upper layer gives it
// and the signed response, a 32-bit word holding its 4 bytes as they lie in
// memory.
OocWord Gsm_AuthResult(void* obj, std::uint16_t, OocWord, OocWord status, OocWord sres) {
    const Request r = Unpark(obj, SIM_EV_GSM_AUTH);
    if (!r.message) return 0;
    std::uint8_t* a = NewAnswer(r, kAuthAnswer, SIM_COMMON_AUTH_SIZE, static_cast<std::uint8_t>(status));
    if (a) {
        const auto word = static_cast<std::uint32_t>(sres);
        std::memcpy(a + 4, &word, sizeof word);
    }
    Reply(r, a, SIM_COMMON_AUTH_SIZE);
    return 0;
}

// 0x3504: the ciphering indicator. The prepared answer waits under 0x14E8,
// which the data cache posts at once with what it knows.
OocWord Gsm_Cipher(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const Request r = Incoming(obj, a1, a2);
    if (!Holds(r, kHeader)) return 0;
    if (ParkAnswer(r, SIM_EV_CACHE_STATE, NewAnswer(r, kCipherAnswer, 4, Known(false)))) {
        sim_cache_cipher_indicator();
    }
    return 0;
}

// 0x3505 (internal answer 0x14E8): 1 on, 2 off, anything else not known.
OocWord Gsm_CipherResult(void* obj, std::uint16_t, OocWord, OocWord value, OocWord) {
    const Request r = Unpark(obj, SIM_EV_CACHE_STATE);
    if (!r.message) return 0;
    if (r.length >= 4) r.message[3] = value == 1 ? 0x30 : value == 2 ? 0x31 : Known(false);
    sim_srv_answer_send(r.service, r.proxy, r.message, 4);
    return 0;
}

// 0x3506: the write-back of every changed item, when request byte 3 is 3
// and the upper layer takes one now; otherwise refused at once.
OocWord Gsm_Writeback(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const Request r = Incoming(obj, a1, a2);
    if (!Holds(r, 4)) return 0;
    if (sim_cache_writeback_request(r.message[3])) {
        if (!Park(r, SIM_EV_LOCATION_WRITTEN, r.message)) Drop(r);
        return 0;
    }
    ReplyStatus(r, kWritebackAnswer, 4, kStatusRefused);
    return 0;
}

// 0x3507 (internal answer 0x127C): the upper layer's result byte as it is.
OocWord Gsm_WritebackResult(void* obj, std::uint16_t, OocWord, OocWord result, OocWord) {
    const Request r = Unpark(obj, SIM_EV_LOCATION_WRITTEN);
    if (!r.message) return 0;
    ReplyStatus(r, kWritebackAnswer, 4, static_cast<std::uint8_t>(result));
    return 0;
}

// 0x3508: whether the card's clock may be stopped now.
OocWord Gsm_ClockStop(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const Request r = Incoming(obj, a1, a2);
    if (!Holds(r, kHeader)) return 0;
    ReplyStatus(r, kClockAnswer, 4, sim_cache_idle() ? kStatusOk : kStatusRefused);
    return 0;
}

// 0x3509: the card session started again.
OocWord Gsm_Restart(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const Request r = Incoming(obj, a1, a2);
    if (!Holds(r, kHeader)) return 0;
    UplSend(const_cast<sim_upl_msg*>(sim_upl_const_msg(SIM_UPL_START)));
    ReplyStatus(r, kRestartAnswer, 4, kStatusOk);
    return 0;
}

// 0x350A: card presence and the card's operation mode.
OocWord Gsm_Presence(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const Request r = Incoming(obj, a1, a2);
    if (!Holds(r, kHeader)) return 0;
    std::uint8_t status = 0x4B;
    switch (g_upper.card_present()) {
        case UPL_PRESENT_YES: status = 0x01; break;
        case UPL_PRESENT_NO: status = 0x06; break;
        default: break;
    }
    std::uint8_t* a = NewAnswer(r, kPresenceAnswer, SIM_COMMON_PRESENCE_SIZE, status);
    if (a) {
        std::uint8_t phase[4];
        if (sim_cache_phase_get(phase)) {
            a[4] = 1;
            a[5] = phase[1];
        } else {
            a[4] = 0;
            a[5] = 0xFF;
        }
    }
    Reply(r, a, SIM_COMMON_PRESENCE_SIZE);
    return 0;
}

// One item of the card item list added to the answer image.
void AddItem(std::uint8_t* image, std::uint16_t id) {
    std::uint8_t* node = nullptr;
    switch (id) {
        case SIM_ITEM_400:
            if ((node = sim_sb_alloc(8)) != nullptr) {
                node[4] = 1;
                node[5] = 0;
            }
            break;
        case SIM_ITEM_401:
            if ((node = sim_sb_alloc(8)) != nullptr) node[4] = 3;
            break;
        case SIM_ITEM_ICCID:
            if ((node = sim_sb_alloc(20)) != nullptr) {
                if (sim_cache_iccid_get(node + 8)) {
                    node[4] = 1;
                } else {
                    image[3] = 3;
                }
            }
            break;
        default: image[3] = kStatusRefused; return;
    }
    if (!node) return;
    sim_put16(node, id);
    sim_msg_append(image, node);
}

// 0x350C: a list of card items in sub-blocks. Service type 2 asks for items
// 400 to 402; otherwise the request's count (byte 7) of 16-bit ids from
// byte 8 are asked in order.
OocWord Gsm_Items(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    static constexpr std::uint16_t kAll[] = {SIM_ITEM_400, SIM_ITEM_401, SIM_ITEM_ICCID};
    constexpr std::uint32_t kFixed = 8;
    const Request r = Incoming(obj, a1, a2);
    if (!Holds(r, kHeader)) return 0;
    const bool all = r.message[2] == 2;
    unsigned count = 3;
    if (!all) {
        if (!Holds(r, kFixed)) return 0;
        count = r.message[7];
        if (!Holds(r, kFixed + 2u * count)) return 0;
    }
    std::uint8_t* request = nullptr;
    sim_msg_unpack_bytes(r.message, r.length, &request);
    std::uint8_t* image = sim_msg_image_new(kItemsAnswer);
    std::uint8_t* packed = nullptr;
    if (request && image) {
        sim_srv_answer_header(r.message, image, kItemsAnswer);
        image[3] = kStatusOk;
        for (unsigned i = 0; i < count; ++i) AddItem(image, all ? kAll[i] : sim_get16(request + kFixed + 2 * i));
        sim_msg_pack(image, &packed);
    }
    sim_msg_image_free(image);
    sim_msg_image_free(request);
    Reply(r, packed, packed ? CM_KMFMes_GetLength(packed) : 0);
    return 0;
}

const OocEvent kCommonGsmEvents[] = {
    {0x3500, Gsm_Codes},     {0x3501, Gsm_CbmiRead},     {0x350B, Gsm_CbmiWrite},       {0x3502, Gsm_Auth},
    {0x3503, Gsm_AuthResult}, {0x3504, Gsm_Cipher},      {0x3505, Gsm_CipherResult},    {0x3506, Gsm_Writeback},
    {0x3507, Gsm_WritebackResult}, {0x3508, Gsm_ClockStop}, {0x3509, Gsm_Restart},      {0x350A, Gsm_Presence},
    {0x350C, Gsm_Items},     {0, nullptr},
};

// ---- CommonPCN ----

constexpr std::uint8_t kVmwfAnswer = 0x2C, kCffAnswer = 0x2E, kInfoAnswer = 0x30, kCspAnswer = 0x32,
                       kOnsAnswer = 0x34;

// 0x3380: the voice message waiting flags at 8.
OocWord Pcn_VmwfRead(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const Request r = Incoming(obj, a1, a2);
    if (!Holds(r, kHeader)) return 0;
    std::uint8_t* a = NewAnswer(r, kVmwfAnswer, SIM_PCN_VMWF_SIZE, 0);
    if (a) {
        a[3] = Known(sim_cache_vmwf_get(a + 8) != 0);
        a[4] = 0x01;
    }
    Reply(r, a, SIM_PCN_VMWF_SIZE);
    return 0;
}

// 0x3381: request bytes 8 to 11 become the kept flags; with bit 0 of byte 4
// clear, byte 9 is kept as 0.
OocWord Pcn_VmwfWrite(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const Request r = Incoming(obj, a1, a2);
    if (!Holds(r, 12)) return 0;
    std::uint8_t flags[4];
    std::memcpy(flags, r.message + 8, sizeof flags);
    if (!(r.message[4] & 0x01)) flags[1] = 0;
    sim_cache_vmwf_set(flags);
    ReplyStatus(r, kVmwfAnswer, 4, kStatusWriteOk);
    return 0;
}

// 0x3382: the call forwarding flags at 4.
OocWord Pcn_CffRead(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const Request r = Incoming(obj, a1, a2);
    if (!Holds(r, kHeader)) return 0;
    std::uint8_t* a = NewAnswer(r, kCffAnswer, SIM_PCN_CFF_SIZE, 0);
    if (a) a[3] = Known(sim_cache_cff_get(a + 4) != 0);
    Reply(r, a, SIM_PCN_CFF_SIZE);
    return 0;
}

// 0x3383: request bytes 4 to 7 become the kept forwarding flags.
OocWord Pcn_CffWrite(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const Request r = Incoming(obj, a1, a2);
    if (!Holds(r, 8)) return 0;
    sim_cache_cff_set(r.message + 4);
    ReplyStatus(r, kCffAnswer, 4, kStatusWriteOk);
    return 0;
}

// 0x3384: the CPHS information at 8.
OocWord Pcn_Info(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const Request r = Incoming(obj, a1, a2);
    if (!Holds(r, kHeader)) return 0;
    std::uint8_t* a = NewAnswer(r, kInfoAnswer, SIM_PCN_INFO_SIZE, 0);
    if (a) {
        a[3] = Known(sim_cache_pcn_info_get(a + 8) != 0);
        a[4] = 0x01;
    }
    Reply(r, a, SIM_PCN_INFO_SIZE);
    return 0;
}

// 0x3385: the customer service profile of line 1 (request byte 4 = 0) or
// line 2 (1) at 8; byte 4 of the answer has bits 0 and 1 set when it is
// there.
OocWord Pcn_Csp(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const Request r = Incoming(obj, a1, a2);
    if (!Holds(r, 5)) return 0;
    std::uint8_t* a = NewAnswer(r, kCspAnswer, SIM_PCN_CSP_SIZE, 0);
    if (a) {
        const bool held = sim_cache_csp_get(r.message[4], a + 8) != 0;
        a[3] = Known(held);
        a[4] = held ? 0x03 : 0x00;
    }
    Reply(r, a, SIM_PCN_CSP_SIZE);
    return 0;
}

// 0x3386: the operator name as big-endian UCS-2 with its terminator at 4.
OocWord Pcn_OperatorName(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const Request r = Incoming(obj, a1, a2);
    if (!Holds(r, kHeader)) return 0;
    std::uint8_t* a = NewAnswer(r, kOnsAnswer, SIM_PCN_ONS_SIZE, 0);
    if (a) {
        std::uint8_t ons[SIM_ONS_MAX];
        std::uint8_t length = 0;
        const bool held = sim_cache_ons_get(ons, &length) != 0;
        a[3] = Known(held);
        char text[SIM_PCN_ONS_CHARS + 1] = {};
        if (held) {
            const unsigned n = std::min<unsigned>(std::min<unsigned>(length, sizeof ons), SIM_PCN_ONS_CHARS);
            for (unsigned i = 0; i < n && ons[i] != 0; ++i) text[i] = static_cast<char>(ons[i]);
        }
        ucs2_char units[SIM_PCN_ONS_CHARS + 1];
        ucs2_from_ascii(units, text, SIM_PCN_ONS_CHARS);
        for (unsigned i = 0; i <= SIM_PCN_ONS_CHARS; ++i) {
            a[4 + 2 * i] = static_cast<std::uint8_t>(units[i] >> 8);
            a[5 + 2 * i] = static_cast<std::uint8_t>(units[i]);
            if (units[i] == 0) break;
        }
    }
    Reply(r, a, SIM_PCN_ONS_SIZE);
    return 0;
}

// 0x3387, 0x3388: not supported.
OocWord Pcn_Unsupported(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const Request r = Incoming(obj, a1, a2);
    if (!Holds(r, kHeader)) return 0;
    ReplyStatus(r, kCspAnswer, 4, Known(false));
    return 0;
}

const OocEvent kCommonPcnEvents[] = {
    {0x3380, Pcn_VmwfRead}, {0x3381, Pcn_VmwfWrite}, {0x3382, Pcn_CffRead},      {0x3383, Pcn_CffWrite},
    {0x3384, Pcn_Info},     {0x3385, Pcn_Csp},       {0x3386, Pcn_OperatorName}, {0x3387, Pcn_Unsupported},
    {0x3388, Pcn_Unsupported}, {0, nullptr},
};

// ---- Zizezu ----

constexpr std::uint8_t kAreaAnswer = 0x26, kRecordAnswer = 0x28, kItemAnswer = 0x2A;

// 0x3370: whether an area code of a PLMN lies in one of the ranges of the
// area table that request byte 4 selects (PLMN code at 5 to 7, area code at
// 9 and 10).
OocWord Zizezu_Area(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const Request r = Incoming(obj, a1, a2);
    if (!Holds(r, 11)) return 0;
    const std::uint8_t* m = r.message;
    const auto area = static_cast<std::uint16_t>(m[9] << 8 | m[10]);
    const std::uint8_t result = sim_cache_hplmn_range_test(m[4], m + 5, area);
    ReplyStatus(r, kAreaAnswer, 4, result == 1 ? 0x25 : result == 0 ? 0x26 : Known(false));
    return 0;
}

// 0x3371: bytes 3 and 4 of a record of the key file, which the upper layer
// writes into the prepared answer at 6 and 7 (the record number at 4).
OocWord Zizezu_Record(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const Request r = Incoming(obj, a1, a2);
    if (!Holds(r, 6)) return 0;
    std::uint8_t* a = NewAnswer(r, kRecordAnswer, SIM_ZIZEZU_RECORD_SIZE, 0);
    auto* q = static_cast<sim_upl_zizezu_req*>(sim_upl_alloc(SIM_UPL_ZIZEZU, sizeof(sim_upl_zizezu_req)));
    if (!a || !q) {
        os_block_dealloc(q);
        CM_KMFMes_Free(a);
        Drop(r);
        return 0;
    }
    a[4] = r.message[4];
    a[5] = r.message[5];
    q->value = static_cast<std::uint16_t>(a[4] << 8 | a[5]);
    q->first = a + 6;
    q->second = a + 7;
    if (ParkAnswer(r, SIM_EV_ZIZEZU, a)) {
        UplSend(q);
    } else {
        os_block_dealloc(q);
    }
    return 0;
}

// 0x3372 (internal answer 0x0727): the status of the upper layer's cause.
OocWord Zizezu_RecordResult(void* obj, std::uint16_t, OocWord, OocWord cause, OocWord) {
    const Request r = Unpark(obj, SIM_EV_ZIZEZU);
    if (!r.message) return 0;
    if (r.length >= 4) {
        sim_srv_status_lookup(SIM_STATUS_CTX_CAUSE, static_cast<std::uint8_t>(cause), &r.message[3], nullptr);
    }
    sim_srv_answer_send(r.service, r.proxy, r.message, SIM_ZIZEZU_RECORD_SIZE);
    return 0;
}

// 0x3373, 0x3375: operator item A (file 6F9F) or B (file 6F92) at 4.
OocWord Zizezu_ItemRead(void* obj, std::uint16_t event, OocWord a1, OocWord a2, OocWord) {
    const Request r = Incoming(obj, a1, a2);
    if (!Holds(r, kHeader)) return 0;
    std::uint8_t* a = NewAnswer(r, kItemAnswer, SIM_ZIZEZU_ITEM_SIZE, 0);
    if (a) a[3] = Known((event == 0x3373 ? sim_cache_6f9f_get(a + 4) : sim_cache_6f92_get(a + 4)) != 0);
    Reply(r, a, SIM_ZIZEZU_ITEM_SIZE);
    return 0;
}

// 0x3374, 0x3376: request bytes 4 to 7 become the kept item A or B.
OocWord Zizezu_ItemWrite(void* obj, std::uint16_t event, OocWord a1, OocWord a2, OocWord) {
    const Request r = Incoming(obj, a1, a2);
    if (!Holds(r, 8)) return 0;
    if (event == 0x3374) {
        sim_cache_6f9f_set(r.message + 4);
    } else {
        sim_cache_6f92_set(r.message + 4);
    }
    ReplyStatus(r, kItemAnswer, 4, kStatusWriteOk);
    return 0;
}

// 0x3377: the upper layer's key count (file size table byte 14) at 4 and
// the keys of the key file, at most 32, from 6.
OocWord Zizezu_Keys(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const Request r = Incoming(obj, a1, a2);
    if (!Holds(r, kHeader)) return 0;
    std::uint8_t* a = NewAnswer(r, kRecordAnswer, SIM_ZIZEZU_KEYS_SIZE, kStatusOk);
    if (a) {
        std::uint8_t sizes[20];
        sim_cache_file_sizes_get(sizes);
        a[4] = sizes[14];
        const UplServiceState* upl = upl_service_state();
        const unsigned held = upl->varek ? upl->varek_count : 0;
        const unsigned n = std::min({static_cast<unsigned>(sizes[14]), held, SIM_ZIZEZU_KEYS_MAX});
        for (unsigned i = 0; i < n; ++i) {
            a[6 + 2 * i] = static_cast<std::uint8_t>(upl->varek[i] >> 8);
            a[7 + 2 * i] = static_cast<std::uint8_t>(upl->varek[i]);
        }
    }
    Reply(r, a, SIM_ZIZEZU_KEYS_SIZE);
    return 0;
}

const OocEvent kZizezuEvents[] = {
    {0x3370, Zizezu_Area},     {0x3371, Zizezu_Record},    {0x3372, Zizezu_RecordResult},
    {0x3373, Zizezu_ItemRead}, {0x3375, Zizezu_ItemRead},  {0x3374, Zizezu_ItemWrite},
    {0x3376, Zizezu_ItemWrite}, {0x3377, Zizezu_Keys},     {0, nullptr},
};

// ---- talvik ----

OocWord Talvik_Any(void* obj, std::uint16_t event, OocWord a1, OocWord a2, OocWord) {
    const Request r = Incoming(obj, a1, a2);
    if (!Holds(r, kHeader)) return 0;
    if (event == 0x3390) {
        ReplyStatus(r, 0x36, 5, kStatusUnsupported);
    } else {
        ReplyStatus(r, 0x26, 20, kStatusUnsupported);
    }
    return 0;
}

const OocEvent kTalvikEvents[] = {{0x3390, Talvik_Any}, {0x3391, Talvik_Any}, {0, nullptr}};

}  // namespace

const OocClass CommonGSM_Class = {&CommonGSM_Class, &Service_Class, kCommonGsmEvents, 0, sizeof(Service),
                                  "CommonGSM"};
const OocClass CommonPCN_Class = {&CommonPCN_Class, &Service_Class, kCommonPcnEvents, 0, sizeof(Service),
                                  "CommonPCN"};
const OocClass Zizezu_Class = {&Zizezu_Class, &Service_Class, kZizezuEvents, 0, sizeof(Service), "Zizezu"};
const OocClass talvik_Class = {&talvik_Class, &Service_Class, kTalvikEvents, 0, sizeof(Service), "talvik"};

void sim_srv_common_install() {
    sim_srv_service_install(S::CommonGSM, &CommonGSM_Class);
    sim_srv_service_install(S::CommonPCN, &CommonPCN_Class);
    sim_srv_service_install(S::Zizezu, &Zizezu_Class);
    sim_srv_service_install(S::talvik, &talvik_Class);
}

void sim_srv_common_upper_set(const SimSrvCommonUpper& hooks) {
    g_upper.upl_send = hooks.upl_send ? hooks.upl_send : sim_upl_send;
    g_upper.card_present = hooks.card_present ? hooks.card_present : CardPresent;
}
