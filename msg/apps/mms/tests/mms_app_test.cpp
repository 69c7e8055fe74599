// The MMS application on the running phone: the UI task with the panel
// server (the common dialogs' harness, its UI services recorded), the
// engine's UI side 0xD8 and MESSAGING_TASK with the storage engine over the
// file services of a fresh data folder; the application made from the UI
// task's start table and started in the engine's group. The MMS client's
// listeners are raised from the storage side; messages are stored into the
// inbox with the MMS message functions and announced with the local event
// 0x076D. The compose, folder, delete and viewer dialogs are recorded
// peers that the test answers; the confirmation query and the wait note
// are the real ones, the query answered by its keys. A recorder stands in
// the menu server's place; the tone server is the real one.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "boot_test_support.h"
#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "dialog_harness.h"
#include "engine_dialog_phone.h"
#include "engine_contexts.h"
#include "engine_event_adapters.h"
#include "engine_phone_support.h"
#include "engine_tasks.h"
#include "engine_trace.h"
#include "fs.h"
#include "indicators.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "message_reference.h"
#include "message_storage.h"
#include "mms_app.h"
#include "mms_compose_deleg.h"
#include "mms_delete_deleg.h"
#include "mms_folder_deleg.h"
#include "mms_message_interface.h"
#include "mms_view_deleg.h"
#include "msg_engine_interface.h"
#include "note_panels.h"
#include "object_recorder.h"
#include "panel_server.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "service_recorder.h"
#include "soft_notif_appl.h"
#include "storage_view_bundle.h"
#include "tasks.h"
#include "text.h"
#include "ui_services.h"
#include "uilayout.h"
#include "zn.h"

namespace {

using dialog_test::InUi;
using dialog_test::Result;
using dialog_test::SettleUntil;
using engine_phone::kMessagingTask;
using engine_phone::kUiTask;
namespace rec = object_recorder;

// ---- The phone ----

using engine_dialog_phone::InMessaging;

// ---- The recorded dialogs ----

enum Kind : int { kCompose, kFolder, kDelete, kViewer };

struct Fake {
    const OocClass* cls;
    void* owner;
    int kind;
};

struct Seen {
    int kind;
    std::uint16_t event;
    MmsFolderStart folder;
    MmsDeleteStart remove;
    MmsViewStart view;
};

std::mutex g_lock;
std::vector<Seen> g_seen;
Fake g_fakes[48];
unsigned g_next_fake = 0;

OocWord FakeEvent(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    auto* f = static_cast<Fake*>(o);
    Seen s{};
    s.kind = f->kind;
    s.event = id;
    if (id == MMS_FOLDER_START && a1) s.folder = *ooc_as<MmsFolderStart>(a1);
    if (id == MMS_DELETE_START && a1) s.remove = *ooc_as<MmsDeleteStart>(a1);
    if (id == MMS_VIEW_START && a1) s.view = *ooc_as<MmsViewStart>(a1);
    std::lock_guard<std::mutex> lock(g_lock);
    g_seen.push_back(s);
    return 1;
}
const OocEvent kFakeEvents[] = {{MMS_FOLDER_START, FakeEvent}, {MMS_COMPOSE_START, FakeEvent},
                                {MMS_DELETE_START, FakeEvent}, {MMS_VIEW_START, FakeEvent},
                                {MMS_VIEW_CONTINUE, FakeEvent}, {MMS_VIEW_CLOSE, FakeEvent},
                                {GEN_APP_TERMINATE, FakeEvent}, {0, nullptr}};
const OocClass kFakeClass = {&kFakeClass, &Object_Class, kFakeEvents, 7, sizeof(Fake), "RecordedMmsDialog"};

void* MakeFake(int kind, void* owner) {
    Fake* f = &g_fakes[g_next_fake++ % (sizeof g_fakes / sizeof g_fakes[0])];
    ooc_new(&kFakeClass, f, 0, 0);
    f->owner = owner;
    f->kind = kind;
    return f;
}
void* FakeCompose(OocWord, void* owner) { return MakeFake(kCompose, owner); }
void* FakeFolder(OocWord, void* owner) { return MakeFake(kFolder, owner); }
void* FakeDelete(OocWord, void* owner) { return MakeFake(kDelete, owner); }
void* FakeViewer(OocWord, void* owner) { return MakeFake(kViewer, owner); }
const MmsAppDialogs kFakes = {FakeCompose, FakeFolder, FakeDelete, FakeViewer, nullptr, nullptr};

std::vector<Seen> SeenOf(int kind, std::uint16_t event) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Seen> out;
    for (const Seen& s : g_seen)
        if (s.kind == kind && s.event == event) out.push_back(s);
    return out;
}
void ForgetSeen() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_seen.clear();
}

// ---- The application ----

mms_appApplication* App() { return mms_app_instance(); }
std::uint8_t State() {
    std::uint8_t s = 0;
    InUi([&] { s = App() ? App()->g.state : 0; });
    return s;
}
bool WaitState(std::uint8_t state) { return SettleUntil([=] { return State() == state; }); }
std::uint32_t Unread() {
    std::uint32_t n = 0;
    InUi([&] { n = mms_app_module()->unread; });
    return n;
}
bool Pending() {
    bool p = false;
    InUi([&] { p = mms_app_module()->notification_pending != 0; });
    return p;
}
// An event to the application, as its peer sends it.
void ToApp(std::uint16_t event, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    InUi([=] { ooc_send(App(), event, a1, a2, a3); });
    dialog_test::Settle();
}
// A panel notification (a soft notification's key or notice, a note's end).
void Notify(std::uint16_t code, const void* value, OocWord second = 0) {
    ToApp(PANELAPP_NOTIFIED, code, ooc_ptr(value), second);
}
const void* SoftOf(std::uint8_t priority) { return mms_app_soft_descriptor(priority); }

// The retrieval's timer, fired once it runs.
void FireTimer() {
    ASSERT_TRUE(SettleUntil([] {
        bool running = false;
        InUi([&] { running = App()->g.timer_purpose == MMSAPP_TIMER_RETRIEVAL; });
        return running;
    })) << "the retrieval's timer starts";
    InUi([] { ooc_send(App(), CM_TIMER_EXPIRY, App()->g.timer, 1, 0); });
    dialog_test::Settle();
}

// ---- The menu server's place ----

constexpr int kMenuSlot = 0;
void Select(std::uint16_t item, std::uint8_t kind = MMS_MENU_KIND_CHOSEN) {
    InUi([=] {
        rec::SendFrom(rec::Object(kMenuSlot), MENU_SERVER_RESOURCE, MMS_APP_OBJECT,
                      {0, 0x00, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), kind, 0, 0, 0});
    });
    dialog_test::Settle();
}
// The items the application showed the menu at again (requests 0x04).
std::vector<int> MenuShownAt() {
    std::vector<int> out;
    InUi([&] {
        for (const rec::Message& m : rec::Messages(kMenuSlot))
            if (m.payload.size() >= 4 && m.payload[1] == 0x04) out.push_back(m.payload[2] << 8 | m.payload[3]);
    });
    return out;
}

// ---- The UI services' requests ----

struct Service {
    std::uint16_t object;
    std::uint16_t code;
    OocWord a1, a2;
};
std::vector<Service> Services(std::uint16_t object) {
    std::vector<Service> out;
    InUi([&] {
        for (const service_recorder::Seen& s : service_recorder::seen()) {
            if (s.object != object || s.payload.size() < sizeof(PANEL_MSG_SERVICE)) continue;
            PANEL_MSG_SERVICE m;
            std::memcpy(&m, s.payload.data(), sizeof m);
            out.push_back({s.object, static_cast<std::uint16_t>(m.code[0] << 8 | m.code[1]), m.a1, m.a2});
        }
    });
    return out;
}
void ForgetServices() {
    InUi([] { service_recorder::reset(); });
}
std::u16string Str(const ucs2_char* t) {
    std::u16string s;
    for (; t && *t; ++t) s.push_back(static_cast<char16_t>(*t));
    return s;
}
std::u16string TextOf(const OocWord* record) {
    std::u16string s;
    if (!record) return s;
    InUi([&] { s = Str(text_get(reinterpret_cast<const ucs2_char*>(record[2]), text_current_language)); });
    return s;
}
std::u16string Text(std::uint16_t id) {
    std::u16string s;
    InUi([&] { s = Str(text_get(TEXT_ID(id), text_current_language)); });
    return s;
}
// The soft notifications shown with `priority` (their texts, in order).
std::vector<std::u16string> SoftShown(std::uint8_t priority) {
    std::vector<std::u16string> out;
    const OocWord d = ooc_ptr(SoftOf(priority));
    std::vector<Service> all = Services(UI_SERVICE_SOFT_NOTIFICATIONS);
    for (const Service& s : all)
        if (s.a1 == d && s.a2) out.push_back(TextOf(ooc_as<const OocWord>(s.a2)));
    return out;
}
// The last request about the new-MMS indicator: its record (null: removed).
const OocWord* IndicatorLast(bool* seen) {
    const OocWord d = ooc_ptr(indicator_descriptor(MMSAPP_INDICATOR_NEW));
    const OocWord* last = nullptr;
    *seen = false;
    for (const Service& s : Services(UI_SERVICE_INDICATORS))
        if (s.a1 == d) {
            *seen = true;
            last = ooc_as<const OocWord>(s.a2);
        }
    return last;
}
// The new-MMS indicator's requests in order: their records (null: removed).
std::vector<const OocWord*> IndicatorRecords() {
    const OocWord d = ooc_ptr(indicator_descriptor(MMSAPP_INDICATOR_NEW));
    std::vector<const OocWord*> out;
    for (const Service& s : Services(UI_SERVICE_INDICATORS))
        if (s.a1 == d) out.push_back(ooc_as<const OocWord>(s.a2));
    return out;
}
std::vector<std::u16string> Notes() {
    std::vector<std::u16string> out;
    for (const Service& s : Services(UI_SERVICE_NOTES)) out.push_back(TextOf(ooc_as<const OocWord>(s.a2)));
    return out;
}
std::size_t Tones() { return srvtone_tunecontrol_requests().size(); }

// ---- The store ----

const ucs2_char* W(const char16_t* s) { return reinterpret_cast<const ucs2_char*>(s); }

constexpr std::uint16_t kStored = 0x3190, kStoreFailed = 0x3191, kCleared = 0x3192, kClearFailed = 0x3193,
                        kDeleted = 0x3194, kDeleteFailed = 0x3195;

std::vector<Result> Of(std::uint16_t event) {
    std::vector<Result> out;
    for (const Result& r : dialog_test::Results())
        if (r.event == event) out.push_back(r);
    return out;
}

// The inbox, kept while its operations run (in the UI task).
Folder* Inbox() {
    static Folder* inbox = nullptr;
    if (!inbox) inbox = msgeng_inbox_folder(msgeng_storage_get());
    return inbox;
}

// A message stored into the inbox; its reference (the test's).
MessageReference* StoreIntoInbox(const char16_t* text) {
    dialog_test::ClearResults();
    InUi([=] {
        MmsMessage* m = mms_msg_new();
        ASSERT_NE(m, nullptr);
        EXPECT_NE(mms_msg_text_set(m, W(text), 2 * static_cast<std::uint32_t>(std::char_traits<char16_t>::length(text)) + 2), 0u);
        EXPECT_TRUE(mms_msg_from_set(m, W(u"+4912345678/TYPE=PLMN")));
        EXPECT_EQ(msgeng_folder_store(Inbox(), m, dialog_test::Caller(), kStored, kStoreFailed), 0);
    });
    EXPECT_TRUE(SettleUntil([] { return !Of(kStored).empty() || !Of(kStoreFailed).empty(); }));
    if (Of(kStored).empty()) return nullptr;
    const Result r = Of(kStored)[0];
    InUi([&] { mms_msg_delete(ooc_as<MmsMessage>(r.a2)); });
    return ooc_as<MessageReference>(r.a1);
}

void EmptyInbox() {
    dialog_test::ClearResults();
    InUi([] {
        EXPECT_EQ(msgeng_folder_delete_all(Inbox(), dialog_test::Caller(), kCleared, kClearFailed), 0);
    });
    EXPECT_TRUE(SettleUntil([] { return !Of(kCleared).empty() || !Of(kClearFailed).empty(); }));
}

// The stored message removed while its reference stays.
void RemoveStored(MessageReference* r) {
    dialog_test::ClearResults();
    InUi([=] { EXPECT_EQ(msgeng_ref_delete(r, dialog_test::Caller(), kDeleted, kDeleteFailed), 0); });
    EXPECT_TRUE(SettleUntil([] { return !Of(kDeleted).empty() || !Of(kDeleteFailed).empty(); }));
}

// The local event 0x076D with a reference, posted as phone code posts it.
void Announce(MessageReference* r) {
    InUi([=] { EXPECT_EQ(ui_event_post(1 << 14 | MMS_APP_LOCAL_RECEIVED, reinterpret_cast<SimWord>(r)), 1); });
    dialog_test::Settle();
}

// The storage side's observers (run in MESSAGING_TASK).
StorageViewBundle* Bundle() { return engine_globals().storage_context->view_bundle(); }
std::atomic<OocWord> g_notification{0};
std::atomic<std::uint32_t> g_notification_size{0};
std::atomic<std::uint32_t> g_first_requests{0};
void RaiseNotification() {
    ASSERT_NE(Bundle()->first_module()->observer(0), nullptr);
    EXPECT_EQ(Bundle()->first_module()->observer(0)->event3(g_notification, g_notification_size), 1);
}
void RaiseAgain() { EXPECT_EQ(Bundle()->first_module()->observer(0)->event1(), 1); }
void RaiseTransfer() {
    ASSERT_NE(Bundle()->connection()->observer4(), nullptr);
    EXPECT_EQ(Bundle()->connection()->observer4()->event1(), 1);
}
void RaiseTransferOff() { EXPECT_EQ(Bundle()->connection()->observer4()->event2(), 1); }
void RaiseNote844() {
    ASSERT_NE(Bundle()->connection()->observer5(), nullptr);
    EXPECT_EQ(Bundle()->connection()->observer5()->event1(), 1);
}
void RaiseSent() {
    ASSERT_NE(Bundle()->second_module()->observer(), nullptr);
    EXPECT_EQ(Bundle()->second_module()->observer()->event1(), 1);
}
void RaiseSendFailed() { EXPECT_EQ(Bundle()->second_module()->observer()->event2(), 1); }
void ReadFirstRequests() { g_first_requests = Bundle()->first_module()->requests(); }
std::uint32_t FirstRequests() {
    InMessaging(ReadFirstRequests);
    return g_first_requests;
}

// A notification from the MMS client (listener A's third event).
void Notification(OocWord notification, std::uint32_t size) {
    g_notification = notification;
    g_notification_size = size;
    InMessaging(RaiseNotification);
    ASSERT_TRUE(SettleUntil([] { return Pending(); }));
}

// ---- The scenarios ----

void Started() {
    ASSERT_TRUE(SettleUntil([] { return State() == MMSAPP_IDLE; })) << "counted after its start";
    InUi([] {
        EXPECT_EQ(mms_app_module()->listening, 1);
        EXPECT_EQ(App()->menu_accepted, MMSAPP_MENU_ACCEPTED);
    });
    EXPECT_EQ(Unread(), 0u);
    bool seen = false;
    EXPECT_EQ(IndicatorLast(&seen), nullptr);
    EXPECT_TRUE(seen) << "no unread message: the indicator removed";
    // The indicator's picture is in the pack's animation tables.
    InUi([] {
        const std::uint8_t* records = nullptr;
        std::uint8_t table = 0;
        EXPECT_EQ(uilayout_find_animation(&records, MMSAPP_NEW_PICTURE, &table), 1);
    });
}

// The four listeners, raised from the storage side.
void Listeners() {
    ForgetServices();
    srvtone_tunecontrol_requests_reset();
    Notification(0x5151, 0);
    InUi([] {
        EXPECT_EQ(mms_app_module()->pending, 0x5151u);
        EXPECT_EQ(mms_app_module()->notification_size, 1u) << "a size of 0 counts as 1";
    });
    EXPECT_EQ(SoftShown(MMSAPP_SOFT_NOTIFICATION), (std::vector<std::u16string>{Text(MMSAPP_TXT_NOTIFICATION)}));
    bool seen = false;
    EXPECT_EQ(IndicatorLast(&seen), mms_app_indicator_pending());
    ASSERT_TRUE(SettleUntil([] { return Tones() >= 1; })) << "the alert tone";
    ASSERT_EQ(Tones(), 1u);
    const std::vector<std::uint8_t> tone = srvtone_tunecontrol_requests()[0];
    ASSERT_GE(tone.size(), 9u);
    EXPECT_EQ(tone[1], 0x01);
    EXPECT_EQ(tone[2] << 8 | tone[3], 0);
    EXPECT_EQ(tone[4], 3);
    EXPECT_EQ(tone[8], 0xFF);

    // The notification announced again (listener A's first event).
    ForgetServices();
    InMessaging(RaiseAgain);
    ASSERT_TRUE(SettleUntil([] { return !SoftShown(MMSAPP_SOFT_NOTIFICATION).empty(); }));
    EXPECT_EQ(SoftShown(MMSAPP_SOFT_NOTIFICATION), (std::vector<std::u16string>{Text(MMSAPP_TXT_NOTIFICATION)}));
    EXPECT_EQ(IndicatorLast(&seen), mms_app_indicator_pending());

    ForgetServices();
    InMessaging(RaiseTransfer);
    InMessaging(RaiseNote844);
    InMessaging(RaiseSent);
    InMessaging(RaiseSendFailed);
    InMessaging(RaiseTransferOff);
    ASSERT_TRUE(SettleUntil([] { return Services(UI_SERVICE_INDICATORS).size() >= 2; }));
    const OocWord transfer = ooc_ptr(indicator_descriptor(MMSAPP_INDICATOR_TRANSFER));
    std::vector<Service> ind = Services(UI_SERVICE_INDICATORS);
    ASSERT_EQ(ind.size(), 2u);
    EXPECT_EQ(ind[0].a1, transfer);
    EXPECT_EQ(ind[1].a1, transfer);
    EXPECT_NE(ind[0].code, ind[1].code) << "set, then removed";
    EXPECT_EQ(Notes(), (std::vector<std::u16string>{Text(MMSAPP_TXT_NOTE_844), Text(MMSAPP_TXT_SENT)}));
    EXPECT_EQ(SoftShown(MMSAPP_SOFT_SEND_FAILED), (std::vector<std::u16string>{Text(MMSAPP_TXT_SEND_FAILED)}));
    EXPECT_EQ(State(), MMSAPP_IDLE);
}

// A menu item while a notification is pending: question 878 first, for
// every item but the submenu itself.
void QuestionBeforeAMenuItem() {
    ASSERT_TRUE(Pending());
    // The submenu itself: no question, the flow ends.
    confq_test::Mark();
    Select(MMS_MENU);
    ASSERT_TRUE(WaitState(MMSAPP_IDLE));
    EXPECT_EQ(confq_test::Asked(), 0);

    // Key B: the viewer on the notification; its back shows the menu at
    // the item again.
    ForgetSeen();
    InUi([] { rec::Clear(); });
    Select(MMS_MENU_INBOX);
    confq_test::Shown shown;
    ASSERT_TRUE(confq_test::AnswerKeyB(&shown));
    EXPECT_EQ(shown.prompt, Text(MMSAPP_TXT_Q_MENU));
    EXPECT_EQ(shown.key_b, Text(MMSAPP_TXT_BACK));
    EXPECT_EQ(shown.key_a, Text(MMSAPP_TXT_CLEAR));
    ASSERT_TRUE(WaitState(MMSAPP_VIEWER));
    ASSERT_EQ(SeenOf(kViewer, MMS_VIEW_START).size(), 1u);
    const MmsViewStart v = SeenOf(kViewer, MMS_VIEW_START)[0].view;
    EXPECT_EQ(v.folder_kind, MMSAPP_VIEWER_NOTIFICATION);
    EXPECT_EQ(reinterpret_cast<OocWord>(v.message), 0x5151u);
    EXPECT_EQ(v.reference, nullptr);
    EXPECT_TRUE(SeenOf(kFolder, MMS_FOLDER_START).empty()) << "the folder waits for the answer";
    ToApp(MMS_VIEW_RESULT, 3, 0);
    EXPECT_EQ(State(), MMSAPP_VIEWER_ENDING);
    ToApp(MMS_VIEW_ENDED);
    ASSERT_TRUE(WaitState(MMSAPP_IDLE));
    EXPECT_EQ(MenuShownAt(), (std::vector<int>{MMS_MENU_INBOX}));

    // Key A: the menu at the item; the End key: the notification dropped
    // (request C), its indicator and soft notification removed.
    const struct {
        std::uint16_t item;
        bool end;
    } cases[] = {{MMS_MENU_COMPOSE, false}, {MMS_MENU_DELETE, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        InUi([] { rec::Clear(); });
        ForgetServices();
        ForgetSeen();
        const std::uint32_t before = FirstRequests();
        Select(c.item);
        ASSERT_TRUE(c.end ? confq_test::AnswerEnd(&shown) : confq_test::AnswerKeyA(&shown));
        EXPECT_EQ(shown.prompt, Text(MMSAPP_TXT_Q_MENU));
        ASSERT_TRUE(WaitState(MMSAPP_IDLE));
        EXPECT_TRUE(SeenOf(kCompose, MMS_COMPOSE_START).empty());
        EXPECT_TRUE(SeenOf(kDelete, MMS_DELETE_START).empty());
        if (c.end) {
            EXPECT_FALSE(Pending());
            EXPECT_EQ(FirstRequests(), before + 1) << "dropped at the client";
            EXPECT_TRUE(MenuShownAt().empty());
            bool seen = false;
            EXPECT_EQ(IndicatorLast(&seen), nullptr);
            EXPECT_TRUE(seen);
        } else {
            EXPECT_TRUE(Pending());
            EXPECT_EQ(MenuShownAt(), (std::vector<int>{c.item}));
        }
    }
}

// A retrieval that completes before its 200 ticks keeps the wait panel
// until the timer has run out; the message is then read, stored so, and
// the note names it.
void RetrievalHeldToItsTime() {
    Notification(0x6262, 3000);
    ForgetSeen();
    // The notification's soft notification shown, then opened: the viewer
    // on the notification.
    Notify(MMSAPP_NTF_SOFT_SHOWN, SoftOf(MMSAPP_SOFT_NOTIFICATION));
    ASSERT_EQ(State(), MMSAPP_NOTIF_SHOWN);
    Notify(MMSAPP_NTF_SOFT_OPEN, SoftOf(MMSAPP_SOFT_NOTIFICATION));
    ASSERT_TRUE(WaitState(MMSAPP_VIEWER));
    ASSERT_EQ(SeenOf(kViewer, MMS_VIEW_START).size(), 1u);
    EXPECT_EQ(reinterpret_cast<OocWord>(SeenOf(kViewer, MMS_VIEW_START)[0].view.message), 0x6262u);
    // The viewer asks for the retrieval.
    const std::uint32_t before = FirstRequests();
    ToApp(MMS_VIEW_REQUEST, 1);
    ASSERT_EQ(State(), MMSAPP_RETRIEVING);
    EXPECT_EQ(FirstRequests(), before + 1) << "request B: retrieve";
    ASSERT_TRUE(SettleUntil([] {
        bool open = false;
        InUi([&] { open = App()->g.panel_state == SM_PANEL_OPEN_REPLACEABLE; });
        return open;
    })) << "the wait panel";
    // The message arrives at once: still waiting for the time.
    MessageReference* r = StoreIntoInbox(u"Retrieved.");
    ASSERT_NE(r, nullptr);
    ToApp(MMS_APP_EV_MESSAGE, ooc_ptr(r));
    EXPECT_EQ(State(), MMSAPP_RETRIEVING);
    InUi([] {
        EXPECT_EQ(App()->outcome, MMSAPP_OUTCOME_MESSAGE);
        EXPECT_EQ(App()->g.panel_state, SM_PANEL_OPEN_REPLACEABLE) << "the wait panel stays";
    });
    ForgetServices();
    FireTimer();
    // Read and stored so; the confirmation note.
    ASSERT_TRUE(WaitState(MMSAPP_NOTE));
    InUi([=] {
        EXPECT_EQ(msgeng_ref_type(r), 5u);
        EXPECT_EQ(mms_app_module()->single_new, r);
        EXPECT_TRUE(App()->g.panel_state == SM_PANEL_CLOSING || App()->g.panel_state == SM_PANEL_NONE)
            << "the wait panel released";
    });
    EXPECT_FALSE(Pending()) << "the notification is the message now";
    EXPECT_EQ(Notes(), (std::vector<std::u16string>{u"Saved in Inbox"}));
    bool seen = false;
    EXPECT_EQ(IndicatorLast(&seen), nullptr);
    EXPECT_TRUE(seen);
    // The note ends: the viewer that asked is closed; its end ends the flow.
    Notify(MMSAPP_NTF_NOTE_ENDED, reinterpret_cast<const void*>(2));
    EXPECT_EQ(State(), MMSAPP_VIEWER_ENDING);
    EXPECT_EQ(SeenOf(kViewer, MMS_VIEW_CLOSE).size(), 1u);
    ToApp(MMS_VIEW_ENDED);
    ASSERT_TRUE(WaitState(MMSAPP_IDLE));
    EXPECT_EQ(Unread(), 0u) << "counted from the store: read";
    InUi([] {
        EXPECT_EQ(App()->stack.depth, 0);
        EXPECT_EQ(App()->wait_note, nullptr);
    });
    bool again = false;
    EXPECT_EQ(IndicatorLast(&again), nullptr) << "no pending form after the count";
    EmptyInbox();
}

// The one new message opened from its soft notification: read and saved,
// then the viewer on it. A save that fails leaves it unread in memory and
// in the count, as it stays stored.
void OneNewMessageOpened() {
    const struct {
        bool fails;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fails ? "the save fails" : "saved");
        EmptyInbox();
        Select(MMS_MENU_SENT);  // a flow and its count: the application counts 0 again
        ToApp(MMS_FOLDER_RESULT, MMS_FOLDER_EXIT, 0);
        ASSERT_TRUE(WaitState(MMSAPP_IDLE));
        MessageReference* r = StoreIntoInbox(u"Hello.");
        ASSERT_NE(r, nullptr);
        if (c.fails) RemoveStored(r);
        ForgetServices();
        ForgetSeen();
        srvtone_tunecontrol_requests_reset();
        Announce(r);
        ASSERT_TRUE(SettleUntil([] { return Unread() == 1; }));
        EXPECT_EQ(SoftShown(MMSAPP_SOFT_NEW), (std::vector<std::u16string>{Text(MMSAPP_TXT_ONE_NEW)}));
        EXPECT_TRUE(SettleUntil([] { return Tones() >= 1; }));
        EXPECT_EQ(Tones(), 1u);
        InUi([=] { EXPECT_EQ(mms_app_module()->single_new, r); });
        Notify(MMSAPP_NTF_SOFT_SHOWN, SoftOf(MMSAPP_SOFT_NEW));
        ASSERT_EQ(State(), MMSAPP_NEWMSG_SHOWN);
        Notify(MMSAPP_NTF_SOFT_OPEN, SoftOf(MMSAPP_SOFT_NEW));
        ASSERT_TRUE(WaitState(MMSAPP_VIEWER));
        ASSERT_EQ(SeenOf(kViewer, MMS_VIEW_START).size(), 1u);
        const MmsViewStart v = SeenOf(kViewer, MMS_VIEW_START)[0].view;
        EXPECT_EQ(v.folder_kind, MMSAPP_VIEWER_MESSAGE);
        EXPECT_EQ(v.reference, r);
        InUi([=] { EXPECT_EQ(msgeng_ref_type(r), c.fails ? 4u : 5u); });
        EXPECT_EQ(Unread(), c.fails ? 1u : 0u);
        EXPECT_TRUE(SettleUntil([] { return Tones() >= 2; })) << "the tone stopped";
        EXPECT_EQ(srvtone_tunecontrol_requests().back()[1], 0x04);
        ToApp(MMS_VIEW_RESULT, 3, 0);
        ToApp(MMS_VIEW_ENDED);
        ASSERT_TRUE(WaitState(MMSAPP_IDLE));
        EXPECT_EQ(Unread(), 0u) << (c.fails ? "no longer stored" : "stored read");
    }
    EmptyInbox();
}

// A message received while a dialog of the application runs: no soft
// notification then; after the flow and the count, 874 with the count of
// two, whose open key opens the inbox's list.
void MessagesDuringADialog() {
    EmptyInbox();
    ForgetSeen();
    InUi([] { rec::Clear(); });
    Select(MMS_MENU_SENT);
    ASSERT_EQ(State(), MMSAPP_FOLDER);
    ASSERT_EQ(SeenOf(kFolder, MMS_FOLDER_START).size(), 1u);
    EXPECT_EQ(SeenOf(kFolder, MMS_FOLDER_START)[0].folder.mode, MMS_FOLDER_MODE_OPEN);
    EXPECT_EQ(SeenOf(kFolder, MMS_FOLDER_START)[0].folder.folder, 2);
    MessageReference* one = StoreIntoInbox(u"One.");
    MessageReference* two = StoreIntoInbox(u"Two.");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    ForgetServices();
    srvtone_tunecontrol_requests_reset();
    Announce(one);
    Announce(two);
    ASSERT_TRUE(SettleUntil([] { return Unread() == 2; }));
    EXPECT_EQ(State(), MMSAPP_FOLDER);
    EXPECT_TRUE(SoftShown(MMSAPP_SOFT_NEW).empty()) << "deferred while the folder dialog runs";
    EXPECT_TRUE(SettleUntil([] { return Tones() >= 2; }));
    EXPECT_EQ(Tones(), 2u);
    InUi([] { EXPECT_EQ(mms_app_module()->deferred_note, 1); });
    // A menu selection while the flow runs is dropped.
    Select(MMS_MENU_COMPOSE);
    EXPECT_EQ(State(), MMSAPP_FOLDER);
    EXPECT_TRUE(SeenOf(kCompose, MMS_COMPOSE_START).empty());
    // The folder dialog goes back: the menu at its item; counted, then the
    // soft notification.
    ToApp(MMS_FOLDER_RESULT, MMS_FOLDER_NOTHING, 0);
    ASSERT_TRUE(WaitState(MMSAPP_IDLE));
    EXPECT_EQ(MenuShownAt(), (std::vector<int>{MMS_MENU_SENT}));
    std::u16string two_new;
    InUi([&] { two_new = Str(text_format(TEXT_ID(MMSAPP_TXT_SEVERAL_NEW), 2u)); });
    EXPECT_EQ(two_new, u"2 new multimedia messages");
    EXPECT_EQ(SoftShown(MMSAPP_SOFT_NEW), (std::vector<std::u16string>{two_new}));
    bool seen = false;
    EXPECT_EQ(IndicatorLast(&seen), mms_app_indicator_plain());
    // A menu item chosen with the soft notification up starts its flow
    // (the application's own panel given up).
    Notify(MMSAPP_NTF_SOFT_SHOWN, SoftOf(MMSAPP_SOFT_NEW));
    ASSERT_EQ(State(), MMSAPP_NEWMSG_SHOWN);
    ForgetSeen();
    Select(MMS_MENU_DRAFTS);
    ASSERT_EQ(State(), MMSAPP_FOLDER);
    ASSERT_EQ(SeenOf(kFolder, MMS_FOLDER_START).size(), 1u);
    EXPECT_EQ(SeenOf(kFolder, MMS_FOLDER_START)[0].folder.folder, 3);
    ASSERT_TRUE(SettleUntil([] {
        bool none = false;
        InUi([&] { none = App()->g.panel_state == SM_PANEL_NONE; });
        return none;
    })) << "the own panel closed";
    ToApp(MMS_FOLDER_RESULT, MMS_FOLDER_EXIT, 0);
    ASSERT_TRUE(WaitState(MMSAPP_IDLE));
    InUi([] { rec::Clear(); });
    // Its open key: the inbox's list in mode 3, not the viewer.
    ForgetSeen();
    Notify(MMSAPP_NTF_SOFT_SHOWN, SoftOf(MMSAPP_SOFT_NEW));
    Notify(MMSAPP_NTF_SOFT_OPEN, SoftOf(MMSAPP_SOFT_NEW));
    ASSERT_EQ(State(), MMSAPP_FOLDER);
    EXPECT_TRUE(SeenOf(kViewer, MMS_VIEW_START).empty());
    ASSERT_EQ(SeenOf(kFolder, MMS_FOLDER_START).size(), 1u);
    EXPECT_EQ(SeenOf(kFolder, MMS_FOLDER_START)[0].folder.mode, MMS_FOLDER_MODE_OPEN_NEW);
    EXPECT_EQ(SeenOf(kFolder, MMS_FOLDER_START)[0].folder.folder, 0);
    InUi([] { EXPECT_EQ(App()->folder_flag, 1); });
    // Both read there: the indicator and the soft notification go (the
    // recorded folder dialog leaves them unread in the store, so the count
    // that follows finds them again).
    ForgetServices();
    std::uint32_t unread = 99;
    InUi([&] {
        ooc_send(App(), MMS_FOLDER_RESULT, MMS_FOLDER_NOTHING, 2, 0);
        unread = mms_app_module()->unread;
    });
    EXPECT_EQ(unread, 0u);
    ASSERT_TRUE(WaitState(MMSAPP_IDLE));
    const std::vector<const OocWord*> shown = IndicatorRecords();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0], nullptr) << "removed";
    EXPECT_EQ(SoftShown(MMSAPP_SOFT_NEW), std::vector<std::u16string>{}) << "removed, not shown";
    EXPECT_TRUE(MenuShownAt().empty()) << "the menu not shown again after mode 3";
    EmptyInbox();
}

// A retrieval that brings only a further notification: question kind 5
// names the size; key B lets the user free memory in the folder dialog
// (mode 2), whose 9 retrieves again; the End key on the wait panel closes
// the viewer that asked.
void RetrievalBringsANotification() {
    Notification(0x7373, 0);
    ForgetSeen();
    Notify(MMSAPP_NTF_SOFT_SHOWN, SoftOf(MMSAPP_SOFT_NOTIFICATION));
    Notify(MMSAPP_NTF_SOFT_OPEN, SoftOf(MMSAPP_SOFT_NOTIFICATION));
    ASSERT_TRUE(WaitState(MMSAPP_VIEWER));
    ToApp(MMS_VIEW_REQUEST, 1);
    ASSERT_EQ(State(), MMSAPP_RETRIEVING);
    // A notification of 3000 bytes answers; the time runs out: 3 kB.
    confq_test::Mark();
    ToApp(MMS_APP_EV_NOTIFICATION, 0x7474, 3000);
    EXPECT_EQ(State(), MMSAPP_RETRIEVING) << "the wait panel keeps its time";
    FireTimer();
    confq_test::Shown shown;
    ASSERT_TRUE(confq_test::WaitShowing(&shown));
    EXPECT_EQ(shown.prompt, u"Memory full: 3 kB more needed");
    InUi([] {
        EXPECT_EQ(mms_app_module()->pending, 0x7474u);
        EXPECT_EQ(mms_app_module()->notification_size, 3000u);
    });
    // Key A: the viewer that asked goes on; it asks again, and again only
    // a notification comes.
    ASSERT_TRUE(confq_test::AnswerKeyA());
    ASSERT_TRUE(WaitState(MMSAPP_VIEWER));
    EXPECT_EQ(SeenOf(kViewer, MMS_VIEW_CONTINUE).size(), 1u);
    ToApp(MMS_VIEW_REQUEST, 1);
    ASSERT_EQ(State(), MMSAPP_RETRIEVING);
    FireTimer();
    EXPECT_EQ(State(), MMSAPP_RETRIEVING) << "the time over, no outcome yet";
    ToApp(MMS_APP_EV_NOTIFICATION, 0x7474, 3000);
    ASSERT_TRUE(confq_test::WaitShowing(&shown));
    EXPECT_EQ(shown.prompt, u"Memory full: 3 kB more needed");
    ASSERT_TRUE(confq_test::AnswerKeyB());
    ASSERT_TRUE(WaitState(MMSAPP_FOLDER));
    ASSERT_EQ(SeenOf(kFolder, MMS_FOLDER_START).size(), 1u);
    EXPECT_EQ(SeenOf(kFolder, MMS_FOLDER_START)[0].folder.mode, MMS_FOLDER_MODE_CHOOSE);
    // Memory freed: retrieved again; the End key on the wait panel.
    const std::uint32_t before = FirstRequests();
    ToApp(MMS_FOLDER_RESULT, MMS_FOLDER_FREED, 0);
    ASSERT_EQ(State(), MMSAPP_RETRIEVING);
    EXPECT_EQ(FirstRequests(), before + 1);
    ASSERT_TRUE(SettleUntil([] {
        bool open = false;
        InUi([&] { open = App()->g.panel_state == SM_PANEL_OPEN_REPLACEABLE; });
        return open;
    }));
    Notify(MMSAPP_NTF_END, nullptr);
    EXPECT_EQ(State(), MMSAPP_VIEWER_ENDING_DROPPED);
    InUi([] { EXPECT_EQ(App()->g.timer_purpose, 0) << "the timer stopped"; });
    EXPECT_EQ(SeenOf(kViewer, MMS_VIEW_CLOSE).size(), 1u);
    ForgetServices();
    ToApp(MMS_VIEW_ENDED);
    ASSERT_TRUE(WaitState(MMSAPP_IDLE));
    const std::vector<const OocWord*> shown_ind = IndicatorRecords();
    ASSERT_FALSE(shown_ind.empty());
    EXPECT_EQ(shown_ind[0], nullptr) << "the notification's indicator removed";
    EXPECT_EQ(shown_ind.back(), mms_app_indicator_pending()) << "still pending: the count shows its form";
}

// A viewer on the notification that ends with 5 asks whether to retrieve
// (880, No on key B, Yes on key A); Yes drops the notification and note
// 834 follows; its end removes the indicator. The viewer's drop question
// (876) and the soft notification's right key (877) likewise.
void QuestionsOfTheNotification() {
    ASSERT_TRUE(Pending());
    ForgetSeen();
    Notify(MMSAPP_NTF_SOFT_SHOWN, SoftOf(MMSAPP_SOFT_NOTIFICATION));
    Notify(MMSAPP_NTF_SOFT_OPEN, SoftOf(MMSAPP_SOFT_NOTIFICATION));
    ASSERT_TRUE(WaitState(MMSAPP_VIEWER));
    ToApp(MMS_VIEW_RESULT, 5, 0);
    EXPECT_EQ(State(), MMSAPP_VIEWER_ENDING_ASK);
    ToApp(MMS_VIEW_ENDED);
    confq_test::Shown shown;
    ForgetServices();
    const std::uint32_t before = FirstRequests();
    ASSERT_TRUE(confq_test::AnswerKeyA(&shown));
    EXPECT_EQ(shown.prompt, Text(MMSAPP_TXT_Q_RETRIEVE));
    EXPECT_EQ(shown.key_b, Text(MMSAPP_TXT_NO));
    EXPECT_EQ(shown.key_a, Text(MMSAPP_TXT_YES));
    ASSERT_TRUE(WaitState(MMSAPP_NOTE));
    EXPECT_EQ(FirstRequests(), before + 1) << "dropped";
    EXPECT_FALSE(Pending());
    EXPECT_EQ(Notes(), (std::vector<std::u16string>{Text(MMSAPP_TXT_DROPPED)}));
    Notify(MMSAPP_NTF_NOTE_ENDED, reinterpret_cast<const void*>(2));
    ASSERT_TRUE(WaitState(MMSAPP_IDLE));
    EXPECT_EQ(IndicatorRecords().at(0), nullptr);

    // The viewer asks to drop (876: Back on key B drops, note 834; its end
    // closes the viewer); key 0x3E on the notification (877: Yes on key A
    // opens the viewer).
    Notification(0x8484, 100);
    ForgetSeen();
    Notify(MMSAPP_NTF_SOFT_SHOWN, SoftOf(MMSAPP_SOFT_NOTIFICATION));
    Notify(MMSAPP_NTF_SOFT_OPEN, SoftOf(MMSAPP_SOFT_NOTIFICATION));
    ASSERT_TRUE(WaitState(MMSAPP_VIEWER));
    ToApp(MMS_VIEW_REQUEST, 2);
    ASSERT_TRUE(confq_test::AnswerKeyB(&shown));
    EXPECT_EQ(shown.prompt, Text(MMSAPP_TXT_Q_DROP));
    ASSERT_TRUE(WaitState(MMSAPP_NOTE));
    EXPECT_FALSE(Pending());
    Notify(MMSAPP_NTF_NOTE_ENDED, reinterpret_cast<const void*>(2));
    EXPECT_EQ(State(), MMSAPP_VIEWER_ENDING_DROPPED);
    EXPECT_EQ(SeenOf(kViewer, MMS_VIEW_CLOSE).size(), 1u);
    ToApp(MMS_VIEW_ENDED);
    ASSERT_TRUE(WaitState(MMSAPP_IDLE));

    // The End key on both questions: the notification dropped, its
    // indicator gone; the viewer that asked (876) is closed rather than
    // left waiting, after 877 the flow ends.
    Notification(0xA6A6, 100);
    ForgetSeen();
    Notify(MMSAPP_NTF_SOFT_SHOWN, SoftOf(MMSAPP_SOFT_NOTIFICATION));
    Notify(MMSAPP_NTF_SOFT_OPEN, SoftOf(MMSAPP_SOFT_NOTIFICATION));
    ASSERT_TRUE(WaitState(MMSAPP_VIEWER));
    ToApp(MMS_VIEW_REQUEST, 2);
    ASSERT_TRUE(confq_test::AnswerEnd(&shown));
    EXPECT_EQ(shown.prompt, Text(MMSAPP_TXT_Q_DROP));
    ASSERT_TRUE(WaitState(MMSAPP_VIEWER_ENDING_DROPPED));
    EXPECT_FALSE(Pending());
    EXPECT_EQ(SeenOf(kViewer, MMS_VIEW_CLOSE).size(), 1u);
    ToApp(MMS_VIEW_ENDED);
    ASSERT_TRUE(WaitState(MMSAPP_IDLE));
    Notification(0xB7B7, 100);
    Notify(MMSAPP_NTF_SOFT_SHOWN, SoftOf(MMSAPP_SOFT_NOTIFICATION));
    Notify(MMSAPP_NTF_SOFT_RIGHT, SoftOf(MMSAPP_SOFT_NOTIFICATION));
    ForgetServices();
    ASSERT_TRUE(confq_test::AnswerEnd(&shown));
    EXPECT_EQ(shown.prompt, Text(MMSAPP_TXT_Q_NOTIF_KEY));
    ASSERT_TRUE(WaitState(MMSAPP_IDLE));
    EXPECT_FALSE(Pending());
    EXPECT_EQ(IndicatorRecords().at(0), nullptr);
    InUi([] { EXPECT_EQ(App()->wait_note, nullptr); });

    Notification(0x9595, 100);
    ForgetSeen();
    Notify(MMSAPP_NTF_SOFT_SHOWN, SoftOf(MMSAPP_SOFT_NOTIFICATION));
    Notify(MMSAPP_NTF_SOFT_RIGHT, SoftOf(MMSAPP_SOFT_NOTIFICATION));
    ASSERT_TRUE(confq_test::AnswerKeyA(&shown));
    EXPECT_EQ(shown.prompt, Text(MMSAPP_TXT_Q_NOTIF_KEY));
    ASSERT_TRUE(WaitState(MMSAPP_VIEWER));
    ASSERT_EQ(SeenOf(kViewer, MMS_VIEW_START).size(), 1u);
    EXPECT_EQ(reinterpret_cast<OocWord>(SeenOf(kViewer, MMS_VIEW_START)[0].view.message), 0x9595u);
    // Deleted in the viewer (4): dropped; its end removes the indicator.
    const std::uint32_t before_drop = FirstRequests();
    ToApp(MMS_VIEW_RESULT, 4, 0);
    EXPECT_EQ(State(), MMSAPP_VIEWER_ENDING_DROPPED);
    EXPECT_EQ(FirstRequests(), before_drop + 1);
    ForgetServices();
    ToApp(MMS_VIEW_ENDED);
    ASSERT_TRUE(WaitState(MMSAPP_IDLE));
    EXPECT_EQ(IndicatorRecords().at(0), nullptr);
    EXPECT_FALSE(Pending());
}

// The compose dialog's message goes to the folder dialog (4, the drafts,
// preselected); its back shows the menu at the drafts. A sent message (3)
// shows the menu at compose. The delete dialog's total leaves the count
// (and at 0 removes the indicator); 3 shows the menu at its item. A menu
// message too short is dropped.
void ComposeAndDelete() {
    EmptyInbox();
    MessageReference* kept = StoreIntoInbox(u"Draft.");
    ASSERT_NE(kept, nullptr);
    InUi([] { rec::Clear(); });
    ForgetSeen();
    Select(MMS_MENU_COMPOSE);
    ASSERT_EQ(State(), MMSAPP_COMPOSE);
    ASSERT_EQ(SeenOf(kCompose, MMS_COMPOSE_START).size(), 1u);
    static MessageReference* slot = nullptr;
    slot = kept;
    ToApp(MMS_COMPOSE_RESULT, 4, ooc_ptr(&slot));
    EXPECT_EQ(slot, nullptr) << "taken over";
    ASSERT_EQ(State(), MMSAPP_FOLDER);
    ASSERT_EQ(SeenOf(kFolder, MMS_FOLDER_START).size(), 1u);
    const MmsFolderStart f = SeenOf(kFolder, MMS_FOLDER_START)[0].folder;
    EXPECT_EQ(f.mode, MMS_FOLDER_MODE_PRESELECT);
    EXPECT_EQ(f.folder, 3);
    EXPECT_EQ(f.preselect, kept);
    ToApp(MMS_FOLDER_RESULT, MMS_FOLDER_NOTHING, 0);
    ASSERT_TRUE(WaitState(MMSAPP_IDLE));
    InUi([] { EXPECT_EQ(App()->message, nullptr) << "released"; });
    EXPECT_EQ(MenuShownAt(), (std::vector<int>{MMS_MENU_DRAFTS}));

    InUi([] { rec::Clear(); });
    Select(MMS_MENU_COMPOSE);
    ToApp(MMS_COMPOSE_RESULT, 3, 0);
    ASSERT_TRUE(WaitState(MMSAPP_IDLE));
    EXPECT_EQ(MenuShownAt(), (std::vector<int>{MMS_MENU_COMPOSE}));

    // The delete dialog: one unread message, a total of 1 removes the
    // indicator; a total above the count leaves it.
    ASSERT_EQ(Unread(), 1u);
    const struct {
        std::uint16_t total;
        std::uint32_t unread;
    } totals[] = {{2, 1}, {1, 0}};
    for (const auto& t : totals) {
        SCOPED_TRACE(t.total);
        InUi([] { rec::Clear(); });
        ForgetSeen();
        Select(MMS_MENU_DELETE);
        ASSERT_EQ(State(), MMSAPP_DELETE);
        ASSERT_EQ(SeenOf(kDelete, MMS_DELETE_START).size(), 1u);
        EXPECT_EQ(SeenOf(kDelete, MMS_DELETE_START)[0].remove.mode, MMS_DELETE_MODE_FOLDER);
        ForgetServices();
        std::uint32_t unread = 99;
        InUi([&] {
            ooc_send(App(), MMS_DELETE_RESULT, MMS_DELETE_DONE, t.total, 0);
            unread = mms_app_module()->unread;
        });
        EXPECT_EQ(unread, t.unread);
        ASSERT_TRUE(WaitState(MMSAPP_IDLE));
        EXPECT_EQ(MenuShownAt(), (std::vector<int>{MMS_MENU_DELETE}));
        const std::vector<const OocWord*> ind = IndicatorRecords();
        ASSERT_FALSE(ind.empty());
        EXPECT_EQ(ind[0] == nullptr, t.unread == 0);
    }

    // Too short a menu message: nothing starts.
    ForgetSeen();
    InUi([] { rec::SendFrom(rec::Object(kMenuSlot), MENU_SERVER_RESOURCE, MMS_APP_OBJECT, {0, 0x00, 0x07, 0x5C}); });
    dialog_test::Settle();
    EXPECT_EQ(State(), MMSAPP_IDLE);
    InUi([] { EXPECT_EQ(App()->wait_note, nullptr); });
    EXPECT_TRUE(SeenOf(kCompose, MMS_COMPOSE_START).empty());
    EmptyInbox();
}

void Scenario() {
    InUi([] {
        ASSERT_EQ(rec::Register(kMenuSlot, MENU_SERVER_OBJECT, MENU_SERVER_RESOURCE), MENU_SERVER_OBJECT);
        srvtone_tunecontrol_create(SRVTONE_OBJECT);
        ASSERT_NE(srvtone_tunecontrol_instance(), nullptr);
        srvtone_tunecontrol_requests_reset();
    });
    Started();
    if (::testing::Test::HasFatalFailure()) return;
    Listeners();
    if (::testing::Test::HasFatalFailure()) return;
    QuestionBeforeAMenuItem();
    if (::testing::Test::HasFatalFailure()) return;
    RetrievalHeldToItsTime();
    if (::testing::Test::HasFatalFailure()) return;
    OneNewMessageOpened();
    if (::testing::Test::HasFatalFailure()) return;
    MessagesDuringADialog();
    if (::testing::Test::HasFatalFailure()) return;
    RetrievalBringsANotification();
    if (::testing::Test::HasFatalFailure()) return;
    QuestionsOfTheNotification();
    if (::testing::Test::HasFatalFailure()) return;
    ComposeAndDelete();
}

}  // namespace

TEST(MmsAppPhone, CountsAnnouncesRetrievesAndRunsTheMenusFlows) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    mms_app_dialogs_use(&kFakes);
    // The engine's UI server, then the MMS application, in the UI task's
    // group 29, as the phone starts them.
    engine_dialog_phone::Options options;
    options.notes = false;
    options.ui_start = {{MMS_APP_OBJECT, 0, mms_appApplication_create}};
    options.ui_objects = {MMS_APP_OBJECT, MENU_SERVER_OBJECT};
    options.ui_group_more = {MMS_APP_OBJECT};
    options.messaging_routines = true;
    engine_dialog_phone::Run(Scenario, options);
    mms_app_dialogs_use(nullptr);
}
