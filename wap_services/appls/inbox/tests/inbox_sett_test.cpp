// The inbox settings page on a running UI task: the settings list, the
// options of each setting, storing before the note, the clock dialog's
// confirmation before service messages go on, and leaving. Also the store's
// two bytes in the environment-settings record. One phone per case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wapsett_records.h"
#include "inbox_lib.h"
#include "host/fatal.h"
#include "inbox_fixture.h"
#include "brsett.h"
#include "inbox_sett.h"
#include "opt_app.h"
#include "sm_runtime.h"
#include "dialog_frame.h"
#include "cm_commgr.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "rtc_deleg_test_clock.h"
#include "text.h"

namespace inbox_sett_test {

namespace {

using namespace dialog_test;
using namespace inbox_test;

// Cases drive the settings page from outside: they put two bytes in the store, open the page,
// answer its list or press keys, then compare the store with the lists, notes and clock requests
// recorded on the way. The driving task runs the case, and work on the page or the store goes
// through InUi to the UI task. Dialogs come and go in their own time, so helpers wait for a state
// before the next key is sent. OnTheUiTask brings up the fixture, the permanent memory and a new
// page before it calls the case through g_run.
constexpr std::uint16_t kSoftKeyA = 0xE003, kBack = 0xE004, kUp = 0xE007, kDown = 0xE008;

// Looked up at each call, because StartPage replaces the instance.
InboxSettings* App() { return InboxSettings_Instance(); }

// The two stored bytes {setting 1, setting 2}.
std::vector<std::uint8_t> Stored() {
    // 0xEE is neither on nor off, so a read that leaves a byte untouched fails the comparison
    // instead of passing by luck.
    std::uint8_t one = 0xEE, two = 0xEE;
    std::uint8_t result = 0xEE;
    InUi([&] { result = InboxSett_Read(&one, &two); });
    EXPECT_EQ(result, 0);
    return {one, two};
}

// Setting 1 goes in the low byte and setting 2 in the high one: Store(1, 0) writes 0x0001 and
// Store(0, 1) writes 0x0100.
void Store(std::uint8_t one, std::uint8_t two) {
    InUi([=] { ASSERT_EQ(InboxSett_Write(static_cast<std::uint16_t>(one | two << 8)), 0); });
}

// The recorded lists are cleared here so that the cases can count from zero, and an instance that
// already exists is unregistered before the new one is created.
void StartPage() {
    InUi([] {
        SettListDeleg_Shown().clear();
        if (InboxSettings* made = InboxSettings_Instance()) CM_ComMgr_Unregister(made);
        InboxSettings_Create(INBOX_SETTINGS_OBJECT);
    });
    ASSERT_NE(App(), nullptr);
}

void Open() {
    InUi([] { ooc_send1(App(), INBOX_SETTINGS_OPEN, 0); });
}

// Null when no list was shown. The pointer leads into the recorded entry, so fetch it again once
// the page has shown another list.
const SettListBlock* LastList() {
    auto& shown = SettListDeleg_Shown();
    return shown.empty() ? nullptr : &shown.back().block;
}

// The item matters for SETTLIST_CHOSEN; Back and exit leave it 0.
void Answer(OocWord kind, std::uint16_t item = 0) {
    InUi([=] { SettListDeleg_AnswerForTest(kind, item); });
}

// Every dialog gone but the list shown again.
bool OnlyTheListLeft() {
    return SettleUntil([] { return SettListDeleg_Open() && DialogFrame_LiveCount() == 1; });
}

// 0 stands for no note as well as for a note that names no text, so comparing with a text id fails
// in both cases.
std::uint16_t LastNote() {
    const auto notes = Notes();
    return notes.empty() ? 0 : NoteText(notes.back());
}

// The options list of a setting up: its title and the item it opened on.
struct OptionsSeen {
    const void* title;
    unsigned selected;
};
// Also used just to wait: a key pressed before the options panel is open would not reach it. When
// the wait fails, the title is null and the selection 99, which no case expects, so the caller's
// checks fail without touching a missing dialog.
OptionsSeen OptionsShown() {
    const opt_delegApplication* d = nullptr;
    const bool shown = SettleUntil([&] {
        // Kept outside the polling lambda, so that the dialog found by the last successful poll is
        // the one read below.
        d = static_cast<const opt_delegApplication*>(App()->optionsDialog);
        return d && d->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE && d->work;
    });
    EXPECT_TRUE(shown);
    return shown ? OptionsSeen{d->work->title, d->work->selected} : OptionsSeen{nullptr, 99};
}

// Turning a setting off needs no clock. With {1, 1} stored the options open on entry 0, on; Down
// moves to entry 1, off, and the soft key takes it, leaving {0, 1}.
void OffStoredAtOnce() {
    Store(1, 1);
    Open();
    const SettListBlock* list = LastList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->title, TEXT_ID(INBOX_SETT_TXT_TITLE));
    EXPECT_EQ(list->leftKey, TEXT_ID(INBOX_SETT_TXT_SELECT));
    EXPECT_EQ(list->rightKey, TEXT_ID(INBOX_SETT_TXT_BACK));
    ASSERT_NE(list->items, nullptr);
    EXPECT_EQ(list->items[0].text, TEXT_ID(INBOX_SETT_TXT_LABEL_1));
    EXPECT_EQ(list->items[0].second, TEXT_ID(INBOX_SETT_TXT_ON_1));
    EXPECT_EQ(list->items[0].value, INBOX_SETT_ITEM_1);
    EXPECT_EQ(list->items[1].second, TEXT_ID(INBOX_SETT_TXT_ON_2));
    EXPECT_EQ(list->items[2].text, nullptr);
    Answer(SETTLIST_CHOSEN, INBOX_SETT_ITEM_1);
    const OptionsSeen o = OptionsShown();
    EXPECT_EQ(o.title, TEXT_ID(INBOX_SETT_TXT_TITLE_1));
    EXPECT_EQ(o.selected, 0u) << "on";
    Key(kDown);
    Key(kSoftKeyA);
    EXPECT_EQ(Stored(), (std::vector<std::uint8_t>{0, 1})) << "stored before the note";
    EXPECT_EQ(LastNote(), INBOX_SETT_TXT_SAVED_OFF_1);
    EXPECT_TRUE(rtc_test_clock::Starts().empty()) << "no confirmation for off";
    // The note closed: the list again, from the store.
    InUi([] { ooc_send(App(), PANELAPP_NOTIFIED, 65, 0, 0); });
    // Fetched again, since closing the note made the page show a second list.
    list = LastList();
    EXPECT_EQ(SettListDeleg_Shown().size(), 2u);
    EXPECT_EQ(list->items[0].second, TEXT_ID(INBOX_SETT_TXT_OFF_1));
    EXPECT_EQ(list->selected, INBOX_SETT_ITEM_1);
    ASSERT_TRUE(OnlyTheListLeft());
}

void OnOnlyAfterConfirmation() {
    Store(0, 1);
    // The clock's answer is held back, so the store can be examined between the request and the
    // answer.
    rtc_test_clock::Hold(true);
    Open();
    Answer(SETTLIST_CHOSEN, INBOX_SETT_ITEM_1);
    // The option entry runs opposite to the stored byte: 0 opens on entry 1, and 1 opens on entry
    // 0.
    EXPECT_EQ(OptionsShown().selected, 1u) << "off";
    Key(kUp);
    Key(kSoftKeyA);
    ASSERT_TRUE(DialogsGone());
    const auto requests = rtc_test_clock::Starts();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(rtc_test_clock::Words(requests[0]), (std::vector<std::uint32_t>{1, 8, 0, 0, 0, 1, 1}));
    EXPECT_EQ(Stored(), (std::vector<std::uint8_t>{0, 1})) << "not yet";
    EXPECT_TRUE(Notes().empty());
    // Exactly one request was waiting; its answer lets the page store the setting and show the
    // note.
    InUi([] { EXPECT_EQ(rtc_test_clock::AnswerHeld(), 1u); });
    EXPECT_EQ(Stored(), (std::vector<std::uint8_t>{1, 1}));
    EXPECT_EQ(LastNote(), INBOX_SETT_TXT_SAVED_ON_1);
    EXPECT_EQ(App()->confirmation, nullptr) << "its request freed";
}

// The delegate showing its note (the question to set the clock, or after
// an entry the note that the clock is still not set).
bool DelegateNoteShown() {
    return SettleUntil([] {
        const rtc_delegApplication* d = rtc_test_clock::Delegate();
        return d && d->g.state == RTC_WAIT_NOTE;
    });
}
// Waits for the note first, as there is nothing to end before it is up. The assertion leaves this
// helper alone, not the case that called it.
void EndDelegateNote(bool yes) {
    ASSERT_TRUE(DelegateNoteShown());
    bool ended = false;
    InUi([&ended, yes] { ended = rtc_test_clock::EndNote(yes); });
    EXPECT_TRUE(ended);
}

// The confirmation's other answers leave setting 1 off: with the clock not
// set, Back in the delegate's time editor (status 2) and its question left
// with the end key (status 3).
void ConfirmationDeclined() {
    Store(0, 0);
    rtc_test_clock::SetParts(false, false);
    Open();
    Answer(SETTLIST_CHOSEN, INBOX_SETT_ITEM_1);
    // Called for its wait; the keys below need the options open.
    OptionsShown();
    Key(kUp);
    Key(kSoftKeyA);
    EndDelegateNote(true);  // the question: yes
    // Back must reach the open time editor, so the delegate's state, the editor's state and its
    // panel are all awaited.
    ASSERT_TRUE(SettleUntil([] {
        const rtc_delegApplication* d = rtc_test_clock::Delegate();
        const auto* editor = d ? static_cast<const DialogFrame*>(d->editor) : nullptr;
        return d && d->g.state == RTC_WAIT_TIME && editor && editor->state == 2 &&
               editor->panel_state == SM_PANEL_OPEN_REPLACEABLE;
    })) << "the time editor";
    Key(kBack);
    EndDelegateNote(true);  // the clock still not set: seen
    EXPECT_EQ(OptionsShown().title, TEXT_ID(INBOX_SETT_TXT_TITLE_1)) << "2: back to its options";
    EXPECT_EQ(Stored(), (std::vector<std::uint8_t>{0, 0}));
    // The options opened again on off, so Up is needed once more before the second attempt.
    Key(kUp);
    Key(kSoftKeyA);
    EndDelegateNote(false);
    EXPECT_EQ(Stored(), (std::vector<std::uint8_t>{0, 0}));
    ASSERT_EQ(g_menu.size(), 1u) << "3: the settings are left";
    EXPECT_EQ(g_menu[0].event, INBOX_SETT_MENU_CLOSE);
    // Leaving resets the highlighted item, so nothing of setting 1 is carried into the next
    // opening.
    EXPECT_EQ(App()->highlighted, 0);
    ASSERT_TRUE(DialogsGone());
}

// With {1, 0} stored, the second setting's options open on entry 1, off. Their title is the list
// label itself, while setting 1 has a title of its own.
void BackKeepsTheItemHighlighted() {
    Store(1, 0);
    Open();
    Answer(SETTLIST_CHOSEN, INBOX_SETT_ITEM_2);
    const OptionsSeen o = OptionsShown();
    EXPECT_EQ(o.title, TEXT_ID(INBOX_SETT_TXT_LABEL_2));
    EXPECT_EQ(o.selected, 1u);
    Key(kBack);
    ASSERT_TRUE(OnlyTheListLeft());
    ASSERT_EQ(SettListDeleg_Shown().size(), 2u);
    EXPECT_EQ(LastList()->selected, INBOX_SETT_ITEM_2);
    EXPECT_EQ(Stored(), (std::vector<std::uint8_t>{1, 0})) << "nothing changed";
}

// The second setting is stored straight after the key in both directions, with no clock answer
// supplied: {1, 0} becomes {1, 1}, then {1, 0} again.
void SecondSettingOnAndOff() {
    Store(1, 0);
    Open();
    Answer(SETTLIST_CHOSEN, INBOX_SETT_ITEM_2);
    OptionsShown();
    Key(kUp);
    Key(kSoftKeyA);
    EXPECT_EQ(Stored(), (std::vector<std::uint8_t>{1, 1}));
    EXPECT_EQ(LastNote(), INBOX_SETT_TXT_SAVED_ON_2);
    // Closing the note brings the list back, which the next answer needs.
    InUi([] { ooc_send(App(), PANELAPP_NOTIFIED, 65, 0, 0); });
    EXPECT_EQ(LastList()->items[1].second, TEXT_ID(INBOX_SETT_TXT_ON_2));
    Answer(SETTLIST_CHOSEN, INBOX_SETT_ITEM_2);
    OptionsShown();
    Key(kDown);
    Key(kSoftKeyA);
    EXPECT_EQ(Stored(), (std::vector<std::uint8_t>{1, 0}));
    EXPECT_EQ(LastNote(), INBOX_SETT_TXT_SAVED_OFF_2);
    ASSERT_TRUE(DialogsGone());
}

// Back hands over to the browser settings at the inbox item, while exit closes the menu. The
// recorders are not emptied between the two halves, so the last check proves that exit sent the
// browser settings nothing.
void ListBackAndExit() {
    Open();
    Answer(SETTLIST_BACK);
    ASSERT_EQ(g_settings.size(), 1u);
    EXPECT_EQ(g_settings[0].event, BROWSER_SETT_OPEN);
    EXPECT_EQ(g_settings[0].a1, BROWSER_SETT_OPEN_INBOX_ITEM);
    EXPECT_TRUE(g_menu.empty());
    Open();
    Answer(SETTLIST_EXIT);
    ASSERT_EQ(g_menu.size(), 1u);
    EXPECT_EQ(g_menu[0].event, INBOX_SETT_MENU_CLOSE);
    EXPECT_EQ(g_settings.size(), 1u);
}

// The page is never opened here, so neither an options answer nor a list answer is due. Two events
// bring two assertion reports, and state and block count stay as they were.
void UnexpectedEventsChangeNothing() {
    const unsigned long before = host::assert_report_count();
    const unsigned blocks = LiveBlocks();
    InUi([] {
        ooc_send(App(), OPT_DELEG_CHOSEN, 0, OPT_DELEG_SOFTKEY_A, 0);
        static SettListBlock block{};
        block.selected = INBOX_SETT_ITEM_1;
        ooc_send(App(), SETTLIST_ANSWER, 0, SETTLIST_CHOSEN, ooc_ptr(&block));
    });
    EXPECT_EQ(host::assert_report_count(), before + 2);
    EXPECT_EQ(App()->state, INBOX_SETT_BACK);
    EXPECT_EQ(LiveBlocks(), blocks);
    EXPECT_TRUE(g_settings.empty());
}

// The store: bytes 5 and 6 of the environment record, the default before
// it was written (automatic service loadings off until the user turns them
// on), the other bytes kept.
void StoreBytesFiveAndSix() {
    // Without a record the read still succeeds and supplies the default {1, 0}.
    InUi([] { pmm_record_delete(ENV_SETT_GROUP, 0); });
    EXPECT_EQ(Stored(), (std::vector<std::uint8_t>{1, 0})) << "the default record";
    Store(0, 1);
    std::vector<std::uint8_t> record(ENV_SETT_RECORD_SIZE);
    std::uint8_t result = 0xEE;
    // Read directly from the permanent memory, past InboxSett_Read, to see the neighbouring bytes
    // too. Counting from 0, bytes 5 and 6 are now 0 and 1.
    InUi([&] { result = pmm_record_read(ENV_SETT_GROUP, 0, 0, ENV_SETT_RECORD_SIZE, record.data()); });
    ASSERT_EQ(result, PMM_OK);
    EXPECT_EQ((std::vector<std::uint8_t>(record.begin(), record.begin() + 10)),
              (std::vector<std::uint8_t>{0, 0, 0, 1, 1, 0, 1, 1, 1, 'h'}));
    EXPECT_EQ(Stored(), (std::vector<std::uint8_t>{0, 1}));
}

struct Case {
    const char* name;
    void (*run)();
};

const Case kCases[] = {
    {"OffStoredAtOnce", OffStoredAtOnce},
    {"OnOnlyAfterConfirmation", OnOnlyAfterConfirmation},
    {"ConfirmationDeclined", ConfirmationDeclined},
    {"BackKeepsTheItemHighlighted", BackKeepsTheItemHighlighted},
    {"SecondSettingOnAndOff", SecondSettingOnAndOff},
    {"ListBackAndExit", ListBackAndExit},
    {"UnexpectedEventsChangeNothing", UnexpectedEventsChangeNothing},
    {"StoreBytesFiveAndSix", StoreBytesFiveAndSix},
};

class InboxSettingsTest : public ::testing::TestWithParam<Case> {};

// Carries the case into the lambda given to dialog_test::Run, which captures nothing.
void (*g_run)() = nullptr;

// The folder is declared outside Run, so it outlives the memory that is started and stopped
// inside.
TEST_P(InboxSettingsTest, OnTheUiTask) {
    g_run = GetParam().run;
    // The permanent memory on a fresh folder of its own.
    PmmTestFolder folder;
    dialog_test::Run([] {
        Start();
        bool started = false;
        InUi([&] {
            pmm_init();
            started = pmm_started();
        });
        ASSERT_TRUE(started);
        StartPage();
        // A failed assertion in StartPage returns from StartPage only, so the flag is checked
        // before the case runs on a missing page.
        if (!::testing::Test::HasFatalFailure()) g_run();
        InUi([] { pmm_stop(); });
    });
}

// The case name becomes part of the test name, so it must be unique and hold just letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(InboxSettings, InboxSettingsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace inbox_sett_test
