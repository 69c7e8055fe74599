// C_String: text ids kept unresolved, assignment and append, parts and
// search, comparisons, the 8-bit conversions both ways, script digits and
// the fixed-point and formatted texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "opl_string.h"
#include "pack_file.h"
#include "text.h"

namespace {

const ucs2_char* U(const char16_t* s) { return reinterpret_cast<const ucs2_char*>(s); }
std::u16string S(const ucs2_char* s) { return s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : u"<null>"; }
std::u16string S(const C_String& s) { return S(s.Text()); }

class StringTest : public ::testing::Test {
protected:
    void SetUp() override {
        text_current_language = 35;
        pack_test::PackFile::UseRunDirectoryPack();
        text_cache_reset_for_test();
        text_code_table_init();
    }
    void TearDown() override {
        text_current_language = 35;
        text_cache_reset_for_test();
    }
};

TEST_F(StringTest, TextIdsStayIdsUntilResolvedAndCompareWithoutResolving) {
    const ucs2_char* id = TEXT_ID(2731);
    const std::u16string english = S(text_get(id, 35));
    ASSERT_FALSE(english.empty());
    C_String a(id);
    EXPECT_TRUE(a.IsTextId());
    EXPECT_EQ(a.Raw(), id) << "the id pointer itself";
    EXPECT_EQ(a.Length(), static_cast<std::int32_t>(english.size()));
    EXPECT_EQ(S(a), english);
    // Two strings of the same id are equal without resolving either.
    C_String b;
    b = id;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.Compare(id), 0);
    EXPECT_TRUE(a.IsTextId());
    EXPECT_TRUE(b.IsTextId());
    // A copy keeps the id; Text follows the current language.
    C_String c(a);
    EXPECT_EQ(c.Raw(), id);
    text_current_language = 16;
    EXPECT_EQ(S(c), S(text_get(id, 16)));
    text_current_language = 35;
    // Resolving makes an owned copy; appending resolves first.
    c.Resolve();
    EXPECT_FALSE(c.IsTextId());
    EXPECT_NE(c.Raw(), id);
    EXPECT_EQ(S(c), english);
    a.Append(U(u"!"));
    EXPECT_FALSE(a.IsTextId());
    EXPECT_EQ(S(a), english + u"!");
    // Any other assignment drops the id.
    b = U(u"plain");
    EXPECT_FALSE(b.IsTextId());
    EXPECT_EQ(S(b), u"plain");
}

TEST_F(StringTest, AssignAppendAndConcatenate) {
    C_String s(U(u"abcdef"), 3);
    EXPECT_EQ(S(s), u"abc");
    s.Assign(s.Raw());  // the own buffer: unchanged
    EXPECT_EQ(S(s), u"abc");
    s.Append(s.Raw());  // the left part may be the own buffer
    EXPECT_EQ(S(s), u"abcabc");
    s.Assign(static_cast<const ucs2_char*>(nullptr));
    EXPECT_FALSE(s.IsSet());
    EXPECT_EQ(s.Text(), nullptr);
    s.Assign(ucs2_char{'x'}, 3);
    EXPECT_EQ(S(s), u"xxx");
    s.AppendChar('y');
    s.Append("z!");
    s += ucs2_char{'#'};
    EXPECT_EQ(S(s), u"xxxyz!#");
    s.SetAt(0, 'X');
    s.SetAt(99, 'Q');
    EXPECT_EQ(S(s), u"Xxxyz!#");

    const C_String ab("ab");
    EXPECT_EQ(S(ab + ab), u"abab");
    EXPECT_EQ(S(ab + U(u"c")), u"abc");
    EXPECT_EQ(S(U(u"c") + ab), u"cab");
    EXPECT_EQ(S(ab + "d"), u"abd");
    EXPECT_EQ(S("d" + ab), u"dab");
    EXPECT_EQ(S(ab + ucs2_char{'e'}), u"abe");
    EXPECT_EQ(S(ucs2_char{'e'} + ab), u"eab");
    EXPECT_EQ(S(ab + 'f'), u"abf");
    EXPECT_EQ(S('f' + ab), u"fab");
}

TEST_F(StringTest, PartsSearchAndComparison) {
    const C_String s(U(u"hello world"));
    struct Part {
        C_String got;
        std::u16string want;
    };
    const Part parts[] = {
        {s.Left(5), u"hello"},   {s.Left(-1), u"hello world"}, {s.Left(99), u"hello world"},
        {s.Mid(6), u"world"},    {s.Mid(6, 2), u"wo"},          {s.Mid(99, 2), u""},
        {s.Mid(-3, 2), u"he"},   {s.Right(5), u"world"},        {s.Right(-1), u""},
        {s.Right(99), u"hello world"},
    };
    for (const Part& p : parts) EXPECT_EQ(S(p.got), p.want);

    EXPECT_EQ(s.Find(U(u"o")), 4);
    EXPECT_EQ(s.Find(U(u"o"), 5), 2) << "the offset from start";
    EXPECT_EQ(s.Find("world"), 6);
    EXPECT_EQ(s.Find(ucs2_char{'d'}), 10);
    EXPECT_EQ(s.FindChar('z'), -1);
    EXPECT_EQ(s.Find(U(u"h"), 11), -1) << "start not below the length";
    EXPECT_TRUE(s.Contains('w'));
    EXPECT_FALSE(s.Contains('z'));

    EXPECT_TRUE(s == U(u"hello world"));
    EXPECT_TRUE(s == "hello world");
    EXPECT_FALSE(s == "hello");
    EXPECT_LT(s.Compare(U(u"hello worle")), 0);
    EXPECT_TRUE(C_String("a") == ucs2_char{'a'});
    EXPECT_FALSE(C_String("aa") == ucs2_char{'a'});
    EXPECT_TRUE(C_String() == "") << "empty and NULL are equal";
    EXPECT_TRUE(C_String("") == static_cast<const char*>(nullptr));

    EXPECT_EQ(C_String(" 42x").ToInt(), 42);
    EXPECT_DOUBLE_EQ(C_String("2.5").ToDouble(), 2.5);
    EXPECT_EQ(C_String().ToInt(), 0);
}

TEST_F(StringTest, EightBitTextsRoundTripUnsigned) {
    // Byte 0xE9 is U+00E9, which ToAscii gives back as 0xE9.
    const char latin[] = "caf\xE9 \xFF";
    C_String s(latin);
    EXPECT_EQ(S(s), u"caf\u00E9 \u00FF");
    char back[16];
    s.ToAscii(back, sizeof back - 1);
    EXPECT_STREQ(back, latin);
    EXPECT_TRUE(s == latin);
    s.Append("\xE9");
    EXPECT_EQ(s.Text()[6], 0x00E9);
    EXPECT_EQ(s.Find("\xE9"), 3);
    // Units below 32 or from 256 up become spaces; the maximum cuts.
    C_String odd(U(u"a\u0100b\u0007c"));
    odd.ToAscii(back, 4);
    EXPECT_STREQ(back, "a b ");
}

TEST_F(StringTest, NumbersInScriptDigits) {
    C_String s;
    s.SetNumber(123);
    EXPECT_EQ(S(s), u"123");
    text_current_language = 16;
    s.SetNumber(123);
    EXPECT_EQ(S(s), u"\u0661\u0662\u0663") << "Arabic-Indic digits";
    s.SetNumber(-7);
    EXPECT_EQ(S(s), u"-\u0667");
    s.SetScriptDigits("12ab34", 3);
    EXPECT_EQ(S(s), u"\u0661\u0662ab34") << "digits within the length only";
}

TEST_F(StringTest, FixedPointTexts) {
    struct Case {
        double value;
        int decimals;
        bool trim;
        std::u16string want;
    };
    const Case cases[] = {
        {2.5, 0, false, u"3"},       {1.25, 1, false, u"1.3"},  {1.5, 2, true, u"1.5"},
        {2.0, 2, true, u"2"},        {0.0, 0, false, u"0"},     {0.0, 2, false, u"0.00"},
        {0.0, 2, true, u"0"},        {9.996, 2, false, u"10.00"}, {-1.25, 1, false, u"-1.3"},
        {0.05, 3, false, u"0.050"},  {99.96, 1, false, u"100.0"}, {123456.0, 0, false, u"123456"},
        {5e12, 1, false, u"5000000000000.0"},
    };
    for (const Case& c : cases) {
        C_String s;
        s.SetFixed(c.value, c.decimals, c.trim, '.');
        EXPECT_EQ(S(s), c.want) << c.value << " with " << c.decimals;
    }
    C_String s;
    EXPECT_EQ(s.SetFixed(1.0 / 0.0, 2), -1);
    EXPECT_EQ(S(s), u"inf");
    EXPECT_EQ(s.SetFixed(-1.0 / 0.0, 2), -1);
    EXPECT_EQ(S(s), u"-inf");
    s.SetFixed(1.5, 1, false, ',');
    EXPECT_EQ(S(s), u"1,5");
}

TEST_F(StringTest, FormatWithUcs2AndEightBitFormats) {
    C_String s;
    // A character takes no padding.
    EXPECT_EQ(s.Format("%d/%u %x|%5s|%-3c|%+d|%04d", -12, 7u, 255u, U(u"ab"), 'q', 5, 42), 24);
    EXPECT_EQ(S(s), u"-12/7 ff|   ab|q|+5|0042");
    s.Format(U(u"%s and %s"), U(u"one"), static_cast<const ucs2_char*>(nullptr));
    EXPECT_EQ(S(s), u"one and (null)");
    // Sizes as the media list writes them.
    EXPECT_EQ(s.Format("%.1f kB", 12.25), 7);
    EXPECT_EQ(S(s), u"12.2 kB");
    // The string keeps 255 units; the count is the whole result's.
    EXPECT_EQ(s.Format("%300d", 7), 300);
    EXPECT_EQ(S(s), std::u16string(255, u' '));
}

}  // namespace

namespace {

TEST_F(StringTest, ListItemsHoldAStringOrATextId) {
    const C_ListItem none;
    EXPECT_FALSE(none.GetData());
    EXPECT_EQ(none.GetString(), nullptr);
    EXPECT_EQ(none.GetIndex(), 0);
    const C_ListItem own(U(u"Tones"));
    EXPECT_TRUE(own.GetData());
    EXPECT_EQ(own.GetIndex(), 5);
    EXPECT_EQ(S(own.GetString()), u"Tones");
    const C_ListItem id(TEXT_ID(2731));
    EXPECT_TRUE(id.GetData());
    EXPECT_EQ(S(id.GetString()), S(text_get(TEXT_ID(2731), text_current_language)));
}

}  // namespace
