// The settings records on a fresh data folder each: the engine option
// record, the date and time record, the environment record, the settings
// kind and the application-settings records, with the WIM service layer's
// record wrappers they are written through.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "os_mem.h"
#include "pmm.h"
#include "pmm_defrec.h"
#include "pmm_test_folder.h"
#include "wap_companions.h"
#include "wapsett_records.h"
#include "wim_pemba.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Adds the allocated blocks of every block set to the heap's allocation figure. Only the sum is
// compared between two readings, so one block lost and another freed in between would cancel out.
unsigned LiveBlocks() {
    unsigned n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

// A phone block copy of a UCS-2 text, as the parser hands them over.
std::uint16_t* Text(const std::u16string& s) {
    // Room for the characters and the closing 0 unit, two bytes each: "prov" takes 10 bytes. The
    // block belongs to whoever receives the pointer; in these tests that is a settings object,
    // released through AppSett_Free.
    auto* t = static_cast<std::uint16_t*>(os_block_alloc(static_cast<std::uint32_t>((s.size() + 1) * 2)));
    for (std::size_t i = 0; i < s.size(); ++i) t[i] = s[i];
    t[s.size()] = 0;
    return t;
}

// Null reads as an empty text, so a comparison through Str does not tell a missing text from an
// empty one.
std::u16string Str(const std::uint16_t* t) {
    std::u16string s;
    if (t)
        for (; *t; ++t) s.push_back(static_cast<char16_t>(*t));
    return s;
}

// Gives each test a fresh folder with a running store, and fails a test that leaves phone memory
// in use. The static helpers go to the store directly, so a test can check what the code under
// test really stored.
class Records : public ::testing::Test {
protected:
    // The count is taken last, so that blocks held by the running store and the option cache
    // belong to the baseline. If the store does not start, the assertion leaves before that and
    // blocks_ stays 0; TearDown still runs.
    void SetUp() override {
        pmm_test_folder_anew();
        ASSERT_TRUE(pmm_test_start());
        engine_options_load();  // the option cache of the fresh folder: all 0
        blocks_ = LiveBlocks();
    }
    // Counts before the store is stopped, because the baseline was taken with the store running.
    void TearDown() override {
        EXPECT_EQ(LiveBlocks(), blocks_) << "phone blocks left behind";
        pmm_stop();
    }

    // The copy gives the write a mutable pointer while the caller's vector stays const.
    static std::uint8_t Put(std::uint8_t group, std::uint16_t record, const Bytes& bytes) {
        Bytes copy = bytes;
        return pmm_record_write(group, record, copy.data(), static_cast<std::int32_t>(copy.size()));
    }
    // The stored record, or nothing when it cannot be read.
    static Bytes Get(std::uint8_t group, std::uint16_t record) {
        // A missing record and an empty one both come back as an empty vector; tests that must
        // tell them apart ask Exists.
        std::uint32_t size = 0;
        if (pmm_record_size_get(group, record, &size) != PMM_OK) return {};
        Bytes b(size);
        if (size && pmm_record_read(group, record, 0, static_cast<std::int32_t>(size), b.data()) != PMM_OK) return {};
        return b;
    }
    static bool Exists(std::uint8_t group, std::uint16_t record) {
        std::uint32_t size = 0;
        return pmm_record_size_get(group, record, &size) == PMM_OK;
    }

    // The count at the end of SetUp, which TearDown expects to find again.
    unsigned blocks_ = 0;
};

// ---- Engine option record ----

TEST_F(Records, EngineRecordWriteTakesRecordsZeroAndOneOnly) {
    const Bytes data(ENGINE_SETT_RECORD_SIZE, 7);
    struct Case {
        std::uint16_t record;
        const void* data;
        bool written;
    };
    // Record 0 appears twice. The delete at the start of each round makes the null case begin
    // without a record, so the empty result shows that nothing was written and not the sevens of
    // the first case.
    const Case cases[] = {{0, data.data(), true}, {1, data.data(), true}, {2, data.data(), false}, {0, nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        pmm_record_delete(ENGINE_SETT_GROUP, c.record);
        EXPECT_EQ(engine_settings_record_write(c.record, c.data, ENGINE_SETT_RECORD_SIZE), c.written);
        EXPECT_EQ(Get(ENGINE_SETT_GROUP, c.record), c.written ? data : Bytes{});
    }
    EXPECT_FALSE(Exists(ENGINE_SETT_GROUP, 2)) << "nothing written for record 2";

    // Record 1 is still there from the loop, since the later rounds delete only records 2 and 0. A
    // read may ask for fewer bytes than the record holds, here the first 4.
    Bytes back(4);
    EXPECT_TRUE(engine_settings_record_read(1, back.data(), 4));
    EXPECT_EQ(back, Bytes(4, 7));
    EXPECT_FALSE(engine_settings_record_read(2, back.data(), 4));
}

TEST_F(Records, EngineInitWritesTheDefaultsOnlyIntoAMissingOrEmptyRecord) {
    EXPECT_TRUE(engine_settings_record_is_empty());
    std::uint8_t byte = 0xEE;
    EXPECT_FALSE(engine_settings_get_byte(0, &byte));

    engine_settings_init();
    Bytes expected(ENGINE_SETT_RECORD_SIZE, 0);
    // The defaults are 1, 1 and then zeros, so options 0 and 1 must read 1 and options 2 and 3
    // must read 0, in the record and through the cache alike.
    expected[0] = expected[1] = 1;
    EXPECT_EQ(Get(ENGINE_SETT_GROUP, 0), expected);
    EXPECT_FALSE(engine_settings_record_is_empty());
    for (std::uint8_t o = 0; o < 4; ++o) EXPECT_EQ(engine_option_get(o), o < 2 ? 1 : 0) << int(o);

    // A record of its own stays; the cache follows it.
    Bytes own(ENGINE_SETT_RECORD_SIZE, 0);
    // The four options are turned round to 0, 0, 1, 1. A cache still holding the defaults would
    // show at option 0, expected to fall to 0, and at option 3, expected to rise to 1.
    own[2] = own[3] = 1;
    ASSERT_EQ(Put(ENGINE_SETT_GROUP, 0, own), PMM_OK);
    engine_settings_init();
    EXPECT_EQ(Get(ENGINE_SETT_GROUP, 0), own);
    EXPECT_EQ(engine_option_get(0), 0);
    EXPECT_EQ(engine_option_get(3), 1);

    // An empty record counts as missing.
    ASSERT_EQ(Put(ENGINE_SETT_GROUP, 0, {}), PMM_OK);
    EXPECT_TRUE(engine_settings_record_is_empty());
    engine_settings_init();
    EXPECT_EQ(Get(ENGINE_SETT_GROUP, 0), expected);
}

TEST_F(Records, EngineOptionBytes) {
    // Without a record: nothing read, nothing written, the cache kept. (The
    // menu rebuild goes to the engine application, which is not running
    // here; its own tests see it.)
    EXPECT_FALSE(engine_settings_set_byte(2, 1));
    EXPECT_FALSE(Exists(ENGINE_SETT_GROUP, 0));
    EXPECT_EQ(engine_option_get(2), 0);

    engine_settings_init();
    struct Case {
        std::uint32_t position;
        std::uint8_t value;
        bool ok;
    };
    // Positions 0 to 3 are options and 4 is the first one refused. The value 5 comes back as 5, so
    // an option byte is stored as given and not reduced to 0 or 1.
    const Case cases[] = {{0, 0, true}, {2, 1, true}, {3, 5, true}, {4, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(engine_settings_set_byte(c.position, c.value), c.ok);
        std::uint8_t byte = 0xEE;
        EXPECT_EQ(engine_settings_get_byte(c.position, &byte), c.ok);
        if (c.ok) {
            EXPECT_EQ(byte, c.value);
            EXPECT_EQ(engine_option_get(static_cast<std::uint8_t>(c.position)), c.value);
        }
    }
    // Byte 1 is the one option the table leaves out, so it must still hold its default after the
    // writes around it.
    EXPECT_EQ(Get(ENGINE_SETT_GROUP, 0)[1], 1) << "the other bytes kept";
}

TEST_F(Records, EngineTextKeepsTenCharacters) {
    std::uint16_t* text = nullptr;
    EXPECT_FALSE(engine_settings_set_text(reinterpret_cast<const std::uint16_t*>(u"abc")));
    EXPECT_FALSE(Exists(ENGINE_SETT_GROUP, 0)) << "nothing written without a record";
    EXPECT_FALSE(engine_settings_get_text(&text));

    engine_settings_init();
    struct Case {
        const char16_t* text;
        std::u16string stored;
    };
    // The cases share one record and run from long to short, so each also checks that the earlier
    // text is wiped: after "0123456789", storing "short" must leave zeros from unit 5 up to
    // ENGINE_SETT_TEXT_MAX.
    const Case cases[] = {{u"ABCDEFGHIJKL", u"ABCDEFGHIJ"},  // 12: the first 10
                          {u"ABCDEFGHIJK", u"ABCDEFGHIJ"},   // 11
                          {u"0123456789", u"0123456789"},    // 10: whole
                          {u"short", u"short"},
                          {u"", u""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored.begin(), c.stored.end()));
        ASSERT_TRUE(engine_settings_set_text(reinterpret_cast<const std::uint16_t*>(c.text)));
        const Bytes r = Get(ENGINE_SETT_GROUP, 0);
        ASSERT_EQ(r.size(), ENGINE_SETT_RECORD_SIZE);
        EngineOptionRecord stored;
        std::memcpy(&stored, r.data(), sizeof stored);
        EXPECT_EQ(Str(stored.text), c.stored);
        for (std::size_t i = c.stored.size(); i <= ENGINE_SETT_TEXT_MAX; ++i) EXPECT_EQ(stored.text[i], 0) << i;
        EXPECT_EQ(stored.options[0], 1) << "the options kept";
        // The text comes back in a phone block of the caller's. Without the dealloc below,
        // TearDown would count it as left behind.
        ASSERT_TRUE(engine_settings_get_text(&text));
        EXPECT_EQ(Str(text), c.stored);
        os_block_dealloc(text);
    }
}

TEST_F(Records, EngineUrlInDomain) {
    // The stored domain text (record 1 of the engine strings), then the URL.
    struct Case {
        const char16_t* domain;  // null: the built-in ">velto.test"
        const char16_t* url;
        bool in;
    };
    const Case cases[] = {
        {nullptr, u"http://www.velto.test/page", true},
        {nullptr, u"www.velto.test/page", true},
        {nullptr, u"http://velto.test/", true},
        {nullptr, u"http://elto.test/", false},  // shorter than the suffix
        {nullptr, u"http://www.velto.test", false},  // no slash after the host
        {nullptr, u"http://velto.test.example/", false},
        {nullptr, u"http://other.example/velto.test/", false},
        {u">example.org", u"http://a.example.org/x", true},
        {u"example.org", u"http://a.example.org/x", false},  // no '>'
        {u">", u"http://any/x", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url, c.url + std::char_traits<char16_t>::length(c.url)));
        // Removes the domain of the round before, so that a null domain falls back to the built-in
        // one wherever it stands in the table.
        pmm_record_delete(ENGINE_STRINGS_GROUP, 1);
        if (c.domain) {
            // The stored text includes its 0 unit: ">example.org" is 12 characters, so 13 units
            // and 26 bytes.
            const std::size_t n = std::char_traits<char16_t>::length(c.domain) + 1;
            Bytes b(n * 2);
            std::memcpy(b.data(), c.domain, b.size());
            ASSERT_EQ(Put(ENGINE_STRINGS_GROUP, 1, b), PMM_OK);
        }
        EXPECT_EQ(engine_url_in_domain(reinterpret_cast<const std::uint16_t*>(c.url)), c.in);
    }
    EXPECT_FALSE(engine_url_in_domain(nullptr));
}

// The engine's two stored strings (group 195) with their defaults, and the
// set's access callback.
TEST_F(Records, EngineStoredStrings) {
    // A refused read gives "(none)", which keeps it apart from a stored text that is empty.
    auto read = [](std::uint8_t record) {
        std::uint16_t out[ENGINE_STRING_UNITS];
        return engine_stored_string_read(record, out) ? Str(out) : u"(none)";
    };
    const std::u16string start = read(0), domain = read(1);
    EXPECT_EQ(start.size(), 32u);
    EXPECT_EQ(start.substr(0, 7), u"http://");
    EXPECT_EQ(domain.size(), 11u);
    EXPECT_EQ(domain[0], u'>');
    EXPECT_EQ(engine_stored_string_length(0), 32u);
    EXPECT_EQ(engine_stored_string_length(1), 11u);
    EXPECT_EQ(read(2), u"(none)");
    EXPECT_EQ(engine_stored_string_length(2), 0u);
    std::uint16_t* address = engine_address_text_read();
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(Str(address), start);
    os_block_dealloc(address);

    // A write puts the bytes into the record as it is (its default here).
    std::u16string ab = u"ab";
    pmm_defrec_request write{1, 0, 4, 2, ab.data()};
    // Four bytes at offset 2 replace units 1 and 2 and leave the others, so ">velto.test" becomes
    // ">ablto.test"; substr(3) is the part from the 'l' on.
    EXPECT_EQ(wta_group195_record_access(1, &write), 0);
    EXPECT_EQ(read(1), u">ab" + domain.substr(3));
    Bytes got(6, 0xEE);
    pmm_defrec_request part{1, 0, 6, 0, got.data()};
    EXPECT_EQ(wta_group195_record_access(2, &part), 0);
    EXPECT_EQ(got, (Bytes{'>', 0, 'a', 0, 'b', 0}));
    // The last bytes of a record, and one past them.
    pmm_defrec_request last{0, 0, 2, ENGINE_STRING_UNITS * 2 - 2, ab.data()};
    // Offset and length are judged together. The last unit starts two bytes before the end, so two
    // bytes there fit, while four from the same offset are refused with 1.
    EXPECT_EQ(wta_group195_record_access(1, &last), 0);
    pmm_defrec_request past{0, 0, 4, ENGINE_STRING_UNITS * 2 - 2, ab.data()};
    EXPECT_EQ(wta_group195_record_access(1, &past), 1);
    pmm_defrec_request missing{5, 0, 2, 0, got.data()};
    EXPECT_EQ(wta_group195_record_access(2, &missing), 1);
    // The request is the one operation 2 has just served, so the refusal comes from the operation
    // number alone.
    EXPECT_EQ(wta_group195_record_access(3, &part), 1);

    // An emptied start address is no address.
    std::u16string empty(1, u'\0');
    // Only the first unit is set to 0; the characters behind it stay in the record. The text ends
    // at that unit, so its length is 0, and the address read answers null instead of an empty
    // block.
    pmm_defrec_request clear{0, 0, 2, 0, empty.data()};
    EXPECT_EQ(wta_group195_record_access(1, &clear), 0);
    EXPECT_EQ(engine_address_text_read(), nullptr);
    EXPECT_EQ(engine_stored_string_length(0), 0u);

    // The reset: the defaults again, and the option record's defaults.
    EXPECT_EQ(wta_group195_record_access(0, nullptr), 0);
    EXPECT_EQ(read(0), start);
    EXPECT_EQ(read(1), domain);
    // This test never calls engine_settings_init, so the option record found here was made by the
    // reset.
    Bytes options(ENGINE_SETT_RECORD_SIZE, 0);
    options[0] = options[1] = 1;
    EXPECT_EQ(Get(ENGINE_SETT_GROUP, 0), options);
}

// ---- Date and time settings record ----

TEST_F(Records, DateTimeAccess) {
    const Bytes def(DATETIME_SETT_DEFAULT, DATETIME_SETT_DEFAULT + DATETIME_SETT_RECORD_SIZE);
    EXPECT_EQ(def, (Bytes{1, 3, 3, 0, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));

    Bytes out(DATETIME_SETT_RECORD_SIZE, 0xEE);
    // Offset -1 together with the full record size moves the whole record, in the reads and in the
    // write below.
    pmm_defrec_request read{0, 0, DATETIME_SETT_RECORD_SIZE, -1, out.data()};
    EXPECT_EQ(DateTimeSett_Access(DATETIME_SETT_READ, &read), 0);
    EXPECT_EQ(out, def) << "the default while none was written";

    // The first and the last byte are changed, so a write that misses either end of the record
    // would show.
    Bytes mine = def;
    mine[0] = 2;
    mine[19] = 0;
    pmm_defrec_request write{0, 0, DATETIME_SETT_RECORD_SIZE, -1, mine.data()};
    EXPECT_EQ(DateTimeSett_Access(DATETIME_SETT_WRITE, &write), 0);
    EXPECT_EQ(mine[0], 2) << "the request's data stays the caller's";
    EXPECT_EQ(Get(DATETIME_SETT_GROUP, 0), mine);
    EXPECT_EQ(DateTimeSett_Access(DATETIME_SETT_READ, &read), 0);
    EXPECT_EQ(out, mine);

    // The reset needs no request. It deletes the record instead of storing the default, and the
    // next read supplies the default again.
    EXPECT_EQ(DateTimeSett_Access(DATETIME_SETT_RESET, nullptr), 0);
    EXPECT_FALSE(Exists(DATETIME_SETT_GROUP, 0));
    EXPECT_EQ(DateTimeSett_Access(DATETIME_SETT_READ, &read), 0);
    EXPECT_EQ(out, def);

    EXPECT_EQ(DateTimeSett_Access(DATETIME_SETT_WRITE, nullptr), 1);
    EXPECT_EQ(DateTimeSett_Access(DATETIME_SETT_READ, nullptr), 1);
    // Operations beyond read, write and reset change nothing here but have answers of their own: 3
    // gives 6, 4 gives 7, and the others tried give 1.
    const std::pair<std::uint8_t, std::uint8_t> others[] = {{3, 6}, {4, 7}, {5, 1}, {0xFF, 1}};
    for (auto [operation, answer] : others) EXPECT_EQ(DateTimeSett_Access(operation, &read), answer) << int(operation);
}

// ---- Environment-settings record ----

struct Case {
    // An id with the value expected for it, for the environment test below. The tests that declare
    // a Case of their own hide this one.
    std::uint16_t id;
    std::uint16_t value;
};

TEST_F(Records, EnvironmentValuesByReadAndWriteId) {
    // A record never written reads its default, and a change starts from it.
    const Bytes def(ENV_SETT_DEFAULT, ENV_SETT_DEFAULT + ENV_SETT_RECORD_SIZE);
    // Id 5 has no value behind it and answers 0xFFFF, which cannot be mistaken for a setting, as
    // each setting is a single byte.
    const Case defaults[] = {{1, 0}, {3, 1}, {7, 1}, {13, 1}, {5, 0xFFFF}};
    for (const Case& c : defaults) EXPECT_EQ(EnvSett_GetValue(c.id), c.value) << "default, id " << c.id;
    EXPECT_FALSE(Exists(ENV_SETT_GROUP, 0));
    EXPECT_TRUE(EnvSett_SetValue(6, 0)) << "the cookies off, from the default";
    // Id 6 lands in byte 4. The first change must store a complete record, so all the other bytes
    // have to equal the default.
    Bytes changed = def;
    changed[4] = 0;
    EXPECT_EQ(Get(ENV_SETT_GROUP, 0), changed);
    EXPECT_EQ(EnvSett_GetValue(ENV_SETT_COOKIES), 0);
    ASSERT_EQ(pmm_record_delete(ENV_SETT_GROUP, 0), PMM_OK);
    // The stored default is the same one.
    EXPECT_TRUE(EnvSett_WriteDefaults());
    EXPECT_EQ(Get(ENV_SETT_GROUP, 0), def);

    Bytes record(ENV_SETT_RECORD_SIZE);
    // Byte i holds 0x10 + i, so a value read names the byte it came from: id 13 gives 0x17, which
    // is byte 7.
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(0x10 + i);
    ASSERT_EQ(Put(ENV_SETT_GROUP, 0, record), PMM_OK);
    const Case reads[] = {{1, 0x12}, {3, 0x13}, {7, 0x14}, {13, 0x17}, {0, 0xFFFF}, {5, 0xFFFF},
                          {6, 0xFFFF}, {9, 0xFFFF}, {15, 0xFFFF}, {0xFFFF, 0xFFFF}};
    for (const Case& c : reads) EXPECT_EQ(EnvSett_GetValue(c.id), c.value) << c.id;

    // Writes by the even id below; other ids change nothing.
    const std::pair<std::uint16_t, std::size_t> writes[] = {{0, 2}, {2, 3}, {6, 4}, {12, 7}};
    // A setting is written by an even id and read by the odd one after it: id 12 writes byte 7 and
    // id 13 reads it. The local record follows each write, so the comparison at the end covers
    // every byte.
    for (auto [id, byte] : writes) {
        EXPECT_TRUE(EnvSett_SetValue(id, 0)) << id;
        record[byte] = 0;
        EXPECT_EQ(EnvSett_GetValue(static_cast<std::uint16_t>(id + 1)), 0) << id;
    }
    // Ids 1 and 7 are for reading only, and 4, 8 and 14 belong to no setting. Had one of them been
    // written, its 0x55 would break the comparison below.
    for (std::uint16_t id : {1, 4, 7, 8, 14}) EXPECT_FALSE(EnvSett_SetValue(id, 0x55)) << id;
    EXPECT_EQ(Get(ENV_SETT_GROUP, 0), record);
}

TEST_F(Records, EnvironmentDefaultKeepsAutomaticServiceLoadingsOff) {
    const Bytes def(ENV_SETT_DEFAULT, ENV_SETT_DEFAULT + ENV_SETT_RECORD_SIZE);
    // Bytes 2, 3, 4 and 7 are the ones read by ids 1, 3, 7 and 13, so this row has to agree with
    // the defaults 0, 1, 1, 1 expected of those ids in the test above.
    EXPECT_EQ(Bytes(def.begin(), def.begin() + 9), (Bytes{0, 0, 0, 1, 1, 1, 0, 1, 1}));
    const char* url = reinterpret_cast<const char*>(def.data() + ENV_SETT_PROFILE_URL);
    EXPECT_EQ(std::string(url), "http://wap.velto.example/uaprof/R740.xml");
    EXPECT_EQ(def.back(), 0);

    // The default-backed set reads it while no record was written.
    Bytes out(2);
    // No record exists in the fresh folder, so these two bytes can only come from the default
    // attached to the record set.
    EXPECT_EQ(pmm_defrec_read(&env_settings_record_set, 0, ENV_SETT_SERVICE_MESSAGES, 2, out.data()), PMM_OK);
    EXPECT_EQ(out, (Bytes{1, 0}));
}

TEST_F(Records, SettingsKind) {
    // Only type 1 has kind 1; type 0 and the values outside the two types fall to kind 0.
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0, 0}, {1, 1}, {2, 0}, {0xFF, 0}};
    for (auto [type, kind] : cases) EXPECT_EQ(WapSett_TypeKind(type), kind) << int(type);
}

// ---- The WIM service layer's record wrappers ----

TEST_F(Records, WimRecordWrappersAnswerWimStatuses) {
    const Bytes data{1, 2, 3};
    struct Case {
        std::uint8_t group;
        std::uint16_t record;
        std::uint32_t length;
        std::uint8_t status;
    };
    const Case writes[] = {
        {APP_SETT_GROUP, 19, 3, WIM_STATUS_OK},             // the last record
        {APP_SETT_GROUP, 20, 3, WIM_STATUS_BAD_INDEX},      // one past it
        {DATETIME_SETT_GROUP, 0, 20, WIM_STATUS_OK},        // the reservation exactly
        {DATETIME_SETT_GROUP, 0, 21, WIM_STATUS_NO_SPACE},  // one byte more
        {1, 0, 3, WIM_STATUS_NO_GROUP},                     // no such group
    };
    const Bytes big(21, 9);
    for (const Case& c : writes) {
        SCOPED_TRACE(c.record);
        // The three-byte source serves lengths up to 3 and the 21-byte one the rest, so no write
        // reads past its source.
        const void* source = c.length > data.size() ? big.data() : data.data();
        EXPECT_EQ(wim_pemba_pmm_record_write(c.group, c.record, source, c.length), c.status);
    }
    EXPECT_EQ(Get(APP_SETT_GROUP, 19), data);
    // The refused write of 21 bytes must leave the 20 bytes stored by the case before it.
    EXPECT_EQ(Get(DATETIME_SETT_GROUP, 0), Bytes(20, 9));

    EXPECT_EQ(wim_pemba_pmm_record_delete(APP_SETT_GROUP, 19), WIM_STATUS_OK);
    EXPECT_FALSE(Exists(APP_SETT_GROUP, 19));
    EXPECT_EQ(wim_pemba_pmm_record_delete(APP_SETT_GROUP, 20), WIM_STATUS_BAD_INDEX);
    EXPECT_EQ(wim_pemba_pmm_record_delete(1, 0), WIM_STATUS_NO_GROUP);
}

// ---- Application-settings records ----

// Settings with every text, both parts and their fixed values.
ProvAppSettings* FullSettings() {
    // AppSett_New already supplies both parts, so they are filled without being allocated. Every
    // text is different, so two fields swapped in writing or parsing would show. The caller frees
    // the result.
    ProvAppSettings* s = AppSett_New();
    s->providerId = Text(u"prov");
    s->name = Text(u"Name");
    s->accept = Text(u"text/html");
    s->protocol = Text(u"wsp");
    s->address = Text(u"http://mms.example/");
    s->appAddress = Text(u"10.0.0.1");
    s->appAddressType = 2;
    s->extraText = Text(u"x");
    s->extraByte = 5;
    s->auth->level = 3;
    s->auth->type = 0x01020304;
    s->auth->name = Text(u"user");
    s->auth->secret = Text(u"secret");
    s->auth->data = Text(u"data");
    s->resource->uri = Text(u"http://r.example/");
    s->resource->name = Text(u"res");
    s->resource->authType = 0xA0B0C0D0;
    s->resource->accept = Text(u"*/*");
    s->resource->authName = Text(u"ru");
    s->resource->authSecret = Text(u"rs");
    s->resource->authData = Text(u"rd");
    s->resource->startPage = 1;
    return s;
}

// An assertion that fails here leaves only this helper, before a null pointer is followed; the
// calling test goes on and still frees both objects.
void ExpectSame(const ProvAppSettings* a, const ProvAppSettings* b) {
    ASSERT_TRUE(a && b);
    EXPECT_EQ(Str(a->providerId), Str(b->providerId));
    EXPECT_EQ(Str(a->name), Str(b->name));
    EXPECT_EQ(Str(a->accept), Str(b->accept));
    EXPECT_EQ(Str(a->protocol), Str(b->protocol));
    EXPECT_EQ(Str(a->address), Str(b->address));
    EXPECT_EQ(Str(a->appAddress), Str(b->appAddress));
    EXPECT_EQ(a->appAddressType, b->appAddressType);
    EXPECT_EQ(Str(a->extraText), Str(b->extraText));
    EXPECT_EQ(a->extraByte, b->extraByte);
    ASSERT_EQ(a->auth != nullptr, b->auth != nullptr);
    if (a->auth) {
        EXPECT_EQ(a->auth->level, b->auth->level);
        EXPECT_EQ(a->auth->type, b->auth->type);
        EXPECT_EQ(Str(a->auth->name), Str(b->auth->name));
        EXPECT_EQ(Str(a->auth->secret), Str(b->auth->secret));
        EXPECT_EQ(Str(a->auth->data), Str(b->auth->data));
    }
    ASSERT_EQ(a->resource != nullptr, b->resource != nullptr);
    if (a->resource) {
        EXPECT_EQ(Str(a->resource->uri), Str(b->resource->uri));
        EXPECT_EQ(Str(a->resource->name), Str(b->resource->name));
        EXPECT_EQ(a->resource->authType, b->resource->authType);
        EXPECT_EQ(Str(a->resource->accept), Str(b->resource->accept));
        EXPECT_EQ(Str(a->resource->authName), Str(b->resource->authName));
        EXPECT_EQ(Str(a->resource->authSecret), Str(b->resource->authSecret));
        EXPECT_EQ(Str(a->resource->authData), Str(b->resource->authData));
        EXPECT_EQ(a->resource->startPage, b->resource->startPage);
    }
}

TEST_F(Records, AppSettingsWithoutTextsHoldTheFixedElementsOnly) {
    ProvAppSettings* s = AppSett_New();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->auth, nullptr);
    ASSERT_NE(s->resource, nullptr);
    EXPECT_EQ(s->name, nullptr);
    EXPECT_EQ(AppSett_Write(s, 0, 0), APP_SETT_WRITTEN);
    // An element is a tag byte, a two-byte length and the value. Null texts write no element,
    // which leaves 4 + 4 + 7 + 7 + 4 = 26 bytes.
    EXPECT_EQ(Get(APP_SETT_GROUP, 0), (Bytes{8, 0, 1, 0,              // extra byte
                                              9, 0, 1, 0,              // authentication level
                                              10, 0, 4, 0, 0, 0, 0,    // authentication type
                                              17, 0, 4, 0, 0, 0, 0,    // resource authentication type
                                              21, 0, 1, 0}));          // STARTPAGE flag

    // Without the parts: the extra byte alone.
    AppSett_Free(s);
    s = AppSett_New();
    // The parts are taken out only for the write and put back before AppSett_Free, which would
    // otherwise not reach them, and TearDown would report their blocks.
    ProvAppAuth* auth = s->auth;
    ProvResource* res = s->resource;
    s->auth = nullptr;
    s->resource = nullptr;
    EXPECT_EQ(AppSett_Write(s, 0, 1), APP_SETT_WRITTEN);
    EXPECT_EQ(Get(APP_SETT_GROUP, 1), (Bytes{8, 0, 1, 0}));
    s->auth = auth;
    s->resource = res;
    AppSett_Free(s);
}

TEST_F(Records, AppSettingsRecordIndexByTypeAndSet) {
    ProvAppSettings* s = AppSett_New();
    s->name = Text(u"A");
    struct Case {
        std::uint8_t type, set;
        int result;
        int record;  // -1: none written
    };
    // The record number is type times 10 plus set, so type 1 with set 3 is record 13. Set 10 must
    // be refused: for type 0 it would otherwise fall on record 10, the first of type 1. A set out
    // of range and an unknown type have different answers.
    const Case cases[] = {
        {1, 3, APP_SETT_WRITTEN, 13}, {0, 3, APP_SETT_WRITTEN, 3},  {0, 9, APP_SETT_WRITTEN, 9},
        {1, 9, APP_SETT_WRITTEN, 19}, {0, 10, APP_SETT_NO_ROOM, -1}, {1, 10, APP_SETT_NO_ROOM, -1},
        {2, 0, APP_SETT_FAILED, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.set));
        // With the group emptied each round, a count of 1 shows that the write made its own record
        // and no other.
        pmm_group_clear(APP_SETT_GROUP);
        EXPECT_EQ(AppSett_Write(s, c.type, c.set), c.result);
        std::uint16_t count = 0;
        ASSERT_EQ(pmm_group_record_count_get(APP_SETT_GROUP, &count), PMM_OK);
        EXPECT_EQ(count, c.record < 0 ? 0 : 1);
        if (c.record >= 0) {
            EXPECT_TRUE(Exists(APP_SETT_GROUP, static_cast<std::uint16_t>(c.record)));
            EXPECT_EQ(AppSett_Delete(c.type, c.set), WIM_STATUS_OK);
            EXPECT_FALSE(Exists(APP_SETT_GROUP, static_cast<std::uint16_t>(c.record)));
        }
    }
    EXPECT_EQ(AppSett_Write(nullptr, 0, 0), APP_SETT_FAILED);
    // Delete tells the two mistakes apart as well: a set out of range is a bad index, an unknown
    // type a bad argument.
    EXPECT_EQ(AppSett_Delete(0, 10), WIM_STATUS_BAD_INDEX);
    EXPECT_EQ(AppSett_Delete(2, 0), WIM_STATUS_BAD_ARGUMENT);
    AppSett_Free(s);
}

TEST_F(Records, AppSettingsRecordElementsInTagOrderReadBack) {
    ProvAppSettings* s = FullSettings();
    ASSERT_EQ(AppSett_Write(s, 1, 0), APP_SETT_WRITTEN);
    const Bytes r = Get(APP_SETT_GROUP, 10);
    ASSERT_FALSE(r.empty());

    // Tags 0 to 21 in order; the length big-endian; texts in host order
    // with their 0 unit.
    std::vector<int> tags;
    // Steps from element to element by 3 bytes plus the length, so the first one, of length 10,
    // leads to offset 13. The loop condition guarantees a whole element header before it is read.
    for (std::size_t at = 0; at + 3 <= r.size();) {
        tags.push_back(r[at]);
        at += 3 + (std::size_t{r[at + 1]} << 8 | r[at + 2]);
    }
    std::vector<int> all;
    for (int t = 0; t < APP_SETT_TAG_COUNT; ++t) all.push_back(t);
    EXPECT_EQ(tags, all);
    // "prov" is four characters and a 0 unit, so 10 bytes of value behind tag 0.
    EXPECT_EQ(Bytes(r.begin(), r.begin() + 13), (Bytes{0, 0, 10, 'p', 0, 'r', 0, 'o', 0, 'v', 0, 0, 0}));
    // The application address type follows the address; the authentication
    // type is four bytes in host order.
    const Bytes authType{10, 0, 4, 4, 3, 2, 1};
    // 0x01020304 is stored with its low byte first, as 4, 3, 2, 1, while the length in front of it
    // has its high byte first.
    EXPECT_NE(std::search(r.begin(), r.end(), authType.begin(), authType.end()), r.end());

    ProvAppSettings* back = AppSett_Read(1, 0);
    ExpectSame(s, back);
    AppSett_Free(back);
    // Type 0 with set 0 is record 0; the write above went to record 10.
    EXPECT_EQ(AppSett_Read(0, 0), nullptr) << "no record";
    AppSett_Free(s);
}

TEST_F(Records, AppSettingsTooLongForTheirElementOrTheGroup) {
    struct Case {
        std::size_t characters;
        int result;
    };
    // An element holds 65535 bytes: a text of 32766 characters and its 0
    // unit fits (the record is then longer than a record can be), one more
    // does not fit the element. The group's room (16384 bytes, 12 of them
    // the record's header) takes the name's element and the 26 bytes of the
    // fixed ones with a name of 8170 characters, not of 8171.
    const Case cases[] = {{32767, APP_SETT_FAILED}, {32766, APP_SETT_NO_ROOM}, {8171, APP_SETT_NO_ROOM},
                          {8170, APP_SETT_WRITTEN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.characters);
        ProvAppSettings* s = AppSett_New();
        // With 8170 characters the name's element takes 3 + 8171 * 2 = 16345 bytes; the fixed 26
        // and the header's 12 make 16383 of 16384. One more character makes 16385. At the other
        // limit, 32766 characters take 65534 bytes of value and 32767 take 65536, over the 65535
        // an element can state.
        s->name = Text(std::u16string(c.characters, u'n'));
        // Clears the group so that an earlier record neither takes up room nor passes for the one
        // written now.
        pmm_group_clear(APP_SETT_GROUP);
        EXPECT_EQ(AppSett_Write(s, 0, 2), c.result);
        EXPECT_EQ(Exists(APP_SETT_GROUP, 2), c.result == APP_SETT_WRITTEN);
        AppSett_Free(s);
    }
}

// A stored record that is damaged must read back as nothing, never past
// its end. Each record is held in a buffer of exactly its size.
TEST_F(Records, MalformedAppSettingsRecordsAreRejected) {
    struct Case {
        const char* name;
        Bytes record;
        bool accepted;
    };
    // A text needs an even length of at least 2 and a 0 as its last unit; bytes and types need
    // their exact length. Known tags must rise, so 8 before 1 and 1 twice both fail. The unknown
    // tag 0x40 may stand before 8, so it takes no part in that order, but its length must still
    // fit the record.
    const Case cases[] = {
        {"empty", {}, true},
        {"extra byte", {8, 0, 1, 7}, true},
        {"header cut", {8, 0}, false},
        {"header only with a length", {1, 0, 4}, false},
        {"text one byte past the end", {1, 0, 4, 'a', 0, 0}, false},
        {"text exactly to the end", {1, 0, 4, 'a', 0, 0, 0}, true},
        {"text of odd length", {1, 0, 3, 'a', 0, 0}, false},
        {"text without its 0 unit", {1, 0, 2, 'a', 0}, false},
        {"text of no units", {1, 0, 0}, false},
        {"byte of two", {8, 0, 2, 1, 1}, false},
        {"type of three", {10, 0, 3, 1, 2, 3}, false},
        {"tags out of order", {8, 0, 1, 0, 1, 0, 2, 0, 0}, false},
        {"tag twice", {1, 0, 2, 0, 0, 1, 0, 2, 0, 0}, false},
        {"unknown tag skipped", {0x40, 0, 2, 9, 9, 8, 0, 1, 3}, true},
        {"unknown tag past the end", {0x40, 0, 3, 9, 9}, false},
        {"length 0xFFFF", {1, 0xFF, 0xFF, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A heap array of the exact size lets a memory checker such as AddressSanitizer notice a
        // read one byte past the record. An empty record gets one byte, but the length passed on
        // is still 0.
        auto* exact = new std::uint8_t[c.record.size() ? c.record.size() : 1];
        if (!c.record.empty()) std::memcpy(exact, c.record.data(), c.record.size());
        ProvAppSettings* s = AppSett_Parse(exact, static_cast<std::uint32_t>(c.record.size()));
        // The buffer is gone before the settings are checked and freed, so they must hold copies
        // of their texts and no pointers into the record.
        delete[] exact;
        EXPECT_EQ(s != nullptr, c.accepted);
        AppSett_Free(s);

        // The same through the store.
        pmm_record_delete(APP_SETT_GROUP, 4);
        ASSERT_EQ(Put(APP_SETT_GROUP, 4, c.record), PMM_OK);
        // Type 0 with set 4 is record 4, the one just stored. Reading it must give the same
        // verdict as parsing the bytes directly.
        s = AppSett_Read(0, 4);
        EXPECT_EQ(s != nullptr, c.accepted);
        AppSett_Free(s);
    }

    // Parts only where their elements are.
    ProvAppSettings* s = AppSett_Parse(Bytes{8, 0, 1, 7, 9, 0, 1, 2}.data(), 8);
    // Tag 8 sets the extra byte to 7 and tag 9 the authentication level to 2, which is enough to
    // create the authentication part. No resource element is present, so that part stays null,
    // unlike in AppSett_New, which supplies both.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->extraByte, 7);
    ASSERT_NE(s->auth, nullptr);
    EXPECT_EQ(s->auth->level, 2u);
    EXPECT_EQ(s->resource, nullptr);
    AppSett_Free(s);
}

}  // namespace
