// The notifier's readers of the memory server's replies, each at its limits
// (one byte short of what is read, and just enough), and the fuzz entry
// replayed over those replies cut at every length.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "smssn_fuzz_entry.h"
#include "smssn_read.h"

namespace smssn_read_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A status sub-block of `memory` with its full byte at offset 10.
Bytes StatusSb(std::uint8_t memory, std::uint8_t full) { return {2, 12, memory, 0, 0, 10, 0, 3, 0, 1, full, 0}; }
// The count byte comes from the list itself, so a reply whose count and contents disagree has to
// be cut or written out by hand. Two status sub-blocks give 4 + 2 * 12 = 28 bytes with a count of
// 2.
Bytes Status(std::uint8_t status, std::vector<Bytes> sbs) {
    Bytes r{1, 0x09, status, static_cast<std::uint8_t>(sbs.size())};
    for (const Bytes& b : sbs) r.insert(r.end(), b.begin(), b.end());
    return r;
}

// The memories count as full together only if no status sub-block that can be read says otherwise;
// a missing one does not stand in the way. With any status but Ready the expected flag is false,
// even where both sub-blocks say full.
TEST(SmssnRead, MemoryStatus) {
    struct Case {
        const char* name;
        Bytes reply;
        SmssnStatus status;
        bool full;
    };
    const Case cases[] = {
        {"both full", Status(0, {StatusSb(2, 1), StatusSb(1, 1)}), SmssnStatus::Ready, true},
        {"phone full only", Status(0, {StatusSb(2, 1), StatusSb(1, 0)}), SmssnStatus::Ready, false},
        {"sim full only", Status(0, {StatusSb(2, 0), StatusSb(1, 1)}), SmssnStatus::Ready, false},
        {"no sim sub-block counts as full", Status(0, {StatusSb(2, 1)}), SmssnStatus::Ready, true},
        {"no sub-blocks", Status(0, {}), SmssnStatus::Ready, true},
        {"not ready", Status(15, {StatusSb(2, 1), StatusSb(1, 1)}), SmssnStatus::NotReady, false},
        {"another status", Status(3, {StatusSb(2, 1), StatusSb(1, 1)}), SmssnStatus::Failed, false},
        {"too short for the count byte", Bytes{1, 0x09, 0}, SmssnStatus::Failed, false},
        {"a sub-block past the end", [] {
             // The count still says 2, but the last sub-block claims 12 bytes and only 11 are
             // left, so the whole reply fails although the first one is intact.
             Bytes r = Status(0, {StatusSb(2, 0), StatusSb(1, 1)});
             r.pop_back();
             return r;
         }(), SmssnStatus::Failed, false},
        {"a sub-block of length 0", Bytes{1, 0x09, 0, 1, 2, 0}, SmssnStatus::Failed, false},
        {"a status sub-block too short for its full byte is passed over",
         Status(0, {Bytes{2, 10, 2, 0, 0, 0, 0, 0, 0, 0}, StatusSb(1, 1)}), SmssnStatus::Ready, true},
    };
    for (const Case& c : cases) {
        const SmssnStatusInfo s = smssn_status_read(c.reply.data(), c.reply.size());
        EXPECT_EQ(s.status, c.status) << c.name;
        EXPECT_EQ(s.all_full, c.full) << c.name;
    }
}

// The two numbers differ in byte order: bytes 4 and 5 hold the count low byte first (05 01 is
// 0x0105), bytes 6 and 7 the second number high byte first (01 02 is 0x0102).
TEST(SmssnRead, CountLowByteFirst) {
    struct Case {
        const char* name;
        Bytes reply;
        bool news;
        std::uint16_t count, second;
    };
    const Case cases[] = {
        {"one", {1, 0x21, 0, 0, 1, 0, 0x00, 0x07}, true, 1, 7},
        {"low byte first", {1, 0x21, 0, 0, 0x05, 0x01, 0x01, 0x02}, true, 0x0105, 0x0102},
        {"none", {1, 0x21, 0, 0, 0, 0, 0x01, 0x02}, false, 0, 0},
        {"a failed count", {1, 0x21, 2, 0, 5, 0, 0, 1}, false, 0, 0},
        {"one byte short", {1, 0x21, 0, 0, 5, 0, 0}, false, 0, 0},
    };
    for (const Case& c : cases) {
        // Filled with a pattern so that a reader that returns false without writing is caught:
        // both numbers must come back as 0, even in the case "none", whose reply carries a second
        // number.
        SmssnCounts counts{0xAAAA, 0xAAAA};
        EXPECT_EQ(smssn_count_read(c.reply.data(), c.reply.size(), &counts), c.news) << c.name;
        EXPECT_EQ(counts.count, c.count) << c.name;
        EXPECT_EQ(counts.second, c.second) << c.name;
    }
}

TEST(SmssnRead, StoredMessage) {
    Bytes r{1, 0x23, 0, 3, 2, 2, 0, 5, 0, 0, 0, 1};
    EXPECT_EQ(smssn_stored_read(r.data(), r.size()), SmssnStored::Count);
    // Byte 11 is the flag: 1 asks for a count, 2 for the indicator.
    r[11] = 2;
    EXPECT_EQ(smssn_stored_read(r.data(), r.size()), SmssnStored::Indicator);
    // The status in byte 2 goes first: a failed reply stays failed although its flag is still
    // valid.
    r[2] = 2;
    EXPECT_EQ(smssn_stored_read(r.data(), r.size()), SmssnStored::Failed);
    // The status is put right again, so that the missing flag byte alone makes the next read fail:
    // 11 bytes end at offset 10.
    r[2] = 0;
    r.pop_back();
    EXPECT_EQ(smssn_stored_read(r.data(), r.size()), SmssnStored::Failed) << "one byte short of the flag";
}

TEST(SmssnRead, FuzzEntryReplayed) {
    // Each input is a reply with one more byte in front: 0 before the status reply, 1 before the
    // count and 2 before the stored message.
    const std::vector<Bytes> inputs = {
        [] { Bytes b = Status(0, {StatusSb(2, 1), StatusSb(1, 1)}); b.insert(b.begin(), 0); return b; }(),
        Bytes{1, 1, 0x21, 0, 0, 5, 1, 0, 7},
        Bytes{2, 1, 0x23, 0, 3, 2, 2, 0, 5, 0, 0, 0, 1},
    };
    // The lengths run from 0 up to and including the full size, so the 29 bytes of the first input
    // give 30 calls, the empty one among them.
    for (const Bytes& in : inputs)
        for (std::size_t n = 0; n <= in.size(); ++n) EXPECT_EQ(smssn_fuzz_one(in.data(), n), 0);
}

}  // namespace
}  // namespace smssn_read_test
