// The UI side's interface on the running phone: MESSAGING_TASK and the UI
// task with the four engine servers started as the phone starts them. The
// UI engine's start publishes its settings objects, event client and
// message storage; through the function interface a message is stored into
// the drafts, listed by a view, read and deleted, and the inbox's new
// messages counted, a lasting observer hears the storage side's events and
// request D is answered, every completion arriving at a framework object of
// the UI task as an event; the settings are changed, refused, saved and loaded
// through the settings functions. Power-off withdraws what was published.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine_contexts.h"
#include "engine_event_adapters.h"
#include "engine_heap.h"
#include "engine_in_flight.h"
#include "engine_phone_support.h"
#include "engine_server.h"
#include "engine_tasks.h"
#include "fs.h"
#include "kernel_harness.h"
#include "message_attributes.h"
#include "message_name_codec.h"
#include "message_reference.h"
#include "message_storage.h"
#include "message_store_fs_support.h"
#include "mms_message.h"
#include "mms_message_interface.h"
#include "msg_engine_interface.h"
#include "msg_settings_interface.h"
#include "pmm_test_folder.h"
#include "setting_values.h"
#include "settings_records.h"
#include "storage_event_client.h"
#include "storage_view_bundle.h"
#include "store_phone_services.h"
#include "ui_event_target.h"

namespace msg_ui_phone_test {
namespace {

using namespace engine_phone;
using ui_test::Event;
using ui_test::EventTarget;

constexpr SimWord kEventHeard = 1101;
constexpr std::uint16_t kStored = 0x4201, kStoreFailed = 0x4202, kFilled = 0x4203, kViewFailed = 0x4204,
                        kLoaded = 0x4205, kLoadFailed = 0x4206, kDeleted = 0x4207, kDeleteFailed = 0x4208,
                        kCounted = 0x4209, kCountFailed = 0x420A, kHeard1 = 0x420B, kHeard2 = 0x420C,
                        kHeard3 = 0x420D, kSent1 = 0x420E, kSent2 = 0x420F, kSent3 = 0x4210, kSent4 = 0x4211;

std::uint32_t g_now = 0x5A3C1000;
std::uint32_t PhoneClock() { return g_now; }

struct Files : store_test::StoreFsCase {
    using StoreFsCase::Children;
    using StoreFsCase::PutFile;
};

const char16_t* const kSubject = u"Grüße";
const char16_t* const kText = u"Bis morgen am Bahnhof.";
const char16_t* const kRecipient = u"+358401234567/TYPE=PLMN";
const ucs2_char* W(const char16_t* s) { return reinterpret_cast<const ucs2_char*>(s); }

EventTarget* g_target;
UiEngineContext* UiContext() {
    auto* starter = dynamic_cast<UiEngineStarter*>(engine_globals().ui_server->starter());
    return starter ? starter->context() : nullptr;
}

// The newest event at the target, which the driver has just heard.
Event Last() {
    const std::vector<Event> events = g_target->events();
    return events.empty() ? Event{} : events.back();
}
os_task_id LastTask() {
    const std::vector<os_task_id> tasks = g_target->tasks();
    return tasks.empty() ? 0 : tasks.back();
}

// ---- Routines of the UI task ----

Folder* g_drafts;
MessagesView* g_view;
MessageReference* g_stored;
InboxCounter* g_counter;

void UiPublished() {
    UiEngineContext* context = UiContext();
    ASSERT_NE(context, nullptr);
    EXPECT_NE(msgeng_storage_get(), nullptr);
    EXPECT_EQ(msgeng_storage_get(), context->message_storage());
    EXPECT_NE(msgeng_events_get(), nullptr);
    EXPECT_EQ(msgeng_events_get(), context->event_client());
    EXPECT_NE(msgeng_sett_a_get(), nullptr);
    EXPECT_EQ(static_cast<EngineObject*>(msgeng_sett_a_get()), context->shared_message_setting());
    EXPECT_NE(msgeng_sett_b_get(), nullptr);
    EXPECT_EQ(static_cast<EngineObject*>(msgeng_sett_b_get()), context->mms_settings());
    ASSERT_NE(context->settings_store(), nullptr);
    EXPECT_EQ(msgeng_sett_b_get()->store(), context->settings_store());
    EXPECT_EQ(msgeng_sett_a_get()->store(), context->settings_store());
}

void UiStore() {
    MmsMessage* m = mms_msg_new();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(mms_msg_to_set(m, W(kRecipient)));
    EXPECT_TRUE(mms_msg_subject_set(m, W(kSubject)));
    EXPECT_GT(mms_msg_text_set(m, W(kText), 200), 0u);
    g_drafts = msgeng_drafts_folder(msgeng_storage_get());
    ASSERT_NE(g_drafts, nullptr);
    EXPECT_EQ(msgeng_folder_store(g_drafts, m, g_target->as_target(), kStored, kStoreFailed), 0);
}
// The reference is the receiver's; the message handed back goes.
void UiTakeStored() {
    g_stored = ooc_as<MessageReference>(Last().a1);
    mms_msg_delete(ooc_as<MmsMessage>(Last().a2));
}
void UiRefresh() {
    g_view = msgeng_folder_view_create(g_drafts);
    ASSERT_NE(g_view, nullptr);
    EXPECT_EQ(msgeng_view_refresh(g_view, g_target->as_target(), kFilled, kViewFailed), 0);
}
void UiList() {
    ASSERT_EQ(msgeng_view_count(g_view), 1u);
    msgeng_view_rewind(g_view);
    MessageReference* listed = msgeng_view_current(g_view);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(msgeng_view_at(g_view, 0), listed);
    EXPECT_EQ(msgeng_view_at(g_view, 1), nullptr);
    EXPECT_EQ(msgeng_view_index_of(g_view, g_stored), 0);
    msgeng_view_rewind(g_view);
    msgeng_view_next(g_view);
    EXPECT_EQ(msgeng_view_current(g_view), nullptr);
    EXPECT_EQ(store_test::U(msgeng_ref_subject(listed)), kSubject);
    EXPECT_EQ(store_test::U(msgeng_ref_address(listed)), kRecipient);
    EXPECT_EQ(msgeng_ref_type(listed), MESSAGE_TYPE_DRAFTS);
    EXPECT_EQ(msgeng_ref_time(listed), g_now);
    EXPECT_GT(msgeng_ref_size(listed), 0u);
    EXPECT_EQ(msgeng_ref_display_state(listed), listed->display_state());
    EXPECT_EQ(msgeng_ref_read(listed, g_target->as_target(), kLoaded, kLoadFailed), 0);
}
void UiCheckLoaded() {
    auto* message = ooc_as<MmsMessage>(Last().a1);
    ASSERT_NE(message, nullptr);
    ucs2_char* text = mms_msg_text_get(message);
    EXPECT_EQ(store_test::U(text), kText);
    msgeng_wstr_free(&text);
    ucs2_char* subject = mms_msg_subject_get(message);
    EXPECT_EQ(store_test::U(subject), kSubject);
    msgeng_wstr_free(&subject);
    mms_msg_delete(message);
}
void UiDelete() { EXPECT_EQ(msgeng_ref_delete(g_stored, g_target->as_target(), kDeleted, kDeleteFailed), 0); }
void UiEndStore() {
    msgeng_ref_delete_object(g_stored);
    msgeng_ref_delete_object(nullptr);
    msgeng_view_delete(g_view);
    msgeng_view_delete(nullptr);
    msgeng_folder_release(g_drafts);
    msgeng_folder_release(nullptr);
    g_stored = nullptr;
    g_view = nullptr;
    g_drafts = nullptr;
}

void UiCount() {
    g_counter = msgeng_inbox_counter_new(g_target->as_target(), kCounted, kCountFailed);
    ASSERT_NE(g_counter, nullptr);
}
void UiEndCount() {
    msgeng_inbox_counter_delete(g_counter);
    g_counter = nullptr;
}

// A lasting observer of indication 3 subscribed through the event client;
// the storage side's component reports to the observer its event port
// subscribed for the UI side.
Indication3Adapter* g_observer3;
void UiSubscribe() {
    g_observer3 = msgeng_observer3_new(g_target->as_target(), kHeard1, kHeard2, kHeard3);
    ASSERT_NE(g_observer3, nullptr);
    msgeng_events_subscribe3(msgeng_events_get(), g_observer3);
}
void StorageRaise() {
    StorageViewBundle* bundle = engine_globals().storage_context->view_bundle();
    ASSERT_NE(bundle, nullptr);
    StorageObserver3* observer = bundle->first_module()->observer(0);
    ASSERT_NE(observer, nullptr);
    EXPECT_EQ(observer->event1(), 1);
    EXPECT_EQ(observer->event3(0x51, 0x52), 1);
}
void UiEndObserver() {
    msgeng_observer3_delete(g_observer3);
    g_observer3 = nullptr;
}

// Request D for a message: it gets a new transaction id of 10 letters and
// digits and goes to the storage side's second module; the module's answer
// (its second operation) reaches the target once.
MmsMessage* g_request_message;
std::string g_request_id;
void UiRequestD() {
    g_request_message = mms_msg_new();
    ASSERT_NE(g_request_message, nullptr);
    const std::string before = g_request_message->TransactionId();
    EXPECT_EQ(msgeng_events_request_d(msgeng_events_get(), g_request_message, g_target->as_target(), kSent1,
                                      kSent2, kSent3, kSent4),
              0);
    ASSERT_NE(g_request_message->TransactionId(), nullptr);
    g_request_id = g_request_message->TransactionId();
    EXPECT_NE(g_request_id, before);
    EXPECT_EQ(g_request_id.size(), 10u);
    for (char c : g_request_id) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << g_request_id;
}
void StorageAnswerD() {
    MmsSecondModule* module = engine_globals().storage_context->view_bundle()->second_module();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->requests(), 1u);
    EXPECT_EQ(module->request_value(), ooc_ptr(g_request_message));
    ASSERT_NE(module->request_observer(), nullptr);
    EXPECT_EQ(module->request_observer()->event2(), 1);
}
void UiEndRequest() {
    mms_msg_delete(g_request_message);
    g_request_message = nullptr;
}

// The settings of object B: settings 1 and 2 allowed at their limit and
// refused one step beyond, the value kept when refused; the two flags take
// any byte (their range list is the default one).
void UiSettings() {
    MmsSettingsRecord* b = msgeng_sett_b_get();
    ASSERT_NE(b, nullptr);
    const struct {
        ByteSetting* setting;
        int highest;
    } limits[] = {{msgeng_sett_b_item1_get(b), 2},
                  {msgeng_sett_b_item2_get(b), 1},
                  {msgeng_sett_b_item3_get(b), 255},
                  {msgeng_sett_b_item4_get(b), 255}};
    int item = 1;
    for (const auto& l : limits) {
        SCOPED_TRACE(item++);
        ASSERT_NE(l.setting, nullptr);
        const auto highest = static_cast<std::uint8_t>(l.highest);
        if (l.highest < 255) {
            const std::uint8_t before = msgeng_sett_item_value(l.setting);
            const auto beyond = static_cast<std::uint8_t>(l.highest + 1);
            EXPECT_EQ(msgeng_sett_item_allowed(l.setting, beyond), 0);
            EXPECT_EQ(msgeng_sett_item_set(l.setting, beyond), 0);
            EXPECT_EQ(msgeng_sett_item_value(l.setting), before);
            EXPECT_FALSE(l.setting->changed());
        }
        EXPECT_EQ(msgeng_sett_item_allowed(l.setting, highest), 1);
        EXPECT_EQ(msgeng_sett_item_set(l.setting, highest), 1);
        EXPECT_EQ(msgeng_sett_item_value(l.setting), highest);
        EXPECT_TRUE(l.setting->changed());
        EXPECT_EQ(msgeng_sett_item_allowed(l.setting, 0), 1);
    }
    EXPECT_EQ(msgeng_sett_b_item5_get(b), nullptr);
    EXPECT_EQ(msgeng_sett_b_item6_get(b), nullptr);
    // Loaded again: the unsaved changes go, the stored record's defaults
    // come back.
    EXPECT_EQ(msgeng_sett_b_load(b), 1);
    EXPECT_EQ(msgeng_sett_item_value(msgeng_sett_b_item1_get(b)), MmsSettingsRecord::kDefaults[0]);
    EXPECT_EQ(msgeng_sett_item_value(msgeng_sett_b_item2_get(b)), MmsSettingsRecord::kDefaults[1]);

    // Setting 2 saved as 0, then changed without saving: a load gives 0.
    ByteSetting* setting2 = msgeng_sett_b_item2_get(b);
    EXPECT_EQ(msgeng_sett_item_set(setting2, 0), 1);
    EXPECT_EQ(msgeng_sett_b_save(b), 1);
    EXPECT_EQ(msgeng_sett_item_set(setting2, 1), 1);
    EXPECT_EQ(msgeng_sett_b_load(b), 1);
    EXPECT_EQ(msgeng_sett_item_value(setting2), 0);
    // A record read from the store on its own says the same.
    MmsSettingsRecord fresh(static_cast<SettingsStore*>(static_cast<MmsSettingsStore*>(UiContext()->settings_store())));
    EXPECT_EQ(fresh.load(0), 1);
    EXPECT_EQ(fresh.setting2()->value(), 0);

    // Object A: values 0 to 3.
    SharedMessageSetting* a = msgeng_sett_a_get();
    ASSERT_NE(a, nullptr);
    ByteSetting* shared = msgeng_sett_a_item_get(a);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(msgeng_sett_item_allowed(shared, 3), 1);
    EXPECT_EQ(msgeng_sett_item_allowed(shared, 4), 0);
    EXPECT_EQ(msgeng_sett_item_set(shared, 3), 1);
    EXPECT_EQ(msgeng_sett_a_save(a), 1);
    EXPECT_EQ(msgeng_sett_item_set(shared, 1), 1);
    EXPECT_EQ(msgeng_sett_a_load(a), 1);
    EXPECT_EQ(msgeng_sett_item_value(shared), 3);
}

// ---- The driver ----

void Driver() {
    const std::uint64_t heap_before = StartStoreServices(ENGINE_NORMAL_TARGET_STATE, PhoneClock);
    EXPECT_EQ(msgeng_storage_get(), nullptr);
    EXPECT_EQ(msgeng_sett_b_get(), nullptr);
    // The target outlives the driver: the UI task may still send to it when
    // a failed check ends the driver early.
    static EventTarget target;
    target.clear();
    target.tell = kDriverTask;
    target.word = kEventHeard;
    g_target = &target;

    const Groups groups = StartGroups();
    ASSERT_NE(groups.messaging, nullptr);
    ASSERT_NE(groups.ui, nullptr);
    RunIn(kUiRoutines, UiPublished);

    // Stored into the drafts: one event, the new reference and the message
    // handed back, in the UI task.
    RunIn(kUiRoutines, UiStore);
    WaitFor(kEventHeard);
    ASSERT_EQ(target.events().size(), 1u);
    EXPECT_EQ(Last().id, kStored);
    EXPECT_NE(Last().a1, 0u);
    EXPECT_NE(Last().a2, 0u);
    EXPECT_EQ(LastTask(), kUiTask);
    EXPECT_EQ(Files::Children(FS_DRAFTS), 1u);
    RunIn(kUiRoutines, UiTakeStored);

    // Listed by a view of the drafts, then read through the listed
    // reference.
    RunIn(kUiRoutines, UiRefresh);
    WaitFor(kEventHeard);
    EXPECT_EQ(Last(), (Event{kFilled, 0, 0, 0}));
    EXPECT_EQ(LastTask(), kUiTask);
    RunIn(kUiRoutines, UiList);
    WaitFor(kEventHeard);
    EXPECT_EQ(Last().id, kLoaded);
    EXPECT_EQ(LastTask(), kUiTask);
    RunIn(kUiRoutines, UiCheckLoaded);

    // Deleted through the stored reference.
    RunIn(kUiRoutines, UiDelete);
    WaitFor(kEventHeard);
    EXPECT_EQ(Last(), (Event{kDeleted, 0, 0, 0}));
    EXPECT_EQ(Files::Children(FS_DRAFTS), 0u);
    RunIn(kUiRoutines, UiEndStore);

    // Three new received messages (type 4) and two of type 5 in the inbox:
    // the counter's target hears 3.
    const std::uint32_t types[] = {MESSAGE_TYPE_INBOX, 5, MESSAGE_TYPE_INBOX, 5, MESSAGE_TYPE_INBOX};
    for (std::uint32_t i = 0; i < 5; ++i) {
        ucs2_char* name = MessageNameCodec::Name(0x200 + i, g_now - i, types[i], 2, nullptr, nullptr);
        ASSERT_NE(name, nullptr);
        Files::PutFile(FS_INBOX, store_test::U(name), {0x8C, 0x84});
        engine_free(name);
    }
    RunIn(kUiRoutines, UiCount);
    WaitFor(kEventHeard);
    EXPECT_EQ(Last(), (Event{kCounted, 3, 0, 0}));
    EXPECT_EQ(LastTask(), kUiTask);
    RunIn(kUiRoutines, UiEndCount);

    // Two events of the storage side reach the indication adapter, in
    // order, in the UI task.
    RunIn(kUiRoutines, UiSubscribe);
    RunIn(kMessagingRoutines, StorageRaise);
    WaitFor(kEventHeard);
    WaitFor(kEventHeard);
    const std::vector<Event> all = target.events();
    ASSERT_EQ(all.size(), 7u);
    EXPECT_EQ(all[5], (Event{kHeard1, 0, 0, 0}));
    EXPECT_EQ(all[6], (Event{kHeard3, 0x51, 0x52, 0}));
    EXPECT_EQ(target.tasks()[5], kUiTask);
    EXPECT_EQ(target.tasks()[6], kUiTask);
    RunIn(kUiRoutines, UiEndObserver);

    RunIn(kUiRoutines, UiRequestD);
    RunIn(kMessagingRoutines, StorageAnswerD);
    WaitFor(kEventHeard);
    EXPECT_EQ(Last(), (Event{kSent2, 0, 0, 0}));
    EXPECT_EQ(LastTask(), kUiTask);
    RunIn(kUiRoutines, UiEndRequest);

    RunIn(kUiRoutines, UiSettings);
    // Every completion was heard once.
    EXPECT_EQ(target.events().size(), 8u);
    EXPECT_EQ(engine_in_flight::count(), 0u);

    // Power-off: nothing stays published, nothing is left on the heap.
    ASSERT_EQ(CM_Group_Deactivate(groups.ui), 0);
    EXPECT_EQ(msgeng_storage_get(), nullptr);
    EXPECT_EQ(msgeng_events_get(), nullptr);
    EXPECT_EQ(msgeng_sett_a_get(), nullptr);
    EXPECT_EQ(msgeng_sett_b_get(), nullptr);
    ASSERT_EQ(CM_Group_Deactivate(groups.messaging), 0);
    ASSERT_EQ(CM_Group_Delete(groups.ui), 0);
    ASSERT_EQ(CM_Group_Delete(groups.messaging), 0);
    EXPECT_EQ(engine_heap_figures_get().live_blocks, heap_before) << "engine objects left behind";
    g_target = nullptr;
    StopStoreServices();
    kt::finish();
    for (;;) os_msg_receive();
}

}  // namespace

TEST(MessageEngineUiPhone, CompletionsOfTheFunctionInterfaceArriveAsEventsInTheUiTask) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    // The test answers request D itself.
    engine_new_message_sends_set(false);
    EXPECT_EQ(RunPhone(Driver), 0);
    engine_new_message_sends_set(true);
}

}  // namespace msg_ui_phone_test
