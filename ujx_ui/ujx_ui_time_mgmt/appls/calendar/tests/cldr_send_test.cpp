// The note sending on a running UI task (the dialogs' harness): the real
// versit server on resource 0x5D takes the note and sends it by infrared
// (an OBEX put the test's OBEX server answers as a test sets) or by short
// message (a datagram the test's WDP server reports sent); the real
// options list and number query are driven by keys and answers, the real
// text message editor is started with the plain text, and the
// message-centre number application is answered in its place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cldr_send.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "dialog_harness.h"
#include "note_panels.h"
#include "object_recorder.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel_app.h"
#include "query_deleg_driver.h"
#include "service_recorder.h"
#include "sms_editor.h"
#include "text.h"
#include "time_text.h"
#include "ui_scenario.h"
#include "versit_peers.h"
#include "wgt_anim.h"
#include "wgt_core.h"

namespace cldr_send_test {

using namespace dialog_test;
namespace rec = object_recorder;
namespace vp = versit_peers;

constexpr std::uint16_t kSoftA = 0xE003, kBack = 0xE004, kDown = 0xE008, kEnd = 0xE002;

// ---- Notes of the tests ----

struct NoteSpec {
    std::uint8_t cls = 0;
    std::uint16_t type = 1;
    std::uint32_t icon = 0x8000005E;
    std::uint32_t alarm = 15;
    std::uint16_t sy = 2003;
    std::uint8_t sm = 5, sd = 20, sh = 9, smin = 30;
    std::uint16_t ey = 2003;
    std::uint8_t em = 5, ed = 20, eh = 10, emin = 0;
    std::uint16_t repeat = 0, birth = 0xFFFF;
    std::uint8_t priority = 0, todo = 0;
    std::u16string text1, subject = u"Dentist", number;
};

// A write-layout note owned by the test (its texts in phone blocks).
struct OwnedNote {
    CldrNote note{};
    std::u16string text1, subject, number;
    explicit OwnedNote(const NoteSpec& s) : text1(s.text1), subject(s.subject), number(s.number) {
        CldrNote& n = note;
        n.transaction = 1;
        n.message = 0x65;
        n.category = s.cls;
        n.alarm_lead = s.alarm;
        n.icon = s.icon;
        n.alarm_option = s.alarm == 0xFFFFFFFFu ? 0 : 1;
        n.type = s.type;
        n.start_year = s.sy, n.start_month = s.sm, n.start_day = s.sd, n.start_hour = s.sh, n.start_minute = s.smin;
        n.end_year = s.ey, n.end_month = s.em, n.end_day = s.ed, n.end_hour = s.eh, n.end_minute = s.emin;
        n.repeat = s.repeat;
        n.birth_year = s.birth;
        n.priority = s.priority;
        n.todo_state = s.todo;
        n.text1 = Text(text1), n.text1_length = static_cast<std::uint16_t>(text1.size());
        n.subject = Text(subject), n.subject_length = static_cast<std::uint16_t>(subject.size());
        n.number = Text(number), n.number_length = static_cast<std::uint8_t>(number.size());
    }
    ~OwnedNote() {
        for (ucs2_char* t : {note.text1, note.subject, note.number})
            if (t) os_block_dealloc(t);
    }
    OwnedNote(const OwnedNote&) = delete;
    OwnedNote& operator=(const OwnedNote&) = delete;
    static ucs2_char* Text(const std::u16string& s) {
        if (s.empty()) return nullptr;
        auto* t = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>((s.size() + 1) * 2)));
        std::memcpy(t, s.data(), s.size() * 2);
        t[s.size()] = 0;
        return t;
    }
};

CldrSendDateBlock Dates(std::uint16_t sy, std::uint8_t sm, std::uint8_t sd, std::uint16_t ey, std::uint8_t em,
                        std::uint8_t ed) {
    return CldrSendDateBlock{255, 0, sy, sm, sd, ey, em, ed};
}

std::u16string Str(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}

// 24-hour clock, day-month-year with dots.
void UseClockFormat() {
    InUi([] {
        const std::uint8_t format[3] = {TIME_CLOCK_24, DATE_ORDER_DMY, DATE_SEP_DOT};
        ASSERT_EQ(time_format_setting_write(format), 0);
    });
}

// ---- The phone ----

void (*g_body)() = nullptr;
OwnedNote* g_note = nullptr;

void OnPhone(void (*body)()) {
    g_body = body;
    service_recorder::reset();
    PhoneExtras extras;
    for (std::uint16_t o : vp::objects()) extras.routes.push_back({o, ui_scenario::kUi});
    UsePhoneExtras(extras);
    Run([] {
        InUi([] { ASSERT_TRUE(vp::create()); });
        // The stores take requests once the server's ports are bound.
        if (!::testing::Test::HasFatalFailure())
            EXPECT_TRUE(SettleUntil([] {
                bool ready = false;
                InUi([&] { ready = vp::ready(); });
                return ready;
            })) << "the versit server's ports bound";
        if (!::testing::Test::HasFailure()) {
            UseClockFormat();
            g_body();
        }
        InUi([] {
            delete g_note;
            g_note = nullptr;
            vp::destroy();
        });
    });
}

// ---- The application as its owner meets it ----

cldr_sendApplication* g_app = nullptr;
CldrSendDateBlock g_dates{};
std::vector<OocWord> g_reports;
// The phone's blocks in use before the run, and whether the end compares
// them (not for the first run of a phone: the UI services keep a block made
// at their first use).
unsigned g_blocks = 0;
bool g_check_blocks = false;

// The versit server's parties start each run with their defaults: the
// connection accepted, the put done and the datagram sent at once.
void Start(const NoteSpec& spec, const CldrSendDateBlock& dates) {
    InUi([] { vp::clear(); });
    rec::Clear();
    ClearResults();
    Settle();
    g_reports.clear();
    g_dates = dates;
    g_blocks = LiveBlocks();
    OnResult([](const Result& r) {
        if (r.event == CLDR_SEND_RESULT) g_reports.push_back(r.a1);
    });
    InUi([&] {
        delete g_note;
        g_note = new OwnedNote(spec);
        g_app = static_cast<cldr_sendApplication*>(cldr_sendApplication_create(0, Caller()));
        ASSERT_NE(g_app, nullptr);
        EXPECT_EQ(cldr_sendApplication_create(0, Caller()), nullptr) << "one at a time";
        EXPECT_EQ(g_app->g.state, CLDR_SEND_S_WAIT_NOTE);
        ooc_send(g_app, CLDR_SEND_START, ooc_ptr(&g_note->note), ooc_ptr(&g_dates), 0);
    });
}
void Start(const NoteSpec& spec) { Start(spec, Dates(spec.sy, spec.sm, spec.sd, spec.ey, spec.em, spec.ed)); }

std::uint8_t State() {
    std::uint8_t s = 0xFF;
    InUi([&] { s = cldr_send_exists() ? g_app->g.state : 0xFF; });
    return s;
}
void WaitState(std::uint8_t state, const char* what) {
    ASSERT_TRUE(SettleUntil([&] { return State() == state; }, 40)) << what << ": state " << int(State());
}
// Ended with one report.
void WaitEnded(OocWord result, const char* what) {
    ASSERT_TRUE(SettleUntil([] { return !cldr_send_exists(); }, 40)) << what << ": state " << int(State());
    Settle();
    ASSERT_EQ(g_reports.size(), 1u) << what << ": one report";
    EXPECT_EQ(g_reports[0], result) << what;
    InUi([] { EXPECT_EQ(GenApp_LiveCount(), 0u) << "every dialog gone"; });
    if (g_check_blocks) {
        Settle();
        EXPECT_EQ(LiveBlocks(), g_blocks) << what << ": every block given back";
    }
}

opt_delegApplication* List() {
    return cldr_send_exists() ? static_cast<opt_delegApplication*>(g_app->opt_deleg) : nullptr;
}
bool ListShown() {
    bool shown = false;
    InUi([&] {
        auto* l = List();
        shown = l && g_app->g.state == CLDR_SEND_S_LIST && l->frame.state == OPT_STATE_SHOWN && PanelOf(l) &&
                l->model != nullptr;
    });
    return shown;
}
// The items of the list shown (text ids), waited for.
std::vector<int> ShownList(const char* what) {
    std::vector<int> items;
    EXPECT_TRUE(SettleUntil(ListShown, 40)) << what << ": state " << int(State());
    InUi([&] {
        const OptListDelegStart& p = g_app->options;
        for (unsigned i = 0; i < p.count; ++i)
            items.push_back(text_is_id(p.items[i]) ? static_cast<int>(p.items[i] - TEXT_ID(0)) : -1);
    });
    return items;
}
int Focused() {
    int f = -1;
    InUi([&] { f = List() ? List()->selected : -1; });
    return f;
}
void Choose(int item) {
    int guard = 10;
    while (Focused() != item && guard-- > 0) Key(kDown);
    ASSERT_EQ(Focused(), item);
    Key(kSoftA);
}

// The message centre asked for: answered `number` (null: the number
// application's back; u"-": its exit) in its place.
void Centre(const char16_t* number, const char* what) {
    WaitState(CLDR_SEND_S_CENTRE, what);
    InUi([&] {
        ASSERT_NE(g_app->centre_deleg, nullptr);
        EXPECT_EQ(g_app->centre_request.mode, 0u) << "a zeroed request";
        EXPECT_EQ(g_app->centre_request.set, 0u);
        ooc_send(g_app->centre_deleg, GEN_APP_TERMINATE, 0, 0, 0);
        if (!number) return (void)ooc_send(g_app, SCNUM_BACK, 0, 0, 0);
        if (std::u16string(number) == u"-") return (void)ooc_send(g_app, SCNUM_CANCEL, 0, 0, 0);
        const std::size_t n = std::char_traits<char16_t>::length(number);
        auto* s = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>((n + 1) * 2)));
        std::memcpy(s, number, (n + 1) * 2);
        ooc_send(g_app, SCNUM_NUMBER, ooc_ptr(s), 0, 0);
    });
}

// The recipient query: its block checked, then `typed` accepted or, null,
// ended with `reason`.
void Recipient(const char16_t* typed, OocWord reason, const char* what) {
    ASSERT_TRUE(SettleUntil(query_driver::Shown, 40)) << what << ": state " << int(State());
    InUi([&] {
        const QueryParams* q = query_driver::Params();
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->prompt, TEXT_ID(2629));
        EXPECT_EQ(q->header, TEXT_ID(2748));
        EXPECT_EQ(q->second_label, TEXT_ID(2765));
        EXPECT_EQ(q->max_length, 48);
        EXPECT_EQ(q->number_flag, 1);
        EXPECT_EQ(q->editor_kind, QUERY_EDITOR_NUMBER);
        EXPECT_EQ(q->input_mode, QUERY_INPUT_NUMBER);
        EXPECT_EQ(q->empty_opens_phonebook, 1);
        EXPECT_EQ(q->fetch_mode, QUERY_FETCH_ANSWER);
        EXPECT_EQ(q->buffer, g_app->recipient);
    });
    EXPECT_EQ(query_driver::ShownText(), u"") << "the recipient starts empty";
    bool ok = false;
    InUi([&] { ok = typed ? query_driver::Accept(typed) : query_driver::Cancel(reason); });
    ASSERT_TRUE(ok) << what;
}

std::vector<std::uint16_t> Notes() { return rec::NoteTextIds(); }
void WaitNote(std::uint16_t text, const char* what) {
    ASSERT_TRUE(SettleUntil([&] {
        const auto n = Notes();
        return !n.empty() && n.back() == text;
    }, 40)) << what << ": state " << int(State()) << ", notes " << Notes().size();
}
void EndNote(OocWord v1, OocWord v2 = 0) {
    InUi([&] {
        if (cldr_send_exists()) ooc_send(g_app, PANELAPP_NOTIFIED, CLDR_SEND_NTF_NOTE_END, v1, v2);
    });
}

bool WaitPanelOpen() {
    bool open = false;
    InUi([&] {
        open = cldr_send_exists() && g_app->g.state == CLDR_SEND_S_WAIT_PANEL && PanelOf(g_app) &&
               g_app->g.panel_state == SM_PANEL_OPEN_REPLACEABLE;
    });
    return open;
}
// The wait panel, open and filled: its icon, text and button.
void CheckWaitPanel(std::uint32_t icon, std::uint16_t text, std::uint16_t button, const char* what) {
    ASSERT_TRUE(SettleUntil(WaitPanelOpen, 40)) << what << ": state " << int(State());
    InUi([&] {
        void* label = ChildOf(g_app, 1);
        void* anim = ChildOf(g_app, 2);
        void* knob = ChildOf(g_app, 3);
        ASSERT_NE(label, nullptr);
        ASSERT_NE(anim, nullptr);
        ASSERT_NE(knob, nullptr);
        EXPECT_EQ(CoreWidget_GetWord(anim, ATTR_ANIM_ID), icon) << what;
        const auto* t = ooc_as<const ucs2_char>(CoreWidget_GetWord(label, ATTR_TEXT));
        if (text) EXPECT_EQ(t, TEXT_ID(text)) << what;
        else EXPECT_EQ(Str(t), u"") << what;
        const auto* b = ooc_as<const ucs2_char>(CoreWidget_GetWord(knob, ATTR_TEXT));
        if (button) EXPECT_EQ(b, TEXT_ID(button)) << what;
        else EXPECT_EQ(Str(b), u"") << what;
    });
}

const std::vector<int> kAllWays = {CLDR_SEND_TXT_INFRARED, CLDR_SEND_TXT_SMS, CLDR_SEND_TXT_PLAIN};

// ---- The plain text's rules ----

struct TextCase {
    const char* what;
    NoteSpec note;
    CldrSendDateBlock dates;
    std::u16string expected;
};

NoteSpec Meeting() { return NoteSpec{}; }
NoteSpec Birthday(std::uint16_t birth) {
    NoteSpec s;
    s.type = 4, s.icon = 0x8000005C, s.alarm = 0xFFFFFFFF, s.sh = s.smin = s.eh = s.emin = 0xFF;
    s.sy = 2003, s.sm = 5, s.sd = 17, s.ey = 2003, s.em = 5, s.ed = 17, s.repeat = 0xFFFF, s.birth = birth;
    s.subject = u"Ann";
    return s;
}

void PlainTexts() {
    NoteSpec call = Meeting();
    call.type = 2, call.icon = 0x8000005D, call.sh = 14, call.smin = 0, call.subject = u"Bob", call.number = u"0123";
    NoteSpec meetingNumber = Meeting();
    meetingNumber.number = u"555";
    NoteSpec reminder = Meeting();
    reminder.type = 8, reminder.icon = 0x8000005F, reminder.subject = u"Buy milk";
    NoteSpec noteAlarm = Meeting();
    noteAlarm.type = 0x200, noteAlarm.icon = 0x80000084, noteAlarm.subject = u"Pills";
    NoteSpec noteNoAlarm = noteAlarm;
    noteNoAlarm.alarm = 0xFFFFFFFF;
    NoteSpec todo = Meeting();
    todo.cls = 1, todo.type = 0x40, todo.priority = 0x10, todo.ey = 2003, todo.em = 5, todo.ed = 31;
    todo.subject = u"Report";
    NoteSpec undated = todo;
    undated.type = 0x80, undated.sy = 0xFFFF, undated.sm = undated.sd = 0xFF;
    NoteSpec undatedTodo = todo;
    undatedTodo.sy = 0xFFFF, undatedTodo.sm = undatedTodo.sd = 0xFF;
    NoteSpec third = Meeting();
    third.cls = 2, third.type = 0x10, third.subject = u"X";
    NoteSpec noSubject = Meeting();
    noSubject.subject = u"";
    const TextCase cases[] = {
        {"meeting: start date of the occurrence, both times", Meeting(), Dates(2003, 5, 27, 2003, 5, 27),
         u"Meeting 27.05.2003 09:30 - 10:00 Dentist"},
        {"meeting with a number: the number before the subject", meetingNumber, Dates(2003, 5, 20, 2003, 5, 20),
         u"Meeting 20.05.2003 09:30 - 10:00 555 Dentist"},
        {"meeting without subject", noSubject, Dates(2003, 5, 20, 2003, 5, 20), u"Meeting 20.05.2003 09:30 - 10:00"},
        {"call: start time only, the number after the subject", call, Dates(2003, 5, 20, 2003, 5, 20),
         u"Call 20.05.2003 14:00 Bob 0123"},
        {"reminder: both dates, no time", reminder, Dates(2003, 5, 20, 2003, 5, 22),
         u"Reminder 20.05.2003 - 22.05.2003 Buy milk"},
        {"reminder note with an alarm: its time", noteAlarm, Dates(2003, 5, 20, 2003, 5, 20),
         u"Reminder note 20.05.2003 09:30 Pills"},
        {"reminder note without alarm: no time", noteNoAlarm, Dates(2003, 5, 20, 2003, 5, 20),
         u"Reminder note 20.05.2003 Pills"},
        {"birthday: the age", Birthday(1990), Dates(2003, 5, 17, 2003, 5, 17), u"Birthday 17.05.2003 Ann 13"},
        {"birthday born after the occurrence: a minus", Birthday(2010), Dates(2003, 5, 17, 2003, 5, 17),
         u"Birthday 17.05.2003 Ann -7"},
        {"birthday without a year: no age", Birthday(0xFFFF), Dates(2003, 5, 17, 2003, 5, 17),
         u"Birthday 17.05.2003 Ann"},
        {"to-do: its due date", todo, Dates(2003, 5, 20, 2003, 5, 20), u"To-do 31.05.2003 Report"},
        {"to-do without a start date: no date", undatedTodo, Dates(2003, 5, 20, 2003, 5, 20), u"To-do Report"},
        {"undated to-do note (type 0x80): no date", undated, Dates(2003, 5, 20, 2003, 5, 20), u"To-do Report"},
        {"third class: no name, the end date", third, Dates(2003, 5, 20, 2003, 5, 20), u" 20.05.2003 X"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string got;
        InUi([&] {
            OwnedNote n(c.note);
            ucs2_char* t = cldr_send_plain_text(&n.note, &c.dates);
            ASSERT_NE(t, nullptr);
            got = Str(t);
            os_block_dealloc(t);
        });
        EXPECT_EQ(got, c.expected);
    }
}

// The icon of the wait panel by class and priority.
TEST(CldrSendRules, WaitPanelIconAndOptions) {
    struct Case {
        std::uint8_t cls, priority;
        std::uint32_t icon;
    };
    for (const Case c : {Case{0, 0x10, 0x8000005E}, Case{1, 0x10, 0x80000090}, Case{1, 0x30, 0x8000008F},
                         Case{1, 0x20, 0x80000091}, Case{2, 0x10, 0}}) {
        CldrNote n{};
        n.category = c.cls, n.priority = c.priority, n.icon = 0x8000005E;
        EXPECT_EQ(cldr_send_icon(&n), c.icon) << int(c.cls) << " " << int(c.priority);
    }
    std::uint16_t ids[3] = {};
    ASSERT_EQ(cldr_send_options(0, ids), 3);
    EXPECT_EQ(ids[1], CLDR_SEND_TXT_SMS);
    ASSERT_EQ(cldr_send_options(1, ids), 3);
    ASSERT_EQ(cldr_send_options(2, ids), 2);
    EXPECT_EQ(ids[0], CLDR_SEND_TXT_INFRARED);
    EXPECT_EQ(ids[1], CLDR_SEND_TXT_PLAIN);
}

// ---- By infrared ----

// The note as the versit server got it: every field of the fixed part.
void CheckFields(const vp::Note& s, const NoteSpec& n) {
    EXPECT_EQ(s.tid, 1);
    EXPECT_EQ(s.id, SRVVCS_NOTE_SEND);
    EXPECT_EQ(s.noteClass, n.cls);
    EXPECT_EQ(static_cast<std::uint32_t>(s.alarm), n.alarm);
    EXPECT_EQ(s.category, n.icon);
    EXPECT_EQ(s.startYear, n.sy);
    EXPECT_EQ(s.startMonth, n.sm);
    EXPECT_EQ(s.startDay, n.sd);
    EXPECT_EQ(s.startHour, n.sh);
    EXPECT_EQ(s.startMinute, n.smin);
    EXPECT_EQ(s.endYear, n.ey);
    EXPECT_EQ(s.endHour, n.eh);
    EXPECT_EQ(s.endMinute, n.emin);
    EXPECT_EQ(s.repeat, n.repeat);
    EXPECT_EQ(s.birthYear, n.birth);
    EXPECT_EQ(s.noteType, n.type);
    EXPECT_EQ(s.subject, n.subject);
    EXPECT_EQ(s.text1, n.text1);
    EXPECT_EQ(s.number, n.number);
}

// The peer's session that keeps the vCalendar store busy.
constexpr std::uint8_t kPeerSession = 7;

// The transfer's outcomes: accepted and sent (confirmation 2354, result
// 0; the end key on the note gives 2), refused (538: the vCalendar store
// serves a peer's IrMC session and answers the note busy), failed (538:
// the peer refuses the put).
void InfraredOutcomes() {
    struct Case {
        const char* what;
        bool busy;
        std::uint8_t put_result;  // the peer's answer to the put, 115 done
        OocWord note_value;
        std::uint16_t note;
        OocWord code;
    };
    const Case cases[] = {
        {"sent", false, 115, 2, 2354, CLDR_SEND_DONE},
        {"sent, note closed with the end key", false, 115, 1, 2354, CLDR_SEND_LEAVE},
        {"refused", true, 115, 2, 538, CLDR_SEND_DONE},
        {"refused, note closed with the end key", true, 115, 1, 538, CLDR_SEND_LEAVE},
        {"failed", false, 116, 2, 538, CLDR_SEND_DONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NoteSpec spec = Meeting();
        Start(spec);
        InUi([&] {
            vp::obex_put(false);
            if (c.busy) vp::peer_get("/telecom/cal/info.log", kPeerSession);
        });
        EXPECT_EQ(ShownList("options"), kAllWays);
        InUi([] {
            EXPECT_EQ(g_app->options.title, TEXT_ID(2016));
            EXPECT_EQ(g_app->options.texts[0], TEXT_ID(2776));
            EXPECT_EQ(g_app->options.texts[1], TEXT_ID(2731));
            EXPECT_EQ(g_app->options.texts[2], nullptr);
            EXPECT_EQ(g_app->options.selected, 0);
        });
        Choose(0);
        if (!c.busy) {
            CheckWaitPanel(0x8000005E, 2353, 2733, "the wait panel");
            ASSERT_TRUE(SettleUntil([] { return vp::puts().size() == 1; }, 40)) << "the put to the peer";
            const vp::Put put = vp::puts()[0];
            EXPECT_EQ(put.name, "Velto.vcs");
            EXPECT_NE(put.body.find("SUMMARY:Dentist\r\n"), std::string::npos) << put.body;
            InUi([&] { EXPECT_TRUE(vp::put_result_now(c.put_result)); });
        }
        WaitNote(c.note, "the outcome");
        if (c.busy) {
            EXPECT_TRUE(vp::puts().empty()) << "nothing put while busy";
            InUi([] { vp::session_closed(kPeerSession); });
        }
        const auto notes = vp::notes();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].transport, SRVVCS_KIND_INFRARED);
        EXPECT_EQ(notes[0].blockFlag, 0);
        EXPECT_FALSE(notes[0].sms);
        EXPECT_EQ(notes[0].payload.size(), 44u + 2 * spec.subject.size()) << "no address block";
        CheckFields(notes[0], spec);
        EndNote(c.note_value);
        WaitEnded(c.code, c.what);
        g_check_blocks = true;
    }
    g_check_blocks = false;
}

// The wait panel of an infrared transfer: its button aborts (0x2F, then
// the failure note after 0x30), the end key aborts and leaves (result 2
// once 0x30 has come, no note).
void InfraredAbort() {
    for (const bool button : {true, false}) {
        SCOPED_TRACE(button ? "button" : "end key");
        Start(Meeting());
        InUi([] { vp::obex_put(false); });
        ShownList("options");
        Choose(0);
        ASSERT_TRUE(SettleUntil(WaitPanelOpen, 40));
        Key(button ? kBack : kEnd);
        if (button) {
            WaitNote(538, "aborted");
            EXPECT_EQ(State(), CLDR_SEND_S_RESULT_NOTE);
            EndNote(2);
            WaitEnded(CLDR_SEND_DONE, "aborted by the button");
        } else {
            WaitEnded(CLDR_SEND_LEAVE, "aborted by the end key");
            EXPECT_TRUE(Notes().empty());
        }
        EXPECT_EQ(vp::request_ids(), (std::vector<std::uint8_t>{SRVVCS_NOTE_SEND, SRVVCS_NOTE_CANCEL}));
    }
}

// A transfer result too short to read counts as a failed transfer (the
// failure note), never as a success.
void ShortTransferResult() {
    Start(Meeting());
    InUi([] { vp::obex_put(false); });
    ShownList("options");
    Choose(0);
    ASSERT_TRUE(SettleUntil(WaitPanelOpen, 40));
    InUi([] {
        std::uint8_t* m = CM_KMFMes_Alloc(2);
        ASSERT_NE(m, nullptr);
        m[0] = 1;
        m[1] = SRVVCS_NOTE_SEND_RESULT;
        ooc_send(g_app, CL_MESSAGE_IN, 0, ooc_ptr(m), SRVVCS_KEY_NOTE_SEND_RESULT);
    });
    WaitNote(538, "a short result");
    // The transfer the result did not come from ends at the peer while the
    // sending still shows its note: the versit server shares the test's
    // task with it here, and holds the sending itself (not a link to it)
    // as its requester until its own result has gone out.
    ASSERT_TRUE(SettleUntil([] { return vp::puts().size() == 1; }, 40));
    InUi([] { EXPECT_TRUE(vp::put_result_now(115)); });
    Settle();
    EXPECT_EQ(State(), CLDR_SEND_S_RESULT_NOTE) << "the late result changes nothing";
    EndNote(2);
    WaitEnded(CLDR_SEND_DONE, "a short result");
}

// ---- By text message ----

// The centre fetched, the recipient entered: transport 1 with the address
// block; the wait panel has no button; the result confirmed.
void TextMessage() {
    const NoteSpec spec = Meeting();
    Start(spec);
    ShownList("options");
    Choose(1);
    Centre(u"+447700900000", "the centre");
    Recipient(u"+441234567890", 0, "the recipient");
    WaitNote(2354, "sent");
    const auto notes = vp::notes();
    ASSERT_EQ(notes.size(), 1u);
    const vp::Note& s = notes[0];
    EXPECT_EQ(s.transport, SRVVCS_KIND_SMS);
    EXPECT_EQ(s.blockFlag, 1);
    ASSERT_TRUE(s.sms);
    EXPECT_EQ(s.centre, u"+447700900000");
    EXPECT_EQ(s.recipientLength, 26) << "13 characters in bytes";
    EXPECT_EQ(s.recipient, u"+441234567890");
    EXPECT_EQ(s.payload.size(), 44u + 2 * spec.subject.size() + 44 + 26);
    CheckFields(s, spec);
    // The datagram the versit server made of it.
    const auto sent = vp::datagrams();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].port, 9205);
    EXPECT_NE(sent[0].data.find("SUMMARY:Dentist\r\n"), std::string::npos) << sent[0].data;
    EndNote(2);
    WaitEnded(CLDR_SEND_DONE, "sent by text message");
}

// Leaving the wait panel of a text-message transfer reports 2 at once; the
// outcome still shows later, without a second report. The button only
// reopens the panel.
void TextMessageLeft() {
    for (const std::uint8_t status : {0, 1}) {
        SCOPED_TRACE(int(status));
        NoteSpec spec = Meeting();
        spec.cls = 1, spec.type = 0x40, spec.priority = 0x30;
        Start(spec);
        InUi([] { vp::wdp_send(false); });
        ShownList("options");
        Choose(1);
        Centre(u"+447700900000", "the centre");
        Recipient(u"+441234567890", 0, "the recipient");
        CheckWaitPanel(0x8000008F, 2903, 0, "a to-do's wait panel");
        InUi([] { ooc_send(g_app, PANELAPP_NOTIFIED, CLDR_SEND_NTF_BUTTON, 0, 0); });
        CheckWaitPanel(0x8000008F, 2903, 0, "the wait panel again");
        Key(kEnd);
        WaitState(CLDR_SEND_S_AWAIT_RESULT, "left");
        EXPECT_EQ(g_reports, std::vector<OocWord>{CLDR_SEND_LEAVE}) << "reported at once";
        ASSERT_TRUE(SettleUntil([] { return vp::datagrams().size() == 1; }, 40)) << "the datagram";
        InUi([&] { EXPECT_TRUE(vp::datagram_result_now(status == 0)); });
        WaitNote(status == 0 ? 1172 : 538, "the outcome");
        EndNote(2);
        WaitEnded(CLDR_SEND_LEAVE, "no second report");
    }
}

// Back and leave in the centre and in the query; a centre number too long
// for the address block is not cut.
void TextMessageBack() {
    Start(Meeting());
    ShownList("options");
    Choose(1);
    Centre(nullptr, "centre: back");
    EXPECT_EQ(ShownList("options again"), kAllWays);
    EXPECT_EQ(Focused(), 1) << "the same index";
    Choose(1);
    Centre(u"+447700900000", "the centre");
    Recipient(nullptr, QUERY_BACK, "query: back");
    EXPECT_EQ(ShownList("options after the query"), kAllWays);
    Choose(1);
    Centre(u"+447700900000123456", "nineteen characters");
    Recipient(nullptr, QUERY_LEFT, "query: left");
    WaitEnded(CLDR_SEND_LEAVE, "query left");

    Start(Meeting());
    ShownList("options");
    Choose(1);
    Centre(u"-", "centre: left");
    WaitEnded(CLDR_SEND_LEAVE, "centre left");

    Start(Meeting());
    ShownList("options");
    Choose(1);
    Centre(u"+4477009000001234567", "twenty characters");
    WaitNote(538, "not usable");
    EXPECT_EQ(ShownList("options after the long number"), kAllWays);
    Choose(1);
    Centre(u"", "no number");
    EXPECT_EQ(ShownList("options after no number"), kAllWays);
    Key(kBack);
    WaitEnded(CLDR_SEND_BACK, "back");
    EXPECT_TRUE(vp::notes().empty());
}

// ---- The list ----

// Class 2 offers infrared and plain text only; its wait panel keeps no
// text, its confirmation has none. Back gives 1, another key 2.
void Lists() {
    NoteSpec third = Meeting();
    third.cls = 2, third.type = 0x10;
    Start(third);
    EXPECT_EQ(ShownList("class 2"), (std::vector<int>{CLDR_SEND_TXT_INFRARED, CLDR_SEND_TXT_PLAIN}));
    InUi([] { EXPECT_EQ(g_app->options.count, 2); });
    Choose(0);
    WaitNote(0, "sent");
    EndNote(2);
    WaitEnded(CLDR_SEND_DONE, "class 2 by infrared");

    g_check_blocks = true;
    for (const bool back : {true, false}) {
        SCOPED_TRACE(back ? "back" : "key");
        Start(Meeting());
        ShownList("options");
        Key(back ? kBack : '#');
        WaitEnded(back ? CLDR_SEND_BACK : CLDR_SEND_LEAVE, "left the list");
        EXPECT_TRUE(vp::requests().empty());
    }
    g_check_blocks = false;
}

// ---- As plain text ----

// The editor opens with the note's text; its done gives 0, its exit 2, its
// back the list again.
void PlainTextEditor() {
    const std::u16string expected = u"Meeting 20.05.2003 09:30 - 10:00 Dentist";
    struct Case {
        const char* what;
        std::uint16_t event;
        OocWord code;
    };
    for (const Case c : {Case{"done", SMSMO_RESULT, CLDR_SEND_DONE}, Case{"exit", SMSMO_EXIT, CLDR_SEND_LEAVE},
                         Case{"back", SMSMO_BACK, CLDR_SEND_BACK}}) {
        SCOPED_TRACE(c.what);
        Start(Meeting());
        EXPECT_EQ(ShownList("options"), kAllWays);
        Choose(2);
        WaitState(CLDR_SEND_S_EDITOR, "the editor");
        ASSERT_TRUE(SettleUntil([] {
            bool there = false;
            InUi([&] { there = smsmo_instance() != nullptr; });
            return there;
        }, 40));
        InUi([&] {
            EXPECT_EQ(g_app->editor, smsmo_instance());
            EXPECT_EQ(Str(g_app->plain), expected);
            EXPECT_EQ(Str(smsmo_text_buffer()), expected) << "the editor's text";
            // The editor's own end reports to nobody; its answer is given in
            // its place.
            ooc_send(g_app->editor, SMSMO_DELETE, 0, 0, 0);
            ooc_send(g_app, c.event, 0, 0, 0);
        });
        if (c.event == SMSMO_BACK) {
            EXPECT_EQ(ShownList("options again"), kAllWays);
            EXPECT_EQ(Focused(), 2);
            InUi([] { EXPECT_EQ(g_app->plain, nullptr) << "the text freed"; });
            Key(kBack);
        }
        WaitEnded(c.code, c.what);
        ASSERT_TRUE(SettleUntil([] {
            bool gone = false;
            InUi([&] { gone = smsmo_instance() == nullptr; });
            return gone;
        }, 40));
        EXPECT_TRUE(vp::requests().empty());
    }
}

// ---- The owner ends it early ----

// While the list, the centre, the query or the editor runs: no report, the
// dialog ends with it.

void OwnerEnds() {
    for (const int stage : {0, 1, 2, 3}) {
        SCOPED_TRACE(stage);
        Start(Meeting());
        ShownList("options");
        if (stage == 3) {
            Choose(2);
            WaitState(CLDR_SEND_S_EDITOR, "the editor");
        } else if (stage >= 1) {
            Choose(1);
            WaitState(CLDR_SEND_S_CENTRE, "centre");
        }
        if (stage == 2) {
            Centre(u"+447700900000", "the centre");
            ASSERT_TRUE(SettleUntil(query_driver::Shown, 40)) << "the query";
        }
        InUi([] { ooc_send(g_app, GEN_APP_TERMINATE, 0, 0, 0); });
        ASSERT_TRUE(SettleUntil([] {
            bool gone = false;
            InUi([&] {
                gone = !cldr_send_exists() && GenApp_LiveCount() == 0 && !query_driver::Open() && !smsmo_instance();
            });
            return gone;
        }, 40)) << "gone with its dialog";
        Settle();
        EXPECT_TRUE(g_reports.empty());
    }
}

TEST(CldrSendRules, PlainText) { OnPhone(PlainTexts); }
TEST(CldrSendFlow, InfraredOutcomes) { OnPhone(InfraredOutcomes); }
TEST(CldrSendFlow, InfraredAbort) { OnPhone(InfraredAbort); }
TEST(CldrSendFlow, ShortTransferResultIsAFailure) { OnPhone(ShortTransferResult); }
TEST(CldrSendFlow, TextMessageCarriesTheAddressBlock) { OnPhone(TextMessage); }
TEST(CldrSendFlow, LeavingTheWaitPanelReportsAtOnce) { OnPhone(TextMessageLeft); }
TEST(CldrSendFlow, TextMessageBackAndLeave) { OnPhone(TextMessageBack); }
TEST(CldrSendFlow, ClassTwoAndLeftList) { OnPhone(Lists); }
TEST(CldrSendFlow, PlainTextOpensTheEditor) { OnPhone(PlainTextEditor); }
TEST(CldrSendFlow, OwnerEndsEarly) { OnPhone(OwnerEnds); }

}  // namespace cldr_send_test
