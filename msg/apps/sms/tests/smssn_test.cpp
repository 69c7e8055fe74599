// The new-message notifier on a running UI task (the common dialogs'
// harness, whose probes in the places of the soft notification and
// indicator services keep every request they get) beside the real SMS
// memory server on a fresh permanent memory and the real tone server.
// The test stores unread messages in the phone memory through a client of
// the memory server, feeds the notifier its owner's events (the harness's
// caller is its owner and records its results) and gives it the memory
// server's indications and the soft notifications' keys as they come in.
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
#include "indicators.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "os_mem.h"
#include "panel_app.h"
#include "panel_server.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "service_recorder.h"
#include "sim_msg.h"
#include "sms_mem_msg.h"
#include "sms_memory_server.h"
#include "sms_msg.h"
#include "sms_sim_memory.h"
#include "sms_subblock.h"
#include "smssn.h"
#include "text.h"
#include "ui_scenario.h"
#include "ui_services.h"

namespace smssn_test {
namespace {

using dialog_test::InUi;
using dialog_test::SettleUntil;
using Bytes = std::vector<std::uint8_t>;

std::u16string S(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out.push_back(static_cast<char16_t>(*s));
    return out;
}
// ASCII texts as 8-bit strings (what a failed check prints).
std::string A(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}
std::u16string TextOf(std::uint16_t id) {
    std::u16string s;
    InUi([&] { s = S(text_get(TEXT_ID(id), text_current_language)); });
    return s;
}
std::u16string Formatted(std::uint16_t id, unsigned n) {
    std::u16string s;
    InUi([&] { s = S(text_format(text_get(TEXT_ID(id), text_current_language), n)); });
    return s;
}

// ---- A client of the memory server ----

struct Got {
    std::uint16_t key;
    Bytes bytes;
};
std::mutex g_lock;
std::vector<Got> g_got;

struct Client {
    ConnLayer cl;
};
OocWord ClientIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = kmf_payload_available(p);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_got.push_back({static_cast<std::uint16_t>(a3), Bytes(p, p + n)});
    }
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(Client), "SmssnTestClient"};
Client g_client;
constexpr std::uint16_t kClientObject = 0x3E;

std::size_t GotCount(std::uint16_t key) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::size_t n = 0;
    for (const Got& g : g_got) n += g.key == key;
    return n;
}
Bytes LastGot(std::uint16_t key) {
    std::lock_guard<std::mutex> lock(g_lock);
    for (auto it = g_got.rbegin(); it != g_got.rend(); ++it)
        if (it->key == key) return it->bytes;
    return {};
}
constexpr std::uint16_t Key(std::uint8_t resource, std::uint8_t id) {
    return static_cast<std::uint16_t>(resource << 8 | id);
}

Bytes AskMemory(const Bytes& request, std::uint8_t answer) {
    const std::uint16_t key = Key(SMS_MEMORY_RESOURCE, answer);
    const std::size_t before = GotCount(key);
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
        std::memcpy(m, request.data(), request.size());
        CM_ComMgr_SendToResource(SMS_MEMORY_RESOURCE, &g_client, m);
    });
    EXPECT_TRUE(SettleUntil([&] { return GotCount(key) > before; }, 40));
    return LastGot(key);
}

// Stores `count` unread messages in the phone memory's inbox; their
// locations.
std::vector<std::uint16_t> Store(std::size_t count) {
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
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0; i < count; ++i) {
        const Bytes a = AskMemory(request, SMS_MEM_WRITE_RESP);
        EXPECT_GE(a.size(), 6u);
        if (a.size() < 6) break;
        EXPECT_EQ(a[2], SMS_MEM_DONE) << i;
        out.push_back(static_cast<std::uint16_t>(a[4] << 8 | a[5]));
    }
    return out;
}

void EraseAll() {
    const Bytes a = AskMemory({3, SMS_MEM_ERASE_SELECTION_REQ, SMS_MEMORY_PHONE, SMS_FOLDER_INBOX, 0, 0, SMS_MASK_ANY, 0},
                              SMS_MEM_ERASE_SELECTION_RESP);
    ASSERT_GE(a.size(), 3u);
}

// The SIM card server's word that the card keeps no short messages: the
// last memory is ready, which the memory server tells with 0x1A.
void SimMemoryReady() {
    InUi([] { ooc_send(sms_memory_server(), SIM_EV_SMS_75, SIM_SMS_NO_SERVICE, 0, 0); });
    dialog_test::Settle();
}

// ---- The notifier ----

smssnApplication* Notifier() {
    smssnApplication* q = nullptr;
    InUi([&] { q = smssn_instance(); });
    return q;
}
std::uint8_t State() {
    std::uint8_t s = 0;
    InUi([&] { s = smssn_instance() ? smssn_instance()->g.state : 0; });
    return s;
}
bool Settled() {
    return SettleUntil([] {
        const std::uint8_t s = State();
        return s == SMSSN_S_IDLE || s == SMSSN_S_ALERTING;
    }, 40);
}

void Event(std::uint16_t event, OocWord a1 = 0, OocWord a2 = 0) {
    InUi([&] { ooc_send(smssn_instance(), event, a1, a2, 0); });
    ASSERT_TRUE(Settled());
}
// An indication of the memory server as the framework hands it over.
void Indication(std::uint8_t id) {
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(8);
        std::memset(m, 0, 8);
        m[1] = id;
        ooc_send(smssn_instance(), CL_MESSAGE_IN, 0, ooc_ptr(m), Key(SMS_MEMORY_RESOURCE, id));
    });
    dialog_test::Settle();
}
// A soft notification's key as the service reports it.
void NotificationKey(std::uint16_t code, const PANEL_DEFINITION* which) {
    InUi([&] { ooc_send(smssn_instance(), PANELAPP_NOTIFIED, code, ooc_ptr(which), 0); });
    dialog_test::Settle();
}

// The owner's results, with the counts they pointed to.
struct Told {
    std::uint16_t event;
    bool with_counts;
    SmssnCounts counts;
};
std::vector<Told> g_told;

// The services' requests.
struct Req {
    std::uint16_t code;
    OocWord a1, a2;
};
std::vector<Req> Requests(std::uint16_t object) {
    std::vector<Req> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(object)) out.push_back({ps_get16(m.code), m.a1, m.a2});
    return out;
}
constexpr std::uint16_t kShow = 0x7320, kRemove = 0x7322;  // soft notification requests
constexpr std::uint16_t kOn = 1, kOff = 3;                  // indicator requests
std::vector<Req> Of(const std::vector<Req>& all, std::uint16_t code, const void* which) {
    std::vector<Req> out;
    for (const Req& r : all)
        if (r.code == code && r.a1 == ooc_ptr(which)) out.push_back(r);
    return out;
}
std::vector<Req> Notifications(std::uint16_t code, const PANEL_DEFINITION* which) {
    return Of(Requests(UI_SERVICE_SOFT_NOTIFICATIONS), code, which);
}
std::vector<Req> IndicatorRequests(std::uint16_t code) {
    return Of(Requests(UI_SERVICE_INDICATORS), code, indicator_descriptor(INDICATOR_MESSAGE_STORED));
}
// The text of a shown notification's record (while the notifier holds it).
std::u16string RecordText(const Req& r) {
    std::u16string s;
    InUi([&] {
        const auto* w = ooc_as<const AttrWord>(r.a2);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w[0], SMSSN_RECORD_WORDS);
        EXPECT_EQ(w[1], 0x30040002u);
        s = S(ooc_as<const ucs2_char>(w[2]));
    });
    return s;
}

struct Tone {
    std::uint8_t id;
    std::uint16_t tone;
    std::uint8_t byte1, byte2, volume;
};
std::vector<Tone> Tones() {
    std::vector<Tone> out;
    for (const Bytes& b : srvtone_tunecontrol_requests())
        if (b.size() >= 9)
            out.push_back({b[1], static_cast<std::uint16_t>(b[2] << 8 | b[3]), b[4], b[5], b[8]});
        else if (b.size() >= 5)
            out.push_back({b[1], static_cast<std::uint16_t>(b[2] << 8 | b[3]), b[4], 0, 0});
    return out;
}
std::size_t Plays(std::uint16_t tone) {
    std::size_t n = 0;
    for (const Tone& t : Tones()) n += t.id == 0x01 && t.tone == tone;
    return n;
}
std::size_t Stops() {
    std::size_t n = 0;
    for (const Tone& t : Tones()) n += t.id == 0x04;
    return n;
}

void ForgetSeen() {
    service_recorder::reset();
    InUi([] { srvtone_tunecontrol_requests_reset(); });
    g_told.clear();
}

// The phone with the memory server, the tone server and the client; the
// notifier made and started (`ready`: the SIM memory ready first, so the
// status check ends at once).
void Up(bool ready = true) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_got.clear();
    }
    g_told.clear();
    dialog_test::OnResult([](const dialog_test::Result& r) {
        if (r.event != SMSSN_WAIT && r.event != SMSSN_CHOSEN) return;
        const auto* c = ooc_as<const SmssnCounts>(r.a1);
        g_told.push_back({r.event, c != nullptr, c ? *c : SmssnCounts{0, 0}});
    });
    InUi([] {
        pmm_test_folder_anew();
        pmm_init();
        SMSMemoryServer_create(SMS_MEMORY_SERVER_OBJECT);
        srvtone_tunecontrol_create(SRVTONE_OBJECT);
        ASSERT_NE(srvtone_tunecontrol_instance(), nullptr);
        g_client.cl = ConnLayer{&kClientClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_client, kClientObject, 0), 0);
        CM_ComMgr_SetReady(&g_client);
    });
    if (ready) SimMemoryReady();
    InUi([] {
        void* q = smssnApplication_create(0, dialog_test::Caller());
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(smssnApplication_create(0, dialog_test::Caller()), q) << "one notifier";
        EXPECT_EQ(smssn_instance()->g.state, SMSSN_S_CONSTRUCTED);
        ooc_send0(q, SMSSN_START);
    });
    if (ready) ASSERT_TRUE(SettleUntil([] { return State() == SMSSN_S_IDLE; }, 40));
    ForgetSeen();
}

void Down() {
    InUi([] {
        if (smssn_instance()) ooc_send0(smssn_instance(), GEN_APP_TERMINATE);
    });
    ASSERT_TRUE(SettleUntil([] { return Notifier() == nullptr; }, 40)) << "the notifier is freed";
    InUi([] {
        srvtone_tunecontrol_delete();
        if (pmm_started()) pmm_stop();
    });
}

void OnPhone(void (*scenario)()) {
    dialog_test::PhoneExtras x;
    x.routes = {{SMS_MEMORY_SERVER_OBJECT, ui_scenario::kUi},
                {SRVTONE_OBJECT, ui_scenario::kUi},
                {kClientObject, ui_scenario::kUi}};
    dialog_test::UsePhoneExtras(x);
    dialog_test::Run(scenario);
}

std::size_t g_case = 0;
void OnPhones(std::size_t count, void (*scenario)()) {
    for (g_case = 0; g_case < count; ++g_case) OnPhone(scenario);
}

// ---- New messages: the text of A by their number ----

struct CountCase {
    std::size_t stored;
    std::uint16_t text;  // 2625 alone, 2620 formatted with the number
};
const CountCase kCountCases[] = {{1, SMSSN_TXT_NEW_MESSAGE}, {2, SMSSN_TXT_NEW_MESSAGES}, {5, SMSSN_TXT_NEW_MESSAGES}};

void NewMessagesCounted() {
    const CountCase& c = kCountCases[g_case];
    Up();
    Store(c.stored);
    Event(SMSSN_STORED);
    const auto shown = Notifications(kShow, smssn_notification_a());
    ASSERT_EQ(shown.size(), 1u) << c.stored;
    const std::u16string expected = c.text == SMSSN_TXT_NEW_MESSAGE ? TextOf(c.text) : Formatted(c.text, c.stored);
    EXPECT_EQ(RecordText(shown[0]), expected) << c.stored;
    if (c.stored == 5) EXPECT_EQ(A(RecordText(shown[0])), "5 new messages");
    if (c.stored == 1) EXPECT_EQ(A(RecordText(shown[0])), "New message");
    // The indicator in its plain form, the alert with the message tone.
    const auto on = IndicatorRequests(kOn);
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0].a2, 0u);
    EXPECT_EQ(State(), SMSSN_S_ALERTING);
    const auto tones = Tones();
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(tones[0].id, 0x01);
    EXPECT_EQ(tones[0].tone, SMSSN_TONE_MESSAGE);
    EXPECT_EQ(tones[0].byte1, 0);
    EXPECT_EQ(tones[0].byte2, 3);
    EXPECT_EQ(tones[0].volume, 255);
    EXPECT_TRUE(SettleUntil([] { return dialog_test::PanelOf(smssn_instance()) != nullptr; }, 40)) << "the alert panel";
    // The user opens A: the owner gets the counts, both notifications go,
    // the tone stops.
    NotificationKey(SMSSN_NTF_OPEN, smssn_notification_a());
    ASSERT_EQ(g_told.size(), 1u);
    EXPECT_EQ(g_told[0].event, SMSSN_CHOSEN);
    ASSERT_TRUE(g_told[0].with_counts);
    EXPECT_EQ(g_told[0].counts.count, c.stored);
    EXPECT_EQ(Notifications(kRemove, smssn_notification_a()).size(), 2u) << "the show's own, the clear's";
    EXPECT_EQ(Stops(), 1u);
    EXPECT_EQ(State(), SMSSN_S_IDLE);
    EXPECT_TRUE(SettleUntil([] { return dialog_test::PanelOf(smssn_instance()) == nullptr; }, 40));
    Down();
}
TEST(Smssn, NewMessagesCounted) { OnPhones(std::size(kCountCases), NewMessagesCounted); }

// No unread message: a count of 0 shows nothing.
void NothingNew() {
    Up();
    Event(SMSSN_STORED);
    EXPECT_TRUE(Notifications(kShow, smssn_notification_a()).empty());
    EXPECT_TRUE(IndicatorRequests(kOn).empty());
    EXPECT_TRUE(Tones().empty());
    EXPECT_EQ(State(), SMSSN_S_IDLE);
    Down();
}
TEST(Smssn, NothingNew) { OnPhone(NothingNew); }

// The keys to let A wait: with the counts while alerting, without them
// once idle.
void WaitKeys() {
    Up();
    Store(1);
    Event(SMSSN_STORED);
    ASSERT_EQ(State(), SMSSN_S_ALERTING);
    NotificationKey(SMSSN_NTF_WAIT, smssn_notification_a());
    ASSERT_EQ(g_told.size(), 1u);
    EXPECT_EQ(g_told[0].event, SMSSN_WAIT);
    EXPECT_TRUE(g_told[0].with_counts);
    Store(1);
    Event(SMSSN_STORED);
    NotificationKey(SMSSN_NTF_ALERT, nullptr);  // the alert panel's key ends the alert
    EXPECT_EQ(State(), SMSSN_S_IDLE);
    NotificationKey(SMSSN_NTF_DISMISSED, smssn_notification_a());
    ASSERT_EQ(g_told.size(), 2u);
    EXPECT_EQ(g_told[1].event, SMSSN_WAIT);
    EXPECT_FALSE(g_told[1].with_counts) << "idle: no counts";
    Down();
}
TEST(Smssn, WaitKeys) { OnPhone(WaitKeys); }

// ---- Memory full, then a new message ----

void MemoryFullThenNew() {
    Up();
    Event(SMSSN_MEMORY_FULL);
    const auto b = Notifications(kShow, smssn_notification_b());
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(RecordText(b[0]), TextOf(SMSSN_TXT_FULL_REPORTED));
    auto on = IndicatorRequests(kOn);
    ASSERT_FALSE(on.empty());
    EXPECT_EQ(on.back().a2, ooc_ptr(smssn_full_argument())) << "the memory-full variant";
    InUi([] {
        const AttrWord* w = smssn_full_argument();
        EXPECT_EQ(w[0], 2u);
        EXPECT_EQ(w[1], 1u);
        EXPECT_EQ(w[2], 0xC00Cu);
    });
    EXPECT_EQ(Plays(SMSSN_TONE_MEMORY_FULL), 1u);
    EXPECT_EQ(Tones().at(0).byte1, 6);
    EXPECT_EQ(State(), SMSSN_S_ALERTING);
    ForgetSeen();
    Store(1);
    Event(SMSSN_STORED);
    EXPECT_EQ(Notifications(kRemove, smssn_notification_b()).size(), 1u) << "B goes";
    const auto a = Notifications(kShow, smssn_notification_a());
    ASSERT_EQ(a.size(), 1u) << "A comes";
    EXPECT_EQ(RecordText(a[0]), TextOf(SMSSN_TXT_NEW_MESSAGE));
    on = IndicatorRequests(kOn);
    ASSERT_FALSE(on.empty());
    EXPECT_EQ(on.back().a2, 0u) << "the plain indicator again";
    EXPECT_EQ(Plays(SMSSN_TONE_MESSAGE), 1u);
    Down();
}
TEST(Smssn, MemoryFullThenNew) { OnPhone(MemoryFullThenNew); }

// B's key while alerting: B goes, the alert ends, the tone stops; a new
// message then shows A with nothing of B left to take down.
void MemoryFullKey() {
    Up();
    Event(SMSSN_MEMORY_FULL);
    ASSERT_EQ(State(), SMSSN_S_ALERTING);
    NotificationKey(SMSSN_NTF_OPEN, smssn_notification_b());
    EXPECT_EQ(State(), SMSSN_S_IDLE);
    EXPECT_EQ(Notifications(kRemove, smssn_notification_b()).size(), 1u);
    EXPECT_EQ(Stops(), 1u);
    EXPECT_TRUE(g_told.empty()) << "B is not reported";
    InUi([] { EXPECT_EQ(smssn_instance()->kind, SMSSN_SHOWN_NONE); });
    ForgetSeen();
    Store(1);
    Event(SMSSN_STORED);
    EXPECT_TRUE(Notifications(kRemove, smssn_notification_b()).empty());
    EXPECT_EQ(Notifications(kShow, smssn_notification_a()).size(), 1u);
    Down();
}
TEST(Smssn, MemoryFullKey) { OnPhone(MemoryFullKey); }

// ---- Requests during the start-up status check: only the last counts ----

void LastRequestAfterStatusCheck() {
    Up(false);
    ASSERT_TRUE(SettleUntil([] { return State() == SMSSN_S_WAIT_READY; }, 40)) << "the SIM memory is not ready";
    Store(2);
    const bool full_last = g_case == 0;
    InUi([&] {
        void* q = smssn_instance();
        ooc_send0(q, SMSSN_REPORT_DONE);
        if (full_last) {
            ooc_send1(q, SMSSN_STORED, 0);
            ooc_send0(q, SMSSN_MEMORY_FULL);
        } else {
            ooc_send0(q, SMSSN_MEMORY_FULL);
            ooc_send1(q, SMSSN_STORED, 0);
        }
        EXPECT_EQ(smssn_instance()->g.state, SMSSN_S_WAIT_READY) << "only remembered";
    });
    EXPECT_TRUE(Notifications(kShow, smssn_notification_a()).empty());
    EXPECT_TRUE(Tones().empty());
    SimMemoryReady();
    ASSERT_TRUE(Settled());
    const auto a = Notifications(kShow, smssn_notification_a());
    const auto b = Notifications(kShow, smssn_notification_b());
    if (full_last) {
        EXPECT_TRUE(a.empty());
        EXPECT_EQ(b.size(), 1u);
        EXPECT_EQ(Plays(SMSSN_TONE_MEMORY_FULL), 1u);
        EXPECT_EQ(Plays(SMSSN_TONE_MESSAGE), 0u);
    } else {
        EXPECT_TRUE(b.empty());
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(RecordText(a[0]), Formatted(SMSSN_TXT_NEW_MESSAGES, 2));
        EXPECT_EQ(Plays(SMSSN_TONE_MESSAGE), 1u);
        EXPECT_EQ(Plays(SMSSN_TONE_MEMORY_FULL), 0u);
    }
    Down();
}
TEST(Smssn, LastRequestAfterStatusCheck) { OnPhones(2, LastRequestAfterStatusCheck); }

// ---- The memory server's memory-full indication twice ----

void FullIndicationTwice() {
    Up();
    Indication(SMS_MEM_ALMOST_FULL_IND);
    Indication(SMS_MEM_ALMOST_FULL_IND);
    const auto b = Notifications(kShow, smssn_notification_b());
    ASSERT_EQ(b.size(), 1u) << "B once";
    EXPECT_EQ(RecordText(b[0]), TextOf(SMSSN_TXT_MEMORY_FULL));
    EXPECT_EQ(Plays(SMSSN_TONE_MEMORY_FULL), 2u) << "the tone twice";
    EXPECT_EQ(State(), SMSSN_S_IDLE) << "no alert panel";
    // B's key takes it down; the next indication shows it again.
    NotificationKey(SMSSN_NTF_WAIT, smssn_notification_b());
    EXPECT_EQ(Notifications(kRemove, smssn_notification_b()).size(), 1u);
    Indication(SMS_MEM_ALMOST_FULL_IND);
    EXPECT_EQ(Notifications(kShow, smssn_notification_b()).size(), 2u);
    Down();
}
TEST(Smssn, FullIndicationTwice) { OnPhone(FullIndicationTwice); }

// ---- A request while a count or a read is awaited ----

void RequestWhileCounting() {
    Up();
    const auto where = Store(1);
    ASSERT_EQ(where.size(), 1u);
    InUi([&] {
        void* q = smssn_instance();
        if (g_case == 0) {
            ooc_send1(q, SMSSN_STORED, 0);
            EXPECT_EQ(smssn_instance()->g.state, SMSSN_S_COUNT);
            ooc_send0(q, SMSSN_MEMORY_FULL);
        } else {
            ooc_send2(q, SMSSN_NEW_MESSAGE, where[0], 1);
            EXPECT_EQ(smssn_instance()->g.state, SMSSN_S_HEADER);
            ooc_send1(q, SMSSN_STORED, 0);
        }
    });
    ASSERT_TRUE(Settled());
    if (g_case == 0) {
        EXPECT_EQ(Notifications(kShow, smssn_notification_a()).size(), 1u);
        EXPECT_EQ(Notifications(kShow, smssn_notification_b()).size(), 1u) << "the memory full after the count";
        EXPECT_EQ(Plays(SMSSN_TONE_MEMORY_FULL), 1u);
    } else {
        // The read reply's flag asks for a count (A and the alert); the
        // remembered request counts and alerts once more after it.
        EXPECT_EQ(Notifications(kShow, smssn_notification_a()).size(), 2u) << "the new messages after the read";
        EXPECT_EQ(Plays(SMSSN_TONE_MESSAGE), 2u);
    }
    Down();
}
TEST(Smssn, RequestWhileCounting) { OnPhones(2, RequestWhileCounting); }

// ---- The indicator is taken down only when it is the notifier's ----

void IndicatorOwnOnly() {
    Up();
    // Nothing shown: the changes take nothing down (the voice mailbox's
    // indicator has the same id).
    Indication(SMS_MEM_READ_IND);
    Event(SMSSN_CHANGED);
    Indication(SMS_MEM_ERASED_IND);
    EXPECT_TRUE(IndicatorRequests(kOff).empty());
    // Its own indicator goes when the messages have been read.
    Store(1);
    Event(SMSSN_STORED);
    ASSERT_EQ(IndicatorRequests(kOn).size(), 1u);
    ForgetSeen();
    EraseAll();  // the memory server tells it with its indication 0x0B
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(IndicatorRequests(kOff).empty());
    EXPECT_EQ(Notifications(kRemove, smssn_notification_a()).size(), 1u);
    ForgetSeen();
    Indication(SMS_MEM_READ_IND);
    EXPECT_TRUE(IndicatorRequests(kOff).empty()) << "already down";
    Down();
}
TEST(Smssn, IndicatorOwnOnly) { OnPhone(IndicatorOwnOnly); }

}  // namespace
}  // namespace smssn_test
