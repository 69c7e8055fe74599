// The date and time setting delegate on a running UI task: the real
// multipart editors and options lists driven by their keys, a scripted time
// server (resource 0x19) and the calendar server (the editors'
// date format) in the UI task, the notes seen at the note service, the
// settings record in the settings items.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cldr_test_peers.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "SettingsItems.h"
#include "StandinServer.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "dialog_frame.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "gen_app.h"
#include "golden.h"
#include "kmf_msg.h"
#include "multipart_deleg.h"
#include "multipart_panel.h"
#include "note_panels.h"
#include "opt_app.h"
#include "panel_server.h"
#include "rtc_deleg.h"
#include "service_recorder.h"
#include "text.h"
#include "time_text.h"
#include "ui_scenario.h"
#include "ui_services.h"
#include "wgt_mulnum.h"

namespace rtc_deleg_test {
namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

// The calendar server gets a time object of its own, 0x7E, apart from the scripted one at 0x1D.
// Its date reads therefore do not land in g_reads, and the read counts in the tables stay those of
// the delegate.
constexpr std::uint16_t kCalendarObject = 0x44, kCalendarTimeObject = 0x7E;
constexpr std::uint16_t kTimeObject = 0x1D;
constexpr std::uint8_t kTimeResource = 0x19;
constexpr std::uint16_t kKeyAccept = 0xE003, kKeyBack = 0xE004, kKeyUp = 0xE007, kKeyDown = 0xE008;

// ---- The scripted time server ----
//
// It keeps a date and a time, each set or not, and answers the read 0x0A
// with them (kind 3, 2 or 1; with neither, a sub-block of kind 3 whose
// status sub-block says the clock is not set), the set 0x01 with the status
// the test chose (status 1 takes the set parts in when `apply`), the
// setting write 0x1D with its status, and the settings read 0x1F (the
// editors' clock format) with the 24-hour clock. A set may be held until
// the test releases it.
struct TimeScript {
    // The starting values differ from one another, so two swapped bytes in a request or a result
    // show up as a mismatch. The second is 30 because the tests look for it: a date-only set
    // carries it through, while an entered time and the reported result have 0.
    std::uint16_t year = 2004;
    std::uint8_t month = 6, day = 7, hour = 8, minute = 15, second = 30;
    bool has_date = true, has_time = true;
    std::uint8_t set_status = 1;
    // With false the server answers a set with status 1 yet keeps its old state, so the read-back
    // that follows still finds the part unset. This is how the cases "set taken but the date not
    // kept" come about.
    bool apply = true;
    std::uint8_t setting_status = 1;
    bool hold_set = false;
};
TimeScript g_time;
StandinServer g_time_server;
std::vector<Bytes> g_sets, g_settings, g_reads;
void* g_held_sender = nullptr;
std::uint8_t g_held_tid = 0;

void AnswerBytes(void* sender, const Bytes& bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(m, bytes.data(), bytes.size());
    standin_server_answer(&g_time_server, sender, m);
}

// Works on the newest entry of g_sets, so the request has to be recorded before this is called,
// for a held set too. The parts are taken in before the answer goes out, so a read-back triggered
// by the answer sees the new state.
void AnswerSet(void* sender, std::uint8_t tid) {
    const Bytes& req = g_sets.back();
    if (g_time.set_status == 1 && g_time.apply && req.size() >= 16) {
        const std::uint8_t kind = req[7];
        if (kind == 2 || kind == 3) {
            // The year is sent high byte first: 0x07, 0xD4 gives 0x07D4, which is 2004. Kind 2
            // leaves the stored time and has_time alone, kind 1 the date, and kind 3 takes both
            // branches.
            g_time.year = static_cast<std::uint16_t>(req[8] << 8 | req[9]);
            g_time.month = req[10], g_time.day = req[11], g_time.has_date = true;
        }
        if (kind == 1 || kind == 3) {
            g_time.hour = req[12], g_time.minute = req[13], g_time.second = req[14], g_time.has_time = true;
        }
    }
    AnswerBytes(sender, {tid, 0x02, g_time.set_status, 0});
}

// The key joins the resource and the message code, so the read arrives as 0x190A. Byte 0 of the
// request is its transaction id and is echoed in the answer. A message shorter than two bytes is
// dropped unrecorded, and an unlisted code gets no reply, which would leave a sender waiting.
std::uint16_t TimeHandle(StandinServer*, void* sender, std::uint8_t* p, std::uint16_t key) {
    const std::uint32_t n = kmf_payload_available(p);
    if (n < 2) return 0;
    const Bytes bytes(p, p + n);
    switch (key) {
    case kTimeResource << 8 | 0x0A: {
        g_reads.push_back(bytes);
        const TimeScript& t = g_time;
        const bool any = t.has_date || t.has_time;
        // With both parts set the kind is 3, with the date alone 2, with the time alone 1. Neither
        // set also gives 3, and then the status byte of the second sub-block, 0 instead of 1, is
        // what tells the two apart.
        const std::uint8_t kind = !any || (t.has_date && t.has_time) ? 3 : t.has_date ? 2 : 1;
        // After the four header bytes (id, code, status, count of sub-blocks) come a 12-byte date
        // and time sub-block and a 4-byte status sub-block; each length includes its own two
        // leading bytes. The date and time bytes are sent even for a part that is not set, so a
        // reader has to go by the kind.
        AnswerBytes(sender, {p[0], 0x0B, 1, 2, 1, 12, 1, kind, static_cast<std::uint8_t>(t.year >> 8),
                             static_cast<std::uint8_t>(t.year), t.month, t.day, t.hour, t.minute, t.second, 0, 4,
                             4, static_cast<std::uint8_t>(any ? 1 : 0), 0});
        break;
    }
    case kTimeResource << 8 | 0x01:
        g_sets.push_back(bytes);
        // The request is already in g_sets when the answer is held, so a test can wait for its
        // arrival and then act while the delegate is still in RTC_WAIT_SET. There is room for one
        // held sender, enough as the scenarios hold one set at a time.
        if (g_time.hold_set) {
            g_held_sender = sender;
            g_held_tid = p[0];
        } else {
            AnswerSet(sender, p[0]);
        }
        break;
    case kTimeResource << 8 | 0x1D:
        g_settings.push_back(bytes);
        AnswerBytes(sender, {p[0], 0x1E, g_time.setting_status, 0});
        break;
    case kTimeResource << 8 | 0x1F:
        AnswerBytes(sender, {p[0], 0x20, 1, 2, 5, 8, 2, 0, 0, 0, 0, 9, 5, 8, 1, 0, 0, 2, 0, 2});
        break;
    default: break;
    }
    return 0;
}

// Answers from inside the UI task, where the server lives. The held sender is cleared first, so a
// second call answers nothing, and hold_set is dropped so that later sets are answered at once.
void ReleaseSet() {
    InUi([] {
        void* s = g_held_sender;
        g_held_sender = nullptr;
        g_time.hold_set = false;
        if (s) AnswerSet(s, g_held_tid);
    });
}

// ---- The owner's view ----

struct Seen {
    std::uint16_t event;
    RtcDelegResultRecord result;
};
std::vector<Seen> g_seen;
rtc_delegApplication* g_deleg = nullptr;

// The result is copied by value inside the handler, so the checks can still read it after the
// delegate has ended. An end event is stored with a zeroed result, which carries no meaning.
// Events other than these two are ignored.
void Listen() {
    g_seen.clear();
    OnResult([](const Result& r) {
        if (r.event == RTC_DELEGATE_RESULT) g_seen.push_back({r.event, *ooc_as<const RtcDelegResultRecord>(r.a1)});
        else if (r.event == RTC_DELEGATE_ENDED) g_seen.push_back({r.event, {}});
    });
}

std::vector<std::uint16_t> SeenEvents() {
    std::vector<std::uint16_t> out;
    for (const Seen& s : g_seen) out.push_back(s.event);
    return out;
}

// The notes shown since the last reset: their panel and the text id of
// their block (the last word of the text attribute).
struct NoteSeen {
    const void* panel;
    std::uint16_t text;
    bool graphic;
};
// The note blocks are the delegate's and live while it shows the note: a
// note is read when first seen with the delegate waiting for its end.
std::vector<NoteSeen> g_notes;
// Collects the note messages from the recorder, then reads those not yet in g_notes. The result is
// cumulative since Fresh, so index 1 is the second note of the run. A message whose a2 is 0 has no
// block and is not counted as a note.
std::vector<NoteSeen> Notes() {
    std::vector<PANEL_MSG_SERVICE> shown;
    for (const service_recorder::Seen& s : service_recorder::seen()) {
        if (s.object != UI_SERVICE_NOTES || s.payload.size() < sizeof(PANEL_MSG_SERVICE)) continue;
        PANEL_MSG_SERVICE m;
        std::memcpy(&m, s.payload.data(), sizeof m);
        if (m.a2 != 0) shown.push_back(m);
    }
    const bool showing = rtc_deleg_live() == 1 && g_deleg &&
                         (g_deleg->g.state == RTC_WAIT_NOTE || g_deleg->g.state == RTC_WAIT_NOTE_CANCELLED);
    // Starting at the current size means a block is read once and its contents kept, since the
    // pointers in it are of no use after the delegate moves on. Outside the two note states
    // nothing is read, and a newly recorded note stays pending until a later call.
    for (std::size_t i = g_notes.size(); showing && i < shown.size(); ++i) {
        const auto* w = reinterpret_cast<const AttrWord*>(shown[i].a2);
        const bool graphic = w[0] == 5;
        // A block whose first word is 5 is the graphic form and has its text pointer in word 4,
        // the plain form in word 2. The text id is the distance of that pointer from TEXT_ID(0).
        const auto* text = reinterpret_cast<const ucs2_char*>(graphic ? w[4] : w[2]);
        g_notes.push_back({reinterpret_cast<const void*>(shown[i].a1), static_cast<std::uint16_t>(text - TEXT_ID(0)), graphic});
    }
    return g_notes;
}

// The start record holds, in order, the operation, the entry kind, the clock format word, the date
// order, the separator, query first and confirm. Operation 1 uses the kind and the last two, so
// the three format words stay 0.
RtcDelegStart Op1(std::uint32_t kind, std::uint32_t query = 0, std::uint32_t confirm = 0) {
    return RtcDelegStart{RTC_OP_DATE_TIME, kind, 0, 0, 0, query, confirm};
}

// A fresh run: the scripted clock (a date and time both set unless said),
// an empty recorder, the settings record with the given clock format
// setting and time source 0.
void Fresh(bool date = true, bool time = true, const std::uint8_t setting[3] = nullptr) {
    Listen();
    service_recorder::reset();
    g_notes.clear();
    g_time = TimeScript{};
    g_time.has_date = date;
    g_time.has_time = time;
    g_sets.clear();
    g_settings.clear();
    g_reads.clear();
    static const std::uint8_t kDefault[3] = {2, 0, 0};
    const std::uint8_t* s = setting ? setting : kDefault;
    // An array of its own is captured by value, so the lambda carries the bytes into the UI task
    // and not a pointer to the caller's.
    const std::uint8_t copy[3] = {s[0], s[1], s[2]};
    InUi([copy] {
        settings_items_clear_for_test();
        ASSERT_EQ(time_format_setting_write(copy), 0);
        ASSERT_EQ(time_source_write(TIME_SOURCE_NEVER_SET), 0);
    });
}

void Start(const RtcDelegStart& s) {
    const RtcDelegStart copy = s;
    InUi([copy] {
        g_deleg = static_cast<rtc_delegApplication*>(rtc_delegApplication_create(0, Caller()));
        ASSERT_NE(g_deleg, nullptr);
        RtcDelegStart on_stack = copy;  // copied by the delegate
        ooc_send1(g_deleg, RTC_DELEGATE_START, ooc_ptr(&on_stack));
        // Overwriting the record right after the send exposes a delegate that kept the pointer:
        // its later steps would then read 0xEE bytes in place of the kind and the flags.
        std::memset(&on_stack, 0xEE, sizeof on_stack);
    });
}

// Waits for both signs of the end, the live count at 0 and the ended event as the last one seen.
// The test for an empty list has to come before back(), which needs an element.
bool Ended() {
    return SettleUntil([] { return rtc_deleg_live() == 0 && !g_seen.empty() && g_seen.back().event == RTC_DELEGATE_ENDED; });
}

// g_deleg keeps its value after the delegate has ended, so the null test alone does not show that
// the object still exists. Waits that may run across the end check rtc_deleg_live() == 1 before
// they look inside it.
void* Editor() { return g_deleg ? g_deleg->editor : nullptr; }
DialogFrame* EditorFrame() { return static_cast<DialogFrame*>(Editor()); }
// The editor of the wanted kind (2 date, 3 time) with its panel open.
bool EditorShown(std::uint8_t wait) {
    return SettleUntil([wait] {
        return rtc_deleg_live() == 1 && g_deleg->g.state == wait && Editor() && EditorFrame()->state == 2 &&
               EditorFrame()->panel_state == SM_PANEL_OPEN_REPLACEABLE;
    });
}
std::u16string Line() {
    void* w = ChildOf(Editor(), MP_CHILD_LINE);
    const auto* v = w ? reinterpret_cast<const char16_t*>(CoreWidget_GetWord(w, ATTR_MULNUM_VALUE)) : nullptr;
    return v ? std::u16string(v) : u"<none>";
}
// Types a value into the open editor as its panel reports typed text.
void Type(const char16_t* text) {
    InUi([text] { ooc_send(Editor(), PANELAPP_NOTIFIED, MP_NTF_TEXT, 0, ooc_ptr(text)); });
}

opt_delegApplication* List() { return g_deleg ? static_cast<opt_delegApplication*>(g_deleg->list) : nullptr; }
bool ListShown() {
    return SettleUntil([] {
        return rtc_deleg_live() == 1 && g_deleg->g.state == RTC_WAIT_LIST && List() &&
               List()->frame.state == OPT_STATE_SHOWN;
    });
}
// The n counts from the last Fresh, so the second note of a run is awaited with 2. The range test
// covers the note states from RTC_WAIT_NOTE to RTC_WAIT_NOTE_CANCELLED and depends on their
// numeric order.
bool NoteShown(std::size_t n) {
    return SettleUntil([n] { return Notes().size() >= n && rtc_deleg_live() == 1 && g_deleg->g.state >= RTC_WAIT_NOTE &&
                                    g_deleg->g.state <= RTC_WAIT_NOTE_CANCELLED; });
}
// The note service here records the notes and shows none: their end is
// reported to the delegate as the service reports it, 2 and 0 when a note
// ran its course, 1 and 0 when the end key closed it.
void EndNote(bool ran_its_course) {
    const OocWord first = ran_its_course ? 2 : 1;
    InUi([first] { ooc_send(g_deleg, PANELAPP_NOTIFIED, 65, first, 0); });
}
std::uint8_t Source() {
    // The start value 0xAA is no source the tables expect, so a read that left the byte untouched
    // cannot pass for source 0.
    std::uint8_t s = 0xAA;
    InUi([&s] { EXPECT_EQ(time_source_read(&s), 0); });
    return s;
}
Bytes Setting() {
    std::uint8_t s[3] = {};
    InUi([&s] { EXPECT_EQ(time_format_setting_read(s), 0); });
    return Bytes(s, s + 3);
}
// The delegate and its applications have to be gone at once, while the dialog frames get time to
// settle, as they may close a little later. Run after each case, it keeps a leftover from
// disturbing the next one.
void NoneLeft() {
    EXPECT_EQ(rtc_deleg_live(), 0u);
    EXPECT_EQ(GenApp_LiveCount(), 0u);
    EXPECT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; }));
}
// The full sequence of a run that was not cancelled: one result, then the end. Comparing whole
// lists also catches a second result or an end that comes too early.
const std::vector<std::uint16_t> kReportAndEnd = {RTC_DELEGATE_RESULT, RTC_DELEGATE_ENDED};

// ---- Operation 1 over the entry kinds ----

// The editors a run opens, in order, with the value each showed, and what
// the user does in each (accept or back).
struct Step {
    std::uint8_t wait;  // RTC_WAIT_DATE or RTC_WAIT_TIME
    const char16_t* shown;
    std::uint16_t key;
};

struct EntryCase {
    const char* name;
    std::uint32_t kind;
    bool date_set, time_set;  // on the clock before
    std::vector<Step> steps;
    // Compared byte for byte with the recorded request, so it fixes the kind and the unchanged
    // parts as well as the entered value. Where it is empty, no set may have been sent at all.
    Bytes set;  // the set request, empty for none
    std::uint32_t status;
    std::uint8_t source;  // the time-source byte after the run
    std::uint16_t check_note;  // the read-back's note (0 none), ended by its time
    // The first read counts as one and a read-back as another. Kind 8 with the clock already set
    // needs 1, with an editor 2; kinds 3 to 6 stay at 1 as they have no read-back.
    std::size_t reads;    // date and time reads
};

void EntryKinds() {
    // A set request is a four-byte header, then a 12-byte sub-block: kind at index 7, year at 8
    // and 9, month, day, hour, minute, second. Here 0x07, 0xD3 is 2003 and kind 3 sets both parts.
    const Bytes both_default = {0, 1, 0, 1, 1, 12, 1, 3, 0x07, 0xD3, 1, 1, 9, 0, 0, 0};  // 2003-01-01 09:00:00
    // The time editor enters hours and minutes.
    const Bytes time_on_today = {0, 1, 0, 1, 1, 12, 1, 3, 0x07, 0xD4, 6, 7, 8, 15, 0, 0};
    // Kind 2 sets the date alone. The time bytes still carry the clock's 08:15:30 with its second,
    // and the server skips them. In an entered time the second is 0 instead.
    const Bytes date_default_time_kept = {0, 1, 0, 1, 1, 12, 1, 2, 0x07, 0xD3, 1, 1, 8, 15, 30, 0};
    // The rows differ in small ways that are easy to break. Back gives status 2 with kind 8 but 3
    // with kind 0. The time source becomes 1 for the kind 8 and kind 3 sets, yet stays 0 after
    // kind 5, which enters just a date, and after kinds 1 and 9. Kind 7 with the time set opens
    // nothing although the date is not set.
    const EntryCase cases[] = {
        {"kind 8 with date and time set: no dialog", 8, true, true, {}, {}, 1, 0, 0, 1},
        {"kind 8 without a date: the date editor alone at 2003-01-01", 8, false, true,
         {{RTC_WAIT_DATE, u"01.01.2003", kKeyAccept}}, date_default_time_kept, 1, 1, 0, 2},
        {"kind 8 with nothing set: 09:00 then 2003-01-01", 8, false, false,
         {{RTC_WAIT_TIME, u"09:00", kKeyAccept}, {RTC_WAIT_DATE, u"01.01.2003", kKeyAccept}}, both_default, 1, 1,
         0, 2},
        {"kind 8: back in the time editor", 8, false, false, {{RTC_WAIT_TIME, u"09:00", kKeyBack}}, {}, 2, 0, 435,
         2},
        {"kind 8 without a date: back in the date editor", 8, false, true,
         {{RTC_WAIT_DATE, u"01.01.2003", kKeyBack}}, {}, 2, 0, 432, 2},
        {"kind 3: the time editor alone", 3, true, true, {{RTC_WAIT_TIME, u"08:15", kKeyAccept}}, time_on_today, 1,
         1, 0, 1},
        {"kind 4 as kind 3", 4, true, true, {{RTC_WAIT_TIME, u"08:15", kKeyAccept}}, time_on_today, 1, 1, 0, 1},
        {"kind 3: back", 3, true, true, {{RTC_WAIT_TIME, u"08:15", kKeyBack}}, {}, 2, 0, 0, 1},
        {"kind 5: the date editor alone", 5, true, true, {{RTC_WAIT_DATE, u"07.06.2004", kKeyAccept}},
         {0, 1, 0, 1, 1, 12, 1, 2, 0x07, 0xD4, 6, 7, 8, 15, 30, 0}, 1, 0, 0, 1},
        {"kind 5: back", 5, true, true, {{RTC_WAIT_DATE, u"07.06.2004", kKeyBack}}, {}, 2, 0, 0, 1},
        {"kind 6: time then date", 6, true, true,
         {{RTC_WAIT_TIME, u"08:15", kKeyAccept}, {RTC_WAIT_DATE, u"07.06.2004", kKeyAccept}}, time_on_today, 1, 1,
         0, 1},
        {"kind 7 with the time set: no dialog", 7, false, true, {}, {}, 1, 0, 0, 1},
        {"kind 7 without a time: the time editor", 7, true, false,
         {{RTC_WAIT_TIME, u"09:00", kKeyAccept}}, {0, 1, 0, 1, 1, 12, 1, 3, 0x07, 0xD4, 6, 7, 9, 0, 0, 0}, 1, 1, 0,
         2},
        {"kind 0 with both set: nothing to enter", 0, true, true, {}, {}, 1, 0, 0, 2},
        {"kind 0 with the time set: the date editor", 0, false, true, {{RTC_WAIT_DATE, u"01.01.2003", kKeyAccept}},
         {0, 1, 0, 1, 1, 12, 1, 3, 0x07, 0xD3, 1, 1, 8, 15, 30, 0}, 1, 1, 0, 2},
        {"kind 0 with the date set: back in the time editor is no back", 0, true, false,
         {{RTC_WAIT_TIME, u"09:00", kKeyBack}}, {}, 3, 0, 435, 2},
        {"kind 1 with nothing set: time then date, no read-back", 1, false, false,
         {{RTC_WAIT_TIME, u"09:00", kKeyAccept}, {RTC_WAIT_DATE, u"01.01.2003", kKeyAccept}}, both_default, 1, 0,
         0, 1},
        {"kind 9 as kinds 0 to 2", 9, true, false, {{RTC_WAIT_TIME, u"09:00", kKeyAccept},
                                                     {RTC_WAIT_DATE, u"07.06.2004", kKeyAccept}},
         {0, 1, 0, 1, 1, 12, 1, 3, 0x07, 0xD4, 6, 7, 9, 0, 0, 0}, 1, 0, 0, 1},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh(c.date_set, c.time_set);
        Start(Op1(c.kind));
        // The steps are driven in order, and each waits for its own editor before a key is sent,
        // so a wrong order of editors fails at EditorShown. The values are checked before the key,
        // while the editor still exists.
        for (const Step& s : c.steps) {
            ASSERT_TRUE(EditorShown(s.wait));
            EXPECT_EQ(Line(), s.shown);
            const auto* texts = s.wait == RTC_WAIT_DATE ? &g_deleg->date_editor.texts : &g_deleg->time_editor.texts;
            // The fourth text depends on the kind: 2746 for kind 0 and 2731 for the others. The
            // first depends on the editor.
            EXPECT_EQ(texts->text3, TEXT_ID(c.kind != 0 ? 2731 : 2746));
            EXPECT_EQ(texts->text0, TEXT_ID(s.wait == RTC_WAIT_DATE ? 1582 : 2425));
            // In this table 09:00 is shown just where the clock has no time; a set clock shows
            // 08:15. The default therefore has to be in the editor's fields too, not only in the
            // displayed line.
            if (s.wait == RTC_WAIT_TIME && std::u16string(s.shown) == u"09:00") {
                EXPECT_EQ(g_deleg->time_editor.hour, 9);
                EXPECT_EQ(g_deleg->time_editor.minute, 0);
                EXPECT_EQ(g_deleg->time_editor.second, 0);
            }
            if (s.wait == RTC_WAIT_DATE && std::u16string(s.shown) == u"01.01.2003") {
                EXPECT_EQ(g_deleg->date_editor.year, 2003);
                EXPECT_EQ(g_deleg->date_editor.month, 1);
                EXPECT_EQ(g_deleg->date_editor.day, 1);
            }
            // For the other editor the expected value is the field itself, so this line and the
            // next check something only in the step that opened the editor concerned. Format 1 is
            // day-month-year and entry_24 is 1 for the 24-hour clock.
            EXPECT_EQ(g_deleg->date_editor.date_format, s.wait == RTC_WAIT_DATE ? 1 : g_deleg->date_editor.date_format);
            EXPECT_EQ(g_deleg->time_editor.entry_24, s.wait == RTC_WAIT_TIME ? 1 : g_deleg->time_editor.entry_24);
            Key(s.key);
        }
        // The delegate stays in its note state until the end of the note is reported, so EndNote
        // has to come before the wait for the end.
        if (c.check_note) {
            ASSERT_TRUE(NoteShown(1));
            EXPECT_EQ(Notes()[0].text, c.check_note);
            EXPECT_EQ(Notes()[0].panel, &NOTE_NOTICE);
            EndNote(true);
        }
        ASSERT_TRUE(Ended());
        EXPECT_EQ(SeenEvents(), kReportAndEnd);
        const RtcDelegResultRecord& r = g_seen[0].result;
        EXPECT_EQ(r.status, c.status);
        if (c.set.empty()) {
            EXPECT_TRUE(g_sets.empty());
        } else {
            ASSERT_EQ(g_sets.size(), 1u);
            EXPECT_EQ(g_sets[0], c.set);
        }
        EXPECT_EQ(Source(), c.source);
        EXPECT_EQ(g_reads.size(), c.reads);
        if (!c.check_note) EXPECT_TRUE(Notes().empty());
        // The result carries the date and time as last read.
        if (c.date_set && c.time_set && c.steps.empty()) {
            EXPECT_EQ(r.year, 2004);
            EXPECT_EQ(r.month, 6);
            EXPECT_EQ(r.day, 7);
            EXPECT_EQ(r.hour, 8);
            EXPECT_EQ(r.minute, 15);
            EXPECT_EQ(r.second, 0) << "the second is always 0";
        }
        NoneLeft();
    }
}

// Time then date: back in the date editor opens the time editor again with
// the time typed in it, back there ends with 2.
void BackReopensTheTimeEditor() {
    Fresh(false, false);
    Start(Op1(8));
    ASSERT_TRUE(EditorShown(RTC_WAIT_TIME));
    EXPECT_EQ(Line(), u"09:00");
    EXPECT_TRUE(golden::MatchesGolden("rtc_deleg_time_unknown", gdi_lcd_disp));
    // The message carries the pointer itself, so the text has static storage and stays valid
    // however long the editor refers to it.
    static const char16_t typed[] = u"11:30";
    Type(typed);  // entered
    ASSERT_TRUE(EditorShown(RTC_WAIT_DATE));
    EXPECT_EQ(Line(), u"01.01.2003");
    EXPECT_TRUE(golden::MatchesGolden("rtc_deleg_date_unknown", gdi_lcd_disp));
    Key(kKeyBack);
    ASSERT_TRUE(EditorShown(RTC_WAIT_TIME));
    EXPECT_EQ(Line(), u"11:30") << "the time entered before";
    EXPECT_EQ(g_deleg->time_editor.hour, 11);
    EXPECT_EQ(g_deleg->time_editor.minute, 30);
    Key(kKeyBack);
    ASSERT_TRUE(NoteShown(1));
    EXPECT_EQ(Notes()[0].text, 435);
    EndNote(true);
    ASSERT_TRUE(Ended());
    ASSERT_EQ(SeenEvents(), kReportAndEnd);
    EXPECT_EQ(g_seen[0].result.status, 2u);
    EXPECT_EQ(g_seen[0].result.hour, 0xFF) << "the time as read back";
    EXPECT_TRUE(g_sets.empty());
    NoneLeft();
}

// The query notes, the confirmation and the read-back's notes with their
// answers (the note's own end is positive, the end key negative).
struct NoteCase {
    const char* name;
    RtcDelegStart start;
    bool date_set, time_set;
    std::uint8_t set_status;  // of the scripted clock
    bool apply;
    std::vector<std::uint16_t> notes;  // texts in order
    // Parallel to notes: entry i says how note i ends. The two lists need the same length, as
    // end_note reads both with one index.
    std::vector<bool> positive;        // per note: ran its course, or closed by the end key
    std::vector<std::uint8_t> editors;  // accepted in order
    std::uint32_t status;
};

// The answer to a note can decide the status. With kind 8 and a date the clock did not keep, note
// 432 run to its end gives 1 and closed by the end key gives 3. After a refused set the status is
// 3 even when the note runs its course. A declined confirmation also gives 3, although the set has
// been accepted by then.
void NotesAndAnswers() {
    const NoteCase cases[] = {
        {"kind 8, query first, nothing set: 434 declined", Op1(8, 1), false, false, 1, true, {434}, {false}, {}, 3},
        {"kind 8, query first, the time set: 433, then the date editor", Op1(8, 1), false, true, 1, true, {433}, {true},
         {RTC_WAIT_DATE}, 1},
        {"kind 7, query first: 2428, then the time editor", Op1(7, 1), true, false, 1, true, {2428}, {true},
         {RTC_WAIT_TIME}, 1},
        {"kind 8 with query first and the clock set: no query", Op1(8, 1), true, true, 1, true, {}, {}, {}, 1},
        {"kind 5 confirmed", Op1(5, 0, 1), true, true, 1, true, {1540}, {true}, {RTC_WAIT_DATE}, 1},
        {"kind 5 confirmation ended by the end key", Op1(5, 0, 1), true, true, 1, true, {1540}, {false},
         {RTC_WAIT_DATE}, 3},
        {"kind 6 confirmed", Op1(6, 0, 1), true, true, 1, true, {230}, {true}, {RTC_WAIT_TIME, RTC_WAIT_DATE}, 1},
        {"kind 3 confirmed", Op1(3, 0, 1), true, true, 1, true, {2432}, {true}, {RTC_WAIT_TIME}, 1},
        {"kind 8 set refused, the time alone on the clock: 432", Op1(8), false, true, 0, true, {432}, {true},
         {RTC_WAIT_DATE}, 3},
        {"kind 8 set taken but the date not kept: 432 declined", Op1(8), false, true, 1, false, {432}, {false},
         {RTC_WAIT_DATE}, 3},
        {"kind 8 set taken but the date not kept: 432 accepted", Op1(8), false, true, 1, false, {432}, {true},
         {RTC_WAIT_DATE}, 1},
        {"kind 0 set refused, nothing on the clock: 435", Op1(0), false, false, 0, true, {435}, {true},
         {RTC_WAIT_TIME, RTC_WAIT_DATE}, 3},
        {"kind 7 set, the date still missing: 2431", Op1(7), false, false, 1, true, {2431}, {true}, {RTC_WAIT_TIME},
         1},
    };
    for (const NoteCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh(c.date_set, c.time_set);
        // These two go in after Fresh, which resets the script, and before Start, so the server
        // has them when the set arrives.
        g_time.set_status = c.set_status;
        g_time.apply = c.apply;
        Start(c.start);
        std::size_t note = 0, editor = 0;
        // The query note comes before the editors, the others after them.
        const bool query = c.start.query_first == 1 && !c.notes.empty();
        // Handles the next note of the row: waits for it, checks it and reports its end. It waits
        // for note + 1 since Notes() keeps the earlier ones. The confirmations 1540, 230 and 2432
        // are graphic notes on NOTE_WAIT, the queries and read-back notes plain ones on
        // NOTE_NOTICE.
        auto end_note = [&] {
            ASSERT_TRUE(NoteShown(note + 1));
            EXPECT_EQ(Notes()[note].text, c.notes[note]);
            const std::uint16_t t = c.notes[note];
            const bool confirmation = t == 1540 || t == 230 || t == 2432;
            EXPECT_EQ(Notes()[note].panel, confirmation ? &NOTE_WAIT : &NOTE_NOTICE);
            EXPECT_EQ(Notes()[note].graphic, confirmation);
            EndNote(c.positive[note]);
            ++note;
        };
        if (query) end_note();
        for (; editor < c.editors.size(); ++editor) {
            ASSERT_TRUE(EditorShown(c.editors[editor]));
            Key(kKeyAccept);
        }
        while (note < c.notes.size()) end_note();
        ASSERT_TRUE(Ended());
        EXPECT_EQ(SeenEvents(), kReportAndEnd);
        EXPECT_EQ(g_seen[0].result.status, c.status);
        EXPECT_EQ(Notes().size(), c.notes.size());
        if (c.editors.empty()) EXPECT_TRUE(g_sets.empty());
        NoneLeft();
    }
}

// ---- Cancel ----

void Cancel() {
    // Before the start: only the end.
    Fresh();
    InUi([] {
        g_deleg = static_cast<rtc_delegApplication*>(rtc_delegApplication_create(0, Caller()));
        ooc_send0(g_deleg, RTC_DELEGATE_CANCEL);
    });
    ASSERT_TRUE(Ended());
    EXPECT_EQ(SeenEvents(), (std::vector<std::uint16_t>{RTC_DELEGATE_ENDED}));
    NoneLeft();

    // While the set is outstanding: the reply is still awaited, no result,
    // the end after the reply; the time source still written.
    Fresh(false, true);
    g_time.hold_set = true;
    Start(Op1(8));
    ASSERT_TRUE(EditorShown(RTC_WAIT_DATE));
    Key(kKeyAccept);
    // Seeing the request at the server is not enough; the delegate also has to be in RTC_WAIT_SET,
    // or the cancel would test a different wait.
    ASSERT_TRUE(SettleUntil([] { return g_sets.size() == 1 && g_deleg->g.state == RTC_WAIT_SET; }));
    InUi([] { ooc_send0(g_deleg, RTC_DELEGATE_CANCEL); });
    // Gives a delegate that ends too early the chance to do so. Without it the checks below could
    // pass simply because nothing had been processed yet.
    Settle();
    EXPECT_EQ(rtc_deleg_live(), 1u) << "waiting for the set reply";
    EXPECT_EQ(g_deleg->g.state, RTC_WAIT_SET);
    EXPECT_TRUE(g_seen.empty());
    ReleaseSet();
    ASSERT_TRUE(Ended());
    EXPECT_EQ(SeenEvents(), (std::vector<std::uint16_t>{RTC_DELEGATE_ENDED}));
    EXPECT_EQ(g_reads.size(), 1u) << "no read-back after a cancel";
    EXPECT_EQ(Source(), TIME_SOURCE_USER);
    NoneLeft();

    // With an editor open: the editor goes, no result.
    for (std::uint32_t kind : {3u, 5u}) {
        Fresh();
        Start(Op1(kind));
        const std::uint8_t wait = kind == 3 ? RTC_WAIT_TIME : RTC_WAIT_DATE;
        ASSERT_TRUE(EditorShown(wait));
        InUi([] { ooc_send0(g_deleg, RTC_DELEGATE_CANCEL); });
        ASSERT_TRUE(Ended());
        EXPECT_EQ(SeenEvents(), (std::vector<std::uint16_t>{RTC_DELEGATE_ENDED}));
        EXPECT_TRUE(g_sets.empty());
        NoneLeft();
    }

    // With the query note shown: its end goes on as cancelled, no editor.
    Fresh(false, false);
    Start(Op1(8, 1));
    ASSERT_TRUE(NoteShown(1));
    // The send is handled before InUi returns, so the state can be checked right after it. The
    // delegate then sits in the cancelled note state and still needs the note's end to finish.
    InUi([] { ooc_send0(g_deleg, RTC_DELEGATE_CANCEL); });
    EXPECT_EQ(g_deleg->g.state, RTC_WAIT_NOTE_CANCELLED);
    EXPECT_TRUE(g_seen.empty());
    EndNote(true);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(SeenEvents(), (std::vector<std::uint16_t>{RTC_DELEGATE_ENDED}));
    EXPECT_EQ(DialogFrame_LiveCount(), 0u) << "no editor after a cancel";
    NoneLeft();

    // With a list open: the list goes, no result.
    Fresh();
    Start(RtcDelegStart{RTC_OP_CLOCK_FORMAT, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(ListShown());
    InUi([] { ooc_send0(g_deleg, RTC_DELEGATE_CANCEL); });
    ASSERT_TRUE(Ended());
    EXPECT_EQ(SeenEvents(), (std::vector<std::uint16_t>{RTC_DELEGATE_ENDED}));
    EXPECT_TRUE(g_settings.empty());
    NoneLeft();

    // The owner cancels from inside its result handler: one end, no
    // second result.
    Fresh();
    // Replaces the handler that Fresh installed, so it has to stand between Fresh and Start.
    // Cancel and terminate arrive while the delegate is still inside its own report, the case
    // where it could end twice or use itself after its end.
    OnResult([](const Result& r) {
        if (r.event == RTC_DELEGATE_RESULT) {
            g_seen.push_back({r.event, *ooc_as<const RtcDelegResultRecord>(r.a1)});
            ooc_send0(g_deleg, RTC_DELEGATE_CANCEL);
            ooc_send0(g_deleg, GEN_APP_TERMINATE);
        } else if (r.event == RTC_DELEGATE_ENDED) {
            g_seen.push_back({r.event, {}});
        }
    });
    Start(Op1(8));
    ASSERT_TRUE(Ended());
    EXPECT_EQ(SeenEvents(), kReportAndEnd);
    NoneLeft();

    // While the first read is outstanding: ends at once; the late reply
    // finds no one.
    Fresh();
    InUi([] {
        g_deleg = static_cast<rtc_delegApplication*>(rtc_delegApplication_create(0, Caller()));
        RtcDelegStart s = Op1(8);
        ooc_send1(g_deleg, RTC_DELEGATE_START, ooc_ptr(&s));
        // Start and cancel are sent within one InUi call, so the server's reply is not handled
        // between them. Split into two calls, the read could already be answered and the cancel
        // would meet a later state.
        EXPECT_EQ(g_deleg->g.state, RTC_WAIT_CURRENT);
        ooc_send0(g_deleg, RTC_DELEGATE_CANCEL);
    });
    ASSERT_TRUE(Ended());
    EXPECT_EQ(SeenEvents(), (std::vector<std::uint16_t>{RTC_DELEGATE_ENDED}));
    NoneLeft();
}

// ---- Operation 2 ----

struct ClockCase {
    const char* name;
    // 0 opens the list, 2 asks for the 12-hour clock and other values for the 24-hour one. The
    // codes sent and stored are different numbers: 3 for 12-hour and 2 for 24-hour.
    std::uint32_t word;
    std::uint8_t stored[3];
    std::uint8_t preselected;  // with the list
    std::vector<std::uint16_t> keys;  // in the list
    std::uint8_t reply;
    std::uint32_t confirm;
    std::uint8_t sent_code;     // 0 no request
    std::uint16_t note;         // 0 none
    std::uint32_t status;
    std::uint8_t written[3];
};

void ClockFormat() {
    // The language's default is asked for at run time, since the last row stores clock code 1,
    // which stands for that default; its preselected item is 1 if the default is code 3 and 0
    // otherwise.
    std::uint8_t language_clock = 0;
    InUi([&] { time_clock_format_default(&language_clock); });
    // The list shows 24-hour at index 0 and 12-hour at 1. With {3, 2, 0} stored, item 1 is
    // preselected, Up moves to 0, Accept sends code 2 and {2, 2, 0} is written. A choice from the
    // list brings its note even with confirm 0; a given word needs confirm 1. Reply 11 counts as
    // accepted, like 1.
    const ClockCase cases[] = {
        {"12-hour, no list, no note; order and separator kept", 2, {2, 2, 8}, 0, {}, 1, 0, 3, 0, 1, {3, 2, 8}},
        {"24-hour with the confirmation", 1, {3, 1, 4}, 0, {}, 11, 1, 2, 2417, 1, {2, 1, 4}},
        {"any other word is 24-hour", 7, {3, 1, 4}, 0, {}, 1, 0, 2, 0, 1, {2, 1, 4}},
        {"refused: nothing written", 2, {2, 1, 4}, 0, {}, 0, 0, 3, 0, 3, {2, 1, 4}},
        {"the list on 12-hour, 24-hour chosen", 0, {3, 2, 0}, 1, {kKeyUp, kKeyAccept}, 1, 0, 2, 2417, 1, {2, 2, 0}},
        {"the list on 24-hour, 12-hour chosen", 0, {2, 0, 8}, 0, {kKeyDown, kKeyAccept}, 1, 0, 3, 2415, 1, {3, 0, 8}},
        {"the list on the language's default", 0, {1, 0, 0}, static_cast<std::uint8_t>(language_clock == 3 ? 1 : 0),
         {kKeyBack}, 1, 0, 0, 0, 2, {1, 0, 0}},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh(true, true, c.stored);
        g_time.setting_status = c.reply;
        Start(RtcDelegStart{RTC_OP_CLOCK_FORMAT, 0, c.word, 0, 0, 0, c.confirm});
        if (c.word == 0) {
            ASSERT_TRUE(ListShown());
            const OptListDelegStart* l = g_deleg->list_record;
            EXPECT_EQ(l->title, TEXT_ID(2107));
            EXPECT_EQ(l->items[0], TEXT_ID(2418));
            EXPECT_EQ(l->items[1], TEXT_ID(2416));
            EXPECT_EQ(l->texts[0], TEXT_ID(2776));
            EXPECT_EQ(l->texts[1], TEXT_ID(2731));
            EXPECT_EQ(l->count, 2);
            EXPECT_EQ(l->selected, c.preselected);
            EXPECT_EQ(List()->selected, c.preselected);
            if (c.word == 0 && c.stored[0] == 3)
                EXPECT_TRUE(golden::MatchesGolden("rtc_deleg_clock_list", gdi_lcd_disp));
            for (std::uint16_t k : c.keys) Key(k);
        }
        if (c.note) {
            ASSERT_TRUE(NoteShown(1));
            EXPECT_EQ(Notes()[0].text, c.note);
            EXPECT_EQ(Notes()[0].panel, &NOTE_WAIT);
            EndNote(true);
        }
        ASSERT_TRUE(Ended());
        EXPECT_EQ(SeenEvents(), kReportAndEnd);
        EXPECT_EQ(g_seen[0].result.status, c.status);
        if (c.sent_code == 0) {
            EXPECT_TRUE(g_settings.empty());
        } else {
            ASSERT_EQ(g_settings.size(), 1u);
            // The code sits at index 5 of an eight-byte request. Date order and separator are not
            // part of it; they are kept in the settings record, which the next check reads.
            EXPECT_EQ(g_settings[0], (Bytes{0, 0x1D, 1, 0, 0, c.sent_code, 0, 0}));
        }
        EXPECT_EQ(Setting(), Bytes(c.written, c.written + 3));
        if (c.status == 1) EXPECT_EQ(g_seen[0].result.clock_format, c.written[0]);
        if (!c.note) EXPECT_TRUE(Notes().empty());
        NoneLeft();
    }

    // Without a readable setting the list is not shown.
    Fresh();
    // Has to follow Fresh, which has just written a setting. With nothing to read there is no item
    // to preselect, so the run ends with 3 instead of opening the list.
    InUi([] { settings_items_clear_for_test(); });
    Start(RtcDelegStart{RTC_OP_CLOCK_FORMAT, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(Ended());
    EXPECT_EQ(SeenEvents(), kReportAndEnd);
    EXPECT_EQ(g_seen[0].result.status, 3u);
    EXPECT_EQ(DialogFrame_LiveCount(), 0u);
    NoneLeft();
}

// ---- Operations 3 to 5 ----

struct FormatCase {
    const char* name;
    std::uint32_t op, order, separator, confirm;
    std::uint8_t stored[3];
    std::uint8_t list;  // RTC_LIST_* shown
    std::uint8_t preselected;
    std::vector<std::uint16_t> keys;
    std::uint16_t note;
    std::uint32_t status;
    std::uint8_t written[3];
};

// The words and the stored codes differ. Order 3 stores 1 (month-day-year) and order 5 stores 2
// (year-month-day); separators 1 to 4 store 0, 4, 8 and 32 for '.', '/', '-' and ' '. A 0 opens
// the list in operations 3 and 4, but in operation 5 keeps the stored code.
void DateFormat() {
    std::uint8_t def_order = 0, def_sep = 0, def_clock = 0;
    InUi([&] {
        date_format_default(&def_order, &def_sep);
        time_clock_format_default(&def_clock);
    });
    // The separator list has '.', '/' and '-' at 0 to 2. With 8 stored, item 2 is preselected, Up
    // gives 1 and code 4 is written. A stored space is not in the list, so item 0 is preselected
    // and accepting it changes 32 to 0. When both parts are given with confirm, the one note is
    // 1539.
    const FormatCase cases[] = {
        {"order list on M-D-Y, Y-M-D chosen", 3, 0, 0, 0, {2, 1, 4}, RTC_LIST_ORDER, 1, {kKeyDown, kKeyAccept}, 0, 1,
         {2, 2, 4}},
        {"order list on Y-M-D, D-M-Y chosen, confirmed", 3, 0, 0, 1, {2, 2, 4}, RTC_LIST_ORDER, 2,
         {kKeyUp, kKeyUp, kKeyAccept}, 1539, 1, {2, 0, 4}},
        {"order list backed out", 3, 0, 0, 0, {2, 0, 0}, RTC_LIST_ORDER, 0, {kKeyBack}, 0, 2, {2, 0, 0}},
        {"separator list on '-', '/' chosen", 4, 0, 0, 0, {2, 1, 8}, RTC_LIST_SEPARATOR, 2, {kKeyUp, kKeyAccept},
         0, 1, {2, 1, 4}},
        {"separator list on ' ', '.' kept, confirmed", 4, 0, 0, 1, {3, 1, 32}, RTC_LIST_SEPARATOR, 0, {kKeyAccept},
         223, 1, {3, 1, 0}},
        {"order 3 given", 3, 3, 0, 0, {2, 0, 0}, RTC_LIST_NONE, 0, {}, 0, 1, {2, 1, 0}},
        {"separator 4 given", 4, 0, 4, 0, {2, 0, 0}, RTC_LIST_NONE, 0, {}, 0, 1, {2, 0, 32}},
        {"both given", 5, 5, 3, 1, {2, 0, 0}, RTC_LIST_NONE, 0, {}, 1539, 1, {2, 2, 8}},
        {"operation 5 shows no list; zero words keep the codes", 5, 0, 0, 0, {3, 2, 8}, RTC_LIST_NONE, 0, {}, 0, 1,
         {3, 2, 8}},
        {"operation 5, the separator alone", 5, 0, 2, 0, {3, 2, 8}, RTC_LIST_NONE, 0, {}, 0, 1, {3, 2, 4}},
        {"the language's defaults replace codes 1 and 3", 4, 0, 1, 0, {1, 3, 8}, RTC_LIST_NONE, 0, {}, 0, 1,
         {def_clock, def_order, 0}},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh(true, true, c.stored);
        Start(RtcDelegStart{c.op, 0, 0, c.order, c.separator, 0, c.confirm});
        if (c.list != RTC_LIST_NONE) {
            ASSERT_TRUE(ListShown());
            const OptListDelegStart* l = g_deleg->list_record;
            const bool order = c.list == RTC_LIST_ORDER;
            EXPECT_EQ(l->title, TEXT_ID(order ? 2011 : 2017));
            EXPECT_EQ(l->items[0], TEXT_ID(order ? 1584 : 1632));
            EXPECT_EQ(l->items[1], TEXT_ID(order ? 1613 : 1633));
            EXPECT_EQ(l->items[2], TEXT_ID(order ? 1659 : 1631));
            EXPECT_EQ(l->count, 3);
            EXPECT_EQ(l->selected, c.preselected);
            for (std::uint16_t k : c.keys) Key(k);
        }
        if (c.note) {
            ASSERT_TRUE(NoteShown(1));
            EXPECT_EQ(Notes()[0].text, c.note);
            EXPECT_FALSE(Notes()[0].graphic);
            EndNote(true);
        }
        ASSERT_TRUE(Ended());
        EXPECT_EQ(SeenEvents(), kReportAndEnd);
        EXPECT_EQ(g_seen[0].result.status, c.status);
        // These operations read the clock once as well, and there is no second read after the
        // write, not even when the list is backed out.
        EXPECT_EQ(g_reads.size(), 1u);
        EXPECT_EQ(Setting(), Bytes(c.written, c.written + 3));
        if (c.status == 1) {
            EXPECT_EQ(g_seen[0].result.date_order, c.written[1]);
            EXPECT_EQ(g_seen[0].result.date_separator, c.written[2]);
        }
        if (!c.note) EXPECT_TRUE(Notes().empty());
        NoneLeft();
    }
}

// ---- Any other operation: the next timer tick finishes with 3 ----

void OtherOperation() {
    for (std::uint32_t op : {0u, 6u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(op);
        Fresh();
        InUi([op] {
            g_deleg = static_cast<rtc_delegApplication*>(rtc_delegApplication_create(0, Caller()));
            RtcDelegStart s{op, 0, 0, 0, 0, 0, 0};
            ooc_send1(g_deleg, RTC_DELEGATE_START, ooc_ptr(&s));
            EXPECT_EQ(g_deleg->g.state, RTC_WAIT_IMMEDIATE);
            EXPECT_EQ(g_deleg->timer_state, RTC_WAIT_IMMEDIATE);
            EXPECT_NE(g_deleg->g.timer_purpose, 0);
            // The timer fired from here: stopped, then its expiry.
            CM_Timer_Stop(static_cast<std::uint16_t>(g_deleg->g.timer));
            EXPECT_TRUE(g_seen.empty());
            ooc_send(g_deleg, CM_TIMER_EXPIRY, g_deleg->g.timer, 1, 0);
        });
        ASSERT_TRUE(Ended());
        EXPECT_EQ(SeenEvents(), kReportAndEnd);
        EXPECT_EQ(g_seen[0].result.status, 3u);
        EXPECT_TRUE(g_reads.empty());
        NoneLeft();
    }
}

// A date and time reply without its status sub-block is not parsed: status
// 3 at once; one whose clock is not set is parsed with nothing valid.
void UnreadableReplies() {
    struct Case {
        const char* name;
        Bytes reply;
        // In this table 0 and 2 are marks for the check below, not results: 2 means the date alone
        // is valid, 0 that nothing is, and both expect the time editor. 1 and 3 are statuses the
        // delegate reports.
        std::uint32_t status;
    };
    // The replies vary one thing at a time: the reply's status, the count, a length of 40 with two
    // bytes left, the order of the sub-blocks, then values out of range. In the last row 0x08,
    // 0x36 is 2102, refused like hour 24, so neither part counts.
    const Case cases[] = {
        {"no status sub-block", {0, 0x0B, 1, 1, 1, 12, 1, 3, 0x07, 0xD4, 6, 7, 8, 15, 30, 0}, 3},
        {"status 0", {0, 0x0B, 0, 2, 1, 12, 1, 3, 0x07, 0xD4, 6, 7, 8, 15, 30, 0, 4, 4, 1, 0}, 3},
        {"the count says more than there is", {0, 0x0B, 1, 5, 1, 12, 1, 3, 0x07, 0xD4, 6, 7, 8, 15, 30, 0}, 3},
        {"a sub-block running past the end", {0, 0x0B, 1, 2, 1, 12, 1, 3, 0x07, 0xD4, 6, 7, 8, 15, 30, 0, 4, 40}, 3},
        {"both, in the other order", {0, 0x0B, 1, 2, 4, 4, 3, 0, 1, 12, 1, 3, 0x07, 0xD4, 6, 7, 8, 15, 30, 0}, 1},
        {"kind 3 with hour 24: the date alone counts, the time editor follows", {0, 0x0B, 1, 2, 1, 12, 1, 3, 0x07,
                                                                                  0xD4, 6, 7, 24, 15, 30, 0, 4, 4, 3,
                                                                                  0}, 2},
        {"hour 24 and 2102: nothing valid, the editors follow", {0, 0x0B, 1, 2, 1, 12, 1, 3, 0x08, 0x36, 6, 7, 24,
                                                                 15, 30, 0, 4, 4, 1, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        const Bytes reply = c.reply;
        InUi([reply] {
            g_deleg = static_cast<rtc_delegApplication*>(rtc_delegApplication_create(0, Caller()));
            // Straight into the wait for the reply, without asking the clock.
            g_deleg->g.state = RTC_WAIT_CURRENT;
            g_deleg->start = Op1(8);
            g_deleg->note = SM_AllocZeroed<RtcDelegNote>();
            g_deleg->result.status = RTC_STATUS_NOTHING;
            g_deleg->year = 0xFFFF;
            g_deleg->month = g_deleg->day = g_deleg->hour = g_deleg->minute = 0xFF;
            GenApp_Push(&g_deleg->g, 1);
            std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(reply.size()));
            std::memcpy(m, reply.data(), reply.size());
            ooc_send(g_deleg, CL_MESSAGE_IN, 0, ooc_ptr(m), kTimeResource << 8 | 0x0B);
        });
        if (c.status == 0 || c.status == 2) {
            ASSERT_TRUE(EditorShown(RTC_WAIT_TIME));
            // The validity is 2 when just the date was accepted and 6 when nothing was. A refused
            // year leaves 0xFFFF in place, and a refused hour drops the whole time: the editor
            // shows 09:00, not the reply's minute 15.
            EXPECT_EQ(g_deleg->validity, c.status == 0 ? 6 : 2);
            EXPECT_EQ(g_deleg->year, c.status == 0 ? 0xFFFF : 2004);
            EXPECT_EQ(Line(), u"09:00");
            InUi([] { ooc_send0(g_deleg, RTC_DELEGATE_CANCEL); });
            ASSERT_TRUE(Ended());
            NoneLeft();
            continue;
        }
        ASSERT_TRUE(Ended());
        EXPECT_EQ(SeenEvents(), kReportAndEnd);
        EXPECT_EQ(g_seen[0].result.status, c.status);
        NoneLeft();
    }
}

// Without a time server the read fails at once: status 3, nothing shown.
void NoTimeServer() {
    Fresh();
    // Comes after Fresh and stays in force for both halves of the scenario. The year 0xFFFF in the
    // first result shows that no reply was read.
    InUi([] { CM_ComMgr_Unregister(&g_time_server); });
    Start(Op1(8));
    ASSERT_TRUE(Ended());
    EXPECT_EQ(SeenEvents(), kReportAndEnd);
    EXPECT_EQ(g_seen[0].result.status, 3u);
    EXPECT_EQ(g_seen[0].result.year, 0xFFFF);
    EXPECT_TRUE(Notes().empty());
    NoneLeft();
    // The clock format: the setting request cannot go, nothing written.
    Fresh();
    Start(RtcDelegStart{RTC_OP_CLOCK_FORMAT, 0, 2, 0, 0, 0, 0});
    ASSERT_TRUE(Ended());
    EXPECT_EQ(g_seen[0].result.status, 3u);
    EXPECT_EQ(Setting(), (Bytes{2, 0, 0}));
    NoneLeft();
}

// The scripted clock and the calendar server (on the permanent memory of a
// fresh test folder, its own date reads answered by the calendar tests'
// fake time server) live in the UI task; the calendar's date format comes
// from the clock settings each case writes: day-month-year with '.' unless
// a case says otherwise.
void RunPhone(void (*scenario)()) {
    // The static pointer can be used in the lambda below without a capture. It is assigned on a
    // line of its own because a static is initialised once: with the value in the initialiser, a
    // second test would run the first one's scenario again.
    static void (*g_scenario)() = nullptr;
    g_scenario = scenario;
    PhoneExtras extras;
    extras.routes = {{kCalendarObject, ui_scenario::kUi}, {kTimeObject, ui_scenario::kUi},
                     {kCalendarTimeObject, ui_scenario::kUi}};
    // The folder has to be new before pmm_init runs in before_groups, so that the calendar server
    // starts on empty permanent memory and not on what an earlier test left there.
    pmm_test_folder_anew();
    extras.before_groups = [] { pmm_init(); };
    UsePhoneExtras(extras);
    dialog_test::Run([] {
        ASSERT_TRUE(pmm_started());
        InUi([] {
            standin_server_create(&g_time_server, kTimeObject, kTimeResource, TimeHandle);
            CM_ComMgr_SetReady(&g_time_server);
            ASSERT_NE(cldr_test::ServerStartOnFakeTime(kCalendarObject, kCalendarTimeObject), nullptr);
        });
        // A failed ASSERT inside InUi leaves just that lambda, so the failure is asked for here
        // before the scenario starts. The clean-up below runs either way, the calendar server
        // first since it works on the permanent memory that pmm_stop ends.
        if (!::testing::Test::HasFatalFailure()) g_scenario();
        InUi([] { cldr_test::ServerStop(); });
        pmm_stop();
    });
}

TEST(RtcDeleg, EntryKindsTable) { RunPhone(EntryKinds); }
TEST(RtcDeleg, BackInTheDateEditorReopensTheTimeEditorWithItsTime) { RunPhone(BackReopensTheTimeEditor); }
TEST(RtcDeleg, QueryConfirmationAndReadBackNotes) { RunPhone(NotesAndAnswers); }
TEST(RtcDeleg, CancelInEveryWait) { RunPhone(Cancel); }
TEST(RtcDeleg, ClockFormat) { RunPhone(ClockFormat); }
TEST(RtcDeleg, DateOrderAndSeparator) { RunPhone(DateFormat); }
TEST(RtcDeleg, OtherOperationsFinishAfterTheTimer) { RunPhone(OtherOperation); }
TEST(RtcDeleg, DateAndTimeReplies) { RunPhone(UnreadableReplies); }
TEST(RtcDeleg, WithoutATimeServer) { RunPhone(NoTimeServer); }

}  // namespace
}  // namespace rtc_deleg_test
