// The multipart dialog on a running UI task: the calendar server stand-in
// gives the date format, a scripted time server in the driving task the
// current date and the clock format; keys go through the keyboard server to
// the editor panel, whose value line is compared with the expected text.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "CalendarServer.h"
#include "StandinServer.h"
#include "UiServices.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "kmf_msg.h"
#include "multipart_deleg.h"
#include "multipart_panel.h"
#include "opt_app.h"
#include "panel_server.h"
#include "text.h"
#include "wgt_mulnum.h"
#include "zn.h"

namespace {

using namespace dialog_test;

constexpr std::uint16_t kCalendarObject = 0x50, kTimeObject = 0x51;
constexpr std::uint8_t kAppTask = 18;

// ---- A time server of the test's script ----

StandinServer g_time;
std::atomic<std::uint16_t> g_year{2004};
std::atomic<std::uint16_t> g_clock{3};       // the clock-format setting: 3 is the 12-hour clock
std::atomic<std::uint8_t> g_set_result{1};
std::mutex g_lock;
std::vector<std::vector<std::uint8_t>> g_set_requests;

std::uint16_t TimeServer(StandinServer* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    const std::uint32_t n = kmf_payload_available(p);
    if ((key >> 8) != 0x19 || n < 2) return 0;
    std::vector<std::uint8_t> a;
    switch (p[1]) {
    case 0x0A: {
        const std::uint16_t y = g_year;
        a = {p[0], 0x0B, 1, 1, 1, 12, 1, 3, static_cast<std::uint8_t>(y >> 8), static_cast<std::uint8_t>(y), 6, 15,
             10, 0, 0, 0};
        break;
    }
    case 0x1F: {
        const std::uint16_t v = g_clock;
        a = {p[0], 0x20, 1, 2, 5, 8, 2, 0, 0, 0, 0, 9, 5, 8, 1, 0, 0, 1, static_cast<std::uint8_t>(v >> 8),
             static_cast<std::uint8_t>(v)};
        break;
    }
    case 0x1D: {
        std::lock_guard<std::mutex> lock(g_lock);
        g_set_requests.emplace_back(p, p + n);
        a = {p[0], 0x1E, g_set_result};
        break;
    }
    default: return 0;
    }
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(a.size()));
    std::memcpy(m, a.data(), a.size());
    ConnLayer_SendResponse(sender, self, m);
    return 0;
}

std::uint8_t g_objects[0x140];

// The calendar and time servers join the driving task.
void AddServers() {
    for (std::uint16_t o = 0; o < sizeof g_objects; ++o) g_objects[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
    g_objects[kCalendarObject] = kAppTask;
    g_objects[kTimeObject] = kAppTask;
    zn_object_table_use(g_objects, sizeof g_objects);
    calendar_server_standin_create(kCalendarObject);
    standin_server_create(&g_time, kTimeObject, 0x19, TimeServer);
    CM_ComMgr_SetReady(&g_time);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_set_requests.clear();
    }
}

// ---- The caller's view ----

struct Reported {
    std::uint16_t event;
    multipart_date_resp date;
    multipart_time_resp time;
    multipart_number_resp number;
    bool inside_request;
};
std::vector<Reported> g_reported;
bool g_in_request = false;
void* g_dialog = nullptr;

void TakeResults() {
    g_reported.clear();
    OnResult([](const Result& r) {
        Reported x{r.event, {}, {}, {}, g_in_request};
        if (r.event == MULTIPART_DELEG_DATE_RESP) x.date = *ooc_as<multipart_date_resp>(r.a1);
        else if (r.event == MULTIPART_DELEG_TIME_RESP) x.time = *ooc_as<multipart_time_resp>(r.a1);
        else if (r.event == MULTIPART_DELEG_NUMBER_RESP) x.number = *ooc_as<multipart_number_resp>(r.a1);
        else return;
        g_reported.push_back(x);
    });
}

const ucs2_char* U(const char16_t* s) { return reinterpret_cast<const ucs2_char*>(s); }
const MultipartTexts kTexts = {U(u""), U(u"Date"), nullptr, nullptr};

void Request(std::uint16_t event, const void* record) {
    ClearResults();
    InUi([&] {
        g_dialog = multipart_delegApplication_create(0, Caller());
        ASSERT_NE(g_dialog, nullptr);
        Watch(g_dialog);
        g_in_request = true;
        ooc_send1(g_dialog, event, ooc_ptr(record));
        g_in_request = false;
    });
}

DialogFrame* D() { return static_cast<DialogFrame*>(g_dialog); }
bool EditorShown() {
    return SettleUntil([] { return D()->state == 2 && D()->panel_state == SM_PANEL_OPEN_REPLACEABLE; });
}
std::u16string Line() {
    auto* w = static_cast<MultiNumInputWidget*>(ChildOf(g_dialog, MP_CHILD_LINE));
    return w && w->value_text ? std::u16string(w->value_text) : u"<none>";
}
bool Gone() { return SettleUntil([] { return DialogFrame_LiveCount() == 0; }); }
bool Reports(std::size_t n) { return SettleUntil([n] { return g_reported.size() >= n; }); }

std::vector<const void*> Notes() {
    std::vector<const void*> out;
    for (const UiServiceSeen& s : ui_services_seen()) {
        if (s.object != UI_SERVICE_NOTES || s.payload.size() < sizeof(PANEL_MSG_SERVICE)) continue;
        PANEL_MSG_SERVICE m;
        std::memcpy(&m, s.payload.data(), sizeof m);
        out.push_back(reinterpret_cast<const void*>(m.a1));
    }
    return out;
}

// After a report while the warning note was up the dialog stays for the
// note; its closing lets it take a request again, and the caller ends it.
void CloseNoteAndEnd() {
    EXPECT_EQ(D()->state, 16);
    InUi([] { ooc_send(g_dialog, PANELAPP_NOTIFIED, MP_NTF_NOTE_CLOSED, 0, 0); });
    EXPECT_EQ(D()->state, 15);
    InUi([] { ooc_send0(g_dialog, DLG_TERMINATE); });
}

void Dates() {
    AddServers();
    TakeResults();
    const unsigned blocks = LiveBlocks();
    // A full date with zeros: 01.01.2002 in the calendar's order.
    calendar_standin_answer_set(0, 0);
    static const multipart_date_req full = {kTexts, 0, 0, 0, 1};
    Request(MULTIPART_DELEG_DATE_REQ, &full);
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(calendar_standin_queries(), 1u);
    EXPECT_EQ(Line(), u"01.01.2002");
    EXPECT_TRUE(golden::MatchesGolden("multipart_date", gdi_lcd_disp));
    Key(0xE003);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0].event, MULTIPART_DELEG_DATE_RESP);
    EXPECT_EQ(g_reported[0].date.year, 2002);
    EXPECT_EQ(g_reported[0].date.month, 1);
    EXPECT_EQ(g_reported[0].date.day, 1);
    EXPECT_EQ(g_reported[0].date.status, MULTIPART_OK);
    EXPECT_EQ(Results()[0].panel_state, SM_PANEL_CLOSING) << "the panel was given up before the report";
    EXPECT_EQ(LiveBlocks(), blocks);

    // 31.04 brings the warning note and the editor again with the text.
    TakeResults();
    ui_services_reset();
    static const multipart_date_req april = {kTexts, 2003, 4, 31, 1};
    Request(MULTIPART_DELEG_DATE_REQ, &april);
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(Line(), u"31.04.2003");
    Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return Notes().size() == 1; }));
    EXPECT_EQ(Notes()[0], &multipart_note_warning);
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(Line(), u"31.04.2003");
    EXPECT_TRUE(g_reported.empty());
    Key(0xE004);  // back
    ASSERT_TRUE(Reports(1));
    EXPECT_EQ(g_reported[0].date.status, MULTIPART_BACK);
    EXPECT_EQ(g_reported[0].date.year, 0);
    CloseNoteAndEnd();
    ASSERT_TRUE(Gone());
    EXPECT_EQ(LiveBlocks(), blocks);

    // Day and month: 29.02 against the current year of the time server.
    for (std::uint16_t year : {2004, 2003}) {
        TakeResults();
        ui_services_reset();
        g_year = year;
        static const multipart_date_req leap = {kTexts, 0, 2, 29, 0};
        Request(MULTIPART_DELEG_DATE_REQ, &leap);
        ASSERT_TRUE(EditorShown());
        EXPECT_EQ(Line(), u"29.02");
        Key(0xE003);
        if (year == 2004) {
            ASSERT_TRUE(Gone());
            ASSERT_EQ(g_reported.size(), 1u);
            EXPECT_EQ(g_reported[0].date.year, 0xFFFF);
            EXPECT_EQ(g_reported[0].date.month, 2);
            EXPECT_EQ(g_reported[0].date.day, 29);
            EXPECT_EQ(g_reported[0].date.status, MULTIPART_OK);
        } else {
            ASSERT_TRUE(SettleUntil([] { return Notes().size() == 1; }));
            ASSERT_TRUE(EditorShown());
            Key(0xE002);  // the end key leaves the dialog
            ASSERT_TRUE(Reports(1));
            EXPECT_EQ(g_reported[0].date.status, MULTIPART_EXIT);
            CloseNoteAndEnd();
            ASSERT_TRUE(Gone());
        }
        EXPECT_EQ(LiveBlocks(), blocks);
    }

    // Year only, starting empty: nothing typed is year 0.
    TakeResults();
    static const multipart_date_req year_only = {kTexts, 2010, 0, 0, 3};
    Request(MULTIPART_DELEG_DATE_REQ, &year_only);
    ASSERT_TRUE(EditorShown());
    Key(0xE003);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0].date.year, 0);
    EXPECT_EQ(g_reported[0].date.month, 0xFF);
    EXPECT_EQ(g_reported[0].date.day, 0xFF);
    EXPECT_EQ(g_reported[0].date.status, MULTIPART_OK);

    // A bad date format is reported at once with status 1.
    TakeResults();
    static const multipart_date_req bad = {kTexts, 0, 0, 0, 9};
    Request(MULTIPART_DELEG_DATE_REQ, &bad);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0].date.status, MULTIPART_BAD_REQUEST);
    EXPECT_EQ(LiveBlocks(), blocks);
}

void Times() {
    AddServers();
    TakeResults();
    const unsigned blocks = LiveBlocks();
    // 15 on a 12-hour clock shows 03; accepting asks am or pm with pm
    // preselected: pm reports 15, am 3.
    g_clock = 3;
    for (bool choose_am : {false, true}) {
        TakeResults();
        static const multipart_time_req q = {kTexts, 15, 30, 0, 0, 0, 0};
        Request(MULTIPART_DELEG_TIME_REQ, &q);
        ASSERT_TRUE(EditorShown());
        EXPECT_EQ(Line(), u"03:30");
        if (!choose_am) EXPECT_TRUE(golden::MatchesGolden("multipart_time", gdi_lcd_disp));
        Key(0xE003);
        ASSERT_TRUE(SettleUntil([] { return D()->state == 9 && DialogFrame_LiveCount() == 2; }));
        if (!choose_am) EXPECT_TRUE(golden::MatchesGolden("multipart_ampm", gdi_lcd_disp));
        if (choose_am) Key(0xE007);
        Key(0xE003);
        ASSERT_TRUE(Gone());
        ASSERT_EQ(g_reported.size(), 1u);
        EXPECT_EQ(g_reported[0].time.hour, choose_am ? 3 : 15);
        EXPECT_EQ(g_reported[0].time.minute, 30);
        EXPECT_EQ(g_reported[0].time.status, MULTIPART_OK);
        EXPECT_EQ(LiveBlocks(), blocks);
    }

    // With 24-hour entry, typing 18 switches the clock to 24 hours and
    // reports 18 without the am/pm list.
    TakeResults();
    static const multipart_time_req entry = {kTexts, 18, 5, 0, 0, 0, 1};
    Request(MULTIPART_DELEG_TIME_REQ, &entry);
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(Line(), u"06:05");
    Key('1');
    Key('8');
    Key(0xE003);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0].time.hour, 18);
    EXPECT_EQ(g_reported[0].time.minute, 5);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        ASSERT_EQ(g_set_requests.size(), 1u);
        EXPECT_EQ(g_set_requests[0], (std::vector<std::uint8_t>{0, 0x1D, 1, 0, 0, 2}));
    }
    EXPECT_EQ(LiveBlocks(), blocks);

    // A time outside the day is a bad request, reported inside the request.
    TakeResults();
    static const multipart_time_req bad = {kTexts, 24, 0, 0, 0, 2, 0};
    Request(MULTIPART_DELEG_TIME_REQ, &bad);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0].time.status, MULTIPART_BAD_REQUEST);
    EXPECT_TRUE(g_reported[0].inside_request);
    EXPECT_EQ(LiveBlocks(), blocks);
}

void NumbersAndCancel() {
    AddServers();
    TakeResults();
    const unsigned blocks = LiveBlocks();
    static const multipart_number_req q = {kTexts,      U(u"HH:MM:SS"), U(u":"), U(u"00:00:00"), U(u"00:00:30"),
                                           U(u"01:30:00"), {1, 30, 0, 0, 0, 0}, 0};
    Request(MULTIPART_DELEG_NUMBER_REQ, &q);
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(Line(), u"01:30:00");
    auto* line = ChildOf(g_dialog, MP_CHILD_LINE);
    ASSERT_NE(line, nullptr);
    const auto* max = reinterpret_cast<const char16_t*>(CoreWidget_GetAttribute(line, ATTR_MULNUM_MAX));
    EXPECT_EQ(std::u16string(max), u"01:99:99");
    EXPECT_TRUE(golden::MatchesGolden("multipart_number", gdi_lcd_disp));
    // Next part, then increase the middle part beyond 30: it wraps to 00.
    Key(0xE00E);
    ASSERT_TRUE(SettleUntil([] { return D()->state == 2; }));
    Key(0xE007);
    ASSERT_TRUE(SettleUntil([] { return D()->state == 2 && Line() == u"01:00:00"; })) << "now " << std::string(Line().begin(), Line().end());
    Key(0xE003);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0].number.values[0], 1);
    EXPECT_EQ(g_reported[0].number.values[1], 0);
    EXPECT_EQ(g_reported[0].number.values[2], 0);
    EXPECT_EQ(g_reported[0].number.status, MULTIPART_OK);
    EXPECT_EQ(LiveBlocks(), blocks);

    // A cancel while the editor is shown: status 4 one tick after the
    // cancel returned.
    TakeResults();
    Request(MULTIPART_DELEG_NUMBER_REQ, &q);
    ASSERT_TRUE(EditorShown());
    InUi([] {
        ooc_send0(g_dialog, MULTIPART_DELEG_CANCEL_REQ);
        EXPECT_TRUE(g_reported.empty()) << "not from inside the cancel";
        EXPECT_EQ(D()->state, 14);
    });
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0].number.status, MULTIPART_CANCELLED);
    EXPECT_EQ(g_reported[0].number.values[0], 0);
    EXPECT_EQ(LiveBlocks(), blocks);

    // A cancel while the calendar server has not answered: status 4 only
    // after its answer.
    TakeResults();
    calendar_standin_hold(true);
    static const multipart_date_req date = {kTexts, 0, 0, 0, 1};
    Request(MULTIPART_DELEG_DATE_REQ, &date);
    EXPECT_EQ(D()->state, 4);
    InUi([] { ooc_send0(g_dialog, MULTIPART_DELEG_CANCEL_REQ); });
    Settle();
    EXPECT_TRUE(g_reported.empty());
    EXPECT_EQ(D()->state, 4);
    calendar_standin_hold(false);
    calendar_standin_release();
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0].date.status, MULTIPART_CANCELLED);
    EXPECT_EQ(LiveBlocks(), blocks);

    // A second request is dropped; a caller's terminate in mid-flow frees
    // everything, the am/pm list included.
    TakeResults();
    Request(MULTIPART_DELEG_NUMBER_REQ, &q);
    ASSERT_TRUE(EditorShown());
    InUi([] { EXPECT_EQ(ooc_send1(g_dialog, MULTIPART_DELEG_NUMBER_REQ, ooc_ptr(&q)), 0u); });
    EXPECT_EQ(D()->state, 2);
    Key(0xE004);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0].number.status, MULTIPART_BACK);
    TakeResults();
    g_clock = 3;
    static const multipart_time_req t = {kTexts, 9, 0, 0, 0, 0, 0};
    Request(MULTIPART_DELEG_TIME_REQ, &t);
    ASSERT_TRUE(EditorShown());
    Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return D()->state == 9 && DialogFrame_LiveCount() == 2; }));
    InUi([] { ooc_send0(g_dialog, DLG_TERMINATE); });
    ASSERT_TRUE(Gone());
    EXPECT_TRUE(g_reported.empty());
    EXPECT_EQ(LiveBlocks(), blocks);
}

TEST(MultipartOnTheUiTask, DateFormatsNotesAndYears) { Run(Dates); }
TEST(MultipartOnTheUiTask, TwelveHourClockAmPmAnd24HourEntry) { Run(Times); }
TEST(MultipartOnTheUiTask, NumberLimitsCorrectionsAndCancels) { Run(NumbersAndCancel); }

}  // namespace
