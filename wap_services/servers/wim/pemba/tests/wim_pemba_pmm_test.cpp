// The WIM's permanent-memory wrappers: the status map, and each wrapper on
// a fresh data folder with the WIM store's certificate group (83: 64 records
// by number), a group with creatable records (77) and a group the manager
// does not have (1).
#include <gtest/gtest.h>

#include <vector>

#include "host/fatal.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "wim_pemba.h"

namespace {

// Calls the wrappers against a running manager and compares their WIM statuses, the bytes read
// back and the counts with expected values. The status map is tested alone; the other tests share
// a fixture that starts the manager on an empty folder, so what a test reads is what its own
// earlier calls stored. The order inside a test therefore matters: writes come before the reads
// that expect them, and a delete or clear comes after those reads. Failed assertions are counted
// as the difference from a value taken beforehand.
constexpr std::uint8_t kCertGroup = 83;
constexpr std::uint8_t kCreatable = 77;
constexpr std::uint8_t kNoGroup = 1;

using Bytes = std::vector<std::uint8_t>;

// Codes with a WIM status of their own map silently, while the rest give 20 and one reported
// assertion. The bare 1 and 0xFF check that codes without a named constant here end the same way.
TEST(WimPembaPmm, StatusMap) {
    struct Case {
        std::uint8_t pmm;
        std::uint8_t wim;
        bool reported;  // a failed assertion
    } const cases[] = {
        {PMM_OK, 0, false},          {PMM_UNKNOWN_GROUP, 2, false}, {PMM_INDEX_RANGE, 22, false},
        {PMM_NO_SPACE, 6, false},    {PMM_RANGE, 23, false},        {PMM_MISSING, 7, false},
        {PMM_DELETE_FAILED, 21, false}, {PMM_STOPPED, 20, true},    {PMM_COUNT_BUSY, 20, true},
        {PMM_EMPTY, 20, true},       {1, 20, true},                 {0xFF, 20, true},
    };
    for (const Case& c : cases) {
        // Taken anew for every case, so a report from one code cannot make up for a missing one
        // from another.
        const unsigned long before = host::assert_report_count();
        EXPECT_EQ(wim_pemba_pmm_status_map(c.pmm), c.wim) << int(c.pmm);
        EXPECT_EQ(host::assert_report_count() - before, c.reported ? 1u : 0u) << int(c.pmm);
    }
}

// Gives each test an empty store, so record numbers, free space and the order of a walk do not
// depend on tests run before.
class WimPembaRecords : public ::testing::Test {
protected:
    // The folder has to be emptied before the manager starts on it. A failed start skips the test
    // body, but TearDown still runs.
    void SetUp() override {
        pmm_test_folder_anew();
        ASSERT_TRUE(pmm_test_start());
    }
    void TearDown() override { pmm_stop(); }

    // The buffer has at least one byte, so a length of 0 would still pass a real pointer and not
    // count as a missing one. The 0xAA filling makes bytes the wrapper left unwritten stand out,
    // and the resize cuts the result to the length asked for.
    static Bytes Read(std::uint8_t group, std::uint16_t record, std::uint32_t offset, std::uint32_t length,
                      std::uint8_t* status) {
        Bytes out(length ? length : 1, 0xAA);
        *status = wim_pemba_pmm_record_read(group, record, offset, length, out.data());
        out.resize(length);
        return out;
    }
};

TEST_F(WimPembaRecords, WriteReadSizeAndDelete) {
    const Bytes data{1, 2, 3, 4, 5};
    struct Write {
        std::uint8_t group;
        std::uint16_t record;
        std::uint32_t length;
        std::uint8_t status;
    } const writes[] = {
        {kCertGroup, 63, 5, WIM_STATUS_OK},         // the last record
        {kCertGroup, 64, 5, WIM_STATUS_BAD_INDEX},  // one past it
        {kCertGroup, 0, 5, WIM_STATUS_OK},
        {kNoGroup, 0, 5, WIM_STATUS_NO_GROUP},
        {kCertGroup, 1, PMM_RECORD_MAX_LENGTH + 1, WIM_STATUS_NO_SPACE},
    };
    // The last length exceeds the five bytes behind data, so the wrapper has to refuse it before
    // the source is read.
    for (const Write& w : writes)
        EXPECT_EQ(wim_pemba_pmm_record_write(w.group, w.record, data.data(), w.length), w.status)
            << int(w.group) << "/" << w.record;

    // Offset 3 of the five-byte record leaves two bytes: length 2 gives {4, 5}, while length 3
    // would end at 6 and is refused, not shortened. Record 5 is a valid number with nothing
    // written; 64 is no number of the group at all.
    struct ReadCase {
        std::uint16_t record;
        std::uint32_t offset, length;
        std::uint8_t status;
        Bytes bytes;
    } const reads[] = {
        {63, 0, 5, WIM_STATUS_OK, data},
        {63, 3, 2, WIM_STATUS_OK, {4, 5}},
        {63, 3, 3, WIM_STATUS_RANGE, {}},  // past the record's end
        {5, 0, 1, WIM_STATUS_NOT_FOUND, {}},
        {64, 0, 1, WIM_STATUS_BAD_INDEX, {}},
    };
    for (const ReadCase& r : reads) {
        std::uint8_t status = 0xEE;
        const Bytes got = Read(kCertGroup, r.record, r.offset, r.length, &status);
        EXPECT_EQ(status, r.status) << r.record << "+" << r.offset;
        if (r.status == WIM_STATUS_OK) EXPECT_EQ(got, r.bytes) << r.record << "+" << r.offset;
    }

    std::uint32_t size = 0;
    EXPECT_EQ(wim_pemba_pmm_record_size_get(kCertGroup, 63, &size), WIM_STATUS_OK);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(wim_pemba_pmm_record_size_get(kCertGroup, 5, &size), WIM_STATUS_NOT_FOUND);

    // Deleting empties the slot but the number stays valid: 63 now answers not found, where 64
    // answers bad index.
    EXPECT_EQ(wim_pemba_pmm_record_delete(kCertGroup, 63), WIM_STATUS_OK);
    EXPECT_EQ(wim_pemba_pmm_record_size_get(kCertGroup, 63, &size), WIM_STATUS_NOT_FOUND);
    EXPECT_EQ(wim_pemba_pmm_record_delete(kCertGroup, 64), WIM_STATUS_BAD_INDEX);
    EXPECT_EQ(wim_pemba_pmm_record_delete(kNoGroup, 0), WIM_STATUS_NO_GROUP);
}

TEST_F(WimPembaRecords, CreateWalkCountsAndClear) {
    const Bytes data{7, 8};
    // Both start at 0xFFFF, so creates that left their number unset would leave them equal and
    // fail the comparison.
    std::uint16_t first = 0xFFFF, second = 0xFFFF;
    EXPECT_EQ(wim_pemba_pmm_record_create(kCreatable, data.data(), 2, &first), WIM_STATUS_OK);
    EXPECT_EQ(wim_pemba_pmm_record_create(kCreatable, data.data(), 2, &second), WIM_STATUS_OK);
    EXPECT_NE(first, second);
    std::uint16_t none = 0;
    EXPECT_EQ(wim_pemba_pmm_record_create(kNoGroup, data.data(), 2, &none), WIM_STATUS_NO_GROUP);

    // The walk ends with 1, not with the manager's no-further-record.
    std::vector<std::uint16_t> walked;
    // PMM_CURSOR_NONE starts a walk from the beginning; each successful step then leaves the
    // number of the record found in the cursor.
    std::uint16_t cursor = PMM_CURSOR_NONE;
    std::uint8_t status;
    while ((status = wim_pemba_pmm_record_next(kCreatable, &cursor)) == WIM_STATUS_OK) walked.push_back(cursor);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(walked, (std::vector<std::uint16_t>{first, second}));
    cursor = PMM_CURSOR_NONE;
    EXPECT_EQ(wim_pemba_pmm_record_next(kNoGroup, &cursor), WIM_STATUS_NO_GROUP);

    // The same limit as a 32-bit and a 16-bit result: 64 records, hence 63 as the last valid
    // number.
    std::uint32_t count32 = 0;
    std::uint16_t count16 = 0;
    EXPECT_EQ(wim_pemba_pmm_max_records_get(kCertGroup, &count32), WIM_STATUS_OK);
    EXPECT_EQ(wim_pemba_pmm_max_records_get16(kCertGroup, &count16), WIM_STATUS_OK);
    EXPECT_EQ(count32, 64u);
    EXPECT_EQ(count16, 64u);
    EXPECT_EQ(wim_pemba_pmm_max_records_get(kNoGroup, &count32), WIM_STATUS_NO_GROUP);

    // Measured while both two-byte records are still stored. Each takes its data and a header, so
    // the clear has to give back 4 bytes and two headers.
    std::uint32_t freeBefore = 0, freeAfter = 0;
    EXPECT_EQ(wim_pemba_pmm_group_free_get(kCreatable, &freeBefore), WIM_STATUS_OK);
    EXPECT_EQ(wim_pemba_pmm_group_clear(kCreatable), WIM_STATUS_OK);
    EXPECT_EQ(wim_pemba_pmm_group_free_get(kCreatable, &freeAfter), WIM_STATUS_OK);
    EXPECT_EQ(freeAfter, freeBefore + 2 * (2 + PMM_HEADER_SIZE));
    cursor = PMM_CURSOR_NONE;
    EXPECT_EQ(wim_pemba_pmm_record_next(kCreatable, &cursor), 1);
    EXPECT_EQ(wim_pemba_pmm_group_clear(kNoGroup), WIM_STATUS_NO_GROUP);
}

// A missing pointer is the named failed assertion, and the manager is not
// asked.
TEST_F(WimPembaRecords, MissingPointersAreReported) {
    // The record exists with one byte, so the null pointer is what gets the calls below refused.
    const Bytes data{1};
    ASSERT_EQ(wim_pemba_pmm_record_write(kCertGroup, 2, data.data(), 1), WIM_STATUS_OK);
    const unsigned long before = host::assert_report_count();
    EXPECT_EQ(wim_pemba_pmm_max_records_get(kCertGroup, nullptr), WIM_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(wim_pemba_pmm_max_records_get16(kCertGroup, nullptr), WIM_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(wim_pemba_pmm_record_size_get(kCertGroup, 2, nullptr), WIM_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(wim_pemba_pmm_group_free_get(kCertGroup, nullptr), WIM_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(wim_pemba_pmm_record_read(kCertGroup, 2, 0, 1, nullptr), WIM_STATUS_BAD_ARGUMENT);
    // A null source is refused even with length 0. Taken as an empty write, it would change the
    // size of 1 checked at the end.
    EXPECT_EQ(wim_pemba_pmm_record_write(kCertGroup, 2, nullptr, 0), WIM_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(host::assert_report_count() - before, 6u);
    // The record is as it was.
    std::uint32_t size = 0;
    EXPECT_EQ(wim_pemba_pmm_record_size_get(kCertGroup, 2, &size), WIM_STATUS_OK);
    EXPECT_EQ(size, 1u);
}

}  // namespace
