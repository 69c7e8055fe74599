// The MMS delete dialog on the running phone with the message engine's
// store: one message and whole folders deleted, the user answering the
// real confirmation query and options list by their keys, the wait panel's
// timer fired by its expiry event once it runs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "dialog_frame.h"
#include "mms_deldet_phone.h"
#include "mms_delete_deleg.h"
#include "msg_engine_interface.h"
#include "note_app.h"
#include "pmm_test_folder.h"
#include "text.h"

namespace delete_test {

using deldet::Files;
using deldet::Of;
using deldet::U;
using dialog_test::InUi;
using dialog_test::SettleUntil;

mms_delete_delegApplication* g_d = nullptr;
MmsDeleteStart g_start{};
// What the dialog had when it reported.
struct Reported {
    OocWord result = 0, total = 0;
    std::uint8_t state = 0;
    bool note = false;
    int seen = 0;
} g_reported;

void Watch() {
    g_reported = Reported{};
    dialog_test::OnResult([](const dialog_test::Result& r) {
        if (r.event != MMS_DELETE_RESULT || !g_d) return;
        g_reported.result = r.a1;
        g_reported.total = r.a2;
        g_reported.note = g_d->note != nullptr;
        ++g_reported.seen;
    });
}

void Start(std::uint8_t mode, MessageReference* message) {
    g_start = MmsDeleteStart{mode, message};
    dialog_test::ClearResults();
    confq_test::Mark();
    Watch();
    InUi([] {
        g_d = static_cast<mms_delete_delegApplication*>(mms_delete_delegApplication_create(0, dialog_test::Caller()));
        ASSERT_NE(g_d, nullptr);
        ooc_send1(g_d, MMS_DELETE_START, ooc_ptr(&g_start));
    });
}

// The final result, then the instance gone.
void Ended(OocWord result, OocWord total) {
    ASSERT_TRUE(SettleUntil([] { return g_reported.seen > 0; }));
    EXPECT_EQ(g_reported.seen, 1);
    EXPECT_EQ(g_reported.result, result);
    EXPECT_EQ(g_reported.total, total);
    EXPECT_TRUE(SettleUntil([] { return mms_delete_deleg_live() == 0; })) << "the dialog frees itself";
    EXPECT_TRUE(SettleUntil([] { return NoteApp_queued() == 0; })) << "no note left";
    g_d = nullptr;
}

// The removal runs under the wait panel with its timer.
void Removing() {
    ASSERT_TRUE(SettleUntil([] {
        return g_d->g.state == MMS_DELETE_SINGLE && g_d->g.timer_purpose == MMS_DELETE_SINGLE &&
               g_d->g.panel_owner == MMS_DELETE_SINGLE;
    }));
}

// The note shows with `text`; a key ends it.
void NoteShownAndEnded(std::uint16_t text) {
    ASSERT_TRUE(SettleUntil([] { return g_d->g.state == MMS_DELETE_SHOWNOTE && NoteApp_state() == 2; }));
    ASSERT_NE(g_d->note, nullptr);
    EXPECT_EQ(g_d->note->text, ooc_ptr(TEXT_ID(text)));
    EXPECT_EQ(g_d->g.timer_purpose, 0) << "the timer stopped";
    dialog_test::Key(0xE003);
}

// The options list shows, with the folders and `selected` focused.
void ListShown(std::uint8_t selected) {
    ASSERT_TRUE(SettleUntil([] {
        return g_d->g.state == MMS_DELETE_LIST && g_d->options &&
               DialogFrame_Of(g_d->options)->panel_state == SM_PANEL_OPEN_REPLACEABLE;
    }));
    const OptListDelegStart* r = g_d->options_request;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->count, 4);
    EXPECT_EQ(r->selected, selected);
    EXPECT_EQ(r->title, TEXT_ID(MMS_DELETE_TXT_LIST_TITLE));
    EXPECT_EQ(r->texts[0], TEXT_ID(MMS_DELETE_TXT_SELECT));
    EXPECT_EQ(r->texts[1], TEXT_ID(MMS_DELETE_TXT_BACK));
    const std::uint16_t names[4] = {1120, 460, 1122, 461};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r->items[i], TEXT_ID(names[i])) << i;
}

void Choose(int moves) {
    for (int i = 0; i < moves; ++i) dialog_test::Key(0xE008);
    dialog_test::Key(0xE003);
}

// Presses key B on the waiting query and, in the same turn of the UI task
// (before the store can answer), runs `then`.
void KeyBThen(void (*then)()) {
    ASSERT_TRUE(confq_test::WaitShowing());
    static void (*s_then)() = nullptr;
    s_then = then;
    InUi([] {
        confq_delegApplication* q = confq_deleg_top();
        ASSERT_NE(q, nullptr);
        ooc_send(q, PANELAPP_NOTIFIED, CONFQ_NTF_KEY_B, 0, 0);
        ASSERT_EQ(g_d->g.state, MMS_DELETE_SINGLE);
        ASSERT_EQ(g_d->result, MMS_DELETE_RUNNING);
        s_then();
    });
}

// The folder question as the user reads it.
std::u16string FolderQuestion(std::uint16_t folder_text) {
    std::u16string s = deldet::Text(MMS_DELETE_TXT_FOLDER_QUESTION);
    const std::size_t at = s.find(u"%U");
    if (at != std::u16string::npos) s.replace(at, 2, deldet::Text(folder_text));
    return s;
}

// ---- One message ----

void OneMessage() {
    deldet::PutMessages(FS_INBOX, 8, 5);
    std::vector<MessageReference*> refs = deldet::References(2);
    ASSERT_EQ(refs.size(), 8u);

    // Key A backs out (1), the End key ends (2); nothing is removed.
    Start(MMS_DELETE_MODE_ONE, refs[0]);
    confq_test::Shown shown;
    ASSERT_TRUE(confq_test::AnswerKeyA(&shown));
    EXPECT_EQ(shown.form, CONFQ_DELEG_QUESTION);
    EXPECT_EQ(shown.prompt, deldet::Text(MMS_DELETE_TXT_ONE_QUESTION));
    EXPECT_EQ(shown.key_b, deldet::Text(MMS_DELETE_TXT_OK)) << "the key that deletes says so";
    EXPECT_EQ(shown.key_a, deldet::Text(MMS_DELETE_TXT_BACK));
    Ended(MMS_DELETE_BACK, 0);
    Start(MMS_DELETE_MODE_ONE, refs[0]);
    ASSERT_TRUE(confq_test::AnswerEnd());
    Ended(MMS_DELETE_END, 0);
    EXPECT_EQ(Files(FS_INBOX), 8u);

    // Key B removes it. The store answers at once; the wait panel (text
    // 2603) stays until its timer has run out, then the confirmation.
    Start(MMS_DELETE_MODE_ONE, refs[0]);
    ASSERT_TRUE(confq_test::AnswerKeyB());
    Removing();
    ASSERT_TRUE(SettleUntil([] { return g_d->result == MMS_DELETE_DONE; })) << "the store has answered";
    ASSERT_TRUE(SettleUntil([] { return g_d->g.panel_state == SM_PANEL_OPEN_RELEASABLE; }));
    dialog_test::Settle();
    EXPECT_EQ(g_d->g.state, MMS_DELETE_SINGLE) << "waiting for the least time";
    EXPECT_EQ(g_d->request_pending, 1);
    EXPECT_EQ(Files(FS_INBOX), 7u);
    deldet::FireTimer(g_d, g_d->g.timer);
    NoteShownAndEnded(MMS_DELETE_TXT_DELETED_ONE);
    Ended(MMS_DELETE_DONE, 0);

    // The timer first: the dialog then waits for the store.
    Start(MMS_DELETE_MODE_ONE, refs[1]);
    KeyBThen([] {
        ooc_send(g_d, CM_TIMER_EXPIRY, g_d->g.timer, 1, 0);
        EXPECT_EQ(g_d->request_pending, 0);
        EXPECT_EQ(g_d->g.state, MMS_DELETE_SINGLE) << "waiting for the store";
    });
    NoteShownAndEnded(MMS_DELETE_TXT_DELETED_ONE);
    Ended(MMS_DELETE_DONE, 0);
    EXPECT_EQ(Files(FS_INBOX), 6u);

    // The End key during the removal: ended with 2 once the store has
    // answered, without a note; the message is gone all the same.
    Start(MMS_DELETE_MODE_ONE, refs[2]);
    NoteApp_log_clear();
    KeyBThen([] {
        ooc_send(g_d, PANELAPP_NOTIFIED, MMS_DELETE_NTF_END, 0, 0);
        EXPECT_EQ(g_d->end_pending, 1);
        EXPECT_EQ(g_d->g.state, MMS_DELETE_SINGLE) << "the removal goes on";
    });
    Ended(MMS_DELETE_END, 0);
    EXPECT_FALSE(g_reported.note) << "no note";
    for (const std::string& line : NoteApp_log()) EXPECT_NE(line, "open") << "no note";
    EXPECT_EQ(Files(FS_INBOX), 5u);

    // Failure codes: 5 and 6 count as done, 4 and 7 fail with note 2317.
    struct Case {
        OocWord code;
        std::uint16_t note;
        OocWord result;
    };
    const Case cases[] = {{4, MMS_DELETE_TXT_NOT_DONE, MMS_DELETE_FAILED},
                          {5, MMS_DELETE_TXT_DELETED_ONE, MMS_DELETE_DONE},
                          {6, MMS_DELETE_TXT_DELETED_ONE, MMS_DELETE_DONE},
                          {7, MMS_DELETE_TXT_NOT_DONE, MMS_DELETE_FAILED}};
    static OocWord s_code = 0;
    int next = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        s_code = c.code;
        Start(MMS_DELETE_MODE_ONE, refs[next++]);
        KeyBThen([] {
            ooc_send1(g_d, MMS_DELETE_EV_REMOVE_FAILED, s_code);
            ooc_send(g_d, CM_TIMER_EXPIRY, g_d->g.timer, 1, 0);
        });
        EXPECT_EQ(g_d->failure, c.code);
        NoteShownAndEnded(c.note);
        Ended(c.result, 0);
    }
    // Dismissed by its owner while the store removes the message: no
    // result; freed once the store has answered (its answer goes to the
    // instance).
    Start(MMS_DELETE_MODE_ONE, refs[next++]);
    KeyBThen([] {
        ooc_send0(g_d, GEN_APP_TERMINATE);
        EXPECT_EQ(mms_delete_deleg_live(), 1u) << "kept for the store's answer";
        EXPECT_EQ(g_d->g.timer_purpose, 0);
    });
    EXPECT_TRUE(SettleUntil([] { return mms_delete_deleg_live() == 0; }));
    EXPECT_TRUE(SettleUntil([] { return deldet::Files(FS_INBOX) == 0u; })) << "removed all the same";
    dialog_test::Settle();
    EXPECT_EQ(g_reported.seen, 0) << "no result";
    g_d = nullptr;
    deldet::ViewsDrop();
}

// ---- Folders ----

void Folders() {
    // The inbox: two unread messages and a read one; the sent folder one.
    deldet::PutMessages(FS_INBOX, 2, 3, 0x100);
    deldet::PutMessages(FS_INBOX, 1, 5, 0x110);
    deldet::PutMessages(FS_SENT, 1, 5, 0x120);

    Start(MMS_DELETE_MODE_FOLDER, nullptr);
    ListShown(0);
    Choose(0);
    confq_test::Shown shown;
    ASSERT_TRUE(confq_test::WaitShowing(&shown));
    EXPECT_EQ(shown.prompt, FolderQuestion(MMS_DELETE_TXT_INBOX));
    EXPECT_EQ(shown.key_b, deldet::Text(MMS_DELETE_TXT_OK));
    ASSERT_TRUE(confq_test::AnswerKeyB());
    // Unread messages: asked whether to keep them; key B (No) removes all.
    ASSERT_TRUE(confq_test::WaitShowing(&shown));
    EXPECT_EQ(g_d->dcr_count, 2);
    EXPECT_EQ(shown.prompt, deldet::Text(MMS_DELETE_TXT_KEEP_INBOX));
    EXPECT_EQ(shown.key_b, deldet::Text(MMS_DELETE_TXT_NO));
    EXPECT_EQ(shown.key_a, deldet::Text(MMS_DELETE_TXT_YES));
    ASSERT_TRUE(confq_test::AnswerKeyB());
    Removing();
    ASSERT_TRUE(SettleUntil([] { return g_d->result == MMS_DELETE_DONE; }));
    EXPECT_EQ(g_d->total, 2);
    deldet::FireTimer(g_d, g_d->g.timer);
    NoteShownAndEnded(MMS_DELETE_TXT_DELETED);
    EXPECT_EQ(Files(FS_INBOX), 0u);

    // The list again; the sent folder (no unread messages) is emptied
    // without the keep question, and the list shows it preselected.
    ListShown(0);
    Choose(2);
    ASSERT_TRUE(confq_test::WaitShowing(&shown));
    EXPECT_EQ(shown.prompt, FolderQuestion(MMS_DELETE_TXT_SENT));
    const int asked = confq_test::Asked();
    ASSERT_TRUE(confq_test::AnswerKeyB());
    Removing();
    ASSERT_TRUE(SettleUntil([] { return g_d->result == MMS_DELETE_DONE; }));
    deldet::FireTimer(g_d, g_d->g.timer);
    NoteShownAndEnded(MMS_DELETE_TXT_DELETED);
    EXPECT_EQ(confq_test::Asked(), asked) << "no keep question";
    EXPECT_EQ(Files(FS_SENT), 0u);
    ListShown(2);
    dialog_test::Key(0xE004);
    Ended(MMS_DELETE_BACK, 2);

    // The outbox with an unread message, kept (key A): the total stays 0;
    // the folder question's key A shows the list again, its End key ends.
    deldet::PutMessages(FS_OUTBOX, 1, 3, 0x130);
    deldet::PutMessages(FS_OUTBOX, 1, 5, 0x131);
    Start(MMS_DELETE_MODE_FOLDER, nullptr);
    ListShown(0);
    Choose(1);
    ASSERT_TRUE(confq_test::AnswerKeyA());
    ListShown(1);
    Choose(0);
    ASSERT_TRUE(confq_test::AnswerKeyB());
    ASSERT_TRUE(confq_test::WaitShowing(&shown));
    EXPECT_EQ(shown.prompt, deldet::Text(MMS_DELETE_TXT_KEEP_OTHER));
    ASSERT_TRUE(confq_test::AnswerKeyA());
    Removing();
    EXPECT_EQ(g_d->keep_dcr, 1);
    ASSERT_TRUE(SettleUntil([] { return g_d->result != MMS_DELETE_RUNNING; }));
    EXPECT_EQ(g_d->total, 0);
    deldet::FireTimer(g_d, g_d->g.timer);
    ASSERT_TRUE(SettleUntil([] { return g_d->g.state == MMS_DELETE_SHOWNOTE && NoteApp_state() == 2; }));
    dialog_test::Key(0xE003);
    ListShown(1);
    Choose(0);
    ASSERT_TRUE(confq_test::AnswerEnd());
    Ended(MMS_DELETE_END, 0);

    // Dismissed by its owner while the list or the question shows: that
    // one goes, then the dialog, without a result.
    for (bool question : {false, true}) {
        SCOPED_TRACE(question);
        Start(MMS_DELETE_MODE_FOLDER, nullptr);
        ListShown(0);
        if (question) {
            Choose(1);
            ASSERT_TRUE(confq_test::WaitShowing());
        }
        InUi([] { ooc_send0(g_d, GEN_APP_TERMINATE); });
        EXPECT_TRUE(SettleUntil([] {
            return mms_delete_deleg_live() == 0 && DialogFrame_LiveCount() == 0 && confq_test::Alive() == 0;
        }));
        dialog_test::Settle();
        EXPECT_EQ(g_reported.seen, 0) << "no result";
        g_d = nullptr;
    }

    // The list's End key ends with 2; an empty folder is emptied at once.
    Start(MMS_DELETE_MODE_FOLDER, nullptr);
    ListShown(0);
    dialog_test::Key(0xE002);
    Ended(MMS_DELETE_END, 0);
    Start(MMS_DELETE_MODE_FOLDER, nullptr);
    ListShown(0);
    Choose(3);
    ASSERT_TRUE(confq_test::AnswerKeyB());
    Removing();
    ASSERT_TRUE(SettleUntil([] { return g_d->result == MMS_DELETE_DONE; }));
    deldet::FireTimer(g_d, g_d->g.timer);
    ASSERT_TRUE(SettleUntil([] { return g_d->g.state == MMS_DELETE_SHOWNOTE && NoteApp_state() == 2; }));
    dialog_test::Key(0xE002);  // the note left by the End key ends the dialog
    Ended(MMS_DELETE_END, 0);
}

}  // namespace delete_test

using namespace delete_test;

TEST(MmsDeletePhone, OneMessageWaitsForTheStoreAndTheTimerAndCountsCodesFiveAndSixAsDone) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    deldet::RunWithEngine(OneMessage);
}

TEST(MmsDeletePhone, FoldersAskAboutUnreadMessagesCountThemAndShowTheListAgain) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    deldet::RunWithEngine(Folders);
}
