// The verifier over hand-made functions: each faulty instruction refuses
// the unit as it is read, with the function pool message at the faulty
// instruction's position in the unit and the error the instruction would
// record when run; the well-formed neighbours of each fault pass.
#include <gtest/gtest.h>

#include <string>

#include "browser_test_support.h"
#include "rz_reader.h"
#include "rzx_logger_ujx.h"
#include "scr_context.h"
#include "scr_lib.h"
#include "scr_reader.h"
#include "unit_bytes.h"
#include "unit_test_fixture.h"

namespace verifier_test {

namespace {

using ub::Bytes;

class ScriptVerifierTest : public ScriptUnitTest {
protected:
    static bool Read(const Bytes& unit) {
        RZ_Script_Ctx_Get()->error = SCR_ERR_NONE;
        RZ_Reader reader;
        RZ_Reader_Init(&reader, unit.data(), static_cast<RZ_Uint32>(unit.size()), RZ_READER_CHARSET_UTF8);
        return RZ_ScriptReader_ReadUnit(&reader, nullptr, reinterpret_cast<const RZ_Ucs2*>(u"http://h.test/u.wmlsc"));
    }
};

// Constants: 0 a URL, 1 a function name, 2 the integer 3. One function of
// one argument and one local variable; its code is the unit's last bytes.
Bytes UnitOf(const Bytes& code, std::uint8_t args = 1, std::uint8_t locals = 1) {
    return ub::OneFunction({args, locals, code},
                           ub::ConstPool({ub::Str("http://h.test/other.wmlsc"), ub::Str("g"), ub::Int8(3)}));
}

struct Row {
    const char* what;
    Bytes code;
    RZ_Uint8 error;  // none: the unit passes
    RZ_Uint32 at = 0;  // the faulty instruction's position in the code
};

const Row kRows[] = {
    // Every first byte has a handler.
    {"0x00", {0x00}, SCR_ERR_BYTECODE},
    {"0x3C", {0x3C}, SCR_ERR_BYTECODE},
    {"0x3F", {0x3F}, SCR_ERR_BYTECODE},
    {"0x78", {0x78}, SCR_ERR_BYTECODE},
    {"0x7F", {0x7F}, SCR_ERR_BYTECODE},
    {"RETURN_ES", {0x3B}, SCR_ERR_NONE},
    {"INCR_VAR_S 0 (0x70)", {0x70}, SCR_ERR_NONE},
    {"a fault behind a return, never reached", {0x14, 0x3A, 0x00}, SCR_ERR_BYTECODE, 2},
    {"the code's end without a return", {0x14, 0x37}, SCR_ERR_NONE},
    {"no code at all", {}, SCR_ERR_NONE},
    // Operands inside the function.
    {"CALL_S as the last byte", {0x60}, SCR_ERR_ARGUMENT},
    {"CALL_S before a return", {0x60, 0x3B}, SCR_ERR_NONE},
    {"CALL without its operand", {0x09}, SCR_ERR_ARGUMENT},
    {"LOAD_CONST_W with one byte", {0x13, 0x00}, SCR_ERR_ARGUMENT},
    {"CALL_LIB without its library", {0x0A, 0x00}, SCR_ERR_ARGUMENT},
    {"CALL_LIB_W with half its library", {0x0B, 0x00, 0x02}, SCR_ERR_ARGUMENT},
    {"CALL_LIB_S without its library", {0x6B}, SCR_ERR_ARGUMENT},
    {"CALL_URL without its count", {0x0C, 0x00, 0x01}, SCR_ERR_ARGUMENT},
    {"CALL_URL_W without its count", {0x0D, 0x00, 0x00, 0x00, 0x01}, SCR_ERR_ARGUMENT},
    {"TJUMP_FW_W with one byte", {0x19, 0x06, 0x00}, SCR_ERR_ARGUMENT, 1},
    {"ADD_ASG without its variable", {0x14, 0x1D}, SCR_ERR_ARGUMENT, 1},
    // Jumps: targets from 0 to the code size, on instruction starts.
    {"JUMP_FW to the code size", {0x01, 0x00}, SCR_ERR_NONE},
    {"JUMP_FW one beyond", {0x01, 0x01}, SCR_ERR_BYTECODE},
    {"JUMP_FW_W to the code size", {0x02, 0x00, 0x01, 0x3B}, SCR_ERR_NONE},
    {"JUMP_FW_W one beyond", {0x02, 0x00, 0x02, 0x3B}, SCR_ERR_BYTECODE},
    {"JUMP_FW_S over a LOAD_CONST", {0x82, 0x12, 0x00, 0x3B}, SCR_ERR_NONE},
    {"JUMP_FW_S into an operand", {0x81, 0x12, 0x00, 0x3B}, SCR_ERR_BYTECODE},
    {"TJUMP_FW_S into an operand", {0x19, 0xC1, 0x12, 0x00}, SCR_ERR_BYTECODE, 1},
    {"JUMP_BW_S onto itself", {0xA0}, SCR_ERR_NONE},
    {"JUMP_BW_S to the start", {0x14, 0xA1}, SCR_ERR_NONE},
    {"JUMP_BW_S before the start", {0xA1}, SCR_ERR_BYTECODE},
    {"JUMP_BW_S into an operand", {0x12, 0x00, 0xA1}, SCR_ERR_BYTECODE, 2},
    {"JUMP_BW before the start", {0x14, 0x03, 0x02}, SCR_ERR_BYTECODE, 1},
    {"JUMP_BW_W to the start", {0x14, 0x04, 0x00, 0x01}, SCR_ERR_NONE},
    {"JUMP_BW_W before the start", {0x14, 0x04, 0x00, 0x02}, SCR_ERR_BYTECODE, 1},
    {"TJUMP_BW into an operand", {0x12, 0x00, 0x19, 0x07, 0x02}, SCR_ERR_BYTECODE, 3},
    {"TJUMP_FW to the code size", {0x19, 0x05, 0x00}, SCR_ERR_NONE},
    {"a jump fault before an opcode fault", {0x01, 0x05, 0x00}, SCR_ERR_BYTECODE},
    {"a variable fault before a jump fault", {0x0E, 0x05, 0x01, 0x09}, SCR_ERR_UNDERFLOW},
    // Constants that exist (0 to 2).
    {"LOAD_CONST 2", {0x12, 0x02}, SCR_ERR_NONE},
    {"LOAD_CONST 3", {0x12, 0x03}, SCR_ERR_BYTECODE},
    {"LOAD_CONST_S 2", {0x52}, SCR_ERR_NONE},
    {"LOAD_CONST_S 3", {0x53}, SCR_ERR_BYTECODE},
    {"LOAD_CONST_W 2", {0x13, 0x00, 0x02}, SCR_ERR_NONE},
    {"LOAD_CONST_W 258", {0x13, 0x01, 0x02}, SCR_ERR_BYTECODE},
    // CALL_URL's URL and name are strings.
    {"CALL_URL", {0x0C, 0x00, 0x01, 0x00}, SCR_ERR_NONE},
    {"CALL_URL_W", {0x0D, 0x00, 0x00, 0x00, 0x01, 0x02}, SCR_ERR_NONE},
    {"CALL_URL with an integer URL", {0x0C, 0x02, 0x01, 0x00}, SCR_ERR_EXTERN},
    {"CALL_URL with an integer name", {0x0C, 0x00, 0x02, 0x00}, SCR_ERR_EXTERN},
    {"CALL_URL with no URL constant", {0x0C, 0x03, 0x01, 0x00}, SCR_ERR_BYTECODE},
    {"CALL_URL with no name constant", {0x0C, 0x00, 0x03, 0x00}, SCR_ERR_BYTECODE},
    {"CALL_URL_W with no name constant", {0x0D, 0x00, 0x00, 0x01, 0x01, 0x00}, SCR_ERR_BYTECODE},
    // Functions of the unit (only 0).
    {"CALL 0", {0x09, 0x00}, SCR_ERR_NONE},
    {"CALL 1", {0x09, 0x01}, SCR_ERR_BYTECODE},
    {"CALL_S 1", {0x61, 0x3B}, SCR_ERR_BYTECODE},
    // Library functions that exist.
    {"Lang.characterSet (0, 14)", {0x0A, 0x0E, 0x00}, SCR_ERR_NONE},
    {"Lang 15", {0x0A, 0x0F, 0x00}, SCR_ERR_LIBRARY},
    {"String.subString by CALL_LIB_S", {0x6B, 0x02}, SCR_ERR_NONE},
    {"String.format (2, 15)", {0x0A, 0x0F, 0x02}, SCR_ERR_NONE},
    {"String 16", {0x0A, 0x10, 0x02}, SCR_ERR_LIBRARY},
    {"Float 7", {0x6F, 0x01}, SCR_ERR_NONE},
    {"Float 8", {0x0A, 0x08, 0x01}, SCR_ERR_LIBRARY},
    {"URL.loadString (3, 13)", {0x0A, 0x0D, 0x03}, SCR_ERR_NONE},
    {"URL 14", {0x0A, 0x0E, 0x03}, SCR_ERR_LIBRARY},
    {"WMLBrowser 6", {0x6E, 0x04}, SCR_ERR_NONE},
    {"WMLBrowser 7", {0x6F, 0x04}, SCR_ERR_LIBRARY},
    {"Dialogs.alert", {0x6A, 0x05}, SCR_ERR_NONE},
    {"Dialogs 3", {0x6B, 0x05}, SCR_ERR_LIBRARY},
    {"Crypto.signText as 16", {0x0A, 0x10, 0x06}, SCR_ERR_NONE},
    {"Crypto.signText as 0", {0x68, 0x06}, SCR_ERR_NONE},
    {"Crypto 1", {0x69, 0x06}, SCR_ERR_LIBRARY},
    {"library 7", {0x68, 0x07}, SCR_ERR_LIBRARY},
    {"library 8", {0x68, 0x08}, SCR_ERR_LIBRARY},
    {"WTAPublic.addPBEntry (512, 2)", {0x0B, 0x02, 0x02, 0x00}, SCR_ERR_NONE},
    {"WTAPublic 3", {0x0B, 0x03, 0x02, 0x00}, SCR_ERR_LIBRARY},
    {"the vendor library (32768, 0)", {0x0B, 0x00, 0x80, 0x00}, SCR_ERR_NONE},
    {"the vendor library 1", {0x0B, 0x01, 0x80, 0x00}, SCR_ERR_LIBRARY},
    {"library 0x0100", {0x0B, 0x00, 0x01, 0x00}, SCR_ERR_LIBRARY},
    // Variables below arguments plus locals (2 here).
    {"LOAD_VAR 1", {0x0E, 0x01}, SCR_ERR_NONE},
    {"LOAD_VAR 2", {0x0E, 0x02}, SCR_ERR_UNDERFLOW},
    {"STORE_VAR 2", {0x14, 0x0F, 0x02}, SCR_ERR_UNDERFLOW, 1},
    {"INCR_VAR 2", {0x10, 0x02}, SCR_ERR_UNDERFLOW},
    {"DECR_VAR 2", {0x11, 0x02}, SCR_ERR_UNDERFLOW},
    {"ADD_ASG 2", {0x14, 0x1D, 0x02}, SCR_ERR_UNDERFLOW, 1},
    {"SUB_ASG 2", {0x14, 0x1E, 0x02}, SCR_ERR_UNDERFLOW, 1},
    {"STORE_VAR_S 1", {0x14, 0x41}, SCR_ERR_NONE},
    {"STORE_VAR_S 2", {0x14, 0x42}, SCR_ERR_UNDERFLOW, 1},
    {"INCR_VAR_S 2", {0x72}, SCR_ERR_UNDERFLOW},
    {"LOAD_VAR_S 1", {0xE1}, SCR_ERR_NONE},
    {"LOAD_VAR_S 2", {0xE2}, SCR_ERR_UNDERFLOW},
};

TEST_F(ScriptVerifierTest, HandMadeFunctions) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        const Bytes unit = UnitOf(row.code);
        bt::DebugOutputCapture log;
        EXPECT_EQ(Read(unit), row.error == SCR_ERR_NONE);
        EXPECT_EQ(RZ_Script_GetError(), row.error);
        const std::string text = log.Text();
        if (row.error == SCR_ERR_NONE) {
            EXPECT_EQ(text.find("Validation Error"), std::string::npos) << text;
            continue;
        }
        const std::size_t pos = unit.size() - row.code.size() + row.at;
        EXPECT_NE(text.find("WMLScript Function Pool Validation Error.  Pos = " + std::to_string(pos) + "\n"),
                  std::string::npos)
            << text;
    }
    RZ_Script_Ctx_Get()->error = SCR_ERR_NONE;
}

TEST_F(ScriptVerifierTest, VariablesUpToTheLastLocal) {
    // 200 arguments and 55 locals: variables 0 to 254.
    EXPECT_TRUE(Read(UnitOf({0x0E, 0xFE, 0x0F, 0xFE}, 200, 55)));
    EXPECT_FALSE(Read(UnitOf({0x0E, 0xFE, 0x0F, 0xFF}, 200, 55)));
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_UNDERFLOW);
    // No variables at all.
    EXPECT_FALSE(Read(UnitOf({0xE0}, 0, 0)));
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_UNDERFLOW);
    RZ_Script_Ctx_Get()->error = SCR_ERR_NONE;
}

TEST_F(ScriptVerifierTest, EveryFunctionOfTheUnit) {
    // The second function calls a third that is not there; the first is
    // fine. The message names the fault's position in the unit.
    const Bytes unit = ub::Unit(ub::ConstPool({}), ub::PragmaPool({}),
                                ub::FuncPool({{0, "f"}}, {{0, 0, {0x61, 0x3B}}, {0, 0, {0x14, 0x62, 0x3B}}}));
    bt::DebugOutputCapture log;
    EXPECT_FALSE(Read(unit));
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_BYTECODE);
    EXPECT_NE(log.Text().find("Pos = " + std::to_string(unit.size() - 2) + "\n"), std::string::npos) << log.Text();
    // With a third function, the unit passes.
    EXPECT_TRUE(Read(ub::Unit(ub::ConstPool({}), ub::PragmaPool({}),
                              ub::FuncPool({{0, "f"}}, {{0, 0, {0x61, 0x3B}}, {0, 0, {0x14, 0x62, 0x3B}}, {0, 0, {}}}))));
    // Without constants, every constant load is refused.
    EXPECT_FALSE(Read(ub::OneFunction({0, 0, {0x50}})));
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_BYTECODE);
    RZ_Script_Ctx_Get()->error = SCR_ERR_NONE;
}

TEST_F(ScriptVerifierTest, CalledDirectlyOnTheCurrentUnit) {
    ASSERT_TRUE(Read(UnitOf({0x3B})));
    EXPECT_TRUE(RZ_ScriptVerifier_VerifyUnit());
    // A byte changed after the read: the position is the one in the code.
    RZ_Script_Ctx_Get()->fp->funcs[0]->code[0] = 0x3C;
    bt::DebugOutputCapture log;
    EXPECT_FALSE(RZ_ScriptVerifier_VerifyUnit());
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_BYTECODE);
    EXPECT_NE(log.Text().find("WMLScript Function Pool Validation Error.  Pos = 0\n"), std::string::npos)
        << log.Text();
    RZ_Script_Ctx_Get()->error = SCR_ERR_NONE;
}

}  // namespace

}  // namespace verifier_test
