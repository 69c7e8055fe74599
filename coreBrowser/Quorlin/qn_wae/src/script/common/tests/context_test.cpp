// The script context and its evaluation stack.
#include <gtest/gtest.h>

#include "browser_test_support.h"
#include "scr_context.h"
#include "scr_val.h"

namespace context_test {

namespace {

using ScriptContextTest = bt::BrowserTest;

// The first error wins, so a later failure that follows from it cannot hide the cause.
TEST_F(ScriptContextTest, TheFirstErrorIsKept) {
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_NONE);
    RZ_Script_SetError(SCR_ERR_ARGUMENT);
    RZ_Script_SetError(SCR_ERR_MEMORY);
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_ARGUMENT);
}

TEST_F(ScriptContextTest, TheStackHoldsTwentyValuesAndMovesThemIn) {
    ASSERT_TRUE(RZ_Script_EvalStack_Create());
    for (int i = 0; i < SCR_EVAL_STACK_SIZE; ++i) {
        ScriptVar v = RZ_Script_Val_Int(i);
        RZ_Script_EvalStack_Push(&v);
        // The push takes the value over and leaves the source uninitialized, so a value has one
        // owner at a time.
        EXPECT_EQ(v.type, VAL_TYPE_UNINITIALIZED);
    }
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_NONE);
    ScriptVar extra = RZ_Script_Val_Int(20);
    RZ_Script_EvalStack_Push(&extra);
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_OVERFLOW);
    EXPECT_EQ(extra.type, VAL_TYPE_INT) << "a refused value stays with the caller";
    // Values come back last in, first out, which also shows that the refused push changed nothing
    // on the full stack.
    for (int i = SCR_EVAL_STACK_SIZE - 1; i >= 0; --i) EXPECT_EQ(RZ_Script_EvalStack_Pop().val.i, i);
    EXPECT_TRUE(is_estack_empty());
    EXPECT_EQ(RZ_Script_EvalStack_Pop().type, VAL_TYPE_INVALID);
    RZ_Script_EvalStack_Delete(RZ_Script_Ctx_Get()->es);
    // Cleared after the delete so the context does not keep a pointer to a stack that is gone.
    RZ_Script_Ctx_Get()->es = nullptr;
}

}  // namespace

}  // namespace context_test
