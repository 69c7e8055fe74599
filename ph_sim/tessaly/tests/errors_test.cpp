// Every result code a source can produce, with its line, column and name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tessaly.h"
#include "unit_reader.h"

using namespace tessaly_test;

namespace {

// One row of the table: a source text and the whole outcome expected from compiling it. The table
// fills rows by position, so the order of the members here must match the order of the values
// there.
struct ErrorCase {
    std::string what;
    std::string src;
    int rc;
    int line;
    // Often the position of the token after the named one, because the parser has already read
    // ahead. In "  return y;" the y is the tenth character and the semicolon the eleventh, so the
    // expected column is 12.
    int column;
    // Not always the offending text: a break outside a loop expects "f", the function's name. Long
    // names arrive cut, so a call to a name of 40 letters expects only 32 of them.
    std::string name;
};

// Used to push a source past a size limit. The length of the repeated text enters the expected
// column: " a = b;" has 7 characters, hence the factor 7 in the first row, after the 25 characters
// of the function's head.
std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Numbers start at 0, so names("p", 3) gives "p0, p1, p2" and the 256th name is p255, the one the
// limit cases expect. The digits and separators add up to the expected columns: 256 names take 914
// characters and 255 separators 510, so changing the format moves those columns.
std::string names(const char* prefix, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? ", " : "") + std::string(prefix) + std::to_string(i);
    return out;
}

// Columns count as the lexer counts them: a token's column is the number of
// characters read on its line (a tab counts two) plus one.
std::vector<ErrorCase> cases() {
    // Twenty characters with the trailing space, so text appended on the same line starts at the
    // 21st. In "{ var switch; }" the s is then the 27th character and the expected column is 28.
    // Changing this text shifts the columns of the one-line cases built on it.
    const std::string f = "extern function f() ";
    return {
        // Each statement takes two bytes: the compilation stops at the 16379th,
        // where the unit passes 32766 bytes, not at the end of the source.
        {"code of one function above 32766 bytes", "extern function f(a, b) {" + repeated(" a = b;", 20000) + " }",
         WMLS_ERR_MEMORY, 1, 25 + 16379 * 7 + 3, "a"},
        {"256 functions", "extern function f() {}" + [] {
             std::string s;
             // With f these make 256 functions, g0 to g254 being the last 255, so the error is
             // expected at g254 and not earlier.
             for (int i = 0; i < 255; ++i) s += " function g" + std::to_string(i) + "() {}";
             return s;
         }(),
         WMLS_ERR_MEMORY, 1, 4754, "g254"},
        {"parameter twice", "extern function f(a, a) {}", WMLS_ERR_DUPLICATE_VAR, 1, 24, "a"},
        {"variable twice", f + "{\n  var x;\n  var x;\n}", WMLS_ERR_DUPLICATE_VAR, 3, 9, "x"},
        {"undeclared variable", f + "{\n  return y;\n}", WMLS_ERR_UNDECLARED_VAR, 2, 12, "y"},
        {"undeclared assignment target", f + "{\n  x = 1;\n}", WMLS_ERR_UNDECLARED_VAR, 2, 8, "1"},
        {"reserved word", f + "{ var switch; }", WMLS_ERR_RESERVED, 1, 28, "switch"},
        {"variable named true", f + "{ var true; }", WMLS_ERR_RESERVED, 1, 32, "true"},
        {"assignment to false", f + "{ false = 1; }", WMLS_ERR_RESERVED, 1, 32, "1"},
        {"increment of invalid", f + "{ invalid++; }", WMLS_ERR_RESERVED, 1, 33, "invalid"},
        {"external function named true", "use url l \"u\"; " + f + "{ l#true(); }", WMLS_ERR_RESERVED, 1, 45, "true"},
        {"break outside a loop", f + "{\n  break;\n}", WMLS_ERR_BREAK, 2, 2, "f"},
        {"continue outside a loop", f + "{ continue; }", WMLS_ERR_CONTINUE, 1, 34, "f"},
        {"decimal out of range", f + "{ return 2147483648; }", WMLS_ERR_NUMBER, 1, 41, "2147483648"},
        {"octal with digit 9", f + "{ return 089; }", WMLS_ERR_NUMBER, 1, 34, "089"},
        {"exponent without digits", f + "{ return 1e; }", WMLS_ERR_NUMBER, 1, 31, "f"},
        {"float too small", f + "{ return 1e-40; }", WMLS_ERR_NUMBER, 1, 36, "1e-40"},
        {"hex prefix alone", f + "{ return 0x; }", WMLS_ERR_HEX_PREFIX, 1, 31, "f"},
        {"unterminated string", f + "{ return \"abc; }", WMLS_ERR_STRING, 1, 31, "f"},
        {"string across a line", f + "{ return 'ab\ncd'; }", WMLS_ERR_STRING, 1, 31, "f"},
        {"character that starts no token", f + "{\n\t@ }", WMLS_ERR_CHARACTER, 2, 4, "f"},
        {"bad escape", f + "{ return \"\\400\"; }", WMLS_ERR_ESCAPE, 1, 31, "f"},
        {"escape with digit 8", f + "{ return \"\\8\"; }", WMLS_ERR_ESCAPE, 1, 31, "f"},
        {"unknown library function", f + "{ Lang.foo(); }", WMLS_ERR_LIBRARY, 1, 32, "foo"},
        {"unknown library", f + "{ Foo.bar(); }", WMLS_ERR_LIBRARY, 1, 31, "bar"},
        {"empty source", "", WMLS_ERR_EMPTY, 1, 0, ""},
        {"syntax error at an identifier", f + "{\n  var x = 1\n  y();\n}", WMLS_ERR_SYNTAX, 3, 4, "y"},
        {"pragma after a function", f + "{}\nuse url x \"a\";", WMLS_ERR_SYNTAX, 2, 2, "f"},
        {"meta name with single quotes", "use meta name 'a' 'b';\n" + f + "{}", WMLS_ERR_SYNTAX, 1, 16, "'a'"},
        {"header keyword", f + "{ header; }", WMLS_ERR_SYNTAX, 1, 24, "f"},
        {"brackets", f + "{ var a; a[1]; }", WMLS_ERR_SYNTAX, 1, 32, "a"},
        {"initializer is not an assignment", f + "{ var a; var x = a = 1; }", WMLS_ERR_SYNTAX, 1, 41, "a"},
        {"increment of a parenthesis", f + "{ var x; ++(x); }", WMLS_ERR_SYNTAX, 1, 33, "x"},
        {"increment of a call", f + "{ ++f(); }", WMLS_ERR_SYNTAX, 1, 27, "f"},
        {"nesting too deep", f + "{ return " + std::string(20000, '(') + "1" + std::string(20000, ')') + "; }",
         WMLS_ERR_NESTING, 1, 10023, "f"},
        {"undefined function", f + "{\n  g();\n}", WMLS_ERR_UNDEFINED_FUNC, 2, 2, "g"},
        {"undefined function with a long name", f + "{ " + std::string(40, 'g') + "(); }", WMLS_ERR_UNDEFINED_FUNC,
         1, 68, std::string(32, 'g')},
        {"argument count of a later function", f + "{\n  return g(1);\n}\nfunction g(a, b) {}", WMLS_ERR_ARG_COUNT,
         2, 20, "b"},
        {"argument count of an earlier function", "function g(a) {}\n" + f + "{\n  g(1, 2);\n}", WMLS_ERR_ARG_COUNT,
         3, 2, "2"},
        {"argument count of a library function", f + "{ String.format(1); }", WMLS_ERR_ARG_COUNT, 1, 42, "1"},
        {"function twice", f + "{}\nfunction f() {}", WMLS_ERR_DUPLICATE_FUNC, 2, 12, "f"},
        {"256 parameters", "extern function f(" + names("p", 256) + ") {}", WMLS_ERR_PARAMS, 1, 1444, "p255"},
        {"256 locals", f + "{ var " + names("v", 256) + "; }", WMLS_ERR_LOCALS, 1, 1452, "v255"},
        {"parameters and locals above 255", "extern function f(" + names("p", 200) + ") { var " + names("v", 56) + "; }",
         WMLS_ERR_LOCALS, 1, 1384, "v55"},
        {"second access pragma", "use access domain \"a\";\nuse access path \"/b\";\n" + f + "{}",
         WMLS_ERR_ACCESS_TWICE, 2, 22, "\"/b\""},
        {"no extern function", "function g() {}\n\nfunction h() {}", WMLS_ERR_NO_EXTERN, 1, 16, "h"},
        {"script name not declared", f + "{ return x#y(); }", WMLS_ERR_UNDECLARED_URL, 1, 34, "y"},
        {"extern name above 255 bytes (a warning; the unit is produced)",
         "extern function " + std::string(300, 'n') + "() {}", WMLS_WARN_NAME_CUT, 0, 0, ""},
        {"script name declared twice", "use url x \"a\";\nuse url x \"b\";\n" + f + "{}", WMLS_ERR_DUPLICATE_URL, 2,
         15, "\"b\""},
    };
}

TEST(TessalyErrors, EveryResultCodeWithItsPosition) {
    // A failed startup ends the test before anything is compiled. Each test makes this call itself
    // so that it can run alone, which means a repeated call in one process must also return 0.
    ASSERT_EQ(WMLS_Startup(), 0);
    for (const ErrorCase& c : cases()) {
        // The expectations below do not stop the loop, so one run reports every row that differs,
        // and this label tells which row a failure belongs to.
        SCOPED_TRACE(c.what);
        Result r = compile(c.src);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(r.line, c.line);
        EXPECT_EQ(r.column, c.column);
        EXPECT_EQ(r.name, c.name);
        // Only the warning comes with a unit; an error must leave it empty. A row expecting plain
        // success would fail here, so successful sources belong in the tests below.
        EXPECT_EQ(r.unit.empty(), c.rc != WMLS_WARN_NAME_CUT);
    }
}

TEST(TessalyErrors, MetaListsComeBackAfterAnError) {
    ASSERT_EQ(WMLS_Startup(), 0);
    Result r = compile("use meta name \"a\" \"b\";\nuse meta http equiv \"c\" \"d\" \"e\";\nextern function f() { x; }");
    EXPECT_EQ(r.rc, WMLS_ERR_UNDECLARED_VAR);
    EXPECT_EQ(r.metaNames, (std::vector<std::vector<std::string>>{{"a", "b", ""}}));
    EXPECT_EQ(r.httpEquivs, (std::vector<std::vector<std::string>>{{"c", "d", "e"}}));
}

TEST(TessalyErrors, TheFirstErrorWins) {
    ASSERT_EQ(WMLS_Startup(), 0);
    // The undefined call is found only after the parse; the earlier
    // duplicate variable wins.
    Result r = compile("extern function f() { g(); var a; var a; }");
    // No g is defined, so resolving calls during the parse would report the undefined function
    // instead.
    EXPECT_EQ(r.rc, WMLS_ERR_DUPLICATE_VAR);
}

TEST(TessalyErrors, LexerEdgeCasesThatCompile) {
    ASSERT_EQ(WMLS_Startup(), 0);
    const char* ok[] = {
        "extern function f() { var a, c; a /*/ b */ + c; }",
        "extern function f() { return 1; }\n/* never closed",
        "extern function f() { var x; x=+5; x = x+5; x = 'a' -1; }",
        "extern function f() {}; function g() {};",
        "extern function f() { var divx; divx = 4; divx div= 2; divx = divx div = 1; }",
        "extern function Switch() {}",
        "extern function f() { var x = (x = 1); return 1 + ++x; }",
        "extern function f() { return \"\\377\" + '\\7' + \"\\u1234\\x0a\\b\\f\\n\\r\\t\"; }",
        "// comment\r\n\r\nextern function f() { return 0x1G; }",
    };
    for (const char* src : ok) {
        SCOPED_TRACE(src);
        Result r = compile(src);
        // 0x1G is the literal 0x1 followed by the identifier G: a syntax error.
        if (std::string(src).find("0x1G") != std::string::npos) {
            EXPECT_EQ(r.rc, WMLS_ERR_SYNTAX);
            EXPECT_EQ(r.name, "G");
            EXPECT_EQ(r.line, 3);
        } else if (std::string(src).find("divx = divx div = 1") != std::string::npos) {
            EXPECT_EQ(r.rc, WMLS_ERR_SYNTAX);  // "div =" is the operator div, then =
        } else {
            EXPECT_EQ(r.rc, 0);
        }
    }
    // x=+5: the sign joins; x+5 stays an addition; 'a' -1 subtracts.
    Bytes code = codeOf("extern function f() { var x; x=+5; x = x+5; x = 'a' -1; }");
    // The result code cannot show whether a sign was joined to its number, so the generated code
    // is compared byte for byte.
    EXPECT_EQ(code, (Bytes{0x50, 0x40, 0xE0, 0x51, 0x20, 0x40, 0x52, 0x15, 0x21, 0x40, 0x3B}));
}

}  // namespace
