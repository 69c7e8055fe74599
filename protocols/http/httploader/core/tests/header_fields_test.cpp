// Header field readers and builders, the value tokenizer, and whole lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http_header_fields.h"
#include "http_test_support.h"

namespace header_fields_test {

namespace {

using namespace http_test;

// Deletes its list at the end of the scope, also when an ASSERT leaves the test. It must not be
// copied, as both copies would delete the same list.
struct ListGuard {
    HTTP_List* list;
    ~ListGuard() { HTTP_Headers_Delete(list); }
};

// Quality is given in thousandths: 800 becomes "q=0.800", while 1000, the full weight, and -1 give
// null. A full-weight entry is written bare, as "text/html" is, and repeated calls for one name
// join their values with ", " in a single line.
TEST(HeaderFields, QualityValuesAndAcceptLines) {
    EXPECT_EQ(Take(HTTP_Headers_MakeQValue(800)), "q=0.800");
    EXPECT_EQ(Take(HTTP_Headers_MakeQValue(50)), "q=0.50");
    EXPECT_EQ(Take(HTTP_Headers_MakeQValue(0)), "q=0.0");
    EXPECT_EQ(Take(HTTP_Headers_MakeQValue(1000)), "<null>");
    EXPECT_EQ(Take(HTTP_Headers_MakeQValue(-1)), "<null>");

    ListGuard g{HTTP_List_New()};
    EXPECT_EQ(HTTP_Headers_AddAcceptCharset(g.list, "ISO-8859-1", 1000), 1u);
    EXPECT_EQ(HTTP_Headers_AddAcceptCharset(g.list, "US-ASCII", 1000), 1u);
    EXPECT_EQ(HTTP_Headers_AddAcceptCharset(g.list, "UTF-8", 800), 1u);
    EXPECT_EQ(HTTP_Headers_AddAcceptCharset(g.list, "ISO-10646-UCS-2", 600), 1u);
    EXPECT_EQ(HTTP_Headers_AddAccept(g.list, "text/html", 1000), 1u);
    EXPECT_EQ(HTTP_Headers_AddAccept(g.list, "image/png", 1000), 1u);
    EXPECT_EQ(HTTP_Headers_AddAcceptLanguage(g.list, "en", 500), 1u);
    EXPECT_EQ(Lines(g.list), (std::vector<std::string>{
                                 "Accept-Charset: ISO-8859-1, US-ASCII, UTF-8;q=0.800, ISO-10646-UCS-2;q=0.600",
                                 "Accept: text/html, image/png", "Accept-Language: en;q=0.500"}));
}

TEST(HeaderFields, AddFieldJoinsUserAgentWithABlankAndExtendsOnlyOwnedLines) {
    // Declared before the guard so that it outlives the list pointing at it. Its 10 bytes enter
    // the list unowned, so AddField leaves that line alone and adds a second X-Fixed line.
    char outside[] = "X-Fixed: a";
    ListGuard g{List({"user-agent: One/1"})};
    HTTP_Headers_Add(g.list, HTTP_Buffer_New(outside, 10, 0));
    // Names match without regard to case and the old spelling stays. User-Agent values are joined
    // with a blank, those of Via with ", ".
    EXPECT_EQ(HTTP_Headers_AddField(g.list, "User-Agent", "Two/2", nullptr), 1u);
    EXPECT_EQ(HTTP_Headers_AddField(g.list, "X-Fixed", "b", "p=1"), 1u);
    EXPECT_EQ(HTTP_Headers_AddField(g.list, "Via", "x", nullptr), 1u);
    EXPECT_EQ(HTTP_Headers_AddField(g.list, "via", "y", nullptr), 1u);
    EXPECT_EQ(Lines(g.list), (std::vector<std::string>{"user-agent: One/1 Two/2", "X-Fixed: a", "X-Fixed: b;p=1",
                                                       "Via: x, y"}));
    EXPECT_STREQ(outside, "X-Fixed: a");
    EXPECT_EQ(HTTP_Headers_SetUserAgent(g.list), 1u);
    const std::string agent = Lines(g.list).back();
    EXPECT_EQ(agent, "User-Agent: VeltoR740/2.0 Profile/MIDP-1.0 Configuration/CLDC-1.0");
    EXPECT_EQ(agent.size(), 65u);
}

TEST(HeaderFields, SettersReplaceTheFirstLineOfTheirName) {
    ListGuard g{List({"Content-Type: a/b", "Content-Length: 9", "Referer: x"})};
    EXPECT_EQ(HTTP_Headers_SetContentType(g.list, "text/html", "utf-8"), 1u);
    EXPECT_EQ(HTTP_Headers_SetContentLength(g.list, 42), 1u);
    EXPECT_EQ(HTTP_Headers_SetReferer(g.list, "http://a/"), 1u);
    // The order looks unchanged only because all three lines were set in turn: a setter removes
    // the old line and appends the new one. Setting Content-Type alone further down therefore puts
    // it last.
    EXPECT_EQ(Lines(g.list), (std::vector<std::string>{"Content-Type: text/html; charset=utf-8",
                                                       "Content-Length: 42", "Referer: http://a/"}));
    EXPECT_EQ(Take(HTTP_Headers_GetContentType(g.list)), "text/html");
    EXPECT_EQ(Take(HTTP_Headers_GetCharset(g.list)), "utf-8");
    EXPECT_EQ(HTTP_Headers_GetContentLength(g.list), 42);
    EXPECT_EQ(HTTP_Headers_SetContentType(g.list, "image/png", nullptr), 1u);
    EXPECT_EQ(Lines(g.list).back(), "Content-Type: image/png");
}

TEST(HeaderFields, TypedReaders) {
    const struct {
        const char* line;
        // Content-Length gives -1 for a missing or malformed number, Age gives HTTP_HEADER_ABSENT.
        // 2147483648 is one above the greatest signed 32-bit value and counts as malformed; "+7,
        // 9" yields its first item, 7.
        std::int32_t length, age;
        const char* type;
        const char* charset;
    } cases[] = {
        {"Content-Length: 12a", -1, HTTP_HEADER_ABSENT, "<null>", "<null>"},
        {"Content-Length:  42", 42, HTTP_HEADER_ABSENT, "<null>", "<null>"},
        {"Content-Length: 2147483648", -1, HTTP_HEADER_ABSENT, "<null>", "<null>"},
        {"Content-Length: +7, 9", 7, HTTP_HEADER_ABSENT, "<null>", "<null>"},
        {"Content-Length:", -1, HTTP_HEADER_ABSENT, "<null>", "<null>"},
        {"Age: 7 ", -1, HTTP_HEADER_ABSENT, "<null>", "<null>"},
        {"age: 7", -1, 7, "<null>", "<null>"},
        {"Content-Type: text/plain ; Charset=utf-8", -1, HTTP_HEADER_ABSENT, "text/plain ", "<null>"},
        {"Content-Type: a/b;charset=\"x\";q=1", -1, HTTP_HEADER_ABSENT, "a/b", "\"x\""},
        {"Content-Type: a/b, c/d;charset=y", -1, HTTP_HEADER_ABSENT, "a/b", "<null>"},
        {"Content-Type", -1, HTTP_HEADER_ABSENT, "<null>", "<null>"},
    };
    // All four readers run on a list of one line, so they must also pass over lines of other
    // names.
    for (const auto& c : cases) {
        ListGuard g{List({c.line})};
        EXPECT_EQ(HTTP_Headers_GetContentLength(g.list), c.length) << c.line;
        EXPECT_EQ(HTTP_Headers_GetAge(g.list), c.age) << c.line;
        EXPECT_EQ(Take(HTTP_Headers_GetContentType(g.list)), c.type) << c.line;
        EXPECT_EQ(Take(HTTP_Headers_GetCharset(g.list)), c.charset) << c.line;
    }

    ListGuard g{List({"Date: Sun, 02 Jan 2000 00:00:01 GMT", "Expires: 0", "ETag: \t \"v1, v2\"",
                      "Last-Modified: Thu, 01 Mar 2001 00:00:00 GMT; length=3", "Pragma: No-Cache, x"})};
    // Dates are seconds since the start of 2000, so one day and one second make 86401.
    // Last-Modified is the 366 days of 2000 plus 59 days, 425 times 86400, and its "; length=3" is
    // ignored. "Expires: 0" is no date and reads as absent.
    EXPECT_EQ(HTTP_Headers_GetDate(g.list), 86401);
    EXPECT_EQ(HTTP_Headers_GetExpires(g.list), HTTP_HEADER_ABSENT);
    EXPECT_EQ(HTTP_Headers_GetLastModified(g.list), 36720000);
    EXPECT_EQ(HTTP_Headers_GetDateField(g.list, "X-Missing"), HTTP_HEADER_ABSENT);
    // The comma inside the quotes does not split the tag, and the tab and blanks in front are
    // dropped.
    EXPECT_EQ(Take(HTTP_Headers_GetETag(g.list)), "\"v1, v2\"");
    EXPECT_EQ(HTTP_Headers_IsPragmaNoCache(g.list), 1);
    EXPECT_EQ(Take(HTTP_Headers_GetFieldValue(g.list, "pragma")), "No-Cache");
}

TEST(HeaderFields, CacheControlDirectives) {
    ListGuard g{List({"Cache-Control: no-cache, max-age=60, max-age=abc, foo, public=x, private=\"a,b\", "
                      "max-stale=99999999999, s-maxage=99999999999, MAX, =v, min-fresh=5x"})};
    EXPECT_EQ(HTTP_Headers_CountCacheDirectives(g.list), 11);
    // The row number is the directive's index, and the twelfth row asks behind the end. An unknown
    // name such as foo gives 0, yet later items can still be read. max-age=abc reads as 0 and
    // min-fresh=5x as 5; the oversized max-stale gives -1, which also marks a directive without a
    // number. The comma in the quoted private value does not split it.
    const struct {
        std::uint32_t result, code;
        std::int32_t integer;
        const char* text;
    } expected[] = {
        {1, HTTP_CACHE_NO_CACHE, -1, "<null>"},   {1, HTTP_CACHE_MAX_AGE, 60, "<null>"},
        {1, HTTP_CACHE_MAX_AGE, 0, "<null>"},     {0, HTTP_CACHE_NONE, -1, "<null>"},
        {1, HTTP_CACHE_PUBLIC, -1, "<null>"},     {1, HTTP_CACHE_PRIVATE, -1, "\"a,b\""},
        {1, HTTP_CACHE_MAX_STALE, -1, "<null>"},  {0, HTTP_CACHE_NONE, -1, "<null>"},
        {1, HTTP_CACHE_MAX_AGE, -1, "<null>"},    {1, HTTP_CACHE_NO_CACHE, -1, "v"},
        {1, HTTP_CACHE_MIN_FRESH, 5, "<null>"},   {0, HTTP_CACHE_NONE, -1, "<null>"},
    };
    for (std::uint16_t n = 0; n < std::size(expected); ++n) {
        // Preset, so that rows with result 0 also show that the outputs are written.
        std::uint32_t code = 99;
        std::int32_t integer = 99;
        char* text = nullptr;
        EXPECT_EQ(HTTP_Headers_GetCacheDirective(g.list, n, &code, &integer, &text), expected[n].result) << n;
        EXPECT_EQ(code, expected[n].code) << n;
        EXPECT_EQ(integer, expected[n].integer) << n;
        EXPECT_EQ(Take(text), expected[n].text) << n;
    }
    ListGuard none{List({})};
    EXPECT_EQ(HTTP_Headers_CountCacheDirectives(none.list), 0);
}

// -1 means no number and null no text, so 0 is a real value and gives "max-age=0". Text goes
// before the number: private gets "x", not 5. Code 13 is refused with 5 and adds nothing to the
// line.
TEST(HeaderFields, CacheControlBuilder) {
    ListGuard g{List({})};
    EXPECT_EQ(HTTP_Headers_AddCacheDirective(g.list, HTTP_CACHE_NO_CACHE, nullptr, -1), 1u);
    EXPECT_EQ(HTTP_Headers_AddCacheDirective(g.list, HTTP_CACHE_MAX_AGE, nullptr, 0), 1u);
    EXPECT_EQ(HTTP_Headers_AddCacheDirective(g.list, HTTP_CACHE_PRIVATE, "x", 5), 1u);
    EXPECT_EQ(HTTP_Headers_AddCacheDirective(g.list, 13, nullptr, -1), 5u);
    EXPECT_EQ(Lines(g.list), (std::vector<std::string>{"Cache-Control:no-cache,max-age=0,private=x"}));
}

// Splits a value into its items and checks that reading in turn, restarting, counting and fetching
// by index agree. The buffer only views the string, which must outlive the tokenizer.
std::vector<std::string> Items(const std::string& value, char separator) {
    HTTP_Buffer b{reinterpret_cast<std::uint8_t*>(const_cast<char*>(value.data())),
                  static_cast<std::uint32_t>(value.size()), 0};
    HTTP_ValueTokenizer* t = HTTP_ValueTokenizer_New(&b, static_cast<std::uint8_t>(separator));
    std::vector<std::string> items;
    while (char* s = HTTP_ValueTokenizer_NextString(t)) items.push_back(Take(s));
    // Reset starts over; the count agrees.
    HTTP_ValueTokenizer_Reset(t);
    char* first = HTTP_ValueTokenizer_NextString(t);
    EXPECT_EQ(first ? Take(first) : "", items.empty() ? "" : items[0]);
    EXPECT_EQ(HTTP_Header_CountValues(&b, static_cast<std::uint8_t>(separator)), items.size());
    for (std::size_t n = 0; n < items.size(); ++n) {
        EXPECT_EQ(Take(HTTP_Header_GetNthValue(&b, static_cast<std::uint16_t>(n), static_cast<std::uint8_t>(separator))),
                  items[n]);
    }
    HTTP_ValueTokenizer_Delete(t);
    return items;
}

// Empty items are skipped, blanks behind an item stay, and separators inside quotes do not split;
// an unclosed quote runs to the end. With ";" a date keeps its comma, and a zero separator leaves
// "a, b" whole.
TEST(HeaderFields, ValueTokenizer) {
    const struct {
        std::string value;
        char separator;
        std::vector<std::string> items;
    } cases[] = {
        {"a, b ,c", ',', {"a", "b ", "c"}},
        {"x=\"1,2\", y", ',', {"x=\"1,2\"", "y"}},
        {"x=\"a\\\",b\", y", ',', {"x=\"a\\\",b\"", "y"}},  // an escaped quote stays quoted
        {",,x", ',', {"x"}},
        {", ,x", ',', {" ", "x"}},
        {"a, ,d", ',', {"a", "d"}},
        {"", ',', {}},
        {"  ", ',', {}},
        {"a,", ',', {"a"}},
        {"\"open, quote", ',', {"\"open, quote"}},
        {"Sun, 06 Nov 2005; x", ';', {"Sun, 06 Nov 2005", "x"}},
        {"a, b", '\0', {"a, b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Items(c.value, c.separator), c.items) << c.value;
}

TEST(HeaderFields, SingleLines) {
    HTTP_Buffer* line = Line("Name:  value, more");
    EXPECT_EQ(Take(HTTP_Header_GetName(line)), "Name");
    EXPECT_EQ(Take(HTTP_Header_GetValue(line)), "value, more");
    HTTP_Buffer* value = HTTP_Header_GetValueBuffer(line);
    ASSERT_NE(value, nullptr);
    // This buffer keeps the blanks that GetValue drops. It is a view into the line's bytes, hence
    // owned is 0 and it is deleted before the line.
    EXPECT_EQ(Text(value), "  value, more");
    EXPECT_EQ(value->owned, 0);
    HTTP_Buffer_Delete(value);
    HTTP_Buffer_Delete(line);
    for (const char* bad : {"", "no colon"}) {
        HTTP_Buffer* l = Line(bad);
        EXPECT_EQ(HTTP_Header_GetName(l), nullptr) << bad;
        EXPECT_EQ(HTTP_Header_GetValue(l), nullptr) << bad;
        EXPECT_EQ(HTTP_Header_GetValueBuffer(l), nullptr) << bad;
        HTTP_Buffer_Delete(l);
    }
}

TEST(HeaderFields, SerialiseParseAndMerge) {
    ListGuard g{List({"A: 1", "B: 2"})};
    HTTP_Buffer* block = HTTP_Headers_Serialize(g.list);
    ASSERT_NE(block, nullptr);
    // Two lines of 6 bytes, 2 for the empty line and a closing zero byte make 15; Parse accepts
    // that zero.
    EXPECT_EQ(block->length, 15u);
    EXPECT_EQ(Text(block), std::string("A: 1\r\nB: 2\r\n\r\n\0", 15));
    ListGuard back{HTTP_Headers_Parse(block)};
    EXPECT_EQ(Lines(back.list), Lines(g.list));
    HTTP_Buffer_Delete(block);
    // The first text lacks the empty line at the end, the second has a CR that no LF follows.
    for (const char* bad : {"A: 1\r\n", "A: 1\rX\r\n\r\n"}) {
        std::string text = bad;
        HTTP_Buffer b{reinterpret_cast<std::uint8_t*>(text.data()), static_cast<std::uint32_t>(text.size()), 0};
        EXPECT_EQ(HTTP_Headers_Parse(&b), nullptr) << bad;
    }

    ListGuard a{List({"X: a", "Y: b"})};
    ListGuard b{List({"x: 1"})};
    // Lines of the second list replace those of the same name in the first, whatever their case,
    // and come after the lines that remain.
    ListGuard merged{HTTP_Headers_Merge(a.list, b.list)};
    EXPECT_EQ(Lines(merged.list), (std::vector<std::string>{"Y: b", "x: 1"}));
    ListGuard twice{List({"Y: 1", "y: 2", "Z: 3"})};
    // Within the second list the later of two equal names wins, so "y: 2" stays and "Y: 1" goes.
    ListGuard merged2{HTTP_Headers_Merge(a.list, twice.list)};
    EXPECT_EQ(Lines(merged2.list), (std::vector<std::string>{"X: a", "y: 2", "Z: 3"}));
    EXPECT_EQ(Lines(a.list), (std::vector<std::string>{"X: a", "Y: b"}));
    ListGuard nameless{List({"nameless"})};
    // A line without a colon has no name to match by, so the whole merge fails.
    EXPECT_EQ(HTTP_Headers_Merge(a.list, nameless.list), nullptr);
}

TEST(HeaderFields, FailingWritersAndMergesLeaveNothingBehind) {
    std::string problem;
    ListGuard a{List({"X: a", "Y: b", "Z: c"})};
    ListGuard b{List({"y: 1", "W: 2"})};
    // Null alone marks a failed run here: both lists are well formed, so unlike a cookie parse the
    // merge has no other reason to give null.
    EXPECT_GT(EveryBudget([&] { return HTTP_Headers_Merge(a.list, b.list); },
                          [](HTTP_List* l) { return l == nullptr; }, [](HTTP_List* l) { HTTP_Headers_Delete(l); },
                          &problem),
              0)
        << problem;
    EXPECT_GT(EveryBudget([&] { return HTTP_Headers_Serialize(a.list); },
                          [](HTTP_Buffer* s) { return s == nullptr; }, [](HTTP_Buffer* s) { HTTP_Buffer_Delete(s); },
                          &problem),
              0)
        << problem;

    // A failed extension keeps the old line.
    {
        // With no block available all four writers return 3. The inner scope ends the budget
        // before the list is read back, and it must still hold its first three lines.
        BlockBudget none(0);
        EXPECT_EQ(HTTP_Headers_AddField(a.list, "X", "more", "q=1"), 3u);
        EXPECT_EQ(HTTP_Headers_AddField(a.list, "New", "v", nullptr), 3u);
        EXPECT_EQ(HTTP_Headers_AddAccept(a.list, "v", 500), 3u);
        EXPECT_EQ(HTTP_Headers_AddCacheDirective(a.list, HTTP_CACHE_NO_STORE, nullptr, -1), 3u);
    }
    EXPECT_EQ(Lines(a.list), (std::vector<std::string>{"X: a", "Y: b", "Z: c"}));
}

}  // namespace

}  // namespace header_fields_test
