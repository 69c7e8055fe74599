// The warranty display on a running UI task, made when first addressed:
// the dial code indication of kind 3 with no call up opens it through the
// service mode, the warranty record (the real warranty server, its record
// in memory) and the life timer (the settings store's stand-in); it ends
// otherwise and is made anew when addressed again. The purchase date is
// entered once and checked against the manufacture date; the service
// requests' answers show their notes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "call_test_server.h"
#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "SettingsChanged.h"
#include "cm_commgr.h"
#include "host/fatal.h"
#include "service_fixture.h"
#include "tasks.h"
#include "text.h"
#include "warranty_server.h"
#include "wrm_app.h"

namespace wrm_test {

namespace {

using namespace dialog_test;
using namespace svc_test;

wrmApplication* A() { return wrmApplication_get(); }

const CM_StartEntry kOnDemand[] = {{WRM_OBJECT, 1, wrmApplication_create}, {0, 0, nullptr}};

bool Registered() {
    bool r = false;
    InUi([&] { r = CM_ComMgr_Record(A()) != nullptr; });
    return r;
}

void Address(std::uint16_t key, std::uint16_t kind) {
    InUi([=] {
        SendFrom(static_cast<std::uint8_t>(key >> 8), WRM_OBJECT,
                 {0, static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(kind >> 8),
                  static_cast<std::uint8_t>(kind)});
    });
}

// The phone: made in 06/1999, serial "R740SN12345", no purchase date.
void Prepare() {
    Start();
    std::vector<std::uint8_t>& r = WarrantyRecord();
    const char serial[] = "R740SN12345";
    std::memcpy(r.data() + WARRANTY_TEXT1, serial, sizeof serial);
    WarrantyDate(WARRANTY_DATE1, 6, 1999);
    InUi([] { tasks::ui_task_start_table_use(kOnDemand); });
}

void LifeTimer(std::uint32_t seconds, std::uint8_t status) {
    settings_store_standin_item_set(GARBAGE_ITEM_LIFE_TIMER,
                                    {static_cast<std::uint8_t>(seconds >> 24), static_cast<std::uint8_t>(seconds >> 16),
                                     static_cast<std::uint8_t>(seconds >> 8), static_cast<std::uint8_t>(seconds)},
                                    status);
}

// Opened up to its menu.
void Open() {
    Address(WRM_DIAL_CODE, WRM_CODE_KIND);
    ASSERT_TRUE(SettleUntil([] { return A()->wait == WRM_MENU && A()->panel == SM_PANEL_OPEN_REPLACEABLE; }));
    EXPECT_EQ(A()->menuUp, 1);
}

std::u16string Menu(std::uint16_t item, std::uint8_t slot) {
    std::u16string last = u"(none)";
    for (const MenuText& t : MenuTexts()) {
        if (t.item != item || t.slot != slot) continue;
        last = text_is_id(t.text) ? u"#" + std::u16string(1, static_cast<char16_t>(t.text - TEXT_ID(0))) : Str(t.text);
    }
    return last;
}
std::u16string Id(std::uint16_t id) { return u"#" + std::u16string(1, static_cast<char16_t>(id)); }

void Opening() {
    Prepare();
    LifeTimer(3599, 0);
    EXPECT_FALSE(Registered());
    Open();
    EXPECT_TRUE(Registered());
    EXPECT_EQ(text_current_language, 35) << "the first of 1 and 35 in the pack";
    // Asked in order: the call list, the service mode, the life timer.
    ASSERT_EQ(call_test_server_requests().size(), 1u);
    EXPECT_EQ(call_test_server_requests()[0][1], 0x20);
    const std::vector<Message> mtc = Messages(kMtc);
    ASSERT_EQ(mtc.size(), 1u);
    EXPECT_EQ(mtc[0].payload, (std::vector<std::uint8_t>{0, WRM_SERVICE_MODE_REQ, WRM_SERVICE_MODE}));
    EXPECT_EQ(settings_store_standin_requests(),
              (std::vector<std::vector<std::uint8_t>>{{0, 2, GARBAGE_ITEM_LIFE_TIMER}}));
    EXPECT_EQ(Menu(252, 1), u"R740SN12345");
    EXPECT_EQ(Menu(251, 2), u"06/1999");
    EXPECT_EQ(Menu(253, 1), Id(WRM_TXT_NOT_SET));
    EXPECT_EQ(Menu(253, 2), Id(WRM_TXT_ENTER_DATE));
    EXPECT_EQ(Menu(254, 1), Id(WRM_TXT_NOT_SET));
    EXPECT_EQ(Menu(5, 3), u"000001:00");
    EXPECT_EQ(MenuItemsTold(), std::vector<std::uint16_t>{WRM_ITEM_TOP});
}

void UnavailableTimer() {
    Prepare();
    LifeTimer(3599, 1);
    Open();
    EXPECT_EQ(Menu(5, 3), u"------:--");
}

// The text of the rounded life timer at its limits.
TEST(Wrm, TimerText) {
    const struct {
        std::uint32_t seconds;
        const char16_t* text;
    } cases[] = {
        {0, u"000000:00"},      {29, u"000000:00"},     {30, u"000000:01"},
        {3569, u"000000:59"},   {3570, u"000001:00"},   {3599, u"000001:00"},
        {3600000000u, u"000000:00"}, {4294967295u, u"193046:28"},
    };
    for (const auto& c : cases) {
        ucs2_char out[10];
        wrm_timer_text(c.seconds, out);
        EXPECT_EQ(Str(out), c.text) << c.seconds;
    }
}

// The purchase date's check, one step inside and outside each limit.
TEST(Wrm, DateCheck) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"061999", true},  {"051999", false}, {"121999", true}, {"012000", true}, {"122029", true},
        {"012030", false}, {"061998", false}, {"002000", false}, {"132000", false}, {"1x2000", false},
        {"06199", false},  {"0619990", false},
    };
    for (const auto& c : cases) {
        std::uint8_t month = 0;
        std::uint16_t year = 0;
        const auto* t = reinterpret_cast<const std::uint8_t*>(c.text);
        EXPECT_EQ(wrm_date_valid(t, static_cast<unsigned>(std::strlen(c.text)), 6, 1999, &month, &year), c.valid)
            << c.text;
    }
}

// It ends when the start is not for it, with a call up and on 0x0E67,
// and is made anew when addressed again.
void Endings() {
    Prepare();
    LifeTimer(60, 0);
    Address(WRM_DIAL_CODE, 5);
    EXPECT_FALSE(Registered()) << "another code kind";
    EXPECT_TRUE(call_test_server_requests().empty());
    Address(WRM_DIAL_CODE_GONE, 0);
    EXPECT_FALSE(Registered()) << "0x0E67 while waiting";
    call_test_server_active_set(1);
    Address(WRM_DIAL_CODE, WRM_CODE_KIND);
    ASSERT_TRUE(SettleUntil([] { return !call_test_server_requests().empty(); }));
    Settle();
    EXPECT_FALSE(Registered()) << "a call up";
    EXPECT_TRUE(Messages(kMtc).empty());
    call_test_server_active_set(0);
    Open();
    // The end asked for with the menu open: closed first, then gone.
    InUi([] { ooc_send0(A(), WRM_END); });
    ASSERT_TRUE(SettleUntil([] { return !Registered(); }));
    EXPECT_EQ(A()->panel, SM_PANEL_CLOSING_END);
}

void Choose(std::uint16_t item, std::uint8_t value) {
    InUi([=] {
        SendFrom(0x18, WRM_OBJECT, {0, 0, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), value});
    });
}
bool EditorOpen() {
    return SettleUntil([] { return A()->wanted == 2 && A()->panel == SM_PANEL_OPEN_REPLACEABLE; });
}
void Enter(const char16_t* text) {
    InUi([=] { ooc_send2(A(), PANELAPP_NOTIFIED, WRM_EDITOR_TEXT, ooc_ptr(text)); });
}

void PurchaseDate() {
    Prepare();
    LifeTimer(60, 0);
    Open();
    Clear();
    // Cancelled: the menu is told its item and comes back.
    Choose(WRM_ITEM_PURCHASE, 2);
    ASSERT_TRUE(EditorOpen());
    InUi([] { ooc_send2(A(), PANELAPP_NOTIFIED, WRM_EDITOR_BACK, 0); });
    EXPECT_EQ(MenuItemsTold(), std::vector<std::uint16_t>{WRM_ITEM_PURCHASE});
    ASSERT_TRUE(SettleUntil([] { return A()->menuUp == 1; }));
    // Wrong dates: the note and the editor again, nothing stored.
    Choose(WRM_ITEM_PURCHASE, 2);
    ASSERT_TRUE(EditorOpen());
    for (const char16_t* wrong : {u"051999", u"132000", u"012030", u"7", u"06199x"}) {
        SCOPED_TRACE(std::string(wrong, wrong + std::char_traits<char16_t>::length(wrong)));
        Clear();
        Enter(wrong);
        ASSERT_EQ(Notes().size(), 1u);
        EXPECT_EQ(Notes()[0].text, WRM_TXT_WRONG_DATE);
        EXPECT_EQ(Notes()[0].definition, &wrm_note_third);
        ASSERT_TRUE(EditorOpen());
        EXPECT_EQ(A()->wait, WRM_EDITING);
        EXPECT_EQ(WarrantyRecord()[WARRANTY_DATE3 + 3], 0) << "not stored";
    }
    // A good one: stored by the warranty server, noted, shown.
    Clear();
    Enter(u"072005");
    ASSERT_TRUE(SettleUntil([] { return A()->purchaseSet == 1; }));
    EXPECT_EQ(WarrantyRecord()[WARRANTY_DATE3 + 2], 7);
    std::uint16_t year = 0;
    std::memcpy(&year, WarrantyRecord().data() + WARRANTY_DATE3, 2);
    EXPECT_EQ(year, 2005);
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0].text, WRM_TXT_DATE_STORED);
    EXPECT_EQ(Notes()[0].definition, &wrm_note_second);
    EXPECT_EQ(Menu(253, 2), u"07/2005");
    ASSERT_TRUE(SettleUntil([] { return A()->menuUp == 1; }));
    // A second attempt does nothing.
    Clear();
    const std::uint32_t handle = A()->base.handle;
    Choose(WRM_ITEM_PURCHASE, 2);
    Settle();
    EXPECT_EQ(A()->wait, WRM_MENU);
    EXPECT_EQ(A()->wanted, 1);
    EXPECT_EQ(A()->base.handle, handle);
    EXPECT_TRUE(Notes().empty());
    EXPECT_TRUE(MenuItemsTold().empty());
}

void ServiceRequests() {
    Prepare();
    LifeTimer(60, 0);
    Open();
    // Declined: the menu is told 768, nothing asked.
    Clear();
    Choose(WRM_ITEM_SERVICE_1, 1);
    ASSERT_TRUE(confq_test::AnswerKeyB());  // "Back"
    EXPECT_EQ(MenuItemsTold(), std::vector<std::uint16_t>{WRM_ITEM_SERVICE_2});
    EXPECT_EQ(A()->wait, WRM_MENU);
    EXPECT_TRUE(Notes().empty());
    EXPECT_TRUE(SettleUntil([] { return confq_test::Alive() == 0; }));
    struct Row {
        std::uint8_t status;
        const void* note;
        int text;
        std::uint16_t item;
    };
    const Row rows[] = {
        {6, &wrm_note_second, WRM_TXT_SERVICE_DONE, WRM_ITEM_TOP},
        {7, &wrm_note_third, WRM_TXT_SERVICE_FAILED, WRM_ITEM_SERVICE_2},
        {9, &wrm_note_third, WRM_TXT_REFUSED, WRM_ITEM_SERVICE_2},
        {11, &wrm_note_standard, WRM_TXT_SERVICE_BUSY, WRM_ITEM_RESULT},
        {12, &wrm_note_third, WRM_TXT_ERROR_A, WRM_ITEM_RESULT},
        {13, &wrm_note_third, WRM_TXT_ERROR_D, WRM_ITEM_RESULT},
        {14, &wrm_note_third, WRM_TXT_ERROR_B, WRM_ITEM_RESULT},
        {15, &wrm_note_third, WRM_TXT_ERROR_C, WRM_ITEM_RESULT},
        {16, &wrm_note_third, WRM_TXT_SERVICE_FAILED, WRM_ITEM_SERVICE_2},
    };
    bool second = false;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.status);
        Clear();
        Choose(second ? WRM_ITEM_SERVICE_2 : WRM_ITEM_SERVICE_1, 1);
        ASSERT_TRUE(confq_test::AnswerKeyA());  // "OK"
        EXPECT_EQ(A()->requestValue, second ? WRM_SERVICE_VALUE_2 : WRM_SERVICE_VALUE_1);
        second = !second;
        EXPECT_EQ(A()->wait, WRM_REQUESTING);
        ASSERT_EQ(Notes().size(), 1u) << "the wait note";
        InUi([&] { SendFrom(0x42, WRM_OBJECT, {0, 6, r.status}); });
        ASSERT_EQ(Notes().size(), 2u);
        EXPECT_EQ(Notes()[1].definition, r.note);
        EXPECT_EQ(Notes()[1].text, r.text);
        EXPECT_EQ(MenuItemsTold(), std::vector<std::uint16_t>{r.item});
        EXPECT_EQ(A()->wait, WRM_MENU);
    }
    EXPECT_TRUE(SettleUntil([] { return confq_test::Alive() == 0; }));
    // An answer nobody waits for: reported, nothing changes.
    Clear();
    const unsigned long asserts = host::assert_report_count();
    InUi([] { SendFrom(0x42, WRM_OBJECT, {0, 6, 6}); });
    EXPECT_EQ(host::assert_report_count(), asserts + 1);
    EXPECT_TRUE(Notes().empty());
}

TEST(Wrm, Opening) { dialog_test::Run(Opening); }
TEST(Wrm, UnavailableTimer) { dialog_test::Run(UnavailableTimer); }
TEST(Wrm, Endings) { dialog_test::Run(Endings); }
TEST(Wrm, PurchaseDate) { dialog_test::Run(PurchaseDate); }
TEST(Wrm, ServiceRequests) { dialog_test::Run(ServiceRequests); }

}  // namespace

}  // namespace wrm_test
