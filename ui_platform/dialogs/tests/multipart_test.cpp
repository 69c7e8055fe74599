// The multipart dialog on a running UI task: the real calendar server (on
// the fake time server of its tests and the permanent memory of a test
// folder) gives the date format from the clock format setting, where the
// test stores it with the server's own request; the test plays the time
// server for the current date and the clock format (the dialog's questions
// of resource 0x19); keys go through the keyboard server to the editor
// panel, whose value line is compared with the expected text.
#include <gtest/gtest.h>

#include <functional>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "SettingsItems.h"
#include "StandinServer.h"
#include "cldr_msg.h"
#include "cldr_test_peers.h"
#include "service_recorder.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "kmf_msg.h"
#include "blank_app.h"
#include "multipart_deleg.h"
#include "multipart_panel.h"
#include "opt_app.h"
#include "panel_server.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "text.h"
#include "time_text.h"
#include "ui_scenario.h"
#include "wgt_mulnum.h"
#include "zn.h"

namespace multipart_test {

namespace {

using namespace dialog_test;

// Waits for a condition that may need the framework timer: ticks of the
// phone's clock with rounds through the UI task between them.
bool Until(const std::function<bool()>& done) { return SettleUntil(done, 1); }


// ---- The time server's answers ----
//
// The test plays the time server: it hands the dialog its answers as the
// framework delivers server messages.

void Answer(std::vector<std::uint8_t> bytes, std::uint16_t key);
std::vector<std::uint8_t> TimeAnswer(std::uint16_t year) {
    return {1, 0x0B, 1, 1, 1, 12, 1, 3, static_cast<std::uint8_t>(year >> 8), static_cast<std::uint8_t>(year), 6, 15,
            10, 0, 0, 0};
}
std::vector<std::uint8_t> ClockAnswer(std::uint16_t value) {
    return {0, 0x20, 1, 2, 5, 8, 2, 0, 0, 0, 0, 9, 5, 8, 1, 0, 0, 1, static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value)};
}
constexpr std::uint16_t kTimeKey = 0x190B, kClockKey = 0x1920, kSetKey = 0x191E;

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

void* g_dialog_for_answer = nullptr;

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

void Answer(std::vector<std::uint8_t> bytes, std::uint16_t key) {
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
        std::memcpy(m, bytes.data(), bytes.size());
        ooc_send(g_dialog, CL_MESSAGE_IN, 0, ooc_ptr(m), key);
    });
}
bool EditorShown() {
    return SettleUntil([] { return D()->state == 2 && D()->panel_state == SM_PANEL_OPEN_REPLACEABLE; });
}
std::u16string Line() {
    void* w = ChildOf(g_dialog, MP_CHILD_LINE);
    const auto* v = w ? reinterpret_cast<const char16_t*>(CoreWidget_GetWord(w, ATTR_MULNUM_VALUE)) : nullptr;
    return v ? std::u16string(v) : u"<none>";
}
bool Gone() { return Until([] { return DialogFrame_LiveCount() == 0; }); }
bool Reports(std::size_t n) { return Until([n] { return g_reported.size() >= n; }); }

std::vector<const void*> Notes() {
    std::vector<const void*> out;
    for (const service_recorder::Seen& s : service_recorder::seen()) {
        if (s.object != UI_SERVICE_NOTES || s.payload.size() < sizeof(PANEL_MSG_SERVICE)) continue;
        PANEL_MSG_SERVICE m;
        std::memcpy(&m, s.payload.data(), sizeof m);
        out.push_back(reinterpret_cast<const void*>(m.a1));
    }
    return out;
}

// ---- The calendar server ----
//
// The real server under its object on the UI task, its time requests
// answered by the fake time server of its tests (no time server on this
// phone answers its date-and-time read), and a client beside it that sends
// the date-format setting request. The date format the server gives is
// kept in the clock format setting record, which the phone's clock
// settings make: the test makes the record and stores the format with the
// server's own request.

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint16_t kCalendarObject = 0x44, kFakeTimeObject = 0x7E, kClientObject = 0x7D;

void (*g_body)() = nullptr;
bool g_hold_start = false;

void OnCalendar() {
    pmm_test_folder_anew();
    pmm_init();
    ASSERT_TRUE(pmm_started());
    InUi([] {
        settings_items_clear_for_test();
        cldr_client::Reset();
        cldr_client::Create(kClientObject);
        ASSERT_NE(cldr_test::ServerStartOnFakeTime(kCalendarObject, kFakeTimeObject), nullptr);
        // The start's date-and-time read is still on its way to the fake.
        cldr_fake_time::Hold(g_hold_start);
    });
    if (!::testing::Test::HasFatalFailure()) g_body();
    InUi([] {
        cldr_test::ServerStop();
        settings_items_clear_for_test();
    });
    pmm_stop();
}

// Runs `body` on the phone with the calendar server; with `hold_start` the
// server's first date-and-time read is held, so that it takes no request
// until the test answers the read (cldr_fake_time::AnswerHeld).
void RunOnCalendar(void (*body)(), bool hold_start = false) {
    dialog_test::PhoneExtras extras;
    extras.routes = {{kCalendarObject, ui_scenario::kUi},
                     {kFakeTimeObject, ui_scenario::kUi},
                     {kClientObject, ui_scenario::kUi}};
    dialog_test::UsePhoneExtras(extras);
    g_body = body;
    g_hold_start = hold_start;
    dialog_test::Run(OnCalendar);
}

// The clock format setting record as the phone's clock settings make it.
void MakeClockSetting() {
    InUi([] {
        const std::uint8_t setting[3] = {TIME_CLOCK_24, DATE_ORDER_DEFAULT, DATE_ORDER_DEFAULT};
        ASSERT_EQ(time_format_setting_write(setting), 0);
    });
}

// Stores the date format with the server's request 0x87: its reply.
Bytes StoreDateFormat(std::uint8_t format) {
    InUi([format] {
        cldr_client::Clear();
        cldr_client::Send({1, CLDR_DATE_FORMAT_SET_REQ, format});
    });
    if (!SettleUntil([] { return !cldr_client::Id(CLDR_DATE_FORMAT_SET_RESP).empty(); })) return {};
    return cldr_client::Id(CLDR_DATE_FORMAT_SET_RESP)[0];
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
    TakeResults();
    // The first panel shown keeps one block of the panel server; the
    // count is taken once it exists.
    unsigned blocks = LiveBlocks() + 1;

    // The date format of the server orders the full date. Without the clock
    // format setting the server's answer fails (status 1) and the
    // language's format stands, as it does for the default format stored.
    struct Format {
        bool stored;
        std::uint8_t format;
        std::u16string line;
    } const formats[] = {
        {false, 0, u"04/25/2003"},           // no setting: failed, the language's
        {true, 0x00, u"25.04.2003"},         // day, month, year with '.'
        {true, 0x01 | 0x08, u"04-25-2003"},  // month, day, year with '-'
        {true, 0x02 | 0x04, u"2003/04/25"},  // year, month, day with '/'
        {true, 0x11 | 0x20, u"04 25 2003"},  // month (named), day, year with ' '
        {true, 0x03, u"04/25/2003"},         // back to the default: the language's
    };
    static const multipart_date_req april25 = {kTexts, 2003, 4, 25, 1};
    for (const Format& f : formats) {
        SCOPED_TRACE(testing::Message() << "format " << int(f.format) << (f.stored ? "" : ", no setting"));
        if (f.stored) {
            if (f.format == 0) MakeClockSetting();
            ASSERT_EQ(StoreDateFormat(f.format), (Bytes{1, CLDR_DATE_FORMAT_SET_RESP, CLDR_STATUS_DONE}));
        }
        TakeResults();
        Request(MULTIPART_DELEG_DATE_REQ, &april25);
        ASSERT_TRUE(EditorShown());
        EXPECT_EQ(Line(), f.line);
        Key(0xE004);  // back
        ASSERT_TRUE(Gone());
        ASSERT_EQ(g_reported.size(), 1u);
        EXPECT_EQ(g_reported[0].date.status, MULTIPART_BACK);
        EXPECT_EQ(LiveBlocks(), blocks);
    }
    // The rest on day, month, year with '.'.
    ASSERT_EQ(StoreDateFormat(0x00), (Bytes{1, CLDR_DATE_FORMAT_SET_RESP, CLDR_STATUS_DONE}));

    // A full date with zeros: 01.01.2002 in the calendar's order.
    TakeResults();
    static const multipart_date_req full = {kTexts, 0, 0, 0, 1};
    Request(MULTIPART_DELEG_DATE_REQ, &full);
    ASSERT_TRUE(EditorShown());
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
    service_recorder::reset();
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
        service_recorder::reset();
        static const multipart_date_req leap = {kTexts, 0, 2, 29, 0};
        Request(MULTIPART_DELEG_DATE_REQ, &leap);
        ASSERT_TRUE(SettleUntil([] { return D()->state == 3; })) << "waiting for the current date";
        Answer(TimeAnswer(year), kTimeKey);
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
            // The editor took the end key's release: the panels below it saw
            // the press only and hold the key until its next release reaches
            // them, which frees their records.
            Key(0xE002);
        }
        EXPECT_EQ(LiveBlocks(), blocks);
    }

    // Year only, starting empty: nothing typed is year 0 (its editor does
    // not depend on the format: the server's answer is failed here, without
    // the clock format setting).
    InUi([] { settings_items_clear_for_test(); });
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

    // A bad date format is reported with status 1 once the server answered.
    TakeResults();
    static const multipart_date_req bad = {kTexts, 0, 0, 0, 9};
    Request(MULTIPART_DELEG_DATE_REQ, &bad);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0].date.status, MULTIPART_BAD_REQUEST);
    EXPECT_FALSE(g_reported[0].inside_request) << "after the server's answer";
    EXPECT_EQ(LiveBlocks(), blocks);
}

void Times() {
    TakeResults();
    // The first panel shown keeps one block of the panel server; the
    // count is taken once it exists.
    unsigned blocks = LiveBlocks() + 1;
    // 15 on a 12-hour clock shows 03; accepting asks am or pm with pm
    // preselected: pm reports 15, am 3.
    for (bool choose_am : {false, true}) {
        TakeResults();
        static const multipart_time_req q = {kTexts, 15, 30, 0, 0, 0, 0};
        Request(MULTIPART_DELEG_TIME_REQ, &q);
        EXPECT_EQ(D()->state, 5) << "waiting for the clock format";
        Answer(ClockAnswer(3), kClockKey);
        ASSERT_TRUE(EditorShown());
        EXPECT_EQ(Line(), u"03:30");
        if (!choose_am) EXPECT_TRUE(golden::MatchesGolden("multipart_time", gdi_lcd_disp));
        Key(0xE003);
        ASSERT_TRUE(SettleUntil([] { return D()->state == 9 && DialogFrame_LiveCount() == 2; }));
        if (!choose_am) EXPECT_TRUE(golden::MatchesGolden("multipart_ampm", gdi_lcd_disp));
        if (choose_am) Key(0xE007);
        ClearResults();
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
    Answer(ClockAnswer(3), kClockKey);
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(Line(), u"06:05");
    // The editor reports 18 typed in the hours field.
    static const char16_t typed[] = u"18:05";
    InUi([] { ooc_send(g_dialog, PANELAPP_NOTIFIED, MP_NTF_TEXT, 0, ooc_ptr(typed)); });
    ASSERT_TRUE(SettleUntil([] { return D()->state == 1; })) << "waiting for the clock setting";
    Answer({0, 0x1E, 1}, kSetKey);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0].time.hour, 18);
    EXPECT_EQ(g_reported[0].time.minute, 5);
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
    TakeResults();
    // The first panel shown keeps one block of the panel server; the
    // count is taken once it exists.
    unsigned blocks = LiveBlocks() + 1;
    static const multipart_number_req q = {kTexts,      U(u"HH:MM:SS"), U(u":"), U(u"00:00:00"), U(u"00:00:30"),
                                           U(u"01:30:00"), {1, 30, 0, 0, 0, 0}, 0};
    Request(MULTIPART_DELEG_NUMBER_REQ, &q);
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(Line(), u"01:30:00");
    auto* line = ChildOf(g_dialog, MP_CHILD_LINE);
    ASSERT_NE(line, nullptr);
    const auto* max = reinterpret_cast<const char16_t*>(CoreWidget_GetWord(line, ATTR_MULNUM_MAX));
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
    // after its answer. The server's start waits for its date-and-time read,
    // which the fake holds: the date-format question waits in its queue.
    TakeResults();
    static const multipart_date_req date = {kTexts, 0, 0, 0, 1};
    Request(MULTIPART_DELEG_DATE_REQ, &date);
    EXPECT_EQ(D()->state, 4) << "waiting for the date format";
    InUi([] { ooc_send0(g_dialog, MULTIPART_DELEG_CANCEL_REQ); });
    Settle();
    EXPECT_TRUE(g_reported.empty());
    EXPECT_EQ(D()->state, 4);
    EXPECT_EQ(cldr_fake_time::Held(), 1u) << "the server's start still waits for the time";
    InUi([] {
        cldr_fake_time::Hold(false);
        EXPECT_EQ(cldr_fake_time::AnswerHeld(), 1u);
    });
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
    static const multipart_time_req t = {kTexts, 9, 0, 0, 0, 0, 0};
    Request(MULTIPART_DELEG_TIME_REQ, &t);
    Answer(ClockAnswer(3), kClockKey);
    ASSERT_TRUE(EditorShown());
    Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return D()->state == 9 && DialogFrame_LiveCount() == 2; }));
    InUi([] { ooc_send0(g_dialog, DLG_TERMINATE); });
    ASSERT_TRUE(Gone());
    EXPECT_TRUE(g_reported.empty());
    EXPECT_EQ(LiveBlocks(), blocks);
}

// The editor's "OK" stays with the editor: a blank screen below it, which
// answers the left soft key, hears nothing of it, and takes the key itself
// once the editor is gone.
void OkStaysWithTheEditor() {
    void* blank = nullptr;
    InUi([&] {
        blank = blank_delegApplication_create(0, Caller());
        ASSERT_NE(blank, nullptr);
        ooc_send(blank, BLANK_DELEG_START, 0, 0, 1);
    });
    ASSERT_TRUE(SettleUntil(
        [&] { return static_cast<DialogFrame*>(blank)->panel_state == SM_PANEL_OPEN_REPLACEABLE; }));
    TakeResults();
    static const multipart_time_req q = {kTexts, 15, 30, 0, 0, 0, 0};
    Request(MULTIPART_DELEG_TIME_REQ, &q);
    Answer(ClockAnswer(3), kClockKey);
    ASSERT_TRUE(EditorShown());
    const auto blank_told = [] {
        for (const Result& r : Results())
            if (r.event == BLANK_DELEG_LEFT) return true;
        return false;
    };
    Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return D()->state == 9; })) << "the am/pm choice";
    EXPECT_FALSE(blank_told()) << "the editor's OK reached the screen below";
    Key(0xE003);
    ASSERT_TRUE(Reports(1));
    EXPECT_EQ(g_reported[0].time.hour, 15);
    ASSERT_TRUE(Until([] { return DialogFrame_LiveCount() == 1; }));
    EXPECT_FALSE(blank_told()) << "the am/pm choice reached the screen below";
    // The left soft key ends the blank screen (its results tell its own
    // frame: the editor is gone).
    Watch(blank);
    Key(0xE003);
    EXPECT_TRUE(Until(blank_told)) << "the blank screen on top takes its key";
    ASSERT_TRUE(Gone());
}

TEST(MultipartOnTheUiTask, DateFormatsNotesAndYears) { RunOnCalendar(Dates); }
TEST(MultipartOnTheUiTask, OkStaysWithTheEditor) { dialog_test::Run(OkStaysWithTheEditor); }
TEST(MultipartOnTheUiTask, TwelveHourClockAmPmAnd24HourEntry) { dialog_test::Run(Times); }
TEST(MultipartOnTheUiTask, NumberLimitsCorrectionsAndCancels) { RunOnCalendar(NumbersAndCancel, true); }

}  // namespace

}  // namespace multipart_test
