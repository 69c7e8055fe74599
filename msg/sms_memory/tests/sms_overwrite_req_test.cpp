// A write into a full store as a client meets it: the message settings
// (items 8 and 9) choose whether the oldest read inbox message or the
// oldest sent outbox message gives up its place, or whether the answer is
// full with the memories' figures; an overwritten part of a concatenated
// message takes its other parts with it; the end of a move made for room.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pmm.h"
#include "sim_msg.h"
#include "sms_mem_concat.h"
#include "sms_mem_reqs.h"
#include "sms_mem_state.h"
#include "sms_mem_test_support.h"
#include "sms_memories.h"
#include "sms_overwrite_req.h"
#include "sms_phone_memory.h"
#include "sms_sim_memory.h"
#include "sms_test_support.h"
#include "sms_ui_params.h"

namespace sms_overwrite_req_test {

namespace {

using namespace sms_mem_test;
using Bytes = std::vector<std::uint8_t>;
using Status = std::pair<std::uint8_t, std::uint8_t>;

// The SIM server as the test plays it: the requests the card memory sends.
struct Sent {
    std::uint16_t id;
    std::uint8_t record;
};
std::vector<Sent> g_sent;
void RecordRequest(std::uint16_t id, std::uint8_t record, std::uint8_t, const std::uint8_t*) {
    g_sent.push_back({id, record});
}

// The write request {tid, 0x00, memory, folder, location, status, 1} and
// the message's record.
Bytes WriteRequest(std::uint8_t memory, const SmsTpduRecord& t) {
    std::uint8_t* h = sms_tpdu_to_subblock(&t);
    Bytes m = {9, SMS_MEM_WRITE_REQ, memory, SMS_FOLDER_INBOX, 0, 0, SMS_STATUS_UNREAD, 1};
    m.insert(m.end(), h, h + h[1]);
    sms_buf_free(h);
    return m;
}

// A delivered message of time stamp minute `minute`; the minutes used
// read the same with either nibble first.
SmsTpduRecord At(std::uint8_t minute, std::uint8_t reference = 0, std::uint8_t total = 0,
                 std::uint8_t sequence = 0) {
    return DeliverTpdu("stored", minute, reference, total, sequence);
}

Bytes Written(std::uint8_t memory, std::uint16_t location) {
    return {9, SMS_MEM_WRITE_RESP, 0, memory, static_cast<std::uint8_t>(location >> 8),
            static_cast<std::uint8_t>(location), SMS_FOLDER_INBOX, SMS_STATUS_UNREAD, 0, 0, 0, 0};
}

class SmsOverwrite : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sms_test::FreshPhone());
        *sms_memory_state() = SmsMemoryServerState{SMS_PHONE_STATE_NORMAL, 0};
        sms_concat_table_construct();
        g_sent.clear();
        sms_sim_request_sink_set(RecordRequest);
        phone_.mm.base.cls = &PMMMessageMemory_Class;
        sim_.mm.base.cls = &SIMMessageMemory_Class;
        mm_list_use(with_card_ ? card_list_ : phone_list_);
        mm_construct_all();
    }
    void TearDown() override {
        if (with_card_) ooc_send0(&sim_, OOC_FINALIZE);
        ooc_send0(&phone_, OOC_FINALIZE);
        ooc_send0(sms_concat_table(), CT_CLEAR);
        mm_list_use(nullptr);
        sms_sim_request_sink_set(nullptr);
        *sms_memory_state() = SmsMemoryServerState{};
        pmm_stop();
    }
    static void Settings(std::uint8_t item8, std::uint8_t item9) {
        ASSERT_TRUE(msg_sett_write(MSG_SETT_OVERWRITE_8, &item8, 1));
        ASSERT_TRUE(msg_sett_write(MSG_SETT_OVERWRITE_9, &item9, 1));
    }
    void Put(std::uint16_t location, std::uint8_t folder, std::uint8_t status, const SmsTpduRecord& tpdu) {
        StoredMessage* sm = Stored(tpdu, location, folder, status);
        Op op(ooc_ptr(sm));
        ooc_send1(&phone_, MM_WRITE, op.handler());
        EXPECT_EQ(op.h.result, MM_RESULT_DONE) << location;
        ooc_send0(sm, OOC_DELETE);
    }
    // Fills every place of the phone memory: `special` first, every other
    // place a read inbox message of minute 0x55.
    void FillPhone(const std::vector<std::pair<std::uint16_t, std::pair<Status, std::uint8_t>>>& special) {
        ASSERT_EQ(pmm_batch_begin(), PMM_OK);
        std::vector<bool> done(151);
        for (const auto& [location, what] : special) {
            Put(location, what.first.second, what.first.first, At(what.second));
            done[location] = true;
        }
        for (std::uint16_t l = 1; l <= 150; ++l)
            if (!done[l]) Put(l, SMS_FOLDER_INBOX, SMS_STATUS_READ, At(0x55));
        ASSERT_EQ(pmm_batch_end(), PMM_OK);
    }
    // Starts the write handler; the replies the client got.
    void* Begin(Bytes request, bool run = true) {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
        std::memcpy(m, request.data(), request.size());
        void* h = ooc_new(&cSMSKMFMemoryWriteReqH_Class.cls, nullptr, ooc_ptr(&client_), ooc_ptr(&server_));
        ooc_send1(h, RQH_MESSAGE, ooc_ptr(m));
        if (run) ooc_send0(h, RQ_RUN);
        return h;
    }
    Bytes Ask(Bytes request) {
        replies_.clear();
        Begin(std::move(request));
        EXPECT_EQ(replies_.size(), 1u);
        EXPECT_EQ(sms_req_queue_head(), nullptr);
        return replies_.empty() ? Bytes{} : replies_[0];
    }
    Status StatusAt(std::uint16_t location) {
        std::uint8_t status = 0, folder = 0;
        ooc_send(&phone_, PMM_MM_READ_STATUS, location, ooc_ptr(&status), ooc_ptr(&folder));
        return {status, folder};
    }
    static Bytes PhoneFigures(std::uint8_t unread) { return {2, 12, 2, 0, 0, 150, 0, 150, 0, unread, 1, 0}; }
    static Bytes Figures(const Bytes& reply, int which) {
        const auto from = reply.begin() + static_cast<long>(SMS_MEM_REPLY_FIXED_LENGTH + which * 12);
        return reply.size() >= SMS_MEM_REPLY_FIXED_LENGTH + 24 ? Bytes(from, from + 12) : Bytes{};
    }

    bool with_card_ = false;
    std::vector<Bytes> replies_;
    ReplyClient client_{{&ReplyClient_Class}, &replies_};
    ReplyClient server_{{&ReplyClient_Class}, nullptr};
    PmmTestFolder folder_;
    sms_test::EnglishTexts texts_;
    SIMMessageMemory sim_{};
    PMMMessageMemory phone_{};
    void* const phone_list_[2] = {&phone_, nullptr};
    void* const card_list_[3] = {&sim_, &phone_, nullptr};
};

// ---- Items 8 and 9 over a full phone memory ----

enum class Fill { kMixed, kNoOutbox, kAllUnread };

struct RuleCase {
    std::uint8_t item8, item9;
    Fill fill;
    std::uint16_t overwritten;  // 0: the answer is full
};

class SmsOverwriteRule : public SmsOverwrite, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(SmsOverwriteRule, ChoosesThePlaceOrAnswersFullWithBothFigures) {
    const RuleCase c = GetParam();
    const Status unread{SMS_STATUS_UNREAD, SMS_FOLDER_INBOX}, read{SMS_STATUS_READ, SMS_FOLDER_INBOX},
        sent{SMS_STATUS_SENT, SMS_FOLDER_OUTBOX};
    std::uint8_t unread_count = 1;
    switch (c.fill) {
    case Fill::kMixed:
        // The oldest message is unread; two read ones of equal age; the
        // outbox's sent messages are younger than those.
        FillPhone({{10, {unread, 0x11}}, {20, {read, 0x22}}, {30, {read, 0x22}}, {40, {sent, 0x33}},
                   {50, {sent, 0x44}}});
        break;
    case Fill::kNoOutbox: FillPhone({{10, {unread, 0x11}}, {20, {read, 0x22}}, {30, {read, 0x22}}}); break;
    case Fill::kAllUnread: {
        std::vector<std::pair<std::uint16_t, std::pair<Status, std::uint8_t>>> all;
        for (std::uint16_t l = 1; l <= 150; ++l) all.push_back({l, {unread, 0x22}});
        FillPhone(all);
        unread_count = 150;
        break;
    }
    }
    Settings(c.item8, c.item9);
    const Bytes reply = Ask(WriteRequest(SMS_MEMORY_PHONE, DeliverTpdu("new")));
    if (c.overwritten == 0) {
        ASSERT_EQ(reply.size(), SMS_MEM_REPLY_FIXED_LENGTH + 2 * SMS_MEM_STATUS_SB_LENGTH);
        EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 12), (Bytes{9, SMS_MEM_WRITE_RESP, MM_RESULT_FULL, 0, 0, 0, 0,
                                                                   0, 0, 0, 0, 2}));
        EXPECT_EQ(Figures(reply, 0), PhoneFigures(unread_count));
        EXPECT_EQ(Figures(reply, 1), (Bytes{2, 12, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
        EXPECT_EQ(StatusAt(20).first, c.fill == Fill::kAllUnread ? SMS_STATUS_UNREAD : SMS_STATUS_READ);
        return;
    }
    EXPECT_EQ(reply, Written(SMS_MEMORY_PHONE, c.overwritten));
    EXPECT_EQ(StatusAt(c.overwritten), unread);
    EXPECT_EQ(StatusAt(10), unread) << "an unread message keeps its place";
    for (std::uint16_t l : {20, 30})
        if (l != c.overwritten) EXPECT_EQ(StatusAt(l), read) << l;
    // A second write takes the next oldest place the rule allows.
    const std::uint16_t next = c.overwritten == 20 ? 30 : 50;
    EXPECT_EQ(Ask(WriteRequest(SMS_MEMORY_PHONE, DeliverTpdu("newer")))[5], next);
}

INSTANTIATE_TEST_SUITE_P(
    Items8And9, SmsOverwriteRule,
    ::testing::Values(RuleCase{0, 0, Fill::kMixed, 0}, RuleCase{1, 0, Fill::kMixed, 20},
                      RuleCase{0, 1, Fill::kMixed, 40}, RuleCase{1, 1, Fill::kMixed, 40},
                      RuleCase{1, 1, Fill::kNoOutbox, 20}, RuleCase{0, 1, Fill::kNoOutbox, 0},
                      RuleCase{2, 2, Fill::kMixed, 0}, RuleCase{1, 0, Fill::kAllUnread, 0},
                      RuleCase{1, 1, Fill::kAllUnread, 0}));

// ---- Concatenated messages ----

TEST_F(SmsOverwrite, OverwritingOnePartErasesTheOtherPartsAndTheyLeaveTheTable) {
    const Status read{SMS_STATUS_READ, SMS_FOLDER_INBOX};
    ASSERT_EQ(pmm_batch_begin(), PMM_OK);
    for (std::uint8_t part = 1; part <= 3; ++part)
        Put(static_cast<std::uint16_t>(part * 2), SMS_FOLDER_INBOX, SMS_STATUS_READ, At(0x11, 7, 3, part));
    // Another message of two parts, not yet complete, stays.
    Put(60, SMS_FOLDER_INBOX, SMS_STATUS_READ, At(0x11, 8, 3, 1));
    for (std::uint16_t l = 1; l <= 150; ++l)
        if (l != 2 && l != 4 && l != 6 && l != 60) Put(l, SMS_FOLDER_INBOX, SMS_STATUS_READ, At(0x55));
    ASSERT_EQ(pmm_batch_end(), PMM_OK);
    Settings(1, 0);
    EXPECT_EQ(Ask(WriteRequest(SMS_MEMORY_PHONE, DeliverTpdu("new"))), Written(SMS_MEMORY_PHONE, 2));
    EXPECT_EQ(StatusAt(2), (Status{SMS_STATUS_UNREAD, SMS_FOLDER_INBOX}));
    for (std::uint16_t l : {4, 6}) EXPECT_EQ(StatusAt(l).first, 0) << l;
    for (std::uint16_t l : {2, 4, 6}) {
        const SmsConcatKey key{l, SMS_MEMORY_PHONE, 0};
        EXPECT_EQ(ooc_send1(sms_concat_table(), CT_FIND, ooc_ptr(&key)), 0u) << l;
    }
    const SmsConcatKey other{60, SMS_MEMORY_PHONE, 0};
    EXPECT_NE(ooc_send1(sms_concat_table(), CT_FIND, ooc_ptr(&other)), 0u);
    EXPECT_EQ(StatusAt(60), read);
    // The two freed places take the next messages without an overwrite.
    EXPECT_EQ(Ask(WriteRequest(SMS_MEMORY_PHONE, DeliverTpdu("a")))[5], 4);
    EXPECT_EQ(Ask(WriteRequest(SMS_MEMORY_PHONE, DeliverTpdu("b")))[5], 6);
}

TEST_F(SmsOverwrite, AMessageOfOnePartLeavesTheTableAndANewPartEntersIt) {
    ASSERT_EQ(pmm_batch_begin(), PMM_OK);
    Put(5, SMS_FOLDER_INBOX, SMS_STATUS_READ, At(0x11, 9, 1, 1));
    for (std::uint16_t l = 1; l <= 150; ++l)
        if (l != 5) Put(l, SMS_FOLDER_INBOX, SMS_STATUS_READ, At(0x55));
    ASSERT_EQ(pmm_batch_end(), PMM_OK);
    Settings(1, 0);
    // The new message is itself a part: the table then knows only it.
    EXPECT_EQ(Ask(WriteRequest(SMS_MEMORY_PHONE, DeliverTpdu("part", 0x66, 12, 2, 1))), Written(SMS_MEMORY_PHONE, 5));
    SmsConcatPart part{};
    const SmsConcatKey key{5, SMS_MEMORY_PHONE, 0};
    ASSERT_EQ(ooc_send2(sms_concat_table(), CT_GET_PART, ooc_ptr(&key), ooc_ptr(&part)), 1u);
    EXPECT_EQ(part.reference, 12);
    EXPECT_EQ(part.total, 2);
    ASSERT_NE(sms_concat_table()->head, nullptr);
    EXPECT_EQ(sms_concat_table()->head->next, nullptr) << "the overwritten message's entry is gone";
}

// ---- The end of a move made for room ----

TEST_F(SmsOverwrite, AFailedMoveLeavesTheChoiceToTheSettings) {
    FillPhone({{30, {{SMS_STATUS_READ, SMS_FOLDER_INBOX}, 0x11}}});
    Settings(1, 0);
    replies_.clear();
    void* h = Begin(WriteRequest(SMS_MEMORY_PHONE, DeliverTpdu("new")), false);
    ooc_send(h, WRQ_ROOM_MOVED, 0, MM_RESULT_FAILURE, 0);
    ASSERT_EQ(replies_.size(), 1u);
    EXPECT_EQ(replies_[0], Written(SMS_MEMORY_PHONE, 30));
}

class SmsOverwriteWithCard : public SmsOverwrite {
protected:
    void SetUp() override {
        with_card_ = true;
        SmsOverwrite::SetUp();
    }
    // Four card records: `used` read inbox messages of minute `minute`;
    // with `single_part` record 1 is a concatenated message of one part.
    void LoadCard(const std::vector<std::uint8_t>& used, std::uint8_t minute, bool single_part = false) {
        ooc_send1(&sim_, MM_SET_PLACES, 4);
        ooc_send1(&sim_, MM_SET_STATE, SIM_SMS_READY);
        while (!g_sent.empty() && g_sent.back().id == SIM_UPL_SMS_STORAGE && sim_.mm.state == MM_STATE_NOT_READY) {
            const std::uint8_t record = g_sent.back().record;
            SmsTpduRecord r;
            std::memset(&r, 0, sizeof r);
            for (std::uint8_t u : used)
                if (u == record) {
                    r = single_part && record == 1 ? At(minute, 21, 1, 1) : At(minute);
                    r.sim_status = SMS_STATUS_READ;
                }
            auto* block = static_cast<std::uint8_t*>(os_block_alloc(SMS_SIM_IMAGE_SIZE));
            std::memcpy(block, &r, SMS_SIM_IMAGE_SIZE);
            const std::size_t before = g_sent.size();
            ooc_send2(&sim_, MM_READ_DONE, SIM_SMS_READ_OK, ooc_ptr(block));
            if (g_sent.size() == before) break;
        }
        ASSERT_EQ(sim_.mm.state, MM_STATE_READY);
        g_sent.clear();
    }
};

struct AgeCase {
    std::uint8_t card_minute, phone_minute;
    std::uint8_t request;  // the memory the write names
    std::uint8_t memory;   // the one overwritten, at its location 1
};

class SmsOverwriteAges : public SmsOverwriteWithCard, public ::testing::WithParamInterface<AgeCase> {};

// The memories share the age they compare with: the card comes first in the
// list, the phone memory takes over only with an older message.
TEST_P(SmsOverwriteAges, TheOldestOfBothMemoriesIsOverwrittenAndTheCardAnswersLater) {
    const AgeCase c = GetParam();
    LoadCard({1, 2, 3, 4}, c.card_minute);
    ASSERT_EQ(pmm_batch_begin(), PMM_OK);
    for (std::uint16_t l = 1; l <= 150; ++l) Put(l, SMS_FOLDER_INBOX, SMS_STATUS_READ, At(c.phone_minute));
    ASSERT_EQ(pmm_batch_end(), PMM_OK);
    Settings(1, 0);
    replies_.clear();
    Begin(WriteRequest(c.request, DeliverTpdu("new")));
    if (c.memory == SMS_MEMORY_SIM) {
        // The card's write is answered later; the request queue is free
        // meanwhile.
        EXPECT_TRUE(replies_.empty());
        EXPECT_EQ(sms_req_queue_head(), nullptr);
        ASSERT_EQ(g_sent.size(), 1u);
        EXPECT_EQ(g_sent[0].id, SIM_UPL_SMS_WRITE);
        EXPECT_EQ(g_sent[0].record, 1);
        ooc_send1(&sim_, MM_WRITE_DONE, SIM_SMS_WRITTEN);
    } else {
        EXPECT_TRUE(g_sent.empty());
        EXPECT_EQ(StatusAt(1), (Status{SMS_STATUS_UNREAD, SMS_FOLDER_INBOX}));
    }
    ASSERT_EQ(replies_.size(), 1u);
    EXPECT_EQ(replies_[0], Written(c.memory, 1));
}

INSTANTIATE_TEST_SUITE_P(CardThenPhone, SmsOverwriteAges,
                         ::testing::Values(AgeCase{0x22, 0x33, SMS_MEMORY_ANY, SMS_MEMORY_SIM},
                                           AgeCase{0x33, 0x22, SMS_MEMORY_ANY, SMS_MEMORY_PHONE},
                                           AgeCase{0x22, 0x22, SMS_MEMORY_ANY, SMS_MEMORY_SIM},
                                           // A write into the phone memory gives up only its messages.
                                           AgeCase{0x22, 0x33, SMS_MEMORY_PHONE, SMS_MEMORY_PHONE}));

TEST_F(SmsOverwriteWithCard, AFailedCardWriteAnswersItsResultAndKeepsTheTable) {
    LoadCard({1, 2, 3, 4}, 0x11, true);
    const SmsConcatKey key{1, SMS_MEMORY_SIM, 0};
    ASSERT_NE(ooc_send1(sms_concat_table(), CT_FIND, ooc_ptr(&key)), 0u);
    FillPhone({});
    Settings(1, 0);
    replies_.clear();
    Begin(WriteRequest(SMS_MEMORY_ANY, DeliverTpdu("new")));
    ASSERT_EQ(g_sent.size(), 1u);
    ooc_send1(&sim_, MM_WRITE_DONE, SIM_SMS_FAILURE);
    ASSERT_EQ(replies_.size(), 1u);
    ASSERT_EQ(replies_[0].size(), SMS_MEM_REPLY_FIXED_LENGTH);
    // Result, memory and folder: the location of a failure is not for the client.
    EXPECT_EQ(Bytes(replies_[0].begin(), replies_[0].begin() + 4),
              (Bytes{9, SMS_MEM_WRITE_RESP, MM_RESULT_FAILURE, SMS_MEMORY_SIM}));
    EXPECT_EQ(replies_[0][6], SMS_FOLDER_INBOX);
    EXPECT_EQ(replies_[0][11], 0);
    // The card's record 1 still holds its read message for the index.
    SmsMessageHeader h{};
    h.location = 1;
    ooc_send1(&sim_, MM_READ_HEADER, ooc_ptr(&h));
    EXPECT_EQ(h.status, SMS_STATUS_READ);
    EXPECT_NE(ooc_send1(sms_concat_table(), CT_FIND, ooc_ptr(&key)), 0u) << "the part's record is back";
}

TEST_F(SmsOverwriteWithCard, AMoveThatMadeRoomWritesIntoTheCardsInbox) {
    // The move freed record 3; the place an earlier search had found (2)
    // is not written over.
    LoadCard({1, 2, 4}, 0x11);
    FillPhone({});
    replies_.clear();
    void* h = Begin(WriteRequest(SMS_MEMORY_PHONE, DeliverTpdu("new")), false);
    auto* r = reinterpret_cast<SMSMemoryWriteReq*>(sms_reqh_request(h));
    ooc_send1(r->message, SM_SET_LOCATION, 2);
    ooc_send(h, WRQ_ROOM_MOVED, 0, MM_RESULT_DONE, 0);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].id, SIM_UPL_SMS_WRITE);
    EXPECT_EQ(g_sent[0].record, 3);
    EXPECT_TRUE(replies_.empty());
    ooc_send1(&sim_, MM_WRITE_DONE, SIM_SMS_WRITTEN);
    ASSERT_EQ(replies_.size(), 1u);
    EXPECT_EQ(replies_[0], Written(SMS_MEMORY_SIM, 3));
}

}  // namespace

namespace {

// A class-2 message for a full card: a card message that may leave moves
// to the phone memory and the new one takes its record, in the inbox; the
// client gets one reply, for the new message.
TEST_F(SmsOverwriteWithCard, AClassTwoMessageMovesACardMessageToThePhone) {
    LoadCard({1, 2, 3, 4}, 0x11);
    SmsTpduRecord kept = At(0x11);
    kept.sim_status = SMS_STATUS_READ;
    SmsTpduRecord card_only = DeliverTpdu("for the card");
    card_only.u.deliver.dcs = 0x1A;  // UCS-2, class 2
    replies_.clear();
    Begin(WriteRequest(SMS_MEMORY_SIM, card_only));
    // The card plays along: the read of record 1, its erase, the new write.
    std::vector<std::uint16_t> asked;
    for (std::size_t i = 0; i < g_sent.size() && i < 10; ++i) {
        const Sent s = g_sent[i];
        asked.push_back(s.id);
        if (s.id == SIM_UPL_SMS_STORAGE) {
            auto* block = static_cast<std::uint8_t*>(os_block_alloc(SMS_SIM_IMAGE_SIZE));
            std::memcpy(block, &kept, SMS_SIM_IMAGE_SIZE);
            block[3] = s.record;
            ooc_send2(&sim_, MM_READ_DONE, SIM_SMS_READ_OK, ooc_ptr(block));
        } else if (s.id == SIM_UPL_SMS_STATUS_READ) {
            ooc_send1(&sim_, MM_ERASE_DONE, SIM_SMS_ERASED);
        } else if (s.id == SIM_UPL_SMS_WRITE) {
            EXPECT_EQ(s.record, 1);
            ooc_send1(&sim_, MM_WRITE_DONE, SIM_SMS_WRITTEN);
        }
    }
    EXPECT_EQ(asked, (std::vector<std::uint16_t>{SIM_UPL_SMS_STORAGE, SIM_UPL_SMS_STATUS_READ, SIM_UPL_SMS_WRITE}));
    ASSERT_EQ(replies_.size(), 1u);
    EXPECT_EQ(replies_[0], Written(SMS_MEMORY_SIM, 1));
    EXPECT_EQ(sms_req_queue_head(), nullptr);
    // The card's message is now the phone memory's, read, in the inbox.
    EXPECT_EQ(StatusAt(1), (Status{SMS_STATUS_READ, SMS_FOLDER_INBOX}));
}

}  // namespace

}  // namespace sms_overwrite_req_test
