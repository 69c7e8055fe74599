// The requests on resource 9 of the SIM server's call control (SIM_SAT_REQ
// 0xD0/0x75) and FDN check (0x68), as another task or a tool may send them,
// with the answers of the upper layer and the phonebook. Byte 0 picks the
// service (bit 0: the FDN check), the fixed-dialling state (bits 1 and 2:
// not known, off, on) and whether a phonebook answer for no check comes
// first (bit 3); byte 1 is the upper layer's outcome, or the phonebook's
// answers, one bit a query from bit 0 on (set: listed); the rest is the
// request, whose bytes 1 and 2 are set. For call control the result the
// upper layer posts is made of the request's bytes too: every object
// present with bytes from the payload, its kind by byte 1.
//
// Checked: the request is answered exactly once with its transaction id
// and answer id; the record the upper layer gets is empty (type 0) or has
// its value, its location and a length within its buffers; SIM_SAT_RESP's
// sub-blocks are whole multiples of 4 bytes ending at its length, as many
// as byte 5 counts; the FDN answer's status agrees with its sub-blocks,
// each of them passed, L bytes long and one the phonebook listed, no more
// queries than numbers; the requester's references come back; nothing
// stays parked; no phone memory block is left behind.
#include "srv_cc_fuzz_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kmf_msg.h"
#include "kmf_params.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_server.h"
#include "srv_cc.h"
#include "srv_fuzz_support.h"

namespace {

[[noreturn]] void Fail(int line) {
    std::fprintf(stderr, "srv_cc_fuzz: check at line %d failed\n", line);
    std::abort();
}
#define CHECK(cond) ((cond) ? static_cast<void>(0) : Fail(__LINE__))

using S = SimSrvSlot;
using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> g_replies;
SrvFuzzRequester g_requester;
void Keep(const std::uint8_t* m, std::uint16_t n) { g_replies.push_back(Bytes(m, m + n)); }


std::vector<Bytes> g_queries;
int ToResource(std::uint8_t resource, void*, std::uint8_t* m) {
    CHECK(resource == 3);
    g_queries.push_back(Bytes(m, m + kmf_payload_available(m)));
    CM_KMFMes_Free(m);
    return 0;
}
const SimSrvPorts kPorts = srv_fuzz_ports(nullptr, ToResource);

std::vector<UplCallControlRequest> g_sent;
int CallControl(const UplCallControlRequest& r) {
    g_sent.push_back(r);
    return 1;
}
const SrvCcUpl kUpl{CallControl};

std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

bool NothingParked() { return srv_fuzz_first_parked(S::SimCC) == nullptr; }

void Deliver(SIM_Server* server, std::uint8_t resource, const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    if (!b.empty()) std::memcpy(m, b.data(), b.size());
    ooc_send(server, CL_MESSAGE_IN, ooc_ptr(&g_requester), ooc_ptr(m),
             static_cast<OocWord>(resource << 8 | (b.size() > 1 ? b[1] : 0)));
}

// ---- Call control ----

std::uint8_t* Block(const std::uint8_t* from, std::size_t n) {
    auto* p = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n ? n : 1)));
    if (n) std::memcpy(p, from, n);
    return p;
}

// A result with every object, its bytes taken from the payload.
UplCallControlResult* Result(std::uint8_t selector, const Bytes& payload) {
    auto* r = static_cast<UplCallControlResult*>(os_block_alloc(sizeof(UplCallControlResult)));
    std::memset(r, 0, sizeof *r);
    r->outcome = static_cast<std::uint8_t>(selector & 7);
    const std::size_t n = payload.size();
    auto piece = [&](std::size_t at, std::size_t max, std::uint8_t* length) {
        const std::size_t from = n ? at % n : 0;
        std::size_t k = n > from ? n - from : 0;
        if (k > max) k = max;
        *length = static_cast<std::uint8_t>(k);
        return k ? Block(payload.data() + from, k) : nullptr;
    };
    std::uint8_t len = 0;
    r->value_kind = static_cast<std::uint8_t>((selector >> 3) % 3);
    r->value_present = (selector & 0x20) ? 1 : 0;
    if (r->value_present) {
        r->value = piece(0, 255, &len);
        r->value_length = len;
        r->ton_npi_present = r->value ? 1 : 0;
        r->ton_npi = r->value ? r->value[0] : 0;
    }
    r->ccp1 = piece(3, UPL_CC_CCP_MAX, &r->ccp1_length);
    r->ccp1_present = r->ccp1 ? 1 : 0;
    r->ccp2 = piece(5, UPL_CC_CCP_MAX, &r->ccp2_length);
    r->ccp2_present = (selector & 0x40) && r->ccp2 ? 1 : 0;
    r->subaddress = piece(7, 255, &r->subaddress_length);
    r->subaddress_present = r->subaddress ? 1 : 0;
    r->alpha = piece(11, 255, &r->alpha_length);
    r->alpha_present = (selector & 0x80) ? 1 : 0;
    r->bc_repeat_present = n > 1;
    r->bc_repeat = n > 1 ? payload[1] : 0;
    r->proactive_pending = selector & 1;
    return r;
}

void CheckRecord(const UplCallControlRequest& r) {
    if (r.type == 0) {
        const UplCallControlRequest zero{};
        CHECK(std::memcmp(&r, &zero, sizeof r) == 0);
        return;
    }
    CHECK(r.type >= UPL_CC_ADDRESS && r.type <= UPL_CC_USSD_STRING);
    CHECK(r.second == nullptr);
    if (r.value) CHECK(os_block_requested_size(r.value) >= r.value_length);
    CHECK(r.value_length == 0 || r.value != nullptr);
    CHECK(!r.ccp1_present || os_block_requested_size(r.ccp1) >= r.ccp1_length);
    CHECK(!r.ccp2_present || os_block_requested_size(r.ccp2) >= r.ccp2_length);
    CHECK(r.keep <= 1);
}

void CheckSatResp(const Bytes& a, std::uint8_t tid) {
    CHECK(a.size() >= 8);
    CHECK(a[0] == tid && a[1] == SIM_SAT_RESP && a[2] == SIM_SAT_CALL_CONTROL);
    CHECK(a[3] >= SIM_SAT_ALLOWED && a[3] <= SIM_SAT_BUSY);
    CHECK(a[4] <= 1 && a[6] == 0 && a[7] == 0);
    std::size_t at = 8;
    unsigned blocks = 0;
    while (at < a.size()) {
        CHECK(at + 4 <= a.size());
        const std::uint16_t length = Be16(&a[at + 2]);
        CHECK(length >= 8 && length % 4 == 0 && at + length <= a.size());
        at += length;
        ++blocks;
    }
    CHECK(blocks == a[5]);
}

void CallControlOne(SIM_Server* server, std::uint8_t selector, Bytes request) {
    request[1] = SIM_SAT_REQ;
    request[2] = SIM_SAT_CALL_CONTROL;
    Deliver(server, SIM_SRV_RESOURCE, request);
    CHECK(g_sent.size() == 1);
    UplCallControlRequest sent = g_sent.front();
    g_sent.clear();
    CheckRecord(sent);
    srv_cc_request_clear(&sent);
    CHECK(g_replies.empty());
    ooc_send(server, UPL_ATK_EV_CALL_CONTROL, ooc_ptr(Result(selector, request)), 0, 0);
    CHECK(g_replies.size() == 1);
    CheckSatResp(g_replies[0], request[0]);
}

// ---- The FDN check ----

Bytes PhonebookAnswer(std::uint8_t tid, bool listed) {
    kmf_msg_node* msg = kmf_msg_node_new(8);
    msg->header[0] = tid;
    kmf_sb_node* sb = listed ? kmf_sb_seq_new() : kmf_sb_new(SIM_FDN_PB_NOT_ACCEPTABLE);
    kmf_sb_append(msg, sb);
    std::uint8_t* p = nullptr;
    kmf_msg_build(msg, &p);
    kmf_msg_node_free(msg);
    Bytes b(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
    return b;
}

// A query's number as the phonebook reads it.
std::u16string QueryNumber(const Bytes& q) {
    std::u16string number;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(q.size()));
    std::memcpy(m, q.data(), q.size());
    kmf_msg_node* msg = nullptr;
    CHECK(kmf_msg_parse(m, &msg) == 1 && msg);
    kmf_sb_node* sb = kmf_sb_find(msg, 11, nullptr);
    CHECK(sb != nullptr);
    const std::uint8_t* b = kmf_sb_bytes(sb);
    for (std::size_t i = 10; i + 1 < kmf_sb_table_size(11) && (b[i] | b[i + 1]); i += 2)
        number.push_back(static_cast<char16_t>(b[i] | b[i + 1] << 8));
    kmf_msg_node_free(msg);
    CM_KMFMes_Free(m);
    return number;
}

void FdnOne(SIM_Server* server, std::uint8_t selector, std::uint8_t answers, Bytes request) {
    request[1] = SIM_FDN_CHECK_REQ;
    request[2] = 0xFA;
    const unsigned state = (selector >> 1) & 3;
    SimCacheItems& items = sim_cache_record()->items;
    if (state != 0) {
        const std::uint8_t on = state >= 2 ? 1 : 0;
        sim_cache_fill(&items.fdn_state, &on, 1, SIM_VA_FDN, 0);
    }
    if (selector & 8) Deliver(server, 3, PhonebookAnswer(srv_fdn_counter(), true));
    CHECK(g_replies.empty());
    Deliver(server, SIM_SRV_RESOURCE, request);
    std::vector<std::u16string> listed;
    unsigned asked = 0;
    while (g_replies.empty() && asked < 300) {
        CHECK(g_queries.size() == asked + 1);
        const Bytes& q = g_queries.back();
        const bool yes = (answers >> (asked % 8)) & 1;
        if (yes) listed.push_back(QueryNumber(q));
        ++asked;
        Deliver(server, 3, PhonebookAnswer(q[0], yes));
    }
    CHECK(g_replies.size() == 1);
    const Bytes& a = g_replies[0];
    CHECK(a.size() >= 8 && a[0] == request[0] && a[1] == SIM_FDN_CHECK_RESP && a[2] == 0xFA);
    CHECK(asked <= (request.size() > 3 ? request[3] : 0u));
    if (state != 2 && state != 3) {
        CHECK(asked == 0);
        CHECK(a.size() == 8 && a[3] == (state == 0 ? SIM_FDN_CHECK_NOT_KNOWN : SIM_FDN_CHECK_OFF));
        return;
    }
    CHECK(a[3] == (a[4] ? SIM_FDN_CHECK_PASSED : SIM_FDN_CHECK_NONE_PASSED));
    std::size_t at = 8;
    unsigned blocks = 0;
    while (at < a.size()) {
        CHECK(at + SIM_FDN_SB_HEAD <= a.size());
        const std::uint16_t length = Be16(&a[at + 2]);
        const std::uint8_t chars = a[at + 5];
        CHECK(length >= SIM_FDN_SB_HEAD + 2u * chars && at + length <= a.size());
        CHECK(a[at + 4] == SIM_FDN_NUMBER_PASSED);
        std::u16string number;
        for (unsigned i = 0; i < chars; ++i) {
            const char16_t c = static_cast<char16_t>(Be16(&a[at + 8 + 2 * i]));
            if (c == 0) break;
            number.push_back(c);
        }
        bool found = false;
        for (const std::u16string& l : listed) found |= l == number;
        CHECK(found);
        for (std::size_t i = at + 8 + 2u * chars; i < at + length; ++i) CHECK(a[i] == 0);
        at += length;
        ++blocks;
    }
    CHECK(blocks == a[4]);
}

}  // namespace

int srv_cc_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    srv_fuzz_services_clear();
    sim_srv_ports_set(&kPorts);
    sim_srv_upl_send_set(srv_fuzz_upl_send);
    srv_cc_install();
    srv_cc_upl_set(&kUpl);
    sim_cache_reset();
    g_replies.clear();
    g_queries.clear();
    g_sent.clear();
    sim_srv_create(SIM_SRV_OBJECT);
    SIM_Server* server = sim_srv_server();
    g_requester = srv_fuzz_requester(Keep);
    ooc_send1(server, SIM_EVT_INIT, UI_SIM_INIT_OK);
    Deliver(server, 0x15, {0, 0xC0, 0, 4});  // the phone has started: sending enabled
    CHECK(server->state == SIM_SRV_STATE_READY && server->sending_enabled);
    const std::uint32_t live = srv_fuzz_live_blocks();

    Bytes request(data + 2, data + size);
    if (request.size() < 3) request.resize(3, 0);
    if (data[0] & 1)
        FdnOne(server, data[0], data[1], request);
    else
        CallControlOne(server, data[1], request);
    CHECK(g_requester.references == 0);
    CHECK(NothingParked());
    CHECK(srv_fuzz_live_blocks() == live);

    sim_srv_create(SIM_SRV_OBJECT);
    ooc_send0(server, OOC_FINALIZE);
    srv_fuzz_services_clear();
    sim_srv_ports_set(nullptr);
    sim_srv_upl_send_set(nullptr);
    srv_cc_upl_set(nullptr);
    sim_cache_reset();
    g_replies.clear();
    g_queries.clear();
    return 0;
}
