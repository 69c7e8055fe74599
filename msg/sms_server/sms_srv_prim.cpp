// The SMS server's primitives to and from the network simulation's SMS task,
// and its requests to the SIM server.
#include <algorithm>
#include <cstring>

#include "os.h"
#include "os_mem.h"
#include "sms_sim.h"
#include "sms_srv_internal.h"

namespace {

// SIM server requests and their transaction ids.
constexpr std::uint8_t kSimSmsReq = 0xBC;
constexpr std::uint8_t kSimStatusRead = 0x54, kSimStatusWrite = 0x55, kSimParamRead = 0x52;
constexpr std::uint8_t kSimParamCountReq = 0x23, kSimParamCount = 0x1F;
constexpr std::uint8_t kSimServiceTableReq = 0x13, kSimServiceTable = 0x11, kServiceTableTid = 0x34;
constexpr std::uint8_t kSimCbReq = 0xD0, kSimCbIds = 0x6C, kCbIdsTid = 0x35;

// A primitive to the network: {id, value, extra, first, second}.
SmsLlRequest* Request(std::uint16_t id) {
    auto* r = static_cast<SmsLlRequest*>(os_block_alloc(sizeof(SmsLlRequest)));
    if (!r) {
        sms_srv_trace("no memory for primitive 0x%X", id);
        return nullptr;
    }
    *r = SmsLlRequest{id, 0, 0, nullptr, nullptr};
    return r;
}

void Post(SmsLlRequest* r) { sms_srv_primitive_post(reinterpret_cast<std::uint8_t*>(r)); }

// The fields a primitive of the network holds after its header, by id.
std::size_t FieldsOf(std::uint16_t id) {
    switch (id) {
        case SMS_LL_TPDU_IND: return sizeof(SmsLlTpduInd);
        case SMS_LL_SUBMIT_FAIL: return sizeof(SmsLlSubmitFail);
        case SMS_LL_SUBMIT_ACK: return sizeof(SmsLlSubmitAck);
        case SMS_LL_CB_PAGE_1:
        case SMS_LL_CB_PAGE_2:
        case SMS_SRV_PRIM_PACKET_DATA: return sizeof(SmsLlCbPage);  // one pointer after the header
        case SMS_LL_MEMORY_CNF: return sizeof(SmsLlMemoryCnf);
        case SMS_LL_REPORT_ERROR: return sizeof(SmsLlReportError);
        default: return sizeof(SmsLlHeader);
    }
}

// A small SIM request {tid, id, sub, byte 3} of `n` bytes.
void SimRequest(SMS_Server* server, std::size_t n, std::uint8_t tid, std::uint8_t id, std::uint8_t sub,
                std::uint8_t b3 = 0, std::uint8_t b4 = 0) {
    std::uint8_t* m = sms_srv_msg_new(n, tid, id);
    if (!m) return;
    m[2] = sub;
    m[3] = b3;
    if (n > 4) m[4] = b4;
    sms_srv_request(server, SMS_SRV_SIM_RESOURCE, m);
}

// A reply's 32-bit word at `at` in host order.
bool Word(const std::uint8_t* reply, std::size_t n, std::size_t at, std::uint32_t* out) {
    if (!reply || n < at + 4) return false;
    std::memcpy(out, reply + at, 4);
    return true;
}

}  // namespace

// ---- To the network ----

void sms_srv_primitive_post(std::uint8_t* block) {
    if (!block) return;
    if (sms_srv_sends_primitive(block)) return;
    os_msg_send_wait(SMS_SIM_TASK_ID, reinterpret_cast<SimWord>(block));
}

void sms_srv_primitive_post_plain(std::uint16_t id) {
    if (SmsLlRequest* r = Request(id)) Post(r);
}

void sms_srv_primitive_post_byte(std::uint16_t id, std::uint8_t value) {
    if (SmsLlRequest* r = Request(id)) {
        r->value = value;
        Post(r);
    }
}

void sms_srv_topic_block_fill(std::uint8_t* out, const std::uint16_t* ids, std::size_t n,
                              std::uint8_t language_count, std::uint8_t language_byte) {
    std::memset(out, 0, SMS_SRV_TOPIC_BLOCK);
    if (n > SMS_SRV_TOPIC_IDS_MAX) {
        // More than fit: every identifier, none listed.
        out[0] = 0;
        out[1] = 1;
    } else {
        out[0] = static_cast<std::uint8_t>(n);
        for (std::size_t i = 0; i < n; ++i) {
            out[3 + i] = static_cast<std::uint8_t>(ids[i] >> 8);
            out[3 + SMS_SRV_TOPIC_IDS_MAX + i] = static_cast<std::uint8_t>(ids[i]);
        }
    }
    out[2] = language_count;
    out[99] = language_byte;
}

void sms_srv_topic_primitive_post(std::uint16_t id, const std::uint16_t* ids, std::size_t n,
                                  std::uint8_t language_count, std::uint8_t language_byte) {
    auto* topics = static_cast<std::uint8_t*>(os_block_alloc(SMS_SRV_TOPIC_BLOCK));
    SmsLlRequest* r = topics ? Request(id) : nullptr;
    if (!r) {
        os_block_dealloc(topics);
        return;
    }
    sms_srv_topic_block_fill(topics, ids, n, language_count, language_byte);
    r->first = topics;
    Post(r);
}

void sms_srv_topic_primitive_post(std::uint16_t id, const std::uint16_t* ids, std::size_t n,
                                  const std::uint8_t* language) {
    sms_srv_topic_primitive_post(id, ids, n, language ? 1 : 0, language ? *language : 0);
}

void sms_srv_report_primitive_post(std::uint8_t cause, const std::uint8_t* tpdu, std::size_t length) {
    std::uint8_t* block = nullptr;
    if (tpdu && length) {
        if (length > SMS_SIM_TPDU_MAX) {
            sms_srv_trace("a DELIVER-REPORT of %zu octets cut to %zu", length, SMS_SIM_TPDU_MAX);
            length = SMS_SIM_TPDU_MAX;
        }
        block = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(length + 1)));
        if (!block) {
            sms_srv_trace("no memory for the DELIVER-REPORT: the report goes without it");
        } else {
            block[0] = static_cast<std::uint8_t>(length);
            std::memcpy(block + 1, tpdu, length);
        }
    }
    SmsLlRequest* r = Request(SMS_LL_REPORT_REQ);
    if (!r) {
        os_block_dealloc(block);
        return;
    }
    r->value = cause;
    r->first = block;
    Post(r);
}

// ---- From the network ----

std::uint16_t sms_srv_primitive_id(const std::uint8_t* block) {
    std::uint16_t id = 0;
    if (block) std::memcpy(&id, block + offsetof(SmsLlHeader, id), sizeof id);
    return id;
}

std::size_t sms_srv_block_size(const void* block) { return block ? os_block_requested_size(block) : 0; }

bool sms_srv_primitive_valid(const std::uint8_t* block) {
    if (!block) return false;
    if (block == sms_srv_timer_primitive()) return true;
    const std::size_t size = sms_srv_block_size(block);
    if (size < sizeof(SmsLlHeader) || block[0] != 1 || block[1] != SMS_SIM_LOWER_LAYER) return false;
    return size >= FieldsOf(sms_srv_primitive_id(block));
}

void sms_srv_primitive_free(std::uint8_t* block) {
    if (!block || block == sms_srv_timer_primitive()) return;
    if (!sms_srv_primitive_valid(block)) {
        os_block_dealloc(block);
        return;
    }
    switch (sms_srv_primitive_id(block)) {
        case SMS_LL_TPDU_IND: {
            auto* p = reinterpret_cast<SmsLlTpduInd*>(block);
            os_block_dealloc(p->address);
            os_block_dealloc(p->tpdu);
            break;
        }
        case SMS_LL_SUBMIT_FAIL:
            os_block_dealloc(reinterpret_cast<SmsLlSubmitFail*>(block)->report);
            break;
        case SMS_LL_SUBMIT_ACK:
            os_block_dealloc(reinterpret_cast<SmsLlSubmitAck*>(block)->report);
            break;
        case SMS_LL_CB_PAGE_1:
        case SMS_LL_CB_PAGE_2:
        case SMS_SRV_PRIM_PACKET_DATA:
            os_block_dealloc(reinterpret_cast<SmsLlCbPage*>(block)->page);
            break;
        default:
            break;
    }
    os_block_dealloc(block);
}

// ---- The SIM server ----

void sms_srv_sim_status_read(SMS_Server* server, std::uint8_t tid) {
    SimRequest(server, 4, tid, kSimSmsReq, kSimStatusRead);
}

void sms_srv_sim_status_write(SMS_Server* server, std::uint8_t tid, std::uint8_t mr, std::uint8_t flag) {
    SimRequest(server, 8, tid, kSimSmsReq, kSimStatusWrite, mr, flag);
}

void sms_srv_sim_param_count(SMS_Server* server, std::uint8_t tid) {
    SimRequest(server, 4, tid, kSimParamCountReq, kSimParamCount);
}

void sms_srv_sim_param_read(SMS_Server* server, std::uint8_t tid, std::uint8_t set) {
    SimRequest(server, 4, tid, kSimSmsReq, kSimParamRead, set);
}

void sms_srv_sim_service_table(SMS_Server* server) {
    SimRequest(server, 4, kServiceTableTid, kSimServiceTableReq, kSimServiceTable);
}

void sms_srv_sim_cb_ids_read(SMS_Server* server) { SimRequest(server, 4, kCbIdsTid, kSimCbReq, kSimCbIds); }

bool sms_srv_sim_ok(const std::uint8_t* reply, std::size_t n) { return reply && n >= 4 && reply[3] == 1; }

bool sms_srv_sim_mo_control(const std::uint8_t* reply, std::size_t n) {
    std::uint32_t word = 0;
    return sms_srv_sim_ok(reply, n) && Word(reply, n, 4, &word) && (word & 0x30) == 0x30;
}

bool sms_srv_sim_cb_download(const std::uint8_t* reply, std::size_t n) {
    std::uint32_t word = 0;
    return sms_srv_sim_ok(reply, n) && Word(reply, n, 8, &word) && (word & 0x30000) == 0x30000;
}
