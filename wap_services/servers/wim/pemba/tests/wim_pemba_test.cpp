// The WIM service layer on phone memory: the block limit, copies and
// compares, the sorted lists, the record freers (ASan sees every buffer) and
// the clock.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kavo_rtc.h"
#include "os_mem.h"
#include "time_lib.h"
#include "time_srv.h"
#include "wim_pemba.h"

namespace {

// Adds up the blocks in use over all block sets and the heap allocations, and the fixture compares
// that total before and after every test. A test therefore has to release all phone memory it
// takes, including what the helpers for buffers and list nodes return. The list and freer tests
// rest on this: they build records from such blocks, hand them to the function under test and let
// the final count show whether a buffer was missed. The clock test also changes global time state,
// which it has to put back itself.
std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

// Holds the block count from before the test body. Since the check sits in TearDown, it also runs
// when a test stops early at a failed ASSERT, and then may report the blocks that test had not yet
// released.
class WimPemba : public ::testing::Test {
protected:
    void SetUp() override { blocks_ = LiveBlocks(); }
    void TearDown() override { EXPECT_EQ(LiveBlocks(), blocks_) << "phone blocks left behind"; }

    // Copies the list into a phone block that the caller owns. An empty list would give null, as
    // wim_pemba_memdup does for size 0.
    static std::uint8_t* Bytes(std::initializer_list<std::uint8_t> bytes) {
        std::vector<std::uint8_t> v(bytes);
        return static_cast<std::uint8_t*>(wim_pemba_memdup(v.data(), static_cast<std::uint32_t>(v.size())));
    }
    // The zeroed block leaves next null, so a new node is already a complete list of one. With
    // owned false the label and reference stay null too, which is the null-field case of the
    // freers.
    static WimListNode* Node(std::uint8_t key, bool owned = true) {
        auto* n = static_cast<WimListNode*>(wim_pemba_calloc(sizeof(WimListNode)));
        n->key = key;
        if (owned) {
            n->labelLength = 3;
            n->label = Bytes({'a', 'b', 'c'});
            n->reference = static_cast<std::uint8_t*>(wim_pemba_calloc(WIM_REFERENCE_SIZE));
        }
        return n;
    }
    // Flattens a list to its keys so that order and length are compared in one step; a null list
    // gives an empty vector.
    static std::vector<int> Keys(const WimListNode* list) {
        std::vector<int> keys;
        for (; list; list = list->next) keys.push_back(list->key);
        return keys;
    }

private:
    std::uint32_t blocks_ = 0;
};

TEST_F(WimPemba, BlocksUpToTheLimit) {
    // The limit itself is still granted and one byte more is refused. Size 0 counts as a valid
    // request and gives a real block, not null.
    struct Case {
        std::uint32_t size;
        bool block;
    } const cases[] = {{0, true}, {1, true}, {WIM_PEMBA_MAX_BLOCK, true}, {WIM_PEMBA_MAX_BLOCK + 1, false}};
    for (const Case& c : cases) {
        void* block = wim_pemba_malloc(c.size);
        EXPECT_EQ(block != nullptr, c.block) << c.size;
        // For the refused size the holder is already null here, so the call has to accept that as
        // well as a real block.
        wim_pemba_free_clear(&block);
        EXPECT_EQ(block, nullptr);
        auto* zeroed = static_cast<std::uint8_t*>(wim_pemba_calloc(c.size));
        EXPECT_EQ(zeroed != nullptr, c.block) << c.size;
        // The check on zeroed skips the loop for the refused size, where there is no block to look
        // at.
        for (std::uint32_t i = 0; zeroed && i < c.size; ++i) ASSERT_EQ(zeroed[i], 0) << c.size << " at " << i;
        wim_pemba_free(zeroed);
    }
    // Three kinds of nothing to free: a null block, a null holder and a holder that contains null.
    wim_pemba_free(nullptr);
    wim_pemba_free_clear(nullptr);
    void* none = nullptr;
    wim_pemba_free_clear(&none);
}

TEST_F(WimPemba, CopiesAndCompares) {
    const std::uint8_t data[] = {1, 2, 3, 4};
    // A missing source and a size of 0 both give null, unlike wim_pemba_malloc, where size 0 gives
    // a block.
    EXPECT_EQ(wim_pemba_memdup(nullptr, 4), nullptr);
    EXPECT_EQ(wim_pemba_memdup(data, 0), nullptr);
    auto* copy = static_cast<std::uint8_t*>(wim_pemba_memdup(data, 4));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy, data, 4), 0);

    // memcpy copies only with both pointers and a size.
    std::uint8_t target[4] = {9, 9, 9, 9};
    wim_pemba_memcpy(target, nullptr, 4);
    wim_pemba_memcpy(nullptr, data, 4);
    wim_pemba_memcpy(target, data, 0);
    // Still 9 after the three calls above, as each lacks a pointer or a size.
    EXPECT_EQ(target[0], 9);
    // Two bytes are copied, so the third keeps its 9 and shows that the copy stopped at the size.
    wim_pemba_memcpy(target, data, 2);
    EXPECT_EQ((std::vector<int>{target[0], target[1], target[2]}), (std::vector<int>{1, 2, 9}));

    // Differs from data in the last byte alone: equal over 3 bytes, different over 4.
    const std::uint8_t other[] = {1, 2, 3, 5};
    // Lengths have to match before bytes count, so 4 against 3 is unequal although the first three
    // bytes agree. Two real pointers with length 0 are equal, but a null pointer makes the result
    // unequal, even null against null.
    struct Case {
        const void* first;
        std::uint32_t firstLength;
        const void* second;
        std::uint32_t secondLength;
        bool equal;
    } const cases[] = {
        {data, 4, copy, 4, true},     {data, 3, other, 3, true},   {data, 4, other, 4, false},
        {data, 4, other, 3, false},   {data, 0, other, 0, true},   {nullptr, 0, other, 0, false},
        {data, 0, nullptr, 0, false}, {nullptr, 0, nullptr, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wim_pemba_memcmp(c.first, c.firstLength, c.second, c.secondLength) == 0, c.equal)
            << c.firstLength << "/" << c.secondLength;
    // Has to follow the comparisons, because the case table holds the pointer to this copy.
    wim_pemba_wipe_free(copy, 4);
    wim_pemba_wipe_free(nullptr, 4);
}

TEST_F(WimPemba, NamesEqualByTypeLengthAndBytes) {
    // {length, type, bytes}, 22 bytes as a reference is.
    auto name = [](std::uint8_t length, std::uint8_t type, std::uint8_t fill, std::uint8_t last = 0) {
        std::vector<std::uint8_t> n(WIM_REFERENCE_SIZE, 0);
        n[0] = length;
        n[1] = type;
        // Stops at 20 bytes, so the last index written is 21 and a length such as 200 stays inside
        // the 22-byte buffer.
        for (int i = 0; i < length && i < 20; ++i) n[2 + i] = fill;
        // The last byte counted sits at index 1 + length: length 3 puts it at 4, length 20 at 21.
        // For a length above 20 there is no such place and the step is skipped.
        if (length && length <= 20) n[1 + length] = last ? last : fill;
        return n;
    };
    const auto a = name(3, 1, 7), same = name(3, 1, 7), lastDiffers = name(3, 1, 7, 8);
    const auto otherType = name(3, 6, 7), longer = name(4, 1, 7), empty = name(0, 1, 0), emptyToo = name(0, 1, 5);
    // Bytes past the length do not count; 20 is all a reference holds.
    auto tail = a;
    // Length 3 covers the indexes 2 to 4, so a change at 10 must not affect the result.
    tail[10] = 0x55;
    // The two full names differ at index 21, the end of the reference, which catches a compare
    // that stops one byte short. A length of 200 has to be held to 20, or the compare would read
    // beyond the buffer.
    const auto full = name(20, 6, 3), fullLast = name(20, 6, 3, 4), over = name(200, 6, 3);
    struct Case {
        const std::vector<std::uint8_t>* first;
        const std::vector<std::uint8_t>* second;
        bool equal;
        const char* what;
    } const cases[] = {
        {&a, &same, true, "the same"},          {&a, &lastDiffers, false, "last byte"},
        {&a, &otherType, false, "type"},        {&a, &longer, false, "length"},
        {&empty, &emptyToo, true, "length 0"},  {&a, &tail, true, "past the length"},
        {&full, &fullLast, false, "byte 20"},   {&over, &over, true, "a length above 20"},
    };
    for (const Case& c : cases) EXPECT_EQ(wim_pemba_name_equal(c.first->data(), c.second->data()), c.equal) << c.what;
    // A null name equals nothing, not even another null.
    EXPECT_FALSE(wim_pemba_name_equal(nullptr, a.data()));
    EXPECT_FALSE(wim_pemba_name_equal(a.data(), nullptr));
    EXPECT_FALSE(wim_pemba_name_equal(nullptr, nullptr));
}

TEST_F(WimPemba, SortedInsertPopAndMerge) {
    struct Case {
        std::vector<int> inserted;
        std::vector<int> sorted;
    } const cases[] = {
        {{}, {}},
        {{5}, {5}},
        {{3, 1, 2}, {1, 2, 3}},
        {{2, 2, 1}, {1, 2, 2}},
        {{0, 255, 7}, {0, 7, 255}},
    };
    // The nodes go in one at a time in the order given, so {3, 1, 2} covers an insert at the head
    // and one in the middle. Keys 0 and 255 are the ends of the one-byte range.
    for (const Case& c : cases) {
        WimListNode* list = nullptr;
        std::vector<WimListNode*> nodes;
        for (int key : c.inserted) {
            nodes.push_back(Node(static_cast<std::uint8_t>(key)));
            wim_pemba_list_insert_sorted(&list, nodes.back());
        }
        EXPECT_EQ(Keys(list), c.sorted);
        wim_pemba_free_node_list(list);
    }
    // An equal key goes before the node it equals.
    WimListNode* list = nullptr;
    // Equal keys cannot be told apart by Keys, so the two nodes are compared by address.
    WimListNode* first = Node(4);
    WimListNode* second = Node(4);
    wim_pemba_list_insert_sorted(&list, first);
    wim_pemba_list_insert_sorted(&list, second);
    EXPECT_EQ(list, second);
    EXPECT_EQ(list->next, first);

    // Pop takes the first node and leaves it unlinked.
    WimListNode* popped = wim_pemba_list_pop(&list);
    EXPECT_EQ(popped, second);
    EXPECT_EQ(popped->next, nullptr);
    EXPECT_EQ(list, first);
    // The popped node is freed while first stays in the list for the merge below. The null link
    // keeps a freer that follows next from reaching it.
    wim_pemba_free_pair_list(popped);
    EXPECT_EQ(wim_pemba_list_pop(nullptr), nullptr);
    WimListNode* empty = nullptr;
    EXPECT_EQ(wim_pemba_list_pop(&empty), nullptr);

    // Merge: into an empty target the source list as it is, order kept even
    // unsorted; else each node by sorted insert.
    WimListNode* target = nullptr;
    // Deliberately descending, 9 before 1: a merge that sorted here would give {1, 9}.
    WimListNode* source = Node(9);
    source->next = Node(1);
    // The merge sets source to null, so the head is kept here to show that the same node was moved
    // and not copied.
    WimListNode* const sourceHead = source;
    wim_pemba_list_merge(&target, &source);
    EXPECT_EQ(target, sourceHead);
    EXPECT_EQ(Keys(target), (std::vector<int>{9, 1}));
    EXPECT_EQ(source, nullptr);

    // The list still holds the 4 from above. Inserting 5, 0 and 10 one by one covers a place after
    // it, the head and the end.
    WimListNode* more = Node(5);
    more->next = Node(0);
    more->next->next = Node(10);
    wim_pemba_list_merge(&list, &more);
    EXPECT_EQ(Keys(list), (std::vector<int>{0, 4, 5, 10}));
    EXPECT_EQ(more, nullptr);
    wim_pemba_list_merge(&list, &more);  // an empty source changes nothing
    EXPECT_EQ(Keys(list), (std::vector<int>{0, 4, 5, 10}));
    // After the merges these two lists own all nodes left, so freeing both brings the block count
    // back.
    wim_pemba_free_store_list(list);
    wim_pemba_free_node_list(target);
    wim_pemba_free_node_list(nullptr);
}

// Every freer with each record full and with its fields null: the fixture
// counts the phone blocks, ASan the host's.
TEST_F(WimPemba, FreersTakeEveryBufferAndNullFields) {
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full" : "null fields");
        // Gives a separate block at every call, so a buffer freed twice or left out is noticed. In
        // the null pass it returns null for the same field.
        auto buffer = [full](std::uint8_t byte) { return full ? Bytes({byte, byte}) : nullptr; };

        WimListNode* nodes = Node(1, full);
        nodes->next = Node(2, full);
        wim_pemba_free_node_list(nodes);

        auto* pins = static_cast<WimPinListRecord*>(wim_pemba_calloc(sizeof(WimPinListRecord)));
        pins->label = buffer(1);
        pins->pins = Node(3, full);
        wim_pemba_free_pin_list_record(pins);

        // Built by putting each node in front of the last, so the list has two nodes in both
        // passes and the freer has to follow next even when the fields are null.
        WimWimListNode* wims = nullptr;
        for (std::uint8_t i = 0; i < 2; ++i) {
            auto* wim = static_cast<WimWimListNode*>(wim_pemba_calloc(sizeof(WimWimListNode)));
            wim->label = buffer(i);
            wim->reference = buffer(i);
            wim->next = wims;
            wims = wim;
        }
        wim_pemba_free_wim_list(wims);

        auto* details = static_cast<WimDetailsRecord*>(wim_pemba_calloc(sizeof(WimDetailsRecord)));
        details->buffer = buffer(1);
        // The length stays 2 in the null pass, so the freer meets a null pointer beside a length
        // that is not zero.
        for (WimData& text : details->text) text = {2, buffer(2)};
        wim_pemba_free_details_record(details);

        auto* pin = static_cast<WimPinStatusRecord*>(wim_pemba_calloc(sizeof(WimPinStatusRecord)));
        pin->buffer = buffer(1);
        pin->label = buffer(2);
        pin->item = buffer(3);
        wim_pemba_free_pin_status_record(pin);

        auto* filter = static_cast<WimCertFilter*>(wim_pemba_calloc(sizeof(WimCertFilter)));
        filter->reference = buffer(1);
        filter->keyId = buffer(2);
        wim_pemba_free_filter_record(filter);

        auto* cert = static_cast<WimiCertInfo*>(wim_pemba_calloc(sizeof(WimiCertInfo)));
        cert->subject = buffer(1);
        cert->issuer = buffer(2);
        cert->serial = buffer(3);
        cert->authorityKeyId = buffer(4);
        cert->publicKeyHash = buffer(5);
        // The loop variable is a reference to the slot itself; a plain copy would leave the slots
        // null and the blocks without an owner.
        for (void*& further : cert->further) further = buffer(6);
        wim_pemba_free_record(cert);

        auto* save = static_cast<WimCertSaveRecord*>(wim_pemba_calloc(sizeof(WimCertSaveRecord)));
        // Goes through the addresses of the seven pointer fields, giving each a block of its own.
        for (std::uint8_t** field : {&save->keyHash, &save->data, &save->label, &save->reference, &save->keyIdHash,
                                     &save->subjectHash, &save->issuerHash})
            *field = buffer(7);
        // Takes the address of the holder, unlike the freers above, and sets it to null after
        // freeing the record.
        wim_pemba_free_save_record(&save);
        EXPECT_EQ(save, nullptr);

        auto* read = static_cast<WimCertReadRecord*>(wim_pemba_calloc(sizeof(WimCertReadRecord)));
        read->issuerHash = buffer(1);
        read->subjectHash = buffer(2);
        read->label = buffer(3);
        read->data = buffer(4);
        wim_pemba_free_read_record(&read);
        EXPECT_EQ(read, nullptr);

        auto* sign = static_cast<WimSignRecord*>(wim_pemba_calloc(sizeof(WimSignRecord)));
        sign->keyReference = buffer(1);
        // The first byte is the count of the four digits that follow, so a freer that reads a
        // length from it stays inside the five-byte block.
        sign->pin = full ? Bytes({4, '1', '2', '3', '4'}) : nullptr;
        sign->content = buffer(3);
        wim_pemba_free_sub_record(&sign);
        EXPECT_EQ(sign, nullptr);

        // One node in the null pass and two in the full one, so both the end of a chain and a step
        // along it are covered.
        WimChainNode* chain = static_cast<WimChainNode*>(wim_pemba_calloc(sizeof(WimChainNode)));
        if (full) chain->next = static_cast<WimChainNode*>(wim_pemba_calloc(sizeof(WimChainNode)));
        wim_pemba_free_chain(&chain);
        EXPECT_EQ(chain, nullptr);

        // Lives on the stack, so the freer may release its buffers but not the record. The cleared
        // pointers and lengths can therefore be checked afterwards.
        WimiPublicKey key{};
        key.keyType = WIMI_KEY_RSA;
        key.signature = buffer(1);
        key.modulus = buffer(2);
        key.exponent = buffer(3);
        key.signatureLength = key.modulusLength = key.exponentLength = 2;
        wim_pemba_free_typed_record(&key);
        EXPECT_EQ(key.signature, nullptr);
        EXPECT_EQ(key.modulus, nullptr);
        EXPECT_EQ(key.exponent, nullptr);
        EXPECT_EQ(key.modulusLength + key.exponentLength + key.signatureLength, 0);
    }
    // A key of another type keeps its modulus and exponent.
    WimiPublicKey other{};
    // For a key that is not WIMI_KEY_RSA the signature alone is released. The modulus stays with
    // the caller, and the test has to free it or the block count would be off by one.
    other.keyType = 1;
    other.signature = Bytes({1});
    other.modulus = Bytes({2});
    wim_pemba_free_typed_record(&other);
    EXPECT_EQ(other.signature, nullptr);
    EXPECT_NE(other.modulus, nullptr);
    wim_pemba_free(other.modulus);

    // Null records and empty holders.
    wim_pemba_free_details_record(nullptr);
    wim_pemba_free_pin_list_record(nullptr);
    wim_pemba_free_wim_list(nullptr);
    wim_pemba_free_pin_status_record(nullptr);
    wim_pemba_free_filter_record(nullptr);
    wim_pemba_free_record(nullptr);
    wim_pemba_free_typed_record(nullptr);
    // The freers that take a holder are called both with a holder of null and with no holder at
    // all.
    WimCertSaveRecord* noSave = nullptr;
    wim_pemba_free_save_record(&noSave);
    wim_pemba_free_save_record(nullptr);
    WimCertReadRecord* noRead = nullptr;
    wim_pemba_free_read_record(&noRead);
    wim_pemba_free_read_record(nullptr);
    WimSignRecord* noSign = nullptr;
    wim_pemba_free_sub_record(&noSign);
    wim_pemba_free_sub_record(nullptr);
    WimChainNode* noChain = nullptr;
    wim_pemba_free_chain(&noChain);
    wim_pemba_free_chain(nullptr);
}

TEST_F(WimPemba, DatesAsSignedSecondsSince1970) {
    // Seconds are 64-bit and signed because the cases leave 32 bits on both sides: one second
    // before 1970 is -1, 2038-01-19 03:14:08 is 2 to the 31st and 2106-02-07 06:28:16 is 2 to the
    // 32nd. The 2000 case falls on a leap day: 951782400 for midnight plus 45015 for 12:30:15
    // gives 951827415. The 2060 case starts the day after one.
    struct Case {
        std::uint16_t year;
        std::uint8_t month, day, hour, minute, second;
        std::int64_t seconds;
    } const cases[] = {
        {1970, 1, 1, 0, 0, 0, 0},
        {1969, 12, 31, 23, 59, 59, -1},
        {1950, 1, 1, 0, 0, 0, -631152000},
        {2002, 1, 1, 0, 0, 0, WIM_PEMBA_EPOCH_OFFSET},
        {2000, 2, 29, 12, 30, 15, 951827415},
        {2038, 1, 19, 3, 14, 8, 2147483648LL},
        {2049, 12, 31, 23, 59, 59, 2524607999LL},
        {2060, 3, 1, 0, 0, 0, 2845324800LL},
        {2106, 2, 7, 6, 28, 16, 4294967296LL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wim_pemba_time_to_secs(c.year, c.month, c.day, c.hour, c.minute, c.second), c.seconds)
            << c.year << "-" << int(c.month) << "-" << int(c.day);
}

// The phone clock is the time server's record with the simulated clock's
// counter; the test sets both and puts them back.
TEST_F(WimPemba, TheTimeNowIsThePhoneClockAfterTheOffset) {
    // Saved first, since the loop overwrites the simulated counter and the end of the test
    // restores this value.
    const std::int32_t counter = kavo_rtc_seconds_get();
    time_srv_rtc_present_set(true);
    // The result is WIM_PEMBA_EPOCH_OFFSET plus the date seconds, and plus the counter while the
    // time is not set: 86400 and 10 give 86410 after the offset. A counter of -1 adds nothing,
    // leaving the bare offset.
    struct Case {
        const char* what;
        std::uint8_t flags;
        std::uint32_t date;     // the clock record's date seconds
        std::int32_t counter;   // the simulated clock, read while the time is not set
        std::uint32_t now;
    } const cases[] = {
        {"unreadable clock: the offset alone", 0, 0, -1, WIM_PEMBA_EPOCH_OFFSET},
        {"set at 2002-01-01", TIME_FLAG_RTC_SET, 0, 0, WIM_PEMBA_EPOCH_OFFSET},
        {"set a day later", TIME_FLAG_RTC_SET, 86400, 0, WIM_PEMBA_EPOCH_OFFSET + 86400},
        {"counter not set, 10 s into the day", TIME_FLAG_ROLLOVER, 86400, 10, WIM_PEMBA_EPOCH_OFFSET + 86410},
    };
    for (const Case& c : cases) {
        time_srv_time_flags = c.flags;
        time_srv_clock_record.date = c.date;
        // Cleared for every case, so the expected value rests on the flags, date and counter of
        // the table.
        time_srv_work_seconds = 0;
        kavo_rtc_seconds_set(c.counter);
        std::uint32_t out = 0;
        EXPECT_EQ(wim_pemba_time_now(&out), c.now) << c.what;
        EXPECT_EQ(out, c.now) << c.what;
        // The out pointer is optional; without it the time still comes back as the return value.
        EXPECT_EQ(wim_pemba_time_now(nullptr), c.now) << c.what;
    }
    // These are globals that outlive the test. The counter gets its saved value back, and the time
    // server's state returns to absent and zero.
    kavo_rtc_seconds_set(counter);
    time_srv_rtc_present_set(false);
    time_srv_time_flags = 0;
    time_srv_clock_record = TimeClockRecord{};
    time_srv_work_seconds = 0;
}

}  // namespace
