// The fixed dialling numbers on the simulated card, with the real security
// server and its code query: the card's service table offers the menu, the
// card's state sets its text (off); the PIN2 typed into the code query lets
// the switch turn fixed dialling on (note 1901, text 1900, the card's state
// on); an entry saved through the save service lands in the card's EF FDN,
// which the card's save writes out; the call server then refuses a number
// outside the list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "adn_card.h"
#include "call_msg.h"
#include "cm_commgr.h"
#include "dial_common_double.h"
#include "dialog_harness.h"
#include "erase_servers.h"
#include "fdn.h"
#include "gsm_call_server.h"
#include "menu_server.h"
#include "note_app.h"
#include "panel_app.h"
#include "pb_lmem.h"
#include "pb_test_phone.h"
#include "sec_apps_steps.h"
#include "sec_card_fixture.h"
#include "sec_query.h"
#include "security_server.h"
#include "text.h"
#include "ui_scenario.h"
#include "ui_services.h"

namespace fdn_sim {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kSettingsObject = 0x41;
// The alpha identifier's length in the card's EF FDN records.
unsigned g_alpha = adn_card::kTestCardAlpha;

std::uint8_t StartupReason() { return 0; }
std::uint8_t MtcState() { return 3; }
std::uint8_t MtcTarget() { return 0; }
const SecurityServerSources kSources = {StartupReason, MtcState, MtcTarget};

// The call server (object 0x46) in the UI task, and a client of it.
constexpr std::uint16_t kCallServerObject = 0x46, kCallClientObject = 0x53;
constexpr int kCallClient = 7;

void Make() {
    pb_test_phone::ServerInUiTask();
    GSMCallServer* calls = gsm_call_server_create(kCallServerObject);
    ASSERT_NE(calls, nullptr);
    ooc_send0(calls, CL_START);
    ASSERT_NE(sec_card::rec::Register(kCallClient, kCallClientObject, 0), 0);
    ASSERT_NE(security_server_create(ZN_OBJ_SECURITY_SERV), nullptr);
    sec_queryApplication_create(SEC_QUERY_OBJECT);
    ASSERT_NE(sec_query_get(), nullptr);
    ooc_send0(sec_query_get(), CL_START);
}

fdnApplication* App() { return fdnApplication_instance(); }
std::uint8_t State() { return sec_card::InUiValue([] { return App() ? App()->app_state : std::uint8_t{0xFF}; }); }
void Route(std::uint16_t key, std::initializer_list<std::uint8_t> bytes) {
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
        std::memcpy(m, bytes.begin(), bytes.size());
        CFrame_Route(&App()->g, m, key);
        CM_KMFMes_Free(m);
    });
}
// The value texts the menu recorder got for the on/off row, in order.
std::vector<OocWord> ValueTexts() {
    return sec_card::InUiValue([] {
        std::vector<OocWord> out;
        for (const sec_card::rec::Message& m : sec_card::rec::Messages(sec_card::kMenu)) {
            if (m.payload.size() < offsetof(MENU_ITEM_VALUE_REQ, value) + sizeof(OocWord) || m.payload[1] != 3) continue;
            OocWord v = 0;
            std::memcpy(&v, m.payload.data() + offsetof(MENU_ITEM_VALUE_REQ, value), sizeof v);
            out.push_back(v);
        }
        return out;
    });
}
OocWord Text(std::uint16_t id) { return ooc_ptr(TEXT_ID(id)); }
// The menu's fixed-dialling menu opened: the entry brought up to date from
// the card.
void MenuOpened() {
    Route(CFrameKey(CFRAME_RES_MENU, 0x02), {0, 2, FDN_MENU >> 8, FDN_MENU & 0xFF, 0, 1});
}
bool QueryEntryOpen() {
    return sec_card::CardUntil([] {
        return sec_card::InUiValue([] { return sec_query_get()->panel_state == SM_PANEL_OPEN_REPLACEABLE; });
    });
}

// The call server's answers to the client's request `tid`.
std::vector<Bytes> CallAnswers(std::uint8_t tid) {
    return sec_card::InUiValue([tid] {
        std::vector<Bytes> out;
        for (const sec_card::rec::Message& m : sec_card::rec::Messages(kCallClient))
            if (m.payload.size() >= 2 && m.payload[0] == tid) out.push_back(m.payload);
        return out;
    });
}
void CallTo(std::uint8_t tid, const char* number) {
    Bytes b{tid, CALL_CREATE_REQ, static_cast<std::uint8_t>(std::strlen(number))};
    for (const char* c = number; *c; ++c) b.push_back(0), b.push_back(static_cast<std::uint8_t>(*c));
    b.push_back(5);
    b.push_back(0);
    InUi([&] { sec_card::rec::SendFrom(sec_card::rec::Object(kCallClient), CALL_RESOURCE, kCallServerObject, b); });
}

void SwitchOnAndSave() {
    security_server_sources_set(&kSources);
    adn_card::PhoneUp(Make, 1, {SEC_QUERY_OBJECT, ZN_OBJ_SECURITY_SERV});
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    pb_test_phone::UiUp(kSettingsObject);
    InUi([] {
        ASSERT_TRUE(dial_double::Create());
        dial_double::Reset();
        fdnApplication_forget();
        fdnApplication_create(FDN_OBJECT);
        ooc_send0(App(), CL_START);
        sec_card::rec::Clear();
    });
    ASSERT_EQ(State(), FDN_S_IDLE);

    // The card offers service 3 and keeps fixed dialling off.
    MenuOpened();
    ASSERT_TRUE(sec_card::CardUntil([] { return State() == FDN_S_IDLE && !ValueTexts().empty(); }))
        << "the menu entry: state " << +State();
    EXPECT_EQ(ValueTexts(), (std::vector<OocWord>{Text(FDN_TXT_OFF)}));

    // On: the code query asks for PIN2, the card checks it, the SIM server
    // switches fixed dialling on.
    Route(CFRAME_KEY_MENU_ACTIVATION, {0, 0, FDN_MENU_ON >> 8, FDN_MENU_ON & 0xFF, 1, 0});
    ASSERT_TRUE(QueryEntryOpen()) << "the PIN2 entry: state " << +State();
    EXPECT_EQ(State(), FDN_S_PIN2_CHECK);
    sec_apps_steps::Entered(sec_query_get(), u"5678");
    ASSERT_TRUE(sec_card::CardUntil([] { return State() == FDN_S_NOTE; })) << "the switch: state " << +State();
    InUi([] { EXPECT_EQ(App()->note_attrs[2], Text(FDN_TXT_NOTE_ON)); });
    EXPECT_EQ(ValueTexts().back(), Text(FDN_TXT_ON));
    InUi([] { ooc_send(App(), PANELAPP_NOTIFIED, FDN_NTF_NOTE_END, 2, 2); });
    ASSERT_TRUE(sec_card::CardUntil([] { return State() == FDN_S_IDLE; }));

    // The card's state is now on.
    InUi([] { sec_card::rec::Clear(); });
    MenuOpened();
    ASSERT_TRUE(sec_card::CardUntil([] { return State() == FDN_S_IDLE && !ValueTexts().empty(); }));
    EXPECT_EQ(ValueTexts(), (std::vector<OocWord>{Text(FDN_TXT_ON)}));

    // An entry added: the name accepted, the save service writes it to the
    // fixed dialling numbers.
    InUi([] {
        fdnApplication* a = App();
        a->g.state = a->app_state = FDN_S_QUERY;
        a->adding = 1;
        a->pin2_for = FDN_FOR_ITEM;
        a->choice = 1;
        a->query_for = 1;
        const char16_t name[] = u"Work", number[] = u"0123";
        std::memcpy(a->name, name, sizeof name);
        std::memcpy(a->number, number, sizeof number);
        ooc_send1(a, QUERY_DELEG_WORD, 4);
    });
    ASSERT_TRUE(sec_card::CardUntil([] { return State() != FDN_S_SAVING && State() != FDN_S_QUERY; }))
        << "the save: state " << +State();
    InUi([] { EXPECT_EQ(App()->save_kind, MEMSAVE_SAVED); });
    adn_card::Save();

    // With fixed dialling on, the call server refuses a number outside the
    // list once the phonebook has the card's list.
    ASSERT_TRUE(sec_card::CardUntil([] {
        return sec_card::InUiValue([] { return PbMemFdn.base.access == PB_ACCESS_READY && PbMemFdn.base.used == 2; });
    })) << "the phonebook's fixed dialling list";
    // The call server knows the state: on.
    ASSERT_TRUE(sec_card::CardUntil([] {
        return sec_card::InUiValue([] {
            const GSMCallServer* c = gsm_call_server();
            return c && c->fixed_dialling == 1 && (c->base.restriction & GSM_CALL_RESTRICT_FDN_UNKNOWN) == 0;
        });
    })) << "the call server's fixed-dialling state";
    CallTo(31, "0555");
    ASSERT_TRUE(sec_card::CardUntil([] { return !CallAnswers(31).empty(); })) << "the call server's answer";
    EXPECT_EQ(CallAnswers(31).front(),
              (Bytes{31, CALL_TERMINATED_RESP, 0, CALL_CAUSE_TYPE_PHONE, GSM_CALL_CAUSE_FDN, 0, 0}));
    InUi([] {
        if (App()->browser) ooc_send(App()->browser, GEN_APP_TERMINATE, 0, 0, 0);
    });
    Settle();
    InUi([] {
        dial_double::Delete();
        fdnApplication_forget();
    });
    security_server_sources_set(nullptr);
}

void EntryOnTheCard(const simcard::Phone& phone) {
    const std::vector<Bytes> saved = adn_card::SavedOf(phone, "6F3B", 3);
    ASSERT_GE(saved.size(), 2u);
    std::vector<adn_card::Adn> entries;
    for (const Bytes& r : saved)
        if (!adn_card::Erased(r)) entries.push_back(adn_card::Decode(r, g_alpha));
    EXPECT_EQ(entries, (std::vector<adn_card::Adn>{{"Home", "0789"}, {"Work", "0123"}}));
}

}  // namespace fdn_sim

TEST(FdnSimCard, Pin2SwitchesOnAndAnEntryIsSavedOnTheCard) {
    dialog_test::PhoneExtras extras;
    extras.ui_start.push_back({UI_SERVICE_NOTES, 0, NoteApp_create});
    extras.routes.push_back({fdn_sim::kSettingsObject, ui_scenario::kUi});
    extras.routes.push_back({FDN_OBJECT, ui_scenario::kUi});
    extras.routes.push_back({fdn_sim::kCallServerObject, ui_scenario::kUi});
    extras.routes.push_back({fdn_sim::kCallClientObject, ui_scenario::kUi});
    dialog_test::UsePhoneExtras(extras);
    simcard::Card card = adn_card::Card({{"Ann", "0401"}});
    simcard::Ef* sst = card.ef(0x6F38);
    ASSERT_NE(sst, nullptr);
    sst->data[0] |= 0x30;  // service 3, fixed dialling, allocated and activated
    simcard::Ef* fdn = card.ef(0x6F3B);
    ASSERT_NE(fdn, nullptr);
    ASSERT_GE(fdn->records, 3);
    fdn_sim::g_alpha = fdn->size - adn_card::kNumberPart;
    fdn->data = adn_card::Record("Home", "0789", fdn_sim::g_alpha);
    sec_card::Run(card, fdn_sim::SwitchOnAndSave, fdn_sim::EntryOnTheCard);
}
