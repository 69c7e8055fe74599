// The voice message indications on a running UI task (the common dialogs'
// harness): created from the start table and started, beside it the real
// SIM server whose CPHS services answer from the SIM data cache each case
// fills (the flags file, the CPHS information, the service profile, the
// card identity), the settings store stand-in (data items 17 and 0), the
// real tone server, the real permanent memory on a folder of the
// test's own, and recorded peers of the reader and the number delegate. A
// peer object sends what the SMS server, the menu server, the panel
// server and resource 0x4A would send. The indicator and soft notification
// services are the harness's recorders. Each phone starts the application
// once: a case is a phone of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "SettingsChanged.h"
#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "editor_app.h"
#include "indicators.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "panel.h"
#include "panel_app.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "service_recorder.h"
#include "sim_cache.h"
#include "sim_cause.h"
#include "sim_server.h"
#include "sim_start.h"
#include "sm_runtime.h"
#include "sms_msg.h"
#include "sms_subblock.h"
#include "sms_tpdu.h"
#include "sms_vmbx.h"
#include "sms_vmbx_read.h"
#include "text.h"
#include "ui_scenario.h"
#include "ui_services.h"
#include "uilayout.h"
#include "vmbx_peers.h"

namespace sms_vmbx_test {
namespace {

using dialog_test::InUi;
using dialog_test::SettleUntil;
using Bytes = std::vector<std::uint8_t>;
namespace peers = vmbx_peers;

std::u16string S(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out.push_back(static_cast<char16_t>(*s));
    return out;
}

// ---- The phone of a case ----

struct Card {
    std::optional<Bytes> vmwf = Bytes{0x55, 0x55, 0, 0};  // none: no flags file
    std::uint8_t services = 0;                            // the CPHS service bits (information byte 4)
    std::optional<Bytes> csp;                             // the service profile of line 1 (40 bytes)
    bool same_card = false;                               // the card identity answers 0x2A
    bool ready = true;
    std::uint8_t als_status = 0;                          // data item 17's status byte
    std::uint8_t line = 0;                                // data item 0
    std::optional<std::uint32_t> permanent;               // the phone's flags record before start
};
Card g_card;

constexpr std::uint16_t kPeerObject = 0xE2;
constexpr std::uint8_t kPeerResource = 0x4A;
ConnLayer g_peer;
const OocEvent kPeerEvents[] = {{0, nullptr}};
extern const OocClass kPeerClass;
OocWord PeerConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&kPeerClass, o, id, a1, a2, a3);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), static_cast<std::uint8_t>(a3));
    CM_ComMgr_SetReady(o);
    return ooc_ptr(o);
}
const OocEvent kPeerTable[] = {{OOC_CONSTRUCT, PeerConstruct}, {0, nullptr}};
const OocClass kPeerClass = {&kPeerClass, &ConnLayer_Class, kPeerTable, 1, sizeof(ConnLayer), "VmbxTestPeer"};

void UplSink(std::uint16_t) {}

std::uint8_t Wait() {
    std::uint8_t w = 0;
    InUi([&] { w = smsvmbx_wait(); });
    return w;
}
bool WaitsIn(std::uint8_t w) {
    return SettleUntil([&] { return Wait() == w; }, 40);
}
std::uint32_t Waiting() {
    std::uint32_t w = 0;
    InUi([&] { w = smsvmbx_waiting(); });
    return w;
}
std::uint32_t SimState() {
    std::uint32_t s = 0;
    InUi([&] { s = smsvmbx_sim_state(); });
    return s;
}
std::uint8_t Busy() {
    std::uint8_t b = 0;
    InUi([&] { b = smsvmbx_busy(); });
    return b;
}
std::uint32_t Picture(std::uint16_t indicator) {
    std::uint32_t p = 0;
    InUi([&] { p = smsvmbx_indicator_picture(indicator); });
    return p;
}
std::uint16_t SoftShown() {
    std::uint16_t s = 0;
    InUi([&] { s = smsvmbx_soft_shown(); });
    return s;
}
std::u16string SoftText(std::uint8_t kind) {
    std::u16string s;
    InUi([&] { s = S(smsvmbx_soft_text(kind)); });
    return s;
}
Bytes CardFlags() {
    Bytes b(4);
    InUi([&] {
        if (!sim_cache_vmwf_get(b.data())) b.clear();
    });
    return b;
}
std::uint32_t Permanent() {
    std::uint8_t b[4] = {};
    InUi([&] { EXPECT_EQ(pmm_record_read(SMSVMBX_PMM_GROUP, SMSVMBX_PMM_RECORD, 0, 4, b), PMM_OK); });
    return static_cast<std::uint32_t>(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24);
}

// The indicator service's requests for an indicator: {code, picture}
// (picture 0 for a removal).
struct IndicatorRequest {
    std::uint16_t code;
    std::uint32_t picture;
};
std::vector<IndicatorRequest> IndicatorRequests(std::uint16_t id) {
    std::vector<IndicatorRequest> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_INDICATORS)) {
        if (m.a1 != ooc_ptr(indicator_descriptor(id))) continue;
        const std::uint16_t code = ps_get16(m.code);
        std::uint32_t picture = 0;
        if (code == 1) InUi([&] { picture = static_cast<std::uint32_t>(ooc_as<const AttrWord>(m.a2)[2]); });
        out.push_back({code, picture});
    }
    return out;
}

// The soft notification service's requests: {code, index of the
// descriptor}.
std::vector<std::pair<std::uint16_t, std::uint8_t>> SoftRequests() {
    std::vector<std::pair<std::uint16_t, std::uint8_t>> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_SOFT_NOTIFICATIONS))
        out.push_back({ps_get16(m.code), smsvmbx_soft_index(ooc_as<const PANEL_DEFINITION>(m.a1))});
    return out;
}

std::vector<Bytes> Tones() {
    std::vector<Bytes> r;
    InUi([&] { r = srvtone_tunecontrol_requests(); });
    return r;
}

void StartPhone() {
    settings_store_standin_reset();
    settings_store_standin_item_set(GARBAGE_RECORD_ALS, {0}, g_card.als_status);
    settings_store_standin_item_set(GARBAGE_RECORD_LINE, {g_card.line}, 0);
    peers::reset();
    InUi([] {
        g_peer = ConnLayer{};
        g_peer.app_index = COMMMGR_NOT_REGISTERED_INDEX;
        ooc_new(&kPeerClass, &g_peer, kPeerObject, kPeerResource);
        pmm_test_folder_anew();
        pmm_init();
        if (g_card.permanent) {
            std::uint8_t b[4] = {static_cast<std::uint8_t>(*g_card.permanent), 0, 0, 0};
            ASSERT_EQ(pmm_record_write(SMSVMBX_PMM_GROUP, SMSVMBX_PMM_RECORD, b, 4), PMM_OK);
        }
        // The card data the SIM's upper layer would have read.
        sim_cache_reset();
        SimCacheItems& items = sim_cache_record()->items;
        sim_cache_control()->info_num_feature = 1;
        if (g_card.vmwf) sim_cache_fill(items.vmwf, g_card.vmwf->data(), 4, SIM_VA_VMWF, 0);
        std::uint8_t info[8] = {1, 0, 0, 0, g_card.services, 0, 0, 0};
        sim_cache_fill(items.pcn_info, info, 8, SIM_VA_PCN, 0);
        if (g_card.csp) sim_cache_fill(items.csp[0], g_card.csp->data(), 40, SIM_VA_CSP0, 0);
        const std::uint8_t imsi[9] = {8, 0x09, 0x10, 0x10, 0x10, 0x32, 0x54, 0x76, 0x98};
        sim_cache_fill(items.imsi, imsi, 9, SIM_VA_IMSI, 0);
        sim_srv_upl_send_set(UplSink);
        SIM_Server_create(SIM_SRV_OBJECT);
        CM_ComMgr_SetReady(sim_srv_server());
        ooc_send0(sim_srv_server(), CL_START);
        CM_ComMgr_UpdateSubscriptions();
        // The card read (the server ready): its identity kept; read again,
        // the same card.
        if (g_card.ready) {
            sim_srv_state_step(sim_srv_server(), SIM_EVT_INFO_INIT, UI_SIM_INFO_INIT_OK);
            if (g_card.same_card) sim_srv_state_step(sim_srv_server(), SIM_EVT_INFO_INIT, UI_SIM_INFO_INIT_OK);
            else pmm_record_delete(SIM_SRV_PMM_GROUP, SIM_SRV_IDENTITY_RECORD);
        }
        srvtone_tunecontrol_create(SRVTONE_OBJECT);
        srvtone_tunecontrol_requests_reset();
    });
    dialog_test::Settle();
    service_recorder::reset();
    InUi([] {
        smsvmbxApplication_start_entry(SMSVMBX_OBJECT);
        ooc_send0(smsvmbx_instance(), CL_START);
    });
}

void OnPhone(const Card& card, void (*scenario)()) {
    g_card = card;
    dialog_test::PhoneExtras extras;
    extras.routes = {{SMSVMBX_OBJECT, ui_scenario::kUi}, {SIM_SRV_OBJECT, ui_scenario::kUi}, {kPeerObject, ui_scenario::kUi}};
    dialog_test::UsePhoneExtras(extras);
    dialog_test::Run(scenario);
}

// ---- What the other servers send ----

void Indicate(std::uint8_t resource, const Bytes& bytes) {
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
        std::memcpy(m, bytes.data(), bytes.size());
        CM_ComMgr_SendIndWithResource(&g_peer, resource, m);
    });
    dialog_test::Settle();
}

// A message the menu server sends to its item's owner.
void FromMenu(const Bytes& bytes) {
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
        std::memcpy(m, bytes.data(), bytes.size());
        ooc_send(smsvmbx_instance(), CL_MESSAGE_IN, ooc_ptr(&g_peer), ooc_ptr(m),
                 static_cast<std::uint16_t>(0x18 << 8 | bytes[1]));
    });
    dialog_test::Settle();
}

// A delivered message with `dcs`, `udh` (UDHL first) and the originator
// (+491712345678 unless an alphanumeric voice-mail marking is given).
Bytes Deliver(std::uint8_t dcs, const Bytes& udh = {}, std::uint8_t marking = 0xFF) {
    SmsTpduRecord r;
    std::memset(&r, 0, sizeof r);
    r.sim_status = SMS_STATUS_UNREAD;
    r.kind = SMS_TPDU_DELIVER;
    const std::uint8_t sc[] = {7, 0x91, 0x94, 0x71, 0x07, 0x16, 0x00, 0x00};
    std::memcpy(r.sc_address, sc, sizeof sc);
    r.first_octet = static_cast<std::uint8_t>(udh.empty() ? 0x04 : 0x44);
    r.u.deliver.dcs = dcs;
    if (marking != 0xFF) {
        const std::uint8_t originator[] = {4, 0xD0, marking, 0x00};
        std::memcpy(r.u.deliver.originator, originator, sizeof originator);
    } else {
        const std::uint8_t originator[] = {12, 0x91, 0x94, 0x71, 0x21, 0x43, 0x65, 0x87};
        std::memcpy(r.u.deliver.originator, originator, sizeof originator);
    }
    const std::uint8_t scts[] = {0x90, 0x30, 0x21, 0x80, 0x10, 0x10, 0x40};
    std::memcpy(r.u.deliver.scts, scts, sizeof scts);
    // 7-bit user data: the header and its fill, then two '@'.
    if (!udh.empty()) std::memcpy(r.u.deliver.user_data, udh.data(), udh.size());
    const unsigned header_septets = udh.empty() ? 0 : static_cast<unsigned>((udh.size() * 8 + 6) / 7);
    r.u.deliver.udl = static_cast<std::uint8_t>(header_septets + 2);
    Bytes sb;
    InUi([&] {
        std::uint8_t* b = sms_tpdu_to_subblock(&r);
        ASSERT_NE(b, nullptr);
        sb.assign(b, b + b[1]);
        sms_buf_free(b);
    });
    return sb;
}

// The SMS server's indication 0x05 of the message at `location`.
Bytes Received(const Bytes& sb, std::uint16_t location = 7) {
    Bytes ind = {0x21, 0x05, 2, 0, static_cast<std::uint8_t>(location >> 8), static_cast<std::uint8_t>(location), 0, 1};
    ind.insert(ind.end(), sb.begin(), sb.end());
    return ind;
}

void Announce(const Bytes& sb, std::uint16_t location = 7) {
    Indicate(0x02, Received(sb, location));
    ASSERT_TRUE(SettleUntil([] { return Busy() == 0; }, 40));
}

// Select (or a soft key) on soft notification `sn`, as the panel server
// reports it.
void OnSoft(std::uint16_t code, std::uint8_t sn) {
    InUi([&] {
        ooc_send(smsvmbx_instance(), PANELAPP_NOTIFIED, code, ooc_ptr(&smsvmbx_soft_notifications[sn]), 0);
    });
    dialog_test::Settle();
}

std::u16string TextOf(std::uint16_t id) {
    std::u16string s;
    InUi([&] { s = S(text_get(TEXT_ID(id), text_current_language)); });
    return s;
}
std::u16string Formatted(std::uint16_t id, unsigned n) {
    std::u16string s;
    InUi([&] { s = S(text_format(TEXT_ID(id), n)); });
    return s;
}

// ---- Texts ----

TEST(SmsVmbx, TextsAndPicturesShown) {
    OnPhone({}, [] {
        for (std::uint16_t id : {SMSVMBX_TXT_VOICE_BOTH, SMSVMBX_TXT_VOICE_LINE1, SMSVMBX_TXT_VOICE_LINE2,
                                 SMSVMBX_TXT_VOICE_LINE1_N, SMSVMBX_TXT_VOICE_LINE2_N, SMSVMBX_TXT_VOICE,
                                 SMSVMBX_TXT_VOICE_N, SMSVMBX_TXT_FAX, SMSVMBX_TXT_FAX_N, SMSVMBX_TXT_EMAIL,
                                 SMSVMBX_TXT_EMAIL_N, SMSVMBX_TXT_OTHER, SMSVMBX_TXT_OTHER_N}) {
            const std::u16string t = TextOf(id);
            EXPECT_FALSE(t.empty()) << std::hex << id;
            EXPECT_EQ(t.find(u"[text "), std::u16string::npos) << std::hex << id;
        }
        EXPECT_EQ(Formatted(SMSVMBX_TXT_FAX_N, 12).find(u"12") != std::u16string::npos, true);
        // The indicators' pictures are in the pack's animation tables.
        InUi([] {
            for (std::uint32_t id : {SMSVMBX_PIC_VOICE, SMSVMBX_PIC_LINE1, SMSVMBX_PIC_LINE2, SMSVMBX_PIC_BOTH,
                                     SMSVMBX_PIC_FAX, SMSVMBX_PIC_EMAIL, SMSVMBX_PIC_SOFT}) {
                const std::uint8_t* records = nullptr;
                std::uint8_t table = 0;
                EXPECT_EQ(uilayout_find_animation(&records, id, &table), 1) << std::hex << id;
            }
        });
    });
}

// ---- Start-up ----

// The card's flags "05 05": nothing waits, no voice indicator, the panel
// open; a voice indication (coding 0xC8: voice, count 1, no store bit)
// writes the file back with line 1's flag set, sets the phone's voice bit,
// shows the voice indicator with its one-line picture and the plain voice
// notification with its tone.
TEST(SmsVmbx, NothingWaitingThenAVoiceIndicationWritesTheFileBack) {
    OnPhone({}, [] {
        StartPhone();
        ASSERT_TRUE(WaitsIn(SMSVMBX_W_RUNNING));
        EXPECT_EQ(Waiting(), 0u);
        EXPECT_EQ(Permanent(), 0u) << "the missing flags record written as 0";
        EXPECT_EQ(SimState() & (SMSVMBX_SIM_INFO_READ | SMSVMBX_SIM_FILE | SMSVMBX_SIM_TWO_LINES),
                  SMSVMBX_SIM_INFO_READ | SMSVMBX_SIM_FILE);
        EXPECT_EQ(Picture(SMSVMBX_IND_VOICE), 0u);
        for (const IndicatorRequest& r : IndicatorRequests(SMSVMBX_IND_VOICE)) EXPECT_EQ(r.code, 3) << "only removed";

        service_recorder::reset();
        Announce(Deliver(0xC8), 0x0103);
        const SmsvmbxIndication mi = [] {
            SmsvmbxIndication v{};
            InUi([&] { v = smsvmbx_last_indication(); });
            return v;
        }();
        EXPECT_EQ(mi.flags, SMSVMBX_MI_VOICE) << "no store bit";
        EXPECT_EQ(mi.voice_count, 1);
        EXPECT_EQ(CardFlags(), (Bytes{0x5A, 0x55, 0, 0})) << "line 1 waiting on the card";
        EXPECT_EQ(Permanent(), SMSVMBX_PERM_VOICE);
        EXPECT_EQ(Waiting(), SMSVMBX_WAIT_VOICE);
        EXPECT_EQ(Picture(SMSVMBX_IND_VOICE), SMSVMBX_PIC_VOICE);
        const auto voice = IndicatorRequests(SMSVMBX_IND_VOICE);
        ASSERT_FALSE(voice.empty());
        EXPECT_EQ(voice.back().code, 1);
        EXPECT_EQ(voice.back().picture, SMSVMBX_PIC_VOICE);
        const auto soft = SoftRequests();
        ASSERT_EQ(soft.size(), 1u);
        EXPECT_EQ(soft[0], (std::pair<std::uint16_t, std::uint8_t>{0x7320, SMSVMBX_SN_VOICE_PLAIN}));
        EXPECT_EQ(SoftText(0), TextOf(SMSVMBX_TXT_VOICE));
        EXPECT_EQ(Picture(SMSVMBX_IND_SOFT), 0u) << "the plain voice notification has no indicator";
        const auto tones = Tones();
        ASSERT_EQ(tones.size(), 1u);
        EXPECT_EQ(tones[0][1], 0x01);
        std::uint16_t location = 0;
        InUi([&] { EXPECT_NE(smsvmbx_stored(0, &location), nullptr); });
        EXPECT_EQ(location, 0x0103);

        // Select on it: the reader calls (kind 0 without options), the slot
        // is emptied.
        OnSoft(SMSVMBX_NTF_SELECT, SMSVMBX_SN_VOICE_PLAIN);
        const auto starts = peers::reader_starts();
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].kind, SMSVMBX_READ_VOICE);
        EXPECT_EQ(starts[0].options_flag, 0);
        EXPECT_EQ(starts[0].location, 0x0103);
        EXPECT_EQ(starts[0].mailbox_index, 1);
        EXPECT_TRUE(starts[0].with_message);
        InUi([&] { EXPECT_EQ(smsvmbx_stored(0, nullptr), nullptr); });
        InUi([] { EXPECT_TRUE(peers::reader_end()); });

        // Coding 0xC0: the voice messages are gone: the card's line 1 and
        // the phone's bit cleared, the indicator removed, the former
        // notification removed and none shown.
        Announce(Deliver(0xC8), 0x0104);
        service_recorder::reset();
        Announce(Deliver(0xC0), 0x0105);
        EXPECT_EQ(CardFlags(), (Bytes{0x55, 0x55, 0, 0}));
        EXPECT_EQ(Permanent(), 0u);
        EXPECT_EQ(Waiting(), 0u);
        EXPECT_EQ(Picture(SMSVMBX_IND_VOICE), 0u);
        const auto after = SoftRequests();
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0], (std::pair<std::uint16_t, std::uint8_t>{0x7322, SMSVMBX_SN_VOICE_PLAIN}));
    });
}

// Two lines (data item 17's status 1, the current line from item 0) with
// both line nibbles 0xA: indicator 0x18 shows picture 0x22.
TEST(SmsVmbx, TwoLinesBothWaitingShowTheBothLinesPicture) {
    Card c;
    c.vmwf = Bytes{0xAA, 0x55, 0, 0};
    c.als_status = 1;
    c.line = 1;
    OnPhone(c, [] {
        StartPhone();
        ASSERT_TRUE(WaitsIn(SMSVMBX_W_RUNNING));
        EXPECT_TRUE(SimState() & SMSVMBX_SIM_TWO_LINES);
        InUi([] { EXPECT_EQ(smsvmbx_current_line(), 2); });
        EXPECT_EQ(Waiting(), SMSVMBX_WAIT_BOTH);
        EXPECT_EQ(Picture(SMSVMBX_IND_VOICE), SMSVMBX_PIC_BOTH);
        const auto r = IndicatorRequests(SMSVMBX_IND_VOICE);
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r.back().code, 1);
        EXPECT_EQ(r.back().picture, SMSVMBX_PIC_BOTH);
        // A change of the current line is taken at once.
        settings_changed_standin_send(GARBAGE_RECORD_LINE, 0);
        EXPECT_TRUE(SettleUntil([] {
            std::uint8_t l = 0;
            InUi([&] { l = smsvmbx_current_line(); });
            return l == 1;
        }, 40));
    });
}

// Without SIM service bits a header element 0x01 of type 1 with count 3
// shows the fax notification 0x075D with 3, indicator 0x1B with its
// picture; the card's fax nibble is set. Select calls the fax mailbox
// (kind 2, no options: no store bit, file present).
TEST(SmsVmbx, FaxHeaderElementWithCountThree) {
    OnPhone({}, [] {
        StartPhone();
        ASSERT_TRUE(WaitsIn(SMSVMBX_W_RUNNING));
        service_recorder::reset();
        Announce(Deliver(0x00, {4, 0x01, 2, 0x01, 3}));
        EXPECT_EQ(Waiting(), SMSVMBX_WAIT_FAX);
        EXPECT_EQ(CardFlags(), (Bytes{0x55, 0x5A, 0, 0}));
        EXPECT_EQ(Permanent(), SMSVMBX_PERM_FAX);
        EXPECT_EQ(Picture(SMSVMBX_IND_FAX), SMSVMBX_PIC_FAX);
        const auto soft = SoftRequests();
        ASSERT_EQ(soft.size(), 1u);
        EXPECT_EQ(soft[0].second, SMSVMBX_SN_FAX_FILE);
        EXPECT_EQ(SoftText(1), Formatted(SMSVMBX_TXT_FAX_N, 3));
        EXPECT_NE(SoftText(1).find(u"3"), std::u16string::npos);
        OnSoft(SMSVMBX_NTF_SELECT, SMSVMBX_SN_FAX_FILE);
        const auto starts = peers::reader_starts();
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].kind, SMSVMBX_READ_FAX);
        EXPECT_EQ(starts[0].options_flag, 0);
    });
}

// Select on each soft notification with its kind's message stored: the
// reader kind and whether it offers its options, or nothing opened.
TEST(SmsVmbx, SelectOnEachSoftNotification) {
    OnPhone({}, [] {
        StartPhone();
        ASSERT_TRUE(WaitsIn(SMSVMBX_W_RUNNING));
        const Bytes messages[] = {Deliver(0xC8), Deliver(0x00, {4, 0x01, 2, 0x01, 2}), Deliver(0x00, {4, 0x01, 2, 0x02, 2}),
                                  Deliver(0x00, {4, 0x01, 2, 0x03, 2})};
        struct Case {
            std::uint8_t sn;
            int kind;  // -1: nothing opened
            std::uint8_t options;
        } const cases[] = {
            {SMSVMBX_SN_VOICE_STORED, SMSVMBX_READ_VOICE, 1},      {SMSVMBX_SN_VOICE_PLAIN, SMSVMBX_READ_VOICE, 0},
            {SMSVMBX_SN_FAX_FILE_STORED, SMSVMBX_READ_FAX, 1},     {SMSVMBX_SN_FAX_FILE, SMSVMBX_READ_FAX, 0},
            {SMSVMBX_SN_FAX_STORED, SMSVMBX_READ_FAX_SHOW, 1},     {SMSVMBX_SN_FAX, -1, 0},
            {SMSVMBX_SN_EMAIL_FILE_STORED, SMSVMBX_READ_EMAIL, 1}, {SMSVMBX_SN_EMAIL_FILE, SMSVMBX_READ_EMAIL, 0},
            {SMSVMBX_SN_EMAIL_STORED, SMSVMBX_READ_EMAIL_SHOW, 1}, {SMSVMBX_SN_EMAIL, -1, 0},
            {SMSVMBX_SN_OTHER_STORED, SMSVMBX_READ_OTHER_SHOW, 1}, {SMSVMBX_SN_OTHER_PLAIN, -1, 0},
        };
        std::uint16_t location = 10;
        for (const Case& c : cases) {
            SCOPED_TRACE(int(c.sn));
            Announce(messages[c.sn <= SMSVMBX_SN_VOICE_PLAIN ? 0 : c.sn <= SMSVMBX_SN_FAX ? 1 : c.sn <= SMSVMBX_SN_EMAIL ? 2 : 3],
                     ++location);
            const std::size_t before = peers::reader_starts().size();
            OnSoft(SMSVMBX_NTF_SELECT, c.sn);
            const auto starts = peers::reader_starts();
            if (c.kind < 0) {
                EXPECT_EQ(starts.size(), before);
                continue;
            }
            ASSERT_EQ(starts.size(), before + 1);
            EXPECT_EQ(starts.back().kind, c.kind);
            EXPECT_EQ(starts.back().options_flag, c.options);
            EXPECT_EQ(starts.back().location, location);
            EXPECT_TRUE(starts.back().with_message);
            InUi([] { EXPECT_TRUE(peers::reader_end()); });
        }
    });
}

// With the two-line display and two lines the voice notification names
// the current line's state: an originator's marking for line 2 shows
// 0x0B99 on line 2, none on line 1.
TEST(SmsVmbx, TheTwoLineDisplayNamesTheCurrentLine) {
    Card c;
    c.als_status = 2;
    c.line = 1;
    OnPhone(c, [] {
        StartPhone();
        ASSERT_TRUE(WaitsIn(SMSVMBX_W_RUNNING));
        InUi([] {
            // The two-line display bit of the operator's item B (6F92).
            const std::uint8_t item[4] = {1, 0, 0, 0};
            sim_cache_fill(sim_cache_record()->items.rec_6f92, item, 4, SIM_VA_6F92, 0);
        });
        service_recorder::reset();
        Announce(Deliver(0x00, {}, 0x81));  // line 2, set
        EXPECT_EQ(Waiting(), SMSVMBX_WAIT_LINE2);
        EXPECT_EQ(CardFlags(), (Bytes{0xA5, 0x55, 0, 0}));
        InUi([] { EXPECT_EQ(smsvmbx_two_line_display(), 1); });
        EXPECT_EQ(SoftText(0), TextOf(SMSVMBX_TXT_VOICE_LINE2));
        EXPECT_EQ(Picture(SMSVMBX_IND_VOICE), SMSVMBX_PIC_LINE2);
        // On line 1 the same marking shows nothing.
        settings_changed_standin_send(GARBAGE_RECORD_LINE, 0);
        dialog_test::Settle();
        service_recorder::reset();
        Announce(Deliver(0x00, {}, 0x81), 9);
        EXPECT_TRUE(SoftRequests().size() <= 1u) << "the former one removed, none shown";
        for (const auto& r : SoftRequests()) EXPECT_NE(r.first, 0x7320);
    });
}

// A second announcing message that arrives while the first is handled is
// queued and handled after it: both are stored, each kind's notification
// shown, and the application is idle again.
TEST(SmsVmbx, ASecondMessageIsQueued) {
    OnPhone({}, [] {
        StartPhone();
        ASSERT_TRUE(WaitsIn(SMSVMBX_W_RUNNING));
        service_recorder::reset();
        const Bytes voice = Received(Deliver(0xD8), 1), fax = Received(Deliver(0x00, {4, 0x01, 2, 0x01, 2}), 2);
        // Both reach it before the SIM's answers (which wait in the task's
        // queue): the second waits behind the first.
        InUi([&] {
            for (const Bytes* b : {&voice, &fax}) {
                std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b->size()));
                std::memcpy(m, b->data(), b->size());
                ooc_send(smsvmbx_instance(), CL_MESSAGE_IN, ooc_ptr(&g_peer), ooc_ptr(m), 0x0205);
            }
            EXPECT_EQ(smsvmbx_queued(), 2u);
            EXPECT_EQ(smsvmbx_busy(), 1);
        });
        ASSERT_TRUE(SettleUntil([] { return Busy() == 0; }, 40));
        std::uint16_t l0 = 0, l1 = 0;
        InUi([&] {
            EXPECT_NE(smsvmbx_stored(0, &l0), nullptr);
            EXPECT_NE(smsvmbx_stored(1, &l1), nullptr);
            EXPECT_EQ(smsvmbx_queued(), 0u);
        });
        EXPECT_EQ(l0, 1);
        EXPECT_EQ(l1, 2);
        EXPECT_EQ(Waiting(), SMSVMBX_WAIT_VOICE | SMSVMBX_WAIT_FAX);
        EXPECT_EQ(CardFlags(), (Bytes{0x5A, 0x5A, 0, 0}));
        const auto soft = SoftRequests();
        std::vector<std::uint8_t> shown;
        for (const auto& s : soft)
            if (s.first == 0x7320) shown.push_back(s.second);
        EXPECT_EQ(shown, (std::vector<std::uint8_t>{SMSVMBX_SN_VOICE_STORED, SMSVMBX_SN_FAX_FILE}));
        EXPECT_EQ(Picture(SMSVMBX_IND_SOFT), SMSVMBX_PIC_SOFT) << "the stored voice notification's indicator";
        EXPECT_EQ(Tones().size(), 2u);
        // The right soft key on the voice one drops its message; select on it
        // then opens nothing.
        OnSoft(SMSVMBX_NTF_RIGHT, SMSVMBX_SN_VOICE_STORED);
        InUi([&] { EXPECT_EQ(smsvmbx_stored(0, nullptr), nullptr); });
        EXPECT_EQ(Picture(SMSVMBX_IND_SOFT), 0u);
        EXPECT_TRUE(peers::reader_starts().empty());

        // At most eight wait: a ninth arriving meanwhile is dropped.
        InUi([&] {
            for (int i = 0; i < 9; ++i) {
                std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(fax.size()));
                std::memcpy(m, fax.data(), fax.size());
                ooc_send(smsvmbx_instance(), CL_MESSAGE_IN, ooc_ptr(&g_peer), ooc_ptr(m), 0x0205);
            }
            EXPECT_EQ(smsvmbx_queued(), 8u);
        });
        ASSERT_TRUE(SettleUntil([] { return Busy() == 0; }, 40));
        InUi([&] { EXPECT_EQ(smsvmbx_queued(), 0u); });
    });
}

// Without a flags file: with the reset flag (the card identity 0x2A) the
// phone's flags are cleared at start-up; with another card they stand and
// give the waiting flags.
TEST(SmsVmbx, NoFlagsFileWithTheResetFlagClearsThePermanentFlags) {
    Card c;
    c.vmwf.reset();
    c.permanent = SMSVMBX_PERM_VOICE | SMSVMBX_PERM_FAX;
    c.same_card = true;
    OnPhone(c, [] {
        StartPhone();
        ASSERT_TRUE(WaitsIn(SMSVMBX_W_RUNNING));
        EXPECT_FALSE(SimState() & SMSVMBX_SIM_FILE);
        EXPECT_EQ(Permanent(), 0u);
        EXPECT_EQ(Waiting(), 0u);
        InUi([] { EXPECT_EQ(smsvmbx_reset_flag(), 0); });
        // A voice indication now: the phone's flags only, the card untouched.
        Announce(Deliver(0xC8));
        EXPECT_EQ(Permanent(), SMSVMBX_PERM_VOICE);
        EXPECT_EQ(Waiting(), SMSVMBX_WAIT_VOICE);
        EXPECT_TRUE(CardFlags().empty());
    });
    c.same_card = false;
    OnPhone(c, [] {
        StartPhone();
        ASSERT_TRUE(WaitsIn(SMSVMBX_W_RUNNING));
        EXPECT_EQ(Permanent(), SMSVMBX_PERM_VOICE | SMSVMBX_PERM_FAX);
        EXPECT_EQ(Waiting(), SMSVMBX_WAIT_VOICE | SMSVMBX_WAIT_FAX);
        EXPECT_EQ(Picture(SMSVMBX_IND_FAX), SMSVMBX_PIC_FAX);
    });
}

// A SIM not yet ready (0xFB) holds the start-up until its state
// indication says 11; another value does not.
TEST(SmsVmbx, ANotReadySimDelaysTheStartUp) {
    Card c;
    c.ready = false;
    OnPhone(c, [] {
        StartPhone();
        ASSERT_TRUE(WaitsIn(SMSVMBX_W_WAIT_SIM));
        Indicate(SMSVMBX_SIM_RESOURCE, {0, 0xED, 0, 10});
        EXPECT_EQ(Wait(), SMSVMBX_W_WAIT_SIM);
        InUi([] { sim_srv_state_step(sim_srv_server(), SIM_EVT_INFO_INIT, UI_SIM_INFO_INIT_OK); });
        Indicate(SMSVMBX_SIM_RESOURCE, {0, 0xED, 0, 11});
        ASSERT_TRUE(WaitsIn(SMSVMBX_W_RUNNING));
        EXPECT_TRUE(SimState() & SMSVMBX_SIM_INFO_READ);
    });
}

// Both service bits: the service profile is asked; its fax and e-mail
// bits allow those indications, bit 0 of byte 20 gives two lines, and a
// profile without bit 6 of byte 32 takes the SIM information back (voice
// and other messages are then not stored).
TEST(SmsVmbx, TheServiceProfileAllowsFaxAndEmail) {
    Card c;
    c.services = 0x03;
    Bytes csp(40, 0);
    csp[32] = 0x40 | 0x08;  // offset 40 of the answer: voice kept, fax allowed
    csp[20] = 0x01;         // offset 28: two lines
    c.csp = csp;
    OnPhone(c, [] {
        StartPhone();
        ASSERT_TRUE(WaitsIn(SMSVMBX_W_RUNNING));
        const std::uint32_t s = SimState();
        EXPECT_EQ(s & SMSVMBX_SIM_SERVICE_MASK, SMSVMBX_SIM_SERVICE_MASK);
        EXPECT_TRUE(s & SMSVMBX_SIM_FAX);
        EXPECT_FALSE(s & SMSVMBX_SIM_EMAIL);
        EXPECT_TRUE(s & SMSVMBX_SIM_TWO_LINES);
        EXPECT_TRUE(s & SMSVMBX_SIM_INFO_READ);
        // E-mail is not allowed: not stored, nothing shown.
        service_recorder::reset();
        Announce(Deliver(0x00, {4, 0x01, 2, 0x02, 1}));
        InUi([] { EXPECT_EQ(smsvmbx_stored(2, nullptr), nullptr); });
        EXPECT_TRUE(SoftRequests().empty());
    });
    csp[32] = 0x08;  // without bit 6
    c.csp = csp;
    OnPhone(c, [] {
        StartPhone();
        ASSERT_TRUE(WaitsIn(SMSVMBX_W_RUNNING));
        EXPECT_FALSE(SimState() & SMSVMBX_SIM_INFO_READ);
        Announce(Deliver(0xC8));
        InUi([] { EXPECT_EQ(smsvmbx_stored(0, nullptr), nullptr) << "voice needs the SIM information"; });
        EXPECT_EQ(Waiting(), 0u);
    });
}

// The menu server's request starts the number delegate (current line, no
// note, get only); its chosen item starts the reader with kind 6; a busy
// reader is not tried again; resource 0x4A's 0x06 with 0 and 8 calls.
TEST(SmsVmbx, MenuAndCallKeyStartTheDelegates) {
    OnPhone({}, [] {
        StartPhone();
        ASSERT_TRUE(WaitsIn(SMSVMBX_W_RUNNING));
        Indicate(0x18, {0, 0x02, 0x00, 0x42, 0, 0});
        const auto numbers = peers::number_starts();
        ASSERT_EQ(numbers.size(), 1u);
        EXPECT_EQ(numbers[0].index, 1);
        EXPECT_EQ(numbers[0].note_first, 0);
        EXPECT_EQ(numbers[0].mode, 2);
        InUi([] { EXPECT_TRUE(peers::number_answer(u"+4412345")); });

        FromMenu({0, 0x00, 0x00, 0x42, 0, 0});
        auto starts = peers::reader_starts();
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].kind, SMSVMBX_READ_MENU_ITEM);
        EXPECT_EQ(starts[0].menu_item, 0x42);
        EXPECT_FALSE(starts[0].with_message);
        // The reader still runs: another start is refused and not retried.
        Indicate(kPeerResource, {0, 0x06, 0, 8});
        EXPECT_EQ(peers::reader_refused(), 1u);
        for (int i = 0; i < 5; ++i) dialog_test::Tick();
        EXPECT_EQ(peers::reader_refused(), 1u);
        InUi([] { EXPECT_TRUE(peers::reader_end()); });
        Indicate(kPeerResource, {0, 0x06, 0, 7});
        EXPECT_EQ(peers::reader_starts().size(), 1u) << "not 0 and 8";
        Indicate(kPeerResource, {0, 0x06, 0, 8});
        starts = peers::reader_starts();
        ASSERT_EQ(starts.size(), 2u);
        EXPECT_EQ(starts[1].kind, SMSVMBX_READ_CALL);
    });
}

// The panel server's display indication: byte 19 set, or byte 12 set
// without byte 10, opens the application's panel (or keeps it); otherwise
// it is closed.
TEST(SmsVmbx, TheDisplayIndicationOpensAndClosesThePanel) {
    OnPhone({}, [] {
        StartPhone();
        ASSERT_TRUE(WaitsIn(SMSVMBX_W_RUNNING));
        struct Case {
            const char* what;
            unsigned set1, set2;
            bool open;
        } const cases[] = {
            {"byte 19", 19, 0, true},    {"nothing", 0, 0, false},    {"byte 12", 12, 0, true},
            {"bytes 12 and 10", 12, 10, false}, {"byte 19 and 10", 19, 10, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            InUi([&] {
                Bytes b(52, 0);
                b[1] = 0x54;
                if (c.set1) b[c.set1] = 1;
                if (c.set2) b[c.set2] = 1;
                std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
                std::memcpy(m, b.data(), b.size());
                ooc_send(smsvmbx_instance(), CL_MESSAGE_IN, ooc_ptr(&g_peer), ooc_ptr(m), 0x0E54);
                const std::uint8_t s = smsvmbx_panel_state();
                const bool open = s == SM_PANEL_OPENING || s == SM_PANEL_OPEN_REPLACEABLE || s == SM_PANEL_OPENING_REOPEN ||
                                  s == SM_PANEL_CLOSING_REOPEN;
                EXPECT_EQ(open, c.open) << int(s);
            });
        }
    });
}

// The long press of key 1 with "1" in the idle editor: tone 16 with 25,
// then the call; with another text nothing.
TEST(SmsVmbx, LongPressOfOneCallsTheMailbox) {
    OnPhone({}, [] {
        StartPhone();
        ASSERT_TRUE(WaitsIn(SMSVMBX_W_RUNNING));
        InUi([] {
            EditorApp_create(EDITOR_APP_OBJECT);
            static const ucs2_char two[] = {'2', 0};
            ooc_send(EditorApp_object(), EDITOR_SET_TEXT, 0, ooc_ptr(two), 0);
            srvtone_tunecontrol_requests_reset();
        });
        dialog_test::Settle();
        InUi([] { ooc_send(smsvmbx_instance(), PANELAPP_NOTIFIED, SMSVMBX_NTF_LONG_KEY, 0, 0); });
        dialog_test::Settle();
        EXPECT_TRUE(peers::reader_starts().empty());
        EXPECT_TRUE(Tones().empty());
        InUi([] {
            static const ucs2_char one[] = {'1', 0};
            ooc_send(EditorApp_object(), EDITOR_SET_TEXT, 0, ooc_ptr(one), 0);
        });
        dialog_test::Settle();
        InUi([] { ooc_send(smsvmbx_instance(), PANELAPP_NOTIFIED, SMSVMBX_NTF_LONG_KEY, 0, 0); });
        dialog_test::Settle();
        const auto tones = Tones();
        ASSERT_EQ(tones.size(), 1u);
        EXPECT_EQ(tones[0][2] << 8 | tones[0][3], SMSVMBX_TONE_CALL);
        const auto starts = peers::reader_starts();
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].kind, SMSVMBX_READ_CALL);
    });
}

}  // namespace
}  // namespace sms_vmbx_test
