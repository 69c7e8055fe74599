#include "ss_msg.h"

#include <cstdio>
#include <cstring>

#include "SimTrace.h"
#include "gsm_lib.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace {

// A message that cannot be read is logged and dropped by its reader.
bool Refused(const char* what, const std::uint8_t* payload, std::uint32_t length) {
    char line[120];
    std::snprintf(line, sizeof line, "SS messages: %s of %u bytes (id 0x%02X) dropped", what,
                  static_cast<unsigned>(length), payload && length >= 2 ? payload[1] : 0);
    SimTraceWriteFolded("ss messages", line);
    return false;
}

// The payload holds `need` bytes and byte 1 is one of the ids.
bool Readable(const char* what, const std::uint8_t* payload, std::uint32_t length, std::uint32_t need,
              std::uint8_t id, std::uint8_t other_id) {
    if (!payload || length < need) return Refused(what, payload, length);
    if (payload[1] != id && payload[1] != other_id) return Refused(what, payload, length);
    return true;
}

void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

std::uint8_t* Start(std::uint8_t* payload, std::uint32_t length, std::uint8_t transaction, std::uint8_t id) {
    std::memset(payload, 0, length);
    payload[0] = transaction;
    payload[1] = id;
    return payload;
}

void Transaction(std::uint8_t* transaction, const std::uint8_t* payload) {
    if (transaction) *transaction = payload[0];
}

std::uint32_t InfoBytes(std::uint8_t kind) {
    switch (kind) {
    case SS_INFO_FORWARDING: return SS_INFO_SIZE;
    case SS_INFO_PASSWORD: return 4;
    case SS_INFO_PASSWORD_CHANGE: return 12;
    default: return 0;
    }
}

std::uint8_t ListCount(std::uint8_t count) {
    return count > SS_LIST_MAX ? static_cast<std::uint8_t>(SS_LIST_MAX) : count;
}

// Forwarding entries on the wire: 35 bytes each, the record's field order.
constexpr std::uint32_t kEntryBytes = 35;
constexpr std::uint32_t kListStart = 9;

void PutEntry(std::uint8_t* p, const SsForwardingEntry& e) {
    p[0] = e.basic_service;
    p[1] = e.status;
    std::memcpy(p + 2, e.number, sizeof e.number);
    p[11] = e.number_length;
    std::memcpy(p + 12, e.subaddress, sizeof e.subaddress);
    p[33] = e.subaddress_length;
    p[34] = e.noreply_time;
}

void GetEntry(const std::uint8_t* p, SsForwardingEntry& e) {
    e.basic_service = p[0];
    e.status = p[1];
    std::memcpy(e.number, p + 2, sizeof e.number);
    e.number_length = p[11];
    std::memcpy(e.subaddress, p + 12, sizeof e.subaddress);
    e.subaddress_length = p[33];
    e.noreply_time = p[34];
}

std::uint8_t* NewMessage(std::uint32_t length) { return CM_KMFMes_Alloc(length); }

}  // namespace

// ---- SS_SERVICE_REQ ----

void ss_msg_service_req_pack(std::uint8_t transaction, std::uint8_t* payload, const SsRequest* request) {
    if (!payload || !request) return;
    std::uint8_t* p = Start(payload, SS_SERVICE_REQ_LEN, transaction, SS_SERVICE_REQ);
    p[2] = request->operation;
    Put16(p + 3, request->ss_code);
    p[5] = request->basic_service;
    p[6] = request->info_kind;
    std::memcpy(p + 7, request->info, InfoBytes(request->info_kind));
}

bool ss_msg_service_req_unpack(const std::uint8_t* payload, std::uint32_t length, std::uint8_t* transaction,
                               SsRequest* out) {
    if (!out) return false;
    if (!Readable("SS_SERVICE_REQ", payload, length, SS_SERVICE_REQ_LEN, SS_SERVICE_REQ, SS_SAT_SERVICE_REQ))
        return false;
    Transaction(transaction, payload);
    out->operation = payload[2];
    out->ss_code = Get16(payload + 3);
    out->basic_service = payload[5];
    out->info_kind = payload[6];
    std::memcpy(out->info, payload + 7, InfoBytes(out->info_kind));
    return true;
}

// ---- SS_SERVICE_RESP ----

void ss_msg_service_resp_pack(std::uint8_t transaction, std::uint8_t* payload, const SsResult* result) {
    if (!payload || !result) return;
    std::uint8_t* p = Start(payload, SS_SERVICE_RESP_LEN, transaction, SS_SERVICE_RESP);
    p[2] = result->operation;
    Put16(p + 3, result->ss_code);
    p[5] = result->origin;
    p[6] = result->basic_service;
    p[7] = result->result_kind;
    switch (result->result_kind) {
    case SS_RESULT_KIND_STATUS: p[8] = result->status; break;
    case SS_RESULT_KIND_FORWARDING: {
        const std::uint8_t n = ListCount(result->count);
        p[8] = n;
        for (std::uint8_t i = 0; i < n; ++i) PutEntry(p + kListStart + i * kEntryBytes, result->forwarding[i]);
        break;
    }
    case SS_RESULT_KIND_BASIC_SERVICES: {
        const std::uint8_t n = ListCount(result->count);
        p[8] = n;
        std::memcpy(p + kListStart, result->basic_services, n);
        break;
    }
    case SS_RESULT_KIND_STATUS_OPTION:
        p[8] = result->status;
        p[9] = result->option;
        break;
    case SS_RESULT_KIND_PASSWORD: std::memcpy(p + 8, result->password, sizeof result->password); break;
    default: break;
    }
}

bool ss_msg_service_resp_unpack(const std::uint8_t* payload, std::uint32_t length, std::uint8_t* transaction,
                                SsResult* out) {
    if (!out) return false;
    if (!Readable("SS_SERVICE_RESP", payload, length, SS_SERVICE_RESP_LEN, SS_SERVICE_RESP, SS_SERVICE_RESP))
        return false;
    Transaction(transaction, payload);
    const std::uint8_t* p = payload;
    out->operation = p[2];
    out->ss_code = Get16(p + 3);
    out->origin = p[5];
    out->basic_service = p[6];
    out->result_kind = p[7];
    switch (out->result_kind) {
    case SS_RESULT_KIND_STATUS: out->status = p[8]; break;
    case SS_RESULT_KIND_FORWARDING:
        out->count = ListCount(p[8]);
        for (std::uint8_t i = 0; i < out->count; ++i) GetEntry(p + kListStart + i * kEntryBytes, out->forwarding[i]);
        break;
    case SS_RESULT_KIND_BASIC_SERVICES:
        out->count = ListCount(p[8]);
        std::memcpy(out->basic_services, p + kListStart, out->count);
        break;
    case SS_RESULT_KIND_STATUS_OPTION:
        out->status = p[8];
        out->option = p[9];
        break;
    case SS_RESULT_KIND_PASSWORD: std::memcpy(out->password, p + 8, sizeof out->password); break;
    default: break;
    }
    return true;
}

// ---- SS_ERROR_RESP ----

void ss_msg_error_resp_pack(std::uint8_t transaction, std::uint8_t* payload, const SsError* error) {
    if (!payload || !error) return;
    std::uint8_t* p = Start(payload, SS_ERROR_RESP_LEN, transaction, SS_ERROR_RESP);
    p[2] = error->origin;
    p[3] = error->kind;
    switch (error->kind) {
    case 1: case 2: case 5: p[4] = error->detail1; break;
    case 3: case 4:
        p[4] = error->detail1;
        p[5] = error->detail2;
        break;
    default: break;
    }
}

bool ss_msg_error_resp_unpack(const std::uint8_t* payload, std::uint32_t length, std::uint8_t* transaction,
                              SsError* out) {
    if (!out) return false;
    if (!Readable("SS_ERROR_RESP", payload, length, SS_ERROR_RESP_LEN, SS_ERROR_RESP, SS_ERROR_RESP)) return false;
    Transaction(transaction, payload);
    out->origin = payload[2];
    out->kind = payload[3];
    switch (out->kind) {
    case 1: case 2: case 5: case 9: out->detail1 = payload[4]; break;
    case 3: case 4:
        out->detail1 = payload[4];
        out->detail2 = payload[5];
        break;
    default: break;
    }
    return true;
}

// ---- SS_USSD_REQ and SS_USSD_IND ----

void ss_msg_ussd_req_pack(std::uint8_t transaction, std::uint8_t* payload, const UssdStringBlock* block) {
    if (!payload || !block) return;
    std::uint8_t* p = Start(payload, SS_USSD_REQ_LEN, transaction, SS_USSD_REQ);
    p[2] = block->dcs;
    p[3] = block->operation;
    p[4] = block->length;
    std::memcpy(p + 5, block->data, SS_USSD_DATA_MAX);
}

bool ss_msg_ussd_req_unpack(const std::uint8_t* payload, std::uint32_t length, std::uint8_t* transaction,
                            UssdStringBlock* out) {
    if (!out) return false;
    if (!Readable("SS_USSD_REQ", payload, length, SS_USSD_REQ_LEN, SS_USSD_REQ, SS_SAT_USSD_REQ)) return false;
    if (payload[4] > SS_USSD_DATA_MAX) return Refused("SS_USSD_REQ longer than 160", payload, length);
    Transaction(transaction, payload);
    out->dcs = payload[2];
    out->operation = payload[3];
    out->length = payload[4];
    std::memcpy(out->data, payload + 5, SS_USSD_DATA_MAX);
    return true;
}

void ss_msg_ussd_ind_pack(std::uint8_t transaction, std::uint8_t* payload, const UssdData* data) {
    if (!payload || !data) return;
    std::uint8_t* p = Start(payload, SS_USSD_IND_LEN, transaction, SS_USSD_IND);
    p[2] = data->status;
    p[3] = data->dcs;
    p[4] = data->kind;
    p[5] = data->length;
    std::memcpy(p + 6, data->data, SS_USSD_DATA_MAX);
}

bool ss_msg_ussd_ind_unpack(const std::uint8_t* payload, std::uint32_t length, std::uint8_t* transaction,
                            UssdData* out) {
    if (!out) return false;
    if (!Readable("SS_USSD_IND", payload, length, SS_USSD_IND_LEN, SS_USSD_IND, SS_USSD_IND)) return false;
    if (payload[5] > SS_USSD_DATA_MAX) return Refused("SS_USSD_IND longer than 160", payload, length);
    Transaction(transaction, payload);
    out->status = payload[2];
    out->dcs = payload[3];
    out->kind = payload[4];
    out->length = payload[5];
    std::memcpy(out->data, payload + 6, SS_USSD_DATA_MAX);
    return true;
}

// ---- SS_NOTIFY_IND ----

void ss_msg_notify_ind_pack(std::uint8_t transaction, std::uint8_t* payload, const SsNotification* n) {
    if (!payload || !n) return;
    std::uint8_t* p = Start(payload, SS_NOTIFY_IND_LEN, transaction, SS_NOTIFY_IND);
    p[2] = static_cast<std::uint8_t>(n->presence >> 24);
    p[3] = static_cast<std::uint8_t>(n->presence >> 16);
    p[4] = static_cast<std::uint8_t>(n->presence >> 8);
    p[5] = static_cast<std::uint8_t>(n->presence);
    Put16(p + 6, n->ss_code);
    p[8] = n->status;
    p[9] = n->notification;
    p[10] = n->call_waiting;
    p[11] = n->call_on_hold;
    p[12] = n->multiparty;
    Put16(p + 13, n->cug_index);
    p[15] = n->clir_suppression_rejected;
    p[16] = n->ect_presence;
    p[17] = n->ect_call_state;
    p[18] = n->presentation;
    std::memcpy(p + 19, n->remote_number, sizeof n->remote_number);
}

bool ss_msg_notify_ind_unpack(const std::uint8_t* payload, std::uint32_t length, std::uint8_t* transaction,
                              SsNotification* out) {
    if (!out) return false;
    if (!Readable("SS_NOTIFY_IND", payload, length, SS_NOTIFY_IND_LEN, SS_NOTIFY_IND, SS_NOTIFY_IND)) return false;
    Transaction(transaction, payload);
    const std::uint8_t* p = payload;
    out->presence = static_cast<std::uint32_t>(p[2]) << 24 | static_cast<std::uint32_t>(p[3]) << 16 |
                    static_cast<std::uint32_t>(p[4]) << 8 | p[5];
    out->ss_code = Get16(p + 6);
    out->status = p[8];
    out->notification = p[9];
    out->call_waiting = p[10];
    out->call_on_hold = p[11];
    out->multiparty = p[12];
    out->cug_index = Get16(p + 13);
    out->clir_suppression_rejected = p[15];
    out->ect_presence = p[16];
    out->ect_call_state = p[17];
    out->presentation = p[18];
    std::memcpy(out->remote_number, p + 19, sizeof out->remote_number);
    return true;
}

// ---- SS_RAW_RESULT_IND ----

void ss_msg_raw_result_ind_pack(std::uint8_t transaction, std::uint8_t* payload, const SsRawResult* raw) {
    if (!payload || !raw) return;
    std::uint8_t* p = Start(payload, SS_RAW_RESULT_IND_LEN, transaction, SS_RAW_RESULT_IND);
    p[2] = raw->length;
    p[3] = raw->operation;
    std::memcpy(p + 4, raw->data, raw->length);
}

bool ss_msg_raw_result_ind_unpack(const std::uint8_t* payload, std::uint32_t length, std::uint8_t* transaction,
                                  SsRawResult* out) {
    if (!out) return false;
    if (!Readable("SS_RAW_RESULT_IND", payload, length, 4, SS_RAW_RESULT_IND, SS_RAW_RESULT_IND)) return false;
    const std::uint8_t n = payload[2];
    if (length - 4 < n) return Refused("SS_RAW_RESULT_IND shorter than its count", payload, length);
    Transaction(transaction, payload);
    out->length = n;
    out->operation = payload[3];
    std::memcpy(out->data, payload + 4, n);
    return true;
}

// ---- New requests ----

bool ss_msg_service_req_build(std::uint8_t transaction, std::uint8_t** message, const SsRequest* request) {
    if (!message) return false;
    *message = nullptr;
    if (!request) return false;
    std::uint8_t* m = NewMessage(SS_SERVICE_REQ_LEN);
    if (!m) return false;
    ss_msg_service_req_pack(transaction, m, request);
    *message = m;
    return true;
}

bool ss_msg_ussd_req_build(std::uint8_t transaction, std::uint8_t** message, const UssdStringBlock* block) {
    if (!message) return false;
    *message = nullptr;
    if (!block) return false;
    std::uint8_t* m = NewMessage(SS_USSD_REQ_LEN);
    if (!m) return false;
    ss_msg_ussd_req_pack(transaction, m, block);
    *message = m;
    return true;
}

std::uint8_t* ss_msg_service_req_new(const SsRequest* request) {
    std::uint8_t* m = nullptr;
    ss_msg_service_req_build(0, &m, request);
    return m;
}

std::uint8_t* ss_msg_ussd_req_new(const UssdStringBlock* block) {
    std::uint8_t* m = nullptr;
    ss_msg_ussd_req_build(0, &m, block);
    return m;
}

std::uint8_t* ss_msg_service_req_new_exempt(const SsRequest* request) {
    std::uint8_t* m = nullptr;
    ss_msg_service_req_build(SS_TID_FDN_EXEMPT, &m, request);
    return m;
}

std::uint8_t* ss_msg_ussd_req_new_exempt(const UssdStringBlock* block) {
    std::uint8_t* m = nullptr;
    ss_msg_ussd_req_build(SS_TID_FDN_EXEMPT, &m, block);
    return m;
}

// ---- USSD strings ----

UssdStringBlock* gsm_ussd_string_pack(std::uint8_t operation, const char* text, std::uint8_t dcs) {
    auto* block = static_cast<UssdStringBlock*>(os_block_alloc(sizeof(UssdStringBlock)));
    if (!block) return nullptr;
    std::memset(block, 0, sizeof *block);
    block->dcs = dcs;
    block->operation = operation;
    if (!text) return block;
    std::uint8_t codes[GSM_USSD_CHARS_MAX + 1] = {};
    std::uint16_t n = 0;
    while (n < GSM_USSD_CHARS_MAX && text[n]) {
        codes[n] = static_cast<std::uint8_t>(text[n]);
        ++n;
    }
    gsm_alphabet_convert(GSM_CONVERT_TO_GSM, codes, n);
    const std::uint16_t octets = gsm_pack_7bit(block->data, codes, n);
    if (n % 8 == 7) block->data[octets - 1] = static_cast<std::uint8_t>((block->data[octets - 1] & 0x01) | 0x0D << 1);
    block->length = static_cast<std::uint8_t>(octets);
    return block;
}

bool gsm_ussd_string_decode(const UssdData* data, ucs2_char* out, std::uint32_t room) {
    if (!data || !out || room == 0) return false;
    out[0] = 0;
    const std::uint8_t d = data->dcs;
    if ((d & 0xE0) == 0x60) return false;
    const std::uint32_t c = data->length > SS_USSD_DATA_MAX ? SS_USSD_DATA_MAX : data->length;
    const std::uint8_t* octets = data->data;
    std::uint32_t n = 0;
    if ((d & 0xEC) == 0x48) {  // UCS-2, big-endian pairs
        for (std::uint32_t i = 0; i + 1 < c && n + 1 < room; i += 2)
            out[n++] = static_cast<ucs2_char>(octets[i] << 8 | octets[i + 1]);
        out[n] = 0;
        return true;
    }
    std::uint8_t codes[GSM_USSD_CHARS_MAX + 1] = {};
    std::uint16_t count = 0;
    if ((d & 0xEC) == 0x44 || (d & 0xFC) == 0xF4) {  // 8-bit data, through the GSM alphabet
        count = static_cast<std::uint16_t>(c);
        std::memcpy(codes, octets, count);
    } else {  // the default alphabet, packed
        count = static_cast<std::uint16_t>(c * 8 / 7);
        gsm_unpack_7bit(codes, octets, count);
        if (c && c % 7 == 0 && (octets[c - 1] >> 1) == 0x0D) --count;
    }
    std::uint16_t k = count;
    if (gsm_ucs2* text = gsm_default_to_ucs2(codes, &k)) {
        for (std::uint16_t i = 0; i < k && n + 1 < room; ++i) out[n++] = text[i];
        os_block_dealloc(text);
    }
    out[n] = 0;
    return true;
}
