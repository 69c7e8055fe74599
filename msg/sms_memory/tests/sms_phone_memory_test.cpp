// The message memories: the abstract memory's operations, readiness,
// selections, acceptance and folder erasing; the phone memory on a real
// permanent memory: writes, reads, erases, free places, status records and
// folders, names, the oldest message, counts, and stored records that do not
// fit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pmm.h"
#include "sms_mem_concat.h"
#include "sms_mem_msg.h"
#include "sms_mem_state.h"
#include "sms_mem_test_support.h"
#include "sms_memories.h"
#include "sms_phone_memory.h"
#include "sms_test_support.h"

namespace sms_phone_memory_test {

namespace {

using namespace sms_mem_test;

// Collects indication ids in order of arrival. Both fixtures empty it in SetUp before they install
// the sink, so a test's expected contents begin with its own first event.
std::vector<std::uint8_t> g_inds;
void IndSink(std::uint8_t id) { g_inds.push_back(id); }

// ---- The abstract memory ----

class SmsMessageMemory : public ::testing::Test {
protected:
    void SetUp() override {
        g_inds.clear();
        sms_memory_ind_sink_set(IndSink);
        // The two memories are constructed in place in the fixture's own members. They get the
        // same id, so the tests tell them apart by address only. 255 is the bound that the places
        // test runs against.
        for (MessageMemory* m : {&a_, &b_}) {
            m->capacity = 255;
            ooc_new(&MessageMemory_Class, m, SMS_MEMORY_SIM, 0);
        }
        mm_list_use(list_);
    }
    void TearDown() override {
        // The list points into this fixture's members, so it is taken back before they go out of
        // existence. The sink is global too and would otherwise go on collecting during later
        // tests.
        mm_list_use(nullptr);
        sms_memory_ind_sink_set(nullptr);
    }
    MessageMemory a_{}, b_{};
    void* const list_[3] = {&a_, &b_, nullptr};
};

// The indication belongs to the list as a whole, not to one memory. Making b_, the second in the
// list, ready first shows that the position of the last one to load does not matter.
TEST_F(SmsMessageMemory, ReadyIndicationOnceTheLastMemoryIsReady) {
    ooc_send1(&b_, MM_SET_STATE, MM_STATE_READY);
    EXPECT_TRUE(g_inds.empty());  // the first one still loading
    ooc_send1(&a_, MM_SET_STATE, MM_STATE_READY);
    EXPECT_EQ(g_inds, (std::vector<std::uint8_t>{SMS_MEM_READY_IND}));
    // Setting a state the memory already has is no change, so the count stays at 1.
    ooc_send1(&a_, MM_SET_STATE, MM_STATE_READY);
    EXPECT_EQ(g_inds.size(), 1u);
    // Again after a reload.
    mm_reload_all();
    // The reload takes readiness away from the memories, so both must report again. The total is
    // then 2, one indication for each completed round and not one for each memory.
    EXPECT_FALSE(mm_all_ready());
    ooc_send1(&a_, MM_SET_STATE, MM_STATE_READY);
    ooc_send1(&b_, MM_SET_STATE, MM_STATE_READY);
    EXPECT_EQ(g_inds.size(), 2u);
}

TEST_F(SmsMessageMemory, PlacesAreBoundByTheCapacity) {
    // 300 is clamped, not cut to eight bits, which would leave 44.
    ooc_send1(&a_, MM_SET_PLACES, 300);
    EXPECT_EQ(a_.places, 255);
    // The getter answers 0 until the memory is ready, although the field already holds 255. That
    // is why the bound itself is checked on the field.
    EXPECT_EQ(ooc_send0(&a_, MM_GET_PLACES), 0u);  // not ready
    ooc_send1(&a_, MM_SET_STATE, MM_STATE_READY);
    EXPECT_EQ(ooc_send0(&a_, MM_GET_PLACES), 255u);
    // The values at the bound and just below it pass unchanged, and a later call may lower the
    // count.
    ooc_send1(&a_, MM_SET_PLACES, 255);
    EXPECT_EQ(a_.places, 255);
    ooc_send1(&a_, MM_SET_PLACES, 254);
    EXPECT_EQ(a_.places, 254);
}

TEST_F(SmsMessageMemory, AnOperationStartedWhileAnotherIsPendingIsBusy) {
    // The abstract memory's read never completes by itself: the first stays
    // pending.
    Op first(5), second(6);
    ooc_send1(&a_, MM_READ, first.handler());
    EXPECT_EQ(mm_pending(), &first.h);
    EXPECT_EQ(first.h.done, 0);
    // The pending operation is shared by the memories: a_ holds it, and yet the erase on b_ is
    // refused. The refusal completes the second operation at once and leaves the first one in
    // place as the pending one.
    ooc_send1(&b_, MM_ERASE, second.handler());
    EXPECT_EQ(second.h.done, 1);
    EXPECT_EQ(second.h.result, MM_RESULT_BUSY);
    EXPECT_EQ(second.h.message, nullptr);
    EXPECT_EQ(mm_pending(), &first.h);
    // The completion goes to the memory and reaches the waiting handler through the pending
    // pointer. It must arrive before the test ends, because that pointer refers to a local object
    // here.
    ooc_send2(&a_, MM_READ_DONE, MM_RESULT_EMPTY, 0);
    EXPECT_EQ(first.h.done, 1);
    EXPECT_EQ(first.h.result, MM_RESULT_EMPTY);
    EXPECT_EQ(mm_pending(), nullptr);
}

TEST_F(SmsMessageMemory, SelectionMatching) {
    const struct {
        // The fields are start location, status mask, type and folder; the location is 1 in each
        // row. In the mask, bit 1 picks status 3, bit 2 status 1, bit 4 status 7 and bit 8 status
        // 5. So mask 12 (4 + 8) takes status 5, mask 3 (1 + 2) does not, and 0x1F works as 15. A
        // message whose own folder is 0 or 255 is matched by the folder its status implies.
        SmsSelection sel;
        std::uint8_t type, folder, status;
        bool want;
    } cases[] = {
        {{1, 0, 101, 0}, 0, 0, 0, true},             // mask 0: a free place
        {{1, 0, 101, 0}, 0, 0, 3, false},            // mask 0: not a message
        {{1, 15, 101, 0}, 0, 0, 0, false},           // a free place
        {{1, 15, 101, 0}, 2, 9, 5, true},            // any message
        {{1, 15, 101, 0}, 0, 2, 1, true},
        {{1, 15, 101, 3}, 2, 0, 7, true},            // folder 3 derived from status 7
        {{1, 15, 101, 3}, 0, 0, 3, false},           // status 3 derives folder 2
        {{1, 15, 101, 3}, 2, 255, 5, true},
        {{1, 15, 2, 0}, 0, 2, 3, false},             // another type
        {{1, 15, 0, 0}, 0, 2, 0, false},             // a type needs a message
        {{1, 1, 101, 0}, 0, 2, 3, true},             // unread
        {{1, 1, 101, 0}, 0, 2, 1, false},
        {{1, 2, 101, 0}, 0, 2, 1, true},             // read
        {{1, 3, 101, 0}, 0, 2, 1, true},
        {{1, 4, 101, 0}, 2, 3, 7, true},             // not sent
        {{1, 4, 101, 0}, 2, 3, 5, false},
        {{1, 8, 101, 0}, 2, 3, 5, true},             // sent
        {{1, 12, 101, 0}, 2, 3, 5, true},
        {{1, 3, 101, 0}, 2, 3, 5, false},            // received bits on a sent message
        {{1, 0x1F, 101, 0}, 0, 2, 1, true},          // only the low four bits count
    };
    for (const auto& c : cases)
        EXPECT_EQ(sms_selection_match(&c.sel, c.type, c.folder, c.status), c.want)
            << "mask " << int(c.sel.status_mask) << " type " << int(c.sel.type) << " folder " << int(c.sel.folder)
            << " / " << int(c.type) << " " << int(c.folder) << " " << int(c.status);
}

TEST_F(SmsMessageMemory, AcceptanceAndFolders) {
    const struct {
        // Folder 2 takes status 1 but not 5, and folder 3 the reverse; folder 1 takes 3 but not 1.
        // Folders 0 and 255 take even status 7, while 4 and 254 refuse status 0. Of the ids tried
        // on folder 2 with status 0, 0 passes and 2 fails.
        std::uint8_t id, folder, status;
        OocWord want;
    } cases[] = {{0, 2, 0, 1}, {1, 2, 3, 1}, {2, 2, 0, 0}, {0, 2, 1, 1}, {0, 2, 5, 0}, {0, 3, 5, 1},
                 {0, 3, 1, 0}, {0, 1, 3, 1}, {0, 1, 1, 0}, {0, 4, 0, 0}, {0, 254, 0, 0}, {0, 255, 7, 1},
                 {0, 0, 7, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(ooc_send(&a_, MM_ACCEPTS, c.id, c.folder, c.status), c.want)
            << int(c.id) << "/" << int(c.folder) << "/" << int(c.status);
    // Folders 0 to 5 and 255 cannot be erased; the abstract memory has no
    // others.
    for (const int f : {0, 2, 5, 255}) EXPECT_EQ(ooc_send1(&a_, MM_ERASE_FOLDER, f), SMS_MEM_FOLDER_MISSING);
    // From 6 on the answer changes from missing to unsupported, so a caller can tell a fixed
    // folder from a memory that has no folders of its own.
    EXPECT_EQ(ooc_send1(&a_, MM_ERASE_FOLDER, 6), SMS_MEM_FOLDER_UNSUPPORTED);
    EXPECT_EQ(ooc_send2(&a_, MM_MOVE, 1, 7), SMS_MEM_FOLDER_UNSUPPORTED);
    const ucs2_char empty[] = {0}, name[] = {'x', 0};
    // A null pointer is treated like an empty text, so the pointer has to be tested before the
    // first character is read. Only a real name gets the other answer.
    EXPECT_EQ(ooc_send2(&a_, MM_SET_NAME, 1, ooc_ptr(empty)), 101u);
    EXPECT_EQ(ooc_send2(&a_, MM_SET_NAME, 1, 0), 101u);
    EXPECT_EQ(ooc_send2(&a_, MM_SET_NAME, 1, ooc_ptr(name)), 102u);
    // Only the argument 1 is turned down here; the phone memory answers 1 to it, as
    // NamesAndDisplayTexts checks.
    EXPECT_EQ(ooc_send1(&a_, MM_ACCEPTS_NAMED, 0), 1u);
    EXPECT_EQ(ooc_send1(&a_, MM_ACCEPTS_NAMED, 1), 0u);
}

// ---- The phone memory ----

class SmsPhoneMemory : public ::testing::Test {
protected:
    // The order matters. The phone memory builds its index from the store while it is constructed
    // and becomes ready in the same step, so the fresh store, the sink, the concatenation table
    // and the list must be in place before Construct.
    void SetUp() override {
        ASSERT_TRUE(sms_test::FreshPhone());
        g_inds.clear();
        sms_memory_ind_sink_set(IndSink);
        sms_memory_state()->phone_state = SMS_PHONE_STATE_NORMAL;
        sms_concat_table_construct();
        mm_list_use(list_);
        Construct();
    }
    // The reverse order of SetUp: the memory is finalized while the table, the list and the store
    // it was built on still exist, and the store stops last.
    void TearDown() override {
        ooc_send0(&phone_, OOC_FINALIZE);
        ooc_send0(sms_concat_table(), CT_CLEAR);
        mm_list_use(nullptr);
        sms_memory_ind_sink_set(nullptr);
        sms_memory_state()->phone_state = 0;
        pmm_stop();
    }
    // Also plays a restart: the object is finalized and built anew, while the records in the store
    // stay. On the first call phone_ is still all zero, so the null index keeps the finalizer from
    // running on an object that was not yet constructed.
    void Construct() {
        if (phone_.index) ooc_send0(&phone_, OOC_FINALIZE);
        // The id argument is 0, yet the memory reports SMS_MEMORY_PHONE: the class brings its own
        // id.
        ooc_new(&PMMMessageMemory_Class, &phone_, 0, 0);
    }

    // Writes a message; the memory's result.
    OocWord Write(std::uint16_t location, std::uint8_t folder = 2, std::uint8_t status = 3,
                  const std::string& text = "hello", std::uint8_t minute = 0x10) {
        StoredMessage* sm = Stored(DeliverTpdu(text, minute), location, folder, status);
        Op op(ooc_ptr(sm));
        // Unlike the abstract memory, this one completes the operation within the call, so done
        // and result can be checked right after it.
        ooc_send1(&phone_, MM_WRITE, op.handler());
        EXPECT_EQ(op.h.done, 1);
        // The message remains the caller's: the memory has stored what it needs by now, and the
        // result lives in op, not in sm.
        ooc_send0(sm, OOC_DELETE);
        return op.h.result;
    }
    OocWord Erase(std::uint16_t location) {
        // For an erase, as for a read, the operation carries the bare location; a write carries a
        // pointer to the message.
        Op op(location);
        ooc_send1(&phone_, MM_ERASE, op.handler());
        EXPECT_EQ(op.h.done, 1);
        return op.h.result;
    }
    std::uint16_t FreePlace(std::uint16_t from) {
        // A status mask of 0 asks for a free place. The search includes its starting place and
        // writes what it finds back into sel.location. Locations begin at 1, so 0 can mean that
        // nothing was found.
        SmsSelection sel{from, 0, SMS_TYPE_ANY, 0};
        return ooc_send2(&phone_, MM_FIND_NEXT, ooc_ptr(&sel), 0) ? sel.location : 0;
    }
    // The selection is taken by value, because its location serves as the cursor; whatever the
    // caller put there is replaced by 1.
    std::vector<std::uint16_t> Find(SmsSelection sel) {
        std::vector<std::uint16_t> out;
        sel.location = 1;
        while (ooc_send2(&phone_, MM_FIND_NEXT, ooc_ptr(&sel), 0)) {
            out.push_back(sel.location);
            // The search includes its starting place, so without this step it would find the same
            // message forever.
            ++sel.location;
        }
        return out;
    }
    std::vector<std::pair<int, std::u16string>> Folders() {
        std::vector<std::pair<int, std::u16string>> folders;
        sms_mem_test::Sink sink{{&Sink_Class}, &folders, 0};
        ooc_send1(&phone_, MM_LIST_FOLDERS, ooc_ptr(&sink));
        // A listing has to close with exactly one end call, however many folders came before it.
        EXPECT_EQ(sink.ends, 1);
        return folders;
    }

    PmmTestFolder folder_;
    sms_test::EnglishTexts texts_;
    PMMMessageMemory phone_{};
    void* const list_[2] = {&phone_, nullptr};
};

TEST_F(SmsPhoneMemory, ReadyAtOnceWithItsCapacity) {
    EXPECT_EQ(phone_.mm.state, MM_STATE_READY);
    EXPECT_EQ(ooc_send0(&phone_, MM_GET_PLACES), SMS_PHONE_CAPACITY);
    EXPECT_EQ(ooc_send0(&phone_, MM_GET_ID), SMS_MEMORY_PHONE);
    // The only memory in the list became ready during construction, so the indication is already
    // there before the test does anything.
    EXPECT_EQ(g_inds, (std::vector<std::uint8_t>{SMS_MEM_READY_IND}));
    EXPECT_EQ(ooc_send0(&phone_, PMM_MM_FREE_PLACES), SMS_PHONE_CAPACITY);
}

TEST_F(SmsPhoneMemory, WriteReadAndTheIndexAfterARestart) {
    ASSERT_EQ(Write(7, 2, 3, "stored text"), MM_RESULT_DONE);
    Op read(7);
    ooc_send1(&phone_, MM_READ, read.handler());
    ASSERT_EQ(read.h.result, MM_RESULT_DONE);
    ASSERT_NE(read.h.message, nullptr);
    EXPECT_EQ(read.h.message->location, 7);
    EXPECT_EQ(read.h.message->status, SMS_STATUS_UNREAD);
    EXPECT_EQ(read.h.message->folder, SMS_FOLDER_INBOX);
    ASSERT_NE(read.h.message->message, nullptr);

    // The header read from the record: the text emptied, the kind kept.
    SmsMessageHeader h{};
    h.location = 7;
    ooc_send1(&phone_, MM_READ_HEADER, ooc_ptr(&h));
    EXPECT_EQ(h.length, SMS_HEADER_LENGTH);
    EXPECT_EQ(h.memory, SMS_MEMORY_PHONE);
    EXPECT_EQ(h.status, SMS_STATUS_UNREAD);
    EXPECT_EQ(h.folder, SMS_FOLDER_INBOX);
    EXPECT_EQ(h.type, SMS_TYPE_DELIVER);
    EXPECT_EQ(h.text_kind, SMS_HEADER_TEXT_BEGIN);
    EXPECT_EQ(h.text[0] | h.text[1], 0);

    // A restart builds the same index from the records.
    Construct();
    // The location, status and folder come from the stored records alone here, since the index
    // built by the write went with the old object.
    EXPECT_EQ(Find({1, SMS_MASK_UNREAD, SMS_TYPE_ANY, 2}), (std::vector<std::uint16_t>{7}));
    SmsMessageHeader ih{};
    ih.location = 7;
    ooc_send1(&phone_, PMM_MM_INDEX_HEADER, ooc_ptr(&ih));
    EXPECT_EQ(ih.status, SMS_STATUS_UNREAD);
    EXPECT_EQ(std::memcmp(ih.party, kOriginator, sizeof kOriginator), 0);

    // Reads of places without a message.
    const std::pair<std::uint16_t, OocWord> empty_places[] = {
        {8, MM_RESULT_EMPTY}, {150, MM_RESULT_EMPTY}, {151, MM_RESULT_BAD_LOCATION}, {0, MM_RESULT_BAD_LOCATION}};
    // 8 and 150 are valid but unused places. 151 lies one past the capacity and 0 below the first
    // location, so these two are bad locations and not empty ones.
    for (const auto& c : empty_places) {
        Op op(c.first);
        ooc_send1(&phone_, MM_READ, op.handler());
        EXPECT_EQ(op.h.result, c.second) << c.first;
        EXPECT_EQ(op.h.message, nullptr) << c.first;
    }
}

TEST_F(SmsPhoneMemory, FreePlacesAreTheGaps) {
    for (std::uint16_t l : {1, 2, 4}) ASSERT_EQ(Write(l), MM_RESULT_DONE);
    // From 1 the search passes the used places 1 and 2 and stops at 3. From 4, which is used, it
    // goes on to 5, and from 5 it stays there.
    EXPECT_EQ(FreePlace(1), 3);
    EXPECT_EQ(FreePlace(4), 5);
    EXPECT_EQ(FreePlace(5), 5);
    EXPECT_EQ(FreePlace(150), 150);
    EXPECT_EQ(FreePlace(151), 0);
    ASSERT_EQ(Write(3), MM_RESULT_DONE);
    EXPECT_EQ(FreePlace(1), 5);
    // Erasing 4 and 3 clears their entries and records.
    ASSERT_EQ(Erase(4), MM_RESULT_DONE);
    ASSERT_EQ(Erase(3), MM_RESULT_DONE);
    EXPECT_EQ(FreePlace(1), 3);
    SmsMessageHeader h{};
    h.location = 4;
    ooc_send1(&phone_, PMM_MM_INDEX_HEADER, ooc_ptr(&h));
    EXPECT_EQ(h.status, 0);
    std::uint32_t size = 0;
    // Records are numbered from 0 and locations from 1, so location 4 has its status in record 3.
    EXPECT_NE(pmm_record_size_get(SMS_PMM_STATUS, 3, &size), PMM_OK);
    // Erasing a place a second time is answered as empty, not as done.
    EXPECT_EQ(Erase(4), MM_RESULT_EMPTY);
}

TEST_F(SmsPhoneMemory, AFullMemoryHasNoFreePlace) {
    // One batch spans the 150 writes, and each of them still has to report its own result inside
    // it.
    ASSERT_EQ(pmm_batch_begin(), PMM_OK);
    for (std::uint16_t l = 1; l <= SMS_PHONE_CAPACITY; ++l) ASSERT_EQ(Write(l), MM_RESULT_DONE) << l;
    ASSERT_EQ(pmm_batch_end(), PMM_OK);
    EXPECT_EQ(FreePlace(1), 0);
    EXPECT_EQ(ooc_send0(&phone_, PMM_MM_FREE_PLACES), 0u);
    SmsMemoryStatusRecord rec{};
    SmsSelection sel{1, SMS_MASK_ANY, SMS_TYPE_ANY, 0};
    ooc_send2(&phone_, MM_GET_STATUS, ooc_ptr(&rec), ooc_ptr(&sel));
    EXPECT_EQ(rec.places, SMS_PHONE_CAPACITY);
    EXPECT_EQ(rec.used, SMS_PHONE_CAPACITY);
    EXPECT_EQ(rec.matching, SMS_PHONE_CAPACITY);
    EXPECT_EQ(rec.full, 1);
    ASSERT_EQ(Erase(150), MM_RESULT_DONE);
    // The same record is filled again: full has to be written back to 0, not merely set when the
    // memory is full.
    ooc_send2(&phone_, MM_GET_STATUS, ooc_ptr(&rec), ooc_ptr(&sel));
    EXPECT_EQ(rec.used, SMS_PHONE_CAPACITY - 1);
    EXPECT_EQ(rec.full, 0);
    EXPECT_EQ(FreePlace(1), 150);
}

TEST_F(SmsPhoneMemory, TheStatusRecordGivesTheFolder) {
    ASSERT_EQ(Write(1, 2, 1), MM_RESULT_DONE);
    ASSERT_EQ(Write(2, 2, 5), MM_RESULT_DONE);
    // Status records written beside the images: folder 9, and folder byte 1
    // with status 5.
    const std::pair<std::uint16_t, std::uint8_t> status_records[] = {{0, 9}, {1, 1}};
    for (const auto& r : status_records) {
        auto* block = static_cast<std::uint8_t*>(sms_buf_alloc(2));
        // Record 0 belongs to location 1 and gets status 1 with folder 9. Record 1 belongs to
        // location 2 and gets status 5 with folder 1.
        block[0] = r.first == 0 ? 1 : 5;
        block[1] = r.second;
        ASSERT_EQ(pmm_record_write(SMS_PMM_STATUS, r.first, block, 2), PMM_OK);
    }
    // The records were changed behind the memory's back, so the index has to be rebuilt before the
    // searches can see them.
    Construct();
    // The message was written into folder 2, but the folder in the status record wins over it.
    EXPECT_EQ(Find({1, SMS_MASK_ANY, SMS_TYPE_ANY, 9}), (std::vector<std::uint16_t>{1}));
    EXPECT_EQ(Find({1, SMS_MASK_ANY, SMS_TYPE_ANY, 2}), (std::vector<std::uint16_t>{}));
    // Folder byte 1 does not count as a folder of its own here: status 5 is a sent message, which
    // places it in folder 3.
    EXPECT_EQ(Find({1, SMS_MASK_ANY, SMS_TYPE_ANY, 3}), (std::vector<std::uint16_t>{2}));
    SmsMessageHeader h{};
    h.location = 1;
    ooc_send1(&phone_, MM_READ_HEADER, ooc_ptr(&h));
    EXPECT_EQ(h.folder, 9);
    // A status without a folder keeps the stored one.
    EXPECT_EQ(ooc_send(&phone_, MM_SET_STATUS, 1, SMS_STATUS_UNREAD, 0), PMM_OK);
    std::uint8_t status = 0, folder = 0;
    EXPECT_EQ(ooc_send(&phone_, PMM_MM_READ_STATUS, 1, ooc_ptr(&status), ooc_ptr(&folder)), PMM_OK);
    EXPECT_EQ(status, SMS_STATUS_UNREAD);
    EXPECT_EQ(folder, 9);
    // ... and so do the searches.
    EXPECT_EQ(Find({1, SMS_MASK_ANY, SMS_TYPE_ANY, 9}), (std::vector<std::uint16_t>{1}));
}

TEST_F(SmsPhoneMemory, AcceptanceOfFolders) {
    const struct {
        std::uint8_t id, folder;
        // Folder 7 is refused because nobody has made it yet, and 5 is refused as well. Folder 4
        // is accepted even with status 7, unlike in the abstract memory. Id 1 is refused; 0 and 2
        // pass.
        OocWord want;
    } before[] = {{1, 2, 0}, {0, 5, 0}, {0, 7, 0}, {2, 3, 1}, {0, 4, 1}, {0, 255, 1}, {0, 0, 1}};
    for (const auto& c : before)
        EXPECT_EQ(ooc_send(&phone_, MM_ACCEPTS, c.id, c.folder, 7), c.want) << int(c.id) << "/" << int(c.folder);
    SmsMemFolderSb rec{};
    for (int i = 0; i < 2; ++i) {
        // Folder 0 asks for a new folder, and the number given is written back into the record.
        // Without this reset the second pass would address folder 6 again instead of making folder
        // 7.
        rec.folder = 0;
        EXPECT_EQ(ooc_send1(&phone_, MM_WRITE_FOLDER, ooc_ptr(&rec)), 0u);
        EXPECT_EQ(rec.folder, 6 + i);
    }
    EXPECT_EQ(ooc_send(&phone_, MM_ACCEPTS, 0, 7, 0), 1u);
    EXPECT_EQ(ooc_send(&phone_, MM_ACCEPTS, 0, 8, 0), 0u);
}

TEST_F(SmsPhoneMemory, FoldersAreMadeRenamedListedAndErased) {
    const auto name = [](const std::u16string& s) {
        SmsMemFolderSb rec{};
        // Two bytes are copied for each character. The record starts zeroed, so a name shorter
        // than the field is terminated.
        std::memcpy(rec.name, s.data(), std::min(s.size(), SMS_MEM_NAME_CHARS) * 2);
        return rec;
    };
    SmsMemFolderSb work = name(u"Work");
    ASSERT_EQ(ooc_send1(&phone_, MM_WRITE_FOLDER, ooc_ptr(&work)), 0u);
    ASSERT_EQ(work.folder, 6);
    SmsMemFolderSb home = name(u"Home");
    ASSERT_EQ(ooc_send1(&phone_, MM_WRITE_FOLDER, ooc_ptr(&home)), 0u);
    ASSERT_EQ(home.folder, 7);
    SmsMemFolderSb renamed = name(u"Family");
    // A folder number other than 0 makes the same call a renaming: no new folder appears, and the
    // next one made gets 8.
    renamed.folder = 7;
    ASSERT_EQ(ooc_send1(&phone_, MM_WRITE_FOLDER, ooc_ptr(&renamed)), 0u);
    // A name of 41 characters with no terminator is kept to 40.
    SmsMemFolderSb longer{};
    for (std::size_t i = 0; i < sizeof longer.name / 2; ++i) reinterpret_cast<ucs2_char*>(longer.name)[i] = 'L';
    ASSERT_EQ(ooc_send1(&phone_, MM_WRITE_FOLDER, ooc_ptr(&longer)), 0u);
    ASSERT_EQ(longer.folder, 8);

    // The fixed folders 2, 3 and 4 come first, then the made ones 6, 7 and 8 by number. Folder 5
    // is not listed.
    const auto folders = Folders();
    ASSERT_EQ(folders.size(), 6u);
    EXPECT_EQ(folders[0], (std::pair<int, std::u16string>{2, texts_[0x0460]}));
    EXPECT_EQ(folders[1], (std::pair<int, std::u16string>{3, texts_[0x0462]}));
    EXPECT_EQ(folders[2], (std::pair<int, std::u16string>{4, texts_[0x045C]}));
    EXPECT_EQ(folders[3], (std::pair<int, std::u16string>{6, u"Work"}));
    EXPECT_EQ(folders[4], (std::pair<int, std::u16string>{7, u"Family"}));
    EXPECT_EQ(folders[5].second, std::u16string(SMS_MEM_NAME_CHARS, u'L'));

    // Without the normal phone state the fixed folders have no names.
    sms_memory_state()->phone_state = 0;
    EXPECT_EQ(Folders()[2], (std::pair<int, std::u16string>{4, u""}));

    ASSERT_EQ(Write(3, 6, 1), MM_RESULT_DONE);
    EXPECT_EQ(ooc_send1(&phone_, MM_ERASE_FOLDER, 5), SMS_MEM_FOLDER_MISSING);
    EXPECT_EQ(ooc_send1(&phone_, MM_ERASE_FOLDER, 6), SMS_MEM_FOLDER_NOT_EMPTY);
    EXPECT_EQ(ooc_send1(&phone_, MM_ERASE_FOLDER, 7), 0u);
    EXPECT_EQ(ooc_send(&phone_, MM_ACCEPTS, 0, 7, 0), 0u);
    // A made folder that is gone is answered as a bad location, while the fixed folder 5 above is
    // answered as missing.
    EXPECT_EQ(ooc_send1(&phone_, MM_ERASE_FOLDER, 7), MM_RESULT_BAD_LOCATION);

    // Moving the message out of folder 6 and into folder 8.
    EXPECT_EQ(ooc_send2(&phone_, MM_MOVE, 3, 8), 0u);
    EXPECT_EQ(Find({1, SMS_MASK_ANY, SMS_TYPE_ANY, 8}), (std::vector<std::uint16_t>{3}));
    EXPECT_EQ(ooc_send2(&phone_, MM_MOVE, 3, 5), SMS_MEM_FOLDER_UNSUPPORTED);
    EXPECT_EQ(ooc_send2(&phone_, MM_MOVE, 4, 6), SMS_MEM_FOLDER_UNSUPPORTED);  // no message there
    // The move emptied folder 6, which was refused above as not empty, so it can now be erased.
    EXPECT_EQ(ooc_send1(&phone_, MM_ERASE_FOLDER, 6), 0u);
}

TEST_F(SmsPhoneMemory, NamesAndDisplayTexts) {
    const std::string text = "A text of more than forty characters, to be cut";
    ASSERT_EQ(Write(2, 2, 1, text), MM_RESULT_DONE);
    ASSERT_EQ(Write(3), MM_RESULT_DONE);
    const std::u16string wide(text.begin(), text.end());
    // One character more than the longest name, for the terminator.
    ucs2_char out[SMS_FOLDER_NAME_CHARS + 1];
    // The return value tells where the text comes from: a given name, the beginning of the
    // message, or nothing.
    EXPECT_EQ(ooc_send2(&phone_, MM_GET_NAME, 2, ooc_ptr(out)), SMS_HEADER_TEXT_BEGIN);
    EXPECT_EQ(sms_test::Of(out), wide.substr(0, SMS_FOLDER_NAME_CHARS));
    EXPECT_EQ(ooc_send2(&phone_, MM_SET_NAME, 3, ooc_ptr(sms_test::U(u"Name"))), 0u);
    EXPECT_EQ(ooc_send2(&phone_, MM_GET_NAME, 3, ooc_ptr(out)), SMS_HEADER_TEXT_NAME);
    EXPECT_EQ(sms_test::Of(out), u"Name");
    // An empty name removes the given one, and the display text falls back to the message itself.
    EXPECT_EQ(ooc_send2(&phone_, MM_SET_NAME, 3, ooc_ptr(sms_test::U(u""))), 0u);
    EXPECT_EQ(ooc_send2(&phone_, MM_GET_NAME, 3, ooc_ptr(out)), SMS_HEADER_TEXT_BEGIN);
    EXPECT_EQ(sms_test::Of(out), u"hello");
    // No message, and no SIM text, at the place: refused.
    EXPECT_EQ(ooc_send2(&phone_, MM_SET_NAME, 9, ooc_ptr(sms_test::U(u"Name"))), MM_RESULT_BAD_LOCATION);
    EXPECT_EQ(ooc_send2(&phone_, MM_GET_NAME, 9, ooc_ptr(out)), SMS_HEADER_TEXT_NONE);
    // The buffer still held "hello" from the call before, so this shows that it is emptied even
    // when there is no text.
    EXPECT_EQ(out[0], 0);
    // Erasing the message takes its name.
    EXPECT_EQ(ooc_send2(&phone_, MM_SET_NAME, 3, ooc_ptr(sms_test::U(u"Name"))), 0u);
    ASSERT_EQ(Erase(3), MM_RESULT_DONE);
    std::uint32_t size = 0;
    // Location 3 has its name in record 2. A name left behind would turn up on the next message
    // stored there.
    EXPECT_NE(pmm_record_size_get(SMS_PMM_NAMES, 2, &size), PMM_OK);
    EXPECT_EQ(ooc_send1(&phone_, MM_ACCEPTS_NAMED, 1), 1u);
}

TEST_F(SmsPhoneMemory, OldestReadMessageWithTheLowestLocationOnEqualTimes) {
    // Minutes in swapped semi-octets: 0x10 is minute 1, 0x03 minute 30.
    ASSERT_EQ(Write(1, 2, SMS_STATUS_UNREAD, "u", 0x10), MM_RESULT_DONE);  // oldest, but unread
    // 0x20 is minute 2, older than the winner, but the search is limited to folder 2.
    ASSERT_EQ(Write(2, 6, SMS_STATUS_READ, "f", 0x20), MM_RESULT_DONE);    // another folder
    // Location 5 is written before 4 with the same minute 30, so the expected 4 comes from the
    // lower location and not from the order of writing.
    ASSERT_EQ(Write(5, 2, SMS_STATUS_READ, "a", 0x03), MM_RESULT_DONE);
    ASSERT_EQ(Write(4, 2, SMS_STATUS_READ, "b", 0x03), MM_RESULT_DONE);
    ASSERT_EQ(Write(6, 2, SMS_STATUS_READ, "c", 0x04), MM_RESULT_DONE);
    std::uint32_t time = 0;
    std::uint16_t location = 0;
    EXPECT_EQ(ooc_send(&phone_, MM_FIND_OLDEST, ooc_ptr(&time), ooc_ptr(&location), 2), 1u);
    EXPECT_EQ(location, 4);
    // Nothing in the outbox.
    time = 0;
    location = 0;
    EXPECT_EQ(ooc_send(&phone_, MM_FIND_OLDEST, ooc_ptr(&time), ooc_ptr(&location), 3), 0u);
}

TEST_F(SmsPhoneMemory, AnIncompleteConcatenatedMessageIsNotReplaced) {
    const auto write_part = [&](std::uint16_t location, std::uint8_t sequence, std::uint8_t minute) {
        StoredMessage* sm = Stored(DeliverTpdu("part", minute, 9, 2, sequence), location, 2, SMS_STATUS_READ);
        Op op(ooc_ptr(sm));
        ooc_send1(&phone_, MM_WRITE, op.handler());
        ooc_send0(sm, OOC_DELETE);
        return op.h.result;
    };
    // Minutes in swapped semi-octets: 0x10 is minute 1, 0x02 minute 20.
    ASSERT_EQ(write_part(1, 1, 0x10), MM_RESULT_DONE);  // part 1 of 2, alone
    // Minute 20 is younger than the lone part's minute 1, so this message can win only if the
    // incomplete one is passed over.
    ASSERT_EQ(Write(2, 2, SMS_STATUS_READ, "single", 0x02), MM_RESULT_DONE);
    std::uint32_t time = 0;
    std::uint16_t location = 0;
    ooc_send(&phone_, MM_FIND_OLDEST, ooc_ptr(&time), ooc_ptr(&location), 2);
    EXPECT_EQ(location, 2);
    // The second part has the same reference 9 and brings the count to 2 of 2. Part 1 at minute 1
    // may now be chosen and is older than part 2 at minute 2.
    ASSERT_EQ(write_part(3, 2, 0x20), MM_RESULT_DONE);  // now complete
    time = 0;
    ooc_send(&phone_, MM_FIND_OLDEST, ooc_ptr(&time), ooc_ptr(&location), 2);
    EXPECT_EQ(location, 1);
}

TEST_F(SmsPhoneMemory, StoredRecordsThatDoNotFitAreDropped) {
    ASSERT_EQ(Write(1), MM_RESULT_DONE);
    ASSERT_EQ(Write(2), MM_RESULT_DONE);
    // Record 0 cut short of its message record, record 1 only a head of 4
    // bytes; both edited in the store.
    std::uint32_t size = 0;
    ASSERT_EQ(pmm_record_size_get(SMS_PMM_MESSAGES, 0, &size), PMM_OK);
    // A single byte less than the stored size is enough for the record not to fit.
    auto* cut = static_cast<std::uint8_t*>(sms_buf_alloc(size - 1));
    ASSERT_EQ(pmm_record_read(SMS_PMM_MESSAGES, 0, 0, static_cast<std::int32_t>(size - 1), cut), PMM_OK);
    ASSERT_EQ(pmm_record_write(SMS_PMM_MESSAGES, 0, cut, static_cast<std::int32_t>(size - 1)), PMM_OK);
    auto* head = static_cast<std::uint8_t*>(sms_buf_alloc(4));
    ASSERT_EQ(pmm_record_write(SMS_PMM_MESSAGES, 1, head, 4), PMM_OK);
    Construct();
    for (std::uint16_t l : {1, 2}) {
        SmsMessageHeader h{};
        h.location = l;
        ooc_send1(&phone_, MM_READ_HEADER, ooc_ptr(&h));
        // The place is marked as unreadable and not as free, so its header differs from that of an
        // empty place.
        EXPECT_EQ(h.status, SMS_STATUS_UNREADABLE) << l;
        Op op(l);
        ooc_send1(&phone_, MM_READ, op.handler());
        // Either form will do, no stored message or one without its contents, as long as no partly
        // filled message reaches the reader.
        EXPECT_TRUE(op.h.message == nullptr || op.h.message->message == nullptr) << l;
    }
    // Even the mask that takes messages of any status does not find the unreadable places.
    EXPECT_EQ(Find({1, SMS_MASK_ANY, SMS_TYPE_ANY, 0}), (std::vector<std::uint16_t>{}));
}

}  // namespace

}  // namespace sms_phone_memory_test
