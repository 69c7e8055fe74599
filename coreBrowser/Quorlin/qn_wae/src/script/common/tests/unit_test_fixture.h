// The fixture of the reader's and the verifier's suites: the refusal lines
// at log level 1, and the context and library tables made before the
// memory baseline (they live as long as the browser).
#pragma once

#include <gtest/gtest.h>

#include "browser_test_support.h"
#include "rzx_logger_ujx.h"
#include "scr_context.h"
#include "scr_lib.h"

class ScriptUnitTest : public bt::BrowserLeakTest {
protected:
    void SetUp() override {
        bt::BrowserLeakTest::SetUp();
        RZ_Logger_SetLevel(1);
        ASSERT_NE(RZ_Script_Ctx_Get(), nullptr);
        RZ_ScriptLib_InstallAll();
        TakeBaseline();
    }
    void TearDown() override {
        RZ_Script_Ctx_FreeUnit(RZ_Script_Ctx_Get());
        bt::BrowserLeakTest::TearDown();
    }
};
