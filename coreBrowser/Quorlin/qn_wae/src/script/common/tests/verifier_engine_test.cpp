// Units the verifier refuses, started through the engine API: each begins
// with a Dialogs.alert call, and none of them runs an instruction; the
// alert is never asked for and the script ends with the notification of
// the faulty instruction's error.
#include <gtest/gtest.h>

#include "engine_test_support.h"
#include "scr_context.h"

namespace verifier_engine_test {

namespace {

using namespace et;
using VerifiedBeforeRunning = EngineTest;

// Constants: 0 the alert's text, 1 an integer.
Bytes AlertFirst(const Bytes& rest) {
    Bytes code = {0x50, 0x6A, 0x05};  // LOAD_CONST_S 0, CALL_LIB_S Dialogs.alert
    code.insert(code.end(), rest.begin(), rest.end());
    return MainUnit(code, 0, 0, {ConstString("hello"), ConstInt(7)});
}

TEST_F(VerifiedBeforeRunning, AWellFormedUnitAsksForTheAlert) {
    RunScript(AlertFirst({0x3B}), "main()");
    EXPECT_EQ(EventsOf(125).size(), 1u);
    EXPECT_EQ(Error(), SCR_ERR_NONE);
}

TEST_F(VerifiedBeforeRunning, NoFaultyUnitRunsAnInstruction) {
    struct Row {
        const char* what;
        Bytes rest;  // after the alert call
        RZ_Uint8 error;
        int notification;
    };
    const Row rows[] = {
        {"no handler", {0x3C}, SCR_ERR_BYTECODE, 139},
        {"CALL_S as the last byte", {0x60}, SCR_ERR_ARGUMENT, 138},
        {"a jump beyond the code", {0x01, 0x05}, SCR_ERR_BYTECODE, 139},
        {"a jump into an operand", {0x81, 0x12, 0x01, 0x3B}, SCR_ERR_BYTECODE, 139},
        {"a constant that is not there", {0x52}, SCR_ERR_BYTECODE, 139},
        {"a function that is not there", {0x09, 0x01}, SCR_ERR_BYTECODE, 139},
        {"library 7", {0x68, 0x07}, SCR_ERR_LIBRARY, 137},
        {"CALL_URL to an integer", {0x0C, 0x01, 0x00, 0x00}, SCR_ERR_EXTERN, 140},
        {"a variable that is not there", {0xE0}, SCR_ERR_UNDERFLOW, 135},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        script_handler_clear();
        RunScript(AlertFirst(row.rest), "main()");
        EXPECT_TRUE(EventsOf(125).empty()) << "the alert was asked for";
        EXPECT_EQ(Error(), row.error);
        EXPECT_EQ(NotificationCode(), row.notification);
        Reset();
    }
}

}  // namespace

}  // namespace verifier_engine_test
