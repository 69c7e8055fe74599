// The SIM record cache: slots by key mod 5, memory ids, the bytes kept, and
// the answers it refuses to keep.
#include <gtest/gtest.h>

#include <string>

#include "fake_sim_server.h"
#include "pb_sim_cache.h"

namespace pb_sim_cache_test {
namespace {

using fakesim::Bytes;

constexpr std::uint8_t kSim = 0x06, kFdn = 0x07;

Bytes Answer(std::uint16_t key, const std::u16string& name, const std::u16string& number = u"123") {
    return fakesim::Record(1, 0x10, 7, 1, key, name, number);
}
bool Put(std::uint8_t memory, const Bytes& answer) { return pb_sim_cache_put(memory, answer.data(), answer.size()); }
Bytes Get(std::uint8_t memory, std::uint16_t key) {
    std::size_t n = 0;
    const std::uint8_t* m = pb_sim_cache_get(memory, key, &n);
    return m ? Bytes(m, m + n) : Bytes{};
}

class SimCache : public ::testing::Test {
protected:
    void SetUp() override { pb_sim_cache_clear(); }
};

TEST_F(SimCache, ASecondRecordOfTheSameSlotReplacesTheFirst) {
    // Locations 3 and 8 of one memory: keys 2 and 7.
    ASSERT_TRUE(Put(kSim, Answer(2, u"Three")));
    ASSERT_TRUE(Put(kSim, Answer(7, u"Eight")));
    EXPECT_TRUE(Get(kSim, 2).empty());
    EXPECT_EQ(Get(kSim, 7), Answer(7, u"Eight"));
}

TEST_F(SimCache, InvalidatingAKeyEmptiesItsSlotWhateverMemoryItHolds) {
    // Location 1 of the FDN list cached; location 6 of the ADN list erased.
    ASSERT_TRUE(Put(kFdn, Answer(0, u"One")));
    ASSERT_TRUE(Put(kSim, Answer(1, u"Two")));
    pb_sim_cache_invalidate(5);
    EXPECT_TRUE(Get(kFdn, 0).empty());
    EXPECT_EQ(Get(kSim, 1), Answer(1, u"Two"));
    pb_sim_cache_clear();
    EXPECT_TRUE(Get(kSim, 1).empty());
}

TEST_F(SimCache, AGetForTheRightKeyButAnotherMemoryMisses) {
    ASSERT_TRUE(Put(kSim, Answer(4, u"Ann")));
    EXPECT_TRUE(Get(kFdn, 4).empty());
    EXPECT_TRUE(Get(kSim, 9).empty());  // same slot, another key
    EXPECT_EQ(Get(kSim, 4), Answer(4, u"Ann"));
}

TEST_F(SimCache, APutOfARecordAlreadyHeldChangesNothing) {
    ASSERT_TRUE(Put(kSim, Answer(3, u"First")));
    ASSERT_TRUE(Put(kSim, Answer(3, u"Second")));
    EXPECT_EQ(Get(kSim, 3), Answer(3, u"First"));
    // Another memory with the same key takes the slot.
    ASSERT_TRUE(Put(kFdn, Answer(3, u"Other")));
    EXPECT_EQ(Get(kFdn, 3), Answer(3, u"Other"));
    EXPECT_TRUE(Get(kSim, 3).empty());
}

TEST_F(SimCache, TheSlotKeepsTheAnswersTextsAndZeroesTheRest) {
    Bytes answer = Answer(258, u"Ann", u"12");
    const std::size_t used = answer.size();
    answer.resize(SIMPB_RECORD_SIZE, 0xEE);  // bytes after the texts are not the answer's
    ASSERT_TRUE(pb_sim_cache_put(kSim, answer.data(), answer.size()));
    const PbSimCacheSlot& slot = pb_sim_cache_slots()[258 % 5];
    EXPECT_EQ(slot.valid, 1);
    EXPECT_EQ(slot.memory_id, kSim);
    EXPECT_EQ(slot.key, 258);
    EXPECT_EQ(Bytes(slot.message, slot.message + used), Bytes(answer.begin(), answer.begin() + used));
    EXPECT_EQ(Bytes(slot.message + used, slot.message + SIMPB_RECORD_SIZE), Bytes(SIMPB_RECORD_SIZE - used, 0));
    EXPECT_EQ(Get(kSim, 258).size(), used);
}

TEST_F(SimCache, AnswersThatDoNotFitTheSlotOrTheirBytesAreNotKept) {
    struct Case {
        std::size_t name, number;  // characters without the terminator
        int short_by;
        bool kept;
    };
    const Case cases[] = {
        {50, 48, 0, true},   // 100 characters with the terminators: the whole 210 bytes
        {50, 49, 0, false},  // 101
        {51, 48, 0, false},  // 101
        {60, 10, 0, false},  // a name passing its buffer
        {3, 3, 1, false},    // lengths passing the payload
        {3, 3, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.number << " short by " << c.short_by);
        pb_sim_cache_clear();
        ASSERT_TRUE(Put(kSim, Answer(6, u"Kept")));
        const Bytes answer = Answer(1, std::u16string(c.name, u'n'), std::u16string(c.number, u'5'));
        EXPECT_EQ(pb_sim_cache_put(kSim, answer.data(), answer.size() - c.short_by), c.kept);
        if (c.kept) {
            EXPECT_EQ(Get(kSim, 1), answer);
        } else {
            EXPECT_TRUE(Get(kSim, 1).empty());
            EXPECT_EQ(Get(kSim, 6), Answer(6, u"Kept"));  // the slot as it was
        }
    }
    EXPECT_FALSE(pb_sim_cache_put(kSim, nullptr, 0));
}

}  // namespace
}  // namespace pb_sim_cache_test
