// The language pack reader: the generated pack, walks, verification of
// damaged packs and of no pack, the load failures and the start-up's load.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "SimConfig.h"
#include "SimTrace.h"
#include "language_pack.h"
#include "pack_file.h"
#include "ppm_writer.h"

namespace {

using ppmgen::Bytes;
using namespace pack_test;
namespace fs = std::filesystem;

constexpr std::uint32_t FONT = ppm_fourcc('F', 'O', 'N', 'T');
constexpr std::uint32_t KERN = ppm_fourcc('K', 'E', 'R', 'N');

// Sections: FONT {1, 2 (13 bytes long), 3}, KERN {7}, FONT {4}.
Bytes SamplePack(const std::string& version = "test pack", const std::string& variant = "T1") {
    ppmgen::PackWriter w(version, variant);
    w.begin_section(FONT, "FONT1");
    w.add_chunk(1, Bytes(4, 0x11));
    w.add_chunk(2, Bytes(5, 0x22));
    w.add_chunk(3, Bytes(8, 0x33));
    w.begin_section(KERN, "KERN");
    w.add_chunk(7, Bytes(12, 0x77));
    w.begin_section(FONT, "FONT2");
    w.add_chunk(4, Bytes(4, 0x44));
    return w.finish();
}

std::vector<std::uint32_t> WalkTags(std::uint32_t section_id, std::uint32_t flags) {
    PPM_CURSOR cursor{};
    const std::uint8_t* section = nullptr;
    const std::uint8_t* chunk = nullptr;
    std::vector<std::uint32_t> tags;
    while ((chunk = ppm_find_chunk(&cursor, &section, section_id, chunk, PPM_ID_NEXT, flags)) && tags.size() < 50)
        tags.push_back(ppm_chunk_tag(chunk));
    return tags;
}

class LanguagePackTest : public ::testing::Test {
protected:
    void TearDown() override { PackFile::UseRunDirectoryPack(); }
};

// ---- The pack the build writes ----

TEST_F(LanguagePackTest, GeneratedPackVerifiesAndFitsTheBuffer) {
    PackFile::UseRunDirectoryPack();
    ASSERT_NE(ppm_load_language_pack(nullptr), nullptr);
    EXPECT_EQ(ppm_verify(), 0);
    EXPECT_GT(ppm_loaded_size(), PPM_HEADER_SIZE);
    EXPECT_LE(ppm_loaded_size(), PPM_BUFFER_SIZE - 1);
    EXPECT_EQ(ppm_load_language_pack(ppm_load_language_pack(nullptr)), nullptr);
}

TEST_F(LanguagePackTest, EveryChunkOfTheGeneratedPackIsReachable) {
    PackFile::UseRunDirectoryPack();
    PPM_CURSOR cursor{};
    int chunks = 0;
    bool text = false, codes = false;
    for (const std::uint8_t* s = nullptr; (s = ppm_next_section(&cursor, s, PPM_ID_NEXT, 0)) != nullptr;) {
        const std::uint32_t id = ppm_section_id(s);
        if (id == 0) break;
        text |= id == PPM_ID_TEXT;
        codes |= id == PPM_ID_LPCS;
        // Walk the section's chunks by offset and find each one by its tag.
        for (std::size_t at = PPM_SECTION_HEADER_SIZE;;) {
            const std::uint8_t* chunk = s + at;
            const std::uint32_t tag = ppm_chunk_tag(chunk);
            if (tag == 0) break;
            PPM_CURSOR c{};
            const std::uint8_t* slot = nullptr;
            const std::uint8_t* found = nullptr;
            const std::uint8_t* prev = nullptr;
            while ((found = ppm_find_chunk(&c, &slot, id, prev, tag, PPM_NEXT_SECTION)) && found != chunk) prev = found;
            EXPECT_EQ(found, chunk) << "tag " << tag;
            ++chunks;
            at += (ppm_chunk_length(chunk) + 3) & ~3u;
        }
    }
    EXPECT_TRUE(text);
    EXPECT_TRUE(codes);
    EXPECT_GE(chunks, 3);  // common texts, English texts, code table
    // The texts are tagged with their language numbers.
    PPM_CURSOR c{};
    const std::uint8_t* slot = nullptr;
    EXPECT_NE(ppm_find_chunk(&c, &slot, PPM_ID_TEXT, nullptr, 35, 0), nullptr);
    c = PPM_CURSOR{};
    slot = nullptr;
    EXPECT_NE(ppm_find_chunk(&c, &slot, PPM_ID_TEXT, nullptr, 53, 0), nullptr);
    c = PPM_CURSOR{};
    slot = nullptr;
    EXPECT_NE(ppm_find_chunk(&c, &slot, PPM_ID_TEXT, nullptr, 36, 0), nullptr) << "the second language";
}

// ---- Walks ----

TEST_F(LanguagePackTest, ChunkWalksFollowFileOrderAndSections) {
    PackFile file;
    file.Use(SamplePack());
    // Tag 0 (the list's end) is the last chunk a NEXT walk returns.
    EXPECT_EQ(WalkTags(FONT, 0), (std::vector<std::uint32_t>{1, 2, 3, 0}));
    EXPECT_EQ(WalkTags(FONT, PPM_NEXT_SECTION), (std::vector<std::uint32_t>{1, 2, 3, 0, 4, 0}));
    EXPECT_EQ(WalkTags(KERN, PPM_NEXT_SECTION), (std::vector<std::uint32_t>{7, 0}));
    EXPECT_TRUE(WalkTags(PPM_ID_TEXT, PPM_NEXT_SECTION).empty());

    // A chunk of length 13 is followed by the next one 16 bytes later.
    PPM_CURSOR c{};
    const std::uint8_t* slot = nullptr;
    const std::uint8_t* two = ppm_find_chunk(&c, &slot, FONT, nullptr, 2, 0);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(ppm_chunk_length(two), 13u);
    EXPECT_EQ(ppm_find_chunk(&c, &slot, FONT, two, PPM_ID_NEXT, 0), two + 16);
    // A tag found only in the second section of the id.
    c = PPM_CURSOR{};
    slot = nullptr;
    EXPECT_EQ(ppm_find_chunk(&c, &slot, FONT, nullptr, 4, 0), nullptr);
    c = PPM_CURSOR{};
    slot = nullptr;
    const std::uint8_t* four = ppm_find_chunk(&c, &slot, FONT, nullptr, 4, PPM_NEXT_SECTION);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four[8], 0x44);
    // Section walks.
    PPM_CURSOR s{};
    std::vector<std::uint32_t> ids;
    for (const std::uint8_t* p = nullptr; (p = ppm_next_section(&s, p, PPM_ID_NEXT, 0));) ids.push_back(ppm_section_id(p));
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{FONT, KERN, FONT, 0}));
    EXPECT_EQ(ppm_verify(), 0);
}

TEST_F(LanguagePackTest, EntriesGiveVersionAndVariant) {
    PackFile file;
    EXPECT_EQ(ppm_get_entry(1), nullptr);
    file.Use(SamplePack("v1.2", "EU"));
    ASSERT_NE(ppm_get_entry(0), nullptr);
    EXPECT_EQ(std::string(ppm_get_entry(0), 4), "v1.2");
    EXPECT_EQ(std::string(ppm_get_entry_data(0), 2), "EU");
    EXPECT_EQ(ppm_get_entry(1), nullptr);
    EXPECT_EQ(ppm_get_entry_data(1), nullptr);

    Bytes b = SamplePack("", "");
    file.Use(b);
    EXPECT_EQ(ppm_get_entry(0), nullptr);  // all 36 bytes 0xFF
    EXPECT_EQ(ppm_get_entry_data(0), nullptr);
    b[4 + 35] = 'x';  // only the last version byte set
    file.Use(b);
    EXPECT_NE(ppm_get_entry(0), nullptr);
    EXPECT_EQ(ppm_get_entry_data(0), nullptr);
}

TEST_F(LanguagePackTest, MagicDecidesWhetherThePackIsUsed) {
    PackFile file;
    Bytes b = SamplePack();
    SetU32(b, 0, PPM_MAGIC_OLD);
    file.Use(b);
    EXPECT_NE(ppm_load_language_pack(nullptr), nullptr);
    SetU32(b, 0, 0x12345678);
    file.Use(b);
    EXPECT_EQ(ppm_load_language_pack(nullptr), nullptr);
    EXPECT_TRUE(WalkTags(FONT, PPM_NEXT_SECTION).empty());
    EXPECT_EQ(ppm_get_entry(0), nullptr);
}

// ---- Verification ----

TEST_F(LanguagePackTest, ChangedByteIsReportedWithItsSectionsId) {
    PackFile file;
    // The generated pack and the sample: one changed byte inside each
    // checksummed section, header and data alike.
    std::vector<Bytes> packs = {SamplePack()};
    {
        PackFile::UseRunDirectoryPack();
        const auto* start = reinterpret_cast<const std::uint8_t*>(ppm_load_language_pack(nullptr));
        ASSERT_NE(start, nullptr);
        packs.emplace_back(start, start + ppm_loaded_size());
    }
    for (const Bytes& pack : packs) {
        const std::vector<std::size_t> sections = SectionOffsets(pack);
        ASSERT_GE(sections.size(), 3u);
        for (std::size_t i = 0; i + 1 < sections.size(); ++i) {
            const std::size_t at = sections[i];
            const std::uint32_t id = U32(pack, at + 8);
            const std::uint32_t length = U32(pack, at + 4);
            for (std::size_t offset : {std::size_t{12}, std::size_t{20}, std::size_t{length - 1}}) {
                Bytes b = pack;
                b[at + offset] ^= 0x5A;
                file.Use(b);
                EXPECT_EQ(ppm_verify(), static_cast<std::int32_t>(id)) << "section " << i << " offset " << offset;
            }
        }
    }
}

TEST_F(LanguagePackTest, BrokenStructureIsReportedAsMinusOne) {
    PackFile file;
    const Bytes pack = SamplePack();
    const std::vector<std::size_t> sections = SectionOffsets(pack);
    const std::size_t end = sections.back();
    struct Case {
        const char* name;
        void (*damage)(Bytes&, const std::vector<std::size_t>&);
    };
    const Case cases[] = {
        {"end section renamed", [](Bytes& b, const std::vector<std::size_t>& s) { b[s.back() + 12] = 'X'; }},
        {"end section's chunk changed", [](Bytes& b, const std::vector<std::size_t>& s) { b[s.back() + 30] = 1; }},
        {"section length zero",
         [](Bytes& b, const std::vector<std::size_t>& s) {
             SetU32(b, s[1] + 4, 0);
         }},
        {"section length beyond the pack",
         [](Bytes& b, const std::vector<std::size_t>& s) {
             SetU32(b, s[1] + 4, 0x100000);
         }},
        {"end section missing", [](Bytes& b, const std::vector<std::size_t>& s) { b.resize(s.back()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = pack;
        c.damage(b, sections);
        file.Use(b);
        EXPECT_EQ(ppm_verify(), -1);
    }
    (void)end;

    // A chunk of length zero or beyond its section ends the walk; with the
    // checksum made to match, the pack is still broken.
    for (std::uint32_t length : {0u, 4u, 0x10000u}) {
        SCOPED_TRACE(length);
        Bytes b = pack;
        SetU32(b, sections[0] + 20 + 4, length);
        FixChecksum(b, sections[0]);
        file.Use(b);
        EXPECT_EQ(WalkTags(FONT, 0), std::vector<std::uint32_t>{});
        EXPECT_EQ(ppm_verify(), -1);
    }
}

// ---- Load failures ----

TEST_F(LanguagePackTest, AFileThatCannotBeLoadedLeavesNoPackAndEndsNothing) {
    PackFile file;
    SimConfigSetProperty("rundir", (file.dir().string() + "/").c_str());
    SimConfigSetProperty("language_pack", "absent.ppm");
    ppm_unload_for_test();
    EXPECT_EQ(ppm_load_language_pack(nullptr), nullptr);
    EXPECT_TRUE(WalkTags(FONT, PPM_NEXT_SECTION).empty());
    EXPECT_EQ(ppm_verify(), -1);

    // One byte more than a pack may have; one byte less loads.
    Bytes b = SamplePack();
    b.resize(PPM_BUFFER_SIZE, 0);
    file.Use(b);
    EXPECT_EQ(ppm_load_language_pack(nullptr), nullptr);
    EXPECT_EQ(ppm_verify(), -1);
    b.resize(PPM_BUFFER_SIZE - 1);
    file.Use(b);
    EXPECT_NE(ppm_load_language_pack(nullptr), nullptr);
}

TEST_F(LanguagePackTest, NoPackIsNeverSound) {
    PackFile file;
    const Bytes pack = SamplePack();
    Bytes wrong_magic = pack;
    SetU32(wrong_magic, 0, 0x12345678);
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty file", {}},
        {"shorter than the header", Bytes(pack.begin(), pack.begin() + 10)},
        {"the header alone", Bytes(pack.begin(), pack.begin() + PPM_HEADER_SIZE)},
        {"a wrong magic", wrong_magic},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        file.Use(bytes);
        EXPECT_EQ(ppm_verify(), -1);
    }
    file.Use(pack);
    EXPECT_EQ(ppm_verify(), 0);
}

// The start-up's load ends the emulator through the runtime's fatal path:
// exit code 1, the reason on standard error and in the log; never a prompt.
using LanguagePackDeathTest = LanguagePackTest;

TEST_F(LanguagePackDeathTest, TheStartEndsOnAPackThatIsMissingTooLongOrDamaged) {
    // Forked children share the test's folder (no other thread runs here).
    GTEST_FLAG_SET(death_test_style, "fast");
    const Bytes pack = SamplePack();
    const std::vector<std::size_t> sections = SectionOffsets(pack);
    Bytes too_long = pack;
    too_long.resize(PPM_BUFFER_SIZE, 0);
    Bytes changed = pack;
    changed[sections[1] + 24] ^= 0x01;  // inside the KERN section
    Bytes wrong_magic = pack;
    SetU32(wrong_magic, 0, 0x12345678);
    Bytes cut = pack;
    cut.resize(sections.back() + 10);
    struct Case {
        const char* name;
        const Bytes* bytes;  // null: no file
        const char* message;
    };
    const Case cases[] = {
        {"missing", nullptr, "ERROR: can not open the language definition file\n.*absent.ppm: No such file"},
        {"too long", &too_long, "ERROR: whole file not loaded!\n.*test.ppm: longer than 720895 bytes"},
        {"a changed byte", &changed, "ERROR: the language definition file is damaged\n.*section 0x4b45524e \\(KERN\\)"},
        {"a wrong magic", &wrong_magic, "ERROR: the language definition file is damaged\n.*not a language pack"},
        {"cut short", &cut, "ERROR: the language definition file is damaged\n.*broken"},
        {"empty", nullptr, ""},
    };
    PackFile file;
    const std::string log = (file.dir() / "emulator.log").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "empty") {
            file.Use({});
        } else if (c.bytes) {
            file.Use(*c.bytes);
        } else {
            SimConfigSetProperty("rundir", (file.dir().string() + "/").c_str());
            SimConfigSetProperty("language_pack", "absent.ppm");
            ppm_unload_for_test();
        }
        std::remove(log.c_str());
        SimLogSetFilePath(log);
        // Standard input stays open: the start must not wait for it.
        EXPECT_EXIT(ppm_start_load(), ::testing::ExitedWithCode(1),
                    std::string("Velto Phone software: ") + (c.message[0] ? c.message : "ERROR: the language"));
        SimLogSetFilePath("");
        std::ifstream in(log);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_NE(text.find("Velto Phone software: ERROR: "), std::string::npos) << text;
    }
    // A sound pack starts.
    file.Use(pack);
    ppm_start_load();
    EXPECT_EQ(ppm_verify(), 0);
}

}  // namespace
