// The language pack generator: the same bytes on every run, within the
// loader's limit, sound for the reader, and the sections and chunks the
// readers expect, in their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "collation_tables.h"
#include "font_format.h"
#include "pack_file.h"
#include "texts_en.h"
#include "t9_engine.h"
#include "wordlist.h"

namespace {

using namespace pack_test;

std::vector<std::uint32_t> Tags(std::uint32_t section_id) {
    PPM_CURSOR cursor{};
    const std::uint8_t* section = nullptr;
    std::vector<std::uint32_t> tags;
    for (const std::uint8_t* chunk = nullptr;
         (chunk = ppm_find_chunk(&cursor, &section, section_id, chunk, PPM_ID_NEXT, 0)) != nullptr;)
        tags.push_back(ppm_chunk_tag(chunk));
    return tags;
}

TEST(PackGenerator, SameBytesOnASecondRunSoundAndWithinTheLimit) {
    const Bytes built = RunDirectoryPack();
    ASSERT_FALSE(built.empty());
    EXPECT_LE(built.size(), 720895u);

    PackFile file;
    const std::string again = (file.dir() / "again.ppm").string();
    const std::string command = std::string("'") + R740_PPMGEN + "' '" + again + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    Bytes second;
    if (std::FILE* f = std::fopen(again.c_str(), "rb")) {
        std::uint8_t buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) second.insert(second.end(), buffer, buffer + n);
        std::fclose(f);
    }
    EXPECT_TRUE(second == built) << "a second run wrote " << second.size() << " bytes, the build " << built.size();

    file.Use(built);
    EXPECT_EQ(ppm_verify(), 0);
    // Sections in order.
    std::vector<std::uint32_t> sections;
    PPM_CURSOR cursor{};
    for (const std::uint8_t* s = nullptr; (s = ppm_next_section(&cursor, s, PPM_ID_NEXT, 0)) != nullptr;)
        sections.push_back(ppm_section_id(s));
    const std::vector<std::uint32_t> expected = {ppm_fourcc('T', 'E', 'X', 'T'), ppm_fourcc('L', 'P', 'C', 'S'),
                                                 ppm_fourcc('G', 'S', 'M', 'C'), ppm_fourcc('P', 'L', 'M', 'N'),
                                                 ppm_fourcc('F', 'O', 'N', 'T'), ppm_fourcc('K', 'E', 'R', 'N'),
                                                 ppm_fourcc('P', 'A', 'L', 'E'), ppm_fourcc('A', 'N', 'I', 'M'),
                                                 ppm_fourcc('A', 'O', 'R', 'D'), ppm_fourcc('L', 'D', 'B', 0),
                                                 ppm_fourcc('T', 'O', 'N', 'E'), ppm_fourcc('M', 'I', 'D', 'I'), 0};
    EXPECT_EQ(sections, expected);

    // Fonts: header, glyphs, code ranges, fourteen times; no kerning.
    const std::vector<std::uint32_t> fonts = Tags(ppm_fourcc('F', 'O', 'N', 'T'));
    ASSERT_EQ(fonts.size(), 14u * 3 + 1);
    for (std::size_t i = 0; i + 1 < fonts.size(); ++i) {
        const std::uint32_t want[] = {font_format::kHeaderTag, font_format::kGlyphTag, font_format::kRangeTag};
        EXPECT_EQ(fonts[i], want[i % 3]) << i;
    }
    EXPECT_EQ(fonts.back(), 0u);
    EXPECT_EQ(Tags(ppm_fourcc('K', 'E', 'R', 'N')), std::vector<std::uint32_t>{0});
    // Palettes: the common chunk and seven schemes; animations: the common
    // table.
    const std::vector<std::uint32_t> palettes = Tags(ppm_fourcc('P', 'A', 'L', 'E'));
    ASSERT_EQ(palettes.size(), 9u);
    EXPECT_EQ(palettes[0], ppm_fourcc('C', 'O', 'M', 'M'));
    EXPECT_EQ(Tags(ppm_fourcc('A', 'N', 'I', 'M')), (std::vector<std::uint32_t>{1, 0}));
    // Tones: 156 tones, the tone type table, two groups and the end marker,
    // all of tag "TONE".
    const std::vector<std::uint32_t> tones = Tags(ppm_fourcc('T', 'O', 'N', 'E'));
    std::vector<std::uint32_t> want(156 + 1 + 2 + 1, ppm_fourcc('T', 'O', 'N', 'E'));
    want.push_back(0);
    EXPECT_EQ(tones, want);
}

// The database of American English: one chunk, the magic and word count
// of ours before the engine's database, within the budget, and the
// engine finds "hello" for 4 3 5 5 6.
TEST(PackGenerator, AmericanEnglishDatabase) {
    PackFile file;
    file.Use(RunDirectoryPack());
    EXPECT_EQ(Tags(ppm_fourcc('L', 'D', 'B', 0)), (std::vector<std::uint32_t>{35, 22, 23, 0}));
    PPM_CURSOR cursor{};
    const std::uint8_t* section = nullptr;
    const std::uint8_t* chunk = ppm_find_chunk(&cursor, &section, ppm_fourcc('L', 'D', 'B', 0), nullptr, 35, 0);
    ASSERT_NE(chunk, nullptr);
    const std::uint32_t length = ppm_chunk_length(chunk);
    EXPECT_LE(length, ppmgen::kLanguageDbBudget);
    EXPECT_EQ(ppm_u32(chunk + 8), ppmgen::kLanguageDbMagic);
    const std::uint32_t words = ppm_u32(chunk + 12);
    EXPECT_GT(words, 5000u);
    t9_test::Engine e{std::vector<std::uint8_t>(chunk + 16, chunk + length), 9};
    ASSERT_EQ(e.Request(T9_REQ_INIT), T9_OK);
    EXPECT_EQ(e.Keys("43556"), T9_OK);
    EXPECT_EQ(e.Word(), u"hello");
    // The ranking: the common words first, then by length and alphabet.
    const auto ranked = ppmgen::ranked_words(R740_WORD_LIST, R740_COMMON_WORDS);
    EXPECT_EQ(ranked[0], "the");
    ASSERT_GT(ranked.size(), words);
    EXPECT_LE(ranked[words - 1].size(), ranked[words].size());
    for (const std::string& w : ranked) ASSERT_TRUE(w.size() >= 2 && w.size() <= 10) << w;
}

// The collation tables (English, Spanish, the Chinese, Hebrew and Thai
// languages and the default table of language 53) and the Chinese
// databases: the predictive input's request 1 refuses a Chinese chunk (its
// magic is not the word database's), the Chinese engine opens it.
TEST(PackGenerator, CollationTablesAndChineseDatabases) {
    PackFile file;
    file.Use(RunDirectoryPack());
    EXPECT_EQ(Tags(ppm_fourcc('A', 'O', 'R', 'D')), (std::vector<std::uint32_t>{35, 36, 22, 23, 25, 33, 53, 0}));
    for (const std::uint32_t language : {22u, 23u}) {
        PPM_CURSOR cursor{};
        const std::uint8_t* section = nullptr;
        const std::uint8_t* chunk = ppm_find_chunk(&cursor, &section, ppm_fourcc('L', 'D', 'B', 0), nullptr, language, 0);
        ASSERT_NE(chunk, nullptr);
        const std::uint32_t length = ppm_chunk_length(chunk);
        ASSERT_GT(length, 16u + T9CN_HEADER_SIZE);
        EXPECT_EQ(ppm_u32(chunk + 8), T9CN_MAGIC);
        t9_test::Engine e{std::vector<std::uint8_t>(chunk + 16, chunk + length), 9};
        EXPECT_EQ(e.Request(T9_REQ_INIT), T9_FAILED);
        const std::vector<std::uint8_t> db(chunk + 8, chunk + length);
        EXPECT_EQ(db, ppmgen::pack_chinese_database(static_cast<std::uint16_t>(language)));
    }
}

// The formatter gives the arguments to the positions in order, counting
// from 0: a text whose numbered conversions skip a position (a date "%1N
// January %2N" for day and year) loses an argument. Each part of a text
// (parts are split at '|') numbers its conversions 0, 1, ... without a gap.
TEST(PackGenerator, EnglishTextsNumberTheirConversionsFromZero) {
    const std::vector<std::u16string> texts = ppmgen::english_texts();
    for (std::size_t id = 0; id < texts.size(); ++id) {
        const std::u16string& text = texts[id];
        for (std::size_t start = 0; start <= text.size();) {
            std::size_t end = text.find(u'|', start);
            if (end == std::u16string::npos) end = text.size();
            bool used[10] = {};
            int highest = -1;
            for (std::size_t i = start; i + 1 < end; ++i) {
                if (text[i] != u'%') continue;
                if (text[i + 1] == u'%') {
                    ++i;
                    continue;
                }
                const char16_t digit = text[i + 1];
                if (digit < u'0' || digit > u'9' || i + 2 >= end) continue;
                const char16_t letter = text[i + 2];
                if (letter != u'N' && letter != u'D' && letter != u'S' && letter != u'U') continue;
                used[digit - u'0'] = true;
                highest = std::max(highest, digit - u'0');
            }
            for (int p = 0; p <= highest; ++p) EXPECT_TRUE(used[p]) << "text " << id << " skips position " << p;
            start = end + 1;
        }
    }
}

}  // namespace
