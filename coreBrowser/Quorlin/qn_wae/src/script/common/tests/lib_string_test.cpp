// The String and URL libraries, called through the library table.
#include <gtest/gtest.h>

#include "lib_call_support.h"
#include "script_handler_view.h"
#include "scr_context.h"

namespace lib_string_test {

namespace {

using namespace libtest;

// Checks the String and URL functions by calling them directly through their library number and
// function index, without compiling a script. Each row holds the arguments and the expected result
// as text: i:, b: or s: before an integer, boolean or string, and the bare word invalid for the
// invalid value. Two tests walk the tables and also check that exactly one value is left and no
// error is set. A last test builds its long strings itself to reach the limit on string length.
struct Row {
    const char* name;
    RZ_Int32 index;
    std::vector<Arg> args;
    const char* expected;
};

// The order is the function's position in the String library, from kLength 0 to kFormat 15. A name
// put in or moved shifts all those after it, and the rows would call the wrong functions.
enum { kLength, kIsEmpty, kCharAt, kSubString, kFind, kReplace, kElements, kElementAt, kRemoveAt, kReplaceAt,
       kInsertAt, kSqueeze, kTrim, kCompare, kToString, kFormat };

// Arguments that aren't strings are turned into text first, so length(true) is 4 and compare(1,
// 1.0) compares "1" with "1.0" and gives -1. Positions out of range don't fail: charAt gives the
// empty string, elementAt takes the first or last element, and subString(hello, -2, 2) starts at 0
// with its length unchanged, which gives "he". An invalid argument makes the result invalid,
// except in toString, which gives the text "invalid".
const Row kStringRows[] = {
    {"length(123)", kLength, {I(123)}, "i:3"},
    {"length(true)", kLength, {B(true)}, "i:4"},
    {"length(invalid)", kLength, {Inv()}, "invalid"},
    {"length of the empty string", kLength, {S("")}, "i:0"},
    {"isEmpty of the empty string", kIsEmpty, {S("")}, "b:true"},
    {"isEmpty(0)", kIsEmpty, {I(0)}, "b:false"},
    {"isEmpty(invalid)", kIsEmpty, {Inv()}, "invalid"},
    {"charAt(abc, 1.7)", kCharAt, {S("abc"), F(1.7f)}, "s:b"},
    {"charAt(abc, -1)", kCharAt, {S("abc"), I(-1)}, "s:"},
    {"charAt(abc, 3)", kCharAt, {S("abc"), I(3)}, "s:"},
    {"charAt(abc, 2)", kCharAt, {S("abc"), I(2)}, "s:c"},
    {"charAt(abc, \"1\")", kCharAt, {S("abc"), S("1")}, "s:b"},
    {"charAt(abc, x)", kCharAt, {S("abc"), S("x")}, "invalid"},
    {"charAt(invalid, 0)", kCharAt, {Inv(), I(0)}, "invalid"},
    {"subString(hello, 1, 100)", kSubString, {S("hello"), I(1), I(100)}, "s:ello"},
    {"subString(hello, -2, 2)", kSubString, {S("hello"), I(-2), I(2)}, "s:he"},
    {"subString(hello, 1, 0)", kSubString, {S("hello"), I(1), I(0)}, "s:"},
    {"subString(hello, 1, 3e9)", kSubString, {S("hello"), I(1), F(3e9f)}, "s:ello"},
    {"subString with an invalid length", kSubString, {S("hello"), I(1), Inv()}, "invalid"},
    {"find(abcabc, bc)", kFind, {S("abcabc"), S("bc")}, "i:1"},
    {"find(abc, x)", kFind, {S("abc"), S("x")}, "i:-1"},
    {"find with an empty pattern", kFind, {S("abc"), S("")}, "invalid"},
    {"find(12312, 12)", kFind, {I(12312), I(12)}, "i:0"},
    {"replace(aXbX, X, yy)", kReplace, {S("aXbX"), S("X"), S("yy")}, "s:ayybyy"},
    {"replace(aaa, a, aa) never searches inserted text", kReplace, {S("aaa"), S("a"), S("aa")}, "s:aaaaaa"},
    {"replace with an empty old string", kReplace, {S("abc"), S(""), S("x")}, "invalid"},
    {"replace by the empty string", kReplace, {S("abc"), S("b"), S("")}, "s:ac"},
    {"elements of the empty string", kElements, {S(""), S(",")}, "i:1"},
    {"elements(a,,b)", kElements, {S("a,,b"), S(",")}, "i:3"},
    {"elements with an empty separator", kElements, {S("a,b"), S("")}, "invalid"},
    {"elements with separator ;, counts only ;", kElements, {S("a;b,c;d"), S(";,")}, "i:3"},
    {"elementAt(a,b,c, 1)", kElementAt, {S("a,b,c"), I(1), S(",")}, "s:b"},
    {"elementAt with a negative index", kElementAt, {S("a,b,c"), I(-3), S(",")}, "s:a"},
    {"elementAt beyond the last", kElementAt, {S("a,b,c"), I(9), S(",")}, "s:c"},
    {"elementAt with an empty separator", kElementAt, {S("a,b,c"), I(1), S("")}, "invalid"},
    {"removeAt of a single element", kRemoveAt, {S("a"), I(0), S(",")}, "s:"},
    {"removeAt(a,b,c, 1)", kRemoveAt, {S("a,b,c"), I(1), S(",")}, "s:a,c"},
    {"removeAt(a,b,c, 2)", kRemoveAt, {S("a,b,c"), I(2), S(",")}, "s:a,b"},
    {"replaceAt(a,b,c, x, 1)", kReplaceAt, {S("a,b,c"), S("x"), I(1), S(",")}, "s:a,x,c"},
    {"replaceAt with an invalid element", kReplaceAt, {S("a,b,c"), Inv(), I(1), S(",")}, "invalid"},
    {"insertAt(a,b, x, 5)", kInsertAt, {S("a,b"), S("x"), I(5), S(",")}, "s:a,b,x"},
    {"insertAt(a,b, x, 0)", kInsertAt, {S("a,b"), S("x"), I(0), S(",")}, "s:x,a,b"},
    {"insertAt into the empty string", kInsertAt, {S(""), S("x"), I(3), S(",")}, "s:x"},
    {"insertAt with an empty separator", kInsertAt, {S("a,b"), S("x"), I(1), S("")}, "invalid"},
    {"squeeze", kSqueeze, {S("  a \t\n b  ")}, "s: a b "},
    {"trim", kTrim, {S(" \t a b \n")}, "s:a b"},
    {"trim(invalid)", kTrim, {Inv()}, "invalid"},
    {"compare(abc, abd)", kCompare, {S("abc"), S("abd")}, "i:-1"},
    {"compare(B, a) by code units", kCompare, {S("B"), S("a")}, "i:-1"},
    {"compare(ab, a)", kCompare, {S("ab"), S("a")}, "i:1"},
    {"compare(a, a)", kCompare, {S("a"), S("a")}, "i:0"},
    {"compare(1, 1.0) as texts", kCompare, {I(1), F(1.0f)}, "i:-1"},
    {"compare with invalid", kCompare, {S("a"), Inv()}, "invalid"},
    {"toString(invalid)", kToString, {Inv()}, "s:invalid"},
    {"toString(1.5)", kToString, {F(1.5f)}, "s:1.5"},
    {"toString(3.0)", kToString, {F(3.0f)}, "s:3.0"},
    {"toString(false)", kToString, {B(false)}, "s:false"},
    {"toString(-12)", kToString, {I(-12)}, "s:-12"},
    {"toString of a string", kToString, {S("é")}, "s:é"},
    {"format(%5.2s, abc) drops the width", kFormat, {S("%5.2s"), S("abc")}, "s:ab"},
    {"format(%5s, abc)", kFormat, {S("%5s"), S("abc")}, "s:  abc"},
    {"format(%d%%, 7)", kFormat, {S("%d%%"), I(7)}, "s:7%"},
    {"format with a trailing percent sign", kFormat, {S("ab%"), I(7)}, "invalid"},
    {"format(%.2f, 9.996)", kFormat, {S("%.2f"), S("9.996")}, "s:10.00"},
    {"format(x%dy%dz, 5)", kFormat, {S("x%dy%dz"), I(5)}, "s:x5yz"},
    {"format with an invalid format", kFormat, {Inv(), I(5)}, "invalid"},
};

// Positions in the URL library, from kIsValid 0 to kLoadString 13. kGetBase and kGetReferer have
// no rows in the table but must stay, since they keep kResolve at 10 and the later names in place.
enum { kIsValid, kGetScheme, kGetHost, kGetPort, kGetPath, kGetParameters, kGetQuery, kGetFragment, kGetBase,
       kGetReferer, kResolve, kEscapeString, kUnescapeString, kLoadString };

// A URL that doesn't parse makes isValid false, while getScheme gives invalid for it. Of
// "/a;x/b;y" getPath drops the parameters of both segments and getParameters gives only those of
// the last, so "/a;x/b" has none. A missing part is the empty string, not invalid. In the %7F row
// the expected text is split into two literals because "\x7fb" would be read as one longer hex
// escape. The loadString rows are all refusals, so none of them needs an answer.
const Row kUrlRows[] = {
    {"isValid(invalid)", kIsValid, {Inv()}, "invalid"},
    {"isValid of a URL", kIsValid, {S(" http://h/p ")}, "b:true"},
    {"isValid of a number's text", kIsValid, {I(12)}, "b:true"},
    {"isValid of a URL with a bad port", kIsValid, {S("http://h:8x/")}, "b:false"},
    {"getScheme", kGetScheme, {S("HTTP://h/p")}, "s:HTTP"},
    {"getScheme of a relative URL", kGetScheme, {S("a/b")}, "s:"},
    {"getScheme of a URL that does not parse", kGetScheme, {S("http://h:8x/")}, "invalid"},
    {"getHost", kGetHost, {S("http://user@www.x.com:80/p")}, "s:www.x.com"},
    {"getPort", kGetPort, {S("http://h:8080/p")}, "s:8080"},
    {"getPort without a port", kGetPort, {S("http://h/p")}, "s:"},
    {"getPath of /a;x/b;y", kGetPath, {S("http://h/a;x/b;y")}, "s:/a/b"},
    {"getParameters of /a;x/b;y", kGetParameters, {S("http://h/a;x/b;y")}, "s:y"},
    {"getParameters without any", kGetParameters, {S("http://h/a;x/b")}, "s:"},
    {"getQuery", kGetQuery, {S("http://h/p?a=1&b=2#f")}, "s:a=1&b=2"},
    {"getQuery without a query", kGetQuery, {S("http://h/p")}, "s:"},
    {"getFragment", kGetFragment, {S("http://h/p?q#frag")}, "s:frag"},
    {"getFragment without a fragment", kGetFragment, {S("http://h/p")}, "s:"},
    {"getPath(invalid)", kGetPath, {Inv()}, "invalid"},
    {"resolve", kResolve, {S("http://h/a/b"), S("../c")}, "s:http://h/c"},
    {"resolve of an absolute URL", kResolve, {S("http://h/a/b"), S(" http://x/y ")}, "s:http://x/y"},
    {"resolve with invalid", kResolve, {S("http://h/a/b"), Inv()}, "invalid"},
    {"escapeString(a b)", kEscapeString, {S("a b")}, "s:a%20b"},
    {"escapeString trims", kEscapeString, {S("  ab  ")}, "s:ab"},
    {"escapeString of U+00E9", kEscapeString, {S("caf\u00e9")}, "invalid"},
    {"escapeString of U+007F", kEscapeString, {S("a\x7f")}, "s:a%7F"},
    {"escapeString of the reserved set", kEscapeString, {S("\"#$%&+,/:;<=>?@[\\]^`{|}")},
     "s:%22%23%24%25%26%2B%2C%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D"},
    {"escapeString keeps the marks", kEscapeString, {S("aZ09-_.!~*'()")}, "s:aZ09-_.!~*'()"},
    {"escapeString(invalid)", kEscapeString, {Inv()}, "invalid"},
    {"unescapeString(%41)", kUnescapeString, {S("%41%2f")}, "s:A/"},
    {"unescapeString(%4)", kUnescapeString, {S("%4")}, "invalid"},
    {"unescapeString(%zz)", kUnescapeString, {S("%zz")}, "invalid"},
    {"unescapeString(%E9)", kUnescapeString, {S("%E9")}, "invalid"},
    {"unescapeString of a plain U+00E9", kUnescapeString, {S("\u00e9")}, "invalid"},
    {"unescapeString of %7F", kUnescapeString, {S("a%7Fb")}, "s:a\x7f" "b"},
    {"loadString with invalid", kLoadString, {S("http://h/t"), Inv()}, "invalid"},
    {"loadString with white space in the type", kLoadString, {S("http://h/t"), S("text/plain; charset=x")}, "invalid"},
    {"loadString with image/gif", kLoadString, {S("http://h/t"), S("image/gif")}, "invalid"},
    {"loadString with a comma in the type", kLoadString, {S("http://h/t"), S("text/plain,text/html")}, "invalid"},
    {"loadString with a type past ASCII", kLoadString, {S("http://h/t"), S("text/pl\u00e9in")}, "invalid"},
    {"loadString of a URL that does not parse", kLoadString, {S("http://h:8x/"), S("text/plain")}, "invalid"},
};

using StringUrlTest = LibTest;

TEST_F(StringUrlTest, StringFunctionsLeaveOneValue) {
    for (const Row& row : kStringRows) {
        // 2 is the String library's number in the library table; the URL library below is 3.
        const Outcome out = Call(2, row.index, row.args);
        EXPECT_EQ(out.value, row.expected) << row.name;
        // One value must remain however many arguments the function took. One more or one less
        // would shift the operands of the calling script.
        EXPECT_EQ(out.left, 1) << row.name;
        EXPECT_TRUE(out.ok) << row.name;
        EXPECT_EQ(out.yield, 0) << row.name;
        // Invalid is an ordinary result here: even the rows that expect it leave the interpreter's
        // error unset.
        EXPECT_EQ(out.error, SCR_ERR_NONE) << row.name;
    }
}

TEST_F(StringUrlTest, UrlFunctionsLeaveOneValue) {
    for (const Row& row : kUrlRows) {
        const Outcome out = Call(3, row.index, row.args);
        EXPECT_EQ(out.value, row.expected) << row.name;
        EXPECT_EQ(out.left, 1) << row.name;
        EXPECT_EQ(out.error, SCR_ERR_NONE) << row.name;
        // A refused loadString does not suspend: the script goes on with invalid.
        EXPECT_EQ(out.ok, row.index != kLoadString) << row.name;
        // The loadString rows come back with ok false and yield 1, the other functions with true
        // and 0. The error check above holds for both, so ok false alone does not mean that an
        // error was set.
        EXPECT_EQ(out.yield, row.index == kLoadString ? 1 : 0) << row.name;
    }
    // Checked once after all rows: not one of the refused loadString calls may have left a request
    // event.
    EXPECT_TRUE(script_handler_events().empty());
}

// The limit is 65535 characters, and a longer result becomes invalid instead of being cut short.
// Each pair of calls takes the longest input that fits and then one character more. The 2u in the
// sizes counts the "s:" prefix of the result's text form.
TEST_F(StringUrlTest, ResultsPastTheStringLimitAreInvalid) {
    // 21845 characters escape to 65535, one more to 65538.
    EXPECT_EQ(Call(3, kEscapeString, {S(std::string(21845, '/'))}).value.size(), 2u + 65535u);
    // Each slash becomes the three characters %2F, so the length moves in steps of three and can't
    // land on 65536 itself.
    EXPECT_EQ(Call(3, kEscapeString, {S(std::string(21846, '/'))}).value, "invalid");
    // replace doubling 32767 characters gives 65534, 32768 would give 65536.
    EXPECT_EQ(Call(2, kReplace, {S(std::string(32767, 'a')), S("a"), S("aa")}).value.size(), 2u + 65534u);
    // The input alone would fit; the limit applies to the length after replacing.
    EXPECT_EQ(Call(2, kReplace, {S(std::string(32768, 'a')), S("a"), S("aa")}).value, "invalid");
    // insertAt into 65533 characters: the element and its separator make 65535, one more is too many.
    EXPECT_EQ(Call(2, kInsertAt, {S(std::string(65533, 'a')), S("b"), I(1), S(",")}).value.size(), 2u + 65535u);
    // 65534 characters, the separator and the new element make 65536. The text has no comma and so
    // counts as one element, and index 1 puts the new one behind it.
    EXPECT_EQ(Call(2, kInsertAt, {S(std::string(65534, 'a')), S("b"), I(1), S(",")}).value, "invalid");
}

}  // namespace

}  // namespace lib_string_test
