// The memory iterators over a list of a card-like memory (a test memory of
// 255 places holding a few messages) and the real phone memory: the
// combined numbering, criteria in list and location order, positions, the
// search for messages a new one replaces, the parts of a concatenated
// message.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "pmm.h"
#include "sms_mem_concat.h"
#include "sms_mem_iter.h"
#include "sms_mem_state.h"
#include "sms_mem_test_support.h"
#include "sms_memories.h"
#include "sms_phone_memory.h"
#include "sms_test_support.h"

namespace sms_mem_iter_test {

namespace {

using namespace sms_mem_test;

// A memory of id 1 whose messages are a map of location to status, all
// delivered messages of the inbox.
struct CardMemory {
    // The base memory must stay the first member: the class system passes one object address to
    // both MessageMemory's handlers and CardFindNext, which casts it back to CardMemory.
    MessageMemory mm;
    // Borrowed from the fixture, which fills the map; a test can replace its contents after the
    // card is constructed and the next search sees them.
    std::map<std::uint16_t, std::uint8_t>* messages;
};
// Finds the first matching message at or after the selection's location and writes the hit back
// there. The start is inclusive, so the caller must raise the location before searching again:
// with messages at 1, 3 and 10 that all match, a start of 2 gives 3, and a start of 3 gives 3
// again.
OocWord CardFindNext(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* m = static_cast<CardMemory*>(obj);
    auto* sel = ooc_as<SmsSelection>(a1);
    for (auto it = m->messages->lower_bound(sel->location); it != m->messages->end(); ++it) {
        // The map is sorted by location, so the first one beyond the places in use ends the
        // search; everything after it is higher still.
        if (it->first > m->mm.places) break;
        if (!sms_selection_match(sel, SMS_TYPE_DELIVER, SMS_FOLDER_NONE, it->second)) continue;
        sel->location = it->first;
        // The header is optional: a caller passing 0 gets just the location, through the
        // selection.
        if (auto* h = ooc_as<SmsMessageHeader>(a2)) {
            h->location = it->first;
            h->status = it->second;
            h->type = SMS_TYPE_DELIVER;
        }
        return 1;
    }
    return 0;
}
// The zero entry ends the table and is not part of the count of 1 given in the class.
const OocEvent kCardEvents[] = {{MM_FIND_NEXT, CardFindNext}, {0, nullptr}};
const OocClass CardMemory_Class = {&CardMemory_Class, &MessageMemory_Class, kCardEvents, 1, sizeof(CardMemory),
                                   "TestCardMemory"};

class SmsMemIter : public ::testing::Test {
protected:
    // Both memories are constructed in storage the fixture owns. The card's capacity and message
    // map are set before ooc_new and used after it, so construction has to leave them as they are.
    void SetUp() override {
        ASSERT_TRUE(sms_test::FreshPhone());
        sms_concat_table_construct();
        card_.mm.capacity = 255;
        card_.messages = &card_messages_;
        ooc_new(&CardMemory_Class, &card_, SMS_MEMORY_SIM, 0);
        ooc_send1(&card_, MM_SET_PLACES, 255);
        ooc_send1(&card_, MM_SET_STATE, MM_STATE_READY);
        ooc_new(&PMMMessageMemory_Class, &phone_, 0, 0);
        mm_list_use(list_);
    }
    // The phone memory is finalized, not deleted, because it is a member of the fixture. The
    // global list is reset as it would otherwise keep pointing at members about to be destroyed.
    void TearDown() override {
        ooc_send0(&phone_, OOC_FINALIZE);
        ooc_send0(sms_concat_table(), CT_CLEAR);
        mm_list_use(nullptr);
        pmm_stop();
    }
    // Stores a message through the phone memory's own write event. The result is checked directly
    // after the send, so the write has to complete within it.
    void Write(std::uint16_t location, std::uint8_t status, const SmsTpduRecord& tpdu = DeliverTpdu("x")) {
        StoredMessage* sm = Stored(tpdu, location, 2, status);
        Op op(ooc_ptr(sm));
        ooc_send1(&phone_, MM_WRITE, op.handler());
        ASSERT_EQ(op.h.result, MM_RESULT_DONE);
        ooc_send0(sm, OOC_DELETE);
    }
    // Every (memory, location) the iterator delivers.
    static std::vector<std::pair<void*, std::uint16_t>> All(void* it) {
        std::vector<std::pair<void*, std::uint16_t>> out;
        void* memory = nullptr;
        std::uint16_t location = 0;
        // The size limit stops an iterator that never ends, so a broken one fails the comparison
        // instead of hanging the test.
        while (ooc_send2(it, IT_NEXT, ooc_ptr(&memory), ooc_ptr(&location)) == 1 && out.size() < 1000)
            out.emplace_back(memory, location);
        return out;
    }

    PmmTestFolder folder_;
    std::map<std::uint16_t, std::uint8_t> card_messages_;
    CardMemory card_{};
    PMMMessageMemory phone_{};
    // The order fixes the combined numbering: card places are 1 to 255, phone places 256 to 405.
    // The null ends the list.
    void* const list_[3] = {&card_, &phone_, nullptr};
};

TEST_F(SmsMemIter, TheBaseIteratorGivesEachMemoryWithItsPlaces) {
    void* it = sms_iter_new(&SMSMemoryIter_Class, SMS_MEMORY_ANY, 0);
    // The second value here is the memory's number of places, not the location of a message.
    EXPECT_EQ(All(it), (std::vector<std::pair<void*, std::uint16_t>>{{&card_, 255}, {&phone_, 150}}));
    ooc_send0(it, OOC_DELETE);
    it = sms_iter_new(&SMSMemoryIter_Class, SMS_MEMORY_PHONE, 0);
    EXPECT_EQ(All(it), (std::vector<std::pair<void*, std::uint16_t>>{{&phone_, 150}}));
    ooc_send0(it, OOC_DELETE);
}

TEST_F(SmsMemIter, FindIteratorOverTheCombinedNumbering) {
    void* it = sms_iter_new(&SMSMemoryFindIter_Class, SMS_MEMORY_ANY, 0);
    const struct {
        std::uint16_t position;
        void* memory;
        // Position 260 is 260 - 255 = 5 in the phone memory, and 405 is its last place, 150.
        // Neither 406 nor 0 belongs to a memory. The order jumps about so that each reset has to
        // discard the previous position.
        std::uint16_t location;
    } cases[] = {{260, &phone_, 5}, {255, &card_, 255}, {256, &phone_, 1}, {1, &card_, 1},
                 {405, &phone_, 150}, {406, nullptr, 0}, {0, nullptr, 0}};
    for (const auto& c : cases) {
        ooc_send1(it, IT_RESET, c.position);
        void* memory = nullptr;
        std::uint16_t location = 0;
        const bool found = ooc_send2(it, IT_NEXT, ooc_ptr(&memory), ooc_ptr(&location)) == 1;
        EXPECT_EQ(found, c.memory != nullptr) << c.position;
        if (!found) continue;
        EXPECT_EQ(memory, c.memory) << c.position;
        EXPECT_EQ(location, c.location) << c.position;
        std::uint16_t position = 0;
        ooc_send2(it, IT_GET_POSITION, ooc_ptr(&position), 0);
        EXPECT_EQ(position, c.position);
    }
    ooc_send0(it, OOC_DELETE);
}

TEST_F(SmsMemIter, CriteriaInListAndLocationOrderWithPositions) {
    // Deliberately unsorted, as are the phone writes below; location 2 is read in both memories
    // and must be skipped.
    card_messages_ = {{3, SMS_STATUS_UNREAD}, {1, SMS_STATUS_UNREAD}, {2, SMS_STATUS_READ}, {10, SMS_STATUS_UNREAD}};
    Write(4, SMS_STATUS_UNREAD);
    Write(2, SMS_STATUS_READ);
    Write(1, SMS_STATUS_UNREAD);
    void* it = sms_iter_new(&SMSMemoryCritIter_Class, SMS_MEMORY_ANY, 0);
    ooc_send2(it, IT_RESET, SMS_MASK_UNREAD, SMS_TYPE_ANY);
    std::vector<std::pair<void*, std::uint16_t>> got;
    std::vector<std::uint16_t> positions;
    void* memory = nullptr;
    std::uint16_t location = 0;
    while (ooc_send2(it, IT_NEXT, ooc_ptr(&memory), ooc_ptr(&location)) == 1) {
        got.emplace_back(memory, location);
        std::uint16_t position = 0;
        ooc_send2(it, IT_GET_POSITION, ooc_ptr(&position), 0);
        positions.push_back(position);
        if (memory == &phone_ && location == 1) {
            // The card ready with 255 places comes before the phone memory.
            EXPECT_EQ(ooc_send2(it, IT_GET_POSITION_IN, SMS_MEMORY_ANY, 0), 256u);
            // The same message counted within the phone memory alone is 1; asked about a memory
            // that does not hold it, the answer is 0.
            EXPECT_EQ(ooc_send2(it, IT_GET_POSITION_IN, SMS_MEMORY_PHONE, 0), 1u);
            EXPECT_EQ(ooc_send2(it, IT_GET_POSITION_IN, SMS_MEMORY_SIM, 0), 0u);
        }
    }
    EXPECT_EQ(got, (std::vector<std::pair<void*, std::uint16_t>>{
                       {&card_, 1}, {&card_, 3}, {&card_, 10}, {&phone_, 1}, {&phone_, 4}}));
    // Phone locations 1 and 4 follow the card's 255 places: 256 and 259.
    EXPECT_EQ(positions, (std::vector<std::uint16_t>{1, 3, 10, 256, 259}));
    EXPECT_EQ(static_cast<SMSMemoryCritIter*>(it)->count, 5);
    ooc_send0(it, OOC_DELETE);
}

TEST_F(SmsMemIter, PositionInTheMemoriesBeforeIt) {
    ooc_send1(&card_, MM_SET_PLACES, 10);
    Write(3, SMS_STATUS_READ);
    void* it = sms_iter_new(&SMSMemoryCritIter_Class, SMS_MEMORY_PHONE, 0);
    ooc_send2(it, IT_RESET, SMS_MASK_ANY, SMS_TYPE_ANY);
    void* memory = nullptr;
    std::uint16_t location = 0;
    ASSERT_EQ(ooc_send2(it, IT_NEXT, ooc_ptr(&memory), ooc_ptr(&location)), 1u);
    EXPECT_EQ(location, 3);
    // The walk covers the phone memory alone, yet the combined position still counts the card's
    // places: 10 + 3 = 13.
    EXPECT_EQ(ooc_send2(it, IT_GET_POSITION_IN, SMS_MEMORY_ANY, 0), 13u);
    ooc_send0(it, OOC_DELETE);
}

TEST_F(SmsMemIter, SearchForTheMessagesANewOneReplaces) {
    const SmsTpduRecord replaceable = [] {
        SmsTpduRecord r = DeliverTpdu("old");
        r.u.deliver.pid = 0x41;
        return r;
    }();
    Write(2, SMS_STATUS_READ, replaceable);
    Write(3, SMS_STATUS_READ);  // pid 0
    Write(5, SMS_STATUS_UNREAD, replaceable);
    // Pid 0x41 finds both stored messages with that pid, whether read or unread. Pid 0 finds
    // nothing although location 3 has the same pid and originator, so equality alone is not
    // enough.
    for (const auto& c : {std::pair<std::uint8_t, std::vector<std::uint16_t>>{0x41, {2, 5}},
                          std::pair<std::uint8_t, std::vector<std::uint16_t>>{0x00, {}}}) {
        SmsTpduRecord r = DeliverTpdu("new");
        r.u.deliver.pid = c.first;
        StoredMessage* incoming = Stored(r, 0, 2, SMS_STATUS_UNREAD);
        void* it = sms_iter_new(&SMSMemorySearchIter_Class, SMS_MEMORY_PHONE, 0);
        // The iterator is handed a pointer to the incoming message's data, so the incoming message
        // is deleted after the iterator.
        ooc_send1(it, IT_RESET, ooc_ptr(incoming->message));
        std::vector<std::uint16_t> got;
        for (const auto& [memory, location] : All(it)) got.push_back(location);
        EXPECT_EQ(got, c.second) << std::hex << int(c.first);
        ooc_send0(it, OOC_DELETE);
        ooc_send0(incoming, OOC_DELETE);
    }
}

TEST_F(SmsMemIter, PartsOfAConcatenatedMessage) {
    void* it = sms_iter_new(&SMSMemoryConcatIter_Class, 0, 0);
    // Slot 1 stays zero, a missing part that the walk must step over. Nothing is written at 5 or
    // 7: the iterator delivers the locations it was given without needing stored messages there.
    SmsConcatParts parts{};
    parts.location[0] = 5;
    parts.location[2] = 7;
    parts.memory[0] = SMS_MEMORY_PHONE;
    parts.memory[2] = SMS_MEMORY_PHONE;
    ooc_send2(it, CI_SET_PARTS, ooc_ptr(&parts), SMS_FOLDER_INBOX);
    EXPECT_EQ(ooc_send0(it, IT_GET_SELECTOR), SMS_FOLDER_INBOX);
    EXPECT_EQ(ooc_send1(it, CI_GET_LOCATION, 2), 7u);
    EXPECT_EQ(ooc_send1(it, CI_GET_MEMORY_ID, 0), SMS_MEMORY_PHONE);
    EXPECT_EQ(All(it), (std::vector<std::pair<void*, std::uint16_t>>{{&phone_, 5}, {&phone_, 7}}));
    // The cursor ends one past the last filled slot, index 2.
    EXPECT_EQ(ooc_send0(it, CI_GET_CURSOR), 3u);
    ooc_send0(it, OOC_DELETE);
    // A part in a memory that does not take the folder ends the walk.
    it = sms_iter_new(&SMSMemoryConcatIter_Class, 0, 0);
    ooc_send2(it, CI_SET_PARTS, ooc_ptr(&parts), SMS_FOLDER_TEMPLATES);
    EXPECT_TRUE(All(it).empty());
    ooc_send0(it, OOC_DELETE);
}

}  // namespace

}  // namespace sms_mem_iter_test
