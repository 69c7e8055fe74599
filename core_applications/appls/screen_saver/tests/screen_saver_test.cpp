// The screen saver on a running UI task: the real permanent memory on a
// test folder with the settings' record set of group 0xD5, the real panel
// server with the clock and image panels, the real time editor and notes
// (seen at the recording note service); a menu server (0x18) and a time
// server (0x19) that record what they are told and answer as the test
// says; the network server's answers are given as the messages they are. The time-out's timer is read with
// CM_Timer_Started and CM_Timer_Remaining and ended by sending its expiry,
// never waited out.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "RipApp.h"
#include "SettingsRecordSets.h"
#include "StandinServer.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "dialog_frame.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "multipart_deleg.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_app.h"
#include "panel_server.h"
#include "pmm.h"
#include "pmm_defrec.h"
#include "pmm_test_folder.h"
#include "screen_saver_app.h"
#include "service_recorder.h"
#include "text.h"
#include "time_text.h"
#include "ui_scenario.h"
#include "ui_services.h"

namespace scrsaver_test {
namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;
using A = screen_saverApplication;

constexpr std::uint16_t kMenuObject = 0x3F, kTimeObject = 0x1D;
constexpr std::uint8_t kMenuResource = 0x18, kTimeResource = 0x19;

StandinServer g_menu, g_time;
std::vector<Bytes> g_menu_got, g_time_got;

std::uint16_t Keep(std::vector<Bytes>* to, std::uint8_t* p) {
    const std::uint32_t n = kmf_payload_available(p);
    to->push_back(Bytes(p, p + n));
    return 0;
}
std::uint16_t MenuHandle(StandinServer*, void*, std::uint8_t* p, std::uint16_t) { return Keep(&g_menu_got, p); }
std::uint16_t TimeHandle(StandinServer*, void*, std::uint8_t* p, std::uint16_t) { return Keep(&g_time_got, p); }

A* App() { return scrsaver_instance(); }

std::u16string U(const ucs2_char* t) {
    const ucs2_char* s = t ? text_get(t, text_current_language) : nullptr;
    return s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : u"<none>";
}
std::u16string Txt(std::uint16_t id) { return U(TEXT_ID(id)); }

bool In(std::uint8_t state) {
    return SettleUntil([state] { return App() && App()->state == state; });
}

// ---- What the servers were told ----

std::vector<Bytes> Got(const std::vector<Bytes>& from, std::uint8_t id) {
    std::vector<Bytes> out;
    InUi([&] {
        for (const Bytes& b : from)
            if (b.size() >= 2 && b[1] == id) out.push_back(b);
    });
    return out;
}
bool TimeAsked(const Bytes& request) {
    return SettleUntil([&] {
        bool seen = false;
        InUi([&] {
            for (const Bytes& b : g_time_got) seen = seen || b == request;
        });
        return seen;
    });
}
// The texts sent for an item's slot, in order.
std::vector<std::u16string> Lines(std::uint16_t item, std::uint8_t slot) {
    std::vector<std::u16string> out;
    for (const Bytes& b : Got(g_menu_got, MENU_REQ_ITEM_VALUE)) {
        MENU_ITEM_VALUE_REQ r;
        if (b.size() < sizeof r) continue;
        std::memcpy(&r, b.data(), sizeof r);
        if ((r.item[0] << 8 | r.item[1]) != item || r.slot != slot) continue;
        EXPECT_EQ(r.value_type, 1);
        out.push_back(U(reinterpret_cast<const ucs2_char*>(r.value)));
    }
    return out;
}
std::u16string LastLine(std::uint16_t item, std::uint8_t slot) {
    const auto l = Lines(item, slot);
    return l.empty() ? u"<none>" : l.back();
}
// The current items made, {item, menu}.
std::vector<std::pair<std::uint16_t, std::uint16_t>> Currents() {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
    for (const Bytes& b : Got(g_menu_got, MENU_REQ_CURRENT))
        if (b.size() >= 6) out.push_back({static_cast<std::uint16_t>(b[2] << 8 | b[3]), static_cast<std::uint16_t>(b[4] << 8 | b[5])});
    return out;
}

// The notes shown: {descriptor, first text, second text}.
struct NoteSeen {
    OocWord descriptor;
    std::u16string first, second;
};
std::vector<NoteSeen> Notes() {
    std::vector<NoteSeen> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_NOTES)) {
        if (m.a2 == 0) continue;
        const auto* w = reinterpret_cast<const AttrWord*>(m.a2);
        const auto* v = reinterpret_cast<const AttrWord*>(m.a3);
        out.push_back({m.a1, U(reinterpret_cast<const ucs2_char*>(w[2])),
                       v ? U(reinterpret_cast<const ucs2_char*>(v[2])) : u""});
    }
    return out;
}
NoteSeen LastNote() {
    const auto n = Notes();
    return n.empty() ? NoteSeen{0, u"<none>", u""} : n.back();
}

// ---- Messages to the application ----

void From(StandinServer* server, Bytes bytes) {
    InUi([server, bytes] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
        std::memcpy(m, bytes.data(), bytes.size());
        standin_server_answer(server, App(), m);
    });
}
void Indication(std::uint16_t key, Bytes bytes) {
    InUi([key, bytes] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
        std::memcpy(m, bytes.data(), bytes.size());
        ooc_send(App(), CL_MESSAGE_IN, 0, ooc_ptr(m), key);
    });
}
// The panel server's display context: the idle screen (kind 2), another
// idle layout (1), a menu (3) or anything else (0).
void Display(std::uint8_t kind) {
    Bytes b(52, 0);
    b[1] = 0x54;
    if (kind == 1 || kind == 2) b[19] = 1;
    if (kind == 1) b[36] = 1;
    if (kind == 3) b[5] = 1;
    Indication(0x0E54, b);
}
void KeyInd(std::uint16_t key, std::uint8_t press) {
    Indication(0x0C00, {0, 0x00, 0, 1, 1, 6, static_cast<std::uint8_t>(key >> 8), static_cast<std::uint8_t>(key), press});
}
void Select(std::uint16_t item) {
    From(&g_menu, {0, 0x00, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), 3, 0});
}
void EndNote(std::uint8_t data = 2) {
    InUi([data] { ooc_send(App(), PANELAPP_NOTIFIED, SCRSAVER_NTF_NOTE_ENDED, data, 0); });
}

// ---- The timer ----

std::uint32_t Started() {
    std::uint32_t t = 0;
    InUi([&] { t = CM_Timer_Started(App()->timer); });
    return t;
}
std::uint32_t Remaining() {
    std::uint32_t t = 0;
    InUi([&] { t = CM_Timer_Remaining(App()->timer); });
    return t;
}
// The timer ended as its expiry, after checking its owner.
void Fire(std::uint8_t owner) {
    InUi([owner] {
        g_time_got.clear();
        ASSERT_EQ(App()->timer_owner, owner);
        ASSERT_NE(CM_Timer_Remaining(App()->timer), 0u) << "the timer runs";
        CM_Timer_Stop(App()->timer);
        ooc_send(App(), CM_TIMER_EXPIRY, App()->timer, 1, 0);
    });
}

// ---- Flows ----

void Fresh() {
    service_recorder::reset();
    InUi([] {
        g_menu_got.clear();
        g_time_got.clear();
    });
}

// Made and started as the start table does; the network answers with
// service (status 0).
void Start(std::uint8_t status = 0) {
    InUi([] {
        scrsaver_destroy();
        screen_saverApplication_create(SCRSAVER_OBJECT);
        ooc_send0(App(), CL_START);
    });
    ASSERT_TRUE(In(SCRSAVER_S_NETWORK));
    // The network server's answer (its resource is the phone's own here).
    Indication(0x0A01, {0, 0x01, 0, 1, 0, 3, status});
    ASSERT_TRUE(In(SCRSAVER_S_WAIT_IDLE));
}

// The idle screen: the count starts.
void Idle(std::uint8_t kind = 2) {
    Display(kind);
    ASSERT_TRUE(In(SCRSAVER_S_COUNTING));
}

// The count has run out: the clock settings (format `format`), the start
// of the time indications and the current time `hour`:`minute` are asked
// for and answered; the clock panel opens.
void ClockUp(std::uint16_t format, std::uint8_t hour, std::uint8_t minute) {
    ASSERT_TRUE(In(SCRSAVER_S_CLOCK_SETTINGS));
    ASSERT_TRUE(TimeAsked({0, 0x1F, 1}));
    From(&g_time, {0, 0x20, 1, 2, 5, 8, 1, 0, 0, 1, static_cast<std::uint8_t>(format >> 8),
                   static_cast<std::uint8_t>(format), 5, 8, 2, 0, 0, 1, 0, 1});
    ASSERT_TRUE(TimeAsked({0, 0x0C, 2, 1}));
    From(&g_time, {0, 0x0D, 1});
    ASSERT_TRUE(In(SCRSAVER_S_CURRENT_TIME));
    ASSERT_TRUE(TimeAsked({0, 0x0A}));
    // While the clock is up the phone's screen stays the one at rest.
    rip_app_flags_set({19, 20});
    From(&g_time, {0, 0x0B, 1, 2, 1, 12, 1, 1, 0x07, 0xE3, 1, 4, hour, minute, 30, 0, 4, 4, 1, 0});
    ASSERT_TRUE(In(SCRSAVER_S_SHOWN));
    ASSERT_TRUE(SettleUntil([] { return PanelOf(App()) && App()->panel_state == SM_PANEL_OPEN_REPLACEABLE; }));
}

std::u16string PanelText() {
    std::u16string t;
    InUi([&] { t = U(scrsaver_panel_clock_text(PanelOf(App()))); });
    return t;
}

std::u16string TimeText(std::uint8_t hour, std::uint8_t minute, std::uint8_t format) {
    ucs2_char t[TIME_TEXT_UNITS] = {};
    time_text_format(hour | minute << 8, t, format, false, false);
    return std::u16string(reinterpret_cast<const char16_t*>(t));
}

// The screen saver menu entered: the display is another one than the idle
// screen, the count stops and the menu's choices are taken.
void ToMenu() {
    Display(3);
    ASSERT_TRUE(In(SCRSAVER_S_IDLE));
    InUi([] { EXPECT_EQ(App()->timer_owner, 0); });
}

DialogFrame* Editor() { return App() ? static_cast<DialogFrame*>(App()->time_editor) : nullptr; }
bool EditorShown() {
    return SettleUntil([] {
        return App()->state == SCRSAVER_S_EDITOR && Editor() && Editor()->state == 2 &&
               Editor()->panel_state == SM_PANEL_OPEN_REPLACEABLE;
    });
}
void Type(const char16_t* text) {
    InUi([text] { ooc_send(Editor(), PANELAPP_NOTIFIED, MP_NTF_TEXT, 0, ooc_ptr(text)); });
}
std::vector<std::uint16_t> EditorValues() {
    std::vector<std::uint16_t> v;
    InUi([&] {
        if (App()->editor_request) v = {App()->editor_request->values[0], App()->editor_request->values[1]};
    });
    return v;
}

ScrsaverSettings Stored() {
    std::uint8_t b[SCRSAVER_RECORD_BYTES] = {};
    ScrsaverSettings s{};
    EXPECT_EQ(pmm_defrec_read(scrsaver_settings_set(), SCRSAVER_SETTINGS_ITEM, -1, sizeof b, b), PMM_OK);
    scrsaver_record_decode(b, sizeof b, &s);
    return s;
}
void Store(std::uint16_t record, Bytes bytes) {
    void* copy = os_block_alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(copy, bytes.data(), bytes.size());
    EXPECT_EQ(pmm_defrec_write(scrsaver_settings_set(), SCRSAVER_SETTINGS_ITEM | record, -1,
                               static_cast<std::int32_t>(bytes.size()), copy),
              PMM_OK);
}

// ---- Scenarios ----

// The main road: on the idle screen the default 2-minute time-out runs as
// one timer of 24000 ticks; ended, it asks the clock's settings and the
// time and opens the clock panel with the time (golden); a key on the
// panel closes it, the time indications are stopped and the count starts
// again from the full time-out.
void MainRoad() {
    Fresh();
    Start();
    Idle();
    EXPECT_EQ(Started(), 24000u);
    EXPECT_GT(Remaining(), 0u) << "the count runs";
    Fire(SCRSAVER_TIMER_FIRST);
    ClockUp(2, 13, 5);
    EXPECT_EQ(PanelText(), TimeText(13, 5, TIME_CLOCK_24));
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("scrsaver_clock", gdi_lcd_disp));
    // A time indication brings the panel up to date.
    Indication(0x190F, {0, 0x0F, 1, 1, 1, 12, 1, 1, 0x07, 0xE3, 1, 4, 13, 6, 0, 0});
    EXPECT_TRUE(SettleUntil([] { return PanelText() == TimeText(13, 6, TIME_CLOCK_24); }));
    EXPECT_EQ(App()->state, SCRSAVER_S_SHOWN);

    Key(0xE008);
    ASSERT_TRUE(TimeAsked({0, 0x0C, 2, 2})) << "the time indications stopped";
    EXPECT_TRUE(SettleUntil([] { return PanelOf(App()) == nullptr; })) << "the clock panel closed";
    From(&g_time, {0, 0x0D, 1});
    ASSERT_TRUE(In(SCRSAVER_S_COUNTING));
    EXPECT_EQ(Started(), 24000u);
    InUi([] { EXPECT_EQ(App()->stack.depth, 0); });
}

// A key while counting restarts the count from the full time-out; a key
// while the display is not idle leaves the count stopped.
void KeyRestartsTheCount() {
    Fresh();
    Start();
    Idle();
    ASSERT_TRUE(SettleUntil([] {
        std::uint32_t r = 0;
        r = CM_Timer_Remaining(App()->timer);
        return r != 0 && r < 23995;
    }));
    {
        // The restart counts from the instant the clock stands at, however
        // long a busy machine takes to read the count afterwards.
        kt::ClockHold hold;
        const std::uint32_t before = Remaining();
        KeyInd(0x0035, 1);
        ASSERT_TRUE(In(SCRSAVER_S_COUNTING));
        EXPECT_EQ(Started(), 24000u);
        EXPECT_EQ(Remaining(), 24000u) << "counted again from the start";
        EXPECT_LT(before, 24000u);
    }
    // The end key's press counts as a key flag, and the display is
    // evaluated again: still idle, the count runs.
    KeyInd(0xE002, 1);
    ASSERT_TRUE(In(SCRSAVER_S_COUNTING));
    EXPECT_EQ(App()->key_flag, 1);
    KeyInd(0xE002, 0);
    EXPECT_EQ(App()->key_flag, 0);
    // Not idle: nothing counts, a key changes nothing.
    Display(0);
    ASSERT_TRUE(In(SCRSAVER_S_NOT_IDLE));
    EXPECT_EQ(Remaining(), 0u);
    KeyInd(0x0035, 1);
    ASSERT_TRUE(In(SCRSAVER_S_NOT_IDLE));
    EXPECT_EQ(Remaining(), 0u);
    // A short or empty key indication is dropped.
    Indication(0x0C00, {0, 0x00, 0, 1, 1});
    Indication(0x0C00, {0});
    ASSERT_TRUE(In(SCRSAVER_S_NOT_IDLE));
    Idle();
}

// 5 minutes: one run of 60000 ticks, then the clock. A user-defined 60:00:
// eleven more runs of 60000 ticks before the clock.
void FiveMinutesAndAnHour() {
    Fresh();
    Start();
    Idle();
    ToMenu();
    Select(SCRSAVER_ITEM_5MIN);
    ASSERT_TRUE(In(SCRSAVER_S_CONFIRM_NOTE));
    EXPECT_EQ(LastNote().descriptor, ooc_ptr(&NOTE_WAIT));
    EXPECT_EQ(LastNote().first, Txt(SCRSAVER_TXT_CHOSEN));
    EndNote();
    ASSERT_TRUE(In(SCRSAVER_S_IDLE));
    EXPECT_EQ(Stored().code, SCRSAVER_CODE_5MIN);
    EXPECT_EQ(Currents().back(), (std::pair<std::uint16_t, std::uint16_t>{SCRSAVER_ITEM_5MIN, SCRSAVER_ITEM_TIMEOUT}));
    EXPECT_EQ(LastLine(SCRSAVER_ITEM_TIMEOUT, 2), u"5 minutes");
    Idle();
    EXPECT_EQ(Started(), 60000u);
    Fire(SCRSAVER_TIMER_FIRST);
    ASSERT_TRUE(In(SCRSAVER_S_CLOCK_SETTINGS)) << "one run";

    Fresh();
    Start();
    Idle();
    ToMenu();
    Select(SCRSAVER_ITEM_USER);
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(EditorValues(), (std::vector<std::uint16_t>{5, 0})) << "the stored 300 seconds";
    Type(u"60:00");
    ASSERT_TRUE(In(SCRSAVER_S_CONFIRM_NOTE));
    EXPECT_EQ(U(scrsaver_user_text()), u"60:00");
    EndNote();
    ASSERT_TRUE(In(SCRSAVER_S_IDLE));
    EXPECT_EQ(Stored().code, SCRSAVER_CODE_USER + 3600);
    EXPECT_EQ(Stored().user_seconds, 3600);
    EXPECT_EQ(LastLine(SCRSAVER_ITEM_TIMEOUT, 2), u"60:00");
    EXPECT_EQ(Currents().back(), (std::pair<std::uint16_t, std::uint16_t>{SCRSAVER_ITEM_USER, SCRSAVER_ITEM_TIMEOUT}));
    EXPECT_EQ(Got(g_menu_got, 0x1D), (std::vector<Bytes>{{0, 0x1D, 0x0C, 1}}));
    Idle();
    EXPECT_EQ(Started(), 60000u);
    Fire(SCRSAVER_TIMER_FIRST);
    for (int run = 0; run < 11 && !::testing::Test::HasFatalFailure(); ++run) {
        ASSERT_TRUE(In(SCRSAVER_S_COUNTING_MORE)) << run;
        EXPECT_EQ(Started(), 60000u);
        Fire(SCRSAVER_TIMER_MORE);
    }
    ASSERT_TRUE(In(SCRSAVER_S_CLOCK_SETTINGS)) << "after twelve runs";
    EXPECT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; }));
}

// User-defined times out of range: 00:03 gives the note of the shortest
// time with the limit 0:5 and the editor again at 00:05; 61:00 the note of
// the longest with 60:0 and the editor at 60:00. The limits themselves are
// taken. Ending a range note with the end key gives the editing up.
void OutOfRange() {
    struct Case {
        const char16_t* typed;
        std::uint16_t note;
        const char16_t* limit;
        std::vector<std::uint16_t> editor;
        const char16_t* accepted;
        std::uint16_t seconds;
    };
    const Case cases[] = {{u"00:03", SCRSAVER_TXT_TOO_SHORT, u"0:5", {0, 5}, u"00:05", 5},
                          {u"61:00", SCRSAVER_TXT_TOO_LONG, u"60:0", {60, 0}, u"60:00", 3600},
                          {u"00:04", SCRSAVER_TXT_TOO_SHORT, u"0:5", {0, 5}, u"60:00", 3600},
                          {u"60:01", SCRSAVER_TXT_TOO_LONG, u"60:0", {60, 0}, u"00:05", 5}};
    Fresh();
    Start();
    Idle();
    ToMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed, c.typed + 5));
        Select(SCRSAVER_ITEM_USER);
        ASSERT_TRUE(EditorShown());
        Type(c.typed);
        ASSERT_TRUE(In(SCRSAVER_S_RANGE_NOTE));
        EXPECT_EQ(LastNote().descriptor, ooc_ptr(&NOTE_NOTICE_HEADED));
        EXPECT_EQ(LastNote().first, Txt(c.note));
        EXPECT_EQ(LastNote().second, c.limit);
        EndNote(2);
        ASSERT_TRUE(EditorShown());
        EXPECT_EQ(EditorValues(), c.editor);
        Type(c.accepted);
        ASSERT_TRUE(In(SCRSAVER_S_CONFIRM_NOTE));
        EndNote();
        ASSERT_TRUE(In(SCRSAVER_S_IDLE));
        EXPECT_EQ(Stored().user_seconds, c.seconds);
        InUi([] { EXPECT_EQ(App()->stack.depth, 1) << "only the menu's return point"; });
    }
    // The end key on the range note: no change.
    Select(SCRSAVER_ITEM_USER);
    ASSERT_TRUE(EditorShown());
    Type(u"00:00");
    ASSERT_TRUE(In(SCRSAVER_S_RANGE_NOTE));
    EndNote(1);
    ASSERT_TRUE(In(SCRSAVER_S_IDLE));
    EXPECT_EQ(Stored().user_seconds, 5);
    InUi([] { EXPECT_EQ(App()->editor_request, nullptr); });
    EXPECT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; }));
    // Back on the idle screen the new time-out counts.
    Display(2);
    ASSERT_TRUE(In(SCRSAVER_S_COUNTING));
    EXPECT_EQ(Started(), 1000u);
}

// The clock's setting 1 with English, whose time format text starts with
// 'h', is the 12-hour clock: 13:05 shows with the afternoon's text.
void TwelveHourClock() {
    ASSERT_EQ(Txt(SCRSAVER_TXT_TIME_FORMAT).substr(0, 1), u"h");
    Fresh();
    Start();
    Idle();
    Fire(SCRSAVER_TIMER_FIRST);
    ClockUp(1, 13, 5);
    EXPECT_EQ(App()->clock_format, TIME_CLOCK_12);
    EXPECT_EQ(PanelText(), TimeText(13, 5, TIME_CLOCK_12) + u" " + Txt(SCRSAVER_TXT_PM));
    Indication(0x190F, {0, 0x0F, 1, 1, 1, 12, 1, 1, 0x07, 0xE3, 1, 4, 9, 41, 0, 0});
    EXPECT_TRUE(SettleUntil([] { return PanelText() == TimeText(9, 41, TIME_CLOCK_12) + u" " + Txt(SCRSAVER_TXT_AM); }));
    // The call server's indication ends it.
    Indication(0x0153, {0, 0x53});
    ASSERT_TRUE(TimeAsked({0, 0x0C, 2, 2}));
    From(&g_time, {0, 0x0D, 1});
    ASSERT_TRUE(In(SCRSAVER_S_COUNTING));
}

// The file entries the test's file port knows: id -> type.
std::set<std::uint32_t> g_images;
bool Entry(std::uint32_t file, std::uint32_t* type, ucs2_char* name, unsigned units) {
    if (!g_images.count(file)) return false;
    *type = 0x20001;
    const char16_t n[] = u"Sunset";
    if (name && units > 6) std::memcpy(name, n, sizeof n);
    return true;
}
const ScrsaverStorePorts kPorts = {scrsaver_store_phone.read, scrsaver_store_phone.write, Entry};

// The chosen image is handed to the image panel before the count and named
// in the menu; deleted while counting, the next display check reads the
// settings again and falls back to the default image of record 1, which
// is stored in record 0.
void DeletedImageFallsBack() {
    static constexpr std::uint32_t kImage = 0x10020, kDefault = 0x10030;
    Fresh();
    InUi([] {
        g_images = {kImage, kDefault};
        scrsaver_store_use(&kPorts);
    });
    Bytes record(scrsaver_settings_default, scrsaver_settings_default + SCRSAVER_RECORD_BYTES);
    record[2] = 0x00, record[1] = 0x01, record[3] = 0x20;
    Store(0, record);
    Store(1, {0, 1, 0, 0x30});
    Start();
    Display(2);
    ASSERT_TRUE(In(SCRSAVER_S_COUNTING)) << "after the image panel took the image";
    EXPECT_EQ(App()->image_file, kImage);
    EXPECT_EQ(App()->image_started, 1);
    EXPECT_EQ(LastLine(SCRSAVER_ITEM_MENU, 2), u"Sunset");
    std::uint32_t shown = 0;
    InUi([&] { shown = scrsaver_panel_image(PanelOf(App())); });
    EXPECT_EQ(shown, kImage);

    InUi([] { g_images.erase(kImage); });
    Indication(0x6D46, {0, 0x46, 0, 2, 0, 1, 0, 0x99, 0, 1, 0, 0x20});
    EXPECT_EQ(App()->image_changed, 1);
    Display(2);
    ASSERT_TRUE(In(SCRSAVER_S_COUNTING));
    EXPECT_EQ(App()->image_file, kDefault);
    EXPECT_EQ(Stored().image, kDefault);
    // A change indication cut short names no more ids than it holds.
    Indication(0x6D46, {0, 0x46, 0, 9, 0, 1, 0});
    EXPECT_EQ(App()->image_changed, 0);
    InUi([] { scrsaver_store_use(nullptr); });
}

// A change of the UI language rebuilds the 2- and 5-minute texts at the
// next display check; another setting changes nothing.
void LanguageChange() {
    Fresh();
    Start();
    Idle();
    const std::size_t before = Lines(SCRSAVER_ITEM_2MIN, 1).size();
    EXPECT_EQ(before, 1u);
    Indication(0x7A01, {0, 0x01, 7, 1});
    Display(2);
    ASSERT_TRUE(In(SCRSAVER_S_COUNTING));
    EXPECT_EQ(Lines(SCRSAVER_ITEM_2MIN, 1).size(), before);
    Indication(0x7A01, {0, 0x01, 6, 35});
    EXPECT_EQ(App()->language_changed, 1);
    Display(2);
    ASSERT_TRUE(In(SCRSAVER_S_COUNTING));
    EXPECT_EQ(Lines(SCRSAVER_ITEM_2MIN, 1).size(), before + 1);
    EXPECT_EQ(LastLine(SCRSAVER_ITEM_2MIN, 1), u"2 minutes");
    EXPECT_EQ(LastLine(SCRSAVER_ITEM_5MIN, 1), u"5 minutes");
    EXPECT_EQ(App()->language_changed, 0);
    EXPECT_EQ(Started(), 24000u);
}

// The first start on a fresh folder reads the default record: on, 2
// minutes, no image; the menu shows it. A failed read: off and nothing
// counted.
std::uint8_t FailRead(std::uint16_t, void*, std::uint32_t) { return 1; }
const ScrsaverStorePorts kFailing = {FailRead, scrsaver_store_phone.write, scrsaver_store_phone.file_entry};

void DefaultRecordOnFirstStart() {
    Fresh();
    Start();
    Idle();
    EXPECT_EQ(App()->on, 1);
    EXPECT_EQ(App()->code, SCRSAVER_CODE_2MIN);
    EXPECT_EQ(App()->active, 1);
    EXPECT_EQ(App()->expiry_kind, 4);
    EXPECT_EQ(App()->image_file, 0u);
    EXPECT_EQ(Started(), 24000u);
    const auto current = Currents();
    ASSERT_EQ(current.size(), 2u);
    EXPECT_EQ(current[0], (std::pair<std::uint16_t, std::uint16_t>{SCRSAVER_ITEM_ON, SCRSAVER_ITEM_MENU}));
    EXPECT_EQ(current[1], (std::pair<std::uint16_t, std::uint16_t>{SCRSAVER_ITEM_2MIN, SCRSAVER_ITEM_TIMEOUT}));
    EXPECT_EQ(LastLine(SCRSAVER_ITEM_MENU, 2), Txt(SCRSAVER_TXT_NO_IMAGE));
    EXPECT_EQ(LastLine(SCRSAVER_ITEM_TIMEOUT, 2), u"2 minutes");
    EXPECT_EQ(U(scrsaver_user_text()), u"05:00");

    Fresh();
    InUi([] { scrsaver_store_use(&kFailing); });
    Start();
    Display(2);
    ASSERT_TRUE(In(SCRSAVER_S_NOT_IDLE)) << "nothing to count";
    EXPECT_EQ(App()->on, 0);
    EXPECT_EQ(Remaining(), 0u);
    InUi([] { scrsaver_store_use(nullptr); });
}

// Turning it off and on from the menu: the confirmations, the stored byte
// and the current item; a restore of the factory settings stores the
// defaults again.
void OnOffAndFactoryRestore() {
    Fresh();
    Start();
    Idle();
    ToMenu();
    Select(SCRSAVER_ITEM_OFF);
    ASSERT_TRUE(In(SCRSAVER_S_CONFIRM_NOTE));
    EXPECT_EQ(LastNote().first, Txt(SCRSAVER_TXT_OFF));
    EndNote();
    ASSERT_TRUE(In(SCRSAVER_S_IDLE));
    EXPECT_EQ(Stored().on, 0);
    EXPECT_EQ(Currents().back(), (std::pair<std::uint16_t, std::uint16_t>{SCRSAVER_ITEM_OFF, SCRSAVER_ITEM_MENU}));
    Select(SCRSAVER_ITEM_ON);
    ASSERT_TRUE(In(SCRSAVER_S_CONFIRM_NOTE));
    EXPECT_EQ(LastNote().first, Txt(SCRSAVER_TXT_ON));
    EndNote();
    ASSERT_TRUE(In(SCRSAVER_S_IDLE));
    EXPECT_EQ(Stored().on, 1);
    Select(SCRSAVER_ITEM_5MIN);
    ASSERT_TRUE(In(SCRSAVER_S_CONFIRM_NOTE));
    EndNote();
    ASSERT_TRUE(In(SCRSAVER_S_IDLE));
    EXPECT_EQ(Stored().code, SCRSAVER_CODE_5MIN);
    // A choice made while the display context told of no menu (the count
    // stopped as not idle): taken, and the count comes back with the idle
    // screen.
    Display(2);
    ASSERT_TRUE(In(SCRSAVER_S_COUNTING));
    Display(0);
    ASSERT_TRUE(In(SCRSAVER_S_NOT_IDLE));
    Select(SCRSAVER_ITEM_2MIN);
    ASSERT_TRUE(In(SCRSAVER_S_CONFIRM_NOTE));
    EndNote();
    ASSERT_TRUE(In(SCRSAVER_S_IDLE));
    EXPECT_EQ(Stored().code, SCRSAVER_CODE_2MIN);
    Display(2);
    ASSERT_TRUE(In(SCRSAVER_S_COUNTING));
    EXPECT_EQ(Started(), 24000u);
    // While a dialog of its own is up a selection is not taken.
    ToMenu();
    Select(SCRSAVER_ITEM_USER);
    ASSERT_TRUE(EditorShown());
    Select(SCRSAVER_ITEM_5MIN);
    Settle();
    EXPECT_EQ(App()->state, SCRSAVER_S_EDITOR);
    InUi([] { ooc_send(Editor(), PANELAPP_NOTIFIED, MP_NTF_BACK, 0, 0); });
    ASSERT_TRUE(In(SCRSAVER_S_IDLE));
    EXPECT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; }));
    Select(SCRSAVER_ITEM_5MIN);
    ASSERT_TRUE(In(SCRSAVER_S_CONFIRM_NOTE));
    EndNote();
    ASSERT_TRUE(In(SCRSAVER_S_IDLE));
    Indication(0x3001, {0, 0x01, 0xFF});
    EXPECT_EQ(Stored().code, SCRSAVER_CODE_2MIN);
    EXPECT_EQ(Stored().active, 0) << "stored as the defaults are";
    EXPECT_EQ(App()->active, 1);
    Display(2);
    ASSERT_TRUE(In(SCRSAVER_S_COUNTING));
    EXPECT_EQ(Started(), 24000u);
}

// The image item: the file selection with the image filter; a chosen file
// goes to the image delegate, whose answer ends the dialog; cancelled, the
// delegate is not started.
void ImageChoice() {
    Fresh();
    file_dialogs_standin_reset();
    scrsaver_deleg_standin_reset();
    Start();
    Idle();
    ToMenu();
    file_select_standin_queue(FILE_SELECT_CHOSEN, 0x10077);
    ScrsaverDelegScript script;
    script.bytes = {{1, 2, 3, 4}};
    scrsaver_deleg_standin_queue(script);
    Select(SCRSAVER_ITEM_IMAGE);
    ASSERT_TRUE(In(SCRSAVER_S_IDLE));
    const auto starts = file_select_standin_starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].kind, FILE_SELECT_KIND);
    EXPECT_EQ(starts[0].values[0], 0x20000u);
    EXPECT_EQ(starts[0].values[1], 2u);
    EXPECT_EQ(starts[0].value, 11u);
    const auto delegs = scrsaver_deleg_standin_starts();
    ASSERT_EQ(delegs.size(), 1u);
    EXPECT_EQ(delegs[0].file, 0x10077u);
    EXPECT_EQ(delegs[0].one, 1u);
    EXPECT_EQ(delegs[0].flag, 0u);
    EXPECT_EQ(App()->deleg_answer.bytes[3], 4);
    EXPECT_EQ(App()->file_filter, nullptr);
    // Cancelled: no delegate.
    file_select_standin_queue(2, 0);
    Select(SCRSAVER_ITEM_IMAGE);
    ASSERT_TRUE(In(SCRSAVER_S_IDLE));
    EXPECT_EQ(scrsaver_deleg_standin_starts().size(), 1u);
    EXPECT_EQ(file_dialogs_standin_live(), 0u);
    EXPECT_EQ(scrsaver_deleg_standin_live(), 0u);
    InUi([] { EXPECT_EQ(App()->stack.depth, 1); });
}

// Loss of service while the clock is up ends it; with no service at the
// start nothing counts; an accessory indication ends the clock.
void NetworkAndAccessory() {
    Fresh();
    Start(4);
    Display(2);
    ASSERT_TRUE(In(SCRSAVER_S_NOT_IDLE)) << "no service";
    Indication(0x0A02, {0, 0x02, 0, 1, 0, 3, 0});
    ASSERT_TRUE(In(SCRSAVER_S_COUNTING));
    Fire(SCRSAVER_TIMER_FIRST);
    ClockUp(2, 8, 0);
    Indication(0x0A02, {0, 0x02, 0, 1, 0, 3, 5});
    ASSERT_TRUE(TimeAsked({0, 0x0C, 2, 2}));
    From(&g_time, {0, 0x0D, 1});
    ASSERT_TRUE(In(SCRSAVER_S_NOT_IDLE));
    // Malformed network messages: a sub-block claiming more than there is.
    Indication(0x0A02, {0, 0x02, 0, 1, 0, 9, 0});
    ASSERT_TRUE(In(SCRSAVER_S_COUNTING)) << "no status read: taken as 0";
    Fire(SCRSAVER_TIMER_FIRST);
    ClockUp(2, 8, 1);
    Indication(0x1C12, {0, 0x12, 1, 0});
    ASSERT_TRUE(TimeAsked({0, 0x0C, 2, 2}));
}

// The screen reporter's flags held at the idle screen at rest keep the
// clock over later screen reports; given back to the reporter's own
// reports, the next one tells of another application in front (the clock
// panel) and the clock ends, the count stopped.
void ReporterOwnReportsEndTheClock() {
    Fresh();
    Start();
    Idle();
    Fire(SCRSAVER_TIMER_FIRST);
    ClockUp(2, 16, 0);
    const unsigned long logs = rip_app_log_count();
    InUi([] { PanelServer_relayout(); });
    ASSERT_TRUE(SettleUntil([logs] { return rip_app_log_count() > logs; })) << "a screen report";
    Settle();
    EXPECT_EQ(App()->state, SCRSAVER_S_SHOWN) << "the held flags keep the clock";
    InUi([] {
        g_time_got.clear();
        rip_app_flags_clear();
        PanelServer_relayout();
    });
    ASSERT_TRUE(TimeAsked({0, 0x0C, 2, 2})) << "the clock ended";
    EXPECT_TRUE(SettleUntil([] { return PanelOf(App()) == nullptr; })) << "the clock panel closed";
    From(&g_time, {0, 0x0D, 1});
    ASSERT_TRUE(In(SCRSAVER_S_NOT_IDLE));
    EXPECT_EQ(Remaining(), 0u);
}

// The panel server's screen state as the phone reports it on its own, for
// each panel change: `screen` (by default a menu's, which the tests' own
// display changes override).
void RunPhone(void (*scenario)(), std::vector<unsigned> screen = {5}) {
    static void (*g_scenario)() = nullptr;
    static std::vector<unsigned> g_screen;
    g_scenario = scenario;
    g_screen = screen;
    PhoneExtras extras;
    extras.routes = {{kMenuObject, ui_scenario::kUi}, {kTimeObject, ui_scenario::kUi},
                     {SCRSAVER_OBJECT, ui_scenario::kUi}};
    UsePhoneExtras(extras);
    dialog_test::Run([] {
        PmmTestFolder folder;
        pmm_init();
        ASSERT_TRUE(pmm_started());
        rip_app_flags_set(g_screen);
        InUi([] {
            standin_server_create(&g_menu, kMenuObject, kMenuResource, MenuHandle);
            CM_ComMgr_SetReady(&g_menu);
            standin_server_create(&g_time, kTimeObject, kTimeResource, TimeHandle);
            CM_ComMgr_SetReady(&g_time);
        });
        if (!::testing::Test::HasFatalFailure()) g_scenario();
        InUi([] {
            scrsaver_store_use(nullptr);
            scrsaver_destroy();
        });
        pmm_stop();
        rip_app_reset();
    });
}

TEST(Scrsaver, ClockPanelAfterTheTimeOutAndAKeyRemovesIt) { RunPhone(MainRoad); }
TEST(Scrsaver, AKeyRestartsTheCount) { RunPhone(KeyRestartsTheCount); }
TEST(Scrsaver, FiveMinutesAndAnHour) { RunPhone(FiveMinutesAndAnHour); }
TEST(Scrsaver, UserTimeOutsOutOfRange) { RunPhone(OutOfRange); }
TEST(Scrsaver, TwelveHourClock) { RunPhone(TwelveHourClock); }
TEST(Scrsaver, DeletedImageFallsBackToTheDefault) { RunPhone(DeletedImageFallsBack, {19, 20}); }
TEST(Scrsaver, LanguageChangeRebuildsTheItemTexts) { RunPhone(LanguageChange); }
TEST(Scrsaver, DefaultRecordOnFirstStart) { RunPhone(DefaultRecordOnFirstStart); }
TEST(Scrsaver, OnOffAndFactoryRestore) { RunPhone(OnOffAndFactoryRestore); }
TEST(Scrsaver, ImageChoice) { RunPhone(ImageChoice); }
TEST(Scrsaver, NetworkAndAccessory) { RunPhone(NetworkAndAccessory); }
TEST(Scrsaver, TheReportersOwnReportsEndTheClock) { RunPhone(ReporterOwnReportsEndTheClock); }

}  // namespace
}  // namespace scrsaver_test
