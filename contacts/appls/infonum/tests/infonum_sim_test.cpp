// The information numbers on the simulated card: user setting 4 on, the
// card's information numbers file (a two-level tree of five records) read
// at the card's start-up; the SIM server's report makes the row available,
// the list shows the top level two at a time and then a sub-level, each
// screen equal to its picture, and the call key dials an entry's number.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "adn_card.h"
#include "cm_commgr.h"
#include "dial_common_double.h"
#include "dialog_harness.h"
#include "erase_servers.h"
#include "gdi.h"
#include "golden.h"
#include "infonum.h"
#include "note_app.h"
#include "object_recorder.h"
#include "panel_app.h"
#include "pb_test_phone.h"
#include "sec_card_fixture.h"
#include "ui_scenario.h"
#include "ui_services.h"
#include "user_setting.h"
#include "zn.h"

namespace infonum_sim {

using namespace dialog_test;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kSettingsObject = 0x41;
constexpr int kNetSlot = 7;
constexpr std::uint16_t kUp = 0xE007, kDown = 0xE008, kSelect = 0xE003, kCall = 0xE005;

// ---- The card ----

constexpr std::uint8_t kRecordLength = 23;

// A record: alpha length, status byte, the alpha, the number part (length,
// TON/NPI, BCD digits; 0xFF alone when there is no number).
Bytes InfoRecord(const std::string& name, std::uint8_t status, const Bytes& part) {
    Bytes r(kRecordLength, 0xFF);
    r[0] = static_cast<std::uint8_t>(name.size());
    r[1] = status;
    std::copy(name.begin(), name.end(), r.begin() + 2);
    std::copy(part.begin(), part.end(), r.begin() + 2 + static_cast<std::ptrdiff_t>(name.size()));
    return r;
}

// Two levels of five records:
//   0 News (top, no number)  1 Sport 1234   2 Weather 5678 (premium)
//   3 Taxi 0800              4 Help 112
simcard::Card InfoCard() {
    simcard::Card c = adn_card::Card({{"Ann", "0401"}});
    // CPHS information: both customer service profile bits, the
    // information numbers in DF GSM.
    c.ef(0x6F16)->data = {0x02, 0x03, 0x03};
    simcard::Ef csp;
    csp.id = 0x6F15;
    csp.parent = 0x7F20;
    csp.size = 22;
    csp.access = {0x11, 0xFF, 0x44};
    csp.data.assign(22, 0xFF);
    csp.data[0] = 0xD5;  // the information numbers offered
    c.put(csp);
    simcard::Ef info;
    info.id = 0x6F19;
    info.parent = 0x7F20;
    info.structure = 1;
    info.size = kRecordLength;
    info.records = 5;
    info.access = {0x11, 0xFF, 0x44};
    const Bytes records[] = {
        InfoRecord("News", 0x01, {0xFF}),
        InfoRecord("Sport", 0x02, {0x03, 0x81, 0x21, 0x43}),
        InfoRecord("Weather", 0x12, {0x03, 0x81, 0x65, 0x87}),
        InfoRecord("Taxi", 0x01, {0x03, 0x81, 0x80, 0x00}),
        InfoRecord("Help", 0x01, {0x03, 0x81, 0x11, 0xF2}),
    };
    for (const Bytes& r : records) info.data.insert(info.data.end(), r.begin(), r.end());
    c.put(info);
    return c;
}

// ---- The phone ----

// The network server's registration answer: the filter's flag 0.
void NetHook(int slot, void* self, OocWord, const std::uint8_t* p, std::uint32_t size) {
    if (slot != kNetSlot || size < 2 || p[1] != 0x00) return;
    rec::SendFrom(self, INFONUM_RES_NETWORK, INFONUM_OBJECT, {p[0], 0x01, 0, 1, 0, 8, 0, 0, 0, 0, 0, 0});
}

std::uint16_t NetObject() { return static_cast<std::uint16_t>(zn_name_query(INFONUM_RES_NETWORK) & 0x3FF); }

// In the UI task before the card starts: the phonebook server, the
// scripted security server, the feature's user setting, the network
// server's recorder and the application waiting for the SIM's report.
bool g_feature = true;
void Make() {
    pb_test_phone::ServerInUiTask();
    erase_test::UpWith(false);
    // The built-in variant has the feature off.
    ASSERT_EQ(user_setting_set(1), 0);
    if (g_feature) ASSERT_EQ(user_setting_field_set(4, 0, 0, 1), 0);
    ASSERT_NE(rec::Register(kNetSlot, NetObject(), 0), 0);
    rec::SetHooks(NetHook, nullptr);
    infonumApplication_forget();
    infonumApplication_create(INFONUM_OBJECT);
    ooc_send0(infonumApplication_instance(), CL_START);
}

infonumApplication* App() { return infonumApplication_instance(); }
std::uint8_t State() { return sec_card::InUiValue([] { return App() ? App()->app_state : std::uint8_t{0xFF}; }); }
bool ListShown() {
    return sec_card::InUiValue([] {
        return App()->app_state == INFONUM_S_LIST && App()->g.panel_state == SM_PANEL_OPEN_REPLACEABLE;
    });
}
std::u16string U(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}
std::u16string Name(unsigned slot) {
    std::u16string n;
    InUi([&] {
        const InfoNumSlot& s = App()->window[slot];
        n = s.index == 0xFF ? u"" : U(s.name);
    });
    return n;
}
void Shows(const char16_t* first, const char16_t* second, std::uint32_t current) {
    ASSERT_TRUE(sec_card::CardUntil(ListShown)) << "the list: state " << +State();
    EXPECT_EQ(Name(0), first);
    EXPECT_EQ(Name(1), second);
    EXPECT_EQ(sec_card::InUiValue([] { return App()->current; }), current);
}
void Picture(const char* name) {
    for (int i = 0; i < 5; ++i) Tick();
    Settle();
    EXPECT_TRUE(golden::MatchesGolden(name, gdi_lcd_disp));
}

void Up() {
    InUi([] {
        std::uint8_t* routes = rec::Routes();
        routes[NetObject()] = static_cast<std::uint8_t>(os_running_task_get());
        rec::UseRoutes();
    });
    adn_card::PhoneUp(Make, 1, {INFONUM_OBJECT});
}
void Down() {
    InUi([] {
        rec::SetHooks(nullptr, nullptr);
        dial_double::Delete();
        infonumApplication_forget();
        erase_test::Down();
    });
}

// With the feature off the card's file is not read: the SIM's report hides
// the row and the menu's selection is not served.
void HiddenWithTheFeatureOff() {
    Up();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(sec_card::CardUntil([] { return State() == INFONUM_S_UNAVAILABLE; }))
        << "the card's report: state " << +State();
    InUi([] {
        EXPECT_EQ(App()->sim_status[2], INFONUM_SIM_SERVICE);
        EXPECT_EQ(App()->sim_status[3], INFONUM_SIM_NOT_AVAILABLE);
        std::vector<Bytes> hides;
        for (const rec::Message& m : rec::Messages(sec_card::kMenu))
            if (m.payload.size() >= 2 && m.payload[1] == 5) hides.push_back(m.payload);
        EXPECT_EQ(hides, (std::vector<Bytes>{{0, 5, 0, INFONUM_MENU_CODE, 1, 0, 0, 0}}));
        std::uint8_t* m = CM_KMFMes_Alloc(6);
        const std::uint8_t b[6] = {0, 0, 0, INFONUM_MENU_CODE, 1, 0};
        std::memcpy(m, b, sizeof b);
        CFrame_Route(&App()->g, m, CFRAME_KEY_MENU_ACTIVATION);
        CM_KMFMes_Free(m);
    });
    Settle();
    EXPECT_EQ(State(), INFONUM_S_UNAVAILABLE);
    EXPECT_TRUE(rec::Messages(kNetSlot).empty());
    Down();
}

void BrowseAndCall() {
    Up();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    pb_test_phone::UiUp(kSettingsObject);
    InUi([] {
        ASSERT_TRUE(dial_double::Create());
        dial_double::Reset();
    });
    ASSERT_TRUE(sec_card::CardUntil([] { return State() == INFONUM_S_AVAILABLE; }))
        << "the card's information numbers: state " << +State();
    InUi([] {
        EXPECT_EQ(App()->sim_status[2], INFONUM_SIM_SERVICE);
        EXPECT_EQ(App()->sim_status[3], INFONUM_SIM_READY);
        // The menu's selection of the row.
        std::uint8_t* m = CM_KMFMes_Alloc(6);
        const std::uint8_t b[6] = {0, 0, 0, INFONUM_MENU_CODE, 1, 0};
        std::memcpy(m, b, sizeof b);
        CFrame_Route(&App()->g, m, CFRAME_KEY_MENU_ACTIVATION);
        CM_KMFMes_Free(m);
    });
    // The top level two at a time.
    Shows(u"News", u"Taxi", 0);
    Picture("infonum_top_level");
    Key(kDown);
    Shows(u"News", u"Taxi", 1);
    Key(kDown);
    Shows(u"Taxi", u"Help", 1);
    Key(kUp);
    Key(kUp);
    Shows(u"News", u"Taxi", 0);
    // News has no number: select opens its level.
    Key(kSelect);
    Shows(u"Sport", u"Weather", 0);
    Key(kDown);
    Shows(u"Sport", u"Weather", 1);
    Picture("infonum_sub_level");
    // Sport called.
    Key(kUp);
    Shows(u"Sport", u"Weather", 0);
    Key(kCall);
    ASSERT_TRUE(sec_card::CardUntil([] { return !dial_double::Requests().empty() && State() == INFONUM_S_AVAILABLE; }))
        << "the call: state " << +State();
    const auto seen = dial_double::Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].number, u"1234");
    EXPECT_EQ(seen[0].name, u"Sport");
    Down();
}

}  // namespace infonum_sim

namespace {
void RunOnCard(bool feature, void (*scenario)()) {
    dialog_test::PhoneExtras extras;
    extras.ui_start.push_back({UI_SERVICE_NOTES, 0, NoteApp_create});
    extras.routes.push_back({infonum_sim::kSettingsObject, ui_scenario::kUi});
    extras.routes.push_back({INFONUM_OBJECT, ui_scenario::kUi});
    dialog_test::UsePhoneExtras(extras);
    infonum_sim::g_feature = feature;
    sec_card::Run(infonum_sim::InfoCard(), scenario);
}
}  // namespace

TEST(InfonumSimCard, TheCardsTreeListedAndCalled) { RunOnCard(true, infonum_sim::BrowseAndCall); }
TEST(InfonumSimCard, TheRowHiddenWithTheFeatureOff) { RunOnCard(false, infonum_sim::HiddenWithTheFeatureOff); }
