/*
 * Runs the SIM server against recording fakes, so a case can send a request and inspect what came
 * out. Messages and events enter through the fixture's send helpers; replies return through the
 * requester's event table, indications through the port, and upper-layer requests through
 * callbacks. The recordings for the last two are file-wide globals, which is why SetUp clears them
 * before a case and installs the fakes before any server is created. Services must be installed
 * before Ready or Create is called.
 */
#include "srv_harness.h"
#include "srv_fuzz_support.h"

#include <cstring>

#include "kmf_msg.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_msg.h"
#include "srv_card_data.h"
#include "srv_chv.h"

namespace srvt {

std::vector<UplRequest> g_upl;
int g_upl_result = 1;
std::string g_msisdn_number;
Bytes g_msisdn_alpha;

namespace {

using S = SimSrvSlot;

// ---- Recording ports ----

std::vector<Bytes> g_inds;

// Takes the length from what is available in the message, whereas Req_Reply uses the length set on
// it.
Bytes Payload(const std::uint8_t* m) { return Bytes(m, m + kmf_payload_available(m)); }

void PortInd(void*, std::uint8_t* m) {
    g_inds.push_back(Payload(m));
    CM_KMFMes_Free(m);
}
// Has static storage, so the pointer handed over in SetUp stays valid until TearDown withdraws it.
const SimSrvPorts kPorts = srv_fuzz_ports(PortInd);
void UplConst(std::uint16_t) {}

// ---- The upper layer's fakes ----

int Code(std::uint16_t id, const char* code) {
    g_upl.push_back({id, code, ""});
    return g_upl_result;
}
int CodeChange(std::uint16_t id, const char* old_code, const char* new_code) {
    g_upl.push_back({id, old_code, new_code});
    return g_upl_result;
}
int Number(std::uint16_t id, std::uint16_t index, std::uint8_t* number, std::uint8_t* alpha) {
    // A refusal returns before anything is recorded or freed, so both blocks stay with the caller;
    // Code and CodeChange record even when they refuse.
    if (!g_upl_result) return 0;
    UplRequest r{id, reinterpret_cast<const char*>(number), ""};
    // The alpha copy: as far as its block goes.
    const std::uint32_t n = os_block_requested_size(alpha);
    r.second.assign(reinterpret_cast<const char*>(alpha), n);
    r.index = index;
    g_upl.push_back(r);
    // The copies are the upper layer's.
    os_block_dealloc(number);
    os_block_dealloc(alpha);
    return 1;
}
std::uint8_t MsisdnRead(std::uint16_t index, std::uint8_t* number, std::uint8_t* alpha) {
    UplRequest r{SIM_UPL_MSISDN_READ, "", ""};
    r.index = index;
    g_upl.push_back(r);
    // Copies the terminator too, so an empty text still writes one byte; an empty alpha leaves its
    // buffer untouched.
    std::memcpy(number, g_msisdn_number.c_str(), g_msisdn_number.size() + 1);
    if (!g_msisdn_alpha.empty()) std::memcpy(alpha, g_msisdn_alpha.data(), g_msisdn_alpha.size());
    return 0;
}
int NetworkValue(std::uint16_t value, std::uint8_t byte) {
    UplRequest r{SIM_UPL_NETWORK_VALUE, "", ""};
    r.value = value;
    r.byte = byte;
    g_upl.push_back(r);
    return 1;
}

// ---- The requester ----

OocWord Req_Reply(void* o, std::uint16_t, OocWord from, OocWord msg, OocWord) {
    // The cast relies on the ConnLayer being the first member of Requester.
    auto* r = static_cast<Requester*>(o);
    EXPECT_EQ(ooc_as<void>(from), sim_srv_server());
    auto* m = ooc_as<std::uint8_t>(msg);
    r->replies->push_back(Bytes(m, m + CM_KMFMes_GetLength(m)));
    CM_KMFMes_Free(m);
    return 0;
}
// Hands back the same object and only counts, so each duplicate needs a release for TearDown's
// check for 0 to hold.
OocWord Req_Duplicate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ++static_cast<Requester*>(o)->references;
    return ooc_ptr(o);
}
OocWord Req_Release(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    --static_cast<Requester*>(o)->references;
    return 0;
}
// The entry with id 0 ends the table.
const OocEvent kReqEvents[] = {
    {CL_SEND_RESPONSE, Req_Reply}, {CL_DUPLICATE, Req_Duplicate}, {CL_RELEASE, Req_Release}, {0, nullptr}};
const OocClass Requester_Class = {&Requester_Class, &ConnLayer_Class, kReqEvents, 0, sizeof(Requester),
                                  "Req"};

void UninstallAll() {
    // Starts at 1 and stops before Server, so slot 0 and the server's own slot are left alone.
    for (unsigned i = 1; i < static_cast<unsigned>(S::Server); ++i) sim_srv_service_install(static_cast<S>(i), nullptr);
}

}  // namespace

std::uint32_t LiveBlocks() { return srv_fuzz_live_blocks(); }

void CacheClear() { sim_cache_reset(); }

void SrvTest::SetUp() {
    g_inds.clear();
    g_upl.clear();
    g_upl_result = 1;
    g_msisdn_number.clear();
    g_msisdn_alpha.clear();
    UninstallAll();
    sim_srv_ports_set(&kPorts);
    sim_srv_upl_send_set(UplConst);
    const SrvChvUpl chv{Code, CodeChange};
    srv_chv_upl_set(&chv);
    const SrvCardDataUpl data{Number, MsisdnRead, NetworkValue};
    srv_card_data_upl_set(&data);
    CacheClear();
    requester = Requester{{&Requester_Class, 0x31, 0, 0}, &replies, 0};
}

void SrvTest::TearDown() {
    // Built again, the server lets go of what its queues still hold; then
    // finalised.
    Create();
    ooc_send0(server, OOC_FINALIZE);
    // Checked only after finalising, since requests still queued may hold references until then.
    EXPECT_EQ(requester.references, 0);
    sim_srv_ports_set(nullptr);
    sim_srv_upl_send_set(nullptr);
    srv_chv_upl_set(nullptr);
    srv_card_data_upl_set(nullptr);
    UninstallAll();
    CacheClear();
}

void SrvTest::Create() {
    sim_srv_create(SIM_SRV_OBJECT);
    server = sim_srv_server();
}

// A failed ASSERT here leaves only this helper, not the calling case, and the indications then
// stay uncleared.
void SrvTest::Ready() {
    Create();
    Event(SIM_EVT_INIT, UI_SIM_INIT_OK);
    Message(0x15, {0, 0xC0, 0, 4});
    ASSERT_EQ(server->state, SIM_SRV_STATE_READY);
    ASSERT_EQ(server->sending_enabled, 1);
    // Drops the start-up indications, so a case sees just its own.
    g_inds.clear();
}

void SrvTest::Message(std::uint8_t resource, const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size() + 8));
    std::memset(m, 0xEE, b.size() + 8);
    if (!b.empty()) std::memcpy(m, b.data(), b.size());
    CM_KMFMes_SetLength(m, static_cast<std::uint16_t>(b.size()));
    ooc_send(server, CL_MESSAGE_IN, ooc_ptr(&requester), ooc_ptr(m),
             static_cast<OocWord>(resource << 8 | (b.size() > 1 ? b[1] : 0)));
}

void SrvTest::Request(const Bytes& b) { Message(SIM_SRV_RESOURCE, b); }

void SrvTest::Event(std::uint16_t id, OocWord a1, OocWord a2) { ooc_send(server, id, a1, a2, 0); }

Bytes SrvTest::NextReply() {
    if (replies.empty()) return {};
    Bytes b = replies.front();
    replies.erase(replies.begin());
    return b;
}

std::vector<Bytes> SrvTest::Indications() {
    std::vector<Bytes> out;
    // The swap also empties the recording, so a second call returns just what arrived since the
    // first.
    out.swap(g_inds);
    return out;
}

}  // namespace srvt
