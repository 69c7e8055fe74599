// The predictive engine on small databases: candidate order and stepping,
// removal of keys, starts of longer words, no match, the key limit,
// punctuation, case, learning, and the database checks of the start.
#include <gtest/gtest.h>

#include "t9_db.h"
#include "t9_engine.h"

namespace {

using t9_test::Engine;

const std::vector<std::string> kWords = {"good", "home", "gone", "hood", "hoof", "inn",   "he",
                                         "if",   "hello", "help", "helps", "in",  "go",   "ink"};

std::vector<std::uint8_t> Db() { return t9_build_database(kWords, 9); }

class T9 : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(e.Request(T9_REQ_INIT), T9_OK); }
    Engine e{Db()};
};

TEST_F(T9, CandidatesInRankOrderWrapBothWays) {
    ASSERT_EQ(e.Keys("4663"), T9_OK);
    EXPECT_EQ(e.field.keys, 4u);
    EXPECT_EQ(e.field.candidate, 1u);
    EXPECT_EQ(e.field.candidates_a + e.field.candidates_b, 5u);
    const char16_t* order[] = {u"good", u"home", u"gone", u"hood", u"hoof", u"good"};
    for (const char16_t* w : order) {
        EXPECT_EQ(e.Word(), w);
        ASSERT_EQ(e.Request(T9_REQ_KEY, T9_KEY_NEXT), T9_OK);
    }
    // Back from the second to the first, then round to the last.
    EXPECT_EQ(e.Word(), u"home");
    ASSERT_EQ(e.Request(T9_REQ_KEY, T9_KEY_PREVIOUS), T9_OK);
    EXPECT_EQ(e.Word(), u"good");
    ASSERT_EQ(e.Request(T9_REQ_KEY, T9_KEY_PREVIOUS), T9_OK);
    EXPECT_EQ(e.Word(), u"hoof");
    EXPECT_EQ(e.field.candidate, 5u);
}

TEST_F(T9, KeySequences) {
    struct Case {
        const char* keys;
        const char16_t* word;
        std::uint32_t count;
    };
    const Case cases[] = {
        {"4", u"g", 3},        // starts of longer words, by their best word
        {"43", u"he", 2},      // whole words: he, if
        {"435", u"hel", 1},    // the start of hello, help, helps
        {"46", u"in", 2},      // in ranks before go
        {"466", u"inn", 1},    // whole words only when there are some
        {"4355", u"hell", 1},  //
        {"43556", u"hello", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Engine f{Db()};
        ASSERT_EQ(f.Request(T9_REQ_INIT), T9_OK);
        ASSERT_EQ(f.Keys(c.keys), T9_OK);
        EXPECT_EQ(f.Word(), c.word);
        EXPECT_EQ(f.field.length, std::u16string(c.word).size());
        EXPECT_EQ(f.field.candidates_a + f.field.candidates_b, c.count);
    }
    // Key 4 alone: g, h, i.
    e.Keys("4");
    e.Request(T9_REQ_KEY, T9_KEY_NEXT);
    EXPECT_EQ(e.Word(), u"h");
    e.Request(T9_REQ_KEY, T9_KEY_NEXT);
    EXPECT_EQ(e.Word(), u"i");
}

TEST_F(T9, RemovingTheLastKey) {
    e.Keys("4663");
    ASSERT_EQ(e.Request(T9_REQ_KEY, T9_KEY_BACK), T9_OK);
    EXPECT_EQ(e.Word(), u"inn");
    EXPECT_EQ(e.field.keys, 3u);
    e.Request(T9_REQ_KEY, T9_KEY_BACK);
    EXPECT_EQ(e.Word(), u"in");
    e.Request(T9_REQ_KEY, T9_KEY_BACK);
    EXPECT_EQ(e.Word(), u"g");
    ASSERT_EQ(e.Request(T9_REQ_KEY, T9_KEY_BACK), T9_OK);
    EXPECT_EQ(e.field.keys, 0u);
    EXPECT_EQ(e.field.length, 0u);
    EXPECT_EQ(e.word[0], u' ');
    EXPECT_EQ(e.Request(T9_REQ_KEY, T9_KEY_BACK), T9_NOTHING);
}

TEST_F(T9, NoMatchLeavesTheFieldAsItIs) {
    e.Keys("43556");
    const T9EngineField before = e.field;
    const std::u16string word = e.Word();
    for (char k : std::string("62")) {
        SCOPED_TRACE(k);
        EXPECT_EQ(e.Request(T9_REQ_KEY, static_cast<std::uint16_t>(k - '0')), T9_NO_MATCH);
        EXPECT_EQ(e.Word(), word);
        EXPECT_EQ(e.field.keys, before.keys);
        EXPECT_EQ(e.field.length, before.length);
        EXPECT_EQ(e.field.candidate, before.candidate);
    }
    // Key 0 gives no word either.
    Engine f{Db()};
    f.Request(T9_REQ_INIT);
    EXPECT_EQ(f.Keys("0"), T9_NO_MATCH);
    EXPECT_EQ(f.field.keys, 0u);
}

TEST_F(T9, TheThirtyThirdKeyIsRefused) {
    std::string letters(32, 'a');
    Engine f{t9_build_database({letters}, 9)};
    ASSERT_EQ(f.Request(T9_REQ_INIT), T9_OK);
    ASSERT_EQ(f.Keys(std::string(32, '2').c_str()), T9_OK);
    EXPECT_EQ(f.field.keys, 32u);
    EXPECT_EQ(f.Request(T9_REQ_KEY, 2), T9_NO_MATCH);
    EXPECT_EQ(f.field.keys, 32u);
}

TEST_F(T9, Punctuation) {
    ASSERT_EQ(e.Keys("1"), T9_OK);
    EXPECT_EQ(e.Word(), u".");
    EXPECT_EQ(e.field.candidates_a, T9_PUNCTUATION_COUNT);
    const char16_t marks[] = u",?!'-@:.";
    for (char16_t m : std::u16string(marks)) {
        e.Request(T9_REQ_KEY, T9_KEY_NEXT);
        EXPECT_EQ(e.word[0], m);
    }
    // Request 7/1 starts the list from any word.
    e.Request(T9_REQ_KEY, T9_KEY_BACK);
    e.Keys("46");
    ASSERT_EQ(e.Request(T9_REQ_SELECT, T9_SELECT_PUNCTUATION), T9_OK);
    EXPECT_EQ(e.Word(), u".");
    EXPECT_EQ(e.field.keys, 1u);
    EXPECT_EQ(e.field.candidate, 1u);
    // A letter key after the mark finds nothing.
    EXPECT_EQ(e.Keys("4"), T9_NO_MATCH);
    // Key 1 after a word puts the marks after it.
    Engine f{Db()};
    ASSERT_EQ(f.Request(T9_REQ_INIT), T9_OK);
    ASSERT_EQ(f.Keys("435561"), T9_OK);
    EXPECT_EQ(f.Word(), u"hello.");
    EXPECT_EQ(f.field.candidates_a + f.field.candidates_b, T9_PUNCTUATION_COUNT);
    f.Request(T9_REQ_KEY, T9_KEY_NEXT);
    EXPECT_EQ(f.Word(), u"hello,");
    f.Request(T9_REQ_KEY, T9_KEY_BACK);
    EXPECT_EQ(f.Word(), u"hello");
}

TEST_F(T9, ShiftValuesAndTheWordsCase) {
    struct Case {
        std::vector<std::uint16_t> requests;
        std::uint32_t low_bits;
        const char16_t* word;
    };
    const Case cases[] = {
        {{}, 4, u"good"},
        {{T9_CASE_INITIAL_ON}, 1, u"Good"},
        {{T9_CASE_UPPER_ON}, 2, u"GOOD"},
        {{T9_CASE_INITIAL_ON, T9_CASE_UPPER_ON}, 3, u"GOOD"},
        {{T9_CASE_INITIAL_ON, T9_CASE_INITIAL_OFF}, 4, u"good"},
        {{T9_CASE_UPPER_ON, T9_CASE_UPPER_OFF, T9_CASE_INITIAL_ON}, 1, u"Good"},
        {{T9_CASE_INITIAL_ON, T9_CASE_UPPER_ON, T9_CASE_WORD_END}, 4, u"good"},
    };
    for (const Case& c : cases) {
        Engine f{Db()};
        ASSERT_EQ(f.Request(T9_REQ_INIT), T9_OK);
        for (std::uint16_t r : c.requests) ASSERT_EQ(f.Request(T9_REQ_CASE, r), T9_OK);
        EXPECT_EQ(f.field.shift & 0xF, c.low_bits);
        f.Keys("4663");
        EXPECT_EQ(f.Word(), c.word);
    }
    EXPECT_EQ(e.Request(T9_REQ_CASE, 3), T9_BAD_REQUEST);
}

TEST_F(T9, SelectingTheWordShown) {
    e.Keys("4663");
    // The caller writes the third candidate back and asks for the selection.
    e.SetWord(u"Gone");
    e.field.candidate = 0;
    ASSERT_EQ(e.Request(T9_REQ_SELECT, T9_SELECT_CURRENT), T9_OK);
    EXPECT_EQ(e.field.candidate, 3u);
    EXPECT_EQ(e.field.candidates_a + e.field.candidates_b, 5u);
    e.Request(T9_REQ_KEY, T9_KEY_NEXT);
    EXPECT_EQ(e.Word(), u"hood");
    // Nothing typed: nothing to select.
    Engine f{Db()};
    f.Request(T9_REQ_INIT);
    EXPECT_EQ(f.Request(T9_REQ_SELECT, T9_SELECT_CURRENT), T9_NOTHING);
}

TEST_F(T9, LearningANewWordOnly) {
    struct Case {
        const char16_t* word;
        bool learnt;
    };
    const Case cases[] = {{u"zork", true}, {u"zork", false}, {u"Zork", false}, {u"good", false},
                          {u"gome", true}, {u"it's", false}, {u"x1", false}};
    int learnt = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word, c.word + std::u16string(c.word).size()));
        const std::uint16_t before = e.Counter();
        e.SetWord(c.word);
        ASSERT_EQ(e.Request(T9_REQ_TAKE, T9_TAKE_WORD), T9_OK);
        EXPECT_EQ(e.Counter(), before + (c.learnt ? 1 : 0));
        learnt += c.learnt;
    }
    EXPECT_EQ(e.events, 1 + learnt);  // the start and each new word
    // Learnt words come first, and alone they are candidates too.
    e.SetWord(u"");
    e.field.keys = 0;
    e.Keys("9675");
    EXPECT_EQ(e.Word(), u"zork");
    e.Request(T9_REQ_KEY, T9_KEY_BACK);
    EXPECT_EQ(e.Word(), u"zor");
    e.Request(T9_REQ_KEY, T9_KEY_BACK);
    e.Request(T9_REQ_KEY, T9_KEY_BACK);
    e.Request(T9_REQ_KEY, T9_KEY_BACK);
    e.Keys("4663");
    EXPECT_EQ(e.Word(), u"gome");
    EXPECT_EQ(e.field.candidates_a, 1u);
    EXPECT_EQ(e.field.candidates_b, 5u);
}

TEST_F(T9, AFullStoreDropsItsOldestWords) {
    // Words of 26 letters take 53 bytes: 38 fit into the store.
    std::vector<std::u16string> words;
    for (int i = 0; i < 45; ++i) {
        std::u16string w(26, u'a');
        w[0] = static_cast<char16_t>(u'a' + i % 26);
        w[1] = static_cast<char16_t>(u'a' + i / 26);
        words.push_back(w);
        e.SetWord(w);
        e.Request(T9_REQ_TAKE, T9_TAKE_WORD);
    }
    EXPECT_EQ(e.Counter(), 45);
    // The newest is there, the first ones are gone.
    auto stored = [&](const std::u16string& w) {
        for (std::size_t p = 8; p < T9_USER_STORE_SIZE && e.store.bytes[p];) {
            const std::size_t n = e.store.bytes[p];
            std::u16string s;
            for (std::size_t i = 0; i < n; ++i) s += static_cast<char16_t>(e.store.bytes[p + 1 + 2 * i]);
            if (s == w) return true;
            p += 1 + 2 * n;
        }
        return false;
    };
    EXPECT_TRUE(stored(words.back()));
    EXPECT_FALSE(stored(words.front()));
    EXPECT_TRUE(stored(words[45 - 38]));
    EXPECT_FALSE(stored(words[45 - 39]));
}

// The candidates through the copy of the database taken at the start are
// those of the word by word reading: every sequence of one to three keys
// and some longer ones, over 3,351 words with many starts on the keys 7 and
// 9 (more than the 96 candidates hold for some), with learnt words (some in
// capitals) among them.
TEST(T9Index, CandidatesAsTheDatabaseReadWordByWord) {
    std::vector<std::string> words;
    std::uint32_t seed = 99;
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    const std::string letters = "pqrswxyzpqrswxyzabcdefghijklmnotuv";
    while (words.size() < 3000) {
        std::string w;
        for (std::uint32_t n = 2 + next(6); w.size() < n;) w += letters[next(static_cast<std::uint32_t>(letters.size()))];
        words.push_back(w);
    }
    // Keys 7979: 256 starts of longer words; keys 79797: 95 of them beside
    // two learnt ones, one more than the candidates hold.
    for (int code = 0; code < 256; ++code)
        words.push_back(std::string{"pqrs"[code & 3], "wxyz"[(code >> 2) & 3], "pqrs"[(code >> 4) & 3],
                                    "wxyz"[(code >> 6) & 3], 'b', 'b'});
    for (int code = 0; code < 95; ++code)
        words.push_back(std::string{"pqrs"[code & 3], "wxyz"[(code >> 2) & 3], "pqrs"[(code >> 4) & 3],
                                    "wxyz"[(code >> 6) & 3], "pqrs"[(code >> 8) & 3], 'a'});
    t9_stem_index_enable(false);
    Engine reading{t9_build_database(words, 9)};
    ASSERT_EQ(reading.Request(T9_REQ_INIT), T9_OK);
    t9_stem_index_enable(true);
    Engine copied{t9_build_database(words, 9)};
    ASSERT_EQ(copied.Request(T9_REQ_INIT), T9_OK);
    for (Engine* e : {&reading, &copied})
        for (const char16_t* w : {u"Pqrsw", u"wxyzq", u"pqt", u"Sxsxsq", u"Qzqzqr"}) {
            e->SetWord(w);
            ASSERT_EQ(e->Request(T9_REQ_TAKE, T9_TAKE_WORD), T9_OK);
        }
    std::vector<std::string> sequences;
    for (int length = 1; length <= 3; ++length)
        for (int code = 0, end = 1 << (3 * length); code < end; ++code) {
            std::string keys;
            for (int i = 0; i < length; ++i) keys += static_cast<char>('2' + ((code >> (3 * i)) & 7));
            sequences.push_back(keys);
        }
    sequences.push_back("7979");
    sequences.push_back("79797");
    for (int i = 0; i < 100; ++i) {
        std::string keys;
        for (std::uint32_t n = 4 + next(3); keys.size() < n;) keys += "79797923456789"[next(14)];
        sequences.push_back(keys);
    }
    int differ = 0;
    for (const std::string& keys : sequences) {
        std::vector<std::u16string> seen[2];
        std::uint16_t status[2] = {};
        int at = 0;
        for (Engine* e : {&reading, &copied}) {
            e->SetWord(u"");
            e->field.keys = 0;
            status[at] = e->Keys(keys.c_str());
            const std::uint32_t count = e->field.candidates_a + e->field.candidates_b;
            seen[at].push_back(e->Word());
            seen[at].push_back(std::u16string(1, static_cast<char16_t>(e->field.candidates_a)));
            for (std::uint32_t k = 1; k < count && status[at] == T9_OK; ++k) {
                e->Request(T9_REQ_KEY, T9_KEY_NEXT);
                seen[at].push_back(e->Word());
            }
            ++at;
        }
        if ((status[0] != status[1] || seen[0] != seen[1]) && ++differ <= 5)
            ADD_FAILURE() << "keys " << keys << ": " << seen[0].size() << " and " << seen[1].size() << " entries";
    }
    EXPECT_EQ(differ, 0) << "of " << sequences.size() << " sequences";
}

TEST(T9Start, DamagedOrMissingDatabasesFail) {
    auto with = [](auto change) {
        std::vector<std::uint8_t> db = Db();
        change(db);
        return db;
    };
    const std::size_t index = T9_DB_HEADER_SIZE;
    const std::size_t area = T9_DB_HEADER_SIZE + 2 * kWords.size();
    struct Case {
        const char* name;
        std::vector<std::uint8_t> db;
        std::uint32_t language;
    };
    const Case cases[] = {
        {"missing", {}, 9},
        {"header only", with([](auto& d) { d.resize(16); }), 9},
        {"wrong magic", with([](auto& d) { d[0] ^= 1; }), 9},
        {"other language", Db(), 10},
        {"word count past the end", with([](auto& d) { d[8] = 0xFF; }), 9},
        {"cut short", with([](auto& d) { d.pop_back(); }), 9},
        {"offset past the area", with([&](auto& d) { d[index] = 0xF0; d[index + 1] = 0xFF; }), 9},
        {"letter length 0", with([&](auto& d) { d[area] = 0; }), 9},
        {"letter length past the area", with([&](auto& d) { d[area] = 200; }), 9},
        {"not a letter", with([&](auto& d) { d[area + 1] = 'G'; }), 9},
        {"index out of order", with([&](auto& d) { std::swap(d[index], d[index + 2]); std::swap(d[index + 1], d[index + 3]); }), 9},
        {"empty word area", with([&](auto& d) { d[12] = d[13] = 0; }), 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e{c.db, c.language};
        EXPECT_EQ(e.Request(T9_REQ_INIT), T9_FAILED);
        EXPECT_EQ(e.Keys("4"), T9_NOT_STARTED);
    }
    // Without any reader nothing is read.
    Engine e{Db()};
    e.field.read = nullptr;
    EXPECT_EQ(e.Request(T9_REQ_INIT), T9_FAILED);
    // After a shut-down the engine takes no more keys.
    Engine s{Db()};
    ASSERT_EQ(s.Request(T9_REQ_INIT), T9_OK);
    ASSERT_EQ(s.Request(T9_REQ_SHUTDOWN), T9_OK);
    EXPECT_EQ(s.Keys("4"), T9_NOT_STARTED);
}

TEST(T9Start, ADamagedLearntWordEndsTheWords) {
    Engine e{Db()};
    e.store.bytes[8] = 2;
    e.store.bytes[9] = 'z';
    e.store.bytes[11] = 'o';
    e.store.bytes[13] = 40;  // too long
    ASSERT_EQ(e.Request(T9_REQ_INIT), T9_OK);
    EXPECT_EQ(e.store.bytes[13], 0);
    EXPECT_EQ(e.Keys("96"), T9_OK);
    EXPECT_EQ(e.Word(), u"zo");
}

TEST(T9Build, BudgetCutsFromTheEndAndSkipsOtherWords) {
    const std::vector<std::string> words = {"hello", "Capital", "it's", "a", "world", "zebra"};
    const auto all = t9_build_database(words, 9);
    EXPECT_EQ(t9_database_words(all), 4u);  // hello, a, world, zebra
    const auto cut = t9_build_database(words, 9, all.size() - 1);
    EXPECT_EQ(t9_database_words(cut), 3u);
    EXPECT_LE(cut.size(), all.size() - 1);
    EXPECT_EQ(t9_build_database(words, 9), all);
}

}  // namespace
