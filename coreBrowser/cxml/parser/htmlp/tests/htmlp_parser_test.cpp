// The HTML lexer and parser: the events of loosely written markup with the
// XHTML and WML element tables, the repairs, the constructs without element
// structure, line and column, and the limit of 20 open elements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cxml_test_support.h"
#include "rz_htmlp_parser.h"

namespace htmlp_parser_test {

namespace {

// Records the events as a list of short words.
struct Events {
    // One entry per event in the order the handlers ran. Parse joins them with spaces, so an
    // expected string checks the order of events as well as their content.
    std::vector<std::string> words;
    // The context is an untyped pointer, so the cast holds only while userContext points at an
    // Events object, as Parse arranges.
    static Events& Of(void* c) { return *static_cast<Events*>(c); }
    // A negative start stands for an absent interval and gives an empty string. The stop is
    // exclusive: start 3 and stop 5 ask for a length of 2.
    static std::string Text(RZ_HTMLP_Lexer* l, const RZ_HTMLP_Interval_t* i) {
        if (i->start < 0) return "";
        RZ_Uint32 n = static_cast<RZ_Uint32>(i->stop - i->start);
        RZ_Uint8* bytes = nullptr;
        // A failed read also gives an empty string, so a test sees '' rather than an error. The
        // call receives n by address, and its value afterwards is the byte count of the string.
        if (n == 0 || RZ_HTMLP_Lexer_GetBytes(l, static_cast<RZ_Uint32>(i->start), &n, &bytes) != RZ_STAT_SUCCESS)
            return "";
        return std::string(reinterpret_cast<const char*>(bytes), n);
    }
};

// The initializers are positional, so the lambdas must stay in the order of the table's members. A
// null entry adds no word to the list.
const RZ_HTMLP_EventTable kRecord = {
    nullptr,
    [](RZ_HTMLP_Lexer*, bool failed, void* c) {
        // Parse drops the parser's status, so this last word is how a test tells a failed parse
        // from a finished one.
        Events::Of(c).words.push_back(failed ? "FAILED" : "end");
        return failed ? RZ_STAT_FAILURE : RZ_STAT_SUCCESS;
    },
    [](RZ_Uint32 n, const char* name, void* c) {
        // The name comes with a length, so the string is built from that count and relies on no
        // terminator.
        Events::Of(c).words.push_back("<" + std::string(name, n) + ">");
        return RZ_STAT_SUCCESS;
    },
    [](RZ_Uint32 n, const char* name, bool empty, void* c) {
        // An element reported as empty loses its name here: "<br>" and "<br/>" both read "<br>
        // />", while "<p>" closed by the end of the input reads "<p> </p>".
        Events::Of(c).words.push_back(empty ? std::string("/>") : "</" + std::string(name, n) + ">");
        return RZ_STAT_SUCCESS;
    },
    [](RZ_HTMLP_Lexer* l, const RZ_HTMLP_Interval_t* i, void* c) {
        // The quotes keep outer spaces and the borders between content events visible: "a < b"
        // gives 'a ' and '< b', two events and not one.
        Events::Of(c).words.push_back("'" + Events::Text(l, i) + "'");
        return RZ_STAT_SUCCESS;
    },
    [](RZ_HTMLP_Lexer* l, const RZ_HTMLP_Interval_t* i, void* c) {
        Events::Of(c).words.push_back("cdata(" + Events::Text(l, i) + ")");
        return RZ_STAT_SUCCESS;
    },
    nullptr,
    [](RZ_HTMLP_Lexer* l, const RZ_HTMLP_Interval_t* name, bool noValue, const RZ_HTMLP_Interval_t* value, void* c) {
        // Without a value there is no "=" either, so "@a" means noValue was set, while a value
        // that is present but empty would read "@a=".
        Events::Of(c).words.push_back("@" + Events::Text(l, name) + (noValue ? "" : "=" + Events::Text(l, value)));
        return RZ_STAT_SUCCESS;
    },
    [](RZ_Uint32 count, void* c) {
        // The count follows the attributes it counts. The expected strings have no "#0": a start
        // tag without attributes brings no such event.
        Events::Of(c).words.push_back("#" + std::to_string(count));
        return RZ_STAT_SUCCESS;
    },
    [](RZ_HTMLP_Lexer* l, const RZ_HTMLP_Interval_t* target, const RZ_HTMLP_Interval_t* data, void* c) {
        Events::Of(c).words.push_back("pi(" + Events::Text(l, target) + "|" + Events::Text(l, data) + ")");
        return RZ_STAT_SUCCESS;
    },
    nullptr,
};

// Returns the events of one parse as a single line. Empty text gives "<no lexer>", because the
// lexer refuses a length of zero.
std::string Parse(const std::string& text, bool wml = false) {
    // The lexer takes a pointer to writable bytes, so it works on a copy that lives until the
    // parse is over.
    std::string copy = text;
    Events events;
    RZ_HTMLP_EventTable table = kRecord;
    // kRecord is shared and const. Each parse sets its own context in a local copy, so no events
    // carry over from one case to the next.
    table.userContext = &events;
    RZ_HTMLP_Lexer lexer;
    if (RZ_HTMLP_Lexer_Initialize(&lexer, static_cast<RZ_Uint32>(copy.size()), reinterpret_cast<RZ_Uint8*>(copy.data()),
                                  wml ? RZ_HTMLP_WML_ELEMENT_COUNT : RZ_HTMLP_XHTML_ELEMENT_COUNT,
                                  wml ? RZ_HTMLP_WmlElements : RZ_HTMLP_XhtmlElements) != RZ_STAT_SUCCESS)
        return "<no lexer>";
    // Initialize takes no encoding, so it has to be set before the parse decodes the first
    // character.
    lexer.encoding = RZ_CHARSET_UTF_8;
    RZ_HTMLP_Parse(&lexer, &table);
    std::string out;
    for (const std::string& w : events.words) out += (out.empty() ? "" : " ") + w;
    return out;
}

using HtmlParser = cxt::MarkupTest;

// A start tag may close open elements first: in "<ul><li>a<li>b</ul>" the second li ends the
// first, and the end tag of ul ends the second li before ul itself. Tags of names outside the
// table, such as foo, vanish but their text stays. Inside script and plaintext, markup is reported
// as text.
TEST_F(HtmlParser, RepairsOfTheXhtmlTable) {
    struct Case {
        const char* html;
        const char* events;
    } cases[] = {
        {"<p>a<p>b", "<p> 'a' </p> <p> 'b' </p> end"},
        {"<ul><li>a<li>b</ul>", "<ul> <li> 'a' </li> <li> 'b' </li> </ul> end"},
        {"<table><tr><td>a<td>b</table>", "<table> <tr> <td> 'a' </td> <td> 'b' </td> </tr> </table> end"},
        {"<p>a<div>b", "<p> 'a' <div> 'b' </div> </p> end"},
        {"<head><title>t</title><p>x", "<head> <title> 't' </title> </head> <p> 'x' </p> end"},
        {"<script>if (a<b) x</script>", "<script> 'if (a' '<b) x' </script> end"},
        {"<script><p></b></script>", "<script> '<p>' '</b>' </script> end"},
        {"<br>", "<br> /> end"},
        {"<br/>", "<br> /> end"},
        {"<br></br>", "<br> /> end"},
        {"<blink>x</blink>", "<blink> 'x' </blink> end"},
        {"<foo>x</foo>", "'x' end"},
        {"<P CLASS=x>", "<p> @CLASS=x #1 </p> end"},
        {"<p class=", "'<p class=' end"},
        {"<select><optgroup><option>a<option>b<optgroup>c</select>",
         "<select> <optgroup> <option> 'a' </option> <option> 'b' </option> </optgroup> <optgroup> 'c' </optgroup> "
         "</select> end"},
        {"<dl><dt>a<dd>b<dt>c</dl>", "<dl> <dt> 'a' </dt> <dd> 'b' </dd> <dt> 'c' </dt> </dl> end"},
        {"<ul><li><ul><li>a</ul><li>b</ul>",
         "<ul> <li> <ul> <li> 'a' </li> </ul> </li> <li> 'b' </li> </ul> end"},  // the inner list is a boundary
        {"<p>a</div>b</p>", "<p> 'a' 'b' </p> end"},  // an end tag with nothing open
        {"<plaintext><p>a</p>", "<plaintext> '<p>a</p>' </plaintext> end"},
        {"<div/>x", "<div> /> 'x' end"},
        {"</p x=\"1\">a", "'a' end"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.html), c.events) << c.html;
}

// Quoted values lose their outer spaces and keep inner ones: " z " becomes z, 'x y' stays whole.
// An unquoted value may hold slashes, but the one right before ">" closes the tag, so src=a/b/
// gives a/b. If the attribute list does not end properly, the "<" starts text instead of an
// element.
TEST_F(HtmlParser, AttributeForms) {
    struct Case {
        const char* html;
        const char* events;
    } cases[] = {
        {"<p a=1 b='x y' c=\" z \" d>", "<p> @a=1 @b=x y @c=z @d #4 </p> end"},
        {"<p a = b>", "<p> @a=b #1 </p> end"},
        {"<p a=>", "<p> @a #1 </p> end"},  // "=" then ">": like no value
        {"<img src=a/b/>", "<img> @src=a/b #1 /> end"},
        {"<p a=\"x>y\">", "<p> @a=x>y #1 </p> end"},
        {"<p a=\"x>", "'<p a=\"x>' end"},  // the quote never closes
        {"<p !>t", "'<p !>t' end"},
        {"<p a/>", "<p> @a #1 /> end"},
        {"<p a / >", "<p> @a #1 /> end"},
        // Lists that do not end properly: the start tags inside them are no
        // tags either, unless they stand where the outer list does not.
        {"<a b=<a b=<a b=x !>t", "'<a b=' '<a b=' '<a b=x !>t' end"},
        {"<p b='<a c=x>' !>", "'<p b='' <a> @c=x #1 '' !>' </a> end"},
        {"<p b=\"x\" <a c=y>", "'<p b=\"x\" ' <a> @c=y #1 </a> end"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.html), c.events) << c.html;
}

// A comment leaves no event yet still splits the text around it, hence 'a' 'b' and not 'ab'. A
// construct that is never closed falls back to text. Text of nothing but spaces brings no event,
// and a line end is dropped after a start tag but kept after an end tag.
TEST_F(HtmlParser, ConstructsWithoutElements) {
    struct Case {
        const char* html;
        const char* events;
    } cases[] = {
        {"a<!-- c -->b", "'a' 'b' end"},
        {"a<!-- c > d", "'a' ' d' end"},         // no "-->": the comment ends after ">"
        {"a<!-- c", "'a' '<!-- c' end"},         // neither: text
        {"<!DOCTYPE html>x", "'x' end"},
        {"<!doctype html>x", "'<!doctype html>x' end"},  // the case matters
        {"<!DOCTYPE a \"b>c\">x", "'x' end"},     // a quoted ">" does not end it
        {"<!DOCTYPE a <p>", "'<!DOCTYPE a ' <p> </p> end"},
        {"<?xml version=\"1.0\"?>x", "pi(xml|version=\"1.0\") 'x' end"},
        {"<?xml x", "'<?xml x' end"},
        {"<? x?>y", "'<? x?>y' end"},             // no target name
        {"<![CDATA[a<b>]]>c", "cdata(a<b>) 'c' end"},
        {"<![CDATA[a", "'<![CDATA[a' end"},
        {"a < b", "'a ' '< b' end"},             // a "<" that begins nothing splits the text
        {"<p>\r\nx</p>\r\ny", "<p> 'x' </p> '\r\ny' end"},  // the line end after a start tag goes
        {"<p>\r\n</p>", "<p> </p> end"},
        {"<p>\nx", "<p> 'x' </p> end"},
        {"   ", "end"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.html), c.events) << c.html;
}

TEST_F(HtmlParser, WmlTable) {
    EXPECT_EQ(Parse("<wml><card id=c><p>a<br>b</p><do type=accept><go href=x/></do></card></wml>", true),
              "<wml> <card> @id=c #1 <p> 'a' <br> /> 'b' </p> <do> @type=accept #1 <go> @href=x #1 /> </do> </card> "
              "</wml> end");
    // No closes lists: a second p is nested.
    EXPECT_EQ(Parse("<p>a<p>b", true), "<p> 'a' <p> 'b' </p> </p> end");
    // The XHTML table knows div and the WML table does not, so the same markup loses its tags here
    // and keeps its text.
    EXPECT_EQ(Parse("<div>x</div>", true), "'x' end");
}

TEST_F(HtmlParser, TwentyOpenElementsAtMost) {
    std::string twenty, more;
    // A div does not close an open div, so every tag adds one level and none is released before
    // the input ends.
    for (int i = 0; i < 20; ++i) twenty += "<div>";
    more = twenty + "<div>";
    const std::string ok = Parse(twenty);
    // The end tags make the full string long, so the last word alone is compared: three characters
    // for "end", six for "FAILED" below.
    EXPECT_EQ(ok.substr(ok.size() - 3), "end");
    const std::string failed = Parse(more);
    EXPECT_EQ(failed.substr(failed.size() - 6), "FAILED");
}

TEST_F(HtmlParser, LinesAndColumns) {
    struct Case {
        const char* text;
        RZ_Uint32 line;
        RZ_Uint32 column;
    } cases[] = {
        {"ab\ncd", 2, 3},
        {"ab\r\ncd", 2, 3},
        {"a\rb\rcd", 3, 3},           // carriage returns only
        {"a\r\r\r\r\nb", 5, 3},       // more than three per line feed
        {"a\r\r\nb\r\nc", 3, 2},      // by line feeds
        {"abc", 1, 4},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        RZ_HTMLP_Lexer lexer;
        ASSERT_EQ(RZ_HTMLP_Lexer_Initialize(&lexer, static_cast<RZ_Uint32>(text.size()),
                                            reinterpret_cast<RZ_Uint8*>(text.data()), 0, nullptr),
                  RZ_STAT_SUCCESS);
        // With one byte per character, the byte size passed to Advance below is also the number of
        // characters.
        lexer.encoding = RZ_CHARSET_US_ASCII;
        ASSERT_EQ(RZ_HTMLP_Lexer_Advance(&lexer, static_cast<RZ_Uint32>(text.size())), RZ_STAT_SUCCESS);
        EXPECT_TRUE(lexer.end);
        RZ_Uint32 line = 0, column = 0;
        RZ_HTMLP_Lexer_GetLineColumn(&lexer, &line, &column);
        EXPECT_EQ(line, c.line) << c.text;
        EXPECT_EQ(column, c.column) << c.text;
    }
}

TEST_F(HtmlParser, LexerPositionsAndCharacters) {
    // Four bytes but three characters, so that byte and character positions differ after the
    // second one.
    std::string text = "a\xC3\xA9<";
    RZ_HTMLP_Lexer lexer;
    EXPECT_EQ(RZ_HTMLP_Lexer_Initialize(&lexer, 0, reinterpret_cast<RZ_Uint8*>(text.data()), 0, nullptr),
              RZ_STAT_FAILURE);
    ASSERT_EQ(RZ_HTMLP_Lexer_Initialize(&lexer, 4, reinterpret_cast<RZ_Uint8*>(text.data()), 0, nullptr),
              RZ_STAT_SUCCESS);
    lexer.encoding = RZ_CHARSET_UTF_8;
    RZ_Ucs2 c = 0;
    bool atEnd = false;
    // The offset counts characters from the current one, which is 0. Bytes C3 A9 decode to (3 <<
    // 6) + 0x29 = 0xE9.
    ASSERT_EQ(RZ_HTMLP_Lexer_Peek(&lexer, 1, &c, &atEnd), RZ_STAT_SUCCESS);
    EXPECT_EQ(c, 0xE9);
    // Offset 3 is just past the last character: that is a success with atEnd set, not a failure.
    ASSERT_EQ(RZ_HTMLP_Lexer_Peek(&lexer, 3, &c, &atEnd), RZ_STAT_SUCCESS);
    EXPECT_TRUE(atEnd);
    RZ_HTMLP_Position_t start;
    // Peeking has not moved the lexer, so this saves the very beginning, which the return to byte
    // 0 further down relies on.
    RZ_HTMLP_Lexer_GetPosition(&lexer, &start);
    // Two characters are one byte for "a" and two for the next, hence byte index 3 with character
    // index 2.
    ASSERT_EQ(RZ_HTMLP_Lexer_Advance(&lexer, 2), RZ_STAT_SUCCESS);
    EXPECT_EQ(lexer.byteIndex, 3u);
    EXPECT_EQ(lexer.charIndex, 2u);
    bool flag = false;
    EXPECT_EQ(RZ_HTMLP_Lexer_IsChar(&lexer, '<', &flag), RZ_STAT_SUCCESS);
    EXPECT_TRUE(flag);
    // One character is left and five are asked for: the lexer stops at the end and still reports
    // success.
    ASSERT_EQ(RZ_HTMLP_Lexer_Advance(&lexer, 5), RZ_STAT_SUCCESS);
    EXPECT_TRUE(lexer.end);
    EXPECT_EQ(RZ_HTMLP_Lexer_Advance(&lexer, 1), RZ_STAT_SUCCESS) << "nothing happens at the end";
    EXPECT_EQ(RZ_HTMLP_Lexer_SetPosition(&lexer, &start), RZ_STAT_SUCCESS);
    EXPECT_EQ(lexer.byteIndex, 0u);
    RZ_HTMLP_Position_t bad = start;
    // Index 5 lies beyond the four bytes of the buffer, so the position is refused.
    bad.byteIndex = 5;
    EXPECT_EQ(RZ_HTMLP_Lexer_SetPosition(&lexer, &bad), RZ_STAT_FAILURE);
    bad.byteIndex = 2;
    // Index 2 is inside the buffer, which contradicts a position marked as the end.
    bad.end = 1;
    EXPECT_EQ(RZ_HTMLP_Lexer_SetPosition(&lexer, &bad), RZ_STAT_FAILURE);

    // A character cut by the end of the buffer, and one that does not decode.
    std::string cut = "a\xE2\x82";
    ASSERT_EQ(RZ_HTMLP_Lexer_Initialize(&lexer, 3, reinterpret_cast<RZ_Uint8*>(cut.data()), 0, nullptr),
              RZ_STAT_SUCCESS);
    lexer.encoding = RZ_CHARSET_UTF_8;
    // 0xE2 announces three bytes and two are there. This is a failure, unlike the peek past the
    // last whole character above.
    EXPECT_EQ(RZ_HTMLP_Lexer_Peek(&lexer, 1, &c, &atEnd), RZ_STAT_FAILURE);
    // The byte FF never occurs in UTF-8. The text before it is not reported either: "FAILED" is
    // the sole word.
    EXPECT_EQ(Parse("ab\xFF"), "FAILED");
}

}  // namespace

}  // namespace htmlp_parser_test
