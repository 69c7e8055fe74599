// The supplementary services application's requests, results and
// notifications on a running UI task (the common dialogs' harness): the SS
// server's answers given to the application as resource 6 sends them (a
// recorder in the server's place, or the real SS server over the network
// simulation), recorders in the places of the menu server, the SIM server
// and the settings store, the UI services' probes for its notes and
// indicators, the real panel server for its panels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "cm_commgr.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "language_pack.h"
#include "menu_server.h"
#include "note_panels.h"
#include "object_recorder.h"
#include "os.h"
#include "panel_app.h"
#include "panel_server.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "service_recorder.h"
#include "ss_appl.h"
#include "ss_appl_fixture.h"
#include "ss_msg.h"
#include "ss_server.h"
#include "text.h"
#include "ui_services.h"
#include "ui_types.h"

namespace ss_appl_requests_test {

namespace {

using namespace ss_appl_fixture;

// The SS server's place: the recorder of slot kSs on object 0x3A.
constexpr std::uint16_t kSsObject = 0x3A;

std::u16string TextOf(std::uint16_t id);

// The recorders and the application, started and idle (line 2 as given).
void Ready(std::uint8_t line2 = 0) {
    InUi([] {
        const bool first = !RecordersMade();
        if (first) {
            // English texts from the run folder's language pack; the text
            // library's buffers of an earlier phone went with its memory.
            text_current_language = 35;
            text_records_use_for_test(nullptr, 0);
            const char* home = std::getenv("R740_HOME");
            SimConfigSetProperty("rundir", home ? (std::string(home) + "/").c_str() : "");
            SimConfigSetProperty("language_pack", "mos_data.ppm");
            ppm_unload_for_test();
            text_cache_reset_for_test();
            text_buffers_forget_for_test();
        }
        Recorders();
        if (first) {
            RouteHere(kSsObject);
            ASSERT_NE(rec::Register(kSs, kSsObject, 0), 0);
        }
        std::vector<std::uint8_t> zero(SS_SETTINGS_SIZE, 0);
        ASSERT_EQ(pmm_record_write(SS_SETTINGS_GROUP, SS_SETTINGS_RECORD, zero.data(),
                                   static_cast<std::int32_t>(zero.size())),
                  PMM_OK);
        Start();
    });
    FromStore({0, 0x03, SS_STORE_ITEM_LINE, 0, 0});
    FromStore({0, 0x03, SS_STORE_ITEM_LINE2, 0, line2});
    FromStore({0, 0x03, SS_STORE_ITEM_OWN_NUMBER, 0, 0});
    FromStore({0, 0x03, SS_STORE_ITEM_CUG, 0, 0, 0});
    ASSERT_EQ(App()->state, SS_IDLE);
    ASSERT_NE(TextOf(927), TextOf(2317)) << "the pack's texts tell the cases apart";
    rec::Clear();
    service_recorder::reset();
}

// The text of text id `id` in the current language.
std::u16string TextOf(std::uint16_t id) {
    std::u16string out;
    InUi([&] {
        const ucs2_char* t = text_get(TEXT_ID(id), text_current_language);
        for (std::size_t k = 0; t && t[k]; ++k) out.push_back(static_cast<char16_t>(t[k]));
    });
    return out;
}
std::u16string Str(const ucs2_char* t) {
    std::u16string out;
    for (std::size_t k = 0; t && t[k]; ++k) out.push_back(static_cast<char16_t>(t[k]));
    return out;
}
std::u16string TextBuffer() { return Str(App()->text_buffer); }

std::uint32_t Flags() {
    std::uint32_t f = 0;
    InUi([&] { ss_settings_read_field(SS_SET_FLAGS, &f, 4); });
    return f;
}
void SetFlags(std::uint32_t f) {
    InUi([&] { ASSERT_TRUE(ss_settings_write_field(SS_SET_FLAGS, &f, 4)); });
}

// The probes' requests.
struct Service {
    std::uint16_t code;
    OocWord a1, a2, a3;
};
std::vector<Service> Services(std::uint16_t object) {
    std::vector<Service> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(object))
        out.push_back({ps_get16(m.code), m.a1, m.a2, m.a3});
    return out;
}
std::vector<Service> Notes() { return Services(UI_SERVICE_NOTES); }
// The indicator requests for `descriptor`: 1 shown, 3 removed.
std::vector<Service> IndicatorOf(const void* descriptor) {
    std::vector<Service> out;
    for (const Service& s : Services(UI_SERVICE_INDICATORS))
        if (s.a1 == ooc_ptr(descriptor)) out.push_back(s);
    return out;
}
// The text of a note's text parameter (word 2).
std::u16string NoteText(const Service& s) {
    const auto* w = ooc_as<const AttrWord>(s.a2);
    return w ? Str(reinterpret_cast<const ucs2_char*>(w[2])) : u"";
}

// SS_SERVICE_RESP, SS_ERROR_RESP and SS_NOTIFY_IND as the server sends them.
Bytes ServiceResp(std::uint8_t t, const SsResult& r) {
    Bytes b(SS_SERVICE_RESP_LEN, 0);
    ss_msg_service_resp_pack(t, b.data(), &r);
    return b;
}
Bytes ErrorResp(std::uint8_t t, std::uint8_t kind, std::uint8_t detail) {
    Bytes b(SS_ERROR_RESP_LEN, 0);
    SsError e{1, kind, detail, 0};
    ss_msg_error_resp_pack(t, b.data(), &e);
    return b;
}
Bytes NotifyInd(const SsNotification& n) {
    Bytes b(SS_NOTIFY_IND_LEN, 0);
    ss_msg_notify_ind_pack(SS_TID_NOTIFY, b.data(), &n);
    return b;
}

// A forwarding entry: `number` digits as BCD behind an international type
// byte (none when empty), no-reply time `delay`.
SsForwardingEntry Entry(std::uint8_t bs, std::uint8_t status, const char* number, std::uint8_t delay) {
    SsForwardingEntry e{};
    e.basic_service = bs;
    e.status = status;
    const std::size_t digits = std::strlen(number);
    if (digits) {
        e.number[0] = 0x91;
        for (std::size_t k = 0; k < digits; ++k) {
            const std::uint8_t d = static_cast<std::uint8_t>(number[k] - '0');
            std::uint8_t& byte = e.number[1 + k / 2];
            byte = k % 2 ? static_cast<std::uint8_t>((byte & 0x0F) | d << 4) : static_cast<std::uint8_t>(0xF0 | d);
        }
        e.number_length = static_cast<std::uint8_t>(1 + (digits + 1) / 2);
    }
    e.noreply_time = delay;
    return e;
}

// An unconditional forwarding interrogation answered with a list.
SsResult ForwardingResult(std::initializer_list<SsForwardingEntry> entries, std::uint8_t bs = 11) {
    SsResult r{};
    r.operation = SS_REQ_OP_INTERROGATE;
    r.ss_code = 21;
    r.basic_service = bs;
    r.result_kind = SS_RESULT_KIND_FORWARDING;
    for (const SsForwardingEntry& e : entries) r.forwarding[r.count++] = e;
    return r;
}

// The result given, the CPHS information answered without the information:
// the note or the list follows.
void ResultShown(std::uint8_t t, const SsResult& r) {
    FromSs(ServiceResp(t, r));
    ASSERT_EQ(App()->state, SS_RESULT_CPHS);
    ASSERT_EQ(Got(kSim, SS_SIM_CPHS_REQ).back(), (Bytes{0, SS_SIM_CPHS_REQ, 0x3F}));
    FromSim({0, SS_SIM_CPHS_ANSWER, 0, 0});
}

// A panel notification as the panel server gives it.
void Notified(std::uint16_t code, OocWord arg = 0) {
    InUi([&] { ooc_send(App(), PANELAPP_NOTIFIED, code, arg, 0); });
}

// ---- The result list ----

// An unconditional forwarding status check answered with two entries,
// voice with a number and fax without: a list of two rows, the first 'R'
// (no no-reply time) or 'U' (with one), the second 'Q'. Select on the
// number row shows the number (with the delay view behind it for 'U');
// select on the 'Q' row stays on the list; back returns to idle.
void ForwardingListOfTwoRows() {
    struct Case {
        std::uint8_t delay;
        std::uint8_t kind;
        std::uint16_t row_text;
        std::uint8_t detail_state;
    };
    for (const Case& c : {Case{0, 'R', 2764, SS_DETAIL}, Case{20, 'U', 2738, SS_NUMBER_DETAIL}}) {
        SCOPED_TRACE(testing::Message() << "delay " << int(c.delay));
        Ready();
        const SsResult r = ForwardingResult({Entry(11, 0x05, "4412345", c.delay), Entry(13, 0x04, "", 0)});
        ResultShown(0, r);
        ASSERT_EQ(App()->state, SS_RESULT_LIST);
        EXPECT_EQ(App()->result_mode, 40);
        ASSERT_EQ(App()->row_count, 2);
        EXPECT_EQ(App()->current_row, 1);
        EXPECT_EQ(App()->list_kinds[0], c.kind);
        EXPECT_EQ(App()->list_kinds[8], 'Q');
        EXPECT_EQ(App()->row_text_id, c.row_text);
        EXPECT_EQ(Str(App()->row_status_text), TextOf(1521));
        EXPECT_EQ(Str(App()->row_service_text), TextOf(1524));
        EXPECT_EQ(App()->panel_id, SS_PANEL_RESULT_LIST);
        const std::vector<Service> text = IndicatorOf(indicator_text());
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back().code, 1) << "the list title on the text indicator";
        const auto* title = ooc_as<const AttrWord>(text.back().a2);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title[0], 6u);
        EXPECT_EQ(title[2], ooc_ptr(TEXT_ID(2047))) << "all voice calls";
        EXPECT_TRUE(Notes().empty()) << "a list shows no note";

        Notified(152);
        EXPECT_EQ(App()->state, c.detail_state);
        EXPECT_EQ(TextBuffer(), u"+4412345");
        EXPECT_EQ(Str(App()->detail_title), TextOf(2818));
        if (c.kind == 'U') {
            EXPECT_EQ(App()->detail_flags[0], 0);
            EXPECT_EQ(App()->detail_flags[1], 1);
            Notified(149);
            EXPECT_EQ(App()->state, SS_DELAY_DETAIL);
            EXPECT_EQ(TextBuffer(), TextOf(2813)) << "20 seconds";
            EXPECT_EQ(Str(App()->detail_title), TextOf(2817));
            Notified(149);
            EXPECT_EQ(App()->state, SS_NUMBER_DETAIL);
        } else {
            EXPECT_EQ(App()->detail_flags[0], 1);
            EXPECT_EQ(App()->detail_flags[1], 0);
        }
        Notified(145);
        EXPECT_EQ(App()->state, SS_RESULT_LIST);
        EXPECT_EQ(App()->panel_id, SS_PANEL_RESULT_LIST);
        Notified(158, 1);
        EXPECT_EQ(App()->current_row, 2);
        EXPECT_EQ(Str(App()->row_service_text), TextOf(1526));
        EXPECT_EQ(Str(App()->row_status_text), TextOf(1537));
        Notified(152);
        EXPECT_EQ(App()->state, SS_RESULT_LIST) << "select on the 'Q' row stays";
        Notified(145);
        EXPECT_EQ(App()->state, SS_IDLE);
        EXPECT_EQ(IndicatorOf(indicator_text()).back().code, 3);
        EXPECT_EQ(App()->stack.depth, 0);
        Finish();
    }
}

// The delay view of a 'U' row: 5 to 30 seconds by the six-entry table
// (index time / 5 - 1, so 34 is still the last entry); a time outside it
// shows its seconds.
void DelayViewTexts() {
    struct Case {
        std::uint8_t delay;
        std::uint16_t text;  // 0: the digits
        const char16_t* digits;
    };
    const Case cases[] = {{5, 2816, u""},  {10, 2811, u""}, {15, 2812, u""}, {20, 2813, u""}, {25, 2814, u""},
                          {30, 2815, u""}, {34, 2815, u""}, {35, 0, u"35"},  {4, 0, u"4"},    {255, 0, u"255"}};
    Ready();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "delay " << int(c.delay));
        ResultShown(0, ForwardingResult({Entry(11, 0x05, "0201", c.delay)}));
        ASSERT_EQ(App()->state, SS_RESULT_LIST);
        Notified(152);
        ASSERT_EQ(App()->state, SS_NUMBER_DETAIL);
        Notified(149);
        ASSERT_EQ(App()->state, SS_DELAY_DETAIL);
        EXPECT_EQ(TextBuffer(), c.text ? TextOf(c.text) : std::u16string(c.digits));
        Notified(144);
        EXPECT_EQ(App()->state, SS_IDLE);
    }
    Finish();
}

// A basic service list of three rows: code 158 with direction 2 on row 1
// moves to row 3, direction 1 on row 3 back to row 1; each move sends the
// new row's texts to the panel.
void ListScrollWraps() {
    Ready();
    SsResult r{};
    r.operation = SS_REQ_OP_INTERROGATE;
    r.ss_code = 43;
    r.result_kind = SS_RESULT_KIND_BASIC_SERVICES;
    r.count = 3;
    r.basic_services[0] = 11;
    r.basic_services[1] = 13;
    r.basic_services[2] = 16;
    ResultShown(0, r);
    ASSERT_EQ(App()->state, SS_RESULT_LIST);
    ASSERT_EQ(App()->row_count, 3);
    struct Step {
        std::uint8_t direction, row;
        std::uint16_t service;
    };
    const Step steps[] = {{2, 3, 1527}, {1, 1, 1524}, {1, 2, 1526}, {2, 1, 1524}, {0, 1, 1524}, {3, 1, 1524}};
    for (const Step& s : steps) {
        Notified(158, s.direction);
        EXPECT_EQ(App()->current_row, s.row) << "direction " << int(s.direction);
        EXPECT_EQ(Str(App()->row_service_text), TextOf(s.service));
        EXPECT_EQ(Str(App()->row_status_text), TextOf(1521)) << "an interrogation's rows are active";
        EXPECT_EQ(App()->state, SS_RESULT_LIST);
    }
    // The panel's line shows the row's service text.
    void* line = nullptr;
    InUi([&] { line = ChildOf(App(), 3); });
    EXPECT_NE(line, nullptr) << "the list panel is open";
    Notified(146);
    EXPECT_EQ(App()->state, SS_IDLE);
    Finish();
}

// A list at its limit: thirteen basic services give thirteen rows, and
// the previous row of row 1 is row 13.
void ListOfThirteenRows() {
    Ready();
    SsResult r{};
    r.operation = SS_REQ_OP_INTERROGATE;
    r.ss_code = 33;
    r.result_kind = SS_RESULT_KIND_BASIC_SERVICES;
    r.count = SS_LIST_MAX;
    const std::uint8_t codes[SS_LIST_MAX] = {0, 10, 11, 12, 13, 16, 19, 20, 21, 22, 24, 25, 89};
    std::memcpy(r.basic_services, codes, sizeof codes);
    ResultShown(0, r);
    ASSERT_EQ(App()->state, SS_RESULT_LIST);
    ASSERT_EQ(App()->row_count, SS_LIST_MAX);
    const auto* title = ooc_as<const AttrWord>(IndicatorOf(indicator_text()).back().a2);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title[2], ooc_ptr(TEXT_ID(2000))) << "all outgoing calls";
    EXPECT_EQ(Str(App()->row_status_text), TextOf(1521));
    Notified(158, 2);
    EXPECT_EQ(App()->current_row, SS_LIST_MAX);
    EXPECT_EQ(Str(App()->row_service_text), TextOf(1536));
    Notified(158, 1);
    EXPECT_EQ(App()->current_row, 1);
    EXPECT_EQ(Str(App()->row_service_text), TextOf(1522));
    Notified(145);
    EXPECT_EQ(App()->state, SS_IDLE);
    Finish();
}

// ---- Results as notes and the flags ----

// The broadcast event 0x0090 with an SS_SERVICE_RESP payload is a second
// way in for a result.
void BroadcastResult() {
    Ready();
    SsResult r{};
    r.operation = SS_REQ_OP_DEACTIVATE;
    r.ss_code = 43;
    const Bytes payload = ServiceResp(0, r);
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
        ASSERT_NE(m, nullptr);
        std::memcpy(m, payload.data(), payload.size());
        ooc_send1(App(), SS_APPL_BROADCAST_RESULT, ooc_ptr(m));
        CM_KMFMes_Free(m);
    });
    ASSERT_EQ(App()->state, SS_RESULT_CPHS);
    FromSim({0, SS_SIM_CPHS_ANSWER, 0, 0});
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(NoteText(Notes()[0]), TextOf(1690));
    EXPECT_EQ(App()->state, SS_IDLE);
    Finish();
}


// An unconditional divert activation answered with transaction 0x2A
// updates the divert flags, the SIM's flags and the indicator and shows no
// note; with transaction 0 the same shows text 1843 as the wait note;
// another transaction changes nothing.
void ResultTransactions() {
    struct Case {
        std::uint8_t t;
        bool shown, handled;
    };
    for (const Case& c : {Case{0x2A, false, true}, Case{0, true, true}, Case{0x42, false, false}}) {
        SCOPED_TRACE(testing::Message() << "transaction " << std::hex << int(c.t));
        Ready();
        SsResult r{};
        r.operation = SS_REQ_OP_ACTIVATE;
        r.ss_code = 21;
        r.basic_service = 11;
        FromSs(ServiceResp(c.t, r));
        if (!c.handled) {
            EXPECT_EQ(App()->state, SS_IDLE);
            EXPECT_TRUE(Got(kSim, SS_SIM_CPHS_REQ).empty());
            EXPECT_EQ(Flags(), 0u);
            EXPECT_TRUE(Notes().empty());
            Finish();
            continue;
        }
        EXPECT_EQ(Flags(), SS_FLAG_LINE1) << "the divert flags from the result";
        ASSERT_EQ(App()->state, SS_RESULT_CPHS);
        FromSim({0, SS_SIM_CPHS_ANSWER, 0, 1});
        ASSERT_EQ(App()->state, SS_RESULT_FLAGS);
        EXPECT_EQ(Got(kSim, SS_SIM_FLAGS_REQ).back(), (Bytes{0, SS_SIM_FLAGS_REQ, 0x3A}));
        FromSim({0, SS_SIM_FLAGS_ANSWER, 0, 1, 0x55});
        EXPECT_EQ(Got(kSim, SS_SIM_FLAGS_REQ).back(), (Bytes{0, SS_SIM_FLAGS_REQ, 0x39, 0, 0x5A, 0, 0, 0}))
            << "line 1 active, no line 2";
        EXPECT_EQ(App()->state, SS_IDLE);
        const std::vector<Service> divert = IndicatorOf(indicator_divert());
        ASSERT_EQ(divert.size(), 1u);
        EXPECT_EQ(divert[0].code, 1);
        const std::vector<Service> notes = Notes();
        if (c.shown) {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].a1, ooc_ptr(&NOTE_WAIT));
            EXPECT_EQ(NoteText(notes[0]), TextOf(1843));
        } else {
            EXPECT_TRUE(notes.empty()) << "0x2A updates silently";
        }
        EXPECT_EQ(App()->stack.depth, 0);
        Finish();
    }
}

// The text of a result by its SS code, operation, kind and status.
void ResultTexts() {
    struct Case {
        std::uint16_t code;
        std::uint8_t op, kind, status, option;
        std::uint16_t text;  // 0: the text buffer unchanged
    };
    const Case cases[] = {
        {21, 1, 0, 0, 0, 1843},    {61, 3, 0, 0, 0, 1843},    {62, 2, 0, 0, 0, 1849},    {67, 2, 1, 0, 0, 1847},
        {4, 4, 0, 0, 0, 1847},     {21, 5, 1, 0x03, 0, 2315}, {21, 5, 1, 0x07, 0, 1844}, {21, 5, 1, 0x05, 0, 1851},
        {2, 5, 5, 0, 0, 1860},     {33, 1, 0, 0, 0, 1502},    {35, 2, 0, 0, 0, 1504},    {330, 5, 1, 0x05, 0, 1503},
        {351, 5, 1, 0x04, 0, 1505}, {353, 5, 1, 0x01, 0, 2315}, {332, 5, 0, 0, 0, 1860},  {331, 3, 0, 0, 0, 0},
        {43, 1, 0, 0, 0, 1689},    {43, 2, 0, 0, 0, 1690},    {43, 5, 1, 0x05, 0, 1689}, {43, 5, 1, 0x04, 0, 1692},
        {43, 5, 1, 0x01, 0, 2315}, {43, 5, 0, 0, 0, 1860},    {30, 5, 1, 0x04, 0, 1774}, {30, 5, 1, 0, 0, 1775},
        {30, 5, 4, 0, 0, 1860},    {31, 5, 4, 0x04, 1, 1777}, {31, 5, 4, 0x04, 2, 1778}, {31, 5, 1, 0, 0, 1778},
        {76, 5, 1, 0x04, 0, 1783}, {77, 5, 1, 0, 0, 1787},    {300, 5, 1, 0x04, 0, 465}, {300, 5, 1, 0, 0, 466},
        {300, 1, 1, 0x04, 0, 0},   {0, 6, 5, 0, 0, 2374},     {999, 5, 1, 0, 0, 0},
    };
    Ready();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " op " << int(c.op) << " kind " << int(c.kind));
        // A known text in the buffer first.
        InUi([] {
            ucs2_char* t = App()->text_buffer;
            const char16_t before[] = u"before";
            for (unsigned k = 0; k < 7; ++k) t[k] = before[k];
        });
        service_recorder::reset();
        SsResult r{};
        r.operation = c.op;
        r.ss_code = c.code;
        r.result_kind = c.kind;
        r.status = c.status;
        r.option = c.option;
        r.basic_service = 11;
        ResultShown(0, r);
        EXPECT_EQ(App()->state, SS_IDLE);
        const std::vector<Service> notes = Notes();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].a1, ooc_ptr(&NOTE_WAIT));
        EXPECT_EQ(NoteText(notes[0]), c.text ? TextOf(c.text) : u"before");
    }
    Finish();
}

// ---- Errors ----

// SS_ERROR_RESP by error kind: a warning with the kind's text, kind 13
// with none; kind 8 clears the divert flags' bits 0 to 3; another
// transaction shows nothing.
void ErrorTexts() {
    struct Case {
        std::uint8_t t, kind, detail;
        std::uint16_t text;  // 0: no note
    };
    const Case cases[] = {
        {0, 1, 0, 2375},  {0, 2, 37, 2375}, {0, 2, 38, 2375}, {0, 2, 43, 927},   {0, 2, 44, 2317}, {0, 2, 36, 2317},
        {0, 6, 0, 2447},  {0, 7, 0, 2280},  {0, 8, 0, 2280},  {0, 12, 0, 1000},  {0, 13, 0, 0},    {0, 14, 0, 2944},
        {0, 0, 0, 2317},  {0, 3, 0, 2317},  {0, 11, 0, 2317}, {0, 15, 0, 2317},  {0x89, 2, 43, 927}, {0x42, 1, 0, 0},
    };
    Ready();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "transaction " << int(c.t) << " kind " << int(c.kind) << " detail "
                                        << int(c.detail));
        SetFlags(0xFF);
        service_recorder::reset();
        FromSs(ErrorResp(c.t, c.kind, c.detail));
        EXPECT_EQ(App()->state, SS_IDLE);
        const std::vector<Service> notes = Notes();
        if (c.text) {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].a1, ooc_ptr(&NOTE_WARNING));
            EXPECT_EQ(NoteText(notes[0]), TextOf(c.text));
            EXPECT_EQ(IndicatorOf(indicator_divert()).size(), 1u) << "the divert indicator updated";
        } else {
            EXPECT_TRUE(notes.empty());
            EXPECT_TRUE(IndicatorOf(indicator_divert()).empty());
        }
        EXPECT_EQ(Flags(), c.kind == 8 && c.t == 0 ? 0xF0u : 0xFFu);
        EXPECT_EQ(App()->stack.depth, 0);
    }
    Finish();
}

// ---- Notifications ----

// SS_NOTIFY_IND's note by the first rule that applies.
void NotificationNotes() {
    struct Case {
        std::uint32_t presence;
        std::uint16_t code;
        std::uint8_t status, notification, hold, ect_presence, ect_state, presentation;
        const void* note;        // null: none
        std::uint16_t text;      // 0: see `expected`
        const char16_t* expected;
        AttrWord kind;
        const char* what;
    };
    const Case cases[] = {
        {0x48, 0, 0, 0, 0, 0, 0, 0, &NOTE_WAIT, 0, u"", 5, "bits 6 and 3: the CUG text only"},
        {0x08, 0, 0, 0, 0, 0, 0, 0, &NOTE_NOTICE, 2442, u"", 5, "bit 3: call waiting"},
        {0x04, 0, 0, 0x04, 0, 0, 0, 0, &NOTE_NOTICE, 1670, u"", 5, "bit 2 with 0x04"},
        {0x04, 0, 0, 0x01, 0, 0, 0, 0, &NOTE_NOTICE, 1859, u"", 5, "bit 2 with 0x01"},
        {0x01, 21, 0, 0, 0, 0, 0, 0, &NOTE_NOTICE, 2148, u"", 5, "a divert active"},
        {0x03, 2, 1, 0, 0, 0, 0, 0, &NOTE_NOTICE, 2148, u"", 5, "a divert active by its status"},
        {0x01, 67, 0, 0, 0, 0, 0, 0, &NOTE_NOTICE, 2796, u"", 6, "a conditional divert"},
        {0x01, 330, 0, 0, 0, 0, 0, 0, &NOTE_NOTICE, 1661, u"", 6, "a barring"},
        {0x03, 21, 0, 0, 0, 0, 0, 0, &NOTE_NOTICE, 1860, u"", 5, "a divert not active: none of the rules"},
        {0x80, 0, 0, 0, 0, 0, 0, 0, &NOTE_NOTICE, 1811, u"", 5, "CLIR suppression rejected"},
        {0x20, 0, 0, 0, 0, 0, 0, 0, &NOTE_NOTICE, 2440, u"", 5, "multiparty"},
        {0x10, 0, 0, 0, 1, 0, 0, 0, &NOTE_NOTICE, 2441, u"", 5, "held"},
        {0x10, 0, 0, 0, 0, 0, 0, 0, &NOTE_NOTICE, 2439, u"", 5, "retrieved"},
        {0x01, 300, 0, 0, 0, 0, 0, 0, nullptr, 0, u"", 5, "CNAP: no note"},
        {0x200, 0, 0, 0, 0, 1, 0, 0, &NOTE_NOTICE, 2916, u"", 5, "transfer alerting"},
        {0x200, 0, 0, 0, 0, 3, 1, 0, &NOTE_NOTICE_HEADED, 0, u"+4412345", 6, "transfer with the number"},
        {0x200, 0, 0, 0, 0, 3, 1, 3, &NOTE_NOTICE_HEADED, 0, u"+4412345", 6, "transfer, presentation 3"},
        {0x200, 0, 0, 0, 0, 3, 1, 1, &NOTE_NOTICE, 2914, u"", 5, "transfer, number restricted"},
        {0x200, 0, 0, 0, 0, 1, 1, 0, &NOTE_NOTICE, 2914, u"", 5, "transfer without the number"},
        {0x200, 0, 0, 0, 0, 2, 1, 0, &NOTE_NOTICE, 1860, u"", 5, "transfer without its call state"},
        {0x00, 0, 0, 0, 0, 0, 0, 0, &NOTE_NOTICE, 1860, u"", 5, "nothing present"},
    };
    Ready();
    const SsForwardingEntry number = Entry(0, 0, "4412345", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service_recorder::reset();
        SsNotification n{};
        n.presence = c.presence;
        n.ss_code = c.code;
        n.status = c.status;
        n.notification = c.notification;
        n.call_on_hold = c.hold;
        n.cug_index = 5;
        n.ect_presence = c.ect_presence;
        n.ect_call_state = c.ect_state;
        n.presentation = c.presentation;
        std::memcpy(n.remote_number, number.number, sizeof number.number);
        FromSs(NotifyInd(n));
        const std::vector<Service> notes = Notes();
        if (!c.note) {
            EXPECT_TRUE(notes.empty());
            continue;
        }
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].a1, ooc_ptr(c.note));
        const auto* param = ooc_as<const AttrWord>(c.note == &NOTE_NOTICE_HEADED ? notes[0].a3 : notes[0].a2);
        ASSERT_NE(param, nullptr);
        EXPECT_EQ(param[0], c.kind);
        EXPECT_EQ(param[1], attr_long(0x3004));
        std::u16string expected = c.text ? TextOf(c.text) : std::u16string(c.expected);
        if (c.presence & 0x40) {
            InUi([&] {
                const ucs2_char* f = text_format(text_get(TEXT_ID(1825), text_current_language), 5u);
                expected = Str(f);
            });
        }
        EXPECT_EQ(Str(reinterpret_cast<const ucs2_char*>(param[2])), expected);
        if (c.note == &NOTE_NOTICE_HEADED) {
            const auto* heading = ooc_as<const AttrWord>(notes[0].a2);
            ASSERT_NE(heading, nullptr);
            EXPECT_EQ(heading[2], ooc_ptr(TEXT_ID(2915)));
            EXPECT_EQ(param[5], 0xC01C0001u);
        }
        EXPECT_EQ(App()->state, SS_IDLE) << "a notification leaves the state";
    }
    Finish();
}

// Answers too short for their records: a notification and an error are
// dropped (no note, the state kept); a service result shows the text as it
// was.
void ShortAnswersDropped() {
    Ready();
    FromSs({SS_TID_NOTIFY, SS_NOTIFY_IND, 0x40});
    EXPECT_TRUE(Notes().empty());
    EXPECT_EQ(App()->state, SS_IDLE);
    FromSs({0, SS_ERROR_RESP, 1});
    EXPECT_TRUE(Notes().empty());
    EXPECT_EQ(App()->state, SS_IDLE);
    InUi([] {
        const char16_t before[] = u"before";
        for (unsigned k = 0; k < 7; ++k) App()->text_buffer[k] = before[k];
    });
    FromSs({0, SS_SERVICE_RESP, 5});
    ASSERT_EQ(App()->state, SS_RESULT_CPHS);
    FromSim({0, SS_SIM_CPHS_ANSWER, 0, 0});
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(NoteText(Notes()[0]), u"before");
    EXPECT_EQ(App()->state, SS_IDLE);
    Finish();
}

// ---- Requests ----

// A call waiting status check as its flow sends it (return point 11 over
// the selection's 35; return item 203).
void SendWaitingCheck() {
    InUi([] {
        SsAppl* a = App();
        ss_appl_push(a, SS_RP_SELECT_SETTINGS);
        ss_appl_push(a, 11);
        a->request = SsRequest{};
        a->request.operation = SS_REQ_OP_INTERROGATE;
        a->request.ss_code = 43;
        a->return_item = SS_ITEM_WAITING;
        a->selected_item = 206;
        ss_appl_request_send(a);
    });
}

// A flow's request through the send step and the real SS server over the
// network simulation: call waiting's status asked with return item 203;
// the server's acceptance opens the wait panel with the progress
// indicators; the network's answer removes them and shows the status note;
// the menu server is asked for the return item.
void RequestThroughTheSsServer() {
    Ready();
    static SS_Server server;
    InUi([] {
        std::uint8_t* routes = rec::Routes();
        routes[SS_SERVER_OBJECT] = static_cast<std::uint8_t>(os_running_task_get());
        rec::UseRoutes();
        ASSERT_TRUE(SS_Server_create(&server, nullptr, SS_SERVER_OBJECT, nullptr));
    });
    SendWaitingCheck();
    EXPECT_EQ(App()->stack.depth, 0) << "both return points popped";
    ASSERT_TRUE(SettleUntil([] { return App()->state == SS_RESULT_CPHS; })) << "the network's answer";
    EXPECT_EQ(App()->menu_return_pending, 1);
    // The acceptance came first: the wait panel and the indicators.
    EXPECT_EQ(App()->panel_id, SS_PANEL_WAIT);
    EXPECT_EQ(Str(App()->wait_text), TextOf(2513));
    const std::vector<Service> progress = IndicatorOf(indicator_ss_progress());
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress[0].code, 1);
    EXPECT_EQ(progress[1].code, 3) << "removed by the answer";
    EXPECT_EQ(App()->indicators_shown, 0);
    FromSim({0, SS_SIM_CPHS_ANSWER, 0, 0});
    EXPECT_EQ(App()->state, SS_IDLE);
    const std::vector<Service> notes = Notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].a1, ooc_ptr(&NOTE_WAIT));
    const std::u16string shown = NoteText(notes[0]);
    EXPECT_TRUE(shown == TextOf(1689) || shown == TextOf(1692) || shown == TextOf(2315)) << "call waiting's status";
    const std::vector<Bytes> shows = Got(kMenu, 0x04);
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_EQ(shows[0][2] << 8 | shows[0][3], SS_ITEM_WAITING);
    EXPECT_EQ(App()->return_item, 0);
    InUi([] { CM_ComMgr_Unregister(&server); });
    Finish();
}

// Leaving the wait panel: the end key (244) and back (254) both send
// SS_RELEASE_REQ; the end key returns to no menu item, back to the return
// item. The release's answer, kind 14, shows text 2944.
void WaitPanelReleases() {
    struct Case {
        std::uint16_t key;
        bool item_shown;
    };
    for (const Case& c : {Case{0xE002, false}, Case{0xE004, true}}) {
        SCOPED_TRACE(testing::Message() << "key " << std::hex << c.key);
        Ready();
        InUi([] {
            std::uint8_t* routes = rec::Routes();
            routes[SS_SERVER_OBJECT] = static_cast<std::uint8_t>(os_running_task_get());
            rec::UseRoutes();
            ASSERT_NE(rec::Register(kServer, SS_SERVER_OBJECT, SS_APPL_RES_SS), 0);
        });
        SendWaitingCheck();
        const std::vector<Bytes> sent = Got(kServer, SS_SERVICE_REQ);
        ASSERT_EQ(sent.size(), 1u);
        SsRequest r{};
        std::uint8_t t = 0xFF;
        ASSERT_TRUE(ss_msg_service_req_unpack(sent[0].data(), static_cast<std::uint32_t>(sent[0].size()), &t, &r));
        EXPECT_EQ(t, 0);
        EXPECT_EQ(r.operation, SS_REQ_OP_INTERROGATE);
        EXPECT_EQ(r.ss_code, 43);
        EXPECT_EQ(App()->request.ss_code, 0) << "the request record cleared";
        FromSs({0, SS_ACCEPTED_RESP, 0});
        ASSERT_EQ(App()->state, SS_WAITING);
        ASSERT_TRUE(SettleUntil([] { return PanelOf(App()) != nullptr; })) << "the wait panel open";
        Key(c.key);
        EXPECT_EQ(App()->state, SS_IDLE);
        EXPECT_EQ(Got(kServer, SS_RELEASE_REQ), (std::vector<Bytes>{{0, SS_RELEASE_REQ}}));
        EXPECT_EQ(Got(kMenu, 0x04).size(), c.item_shown ? 1u : 0u);
        EXPECT_EQ(IndicatorOf(indicator_ss_progress()).back().code, 3);
        EXPECT_EQ(IndicatorOf(indicator_text()).back().code, 3);
        service_recorder::reset();
        FromSs(ErrorResp(0, 14, 0));
        ASSERT_EQ(Notes().size(), 1u);
        EXPECT_EQ(Notes()[0].a1, ooc_ptr(&NOTE_WARNING));
        EXPECT_EQ(NoteText(Notes()[0]), TextOf(2944));
        InUi([] { CM_ComMgr_Unregister(rec::Object(kServer)); });
        Finish();
    }
}

}  // namespace

TEST(SsApplRequests, ForwardingListOfTwoRows) { dialog_test::Run(ForwardingListOfTwoRows); }
TEST(SsApplRequests, DelayViewTexts) { dialog_test::Run(DelayViewTexts); }
TEST(SsApplRequests, ListScrollWraps) { dialog_test::Run(ListScrollWraps); }
TEST(SsApplRequests, ListOfThirteenRows) { dialog_test::Run(ListOfThirteenRows); }
TEST(SsApplRequests, BroadcastResult) { dialog_test::Run(BroadcastResult); }
TEST(SsApplRequests, ResultTransactions) { dialog_test::Run(ResultTransactions); }
TEST(SsApplRequests, ResultTexts) { dialog_test::Run(ResultTexts); }
TEST(SsApplRequests, ErrorTexts) { dialog_test::Run(ErrorTexts); }
TEST(SsApplRequests, NotificationNotes) { dialog_test::Run(NotificationNotes); }
TEST(SsApplRequests, ShortAnswersDropped) { dialog_test::Run(ShortAnswersDropped); }
TEST(SsApplRequests, RequestThroughTheSsServer) { dialog_test::Run(RequestThroughTheSsServer); }
TEST(SsApplRequests, WaitPanelReleases) { dialog_test::Run(WaitPanelReleases); }

}  // namespace ss_appl_requests_test
