// The calendar application on a running UI task with the panel server: the
// real calendar server (on its fake time server) keeps the notes and the
// settings, a scripted time server on resource 0x19 answers the date and
// time and the class registrations, and the real month view, note list,
// options lists, confirmation query, date and time delegate and note
// sending are driven by their keys. Beside it, the rules of the lists and
// of the delete question as tables.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "StandinServer.h"
#include "cldr_lowrange.h"  // the peers read its indication ids
#include "cldr_msg.h"
#include "cldr_sably.h"
#include "cldr_sably_internal.h"
#include "cldr_test_peers.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_frame.h"
#include "edit_app.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "text.h"
#include "time_text.h"
#include "ui_scenario.h"
#include "versit_peers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using dialog_test::InUi;
using dialog_test::SettleUntil;

constexpr std::uint16_t kServerObject = 0x44, kServerTime = 0x7E, kClientObject = 0x7D, kTimeObject = 0x1D;
constexpr std::uint8_t kTimeResource = 0x19;
constexpr std::uint32_t kNoAlarm = 0xFFFFFFFFu;
constexpr std::uint16_t kKeySelect = 0xE009, kKeySoftA = 0xE003, kKeyBack = 0xE004, kKeyDown = 0xE008;

std::u16string U(const ucs2_char* t) { return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u""; }
std::u16string U(const char* s) { return std::u16string(s, s + std::strlen(s)); }

// ---- The scripted time server (resource 0x19) ----

struct TimeScript {
    bool date_set = true;
    std::uint8_t class4_status = 1;
    std::uint16_t year = 2003;
};
TimeScript g_time;
StandinServer g_time_server;
std::vector<Bytes> g_registrations;

void AnswerBytes(void* sender, const Bytes& bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(m, bytes.data(), bytes.size());
    standin_server_answer(&g_time_server, sender, m);
}

std::uint16_t TimeHandle(StandinServer*, void* sender, std::uint8_t* p, std::uint16_t key) {
    const std::uint32_t n = kmf_payload_available(p);
    if (n < 2) return 0;
    const Bytes bytes(p, p + n);
    switch (key) {
    case kTimeResource << 8 | 0x0A: {
        const std::uint8_t valid = g_time.date_set ? 1 : 0;
        AnswerBytes(sender, {p[0], 0x0B, 1, 2, 1, 12, 1, 3, static_cast<std::uint8_t>(g_time.year >> 8),
                             static_cast<std::uint8_t>(g_time.year), 5, 17, 10, 0, 0, 0, 4, 4, valid, 0});
        break;
    }
    case kTimeResource << 8 | 0x0C:
        g_registrations.push_back(bytes);
        AnswerBytes(sender, {p[0], 0x0D, static_cast<std::uint8_t>(n > 2 && p[2] == 4 ? g_time.class4_status : 1), 0});
        break;
    case kTimeResource << 8 | 0x01: AnswerBytes(sender, {p[0], 0x02, 1, 0}); break;
    case kTimeResource << 8 | 0x1D: AnswerBytes(sender, {p[0], 0x1E, 1, 0}); break;
    case kTimeResource << 8 | 0x1F:
        AnswerBytes(sender, {p[0], 0x20, 1, 2, 5, 8, 2, 0, 0, 0, 0, 9, 5, 8, 1, 0, 0, 2, 0, 2});
        break;
    default: break;
    }
    return 0;
}

// ---- The calendar server's client ----

Bytes Pack(std::uint8_t* m) {
    Bytes b(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return b;
}

std::uint32_t Be32(const Bytes& b, unsigned at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

struct NoteFields {
    std::uint16_t type;
    time_date start;
    std::uint8_t hour, minute;
    const char* subject;
    std::uint16_t birth_year = std::uint16_t{0xFFFF};
    std::uint16_t repeat = 0;
};

std::uint32_t Write(const NoteFields& s) {
    cldr_client::Clear();
    InUi([] { cldr_client::Send({0, CLDR_NOTE_ID_REQ, 0, 0}); });
    EXPECT_TRUE(SettleUntil([] { return !cldr_client::Id(CLDR_NOTE_ID_RESP).empty(); }));
    const Bytes idr = cldr_client::Id(CLDR_NOTE_ID_RESP)[0];
    const std::u16string subject = U(s.subject);
    CldrNote n{};
    n.message = CLDR_NOTE_WRITE_REQ;
    n.note_id = Be32(idr, 4);
    n.type = s.type;
    n.alarm_lead = kNoAlarm;
    n.start_year = n.end_year = s.start.year;
    n.start_month = n.end_month = s.start.month;
    n.start_day = n.end_day = s.start.day;
    n.start_hour = n.end_hour = s.hour;
    n.start_minute = n.end_minute = s.minute;
    n.birth_year = s.birth_year;
    n.repeat = s.repeat;
    n.priority = 0x20;
    n.subject_length = static_cast<std::uint16_t>(subject.size());
    n.subject = const_cast<ucs2_char*>(reinterpret_cast<const ucs2_char*>(subject.c_str()));
    const Bytes request = Pack(cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, &n));
    cldr_client::Clear();
    InUi([&] { cldr_client::Send(request); });
    EXPECT_TRUE(SettleUntil([] { return !cldr_client::Id(CLDR_NOTE_WRITE_RESP).empty(); }));
    EXPECT_EQ(cldr_client::Id(CLDR_NOTE_WRITE_RESP)[0][2], CLDR_STATUS_DONE);
    return n.note_id;
}

// The stored note read back through the client: its read reply.
Bytes ReadBack(std::uint32_t id) {
    cldr_client::Clear();
    InUi([&] {
        cldr_client::Send({0, CLDR_NOTE_READ_REQ, 0, 0, static_cast<std::uint8_t>(id >> 24),
                           static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 8),
                           static_cast<std::uint8_t>(id), 0xFF, 0xFF, 0xFF, 0xFF});
    });
    EXPECT_TRUE(SettleUntil([] { return !cldr_client::Id(CLDR_NOTE_READ_RESP).empty(); }));
    return cldr_client::Id(CLDR_NOTE_READ_RESP).empty() ? Bytes{} : cldr_client::Id(CLDR_NOTE_READ_RESP)[0];
}

// A setting read back through the client: the reply's bytes to `ask`.
Bytes Ask(std::uint8_t ask, std::uint8_t answer) {
    cldr_client::Clear();
    InUi([&] { cldr_client::Send({0, ask}); });
    EXPECT_TRUE(SettleUntil([&] { return !cldr_client::Id(answer).empty(); }));
    return cldr_client::Id(answer).empty() ? Bytes{} : cldr_client::Id(answer)[0];
}

// ---- The phone ----

void (*g_body)() = nullptr;

void Phone() {
    ASSERT_TRUE(pmm_started());
    InUi([] {
        standin_server_create(&g_time_server, kTimeObject, kTimeResource, TimeHandle);
        CM_ComMgr_SetReady(&g_time_server);
        cldr_client::Create(kClientObject);
        ASSERT_TRUE(versit_peers::create());
        ASSERT_NE(cldr_test::ServerStartOnFakeTime(kServerObject, kServerTime), nullptr);
        const std::uint8_t formats[3] = {TIME_CLOCK_24, DATE_ORDER_DMY, DATE_SEP_DOT};
        time_format_setting_write(formats);
    });
    // The real versit server's stores take requests once its ports are bound.
    const bool versit = SettleUntil([] {
        bool ready = false;
        InUi([&] { ready = versit_peers::ready(); });
        return ready;
    });
    EXPECT_TRUE(versit) << "the versit server's ports bound";
    if (g_body && versit) g_body();
    InUi([] {
        cldr_test::ServerStop();
        versit_peers::destroy();
    });
    pmm_stop();
}

void RunPhone(void (*body)(), TimeScript script = {}) {
    g_time = script;
    g_registrations.clear();
    cldr_client::Reset();
    g_body = body;
    dialog_test::PhoneExtras extras;
    extras.routes = {{kServerObject, ui_scenario::kUi},
                     {kServerTime, ui_scenario::kUi},
                     {kClientObject, ui_scenario::kUi},
                     {kTimeObject, ui_scenario::kUi}};
    for (std::uint16_t o : versit_peers::objects()) extras.routes.push_back({o, ui_scenario::kUi});
    pmm_test_folder_anew();
    extras.before_groups = [] { pmm_init(); };
    dialog_test::UsePhoneExtras(extras);
    dialog_test::Run(Phone);
    g_body = nullptr;
}

// ---- The calendar ----

std::vector<std::uint32_t> g_exits;
CldrSablyStart g_start{};

cldr_sablyApplication* Cal() { return cldr_sably_current(); }

void Start(std::uint32_t shortcut = 0) {
    g_exits.clear();
    dialog_test::ClearResults();
    dialog_test::OnResult([](const dialog_test::Result& r) {
        if (r.event == CLDR_SABLY_EXIT) g_exits.push_back(*ooc_as<const std::uint32_t>(r.a1));
    });
    g_start = CldrSablyStart{shortcut, 0};
    InUi([] {
        void* a = cldr_sablyApplication_create(CLDR_SABLY_START_ID, dialog_test::Caller());
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(cldr_sablyApplication_create(CLDR_SABLY_START_ID, dialog_test::Caller()), nullptr)
            << "one at a time";
        ooc_send1(a, CLDR_SABLY_START, ooc_ptr(&g_start));
    });
}

bool Ended() { return !g_exits.empty() && !Cal(); }

bool MonthShown() {
    monthviewApplication* m = monthview_current();
    return Cal() && Cal()->g.state == CLDR_SABLY_ST_MONTH && m && m->state == MONTHVIEW_ST_SHOWN &&
           m->panel_state == SM_PANEL_OPEN_REPLACEABLE && dialog_test::PanelOf(m);
}

bool ListShown() {
    cldr_notelistApplication* l = notelist_current();
    return Cal() && Cal()->g.state == CLDR_SABLY_ST_LIST && l && l->state == NOTELIST_ST_SHOWN &&
           l->panel_state == SM_PANEL_OPEN_REPLACEABLE && dialog_test::PanelOf(l);
}

bool OptionsShown(std::uint8_t kind) {
    cldr_sablyApplication* a = Cal();
    return a && a->g.state == CLDR_SABLY_ST_OPT && a->list_kind == kind && a->options &&
           dialog_test::PanelOf(a->options);
}

// The items of the open list as text ids, and its highlight.
std::vector<std::uint16_t> Items() {
    std::vector<std::uint16_t> ids;
    InUi([&] {
        for (unsigned i = 0; i < Cal()->list_count; ++i) ids.push_back(Cal()->list_ids[i]);
    });
    return ids;
}
std::uint8_t Highlight() {
    std::uint8_t h = 0;
    InUi([&] { h = Cal()->options_block.selected; });
    return h;
}

void Key(std::uint16_t key) { dialog_test::Key(key); }

// Moves the highlight of the open list to the item with the text and
// chooses it.
void Choose(std::uint16_t text) {
    const std::vector<std::uint16_t> ids = Items();
    unsigned at = 0;
    while (at < ids.size() && ids[at] != text) ++at;
    ASSERT_LT(at, ids.size()) << "item " << text << " not in the list";
    for (unsigned i = Highlight(); i < at; ++i) Key(kKeyDown);
    Key(kKeySoftA);
}

bool NoteShown(std::uint16_t text) { return Cal() && Cal()->g.state == CLDR_SABLY_ST_NOTE && Cal()->note_text == text; }

// The note service of the harness shows no note: its end, run its course
// (2, 0), is told to the calendar as the service tells it.
void CloseNote() { InUi([] { ooc_send(Cal(), PANELAPP_NOTIFIED, 65, 2, 0); }); }

std::uint8_t DateByte() {
    std::uint8_t bytes[5] = {};
    InUi([&] { date_format_setting_read(bytes); });
    return bytes[3];
}

void OpenToMonth() {
    Start();
    ASSERT_TRUE(SettleUntil(MonthShown));
}

constexpr time_date kMay17{2003, 5, 17};

// ---- Start and end ----

// Back in the start-up date question: exit code 0 before any class
// registration (nothing to unregister), the date byte untouched.
TEST(CldrSably, BackInTheStartUpDateQuestionEndsWithZeroBeforeAnyRegistration) {
    RunPhone(
        [] {
            Start();
            // The delegate asks: its query note runs its course, then Back in
            // its editors.
            auto deleg = [] { return Cal() ? static_cast<rtc_delegApplication*>(Cal()->rtc) : nullptr; };
            for (int i = 0; i < 6 && !Ended(); ++i) {
                SettleUntil([&] {
                    rtc_delegApplication* r = deleg();
                    return Ended() || (r && (r->g.state == RTC_WAIT_NOTE || r->g.state == RTC_WAIT_DATE ||
                                             r->g.state == RTC_WAIT_TIME));
                });
                rtc_delegApplication* r = deleg();
                if (Ended() || !r) break;
                if (r->g.state == RTC_WAIT_NOTE) {
                    InUi([&] { ooc_send(deleg(), PANELAPP_NOTIFIED, 65, 2, 0); });
                } else {
                    SettleUntil([&] { return deleg() && deleg()->editor && dialog_test::PanelOf(deleg()->editor); });
                    Key(kKeyBack);
                }
            }
            ASSERT_TRUE(SettleUntil(Ended));
            ASSERT_EQ(g_exits.size(), 1u);
            EXPECT_EQ(g_exits[0], CLDR_SABLY_EXIT_BACK);
            EXPECT_TRUE(g_registrations.empty()) << "no class registered or unregistered";
        },
        TimeScript{false, 1});
}

// The month view opens on the delegate's date with classes 2 and 4
// registered; Back there ends with 0 after unregistering them (class 4 only
// when its registration was answered with status 1).
TEST(CldrSably, MonthBackUnregistersTheClassesItRegistered) {
    struct Case {
        std::uint8_t class4_status;
        std::vector<Bytes> registrations;
    };
    static const Case kCases[] = {
        {1, {{0, 0x0C, 2, 1}, {0, 0x0C, 4, 1}, {0, 0x0C, 2, 2}, {0, 0x0C, 4, 2}}},
        {0, {{0, 0x0C, 2, 1}, {0, 0x0C, 4, 1}, {0, 0x0C, 2, 2}}},
    };
    for (const Case& c : kCases) {
        static const Case* g_case;
        g_case = &c;
        RunPhone(
            [] {
                const std::uint8_t before = DateByte();
                OpenToMonth();
                monthviewApplication* m = monthview_current();
                EXPECT_EQ(m->start.year, 2003);
                EXPECT_EQ(m->start.month, 5);
                EXPECT_EQ(m->start.day, 17);
                EXPECT_EQ(m->start.text_id, 2731u);
                EXPECT_EQ(DateByte(), 0) << "cleared before the month view";
                Key(kKeyBack);
                ASSERT_TRUE(SettleUntil(Ended));
                ASSERT_EQ(g_exits.size(), 1u);
                EXPECT_EQ(g_exits[0], CLDR_SABLY_EXIT_BACK);
                EXPECT_EQ(g_registrations, g_case->registrations);
                EXPECT_EQ(DateByte(), before) << "restored at the end";
            },
            TimeScript{true, c.class4_status});
    }
}

// The ways out of the month: its exit key gives 1, the to-do item of the
// month options and of the day options 2.
TEST(CldrSably, WaysOutOfTheMonth) {
    RunPhone([] {
        OpenToMonth();
        Key(0xE002);
        ASSERT_TRUE(SettleUntil(Ended));
        EXPECT_EQ(g_exits, std::vector<std::uint32_t>{CLDR_SABLY_EXIT_END});

        OpenToMonth();
        Key(kKeySoftA);
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_MONTH); }));
        Choose(241);
        ASSERT_TRUE(SettleUntil(Ended));
        EXPECT_EQ(g_exits, std::vector<std::uint32_t>{CLDR_SABLY_EXIT_TODO});

        OpenToMonth();
        Key(kKeySelect);
        ASSERT_TRUE(SettleUntil(ListShown));
        Key(kKeySoftA);
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_DAY); }));
        Choose(241);
        ASSERT_TRUE(SettleUntil(Ended));
        EXPECT_EQ(g_exits, std::vector<std::uint32_t>{CLDR_SABLY_EXIT_TODO});
    });
}

// Created without an owner it runs and ends without a report.
TEST(CldrSably, WithoutOwnerRunsAndEndsSilently) {
    RunPhone([] {
        g_exits.clear();
        dialog_test::ClearResults();
        g_start = CldrSablyStart{1, 0};
        InUi([] { ooc_send1(cldr_sablyApplication_create(0, nullptr), CLDR_SABLY_START, ooc_ptr(&g_start)); });
        ASSERT_TRUE(SettleUntil(MonthShown));
        EXPECT_EQ(monthview_current()->start.text_id, 2746u) << "the shortcut's soft key";
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil([] { return !Cal(); }));
        EXPECT_TRUE(dialog_test::Events().empty());
    });
}

// ---- The day options ----

// The day options from the note list for a birthday have no repeat item;
// for an empty day only new, go to date, settings and to-do.
TEST(CldrSably, DayOptionsWithoutRepeatForABirthdayAndForAnEmptyDay) {
    RunPhone([] {
        Write({CLDR_TYPE_BIRTHDAY, kMay17, 0xFF, 0xFF, "Anna", 1970});
        OpenToMonth();
        Key(kKeySelect);
        ASSERT_TRUE(SettleUntil(ListShown));
        Key(kKeySoftA);  // options
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_DAY); }));
        const std::vector<std::uint16_t> birthday = {1646, 1608, 1587, 1591, 1614, 1602, 1628, 1581, 1636, 241};
        EXPECT_EQ(Items(), birthday);
        // Settings and back: the settings item highlighted (index 8).
        Choose(1636);
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_SETTINGS); }));
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_DAY); }));
        EXPECT_EQ(Highlight(), 8);
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(ListShown));
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(MonthShown));
        Key(0xE008);  // down a week: an empty day
        Key(kKeySelect);
        ASSERT_TRUE(SettleUntil(ListShown));
        Key(kKeySoftA);
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_DAY); }));
        const std::vector<std::uint16_t> empty = {1608, 1602, 1636, 241};
        EXPECT_EQ(Items(), empty);
        Choose(241);
        ASSERT_TRUE(SettleUntil(Ended));
        EXPECT_EQ(g_exits, std::vector<std::uint32_t>{CLDR_SABLY_EXIT_TODO});
    });
}

TEST(CldrSably, DayOptionsTable) {
    struct Case {
        std::uint8_t origin;
        std::uint32_t note;
        std::uint16_t type;
        std::vector<std::uint16_t> items;
    };
    const Case cases[] = {
        {CLDR_SABLY_FROM_VIEWER, 5, 1, {1591, 1587, 1614, 1627, 1628, 1581, 1636, 241}},
        {CLDR_SABLY_FROM_VIEWER, 5, 4, {1591, 1587, 1614, 1628, 1581, 1636, 241}},
        {CLDR_SABLY_FROM_LIST, 0, 0, {1608, 1602, 1636, 241}},
        {CLDR_SABLY_FROM_LIST, 5, 2, {1646, 1608, 1587, 1591, 1614, 1627, 1602, 1628, 1581, 1636, 241}},
        {CLDR_SABLY_FROM_LIST, 5, 4, {1646, 1608, 1587, 1591, 1614, 1602, 1628, 1581, 1636, 241}},
    };
    for (const Case& c : cases) {
        std::uint16_t ids[16] = {};
        const std::uint8_t n = cldr_sably_day_items(c.origin, c.note, c.type, ids);
        EXPECT_EQ(std::vector<std::uint16_t>(ids, ids + n), c.items) << int(c.origin) << " type " << c.type;
    }
}

// ---- The rules of the lists ----

TEST(CldrSably, ListHighlightsTable) {
    // Repeat values: one step off a value highlights "not repeated".
    struct R {
        std::uint16_t repeat;
        std::uint8_t index;
    };
    for (const R& r : {R{0, 0}, R{24, 1}, R{168, 2}, R{336, 3}, R{0xFFFE, 4}, R{0xFFFF, 5}, R{12, 0}, R{25, 0},
                       R{0xFFFD, 0}})
        EXPECT_EQ(cldr_sably_repeat_index(r.repeat), r.index) << r.repeat;
    // Auto-delete days.
    struct D {
        std::uint8_t days, index;
    };
    for (const D& d : {D{0, 0}, D{1, 1}, D{7, 2}, D{30, 3}, D{14, 0}, D{2, 0}, D{31, 0}})
        EXPECT_EQ(cldr_sably_days_index(d.days), d.index) << int(d.days);
    // First day of the week: 4 by text 2183.
    struct W {
        std::uint8_t value;
        const char16_t* text;
        std::uint8_t first, index;
    };
    const W weeks[] = {{4, u"Sunday", 2, 1},  {4, u"Monday", 1, 2}, {4, u"Sonntag", 3, 0}, {4, u"Sunda", 3, 0},
                       {4, nullptr, 3, 0},    {1, u"Sunday", 1, 2}, {2, u"Monday", 2, 1},  {3, u"Sunday", 3, 0},
                       {4, u"Sunday, the first", 2, 1}};
    for (const W& w : weeks) {
        const std::uint8_t first =
            cldr_sably_week_start_value(w.value, reinterpret_cast<const ucs2_char*>(w.text));
        EXPECT_EQ(first, w.first) << int(w.value);
        EXPECT_EQ(cldr_sably_week_start_index(first), w.index) << int(w.value);
    }
}

// The delete question's texts: the time for a timed note, the subject cut
// to 160 characters, the age for a birthday (a birth year of this year
// gives a single space), nothing more when the room is 6 or less.
TEST(CldrSably, DeleteQuestionTable) {
    struct Case {
        std::uint16_t type;
        std::uint8_t hour, minute;
        std::uint32_t alarm;
        std::u16string subject;
        std::uint16_t birth_year;
        std::u16string text;
        bool time;  // the start time shown (its wording is the time format's)
    };
    const std::u16string s154(154, u'x'), s153(153, u'x'), s160(160, u'y'), s161(161, u'y');
    const Case cases[] = {
        {1, 9, 30, kNoAlarm, u"Dentist", 0xFFFF, u"Dentist", true},
        {0x200, 9, 30, kNoAlarm, u"Pills", 0xFFFF, u"Pills", false},
        {0x200, 9, 30, 10, u"Pills", 0xFFFF, u"Pills", true},
        {4, 0xFF, 0xFF, kNoAlarm, u"Anna", 1970, u"Anna 33", false},
        {4, 0xFF, 0xFF, kNoAlarm, u"Anna", 2003, u"Anna ", false},
        {4, 0xFF, 0xFF, kNoAlarm, u"Anna", 0xFFFF, u"Anna", false},
        {4, 0xFF, 0xFF, kNoAlarm, s153, 1970, s153 + u" 33", false},
        {4, 0xFF, 0xFF, kNoAlarm, s154, 1970, s154, false},
        {8, 0xFF, 0xFF, kNoAlarm, s160, 0xFFFF, s160, false},
        {8, 0xFF, 0xFF, kNoAlarm, s161, 0xFFFF, s160, false},
    };
    for (const Case& c : cases) {
        CldrNoteRead n{};
        n.type = c.type;
        n.start_hour = c.hour, n.start_minute = c.minute;
        n.alarm_lead = c.alarm;
        n.birth_year = c.birth_year;
        std::u16string subject = c.subject;
        n.subject = reinterpret_cast<ucs2_char*>(subject.data());
        n.subject_length = static_cast<std::uint16_t>(subject.size());
        ucs2_char text[CLDR_SABLY_QUERY_UNITS] = {}, time[CLDR_SABLY_QUERY_TIME_UNITS] = {};
        cldr_sably_question_build(&n, 2003, TIME_CLOCK_24, text, time);
        EXPECT_EQ(U(text), c.text) << c.type << " " << c.subject.size();
        EXPECT_EQ(time[0] != 0, c.time) << c.type;
    }
}

// ---- The note operations ----

// Delete from the note list after the confirmation: the note is gone, note
// 1621, back in the list. Declining reopens the day options.
TEST(CldrSably, DeleteAfterTheConfirmation) {
    RunPhone([] {
        const std::uint32_t id = Write({1, kMay17, 9, 30, "Dentist"});
        OpenToMonth();
        Key(kKeySelect);
        ASSERT_TRUE(SettleUntil(ListShown));
        Key(kKeySoftA);
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_DAY); }));
        Choose(1587);
        ASSERT_TRUE(SettleUntil([] { return Cal() && Cal()->g.state == CLDR_SABLY_ST_QUERY && Cal()->query &&
                                            dialog_test::PanelOf(Cal()->query); }));
        InUi([] {
            EXPECT_EQ(U(Cal()->query_text), u"Dentist");
            EXPECT_EQ(U(Cal()->query_time), u"09:30");
            // The key that deletes reads OK, the one that keeps the note Back.
            EXPECT_EQ(Cal()->query_block.key_b, TEXT_ID(2765));
            EXPECT_EQ(Cal()->query_block.key_a, TEXT_ID(2731));
        });
        Key(kKeySoftA);  // answer 2: not now
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_DAY); }));
        EXPECT_EQ(ReadBack(id)[2], CLDR_STATUS_DONE) << "kept";
        Choose(1587);
        ASSERT_TRUE(SettleUntil([] { return Cal() && Cal()->g.state == CLDR_SABLY_ST_QUERY && Cal()->query &&
                                            dialog_test::PanelOf(Cal()->query); }));
        Key(kKeyBack);  // answer 1: delete
        ASSERT_TRUE(SettleUntil([] { return NoteShown(1621); }));
        CloseNote();
        ASSERT_TRUE(SettleUntil(ListShown));
        EXPECT_EQ(Cal()->note_id, 0u);
        EXPECT_NE(ReadBack(id)[2], CLDR_STATUS_DONE) << "deleted";
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(MonthShown));
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(Ended));
    });
}

bool ViewerShown() {
    cldr_viewnoteApplication* v = cldr_viewnote_current();
    return Cal() && Cal()->g.state == CLDR_SABLY_ST_VIEW && v && v->wait == NOTE_VIEW_WAIT_SHOWING &&
           v->panel_state == SM_PANEL_OPEN_REPLACEABLE && dialog_test::PanelOf(v);
}

// From the viewer: its request carries the day as the title text; its
// options give the viewer's day options; a note deleted there returns to
// the note list, not to the viewer.
TEST(CldrSably, DeleteFromTheViewerReturnsToTheNoteList) {
    RunPhone([] {
        const std::uint32_t id = Write({1, kMay17, 9, 30, "Dentist"});
        OpenToMonth();
        Key(kKeySelect);
        ASSERT_TRUE(SettleUntil(ListShown));
        Key(kKeySelect);
        ASSERT_TRUE(SettleUntil(ViewerShown));
        InUi([&] {
            const NoteViewDay& r = Cal()->view_request;
            EXPECT_EQ(r.note_id, id);
            EXPECT_EQ(U(r.title), u"17.05.2003");
            EXPECT_EQ(r.flags, 11);
            EXPECT_EQ(r.order, 1);
            EXPECT_EQ(r.second_soft_key, TEXT_ID(2768));
        });
        Key(kKeySoftA);  // the viewer's options
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_DAY); }));
        const std::vector<std::uint16_t> items = {1591, 1587, 1614, 1627, 1628, 1581, 1636, 241};
        EXPECT_EQ(Items(), items);
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(ViewerShown)) << "Back: the viewer again";
        Key(kKeySoftA);
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_DAY); }));
        Choose(1587);
        ASSERT_TRUE(SettleUntil([] { return Cal() && Cal()->g.state == CLDR_SABLY_ST_QUERY && Cal()->query &&
                                            dialog_test::PanelOf(Cal()->query); }));
        Key(kKeyBack);  // answer 1: delete
        ASSERT_TRUE(SettleUntil([] { return NoteShown(1621); }));
        CloseNote();
        ASSERT_TRUE(SettleUntil(ListShown));
        EXPECT_NE(ReadBack(id)[2], CLDR_STATUS_DONE);
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(MonthShown));
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(Ended));
    });
}

// The viewer's options are for the note it shows: after browsing from a
// birthday to a meeting they offer repeat; on the birthday they do not.
TEST(CldrSably, ViewerOptionsFollowTheNoteShown) {
    RunPhone([] {
        Write({CLDR_TYPE_BIRTHDAY, kMay17, 0xFF, 0xFF, "Anna", 1970});
        Write({1, kMay17, 9, 30, "Dentist"});
        OpenToMonth();
        Key(kKeySelect);
        ASSERT_TRUE(SettleUntil(ListShown));
        Key(kKeySelect);  // the birthday, first of the day
        ASSERT_TRUE(SettleUntil(ViewerShown));
        Key(kKeySoftA);
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_DAY); }));
        EXPECT_EQ(Cal()->view_result.type, CLDR_TYPE_BIRTHDAY);
        const std::vector<std::uint16_t> birthday = {1591, 1587, 1614, 1628, 1581, 1636, 241};
        EXPECT_EQ(Items(), birthday);
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(ViewerShown));
        Key(0xE00E);  // the next note: the meeting
        ASSERT_TRUE(SettleUntil(ViewerShown));
        Key(kKeySoftA);
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_DAY); }));
        EXPECT_EQ(Cal()->view_result.type, 1);
        const std::vector<std::uint16_t> meeting = {1591, 1587, 1614, 1627, 1628, 1581, 1636, 241};
        EXPECT_EQ(Items(), meeting);
        Key(0xE002);
        ASSERT_TRUE(SettleUntil(Ended));
        EXPECT_EQ(g_exits, std::vector<std::uint32_t>{CLDR_SABLY_EXIT_END});
    });
}

// Repeat: a stored repeat of 12 hours highlights "not repeated"; weekly is
// written (168) and confirmed with 1624.
TEST(CldrSably, RepeatWeekly) {
    RunPhone([] {
        const std::uint32_t id = Write({1, kMay17, 9, 30, "Dentist", std::uint16_t{0xFFFF}, 12});
        OpenToMonth();
        Key(kKeySelect);
        ASSERT_TRUE(SettleUntil(ListShown));
        Key(kKeySoftA);
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_DAY); }));
        Choose(1627);
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_REPEAT); }));
        EXPECT_EQ(Highlight(), 0);
        Choose(1598);
        ASSERT_TRUE(SettleUntil([] { return NoteShown(1624); }));
        CloseNote();
        ASSERT_TRUE(SettleUntil(ListShown));
        const Bytes r = ReadBack(id);
        CldrNoteRead n{};
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint16_t>(r.size()));
        std::memcpy(m, r.data(), r.size());
        const bool unpacked = cldr_kmf_note_read_resp_unpack(m, &n);
        CM_KMFMes_Free(m);
        ASSERT_TRUE(unpacked);
        EXPECT_EQ(n.repeat, 168);
        cldr_note_read_resp_clean(&n);
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(MonthShown));
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(Ended));
    });
}

// Send while a note sending application already runs: error note 1629,
// then back to the note list.
TEST(CldrSably, SendWhileSendingRunsShowsTheErrorNote) {
    RunPhone([] {
        Write({1, kMay17, 9, 30, "Dentist"});
        OpenToMonth();
        Key(kKeySelect);
        ASSERT_TRUE(SettleUntil(ListShown));
        static void* other = nullptr;
        InUi([] { other = cldr_sendApplication_create(0, dialog_test::Caller()); });
        ASSERT_NE(other, nullptr);
        Key(kKeySoftA);
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_DAY); }));
        Choose(1628);
        ASSERT_TRUE(SettleUntil([] { return NoteShown(1629); }));
        CloseNote();
        ASSERT_TRUE(SettleUntil(ListShown));
        InUi([] { ooc_send0(other, CLDR_SEND_END); });
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(MonthShown));
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(Ended));
    });
}

// Send by infrared: the sending application gets the stored note and its
// dates, the versit server the note, which it puts as "Velto.vcs" to the
// peer; after its outcome note the note list.
TEST(CldrSably, SendByInfrared) {
    RunPhone([] {
        Write({1, kMay17, 9, 30, "Dentist"});
        InUi([] { versit_peers::obex_put(false); });  // the peer's answer to the put held
        OpenToMonth();
        Key(kKeySelect);
        ASSERT_TRUE(SettleUntil(ListShown));
        Key(kKeySoftA);
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_DAY); }));
        Choose(1628);
        auto sender = [] { return Cal() ? static_cast<cldr_sendApplication*>(Cal()->sender) : nullptr; };
        ASSERT_TRUE(SettleUntil([&] {
            return Cal() && Cal()->g.state == CLDR_SABLY_ST_SEND && sender() && sender()->opt_deleg &&
                   dialog_test::PanelOf(sender()->opt_deleg);
        }));
        InUi([&] {
            const CldrSendDateBlock& d = *Cal()->send_dates;
            EXPECT_EQ(d.marker, 255);
            EXPECT_EQ(d.start_year, 2003);
            EXPECT_EQ(d.start_day, 17);
            EXPECT_EQ(d.end_day, 17);
        });
        Key(kKeySoftA);  // the first way: infrared
        ASSERT_TRUE(SettleUntil([] { return versit_peers::puts().size() == 1; }));
        InUi([] { EXPECT_TRUE(versit_peers::put_result_now(115)); });
        ASSERT_TRUE(SettleUntil([&] { return sender() && sender()->g.state == CLDR_SEND_S_RESULT_NOTE; }));
        InUi([&] { ooc_send(sender(), PANELAPP_NOTIFIED, 65, 2, 0); });
        ASSERT_TRUE(SettleUntil(ListShown));
        EXPECT_EQ(Cal()->send_result, CLDR_SEND_DONE);
        EXPECT_EQ(Cal()->send_note, nullptr) << "the note copy freed";
        ASSERT_EQ(versit_peers::notes().size(), 1u);
        const versit_peers::Note n = versit_peers::notes()[0];
        EXPECT_EQ(n.transport, SRVVCS_KIND_INFRARED);
        EXPECT_EQ(n.subject, u"Dentist");
        EXPECT_EQ(n.startYear, 2003);
        EXPECT_EQ(n.startDay, 17);
        EXPECT_EQ(n.startHour, 9);
        EXPECT_EQ(n.startMinute, 30);
        const versit_peers::Put put = versit_peers::puts()[0];
        EXPECT_EQ(put.name, "Velto.vcs");
        EXPECT_NE(put.body.find("SUMMARY:Dentist\r\n"), std::string::npos) << put.body;
        EXPECT_NE(put.body.find("DTSTART:20030517T0930"), std::string::npos) << put.body;
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(MonthShown));
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(Ended));
    });
}

// ---- Move and copy through the real editor ----

// The editor in a dialog of its walk: a date or time entry (6, 7) or a
// list (1), its panel open.
bool EditorWaits(std::uint8_t wait) {
    auto* e = cldr_makenote_current();
    if (!Cal() || Cal()->g.state != CLDR_SABLY_ST_EDIT || !e || cldr_makenote_wait(e) != wait) return false;
    const auto* f = static_cast<const DialogFrame*>(cldr_makenote_dialog(e));
    return f && f->panel_state == SM_PANEL_OPEN_REPLACEABLE && (wait != 1 || f->state == OPT_STATE_SHOWN);
}
void TypeInEditor(const char16_t* text) {
    InUi([text] {
        ooc_send(cldr_makenote_dialog(cldr_makenote_current()), PANELAPP_NOTIFIED, MP_NTF_TEXT, 0, ooc_ptr(text));
    });
}
// The editor's walk of a move or copy: the new date, the same time, then
// its lists as they stand, until it has saved.
void WalkMove(const char16_t* date) {
    ASSERT_TRUE(SettleUntil([] { return EditorWaits(6); }));
    TypeInEditor(date);
    ASSERT_TRUE(SettleUntil([] { return EditorWaits(7); }));
    TypeInEditor(u"09:30");
    for (int i = 0; i < 4; ++i) {
        if (!SettleUntil([] { return EditorWaits(1) || (Cal() && Cal()->g.state == CLDR_SABLY_ST_NOTE); })) break;
        if (Cal()->g.state == CLDR_SABLY_ST_NOTE) break;
        Key(kKeySoftA);
    }
}

// The editor's text editor shown (wait 15), its text set as typed, then
// done through its options list.
void TextInEditor(const char16_t* text) {
    ASSERT_TRUE(SettleUntil([] {
        auto* e = cldr_makenote_current();
        if (!e || cldr_makenote_wait(e) != 15) return false;
        const auto* f = static_cast<const DialogFrame*>(cldr_makenote_dialog(e));
        return f && f->state == EDIT_STATE_EDITING && f->panel_state == SM_PANEL_OPEN_REPLACEABLE;
    }));
    if (text)
        InUi([text] { ooc_send1(cldr_makenote_dialog(cldr_makenote_current()), EDIT_DELEG_SET_TEXT, ooc_ptr(text)); });
    Key(kKeySoftA);
    ASSERT_TRUE(SettleUntil([] {
        auto* ed = static_cast<edit_delegApplication*>(cldr_makenote_dialog(cldr_makenote_current()));
        auto* list = ed ? static_cast<opt_delegApplication*>(ed->options) : nullptr;
        return list && list->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE && list->frame.state == OPT_STATE_SHOWN;
    }));
    Key(kKeySoftA);
}

// Ended by its owner while a child runs (the month view, the note list, the
// viewer, the day options, the editor): the child ends with it, nothing is
// reported, and the child's keys afterwards reach no calendar.
TEST(CldrSably, EndedByItsOwnerEndsTheRunningChild) {
    RunPhone([] {
        Write({1, kMay17, 9, 30, "Dentist"});
        struct Case {
            const char* child;
            void (*open)();
        };
        const Case cases[] = {
            {"month view", [] {}},
            {"note list", [] {
                 Key(kKeySelect);
                 ASSERT_TRUE(SettleUntil(ListShown));
             }},
            {"viewer", [] {
                 Key(kKeySelect);
                 ASSERT_TRUE(SettleUntil(ListShown));
                 Key(kKeySelect);
                 ASSERT_TRUE(SettleUntil(ViewerShown));
             }},
            {"day options", [] {
                 Key(kKeySelect);
                 ASSERT_TRUE(SettleUntil(ListShown));
                 Key(kKeySoftA);
                 ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_DAY); }));
             }},
            {"editor", [] {
                 Key(kKeySoftA);
                 ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_MONTH); }));
                 Choose(1608);
                 ASSERT_TRUE(SettleUntil([] { return EditorWaits(1); }));
             }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.child);
            OpenToMonth();
            c.open();
            if (::testing::Test::HasFatalFailure()) return;
            InUi([] { ooc_send0(Cal(), GEN_APP_TERMINATE); });
            EXPECT_EQ(Cal(), nullptr);
            // The child's way out, had it stayed: its report would go to
            // the calendar that is gone.
            Key(kKeyBack);
            Key(kKeyBack);
            EXPECT_TRUE(SettleUntil([] {
                return !monthview_current() && !notelist_current() && !cldr_viewnote_current() &&
                       !cldr_makenote_current() && DialogFrame_LiveCount() == 0;
            })) << "the child ended";
            EXPECT_TRUE(g_exits.empty()) << "nothing reported";
        }
    });
}

// A new reminder note from the month options: the type list, its text and
// its alarm list; note 1624, then the note list of the day focusing it.
TEST(CldrSably, NewNoteFromTheMonthOptions) {
    RunPhone([] {
        OpenToMonth();
        Key(kKeySoftA);
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_MONTH); }));
        Choose(1608);
        ASSERT_TRUE(SettleUntil([] { return EditorWaits(1); }));
        EXPECT_EQ(Cal()->edit_request.mode, CLDR_MAKENOTE_NEW);
        for (int i = 0; i < 4; ++i) Key(kKeyDown);
        Key(kKeySoftA);  // the reminder note
        TextInEditor(u"Call back");
        ASSERT_TRUE(SettleUntil([] { return EditorWaits(1); }));
        Key(kKeyDown);
        Key(kKeySoftA);  // alarm off
        ASSERT_TRUE(SettleUntil([] { return NoteShown(1624); }));
        const std::uint32_t id = Cal()->note_id;
        EXPECT_NE(id, 0u);
        CloseNote();
        ASSERT_TRUE(SettleUntil(ListShown));
        EXPECT_EQ(notelist_current()->start.note_id, id) << "the saved note focused";
        EXPECT_EQ(notelist_current()->start.day, 17);
        CldrNoteRead n{};
        const Bytes r = ReadBack(id);
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint16_t>(r.size()));
        std::memcpy(m, r.data(), r.size());
        ASSERT_TRUE(cldr_kmf_note_read_resp_unpack(m, &n));
        CM_KMFMes_Free(m);
        EXPECT_EQ(n.status, CLDR_STATUS_DONE);
        EXPECT_EQ(n.type, 0x200) << "a reminder note";
        EXPECT_EQ(n.start_day, 17);
        cldr_note_read_resp_clean(&n);
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(MonthShown));
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(Ended));
    });
}

// Edit from the viewer: the editor in mode 4 for the viewed note walks its
// fields; note 1624, then the viewer again; the server has the new text.
TEST(CldrSably, EditFromTheViewer) {
    RunPhone([] {
        const std::uint32_t id = Write({1, kMay17, 9, 30, "Dentist"});
        OpenToMonth();
        Key(kKeySelect);
        ASSERT_TRUE(SettleUntil(ListShown));
        Key(kKeySelect);
        ASSERT_TRUE(SettleUntil(ViewerShown));
        Key(kKeySelect);  // edit
        ASSERT_TRUE(SettleUntil([] { return Cal() && Cal()->g.state == CLDR_SABLY_ST_EDIT && cldr_makenote_current(); }));
        EXPECT_EQ(Cal()->edit_request.mode, CLDR_MAKENOTE_EDIT);
        EXPECT_EQ(Cal()->edit_request.note_id, id);
        TextInEditor(u"Dentist at 9");
        TextInEditor(nullptr);
        ASSERT_TRUE(SettleUntil([] { return EditorWaits(7); }));
        TypeInEditor(u"09:00");
        ASSERT_TRUE(SettleUntil([] { return EditorWaits(7); }));
        TypeInEditor(u"10:00");
        ASSERT_TRUE(SettleUntil([] { return EditorWaits(1); }));
        Key(kKeySoftA);  // the alarm as it was
        ASSERT_TRUE(SettleUntil([] { return NoteShown(1624); }));
        CloseNote();
        ASSERT_TRUE(SettleUntil(ViewerShown)) << "back in the viewer";
        EXPECT_EQ(Cal()->view_request.note_id, id);
        const Bytes r = ReadBack(id);
        CldrNoteRead n{};
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint16_t>(r.size()));
        std::memcpy(m, r.data(), r.size());
        ASSERT_TRUE(cldr_kmf_note_read_resp_unpack(m, &n));
        CM_KMFMes_Free(m);
        EXPECT_EQ(n.start_hour, 9);
        EXPECT_EQ(n.start_minute, 0);
        EXPECT_EQ(n.end_hour, 10);
        cldr_note_read_resp_clean(&n);
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(ListShown));
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(MonthShown));
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(Ended));
    });
}

// Move from the note list's day options: note 1623, then the list of the
// moved note's day focusing it. Copy: note 1620, a second note.
TEST(CldrSably, MoveAndCopyFromTheDayOptions) {
    RunPhone([] {
        const std::uint32_t id = Write({1, kMay17, 9, 30, "Dentist"});
        OpenToMonth();
        Key(kKeySelect);
        ASSERT_TRUE(SettleUntil(ListShown));
        Key(kKeySoftA);
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_DAY); }));
        Choose(1614);
        WalkMove(u"21.05.2003");
        ASSERT_TRUE(SettleUntil([] { return NoteShown(1623); }));
        EXPECT_EQ(Cal()->edit_request.mode, CLDR_MAKENOTE_MOVE);
        EXPECT_EQ(Cal()->note_id, id);
        CloseNote();
        ASSERT_TRUE(SettleUntil(ListShown));
        EXPECT_EQ(notelist_current()->start.day, 21) << "the moved note's day";
        EXPECT_EQ(notelist_current()->start.note_id, id);

        Key(kKeySoftA);
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_DAY); }));
        Choose(1581);
        WalkMove(u"22.05.2003");
        ASSERT_TRUE(SettleUntil([] { return NoteShown(1620); }));
        EXPECT_NE(Cal()->note_id, id) << "the copy's id";
        const std::uint32_t copy = Cal()->note_id;
        CloseNote();
        ASSERT_TRUE(SettleUntil(ListShown));
        EXPECT_EQ(notelist_current()->start.day, 22);
        EXPECT_EQ(ReadBack(copy)[2], CLDR_STATUS_DONE);
        EXPECT_EQ(ReadBack(id)[2], CLDR_STATUS_DONE) << "the copied note stays";
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(MonthShown));
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(Ended));
    });
}

// A new note on an empty day opens the editor in mode 3 at once; its Back
// returns to the note list.
TEST(CldrSably, EmptyDayOpensTheEditorForANewNote) {
    RunPhone([] {
        OpenToMonth();
        Key(kKeySelect);
        ASSERT_TRUE(SettleUntil(ListShown));
        Key(kKeySelect);
        ASSERT_TRUE(SettleUntil([] { return Cal() && Cal()->g.state == CLDR_SABLY_ST_EDIT && cldr_makenote_current(); }));
        EXPECT_EQ(Cal()->edit_request.mode, CLDR_MAKENOTE_NEW);
        EXPECT_EQ(Cal()->edit_request.day, 17);
        // The editor's first dialog: Back leaves it.
        for (int i = 0; i < 3 && !ListShown(); ++i) {
            SettleUntil([] { return ListShown() || (Cal() && Cal()->g.state == CLDR_SABLY_ST_EDIT); }, 20);
            Key(kKeyBack);
        }
        ASSERT_TRUE(SettleUntil(ListShown));
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(MonthShown));
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(Ended));
    });
}

// ---- The settings ----

// Week start: the server's 4 with text 2183 "Sunday" highlights 1649;
// Monday is written and read back with 0x8D. Auto-delete: 7 days written,
// note 1538, read back with 0x85.
TEST(CldrSably, WeekStartAndAutoDeleteReadBack) {
    RunPhone([] {
        ASSERT_EQ(U(text_get(TEXT_ID(2183), text_current_language)).substr(0, 6), u"Sunday");
        cldr_client::Clear();
        InUi([] { cldr_client::Send({0, CLDR_WEEK_START_SET_REQ, 4}); });
        ASSERT_TRUE(SettleUntil([] { return !cldr_client::Id(CLDR_WEEK_START_SET_RESP).empty(); }));
        OpenToMonth();
        Key(kKeySoftA);  // month options
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_MONTH); }));
        const std::vector<std::uint16_t> month = {1639, 1608, 1602, 1636, 241};
        EXPECT_EQ(Items(), month);
        Choose(1636);
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_SETTINGS); }));
        Choose(1650);
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_WEEK); }));
        EXPECT_EQ(Items()[Highlight()], 1649);
        Choose(1647);
        ASSERT_TRUE(SettleUntil([] { return NoteShown(1541); }));
        CloseNote();
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_SETTINGS); }));
        EXPECT_EQ(Highlight(), 5);
        EXPECT_EQ(Ask(CLDR_WEEK_START_GET_REQ, CLDR_WEEK_START_GET_RESP)[2], 1) << "Monday";

        Choose(1589);
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_AUTO_DELETE); }));
        Choose(239);
        ASSERT_TRUE(SettleUntil([] { return NoteShown(1538); }));
        CloseNote();
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_SETTINGS); }));
        EXPECT_EQ(Highlight(), 6);
        EXPECT_EQ(Ask(CLDR_AUTO_DELETE_GET_REQ, CLDR_AUTO_DELETE_GET_RESP)[2], 7);
        // Back from the settings: the month options with index 3.
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_MONTH); }));
        EXPECT_EQ(Highlight(), 3);
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(MonthShown));
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(Ended));
    });
}

// ---- Children that cannot be created, and the ways out ----

// A month view that cannot be created (another holds it) ends the calendar
// with exit code 1, through the end sequence.
TEST(CldrSably, MonthViewHeldElsewhereEndsWithOne) {
    RunPhone([] {
        static void* held = nullptr;
        InUi([] { held = monthviewApplication_create(0, dialog_test::Caller()); });
        ASSERT_NE(held, nullptr);
        Start();
        ASSERT_TRUE(SettleUntil(Ended));
        EXPECT_EQ(g_exits, std::vector<std::uint32_t>{CLDR_SABLY_EXIT_END});
        const std::vector<Bytes> reg = {{0, 0x0C, 2, 1}, {0, 0x0C, 4, 1}, {0, 0x0C, 2, 2}, {0, 0x0C, 4, 2}};
        EXPECT_EQ(g_registrations, reg) << "the classes released";
        InUi([] { ooc_send0(held, MONTHVIEW_TERMINATE); });
    });
}

// A viewer held by another application (the calendar alarm's) is taken as
// the viewer's Back: the note list again.
TEST(CldrSably, ViewerHeldElsewhereIsTakenAsItsBack) {
    RunPhone([] {
        Write({1, kMay17, 9, 30, "Dentist"});
        OpenToMonth();
        Key(kKeySelect);
        ASSERT_TRUE(SettleUntil(ListShown));
        static void* held = nullptr;
        InUi([] { held = cldr_viewnoteApplication_create(0, dialog_test::Caller()); });
        ASSERT_NE(held, nullptr);
        Key(kKeySelect);
        ASSERT_TRUE(SettleUntil([] { return ListShown() && notelist_current()->start.note_id != 0; }));
        EXPECT_EQ(Cal()->view_result.result, NOTE_VIEW_BACK);
        InUi([] { ooc_send0(held, NOTE_VIEW_TERMINATE); });
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(MonthShown));
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil(Ended));
        EXPECT_EQ(g_exits, std::vector<std::uint32_t>{CLDR_SABLY_EXIT_BACK});
    });
}

// The exit key in an options list, and a note closed other than normally,
// end with 1 after releasing the classes.
TEST(CldrSably, ExitKeyAndOddNoteCloseEndWithOne) {
    RunPhone([] {
        OpenToMonth();
        Key(kKeySoftA);
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_MONTH); }));
        Key(0xE002);  // the end key
        ASSERT_TRUE(SettleUntil(Ended));
        EXPECT_EQ(g_exits, std::vector<std::uint32_t>{CLDR_SABLY_EXIT_END});
        EXPECT_EQ(g_registrations.size(), 4u);

        g_registrations.clear();
        OpenToMonth();
        Key(kKeySoftA);
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_MONTH); }));
        Choose(1636);
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_SETTINGS); }));
        Choose(1589);
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_AUTO_DELETE); }));
        EXPECT_EQ(Items(), (std::vector<std::uint16_t>{0xF8, 238, 239, 1586})) << "never: Off";
        Choose(0xF8);
        ASSERT_TRUE(SettleUntil([] { return NoteShown(222); }));
        InUi([] { ooc_send(Cal(), PANELAPP_NOTIFIED, 65, 1, 0); });  // closed by the end key
        ASSERT_TRUE(SettleUntil(Ended));
        EXPECT_EQ(g_exits, std::vector<std::uint32_t>{CLDR_SABLY_EXIT_END});
        EXPECT_EQ(g_registrations.size(), 4u);
        EXPECT_EQ(Ask(CLDR_AUTO_DELETE_GET_REQ, CLDR_AUTO_DELETE_GET_RESP)[2], 0) << "never";
    });
}

// A start-up date in 2102 or later: the month view gets it, the date entry
// of go to date starts at 2101-12-31; Back there reopens the month options.
TEST(CldrSably, GoToDateStartsAtTheStartUpDateAtMost2101) {
    struct Case {
        std::uint16_t year;
        time_date entry;
    };
    static const Case kCases[] = {{2101, {2101, 5, 17}}, {2102, {2101, 12, 31}}};
    for (const Case& c : kCases) {
        static const Case* g_case;
        g_case = &c;
        TimeScript t;
        // The clock itself stays within 2101; for the later date it is not
        // set at first, so that the delegate waits in its question.
        if (c.year <= 2101) t.year = c.year;
        else t.date_set = false;
        RunPhone(
            [] {
                Start();
                if (g_case->year > 2101) {
                    // The delegate takes no date past 2101 from the clock: its
                    // result is given to the calendar here, its end is its own.
                    ASSERT_TRUE(SettleUntil([] { return Cal() && Cal()->rtc; }));
                    InUi([] {
                        static RtcDelegResultRecord r{};
                        r = RtcDelegResultRecord{RTC_STATUS_DONE, g_case->year, 5, 17, 10, 0, 0, 0, 2, 0, 0, 0};
                        void* deleg = Cal()->rtc;
                        g_time.date_set = true;
                        ooc_send1(Cal(), RTC_DELEGATE_RESULT, ooc_ptr(&r));
                        ooc_send0(deleg, RTC_DELEGATE_CANCEL);
                        // Its query note showing: the note's end finishes the cancel.
                        if (static_cast<rtc_delegApplication*>(deleg)->g.state == RTC_WAIT_NOTE_CANCELLED)
                            ooc_send(deleg, PANELAPP_NOTIFIED, 65, 2, 0);
                    });
                }
                ASSERT_TRUE(SettleUntil([] { return Cal() && Cal()->g.state == CLDR_SABLY_ST_MONTH && monthview_current(); }))
                    << g_case->year << " state " << (Cal() ? int(Cal()->g.state) : -1) << " exits " << g_exits.size() << " code " << (g_exits.empty() ? -1 : int(g_exits[0])) << " month " << (Cal() ? int(Cal()->month_result.action) : -1);
                EXPECT_EQ(monthview_current()->start.year, g_case->year);
                ASSERT_TRUE(SettleUntil(MonthShown));
                Key(kKeySoftA);
                ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_MONTH); }));
                Choose(1602);
                ASSERT_TRUE(SettleUntil([] { return Cal() && Cal()->g.state == CLDR_SABLY_ST_DATE && Cal()->date_entry &&
                                                    dialog_test::PanelOf(Cal()->date_entry); }));
                const multipart_date_req& r = Cal()->date_request;
                EXPECT_EQ(r.year, g_case->entry.year);
                EXPECT_EQ(r.month, g_case->entry.month);
                EXPECT_EQ(r.day, g_case->entry.day);
                Key(kKeyBack);
                ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_MONTH); }));
                EXPECT_EQ(Highlight(), 2) << "the go-to item";
                Key(kKeyBack);
                ASSERT_TRUE(SettleUntil(MonthShown));
                Key(kKeyBack);
                ASSERT_TRUE(SettleUntil(Ended));
            },
            t);
    }
}

// A settings step through the date and time delegate: the date order
// chosen from its list becomes the calendar's (status 1), the settings list
// reopens on the item; Back in the delegate's list (status 2) reopens it
// too.
TEST(CldrSably, DateOrderThroughTheDelegate) {
    RunPhone([] {
        OpenToMonth();
        EXPECT_EQ(Cal()->date_order, DATE_ORDER_DMY);
        Key(kKeySoftA);
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_MONTH); }));
        Choose(1636);
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_SETTINGS); }));
        Choose(1601);
        auto deleg = [] { return Cal() ? static_cast<rtc_delegApplication*>(Cal()->rtc) : nullptr; };
        auto list_shown = [&] {
            rtc_delegApplication* r = deleg();
            return r && r->list && dialog_test::PanelOf(r->list);
        };
        ASSERT_TRUE(SettleUntil(list_shown));
        EXPECT_EQ(Cal()->rtc_request.operation, RTC_OP_DATE_ORDER);
        EXPECT_EQ(Cal()->rtc_request.confirm, 1u);
        Key(kKeyDown);
        Key(kKeySoftA);  // month-day-year
        ASSERT_TRUE(SettleUntil([&] { return deleg() && deleg()->g.state == RTC_WAIT_NOTE; }));
        InUi([&] { ooc_send(deleg(), PANELAPP_NOTIFIED, 65, 2, 0); });
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_SETTINGS); }));
        EXPECT_EQ(Cal()->rtc_result.status, RTC_STATUS_DONE);
        EXPECT_EQ(Cal()->date_order, DATE_ORDER_MDY);
        EXPECT_EQ(Highlight(), 2);
        Choose(1601);
        ASSERT_TRUE(SettleUntil(list_shown));
        Key(kKeyBack);
        ASSERT_TRUE(SettleUntil([] { return OptionsShown(CLDR_SABLY_LIST_SETTINGS); }));
        EXPECT_EQ(Cal()->rtc_result.status, RTC_STATUS_BACK);
        EXPECT_EQ(Cal()->date_order, DATE_ORDER_MDY);
        Key(0xE002);
        ASSERT_TRUE(SettleUntil(Ended));
        EXPECT_EQ(g_exits, std::vector<std::uint32_t>{CLDR_SABLY_EXIT_END});
    });
}

}  // namespace
