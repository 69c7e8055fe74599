// The operator name tables: the run folder's language pack, and packs the
// test writes with the pack writer (format 2, entries that lie about their
// lengths, no tables at all).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "SimConfig.h"
#include "language_pack.h"
#include "net_ppm_gsm_name.h"
#include "ppm_writer.h"

namespace {

using ppmgen::Bytes;

// Both resets are needed after the properties change: the loaded pack and the answers kept by the
// name tables would otherwise still come from the previous file.
void UsePack(const std::string& folder, const std::string& file) {
    SimConfigSetProperty("rundir", (folder + "/").c_str());
    SimConfigSetProperty("language_pack", file.c_str());
    ppm_unload_for_test();
    net_ppm_reset_for_test();
}

void UseRunFolderPack() {
    const char* home = std::getenv("R740_HOME");
    UsePack(home ? home : ".", "mos_data.ppm");
}

class RunFolderTables : public ::testing::Test {
protected:
    void SetUp() override { UseRunFolderPack(); }
    void TearDown() override { net_ppm_reset_for_test(); }
};

TEST_F(RunFolderTables, TheSimulatedCardsNetworkAndRealOnes) {
    struct Case {
        std::uint16_t mcc, mnc;
        std::uint8_t digits;
        const char* name;  // null: none
    };
    const Case cases[] = {
        {1, 1, 2, "Test Network"},
        {1, 2, 2, "Test Two"},
        {1, 3, 2, nullptr},
        {262, 2, 2, "Vodafone D2"},
        {310, 260, 3, "T-Mobile"},
        // Three digits match the third digit's nibble; two ignore it.
        {310, 261, 3, nullptr},
        {310, 26, 2, "T-Mobile"},
        {999, 1, 2, nullptr},
    };
    // The digit count is part of the question: 310-261 with three digits finds nothing, since only
    // 260 is listed, while 310-26 with two digits finds that same entry.
    for (const Case& c : cases) {
        const char* name = net_ppm_oper_name(c.mcc, c.mnc, c.digits);
        if (!c.name)
            EXPECT_EQ(name, nullptr) << c.mcc << "-" << c.mnc;
        else
            EXPECT_STREQ(name, c.name) << c.mcc << "-" << c.mnc;
    }
    EXPECT_STREQ(net_ppm_country_initials(1), "TST");
    EXPECT_STREQ(net_ppm_country_initials(244), "FIN");
    EXPECT_EQ(net_ppm_country_initials(999), nullptr);
    // Asked twice on purpose: a miss must stay a miss when the lookup is repeated.
    EXPECT_EQ(net_ppm_country_initials(999), nullptr);
}

TEST_F(RunFolderTables, Ucs2NamesOnlyWhereTheCountryHasThem) {
    // The odd start value shows that the call writes the count, also when it finds no name, as at
    // the end of this test.
    std::uint8_t count = 0xEE;
    const std::uint8_t* text = net_ppm_oper_name_ucs2(1, 1, 2, &count);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(count, 12);
    std::string ascii;
    // The count is in characters, not bytes: 12 characters take 24 bytes, high byte first.
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(text[2 * i], 0);
        ascii.push_back(static_cast<char>(text[2 * i + 1]));
    }
    EXPECT_EQ(ascii, "Test Network");
    count = 0xEE;
    EXPECT_EQ(net_ppm_oper_name_ucs2(262, 1, 2, &count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(RunFolderTables, RepeatedLookupsAnswerFromTheCache) {
    const char* first = net_ppm_oper_name(262, 1, 2);
    ASSERT_NE(first, nullptr);
    // Compares the pointers, not the text, so a second lookup must return the very same storage.
    // The next network shares the MCC and must not get the cached name.
    EXPECT_EQ(net_ppm_oper_name(262, 1, 2), first);
    const char* other = net_ppm_oper_name(262, 3, 2);
    EXPECT_STREQ(other, "E-Plus");
}

// ---- Packs of the test's own ----

class OwnPack : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name into this array, so it must be writable and cannot be a
        // pointer to the literal.
        char folder[] = "/tmp/r740-net-names-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        folder_ = folder;
    }
    void TearDown() override {
        net_ppm_reset_for_test();
        // The file goes first because rmdir removes only an empty folder. The properties are then
        // pointed back at the run folder, so that later tests do not look for the deleted pack.
        std::remove((folder_ + "/pack.ppm").c_str());
        ::rmdir(folder_.c_str());
        UseRunFolderPack();
        ppm_unload_for_test();
    }
    void Write(const std::vector<Bytes>& countries) {
        ppmgen::PackWriter pack("R740 emulator test pack 1.0", "US");
        pack.begin_section(ppmgen::fourcc('T', 'E', 'X', 'T'), "TEXTS");
        pack.add_chunk(53, Bytes(8, 0));
        // An empty list leaves out the whole PLMN section, not just its chunks; the pack itself
        // stays valid through its TEXTS section.
        if (!countries.empty()) {
            pack.begin_section(NET_PPM_SECTION_PLMN, "PLMN");
            for (const Bytes& c : countries) pack.add_chunk(NET_PPM_CHUNK_CNTR, c);
        }
        const Bytes bytes = pack.finish();
        std::FILE* f = std::fopen((folder_ + "/pack.ppm").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        // Comes after fclose, which flushes the bytes, so that the next load reads a complete
        // file.
        UsePack(folder_, "pack.ppm");
    }
    std::string folder_;
};

// Builds the 8 bytes before a country's entries. The MCC is nibble-swapped: 0x24, 0x04 reads as 4,
// 2, 4. The count must match the entries appended after it, and the initials must have three
// characters, as each is read by index.
Bytes CountryHead(const char* initials, std::uint8_t mcc12, std::uint8_t mcc3, std::uint8_t count,
                  std::uint8_t flags) {
    return {static_cast<std::uint8_t>(initials[0]), static_cast<std::uint8_t>(initials[1]),
            static_cast<std::uint8_t>(initials[2]), 0, mcc12, mcc3, count, flags};
}

TEST_F(OwnPack, FormatTwoEntriesByTheirSixteenBitMnc) {
    Bytes c = CountryHead("ABC", 0x24, 0x04, 2, 0x40);  // MCC 424, format 2
    // An entry starts with its whole length, here 8, then the MNC as a plain number, high byte
    // first: 0x012C is 300. The fifth byte is the length of the name.
    for (const Bytes& e : {Bytes{8, 0x01, 0x2C, 0, 3, 'O', 'n', 'e'}, Bytes{8, 0x00, 0x05, 0, 3, 'T', 'w', 'o'}})
        c.insert(c.end(), e.begin(), e.end());
    Write({c});
    EXPECT_STREQ(net_ppm_oper_name(424, 300, 3), "One");
    EXPECT_STREQ(net_ppm_oper_name(424, 5, 2), "Two");
    EXPECT_EQ(net_ppm_oper_name(424, 6, 2), nullptr);
    EXPECT_STREQ(net_ppm_country_initials(424), "ABC");
}

TEST_F(OwnPack, EntriesAreReadOnlyWithinTheirRecord) {
    // An entry claiming more names than it holds, then one passing the
    // record's end.
    Bytes c = CountryHead("XYZ", 0x99, 0x09, 3, 0x80);  // MCC 999, UCS-2 width
    // The low nibble of the third byte is the number of UCS-2 characters: 15 in 0xFF, none in
    // 0xF0. The next byte is the length of the 8-bit name, 200 in the first entry. The last entry
    // claims 40 bytes but has only 5.
    for (const Bytes& e : {Bytes{6, 0x10, 0xFF, 200, 0, 'A'}, Bytes{5, 0x20, 0xF0, 1, 'B'}, Bytes{40, 0x30, 0xF0, 1, 'C'}})
        c.insert(c.end(), e.begin(), e.end());
    Write({c});
    std::uint8_t count = 0;
    // k = 15 characters of two bytes claimed, two bytes held: one character.
    const std::uint8_t* text = net_ppm_oper_name_ucs2(999, 1, 2, &count);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(net_ppm_oper_name(999, 1, 2), nullptr) << "no room left for the 8-bit name";
    // The false lengths inside the first entry do not stop the walk, because its own length of 6
    // still leads to the second entry.
    EXPECT_STREQ(net_ppm_oper_name(999, 2, 2), "B");
    EXPECT_EQ(net_ppm_oper_name(999, 3, 2), nullptr);
}

TEST_F(OwnPack, NoTablesAnswerNothing) {
    Write({});
    EXPECT_EQ(net_ppm_oper_name(1, 1, 2), nullptr);
    EXPECT_EQ(net_ppm_country_initials(1), nullptr);
    std::uint8_t count = 0xEE;
    // Without tables the count must still be set to 0, so a caller never reads a stale one.
    EXPECT_EQ(net_ppm_oper_name_ucs2(1, 1, 2, &count), nullptr);
    EXPECT_EQ(count, 0);
}

}  // namespace
