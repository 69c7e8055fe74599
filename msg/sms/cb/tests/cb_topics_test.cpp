// The cell broadcast application's topic records with their sequence
// counter, the settings record, the topic bit sets and the SIM's topics, on
// a test folder's permanent memory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cb_mm.h"
#include "host/fatal.h"
#include "os_mem.h"
#include "pmm.h"
#include "sms_msg.h"
#include "sms_test_support.h"

namespace {

class CbTopics : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sms_test::FreshPhone());
        cbmm_power_on();
    }
    void TearDown() override { pmm_stop(); }

    // A restart: the permanent memory read again, the RAM state as at
    // power-on.
    static void Restart() {
        // The folder member outlives the stop, so the records written before are found again by
        // pmm_init. cbmm_power_on comes last, so the application's RAM state starts over on the
        // memory just read.
        pmm_stop();
        pmm_init();
        ASSERT_TRUE(pmm_started());
        cbmm_power_on();
    }

    // A longer name is cut to CB_TOPIC_NAME_CHARS - 1 units; the record starts zeroed, so the last
    // unit stays as the terminator.
    static CbTopicRecord Topic(std::uint16_t topic, bool selected = false, const char16_t* name = u"") {
        CbTopicRecord r{};
        r.topic = topic;
        r.selected = selected ? 1 : 0;
        for (std::size_t i = 0; name[i] && i + 1 < CB_TOPIC_NAME_CHARS; ++i) r.name[i] = name[i];
        return r;
    }

    // Returns the record index, which is not the topic number. cb_topic_create tells only whether
    // it worked, so the index is looked up by topic afterwards.
    static std::uint16_t Create(std::uint16_t topic, bool selected = false) {
        CbTopicRecord r = Topic(topic, selected);
        EXPECT_EQ(cb_topic_create(&r), 1) << topic;
        std::uint16_t index = CB_RECORD_NONE;
        EXPECT_EQ(cb_record_find(topic, nullptr, &index), 1) << topic;
        return index;
    }

    static std::uint32_t Sequence(std::uint16_t index) {
        CbTopicRecord r{};
        EXPECT_EQ(cb_record_read(index, &r), 1);
        return r.sequence;
    }

    // Writes raw bytes as a topic record (the permanent memory takes a block).
    static void WriteRaw(std::uint8_t group, std::uint16_t index, const void* bytes, std::size_t n) {
        // The block is not freed here: it is handed over with the write.
        void* block = os_block_alloc(static_cast<std::uint32_t>(n));
        std::memcpy(block, bytes, n);
        ASSERT_EQ(pmm_record_write(group, index, block, static_cast<std::int32_t>(n)), PMM_OK);
    }

    // The topics of cb_topic_list in its order.
    static std::vector<std::uint16_t> Listed(std::vector<bool>* selected = nullptr) {
        std::uint16_t* indexes = nullptr;
        // An odd start value, so that a count the call leaves unwritten cannot pass for an empty
        // list.
        std::uint16_t count = 0xEEEE;
        CbTopicSet set{};
        EXPECT_EQ(cb_topic_list(&indexes, selected ? &set : nullptr, &count), 1);
        std::vector<std::uint16_t> topics;
        for (std::uint16_t i = 0; i < count; ++i) {
            CbTopicRecord r{};
            EXPECT_EQ(cb_record_read(indexes[i], &r), 1);
            topics.push_back(r.topic);
            // Bit i of the set belongs to place i of the list, not to a record index or a topic
            // number, so list and set have to be used together.
            if (selected) selected->push_back(cb_set_test(&set, i));
        }
        if (selected) EXPECT_EQ(set.size, count);
        // Both the index list and the set's bits belong to the caller and are released here.
        sms_buf_free(indexes);
        cb_set_free(&set);
        return topics;
    }

    PmmTestFolder folder;
};

TEST_F(CbTopics, SequenceNumbersCountFromZero) {
    EXPECT_EQ(Sequence(Create(100)), 0u);
    EXPECT_EQ(Sequence(Create(101)), 1u);
    CbTopicRecord r{};
    ASSERT_EQ(cb_record_read(Create(102), &r), 1);
    EXPECT_EQ(r.sequence, 2u);
    EXPECT_EQ(r.topic, 102);
}

TEST_F(CbTopics, DeletesDoNotLowerTheCounterAndARestartStartsFromTheHighest) {
    Create(1);
    Create(2);
    const std::uint16_t newest = Create(3);
    ASSERT_EQ(cb_topic_delete(newest), 1);
    // Topics 1 to 3 took the numbers 0 to 2. Number 2 went with its record, yet the counter in RAM
    // goes on to 3.
    EXPECT_EQ(Sequence(Create(4)), 3u) << "higher than any used before in this run";
    std::uint16_t index = 0;
    ASSERT_EQ(cb_record_find(4, nullptr, &index), 1);
    ASSERT_EQ(cb_topic_delete(index), 1);
    Restart();
    // The records left are topics 1 and 2 with the numbers 0 and 1. After the restart the counter
    // is built from them, so 2 is given out a second time.
    EXPECT_EQ(Sequence(Create(5)), 2u) << "the highest stored number is 1";
}

TEST_F(CbTopics, TwentyTopicsAtMost) {
    for (std::uint16_t t = 0; t < 20; ++t) Create(t);
    CbTopicRecord r = Topic(20);
    EXPECT_EQ(cb_topic_create(&r), 0);
    std::uint16_t count = 0;
    ASSERT_EQ(cb_topic_count(&count), 1);
    EXPECT_EQ(count, 20);
    // The argument is a record index. Deleting one record makes room for the topic refused above.
    ASSERT_EQ(cb_topic_delete(3), 1);
    EXPECT_EQ(cb_topic_create(&r), 1);
    // The twenty topics used 0 to 19 and the refused attempt used up no number, so the next is 20.
    // The call writes it into the caller's record.
    EXPECT_EQ(r.sequence, 20u) << "the created record's number is handed back";
}

TEST_F(CbTopics, WriteKeepsOrRenewsTheSequenceNumber) {
    const std::uint16_t first = Create(10);
    Create(11);
    CbTopicRecord r = Topic(12, true, u"Traffic");
    // The caller's 77 must show up in neither mode: with 0 the stored number 0 is kept, with 1 the
    // record gets the counter's next number, 2.
    r.sequence = 77;
    ASSERT_EQ(cb_topic_write(first, &r, 0), 1);
    CbTopicRecord back{};
    ASSERT_EQ(cb_record_read(first, &back), 1);
    EXPECT_EQ(back.sequence, 0u);
    EXPECT_EQ(back.topic, 12);
    EXPECT_EQ(back.selected, 1);
    EXPECT_EQ(sms_test::Of(back.name), u"Traffic");
    ASSERT_EQ(cb_topic_write(first, &r, 1), 1);
    EXPECT_EQ(Sequence(first), 2u);
    EXPECT_EQ(cb_topic_write(15, &r, 0), 0) << "no stored record to keep the number of";
    // Topic 12 sits in the first record, but its renewed number 2 puts it after topic 11 with
    // number 1.
    EXPECT_EQ(Listed(), (std::vector<std::uint16_t>{11, 12}));
}

TEST_F(CbTopics, ListInCreationOrderWhateverTheRecordIndexes) {
    // Holds the first index until topic 7 is stored, then frees it. Topic 3 is created later than
    // 7 but gets the earlier index, so a list in index order would give 3 before 7.
    const std::uint16_t placeholder = Create(999);
    Create(7);
    ASSERT_EQ(cb_topic_delete(placeholder), 1);
    EXPECT_EQ(Create(3, true), placeholder) << "the freed index is taken again";
    Create(50);
    std::vector<bool> selected;
    EXPECT_EQ(Listed(&selected), (std::vector<std::uint16_t>{7, 3, 50}));
    EXPECT_EQ(selected, (std::vector<bool>{false, true, false}));
}

TEST_F(CbTopics, EqualSequenceNumbersKeepTheirRecordOrder) {
    for (std::uint16_t i = 0; i < 3; ++i) {
        CbTopicRecord r = Topic(static_cast<std::uint16_t>(30 - i));
        // Topics 30 and 29 share number 5 in records 0 and 1, and topic 28 has number 0 in record
        // 2. Sorted by number 28 comes first, and the equal pair stays in record order.
        r.sequence = i == 2 ? 0 : 5;
        WriteRaw(CB_TOPIC_GROUP, i, &r, sizeof r);
    }
    EXPECT_EQ(Listed(), (std::vector<std::uint16_t>{28, 30, 29}));
}

TEST_F(CbTopics, ListWithoutTopicsOrWithAnUnreadableRecord) {
    // Start values that are neither null nor zero, so the checks below see that the call wrote its
    // results.
    std::uint16_t* indexes = reinterpret_cast<std::uint16_t*>(1);
    std::uint16_t count = 7;
    CbTopicSet set{};
    EXPECT_EQ(cb_topic_list(&indexes, &set, &count), 1);
    EXPECT_EQ(indexes, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(set.size, 0);

    Create(1, true);
    const std::uint8_t half[16] = {};
    // One record that cannot be read empties the whole list, although topic 1 was stored properly,
    // and the call still returns 1. Zero comes back only when the permanent memory itself refuses.
    WriteRaw(CB_TOPIC_GROUP, 1, half, sizeof half);
    EXPECT_EQ(cb_topic_list(&indexes, &set, &count), 1);
    EXPECT_EQ(indexes, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(set.size, 0);
    EXPECT_EQ(set.bits, nullptr);

    pmm_stop();
    EXPECT_EQ(cb_topic_list(&indexes, &set, &count), 0) << "the permanent memory refuses";
    EXPECT_EQ(count, 0);
    EXPECT_EQ(set.size, 0);
    CbTopicRecord r = Topic(2);
    EXPECT_EQ(cb_topic_create(&r), 0);
}

TEST_F(CbTopics, FindAndSelection) {
    Create(5, false);
    const std::uint16_t index = Create(6, true);
    CbTopicRecord r{};
    std::uint16_t found = 0;
    ASSERT_EQ(cb_record_find(6, &r, &found), 1);
    EXPECT_EQ(found, index);
    EXPECT_EQ(r.selected, 1);
    EXPECT_EQ(cb_record_find(8, &r, &found), 0);
    // A failed search overwrites the index found before, so an old one cannot be used by mistake.
    EXPECT_EQ(found, CB_RECORD_NONE);

    EXPECT_EQ(cb_topic_is_selected(6), 1);
    EXPECT_EQ(cb_topic_is_selected(5), 0);
    EXPECT_EQ(cb_topic_is_selected(8), 0);
    ASSERT_EQ(cbmm_sim_topic_add(8), 1);
    EXPECT_EQ(cb_topic_is_selected(8), 1) << "a SIM topic without a record";
    EXPECT_EQ(cb_topic_subscribed(8), 1);
}

TEST_F(CbTopics, SettingsDefaultsAndRecord) {
    std::uint32_t settings = 0;
    // Filled with nines so that each default has to be written by the call, the zeros included.
    CbLanguageSelection languages{9, {9, 9, 9}};
    EXPECT_EQ(cb_settings_read(&settings, &languages), 1);
    EXPECT_EQ(settings, 1u);
    EXPECT_EQ(languages.count, 0);
    EXPECT_EQ(languages.bitmap[0], 1);
    EXPECT_EQ(languages.bitmap[1], 0);
    EXPECT_EQ(languages.bitmap[2], 0);

    // Bits 7 and 16, and bit 17 which is no language of the list.
    const CbLanguageSelection chosen{2, {0x80, 0x00, 0x03}};
    ASSERT_EQ(cb_settings_write(0x01020304, &chosen), 1);
    std::uint8_t stored[16] = {};
    std::uint32_t size = 0;
    ASSERT_EQ(pmm_record_size_get(CB_SETTINGS_GROUP, 0, &size), PMM_OK);
    // Four bytes of settings, three of bitmap and a zero. The language count is not stored, so
    // reading has to work it out from the bits.
    ASSERT_EQ(size, 8u);
    ASSERT_EQ(pmm_record_read(CB_SETTINGS_GROUP, 0, 0, 8, stored), PMM_OK);
    std::uint32_t word = 0;
    std::memcpy(&word, stored, 4);
    EXPECT_EQ(word, 0x01020304u);
    EXPECT_EQ(stored[4], 0x80);
    EXPECT_EQ(stored[6], 0x03);
    EXPECT_EQ(stored[7], 0);
    ASSERT_EQ(cb_settings_write(0x0A, &chosen), 1) << "replaced";
    ASSERT_EQ(cb_settings_read(&settings, &languages), 1);
    EXPECT_EQ(settings, 0x0Au);
    // Bits 7, 16 and 17 are set, and bit 17 is not counted.
    EXPECT_EQ(languages.count, 2) << "bits 1 to 16";

    const std::uint8_t shorter[4] = {7, 0, 0, 0};
    WriteRaw(CB_SETTINGS_GROUP, 0, shorter, sizeof shorter);
    ASSERT_EQ(cb_settings_read(&settings, &languages), 1);
    // A record of 4 bytes instead of 8 is not read in part: the default 1 comes back, not the 7 it
    // holds.
    EXPECT_EQ(settings, 1u) << "an unreadable record";
    EXPECT_EQ(languages.bitmap[0], 1);
}

TEST_F(CbTopics, SetCopyAndEquality) {
    CbTopicSet a{}, b{};
    cb_set_init(&a, 12);
    // The set has room for 12 entries, so 11 is its last valid index.
    cb_set_add(&a, 11);
    cb_topic_set_copy(&b, &a);
    EXPECT_EQ(b.size, 12);
    // The copy has its own bits; otherwise the removal from b below would change a as well, and
    // the two would stay equal.
    EXPECT_NE(b.bits, a.bits);
    EXPECT_EQ(cb_topic_set_equal(&a, &b), 1);
    cb_set_remove(&b, 11);
    EXPECT_EQ(cb_topic_set_equal(&a, &b), 0);
    CbTopicSet c{}, d{};
    EXPECT_EQ(cb_topic_set_equal(&c, &d), 1) << "both empty";
    EXPECT_EQ(cb_topic_set_equal(&a, &c), 0);
    // Copying an empty set over a filled one leaves the target at size 0.
    cb_topic_set_copy(&b, &c);
    EXPECT_EQ(b.size, 0);
    cb_set_free(&a);
    cb_set_free(&b);
}

TEST_F(CbTopics, SimTopicsHoldFifteen) {
    // Topics 100 to 114 take the positions 0 to 14, so a topic's position is its number less 100
    // until one is removed.
    for (std::uint16_t t = 0; t < 15; ++t) ASSERT_EQ(cbmm_sim_topic_add(static_cast<std::uint16_t>(100 + t)), 1);
    EXPECT_EQ(cbmm_sim_topic_add(200), 0) << "a 16th";
    EXPECT_EQ(cbmm_sim_topic_add(105), 0) << "present";
    EXPECT_EQ(cbmm_sim_topic_count(), 15);
    EXPECT_EQ(cbmm_sim_topic_find(105), 5);
    // A topic that is not there gives 15, one past the last position.
    EXPECT_EQ(cbmm_sim_topic_find(200), 15);
    cbmm_sim_topic_remove_at(5);
    EXPECT_EQ(cbmm_sim_topic_count(), 14);
    EXPECT_EQ(cbmm_sim_topic_get(5), 106) << "the later ones move up";
    EXPECT_EQ(cbmm_sim_topic_has(105), 0);
    EXPECT_EQ(cb_sim_topic_add(200), 1);
    // After the removal 14 entries are left, so the new topic goes to the end, at position 14.
    EXPECT_EQ(cb_sim_topic_get(14), 200);
    const unsigned long before = host::assert_report_count();
    EXPECT_EQ(cbmm_sim_topic_get(15), 0);
    cb_sim_topic_remove(15);
    // Position 15 is out of range. Reading it and removing it each report one assertion, and the
    // topics stay as they were.
    EXPECT_EQ(host::assert_report_count() - before, 2u);
    EXPECT_EQ(cbmm_sim_topic_count(), 15);
}

}  // namespace
