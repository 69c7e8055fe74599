// The class-0 application on a running UI task (the common dialogs'
// harness): created from the start table, the real SMS memory server beside
// it (the save and its read-back), the real options list, the real reader
// and folder list met through their panels and keys (a phonebook of the
// tests' own naming the sender), the real tone server,
// a recorded use-details peer, and a peer in the light server's place that
// keeps what reaches resource 0x3A and sends the SMS server's indications
// and the tests' requests to the memory server. The soft notification and
// note services are the harness's recorders; the keys on the soft
// notification and the ends of notes are given to the application as the
// panel server would report them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "gen_app.h"
#include "kmf_msg.h"
#include "light_server.h"
#include "note_panels.h"
#include "ooc.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel_app.h"
#include "panel_server.h"
#include "pb_test_responder.h"
#include "service_recorder.h"
#include "sm_runtime.h"
#include "sms_class0.h"
#include "sms_class0_peers.h"
#include "sms_fcd.h"
#include "sms_fcd_app.h"
#include "sms_mem_msg.h"
#include "sms_mem_state.h"
#include "sms_memory_server.h"
#include "sms_msg.h"
#include "sms_server_msg.h"
#include "sms_subblock.h"
#include "sms_tpdu.h"
#include "smsread.h"
#include "smsread_app.h"
#include "text.h"
#include "udd.h"
#include "ui_scenario.h"
#include "ui_services.h"
#include "pmm.h"
#include "pmm_test_folder.h"

namespace sms_class0_test {
namespace {

using dialog_test::InUi;
using dialog_test::SettleUntil;
namespace peers = sms_class0_peers;
using Bytes = std::vector<std::uint8_t>;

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

// ---- The peer at the light server's place ----

struct Got {
    std::uint16_t key;
    Bytes bytes;
};
std::mutex g_lock;
std::vector<Got> g_got;
ConnLayer g_peer;

OocWord PeerIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = kmf_payload_available(p);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_got.push_back({static_cast<std::uint16_t>(a3), Bytes(p, p + n)});
    }
    CM_KMFMes_Free(p);
    return 0;
}
extern const OocClass kPeerClass;
OocWord PeerConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&kPeerClass, o, id, a1, a2, a3);
    EXPECT_EQ(CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), static_cast<std::uint8_t>(a3)), a2);
    CM_ComMgr_SetReady(o);
    return ooc_ptr(o);
}
const OocEvent kPeerEvents[] = {{OOC_CONSTRUCT, PeerConstruct}, {CL_MESSAGE_IN, PeerIn}, {0, nullptr}};
const OocClass kPeerClass = {&kPeerClass, &ConnLayer_Class, kPeerEvents, 2, sizeof(ConnLayer), "Class0TestPeer"};

std::vector<Got> Got_() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_got;
}
std::vector<Bytes> GotOf(std::uint16_t key) {
    std::vector<Bytes> out;
    for (const Got& g : Got_())
        if (g.key == key) out.push_back(g.bytes);
    return out;
}

// ---- Messages ----

// A delivered message: `text` in UCS-2 (or 7-bit data for a coding the
// reader cannot show), from +491712345678, with `dcs` and `pid`.
Bytes Deliver(const std::string& text, std::uint8_t dcs, std::uint8_t pid = 0, std::uint8_t septets = 0) {
    SmsTpduRecord r;
    std::memset(&r, 0, sizeof r);
    r.sim_status = SMS_STATUS_UNREAD;
    r.kind = SMS_TPDU_DELIVER;
    const std::uint8_t sc[] = {7, 0x91, 0x94, 0x71, 0x07, 0x16, 0x00, 0x00};
    std::memcpy(r.sc_address, sc, sizeof sc);
    r.first_octet = 0x04;
    r.u.deliver.dcs = dcs;
    r.u.deliver.pid = pid;
    const std::uint8_t originator[] = {12, 0x91, 0x94, 0x71, 0x21, 0x43, 0x65, 0x87};
    std::memcpy(r.u.deliver.originator, originator, sizeof originator);
    const std::uint8_t scts[] = {0x90, 0x30, 0x21, 0x80, 0x10, 0x10, 0x40};
    std::memcpy(r.u.deliver.scts, scts, sizeof scts);
    std::size_t n = 0;
    for (char c : text) {
        r.u.deliver.user_data[n++] = 0;
        r.u.deliver.user_data[n++] = static_cast<std::uint8_t>(c);
    }
    r.u.deliver.udl = static_cast<std::uint8_t>(n);
    if (septets) {
        // 7-bit: all zero septets, each the character '@'.
        std::memset(r.u.deliver.user_data, 0, sizeof r.u.deliver.user_data);
        r.u.deliver.udl = septets;
    }
    Bytes sb;
    InUi([&] {
        std::uint8_t* b = sms_tpdu_to_subblock(&r);
        ASSERT_NE(b, nullptr);
        sb.assign(b, b + b[1]);
        sms_buf_free(b);
    });
    return sb;
}

// The indication 0x04 with `subblocks` after its fixed part, counted
// `count`.
Bytes Indication(const Bytes& subblocks, std::uint8_t count = 1) {
    Bytes ind = {0x21, SMS_RECEIVED_IND, 0, 0, 0, 0, 0, count};
    ind.insert(ind.end(), subblocks.begin(), subblocks.end());
    return ind;
}

// The SMS server's indication, sent to its subscribers.
void Indicate(const Bytes& ind) {
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(ind.size()));
        std::memcpy(m, ind.data(), ind.size());
        CM_ComMgr_SendIndWithResource(&g_peer, SMS_RESOURCE, m);
    });
    dialog_test::Settle();
}

// A request to the SMS memory server from the peer; the answer of id
// `answer`.
Bytes AskMemory(const Bytes& request, std::uint8_t answer) {
    const std::uint16_t key = static_cast<std::uint16_t>(SMS_MEMORY_RESOURCE << 8 | answer);
    const std::size_t before = GotOf(key).size();
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
        std::memcpy(m, request.data(), request.size());
        CM_ComMgr_SendToResource(SMS_MEMORY_RESOURCE, &g_peer, m);
    });
    EXPECT_TRUE(SettleUntil([&] { return GotOf(key).size() > before; }, 40));
    const auto all = GotOf(key);
    return all.size() > before ? all.back() : Bytes{};
}

// The texts of the messages stored in a folder of the phone memory, read
// back through a browse and a read of each.
std::vector<std::u16string> Stored(std::uint8_t folder) {
    std::vector<std::u16string> out;
    const Bytes b = AskMemory({1, SMS_MEM_CONCAT_BROWSE_REQ, SMS_MEMORY_PHONE, folder, 15, 0, 0, 0},
                              SMS_MEM_CONCAT_BROWSE_RESP);
    if (b.size() < 6 || b[2] != 0) return out;
    const std::uint16_t n = static_cast<std::uint16_t>(b[4] | b[5] << 8);
    for (std::uint16_t i = 0; i < n && 6u + 2u * i + 1 < b.size(); ++i) {
        const std::uint8_t hi = b[6 + 2 * i], lo = b[7 + 2 * i];
        const Bytes r = AskMemory({2, SMS_MEM_CONCAT_READ_REQ, SMS_MEMORY_PHONE, folder, hi, lo, 0, 0},
                                  SMS_MEM_CONCAT_READ_RESP);
        InUi([&] {
            std::uint8_t status = 0;
            SmsMessage* m = nullptr;
            if (sms_msg_from_cread_reply(r.data(), static_cast<std::uint32_t>(r.size()), &status, &m, nullptr)) {
                out.push_back(S(m->text));
                sms_msg_free(m);
            }
        });
    }
    return out;
}

// ---- The application ----

constexpr std::uint16_t kPhonebookObject = 0x45;

std::uint8_t Wait() {
    std::uint8_t w = 0;
    InUi([&] { w = smsclass0_wait(); });
    return w;
}
bool WaitsIn(std::uint8_t w) {
    return SettleUntil([&] { return Wait() == w; }, 40);
}
Bytes Pending() {
    Bytes out;
    InUi([&] {
        std::uint16_t n = 0;
        const std::uint8_t* p = smsclass0_pending(&n);
        if (p) out.assign(p, p + n);
    });
    return out;
}
Bytes Current() {
    Bytes out;
    InUi([&] {
        std::uint16_t n = 0;
        const std::uint8_t* p = smsclass0_current(&n);
        if (p) out.assign(p, p + n);
    });
    return out;
}
std::uint8_t Flags() {
    std::uint8_t f = 0;
    InUi([&] { f = smsclass0_flags(); });
    return f;
}
std::uint8_t PanelState() {
    std::uint8_t s = 0;
    InUi([&] { s = smsclass0_panel_state(); });
    return s;
}

// A notification from a panel: the soft notification's (its descriptor
// with it) or another's.
void Notify(std::uint16_t code, bool from_soft = true) {
    InUi([&] {
        ooc_send(smsclass0_instance(), PANELAPP_NOTIFIED, code, from_soft ? ooc_ptr(&smsclass0_soft_notification) : 0, 0);
    });
    dialog_test::Settle();
}

// The requests of the soft notification and note services: {code, value}.
struct Service {
    std::uint16_t code;
    OocWord a1, a2, a3;
};
std::vector<Service> ServiceOf(std::uint16_t object) {
    std::vector<Service> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(object))
        out.push_back({ps_get16(m.code), m.a1, m.a2, m.a3});
    return out;
}

// The text a content list carries (word 2 of the list).
std::u16string ContentText(OocWord content) {
    std::u16string s;
    InUi([&] {
        const auto* c = ooc_as<const AttrWord>(content);
        if (c) s = S(text_get(ooc_as<const ucs2_char>(c[2]), text_current_language));
    });
    return s;
}

std::u16string Announcement(const std::u16string& t) {
    std::u16string s;
    InUi([&] {
        s = S(text_format(TEXT_ID(SMSCLASS0_TXT_ANNOUNCEMENT), reinterpret_cast<const ucs2_char*>(t.c_str())));
    });
    return s;
}

void Prepare() {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_got.clear();
    }
    InUi([] {
        if (!g_peer.cls) {
            g_peer.app_index = COMMMGR_NOT_REGISTERED_INDEX;
            ooc_new(&kPeerClass, &g_peer, LIGHT_SERVER_OBJECT, LIGHT_SERVER_RESOURCE);
        }
        // Made once per phone as the UI task's start table makes them; the
        // application then gets its start.
        if (!smsclass0_instance()) {
            // The permanent memory the phone memory of the SMS store
            // stands on, on a folder of the test's own.
            pmm_test_folder_anew();
            pmm_init();
            SMSMemoryServer_create(SMS_MEMORY_SERVER_OBJECT);
            srvtone_tunecontrol_create(SRVTONE_OBJECT);
            ASSERT_NE(pb_test_responder_create(kPhonebookObject), nullptr);
            smsclass0Application_start_entry(SMSCLASS0_OBJECT);
        }
        if (smsclass0_wait() == SMSCLASS0_W_CONSTRUCTED) ooc_send0(smsclass0_instance(), CL_START);
        // The phone in its normal state, as the state server tells the
        // memory server: the folders carry their names.
        sms_memory_state()->phone_state = SMS_PHONE_STATE_NORMAL;
    });
    service_recorder::reset();
    InUi([] { srvtone_tunecontrol_requests_reset(); });
    pb_test_responder_read_entries({});
    peers::udd_reset();
    dialog_test::ClearResults();
}

void OnPhone(void (*scenario)()) {
    dialog_test::PhoneExtras extras;
    extras.routes = {{SMSCLASS0_OBJECT, ui_scenario::kUi},
                     {SMS_MEMORY_SERVER_OBJECT, ui_scenario::kUi},
                     {LIGHT_SERVER_OBJECT, ui_scenario::kUi},
                     {kPhonebookObject, ui_scenario::kUi}};
    dialog_test::UsePhoneExtras(extras);
    g_peer = ConnLayer{};
    dialog_test::Run(scenario);
}

const std::string kFirst = "Meet at 5", kSecond = "Call me";

// A class-0 message announced from Idle.
void Announced(const std::string& text) {
    Indicate(Indication(Deliver(text, 0x18)));
    ASSERT_EQ(Wait(), SMSCLASS0_W_ANNOUNCED);
}

// The application's reader, its message shown.
bool ReaderShown() {
    bool shown = false;
    InUi([&] {
        const auto* r = static_cast<const smsreadApplication*>(smsclass0_delegate(SMSCLASS0_DELEG_READER));
        shown = r && smsread_live() == 1 && r->g.state == SMSREAD_ST_SHOWN && r->g.panel_owner == SMSREAD_PANEL_MESSAGE &&
                r->g.panel_state == SM_PANEL_OPEN_REPLACEABLE;
    });
    return shown;
}
// What the reader shows: its text, its header, its label C.
struct ReaderView {
    std::u16string text, header;
    OocWord label_c = 0;
};
ReaderView Reading() {
    ReaderView v;
    InUi([&] {
        const auto* r = static_cast<const smsreadApplication*>(smsclass0_delegate(SMSCLASS0_DELEG_READER));
        if (!r) return;
        v.text = S(reinterpret_cast<const ucs2_char*>(r->item_text));
        v.header = S(r->detail.header);
        v.label_c = r->label_c;
    });
    return v;
}

// Select on the soft notification: the reader shows the message.
void ReadIt() {
    Notify(SMSCLASS0_NTF_SELECT);
    ASSERT_TRUE(WaitsIn(SMSCLASS0_W_READING));
    ASSERT_TRUE(SettleUntil(ReaderShown, 40));
}

// The reader's keys: left soft key (options, 1), right soft key (back, 2),
// label C (save, 5), clear (back, 3), the end key (4).
constexpr std::uint16_t kKeyA = 0xE003, kKeyB = 0xE004, kKeyC = 0xE005, kClear = 0xE006, kEnd = 0xE002;

// The reader shown, the user leaves it with `key`; the reader is gone.
void ReaderKey(std::uint16_t key) {
    ASSERT_TRUE(SettleUntil(ReaderShown, 40));
    dialog_test::Key(key);
    ASSERT_TRUE(SettleUntil([] {
        unsigned live = 1;
        InUi([&] { live = smsread_live(); });
        return live == 0;
    }, 40)) << "the reader stays after key " << std::hex << key << " (wait " << int(Wait()) << ")";
    dialog_test::Settle();
}

// ---- The folder list ----

const sms_fcdApplication* List() {
    return static_cast<const sms_fcdApplication*>(smsclass0_delegate(SMSCLASS0_DELEG_LIST));
}
bool ListShown() {
    bool shown = false;
    InUi([&] {
        const auto* l = List();
        shown = l && dialog_test::PanelOf(l) != nullptr && l->g.state == FCD_ST_LIST;
    });
    return shown;
}
// The list shown with its start block; down `moves` lines, then `key`
// (select, the other key or back); the list is gone.
FCD_REQUEST ListKey(std::uint16_t key, int moves = 0, const std::function<void()>& meanwhile = {}) {
    FCD_REQUEST shown{};
    EXPECT_TRUE(WaitsIn(SMSCLASS0_W_FOLDER_LIST));
    EXPECT_TRUE(SettleUntil(ListShown, 40));
    InUi([&] {
        if (List()) shown = List()->request;
    });
    if (meanwhile) meanwhile();
    for (int i = 0; i < moves; ++i) dialog_test::Key(0xE008);
    dialog_test::Key(key);
    EXPECT_TRUE(SettleUntil([] {
        bool gone = false;
        InUi([&] { gone = smsclass0_delegate(SMSCLASS0_DELEG_LIST) == nullptr; });
        return gone;
    }, 40)) << "the list stays after key " << std::hex << key << " (wait " << int(Wait()) << ")";
    dialog_test::Settle();
    return shown;
}
// Back: the end key (the clear key goes to the application's own panel,
// which stops the alert tone with it).
constexpr std::uint16_t kListSelect = 0xE003, kListOther = 0xE004, kListBack = 0xE002;

// The options list shows; its choice `index` (or back, exit) reaches the
// application as the list would report it, the list withdrawn.
void OptionsAnswer(std::uint16_t event, OocWord index = 0) {
    ASSERT_TRUE(WaitsIn(SMSCLASS0_W_OPTIONS));
    InUi([&] {
        void* list = smsclass0_delegate(SMSCLASS0_DELEG_OPTIONS);
        ASSERT_NE(list, nullptr);
        ooc_send0(list, OPT_DELEG_WITHDRAW);
        ooc_send(smsclass0_instance(), event, index, 0, 0);
    });
    dialog_test::Settle();
}

// ---- Texts ----

TEST(SmsClass0, TextsShown) {
    OnPhone([] {
        Prepare();
        for (std::uint16_t id : {SMSCLASS0_TXT_ANNOUNCEMENT, SMSCLASS0_TXT_SAVE, SMSCLASS0_TXT_USE_DETAILS,
                                 SMSCLASS0_TXT_SAVED_IN, SMSCLASS0_TXT_NOT_SAVED, SMSCLASS0_TXT_SELECT,
                                 SMSCLASS0_TXT_SAVE_TO}) {
            const std::u16string t = TextOf(id);
            EXPECT_FALSE(t.empty()) << std::hex << id;
            EXPECT_EQ(t.find(u"[text "), std::u16string::npos) << std::hex << id;
        }
    });
}

// ---- Arrival ----

// Class 0 by the data coding ((dcs & 0xD3) = 0x10 or (dcs & 0xFB) = 0xF0)
// and one deliver sub-block: announced at once, with the light request,
// the soft notification and the note showing the message, the panel
// requested; nothing stored. Anything else is left alone.
TEST(SmsClass0, OnlyASingleClassZeroDeliverIsAnnounced) {
    OnPhone([] {
        struct Case {
            const char* what;
            std::uint8_t dcs;
            std::uint8_t count;
            std::uint8_t type;
            bool announced;
        } const cases[] = {
            {"7-bit class 0", 0x10, 1, SMS_SB_DELIVER, true},
            {"UCS-2 class 0", 0x18, 1, SMS_SB_DELIVER, true},
            {"8-bit class 0", 0xF4, 1, SMS_SB_DELIVER, true},
            {"data class 0", 0xF0, 1, SMS_SB_DELIVER, true},
            {"class 1", 0x11, 1, SMS_SB_DELIVER, false},
            {"data class 1", 0xF1, 1, SMS_SB_DELIVER, false},
            {"no class", 0x08, 1, SMS_SB_DELIVER, false},
            {"two sub-blocks", 0x18, 2, SMS_SB_DELIVER, false},
            {"other TPDU", 0x18, 1, SMS_SB_OTHER, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Prepare();
            Bytes sb = Deliver(kFirst, c.dcs);
            sb[0] = c.type;
            Indicate(Indication(sb, c.count));
            if (!c.announced) {
                EXPECT_EQ(Wait(), SMSCLASS0_W_IDLE);
                EXPECT_TRUE(Pending().empty());
                EXPECT_TRUE(GotOf(LIGHT_SERVER_RESOURCE << 8 | LIGHT_CONTROL_REQ).empty());
                EXPECT_TRUE(ServiceOf(UI_SERVICE_SOFT_NOTIFICATIONS).empty());
                EXPECT_TRUE(ServiceOf(UI_SERVICE_NOTES).empty());
                continue;
            }
            ASSERT_EQ(Wait(), SMSCLASS0_W_ANNOUNCED);
            EXPECT_EQ(Pending(), sb);
            const auto light = GotOf(LIGHT_SERVER_RESOURCE << 8 | LIGHT_CONTROL_REQ);
            ASSERT_EQ(light.size(), 1u);
            EXPECT_EQ(light[0], (Bytes{0, LIGHT_CONTROL_REQ, 3, 1, 0, 0, 0, 0}));
            const auto soft = ServiceOf(UI_SERVICE_SOFT_NOTIFICATIONS);
            ASSERT_EQ(soft.size(), 1u);
            EXPECT_EQ(soft[0].code, 0x7320);
            EXPECT_EQ(soft[0].a1, ooc_ptr(&smsclass0_soft_notification));
            EXPECT_EQ(soft[0].a3, SMSCLASS0_SOFT_PRIORITY);
            std::u16string text;
            InUi([&] {
                SmsMessage* m = sms_msg_parse_subblocks(sb.data(), static_cast<std::uint32_t>(sb.size()), 1);
                text = S(m->text);
                sms_msg_free(m);
            });
            const std::u16string shown = Announcement(text);
            if (c.dcs == 0x18) EXPECT_EQ(text, u"Meet at 5");
            EXPECT_EQ(ContentText(soft[0].a2), shown);
            InUi([&] {
                const auto* content = ooc_as<const AttrWord>(soft[0].a2);
                EXPECT_EQ(content[0], 6u);
                EXPECT_EQ(content[1], 0x30040002u);
                EXPECT_EQ(content[3], 0xC0100002u);
                EXPECT_EQ(content[4], 0xC0450000u);
                EXPECT_EQ(content[5], 0xC0460003u);
            });
            const auto notes = ServiceOf(UI_SERVICE_NOTES);
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].a1, ooc_ptr(&NOTE_NOTICE));
            EXPECT_EQ(notes[0].a2, soft[0].a2) << "the note shares the announcement's content";
            EXPECT_TRUE(Flags() & SMSCLASS0_FLAG_SOFT_SHOWN);
            EXPECT_TRUE(SettleUntil([] { return PanelState() == SM_PANEL_OPEN_REPLACEABLE; }, 40));
            EXPECT_TRUE(Stored(2).empty()) << "a flash message is not stored";
            Notify(SMSCLASS0_NTF_RIGHT);  // discarded for the next case
            ASSERT_TRUE(WaitsIn(SMSCLASS0_W_IDLE));
        }
    });
}

// Indications that lie about their sub-block are logged and dropped: a
// length past the indication's end, a length too short for the coding
// byte, an indication cut before its sub-block. The whole one is taken.
TEST(SmsClass0, MalformedIndicationsAreDropped) {
    OnPhone([] {
        Prepare();
        const Bytes whole = Indication(Deliver(kFirst, 0x18));
        struct Case {
            const char* what;
            Bytes ind;
            bool announced;
        };
        Bytes past = whole, short_length = whole;
        past[9] = static_cast<std::uint8_t>(whole.size() - 8 + 1);
        short_length[9] = 4;
        const Case cases[] = {
            {"length one past the end", past, false},
            {"length short of the coding byte", short_length, false},
            {"cut before the sub-block", Bytes(whole.begin(), whole.begin() + 9), false},
            {"id only", Bytes{0x21, SMS_RECEIVED_IND}, false},
            {"whole", whole, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Indicate(c.ind);
            EXPECT_EQ(Wait(), c.announced ? SMSCLASS0_W_ANNOUNCED : SMSCLASS0_W_IDLE);
        }
        EXPECT_EQ(Pending(), Bytes(whole.begin() + 8, whole.end()));
    });
}

// The announcement holds at most 160 characters: the prefix and a text
// that just fit, and one character more cut.
TEST(SmsClass0, TheAnnouncementIsCutAt160) {
    OnPhone([] {
        Prepare();
        const std::u16string prefix = Announcement(u"");
        ASSERT_LT(prefix.size(), 160u);
        const std::size_t fits = 160 - prefix.size();
        for (std::size_t n : {fits, fits + 1}) {
            SCOPED_TRACE(n);
            Prepare();
            Indicate(Indication(Deliver("", 0x10, 0, static_cast<std::uint8_t>(n))));
            ASSERT_EQ(Wait(), SMSCLASS0_W_ANNOUNCED);
            std::u16string shown;
            InUi([&] { shown = S(smsclass0_announcement()); });
            EXPECT_EQ(shown, prefix + std::u16string(fits, u'@'));
            Notify(SMSCLASS0_NTF_LEFT);
            ASSERT_TRUE(WaitsIn(SMSCLASS0_W_IDLE));
        }
    });
}

// Two in quick succession: the second replaces the first as pending, the
// note shows again and the soft notification is updated with the second;
// discarding it returns to Idle with the panel given up.
TEST(SmsClass0, TheNewerReplacesTheOneAnnouncedAndDiscardEnds) {
    OnPhone([] {
        for (std::uint16_t key : {SMSCLASS0_NTF_LEFT, SMSCLASS0_NTF_RIGHT}) {
            SCOPED_TRACE(key);
            Prepare();
            Announced(kFirst);
            const Bytes second = Deliver(kSecond, 0x18);
            Indicate(Indication(second));
            EXPECT_EQ(Wait(), SMSCLASS0_W_ANNOUNCED);
            EXPECT_EQ(Pending(), second);
            const auto soft = ServiceOf(UI_SERVICE_SOFT_NOTIFICATIONS);
            ASSERT_EQ(soft.size(), 2u);
            EXPECT_EQ(soft[1].code, 0x7321) << "updated, not shown twice";
            EXPECT_EQ(ContentText(soft[1].a2), Announcement(u"Call me"));
            EXPECT_EQ(ServiceOf(UI_SERVICE_NOTES).size(), 2u);
            EXPECT_EQ(GotOf(LIGHT_SERVER_RESOURCE << 8 | LIGHT_CONTROL_REQ).size(), 1u) << "lit once, from Idle";
            ASSERT_TRUE(SettleUntil([] { return PanelState() == SM_PANEL_OPEN_REPLACEABLE; }, 40));
            Notify(SMSCLASS0_NTF_SELECT, false);  // not from the soft notification: nothing
            EXPECT_EQ(Wait(), SMSCLASS0_W_ANNOUNCED);
            Notify(key);
            EXPECT_EQ(Wait(), SMSCLASS0_W_IDLE);
            // The notes are not awaited: what they show outlives the flow.
            InUi([&] {
                for (const Service& n : ServiceOf(UI_SERVICE_NOTES)) {
                    EXPECT_TRUE(os_block_known(ooc_as<void>(n.a2)));
                    EXPECT_TRUE(os_block_known(ooc_as<void>(ooc_as<const AttrWord>(n.a2)[2])));
                }
            });
            EXPECT_EQ(ContentText(ServiceOf(UI_SERVICE_NOTES).back().a2), Announcement(u"Call me"));
            EXPECT_TRUE(Pending().empty());
            EXPECT_FALSE(Flags() & SMSCLASS0_FLAG_SOFT_SHOWN);
            EXPECT_TRUE(SettleUntil([] { return PanelState() == SM_PANEL_NONE; }, 40));
            InUi([] { EXPECT_EQ(smsread_live(), 0u) << "no reader started"; });
        }
    });
}

// A message arriving while the first is read stays pending (the soft
// notification shown again, the wait unchanged) and is announced again
// when the reading ends; reading it then reads the second.
TEST(SmsClass0, OneArrivingWhileReadingWaitsForTheEnd) {
    OnPhone([] {
        Prepare();
        const Bytes first = Deliver(kFirst, 0x18), second = Deliver(kSecond, 0x18);
        Indicate(Indication(first));
        ReadIt();
        EXPECT_EQ(Reading().text, u"Meet at 5");
        EXPECT_EQ(Reading().header, u"+491712345678");
        EXPECT_EQ(Reading().label_c, ooc_ptr(TEXT_ID(SMSCLASS0_TXT_SAVE))) << "label C saves";
        EXPECT_FALSE(Flags() & SMSCLASS0_FLAG_SOFT_SHOWN);
        Indicate(Indication(second));
        EXPECT_EQ(Wait(), SMSCLASS0_W_READING);
        EXPECT_EQ(Current(), first);
        EXPECT_EQ(Pending(), second);
        const auto soft = ServiceOf(UI_SERVICE_SOFT_NOTIFICATIONS);
        ASSERT_EQ(soft.size(), 2u);
        EXPECT_EQ(soft[1].code, 0x7320) << "shown again: the first one went with select";
        EXPECT_TRUE(Flags() & SMSCLASS0_FLAG_SOFT_SHOWN);
        ReaderKey(kKeyB);
        ASSERT_TRUE(WaitsIn(SMSCLASS0_W_ANNOUNCED));
        EXPECT_TRUE(Current().empty());
        ReadIt();
        EXPECT_EQ(Reading().text, u"Call me");
        EXPECT_EQ(Current(), second);
        ReaderKey(kKeyB);  // the right soft key, back: the flow ends as well
        EXPECT_TRUE(WaitsIn(SMSCLASS0_W_IDLE));
    });
}

// ---- Save ----

// The note after a save: its kind and text.
struct SaveNote {
    OocWord kind = 0;
    std::u16string text;
};
SaveNote LastNote() {
    SaveNote n;
    const auto notes = ServiceOf(UI_SERVICE_NOTES);
    if (notes.empty()) return n;
    n.kind = notes.back().a1;
    InUi([&] {
        const auto* t = ooc_as<const text_param>(notes.back().a2);
        n.text = S(text_get(ooc_as<const ucs2_char>(t->text), text_current_language));
    });
    return n;
}
std::u16string SavedIn(const std::u16string& folder) {
    std::u16string s;
    InUi([&] { s = S(text_format(TEXT_ID(SMSCLASS0_TXT_SAVED_IN), reinterpret_cast<const ucs2_char*>(folder.c_str()))); });
    return s;
}
// The name the phone memory gives its fixed folder (4), the first line of
// the folder choice (the inbox and outbox are not offered).
std::u16string FixedFolderName() {
    std::u16string name;
    InUi([&] { name = S(text_get(TEXT_ID(0x045C), text_current_language)); });
    return name;
}

// From the options list (the reader's header, the sender's phonebook name,
// as its title): the folder list in its save view; the chosen folder gets
// the message with 0x044C naming it, and the options list shows again at
// once. The message reads back from the SMS memory server.
TEST(SmsClass0, SavedIntoTheChosenFolderReadsBack) {
    OnPhone([] {
        Prepare();
        pb_test_responder_read_entries({u"Ann"});
        const Bytes first = Deliver(kFirst, 0x18);
        Indicate(Indication(first));
        ReadIt();
        ReaderKey(kKeyA);
        ASSERT_TRUE(WaitsIn(SMSCLASS0_W_OPTIONS));
        InUi([] { EXPECT_EQ(S(smsclass0_sender_name()), u"Ann"); });
        OptionsAnswer(OPT_DELEG_CHOSEN, 0);
        const FCD_REQUEST list = ListKey(kListSelect);
        EXPECT_EQ(list.kind, SMSCLASS0_VIEW_SAVE);
        EXPECT_EQ(list.key_a_text, ooc_ptr(TEXT_ID(SMSCLASS0_TXT_SELECT)));
        EXPECT_EQ(S(list.title), TextOf(SMSCLASS0_TXT_SAVE_TO));
        EXPECT_EQ(list.focus, 0);
        ASSERT_TRUE(WaitsIn(SMSCLASS0_W_OPTIONS)) << "back to the options once saved";
        InUi([] { EXPECT_EQ(smsclass0_chosen_folder(), SMS_FOLDER_FIXED); });
        const std::u16string expected = SavedIn(FixedFolderName());
        const auto notes = ServiceOf(UI_SERVICE_NOTES);
        ASSERT_FALSE(notes.empty());
        EXPECT_EQ(notes.back().a1, ooc_ptr(&NOTE_WAIT));
        InUi([&] { EXPECT_EQ(S(smsclass0_save_note()), expected); });
        EXPECT_EQ(Stored(SMS_FOLDER_FIXED), std::vector<std::u16string>{u"Meet at 5"});
        EXPECT_TRUE(Stored(SMS_FOLDER_INBOX).empty());
        EXPECT_EQ(Current(), first) << "the message stays current";
        OptionsAnswer(OPT_DELEG_KEY);
        EXPECT_EQ(Wait(), SMSCLASS0_W_IDLE);
        EXPECT_TRUE(Current().empty());
        // The confirmation is not awaited: its text outlives the flow.
        InUi([&] {
            EXPECT_TRUE(os_block_known(ooc_as<void>(notes.back().a2)));
            EXPECT_EQ(S(ooc_as<const ucs2_char>(ooc_as<const text_param>(notes.back().a2)->text)), expected);
        });
    });
}

// The reader's header (the sender's name) titles the options list, at most
// 40 characters; without a name the sender's number.
TEST(SmsClass0, TheReadersNameTitlesTheOptions) {
    OnPhone([] {
        const std::u16string forty(40, u'n');
        struct Case {
            std::u16string name, title;
        } const cases[] = {{forty, forty}, {forty + u"x", forty}, {u"", u"+491712345678"}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name.size());
            Prepare();
            if (!c.name.empty()) pb_test_responder_read_entries({c.name});
            Announced(kFirst);
            ReadIt();
            ReaderKey(kKeyA);
            ASSERT_TRUE(WaitsIn(SMSCLASS0_W_OPTIONS));
            InUi([&] { EXPECT_EQ(S(smsclass0_sender_name()), c.title); });
            OptionsAnswer(OPT_DELEG_KEY);
            ASSERT_TRUE(WaitsIn(SMSCLASS0_W_IDLE));
        }
    });
}

// From the reader (label C): the list's other key (its "Back") reads the
// message again; a write the memory server refuses (into a folder erased
// while the list showed it) shows 0x08C7 and the reader again, the message
// still current and saved on the next try; back on the folder list ends
// the flow.
TEST(SmsClass0, SaveFromTheReaderBackRefusedAndLeft) {
    OnPhone([] {
        Prepare();
        const Bytes first = Deliver(kFirst, 0x18);
        Indicate(Indication(first));
        ReadIt();
        ReaderKey(kKeyC);
        ListKey(kListOther);
        ASSERT_TRUE(WaitsIn(SMSCLASS0_W_READING)) << "the other key reads it again";
        ASSERT_TRUE(SettleUntil(ReaderShown, 40));
        EXPECT_EQ(Reading().text, u"Meet at 5");

        // A user folder "Work" (6): the third line after the fixed folder
        // and the templates.
        Bytes work = {3, SMS_MEM_FOLDER_WRITE_REQ, 1, 0, 1, 88, SMS_FOLDER_USER_FIRST, 4};
        for (char c : std::string("Work")) work.insert(work.end(), {0, static_cast<std::uint8_t>(c)});
        work.resize(4 + 88, 0);
        ASSERT_EQ(AskMemory(work, SMS_MEM_FOLDER_WRITE_RESP).at(2), 0);
        ReaderKey(kKeyC);
        ListKey(kListSelect, 2, [] {
            const Bytes erased =
                AskMemory({4, SMS_MEM_FOLDER_ERASE_REQ, SMS_FOLDER_USER_FIRST, 0}, SMS_MEM_FOLDER_ERASE_RESP);
            ASSERT_GE(erased.size(), 3u);
            EXPECT_EQ(erased[2], 0);
        });
        ASSERT_TRUE(WaitsIn(SMSCLASS0_W_READING));
        InUi([] { EXPECT_EQ(smsclass0_chosen_folder(), SMS_FOLDER_USER_FIRST); });
        const SaveNote refused = LastNote();
        EXPECT_EQ(refused.kind, ooc_ptr(&NOTE_NOTICE));
        EXPECT_EQ(refused.text, TextOf(SMSCLASS0_TXT_NOT_SAVED));
        EXPECT_EQ(Current(), first);
        EXPECT_TRUE(Stored(SMS_FOLDER_USER_FIRST).empty());

        ReaderKey(kKeyC);
        ListKey(kListSelect);
        ASSERT_TRUE(WaitsIn(SMSCLASS0_W_READING));
        EXPECT_EQ(LastNote().text, SavedIn(FixedFolderName()));
        EXPECT_EQ(Stored(SMS_FOLDER_FIXED).size(), 1u);

        ReaderKey(kKeyC);
        ListKey(kListBack);
        ASSERT_TRUE(WaitsIn(SMSCLASS0_W_IDLE));
        EXPECT_EQ(Stored(SMS_FOLDER_FIXED).size(), 1u);
        InUi([] { EXPECT_EQ(smsclass0_depth(), 0); });
    });
}

// A folder list that closes without its result (ended from outside while
// it shows) ends the flow: nothing waits on the freed list.
TEST(SmsClass0, AFolderListClosedWithoutItsResultEndsTheFlow) {
    OnPhone([] {
        Prepare();
        Announced(kFirst);
        ReadIt();
        ReaderKey(kKeyC);
        ASSERT_TRUE(WaitsIn(SMSCLASS0_W_FOLDER_LIST));
        ASSERT_TRUE(SettleUntil(ListShown, 40));
        InUi([] { ooc_send0(smsclass0_delegate(SMSCLASS0_DELEG_LIST), SMS_FCD_END); });
        ASSERT_TRUE(WaitsIn(SMSCLASS0_W_IDLE));
        InUi([] { EXPECT_EQ(smsclass0_delegate(SMSCLASS0_DELEG_LIST), nullptr); });
        EXPECT_TRUE(Current().empty());
        // The next message is read as ever.
        Announced(kSecond);
        ReadIt();
        ReaderKey(kKeyB);
        EXPECT_TRUE(WaitsIn(SMSCLASS0_W_IDLE));
    });
}

// ---- Use details ----

// The texts: the message text, then the sender's number unless the
// message is an e-mail (protocol identifier 0x32), each as a part, then
// the end of the parts. Back returns to whoever started it (the reader or
// the options list); the other end ends the flow.
TEST(SmsClass0, UseDetailsGetsTheTextsAndReturns) {
    OnPhone([] {
        struct Case {
            std::uint8_t pid;
            std::vector<std::string> seen;
        } const cases[] = {
            {0, {"start", "text Meet at 5", "part end", "text +491712345678", "part end", "part end", "text end"}},
            {0x32, {"start", "text Meet at 5", "part end", "part end", "text end"}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(int(c.pid));
            Prepare();
            Indicate(Indication(Deliver(kFirst, 0x18, c.pid)));
            ReadIt();
            ReaderKey(kEnd);  // the reader's answer 4
            ASSERT_EQ(Wait(), SMSCLASS0_W_USE_DETAILS);
            InUi([] { ASSERT_TRUE(peers::udd_want_text()); });
            EXPECT_EQ(peers::udd_seen(), c.seen);
            InUi([] { ASSERT_TRUE(peers::udd_end(UDD_ENDED_BACK)); });
            ASSERT_TRUE(WaitsIn(SMSCLASS0_W_READING)) << "back to the reader";
            ReaderKey(kKeyA);
            OptionsAnswer(OPT_DELEG_CHOSEN, 1);
            ASSERT_EQ(Wait(), SMSCLASS0_W_USE_DETAILS);
            InUi([] { ASSERT_TRUE(peers::udd_end(UDD_ENDED_BACK)); });
            ASSERT_TRUE(WaitsIn(SMSCLASS0_W_OPTIONS)) << "back to the options";
            OptionsAnswer(OPT_DELEG_CHOSEN, 1);
            InUi([] { ASSERT_TRUE(peers::udd_end(UDD_ENDED)); });
            EXPECT_EQ(Wait(), SMSCLASS0_W_IDLE);
        }
    });
}

// Use details busy: the step ends as after 0x6126, nothing waits for an
// answer nobody sends.
TEST(SmsClass0, UseDetailsThatCannotBeCreatedEndsItsStep) {
    OnPhone([] {
        Prepare();
        peers::udd_busy(true);
        Announced(kFirst);
        ReadIt();
        ReaderKey(kEnd);
        ASSERT_TRUE(WaitsIn(SMSCLASS0_W_READING));
        EXPECT_EQ(peers::udd_refused(), 1u);
        ReaderKey(kKeyA);
        OptionsAnswer(OPT_DELEG_CHOSEN, 1);
        ASSERT_TRUE(WaitsIn(SMSCLASS0_W_OPTIONS));
        EXPECT_EQ(peers::udd_refused(), 2u);
        OptionsAnswer(OPT_DELEG_BACK);
        ASSERT_TRUE(WaitsIn(SMSCLASS0_W_READING)) << "back from the options reads it again";
        ReaderKey(kKeyB);
        EXPECT_EQ(Wait(), SMSCLASS0_W_IDLE);
    });
}

// ---- Retries ----

// A reader or folder list that cannot be created (its one instance busy)
// is tried again every 2 ticks until it can; meanwhile the wait stays
// Retrying and the message's keys are not taken.
TEST(SmsClass0, BusyReaderAndFolderListAreRetried) {
    OnPhone([] {
        Prepare();
        // Another application's reader holds the one instance.
        void* other = nullptr;
        InUi([&] { other = smsreadApplication_create(0, dialog_test::Caller()); });
        ASSERT_NE(other, nullptr);
        Announced(kFirst);
        Notify(SMSCLASS0_NTF_SELECT);
        EXPECT_EQ(Wait(), SMSCLASS0_W_RETRYING);
        for (int i = 0; i < 3; ++i) dialog_test::Tick();
        EXPECT_EQ(Wait(), SMSCLASS0_W_RETRYING);
        Notify(SMSCLASS0_NTF_RIGHT);
        EXPECT_EQ(Wait(), SMSCLASS0_W_RETRYING) << "no discard while retrying";
        EXPECT_FALSE(Current().empty());
        InUi([&] { ooc_send0(other, SMSREAD_END); });
        ASSERT_TRUE(WaitsIn(SMSCLASS0_W_READING));
        ASSERT_TRUE(SettleUntil(ReaderShown, 40));
        EXPECT_EQ(Reading().text, u"Meet at 5");

        // ... and another's folder list.
        InUi([&] { other = sms_fcdApplication_create(0, dialog_test::Caller()); });
        ASSERT_NE(other, nullptr);
        ReaderKey(kKeyC);
        EXPECT_EQ(Wait(), SMSCLASS0_W_RETRYING);
        for (int i = 0; i < 3; ++i) dialog_test::Tick();
        EXPECT_EQ(Wait(), SMSCLASS0_W_RETRYING);
        InUi([&] { ooc_send0(other, SMS_FCD_END); });
        ListKey(kListOther);
        ASSERT_TRUE(WaitsIn(SMSCLASS0_W_READING));
        ReaderKey(kKeyB);
        EXPECT_TRUE(WaitsIn(SMSCLASS0_W_IDLE));
    });
}

// ---- The tone ----

// Notification 342 stops the alert tone in any wait kind: {0, 0x04, handle
// 0, 3}.
TEST(SmsClass0, NotificationStopsTheToneInAnyWait) {
    OnPhone([] {
        Prepare();
        Notify(SMSCLASS0_NTF_STOP_TONE, false);
        Announced(kFirst);
        Notify(SMSCLASS0_NTF_STOP_TONE, false);
        ReadIt();
        Notify(SMSCLASS0_NTF_STOP_TONE, false);
        EXPECT_EQ(Wait(), SMSCLASS0_W_READING);
        ASSERT_TRUE(SettleUntil(ReaderShown, 40));
        std::vector<Bytes> requests;
        ASSERT_TRUE(SettleUntil([&] {
            InUi([&] { requests = srvtone_tunecontrol_requests(); });
            return requests.size() >= 3;
        }, 40));
        ASSERT_EQ(requests.size(), 3u);
        for (const Bytes& r : requests) {
            ASSERT_GE(r.size(), 5u);
            EXPECT_EQ(r[1], 0x04);
            EXPECT_EQ(r[2], 0);
            EXPECT_EQ(r[3], 0);
            EXPECT_EQ(r[4], 3);
        }
        ReaderKey(kKeyB);
    });
}

}  // namespace
}  // namespace sms_class0_test
