// The interpreter and the engine API over whole units: the instruction
// slice, frames and returns, external calls, script URL fragments, the end
// of a script and the answers the engine takes.
#include <gtest/gtest.h>

#include "engine_test_support.h"
#include "scr_api.h"
#include "scr_context.h"

namespace {

using namespace et;
using Engine = EngineTest;

TEST_F(Engine, AnEmptyExternFunctionFinishesWithStatusOne) {
    RunScript(Compile("extern function f() {}"), "f()");
    EXPECT_EQ(FinishCode(), 1);
    EXPECT_EQ(Top(), "s:");
}

}  // namespace
