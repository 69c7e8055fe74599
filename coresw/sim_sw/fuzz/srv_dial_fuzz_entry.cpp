// The record reads (0x0F) and writes (0x11) on resource 9 of the SIM
// server's dialling-number services and of the own number, as another task
// or a tool may send them, with what the card gives back. Byte 0 picks what
// the data cache holds (whether the ADN, FDN and SDN size records are known,
// their alpha length) and whether an SDN read finds its record; byte 1 is
// the upper layer's result and the cause of its answers; byte 2 picks the
// request (bit 0: write) and its service type (bits 1 to 3); the rest is the
// payload, whose bytes 1 and 2 are set from byte 2. What the upper layer
// writes into the services' buffers (the numbers and alpha identifiers read
// from the card, the SDN record) comes from the payload too. The server runs
// with the real services in the ready state; the upper layer's requests are
// taken by fakes and every internal answer a parked request waits for is
// delivered after the message.
//
// Checked: each request is answered exactly once with its transaction id
// and answer id; a write answer has 4 bytes; a read answer holds its two
// texts within the record's 210 bytes, each ending in its terminator, and
// its length is that of the record; the requester's references come back;
// nothing stays parked; no phone memory block is left behind.
#include "srv_dial_fuzz_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kmf_msg.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "srv_card_data.h"
#include "srv_dial.h"
#include "srv_fuzz_support.h"
#include "upl_number.h"

namespace {

[[noreturn]] void Fail(int line) {
    std::fprintf(stderr, "srv_dial_fuzz: check at line %d failed\n", line);
    std::abort();
}
#define CHECK(cond) ((cond) ? static_cast<void>(0) : Fail(__LINE__))

using S = SimSrvSlot;

// What the request's answer must be, and what came.
struct Expect {
    int replies;
    std::uint8_t tid, answer_id;
    bool ok;
};
Expect g_expect;
SrvFuzzRequester g_requester;

// A read answer's texts as its length bytes give them.
bool RecordSound(const std::uint8_t* m, std::uint16_t n) {
    if (n == SIM_DN_HEAD) return m[8] == 0 && m[9] == 0;
    const unsigned name = m[8], number = m[9];
    if (n != SIM_DN_HEAD + 2u * (name + number) || n > SIM_DN_ROOM) return false;
    const auto unit = [m](unsigned i) { return m[SIM_DN_HEAD + 2 * i] << 8 | m[SIM_DN_HEAD + 2 * i + 1]; };
    if (name && unit(name - 1) != 0) return false;
    if (number && unit(name + number - 1) != 0) return false;
    return true;
}

void Reply(const std::uint8_t* m, std::uint16_t n) {
    Expect* r = &g_expect;
    if (n < 4 || m[0] != r->tid || m[1] != r->answer_id) r->ok = false;
    if (n >= 4 && m[1] == SIM_DN_WRITE_RESP && n != 4) r->ok = false;
    // A read answered by the server itself (not ready, unknown) has 4 bytes.
    if (n > 4 && m[1] == SIM_DN_READ_RESP && (n < SIM_DN_HEAD || !RecordSound(m, n))) r->ok = false;
    ++r->replies;
}

const SimSrvPorts kPorts = srv_fuzz_ports();

// ---- What the card gives back, from the payload ----

const std::uint8_t* g_card = nullptr;
std::size_t g_card_size = 0;
std::uint8_t g_result = 0;
std::uint8_t g_alpha_len = 0;

// `room` bytes of card data into `out` (0xFF where the payload ends).
void CardBytes(std::uint8_t* out, std::size_t room) {
    for (std::size_t i = 0; i < room; ++i) out[i] = i < g_card_size ? g_card[(i * 7) % g_card_size] : 0xFF;
}
// A text of at most `chars` characters and its terminator, as the upper
// layer writes one.
void CardText(std::uint8_t* out, std::size_t chars) {
    CardBytes(out, chars + 1);
    std::size_t i = 0;
    while (i < chars && out[i] != 0) ++i;
    out[i] = 0;
}

std::uint8_t Write(sim_number_record*) { return g_result; }
std::uint8_t FdnWrite(sim_number_record* record) {
    os_block_dealloc(record->number);
    os_block_dealloc(record->alpha);
    os_block_dealloc(record);
    return g_result;
}
std::uint8_t Read(std::uint16_t, std::uint8_t* number, std::uint8_t* alpha, std::uint8_t value) {
    CardText(number, value - 1u);
    CardBytes(alpha, g_alpha_len + 2u);
    return g_result;
}
std::uint8_t SdnRead(std::uint8_t) { return 0; }
// The mailbox read's buffers: a number of 23 bytes, a name of the alpha
// length and one.
int Number(std::uint16_t id, std::uint16_t, std::uint8_t* number, std::uint8_t* alpha) {
    if (id == SIM_UPL_MAILBOX_WRITE || id == SIM_UPL_MSISDN_WRITE) {
        os_block_dealloc(number);
        os_block_dealloc(alpha);
    } else {
        CardText(number, 22);
        CardText(alpha, g_alpha_len);
    }
    return 1;
}
std::uint8_t MsisdnRead(std::uint16_t, std::uint8_t* number, std::uint8_t* alpha) {
    CardText(number, SIM_SRV_OWN_NUMBER_ROOM - 1);
    CardBytes(alpha, SIM_SRV_OWN_ALPHA_ROOM);
    return 0;
}
int NetworkValue(std::uint16_t, std::uint8_t) { return 1; }
const SrvDialUpl kDialUpl{Write, Read, FdnWrite, Read, SdnRead, Number, nullptr};
const SrvCardDataUpl kDataUpl{Number, MsisdnRead, NetworkValue};

// The SDN record the upper layer reports: the alpha identifier of the
// alpha length and two, the number record and up to 24 extension parts.
UplSdnRecord* SdnRecord() {
    auto* r = static_cast<UplSdnRecord*>(os_block_alloc(sizeof(UplSdnRecord)));
    const unsigned parts = g_card_size ? g_card[0] % 25 : 0;
    const std::uint32_t number_length = 12 + 10 * parts;
    r->index = g_card_size > 1 ? g_card[1] : 0;
    r->number_length = static_cast<std::uint8_t>(number_length > 0xFF ? 0xFF : number_length);
    r->alpha = static_cast<std::uint8_t*>(os_block_alloc(g_alpha_len + 2u));
    r->number = static_cast<std::uint8_t*>(os_block_alloc(number_length));
    CardBytes(r->alpha, g_alpha_len + 2u);
    CardBytes(r->number, number_length);
    return r;
}

// ---- The cache ----

const std::uint8_t kAlphaLengths[] = {0, 14, 50, 241};

void CacheFill(std::uint8_t selector) {
    SimCacheItems& items = sim_cache_record()->items;
    std::uint8_t sst[12];
    std::memset(sst, 0xFF, sizeof sst);
    sim_cache_fill(items.sst, sst, sizeof sst, SIM_VA_SST, 0);
    if (!(selector & 1)) return;
    const SimDialSize dial{10, g_alpha_len, 21};
    const SimSdnSize sdn{10, g_alpha_len, 21};
    sim_cache_fill(&items.adn_size, &dial, sizeof dial, 0, 0);
    sim_cache_fill(&items.fdn_size, &dial, sizeof dial, 0, 0);
    sim_cache_fill(&items.sdn_size, &sdn, sizeof sdn, 0, 0);
    std::uint8_t* sizes = sim_cache_control()->file_sizes;
    for (unsigned i = 0; i < 20; ++i) sizes[i] = g_alpha_len;
}

const std::uint8_t kTypes[] = {SIM_DN_ADN, SIM_DN_FDN, SIM_DN_MAILBOX, SIM_DN_SDN,
                               SIM_DN_OWN_NUMBER, SIM_DN_ADN, SIM_DN_FDN, SIM_DN_MAILBOX};

std::uint16_t FirstParkedKey() {
    const SimParkedRequest* parked = srv_fuzz_first_parked(S::FDN_NumberReq);
    return parked ? parked->key : 0;
}

}  // namespace

int srv_dial_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    srv_fuzz_services_clear();
    sim_srv_ports_set(&kPorts);
    sim_srv_upl_send_set(srv_fuzz_upl_send);
    srv_dial_install();
    srv_card_data_install();
    srv_dial_upl_set(&kDialUpl);
    srv_card_data_upl_set(&kDataUpl);
    sim_cache_reset();
    g_alpha_len = kAlphaLengths[(data[0] >> 1) & 3];
    g_result = data[1];
    CacheFill(data[0]);
    sim_srv_create(SIM_SRV_OBJECT);
    SIM_Server* server = sim_srv_server();
    ooc_send1(server, SIM_EVT_INIT, UI_SIM_INIT_OK);
    CHECK(server->state == SIM_SRV_STATE_READY);
    const std::uint32_t live = srv_fuzz_live_blocks();

    const std::uint8_t* payload = data + 3;
    const std::size_t n = size - 3;
    g_card = payload;
    g_card_size = n;
    const std::uint8_t id = data[2] & 1 ? SIM_DN_WRITE_REQ : SIM_DN_READ_REQ;
    const std::uint8_t type = kTypes[(data[2] >> 1) & 7];
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n > 3 ? n : 3));
    std::memset(m, 0, 3);
    if (n) std::memcpy(m, payload, n);
    m[1] = id;
    m[2] = type;
    const std::size_t length = n > 3 ? n : 3;
    CM_KMFMes_SetLength(m, static_cast<std::uint16_t>(length));
    g_expect = Expect{0, n ? payload[0] : std::uint8_t{0}, static_cast<std::uint8_t>(id + 1), true};
    g_requester = srv_fuzz_requester(Reply);
    ooc_send(server, CL_MESSAGE_IN, ooc_ptr(&g_requester), ooc_ptr(m),
             static_cast<OocWord>(SIM_SRV_RESOURCE << 8 | id));
    // The internal answers the parked requests wait for.
    for (int round = 0; round < 4; ++round) {
        const std::uint16_t key = FirstParkedKey();
        if (!key) break;
        if (key == SIM_EV_SDN_READ_OK && (data[0] & 8)) {
            ooc_send(server, key, ooc_ptr(SdnRecord()), 0, 0);
        } else if (key == SIM_EV_SDN_READ_OK) {
            ooc_send(server, SIM_EV_SDN_READ_FAIL, data[1], 0, 0);
        } else {
            ooc_send(server, key, data[1], 0, 0);
        }
    }
    CHECK(g_expect.ok);
    CHECK(g_expect.replies == 1);
    CHECK(g_requester.references == 0);
    CHECK(FirstParkedKey() == 0);
    CHECK(srv_fuzz_live_blocks() == live);

    sim_srv_create(SIM_SRV_OBJECT);
    ooc_send0(server, OOC_FINALIZE);
    srv_fuzz_services_clear();
    sim_srv_ports_set(nullptr);
    sim_srv_upl_send_set(nullptr);
    srv_dial_upl_set(nullptr);
    srv_card_data_upl_set(nullptr);
    sim_cache_reset();
    return 0;
}
