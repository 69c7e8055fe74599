// The cell info display on a running UI task (the common dialogs' harness).
// Recorders stand in the places of the SMS server (resource 0x02), the menu
// server (0x18), the SIM server (0x09), the network server (0x0A) and the
// packet-data service (0x31) and keep what the application sends them, in
// one list in order; the test gives their answers and indications as those
// servers send them. The UI services' recorder keeps the notes and the
// soft indication. The listening windows run out when the test sends the
// timer's expiry (0x1A1A with its handle) as the framework does.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "dialog_harness.h"
#include "gpds_stub.h"
#include "gsm_lib.h"
#include "kmf_msg.h"
#include "mcn.h"
#include "menu_server.h"
#include "note_panels.h"
#include "ooc.h"
#include "panel_app.h"
#include "panel_server.h"
#include "service_recorder.h"
#include "soft_ind_appl.h"
#include "srvms.h"
#include "srvms_msgmenu.h"
#include "sms_alphabet.h"
#include "sms_test_util.h"
#include "text.h"
#include "ui_scenario.h"

namespace mcn_test {
namespace {

using dialog_test::InUi;
using dialog_test::SettleUntil;
using smst::Bytes;

constexpr std::uint16_t kSmsObject = 0x50, kMenuObject = 0x3F, kNetObject = 0x4F, kDataObject = 0x4D,
                        kSimObject = 0x60;
constexpr std::uint8_t kSimResource = 0x09;

// ---- The recorders ----

struct Seen {
    std::uint16_t object;
    Bytes payload;
    std::u16string text;  // menu message 0x03: the value text referred to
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
OocWord RecorderIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const std::size_t n = kmf_payload_available(p);
    Seen s{static_cast<Recorder*>(o)->object, Bytes(p, p + n), {}};
    if (s.object == kMenuObject && n >= 8 + sizeof(OocWord) && p[1] == 0x03) s.text = TextAt(p + 8);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_seen.push_back(s);
    }
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kRecorderEvents[] = {{CL_MESSAGE_IN, RecorderIn}, {0, nullptr}};
const OocClass kRecorderClass = {&kRecorderClass, &ConnLayer_Class, kRecorderEvents, 1, sizeof(Recorder),
                                 "McnTestRecorder"};
Recorder g_sms, g_menu, g_net, g_data, g_sim;
// With the real menu server: the other owners of the message settings'
// rows and events (the messages, SMS settings and voice message
// applications).
Recorder g_owners[3];
constexpr std::uint16_t kOwnerObjects[3] = {MSGMENU_APP, 0xE0, MSGMENU_VOICE_MAILBOX_APP};

std::vector<Seen> AllSeen() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_seen;
}
std::vector<Seen> SeenBy(std::uint16_t object) {
    std::vector<Seen> out;
    for (const Seen& s : AllSeen())
        if (s.object == object) out.push_back(s);
    return out;
}
void ClearSeen() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_seen.clear();
    service_recorder::reset();
}

void Register(Recorder& r, std::uint16_t object, std::uint8_t resource) {
    r.cl = ConnLayer{&kRecorderClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    r.object = object;
    ASSERT_NE(CM_ComMgr_Register(&r, object, resource), 0);
    CM_ComMgr_SetReady(&r);
}

// The phone-character table of the GSM alphabet, as the language pack
// gives it.
void UseGsmTable() {
    static std::array<std::uint8_t, GSM_ALPHABET_TABLE_SIZE> table = [] {
        std::array<std::uint8_t, GSM_ALPHABET_TABLE_SIZE> t{};
        for (unsigned s = 0; s < 128; ++s) {
            const ucs2_char c = gsm7_basic_char(static_cast<std::uint8_t>(s));
            t[256 + s] = c && c < 256 ? static_cast<std::uint8_t>(c) : '?';
            if (c && c < 256) t[c] = static_cast<std::uint8_t>(s);
        }
        return t;
    }();
    gsm_alphabet_table_set(table.data());
}

// ---- The application ----

void* g_app = nullptr;
bool g_recorders = false;  // registered on this phone
// The phone's own menu server and the packet-data stub in the places of
// their recorders (the test makes them).
bool g_real_servers = false;

void Up() {
    ClearSeen();
    InUi([] {
        UseGsmTable();
        if (!g_recorders) {
            Register(g_sms, kSmsObject, 0);
            Register(g_net, kNetObject, 0);
            Register(g_sim, kSimObject, kSimResource);
            if (g_real_servers) {
                for (unsigned k = 0; k < 3; ++k) Register(g_owners[k], kOwnerObjects[k], 0);
            } else {
                Register(g_menu, kMenuObject, 0);
                Register(g_data, kDataObject, 0);
            }
            g_recorders = true;
        }
        mcnApplication_start_entry(MCN_OBJECT);
        g_app = mcn_instance();
        ASSERT_NE(g_app, nullptr);
        ooc_send0(g_app, CL_START);
    });
}

void Down() {
    InUi([] { mcn_forget_for_test(); });
}

void Inject(std::uint8_t resource, const Bytes& payload) {
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
        ASSERT_NE(m, nullptr);
        std::memcpy(m, payload.data(), payload.size());
        ooc_send(g_app, CL_MESSAGE_IN, 0, ooc_ptr(m), static_cast<OocWord>(resource << 8 | payload[1]));
    });
    dialog_test::Settle();
}

template <typename T>
T Read(T (*f)()) {
    T v{};
    InUi([&] { v = f(); });
    return v;
}
std::uint8_t State() { return Read(mcn_state); }
std::uint8_t TimerState() { return Read(mcn_timer_state); }
std::u16string Shown() {
    std::u16string s;
    InUi([&] { s = smst::S(mcn_indicator_text()); });
    return s;
}

// The framework's expiry of the application's timer (or of another one).
void Expire(std::uint32_t handle = 0) {
    InUi([&] { ooc_send(g_app, CM_TIMER_EXPIRY, handle ? handle : mcn_timer(), 1, 0); });
    dialog_test::Settle();
}

std::u16string TextOf(std::uint16_t id) {
    std::u16string s;
    InUi([&] { s = smst::S(text_get(TEXT_ID(id), text_current_language)); });
    return s;
}

// ---- Messages as their servers send them ----

Bytes SimState(std::uint8_t state) { return {0, 0xEF, 0, state}; }
Bytes SimInfo(std::uint32_t word12) {
    Bytes b(20, 0);
    b[1] = 0x30, b[2] = 0x3F, b[3] = 1;
    std::memcpy(b.data() + 12, &word12, 4);
    return b;
}
Bytes SimService(std::uint32_t word24) {
    Bytes b(48, 0);
    b[1] = 0x32, b[2] = 0x3B, b[3] = 1;
    std::memcpy(b.data() + 24, &word24, 4);
    return b;
}
Bytes SettingAnswer(std::uint8_t status, std::uint8_t sb, std::uint8_t value) {
    return {0, 0x1B, status, 1, sb, 4, value, 0};
}
// A network status answer or indication; no status: no sub-block 0 (a
// cell sub-block only).
Bytes Net(std::uint8_t id, int status) {
    Bytes b = {0, id, 0, 0};
    if (status >= 0) {
        b.insert(b.end(), {0, 4, static_cast<std::uint8_t>(status), 1});
        ++b[3];
    }
    b.insert(b.end(), {9, 4, 0x12, 0x34});
    ++b[3];
    return b;
}
const Bytes kTopicDone = {0, 0x0F, 0, 0};

// GSM 7-bit packing of ASCII letters, digits and spaces, filled to 93
// septets with CRs.
Bytes Pack7(const std::string& text) {
    Bytes out(CB_PAGE_CONTENT_SIZE, 0);
    for (std::size_t i = 0; i < CB_PAGE_TEXT_MAX; ++i) {
        const std::uint8_t s = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0x0D;
        const std::size_t bit = 7 * i;
        out[bit / 8] = static_cast<std::uint8_t>(out[bit / 8] | s << (bit % 8));
        if (bit % 8 > 1 && bit / 8 + 1 < out.size())
            out[bit / 8 + 1] = static_cast<std::uint8_t>(out[bit / 8 + 1] | s >> (8 - bit % 8));
    }
    return out;
}
// The SMS server's forwarded page (0x10) of `id` with a 7-bit text.
Bytes Page(std::uint16_t id, const std::string& text, std::uint8_t dcs = 0x0F) {
    Bytes b = {0, 0x10, 0, 1, 0x0E, 92, 0x40, 0x11, static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id),
               dcs, 0x11};
    const Bytes content = Pack7(text);
    b.insert(b.end(), content.begin(), content.end());
    b.insert(b.end(), {0, 0});
    return b;
}

// ---- What the application sent ----

// Its topic requests: the listen flag of each.
std::vector<int> Topics() {
    std::vector<int> out;
    for (const Seen& s : SeenBy(kSmsObject))
        if (s.payload.size() >= 11 && s.payload[1] == 0x0E) {
            EXPECT_EQ(Bytes(s.payload.begin() + 3, s.payload.begin() + 11), (Bytes{8, 0, 1, 0, 0, 0x00, 0x32, 0}));
            out.push_back(s.payload[2]);
        }
    return out;
}
// Menu messages as text: "value <text>", "mark <value item> <item>",
// "state <item> <flag>", "changed <item>".
std::vector<std::string> Menu() {
    std::vector<std::string> out;
    auto hex = [](unsigned v) {
        char b[8];
        std::snprintf(b, sizeof b, "%04X", v);
        return std::string(b);
    };
    for (const Seen& s : SeenBy(kMenuObject)) {
        const Bytes& p = s.payload;
        const unsigned w2 = p.size() >= 4 ? static_cast<unsigned>(p[2] << 8 | p[3]) : 0;
        const unsigned w4 = p.size() >= 6 ? static_cast<unsigned>(p[4] << 8 | p[5]) : 0;
        switch (p[1]) {
        case 0x03: out.push_back("value " + hex(w2) + " " + std::string(s.text.begin(), s.text.end())); break;
        case 0x0C: out.push_back("mark " + hex(w2) + " " + hex(w4)); break;
        case 0x05: out.push_back("state " + hex(w2) + " " + std::to_string(p[4])); break;
        case 0x04: out.push_back("changed " + hex(w2)); break;
        default: out.push_back("other " + std::to_string(p[1])); break;
        }
    }
    return out;
}
std::string Ascii(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// The soft indication requests: "show <text>" or "remove", of the cell
// info display's definition only.
std::vector<std::string> Indications() {
    std::vector<std::string> out;
    const OocWord mine = ooc_ptr(mcn_soft_indicator());
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_SOFT_INDICATIONS)) {
        const std::uint16_t code = ps_get16(m.code);
        EXPECT_EQ(m.a1, mine) << "the cell info display's definition";
        if (code == 0x7350) {
            std::u16string t;
            InUi([&] {
                const auto* list = ooc_as<const AttrWord>(m.a2);
                if (list) t = smst::S(ooc_as<const ucs2_char>(list[2]));
            });
            out.push_back("show " + Ascii(t));
        } else if (code == 0x7352) {
            out.push_back("remove");
        } else {
            out.push_back("code " + std::to_string(code));
        }
    }
    return out;
}

// The notes: "<kind> <text id>" with kind notice or confirmation.
std::vector<std::string> Notes() {
    std::vector<std::string> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_NOTES)) {
        if (ps_get16(m.code) != 1) continue;
        const char* kind = m.a1 == ooc_ptr(&NOTE_NOTICE) ? "notice" : m.a1 == ooc_ptr(&NOTE_WAIT) ? "confirmation" : "?";
        unsigned id = 0;
        InUi([&] {
            const auto* t = ooc_as<const text_param>(m.a2);
            for (unsigned i = 0; t && i < TEXT_ID_COUNT; ++i)
                if (ooc_as<const ucs2_char>(t->text) == TEXT_ID(static_cast<std::uint16_t>(i))) id = i;
        });
        char b[32];
        std::snprintf(b, sizeof b, "%s %04X", kind, id);
        out.push_back(b);
    }
    return out;
}

// ---- Start-up ----

// Through the SIM's permission and the stored setting; with it on, the
// network status `status` (a topic request and its answer when 0 or 1).
void StartUp(bool on, int status = 1) {
    Up();
    Inject(kSimResource, SimState(11));
    Inject(kSimResource, SimInfo(0x03));
    Inject(kSimResource, SimService(0x10));
    Inject(0x02, SettingAnswer(0, 0x0F, on ? 1 : 0));
    if (!on) return;
    Inject(0x0A, Net(0x01, status));
    if (status == 0 || status == 1) Inject(0x02, kTopicDone);
}

void OnPhone(void (*scenario)()) {
    dialog_test::PhoneExtras x;
    x.routes = {{kSmsObject, ui_scenario::kUi}, {kMenuObject, ui_scenario::kUi}, {kNetObject, ui_scenario::kUi},
                {kDataObject, ui_scenario::kUi}, {kSimObject, ui_scenario::kUi}, {MCN_OBJECT, ui_scenario::kUi}};
    dialog_test::UsePhoneExtras(x);
    g_recorders = false;
    dialog_test::Run(scenario);
}

// Every text the application names has English wording.
void TextsShown() {
    Up();
    for (std::uint16_t id : {MCN_TXT_OFF, MCN_TXT_SWITCHED_OFF, MCN_TXT_ON, MCN_TXT_SWITCHED_ON, MCN_TXT_DATA_IN_USE}) {
        const std::u16string t = TextOf(id);
        EXPECT_FALSE(t.empty()) << std::hex << id;
        EXPECT_EQ(t.find(u"[text "), std::u16string::npos) << std::hex << id;
    }
    EXPECT_NE(mcn_soft_indicator(), nullptr) << "a definition of the soft indication service";
    Down();
}
TEST(Mcn, TextsShown) { OnPhone(TextsShown); }

// The SIM decides whether the service is there: only its ready state
// starts the questions; the details are asked only when the information
// word has both bits, and without the cell info bit in them the item is
// disabled for good.
void SimPermission() {
    struct Case {
        std::uint32_t word12;
        int word24;  // -1: not asked
        std::uint8_t after;
    };
    const Case cases[] = {
        {0x03, 0x10, MCN_S_READ_SETTING}, {0x03, 0x1F, MCN_S_READ_SETTING}, {0x01, -1, MCN_S_READ_SETTING},
        {0x02, -1, MCN_S_READ_SETTING},   {0x00, -1, MCN_S_READ_SETTING},   {0x03, 0x0F, MCN_S_UNAVAILABLE},
        {0x03, 0x00, MCN_S_UNAVAILABLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word12 << " " << c.word24);
        Up();
        EXPECT_EQ(State(), MCN_S_WAIT_SIM);
        Inject(kSimResource, SimState(10));
        EXPECT_EQ(State(), MCN_S_WAIT_SIM) << "not ready yet";
        EXPECT_TRUE(SeenBy(kSimObject).empty());
        Inject(kSimResource, SimState(11));
        ASSERT_EQ(State(), MCN_S_WAIT_CAPABILITY_A);
        EXPECT_EQ(SeenBy(kSimObject).back().payload, (Bytes{0, 0x2F, 0x3F, 0}));
        Inject(kSimResource, SimInfo(c.word12));
        if (c.word24 >= 0) {
            ASSERT_EQ(State(), MCN_S_WAIT_CAPABILITY_B);
            EXPECT_EQ(SeenBy(kSimObject).back().payload, (Bytes{0, 0x31, 0x3B, 0, 0}));
            Inject(kSimResource, SimService(static_cast<std::uint32_t>(c.word24)));
        }
        EXPECT_EQ(State(), c.after);
        const auto sms = SeenBy(kSmsObject);
        if (c.after == MCN_S_READ_SETTING) {
            ASSERT_EQ(sms.size(), 1u);
            EXPECT_EQ(sms[0].payload, (Bytes{0, 0x1A, 1, 0}));
            EXPECT_TRUE(Menu().empty());
        } else {
            EXPECT_TRUE(sms.empty());
            EXPECT_EQ(Menu(), (std::vector<std::string>{"state 0302 1"}));
            // For good: the menu's questions and choices go unanswered.
            Inject(0x18, {0, 0x01, 0x03, 0x02, 0, 1});
            Inject(0x18, {0, 0x00, 0x03, 0x03, 2, 0});
            EXPECT_EQ(Menu().size(), 1u);
            EXPECT_EQ(State(), MCN_S_UNAVAILABLE);
        }
        Down();
    }
}
TEST(Mcn, SimPermission) { OnPhone(SimPermission); }

// The stored setting: anything but a read 0x0F with a non-zero value is
// off (the value text, the menu's mark, Idle); on asks the network status,
// and only in service (0 or 1) is topic 50 asked for and the short window
// started.
void StoredSetting() {
    struct Case {
        Bytes answer;
        int status;  // of the network's answer; -1 none asked
        std::uint8_t after;
    };
    const Case cases[] = {
        {SettingAnswer(0, 0x0F, 0), -1, MCN_S_IDLE},          {SettingAnswer(3, 0x0F, 1), -1, MCN_S_IDLE},
        {SettingAnswer(0, 0x10, 1), -1, MCN_S_IDLE},          {Bytes{0, 0x1B, 0, 1, 0x0F, 4}, -1, MCN_S_IDLE},
        {SettingAnswer(0, 0x0F, 1), 1, MCN_S_SHORT_WINDOW},   {SettingAnswer(0, 0x0F, 2), 0, MCN_S_SHORT_WINDOW},
        {SettingAnswer(0, 0x0F, 1), 2, MCN_S_IDLE},           {SettingAnswer(0, 0x0F, 1), 6, MCN_S_IDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "answer byte 2 " << int(c.answer[2]) << ", status " << c.status);
        Up();
        Inject(kSimResource, SimState(11));
        Inject(kSimResource, SimInfo(0));
        ClearSeen();
        Inject(0x02, c.answer);
        if (c.status < 0) {
            EXPECT_EQ(Menu(), (std::vector<std::string>{"value 0302 " + Ascii(TextOf(MCN_TXT_OFF)), "mark 0304 0302"}));
            EXPECT_EQ(Read(mcn_value_text), MCN_TXT_OFF);
            EXPECT_TRUE(SeenBy(kNetObject).empty());
        } else {
            EXPECT_EQ(Menu(), (std::vector<std::string>{"mark 0303 0302"}));
            ASSERT_EQ(SeenBy(kNetObject).size(), 1u);
            EXPECT_EQ(SeenBy(kNetObject)[0].payload[1], 0x00);
            EXPECT_EQ(State(), MCN_S_WAIT_NETWORK_STATUS);
            Inject(0x0A, Net(0x01, c.status));
            EXPECT_EQ(Read(mcn_status), c.status);
            if (c.status <= 1) {
                EXPECT_EQ(Topics(), (std::vector<int>{1}));
                EXPECT_EQ(State(), MCN_S_SUBSCRIBING);
                Inject(0x02, kTopicDone);
                EXPECT_EQ(TimerState(), MCN_S_SHORT_WINDOW);
                EXPECT_NE(Read(mcn_page_buffer), nullptr) << "the page text while listening";
            } else {
                EXPECT_TRUE(Topics().empty());
                EXPECT_EQ(Menu().back(), "value 0302 " + Ascii(TextOf(MCN_TXT_ON)));
            }
        }
        EXPECT_EQ(State(), c.after);
        EXPECT_EQ(Menu().empty(), false);
        // The menu's question for the values is answered in every settled state.
        const std::size_t before = Menu().size();
        Inject(0x18, {0, 0x01, 0x03, 0x02, 0, 1});
        EXPECT_EQ(Menu().size(), before + 1);
        Down();
    }
}
TEST(Mcn, StoredSetting) { OnPhone(StoredSetting); }

// ---- Pages ----

// An id-50 page in the short window: the timer stops, topic 50 is dropped
// and its answer shows the indicator with the page's first 20 characters
// (separator runs as one space); an id-51 page is ignored; a page that is
// only separators removes the indicator without a topic request.
void Pages() {
    struct Case {
        std::uint16_t id;
        std::string text;
        std::uint8_t dcs;
        const char* shown;  // null: ignored; "": emptied
    };
    const std::string forty = "Abcdefghijklmnopqrst" "UVWXYZ0123456789abcd";
    const Case cases[] = {
        {50, "Mid Town", 0x0F, "Mid Town"},
        {50, forty, 0x0F, "Abcdefghijklmnopqrst"},
        {50, forty.substr(0, 19), 0x0F, "Abcdefghijklmnopqrs"},
        {50, forty.substr(0, 21), 0x0F, "Abcdefghijklmnopqrst"},
        {50, "  Old    Town ", 0x0F, "Old Town"},
        {50, "     ", 0x0F, ""},
        {50, "", 0x0F, ""},
        {51, "Elsewhere", 0x0F, nullptr},
        {0x3200, "Elsewhere", 0x0F, nullptr},
        {50, "Mid Town", 0x44, ""},  // 8-bit data: no text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " \"" << c.text << "\"");
        StartUp(true);
        ASSERT_EQ(State(), MCN_S_SHORT_WINDOW);
        ClearSeen();
        Inject(0x02, Page(c.id, c.text, c.dcs));
        if (!c.shown) {
            EXPECT_EQ(State(), MCN_S_SHORT_WINDOW);
            EXPECT_EQ(TimerState(), MCN_S_SHORT_WINDOW) << "the window goes on";
            EXPECT_EQ(Read(mcn_listen), 1);
            EXPECT_TRUE(Topics().empty());
            EXPECT_TRUE(Indications().empty());
        } else if (!*c.shown) {
            EXPECT_EQ(State(), MCN_S_IDLE);
            EXPECT_EQ(TimerState(), 0);
            EXPECT_TRUE(Topics().empty());
            EXPECT_EQ(Indications(), (std::vector<std::string>{"remove"}));
            EXPECT_EQ(Read(mcn_page_buffer), nullptr);
        } else {
            EXPECT_EQ(TimerState(), 0);
            EXPECT_EQ(Topics(), (std::vector<int>{0}));
            EXPECT_TRUE(Indications().empty()) << "shown once the topic is dropped";
            Inject(0x02, kTopicDone);
            EXPECT_EQ(State(), MCN_S_SHOWN);
            EXPECT_EQ(Indications(), (std::vector<std::string>{std::string("show ") + c.shown}));
            EXPECT_EQ(Ascii(Shown()), c.shown);
            EXPECT_TRUE(Read(mcn_indicator_shown));
        }
        Down();
    }
}
TEST(Mcn, Pages) { OnPhone(Pages); }

// A page of UCS-2 with 40 characters shows its first 20.
void UcsPage() {
    StartUp(true);
    Bytes b = {0, 0x10, 0, 1, 0x0E, 92, 0, 1, 0x00, 0x32, 0x48, 0x11};
    const std::u16string text = u"\u00C5rhus Centrum \u00D8st and more and more text";
    for (std::size_t i = 0; i < 41; ++i) {
        const char16_t ch = i < text.size() ? text[i] : u'\r';
        b.push_back(static_cast<std::uint8_t>(ch >> 8));
        b.push_back(static_cast<std::uint8_t>(ch));
    }
    b.resize(96, 0);
    Inject(0x02, b);
    Inject(0x02, kTopicDone);
    EXPECT_EQ(State(), MCN_S_SHOWN);
    EXPECT_EQ(Shown(), text.substr(0, 20));
    Down();
}
TEST(Mcn, UcsPage) { OnPhone(UcsPage); }

// The windows: no page within the short one removes the indicator and
// opens the long one, in which a page is still shown; the long one running
// out drops the topic and ends in Idle. An expiry of another timer, or one
// that comes after a page stopped the window, does nothing.
void Windows() {
    StartUp(true);
    // A page shown first, so that the removal is seen.
    Inject(0x02, Page(50, "Mid Town"));
    Inject(0x02, kTopicDone);
    ASSERT_EQ(State(), MCN_S_SHOWN);
    Inject(0x0A, Net(0x02, 1));
    Inject(0x02, kTopicDone);
    ASSERT_EQ(State(), MCN_S_SHORT_WINDOW);
    ClearSeen();
    Expire(Read(mcn_timer) + 1);
    EXPECT_EQ(State(), MCN_S_SHORT_WINDOW) << "another timer's expiry";
    Expire();
    EXPECT_EQ(State(), MCN_S_LONG_WINDOW);
    EXPECT_EQ(TimerState(), MCN_S_LONG_WINDOW);
    EXPECT_EQ(Indications(), (std::vector<std::string>{"remove"}));
    EXPECT_TRUE(Topics().empty());
    // A page 30 s later.
    Inject(0x02, Page(50, "Harbour"));
    EXPECT_EQ(TimerState(), 0);
    Inject(0x02, kTopicDone);
    EXPECT_EQ(State(), MCN_S_SHOWN);
    EXPECT_EQ(Indications(), (std::vector<std::string>{"remove", "show Harbour"}));
    Expire();
    EXPECT_EQ(State(), MCN_S_SHOWN) << "a late expiry after the page";
    // Again without a page: after both windows the topic is dropped.
    Inject(0x0A, Net(0x02, 0));
    Inject(0x02, kTopicDone);
    Expire();
    ClearSeen();
    Expire();
    EXPECT_EQ(Read(mcn_listen), 0);
    EXPECT_EQ(Topics(), (std::vector<int>{0}));
    EXPECT_EQ(State(), MCN_S_SUBSCRIBING);
    Inject(0x02, kTopicDone);
    EXPECT_EQ(State(), MCN_S_IDLE);
    EXPECT_EQ(Read(mcn_page_buffer), nullptr);
    EXPECT_TRUE(Indications().empty());
    Down();
}
TEST(Mcn, Windows) { OnPhone(Windows); }

// The real timer: the short window's 1000 ticks run out on the phone's
// clock.
void ShortWindowOnTheClock() {
    StartUp(true);
    ASSERT_EQ(TimerState(), MCN_S_SHORT_WINDOW);
    EXPECT_TRUE(SettleUntil([] { return mcn_state() == MCN_S_LONG_WINDOW; }, 20));
    Down();
}
TEST(Mcn, ShortWindowOnTheClock) { OnPhone(ShortWindowOnTheClock); }

// ---- The network and the factory reset ----

// A network change above 1 removes the indicator and ends in Idle without a
// topic request; 0 or 1 asks for the topic again (listen by the setting)
// and starts the short window; one without a status sub-block keeps the
// status before it.
void NetworkChanges() {
    struct Case {
        int status;
        std::uint8_t after;
    };
    for (const Case& c : {Case{2, MCN_S_IDLE}, Case{5, MCN_S_IDLE}, Case{0, MCN_S_SHORT_WINDOW},
                          Case{1, MCN_S_SHORT_WINDOW}, Case{-1, MCN_S_SHORT_WINDOW}}) {
        SCOPED_TRACE(c.status);
        StartUp(true);
        Inject(0x02, Page(50, "Mid Town"));
        Inject(0x02, kTopicDone);
        ASSERT_EQ(State(), MCN_S_SHOWN);
        ClearSeen();
        Inject(0x0A, Net(0x02, c.status));
        if (c.after == MCN_S_IDLE) {
            EXPECT_EQ(Indications(), (std::vector<std::string>{"remove"}));
            EXPECT_TRUE(Topics().empty());
        } else {
            EXPECT_TRUE(Indications().empty()) << "kept through the short window";
            EXPECT_EQ(Topics(), (std::vector<int>{1}));
            Inject(0x02, kTopicDone);
        }
        EXPECT_EQ(State(), c.after);
        EXPECT_EQ(Read(mcn_status), c.status < 0 ? 1 : c.status);
        Down();
    }
    // With the setting off a network change in service drops the topic.
    StartUp(false);
    ClearSeen();
    Inject(0x0A, Net(0x02, 1));
    EXPECT_EQ(Topics(), (std::vector<int>{0}));
    Inject(0x02, kTopicDone);
    EXPECT_EQ(State(), MCN_S_IDLE);
    // Not taken while a request is outstanding.
    Inject(0x0A, Net(0x02, 1));
    ClearSeen();
    Inject(0x0A, Net(0x02, 3));
    EXPECT_EQ(State(), MCN_S_SUBSCRIBING);
    EXPECT_TRUE(Indications().empty());
    Down();
}
TEST(Mcn, NetworkChanges) { OnPhone(NetworkChanges); }

// The factory reset's indication switches the display off: the mark and
// value of off, topic 50 dropped, Idle; the indicator goes only with 255.
void FactoryReset() {
    for (std::uint8_t what : {std::uint8_t{255}, std::uint8_t{0}}) {
        SCOPED_TRACE(int(what));
        StartUp(true);
        Inject(0x02, Page(50, "Mid Town"));
        Inject(0x02, kTopicDone);
        ClearSeen();
        Inject(0x30, {0, 0x01, what, 0});
        EXPECT_EQ(Menu(), (std::vector<std::string>{"mark 0304 0302", "value 0302 " + Ascii(TextOf(MCN_TXT_OFF))}));
        EXPECT_EQ(Topics(), (std::vector<int>{0}));
        Inject(0x02, kTopicDone);
        EXPECT_EQ(State(), MCN_S_IDLE);
        EXPECT_EQ(Indications(), what == 255 ? std::vector<std::string>{"remove"} : std::vector<std::string>{});
        EXPECT_TRUE(SeenBy(kSmsObject).size() == 1) << "the setting itself is not written";
        Down();
    }
}
TEST(Mcn, FactoryReset) { OnPhone(FactoryReset); }

// ---- The setting in the menu ----

// Switched on: the network service is asked, the value sent and the
// setting written; then the data service: its answer 1 gives the
// information note 0x0423 and the values again, any other the confirmation
// 0x0898; the menu is told and topic 50 asked for. Switched off: the
// indicator removed, 0 written, the confirmation 0x0896, the topic
// dropped. A failed write keeps the value without a note.
void SettingChanges() {
    const std::string on = "value 0302 " + Ascii(TextOf(MCN_TXT_ON));
    const std::string off = "value 0302 " + Ascii(TextOf(MCN_TXT_OFF));
    struct Case {
        std::uint8_t data;  // the data service's byte 2
        std::uint8_t net_answer;
        std::vector<std::string> notes;
        std::vector<std::string> menu;
    };
    const Case cases[] = {
        {1, 0xF0, {"notice 0423"}, {on, on, "changed 0302"}},
        {0, 0x37, {"confirmation 0898"}, {on, "changed 0302"}},
        {2, 0x37, {"confirmation 0898"}, {on, "changed 0302"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.data));
        StartUp(false);
        ClearSeen();
        Inject(0x18, {0, 0x00, 0x03, 0x03, 2, 0});
        EXPECT_EQ(State(), MCN_S_WAIT_NETWORK_SERVICE);
        ASSERT_EQ(SeenBy(kNetObject).size(), 1u);
        EXPECT_EQ(SeenBy(kNetObject)[0].payload, (Bytes{0, 0x36, 0}));
        Inject(0x0A, {0, c.net_answer, 0, 0});
        EXPECT_EQ(State(), MCN_S_WRITE_SETTING);
        ASSERT_EQ(SeenBy(kSmsObject).size(), 1u);
        EXPECT_EQ(SeenBy(kSmsObject)[0].payload, (Bytes{0, 0x18, 1, 1, 0x0F, 4, 1, 0}));
        Inject(0x02, {0, 0x19, 1, 0});
        EXPECT_EQ(State(), MCN_S_WAIT_DATA_SERVICE);
        ASSERT_EQ(SeenBy(kDataObject).size(), 1u);
        EXPECT_EQ(SeenBy(kDataObject)[0].payload[1], 0x19);
        Inject(0x31, {0, 0x1A, c.data, 0});
        EXPECT_EQ(Notes(), c.notes);
        EXPECT_EQ(Menu(), c.menu);
        EXPECT_EQ(Topics(), (std::vector<int>{1}));
        Inject(0x02, kTopicDone);
        EXPECT_EQ(State(), MCN_S_SHORT_WINDOW);
        EXPECT_EQ(Read(mcn_choice), 1);
        Down();
    }
    // Off while a page shows, in the middle of a window; then a failed
    // write of on.
    StartUp(true);
    Inject(0x02, Page(50, "Mid Town"));
    Inject(0x02, kTopicDone);
    Inject(0x0A, Net(0x02, 1));
    Inject(0x02, kTopicDone);
    ASSERT_EQ(TimerState(), MCN_S_SHORT_WINDOW);
    ClearSeen();
    Inject(0x18, {0, 0x00, 0x03, 0x04, 2, 0});
    EXPECT_EQ(TimerState(), 0) << "the window's timer stopped";
    EXPECT_EQ(Indications(), (std::vector<std::string>{"remove"}));
    EXPECT_EQ(SeenBy(kSmsObject).back().payload, (Bytes{0, 0x18, 1, 1, 0x0F, 4, 0, 0}));
    Inject(0x02, {0, 0x19, 1, 0});
    EXPECT_EQ(Notes(), (std::vector<std::string>{"confirmation 0896"}));
    EXPECT_EQ(Menu(), (std::vector<std::string>{off, "changed 0302"}));
    EXPECT_EQ(Topics(), (std::vector<int>{0}));
    Inject(0x02, kTopicDone);
    EXPECT_EQ(State(), MCN_S_IDLE);
    ClearSeen();
    Inject(0x18, {0, 0x00, 0x03, 0x03, 2, 0});
    Inject(0x0A, {0, 0x37, 0, 0});
    Inject(0x02, {0, 0x19, 1, 3});
    EXPECT_TRUE(Notes().empty());
    EXPECT_TRUE(SeenBy(kDataObject).empty());
    EXPECT_EQ(Menu(), (std::vector<std::string>{on, "changed 0302"}));
    EXPECT_EQ(Read(mcn_value_text), MCN_TXT_ON) << "the new value kept";
    EXPECT_EQ(Topics(), (std::vector<int>{1}));
    Inject(0x02, kTopicDone);
    EXPECT_EQ(State(), MCN_S_SHORT_WINDOW);
    Down();
}
TEST(Mcn, SettingChanges) { OnPhone(SettingChanges); }

// With the real soft indication service in the recorder's place: the page's
// text is queued as a kind-2 request of the idle screen (priority 7) and
// set as its items' value; switching off takes it out of the queue.
void RealSoftIndication() {
    StartUp(true);
    InUi([] { SoftIndAppl_log_clear(); });
    Inject(0x02, Page(50, "Mid Town"));
    Inject(0x02, kTopicDone);
    ASSERT_EQ(State(), MCN_S_SHOWN);
    ASSERT_TRUE(SettleUntil([] { return SoftIndAppl_queue().size() == 1; }));
    std::vector<SoftIndQueued> queue;
    std::vector<std::string> log;
    InUi([&] {
        queue = SoftIndAppl_queue();
        log = SoftIndAppl_log();
    });
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].item, MCN_SOFT_INDICATOR_ITEM);
    EXPECT_EQ(queue[0].priority, 7);
    EXPECT_NE(std::find(log.begin(), log.end(), "add 116"), log.end());
    Inject(0x18, {0, 0x00, 0x03, 0x04, 2, 0});
    EXPECT_TRUE(SettleUntil([] { return SoftIndAppl_queue().empty(); }));
    Down();
}
TEST(Mcn, RealSoftIndication) {
    dialog_test::PhoneExtras x;
    x.routes = {{kSmsObject, ui_scenario::kUi}, {kMenuObject, ui_scenario::kUi}, {kNetObject, ui_scenario::kUi},
                {kDataObject, ui_scenario::kUi}, {kSimObject, ui_scenario::kUi}, {MCN_OBJECT, ui_scenario::kUi}};
    x.ui_start = {{UI_SERVICE_SOFT_INDICATIONS, 0, SoftIndAppl_create}};
    dialog_test::UsePhoneExtras(x);
    g_recorders = false;
    dialog_test::Run(RealSoftIndication);
}

// Menu messages the application does not take: another item, another kind
// than chosen, a question without byte 5 = 1, and a choice while the
// start-up still runs.
void MenuMessagesNotTaken() {
    Up();
    Inject(0x18, {0, 0x00, 0x03, 0x03, 2, 0});
    Inject(0x18, {0, 0x01, 0x03, 0x02, 0, 1});
    EXPECT_EQ(State(), MCN_S_WAIT_SIM);
    EXPECT_TRUE(AllSeen().empty());
    Down();
    StartUp(false);
    ClearSeen();
    for (const Bytes& b : {Bytes{0, 0x00, 0x03, 0x02, 2, 0}, Bytes{0, 0x00, 0x03, 0x03, 3, 0},
                           Bytes{0, 0x00, 0x03, 0x03}, Bytes{0, 0x01, 0x03, 0x02, 0, 0}, Bytes{0, 0x02, 0x03, 0x02, 0, 2}})
        Inject(0x18, b);
    EXPECT_EQ(State(), MCN_S_IDLE);
    EXPECT_TRUE(AllSeen().empty());
    Down();
}
TEST(Mcn, MenuMessagesNotTaken) { OnPhone(MenuMessagesNotTaken); }

// ---- The setting in the phone's own menu ----

// The cell info display's setting row of the phone's menu tree, or one of
// its values.
MENU_ELEMENT* TreeRow(std::uint16_t id) {
    MENU_ELEMENT* parent = menu_find_parent(MenuServer_phone_tree(), id, nullptr);
    return parent ? menu_child_by_id(parent, id) : nullptr;
}
// What the setting row shows under its label (its slot 1; `clear` empties
// it first), and the value marked.
OocWord RowValue(bool clear = false) {
    OocWord w = 0;
    InUi([&] {
        const MENU_ELEMENT* r = TreeRow(MSGMENU_CELL_INFO);
        for (const MENU_ITEM* i = r ? r->items : nullptr; i && i->data; ++i) {
            if (i->slot == 1) {
                if (clear) i->data->value = 0;
                w = i->data->value;
            }
            if (menu_item_last(i)) break;
        }
    });
    return w;
}
std::uint16_t RowMarked() {
    std::uint16_t id = 0;
    InUi([&] {
        const MENU_ELEMENT* r = TreeRow(MSGMENU_CELL_INFO);
        if (r && r->state) id = r->state->current;
    });
    return id;
}
OocWord TextWord(std::uint16_t id) { return reinterpret_cast<OocWord>(TEXT_ID(id)); }

std::uint16_t MenuShown() {
    std::uint16_t id = 0;
    InUi([&] { id = MenuServer_open() && MenuServer_current() ? menu_id(MenuServer_current()) : 0; });
    return id;
}
std::uint16_t MenuHighlighted() {
    std::uint16_t id = 0;
    InUi([&] {
        if (MenuServer_open() && MenuServer_current())
            id = menu_child_id_at(MenuServer_current(), MenuServer_focused_index());
    });
    return id;
}
constexpr std::uint16_t kSelectKey = 0xE003, kDownKey = 0xE008;
void DownTo(std::uint16_t item) {
    for (int k = 0; k < 16 && MenuHighlighted() != item; ++k) dialog_test::Key(kDownKey);
    ASSERT_EQ(MenuHighlighted(), item);
}
// Select on the highlighted row, which enters the menu `then`.
void SelectInto(std::uint16_t then) {
    dialog_test::Key(kSelectKey);
    ASSERT_TRUE(SettleUntil([&] { return MenuShown() == then; })) << then;
}
void CloseMenu() {
    InUi([] {
        std::uint8_t* m = CM_KMFMes_Alloc(4);
        ASSERT_NE(m, nullptr);
        m[0] = 0, m[1] = 0x06, m[2] = 0, m[3] = 0;
        CM_ComMgr_SendToResource(MENU_SERVER_RESOURCE, &g_sms, m);
    });
    ASSERT_TRUE(SettleUntil([] { return MenuShown() == 0; }));
}

// The main menu opened and the message settings entered by keys.
void ToMessageSettings() {
    InUi([] { srvms_open_menu_request(MENU_ROOT_MAIN, 0); });
    ASSERT_TRUE(SettleUntil([] { return MenuShown() == MENU_ROOT_MAIN; }));
    DownTo(0x0890);
    SelectInto(0x0890);
    DownTo(0x00E5);
    SelectInto(0x00E5);
}

// Started on in service, the application sends no value of its own; the
// row asks for it when the message settings show it, and shows on.
void AskedWhenShown() {
    StartUp(true);
    ASSERT_EQ(State(), MCN_S_SHORT_WINDOW);
    EXPECT_EQ(RowValue(true), 0u);
    ClearSeen();
    ToMessageSettings();
    ASSERT_TRUE(SettleUntil([] { return RowValue() == TextWord(MCN_TXT_ON); }));
    EXPECT_EQ(RowMarked(), MSGMENU_CELL_INFO_ON);
    CloseMenu();
    Down();
}

// The user walks from the main menu to Messages, the message settings and
// the cell info display, whose row shows the value the application sent
// (off, marked), and chooses on: the phone's menu server reports the value
// row to the application, which switches the display on; the packet-data
// stub's answer (0, then 1 as a test sets it) gives the confirmation
// 0x0898 or the information 0x0423; the row then shows on. Off chosen the
// same way gives 0x0896 and shows off again.
void InThePhonesMenu() {
    InUi([] {
        MenuServer_tree_use(nullptr, nullptr);
        MenuServer_create(MENU_SERVER_OBJECT);
        ASSERT_NE(MenuServer_object(), nullptr);
        ooc_send0(MenuServer_object(), CL_START);
        gpds_stub_create(GPDS_STUB_OBJECT);
        CM_ComMgr_SetReady(gpds_stub_object());
    });
    AskedWhenShown();
    struct Case {
        std::uint8_t data_service;
        const char* note;
    };
    const Case cases[] = {{0, "confirmation 0898"}, {1, "notice 0423"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.data_service));
        gpds_sim_data_service_set(c.data_service);
        StartUp(false);
        EXPECT_EQ(RowValue(), TextWord(MCN_TXT_OFF));
        EXPECT_EQ(RowMarked(), MSGMENU_CELL_INFO_OFF);
        ClearSeen();
        ToMessageSettings();
        DownTo(MSGMENU_CELL_INFO);
        SelectInto(MSGMENU_CELL_INFO);
        EXPECT_EQ(MenuHighlighted(), MSGMENU_CELL_INFO_OFF) << "the marked value";
        DownTo(MSGMENU_CELL_INFO_ON);
        EXPECT_EQ(State(), MCN_S_IDLE);
        dialog_test::Key(kSelectKey);
        ASSERT_TRUE(SettleUntil([] { return State() == MCN_S_WAIT_NETWORK_SERVICE; }));
        Inject(0x0A, {0, 0x37, 0, 0});
        ASSERT_EQ(State(), MCN_S_WRITE_SETTING);
        Inject(0x02, {0, 0x19, 1, 0});
        ASSERT_TRUE(SettleUntil([] { return State() == MCN_S_SUBSCRIBING; }));
        EXPECT_EQ(Notes(), (std::vector<std::string>{c.note}));
        EXPECT_EQ(Read(mcn_choice), 1);
        EXPECT_EQ(RowValue(), TextWord(MCN_TXT_ON));
        EXPECT_EQ(RowMarked(), MSGMENU_CELL_INFO_ON);
        Inject(0x02, kTopicDone);
        EXPECT_EQ(State(), MCN_S_SHORT_WINDOW);
        // The application told the menu: it shows the message settings at
        // the setting again.
        ASSERT_TRUE(SettleUntil([] { return MenuShown() == 0x00E5; }));
        EXPECT_EQ(MenuHighlighted(), MSGMENU_CELL_INFO);
        if (c.data_service == 0) {
            ClearSeen();
            SelectInto(MSGMENU_CELL_INFO);
            EXPECT_EQ(MenuHighlighted(), MSGMENU_CELL_INFO_ON) << "the marked value";
            DownTo(MSGMENU_CELL_INFO_OFF);
            dialog_test::Key(kSelectKey);
            ASSERT_TRUE(SettleUntil([] { return State() == MCN_S_WRITE_SETTING; }));
            EXPECT_EQ(TimerState(), 0) << "the window's timer stopped";
            Inject(0x02, {0, 0x19, 1, 0});
            EXPECT_EQ(Notes(), (std::vector<std::string>{"confirmation 0896"}));
            EXPECT_EQ(RowValue(), TextWord(MCN_TXT_OFF));
            Inject(0x02, kTopicDone);
            EXPECT_EQ(State(), MCN_S_IDLE);
        }
        CloseMenu();
        Down();
    }
    gpds_sim_data_service_set(GPDS_DATA_SERVICE_DEFAULT);
    InUi([] {
        GpdsStub* stub = gpds_stub_object();
        if (stub->cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(stub);
    });
}
TEST(Mcn, InThePhonesMenu) {
    dialog_test::PhoneExtras x;
    x.routes = {{kSmsObject, ui_scenario::kUi},    {kNetObject, ui_scenario::kUi},
                {kDataObject, ui_scenario::kUi},   {kSimObject, ui_scenario::kUi},
                {MCN_OBJECT, ui_scenario::kUi},    {MENU_SERVER_OBJECT, ui_scenario::kUi},
                {MSGMENU_APP, ui_scenario::kUi},   {0xE0, ui_scenario::kUi},
                {MSGMENU_VOICE_MAILBOX_APP, ui_scenario::kUi}};
    dialog_test::UsePhoneExtras(x);
    g_recorders = false;
    g_real_servers = true;
    dialog_test::Run(InThePhonesMenu);
    g_real_servers = false;
}

}  // namespace
}  // namespace mcn_test
