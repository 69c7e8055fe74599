// A form's select box with the phone's select list on a running UI task:
// the list read through the select skin's own request, a choice coming back
// through the widget interface to the option of that text, and a select box
// that goes while its list is open (the answer then calls nothing).
#include <gtest/gtest.h>

#include <memory>

#include "dialog_harness.h"
#include "fbox_test_liaison.h"
#include "rz_browser_appservices.h"
#include "rz_fbox_select.h"
#include "rz_selectlist.h"
#include "rz_widgetif.h"
#include "ui_browser_recorder.h"

namespace {

using namespace dialog_test;

RZWidgetIF* W() { return RZWidgetIF_Instance(); }
SelectList* L() { return SelectList_Instance(); }

std::unique_ptr<fboxtest::Liaison> g_liaison;
RZ_FBox_SelectBox_t* g_box = nullptr;

void Notify(std::uint16_t n, OocWord a = 0, OocWord c = 0) {
    InUi([=] { ooc_send(L(), PANELAPP_NOTIFIED, n, a, c); });
}

// A single-choice select box of options A and B on the phone's application
// services, its list opened as an activation opens it.
void OpenSelect() {
    InUi([] {
        RZWidgetIF_Create(RZWIDGETIF_OBJECT);
        SelectList_Create(SELECTLIST_OBJECT);
        uib::MakeRecorder(0x56);
        g_liaison = std::make_unique<fboxtest::Liaison>();
        fboxtest::Liaison& l = *g_liaison;
        l[10].group = 1;
        l[11].group = 1;
        g_box = RZ_FBox_SelectBox_New(1, nullptr, fboxtest::Id(1), l.get(), &RZ_Browser_AppServicesTable, 0, nullptr,
                                      nullptr);
        ASSERT_NE(g_box, nullptr);
        for (std::uintptr_t id : {10u, 11u}) {
            RZ_FBox_OptionBox_t* option =
                RZ_FBox_OptionBox_New(1, nullptr, fboxtest::Id(id), l.get(), fboxtest::NewText(id == 10 ? u"A" : u"B"));
            RZ_LMgr_Box_t* style = nullptr;
            ASSERT_EQ(RZ_FBox_SelectBox_AddOption(g_box, option, &style), RZ_STAT_SUCCESS);
        }
        RZ_FBox_SelectBox_OpenList(g_box);
    });
    ASSERT_TRUE(SettleUntil([] { return L()->panelOpen == 1; }));
}

void CloseSelect() {
    ASSERT_TRUE(SettleUntil([] { return L()->stream == nullptr; }));
    InUi([] {
        RZ_Object_Delete(g_box);
        g_box = nullptr;
        g_liaison.reset();
    });
}

// The first entry chosen toggles option A through the liaison.
void AChoiceReachesTheOption() {
    OpenSelect();
    InUi([] { EXPECT_EQ(W()->callbackObject, reinterpret_cast<RZ_Word>(g_box->super.skin)); });
    Notify(146, 0, 1);
    Notify(145);
    InUi([] {
        EXPECT_TRUE(g_liaison->State(10));
        EXPECT_FALSE(g_liaison->State(11));
    });
    CloseSelect();
}

// The page goes while the list is open: the skin forgets its callback, and
// the answer that comes afterwards calls nothing (the freed skin would be
// called otherwise).
void ABoxThatGoesWhileItsListIsOpen() {
    OpenSelect();
    InUi([] {
        RZ_Object_Delete(g_box);
        g_box = nullptr;
        EXPECT_EQ(W()->callback, nullptr);
        EXPECT_EQ(W()->callbackObject, 0u);
        g_liaison->calls.clear();
    });
    Notify(146, 0, 1);
    Notify(145);
    InUi([] { EXPECT_TRUE(g_liaison->calls.empty()); });
    CloseSelect();
}

TEST(SelectSkinWithTheSelectList, AChoiceReachesTheOption) { dialog_test::Run(AChoiceReachesTheOption); }
TEST(SelectSkinWithTheSelectList, ABoxThatGoesWhileItsListIsOpen) { dialog_test::Run(ABoxThatGoesWhileItsListIsOpen); }

}  // namespace
