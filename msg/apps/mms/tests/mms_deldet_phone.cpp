#include "mms_deldet_phone.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "pb_test_responder.h"
#include "SettingsItems.h"
#include "SimConfig.h"
#include "boot_test_support.h"
#include "StandinServer.h"
#include "cldr_server_object.h"
#include "cldr_test_peers.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "engine_dialog_phone.h"
#include "engine_heap.h"
#include "engine_phone_support.h"
#include "engine_runner.h"
#include "engine_tasks.h"
#include "kmf_msg.h"
#include "message_attributes.h"
#include "message_name_codec.h"
#include "msg_engine_interface.h"
#include "note_app.h"
#include "pmm.h"
#include "text.h"
#include "time_lib.h"
#include "time_server.h"
#include "time_text.h"
#include "ui_services.h"

namespace deldet {

namespace {

using engine_phone::kMessagingTask;
using engine_phone::kUiTask;

// The calendar server's object as the UI task's start table has it; its
// date-and-time reads go to a fake time server under an object of its own
// (the time server's place holds the settings stand-in below), and a client
// sends the requests that set the date format.
constexpr std::uint16_t kCalendarObject = 0x44, kCalendarTimeObject = 0x7E, kCalendarClientObject = 0x7D;
// High byte of the key TimeHandle accepts: 0x19 << 8 | 0x1F gives 0x191F.
constexpr std::uint8_t kTimeResource = 0x19;

// ---- The time server's stand-in: the settings request 0x1F ----
StandinServer g_time;
// Atomic because tests change these directly, without InUi, while TimeHandle reads them as it
// serves requests.
std::atomic<bool> g_time_ok{true};
std::atomic<std::uint16_t> g_clock_format{2};
std::atomic<unsigned> g_time_requests{0};

// Another key or a payload under two bytes gets no answer and isn't counted. A request is counted
// before its answer is allocated, so TimeRequests tells how many were asked, not how many were
// answered.
std::uint16_t TimeHandle(StandinServer* self, void* sender, std::uint8_t* payload, std::uint16_t key) {
    if (key != (kTimeResource << 8 | 0x1F) || kmf_payload_available(payload) < 2) return 0;
    ++g_time_requests;
    // Read once, so that the length allocated, the status and the entry count agree even if
    // TimeAnswerSet runs meanwhile: 20 bytes with two entries, or 4 bytes with none.
    const bool ok = g_time_ok;
    // Two entries: one of another kind first, then the clock format's.
    std::uint8_t* a = CM_KMFMes_Alloc(ok ? 4 + 16 : 4);
    if (!a) return 0;
    std::memset(a, 0, ok ? 20 : 4);
    // Byte 0 repeats the request's first byte, which lets the asker pair the answer with its
    // request.
    a[0] = payload[0], a[1] = 0x20, a[2] = ok ? 1 : 0, a[3] = ok ? 2 : 0;
    if (ok) {
        std::uint8_t* e = a + 4;
        // Kind 2 with the value 9: a reader that takes the first entry without checking its kind
        // ends up with 9 instead of the clock format.
        e[2] = 2, e[6] = 0, e[7] = 9;
        e += 8;
        // Kind 1, the value high byte first: a clock format of 2 is stored as 00 02.
        e[0] = 5, e[2] = 1, e[6] = static_cast<std::uint8_t>(g_clock_format >> 8),
        e[7] = static_cast<std::uint8_t>(g_clock_format);
    }
    standin_server_answer(self, sender, a);
    return 0;
}

// ---- The calendar server's replies ----
//
// The fake time server's ports, but every date-format answer 0x26 the server
// sends (the details dialog asks with the low-range 0x25) is recorded on its
// way.
std::mutex g_answers_lock;
std::vector<std::vector<std::uint8_t>> g_date_answers;

// The bytes are copied before the reply is passed on, so the record doesn't depend on what the
// fake port does with the buffer. A null or one-byte reply is forwarded unrecorded.
void CountingReply(CalendarServer* server, CldrRequestEntry* entry, std::uint8_t* reply) {
    if (reply && CM_KMFMes_GetLength(reply) >= 2 && reply[1] == 0x26) {
        std::lock_guard<std::mutex> lock(g_answers_lock);
        g_date_answers.emplace_back(reply, reply + CM_KMFMes_GetLength(reply));
    }
    cldr_fake_time::Ports()->reply(server, entry, reply);
}
void PassTime(CalendarServer* server, std::uint8_t* request) { cldr_fake_time::Ports()->time(server, request); }
void PassIndication(CalendarServer* server, std::uint8_t* ind) { cldr_fake_time::Ports()->indication(server, ind); }
void PassOwn(CalendarServer* server, std::uint8_t* request) { cldr_fake_time::Ports()->own(server, request); }
const CldrServerPorts kCalendarPorts = {CountingReply, PassTime, PassIndication, PassOwn};

// The time settings record as the phone's clock settings leave it: the
// 24-hour clock, day-month-year with ".".
void TimeSettingsWrite() {
    const std::uint8_t setting[3] = {TIME_CLOCK_24, DATE_ORDER_DMY, DATE_SEP_DOT};
    EXPECT_EQ(time_format_setting_write(setting), 0);
}

// Scenario takes no argument, so the test's function reaches it through this pointer; one run at a
// time.
void (*g_scenario)() = nullptr;

// The scenario, then the calendar server finalised before the phone stops.
void Scenario() {
    // A fatal assertion in the test function only returns from that function, so the clean-up
    // below still runs.
    if (g_scenario) g_scenario();
    dialog_test::InUi([] { cldr_test::ServerStop(); });
    settings_items_clear_for_test();
}

// Indexed directly by the folder numbers 2 to 5 that References takes; slots 0 and 1 pad the
// array.
MessagesView* g_views[6] = {};
Folder* g_folders[6] = {};
std::atomic<int> g_filled{0};

}  // namespace

void RunWithEngine(void (*scenario)()) {
    engine_dialog_phone::Options options;
    options.ui_objects = {kCalendarObject, TIME_SERVER_OBJECT, kCalendarTimeObject, kCalendarClientObject};
    g_scenario = scenario;
    engine_dialog_phone::Run(Scenario, options);
    g_scenario = nullptr;
}

// The globals outlive a scenario, so each start resets them. The settings record is written before
// the calendar server starts, so that it is there from the server's first read. A failed ASSERT
// inside the lambda leaves only the lambda; the wait after it still runs and reports too.
void ServersUp() {
    g_time_ok = true;
    g_clock_format = 2;
    g_time_requests = 0;
    {
        std::lock_guard<std::mutex> lock(g_answers_lock);
        g_date_answers.clear();
    }
    settings_items_clear_for_test();
    TimeSettingsWrite();
    cldr_client::Reset();
    dialog_test::InUi([] {
        ASSERT_NE(pb_test_responder_create(PHONEBOOK_SERVER_OBJECT), nullptr);
        // The same static object serves each run, so what an earlier run left in it is wiped
        // before it is created again.
        std::memset(&g_time, 0, sizeof g_time);
        standin_server_create(&g_time, TIME_SERVER_OBJECT, kTimeResource, TimeHandle);
        CM_ComMgr_SetReady(&g_time);
        // The real calendar server (its store on the run's permanent
        // memory), started as the start table does.
        cldr_fake_time::Reset();
        cldr_fake_time::Create(kCalendarTimeObject);
        // Set before the server starts, so that its first time read already goes to the fake time
        // server and no early reply misses the recording.
        srvcldr_ports_set(&kCalendarPorts);
        ASSERT_NE(cldr_test::ServerStart(kCalendarObject), nullptr);
        cldr_client::Create(kCalendarClientObject);
    });
    // Its start waits for the time: the first date-and-time read answered.
    EXPECT_TRUE(dialog_test::SettleUntil([] { return cldr_fake_time::Reads() >= 1; }));
}

std::uint8_t DateFormatSet(std::uint8_t format) {
    static std::uint8_t tid = 0;
    // A new number for each call keeps an earlier answer 0x24 from being taken for this one. It
    // starts at 1 and wraps from 255 to 0, so a number comes back only after 256 calls.
    tid = static_cast<std::uint8_t>(tid + 1);
    const std::uint8_t t = tid;
    dialog_test::InUi([&] { cldr_client::Send({t, 0x23, format, 0}); });
    // Empty means not answered yet. The size check also makes reading byte 2 below valid.
    const auto answer = [t] {
        for (const cldr_client::Bytes& b : cldr_client::Id(0x24))
            if (b.size() >= 4 && b[0] == t) return b;
        return cldr_client::Bytes{};
    };
    if (!dialog_test::SettleUntil([&] { return !answer().empty(); })) {
        ADD_FAILURE() << "no answer 0x24 to the date format " << int(format);
        // Differs from the statuses 0 and 1, so a missing answer can't pass for either.
        return 0xFF;
    }
    return answer()[2];
}

void TimeSettingsForget() { settings_items_clear_for_test(); }
void TimeSettingsRestore() { TimeSettingsWrite(); }

// Returns a copy made under the lock, so a test can walk it while the server goes on answering.
std::vector<std::vector<std::uint8_t>> DateFormatAnswers() {
    std::lock_guard<std::mutex> lock(g_answers_lock);
    return g_date_answers;
}

void TimeAnswerSet(bool ok, std::uint16_t clock_format) {
    g_time_ok = ok;
    g_clock_format = clock_format;
}

unsigned TimeRequests() { return g_time_requests; }

namespace {
std::uint32_t TypeOf(fs_id folder) {
    return folder == FS_INBOX    ? MESSAGE_TYPE_INBOX
           : folder == FS_OUTBOX ? MESSAGE_TYPE_OUTBOX
           : folder == FS_SENT   ? MESSAGE_TYPE_SENT
                                 : MESSAGE_TYPE_DRAFTS;
}
}  // namespace

// Number, time, type and state are carried by the file name alone; the content is 64 filler bytes,
// not a real message.
void PutMessageAt(fs_id folder, std::uint32_t number, std::uint32_t time, std::uint32_t state) {
    std::vector<std::uint8_t> data(64, 0x8C);
    ucs2_char* name = MessageNameCodec::Name(number, time, TypeOf(folder), state, nullptr, nullptr);
    fs_entry e{};
    for (std::size_t k = 0; name && name[k] && k < FS_NAME_UNITS; ++k) e.name[k] = name[k];
    e.type = 1;
    fs_id id = FS_NO_FILE;
    ASSERT_EQ(fs_file_create(&id, folder, &e, static_cast<std::uint32_t>(data.size()), data.data()), FS_OK);
    engine_free(name);
}

std::uint32_t Seconds(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hours,
                      std::uint8_t minutes, std::uint8_t seconds) {
    time_of_day t{hours, minutes, seconds};
    time_date d{year, month, day};
    std::uint32_t secs = 0;
    time_date_time_to_secs(&t, &d, &secs);
    return secs;
}

// Each file is one number and one second after the last: with the default first number, the third
// file has number 0x102 and time 0x5A3C1102. Calls for the same folder and state need ranges that
// don't overlap, or names repeat.
void PutMessages(fs_id folder, std::uint32_t count, std::uint32_t state, std::uint32_t first_number) {
    const std::uint32_t type = folder == FS_INBOX    ? MESSAGE_TYPE_INBOX
                               : folder == FS_OUTBOX ? MESSAGE_TYPE_OUTBOX
                               : folder == FS_SENT   ? MESSAGE_TYPE_SENT
                                                     : MESSAGE_TYPE_DRAFTS;
    std::vector<std::uint8_t> data(64, 0x8C);
    for (std::uint32_t i = 0; i < count; ++i) {
        ucs2_char* name =
            MessageNameCodec::Name(first_number + i, 0x5A3C1000 + first_number + i, type, state, nullptr, nullptr);
        fs_entry e{};
        for (std::size_t k = 0; name && name[k] && k < FS_NAME_UNITS; ++k) e.name[k] = name[k];
        e.type = 1;
        fs_id id = FS_NO_FILE;
        ASSERT_EQ(fs_file_create(&id, folder, &e, static_cast<std::uint32_t>(data.size()), data.data()), FS_OK);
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

// A view goes before the folder it was created from. Cleared slots make a second call harmless.
void ViewsDrop() {
    dialog_test::InUi([] {
        for (int i = 0; i < 6; ++i) {
            if (g_views[i]) msgeng_view_delete(g_views[i]);
            if (g_folders[i]) msgeng_folder_release(g_folders[i]);
            g_views[i] = nullptr;
            g_folders[i] = nullptr;
        }
    });
}

// Drops the views of all folders, not just this one, so references from any earlier call must no
// longer be used. It also clears the collected results, so read those first.
std::vector<MessageReference*> References(int folder) {
    constexpr std::uint16_t kFilled = 0x3190, kFailed = 0x3191;
    ViewsDrop();
    // A fill event left from an earlier call would end the wait below before this view is filled.
    dialog_test::ClearResults();
    dialog_test::InUi([folder] {
        MessageStorage* s = msgeng_storage_get();
        Folder* f = folder == 2 ? msgeng_inbox_folder(s)
                    : folder == 3 ? msgeng_outbox_folder(s)
                    : folder == 4 ? msgeng_sent_folder(s)
                                  : msgeng_drafts_folder(s);
        // Kept in the slots so that ViewsDrop can release them later; the returned pointers come
        // from this view.
        g_folders[folder] = f;
        g_views[folder] = msgeng_folder_view_create(f);
        msgeng_view_refresh(g_views[folder], dialog_test::Caller(), kFilled, kFailed);
    });
    EXPECT_TRUE(dialog_test::SettleUntil([] { return !Of(kFilled).empty() || !Of(kFailed).empty(); }));
    std::vector<MessageReference*> out;
    dialog_test::InUi([&] {
        const std::uint32_t n = msgeng_view_count(g_views[folder]);
        for (std::uint32_t i = 0; i < n; ++i) out.push_back(msgeng_view_at(g_views[folder], i));
    });
    dialog_test::ClearResults();
    return out;
}

const ucs2_char* W(const char16_t* s) { return reinterpret_cast<const ucs2_char*>(s); }

// Null gives an empty string, as does a text whose first unit is zero.
std::u16string U(const ucs2_char* p) {
    std::u16string s;
    while (p && *p) s += static_cast<char16_t>(*p++);
    return s;
}

std::u16string Text(std::uint16_t id) {
    std::u16string s;
    // Copied within the UI task; the capture by reference works because InUi returns only after
    // the function has run.
    dialog_test::InUi([&] { s = U(text_get(TEXT_ID(id), text_current_language)); });
    return s;
}

std::vector<dialog_test::Result> Of(std::uint16_t event) {
    std::vector<dialog_test::Result> out;
    for (const dialog_test::Result& r : dialog_test::Results())
        if (r.event == event) out.push_back(r);
    return out;
}

// The expiry is sent as a message, so the test needn't wait out the timer's real duration.
void FireTimer(void* app, std::uint32_t timer) {
    dialog_test::InUi([=] { ooc_send(app, CM_TIMER_EXPIRY, timer, 1, 0); });
}

}  // namespace deldet
