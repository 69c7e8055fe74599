// The repeat-call list with its timers stepped by hand, the emergency number
// check, the stored emergency list in permanent memory and the parsing of its
// record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "call_repeat.h"
#include "pmm.h"
#include "pmm_test_folder.h"

namespace call_repeat_test {

namespace {

// Each byte becomes one 16-bit unit; going through unsigned char keeps a byte above 0x7F from
// being sign-extended to 0xFFxx.
std::u16string U(const char* s) {
    std::u16string out;
    for (; *s; ++s) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
    return out;
}
// Borrows the string's own buffer, so the result is valid only while that string lives. A
// temporary, as in P(U("0777")), lasts until the end of the full expression, which covers the call
// it is passed to.
const ucs2_char* P(const std::u16string& s) { return reinterpret_cast<const ucs2_char*>(s.c_str()); }

// Timers the test steps: handles 100 + user byte; every start is recorded.
struct FakeTimers {
    // Static because the timer operations are plain functions without a context of their own; the
    // records therefore outlive a test and SetUp has to empty them.
    static inline std::vector<std::pair<std::uint32_t, std::uint16_t>> starts;
    static inline std::vector<std::uint32_t> removed;
    static inline int created = 0;
    // The handle follows from the user byte alone, so k5s and k60s can be constants and a test can
    // fire a timer without asking the list for its handle.
    static std::uint32_t Create(std::uint8_t user, void*) {
        ++created;
        return 100u + user;
    }
    static int Start(std::uint32_t handle, std::uint16_t ticks) {
        starts.emplace_back(handle, ticks);
        return 0;
    }
    static int Remove(std::uint32_t handle) {
        removed.push_back(handle);
        return 0;
    }
    static constexpr CallRepeatTimerOps kOps = {Create, Start, Remove};
};
constexpr std::uint32_t k5s = 100 + CALL_REPEAT_TIMER_5S_USER;
constexpr std::uint32_t k60s = 100 + CALL_REPEAT_TIMER_60S_USER;

class RepeatListTest : public ::testing::Test {
protected:
    // Blocks and heap are set up before the list is, and the records are emptied before
    // call_repeat_list_init so that timers created from there on are counted for this test alone.
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        FakeTimers::starts.clear();
        FakeTimers::removed.clear();
        FakeTimers::created = 0;
        call_repeat_list_init(&list, this, &FakeTimers::kOps);
        call_repeat_list_clear(&list);
    }
    // Runs after the delete test too, so deleting a list that is already deleted has to be
    // harmless.
    void TearDown() override { call_repeat_list_delete(&list); }

    void Fail(const std::u16string& number, std::uint8_t cause) { call_repeat_failure(&list, P(number), cause); }
    const CallRepeatEntry* Entry(const std::u16string& number) { return call_repeat_find(&list, P(number)); }
    // 0 means the number may be dialled; otherwise the result is a restriction, either a wait
    // still running or a bar.
    std::uint16_t Check(const std::u16string& number) { return call_repeat_check(&list, P(number)); }
    // Lets every wait run out: 5-s and 60-s expiries until none is left.
    void RunDown() {
        // The flags are read afresh for each expiry because an expiry may restart its timer. A
        // wait of 36 takes three 60-s expiries (36, 24, 12, 0); the bound of 10 leaves room for
        // that and ends the loop if a flag never clears.
        for (int i = 0; i < 10 && (list.running_5s || list.running_60s); ++i) {
            if (list.running_5s) call_repeat_timer_expiry(&list, k5s);
            if (list.running_60s) call_repeat_timer_expiry(&list, k60s);
        }
    }

    CallRepeatList list;
    const std::u16string number = U("0123");
};

TEST_F(RepeatListTest, FirstFailureWaitsFiveSecondsThenTheNumberMayBeDialled) {
    EXPECT_EQ(Check(number), 0);
    Fail(number, 17);
    ASSERT_NE(Entry(number), nullptr);
    EXPECT_EQ(Entry(number)->wait, CALL_REPEAT_WAIT_5S);
    EXPECT_EQ(Entry(number)->attempts, 1);
    EXPECT_EQ(list.state, CALL_REPEAT_STATE_ENTRIES);
    EXPECT_EQ(Check(number), CALL_RESTRICT_REPEAT_WAIT);  // cause 0x71 at set-up
    EXPECT_EQ(Check(U("0124")), 0);
    ASSERT_EQ(FakeTimers::starts.size(), 1u);
    // 1000 ticks for five seconds, like the 12000 for sixty checked further down, come to 5 ms a
    // tick.
    EXPECT_EQ(FakeTimers::starts[0], (std::pair<std::uint32_t, std::uint16_t>{k5s, 1000}));

    // The result says whether the handle belonged to the list; a foreign handle must leave the
    // wait as it is, which the next check confirms.
    EXPECT_FALSE(call_repeat_timer_expiry(&list, 77));  // not one of the list's timers
    EXPECT_EQ(Check(number), CALL_RESTRICT_REPEAT_WAIT);
    EXPECT_TRUE(call_repeat_timer_expiry(&list, k5s));
    EXPECT_EQ(Check(number), 0);
    EXPECT_FALSE(list.running_5s);
}

// The wait after each failure of cause 17 and whether the number is then
// barred: 1 after the first, 12 after the second to fourth, 36 later; the
// tenth bars it.
TEST_F(RepeatListTest, WaitsGrowAndTheTenthCountedFailureBars) {
    struct Row {
        std::uint8_t wait, attempts;
        std::uint16_t check;
    };
    const Row rows[] = {
        {1, 1, 0x0400},  {12, 2, 0x0400}, {12, 3, 0x0400}, {12, 4, 0x0400}, {36, 5, 0x0400},
        {36, 6, 0x0400}, {36, 7, 0x0400}, {36, 8, 0x0400}, {36, 9, 0x0400}, {36, 10, 0x0002},
    };
    int failure = 0;
    // The rows build on each other: the list is not cleared between them, so the one entry carries
    // its count from row to row and their order matters.
    for (const Row& r : rows) {
        ++failure;
        Fail(number, 17);
        const CallRepeatEntry* e = Entry(number);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->wait, r.wait) << "failure " << failure;
        EXPECT_EQ(e->attempts, r.attempts) << "failure " << failure;
        // At the tenth failure the entry has a wait of 36 and a bar at once, and the check reports
        // the bar (0x0002), not the wait (0x0400).
        EXPECT_EQ(Check(number), r.check) << "failure " << failure;
        RunDown();
        // With the waits run out the first nine rounds give 0, while the tenth still gives 0x0002:
        // expiries end a wait but do not lift a bar.
        EXPECT_EQ(Check(number), failure < 10 ? 0 : 0x0002) << "failure " << failure;
    }
    EXPECT_EQ(Entry(number)->barred, 1);
    call_repeat_list_clear(&list);
    EXPECT_EQ(Check(number), 0);
    EXPECT_EQ(list.state, CALL_REPEAT_STATE_EMPTY);
}

// The cause groups: a cause that says the number cannot be reached leaves one
// more dial (its failure bars); a counted cause adds one; others only wait.
TEST_F(RepeatListTest, CauseGroupsCountOrBar) {
    struct Row {
        // The count expected after a single failure. A value of 10 does not bar by itself, since
        // barred is still 0 then; it makes the next failure bar.
        std::uint8_t cause, attempts_after_one;
    };
    const Row rows[] = {{1, 10},  {3, 10},  {22, 10}, {28, 10}, {38, 10}, {17, 1}, {18, 1}, {19, 1},
                        {27, 1},  {34, 1},  {41, 1},  {42, 1},  {44, 1},  {47, 1}, {16, 0}, {31, 0},
                        {21, 0},  {0, 0},   {255, 0}};
    for (const Row& r : rows) {
        // Every cause uses the same number, so without clearing, the count left by the cause
        // before would add to this one.
        call_repeat_list_clear(&list);
        Fail(number, r.cause);
        const CallRepeatEntry* e = Entry(number);
        // The cast makes gtest print the cause as a number; a uint8_t would come out as a
        // character.
        ASSERT_NE(e, nullptr) << int(r.cause);
        EXPECT_EQ(e->attempts, r.attempts_after_one) << int(r.cause);
        EXPECT_EQ(e->barred, 0) << int(r.cause);
        EXPECT_EQ(e->wait, 1) << int(r.cause);
        EXPECT_EQ(Check(number), CALL_RESTRICT_REPEAT_WAIT) << int(r.cause);
        RunDown();
        EXPECT_EQ(Check(number), 0) << int(r.cause) << ": one more dial after the wait";
        // Cause 16 is itself in the group that adds nothing (row {16, 0}), so a bar seen here
        // comes from the count the first failure left. After cause 1 the count is 10 and the
        // number is barred; after 17 or 31 it has merely to wait again.
        Fail(number, 16);  // the next failure, of any cause
        EXPECT_EQ(Check(number), r.attempts_after_one == 10 ? CALL_RESTRICT_REPEAT_BARRED : CALL_RESTRICT_REPEAT_WAIT)
            << int(r.cause);
    }
}

TEST_F(RepeatListTest, SixtySecondTimerRunsDownLongWaitsAndRestartsWhileWaitsRemain) {
    Fail(number, 17);
    // Ends the first wait of 1. The second failure then sets 12, the first wait long enough for
    // the 60-s timer.
    call_repeat_timer_expiry(&list, k5s);
    Fail(number, 17);  // wait 12
    Fail(U("0999"), 17);
    call_repeat_timer_expiry(&list, k5s);
    // Failures reported while a wait still runs are counted too, and the new wait replaces the old
    // one instead of adding to it: three in a row leave 12, not 36.
    for (int i = 0; i < 3; ++i) Fail(U("0999"), 17);  // wait 12 (r = 4)
    Fail(U("0999"), 17);                               // wait 36
    ASSERT_EQ(Entry(U("0999"))->wait, 36);
    // Counts a start only if both handle and ticks fit, so a 60-s timer started with the wrong
    // length shows up as a missing start.
    const auto starts60 = [] {
        int n = 0;
        for (auto& s : FakeTimers::starts) n += s.first == k60s && s.second == 12000;
        return n;
    };
    EXPECT_EQ(starts60(), 1);  // started once while it runs
    // One expiry serves all entries and takes 12 off each: 12 becomes 0 for the first number and
    // 36 becomes 24 for the other. Waits are thus in units of five seconds, 12 of them a minute.
    EXPECT_TRUE(call_repeat_timer_expiry(&list, k60s));
    EXPECT_EQ(Entry(number)->wait, 0);
    EXPECT_EQ(Entry(U("0999"))->wait, 24);
    EXPECT_EQ(starts60(), 2);  // restarted for the waits left
    EXPECT_EQ(Check(number), 0);
    call_repeat_timer_expiry(&list, k5s);  // the short timer leaves long waits alone
    EXPECT_EQ(Entry(U("0999"))->wait, 24);
    call_repeat_timer_expiry(&list, k60s);
    EXPECT_EQ(Entry(U("0999"))->wait, 12);
    call_repeat_timer_expiry(&list, k60s);
    EXPECT_EQ(Entry(U("0999"))->wait, 0);
    // The three starts are the first one and the restarts with 24 and with 12 left; the third
    // expiry brings the last wait to 0 and must not restart.
    EXPECT_EQ(starts60(), 3);  // nothing left to wait for
    EXPECT_FALSE(list.running_60s);
    // Restarts use the timers already created, one of each length, however often they run.
    EXPECT_EQ(FakeTimers::created, 2);
}

TEST_F(RepeatListTest, AFullListBarsNewcomersAndRunsDownNoWaits) {
    std::vector<std::u16string> numbers;
    // Gives "0100" to "0107", eight distinct numbers, which is as many as the list holds.
    for (int i = 0; i < 8; ++i) numbers.push_back(U(("010" + std::to_string(i)).c_str()));
    for (auto& n : numbers) Fail(n, 17);
    EXPECT_EQ(list.state, CALL_REPEAT_STATE_ENTRIES);
    EXPECT_EQ(Check(U("0200")), 0);  // not full yet: a newcomer may dial
    // The ninth number finds no room. It is not stored, but it turns the state to full, and from
    // then on the state alone bars unlisted numbers; eight entries without a refused ninth do not.
    Fail(U("0200"), 17);
    EXPECT_EQ(list.state, CALL_REPEAT_STATE_FULL);
    EXPECT_EQ(Entry(U("0200")), nullptr);
    EXPECT_EQ(Check(U("0200")), CALL_RESTRICT_REPEAT_BARRED);
    EXPECT_EQ(Check(U("0300")), CALL_RESTRICT_REPEAT_BARRED);  // any number not in the list
    EXPECT_EQ(Check(numbers[0]), CALL_RESTRICT_REPEAT_WAIT);
    call_repeat_timer_expiry(&list, k5s);
    EXPECT_EQ(Check(numbers[0]), CALL_RESTRICT_REPEAT_WAIT);  // no wait runs down while full
    // A listed number connects: its entry is free again, newcomers may dial.
    call_repeat_connected(&list, P(numbers[3]));
    EXPECT_EQ(Entry(numbers[3]), nullptr);
    // Freeing one entry ends the full state at once, although seven numbers are still listed.
    EXPECT_EQ(list.state, CALL_REPEAT_STATE_ENTRIES);
    EXPECT_EQ(Check(U("0300")), 0);
}

TEST_F(RepeatListTest, ConnectedNumbersLeaveTheListAndTheLastEmptiesIt) {
    Fail(number, 17);
    Fail(U("0555"), 1);
    // Connecting an unlisted number must change neither the entries nor the state.
    call_repeat_connected(&list, P(U("0777")));  // not listed
    EXPECT_EQ(list.state, CALL_REPEAT_STATE_ENTRIES);
    call_repeat_connected(&list, P(number));
    EXPECT_EQ(Entry(number), nullptr);
    EXPECT_EQ(Check(number), 0);
    EXPECT_EQ(list.state, CALL_REPEAT_STATE_ENTRIES);
    call_repeat_connected(&list, P(U("0555")));
    EXPECT_EQ(list.state, CALL_REPEAT_STATE_EMPTY);
}

TEST_F(RepeatListTest, ANumberOverFortyEightCharactersIsKeptByItsFirstFortyEight) {
    std::u16string long_number(60, u'5');
    Fail(long_number, 17);
    const CallRepeatEntry* e = Entry(long_number);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ucs2_strlen(e->number), CALL_REPEAT_NUMBER_MAX);
    // Forty-eight fives and a nine: the number looked up is cut just as the stored one was, so
    // both come down to the same 48 characters and the wait applies.
    std::u16string other = long_number.substr(0, 48) + u"9";  // differs only after 48
    EXPECT_EQ(Check(other), CALL_RESTRICT_REPEAT_WAIT);
    // Forty-seven characters are a mere prefix of the entry, and a prefix is not a match.
    EXPECT_EQ(Check(long_number.substr(0, 47)), 0);
}

TEST_F(RepeatListTest, DeleteRemovesBothTimers) {
    Fail(number, 17);
    call_repeat_timer_expiry(&list, k5s);
    // The second failure sets a wait of 12 and so brings in the 60-s timer; both timers have been
    // used when the list is deleted.
    Fail(number, 17);
    call_repeat_list_delete(&list);
    EXPECT_EQ(FakeTimers::removed, (std::vector<std::uint32_t>{k5s, k60s}));
    // The handle is back to 0, so the second delete in TearDown finds no old handle to remove.
    EXPECT_EQ(list.timer_5s, 0u);
    EXPECT_EQ(Entry(number), nullptr);
}

// ---- Emergency numbers ----

constexpr std::uint8_t kUk[3] = {0x32, 0xF4, 0x51};        // 234 15
// Each byte holds two digits, the low half first: 0x54 is 4 then 5, the low half of 0xF4 is the
// third country digit 4, and its high half F fills the place of a third network digit.
constexpr std::uint8_t kHongKong[3] = {0x54, 0xF4, 0x00};  // 454 00
constexpr std::uint8_t kGermany[3] = {0x62, 0xF2, 0x10};   // 262 01
constexpr std::uint8_t kUnknown[3] = {0xFF, 0xFF, 0xFF};

class EmergencyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so no test works on permanent
        // memory that did not start.
        ASSERT_FALSE(folder.path.empty());
        ASSERT_TRUE(pmm_test_start());
        // Blank codes let a test fill just the slots it needs; the others must then match nothing.
        std::memset(codes, 0, sizeof codes);
    }
    void TearDown() override { pmm_stop(); }
    bool Check(const char* n, std::uint8_t mode, const std::uint8_t* net) {
        // The string needs a name because P points into it for the whole call. The size passed
        // leaves out the terminator.
        const std::u16string s = U(n);
        return call_emergency_check(P(s), s.size(), mode, net, codes);
    }
    static CallEmergencyNumber E(const char* n, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
        // Zeroing first leaves a terminator behind a shorter number, which the comparison with
        // ucs2_strcmp relies on, and makes unused places equal.
        CallEmergencyNumber e{};
        e.network[0] = a, e.network[1] = b, e.network[2] = c;
        e.length = static_cast<std::uint8_t>(std::strlen(n));
        for (std::size_t i = 0; i < e.length && i < CALL_EMERGENCY_NUMBER_MAX; ++i)
            e.number[i] = static_cast<unsigned char>(n[i]);
        return e;
    }

    // A member, so the folder is there before SetUp starts permanent memory and is removed after
    // TearDown has stopped it.
    PmmTestFolder folder;
    CallSimEmergencyCodes codes;
};

TEST_F(EmergencyTest, FixedNumbersAnyModeAndNineNineNineOnlyInTwoCountries) {
    struct Row {
        const char* number;
        std::uint8_t mode;
        const std::uint8_t* network;
        bool emergency;
    };
    const Row rows[] = {
        {"112", 5, kUnknown, true},  {"112", 12, kGermany, true}, {"112", 1, kUk, true},
        {"911", 5, kGermany, true},  {"911", 12, kUnknown, true}, {"08", 6, kGermany, true},
        {"08", 12, kUk, true},       {"999", 5, kUk, true},       {"999", 12, kHongKong, true},
        {"999", 5, kGermany, false}, {"999", 5, kUnknown, false}, {"1120", 5, kUk, false},
        {"11", 5, kUk, false},       {"0", 5, kUk, false},        {"", 5, kUk, false},
        {"118", 5, kUk, false},
    };
    // The whole number has to match: "1120" and "11" both fail although one begins with 112 and
    // the other is its beginning.
    for (const Row& r : rows) EXPECT_EQ(Check(r.number, r.mode, r.network), r.emergency) << r.number << " " << int(r.mode);
    // A network of country 234 whose other digits differ still counts.
    const std::uint8_t uk_other[3] = {0x32, 0x94, 0x03};
    // The second byte is 0x94 instead of 0xF4. Its high half is a network digit and is ignored;
    // the low half 4 completes 234, so 999 counts.
    EXPECT_TRUE(Check("999", 5, uk_other));
    // Here the low half of the second byte differs, 5 for 4, and that alone makes it another
    // country.
    const std::uint8_t not_234[3] = {0x32, 0xF5, 0x51};  // 235
    EXPECT_FALSE(Check("999", 5, not_234));
}

TEST_F(EmergencyTest, SimEmergencyCodesCountOutsideToolkitCalls) {
    std::strcpy(codes[0], "118");
    // Slot 1 stays blank on purpose: a scan that stopped at the first blank slot would miss this
    // code.
    std::strcpy(codes[2], "123456");
    std::memcpy(codes[4], "9876543", 8);
    EXPECT_TRUE(Check("118", 5, kGermany));
    EXPECT_FALSE(Check("118", 12, kGermany));  // a toolkit call checks only the fixed numbers
    EXPECT_FALSE(Check("11", 5, kGermany));
    EXPECT_FALSE(Check("1180", 5, kGermany));
    EXPECT_TRUE(Check("123456", 5, kGermany));
    EXPECT_TRUE(Check("987654", 5, kGermany));    // compared over six characters
    EXPECT_FALSE(Check("9876543", 5, kGermany));  // seven characters are never a SIM code
    // A blank slot compares equal to an empty number as a string, so an empty number has to be
    // refused separately.
    EXPECT_FALSE(Check("", 5, kGermany));
}

TEST_F(EmergencyTest, StoredListIsCheckedPerNetworkAndRoundTrips) {
    const CallEmergencyNumber list[] = {
        E("110", 0x62, 0xF2, 0xFF),  // all of 262
        E("119", 0xFF, 0xFF, 0xFF),  // any network
        E("100", 0x62, 0xF2, 0x10),  // 262 01 only
        E("110", 0x32, 0xF4, 0x51),  // the same number again, another network
    };
    // Without a record 110 is no emergency number, so the matches after the store come from the
    // stored list.
    EXPECT_FALSE(Check("110", 5, kGermany));
    ASSERT_EQ(call_emergency_list_store(list, 4), 1);
    // Differs from 262 01 in the last byte alone, so it meets the entry ending in 0xFF but not the
    // one for 0x10.
    const std::uint8_t germany_other[3] = {0x62, 0xF2, 0x20};
    struct Row {
        const char* number;
        std::uint8_t mode;
        const std::uint8_t* network;
        bool emergency;
    };
    // 110 on kUk matches through the fourth entry, so the search must go on after the first 110
    // fails on its network. Mode 12 shows that toolkit calls skip the stored list as well.
    const Row rows[] = {
        {"110", 5, kGermany, true},       {"110", 5, germany_other, true}, {"110", 5, kUk, true},
        {"110", 5, kHongKong, false},     {"110", 12, kGermany, false},    {"119", 5, kUnknown, true},
        {"119", 5, kHongKong, true},      {"100", 5, kGermany, true},      {"100", 5, germany_other, false},
        {"11", 5, kGermany, false},       {"1100", 5, kGermany, false},
    };
    for (const Row& r : rows) EXPECT_EQ(Check(r.number, r.mode, r.network), r.emergency) << r.number;

    // The record as laid out: distinct numbers, distinct codes, index pairs.
    std::uint32_t size = 0;
    ASSERT_EQ(pmm_record_size_get(CALL_EMERGENCY_PMM_GROUP, 0, &size), PMM_OK);
    std::vector<std::uint8_t> record(size);
    ASSERT_EQ(pmm_record_read(CALL_EMERGENCY_PMM_GROUP, 0, 0, -1, record.data()), PMM_OK);
    // Three numbers, low byte first and each closed by a zero pair, then four codes of three
    // bytes, then four pairs of number index and code index. The last pair {0, 3} reuses number 0
    // for the second 110, so that number is stored once. In all 25 + 13 + 9 = 47 bytes.
    const std::vector<std::uint8_t> expected = {
        3, '1', 0, '1', 0, '0', 0, 0, 0, '1', 0, '1', 0, '9', 0, 0, 0, '1', 0, '0', 0, '0', 0, 0, 0,
        4, 0x62, 0xF2, 0xFF, 0xFF, 0xFF, 0xFF, 0x62, 0xF2, 0x10, 0x32, 0xF4, 0x51,
        4, 0, 0, 1, 1, 2, 2, 0, 3};
    EXPECT_EQ(record, expected);

    std::vector<CallEmergencyNumber> got;
    ASSERT_TRUE(call_emergency_list_load(got));
    ASSERT_EQ(got.size(), 4u);
    // The entries come back in the order they were given, the shared number written out again for
    // both entries that use it.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(std::memcmp(got[i].network, list[i].network, 3), 0) << i;
        EXPECT_EQ(got[i].length, list[i].length) << i;
        EXPECT_EQ(ucs2_strcmp(got[i].number, list[i].number), 0) << i;
    }

    // An empty list deletes the record (twice: nothing left to delete is fine).
    EXPECT_EQ(call_emergency_list_store(nullptr, 0), 1);
    EXPECT_NE(pmm_record_size_get(CALL_EMERGENCY_PMM_GROUP, 0, &size), PMM_OK);
    // got still holds the four entries from before; a failed load has to empty it, not leave old
    // numbers behind.
    EXPECT_FALSE(call_emergency_list_load(got));
    EXPECT_TRUE(got.empty());
    EXPECT_FALSE(Check("110", 5, kGermany));
    EXPECT_EQ(call_emergency_list_store(nullptr, 0), 1);
}

TEST_F(EmergencyTest, ListSetRefusesMoreThanTenEntriesOrNumbersOverSixCharacters) {
    std::vector<CallEmergencyNumber> list;
    // The remainder keeps each number at six characters: i = 10 gives "123450" again, not a
    // seventh digit. The eleven are thus refused for their count alone.
    for (int i = 0; i < 11; ++i) list.push_back(E(("12345" + std::to_string(i % 10)).c_str(), 0xFF, 0xFF, 0xFF));
    EXPECT_EQ(call_emergency_list_store(list.data(), 11), 0);
    std::uint32_t size = 0;
    EXPECT_NE(pmm_record_size_get(CALL_EMERGENCY_PMM_GROUP, 0, &size), PMM_OK);
    EXPECT_EQ(call_emergency_list_store(list.data(), 10), 1);  // ten of six characters: at the limit
    std::vector<CallEmergencyNumber> got;
    ASSERT_TRUE(call_emergency_list_load(got));
    EXPECT_EQ(got.size(), 10u);
    CallEmergencyNumber seven = E("123456", 0xFF, 0xFF, 0xFF);
    // Only the length field goes over the limit, the stored digits stay at six, so the refusal has
    // to come from the length.
    seven.length = 7;
    EXPECT_EQ(call_emergency_list_store(&seven, 1), 0);
    ASSERT_TRUE(call_emergency_list_load(got));
    EXPECT_EQ(got.size(), 10u);  // untouched
}

TEST_F(EmergencyTest, SearchFindsAnEmergencyNumberAtTheEndOfAString) {
    struct Row {
        const char* text;
        std::uint8_t mode;
        std::size_t length, start;
    };
    // Mode 1 accepts a number at the end of the text, mode 0 only the whole text. "0049112" has 7
    // characters, so the match of 3 starts at 7 - 3 = 4; "1120" fails in mode 1 because 112 is not
    // at its end.
    const Row rows[] = {
        {"0049112", 1, 3, 4}, {"*31#112", 1, 3, 4}, {"112", 1, 3, 0}, {"0049112", 0, 0, 0},
        {"112", 0, 3, 0},     {"x08", 1, 2, 1},     {"08", 1, 2, 0},  {"8", 1, 0, 0},
        {"1234567890112", 1, 3, 10}, {"", 1, 0, 0}, {"", 0, 0, 0},    {"1120", 1, 0, 0},
    };
    for (const Row& r : rows) {
        const std::u16string s = U(r.text);
        // 99 lies beyond all the texts, so a search that reports a match without setting the start
        // is caught.
        std::size_t start = 99;
        EXPECT_EQ(call_emergency_search(P(s), s.size(), r.mode, kGermany, codes, &start), r.length) << r.text;
        if (r.length) EXPECT_EQ(start, r.start) << r.text;
    }
}

// ---- The stored record's parsing ----

TEST(EmergencyRecord, EveryCutOfAValidRecordAndBadIndicesAreRefused) {
    CallEmergencyNumber e[2] = {};
    e[0].length = 3, e[0].number[0] = '1', e[0].number[1] = '1', e[0].number[2] = '0';
    std::memset(e[0].network, 0xFF, 3);
    e[1] = e[0];
    // The two entries now share the number and differ in the network, so the record built from
    // them needs two codes.
    e[1].network[0] = 0x62;
    const std::vector<std::uint8_t> record = call_emergency_record_build(e, 2);
    std::vector<CallEmergencyNumber> out;
    ASSERT_TRUE(call_emergency_record_parse(record.data(), record.size(), out));
    EXPECT_EQ(out.size(), 2u);
    // The lengths run from 0 to one byte short of the whole; none of these beginnings may pass for
    // a shorter valid record.
    for (std::size_t n = 0; n < record.size(); ++n) {
        EXPECT_FALSE(call_emergency_record_parse(record.data(), n, out)) << n;
        // On the first round out still holds the two entries parsed above, so a refusal has to
        // clear the result.
        EXPECT_TRUE(out.empty());
    }
    struct Bad {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // Index 1 with a count of 1 is the first value out of range. The announced counts need far
    // more than is there: 200 codes take 600 bytes and 100 entries take 200.
    const Bad bad[] = {
        {"number index past the numbers", {1, '1', 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 1, 1, 0}},
        {"code index past the codes", {1, '1', 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 1, 0, 1}},
        {"seven characters", {1, '1', 0, '2', 0, '3', 0, '4', 0, '5', 0, '6', 0, '7', 0, 0, 0, 0, 0}},
        {"no terminator", {1, '1', 0, '2', 0}},
        {"codes announced beyond the end", {0, 200, 1, 2, 3, 0}},
        {"entries announced beyond the end", {0, 0, 100, 0, 0}},
    };
    for (const Bad& b : bad) EXPECT_FALSE(call_emergency_record_parse(b.bytes.data(), b.bytes.size(), out)) << b.what;
    // The longest number allowed, next to the seven characters refused above, pins the limit from
    // both sides.
    const std::vector<std::uint8_t> six = {1, '1', 0, '2', 0, '3', 0, '4', 0, '5', 0, '6', 0, 0, 0,
                                           1, 0xFF, 0xFF, 0xFF, 1, 0, 0};
    ASSERT_TRUE(call_emergency_record_parse(six.data(), six.size(), out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].length, 6);
    // Three counts of zero form a valid record without entries, so parsing succeeds here, unlike
    // loading when no record exists.
    const std::vector<std::uint8_t> empty = {0, 0, 0};
    EXPECT_TRUE(call_emergency_record_parse(empty.data(), empty.size(), out));
    EXPECT_TRUE(out.empty());
}

}  // namespace

}  // namespace call_repeat_test
