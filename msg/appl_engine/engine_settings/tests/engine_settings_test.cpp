// The message engine's settings: the setting values and their ranges, the
// store of group 0xE4's records, the record set's access handler (the
// values checked on the record as a write leaves it), the MMS settings
// record's load and save, and the shared message setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "NvdServer.h"
#include "mms_settings_store.h"
#include "pmm_defrec.h"
#include "settings_access_fuzz_entry.h"
#include "settings_records.h"
#include "settings_test_support.h"
#include "setting_values.h"
#include "sms_ui_params.h"

namespace engine_settings_test {
namespace {

using settings_test::Bytes;
using settings_test::MemoryStore;

class SettingValues : public engine_test::EngineHeapCase {};

TEST_F(SettingValues, ByteSettingsTakeOnlyValuesInTheirRanges) {
    const ByteRange ranges[] = {{1, 3}, {10, 12}};
    ByteSetting s(2, 1, ranges, 2);
    struct Case {
        std::uint8_t v;
        bool allowed;
    } cases[] = {{0, false}, {1, true}, {3, true}, {4, false}, {9, false}, {10, true}, {12, true}, {13, false},
                 {255, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(s.is_allowed(c.v), c.allowed) << int(c.v);
        ByteSetting t(2, 1, ranges, 2);
        EXPECT_EQ(t.set(c.v), c.allowed ? 1 : 0) << int(c.v);
        EXPECT_EQ(t.value(), c.allowed ? c.v : 2) << int(c.v);
        EXPECT_EQ(t.changed(), c.allowed) << int(c.v);
    }
    // The default list is 0 to 255.
    FlagSetting flag(0, 0);
    EXPECT_TRUE(flag.is_allowed(0));
    EXPECT_TRUE(flag.is_allowed(255));
    EXPECT_EQ(flag.set(255), 1);
    flag.clear_changed();
    flag.reset();
    EXPECT_EQ(flag.value(), 0);
    EXPECT_TRUE(flag.changed());
    EXPECT_TRUE(flag.is_default(0));
}

TEST_F(SettingValues, WordAndBlockSettings) {
    const WordRange ranges[] = {{100, 0xFFFE}};
    WordSetting w(100, 200, ranges, 1);
    EXPECT_EQ(w.set(99), 0);
    EXPECT_EQ(w.set(0xFFFF), 0);
    EXPECT_EQ(w.set(0xFFFE), 1);
    EXPECT_EQ(w.value(), 0xFFFE);
    w.reset();
    EXPECT_EQ(w.value(), 200);
    EXPECT_TRUE(w.changed());

    const std::uint8_t def[3] = {1, 2, 3}, four[4] = {4, 4, 4, 4}, five[5] = {5, 5, 5, 5, 5};
    BlockSetting b(4, 3, def);
    EXPECT_EQ(b.set(0, four), 0) << "an empty block";
    EXPECT_EQ(b.set(5, five), 0) << "one byte above the maximum";
    EXPECT_FALSE(b.changed());
    EXPECT_EQ(b.set(4, four), 1) << "at the maximum";
    EXPECT_EQ(Bytes(b.data(), b.data() + b.length()), Bytes(four, four + 4));
    b.reset();
    EXPECT_EQ(Bytes(b.data(), b.data() + b.length()), Bytes(def, def + 3));
}

class SettingsStoreTest : public settings_test::PmmCase {
protected:
    void TearDown() override {
        pmm_defrec_change_hook_set(nullptr);
        PmmCase::TearDown();
    }
};

std::vector<std::pair<std::uint8_t, std::uint32_t>> g_changes;

TEST_F(SettingsStoreTest, RecordsHaveTheirSizesAndNoRecordAbove30) {
    MmsSettingsStore store;
    struct Case {
        std::uint32_t record, length;
        int read, write;
    } cases[] = {
        {0, 8, 1, 1},     {0, 7, 0, 1},     {0, 9, 1, 0},        {1, 364, 1, 1}, {1, 100, 0, 1},
        {1, 365, 1, 0},   {30, 364, 1, 1},  {31, 364, 0, 0},     {31, 8, 0, 0},
    };
    for (const Case& c : cases) {
        Bytes buffer(c.length + 1, 0xEE);
        EXPECT_EQ(store.read(c.record, buffer.data(), c.length), c.read) << c.record << " " << c.length;
        if (c.read == 0) EXPECT_EQ(buffer, Bytes(c.length + 1, 0xEE)) << "untouched";
        Bytes data(c.length, 0x01);
        EXPECT_EQ(store.write(c.record, data.data(), c.length), c.write) << c.record << " " << c.length;
    }
}

TEST_F(SettingsStoreTest, AFreshDeviceReadsTheDefaults) {
    MmsSettingsStore store;
    Bytes record(8);
    ASSERT_EQ(store.read(0, record.data(), 8), 1);
    EXPECT_EQ(record, (Bytes{2, 1, 1, 0, 1, 0, 0, 0}));
    Bytes slot(364, 0xEE);
    ASSERT_EQ(store.read(7, slot.data(), 364), 1);
    EXPECT_EQ(slot, Bytes(364, 0));
    EXPECT_TRUE(Stored(0).empty()) << "defaults are not stored";
}

TEST_F(SettingsStoreTest, WritesStoreWholeRecordsAndAnnounceRecordZero) {
    pmm_defrec_change_hook_set([](std::uint8_t group, std::uint32_t key) { g_changes.emplace_back(group, key); });
    g_changes.clear();
    MmsSettingsStore store;
    const Bytes settings{0, 0, 0, 1, 9, 9, 9, 9};
    ASSERT_EQ(store.write(0, settings.data(), 8), 1);
    EXPECT_EQ(Stored(0), settings);
    const Bytes start{1, 2, 3};
    ASSERT_EQ(store.write(5, start.data(), 3), 1);
    Bytes expected(364, 0);
    std::copy(start.begin(), start.end(), expected.begin());
    EXPECT_EQ(Stored(5), expected) << "a short write: the rest of the record 0";
    EXPECT_EQ(g_changes, (std::vector<std::pair<std::uint8_t, std::uint32_t>>{{0xE4, 0xE40000}}));
    ASSERT_EQ(store.remove(5), 1);
    EXPECT_TRUE(Stored(5).empty());
    EXPECT_EQ(store.remove(5), 0) << "nothing stored";
}

TEST_F(SettingsStoreTest, TheGroupHoldsAllThirtyOneRecordsAtFullSize) {
    MmsSettingsStore store;
    for (std::uint32_t record = 0; record <= 30; ++record) {
        Bytes data(MmsSettingsStore::record_size(record), static_cast<std::uint8_t>(record + 1));
        if (record == 0) data = {2, 1, 1, 0, 1, 0, 0, 0};
        ASSERT_EQ(store.write(record, data.data(), static_cast<std::uint32_t>(data.size())), 1) << record;
    }
    for (std::uint32_t record = 1; record <= 30; ++record)
        EXPECT_EQ(Stored(static_cast<std::uint16_t>(record)), Bytes(364, static_cast<std::uint8_t>(record + 1)));
}

class SettingsAccess : public settings_test::PmmCase {
protected:
    static std::uint8_t Write(std::int32_t offset, Bytes data, std::uint32_t key = MMS_SETTINGS_RECORD_ID) {
        pmm_defrec_request r{key, 0, static_cast<std::uint16_t>(data.size()), offset, data.data()};
        return mms_settings_access(1, &r);
    }
    static std::uint8_t Read(std::int32_t offset, Bytes& data, std::uint32_t key = MMS_SETTINGS_RECORD_ID) {
        pmm_defrec_request r{key, 0, static_cast<std::uint16_t>(data.size()), offset, data.data()};
        return mms_settings_access(2, &r);
    }
    static Bytes Record() {
        MmsSettingsStore store;
        Bytes record(8);
        EXPECT_EQ(store.read(0, record.data(), 8), 1);
        return record;
    }
};

TEST_F(SettingsAccess, OperationsOtherThanReadAndWriteAndOtherRecordsGetTheirCodes) {
    EXPECT_EQ(mms_settings_access(0, nullptr), 3);
    EXPECT_EQ(mms_settings_access(3, nullptr), 6);
    EXPECT_EQ(mms_settings_access(4, nullptr), 7);
    EXPECT_EQ(mms_settings_access(5, nullptr), 1);
    EXPECT_EQ(mms_settings_access(1, nullptr), 1);
    Bytes data{2, 1, 1, 0, 1, 0, 0, 0};
    EXPECT_EQ(Write(-1, data, MMS_SETTINGS_RECORD_ID + 1), 4);
    EXPECT_EQ(Read(-1, data, MMS_SETTINGS_RECORD_ID + 1), 5);
    EXPECT_TRUE(Stored(0).empty() && Stored(1).empty());
}

// Each write on a fresh record (02 01 01 00 01 00 00 00): accepted or
// refused, and the record as it is afterwards.
TEST_F(SettingsAccess, WritesAreCheckedOnTheRecordAsTheyWouldLeaveIt) {
    const Bytes fresh{2, 1, 1, 0, 1, 0, 0, 0};
    struct Case {
        const char* what;
        std::int32_t offset;
        Bytes data;
        std::uint8_t result;
        Bytes after;
    } cases[] = {
        {"whole record", -1, {2, 1, 1, 0, 1, 0, 0, 0}, 0, fresh},
        {"whole record, other values", -1, {0, 0, 0, 1, 7, 7, 7, 7}, 0, {0, 0, 0, 1, 7, 7, 7, 7}},
        {"setting 1 of 3", -1, {3, 1, 1, 0, 1, 0, 0, 0}, 1, fresh},
        {"setting 2 of 2", -1, {2, 2, 1, 0, 1, 0, 0, 0}, 1, fresh},
        {"setting 3 of 2", -1, {2, 1, 2, 0, 1, 0, 0, 0}, 1, fresh},
        {"setting 4 of 2", -1, {2, 1, 1, 2, 1, 0, 0, 0}, 1, fresh},
        {"whole-record offset, 3 bytes: at 0", -1, {0, 0, 0}, 0, {0, 0, 0, 0, 1, 0, 0, 0}},
        {"setting 2 alone, allowed", 1, {0}, 0, {2, 0, 1, 0, 1, 0, 0, 0}},
        {"setting 2 alone, not allowed", 1, {2}, 1, fresh},
        {"settings 3 and 4", 2, {0, 1}, 0, {2, 1, 0, 1, 1, 0, 0, 0}},
        {"setting 4 alone, not allowed", 3, {5}, 1, fresh},
        {"bytes 4 to 7 unchecked", 4, {0xFF, 0xFF, 0xFF, 0xFF}, 0, {2, 1, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"the last byte", 7, {0xAA}, 0, {2, 1, 1, 0, 1, 0, 0, 0xAA}},
        {"one byte past the record", 7, {0xAA, 0xBB}, 1, fresh},
        {"starting past the record", 9, {0}, 1, fresh},
        {"nine bytes", -1, {2, 1, 1, 0, 1, 0, 0, 0, 0}, 1, fresh},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(pmm_group_clear(MMS_SETTINGS_GROUP), PMM_OK);
        EXPECT_EQ(Write(c.offset, c.data), c.result) << c.what;
        EXPECT_EQ(Record(), c.after) << c.what;
        if (c.result == 0) EXPECT_EQ(Stored(0).size(), 8u) << c.what << ": always the whole record";
    }
}

TEST_F(SettingsAccess, ReadsGiveTheRecordOrItsDefaultInsideItsBytes) {
    Bytes whole(8);
    EXPECT_EQ(Read(-1, whole), 0);
    EXPECT_EQ(whole, (Bytes{2, 1, 1, 0, 1, 0, 0, 0}));
    ASSERT_EQ(Write(-1, {1, 0, 0, 1, 4, 5, 6, 7}), 0);
    Bytes part(2);
    EXPECT_EQ(Read(2, part), 0);
    EXPECT_EQ(part, (Bytes{0, 1}));
    Bytes last(1);
    EXPECT_EQ(Read(7, last), 0);
    EXPECT_EQ(last, Bytes{7});
    Bytes past(2, 0xEE);
    EXPECT_EQ(Read(7, past), 1);
    EXPECT_EQ(past, (Bytes{0xEE, 0xEE})) << "nothing written into the request";
}

TEST_F(SettingsAccess, TheDataServerReachesTheSetThroughItsList) {
    const auto sets = nvd_sets();
    EXPECT_NE(std::find(sets.begin(), sets.end(), mms_settings_set()), sets.end());
    const Bytes data{1, 1, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(nvd_set_write(MMS_SETTINGS_RECORD_ID, 0, 8, 0xFFFF, data.data()), 0);
    EXPECT_EQ(Record(), data);
    const Bytes bad{2, 1, 1, 3};
    EXPECT_EQ(nvd_set_write(MMS_SETTINGS_RECORD_ID, 0, 4, 0, bad.data()), 1);
    EXPECT_EQ(Record(), data);
}

TEST_F(SettingsAccess, TheFuzzEntryRunsCleanOverSeeds) {
    const std::vector<Bytes> seeds = {
        {},
        {1, 0, 0xFF, 0xFF, 8, 2, 1, 1, 0, 1, 0, 0, 0},
        {1, 0, 0xFF, 0xFF, 8, 3, 1, 1, 0, 1, 0, 0, 0},
        {1, 0, 7, 0, 2, 0xAA, 0xBB},
        {1, 0, 1, 0, 1, 2, 2, 0, 0, 0, 8},
        {2, 0, 7, 0, 1, 2, 0, 0xFF, 0xFF, 3},
        {1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0},
        {1, 0, 0xFF, 0xFF, 3, 0, 0, 0, 2, 0, 2, 0, 6},
    };
    for (const Bytes& seed : seeds) ASSERT_EQ(settings_access_fuzz_one(seed.data(), seed.size()), 0);
    std::uint32_t state = 122;
    for (int i = 0; i < 600; ++i) {
        Bytes b = seeds[1 + i % (seeds.size() - 1)];
        for (int k = 0; k < 4; ++k) {
            state = state * 1103515245u + 12345u;
            const std::uint8_t v = static_cast<std::uint8_t>(state >> 16);
            if (state >> 31)
                b.push_back(v % 4 == 0 ? v : v % 9);
            else
                b[(state >> 8) % b.size()] = v % 3 == 0 ? v : v % 9;
        }
        ASSERT_EQ(settings_access_fuzz_one(b.data(), b.size()), 0);
    }
}

class SettingsObjects : public settings_test::PmmCase {};

TEST_F(SettingsObjects, AFreshDeviceLoadsTheDefaultSettings) {
    MmsSettingsStore store;
    auto* record = new MmsSettingsRecord(&store);
    ASSERT_EQ(record->load(0), 1);
    EXPECT_EQ(Bytes(record->current(), record->current() + 4), (Bytes{2, 1, 1, 0}));
    EXPECT_EQ(record->setting1()->value(), 2);
    EXPECT_EQ(record->setting2()->value(), 1);
    EXPECT_EQ(record->setting3()->value(), 1);
    EXPECT_EQ(record->setting4()->value(), 0);
    EXPECT_EQ(record->optional1(), nullptr);
    EXPECT_EQ(record->optional2(), nullptr);
    EXPECT_EQ(record->setting1()->set(3), 0);
    EXPECT_EQ(record->setting1()->value(), 2);
    EXPECT_FALSE(record->setting1()->changed());
    EXPECT_EQ(record->setting1()->set(2), 1);
    EXPECT_TRUE(record->setting1()->changed());
    EXPECT_EQ(record->setting2()->set(2), 0) << "setting 2 goes to 1";
    delete record;
}

TEST_F(SettingsObjects, SaveWritesOnlyTheChangedSettingsOverTheStoredRecord) {
    MmsSettingsStore store;
    auto* record = new MmsSettingsRecord(&store);
    ASSERT_EQ(record->load(0), 1);
    // Another party changes setting 2 and byte 5 meanwhile.
    const Bytes theirs{2, 0, 1, 0, 1, 9, 0, 0};
    ASSERT_EQ(store.write(0, theirs.data(), 8), 1);
    ASSERT_EQ(record->setting1()->set(0), 1);
    ASSERT_EQ(record->setting4()->set(1), 1);
    ASSERT_EQ(record->save(), 1);
    EXPECT_EQ(Stored(0), (Bytes{0, 0, 1, 1, 1, 9, 0, 0}));
    EXPECT_EQ(Bytes(record->current(), record->current() + 4), (Bytes{0, 0, 1, 1}));
    EXPECT_EQ(record->setting2()->value(), 0) << "refreshed from the image";
    EXPECT_FALSE(record->setting1()->changed());
    EXPECT_FALSE(record->setting4()->changed());
    // load(which) takes one byte only.
    const Bytes later{1, 1, 0, 0, 1, 0, 0, 0};
    ASSERT_EQ(store.write(0, later.data(), 8), 1);
    ASSERT_EQ(record->load(2), 1);
    EXPECT_EQ(Bytes(record->current(), record->current() + 4), (Bytes{0, 1, 1, 1}));
    delete record;
}

TEST_F(SettingsObjects, ASaveWithoutAReadableRecordAndAFailedWrite) {
    MemoryStore memory;
    memory.fail_reads = true;
    auto* record = new MmsSettingsRecord(&memory);
    ASSERT_EQ(record->setting3()->set(0), 1);
    ASSERT_EQ(record->save(), 1);
    EXPECT_EQ(memory.records[0], (Bytes{2, 1, 0, 0, 1, 0, 0, 0})) << "bytes 4 to 7 the defaults";
    memory.fail_writes = true;
    ASSERT_EQ(record->setting1()->set(1), 1);
    EXPECT_EQ(record->save(), 0);
    EXPECT_TRUE(record->setting1()->changed()) << "nothing changes";
    EXPECT_EQ(record->current()[0], 2);
    EXPECT_EQ(record->load(0), 0) << "the read's result";
    EXPECT_EQ(record->setting1()->value(), 1);
    delete record;
}

TEST_F(SettingsObjects, TheSharedSettingIsItemSevenOfTheMessageSettings) {
    MmsSettingsStore store;
    auto* shared = new SharedMessageSetting(&store);
    EXPECT_EQ(shared->value()->value(), 3) << "item 7's default";
    EXPECT_EQ(shared->value()->set(4), 0);
    ASSERT_EQ(shared->value()->set(1), 1);
    ASSERT_TRUE(shared->save());
    EXPECT_FALSE(shared->value()->changed());
    std::uint8_t item = 0;
    ASSERT_TRUE(msg_sett_read(7, &item, 1));
    EXPECT_EQ(item, 1);
    delete shared;
    auto* again = new SharedMessageSetting(&store);
    EXPECT_EQ(again->value()->value(), 1) << "loaded when made";
    EXPECT_EQ(again->stored(), 1);
    delete again;
}

}  // namespace

}  // namespace engine_settings_test
