// The style-sheet reader: token kinds and their texts, names, numbers with
// units, strings, "url(" arguments and escapes, the skips over white space,
// comments, tokens and nested blocks, and the character set of a sheet.
#include <gtest/gtest.h>

#include "css_test_support.h"
#include "rz_css_reader.h"

namespace {

using ct::Reader;

class CssReader : public ct::CssTest {};

TEST_F(CssReader, TokenKindsTextsAndWhatTheyConsume) {
    struct Case {
        const char* input;
        RZ_Uint8 kind;
        const char* text;  // decoded
        RZ_Uint32 position;
    };
    const Case cases[] = {
        {"", 255, "", 0},
        {" x", 1, " ", 1},
        {"{", 10, "{", 1},
        {"}", 11, "}", 1},
        {"/x", 0, "/", 1},
        {"+1", 0, "", 0},            // starts no token: not consumed
        {"7px", 43, "", 0},          // a digit announces a number, not consumed
        {".5", 6, ".", 1},           // only a digit announces a number
        {"-x", 8, "", 0},
        {"-->", 26, "-->", 3},
        {"<!--a", 25, "<!--", 4},
        {"<", 255, "", 0},           // a lone "<" stops the sheet there
        {"<a", 255, "", 0},
        {"@import x", 16, "@import", 7},
        {"@CHARSET x", 15, "@CHARSET", 8},
        {"@mediascreen", 17, "@media", 6},  // a prefix match
        {"@page x", 2, "@page", 5},
        {"@1", 255, "", 1},
        {"! /**/ important;", 23, "! /**/ important", 16},
        {"!IMPORTANT", 23, "!IMPORTANT", 10},
        {"!imp", 255, "", 1},
        {"rgb(1", 40, "rgb(", 4},
        {"RGB(1", 40, "RGB(", 4},
        {"red", 44, "", 0},
        {"url( x )", 39, "x ", 8},
        {"url('a b' )", 39, "a b", 11},
        {"url(x", 44, "", 0},
        {"'it''s'", 41, "it", 4},
        {"\"a\\\"b\"", 41, "a\"b", 6},
        {"'open", 255, "", 5},
        {"\\7B", 10, "{", 3},        // an escape stands for its character
        {"|", 24, "|", 1},
        {"\xE9", 0, "", 0},
    };
    for (const Case& c : cases) {
        Reader r(c.input);
        RZ_CSS_Token_t token{};
        const RZ_Uint8 kind = RZ_CSS_Reader_GetNextToken(&r.reader, &token);
        EXPECT_EQ(kind, c.kind) << c.input;
        if (kind != 255) EXPECT_EQ(r.Token(token), c.text) << c.input;
        EXPECT_EQ(r.reader.position, c.position) << c.input;
    }
    Reader nul(ct::Bytes{0, 'x'}, 4);
    RZ_CSS_Token_t token{};
    EXPECT_EQ(RZ_CSS_Reader_GetNextToken(&nul.reader, &token), RZ_CSS_TOKEN_NUL);
    EXPECT_EQ(nul.reader.position, 1u);
}

TEST_F(CssReader, NamesNumbersAndEscapes) {
    // A name, a comment and a name read as two names; the comment ends at
    // its first asterisk-slash pair even after a second asterisk.
    {
        Reader r("ab/* x **/cd;");
        RZ_CSS_Token_t a{}, b{};
        ASSERT_TRUE(RZ_CSS_Reader_ReadIdentifier(&r.reader, &a));
        RZ_CSS_Reader_SkipWhiteSpace(&r.reader);
        ASSERT_TRUE(RZ_CSS_Reader_ReadIdentifier(&r.reader, &b));
        EXPECT_EQ(r.Token(a), "ab");
        EXPECT_EQ(r.Token(b), "cd");
    }
    // "\41 B" gives AB: the escape yields A and swallows the blank.
    {
        Reader r("\\41 B;");
        RZ_CSS_Token_t id{};
        ASSERT_TRUE(RZ_CSS_Reader_ReadIdentifier(&r.reader, &id));
        EXPECT_EQ(r.Token(id), "AB");
        EXPECT_EQ(id.charCount, 2u);
        EXPECT_EQ(id.length, 5u);
    }
    struct NumberCase {
        const char* input;
        RZ_Uint8 kind;
        const char* text;
        const char* rest;
    };
    const NumberCase numbers[] = {
        {"10pxx", 31, "10", "x"},  {"1.5em;", 29, "1.5", ";"}, {"50%;", 36, "50", ";"}, {"2pc;", 37, "2", ";"},
        {"-3;", 38, "-3", ";"},    {"+.5in;", 32, "+.5", ";"}, {"3.;", 255, "", "3.;"}, {"12", 255, "", "12"},
        {"x1;", 255, "", "x1;"},   {"1e3;", 38, "1", "e3;"},   {"7pt;", 35, "7", ";"}, {"4mm;", 34, "4", ";"},
    };
    for (const NumberCase& c : numbers) {
        Reader r(c.input);
        RZ_CSS_Token_t token{};
        EXPECT_EQ(RZ_CSS_Reader_ReadNumber(&r.reader, &token), c.kind) << c.input;
        if (c.kind != 255) EXPECT_EQ(r.Token(token), c.text) << c.input;
        EXPECT_EQ(std::string(c.input).substr(r.reader.position), c.rest) << c.input;
    }
    // A number at the very end fails; a NUL after it (a style attribute with
    // its terminator) makes it succeed.
    {
        Reader r(ct::Bytes{'1', '2', 0}, 4);
        RZ_CSS_Token_t token{};
        EXPECT_EQ(RZ_CSS_Reader_ReadNumber(&r.reader, &token), 38);
    }
    // Escapes: up to six hexadecimal digits in 16 bits, one blank after them
    // consumed; a line feed is a continuation.
    struct EscapeCase {
        const char* input;
        RZ_Uint32 consumed;
        RZ_Ucs2 ch;
    };
    const EscapeCase escapes[] = {{"41 B", 3, 'A'}, {"41B", 3, 0x41B}, {"1234567", 6, 0x3456}, {"\nx", 1, 0},
                                  {"zq", 1, 'z'},   {"", 0, 0}};
    for (const EscapeCase& c : escapes) {
        Reader r(c.input);
        RZ_Ucs2 ch = 0xFFFF;
        EXPECT_EQ(RZ_CSS_Reader_ReadEscape(&r.reader, &ch), c.consumed) << c.input;
        EXPECT_EQ(ch, c.ch) << c.input;
    }
}

TEST_F(CssReader, SkipsOverWhiteSpaceTokensAndBlocks) {
    {
        Reader r(" \t/* a */ /x");
        RZ_CSS_Reader_SkipWhiteSpace(&r.reader);
        EXPECT_EQ(r.reader.position, 10u);  // a slash without asterisk is given back
        Reader open("  /* never closed");
        RZ_CSS_Reader_SkipWhiteSpace(&open.reader);
        EXPECT_EQ(open.reader.position, open.reader.length);
    }
    {
        Reader r("a 'b;' ; c");
        RZ_Uint32 at = 0;
        EXPECT_EQ(RZ_CSS_Reader_SkipToToken(&r.reader, RZ_CSS_TOKEN_SEMICOLON, &at), RZ_STAT_SUCCESS);
        EXPECT_EQ(at, 8u);  // the quoted semicolon is inside a string
        Reader none("a b");
        EXPECT_EQ(RZ_CSS_Reader_SkipToToken(&none.reader, RZ_CSS_TOKEN_SEMICOLON, &at), RZ_STAT_EOF);
        Reader slash("a /");
        EXPECT_EQ(RZ_CSS_Reader_SkipToToken(&slash.reader, RZ_CSS_TOKEN_SEMICOLON, &at), RZ_STAT_FAILURE);
        Reader broken("a < ;");
        EXPECT_EQ(RZ_CSS_Reader_SkipToToken(&broken.reader, RZ_CSS_TOKEN_SEMICOLON, &at), RZ_STAT_EOF);
    }
    // Nested blocks: twenty levels, the at-rule's own brace included, stop
    // the skip; nineteen are skipped whole.
    auto nested = [](int levels) {
        std::string s = "@x ";
        for (int i = 0; i < levels; ++i) s += i % 3 == 0 ? "{" : i % 3 == 1 ? "(" : "[";
        for (int i = levels - 1; i >= 0; --i) s += i % 3 == 0 ? "}" : i % 3 == 1 ? ")" : "]";
        return s + " p";
    };
    {
        Reader r(nested(19));
        EXPECT_EQ(RZ_CSS_Reader_SkipAtRule(&r.reader, 2), RZ_STAT_SUCCESS);
        EXPECT_EQ(r.reader.position, r.reader.length - 2);
        Reader deep(nested(20));
        EXPECT_EQ(RZ_CSS_Reader_SkipAtRule(&deep.reader, 2), RZ_STAT_EOF);
    }
    {
        Reader r("@x a; b");
        EXPECT_EQ(RZ_CSS_Reader_SkipAtRule(&r.reader, 2), RZ_STAT_SUCCESS);
        EXPECT_EQ(r.reader.position, 5u);
        Reader string("@x { '}' } b");
        EXPECT_EQ(RZ_CSS_Reader_SkipAtRule(&string.reader, 2), RZ_STAT_SUCCESS);
        EXPECT_EQ(string.reader.position, 10u);
        Reader unterminated("@x { 'a }");
        EXPECT_EQ(RZ_CSS_Reader_SkipAtRule(&unterminated.reader, 2), RZ_STAT_FAILURE);
    }
}

TEST_F(CssReader, MediaAndCharsetNames) {
    struct Case {
        const char* name;
        bool supported;
    };
    for (const Case& c : {Case{"screen", true}, Case{"HANDHELD", true}, Case{"allx", true}, Case{"print", false},
                          Case{"scree", false}}) {
        Reader r(c.name);
        RZ_CSS_Token_t token{};
        RZ_CSS_Token_Init(&token, r.bytes.data(), static_cast<RZ_Uint32>(r.bytes.size()), 0);
        EXPECT_EQ(RZ_CSS_Reader_IsSupportedMedium(&r.reader, &token), c.supported) << c.name;
    }
    struct Charset {
        const char* name;
        RZ_Uint32 mib;
    };
    for (const Charset& c : {Charset{"utf-8", 106}, Charset{"ISO-8859-15", 4}, Charset{"iso-10646-ucs-2", 1000},
                             Charset{"US-ASCII", 3}, Charset{"koi8-r", 0}, Charset{"UTF-", 0}}) {
        ct::Bytes bytes = ct::Ascii(c.name);
        RZ_CSS_Token_t token{};
        RZ_CSS_Token_Init(&token, bytes.data(), static_cast<RZ_Uint32>(bytes.size()), 0);
        EXPECT_EQ(RZ_CSS_Reader_GetEncodingFromName(&token, 4), c.mib) << c.name;
    }
}

TEST_F(CssReader, TheCharsetOfASheet) {
    struct Case {
        ct::Bytes bytes;
        RZ_Uint32 encoding;
        bool rule;
        RZ_Uint32 after;  // encoding afterwards
        RZ_Uint32 position;
    };
    const Case cases[] = {
        {ct::Ascii("@charset \"UTF-8\"; p{}"), 4, true, 106, 17},
        {ct::Ascii("@charset \"koi8-r\"; p{}"), 4, true, 4, 18},
        {ct::Ascii("@charset \"ISO-8859-15\";"), 3, true, 4, 23},
        {ct::Ascii("@charset \"UTF-8\" p{}"), 4, false, 106, 17},
        {ct::Ascii("@charset\"UTF-8\";"), 4, false, 4, 9},
        {ct::Ascii(" @charset \"UTF-8\";"), 4, false, 4, 0},
        {ct::Bytes{0xEF, 0xBB, 0xBF, 'p'}, 106, false, 106, 3},
        {ct::Encode("\xEF\xBB\xBF@charset 'US-ASCII';", 106), 106, true, 3, 23},
        // The rest is read as UTF-8 once the rule names it: the semicolon's
        // low byte ends the rule.
        {ct::Encode("\xEF\xBB\xBF@charset 'utf-8';", 1000, false, true), 1000, true, 106, 35},
    };
    for (const Case& c : cases) {
        Reader r(c.bytes, c.encoding);
        EXPECT_EQ(RZ_CSS_Reader_GetCharset(&r.reader), c.rule) << r.Token({r.bytes.data(), 8, 0});
        EXPECT_EQ(r.reader.encoding, c.after);
        EXPECT_EQ(r.reader.position, c.position);
    }
    // A big-endian UCS-2 sheet is turned into the machine's order once; an
    // odd length keeps its bytes and its encoding.
    {
        Reader r(ct::Encode("p{}", 1000, false, true), 1000);
        RZ_CSS_Reader_GetCharset(&r.reader);
        EXPECT_EQ(r.bytes, ct::Encode("p{}", 1000));
        ct::Bytes odd = ct::Encode("p{}", 1000, false, true);
        odd.push_back('x');
        Reader o(odd, 1000);
        EXPECT_FALSE(RZ_CSS_Reader_GetCharset(&o.reader));
        EXPECT_EQ(o.bytes, odd);
        EXPECT_EQ(o.reader.encoding, 1000u);
    }
}

TEST_F(CssReader, TokenStrings) {
    // Escapes decoded, continuations dropped, the count from the bytes when
    // the token has none; an empty token is an empty string.
    Reader r("a\\42\\\nc");
    RZ_CSS_Token_t token{};
    RZ_CSS_Token_Init(&token, r.bytes.data(), static_cast<RZ_Uint32>(r.bytes.size()), 0);
    EXPECT_EQ(r.Token(token), "aBc");
    RZ_CSS_Token_Init(&token, nullptr, 0, 0);
    EXPECT_EQ(r.Token(token), "");
    // UTF-8 that does not decode gives nothing.
    ct::Bytes bad{'a', 0xC3};
    RZ_CSS_Token_Init(&token, bad.data(), 2, 0);
    EXPECT_EQ(ct::TokenText(token, 106), "<null>");
}

}  // namespace
