// The writing-language record in permanent memory against language packs of
// the test's own, the font classes and the contacts item view's fillers.
#include <gtest/gtest.h>

#include <vector>

#include "input_settings.h"
#include "os_mem.h"
#include "pack_file.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "text.h"

namespace input_settings_test {

namespace {

using Record = std::vector<std::uint8_t>;

// Fixture for the writing-language tests. Each test starts permanent memory in SetUp and stops it
// in TearDown. The folder is a member, so it exists before pmm_init runs and goes away only after
// TearDown.
class WritingLanguage : public ::testing::Test {
protected:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        pmm_init();
        // A fatal failure here makes gtest skip the test body, but TearDown still runs.
        ASSERT_TRUE(pmm_started());
    }
    void TearDown() override {
        pmm_stop();
        // The current language is a global that the tests overwrite, so it goes back to 1 before
        // the next test.
        text_current_language = 1;
    }
    // A pack whose language databases are those of `codes`.
    void Databases(const std::vector<std::uint8_t>& codes) {
        ppmgen::PackWriter w("test", "0000");
        w.begin_section(LANGUAGE_DB_SECTION, "LDB");
        // Each chunk takes the language code as its id. With no codes the section is begun but
        // holds no chunks, which is the "no database at all" case.
        for (std::uint8_t c : codes) w.add_chunk(c, ppmgen::Bytes(8, c));
        pack_.Use(w.finish());
    }
    void Put(const Record& r) {
        Record copy = r;
        // The length is fixed at 5, so a record passed in must hold at least five bytes. A failed
        // ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_EQ(pmm_record_write(WRITING_LANG_GROUP, WRITING_LANG_RECORD, copy.data(), 5), PMM_OK);
    }
    Record Get() {
        // Bytes that the read doesn't fill stay 0xEE, a value no expected record contains, so a
        // short read shows up in the comparison.
        Record r(5, 0xEE);
        EXPECT_EQ(pmm_record_read(WRITING_LANG_GROUP, WRITING_LANG_RECORD, 0, 5, r.data()), PMM_OK);
        return r;
    }

    PmmTestFolder folder_;
    pack_test::PackFile pack_;
};

TEST_F(WritingLanguage, TheLanguageOfASlotIsChosenFromTheUserInterfaceLanguage) {
    struct Case {
        const char* name;
        std::uint8_t ui;
        std::vector<std::uint8_t> databases;
        // Byte 0 holds the user interface language, bytes 1 and 2 the languages of slots 1 and 2,
        // bytes 3 and 4 their predictive flags.
        Record before;  // empty: no record
        std::uint8_t slot;
        std::uint8_t expected;
        Record after;
    };
    // An empty slot takes the interface language if that has a database, else 1, else one that is
    // present: interface 16 with only database 35 gives slot 2 the value 35 and leaves slot 1 at
    // 0. A slot already filled is returned as it stands, even if the interface language differs or
    // its database is absent, and the record isn't rewritten.
    const Case cases[] = {
        {"missing record", 1, {1, 35}, {}, 1, 1, {1, 1, 0, 0, 0}},
        {"language 16 without its database", 16, {1, 35}, {}, 1, 1, {16, 1, 0, 0, 0}},
        {"neither the language nor 1", 16, {35}, {}, 2, 35, {16, 0, 35, 0, 0}},
        {"a language without a row takes 1", 40, {1, 40}, {}, 1, 1, {40, 1, 0, 0, 0}},
        {"its own database", 7, {1, 7}, {}, 2, 7, {7, 0, 7, 0, 0}},
        {"no database at all", 7, {}, {}, 1, 0, {0, 0, 0, 0, 0}},
        {"a stored language", 7, {1}, {3, 9, 12, 0, 0}, 2, 12, {3, 9, 12, 0, 0}},
        {"slot values other than 2 are slot 1", 7, {1}, {3, 9, 12, 0, 0}, 5, 9, {3, 9, 12, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows share one permanent memory, so the record of the row before must go, or "missing
        // record" would not be missing.
        pmm_record_delete(WRITING_LANG_GROUP, WRITING_LANG_RECORD);
        if (!c.before.empty()) Put(c.before);
        Databases(c.databases);
        text_current_language = c.ui;
        // The getter has to run before the record is compared, because it creates a missing record
        // as a side effect.
        EXPECT_EQ(WritingLang_Get(c.slot), c.expected);
        EXPECT_EQ(Get(), c.after);
    }
}

TEST_F(WritingLanguage, PredictiveTextFollowsTheConsistencyRules) {
    struct Case {
        const char* name;
        std::uint8_t ui;
        Record before;
        std::uint8_t slot;
        // When nonzero, a reset puts 0 in both language slots; when zero, the resets in these rows
        // put 35 there.
        int allowed;
        int expected;
        Record after;
    };
    // A reset stores the current interface language and clears both flags, so the answer is 0 even
    // if the flag was set. For example {1, 9, 7, 1, 1} under interface 22 becomes {22, 0, 0, 0,
    // 0}. Writing language 16 survives only with interface 16: under interface 1 it is reset,
    // under 16 the record and its flag stay.
    const Case cases[] = {
        {"on and consistent", 1, {1, 1, 2, 1, 0}, 1, 1, 1, {1, 1, 2, 1, 0}},
        {"slot 2 off", 1, {1, 1, 2, 1, 0}, 2, 1, 0, {1, 1, 2, 1, 0}},
        {"a change to 22 resets both slots", 22, {1, 9, 7, 1, 1}, 1, 1, 0, {22, 0, 0, 0, 0}},
        {"a change to 22 when not allowed", 22, {1, 9, 7, 1, 1}, 2, 0, 0, {22, 35, 35, 0, 0}},
        {"writing 16 outside user interface 16", 1, {1, 16, 0, 1, 0}, 1, 1, 0, {1, 0, 0, 0, 0}},
        {"writing 25 not allowed", 25, {25, 25, 0, 1, 1}, 1, 0, 0, {25, 35, 35, 0, 0}},
        {"user interface 15 with no language, not allowed", 15, {15, 0, 0, 1, 0}, 1, 0, 0, {15, 35, 35, 0, 0}},
        {"user interface 16 unchanged", 16, {16, 16, 0, 1, 0}, 1, 1, 1, {16, 16, 0, 1, 0}},
        {"a missing record is created", 1, {}, 1, 1, 0, {1, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pmm_record_delete(WRITING_LANG_GROUP, WRITING_LANG_RECORD);
        if (!c.before.empty()) Put(c.before);
        text_current_language = c.ui;
        // The query itself repairs or creates the record, so the comparison below checks what it
        // wrote as well as what it returned.
        EXPECT_EQ(WritingLang_PredictiveOn(c.slot, c.allowed), c.expected);
        EXPECT_EQ(Get(), c.after);
    }
}

TEST_F(WritingLanguage, SettersWriteTheirBytesAndFailWithoutPermanentMemory) {
    text_current_language = 4;
    EXPECT_EQ(WritingLang_Set(2, 9), 1);
    EXPECT_EQ(WritingLang_SetPredictive(1, 1), 1);
    // No record existed at the start. The setters created it with interface language 4, and each
    // changed only its own byte: slot 2's language to 9 and slot 1's flag to 1.
    EXPECT_EQ(Get(), (Record{4, 0, 9, 1, 0}));
    std::uint8_t codes[40];
    Databases({1, 7, 35});
    EXPECT_EQ(writing_lang_database_codes(codes, 40), 3);
    EXPECT_EQ(codes[1], 7);
    // The capacity limits the result: three databases are present, but room for two gives 2, not
    // the full count.
    EXPECT_EQ(writing_lang_database_codes(codes, 2), 2);
    // With permanent memory stopped the setters report 0, and the predictive query answers off.
    // TearDown then calls pmm_stop a second time.
    pmm_stop();
    EXPECT_EQ(WritingLang_Set(1, 9), 0);
    EXPECT_EQ(WritingLang_SetPredictive(1, 1), 0);
    EXPECT_EQ(WritingLang_PredictiveOn(1, 1), 0);
}

TEST(InputFonts, ClassesOfEditorTypesAndTheirFonts) {
    struct Case {
        std::uint8_t editor_type;
        std::uint8_t font_class;
        const char* font;
        const char* style;
        std::uint8_t flags;
    };
    // Editor types 1 and 40 give class 0, which leaves the selection alone, so the "keep" strings
    // and flags 9 placed there beforehand must come back.
    const Case cases[] = {
        {2, 5, "velto_16", "norm", 1},   {39, 7, "velto_12", "light", 1}, {21, 6, "velto_23", "bold", 1},
        {24, 4, "velto_16", "norm", 1},  {33, 2, "velto_16", "norm", 1},  {1, 0, "keep", "keep", 9},
        {40, 0, "keep", "keep", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.editor_type));
        EXPECT_EQ(Font_ClassForEditorType(c.editor_type), c.font_class);
        FONT_SELECTION s{c.font_class, "keep", "keep", {0, 0}, 9};
        Font_ChooseByClass(&s);
        EXPECT_STREQ(s.font, c.font);
        EXPECT_STREQ(s.style, c.style);
        EXPECT_EQ(s.flags, c.flags);
    }
    // No editor type in the table gives class 1, so it is asked for directly. The null font shows
    // that the call fills it in.
    FONT_SELECTION one{1, nullptr, nullptr, {0, 0}, 0};
    Font_ChooseByClass(&one);
    EXPECT_STREQ(one.font, "pallo4_09b_a12_c12");
    EXPECT_EQ(one.flags, 2);
    EXPECT_EQ(Font_ClassForLanguage(1), 8);
    EXPECT_EQ(Font_ClassForLanguage(5), 9);
}

TEST(ContactsItemView, FillersWriteOnlyTheValuesTheyName) {
    const PB_VIEW_ITEM_PARAMS_10 p10{11};
    const PB_VIEW_ITEM_PARAMS_11 p11{21, 22, 23, 1};
    const PB_VIEW_ITEM_PARAMS_12 p12{32, 0, 33};
    // Same texts as p11 with the last value 0, which must turn the icon off and change nothing
    // else.
    const PB_VIEW_ITEM_PARAMS_11 p11_off{21, 22, 23, 0};
    const PB_VIEW_ITEM_PARAMS_12 p12_on{32, 5, 33};
    // Texts are UCS-2 pointers: every bit of them reaches the panel values.
    const std::uintptr_t wide = static_cast<std::uintptr_t>(0x7F1234567890ull);
    // The address needs more than 32 bits, so a filler that cut it to 32 would yield 0x34567890
    // and fail. The second text differs by 2, which exposes swapped values.
    const PB_VIEW_ITEM_PARAMS_11 p11_wide{wide, wide + 2, 23, 1};
    struct Case {
        const char* name;
        int (*fill)(PB_VIEW_ITEM_CONTEXT*);
        PB_VIEW_ITEM_CONTEXT context;
        std::uintptr_t a, b, c, icon;
    };
    // Marks a value as untouched. State 10 must leave the icon at k, while states 11 and 12 must
    // write 0 when there is no icon.
    const std::uintptr_t k = 0xDDDDDDDD;
    const Case cases[] = {
        {"state 10", pb_view_item_fill_state10, {&p10, nullptr, nullptr, k, k, k, k}, 11, k, k, k},
        {"state 11 with the icon", pb_view_item_fill_state11, {nullptr, &p11, nullptr, k, k, k, k}, 21, 22, 23,
         PB_VIEW_ITEM_ICON},
        {"state 11 without", pb_view_item_fill_state11, {nullptr, &p11_off, nullptr, k, k, k, k}, 21, 22, 23, 0},
        {"state 11 with pointers", pb_view_item_fill_state11, {nullptr, &p11_wide, nullptr, k, k, k, k}, wide,
         wide + 2, 23, PB_VIEW_ITEM_ICON},
        {"state 12 without", pb_view_item_fill_state12, {nullptr, nullptr, &p12, k, k, k, k}, k, 32, 33, 0},
        {"state 12 with the icon", pb_view_item_fill_state12, {nullptr, nullptr, &p12_on, k, k, k, k}, k, 32, 33,
         PB_VIEW_ITEM_ICON},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row is const and the filler writes into its context, so each call works on a copy.
        PB_VIEW_ITEM_CONTEXT context = c.context;
        EXPECT_EQ(c.fill(&context), 0);
        EXPECT_EQ(context.value_a, c.a);
        EXPECT_EQ(context.value_b, c.b);
        EXPECT_EQ(context.value_c, c.c);
        EXPECT_EQ(context.icon, c.icon);
    }
}

}  // namespace

}  // namespace input_settings_test
