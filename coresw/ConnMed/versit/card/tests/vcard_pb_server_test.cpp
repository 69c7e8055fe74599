// The vCard store's phonebook requests answered by the phonebook server on
// the real memories (the phonebook's own test fixture: the server in a task
// of its own, the requests sent from a client object of the script's task):
// a contact written from a PbEntry, read back equal, counted, erased, and
// the replies read with the store's readers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "pb_entry_data.h"
#include "pb_protocol.h"
#include "pb_server_fixture.h"
#include "pb_server_integ_support.h"
#include "pmm_test_folder.h"
#include "vcard_format.h"
#include "vcard_pb.h"
#include "versit_test_text.h"

namespace vcard_pb_server_test {
namespace {

using versit_test::C;

using pbt::Key;

struct Item {
    std::uint8_t kind;
    std::u16string text;
    bool operator==(const Item&) const = default;
};

std::vector<Item> Texts(const PbEntry& e) {
    std::vector<Item> out;
    for (const PbTextItem* t = e.texts; t; t = t->next) out.push_back({t->kind, versit_test::Text(t->text)});
    return out;
}
std::vector<Item> Numbers(const PbEntry& e) {
    std::vector<Item> out;
    for (const PbNumberItem* n = e.numbers; n; n = n->next) out.push_back({n->type, versit_test::Text(n->number)});
    return out;
}

// The store's object: client A of the fixture.
void* Store() { return cm_record_find(pbt::kClientA)->appl; }

// The answer to client A with that message id, as a received message (the
// caller frees it); null when none came.
std::uint8_t* Answer(std::uint8_t id) {
    const pbt::Got g = pbt::next_key(pbt::kClientA, Key(id));
    EXPECT_EQ(g.key, Key(id));
    if (g.bytes.empty()) return nullptr;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(g.bytes.size()));
    std::memcpy(m, g.bytes.data(), g.bytes.size());
    return m;
}

void Script() {
    pbi::wait_started();

    // The memory's count before.
    srvvcf_pb_mem_status_req(Store(), PB_MEM_PHONE);
    std::uint8_t* m = Answer(PB_MEMORY_STATUS_RESP);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m[0], VCARD_PB_TID_MEM_STATUS);
    const std::uint16_t before = srvvcf_pb_used_get(m);
    EXPECT_NE(before, 0xFFFF);
    CM_KMFMes_Free(m);

    // Field information of the phone's memory.
    srvvcf_pb_field_info_req(Store(), PB_MEM_PHONE);
    m = Answer(PB_FIELD_INFO_RESP);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m[0], VCARD_PB_TID_FIELD_INFO);
    EXPECT_EQ(srvvcf_pb_field_info_resp(m), 0);
    CM_KMFMes_Free(m);

    // Write a contact to the first free location.
    PbEntry e{};
    const std::u16string name = u"Virtanen Liisa";
    std::memcpy(e.name, name.c_str(), 2 * name.size() + 2);
    ASSERT_EQ(pb_entry_text_add(C(u"liisa@example.org"), 17, PB_TEXT_EMAIL, &e.texts), 0);
    ASSERT_EQ(pb_entry_text_add(C(u"Met at the fair"), 15, PB_TEXT_NOTE, &e.texts), 0);
    ASSERT_EQ(pb_entry_text_add(C(u"http://example.org/l"), 20, PB_TEXT_URL, &e.texts), 0);
    ASSERT_EQ(pb_entry_number_append(C(u"+358401234567"), PB_NUM_CELL, &e.numbers, 13), 0);
    ASSERT_EQ(pb_entry_number_append(C(u"0912345"), PB_NUM_HOME, &e.numbers, 7), 0);
    const std::vector<Item> texts = Texts(e);
    const std::vector<Item> numbers = Numbers(e);
    kmf_sb_node* container = vcard_from_pb_entry(&e, 0, PB_MEM_PHONE, PB_LOCATION_ANY, 0);
    ASSERT_NE(container, nullptr);
    srvvcf_pb_write_req(Store(), container);
    m = Answer(PB_WRITE_RESP);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m[0], VCARD_PB_TID_WRITE);
    std::uint32_t key = 0xFFFFFFFF;
    std::uint16_t location = 0;
    EXPECT_EQ(srvvcf_pb_write_resp(m, &key, &location), 0);
    CM_KMFMes_Free(m);
    EXPECT_NE(location, 0);
    EXPECT_NE(location, PB_LOCATION_ANY);

    srvvcf_pb_mem_status_req(Store(), PB_MEM_PHONE);
    m = Answer(PB_MEMORY_STATUS_RESP);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(srvvcf_pb_used_get(m), before + 1);
    CM_KMFMes_Free(m);

    // Read it back as the store reads one entry.
    srvvcf_pb_read_req(Store(), 0, PB_MEM_PHONE, location, 0, 1, 1);
    m = Answer(PB_READ_RESP);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m[0], VCARD_PB_TID_READ);
    PbEntry back{};
    std::uint32_t value = 0xFFFFFFFF;
    EXPECT_EQ(srvvcf_pb_read_resp(m, &back, &value), 0);
    EXPECT_EQ(srvvcf_pb_count_get(m), location);
    CM_KMFMes_Free(m);
    EXPECT_EQ(versit_test::Text(back.name), name);
    EXPECT_EQ(Texts(back), texts);
    EXPECT_EQ(Numbers(back), numbers);
    EXPECT_EQ(value, key);
    pb_entry_clear(&back);

    // A name of 60 characters is stored cut to 50.
    PbEntry longer{};
    const std::u16string long_name(60, u'k');
    std::memcpy(longer.name, long_name.c_str(), 2 * long_name.size() + 2);
    srvvcf_pb_write_req(Store(), vcard_from_pb_entry(&longer, 0, PB_MEM_PHONE, PB_LOCATION_ANY, 0));
    m = Answer(PB_WRITE_RESP);
    ASSERT_NE(m, nullptr);
    std::uint16_t long_location = 0;
    EXPECT_EQ(srvvcf_pb_write_resp(m, nullptr, &long_location), 0);
    CM_KMFMes_Free(m);
    srvvcf_pb_read_req(Store(), 0, PB_MEM_PHONE, long_location, 0, 1, 1);
    m = Answer(PB_READ_RESP);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(srvvcf_pb_read_resp(m, &back, nullptr), 0);
    CM_KMFMes_Free(m);
    EXPECT_EQ(versit_test::Text(back.name), long_name.substr(0, 50));
    pb_entry_clear(&back);

    // Erase the first; reading it again finds nothing there.
    srvvcf_pb_erase_req(Store(), 0, PB_MEM_PHONE, location, 0);
    m = Answer(PB_ERASE_RESP);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m[0], VCARD_PB_TID_ERASE);
    EXPECT_EQ(srvvcf_pb_erase_resp(m), 0);
    CM_KMFMes_Free(m);
    srvvcf_pb_read_req(Store(), 0, PB_MEM_PHONE, location, 0, 1, 1);
    m = Answer(PB_READ_RESP);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(srvvcf_pb_read_resp(m, &back, nullptr), 2);
    EXPECT_EQ(srvvcf_pb_count_get(m), 0xFFFF);
    CM_KMFMes_Free(m);
    pb_entry_clear(&back);
    // Erasing it a second time is a failure the store tells apart.
    srvvcf_pb_erase_req(Store(), 0, PB_MEM_PHONE, location, 0);
    m = Answer(PB_ERASE_RESP);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(srvvcf_pb_erase_resp(m), 0);
    CM_KMFMes_Free(m);
}

// The versit server's messages through the framework: client B as the
// requester gets the short replies, and as a subscriber of 0x5D04 the
// indication with the entry. Both go through the script task's local queue,
// which the script drains itself (its waits take only its mailbox).
const std::uint16_t kVersitIndications[] = {0xFFFF, 0x5D04, 0};
const std::uint16_t* const kVersitLists[] = {kVersitIndications, nullptr};

void AppScript() {
    void* requester = cm_record_find(pbt::kClientB)->appl;
    CM_ComMgr_SetSubscriptions(requester, kVersitLists);
    CM_ComMgr_UpdateSubscriptions();

    srvvcf_msg02_reply(Store(), requester, 0x41, 0);
    CM_ComMgr_DrainLocalQueue();
    pbt::Got g = pbt::next_key(pbt::kClientB, 0x5D02);
    EXPECT_EQ(g.from, pbt::kClientA);
    EXPECT_EQ(g.bytes, (pbt::Bytes{0x41, 0x02, 0, 0}));
    srvvcf_msg03_reply(Store(), requester, 1);
    CM_ComMgr_DrainLocalQueue();
    g = pbt::next_key(pbt::kClientB, 0x5D03);
    EXPECT_EQ(g.bytes, (pbt::Bytes{100, 0x03, 1, 0}));
    srvvcf_msg09_reply(Store(), requester, 0x42);
    CM_ComMgr_DrainLocalQueue();
    g = pbt::next_key(pbt::kClientB, 0x5D09);
    EXPECT_EQ(g.bytes, (pbt::Bytes{0x42, 0x09, 0, 0}));

    PbEntry e{};
    const std::u16string name = u"Ind";
    std::memcpy(e.name, name.c_str(), 2 * name.size() + 2);
    ASSERT_EQ(pb_entry_number_append(C(u"555"), PB_NUM_CELL, &e.numbers, 3), 0);
    const std::uint32_t live = pbt::live_blocks();
    srvvcf_msg04_ind(Store(), vcard_from_pb_entry(&e, 0, 5, 0, 0), 3);
    CM_ComMgr_DrainLocalQueue();
    g = pbt::next_key(pbt::kClientB, 0x5D04);
    ASSERT_GE(g.bytes.size(), 8u);
    EXPECT_EQ(pbt::Bytes(g.bytes.begin(), g.bytes.begin() + 8), (pbt::Bytes{1, 0x04, 0, 3, 1, 0, 0, 0}));
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(g.bytes.size()));
    std::memcpy(m, g.bytes.data(), g.bytes.size());
    PbEntryData record{};
    ASSERT_EQ(pb_entry_data_unpack(m, &record), 1);
    CM_KMFMes_Free(m);
    PbEntry back{};
    vcard_to_pb_entry(&back, record.sequence);
    pb_entry_data_clear(&record);
    EXPECT_EQ(versit_test::Text(back.name), name);
    EXPECT_EQ(Numbers(back), (std::vector<Item>{{PB_NUM_CELL, u"555"}}));
    pb_entry_clear(&back);
    EXPECT_LE(pbt::live_blocks(), live) << "the container is freed after the indication";
}

TEST(VcardPbServer, RepliesAndIndicationOfTheVersitResource) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    EXPECT_EQ(pbt::run(AppScript, pbi::real()), 0);
}

TEST(VcardPbServer, EntryWrittenReadBackCountedAndErased) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    EXPECT_EQ(pbt::run(Script, pbi::real()), 0);
}

}  // namespace
}  // namespace vcard_pb_server_test
