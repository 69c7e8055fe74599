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
#include "upl_number.h"

namespace {

[[noreturn]] void Fail(int line) {
    std::fprintf(stderr, "srv_dial_fuzz: check at line %d failed\n", line);
    std::abort();
}
#define CHECK(cond) ((cond) ? static_cast<void>(0) : Fail(__LINE__))

using S = SimSrvSlot;

struct Requester {
    ConnLayer cl;
    int references;
    int replies;
    std::uint8_t tid, answer_id;
    bool ok;
};
Requester g_requester;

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

OocWord Reply(void* o, std::uint16_t, OocWord, OocWord msg, OocWord) {
    auto* r = static_cast<Requester*>(o);
    auto* m = ooc_as<std::uint8_t>(msg);
    const std::uint16_t n = CM_KMFMes_GetLength(m);
    if (n < 4 || m[0] != r->tid || m[1] != r->answer_id) r->ok = false;
    if (n >= 4 && m[1] == SIM_DN_WRITE_RESP && n != 4) r->ok = false;
    // A read answered by the server itself (not ready, unknown) has 4 bytes.
    if (n > 4 && m[1] == SIM_DN_READ_RESP && (n < SIM_DN_HEAD || !RecordSound(m, n))) r->ok = false;
    ++r->replies;
    CM_KMFMes_Free(m);
    return 0;
}
OocWord Duplicate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ++static_cast<Requester*>(o)->references;
    return ooc_ptr(o);
}
OocWord Release(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    --static_cast<Requester*>(o)->references;
    return 0;
}
const OocEvent kEvents[] = {
    {CL_SEND_RESPONSE, Reply}, {CL_DUPLICATE, Duplicate}, {CL_RELEASE, Release}, {0, nullptr}};
const OocClass Requester_Class = {&Requester_Class, &ConnLayer_Class, kEvents, 0, sizeof(Requester), "Requester"};

void Ind(void*, std::uint8_t* m) { CM_KMFMes_Free(m); }
int ToResource(std::uint8_t, void*, std::uint8_t* m) {
    CM_KMFMes_Free(m);
    return 0;
}
void Ack(void*, int) {}
std::uint16_t Register(void*, std::uint16_t, std::uint8_t) { return 1; }
void Subscriptions(void*, const std::uint16_t* const*) {}
std::uint16_t Unregister(void*) { return 0; }
const SimSrvPorts kPorts = {Ind, ToResource, Ack, Register, Subscriptions, Unregister};
void UplSend(std::uint16_t) {}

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

ReqMsgQueue* Requests() { return static_cast<Service*>(sim_srv_service(S::FDN_NumberReq))->queue; }
std::uint16_t FirstParkedKey() {
    ReqMsgQueue* q = Requests();
    if (!q || !q->list) return 0;
    ContainerListNode* node = containerlist_first(q->list);
    return node ? static_cast<SimParkedRequest*>(node->element)->key : 0;
}

std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

}  // namespace

int srv_dial_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    for (unsigned i = 1; i < static_cast<unsigned>(S::Server); ++i) sim_srv_service_install(static_cast<S>(i), nullptr);
    sim_srv_ports_set(&kPorts);
    sim_srv_upl_send_set(UplSend);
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
    const std::uint32_t live = LiveBlocks();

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
    g_requester = Requester{{&Requester_Class, 0x31, 0, 0}, 0, 0, n ? payload[0] : std::uint8_t{0},
                            static_cast<std::uint8_t>(id + 1), true};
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
    CHECK(g_requester.ok);
    CHECK(g_requester.replies == 1);
    CHECK(g_requester.references == 0);
    CHECK(FirstParkedKey() == 0);
    CHECK(LiveBlocks() == live);

    sim_srv_create(SIM_SRV_OBJECT);
    ooc_send0(server, OOC_FINALIZE);
    for (unsigned i = 1; i < static_cast<unsigned>(S::Server); ++i) sim_srv_service_install(static_cast<S>(i), nullptr);
    sim_srv_ports_set(nullptr);
    sim_srv_upl_send_set(nullptr);
    srv_dial_upl_set(nullptr);
    srv_card_data_upl_set(nullptr);
    sim_cache_reset();
    return 0;
}
