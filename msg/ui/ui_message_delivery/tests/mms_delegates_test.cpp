// The MMS save and send delegates on the running phone: the UI task with
// the panel server and the note service (the common dialogs' harness) and
// the engine's 0xD8, MESSAGING_TASK with 0x4B, 0xD6 and 0xD7, over the file
// services of a fresh data folder. A test owner in the UI task builds the
// message with the MMS message functions (a text and a PNG made by libpng)
// and starts the delegate; the stand-ins of the confirmation query, the
// text query and the MMS folder dialog answer for the user. What the user
// sees is compared with golden pictures. The delegates' minimum display
// time is cut short by restarting their timer from the UI task.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "mms_deleg_dialogs.h"
#include "mms_dialog_fakes.h"
#include "query_deleg_driver.h"
#include "SimConfig.h"
#include "boot_test_support.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "dialog_harness.h"
#include "engine_dialog_phone.h"
#include "engine_contexts.h"
#include "engine_phone_support.h"
#include "engine_runner.h"
#include "engine_tasks.h"
#include "engine_trace.h"
#include "fs.h"
#include "gdi.h"
#include "golden.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "message_folder_store.h"
#include "message_attributes.h"
#include "message_name_codec.h"
#include "message_reference.h"
#include "message_storage.h"
#include "mms_deleg_ui.h"
#include "mms_message.h"
#include "mms_message_interface.h"
#include "mms_save_deleg.h"
#include "mfetch_deleg.h"
#include "mms_send_deleg.h"
#include "msg_engine_interface.h"
#include "note_app.h"
#include "text.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "storage_view_bundle.h"
#include "ui_services.h"
#include "zn.h"
#include "test_png.h"

namespace {

using dialog_test::InUi;
using dialog_test::Result;
using dialog_test::SettleUntil;
using engine_phone::kMessagingTask;
using engine_phone::kUiTask;

// ---- The phone ----

using engine_dialog_phone::InMessaging;

// Runs `scenario` on the phone with the engine.
void RunWithEngine(void (*scenario)()) {
    engine_dialog_phone::Options options;
    options.before_groups = [] { mms_deleg_dialogs_set(mms_folder_fake_create, mms_compose_fake_create); };
    options.messaging_routines = true;
    options.scripted_sends = true;
    engine_dialog_phone::Run(scenario, options);
}

// ---- The message ----

// An RGB picture of w x h written by libpng; `noise` makes it hardly
// compressible.
std::vector<std::uint8_t> MakePng(std::uint32_t w, std::uint32_t h, bool noise) {
    std::vector<std::uint8_t> png = test_png::Rgb(w, h, noise ? test_png::Fill::Noise : test_png::Fill::Gradient);
    EXPECT_FALSE(png.empty());
    return png;
}

const ucs2_char* W(const char16_t* s) { return reinterpret_cast<const ucs2_char*>(s); }

std::u16string U(const ucs2_char* p) {
    std::u16string s;
    while (p && *p) s += static_cast<char16_t>(*p++);
    return s;
}

// A message of the MMS message functions: the text, the picture (on the
// engine heap, taken over) and, when given, one recipient; its encoded
// size.
MmsMessage* Compose(const std::u16string& text, const std::vector<std::uint8_t>& png, const char16_t* to) {
    MmsMessage* m = mms_msg_new();
    EXPECT_NE(m, nullptr);
    if (!m) return nullptr;
    EXPECT_NE(mms_msg_text_set(m, W(text.c_str()), 2 * static_cast<std::uint32_t>(text.size()) + 2), 0u);
    auto* data = static_cast<std::uint8_t*>(msgeng_zalloc(png.size()));
    std::memcpy(data, png.data(), png.size());
    EXPECT_NE(mms_msg_image_set(m, "png", W(u"picture.png"), data, static_cast<std::uint32_t>(png.size())), 0u);
    if (to) EXPECT_TRUE(mms_msg_to_set(m, W(to)));
    return m;
}

// A message of exactly `size` encoded bytes: the text grown or shrunk
// until the size is reached.
MmsMessage* OfSize(std::uint32_t size, const std::vector<std::uint8_t>& png, const char16_t* to) {
    std::u16string text = u"See you at the station.";
    for (int round = 0; round < 8; ++round) {
        MmsMessage* m = Compose(text, png, to);
        if (!m) return nullptr;
        const std::uint32_t now = mms_msg_encoded_size(m);
        if (now == size) return m;
        mms_msg_delete(m);
        const long grow = static_cast<long>(size) - static_cast<long>(now);
        if (grow > 0) text.append(static_cast<std::size_t>(grow), u'x');
        else if (static_cast<std::size_t>(-grow) < text.size()) text.resize(text.size() - static_cast<std::size_t>(-grow));
        else return nullptr;
    }
    return nullptr;
}

// ---- The owner ----

// The owner (the harness's caller) takes the reference of a save's answer.
MessageReference* g_taken = nullptr;
std::uint32_t g_save_result = 0xFFFF;
void TakeReferences() {
    dialog_test::OnResult([](const Result& r) {
        if (r.event != MMS_SAVE_DELEG_RESULT) return;
        g_save_result = static_cast<std::uint32_t>(r.a1);
        auto** field = ooc_as<MessageReference*>(r.a2);
        g_taken = field ? *field : nullptr;
        if (field) *field = nullptr;
    });
}

std::vector<Result> Of(std::uint16_t event) {
    std::vector<Result> out;
    for (const Result& r : dialog_test::Results())
        if (r.event == event) out.push_back(r);
    return out;
}

// Cuts a delegate's minimum display time short.
void TimeOver(std::uint16_t timer) {
    InUi([=] { CM_Timer_Start(timer, 1); });
}

// ---- Saving ----

mms_save_delegApplication* g_save = nullptr;
MmsMessage* g_message = nullptr;
MmsSaveRequest g_save_request{};
std::vector<std::uint8_t> g_png;

// The events the test's view sends the owner.
constexpr std::uint16_t kFilled = 0x3190, kListFailed = 0x3191;

// Lists the drafts: the position of the reference, or -1.
int DraftsPosition(MessageReference* reference, std::uint32_t* count) {
    static MessagesView* view = nullptr;
    dialog_test::ClearResults();
    InUi([] {
        Folder* drafts = msgeng_drafts_folder(msgeng_storage_get());
        view = msgeng_folder_view_create(drafts);
        msgeng_folder_release(drafts);
        msgeng_view_refresh(view, dialog_test::Caller(), kFilled, kListFailed);
    });
    EXPECT_TRUE(SettleUntil([] { return !Of(kFilled).empty() || !Of(kListFailed).empty(); }));
    EXPECT_TRUE(Of(kListFailed).empty());
    int position = -1;
    InUi([&] {
        *count = msgeng_view_count(view);
        position = msgeng_view_index_of(view, reference);
        msgeng_view_delete(view);
        view = nullptr;
    });
    return position;
}

void StartSave(std::uint8_t mode) {
    g_save_request = MmsSaveRequest{mode, nullptr, g_message};
    g_save_result = 0xFFFF;
    InUi([] {
        g_save = static_cast<mms_save_delegApplication*>(mms_save_delegApplication_create(0, dialog_test::Caller()));
        ASSERT_NE(g_save, nullptr);
        ooc_send1(g_save, MMS_SAVE_DELEG_REQUEST, ooc_ptr(&g_save_request));
    });
}

// A saved message's end: the engine stored it; the information note after
// the minimum time; the note ended by a key; the owner's answers.
void SavedAndNoted(bool goldens) {
    ASSERT_TRUE(SettleUntil([] { return g_save->engine_answer == 0; })) << "the engine stores the draft";
    EXPECT_EQ(g_save->top_state, MMS_SAVE_WAIT_ENGINE) << "the wait note stays for its minimum time";
    EXPECT_TRUE(Of(MMS_SAVE_DELEG_RESULT).empty());
    TimeOver(g_save->timer);
    ASSERT_TRUE(SettleUntil([] { return g_save->top_state == MMS_SAVE_NOTE && NoteApp_state() == 2; }));
    if (goldens) EXPECT_TRUE(golden::MatchesGolden("mms_save_stored_note", gdi_lcd_disp));
    dialog_test::Key(0xE003);  // any key but End ends the note as its time does
    ASSERT_TRUE(SettleUntil([] { return !Of(MMS_SAVE_DELEG_ENDED).empty(); }));
    EXPECT_EQ(dialog_test::Events(), (std::vector<std::uint16_t>{MMS_SAVE_DELEG_RESULT, MMS_SAVE_DELEG_ENDED}));
    EXPECT_EQ(g_save_result, MMS_SAVE_STORED);
    EXPECT_NE(g_taken, nullptr);
    g_save = nullptr;
}

// Message files straight into the inbox, as many as `count`.
void FillInbox(std::uint32_t count) {
    std::vector<std::uint8_t> data(64, 0x8C);
    for (std::uint32_t i = 0; i < count; ++i) {
        ucs2_char* name = MessageNameCodec::Name(0x200 + i, 0x5A3C1000 + i, MESSAGE_TYPE_INBOX, 2, nullptr, nullptr);
        fs_entry e{};
        for (std::size_t k = 0; name && name[k] && k < FS_NAME_UNITS; ++k) e.name[k] = name[k];
        e.type = 1;
        fs_id id = FS_NO_FILE;
        ASSERT_EQ(fs_file_create(&id, FS_INBOX, &e, static_cast<std::uint32_t>(data.size()), data.data()), FS_OK);
        engine_free(name);
    }
}

std::uint32_t Files(fs_id folder) {
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    EXPECT_EQ(fs_folder_list_sorted(folder, FS_SORT_STORED, nullptr, &count, &ids), FS_OK);
    fs_free(ids);
    return count;
}

void SaveScenario() {
    g_png = MakePng(24, 16, false);
    TakeReferences();
    InUi([] { g_message = Compose(u"See you at the station.", g_png, u"+4912345678/TYPE=PLMN"); });
    ASSERT_NE(g_message, nullptr);

    // A new message: the wait note, then the information note; the owner
    // gets result 0 and the new reference, which the drafts' view lists.
    StartSave(0);
    ASSERT_TRUE(SettleUntil([] {
        return g_save->panel_state == SM_PANEL_OPEN_REPLACEABLE && g_save->shown_state == MMS_SAVE_WAIT_ENGINE;
    })) << "the wait note opens";
    EXPECT_TRUE(golden::MatchesGolden("mms_save_wait_note", gdi_lcd_disp));
    SavedAndNoted(true);
    EXPECT_EQ(Files(FS_DRAFTS), 1u);
    std::uint32_t count = 0;
    EXPECT_EQ(DraftsPosition(g_taken, &count), 0);
    EXPECT_EQ(count, 1u);
    InUi([] { msgeng_ref_delete_object(g_taken); });
    g_taken = nullptr;

    // 150 messages stored: the store refuses the next (code 6); the
    // memory question is answered to go on, the folder dialog deletes the
    // oldest inbox message and answers 9, and the repeated store keeps the
    // draft.
    FillInbox(MESSAGE_STORE_LIMIT - 1);
    dialog_test::ClearResults();
    confq_test::Mark();
    mms_folder_deleg_reset();
    mms_folder_deleg_script(MMS_FOLDER_FREED, 2);
    StartSave(0);
    ASSERT_TRUE(confq_test::AnswerKeyB()) << "the memory question, to go on";
    ASSERT_TRUE(SettleUntil([] { return mms_folder_deleg_started() == 1 && g_save->top_state == MMS_SAVE_WAIT_ENGINE; }))
        << "the question asked, the folder dialog run, the store repeated";
    EXPECT_EQ(confq_test::Asked(), 1);
    const confq_test::Shown question = confq_test::Seen();
    EXPECT_EQ(question.prompt, u"Memory full: 1 kB more needed");
    EXPECT_EQ(mms_folder_deleg_last_mode(), MMS_FOLDER_MODE_CHOOSE);
    EXPECT_EQ(mms_folder_deleg_deleted(), 1);
    SavedAndNoted(false);
    EXPECT_EQ(Files(FS_DRAFTS), 2u);
    EXPECT_EQ(Files(FS_INBOX), MESSAGE_STORE_LIMIT - 2);
    EXPECT_EQ(DraftsPosition(g_taken, &count), 1);
    EXPECT_EQ(count, 2u);
    InUi([] {
        msgeng_ref_delete_object(g_taken);
        mms_msg_delete(g_message);
    });
    g_taken = nullptr;
    g_message = nullptr;
    confq_test::Mark();
    mms_folder_deleg_reset();
}

// ---- Sending ----

mms_send_delegApplication* g_send = nullptr;
MmsSendRequest g_send_request{};
std::string g_transaction_before;
std::atomic<OocWord> g_request_value{0};
std::atomic<std::uint32_t> g_requests{0};

MmsSecondModule* RequestModule() {
    StorageEngineContext* c = engine_globals().storage_context;
    return c && c->view_bundle() ? c->view_bundle()->second_module() : nullptr;
}

// What request D left on the storage side.
void ReadRequest() {
    MmsSecondModule* m = RequestModule();
    ASSERT_NE(m, nullptr);
    g_requests = m->requests();
    g_request_value = m->request_value();
}

// The storage side reports the message sent: indication 7 through the
// event port (the request's observer), operation 1.
// The reference is one of the sent folder's, made on the storage side; the
// UI side receives it and the delegate deletes it.
void RaiseSent() {
    MmsSecondModule* m = RequestModule();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->request_observer(), nullptr);
    StorageEngineContext* c = engine_globals().storage_context;
    auto* sent = new MessageReference(new MessageAttributes, 4, c->message_storage()->transaction_manager());
    EXPECT_EQ(m->request_observer()->event1(sent, m->request_value()), 1);
}

void StartSend(std::uint8_t kind) {
    g_send_request = MmsSendRequest{kind, nullptr, g_message};
    dialog_test::ClearResults();
    InUi([] {
        g_send = static_cast<mms_send_delegApplication*>(mms_send_delegApplication_create(0, dialog_test::Caller()));
        ASSERT_NE(g_send, nullptr);
        ooc_send1(g_send, MMS_SEND_DELEG_REQUEST, ooc_ptr(&g_send_request));
    });
}

// The number query opens with the number of the message's "To" and is
// accepted as it stands.
void NumberAsked() {
    ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }));
    const QueryParams* q = query_driver::ShownParams();
    EXPECT_EQ(q->editor_kind, 11);
    EXPECT_EQ(q->max_length, MMS_SEND_NUMBER_MAX);
    EXPECT_EQ(q->prompt, TEXT_ID(MMS_TXT_NUMBER_PROMPT));
    EXPECT_EQ(query_driver::ShownText(), u"+4912345678");
    InUi([] { EXPECT_TRUE(query_driver::Accept(u"+4912345678")); });
}

void SendScenario() {
    // A message at the limit, 46080 encoded bytes: sent.
    g_png = MakePng(120, 120, true);
    InUi([] { g_message = OfSize(MMS_SEND_SIZE_LIMIT, g_png, u"+4912345678/TYPE=PLMN"); });
    ASSERT_NE(g_message, nullptr);
    InUi([] {
        const char* t = g_message->TransactionId();
        g_transaction_before = t ? t : "";
    });
    StartSend(MMS_SEND_KIND_AS_GIVEN);
    NumberAsked();
    // Request D on the storage side with the message, which has a new
    // transaction id of 10 letters and digits and the number with its type
    // as the only recipient.
    for (int round = 0; round < 50 && g_requests == 0; ++round) {
        dialog_test::Settle();
        InMessaging(ReadRequest);
    }
    ASSERT_EQ(g_requests.load(), 1u);
    EXPECT_EQ(g_request_value.load(), ooc_ptr(g_message));
    InUi([] {
        const char* t = g_message->TransactionId();
        ASSERT_NE(t, nullptr);
        const std::string id = t;
        EXPECT_EQ(id.size(), 10u);
        for (char c : id) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << id;
        EXPECT_NE(id, g_transaction_before);
        ucs2_char** to = mms_msg_to_get(g_message);
        ASSERT_NE(to, nullptr);
        EXPECT_EQ(U(to[0]), u"+4912345678/TYPE=PLMN");
        EXPECT_EQ(to[1], nullptr);
        mms_text_list_free(to);
        EXPECT_EQ(mms_msg_encoded_size(g_message) >= MMS_SEND_SIZE_LIMIT, true);
    });
    EXPECT_EQ(g_send->top_state, MMS_SEND_SENDING);
    ASSERT_TRUE(SettleUntil([] { return g_send->panel_state == SM_PANEL_OPEN_REPLACEABLE; }));
    // Sent within the minimum time: the note waits for the timer.
    InMessaging(RaiseSent);
    ASSERT_TRUE(SettleUntil([] { return g_send->engine_outcome == MMS_SEND_OUTCOME_SENT; }));
    EXPECT_EQ(g_send->top_state, MMS_SEND_SENDING);
    TimeOver(g_send->timer);
    ASSERT_TRUE(SettleUntil([] { return g_send->top_state == MMS_SEND_NOTE && NoteApp_state() == 2; }));
    EXPECT_TRUE(golden::MatchesGolden("mms_send_sent_note", gdi_lcd_disp));
    dialog_test::Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return !Of(MMS_SEND_DELEG_RESULT).empty(); }));
    EXPECT_EQ(Of(MMS_SEND_DELEG_RESULT).size(), 1u);
    EXPECT_EQ(Of(MMS_SEND_DELEG_RESULT)[0].a1, MMS_SEND_SENT);
    g_send = nullptr;
    InUi([] { mms_msg_delete(g_message); });

    // One byte above the limit: never handed to the engine; the too-large
    // note names 1 kB, and the owner gets result 3 when it ends.
    InUi([] { g_message = OfSize(MMS_SEND_SIZE_LIMIT + 1, g_png, u"+4912345678/TYPE=PLMN"); });
    ASSERT_NE(g_message, nullptr);
    StartSend(MMS_SEND_KIND_AS_GIVEN);
    NumberAsked();
    ASSERT_TRUE(SettleUntil([] { return g_send->top_state == MMS_SEND_NOTE && NoteApp_state() == 2; }));
    EXPECT_EQ(U(g_send->size_note_text), u"Message too large by 1 kB");
    EXPECT_TRUE(golden::MatchesGolden("mms_send_too_large_note", gdi_lcd_disp));
    dialog_test::Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return !Of(MMS_SEND_DELEG_RESULT).empty(); }));
    EXPECT_EQ(Of(MMS_SEND_DELEG_RESULT)[0].a1, MMS_SEND_FAILED);
    InMessaging(ReadRequest);
    EXPECT_EQ(g_requests.load(), 1u) << "no second request D";
    g_send = nullptr;
    InUi([] { mms_msg_delete(g_message); });
    g_message = nullptr;
}


// ---- The save delegate's other paths ----

void SaveAnswers() {
    g_png = MakePng(24, 16, false);
    TakeReferences();
    InUi([] { g_message = Compose(u"Editing.", g_png, u"+4912345678/TYPE=PLMN"); });
    ASSERT_NE(g_message, nullptr);
    // A draft to edit.
    StartSave(0);
    ASSERT_TRUE(SettleUntil([] { return g_save->engine_answer == 0; }));
    TimeOver(g_save->timer);
    ASSERT_TRUE(SettleUntil([] { return g_save->top_state == MMS_SAVE_NOTE; }));
    dialog_test::Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return !Of(MMS_SAVE_DELEG_ENDED).empty(); }));
    MessageReference* draft = g_taken;
    ASSERT_NE(draft, nullptr);
    g_taken = nullptr;

    // Editing, the question answered by the End key: nothing stored, the
    // owner gets 2.
    confq_test::Mark();
    dialog_test::ClearResults();
    g_save_request = MmsSaveRequest{1, draft, g_message};
    InUi([] {
        g_save = static_cast<mms_save_delegApplication*>(mms_save_delegApplication_create(0, dialog_test::Caller()));
        ooc_send1(g_save, MMS_SAVE_DELEG_REQUEST, ooc_ptr(&g_save_request));
    });
    ASSERT_TRUE(confq_test::AnswerEnd());
    ASSERT_TRUE(SettleUntil([] { return !Of(MMS_SAVE_DELEG_ENDED).empty(); }));
    EXPECT_EQ(dialog_test::Events(), (std::vector<std::uint16_t>{MMS_SAVE_DELEG_RESULT, MMS_SAVE_DELEG_ENDED}));
    EXPECT_EQ(g_save_result, MMS_SAVE_CANCELLED);
    EXPECT_EQ(g_taken, nullptr);
    EXPECT_EQ(confq_test::Seen().prompt, u"Save as a new message?");
    EXPECT_EQ(confq_test::Seen().key_a, u"Yes") << "key A answers 2: stored as a new message";
    EXPECT_EQ(Files(FS_DRAFTS), 1u);

    // Editing, the question answered to replace (key B): the draft is
    // rewritten in place; result 0 without a new reference.
    dialog_test::ClearResults();
    InUi([] {
        g_save = static_cast<mms_save_delegApplication*>(mms_save_delegApplication_create(0, dialog_test::Caller()));
        ooc_send1(g_save, MMS_SAVE_DELEG_REQUEST, ooc_ptr(&g_save_request));
    });
    ASSERT_TRUE(confq_test::AnswerKeyB());
    ASSERT_TRUE(SettleUntil([] { return g_save->engine_answer == 0; })) << "the engine rewrites the draft";
    EXPECT_EQ(g_save->outcome, MMS_SAVE_OUTCOME_REPLACED);
    TimeOver(g_save->timer);
    ASSERT_TRUE(SettleUntil([] { return g_save->top_state == MMS_SAVE_NOTE; }));
    dialog_test::Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return !Of(MMS_SAVE_DELEG_ENDED).empty(); }));
    EXPECT_EQ(g_save_result, MMS_SAVE_STORED);
    EXPECT_EQ(g_taken, nullptr);
    EXPECT_EQ(Files(FS_DRAFTS), 1u);

    // Cancelled on the wait note before the engine answers (the panel's
    // cancel notification in the same UI task turn as the request, so the
    // engine cannot have answered): the store's success then gives 4, the
    // new reference is deleted and none is handed over; the message stays
    // stored.
    dialog_test::ClearResults();
    g_save_request = MmsSaveRequest{0, nullptr, g_message};
    InUi([] {
        g_save = static_cast<mms_save_delegApplication*>(mms_save_delegApplication_create(0, dialog_test::Caller()));
        ooc_send1(g_save, MMS_SAVE_DELEG_REQUEST, ooc_ptr(&g_save_request));
        ooc_send(g_save, PANELAPP_NOTIFIED, MMS_NOTIFY_CANCEL, 0, 0);
        EXPECT_EQ(g_save->cancel_requested, 1);
        EXPECT_EQ(g_save->top_state, MMS_SAVE_WAIT_ENGINE);
    });
    ASSERT_TRUE(SettleUntil([] { return !Of(MMS_SAVE_DELEG_ENDED).empty(); }));
    EXPECT_EQ(dialog_test::Events(), (std::vector<std::uint16_t>{MMS_SAVE_DELEG_RESULT, MMS_SAVE_DELEG_ENDED}));
    EXPECT_EQ(g_save_result, MMS_SAVE_STORED_CANCELLED);
    EXPECT_EQ(g_taken, nullptr);
    EXPECT_EQ(Files(FS_DRAFTS), 2u);

    // Deleted by its owner while the engine stores (and its wait note
    // opens): the delegate ends once the engine has answered, with 0x8952
    // and nothing else; the message stays stored.
    dialog_test::ClearResults();
    InUi([] {
        g_save = static_cast<mms_save_delegApplication*>(mms_save_delegApplication_create(0, dialog_test::Caller()));
        ooc_send1(g_save, MMS_SAVE_DELEG_REQUEST, ooc_ptr(&g_save_request));
        ooc_send0(g_save, DLG_TERMINATE);
        EXPECT_EQ(g_save->delete_deferred, 1);
    });
    ASSERT_TRUE(SettleUntil([] { return !Of(MMS_SAVE_DELEG_ENDED).empty(); }));
    EXPECT_EQ(dialog_test::Events(), (std::vector<std::uint16_t>{MMS_SAVE_DELEG_ENDED}));
    EXPECT_EQ(Files(FS_DRAFTS), 3u);
    InUi([] { EXPECT_EQ(dialog_test::DialogOfClass(&mms_save_delegApplication_Class), nullptr); });
    InUi([=] {
        msgeng_ref_delete_object(draft);
        mms_msg_delete(g_message);
    });
    g_message = nullptr;
    confq_test::Mark();
}

// ---- The send delegate's other paths ----

void RaiseFailed() { EXPECT_EQ(RequestModule()->request_observer()->event2(), 1); }
void RaiseFailedMessage() {
    EXPECT_EQ(RequestModule()->request_observer()->event4(RequestModule()->request_value()), 1);
}
void RaiseStoreFull() {
    EXPECT_EQ(RequestModule()->request_observer()->event3(RequestModule()->request_value(), 3000), 1);
}

void RaiseStoreFullWithoutMessage() { EXPECT_EQ(RequestModule()->request_observer()->event3(0, 3000), 1); }
void RaiseResent() { EXPECT_EQ(RequestModule()->request_observer()->event1(nullptr, 0), 1); }

constexpr std::uint16_t kStoredDraft = 0x3192, kStoreDraftFailed = 0x3193;
// The drafts folder, kept for the test's stores.
Folder* msgeng_drafts_folder_kept() {
    static Folder* drafts = nullptr;
    if (!drafts) drafts = msgeng_drafts_folder(msgeng_storage_get());
    return drafts;
}

std::uint32_t Requests() {
    InMessaging(ReadRequest);
    return g_requests;
}

void WaitRequests(std::uint32_t n) {
    for (int round = 0; round < 50 && Requests() < n; ++round) dialog_test::Settle();
    ASSERT_EQ(g_requests.load(), n);
}

OocWord SendResult() {
    const std::vector<Result> r = Of(MMS_SEND_DELEG_RESULT);
    EXPECT_EQ(r.size(), 1u);
    return r.empty() ? 0xFFFF : r[0].a1;
}

void SendAnswers() {
    g_png = MakePng(24, 16, false);

    // Without "To": the e-mail query opens empty with its entry block; the
    // address given becomes the recipient; the engine's failure gives the
    // failure note after the minimum time and 3.
    InUi([] { g_message = Compose(u"Hello.", g_png, nullptr); });
    StartSend(MMS_SEND_KIND_AS_GIVEN);
    ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }));
    {
        const QueryParams* q = query_driver::ShownParams();
        EXPECT_EQ(q->editor_kind, 6);
        EXPECT_EQ(q->max_length, MMS_SEND_EMAIL_MAX);
        EXPECT_EQ(q->prompt, TEXT_ID(MMS_TXT_EMAIL_PROMPT));
        ASSERT_NE(q->fetch, nullptr);
        const MfetchStart* e = q->fetch;
        EXPECT_EQ(e->browse_kind, 0xFE);
        EXPECT_EQ(e->start_value, 0xFFFF);
        EXPECT_EQ(e->number_mode, 2u) << "e-mail addresses";
        EXPECT_EQ(query_driver::ShownText(), u"");
    }
    InUi([] { EXPECT_TRUE(query_driver::Accept(u"anna@example.org")); });
    WaitRequests(1);
    InUi([] {
        ucs2_char** to = mms_msg_to_get(g_message);
        ASSERT_NE(to, nullptr);
        EXPECT_EQ(U(to[0]), u"anna@example.org");
        mms_text_list_free(to);
    });
    InMessaging(RaiseFailed);
    ASSERT_TRUE(SettleUntil([] { return g_send->engine_outcome == MMS_SEND_OUTCOME_FAILED; }));
    TimeOver(g_send->timer);
    ASSERT_TRUE(SettleUntil([] { return g_send->top_state == MMS_SEND_NOTE; }));
    dialog_test::Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return !Of(MMS_SEND_DELEG_RESULT).empty(); }));
    EXPECT_EQ(SendResult(), MMS_SEND_FAILED);

    // The engine fails within the minimum time and the user cancels the
    // wait note then: the owner hears 2, not that it was sent.
    StartSend(MMS_SEND_KIND_TO_NUMBER);
    ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }));
    EXPECT_EQ(query_driver::ShownText(), u"") << "a number query of its own starts empty";
    InUi([] { EXPECT_TRUE(query_driver::Accept(u"+4987654321")); });
    WaitRequests(2);
    ASSERT_TRUE(SettleUntil([] { return g_send->panel_state == SM_PANEL_OPEN_REPLACEABLE; }));
    InMessaging(RaiseFailedMessage);
    ASSERT_TRUE(SettleUntil([] { return g_send->engine_outcome == MMS_SEND_OUTCOME_FAILED_MESSAGE; }));
    dialog_test::Key(0xE004);
    ASSERT_TRUE(SettleUntil([] { return !Of(MMS_SEND_DELEG_RESULT).empty(); }));
    EXPECT_EQ(SendResult(), MMS_SEND_CANCELLED);

    // The store full: the question (3000 bytes missing: 3 kB), answered to
    // go on; the folder dialog frees memory (9) and the send is repeated;
    // then sent.
    confq_test::Mark();
    mms_folder_deleg_reset();
    mms_folder_deleg_script(MMS_FOLDER_FREED);
    StartSend(MMS_SEND_KIND_TO_NUMBER);
    ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }));
    InUi([] { EXPECT_TRUE(query_driver::Accept(u"+4987654321")); });
    WaitRequests(3);
    InMessaging(RaiseStoreFull);
    ASSERT_TRUE(SettleUntil([] { return g_send->engine_outcome == MMS_SEND_OUTCOME_STORE_FULL; }));
    TimeOver(g_send->timer);
    ASSERT_TRUE(confq_test::AnswerKeyB()) << "the memory question, to go on";
    ASSERT_TRUE(SettleUntil([] { return mms_folder_deleg_started() == 1; }));
    WaitRequests(4);
    EXPECT_EQ(confq_test::Seen().prompt, u"Memory full: 3 kB more needed");
    EXPECT_EQ(mms_folder_deleg_started(), 1);
    EXPECT_EQ(g_send->top_state, MMS_SEND_SENDING);
    InMessaging(RaiseSent);
    TimeOver(g_send->timer);
    ASSERT_TRUE(SettleUntil([] { return g_send->top_state == MMS_SEND_NOTE; }));
    dialog_test::Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return !Of(MMS_SEND_DELEG_RESULT).empty(); }));
    EXPECT_EQ(SendResult(), MMS_SEND_SENT);
    confq_test::Mark();
    mms_folder_deleg_reset();

    // The recipient query left: the back key's 2 is a cancel, another code
    // a message not sent; nothing goes to the engine.
    const struct {
        OocWord code;
        OocWord result;
    } left[] = {{2, MMS_SEND_CANCELLED}, {1, MMS_SEND_NOT_SENT}};
    for (const auto& c : left) {
        SCOPED_TRACE(c.code);
        StartSend(MMS_SEND_KIND_TO_EMAIL);
        ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }));
        InUi([&] { EXPECT_TRUE(query_driver::Cancel(c.code)); });
        ASSERT_TRUE(SettleUntil([] { return !Of(MMS_SEND_DELEG_RESULT).empty(); }));
        EXPECT_EQ(SendResult(), c.result);
    }
    EXPECT_EQ(Requests(), 4u);

    // A stored message sent again after the store was full: once memory is
    // freed the send is repeated as for a new message (nothing else would
    // end the delegate); the resent note over the wait note, then 0.
    static MessageReference* stored = nullptr;
    dialog_test::ClearResults();
    InUi([] { msgeng_folder_store(msgeng_drafts_folder_kept(), g_message, dialog_test::Caller(), kStoredDraft, kStoreDraftFailed); });
    ASSERT_TRUE(SettleUntil([] { return !Of(kStoredDraft).empty(); }));
    stored = ooc_as<MessageReference>(Of(kStoredDraft)[0].a1);
    ASSERT_NE(stored, nullptr);
    mms_folder_deleg_script(MMS_FOLDER_FREED);
    g_send_request = MmsSendRequest{MMS_SEND_KIND_RESEND, stored, nullptr};
    dialog_test::ClearResults();
    InUi([] {
        g_send = static_cast<mms_send_delegApplication*>(mms_send_delegApplication_create(0, dialog_test::Caller()));
        ooc_send1(g_send, MMS_SEND_DELEG_REQUEST, ooc_ptr(&g_send_request));
    });
    WaitRequests(5);
    EXPECT_EQ(g_request_value.load(), ooc_ptr(static_cast<ReferenceBinding*>(stored))) << "request E with the reference";
    InMessaging(RaiseStoreFullWithoutMessage);
    ASSERT_TRUE(SettleUntil([] { return g_send->engine_outcome == MMS_SEND_OUTCOME_STORE_FULL; }));
    TimeOver(g_send->timer);
    ASSERT_TRUE(confq_test::AnswerKeyB()) << "the memory question, to go on";
    ASSERT_TRUE(SettleUntil([] { return mms_folder_deleg_started() == 1; }));
    WaitRequests(6);
    EXPECT_EQ(g_send->top_state, MMS_SEND_SENDING);
    InMessaging(RaiseResent);
    TimeOver(g_send->timer);
    ASSERT_TRUE(SettleUntil([] { return g_send->top_state == MMS_SEND_NOTE; }));
    EXPECT_EQ(g_send->panel_state, SM_PANEL_OPEN_REPLACEABLE) << "the wait note stays under the resent note";
    dialog_test::Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return !Of(MMS_SEND_DELEG_RESULT).empty(); }));
    EXPECT_EQ(SendResult(), MMS_SEND_SENT);
    confq_test::Mark();
    mms_folder_deleg_reset();

    // Deleted by its owner while the engine sends: it ends once the
    // engine has answered, and tells nobody.
    dialog_test::ClearResults();
    InUi([] {
        g_send = static_cast<mms_send_delegApplication*>(mms_send_delegApplication_create(0, dialog_test::Caller()));
        ooc_send1(g_send, MMS_SEND_DELEG_REQUEST, ooc_ptr(&g_send_request));
        ooc_send0(g_send, DLG_TERMINATE);
        EXPECT_EQ(g_send->delete_deferred, 1);
    });
    WaitRequests(7);
    InUi([] { EXPECT_NE(dialog_test::DialogOfClass(&mms_send_delegApplication_Class), nullptr); });
    InMessaging(RaiseResent);
    ASSERT_TRUE(SettleUntil([] {
        bool gone = false;
        InUi([&] { gone = dialog_test::DialogOfClass(&mms_send_delegApplication_Class) == nullptr; });
        return gone;
    }));
    EXPECT_TRUE(dialog_test::Results().empty());
    InUi([] {
        msgeng_ref_delete_object(stored);
        mms_msg_delete(g_message);
    });

    // A reply: a new message to the sender with the prefixed subject goes
    // to the compose dialog; its 3 is sent (0).
    InUi([] {
        g_message = Compose(u"Lunch at noon?", g_png, u"+4912345678/TYPE=PLMN");
        EXPECT_TRUE(mms_msg_from_set(g_message, W(u"+4911122233/TYPE=PLMN")));
        EXPECT_TRUE(mms_msg_subject_set(g_message, W(u"Lunch")));
    });
    mms_compose_deleg_reset();
    StartSend(MMS_SEND_KIND_REPLY);
    ASSERT_TRUE(SettleUntil([] { return !Of(MMS_SEND_DELEG_RESULT).empty(); }));
    EXPECT_EQ(SendResult(), MMS_SEND_SENT);
    EXPECT_EQ(mms_compose_deleg_started(), 1);
    EXPECT_EQ(mms_compose_deleg_last().mode, MMS_COMPOSE_MODE_REPLY);
    EXPECT_NE(mms_compose_deleg_last().message, nullptr);
    EXPECT_NE(mms_compose_deleg_last().message, g_message);
    InUi([] { mms_msg_delete(g_message); });
    g_message = nullptr;
}

// ---- Without the engine ----

// The phone without the message engine (the note service in its place):
// nothing can be stored or sent; the
// save and the send end with the failure note and 3 instead of waiting.
void WithoutEngine() {
    g_png = MakePng(24, 16, false);
    TakeReferences();
    InUi([] { g_message = Compose(u"Nowhere to go.", g_png, u"+4912345678/TYPE=PLMN"); });
    ASSERT_NE(g_message, nullptr);
    StartSave(0);
    TimeOver(g_save->timer);
    ASSERT_TRUE(SettleUntil([] { return g_save->top_state == MMS_SAVE_NOTE; }));
    EXPECT_EQ(g_save->result, MMS_SAVE_FAILED);
    dialog_test::Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return !Of(MMS_SAVE_DELEG_ENDED).empty(); }));
    EXPECT_EQ(g_save_result, MMS_SAVE_FAILED);

    g_send_request = MmsSendRequest{MMS_SEND_KIND_TO_NUMBER, nullptr, g_message};
    dialog_test::ClearResults();
    InUi([] {
        g_send = static_cast<mms_send_delegApplication*>(mms_send_delegApplication_create(0, dialog_test::Caller()));
        ooc_send1(g_send, MMS_SEND_DELEG_REQUEST, ooc_ptr(&g_send_request));
        EXPECT_TRUE(query_driver::Accept(u"+4987654321"));
    });
    TimeOver(g_send->timer);
    ASSERT_TRUE(SettleUntil([] { return g_send->top_state == MMS_SEND_NOTE; }));
    dialog_test::Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return !Of(MMS_SEND_DELEG_RESULT).empty(); }));
    EXPECT_EQ(SendResult(), MMS_SEND_FAILED);
    InUi([] { mms_msg_delete(g_message); });
    g_message = nullptr;
}
}  // namespace

TEST(MmsDelegatesPhone, SaveStoresIntoTheDraftsAndFreesMemoryWhenTheStoreIsFull) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    RunWithEngine(SaveScenario);
}

TEST(MmsDelegatesPhone, SendAsksForTheNumberAndKeepsToTheSizeLimit) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    RunWithEngine(SendScenario);
}

TEST(MmsDelegatesPhone, SaveAsksBeforeItReplacesAndHandsNothingOverWhenCancelled) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    RunWithEngine(SaveAnswers);
}

TEST(MmsDelegatesPhone, SendAsksForAnAddressRepeatsAfterFreeingMemoryAndReportsTheUsersEnd) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    RunWithEngine(SendAnswers);
}

TEST(MmsDelegatesWithoutEngine, SaveAndSendFailWithTheirNote) {
    dialog_test::PhoneExtras extras;
    extras.ui_start = {{UI_SERVICE_NOTES, 0, NoteApp_create}};
    dialog_test::UsePhoneExtras(extras);
    dialog_test::Run(WithoutEngine);
}
