// The catalogue's stored side on a fresh permanent memory: the tone type
// settings records and their loading from the tone type table, the lookups
// over built-in tones and stored tunes, and the tone source class.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/fatal.h"
#include "os_mem.h"
#include "pack_file.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "srvtone.h"
#include "srvtone_catalogue.h"
#include "srvtone_tunecontrol_basic.h"
#include "text.h"
#include "tones.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A stored record: type, n, L, the name's units, the data.
Bytes StoredRecord(std::uint8_t type, const std::vector<std::uint16_t>& name, const Bytes& data) {
    // The name length counts 16-bit units and the data length is two bytes, low byte first. Type 3
    // with the name "AB" and four data bytes becomes 3, 2, 4, 0, 'A', 0, 'B', 0 and the data, 12
    // bytes in all. The casts limit a name to 255 units and the data to 65535 bytes.
    Bytes b = {type, static_cast<std::uint8_t>(name.size()), static_cast<std::uint8_t>(data.size()),
               static_cast<std::uint8_t>(data.size() >> 8)};
    for (std::uint16_t u : name) {
        b.push_back(static_cast<std::uint8_t>(u));
        b.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Each test starts the permanent memory for itself, so the records it expects are those it wrote
// or loaded. The folder is a member and so outlives TearDown: the memory is stopped before the
// folder object is destroyed.
class SrvToneStored : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path.empty());
        ASSERT_TRUE(pmm_test_start());
        // Built-in tones and the tone type table come from this pack. A test that puts its own
        // pack in place switches back at its end.
        pack_test::PackFile::UseRunDirectoryPack();
    }
    void TearDown() override {
        CM_Source_ParkedTableFree();
        pmm_stop();
    }
    // Takes a tune id, not a record number: stored ids start at 404, so 405 goes to record 1 and
    // 408 to record 4. A smaller id would wrap around in the cast. A failed ASSERT here leaves
    // this helper but not the calling test, which runs on with the failure noted.
    static void Store(std::uint16_t id, Bytes record) {
        ASSERT_EQ(pmm_record_write(SRVTONE_STORED_GROUP, static_cast<std::uint16_t>(id - 404), record.data(),
                                   static_cast<std::int32_t>(record.size())),
                  PMM_OK);
    }
    // A read of zero bytes into no buffer fetches the status alone. A record that is allocated but
    // unfinished answers PMM_EMPTY, so it counts as absent here.
    static bool Exists(std::uint8_t group, std::uint16_t record) {
        return pmm_record_read(group, record, 0, 0, nullptr) == PMM_OK;
    }
    PmmTestFolder folder_;
};

TEST_F(SrvToneStored, SettingsRoundTripAndTypeNoneFails) {
    // The fields add up to 20 bytes without padding (2 + 2 + 4 + 4 + four single bytes + 2 + 1 +
    // 1), which is why memcmp can compare two of these structures and why the raw record below can
    // be listed byte by byte. The transposition -3 appears there as 0xFD.
    SrvtoneTypeSettings s{7, 7, 39, 40, 6, -3, 2, 0xFF, 0x0022, 4, 5};
    EXPECT_TRUE(srvtone_settings_write(3, &s));
    SrvtoneTypeSettings r{};
    ASSERT_TRUE(srvtone_settings_read(3, &r));
    EXPECT_EQ(std::memcmp(&r, &s, sizeof s), 0);
    Bytes raw(20);
    ASSERT_EQ(pmm_record_read(SRVTONE_SETTINGS_GROUP, 3, 0, -1, raw.data()), PMM_OK);
    EXPECT_EQ(raw, (Bytes{7, 0, 7, 0, 39, 0, 0, 0, 40, 0, 0, 0, 6, 0xFD, 2, 0xFF, 0x22, 0, 4, 5})) << "host order";

    // The count is taken before and after the refused calls, so a write that returned false but
    // still left a record behind would be noticed.
    std::uint16_t before = 0, after = 0;
    ASSERT_EQ(pmm_group_record_count_get(SRVTONE_SETTINGS_GROUP, &before), PMM_OK);
    EXPECT_FALSE(srvtone_settings_write(SRVTONE_TYPE_NONE, &s));
    EXPECT_FALSE(srvtone_settings_read(SRVTONE_TYPE_NONE, &r));
    ASSERT_EQ(pmm_group_record_count_get(SRVTONE_SETTINGS_GROUP, &after), PMM_OK);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(srvtone_settings_read(4, &r)) << "never written";
    // A record shorter than 20 bytes does not read.
    std::uint8_t shorter[19] = {};
    ASSERT_EQ(pmm_record_write(SRVTONE_SETTINGS_GROUP, 5, shorter, 19), PMM_OK);
    EXPECT_FALSE(srvtone_settings_read(5, &r));
}

// The group is empty at first, so even an unforced load has to write a record for each table
// entry. The expected values come from the table itself, apart from the categories, the tone
// numbers and the transposition, which is 0.
TEST_F(SrvToneStored, TableLoadWritesEveryTypesDefaults) {
    ASSERT_EQ(srvtone_tonetable_load(false), 1);
    for (std::size_t i = 0; i < SRVTONE_TYPE_TABLE_ENTRIES; ++i) {
        SrvToneTypeEntry e{};
        ASSERT_TRUE(srvtone_tone_type_entry_at(i, &e));
        SrvtoneTypeSettings s{};
        ASSERT_TRUE(srvtone_settings_read(e.type, &s)) << "type " << int(e.type);
        // These three types have no tone: their category is 0xFFFF and their number 0. The others
        // get category 7, the built-in tones.
        const bool none = e.type == 0 || e.type == 12 || e.type == 29;
        EXPECT_EQ(s.main_category, none ? 0xFFFF : 7) << "type " << int(e.type);
        EXPECT_EQ(s.alt_category, s.main_category);
        EXPECT_EQ(s.main_number, none ? 0u : srvtone_default_tone(e.type)) << "type " << int(e.type);
        EXPECT_EQ(s.alt_number, s.main_number);
        EXPECT_EQ(s.volume, e.volume);
        EXPECT_EQ(s.transposition, 0);
        EXPECT_EQ(s.priority, e.priority);
        EXPECT_EQ(s.repeat, e.repeat);
        EXPECT_EQ(s.flags, e.flags);
        EXPECT_EQ(s.option, e.option);
        EXPECT_EQ(s.routing, e.routing);
    }
    SrvtoneTypeSettings s{};
    // The loop compares with srvtone_default_tone, which could be wrong in the same way as the
    // load. The fixed number 39 checks one type independently.
    ASSERT_TRUE(srvtone_settings_read(3, &s));
    EXPECT_EQ(s.main_number, 39u) << "type 3's first tone";
}

TEST_F(SrvToneStored, TableLoadKeepsBuiltInSourcesUnlessForced) {
    ASSERT_EQ(srvtone_tonetable_load(false), 1);
    SrvtoneTypeSettings base{};
    ASSERT_TRUE(srvtone_settings_read(3, &base));
    struct Case {
        std::uint8_t type;
        std::uint16_t main, alt;
        bool rewritten;
    };
    // An unforced load keeps a record when both categories are 7. One differing category, main or
    // alternative, is enough to have the whole record rewritten.
    const Case cases[] = {
        {3, 7, 7, false},           // both built-in: kept
        {4, 5, 7, true},            // main from elsewhere
        {5, 7, 1, true},            // alternative from elsewhere
        {12, 0xFFFF, 0xFFFF, true}, // no source: rewritten at every load
        {29, 0xFFFF, 0xFFFF, true},
    };
    for (const Case& c : cases) {
        SrvtoneTypeSettings s = base;
        s.main_category = c.main;
        s.alt_category = c.alt;
        s.volume = 9;
        // The transposition tells the two outcomes apart: the load writes 0 for each type, so a 5
        // read back means the record was kept. The volume is no such sign, as its default comes
        // from the type's table entry.
        s.transposition = 5;
        ASSERT_TRUE(srvtone_settings_write(c.type, &s));
    }
    ASSERT_EQ(pmm_record_delete(SRVTONE_SETTINGS_GROUP, 6), PMM_OK);
    ASSERT_EQ(srvtone_tonetable_load(false), 1);
    for (const Case& c : cases) {
        SrvtoneTypeSettings s{};
        ASSERT_TRUE(srvtone_settings_read(c.type, &s));
        EXPECT_EQ(s.transposition, c.rewritten ? 0 : 5) << "type " << int(c.type);
    }
    SrvtoneTypeSettings s{};
    EXPECT_TRUE(srvtone_settings_read(6, &s)) << "a missing record is written";
    // Type 3 kept its 5 through the unforced load above, so the 0 after this one is due to the
    // forcing.
    ASSERT_EQ(srvtone_tonetable_load(true), 1);
    ASSERT_TRUE(srvtone_settings_read(3, &s));
    EXPECT_EQ(s.transposition, 0) << "forced";
}

// The pack made here has a tone section with one tone but no type table. Even a forced load must
// then return 0 and leave the stored settings alone, not clear them first.
TEST_F(SrvToneStored, TableLoadWithoutTableLeavesTheGroup) {
    ppmgen::PackWriter writer("tone test", "US");
    writer.begin_section(ppmgen::fourcc('T', 'E', 'X', 'T'), "TEXTS");
    writer.begin_section(ppmgen::kToneSection, "TONES");
    writer.add_chunk(ppmgen::kToneChunk, ppmgen::tone_chunk_data({1, 3, "T", {0, 64 + 30, 10, SRVTONE_SEQ_END}}));
    pack_test::PackFile file;
    file.Use(writer.finish());
    SrvtoneTypeSettings s{7, 7, 1, 1, 5, 0, 1, 1, 0, 0, 0};
    ASSERT_TRUE(srvtone_settings_write(3, &s));
    EXPECT_EQ(srvtone_tonetable_load(true), 0);
    std::uint16_t count = 0;
    ASSERT_EQ(pmm_group_record_count_get(SRVTONE_SETTINGS_GROUP, &count), PMM_OK);
    // The one record is the test's own, and its volume of 5 shows it was not overwritten.
    EXPECT_EQ(count, 1);
    SrvtoneTypeSettings r{};
    ASSERT_TRUE(srvtone_settings_read(3, &r));
    EXPECT_EQ(r.volume, 5);
    // Switches back before the local pack object goes out of scope. If an ASSERT skips this line,
    // the next test's SetUp selects the run directory's pack anyway.
    pack_test::PackFile::UseRunDirectoryPack();
}

// A built-in tone's lookup returns a pointer into the built-in data and a stored tune's returns
// the caller's header buffer. That buffer must therefore stay alive and unchanged while the result
// is passed on to the name and data lookups.
TEST_F(SrvToneStored, LookupsOverBuiltInAndStoredTones) {
    std::uint8_t header[4];
    const std::uint8_t* builtin = srvtone_tone_get(1, header);
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(builtin, srvtone_tone_get_builtin(1));
    EXPECT_EQ(srvtone_tone_get(SRVTONE_CHUNK_TYPE_TABLE, header), nullptr);
    EXPECT_EQ(srvtone_tone_get(404, header), nullptr) << "no record";
    // Stored ids end at 408, record 4, so 409 is refused as an id, whereas 404 is a valid id whose
    // record is not there yet.
    EXPECT_EQ(srvtone_tone_get(409, header), nullptr) << "no stored id";

    const Bytes data = {0, 64 + 30, 10, SRVTONE_SEQ_END};
    Store(405, StoredRecord(3, {'A', 'B'}, data));
    const std::uint8_t* stored = srvtone_tone_get(405, header);
    ASSERT_EQ(stored, header);
    EXPECT_EQ(header[0], 3);
    // The record holds n = 2 for "AB", but the lookup hands out 3. Code that reads the header must
    // not take this byte for the stored one.
    EXPECT_EQ(header[1], 3) << "n + 1";
    EXPECT_EQ(srvtone_record_data_length(header), 4);
    std::uint16_t name[8];
    // The returned length leaves out the terminating 0, which is written as the third unit.
    EXPECT_EQ(srvtone_tone_name_get(name, 8, 405, stored, 0), 2u);
    EXPECT_EQ(name[0], 'A');
    EXPECT_EQ(name[1], 'B');
    EXPECT_EQ(name[2], 0);
    EXPECT_EQ(srvtone_tone_name_get(name, 8, 405, stored, 7), 2u) << "stored tunes keep their names";
    std::uint8_t read[8];
    ASSERT_EQ(srvtone_tone_data_get(read, 8, 405, stored), 4u);
    EXPECT_EQ(Bytes(read, read + 4), data);
    // Four bytes do not fit into three: the result is 0, not a shortened copy.
    EXPECT_EQ(srvtone_tone_data_get(read, 3, 405, stored), 0u) << "no room";

    EXPECT_EQ(srvtone_tone_type(405), 3);
    EXPECT_EQ(srvtone_tone_type(404), 0);
    EXPECT_EQ(srvtone_tone_type(8), 24);
    EXPECT_EQ(srvtone_tone_type(98), 0) << "no such id";
    // An id and its index can differ: 100 leads to index 145, while the stored id 406 maps to
    // itself. Index 0 means there is no such tone.
    EXPECT_EQ(srvtone_tone_lookup_index(100), 145);
    EXPECT_EQ(srvtone_tone_lookup_index(98), 0);
    EXPECT_EQ(srvtone_tone_lookup_index(406), 406);

    // A built-in name with a number is the numbered text.
    const std::uint8_t* tone = srvtone_tone_get(2, header);
    ASSERT_NE(tone, nullptr);
    const ucs2_char* expected = text_format(TEXT_ID(SRVTONE_TEXT_NUMBERED_NAME), 12u);
    std::vector<std::uint16_t> want(expected, expected + ucs2_strlen(expected));
    std::uint16_t numbered[64];
    const std::size_t units = srvtone_tone_name_get(numbered, 64, 2, tone, 12);
    EXPECT_EQ(std::vector<std::uint16_t>(numbered, numbered + units), want);
}

TEST_F(SrvToneStored, StoredRecordShorterThanItsHeaderIsReported) {
    // The header announces 3 name units and 10 data bytes; 1 unit is there.
    Store(407, Bytes{5, 3, 10, 0, 'X', 0});
    std::uint8_t header[4];
    const std::uint8_t* stored = srvtone_tone_get(407, header);
    ASSERT_NE(stored, nullptr);
    const unsigned long reported = host::assert_report_count();
    // Filled with ones, so that the 0 expected in the first unit must have been written by the
    // failing lookup.
    std::uint16_t name[8] = {1, 1, 1};
    EXPECT_EQ(srvtone_tone_name_get(name, 8, 407, stored, 0), 0u);
    EXPECT_EQ(name[0], 0);
    std::uint8_t data[16];
    EXPECT_EQ(srvtone_tone_data_get(data, 16, 407, stored), 0u);
    // One report from the name lookup and one from the data lookup, counted from just before the
    // two calls.
    EXPECT_EQ(host::assert_report_count(), reported + 2);
}

TEST_F(SrvToneStored, SourceHoldsTheTonesDataAndName) {
    toneserver_tune_source_register();
    struct Case {
        std::uint32_t id;
        bool exists;
    };
    Store(408, StoredRecord(2, {'Z'}, {0, 64 + 20, 5, SRVTONE_SEQ_END}));
    // The cases cover a built-in tone whose id is used directly, one found through another index
    // (100), a stored tune and four ids without a tone. 0x10008 would become the existing tone 8
    // if it were cut to 16 bits, so it shows that the source checks the full id.
    for (const Case c : {Case{8, true}, Case{100, true}, Case{408, true}, Case{98, false}, Case{404, false},
                         Case{0, false}, Case{0x10008, false}}) {
        const CM_SourceId id{c.id, SRVTONE_SOURCE_CATEGORY};
        CM_Source* s = CM_Source_Create(&id);
        // A source is created even for an id without a tone; it then has length 0 and is at its
        // end after a read that returns nothing.
        ASSERT_NE(s, nullptr) << "id " << c.id;
        const std::uint16_t index = c.id <= 0xFFFF ? srvtone_tone_lookup_index(static_cast<std::uint16_t>(c.id)) : 0;
        std::uint8_t header[4];
        const std::uint8_t* record = index ? srvtone_tone_get(index, header) : nullptr;
        ASSERT_EQ(record != nullptr, c.exists) << "id " << c.id;
        Bytes want(record ? srvtone_record_data_length(record) : 0);
        if (record) ASSERT_EQ(srvtone_tone_data_get(want.data(), want.size(), index, record), want.size());
        EXPECT_EQ(CM_Source_GetLength(s), want.size()) << "id " << c.id;
        // Eight bytes more than expected, so a source that delivers too much is caught as well.
        Bytes got(want.size() + 8);
        got.resize(CM_Source_Read(s, got.data(), static_cast<std::uint32_t>(got.size())));
        EXPECT_EQ(got, want) << "id " << c.id;
        EXPECT_TRUE(CM_Source_IsEOF(s)) << "id " << c.id;

        // The answer is a pointer passed as a number, 0 if there is no tone. The block belongs to
        // the caller, who frees it below.
        auto* name = reinterpret_cast<std::uint16_t*>(ooc_send1(s, CM_SOURCE_GET_REQUEST, 0));
        EXPECT_EQ(name != nullptr, c.exists) << "id " << c.id;
        if (name) {
            std::uint16_t expected[64];
            const std::size_t units = srvtone_tone_name_get(expected, 64, index, record, 0);
            // One unit more than the length, so the terminator is compared too.
            EXPECT_EQ(std::vector<std::uint16_t>(name, name + units + 1),
                      std::vector<std::uint16_t>(expected, expected + units + 1));
            os_block_dealloc(name);
        }
        EXPECT_EQ(ooc_send1(s, CM_SOURCE_GET_REQUEST, 5), 0u);
        ooc_send0(s, OOC_DELETE);
    }
}

TEST_F(SrvToneStored, RegisterDiscardsUnfinishedTunesAndDeleteAllClears) {
    Store(404, StoredRecord(1, {'A'}, {0, SRVTONE_SEQ_END}));
    // Forty bytes are reserved and six written, which leaves record 2, tune 406, unfinished: it
    // reads as PMM_EMPTY. Registering the source class removes such a leftover, after which it
    // reads as PMM_MISSING.
    ASSERT_EQ(pmm_record_alloc_at(SRVTONE_STORED_GROUP, 2, 40), PMM_OK);
    std::uint8_t part[6] = {1, 1, 0xFF, 0xFF, 'B', 0};
    ASSERT_EQ(pmm_record_write_part(SRVTONE_STORED_GROUP, 2, part, 6), PMM_OK);
    EXPECT_EQ(pmm_record_read(SRVTONE_STORED_GROUP, 2, 0, 0, nullptr), PMM_EMPTY);
    toneserver_tune_source_register();
    EXPECT_EQ(pmm_record_read(SRVTONE_STORED_GROUP, 2, 0, 0, nullptr), PMM_MISSING);
    EXPECT_TRUE(Exists(SRVTONE_STORED_GROUP, 0)) << "finished tunes stay";
    // The discarded tune's record can be written again under the same id.
    Store(406, StoredRecord(1, {'C'}, {0, SRVTONE_SEQ_END}));
    srvtone_stored_delete_all();
    // Records 0 to 4 are the stored ids 404 to 408.
    for (std::uint16_t r = 0; r < 5; ++r) EXPECT_FALSE(Exists(SRVTONE_STORED_GROUP, r)) << "record " << r;
}

}  // namespace
