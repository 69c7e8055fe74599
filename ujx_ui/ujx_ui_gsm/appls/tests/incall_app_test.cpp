// The in-call application on a running UI task with the panel server, keys
// through the keyboard server, a call server of the test's own on resource
// 0x01 (it keeps every request and answers the status request with the
// calls the case sets), an accessory server of the test's on resource 0x1C
// and the audio server on 0x0B (its requests kept).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "audio_srv.h"
#include "StandinServer.h"
#include "dial_common_double.h"
#include "hands_free.h"
#include "SettingsChanged.h"
#include "call_msg.h"
#include "call_server_double.h"
#include "cm_commgr.h"
#include "dialog_harness.h"
#include "dtmf_deleg.h"
#include "editor_app.h"
#include "cm_timer.h"
#include "incall_app.h"
#include "incall_menu.h"
#include "mbr_browser.h"
#include "memsave_drive.h"
#include "nbrtype.h"
#include "kmf_msg.h"
#include "mbr_browser.h"
#include "mfetch_browser_hook.h"
#include "mfetch_deleg.h"
#include "panel.h"
#include "pb_protocol.h"
#include "pb_server.h"
#include "pb_test_phone.h"
#include "contacts_frame.h"
#include "wgt_core.h"
#include "wgt_editbox.h"
#include "note_panels.h"
#include "os.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "service_recorder.h"
#include "soft_ind_appl.h"
#include "text.h"
#include "ui_scenario.h"
#include "ui_services.h"
#include "zn.h"

namespace incall_app_test {

namespace {

// The audio server, with every request it takes kept for the test.
std::mutex g_audio_lock;
std::vector<std::vector<std::uint8_t>> g_audio_requests;
void AudioTap(std::uint16_t key, const std::uint8_t* p, std::uint32_t n) {
    if (key >> 8 != AUD_RESOURCE) return;
    std::lock_guard<std::mutex> lock(g_audio_lock);
    g_audio_requests.emplace_back(p, p + n);
}
std::vector<std::vector<std::uint8_t>> AudioRequests() {
    std::lock_guard<std::mutex> lock(g_audio_lock);
    return g_audio_requests;
}
void AudioReset() {
    std::lock_guard<std::mutex> lock(g_audio_lock);
    g_audio_requests.clear();
}
// A new server (a running one goes first): its layer ids start at 1.
void* AudioStart() {
    AudioSrv_tap_set(AudioTap);
    return AudioSrv_new();
}

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kAccessoryObject = 0x1F;
// Servers of the test's own for the menu server (resource 0x18) and the
// automatic volume (resource 0xF3).
constexpr std::uint16_t kMenuObject = 0x3F, kVolumeObject = 0x2E;
// The settings' stand-in of the tests on the phone with the phonebook server.
constexpr std::uint16_t kSettingsObject = 0x41;
constexpr std::uint16_t kSendKey = 0xE005, kOptionsKey = 0xE003, kDefaultOpKey = 0xE004;

std::mutex g_lock;
std::vector<Bytes> g_accessory;    // to the accessory server
ConnLayer g_acc{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

template <typename F>
auto InUiValue(F f) {
    decltype(f()) v{};
    InUi([&] { v = f(); });
    return v;
}

std::uint8_t* Message(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    return m;
}


OocWord AccessoryIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const Bytes request(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
    std::lock_guard<std::mutex> lock(g_lock);
    g_accessory.push_back(request);
    return 0;
}
const OocEvent kAccEvents[] = {{CL_MESSAGE_IN, AccessoryIn}, {0, nullptr}};
const OocClass kAccClass = {&kAccClass, &ConnLayer_Class, kAccEvents, 1, sizeof(ConnLayer), "TestAccessory"};

template <class T>
std::vector<T> Take(std::vector<T>& v) {
    std::lock_guard<std::mutex> lock(g_lock);
    return std::exchange(v, {});
}
std::vector<Bytes> TakeRequests() { return call_double::Take(); }
std::vector<Bytes> TakeAccessory() { return Take(g_accessory); }
// The call status records (212 bytes each) the status request is answered
// with.
void SetCalls(std::vector<Bytes> calls) { call_double::SetRecords(std::move(calls)); }

// A call status record: call id, number shown, status, kind, member flag,
// its text.
Bytes Call(std::uint8_t id, std::uint8_t number, std::uint8_t status, std::uint8_t kind = 5,
           std::uint8_t member = 0, const std::u16string& text = u"", const std::u16string& text2 = u"") {
    Bytes r(CALL_SB_STATUS_LEN, 0);
    r[0] = CALL_SB_STATUS;
    r[1] = CALL_SB_STATUS_LEN;
    r[2] = id;
    r[3] = number;
    r[4] = status;
    r[7] = kind;
    r[8] = member;
    r[10] = static_cast<std::uint8_t>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) std::memcpy(&r[12 + 2 * i], &text[i], 2);
    r[11] = static_cast<std::uint8_t>(text2.size());
    for (std::size_t i = 0; i < text2.size(); ++i) std::memcpy(&r[112 + 2 * i], &text2[i], 2);
    return r;
}

void Indicate(const Bytes& b) {
    InUi([&] { CM_ComMgr_SendInd(call_double::Object(), Message(b)); });
    Settle();
}

InCallAppView View() {
    InCallAppView v;
    InUi([&] { v = incall_app_view(); });
    return v;
}

// The calls the case sets, announced: the application asks the list and
// shows it.
void Calls(std::vector<Bytes> calls) {
    SetCalls(std::move(calls));
    Indicate({0, CALL_CONNECTED_IND, 1, 5, 0, 0});
    TakeRequests();
}

// The requests other than the status request and the DTMF tones of the
// typed keys.
std::vector<Bytes> CallRequests() {
    std::vector<Bytes> out;
    for (Bytes& r : TakeRequests())
        if (r.size() >= 2 && r[1] != CALL_STATUS_REQ && r[1] != CALL_DTMF_TONE_START_REQ &&
            r[1] != CALL_DTMF_TONE_STOP_REQ)
            out.push_back(std::move(r));
    return out;
}

// The notes that reached the notes service since the last look: the note
// and its text id, or 0 and the text.
struct Shown {
    const void* note;
    int id;
    std::u16string text;
    bool operator==(const Shown&) const = default;
};
void PrintTo(const Shown& s, std::ostream* os) {
    *os << (s.note == &NOTE_WARNING  ? "warning "
            : s.note == &NOTE_NOTICE ? "notice "
            : s.note == &NOTE_WAIT   ? "wait "
                                     : "note ") << s.id << " \"";
    for (char16_t c : s.text) *os << static_cast<char>(c < 0x80 ? c : '?');
    *os << "\"";
}
std::vector<Shown> Notes() {
    std::vector<Shown> out;
    InUi([&] {
        for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_NOTES)) {
            const auto* record = ooc_as<const AttrWord>(m.a2);
            const auto* text = record ? reinterpret_cast<const ucs2_char*>(record[2]) : nullptr;
            Shown shown{ooc_as<void>(m.a1), 0, u""};
            if (text && text_is_id(text)) {
                shown.id = static_cast<int>(text - TEXT_ID(0));
            } else {
                for (const ucs2_char* t = text; t && *t; ++t) shown.text += static_cast<char16_t>(*t);
            }
            out.push_back(shown);
        }
        service_recorder::reset();
    });
    return out;
}
std::vector<int> NoteIds() {
    std::vector<int> ids;
    for (const Shown& s : Notes()) ids.push_back(s.id);
    return ids;
}

void Type(const std::string& keys) {
    for (char c : keys) Key(static_cast<std::uint16_t>(c));
}

// The in-call options menu the application made, closed and gone.
void CloseMenu() {
    void* menu = nullptr;
    InUi([&menu] { menu = incall_menu_instance(); });
    if (!menu) return;
    InUi([menu] { ooc_send0(menu, InCallMenu_Close); });
    ASSERT_TRUE(SettleUntil([] {
        bool gone = false;
        InUi([&gone] { gone = incall_menu_instance() == nullptr && incall_app_view().menu == nullptr; });
        return gone;
    })) << "the in-call menu gone";
}

// The accessory and audio servers' objects belong to tasks the harness
// does not run: they are routed to the UI task.
std::uint8_t g_routes[0x140];

// With `editor` the idle editor is there for the typed digits (its panels
// not opened: the in-call screens stay in front).
void Start(bool editor = false) {
    InUi([editor] {
        if (editor) EditorApp_create(EDITOR_APP_OBJECT);
        for (std::uint16_t o = 0; o < 0x140; ++o) g_routes[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
        g_routes[kAccessoryObject] = g_routes[AUD_SERVER_OBJECT] = g_routes[kMenuObject] = g_routes[kVolumeObject] =
            static_cast<std::uint8_t>(os_running_task_get());
        zn_object_table_use(g_routes, 0x140);
        ASSERT_TRUE(call_double::Create());
        g_acc = ConnLayer{&kAccClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_acc, kAccessoryObject, 0x1C), 0);
        CM_ComMgr_SetReady(&g_acc);
        ASSERT_NE(AudioStart(), nullptr);
        service_recorder::reset();
        incall_app_create(INCALL_APP_OBJECT);
        ooc_send0(incall_app_object(), CL_START);
    });
    // The hands-free application it made asks the accessory mode last: no
    // accessory.
    ASSERT_TRUE(SettleUntil([] { return hands_free_get() && hands_free_get()->state == IHF_STATE_ACCESSORY_WAIT; }))
        << "the hands-free application's start";
    InUi([] { ConnLayer_SendResponse(hands_free_get(), &g_acc, Message({0, 0x11, 0, 0})); });
    ASSERT_TRUE(SettleUntil([] { return hands_free_get()->state == IHF_STATE_NO_CALL; }));
}

void EndCalls() {
    CloseMenu();
    SetCalls({});
    Indicate({0, CALL_RELEASE_RESP, 1, 0});
    TakeRequests();
    TakeAccessory();
}

// ---- '1', '0', '2', '3' and send ----

void DialStrings() {
    Start();
    const Bytes active = Call(1, 1, 5), waiting = Call(2, 2, 1), held = Call(2, 2, 6);
    const struct {
        const char* what;
        std::vector<Bytes> calls;
        std::string keys;
        std::vector<Bytes> requests;
    } cases[] = {
        {"1 with a waiting call: the active ends, the waiting answered", {active, waiting}, "1",
         {{0xFF, 0x08, 1, 0x85}, {0xFF, 0x06, 0, 0}}},
        {"0 with a waiting call: released as waiting", {active, waiting}, "0", {{0xFF, 0x08, 2, 0x98}}},
        {"2 with a waiting call: answered", {active, waiting}, "2", {{0xFF, 0x06, 0, 0}}},
        {"3 with a waiting call: no held call to join", {active, waiting}, "3", {}},
        {"1 with a held call: the active ends", {active, held}, "1", {{0xFF, 0x08, 1, 0x85}}},
        {"0 with a held call: the held ends", {active, held}, "0", {{0xFF, 0x08, 2, 0x85}}},
        {"2 with a held call: swapped", {active, held}, "2", {{0xFF, 0x26, 1, 0}}},
        {"3 with a held call: joined", {active, held}, "3", {{0xFF, 0x28, 127, 0}}},
        {"12 with a held call: the call shown as 2 is not active", {active, held}, "12", {}},
        {"11 with a held call: the call shown as 1 ends", {active, held}, "11", {{0xFF, 0x08, 1, 0x85}}},
    };
    for (const auto& c : cases) {
        Calls(c.calls);
        Notes();
        ASSERT_NE(View().view, INCALL_NO_VIEW) << c.what;
        Type(c.keys);
        EXPECT_EQ(View().typed, std::u16string(c.keys.begin(), c.keys.end())) << c.what;
        EXPECT_TRUE(CallRequests().empty()) << c.what << ": nothing before the send key";
        Key(kSendKey);
        EXPECT_EQ(CallRequests(), c.requests) << c.what;
        const InCallAppView v = View();
        EXPECT_EQ(v.typed, u"") << c.what << ": the typed digits cleared";
        if (c.requests.empty()) EXPECT_EQ(NoteIds(), std::vector<int>{2316}) << c.what << ": refused";
        EndCalls();
    }
}
TEST(InCallApp, DigitsAndSendWithAnActiveAndAWaitingOrHeldCall) { dialog_test::Run(DialStrings); }

// ---- The hidden release code ----

void HiddenCode() {
    Start();
    Calls({Call(1, 1, 5), Call(2, 2, 6)});
    Type("#7418*");
    EXPECT_TRUE(CallRequests().empty()) << "six characters: nothing yet";
    Key('2');
    EXPECT_EQ(CallRequests(), (std::vector<Bytes>{{0xFF, 0x08, 2, 0x85}})) << "released at the seventh character";
    EXPECT_EQ(View().typed, u"");
    EndCalls();

    // 0 with a held conference: the whole conference, flag 0x80 with 126.
    Calls({Call(1, 1, 5), Call(2, 2, 6, 5, 1), Call(3, 3, 6, 5, 1)});
    Type("#7418*0");
    EXPECT_EQ(CallRequests(), (std::vector<Bytes>{{0xFF, 0x08, 0x80 | 126, 0x85}}));
    EndCalls();

    // A number no call shows: refused, nothing sent.
    Calls({Call(1, 1, 5)});
    Notes();
    Type("#7418*5");
    EXPECT_TRUE(CallRequests().empty());
    EXPECT_EQ(NoteIds(), std::vector<int>{2316});
    EndCalls();
}
TEST(InCallApp, HiddenCodeReleasesTheCallShownAsNAtTheSeventhCharacter) { dialog_test::Run(HiddenCode); }

// ---- Conference full ----

void ConferenceFull() {
    Start();
    for (unsigned members : {4u, 5u}) {
        std::vector<Bytes> calls;
        for (unsigned i = 0; i < members; ++i)
            calls.push_back(Call(static_cast<std::uint8_t>(1 + i), static_cast<std::uint8_t>(1 + i), 5, 5, 1));
        calls.push_back(Call(7, 7, 6));
        Calls(calls);
        const InCallAppView v = View();
        EXPECT_EQ((v.calls->config_bits & INCALL_CFG_MPTY_FULL) != 0, members > 4) << members << " members";
        EXPECT_EQ(v.lines[0], u"Conference") << "one line for the conference";
        Notes();
        Type("3");
        Key(kSendKey);
        const std::vector<Bytes> requests = CallRequests();
        if (members > 4) {
            EXPECT_TRUE(requests.empty()) << "join refused with five members";
            EXPECT_EQ(NoteIds(), std::vector<int>{2316});
        } else {
            EXPECT_EQ(requests, (std::vector<Bytes>{{0xFF, 0x28, 127, 0}})) << "four members join the held call";
        }
        EndCalls();
    }
}
TEST(InCallApp, FiveConferenceMembersRefuseJoin) { dialog_test::Run(ConferenceFull); }

// ---- Accessory audio ----

void AccessoryAudio() {
    Start();
    TakeAccessory();
    // No accessory attached: a voice call leaves the routing alone; its end
    // switches the accessory audio off all the same.
    Calls({Call(1, 1, 5)});
    EXPECT_TRUE(TakeAccessory().empty());
    EndCalls();
    Calls({Call(1, 1, 5)});
    SetCalls({});
    Indicate({0, CALL_RELEASE_RESP, 1, 0});
    EXPECT_EQ(TakeAccessory(), (std::vector<Bytes>{{0, 0x16, 0}})) << "no call listed";
    // A data call only: off.
    Calls({Call(1, 1, 5, 1)});
    EXPECT_EQ(TakeAccessory(), (std::vector<Bytes>{{0, 0x16, 0}})) << "no voice call listed";
    EndCalls();
    // Attached (mode bit 7) during a voice call: on, then off at the end.
    Calls({Call(1, 1, 5)});
    InUi([] { CM_ComMgr_SendInd(&g_acc, Message({0, 0x11, 0x80})); });
    Settle();
    // The accessory's indication reaches subscribers under resource 0x1C.
    EXPECT_EQ(TakeAccessory(), (std::vector<Bytes>{{0, 0x16, 1}}));
    SetCalls({});
    Indicate({0, CALL_RELEASE_RESP, 1, 0});
    EXPECT_EQ(TakeAccessory(), (std::vector<Bytes>{{0, 0x16, 0}}));
}
TEST(InCallApp, AccessoryAudioOffWhenTheListHoldsNoVoiceCall) { dialog_test::Run(AccessoryAudio); }

// ---- Hands-free and audio ----

void HandsFreeAndMute() {
    Start();
    // The hands-free application started: its handle asked first.
    ASSERT_TRUE(SettleUntil([] { return hands_free_get() && hands_free_get()->state != IHF_STATE_AUDIO_WAIT; }));
    EXPECT_EQ(AudioRequests().front(), (Bytes{0, 0x00, 1, 0}));
    AudioReset();
    Calls({Call(1, 1, 5)});
    // Mute through the menu's operation 6: a handle first, then mute.
    InUi([] { ooc_send(incall_app_object(), InCallMenu_Selected, 6, 0, 0); });
    Settle();
    const auto audio = AudioRequests();
    ASSERT_EQ(audio.size(), 2u);
    EXPECT_EQ(audio[0], (Bytes{0, 0x00, 1}));
    // The hands-free application holds layer 1: the server gave this one 2.
    EXPECT_EQ(View().audio_handle, 2);
    EXPECT_EQ(audio[1], (Bytes{0, 0x14, 2, 5, 0, 0, 0, 1, 3, 8, 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(View().muted, 1);
    EXPECT_EQ(View().view, 14);
    std::uint16_t mic_on = 0xFFFF;
    InUi([&] { mic_on = aud_server_view().value[MIC_ON]; });
    EXPECT_EQ(mic_on, 0) << "the microphone off in the server";
    AudioReset();
    EndCalls();
    EXPECT_EQ(View().muted, 0) << "unmuted with the last call";
    ASSERT_FALSE(AudioRequests().empty());
    EXPECT_EQ(AudioRequests().back(), (Bytes{0, 0x19, 2, 5, 13, 0, 0, 0}));
    InUi([&] { mic_on = aud_server_view().value[MIC_ON]; });
    EXPECT_EQ(mic_on, 1) << "released: the microphone on again";
}
TEST(InCallApp, MuteAsksAHandleFirstAndTheLastCallUnmutes) { dialog_test::Run(HandsFreeAndMute); }

// The muted mark: the soft indication requests of its definition (first
// item 134) since the last look, "add" with its text id or "remove".
std::vector<std::string> MutedMark() {
    std::vector<std::string> out;
    InUi([&] {
        for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_SOFT_INDICATIONS)) {
            if (m.a1 != ooc_ptr(soft_ind_definition(134))) continue;
            const auto code = static_cast<std::uint16_t>(m.code[0] << 8 | m.code[1]);
            const auto* v = ooc_as<const AttrWord>(m.a2);
            const auto* t = v && v[0] == 3 ? reinterpret_cast<const ucs2_char*>(v[2]) : nullptr;
            out.push_back(code == SOFTIND_ADD && t && text_is_id(t) ? "add " + std::to_string(t - TEXT_ID(0))
                          : code == SOFTIND_REMOVE                  ? "remove"
                                                                    : "other");
        }
        service_recorder::reset();
    });
    return out;
}

// Muted, the view is 14 and its panel shows the muted mark (text 2277);
// unmuted, the mark is removed and not shown again.
void MutedMarkShown() {
    Start();
    Calls({Call(1, 1, 5)});
    MutedMark();
    InUi([] { ooc_send(incall_app_object(), InCallMenu_Selected, 6, 0, 0); });
    ASSERT_TRUE(SettleUntil([] { return View().view == 14 && View().panel_state + 1 > 1; }));
    EXPECT_EQ(MutedMark(), std::vector<std::string>{"add 2277"});
    // The typed digits take the screen (view 15): the mark stays.
    Type("5");
    ASSERT_TRUE(SettleUntil([] { return View().view == 15 && View().panel_state + 1 > 1; }));
    EXPECT_EQ(MutedMark(), std::vector<std::string>{});
    InUi([] { ooc_send(incall_app_object(), InCallMenu_Selected, 6, 0, 0); });
    ASSERT_TRUE(SettleUntil([] { return View().muted == 0 && View().panel_state + 1 > 1; }));
    EXPECT_EQ(MutedMark(), std::vector<std::string>{"remove"});
    EndCalls();
}
TEST(InCallApp, TheMutedMarkShowsInTheMutedViewUntilUnmuted) { dialog_test::Run(MutedMarkShown); }


// ---- The options key's guard and end all ----

void Hook(std::uint8_t bits) {
    InUi([bits] { CM_ComMgr_SendInd(&g_acc, Message({0, 0x26, bits})); });
    Settle();
}

// The options menu as it shows: its codes in list order and the row
// selected.
struct MenuShown {
    std::vector<std::uint8_t> codes;
    std::uint32_t selected = 0;
    std::uint8_t state = 0;
    std::uint8_t first_offered = 0;
};
MenuShown Menu() {
    MenuShown m;
    InUi([&m] {
        const InCallMenuApp* menu = incall_menu_instance();
        if (!menu) return;
        m.codes.assign(menu->codes, menu->codes + menu->count);
        m.selected = static_cast<std::uint32_t>(menu->options_record.selected);
        m.state = menu->state;
        m.first_offered = incall_menu_default_item();
    });
    return m;
}

void GuardThenEndAll() {
    Start();
    Calls({Call(1, 1, 5), Call(2, 2, 6)});
    Hook(0x00);
    Key(kOptionsKey);
    const MenuShown shown = Menu();
    ASSERT_EQ(shown.state, INCALL_MENU_SHOWN) << "the options list shows";
    ASSERT_GE(shown.codes.size(), 2u);
    EXPECT_EQ(shown.selected, 0u) << "no operation preselected";
    EXPECT_EQ(shown.codes.back(), shown.first_offered) << "not muted: the first item moved to the end";
    EXPECT_NE(shown.codes.front(), shown.first_offered);
    EXPECT_EQ(View().view, 17) << "the menu's view";
    // The hook goes off within the 5 s: only the guard ends.
    Hook(0x40);
    EXPECT_TRUE(CallRequests().empty()) << "no call released within the guard";
    // The menu's choice runs: 12 with an active and a held call swaps.
    InUi([] { ooc_send(incall_app_object(), InCallMenu_Selected, 12, 0, 0); });
    Settle();
    EXPECT_EQ(CallRequests(), (std::vector<Bytes>{{0xFF, 0x26, 1, 0}}));
    // The list closed: the menu reports done and is forgotten.
    CloseMenu();
    EXPECT_EQ(View().menu, nullptr);
    EXPECT_EQ(View().view, 2) << "active and held";
    // Without the guard the hook ends every call.
    Hook(0x00);
    Hook(0x40);
    EXPECT_EQ(CallRequests(), (std::vector<Bytes>{{0xFF, 0x08, 127, 0x85}}));
    EndCalls();
}
TEST(InCallApp, TheHookWithinTheOptionsKeysGuardOnlyEndsTheGuard) { dialog_test::Run(GuardThenEndAll); }

// ---- The right soft key ----

// The right soft key shows and runs the operation the options menu offers
// first in the situation (unmute while muted; ending an emergency call while
// the phone has not reported the SIM and security code ready).
void RightSoftKey() {
    Start();
    const struct {
        const char* what;
        std::vector<Bytes> calls;
        bool muted;
        std::uint8_t operation;
        std::uint16_t text;
        std::vector<Bytes> requests;  // to the call server when pressed
    } cases[] = {
        {"one active call: the loudspeaker", {Call(1, 1, 5)}, false, 1, 718, {}},
        {"active and held: swap", {Call(1, 1, 5), Call(2, 2, 6)}, false, 12, 2784, {{0xFF, 0x26, 1, 0}}},
        {"muted: unmute", {Call(1, 1, 5)}, true, 7, 2793, {}},
        {"an emergency call before the phone is ready: end it", {Call(1, 1, 5, 11)}, false, 11, 2741,
         {{0xFF, 0x08, 1, 0x85}}},
    };
    for (const auto& c : cases) {
        Calls(c.calls);
        if (c.muted) {
            InUi([] { ooc_send(incall_app_object(), InCallMenu_Selected, 6, 0, 0); });
            ASSERT_TRUE(SettleUntil([] { return View().muted == 1 && View().softkey_text == 2793; })) << c.what;
        }
        const InCallAppView v = View();
        EXPECT_EQ(v.default_operation, c.operation) << c.what;
        EXPECT_EQ(v.softkey_text, c.text) << c.what;
        AudioReset();
        Key(kDefaultOpKey);
        EXPECT_EQ(CallRequests(), c.requests) << c.what;
        if (c.operation == 1) {
            // The hands-free application sets the loudspeaker layer.
            EXPECT_TRUE(SettleUntil([] { return !AudioRequests().empty(); })) << c.what;
            const auto audio = AudioRequests();
            ASSERT_FALSE(audio.empty()) << c.what;
            EXPECT_EQ(audio[0], (Bytes{0, 0x14, 1, 6, 0, 0, 0, 1, 3, 8, 1, 0, 0, 13, 0, 0})) << c.what;
        }
        if (c.operation == 7) EXPECT_TRUE(SettleUntil([] { return View().muted == 0; })) << c.what;
        EndCalls();
    }
}
TEST(InCallApp, TheRightSoftKeyRunsTheOperationTheMenuOffersFirst) { dialog_test::Run(RightSoftKey); }

// ---- Result notes ----

void Respond(std::uint8_t id, std::uint8_t result) {
    Indicate({0, id, 1, result});
    TakeRequests();
}

void ResultNotes() {
    Start();
    const std::vector<Bytes> two = {Call(1, 1, 5, 5, 0, u"", u"0123"), Call(2, 2, 6, 5, 0, u"", u"0456")};
    const struct {
        const char* what;
        std::string keys;
        std::vector<std::pair<std::uint8_t, std::uint8_t>> answers;  // message id, byte 3
        std::vector<Shown> notes;
    } cases[] = {
        {"swapped", "2", {{0x27, 1}}, {{&NOTE_WAIT, 0, u"Calls swapped"}}},
        {"swap refused", "2", {{0x27, 0}}, {{&NOTE_WARNING, 2443, u""}}},
        {"another operation's answer drops the note", "2", {{0x23, 1}, {0x27, 1}}, {}},
        {"joined", "3", {{0x29, 1}}, {{&NOTE_WAIT, 0, u"Conference call"}}},
        {"the active call ends: the held one is back", "1", {{0x25, 1}}, {{&NOTE_WAIT, 0, u"0456 active"}}},
        {"the held call ends", "0", {{0x09, 0}}, {{&NOTE_WAIT, 0, u"0456 ended"}}},
    };
    for (const auto& c : cases) {
        Calls(two);
        Notes();
        Type(c.keys);
        Key(kSendKey);
        EXPECT_EQ(CallRequests().size(), 1u) << c.what;
        for (const auto& [id, result] : c.answers) Respond(id, result);
        EXPECT_EQ(Notes(), c.notes) << c.what;
        EndCalls();
    }
}
TEST(InCallApp, ResultNotesShowForTheirOwnAnswerOnly) { dialog_test::Run(ResultNotes); }

// ---- Call lines and views ----

void LinesAndViews() {
    Start();
    Calls({Call(1, 1, 5, 5, 0, u"Anna", u"0123"), Call(2, 2, 6, 5, 0, u"", u"0456"), Call(3, 3, 1)});
    InCallAppView v = View();
    EXPECT_EQ(v.view, 5);
    EXPECT_EQ(v.lines[0], u"Anna") << "the name first";
    EXPECT_EQ(v.lines[1], u"0456") << "else the number";
    EXPECT_EQ(v.lines[2], u"Call 3") << "else the call's number shown";
    EXPECT_EQ(v.line_graphic[0], 0x80000046u);
    EXPECT_EQ(v.line_graphic[1], 0x80000049u);
    EXPECT_EQ(v.line_graphic[2], 0x80000047u);
    EndCalls();
    // A held data call alone has no graphic in modes 1 and 2; beside
    // another call it has the held one.
    Calls({Call(1, 1, 6, 1)});
    EXPECT_EQ(View().line_graphic[0], 0u);
    EndCalls();
    Calls({Call(1, 1, 6, 1), Call(2, 2, 5)});
    EXPECT_EQ(View().line_graphic[0], 0x80000049u);
    EndCalls();
    Calls({Call(1, 1, 6, 5)});
    EXPECT_EQ(View().line_graphic[0], 0x80000049u) << "mode 0 alone";
    EndCalls();
    // Digits typed while the only call is still being set up (status 2):
    // the view stays the outgoing one once the list comes again.
    Calls({Call(1, 1, 2)});
    Type("5");
    Indicate({0, CALL_ALERTING_IND, 1, 0});
    EXPECT_EQ(View().view, 6);
    Calls({Call(1, 1, 5)});
    EXPECT_EQ(View().view, 15) << "connected: the typed digits' view";
    EndCalls();
}
TEST(InCallApp, CallLinesAndViews) { dialog_test::Run(LinesAndViews); }

// ---- DTMF ----

// The DTMF delegate's request as the in-call application gave it: its
// string and the eight option bytes in their order.
struct DtmfGiven {
    std::string string;
    std::vector<std::uint8_t> options;
    bool operator==(const DtmfGiven&) const = default;
};
DtmfGiven Given(const DTMFDeleg* d) {
    DtmfGiven g;
    const DtmfRequest& r = d->request;
    for (const char* c = d->string; c && *c; ++c) g.string += *c;
    for (const ucs2_char* c = d->display_text1; !d->string && c && *c; ++c) g.string += static_cast<char>(*c);
    g.options = {r.no_call_notify, r.show_notes, r.own_pauses, r.confirm_waits, r.edit_at_end, r.edit_first, r.edited,
                 r.pause_seconds};
    return g;
}

// The call server's answer to the delegate's segment.
void DtmfAnswer(std::uint8_t status) {
    InUi([status] {
        if (!DTMFDeleg_current()) return;
        ConnLayer_SendResponse(DTMFDeleg_current(), call_double::Object(), Message({0, CALL_DTMF_SEND_RESP, status}));
    });
    Settle();
}

// The delegate's end timer stepped (a deferred report, or the 300 ticks of
// a stop) and a segment still out answered as stopped, until it is gone.
void DtmfEnded() {
    for (int i = 0; i < 4 && InUiValue([] { return DTMFDeleg_current() != nullptr; }); ++i) {
        InUi([] {
            DTMFDeleg* d = DTMFDeleg_current();
            if (d && d->end_timer_running) {
                CM_Timer_Stop(d->end_timer);
                ooc_send(d, CM_TIMER_EXPIRY, d->end_timer, 0, 0);
            }
        });
        Settle();
        if (InUiValue([] { return DTMFDeleg_current() && DTMFDeleg_current()->sending != DTMF_SENDING_IDLE; }))
            DtmfAnswer(CALL_DTMF_STATUS_STOPPED);
    }
    EXPECT_TRUE(SettleUntil([] { return DTMFDeleg_current() == nullptr; }));
    TakeRequests();
}

void Dtmf() {
    Start();
    Calls({Call(1, 1, 5)});
    Key('5');
    std::vector<Bytes> tones;
    for (Bytes& r : TakeRequests())
        if (r.size() >= 2 && r[1] != CALL_STATUS_REQ) tones.push_back(r);
    EXPECT_EQ(tones, (std::vector<Bytes>{{0xFF, 0x5B, '5'}, {0xFF, 0x5C}})) << "the key's tone while it is held";
    Type("9#");
    // The menu's "send DTMF" (22): the delegate's editor gets the typed
    // digits; what the user confirms there is sent.
    Key(kOptionsKey);
    InUi([] { ooc_send(incall_app_object(), InCallMenu_Selected, 22, 0, 0); });
    Settle();
    ASSERT_TRUE(SettleUntil([] { return DTMFDeleg_current() && DTMFDeleg_current()->panel_shown != nullptr; }));
    EXPECT_EQ(InUiValue([] { return Given(DTMFDeleg_current()); }),
              (DtmfGiven{"59#", {1, 1, 1, 1, 1, 1, 1, 3}}));
    EXPECT_EQ(InUiValue([] { return DTMFDeleg_current()->state; }), DTMF_DELEG_EDITOR);
    TakeRequests();
    InUi([] {
        static const ucs2_char kEntered[] = {'5', '9', '#', 0};
        ooc_send(DTMFDeleg_current(), PANELAPP_NOTIFIED, 0xFF, ooc_ptr(kEntered), 0);
    });
    Settle();
    std::vector<Bytes> sent;
    for (Bytes& r : TakeRequests())
        if (r.size() >= 2 && r[1] == CALL_DTMF_SEND_REQ) sent.push_back(r);
    EXPECT_EQ(sent, (std::vector<Bytes>{{0, CALL_DTMF_SEND_REQ, 3, '5', '9', '#', 0, 3}}));
    DtmfAnswer(CALL_DTMF_STATUS_SENT);
    DtmfEnded();
    EXPECT_EQ(View().typed, u"") << "sent: the typed digits cleared";
    EndCalls();
}
TEST(InCallApp, DigitKeysPlayTheirToneAndTheDelegateSendsTheTypedDigits) { dialog_test::Run(Dtmf); }

// ---- End tones ----

void EndTones() {
    Start();
    const struct {
        std::uint8_t cause, extra;
        std::uint16_t tone;
    } cases[] = {
        {17, 0, 48}, {34, 0, 49}, {96, 0, 49}, {1, 0, 51}, {127, 0, 51}, {0, 0, 50},
        {128, 0, 50}, {2, 0, 50}, {16, 0, 50}, {17, 1, 0},
    };
    for (const auto& c : cases) {
        Calls({Call(1, 1, 5)});
        // The cause comes while the call is still active; the list asked
        // after it shows the call changing towards a set-up, which keeps the
        // tone.
        Bytes changing = Call(1, 1, 7);
        changing[5] = 2;
        SetCalls({changing});
        Indicate({0, CALL_RELEASING_IND, 1, c.cause, c.extra, 0});
        EXPECT_EQ(View().end_tone, c.tone) << "cause " << int(c.cause) << ", byte 4 " << int(c.extra);
        // The call settled: the tone dropped.
        Calls({Call(1, 1, 5)});
        EXPECT_EQ(View().end_tone, 0) << "cause " << int(c.cause);
        EndCalls();
    }
}
TEST(InCallApp, TheReleaseCauseChoosesTheEndTone) { dialog_test::Run(EndTones); }

// ---- The state the in-call menu reads ----

void MenuStatus() {
    Start();
    Calls({Call(1, 1, 5), Call(2, 2, 6)});
    Type("5");
    // The selected line comes from the settings store's change indication.
    InUi([] { ASSERT_TRUE(settings_store_standin_item_change(GARBAGE_RECORD_LINE, {1})); });
    Settle();
    InCallStateRecord r;
    std::memset(&r, 0xEE, sizeof r);
    InUi([&r] { ooc_send(incall_app_object(), InCall_GetMenuStatus, ooc_ptr(&r), 0, 0); });
    const std::uint8_t expected[sizeof r] = {0, 1, 0xFF, 0xFF, 0xFF, 1, 1, 1, 1, 1, 1, 1, 1, 0,
                                             0x06, 0x00, 1, 2, 0, 0, 0, 0, 1, 0};
    EXPECT_EQ(Bytes(reinterpret_cast<const std::uint8_t*>(&r), reinterpret_cast<const std::uint8_t*>(&r) + sizeof r),
              Bytes(expected, expected + sizeof expected));
    EndCalls();
}
TEST(InCallApp, TheMenuReadsTheCallSituationFromTheStateRecord) { dialog_test::Run(MenuStatus); }

// ---- The conference members' list ----

void Members() {
    Start();
    Calls({Call(1, 1, 5, 5, 1, u"", u"0111"), Call(2, 2, 5, 5, 1, u"", u"0222"), Call(3, 3, 5, 5, 1, u"", u"0333")});
    // The menu's "private call" (15) without a chosen call lists the
    // members.
    InUi([] { ooc_send(incall_app_object(), InCallMenu_Selected, 15, 0, 0); });
    Settle();
    InCallAppView v = View();
    ASSERT_NE(v.member_list, nullptr);
    EXPECT_EQ(v.delegate_view, 19);
    EXPECT_EQ(v.view, 19);
    // The second member chosen with the send key: a private call with it.
    Key(0xE008);
    Key(kSendKey);
    EXPECT_EQ(CallRequests(), (std::vector<Bytes>{{0xFF, 0x2A, 2, 0}}));
    ASSERT_TRUE(SettleUntil([] { return View().member_list == nullptr; })) << "the list gone";
    EXPECT_EQ(View().delegate_view, INCALL_NO_VIEW);
    EXPECT_EQ(View().view, 0);
    EndCalls();
}
TEST(InCallApp, APrivateCallIsChosenFromTheConferenceMembersList) { dialog_test::Run(Members); }

// ---- A new call during a call ----

void NewCall() {
    Start();
    dial_double::Reset();
    dial_double::AnswerWith(0);  // the dialler silent until the case answers
    bool registered = false;
    InUi([&] { registered = dial_double::Create(); });
    ASSERT_TRUE(registered) << "a dialler on 0xB7";
    Calls({Call(1, 1, 5)});
    Type("0456");
    Key(kSendKey);
    const auto dials = dial_double::Requests();
    ASSERT_EQ(dials.size(), 1u) << "a number goes to the dialler";
    EXPECT_EQ(dials[0].event, DIAL_COMMON_DIAL);
    EXPECT_EQ(dials[0].number, u"0456");
    EXPECT_EQ(dials[0].call_kind, 5);
    EXPECT_EQ(dials[0].requester, incall_app_object());
    EXPECT_TRUE(CallRequests().empty()) << "nothing of its own to the call server";
    EXPECT_EQ(View().number_entry_view, 23);
    // The dialler's answer ends the number entry.
    InUi([] { ooc_send(incall_app_object(), DialCommonDone, DIAL_DONE_FAILED, 0, 0); });
    Settle();
    EXPECT_EQ(View().number_entry_view, INCALL_NO_VIEW);
    EndCalls();
    InUi([] { dial_double::Delete(); });
    dial_double::Reset();
}
TEST(InCallApp, ANumberTypedDuringACallGoesToTheDialler) { dialog_test::Run(NewCall); }

// ---- The phone menu, the phonebook save and the automatic volume ----

// What reached the servers of the test's own: the resource, the sending
// object and the payload.
struct ToServer {
    std::uint8_t resource;
    std::uint16_t sender;
    Bytes payload;
    bool operator==(const ToServer&) const = default;
};
void PrintTo(const ToServer& t, std::ostream* os) {
    *os << "{resource " << int(t.resource) << ", from " << t.sender << ",";
    for (auto b : t.payload) *os << " " << int(b);
    *os << "}";
}
std::vector<ToServer> g_to_servers;
StandinServer g_menu_server, g_volume_server;

std::uint16_t KeepToServer(StandinServer* self, void*, std::uint8_t* p, std::uint16_t) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_to_servers.push_back({self->cl.resource, zn_sobj(p - KMF_HEADER_SIZE), Bytes(p, p + kmf_payload_available(p))});
    return 0;
}
void ServersOfOurOwn() {
    Take(g_to_servers);
    InUi([] {
        standin_server_create(&g_menu_server, kMenuObject, 0x18, KeepToServer);
        standin_server_create(&g_volume_server, kVolumeObject, 0xF3, KeepToServer);
        for (StandinServer* x : {&g_menu_server, &g_volume_server}) {
            ASSERT_NE(CM_ComMgr_Record(x), nullptr) << int(x->cl.resource);
            CM_ComMgr_SetReady(x);
        }
    });
}
void Select(std::uint8_t operation) {
    InUi([operation] { ooc_send(incall_app_object(), InCallMenu_Selected, operation, 0, 0); });
    Settle();
}

// Operation 20 asks the menu server for the phone menu as the link object
// 0x86; 30 and 31 switch the automatic volume (resource 0xF3) and keep the
// choice in the setting the options menu reads, each with its note.
void MenuAndAutoVolume() {
    PmmTestFolder folder;
    InUi([] {
        pmm_init();
        ASSERT_TRUE(pmm_started());
    });
    Start();
    ServersOfOurOwn();
    const struct {
        std::uint8_t operation;
        std::vector<ToServer> sent;
        int stored;  // the setting afterwards; -1 not written
        std::vector<Shown> notes;
    } cases[] = {
        {20, {{0x18, 0x86, {0, 0x00, 0, 0, 0, 0}}}, -1, {}},
        {30, {{0xF3, INCALL_APP_OBJECT, {0, 0x14, 0x11, 0x11}}}, 1, {{&NOTE_WAIT, 213, u""}}},
        {31, {{0xF3, INCALL_APP_OBJECT, {0, 0x14, 0, 0}}}, 0, {{&NOTE_WAIT, 212, u""}}},
    };
    for (const auto& c : cases) {
        InUi([] { pmm_record_delete(INCALL_MENU_SETTING_GROUP, INCALL_MENU_SETTING_RECORD); });
        Calls({Call(1, 1, 5)});
        Notes();
        Select(c.operation);
        EXPECT_EQ(Take(g_to_servers), c.sent) << "operation " << int(c.operation);
        int stored = -1;
        InUi([&stored] {
            std::uint8_t v = 0xEE;
            if (pmm_record_read(INCALL_MENU_SETTING_GROUP, INCALL_MENU_SETTING_RECORD, 0, 1, &v) == PMM_OK) stored = v;
        });
        EXPECT_EQ(stored, c.stored) << "operation " << int(c.operation);
        EXPECT_EQ(Notes(), c.notes) << "operation " << int(c.operation);
        EXPECT_TRUE(CallRequests().empty()) << "operation " << int(c.operation);
        EndCalls();
    }
    InUi([] {
        for (StandinServer* x : {&g_menu_server, &g_volume_server}) CM_ComMgr_Unregister(x);
        pmm_stop();
    });
}
TEST(InCallApp, ThePhoneMenuAndTheAutomaticVolumeFromTheOptions) { dialog_test::Run(MenuAndAutoVolume); }

// Operation 27 saves the typed digits as a new phonebook entry through the
// phonebook's save application, which asks the name: saved, the digits are
// cleared; left with Back, the options menu comes back at "save" with the
// digits kept. Runs on the phone with the phonebook server.
void SaveTypedNumber() {
    InUi([] {
        ASSERT_NE(settings_changed_standin_create(kSettingsObject), nullptr);
        settings_store_standin_reset();
    });
    pb_test_phone::Up();
    if (::testing::Test::HasFatalFailure()) return;
    Start();
    Calls({Call(1, 1, 5)});
    Type("0456");
    Select(27);
    const memsave_drive::Served s = memsave_drive::Serving();
    ASSERT_TRUE(s.running) << "the save application serves the request";
    EXPECT_EQ(s.requester, incall_app_object());
    EXPECT_EQ(s.mode, MSAVE_MODE_NAME) << "the number given, the name asked";
    EXPECT_EQ((std::vector<int>{s.header, s.memory, s.location, s.field_index, s.notes}),
              (std::vector<int>{255, 0xFE, 0xFFFF, 128, 1}));
    EXPECT_EQ(s.fields, (std::vector<std::pair<std::uint8_t, std::u16string>>{{PB_FT_NUMBER, u"0456"}}));
    EXPECT_EQ(s.number_types, std::vector<std::uint8_t>{10});
    ASSERT_TRUE(memsave_drive::Type(u"Ann")) << "the name asked";
    ASSERT_TRUE(memsave_drive::EndNote()) << "the saved note";
    ASSERT_TRUE(memsave_drive::WaitIdle());
    ASSERT_TRUE(SettleUntil([] { return View().typed.empty(); }, 40)) << "saved: the digits cleared";
    EXPECT_EQ(View().menu, nullptr);

    // Left with Back in the name query: the menu again, at "save".
    Type("0789");
    Select(27);
    EXPECT_EQ(View().menu, nullptr) << "nothing before the answer";
    ASSERT_TRUE(memsave_drive::Leave(1));
    ASSERT_TRUE(memsave_drive::WaitIdle());
    ASSERT_TRUE(SettleUntil([] { return Menu().state == INCALL_MENU_SHOWN; }, 40)) << "the options menu back";
    const MenuShown m = Menu();
    ASSERT_LT(m.selected, m.codes.size());
    EXPECT_EQ(m.codes[m.selected], 27) << "at the save item";
    EXPECT_EQ(View().typed, u"0789") << "the digits kept";

    // The save application busy with another owner's dialog answers at
    // once: nothing saved, the menu again.
    void* other = memsave_drive::OtherOwnersDialog(dialog_test::Caller());
    ASSERT_NE(other, nullptr);
    EndCalls();
    Calls({Call(1, 1, 5)});
    Type("0123");
    Select(27);
    ASSERT_TRUE(SettleUntil([] { return Menu().state == INCALL_MENU_SHOWN; }, 40)) << "answered at once";
    EXPECT_EQ(View().typed, u"0123");
    EXPECT_TRUE(memsave_drive::EndOtherOwnersDialog(other));
    EndCalls();
}
void SaveTypedNumberOnPhone() {
    PhoneExtras x;
    pb_test_phone::AddTo(x);
    x.routes.push_back({kSettingsObject, ui_scenario::kUi});
    UsePhoneExtras(x);
    dialog_test::Run(SaveTypedNumber, pb_test_phone::PndTask, 120000);
}
TEST(InCallApp, TheTypedNumberIsSavedToThePhonebookFromTheOptions) { SaveTypedNumberOnPhone(); }

// Operation 28 starts the number type dialog with the typed digits to add
// to a contact the user picks (operation 10 from the browser, number type
// 10, memory in use, no location); left with the exit action the digits
// are cleared. While a dialog runs already nothing starts and the digits
// stay.
nbrtypeApplication* NumberTypeDialog() {
    return static_cast<nbrtypeApplication*>(dialog_test::DialogOfClass(&nbrtypeApplication_Class));
}
void NumberTypeOfTypedNumber() {
    Start();
    Calls({Call(1, 1, 5)});
    Type("0456");
    Select(28);
    InUi([] {
        nbrtypeApplication* d = NumberTypeDialog();
        ASSERT_NE(d, nullptr);
        const NbrtypeStart& q = d->start;
        EXPECT_EQ((std::vector<int>{q.field_type, q.read_variant, q.memory, q.location, q.field_index, q.number_type,
                                    q.operation}),
                  (std::vector<int>{11, 255, 254, -1, 128, 10, 10}));
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(q.text)), u"0456");
        EXPECT_EQ(q.name[0], 0);
    });
    // Its browser waits for the phonebook (none here); the browser left as
    // the owner ends it is the dialog's exit.
    ASSERT_TRUE(SettleUntil([] {
        bool browsing = false;
        InUi([&] {
            nbrtypeApplication* d = NumberTypeDialog();
            browsing = d && d->g.state == NBRTYPE_BROWSING && d->browser;
        });
        return browsing;
    }));
    InUi([] { ooc_send0(NumberTypeDialog()->browser, MBR_CANCEL); });
    ASSERT_TRUE(SettleUntil([] {
        bool gone = false;
        InUi([&] { gone = !nbrtype_exists() && !mbr_exists(); });
        return gone;
    }));
    EXPECT_EQ(View().typed, u"") << "the digits cleared";
    EXPECT_EQ(View().menu, nullptr);

    // A dialog of another owner runs: nothing starts, the digits stay.
    void* other = nullptr;
    InUi([&other] { other = nbrtypeApplication_create(0, dialog_test::Caller()); });
    ASSERT_NE(other, nullptr);
    Type("0789");
    Select(28);
    InUi([other] { EXPECT_EQ(NumberTypeDialog(), other); });
    EXPECT_EQ(View().typed, u"0789");
    InUi([other] { ooc_send0(other, CFRAME_TERMINATE); });
    ASSERT_TRUE(SettleUntil([] {
        bool gone = false;
        InUi([&] { gone = !nbrtype_exists(); });
        return gone;
    }));
    EndCalls();
}
TEST(InCallApp, TheTypedNumberGetsItsNumberTypeInAContactFromTheOptions) { dialog_test::Run(NumberTypeOfTypedNumber); }

// ---- The connect indication: the connected note and the tones dialled ----

// A connect indication as the call server packs it: the connected number
// and, unless `info` is false, the call information sub-block with the
// flag (from the network) and the extension dialled after the number.
Bytes Connected(std::uint8_t call_id, const std::u16string& number, bool info, std::uint8_t from_network,
                const std::u16string& extension) {
    std::vector<ucs2_char> n(number.begin(), number.end()), e(extension.begin(), extension.end());
    n.push_back(0);
    e.push_back(0);
    CallMsgConnected m{};
    m.id = CALL_CONNECTED_IND;
    m.call_id = call_id;
    m.call_mode = 5;
    m.number_length = static_cast<std::uint8_t>(number.size());
    m.number = n.data();
    m.sb_count = info ? 1 : 0;
    CallSbCallInfo sb{};
    sb.id = CALL_SB_CALL_INFO;
    sb.length = static_cast<std::uint8_t>(call_sb_call_info_len(static_cast<std::uint32_t>(extension.size()), 0));
    sb.from_network = from_network;
    sb.extension_length = static_cast<std::uint8_t>(extension.size());
    sb.extension = extension.empty() ? nullptr : e.data();
    Bytes out;
    InUi([&] {
        std::uint8_t* msg = info ? call_msg_pack_one(0, &m, &sb) : call_msg_pack1(0, &m);
        ASSERT_NE(msg, nullptr);
        out.assign(msg, msg + kmf_payload_available(msg));
        CM_KMFMes_Free(msg);
    });
    return out;
}

// The two-text notes: the heading's text id and the body's text.
struct Headed {
    int heading;
    std::u16string body;
    bool operator==(const Headed&) const = default;
};
void PrintTo(const Headed& h, std::ostream* os) {
    *os << "{" << h.heading << " \"";
    for (char16_t c : h.body) *os << static_cast<char>(c < 0x80 ? c : '?');
    *os << "\"}";
}
std::vector<Headed> HeadedNotes() {
    std::vector<Headed> out;
    InUi([&] {
        for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_NOTES)) {
            if (ooc_as<void>(m.a1) != &NOTE_NOTICE_HEADED) continue;
            const auto* heading = ooc_as<const AttrWord>(m.a2);
            const auto* body = ooc_as<const AttrWord>(m.a3);
            Headed h{-1, u""};
            if (heading && text_is_id(reinterpret_cast<const ucs2_char*>(heading[2])))
                h.heading = static_cast<int>(reinterpret_cast<const ucs2_char*>(heading[2]) - TEXT_ID(0));
            for (const ucs2_char* t = body ? reinterpret_cast<const ucs2_char*>(body[2]) : nullptr; t && *t; ++t)
                h.body += static_cast<char16_t>(*t);
            out.push_back(h);
        }
        service_recorder::reset();
    });
    return out;
}

void ConnectIndication() {
    Start();
    const Bytes connecting = Call(1, 1, 3, 5, 0, u"", u"0123");
    const Bytes connected = Call(1, 1, 5, 5, 0, u"", u"0123");
    Bytes cut = Connected(1, u"0123", true, 0, u"p456");
    cut.resize(cut.size() - 3);  // the extension runs past the message
    Bytes long_extension = Connected(1, u"0123", true, 0, u"");
    long_extension[long_extension.size() - 3] = 2;  // a count past the sub-block
    const struct {
        const char* what;
        Bytes indication;
        std::vector<Headed> notes;
        std::vector<std::string> tones;
    } cases[] = {
        {"the phone's call with its number and tones after it", Connected(1, u"0123", true, 0, u"p456"),
         {{1784, u"0123"}}, {"p456"}},
        {"the phone's call, no tones", Connected(1, u"0123", true, 0, u""), {{1784, u"0123"}}, {}},
        {"no call information", Connected(1, u"0123", false, 0, u""), {{1784, u"0123"}}, {}},
        {"a call from the network", Connected(1, u"0123", true, 1, u"56"), {}, {}},
        {"no number: tones only", Connected(1, u"", true, 0, u"12"), {}, {"12"}},
        {"cut short", cut, {}, {}},
        {"an extension past its sub-block", long_extension, {}, {}},
        {"no flag byte", {0, CALL_CONNECTED_IND, 1, 5, 0}, {}, {}},
    };
    for (const auto& c : cases) {
        Calls({connecting});
        HeadedNotes();
        SetCalls({connected});
        Indicate(c.indication);
        EXPECT_EQ(HeadedNotes(), c.notes) << c.what;
        std::vector<std::string> tones;
        InUi([&] {
            if (const DTMFDeleg* d = DTMFDeleg_current()) {
                const DtmfGiven g = Given(d);
                tones.push_back(g.string);
                EXPECT_EQ(g.options, (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 0, 0, 3})) << c.what;
            }
        });
        EXPECT_EQ(tones, c.tones) << c.what;
        EXPECT_EQ(View().calls->call_count, 1) << c.what << ": the list asked again";
        EndCalls();
        DtmfEnded();  // stopped by the end of the calls
    }
    // A call with its name: the name under the heading; the note only
    // once the call is connected (status 5).
    Calls({Call(1, 1, 3, 5, 0, u"Anna", u"0123")});
    HeadedNotes();
    Indicate(Connected(1, u"0123", false, 0, u""));
    EXPECT_EQ(HeadedNotes(), std::vector<Headed>{}) << "still being set up";
    SetCalls({Call(1, 1, 5, 5, 0, u"Anna", u"0123")});
    Indicate({0, CALL_CONNECTED_IND, 1, 5, 0});
    EXPECT_EQ(HeadedNotes(), (std::vector<Headed>{{1784, u"Anna"}}));
    EndCalls();
}
TEST(InCallApp, TheConnectIndicationShowsTheConnectedNoteAndSendsTheTonesDialled) {
    dialog_test::Run(ConnectIndication);
}

// ---- The new number entry ----

constexpr std::uint16_t kClearKey = 0xE006, kLeftSoftKey = 0xE003, kRightSoftKey = 0xE004;
// The number entry panel's children: the title, the number, the soft keys.
enum : std::uint16_t { kEntryTitle = 1, kEntryNumber = 2, kEntryLeft = 3, kEntryRight = 4 };

// The text of a child of the application's open panel: a text id as
// "#id", else the text.
std::u16string Shows(std::uint16_t child) {
    std::u16string out;
    InUi([&] {
        void* w = ChildOf(incall_app_object(), child);
        if (!w) {
            out = u"(none)";
            return;
        }
        // The number's editor holds its own text.
        const auto* t = child == kEntryNumber ? static_cast<const EditBoxWidget*>(w)->text
                                              : reinterpret_cast<const ucs2_char*>(widget_attribute(w, ATTR_TEXT));
        if (t && text_is_id(t)) {
            for (char c : "#" + std::to_string(t - TEXT_ID(0))) out += static_cast<char16_t>(c);
            return;
        }
        for (; t && *t; ++t) out += static_cast<char16_t>(*t);
    });
    return out;
}
bool EntryShown(std::uint8_t view) {
    return SettleUntil([view] {
        const InCallAppView v = View();
        return v.view == view && v.panel_state != 0 && v.panel_state != 0xFFFFFFFFu;
    });
}

// "New call" from the options: the empty entry (20) takes digits (22) and
// gives them up to the clear key; the clear key on the empty entry leaves
// it, and the options menu opens again at "new call". The send key dials
// the number, or warns without one.
void NumberEntry() {
    Start(true);
    dial_double::Reset();
    dial_double::AnswerWith(0);
    bool registered = false;
    InUi([&] { registered = dial_double::Create(); });
    ASSERT_TRUE(registered) << "a dialler on 0xB7";
    Calls({Call(1, 1, 5)});
    Select(10);
    ASSERT_TRUE(EntryShown(20)) << "the empty entry";
    EXPECT_EQ(View().number_entry_view, 20);
    EXPECT_EQ(Shows(kEntryTitle), u"#2762");
    EXPECT_EQ(Shows(kEntryLeft), u"#2748");
    EXPECT_EQ(Shows(kEntryRight), u"#2381");
    EXPECT_EQ(Shows(kEntryNumber), u"");
    Notes();
    Key(kSendKey);
    EXPECT_EQ(NoteIds(), std::vector<int>{2310}) << "no number to dial";
    EXPECT_TRUE(dial_double::Requests().empty());

    Type("05");
    ASSERT_TRUE(EntryShown(22)) << "a number: its entry";
    EXPECT_EQ(Shows(kEntryNumber), u"05");
    EXPECT_EQ(View().typed, u"05");
    EXPECT_TRUE(CallRequests().empty()) << "no tones for the digits of a new number";
    Key(kClearKey);
    EXPECT_EQ(Shows(kEntryNumber), u"0");
    Key(kClearKey);
    ASSERT_TRUE(EntryShown(20)) << "empty again";
    EXPECT_EQ(Shows(kEntryNumber), u"");
    Key(kClearKey);
    ASSERT_TRUE(SettleUntil([] { return Menu().state == INCALL_MENU_SHOWN; })) << "the options menu again";
    const MenuShown m = Menu();
    ASSERT_LT(m.selected, m.codes.size());
    EXPECT_EQ(m.codes[m.selected], 10) << "at new call";
    EXPECT_EQ(View().number_entry_view, INCALL_NO_VIEW);
    CloseMenu();

    // The digits typed go into the entry's editor; dialled, the number goes
    // to the idle editor, and when the dialler is done (here: failed) the
    // typed digits come back from it.
    Select(10);
    ASSERT_TRUE(EntryShown(20));
    Type("04");
    // From the PC keyboard: a digit types, a letter does not.
    Key(0xA000 + '5');
    Key(0xA000 + 'x');
    Type("6");
    ASSERT_TRUE(EntryShown(22));
    EXPECT_EQ(Shows(kEntryNumber), u"0456");
    Key(kSendKey);
    const auto dials = dial_double::Requests();
    ASSERT_EQ(dials.size(), 1u);
    EXPECT_EQ(dials[0].number, u"0456");
    EXPECT_FALSE(dials[0].named);
    EXPECT_EQ(dials[0].name_lookup, 1u);
    EXPECT_EQ(View().number_entry_view, 23);
    EXPECT_EQ(InUiValue([] { return EditorApp_text(); }), u"0456") << "the number in the idle editor";
    InUi([] { if (void* e = EditorApp_object()) ooc_send(e, EDITOR_SET_TEXT, 0, ooc_ptr(u"04567"), 0); });
    InUi([] { ooc_send(incall_app_object(), DialCommonDone, DIAL_DONE_FAILED, 0, 0); });
    Settle();
    EXPECT_EQ(View().typed, u"04567") << "the typed digits read back from the idle editor";
    EXPECT_EQ(View().number_entry_view, INCALL_NO_VIEW);
    EXPECT_EQ(View().view, 15) << "the typed digits' view";
    EndCalls();

    // Digits typed during the call before "new call": the entry opens
    // with them, and its left soft key dials them.
    Calls({Call(1, 1, 5)});
    dial_double::Reset();
    dial_double::AnswerWith(0);
    Type("12");
    Select(10);
    ASSERT_TRUE(EntryShown(22));
    EXPECT_EQ(Shows(kEntryNumber), u"12");
    Key(kLeftSoftKey);
    ASSERT_EQ(dial_double::Requests().size(), 1u);
    EXPECT_EQ(dial_double::Requests()[0].number, u"12");
    InUi([] { ooc_send(incall_app_object(), DialCommonDone, DIAL_DONE_FAILED, 0, 0); });
    Settle();
    EndCalls();
    InUi([] { dial_double::Delete(); });
    dial_double::Reset();
}
TEST(InCallApp, ANewNumberIsEnteredDuringACallAndDialled) { dialog_test::Run(NumberEntry); }

// The phonebook fetch from the empty entry, on the phonebook server's task
// with contacts written through its write request and the real browser
// (the dialog starts it through the creation hook the UI task set; the
// test sees which one it made): the chosen contact's number is dialled; a
// browser left by its back key returns to the empty entry; a call that
// ends while the user browses cancels the fetch and the browser ends.
constexpr std::uint16_t kBrowserSelect = 0xE003, kBrowserBack = 0xE004;
MfetchBrowserCreate g_real_create = nullptr;
mbrApplication* g_browser = nullptr;
void* SeenCreate(OocWord object, void* owner) {
    void* b = g_real_create(object, owner);
    if (b) g_browser = static_cast<mbrApplication*>(b);
    return b;
}
bool BrowserIdle() {
    bool idle = false;
    InUi([&] {
        idle = g_browser && mbr_exists() && g_browser->g.state == MBR_S_IDLE && !g_browser->busy &&
               g_browser->panel_ready;
    });
    return idle;
}
std::u16string Highlighted() {
    std::u16string s;
    InUi([&] {
        if (g_browser && mbr_exists()) s = reinterpret_cast<const char16_t*>(g_browser->rows[g_browser->highlight].name);
    });
    return s;
}

std::string BrowserShown() {
    std::string out = "no browser";
    InUi([&] {
        if (!g_browser || !mbr_exists()) return;
        out = "browser state " + std::to_string(g_browser->g.state) + " busy " + std::to_string(g_browser->busy) +
              " ready " + std::to_string(g_browser->panel_ready) + " memory " + std::to_string(g_browser->memory);
    });
    return out;
}

void Fetch() {
    InUi([] {
        g_real_create = mfetch_browser_hook();
        ASSERT_NE(g_real_create, nullptr);
        mfetch_browser_hook_set(SeenCreate);
        ASSERT_NE(settings_changed_standin_create(kSettingsObject), nullptr);
        settings_store_standin_reset();
    });
    pb_test_phone::Up();
    if (::testing::Test::HasFatalFailure()) return;
    pb_test_phone::Write({{u"Ann", u"0789"}, {u"Bob", u"0111"}});
    // The phone's contacts as the memory in use, as the memory setting
    // sets it (the fresh phonebook's both memories list as empty without a
    // SIM here).
    InUi([] {
        kmf_msg_node* n = kmf_msg_node_new(PB_PROPERTY_SET_REQ);
        kmf_sb_node* d = kmf_sb_new(PB_SB_DEFAULT_MEMORY);
        kmf_sb_bytes(d)[PB_SB_VALUE] = PB_MEM_PHONE;
        kmf_sb_append(n, d);
        std::uint8_t* m = nullptr;
        ASSERT_TRUE(kmf_msg_build(n, &m));
        kmf_msg_node_free(n);
        CM_ComMgr_SendToResource(CFRAME_RES_PHONEBOOK, pb_test_phone::Writer(), m);
    });
    ASSERT_TRUE(SettleUntil([] { return pb_default_memory_get() == PB_MEM_PHONE; }, 40)) << "the memory in use set";
    Start();
    dial_double::Reset();
    dial_double::AnswerWith(0);
    bool registered = false;
    InUi([&] { registered = dial_double::Create(); });
    ASSERT_TRUE(registered);
    const struct {
        const char* what;
        std::uint16_t key;
        const char16_t* contact;  // chosen; null: the browser's back key, or none
        bool browsing;            // the browser left open
        std::vector<std::u16string> dialled;
        std::uint8_t entry;  // the number entry view afterwards
    } cases[] = {
        {"one number, by the right soft key", kRightSoftKey, u"Ann", false, {u"0789"}, 23},
        {"one number, by the left soft key", kLeftSoftKey, u"Bob", false, {u"0111"}, 23},
        {"the browser left", kRightSoftKey, nullptr, false, {}, 20},
        {"still browsing", kRightSoftKey, nullptr, true, {}, 21},
    };
    for (const auto& c : cases) {
        Calls({Call(1, 1, 5)});
        dial_double::Reset();
        dial_double::AnswerWith(0);
        Select(10);
        ASSERT_TRUE(EntryShown(20)) << c.what;
        Notes();
        g_browser = nullptr;
        Key(c.key);
        ASSERT_TRUE(SettleUntil(BrowserIdle, 40)) << c.what << ": the browser's list; " << BrowserShown();
        EXPECT_EQ(g_browser->memory, PB_MEM_PHONE) << c.what << ": the memory in use asked";
        if (c.contact) {
            for (int i = 0; i < 5 && Highlighted() != c.contact; ++i) {
                InUi([] { ooc_send(g_browser, PANELAPP_NOTIFIED, MBR_NTF_DOWN, 0, 0); });
                ASSERT_TRUE(SettleUntil(BrowserIdle, 40)) << c.what;
            }
            ASSERT_EQ(Highlighted(), c.contact) << c.what;
            Key(kBrowserSelect);
        } else if (!c.browsing) {
            Key(kBrowserBack);
        }
        ASSERT_TRUE(SettleUntil([&] { return c.browsing || (!mbr_exists() && View().number_entry_view != 21); }, 40))
            << c.what;
        std::vector<std::u16string> dialled;
        for (const auto& d : dial_double::Requests()) dialled.push_back(d.number);
        EXPECT_EQ(dialled, c.dialled) << c.what;
        EXPECT_EQ(NoteIds(), std::vector<int>{}) << c.what;
        EXPECT_EQ(View().number_entry_view, c.entry) << c.what;
        if (c.entry == 23) {
            InUi([] { ooc_send(incall_app_object(), DialCommonDone, DIAL_DONE_FAILED, 0, 0); });
            Settle();
        }
        // The call ends while the fetch runs: it is cancelled.
        EndCalls();
        EXPECT_EQ(View().number_entry_view, INCALL_NO_VIEW) << c.what;
        EXPECT_TRUE(SettleUntil([] { return !mbr_exists(); }, 40)) << c.what << ": no browser left";
    }
    InUi([] { dial_double::Delete(); });
    dial_double::Reset();
    InUi([] { mfetch_browser_hook_set(g_real_create); });
}
void FetchOnPhone() {
    PhoneExtras x;
    pb_test_phone::AddTo(x);
    x.routes.push_back({kSettingsObject, ui_scenario::kUi});
    UsePhoneExtras(x);
    dialog_test::Run(Fetch, pb_test_phone::PndTask, 120000);
}
TEST(InCallApp, TheNewNumberIsFetchedFromThePhonebook) { FetchOnPhone(); }

}  // namespace

}  // namespace incall_app_test
