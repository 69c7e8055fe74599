// Language texts: lookups in the generated pack and in records of every
// storage form, formatting, digits and the result buffers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "corelibs_test_env.h"
#include "language_pack.h"
#include "os_mem.h"
#include "ppm_writer.h"
#include "text.h"
#include "text_ids.h"
#include "texts_en.h"

namespace {

using ppmgen::Bytes;

// Points the pack lookup at the generated mos_data.ppm. The properties are set first, then the
// loaded pack and the cached texts are dropped, so later lookups can't be served from a pack that
// an earlier test selected. The directory is passed with its trailing slash; without R740_HOME it
// is empty.
void UseRunDirectoryPack() {
    const char* home = std::getenv("R740_HOME");
    SimConfigSetProperty("rundir", home ? (std::string(home) + "/").c_str() : "");
    SimConfigSetProperty("language_pack", "mos_data.ppm");
    ppm_unload_for_test();
    text_cache_reset_for_test();
}

// The text code keeps global state: the current language, the record list set for a test, the
// loaded pack and the code table. The fixture resets these four before and after each test, so a
// test may change them freely and leave without cleaning up, even after a failed ASSERT.
class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        text_current_language = 35;
        // A null list ends the use of test records, and lookups go to the pack again.
        text_records_use_for_test(nullptr, 0);
        UseRunDirectoryPack();
        // Has to follow the choice of pack, because the code table is read from it.
        text_code_table_init();
    }
    void TearDown() override {
        // Records passed in by a test were locals of its body and are already destroyed here, so
        // the list must be dropped before anything looks up a text again.
        text_records_use_for_test(nullptr, 0);
        text_current_language = 35;
        // The code table test leaves the properties naming a pack in a directory it has deleted.
        UseRunDirectoryPack();
        text_code_table_set_for_test(nullptr);
    }
};

// Returns a string of its own, because text_get reuses its result buffer from call to call. The
// language is passed explicitly, so text_current_language does not matter here.
std::u16string Get(std::uint16_t id, std::uint8_t language = 35) { return S(text_get(TEXT_ID(id), language)); }

// ---- The generated pack ----

TEST_F(TextTest, GeneratedPackGivesOurTextsAndPlaceholders) {
    EXPECT_EQ(Get(TXT_DATE_FORMAT), u"MM/DD/YYYY");
    EXPECT_EQ(Get(TXT_CLOCK_FORMAT), u"hh:mm");
    EXPECT_EQ(Get(176), ppmgen::placeholder_text(176));  // the first text of the language
    EXPECT_EQ(Get(5), ppmgen::placeholder_text(5));      // the sixth of the common table
    // Ids below 176 belong to the common table and the language's own texts follow: 3256 texts
    // take the ids 176 to 3431.
    EXPECT_FALSE(Get(3431).empty());                     // the last text of the language
    // Every id of the own ranges lies inside the language's texts, in both
    // languages of the pack.
    for (std::uint8_t language : {35, 36}) {
        for (const TextIdRange& r : TEXT_OWN_RANGES)
            for (unsigned id = r.first; id <= r.last; ++id) EXPECT_FALSE(Get(id, language).empty()) << id;
    }
    // Every id we name has its English text.
    for (std::uint16_t id : TEXT_OWN_IDS) EXPECT_NE(Get(id), ppmgen::placeholder_text(id)) << id;
    EXPECT_EQ(Get(TXT_MENU_SETTINGS, 35), u"Settings");
    EXPECT_EQ(Get(TXT_MENU_SETTINGS, 36), u"Configuraci\u00F3n");
    // A pointer that is not a text id comes back unchanged. The check compares addresses, so a
    // copy with the same characters would fail it.
    const ucs2_char plain[] = {'a', 0};
    EXPECT_EQ(text_get(plain, 35), plain);
    EXPECT_EQ(text_get(nullptr, 35), nullptr);
    EXPECT_EQ(Get(176, 2), u"");  // no such language
    // The second language of the pack, American Spanish.
    EXPECT_EQ(Get(TXT_MENU_SOFT_KEY, 35), u"Menu");
    EXPECT_EQ(Get(TXT_MENU_SOFT_KEY, 36), u"Men\u00FA");
    EXPECT_EQ(Get(TXT_DATE_FORMAT, 36), u"MM/DD/YYYY");  // the English text where ours is not translated
    // The call also makes 36 the current language; TearDown sets 35 again.
    EXPECT_EQ(text_language_choose(36), 36);
}

// What makes a text id is its address inside the id table, not the value stored there. An ordinary
// array that holds 5 is therefore no id, and text_get can take ids and plain strings through the
// same parameter.
TEST_F(TextTest, TextIdsAreTheTableEntriesOnly) {
    EXPECT_TRUE(text_is_id(TEXT_ID(0)));
    EXPECT_TRUE(text_is_id(TEXT_ID(3431)));
    const std::uint16_t copy[] = {5, 0};
    EXPECT_FALSE(text_is_id(copy));
    EXPECT_FALSE(text_is_id(nullptr));
}

TEST_F(TextTest, CodeTableComesFromThePackAndKeepsTheAsciiPunctuation) {
    ASSERT_NE(text_code_table, nullptr);
    EXPECT_EQ(text_code_table[0x80], 0x20AC);
    // A pack whose table maps 0x5B..0x60 elsewhere.
    ppmgen::CodeTable table = ppmgen::default_code_table();
    // Moves the six codes from '[' to '`' into another block, for example 0x5B to 0x045B. If the
    // table were used as it stands in the pack, '[' would come out as U+045B below.
    for (int b = 0x5B; b <= 0x60; ++b) table[b] = static_cast<std::uint16_t>(0x0400 + b);
    ppmgen::PackWriter w("t", "t");
    w.begin_section(ppmgen::fourcc('L', 'P', 'C', 'S'), "CODES");
    w.add_chunk(9, ppmgen::code_table_chunk_data(table));
    const Bytes pack = w.finish();
    // The process id keeps test programs that run at the same time out of each other's directory.
    const std::string dir = std::filesystem::temp_directory_path().string() + "/corelibs_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    std::FILE* f = std::fopen((dir + "/codes.ppm").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(pack.data(), 1, pack.size(), f);
    // Closing flushes the data, so the whole pack is on disk before it is loaded below.
    std::fclose(f);
    SimConfigSetProperty("rundir", (dir + "/").c_str());
    SimConfigSetProperty("language_pack", "codes.ppm");
    // Without this the pack loaded in SetUp would stay in use and the new properties would have no
    // effect.
    ppm_unload_for_test();
    text_code_table_init();
    ucs2_char u[4];
    // 0x80 still goes through the table and gives the euro sign, while '[' keeps its ASCII value
    // despite the changed entry.
    ucs2_from_ascii(u, "[\x80", -1);
    EXPECT_EQ(S(u), u"[\u20AC");
    // The pack itself is not written to.
    EXPECT_EQ(ppm_verify(), 0);
    std::filesystem::remove_all(dir);
}

// ---- Records of every storage form ----

struct Form {
    // One way to store a text record. A compression of 0 stores the texts plainly, 1 uses byte
    // pairs and 2 uses unit pairs; a group of 0 means no grouping, otherwise it is the group size
    // given to the record writer.
    const char* name;
    ppmgen::Storage storage;
    int compression;
    std::uint8_t group;
    bool wide;  // can hold characters beyond the code table
};

const Form kForms[] = {
    {"8-bit", ppmgen::Storage::Bytes8, 0, 0, false},
    {"8-bit groups", ppmgen::Storage::Bytes8, 0, 16, false},
    {"16-bit", ppmgen::Storage::Units16, 0, 0, true},
    {"16-bit groups", ppmgen::Storage::Units16, 0, 7, true},
    {"UTF-8", ppmgen::Storage::Utf8, 0, 0, true},
    {"UTF-8 groups", ppmgen::Storage::Utf8, 0, 32, true},
    {"byte pairs 8-bit", ppmgen::Storage::Bytes8, 1, 0, false},
    {"byte pairs 8-bit groups", ppmgen::Storage::Bytes8, 1, 16, false},
    {"byte pairs 16-bit", ppmgen::Storage::Units16, 1, 0, true},
    {"byte pairs 16-bit groups", ppmgen::Storage::Units16, 1, 64, true},
    {"unit pairs", ppmgen::Storage::Units16, 2, 0, true},
    {"unit pairs groups", ppmgen::Storage::Units16, 2, 16, true},
};

// Builds a full language of 3256 texts. Most are numbered, so a lookup that lands on a neighbour
// shows up: index 5 gives "T5 ph" and index 6 gives "T6". The fixed entries cover the edge cases.
std::vector<std::u16string> SampleTexts(bool wide) {
    std::vector<std::u16string> texts(3256);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string t = "T" + std::to_string(i) + (i % 3 ? " ph" : "");
        texts[i] = std::u16string(t.begin(), t.end());
    }
    // Both special characters are in the default code table, so the 8-bit forms can hold this text
    // too.
    texts[0] = u"Caf\u00E9 \u20AC5";
    texts[1] = u"";
    // The wide text ends in a character outside the 16-bit range, which takes two units here. The
    // other one stays within Latin-1, which the test without a code table relies on.
    texts[2] = wide ? u"\u0393\u03B5\u03B9\u03B1 \u4E16\u754C \U0001F600" : u"Gr\u00F6\u00DFe";
    texts[3] = std::u16string(120, u'x');
    // These two indices lie on either side of the short count of 3062 texts, whose last index is
    // 3061.
    texts[3061] = u"last of the short count";
    texts[3062] = u"first of the long count";
    return texts;
}

TEST_F(TextTest, EveryStorageFormDecodesTheSameTexts) {
    const ppmgen::CodeTable table = ppmgen::default_code_table();
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        const std::vector<std::u16string> texts = SampleTexts(form.wide);
        ppmgen::TextRecordOptions options;
        options.storage = form.storage;
        options.compression = form.compression;
        options.group_size = form.group;
        // Indices 3062 and 3255 are looked up below and can be reached only with the long count.
        options.long_count = true;
        const Bytes record = ppmgen::text_record(35, texts, options, table);
        const std::uint8_t* list[] = {record.data()};
        text_records_use_for_test(list, 1);
        for (std::uint16_t index : {0, 1, 2, 3, 4, 5, 17, 100, 1000, 3061, 3062, 3255}) {
            // text_get takes an id, which is the index plus 176, whereas text_get_copy takes the
            // index itself. Index 3255 is thus id 3431.
            EXPECT_EQ(Get(static_cast<std::uint16_t>(176 + index)), texts[index]) << index;
            // The longest sample has 120 characters and a terminator, so 300 units leave ample
            // room.
            ucs2_char copy[300];
            EXPECT_EQ(S(text_get_copy(copy, 35, index)), texts[index]) << index;
        }
        // The list points into this round's record, which is destroyed at the end of the loop
        // body.
        text_records_use_for_test(nullptr, 0);
    }
}

TEST_F(TextTest, CountFlagAndMissingLanguagesGiveEmptyTexts) {
    const ppmgen::CodeTable table = ppmgen::default_code_table();
    ppmgen::TextRecordOptions options;
    // All 3256 texts are still handed to the writer, but with the short count a reader stops after
    // 3062 of them. Id 3237 is the last one found and id 3238 gives an empty text.
    options.long_count = false;
    const Bytes record = ppmgen::text_record(35, SampleTexts(true), options, table);
    const std::uint8_t* list[] = {record.data()};
    text_records_use_for_test(list, 1);
    EXPECT_EQ(Get(176 + 3061), u"last of the short count");
    EXPECT_EQ(Get(176 + 3062), u"");  // beyond 3062 texts
    // The buffer starts with a character in it, so the check shows that a missing language really
    // writes an empty string and does not leave the buffer as it was.
    ucs2_char copy[8] = {'x'};
    EXPECT_EQ(S(text_get_copy(copy, 36, 0)), u"");
}

TEST_F(TextTest, EightBitTextsNeedTheCodeTableOnlyWhenCompressed) {
    const ppmgen::CodeTable table = ppmgen::default_code_table();
    std::vector<std::u16string> texts = SampleTexts(false);
    ppmgen::TextRecordOptions plain;
    plain.storage = ppmgen::Storage::Bytes8;
    ppmgen::TextRecordOptions pairs = plain;
    pairs.compression = 1;
    const Bytes a = ppmgen::text_record(35, texts, plain, table);
    const Bytes b = ppmgen::text_record(36, texts, pairs, table);
    const std::uint8_t* list[] = {a.data(), b.data()};
    text_records_use_for_test(list, 2);
    // The records were already encoded with the local table; removing the global one affects only
    // the decoding.
    text_code_table_set_for_test(nullptr);
    EXPECT_EQ(Get(176 + 2, 35), u"Gr\u00F6\u00DFe");  // Latin-1 without a table
    // Compressed bytes can't be expanded without the table, and the result is an empty text.
    EXPECT_EQ(Get(176 + 2, 36), u"");
}

TEST_F(TextTest, OtherLanguageValuesFallBackToTheLastOfLanguagesOneAnd35) {
    const ppmgen::CodeTable table = ppmgen::default_code_table();
    ppmgen::TextRecordOptions options;
    // Record 53 is the common table with its 176 texts, ids 0 to 175. Id 175 is read from it even
    // when language 1 is asked for.
    std::vector<std::u16string> one(3256, u"one"), english(3256, u"thirty-five"), common(176, u"common");
    const Bytes r1 = ppmgen::text_record(1, one, options, table);
    const Bytes r35 = ppmgen::text_record(35, english, options, table);
    const Bytes r53 = ppmgen::text_record(53, common, options, table);
    {
        const std::uint8_t* list[] = {r1.data(), r53.data(), r35.data()};
        text_records_use_for_test(list, 3);
        // Values such as 0 and 60 take the fallback. A regular language without a record does not:
        // 2 and 36 give empty texts in the tests above.
        EXPECT_EQ(Get(176, 0), u"thirty-five");
        EXPECT_EQ(Get(176, 60), u"thirty-five");
        EXPECT_EQ(Get(176, 1), u"one");
        EXPECT_EQ(Get(175, 1), u"common");
    }
    {
        // With the order reversed the fallback changes to language 1, so the position in the list
        // decides and not the language number.
        const std::uint8_t* list[] = {r35.data(), r1.data()};
        text_records_use_for_test(list, 2);
        EXPECT_EQ(Get(176, 0), u"one");
    }
}

// The start's choice of language: the host's language when the pack has it,
// else the current one, 35, or the lowest of 1 to 32.
TEST_F(TextTest, StartLanguageIsTheHostsWhenThePackHoldsIt) {
    const ppmgen::CodeTable table = ppmgen::default_code_table();
    ppmgen::TextRecordOptions options;
    const std::vector<std::u16string> texts(3256, u"t");
    const Bytes r7 = ppmgen::text_record(7, texts, options, table);
    const Bytes r33 = ppmgen::text_record(33, texts, options, table);
    const Bytes r35 = ppmgen::text_record(35, texts, options, table);
    const Bytes r36 = ppmgen::text_record(36, texts, options, table);
    const Bytes r53 = ppmgen::text_record(53, texts, options, table);
    struct Case {
        const char* what;
        std::vector<const std::uint8_t*> records;
        std::uint8_t current;
        // Wider than a language number on purpose: 36 + 256 is 292, which would turn into 36 if it
        // were cut to 8 bits before the range check.
        std::int32_t requested;
        std::uint8_t chosen;
    };
    // The rows follow the order of the choice. With records 33 and 7 and no 35, the lowest of 1 to
    // 32 is 7, although 33 comes first in the list. With 33 and 53 nothing qualifies, not even the
    // requested 53, and the current 36 stays although the pack lacks it.
    const Case cases[] = {
        {"the host's language", {r35.data(), r36.data()}, 35, 36, 36},
        {"not in the pack: the current one", {r35.data(), r36.data()}, 36, 38, 36},
        {"neither: 35", {r7.data(), r35.data()}, 36, 38, 35},
        {"no 35: the lowest of 1 to 32", {r33.data(), r7.data()}, 36, 0, 7},
        {"only languages beyond 32 and the common table", {r33.data(), r53.data()}, 36, 53, 36},
        {"out of range", {r35.data(), r36.data()}, 35, 36 + 256, 35},
        {"the last language", {r35.data()}, 35, 51, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        text_records_use_for_test(c.records.data(), c.records.size());
        text_current_language = c.current;
        EXPECT_EQ(text_language_choose(c.requested), c.chosen);
        // The choice is stored as the current language as well as returned.
        EXPECT_EQ(text_current_language, c.chosen);
    }
}

// ---- Formatting ----

struct FormatCase {
    const char* name;
    std::u16string format;
    // Numbers and string addresses share this one type, so the strings must outlive the call that
    // formats them.
    std::vector<text_arg> args;
    // Made the current language before formatting, since text_format_args has no language
    // parameter; it selects the digit script.
    std::uint8_t language;
    std::u16string result;
};

TEST_F(TextTest, FormatWithPositionsWidthsAndDigitScripts) {
    const std::vector<ucs2_char> name = U(u"Anna");
    const auto str = reinterpret_cast<text_arg>(name.data());
    static const char eight[] = "\x80uro";
    const auto s8 = reinterpret_cast<text_arg>(eight);
    // Positions count from 0 when the format uses %0: "%1N %N %0N" with 5, 6, 7 takes 6, goes on
    // to 7, then returns to 5. The April format has no %0, and its %1 gets the first argument. A
    // width stands after the letter: "%N5" pads 42 with three spaces. Groups of three digits are
    // separated by a no-break space.
    const FormatCase cases[] = {
        {"positions in another order", u"%1U has %0N", {3, str}, 35, u"Anna has 3"},
        {"position used twice", u"%0N+%0N=%1N", {2, 4}, 35, u"2+2=4"},
        {"counter follows the last position", u"%1N %N %0N", {5, 6, 7}, 35, u"6 7 5"},
        {"positions from 1: a position without a letter takes no argument", u"%1N April %2N", {15, 2050}, 35,
         u"15 April 2050"},
        {"width", u"%N5", {42}, 35, u"   42"},
        {"width smaller than the number", u"%N1", {4242}, 35, u"4242"},
        {"grouped", u"%D", {1000}, 35, u"1\u00A0000"},
        {"grouped millions", u"%D", {9876000}, 35, u"9\u00A0876\u00A0000"},
        {"grouped small", u"%D", {999}, 35, u"999"},
        {"percent", u"100%%", {}, 35, u"100%"},
        {"8-bit string", u"<%S>", {s8}, 35, u"<\u20ACuro>"},
        {"unknown letter takes no argument", u"a%Xb%N", {9}, 35, u"ab9"},
        {"missing argument", u"%N and %N", {1}, 35, u"1 and "},
        {"percent at the end", u"ab%", {}, 35, u"ab"},
        {"zero", u"%N", {0}, 35, u"0"},
        {"Arabic-Indic digits", u"%N", {305}, 16, u"\u0663\u0660\u0665"},
        {"Extended Arabic-Indic digits", u"%D", {1234}, 40, u"\u06F1\u00A0\u06F2\u06F3\u06F4"},
        {"position digit of another script", u"%\u0661U %\u0660N", {8, str}, 16, u"Anna \u0668"},
        {"width in another script", u"%N\u0663", {7}, 50, u"  \u06F7"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        text_current_language = c.language;
        const std::vector<ucs2_char> format = U(c.format);
        EXPECT_EQ(S(text_format_args(format.data(), c.args.data(), c.args.size())), c.result);
    }
    text_current_language = 35;
    EXPECT_EQ(S(text_format(TEXT_ID(TXT_DATE_FORMAT))), u"MM/DD/YYYY");  // a format by text id
    const std::vector<ucs2_char> f = U(u"%U: %N");
    EXPECT_EQ(S(text_format(f.data(), name.data(), 12)), u"Anna: 12");
    EXPECT_EQ(S(text_format(nullptr)), u"");
}

TEST_F(TextTest, FormatBufferGrowsAndShrinksWithoutLosingCharacters) {
    const std::u16string long_text(200, u'L');
    const std::vector<ucs2_char> arg = U(long_text);
    const std::vector<ucs2_char> format = U(u"<%U><%U>");
    // The first round has to enlarge the buffer, the second starts with it already large.
    for (int round = 0; round < 2; ++round) {
        const ucs2_char* r = text_format(format.data(), arg.data(), arg.data());
        EXPECT_EQ(S(r), u"<" + long_text + u"><" + long_text + u">");
        const std::uint32_t capacity = text_format_buffer_capacity();
        // Two texts of 200 characters and four brackets make 404, plus the terminator 405.
        // Capacities are 256 plus a multiple of 32, so the smallest that fits is 416.
        EXPECT_GE(capacity, 405u);
        EXPECT_EQ((capacity - 256) % 32, 0u);
    }
    const std::vector<ucs2_char> short_format = U(u"x%N");
    EXPECT_EQ(S(text_format(short_format.data(), 1)), u"x1");
    // A short result brings the buffer back to its base size, and the next line makes it grow
    // again from there.
    EXPECT_EQ(text_format_buffer_capacity(), 256u);
    EXPECT_EQ(S(text_format(format.data(), arg.data(), arg.data())).size(), 404u);
}

// Both result buffers are kept from call to call; a start of the phone's
// memory (a phone booted in the same process) takes their blocks with it,
// and the next call makes them anew in the new memory.
TEST_F(TextTest, ResultBuffersAreMadeAnewInANewPhoneMemory) {
    const std::vector<ucs2_char> format = U(u"x%N");
    // The second pass runs in the memory that the first pass started anew at its end.
    for (int start = 0; start < 2; ++start) {
        const ucs2_char* formatted = text_format(format.data(), 7);
        EXPECT_EQ(S(formatted), u"x7") << start;
        // Shows that the result lies in a block of the present memory; a buffer pointer kept from
        // before the restart would not be known.
        EXPECT_TRUE(os_block_known(formatted)) << start;
        const ucs2_char* got = text_get(TEXT_ID(TXT_DATE_FORMAT), 35);
        EXPECT_EQ(S(got), u"MM/DD/YYYY") << start;
        EXPECT_TRUE(os_block_known(got)) << start;
        // Repeats the start sequence of the test environment. The pointers obtained above must not
        // be used after this.
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
    }
}

// ---- Digits and numbers ----

TEST_F(TextTest, DigitsFollowTheCurrentLanguage) {
    ucs2_char out[16];
    text_current_language = 16;
    EXPECT_EQ(S(text_number_format(305, out)), u"\u0663\u0660\u0665");
    // Mixes Latin, Extended Arabic-Indic and Arabic-Indic digits with the values 1, 2, 2, 3. They
    // are converted to the current language's script whatever script they come from, and the
    // letter stays.
    const std::vector<ucs2_char> mixed = U(u"a1\u06F2\u06623");
    EXPECT_EQ(S(text_digits_localize(out, mixed.data())), u"a\u0661\u0662\u0662\u0663");
    text_current_language = 35;
    EXPECT_EQ(S(text_number_format(0, out)), u"0");
    EXPECT_EQ(S(text_digits_localize(out, mixed.data())), u"a1223");
    // 10 is not a single digit, and the answer is 0 instead of a character.
    EXPECT_EQ(text_digit_char(10, 35), 0);
    EXPECT_EQ(text_digit_char(9, 50), 0x06F9);
}

TEST_F(TextTest, NumberAffixSidesByLanguage) {
    const std::vector<ucs2_char> dash = U(u"-");
    ucs2_char dst[16] = {'1', 0};
    text_number_affix(dst, 2, dash.data(), 0, 1);
    EXPECT_EQ(S(dst), u"1-2");
    // The digit script follows this current language, while the side on which the number is added
    // follows the last argument. That is why the 7 added below with language 1 is still an
    // Arabic-Indic digit.
    text_current_language = 16;
    ucs2_char rtl[16] = {'1', 0};
    // 0x102 cut to 8 bits is 2. For language 16 the number and separator go in front of the
    // existing text, which keeps its Latin 1.
    text_number_affix(rtl, 0x102, dash.data(), 0, 16);  // only the low 8 bits count
    EXPECT_EQ(S(rtl), u"\u0662-1");
    ucs2_char empty[16] = {0};
    text_number_affix(empty, 7, dash.data(), 0, 1);
    EXPECT_EQ(S(empty), u"\u0667");  // no separator before the first number
    ucs2_char only[16] = {'a', 0};
    // With 1 as the fourth argument just the separator is added and the number 7 is left out.
    text_number_affix(only, 7, dash.data(), 1, 1);
    EXPECT_EQ(S(only), u"a-");
    ucs2_char ins[16] = {'a', 'b', 'c', 0};
    const std::vector<ucs2_char> x = U(u"XY");
    // The text is changed in place and each call continues from the last result, so the order of
    // these three checks matters. They bring it to 5, 7 and 9 characters, which fit the 16 units
    // with the terminator.
    EXPECT_EQ(S(ucs2_insert(ins, x.data(), 2)), u"abXYc");
    EXPECT_EQ(S(ucs2_insert(ins, x.data(), 1)), u"abXYcXY");  // 1 stands for the end
    EXPECT_EQ(S(ucs2_insert(ins, x.data(), 0)), u"XYabXYcXY");
}

}  // namespace
