// The outgoing call's fuzz entry on the time server's own answers (made by
// its message packer), cut short at every length and with single bytes
// changed, and on pseudo-random inputs; and the date and time read from
// those answers.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "outgoing_call.h"
#include "outgoing_call_fuzz_entry.h"
#include "time_msg.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The time server's answer to 0x0A: status, count, the current time
// sub-block and the validity sub-block.
Bytes Answer(std::uint8_t format, std::uint8_t validity, std::uint8_t status = TIME_OK) {
    TimeBytes b = {0, TIME_GET_RESP, status, 2};
    time_put_stamp(b, TIME_SB_TIME, TimeStamp{TIME_KIND_CURRENT, format, 2026, 12, 30, 8, 15, 42});
    time_put_validity(b, validity);
    return b;
}

struct ReadCase {
    Bytes answer;
    bool read;
    OutgoingDateTime when;
};

TEST(OutgoingTimeAnswer, DateAndTimeFromTheTimeServersAnswer) {
    const OutgoingDateTime full{2026, 12, 30, 8, 15, 42}, time_only{0, 0, 0, 8, 15, 42};
    Bytes short_by_one = Answer(TIME_FMT_DATE_TIME, 1);
    short_by_one.pop_back();
    Bytes cut = Answer(TIME_FMT_DATE_TIME, 1);
    cut.resize(19);
    const ReadCase cases[] = {
        {Answer(TIME_FMT_DATE_TIME, 1), true, full},
        {Answer(TIME_FMT_TIME, 1), true, time_only},
        {Answer(TIME_FMT_DATE, 1), true, time_only},
        {Answer(TIME_FMT_DATE_TIME, 3), false, {}},
        {Answer(TIME_FMT_DATE_TIME, 1, TIME_BUSY), false, {}},
        {short_by_one, true, full},  // 19 bytes: the validity byte is the last
        {Bytes(cut.begin(), cut.begin() + 18), false, {}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "size " << c.answer.size() << ", byte 18 "
                                          << (c.answer.size() > 18 ? int(c.answer[18]) : -1));
        OutgoingDateTime t{};
        ASSERT_EQ(outgoing_time_answer_read(c.answer.data(), static_cast<std::uint32_t>(c.answer.size()), &t), c.read);
        if (!c.read) continue;
        EXPECT_EQ(t.year, c.when.year);
        EXPECT_EQ(t.month, c.when.month);
        EXPECT_EQ(t.day, c.when.day);
        EXPECT_EQ(t.hour, c.when.hour);
        EXPECT_EQ(t.minute, c.when.minute);
        EXPECT_EQ(t.second, c.when.second);
    }
    // A time sub-block whose length runs past the answer is not read.
    Bytes past = Answer(TIME_FMT_DATE_TIME, 1);
    past[5] = 200;
    OutgoingDateTime t{};
    EXPECT_FALSE(outgoing_time_answer_read(past.data(), static_cast<std::uint32_t>(past.size()), &t));
}

TEST(OutgoingCallFuzzReplay, AnswersCutShortChangedAndPseudoRandomRunClean) {
    for (const Bytes& seed : {Answer(TIME_FMT_DATE_TIME, 1), Answer(TIME_FMT_TIME, 1), Answer(TIME_FMT_DATE, 2)}) {
        for (std::size_t n = 0; n <= seed.size(); ++n) ASSERT_EQ(outgoing_call_fuzz_one(seed.data(), n), 0);
        for (std::size_t at = 0; at < seed.size(); ++at) {
            for (std::uint8_t v : {0, 1, 2, 3, 11, 12, 0x7F, 0xFF}) {
                Bytes changed = seed;
                changed[at] = v;
                ASSERT_EQ(outgoing_call_fuzz_one(changed.data(), changed.size()), 0);
            }
        }
    }
    std::mt19937 random(184);
    for (int i = 0; i < 20000; ++i) {
        Bytes input(random() % 48);
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 4 == 0 ? 1 : random());
        ASSERT_EQ(outgoing_call_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
