// The picture message receiver on a running UI task (the common dialogs'
// harness): made from the start table's entry and started, the real SMS
// memory server beside it (the store, its read-back, the memory status and
// its indications), a recorder in the WDP server's place that keeps what
// reaches resource 0x26, the notifier's stand-in. The WDP server's answers
// and datagrams are given to the application as they would come in.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "os_mem.h"
#include "panel_app.h"
#include "panel_server.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "sms_gms.h"
#include "sms_gms_data.h"
#include "sms_mem_msg.h"
#include "sms_memory_server.h"
#include "sms_sim_memory.h"
#include "sim_msg.h"
#include "sms_msg.h"
#include "service_recorder.h"
#include "sms_subblock.h"
#include "smssn.h"
#include "text.h"
#include "ui_services.h"
#include "ui_scenario.h"
#include "wdp_messages.h"
#include "wdp_server.h"

namespace sms_gms_test {
namespace {

using dialog_test::InUi;
using dialog_test::SettleUntil;
using namespace sms_gms_data;

std::u16string S(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out.push_back(static_cast<char16_t>(*s));
    return out;
}

std::u16string TextOf(std::uint16_t id) {
    std::u16string s;
    InUi([&] { s = S(text_get(TEXT_ID(id), text_current_language)); });
    return s;
}

// ---- The recorder in the WDP server's place, and a client of the memory ----

struct Got {
    std::uint16_t key;
    Bytes bytes;
};
std::mutex g_lock;
std::vector<Got> g_got;

struct Recorder {
    ConnLayer cl;
};
OocWord RecorderIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = kmf_payload_available(p);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_got.push_back({static_cast<std::uint16_t>(a3), Bytes(p, p + n)});
    }
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kRecorderEvents[] = {{CL_MESSAGE_IN, RecorderIn}, {0, nullptr}};
const OocClass kRecorderClass = {&kRecorderClass, &ConnLayer_Class, kRecorderEvents, 1, sizeof(Recorder),
                                 "GmsTestRecorder"};
Recorder g_wdp, g_client;
constexpr std::uint16_t kClientObject = 0x3E;

void Register(Recorder& r, std::uint16_t object, std::uint8_t resource) {
    r.cl = ConnLayer{&kRecorderClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    ASSERT_NE(CM_ComMgr_Register(&r, object, resource), 0);
    CM_ComMgr_SetReady(&r);
}

std::vector<Bytes> GotOf(std::uint16_t key) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Bytes> out;
    for (const Got& g : g_got)
        if (g.key == key) out.push_back(g.bytes);
    return out;
}
std::vector<std::uint16_t> WdpKeys() {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<std::uint16_t> out;
    for (const Got& g : g_got)
        if (g.key >> 8 == WDP_RESOURCE) out.push_back(g.key);
    return out;
}
void ClearGot() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_got.clear();
}

constexpr std::uint16_t Key(std::uint8_t resource, std::uint8_t id) {
    return static_cast<std::uint16_t>(resource << 8 | id);
}
constexpr std::uint16_t kOpen = Key(WDP_RESOURCE, WDP_HANDLE_REQ);
constexpr std::uint16_t kRelease = Key(WDP_RESOURCE, WDP_HANDLE_MARK_REQ);
constexpr std::uint16_t kResume = Key(WDP_RESOURCE, WDP_HANDLE_UNMARK_REQ);

// ---- The application ----

std::uint8_t State() {
    std::uint8_t s = 0;
    InUi([&] { s = smsgms_state(); });
    return s;
}
bool StateIs(std::uint8_t s) {
    return SettleUntil([&] { return State() == s; }, 40);
}
std::uint8_t Paused() {
    std::uint8_t s = 0;
    InUi([&] { s = smsgms_paused(); });
    return s;
}
std::uint8_t FullCount() {
    std::uint8_t s = 0;
    InUi([&] { s = smsgms_full_count(); });
    return s;
}

// A message of resource `resource` reaching the application as the
// framework delivers it.
void Inject(std::uint8_t resource, const Bytes& payload) {
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
        ASSERT_NE(m, nullptr);
        std::memcpy(m, payload.data(), payload.size());
        ooc_send(smsgms_instance(), CL_MESSAGE_IN, 0, ooc_ptr(m), Key(resource, payload[1]));
    });
    dialog_test::Settle();
}

// The WDP server's answers.
// The port's handle in the WDP server's answer.
constexpr std::uint8_t kHandle = 5;
void PortAnswer(std::uint8_t id = WDP_HANDLE_OK_RESP) { Inject(WDP_RESOURCE, {7, id, kHandle, 1, 0, 0x15, 0x8A}); }
void ReleaseAnswer() { Inject(WDP_RESOURCE, {0, WDP_HANDLE_MARK_RESP, 1, 2, 0}); }
void ResumeAnswer() { Inject(WDP_RESOURCE, {0, WDP_HANDLE_UNMARK_RESP, 0, 2, 0}); }
void Send(const Datagram& d) {
    Bytes ind;
    InUi([&] { ind = Indication(d); });
    Inject(WDP_RESOURCE, ind);
}

// A request to the SMS memory server from the client; its answer.
Bytes AskMemory(const Bytes& request, std::uint8_t answer) {
    const std::uint16_t key = Key(SMS_MEMORY_RESOURCE, answer);
    const std::size_t before = GotOf(key).size();
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
        std::memcpy(m, request.data(), request.size());
        CM_ComMgr_SendToResource(SMS_MEMORY_RESOURCE, &g_client, m);
    });
    EXPECT_TRUE(SettleUntil([&] { return GotOf(key).size() > before; }, 40));
    const auto all = GotOf(key);
    return all.size() > before ? all.back() : Bytes{};
}

// The messages of the phone memory's inbox, read back.
struct Stored {
    std::uint16_t location;
    std::u16string text, address;
    Bytes picture;
    std::uint8_t width, height;
};
std::vector<Stored> Inbox() {
    std::vector<Stored> out;
    const Bytes b = AskMemory({1, SMS_MEM_CONCAT_BROWSE_REQ, SMS_MEMORY_PHONE, SMS_FOLDER_INBOX, 15, 0, 0, 0},
                              SMS_MEM_CONCAT_BROWSE_RESP);
    if (b.size() < 6 || b[2] != 0) return out;
    const std::uint16_t n = static_cast<std::uint16_t>(b[4] | b[5] << 8);
    for (std::uint16_t i = 0; i < n && 6u + 2u * i + 1 < b.size(); ++i) {
        const std::uint8_t hi = b[6 + 2 * i], lo = b[7 + 2 * i];
        const Bytes r = AskMemory({2, SMS_MEM_CONCAT_READ_REQ, SMS_MEMORY_PHONE, SMS_FOLDER_INBOX, hi, lo, 0, 0},
                                  SMS_MEM_CONCAT_READ_RESP);
        InUi([&] {
            std::uint8_t status = 0;
            SmsMessage* m = nullptr;
            if (sms_msg_from_cread_reply(r.data(), static_cast<std::uint32_t>(r.size()), &status, &m, nullptr)) {
                Stored s{static_cast<std::uint16_t>(hi << 8 | lo), S(m->text), S(m->address), {}, m->picture_width,
                         m->picture_height};
                if (m->picture) s.picture.assign(m->picture, m->picture + m->picture_length);
                out.push_back(s);
                sms_msg_free(m);
            }
        });
    }
    return out;
}

// Fills the phone memory's inbox with unread messages up to `count`.
void FillInbox(std::size_t count) {
    Bytes chain;
    InUi([&] {
        SmsMessage* m = sms_msg_new();
        m->kind = SMS_KIND_DELIVER;
        m->status = SMS_STATUS_UNREAD;
        static const ucs2_char kText[] = {'f', 'i', 'l', 'l', 0};
        m->text = static_cast<ucs2_char*>(sms_buf_alloc(sizeof kText));
        std::memcpy(m->text, kText, sizeof kText);
        std::uint8_t* q = smsgms_store_request(m);
        ASSERT_NE(q, nullptr);
        chain.assign(q, q + kmf_payload_available(q));
        CM_KMFMes_Free(q);
        sms_msg_free(m);
    });
    for (std::size_t i = 0; i < count; ++i) {
        const Bytes a = AskMemory(chain, SMS_MEM_WRITE_RESP);
        ASSERT_GE(a.size(), 3u);
        ASSERT_EQ(a[2], SMS_MEM_DONE) << i;
    }
}

// The location of the first message in the phone memory's inbox (0 when
// there is none), and its erase through the client.
std::uint16_t FirstInInbox() {
    const Bytes b = AskMemory({1, SMS_MEM_CONCAT_BROWSE_REQ, SMS_MEMORY_PHONE, SMS_FOLDER_INBOX, 15, 0, 0, 0},
                              SMS_MEM_CONCAT_BROWSE_RESP);
    if (b.size() < 8 || b[2] != 0 || (b[4] | b[5] << 8) == 0) return 0;
    return static_cast<std::uint16_t>(b[6] << 8 | b[7]);
}
std::uint16_t InboxCount() {
    const Bytes b = AskMemory({1, SMS_MEM_CONCAT_BROWSE_REQ, SMS_MEMORY_PHONE, SMS_FOLDER_INBOX, 15, 0, 0, 0},
                              SMS_MEM_CONCAT_BROWSE_RESP);
    return b.size() >= 6 && b[2] == 0 ? static_cast<std::uint16_t>(b[4] | b[5] << 8) : 0;
}
void EraseOne() {
    const std::uint16_t l = FirstInInbox();
    ASSERT_NE(l, 0);
    const Bytes a = AskMemory({3, SMS_MEM_ERASE_REQ, SMS_MEMORY_PHONE, SMS_FOLDER_INBOX, static_cast<std::uint8_t>(l >> 8),
                               static_cast<std::uint8_t>(l), 15, 0},
                              SMS_MEM_ERASE_RESP);
    ASSERT_GE(a.size(), 3u);
    ASSERT_EQ(a[2], SMS_MEM_DONE);
    dialog_test::Settle();
}

// ---- The new-message notifier, as the user meets it ----

// What the notifier alerted the user to: the event the application told
// it (0x9961 shows the new-message notification, 0x9960 the full-memory
// one) and the text of the notification shown with the alert.
struct Notice {
    std::uint16_t event;
    std::u16string text;
};
std::vector<Notice> g_notices;

constexpr std::uint16_t kShowNotification = 0x7320;  // the soft notification service's show

// The text of the soft notification `which` last shown (while the notifier
// holds its record).
std::u16string ShownText(const PANEL_DEFINITION* which) {
    OocWord record = 0;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_SOFT_NOTIFICATIONS))
        if (ps_get16(m.code) == kShowNotification && m.a1 == ooc_ptr(which)) record = m.a2;
    std::u16string text;
    InUi([&] {
        const auto* w = ooc_as<const AttrWord>(record);
        if (w) text = S(ooc_as<const ucs2_char>(w[2]));
    });
    return text;
}

// The notices so far: an alert up (its panel shown) is taken with the
// notification it shows, then the user ends it with the panel's key.
std::vector<Notice> Notices() {
    bool alerting = false, full = false;
    InUi([&] {
        const smssnApplication* q = smssn_instance();
        alerting = q && q->g.state == SMSSN_S_ALERTING && dialog_test::PanelOf(q) != nullptr;
        full = q && q->kind == SMSSN_SHOWN_B;
    });
    if (!alerting) return g_notices;
    g_notices.push_back({full ? SMSSN_MEMORY_FULL : SMSSN_STORED,
                         ShownText(full ? smssn_notification_b() : smssn_notification_a())});
    service_recorder::reset();
    InUi([] { ooc_send(smssn_instance(), PANELAPP_NOTIFIED, SMSSN_NTF_ALERT, 0, 0); });
    EXPECT_TRUE(SettleUntil([] {
        std::uint8_t s = 0;
        InUi([&] { s = smssn_instance() ? smssn_instance()->g.state : 0; });
        return s == SMSSN_S_IDLE;
    }, 40)) << "the alert ends by its key";
    return g_notices;
}
void ForgetNotices() {
    Notices();
    g_notices.clear();
}

void Up() {
    ClearGot();
    g_notices.clear();
    InUi([] {
        pmm_test_folder_anew();
        pmm_init();
        SMSMemoryServer_create(SMS_MEMORY_SERVER_OBJECT);
        srvtone_tunecontrol_create(SRVTONE_OBJECT);
        ASSERT_NE(srvtone_tunecontrol_instance(), nullptr);
        // The notifier as the incoming-message application makes and
        // starts it.
        void* q = smssnApplication_create(0, dialog_test::Caller());
        ASSERT_NE(q, nullptr);
        ooc_send0(q, SMSSN_START);
        Register(g_wdp, WDP_SERVER_OBJECT, WDP_RESOURCE);
        Register(g_client, kClientObject, 0);
        smsgms_forget_for_test();
        smsgmsApplication_start_entry(SMSGMS_OBJECT);
        ASSERT_NE(smsgms_instance(), nullptr);
        EXPECT_EQ(smsgms_state(), SMSGMS_S_CONSTRUCTED);
        ooc_send0(smsgms_instance(), CL_START);
    });
    dialog_test::Settle();
}

void EndNotifier() {
    InUi([] {
        if (smssn_instance()) ooc_send0(smssn_instance(), GEN_APP_TERMINATE);
    });
    EXPECT_TRUE(SettleUntil([] {
        bool gone = false;
        InUi([&] { gone = smssn_instance() == nullptr; });
        return gone;
    }, 40)) << "the notifier is freed";
}

void Down() {
    EndNotifier();
    InUi([] {
        srvtone_tunecontrol_delete();
        if (pmm_started()) pmm_stop();
    });
}

// The SIM card server's word that the card keeps no short messages: the
// SIM memory is ready (with no places), the last one; the memory server
// says so with its indication 0x1A.
void SimMemoryReady() {
    InUi([] { ooc_send(sms_memory_server(), SIM_EV_SMS_75, SIM_SMS_NO_SERVICE, 0, 0); });
    dialog_test::Settle();
}

// Up, the port opened, the memory status answered busy until the SIM
// memory is ready, then with room: Idle.
void Opened() {
    Up();
    ASSERT_EQ(State(), SMSGMS_S_OPEN_PORT);
    PortAnswer();
    ASSERT_TRUE(StateIs(SMSGMS_S_WAIT_MEMORY_CHANGE)) << "the SIM memory is not loaded yet";
    SimMemoryReady();
    ASSERT_TRUE(StateIs(SMSGMS_S_IDLE));
    ClearGot();
}

std::size_t g_case = 0;

void OnPhone(void (*scenario)()) {
    dialog_test::PhoneExtras x;
    x.routes = {{SMSGMS_OBJECT, ui_scenario::kUi},
                {SMS_MEMORY_SERVER_OBJECT, ui_scenario::kUi},
                {SRVTONE_OBJECT, ui_scenario::kUi},
                {WDP_SERVER_OBJECT, ui_scenario::kUi},
                {kClientObject, ui_scenario::kUi}};
    dialog_test::UsePhoneExtras(x);
    dialog_test::Run(scenario);
}

// One phone for each of `count` cases, g_case naming it.
void OnPhones(std::size_t count, void (*scenario)()) {
    for (g_case = 0; g_case < count; ++g_case) OnPhone(scenario);
}

Bytes PictureBody() { return Body({Text8Item("Hey"), BitmapItem(72, 28, Bits(72, 28))}); }

// ---- Texts ----

void TextsShown() {
    Up();
    for (std::uint16_t id : {SMSGMS_TXT_NOT_PICTURE, SMSGMS_TXT_UNSUPPORTED}) {
        const std::u16string t = TextOf(id);
        EXPECT_FALSE(t.empty()) << std::hex << id;
        EXPECT_EQ(t.find(u"[text "), std::u16string::npos) << std::hex << id;
    }
    Down();
}
TEST(SmsGms, TextsShown) { OnPhone(TextsShown); }

// ---- Start ----

// The start opens port 5514 for short messages with the origin of the
// data; the handle the answer (0x02 or 0x03) names is the port's; the memory
// status follows; room gives Idle with the port not paused.
void StartOpensThePort() {
    const std::uint8_t answer = g_case == 0 ? WDP_HANDLE_OK_RESP : WDP_HANDLE_FAIL_RESP;
    SCOPED_TRACE(answer);
    Up();
    ASSERT_EQ(State(), SMSGMS_S_OPEN_PORT);
    const auto open = GotOf(kOpen);
    ASSERT_EQ(open.size(), 1u);
    WDP_HandleReqRecord r{};
    ASSERT_NE(wdp_handle_req_unpack(open[0].data(), open[0].size(), &r), nullptr);
    EXPECT_EQ(r.mode, SMSGMS_BEARER);
    EXPECT_EQ(Bytes(r.params, r.params + 8), (Bytes{0, 0, 2, 0x15, 0x8A, 0, 0, 0}));
    wdp_handle_req_free(&r);
    PortAnswer(answer);
    EXPECT_TRUE(StateIs(SMSGMS_S_WAIT_MEMORY_CHANGE));
    EXPECT_EQ(GotOf(Key(SMS_MEMORY_RESOURCE, SMS_MEM_STATUS_RESP)).size(), 0u);
    SimMemoryReady();
    EXPECT_TRUE(StateIs(SMSGMS_S_IDLE));
    std::uint8_t handle = 0;
    InUi([&] { handle = smsgms_port_handle(); });
    EXPECT_EQ(handle, kHandle);
    EXPECT_EQ(Paused(), 0);
    EXPECT_TRUE(GotOf(kRelease).empty());
    Down();
}
TEST(SmsGms, StartOpensThePort) { OnPhones(2, StartOpensThePort); }

// ---- Datagrams ----

// A picture message with a 72 x 28 bitmap and a three-letter 8-bit text:
// released as taken, stored in the inbox after the confirmation with its
// bitmap and the text widened, the notifier told the location, the port
// resumed and the memory status asked again.
void PictureStored() {
    {
        const std::uint8_t format = g_case == 0 ? 0 : SMSGMS_FORMAT_HEX;
        SCOPED_TRACE(format);
        Opened();
        const Bytes body = PictureBody();
        Send({format == SMSGMS_FORMAT_HEX ? Hex(body) : body, format});
        EXPECT_EQ(State(), SMSGMS_S_RELEASE);
        ASSERT_EQ(GotOf(kRelease), (std::vector<Bytes>{{0, WDP_HANDLE_MARK_REQ, kHandle, 1}}));
        EXPECT_TRUE(Inbox().empty()) << "nothing stored before the release is confirmed";
        ReleaseAnswer();
        ASSERT_TRUE(StateIs(SMSGMS_S_NEXT_DATAGRAM));
        EXPECT_EQ(Paused(), 1);
        const auto stored = Inbox();
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].text, u"Hey");
        EXPECT_EQ(stored[0].address, kOriginatorText);
        EXPECT_EQ(stored[0].width, 72);
        EXPECT_EQ(stored[0].height, 28);
        EXPECT_EQ(stored[0].picture, Bits(72, 28));
        const auto seen = Notices();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].event, SMSSN_STORED);
        EXPECT_EQ(seen[0].text, TextOf(SMSSN_TXT_NEW_MESSAGE)) << "the one unread message";
        EXPECT_EQ(GotOf(kResume), (std::vector<Bytes>{{0, WDP_HANDLE_UNMARK_REQ, kHandle}}));
        ResumeAnswer();
        EXPECT_TRUE(StateIs(SMSGMS_S_IDLE));
        EXPECT_EQ(Paused(), 0);
        EXPECT_EQ(WdpKeys(), (std::vector<std::uint16_t>{kRelease, kResume}));
        Down();
    }
}
TEST(SmsGms, PictureStored) { OnPhones(2, PictureStored); }

// What is not a picture message is stored from its sender with text 0x0A9E,
// one with items that are not supported with 0x0465; neither has a bitmap.
void OthersStoredAsText() {
    Bytes odd = Hex(PictureBody());
    odd.pop_back();
    Bytes version = PictureBody();
    version[0] = '1';
    struct Case {
        const char* what;
        Datagram d;
        std::uint16_t text;
    } const cases[] = {
        {"a body that starts with '1'", {version}, SMSGMS_TXT_NOT_PICTURE},
        {"hexadecimal text of an odd length", {odd, SMSGMS_FORMAT_HEX}, SMSGMS_TXT_NOT_PICTURE},
        {"a tone", {Body({Text8Item("Hey"), Item(3, Bytes{1, 2, 3})})}, SMSGMS_TXT_UNSUPPORTED},
    };
    {
        const Case& c = cases[g_case];
        SCOPED_TRACE(c.what);
        Opened();
        Send(c.d);
        ASSERT_EQ(State(), SMSGMS_S_RELEASE);
        ReleaseAnswer();
        ASSERT_TRUE(StateIs(SMSGMS_S_NEXT_DATAGRAM));
        const auto stored = Inbox();
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].text, TextOf(c.text));
        EXPECT_EQ(stored[0].address, kOriginatorText);
        EXPECT_TRUE(stored[0].picture.empty());
        ResumeAnswer();
        EXPECT_TRUE(StateIs(SMSGMS_S_IDLE));
        Down();
    }
}
TEST(SmsGms, OthersStoredAsText) { OnPhones(3, OthersStoredAsText); }

// An indication that cannot be read is dropped in Idle without a release;
// a datagram that comes while one is handled is dropped with its block;
// answers that come in another state change nothing.
void DroppedAndOutOfTurn() {
    Opened();
    Bytes cut;
    InUi([&] { cut = Indication({PictureBody()}); });
    cut.resize(20);
    const unsigned before = dialog_test::LiveBlocks();
    Inject(WDP_RESOURCE, cut);
    EXPECT_EQ(State(), SMSGMS_S_IDLE);
    EXPECT_TRUE(WdpKeys().empty());
    ReleaseAnswer();
    ResumeAnswer();
    EXPECT_EQ(State(), SMSGMS_S_IDLE);
    EXPECT_EQ(Paused(), 0);
    Send({PictureBody()});
    ASSERT_EQ(State(), SMSGMS_S_RELEASE);
    Send({PictureBody()});
    EXPECT_EQ(State(), SMSGMS_S_RELEASE);
    EXPECT_EQ(GotOf(kRelease).size(), 1u);
    PortAnswer();
    ResumeAnswer();
    EXPECT_EQ(State(), SMSGMS_S_RELEASE);
    ReleaseAnswer();
    ASSERT_TRUE(StateIs(SMSGMS_S_NEXT_DATAGRAM));
    ResumeAnswer();
    ASSERT_TRUE(StateIs(SMSGMS_S_IDLE));
    EXPECT_EQ(Inbox().size(), 1u);
    // The notification of the one stored message, put aside by the user:
    // the notifier lets go of what it showed.
    ASSERT_EQ(Notices().size(), 1u);
    InUi([] { ooc_send(smssn_instance(), PANELAPP_NOTIFIED, SMSSN_NTF_DISMISSED, ooc_ptr(smssn_notification_a()), 0); });
    dialog_test::Settle();
    // The notifier keeps its record, text and tone request while it lives.
    EndNotifier();
    EXPECT_LE(dialog_test::LiveBlocks(), before) << "a datagram's block left behind";
    Down();
}
TEST(SmsGms, DroppedAndOutOfTurn) { OnPhone(DroppedAndOutOfTurn); }

// ---- The full phone memory ----

const Bytes kTaken = {0, WDP_HANDLE_MARK_REQ, kHandle, SMSGMS_RELEASE_TAKEN};
const Bytes kFull = {0, WDP_HANDLE_MARK_REQ, kHandle, SMSGMS_RELEASE_FULL};
const Bytes kResumeRequest = {0, WDP_HANDLE_UNMARK_REQ, kHandle};

// A memory indication of the SMS memory server as it comes in.
void MemoryIndication(std::uint8_t id) { Inject(SMS_MEMORY_RESOURCE, {0, id, 0, 0, SMS_MEMORY_PHONE, 0, 0, 0}); }
// The WDP server's indication 0x0B with its cause byte.
void WdpError(std::uint8_t cause) { Inject(WDP_RESOURCE, {0, WDP_UNITDATA_ERROR_IND, 2, 2, 0, 0, cause, 1, cause}); }

// The phone memory holds 150 messages when a picture message is stored:
// the store answer reports it full, the notifier is told 0x9960, the port
// is released as full and stays paused. While paused the memory
// indications ask the memory status: 0x0A with the memory still full
// releases again, with room leaves the port paused; 0x0B with the memory
// full leaves it paused, with room resumes it.
void MemoryFullPausesThePort() {
    Opened();
    FillInbox(SMSGMS_PHONE_MESSAGES_MAX);
    EXPECT_EQ(State(), SMSGMS_S_IDLE);
    EXPECT_TRUE(WdpKeys().empty()) << "the memory indications while not paused ask nothing";
    Send({PictureBody()});
    ASSERT_EQ(State(), SMSGMS_S_RELEASE);
    ReleaseAnswer();
    ASSERT_TRUE(StateIs(SMSGMS_S_RELEASE)) << "released again as full";
    EXPECT_EQ(GotOf(kRelease), (std::vector<Bytes>{kTaken, kFull}));
    EXPECT_TRUE(GotOf(kResume).empty());
    auto seen = Notices();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].event, SMSSN_MEMORY_FULL);
    EXPECT_EQ(seen[0].text, TextOf(SMSSN_TXT_FULL_REPORTED));
    ReleaseAnswer();
    ASSERT_TRUE(StateIs(SMSGMS_S_IDLE));
    EXPECT_EQ(Paused(), 1);
    EXPECT_EQ(InboxCount(), SMSGMS_PHONE_MESSAGES_MAX) << "nothing stored";

    // 0x0B with the memory full: the status, then Idle, still paused.
    ClearGot();
    MemoryIndication(SMS_MEM_ERASED_IND);
    EXPECT_TRUE(StateIs(SMSGMS_S_IDLE));
    EXPECT_TRUE(WdpKeys().empty());
    EXPECT_EQ(Paused(), 1);

    // 0x0A with the memory full: released as full again. Room made meanwhile
    // (the server's 0x0B comes while the release is awaited and is passed).
    MemoryIndication(SMS_MEM_ALMOST_FULL_IND);
    ASSERT_TRUE(StateIs(SMSGMS_S_RELEASE));
    EXPECT_EQ(GotOf(kRelease), (std::vector<Bytes>{kFull}));
    EraseOne();
    EXPECT_EQ(State(), SMSGMS_S_RELEASE);
    ReleaseAnswer();
    ASSERT_TRUE(StateIs(SMSGMS_S_IDLE));

    // 0x0A with room: Idle, still paused.
    ClearGot();
    MemoryIndication(SMS_MEM_ALMOST_FULL_IND);
    EXPECT_TRUE(StateIs(SMSGMS_S_IDLE));
    EXPECT_TRUE(WdpKeys().empty());
    EXPECT_EQ(Paused(), 1);

    // 0x0B with room: resumed.
    MemoryIndication(SMS_MEM_ERASED_IND);
    ASSERT_TRUE(StateIs(SMSGMS_S_NEXT_DATAGRAM));
    EXPECT_EQ(GotOf(kResume), (std::vector<Bytes>{kResumeRequest}));
    ResumeAnswer();
    EXPECT_TRUE(StateIs(SMSGMS_S_IDLE));
    EXPECT_EQ(Paused(), 0);
    EXPECT_EQ(Notices().size(), 1u);
    Down();
}
TEST(SmsGms, MemoryFullPausesThePort) { OnPhone(MemoryFullPausesThePort); }

// The memory full otherwise: at start (the port released as full before
// any datagram), and after the store of the 150th message (stored and
// told, the port resumed, then released as full).
void FullAtStartOrAfterAStore() {
    Up();
    if (g_case == 0) {
        SimMemoryReady();
        FillInbox(SMSGMS_PHONE_MESSAGES_MAX);
        PortAnswer();
        ASSERT_TRUE(StateIs(SMSGMS_S_RELEASE));
        EXPECT_EQ(GotOf(kRelease), (std::vector<Bytes>{kFull}));
        EXPECT_TRUE(Notices().empty()) << "nothing was refused yet";
    } else {
        PortAnswer();
        SimMemoryReady();
        ASSERT_TRUE(StateIs(SMSGMS_S_IDLE));
        FillInbox(SMSGMS_PHONE_MESSAGES_MAX - 1);
        Send({PictureBody()});
        ReleaseAnswer();
        ASSERT_TRUE(StateIs(SMSGMS_S_NEXT_DATAGRAM));
        auto seen = Notices();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].event, SMSSN_STORED);
        ResumeAnswer();
        ASSERT_TRUE(StateIs(SMSGMS_S_RELEASE));
        EXPECT_EQ(GotOf(kRelease), (std::vector<Bytes>{kTaken, kFull}));
        EXPECT_EQ(InboxCount(), SMSGMS_PHONE_MESSAGES_MAX);
    }
    ReleaseAnswer();
    EXPECT_TRUE(StateIs(SMSGMS_S_IDLE));
    EXPECT_EQ(Paused(), 1);
    Down();
}
TEST(SmsGms, FullAtStartOrAfterAStore) { OnPhones(2, FullAtStartOrAfterAStore); }

// The WDP server's indications 0x0B are counted in Idle; the third while
// the port is paused, with cause 10 (refused), tells the notifier 0x9960
// and starts the count again. The memory server's 0x0B clears the count.
void RefusedDatagramsCounted() {
    Opened();
    WdpError(SMSGMS_WDP_REFUSED);
    EXPECT_EQ(FullCount(), 1) << "counted while not paused";
    WdpError(SMSGMS_WDP_REFUSED);
    WdpError(SMSGMS_WDP_REFUSED);
    EXPECT_EQ(FullCount(), 3);
    EXPECT_TRUE(Notices().empty()) << "not paused: nothing told";
    MemoryIndication(SMS_MEM_ERASED_IND);
    EXPECT_EQ(FullCount(), 0);
    // Paused by a full memory at the next status.
    FillInbox(SMSGMS_PHONE_MESSAGES_MAX);
    MemoryIndication(SMS_MEM_ERASED_IND);  // not paused: nothing asked
    EXPECT_TRUE(WdpKeys().empty());
    Send({PictureBody()});
    ReleaseAnswer();
    ReleaseAnswer();
    ASSERT_TRUE(StateIs(SMSGMS_S_IDLE));
    ASSERT_EQ(Paused(), 1);
    ForgetNotices();
    struct Step {
        std::uint8_t cause;
        std::uint8_t count_after;
        bool told;
    } const steps[] = {
        {SMSGMS_WDP_REFUSED, 1, false}, {SMSGMS_WDP_REFUSED, 2, false}, {SMSGMS_WDP_REFUSED, 0, true},
        {22, 1, false},                 {SMSGMS_WDP_REFUSED, 2, false}, {22, 3, false},
        {SMSGMS_WDP_REFUSED, 4, false},
    };
    std::size_t told = 0;
    for (const Step& st : steps) {
        WdpError(st.cause);
        EXPECT_EQ(FullCount(), st.count_after);
        if (st.told) ++told;
        const auto seen = Notices();
        ASSERT_EQ(seen.size(), told);
        if (told) EXPECT_EQ(seen.back().event, SMSSN_MEMORY_FULL);
    }
    Down();
}
TEST(SmsGms, RefusedDatagramsCounted) { OnPhone(RefusedDatagramsCounted); }

// A store that fails for another reason is silent: no notification, the
// port resumed, the memory status asked again. An answer too short for
// its status counts as such a failure.
void FailedStoreIsSilent() {
    Opened();
    Send({PictureBody()});
    ASSERT_EQ(State(), SMSGMS_S_RELEASE);
    const Bytes answer = g_case == 0 ? Bytes{0, SMS_MEM_WRITE_RESP, SMS_MEM_BAD_FOLDER, 2, 0, 0, 0, 0, 0, 0, 0, 0}
                                     : Bytes{0, SMS_MEM_WRITE_RESP};
    // The failure answers before the memory server's own answer comes.
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(5);
        std::memcpy(m, (Bytes{0, WDP_HANDLE_MARK_RESP, 1, 2, 0}).data(), 5);
        ooc_send(smsgms_instance(), CL_MESSAGE_IN, 0, ooc_ptr(m), Key(WDP_RESOURCE, WDP_HANDLE_MARK_RESP));
        ASSERT_EQ(smsgms_state(), SMSGMS_S_STORE);
        std::uint8_t* a = CM_KMFMes_Alloc(static_cast<std::uint32_t>(answer.size()));
        std::memcpy(a, answer.data(), answer.size());
        ooc_send(smsgms_instance(), CL_MESSAGE_IN, 0, ooc_ptr(a), Key(SMS_MEMORY_RESOURCE, SMS_MEM_WRITE_RESP));
    });
    dialog_test::Settle();
    EXPECT_EQ(State(), SMSGMS_S_NEXT_DATAGRAM);
    EXPECT_TRUE(Notices().empty());
    EXPECT_EQ(GotOf(kResume), (std::vector<Bytes>{kResumeRequest}));
    ResumeAnswer();
    EXPECT_TRUE(StateIs(SMSGMS_S_IDLE));
    EXPECT_EQ(Paused(), 0);
    Down();
}
TEST(SmsGms, FailedStoreIsSilent) { OnPhones(2, FailedStoreIsSilent); }

}  // namespace
}  // namespace sms_gms_test
