// Contacts through the server's requests on the real memories: 300
// written by a client read back in name order six at a time, and found in
// the same order by a second boot on the same data folder, with the lists
// loaded as stored; the card's contacts merged with the phone's in a read
// of the phone-and-SIM selector by name.
#include <gtest/gtest.h>

#include <algorithm>

#include "pb_order.h"
#include "pb_physmem.h"
#include "pb_request_test_support.h"
#include "pb_server.h"
#include "pb_server_integ_support.h"
#include "pmm.h"
#include "pmm_test_folder.h"

namespace pb_server_integ_contacts_test {
namespace {

using pbq::Answer;
using pbt::Key;

struct Rec {
    std::uint8_t memory;
    std::uint16_t location;
    std::u16string name;
    bool operator==(const Rec&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rec& r) {
    os << "{" << +r.memory << ", " << r.location << ", ";
    for (char16_t c : r.name) os << static_cast<char>(c);
    return os << "}";
}

kmf_msg_node* ReadReq(std::uint8_t tid, std::uint8_t walk, std::uint8_t memory, const Rec* from = nullptr) {
    kmf_msg_node* n = pbq::Node(tid, PB_READ_REQ);
    n->header[PB_READ_HDR_WALK_MODE] = walk;
    n->header[PB_READ_HDR_ORDER_KIND] = PB_ORDER_NAME;
    n->header[PB_READ_HDR_WANTED] = 6;
    n->header[PB_READ_HDR_MEMORY] = memory;
    if (from) kmf_sb_append(n, pbq::RecordRef(from->memory, from->location));
    return n;
}

std::vector<Rec> ReadPage(kmf_msg_node* n) {
    Answer a(pbq::Ask(n));
    EXPECT_TRUE(a.ok());
    std::vector<Rec> out;
    for (kmf_sb_node* sb = a.tree ? a.tree->first : nullptr; sb; sb = sb->next) {
        if (kmf_sb_id(sb) != PB_SB_RECORD) continue;
        Rec r{kmf_sb_bytes(sb)[PB_REC_MEMORY], pb_get16(kmf_sb_bytes(sb) + PB_REC_LOCATION), {}};
        if (kmf_sb_node* name = kmf_sb_seq_find(sb, PB_FT_NAME)) r.name = pbq::SbText(name);
        out.push_back(r);
    }
    return out;
}

// Every record of the selector in name order, six an answer, each page from
// the last record of the one before, until the walk comes round to the
// first; the number of answers in `pages`.
std::vector<Rec> ReadAll(std::uint8_t memory, unsigned* pages = nullptr) {
    std::vector<Rec> all;
    std::uint8_t tid = 0x60;
    std::vector<Rec> page = ReadPage(ReadReq(tid++, PB_WALK_FORWARD, memory));
    unsigned n = 1;
    while (!page.empty() && n < 200) {
        EXPECT_LE(page.size(), 6u);
        bool round = false;
        for (const Rec& r : page) {
            if (!all.empty() && r == all.front()) {
                round = true;
                break;
            }
            all.push_back(r);
        }
        if (round || page.size() < 6) break;
        const Rec last = page.back();
        page = ReadPage(ReadReq(tid++, PB_WALK_NEXT_WRAP, memory, &last));
        ++n;
    }
    if (pages) *pages = n;
    return all;
}

// The 300 names: three letters that sort as their number does, and a
// surname.
std::u16string NameOf(unsigned j) {
    std::u16string s;
    s.push_back(static_cast<char16_t>(u'A' + j / 100));
    s.push_back(static_cast<char16_t>(u'a' + j / 10 % 10));
    s.push_back(static_cast<char16_t>(u'a' + j % 10));
    return s + u" Smith";
}

// The stored name list record of the contacts.
std::vector<std::uint8_t> StoredNameList() {
    const int index = pb_phys_data_index(pb_order_list_key(PB_MEM_PHONE, PB_ORDER_NAME));
    std::uint32_t size = 0;
    if (index < 0 || pmm_record_size_get(PB_PHYS_DATA_GROUP, static_cast<std::uint16_t>(index), &size) != PMM_OK)
        return {};
    std::vector<std::uint8_t> bytes(size);
    pmm_record_read(PB_PHYS_DATA_GROUP, static_cast<std::uint16_t>(index), 0, static_cast<std::int32_t>(size),
                    bytes.data());
    return bytes;
}

constexpr unsigned kContacts = 300;
std::vector<std::uint8_t> g_stored_list;  // the second boot's, before its start

TEST(PbServerIntegContacts, ThreeHundredWrittenReadBackInNameOrderAndFoundSoByTheNextBoot) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    pbt::Options first = pbi::real();
    first.timeout_ms = 300000;
    const int rc1 = pbt::run(
        [] {
            pbi::wait_started();
            // Written in a scattered order: j = 7 i mod 300.
            for (unsigned i = 0; i < kContacts; ++i) {
                const unsigned j = i * 7 % kContacts;
                const pbt::Got g = pbq::Ask(pbq::WriteReq(static_cast<std::uint8_t>(i), PB_MEM_PHONE, PB_LOCATION_ANY,
                                                          NameOf(j), {u"+49301555"}));
                ASSERT_EQ(g.status(), PB_STATUS_OK) << "contact " << i;
            }
            pbt::in_server([] { EXPECT_EQ(PbMemPhone.base.used, kContacts); });
            // A full memory refuses the next.
            EXPECT_NE(pbq::Ask(pbq::WriteReq(0xF0, PB_MEM_PHONE, PB_LOCATION_ANY, u"One too many", {u"1"})).status(),
                      PB_STATUS_OK);
            unsigned pages = 0;
            const std::vector<Rec> all = ReadAll(PB_MEM_PHONE, &pages);
            ASSERT_EQ(all.size(), kContacts);
            EXPECT_GE(pages, kContacts / 6);
            EXPECT_LE(pages, kContacts / 6 + 1) << "no page read twice";
            for (unsigned j = 0; j < kContacts; ++j) {
                EXPECT_EQ(all[j].name, NameOf(j)) << "place " << j;
                EXPECT_EQ(all[j].location, j * 43 % kContacts + 1) << "place " << j;  // 43 = 7^-1 mod 300
            }
        },
        first);
    ASSERT_EQ(rc1, 0);

    pbt::Options second = pbi::real();
    second.start = false;
    const int rc2 = pbt::run(
        [] {
            pbt::in_server([] {
                g_stored_list = StoredNameList();
                EXPECT_EQ(g_stored_list.size(), kContacts * 2u + 2u) << "the name list stored by the first boot";
                EXPECT_EQ(pbi::stored_recovery(PB_MEM_PHONE).operation, PB_RECOVERY_NONE) << "nothing to recover";
                pbt::create_server();
                pbt::start_server();
            });
            pbi::wait_started();
            pbt::in_server([] { EXPECT_EQ(PbMemPhone.base.used, kContacts); });
            const std::vector<Rec> all = ReadAll(PB_MEM_PHONE);
            ASSERT_EQ(all.size(), kContacts);
            for (unsigned j = 0; j < kContacts; ++j) EXPECT_EQ(all[j].name, NameOf(j)) << "place " << j;
            // Loaded, not rebuilt: the stored list is the one the first boot left, and
            // no re-sort changed the order.
            pbt::in_server([] { EXPECT_EQ(StoredNameList(), g_stored_list); });
            EXPECT_EQ(pbt::count(pbt::kSubscriber, Key(PB_ORDER_CHANGED_IND)), 0u);
        },
        second);
    EXPECT_EQ(rc2, 0);
}

TEST(PbServerIntegContacts, TheCardsContactsMergedWithThePhonesByName) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const int rc = pbt::run(
        [] {
            pbi::wait_started();
            std::uint8_t tid = 0x30;
            for (const char16_t* name : {u"Zelda", u"Anna", u"Bruno"})
                ASSERT_EQ(pbq::Ask(pbq::WriteReq(tid++, PB_MEM_PHONE, PB_LOCATION_ANY, name, {u"+4930777"})).status(),
                          PB_STATUS_OK);
            pbi::sim_indicate(pbi::sim_event(fakesim::kAdn, PB_SIM_EVENT_CHANGED));
            ASSERT_EQ(pbt::next_key(pbt::kSubscriber, Key(PB_SIM_LOADED_IND), 20000).key, Key(PB_SIM_LOADED_IND));
            ASSERT_TRUE(pbi::wait_in_server([] { return PbMemSim.base.access == PB_ACCESS_READY; }));
            // The card's locations are its record numbers + 1 (kAdnNames order).
            const std::vector<Rec> want = {
                {5, 2, u"Anna"},  {6, 2, u"Anna"}, {6, 4, u"Annika"}, {6, 9, u"Berta"},  {6, 5, u"Bob"},
                {5, 3, u"Bruno"}, {6, 7, u"Carla"}, {6, 6, u"Dad"},   {6, 8, u"Emil"},   {6, 1, u"Mum"},
                {6, 10, u"Xaver"}, {6, 3, u"Zack"}, {5, 1, u"Zelda"}};
            EXPECT_EQ(ReadAll(PB_MEM_PHONE_AND_SIM), want);
            EXPECT_EQ(ReadAll(PB_MEM_DEFAULT), want) << "the default selector reads both";
        },
        pbi::real());
    EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace pb_server_integ_contacts_test
