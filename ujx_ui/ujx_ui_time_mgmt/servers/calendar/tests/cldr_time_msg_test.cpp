// The calendar's time-server messages byte by byte: the requests as sent,
// the date-time sub-block written and read at the date library's limits,
// the sub-block walks at the end of the bytes and at short length bytes,
// and the readers of replies and indications on real KMF messages, whole,
// cut short and missing. The fuzz entry is replayed on cut and
// pseudo-random payloads.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "cldr_payload_util.h"
#include "cldr_time_msg.h"
#include "cldr_time_msg_fuzz_entry.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "os_mem_ready.h"

namespace cldr_time_msg_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Messages and holders are allocated from the OS memory, which therefore has to be ready before a
// test body builds its first one.
class CldrTimeMsg : public ::testing::Test {
protected:
    void SetUp() override { os_mem_ready_once(); }
};

// Seconds are counted from 2002-01-01 00:00:00. Here 365 + 365 + 31 + 28 = 789 whole days give
// 68169600, and 13:45:07 adds 49507.
constexpr std::uint32_t kLeapDay2004 = 68219107;  // 2004-02-29 13:45:07
// The 100 years 2002 to 2101 hold 24 leap days, as 2100 is not a leap year: 36524 days * 86400 -
// 1. The value is above the signed 32-bit maximum, so seconds must stay unsigned.
constexpr std::uint32_t kLastSecond = 3155673599u;  // 2101-12-31 23:59:59

// A date-time sub-block {1, 12, clock, kind, year, month, day, hour, minute,
// second, 0}.
Bytes Sb(std::uint8_t clock, std::uint8_t kind, std::uint16_t year, std::uint8_t month, std::uint8_t day,
         std::uint8_t hour, std::uint8_t minute, std::uint8_t second) {
    // The year goes high byte first, so 2004 becomes 0x07, 0xD4. Nothing is checked here, which
    // lets the cases build impossible dates and times such as month 13 or hour 25.
    return {1, 12, clock, kind, static_cast<std::uint8_t>(year >> 8), static_cast<std::uint8_t>(year), month, day,
            hour, minute, second, 0};
}
const Bytes kValidity = {4, 4, 3, 0};
// The first n bytes of a byte string.
Bytes Head(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); }

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A received message whose payload is exactly these bytes (freed by Msg's
// destructor).
struct Msg {
    explicit Msg(const Bytes& b) : p(CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()))) {
        // An empty vector's data() may be null, and memcpy must not be given a null pointer even
        // for zero bytes.
        if (!b.empty()) std::memcpy(p, b.data(), b.size());
    }
    ~Msg() { CM_KMFMes_Free(p); }
    // The destructor frees p, so a copy would free the same message twice.
    Msg(const Msg&) = delete;
    Msg& operator=(const Msg&) = delete;
    std::uint8_t* p;
};

using cldr_test::Take;  // the payload of a built request, freed

// ---- Requests ----

TEST_F(CldrTimeMsg, RequestsCarryTransactionOneTheirBytesAndTwentyBytePayloads) {
    struct Case {
        const char* name;
        std::uint8_t* (*build)();
        Bytes head;  // the content; the rest of the 20 bytes is zero
    };
    const Case cases[] = {
        {"date-and-time read", [] { return cldr_kmf_time_get_req_pack(); }, {1, 0x0A, 0, 0}},
        {"class 4 registered", [] { return cldr_kmf_time_class_req_pack(4, 1); }, {1, 0x0C, 4, 1}},
        {"classes 2 and 4 unregistered", [] { return cldr_kmf_time_class_req_pack(6, 2); }, {1, 0x0C, 6, 2}},
        {"alarm set at the epoch", [] { return cldr_kmf_alarm_set_req_pack(0); },
         Cat({{1, 0x11, 0, 1}, Sb(5, 3, 2002, 1, 1, 0, 0, 0)})},
        {"alarm set one day after the epoch", [] { return cldr_kmf_alarm_set_req_pack(86400); },
         Cat({{1, 0x11, 0, 1}, Sb(5, 3, 2002, 1, 2, 0, 0, 0)})},
        {"alarm set one second before", [] { return cldr_kmf_alarm_set_req_pack(86399); },
         Cat({{1, 0x11, 0, 1}, Sb(5, 3, 2002, 1, 1, 23, 59, 59)})},
        {"alarm clear on a leap day", [] { return cldr_kmf_alarm_clear_req_pack(kLeapDay2004); },
         Cat({{1, 0x1B, 0, 1}, Sb(5, 3, 2004, 2, 29, 13, 45, 7)})},
        {"alarm clear at the last second", [] { return cldr_kmf_alarm_clear_req_pack(kLastSecond); },
         Cat({{1, 0x1B, 0, 1}, Sb(5, 3, 2101, 12, 31, 23, 59, 59)})},
    };
    for (const Case& c : cases) {
        Bytes expected = c.head;
        // Padding the expected bytes makes the comparison cover the length and the zero tail too:
        // an alarm request is 4 header bytes and a 12-byte sub-block, so its last 4 bytes must be
        // 0.
        expected.resize(CLDR_TIME_REQ_SIZE, 0);
        EXPECT_EQ(Take(c.build()), expected) << c.name;
    }
}

TEST_F(CldrTimeMsg, AnAlarmRequestsMomentReadsBackAsTheSameSeconds) {
    // The value 0 stands for the epoch itself but is also what the reader gives when it finds no
    // moment, so the other values are the ones that prove the moment was really read.
    for (const std::uint32_t secs : {0u, 1u, 86400u, kLeapDay2004, kLastSecond}) {
        std::uint8_t* m = cldr_kmf_alarm_set_req_pack(secs);
        std::uint32_t out = 1;
        EXPECT_EQ(cldr_alarm_time_get(m, &out), secs);
        EXPECT_EQ(out, secs);
        CM_KMFMes_Free(m);
    }
}

// ---- The date-time sub-block ----

TEST_F(CldrTimeMsg, DateTimeSubBlockIsWrittenWithTheDateZeroedForKindOne) {
    const time_date date{2004, 2, 29};
    const time_of_day time{13, 45, 7};
    // Kind 1 blanks only the date. Kind 2 still carries the time in its bytes, and leaving that
    // time unused is up to whoever reads the sub-block.
    struct Case {
        std::uint8_t clock, kind;
        Bytes expected;
    } const cases[] = {
        {5, 3, Sb(5, 3, 2004, 2, 29, 13, 45, 7)},
        {1, 2, Sb(1, 2, 2004, 2, 29, 13, 45, 7)},
        {1, 1, Sb(1, 1, 0, 0, 0, 13, 45, 7)},
    };
    for (const Case& c : cases) {
        // Two bytes more than the sub-block, filled with 0xEE: the last two must survive, which
        // shows that exactly 12 bytes are written, and the sub-block's closing 0 must replace the
        // filler.
        Bytes out(14, 0xEE);
        cldr_sb_datetime_put(out.data(), &date, &time, c.clock, c.kind);
        Bytes expected = c.expected;
        expected.push_back(0xEE);
        expected.push_back(0xEE);
        EXPECT_EQ(out, expected) << int(c.kind);
    }
}

TEST_F(CldrTimeMsg, DateTimeSubBlockIsReadWithTheNoValueMarksAtTheLibrarysLimits) {
    // An invalid half of the sub-block is reported through these marks, each half judged by
    // itself. The result stays the kind byte, even an odd one such as 9, unless both halves are
    // invalid or the bytes are no date-time sub-block; then it is 6.
    const time_date kNoDate{0xFFFF, 255, 255};
    const time_of_day kNoTime{255, 255, 255};
    struct Case {
        const char* name;
        Bytes sb;
        std::uint8_t result;
        time_date date;
        time_of_day time;
    } const cases[] = {
        {"both valid", Sb(1, 3, 2004, 2, 29, 13, 45, 7), 3, {2004, 2, 29}, {13, 45, 7}},
        {"2001-13-01 25:00:00", Sb(1, 3, 2001, 13, 1, 25, 0, 0), 6, kNoDate, kNoTime},
        {"date only", Sb(1, 2, 2002, 1, 1, 255, 255, 255), 2, {2002, 1, 1}, kNoTime},
        {"time only", Sb(1, 1, 0, 0, 0, 10, 0, 0), 1, kNoDate, {10, 0, 0}},
        {"first day of the years", Sb(1, 3, 2002, 1, 1, 0, 0, 0), 3, {2002, 1, 1}, {0, 0, 0}},
        {"day before the years", Sb(1, 3, 2001, 12, 31, 0, 0, 0), 3, kNoDate, {0, 0, 0}},
        {"last second of the years", Sb(1, 3, 2101, 12, 31, 23, 59, 59), 3, {2101, 12, 31}, {23, 59, 59}},
        {"day after the years", Sb(1, 3, 2102, 1, 1, 23, 59, 59), 3, kNoDate, {23, 59, 59}},
        {"24:00:00", Sb(1, 3, 2003, 5, 17, 24, 0, 0), 3, {2003, 5, 17}, kNoTime},
        {"minute 60", Sb(1, 3, 2003, 5, 17, 23, 60, 0), 3, {2003, 5, 17}, kNoTime},
        {"29 February of 2002", Sb(1, 3, 2002, 2, 29, 8, 0, 0), 3, kNoDate, {8, 0, 0}},
        {"31 April", Sb(1, 3, 2003, 4, 31, 8, 0, 0), 3, kNoDate, {8, 0, 0}},
        {"the kind byte as it is", Sb(1, 9, 2003, 4, 30, 8, 0, 0), 9, {2003, 4, 30}, {8, 0, 0}},
        {"not a date-time sub-block", Cat({{4, 12}, Head(Sb(1, 3, 2004, 2, 29, 13, 45, 7), 12)}), 6, {1, 1, 1},
         {1, 1, 1}},
    };
    for (const Case& c : cases) {
        // The start value 1 separates outputs left alone from outputs set to the marks. With a
        // wrong type byte both must still be 1, whereas an invalid date or time must be
        // overwritten.
        time_date date{1, 1, 1};
        time_of_day time{1, 1, 1};
        // The reader takes the time before the date, the other way round from
        // cldr_sb_datetime_put.
        EXPECT_EQ(cldr_sb_datetime_get(c.sb.data(), &time, &date), c.result) << c.name;
        EXPECT_EQ(std::make_tuple(date.year, date.month, date.day), std::make_tuple(c.date.year, c.date.month, c.date.day))
            << c.name;
        EXPECT_EQ(std::make_tuple(time.hours, time.minutes, time.seconds),
                  std::make_tuple(c.time.hours, c.time.minutes, c.time.seconds))
            << c.name;
    }
    // A length byte of 12 is read, 11 is not; none reads as nothing.
    Bytes sb = Sb(1, 3, 2004, 2, 29, 13, 45, 7);
    time_date date{};
    time_of_day time{};
    // Only the length byte changes here; all 12 bytes are still present, so it is the claimed
    // length that makes the reader refuse.
    sb[1] = 11;
    EXPECT_EQ(cldr_sb_datetime_get(sb.data(), &time, &date), 6);
    EXPECT_EQ(cldr_sb_datetime_get(nullptr, &time, &date), 6);
}

// ---- The walks ----

TEST_F(CldrTimeMsg, WalksStopAtTheEndOfTheBytesAndAtALengthByteBelowTwo) {
    // Setting 2 = 7, a clock sub-block, setting 1 = 3, a date-time sub-block:
    // offsets 0, 8, 12, 20; 32 bytes.
    const Bytes four = Cat({{5, 8, 2, 0, 0, 1, 0, 7}, {7, 4, 0, 0}, {5, 8, 1, 0, 0, 1, 0, 3},
                            Sb(1, 3, 2004, 2, 29, 13, 45, 7)});
    // A length byte of 1: walked on by one byte, its length byte would read
    // as a date-time sub-block's type (at 1, 12 bytes) and then a setting
    // sub-block would follow at 13.
    const Bytes one = Cat({{9, 1, 12}, Bytes(10, 0), {5, 8, 1, 0, 0, 1, 0x12, 0x34}});
    // A length byte of 0 on a matching type: walked on in place it would be
    // found.
    const Bytes zero = {1, 0, 1, 12, 5, 8, 1, 0, 0, 0, 0, 1};
    // A length byte of 2: an empty sub-block, walked over.
    const Bytes two = Cat({{9, 2}, {5, 8, 1, 0, 0, 1, 0x12, 0x34}});
    // Each row runs all three walkers over the same bytes: found_at belongs to cldr_sb_find with
    // the type, total to cldr_sb_total_length, and value to cldr_sb_u16_find with the selector.
    // With 31 of the 32 bytes available, the date-time sub-block at 20 would end at 32, so it is
    // not found and the total stops at 20. With 13, only one byte of the header at 12 is there, so
    // the total is 12.
    struct Case {
        const char* name;
        const Bytes& bytes;
        std::uint8_t count;
        std::uint32_t available;
        std::uint8_t type;
        int found_at;  // -1 none
        std::uint32_t total;
        std::uint8_t selector;
        std::uint16_t value;
    } const cases[] = {
        {"all four", four, 4, 32, 1, 20, 32, 1, 3},
        {"the first setting of its selector", four, 4, 32, 5, 0, 32, 2, 7},
        {"no such selector", four, 4, 32, 5, 0, 32, 6, 0xFFFF},
        {"only the counted sub-blocks", four, 2, 32, 1, -1, 12, 1, 0xFFFF},
        {"a count beyond the sub-blocks", four, 9, 32, 1, 20, 32, 1, 3},
        {"no sub-block", four, 0, 32, 5, -1, 0, 2, 0xFFFF},
        {"the last one ends at the end", four, 4, 32, 1, 20, 32, 1, 3},
        {"the last one a byte past the end", four, 4, 31, 1, -1, 20, 1, 3},
        {"a setting a byte past the end", four, 4, 19, 5, 0, 12, 1, 0xFFFF},
        {"a sub-block header cut", four, 4, 13, 7, 8, 12, 2, 7},
        {"bytes end at a header", four, 4, 12, 7, 8, 12, 2, 7},
        {"no bytes", four, 4, 0, 5, -1, 0, 2, 0xFFFF},
        {"a length byte of 1", one, 3, static_cast<std::uint32_t>(one.size()), 1, -1, 0, 1, 0xFFFF},
        {"a length byte of 0", zero, 3, static_cast<std::uint32_t>(zero.size()), 1, -1, 0, 1, 0xFFFF},
        {"a length byte of 2", two, 2, static_cast<std::uint32_t>(two.size()), 5, 2, 10, 1, 0x1234},
    };
    for (const Case& c : cases) {
        // The hit points into the bytes passed in, so it is compared as an offset and is valid
        // only as long as they are.
        const std::uint8_t* hit = cldr_sb_find(c.bytes.data(), c.count, c.type, c.available);
        EXPECT_EQ(hit ? static_cast<int>(hit - c.bytes.data()) : -1, c.found_at) << c.name;
        EXPECT_EQ(cldr_sb_total_length(c.bytes.data(), c.count, c.available), c.total) << c.name;
        // The selector is byte 2 of a type 5 sub-block and the value is bytes 6 and 7, high byte
        // first: 0x12, 0x34 reads as 0x1234. 0xFFFF means that no value was found.
        EXPECT_EQ(cldr_sb_u16_find(c.bytes.data(), c.count, c.selector, c.available), c.value) << c.name;
    }
    // A short setting sub-block holds no value; none holds nothing.
    const Bytes short_setting = {5, 7, 1, 0, 0, 1, 0, 3};
    EXPECT_EQ(cldr_sb_u16_find(short_setting.data(), 1, 1, 8), 0xFFFF);
    EXPECT_EQ(cldr_sb_find(nullptr, 4, 1, 32), nullptr);
    EXPECT_EQ(cldr_sb_total_length(nullptr, 4, 32), 0u);
    EXPECT_EQ(cldr_sb_u16_find(nullptr, 4, 1, 32), 0xFFFF);
}

// ---- Readers of replies and indications ----

TEST_F(CldrTimeMsg, DateAndTimeReplyIsReadByItsStatusClockAndKind) {
    // The reading is filled with 0xA5 beforehand, so these marks mean that the reader left a field
    // alone. They differ from 255, which it writes for a date or time that is present but invalid.
    const time_date kMarkDate{0xA5A5, 0xA5, 0xA5};
    const time_of_day kMarkTime{0xA5, 0xA5, 0xA5};
    const time_date kDate{2004, 2, 29};
    const time_of_day kTime{13, 45, 7};
    const Bytes whole = Cat({{1, 0x0B, 1, 2}, Sb(1, 3, 2004, 2, 29, 13, 45, 7), kValidity});
    // Kinds 1 and 4 fill only the time, kind 2 only the date, kinds 3 and 5 both. A status other
    // than 1, another clock than 1, a sub-block with neither half valid, or none within the
    // counted bytes gives status 10 and kind 6 and leaves date and time alone. Cutting the reply
    // to 16 bytes loses only the sub-block after the date-time, so it is still read; at 15 its
    // last byte is missing.
    struct Case {
        const char* name;
        Bytes payload;
        std::uint8_t status, kind;
        time_date date;
        time_of_day time;
    } const cases[] = {
        {"date and time", whole, 1, 3, kDate, kTime},
        {"kind 2: the date, the time unset", Cat({{1, 0x0B, 1, 2}, Sb(1, 2, 2004, 2, 29, 13, 45, 7), kValidity}), 1, 2,
         kDate, kMarkTime},
        {"kind 1: the time, the date unset", Cat({{1, 0x0B, 1, 2}, Sb(1, 1, 0, 0, 0, 13, 45, 7), kValidity}), 1, 1,
         kMarkDate, kTime},
        {"kind 4: the time", Cat({{1, 0x0B, 1, 1}, Sb(1, 4, 0, 0, 0, 13, 45, 7)}), 1, 4, kMarkDate, kTime},
        {"kind 5: both", Cat({{1, 0x0B, 1, 1}, Sb(1, 5, 2004, 2, 29, 13, 45, 7)}), 1, 5, kDate, kTime},
        {"an invalid time of kind 3", Cat({{1, 0x0B, 1, 1}, Sb(1, 3, 2004, 2, 29, 24, 0, 0)}), 1, 3, kDate,
         {255, 255, 255}},
        {"the validity first", Cat({{1, 0x0B, 1, 2}, kValidity, Sb(1, 3, 2004, 2, 29, 13, 45, 7)}), 1, 3, kDate, kTime},
        {"clock 5", Cat({{1, 0x0B, 1, 2}, Sb(5, 3, 2004, 2, 29, 13, 45, 7), kValidity}), 10, 6, kMarkDate, kMarkTime},
        {"2001-13-01 25:00:00", Cat({{1, 0x0B, 1, 2}, Sb(1, 3, 2001, 13, 1, 25, 0, 0), kValidity}), 10, 6, kMarkDate,
         kMarkTime},
        {"status 5", Cat({{1, 0x0B, 5, 2}, Sb(1, 3, 2004, 2, 29, 13, 45, 7), kValidity}), 10, 6, kMarkDate, kMarkTime},
        {"no date-time sub-block", Cat({{1, 0x0B, 1, 1}, kValidity}), 10, 6, kMarkDate, kMarkTime},
        {"the sub-block not counted", Cat({{1, 0x0B, 1, 0}, Sb(1, 3, 2004, 2, 29, 13, 45, 7)}), 10, 6, kMarkDate,
         kMarkTime},
        {"the sub-block ends at the end", Bytes(whole.begin(), whole.begin() + 16), 1, 3, kDate, kTime},
        {"the sub-block a byte past the end", Bytes(whole.begin(), whole.begin() + 15), 10, 6, kMarkDate, kMarkTime},
        {"only the header", Bytes(whole.begin(), whole.begin() + 4), 10, 6, kMarkDate, kMarkTime},
        {"two bytes", {1, 0x0B}, 10, 6, kMarkDate, kMarkTime},
        {"a length byte of 1 before it",
         Cat({{1, 0x0B, 1, 3}, {9, 1}, Sb(1, 3, 2004, 2, 29, 13, 45, 7)}), 10, 6, kMarkDate, kMarkTime},
    };
    for (const Case& c : cases) {
        Msg m(c.payload);
        CldrDateTimeReading r;
        std::memset(&r, 0xA5, sizeof r);
        cldr_datetime_reply_read(m.p, &r);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.kind, c.kind) << c.name;
        EXPECT_EQ(std::make_tuple(r.date.year, r.date.month, r.date.day),
                  std::make_tuple(c.date.year, c.date.month, c.date.day))
            << c.name;
        EXPECT_EQ(std::make_tuple(r.time.hours, r.time.minutes, r.time.seconds),
                  std::make_tuple(c.time.hours, c.time.minutes, c.time.seconds))
            << c.name;
    }
    // None: status 10 and kind 6, the rest untouched.
    CldrDateTimeReading r;
    std::memset(&r, 0xA5, sizeof r);
    cldr_datetime_reply_read(nullptr, &r);
    EXPECT_EQ(r.status, 10);
    EXPECT_EQ(r.kind, 6);
    EXPECT_EQ(r.date.year, 0xA5A5);
    EXPECT_EQ(r.time.hours, 0xA5);
    // There is no output to look at here: the call only has to return.
    cldr_datetime_reply_read(nullptr, nullptr);
}

TEST_F(CldrTimeMsg, AMessageEndsWhereItsBlockEndsWhateverItsHeaderClaims) {
    // The header claims the whole reply; the block holds its first 15 bytes.
    const Bytes whole = Cat({{1, 0x0B, 1, 2}, Sb(1, 3, 2004, 2, 29, 13, 45, 7), kValidity});
    Msg m(Bytes(whole.begin(), whole.begin() + 15));
    // Raises the length in the header to 20 while the block keeps its 15 payload bytes. The
    // readers have to go by kmf_payload_available; trusting the header would take them past the
    // block's end, since the date-time sub-block covers offsets 4 to 15.
    CM_KMFMes_SetLength(m.p, static_cast<std::uint16_t>(whole.size()));
    // An ASSERT, because the checks below mean nothing if the message does not end at 15 bytes.
    ASSERT_EQ(kmf_payload_available(m.p), 15u);
    CldrDateTimeReading r{};
    cldr_datetime_reply_read(m.p, &r);
    EXPECT_EQ(r.status, 10);
    std::uint32_t secs = 1;
    EXPECT_EQ(cldr_alarm_time_get(m.p, &secs), 0u);
}

// The status is the byte at offset 2, so three bytes are enough to read it. With fewer, or with no
// message, the reader answers 10, a value that a message could also carry.
TEST_F(CldrTimeMsg, ReplyStatusIsTheStatusByte) {
    const struct {
        Bytes payload;
        std::uint8_t status;
    } cases[] = {{{1, 0x12, 1, 0}, 1}, {{1, 0x12, 4, 1}, 4}, {{1, 0x12, 6}, 6}, {{1, 0x12}, 10}, {{}, 10}};
    for (const auto& c : cases) {
        Msg m(c.payload);
        EXPECT_EQ(cldr_reply_status_get(m.p), c.status) << c.payload.size();
    }
    EXPECT_EQ(cldr_reply_status_get(nullptr), 10);
}

// The first date-time sub-block decides alone: if it is of kind 2, a later one of kind 3 is not
// tried. The kind must be exactly 3, so kind 5, which the date-and-time reply reader accepts,
// gives 0 here. Date and time must both be valid; 2002-01-02 00:00:00 gives 86400.
TEST_F(CldrTimeMsg, AlarmMomentIsTheFirstDateTimeSubBlocksOfKindThree) {
    const struct {
        const char* name;
        Bytes payload;
        std::uint32_t secs;
    } cases[] = {
        {"one day after the epoch", Cat({{1, 0x18, 0, 1}, Sb(5, 3, 2002, 1, 2, 0, 0, 0)}), 86400},
        {"a leap day", Cat({{1, 0x18, 0, 1}, Sb(5, 3, 2004, 2, 29, 13, 45, 7)}), kLeapDay2004},
        {"the last second", Cat({{1, 0x18, 0, 1}, Sb(5, 3, 2101, 12, 31, 23, 59, 59)}), kLastSecond},
        {"kind 2", Cat({{1, 0x18, 0, 1}, Sb(5, 2, 2002, 1, 2, 0, 0, 0)}), 0},
        {"kind 5", Cat({{1, 0x18, 0, 1}, Sb(5, 5, 2002, 1, 2, 0, 0, 0)}), 0},
        {"the first of two", Cat({{1, 0x18, 0, 2}, Sb(5, 2, 2002, 1, 2, 0, 0, 0), Sb(5, 3, 2002, 1, 3, 0, 0, 0)}), 0},
        {"after another sub-block", Cat({{1, 0x18, 0, 2}, kValidity, Sb(5, 3, 2002, 1, 2, 0, 0, 0)}), 86400},
        {"a date outside the years", Cat({{1, 0x18, 0, 1}, Sb(5, 3, 2001, 12, 31, 0, 0, 0)}), 0},
        {"an hour 24", Cat({{1, 0x18, 0, 1}, Sb(5, 3, 2002, 1, 2, 24, 0, 0)}), 0},
        {"cut", Cat({{1, 0x18, 0, 1}, Head(Sb(5, 3, 2002, 1, 2, 0, 0, 0), 11)}), 0},
        {"the header only", {1, 0x18, 0, 1}, 0},
    };
    for (const auto& c : cases) {
        Msg m(c.payload);
        // Starting from 1 shows that the reader also writes its output when it finds nothing, so a
        // caller never keeps an old moment.
        std::uint32_t secs = 1;
        EXPECT_EQ(cldr_alarm_time_get(m.p, &secs), c.secs) << c.name;
        EXPECT_EQ(secs, c.secs) << c.name;
    }
    std::uint32_t secs = 1;
    EXPECT_EQ(cldr_alarm_time_get(nullptr, &secs), 0u);
    EXPECT_EQ(secs, 0u);
}

// Status 1 is passed on with 0 seconds, even when a moment follows. Another status is passed on
// only together with a readable moment of kind 3; without one it becomes 10, so status 6 with a
// kind 2 sub-block reads as 10 and 0. A status of 10 may also be the reply's own byte, and in the
// table the seconds tell the two apart.
TEST_F(CldrTimeMsg, AlarmClearReplyGivesItsStatusAndTheMomentItNames) {
    const struct {
        const char* name;
        Bytes payload;
        std::uint8_t status;
        std::uint32_t secs;
    } cases[] = {
        {"cleared", {1, 0x1C, 1, 0}, 1, 0},
        {"cleared, with the sub-block", Cat({{1, 0x1C, 1, 1}, Sb(5, 3, 2002, 1, 2, 0, 0, 0)}), 1, 0},
        {"not found, with the sub-block", Cat({{1, 0x1C, 9, 1}, Sb(5, 3, 2002, 1, 2, 0, 0, 0)}), 9, 86400},
        {"a status byte of 10, with the sub-block", Cat({{1, 0x1C, 10, 1}, Sb(5, 3, 2002, 1, 2, 0, 0, 0)}), 10, 86400},
        {"invalid, with a sub-block of kind 2", Cat({{1, 0x1C, 6, 1}, Sb(5, 2, 2002, 1, 2, 0, 0, 0)}), 10, 0},
        {"invalid, without sub-block", {1, 0x1C, 6, 0}, 10, 0},
        {"the sub-block cut", Cat({{1, 0x1C, 9, 1}, Head(Sb(5, 3, 2002, 1, 2, 0, 0, 0), 11)}), 10, 0},
        {"two bytes", {1, 0x1C}, 10, 0},
    };
    for (const auto& c : cases) {
        Msg m(c.payload);
        // Neither start value is an expected result in the table, so an output left unwritten
        // fails the check.
        std::uint8_t status = 0;
        std::uint32_t secs = 1;
        cldr_alarm_clear_reply_read(m.p, &status, &secs);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(secs, c.secs) << c.name;
    }
    std::uint8_t status = 0;
    std::uint32_t secs = 1;
    cldr_alarm_clear_reply_read(nullptr, &status, &secs);
    EXPECT_EQ(status, 10);
    EXPECT_EQ(secs, 0u);
}

// The holder keeps the count byte as received, but its length covers only the sub-blocks that the
// walk accepted. With the reply one byte short, the second sub-block is dropped: count stays 2 and
// length is 12, not 16. Code that walks the copy must therefore pass the length as its bound and
// not rely on the count.
TEST_F(CldrTimeMsg, DataHolderCopiesTheWalkedSubBlocks) {
    const Bytes reply = Cat({{1, 0x0B, 1, 2}, Sb(1, 3, 2004, 2, 29, 13, 45, 7), kValidity});
    const struct {
        const char* name;
        Bytes payload;
        std::uint8_t status, count;
        std::uint32_t length;
    } cases[] = {
        {"both sub-blocks", reply, 1, 2, 16},
        {"the second a byte short", Bytes(reply.begin(), reply.end() - 1), 1, 2, 12},
        {"count 0", {1, 0x0B, 1, 0, 4, 4, 3, 0}, 1, 0, 0},
        {"the header only", {1, 0x0B, 5, 0}, 5, 0, 0},
        {"three bytes", {1, 0x0B, 5}, 5, 0, 0},
        {"a length byte of 1", {1, 0x0B, 1, 2, 4, 1, 3, 0}, 1, 2, 0},
    };
    for (const auto& c : cases) {
        Msg m(c.payload);
        // The holder comes from os_block_alloc because cldr_kmf_data_free ends the holder itself
        // and not just its blocks; one on the stack could not be passed to it.
        auto* holder = static_cast<CldrKmfData*>(os_block_alloc(sizeof(CldrKmfData)));
        // Filling it with 0xA5 proves that the unpacking sets every checked field, including a
        // null blocks pointer when there is nothing to copy; a leftover value there would look
        // like a pointer.
        std::memset(holder, 0xA5, sizeof *holder);
        cldr_kmf_data_unpack(m.p, holder);
        EXPECT_EQ(holder->status, c.status) << c.name;
        EXPECT_EQ(holder->count, c.count) << c.name;
        EXPECT_EQ(holder->length, c.length) << c.name;
        if (c.length) {
            // An ASSERT, since the next check reads through the pointer.
            ASSERT_NE(holder->blocks, nullptr) << c.name;
            EXPECT_EQ(Bytes(holder->blocks, holder->blocks + holder->length),
                      Bytes(c.payload.begin() + 4, c.payload.begin() + 4 + c.length))
                << c.name;
            // The copy is read as the message was.
            time_date date{};
            time_of_day time{};
            // Both rows that copy anything start with the date-time sub-block, so each must give
            // kind 3, including the row whose count is larger than what was copied.
            EXPECT_EQ(cldr_sb_datetime_get(cldr_sb_find(holder->blocks, holder->count, 1, holder->length), &time, &date),
                      3);
        } else {
            EXPECT_EQ(holder->blocks, nullptr) << c.name;
        }
        cldr_kmf_data_free(&holder);
        EXPECT_EQ(holder, nullptr);
    }
    // None: status 10 and an empty holder; freeing none does nothing.
    auto* holder = static_cast<CldrKmfData*>(os_block_alloc(sizeof(CldrKmfData)));
    std::memset(holder, 0xA5, sizeof *holder);
    cldr_kmf_data_unpack(nullptr, holder);
    EXPECT_EQ(holder->status, 10);
    EXPECT_EQ(holder->count, 0);
    EXPECT_EQ(holder->blocks, nullptr);
    cldr_kmf_data_free(&holder);
    // The first call set the holder to null, so this one covers freeing again through the same
    // variable; the next passes no variable at all.
    cldr_kmf_data_free(&holder);
    cldr_kmf_data_free(nullptr);
    cldr_kmf_data_unpack(nullptr, nullptr);
}

// ---- The fuzz entry ----

TEST(CldrTimeMsgFuzzReplay, EveryReplyCutShortAndPseudoRandomInputsRunClean) {
    // This is a plain TEST without the fixture, so it has to make the memory ready itself.
    os_mem_ready_once();
    const std::vector<Bytes> payloads = {
        Cat({{1, 0x0B, 1, 2}, Sb(1, 3, 2004, 2, 29, 13, 45, 7), kValidity}),
        Cat({{1, 0x18, 0, 1}, Sb(5, 3, 2002, 1, 2, 0, 0, 0)}),
        Cat({{1, 0x1C, 9, 1}, Sb(5, 3, 2002, 1, 2, 0, 0, 0)}),
        Cat({{1, 0x20, 1, 3}, {5, 8, 1, 0, 0, 2, 0, 3}, {5, 8, 4, 0, 0, 1, 0, 2}, Sb(1, 3, 2002, 1, 1, 7, 0, 0)}),
        {1, 0x0B, 1, 3, 9, 1, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 8, 1, 0, 0, 1, 0x12, 0x34},
    };
    // n runs from 0 up to and including the full size, so each message is tried empty, cut at
    // every byte and whole.
    for (const Bytes& payload : payloads)
        for (std::size_t n = 0; n <= payload.size(); ++n) ASSERT_EQ(cldr_time_msg_fuzz_one(payload.data(), n), 0);
    // The seed is fixed and the standard defines the generator's sequence, so each run feeds the
    // same inputs and a failure can be repeated.
    std::mt19937 random(740);
    Bytes input;
    for (int i = 0; i < 3000; ++i) {
        // One input in ten may have up to 299 bytes, while the others stay below 48, near the size
        // of real messages.
        input.resize(i % 10 == 0 ? random() % 300 : random() % 48);
        // About a third of the bytes are drawn from 0 to 12, which covers the sub-block types and
        // lengths used in these tests. Purely random bytes would mostly claim lengths beyond the
        // input and stop the walks at the first sub-block.
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 3 == 0 ? random() % 13 : random());
        ASSERT_EQ(cldr_time_msg_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace

}  // namespace cldr_time_msg_test
