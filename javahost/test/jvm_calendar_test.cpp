// The organiser on the booted phone: one boot through the Java host in a
// Java VM of its own, the phone's keys pressed from the host
// (deviceSetKeyState), the display against golden pictures, the notes read
// back from the phone's own calendar server (resource 0x13) by a test
// client on the UI task.
//
// The steps run in order, each from where the one before left the phone:
//   - the clock held (kavo_rtc_hold), the date set to 2003-05-17 10:00 and
//     the 24-hour clock through the time server (0x01, 0x1D); the main menu's Organiser, its calendar
//     item showing the day "17";
//   - the calendar: May 2003 with today marked and week 20; right and down
//     move the cursor;
//   - select on the 20th, an empty day: its note list, select there: the
//     note editor for a new note (mode 3); a meeting "Dentist" 09:30-10:00
//     with its alarm 15 minutes before typed through the text and time
//     editors and saved; the server's read (0x7D) gives those fields back;
//   - the month with the 20th marked; the day's note list and the viewer;
//   - the note moved to the 21st and copied to the 22nd (the date typed in
//     the date editor), the copy repeated weekly, then deleted from the
//     viewer after the confirmation; the 22nd and the 29th unmarked;
//   - sending the note: as a calendar note by text message to
//     "+441234567890" typed in the query, by infrared, as plain text (the
//     text message editor with the note's text). The notes (0x20) are read
//     where they leave the UI task (transport 1 with the address block,
//     transport 0 without); the versit server answers (0x29, 0x2A): by
//     text message sent once the datagram went out, by infrared failed with
//     no device in reach (infrared then switched off again);
//   - the settings: auto-delete after a week, then Monday and Sunday as the
//     first day of the week, each chosen in its list and read back from the
//     server (0x85, 0x8D); the month's weekend columns move with them.
//
// The organiser's further steps (jvm_calendar_steps.h) follow: the clock,
// the to-do list, the calendar alarm, received calendar objects, the alarm
// clock and the network time. Later ones (stopwatch, timers) join this list
// and this boot.

#include <cstdlib>
#include <jni.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "cldr_launch.h"
#include "cldr_makenote.h"
#include "cldr_month.h"
#include "cldr_msg.h"
#include "cldr_notelist.h"
#include "cldr_sably.h"
#include "cldr_sably_internal.h"
#include "cldr_send.h"
#include "cldr_server_object.h"
#include "cldr_test_peers.h"
#include "cldr_viewnote.h"
#include "cm_commgr.h"
#include "edit_app.h"
#include "host_probe.h"
#include "im_editor_panel.h"
#include "kavo_rtc.h"
#include "im_modes.h"
#include "irctrlapp.h"
#include "irda_mm.h"
#include "jvm_calendar_client.h"
#include "jvm_calendar_steps.h"
#include "jvm_driver.h"
#include "jvm_notes.h"
#include "jvm_sms_support.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "multipart_panel.h"
#include "wgt_mulnum.h"
#include "ooc.h"
#include "opt_app.h"
#include "panel.h"
#include "panel_app.h"
#include "panel_server.h"
#include "query_deleg.h"
#include "sms_editor.h"
#include "text.h"
#include "ui_task_runner.h"
#include "SimDisplayPort.h"
#include "SimOS.h"
#include "SimTrace.h"
#include "zn.h"
#include "../../ujx_ui/ujx_ui_gsm/appls/zn_mctrl.h"
#include "srvvxx.h"
#include "vcs_cal_msg.h"
#include "wgt_editor.h"

namespace jvm_calendar_test {

namespace {

using namespace jvm_sms;
using namespace jvm_calendar;
namespace hp = host_probe;




// ---- The calendar server, read by the test client ----

std::string Told(const Note& n) {
    char b[200];
    std::snprintf(b, sizeof b,
                  "note %u status %d type %u \"%s\" %04u-%02u-%02u %02u:%02u to %04u-%02u-%02u %02u:%02u, alarm %d "
                  "min before, repeat %u",
                  n.id, n.status, n.type, Narrow(n.subject).c_str(), n.start_year, n.start_month, n.start_day,
                  n.start_hour, n.start_minute, n.end_year, n.end_month, n.end_day, n.end_hour, n.end_minute,
                  static_cast<int>(n.alarm_lead), n.repeat);
    return b;
}
// Every stored calendar note, read back.
std::vector<Note> AllNotes() {
    std::vector<Note> out;
    std::vector<std::uint32_t> ids;
    if (!NoteIds(&ids)) return out;
    for (std::uint32_t id : ids) {
        Note n;
        if (Read(id, &n) && n.status == CLDR_STATUS_DONE) out.push_back(n);
    }
    return out;
}
std::string Told(const std::vector<Note>& notes) {
    std::string s;
    for (const Note& n : notes) s += "  " + Told(n) + "\n";
    return s.empty() ? "  no notes\n" : s;
}

// A setting's reply byte (0x85 auto-delete days, 0x8D week start) at 2.
bool Setting(std::uint8_t ask, std::uint8_t answer, std::uint8_t* value, std::uint8_t* status) {
    Bytes reply;
    if (!Ask({0x33, ask}, answer, &reply) || reply.size() < 4) return false;
    *value = reply[2];
    *status = reply[3];
    return true;
}



// ---- The calendar's applications ----

struct Now {
    bool calendar = false;
    std::uint8_t state = 0, list_kind = 0;
    std::uint16_t note_text = 0;
    std::uint32_t note_id = 0;
    bool month_shown = false, list_shown = false, viewer_shown = false, options_shown = false;
    bool editor = false;
    std::uint16_t editor_state = 0;
    std::uint8_t editor_wait = 0;
    bool sender = false;
    std::uint8_t sender_state = 0;
    std::uint8_t month_cursor_day = 0;
    std::uint8_t launch_state = 0;
};

Now Calendar() {
    Now n;
    OnUi([&] {
        if (sably_cldr_launchApplication* l = cldr_launch_instance()) n.launch_state = l->state;
        cldr_sablyApplication* a = cldr_sably_current();
        if (!a) return;
        n.calendar = true;
        n.state = a->g.state;
        n.list_kind = a->list_kind;
        n.note_text = a->note_text;
        n.note_id = a->note_id;
        monthviewApplication* m = monthview_current();
        n.month_shown = a->g.state == CLDR_SABLY_ST_MONTH && m && m->state == MONTHVIEW_ST_SHOWN &&
                        m->panel_state == SM_PANEL_OPEN_REPLACEABLE && PanelUp(m);
        if (m) n.month_cursor_day = m->cursor.day;
        cldr_notelistApplication* l = notelist_current();
        n.list_shown = a->g.state == CLDR_SABLY_ST_LIST && l && l->state == NOTELIST_ST_SHOWN &&
                       l->panel_state == SM_PANEL_OPEN_REPLACEABLE && PanelUp(l);
        cldr_viewnoteApplication* v = cldr_viewnote_current();
        n.viewer_shown = a->g.state == CLDR_SABLY_ST_VIEW && v && v->wait == NOTE_VIEW_WAIT_SHOWING &&
                         v->panel_state == SM_PANEL_OPEN_REPLACEABLE && PanelUp(v);
        auto* o = static_cast<opt_delegApplication*>(a->options);
        n.options_shown = a->g.state == CLDR_SABLY_ST_OPT && o && o->frame.state == OPT_STATE_SHOWN;
        if (cldr_makenoteApplication* e = cldr_makenote_current()) {
            n.editor = true;
            n.editor_state = cldr_makenote_state(e);
            n.editor_wait = cldr_makenote_wait(e);
        }
        if (auto* s = static_cast<cldr_sendApplication*>(a->sender)) {
            n.sender = true;
            n.sender_state = s->g.state;
        }
    });
    return n;
}

std::string Told(const Now& n) {
    std::ostringstream s;
    s << "launcher state " << int(n.launch_state);
    if (!n.calendar) return s.str() + ", no calendar";
    s << ", calendar state " << int(n.state) << " list kind " << int(n.list_kind) << " note " << n.note_id
      << " last note text " << n.note_text << (n.month_shown ? ", month shown" : "")
      << (n.list_shown ? ", note list shown" : "") << (n.viewer_shown ? ", viewer shown" : "")
      << (n.options_shown ? ", options shown" : "");
    if (n.editor) s << ", editor state " << n.editor_state << " waits " << int(n.editor_wait);
    if (n.sender) s << ", sender state " << int(n.sender_state);
    return s.str();
}

bool Until(std::ostringstream& problems, const char* what, const std::function<bool(const Now&)>& done) {
    if (WaitFor([&] { return done(Calendar()); })) return true;
    problems << what << " (" << Told(Calendar()) << ")\n";
    return false;
}

bool MonthShown(std::ostringstream& problems, const char* what) {
    return Until(problems, what, [](const Now& n) { return n.month_shown; });
}
bool ListShown(std::ostringstream& problems, const char* what) {
    return Until(problems, what, [](const Now& n) { return n.list_shown; });
}
bool ViewerShown(std::ostringstream& problems, const char* what) {
    return Until(problems, what, [](const Now& n) { return n.viewer_shown; });
}
bool OptionsShown(std::ostringstream& problems, std::uint8_t kind, const char* what) {
    return Until(problems, what, [kind](const Now& n) { return n.options_shown && n.list_kind == kind; });
}

// The options list dialog `list` (UI task: its getter) shown: its item
// with the text id `text` chosen by the down key and the left soft key.
bool Choose(std::ostringstream& problems, const std::function<void*()>& list, std::uint16_t text,
            std::uint16_t other = 0) {
    return ChooseOption(problems, list, text, other, [] { return Told(Calendar()); });
}

void* CalendarList() {
    cldr_sablyApplication* a = cldr_sably_current();
    return a ? a->options : nullptr;
}
void* EditorDialog() { return cldr_makenote_dialog(cldr_makenote_current()); }
void* SenderList() {
    cldr_sablyApplication* a = cldr_sably_current();
    auto* s = a ? static_cast<cldr_sendApplication*>(a->sender) : nullptr;
    return s ? s->opt_deleg : nullptr;
}

// The calendar's information note with `text` held, compared with
// `golden` (when given), and its time run out: the calendar goes on.
bool NoteRunsOut(std::ostringstream& problems, std::uint16_t text, const char* golden = nullptr) {
    const bool held = HoldNote([text] {
        cldr_sablyApplication* a = cldr_sably_current();
        return a && a->g.state == CLDR_SABLY_ST_NOTE && a->note_text == text;
    });
    if (!held) {
        problems << "no note " << text << " (" << Told(Calendar()) << ")\n";
        return false;
    }
    if (golden) Shows(problems, golden);
    if (!jvm_notes::RunOut(kWaitMs) ||
        !WaitFor([] { return Calendar().state != CLDR_SABLY_ST_NOTE; })) {
        problems << "note " << text << " did not end (" << Told(Calendar()) << ")\n";
        return false;
    }
    return true;
}

// ---- The editors ----

// The text editor dialog the note editor opened: its editor panel (UI task).
Panel* TextEditorPanel() {
    const auto* d = static_cast<const PanelApp*>(EditorDialog());
    if (!d || ooc_class_of(const_cast<PanelApp*>(d)) != &edit_delegApplication_Class || !d->handle) return nullptr;
    auto* dialog = static_cast<Panel*>(PanelServer_look_up(d->handle));
    void* child = dialog ? panel_child_by_id(dialog, 5) : nullptr;
    return child && panel_is_panel(child) ? static_cast<Panel*>(child) : nullptr;
}
void* TextModeChild(std::uint16_t id) {
    Panel* p = TextEditorPanel();
    auto* mode = p ? static_cast<Panel*>(panel_child_by_id(p, EDP_MODE_PANEL_ID)) : nullptr;
    return mode ? panel_child_by_id(mode, id) : nullptr;
}
std::u16string TextEditorText() {
    std::u16string s;
    OnUi([&] {
        Panel* p = TextEditorPanel();
        void* editor = p ? panel_child_by_id(p, EDP_EDITOR_ID) : nullptr;
        const auto* t = editor ? reinterpret_cast<const char16_t*>(ooc_send0(editor, VE_GET_TEXT)) : nullptr;
        if (t) s = t;
    });
    return s;
}

// The note editor waits for the dialog `wait` (its wait kinds: 1 a list, 6
// a date, 7 a time, 14 a number text, 15 a text) with the dialog's panel up.
constexpr std::uint8_t kWaitList = 1, kWaitDate = 6, kWaitTime = 7, kWaitNumber = 14, kWaitText = 15;
bool EditorWaits(std::ostringstream& problems, std::uint8_t wait, const char* what) {
    if (WaitFor([wait] {
            bool up = false;
            OnUi([&] {
                cldr_makenoteApplication* e = cldr_makenote_current();
                if (!e || cldr_makenote_wait(e) != wait) return;
                void* d = cldr_makenote_dialog(e);
                if (wait == kWaitList) {
                    auto* o = static_cast<opt_delegApplication*>(d);
                    up = o && o->frame.state == OPT_STATE_SHOWN;
                } else if (wait == kWaitText || wait == kWaitNumber) {
                    up = TextEditorPanel() != nullptr;
                } else {
                    up = PanelUp(d);
                }
            });
            return up;
        }))
        return true;
    problems << what << " (" << Told(Calendar()) << ")\n";
    return false;
}

// The left soft key on the editor's open list, and the next dialog (which
// may be a list again) up in its place.
bool ListTaken(std::ostringstream& problems, const char* what) {
    void* list = nullptr;
    OnUi([&] { list = EditorDialog(); });
    hp::Press(hp::kKeyLeftSoft);
    if (WaitFor([list] {
            bool next = false;
            OnUi([&] { next = EditorDialog() != list; });
            return next;
        }))
        return true;
    problems << what << " (" << Told(Calendar()) << ")\n";
    return false;
}

// The date or time editor's line as it shows now: its text and the digits
// typed into its current part (UI task reads).
struct LineNow {
    std::u16string text;
    int typed = -1;
    const void* part = nullptr;
    bool operator==(const LineNow&) const = default;
};
LineNow EditorLine() {
    LineNow n;
    OnUi([&] {
        const auto* d = static_cast<const PanelApp*>(EditorDialog());
        auto* panel = d && d->handle ? static_cast<Panel*>(PanelServer_look_up(d->handle)) : nullptr;
        auto* w = panel ? static_cast<MultiNumInputWidget*>(panel_child_by_id(panel, MP_CHILD_LINE)) : nullptr;
        if (!w || !w->display_text) return;
        n.text = w->display_text;
        n.typed = w->typed;
        n.part = w->current;
    });
    return n;
}

// The date or time editor's value typed digit by digit and accepted.
bool TypeAndAccept(std::ostringstream& problems, std::uint8_t wait, const char* digits, const char* golden,
                   const char* what) {
    if (!EditorWaits(problems, wait, what)) return false;
    // Each digit once the line took the one before.
    for (const char* d = digits; *d; ++d) {
        const LineNow before = EditorLine();
        hp::Press(hp::KeyDigit(*d - '0'));
        if (!WaitFor([&] { return !(EditorLine() == before); }))
            problems << what << ": the line did not take " << *d << " (\"" << Narrow(before.text) << "\")\n";
    }
    if (golden) Shows(problems, golden);
    void* dialog = nullptr;
    OnUi([&] { dialog = EditorDialog(); });
    hp::Press(hp::kKeyLeftSoft);
    // Taken: the editor waits for another dialog (a time may follow a time).
    if (!WaitFor([wait, dialog] {
            bool gone = false;
            OnUi([&] {
                cldr_makenoteApplication* e = cldr_makenote_current();
                gone = !e || cldr_makenote_wait(e) != wait || cldr_makenote_dialog(e) != dialog;
            });
            return gone;
        })) {
        problems << what << ": the editor did not take " << digits << " (" << Told(Calendar()) << ")\n";
        return false;
    }
    return true;
}

// ---- The steps ----

constexpr std::uint16_t kOrganiserEntry = 0x0899;

// The phone on the registered idle screen; the test client; the date and
// time and the 24-hour clock set through the time server before any menu
// opens.
void CheckStart(std::ostringstream& problems) {
    StartOnPhone(problems, "R740_CALENDAR_REGISTERED");
    if (!problems.str().empty() || !Client(problems)) return;
    // The clock stands still from here on: the steps set and step the
    // time they need, and no minute changes what a golden shows.
    kavo_rtc_hold(true);
    if (!PhoneDateTime(problems, 2003, 5, 17, 10, 0)) {
        problems << "the phone's date could not be set to 2003-05-17 10:00 (time server 0x01)\n";
        return;
    }
    // The 24-hour clock, so that the time editors take 09:30 as typed.
    ClockFormat24(problems);
}

// The main menu, its Organiser: the calendar item shows the day, "17".
void CheckMenuDay(std::ostringstream& problems) {
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return MenuRow() != 0; })) {
        problems << "the left soft key opened no main menu\n";
        return;
    }
    if (!MenuChoose(kOrganiserEntry) || !WaitFor([] { return MenuRow() == CLDR_LAUNCH_ITEM_CALENDAR; })) {
        problems << "the Organiser did not open on its calendar item (row " << MenuRow() << ")\n";
        return;
    }
    // The launcher's text for the item's day slot, which the menu asks for.
    auto day = [] {
        std::u16string d;
        OnUi([&] {
            if (const std::uint16_t* t = cldr_launch_day_text()) d = reinterpret_cast<const char16_t*>(t);
        });
        return d;
    };
    if (!WaitFor([&] { return day() == u"17"; }))
        problems << "the launcher's day text is \"" << Narrow(day()) << "\", not \"17\"\n";
    Shows(problems, "calendar_menu.png");
}

// Select on the calendar item: May 2003, today (the 17th) marked, week 20.
void CheckMonth(std::ostringstream& problems) {
    hp::Press(hp::kKeyLeftSoft);
    if (!MonthShown(problems, "the calendar item opened no month")) return;
    OnUi([&] {
        monthviewApplication* m = monthview_current();
        MonthPanelView v{};
        const void* panel = m && m->app.handle ? PanelServer_look_up(m->app.handle) : nullptr;
        if (!panel || !monthview_panel_view(panel, &v)) {
            problems << "the month panel tells nothing\n";
            return;
        }
        if (m->shown_month != 5 || m->shown_year != 2003 || m->cursor.day != 17)
            problems << "the month shows " << m->shown_year << "-" << int(m->shown_month) << " with the cursor on "
                     << int(m->cursor.day) << "\n";
        if (U(v.title) != u"May 2003" || U(v.week).find(u"20") == std::u16string::npos)
            problems << "the month's title is \"" << Narrow(U(v.title)) << "\", its week \"" << Narrow(U(v.week))
                     << "\"\n";
        const std::uint8_t attrs = m->cell_attrs ? m->cell_attrs[m->cursor_cell] : 0;
        if (!(attrs & MONTHVIEW_CELL_TODAY)) problems << "the 17th is not marked as today (0x" << std::hex
                                                       << int(attrs) << std::dec << ")\n";
    });
    Shows(problems, "calendar_month.png");
    hp::Press(hp::kKeyRight);
    hp::Press(hp::kKeyDown);
    if (!Until(problems, "right and down did not move the cursor to the 25th",
               [](const Now& n) { return n.month_shown && n.month_cursor_day == 25; }))
        return;
    Shows(problems, "calendar_month_moved.png");
}

std::uint32_t g_dentist = 0;

// The 20th selected (up a week, left five days: from the 25th), its empty
// note list, select: the editor for a new note; a meeting "Dentist" 09:30
// to 10:00 with the alarm 15 minutes before, typed by keys; saved and read
// back.
void CheckNewNote(std::ostringstream& problems) {
    std::vector<std::uint32_t> before;
    if (!NoteIds(&before)) {
        problems << "the calendar server did not list its notes (0x9E)\n";
        return;
    }
    hp::Press(hp::kKeyUp);
    hp::Press(hp::kKeyRight);
    hp::Press(hp::kKeyRight);
    if (!Until(problems, "the cursor did not reach the 20th",
               [](const Now& n) { return n.month_shown && n.month_cursor_day == 20; }))
        return;
    PressSelect();
    if (!ListShown(problems, "select on the 20th showed no note list")) return;
    Shows(problems, "calendar_day_empty.png");
    PressSelect();
    if (!Until(problems, "select on the empty day started no editor", [](const Now& n) { return n.editor; })) return;
    std::uint32_t mode = 0;
    OnUi([&] {
        if (cldr_sablyApplication* a = cldr_sably_current()) mode = a->editor_mode;
    });
    if (mode != CLDR_MAKENOTE_NEW) problems << "the editor runs in mode " << mode << ", not 3\n";
    // The type list: a meeting.
    if (!EditorWaits(problems, kWaitList, "no note type list")) return;
    Shows(problems, "calendar_type_list.png");
    if (!Choose(problems, EditorDialog, 1611, 1645)) return;
    // The subject: "D", the key time-out, "entist" (a new text starts in
    // sentence case).
    if (!EditorWaits(problems, kWaitText, "no subject editor")) return;
    Keys("3");
    if (!WaitFor([] { return TextEditorText() == u"D"; })) {
        problems << "3 wrote \"" << Narrow(TextEditorText()) << "\", not \"D\"\n";
        return;
    }
    if (!KeyTimeout(TextModeChild)) problems << "the key time-out did not run out\n";
    Keys("3366844477778");
    if (!WaitFor([] { return TextEditorText() == u"Dentist"; })) {
        problems << "the keys wrote \"" << Narrow(TextEditorText()) << "\", not \"Dentist\"\n";
        return;
    }
    if (!KeyTimeout(TextModeChild)) problems << "the key time-out did not run out\n";
    Shows(problems, "calendar_subject.png");
    // The text editor's OK (the right soft key; the left one opens its
    // options).
    void* subject_editor = nullptr;
    OnUi([&] { subject_editor = EditorDialog(); });
    hp::Press(hp::kKeyRightSoft);
    // The number field (a text field of the meeting): left empty.
    if (!WaitFor([subject_editor] {
            bool next = false;
            OnUi([&] { next = EditorDialog() != subject_editor; });
            return next;
        }) ||
        !EditorWaits(problems, kWaitText, "no number editor after the subject"))
        return;
    if (!TextEditorText().empty()) problems << "the number starts as \"" << Narrow(TextEditorText()) << "\"\n";
    Shows(problems, "calendar_number.png");
    hp::Press(hp::kKeyRightSoft);
    // The start and end times.
    if (!TypeAndAccept(problems, kWaitTime, "0930", "calendar_start_time.png", "no start time editor")) return;
    if (!TypeAndAccept(problems, kWaitTime, "1000", nullptr, "no end time editor")) return;
    // The alarm on, 15 minutes before.
    if (!EditorWaits(problems, kWaitList, "no alarm list")) return;
    Shows(problems, "calendar_alarm_list.png");
    if (!ListTaken(problems, "the alarm list did not take its choice") ||
        !EditorWaits(problems, kWaitList, "no alarm lead list"))
        return;
    Shows(problems, "calendar_lead_list.png");
    if (!Choose(problems, EditorDialog, 0x618)) return;
    if (!NoteRunsOut(problems, 1624, "calendar_saved.png")) return;
    std::vector<std::uint32_t> after;
    NoteIds(&after);
    for (std::uint32_t id : after)
        if (std::find(before.begin(), before.end(), id) == before.end()) g_dentist = id;
    Note n;
    if (!g_dentist || !Read(g_dentist, &n)) {
        problems << "no new note in the calendar server:\n" << Told(AllNotes());
        return;
    }
    if (n.type != 1 || n.subject != u"Dentist" || n.start_year != 2003 || n.start_month != 5 || n.start_day != 20 ||
        n.start_hour != 9 || n.start_minute != 30 || n.end_hour != 10 || n.end_minute != 0 || n.alarm_lead != 15)
        problems << "the saved note: " << Told(n) << "\n";
}

// The 20th marked in the month; its note list and the viewer on the note.
void CheckNoteShown(std::ostringstream& problems) {
    if (!ListShown(problems, "no note list after the save")) return;
    Shows(problems, "calendar_day_list.png");
    hp::Press(hp::kKeyRightSoft);
    if (!MonthShown(problems, "back from the note list showed no month")) return;
    OnUi([&] {
        monthviewApplication* m = monthview_current();
        const std::uint8_t attrs = m && m->cell_attrs ? m->cell_attrs[m->cursor_cell] : 0;
        if (!(attrs & MONTHVIEW_CELL_NOTES))
            problems << "the 20th is not marked (0x" << std::hex << int(attrs) << std::dec << ")\n";
    });
    Shows(problems, "calendar_month_marked.png");
    PressSelect();
    if (!ListShown(problems, "select on the 20th showed no note list")) return;
    PressSelect();
    if (!ViewerShown(problems, "select on the note showed no viewer")) return;
    Shows(problems, "calendar_viewer.png");
}

// From the viewer: its options, `item` chosen.
bool ViewerOption(std::ostringstream& problems, std::uint16_t item) {
    if (!ViewerShown(problems, "no viewer for its options")) return false;
    hp::Press(hp::kKeyLeftSoft);
    if (!OptionsShown(problems, CLDR_SABLY_LIST_DAY, "the viewer's left soft key showed no options")) return false;
    return Choose(problems, CalendarList, item);
}

// The move and copy walk: the start date typed (in the phone's date order,
// month first), the start time, alarm and lead kept as they are.
bool DateWalk(std::ostringstream& problems, const char* date, const char* what) {
    if (!TypeAndAccept(problems, kWaitDate, date, nullptr, what)) return false;
    if (!TypeAndAccept(problems, kWaitTime, "", nullptr, "no start time editor in the walk")) return false;
    if (!EditorWaits(problems, kWaitList, "no alarm list in the walk") ||
        !ListTaken(problems, "the walk's alarm list did not take its choice") ||
        !EditorWaits(problems, kWaitList, "no alarm lead list in the walk"))
        return false;
    hp::Press(hp::kKeyLeftSoft);
    return true;
}

std::uint32_t g_copy = 0;

// Moved to the 21st, copied to the 22nd, the copy repeated weekly, then
// deleted from the viewer after the confirmation.
void CheckOperations(std::ostringstream& problems) {
    if (!ViewerOption(problems, 1614) || !DateWalk(problems, "05212003", "no date editor for the move")) return;
    if (!NoteRunsOut(problems, 1623)) return;
    Note n;
    if (!Read(g_dentist, &n) || n.status != CLDR_STATUS_DONE || n.start_day != 21 || n.start_hour != 9 ||
        n.start_minute != 30 || n.end_day != 21 || n.end_hour != 10 || n.alarm_lead != 15)
        problems << "after the move: " << Told(n) << "\n";
    std::vector<std::uint32_t> before;
    NoteIds(&before);
    if (!ViewerOption(problems, 1581) || !DateWalk(problems, "05222003", "no date editor for the copy")) return;
    if (!NoteRunsOut(problems, 1620)) return;
    std::vector<std::uint32_t> after;
    NoteIds(&after);
    for (std::uint32_t id : after)
        if (std::find(before.begin(), before.end(), id) == before.end()) g_copy = id;
    Note c;
    if (!g_copy || !Read(g_copy, &c) || c.start_day != 22 || c.subject != u"Dentist" || c.start_hour != 9) {
        problems << "no copy on the 22nd:\n" << Told(AllNotes());
        return;
    }
    if (!Read(g_dentist, &n) || n.start_day != 21) problems << "the copied note changed: " << Told(n) << "\n";
    // The viewer on the copy: repeated weekly.
    if (!ViewerShown(problems, "no viewer after the copy")) return;
    std::uint32_t shown = 0;
    OnUi([&] {
        if (cldr_sablyApplication* a = cldr_sably_current()) shown = a->note_id;
    });
    if (shown != g_copy) problems << "the viewer shows note " << shown << ", not the copy " << g_copy << "\n";
    if (!ViewerOption(problems, 1627)) return;
    if (!OptionsShown(problems, CLDR_SABLY_LIST_REPEAT, "no repeat list")) return;
    if (!Choose(problems, CalendarList, 1598) || !NoteRunsOut(problems, 1624)) return;
    if (!Read(shown, &c) || c.repeat != 168) problems << "after the weekly repeat: " << Told(c) << "\n";
    // Deleted from the viewer after the confirmation (the right soft key
    // answers delete).
    if (!ViewerOption(problems, 1587)) return;
    if (!Until(problems, "delete asked no confirmation", [](const Now& n) {
            return n.state == CLDR_SABLY_ST_QUERY;
        }))
        return;
    WaitFor([] {
        bool up = false;
        OnUi([&] {
            cldr_sablyApplication* a = cldr_sably_current();
            up = a && a->query && PanelUp(a->query);
        });
        return up;
    });
    Shows(problems, "calendar_delete_query.png");
    hp::Press(hp::kKeyRightSoft);
    if (!NoteRunsOut(problems, 1621)) return;
    if (Read(shown, &c) && c.status == CLDR_STATUS_DONE) problems << "the deleted note reads back: " << Told(c) << "\n";
    if (!Read(g_dentist, &n) || n.status != CLDR_STATUS_DONE) problems << "the moved note is gone as well\n";
    if (!ListShown(problems, "no note list after the delete")) return;
    hp::Press(hp::kKeyRightSoft);
    if (!MonthShown(problems, "back from the note list showed no month")) return;
    // On the 22nd: it and the 29th unmarked, the 21st (the moved note) marked.
    OnUi([&] {
        monthviewApplication* m = monthview_current();
        if (!m || !m->cell_attrs || m->cursor.day != 22 || m->cursor_cell < 1 || m->cursor_cell + 7 >= MONTHVIEW_CELLS) {
            problems << "the month is not on the 22nd after the delete\n";
            return;
        }
        const int at = m->cursor_cell;
        if (m->cell_attrs[at] & MONTHVIEW_CELL_NOTES) problems << "the 22nd is still marked\n";
        if (m->cell_attrs[at + 7] & MONTHVIEW_CELL_NOTES) problems << "the 29th is still marked\n";
        if (!(m->cell_attrs[at - 1] & MONTHVIEW_CELL_NOTES)) problems << "the 21st is not marked\n";
    });
    Shows(problems, "calendar_month_after_delete.png");
}

// The moved note's viewer from the month: the 21st selected, the note.
bool ToViewer(std::ostringstream& problems, std::uint8_t day) {
    if (!MonthShown(problems, "no month to go to the viewer from")) return false;
    for (int guard = 0; guard < 40; ++guard) {
        const Now n = Calendar();
        if (n.month_cursor_day == day) break;
        hp::Press(n.month_cursor_day < day ? hp::kKeyRight : hp::kKeyLeft);
        WaitFor([&] { return Calendar().month_cursor_day != n.month_cursor_day; });
    }
    PressSelect();
    if (!ListShown(problems, "no note list of the day")) return false;
    PressSelect();
    return ViewerShown(problems, "no viewer of the day's note");
}

// From the idle screen: the main menu, the Organiser, the calendar item:
// the month.
bool OpenCalendar(std::ostringstream& problems) {
    if (Calendar().calendar) {
        problems << "the calendar still runs (" << Told(Calendar()) << ")\n";
        return false;
    }
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return MenuRow() != 0; }) || !MenuChoose(kOrganiserEntry) ||
        !WaitFor([] { return MenuRow() == CLDR_LAUNCH_ITEM_CALENDAR; })) {
        problems << "the Organiser did not open (row " << MenuRow() << ")\n";
        return false;
    }
    hp::Press(hp::kKeyLeftSoft);
    return MonthShown(problems, "the calendar item opened no month");
}

// Back (the right soft key) out of the calendar's screens until it has
// ended, then the end key out of the menu to the idle screen.
bool LeaveToIdle(std::ostringstream& problems, const char* what) {
    for (int i = 0; i < 6 && Calendar().calendar; ++i) {
        const Now before = Calendar();
        hp::Press(hp::kKeyRightSoft);
        WaitFor([&] {
            const Now n = Calendar();
            return !n.calendar || (n.state != before.state && (n.month_shown || n.list_shown || n.viewer_shown));
        });
    }
    if (WaitFor([] { return !Calendar().calendar; })) {
        hp::Press(hp::kKeyEnd);
        if (WaitFor([] { return MenuRow() == 0; })) return true;
    }
    problems << what << ": back did not lead out to the idle screen (" << Told(Calendar()) << ", row "
             << MenuRow() << ")\n";
    return false;
}

// Sending the moved note: the sending application's list, `method`.
bool SendBy(std::ostringstream& problems, std::uint16_t method) {
    if (!ViewerOption(problems, 1628)) return false;
    if (!Until(problems, "send started no sending", [](const Now& n) { return n.sender; })) return false;
    return Choose(problems, SenderList, method);
}

// The calendar notes (0x20) the UI task sent to the versit server
// (resource 0x5D), unpacked as they went out of the UI task.
struct SentNote {
    std::uint8_t tid = 0;
    std::uint8_t transport = 0;  // 0 infrared, 1 text message
    std::uint8_t noteClass = 0;
    std::int32_t alarm = 0;
    std::uint16_t startYear = 0;
    std::uint8_t startMonth = 0, startDay = 0, startHour = 0, startMinute = 0;
    std::uint16_t endYear = 0;
    std::uint8_t endMonth = 0, endDay = 0, endHour = 0, endMinute = 0;
    std::uint16_t noteType = 0;
    std::u16string subject;
    bool sms = false;  // the short-message block: the centre and the recipient
    std::u16string centre, recipient;
};
std::mutex g_sent_lock;
std::vector<SentNote> g_sent;
std::u16string Units16(const ucs2_char* t) { return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u""; }
void SentToVersit(const std::uint8_t* h, const std::uint8_t* payload) {
    if (!h || !payload || payload[1] != SRVVCS_NOTE_SEND || zn_resource(h) != VERSIT_RESOURCE) return;
    SrvvcsNote* n = srvvcs_note_msg_new();
    if (!n) return;
    if (srvvcs_note_msg_unpack(payload, n)) {
        SentNote v;
        v.tid = payload[0];
        v.transport = n->kind;
        v.noteClass = n->todo;
        v.alarm = n->alarm;
        v.startYear = n->start_year, v.startMonth = n->start_month, v.startDay = n->start_day;
        v.startHour = n->start_hour, v.startMinute = n->start_minute;
        v.endYear = n->end_year, v.endMonth = n->end_month, v.endDay = n->end_day;
        v.endHour = n->end_hour, v.endMinute = n->end_minute;
        v.noteType = n->note_type;
        v.subject = Units16(n->text2);
        if (n->sms) {
            v.sms = true;
            std::size_t units = 0;
            while (units < SRVVCS_NUMBER_UNITS && n->sms->number[units]) ++units;
            v.centre.assign(reinterpret_cast<const char16_t*>(n->sms->number), units);
            v.recipient = Units16(n->sms->recipient);
        }
        std::lock_guard<std::mutex> hold(g_sent_lock);
        g_sent.push_back(v);
    }
    srvvcs_obj_msg_free(&n);
}
std::vector<SentNote> Sent() {
    std::lock_guard<std::mutex> hold(g_sent_lock);
    return g_sent;
}

std::string Told(const SentNote& s) {
    std::ostringstream o;
    o << "0x20 transport " << int(s.transport) << " class " << int(s.noteClass) << " type " << s.noteType << " \""
      << Narrow(s.subject) << "\" " << s.startYear << "-" << int(s.startMonth) << "-" << int(s.startDay) << " "
      << int(s.startHour) << ":" << int(s.startMinute) << " to " << int(s.endHour) << ":" << int(s.endMinute)
      << " alarm " << s.alarm << (s.sms ? " sms centre \"" + Narrow(s.centre) + "\" to \"" + Narrow(s.recipient) + "\"" : "");
    return o.str();
}

std::string NoteFieldProblems(const SentNote& s) {
    if (s.subject != u"Dentist" || s.startYear != 2003 || s.startMonth != 5 || s.startDay != 21 || s.startHour != 9 ||
        s.startMinute != 30 || s.endHour != 10 || s.endMinute != 0 || s.alarm != 15 || s.noteType != 1)
        return "the note went out as " + Told(s) + "\n";
    return "";
}

// The sending's 0x20 out of the UI task: the one sent since `before`.
bool NoteSent(std::ostringstream& problems, std::size_t before, SentNote* seen) {
    if (!WaitFor([before] { return Sent().size() > before; })) {
        problems << "no calendar note (0x20) went to the versit server (" << Told(Calendar()) << ")\n";
        return false;
    }
    *seen = Sent().back();
    if (Sent().size() != before + 1) problems << Sent().size() - before << " notes went out, not one\n";
    return true;
}

// The versit server's own answers to a note: accepted (0x29), then the
// transfer's result (0x2A with `status`); the sending shows its result's
// note and ends in the viewer.
void ServerAnswers(std::ostringstream& problems, const SentNote& s, std::uint8_t status) {
    // The result's note held while the result is read (it runs on the
    // phone's clock).
    SrvvcsStatus transfer{0xFF, 0xFF, 0xFF};
    if (!jvm_notes::Hold(60000, [&transfer] {
            cldr_sablyApplication* a = cldr_sably_current();
            auto* d = a ? static_cast<cldr_sendApplication*>(a->sender) : nullptr;
            if (!d || d->g.state != CLDR_SEND_S_RESULT_NOTE) return false;
            transfer = d->transfer;
            return true;
        })) {
        problems << "the versit server's result did not reach the sending (" << Told(Calendar()) << ")\n";
        return;
    }
    if (transfer.tid != s.tid || transfer.id != SRVVCS_NOTE_SEND_RESULT || transfer.status != status)
        problems << "the sending's result: transaction " << int{transfer.tid} << " (sent " << int{s.tid} << "), 0x"
                 << std::hex << int{transfer.id} << std::dec << " status " << int{transfer.status} << "\n";
    WaitFor([] {
        jvm_notes::RunOut(2000);
        const Now n = Calendar();
        return !n.sender && n.viewer_shown;
    });
    ViewerShown(problems, "the sending did not end in the viewer");
}

// As a calendar note by text message: the centre number fetched (typed
// when the phone's set has none), the recipient typed in the query; the
// 0x20 to the versit server with transport 1 and the address block.
void CheckSendSms(std::ostringstream& problems) {
    OnUi([] { SendTraceOn(SentToVersit); });
    const std::size_t before = Sent().size();
    if (!ToViewer(problems, 21) || !SendBy(problems, CLDR_SEND_TXT_SMS)) return;
    if (!Until(problems, "no recipient query", [](const Now& n) {
            return n.sender && (n.sender_state == CLDR_SEND_S_RECIPIENT || n.sender_state == CLDR_SEND_S_CENTRE);
        }))
        return;
    if (Calendar().sender_state == CLDR_SEND_S_CENTRE) {
        // The message centre number application asks: typed.
        WaitFor([] {
            bool up = false;
            OnUi([&] {
                cldr_sablyApplication* a = cldr_sably_current();
                auto* s = a ? static_cast<cldr_sendApplication*>(a->sender) : nullptr;
                auto* c = s ? static_cast<scnumApplication*>(s->centre_deleg) : nullptr;
                up = !s || s->g.state != CLDR_SEND_S_CENTRE || (c && c->state == SCNUM_QUERY);
            });
            return up;
        });
        if (Calendar().sender_state == CLDR_SEND_S_CENTRE) {
            Keys("447700900123");
            hp::Press(hp::kKeyLeftSoft);
        }
        if (!Until(problems, "no recipient query after the centre number", [](const Now& n) {
                return n.sender && n.sender_state == CLDR_SEND_S_RECIPIENT;
            }))
            return;
    }
    WaitFor([] {
        bool up = false;
        OnUi([&] {
            cldr_sablyApplication* a = cldr_sably_current();
            auto* s = a ? static_cast<cldr_sendApplication*>(a->sender) : nullptr;
            up = s && s->query_deleg && PanelUp(s->query_deleg);
        });
        return up;
    });
    // '+' by the star key pressed twice in the number mode.
    Keys("**441234567890");
    Shows(problems, "calendar_send_recipient.png");
    hp::Press(hp::kKeyLeftSoft);
    SentNote s;
    if (NoteSent(problems, before, &s)) {
        problems << NoteFieldProblems(s);
        if (s.transport != 1 || !s.sms || s.recipient != u"+441234567890" || s.centre.empty())
            problems << "by text message: " << Told(s) << "\n";
        // Sent once the WDP server has carried the datagram.
        ServerAnswers(problems, s, 0);
    }
    LeaveToIdle(problems, "after the text message");
}

// By infrared: 0x20 with transport 0 and no address block.
void CheckSendInfrared(std::ostringstream& problems) {
    const std::size_t before = Sent().size();
    if (!OpenCalendar(problems) || !ToViewer(problems, 21) || !SendBy(problems, CLDR_SEND_TXT_INFRARED)) return;
    SentNote s;
    if (NoteSent(problems, before, &s)) {
        problems << NoteFieldProblems(s);
        if (s.transport != 0 || s.sms) problems << "by infrared: " << Told(s) << "\n";
        // No device in reach: infrared comes on for the sending, finds
        // nobody to connect to, and the sending fails.
        ServerAnswers(problems, s, 1);
    }
    // Infrared switched off again (the media module's stop, as a link-layer
    // client asks it): its indicator leaves the screen.
    OnUi([] {
        if (zn_mctrl_deactivate(irctrlappApplication_get(), 0x52, IRDA_MM_MEDIA, ZN_DEV_OWN) != ZN_MCTRL_OK)
            SimTraceWrite("calendar test: the infrared stop request was not sent\n");
    });
    if (!WaitFor([] { return irda_mm.state == IRDA_MM_IDLE; }))
        problems << "infrared did not go off: media module state " << int{irda_mm.state} << "\n";
    LeaveToIdle(problems, "after the infrared");
    OnUi([] { SendTraceOff(); });
}

// As plain text: the text message editor with the note's text.
void CheckSendPlain(std::ostringstream& problems) {
    if (!OpenCalendar(problems) || !ToViewer(problems, 21) || !SendBy(problems, CLDR_SEND_TXT_PLAIN)) return;
    std::u16string plain;
    if (!WaitFor([&] {
            OnUi([&] {
                plain.clear();
                if (smsmo_wait() != SMSMO_WAIT_EDITING) return;
                const auto* d = static_cast<const PanelApp*>(smsmo_delegate(SMSMO_DELEG_EDITOR));
                auto* dialog = d && d->handle ? static_cast<Panel*>(PanelServer_look_up(d->handle)) : nullptr;
                void* child = dialog ? panel_child_by_id(dialog, 5) : nullptr;
                void* editor = child && panel_is_panel(child)
                                   ? panel_child_by_id(static_cast<Panel*>(child), EDP_EDITOR_ID)
                                   : nullptr;
                const auto* t = editor ? reinterpret_cast<const char16_t*>(ooc_send0(editor, VE_GET_TEXT)) : nullptr;
                if (t) plain = t;
            });
            return !plain.empty();
        })) {
        problems << "no text message editor with a text (" << Told(Calendar()) << ", editor waits "
                 << int(smsmo_wait()) << ")\n";
        return;
    }
    if (plain.find(u"Dentist") == std::u16string::npos || plain.find(u"05/21/2003") == std::u16string::npos ||
        plain.find(u"09:30") == std::u16string::npos)
        problems << "the editor's text: \"" << Narrow(plain) << "\"\n";
    Shows(problems, "calendar_send_plain.png");
    LeaveToIdle(problems, "after the plain text");
}

// The settings from the month's options: auto-delete after a week, then
// Sunday as the first day; both read back; the month with the weekend
// columns moved.
void CheckSettings(std::ostringstream& problems) {
    if (!OpenCalendar(problems)) return;
    auto settings = [&problems] {
        hp::Press(hp::kKeyLeftSoft);
        return OptionsShown(problems, CLDR_SABLY_LIST_MONTH, "no month options") &&
               Choose(problems, CalendarList, 1636) &&
               OptionsShown(problems, CLDR_SABLY_LIST_SETTINGS, "no settings list");
    };
    if (!settings()) return;
    if (!Choose(problems, CalendarList, 1589) ||
        !OptionsShown(problems, CLDR_SABLY_LIST_AUTO_DELETE, "no auto-delete list"))
        return;
    Shows(problems, "calendar_auto_delete.png");
    if (!Choose(problems, CalendarList, 239) || !NoteRunsOut(problems, 1538)) return;
    std::uint8_t value = 0, status = 0;
    if (!Setting(CLDR_AUTO_DELETE_GET_REQ, CLDR_AUTO_DELETE_GET_RESP, &value, &status) || value != 7 ||
        status != CLDR_STATUS_DONE)
        problems << "auto-delete reads back " << int(value) << " days (status " << int(status) << ")\n";
    if (!OptionsShown(problems, CLDR_SABLY_LIST_SETTINGS, "no settings list after auto-delete")) return;
    // The first day of the week: English "Sunday" at the start; Monday, then
    // Sunday again, each read back and shown in the month.
    struct Week {
        std::uint16_t item, note;
        std::uint8_t value, first_day;
        const char* golden;
    };
    const Week weeks[] = {{1647, 1541, 1, MONTHVIEW_MONDAY, "calendar_month_monday.png"},
                          {1649, 1543, 2, MONTHVIEW_SUNDAY, "calendar_month_sunday.png"}};
    for (const Week& w : weeks) {
        if (w.value == 2 && !settings()) return;
        if (!Choose(problems, CalendarList, 1650) ||
            !OptionsShown(problems, CLDR_SABLY_LIST_WEEK, "no week-start list"))
            return;
        if (w.value == 1) Shows(problems, "calendar_week_start.png");
        if (!Choose(problems, CalendarList, w.item) || !NoteRunsOut(problems, w.note)) return;
        if (!Setting(CLDR_WEEK_START_GET_REQ, CLDR_WEEK_START_GET_RESP, &value, &status) || value != w.value ||
            status != CLDR_STATUS_DONE)
            problems << "the week start reads back " << int(value) << " (status " << int(status) << "), not "
                     << int(w.value) << "\n";
        // Back to the month.
        if (!OptionsShown(problems, CLDR_SABLY_LIST_SETTINGS, "no settings list after the week start")) return;
        hp::Press(hp::kKeyRightSoft);
        if (!OptionsShown(problems, CLDR_SABLY_LIST_MONTH, "back from the settings showed no month options")) return;
        hp::Press(hp::kKeyRightSoft);
        if (!MonthShown(problems, "back from the month options showed no month")) return;
        OnUi([&] {
            monthviewApplication* m = monthview_current();
            if (!m || m->first_day != w.first_day)
                problems << "the month's first day is " << (m ? int(m->first_day) : -1) << ", not "
                         << int(w.first_day) << "\n";
        });
        Shows(problems, w.golden);
    }
    LeaveToIdle(problems, "after the settings");
}

const JvmNamedCheck kSteps[] = {
    {"menu day", CheckMenuDay},
    {"month", CheckMonth},
    {"new note", CheckNewNote},
    {"note shown", CheckNoteShown},
    {"note operations", CheckOperations},
    {"send by text message", CheckSendSms},
    {"send by infrared", CheckSendInfrared},
    {"send as plain text", CheckSendPlain},
    {"settings", CheckSettings},
    {"idle clock", CheckIdleClock},
    {"12-hour clock", CheckClockTwelveHour},
    {"to-do list", CheckTodoList},
    {"meeting alarm", CheckMeetingAlarm},
    {"calendar object received", CheckVcalendarReceived},
    {"calendar objects queued", CheckVcalendarQueue},
    {"alarm clock", CheckAlarmClock},
    {"network time", CheckNetworkTime},
    {"stopwatch", CheckStopwatch},
    {"countdown", CheckCountdown},
    {"interval set", CheckIntervalSet},
    {"idle digits", CheckIdleDigits},
};

void CheckAll(std::ostringstream& problems) {
    JvmTold<CheckStart>(problems);
    if (!problems.str().empty()) return;
    // Each step stands on the ones before it: the first that fails ends
    // the run.
    // R740_CALENDAR_ONLY (names joined by commas) runs only the steps named.
    const char* named = std::getenv("R740_CALENDAR_ONLY");
    const std::string only = "," + std::string(named ? named : "") + ",";
    for (const JvmNamedCheck& s : kSteps) {
        if (only != ",," && only.find(std::string(",") + s.name + ",") == std::string::npos) continue;
        JvmToldCheck(problems, s.check, s.name);
        if (!problems.str().empty()) break;
    }
}

}  // namespace

}  // namespace jvm_calendar_test

int main(int argc, char** argv) {
    jvm_ui_runner::Use("CalendarTestRunner", 0x1E78);
    JvmBootTestRun(argc, argv, "r740-calendartest", "", {jvm_calendar_test::CheckAll});
}
