// GSM Incoming call on a running UI task (the dialog harness): the panel
// server, keys through the keyboard server, and servers of the test's own in
// the UI task for the call server (it keeps every request, answers the call
// list with the calls a case sets and an answer request with 0x07), the
// accessory, time, light and menu servers (they keep every request); the
// tests' phonebook (resource 3); the real tone server and the profile stand-in; a test object on 0xC2 in the place
// of the in-call application. The settings store's stand-in runs in the
// driving task. Times are the phone's (its clock, in ms).
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "pb_test_responder.h"
#include "pmm_test_folder.h"
#include "SettingsChanged.h"
#include "StandinServer.h"
#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "call_msg.h"
#include "cm_commgr.h"
#include "dialog_harness.h"
#include "incall_app.h"
#include "indicator_app.h"
#include "incoming_app.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "opt_app.h"
#include "panel.h"
#include "panel_server.h"
#include "service_recorder.h"
#include "note_panels.h"
#include "os_hw.h"
#include "text.h"
#include "wgt_anim.h"
#include "wgt_core.h"
#include "zn.h"
#include "wgt_phonenum.h"

namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kCallServerObject = 0x46;
constexpr std::uint16_t kAccessoryObject = 0x1F, kTimeObject = 0x1D, kLightObject = 0x2B, kMenuObject = 0x3F,
                        kProfileObject = 0x42;
constexpr std::uint16_t kSendKey = 0xE005, kEndKey = 0xE001, kLeftSoft = 0xE003, kRightSoft = 0xE004,
                        kBackKey = 0xE002;

// ---- Servers of the test's own ----

struct Seen {
    std::uint8_t resource;
    Bytes payload;
    std::uint32_t ms;
};

std::mutex g_lock;
std::vector<Seen> g_seen;
std::vector<CallSbStatus> g_calls;
std::vector<std::uint16_t> g_incall_events;
StandinServer g_call, g_accessory, g_time, g_light, g_menu, g_profile;
std::uint8_t g_profile_settings[16];

std::uint8_t* Message(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    return m;
}

void Keep(std::uint8_t resource, const std::uint8_t* p) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_seen.push_back({resource, Bytes(p, p + kmf_payload_available(p)), os_hw_time_ms_get()});
}

std::uint16_t Recorder(StandinServer* self, void*, std::uint8_t* p, std::uint16_t) {
    Keep(self->cl.resource, p);
    return 0;
}

// The call list, an answer to the answer request, nothing to the rest.
std::uint16_t CallIn(StandinServer* self, void* sender, std::uint8_t* p, std::uint16_t) {
    Keep(CALL_RESOURCE, p);
    const std::uint32_t n = kmf_payload_available(p);
    if (n < 2) return 0;
    std::vector<CallSbStatus> calls;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        calls = g_calls;
    }
    if (p[1] == CALL_STATUS_REQ) {
        Bytes b = {p[0], CALL_STATUS_RESP, static_cast<std::uint8_t>(calls.size()), 0xFF};
        for (const CallSbStatus& c : calls) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&c);
            b.insert(b.end(), bytes, bytes + sizeof c);
        }
        standin_server_answer(self, sender, Message(b));
    } else if (p[1] == CALL_ANSWER_REQ) {
        std::uint8_t id = 0;
        for (const CallSbStatus& c : calls)
            if (c.state == 4 || c.state == 1) id = c.call_id;
        standin_server_answer(self, sender, Message({p[0], CALL_ANSWER_RESP, id, 0}));
    }
    return 0;
}

// The time: no date, no time.
std::uint16_t TimeIn(StandinServer* self, void* sender, std::uint8_t* p, std::uint16_t) {
    Keep(self->cl.resource, p);
    if (kmf_payload_available(p) >= 2 && p[1] == 0x0A) standin_server_answer(self, sender, Message({p[0], 0x0B, 0, 0}));
    return 0;
}

// The profile server: the settings read 0x01 answered 0x02 with an entry
// {2, 9, setting, 1, profile, 0, 0, 1, value} per setting asked for.
std::uint16_t ProfileIn(StandinServer* self, void* sender, std::uint8_t* p, std::uint16_t) {
    Keep(self->cl.resource, p);
    const std::uint32_t n = kmf_payload_available(p);
    if (n < 4 || p[1] != 0x01) return 0;
    Bytes b = {p[0], 0x02, 0, 0};
    for (std::uint32_t at = 4; at + 4 <= n; at += 4) {
        const std::uint8_t setting = p[at + 3];
        std::uint8_t value;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            value = g_profile_settings[setting & 15];
        }
        b.insert(b.end(), {2, 9, setting, 1, 0, 0, 0, 1, value});
        ++b[3];
    }
    standin_server_answer(self, sender, Message(b));
    return 0;
}

// In the place of the in-call application: the events it gets.
OocWord InCallEvent(void*, std::uint16_t id, OocWord, OocWord, OocWord) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_incall_events.push_back(id);
    return 0;
}
const OocEvent kInCallEvents[] = {{0xFFFF, InCallEvent}, {0, nullptr}};
const OocClass kInCallClass = {&kInCallClass, &ConnLayer_Class, kInCallEvents, 1, sizeof(ConnLayer), "TestInCall"};
ConnLayer g_incall{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

std::vector<Seen> Requests(std::uint8_t resource) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Seen> out;
    for (const Seen& s : g_seen)
        if (s.resource == resource) out.push_back(s);
    return out;
}
void ClearRequests() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_seen.clear();
}
void SetCalls(std::vector<CallSbStatus> calls) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_calls = std::move(calls);
}
std::vector<std::uint16_t> InCallEvents() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_incall_events;
}

// Requests of the call server with that message id.
std::vector<Seen> CallRequests(std::uint8_t id) {
    std::vector<Seen> out;
    for (const Seen& s : Requests(CALL_RESOURCE))
        if (s.payload.size() >= 2 && s.payload[1] == id) out.push_back(s);
    return out;
}

CallSbStatus Call(std::uint8_t id, std::uint8_t state, std::uint8_t kind = 5) {
    CallSbStatus c{};
    c.id = CALL_SB_STATUS;
    c.length = CALL_SB_STATUS_LEN;
    c.call_id = id;
    c.state = state;
    c.call_mode = kind;
    return c;
}

// The call server's incoming call indication: the fixed part, the call
// information (number type, marker) and the caller information (the
// phonebook's keys, the caller group).
struct Caller {
    std::uint8_t id = 1;
    std::uint8_t kind = 5;
    std::u16string number = u"0123";
    std::u16string name;
    std::uint8_t marker = 0;
    std::uint8_t keys[3] = {0, 0, 0};
    std::uint8_t group = 0;
    std::uint8_t number_type = 2;
};
void PutText(Bytes& b, const std::u16string& s) {
    b.push_back(static_cast<std::uint8_t>(s.size()));
    for (char16_t c : s) {
        b.push_back(static_cast<std::uint8_t>(c >> 8));
        b.push_back(static_cast<std::uint8_t>(c));
    }
}
Bytes IncomingInd(const Caller& c) {
    Bytes b = {0, CALL_INCOMING_IND, c.id, c.kind};
    PutText(b, c.number);
    PutText(b, c.name);
    b.push_back(2);
    b.insert(b.end(), {CALL_SB_CALL_INFO, 10, 0, c.number_type, 0, 1, 0, 0, c.marker, 0});
    b.insert(b.end(), {CALL_SB_CALLER_INFO, 8, c.keys[0], c.keys[1], c.keys[2], c.group, 0, 0});
    return b;
}

void Indicate(const Bytes& b) {
    InUi([&] { CM_ComMgr_SendInd(&g_call.cl, Message(b)); });
    Settle();
}

IncomingCallApp* App() {
    IncomingCallApp* a = gsm_incoming_call_instance();
    if (!a) ADD_FAILURE() << "no application";
    return a;
}

// A field of the application, read in the UI task.
template <typename F>
auto Read(F f) {
    decltype(f(App())) v{};
    InUi([&] {
        if (IncomingCallApp* a = App()) v = f(a);
    });
    return v;
}
std::uint8_t State() { return Read([](IncomingCallApp* a) { return a->state; }); }
bool PanelOpen() { return Read([](IncomingCallApp* a) { return a->base.handle != 0; }); }

// The text of a line of the open panel.
std::u16string Line(std::uint16_t id) {
    std::u16string s;
    InUi([&] {
        void* w = ChildOf(App(), id);
        if (!w) return;
        const auto* t = reinterpret_cast<const ucs2_char*>(widget_attribute(w, ATTR_TEXT));
        for (; t && *t; ++t) s += static_cast<char16_t>(*t);
    });
    return s;
}
// The text reference of a line (a text id's or a string's).
OocWord LineRef(std::uint16_t id) {
    OocWord v = 0;
    InUi([&] {
        if (void* w = ChildOf(App(), id)) v = widget_attribute(w, ATTR_TEXT);
    });
    return v;
}
OocWord Text(std::uint16_t id) { return ooc_ptr(TEXT_ID(id)); }

// The tone play requests (0x01) of the ringing panel: their tone ids and
// type bytes.
struct Play {
    std::uint16_t tone;
    std::uint8_t type;
    std::uint32_t ms;
};
std::vector<Play> Plays() {
    std::vector<Play> out;
    const auto requests = srvtone_tunecontrol_requests();
    const auto ms = srvtone_tunecontrol_request_ms();
    for (std::size_t i = 0; i < requests.size(); ++i)
        if (requests[i].size() >= 5 && requests[i][1] == 0x01)
            out.push_back({static_cast<std::uint16_t>(requests[i][2] << 8 | requests[i][3]), requests[i][4],
                           i < ms.size() ? ms[i] : 0});
    return out;
}

struct Profile {
    std::uint8_t alert = 255;   // setting 8
    std::uint8_t ringing = 0;   // setting 2
    std::uint8_t automatic = 0; // setting 9
};

// The servers, the application and its start; `any_key` as the settings
// store reports it.
void Start(const Profile& profile, bool any_key = false) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_seen.clear();
        g_calls.clear();
        g_incall_events.clear();
    }
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_profile_settings[8] = profile.alert;
        g_profile_settings[2] = profile.ringing;
        g_profile_settings[9] = profile.automatic;
    }
    srvtone_tunecontrol_requests_reset();
    pb_test_responder_reset();
    // The servers' fixed object numbers (their resources' names) in the UI
    // task too.
    static std::uint8_t table[0x140];
    for (std::uint16_t o = 0; o < sizeof table; ++o) table[o] = zn_object_task(o);
    for (std::uint16_t o : {kAccessoryObject, kTimeObject, kLightObject, kMenuObject, kProfileObject})
        table[o] = zn_object_task(kCallServerObject);
    zn_object_table_use(table, sizeof table);
    InUi([] {
        standin_server_create(&g_call, kCallServerObject, CALL_RESOURCE, CallIn);
        standin_server_create(&g_accessory, kAccessoryObject, 0x1C, Recorder);
        standin_server_create(&g_time, kTimeObject, 0x19, TimeIn);
        standin_server_create(&g_light, kLightObject, 0x3A, Recorder);
        standin_server_create(&g_menu, kMenuObject, 0x18, Recorder);
        standin_server_create(&g_profile, kProfileObject, 0x39, ProfileIn);
        for (StandinServer* x : {&g_call, &g_accessory, &g_time, &g_light, &g_menu, &g_profile}) {
            ASSERT_NE(CM_ComMgr_Record(x), nullptr) << int(x->cl.resource);
            CM_ComMgr_SetReady(x);
        }
        srvtone_tunecontrol_create(SRVTONE_OBJECT);
        ASSERT_NE(srvtone_tunecontrol_instance(), nullptr);
        ASSERT_NE(pb_test_responder_create(PHONEBOOK_SERVER_OBJECT), nullptr);
        g_incall = ConnLayer{&kInCallClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_incall, INCALL_APP_OBJECT, 0), 0);
        CM_ComMgr_SetReady(&g_incall);
        gsm_incoming_call_create(0);
        ASSERT_NE(App(), nullptr);
        ooc_send(App(), CL_LIFECYCLE, 0, 0, 0);
    });
    Settle();
    if (any_key) settings_changed_standin_send(5, 1);
    Settle();
    ASSERT_EQ(Read([](IncomingCallApp* a) { return a->alert_groups; }), profile.alert);
}

// The profile's settings as its indications change them.
void SetProfile(const Profile& p) {
    InUi([&] {
        for (auto [setting, value] : {std::pair{8, p.alert}, std::pair{2, p.ringing}, std::pair{9, p.automatic}})
            CM_ComMgr_SendInd(&g_profile.cl, Message({0, 0x0B, 0xFF, static_cast<std::uint8_t>(setting), 0, 0, 0, 1,
                                                      value}));
    });
    Settle();
}

// Between cases: the requests forgotten.
void Forget() {
    ClearRequests();
    srvtone_tunecontrol_requests_reset();
    pb_test_responder_reset();
}

// An incoming call that is alone: the call list answers one call in
// status 4; the ringing panel opens. The phone's clock stands still until
// it has opened: the time returned is the one its timers count from.
std::uint32_t Ring(const Caller& c) {
    kt::ClockHold hold;
    SetCalls({Call(c.id, 4, c.kind)});
    Indicate(IncomingInd(c));
    const std::uint32_t opened = os_hw_time_ms_get();
    if (!SettleUntil([] { return PanelOpen() && State() == INCOMING_RINGING; })) {
        std::string seen;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            for (const Seen& r : g_seen) {
                seen += std::to_string(r.resource) + ":";
                for (auto b : r.payload) seen += std::to_string(b) + ",";
                seen += " ";
            }
        }
        ADD_FAILURE() << "state " << int(State()) << " panel "
                      << int(Read([](IncomingCallApp* a) { return a->panel_state; })) << " seen " << seen;
    }
    return opened;
}

// ---- Cases ----

// The caller's picture: 8 x 2 pixels, rows 0xA5 and 0x3C.
const std::vector<std::uint8_t> kPictureRows = {0xA5, 0x3C};

void ScenarioPhonebook() {
    // The tone server resolves the tune against its tone type settings, kept
    // in permanent memory: the store on the test's fresh folder.
    bool started = false;
    InUi([&] {
        pmm_init();
        started = pmm_started();
    });
    ASSERT_TRUE(started);
    Start({});
    PbTestCallerEntry entry;
    entry.keys[0] = 7, entry.keys[1] = 0, entry.keys[2] = 2;
    entry.tone_file = 33;  // a built-in tone of the language pack
    entry.tone_type = 7;  // no file check
    entry.picture_flag = true;
    entry.width = 8, entry.height = 2;
    entry.bits = kPictureRows;
    PbTestCallerEntry group;
    group.keys[0] = 255, group.keys[1] = 16, group.keys[2] = 2;
    group.tone_id = 21;
    pb_test_responder_callers({entry, group});
    Caller c;
    c.name = u"Anna";
    c.keys[0] = 7, c.keys[2] = 2;
    c.group = 2;
    Ring(c);
    // Two lookups: the caller's by its keys (transaction 1), the group's
    // (transaction 0).
    const auto pb = pb_test_responder_requests();
    ASSERT_EQ(pb.size(), 2u);
    EXPECT_EQ(pb[0].tid, 1);
    EXPECT_EQ(pb[1].tid, 0);
    EXPECT_EQ(Line(INCOMING_LINE1), u"Anna");
    EXPECT_EQ(LineRef(INCOMING_LINE2), Text(2146));
    // The personal tone plays (the group's tone does not replace it); no
    // tone of the panel rings.
    // A tune of source 7 (a tone id: type 7 needs no file) numbered 33.
    bool tune = false;
    for (const auto& r : srvtone_tunecontrol_requests())
        if (r.size() >= 20 && r[1] == 0x1A) {
            EXPECT_EQ((Bytes(r.begin() + 2, r.begin() + 8)), (Bytes{0, 7, 0, 0, 0, 33}));
            EXPECT_EQ(r[14], SRVTONE_VOLUME_DEFAULT) << "the ringing type's volume";
            tune = true;
        }
    EXPECT_TRUE(tune);
    EXPECT_TRUE(Plays().empty());
    // The picture in the display's format: a byte per column, the top row in
    // bit 0.
    Bytes got;
    std::uint16_t w = 0, h = 0;
    InUi([&] {
        const GDI_PICTURE& p = App()->call->picture;
        w = p.width, h = p.height;
        if (p.bits) got.assign(p.bits, p.bits + p.width);
    });
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 2);
    Bytes want(8);
    for (int x = 0; x < 8; ++x)
        want[x] = static_cast<std::uint8_t>(((kPictureRows[0] >> (7 - x)) & 1) | ((kPictureRows[1] >> (7 - x)) & 1) << 1);
    EXPECT_EQ(got, want);
    EXPECT_EQ(Read([](IncomingCallApp* a) { return a->call->group_graphic; }), 0);
    // The panel's picture widget draws it.
    InUi([] {
        auto* w = static_cast<AnimationWidget*>(ChildOf(App(), INCOMING_PICTURE));
        ASSERT_NE(w, nullptr);
        const auto* shown = reinterpret_cast<const ANIM_STATIC_PIXMAP*>(w->static_pixmap);
        ASSERT_NE(shown, nullptr) << "no picture on the panel";
        EXPECT_EQ(shown->pixels, App()->call->picture.bits);
        EXPECT_EQ(shown->width, 8);
        EXPECT_EQ(shown->height, 2);
    });
    // The tone server's answer names the tune; the end key's reject stops
    // it by that handle.
    ASSERT_TRUE(SettleUntil([] { return Read([](IncomingCallApp* a) { return a->tune_handle; }) != 0; }));
    const std::uint16_t handle = Read([](IncomingCallApp* a) { return a->tune_handle; });
    Key(kEndKey);
    bool stopped = false;
    for (const auto& r : srvtone_tunecontrol_requests())
        if (r.size() >= 5 && r[1] == 0x1E) {
            EXPECT_EQ((r[2] << 8 | r[3]), handle);
            stopped = true;
        }
    EXPECT_FALSE(stopped) << "ringing until the call has ended";
    ASSERT_EQ(CallRequests(CALL_RELEASE_REQ).size(), 1u);
    SetCalls({});
    Indicate({0, CALL_TERMINATED_RESP, 1, 100, 0x98, 0, 0});
    for (const auto& r : srvtone_tunecontrol_requests())
        if (r.size() >= 5 && r[1] == 0x1E) {
            EXPECT_EQ((r[2] << 8 | r[3]), handle);
            stopped = true;
        }
    EXPECT_TRUE(stopped);
}

TEST(IncomingCall, NamePictureAndPersonalToneFromThePhonebook) {
    PmmTestFolder folder;
    dialog_test::Run([] {
        ScenarioPhonebook();
        InUi([] { pmm_stop(); });
    });
}

// The alert-for groups: a caller of group 3 rings with the group's tone
// when bit 2 is set, silently (tone 0, type 0) when it is not; a caller
// without a group needs 255.
struct AlertCase {
    std::uint8_t alert;
    std::uint8_t group;
    std::uint16_t tone;
    std::uint8_t type;
};
const AlertCase kAlertCases[] = {
    {0x04, 3, 33, 1}, {0x03, 3, 0, 0}, {0xFF, 0, 0, 1}, {0x7F, 0, 0, 0}, {0x00, 3, 0, 0},
};
void ScenarioAlertGroups() {
    Start({});
    for (const AlertCase& k : kAlertCases) {
        SCOPED_TRACE(testing::Message() << "alert " << int(k.alert) << " group " << int(k.group));
        SetProfile({k.alert});
        Forget();
        PbTestCallerEntry group;
        group.keys[0] = 255, group.keys[1] = 16, group.keys[2] = 3;
        group.tone_id = 33;
        pb_test_responder_callers({group});
        Caller c;
        c.group = k.group;
        Ring(c);
        const auto plays = Plays();
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_EQ(plays[0].tone, k.tone);
        EXPECT_EQ(plays[0].type, k.type);
        // Done: the caller hangs up.
        SetCalls({});
        Indicate({0, CALL_TERMINATED_RESP, 1, CALL_CAUSE_TYPE_NETWORK, 16, 0, 0});
        ASSERT_TRUE(SettleUntil([] { return State() == INCOMING_IDLE && !PanelOpen(); }));
    }
}
TEST(IncomingCall, AlertForCallerGroups) { dialog_test::Run(ScenarioAlertGroups); }

// With any-key answer on a digit answers once the guard of 200 ticks has run
// out, and only as the first key since the last digit.
void ScenarioAnyKey() {
    Start({}, true);
    ASSERT_EQ(Read([](IncomingCallApp* a) { return a->any_key; }), 1);
    Caller c;
    const std::uint32_t opened = Ring(c);
    Key('5');
    EXPECT_TRUE(CallRequests(CALL_ANSWER_REQ).empty()) << "inside the guard";
    ASSERT_TRUE(SettleUntil([] { return Read([](IncomingCallApp* a) { return a->guard_running; }) == 0; }));
    EXPECT_GE(os_hw_time_ms_get() - opened, 1000u);
    // Another key first: two keys, no answer; the digit set the count back.
    Key(kBackKey);
    Key('5');
    EXPECT_TRUE(CallRequests(CALL_ANSWER_REQ).empty()) << "a second key";
    Key('5');
    ASSERT_EQ(CallRequests(CALL_ANSWER_REQ).size(), 1u);
    EXPECT_EQ(CallRequests(CALL_ANSWER_REQ)[0].payload, (Bytes{0, CALL_ANSWER_REQ, 1, 0}));
    // The answer closes the panel; the call goes to the register as
    // received.
    ASSERT_TRUE(SettleUntil([] { return State() == INCOMING_IDLE && !PanelOpen(); }));
    const auto entries = pb_test_responder_register_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, 3);
    EXPECT_EQ(entries[0].number, u"0123");
    EXPECT_EQ(entries[0].number_type, 2);
    EXPECT_FALSE(entries[0].named);
}
TEST(IncomingCall, AnyKeyAnswersAfterTheGuard) { dialog_test::Run(ScenarioAnyKey); }

// Without any-key answer no digit answers.
void ScenarioNoAnyKey() {
    Start({});
    Ring(Caller{});
    ASSERT_TRUE(SettleUntil([] { return Read([](IncomingCallApp* a) { return a->guard_running; }) == 0; }));
    Key('5');
    Key('5');
    EXPECT_TRUE(CallRequests(CALL_ANSWER_REQ).empty());
    Key(kSendKey);
    EXPECT_EQ(CallRequests(CALL_ANSWER_REQ).size(), 1u);
}
TEST(IncomingCall, DigitsDoNotAnswerWithoutAnyKeyAnswer) { dialog_test::Run(ScenarioNoAnyKey); }

// A call that arrives during another is shown for 600 ticks with the
// waiting tone 55; then the panel closes.
void ScenarioWaiting() {
    Start({});
    SetCalls({Call(1, 5), Call(2, 1)});
    ClearRequests();
    Caller c;
    c.id = 2;
    std::uint32_t opened = 0;
    {
        kt::ClockHold hold;
        Indicate(IncomingInd(c));
        opened = os_hw_time_ms_get();
        ASSERT_TRUE(SettleUntil([] { return PanelOpen() && State() == INCOMING_WAITING; }));
    }
    const auto plays = Plays();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].tone, INCOMING_WAITING_TONE);
    EXPECT_EQ(LineRef(INCOMING_LINE2), Text(2147));
    ASSERT_TRUE(SettleUntil([] { return !PanelOpen(); }, 40));
    EXPECT_GE(os_hw_time_ms_get() - opened, 3000u);
    // The end key does not reject a waiting call (the in-call screen has it).
    EXPECT_TRUE(CallRequests(CALL_RELEASE_REQ).empty());
}
TEST(IncomingCall, WaitingCallShownThreeSecondsWithItsTone) { dialog_test::Run(ScenarioWaiting); }

// Automatic answer: setting 9 on, an accessory present: the call is
// answered 1000 ticks after the panel opened; not with the ringing type 3
// (silent start) or without an accessory.
struct AutoCase {
    std::uint8_t ringing;
    std::uint8_t accessory;  // mode of indication 0x1C12
    bool answers;
};
const AutoCase kAutoCases[] = {{0, 0x10, true}, {3, 0x10, false}, {0, 0x00, false}};
void ScenarioAutomatic() {
    Start({});
    for (const AutoCase& k : kAutoCases) {
        SCOPED_TRACE(testing::Message() << "ringing type " << int(k.ringing) << " accessory " << int(k.accessory));
        SetProfile({255, k.ringing, 1});
        Forget();
        InUi([&] { CM_ComMgr_SendInd(&g_accessory.cl, Message({0, 0x12, k.accessory})); });
        Settle();
        const std::uint32_t opened = Ring(Caller{});
        if (k.answers) {
            ASSERT_TRUE(SettleUntil([] { return !CallRequests(CALL_ANSWER_REQ).empty(); }, 40));
            EXPECT_GE(CallRequests(CALL_ANSWER_REQ)[0].ms - opened, 5000u);
        } else {
            ASSERT_TRUE(SettleUntil([&] { return os_hw_time_ms_get() - opened > 6000; }, 40));
            EXPECT_TRUE(CallRequests(CALL_ANSWER_REQ).empty());
        }
        SetCalls({});
        Indicate({0, CALL_TERMINATED_RESP, 1, CALL_CAUSE_TYPE_NETWORK, 16, 0, 0});
        ASSERT_TRUE(SettleUntil([] { return State() == INCOMING_IDLE && !PanelOpen(); }));
    }
}
TEST(IncomingCall, AutomaticAnswerAfterFiveSeconds) { dialog_test::Run(ScenarioAutomatic); }

// The ways to reject: each sends CALL_RELEASE_REQ {0, 8, call id, 0x98};
// the soft key first silences the ringing, then rejects.
struct RejectCase {
    const char* name;
    std::vector<std::uint16_t> keys;
    std::size_t silenced_after;  // keys after which the soft key says "Reject", 0 none
};
const RejectCase kRejectCases[] = {
    {"end key", {kEndKey}, 0},
    {"0 then send", {'0', kSendKey}, 0},
    {"soft key twice", {kRightSoft, kRightSoft}, 1},
};
// The text id a label of the open panel shows; -1 without the panel or the
// label, 0 for a text that is not a text id.
int Label(std::uint16_t child) {
    int id = -1;
    InUi([&] {
        IncomingCallApp* a = gsm_incoming_call_instance();
        if (!a || !a->base.handle) return;
        auto* panel = ooc_as<Panel>(ooc_send1(PanelServer_get(), PS_LOOK_UP, a->base.handle));
        void* label = panel ? panel_child_by_id(panel, child) : nullptr;
        if (!label) return;
        const auto* text = ooc_as<const ucs2_char>(ooc_send1(label, WGT_GET_ATTRIBUTE, ATTR_TEXT));
        id = text && text_is_id(text) ? static_cast<int>(text - TEXT_ID(0)) : 0;
    });
    return id;
}
void ScenarioReject() {
    Start({});
    for (const RejectCase& k : kRejectCases) {
        SCOPED_TRACE(k.name);
        Forget();
        Ring(Caller{});
        EXPECT_EQ(Read([](IncomingCallApp* a) { return a->soft_text; }), 2779);
        EXPECT_EQ(Label(INCOMING_SOFT), 2779) << "the right soft key shows it";
        EXPECT_EQ(Label(INCOMING_PROMPT), 2767) << "the options key's label";
        for (std::size_t i = 0; i < k.keys.size(); ++i) {
            Key(k.keys[i]);
            if (k.silenced_after == i + 1) {
                EXPECT_EQ(Read([](IncomingCallApp* a) { return a->soft_text; }), 2772);
                EXPECT_EQ(Label(INCOMING_SOFT), 2772);
                EXPECT_TRUE(CallRequests(CALL_RELEASE_REQ).empty());
            }
        }
        const auto releases = CallRequests(CALL_RELEASE_REQ);
        ASSERT_EQ(releases.size(), 1u);
        EXPECT_EQ(releases[0].payload, (Bytes{0, CALL_RELEASE_REQ, 1, 0x98}));
        EXPECT_TRUE(CallRequests(CALL_ANSWER_REQ).empty());
        // The call server's own-reject answer ends the presentation; the call
        // goes to the register as missed.
        SetCalls({});
        Indicate({0, CALL_TERMINATED_RESP, 1, 100, 0x98, 0, 0});
        ASSERT_TRUE(SettleUntil([] { return State() == INCOMING_IDLE && !PanelOpen(); }));
        const auto entries = pb_test_responder_register_entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].kind, 2);
        EXPECT_EQ(entries[0].number, u"0123");
    }
}
TEST(IncomingCall, Reject) { dialog_test::Run(ScenarioReject); }

// The options list: loudspeaker answer, answer and reject for a voice call;
// its first item tells the in-call application (0x9314) and answers.
void ScenarioOptions() {
    Start({});
    Ring(Caller{});
    Key(kLeftSoft);
    ASSERT_TRUE(SettleUntil([] { return Read([](IncomingCallApp* a) { return a->options != nullptr; }); }));
    EXPECT_EQ(State(), INCOMING_OPTIONS);
    std::vector<const ucs2_char*> items;
    InUi([&] {
        const auto* r = static_cast<const OptListDelegStart*>(App()->options_request);
        for (std::uint8_t i = 0; i < r->count; ++i) items.push_back(r->items[i]);
    });
    std::vector<const ucs2_char*> want;
    InUi([&] { want = {TEXT_ID(715), TEXT_ID(1484), TEXT_ID(2438)}; });
    EXPECT_EQ(items, want);
    Key(kLeftSoft);
    ASSERT_TRUE(SettleUntil([] { return !CallRequests(CALL_ANSWER_REQ).empty(); }));
    EXPECT_EQ(InCallEvents(), (std::vector<std::uint16_t>{INCALL_LOUDSPEAKER_ANSWER}));
    ASSERT_TRUE(SettleUntil([] { return State() == INCOMING_IDLE; }));
}
TEST(IncomingCall, OptionsList) { dialog_test::Run(ScenarioOptions); }

// The accessory carries a voice call's audio while it rings and is
// switched off by a call list without a voice call.
struct AudioCase {
    std::vector<std::uint8_t> kinds;  // of the listed calls
    bool off;
};
const AudioCase kAudioCases[] = {{{}, true}, {{1}, true}, {{5}, false}, {{1, 6}, false}};
void ScenarioAudio() {
    Start({});
    Ring(Caller{});
    bool on = false;
    for (const Seen& s : Requests(0x1C))
        if (s.payload == Bytes{0, 0x16, 1}) on = true;
    EXPECT_TRUE(on);
    for (const AudioCase& k : kAudioCases) {
        ClearRequests();
        Bytes b = {0, CALL_STATUS_RESP, static_cast<std::uint8_t>(k.kinds.size()), 0xFF};
        std::uint8_t id = 2;
        for (std::uint8_t kind : k.kinds) {
            const CallSbStatus c = Call(id++, 5, kind);
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&c);
            b.insert(b.end(), bytes, bytes + sizeof c);
        }
        Indicate(b);
        bool off = false;
        for (const Seen& s : Requests(0x1C))
            if (s.payload == Bytes{0, 0x16, 0}) off = true;
        EXPECT_EQ(off, k.off) << k.kinds.size() << " calls";
    }
}
TEST(IncomingCall, AccessoryAudioOffWithoutAVoiceCall) { dialog_test::Run(ScenarioAudio); }

// A caller without a number that did not withhold it: text 1773 in the
// language's words ("Number not available" where the pack has them); one
// marked (byte 1) shows text 1859.
struct UnavailableCase {
    std::uint8_t marker;
    std::uint8_t presentation;
};
void ScenarioUnavailable() {
    Start({});
    const UnavailableCase cases[] = {{0, INCOMING_PRESENT_UNAVAILABLE}, {1, INCOMING_PRESENT_MARKED}};
    for (const UnavailableCase& k : cases) {
        Caller c;
        c.number.clear();
        c.marker = k.marker;
        Ring(c);
        EXPECT_EQ(Read([](IncomingCallApp* a) { return a->call->presentation; }), k.presentation);
        std::u16string want;
        InUi([&] {
            for (const ucs2_char* t = text_get(TEXT_ID(1773), text_current_language); t && *t; ++t)
                want += static_cast<char16_t>(*t);
        });
        if (k.presentation == INCOMING_PRESENT_UNAVAILABLE) {
            EXPECT_EQ(Line(INCOMING_LINE1), want);
            EXPECT_EQ(LineRef(INCOMING_LINE2), Text(2146));
        } else {
            EXPECT_EQ(LineRef(INCOMING_LINE1), Text(1859));
        }
        SetCalls({});
        Indicate({0, CALL_TERMINATED_RESP, 1, CALL_CAUSE_TYPE_NETWORK, 16, 0, 0});
        ASSERT_TRUE(SettleUntil([] { return State() == INCOMING_IDLE && !PanelOpen(); }));
    }
}
TEST(IncomingCall, ANumberNotAvailable) { dialog_test::Run(ScenarioUnavailable); }

// A short incoming call indication is dropped: nothing is looked up or
// asked, the application stays idle.
void ScenarioShort() {
    Start({});
    Bytes full = IncomingInd(Caller{});
    for (std::size_t n : {std::size_t{3}, std::size_t{6}, full.size() - 10}) {
        ClearRequests();
        Indicate(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)));
        EXPECT_EQ(State(), INCOMING_IDLE) << n;
        EXPECT_TRUE(CallRequests(CALL_STATUS_REQ).empty()) << n;
    }
}
TEST(IncomingCall, AShortIndicationIsDropped) { dialog_test::Run(ScenarioShort); }

// ---- The kind graphic ----

// The ringing panel's graphic: a data or fax kind's, else the caller's
// number type's.
void ScenarioKindGraphic() {
    Start({});
    const struct {
        std::uint8_t kind, number_type;
        std::uint32_t graphic;
    } cases[] = {{5, 2, 0x80000050}, {5, 3, 0x80000051}, {5, 4, 0x80000055}, {5, 5, 0x80000052},
                 {5, 6, 0x80000054}, {5, 7, 0x80000053}, {1, 3, 0x8000004A}, {8, 3, 0x8000004D}};
    for (const auto& c : cases) {
        Forget();
        Caller caller;
        caller.kind = c.kind;
        caller.number_type = c.number_type;
        Ring(caller);
        EXPECT_EQ(Read([](IncomingCallApp* a) {
                      auto* w = static_cast<AnimationWidget*>(ChildOf(a, INCOMING_GRAPHIC));
                      return w ? w->animation_id : 0u;
                  }),
                  c.graphic)
            << "kind " << int(c.kind) << ", number type " << int(c.number_type);
        SetCalls({});
        Indicate({0, CALL_TERMINATED_RESP, 1, 100, 0x10, 0, 0});
        ASSERT_TRUE(SettleUntil([] { return State() == INCOMING_IDLE && !PanelOpen(); }));
    }
}
TEST(IncomingCall, TheRingingPanelShowsTheKindOrNumberTypeGraphic) { dialog_test::Run(ScenarioKindGraphic); }

// ---- The any-key answer's menu items ----

// Items 299 and 300 of the menu server switch the any-key answer on and
// off, each confirmed with a wait note (text 1487, 1486); another item
// changes nothing.
void ScenarioAnyKeyItems() {
    Start({});
    const struct {
        std::uint16_t item;
        int note;
        std::uint8_t any_key;
    } cases[] = {{299, 1487, 1}, {301, 0, 1}, {300, 1486, 0}};
    for (const auto& c : cases) {
        InUi([] { service_recorder::reset(); });
        InUi([&] {
            const Bytes chosen = {0, 0x00, static_cast<std::uint8_t>(c.item >> 8), static_cast<std::uint8_t>(c.item), 0, 0};
            ooc_send(App(), CL_MESSAGE_IN, ooc_ptr(&g_menu.cl), ooc_ptr(Message(chosen)), 0x1800);
        });
        Settle();
        std::vector<std::pair<OocWord, int>> notes;
        InUi([&] {
            for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_NOTES)) {
                const auto* record = ooc_as<const AttrWord>(m.a2);
                const auto* text = record ? reinterpret_cast<const ucs2_char*>(record[2]) : nullptr;
                notes.emplace_back(m.a1, text && text_is_id(text) ? static_cast<int>(text - TEXT_ID(0)) : -1);
            }
        });
        const std::vector<std::pair<OocWord, int>> expected =
            c.note ? std::vector<std::pair<OocWord, int>>{{ooc_ptr(&NOTE_WAIT), c.note}}
                   : std::vector<std::pair<OocWord, int>>{};
        EXPECT_EQ(notes, expected) << "item " << c.item;
        EXPECT_EQ(Read([](IncomingCallApp* a) { return a->any_key; }), c.any_key) << "item " << c.item;
    }
}
TEST(IncomingCall, TheAnyKeyItemsSwitchItWithAWaitNote) { dialog_test::Run(ScenarioAnyKeyItems); }
// ---- The menu's any-key item, the infrared link, the hook, the end ----

// The notes the application asked for (the presentation's empty notice left
// out): the note and its text id.
struct NoteSeen {
    const void* note;
    int id;
    bool operator==(const NoteSeen&) const = default;
};
void PrintTo(const NoteSeen& n, std::ostream* os) {
    *os << (n.note == &NOTE_WAIT ? "wait " : n.note == &NOTE_WARNING ? "warning " : n.note == &NOTE_NOTICE ? "notice " : "note ")
        << n.id;
}
std::vector<NoteSeen> NotesShown() {
    std::vector<NoteSeen> out;
    InUi([&] {
        for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_NOTES)) {
            const auto* param = ooc_as<const AttrWord>(m.a2);
            const auto* text = param ? reinterpret_cast<const ucs2_char*>(param[2]) : nullptr;
            if (!text || !text_is_id(text)) continue;
            out.push_back({ooc_as<void>(m.a1), static_cast<int>(text - TEXT_ID(0))});
        }
        service_recorder::reset();
    });
    return out;
}
// The requests for the infrared indicator (9) since the last look at them
// or at the notes: the request code (1 show, 3 remove) and the value.
std::vector<std::pair<int, OocWord>> InfraredIndicator() {
    std::vector<std::pair<int, OocWord>> out;
    InUi([&] {
        for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_INDICATORS))
            if (ooc_as<const void>(m.a1) == indicator_descriptor(9)) out.push_back({m.code[0] << 8 | m.code[1], m.a2});
    });
    return out;
}

// A message of the link layer's media control (resource 0xD7) or the state
// control (0x15) as the application receives it.
void FromResource(std::uint8_t resource, const Bytes& b) {
    InUi([&] {
        ooc_send(App(), CL_MESSAGE_IN, 0, ooc_ptr(Message(b)), static_cast<std::uint16_t>(resource << 8 | (b.size() > 1 ? b[1] : 0)));
    });
    Settle();
}
void FromMediaControl(const Bytes& b) { FromResource(0xD7, b); }
// A message of the menu server to the item's owner.
void FromMenu(const Bytes& b) { FromResource(0x18, b); }

// The menu server's item 299 (answer by any key) and 300 (only the call
// keys): the note, and on a change the stored setting and the item's text.
void ScenarioAnyKeyItem() {
    Start({});
    const struct {
        const char* what;
        Bytes message;
        std::vector<NoteSeen> notes;
        std::vector<Bytes> writes;  // to the settings store
        std::vector<Bytes> menu;    // to the menu server
        std::uint8_t any_key;
    } cases[] = {
        {"299 switches it on", {0, 0x00, 0x01, 0x2B, 0, 0}, {{&NOTE_WAIT, 1487}}, {{0, 0x04, 5, 1}},
         {{0, 0x0C, 0x01, 0x2B, 1, 42, 0, 0}, {0, 3, 1, 42, 2, 0, 0, 0, 0, 0, 0x05, 0xD1, 1, 0, 0, 0}}, 1},
        {"299 again: no change", {0, 0x00, 0x01, 0x2B, 0, 0}, {{&NOTE_WAIT, 1487}}, {}, {}, 1},
        {"300 switches it off", {0, 0x00, 0x01, 0x2C, 0, 0}, {{&NOTE_WAIT, 1486}}, {{0, 0x04, 5, 0}},
         {{0, 0x0C, 0x01, 0x2C, 1, 42, 0, 0}, {0, 3, 1, 42, 2, 0, 0, 0, 0, 0, 0x05, 0xD0, 1, 0, 0, 0}}, 0},
        {"300 again: no change", {0, 0x00, 0x01, 0x2C, 0, 0}, {{&NOTE_WAIT, 1486}}, {}, {}, 0},
        {"another item", {0, 0x00, 0x01, 0x2D, 0, 0}, {}, {}, {}, 0},
        {"too short for an item", {0, 0x00, 0x01}, {}, {}, {}, 0},
    };
    for (const auto& c : cases) {
        ClearRequests();
        NotesShown();
        settings_store_standin_reset();
        FromMenu(c.message);
        EXPECT_EQ(NotesShown(), c.notes) << c.what;
        std::vector<Bytes> writes;
        for (const auto& r : settings_store_standin_requests())
            if (r.size() >= 2 && r[1] == 0x04) writes.push_back(r);
        EXPECT_EQ(writes, c.writes) << c.what;
        std::vector<Bytes> menu;
        for (const Seen& r : Requests(0x18)) menu.push_back(r.payload);
        EXPECT_EQ(menu, c.menu) << c.what;
        EXPECT_EQ(Read([](IncomingCallApp* a) { return a->any_key; }), c.any_key) << c.what;
    }
}
TEST(IncomingCall, TheMenusAnyKeyItemSwitchesAnyKeyAnswer) { dialog_test::Run(ScenarioAnyKeyItem); }

// A data call needs the infrared link: the answer is refused until the
// link the options list asked for is connected; the link's states show
// on the infrared indicator.
void ScenarioInfrared() {
    Start({});
    Caller c;
    c.kind = 1;
    Ring(c);
    NotesShown();
    Key(kSendKey);
    EXPECT_TRUE(CallRequests(CALL_ANSWER_REQ).empty()) << "no link";
    EXPECT_EQ(NotesShown(), (std::vector<NoteSeen>{{&NOTE_WARNING, 2408}}));
    EXPECT_EQ(Read([](IncomingCallApp* a) { return a->panel_state; }), INCOMING_PANEL_OPEN) << "still ringing";
    // The options: the link first.
    Key(kLeftSoft);
    ASSERT_TRUE(SettleUntil([] { return Read([](IncomingCallApp* a) { return a->options != nullptr; }); }));
    std::vector<const ucs2_char*> items, want;
    InUi([&] {
        const auto* r = static_cast<const OptListDelegStart*>(App()->options_request);
        for (std::uint8_t i = 0; i < r->count; ++i) items.push_back(r->items[i]);
        want = {TEXT_ID(621), TEXT_ID(1484), TEXT_ID(2438)};
    });
    EXPECT_EQ(items, want);
    Key(kLeftSoft);
    ASSERT_TRUE(SettleUntil([] { return State() == INCOMING_RINGING && PanelOpen(); })) << "back to ringing";
    NotesShown();
    EXPECT_EQ(Read([](IncomingCallApp* a) { return a->ir_requested; }), 1);
    const struct {
        const char* what;
        Bytes message;
        std::vector<NoteSeen> notes;
        std::vector<std::pair<int, OocWord>> indicator;
        std::uint8_t ir_state;
        bool answers;  // the send key answers afterwards
    } steps[] = {
        {"activated", {0, 0x04, 0x14, 0}, {{&NOTE_WAIT, 2162}}, {}, 0, false},
        {"another medium's state", {0, 0x0B, 0x15, 0, 1}, {}, {}, 0, false},
        {"too short for a state", {0, 0x0B, 0x14, 0}, {}, {}, 0, false},
        {"connecting", {0, 0x0B, 0x14, 0, 0}, {}, {{1, 2}}, 1, false},
        {"connected", {0, 0x0B, 0x14, 0, 1}, {}, {{3, 0}, {1, 3}}, 2, true},
    };
    for (const auto& k : steps) {
        ClearRequests();
        FromMediaControl(k.message);
        EXPECT_EQ(InfraredIndicator(), k.indicator) << k.what;
        EXPECT_EQ(NotesShown(), k.notes) << k.what;
        EXPECT_EQ(Read([](IncomingCallApp* a) { return a->ir_state; }), k.ir_state) << k.what;
        Key(kSendKey);
        EXPECT_EQ(CallRequests(CALL_ANSWER_REQ).size(), k.answers ? 1u : 0u) << k.what;
        NotesShown();
    }
    // Disconnected: the indicator goes, the request is forgotten.
    NotesShown();
    FromMediaControl({0, 0x0B, 0x14, 0, 4});
    EXPECT_EQ(InfraredIndicator(), (std::vector<std::pair<int, OocWord>>{{3, 0}}));
    EXPECT_EQ(Read([](IncomingCallApp* a) { return a->ir_state; }), 0);
    EXPECT_EQ(Read([](IncomingCallApp* a) { return a->ir_requested; }), 0);
    // A link this application did not ask for: no indicator.
    NotesShown();
    FromMediaControl({0, 0x0B, 0x14, 0, 1});
    EXPECT_TRUE(InfraredIndicator().empty());
}
TEST(IncomingCall, ADataCallIsAnsweredOverTheInfraredLinkItAskedFor) { dialog_test::Run(ScenarioInfrared); }

// The accessory's hook byte (0x1C26): once a byte is known, bit 5 or 6
// going to 0 answers a ringing call and to 1 rejects it; the accessory's
// mode indication 0x1C12 makes the byte unknown again.
void ScenarioHook() {
    Start({});
    const struct {
        const char* what;
        std::vector<Bytes> before;  // accessory indications before the change
        std::uint8_t change;
        int answers, rejects;
    } cases[] = {
        {"bit 6 to 1 rejects", {{0, 0x26, 0x00}}, 0x40, 0, 1},
        {"bit 5 to 1 rejects", {{0, 0x26, 0x00}}, 0x20, 0, 1},
        {"bit 6 to 0 answers", {{0, 0x26, 0x40}}, 0x00, 1, 0},
        {"bit 5 to 0 answers", {{0, 0x26, 0x60}}, 0x40, 1, 0},
        {"other bits change nothing", {{0, 0x26, 0x00}}, 0x9F, 0, 0},
        {"the first byte is only kept", {}, 0x40, 0, 0},
        {"unknown after the mode indication", {{0, 0x26, 0x00}, {0, 0x12, 0x00}}, 0x40, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Forget();
        InUi([] { CM_ComMgr_SendInd(&g_accessory.cl, Message({0, 0x12, 0x00})); });
        Settle();
        Ring(Caller{});
        for (const Bytes& b : c.before) InUi([&] { CM_ComMgr_SendInd(&g_accessory.cl, Message(b)); });
        Settle();
        ClearRequests();
        InUi([&] { CM_ComMgr_SendInd(&g_accessory.cl, Message({0, 0x26, c.change})); });
        Settle();
        EXPECT_EQ(CallRequests(CALL_ANSWER_REQ).size(), static_cast<std::size_t>(c.answers));
        EXPECT_EQ(CallRequests(CALL_RELEASE_REQ).size(), static_cast<std::size_t>(c.rejects));
        if (!c.answers) {
            SetCalls({});
            Indicate({0, CALL_TERMINATED_RESP, 1, CALL_CAUSE_TYPE_NETWORK, 16, 0, 0});
        }
        ASSERT_TRUE(SettleUntil([] { return State() == INCOMING_IDLE && !PanelOpen(); }));
    }
}
TEST(IncomingCall, TheAccessoryHookAnswersAndRejects) { dialog_test::Run(ScenarioHook); }

// The state control's 0x15C0 with byte 2 = 0 ends the presentation: the
// panel closes, the accessory audio goes off (not for a waiting call, whose
// timer goes instead) and the call is written as missed; another byte 2, a
// short message or an idle application change nothing.
void ScenarioStateControlEnd() {
    Start({});
    const struct {
        const char* what;
        bool waiting;
        Bytes message;
        bool ends;
    } cases[] = {
        {"ringing", false, {0, 0xC0, 0}, true},
        {"ringing, byte 2 = 1", false, {0, 0xC0, 1}, false},
        {"ringing, too short", false, {0, 0xC0}, false},
        {"a waiting call", true, {0, 0xC0, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Forget();
        pb_test_responder_reset();
        if (c.waiting) {
            SetCalls({Call(1, 5), Call(2, 1)});
            Caller w;
            w.id = 2;
            Indicate(IncomingInd(w));
            ASSERT_TRUE(SettleUntil([] { return PanelOpen() && State() == INCOMING_WAITING; }));
        } else {
            Ring(Caller{});
        }
        ClearRequests();
        FromResource(0x15, c.message);
        bool audio_off = false;
        for (const Seen& r : Requests(0x1C))
            if (r.payload == Bytes{0, 0x16, 0}) audio_off = true;
        if (c.ends) {
            ASSERT_TRUE(SettleUntil([] { return State() == INCOMING_IDLE && !PanelOpen(); }));
            EXPECT_EQ(audio_off, !c.waiting);
            EXPECT_EQ(Read([](IncomingCallApp* a) { return a->call_ended; }), 1);
            EXPECT_EQ(Read([](IncomingCallApp* a) { return a->waiting_timer; }), 0u);
            const auto entries = pb_test_responder_register_entries();
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].kind, 2) << "missed";
            EXPECT_FALSE(Requests(0x19).empty()) << "the time asked";
        } else {
            EXPECT_FALSE(audio_off);
            EXPECT_EQ(State(), INCOMING_RINGING);
            EXPECT_TRUE(Requests(0x19).empty());
            SetCalls({});
            Indicate({0, CALL_TERMINATED_RESP, 1, CALL_CAUSE_TYPE_NETWORK, 16, 0, 0});
            ASSERT_TRUE(SettleUntil([] { return State() == INCOMING_IDLE && !PanelOpen(); }));
        }
        SetCalls({});
    }
    // Idle: nothing to end.
    ClearRequests();
    FromResource(0x15, {0, 0xC0, 0});
    EXPECT_TRUE(Requests(0x19).empty());
    EXPECT_EQ(State(), INCOMING_IDLE);
}
TEST(IncomingCall, TheStateControlsEndIndicationEndsThePresentation) { dialog_test::Run(ScenarioStateControlEnd); }

// A data call answered without its link is refused and keeps ringing: the
// panel stays and still closes when the call ends.
void ScenarioRefusedDataCall() {
    Start({});
    for (std::uint8_t kind : {1, 3, 8, 9}) {
        SCOPED_TRACE(testing::Message() << "kind " << int(kind));
        Forget();
        NotesShown();
        Caller c;
        c.kind = kind;
        Ring(c);
        Key(kSendKey);
        EXPECT_TRUE(CallRequests(CALL_ANSWER_REQ).empty());
        EXPECT_EQ(NotesShown(), (std::vector<NoteSeen>{{&NOTE_WARNING, 2408}}));
        EXPECT_EQ(State(), INCOMING_RINGING);
        SetCalls({});
        Indicate({0, CALL_TERMINATED_RESP, 1, CALL_CAUSE_TYPE_NETWORK, 16, 0, 0});
        ASSERT_TRUE(SettleUntil([] { return State() == INCOMING_IDLE && !PanelOpen(); })) << "the panel closed";
    }
}
TEST(IncomingCall, ARefusedDataCallKeepsRingingAndEndsWithItsPanel) { dialog_test::Run(ScenarioRefusedDataCall); }

}  // namespace
