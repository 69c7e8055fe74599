// The messages application on a running UI task (the common dialogs'
// harness). Recorders stand in the places of the SMS server (resource 0x02)
// and the menu server (0x18) and keep what the application sends them; the
// test gives their answers and the SMS server's indications as those
// servers send them. The tests' phonebook (resource 3) answers the name
// requests of delivery reports. The folder and message list, the reader
// and copy to calendar are the real ones, met by keys on their panels; the
// memory recorder answers their requests itself from the test's folder
// contents (the application's own requests are answered by the tests).
// Copy to calendar writes to the real calendar server (on a permanent
// memory of the test's folder and a fake time server), whose notes a test
// client reads back. The notes' ends are given as the note service reports
// them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "pb_test_responder.h"
#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "multipart_deleg.h"
#include "cldr_copyto.h"
#include "cldr_msg.h"
#include "cldr_server_object.h"
#include "cldr_test_peers.h"
#include "gen_app.h"
#include "sms_fcd.h"
#include "sms_fcd_app.h"
#include "smsread.h"
#include "smsread_app.h"
#include "smssn.h"
#include "sms_store_records.h"
#include "sms_alphabet.h"
#include "sms_chat.h"
#include "sms_mt_peers.h"
#include "sms_sender.h"
#include "sms_store_handler.h"
#include "udd.h"
#include "sms_settings.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "editor_app.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "os_mem.h"
#include "opt_app.h"
#include "panel_app.h"
#include "query_deleg_driver.h"
#include "sm_runtime.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "rtc_deleg_test_clock.h"
#include "service_recorder.h"
#include "sim_msg.h"
#include "sms_mem_msg.h"
#include "sms_memory_server.h"
#include "sms_sim_memory.h"
#include "sms_subblock.h"
#include "panel_server.h"
#include "ui_services.h"
#include "sms_editor.h"
#include "sms_email.h"
#include "sms_email_writer.h"
#include "sms_msg.h"
#include "sms_requests.h"
#include "sms_mt.h"
#include "sms_mt_tpdu.h"
#include "sms_test_util.h"
#include "sms_ui_params.h"
#include "text.h"
#include "ui_scenario.h"

namespace sms_mt_test {
namespace {

using dialog_test::InUi;
using dialog_test::SettleUntil;
using smsmt_test::Bytes;

constexpr std::uint16_t kSmsServerObject = 0x50, kMenuObject = 0x3F, kMemoryObject = SMS_MEMORY_SERVER_OBJECT;
// A client of the real SMS memory server (where the tests store messages).
constexpr std::uint16_t kClientObject = 0x3E;
// The real calendar server for copy to calendar, on a fake time server;
// the client that reads its notes back.
constexpr std::uint16_t kCalendarObject = 0x44, kCalendarTimeObject = 0x7E, kCalendarClientObject = 0x7D;
// The phone's time server, which the date and time delegate reads: scripted.
constexpr std::uint16_t kPhoneTimeObject = 0x1D;

// ---- The recorders ----

struct Seen {
    std::uint16_t object;
    Bytes payload;
    std::u16string text;  // 0x18 message 0x03: the value text referred to
};
std::mutex g_lock;
std::vector<Seen> g_seen;

std::u16string TextAt(const std::uint8_t* p) {
    OocWord w = 0;
    std::memcpy(&w, p, sizeof w);
    return w ? smst::S(text_get(ooc_as<const ucs2_char>(w), text_current_language)) : std::u16string();
}

struct Recorder {
    ConnLayer cl;
    std::uint16_t object;
};
void* g_app = nullptr;

// ---- What the memory recorder answers the list and the reader ----

// The list's folder: its messages' places (received messages from
// +4477009001nn, nn the place), the memory the header replies name, the
// user folders of its folder read; the message the reader reads. Set
// before the list or reader asks; read in the UI task.
std::vector<std::uint16_t> g_lines;
std::uint8_t g_lines_memory = SMS_MEMORY_SIM;
Bytes g_user_folders;
Bytes g_reader_message;
unsigned g_reader_reads = 0;

Bytes LineHeader(std::uint16_t location) {
    Bytes b(4 + SMS_HEADER_LENGTH, 0);
    b[1] = 0x0F;
    b[3] = 1;
    b[5] = SMS_HEADER_LENGTH;
    b[6] = g_lines_memory;
    b[7] = SMS_TYPE_DELIVER;
    b[8] = static_cast<std::uint8_t>(location >> 8);  // high byte first, as the server writes it
    b[9] = static_cast<std::uint8_t>(location);
    b[11] = 1;  // received, read
    const std::string digits = "+4477009001" + std::to_string(10 + location % 90);
    std::u16string n(digits.begin(), digits.end());
    n.push_back(0);
    sms_address_pack(&b[4 + 22], reinterpret_cast<const ucs2_char*>(n.c_str()), SMS_ADDRESS_TP);
    return b;
}

void DeliverTo(void* to, const Bytes& payload) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    std::memcpy(m, payload.data(), payload.size());
    ooc_send(to, CL_MESSAGE_IN, 0, ooc_ptr(m), static_cast<OocWord>(SMS_MEMORY_RESOURCE << 8 | payload[1]));
}

void AnswerDialog(void* dialog, const Bytes& q) {
    const bool reader = ooc_class_of(dialog) == &smsreadApplication_Class;
    const auto location = static_cast<std::uint16_t>(q.size() >= 6 ? q[4] << 8 | q[5] : 0);
    switch (q[1]) {
    case 0x20: {
        Bytes r = {0, 0x21, 0, 0, static_cast<std::uint8_t>(g_lines.size()), static_cast<std::uint8_t>(g_lines.size() >> 8)};
        for (std::uint16_t l : g_lines) r.insert(r.end(), {static_cast<std::uint8_t>(l >> 8), static_cast<std::uint8_t>(l)});
        return DeliverTo(dialog, r);
    }
    case 0x12:
        return DeliverTo(dialog, !g_user_folders.empty() ? g_user_folders
                                                         : smsmt_test::FoldersAnswer({{2, u"Inbox"}, {3, u"Outbox"},
                                                                                       {4, u"Archive"}, {5, u"Templates"}}));
    case 0x0E:
        // The reader's stored name: none.
        return DeliverTo(dialog, reader ? Bytes{0, 0x0F, 2, 0} : LineHeader(location));
    case 0x22: {
        if (!reader) return;
        ++g_reader_reads;
        Bytes r = {0, 0x23, 0, 1, q[2], 255, q[4], q[5], 0, 0, 0, 1};
        r.insert(r.end(), g_reader_message.begin(), g_reader_message.end());
        return DeliverTo(dialog, r);
    }
    default: return;
    }
}

OocWord RecorderIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const std::size_t n = kmf_payload_available(p);
    Seen s{static_cast<Recorder*>(o)->object, Bytes(p, p + n), {}};
    if (s.object == kMenuObject && n >= 8 + sizeof(OocWord) && p[1] == 0x03) s.text = TextAt(p + 8);
    CM_KMFMes_Free(p);
    // The list's and the reader's requests are answered here.
    void* sender = ooc_as<void>(a1);
    if (s.object == kMemoryObject && sender && sender != g_app && s.payload.size() >= 4 &&
        (ooc_class_of(sender) == &smsreadApplication_Class || ooc_class_of(sender) == &sms_fcdApplication_Class)) {
        AnswerDialog(sender, s.payload);
        s.object = 0;  // not the application's
    }
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_seen.push_back(s);
    }
    return 0;
}
const OocEvent kRecorderEvents[] = {{CL_MESSAGE_IN, RecorderIn}, {0, nullptr}};
const OocClass kRecorderClass = {&kRecorderClass, &ConnLayer_Class, kRecorderEvents, 1, sizeof(Recorder),
                                 "MtTestRecorder"};
Recorder g_sms_server, g_menu, g_memory, g_client;

std::vector<Seen> SeenBy(std::uint16_t object) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Seen> out;
    for (const Seen& s : g_seen)
        if (s.object == object) out.push_back(s);
    return out;
}
void ClearSeen() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_seen.clear();
}

// ---- The phone ----

void Register(Recorder& r, std::uint16_t object) {
    r.cl = ConnLayer{&kRecorderClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    r.object = object;
    ASSERT_NE(CM_ComMgr_Register(&r, object, 0), 0);
    CM_ComMgr_SetReady(&r);
}

// The phone with the recorders, the tests' phonebook and the
// application made and started; `with_memory` gives it a permanent memory
// of its own (the message settings can then be written); `real_memory`
// puts the real SMS memory server (on that memory) in the recorder's
// place, whose answers the new-message notifier reads.
void Up(bool with_memory, bool real_memory = false) {
    ClearSeen();
    service_recorder::reset();
    confq_test::Mark();
    sms_mt_peers::reset();
    g_lines = {3, 5, 9};
    g_lines_memory = SMS_MEMORY_SIM;
    g_user_folders.clear();
    g_reader_message = smsmt_test::DeliverSubblock({});
    g_reader_reads = 0;
    InUi([&] {
        if (with_memory) {
            pmm_test_folder_anew();
            pmm_init();
        }
        smsmt_test::UseGsmTable();
        Register(g_sms_server, kSmsServerObject);
        Register(g_menu, kMenuObject);
        if (real_memory) {
            SMSMemoryServer_create(SMS_MEMORY_SERVER_OBJECT);
            Register(g_client, kClientObject);
        } else {
            Register(g_memory, kMemoryObject);
        }
        srvtone_tunecontrol_create(SRVTONE_OBJECT);
        ASSERT_NE(srvtone_tunecontrol_instance(), nullptr);
        ASSERT_NE(pb_test_responder_create(PHONEBOOK_SERVER_OBJECT), nullptr);
        sms_email_gateway_state_set(0);
        smsmt_forget_for_test(false);
        sms_mtApplication_start_entry(SMSMT_OBJECT);
        g_app = smsmt_instance();
        ASSERT_NE(g_app, nullptr);
        ooc_send0(g_app, CL_START);
    });
}

void Down() {
    // The notifier lives as long as its owner's phone.
    InUi([] {
        if (smssn_instance()) ooc_send0(smssn_instance(), GEN_APP_TERMINATE);
    });
    EXPECT_TRUE(SettleUntil([] {
        bool gone = false;
        InUi([&] { gone = smssn_instance() == nullptr; });
        return gone;
    }, 40)) << "the notifier is freed";
    InUi([] {
        srvtone_tunecontrol_delete();
        pb_test_responder_delete();
        if (pmm_started()) pmm_stop();
    });
}

void Inject(std::uint8_t resource, const Bytes& payload) {
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
        ASSERT_NE(m, nullptr);
        std::memcpy(m, payload.data(), payload.size());
        ooc_send(g_app, CL_MESSAGE_IN, 0, ooc_ptr(m), static_cast<OocWord>(resource << 8 | payload[1]));
    });
}

std::uint8_t Wait() {
    std::uint8_t w = 0;
    InUi([&] { w = smsmt_wait(); });
    return w;
}
std::uint16_t Flags() {
    std::uint16_t f = 0;
    InUi([&] { f = smsmt_flags(); });
    return f;
}
std::uint16_t LastNote() {
    std::uint16_t n = 0;
    InUi([&] { n = smsmt_last_note(); });
    return n;
}
std::u16string TextOf(std::uint16_t id) {
    std::u16string s;
    InUi([&] { s = smst::S(text_get(TEXT_ID(id), text_current_language)); });
    return s;
}
std::u16string ReportLine(int line) {
    std::u16string s;
    InUi([&] { s = smst::S(smsmt_report_line(line)); });
    return s;
}

// ---- The real SMS memory server and the new-message notifier ----

// A request to the memory server from the client; its answer `answer`.
Bytes AskMemory(const Bytes& request, std::uint8_t answer) {
    auto answers = [answer] {
        std::size_t n = 0;
        for (const Seen& s : SeenBy(kClientObject)) n += s.payload.size() > 1 && s.payload[1] == answer;
        return n;
    };
    const std::size_t before = answers();
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
        std::memcpy(m, request.data(), request.size());
        CM_ComMgr_SendToResource(SMS_MEMORY_RESOURCE, &g_client, m);
    });
    EXPECT_TRUE(SettleUntil([&] { return answers() > before; }, 40));
    Bytes last;
    for (const Seen& s : SeenBy(kClientObject))
        if (s.payload.size() > 1 && s.payload[1] == answer) last = s.payload;
    return last;
}

// The SIM card keeps no short messages: the last memory is ready, and the
// notifier's memory status check at the start ends.
void SimMemoryReady() {
    InUi([] { ooc_send(sms_memory_server(), SIM_EV_SMS_75, SIM_SMS_NO_SERVICE, 0, 0); });
    ASSERT_TRUE(SettleUntil([] {
        std::uint8_t st = 0;
        InUi([&] { st = smssn_instance() ? smssn_instance()->g.state : 0; });
        return st == SMSSN_S_IDLE;
    }, 40)) << "the notifier's start";
}

// An unread message stored in the phone memory's inbox; its location.
std::uint16_t StoreUnread() {
    Bytes request;
    InUi([&] {
        SmsMessage* m = sms_msg_new();
        m->kind = SMS_KIND_DELIVER;
        m->status = SMS_STATUS_UNREAD;
        static const ucs2_char kText[] = {'h', 'i', 0};
        m->text = static_cast<ucs2_char*>(sms_buf_alloc(sizeof kText));
        std::memcpy(m->text, kText, sizeof kText);
        std::uint16_t n = 0;
        std::uint8_t* chain = nullptr;
        ASSERT_TRUE(sms_msg_build_subblocks(m, 0, &n, &chain, SMS_BUILD_STORE, 0));
        request.assign(sizeof(SmsMemWriteReq), 0);
        request[1] = SMS_MEM_WRITE_REQ;
        request[2] = SMS_MEMORY_PHONE;
        request[3] = SMS_FOLDER_INBOX;
        request[6] = SMS_STATUS_UNREAD;
        request[7] = 1;
        request.insert(request.end(), chain, chain + n);
        sms_buf_free(chain);
        sms_msg_free(m);
    });
    const Bytes a = AskMemory(request, SMS_MEM_WRITE_RESP);
    EXPECT_GE(a.size(), 6u);
    if (a.size() < 6) return 0;
    EXPECT_EQ(a[2], SMS_MEM_DONE);
    return static_cast<std::uint16_t>(a[4] << 8 | a[5]);
}

std::uint8_t NotifierState() {
    std::uint8_t st = 0;
    InUi([&] { st = smssn_instance() ? smssn_instance()->g.state : 0; });
    return st;
}
bool NotifierSettled() {
    return SettleUntil([] {
        const std::uint8_t st = NotifierState();
        return st == SMSSN_S_IDLE || st == SMSSN_S_ALERTING;
    }, 40);
}

// The soft notification service's shows of `which`, with the text shown
// by the last (read while the notifier holds it).
constexpr std::uint16_t kShowNotification = 0x7320;
struct Shows {
    std::size_t count = 0;
    std::u16string last;
};
Shows ShownOf(const PANEL_DEFINITION* which) {
    Shows out;
    OocWord record = 0;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_SOFT_NOTIFICATIONS))
        if (ps_get16(m.code) == kShowNotification && m.a1 == ooc_ptr(which)) {
            ++out.count;
            record = m.a2;
        }
    InUi([&] {
        const auto* w = ooc_as<const AttrWord>(record);
        if (w) out.last = smst::S(ooc_as<const ucs2_char>(w[2]));
    });
    return out;
}
// An answer of the memory server to the notifier, as the framework hands
// it over.
void NotifierAnswer(const Bytes& answer) {
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(answer.size()));
        std::memcpy(m, answer.data(), answer.size());
        ooc_send(smssn_instance(), CL_MESSAGE_IN, 0, ooc_ptr(m),
                 static_cast<OocWord>(SMS_MEMORY_RESOURCE << 8 | answer[1]));
    });
}
// The alert panel is up (the notifier alerting).
bool Alerting() {
    bool up = false;
    InUi([&] {
        const smssnApplication* q = smssn_instance();
        up = q && q->g.state == SMSSN_S_ALERTING && dialog_test::PanelOf(q) != nullptr;
    });
    return up;
}
// The user's key on a soft notification (`which`) or on the alert panel.
void NotificationKey(std::uint16_t code, const PANEL_DEFINITION* which) {
    InUi([&] { ooc_send(smssn_instance(), PANELAPP_NOTIFIED, code, ooc_ptr(which), 0); });
    dialog_test::Settle();
}

void NoteEnds(OocWord reason = 2, OocWord key = 0) {
    InUi([&] { ooc_send(g_app, PANELAPP_NOTIFIED, 65, reason, key); });
}

void MenuChoose(std::uint16_t item) {
    Inject(0x18, Bytes{0, 0x00, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), 2, 0});
}

// The menu messages 0x0C {setting item: chosen item} and 0x03 {item: text}.
struct MenuValue {
    std::uint16_t item, chosen;
    std::u16string text;
};
std::vector<MenuValue> MenuValues() {
    std::vector<MenuValue> out;
    for (const Seen& s : SeenBy(kMenuObject)) {
        const Bytes& p = s.payload;
        if (p.size() >= 6 && p[1] == 0x0C)
            out.push_back({static_cast<std::uint16_t>(p[4] << 8 | p[5]), static_cast<std::uint16_t>(p[2] << 8 | p[3]), {}});
        if (p.size() >= 4 && p[1] == 0x03) out.push_back({static_cast<std::uint16_t>(p[2] << 8 | p[3]), 0, s.text});
    }
    return out;
}

// A phone whose SMS server, menu server and application numbers reach the
// UI task, where the recorders and the application live.
void OnPhone(void (*scenario)()) {
    dialog_test::PhoneExtras x;
    x.routes = {{kSmsServerObject, ui_scenario::kUi}, {kMenuObject, ui_scenario::kUi},
                {kMemoryObject, ui_scenario::kUi}, {SMSMT_OBJECT, ui_scenario::kUi},
                {SMSSETT_OBJECT, ui_scenario::kUi}, {SRVTONE_OBJECT, ui_scenario::kUi},
                {kClientObject, ui_scenario::kUi}, {kCalendarObject, ui_scenario::kUi},
                {kCalendarTimeObject, ui_scenario::kUi}, {kCalendarClientObject, ui_scenario::kUi},
                {kPhoneTimeObject, ui_scenario::kUi}};
    dialog_test::UsePhoneExtras(x);
    dialog_test::Run(scenario);
}

// ---- Start-up and the settings items ----

// Every text the application names has English wording.
void TextsShown() {
    Up(false);
    for (std::uint16_t id : {SMSMT_TXT_DELIVERED, SMSMT_TXT_NOT_DELIVERED, SMSMT_TXT_READING_SAVED,
                             SMSMT_TXT_SETTING_SAVED, SMSMT_TXT_NOT_DONE, SMSMT_TXT_READING_FIRST,
                             SMSMT_TXT_READING_SECOND, SMSMT_TXT_ON, SMSMT_TXT_OFF, SMSMT_TXT_INBOX,
                             SMSMT_TXT_LIST_FIRST, SMSMT_TXT_LIST_THIRD, SMSMT_TXT_DELETING_ONE, SMSMT_TXT_DELETING}) {
        const std::u16string t = TextOf(id);
        EXPECT_FALSE(t.empty()) << std::hex << id;
        EXPECT_EQ(t.find(u"[text "), std::u16string::npos) << std::hex << id;
    }
    Down();
}
TEST(SmsMt, TextsShown) { OnPhone(TextsShown); }

// The start tells the notifier and shows the three settings (their
// defaults: 7 is 3, 8 is 0, 9 is 1); the factory reset shows the defaults
// again after a change.
void StartAndFactoryReset() {
    Up(true);
    // The notifier made and started: it asks the memory status.
    ASSERT_EQ(NotifierState(), SMSSN_S_STATUS);
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    const std::vector<MenuValue> defaults = {
        {SMSMT_ITEM_READING, SMSMT_ITEM_READING_SECOND, {}}, {SMSMT_ITEM_READING, 0, TextOf(SMSMT_TXT_READING_SECOND)},
        {SMSMT_ITEM_OVERWRITE_8, SMSMT_ITEM_OVERWRITE_8_OFF, {}}, {SMSMT_ITEM_OVERWRITE_8, 0, TextOf(SMSMT_TXT_OFF)},
        {SMSMT_ITEM_OVERWRITE_9, SMSMT_ITEM_OVERWRITE_9_ON, {}}, {SMSMT_ITEM_OVERWRITE_9, 0, TextOf(SMSMT_TXT_ON)},
    };
    auto same = [](const std::vector<MenuValue>& a, const std::vector<MenuValue>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].item != b[i].item || a[i].chosen != b[i].chosen || a[i].text != b[i].text) return false;
        return true;
    };
    EXPECT_TRUE(same(MenuValues(), defaults));
    // Setting 7 to 1 (the e-mail search comes first: no sets).
    MenuChoose(SMSMT_ITEM_READING_FIRST);
    ASSERT_EQ(Wait(), SMSMT_W_PARAMS_COUNT);
    Inject(0x02, Bytes{0, 0x17, 0, 0});
    EXPECT_EQ(LastNote(), SMSMT_TXT_READING_SAVED);
    EXPECT_EQ(Wait(), SMSMT_W_NOTE);
    InUi([] { EXPECT_EQ(smsmt_cached_setting7(), 1); });
    NoteEnds();
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    std::uint8_t stored = 0;
    InUi([&] { ASSERT_TRUE(msg_sett_read(MSG_SETT_READING, &stored, 1)); });
    EXPECT_EQ(stored, 1);
    ClearSeen();
    Inject(0x30, Bytes{0, 0x01});
    EXPECT_TRUE(same(MenuValues(), defaults));
    InUi([] { EXPECT_EQ(smsmt_cached_setting7(), 3); });
    EXPECT_EQ(Wait(), SMSMT_W_IDLE) << "the wait kind is not changed";
    Down();
}
TEST(SmsMt, StartAndFactoryReset) { OnPhone(StartAndFactoryReset); }

// Each value item writes its setting and confirms it (0x042D after 7,
// 0x042F after 8 and 9); the search runs before the first command only.
void ValueItems() {
    Up(true);
    struct Case {
        std::uint16_t item, setting_item;
        std::uint8_t setting, value;
        std::uint16_t text, note;
    } const cases[] = {
        {SMSMT_ITEM_READING_SECOND, SMSMT_ITEM_READING, 7, 2, SMSMT_TXT_READING_SECOND, SMSMT_TXT_READING_SAVED},
        {SMSMT_ITEM_OVERWRITE_8_ON, SMSMT_ITEM_OVERWRITE_8, 8, 1, SMSMT_TXT_ON, SMSMT_TXT_SETTING_SAVED},
        {SMSMT_ITEM_OVERWRITE_9_OFF, SMSMT_ITEM_OVERWRITE_9, 9, 0, SMSMT_TXT_OFF, SMSMT_TXT_SETTING_SAVED},
        {SMSMT_ITEM_OVERWRITE_9_ON, SMSMT_ITEM_OVERWRITE_9, 9, 1, SMSMT_TXT_ON, SMSMT_TXT_SETTING_SAVED},
    };
    bool first = true;
    for (const Case& c : cases) {
        ClearSeen();
        MenuChoose(c.item);
        if (first) {
            ASSERT_EQ(Wait(), SMSMT_W_PARAMS_COUNT);
            Inject(0x02, Bytes{0, 0x17, 0, 1});
            ASSERT_EQ(Wait(), SMSMT_W_PARAMS_SET);
            Inject(0x02, Bytes{0, 0x15, 1, 0});  // a failed read ends the search
            first = false;
        }
        EXPECT_EQ(LastNote(), c.note) << c.item;
        const std::vector<MenuValue> v = MenuValues();
        ASSERT_EQ(v.size(), 1u) << c.item;
        EXPECT_EQ(v[0].item, c.setting_item);
        EXPECT_EQ(v[0].text, TextOf(c.text));
        std::uint8_t stored = 0xEE;
        InUi([&] { ASSERT_TRUE(msg_sett_read(c.setting, &stored, 1)); });
        EXPECT_EQ(stored, c.value) << c.item;
        NoteEnds(1);  // the end key: Idle all the same
        EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    }
    EXPECT_EQ(SeenBy(kSmsServerObject).size(), 0u) << "the search ran once";
    // An item that leads to no command is not taken.
    ClearSeen();
    MenuChoose(0x1234);
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    EXPECT_TRUE(MenuValues().empty());
    Down();
}
TEST(SmsMt, ValueItems) { OnPhone(ValueItems); }

// Without a permanent memory the write fails: the menu shows the stored
// value again and the information note 0x090D comes in place of the
// confirmation.
void FailedWriteKeepsTheValue() {
    Up(false);
    InUi([] { sms_email_gateway_state_set(0); });
    ClearSeen();
    MenuChoose(SMSMT_ITEM_READING_FIRST);
    Inject(0x02, Bytes{0, 0x17, 0, 0});
    EXPECT_EQ(LastNote(), SMSMT_TXT_NOT_DONE);
    InUi([] { EXPECT_EQ(smsmt_cached_setting7(), 3) << "the cached value is kept"; });
    const std::vector<MenuValue> v = MenuValues();
    ASSERT_GE(v.size(), 2u);
    EXPECT_EQ(v[0].item, SMSMT_ITEM_READING);
    EXPECT_EQ(v[0].chosen, SMSMT_ITEM_READING_SECOND);
    EXPECT_EQ(v[1].text, TextOf(SMSMT_TXT_READING_SECOND));
    for (const MenuValue& m : v) EXPECT_NE(m.text, TextOf(SMSMT_TXT_READING_FIRST));
    NoteEnds();
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    Down();
}
TEST(SmsMt, FailedWriteKeepsTheValue) { OnPhone(FailedWriteKeepsTheValue); }

// ---- New messages ----

// Each message the user is to hear of reaches the notifier with its
// location and concatenated flag; with one unread message in the phone
// memory the notifier then shows "New message" and alerts. A message in
// several parts is looked up first (its location here holds none: nothing
// shown).
void NewMessagesToTheNotifier() {
    Up(true, true);
    SimMemoryReady();
    ASSERT_NE(StoreUnread(), 0);
    struct Case {
        const char* what;
        std::uint8_t id;
        smsmt_test::DeliverFields d;
        bool notified;
        std::uint8_t concatenated;
    } const cases[] = {
        {"class 0 (0x10)", 0x04, {"+447700900123", "Hi", 0x10, 0}, false, 0},
        {"class 0 (0x18)", 0x04, {"+447700900123", "Hi", 0x18, 0}, false, 0},
        {"class 0 (0xF4)", 0x04, {"+447700900123", "Hi", 0xF4, 0}, false, 0},
        {"class 1 (0x11)", 0x04, {"+447700900123", "Hi", 0x11, 0}, true, 0},
        {"class 1 (0xF1)", 0x04, {"+447700900123", "Hi", 0xF1, 0}, true, 0},
        {"two parts", 0x04, {"+447700900123", "Hi", 0, 0, 2, 1}, true, 1},
        {"0x05, a number", 0x05, {"+447700900123", "Hi", 0, 0}, false, 0},
        {"0x05, a single space", 0x05, {"Operator", " ", 0, 0}, false, 0},
        {"0x05, a name and a text", 0x05, {"Operator", "Hi", 0, 0}, true, 0},
        {"0x05, PID 0x5F", 0x05, {"+447700900123", " ", 0, 0x5F}, true, 0},
    };
    std::uint16_t location = 10;
    for (const Case& c : cases) {
        service_recorder::reset();
        Inject(0x02, smsmt_test::Indication(c.id, location, smsmt_test::DeliverSubblock(c.d)));
        ASSERT_TRUE(NotifierSettled()) << c.what;
        std::uint16_t told = 0, second = 0;
        InUi([&] {
            told = smssn_instance()->location;
            second = smssn_instance()->second;
        });
        EXPECT_EQ(told == location, c.notified) << c.what;
        if (c.notified) EXPECT_EQ(second, c.concatenated) << c.what;
        const Shows a = ShownOf(smssn_notification_a());
        const bool shown = c.notified && c.concatenated == 0;
        EXPECT_EQ(a.count, shown ? 1u : 0u) << c.what;
        EXPECT_EQ(Alerting(), shown) << c.what;
        if (shown) {
            EXPECT_EQ(a.last, TextOf(SMSSN_TXT_NEW_MESSAGE)) << c.what;
            NotificationKey(SMSSN_NTF_ALERT, nullptr);
            EXPECT_FALSE(Alerting()) << c.what;
        }
        ++location;
    }
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    // The memory full indication: the notification of a full memory, with
    // its alert.
    service_recorder::reset();
    Inject(0x02, Bytes{0, 0x1D, 0, 0});
    ASSERT_TRUE(NotifierSettled());
    const Shows b = ShownOf(smssn_notification_b());
    EXPECT_EQ(b.count, 1u);
    EXPECT_EQ(b.last, TextOf(SMSSN_TXT_FULL_REPORTED));
    EXPECT_TRUE(Alerting());
    Down();
}
TEST(SmsMt, NewMessagesToTheNotifier) { OnPhone(NewMessagesToTheNotifier); }

// Statuses: 0x21 (still trying) shows nothing but tells the notifier; 0x00
// shows 0x040D with the recipient's name from the phonebook; 0x41 shows
// 0x040E with the number when the phonebook has no name. A second report
// while one is shown is dropped until the note has ended.
void DeliveryReports() {
    Up(true, true);
    SimMemoryReady();
    pb_test_responder_names({{u"+447700900111", u"Alice Smith"}});
    // One new message shown by the notifier: each report dealt with has it
    // count the unread messages again and show the number.
    ASSERT_NE(StoreUnread(), 0);
    Inject(0x02, smsmt_test::Indication(0x04, 40, smsmt_test::DeliverSubblock({"+447700900123", "Hi", 0x11, 0})));
    ASSERT_TRUE(NotifierSettled());
    ASSERT_EQ(ShownOf(smssn_notification_a()).count, 1u);
    NotificationKey(SMSSN_NTF_ALERT, nullptr);
    auto refreshed = [] { return ShownOf(smssn_notification_a()).count; };
    service_recorder::reset();
    ASSERT_NE(StoreUnread(), 0);
    Inject(0x02, smsmt_test::Indication(0x04, 1, smsmt_test::ReportSubblock(0x21, "+447700900111")));
    ASSERT_TRUE(NotifierSettled());
    EXPECT_EQ(refreshed(), 1u);
    EXPECT_EQ(ShownOf(smssn_notification_a()).last, u"2 new messages");
    EXPECT_FALSE(Alerting()) << "a report brings no alert";
    EXPECT_EQ(Flags() & (SMSMT_FLAG_REPORT | SMSMT_FLAG_REPORT_NOTE), 0);

    struct Case {
        std::uint8_t status;
        std::string recipient;
        std::u16string line1_of;
        std::u16string line2;
    } const cases[] = {
        {0x00, "+447700900111", TextOf(SMSMT_TXT_DELIVERED), u"Alice Smith"},
        {0x41, "+447700900222", TextOf(SMSMT_TXT_NOT_DELIVERED), u"+447700900222"},
        {0x10, "", TextOf(SMSMT_TXT_DELIVERED), u""},
    };
    for (const Case& c : cases) {
        service_recorder::reset();
        Inject(0x02, smsmt_test::Indication(0x04, 2, smsmt_test::ReportSubblock(c.status, c.recipient)));
        ASSERT_TRUE(SettleUntil([] { return (Flags() & SMSMT_FLAG_REPORT_NOTE) != 0; }, 40)) << int(c.status);
        EXPECT_EQ(ReportLine(0), c.line1_of) << int(c.status);
        EXPECT_EQ(ReportLine(1), c.line2) << int(c.status);
        ASSERT_TRUE(NotifierSettled());
        EXPECT_EQ(refreshed(), 1u) << int(c.status);
        // A second one meanwhile is dropped, and the notifier not told.
        Inject(0x02, smsmt_test::Indication(0x04, 3, smsmt_test::ReportSubblock(0x00, "+447700900111")));
        dialog_test::Settle();
        ASSERT_TRUE(NotifierSettled());
        EXPECT_EQ(refreshed(), 1u) << int(c.status);
        EXPECT_EQ(ReportLine(1), c.line2);
        NoteEnds();
        EXPECT_EQ(Flags() & (SMSMT_FLAG_REPORT | SMSMT_FLAG_REPORT_NOTE), 0);
    }
    Down();
}
TEST(SmsMt, DeliveryReports) { OnPhone(DeliveryReports); }

// ---- The e-mail parameter search ----

// A parameter set answer 0x15 with sub-block 0x0B: PID 0x32 with the
// destination `number`, or a plain text set.
Bytes SetAnswer(bool email, const std::u16string& number) {
    SmsParams p{};
    for (std::size_t i = 0; i < number.size() && i < 21; ++i) p.destination[i] = number[i];
    p.indicators = email ? 0x18 : 0x1C;  // coding and validity absent (and the PID for a text set)
    p.pid = email ? 0x32 : 0;
    std::uint8_t* sb = nullptr;
    std::uint32_t length = 0;
    Bytes b = {0, 0x15, 0, 1};
    InUi([&] {
        ASSERT_TRUE(sms_params_build(&sb, &length, &p));
        b.insert(b.end(), sb, sb + length);
        sms_buf_free(sb);
    });
    return b;
}

void EmailSearch() {
    Up(true);
    struct Case {
        const char* what;
        std::vector<bool> sets;  // e-mail or not, sets 1 to n
        std::size_t read;        // sets asked for
        std::int8_t state;
        std::u16string gateway;
    } const cases[] = {
        {"sets 2 and 4", {false, true, false, true}, 4, 0, u"+2"},
        {"set 3", {false, false, true, false}, 4, 3, u"+3"},
        {"set 1", {true, true, false}, 1, 1, u"+1"},
        {"none", {false, false}, 2, 0, u""},
    };
    for (const Case& c : cases) {
        InUi([] {
            smsmt_forget_for_test(true);
            sms_mtApplication_start_entry(SMSMT_OBJECT);
            g_app = smsmt_instance();
            ooc_send0(g_app, CL_START);
            sms_email_gateway_state_set(-1);
            sms_email_gateway_number_set(nullptr);
        });
        ClearSeen();
        MenuChoose(SMSMT_ITEM_OVERWRITE_8_ON);
        ASSERT_EQ(Wait(), SMSMT_W_PARAMS_COUNT) << c.what;
        Inject(0x02, Bytes{0, 0x17, 0, static_cast<std::uint8_t>(c.sets.size())});
        for (std::size_t i = 0; i < c.read; ++i) {
            ASSERT_EQ(Wait(), SMSMT_W_PARAMS_SET) << c.what << i;
            Inject(0x02, SetAnswer(c.sets[i], u"+" + std::u16string(1, static_cast<char16_t>(u'1' + i))));
        }
        EXPECT_EQ(LastNote(), SMSMT_TXT_SETTING_SAVED) << c.what << ": the command ran after the search";
        const std::vector<Seen> asked = SeenBy(kSmsServerObject);
        ASSERT_EQ(asked.size(), c.read + 1) << c.what;
        EXPECT_EQ(asked[0].payload[1], 0x16);
        for (std::size_t i = 0; i < c.read; ++i) {
            EXPECT_EQ(asked[i + 1].payload[1], 0x14);
            EXPECT_EQ(asked[i + 1].payload[2], i + 1);
        }
        std::int8_t state = -2;
        std::u16string gateway;
        InUi([&] {
            state = sms_email_gateway_state_get();
            const ucs2_char* g = nullptr;
            if (state > 0 && sms_email_gateway_get(&g, nullptr)) gateway = smst::S(g);
        });
        EXPECT_EQ(state, c.state) << c.what;
        if (c.state > 0) EXPECT_EQ(gateway, c.gateway) << c.what;
        EXPECT_NE(Flags() & SMSMT_FLAG_SEARCHED, 0) << c.what;
        NoteEnds();
    }
    Down();
}
TEST(SmsMt, EmailSearch) { OnPhone(EmailSearch); }

// `count` unread messages stored and a class 1 message told: the notifier
// shows notification A (its alert ended by the panel's key); the first
// location.
std::uint16_t NewMessagesShown(std::size_t count) {
    std::uint16_t first = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t l = StoreUnread();
        if (i == 0) first = l;
    }
    Inject(0x02, smsmt_test::Indication(0x04, 40, smsmt_test::DeliverSubblock({"+447700900123", "Hi", 0x11, 0})));
    EXPECT_TRUE(NotifierSettled());
    EXPECT_TRUE(Alerting());
    NotificationKey(SMSSN_NTF_ALERT, nullptr);
    return first;
}

// ---- The real list and reader, by keys ----

constexpr std::uint16_t kKeyA = 0xE003, kKeyB = 0xE004, kKeyC = 0xE005, kClearKey = 0xE006, kKeyDown = 0xE008;

bool WaitsIn(std::uint8_t w);
Bytes LastTo(std::uint16_t object, std::uint8_t id);

bool ListShown() {
    return SettleUntil([] {
        bool up = false;
        InUi([&] {
            void* d = dialog_test::DialogOfClass(&sms_fcdApplication_Class);
            up = d && dialog_test::PanelOf(d) && GenApp_Of(d)->state == FCD_ST_LIST;
        });
        return up;
    }, 40);
}
bool ListGone() {
    return SettleUntil([] {
        bool gone = false;
        InUi([&] { gone = dialog_test::DialogOfClass(&sms_fcdApplication_Class) == nullptr; });
        return gone;
    }, 40);
}
// Line `line` of the shown list selected with key A.
void ListPick(std::uint16_t line) {
    ASSERT_TRUE(ListShown());
    for (std::uint16_t i = 0; i < line; ++i) dialog_test::Key(kKeyDown);
    dialog_test::Key(kKeyA);
    ASSERT_TRUE(ListGone());
}
// The shown list left with `key` (back by default).
void ListLeave(std::uint16_t key = kClearKey) {
    ASSERT_TRUE(ListShown());
    dialog_test::Key(key);
    ASSERT_TRUE(ListGone());
}
FCD_REQUEST ListRequest() {
    FCD_REQUEST q{};
    InUi([&] {
        if (const FCD_REQUEST* r = smsmt_list_request()) q = *r;
    });
    return q;
}
SmsreadStoredParams ReaderRequest() {
    SmsreadStoredParams q{};
    InUi([&] {
        if (const SmsreadStoredParams* r = smsmt_reader_request()) q = *r;
    });
    return q;
}
std::u16string TextRef(OocWord w) {
    std::u16string s;
    InUi([&] { s = w ? smst::S(text_get(ooc_as<const ucs2_char>(w), text_current_language)) : u""; });
    return s;
}
std::u16string TitleOf(const FCD_REQUEST& q) { return smst::S(q.title); }

// The reader up with the message shown, and gone.
bool ReaderShown() {
    return SettleUntil([] {
        bool up = false;
        InUi([&] {
            auto* r = static_cast<smsreadApplication*>(dialog_test::DialogOfClass(&smsreadApplication_Class));
            up = r && r->g.state == SMSREAD_ST_SHOWN && r->g.panel_owner == SMSREAD_PANEL_MESSAGE &&
                 r->g.panel_state == SM_PANEL_OPEN_REPLACEABLE;
        });
        return up;
    }, 40);
}
bool ReaderGone() {
    return SettleUntil([] { return smsread_live() == 0; }, 40);
}
// The reader's message left with `key` (A options, B back, C send, Clear).
void ReaderLeave(std::uint16_t key) {
    ASSERT_TRUE(ReaderShown());
    dialog_test::Key(key);
    ASSERT_TRUE(ReaderGone());
}
// The application's header read by folder that finds where message
// `index` of `folder` lies, answered: in `memory` at `location`.
void Locate(std::uint8_t folder, std::uint16_t index, std::uint8_t memory, std::uint16_t location) {
    ASSERT_TRUE(WaitsIn(SMSMT_W_LOCATING));
    EXPECT_EQ(LastTo(kMemoryObject, 0x0E), (Bytes{0, 0x0E, 0, folder, static_cast<std::uint8_t>(index >> 8),
                                                  static_cast<std::uint8_t>(index), 0, 0}));
    Bytes h;
    InUi([&] { h = LineHeader(location); });
    h[6] = memory;
    Inject(0x14, h);
}
// Copy to calendar's date editor shown (the date picked by the picker).
bool DateEditorShown() {
    return SettleUntil([] {
        bool up = false;
        InUi([&] {
            void* e = dialog_test::DialogOfClass(&multipart_delegApplication_Class);
            up = e && dialog_test::PanelOf(e);
        });
        return up;
    }, 40);
}
// ---- The calendar server copy to calendar writes to ----

// The real server (resource 0x13) started on the UI task as its start table
// starts it, on a permanent memory of a fresh test folder and a fake time
// server, with the client that reads its notes.
void CalendarUp() {
    InUi([] {
        if (!pmm_started()) {
            pmm_test_folder_anew();
            pmm_init();
        }
        cldr_client::Reset();
        cldr_client::Create(kCalendarClientObject);
        ASSERT_NE(cldr_test::ServerStartOnFakeTime(kCalendarObject, kCalendarTimeObject), nullptr);
        rtc_test_clock::Stop();
        rtc_test_clock::Create(kPhoneTimeObject);
    });
}
void CalendarDown() {
    InUi([] {
        rtc_test_clock::Stop();
        cldr_test::ServerStop();
    });
}

// The client's request (packed on the UI task) and the server's reply of
// `reply_id` to it; empty when none came.
Bytes CalendarAsk(const std::function<std::uint8_t*()>& pack, std::uint8_t reply_id) {
    const std::size_t before = cldr_client::Id(reply_id).size();
    bool sent = false;
    InUi([&] {
        std::uint8_t* m = pack();
        if (!m) return;
        cldr_client::Send(Bytes(m, m + CM_KMFMes_GetLength(m)));
        CM_KMFMes_Free(m);
        sent = true;
    });
    if (!sent || !SettleUntil([&] { return cldr_client::Id(reply_id).size() > before; }, 40)) return {};
    return cldr_client::Id(reply_id).back();
}

// A reply's bytes unpacked into the record (on the UI task: the parts are
// allocated there).
template <typename R>
bool CalendarUnpack(const Bytes& reply, bool (*unpack)(const std::uint8_t*, R*), R* record) {
    if (reply.empty()) return false;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(reply.size()));
    if (!m) return false;
    std::memcpy(m, reply.data(), reply.size());
    const bool ok = unpack(m, record);
    CM_KMFMes_Free(m);
    return ok;
}

// The ids of the calendar notes (class 0) in the server's order, through
// 0x9E (fewer than 50 here: one reply); `total` the notes of every class.
std::vector<std::uint32_t> CalendarNoteIds(std::uint32_t* total = nullptr) {
    const Bytes r = CalendarAsk([] {
        cldr_note_ids_req q{};
        q.transaction = 0x31;
        q.type_mask = 0xFFFF;
        return cldr_kmf_note_ids_req_pack(CLDR_NOTE_IDS_REQ, &q);
    }, CLDR_NOTE_IDS_RESP);
    std::vector<std::uint32_t> ids;
    InUi([&] {
        cldr_note_ids_resp a{};
        if (!CalendarUnpack(r, cldr_kmf_note_ids_resp_unpack, &a)) return;
        if (a.status == CLDR_STATUS_END || a.status == CLDR_STATUS_DONE) ids.assign(a.ids, a.ids + a.count);
        if (total) *total = a.total;
        cldr_note_ids_resp_clean(&a);
    });
    return ids;
}

// A note as the server stores it, read back with 0x7D (its stored start:
// the no-date mark).
struct CalendarNote {
    std::uint8_t status = 0xFF;
    CldrNoteRead fields{};  // its part pointers cleared
    std::u16string subject;
};
CalendarNote CalendarRead(std::uint32_t id) {
    const Bytes r = CalendarAsk([id] {
        cldr_note_read_req q{};
        q.transaction = 0x32;
        q.note_id = id;
        q.year = CLDR_NO_YEAR, q.month = 0xFF, q.day = 0xFF;
        return cldr_kmf_note_read_req_pack(CLDR_NOTE_READ_REQ, &q);
    }, CLDR_NOTE_READ_RESP);
    CalendarNote n;
    InUi([&] {
        CldrNoteRead a{};
        if (!CalendarUnpack(r, cldr_kmf_note_read_resp_unpack, &a)) return;
        n.status = a.status;
        if (a.subject) n.subject.assign(a.subject, a.subject + a.subject_length);
        n.fields = a;
        n.fields.text1 = n.fields.subject = n.fields.number = nullptr;
        n.fields.block = nullptr;
        cldr_note_read_resp_clean(&a);
    });
    return n;
}

// Copy to calendar's outcome note shown; ended as the note service reports
// it.
void CalendarNoteShown() {
    ASSERT_TRUE(SettleUntil([] {
        bool shown = false;
        InUi([&] {
            void* c = dialog_test::DialogOfClass(&cldr_copytoApplication_Class);
            shown = c && GenApp_Of(c)->state == 2;
        });
        return shown;
    }, 40)) << "the outcome note";
}
void CalendarNoteEnds() {
    CalendarNoteShown();
    if (::testing::Test::HasFatalFailure()) return;
    InUi([] { ooc_send(dialog_test::DialogOfClass(&cldr_copytoApplication_Class), PANELAPP_NOTIFIED, 0x41, 2, 0); });
}
bool WaitNoteUp() {
    bool up = false;
    InUi([&] { up = dialog_test::DialogOfClass(&wait_delegApplication_Class) != nullptr; });
    return up;
}

// ---- The notifier's answers ----

// Read now: the wait note and the reader on the inbox message; a reader
// that another application holds is tried again on the timer, the wait kind
// Retrying meanwhile, and menu selections are not taken.
void ReadNowRetried() {
    Up(true, true);
    SimMemoryReady();
    InUi([] { sms_email_gateway_state_set(0); });
    const std::uint16_t location = NewMessagesShown(1);
    ASSERT_NE(location, 0);
    // Another application holds the reader.
    void* held = nullptr;
    InUi([&] { held = smsreadApplication_create(0, dialog_test::Caller()); });
    ASSERT_NE(held, nullptr);
    // The user opens the notification of the one new message.
    NotificationKey(SMSSN_NTF_OPEN, smssn_notification_a());
    ASSERT_EQ(Wait(), SMSMT_W_PARAMS_COUNT);
    Inject(0x02, Bytes{0, 0x17, 1, 0});
    EXPECT_EQ(Wait(), SMSMT_W_RETRYING);
    EXPECT_NE(Flags() & SMSMT_FLAG_READ_NOW, 0);
    for (int i = 0; i < 3; ++i) dialog_test::Tick();
    EXPECT_EQ(Wait(), SMSMT_W_RETRYING);
    ClearSeen();
    MenuChoose(SMSMT_ITEM_OVERWRITE_8_ON);
    EXPECT_EQ(Wait(), SMSMT_W_RETRYING) << "no menu selection meanwhile";
    InUi([&] { ooc_send0(held, SMSREAD_END); });
    ASSERT_TRUE(SettleUntil([] { return Wait() == SMSMT_W_READING; }, 40));
    // The phone memory's message, read from the real memory server.
    const SmsreadStoredParams q = ReaderRequest();
    EXPECT_EQ(q.memory, SMS_MEMORY_PHONE);
    EXPECT_EQ(q.location, location);
    EXPECT_EQ(q.layout, 1);
    EXPECT_EQ(q.given_first, 1);
    EXPECT_EQ(q.no_end_key, 1);
    EXPECT_EQ(q.hand_over, 1);
    InUi([&] {
        EXPECT_EQ(q.label_a, ooc_ptr(TEXT_ID(SMSMT_TXT_LIST_FOLDERS)));
        EXPECT_EQ(q.label_b, ooc_ptr(TEXT_ID(SMSMT_TXT_KEY_NOTIFIER)));
        EXPECT_EQ(q.label_c, ooc_ptr(TEXT_ID(SMSMT_TXT_READER_TITLE)));
    });
    ASSERT_TRUE(ReaderShown()) << "the stored message read";
    EXPECT_FALSE(WaitNoteUp()) << "the application's wait note is gone once the reader runs";
    ReaderLeave(kKeyB);
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    Down();
}
TEST(SmsMt, ReadNowRetried) { OnPhone(ReadNowRetried); }

// Another choice: the inbox's list (view 2, title 0x080D, texts 0x0AD8 and
// 0x0A46, from the top); the selection, then the close. The user letting
// the message wait returns to Idle.
void InboxListAndWait() {
    Up(true, true);
    SimMemoryReady();
    InUi([] { sms_email_gateway_state_set(0); });
    // Two new messages: opening their notification shows the inbox.
    ASSERT_NE(NewMessagesShown(2), 0);
    NotificationKey(SMSSN_NTF_OPEN, smssn_notification_a());
    Inject(0x02, Bytes{0, 0x17, 0, 0});
    ASSERT_TRUE(WaitsIn(SMSMT_W_LIST_OPEN));
    const FCD_REQUEST q = ListRequest();
    EXPECT_EQ(q.kind, 2);
    EXPECT_EQ(TitleOf(q), TextOf(SMSMT_TXT_INBOX));
    EXPECT_EQ(q.focus, 0);
    EXPECT_EQ(q.filter, SMS_FCD_FILTER_ALL);
    EXPECT_EQ(TextRef(q.key_a_text), TextOf(SMSMT_TXT_LIST_FIRST));
    EXPECT_EQ(TextRef(q.key_b_text), TextOf(SMSMT_TXT_KEY_NOTIFIER));
    EXPECT_EQ(TextRef(q.wait_text), TextOf(SMSMT_TXT_LIST_THIRD));
    EXPECT_NE(Flags() & SMSMT_FLAG_SHOW_INBOX, 0);
    EXPECT_EQ(Flags() & SMSMT_FLAG_READ_NOW, 0);
    // The user leaves the list with its other key: the messages wait.
    ListLeave(kKeyB);
    ASSERT_TRUE(WaitsIn(SMSMT_W_IDLE));
    ASSERT_FALSE(SeenBy(kMenuObject).empty());
    EXPECT_EQ(SeenBy(kMenuObject).back().payload, (Bytes{0, 0x06})) << "left with the menu shown again";
    // A list that another application holds is tried again; the user
    // letting the message wait meanwhile ends that.
    void* held = nullptr;
    InUi([&] { held = sms_fcdApplication_create(0, dialog_test::Caller()); });
    ASSERT_NE(held, nullptr);
    ASSERT_NE(NewMessagesShown(1), 0);
    NotificationKey(SMSSN_NTF_OPEN, smssn_notification_a());
    ASSERT_EQ(Wait(), SMSMT_W_PARAMS_COUNT) << "no set found: searched again";
    Inject(0x02, Bytes{0, 0x17, 0, 0});
    EXPECT_EQ(Wait(), SMSMT_W_RETRYING);
    // The notification shown again, the user lets the messages wait.
    ASSERT_NE(NewMessagesShown(1), 0);
    NotificationKey(SMSSN_NTF_WAIT, smssn_notification_a());
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    InUi([&] { ooc_send0(held, SMS_FCD_END); });
    ASSERT_TRUE(ListGone());
    for (int i = 0; i < 3; ++i) dialog_test::Tick();
    EXPECT_EQ(Wait(), SMSMT_W_IDLE) << "the timer of a flow that was left does nothing";
    EXPECT_TRUE(ListGone()) << "no list started";
    Down();
}
TEST(SmsMt, InboxListAndWait) { OnPhone(InboxListAndWait); }

// ---- Menu commands and folder operations ----

using smsmt_test::Folder;
using smsmt_test::FoldersAnswer;

// The menu messages of `id` sent, (item, byte 4).
std::vector<std::pair<std::uint16_t, std::uint8_t>> MenuMessages(std::uint8_t id) {
    std::vector<std::pair<std::uint16_t, std::uint8_t>> out;
    for (const Seen& s : SeenBy(kMenuObject))
        if (s.payload.size() >= 4 && s.payload[1] == id)
            out.push_back({static_cast<std::uint16_t>(s.payload[2] << 8 | s.payload[3]), s.payload.size() > 4 ? s.payload[4] : 0});
    return out;
}
bool Sent(std::uint16_t object, std::uint8_t id) {
    return SettleUntil([&] {
        for (const Seen& s : SeenBy(object))
            if (s.payload.size() >= 2 && s.payload[1] == id) return true;
        return false;
    }, 40);
}
Bytes LastTo(std::uint16_t object, std::uint8_t id) {
    Bytes out;
    for (const Seen& s : SeenBy(object))
        if (s.payload.size() >= 2 && s.payload[1] == id) out = s.payload;
    return out;
}
std::u16string NoteText() {
    std::u16string s;
    InUi([&] { s = smst::S(smsmt_note_text()); });
    return s;
}
void NoSearch() {
    // The e-mail search done with one set that is not an e-mail set.
    Inject(0x02, Bytes{0, 0x17, 0, 1});
    Inject(0x02, Bytes{0, 0x15, 1, 0});
}
bool WaitsIn(std::uint8_t w) {
    return SettleUntil([&] { return Wait() == w; }, 40);
}

// The options list on the display, or null.
const opt_delegApplication* ShownOptions() {
    const opt_delegApplication* d = nullptr;
    const bool shown = SettleUntil([&] {
        InUi([&] { d = static_cast<const opt_delegApplication*>(dialog_test::DialogOfClass(&opt_delegApplication_Class)); });
        return d && d->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE && d->work && d->model;
    });
    return shown ? d : nullptr;
}
std::vector<std::u16string> OptionTexts(const opt_delegApplication* d) {
    std::vector<std::u16string> out;
    InUi([&] {
        for (unsigned i = 0; i < d->work->count; ++i) out.push_back(smst::S(text_get(d->work->items[i], text_current_language)));
    });
    return out;
}
constexpr std::uint16_t kSoftKeyA = 0xE003, kBackKey = 0xE004, kUpKey = 0xE007, kDownKey = 0xE008;
// Item `index` of the shown list chosen, from the item it focuses.
void ChooseOption(int index) {
    const opt_delegApplication* d = ShownOptions();
    ASSERT_NE(d, nullptr);
    int at = 0;
    InUi([&] { at = d->work->selected < d->work->count ? d->work->selected : 0; });
    for (; at < index; ++at) dialog_test::Key(kDownKey);
    for (; at > index; --at) dialog_test::Key(kUpKey);
    dialog_test::Key(kSoftKeyA);
}

// A folder opened from the menu: its list; the message chosen is found by
// its header (the list counts a folder's places over all memories, the
// reader reads a memory's own) and read where it lies: a SIM message, a
// phone memory message; back to the list (the third text 0x041B), back
// out to the folder's menu item. The memory not ready stops with 0x09BB.
void OpenFolderAndRead() {
    Up(false);
    MenuChoose(39);
    NoSearch();
    ASSERT_TRUE(Sent(kMemoryObject, 0x08));
    Inject(0x14, Bytes{0, 0x09, 15, 0});
    EXPECT_EQ(LastNote(), SMSMT_TXT_NOT_READY);
    NoteEnds();
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);

    struct Case {
        const char* what;
        std::uint16_t line, index;
        std::uint8_t memory;
        std::uint16_t place;  // in the header's reply: counted over the memories, the SIM's first
        std::uint8_t read_memory;
    } const cases[] = {
        {"a SIM message", 1, 5, SMS_MEMORY_SIM, 5, SMS_MEMORY_SIM},
        // Behind a SIM of ten places: the server finds phone location 2.
        {"a phone memory message", 2, 9, SMS_MEMORY_PHONE, 12, SMS_MEMORY_ANY},
    };
    for (const Case& c : cases) {
        ClearSeen();
        MenuChoose(37);
        Inject(0x14, Bytes{0, 0x09, 0, 0});
        ASSERT_TRUE(WaitsIn(SMSMT_W_LIST_OPEN)) << c.what;
        FCD_REQUEST q = ListRequest();
        EXPECT_EQ(q.kind, 2);
        EXPECT_EQ(TitleOf(q), TextOf(SMSMT_TXT_INBOX));
        InUi([&] {
            EXPECT_EQ(q.key_a_text, ooc_ptr(TEXT_ID(SMSMT_TXT_LIST_FIRST)));
            EXPECT_EQ(q.key_b_text, ooc_ptr(TEXT_ID(SMSMT_TXT_KEY_BACK)));
            EXPECT_EQ(q.wait_text, ooc_ptr(TEXT_ID(SMSMT_TXT_LIST_THIRD)));
        });
        ListPick(c.line);
        Locate(2, c.index, c.memory, c.place);
        ASSERT_TRUE(WaitsIn(SMSMT_W_READING)) << c.what;
        const SmsreadStoredParams r = ReaderRequest();
        EXPECT_EQ(r.memory, c.read_memory) << c.what;
        EXPECT_EQ(r.location, c.place) << c.what;
        EXPECT_EQ(r.layout, 1);
        InUi([&] { EXPECT_EQ(r.label_b, ooc_ptr(TEXT_ID(SMSMT_TXT_KEY_BACK))); });
        ASSERT_TRUE(ReaderShown()) << c.what;
        EXPECT_EQ(g_reader_reads, 1u) << c.what;
        const Bytes read = LastTo(0, 0x22);
        ASSERT_GE(read.size(), 6u);
        EXPECT_EQ(read[2], c.read_memory) << c.what << ": the reader reads the message's memory";
        EXPECT_EQ(read[4] << 8 | read[5], c.place) << c.what;
        EXPECT_FALSE(WaitNoteUp()) << c.what << ": the wait note closed once the reader has started";
        ReaderLeave(kKeyB);
        ASSERT_TRUE(WaitsIn(SMSMT_W_LIST_OPEN)) << c.what;
        q = ListRequest();
        EXPECT_EQ(q.focus, c.line) << "at the message read";
        InUi([&] { EXPECT_EQ(q.wait_text, ooc_ptr(TEXT_ID(SMSMT_TXT_LIST_AFTER))); });
        ClearSeen();
        ListLeave();
        EXPECT_EQ(Wait(), SMSMT_W_IDLE);
        const auto opened = MenuMessages(0x04);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].first, 37);
        g_reader_reads = 0;
    }
    Down();
}
TEST(SmsMtMenu, OpenFolderAndRead) { OnPhone(OpenFolderAndRead); }

// On the real memory server: a phone memory message chosen from the inbox
// list is read by the reader from the phone memory (read with memory 0 it
// could not be read), and its options act on the message read.
void PhoneMessageFromTheList() {
    Up(true, true);
    SimMemoryReady();
    InUi([] { sms_email_gateway_state_set(0); });
    const std::uint16_t location = StoreUnread();
    ASSERT_NE(location, 0);
    MenuChoose(37);
    NoSearch();
    ASSERT_TRUE(WaitsIn(SMSMT_W_LIST_OPEN));
    ListPick(0);
    ASSERT_TRUE(WaitsIn(SMSMT_W_READING));
    // The place over the memories goes to the server, which finds the
    // phone location from it (the SIM has no places here).
    const SmsreadStoredParams q = ReaderRequest();
    EXPECT_EQ(q.memory, SMS_MEMORY_ANY);
    EXPECT_EQ(q.location, location);
    ASSERT_TRUE(ReaderShown());
    ReaderLeave(kKeyA);
    ASSERT_TRUE(WaitsIn(SMSMT_W_IDLE));
    InUi([] {
        const SmsMessage* m = smsmt_message();
        ASSERT_NE(m, nullptr) << "the reader handed the message over";
        EXPECT_EQ(smst::S(m->text), u"hi");
    });
    const auto opened = MenuMessages(0x04);
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back().first, 995) << "the received message's options";
    Down();
}
TEST(SmsMtMenu, PhoneMessageFromTheList) { OnPhone(PhoneMessageFromTheList); }

// Options for an entry (the list, the reader, its options key): the
// message the reader hands over, the items set for its kind, the menu
// opened at its first item; the user going back out of it reopens the
// reader, and the reader's back the list.
void MessageOptionsMenu() {
    Up(false);
    struct Case {
        const char* what;
        Bytes subblock;
        std::uint16_t open_at, name_item;
        std::vector<std::pair<std::uint16_t, std::uint8_t>> shown;  // (item, 1 hidden / 0 shown) among the 0x05
    } const cases[] = {
        // The items' visibility is sent only where it changes: at first
        // every item counts as shown.
        {"a text message", smsmt_test::DeliverSubblock({}), 995, 144, {{1037, 1}, {1037, 0}, {1058, 1}}},
        {"an 8-bit message", smsmt_test::DeliverSubblock({"+447700900123", "Hi", 0x04, 0}), 995, 144,
         {{1039, 1}, {1034, 1}, {1033, 1}, {1037, 1}}},
        {"a status report", smsmt_test::ReportSubblock(0x00, "+447700900111"), 480, 479, {}},
        {"a sent message", smsmt_test::SubmitSubblock("+447700900111", "Hi"), 996, 233, {{1047, 1}, {1047, 0}, {1055, 1}}},
    };
    for (const Case& c : cases) {
        InUi([] {
            smsmt_forget_for_test(true);
            sms_mtApplication_start_entry(SMSMT_OBJECT);
            g_app = smsmt_instance();
            ooc_send0(g_app, CL_START);
        });
        ClearSeen();
        g_reader_message = c.subblock;
        MenuChoose(37);
        NoSearch();
        Inject(0x14, Bytes{0, 0x09, 0, 0});
        ASSERT_TRUE(WaitsIn(SMSMT_W_LIST_OPEN)) << c.what;
        ListPick(2);
        Locate(2, 9, SMS_MEMORY_SIM, 9);
        ReaderLeave(kKeyA);
        ASSERT_EQ(Wait(), SMSMT_W_IDLE) << c.what;
        EXPECT_TRUE(LastTo(kMemoryObject, 0x22).empty()) << c.what << ": the reader's message is used";
        const auto opened = MenuMessages(0x04);
        ASSERT_EQ(opened.size(), 1u) << c.what;
        EXPECT_EQ(opened[0].first, c.open_at) << c.what;
        const auto names = MenuMessages(0x0D);
        ASSERT_EQ(names.size(), 1u) << c.what;
        EXPECT_EQ(names[0].first, c.name_item) << c.what;
        const auto shown = MenuMessages(0x05);
        if (std::string(c.what) == "a text message") {
            for (const auto& m : shown) EXPECT_NE(m.first, 1033) << "reply stays shown: not sent";
        }
        for (const auto& want : c.shown) {
            bool found = false;
            for (const auto& m : shown) found = found || m == want;
            EXPECT_TRUE(found) << c.what << " item " << want.first << " " << int(want.second);
        }
        EXPECT_EQ(Flags() & SMSMT_FLAG_CHOSEN, 0);
        // Back out of the options menu: the reader again (the message's
        // place known), then the list.
        Inject(0x18, Bytes{0, 0x00, static_cast<std::uint8_t>(c.open_at >> 8), static_cast<std::uint8_t>(c.open_at), 3, 0});
        ASSERT_TRUE(WaitsIn(SMSMT_W_READING)) << c.what;
        EXPECT_EQ(ReaderRequest().location, 9);
        ReaderLeave(kKeyB);
        ASSERT_TRUE(WaitsIn(SMSMT_W_LIST_OPEN)) << c.what;
        ListLeave();
        EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    }
    Down();
}
TEST(SmsMtMenu, MessageOptionsMenu) { OnPhone(MessageOptionsMenu); }

// Opens the options of message `index` of the folder of menu item
// `folder_item` (line `position` of `count`): the list, the message found
// on the SIM, the reader's options key with the message `subblock`.
void OptionsOf(std::uint8_t folder_item, std::uint16_t index, std::uint16_t position, std::uint16_t count,
               const Bytes& subblock, bool search) {
    g_lines.clear();
    for (std::uint16_t i = 0; i < count; ++i) g_lines.push_back(i == position ? index : static_cast<std::uint16_t>(100 + i));
    g_reader_message = subblock;
    MenuChoose(folder_item);
    if (search) NoSearch();
    Inject(0x14, Bytes{0, 0x09, 0, 0});
    ASSERT_TRUE(WaitsIn(SMSMT_W_LIST_OPEN));
    ListPick(position);
    const std::uint8_t folder = folder_item == 37 ? 2 : folder_item == 39 ? 3 : folder_item == 235 ? 5 : 4;
    Locate(folder, index, SMS_MEMORY_SIM, index);
    ReaderLeave(kKeyA);
    ASSERT_EQ(Wait(), SMSMT_W_IDLE);
}

// Delete: the question, the erase under the progress panel, the note by
// folder and kind, then the list again; the last entry of a list resets
// the position; a failed erase says 0x090D and goes on alike.
void DeleteMessage() {
    Up(false);
    struct Case {
        const char* what;
        std::uint8_t folder_item, folder;
        std::uint16_t index, position, count;
        Bytes subblock;
        std::uint8_t status;
        std::uint16_t note;
        std::uint16_t position_after;
    } const cases[] = {
        {"a message", 37, 2, 9, 0, 3, smsmt_test::DeliverSubblock({}), 0, SMSMT_TXT_DELETED, 0},
        {"the last message", 37, 2, 9, 2, 3, smsmt_test::DeliverSubblock({}), 0, SMSMT_TXT_DELETED, 0xFFFF},
        {"a report", 37, 2, 9, 0, 3, smsmt_test::ReportSubblock(0, "+4471"), 0, SMSMT_TXT_REPORT_DELETED, 0},
        {"template 20", 235, 5, 20, 0, 3, smsmt_test::SubmitSubblock("", "Hi"), 0, SMSMT_TXT_TEMPLATE_DELETED, 0},
        {"template 21", 235, 5, 21, 0, 3, smsmt_test::SubmitSubblock("", "Hi"), 0, SMSMT_TXT_DELETED, 0},
        {"a failed erase", 37, 2, 9, 0, 3, smsmt_test::DeliverSubblock({}), 4, SMSMT_TXT_NOT_DONE, 0},
    };
    bool first = true;
    for (const Case& c : cases) {
        ClearSeen();
        OptionsOf(c.folder_item, c.index, c.position, c.count, c.subblock, first);
        first = false;
        MenuChoose(c.folder == 2 ? 995 : 996);
        ASSERT_TRUE(WaitsIn(SMSMT_W_CONFIRMING)) << c.what;
        ASSERT_TRUE(confq_test::AnswerResult(1));
        ASSERT_TRUE(WaitsIn(SMSMT_W_ERASING_MESSAGES)) << c.what;
        EXPECT_EQ(LastTo(kMemoryObject, 0x24),
                  (Bytes{0, 0x24, 0, c.folder, static_cast<std::uint8_t>(c.index >> 8), static_cast<std::uint8_t>(c.index), 15, 0}))
            << c.what;
        Inject(0x14, Bytes{0, 0x25, c.status, 0});
        EXPECT_EQ(LastNote(), c.note) << c.what;
        ClearSeen();
        NoteEnds();
        ASSERT_TRUE(WaitsIn(SMSMT_W_LIST_OPEN)) << c.what;
        EXPECT_EQ(SeenBy(kMenuObject).at(0).payload, (Bytes{0, 0x06})) << c.what;
        const FCD_REQUEST q = ListRequest();
        EXPECT_EQ(q.kind, c.folder) << c.what;
        EXPECT_EQ(q.focus, c.position_after == 0 ? c.position : c.position_after) << c.what;
        InUi([&] { EXPECT_EQ(q.wait_text, ooc_ptr(TEXT_ID(SMSMT_TXT_LIST_AFTER))) << c.what; });
        InUi([] { EXPECT_EQ(smsmt_message(), nullptr); });
        ListLeave();
        EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    }
    // No: nothing erased; the progress panel left: the flow ends.
    ClearSeen();
    OptionsOf(37, 9, 0, 3, smsmt_test::DeliverSubblock({}), false);
    MenuChoose(995);
    ASSERT_TRUE(confq_test::AnswerResult(2));
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    EXPECT_TRUE(LastTo(kMemoryObject, 0x24).empty());
    OptionsOf(37, 9, 0, 3, smsmt_test::DeliverSubblock({}), false);
    MenuChoose(995);
    ASSERT_TRUE(confq_test::AnswerResult(1));
    ASSERT_TRUE(WaitsIn(SMSMT_W_ERASING_MESSAGES));
    InUi([] { ooc_send(g_app, PANELAPP_NOTIFIED, 244, 0, 0); });
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    Inject(0x14, Bytes{0, 0x25, 0, 0});
    EXPECT_EQ(Wait(), SMSMT_W_IDLE) << "the late answer is dropped";
    Down();
}
TEST(SmsMtMenu, DeleteMessage) { OnPhone(DeleteMessage); }

// Move: the folders read, the targets offered (archive, templates, the
// user folders but the current one), the move request, the note with the
// target's name (0x0417 for templates 1 to 20); a message with parts
// missing is refused.
void MoveMessage() {
    Up(false);
    const std::vector<Folder> folders = {{2, u"Inbox"}, {3, u"Outbox"}, {4, u"Archive"}, {5, u"Templates"},
                                         {6, u"Work"},  {7, u"Home"}};
    struct Case {
        const char* what;
        std::uint8_t folder_item, folder;
        std::uint16_t index;
        int choice;
        std::vector<std::u16string> offered;
        std::uint8_t target;
        std::u16string note;
    } const cases[] = {
        {"inbox to Work", 37, 2, 9, 2, {u"Archive", u"Templates", u"Work", u"Home"}, 6, u"Message moved to Work"},
        {"template 3 to Home", 235, 5, 3, 2, {u"Archive", u"Work", u"Home"}, 7, u"Template moved to Home"},
        {"template 21 to archive", 235, 5, 21, 0, {u"Archive", u"Work", u"Home"}, 4, u"Message moved to Archive"},
    };
    bool first = true;
    for (const Case& c : cases) {
        ClearSeen();
        OptionsOf(c.folder_item, c.index, 0, 3,
                  c.folder == 5 ? smsmt_test::SubmitSubblock("", "Hi") : smsmt_test::DeliverSubblock({}), first);
        first = false;
        MenuChoose(1036);
        ASSERT_TRUE(WaitsIn(SMSMT_W_READING_FOLDERS)) << c.what;
        EXPECT_EQ(LastTo(kMemoryObject, 0x12), (Bytes{0, 0x12, 0, 0})) << c.what;
        Inject(0x14, FoldersAnswer(folders));
        const opt_delegApplication* list = ShownOptions();
        ASSERT_NE(list, nullptr) << c.what;
        EXPECT_EQ(OptionTexts(list), c.offered) << c.what;
        ChooseOption(c.choice);
        ASSERT_TRUE(WaitsIn(SMSMT_W_MOVING)) << c.what;
        EXPECT_EQ(LastTo(kMemoryObject, 0x26),
                  (Bytes{0, 0x26, static_cast<std::uint8_t>(c.index >> 8), static_cast<std::uint8_t>(c.index), c.folder, 0, 2,
                         c.target}))
            << c.what;
        Inject(0x14, Bytes{0, 0x27, 0, 0});
        EXPECT_EQ(NoteText(), c.note) << c.what;
        NoteEnds(1);  // abandoned: leave with the menu shown again
        EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    }
    // A failed move; a message with a part missing.
    ClearSeen();
    OptionsOf(37, 9, 0, 3, smsmt_test::DeliverSubblock({}), false);
    MenuChoose(1046);
    Inject(0x14, FoldersAnswer(folders));
    ASSERT_NE(ShownOptions(), nullptr);
    ChooseOption(0);
    ASSERT_TRUE(WaitsIn(SMSMT_W_MOVING));
    Inject(0x14, Bytes{0, 0x27, 3, 0});
    EXPECT_EQ(LastNote(), SMSMT_TXT_MOVE_FAILED);
    NoteEnds(1);
    smsmt_test::DeliverFields part;
    part.parts = 2;
    part.part = 1;
    OptionsOf(37, 9, 0, 3, smsmt_test::DeliverSubblock(part), false);
    MenuChoose(1036);
    Inject(0x14, FoldersAnswer(folders));
    EXPECT_EQ(LastNote(), SMSMT_TXT_MOVE_INCOMPLETE);
    NoteEnds();
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    Down();
}
TEST(SmsMtMenu, MoveMessage) { OnPhone(MoveMessage); }

// A message read at once from the notifier and left by the reader's exit
// is done with: a move from a list the menu opens later comes back to that
// list.
void ReadNowThenMoveFromTheMenu() {
    // The memory server's place keeps its recorder here (the menu flow
    // below answers the application itself), so the notifier is answered
    // as the server answers: the memory status, then one unread message at
    // 17.
    Up(false);
    InUi([] { sms_email_gateway_state_set(0); });
    ASSERT_EQ(NotifierState(), SMSSN_S_STATUS);
    NotifierAnswer(Bytes{0, 0x09, 0, 0});
    ASSERT_TRUE(NotifierSettled());
    Inject(0x02, smsmt_test::Indication(0x04, 40, smsmt_test::DeliverSubblock({"+447700900123", "Hi", 0x11, 0})));
    ASSERT_EQ(NotifierState(), SMSSN_S_COUNT);
    NotifierAnswer(Bytes{0, 0x21, 0, 0, 1, 0, 0, 17});
    ASSERT_TRUE(NotifierSettled());
    EXPECT_EQ(ShownOf(smssn_notification_a()).last, TextOf(SMSSN_TXT_NEW_MESSAGE));
    NotificationKey(SMSSN_NTF_OPEN, smssn_notification_a());
    ASSERT_EQ(Wait(), SMSMT_W_PARAMS_COUNT);
    Inject(0x02, Bytes{0, 0x17, 1, 0});
    ASSERT_TRUE(SettleUntil([] { return Wait() == SMSMT_W_READING; }, 40));
    EXPECT_EQ(ReaderRequest().memory, SMS_MEMORY_PHONE);
    EXPECT_EQ(ReaderRequest().location, 17);
    ReaderLeave(kClearKey);
    ASSERT_EQ(Wait(), SMSMT_W_IDLE);
    ClearSeen();
    OptionsOf(37, 9, 0, 3, smsmt_test::DeliverSubblock({}), true);
    EXPECT_EQ(Flags() & SMSMT_FLAG_READ_NOW, 0);
    MenuChoose(1036);
    Inject(0x14, FoldersAnswer({{2, u"Inbox"}, {4, u"Archive"}, {5, u"Templates"}, {6, u"Work"}}));
    ASSERT_NE(ShownOptions(), nullptr);
    ChooseOption(2);
    ASSERT_TRUE(WaitsIn(SMSMT_W_MOVING));
    Inject(0x14, Bytes{0, 0x27, 0, 0});
    NoteEnds();
    ASSERT_TRUE(WaitsIn(SMSMT_W_LIST_OPEN));
    EXPECT_EQ(ListRequest().kind, 2);
    ListLeave();
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    Down();
}
TEST(SmsMtMenu, ReadNowThenMoveFromTheMenu) { OnPhone(ReadNowThenMoveFromTheMenu); }

// ---- User folders ----

std::vector<Folder> UserFolders(std::size_t n) {
    std::vector<Folder> f = {{2, u"Inbox"}, {3, u"Outbox"}, {4, u"Archive"}, {5, u"Templates"}};
    for (std::size_t i = 0; i < n; ++i) f.push_back({static_cast<std::uint8_t>(6 + i), u"F" + std::u16string(1, u'A' + i)});
    return f;
}

// The folder list from item 1152 (`count` user folders, folder `id` named
// `name`) and the options of folder `id` chosen there (0: none).
void FolderOptionsOf(std::uint8_t id, const std::u16string& name, std::uint16_t count, bool search) {
    std::vector<Folder> folders = UserFolders(count);
    if (id >= 6) folders[4 + id - 6].name = name;
    g_user_folders = FoldersAnswer(folders);
    MenuChoose(1152);
    if (search) NoSearch();
    Inject(0x14, Bytes{0, 0x09, 0, 0});
    ASSERT_TRUE(WaitsIn(SMSMT_W_LIST_OPEN));
    const FCD_REQUEST q = ListRequest();
    EXPECT_EQ(q.kind, SMS_FCD_VIEW_USER_FOLDERS);
    EXPECT_EQ(TitleOf(q), TextOf(SMSMT_TXT_FOLDERS_TITLE));
    InUi([&] { EXPECT_EQ(q.key_a_text, ooc_ptr(TEXT_ID(SMSMT_TXT_LIST_FOLDERS))); });
    ListPick(id >= 6 ? id - 6 : 0);
}

std::u16string WrittenName(const Bytes& m) {
    std::u16string n;
    if (m.size() < 92) return n;
    for (std::size_t c = 0; c < m[7]; ++c) n.push_back(static_cast<char16_t>(m[8 + 2 * c] << 8 | m[9 + 2 * c]));
    return n;
}

// Folder options: open, create (not with 20 user folders: the choices
// shift), rename, delete; create makes the name unique.
void FolderOptionsAndCreate() {
    Up(false);
    FolderOptionsOf(6, u"Work", 3, true);
    const opt_delegApplication* list = ShownOptions();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(OptionTexts(list), (std::vector<std::u16string>{TextOf(SMSMT_TXT_FOLDER_OPEN), TextOf(SMSMT_TXT_FOLDER_CREATE),
                                                             TextOf(SMSMT_TXT_FOLDER_RENAME), TextOf(SMSMT_TXT_FOLDER_DELETE)}));
    ChooseOption(1);
    ASSERT_TRUE(SettleUntil([] { bool s = false; InUi([&] { s = query_driver::Open() != nullptr; }); return s; }, 40));
    InUi([] { ASSERT_TRUE(query_driver::Accept(u"Work")); });
    ASSERT_TRUE(WaitsIn(SMSMT_W_READING_FOLDERS));
    Inject(0x14, FoldersAnswer({{2, u"Inbox"}, {6, u"Work"}, {7, u"Work2"}, {8, u"Other"}}));
    ASSERT_TRUE(WaitsIn(SMSMT_W_WRITING_FOLDER));
    const Bytes w = LastTo(kMemoryObject, 0x10);
    ASSERT_EQ(w.size(), 92u);
    EXPECT_EQ(w[2], 1);
    EXPECT_EQ(w[4], 1);
    EXPECT_EQ(w[5], 88);
    EXPECT_EQ(w[6], 0) << "a new folder";
    EXPECT_EQ(WrittenName(w), u"Work3");
    Inject(0x14, Bytes{0, 0x11, 0, 1});
    EXPECT_EQ(LastNote(), SMSMT_TXT_FOLDER_CREATED);
    NoteEnds();
    ASSERT_TRUE(WaitsIn(SMSMT_W_LIST_OPEN));
    EXPECT_EQ(ListRequest().focus, 3) << "at the new folder, the last";
    ListLeave();
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);

    // Twenty user folders: no create; the second choice renames.
    ClearSeen();
    FolderOptionsOf(7, u"FB", 20, false);
    list = ShownOptions();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(OptionTexts(list), (std::vector<std::u16string>{TextOf(SMSMT_TXT_FOLDER_OPEN), TextOf(SMSMT_TXT_FOLDER_RENAME),
                                                             TextOf(SMSMT_TXT_FOLDER_DELETE)}));
    ChooseOption(1);
    ASSERT_TRUE(WaitsIn(SMSMT_W_READING_ONE_FOLDER));
    EXPECT_EQ(LastTo(kMemoryObject, 0x12), (Bytes{0, 0x12, 7, 0}));
    Inject(0x14, FoldersAnswer({{7, u"FB"}}));
    ASSERT_TRUE(SettleUntil([] { bool s = false; InUi([&] { s = query_driver::Open() != nullptr; }); return s; }, 40));
    std::u16string start;
    InUi([&] { start = query_driver::Text(); });
    EXPECT_EQ(start, u"FB") << "prefilled with the folder's name";
    // Renamed to its own name: kept.
    InUi([] { ASSERT_TRUE(query_driver::Accept(u"FB")); });
    ASSERT_TRUE(WaitsIn(SMSMT_W_READING_FOLDERS));
    Inject(0x14, FoldersAnswer(UserFolders(20)));
    ASSERT_TRUE(WaitsIn(SMSMT_W_WRITING_FOLDER));
    const Bytes r = LastTo(kMemoryObject, 0x10);
    EXPECT_EQ(r[6], 7);
    EXPECT_EQ(WrittenName(r), u"FB");
    // A failed write: 0x090D, then as after the confirmation.
    Inject(0x14, Bytes{0, 0x11, 2, 0});
    EXPECT_EQ(LastNote(), SMSMT_TXT_NOT_DONE);
    NoteEnds();
    ASSERT_TRUE(WaitsIn(SMSMT_W_LIST_OPEN));
    ListLeave();

    // No user folder: create only, titled 0x0AA0.
    FolderOptionsOf(0, u"", 0, false);
    list = ShownOptions();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(OptionTexts(list), (std::vector<std::u16string>{TextOf(SMSMT_TXT_FOLDER_CREATE)}));
    dialog_test::Key(kBackKey);
    ASSERT_TRUE(WaitsIn(SMSMT_W_LIST_OPEN)) << "back to the folder list";
    ListLeave();
    Down();
}
TEST(SmsMtMenu, FolderOptionsAndCreate) { OnPhone(FolderOptionsAndCreate); }

// Delete a folder: an empty one is erased at once; one with messages asks
// again and erases them first under the progress panel.
void DeleteFolder() {
    Up(false);
    struct Case {
        const char* what;
        std::uint16_t messages;
        bool second_question;
    } const cases[] = {{"empty", 0, false}, {"with messages", 2, true}};
    bool first = true;
    for (const Case& c : cases) {
        ClearSeen();
        FolderOptionsOf(6, u"Work", 3, first);
        first = false;
        ASSERT_NE(ShownOptions(), nullptr);
        ChooseOption(3);
        ASSERT_TRUE(WaitsIn(SMSMT_W_CONFIRMING)) << c.what;
        ASSERT_TRUE(confq_test::AnswerResult(1));
        ASSERT_TRUE(WaitsIn(SMSMT_W_BROWSING)) << c.what;
        EXPECT_EQ(LastTo(kMemoryObject, 0x20), (Bytes{0, 0x20, 0, 6, 15, 0, 0, 0})) << c.what;
        Bytes browse = {0, 0x21, 0, 0, static_cast<std::uint8_t>(c.messages), 0};
        for (std::uint16_t i = 0; i < c.messages; ++i) browse.insert(browse.end(), {0, static_cast<std::uint8_t>(i + 1)});
        Inject(0x14, browse);
        if (c.second_question) {
            ASSERT_TRUE(WaitsIn(SMSMT_W_CONFIRMING)) << c.what;
            ASSERT_TRUE(confq_test::AnswerResult(1));
            ASSERT_TRUE(WaitsIn(SMSMT_W_ERASING_MESSAGES)) << c.what;
            EXPECT_EQ(LastTo(kMemoryObject, 0x24), (Bytes{0, 0x24, 0, 6, 0, 0, 15, 0})) << c.what;
            Inject(0x14, Bytes{0, 0x25, 0, 0});
        } else {
            EXPECT_TRUE(LastTo(kMemoryObject, 0x24).empty()) << c.what;
        }
        ASSERT_TRUE(WaitsIn(SMSMT_W_ERASING_FOLDER)) << c.what;
        EXPECT_EQ(LastTo(kMemoryObject, 0x14), (Bytes{0, 0x14, 6, 0})) << c.what;
        Inject(0x14, Bytes{0, 0x15, 0, 0});
        EXPECT_EQ(LastNote(), SMSMT_TXT_FOLDER_DELETED) << c.what;
        NoteEnds();
        ASSERT_TRUE(WaitsIn(SMSMT_W_LIST_OPEN)) << c.what;
        ListLeave();
        EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    }
    Down();
}
TEST(SmsMtMenu, DeleteFolder) { OnPhone(DeleteFolder); }

// ---- The editors ----

// The running editor ended as if it had finished with `mode` (saved: the
// message at `memory`, `location`), its answer given to the application.
void EditorEnds(std::uint16_t event, std::uint8_t mode, std::uint8_t memory = 0, std::uint16_t location = 0) {
    InUi([&] {
        void* e = smsmo_instance();
        ASSERT_NE(e, nullptr);
        ooc_send0(e, SMSMO_DELETE);
        auto* r = static_cast<SmsEditorOutcome*>(os_block_alloc(sizeof(SmsEditorOutcome)));
        *r = SmsEditorOutcome{mode, memory, location};
        ooc_send1(g_app, event, ooc_ptr(r));
    });
}

// Forward (the message's text in the real editor), reply, a new message;
// the editor's finish modes: saved shows the folder's list at the message
// (found by a browse; not found: the last), exit redisplays, back leaves.
void EditorFlows() {
    Up(false);
    smsmt_test::DeliverFields hello;
    hello.text = "Hello there";
    OptionsOf(37, 9, 0, 3, smsmt_test::DeliverSubblock(hello), true);
    MenuChoose(1037);
    ASSERT_TRUE(WaitsIn(SMSMT_W_EDITING));
    std::u16string text;
    InUi([&] { text = smst::S(smsmo_text_buffer()); });
    EXPECT_EQ(text, u"Hello there") << "the message forwarded";
    ClearSeen();
    EditorEnds(SMSMO_STORED_OUTCOME, 3, 2, 14);
    ASSERT_TRUE(WaitsIn(SMSMT_W_BROWSING));
    EXPECT_EQ(LastTo(kMemoryObject, 0x20), (Bytes{0, 0x20, 0, 2, 15, 0, 0, 0}));
    Inject(0x14, Bytes{0, 0x21, 0, 0, 3, 0, 0, 3, 0, 14, 0, 20});
    ASSERT_TRUE(WaitsIn(SMSMT_W_LIST_OPEN));
    EXPECT_EQ(ListRequest().kind, 2);
    EXPECT_EQ(ListRequest().focus, 1);
    ListLeave();
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);

    // Saved where the browse does not find it: the last entry.
    OptionsOf(37, 9, 0, 3, smsmt_test::DeliverSubblock(hello), false);
    MenuChoose(1035);
    ASSERT_TRUE(WaitsIn(SMSMT_W_EDITING));
    EditorEnds(SMSMO_STORED_OUTCOME, 3, 2, 99);
    Inject(0x14, Bytes{0, 0x21, 0, 0, 2, 0, 0, 3, 0, 14});
    ASSERT_TRUE(WaitsIn(SMSMT_W_LIST_OPEN));
    EXPECT_EQ(ListRequest().focus, 1);
    ListLeave();

    // Reply: the editor's reply texts offered; back there ends the editor
    // with back, and the flow leaves.
    OptionsOf(37, 9, 0, 3, smsmt_test::DeliverSubblock(hello), false);
    MenuChoose(1033);
    ASSERT_TRUE(WaitsIn(SMSMT_W_EDITING_REPLY));
    ASSERT_NE(ShownOptions(), nullptr);
    dialog_test::Key(kBackKey);
    ASSERT_TRUE(WaitsIn(SMSMT_W_IDLE));
    InUi([] { EXPECT_EQ(smsmo_instance(), nullptr); });

    // A new message; exit redisplays. An answer in another wait kind is
    // dropped.
    ClearSeen();
    MenuChoose(36);
    ASSERT_TRUE(WaitsIn(SMSMT_W_EDITING));
    InUi([&] { text = smst::S(smsmo_text_buffer()); });
    EditorEnds(SMSMO_REPLY_OUTCOME, 2);
    EXPECT_EQ(Wait(), SMSMT_W_EDITING) << "a reply's answer while writing is dropped";
    InUi([] {
        auto* r = static_cast<SmsEditorOutcome*>(os_block_alloc(sizeof(SmsEditorOutcome)));
        *r = SmsEditorOutcome{2, 0, 0};
        ooc_send1(g_app, SMSMO_STORED_OUTCOME, ooc_ptr(r));
    });
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    EXPECT_EQ(SeenBy(kMenuObject).back().payload, (Bytes{0, 0x06}));

    // To the number typed on the idle screen; back opens the menu at 2223.
    InUi([] {
        if (!EditorApp_object()) EditorApp_create(EDITOR_APP_OBJECT);
        ooc_send(EditorApp_object(), EDITOR_SET_TEXT, 0, ooc_ptr(u"+358401234567"), 0);
    });
    ClearSeen();
    MenuChoose(2223);
    ASSERT_TRUE(WaitsIn(SMSMT_W_EDITING));
    InUi([] { EXPECT_EQ(smst::S(smsmt_typed_number()), u"+358401234567"); });
    EditorEnds(SMSMO_STORED_OUTCOME, 1);
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    ASSERT_EQ(MenuMessages(0x04).size(), 1u);
    EXPECT_EQ(MenuMessages(0x04)[0].first, 2223);

    // A sent message sent again through the editor's sending options: sent
    // (6) reads it again.
    OptionsOf(39, 4, 0, 3, smsmt_test::SubmitSubblock("+4471", "Again"), false);
    MenuChoose(1079);
    ASSERT_TRUE(WaitsIn(SMSMT_W_SENDING_STORED));
    InUi([] {
        void* e = smsmo_instance();
        ASSERT_NE(e, nullptr);
        ooc_send0(e, SMSMO_DELETE);
        auto* r = static_cast<std::uint8_t*>(os_block_alloc(1));
        *r = 6;
        ooc_send1(g_app, SMSMO_SEND_STORED_OUTCOME, ooc_ptr(r));
    });
    ASSERT_TRUE(WaitsIn(SMSMT_W_READING)) << "the message's place known: no header read";
    EXPECT_EQ(ReaderRequest().memory, SMS_MEMORY_SIM);
    EXPECT_EQ(ReaderRequest().location, 4);
    ReaderLeave(kClearKey);
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    Down();
}
TEST(SmsMtMenu, EditorFlows) { OnPhone(EditorFlows); }

// ---- Use details, chat, calendar, details, settings ----

void ReadFromInbox(const std::string& text, bool search, std::uint16_t key) {
    smsmt_test::DeliverFields d;
    d.text = text;
    g_reader_message = smsmt_test::DeliverSubblock(d);
    g_lines = {3, 5, 9};
    MenuChoose(37);
    if (search) NoSearch();
    Inject(0x14, Bytes{0, 0x09, 0, 0});
    ASSERT_TRUE(WaitsIn(SMSMT_W_LIST_OPEN));
    ListPick(1);
    Locate(2, 5, SMS_MEMORY_SIM, 5);
    ReaderLeave(key);
}

// Use details from the menu (the reader's start leaves it no end key, so
// it cannot ask for use details itself): it gets the sender and the text;
// finished: leave; one that another application holds is as backed out
// (the menu opens at 1040).
void UseDetailsFlows() {
    Up(false);
    // From the menu with a message of a sender; finished: leave.
    smsmt_test::DeliverFields call;
    call.text = "Call 0401234";
    OptionsOf(37, 9, 0, 3, smsmt_test::DeliverSubblock(call), true);
    ClearSeen();
    MenuChoose(1040);
    ASSERT_TRUE(WaitsIn(SMSMT_W_USING_DETAILS));
    EXPECT_EQ(sms_mt_peers::udd_starts(), 1u);
    InUi([] { ASSERT_TRUE(sms_mt_peers::udd_send(UDD_WANT_TEXT)); });
    EXPECT_EQ(sms_mt_peers::udd_texts(), u"+447700900123|Call 0401234||$");
    InUi([] { ASSERT_TRUE(sms_mt_peers::udd_send(UDD_ENDED)); });
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    EXPECT_EQ(SeenBy(kMenuObject).back().payload, (Bytes{0, 0x06}));

    // Busy: as backed out.
    OptionsOf(37, 9, 0, 3, smsmt_test::DeliverSubblock({}), false);
    sms_mt_peers::udd_busy(true);
    ClearSeen();
    MenuChoose(1051);
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    const auto opened = MenuMessages(0x04);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, 1040);
    EXPECT_EQ(sms_mt_peers::udd_starts(), 1u);
    Down();
}
TEST(SmsMtMenu, UseDetailsFlows) { OnPhone(UseDetailsFlows); }

void ChatCalendarDetailsSettings() {
    Up(false);
    // Chat with the sender; a new chat.
    OptionsOf(37, 9, 0, 3, smsmt_test::DeliverSubblock({}), true);
    MenuChoose(1034);
    ASSERT_TRUE(WaitsIn(SMSMT_W_CHATTING));
    ClearSeen();
    InUi([] { ASSERT_TRUE(sms_mt_peers::chat_end(2)); });
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    EXPECT_EQ(SeenBy(kMenuObject).back().payload, (Bytes{0, 0x06}));
    MenuChoose(38);
    ASSERT_TRUE(WaitsIn(SMSMT_W_CHATTING));
    InUi([] { ASSERT_TRUE(sms_mt_peers::chat_end(0)); });
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    const auto chats = sms_mt_peers::chat_starts();
    ASSERT_EQ(chats.size(), 2u);
    EXPECT_EQ(chats[0].kind, SMSCHAT_KIND_NUMBER);
    EXPECT_EQ(chats[0].number, u"+447700900123");
    EXPECT_EQ(chats[1].kind, SMSCHAT_KIND_NEW);

    // Copy to the calendar: a note of the message's text, of type 64
    // (written as the calendar's default type 8), its date picked and then
    // adjusted in the date editor (date query mode 0), written to the
    // calendar server under the one id it handed out; the copy done
    // redisplays. Read back from the server as it stored it. Cancelled in
    // the date editor: nothing written, back.
    smsmt_test::DeliverFields hello;
    hello.text = "Meet at ten";
    rtc_test_clock::Reset();
    rtc_test_clock::Set(2004, 6, 7, 10, 0, 0);
    CalendarUp();
    std::uint32_t last_id = 0;
    InUi([&] { last_id = srvcldr_server()->store.note_id_counter; });
    OptionsOf(37, 9, 0, 3, smsmt_test::DeliverSubblock(hello), false);
    ClearSeen();
    MenuChoose(1039);
    ASSERT_TRUE(WaitsIn(SMSMT_W_CALENDAR));
    ASSERT_TRUE(DateEditorShown());
    dialog_test::Key(kKeyA);
    CalendarNoteShown();
    if (::testing::Test::HasFatalFailure()) return;
    std::uint32_t handed_out = 0;
    InUi([&] { handed_out = srvcldr_server()->store.note_id_counter; });
    EXPECT_EQ(handed_out, last_id + 1) << "one note id asked (0x95)";
    const std::vector<std::uint32_t> ids = CalendarNoteIds();
    ASSERT_EQ(ids, std::vector<std::uint32_t>{handed_out}) << "the note written under the id handed out";
    const CalendarNote note = CalendarRead(ids[0]);
    EXPECT_EQ(note.status, CLDR_STATUS_DONE);
    EXPECT_EQ(note.fields.note_id, handed_out);
    EXPECT_EQ(note.fields.category, 0) << "a calendar note";
    EXPECT_EQ(note.subject, u"Meet at ten");
    EXPECT_EQ(note.fields.subject_length, 11);
    EXPECT_EQ(note.fields.type, 8) << "type 64 is the calendar's default type";
    EXPECT_EQ(note.fields.start_year, 2004);
    EXPECT_EQ(note.fields.start_month, 6);
    EXPECT_EQ(note.fields.start_day, 7);
    EXPECT_EQ(note.fields.end_day, 7);
    EXPECT_EQ(note.fields.start_hour, 0xFF) << "no time";
    EXPECT_EQ(note.fields.alarm_lead, 0xFFFFFFFFu) << "no alarm";
    ASSERT_EQ(rtc_test_clock::Starts().size(), 1u) << "today's date from the date and time delegate";
    CalendarNoteEnds();
    ASSERT_TRUE(WaitsIn(SMSMT_W_IDLE));
    EXPECT_EQ(SeenBy(kMenuObject).back().payload, (Bytes{0, 0x06}));
    InUi([] { EXPECT_EQ(smsmt_message(), nullptr); });
    MenuChoose(1050);
    EXPECT_EQ(Wait(), SMSMT_W_IDLE) << "no message: nothing";
    EXPECT_EQ(rtc_test_clock::Starts().size(), 1u);
    OptionsOf(37, 9, 0, 3, smsmt_test::DeliverSubblock(hello), false);
    ClearSeen();
    MenuChoose(1039);
    ASSERT_TRUE(DateEditorShown());
    dialog_test::Key(kKeyB);
    ASSERT_TRUE(WaitsIn(SMSMT_W_IDLE));
    EXPECT_TRUE(SeenBy(kMenuObject).empty()) << "cancelled: no redisplay";
    std::uint32_t total = 0;
    EXPECT_EQ(CalendarNoteIds(&total).size(), 1u);
    EXPECT_EQ(total, 1u) << "cancelled: nothing written";
    InUi([] { EXPECT_EQ(cldr_copyto_live(), 0u); });

    // Details: the reader in mode 4; a template has none.
    OptionsOf(37, 9, 0, 3, smsmt_test::DeliverSubblock({}), false);
    MenuChoose(1043);
    ASSERT_TRUE(WaitsIn(SMSMT_W_READING_FROM_MENU));
    EXPECT_EQ(ReaderRequest().layout, 4);
    InUi([] { EXPECT_EQ(ReaderRequest().label_b, ooc_ptr(TEXT_ID(SMSMT_TXT_KEY_BACK))); });
    ReaderLeave(kClearKey);
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    OptionsOf(235, 3, 0, 3, smsmt_test::SubmitSubblock("", "Hi"), false);
    MenuChoose(1054);
    EXPECT_EQ(LastNote(), SMSMT_TXT_NO_DETAILS);
    NoteEnds();
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);

    // Message settings: back opens the menu at 92 and searches again.
    ClearSeen();
    MenuChoose(92);
    ASSERT_TRUE(WaitsIn(SMSMT_W_SETTINGS));
    void* settings = nullptr;
    InUi([&] { settings = smssettApplication_instance(); });
    ASSERT_NE(settings, nullptr);
    InUi([] { ooc_send0(g_app, SMSSETT_DONE_BACK); });
    EXPECT_EQ(Wait(), SMSMT_W_PARAMS_COUNT);
    const auto opened = MenuMessages(0x04);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, 92);
    Inject(0x02, Bytes{0, 0x17, 0, 0});
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    InUi([&] { ooc_send0(settings, SMSSETT_DELETE); });
    CalendarDown();
    Down();
}
TEST(SmsMtMenu, ChatCalendarDetailsSettings) { OnPhone(ChatCalendarDetailsSettings); }

// ---- Sending ----

// Send from the options menu (the text, the set's PID), as e-mail, from
// the reader's send (operation 5); sent reads the message again, exit
// redisplays; a sender another application holds says 0x0A74.
void SendFlows() {
    Up(false);
    smsmt_test::DeliverFields hello;
    hello.text = "Hello there";
    OptionsOf(37, 9, 0, 3, smsmt_test::DeliverSubblock(hello), true);
    MenuChoose(1044);
    ASSERT_TRUE(WaitsIn(SMSMT_W_SENDING));
    auto sends = sms_mt_peers::sender_starts();
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].event, SMSSEND_START_PLAIN);
    EXPECT_EQ(sends[0].show_notes, 1);
    EXPECT_EQ(sends[0].use_set_pid, 1);
    EXPECT_EQ(sends[0].text, u"Hello there");
    InUi([] { ASSERT_TRUE(sms_mt_peers::sender_answer(SMSSEND_SENT)); });
    ASSERT_TRUE(WaitsIn(SMSMT_W_READING)) << "read again";
    ReaderLeave(kClearKey);
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);

    // As e-mail; exit.
    OptionsOf(37, 9, 0, 3, smsmt_test::DeliverSubblock(hello), false);
    MenuChoose(1922);
    ASSERT_TRUE(WaitsIn(SMSMT_W_SENDING_EMAIL));
    sends = sms_mt_peers::sender_starts();
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[1].event, SMSSEND_START_EMAIL);
    EXPECT_EQ(sends[1].ask_recipient, 1);
    EXPECT_EQ(sends[1].text, u"Hello there") << "the text as the body";
    ClearSeen();
    InUi([] { ASSERT_TRUE(sms_mt_peers::sender_answer(SMSSEND_ENDED)); });
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    EXPECT_EQ(SeenBy(kMenuObject).back().payload, (Bytes{0, 0x06}));

    // The reader's send: as item 1044.
    ReadFromInbox("From the reader", false, kKeyC);
    ASSERT_TRUE(WaitsIn(SMSMT_W_SENDING));
    sends = sms_mt_peers::sender_starts();
    ASSERT_EQ(sends.size(), 3u);
    EXPECT_EQ(sends[2].text, u"From the reader");
    InUi([] { ASSERT_TRUE(sms_mt_peers::sender_answer(SMSSEND_CANCELLED)); });
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);

    // Busy.
    OptionsOf(37, 9, 0, 3, smsmt_test::DeliverSubblock(hello), false);
    sms_mt_peers::sender_busy(true);
    MenuChoose(1923);
    EXPECT_EQ(LastNote(), SMSMT_TXT_SENDER_BUSY);
    NoteEnds();
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    Down();
}
TEST(SmsMtMenu, SendFlows) { OnPhone(SendFlows); }

// ---- Rename, delete all, delete a folder's messages ----

Bytes HeaderAnswer(const std::u16string& name) {
    Bytes b(136, 0);
    b[1] = 0x0F;
    b[3] = 1;
    b[5] = 132;
    b[48] = name.empty() ? 0 : 2;
    b[49] = static_cast<std::uint8_t>(name.size());
    for (std::size_t c = 0; c < name.size(); ++c) {
        b[50 + 2 * c] = static_cast<std::uint8_t>(name[c] >> 8);
        b[51 + 2 * c] = static_cast<std::uint8_t>(name[c]);
    }
    return b;
}

bool QueryShown() {
    return SettleUntil([] {
        bool s = false;
        InUi([&] { s = query_driver::Open() != nullptr; });
        return s;
    }, 40);
}

void RenameMessage() {
    Up(false);
    OptionsOf(37, 9, 0, 3, smsmt_test::DeliverSubblock({}), true);
    MenuChoose(1038);
    ASSERT_TRUE(WaitsIn(SMSMT_W_READING_HEADER));
    EXPECT_EQ(LastTo(kMemoryObject, 0x0E), (Bytes{0, 0x0E, 0, 2, 0, 9, 0, 0}));
    Inject(0x14, HeaderAnswer(u"Old name"));
    ASSERT_TRUE(QueryShown());
    std::u16string start;
    InUi([&] { start = query_driver::Text(); });
    EXPECT_EQ(start, u"Old name");
    InUi([] { ASSERT_TRUE(query_driver::Accept(u"New")); });
    ASSERT_TRUE(WaitsIn(SMSMT_W_RENAMING));
    const Bytes r = LastTo(kMemoryObject, 0x28);
    ASSERT_EQ(r.size(), 92u);
    EXPECT_EQ(r[3], 2);
    EXPECT_EQ(r[5], 9);
    EXPECT_EQ(r[6], 0);
    EXPECT_EQ(r[7], 'N');
    Inject(0x14, Bytes{0, 0x29, 0, 0, 0, 0, 0, 12});
    EXPECT_EQ(LastNote(), SMSMT_TXT_RENAMED);
    InUi([] { EXPECT_EQ(smsmt_current_index(), 12); });
    NoteEnds();
    // The options came from the reader: back to it, the renamed message's
    // place found again.
    Locate(2, 12, SMS_MEMORY_SIM, 12);
    ASSERT_TRUE(WaitsIn(SMSMT_W_READING));
    EXPECT_EQ(ReaderRequest().location, 12);
    ReaderLeave(kKeyB);
    ASSERT_TRUE(WaitsIn(SMSMT_W_LIST_OPEN));
    ListLeave();
    // A failed rename; a message with a part missing.
    OptionsOf(37, 9, 0, 3, smsmt_test::DeliverSubblock({}), false);
    MenuChoose(1048);
    Inject(0x14, HeaderAnswer(u""));
    ASSERT_TRUE(QueryShown());
    InUi([] { ASSERT_TRUE(query_driver::Accept(u"X")); });
    Inject(0x14, Bytes{0, 0x29, 5, 0, 0, 0, 0, 0});
    EXPECT_EQ(LastNote(), SMSMT_TXT_NOT_DONE);
    NoteEnds();
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    smsmt_test::DeliverFields part;
    part.parts = 2;
    OptionsOf(37, 9, 0, 3, smsmt_test::DeliverSubblock(part), false);
    MenuChoose(1038);
    Inject(0x14, HeaderAnswer(u"A"));
    EXPECT_EQ(LastNote(), SMSMT_TXT_RENAME_INCOMPLETE);
    NoteEnds();
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    Down();
}
TEST(SmsMtMenu, RenameMessage) { OnPhone(RenameMessage); }

void DeleteAllMessages() {
    Up(false);
    for (std::uint8_t status : {0, 3}) {
        OptionsOf(37, 9, 0, 3, smsmt_test::DeliverSubblock({}), status == 0);
        MenuChoose(481);
        ASSERT_TRUE(WaitsIn(SMSMT_W_CONFIRMING));
        ASSERT_TRUE(confq_test::AnswerResult(1));
        ASSERT_TRUE(WaitsIn(SMSMT_W_ERASING_ALL));
        EXPECT_EQ(LastTo(kMemoryObject, 0x06), (Bytes{0, 0x06, 0, 255, 1, 0, 0, 0}));
        Inject(0x14, Bytes{0, 0x07, status, 0});
        EXPECT_EQ(LastNote(), status ? SMSMT_TXT_NOT_DONE : SMSMT_TXT_ALL_DELETED);
        NoteEnds();
        ASSERT_TRUE(WaitsIn(SMSMT_W_LIST_OPEN)) << int(status);
        InUi([] { EXPECT_EQ(smsmt_message(), nullptr); });
        ListLeave();
    }
    Down();
}
TEST(SmsMtMenu, DeleteAllMessages) { OnPhone(DeleteAllMessages); }

// The folder chosen (all, the fixed ones, the user folders), the question
// with its name; no unread message: all of them go without a second
// question; with unread ones, no keeps them (selector 14).
void DeleteFolderMessages() {
    Up(false);
    const std::vector<Folder> folders = {{2, u"Inbox"}, {3, u"Outbox"}, {4, u"Archive"}, {5, u"Templates"}, {6, u"Work"}};
    MenuChoose(1194);
    NoSearch();
    Inject(0x14, Bytes{0, 0x09, 0, 0});
    ASSERT_TRUE(WaitsIn(SMSMT_W_READING_FOLDERS));
    Inject(0x14, FoldersAnswer(folders));
    const opt_delegApplication* list = ShownOptions();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(OptionTexts(list), (std::vector<std::u16string>{TextOf(SMSMT_TXT_ERASE_ALL_FOLDERS), u"Inbox", u"Outbox",
                                                             u"Archive", u"Work"}));
    ChooseOption(4);
    ASSERT_TRUE(WaitsIn(SMSMT_W_CONFIRMING));
    EXPECT_EQ(confq_test::Seen().prompt, u"Delete the messages of Work?");
    ASSERT_TRUE(confq_test::AnswerResult(1));
    ASSERT_TRUE(WaitsIn(SMSMT_W_BROWSING));
    EXPECT_EQ(LastTo(kMemoryObject, 0x20), (Bytes{0, 0x20, 0, 6, 1, 0, 0, 0}));
    Inject(0x14, Bytes{0, 0x21, 0, 0, 0, 0});
    ASSERT_TRUE(WaitsIn(SMSMT_W_ERASING_MESSAGES));
    EXPECT_EQ(LastTo(kMemoryObject, 0x24), (Bytes{0, 0x24, 0, 6, 0, 0, 15, 0})) << "no unread one: all";
    Inject(0x14, Bytes{0, 0x25, 0, 0});
    EXPECT_EQ(LastNote(), SMSMT_TXT_FOLDER_ERASED);
    NoteEnds();
    list = ShownOptions();
    ASSERT_NE(list, nullptr) << "the choice again";
    InUi([&] { EXPECT_EQ(list->work->selected, 4) << "at the previous choice"; });
    ChooseOption(1);
    ASSERT_TRUE(WaitsIn(SMSMT_W_CONFIRMING));
    EXPECT_EQ(confq_test::Seen().prompt, u"Delete the messages of Inbox?");
    ASSERT_TRUE(confq_test::AnswerResult(1));
    Inject(0x14, Bytes{0, 0x21, 0, 0, 2, 0, 0, 1, 0, 2});
    ASSERT_TRUE(WaitsIn(SMSMT_W_CONFIRMING)) << "unread ones: asked again";
    ASSERT_TRUE(confq_test::AnswerResult(2));
    ASSERT_TRUE(WaitsIn(SMSMT_W_ERASING_MESSAGES));
    EXPECT_EQ(LastTo(kMemoryObject, 0x24), (Bytes{0, 0x24, 0, 2, 0, 0, 14, 0})) << "no: the read ones";
    Inject(0x14, Bytes{0, 0x25, 0, 0});
    NoteEnds(1);
    EXPECT_EQ(Wait(), SMSMT_W_IDLE);
    Down();
}
TEST(SmsMtMenu, DeleteFolderMessages) { OnPhone(DeleteFolderMessages); }

// ---- Save under a name ----

// The header's name proposed to the message handler; a handler another
// application holds is tried again on the timer (Retrying meanwhile);
// saved: the templates' list at the saved message.
void SaveUnderName() {
    Up(false);
    OptionsOf(37, 9, 0, 3, smsmt_test::DeliverSubblock({}), true);
    void* held = nullptr;
    InUi([&] { held = smshndlrApplication_create(0, dialog_test::Caller()); });
    ASSERT_NE(held, nullptr);
    MenuChoose(1060);
    ASSERT_TRUE(WaitsIn(SMSMT_W_READING_HEADER_HANDLER));
    EXPECT_EQ(LastTo(kMemoryObject, 0x0E), (Bytes{0, 0x0E, 0, 2, 0, 9, 0, 0}));
    Inject(0x14, HeaderAnswer(u"Greeting"));
    EXPECT_EQ(Wait(), SMSMT_W_RETRYING);
    for (int i = 0; i < 3; ++i) dialog_test::Tick();
    EXPECT_EQ(Wait(), SMSMT_W_RETRYING);
    InUi([&] { ooc_send0(held, SMSHNDLR_DELETE); });
    ASSERT_TRUE(WaitsIn(SMSMT_W_HANDLING));
    ClearSeen();
    // The handler's answer: saved as template 7.
    InUi([] {
        auto* a = static_cast<SmshndlrNamedAnswer*>(os_block_alloc(sizeof(SmshndlrNamedAnswer)));
        *a = SmshndlrNamedAnswer{SMSHNDLR_DONE, 5, 7};
        ooc_send1(g_app, SMSHNDLR_NAMED_ANSWER, ooc_ptr(a));
    });
    ASSERT_TRUE(WaitsIn(SMSMT_W_BROWSING));
    EXPECT_EQ(LastTo(kMemoryObject, 0x20), (Bytes{0, 0x20, 0, 5, 15, 0, 0, 0}));
    Inject(0x14, Bytes{0, 0x21, 0, 0, 3, 0, 0, 1, 0, 7, 0, 9});
    ASSERT_TRUE(WaitsIn(SMSMT_W_LIST_OPEN));
    const FCD_REQUEST q = ListRequest();
    EXPECT_EQ(q.kind, 5);
    EXPECT_EQ(q.focus, 1);
    EXPECT_EQ(TitleOf(q), TextOf(SMSMT_TXT_TEMPLATES));
    InUi([] { EXPECT_EQ(smsmt_current_index(), 7); });
    ListLeave();
    Down();
}
TEST(SmsMtMenu, SaveUnderName) { OnPhone(SaveUnderName); }

}  // namespace
}  // namespace sms_mt_test
