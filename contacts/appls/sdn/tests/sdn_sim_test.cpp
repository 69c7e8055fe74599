// The service numbers on the simulated card: the SIM server's service table
// offers the row only with service 18 allocated and activated; the card's
// service numbers are listed by the browser and the call key dials one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "adn_card.h"
#include "cm_commgr.h"
#include "dial_common_double.h"
#include "dialog_harness.h"
#include "erase_servers.h"
#include "mbr_browser.h"
#include "note_app.h"
#include "panel_app.h"
#include "pb_test_phone.h"
#include "sdn.h"
#include "sec_card_fixture.h"
#include "ui_scenario.h"
#include "ui_services.h"

namespace sdn_sim {

using namespace dialog_test;

constexpr std::uint16_t kSettingsObject = 0x41;

// The phone's maker passed to PhoneUp by Start; the server set-up comes before UpWith here.
void Make() {
    pb_test_phone::ServerInUiTask();
    erase_test::UpWith(false);
}

sdnApplication* App() { return sdnApplication_instance(); }
// Gives 0xFF while there is no application, so the failure messages that print the state can be
// built even then.
std::uint8_t State() { return sec_card::InUiValue([] { return App() ? App()->app_state : std::uint8_t{0xFF}; }); }
// True once the browser can take a key: idle, not busy and with its panel ready. The browser
// pointer is followed only while mbr_exists() holds, so polling before the browser is made gives
// false.
bool BrowserIdle() {
    return sec_card::InUiValue([] {
        auto* b = App() && mbr_exists() ? static_cast<mbrApplication*>(App()->browser) : nullptr;
        return b && b->g.state == MBR_S_IDLE && !b->busy && b->panel_ready;
    });
}

// Brings up phone and UI, then creates and starts the application. An ASSERT leaves only this
// function, so each caller checks HasFatalFailure before going on.
void Start() {
    adn_card::PhoneUp(Make, 1);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    pb_test_phone::UiUp(kSettingsObject);
    InUi([] {
        ASSERT_TRUE(dial_double::Create());
        dial_double::Reset();
        // A run that left through a failed ASSERT never reached Stop, so an instance may remain;
        // it is dropped before the new one is made.
        sdnApplication_forget();
        sdnApplication_create(SDN_OBJECT);
        ooc_send0(App(), CL_START);
    });
    // The service table comes from the card after the start event, so the checks on
    // sdn_unavailable have to wait for SDN_READY.
    ASSERT_TRUE(sec_card::CardUntil([] { return sec_card::InUiValue([] { return App()->ready == SDN_READY; }); }))
        << "the service table answered: state " << +State();
}
void Stop() {
    InUi([] {
        dial_double::Delete();
        sdnApplication_forget();
        erase_test::Down();
    });
}

void CallServiceNumber() {
    Start();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    InUi([] {
        EXPECT_EQ(App()->sdn_unavailable, 0) << "the row is offered";
        // Each service takes two bits, so the byte at index 4 holds services 17 to 20. Service 18
        // has bits 2 and 3: 0x04 allocated, 0x08 activated, together 0x0C.
        EXPECT_EQ(App()->service_table[4] & 0x0C, 0x0C);
        // The menu's selection of the row.
        std::uint8_t* m = CM_KMFMes_Alloc(6);
        const std::uint8_t b[6] = {0, 0, 0x03, 0x28, 1, 0};
        std::memcpy(m, b, sizeof b);
        CFrame_Route(&App()->g, m, CFRAME_KEY_MENU_ACTIVATION);
        // The message remains the test's own after routing and is freed here.
        CM_KMFMes_Free(m);
    });
    ASSERT_TRUE(sec_card::CardUntil(BrowserIdle)) << "the browser: state " << +State();
    InUi([] {
        auto* b = mbr_exists() ? static_cast<mbrApplication*>(App()->browser) : nullptr;
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->memory, SDN_MEMORY);
        // An ASSERT, since rows 0 and 1 are read next.
        ASSERT_GE(b->rows_total, 2);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(b->rows[0].name)), u"Police");
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(b->rows[1].name)), u"Taxi");
        EXPECT_TRUE(App()->blank_shown);
        // No row is highlighted first, so the call goes to the first one, Police with 110.
        ooc_send(b, PANELAPP_NOTIFIED, MBR_NTF_CALL, 0, 0);
    });
    // Waits for the idle state as well as the request; the checks that the entry and the blank
    // screen are gone hold only after the application has finished the call.
    ASSERT_TRUE(sec_card::CardUntil([] { return !dial_double::Requests().empty() && State() == SDN_S_IDLE; }))
        << "the call: state " << +State();
    const auto seen = dial_double::Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].number, u"110");
    EXPECT_EQ(seen[0].name, u"Police");
    InUi([] {
        EXPECT_EQ(App()->entry, nullptr);
        EXPECT_FALSE(App()->blank_shown);
    });
    Stop();
}

void RowHidden() {
    Start();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    InUi([] {
        EXPECT_EQ(App()->sdn_unavailable, 1) << "the row stays withdrawn";
        EXPECT_EQ(App()->app_state, SDN_S_IDLE);
    });
    Stop();
}

// Called before every sec_card::Run, so that the phone starts with the note service and with both
// objects routed to the UI.
void Extras() {
    dialog_test::PhoneExtras extras;
    extras.ui_start.push_back({UI_SERVICE_NOTES, 0, NoteApp_create});
    extras.routes.push_back({kSettingsObject, ui_scenario::kUi});
    extras.routes.push_back({SDN_OBJECT, ui_scenario::kUi});
    dialog_test::UsePhoneExtras(extras);
}

// The test card with an EF SDN of three records (two used) and service 18
// coded as `sst_byte4` in the fifth byte of EF SST.
simcard::Card SdnCard(std::uint8_t sst_byte4) {
    simcard::Card card = adn_card::Card({{"Ann", "0401"}});
    simcard::Ef sdn;
    sdn.id = 0x6F49;
    sdn.parent = 0x7F10;
    sdn.structure = 1;
    sdn.size = adn_card::kTestCardAlpha + adn_card::kNumberPart;
    sdn.records = 3;
    sdn.access = {0x14, 0xFF, 0x44};
    sdn.data = adn_card::Record("Police", "110");
    const auto taxi = adn_card::Record("Taxi", "0800222");
    sdn.data.insert(sdn.data.end(), taxi.begin(), taxi.end());
    // The two records stand one after the other; the resize fills the third with 0xFF, which marks
    // it unused.
    sdn.data.resize(3u * sdn.size, 0xFF);
    card.put(sdn);
    simcard::Ef* sst = card.ef(0x6F38);
    // Replaces only the byte with services 17 to 20; a card whose table is absent or shorter than
    // five bytes is left as it is.
    if (sst && sst->data.size() > 4) sst->data[4] = sst_byte4;
    return card;
}

}  // namespace sdn_sim

TEST(SdnSimCard, ServiceNumberListedAndCalled) {
    sdn_sim::Extras();
    sec_card::Run(sdn_sim::SdnCard(0x0C), sdn_sim::CallServiceNumber);
}

TEST(SdnSimCard, RowHiddenWithoutServiceEighteen) {
    // 0x00 has neither bit of service 18, 0x04 has it allocated but not activated. Each value gets
    // a fresh card and phone.
    for (std::uint8_t byte4 : {std::uint8_t{0x00}, std::uint8_t{0x04}}) {
        SCOPED_TRACE(+byte4);
        sdn_sim::Extras();
        sec_card::Run(sdn_sim::SdnCard(byte4), sdn_sim::RowHidden);
    }
}
