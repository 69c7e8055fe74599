/*
 * Sets up the phonebook server on the permanent memory of a data folder, with a simulated SIM
 * server as its peer, and lets test scripts drive and inspect it. real() hands over two callbacks:
 * Prepare sets the tables the server works with, Peers creates the card behind sim() and
 * sim_indicate(). wait_started(), wait_in_server() and acquire_status() enter the server's task
 * themselves. run_mem(), stored_name(), list_counts() and stored_recovery() touch the server's
 * objects directly, so they belong inside pbt::in_server.
 */
#include "pb_server_integ_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "collation_tables.h"
#include "isbc.h"
#include "kmf_msg.h"
#include "pb_collate.h"
#include "pb_order.h"
#include "pb_permem.h"
#include "pb_physmem.h"
#include "pb_sim_card_info.h"
#include "pb_records_test_support.h"
#include "pb_server.h"
#include "pb_sim_cache.h"
#include "pmm.h"

namespace pbi {

using pb_records_test_support::S;

// The index is the card's record number and also a digit of the contact's number: Annika, index 3,
// gets +49303123. An eleventh name would get a colon there instead of a digit.
const std::vector<std::u16string> kAdnNames = {u"Mum",   u"Anna",  u"Zack", u"Annika", u"Bob",
                                               u"Dad",   u"Carla", u"Emil", u"Berta",  u"Xaver"};

namespace {

fakesim::Server* g_sim = nullptr;
fakesim::ServerObject g_sim_object;
ppmgen::Bytes g_collation;  // the collation keeps a pointer to it

using pb_sim_card::kCardInfo;

// In the server's task before the server is made: the phonebook task's
// set-up on the test's data folder.
void Prepare() {
    if (!pmm_started()) pmm_init();
    EXPECT_TRUE(pmm_started()) << "no permanent memory on the data folder";
    // Table 1 wins wherever it stands, otherwise the first one stays: of ids 3, 1, 2 the loop
    // takes 3, then 1, and skips 2. The choice must be final before its address is handed on.
    for (auto& [id, t] : ppmgen::pack_collation_tables())
        if (g_collation.empty() || id == 1) g_collation = t;
    pb_collate_use_tables(g_collation.data(), g_collation.size(), nullptr, 0, nullptr, 0);
    pb_phys_sim_info_set(&kCardInfo);
    pb_sim_cache_clear();
    pb_lmem_config_reset();
    pb_wiring_tables_set(&PbMemoryTablesConfig);
}

// In the script's task: the card on resource 9.
void Peers() {
    g_sim = new fakesim::Server;
    for (std::size_t i = 0; i < kAdnNames.size(); ++i)
        g_sim->set(fakesim::kAdn, static_cast<std::uint16_t>(i), kAdnNames[i],
                   u"+4930" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u"123");
    g_sim->set(fakesim::kFdn, 0, u"Police", u"110");
    g_sim->set(fakesim::kFdn, 3, u"Office", u"+49301111");
    g_sim->answer_at_once(true);
    fakesim::server_object_make(&g_sim_object, g_sim, pbt::kSim);
}

CPbOrderListMgr* PhoneLists() { return static_cast<CPbOrderListMgr*>(PbMemPhone.base.order_list_mgr); }

}  // namespace

fakesim::Server& sim() { return *g_sim; }

pbt::Options real() {
    pbt::Options o;
    o.prepare = Prepare;
    o.sim_object = false;
    o.peers = Peers;
    o.security_setting = 0;  // unlocked: the switchable memories on
    return o;
}

void sim_indicate(const pbt::Bytes& payload) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    std::memcpy(m, payload.data(), payload.size());
    CM_ComMgr_SendInd(&g_sim_object, m);
}

// Gives up after 200 rounds of 4 ticks; the failure does not stop the script, which runs on.
void wait_started() {
    for (int i = 0; i < 200; ++i) {
        std::uint8_t access = 255;
        pbt::in_server([&] { access = PbMemPhone.base.access; });
        if (access == PB_ACCESS_READY && pbt::security_queries() > 0) return;
        pbt::wait_ticks(4);
    }
    ADD_FAILURE() << "start-up did not finish";
}

// Running out of rounds only returns false, so the caller has to check the result.
bool wait_in_server(const std::function<bool()>& done) {
    for (int i = 0; i < 400; ++i) {
        bool d = false;
        pbt::in_server([&] { d = done(); });
        if (d) return true;
        pbt::wait_ticks(4);
    }
    return false;
}

std::uint8_t acquire_status(std::uint8_t id) {
    std::uint8_t status = 0;
    pbt::in_server([&] {
        PbLogicalMemory* m = nullptr;
        status = pb_mem_by_id(id, PB_ACCESS_ACQUIRE_SHARED, true, &m);
        // The probe gives its shared hold back, so asking leaves the memory as free as before.
        if (m) pb_mem_access(m, PB_ACCESS_RELEASE);
    });
    return status;
}

OocWord run_mem(void* memory, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* server = static_cast<ISBC*>(pb_wiring_server());
    void* handler = ooc_new(&IHandler_Class, nullptr, 0, 0);
    void* was = server->current;
    // A handler of its own keeps the step contexts of this request apart from those of the handler
    // the server was running. The old one is put back before the new one is deleted, so the server
    // never points at a deleted object.
    server->current = handler;
    OocWord r = PB_MEM_PENDING;
    for (int n = 0; n < 100000 && (r = ooc_send(memory, id, a1, a2, a3)) == PB_MEM_PENDING; ++n) {
    }
    server->current = was;
    EXPECT_EQ(static_cast<IHandler*>(handler)->contexts, nullptr) << "a step context was left";
    ooc_send0(handler, OOC_DELETE);
    EXPECT_EQ(r, PB_MEM_DONE);
    return r;
}

std::u16string stored_name(std::uint16_t location, unsigned* fields) {
    PbPhysMem* phys = pb_physmem_pmm();
    Record* probe = pb_record_new(PB_RECORD_SLOTS, PB_MEM_PHONE);
    probe->location = location;
    ooc_send(phys, PB_PHYS_READ, ooc_ptr(probe), 0, 0);
    pb_record_delete(probe);
    Record* got = phys->result.record;
    // Taking the pointer out makes this function the record's owner, which deletes it below.
    phys->result.record = nullptr;
    if (fields) *fields = got ? got->count : 0;
    if (!got) return u"<none>";
    std::u16string name;
    if (auto* f = reinterpret_cast<Field*>(ooc_send(got, RECORD_FIELD_FIND, PB_FT_NAME, 0, 0)))
        name = S(pb_field_text(f));
    pb_record_delete(got);
    return name;
}

std::vector<unsigned> list_counts(std::uint16_t location) {
    std::vector<unsigned> out;
    CPbOrderListMgr* olm = PhoneLists();
    for (std::uint8_t i = 0; olm && i < olm->list_count; ++i) {
        void* list = olm->lists[i];
        unsigned n = 0;
        // A missing list still adds a 0, so positions match between the results for two locations.
        if (list) {
            const auto count = static_cast<std::uint16_t>(ooc_send1(list, PB_OL_COUNT, 0));
            for (std::uint16_t k = 1; k <= count; ++k) {
                PbOlEntryBuffer e{};
                ooc_send(list, PB_OL_READ, k, ooc_ptr(&e), 0);
                n += e.location == location ? 1 : 0;
            }
        }
        out.push_back(n);
    }
    return out;
}

PbRecoveryState stored_recovery(std::uint8_t memory) {
    PbPhysMem* phys = pb_physmem_pmm();
    // The filler shows a read that delivered nothing as location 0xEEEE and operation 0xEE instead
    // of zeros.
    std::uint8_t data[PB_RECOVERY_RECORD_LENGTH] = {0xEE, 0xEE, 0xEE, 0xEE};
    ooc_send(phys, PB_PHYS_DATA_READ, pb_recovery_key(memory), PB_RECOVERY_RECORD_LENGTH, ooc_ptr(data));
    if (phys->result.record) pb_record_delete(phys->result.record);
    phys->result.record = nullptr;
    PbRecoveryState st{};
    std::memcpy(&st.location, data, 2);
    st.operation = data[2];
    return st;
}

}  // namespace pbi
