// The speed dials on a phone with the real phonebook server in the UI task
// over the real SIM server on the simulated card (three ADN records; the
// SIM tasks in the run's process), the memory in use the SIM: the real
// browser lists the card's entries, the number chooser's stand-in answers
// the number of the entry picked, the settings store's stand-in keeps speed
// dialling on; the real options list, notes and confirmation query; keys
// into the list panel. The position written is read back from the
// phonebook's speed-dial memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "NumberChooser.h"
#include "SettingsChanged.h"
#include "adn_card.h"
#include "cm_commgr.h"
#include "dialog_harness.h"
#include "erase_servers.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mbr_browser.h"
#include "note_app.h"
#include "panel_app.h"
#include "pb_lmem.h"
#include "pb_memif.h"
#include "pb_protocol.h"
#include "pb_reader.h"
#include "pb_server.h"
#include "pb_test_phone.h"
#include "sec_card_fixture.h"
#include "spdmem.h"
#include "text.h"
#include "ui_scenario.h"
#include "ui_services.h"

namespace spdmem_sim {

using namespace dialog_test;

constexpr std::uint16_t kSettingsObject = 0x41;
constexpr std::uint16_t kSelect = 0xE003, kBack = 0xE004;

// ---- The phone ----

void Make() {
    pb_test_phone::ServerInUiTask();
    erase_test::UpWith(false);
}

using adn_card::SimUsed;

// The phone up with the SIM list loaded from the card, the memory in use
// the SIM.
void Boot() {
    adn_card::PhoneUp(Make, 3);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    pb_test_phone::UiUp(kSettingsObject);
    pb_reader::Send([] { return pb_reader::MemoryInUseRequest(PB_MEM_SIM); }, nullptr);
    ASSERT_TRUE(sec_card::CardUntil(pb_reader::Answered));
    ASSERT_EQ(sec_card::InUiValue([] { return pb_default_memory_get(); }), PB_MEM_SIM);
}

// ---- The speed dials as their owner meets them ----

struct Got {
    int reported = 0;
    std::uint32_t result = 0xFF;
};
Got g_got;
SpdStart g_start;
void Start(std::uint8_t mode) {
    g_got = Got{};
    OnResult([](const Result& r) {
        if (r.event != SPDMEM_RESULT) return;
        ++g_got.reported;
        g_got.result = static_cast<std::uint32_t>(r.a1);
    });
    InUi([mode] {
        void* a = spdmemApplication_create(0, Caller());
        ASSERT_NE(a, nullptr);
        g_start = SpdStart{mode, 0, 0, 0, 0};
        ooc_send(a, SPDMEM_START, ooc_ptr(&g_start), 0, 0);
    });
}
spdmemApplication* App() { return spdmem_instance(); }
std::uint8_t State() { return sec_card::InUiValue([] { return App() ? App()->g.state : std::uint8_t{0xFF}; }); }
bool PanelOpen() {
    return sec_card::InUiValue([] {
        return App() && App()->g.panel_state != SM_PANEL_NONE && App()->g.panel_state != SM_PANEL_OPENING;
    });
}
void WaitList(const char* what) {
    ASSERT_TRUE(sec_card::CardUntil([] { return State() == SPDMEM_S_LIST && PanelOpen(); }))
        << what << ": state " << +State();
}
std::u16string Str(const ucs2_char* t) { return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u""; }

mbrApplication* Browser() {
    return sec_card::InUiValue(
        [] { return App() && mbr_exists() ? static_cast<mbrApplication*>(App()->browser) : nullptr; });
}
bool BrowserIdle() {
    return sec_card::InUiValue([] {
        auto* b = App() && mbr_exists() ? static_cast<mbrApplication*>(App()->browser) : nullptr;
        return b && b->g.state == MBR_S_IDLE && !b->busy && b->panel_ready;
    });
}

// The number index of the SIM entry's number at `location`.
std::uint8_t NumberIndex(std::uint16_t location) {
    for (std::uint8_t i = 0; i < 16; ++i) {
        static SpdReadReply s_read;
        s_read = SpdReadReply{};
        pb_reader::Ask(PB_MEM_SIM, location, [i](const std::uint8_t* p) { spdmem_read_reply(p, i, &s_read); });
        EXPECT_TRUE(sec_card::CardUntil(pb_reader::Answered)) << "no read answer";
        if (s_read.has_number) return i;
    }
    ADD_FAILURE() << "no number at SIM location " << location;
    return 0;
}

// Contacts → Speed dials with the SIM as the memory in use: key 2 is free;
// selected, it opens the number entry (title 2125 with 2); the search
// shows the browser on the SIM's three entries from the card; the second
// (Bob) picked, the number chooser answers its number; key 2 is written
// (note 2802 with 2) and the list comes back on key 2 with Bob's name;
// back reports 0. Memory 14's location 2 holds the reference: the SIM,
// Bob's location, a number field, its index.
void AssignFromTheBrowser() {
    Boot();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const std::uint8_t index = NumberIndex(2);
    ASSERT_NE(index, 0);
    settings_store_standin_item_set(4, {1});
    InUi([index] {
        adm_standin_reset();
        adm_standin_queue_entry(AdmEntryScripted{2, 2, PB_MEM_SIM, PB_FT_NUMBER, index});
    });

    Start(SPDMEM_MODE_LIST);
    WaitList("the list");
    InUi([] {
        EXPECT_EQ(App()->highlight, 0) << "key 2";
        EXPECT_EQ(App()->positions[0].ref_location, 0) << "free";
    });
    Key(kSelect);
    ASSERT_TRUE(sec_card::CardUntil([] { return State() == SPDMEM_S_ENTRY && PanelOpen(); })) << "state " << +State();
    InUi([] {
        EXPECT_EQ(Str(App()->title_text), Str(text_format(TEXT_ID(SPDMEM_TXT_ENTRY_TITLE), 2u, "")));
    });
    InUi([] { ooc_send(App(), PANELAPP_NOTIFIED, SPDMEM_NTF_SEARCH, 0, 0); });
    ASSERT_TRUE(sec_card::CardUntil(BrowserIdle)) << "the browser: state " << +State();
    InUi([] {
        EXPECT_EQ(App()->memory, PB_MEM_SIM) << "the memory in use";
        EXPECT_EQ(Browser()->memory, PB_MEM_SIM);
    });
    InUi([] { ooc_send(Browser(), PANELAPP_NOTIFIED, MBR_NTF_DOWN, 0, 0); });
    ASSERT_TRUE(sec_card::CardUntil(BrowserIdle)) << "the browser on the second entry: state " << +State();
    InUi([] { ooc_send(Browser(), PANELAPP_NOTIFIED, MBR_NTF_SELECT, 0, 0); });

    ASSERT_TRUE(sec_card::CardUntil([] { return State() == SPDMEM_S_ASSIGNED_NOTE && NoteApp_state() == 2; }))
        << "the assigned note: state " << +State();
    InUi([] {
        const auto* t = reinterpret_cast<const ucs2_char*>(App()->note_attr[2]);
        EXPECT_EQ(Str(text_is_id(t) ? text_get(t, text_current_language) : t),
                  Str(text_format(TEXT_ID(SPDMEM_TXT_ASSIGNED), 2u, "")));
    });
    Key(kSelect);
    WaitList("the list again");
    InUi([] {
        EXPECT_EQ(App()->selected, 0) << "key 2 kept";
        EXPECT_EQ(Str(App()->positions[0].line_text), u"Bob");
        EXPECT_EQ(App()->positions[0].ref_memory, PB_MEM_SIM);
        EXPECT_EQ(App()->positions[0].ref_location, 2);
    });
    const std::vector<AdmStart> starts = sec_card::InUiValue([] { return adm_standin_entry_starts(); });
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].mode, 99);
    EXPECT_EQ(starts[0].memory, PB_MEM_SIM);
    EXPECT_EQ(starts[0].location, 2) << "Bob picked in the browser";
    Key(kBack);
    ASSERT_TRUE(sec_card::CardUntil([] { return g_got.reported > 0 && App() == nullptr; })) << "state " << +State();
    EXPECT_EQ(g_got.reported, 1);
    EXPECT_EQ(g_got.result, SPDMEM_BACK);

    static SpdReadReply s_key2;
    s_key2 = SpdReadReply{};
    pb_reader::Ask(PB_MEM_SPEED_DIAL, 2, [](const std::uint8_t* p) { spdmem_read_reply(p, 0, &s_key2); });
    ASSERT_TRUE(sec_card::CardUntil(pb_reader::Answered)) << "no read answer";
    ASSERT_TRUE(s_key2.record) << "status " << +s_key2.status;
    EXPECT_EQ(s_key2.ref.memory, PB_MEM_SIM);
    EXPECT_EQ(s_key2.ref.location, 2);
    EXPECT_EQ(s_key2.ref.field_type, PB_FT_NUMBER);
    EXPECT_EQ(s_key2.ref.number_index, index);
    // The card keeps its entries; the speed dials are the phone's.
    EXPECT_EQ(adn_card::Decode(adn_card::OnCard(2)), (adn_card::Adn{"Bob", "0402"}));
    EXPECT_EQ(SimUsed(), 3);
    InUi([] { erase_test::Down(); });
}

}  // namespace spdmem_sim

TEST(SpdmemSimCard, KeyTwoAssignedFromTheBrowserOnTheSim) {
    dialog_test::PhoneExtras extras;
    extras.ui_start.push_back({UI_SERVICE_NOTES, 0, NoteApp_create});
    extras.routes.push_back({spdmem_sim::kSettingsObject, ui_scenario::kUi});
    dialog_test::UsePhoneExtras(extras);
    sec_card::Run(adn_card::Card({{"Ann", "0401"}, {"Bob", "0402"}, {"Cat", "0403"}}), spdmem_sim::AssignFromTheBrowser);
}
