// A deck's input and select boxes under a document root call the browser's
// application services table (the one the engine's services record holds):
// activating the input opens the editor with the input's format and sets
// the soft keys, activating the select opens its list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppServices.h"
#include "box_test_support.h"
#include "rz_evt.h"
#include "rz_fbox_editorrequest.h"
#include "rz_fbox_input.h"
#include "rz_fbox_select.h"
#include "rz_fbox_selectlist.h"
#include "rz_mvc_shell_services.h"
#include "rzx_string.h"
#include "wml1x_test_support.h"

namespace formservices_test {

namespace {

std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

std::string Narrow(const RZ_Ucs2* s) {
    std::string out;
    for (; s && *s; ++s) out += static_cast<char>(*s);
    return out;
}

RZ_Status_t ShowInputBox(const RZ_FBox_EditorRequest_t* q, RZ_Word, RZ_Browser_DialogCallback_f) {
    Calls().push_back("editor " + Narrow(q->format));
    return RZ_STAT_SUCCESS;
}
RZ_Status_t ShowSelectList(void* request, RZ_Word, RZ_Browser_DialogCallback_f) {
    Calls().push_back("list " + Narrow(static_cast<RZ_FBox_SelectListRequest*>(request)->title));
    return RZ_STAT_SUCCESS;
}
RZ_Status_t SetLeft(RZ_Word kind) {
    Calls().push_back("left " + std::to_string(kind));
    return RZ_STAT_SUCCESS;
}
RZ_Status_t SetRight(RZ_Word kind) {
    Calls().push_back("right " + std::to_string(kind));
    return RZ_STAT_SUCCESS;
}

const RZ_Browser_AppServices_t kTable = [] {
    RZ_Browser_AppServices_t t{};
    t.showInputBox = ShowInputBox;
    t.showSelectList = ShowSelectList;
    t.setLeftSoftKey = SetLeft;
    t.setRightSoftKey = SetRight;
    return t;
}();
// The engine's record: the recording one, over the table above.
const RZ_HED_AppServices_t kEngine = [] {
    RZ_HED_AppServices_t e = RZ_HED_RecordingAppServices;
    e.table = &kTable;
    return e;
}();

// The first box of the class in pre-order, null when none.
RZ_LMgr_Box_t* Find(RZ_LMgr_Box_t* box, const void* cls) {
    if (!box) return nullptr;
    if (RZ_Object_IsInstanceOf(box, cls)) return box;
    for (RZ_Uint16 i = 0; i < bxt::ChildCount(box); ++i)
        if (RZ_LMgr_Box_t* found = Find(bxt::Child(box, i), cls)) return found;
    return nullptr;
}

// A deck with an input and a select, opened under a root whose engine
// record holds the table above.
class WmlFormServices : public w1t::Wml1xTest {
protected:
    void SetUp() override {
        w1t::Wml1xTest::SetUp();
        root_->appServices = &kEngine;
        Calls().clear();
        RZ_Wml1x_ContentHandler_t* ch =
            Open("http://example.test/form.wml",
                 "<wml><card id=\"a\"><p><input name=\"n\" format=\"*a\"/>"
                 "<select name=\"s\" title=\"Pick\"><option value=\"1\">one</option>"
                 "<option value=\"2\">two</option></select></p></card></wml>",
                 w1t::kWmlText);
        ASSERT_NE(ch, nullptr);
        tree_ = reinterpret_cast<RZ_LMgr_Box_t*>(ch->super.super.boxTree);
    }
    void TearDown() override {
        if (root_) root_->appServices = &RZ_HED_RecordingAppServices;
        w1t::Wml1xTest::TearDown();
    }
    RZ_LMgr_Box_t* tree_ = nullptr;
};

TEST_F(WmlFormServices, TheInputSetsTheSoftKeysAndOpensTheEditorThroughTheBrowsersTable) {
    auto* input = reinterpret_cast<RZ_FBox_InputBox_t*>(Find(tree_, &RZ_FBox_InputBox_Class));
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(RZ_FBox_InputBox_SetActive(input, 1, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"left 0", "right 1", "editor *a"}));
}

TEST_F(WmlFormServices, TheSelectOpensItsListThroughTheBrowsersTable) {
    RZ_LMgr_Box_t* select = Find(tree_, &RZ_FBox_SelectBox_Class);
    ASSERT_NE(select, nullptr);
    RZ_Evt_ActivateEvent_t activate;
    RZ_Evt_ActivateEvent_Initialize(&activate);
    RZ_Object_t* listener = RZ_Object_QuerySecondary(select, &RZ_LMgr_IEventListener_Class);
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(RZ_LMgr_IEventListener_ProcessEvent(listener, &activate.super), 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"list Pick"}));
}

}  // namespace

}  // namespace formservices_test
