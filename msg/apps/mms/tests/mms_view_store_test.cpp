// The MMS viewer over the message engine's store: the UI task with the
// panel server, the note service and the engine's 0xD8, MESSAGING_TASK with
// the engine's servers, over the file services of a fresh data folder. A
// message stored in the inbox is opened by its reference: the viewer loads
// it, shows its pages, loads it again after the delete dialog's question
// was declined, reports the message deleted once it was confirmed, and
// frees what it loaded; a reference whose message is gone gives the
// failure note.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "boot_test_support.h"
#include "dialog_harness.h"
#include "engine_dialog_phone.h"
#include "engine_heap.h"
#include "engine_phone_support.h"
#include "engine_tasks.h"
#include "fs.h"
#include "kernel_harness.h"
#include "message_reference.h"
#include "mms_message_interface.h"
#include "mms_player_probe.h"
#include "mms_view_deleg.h"
#include "mms_delete_deleg.h"
#include "confq_test_keys.h"
#include "cm_timer.h"
#include "msg_engine_interface.h"
#include "note_app.h"
#include "opt_app.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "ui_services.h"
#include "wgt_text.h"

namespace {

using dialog_test::InUi;
using dialog_test::Result;
using dialog_test::SettleUntil;
using engine_phone::kMessagingTask;
using engine_phone::kUiTask;
using V = mms_view_delegApplication;

void RunWithEngine(void (*scenario)()) { engine_dialog_phone::Run(scenario, {}); }

const ucs2_char* W(const char16_t* t) { return reinterpret_cast<const ucs2_char*>(t); }

std::u16string Str(const ucs2_char* t) {
    std::u16string s;
    for (; t && *t; ++t) s += static_cast<char16_t>(*t);
    return s;
}

std::vector<Result> Of(std::uint16_t event) {
    std::vector<Result> out;
    for (const Result& r : dialog_test::Results())
        if (r.event == event) out.push_back(r);
    return out;
}

constexpr std::uint16_t kStored = 0x3192, kStoreFailed = 0x3193, kDeleted = 0x3194, kDeleteFailed = 0x3195;
const std::string kPicture = std::string("\x89PNG\r\n\x1a\n", 8) + "stored picture";

V* g_viewer = nullptr;
MmsViewStart g_start;
MessageReference* g_reference = nullptr;

bool Freed() { return mms_view_live() == 0; }
bool PanelUp() {
    return !Freed() && g_viewer->g.state == MMS_VIEW_PANEL && g_viewer->g.panel_state == SM_PANEL_OPEN_RELEASABLE &&
           dialog_test::PanelOf(g_viewer) != nullptr;
}
bool OptionsUp() {
    if (Freed() || g_viewer->g.state != MMS_VIEW_OPTIONS || !g_viewer->options) return false;
    auto* list = static_cast<opt_delegApplication*>(g_viewer->options);
    return list->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE && list->work;
}
std::u16string Shown() {
    std::u16string s;
    InUi([&] {
        auto* w = static_cast<TextWidget*>(dialog_test::ChildOf(g_viewer, MMS_VIEW_CHILD_TEXT));
        s = w ? Str(w->text) : u"(no panel)";
    });
    return s;
}

void StartViewer(std::uint32_t kind) {
    dialog_test::ClearResults();
    g_start = MmsViewStart{g_reference, nullptr, kind};
    InUi([] {
        g_viewer = static_cast<V*>(mms_view_delegApplication_create(0, dialog_test::Caller()));
        ASSERT_NE(g_viewer, nullptr);
        ooc_send1(g_viewer, MMS_VIEW_START, ooc_ptr(&g_start));
    });
}

OocWord ResultCode() {
    const auto r = Of(MMS_VIEW_RESULT);
    return r.empty() ? 0xFFFF : r[0].a1;
}

void* None(OocWord, void*) { return nullptr; }

void Scenario() {
    // The pages without the details dialog's header lines (the details
    // dialog needs the time and calendar servers, which this phone has
    // not); the real delete dialog.
    static const MmsViewDialogs kDialogs = {None, mms_delete_delegApplication_create, None, None};
    mms_view_dialogs_use(&kDialogs);
    // A message of a text and a picture in the inbox.
    dialog_test::ClearResults();
    InUi([] {
        MmsMessage* m = mms_msg_new();
        ASSERT_NE(m, nullptr);
        const std::u16string text = u"Stored words";
        EXPECT_NE(mms_msg_text_set(m, W(text.c_str()), 2 * static_cast<std::uint32_t>(text.size()) + 2), 0u);
        auto* data = static_cast<std::uint8_t*>(msgeng_zalloc(kPicture.size()));
        std::memcpy(data, kPicture.data(), kPicture.size());
        EXPECT_NE(mms_msg_image_set(m, "png", W(u"stored.png"), data, static_cast<std::uint32_t>(kPicture.size())), 0u);
        static Folder* inbox = nullptr;
        if (!inbox) inbox = msgeng_inbox_folder(msgeng_storage_get());
        EXPECT_EQ(msgeng_folder_store(inbox, m, dialog_test::Caller(), kStored, kStoreFailed), 0);
    });
    ASSERT_TRUE(SettleUntil([] { return !Of(kStored).empty() || !Of(kStoreFailed).empty(); }));
    ASSERT_FALSE(Of(kStored).empty());
    g_reference = ooc_as<MessageReference>(Of(kStored)[0].a1);
    ASSERT_NE(g_reference, nullptr);
    // The stored message comes back with its reference.
    InUi([] { mms_msg_delete(ooc_as<MmsMessage>(Of(kStored)[0].a2)); });

    // Opened by its reference: loaded, its pages shown (the store keeps
    // the parts in its own order).
    StartViewer(2);
    // The picture in the player's panel: its next key (the previous one
    // when the picture is the first page) goes to the text page.
    ASSERT_TRUE(SettleUntil([] { return PanelUp() || mms_player_probe::PlayerUp(); }));
    EXPECT_TRUE(g_viewer->loaded);
    if (!mms_player_probe::PlayerUp()) {
        EXPECT_EQ(Shown(), u"Stored words");
        dialog_test::Key(0xE00E);
        ASSERT_TRUE(SettleUntil(mms_player_probe::PlayerUp));
        EXPECT_EQ(mms_player_probe::PlayerShows().bytes, kPicture);
        dialog_test::Key(0xE00D);
    } else {
        EXPECT_EQ(mms_player_probe::PlayerShows().bytes, kPicture);
        dialog_test::Key(0xE00E);
    }
    ASSERT_TRUE(SettleUntil(PanelUp));
    EXPECT_EQ(Shown(), u"Stored words");
    const std::uint16_t text_page = g_viewer->pres->current_page;

    // Delete, first asked and declined: the message is loaded again, the
    // options list opens again on the text page.
    dialog_test::Key(0xE003);
    ASSERT_TRUE(SettleUntil(OptionsUp));
    EXPECT_EQ(mms_view_option_codes()[MMS_VIEW_OPTIONS_AT], MMS_VIEW_OPT_DELETE);
    dialog_test::Key(0xE003);
    ASSERT_TRUE(confq_test::WaitShowing()) << "the delete dialog's question";
    EXPECT_EQ(confq_test::Last().prompt, confq_test::Text(MMS_DELETE_TXT_ONE_QUESTION));
    ASSERT_TRUE(confq_test::AnswerKeyA());
    ASSERT_TRUE(SettleUntil(OptionsUp));
    EXPECT_TRUE(g_viewer->loaded);
    EXPECT_NE(g_viewer->message, nullptr);
    EXPECT_EQ(g_viewer->pres->current_page, text_page);
    dialog_test::Key(0xE004);
    ASSERT_TRUE(SettleUntil(PanelUp));
    EXPECT_EQ(Shown(), u"Stored words");

    // Deleted: the removal under the delete dialog's wait panel, its note,
    // and the viewer reports the message deleted.
    dialog_test::Key(0xE003);
    ASSERT_TRUE(SettleUntil(OptionsUp));
    dialog_test::Key(0xE003);
    ASSERT_TRUE(confq_test::WaitShowing());
    ASSERT_TRUE(confq_test::AnswerKeyB());
    auto* del = static_cast<mms_delete_delegApplication*>(g_viewer->del);
    ASSERT_TRUE(SettleUntil([&] { return !Freed() && g_viewer->del && del->g.timer_purpose != 0; }));
    InUi([&] { ooc_send(del, CM_TIMER_EXPIRY, del->g.timer, 1, 0); });
    ASSERT_TRUE(SettleUntil([] { return NoteApp_state() == 2; })) << "the deleted note";
    dialog_test::Key(0xE003);
    ASSERT_TRUE(SettleUntil(Freed));
    EXPECT_EQ(ResultCode(), MMS_VIEW_DELETED);

    // The message removed: its reference gives the failure note 2317.
    dialog_test::ClearResults();
    StartViewer(8);
    ASSERT_TRUE(SettleUntil([] { return !Freed() && g_viewer->g.state == MMS_VIEW_NOTE && NoteApp_state() == 2; }));
    EXPECT_NE(g_viewer->load_failure, 0u);
    EXPECT_EQ(g_viewer->note_record[2],
              ooc_ptr(TEXT_ID(g_viewer->load_failure == 4 ? MMS_VIEW_TXT_LOAD_EXPIRED : MMS_VIEW_TXT_LOAD_FAILED)));
    dialog_test::Key(0xE002);
    ASSERT_TRUE(SettleUntil(Freed));
    EXPECT_EQ(ResultCode(), MMS_VIEW_EXIT);
    InUi([] { msgeng_ref_delete_object(g_reference); });
    g_reference = nullptr;
    mms_view_dialogs_use(nullptr);
}

}  // namespace

TEST(MmsViewStore, OpensAStoredMessageByItsReferenceAndLoadsItAgain) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    RunWithEngine(Scenario);
}
