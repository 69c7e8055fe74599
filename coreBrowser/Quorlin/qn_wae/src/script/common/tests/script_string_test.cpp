// Script strings: compare, cut, search and replace, the element operations,
// squeeze and trim, and the 65535-unit limit of the length word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_test_support.h"
#include "scr_context.h"
#include "scr_str.h"
#include "script_value_support.h"

namespace script_string_test {

namespace {

using st::Str;
using st::Str16;
using st::Take;
using ScriptStringTest = st::ScriptLeakTest;

TEST_F(ScriptStringTest, NewCopiesOrZeroFillsAndKeepsZeroUnits) {
    // The zero in the middle shows that the length comes from the count and not from a terminator.
    // The expected string needs its explicit 3 for the same reason: built from the literal alone,
    // it would stop after "a".
    const RZ_Ucs2 units[] = {'a', 0, 'b'};
    st::StrPtr s(str_new(3, units));
    ASSERT_TRUE(s);
    EXPECT_EQ(st::Units16(s.get()), std::u16string(u"a\0b", 3));
    st::StrPtr zeros(str_new(2, nullptr));
    EXPECT_EQ(st::Units16(zeros.get()), std::u16string(2, u'\0'));
    st::StrPtr empty(str_empty());
    // The empty string is an object of its own and not a null pointer; str_compare below tells the
    // two apart.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(str_is_empty(empty.get()));
    EXPECT_EQ(str_dup(nullptr), nullptr);
    EXPECT_EQ(Take(str_dup(s.get())), st::Text(s.get()));
    EXPECT_EQ(Take(str_from_ucs2(nullptr)), "");
    EXPECT_EQ(Take(str_from_ucs2(bt::P(bt::U("h\u00e9")))), "h\u00e9");
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_NONE);
}

TEST_F(ScriptStringTest, Compare) {
    struct Row {
        const char* a;
        const char* b;
        int expected;
    };
    // The result is exactly -1, 0 or 1, not just any number of that sign. The first differing unit
    // decides before length does, so "b" is above "abc"; length counts only when one string begins
    // the other, as with "ab" and "abc".
    const Row rows[] = {
        {"ab", "abc", -1}, {"b", "abc", 1}, {"", "", 0}, {"abc", "abc", 0}, {"abd", "abc", 1},
        // Code units compare unsigned: U+FFFF is above every ASCII unit.
        {"\uffff", "a", 1}, {"A", "a", -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.a) + " vs " + r.b);
        // The temporaries live until the end of the full expression, so the raw pointers stay
        // valid through the call.
        EXPECT_EQ(str_compare(Str(r.a).get(), Str(r.b).get()), r.expected);
    }
    st::StrPtr e(str_empty());
    // Null sorts below the empty string and equals only null.
    EXPECT_EQ(str_compare(nullptr, e.get()), -1);
    EXPECT_EQ(str_compare(e.get(), nullptr), 1);
    EXPECT_EQ(str_compare(nullptr, nullptr), 0);
}

TEST_F(ScriptStringTest, CharAtOutsideTheStringIsErrorThree) {
    st::StrPtr s = Str("ab");
    EXPECT_EQ(str_char_at(s.get(), 1), 'b');
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_NONE);
    // Index 2 is the first one past "ab". The returned 0 could also be a real unit, so only the
    // error tells the two cases apart.
    EXPECT_EQ(str_char_at(s.get(), 2), 0);
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_ARGUMENT);
    // Without this, the error left by index 2 would satisfy the check for -1.
    ClearError();
    EXPECT_EQ(str_char_at(s.get(), -1), 0);
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_ARGUMENT);
}

TEST_F(ScriptStringTest, Substring) {
    struct Row {
        const char* s;
        int start, count;
        const char* expected;
    };
    // A negative start moves to 0 and the count is kept whole: -3 with 2 gives "he", not an empty
    // string. A count that runs past the end is cut, so 4 with 10 gives "o". A start at or past
    // the end, or a count of zero or less, gives the empty string.
    const Row rows[] = {
        {"hello", -3, 2, "he"}, {"hello", 4, 10, "o"}, {"hello", 7, 2, ""}, {"hello", 5, 1, ""},
        {"hello", 1, 0, ""},    {"hello", 1, -1, ""},  {"hello", 0, 5, "hello"}, {"hello", 1, 3, "ell"},
        {"", 0, 3, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.s) + " " + std::to_string(r.start) + " " + std::to_string(r.count));
        EXPECT_EQ(Take(str_substring(Str(r.s).get(), r.start, r.count)), r.expected);
    }
    EXPECT_EQ(Take(str_substring(nullptr, 0, 2)), "");
}

TEST_F(ScriptStringTest, FindAndCount) {
    struct Row {
        const char* s;
        const char* pattern;
        int start, expected;
    };
    // The result counts from the beginning of the string and not from start: "bc" searched from 2
    // is found at 4. A negative start means 0. An empty pattern matches at start itself, up to and
    // including the position after the last unit: 3 is found in "abc", 4 is not.
    const Row rows[] = {
        {"abcabc", "bc", 0, 1}, {"abcabc", "bc", 2, 4}, {"abcabc", "bc", 5, -1}, {"abc", "abcd", 0, -1},
        {"abc", "", 2, 2},      {"abc", "", 3, 3},      {"abc", "", 4, -1},      {"abc", "c", -5, 2},
        {"", "", 0, 0},         {"", "a", 0, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.s) + " / " + r.pattern + " @" + std::to_string(r.start));
        EXPECT_EQ(str_find(Str(r.s).get(), Str(r.pattern).get(), r.start), r.expected);
    }
    EXPECT_EQ(str_find(nullptr, Str("a").get(), 0), -1);
    EXPECT_EQ(str_find(Str("a").get(), nullptr, 0), -1);
    EXPECT_EQ(str_count_char(Str("a,b,,c").get(), ','), 3);
    EXPECT_EQ(str_count_char(Str("").get(), ','), 0);
}

TEST_F(ScriptStringTest, Replace) {
    struct Row {
        const char* s;
        const char* from;
        const char* to;
        const char* expected;
    };
    // The search goes left to right and resumes after the match: in "abab" the first "aba" becomes
    // x and only "b" is left, so the overlapping second "ab" is not used again.
    const Row rows[] = {
        {"aaa", "a", "aa", "aaaaaa"},  // text put in is not searched again
        {"abcabc", "bc", "", "aa"}, {"abab", "aba", "x", "xb"}, {"hello", "z", "y", "hello"},
        {"", "a", "b", ""},         {"a.b.c", ".", "::", "a::b::c"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.s) + " " + r.from + " -> " + r.to);
        EXPECT_EQ(Take(str_replace(Str(r.s).get(), Str(r.from).get(), Str(r.to).get())), r.expected);
    }
    // Null means refused, for an empty pattern as for a null argument, and no error is set. A
    // pattern that is merely absent gives the text back unchanged instead.
    EXPECT_EQ(str_replace(Str("abc").get(), Str("").get(), Str("x").get()), nullptr);
    EXPECT_EQ(str_replace(nullptr, Str("a").get(), Str("x").get()), nullptr);
    EXPECT_EQ(str_replace(Str("a").get(), nullptr, Str("x").get()), nullptr);
    EXPECT_EQ(str_replace(Str("a").get(), Str("a").get(), nullptr), nullptr);
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_NONE);
}

TEST_F(ScriptStringTest, ElementOperations) {
    struct Row {
        const char* op;  // at, remove, replace, insert
        const char* s;
        int index;
        const char* expected;
    };
    // Indexes are clamped. Below zero means the first element; past the end means the last one for
    // at, remove and replace, but the place after it for insert, so inserting at 7 into "a,b"
    // appends. The empty string has one empty element, yet inserting into it gives "x" without a
    // separator. Removing takes one separator along: the one after the element at index 0, the one
    // before it at the last.
    const Row rows[] = {
        {"at", "a,b,c", -1, "a"},     {"at", "a,b,c", 0, "a"},      {"at", "a,b,c", 1, "b"},
        {"at", "a,b,c", 2, "c"},      {"at", "a,b,c", 9, "c"},      {"at", "", 3, ""},
        {"at", "a,,c", 1, ""},        {"at", "a,b,", 2, ""},
        {"remove", "a,b,c", 0, "b,c"}, {"remove", "a,b,c", 2, "a,b"}, {"remove", "a,b,c", 1, "a,c"},
        {"remove", "a,b,c", 7, "a,b"}, {"remove", "a", 0, ""},         {"remove", "", 0, ""},
        {"remove", "a,", 1, "a"},      {"remove", ",b", 0, "b"},
        {"replace", "a,b,c", 1, "a,x,c"}, {"replace", "a,b,c", -2, "x,b,c"}, {"replace", "a,b,c", 5, "a,b,x"},
        {"replace", "", 0, "x"},          {"replace", "a,,c", 1, "a,x,c"},
        {"insert", "a,b", 0, "x,a,b"}, {"insert", "a,b", 1, "a,x,b"}, {"insert", "a,b", 2, "a,b,x"},
        {"insert", "a,b", 7, "a,b,x"}, {"insert", "a", 3, "a,x"},     {"insert", "a", 0, "x,a"},
        {"insert", "", 0, "x"},        {"insert", "", 5, "x"},        {"insert", "a,b", -1, "x,a,b"},
    };
    // Shared by the rows and the calls after them, so replace and insert must neither change nor
    // free it.
    st::StrPtr x = Str("x");
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.op) + " " + r.s + " " + std::to_string(r.index));
        st::StrPtr s = Str(r.s);
        const std::string op = r.op;
        // Any other op text falls through to insert, so a misspelt name in a row would run the
        // wrong operation.
        ScriptStr* out = op == "at"       ? str_element_at(s.get(), r.index, ',')
                         : op == "remove" ? str_remove_at(s.get(), r.index, ',')
                         : op == "replace" ? str_replace_at(s.get(), x.get(), r.index, ',')
                                           : str_insert_at(s.get(), x.get(), r.index, ',');
        EXPECT_EQ(Take(out), r.expected);
    }
    // A missing string is the empty one: one empty element.
    EXPECT_EQ(Take(str_element_at(nullptr, 2, ',')), "");
    EXPECT_EQ(Take(str_remove_at(nullptr, 0, ',')), "");
    EXPECT_EQ(Take(str_replace_at(nullptr, x.get(), 0, ',')), "x");
    EXPECT_EQ(Take(str_insert_at(nullptr, x.get(), 0, ',')), "x");
}

TEST_F(ScriptStringTest, SqueezeAndTrim) {
    struct Row {
        std::u16string s;
        std::u16string squeezed;
        std::u16string trimmed;
    };
    // Units up to and including the space count as blank, zero and control units too; "!" at 0x21
    // is the first that does not. Squeezing turns a run of blanks into one space and keeps it at
    // the ends, so "\t\n" becomes " ". Trimming cuts only the ends and leaves inner runs alone.
    const std::vector<Row> rows = {
        {u"a\tb", u"a b", u"a\tb"},
        {u"  a  b  ", u" a b ", u"a  b"},
        {u"\t\n", u" ", u""},
        {std::u16string(u"a\0\x01 b", 5), u"a b", std::u16string(u"a\0\x01 b", 5)},
        {u"", u"", u""},
        {u"\x21x\x21", u"!x!", u"!x!"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(bt::S(r.s));
        st::StrPtr s = st::Str16(r.s);
        st::StrPtr squeezed(str_squeeze(s.get()));
        // Works on the same string after str_squeeze, so it also shows that squeezing left its
        // source alone: otherwise "  a  b  " would trim to "a b" with one space.
        st::StrPtr trimmed(str_trim(s.get()));
        EXPECT_EQ(st::Units16(squeezed.get()), r.squeezed);
        EXPECT_EQ(st::Units16(trimmed.get()), r.trimmed);
    }
}

// The length word counts up to 65535 units: a result one unit longer is
// refused (null, which the callers turn into invalid), without an error
// that would end the script.
TEST_F(ScriptStringTest, ResultsPastTheLengthWordAreRefused) {
    // Each row builds its own operands: a few strings of this size use up
    // the browser's heap budget.
    auto as = [](std::size_t n) { return Str16(std::u16string(n, u'a')); };
    struct Row {
        const char* what;
        ScriptStr* (*run)();
        int expected;  // -1: refused
    };
    // The lambdas in the rows must capture nothing to convert to the plain function pointer in
    // run. A static can be used without a capture; the local could not be relied on for that.
    static const auto kAs = as;
    // The sizes include separators: inserting "b" into 65533 units adds a comma as well and makes
    // 65535. The xyz rows start from 65534 units, so one more unit in the replacement still fits
    // and two do not. A length of 65536 would read as 0 in a 16-bit word.
    const Row rows[] = {
        {"concat to 65535", [] { return str_concat(kAs(65534).get(), Str("b").get()); }, 65535},
        {"concat to 65536", [] { return str_concat(kAs(65534).get(), Str("bc").get()); }, -1},
        {"concat3 to 65535", [] { return str_concat3(Str("b").get(), kAs(65534).get(), Str("").get()); }, 65535},
        {"concat3 to 65536", [] { return str_concat3(Str("b").get(), kAs(65534).get(), Str("b").get()); }, -1},
        {"replace to the same length", [] { return str_replace(kAs(65535).get(), Str("a").get(), Str("b").get()); }, 65535},
        {"replace to 65535",
         [] { return str_replace(Str16(u"xyz" + std::u16string(65531, u'a')).get(), Str("xyz").get(), Str("xyz1").get()); },
         65535},
        {"replace to 65536",
         [] { return str_replace(Str16(u"xyz" + std::u16string(65531, u'a')).get(), Str("xyz").get(), Str("xyz12").get()); },
         -1},
        {"insert to 65535", [] { return str_insert_at(kAs(65533).get(), Str("b").get(), 1, ','); }, 65535},
        {"insert to 65536", [] { return str_insert_at(kAs(65534).get(), Str("b").get(), 1, ','); }, -1},
        {"replace element to 65535",
         [] { return str_replace_at(Str16(std::u16string(65533, u'a') + u",z").get(), Str("b").get(), 1, ','); }, 65535},
        {"replace element to 65536",
         [] { return str_replace_at(Str16(std::u16string(65533, u'a') + u",z").get(), Str("bc").get(), 1, ','); }, -1},
        {"new of 65536", [] { return str_new(65536, nullptr); }, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Held inside the loop body, so one large result is freed before the next row builds its
        // strings.
        st::StrPtr result(r.run());
        if (r.expected < 0) {
            EXPECT_EQ(result, nullptr);
        } else {
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(str_length(result.get()), r.expected);
        }
    }
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_NONE) << "a refused length is no memory failure";
    st::StrPtr full(str_concat(as(65534).get(), Str("b").get()));
    ASSERT_TRUE(full);
    // The length alone would not show that the second operand was copied to the very end; the unit
    // at index 65534 does.
    EXPECT_EQ(str_chars(full.get())[65534], 'b');
}

}  // namespace

}  // namespace script_string_test
