// The volume application and its volume bar on a running UI task (the
// common dialogs' harness with its panel server and keyboard server): the
// real audio server and the settings store's stand-in run in the UI task;
// test objects take the places of the call server (which answers the call
// list the test gives), the accessory server, the listeners and a second
// audio client that sets the audio mode. The bar's inactivity timer is held
// on the phone's clock and brought forward by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "SettingsChanged.h"
#include "audio_srv.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "kmf_msg.h"
#include "object_recorder.h"
#include "os.h"
#include "sm_runtime.h"
#include "uilayout.h"
#include "vvol_objects.h"

namespace {

using namespace dialog_test;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

enum Slot { kCall, kAcc, kL1, kL2, kMode };
constexpr std::uint16_t kCallObject = 0x46, kAccObject = 0x1F, kL1Object = 0x7D, kL2Object = 0x7E,
                        kModeObject = 0x7B;

// ---- The audio server's requests ----
std::mutex g_lock;
std::vector<Bytes> g_audio;
void AudioTap(std::uint16_t key, const std::uint8_t* p, std::uint32_t n) {
    if (key >> 8 != AUD_RESOURCE) return;
    std::lock_guard<std::mutex> lock(g_lock);
    g_audio.emplace_back(p, p + n);
}
// The volume layer's set requests: {group, attribute, level}.
struct SetReq {
    std::uint8_t group, attribute, level;
    bool operator==(const SetReq&) const = default;
};
std::vector<SetReq> Sets(std::uint8_t layer) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<SetReq> out;
    for (const Bytes& b : g_audio)
        if (b.size() >= 14 && b[1] == AUD_ATTRIBUTE_SET_REQ && b[2] == layer) out.push_back({b[3], b[10], b[13]});
    return out;
}

// ---- The call server: the call list the test gives ----
std::vector<std::uint8_t> g_call_states;  // record byte 7 of each call
bool g_hold_calls = false;
Bytes CallList() {
    Bytes b(4 + 212 * g_call_states.size(), 0);
    b[1] = 0x21;
    b[2] = static_cast<std::uint8_t>(g_call_states.size());
    for (std::size_t i = 0; i < g_call_states.size(); ++i) b[4 + 212 * i + 7] = g_call_states[i];
    return b;
}
std::uint8_t g_accessory = 0;
void Hook(int slot, void* self, OocWord sender, const std::uint8_t* p, std::uint32_t n) {
    if (n < 2) return;
    // Held: the bar's request, not the application's.
    const bool held = g_hold_calls && ooc_as<void>(sender) != vvol_applApplication_get();
    if (slot == kCall && p[1] == 0x20 && !held) rec::Reply(self, sender, p, CallList());
    if (slot == kAcc && p[1] == 0x10) rec::Reply(self, sender, p, {0, 0x11, g_accessory, 0});
}

// The bar's timer runs on the phone's clock only as far as the test brings
// it forward.
bool HeldTimer(std::uint32_t, const void* client, std::uint8_t user) {
    return client && user == VDEL_TIMER_USER && ooc_class_of(client) == &vvol_delegApplication_Class;
}

vvol_applApplication* App() { return vvol_applApplication_get(); }
vvol_delegApplication* Bar() { return vvol_delegApplication_get(); }

void Recorders() {
    if (CM_ComMgr_Record(rec::Object(kCall))) return;
    const auto here = static_cast<std::uint8_t>(os_running_task_get());
    std::uint8_t* routes = rec::Routes();
    for (std::uint16_t o : {kCallObject, kAccObject, kL1Object, kL2Object, kModeObject, AUD_SERVER_OBJECT,
                            VVOL_APPL_OBJECT})
        routes[o] = here;
    rec::UseRoutes();
    rec::SetHooks(Hook, nullptr);
    ASSERT_NE(rec::Register(kCall, kCallObject, VVOL_RES_CALL), 0);
    ASSERT_NE(rec::Register(kAcc, kAccObject, VVOL_RES_ACCESSORY), 0);
    ASSERT_NE(rec::Register(kL1, kL1Object, 0), 0);
    ASSERT_NE(rec::Register(kL2, kL2Object, 0), 0);
    ASSERT_NE(rec::Register(kMode, kModeObject, 0), 0);
    AudioSrv_tap_set(AudioTap);
    CM_Timer_HoldForTest(HeldTimer);
}

// A new audio server and a new volume application, started: idle with a
// key panel once the calls are known (B without a call). `stored` gives the stored levels
// first (id, level).
void Make(std::vector<std::pair<std::uint8_t, std::uint8_t>> stored = {}) {
    settings_store_standin_reset();
    for (const auto& [id, level] : stored) settings_store_standin_item_set(id, {level});
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_audio.clear();
    }
    vvol_deleg_commands_forget();
    InUi([] {
        Recorders();
        if (testing::Test::HasFatalFailure()) return;
        vvol_applApplication_destroy();
        static bool audio = false;
        if (audio) AudioSrv_delete();
        audio = true;
        ASSERT_NE(AudioSrv_new(), nullptr);
        rec::Clear();
        // The icons of the first colour scheme, as the booted phone's.
        ASSERT_EQ(uilayout_animations_load(1), 1);
        vvol_applApplication_create(VVOL_APPL_OBJECT);
        ASSERT_NE(App(), nullptr);
        ooc_send0(App(), CL_START);
    });
    ASSERT_TRUE(SettleUntil([] {
        return (App()->state == VVOL_STATE_IDLE_A || App()->state == VVOL_STATE_IDLE_B) &&
               App()->panel_state == SM_PANEL_OPEN_REPLACEABLE;
    }))
        << "never idle: state " << int(App()->state);
}

void ToApp(Slot slot, std::uint8_t resource, const Bytes& b) {
    InUi([&] { rec::SendFrom(rec::Object(slot), resource, VVOL_APPL_OBJECT, b); });
}
void ToBar(Slot slot, std::uint8_t resource, const Bytes& b) {
    InUi([&] {
        if (Bar()) rec::SendFrom(rec::Object(slot), resource, Bar()->app.base.object, b);
    });
}
void Event(std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0) {
    InUi([&] { ooc_send(App(), id, a1, a2, 0); });
}

// The second audio client's layer, and the audio mode it sets.
std::uint8_t g_mode_layer = 0;
void SetMode(std::uint8_t mode) {
    if (g_mode_layer == 0) {
        InUi([] { rec::SendFrom(rec::Object(kMode), AUD_RESOURCE, AUD_SERVER_OBJECT, {0, AUD_LAYER_CREATE_REQ, 1, 0}); });
        for (const rec::Message& m : rec::Messages(kMode))
            if (m.payload.size() >= 3 && m.payload[1] == AUD_LAYER_CREATE_RESP) g_mode_layer = m.payload[2];
        ASSERT_NE(g_mode_layer, 0) << "no layer for the mode";
    }
    const std::uint8_t layer = g_mode_layer;
    InUi([&] {
        rec::SendFrom(rec::Object(kMode), AUD_RESOURCE, AUD_SERVER_OBJECT,
                      {0, AUD_ATTRIBUTE_SET_REQ, layer, AUD_GROUP_MODE, 0, 0, 0, 1, 3, 8, 1, 0, 0, mode, 0, 0});
    });
    Settle();
}

bool BarIdle() {
    return SettleUntil([] { return Bar() && Bar()->state == VDEL_STATE_IDLE && Bar()->panel_state == SM_PANEL_OPEN_REPLACEABLE; });
}
bool BarGone() {
    const bool gone = SettleUntil([] {
        return Bar() == nullptr && (App()->state == VVOL_STATE_IDLE_A || App()->state == VVOL_STATE_IDLE_B);
    });
    if (!gone) ADD_FAILURE() << "the application in state " << int(App()->state) << ", the bar " << (Bar() ? "there" : "gone");
    return gone;
}
// The bar's end by its timer, brought forward.
void TimeOut() {
    std::uint32_t timer = 0;
    InUi([&] { timer = Bar() ? Bar()->timer : 0; });
    ASSERT_NE(timer, 0u);
    EXPECT_EQ(CM_Timer_Started(timer), VDEL_INACTIVITY_TICKS);
    EXPECT_EQ(CM_Timer_FireForTest(timer), 1);
    EXPECT_TRUE(BarGone());
}

// The ids the store was asked to read (2) or write (4).
std::vector<std::uint8_t> StoreIds(std::uint8_t request) {
    std::vector<std::uint8_t> out;
    for (const Bytes& r : settings_store_standin_requests())
        if (r.size() >= 3 && r[1] == request) out.push_back(r[2]);
    return out;
}

// ---- Scenarios ----

// The start: the layer of type 10, the accessory and the calls asked; key
// panel B (argument 9) with no call, no listener and no 0x4A mode; the key
// panel draws nothing.
void StartOpensTheLayerAndKeyPanelB() {
    Make();
    {
        std::lock_guard<std::mutex> lock(g_lock);
        ASSERT_FALSE(g_audio.empty());
        EXPECT_EQ(Bytes(g_audio.front().begin(), g_audio.front().begin() + 3), (Bytes{0, AUD_LAYER_CREATE_REQ, 10}));
    }
    EXPECT_EQ(App()->layer_id, 1);
    EXPECT_EQ(App()->key_argument, 9);
    EXPECT_EQ(App()->panel_target, VVOL_STATE_IDLE_B);
    std::vector<Bytes> acc;
    for (const rec::Message& m : rec::Messages(kAcc)) acc.push_back(Bytes(m.payload.begin(), m.payload.begin() + 2));
    EXPECT_EQ(acc, (std::vector<Bytes>{{0, 0x10}}));
    EXPECT_FALSE(rec::Messages(kCall).empty());
    EXPECT_TRUE(golden::MatchesGolden("vvol_idle", gdi_lcd_disp)) << "the key panel draws nothing";
}

// Up presses on the idle screen: the stored level 4 applied first, then
// each press raises it by one, sets it and stores it at id 33 (audio mode
// 0); the bar shows it and ends after its 400 ticks.
void UpPressesRaiseAndStoreTheLevel() {
    Make();
    Key(0xE00A);
    ASSERT_TRUE(BarIdle());
    EXPECT_EQ(Sets(1), (std::vector<SetReq>{{1, 0, 4}, {1, 0, 5}}));
    EXPECT_EQ(settings_store_standin_item(33), Bytes{5});
    EXPECT_EQ(Bar()->display, 6);
    EXPECT_EQ(Bar()->request->kind, 1);
    EXPECT_TRUE(golden::MatchesGolden("vvol_bar_6", gdi_lcd_disp));
    Key(0xE00A);
    ASSERT_TRUE(SettleUntil([] { return settings_store_standin_item(33) == Bytes{6}; }));
    ASSERT_TRUE(BarIdle());
    EXPECT_EQ(Bar()->display, 7);
    EXPECT_EQ(StoreIds(4), (std::vector<std::uint8_t>{33, 33}));
    TimeOut();
    EXPECT_EQ(settings_store_standin_item(33), Bytes{6});
    // The next press re-reads the server's level: no re-apply first.
    Key(0xE00B);
    ASSERT_TRUE(BarIdle());
    EXPECT_EQ(Sets(1).back(), (SetReq{1, 0, 5}));
    EXPECT_EQ(settings_store_standin_item(33), Bytes{5});
    TimeOut();
}

// The limits: up at 9 stays 9 with command 229, down at 0 stays 0 with
// 228; a stored level of 10 is applied as 10, one above 10 as 4.
void LimitsAndStoredLevels() {
    struct Case {
        const char* what;
        std::uint8_t stored;
        std::uint16_t key;
        std::uint8_t applied, set;
        std::vector<std::uint16_t> limit;
    };
    const std::vector<Case> cases = {
        {"up at 8", 8, 0xE00A, 8, 9, {}},
        {"up at 9", 9, 0xE00A, 9, 9, {VDEL_CMD_AT_MAX}},
        {"down at 1", 1, 0xE00B, 1, 0, {}},
        {"down at 0", 0, 0xE00B, 0, 0, {VDEL_CMD_AT_MIN}},
        // The audio server holds the speech volume at 9 at most.
        {"stored 10 is applied", 10, 0xE00B, 10, 8, {}},
        {"stored 11 reads as 4", 11, 0xE00A, 4, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make({{33, c.stored}});
        Key(c.key);
        ASSERT_TRUE(BarIdle());
        EXPECT_EQ(Sets(1), (std::vector<SetReq>{{1, 0, c.applied}, {1, 0, c.set}}));
        EXPECT_EQ(settings_store_standin_item(33), Bytes{c.set});
        std::vector<std::uint16_t> limit;
        for (std::uint16_t code : vvol_deleg_commands())
            if (code == VDEL_CMD_AT_MIN || code == VDEL_CMD_AT_MAX) limit.push_back(code);
        EXPECT_EQ(limit, c.limit);
        TimeOut();
    }
}

// The audio mode's family: the id the re-apply reads and the bar writes;
// modes 12, 15 and 20 keep the speech volume (nothing read or set).
void TheLevelPerAudioModeFamily() {
    struct Case {
        std::uint8_t mode;     // set by the other client
        std::uint8_t read_id;  // 0: nothing read
        std::uint8_t write_id;
    };
    // The modes the audio server takes (21 to 26 reported as 2, 1, 4, 6, 7
    // and 8).
    const std::vector<Case> cases = {
        {0, 33, 33},  {13, 36, 36}, {17, 33, 33}, {21, 32, 32}, {22, 32, 32}, {23, 32, 32},
        {24, 34, 34}, {25, 34, 34}, {26, 34, 34}, {27, 36, 36}, {15, 0, 33},  {20, 0, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        g_mode_layer = 0;
        Make({{32, 2}, {34, 3}, {36, 6}});
        settings_store_standin_forget_requests();
        SetMode(c.mode);
        ASSERT_TRUE(SettleUntil([] { return App()->state == VVOL_STATE_IDLE_B; }));
        const std::vector<SetReq> sets = Sets(1);
        if (c.read_id) {
            EXPECT_EQ(StoreIds(2), (std::vector<std::uint8_t>{c.read_id}));
            ASSERT_FALSE(sets.empty());
            EXPECT_EQ(sets.back().group, 1);
        } else {
            EXPECT_TRUE(StoreIds(2).empty());
            EXPECT_TRUE(sets.empty()) << "the speech volume is kept";
        }
        settings_store_standin_forget_requests();
        // The first key re-applies (nothing for 15 and 20), then steps.
        Key(0xE00A);
        ASSERT_TRUE(BarIdle());
        EXPECT_EQ(StoreIds(4), (std::vector<std::uint8_t>{c.write_id}));
        // The handset's icon beside the bar (mode 21, reported as 2).
        if (c.mode == 21) EXPECT_TRUE(golden::MatchesGolden("vvol_bar_handset", gdi_lcd_disp));
        TimeOut();
    }
}

// Listeners: one added twice is in the set twice; the mute set by one is
// told to the others and the tone level goes to 1, not 0; removing takes
// each out, the last one frees the set.
void ListenersAndMute() {
    Make();
    rec::Clear();
    VvolListenerRecord r1{rec::Object(kL1)}, r2{rec::Object(kL2)};
    Event(VVOL_LISTENER_ADD, ooc_ptr(&r1));
    ASSERT_TRUE(SettleUntil([] { return App()->state == VVOL_STATE_IDLE_A; }));
    EXPECT_EQ(App()->key_argument, 0);
    EXPECT_EQ(Sets(1).back(), (SetReq{4, 2, 4})) << "the tone level from id 35";
    Event(VVOL_LISTENER_ADD, ooc_ptr(&r1));
    Event(VVOL_LISTENER_ADD, ooc_ptr(&r2));
    Settle();
    EXPECT_EQ(App()->listener_count & 0x7F, 3);
    std::vector<void*> set;
    InUi([&] {
        for (VvolListenerNode* n = App()->listeners; n; n = n->next) set.push_back(n->listener);
    });
    EXPECT_EQ(set, (std::vector<void*>{r1.listener, r1.listener, r2.listener}));

    rec::Clear();
    Event(VVOL_MUTE_SET, ooc_ptr(&r2), 1);
    ASSERT_TRUE(SettleUntil([] { return App()->state == VVOL_STATE_IDLE_A; }));
    EXPECT_EQ(rec::EventIds(kL1), (std::vector<std::uint16_t>{VVOL_MUTE_IND, VVOL_MUTE_IND}));
    EXPECT_TRUE(rec::EventIds(kL2).empty()) << "not told its own mute";
    EXPECT_EQ(Sets(1).back(), (SetReq{4, 2, 1})) << "muted: level 0 sent as 1";
    // A new listener while muted is told at once.
    VvolListenerRecord r3{rec::Object(kL2)};
    rec::Clear();
    Event(VVOL_LISTENER_ADD, ooc_ptr(&r3));
    ASSERT_EQ(rec::Events(kL2).size(), 1u);
    EXPECT_EQ(rec::Events(kL2)[0].a1, 1u);

    // Removing the last added, then the others; the last frees the set.
    Event(VVOL_LISTENER_REMOVE, ooc_ptr(&r3));
    set.clear();
    InUi([&] {
        for (VvolListenerNode* n = App()->listeners; n; n = n->next) set.push_back(n->listener);
    });
    EXPECT_EQ(set, (std::vector<void*>{r1.listener, r1.listener, r2.listener}));
    Event(VVOL_LISTENER_REMOVE, ooc_ptr(&r1));
    Event(VVOL_LISTENER_REMOVE, ooc_ptr(&r2));
    set.clear();
    InUi([&] {
        for (VvolListenerNode* n = App()->listeners; n; n = n->next) set.push_back(n->listener);
    });
    EXPECT_EQ(set, (std::vector<void*>{r1.listener}));
    EXPECT_EQ(App()->state, VVOL_STATE_IDLE_A) << "another removed keeps key panel A";
    Event(VVOL_LISTENER_REMOVE, ooc_ptr(&r1));
    ASSERT_TRUE(SettleUntil([] { return App()->state == VVOL_STATE_IDLE_B; }));
    EXPECT_EQ(App()->listeners, nullptr);
    EXPECT_EQ(App()->mute, 0) << "no listeners: mute off";
}

// One bar at a time: a second create gives none, a second key in the bar
// steps the same bar.
void OneInstance() {
    Make();
    Key(0xE00A);
    ASSERT_TRUE(BarIdle());
    vvol_delegApplication* first = Bar();
    void* second = &second;
    InUi([&] { second = vvol_delegApplication_create(App()); });
    EXPECT_EQ(second, nullptr);
    Key(0xE00A);
    ASSERT_TRUE(SettleUntil([] { return settings_store_standin_item(33) == Bytes{6}; }));
    ASSERT_TRUE(BarIdle());
    EXPECT_EQ(Bar(), first);
    TimeOut();
}

// A call event ends the bar at once, in every state, also while its call
// list request is outstanding; the volume application queries the calls.
void ACallClosesTheBarAtOnce() {
    struct Case {
        std::uint8_t id;
        bool outstanding;
    };
    for (const Case c : {Case{0x02, false}, Case{0x04, false}, Case{0x05, false}, Case{0x09, false},
                         Case{0x02, true}, Case{0x09, true}}) {
        SCOPED_TRACE(testing::Message() << int(c.id) << (c.outstanding ? " outstanding" : ""));
        Make();
        g_hold_calls = c.outstanding;
        Key(0xE00A);
        if (c.outstanding) {
            ASSERT_TRUE(SettleUntil([] { return Bar() && Bar()->state == VDEL_STATE_CALLS; }));
        } else {
            ASSERT_TRUE(BarIdle());
        }
        g_hold_calls = false;
        ToBar(kCall, VVOL_RES_CALL, {0, c.id, 1, 0});
        EXPECT_EQ(Bar(), nullptr) << "ended at the indication";
        EXPECT_TRUE(BarGone());
    }
}

// The accessory state 4: the key shows note 189 instead of the bar.
void TheAccessoryNote() {
    Make();
    ToApp(kAcc, VVOL_RES_ACCESSORY, {0, 0x11, 4, 0});
    rec::Clear();
    Key(0xE00A);
    Settle();
    EXPECT_EQ(Bar(), nullptr);
    EXPECT_EQ(rec::NoteTextIds(), (std::vector<std::uint16_t>{VVOL_TXT_NOT_AVAILABLE}));
    ToApp(kAcc, VVOL_RES_ACCESSORY, {0, 0x11, 0, 0});
    Key(0xE00A);
    EXPECT_TRUE(BarIdle());
    TimeOut();
}

// The situations of the key: with a call, in the 0x4A mode (with and
// without a call) and with a listener; the kind the bar gets, the sets the
// key makes and the id written; the radio on without listeners releases
// the layer's values first.
void TheKeysSituations() {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> calls;  // record byte 7 of each call
        bool mode_4a, listener, radio;
        std::uint8_t argument, state, kind;
        std::uint32_t icon;
        std::vector<SetReq> key_sets;  // after the key
        std::uint8_t written;
    };
    const std::vector<Case> cases = {
        {"a call", {2}, false, false, false, 9, VVOL_STATE_IDLE_A, 1, 0, {{1, 0, 4}, {1, 0, 5}}, 33},
        {"a held call", {6}, false, false, false, 9, VVOL_STATE_IDLE_A, 1, 0, {{1, 0, 4}, {1, 0, 5}}, 33},
        {"no call in state 1", {1}, false, false, false, 9, VVOL_STATE_IDLE_B, 1, 0, {{1, 0, 4}, {1, 0, 5}}, 33},
        // The tone level applied first; the bar steps the server's speech
        // volume (5, nobody holds it) and sets the tone level with it.
        {"0x4A mode", {}, true, false, false, 0, VVOL_STATE_IDLE_A, 4, VVOL_ICON_4A, {{4, 2, 4}, {1, 0, 6}, {4, 2, 6}}, 35},
        // The bar steps the server's group-7 level (8).
        {"0x4A mode and a call", {2}, true, false, false, 0, VVOL_STATE_IDLE_A, 2, VVOL_ICON_4A, {{4, 2, 4}, {7, 0, 9}}, 35},
        {"a listener", {}, false, true, false, 0, VVOL_STATE_IDLE_A, 3, VVOL_ICON_4A, {{4, 2, 5}}, 35},
        // With the radio on the application gives its levels up again at the
        // set's change indication: the bar steps the server's 5.
        {"the radio on", {}, false, false, true, 9, VVOL_STATE_IDLE_B, 1, 0, {{1, 0, 4}, {1, 0, 6}}, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_call_states = c.calls;
        Make();
        VvolListenerRecord r{rec::Object(kL1)};
        if (c.listener) Event(VVOL_LISTENER_ADD, ooc_ptr(&r));
        if (c.mode_4a) ToApp(kCall, VVOL_RES_4A, {0, 0x33, 6, 1});
        if (c.radio) ToApp(kCall, VVOL_RES_RADIO, {0, 0x1D, 1, 0});
        ASSERT_TRUE(SettleUntil([&] { return App()->state == c.state && App()->panel_state == SM_PANEL_OPEN_REPLACEABLE; }))
            << int(App()->state);
        EXPECT_EQ(App()->key_argument, c.argument);
        if (c.mode_4a) {
            std::lock_guard<std::mutex> lock(g_lock);
            bool g7 = false;
            for (const Bytes& b : g_audio) g7 = g7 || (b.size() >= 5 && b[1] == AUD_ATTRIBUTE_RELEASE_REQ && b[3] == 7 && b[4] == 0);
            EXPECT_TRUE(g7) << "the group-7 level released on entering the mode";
        }
        if (c.radio) {
            std::lock_guard<std::mutex> lock(g_lock);
            bool all = false;
            for (const Bytes& b : g_audio) all = all || (b.size() >= 4 && b[1] == AUD_ATTRIBUTE_RELEASE_REQ && b[3] == 8);
            EXPECT_TRUE(all) << "everything released with the radio on";
        }
        const std::size_t before = Sets(1).size();
        settings_store_standin_forget_requests();
        Key(0xE00A);
        ASSERT_TRUE(BarIdle());
        EXPECT_EQ(Bar()->request->kind, c.kind);
        EXPECT_EQ(Bar()->request->icon, c.icon);
        EXPECT_EQ(Bar()->call_in_progress, c.calls.empty() || c.calls[0] == 1 ? 0 : 1);
        const std::vector<SetReq> sets = Sets(1);
        EXPECT_EQ(std::vector<SetReq>(sets.begin() + static_cast<std::ptrdiff_t>(before), sets.end()), c.key_sets);
        EXPECT_EQ(StoreIds(4), (std::vector<std::uint8_t>{c.written}));
        // The tone level's icon beside the bar.
        if (c.kind == 4) EXPECT_TRUE(golden::MatchesGolden("vvol_bar_4a", gdi_lcd_disp));
        TimeOut();
        if (c.listener) Event(VVOL_LISTENER_REMOVE, ooc_ptr(&r));
    }
    g_call_states.clear();
}

// The tone level with a listener: down at 0 sets 0 again, sent as 1 and
// stored as 0 at id 35; a tone of another kind started closes the bar and
// the speech volume is applied while it plays, the next key re-applies the
// tone level first; the factory reset re-applies unless its byte is 1.
void TheToneLevel() {
    Make({{35, 0}});
    VvolListenerRecord r{rec::Object(kL1)};
    Event(VVOL_LISTENER_ADD, ooc_ptr(&r));
    ASSERT_TRUE(SettleUntil([] { return App()->state == VVOL_STATE_IDLE_A; }));
    EXPECT_EQ(Sets(1).back(), (SetReq{4, 2, 1})) << "level 0 sent as 1";
    settings_store_standin_forget_requests();
    Key(0xE00B);
    ASSERT_TRUE(BarIdle());
    EXPECT_EQ(StoreIds(2), (std::vector<std::uint8_t>{35})) << "the bar reads the stored tone level";
    EXPECT_EQ(Sets(1).back(), (SetReq{4, 2, 1}));
    EXPECT_EQ(settings_store_standin_item(35), Bytes{0});
    const std::vector<std::uint16_t> commands = vvol_deleg_commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), VDEL_CMD_AT_MIN), commands.end());

    // A tone of type 1 starts: the bar closes, the tone flag is set and
    // the speech volume is applied while it plays.
    settings_store_standin_forget_requests();
    ToApp(kCall, VVOL_RES_TONE, {0, 0x06, 0x0F, 1});
    EXPECT_TRUE(BarGone());
    EXPECT_EQ(App()->tone_playing, 1);
    EXPECT_EQ(StoreIds(2), (std::vector<std::uint8_t>{33}));
    EXPECT_EQ(Sets(1).back(), (SetReq{1, 0, 4}));
    // A key clears the flag and re-applies the tone level first.
    settings_store_standin_forget_requests();
    Key(0xE00A);
    ASSERT_TRUE(BarIdle());
    EXPECT_EQ(App()->tone_playing, 0);
    EXPECT_EQ(StoreIds(2).front(), 35);
    TimeOut();
    // The tone types of the application's own players are not followed.
    ToApp(kCall, VVOL_RES_TONE, {0, 0x06, 0x0F, 25});
    Settle();
    EXPECT_EQ(App()->tone_playing, 0);

    struct Reset {
        std::uint8_t b;
        bool reapplies;
    };
    for (const Reset c : {Reset{0, true}, Reset{1, false}, Reset{2, true}}) {
        SCOPED_TRACE(int(c.b));
        ASSERT_TRUE(SettleUntil([] { return App()->state == VVOL_STATE_IDLE_A; }));
        settings_store_standin_forget_requests();
        ToApp(kCall, VVOL_RES_FACTORY, {0, 0x01, c.b, 0});
        ASSERT_TRUE(SettleUntil([] { return App()->state == VVOL_STATE_IDLE_A; }));
        EXPECT_EQ(StoreIds(2).empty(), !c.reapplies);
    }
    Event(VVOL_LISTENER_REMOVE, ooc_ptr(&r));
}

// Call list answers from outside: a count beyond the message reads only the
// records there.
TEST(VvolCallList, ACountBeyondTheMessageReadsOnlyTheRecordsThere) {
    std::vector<std::uint8_t> b(4 + 212, 0);
    b[1] = 0x21, b[2] = 2;
    b[4 + 7] = 1;
    EXPECT_FALSE(vvol_call_in_progress(b.data(), static_cast<std::uint32_t>(b.size())));
    b[4 + 7] = 2;
    EXPECT_TRUE(vvol_call_in_progress(b.data(), static_cast<std::uint32_t>(b.size())));
    EXPECT_FALSE(vvol_call_in_progress(b.data(), 4 + 211)) << "a record cut short";
    for (std::uint8_t s : {1, 7, 8, 13}) {
        b[4 + 7] = s;
        EXPECT_FALSE(vvol_call_in_progress(b.data(), static_cast<std::uint32_t>(b.size()))) << int(s);
    }
    for (std::uint8_t s : {2, 3, 4, 5, 6, 9, 10, 11, 12}) {
        b[4 + 7] = s;
        EXPECT_TRUE(vvol_call_in_progress(b.data(), static_cast<std::uint32_t>(b.size()))) << int(s);
    }
}

// The tables of every audio mode, also those the audio server does not
// take: the id applied (0 none), the id written and the bar's icon.
TEST(VvolModeTables, IdsAndIconsOfEveryMode) {
    struct Row {
        std::uint8_t first, last, applied, written;
        std::uint32_t icon;
    };
    const Row rows[] = {
        {0, 0, 33, 33, 0},           {1, 2, 32, 32, 0x800000AC},  {3, 4, 32, 32, 0x800000AB},
        {5, 8, 34, 34, 0x800000AD},  {9, 11, 33, 33, 0x8000001C}, {12, 12, 0, 33, 0x8000001C},
        {13, 13, 36, 36, 0x80000030}, {14, 14, 33, 33, 0x8000001C}, {15, 15, 0, 33, 0x8000001C},
        {16, 17, 33, 33, 0x8000001C}, {18, 19, 33, 33, 0},          {20, 20, 0, 33, 0x8000001C},
        {21, 22, 32, 32, 0x800000AC}, {23, 23, 32, 32, 0x800000AB}, {24, 26, 34, 34, 0x800000AD},
        {27, 27, 36, 36, 0x80000030}, {28, 255, 33, 33, 0x8000001C},
    };
    for (const Row& r : rows)
        for (unsigned m = r.first; m <= r.last; ++m) {
            SCOPED_TRACE(m);
            const auto mode = static_cast<std::uint8_t>(m);
            EXPECT_EQ(vvol_speech_id_applied(mode), r.applied);
            EXPECT_EQ(vvol_speech_id_written(mode), r.written);
            EXPECT_EQ(vvol_speech_icon(mode), r.icon);
        }
    // A stored level above 10 reads as 4.
    EXPECT_EQ(vvol_stored_level(10), 10);
    EXPECT_EQ(vvol_stored_level(11), 4);
    EXPECT_EQ(vvol_stored_level(255), 4);
}

void RunVol(void (*scenario)()) { dialog_test::Run(scenario); }

TEST(VolumeApplication, StartOpensTheLayerAndKeyPanelB) { RunVol(StartOpensTheLayerAndKeyPanelB); }
TEST(VolumeApplication, UpPressesRaiseAndStoreTheLevel) { RunVol(UpPressesRaiseAndStoreTheLevel); }
TEST(VolumeApplication, LimitsAndStoredLevels) { RunVol(LimitsAndStoredLevels); }
TEST(VolumeApplication, TheLevelPerAudioModeFamily) { RunVol(TheLevelPerAudioModeFamily); }
TEST(VolumeApplication, ListenersAndMute) { RunVol(ListenersAndMute); }
TEST(VolumeApplication, OneInstance) { RunVol(OneInstance); }
TEST(VolumeApplication, ACallClosesTheBarAtOnce) { RunVol(ACallClosesTheBarAtOnce); }
TEST(VolumeApplication, TheKeysSituations) { RunVol(TheKeysSituations); }
TEST(VolumeApplication, TheToneLevel) { RunVol(TheToneLevel); }
TEST(VolumeApplication, TheAccessoryNote) { RunVol(TheAccessoryNote); }

}  // namespace
