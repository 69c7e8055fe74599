// A form's select box with the phone's select list on a running UI task:
// the list read through the select skin's own request, a choice coming back
// through the widget interface to the option of that text, and a select box
// that goes while its list is open (the answer then calls nothing).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dialog_harness.h"
#include "fbox_test_liaison.h"
#include "rz_browser_appservices.h"
#include "rz_fbox_select.h"
#include "rz_selectlist.h"
#include "rz_widgetif.h"
#include "ui_browser_recorder.h"

namespace select_skin_test {

namespace {

using namespace dialog_test;

RZWidgetIF* W() { return RZWidgetIF_Instance(); }
SelectList* L() { return SelectList_Instance(); }

std::unique_ptr<fboxtest::Liaison> g_liaison;
RZ_FBox_SelectBox_t* g_box = nullptr;

void Notify(std::uint16_t n, OocWord a = 0, OocWord c = 0) {
    InUi([=] { ooc_send(L(), PANELAPP_NOTIFIED, n, a, c); });
}

RZ_FBox_OptionBox_t* NewOption(std::uintptr_t id, const char16_t* text) {
    fboxtest::Liaison& l = *g_liaison;
    l[id].group = 1;
    return RZ_FBox_OptionBox_New(1, nullptr, fboxtest::Id(id), l.get(), fboxtest::NewText(text));
}

// A single-choice select box of option A, group G with B and C, and option
// D (selected) on the phone's application services, its list opened as an
// activation opens it.
void OpenSelect() {
    InUi([] {
        RZWidgetIF_Create(RZWIDGETIF_OBJECT);
        SelectList_Create(SELECTLIST_OBJECT);
        uib::MakeRecorder(0x56);
        g_liaison = std::make_unique<fboxtest::Liaison>();
        fboxtest::Liaison& l = *g_liaison;
        g_box = RZ_FBox_SelectBox_New(1, nullptr, fboxtest::Id(1), l.get(), &RZ_Browser_AppServicesTable, 0, nullptr,
                                      fboxtest::NewText(u"Pick"));
        ASSERT_NE(g_box, nullptr);
        RZ_LMgr_Box_t* style = nullptr;
        ASSERT_EQ(RZ_FBox_SelectBox_AddOption(g_box, NewOption(10, u"A"), &style), RZ_STAT_SUCCESS);
        RZ_FBox_OptGrpBox_t* g = RZ_FBox_OptGrpBox_New(1, nullptr, fboxtest::Id(20), l.get(), fboxtest::NewText(u"G"));
        ASSERT_EQ(RZ_FBox_OptGrpBox_AddOption(g, NewOption(11, u"B")), RZ_STAT_SUCCESS);
        ASSERT_EQ(RZ_FBox_OptGrpBox_AddOption(g, NewOption(12, u"C")), RZ_STAT_SUCCESS);
        ASSERT_EQ(RZ_FBox_SelectBox_AddOptGrp(g_box, g), RZ_STAT_SUCCESS);
        ASSERT_EQ(RZ_FBox_SelectBox_AddOption(g_box, NewOption(13, u"D"), &style), RZ_STAT_SUCCESS);
        l.SetBool(13, true);
        RZ_FBox_SelectBox_OpenList(g_box);
    });
    ASSERT_TRUE(SettleUntil([] { return L()->panelOpen == 1; }));
}

std::vector<RZ_Uint8> Codes() {
    std::vector<RZ_Uint8> codes;
    for (RZ_Uint16 i = 0; L()->stream && i < L()->stream->count; ++i) codes.push_back(L()->stream->elements[i].code);
    return codes;
}
std::u16string ValueText(RZ_Uint16 i) { return uib::Text(ooc_as<const RZ_Ucs2>(L()->stream->elements[i].value)); }

void CloseSelect() {
    ASSERT_TRUE(SettleUntil([] { return L()->stream == nullptr; }));
    InUi([] {
        RZ_Object_Delete(g_box);
        g_box = nullptr;
        g_liaison.reset();
    });
}

// The list as the skin's request gives it (the same stream as a walk of
// the page's tree), and the choices: the first entry toggles option A, an
// option of the group C.
void AChoiceReachesTheOption() {
    OpenSelect();
    EXPECT_EQ(Codes(), (std::vector<RZ_Uint8>{55, 53, 2, 52, 53, 2, 53, 2, 2, 53, 2, 2}));
    EXPECT_EQ(ValueText(0), u"Pick");
    EXPECT_EQ(ValueText(3), u"G");
    EXPECT_EQ(ValueText(6), u"C");
    EXPECT_EQ(L()->stream->elements[9].selected, 1) << "D";
    InUi([] { EXPECT_EQ(W()->callbackObject, reinterpret_cast<RZ_Word>(g_box->super.skin)); });
    Notify(146, 0, 1);
    Notify(145);
    InUi([] {
        EXPECT_TRUE(g_liaison->State(10));
        EXPECT_FALSE(g_liaison->State(13));
    });
    ASSERT_TRUE(SettleUntil([] { return L()->stream == nullptr; }));
    InUi([] { RZ_FBox_SelectBox_OpenList(g_box); });
    ASSERT_TRUE(SettleUntil([] { return L()->panelOpen == 1; }));
    Notify(146, 0, 2);  // into the group
    Notify(145);
    ASSERT_TRUE(SettleUntil([] { return L()->panelOpen == 1; }));
    Notify(146, 0, 2);
    Notify(145);
    InUi([] {
        EXPECT_TRUE(g_liaison->State(12));
        EXPECT_FALSE(g_liaison->State(10));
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

}  // namespace select_skin_test
