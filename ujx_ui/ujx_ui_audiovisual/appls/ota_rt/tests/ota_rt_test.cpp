// The OTA ringing-tone application on a running UI task (the common dialogs'
// harness): made from the start table's entry and started, the real tone
// server, content dispatcher and options list beside it, a recorder in the
// WDP server's place, the file save dialog's stand-in, the UI services'
// recorder (or the real soft notification service for the pictures). The
// WDP server's answers and datagrams, the PC link's message and the panel
// notifications are given to the application as they would come in.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "FileDialogs.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_source.h"
#include "cont_disp.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "opt_app.h"
#include "os_mem.h"
#include "ota_rt.h"
#include "panel_app.h"
#include "panel_server.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "ringtone.h"
#include "ringtone_writer.h"
#include "ram_source.h"
#include "rzx_mem_ujx.h"
#include "service_recorder.h"
#include "soft_notif_appl.h"
#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "text.h"
#include "ui_scenario.h"
#include "ui_services.h"
#include "wdp_messages.h"
#include "wdp_server.h"
#include "zn.h"

namespace ota_rt_test {
namespace {

using dialog_test::InUi;
using dialog_test::Settle;
using dialog_test::SettleUntil;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t Key(std::uint8_t resource, std::uint8_t id) {
    return static_cast<std::uint16_t>(resource << 8 | id);
}

// ---- Recorders in the WDP server's place (and the dispatcher's, for the
// cases that need its messages), and a producer of content ----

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
                                 "OtaRtTestRecorder"};
Recorder g_wdp, g_tone, g_client, g_dispatcher;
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
void ClearGot() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_got.clear();
}

constexpr std::uint16_t kBind = Key(WDP_RESOURCE, WDP_HANDLE_REQ);
constexpr std::uint16_t kMark = Key(WDP_RESOURCE, WDP_HANDLE_MARK_REQ);
constexpr std::uint16_t kUnmark = Key(WDP_RESOURCE, WDP_HANDLE_UNMARK_REQ);
constexpr std::uint8_t kHandle = 7;

// ---- The application ----

ota_rtApplication* A() { return ota_rt_instance(); }

std::uint8_t State() {
    std::uint8_t s = 0xFF;
    InUi([&] { s = A() ? A()->state : 0xFF; });
    return s;
}

template <typename T>
T Read(T ota_rtApplication::*field) {
    T v{};
    InUi([&] { v = A()->*field; });
    return v;
}

void Inject(std::uint16_t key, const Bytes& payload) {
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
        ASSERT_NE(m, nullptr);
        std::memcpy(m, payload.data(), payload.size());
        ooc_send(A(), CL_MESSAGE_IN, 0, ooc_ptr(m), key);
    });
    Settle();
}

void Notify(std::uint16_t code, OocWord v1 = 0) {
    InUi([&] { ooc_send(A(), PANELAPP_NOTIFIED, code, v1, 0); });
    Settle();
}
void SoftNotify(std::uint16_t code) {
    Notify(code, ooc_ptr(soft_notif_descriptor(OTA_RT_SOFT_NOTIF_PRIORITY)));
}
void Event(std::uint16_t event, OocWord a1 = 0) {
    InUi([&] { ooc_send(A(), event, a1, 0, 0); });
    Settle();
}

// The WDP server's answers.
void BindAnswer(bool ok) {
    Inject(Key(WDP_RESOURCE, ok ? WDP_HANDLE_OK_RESP : WDP_HANDLE_FAIL_RESP), {0, ok ? WDP_HANDLE_OK_RESP
                                                                                    : WDP_HANDLE_FAIL_RESP,
                                                                                ok ? kHandle : std::uint8_t{1}, 0, 0,
                                                                                0x15, 0x81});
}
void MarkAnswer() { Inject(Key(WDP_RESOURCE, WDP_HANDLE_MARK_RESP), {0, WDP_HANDLE_MARK_RESP, 1, kHandle, 0}); }
void UnmarkAnswer() { Inject(Key(WDP_RESOURCE, WDP_HANDLE_UNMARK_RESP), {0, WDP_HANDLE_UNMARK_RESP, 0, kHandle, 0}); }

// A datagram on port 5505 whose data is `data` with `coding`.
void Datagram(std::uint8_t coding, const Bytes& data) {
    InUi([&] {
        WDP_UnitdataRecord r{};
        r.handle = kHandle;
        r.port[0] = 0x15;
        r.port[1] = 0x81;
        r.coding = coding;
        r.dataLength = static_cast<std::uint16_t>(data.size());
        void* block = data.empty() ? nullptr : os_block_alloc(static_cast<std::uint32_t>(data.size()));
        if (block) std::memcpy(block, data.data(), data.size());
        r.data = static_cast<std::uint8_t*>(block);
        std::uint8_t* m = wdp_unitdata_ind_pack(WDP_UNITDATA_IND, &r);
        ASSERT_NE(m, nullptr);
        ooc_send(A(), CL_MESSAGE_IN, 0, ooc_ptr(m), Key(WDP_RESOURCE, WDP_UNITDATA_IND));
    });
    Settle();
}

void PcLink(std::uint8_t coding, const Bytes& data) {
    Bytes m = {0, 0x0D, 0, 0, 0, 0, coding, static_cast<std::uint8_t>(data.size() >> 8),
               static_cast<std::uint8_t>(data.size())};
    m.insert(m.end(), data.begin(), data.end());
    Inject(0x000D, m);
}

// ---- Tones for the tests: the codec's bit stream ----

Bytes Stream(const std::u16string* title) {
    ringtone_test::StreamWriter w;
    w.Commands(1).Sound(title, 1).Pattern(0, 0, 4).Tempo(10).Note(1, 2, 0).Note(5, 2, 0).Note(8, 3, 0);
    w.End();
    return w.bytes();
}
const std::u16string kTitle = u"Velo";
Bytes Hex(const Bytes& b) {
    static const char kDigits[] = "0123456789ABCDEF";
    Bytes out;
    for (std::uint8_t c : b) {
        out.push_back(static_cast<std::uint8_t>(kDigits[c >> 4]));
        out.push_back(static_cast<std::uint8_t>(kDigits[c & 15]));
    }
    return out;
}
// The note sequence the codec makes of a stream, up to code 11.
Bytes SequenceOf(const Bytes& stream) {
    Bytes out;
    InUi([&] {
        std::uint8_t* r = ringtone_bitstream_to_sequence(stream.data(), static_cast<std::uint16_t>(stream.size()));
        ASSERT_NE(r, nullptr);
        const std::uint32_t n = ota_rt_sequence_length(r, RINGTONE_SEQUENCE_MAX);
        out.assign(r + RINGTONE_SEQUENCE_AT, r + RINGTONE_SEQUENCE_AT + n);
        os_block_dealloc(r);
    });
    return out;
}

// ---- The tone server's requests ----

std::vector<Bytes> ToneRequests(std::uint8_t id) { return GotOf(Key(SRVTONE_RESOURCE, id)); }
// The stop requests' tone types, in order.
std::vector<int> StopTypes() {
    std::vector<int> out;
    for (const Bytes& m : ToneRequests(TONE_STOP_REQ)) out.push_back(m.size() > 4 ? m[4] : -1);
    return out;
}

// The bytes behind a tune request's source.
Bytes SourceBytes(const Bytes& tune) {
    Bytes out;
    InUi([&] {
        CM_SourceId id{};
        id.category = static_cast<std::uint32_t>(tune[2] << 8 | tune[3]);
        id.number = static_cast<std::uint32_t>(tune[4] << 24 | tune[5] << 16 | tune[6] << 8 | tune[7]);
        CM_Source* s = CM_Source_Create(&id);
        ASSERT_NE(s, nullptr);
        const std::uint32_t n = CM_Source_GetLength(s);
        out.resize(n);
        out.resize(CM_Source_Read(s, out.data(), n));
        ooc_send0(s, OOC_DELETE);
    });
    return out;
}

void TunePlayAnswer(std::uint16_t handle = 0x8005, std::uint8_t type = 12) {
    Inject(Key(SRVTONE_RESOURCE, TUNE_PLAY_RESP),
           {0, TUNE_PLAY_RESP, static_cast<std::uint8_t>(handle >> 8), static_cast<std::uint8_t>(handle), type});
}
void TuneFailAnswer(std::uint8_t status) { Inject(Key(SRVTONE_RESOURCE, TUNE_PLAY_FAIL_RESP), {0, TUNE_PLAY_FAIL_RESP, status}); }
void TuneEvent(std::uint8_t event, std::uint8_t reason) {
    Inject(Key(SRVTONE_RESOURCE, TUNE_EVENT_NTF), {0, TUNE_EVENT_NTF, event, 12, 0x80, 0x05, reason, 0});
}

// The status of a status message of the dispatcher's.
std::uint32_t StatusOf(const Bytes& b) {
    ContDispStatusMsg m{};
    std::uint32_t status = 0xFFFFFFFF;
    InUi([&] {
        std::uint8_t* p = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
        std::memcpy(p, b.data(), b.size());
        if (ContDisp_UnpackStatusMsg(p, &m)) status = m.status;
        CM_KMFMes_Free(p);
    });
    return status;
}

// ---- What the UI services were asked ----

// The text of the last note asked for (0 without one).
std::uintptr_t LastNoteText() {
    std::uintptr_t text = 0;
    const auto requests = service_recorder::requests(UI_SERVICE_NOTES);
    InUi([&] {
        for (const PANEL_MSG_SERVICE& m : requests)
            if (const auto* w = ooc_as<const AttrWord>(m.a2); w && w[0] == 3) text = static_cast<std::uintptr_t>(w[2]);
    });
    return text;
}
std::uintptr_t TextWord(std::uint16_t id) { return reinterpret_cast<std::uintptr_t>(TEXT_ID(id)); }
std::size_t NotificationRequests() { return service_recorder::requests(UI_SERVICE_SOFT_NOTIFICATIONS).size(); }

std::u16string U(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out.push_back(static_cast<char16_t>(*s));
    return out;
}
std::u16string TextOf(std::uint16_t id) {
    std::u16string s;
    InUi([&] { s = U(text_get(TEXT_ID(id), text_current_language)); });
    return s;
}

// ---- The phone ----

bool g_real_dispatcher = true;
bool g_real_notifications = false;
bool g_real_tone_server = false;

void StartDispatcher() {
    InUi([] {
        if (g_real_dispatcher) {
            ContDisp_Create(CONTDISP_SERVER_OBJECT);
            CM_ComMgr_SetReady(ContDisp_Instance());
        } else {
            Register(g_dispatcher, CONTDISP_SERVER_OBJECT, CONTDISP_RESOURCE);
        }
    });
}

// Up: the application made and started; its handle request sent.
void Up() {
    ClearGot();
    service_recorder::reset();
    file_dialogs_standin_reset();
    InUi([] {
        if (g_real_tone_server) {
            // The tone type settings live in the permanent memory.
            pmm_test_folder_anew();
            pmm_init();
            srvtone_tunecontrol_create(SRVTONE_OBJECT);
        }
        else Register(g_tone, SRVTONE_OBJECT, SRVTONE_RESOURCE);
        Register(g_wdp, WDP_SERVER_OBJECT, WDP_RESOURCE);
        Register(g_client, kClientObject, 0);
    });
    StartDispatcher();
    InUi([] {
        ota_rt_forget_for_test();
        ota_rtApplication_create(OTA_RT_OBJECT);
        ASSERT_NE(A(), nullptr);
        ooc_send0(A(), CL_START);
    });
    Settle();
}

// Up and bound: idle with the handle.
void Bound() {
    Up();
    BindAnswer(true);
    ASSERT_EQ(State(), OTA_RT_STATE_IDLE);
    ClearGot();
}

void Down() {
    InUi([] {
        if (g_real_tone_server) {
            srvtone_tunecontrol_delete();
            if (pmm_started()) pmm_stop();
        }
        if (g_real_dispatcher) {
            ContDisp_Delete();
            CM_Source_ParkedTableFree();
        }
    });
}

void (*g_body)() = nullptr;
void OnPhone(void (*body)()) {
    g_body = body;
    dialog_test::PhoneExtras x;
    x.routes = {{OTA_RT_OBJECT, ui_scenario::kUi},      {SRVTONE_OBJECT, ui_scenario::kUi},
                {WDP_SERVER_OBJECT, ui_scenario::kUi},  {CONTDISP_SERVER_OBJECT, ui_scenario::kUi},
                {kClientObject, ui_scenario::kUi}};
    if (g_real_notifications) x.ui_start = {{UI_SERVICE_SOFT_NOTIFICATIONS, 0, SoftNotifAppl_create}};
    dialog_test::UsePhoneExtras(x);
    dialog_test::Run([] {
        g_body();
        Down();
    });
    g_real_dispatcher = true;
    g_real_notifications = false;
    g_real_tone_server = false;
}

// A tone by datagram, acknowledged: notified.
void Notified(const Bytes& stream, bool hex = true) {
    Datagram(hex ? 1 : 0, hex ? Hex(stream) : stream);
    ASSERT_EQ(State(), OTA_RT_STATE_ACKNOWLEDGING);
    MarkAnswer();
    ASSERT_EQ(State(), OTA_RT_STATE_NOTIFIED);
}

// From the notification to the options list.
void InOptions(const Bytes& stream) {
    Notified(stream);
    SoftNotify(OTA_RT_NTF_SHOW);
    ASSERT_EQ(State(), OTA_RT_STATE_OPTIONS);
    ASSERT_NE(Read(&ota_rtApplication::list_dialog), nullptr);
}

// The options list's item `index` chosen with the keys (down, then select).
bool ListShown() {
    return SettleUntil([] {
        bool shown = false;
        InUi([&] {
            auto* d = static_cast<opt_delegApplication*>(A()->list_dialog);
            shown = d && d->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE && dialog_test::PanelOf(d);
        });
        return shown;
    });
}
void Choose(unsigned index) {
    ASSERT_TRUE(ListShown());
    for (unsigned i = 0; i < index; ++i) dialog_test::Key(0xE008);
    dialog_test::Key(0xE003);
    Settle();
}

// The release of a finished message-path tone: 0x11, then idle on 0x12.
void Released() {
    ASSERT_EQ(State(), OTA_RT_STATE_RELEASING);
    const auto unmark = GotOf(kUnmark);
    ASSERT_FALSE(unmark.empty());
    EXPECT_EQ(unmark.back(), (Bytes{0, WDP_HANDLE_UNMARK_REQ, kHandle}));
    UnmarkAnswer();
    EXPECT_EQ(State(), OTA_RT_STATE_IDLE);
}

// ---- Binding ----

void BindingOk() {
    Up();
    EXPECT_EQ(State(), OTA_RT_STATE_BINDING);
    const auto bind = GotOf(kBind);
    ASSERT_EQ(bind.size(), 1u);
    Bytes expected(54, 0);
    expected[1] = WDP_HANDLE_REQ;
    expected[2] = 1;
    expected[5] = 2;
    expected[6] = 0x15;
    expected[7] = 0x81;
    EXPECT_EQ(bind[0], expected) << "the 54-byte handle request on port 5505";
    const ContDispServerView before = ContDisp_View();
    BindAnswer(true);
    EXPECT_EQ(State(), OTA_RT_STATE_IDLE);
    EXPECT_EQ(Read(&ota_rtApplication::wdp_handle), kHandle);
    zn_address at{};
    InUi([&] { at = zn_name_query(OTA_RT_NAME); });
    EXPECT_EQ(at, zn_address_make(ZN_DEV_OWN, OTA_RT_OBJECT)) << "the name 0xFF06E1";
    EXPECT_EQ(ContDisp_View().subscriptions, before.subscriptions + 6) << "six media types";
    // A second answer changes nothing.
    BindAnswer(false);
    EXPECT_EQ(Read(&ota_rtApplication::wdp_handle), kHandle);
    EXPECT_EQ(ContDisp_View().subscriptions, before.subscriptions + 6);
}
TEST(OtaRt, BindingOpensPort5505RegistersTheNameAndSubscribesSixTypes) { OnPhone(BindingOk); }

// The six subscriptions as the dispatcher gets them: transaction ids 1 to
// 6, the types in order, no binary type.
void SubscriptionsInOrder() {
    g_real_dispatcher = false;
    Up();
    BindAnswer(true);
    const auto subs = GotOf(Key(CONTDISP_RESOURCE, CONT_DISP_SUBSCRIBE_REQ));
    ASSERT_EQ(subs.size(), 6u);
    const char* const types[] = {"application/vnd.velto.ringing-tone", "audio/midi", "audio/mid",
                                 "audio/x-midi", "audio/x-mid", "audio/sp-midi"};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(subs[i][0], i + 1);
        const std::string all(subs[i].begin(), subs[i].end());
        EXPECT_NE(all.find(types[i]), std::string::npos) << types[i];
    }
}
TEST(OtaRt, SubscriptionsGoInTheOrderOfTheTypes) {
    g_real_dispatcher = false;
    OnPhone(SubscriptionsInOrder);
}

// A failed binding: no handle, the name and the subscriptions all the
// same; the PC link's tones come on, their 0x0F with handle 0.
void BindingFailed() {
    Up();
    const ContDispServerView before = ContDisp_View();
    BindAnswer(false);
    EXPECT_EQ(State(), OTA_RT_STATE_IDLE);
    EXPECT_EQ(Read(&ota_rtApplication::wdp_handle), 0);
    zn_address at{};
    InUi([&] { at = zn_name_query(OTA_RT_NAME); });
    EXPECT_EQ(at, zn_address_make(ZN_DEV_OWN, OTA_RT_OBJECT));
    EXPECT_EQ(ContDisp_View().subscriptions, before.subscriptions + 6);
    ClearGot();
    PcLink(1, Hex(Stream(&kTitle)));
    EXPECT_EQ(State(), OTA_RT_STATE_ACKNOWLEDGING);
    EXPECT_EQ(GotOf(kMark), (std::vector<Bytes>{{0, WDP_HANDLE_MARK_REQ, 0, 0}}));
}
TEST(OtaRt, FailedBindingLeavesThePcLinkAndContent) { OnPhone(BindingFailed); }

// ---- The message path ----

// A datagram of hexadecimal text: 0x0F, on 0x10 the alert and the soft
// notification; 61 stops the alert and opens the options list; Play
// previews the decoded notes (the tone server gets the sequence's source),
// the preview panel on the answer; 146 stops the tune and returns to the
// list; 144 stops the list's tones and finishes: 0x11, idle on 0x12.
void PlayFromTheList() {
    Bound();
    const Bytes stream = Stream(&kTitle);
    Datagram(1, Hex(stream));
    EXPECT_EQ(State(), OTA_RT_STATE_ACKNOWLEDGING);
    EXPECT_EQ(GotOf(kMark), (std::vector<Bytes>{{0, WDP_HANDLE_MARK_REQ, kHandle, 1}}));
    EXPECT_EQ(Read(&ota_rtApplication::data_length), stream.size()) << "hexadecimal text becomes half its length";
    EXPECT_TRUE(ToneRequests(TONE_PLAY_REQ).empty()) << "no alert before 0x10";
    MarkAnswer();
    EXPECT_EQ(State(), OTA_RT_STATE_NOTIFIED);
    const auto alerts = ToneRequests(TONE_PLAY_REQ);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], (Bytes{0, TONE_PLAY_REQ, 0, 0, 3, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(NotificationRequests(), 1u);

    SoftNotify(OTA_RT_NTF_SHOW);
    EXPECT_EQ(State(), OTA_RT_STATE_OPTIONS);
    EXPECT_EQ(StopTypes(), (std::vector<int>{3}));
    std::u16string title;
    InUi([&] { title = U(A()->title); });
    EXPECT_EQ(title, kTitle) << "the record's title";

    Choose(0);
    ASSERT_EQ(State(), OTA_RT_STATE_PREVIEW_STARTING);
    EXPECT_EQ(StopTypes(), (std::vector<int>{3, 12})) << "the list's tones stopped";
    const auto tunes = ToneRequests(TUNE_PLAY_REQ);
    ASSERT_EQ(tunes.size(), 1u);
    const Bytes& t = tunes[0];
    ASSERT_EQ(t.size(), 20u);
    EXPECT_EQ((t[2] << 8 | t[3]), 5) << "a RAM source";
    EXPECT_EQ(t[8], SRVTONE_FORMAT_SEQUENCE);
    EXPECT_EQ(t[9], 0);
    EXPECT_EQ(t[10], 12);
    EXPECT_EQ(t[11], 0xFF);
    EXPECT_EQ((t[12] << 8 | t[13]), 0x4090);
    EXPECT_EQ(t[14], 0xFF);
    EXPECT_EQ(t[15], 20);
    EXPECT_EQ(t[16], 0);
    const Bytes sequence = SequenceOf(stream);
    EXPECT_EQ(SourceBytes(t), sequence) << "the decoded notes, up to code 11";
    unsigned notes = 0;
    for (std::uint8_t b : sequence) notes += b >= SRVTONE_SEQ_NOTE ? 1 : 0;
    EXPECT_GE(notes, 3u);

    TunePlayAnswer(0x8005, 12);
    EXPECT_EQ(State(), OTA_RT_STATE_PREVIEWING);
    EXPECT_EQ(Read(&ota_rtApplication::tune_handle), 0x8005);
    EXPECT_EQ(Read(&ota_rtApplication::preview_open), 1);
    TuneEvent(SRVTONE_EVENT_STARTED, 0);
    EXPECT_EQ(State(), OTA_RT_STATE_PREVIEWING);
    Notify(OTA_RT_NTF_STOP);
    EXPECT_EQ(State(), OTA_RT_STATE_OPTIONS);
    const auto stops = ToneRequests(TUNE_STOP_REQ);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0], (Bytes{0, TUNE_STOP_REQ, 0x80, 0x05, 12, 0, 0, 0}));

    Notify(OTA_RT_NTF_END);
    EXPECT_EQ(StopTypes(), (std::vector<int>{3, 12, 12})) << "the stop last used: the list's";
    Released();
}
TEST(OtaRt, PlayPreviewsTheDecodedNotesAndEndReleases) { OnPhone(PlayFromTheList); }

// The PC link's message takes the same path.
void PcLinkTone() {
    Bound();
    const Bytes stream = Stream(&kTitle);
    PcLink(0, stream);
    EXPECT_EQ(State(), OTA_RT_STATE_ACKNOWLEDGING);
    EXPECT_EQ(Read(&ota_rtApplication::data_length), stream.size());
    MarkAnswer();
    EXPECT_EQ(State(), OTA_RT_STATE_NOTIFIED);
    // 58 stops the alert and keeps the notification; 60 drops the tone.
    SoftNotify(OTA_RT_NTF_SHOWN);
    EXPECT_EQ(State(), OTA_RT_STATE_NOTIFIED);
    EXPECT_EQ(StopTypes(), (std::vector<int>{3}));
    SoftNotify(OTA_RT_NTF_DROP);
    EXPECT_EQ(StopTypes(), (std::vector<int>{3, 3}));
    Released();
    EXPECT_EQ(Read(&ota_rtApplication::data), nullptr);
}
TEST(OtaRt, PcLinkToneIsAcknowledgedAndDroppedBy60) { OnPhone(PcLinkTone); }

// Bad hexadecimal text is dropped: no alert, no notification; the datagram
// is still released with 0x0F and 0x11. One character short of even, and a
// letter that is no digit.
void BadHexDropped() {
    Bound();
    const Bytes good = Hex(Stream(&kTitle));
    Bytes odd(good.begin(), good.end() - 1);
    Bytes letter = good;
    letter[3] = 'g';
    for (const Bytes& bad : {odd, letter}) {
        ClearGot();
        Datagram(1, bad);
        EXPECT_EQ(State(), OTA_RT_STATE_ACKNOWLEDGING);
        EXPECT_EQ(GotOf(kMark).size(), 1u);
        MarkAnswer();
        EXPECT_TRUE(ToneRequests(TONE_PLAY_REQ).empty());
        EXPECT_EQ(NotificationRequests(), 0u);
        Released();
        EXPECT_EQ(Read(&ota_rtApplication::data), nullptr);
    }
    // The even text of the same tone is taken.
    Datagram(1, good);
    MarkAnswer();
    EXPECT_EQ(State(), OTA_RT_STATE_NOTIFIED);
}
TEST(OtaRt, BadHexadecimalToneIsDroppedAndTheDatagramReleased) { OnPhone(BadHexDropped); }

// A second tone while the first is in the options list replaces its data
// and plays the alert again; the state stays.
void SecondTone() {
    Bound();
    InOptions(Stream(&kTitle));
    const std::u16string other = u"Two";
    const Bytes second = Stream(&other);
    Datagram(1, Hex(second));
    EXPECT_EQ(State(), OTA_RT_STATE_OPTIONS);
    EXPECT_EQ(Read(&ota_rtApplication::another_waiting), 1);
    EXPECT_EQ(ToneRequests(TONE_PLAY_REQ).size(), 2u) << "the alert again";
    Bytes data;
    InUi([&] { data.assign(A()->data, A()->data + A()->data_length); });
    EXPECT_EQ(data, second);
    // A bad second tone changes nothing.
    Datagram(1, Bytes{'0', 'x'});
    EXPECT_EQ(ToneRequests(TONE_PLAY_REQ).size(), 2u);
    InUi([&] { data.assign(A()->data, A()->data + A()->data_length); });
    EXPECT_EQ(data, second);
    // Finished with: the tone in hand (the second one) is released.
    Notify(OTA_RT_NTF_END);
    ASSERT_EQ(State(), OTA_RT_STATE_RELEASING);
}
TEST(OtaRt, SecondToneReplacesTheFirstAndAlertsAgain) { OnPhone(SecondTone); }

// Preview failures: status 23 (a call) gives note 633, any other 947; the
// options list comes back. A tune that does not start (finished, reason
// 24) closes the preview with 947. The call indication stops a preview.
void PreviewFailures() {
    Bound();
    InOptions(Stream(&kTitle));
    struct Case {
        std::uint8_t status;
        std::uint16_t text;
    } cases[] = {{SRVTONE_ERR_CALL, OTA_RT_TXT_CALL_ACTIVE}, {22, OTA_RT_TXT_NOT_PLAYED},
                 {24, OTA_RT_TXT_NOT_PLAYED}, {SRVTONE_ERR_QUEUE_FULL, OTA_RT_TXT_NOT_PLAYED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Choose(0);
        ASSERT_EQ(State(), OTA_RT_STATE_PREVIEW_STARTING);
        TuneFailAnswer(c.status);
        EXPECT_EQ(State(), OTA_RT_STATE_OPTIONS);
        EXPECT_EQ(LastNoteText(), TextWord(c.text));
    }
    Choose(0);
    TunePlayAnswer();
    ASSERT_EQ(State(), OTA_RT_STATE_PREVIEWING);
    TuneEvent(SRVTONE_EVENT_FINISHED, SRVTONE_REASON_ENDED);
    EXPECT_EQ(State(), OTA_RT_STATE_PREVIEWING) << "another event keeps the preview";
    service_recorder::reset();
    TuneEvent(SRVTONE_EVENT_FINISHED, SRVTONE_REASON_NOT_STARTED);
    EXPECT_EQ(State(), OTA_RT_STATE_OPTIONS);
    EXPECT_EQ(LastNoteText(), TextWord(OTA_RT_TXT_NOT_PLAYED));
    EXPECT_EQ(Read(&ota_rtApplication::preview_open), 0);

    Choose(0);
    TunePlayAnswer(0x8009, 12);
    ASSERT_EQ(State(), OTA_RT_STATE_PREVIEWING);
    Inject(0x0105, {0, 0x05, 0, 0});
    EXPECT_EQ(State(), OTA_RT_STATE_OPTIONS);
    EXPECT_EQ(ToneRequests(TUNE_STOP_REQ).back(), (Bytes{0, TUNE_STOP_REQ, 0x80, 0x09, 12, 0, 0, 0}));

    // 144 in the preview: closed, stopped, finished.
    Choose(0);
    TunePlayAnswer(0x800A, 12);
    Notify(OTA_RT_NTF_END);
    EXPECT_EQ(ToneRequests(TUNE_STOP_REQ).back(), (Bytes{0, TUNE_STOP_REQ, 0x80, 0x0A, 12, 0, 0, 0}));
    Released();
}
TEST(OtaRt, PreviewFailuresShowTheirNotesAndReturnToTheList) { OnPhone(PreviewFailures); }

// Save: the 28-byte request (source, 0x00010002, the title, 0x00040006,
// 6 0 0 1); the delegate's first report decides: 1 and 3 finish, 2
// returns to the list on Save, others note 2357 and finish.
void SaveRequests() {
    Bound();
    struct Case {
        std::uint32_t status;
        std::uint8_t next;
        bool note;
    } cases[] = {{1, OTA_RT_STATE_RELEASING, false}, {3, OTA_RT_STATE_RELEASING, false},
                 {2, OTA_RT_STATE_OPTIONS, false}, {4, OTA_RT_STATE_RELEASING, true},
                 {0, OTA_RT_STATE_RELEASING, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        InOptions(Stream(&kTitle));
        service_recorder::reset();
        Choose(1);
        ASSERT_EQ(State(), OTA_RT_STATE_SAVE_STARTED);
        const auto starts = file_save_standin_starts();
        ASSERT_FALSE(starts.empty());
        const FileSaveSeen& s = starts.back();
        EXPECT_EQ(s.kind, OTA_RT_SAVE_KIND);
        EXPECT_EQ(s.name, kTitle);
        EXPECT_EQ(s.media_type, OTA_RT_SAVE_RINGING_TONE);
        EXPECT_EQ(Bytes(s.flags, s.flags + 4), (Bytes{6, 0, 0, 1}));
        Bytes saved;
        InUi([&] {
            const OtaRtSaveRequest* q = A()->save;
            ASSERT_NE(q, nullptr);
            ASSERT_NE(q->source, nullptr);
            EXPECT_EQ(q->source->category, 5u);
            EXPECT_EQ(q->reserved1, 0u);
            EXPECT_EQ(q->reserved2, 0u);
            CM_Source* src = CM_Source_Create(q->source);
            ASSERT_NE(src, nullptr);
            saved.resize(CM_Source_GetLength(src));
            saved.resize(CM_Source_Read(src, saved.data(), static_cast<std::uint32_t>(saved.size())));
            ooc_send0(src, OOC_DELETE);
        });
        EXPECT_EQ(saved, SequenceOf(Stream(&kTitle)));
        InUi([&] { EXPECT_TRUE(file_save_standin_answer(c.status)); });
        Settle();
        EXPECT_EQ(State(), c.next);
        EXPECT_EQ(LastNoteText(), c.note ? TextWord(OTA_RT_TXT_NOT_SAVED) : 0u);
        if (c.next == OTA_RT_STATE_OPTIONS) {
            EXPECT_EQ(Read(&ota_rtApplication::selected), 1);
            Notify(OTA_RT_NTF_END);
        }
        Released();
    }
    EXPECT_EQ(file_dialogs_standin_live(), 0u);
}
TEST(OtaRt, SaveHandsTheDelegateTheRequestAndFollowsItsStatus) { OnPhone(SaveRequests); }

// A tone without a title is previewed under text 924 and saved under 925.
void EmptyTitle() {
    Bound();
    InOptions(Stream(nullptr));
    EXPECT_EQ(Read(&ota_rtApplication::no_title), 1);
    Choose(0);
    std::u16string title;
    InUi([&] { title = U(A()->title); });
    EXPECT_EQ(title, TextOf(OTA_RT_TXT_PREVIEW_TITLE));
    TuneFailAnswer(1);
    Choose(1);
    ASSERT_EQ(State(), OTA_RT_STATE_SAVE_STARTED);
    EXPECT_EQ(file_save_standin_starts().back().name, TextOf(OTA_RT_TXT_SAVE_TITLE));
    InUi([&] { file_save_standin_answer(1); });
    Settle();
    Released();
}
TEST(OtaRt, ToneWithoutTitleUsesTheDefaultTexts) { OnPhone(EmptyTitle); }

// The discard query from the notification (62), from the list (item 2 and
// back): 254 returns to the list on Discard, 258 notes 2360 and finishes,
// 244 finishes.
void Discarding() {
    Bound();
    Notified(Stream(&kTitle));
    SoftNotify(OTA_RT_NTF_DISCARD);
    EXPECT_EQ(State(), OTA_RT_STATE_DISCARD_QUERY);
    EXPECT_EQ(StopTypes(), (std::vector<int>{3}));
    Notify(OTA_RT_NTF_BACK);
    EXPECT_EQ(State(), OTA_RT_STATE_OPTIONS);
    EXPECT_EQ(Read(&ota_rtApplication::selected), 2);
    Choose(0);  // the focus starts on Discard
    EXPECT_EQ(State(), OTA_RT_STATE_DISCARD_QUERY);
    service_recorder::reset();
    Notify(OTA_RT_NTF_OK);
    EXPECT_EQ(LastNoteText(), TextWord(OTA_RT_TXT_DISCARDED));
    Released();

    // The list left with back: the discard query; 244 finishes.
    InOptions(Stream(&kTitle));
    dialog_test::Key(0xE004);
    Settle();
    EXPECT_EQ(State(), OTA_RT_STATE_DISCARD_QUERY);
    Notify(OTA_RT_NTF_LEAVE);
    Released();
}
TEST(OtaRt, DiscardQueryReturnsToTheListOrFinishes) { OnPhone(Discarding); }

// The list interrupted (0x9053) waits for its end (0x9055) and opens
// again on the message path.
void Interrupted() {
    Bound();
    InOptions(Stream(&kTitle));
    void* list = Read(&ota_rtApplication::list_dialog);
    Event(OPT_DELEG_KEY, OPT_DELEG_END_KEY);
    EXPECT_EQ(State(), OTA_RT_STATE_OPTIONS_INTERRUPTED);
    EXPECT_EQ(StopTypes(), (std::vector<int>{3, 12}));
    InUi([&] { ooc_send0(list, OPT_DELEG_WITHDRAW); });
    Settle();
    EXPECT_EQ(State(), OTA_RT_STATE_OPTIONS);
    EXPECT_NE(Read(&ota_rtApplication::list_dialog), nullptr);
    Notify(OTA_RT_NTF_END);
    Released();
}
TEST(OtaRt, InterruptedListOpensAgain) { OnPhone(Interrupted); }

// ---- The content path ----

// Content offered through the real dispatcher by a producer in the test.
void Offer(const char* mime, const Bytes& data, const std::u16string& name) {
    InUi([&] {
        auto* buffer = static_cast<std::uint8_t*>(RZ_Mem_Malloc(static_cast<RZ_Uint32>(data.size() + 1)));
        ASSERT_NE(buffer, nullptr);
        std::memcpy(buffer, data.data(), data.size());
        std::vector<RZ_Ucs2> n(name.begin(), name.end());
        n.push_back(0);
        ASSERT_TRUE(ContDisp_DispatchReq(&g_client, 1, mime, nullptr, 0, 0, nullptr,
                                         static_cast<std::uint32_t>(data.size()), buffer, name.empty() ? nullptr : n.data(),
                                         0, 0));
    });
    ASSERT_TRUE(SettleUntil([] { return State() != OTA_RT_STATE_IDLE; }));
}
// The dispatcher's verdict to the producer.
std::vector<std::uint32_t> Verdicts() {
    std::vector<std::uint32_t> out;
    for (const Bytes& b : GotOf(CONTDISP_DISPATCH_RESP)) out.push_back(StatusOf(b));
    return out;
}

Bytes MidiFile() {
    Bytes m = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 12,
               0, 0x90, 60, 100, 96, 0x80, 60, 0, 0, 0xFF, 0x2F, 0};
    return m;
}

// A MIDI file: the content query; 258 the list (its panel told 145); Play
// with format 0 over the content's bytes; Save with 0x00040005; the end of
// the save answers the dispatcher with success and idles on 0x4909.
void ContentMidi() {
    Bound();
    const Bytes midi = MidiFile();
    Offer("audio/midi", midi, u"song.mid");
    EXPECT_EQ(State(), OTA_RT_STATE_CONTENT_QUERY);
    std::u16string title;
    InUi([&] { title = U(A()->title); });
    EXPECT_EQ(title, u"song.mid");
    Notify(OTA_RT_NTF_OK);
    ASSERT_EQ(State(), OTA_RT_STATE_OPTIONS);
    Choose(0);
    ASSERT_EQ(State(), OTA_RT_STATE_PREVIEW_STARTING);
    const auto tunes = ToneRequests(TUNE_PLAY_REQ);
    ASSERT_EQ(tunes.size(), 1u);
    EXPECT_EQ(tunes[0][8], SRVTONE_FORMAT_UNKNOWN) << "MIDI content: detected";
    EXPECT_EQ(SourceBytes(tunes[0]), midi);
    TuneFailAnswer(1);
    Choose(1);
    ASSERT_EQ(State(), OTA_RT_STATE_SAVE_STARTED);
    EXPECT_EQ(file_save_standin_starts().back().media_type, OTA_RT_SAVE_OTHER);
    InUi([&] { file_save_standin_answer(1); });
    Settle();
    ASSERT_TRUE(SettleUntil([] { return State() == OTA_RT_STATE_IDLE; }));
    EXPECT_EQ(Verdicts(), (std::vector<std::uint32_t>{CONT_DISP_SUCCESS}));
    EXPECT_EQ(Read(&ota_rtApplication::content), nullptr);
}
TEST(OtaRt, DispatchedMidiFilePlaysDetectedAndSavesAsOtherContent) { OnPhone(ContentMidi); }

// A ringing tone as content: decoded from its first fragment, format 6,
// saved as 0x00040006; without a name the record's title. Discarding it
// still answers the dispatcher with success.
void ContentRingingTone() {
    Bound();
    const Bytes stream = Stream(&kTitle);
    Offer("application/vnd.velto.ringing-tone", stream, u"");
    EXPECT_EQ(State(), OTA_RT_STATE_CONTENT_QUERY);
    std::u16string title;
    InUi([&] { title = U(A()->title); });
    EXPECT_EQ(title, kTitle);
    Notify(OTA_RT_NTF_OK);
    Choose(0);
    const auto tunes = ToneRequests(TUNE_PLAY_REQ);
    ASSERT_EQ(tunes.size(), 1u);
    EXPECT_EQ(tunes[0][8], SRVTONE_FORMAT_SEQUENCE);
    const Bytes played = SourceBytes(tunes[0]);
    const Bytes sequence = SequenceOf(stream);
    ASSERT_EQ(played.size(), RINGTONE_SEQUENCE_MAX);
    EXPECT_EQ(Bytes(played.begin(), played.begin() + static_cast<long>(sequence.size())), sequence);
    TuneFailAnswer(1);
    Choose(1);
    EXPECT_EQ(file_save_standin_starts().back().media_type, OTA_RT_SAVE_RINGING_TONE);
    InUi([&] { file_save_standin_answer(2); });
    Settle();
    ASSERT_EQ(State(), OTA_RT_STATE_OPTIONS);
    // Discard (the focus is on Save after status 2): the query, then 258.
    Choose(1);
    ASSERT_EQ(State(), OTA_RT_STATE_DISCARD_QUERY);
    Notify(OTA_RT_NTF_OK);
    ASSERT_TRUE(SettleUntil([] { return State() == OTA_RT_STATE_IDLE; }));
    EXPECT_EQ(Verdicts(), (std::vector<std::uint32_t>{CONT_DISP_SUCCESS}));

    // From the content query: 254 the discard query, 244 there finishes.
    ClearGot();
    Offer("audio/sp-midi", MidiFile(), u"x");
    Notify(OTA_RT_NTF_BACK);
    EXPECT_EQ(State(), OTA_RT_STATE_DISCARD_QUERY);
    Notify(OTA_RT_NTF_LEAVE);
    ASSERT_TRUE(SettleUntil([] { return State() == OTA_RT_STATE_IDLE; }));
    EXPECT_EQ(Verdicts(), (std::vector<std::uint32_t>{CONT_DISP_SUCCESS}));
    // 244 on the content query answers at once.
    ClearGot();
    Offer("audio/x-mid", MidiFile(), u"y");
    Notify(OTA_RT_NTF_LEAVE);
    ASSERT_TRUE(SettleUntil([] { return State() == OTA_RT_STATE_IDLE; }));
    EXPECT_EQ(Verdicts(), (std::vector<std::uint32_t>{CONT_DISP_SUCCESS}));
}
TEST(OtaRt, DispatchedRingingToneIsDecodedAndDiscardStillSucceeds) { OnPhone(ContentRingingTone); }

// Content while a message-path tone is notified: the notification is
// removed, the content taken; once the content is finished with, the tone
// waiting is notified again.
void ContentOverNotification() {
    Bound();
    Notified(Stream(&kTitle));
    const std::size_t shown = NotificationRequests();
    Offer("audio/mid", MidiFile(), u"z");
    EXPECT_EQ(State(), OTA_RT_STATE_CONTENT_QUERY);
    EXPECT_EQ(NotificationRequests(), shown + 1) << "the notification removed";
    EXPECT_EQ(Read(&ota_rtApplication::another_waiting), 1);
    Notify(OTA_RT_NTF_LEAVE);
    ASSERT_TRUE(SettleUntil([] { return State() == OTA_RT_STATE_NOTIFIED; }));
    EXPECT_EQ(NotificationRequests(), shown + 2) << "shown again";
    EXPECT_EQ(Read(&ota_rtApplication::path), OTA_RT_PATH_MESSAGE);
    SoftNotify(OTA_RT_NTF_DROP);
    Released();
}
TEST(OtaRt, ContentOverANotifiedToneComesBackToIt) { OnPhone(ContentOverNotification); }

// Mended: a dispatch indication whose source is missing, or a ringing tone
// without its first fragment, is refused with failure and the application
// stays idle; so is content while another tone is handled (the dispatcher
// is a recorder here).
void ContentRefused() {
    g_real_dispatcher = false;
    Bound();
    // A parked source that does not exist.
    Bytes ind(CONTDISP_DISPATCH_FIXED + 1, 0);
    ind[0] = 0x21;
    ind[1] = CONT_DISP_DISPATCH_IND;
    const CM_SourceId missing{0x7777, CM_SOURCE_PARKED};
    std::memcpy(ind.data() + 4, &missing, sizeof missing);
    Inject(CONTDISP_DISPATCH_IND, ind);
    EXPECT_EQ(State(), OTA_RT_STATE_IDLE);
    auto answers = GotOf(Key(CONTDISP_RESOURCE, CONT_DISP_DISPATCH_IND_RESP));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0][0], 0x21);
    EXPECT_EQ(StatusOf(answers[0]), CONT_DISP_UNSPECIFIED_FAILURE);

    // A ringing tone without data: a RAM source of no bytes with its type.
    CM_SourceId id{};
    InUi([&] {
        RAM_SOURCE_DESC* d = RAM_Source_describe_buffer(nullptr, 0, nullptr);
        ASSERT_NE(d, nullptr);
        id = d->id;
        CM_Source* s = CM_Source_Create(&id);
        static const char kType[] = "application/vnd.velto.ringing-tone";
        const CM_Request r{CONTDISP_KEY_MIME, ooc_ptr(kType), nullptr, nullptr, nullptr};
        ooc_send1(s, CM_SOURCE_SET_REQUEST, ooc_ptr(&r));
        // Parked for the application to take back.
        const CM_SourceId* parked = CM_Source_Park(s);
        ASSERT_NE(parked, nullptr);
        id = *parked;
    });
    ind[0] = 0x22;
    std::memcpy(ind.data() + 4, &id, sizeof id);
    Inject(CONTDISP_DISPATCH_IND, ind);
    EXPECT_EQ(State(), OTA_RT_STATE_IDLE);
    answers = GotOf(Key(CONTDISP_RESOURCE, CONT_DISP_DISPATCH_IND_RESP));
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1][0], 0x22);
    EXPECT_EQ(StatusOf(answers[1]), CONT_DISP_UNSPECIFIED_FAILURE);
    EXPECT_EQ(Read(&ota_rtApplication::content), nullptr);

    // Content while a tone is in the options list is refused at once; the
    // tone in hand stays.
    InOptions(Stream(&kTitle));
    ind[0] = 0x23;
    Inject(CONTDISP_DISPATCH_IND, ind);
    EXPECT_EQ(State(), OTA_RT_STATE_OPTIONS);
    answers = GotOf(Key(CONTDISP_RESOURCE, CONT_DISP_DISPATCH_IND_RESP));
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[2][0], 0x23);
    EXPECT_EQ(StatusOf(answers[2]), CONT_DISP_UNSPECIFIED_FAILURE);
    EXPECT_EQ(Read(&ota_rtApplication::path), OTA_RT_PATH_MESSAGE);
}
TEST(OtaRt, ContentWithoutSourceOrFragmentIsRefusedAndStaysIdle) {
    g_real_dispatcher = false;
    OnPhone(ContentRefused);
}

// The real tone server (its tone type settings in the permanent memory):
// the alert and the preview reach it as sent, it answers the preview with
// its tune's handle, and the stop names that handle.
void RealToneServer() {
    srvtone_tunecontrol_requests_reset();
    Bound();
    InOptions(Stream(&kTitle));
    Choose(0);
    ASSERT_TRUE(SettleUntil([] { return State() != OTA_RT_STATE_PREVIEW_STARTING; }));
    ASSERT_EQ(State(), OTA_RT_STATE_PREVIEWING);
    const std::uint16_t handle = Read(&ota_rtApplication::tune_handle);
    EXPECT_NE(handle & SRVTONE_TUNE_HANDLE_BIT, 0) << "a tune's handle";
    EXPECT_EQ(Read(&ota_rtApplication::tune_type), 12);
    Notify(OTA_RT_NTF_STOP);
    EXPECT_EQ(State(), OTA_RT_STATE_OPTIONS);
    std::vector<Bytes> plays, tunes, stops;
    for (const auto& m : srvtone_tunecontrol_requests()) {
        if (m.size() >= 2 && m[1] == TONE_PLAY_REQ) plays.push_back(m);
        if (m.size() >= 2 && m[1] == TUNE_PLAY_REQ) tunes.push_back(m);
        if (m.size() >= 2 && m[1] == TUNE_STOP_REQ) stops.push_back(m);
    }
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0][4], 3) << "the alert's tone type";
    ASSERT_EQ(tunes.size(), 1u);
    EXPECT_EQ(tunes[0][8], SRVTONE_FORMAT_SEQUENCE);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ((stops[0][2] << 8 | stops[0][3]), handle);
    Notify(OTA_RT_NTF_END);
    Released();
}
TEST(OtaRt, RealToneServerTakesTheAlertAndThePreview) {
    g_real_tone_server = true;
    OnPhone(RealToneServer);
}

// ---- On the screen ----

void OnScreen() {
    Bound();
    // The panel server's screen state: the normal screen.
    Bytes state(2 + PANEL_SCREEN_AREAS, 0);
    state[1] = 0x54;
    state[27] = 1;
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(state.size()));
        std::memcpy(m, state.data(), state.size());
        CM_ComMgr_SendIndWithResource(&g_client, PANEL_SERVER_RESOURCE, m);
    });
    ASSERT_TRUE(SettleUntil([] { return SoftNotifAppl_flags()[0] == 1; }));
    Notified(Stream(&kTitle));
    const std::string opened = "opened " + std::to_string(OTA_RT_SOFT_NOTIF_PRIORITY);
    ASSERT_TRUE(SettleUntil([&] {
        for (const std::string& l : SoftNotifAppl_log())
            if (l == opened) return true;
        return false;
    }));
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("ota_rt_notification", gdi_lcd_disp));
    // View opens the options list.
    SoftNotify(OTA_RT_NTF_SHOW);
    ASSERT_EQ(State(), OTA_RT_STATE_OPTIONS);
    ASSERT_TRUE(ListShown());
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("ota_rt_options", gdi_lcd_disp));
    Notify(OTA_RT_NTF_END);
    Released();
}
TEST(OtaRt, NotificationAndOptionsListOnScreen) {
    g_real_notifications = true;
    OnPhone(OnScreen);
}

}  // namespace
}  // namespace ota_rt_test
