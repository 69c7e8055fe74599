/*
 * Runs the server object without a task and records what leaves it. SetUp installs three ports
 * whose callbacks turn outgoing messages into log entries, or queue local answers, by way of
 * g_fixture, and then sets up the server. A test feeds messages in through Deliver and reads the
 * log back through To and BytesTo. The parties are small objects whose duplicates are counted, and
 * TearDown compares those counts and the number of live blocks with their starting values. The
 * callbacks get no fixture argument, so one fixture at a time can be active.
 */
#include "simatk_test_support.h"

#include <cstring>

#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "simatk_st.h"

namespace sst {

std::vector<std::string> Fixture::assertion_texts;

namespace {

class PhoneMemory : public ::testing::Environment {
public:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        host::set_fatal_log_hook([](const char* line) { Fixture::assertion_texts.emplace_back(line); });
    }
};
// Registered during static initialization, so the block pools and the heap are ready before the
// first test. GoogleTest owns the environment and deletes it.
const auto* const g_memory = ::testing::AddGlobalTestEnvironment(new PhoneMemory);

Fixture* g_fixture = nullptr;

Party* Root(void* o) {
    auto* p = static_cast<Party*>(o);
    return p->original ? p->original : p;
}

// Copies the payload and then frees the message, so a log entry owns its bytes and the caller must
// not touch the pointer again.
Bytes Take(std::uint8_t* m) {
    Bytes b(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return b;
}

OocWord PartySend(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* m = ooc_as<std::uint8_t>(a3);
    g_fixture->log.push_back({NameOf(g_fixture, Root(o)), static_cast<std::uint8_t>(a2), Take(m)});
    return 0;
}
OocWord PartyDuplicate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Party* root = Root(o);
    auto* d = static_cast<Party*>(os_block_alloc(sizeof(Party)));
    *d = *root;
    // A duplicate of a duplicate also points at the root, so the one counter on the party covers
    // them all.
    d->original = root;
    ++root->live_duplicates;
    return ooc_ptr(d);
}
OocWord PartyRelease(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* p = static_cast<Party*>(o);
    // The parties themselves are members of the fixture, not pool blocks, so releasing one is a
    // no-op.
    if (!p->original) return 0;
    --p->original->live_duplicates;
    os_block_dealloc(p);
    return 0;
}
OocWord PartyAddress(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return Root(o)->address; }

const OocEvent kPartyEvents[] = {{CL_SEND_WITH_RESOURCE, PartySend},
                                 {CL_DUPLICATE, PartyDuplicate},
                                 {CL_RELEASE, PartyRelease},
                                 {CL_ADDRESS, PartyAddress},
                                 {0, nullptr}};
const OocClass kPartyClass = {&kPartyClass, &Object_Class, kPartyEvents, 4, sizeof(Party), "test party"};

void ToResource(void*, std::uint8_t resource, std::uint8_t* msg) {
    g_fixture->log.push_back({resource == 9 ? "sim" : "res" + std::to_string(resource), resource, Take(msg)});
}
void Indicate(void*, std::uint8_t* msg) { g_fixture->log.push_back({"ind", 0x5A, Take(msg)}); }
const SimatkServerPort kPort{ToResource, Indicate};

void Respond(void* requester, std::uint8_t* msg) {
    g_fixture->log.push_back({NameOf(g_fixture, Root(requester)), 0x5A, Take(msg)});
}
const SimatkReqPort kReqPort{Respond};

void StToServer(std::uint8_t resource, std::uint8_t* msg) {
    g_fixture->log.push_back({"res" + std::to_string(resource), resource, Take(msg)});
}
void StToUi(std::uint8_t* msg) { g_fixture->log.push_back({"ui", 0x5A, Take(msg)}); }
void StLocal(std::uint8_t* header) { g_fixture->local_answers.push_back(header); }
const SimatkStPort kStPort{StToServer, StToUi, StLocal};

}  // namespace

std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

Party MakeParty(std::uint16_t address) { return Party{&kPartyClass, address, nullptr, 0}; }

// Compares addresses, so a duplicate has to go through Root first; passed directly it would give
// "?".
const char* NameOf(const Fixture* f, const void* party) {
    if (party == &f->ui) return "ui";
    if (party == &f->ui2) return "ui2";
    if (party == &f->phone) return "phone";
    if (party == &f->sim) return "simsrv";
    if (party == &f->net) return "net";
    return "?";
}

void Fixture::SetUp() {
    g_fixture = this;
    assertion_texts.clear();
    asserts_at_start = host::assert_report_count();
    ui = MakeParty(0x00C9);
    ui2 = MakeParty(0x00CA);
    phone = MakeParty(0x0046);
    sim = MakeParty(0x0032);
    net = MakeParty(0x0048);
    simatk_st_port_set(&kStPort);
    // Counted before the server is set up, so whatever the setup allocates has to be given back by
    // the teardown as well.
    blocks_at_start = LiveBlocks();
    simatk_server_port_set(&kPort);
    simatk_req_port_set(&kReqPort);
    simatk_server_setup(&s);
}

void Fixture::TearDown() {
    // The server ends while the ports are still in place, so what it sends on the way out still
    // reaches the recorders. Queued answers are freed before the blocks are counted.
    simatk_server_teardown(&s);
    simatk_server_port_set(nullptr);
    simatk_req_port_set(nullptr);
    simatk_st_port_set(nullptr);
    for (std::uint8_t* h : local_answers) kmf_block_free(h);
    local_answers.clear();
    EXPECT_EQ(ui.live_duplicates, 0);
    EXPECT_EQ(ui2.live_duplicates, 0);
    EXPECT_EQ(phone.live_duplicates, 0);
    EXPECT_EQ(sim.live_duplicates, 0);
    EXPECT_EQ(LiveBlocks(), blocks_at_start) << "a message, request or state was not freed";
    g_fixture = nullptr;
}

void Fixture::Deliver(Party* from, std::uint8_t resource, const Bytes& payload) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    if (!payload.empty()) std::memcpy(m, payload.data(), payload.size());
    DeliverNow(from, resource, m);
}

void Fixture::DeliverNow(Party* from, std::uint8_t resource, std::uint8_t* m) {
    zn_resource_set(reinterpret_cast<std::uint8_t*>(CM_KMFMes_Header(m)), resource);
    const std::uint32_t n = kmf_payload_available(m);
    // The payload 07 00 on resource 0x5A gives the key 0x5A00.
    const std::uint16_t key = n >= 2 ? static_cast<std::uint16_t>(resource << 8 | m[1]) : 0;
    ooc_send(&s, CL_MESSAGE_IN, ooc_ptr(from), ooc_ptr(m), key);
    while (!local_answers.empty()) {
        std::uint8_t* h = local_answers.front();
        // Taken off the queue before it is sent, so TearDown does not free it a second time.
        // Handling it may queue further answers, which the loop then also delivers.
        local_answers.erase(local_answers.begin());
        std::uint8_t* p = h + KMF_HEADER_SIZE;
        // The status answer (operation 0) reports the test's network service.
        if (kmf_payload_available(p) >= 8 && p[1] == 0x01 && p[2] == 0 && p[4] == 0) p[6] = gss_status;
        const std::uint16_t k = static_cast<std::uint16_t>(zn_resource(h) << 8 | p[1]);
        ooc_send(&s, CL_MESSAGE_IN, ooc_ptr(&net), ooc_ptr(p), k);
    }
}

void Fixture::Activate() {
    ooc_send0(&s, CL_START);
    ooc_send0(&s, CL_ACTIVATION_COMPLETE);
}

void Fixture::RegisterUi() {
    FromUi({0x07, 0x00});
    ASSERT_FALSE(log.empty());
    // The answer repeats the request's byte 0 (0x07), followed by its own id and the status. A
    // failed assertion leaves the log uncleared.
    ASSERT_EQ(log.back().bytes, (Bytes{0x07, 0x01, 0x01}));
    log.clear();
}

std::vector<Sent> Fixture::To(const std::string& who) const {
    std::vector<Sent> out;
    for (const Sent& x : log)
        if (x.to == who) out.push_back(x);
    return out;
}

std::vector<Bytes> Fixture::BytesTo(const std::string& who) const {
    std::vector<Bytes> out;
    for (const Sent& x : log)
        if (x.to == who) out.push_back(x.bytes);
    return out;
}

}  // namespace sst
