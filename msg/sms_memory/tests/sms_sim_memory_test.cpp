// The SIM memory with the test as the SIM server: loading record by record,
// readiness, the card without records or without the service, reloads, a
// later report of more records, reads, writes, erases and status changes
// with their answers, the text cache and the move candidate.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "os_mem.h"
#include "pmm.h"
#include "sim_msg.h"
#include "sms_mem_concat.h"
#include "sms_mem_msg.h"
#include "sms_mem_state.h"
#include "sms_mem_test_support.h"
#include "sms_memories.h"
#include "sms_phone_memory.h"
#include "sms_sim_memory.h"
#include "sms_test_support.h"

namespace sms_sim_memory_test {

namespace {

using namespace sms_mem_test;

struct Sent {
    std::uint16_t id;
    std::uint8_t record, status;
    std::vector<std::uint8_t> image;
    bool operator==(const Sent& o) const { return id == o.id && record == o.record && status == o.status; }
};
std::vector<Sent> g_sent;
void RecordRequest(std::uint16_t id, std::uint8_t record, std::uint8_t status, const std::uint8_t* image) {
    Sent s{id, record, status, {}};
    if (image) s.image.assign(image, image + SMS_SIM_IMAGE_SIZE);
    g_sent.push_back(s);
}
std::vector<std::uint8_t> g_inds;
void IndSink(std::uint8_t id) { g_inds.push_back(id); }

class SmsSimMemory : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sms_test::FreshPhone());
        g_sent.clear();
        g_inds.clear();
        sms_sim_request_sink_set(RecordRequest);
        sms_memory_ind_sink_set(IndSink);
        *sms_memory_state() = SmsMemoryServerState{SMS_PHONE_STATE_NORMAL, 0};
        sms_concat_table_construct();
        mm_list_use(list_);
        // The server's memories are static objects of their classes.
        sim_.mm.base.cls = &SIMMessageMemory_Class;
        phone_.mm.base.cls = &PMMMessageMemory_Class;
        mm_construct_all();
    }
    void TearDown() override {
        ooc_send0(&sim_, OOC_FINALIZE);
        ooc_send0(&phone_, OOC_FINALIZE);
        ooc_send0(sms_concat_table(), CT_CLEAR);
        mm_list_use(nullptr);
        sms_sim_request_sink_set(nullptr);
        sms_memory_ind_sink_set(nullptr);
        *sms_memory_state() = SmsMemoryServerState{};
        pmm_stop();
    }
    // A 255-byte block as the SIM server hands it over.
    static OocWord Image(const SmsTpduRecord& r) {
        auto* block = static_cast<std::uint8_t*>(os_block_alloc(SMS_SIM_IMAGE_SIZE));
        std::memcpy(block, &r, SMS_SIM_IMAGE_SIZE);
        return ooc_ptr(block);
    }
    static SmsTpduRecord Free() {
        SmsTpduRecord r;
        std::memset(&r, 0, sizeof r);
        return r;
    }
    // Answers every read the memory asks for while it loads, from `card`
    // (record n at n - 1; others free).
    void Load(const std::vector<SmsTpduRecord>& card) {
        while (!g_sent.empty() && g_sent.back().id == SIM_UPL_SMS_STORAGE && sim_.mm.state == MM_STATE_NOT_READY) {
            const std::uint8_t record = g_sent.back().record;
            const SmsTpduRecord r = record - 1u < card.size() ? card[record - 1] : Free();
            const std::size_t before = g_sent.size();
            ooc_send2(&sim_, MM_READ_DONE, SIM_SMS_READ_OK, Image(r));
            if (g_sent.size() == before) break;
        }
    }
    std::vector<std::uint8_t> ReadsSent() {
        std::vector<std::uint8_t> out;
        for (const Sent& s : g_sent)
            if (s.id == SIM_UPL_SMS_STORAGE) out.push_back(s.record);
        return out;
    }
    std::vector<SmsTpduRecord> Card(std::size_t n, std::vector<std::size_t> used) {
        std::vector<SmsTpduRecord> card(n, Free());
        for (std::size_t u : used) card[u - 1] = DeliverTpdu("text of record " + std::to_string(u));
        return card;
    }

    PmmTestFolder folder_;
    sms_test::EnglishTexts texts_;
    SIMMessageMemory sim_{};
    PMMMessageMemory phone_{};
    void* const list_[3] = {&sim_, &phone_, nullptr};
};

TEST_F(SmsSimMemory, LoadsEveryRecordInOrderAndIsReadyOnce) {
    EXPECT_EQ(sim_.mm.state, MM_STATE_NOT_READY);
    ooc_send1(&sim_, MM_SET_PLACES, 10);
    ooc_send1(&sim_, MM_SET_STATE, SIM_SMS_READY);
    EXPECT_TRUE(g_inds.empty());
    Load(Card(10, {3, 7}));
    EXPECT_EQ(ReadsSent(), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(sim_.mm.state, MM_STATE_READY);
    EXPECT_EQ(g_inds, (std::vector<std::uint8_t>{SMS_MEM_READY_IND}));
    for (std::uint16_t l = 1; l <= 10; ++l) {
        SmsMessageHeader h{};
        h.location = l;
        ooc_send1(&sim_, MM_READ_HEADER, ooc_ptr(&h));
        EXPECT_EQ(h.status, l == 3 || l == 7 ? SMS_STATUS_UNREAD : SMS_STATUS_UNREADABLE) << l;
        if (l == 3) {
            EXPECT_EQ(h.memory, SMS_MEMORY_SIM);
            EXPECT_EQ(h.folder, SMS_FOLDER_INBOX);
            EXPECT_EQ(std::memcmp(h.party, kOriginator, sizeof kOriginator), 0);
        }
    }
    SmsMemoryStatusRecord rec{};
    SmsSelection sel{1, SMS_MASK_UNREAD, SMS_TYPE_ANY, 0};
    ooc_send2(&sim_, MM_GET_STATUS, ooc_ptr(&rec), ooc_ptr(&sel));
    EXPECT_EQ(rec.places, 10);
    EXPECT_EQ(rec.used, 2);
    EXPECT_EQ(rec.matching, 2);
    EXPECT_EQ(rec.full, 0);
    EXPECT_EQ(ooc_send0(&sim_, SIM_MM_FREE_PLACES), 8u);
    // The text cache.
    ucs2_char name[SMS_HEADER_TEXT_CHARS + 1];
    EXPECT_EQ(ooc_send2(&sim_, MM_GET_NAME, 7, ooc_ptr(name)), SMS_HEADER_TEXT_BEGIN);
    EXPECT_EQ(sms_test::Of(name), u"text of record 7");
    EXPECT_EQ(ooc_send2(&sim_, MM_GET_NAME, 4, ooc_ptr(name)), SMS_HEADER_TEXT_NONE);
    EXPECT_EQ(name[0], 0);
}

TEST_F(SmsSimMemory, CardsWithoutRecordsOrService) {
    ooc_send1(&sim_, MM_SET_PLACES, 0);
    ooc_send1(&sim_, MM_SET_STATE, SIM_SMS_READY);
    EXPECT_EQ(sim_.mm.state, MM_STATE_READY);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(g_inds.size(), 1u);

    ooc_send1(&sim_, MM_SET_PLACES, 10);
    ooc_send1(&sim_, MM_SET_STATE, SIM_SMS_NO_SERVICE);
    EXPECT_EQ(sim_.mm.state, MM_STATE_READY);
    SmsMemoryStatusRecord rec{};
    SmsSelection sel{1, SMS_MASK_ANY, SMS_TYPE_ANY, 0};
    ooc_send2(&sim_, MM_GET_STATUS, ooc_ptr(&rec), ooc_ptr(&sel));
    EXPECT_EQ(rec.places, 0);
    EXPECT_EQ(rec.full, 1);
    ooc_send1(&sim_, MM_SET_STATE, 0x33);  // a failure
    EXPECT_EQ(sim_.mm.state, MM_STATE_UNAVAILABLE);
    EXPECT_EQ(ooc_send0(&sim_, MM_GET_PLACES), 0u);
}

TEST_F(SmsSimMemory, ASecondReadyReloadsEveryMemoryAndAMoreRecordsReportGrowsTheIndex) {
    ooc_send1(&sim_, MM_SET_PLACES, 5);
    ooc_send1(&sim_, MM_SET_STATE, SIM_SMS_READY);
    Load(Card(5, {2}));
    ASSERT_EQ(sim_.mm.state, MM_STATE_READY);
    ASSERT_EQ(g_inds.size(), 1u);
    // The card now reports ten records, then is ready again: the index is
    // made for ten and every memory reloads.
    g_sent.clear();
    ooc_send1(&sim_, MM_SET_PLACES, 10);
    ooc_send1(&sim_, MM_SET_STATE, SIM_SMS_READY);
    EXPECT_EQ(sim_.mm.state, MM_STATE_NOT_READY);
    EXPECT_EQ(phone_.mm.state, MM_STATE_READY);  // reloaded at once
    Load(Card(10, {2, 9, 10}));
    EXPECT_EQ(ReadsSent(), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(sim_.mm.state, MM_STATE_READY);
    EXPECT_EQ(g_inds.size(), 2u);
    SmsSelection sel{1, SMS_MASK_ANY, SMS_TYPE_ANY, 0};
    std::vector<std::uint16_t> found;
    while (ooc_send2(&sim_, MM_FIND_NEXT, ooc_ptr(&sel), 0) == 1) {
        found.push_back(sel.location);
        ++sel.location;
    }
    EXPECT_EQ(found, (std::vector<std::uint16_t>{2, 9, 10}));
}

TEST_F(SmsSimMemory, ReadsWritesErasesAndStatusChanges) {
    ooc_send1(&sim_, MM_SET_PLACES, 4);
    ooc_send1(&sim_, MM_SET_STATE, SIM_SMS_READY);
    Load(Card(4, {1}));
    ASSERT_EQ(sim_.mm.state, MM_STATE_READY);
    g_sent.clear();

    // A read answered later.
    Op read(1);
    ooc_send1(&sim_, MM_READ, read.handler());
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], (Sent{SIM_UPL_SMS_STORAGE, 1, 0, {}}));
    EXPECT_EQ(read.h.done, 0);
    SmsTpduRecord r = DeliverTpdu("read me");
    r.record_number = 1;
    ooc_send2(&sim_, MM_READ_DONE, SIM_SMS_READ_OK, Image(r));
    EXPECT_EQ(read.h.result, MM_RESULT_DONE);
    ASSERT_NE(read.h.message, nullptr);
    EXPECT_EQ(read.h.message->location, 1);
    for (const auto& c : {std::pair<OocWord, OocWord>{SIM_SMS_BAD_RECORD, MM_RESULT_BAD_LOCATION},
                          std::pair<OocWord, OocWord>{SIM_SMS_FAILURE, MM_RESULT_FAILURE},
                          std::pair<OocWord, OocWord>{SIM_SMS_EMPTY, MM_RESULT_EMPTY},
                          std::pair<OocWord, OocWord>{SIM_SMS_READ_OK, MM_RESULT_EMPTY}}) {
        Op op(2);
        ooc_send1(&sim_, MM_READ, op.handler());
        ooc_send2(&sim_, MM_READ_DONE, c.first, Image(Free()));
        EXPECT_EQ(op.h.result, c.second) << std::hex << c.first;
        EXPECT_EQ(op.h.message, nullptr);
    }

    // A write: the image carries its record; the index learns the message.
    g_sent.clear();
    StoredMessage* sm = Stored(DeliverTpdu("written"), 3, 2, SMS_STATUS_READ);
    Op write(ooc_ptr(sm));
    ooc_send1(&sim_, MM_WRITE, write.handler());
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].id, SIM_UPL_SMS_WRITE);
    EXPECT_EQ(g_sent[0].image[3], 3);
    EXPECT_EQ(g_sent[0].image[0], SMS_STATUS_READ);
    ooc_send1(&sim_, MM_WRITE_DONE, SIM_SMS_WRITTEN);
    EXPECT_EQ(write.h.result, MM_RESULT_DONE);
    SmsSelection read_sel{1, SMS_MASK_READ, SMS_TYPE_ANY, 0};
    ASSERT_EQ(ooc_send2(&sim_, MM_FIND_NEXT, ooc_ptr(&read_sel), 0), 1u);
    EXPECT_EQ(read_sel.location, 3);
    Op full(ooc_ptr(sm));
    ooc_send1(&sim_, MM_WRITE, full.handler());
    ooc_send1(&sim_, MM_WRITE_DONE, SIM_SMS_NO_FREE_RECORD);
    EXPECT_EQ(full.h.result, MM_RESULT_FULL);
    ooc_send0(sm, OOC_DELETE);

    // A status change that fails is undone.
    ooc_send(&sim_, MM_SET_STATUS, 1, SMS_STATUS_READ, 0);
    EXPECT_EQ(g_sent.back(), (Sent{SIM_UPL_SMS_STATUS_SET, 1, SMS_STATUS_READ, {}}));
    ooc_send2(&sim_, SIM_MM_STATUS_DONE, 0x69, 1);
    SmsMessageHeader h{};
    h.location = 1;
    ooc_send1(&sim_, MM_READ_HEADER, ooc_ptr(&h));
    EXPECT_EQ(h.status, SMS_STATUS_UNREAD);
    ooc_send(&sim_, MM_SET_STATUS, 1, SMS_STATUS_READ, 0);
    ooc_send2(&sim_, SIM_MM_STATUS_DONE, SIM_SMS_STATUS_WRITTEN, 1);
    ooc_send1(&sim_, MM_READ_HEADER, ooc_ptr(&h));
    EXPECT_EQ(h.status, SMS_STATUS_READ);

    // An erase: the clear of the record; a failed one leaves the entry.
    Op failed(3);
    ooc_send1(&sim_, MM_ERASE, failed.handler());
    EXPECT_EQ(g_sent.back(), (Sent{SIM_UPL_SMS_STATUS_READ, 3, 0, {}}));
    ooc_send1(&sim_, MM_ERASE_DONE, 0x6A);
    EXPECT_EQ(failed.h.result, MM_RESULT_FAILURE);
    Op erase(3);
    ooc_send1(&sim_, MM_ERASE, erase.handler());
    ooc_send1(&sim_, MM_ERASE_DONE, SIM_SMS_ERASED);
    EXPECT_EQ(erase.h.result, MM_RESULT_DONE);
    read_sel.location = 1;
    EXPECT_EQ(ooc_send2(&sim_, MM_FIND_NEXT, ooc_ptr(&read_sel), 0), 1u);
    EXPECT_EQ(read_sel.location, 1);  // the status change above; 3 is gone
    ++read_sel.location;
    EXPECT_EQ(ooc_send2(&sim_, MM_FIND_NEXT, ooc_ptr(&read_sel), 0), 0u);
}

TEST_F(SmsSimMemory, TheMoveCandidateSkipsClassTwoMessages) {
    std::vector<SmsTpduRecord> card = Card(5, {2, 4});
    card[1].u.deliver.dcs = 0x12;  // class 2, UCS-2 text would be 0x1A; 7-bit here
    card[0] = DeliverTpdu("");
    card[0].sim_status = SMS_STATUS_FREE;
    ooc_send1(&sim_, MM_SET_PLACES, 5);
    ooc_send1(&sim_, MM_SET_STATE, SIM_SMS_READY);
    Load(card);
    ASSERT_EQ(sim_.mm.state, MM_STATE_READY);
    EXPECT_EQ(ooc_send0(&sim_, SIM_MM_MOVE_CANDIDATE), 4u);
}

}  // namespace

}  // namespace sms_sim_memory_test
