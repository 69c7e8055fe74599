// The own numbers on the simulated card: the SIM server's service table
// shows the row, the card's own number is listed by the browser and the
// call key dials it.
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
#include "ownnum.h"
#include "panel_app.h"
#include "pb_test_phone.h"
#include "sec_card_fixture.h"
#include "ui_scenario.h"
#include "ui_services.h"

namespace ownnum_sim {

using namespace dialog_test;

constexpr std::uint16_t kSettingsObject = 0x41;

void Make() {
    pb_test_phone::ServerInUiTask();
    erase_test::UpWith(false);
}

own_number_displayApplication* App() { return own_number_displayApplication_instance(); }
// The 0xFF stands for a missing application and shows up as 255 in the failure messages below.
std::uint8_t State() { return sec_card::InUiValue([] { return App() ? App()->app_state : std::uint8_t{0xFF}; }); }
// Asks mbr_exists before it follows App()->browser, so a browser that is gone is not touched. Idle
// state, busy flag and panel must all agree: a browser that is idle but has no panel ready would
// get the call key too early.
bool BrowserIdle() {
    return sec_card::InUiValue([] {
        auto* b = App() && mbr_exists() ? static_cast<mbrApplication*>(App()->browser) : nullptr;
        return b && b->g.state == MBR_S_IDLE && !b->busy && b->panel_ready;
    });
}

void CallOwnNumber() {
    adn_card::PhoneUp(Make, 1);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    pb_test_phone::UiUp(kSettingsObject);
    InUi([] {
        ASSERT_TRUE(dial_double::Create());
        dial_double::Reset();
        // Forget comes before create, so that the start below works on a newly made application.
        own_number_displayApplication_forget();
        own_number_displayApplication_create(OWNNUM_OBJECT);
        ooc_send0(App(), CL_START);
    });
    ASSERT_TRUE(sec_card::CardUntil([] { return State() == OWNNUM_S_IDLE; }))
        << "the card's service table offers own numbers: state " << +State();
    InUi([] {
        // The menu's selection of the row.
        std::uint8_t* m = CM_KMFMes_Alloc(6);
        // The menu code sits in the fourth byte. The block is allocated for these six bytes and
        // freed here once CFrame_Route has returned.
        const std::uint8_t b[6] = {0, 0, 0, OWNNUM_MENU_CODE, 1, 0};
        std::memcpy(m, b, sizeof b);
        CFrame_Route(&App()->g, m, CFRAME_KEY_MENU_ACTIVATION);
        CM_KMFMes_Free(m);
    });
    ASSERT_TRUE(sec_card::CardUntil(BrowserIdle)) << "the browser: state " << +State();
    InUi([] {
        auto* b = mbr_exists() ? static_cast<mbrApplication*>(App()->browser) : nullptr;
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->memory, OWNNUM_MEMORY);
        ooc_send(b, PANELAPP_NOTIFIED, MBR_NTF_CALL, 0, 0);
    });
    // Waits for both halves: the request shows that the dialler was reached, the idle state that
    // the application has come back from the call. The count below is then taken after the flow,
    // not in the middle of it.
    ASSERT_TRUE(sec_card::CardUntil([] { return !dial_double::Requests().empty() && State() == OWNNUM_S_IDLE; }))
        << "the call: state " << +State();
    const auto seen = dial_double::Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].number, u"0307654321");
    EXPECT_EQ(seen[0].name, u"Mine");
    InUi([] {
        dial_double::Delete();
        own_number_displayApplication_forget();
        erase_test::Down();
    });
}

}  // namespace ownnum_sim

TEST(OwnnumSimCard, OwnNumberListedAndCalled) {
    dialog_test::PhoneExtras extras;
    extras.ui_start.push_back({UI_SERVICE_NOTES, 0, NoteApp_create});
    extras.routes.push_back({ownnum_sim::kSettingsObject, ui_scenario::kUi});
    extras.routes.push_back({OWNNUM_OBJECT, ui_scenario::kUi});
    dialog_test::UsePhoneExtras(extras);
    // The phonebook holds a different entry, Ann with 0401, so the name and number checked at the
    // end tell the own number from an ordinary one.
    simcard::Card card = adn_card::Card({{"Ann", "0401"}});
    simcard::Ef* msisdn = card.ef(0x6F40);
    ASSERT_NE(msisdn, nullptr);
    msisdn->data = adn_card::Record("Mine", "0307654321");
    // Stretches the file to twice msisdn->size and fills what the record does not cover with 0xFF,
    // so Mine is the one own number written.
    msisdn->data.resize(2 * msisdn->size, 0xFF);
    sec_card::Run(card, ownnum_sim::CallOwnNumber);
}
