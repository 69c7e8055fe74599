// The select list and the page options list on a running UI task with the
// panel server. The select list is fed through the widget interface from a
// select request as a select box's skin makes it (a test-local walk over a
// tree of options and groups); the panel's notifications are sent as the
// list widget would. The options list runs the options-list dialog; its
// actions reach recorders, the stand-ins and the start-URL application.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sett_dialogs.h"
#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "inbox_server.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "opt_app.h"
#include "pnl_list.h"
#include "rz_optionslist.h"
#include "rz_selectlist.h"
#include "rz_system_timer_ujx.h"
#include "rz_widgetif.h"
#include "rzx_mem_ujx.h"
#include "brsett.h"
#include "start_url_app.h"
#include "text.h"
#include "ui_browser_recorder.h"
#include "os.h"
#include "zn.h"

namespace lists_test {

namespace {

using namespace dialog_test;
using uib::g_calls;

constexpr RZ_Word kSkin = 0x5151;
uib::Recorder* g_app = nullptr;
uib::Recorder* g_textMessage = nullptr;  // in the place of the text-message application
uib::Recorder* g_bookmarks = nullptr;    // in the place of the bookmarks application (0x5B)

RZWidgetIF* W() { return RZWidgetIF_Instance(); }
SelectList* L() { return SelectList_Instance(); }
OptionsList* O() { return OptionsList_Instance(); }

// The harness routes only its own objects to the UI task: the inbox
// server's and the browser settings' objects join them, as on the phone.
std::uint8_t g_routes[0x140];
void RouteInboxServerHere() {
    for (std::uint16_t o = 0; o < sizeof g_routes; ++o) g_routes[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
    g_routes[INBOX_SERVER_OBJECT] = static_cast<std::uint8_t>(os_running_task_get());
    g_routes[BROWSER_SETT_OBJECT] = static_cast<std::uint8_t>(os_running_task_get());
    zn_object_table_use(g_routes, sizeof g_routes);
}

// Confirmation queries started since the last Create (or mark).
unsigned g_confqBase = 0;
int Asked() { return static_cast<int>(confq_test::Started() - g_confqBase); }

void Create() {
    InUi([] {
        RouteInboxServerHere();
        RZWidgetIF_Create(RZWIDGETIF_OBJECT);
        SelectList_Create(SELECTLIST_OBJECT);
        OptionsList_Create(OPTIONSLIST_OBJECT);
        g_bookmarks = uib::MakeRecorder(0x5B);
        g_textMessage = uib::MakeRecorder(0x68);
        INBOXServer_ResetForTest();
        INBOXServer_Create(INBOX_SERVER_OBJECT);
        g_app = uib::MakeRecorder(0x56);
        // The text service's result buffer is made at its first use and
        // kept: made here, it stays out of the tests' block counts.
        text_get(TEXT_ID(2776), text_current_language);
        g_calls.clear();
    });
    g_confqBase = confq_test::Started();
}

void Send(void* to, std::uint16_t event, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    InUi([=] { ooc_send(to, event, a1, a2, a3); });
}
void Notify(std::uint16_t n, OocWord a = 0, OocWord c = 0) { Send(L(), PANELAPP_NOTIFIED, n, a, c); }

// ---- A select box as its skin walks it ----

struct Node {
    std::u16string text;
    bool group;
    RZ_Uint8 selected;
    std::vector<Node> children;
};
Node Option(const std::u16string& t, RZ_Uint8 selected = 0) { return {t, false, selected, {}}; }
Node Group(const std::u16string& t, std::vector<Node> c) { return {t, true, 0, std::move(c)}; }

RZ_Ucs2* Copy(const std::u16string& s) { return s.empty() ? nullptr : uib::HeapText(s); }

RZ_Status_t NextItem(RZ_FBox_SelectListRequest* r, void*) {
    RZ_FBox_SelectListFrame* f = r->current;
    r->endOfGroup = 0;
    auto* children = static_cast<std::vector<Node>*>(f->container);
    if (f->index == f->count) {
        r->endOfGroup = 1;
        if (f == &r->root) {
            f->index = RZ_FBOX_SELECTLIST_END;
        } else {
            r->current = f->link;
            ++r->current->index;
            delete f;
        }
        return RZ_STAT_SUCCESS;
    }
    Node& child = (*children)[f->index];
    if (!child.group) {
        f->isOption = 1;
        f->selected = child.selected;
        f->text = Copy(child.text);
        ++f->index;
        return RZ_STAT_SUCCESS;
    }
    auto* g = new RZ_FBox_SelectListFrame{Copy(child.text), f, &child.children, 0,
                                          static_cast<RZ_Uint8>(child.children.size()), 0, 0};
    r->current = g;
    return RZ_STAT_SUCCESS;
}

std::vector<Node> g_tree;
// Shows the tree as the skin would: the request lives during the call.
void ShowTree(std::vector<Node> tree, bool multiple, const std::u16string& title = u"Pick") {
    g_tree = std::move(tree);
    InUi([&] {
        RZ_FBox_SelectListRequest r{};
        r.title = uib::HeapText(title);
        r.current = &r.root;
        r.nextItem = NextItem;
        r.root = {nullptr, nullptr, &g_tree, 0, static_cast<RZ_Uint8>(g_tree.size()), 0, 0};
        r.multiple = multiple ? 1 : 0;
        RZWidgetIF_ShowSelectList(&r, kSkin, uib::RecordResult);
    });
}

std::vector<RZ_Uint8> Codes() {
    std::vector<RZ_Uint8> codes;
    for (RZ_Uint16 i = 0; L()->stream && i < L()->stream->count; ++i) codes.push_back(L()->stream->elements[i].code);
    return codes;
}
std::u16string ValueText(RZ_Uint16 i) { return uib::Text(ooc_as<const RZ_Ucs2>(L()->stream->elements[i].value)); }

const std::vector<Node> kTree = {Option(u"A"), Group(u"G", {Option(u"B"), Option(u"C")}), Option(u"D", 1)};

// The stream of option A, group G with B and C, and D, in the order of the
// page; the list opens highlighted on the first selected option (the third
// entry here) and a single choice calls back with the option's text.
void SingleChoiceFromTheStream() {
    Create();
    const unsigned blocks = LiveBlocks();
    ShowTree(kTree, false);
    ASSERT_NE(L()->stream, nullptr);
    EXPECT_EQ(Codes(), (std::vector<RZ_Uint8>{55, 53, 2, 52, 53, 2, 53, 2, 2, 53, 2, 2}));
    EXPECT_EQ(ValueText(0), u"Pick");
    EXPECT_EQ(ValueText(3), u"G");
    EXPECT_EQ(ValueText(6), u"C");
    EXPECT_EQ(L()->stream->elements[9].selected, 1);
    EXPECT_EQ(L()->owner, W());
    EXPECT_EQ(L()->multiple, 0);
    EXPECT_EQ(W()->kind, RZWIDGETIF_KIND_SELECT);
    EXPECT_EQ(uib::Ids(g_app), std::vector<std::uint16_t>{0x421C});
    EXPECT_EQ(L()->shown, 1);
    EXPECT_EQ(L()->highlighted, 3) << "D, the third entry";
    const SelectListStream* shown = L()->stream;
    ShowTree({Option(u"other")}, false);
    EXPECT_EQ(L()->stream, shown) << "one list at a time";
    InUi([] {
        EXPECT_EQ(ooc_send1(L(), SELECTLIST_LEVEL_SIZE, 0), 4u) << "the head, A, G and D";
        EXPECT_EQ(ooc_send1(L(), SELECTLIST_LEVEL_SIZE, 3), 3u) << "G, B and C";
        EXPECT_EQ(ooc_send(L(), SELECTLIST_STEP_OVER, 0, 3, 0), 9u) << "after G's closing code";
        EXPECT_EQ(ooc_send(L(), SELECTLIST_STEP_OVER, 0, 1, 0), 3u);
    });
    ASSERT_TRUE(SettleUntil([] { return L()->panelOpen == 1; }));
    Notify(146, 0, 1);
    EXPECT_EQ(L()->highlighted, 1);
    Notify(145);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].a2, kSkin);
    EXPECT_EQ(g_calls[0].text, u"A");
    EXPECT_EQ(L()->shown, 0);
    ASSERT_TRUE(SettleUntil([] { return L()->stream == nullptr; })) << "freed when the panel closed";
    EXPECT_EQ(L()->levels, nullptr);
    EXPECT_EQ(LiveBlocks(), blocks);
}

// A group opens as a sub-list; back returns to the level above highlighted
// on the group, and back at the top of a single-choice list reports no
// option (entry 0), which reaches the skin without a text.
void GroupsAsSubListsAndBack() {
    Create();
    ShowTree(kTree, false);
    ASSERT_TRUE(SettleUntil([] { return L()->panelOpen == 1; }));
    Notify(146, 0, 2);
    Notify(145);
    ASSERT_NE(L()->levels, nullptr);
    EXPECT_EQ(L()->levels->count, 3u) << "G, B and C";
    EXPECT_EQ(L()->highlighted, 1);
    EXPECT_TRUE(g_calls.empty());
    ASSERT_TRUE(SettleUntil([] { return L()->panelOpen == 1; })) << "reopened on the group's level";
    Notify(146, 0, 2);
    Notify(145);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].text, u"C") << "an option of the group";
    ASSERT_TRUE(SettleUntil([] { return L()->stream == nullptr; }));

    g_calls.clear();
    ShowTree(kTree, false);
    ASSERT_TRUE(SettleUntil([] { return L()->panelOpen == 1; }));
    Notify(146, 0, 2);
    Notify(145);
    ASSERT_TRUE(SettleUntil([] { return L()->panelOpen == 1; }));
    Notify(143);
    EXPECT_EQ(L()->levels->count, 4u) << "the top level again";
    EXPECT_EQ(L()->highlighted, 2) << "on the group left";
    ASSERT_TRUE(SettleUntil([] { return L()->panelOpen == 1; }));
    Notify(143);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].text, u"") << "nothing chosen";
    EXPECT_EQ(L()->shown, 0);
    ASSERT_TRUE(SettleUntil([] { return L()->stream == nullptr; }));
}

// Multiple choice: select toggles the option's selected byte and reports
// it (the skin toggles the option by its text); back at the top reports
// source 4, which the widget interface ignores.
void MultipleChoiceAndBack() {
    Create();
    ShowTree(kTree, true);
    ASSERT_TRUE(SettleUntil([] { return L()->panelOpen == 1; }));
    Notify(146, 0, 1);
    Notify(145);
    EXPECT_EQ(L()->stream->elements[1].selected, 1);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].text, u"A");
    EXPECT_EQ(L()->entry[1], 144u) << "icon of a selected option";
    Notify(145);
    EXPECT_EQ(L()->stream->elements[1].selected, 0);
    EXPECT_EQ(L()->entry[1], 145u);
    EXPECT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(L()->shown, 1) << "the list stays";
    Notify(143);
    EXPECT_EQ(g_calls.size(), 2u) << "source 4: no callback";
    EXPECT_EQ(L()->shown, 0);
    ASSERT_TRUE(SettleUntil([] { return L()->stream == nullptr; }));
}

// An option without a text is listed as "..."; group and option icons by
// choice mode; a select box without options shows no list and keeps no
// title.
void EmptyOptionsAndAnEmptySelect() {
    Create();
    const unsigned blocks = LiveBlocks();
    ShowTree({Option(u""), Group(u"G", {}), Option(u"x", 1)}, false);
    EXPECT_EQ(Codes(), (std::vector<RZ_Uint8>{55, 53, 2, 52, 2, 53, 2, 2})) << "an empty group, then the option";
    Send(L(), SELECTLIST_NEXT_ITEM, 1);
    EXPECT_EQ(uib::Text(ooc_as<const RZ_Ucs2>(L()->entry[0])), u"...");
    EXPECT_EQ(L()->entry[1], 148u) << "single choice, not selected";
    EXPECT_EQ(L()->entry[2], 32203u);
    Send(L(), SELECTLIST_NEXT_ITEM, 2);
    EXPECT_EQ(L()->entry[1], 146u) << "a group";
    Send(L(), SELECTLIST_NEXT_ITEM, 3);
    EXPECT_EQ(L()->entry[1], 147u) << "single choice, selected";
    ASSERT_TRUE(SettleUntil([] { return L()->panelOpen == 1; }));
    Send(L(), SELECTLIST_CLOSE);
    ASSERT_TRUE(SettleUntil([] { return L()->stream == nullptr; }));
    EXPECT_EQ(LiveBlocks(), blocks);

    InUi([] { uib::Clear(g_app); });
    const RZ_Uint32 kind = W()->kind;
    ShowTree({}, false);
    EXPECT_EQ(L()->stream, nullptr);
    EXPECT_EQ(L()->shown, 0);
    EXPECT_TRUE(uib::Ids(g_app).empty()) << "nothing shown, the focus stays";
    EXPECT_EQ(W()->kind, kind);
    EXPECT_EQ(LiveBlocks(), blocks) << "the title freed";
}

ListPanel* SelectListPanel() { return static_cast<ListPanel*>(ChildOf(L(), 2)); }
// Waits until the list holds its page of items and every item has its text.
void UntilDrawn() {
    ASSERT_TRUE(SettleUntil([] {
        const ListPanel* list = SelectListPanel();
        return L()->panelOpen == 1 && L()->filled == 1 && L()->pending == 0 && L()->items == nullptr && list &&
               list->valid.count > 0;
    }));
    Settle();
}

// The full text of an entry goes to the text viewer with the select list's
// own callback; the viewer's end gives the skin's callback back.
void TheFullTextThroughTheViewer() {
    Create();
    ShowTree(kTree, false);
    ASSERT_TRUE(SettleUntil([] { return L()->panelOpen == 1; }));
    UntilDrawn();
    Notify(146, 0, 1);
    Key('#');  // the full text
    ASSERT_NE(W()->viewDelegate, nullptr);
    EXPECT_EQ(W()->kind, RZWIDGETIF_KIND_VIEWER);
    EXPECT_EQ(W()->savedCallback, uib::RecordResult);
    ASSERT_TRUE(SettleUntil([] { return W()->viewDelegate && PanelOf(W()->viewDelegate); }));
    Key(0xE004);  // the viewer left as the user leaves it
    ASSERT_TRUE(SettleUntil([] { return W()->viewDelegate == nullptr; }));
    EXPECT_EQ(W()->callback, uib::RecordResult) << "the skin's callback again";
    EXPECT_EQ(W()->callbackObject, kSkin);
    EXPECT_TRUE(g_calls.empty());
    Notify(145);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].text, u"A");
    ASSERT_TRUE(SettleUntil([] { return L()->stream == nullptr; }));
}

// ---- The select list as drawn ----

// Five options, the third chosen: the title, the radio marks, the chosen
// option highlighted, no scroll bar; down moves the highlight, select
// answers the skin with the option.
void SingleChoiceDrawn() {
    Create();
    ShowTree({Option(u"Red"), Option(u"Green"), Option(u"Blue", 1), Option(u"Cyan"), Option(u"Magenta")}, false,
             u"Colour");
    UntilDrawn();
    EXPECT_EQ(SelectListPanel()->focus, 2);
    EXPECT_TRUE(golden::MatchesGolden("select_single", gdi_lcd_disp));
    Key(0xE008);
    EXPECT_EQ(SelectListPanel()->focus, 3);
    EXPECT_EQ(L()->highlighted, 4) << "Cyan, the fourth entry";
    EXPECT_TRUE(golden::MatchesGolden("select_single_down", gdi_lcd_disp));
    Key(0xE003);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].text, u"Cyan");
    ASSERT_TRUE(SettleUntil([] { return L()->stream == nullptr; }));
}

// The phone's select key chooses in a single-choice list and toggles in a
// multiple-choice one, as the left soft key does.
void TheSelectKeyChooses() {
    Create();
    ShowTree({Option(u"Red"), Option(u"Green", 1), Option(u"Blue")}, false, u"Colour");
    UntilDrawn();
    Key(0xE008);
    Key(0xE005);
    ASSERT_EQ(g_calls.size(), 1u) << "the select key chose";
    EXPECT_EQ(g_calls[0].text, u"Blue");
    ASSERT_TRUE(SettleUntil([] { return L()->stream == nullptr; }));

    g_calls.clear();
    ShowTree({Option(u"Red"), Option(u"Green")}, true, u"Colour");
    UntilDrawn();
    Key(0xE005);
    ASSERT_EQ(g_calls.size(), 1u) << "the select key toggled";
    EXPECT_EQ(g_calls[0].text, u"Red");
    EXPECT_EQ(L()->stream->elements[1].selected, 1);
    EXPECT_EQ(L()->shown, 1) << "the list stays";
    Key(0xE004);
    ASSERT_TRUE(SettleUntil([] { return L()->stream == nullptr; }));
}

// Multiple choice, longer than the screen: check boxes, a group's mark,
// "..." for the empty option and the scroll bar; select toggles the
// highlighted option and reports it, and its mark changes.
void MultipleChoiceDrawn() {
    Create();
    ShowTree({Option(u"Milk"), Group(u"Fruit", {Option(u"Apple"), Option(u"Pear")}), Option(u"Tea", 1), Option(u""),
              Option(u"Bread"), Option(u"Eggs"), Option(u"Rice"), Option(u"Salt"), Option(u"Jam")},
             true, u"Shopping");
    UntilDrawn();
    EXPECT_EQ(L()->highlighted, 3) << "Tea";
    EXPECT_TRUE(golden::MatchesGolden("select_multiple", gdi_lcd_disp));
    // The select key while another item is still on its way to the list
    // widget (here the first one, asked for again): each row keeps its own
    // text, and the toggled one shows its new mark.
    InUi([] {
        ooc_send(L(), PANELAPP_NOTIFIED, 71, 1, 0);
        ASSERT_EQ(L()->delivering, 1) << "the first item on its way";
        ooc_send(L(), PANELAPP_NOTIFIED, 145, 0, 0);
    });
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].text, u"Tea");
    EXPECT_EQ(L()->stream->elements[9].selected, 0) << "Tea no longer chosen";
    ASSERT_TRUE(SettleUntil([] { return L()->delivering == 0 && L()->toggledCount == 0; }));
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("select_multiple_toggled", gdi_lcd_disp));
    Key(0xE004);
    ASSERT_TRUE(SettleUntil([] { return L()->stream == nullptr; })) << "back at the top leaves the list";
    EXPECT_EQ(g_calls.size(), 1u);
}

// Down past the page brings the later options in with their texts and
// moves the scroll bar; select on a group opens its options as a list of
// their own, and back returns to the group.
void ScrollingAndAGroup() {
    Create();
    ShowTree({Option(u"Milk"), Group(u"Fruit", {Option(u"Apple"), Option(u"Pear", 1)}), Option(u"Tea"), Option(u""),
              Option(u"Bread"), Option(u"Eggs"), Option(u"Rice"), Option(u"Salt"), Option(u"Jam")},
             false, u"Shopping");
    UntilDrawn();
    for (int i = 0; i < 8; ++i) Key(0xE008);
    UntilDrawn();
    EXPECT_EQ(SelectListPanel()->focus, 8);
    EXPECT_EQ(L()->highlighted, 9) << "Jam";
    EXPECT_TRUE(golden::MatchesGolden("select_scrolled", gdi_lcd_disp));
    for (int i = 0; i < 7; ++i) Key(0xE007);
    EXPECT_EQ(L()->highlighted, 2) << "Fruit";
    Key(0xE003);
    UntilDrawn();
    EXPECT_EQ(L()->levels->count, 3u) << "Fruit, Apple and Pear";
    EXPECT_EQ(SelectListPanel()->focus, 0);
    EXPECT_TRUE(golden::MatchesGolden("select_group", gdi_lcd_disp));
    Key(0xE004);
    UntilDrawn();
    EXPECT_EQ(L()->highlighted, 2) << "back on the group";
    EXPECT_EQ(SelectListPanel()->focus, 1);
    EXPECT_TRUE(g_calls.empty());
    Key(0xE004);
    ASSERT_TRUE(SettleUntil([] { return L()->stream == nullptr; }));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].text, u"") << "left without a choice";
}

// ---- The page options list ----

const RZ_Ucs2* T(const char16_t* s) { return reinterpret_cast<const RZ_Ucs2*>(s); }

// The engine's three items, then page items up to 19; the twentieth is
// refused. A change of a missing item changes nothing.
void NineteenItems() {
    Create();
    InUi([] {
        RZ_UJXOptionList_Open();
        ASSERT_EQ(O()->itemCount, 3u);
        EXPECT_EQ(O()->items[0].text, nullptr);
        EXPECT_EQ(static_cast<std::intptr_t>(O()->items[1].id), -2);
        EXPECT_EQ(O()->items[1].text, TEXT_ID(0x0521));
        EXPECT_EQ(static_cast<std::intptr_t>(O()->items[2].id), -3);
        EXPECT_EQ(O()->items[2].text, TEXT_ID(0x05A4));
        for (const auto& item : O()->items[0].flag == 0 ? std::vector<int>{0, 1, 2} : std::vector<int>{})
            EXPECT_EQ(O()->items[item].flag, 0);
        const char16_t link[] = u"link";
        for (int i = 0; i < 16; ++i) EXPECT_EQ(RZ_UJXOptionList_AddEntry(T(link), 100 + i, 1), 1u) << i;
        EXPECT_EQ(O()->itemCount, 19u);
        EXPECT_EQ(RZ_UJXOptionList_AddEntry(T(link), 200, 1), 0u) << "the twentieth";
        EXPECT_EQ(O()->itemCount, 19u);
        EXPECT_EQ(uib::Text(O()->items[18].text), u"link");
        EXPECT_NE(O()->items[18].text, T(link)) << "a copy";
        EXPECT_EQ(ooc_send(O(), OPTIONSLIST_CHANGE, 19, 0, 5), 0u);
        EXPECT_EQ(ooc_send(O(), OPTIONSLIST_CHANGE, 18, 0, 5), 1u);
        EXPECT_EQ(O()->items[18].id, 5u);
        EXPECT_EQ(ooc_send(O(), OPTIONSLIST_CHANGE, 18, 2, ooc_ptr(T(u"renamed"))), 1u);
        EXPECT_EQ(uib::Text(O()->items[18].text), u"renamed");
        EXPECT_EQ(ooc_send(O(), OPTIONSLIST_CHANGE, 18, 1, 0), 1u);
        EXPECT_EQ(O()->items[18].flag, 0);
        EXPECT_EQ(ooc_send(O(), OPTIONSLIST_CHANGE, 18, 3, 0), 0u) << "no such field";
        ooc_send0(O(), OPTIONSLIST_CLEAR);
        EXPECT_EQ(O()->itemCount, 0u);
        EXPECT_EQ(ooc_send(O(), OPTIONSLIST_CHANGE, 0, 1, 1), 0u) << "an empty list";
    });
}

// The list shown: entries 0 and 1, the flagged page items, entries 2 to 11.
void TheListAsShown() {
    Create();
    InUi([] {
        ooc_send2(O(), OPTIONSLIST_START, 1, 2);
        ooc_send(O(), OPTIONSLIST_ADD, ooc_ptr(T(u"hidden")), 7, 0);
        ooc_send(O(), OPTIONSLIST_ADD, ooc_ptr(T(u"Page one")), 8, 1);
        ooc_send(O(), OPTIONSLIST_ADD, ooc_ptr(T(u"Page two")), 9, 1);
        ooc_send0(O(), OPTIONSLIST_SHOW);
    });
    ASSERT_NE(O()->request, nullptr);
    ASSERT_NE(O()->dialog, nullptr);
    const OptListDelegStart* r = O()->request;
    EXPECT_EQ(r->count, 14);
    EXPECT_EQ(O()->pageItemCount, 2u);
    EXPECT_EQ(r->items[0], TEXT_ID(3127));
    EXPECT_EQ(r->items[1], TEXT_ID(3118));
    EXPECT_EQ(uib::Text(r->items[2]), u"Page one");
    EXPECT_EQ(uib::Text(r->items[3]), u"Page two");
    EXPECT_EQ(r->items[4], TEXT_ID(3008));
    EXPECT_EQ(r->items[13], TEXT_ID(3124));
    EXPECT_EQ(r->title, TEXT_ID(2005));
    EXPECT_EQ(r->texts[0], TEXT_ID(2776));
    EXPECT_EQ(r->texts[1], TEXT_ID(2731));
    EXPECT_EQ(r->flags, 0x4608u);
    EXPECT_EQ(r->selected, 0);
    EXPECT_EQ(O()->state, 1u);
    Send(O(), OPTIONSLIST_SHOW);
    EXPECT_EQ(O()->request, r) << "a list already shown";
    // The page item chosen (its entry id is 13): 0x4223 with its id.
    Send(O(), OPT_DELEG_FOCUS, 3);
    Send(O(), OPT_DELEG_CHOSEN, 3, OPT_DELEG_SOFTKEY_A, 0);
    Send(O()->dialog, OPT_DELEG_WITHDRAW);
    ASSERT_TRUE(SettleUntil([] { return O()->state == 0; }));
    EXPECT_EQ(O()->request, nullptr);
    EXPECT_EQ(O()->entries, nullptr);
    ASSERT_FALSE(g_app->events->empty());
    EXPECT_EQ(g_app->events->back().id, 0x4223);
    EXPECT_EQ(g_app->events->back().a1, 9u);
}

// The leave entry (11) and a confirmation close the browser and delete the
// items; the second button goes back to the page.
void LeaveAndConfirmClosing() {
    Create();
    for (const bool confirm : {true, false}) {
        InUi([confirm] {
            uib::Clear(g_app);
            ooc_send2(O(), OPTIONSLIST_START, 1, 2);
            ooc_send(O(), OPTIONSLIST_ADD, ooc_ptr(T(u"Page")), 8, 1);
            ooc_send0(O(), OPTIONSLIST_SHOW);
        });
        ASSERT_NE(O()->dialog, nullptr);
        Send(O(), OPT_DELEG_FOCUS, 12);
        EXPECT_EQ(O()->highlightedId, 11u);
        Send(O(), OPT_DELEG_CHOSEN, 12, OPT_DELEG_SOFTKEY_A, 0);
        Send(O()->dialog, OPT_DELEG_WITHDRAW);
        // The user confirms with key A or takes the second button, key B.
        confq_test::Shown q;
        ASSERT_TRUE(confq_test::Answer(confirm, &q)) << confirm;
        ASSERT_TRUE(SettleUntil([] { return O()->state == 0; })) << confirm;
        EXPECT_EQ(q.prompt, confq_test::Text(3101));
        EXPECT_EQ(q.key_a, confq_test::Text(2795));
        EXPECT_EQ(q.key_b, confq_test::Text(2763));
        const auto ids = uib::Ids(g_app);
        if (confirm) {
            EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x4215), 1) << "the browser closes";
            EXPECT_EQ(O()->items, nullptr) << "the items deleted";
        } else {
            EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x4215), 0);
            EXPECT_EQ(ids.back(), 0x421B) << "back to the page";
            EXPECT_NE(O()->items, nullptr);
        }
    }
}

// The page's items as the content handler and the view leave them: item 0
// the focused box's action (id -1, shown while a box has the focus), the
// engine's hidden items -2 and -3, then a do element's entry. The list
// opens on the focused box's action when it is shown (the first page entry,
// 12), else on the first entry; either way no question is asked and the
// browser stays. The entry chosen there goes to the browser with its id.
void TheListOpensOnTheFocusedBoxsAction() {
    Create();
    struct Case {
        RZ_Uint8 actionShown;
        RZ_Word actionId;
        std::uint8_t selected;   // where the list opens
        std::uint8_t chosen;     // the position chosen
        std::int32_t sent;       // the id the browser gets
    };
    static const Case kCases[] = {
        {1, static_cast<RZ_Word>(-1), 2, 2, -1},  // a link has the focus: its action
        {1, static_cast<RZ_Word>(-1), 2, 3, 4},   // the do below it
        {0, static_cast<RZ_Word>(-1), 0, 2, 4},   // no focused box: the do is the first page entry
        {1, 7, 0, 2, 7},                          // a shown item of another id is no focused box
    };
    for (const Case& c : kCases) {
        const std::string what = "shown " + std::to_string(c.actionShown) + " id " +
                                 std::to_string(static_cast<std::int32_t>(c.actionId)) + " chosen " +
                                 std::to_string(c.chosen);
        InUi([c] {
            uib::Clear(g_app);
            ooc_send2(O(), OPTIONSLIST_START, 1, 2);
            ooc_send(O(), OPTIONSLIST_ADD, ooc_ptr(T(u"Open link")), c.actionId, c.actionShown);
            ooc_send(O(), OPTIONSLIST_ADD, ooc_ptr(TEXT_ID(0x0521)), static_cast<RZ_Word>(-2), 0);
            ooc_send(O(), OPTIONSLIST_ADD, ooc_ptr(TEXT_ID(0x05A4)), static_cast<RZ_Word>(-3), 0);
            ooc_send(O(), OPTIONSLIST_ADD, ooc_ptr(T(u"Go")), 4, 1);
            ooc_send0(O(), OPTIONSLIST_SHOW);
        });
        EXPECT_EQ(Asked(), 0) << what << ": no question";
        EXPECT_EQ(O()->state, 1u) << what;
        ASSERT_NE(O()->request, nullptr) << what;
        ASSERT_NE(O()->dialog, nullptr) << what;
        EXPECT_EQ(O()->request->selected, c.selected) << what;
        EXPECT_EQ(O()->request->count, c.actionShown ? 14 : 13) << what;
        Send(O(), OPT_DELEG_FOCUS, c.chosen);
        Send(O(), OPT_DELEG_CHOSEN, c.chosen, OPT_DELEG_SOFTKEY_A, 0);
        Send(O()->dialog, OPT_DELEG_WITHDRAW);
        ASSERT_TRUE(SettleUntil([] { return O()->state == 0; })) << what;
        const auto ids = uib::Ids(g_app);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x4215), 0) << what << ": the browser stays";
        ASSERT_FALSE(ids.empty()) << what;
        EXPECT_EQ(g_app->events->back().id, 0x4223) << what;
        EXPECT_EQ(static_cast<std::int32_t>(g_app->events->back().a1), c.sent) << what;
    }
}

// Each fixed entry's action, chosen from the shown list.
void TheFixedEntries() {
    Create();
    InUi([] {
        BrowserSett_Create(BROWSER_SETT_OBJECT);
        BrowserSett_PagesStarted().clear();
    });
    auto choose = [](RZ_Uint16 id) {
        InUi([id] {
            uib::Clear(g_app);
            O()->state = 1;
            O()->highlightedId = id;
            ooc_send2(O(), OPTIONSLIST_ANSWER, 0, 0);
        });
    };
    choose(1);
    choose(2);
    std::vector<OocWord> opened;
    InUi([&] {
        for (const uib::Event& e : *g_bookmarks->events)
            if (e.id == 0x4320) opened.push_back(e.a1);
    });
    EXPECT_EQ(opened, (std::vector<OocWord>{0, 1}));
    choose(4);
    Settle();
    std::vector<std::uint8_t> ids;
    InUi([&] {
        for (const InboxRequestSeen& r : INBOXServer_RequestsForTest()) ids.push_back(r.id);
    });
    EXPECT_EQ(ids, std::vector<std::uint8_t>{0x14}) << "the browser asks the inbox to open";
    choose(5);
    choose(6);
    // The settings application opens the appearance and download pages.
    std::vector<std::string> pages;
    InUi([&] {
        for (const BrowserSettPageStarted& p : BrowserSett_PagesStarted()) pages.push_back(p.page);
    });
    EXPECT_EQ(pages, (std::vector<std::string>{"appearance", "download"}));
    EXPECT_EQ(O()->state, 0u);
    choose(7);
    EXPECT_EQ(uib::Ids(g_textMessage), std::vector<std::uint16_t>{0x9810});
    choose(8);
    EXPECT_EQ(uib::Ids(g_app), std::vector<std::uint16_t>{0x4212});
    choose(9);
    ASSERT_EQ(uib::Ids(g_app), std::vector<std::uint16_t>{0x4219});
    EXPECT_EQ(g_app->events->at(0).a1, ooc_ptr(O()));
    EXPECT_EQ(O()->state, 0u);
    // The cookies' answer shows the note; its end gives the focus back.
    Send(O(), OPTIONSLIST_COOKIES_CLEARED);
    EXPECT_EQ(O()->state, 11u);
    EXPECT_EQ(W()->noteText, TEXT_ID(3013));
    EXPECT_EQ(W()->kind, 2u);
    Send(W(), PANELAPP_NOTIFIED, 65, 1, 0);
    EXPECT_EQ(O()->state, 0u);
    EXPECT_EQ(uib::Ids(g_app).back(), 0x421B);
    choose(10);
    EXPECT_EQ(O()->state, 14u);
    EXPECT_EQ(uib::Ids(g_app), (std::vector<std::uint16_t>{0x422B, 0x421C})) << "the security text, then the panel";
    ASSERT_NE(W()->request, nullptr);
    EXPECT_EQ(static_cast<const RZWidgetIF_FourTextRecord*>(W()->request)->detailText, TEXT_ID(3110));
    ASSERT_TRUE(SettleUntil([] { return W()->base.handle != 0; }));
    Send(W(), PANELAPP_NOTIFIED, 177, 0, 0);
    ASSERT_TRUE(SettleUntil([] { return O()->state == 0; })) << "back: the list closes";
    choose(0);
    EXPECT_EQ(StartUrlApp_Instance()->requester, O()) << "home page for the list";
    // A finished load or focus request with flag 0 gives the browser the
    // focus; with another flag nothing.
    InUi([] { uib::Clear(g_app); });
    Send(O(), OPTIONSLIST_FOCUS, 1);
    Send(O(), 0x4313, 1);
    EXPECT_TRUE(uib::Ids(g_app).empty());
    Send(O(), OPTIONSLIST_FOCUS, 0);
    Send(O(), 0x4313, 0);
    EXPECT_EQ(uib::Ids(g_app), (std::vector<std::uint16_t>{0x421B, 0x421B}));
}

TEST(BrowserSelectList, SingleChoiceFromTheStream) { dialog_test::Run(SingleChoiceFromTheStream); }
TEST(BrowserSelectList, GroupsAsSubListsAndBack) { dialog_test::Run(GroupsAsSubListsAndBack); }
TEST(BrowserSelectList, MultipleChoiceAndBack) { dialog_test::Run(MultipleChoiceAndBack); }
TEST(BrowserSelectList, EmptyOptionsAndAnEmptySelect) { dialog_test::Run(EmptyOptionsAndAnEmptySelect); }
TEST(BrowserSelectList, TheFullTextThroughTheViewer) { dialog_test::Run(TheFullTextThroughTheViewer); }
TEST(BrowserSelectList, SingleChoiceDrawn) { dialog_test::Run(SingleChoiceDrawn); }
TEST(BrowserSelectList, TheSelectKeyChooses) { dialog_test::Run(TheSelectKeyChooses); }
TEST(BrowserSelectList, MultipleChoiceDrawn) { dialog_test::Run(MultipleChoiceDrawn); }
TEST(BrowserSelectList, ScrollingAndAGroup) { dialog_test::Run(ScrollingAndAGroup); }
TEST(BrowserOptionsList, NineteenItems) { dialog_test::Run(NineteenItems); }
TEST(BrowserOptionsList, TheListAsShown) { dialog_test::Run(TheListAsShown); }
TEST(BrowserOptionsList, LeaveAndConfirmClosing) { dialog_test::Run(LeaveAndConfirmClosing); }
TEST(BrowserOptionsList, TheListOpensOnTheFocusedBoxsAction) { dialog_test::Run(TheListOpensOnTheFocusedBoxsAction); }
TEST(BrowserOptionsList, TheFixedEntries) { dialog_test::Run(TheFixedEntries); }

}  // namespace

}  // namespace lists_test
