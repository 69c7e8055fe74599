// The memory status on a running UI task (the dialogs' harness) with the
// note service and the real options list and blank screen; the phonebook
// and the security server are the tests' scripted ones.
#include <gtest/gtest.h>

#include <string>

#include "blank_app.h"
#include "cm_commgr.h"
#include "dialog_harness.h"
#include "erase_servers.h"
#include "gdi.h"
#include "golden.h"
#include "kmf_msg.h"
#include "mstat_app.h"
#include "note_app.h"
#include "pb_protocol.h"
#include "sec_msg.h"
#include "text.h"
#include "ui_services.h"
#include "wgt_core.h"
#include "wgt_phonenum.h"

namespace mstat_cases {

using dialog_test::InUi;
using dialog_test::Key;
using dialog_test::SettleUntil;
using erase_test::Bytes;

// mstat_panel's map turns a press of kBack into notification 144 and a release of kEnd into 145.
constexpr std::uint16_t kUp = 0xE007, kDown = 0xE008, kSelect = 0xE003, kBack = 0xE004, kEnd = 0xE002;

// Set by Begin and cleared by Finish. The scenarios' lambdas read it without capturing anything,
// so it has to live at namespace scope.
mstatApplication* g_app = nullptr;

// The extras have to be in place before dialog_test::Run starts the scenario: without the note
// service no error note could reach the state that Refusals waits for.
void RunPhone(void (*scenario)()) {
    dialog_test::PhoneExtras extras;
    extras.ui_start.push_back({UI_SERVICE_NOTES, 0, NoteApp_create});
    extras.routes.push_back({MSTAT_OBJECT, 28});
    dialog_test::UsePhoneExtras(extras);
    dialog_test::Run(scenario);
}

// A null pointer becomes the visible "<null>", so a text that was never set fails a comparison
// differently from an empty one. The cast relies on zero-terminated 16-bit characters.
std::u16string U(const ucs2_char* t) { return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u"<null>"; }
// The text is copied into s inside the UI task. Capturing s by reference relies on InUi returning
// only after the lambda has run.
std::u16string Formatted(std::uint16_t id, unsigned value) {
    std::u16string s;
    InUi([&] { s = U(text_format(TEXT_ID(id), value)); });
    return s;
}
std::u16string Plain(std::uint16_t id) {
    std::u16string s;
    InUi([&] { s = U(text_get(TEXT_ID(id), text_current_language)); });
    return s;
}

std::u16string LabelText(std::uint16_t child) {
    std::u16string s = u"<none>";
    InUi([&] {
        void* w = dialog_test::ChildOf(g_app, child);
        if (!w) return;
        const OocWord v = CoreWidget_GetWord(w, ATTR_TEXT);
        // The attribute can hold a TEXT_ID instead of a pointer to characters, as the title's
        // does, so text_get resolves it before the comparison with Plain.
        const ucs2_char* t = v == 0 || v == ATTR_MISSING ? nullptr : text_get(ooc_as<const ucs2_char>(v), 0);
        s = t ? U(t) : u"";
    });
    return s;
}

// The scripted servers come up before the application is made, and CL_START goes out before any
// activation. Each Begin needs its Finish, or the next one would meet the old instance.
void Begin() {
    dialog_test::ClearResults();
    InUi([] {
        erase_test::Up();
        mstatApplication_create(MSTAT_OBJECT);
        g_app = mstatApplication_instance();
        ASSERT_NE(g_app, nullptr);
        ooc_send(g_app, CL_START, 0, 0, 0);
    });
}
// The application is unregistered while g_app still points to it; only then is the instance
// forgotten.
void Finish() {
    InUi([] {
        erase_test::Down();
        CM_ComMgr_Unregister(g_app);
        mstatApplication_forget();
    });
    g_app = nullptr;
}

// The menu server's activation {0, 0, code, byte 4}.
void Activate(std::uint16_t code = MSTAT_MENU_CODE, std::uint8_t byte4 = 1) {
    // The statics carry the arguments into the lambda, which captures nothing.
    static std::uint16_t s_code;
    static std::uint8_t s_byte;
    s_code = code;
    s_byte = byte4;
    InUi([] {
        std::uint8_t* m = CM_KMFMes_Alloc(5);
        // The code goes high byte first: 56 gives m[2] = 0 and m[3] = 56.
        m[0] = 0, m[1] = 0, m[2] = static_cast<std::uint8_t>(s_code >> 8), m[3] = static_cast<std::uint8_t>(s_code);
        m[4] = s_byte;
        ooc_send(g_app, CL_MESSAGE_IN, 0, ooc_ptr(m), CFrameKey(0x18, 0));
    });
}

// The state alone is not enough, since a key sent before the list's panel is open would miss it.
// The delegate pointer is tested before DialogFrame_Of uses it.
bool ListShown() {
    return SettleUntil([] {
        return g_app->g.state == MSTAT_CHOOSING_MEMORY && g_app->options_deleg &&
               DialogFrame_Of(g_app->options_deleg)->panel_state == SM_PANEL_OPEN_REPLACEABLE;
    });
}
// Selecting an item starts the requests, so callers script the servers' answers before calling
// this.
void Choose(std::uint8_t item) {
    ASSERT_TRUE(ListShown());
    InUi([] {
        const OptListDelegStart* p = g_app->options_params;
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->count, 2);
        EXPECT_EQ(p->title, TEXT_ID(939));
        EXPECT_EQ(p->items[0], TEXT_ID(942));
        EXPECT_EQ(p->items[1], TEXT_ID(943));
        EXPECT_EQ(p->texts[0], TEXT_ID(2776));
        EXPECT_EQ(p->texts[1], TEXT_ID(2731));
    });
    // The list opens on the memory chosen last, so the steps count from there: from 0 to item 1 is
    // one kDown, from 1 to item 0 one kUp, and an equal index needs only kSelect.
    const std::uint8_t from = g_app->list_index;
    for (int i = from; i < item; ++i) Key(kDown);
    for (int i = from; i > item; --i) Key(kUp);
    Key(kSelect);
}
// Also waits until the blank screen and the options list are gone, so that the next key and the
// picture comparison meet the panel alone.
bool PanelShown() {
    return SettleUntil([] {
        return g_app->g.state == MSTAT_SHOWING && g_app->g.panel_state == SM_PANEL_OPEN_RELEASABLE &&
               dialog_test::DialogOfClass(&blank_delegApplication_Class) == nullptr &&
               dialog_test::DialogOfClass(&opt_delegApplication_Class) == nullptr;
    });
}
bool Idle() { return SettleUntil([] { return g_app->g.state == MSTAT_IDLE && !g_app->in_flow; }); }

// Scripts the four replies of the phone memory's path. Refusals leaves status empty where the
// setting and the security reply already lead to note 2379.
void PhoneAnswers(std::uint8_t setting, Bytes security, Bytes status) {
    erase_test::PbAnswer(PB_LIST_MEMORIES_REQ, erase_test::Availability(PB_PHYS_PMM, PB_MEM_PHONE, 1));
    erase_test::PbAnswer(PB_PROPERTY_GET_REQ, erase_test::Setting(setting));
    erase_test::SecAnswer(SEC_CODE_STATE_REQ, std::move(security));
    erase_test::PbAnswer(PB_MEMORY_STATUS_REQ, std::move(status));
}
// Sets no setting or security reply, as the SIM path asks only the phonebook. Shares calls this
// after PhoneAnswers and relies on the later answers replacing the earlier ones for the same
// requests.
void SimAnswers(Bytes status) {
    erase_test::PbAnswer(PB_LIST_MEMORIES_REQ, erase_test::Availability(PB_PHYS_SIM, PB_MEM_SIM, 1));
    erase_test::PbAnswer(PB_MEMORY_STATUS_REQ, std::move(status));
}

// The shares and counts: 1 % of the phone memory, 249 of 250 SIM entries;
// the panel with the phone's figures matches its picture; back shows the
// list with the memory chosen last, exit returns to idle without a menu
// message.
void Shares() {
    Begin();
    Activate();
    // MemStatus takes capacity, used entries and used percent. With 1 % used the free share is 100
    // - 1 = 99; the share of 1 has a fixed text (2275), while 99 is formatted into text 2272.
    PhoneAnswers(21, {0, SEC_CODE_STATE_DONE_RESP, 1}, erase_test::MemStatus(300, 3, 1));
    Choose(0);
    ASSERT_TRUE(PanelShown());
    EXPECT_EQ(U(g_app->used_text_ptr), Plain(2275));
    EXPECT_EQ(U(g_app->free_text_ptr), Formatted(2272, 99));
    EXPECT_EQ(g_app->free_count_ptr, nullptr);
    EXPECT_EQ(g_app->layout, MSTAT_LAYOUT_PHONE);
    // An attribute list starts with its length in words, then the tag, then the value, so index 2
    // is the text itself.
    EXPECT_EQ(g_app->title_attrs[2], ooc_ptr(TEXT_ID(940)));
    dialog_test::Settle();
    EXPECT_EQ(LabelText(MSTAT_CHILD_USED), Plain(2275));
    EXPECT_EQ(LabelText(MSTAT_CHILD_TITLE), Plain(940));
    // The picture is compared straight from the display buffer, so pending drawing gets time to
    // reach it first.
    for (int i = 0; i < 5; ++i) dialog_test::Tick();
    dialog_test::Settle();
    EXPECT_TRUE(golden::MatchesGolden("mstat_phone", gdi_lcd_disp));
    // The code state request: security code, item 4.
    bool asked = false;
    for (const auto& r : erase_test::Requests())
        if (r.resource == 8) {
            // The size is asserted before the bytes are indexed; the flag keeps the test from
            // passing when no such request was sent.
            ASSERT_EQ(r.payload.size(), 15u);
            EXPECT_EQ(r.payload[1], SEC_CODE_STATE_REQ);
            EXPECT_EQ(r.payload[2], 1);
            EXPECT_EQ(r.payload[3], 4);
            asked = true;
        }
    EXPECT_TRUE(asked);
    Key(kBack);
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(g_app->options_params->selected, 0);

    // The SIM panel counts entries and leaves the percentage out: 250 - 249 = 1 free. The single
    // free entry takes the fixed text 2469, the 249 used ones are formatted into 2473.
    SimAnswers(erase_test::MemStatus(250, 249, 99));
    Choose(1);
    ASSERT_TRUE(PanelShown());
    EXPECT_EQ(U(g_app->used_text_ptr), Formatted(2473, 249));
    EXPECT_EQ(U(g_app->free_text_ptr), Plain(2469));
    EXPECT_EQ(U(g_app->used_count_ptr), u"249");
    EXPECT_EQ(U(g_app->free_count_ptr), u"1");
    EXPECT_EQ(g_app->layout, MSTAT_LAYOUT_SIM);
    EXPECT_EQ(g_app->title_attrs[2], ooc_ptr(TEXT_ID(941)));
    Key(kBack);
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(g_app->options_params->selected, 1) << "the memory chosen last";
    // The mirror case: one used entry takes the fixed text 2472, and 250 - 1 = 249 free ones are
    // formatted into 2470.
    SimAnswers(erase_test::MemStatus(250, 1, 0));
    Choose(1);
    ASSERT_TRUE(PanelShown());
    EXPECT_EQ(U(g_app->used_text_ptr), Plain(2472));
    EXPECT_EQ(U(g_app->free_text_ptr), Formatted(2470, 249));
    Key(kEnd);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(NoteApp_queued(), 0u);

    // The next activation starts with the phone highlighted.
    Activate();
    // The last choice is remembered only within a round: the SIM was chosen before the end key,
    // yet the highlight is back on item 0.
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(g_app->options_params->selected, 0);
    Key(kBack);
    ASSERT_TRUE(Idle());
    Finish();
}

// Refusals and failures: their notes (error kinds 0 to 3) or the list again
// without one; a note left with the end key returns to idle.
void Refusals() {
    struct Case {
        const char* what;
        std::uint8_t item;
        std::uint8_t setting;
        Bytes security;
        Bytes status;
        int note;  // text id, 0: the list again without a note, -1: the panel
    };
    // Rows work in pairs. Security state 3 is refused with setting 6 but passes with 21, and state
    // 2 passes even with 6. Status 33 gives note 2231 for the phone and 2491 for the SIM. An empty
    // memory (300, 0, 0) still gets the panel.
    const Case cases[] = {
        {"security refused", 0, 21, {0, SEC_CODE_STATE_ERROR_RESP, 0}, {}, 2379},
        {"state 3, SIM alone", 0, 6, {0, SEC_CODE_STATE_DONE_RESP, 3}, {}, 2379},
        {"state 3, both", 0, 21, {0, SEC_CODE_STATE_DONE_RESP, 3}, erase_test::MemStatus(300, 0, 0), -1},
        {"state 2, SIM alone", 0, 6, {0, SEC_CODE_STATE_DONE_RESP, 2}, erase_test::MemStatus(300, 0, 0), -1},
        {"phone 33", 0, 5, {0, SEC_CODE_STATE_DONE_RESP, 0}, erase_test::Status(PB_MEMORY_STATUS_RESP, 33), 2231},
        {"phone 37", 0, 5, {0, SEC_CODE_STATE_DONE_RESP, 0}, erase_test::Status(PB_MEMORY_STATUS_RESP, 37), 2532},
        {"SIM 33", 1, 0, {}, erase_test::Status(PB_MEMORY_STATUS_RESP, 33), 2491},
        {"SIM 39", 1, 0, {}, erase_test::Status(PB_MEMORY_STATUS_RESP, 39), 2491},
        {"SIM 40", 1, 0, {}, erase_test::Status(PB_MEMORY_STATUS_RESP, 40), 0},
        {"SIM unavailable", 1, 0, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A note can be left in two ways, so note cases run once per key: select leads back to the
        // list, the end key to idle.
        for (std::uint16_t key : {kSelect, kEnd}) {
            Begin();
            Activate();
            if (c.item == 0) {
                PhoneAnswers(c.setting, c.security, c.status);
            } else if (std::string(c.what) == "SIM unavailable") {
                // This case is recognised by its name, so renaming the table row means changing
                // the comparison too; otherwise it would be scripted as an available SIM.
                erase_test::PbAnswer(PB_LIST_MEMORIES_REQ, erase_test::Availability(PB_PHYS_SIM, PB_MEM_SIM, 2));
            } else {
                SimAnswers(c.status);
            }
            Choose(c.item);
            if (c.note > 0) {
                ASSERT_TRUE(SettleUntil([] { return g_app->g.state == MSTAT_ERROR_NOTE && NoteApp_state() == 2; }));
                // The application puts the note's text into the same attribute list that holds the
                // panel's title. The cast is in range because this branch has c.note > 0.
                EXPECT_EQ(g_app->title_attrs[2], ooc_ptr(TEXT_ID(static_cast<std::uint16_t>(c.note))));
                EXPECT_EQ(g_app->blank_started, 0) << "the blank screen ended first";
                Key(key);
                if (key == kEnd) {
                    ASSERT_TRUE(Idle());
                } else {
                    ASSERT_TRUE(ListShown());
                    Key(kBack);
                    ASSERT_TRUE(Idle());
                }
            } else if (c.note == 0) {
                ASSERT_TRUE(ListShown());
                EXPECT_EQ(NoteApp_queued(), 0u);
                Key(kBack);
                ASSERT_TRUE(Idle());
            } else {
                ASSERT_TRUE(PanelShown());
                Key(kEnd);
                ASSERT_TRUE(Idle());
            }
            Finish();
            // Without a note the key plays no part, so a second pass would only repeat the first.
            if (c.note <= 0) break;
        }
    }
}

// Activations: another code, byte 4 other than 1, and one during a round
// change nothing; a key on the blank screen ends it (its result taken as
// 0x9079) and the round goes on without sending it the end.
void Activations() {
    Begin();
    Activate(57);
    Activate(MSTAT_MENU_CODE, 2);
    // Gives the two activations time to take effect; otherwise the idle check could pass before
    // they were handled.
    dialog_test::Settle();
    EXPECT_EQ(g_app->g.state, MSTAT_IDLE);
    Activate();
    ASSERT_TRUE(ListShown());
    // A restarted round would make a new list delegate, so the unchanged pointer shows that the
    // second activation was ignored.
    void* list = g_app->options_deleg;
    Activate();
    dialog_test::Settle();
    EXPECT_EQ(g_app->options_deleg, list) << "the running round stays";
    // Holding the status reply keeps the round waiting under the blank screen. It must be set
    // before Choose, or the reply could end the blank screen before the key does.
    erase_test::PbHold(PB_MEMORY_STATUS_REQ);
    SimAnswers(erase_test::MemStatus(250, 5, 2));
    Choose(1);
    ASSERT_TRUE(SettleUntil([] {
        return g_app->blank_started == 1 && g_app->g.state == MSTAT_READING_STATUS &&
               DialogFrame_Of(g_app->blank_deleg)->panel_state != SM_PANEL_NONE;
    }));
    // The blank screen must have reached its shown state before the key is pressed, or the key
    // would not be the thing that ends it.
    ASSERT_TRUE(SettleUntil([] { return DialogFrame_Of(g_app->blank_deleg)->state == BLANK_STATE_SHOWN; }));
    Key(kSelect);
    // The reply is still held here, so the flag can drop only because of the key. Releasing the
    // reply afterwards shows that the round still reaches the panel.
    ASSERT_TRUE(SettleUntil([] { return g_app->blank_started == 0; }));
    InUi([] { erase_test::Release(PB_MEMORY_STATUS_REQ); });
    ASSERT_TRUE(PanelShown());
    Key(kEnd);
    ASSERT_TRUE(Idle());
    Finish();
}

}  // namespace mstat_cases

// Each test starts its own phone through RunPhone; the scenarios share nothing but g_app, which
// Finish leaves null.
TEST(Mstat, SharesAndCountsOfBothMemories) { mstat_cases::RunPhone(mstat_cases::Shares); }
TEST(Mstat, RefusalsAndFailures) { mstat_cases::RunPhone(mstat_cases::Refusals); }
TEST(Mstat, ActivationsAndTheBlankScreen) { mstat_cases::RunPhone(mstat_cases::Activations); }
