// The network time on a running UI task: a scripted time server on
// resource 0x19 (its settings reply, write and set results chosen by the
// test, its indications sent to the subscribers), the menu server's side
// recorded by a stand-in of resource 0x18 (or the real menu server with the
// entry in its tree), the real confirmation query, and the notes as the
// note service's recorder sees them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SettingsItems.h"
#include "StandinServer.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "confq_deleg.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "nitz_app.h"
#include "note_panels.h"
#include "panel_server.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "service_recorder.h"
#include "srvms.h"
#include "text.h"
#include "time_text.h"
#include "ui_scenario.h"
#include "ui_services.h"

namespace nitz_test {
namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kTimeObject = 0x1D, kMenuObject = 0x3F;
constexpr std::uint8_t kTimeResource = 0x19, kMenuResource = 0x18;
constexpr std::uint16_t kKeySelect = 0xE003, kKeyB = 0xE004, kKeyEnd = 0xE006;

// ---- The scripted time server ----

StandinServer g_time;
Bytes g_settings_reply;        // answers 0x1F; empty: no answer
std::uint8_t g_write_status = 1;
std::uint8_t g_set_status = 1;
bool g_hold_writes = false;    // 0x1D left unanswered
std::vector<Bytes> g_time_requests;

void Answer(void* sender, const Bytes& bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(m, bytes.data(), bytes.size());
    standin_server_answer(&g_time, sender, m);
}

std::uint16_t TimeHandle(StandinServer*, void* sender, std::uint8_t* p, std::uint16_t key) {
    const std::uint32_t n = kmf_payload_available(p);
    if (n < 2) return 0;
    g_time_requests.emplace_back(p, p + n);
    switch (key) {
    case kTimeResource << 8 | 0x1F:
        if (!g_settings_reply.empty()) Answer(sender, g_settings_reply);
        break;
    case kTimeResource << 8 | 0x1D:
        if (!g_hold_writes) Answer(sender, {p[0], 0x1E, g_write_status, 0});
        break;
    case kTimeResource << 8 | 0x01: Answer(sender, {p[0], 0x02, g_set_status, 0}); break;
    default: break;
    }
    return 0;
}

// A settings reply of the given status with setting 8's sub-block holding
// `value` (none when 0) among others.
Bytes SettingsReply(std::uint16_t value, std::uint8_t status = 1) {
    Bytes b = {0, 0x20, status, 0};
    const auto sub = [&b](std::uint8_t id, std::uint16_t v) {
        const Bytes s = {5, 8, id, 0, 0, 0, static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
        b.insert(b.end(), s.begin(), s.end());
        ++b[3];
    };
    sub(1, 2);
    sub(4, 1);
    if (value) sub(8, value);
    sub(9, 5);
    return b;
}

void Indication(const Bytes& bytes) {
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
        std::memcpy(m, bytes.data(), bytes.size());
        CM_ComMgr_SendInd(&g_time, m);
    });
    Settle();
}
// The network time indication 0x03 with a date-and-time sub-block.
Bytes NetworkTime(std::uint8_t day, std::uint8_t hour, std::uint8_t minute) {
    return {1, 0x03, 0, 1, 1, 12, 0, 5, 0x07, 0xD3, 5, day, hour, minute, 0, 0};
}
// The setting-changed indication 0x09.
Bytes SettingChanged(std::uint8_t id, std::uint16_t from, std::uint16_t to, std::uint8_t kind = 5) {
    return {1,    0x09, 0, 1, kind, 8, id, 0, static_cast<std::uint8_t>(from >> 8), static_cast<std::uint8_t>(from),
            static_cast<std::uint8_t>(to >> 8), static_cast<std::uint8_t>(to)};
}

std::vector<Bytes> TimeRequests(std::uint8_t id) {
    std::vector<Bytes> out;
    for (const Bytes& b : g_time_requests)
        if (b[1] == id) out.push_back(b);
    return out;
}

// ---- The menu server's side ----

StandinServer g_menu;
std::vector<std::pair<std::uint16_t, std::uint16_t>> g_currents;  // 0x0C: {choice, parent}
std::vector<const ucs2_char*> g_item_texts;                       // 0x03 for 1628, slot 9: the text references
std::vector<std::uint16_t> g_returns;                             // 0x04
std::vector<Bytes> g_menu_other;

std::uint16_t MenuHandle(StandinServer*, void*, std::uint8_t* p, std::uint16_t key) {
    const std::uint32_t n = kmf_payload_available(p);
    if (key == (kMenuResource << 8 | MENU_REQ_CURRENT) && n >= 6) {
        g_currents.push_back({static_cast<std::uint16_t>(p[2] << 8 | p[3]), static_cast<std::uint16_t>(p[4] << 8 | p[5])});
    } else if (key == (kMenuResource << 8 | MENU_REQ_ITEM_VALUE) && n >= sizeof(MENU_ITEM_VALUE_REQ)) {
        MENU_ITEM_VALUE_REQ r;
        std::memcpy(&r, p, sizeof r);
        EXPECT_EQ(r.item[0] << 8 | r.item[1], NITZ_ITEM);
        EXPECT_EQ(r.slot, NITZ_CHOICE_SLOT);
        EXPECT_EQ(r.value_type, 1);
        g_item_texts.push_back(reinterpret_cast<const ucs2_char*>(r.value));
    } else if (key == (kMenuResource << 8 | 0x04) && n >= 4) {
        g_returns.push_back(static_cast<std::uint16_t>(p[2] << 8 | p[3]));
    } else {
        g_menu_other.emplace_back(p, p + n);
    }
    return 0;
}

void MenuSays(std::uint8_t id, std::uint16_t item, std::uint8_t byte4, std::uint8_t byte5 = 0) {
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(8);
        const std::uint8_t bytes[8] = {0, id, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item),
                                       byte4, byte5, 0, 0};
        std::memcpy(m, bytes, sizeof bytes);
        CLProxy proxy{};
        CLProxy_Init(&proxy, &CLProxyMenu_Class, NITZ_OBJECT, kMenuResource, 0, 0);
        ConnLayer_SendResponse(&proxy, &g_menu, m);
    });
    Settle();
}
void Choose(std::uint16_t item) { MenuSays(0x00, item, 3); }

const ucs2_char* Txt(std::uint16_t id) { return TEXT_ID(id); }

// ---- The notes ----

struct NoteSeen {
    const void* panel;
    AttrWord kind;
    std::uint16_t text;
};
// The notes asked for since the recorder was reset, read at once (the
// application's note block is reused by its next note).
std::vector<NoteSeen> g_notes;
std::size_t g_notes_read = 0;
void ReadNotes() {
    std::vector<PANEL_MSG_SERVICE> shown;
    for (const service_recorder::Seen& s : service_recorder::seen()) {
        if (s.object != UI_SERVICE_NOTES || s.payload.size() < sizeof(PANEL_MSG_SERVICE)) continue;
        PANEL_MSG_SERVICE m;
        std::memcpy(&m, s.payload.data(), sizeof m);
        if (m.a2 != 0) shown.push_back(m);
    }
    for (std::size_t i = g_notes_read; i < shown.size(); ++i) {
        const auto* w = reinterpret_cast<const AttrWord*>(shown[i].a2);
        const auto* text = reinterpret_cast<const ucs2_char*>(w[2]);
        g_notes.push_back({reinterpret_cast<const void*>(shown[i].a1), w[0], static_cast<std::uint16_t>(text - TEXT_ID(0))});
    }
    g_notes_read = shown.size();
}

// ---- The application ----

nitzApplication* A() { return nitz_instance(); }
std::uint8_t Wait() {
    std::uint8_t w = 0;
    InUi([&] { w = A()->wait; });
    return w;
}
std::uint16_t Choice() {
    std::uint16_t c = 0;
    InUi([&] { c = A()->choice; });
    return c;
}

void Fresh() {
    InUi([] {
        g_time_requests.clear();
        g_currents.clear();
        g_item_texts.clear();
        g_returns.clear();
        g_menu_other.clear();
        g_write_status = 1;
        g_set_status = 1;
        g_hold_writes = false;
        service_recorder::reset();
        g_notes.clear();
        g_notes_read = 0;
    });
}

// The application made and started as the start table does, the settings
// reply given.
void StartWith(const Bytes& settings) {
    Fresh();
    g_settings_reply = settings;
    InUi([] {
        // The instance of the case before leaves the communication manager
        // with its blocks: the start table makes it once per phone start.
        if (nitzApplication* old = nitz_instance()) {
            CM_ComMgr_Unregister(old);
            SM_Free(old->note);
            SM_Free(old->pending_time);
            SM_Free(old->confirm);
        }
        nitzApplication_create(NITZ_OBJECT);
        ooc_send0(nitz_instance(), CL_START);
    });
    Settle();
}

void* Query() {
    void* q = nullptr;
    InUi([&] { q = confq_deleg_top(); });
    return q;
}
bool QueryShown() {
    return SettleUntil([] {
        auto* q = confq_deleg_top();
        return q && PanelOf(q) && (q->g.panel_state == SM_PANEL_OPEN_RELEASABLE || q->g.panel_state == SM_PANEL_OPEN_REPLACEABLE);
    });
}
unsigned QueryStarts() {
    unsigned n = 0;
    InUi([&] { n = confq_deleg_starts(); });
    return n;
}
bool QueryGone() {
    return SettleUntil([] { return confq_deleg_live() == 0; });
}

std::uint8_t Source() {
    std::uint8_t s = 0xAA;
    InUi([&s] { EXPECT_EQ(time_source_read(&s), 0); });
    return s;
}

void (*g_body)() = nullptr;
bool g_real_menu = false;

// The phone's roots with the network time's entry in the main menu.
MENU_ELEMENT_STATE g_root_state;
MENU_ELEMENT* g_root_children[2];
MENU_ELEMENT g_root;
MENU_ELEMENT* g_roots[2];

void RunPhone(void (*body)(), bool real_menu = false) {
    g_body = body;
    g_real_menu = real_menu;
    PhoneExtras extras;
    extras.routes = {{kTimeObject, ui_scenario::kUi}, {kMenuObject, ui_scenario::kUi}, {NITZ_OBJECT, ui_scenario::kUi}};
    pmm_test_folder_anew();
    extras.before_groups = [] { pmm_init(); };
    UsePhoneExtras(extras);
    dialog_test::Run([] {
        ASSERT_TRUE(pmm_started());
        InUi([] {
            standin_server_create(&g_time, kTimeObject, kTimeResource, TimeHandle);
            CM_ComMgr_SetReady(&g_time);
            if (!g_real_menu) {
                standin_server_create(&g_menu, kMenuObject, kMenuResource, MenuHandle);
                CM_ComMgr_SetReady(&g_menu);
            } else {
                g_root_state = MENU_ELEMENT_STATE{};
                g_root_children[0] = nitz_menu_entry();
                g_root_children[1] = nullptr;
                g_root = MENU_ELEMENT{&g_root_state, nullptr, menu_pack(MENU_ROOT_MAIN, MENU_TYPE_SUBMENU, 0),
                                      g_root_children, nullptr, nullptr, nullptr, 0};
                g_roots[0] = &g_root;
                g_roots[1] = nullptr;
                MenuServer_tree_use(g_roots, nullptr);
                MenuServer_create(MENU_SERVER_OBJECT);
                ooc_send0(MenuServer_object(), CL_START);
            }
            settings_items_clear_for_test();
            const std::uint8_t formats[3] = {TIME_CLOCK_24, DATE_ORDER_DMY, DATE_SEP_DOT};
            ASSERT_EQ(time_format_setting_write(formats), 0);
            ASSERT_EQ(time_source_write(TIME_SOURCE_NEVER_SET), 0);
        });
        if (!::testing::Test::HasFatalFailure()) g_body();
        if (g_real_menu) InUi([] { MenuServer_tree_use(nullptr, nullptr); });
        pmm_stop();
    });
}

// ---- Cases ----

// The settings reply decides the choice shown: setting 8's value, off for
// any other value, for a reply without setting 8 and for a failed read.
void SettingsRead() {
    struct Case {
        const char* name;
        Bytes reply;
        std::uint16_t choice;
        std::uint16_t text;
    };
    const Case cases[] = {
        {"automatic", SettingsReply(1), NITZ_ITEM_AUTOMATIC, NITZ_TXT_AUTOMATIC},
        {"ask first", SettingsReply(2), NITZ_ITEM_ASK, NITZ_TXT_ASK},
        {"off", SettingsReply(3), NITZ_ITEM_OFF, NITZ_TXT_OFF},
        {"a value outside the three", SettingsReply(7), NITZ_ITEM_OFF, NITZ_TXT_OFF},
        {"no sub-block for setting 8", SettingsReply(0), NITZ_ITEM_OFF, NITZ_TXT_OFF},
        {"a failed read", SettingsReply(1, 4), NITZ_ITEM_OFF, NITZ_TXT_OFF},
        {"a reply cut inside the sub-blocks", Bytes{0, 0x20, 1, 9, 5, 8, 1, 0, 0, 2}, NITZ_ITEM_OFF, NITZ_TXT_OFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWith(c.reply);
        ASSERT_EQ(TimeRequests(0x1F).size(), 1u);
        EXPECT_EQ(TimeRequests(0x1F)[0], (Bytes{0, 0x1F, 1, 0}));
        EXPECT_EQ(Wait(), NITZ_WAIT_IDLE);
        InUi([] { EXPECT_EQ(A()->activation, NITZ_ACTIVE); });
        EXPECT_EQ(Choice(), c.choice);
        EXPECT_EQ(g_currents, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{c.choice, NITZ_ITEM}}));
        // The item shown (menu message 2, byte 5 = 4) gets the choice's text.
        MenuSays(0x02, NITZ_ITEM, 0, 4);
        EXPECT_EQ(g_item_texts, std::vector<const ucs2_char*>{Txt(c.text)});
    }
}

// Before the settings reply nothing is set up: selections and the item's
// requests go unanswered; after it, the item's text goes out for message 1
// with byte 5 = 1 and for message 2 with byte 5 = 4 of item 1628 only.
void ItemText() {
    StartWith({});
    EXPECT_EQ(Wait(), NITZ_WAIT_SETTINGS);
    Choose(NITZ_ITEM_AUTOMATIC);
    MenuSays(0x02, NITZ_ITEM, 0, 4);
    MenuSays(0x01, NITZ_ITEM, 0, 1);
    EXPECT_TRUE(TimeRequests(0x1D).empty());
    EXPECT_TRUE(g_item_texts.empty());
    g_settings_reply = SettingsReply(2);
    InUi([] {
        // The reply as the server would send it to the waiting application.
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(g_settings_reply.size()));
        std::memcpy(m, g_settings_reply.data(), g_settings_reply.size());
        CLProxy proxy{};
        CLProxy_Init(&proxy, &CLProxyMenu_Class, NITZ_OBJECT, kTimeResource, 0, 0);
        ConnLayer_SendResponse(&proxy, &g_time, m);
    });
    Settle();
    ASSERT_EQ(Choice(), NITZ_ITEM_ASK);
    struct Case {
        std::uint8_t id;
        std::uint16_t item;
        std::uint8_t byte5;
        bool text;
    };
    const Case cases[] = {{0x02, NITZ_ITEM, 4, true},  {0x02, NITZ_ITEM, 9, false}, {0x02, 1629, 4, false},
                          {0x01, NITZ_ITEM, 1, true},  {0x01, NITZ_ITEM, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.id) << " " << c.item << " " << int(c.byte5));
        g_item_texts.clear();
        MenuSays(c.id, c.item, 0, c.byte5);
        EXPECT_EQ(g_item_texts, c.text ? std::vector<const ucs2_char*>{Txt(NITZ_TXT_ASK)} : std::vector<const ucs2_char*>{});
    }
}

// A selection writes setting 8 (also the choice already current), and the
// write result gives the choice's note (status 1 or 11) or the error note,
// then the menu returns to item 1628; the choice shown waits for the
// server's setting-changed indication.
void ChoicesWritten() {
    struct Case {
        const char* name;
        std::uint16_t current;  // setting 8 at start
        std::uint16_t item;
        std::uint8_t status;
        std::uint8_t value;
        const void* note;
        AttrWord kind;
        std::uint16_t text;
    };
    const Case cases[] = {
        {"automatic", 3, NITZ_ITEM_AUTOMATIC, 1, 1, &NOTE_WAIT, 3, NITZ_TXT_SET_AUTOMATIC},
        {"ask first", 3, NITZ_ITEM_ASK, 1, 2, &NOTE_WAIT, 3, NITZ_TXT_SET_ASK},
        {"off", 1, NITZ_ITEM_OFF, 1, 3, &NOTE_WAIT, 3, NITZ_TXT_SET_OFF},
        {"the current choice again", 2, NITZ_ITEM_ASK, 1, 2, &NOTE_WAIT, 3, NITZ_TXT_SET_ASK},
        {"status 11 counts as done", 3, NITZ_ITEM_AUTOMATIC, 11, 1, &NOTE_WAIT, 3, NITZ_TXT_SET_AUTOMATIC},
        {"a refused write", 3, NITZ_ITEM_AUTOMATIC, 4, 1, &NOTE_WARNING, 5, NITZ_TXT_SET_OFF},
        {"status 0 is no success", 3, NITZ_ITEM_ASK, 0, 2, &NOTE_WARNING, 5, NITZ_TXT_SET_OFF},
        {"another item is off", 1, 1700, 1, 3, &NOTE_WAIT, 3, NITZ_TXT_SET_OFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWith(SettingsReply(c.current));
        const std::uint16_t before = Choice();
        g_write_status = c.status;
        g_currents.clear();
        Choose(c.item);
        ASSERT_EQ(TimeRequests(0x1D).size(), 1u);
        EXPECT_EQ(TimeRequests(0x1D)[0], (Bytes{0, 0x1D, 8, 0, 0, c.value, 0, 0}));
        InUi([] { ReadNotes(); });
        ASSERT_EQ(g_notes.size(), 1u);
        EXPECT_EQ(g_notes[0].panel, c.note);
        EXPECT_EQ(g_notes[0].kind, c.kind);
        EXPECT_EQ(g_notes[0].text, c.text);
        EXPECT_EQ(g_returns, std::vector<std::uint16_t>{NITZ_ITEM});
        EXPECT_EQ(Wait(), NITZ_WAIT_IDLE);
        EXPECT_EQ(Choice(), before) << "the choice follows the server's indication";
        EXPECT_TRUE(g_currents.empty());
    }
}

// The setting-changed indication sets the choice in any wait state; other
// settings and other sub-blocks change nothing.
void SettingIndications() {
    StartWith(SettingsReply(3));
    struct Case {
        const char* name;
        Bytes ind;
        std::uint16_t choice;
        bool marked;
    };
    const Case cases[] = {
        {"to ask first", SettingChanged(8, 3, 2), NITZ_ITEM_ASK, true},
        {"to automatic", SettingChanged(8, 2, 1), NITZ_ITEM_AUTOMATIC, true},
        {"to an unknown value: off", SettingChanged(8, 1, 9), NITZ_ITEM_OFF, true},
        {"another setting", SettingChanged(4, 1, 2), NITZ_ITEM_OFF, false},
        {"another sub-block", SettingChanged(8, 3, 1, 1), NITZ_ITEM_OFF, false},
        {"a short indication", Bytes{1, 0x09, 0, 1, 5, 8, 8, 0, 0, 3, 0}, NITZ_ITEM_OFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_currents.clear();
        Indication(c.ind);
        EXPECT_EQ(Choice(), c.choice);
        if (c.marked) EXPECT_EQ(g_currents, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{c.choice, NITZ_ITEM}}));
        else EXPECT_TRUE(g_currents.empty());
    }
    // While a write waits for its result.
    InUi([] { g_hold_writes = true; });
    Choose(NITZ_ITEM_ASK);
    EXPECT_EQ(Wait(), NITZ_WAIT_WRITE);
    Indication(SettingChanged(8, 3, 2));
    EXPECT_EQ(Choice(), NITZ_ITEM_ASK);
    EXPECT_EQ(Wait(), NITZ_WAIT_WRITE);
    InUi([] { g_hold_writes = false; });
}

// With ask first: two network times give one question, and yes sets the
// second one; the set's note and the time source follow.
void AskFirstTwoTimesOneQuestion() {
    StartWith(SettingsReply(2));
    const unsigned starts = QueryStarts();
    Indication(NetworkTime(17, 10, 0));
    ASSERT_TRUE(QueryShown());
    EXPECT_EQ(Wait(), NITZ_WAIT_ASKING);
    Indication(NetworkTime(18, 11, 30));
    EXPECT_EQ(QueryStarts(), starts + 1) << "one question";
    EXPECT_TRUE(TimeRequests(0x01).empty());
    Key(kKeyB);  // yes
    ASSERT_TRUE(QueryGone());
    ASSERT_EQ(TimeRequests(0x01).size(), 1u);
    EXPECT_EQ(TimeRequests(0x01)[0], (Bytes{0, 0x01, 0, 1, 1, 12, 0, 5, 0x07, 0xD3, 5, 18, 11, 30, 0, 0}));
    EXPECT_EQ(Wait(), NITZ_WAIT_IDLE);
    InUi([] {
        ReadNotes();
        EXPECT_EQ(A()->answer, 1);
        EXPECT_EQ(A()->pending_time, nullptr);
        EXPECT_EQ(A()->confirm, nullptr);
    });
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(g_notes[0].panel, &NOTE_WAIT);
    EXPECT_EQ(g_notes[0].text, NITZ_TXT_TIME_SET);
    EXPECT_EQ(Source(), 3);
}

// The answers and the set's results: no or the end key sets nothing; a
// refused set shows the error note and leaves the time source; each ends
// with every block freed and the next network time asked about again.
void AnswersAndSetResults() {
    struct Case {
        const char* name;
        std::uint16_t key;
        std::uint8_t set_status;
        bool set;
        const void* note;
        std::uint16_t text;
        std::uint8_t source;
    };
    const Case cases[] = {
        {"yes", kKeyB, 1, true, &NOTE_WAIT, NITZ_TXT_TIME_SET, 3},
        {"no", kKeySelect, 1, false, nullptr, 0, 0},
        {"the end key", kKeyEnd, 1, false, nullptr, 0, 0},
        {"yes, the set refused", kKeyB, 4, true, &NOTE_WARNING, NITZ_TXT_SET_OFF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWith(SettingsReply(2));
        InUi([] { ASSERT_EQ(time_source_write(TIME_SOURCE_NEVER_SET), 0); });
        g_set_status = c.set_status;
        unsigned blocks = 0;
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            g_time_requests.clear();
            g_notes.clear();
            Indication(NetworkTime(17, 10, static_cast<std::uint8_t>(round)));
            ASSERT_TRUE(QueryShown());
            Key(c.key);
            ASSERT_TRUE(QueryGone());
            Settle();
            EXPECT_EQ(TimeRequests(0x01).size(), c.set ? 1u : 0u);
            InUi([] { ReadNotes(); });
            if (c.note) {
                ASSERT_EQ(g_notes.size(), 1u);
                EXPECT_EQ(g_notes[0].panel, c.note);
                EXPECT_EQ(g_notes[0].text, c.text);
                if (c.note == &NOTE_WARNING) EXPECT_EQ(g_notes[0].kind, 5u);
            } else {
                EXPECT_TRUE(g_notes.empty());
            }
            EXPECT_EQ(Wait(), NITZ_WAIT_IDLE);
            InUi([] {
                EXPECT_EQ(A()->pending_time, nullptr);
                EXPECT_EQ(A()->confirm, nullptr);
                EXPECT_EQ(A()->query, nullptr);
            });
            // The settings record's first write keeps its blocks: the
            // rounds after the first end where the first did.
            if (round == 0) blocks = LiveBlocks();
            else EXPECT_EQ(LiveBlocks(), blocks) << "the question's and the time's blocks are freed";
        }
        EXPECT_EQ(Source(), c.source);
    }
}

// With automatic or off, or before the settings reply, a network time asks
// nothing and sends nothing; a short indication is dropped.
void NoQuestion() {
    struct Case {
        const char* name;
        Bytes settings;
        Bytes ind;
    };
    const Case cases[] = {
        {"automatic", SettingsReply(1), NetworkTime(17, 10, 0)},
        {"off", SettingsReply(3), NetworkTime(17, 10, 0)},
        {"settings not read yet", Bytes{}, NetworkTime(17, 10, 0)},
        {"ask first, a short indication", SettingsReply(2), Bytes{1, 0x03, 0, 1, 1, 12, 0, 5, 0x07, 0xD3, 5, 17, 10, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWith(c.settings);
        const unsigned starts = QueryStarts();
        const unsigned blocks = LiveBlocks();
        g_time_requests.clear();
        Indication(c.ind);
        EXPECT_EQ(QueryStarts(), starts);
        EXPECT_EQ(Query(), nullptr);
        EXPECT_TRUE(g_time_requests.empty());
        EXPECT_EQ(LiveBlocks(), blocks);
        InUi([] { EXPECT_EQ(A()->pending_time, nullptr); });
    }
}

// The question as the user sees it.
void QuestionGolden() {
    StartWith(SettingsReply(2));
    Indication(NetworkTime(17, 10, 0));
    ASSERT_TRUE(QueryShown());
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("nitz_question", gdi_lcd_disp));
    Key(kKeySelect);
    ASSERT_TRUE(QueryGone());
}

// On the real menu server: the entry shows its label over the current
// choice's text; entering it lists the three choices at the current one;
// a selection there writes the setting.
void MenuList() {
    StartWith(SettingsReply(2));
    InUi([] { srvms_open_menu_request(MENU_ROOT_MAIN, 0); });
    ASSERT_TRUE(SettleUntil([] { return MenuServer_open() && MenuServer_current() && A()->wait == NITZ_WAIT_IDLE; }));
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("nitz_menu_entry", gdi_lcd_disp));
    Key(kKeySelect);
    ASSERT_TRUE(SettleUntil([] { return MenuServer_current() && menu_id(MenuServer_current()) == NITZ_ITEM; }));
    Settle();
    EXPECT_EQ(MenuServer_focused_index(), 2) << "ask first, the current choice";
    EXPECT_TRUE(golden::MatchesGolden("nitz_menu_choices", gdi_lcd_disp));
    Key(kKeySelect);
    ASSERT_TRUE(SettleUntil([] { return !TimeRequests(0x1D).empty() && A()->wait == NITZ_WAIT_IDLE; }));
    EXPECT_EQ(TimeRequests(0x1D)[0], (Bytes{0, 0x1D, 8, 0, 0, 2, 0, 0}));
}

TEST(Nitz, SettingsReplyDecidesTheChoice) { RunPhone(SettingsRead); }
TEST(Nitz, ItemTextOnceSetUp) { RunPhone(ItemText); }
TEST(Nitz, ChoiceWrittenWithItsNote) { RunPhone(ChoicesWritten); }
TEST(Nitz, SettingChangedIndication) { RunPhone(SettingIndications); }
TEST(Nitz, AskFirstTwoNetworkTimesOneQuestionYesSetsTheSecond) { RunPhone(AskFirstTwoTimesOneQuestion); }
TEST(Nitz, AnswersAndSetResults) { RunPhone(AnswersAndSetResults); }
TEST(Nitz, AutomaticAndOffAskNothing) { RunPhone(NoQuestion); }
TEST(Nitz, QuestionGolden) { RunPhone(QuestionGolden); }
TEST(Nitz, MenuListGolden) { RunPhone(MenuList, true); }

}  // namespace
}  // namespace nitz_test
