// The settings applications' default-backed record sets on the real
// permanent memory of a fresh folder: their defaults, their writes read
// back, the data server's handling of them and its restore to the defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "NvdServer.h"
#include "SettingsRecordSets.h"
#include "pmm.h"
#include "pmm_defrec.h"
#include "pmm_test_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// GoogleTest builds a new fixture for each test, so folder_ exists before SetUp and outlives
// TearDown: permanent memory is stopped while its folder is still there, and no record carries
// over to the next test.
class SettingsRecordSets : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pmm_test_start()); }
    void TearDown() override { pmm_stop(); }
    PmmTestFolder folder_;
};

// ---- group 0x65: timed profile ----

UpfTimedRecordRequest Timed(const Bytes& data = Bytes(UPF_TIMED_RECORD_SIZE, 0xEE)) {
    // The 0xEE fill occurs in no expected record, so a read that leaves a byte untouched shows up.
    // Data shorter than the record leaves zeros behind it, longer data is cut.
    UpfTimedRecordRequest r{};
    r.item = UPF_TIMED_ITEM;
    r.length = UPF_TIMED_RECORD_SIZE;
    std::memcpy(r.data, data.data(), std::min(data.size(), sizeof r.data));
    return r;
}

// Returns the buffer whatever the status, so a caller that passes no pointer sees a failed read
// only in the bytes.
Bytes TimedRead(std::uint8_t* status = nullptr) {
    UpfTimedRecordRequest r = Timed();
    const std::uint8_t st = upf_timed_record_access(UPF_TIMED_READ, &r);
    if (status) *status = st;
    return Bytes(r.data, r.data + sizeof r.data);
}

// Bytes 0 and 1 are the year, 2 to 6 the month down to the second, 7 the previous profile, 8 the
// mode.
const Bytes kTimedDefault = {0, 0, 0, 0, 0, 0, 0, 1, 1, 0};

TEST_F(SettingsRecordSets, TimedProfileRecordReadsItsDefaultUntilWrittenAndAgainAfterARestore) {
    std::uint8_t st = 0xFF;
    EXPECT_EQ(TimedRead(&st), kTimedDefault);
    EXPECT_EQ(st, 0);

    // 2004-02-29 23:59:30, previous profile 3, timed; the year in host order.
    Bytes record(UPF_TIMED_RECORD_SIZE);
    // Copied as a 16-bit value: 2004 is 0x07D4, so a little-endian host stores D4 07.
    const std::uint16_t year = 2004;
    std::memcpy(record.data(), &year, 2);
    const Bytes rest = {2, 29, 23, 59, 30, 3, 2, 0};
    std::copy(rest.begin(), rest.end(), record.begin() + 2);
    UpfTimedRecordRequest w = Timed(record);
    EXPECT_EQ(upf_timed_record_access(UPF_TIMED_WRITE, &w), 0);
    EXPECT_EQ(TimedRead(&st), record);
    EXPECT_EQ(st, 0);
    // Read past the access function, since a conversion done alike in its write and its read would
    // cancel out above.
    Bytes stored(UPF_TIMED_RECORD_SIZE);
    EXPECT_EQ(pmm_record_read(UPF_TIMED_GROUP, 0, 0, UPF_TIMED_RECORD_SIZE, stored.data()), PMM_OK);
    EXPECT_EQ(stored, record) << "the record's bytes as given, in the group's record 0";

    // Kept across a restart of permanent memory.
    pmm_stop();
    ASSERT_TRUE(pmm_test_start());
    EXPECT_EQ(TimedRead(), record);

    // The data server's restore of the settings: the default again.
    EXPECT_EQ(nvd_set_reset(UPF_TIMED_GROUP), 0);
    EXPECT_EQ(TimedRead(&st), kTimedDefault);
    EXPECT_EQ(st, 0);
}

TEST_F(SettingsRecordSets, TimedProfileRecordRequestsOutsideTheRecordFail) {
    // Differs from both the default and the 0x55 fill of the refused writes, so the last check
    // notices a reset as well as a stray write.
    const Bytes record = {0xD4, 0x07, 12, 31, 8, 0, 0, 2, 2, 0};
    UpfTimedRecordRequest w = Timed(record);
    ASSERT_EQ(upf_timed_record_access(UPF_TIMED_WRITE, &w), 0);

    // Each row spoils one of mode, item and length and keeps the other two valid, so a failure
    // points at one check. Record 1 is refused here although the set has it: this access serves
    // record 0 alone.
    struct Case {
        const char* what;
        std::uint8_t mode;
        std::uint32_t item;
        std::uint16_t length;
    } cases[] = {
        {"mode 0", 0, UPF_TIMED_ITEM, UPF_TIMED_RECORD_SIZE},
        {"mode 3", 3, UPF_TIMED_ITEM, UPF_TIMED_RECORD_SIZE},
        {"record 1", UPF_TIMED_READ, UPF_TIMED_ITEM + 1, UPF_TIMED_RECORD_SIZE},
        {"record 1", UPF_TIMED_WRITE, UPF_TIMED_ITEM + 1, UPF_TIMED_RECORD_SIZE},
        {"another group", UPF_TIMED_READ, 0x00CB0000, UPF_TIMED_RECORD_SIZE},
        {"another group", UPF_TIMED_WRITE, 0x00CB0000, UPF_TIMED_RECORD_SIZE},
        {"length 9", UPF_TIMED_READ, UPF_TIMED_ITEM, 9},
        {"length 9", UPF_TIMED_WRITE, UPF_TIMED_ITEM, 9},
        {"length 11", UPF_TIMED_READ, UPF_TIMED_ITEM, 11},
        {"length 11", UPF_TIMED_WRITE, UPF_TIMED_ITEM, 11},
    };
    for (const Case& c : cases) {
        UpfTimedRecordRequest r = Timed(Bytes(UPF_TIMED_RECORD_SIZE, 0x55));
        r.item = c.item;
        r.length = c.length;
        EXPECT_NE(upf_timed_record_access(c.mode, &r), 0) << c.what << " mode " << int(c.mode);
        // A refused read must clear all ten bytes, whatever length was asked for, so the 0x55 fill
        // may not survive.
        if (c.mode == UPF_TIMED_READ) EXPECT_EQ(Bytes(r.data, r.data + 10), Bytes(10, 0)) << c.what;
    }
    EXPECT_NE(upf_timed_record_access(UPF_TIMED_READ, nullptr), 0);
    EXPECT_NE(upf_timed_record_access(UPF_TIMED_WRITE, nullptr), 0);
    EXPECT_EQ(TimedRead(), record) << "no failed request changed the record";
}

TEST_F(SettingsRecordSets, TimedProfileSetInTheDataServersList) {
    const auto sets = nvd_sets();
    EXPECT_EQ(std::count(sets.begin(), sets.end(), upf_timed_record_set()), 1);
    const pmm_defrec_set* set = upf_timed_record_set();
    EXPECT_EQ(set->group, UPF_TIMED_GROUP);
    EXPECT_EQ(set->record_count, UPF_TIMED_RECORDS);

    // The server's reads and writes of the set stay inside its 10-byte
    // records of 0 to 2.
    Bytes out(UPF_TIMED_RECORD_SIZE, 0xEE);
    EXPECT_EQ(nvd_set_read(UPF_TIMED_ITEM, 0, UPF_TIMED_RECORD_SIZE, 0xFFFF, out.data()), 0);
    EXPECT_EQ(out, kTimedDefault);
    // Nothing is stored yet, so the nine bytes not written must come from the default.
    Bytes mode = {4};
    EXPECT_EQ(nvd_set_write(UPF_TIMED_ITEM, 0, 1, 8, mode.data()), 0);
    Bytes want = kTimedDefault;
    want[8] = 4;
    EXPECT_EQ(TimedRead(), want) << "a part of the record written";
    // Length comes before offset: 2 bytes at 9 would end at 11 and are refused, 2 at 8 end exactly
    // at 10.
    Bytes two(2, 0x77);
    EXPECT_NE(nvd_set_write(UPF_TIMED_ITEM, 0, 2, 9, two.data()), 0) << "beyond the record";
    EXPECT_EQ(nvd_set_write(UPF_TIMED_ITEM, 0, 2, 8, two.data()), 0) << "up to its end";
    EXPECT_NE(nvd_set_read(UPF_TIMED_ITEM, 0, 11, 0xFFFF, out.data()), 0);
    EXPECT_NE(nvd_set_read(UPF_TIMED_ITEM + 3, 0, 10, 0xFFFF, out.data()), 0) << "no record 3";
    // The buffer still holds record 0's default, so the zeros must come from this read: record 2
    // has a default of its own.
    EXPECT_EQ(nvd_set_read(UPF_TIMED_ITEM + 2, 0, 10, 0xFFFF, out.data()), 0);
    EXPECT_EQ(out, Bytes(10, 0));
    // Bytes 8 and 9 are 0x77 by now, which gives the reset something to undo.
    EXPECT_EQ(nvd_set_reset(UPF_TIMED_GROUP), 0);
    EXPECT_EQ(TimedRead(), kTimedDefault);
}

// ---- end of group 0x65 ----

}  // namespace
