// A go or prev asked for while a WMLScript runs is refused with 166; other
// tasks run.
#include <gtest/gtest.h>

#include "rz_wml_scrproxy.h"
#include "agent_test_support.h"
#include "rz_wml_history.h"
#include "rz_wml_task.h"

namespace scriptbusy_test {

namespace {

using namespace wmlt;

// Runs the tasks of four anchors against a proxy built by hand, whose state field alone plays the
// part of the script.
class WmlScriptBusy : public WmlAgentTest {};

TEST_F(WmlScriptBusy, GoAndPrevWaitForTheRunningScript) {
    ASSERT_EQ(RZ_Wml_History_SetResponseUrl(&interp_, P(U("http://h.test/d.wml#c1"))), RZ_STAT_SUCCESS);
    ASSERT_TRUE(LoadCompiled("<wml><card id=\"c1\"><p><anchor href=\"#c2\">h</anchor><anchor>g<go href=\"#c2\"/>"
                             "</anchor><anchor>p<prev/></anchor><anchor>r<refresh><setvar name=\"r\" value=\"1\"/>"
                             "</refresh></anchor></p></card><card id=\"c2\"><p>two</p></card></wml>"));
    std::vector<RZ_Wml_Element_t> anchors{Find(Card(), RZ_WML_ELEM_ANCHOR)};
    // Collects the siblings after the first anchor until there are no more. The order matters
    // below: 0 is the plain href, 1 the go, 2 the prev and 3 the refresh.
    for (RZ_Wml_Element_t next; RZ_Wml_Decoder_GetNextSibling(interp_.decoder, &anchors.back(), &next);)
        anchors.push_back(next);
    ASSERT_EQ(anchors.size(), 4u);

    RZ_ScrProxy_t proxy{};
    wae_.scrProxy = &proxy;
    // These states count as busy; state 3, set further down, lets the same href anchor through.
    for (const RZ_Uint8 state : {1, 2, 4}) {
        SCOPED_TRACE(static_cast<int>(state));
        proxy.state = state;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(RZ_Wml_ExecuteTask(&interp_, &anchors[i]), RZ_STAT_WML_SCRIPT_BUSY);
        EXPECT_EQ(RZ_Wml_CheckScriptBusy(&interp_, &anchors[1]), RZ_STAT_WML_SCRIPT_BUSY);
        // The refusal depends on the task and not on the state alone, so the refresh passes in
        // each of the three states.
        EXPECT_EQ(RZ_Wml_CheckScriptBusy(&interp_, &anchors[3]), RZ_STAT_SUCCESS);
    }
    EXPECT_EQ(RZ_Wml_ExecuteTask(&interp_, &anchors[3]), RZ_STAT_SUCCESS) << "a refresh runs";
    EXPECT_EQ(Get("r"), "1");
    proxy.state = 3;  // finished
    EXPECT_EQ(RZ_Wml_ExecuteTask(&interp_, &anchors[0]), RZ_STAT_SUCCESS);
    // The proxy is a local variable, so the context must let go of it before the fixture is torn
    // down.
    wae_.scrProxy = nullptr;
}

}  // namespace

}  // namespace scriptbusy_test
