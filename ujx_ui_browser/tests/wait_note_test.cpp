// The loading note on a running UI task with the panel server: its text by
// the connection set's state, show and hide crossing the panel server's
// answers, and the soft keys reported to the owner (the test caller).
#include <gtest/gtest.h>

#include "wapsett_test_store.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "panel_app.h"
#include "text.h"
#include "wait_note_app.h"
#include "wgt_label.h"

namespace wait_note_test {

namespace {

using namespace dialog_test;

WML_WaitNoteApp* Note() { return WML_WaitNoteApp_Instance(); }

const ucs2_char* NoteText() {
    auto* label = static_cast<LabelWidget*>(ChildOf(Note(), 1));
    return label ? label->base.text.text : nullptr;
}

void Create() {
    ASSERT_TRUE(wapsett_test_store_anew());
    InUi([] { WML_WaitNoteApp_Create(WAIT_NOTE_APP_OBJECT); });
    ASSERT_NE(Note(), nullptr);
    EXPECT_EQ(Note()->state, WAIT_NOTE_HIDDEN);
}

void Show(const PANEL_DEFINITION* panel = &WML_WaitNote_FirstLoadPanel) {
    InUi([panel] { ooc_send(Note(), WAIT_NOTE_SHOW, ooc_ptr(Caller()), ooc_ptr(panel), 0); });
}
void Hide() {
    InUi([] { ooc_send0(Note(), WAIT_NOTE_HIDE); });
}
OocWord IsShown() {
    OocWord shown = 0;
    InUi([&] { shown = ooc_send0(Note(), WAIT_NOTE_IS_SHOWN); });
    return shown;
}

// The text by the active set's state byte: 4 gives 1431, any other 3167.
void TextByConnectionState() {
    Create();
    const struct {
        std::uint8_t state;
        std::uint16_t text;
    } cases[] = {{0, WAIT_NOTE_TEXT_LOADING}, {4, WAIT_NOTE_TEXT_STATE_4}, {3, WAIT_NOTE_TEXT_LOADING},
                 {240, WAIT_NOTE_TEXT_LOADING}};
    for (const auto& c : cases) {
        ASSERT_EQ(WapSett_SetActiveSet(0, 2), WAPSETT_OK);
        ASSERT_EQ(WapSett_WriteSetState(0, 2, c.state), WAPSETT_OK);
        Show();
        ASSERT_TRUE(SettleUntil([] { return Note()->state == WAIT_NOTE_SHOWN; })) << int(c.state);
        EXPECT_EQ(NoteText(), TEXT_ID(c.text)) << "state byte " << int(c.state);
        if (c.state <= 4)
            EXPECT_TRUE(golden::MatchesGolden(c.state == 4 ? "wait_note_connecting" : "wait_note_loading",
                                              gdi_lcd_disp));
        EXPECT_EQ(IsShown(), 1u);
        Hide();
        ASSERT_TRUE(SettleUntil([] { return Note()->state == WAIT_NOTE_HIDDEN; })) << int(c.state);
        EXPECT_EQ(Note()->owner, nullptr);
        EXPECT_EQ(IsShown(), 0u);
    }
}

// Show and hide before the panel server answers: the panel opens and is
// closed as soon as it reports open, without commands.
void ShowThenHideBeforeTheOpen() {
    Create();
    const unsigned blocks = LiveBlocks();
    InUi([] {
        ooc_send(Note(), WAIT_NOTE_SHOW, ooc_ptr(Caller()), ooc_ptr(&WML_WaitNote_FirstLoadPanel), 0);
        EXPECT_EQ(Note()->state, WAIT_NOTE_OPENING);
        EXPECT_EQ(ooc_send0(Note(), WAIT_NOTE_IS_SHOWN), 1u);
        ooc_send0(Note(), WAIT_NOTE_HIDE);
        EXPECT_EQ(Note()->state, WAIT_NOTE_OPENING_TO_CLOSE);
        EXPECT_EQ(ooc_send0(Note(), WAIT_NOTE_IS_SHOWN), 0u);
        // A second hide changes nothing.
        ooc_send0(Note(), WAIT_NOTE_HIDE);
        EXPECT_EQ(Note()->state, WAIT_NOTE_OPENING_TO_CLOSE);
    });
    ASSERT_TRUE(SettleUntil([] { return Note()->state == WAIT_NOTE_HIDDEN; }));
    EXPECT_EQ(PanelOf(Note()), nullptr);
    EXPECT_EQ(LiveBlocks(), blocks);

    // Show, hide, show again before the open: the opening panel stays.
    InUi([] {
        ooc_send(Note(), WAIT_NOTE_SHOW, ooc_ptr(Caller()), ooc_ptr(&WML_WaitNote_FirstLoadPanel), 0);
        ooc_send0(Note(), WAIT_NOTE_HIDE);
        ooc_send(Note(), WAIT_NOTE_SHOW, ooc_ptr(Caller()), ooc_ptr(&WML_WaitNote_PageLoadPanel), 0);
        EXPECT_EQ(Note()->state, WAIT_NOTE_OPENING);
    });
    ASSERT_TRUE(SettleUntil([] { return Note()->state == WAIT_NOTE_SHOWN; }));
    EXPECT_NE(PanelOf(Note()), nullptr);
    EXPECT_EQ(NoteText(), TEXT_ID(WAIT_NOTE_TEXT_LOADING));
    Hide();
    ASSERT_TRUE(SettleUntil([] { return Note()->state == WAIT_NOTE_HIDDEN; }));
}

// Hide and show before the close is confirmed: the note opens again with the
// later descriptor once the close arrives; hide again before that cancels it.
void HideThenShowBeforeTheClose() {
    Create();
    Show();
    ASSERT_TRUE(SettleUntil([] { return Note()->state == WAIT_NOTE_SHOWN; }));
    InUi([] {
        ooc_send0(Note(), WAIT_NOTE_HIDE);
        EXPECT_EQ(Note()->state, WAIT_NOTE_CLOSING);
        EXPECT_EQ(ooc_send0(Note(), WAIT_NOTE_IS_SHOWN), 0u);
        ooc_send(Note(), WAIT_NOTE_SHOW, ooc_ptr(Caller()), ooc_ptr(&WML_WaitNote_PageLoadPanel), 0);
        EXPECT_EQ(Note()->state, WAIT_NOTE_CLOSING_TO_REOPEN);
        EXPECT_EQ(Note()->pendingPanel, &WML_WaitNote_PageLoadPanel);
        EXPECT_EQ(ooc_send0(Note(), WAIT_NOTE_IS_SHOWN), 1u);
        // A further show while it waits changes nothing.
        ooc_send(Note(), WAIT_NOTE_SHOW, ooc_ptr(Caller()), ooc_ptr(&WML_WaitNote_FirstLoadPanel), 0);
        EXPECT_EQ(Note()->pendingPanel, &WML_WaitNote_PageLoadPanel);
    });
    ASSERT_TRUE(SettleUntil([] { return Note()->state == WAIT_NOTE_SHOWN; }));
    EXPECT_EQ(Note()->pendingPanel, nullptr);
    EXPECT_EQ(Note()->owner, Caller());
    EXPECT_NE(PanelOf(Note()), nullptr);

    InUi([] {
        ooc_send0(Note(), WAIT_NOTE_HIDE);
        ooc_send(Note(), WAIT_NOTE_SHOW, ooc_ptr(Caller()), ooc_ptr(&WML_WaitNote_PageLoadPanel), 0);
        ooc_send0(Note(), WAIT_NOTE_HIDE);
        EXPECT_EQ(Note()->state, WAIT_NOTE_CLOSING);
    });
    ASSERT_TRUE(SettleUntil([] { return Note()->state == WAIT_NOTE_HIDDEN; }));
    EXPECT_EQ(PanelOf(Note()), nullptr);
    EXPECT_EQ(Note()->owner, nullptr);
}

// The soft keys while shown: stop (0) and leave (1) to the owner; a
// notification before the note is shown is ignored.
void SoftKeysReachTheOwner() {
    Create();
    ClearResults();
    InUi([] {
        ooc_send(Note(), WAIT_NOTE_SHOW, ooc_ptr(Caller()), ooc_ptr(&WML_WaitNote_FirstLoadPanel), 0);
        ooc_send(Note(), PANELAPP_NOTIFIED, WAIT_NOTE_NTF_LEAVE, 0, 0);
    });
    EXPECT_TRUE(Results().empty()) << "notification 148 while opening";
    ASSERT_TRUE(SettleUntil([] { return Note()->state == WAIT_NOTE_SHOWN; }));
    const struct {
        std::uint16_t key;
        OocWord flag;
    } keys[] = {{0xE003, 0}, {0xE004, 1}};
    for (const auto& k : keys) {
        ClearResults();
        Key(k.key);
        const auto r = Results();
        ASSERT_EQ(r.size(), 1u) << std::hex << k.key;
        EXPECT_EQ(r[0].event, WAIT_NOTE_KEY);
        EXPECT_EQ(r[0].a1, k.flag);
        EXPECT_EQ(Note()->state, WAIT_NOTE_SHOWN) << "the owner hides it";
    }
    const struct {
        OocWord code;
        std::size_t results;
        OocWord flag;
    } codes[] = {{WAIT_NOTE_NTF_STOP, 1, 0}, {WAIT_NOTE_NTF_LEAVE, 1, 1}, {WAIT_NOTE_NTF_END, 1, 1}, {150, 0, 0}};
    for (const auto& c : codes) {
        ClearResults();
        InUi([&] { ooc_send(Note(), PANELAPP_NOTIFIED, c.code, 0, 0); });
        const auto r = Results();
        ASSERT_EQ(r.size(), c.results) << c.code;
        if (!r.empty()) EXPECT_EQ(r[0].a1, c.flag) << c.code;
    }
    Hide();
    ASSERT_TRUE(SettleUntil([] { return Note()->state == WAIT_NOTE_HIDDEN; }));
}

TEST(WaitNote, TextByConnectionState) { dialog_test::Run(TextByConnectionState); }
TEST(WaitNote, ShowThenHideBeforeTheOpen) { dialog_test::Run(ShowThenHideBeforeTheOpen); }
TEST(WaitNote, HideThenShowBeforeTheClose) { dialog_test::Run(HideThenShowBeforeTheClose); }
TEST(WaitNote, SoftKeysReachTheOwner) { dialog_test::Run(SoftKeysReachTheOwner); }

}  // namespace

}  // namespace wait_note_test
