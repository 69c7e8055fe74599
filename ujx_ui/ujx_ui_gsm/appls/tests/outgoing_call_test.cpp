// "Outgoing call" on a running UI task (the dialog harness) with the tests'
// call server on resource 0x01, the tests' phonebook on resource 0x03, a
// time server of the test's own on 0x19 answering as the phone's does,
// recorders on the tone (0x1F) and accessory (0x1C) resources and a dialler
// of the test's own on 0xB7 that gives the call's caller-identity prefix.
// The call server's indications are sent from its object as the real one
// sends them.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "call_msg.h"
#include "call_test_server.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "dial_gsm.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "outgoing_call.h"
#include "pb_test_responder.h"
#include "service_recorder.h"
#include "text.h"
#include "time_msg.h"
#include "wgt_anim.h"
#include "wgt_label.h"

namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kCallServerObject = 0x46;
constexpr std::uint16_t kEndKey = 0xE001;
constexpr std::uint8_t kCall = 3;

// ---- Servers of the test's own ----

std::mutex g_lock;
std::vector<std::pair<std::uint8_t, Bytes>> g_heard;  // (resource, request)
std::u16string g_prefix;  // the dialler's prefix; empty: none
bool g_connect_on_audio = false;  // the accessory's audio request is followed by CALL_CONNECTED_IND
void* g_call_server = nullptr;

struct Recorder {
    ConnLayer base;
};
Recorder g_tone, g_accessory, g_time, g_dialler;

// The time server's answer as the phone's time server packs it: the
// current time sub-block (date and time) and the validity sub-block.
Bytes TimeAnswer() {
    TimeBytes b = {0, TIME_GET_RESP, TIME_OK, 2};
    time_put_stamp(b, TIME_SB_TIME, TimeStamp{TIME_KIND_CURRENT, TIME_FMT_DATE_TIME, 2026, 12, 30, 8, 15, 42});
    time_put_validity(b, 1);
    return b;
}

OocWord RecorderIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const Bytes b(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
    auto* r = static_cast<Recorder*>(o);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_heard.emplace_back(r->base.resource, b);
    }
    if (r == &g_accessory && g_connect_on_audio && b == Bytes{0, 0x16, 1, 0}) {
        g_connect_on_audio = false;
        const std::uint8_t connected[] = {0, CALL_CONNECTED_IND, 3, 5, 0, 0};
        std::uint8_t* m = CM_KMFMes_Alloc(sizeof connected);
        std::memcpy(m, connected, sizeof connected);
        CM_ComMgr_SendInd(g_call_server, m);
    }
    if (r == &g_time && b.size() >= 2 && b[1] == 0x0A) {
        const Bytes answer = TimeAnswer();
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(answer.size()));
        std::memcpy(m, answer.data(), answer.size());
        m[0] = b[0];
        ConnLayer_SendResponse(ooc_as<void>(a1), r, m);
    }
    return 0;
}
// The dialler's prefix event.
OocWord DiallerPrefix(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    static ucs2_char prefix[8];
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_prefix.empty()) return 0;
    std::memset(prefix, 0, sizeof prefix);
    std::memcpy(prefix, g_prefix.data(), std::min<std::size_t>(g_prefix.size(), 7) * sizeof(ucs2_char));
    return ooc_ptr(prefix);
}
const OocEvent kRecorderEvents[] = {{CL_MESSAGE_IN, RecorderIn}, {DIAL_COMMON_CLIR_PREFIX, DiallerPrefix},
                                    {0, nullptr}};
const OocClass kRecorderClass = {&kRecorderClass, &ConnLayer_Class, kRecorderEvents, 2, sizeof(Recorder),
                                 "OutgoingTestServer"};

void Register(Recorder& r, std::uint16_t object, std::uint8_t resource) {
    r.base = ConnLayer{&kRecorderClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    ASSERT_NE(CM_ComMgr_Register(&r, object, resource), 0);
    CM_ComMgr_SetReady(&r);
}

std::vector<Bytes> Heard(std::uint8_t resource) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Bytes> out;
    for (const auto& [r, b] : g_heard)
        if (r == resource) out.push_back(b);
    return out;
}
void SetPrefix(const std::u16string& p) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_prefix = p;
}

void Start() {
    InUi([] {
        g_call_server = call_test_server_create(kCallServerObject);
        ASSERT_NE(g_call_server, nullptr);
        ASSERT_NE(pb_test_responder_create(PHONEBOOK_SERVER_OBJECT), nullptr);
        // The servers' own object numbers, which the harness routes to the
        // UI task.
        Register(g_tone, 0x4A, 0x1F);
        Register(g_accessory, 0x1F, 0x1C);
        Register(g_time, 0x1D, 0x19);
        Register(g_dialler, DIAL_GSM_COMMON_OBJECT, 0);
        outgoing_call_create(OUTGOING_CALL_OBJECT);
        ASSERT_NE(outgoing_call_instance(), nullptr);
    });
    call_test_server_reset();
    pb_test_responder_reset();
    service_recorder::reset();
    SetPrefix(u"");
    std::lock_guard<std::mutex> lock(g_lock);
    g_heard.clear();
}

// ---- Call server indications ----

Bytes Utf16(const std::u16string& s) {
    Bytes b;
    for (char16_t c : s) {
        b.push_back(static_cast<std::uint8_t>(c));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return b;
}

// CALL_CREATE_INITIATED_IND packed by the call message codec as the call
// server packs it: the number, the post-dial string and, with a name, the
// name sub-block with its name type.
std::uint8_t* Initiated(std::uint8_t call_id, std::uint8_t kind, const std::u16string& number,
                        const std::u16string& post_dial, const std::u16string* name, std::uint8_t name_type) {
    CallMsgIncoming ind{};
    ind.id = CALL_CREATE_INITIATED_IND;
    ind.call_id = call_id;
    ind.call_mode = kind;
    std::u16string n = number, d = post_dial, nm = name ? *name : u"";
    static ucs2_char kEmpty[1] = {0};
    ind.first_length = static_cast<std::uint8_t>(n.size());
    ind.first = n.empty() ? kEmpty : reinterpret_cast<ucs2_char*>(n.data());
    ind.second_length = static_cast<std::uint8_t>(d.size());
    ind.second = d.empty() ? nullptr : reinterpret_cast<ucs2_char*>(d.data());
    ind.sb_count = name ? 1 : 0;
    if (!name) return call_msg_pack1(0, &ind);
    CallSbName sb{CALL_SB_NAME, static_cast<std::uint8_t>(call_sb_name_len(nm.size())), name_type,
                  static_cast<std::uint8_t>(nm.size()), reinterpret_cast<ucs2_char*>(nm.data())};
    return call_msg_pack_one(0, &ind, &sb);
}

void Indicate(std::uint8_t* m) {
    ASSERT_NE(m, nullptr);
    CM_ComMgr_SendInd(g_call_server, m);
}
void IndicateBytes(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    Indicate(m);
}

// ---- The screen ----

template <class F>
auto InUiValue(F f) {
    decltype(f()) value{};
    InUi([&] { value = f(); });
    return value;
}
OutgoingCallApp* App() { return outgoing_call_instance(); }
std::uint8_t State() {
    return InUiValue([] { return App()->state; });
}
bool PanelOpen() {
    return InUiValue([] { return PanelOf(App()) != nullptr; });
}
// The text an item of the open panel shows: its string, or "#N" for text
// id N (the harness loads no language texts); "(none)" without the item.
std::u16string Shown(std::uint16_t item) {
    return InUiValue([item] {
        auto* label = static_cast<LabelWidget*>(ChildOf(App(), item));
        if (!label) return std::u16string(u"(none)");
        const ucs2_char* t = label->base.text.text;
        std::u16string s;
        if (t && text_is_id(t)) {
            const std::string n = "#" + std::to_string(*t);
            return std::u16string(n.begin(), n.end());
        }
        for (; t && *t; ++t) s += static_cast<char16_t>(*t);
        return s;
    });
}
std::u16string Text(std::uint16_t id) {
    const std::string n = "#" + std::to_string(id);
    return std::u16string(n.begin(), n.end());
}
// Text 1992 as the screen reads it (empty without the language's texts).
std::u16string CallingBase() {
    return InUiValue([] {
        std::u16string s;
        for (const ucs2_char* t = text_get(TEXT_ID(1992), text_current_language); t && *t; ++t)
            s += static_cast<char16_t>(*t);
        return s;
    });
}
std::uint32_t Graphic() {
    return InUiValue([] {
        auto* w = static_cast<AnimationWidget*>(ChildOf(App(), OUTGOING_ITEM_GRAPHIC));
        return w ? w->animation_id : 0u;
    });
}

bool NumberShown(const std::u16string& number) {
    return SettleUntil([&] { return State() == OUTGOING_NUMBER_SHOWN && Shown(OUTGOING_ITEM_NUMBER) == number; });
}
bool Idle() {
    return SettleUntil([] { return State() == OUTGOING_IDLE && !PanelOpen(); });
}

std::vector<Bytes> CallRequests(std::uint8_t id) {
    std::vector<Bytes> out;
    for (const Bytes& b : call_test_server_requests())
        if (b.size() >= 2 && b[1] == id) out.push_back(b);
    return out;
}

// ---- Cases ----

// A named call: the number under the calling text, the name with its
// graphic once 300 ticks have passed; the connection ends the screen and
// the call goes into the register with the time server's date and time.
void NamedCall() {
    Start();
    const std::u16string name = u"Alice";
    std::uint32_t clock = 0;
    InUi([&] {
        Indicate(Initiated(kCall, 5, u"0123", u"", &name, 2));
        // The phone's clock from now, read on a framework timer of our own.
        clock = CM_Timer_Create(0, 9, &g_tone);
        CM_Timer_Start(clock, 2000);
    });
    ASSERT_TRUE(NumberShown(u"0123"));
    EXPECT_EQ(Shown(OUTGOING_ITEM_CALLING).substr(0, CallingBase().size()), CallingBase());
    EXPECT_EQ(Shown(OUTGOING_ITEM_STATUS), Text(OUTGOING_STATUS_TEXT));
    EXPECT_EQ(CallRequests(CALL_STATUS_REQ), (std::vector<Bytes>{{0, CALL_STATUS_REQ}}));
    EXPECT_EQ(Heard(0x1F), (std::vector<Bytes>{{0, 0x04, 0, 0, 24, 0, 0, 0}}));
    EXPECT_EQ(Heard(0x1C), (std::vector<Bytes>{{0, 0x16, 1, 0}}));
    const auto shows = service_recorder::requests(UI_SERVICE_INDICATORS);
    ASSERT_FALSE(shows.empty());
    EXPECT_EQ(ps_get16(shows.back().code), 1);
    EXPECT_EQ(shows.back().a1, ooc_ptr(indicator_ss_progress()));

    std::uint32_t elapsed = 0;
    ASSERT_TRUE(SettleUntil([&] {
        return InUiValue([&] {
            const bool named = App()->state == OUTGOING_NAME_SHOWN && PanelOf(App()) &&
                               ChildOf(App(), OUTGOING_ITEM_GRAPHIC);
            if (named) elapsed = 2000 - CM_Timer_Remaining(clock);
            return named;
        });
    }));
    // Not before the name timer's 300 ticks. How long after them the test
    // first sees the name is its own polling's latency on the host, not the
    // phone's: no bound on that side.
    EXPECT_GE(elapsed, OUTGOING_NAME_TICKS);
    EXPECT_EQ(Shown(OUTGOING_ITEM_NUMBER), name);
    EXPECT_EQ(Graphic(), 0x80000099u);
    InUi([&] { CM_Timer_Delete(clock); });

    // Call progress: the screen goes, the time is asked, the entry written.
    InUi([] { IndicateBytes({0, CALL_ALERTING_IND, kCall, 5}); });
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Heard(0x19), (std::vector<Bytes>{{0, 0x0A, 0, 0}}));
    const auto entries = pb_test_responder_register_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, 1);
    EXPECT_EQ(entries[0].field, 0xFFFF);
    EXPECT_EQ(entries[0].number, u"0123");
    EXPECT_EQ(entries[0].number_type, 2);
    EXPECT_TRUE(entries[0].named);
    EXPECT_EQ(entries[0].name, name);
    const std::uint16_t year = 2026;
    Bytes when(2);
    std::memcpy(when.data(), &year, 2);
    when.insert(when.end(), {12, 30, 8, 15, 42});
    EXPECT_EQ(entries[0].date_time, when);
    const auto removes = service_recorder::requests(UI_SERVICE_INDICATORS);
    EXPECT_EQ(ps_get16(removes.back().code), 3);
    EXPECT_EQ(InUiValue([] { return App()->info == nullptr && App()->call_id == 0; }), true);
}
TEST(OutgoingCall, ANamedCallShowsItsNameAfter300Ticks) { dialog_test::Run(NamedCall); }

// The calling text's dots come from the panel's timer: text 1992, then
// '.', '..', '...', then text 1992 again. A call without a name keeps the
// number panel.
void CallingTextCycles() {
    Start();
    InUi([] { Indicate(Initiated(kCall, 5, u"0456", u"", nullptr, 0)); });
    ASSERT_TRUE(NumberShown(u"0456"));
    const std::u16string base = CallingBase();
    for (const std::u16string& dots : {u"", u".", u"..", u"...", u"", u"."}) {
        SCOPED_TRACE(std::string(dots.begin(), dots.end()));
        ASSERT_TRUE(SettleUntil([&] { return Shown(OUTGOING_ITEM_CALLING) == base + dots; }));
    }
    EXPECT_EQ(State(), OUTGOING_NUMBER_SHOWN);
    EXPECT_EQ(Shown(OUTGOING_ITEM_NUMBER), u"0456");
    EXPECT_EQ(InUiValue([] { return App()->timer; }), 0u) << "no name, no name timer";
}
TEST(OutgoingCall, TheCallingTextCyclesItsDots) { dialog_test::Run(CallingTextCycles); }

// An emergency call shows the emergency panel at once and never its name.
void EmergencyCall() {
    Start();
    const std::u16string name = u"Rescue";
    InUi([&] { Indicate(Initiated(kCall, 11, u"112", u"", &name, 2)); });
    ASSERT_TRUE(SettleUntil([] { return State() == OUTGOING_EMERGENCY_SHOWN && PanelOpen(); }));
    EXPECT_EQ(Shown(OUTGOING_ITEM_NUMBER), u"(none)") << "the emergency panel shows no number";
    EXPECT_EQ(Shown(OUTGOING_ITEM_STATUS), Text(OUTGOING_STATUS_TEXT));
    EXPECT_TRUE(InUiValue([] { return App()->info->name == nullptr && App()->timer == 0; }));
    // Well past the name's time it is still the emergency panel.
    for (int i = 0; i < 320; ++i) Tick();
    EXPECT_EQ(State(), OUTGOING_EMERGENCY_SHOWN);
    EXPECT_EQ(Shown(OUTGOING_ITEM_NUMBER), u"(none)");
    InUi([] { IndicateBytes({0, CALL_CONNECTED_IND, kCall, 11, 0, 0}); });
    ASSERT_TRUE(Idle());
    ASSERT_EQ(pb_test_responder_register_entries().size(), 1u);
    EXPECT_FALSE(pb_test_responder_register_entries()[0].named);
}
TEST(OutgoingCall, AnEmergencyCallShowsItsOwnPanelAndNoName) { dialog_test::Run(EmergencyCall); }

// The end key releases the shown call with cause 0x85; the release answer
// for another call leaves the screen, the one for the shown call ends it.
// DTMF keys typed meanwhile go to the call server.
void EndKeyAndDtmf() {
    Start();
    InUi([] { Indicate(Initiated(kCall, 5, u"0789", u"", nullptr, 0)); });
    ASSERT_TRUE(NumberShown(u"0789"));
    Key('5');
    Key('#');
    const std::vector<Bytes> dtmf = {{0, CALL_DTMF_TONE_START_REQ, '5'}, {0, CALL_DTMF_TONE_STOP_REQ},
                                     {0, CALL_DTMF_TONE_START_REQ, '#'}, {0, CALL_DTMF_TONE_STOP_REQ}};
    std::vector<Bytes> seen;
    for (const Bytes& b : call_test_server_requests())
        if (b[1] == CALL_DTMF_TONE_START_REQ || b[1] == CALL_DTMF_TONE_STOP_REQ) seen.push_back(b);
    EXPECT_EQ(seen, dtmf);
    Key(kEndKey);
    EXPECT_EQ(CallRequests(CALL_RELEASE_REQ), (std::vector<Bytes>{{0, CALL_RELEASE_REQ, kCall, 0x85}}));
    // Messages for another call leave the screen up.
    InUi([] {
        IndicateBytes({0, CALL_RELEASE_RESP, kCall + 1, 0});
        IndicateBytes({0, CALL_TERMINATED_RESP, kCall + 1, 100, 0x10, 0, 0});
        IndicateBytes({0, CALL_RELEASING_IND, kCall + 1, 0x10, 0});
        // A second call's initiation while one is shown is ignored.
        Indicate(Initiated(kCall + 1, 5, u"0999", u"", nullptr, 0));
    });
    EXPECT_EQ(State(), OUTGOING_NUMBER_SHOWN);
    EXPECT_EQ(Shown(OUTGOING_ITEM_NUMBER), u"0789");
    InUi([] { IndicateBytes({0, CALL_RELEASE_RESP, kCall, 0}); });
    ASSERT_TRUE(Idle());
    ASSERT_EQ(pb_test_responder_register_entries().size(), 1u);
    EXPECT_EQ(pb_test_responder_register_entries()[0].number, u"0789");
}
TEST(OutgoingCall, TheEndKeyReleasesTheCallAndDtmfKeysGoToTheCallServer) { dialog_test::Run(EndKeyAndDtmf); }

// A call that connects while its panel is still on its way leaves no panel
// behind; the next call is shown as usual.
void ConnectedBeforeThePanelOpened() {
    Start();
    InUi([] {
        // The connection comes behind the status answer (the accessory's
        // audio request, sent after the status request, makes it), before
        // the panel server has answered the panel's opening.
        g_connect_on_audio = true;
        Indicate(Initiated(kCall, 5, u"0123", u"", nullptr, 0));
    });
    ASSERT_TRUE(Idle());
    Settle();
    EXPECT_FALSE(PanelOpen());
    EXPECT_EQ(pb_test_responder_register_entries().size(), 1u);
    InUi([] { Indicate(Initiated(kCall + 1, 5, u"0456", u"", nullptr, 0)); });
    EXPECT_TRUE(NumberShown(u"0456"));
}
TEST(OutgoingCall, ACallConnectedBeforeItsPanelOpenedLeavesNoPanel) { dialog_test::Run(ConnectedBeforeThePanelOpened); }

// Call kinds: a data call switches no accessory audio and, with calls
// listed, shows text 2724; the call ended indication switches the voice
// call's audio off.
struct KindCase {
    std::uint8_t kind;
    std::uint8_t calls;  // the status answer's count
    std::uint16_t status;
    bool audio;
};
const KindCase kKinds[] = {
    {5, 0, OUTGOING_STATUS_TEXT, true},      {6, 1, OUTGOING_STATUS_TEXT, true},
    {1, 0, OUTGOING_STATUS_TEXT, false},     {1, 1, OUTGOING_STATUS_TEXT_DATA, false},
    {3, 1, OUTGOING_STATUS_TEXT_DATA, false}, {8, 1, OUTGOING_STATUS_TEXT_DATA, false},
    {9, 1, OUTGOING_STATUS_TEXT_DATA, false}, {2, 1, OUTGOING_STATUS_TEXT, true},
};
void CallKinds() {
    Start();
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(::testing::Message() << "kind " << int(c.kind) << ", calls " << int(c.calls));
        {
            std::lock_guard<std::mutex> lock(g_lock);
            g_heard.clear();
        }
        call_test_server_active_set(c.calls);
        InUi([&] { Indicate(Initiated(kCall, c.kind, u"0123", u"", nullptr, 0)); });
        ASSERT_TRUE(NumberShown(u"0123"));
        EXPECT_EQ(Shown(OUTGOING_ITEM_STATUS), Text(c.status));
        // The call ended indication of the state control server (0x15C0).
        InUi([] {
            static ConnLayer control{&kRecorderClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
            if (control.app_index == COMMMGR_NOT_REGISTERED_INDEX) {
                ASSERT_NE(CM_ComMgr_Register(&control, 0x28, 0x15), 0);
                CM_ComMgr_SetReady(&control);
            }
            std::uint8_t* m = CM_KMFMes_Alloc(4);
            std::memset(m, 0, 4);
            m[1] = 0xC0;
            CM_ComMgr_SendInd(&control, m);
        });
        ASSERT_TRUE(Idle());
        const std::vector<Bytes> audio = c.audio ? std::vector<Bytes>{{0, 0x16, 1, 0}, {0, 0x16, 0, 0}}
                                                 : std::vector<Bytes>{};
        EXPECT_EQ(Heard(0x1C), audio);
    }
    call_test_server_active_set(0);
}
TEST(OutgoingCall, DataCallsSwitchNoAudioAndShowTheirStatusText) { dialog_test::Run(CallKinds); }

// The register's number: the dialler's caller-identity prefix, the number
// and the post-dial string, 48 characters in all; a call without a number
// writes no entry.
struct RegisterCase {
    std::u16string prefix, number, post_dial;
    std::uint8_t kind;
    std::u16string registered;
    bool written;
};
const std::u16string k40(40, u'4');
const RegisterCase kRegister[] = {
    {u"*31#", u"0123", u"", 5, u"*31#0123", true},
    {u"#31#", u"0123", u"p55", 5, u"#31#0123p55", true},
    {u"*31#", k40, u"p567", 5, u"*31#" + k40 + u"p567", true},
    {u"*31#", k40, u"p5678", 5, u"*31#" + k40 + u"p567", true},
    {u"", u"0123", u"", 1, u"0123", true},
    {u"", u"", u"", 5, u"", false},
};
void RegisterNumbers() {
    Start();
    for (const RegisterCase& c : kRegister) {
        SCOPED_TRACE(std::string(c.registered.begin(), c.registered.end()));
        pb_test_responder_reset();
        SetPrefix(c.prefix);
        InUi([&] { Indicate(Initiated(kCall, c.kind, c.number, c.post_dial, nullptr, 0)); });
        ASSERT_TRUE(SettleUntil([] { return State() == OUTGOING_NUMBER_SHOWN && PanelOpen(); }));
        InUi([] { IndicateBytes({0, CALL_CONNECTED_IND, kCall, 5, 0, 0}); });
        ASSERT_TRUE(Idle());
        const auto entries = pb_test_responder_register_entries();
        ASSERT_EQ(entries.size(), c.written ? 1u : 0u);
        if (!c.written) continue;
        EXPECT_EQ(entries[0].number, c.registered);
        EXPECT_EQ(entries[0].number_type, 1) << "no name: name type 1";
        EXPECT_FALSE(entries[0].named);
    }
}
TEST(OutgoingCall, TheRegisterTakesThePrefixNumberAndPostDialUpTo48) { dialog_test::Run(RegisterNumbers); }

// Initiated indications from outside that do not unpack are dropped: the
// screen stays idle and nothing is left behind.
void BadIndications() {
    Start();
    const unsigned before = LiveBlocks();
    InUi([] {
        IndicateBytes({0, CALL_CREATE_INITIATED_IND, kCall});
        IndicateBytes({0, CALL_CREATE_INITIATED_IND, kCall, 5, 4, '0', 0});
        // A name sub-block that runs past the message.
        IndicateBytes({0, CALL_CREATE_INITIATED_IND, kCall, 5, 1, '0', 0, 0, 1, CALL_SB_NAME, 40, 2, 18, 'A', 0});
    });
    EXPECT_EQ(State(), OUTGOING_IDLE);
    EXPECT_TRUE(call_test_server_requests().empty());
    EXPECT_TRUE(Heard(0x1F).empty());
    EXPECT_EQ(LiveBlocks(), before);
    // A good one after them is shown.
    InUi([] { Indicate(Initiated(kCall, 5, u"0123", u"", nullptr, 0)); });
    EXPECT_TRUE(NumberShown(u"0123"));
}
TEST(OutgoingCall, InitiatedIndicationsThatDoNotUnpackAreDropped) { dialog_test::Run(BadIndications); }

}  // namespace
