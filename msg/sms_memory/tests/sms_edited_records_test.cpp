// Stored records that were edited: names and folder names of any length
// without a terminator, a templates status record of the wrong size, a SIM
// text cache record longer than a text; every reader stays inside the
// record and its buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pmm.h"
#include "sms_mem_concat.h"
#include "sms_mem_state.h"
#include "sms_mem_test_support.h"
#include "sms_memories.h"
#include "sms_phone_memory.h"
#include "sms_sim_memory.h"
#include "sms_template_memory.h"
#include "sms_test_support.h"

namespace sms_edited_records_test {

namespace {

using namespace sms_mem_test;

// Replaces a stored record with `size` equal bytes, past the memories' own writing code. A nonzero
// fill leaves no terminator anywhere in the record.
void Put(std::uint8_t group, std::uint16_t record, std::size_t size, std::uint8_t fill) {
    // Size 0 still allocates one byte, so that the write gets a real block together with length 0.
    auto* block = static_cast<std::uint8_t*>(sms_buf_alloc(size ? size : 1));
    std::memset(block, fill, size);
    ASSERT_EQ(pmm_record_write(group, record, block, static_cast<std::int32_t>(size)), PMM_OK);
}

void Ignore(std::uint16_t, std::uint8_t, std::uint8_t, const std::uint8_t*) {}

// Builds the SIM, phone and templates memories first; the tests then change records underneath
// them, so the readers meet the edited data in memories that are already constructed.
class SmsEditedRecords : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sms_test::FreshPhone());
        *sms_memory_state() = SmsMemoryServerState{SMS_PHONE_STATE_NORMAL, 0};
        sms_sim_request_sink_set(Ignore);
        sms_concat_table_construct();
        sim_.mm.base.cls = &SIMMessageMemory_Class;
        phone_.mm.base.cls = &PMMMessageMemory_Class;
        templates_.mm.base.cls = &PMMTemplateMemory_Class;
        mm_list_use(list_);
        mm_construct_all();
    }
    void TearDown() override {
        ooc_send0(&sim_, OOC_FINALIZE);
        ooc_send0(&phone_, OOC_FINALIZE);
        ooc_send0(sms_concat_table(), CT_CLEAR);
        mm_list_use(nullptr);
        sms_sim_request_sink_set(nullptr);
        *sms_memory_state() = SmsMemoryServerState{};
        pmm_stop();
    }
    PmmTestFolder folder_;
    sms_test::EnglishTexts texts_;
    SIMMessageMemory sim_{};
    PMMMessageMemory phone_{}, templates_{};
    void* const list_[4] = {&sim_, &phone_, &templates_, nullptr};
};

// The sizes sit around 82 bytes, which is 41 two-byte characters: 81 ends in half a character, 82
// fits exactly, 83 has a byte over, and 1 and 500 are the extremes.
TEST_F(SmsEditedRecords, NamesOfAnyLengthAreReadToFortyCharacters) {
    // Location 1 needs a message before the memory can be asked for its name.
    StoredMessage* sm = Stored(DeliverTpdu("x"), 1, 2, SMS_STATUS_READ);
    Op op(ooc_ptr(sm));
    ooc_send1(&phone_, MM_WRITE, op.handler());
    ooc_send0(sm, OOC_DELETE);
    for (const std::size_t size : {std::size_t{1}, std::size_t{81}, std::size_t{82}, std::size_t{83},
                                   std::size_t{500}}) {
        Put(SMS_PMM_NAMES, 0, size, 'A');
        // 42 elements: 40 characters, their terminator at index 40, and a guard at index 41 that
        // no reader may touch.
        ucs2_char out[SMS_FOLDER_NAME_CHARS + 2];
        out[SMS_FOLDER_NAME_CHARS + 1] = 0x7777;  // the caller's byte behind the 41 characters
        // Record 0 belongs to location 1, one less than the location, just as SIM record 4 below
        // belongs to location 5.
        const OocWord kind = ooc_send2(&phone_, MM_GET_NAME, 1, ooc_ptr(out));
        EXPECT_EQ(out[SMS_FOLDER_NAME_CHARS + 1], 0x7777) << size;
        EXPECT_LE(ucs2_strlen(out), SMS_FOLDER_NAME_CHARS) << size;
        // Either kind is accepted, as a damaged name may be used or give way to the start of the
        // text.
        EXPECT_TRUE(kind == SMS_HEADER_TEXT_NAME || kind == SMS_HEADER_TEXT_BEGIN) << size;
        // The folder names, and the SIM text cache.
        Put(SMS_PMM_FOLDERS, 0, size, 'B');
        std::vector<std::pair<int, std::u16string>> folders;
        sms_mem_test::Sink sink{{&Sink_Class}, &folders, 0};
        ooc_send1(&phone_, MM_LIST_FOLDERS, ooc_ptr(&sink));
        ASSERT_FALSE(folders.empty());
        // Folder record 0 is folder 6, listed after the fixed folders, so the edited name is the
        // last one.
        EXPECT_EQ(folders.back().first, 6);
        EXPECT_LE(folders.back().second.size(), SMS_FOLDER_NAME_CHARS) << size;
        Put(SMS_PMM_SIM_TEXTS, 4, size, 'C');
        // Sets the guard again, so that this check stands apart from the phone memory's.
        out[SMS_FOLDER_NAME_CHARS + 1] = 0x7777;
        ooc_send2(&sim_, MM_GET_NAME, 5, ooc_ptr(out));
        EXPECT_EQ(out[SMS_FOLDER_NAME_CHARS + 1], 0x7777) << size;
        EXPECT_LE(ucs2_strlen(out), SMS_FOLDER_NAME_CHARS) << size;
    }
}

TEST_F(SmsEditedRecords, ATemplatesStatusRecordOfTheWrongSize) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{29}, std::size_t{30}, std::size_t{31},
                                   std::size_t{300}}) {
        // The record holds one status byte for each location, with location n at byte n - 1. The
        // sizes lie on both sides of the 30 bytes that location 30 needs.
        Put(SMS_PMM_TEMPLATE_STATUS, 0, size, SMS_STATUS_SENT);
        std::uint8_t status = 0, folder = 0;
        // Location 30 lies beyond a short record: it reads as no status.
        const OocWord st = ooc_send(&templates_, PMM_MM_READ_STATUS, 30, ooc_ptr(&status), ooc_ptr(&folder));
        // With 29 bytes, location 30 has no byte and the read fails; with 30, 31 or 300 it
        // succeeds, and the surplus is ignored.
        EXPECT_EQ(st == PMM_OK, size >= 30) << size;
        EXPECT_EQ(ooc_send(&templates_, PMM_MM_READ_STATUS, 2, ooc_ptr(&status), ooc_ptr(&folder)), PMM_OK) << size;
        // Location 2 stays readable even with an empty record and then counts as not sent; from
        // size 3 on, its byte gives the stored status.
        EXPECT_EQ(status, size >= 2 ? SMS_STATUS_SENT : SMS_STATUS_NOT_SENT) << size;
        // Setting a status works at every size, also where the record is too short to hold the
        // byte for location 30.
        EXPECT_EQ(ooc_send(&templates_, MM_SET_STATUS, 30, SMS_STATUS_READ, 0), PMM_OK) << size;
    }
}

}  // namespace

}  // namespace sms_edited_records_test
