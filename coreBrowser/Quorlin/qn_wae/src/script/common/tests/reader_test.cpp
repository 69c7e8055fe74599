// The bytecode reader over hand-made units and units compiled by Tessaly:
// what a unit becomes, and each refusal with its log line, reader position
// and interpreter error.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "Tessaly.h"
#include "browser_test_support.h"
#include "rz_reader.h"
#include "rzx_logger_ujx.h"
#include "scr_constpool.h"
#include "scr_context.h"
#include "scr_fcns.h"
#include "scr_lib.h"
#include "scr_reader.h"
#include "scr_str.h"
#include "unit_bytes.h"
#include "unit_test_fixture.h"

namespace reader_test {

namespace {

using ub::Bytes;

constexpr char16_t kUnitUrl[] = u"http://h.test/s.wmlsc";

// Builds the whole log line, so part, position, the two blanks before Pos and the newline must all
// match. Message("Header", 1) gives "WMLScript Header Validation Error.  Pos = 1" and a newline.
std::string Message(const char* part, RZ_Uint32 pos) {
    return std::string("WMLScript ") + part + " Validation Error.  Pos = " + std::to_string(pos) + "\n";
}

class ScriptReaderTest : public ScriptUnitTest {
protected:
    // Returns the reader's verdict only. Tables and error stay in the context for the test to
    // inspect, and a refused unit may leave some tables behind.
    bool Read(const Bytes& unit, const char16_t* referer = nullptr, const char16_t* url = kUnitUrl) {
        RZ_Reader reader;
        // UTF-8 is only what the reader starts with. Strings are decoded by the set named in the
        // unit's constant pool, as CharacterSets shows.
        RZ_Reader_Init(&reader, unit.data(), static_cast<RZ_Uint32>(unit.size()), RZ_READER_CHARSET_UTF8);
        const bool ok = RZ_ScriptReader_ReadUnit(&reader, reinterpret_cast<const RZ_Ucs2*>(referer),
                                                 reinterpret_cast<const RZ_Ucs2*>(url));
        readerPos_ = reader.readerPos;
        return ok;
    }

    static ScriptContext* Ctx() { return RZ_Script_Ctx_Get(); }
    // Gives a readable marker in place of a string for a bad index or another type, so that the
    // comparison fails with a clear text and no null is followed.
    static std::u16string ConstString(RZ_Uint16 index) {
        const ScriptVar* v = RZ_Script_ConstPool_Get(index);
        if (!v || v->type != VAL_TYPE_STR) return u"<not a string>";
        // An empty string constant may be held as a null pointer, which counts as u"" here.
        if (!v->val.s) return u"";
        return std::u16string(reinterpret_cast<const char16_t*>(str_chars(v->val.s)), str_length(v->val.s));
    }

    RZ_Uint32 readerPos_ = 0;
};

// The smallest unit of `extern function f() {}`.
const Bytes kSmallest = {0x01, 0x0C, 0x00, 0x6A, 0x00, 0x01, 0x01, 0x00, 0x01, 0x66, 0x00, 0x00, 0x01, 0x3B};

// One function without arguments that returns the empty string.
const Bytes kF = ub::Function({0, 0, {0x3B}});

// Copies the unit into a vector before the encoder's buffer is freed, so the result outlives the
// call. When the encoder yields no buffer the result is empty.
Bytes Compile(const std::string& source) {
    WMLS_Startup();
    int length = 0;
    unsigned char* unit = nullptr;
    const int rc = WMLS_Encode(static_cast<int>(source.size()), source.c_str(), &length, &unit, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(rc, 0) << source;
    Bytes out = unit ? Bytes(unit, unit + length) : Bytes{};
    WMLS_FreeBuffers(&unit, nullptr, nullptr);
    return out;
}

TEST_F(ScriptReaderTest, TheSmallestUnitReads) {
    // Ties the bytes written by hand to real compiler output: the refusal rows that alter
    // kSmallest start from a unit the compiler would write.
    EXPECT_EQ(Compile("extern function f() {}"), kSmallest) << "Tessaly writes the same 14 bytes";
    ASSERT_TRUE(Read(kSmallest));
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_NONE);
    EXPECT_EQ(Ctx()->cp, nullptr) << "no constants, no pool";
    EXPECT_FALSE(RZ_Script_ConstPool_IsValidIndex(0));
    ASSERT_NE(Ctx()->fp, nullptr);
    ASSERT_EQ(Ctx()->fp->size, 1);
    const ScriptFunc* f = RZ_Script_FuncPool_Get(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(RZ_Script_Func_GetArgs(f), 0);
    EXPECT_EQ(RZ_Script_Func_GetLocals(f), 0);
    ASSERT_EQ(RZ_Script_Func_GetCodeSize(f), 1);
    RZ_Uint8 byte = 0;
    EXPECT_TRUE(RZ_Script_Func_GetCodeByte(0, 0, &byte));
    EXPECT_EQ(byte, 0x3B);
    // Starts at 9 so that the 0 expected below can only come from the lookup.
    RZ_Uint8 index = 9;
    EXPECT_TRUE(RZ_Script_FuncNames_Find(Ctx()->fnames, bt::P(u"f"), &index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(RZ_Script_FuncNames_Find(Ctx()->fnames, bt::P(u"F"), &index)) << "names are case-sensitive";
    // Beyond the code, beyond the pool: error 3 each time.
    const struct {
        // Each function makes one bad access and returns true when it was turned down. They
        // capture nothing, which lets them be stored as plain function pointers.
        const char* what;
        bool (*fault)();
    } faults[] = {
        {"a code byte beyond the code", [] {
             RZ_Uint8 b = 0;
             return !RZ_Script_Func_GetCodeByte(0, 1, &b);
         }},
        {"a code byte of function 1", [] {
             RZ_Uint8 b = 0;
             return !RZ_Script_Func_GetCodeByte(1, 0, &b);
         }},
        {"function 1 of 1", [] { return RZ_Script_FuncPool_Get(1) == nullptr; }},
        {"function -1", [] { return RZ_Script_FuncPool_Get(-1) == nullptr; }},
        {"the arguments of no function", [] { return RZ_Script_Func_GetArgs(nullptr) == 0; }},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.what);
        // Cleared for each row, or the error of the row before would pass for this one's.
        Ctx()->error = SCR_ERR_NONE;
        EXPECT_TRUE(f.fault());
        EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_ARGUMENT);
    }
    EXPECT_TRUE(RZ_Script_FuncPool_IsValidIndex(0));
    EXPECT_FALSE(RZ_Script_FuncPool_IsValidIndex(1));
    // The last bad access left SCR_ERR_ARGUMENT in the context.
    Ctx()->error = SCR_ERR_NONE;
}

TEST_F(ScriptReaderTest, ConstantsOfEveryType) {
    // A constant's index is its place in this list, so the nine have indexes 0 to 8, and 9 is the
    // first invalid one. The list mixes the integer widths, floats, both string types and the
    // empty string.
    const Bytes unit = ub::OneFunction(
        {0, 0, {0x3B}},
        ub::ConstPool({ub::Int32(0xFFFFFFFF), ub::Int16(-2), ub::Int8(-128), ub::Float32(0x3FC00000), ub::Str("abc"),
                       ub::Str("\xC3\xA9"), ub::Empty(), ub::Str("", 0x06), ub::Float32(0x00000001)}));
    ASSERT_TRUE(Read(unit));
    ASSERT_NE(Ctx()->cp, nullptr);
    EXPECT_EQ(Ctx()->cp->size, 9);
    EXPECT_EQ(Ctx()->cp->charset, 106);
    const ScriptVar* v = RZ_Script_ConstPool_Get(0);
    EXPECT_EQ(v->type, VAL_TYPE_INT);
    // The four bytes are taken as a signed number, so 0xFFFFFFFF is -1. The two shorter widths
    // below keep their sign when widened.
    EXPECT_EQ(v->val.i, -1);
    EXPECT_EQ(RZ_Script_ConstPool_Get(1)->val.i, -2);
    EXPECT_EQ(RZ_Script_ConstPool_Get(2)->val.i, -128);
    EXPECT_EQ(RZ_Script_ConstPool_Get(3)->type, VAL_TYPE_FLOAT);
    // val.f holds the bit pattern of the float as an integer, not a float of the host, hence the
    // comparison with a hex number.
    EXPECT_EQ(RZ_Script_ConstPool_Get(3)->val.f, 0x3FC00000u) << "1.5";
    EXPECT_EQ(ConstString(4), u"abc");
    EXPECT_EQ(ConstString(5), u"\u00E9") << "two UTF-8 bytes, one code unit";
    EXPECT_EQ(ConstString(6), u"");
    EXPECT_EQ(ConstString(7), u"") << "type 6 of length 0";
    // 0x00000001 is the smallest denormal. The reader replaces it by zero when it loads the
    // constant, so arithmetic never meets it.
    EXPECT_EQ(RZ_Script_ConstPool_Get(8)->val.f, 0u) << "a denormal becomes +0";
    EXPECT_TRUE(RZ_Script_ConstPool_IsString(4));
    EXPECT_FALSE(RZ_Script_ConstPool_IsString(0));
    EXPECT_FALSE(RZ_Script_ConstPool_IsValidIndex(9));
    EXPECT_FALSE(RZ_Script_ConstPool_IsValidIndex(-1));
}

TEST_F(ScriptReaderTest, CharacterSets) {
    // ISO-8859-1: type 4 and type 6 strings byte for byte.
    ASSERT_TRUE(Read(ub::OneFunction({0, 0, {0x3B}}, ub::ConstPool({ub::Str("\xE9t\xE9"), ub::Str("\xFF", 0x06)}, 4))));
    // A lone 0xE9 followed by t would not decode as UTF-8, so this passes only if set 4 from the
    // pool is used.
    EXPECT_EQ(ConstString(0), u"\u00E9t\u00E9");
    EXPECT_EQ(ConstString(1), u"\u00FF");
    // UCS-2 and US-ASCII are accepted too; the set holds for the extern
    // names as well (one character of two bytes here).
    ASSERT_TRUE(Read(ub::Unit(ub::ConstPool({ub::Str(std::string("\x4E\x2D\x00\x41", 4))}, 1000),
                              ub::PragmaPool({}), ub::Cat({{0x01, 0x01, 0x00, 0x01, 0x00, 'g'}, kF}))));
    // Four bytes, high byte first, make two code units: U+4E2D and the letter A. The escape takes
    // exactly four hex digits, so the A in the expected text is a character of its own.
    EXPECT_EQ(ConstString(0), u"\u4E2DA");
    RZ_Uint8 index = 9;
    EXPECT_TRUE(RZ_Script_FuncNames_Find(Ctx()->fnames, bt::P(u"g"), &index));
    ASSERT_TRUE(Read(ub::OneFunction({0, 0, {0x3B}}, ub::ConstPool({ub::Str("ok")}, 3))));
    EXPECT_EQ(ConstString(0), u"ok");
    // Any other set refuses the unit without a message or an error.
    for (RZ_Uint32 charset : {2u, 5u, 253u, 1015u}) {
        SCOPED_TRACE(charset);
        bt::DebugOutputCapture log;
        EXPECT_FALSE(Read(ub::OneFunction({0, 0, {0x3B}}, ub::ConstPool({}, charset))));
        // The return value is the only sign of this refusal; a caller that looks at the error
        // alone would take the unit as read.
        EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_NONE);
        EXPECT_EQ(log.Text().find("Validation Error"), std::string::npos) << log.Text();
    }
}

// One unit that must be refused, with everything the refusal shows to the outside. The test over
// these rows asserts that part is set, so a refusal without a message can't be a row here and is
// checked in CharacterSets.
struct Refusal {
    const char* what;
    Bytes unit;
    const char* part;  // null: refused without a message
    // Bytes from the start of the unit to where the reader stood when it gave up, which may be
    // behind the faulty value when that was read before it was checked.
    RZ_Uint32 pos;
    RZ_Uint8 error;
    const char16_t* referer = nullptr;
};

// Works only while the size fits in one byte, as in kSmallest: there it is 12 for the 12 bytes
// that follow, and the rows make it 13 or 11 with the bytes unchanged.
Bytes WithCodeSize(Bytes unit, int delta) {
    unit[1] = static_cast<std::uint8_t>(unit[1] + delta);
    return unit;
}

// Constants 0 (integer 5) and 1 ("example.com"): the pragma pool starts at 19.
Bytes PragmaUnit(const Bytes& pragmaPool) {
    return ub::Unit(ub::ConstPool({ub::Int8(5), ub::Str("example.com")}), pragmaPool,
                    ub::FuncPool({{0, "f"}}, {{0, 0, {0x3B}}}));
}

// No constants, no pragmas: the function pool starts at 5.
Bytes FuncUnit(const Bytes& funcPool) { return ub::Unit(ub::ConstPool({}), ub::PragmaPool({}), funcPool); }

// Positions follow from the bytes read so far. With 200 arguments and 56 locals the function pool
// starts at 5; its count, the name count, index, length, the name's one letter and the two numbers
// take seven bytes, so the refusal comes at 12. Names are read whole before they are checked, so
// "1f" fails at 11, behind its last letter, and not at 9. Errors differ too: strings that are too
// long for the unit or don't decode log a message but set no error, and the sum of arguments and
// locals gives SCR_ERR_UNDERFLOW.
std::vector<Refusal> Refusals() {
    // In set 4 each byte is one code unit, so this is one more than a string constant may hold.
    const std::string big(65536, 'a');
    return {
        {"empty input", {}, "Header", 0, SCR_ERR_BYTECODE},
        {"version 1.2", {0x02, 0x00}, "Header", 1, SCR_ERR_BYTECODE},
        {"CodeSize one more", WithCodeSize(kSmallest, +1), "Header", 2, SCR_ERR_BYTECODE},
        {"CodeSize one less", WithCodeSize(kSmallest, -1), "Header", 2, SCR_ERR_BYTECODE},
        {"CodeSize runs off the end", {0x01, 0x80}, "Header", 1, SCR_ERR_BYTECODE},
        {"65536 constants", ub::Unit(ub::Mb(65536), {}, {}), "Constant Pool", 5, SCR_ERR_BYTECODE},
        {"no character set", ub::Unit({0x00}, {}, {}), "Constant Pool", 3, SCR_ERR_BYTECODE},
        {"unknown constant type", ub::Unit({0x01, 0x6A, 0x07}, {}, {}), "Constant Pool", 5, SCR_ERR_BYTECODE},
        {"second constant missing", ub::Unit({0x02, 0x6A, 0x00, 0x05}, {}, {}), "Constant Pool", 6, SCR_ERR_BYTECODE},
        {"float cut short", ub::Unit({0x01, 0x6A, 0x03, 0x00, 0x00}, {}, {}), "Constant Pool", 5, SCR_ERR_BYTECODE},
        {"int16 cut short", ub::Unit({0x01, 0x6A, 0x01, 0x00}, {}, {}), "Constant Pool", 6, SCR_ERR_BYTECODE},
        {"string length runs off the end", ub::Unit({0x01, 0x6A, 0x04, 0x81}, {}, {}), "Constant Pool", 5,
         SCR_ERR_BYTECODE},
        {"string longer than the unit", ub::Unit(ub::Cat({{0x01, 0x6A, 0x04}, ub::Mb(100), {'a', 'b'}}), {0x00}, {}),
         "Constant Pool", 6, SCR_ERR_NONE},
        {"string that does not decode", ub::Unit(ub::ConstPool({ub::Str("\xC3\x41")}), ub::PragmaPool({}), {}),
         "Constant Pool", 6, SCR_ERR_NONE},
        {"type 6 of 32768 bytes", ub::Unit(ub::Cat({{0x01, 0x6A, 0x06}, ub::Mb(32768)}), {}, {}), "Constant Pool", 8,
         SCR_ERR_BYTECODE},
        // Header 4 bytes, count, charset, type, three length bytes.
        {"string of 65536 code units", ub::Unit(ub::ConstPool({ub::Str(big)}, 4), ub::PragmaPool({}),
                                                ub::Cat({{0x01, 0x00}, kF})),
         "Constant Pool", 10, SCR_ERR_BYTECODE},
        {"pragma count runs off the end", ub::Unit(ub::ConstPool({ub::Int8(5), ub::Str("example.com")}), {0x81}, {}),
         "Pragma Pool", 19, SCR_ERR_BYTECODE},
        {"pragma naming an integer constant", PragmaUnit(ub::PragmaPool({ub::Pragma(0, {0})})), "Pragma Pool", 22,
         SCR_ERR_BYTECODE},
        {"pragma index equal to the count", PragmaUnit(ub::PragmaPool({ub::Pragma(1, {2})})), "Pragma Pool", 22,
         SCR_ERR_BYTECODE},
        {"property naming an integer constant", PragmaUnit(ub::PragmaPool({ub::Pragma(3, {1, 1, 0})})), "Pragma Pool",
         24, SCR_ERR_BYTECODE},
        {"unknown pragma type", PragmaUnit(ub::PragmaPool({ub::Pragma(4, {1})})), "Pragma Pool", 21, SCR_ERR_BYTECODE},
        {"no function count", FuncUnit({}), "Function Pool", 5, SCR_ERR_BYTECODE},
        {"NumberOfFunctions 0", FuncUnit({0x00, 0x00}), "Function Pool", 6, SCR_ERR_BYTECODE},
        {"name index equal to the count", FuncUnit(ub::FuncPool({{1, "f"}}, {{0, 0, {0x3B}}})), "Function Pool", 8,
         SCR_ERR_BYTECODE},
        {"name beginning with a digit", FuncUnit(ub::FuncPool({{0, "1f"}}, {{0, 0, {0x3B}}})), "Function Pool", 11,
         SCR_ERR_BYTECODE},
        {"empty name", FuncUnit(ub::FuncPool({{0, ""}}, {{0, 0, {0x3B}}})), "Function Pool", 9, SCR_ERR_BYTECODE},
        {"name with a blank", FuncUnit(ub::FuncPool({{0, "a b"}}, {{0, 0, {0x3B}}})), "Function Pool", 12,
         SCR_ERR_BYTECODE},
        {"name running off the end", FuncUnit({0x01, 0x01, 0x00, 0x05, 'a', 'b'}), "Function Pool", 9,
         SCR_ERR_BYTECODE},
        {"200 arguments and 56 locals", FuncUnit(ub::FuncPool({{0, "f"}}, {{200, 56, {0x3B}}})), "Function Pool", 12,
         SCR_ERR_UNDERFLOW},
        {"code beyond the unit", FuncUnit({0x01, 0x01, 0x00, 0x01, 'f', 0x00, 0x00, 0x05, 0x3B}), "Function Pool", 13,
         SCR_ERR_BYTECODE},
        {"fewer functions than counted", FuncUnit(ub::Cat({{0x02, 0x00}, kF})), "Function Pool", 11,
         SCR_ERR_BYTECODE},
    };
}

TEST_F(ScriptReaderTest, EachRefusalWithItsMessagePositionAndError) {
    for (const Refusal& row : Refusals()) {
        SCOPED_TRACE(row.what);
        RZ_Script_Ctx_Get()->error = SCR_ERR_NONE;
        // A new capture for each row, so the text holds only this row's lines.
        bt::DebugOutputCapture log;
        EXPECT_FALSE(Read(row.unit, row.referer));
        EXPECT_EQ(RZ_Script_GetError(), row.error);
        const std::string text = log.Text();
        ASSERT_NE(row.part, nullptr);
        EXPECT_NE(text.find(Message(row.part, row.pos)), std::string::npos) << text;
        // Searches again from just behind the first hit; finding nothing means that the refusal
        // was logged once and not again on the way out.
        EXPECT_EQ(text.find("Validation Error", text.find("Validation Error") + 1), std::string::npos)
            << "one line only: " << text;
    }
    RZ_Script_Ctx_Get()->error = SCR_ERR_NONE;
}

TEST_F(ScriptReaderTest, LimitsOneStepInside) {
    // 200 arguments and 55 locals, a type 6 string of 32767 bytes, a string
    // of 65535 code units, the name _a1.
    ASSERT_TRUE(Read(FuncUnit(ub::FuncPool({{0, "_a1"}}, {{200, 55, {0x3B}}}))));
    EXPECT_EQ(RZ_Script_Func_GetLocals(RZ_Script_FuncPool_Get(0)), 55);
    ASSERT_TRUE(Read(ub::OneFunction({0, 0, {0x3B}}, ub::ConstPool({ub::Str(std::string(32767, 'x'), 0x06)}))));
    EXPECT_EQ(ConstString(0).size(), 32767u);
    ASSERT_TRUE(Read(ub::OneFunction({0, 0, {0x3B}}, ub::ConstPool({ub::Str(std::string(65535, 'y'))}, 4))));
    EXPECT_EQ(ConstString(0).size(), 65535u);
    // 65535 constants pass the count's check, but their pool does not fit
    // the browser heap: refused as out of memory, after the character set.
    Bytes pool = ub::Cat({ub::Mb(65535), ub::Mb(106)});
    // Each constant is a single byte, which keeps the unit small although the count is the highest
    // allowed.
    for (int i = 0; i < 65535; ++i) pool.push_back(0x05);
    bt::DebugOutputCapture log;
    EXPECT_FALSE(Read(ub::Unit(pool, ub::PragmaPool({}), ub::FuncPool({{0, "f"}}, {{0, 0, {0x3B}}}))));
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_MEMORY);
    // The unit is long enough for its size to take three bytes, so the header has 4. Three for the
    // count and one for the character set bring the reader to 8, before the first constant.
    EXPECT_NE(log.Text().find(Message("Constant Pool", 8)), std::string::npos) << log.Text();
    RZ_Script_Ctx_Get()->error = SCR_ERR_NONE;
}

TEST_F(ScriptReaderTest, TheNextUnitFreesThePreviousOneEvenWhenRefused) {
    ASSERT_TRUE(Read(ub::OneFunction({0, 0, {0x3B}}, ub::ConstPool({ub::Str("abc")}))));
    ASSERT_NE(Ctx()->cp, nullptr);
    // The unit fails in its header, yet the old tables are gone: they are freed before anything of
    // the new unit is checked. After a failed read there is no earlier unit to fall back on.
    EXPECT_FALSE(Read({0x02}));
    EXPECT_EQ(Ctx()->cp, nullptr);
    EXPECT_EQ(Ctx()->fp, nullptr);
    EXPECT_EQ(Ctx()->fnames, nullptr);
    RZ_Script_Ctx_Get()->error = SCR_ERR_NONE;
    // A refusal after some tables were built leaves them until the next read
    // (the fixture's clearing frees them).
    EXPECT_FALSE(Read(FuncUnit(ub::FuncPool({{0, "f"}}, {{200, 56, {0x3B}}}))));
    // The pool is created before the sum of arguments and locals is checked. A table that isn't
    // null therefore doesn't show that the unit was accepted; only the return value does.
    EXPECT_NE(Ctx()->fp, nullptr);
    RZ_Script_Ctx_Get()->error = SCR_ERR_NONE;
}

// Constants 0 "example.com" and 1 "/a" (the pragma pool starts at 21); the
// unit's URL on h.test.
Bytes AccessUnit(const Bytes& pragmaPool) {
    return ub::Unit(ub::ConstPool({ub::Str("example.com"), ub::Str("/a")}), pragmaPool,
                    ub::FuncPool({{0, "f"}}, {{0, 0, {0x3B}}}));
}

TEST_F(ScriptReaderTest, AccessPragmas) {
    struct Row {
        const char* what;
        Bytes pragmas;
        const char16_t* referer;
        bool allowed;
    };
    const Bytes domain = ub::PragmaPool({ub::Pragma(0, {0})});
    const Bytes path = ub::PragmaPool({ub::Pragma(1, {1})});
    const Bytes both = ub::PragmaPool({ub::Pragma(0, {0}), ub::Pragma(1, {1})});
    const Row rows[] = {
        {"domain: the last two labels of the host", domain, u"http://www.example.com/p.wml", true},
        {"domain: the host itself", domain, u"http://example.com/", true},
        {"domain: no label boundary", domain, u"http://myexample.com/p.wml", false},
        {"domain: another host", domain, u"http://h.test/a/b", false},
        {"path: below it on the unit's host", path, u"http://h.test/a/b", true},
        {"path: no segment boundary", path, u"http://h.test/ab", false},
        {"path: the unit's host only", path, u"http://other.test/a/b", false},
        {"domain and path", both, u"http://www.example.com/a/x", true},
        {"domain and path: outside the path", both, u"http://www.example.com/b", false},
        {"no referring URL", domain, nullptr, false},
        {"an unparsable referring URL", domain, u"http://[", false},
        {"properties only: no check", ub::PragmaPool({ub::Pragma(2, {0, 1})}), nullptr, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RZ_Script_Ctx_Get()->error = SCR_ERR_NONE;
        bt::DebugOutputCapture log;
        EXPECT_EQ(Read(AccessUnit(row.pragmas), row.referer), row.allowed);
        if (row.allowed) {
            EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_NONE);
        } else {
            EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_ACCESS);
            const RZ_Uint32 end = 21 + static_cast<RZ_Uint32>(row.pragmas.size());
            EXPECT_NE(log.Text().find(Message("Pragma Pool Access", end)), std::string::npos) << log.Text();
        }
    }
    RZ_Script_Ctx_Get()->error = SCR_ERR_NONE;
    // Without a domain, a unit URL without a host refuses access.
    EXPECT_FALSE(Read(AccessUnit(path), u"http://h.test/a/b", u"file.wmlsc"));
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_ACCESS);
    RZ_Script_Ctx_Get()->error = SCR_ERR_NONE;
}

// A file that can't be opened gives an empty string and no error; the caller has to check for
// that.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(ScriptReaderTest, TheCompilersCorpusReadsAndVerifies) {
    const char* const files[] = {"basics", "calculator", "constants", "control",
                                 "functions", "libraries", "pragmas", "typeof"};
    for (const char* name : files) {
        SCOPED_TRACE(name);
        const std::string source = ReadFile(std::string(R740_TESSALY_CORPUS_DIR) + "/" + name + ".wmls");
        // Stops the test if a corpus file is missing. Without this, an empty source would go to
        // the compiler and the failure would point at the wrong place.
        ASSERT_FALSE(source.empty());
        const Bytes unit = Compile(source);
        ASSERT_FALSE(unit.empty());
        bt::DebugOutputCapture log;
        // The captured log is printed only on failure and then names the pool and position where
        // the reader stopped.
        EXPECT_TRUE(Read(unit, u"http://www.example.com/lib/page.wml")) << log.Text();
        EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_NONE);
    }
}

TEST_F(ScriptReaderTest, NameTests) {
    EXPECT_TRUE(RZ_Script_IsLetter('a'));
    EXPECT_TRUE(RZ_Script_IsLetter('Z'));
    // The underscore isn't a letter for this function even though a function name may begin with
    // one, as _a1 does above. Code that checks names has to allow it separately.
    EXPECT_FALSE(RZ_Script_IsLetter('_'));
    EXPECT_FALSE(RZ_Script_IsLetter(0xE9));
    // The bracket is the character right after Z, so this catches an upper bound that is one too
    // high.
    EXPECT_FALSE(RZ_Script_IsLetter('['));
    EXPECT_TRUE(RZ_Script_IsDigit('0'));
    EXPECT_TRUE(RZ_Script_IsDigit('9'));
    EXPECT_FALSE(RZ_Script_IsDigit('a'));
    // U+0660 is a digit in Unicode, but only 0 to 9 count here.
    EXPECT_FALSE(RZ_Script_IsDigit(0x0660));
    // Words must match whole and in lower case, and div= includes its equals sign. The second list
    // tries the near misses: another case, a blank inside, the empty word, and "tr" and "trying",
    // one shorter and one longer than the reserved "try".
    for (const char16_t* word : {u"access", u"div=", u"isvalid", u"url", u"debugger", u"try", u"typeof"})
        EXPECT_TRUE(RZ_Script_IsReservedWord(bt::P(word))) << bt::S(bt::P(word));
    for (const char16_t* word : {u"Access", u"div =", u"main", u"", u"tr", u"trying"})
        EXPECT_FALSE(RZ_Script_IsReservedWord(bt::P(word))) << bt::S(bt::P(word));
}

}  // namespace

}  // namespace reader_test
