// The in-call application's call list outside any task: the intake's
// checks, the classification, the configuration bits, the views and the
// operations a situation allows.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "incall_app.h"

namespace incall_calls_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The cases fill this by position, so the field order must stay: {1, 7, 6, 5, 0} is id 1, status
// 7, target 6, kind 5, member 0.
struct C {
    std::uint8_t id, status, target, kind, member;
};

// Builds a four-byte header, with the call count in its third byte, and then one record of
// INCALL_RECORD_SIZE bytes for each call. Two calls therefore give 4 + 2 * INCALL_RECORD_SIZE
// bytes, which the length cases below cut into or patch.
Bytes Answer(const std::vector<C>& calls) {
    Bytes b = {0xFF, 0x21, static_cast<std::uint8_t>(calls.size()), 0xFF};
    for (const C& c : calls) {
        // Bytes not set below stay zero, so two answers differ only in the fields a case names.
        Bytes r(INCALL_RECORD_SIZE, 0);
        r[0] = 100, r[1] = INCALL_RECORD_SIZE, r[2] = c.id, r[3] = c.id, r[4] = c.status, r[5] = c.target;
        r[7] = c.kind, r[8] = c.member;
        b.insert(b.end(), r.begin(), r.end());
    }
    return b;
}

// Clears the list before the intake, so nothing of an earlier answer, such as its display order,
// carries over. The check is an EXPECT because gtest's ASSERT macros cannot be used in a function
// that returns a value.
InCallCallList Take(const std::vector<C>& calls) {
    InCallCallList l;
    incall_call_list_clear(&l);
    const Bytes b = Answer(calls);
    EXPECT_TRUE(incall_call_list_take(&l, b.data(), static_cast<std::uint32_t>(b.size())));
    return l;
}

TEST(InCallCalls, ViewsAndConfigurationBits) {
    // The bits add up: 0x0002 active, 0x0004 held, 0x0008 waiting, 0x0010 outgoing (which comes
    // with 0x0002). An active data call with one waiting gives 0x0100 + 0x0008 + 0x0002 = 0x010A.
    // A held conference of five gives 0x0004 + 0x0040 + 0x0080 = 0x00C4. A call with status 7
    // counts as the state in its target.
    const struct {
        const char* what;
        std::vector<C> calls;
        std::uint8_t view;
        std::uint16_t bits;
    } cases[] = {
        {"none", {}, INCALL_NO_VIEW, 0x0001},
        {"incoming only", {{1, 4, 0, 5, 0}}, INCALL_NO_VIEW, 0x0001},
        {"active", {{1, 5, 0, 5, 0}}, 0, 0x0002},
        {"active data 1", {{1, 5, 0, 1, 0}}, 9, 0x0102},
        {"active kind 4", {{1, 5, 0, 4, 0}}, 10, 0x0202},
        {"active kind 10", {{1, 5, 0, 10, 0}}, 11, 0x0402},
        {"active kind 9", {{1, 5, 0, 9, 0}}, 12, 0x0802},
        {"active emergency", {{1, 5, 0, 11, 0}}, 0, 0x1002},
        {"held", {{1, 6, 0, 5, 0}}, 1, 0x0004},
        {"active and held", {{1, 5, 0, 5, 0}, {2, 6, 0, 5, 0}}, 2, 0x0006},
        {"active and waiting", {{1, 5, 0, 5, 0}, {2, 1, 0, 5, 0}}, 3, 0x000A},
        {"data active and waiting", {{1, 5, 0, 8, 0}, {2, 1, 0, 5, 0}}, 13, 0x010A},
        {"held and waiting", {{1, 6, 0, 5, 0}, {2, 1, 0, 5, 0}}, 4, 0x000C},
        {"active, held, waiting", {{1, 5, 0, 5, 0}, {2, 6, 0, 5, 0}, {3, 1, 0, 5, 0}}, 5, 0x000E},
        {"outgoing", {{1, 2, 0, 5, 0}}, 6, 0x0012},
        {"outgoing and held", {{1, 6, 0, 5, 0}, {2, 3, 0, 5, 0}}, 7, 0x0016},
        {"outgoing, held, waiting", {{1, 6, 0, 5, 0}, {2, 3, 0, 5, 0}, {3, 1, 0, 5, 0}}, 8, 0x001E},
        {"changing to held", {{1, 7, 6, 5, 0}}, 1, 0x0004},
        {"changing to active", {{1, 7, 5, 5, 0}}, 0, 0x0002},
        {"conference of 4 active", {{1, 5, 0, 5, 1}, {2, 5, 0, 5, 1}, {3, 5, 0, 5, 1}, {4, 5, 0, 5, 1}}, 0, 0x0022},
        {"conference of 5 active",
         {{1, 5, 0, 5, 1}, {2, 5, 0, 5, 1}, {3, 5, 0, 5, 1}, {4, 5, 0, 5, 1}, {5, 5, 0, 5, 1}}, 0, 0x00A2},
        {"held conference of 5",
         {{1, 6, 0, 5, 1}, {2, 6, 0, 5, 1}, {3, 6, 0, 5, 1}, {4, 6, 0, 5, 1}, {5, 6, 0, 5, 1}}, 1, 0x00C4},
    };
    for (const auto& c : cases) {
        const InCallCallList l = Take(c.calls);
        EXPECT_EQ(incall_call_list_view(&l), c.view) << c.what;
        EXPECT_EQ(l.config_bits, c.bits) << c.what;
    }
    // Two active members and one separate held call are three records but two calls.
    const InCallCallList conf = Take({{1, 5, 0, 5, 1}, {2, 5, 0, 5, 1}, {3, 6, 0, 5, 0}});
    EXPECT_EQ(conf.call_count, 2) << "a conference counts once";
}

TEST(InCallCalls, OperationsAllowed) {
    // The names give the states in the list: a for active, h for held, w for waiting.
    const InCallCallList aw = Take({{1, 5, 0, 5, 0}, {2, 1, 0, 5, 0}});
    const InCallCallList ah = Take({{1, 5, 0, 5, 0}, {2, 6, 0, 5, 0}});
    const InCallCallList ahw = Take({{1, 5, 0, 5, 0}, {2, 6, 0, 5, 0}, {3, 1, 0, 5, 0}});
    const InCallCallList data = Take({{1, 5, 0, 1, 0}, {2, 6, 0, 5, 0}});
    const InCallCallList out = Take({{1, 2, 0, 5, 0}});
    EXPECT_TRUE(incall_operation_valid(&ah, 14, INCALL_NONE));
    EXPECT_FALSE(incall_operation_valid(&aw, 14, INCALL_NONE)) << "join needs a held call";
    EXPECT_FALSE(incall_operation_valid(&data, 14, INCALL_NONE)) << "not with a data call";
    EXPECT_TRUE(incall_operation_valid(&aw, 12, INCALL_NONE));
    EXPECT_FALSE(incall_operation_valid(&ahw, 12, INCALL_NONE)) << "three calls, none changing";
    EXPECT_FALSE(incall_operation_valid(&out, 12, INCALL_NONE)) << "not while dialling";
    EXPECT_TRUE(incall_operation_valid(&ah, 13, INCALL_NONE));
    EXPECT_TRUE(incall_operation_valid(&aw, 34, INCALL_NONE));
    const InCallCallList a = Take({{1, 5, 0, 5, 0}});
    EXPECT_FALSE(incall_operation_valid(&a, 34, INCALL_NONE));
    // Operation 38 is checked against one slot, not the whole situation. Slots count from 0 in
    // record order here, so call id 1 is in slot 0.
    EXPECT_TRUE(incall_operation_valid(&ah, 38, 0)) << "slot 0 is active";
    EXPECT_FALSE(incall_operation_valid(&ah, 38, 1)) << "slot 1 is held";
    EXPECT_FALSE(incall_operation_valid(&ah, 0, INCALL_NONE));
}

TEST(InCallCalls, AnswersThatDoNotHoldTheirRecordsAreDropped) {
    InCallCallList l = Take({{1, 5, 0, 5, 0}});
    // The copy holds a call, so a refused answer that emptied the list would show as well as one
    // that filled it in part.
    const InCallCallList before = l;
    Bytes b = Answer({{1, 5, 0, 5, 0}, {2, 6, 0, 5, 0}});
    // One byte short of two records.
    EXPECT_FALSE(incall_call_list_take(&l, b.data(), static_cast<std::uint32_t>(b.size() - 1)));
    EXPECT_EQ(std::memcmp(&l, &before, sizeof l), 0);
    // The whole answer is taken.
    EXPECT_TRUE(incall_call_list_take(&l, b.data(), static_cast<std::uint32_t>(b.size())));
    // A second record that is not a status sub-block.
    Bytes other = b;
    // Changes only the first byte of the second record. Count and length still agree, so the
    // refusal can only come from the record's type.
    other[4 + INCALL_RECORD_SIZE] = 7;
    InCallCallList m = Take({});
    EXPECT_FALSE(incall_call_list_take(&m, other.data(), static_cast<std::uint32_t>(other.size())));
    // Nine calls fit, ten do not.
    std::vector<C> nine;
    for (std::uint8_t i = 1; i <= 9; ++i) nine.push_back({i, 5, 0, 5, 1});
    Bytes b9 = Answer(nine);
    EXPECT_TRUE(incall_call_list_take(&m, b9.data(), static_cast<std::uint32_t>(b9.size())));
    nine.push_back({10, 5, 0, 5, 1});
    // The buffer holds all ten records, so it is the number of calls that is refused, not a short
    // length.
    Bytes b10 = Answer(nine);
    EXPECT_FALSE(incall_call_list_take(&m, b10.data(), static_cast<std::uint32_t>(b10.size())));
}

TEST(InCallCalls, DisplayOrderKeepsTheOrderCallsAppearedIn) {
    InCallCallList l = Take({{3, 5, 0, 5, 0}});
    // Call 1 is new but comes first in the answer. The list must still show call 3 first, because
    // it was there before. The intake runs on the same list without Take, which would clear that
    // order.
    Bytes b = Answer({{1, 1, 0, 5, 0}, {3, 5, 0, 5, 0}});
    ASSERT_TRUE(incall_call_list_take(&l, b.data(), static_cast<std::uint32_t>(b.size())));
    EXPECT_EQ(l.display_order[0], 3);
    EXPECT_EQ(l.display_order[1], 1);
    // Entries past the last call hold INCALL_NONE.
    EXPECT_EQ(l.display_order[2], INCALL_NONE);
}

}  // namespace

}  // namespace incall_calls_test
