// The WAP settings store on a fresh data folder each: the first start's
// format and defaults, reads that mend damaged records, the limits of sets,
// selectors, bearers and strings, full-set writes, the factory reset, the
// settings lock and the store's own lock against host threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "os_mem.h"
#include "pmm.h"
#include "pmm_store.h"
#include "pmm_test_folder.h"
#include "wapsett_store.h"

namespace {

// Runs the store on its own, without the server. SetUp leaves it formatted and TearDown stops pmm,
// so each test begins with the first-start contents.
class WapSettStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        pmm_test_folder_anew();
        ASSERT_TRUE(pmm_test_start());
        ASSERT_EQ(WapSett_Init(), WAPSETT_OK);
    }
    void TearDown() override { pmm_stop(); }

    // Returns a copy and frees the block, so callers own nothing. A failed read gives a structure
    // of zeros; a test that expects failure passes status. The copy holds string ids and not
    // texts, so Text on one of its fields shows the string as it is at that moment.
    static WapSettingSet Set(std::uint8_t type, std::uint8_t set, std::uint8_t* status = nullptr) {
        WapSettingSet* block = nullptr;
        const std::uint8_t st = WapSett_ReadSet(type, set, &block);
        if (status) *status = st;
        WapSettingSet copy{};
        if (block) std::memcpy(&copy, block, sizeof copy);
        WapSett_Free(block);
        return copy;
    }
    // Tells a missing block from an empty string: the first comes back as "<null>". The store is
    // expected to hand out an empty string even when the read fails.
    static std::string Text(std::uint16_t id, std::uint8_t* status = nullptr) {
        char* text = nullptr;
        const std::uint8_t st = WapSett_ReadString(id, &text);
        if (status) *status = st;
        std::string out = text ? text : "<null>";
        WapSett_Free(text);
        return out;
    }
    // Reads a bearer's data into its record type. The type must fit the bearer number, since the
    // copy takes the size of the type and not that of the block.
    template <class Record>
    static Record Bearer(std::uint8_t type, std::uint8_t set, std::uint8_t b) {
        std::uint8_t* block = nullptr;
        Record r{};
        EXPECT_EQ(WapSett_ReadSetField(type, set, b, &block), WAPSETT_OK);
        if (block) std::memcpy(&r, block, sizeof r);
        WapSett_Free(block);
        return r;
    }
    static std::uint8_t Selector(std::uint8_t type, std::uint8_t set) {
        // No valid selector has this value, so an output that was never written is noticed. The
        // same start value serves this purpose in other tests.
        std::uint8_t selector = 0xEE;
        EXPECT_EQ(WapSett_ReadSetState(type, set, &selector), WAPSETT_OK);
        return selector;
    }
    // A record's raw bytes (marker, checksum, data).
    static std::vector<std::uint8_t> Raw(std::uint8_t group, std::uint16_t record) {
        // Goes to pmm directly, because a read through the store would mend the very damage a test
        // wants to see. A record that does not exist gives an empty vector.
        std::uint32_t size = 0;
        if (pmm_record_size_get(group, record, &size) != PMM_OK) return {};
        std::vector<std::uint8_t> bytes(size);
        if (size) pmm_record_read(group, record, 0, -1, bytes.data());
        return bytes;
    }
    // Stores the bytes as given, with no marker or checksum added, so a test can plant exactly the
    // damage it wants.
    static void PutRaw(std::uint8_t group, std::uint16_t record, std::vector<std::uint8_t> bytes) {
        ASSERT_EQ(pmm_record_write(group, record, bytes.data(), static_cast<std::int32_t>(bytes.size())), PMM_OK);
    }
    // Goes through the table of operations, so it acts on whichever table is installed.
    static void Protect(std::uint8_t type, std::uint8_t set) {
        ASSERT_EQ(WapSett_GetProtectOps()->protect(type, set), 0);
    }
    // The number of a set across both types, which the record numbers and string ids are built on:
    // type 1, set 3 is 13.
    static std::uint8_t Global(std::uint8_t type, std::uint8_t set) {
        std::uint8_t g = 0xEE;
        EXPECT_EQ(WapSett_GlobalSet(type, set, &g), WAPSETT_OK);
        return g;
    }
    // The array follows the layout's order, so a position in it is the string's number within the
    // set: 0 is the home page, 1 the name, 7 to 10 the proxy addresses. A field added in between
    // would shift all those behind it.
    static void ExpectLayoutIds(const WapSettingSet& r, std::uint8_t g) {
        const std::uint16_t ids[] = {r.homePage,      r.name,      r.secondUrl, r.termUser,
                                     r.termPassword,  r.proxyUser, r.proxyPassword,
                                     r.proxies[0].address, r.proxies[1].address, r.proxies[2].address,
                                     r.proxies[3].address};
        for (std::uint8_t k = 0; k < 11; ++k) EXPECT_EQ(ids[k], WapSett_StringId(g, k)) << "g " << int(g) << " k " << int(k);
    }
};

std::uint16_t Count(std::uint8_t group) {
    std::uint16_t n = 0;
    EXPECT_EQ(pmm_group_record_count_get(group, &n), PMM_OK);
    return n;
}

// ---- The first start ----

TEST_F(WapSettStoreTest, TheFirstStartFormatsEveryRecordWithTheLayoutsStringIds) {
    // The smaller groups follow from 2 types with 10 sets each: one active index per type, one
    // record per set, two selector records and ten bearer records per set.
    EXPECT_EQ(Count(WAPSETT_GROUP_STRINGS), 744);
    EXPECT_EQ(Count(WAPSETT_GROUP_ACTIVE), 2);
    EXPECT_EQ(Count(WAPSETT_GROUP_SETS), 20);
    EXPECT_EQ(Count(WAPSETT_GROUP_SELECTORS), 40);
    EXPECT_EQ(Count(WAPSETT_GROUP_BEARERS), 200);
    for (std::uint8_t type = 0; type < 2; ++type) {
        for (std::uint8_t set = 0; set < 10; ++set) {
            const std::uint8_t g = Global(type, set);
            EXPECT_EQ(g, 10 * type + set);
            ExpectLayoutIds(Set(type, set), g);
            // The bearers continue the numbering after the set's own 11 strings: 11 and 12 for
            // bearer 0, 13 to 16 for the data call, 17 to 19 for bearer 3 and 20 to 23 for GPRS.
            // The last string of each is checked, so a shift in the order would show.
            const auto dc = Bearer<WapDataCallRecord>(type, set, WAPSETT_BEARER_DATA_CALL);
            EXPECT_EQ(dc.gateway, WapSett_StringId(g, 13));
            EXPECT_EQ(dc.password, WapSett_StringId(g, 16));
            const auto gprs = Bearer<WapGprsRecord>(type, set, WAPSETT_BEARER_GPRS);
            EXPECT_EQ(gprs.accessPoint, WapSett_StringId(g, 20));
            EXPECT_EQ(gprs.password, WapSett_StringId(g, 23));
            const auto b0 = Bearer<WapBearer0Record>(type, set, WAPSETT_BEARER_0);
            EXPECT_EQ(b0.strings[1], WapSett_StringId(g, 12));
            const auto b3 = Bearer<WapBearer3Record>(type, set, WAPSETT_BEARER_3);
            EXPECT_EQ(b3.strings[2], WapSett_StringId(g, 19));
        }
    }
    // The last GPRS strings of the layout; the 740 settings' strings end
    // with those of the unused bearer records, and the log slots follow.
    EXPECT_EQ(WapSett_StringId(19, 23), 735);
    // The ids behind the layout's last one must be readable as well, or the format has left
    // records out.
    for (std::uint16_t id = 736; id < 744; ++id) {
        std::uint8_t st = 0xEE;
        Text(id, &st);
        EXPECT_EQ(st, WAPSETT_OK) << id;
    }
    std::uint8_t st = 0;
    // 744 is one past the last record. The range error comes back unchanged with an empty string,
    // and no record is created for it.
    EXPECT_EQ(Text(744, &st), "");
    EXPECT_EQ(st, PMM_INDEX_RANGE) << "outside the group: no recovery";
}

TEST_F(WapSettStoreTest, TheDefaultSetsAfterTheFirstStart) {
    // One row is what a set holds after the first start. The flags column also serves as the mark
    // of a set with contents of its own: 1 for those, 0 for the others.
    struct Case {
        std::uint8_t type, set;
        std::uint8_t mode, flags;
        const char* name;
        const char* home;
        std::uint16_t ports[4];
        const char* proxy2;
        std::uint8_t noProxy, selector, security, callType;
    };
    // Type 0 has own contents for sets 0 to 4, type 1 for set 0 alone. The remaining sets are
    // alike: empty strings, port 8080 throughout and selector 4. The rows take the first and last
    // of them in type 0 and the first in type 1.
    const Case cases[] = {
        {0, 0, 0, 1, "Inactive", "http://", {8080, 8080, 80, 80}, "Http://192.0.2.1", 1, 1, 0, 0},
        {0, 1, 1, 1, "Default", "http://", {8080, 8080, 80, 80}, "Http://192.0.2.1", 1, 1, 0, 1},
        {0, 2, 1, 1, "Set 2", "http://192.0.2.2/index.wml", {8080, 8080, 80, 80}, "Http://192.0.2.1", 1, 1, 1, 0},
        {0, 3, 1, 1, "Set 3", "http://", {8080, 8080, 80, 80}, "Http://192.0.2.1", 1, 1, 0, 0},
        {0, 4, 1, 1, "Set 4", "http://", {80, 80, 80, 80}, "Http://192.0.2.1", 0, 1, 0, 0},
        {0, 5, 1, 0, "", "", {8080, 8080, 8080, 8080}, "", 0, 4, 0, 0},
        {0, 9, 1, 0, "", "", {8080, 8080, 8080, 8080}, "", 0, 4, 0, 0},
        {1, 0, 1, 1, "Default MMS", "http://", {80, 80, 80, 80}, "Http://192.0.2.1", 0, 4, 0, 1},
        {1, 1, 1, 0, "", "", {8080, 8080, 8080, 8080}, "", 0, 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << int(c.type) << " set " << int(c.set));
        const WapSettingSet r = Set(c.type, c.set);
        EXPECT_EQ(r.sessionMode, c.mode);
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_EQ(Text(r.name), c.name);
        EXPECT_EQ(Text(r.homePage), c.home);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(r.proxies[i].port, c.ports[i]);
            EXPECT_EQ(r.proxies[i].options[2], 1);
        }
        EXPECT_EQ(Text(r.proxies[2].address), c.proxy2);
        EXPECT_EQ(r.noProxy, c.noProxy);
        EXPECT_EQ(r.security, c.security);
        EXPECT_EQ(r.optionA, 2);
        EXPECT_EQ(Selector(c.type, c.set), c.selector);
        // Decides between the fixed text and an empty string for the fields that have the same
        // text in each set with contents of its own.
        const bool isDefault = c.flags == 1;
        EXPECT_EQ(Text(r.termUser), isDefault ? "Term username" : "");
        EXPECT_EQ(Text(r.proxyUser), isDefault ? "Proxy username" : "");
        EXPECT_EQ(Text(r.secondUrl), isDefault ? "http://" : "");
        const auto dc = Bearer<WapDataCallRecord>(c.type, c.set, WAPSETT_BEARER_DATA_CALL);
        EXPECT_EQ(dc.callType, c.callType);
        EXPECT_EQ(dc.speed2, 1);
        EXPECT_EQ(dc.login, 1);
        EXPECT_EQ(Text(dc.gateway), isDefault ? "127.0.0.1" : "");
        EXPECT_EQ(Text(dc.dialNumber), isDefault ? "+0000" : "");
        const auto gprs = Bearer<WapGprsRecord>(c.type, c.set, WAPSETT_BEARER_GPRS);
        EXPECT_EQ(gprs.login, 1);
        EXPECT_EQ(Text(gprs.gateway), isDefault ? "127.0.0.1" : "");
        // The access point is empty even in those sets, so GPRS has no usable default there.
        EXPECT_EQ(Text(gprs.accessPoint), "");
    }
    std::uint8_t active = 0xEE;
    EXPECT_EQ(WapSett_GetActiveSet(0, &active), WAPSETT_OK);
    EXPECT_EQ(active, 0);
}

// A formatted store is kept over a restart: the next start formats nothing.
TEST_F(WapSettStoreTest, TheNextStartKeepsTheStore) {
    // The id of the name stays valid over the restart, since it is a record number.
    const WapSettingSet r = Set(0, 3);
    ASSERT_EQ(WapSett_WriteString(r.name, "Office", WAPSETT_MAX_NAME), WAPSETT_OK);
    ASSERT_EQ(WapSett_SetActiveSet(0, 3), WAPSETT_OK);
    // Left taken on purpose, to show at the end that a start clears it.
    ASSERT_EQ(WapSett_Lock(), 1);
    pmm_stop();
    ASSERT_TRUE(pmm_test_start());
    // Taken between the start of pmm and that of the store, so that only writes made by
    // WapSett_Init can move the counter.
    const unsigned long writes = pmm_store_writes();
    EXPECT_EQ(WapSett_Init(), WAPSETT_OK);
    EXPECT_EQ(pmm_store_writes(), writes);
    EXPECT_EQ(Count(WAPSETT_GROUP_STRINGS), 744);
    // One read checks two things: the stored active index is still 3, and the changed name of that
    // set is still there.
    EXPECT_EQ(Text(Set(0, WAPSETT_ACTIVE_SET).name), "Office");
    EXPECT_EQ(WapSett_Lock(), 1) << "the start released the settings lock";
    WapSett_Unlock();
}

// ---- Reads that mend ----

TEST_F(WapSettStoreTest, ADamagedSetIsRebuiltFromItsDefaultWithItsIds) {
    // Four ways to spoil a record, each reached by a different check: a sum that does not match, a
    // record with no room for its header, no record at all, and a valid sum over the wrong amount
    // of data.
    enum Damage { Checksum, Short, Missing, WrongSize };
    struct Case {
        std::uint8_t type, set;
        Damage damage;
        std::uint8_t mode, flags, security, noProxy;
        std::uint16_t ports[4];
    };
    // The expected values are those of the first start for the same set, so set 0 goes back to
    // session mode 0 and set 4 to port 80. Set 3 of type 1 has no contents of its own and gets
    // flags 0 and port 8080.
    const Case cases[] = {
        {0, 2, Checksum, 1, 1, 1, 1, {8080, 8080, 80, 80}},
        {0, 0, Short, 0, 1, 0, 1, {8080, 8080, 80, 80}},
        {0, 4, Missing, 1, 1, 0, 0, {80, 80, 80, 80}},
        {1, 0, WrongSize, 1, 1, 0, 0, {80, 80, 80, 80}},
        // A set without a default of its own: the type's fallback.
        {1, 3, Checksum, 1, 0, 0, 0, {8080, 8080, 8080, 8080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << int(c.type) << " set " << int(c.set) << " damage " << c.damage);
        const std::uint8_t g = Global(c.type, c.set);
        const WapSettingSet before = Set(c.type, c.set);
        // Read before the damage, while the record still gives the right string id.
        const std::string name = Text(before.name);
        // A home page and a selector that differ from the defaults show whether the repair touches
        // more than the set record. The selector differs only in the type 1 rows, where the
        // default is 4.
        ASSERT_EQ(WapSett_WriteString(before.homePage, "http://kept.example/", 100), WAPSETT_OK);
        ASSERT_EQ(WapSett_WriteSetState(c.type, c.set, 1), WAPSETT_OK);
        // Garbage in every byte, string ids included.
        std::vector<std::uint8_t> raw = Raw(WAPSETT_GROUP_SETS, g);
        // Marker and checksum take 2 bytes and the set's data the other 52.
        ASSERT_EQ(raw.size(), 54u);
        for (std::size_t i = 2; i < raw.size(); ++i) raw[i] = 0x5A;
        // The checksum is the 8-bit sum of the data behind the two header bytes, kept in byte 1.
        // Here 52 * 0x5A = 0x1248, so the byte is 0x48. Storing the right sum first leaves each
        // case with just the one damage it is named after.
        std::uint8_t sum = 0;
        for (std::size_t i = 2; i < raw.size(); ++i) sum = static_cast<std::uint8_t>(sum + raw[i]);
        raw[1] = sum;
        switch (c.damage) {
        case Checksum: raw[1] = static_cast<std::uint8_t>(sum + 1); break;
        // Only the marker is left.
        case Short: raw.resize(1); break;
        case Missing: break;
        // 14 data bytes are cut off, so their share is taken from the sum as well: 38 * 0x5A =
        // 0xD5C, which leaves 0x5C. The checksum is therefore right, and only the size can give
        // the record away.
        case WrongSize: raw.resize(40); raw[1] = static_cast<std::uint8_t>(sum - 14 * 0x5A); break;
        }
        if (c.damage == Missing) {
            ASSERT_EQ(pmm_record_delete(WAPSETT_GROUP_SETS, g), PMM_OK);
        } else {
            PutRaw(WAPSETT_GROUP_SETS, g, raw);
        }
        std::uint8_t st = 0xEE;
        const WapSettingSet r = Set(c.type, c.set, &st);
        // A mended read counts as a success; the caller is not told that the settings went back to
        // their defaults.
        EXPECT_EQ(st, WAPSETT_OK);
        EXPECT_EQ(r.sessionMode, c.mode);
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_EQ(r.security, c.security);
        EXPECT_EQ(r.noProxy, c.noProxy);
        EXPECT_EQ(r.optionA, 2);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(r.proxies[i].port, c.ports[i]);
            EXPECT_EQ(r.proxies[i].options[0], 0);
            EXPECT_EQ(r.proxies[i].options[1], 0);
            EXPECT_EQ(r.proxies[i].options[2], 1);
        }
        // The ids come from the set's position in the layout and not from the damaged record,
        // where they were all 0x5A5A. This is what lets the old strings be found again.
        ExpectLayoutIds(r, g);
        EXPECT_EQ(Text(r.name), name) << "strings are left as they are";
        EXPECT_EQ(Text(r.homePage), "http://kept.example/");
        EXPECT_EQ(Selector(c.type, c.set), 1) << "the selector is not touched";
        // Read past the store, so this proves that the repair was written and not only handed out.
        EXPECT_EQ(Raw(WAPSETT_GROUP_SETS, g).size(), 54u) << "the rebuilt record is stored";
    }
}

TEST_F(WapSettStoreTest, OtherDamagedRecordsAreMendedOrReported) {
    const std::uint8_t g = Global(0, 1);
    // The data call record: its default bytes and the layout's string ids.
    PutRaw(WAPSETT_GROUP_BEARERS, WapSett_BearerRecord(g, 1), {WAPSETT_RECORD_MARKER, 0, 7});
    const auto dc = Bearer<WapDataCallRecord>(0, 1, WAPSETT_BEARER_DATA_CALL);
    EXPECT_EQ(dc.callType, 1);
    EXPECT_EQ(dc.speed2, 1);
    EXPECT_EQ(dc.dialNumber, WapSett_StringId(g, 14));
    EXPECT_EQ(Text(dc.dialNumber), "+0000");
    // GPRS likewise.
    PutRaw(WAPSETT_GROUP_BEARERS, WapSett_BearerRecord(g, 4), {WAPSETT_RECORD_MARKER, 1});
    const auto gprs = Bearer<WapGprsRecord>(0, 1, WAPSETT_BEARER_GPRS);
    EXPECT_EQ(gprs.login, 1);
    EXPECT_EQ(gprs.userName, WapSett_StringId(g, 22));
    // Bearers 0, 2 and 3 have no default: the read error is answered and
    // nothing written.
    for (std::uint8_t b : {0, 2, 3}) {
        // The right size with each byte 3, so the checksum alone is wrong: 0xEE is not the sum for
        // any of the three sizes, which give 12, 3 and 24.
        std::vector<std::uint8_t> damaged(2 + WapSett_BearerSize(b), 3);
        damaged[0] = WAPSETT_RECORD_MARKER;
        damaged[1] = 0xEE;
        PutRaw(WAPSETT_GROUP_BEARERS, WapSett_BearerRecord(g, b), damaged);
        // Starts as a pointer that is not null, so the null expected below must have been written
        // by the call.
        std::uint8_t* block = reinterpret_cast<std::uint8_t*>(1);
        EXPECT_EQ(WapSett_ReadSetField(0, 1, b, &block), WAPSETT_READ_ERROR) << int(b);
        EXPECT_EQ(block, nullptr);
        // Without a default the damaged bytes stay as they are.
        EXPECT_EQ(Raw(WAPSETT_GROUP_BEARERS, WapSett_BearerRecord(g, b)), damaged);
    }
    // The selector: the default set's.
    PutRaw(WAPSETT_GROUP_SELECTORS, 2 * Global(1, 0), {WAPSETT_RECORD_MARKER, 5, 4});
    EXPECT_EQ(Selector(1, 0), 4);
    // A string: an empty one.
    const WapSettingSet set = Set(0, 1);
    // The data would sum to 0x44, so the stored 0 marks it as damaged. Strings have no default
    // text to return to; an empty one is stored in their place.
    PutRaw(WAPSETT_GROUP_STRINGS, set.name, {WAPSETT_RECORD_MARKER, 0, 'D', 0});
    std::uint8_t st = 0xEE;
    EXPECT_EQ(Text(set.name, &st), "");
    EXPECT_EQ(st, WAPSETT_OK);
    EXPECT_EQ(Raw(WAPSETT_GROUP_STRINGS, set.name), (std::vector<std::uint8_t>{WAPSETT_RECORD_MARKER, 0}));
    // The active index: the first set not protected (or defined).
    ASSERT_EQ(WapSett_SetActiveSet(1, 4), WAPSETT_OK);
    // The record number is the type. 4 is the index just set, but the sum of 0 makes it invalid,
    // so the read may not trust it.
    PutRaw(WAPSETT_GROUP_ACTIVE, 1, {WAPSETT_RECORD_MARKER, 0, 4});
    std::uint8_t* index = nullptr;
    EXPECT_EQ(WapSett_ReadActiveIndex(1, &index), WAPSETT_OK);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(*index, 0);
    WapSett_Free(index);
    // An index no set has, checksum and all.
    PutRaw(WAPSETT_GROUP_ACTIVE, 0, {WAPSETT_RECORD_MARKER, 10, 10});
    std::uint8_t active = 0xEE;
    EXPECT_EQ(WapSett_GetActiveSet(0, &active), WAPSETT_OK);
    EXPECT_EQ(active, 0);
}

// The format's empty strings hold the marker alone until first read.
TEST_F(WapSettStoreTest, AFormattedEmptyStringIsFramedOnItsFirstRead) {
    // String 11 of the set with global number 3.
    const std::uint16_t id = WapSett_StringId(3, 11);  // a bearer 0 string: never written
    EXPECT_EQ(Raw(WAPSETT_GROUP_STRINGS, id), (std::vector<std::uint8_t>{WAPSETT_RECORD_MARKER}));
    std::uint16_t* text = nullptr;
    EXPECT_EQ(WapSett_ReadStringUcs2(id, &text), WAPSETT_OK);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text[0], 0);
    WapSett_Free(text);
    // The first read adds the checksum, 0 for no data. So even a read can write to the store.
    EXPECT_EQ(Raw(WAPSETT_GROUP_STRINGS, id), (std::vector<std::uint8_t>{WAPSETT_RECORD_MARKER, 0}));
}

// ---- Limits ----

TEST_F(WapSettStoreTest, TypesSetsAndTheActiveSetAtTheirLimits) {
    struct Case {
        std::uint8_t type, set, status;
    };
    // The rows below with type 1 and set 0xFF need a readable active set; this one gives type 0 a
    // known value to begin with.
    ASSERT_EQ(WapSett_SetActiveSet(0, 2), WAPSETT_OK);
    // 9 and 10 lie on both sides of the limit for each type. The type is judged by itself, so an
    // unknown one is reported even with set 0.
    const Case cases[] = {
        {0, 9, WAPSETT_OK}, {0, 10, WAPSETT_BAD_SET}, {1, 9, WAPSETT_OK}, {1, 10, WAPSETT_BAD_SET},
        {1, 0xFF, WAPSETT_OK}, {2, 0, WAPSETT_UNKNOWN_TYPE}, {0xFF, 0, WAPSETT_UNKNOWN_TYPE},
    };
    for (const Case& c : cases) {
        std::uint8_t st = 0xEE;
        Set(c.type, c.set, &st);
        EXPECT_EQ(st, c.status) << int(c.type) << "/" << int(c.set);
        // The three calls must judge type and set alike, hence one expected status for all of
        // them.
        EXPECT_EQ(WapSett_SetActiveSet(c.type, c.set), c.status) << int(c.type) << "/" << int(c.set);
        bool defined = false;
        EXPECT_EQ(WapSett_IsDefined(c.type, c.set, &defined), c.status);
    }
    // 0xFF reads the active set and changes nothing as a new active index.
    ASSERT_EQ(WapSett_SetActiveSet(0, 2), WAPSETT_OK);
    // Accepted without effect. If 0xFF were stored, or replaced by 0, the read below would not
    // give "Set 2". The index is set to 2 again before this because the loop has moved it to 9.
    EXPECT_EQ(WapSett_SetActiveSet(0, 0xFF), WAPSETT_OK);
    EXPECT_EQ(Text(Set(0, WAPSETT_ACTIVE_SET).name), "Set 2");
    std::uint8_t count = 0;
    EXPECT_EQ(WapSett_GetSetCount(1, &count), WAPSETT_OK);
    EXPECT_EQ(count, 10);
    // The count and the fixed mode are given per type, so these calls have only the type to check.
    EXPECT_EQ(WapSett_GetSetCount(2, &count), WAPSETT_UNKNOWN_TYPE);
    EXPECT_EQ(WapSett_IsKnownType(1), WAPSETT_OK);
    EXPECT_EQ(WapSett_IsKnownType(2), WAPSETT_UNKNOWN_TYPE);
    std::uint8_t mode = 0;
    EXPECT_EQ(WapSett_GetFixedMode(1, &mode), WAPSETT_OK);
    EXPECT_EQ(mode, 4);
}

TEST_F(WapSettStoreTest, TheActiveSetSkipsAProtectedUndefinedSetZero) {
    struct Case {
        bool protectSet0, defined;
        std::uint8_t stored, expected;
    };
    // Set 1 takes the place of set 0 only when all three hold: 0 is stored, set 0 is protected and
    // it is not defined. Each of the other rows breaks one of these and gets the stored index
    // back.
    const Case cases[] = {
        {true, false, 0, 1}, {true, true, 0, 0}, {false, false, 0, 0}, {true, false, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.protectSet0 << c.defined << int(c.stored));
        WapSettingSet* r = nullptr;
        ASSERT_EQ(WapSett_ReadSet(0, 0, &r), WAPSETT_OK);
        // Replaces the flags outright, so nothing is left over from the row before.
        r->flags = static_cast<std::uint8_t>((c.protectSet0 ? WAPSETT_FLAG_PROTECTED : 0) |
                                             (c.defined ? WAPSETT_FLAG_DEFINED : 0));
        ASSERT_EQ(WapSett_WriteSet(0, 0, r), WAPSETT_OK);
        // Needed in each row, as the rows share one store and do not all use the same index.
        ASSERT_EQ(WapSett_SetActiveSet(0, c.stored), WAPSETT_OK);
        std::uint8_t active = 0xEE;
        EXPECT_EQ(WapSett_GetActiveSet(0, &active), WAPSETT_OK);
        EXPECT_EQ(active, c.expected);
        std::uint8_t* stored = nullptr;
        EXPECT_EQ(WapSett_ReadActiveIndex(0, &stored), WAPSETT_OK);
        // The replacement happens in the answer alone; the stored index stays, so set 0 is active
        // again once it is defined or released.
        EXPECT_EQ(*stored, c.stored);
        WapSett_Free(stored);
    }
    // The protection bit counts only below 16.
    WapSettingSet* r = nullptr;
    ASSERT_EQ(WapSett_ReadSet(0, 0, &r), WAPSETT_OK);
    // This value has a bit at 16 set besides the protection bit and is not marked as defined. If
    // the protection bit counted here, the active set would be 1.
    r->flags = 0x12;
    ASSERT_EQ(WapSett_WriteSet(0, 0, r), WAPSETT_OK);
    std::uint8_t active = 0xEE;
    ASSERT_EQ(WapSett_SetActiveSet(0, 0), WAPSETT_OK);
    EXPECT_EQ(WapSett_GetActiveSet(0, &active), WAPSETT_OK);
    EXPECT_EQ(active, 0);
}

TEST_F(WapSettStoreTest, SelectorsAndBearersAtTheirLimits) {
    struct Case {
        std::uint8_t selector, status;
    };
    // 0 to 4 and the single value 240 are valid. The rows around each limit make sure that 240 is
    // not taken as the start or end of a range.
    const Case cases[] = {
        {0, WAPSETT_OK}, {1, WAPSETT_OK}, {4, WAPSETT_OK}, {5, WAPSETT_BAD_BEARER},
        {239, WAPSETT_BAD_BEARER}, {240, WAPSETT_OK}, {241, WAPSETT_BAD_BEARER},
    };
    for (const Case& c : cases) {
        // Gives each row the same starting value, so that a refused write can be seen to leave 1
        // in place.
        ASSERT_EQ(WapSett_WriteSetState(0, 3, 1), WAPSETT_OK);
        EXPECT_EQ(WapSett_WriteSetState(0, 3, c.selector), c.status) << int(c.selector);
        EXPECT_EQ(Selector(0, 3), c.status == WAPSETT_OK ? c.selector : 1) << int(c.selector);
    }
    struct Field {
        std::uint8_t bearer, status, size;
    };
    // The sizes are those of the data without the two header bytes. 240 passes as a bearer but has
    // no record among a set's ten, so the error comes from pmm as a range error and not as a bad
    // bearer.
    const Field fields[] = {
        {0, WAPSETT_OK, 4}, {1, WAPSETT_OK, 14}, {2, WAPSETT_OK, 1}, {3, WAPSETT_OK, 8}, {4, WAPSETT_OK, 10},
        {5, WAPSETT_BAD_BEARER, 0}, {239, WAPSETT_BAD_BEARER, 0}, {240, PMM_INDEX_RANGE, 0},
    };
    for (const Field& f : fields) {
        std::uint8_t* block = nullptr;
        EXPECT_EQ(WapSett_ReadSetField(0, 3, f.bearer, &block), f.status) << int(f.bearer);
        // The block must have exactly the record's size, with no header bytes in it.
        if (block) EXPECT_EQ(os_block_requested_size(block), f.size);
        WapSett_Free(block);
        // A write takes its block whatever the outcome.
        auto* in = static_cast<std::uint8_t*>(os_block_alloc(16));
        std::memset(in, 0, 16);
        EXPECT_EQ(WapSett_WriteSetField(0, 3, f.bearer, in), f.status) << int(f.bearer);
        // Ownership passes with the call, so a caller must not use or free the block afterwards,
        // not even when an error comes back.
        EXPECT_FALSE(os_block_known(in));
    }
    // The bearer records of different sets do not overlap.
    auto* gprs = static_cast<std::uint8_t*>(os_block_alloc(10));
    std::memset(gprs, 0x11, 10);
    ASSERT_EQ(WapSett_WriteSetField(1, 9, WAPSETT_BEARER_GPRS, gprs), WAPSETT_OK);
    EXPECT_EQ(Bearer<WapGprsRecord>(1, 8, WAPSETT_BEARER_GPRS).login, 1);
    EXPECT_EQ(Bearer<WapGprsRecord>(1, 9, WAPSETT_BEARER_GPRS).login, 0x11);
}

TEST_F(WapSettStoreTest, StringsAreCutToTheirMaximum) {
    // The name of a set without contents, so the tests of other strings are not affected.
    const std::uint16_t id = Set(0, 5).name;
    struct Case {
        const char* text;
        std::uint16_t maximum;
        const char* stored;
    };
    // A named string because the first row keeps a pointer into it.
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
    // 19, 20 and 21 characters surround the limit. A null text and a maximum of 0 are both valid
    // and store an empty string; neither is an error.
    const Case cases[] = {
        {thirty.c_str(), 20, "abcdefghijklmnopqrst"},
        {"abcdefghijklmnopqrst", 20, "abcdefghijklmnopqrst"},
        {"abcdefghijklmnopqrs", 20, "abcdefghijklmnopqrs"},
        {"abcdefghijklmnopqrstu", 20, "abcdefghijklmnopqrst"},
        {nullptr, 20, ""},
        {"", 20, ""},
        {"x", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WapSett_WriteString(id, c.text, c.maximum), WAPSETT_OK);
        EXPECT_EQ(Text(id), c.stored) << (c.text ? c.text : "<null>") << " max " << c.maximum;
    }
    // UCS-2 in: min(maximum, length) units; the 8-bit copy ends before the
    // first character above 127.
    auto* wide = static_cast<std::uint16_t*>(os_block_alloc(8 * 2));
    const std::uint16_t units[] = {'P', 'r', 0xE9, 'c', 'i', 's', 0x4E2D, 0};
    std::memcpy(wide, units, sizeof units);
    // Six of the seven characters fit, so the last one, 0x4E2D, is dropped while 0xE9 is kept.
    EXPECT_EQ(WapSett_WriteStringUcs2(id, wide, 6), WAPSETT_OK);
    EXPECT_FALSE(os_block_known(wide));
    std::uint16_t* back = nullptr;
    EXPECT_EQ(WapSett_ReadStringUcs2(id, &back), WAPSETT_OK);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(back)), u"Pr\u00E9cis");
    WapSett_Free(back);
    // The 8-bit read stops before 0xE9 and does not replace it, so the text may be shorter than
    // the stored one. The stored string still holds all six characters.
    EXPECT_EQ(Text(id), "Pr");
    auto* ascii = static_cast<char*>(os_block_alloc(8));
    std::strcpy(ascii, "proxy");
    // Here the text comes first and the id second, the other way round from WapSett_WriteString,
    // and this block is taken over too.
    EXPECT_EQ(WapSett_WriteStringAscii(ascii, id, 4), WAPSETT_OK);
    EXPECT_FALSE(os_block_known(ascii));
    EXPECT_EQ(Text(id), "prox");
    // The name as UCS-2; a set that cannot be read gives an empty one.
    std::uint16_t* name = nullptr;
    EXPECT_EQ(WapSett_GetNameUcs2(0, 5, &name), WAPSETT_OK);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name)), u"prox");
    WapSett_Free(name);
    // The set is refused, yet an empty string is handed out, so a caller can use and free the
    // result without looking at the status.
    EXPECT_EQ(WapSett_GetNameUcs2(0, 10, &name), WAPSETT_BAD_SET);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name[0], 0);
    WapSett_Free(name);
    // A failed read still hands out an empty string.
    char* text = nullptr;
    // The first id outside the group. Error and empty string come together, as with the name
    // above.
    EXPECT_EQ(WapSett_ReadString(WAPSETT_STRING_COUNT, &text), PMM_INDEX_RANGE);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    WapSett_Free(text);
}

// ---- Whole sets ----

TEST_F(WapSettStoreTest, AFullSetReplacesTheSetAndItsDataCallAndGprsRecords) {
    WapFullSet* full = nullptr;
    // On failure the output is set to null, so no block is left to free.
    EXPECT_EQ(WapSett_NewEmptyFullSet(2, &full), WAPSETT_UNKNOWN_TYPE);
    EXPECT_EQ(full, nullptr);
    ASSERT_EQ(WapSett_NewEmptyFullSet(1, &full), WAPSETT_OK);
    EXPECT_EQ(full->selector, 4);
    // The full set keeps plain pointers to its texts, so these strings must live until the last
    // write that uses it.
    const std::string longName(25, 'n'), longHome(120, 'h');
    full->sessionMode = 0;
    full->flags = WAPSETT_FLAG_DEFINED;
    full->name = longName.c_str();
    full->homePage = longHome.c_str();
    // Address, port and the three option bytes; the middle option is read back below.
    full->proxies[1] = {"10.1.2.3", 3128, {1, 2, 3}};
    full->noProxy = 0;
    full->selector = WAPSETT_BEARER_GPRS;
    // The third data call byte is read back as the call speed, and the first GPRS byte below as
    // the authentication.
    full->dataCall[2] = 2;
    full->dcUser = "dialer";
    full->gprs[0] = 1;
    full->gprsAccessPoint = "internet.example";
    full->gprsUser = "user";
    full->gprsPassword = "secret";
    full->security = 1;
    // Bearer 3 can be filled in but is not written. The raw record is taken before the write, so
    // that the comparison covers each of its bytes.
    full->bearer3Strings[0] = "not written";
    const std::uint8_t g = Global(1, 6);
    const std::vector<std::uint8_t> bearer3 = Raw(WAPSETT_GROUP_BEARERS, WapSett_BearerRecord(g, 3));
    ASSERT_EQ(WapSett_WriteFullSet(1, 6, full), WAPSETT_OK);
    const WapSettingSet r = Set(1, 6);
    EXPECT_EQ(r.sessionMode, 0);
    EXPECT_EQ(r.flags, WAPSETT_FLAG_DEFINED);
    EXPECT_EQ(r.security, 1);
    // Each string is cut to its own maximum: 25 characters to 20 for the name, 120 to 100 for the
    // home page.
    EXPECT_EQ(Text(r.name), longName.substr(0, 20));
    EXPECT_EQ(Text(r.homePage), longHome.substr(0, 100));
    EXPECT_EQ(Text(r.proxies[1].address), "10.1.2.3");
    EXPECT_EQ(r.proxies[1].port, 3128);
    EXPECT_EQ(r.proxies[1].options[1], 2);
    // The write must go on using the set's own string records. Ids of another set here would make
    // two sets share their texts.
    ExpectLayoutIds(r, g);
    EXPECT_EQ(Selector(1, 6), WAPSETT_BEARER_GPRS);
    const auto dc = Bearer<WapDataCallRecord>(1, 6, WAPSETT_BEARER_DATA_CALL);
    EXPECT_EQ(dc.callSpeed, 2);
    EXPECT_EQ(Text(dc.userName), "dialer");
    const auto gprs = Bearer<WapGprsRecord>(1, 6, WAPSETT_BEARER_GPRS);
    EXPECT_EQ(gprs.authentication, 1);
    EXPECT_EQ(Text(gprs.accessPoint), "internet.example");
    EXPECT_EQ(Text(gprs.password), "secret");
    EXPECT_EQ(Raw(WAPSETT_GROUP_BEARERS, WapSett_BearerRecord(g, 3)), bearer3) << "bearer 3 is not touched";
    // An invalid selector writes nothing.
    full->selector = 7;
    full->name = "other";
    EXPECT_EQ(WapSett_WriteFullSet(1, 6, full), WAPSETT_BAD_BEARER);
    EXPECT_EQ(Text(r.name), longName.substr(0, 20));
    // Unlike WapSett_WriteSet, this write leaves the block with the caller: it was used for two
    // writes and is freed here.
    WapSett_Free(full);
}

TEST_F(WapSettStoreTest, AFactoryResetSparesProtectedSetsAndTheActiveIndexes) {
    // All sets are marked as defined first, so flags of 0 afterwards can only come from the reset.
    for (std::uint8_t type = 0; type < 2; ++type)
        for (std::uint8_t set = 0; set < 10; ++set) ASSERT_EQ(WapSett_MarkDefined(type, set), WAPSETT_OK);
    Protect(0, 2);
    Protect(1, 0);
    ASSERT_EQ(WapSett_SetActiveSet(0, 3), WAPSETT_OK);
    ASSERT_EQ(WapSett_SetActiveSet(1, 7), WAPSETT_OK);
    EXPECT_EQ(WapSett_ResetUnprotected(), WAPSETT_OK);
    struct Case {
        std::uint8_t type, set;
        bool kept;
        const char* name;
    };
    // The reset empties a set and does not bring back its first-start contents, so sets 0, 1 and 4
    // of type 0 lose their names. The protected ones are one with selector 1 and one with 4.
    const Case cases[] = {
        {0, 0, false, ""}, {0, 1, false, ""}, {0, 2, true, "Set 2"}, {0, 4, false, ""},
        {1, 0, true, "Default MMS"}, {1, 1, false, ""}, {1, 9, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.type) << "/" << int(c.set));
        const WapSettingSet r = Set(c.type, c.set);
        EXPECT_EQ(Text(r.name), c.name);
        if (c.kept) {
            // Both flags must be intact, since the reset may not write to a protected set at all.
            EXPECT_EQ(r.flags, WAPSETT_FLAG_DEFINED | WAPSETT_FLAG_PROTECTED);
            EXPECT_EQ(Selector(c.type, c.set), c.type == 0 ? 1 : 4);
        } else {
            EXPECT_EQ(r.flags, 0);
            EXPECT_EQ(Selector(c.type, c.set), 4);
            EXPECT_EQ(Text(r.homePage), "");
            // The common value for empty sets. Set 4 of type 0 had 80 here before.
            EXPECT_EQ(r.proxies[0].port, 8080);
        }
    }
    // The indexes go on pointing to sets 3 and 7 although the reset has emptied both.
    std::uint8_t* index = nullptr;
    ASSERT_EQ(WapSett_ReadActiveIndex(0, &index), WAPSETT_OK);
    EXPECT_EQ(*index, 3);
    WapSett_Free(index);
    ASSERT_EQ(WapSett_ReadActiveIndex(1, &index), WAPSETT_OK);
    EXPECT_EQ(*index, 7);
    WapSett_Free(index);
}

TEST_F(WapSettStoreTest, FlagOperations) {
    WapSettingSet* r = nullptr;
    ASSERT_EQ(WapSett_ReadSet(0, 0, &r), WAPSETT_OK);
    // Has the two lowest bits and all the high ones set, but not the bit for 4. The first call
    // gives 0x07: the two lowest bits are kept, the high ones dropped and the 4 added. With 3 in
    // place of 4 the result is 0x03, without the added bit.
    r->flags = 0xFB;
    ASSERT_EQ(WapSett_WriteSet(0, 0, r), WAPSETT_OK);
    EXPECT_EQ(WapSett_SetModeFlag(0, 4), WAPSETT_OK);
    EXPECT_EQ(Set(0, 0).flags, 0x07);
    EXPECT_EQ(WapSett_SetModeFlag(0, 3), WAPSETT_OK);
    EXPECT_EQ(Set(0, 0).flags, 0x03);
    EXPECT_EQ(WapSett_SetModeFlag(2, 4), WAPSETT_UNKNOWN_TYPE);

    // Starts as true, so the false below must come from the call.
    bool defined = true;
    EXPECT_EQ(WapSett_IsDefined(1, 5, &defined), WAPSETT_OK);
    EXPECT_FALSE(defined);
    EXPECT_EQ(WapSett_MarkDefined(1, 5), WAPSETT_OK);
    EXPECT_EQ(WapSett_IsDefined(1, 5, &defined), WAPSETT_OK);
    EXPECT_TRUE(defined);
    std::uint8_t mode = 0xEE;
    EXPECT_EQ(WapSett_GetSessionMode(0, 0, &mode), WAPSETT_OK);
    EXPECT_EQ(mode, 0);

    // The store's protection operations (the browser's table is not here).
    const WapSett_ProtectOps_t* ops = WapSett_GetProtectOps();
    std::uint8_t count = 0xEE, value = 0xEE;
    // Nothing is protected in a fresh store. The count for type 1 has to follow the single set
    // that is protected next.
    EXPECT_EQ(ops->countProtected(1, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ops->protect(1, 9), 0);
    EXPECT_EQ(ops->isProtected(1, 9, &value), 0);
    // The answer is the flag's own value and not 1, so callers should test it against zero or the
    // flag.
    EXPECT_EQ(value, WAPSETT_FLAG_PROTECTED);
    EXPECT_EQ(ops->countProtected(1, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(ops->unprotect(1, 9), 0);
    EXPECT_EQ(ops->isProtected(1, 9, &value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(ops->countProtected(2, &count), WAPSETT_UNKNOWN_TYPE);
    // An installed table is the one reached.
    static int calls = 0;
    // Just the query is filled in. The other entries are null, so the reset must get along with
    // the query alone.
    static const WapSett_ProtectOps_t installed = {
        [](std::uint8_t, std::uint8_t, std::uint8_t* v) { ++calls; *v = WAPSETT_FLAG_PROTECTED; return 0; },
        nullptr, nullptr, nullptr};
    WapSett_SetProtectOps(&installed);
    EXPECT_EQ(WapSett_GetProtectOps(), &installed);
    EXPECT_EQ(WapSett_ResetUnprotected(), WAPSETT_OK);
    // 2 types with 10 sets each, every one asked about once.
    EXPECT_EQ(calls, 20);
    EXPECT_EQ(Text(Set(0, 1).name), "Default") << "every set reported protected";
    // The installed table outlives this test, and the tests that call Protect need the store's own
    // operations.
    WapSett_SetProtectOps(nullptr);
}

TEST_F(WapSettStoreTest, TheSettingsLockIsAFlag) {
    // 1 means taken and 0 that somebody has it already. The second call returns at once and does
    // not wait, and it makes no exception for the same caller.
    EXPECT_EQ(WapSett_Lock(), 1);
    EXPECT_EQ(WapSett_Lock(), 0);
    WapSett_Unlock();
    EXPECT_EQ(WapSett_Lock(), 1);
    // The start clears the flag whoever holds it, so it must not run while someone relies on the
    // lock.
    EXPECT_EQ(WapSett_Init(), WAPSETT_OK);
    EXPECT_EQ(WapSett_Lock(), 1) << "the start releases it";
    WapSett_Unlock();
}

// A write replaces a record while another thread reads it: each read sees
// one of the texts, never a torn record mended into an empty string.
TEST_F(WapSettStoreTest, HostThreadsAndTheTaskDoNotInterleaveInsideTheStore) {
    // A proxy address, since it may hold the 100 characters of the longer text.
    const std::uint16_t id = Set(0, 0).proxies[0].address;
    // The two differ in length and in their characters, so a read that mixes old and new parts
    // matches neither.
    const std::string shortText = "a.example", longText(100, 'b');
    ASSERT_EQ(WapSett_WriteString(id, shortText.c_str(), 100), WAPSETT_OK);
    std::atomic<bool> done{false};
    std::atomic<unsigned> torn{0};
    std::thread reader([&] {
        while (!done.load()) {
            const std::string text = Text(id);
            // An empty string counts as torn too: it is what the store makes of a record that
            // fails its checksum, and it would then also be written back. The thread only counts,
            // and the check is made after it has ended.
            if (text != shortText && text != longText) ++torn;
        }
    });
    // Even steps write the long text and odd ones the short, so each write changes the record's
    // size; the first replaces the short text stored above.
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(WapSett_WriteString(id, (i % 2 ? shortText : longText).c_str(), 100), WAPSETT_OK);
    // Ends the reader's loop. The count is final only after the join.
    done.store(true);
    reader.join();
    EXPECT_EQ(torn.load(), 0u);
}

TEST_F(WapSettStoreTest, BlocksHandedToAWriteAreFreedAlsoOnFailure) {
    auto* r = static_cast<WapSettingSet*>(os_block_alloc(sizeof(WapSettingSet)));
    std::memset(r, 0, sizeof *r);
    // The type is refused before there is a record to write, so this shows that the early way out
    // frees the block as well.
    EXPECT_EQ(WapSett_WriteSet(2, 0, r), WAPSETT_UNKNOWN_TYPE);
    EXPECT_FALSE(os_block_known(r));
    auto* wide = static_cast<std::uint16_t*>(os_block_alloc(4));
    wide[0] = 'x';
    wide[1] = 0;
    // Here the arguments are accepted and it is the record write that fails, later than in the
    // case above. The block must be gone all the same.
    EXPECT_EQ(WapSett_WriteStringUcs2(WAPSETT_STRING_COUNT, wide, 4), PMM_INDEX_RANGE);
    EXPECT_FALSE(os_block_known(wide));
}

}  // namespace
