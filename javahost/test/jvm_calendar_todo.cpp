// The to-do list and the calendar alarm on the booted phone.
//
//   - the to-do list from the Organiser menu, beside a to-do "Pay rent"
//     (low priority, due on the 19th) the test stored through the calendar
//     server: a new to-do "Buy milk" from the list's options, its text typed
//     by keys and saved from the text editor's options, its priority set to
//     high in the priority list; the list (golden); the server's note list
//     (0xA8) of class 1 counts both, "Buy milk" first by priority; the order
//     switched to the deadline (the list re-sorted: "Buy milk", due in 14
//     days, second, the highlight on the first); "Buy milk" marked done from
//     its options (its deadline the moment it was marked) and the order
//     switched back (done to-dos last); both deleted through the server;
//     Back out of the list and the end key to the idle screen;
//   - the calendar alarm of a daily meeting: the alarm screen, its ringing,
//     the stop, and the next day's alarm at the time server.
#include "jvm_calendar_steps.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cldr_alarm_app.h"
#include "cldr_launch.h"
#include "cldr_makenote.h"
#include "cldr_msg.h"
#include "cldr_notelist.h"
#include "cldr_test_peers.h"
#include "cldr_viewnote.h"
#include "edit_app.h"
#include "host_probe.h"
#include "im_editor_panel.h"
#include "jvm_calendar_client.h"
#include "jvm_notes.h"
#include "jvm_sms_support.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "multipart_panel.h"
#include "ooc.h"
#include "opt_app.h"
#include "panel.h"
#include "panel_app.h"
#include "panel_server.h"
#include "sably_calendar/todo/todo_sably.h"
#include "text.h"
#include "time_msg.h"
#include "wgt_editor.h"
#include "wgt_mulnum.h"

namespace jvm_calendar {

namespace {

using namespace jvm_sms;
namespace hp = host_probe;

constexpr std::uint16_t kOrganiserEntry = 0x0899;

// ---- The to-do list as it runs ----

struct TodoNow {
    bool running = false;
    std::uint8_t wait = 0, sort = 0, menu_state = 0;
    std::uint16_t note_text = 0;
    std::uint32_t selected = 0;
    bool list_shown = false, viewer_shown = false, text_shown = false, priority_shown = false;
    bool editor = false;
    std::uint8_t editor_wait = 0;
    std::uint8_t launch_state = 0;
};

TodoNow Todo() {
    TodoNow n;
    OnUi([&] {
        if (sably_cldr_launchApplication* l = cldr_launch_instance()) n.launch_state = l->state;
        todo_sablyApplication* t = todo_sably_current();
        if (!t) return;
        n.running = true;
        n.wait = t->g.state;
        n.sort = t->sort;
        n.menu_state = t->menu_state;
        n.note_text = t->note_text;
        n.selected = t->selected_id;
        cldr_notelistApplication* l = notelist_current();
        n.list_shown = t->g.state == TODO_W_LIST && l && l->state == NOTELIST_ST_SHOWN &&
                       l->panel_state == SM_PANEL_OPEN_REPLACEABLE && PanelUp(l);
        cldr_viewnoteApplication* v = cldr_viewnote_current();
        n.viewer_shown = t->g.state == TODO_W_VIEW && v && v->wait == NOTE_VIEW_WAIT_SHOWING &&
                         v->panel_state == SM_PANEL_OPEN_REPLACEABLE && PanelUp(v);
        auto* e = static_cast<edit_delegApplication*>(t->text_editor);
        n.text_shown = t->g.state == TODO_W_TEXT && e && e->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE;
        auto* o = static_cast<opt_delegApplication*>(t->options);
        n.priority_shown = t->g.state == TODO_W_OPT && o && o->frame.state == OPT_STATE_SHOWN;
        if (cldr_makenoteApplication* m = cldr_makenote_current()) {
            n.editor = true;
            n.editor_wait = cldr_makenote_wait(m);
        }
    });
    return n;
}

std::string Told(const TodoNow& n) {
    std::ostringstream s;
    s << "launcher state " << int(n.launch_state);
    if (!n.running) return s.str() + ", no to-do list";
    s << ", to-do list waits " << int(n.wait) << " sort " << int(n.sort) << " menu " << int(n.menu_state)
      << " selected " << n.selected << " last note " << n.note_text << (n.list_shown ? ", list shown" : "")
      << (n.viewer_shown ? ", viewer shown" : "") << (n.text_shown ? ", text editor shown" : "")
      << (n.priority_shown ? ", priority list shown" : "") << ", menu row " << MenuRow();
    if (n.editor) s << ", note editor waits " << int(n.editor_wait);
    return s.str();
}

bool Until(std::ostringstream& problems, const char* what, const std::function<bool(const TodoNow&)>& done) {
    if (WaitFor([&] { return done(Todo()); })) return true;
    problems << what << " (" << Told(Todo()) << ")\n";
    return false;
}
bool ListShown(std::ostringstream& problems, const char* what) {
    return Until(problems, what, [](const TodoNow& n) { return n.list_shown; });
}
bool ViewerShown(std::ostringstream& problems, const char* what) {
    return Until(problems, what, [](const TodoNow& n) { return n.viewer_shown; });
}
// The to-do list's menu of `wait` (the list's or the to-do's options) up
// at the menu server.
bool MenuShown(std::ostringstream& problems, std::uint8_t wait, const char* what) {
    return Until(problems, what, [wait](const TodoNow& n) { return n.wait == wait && MenuRow() != 0; });
}

// The list's highlight moved down to its second to-do.
bool SecondFocused(std::ostringstream& problems) {
    auto selected = [] {
        std::uint32_t at = 0xFFFF;
        OnUi([&] {
            if (cldr_notelistApplication* l = notelist_current()) at = l->selected;
        });
        return at;
    };
    hp::Press(hp::kKeyDown);
    if (WaitFor([&] { return selected() == 1; })) return true;
    problems << "the down key moved the list's highlight to " << selected() << ", not 1\n";
    return false;
}

// A row of the to-do list's options menu taken: the highlight moved to it
// by the down key, the left soft key ("Select"); the menu server reports
// the row, the to-do list closes the menu and acts on the row.
bool Pick(std::ostringstream& problems, std::uint16_t row) {
    if (!MenuTo(row)) {
        problems << "no row " << row << " in the to-do list's options (row " << MenuRow() << ")\n";
        return false;
    }
    const std::uint8_t menu = Todo().wait;
    hp::Press(hp::kKeyLeftSoft);
    return Until(problems, "the to-do list did not act on the menu's row", [menu](const TodoNow& n) {
        return !n.running || (n.wait != menu && n.wait != TODO_W_MENU_CLOSING);
    });
}

// The to-do list's information note with `text` held, compared with
// `golden` (when given), and its time run out: the list goes on.
bool NoteRunsOut(std::ostringstream& problems, std::uint16_t text) {
    const bool held = HoldNote([text] {
        todo_sablyApplication* t = todo_sably_current();
        return t && t->g.state == TODO_W_NOTE && t->note_text == text;
    });
    if (!held) {
        problems << "no note " << text << " (" << Told(Todo()) << ")\n";
        return false;
    }
    if (!jvm_notes::RunOut(kWaitMs) || !WaitFor([] { return Todo().wait != TODO_W_NOTE; })) {
        problems << "note " << text << " did not end (" << Told(Todo()) << ")\n";
        return false;
    }
    return true;
}

// The options list dialog `list` (UI task: its getter) shown: its item
// with the text id `text` chosen by the arrow keys and the left soft key.
bool Choose(std::ostringstream& problems, const std::function<void*()>& list, std::uint16_t text) {
    return ChooseOption(problems, list, text, 0, [] { return Told(Todo()); });
}

// ---- The to-do's text editor ----

Panel* TextEditorPanel() {
    todo_sablyApplication* t = todo_sably_current();
    const auto* d = static_cast<const PanelApp*>(t ? t->text_editor : nullptr);
    if (!d || !d->handle) return nullptr;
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

// The keys of one letter group, then the key time-out when the next group
// is on the same key; the editor's text then reads `after`.
bool Typed(std::ostringstream& problems, const char* keys, const char16_t* after, bool timeout) {
    Keys(keys);
    if (!WaitFor([after] { return TextEditorText() == after; })) {
        problems << keys << " wrote \"" << Narrow(TextEditorText()) << "\", not \"" << Narrow(after) << "\"\n";
        return false;
    }
    if (timeout && !KeyTimeout(TextModeChild)) {
        problems << "the key time-out did not run out\n";
        return false;
    }
    return true;
}

// ---- The calendar server through the test client ----

Bytes Packed(std::uint8_t* m) {
    Bytes b;
    if (!m) return b;
    b.assign(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return b;
}
std::uint32_t Be32(const Bytes& b, std::size_t at) {
    return b.size() < at + 4 ? 0
                             : static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
                                   static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

struct Written {
    std::uint8_t category = 0;
    std::uint16_t type = 1;
    std::u16string subject;
    std::uint16_t year = 2003;
    std::uint8_t month = 5, day = 17, hour = 9, minute = 0, end_hour = 9, end_minute = 0;
    std::uint32_t alarm_lead = 0xFFFFFFFFu, alarm_option = 0, icon = 0;
    std::uint16_t repeat = 0;
    std::uint8_t priority = 0x20, todo_state = 0;
};

// A note written through the server as an application writes one: a new
// id (0x95), then the note (0x65); its id, 0 when refused.
std::uint32_t WriteNote(std::ostringstream& problems, const Written& w) {
    Bytes reply;
    if (!Ask({0x34, CLDR_NOTE_ID_REQ, w.category, 0}, CLDR_NOTE_ID_RESP, &reply) || reply.size() < 8 ||
        reply[2] != CLDR_STATUS_DONE) {
        problems << "the calendar server gave no new note id (0x95): " << Hex(reply) << "\n";
        return 0;
    }
    const std::uint32_t id = Be32(reply, 4);
    std::u16string subject = w.subject;
    CldrNote n{};
    n.transaction = 0x35;
    n.message = CLDR_NOTE_WRITE_REQ;
    n.category = w.category;
    n.note_id = id;
    n.type = w.type;
    n.icon = w.icon;
    n.alarm_lead = w.alarm_lead;
    n.alarm_option = w.alarm_option;
    n.start_year = n.end_year = w.year;
    n.start_month = n.end_month = w.month;
    n.start_day = n.end_day = w.day;
    n.start_hour = w.hour, n.start_minute = w.minute;
    n.end_hour = w.end_hour, n.end_minute = w.end_minute;
    n.repeat = w.repeat;
    n.birth_year = 0xFFFF;
    n.priority = w.priority;
    n.todo_state = w.todo_state;
    n.subject = reinterpret_cast<ucs2_char*>(subject.data());
    n.subject_length = static_cast<std::uint16_t>(subject.size());
    Bytes request;
    OnUi([&] { request = Packed(cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, &n)); });
    if (request.empty() || !Ask(request, CLDR_NOTE_WRITE_RESP, &reply) || reply.size() < 3 ||
        reply[2] != CLDR_STATUS_DONE) {
        problems << "the calendar server did not write \"" << Narrow(w.subject) << "\" (0x65): " << Hex(reply)
                 << "\n";
        return 0;
    }
    return id;
}

// The note deleted through the server (0x6F); its status, 0xFF without a
// reply.
std::uint8_t DeleteNote(std::uint32_t id) {
    cldr_note_delete_req q{};
    q.transaction = 0x36;
    q.note_id = id;
    Bytes reply;
    if (!AskPacked(cldr_kmf_note_delete_req_pack, CLDR_NOTE_DELETE_REQ, q, CLDR_NOTE_DELETE_RESP, &reply) ||
        reply.size() < 3)
        return 0xFF;
    return reply[2];
}

// The server's note list of class 1 (0xA8) in `order`: how many it lists
// and the position of `id` in it.
struct TodoList {
    bool read = false;
    std::uint8_t status = 0xFF;
    std::uint16_t listed = 0, count = 0, position = 0xFFFF;
};
TodoList ListOfTodos(std::uint8_t order, std::uint32_t id) {
    TodoList out;
    cldr_note_list_req q{};
    q.transaction = 0x37;
    q.first_year = q.last_year = 0xFFFF;
    q.first_month = q.last_month = q.first_day = q.last_day = 0xFF;
    q.type_mask = 0xFFFF;
    q.note_id = id;
    q.category = TODO_CLASS;
    q.order = order;
    Bytes reply;
    if (!AskPacked(cldr_kmf_note_list_req_pack, CLDR_NOTE_LIST_REQ, q, CLDR_NOTE_LIST_RESP, &reply)) return out;
    OnUi([&] {
        cldr_note_list_resp a{};
        if (!Unpack(reply, cldr_kmf_note_list_resp_unpack, &a)) return;
        out.read = true;
        out.status = a.status;
        out.listed = a.listed;
        out.count = a.items && a.count ? a.items[0] : 0;
        out.position = a.position;
        cldr_note_list_resp_clean(&a);
    });
    return out;
}

}  // namespace

// ---- The to-do list ----

void CheckTodoList(std::ostringstream& problems) {
    if (!PhoneDateTime(problems, 2003, 5, 17, 10, 0) || !ClockFormat24(problems)) return;
    // A to-do of the user's already there: low priority, due on the 19th.
    Written rent;
    rent.category = TODO_CLASS;
    rent.subject = u"Pay rent";
    rent.day = 19;
    rent.icon = TODO_ICON;
    rent.priority = TODO_PRIORITY_LOW;
    const std::uint32_t rent_id = WriteNote(problems, rent);
    if (!rent_id) return;
    // Organiser → To-do: the list by priority.
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return MenuRow() != 0; }) || !MenuChoose(kOrganiserEntry) ||
        !WaitFor([] { return MenuRow() == CLDR_LAUNCH_ITEM_CALENDAR; }) || !MenuChoose(CLDR_LAUNCH_ITEM_TODO)) {
        problems << "the Organiser's to-do item could not be chosen (row " << MenuRow() << ")\n";
        return;
    }
    if (!ListShown(problems, "the to-do item showed no to-do list")) return;
    // The list's options: a new to-do.
    hp::Press(hp::kKeyLeftSoft);
    if (!MenuShown(problems, TODO_W_LIST_MENU, "the list's left soft key showed no options")) return;
    Shows(problems, "todo_options.png");
    if (!Pick(problems, TODO_ITEM_NEW)) return;
    if (!Until(problems, "new to-do showed no text editor", [](const TodoNow& n) { return n.text_shown; })) return;
    // "Buy milk": B, u, y, a space, m, i, l, the key time-out, k.
    if (!Typed(problems, "22", u"B", false) || !Typed(problems, "88", u"Bu", false) ||
        !Typed(problems, "999", u"Buy", false) || !Typed(problems, "0", u"Buy ", false) ||
        !Typed(problems, "6", u"Buy m", false) || !Typed(problems, "444", u"Buy mi", false) ||
        !Typed(problems, "555", u"Buy mil", true) || !Typed(problems, "55", u"Buy milk", true))
        return;
    // Saved from the editor's options; the priority list: high.
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] {
            bool up = false;
            OnUi([&] {
                todo_sablyApplication* t = todo_sably_current();
                auto* e = t ? static_cast<edit_delegApplication*>(t->text_editor) : nullptr;
                auto* o = e ? static_cast<opt_delegApplication*>(e->options) : nullptr;
                up = o && o->frame.state == OPT_STATE_SHOWN;
            });
            return up;
        })) {
        problems << "the text editor's left soft key showed no options (" << Told(Todo()) << ")\n";
        return;
    }
    hp::Press(hp::kKeyLeftSoft);
    if (!Until(problems, "save showed no priority list", [](const TodoNow& n) { return n.priority_shown; })) return;
    if (!Choose(problems, [] {
            todo_sablyApplication* t = todo_sably_current();
            return t ? t->options : nullptr;
        }, TODO_T_HIGH))
        return;
    if (!NoteRunsOut(problems, TODO_T_SAVED)) return;
    if (!ListShown(problems, "no list after the save")) return;
    const std::uint32_t milk = Todo().selected;
    Note n;
    if (!milk || !Read(milk, &n) || n.subject != u"Buy milk") {
        problems << "the new to-do " << milk << " reads back \"" << Narrow(n.subject) << "\"\n";
        return;
    }
    Shows(problems, "todo_list.png");
    // By priority the high one first; the server counts both.
    TodoList l = ListOfTodos(TODO_SORT_PRIORITY, milk);
    if (!l.read || l.status != CLDR_STATUS_DONE || l.listed != 2 || l.count != 2 || l.position != 0)
        problems << "by priority the server lists " << l.listed << " (count " << l.count << ", status "
                 << int(l.status) << ") with \"Buy milk\" at " << l.position << "\n";
    // The order switched: the list's options offer the deadline only.
    auto order = [&](std::uint16_t offered, std::uint16_t other, std::uint8_t sort, std::uint16_t at) {
        hp::Press(hp::kKeyLeftSoft);
        if (!MenuShown(problems, TODO_W_LIST_MENU, "the list's left soft key showed no options")) return false;
        (void)other;
        if (!Pick(problems, offered)) return false;
        if (!ListShown(problems, "the order's item showed no list")) return false;
        if (Todo().sort != sort) problems << "the list's order is " << int(Todo().sort) << ", not " << int(sort) << "\n";
        const TodoList r = ListOfTodos(sort, milk);
        if (!r.read || r.listed != 2 || r.position != at)
            problems << "in order " << int(sort) << " \"Buy milk\" is at " << r.position << " of " << r.listed << "\n";
        std::uint16_t focus = 0xFFFF;
        OnUi([&] {
            if (cldr_notelistApplication* nl = notelist_current()) focus = nl->start.position;
        });
        if (focus != 0) problems << "the re-sorted list starts at position " << focus << ", not 0\n";
        return true;
    };
    if (!order(TODO_ITEM_SORT_DEADLINE, TODO_ITEM_SORT_PRIORITY, TODO_SORT_DEADLINE, 1)) return;
    // Marked done, from the second to-do's options (by deadline: "Pay rent"
    // on the 19th first, "Buy milk" due in 14 days second).
    if (!SecondFocused(problems)) return;
    PressSelect();
    if (!ViewerShown(problems, "select on the second to-do showed no viewer")) return;
    if (Todo().selected != milk) problems << "the viewer shows " << Todo().selected << ", not \"Buy milk\"\n";
    hp::Press(hp::kKeyLeftSoft);
    if (!MenuShown(problems, TODO_W_TODO_MENU, "no to-do options for the done mark") ||
        !Pick(problems, TODO_ITEM_MARK_DONE) || !NoteRunsOut(problems, TODO_T_MARKED_DONE))
        return;
    if (!ViewerShown(problems, "no viewer after the done mark")) return;
    hp::Press(hp::kKeyRightSoft);
    if (!ListShown(problems, "back from the viewer showed no list after the done mark")) return;
    if (!Read(milk, &n) || n.start_day != 17 || n.start_hour != 10 || n.start_minute != 0)
        problems << "the done to-do's deadline reads back " << int(n.start_day) << " " << int(n.start_hour) << ":"
                 << int(n.start_minute) << ", not the moment it was marked\n";
    // Back to the priority order.
    if (!order(TODO_ITEM_SORT_PRIORITY, TODO_ITEM_SORT_DEADLINE, TODO_SORT_PRIORITY, 1)) return;
    Shows(problems, "todo_done.png");
    // Both deleted through the server; the list shown again without them.
    if (DeleteNote(milk) != CLDR_STATUS_DONE || DeleteNote(rent_id) != CLDR_STATUS_DONE)
        problems << "the to-dos could not be deleted through the server\n";
    // Back out of the list, the end key out of the menu.
    hp::Press(hp::kKeyRightSoft);
    if (!WaitFor([] { return !Todo().running; })) {
        problems << "back did not end the to-do list (" << Told(Todo()) << ")\n";
        return;
    }
    hp::Press(hp::kKeyEnd);
    if (!WaitFor([] { return MenuRow() == 0; })) problems << "the end key did not lead to the idle screen\n";
}

// ---- The calendar alarm ----

namespace {

struct AlarmNow {
    bool running = false;
    std::uint8_t state = 0, panel_state = 0, screen_requested = 0, timer_state = 0;
    std::u16string text, time_text;
};

AlarmNow Alarm() {
    AlarmNow n;
    OnUi([&] {
        const cldr_alarmApplication* a = cldr_alarm_current();
        if (!a) return;
        n.running = true;
        n.state = a->state;
        n.panel_state = a->panel_state;
        n.screen_requested = a->screen_requested;
        n.timer_state = a->timer_state;
        if (a->text) n.text = U(a->text);
        if (a->time_text) n.time_text = U(a->time_text);
    });
    return n;
}
std::string Told(const AlarmNow& n) {
    char b[120];
    std::snprintf(b, sizeof b, "alarm state %d, panel %d, screen requested %d, timer %d, \"", n.state, n.panel_state,
                  n.screen_requested, n.timer_state);
    return b + Narrow(n.text) + "\" at \"" + Narrow(n.time_text) + "\"";
}
bool AlarmUntil(std::ostringstream& problems, const char* what, const std::function<bool(const AlarmNow&)>& done) {
    AlarmNow n;
    if (WaitFor([&] { return done(n = Alarm()); })) return true;
    problems << what << " (" << Told(n) << ")\n";
    return false;
}

constexpr std::int32_t kFivePastTen = 10 * 3600 + 5 * 60;

}  // namespace

// A daily meeting "Team meeting" at 10:05 with its alarm at the start,
// written through the calendar server at 10:00; the clock stepped onto
// 10:05: the alarm screen with the subject and the time; the ringing panel
// after the screen's 180 ticks; the right soft key stops it: the server's
// answer brings the alarm back to its wait, and the time server holds the
// next day's 10:05 for the note. The note is deleted at the end.
void CheckMeetingAlarm(std::ostringstream& problems) {
    if (!PhoneDateTime(problems, 2003, 5, 17, 10, 0) || !ClockFormat24(problems)) return;
    SettingsClock24(problems);
    if (!AlarmUntil(problems, "the calendar alarm is not waiting", [](const AlarmNow& n) {
            return n.running && n.state == CLDR_ALARM_S_IDLE;
        }))
        return;
    Written meeting;
    meeting.type = 1;
    meeting.subject = u"Team meeting";
    meeting.hour = 10, meeting.minute = 5, meeting.end_hour = 11, meeting.end_minute = 0;
    meeting.alarm_lead = 0;
    meeting.repeat = 24;
    const std::uint32_t id = WriteNote(problems, meeting);
    if (!id) return;
    // The server sets the note's alarm at the time server as a reminder,
    // which the time server gives when its minute comes.
    const auto reminder_at = [](std::uint8_t day) {
        return [day](const std::vector<Listed>& list) {
            return std::any_of(list.begin(), list.end(), [day](const Listed& l) {
                return l.clock_byte == TIME_KIND_REMINDER && l.year == 2003 && l.month == 5 && l.day == day &&
                       l.hour == 10 && l.minute == 5;
            });
        };
    };
    const auto listed = [](const std::function<bool(const std::vector<Listed>&)>& wanted, std::vector<Listed>* list) {
        return WaitFor([&] {
            std::ostringstream ignored;
            return AlarmList(ignored, list) && wanted(*list);
        });
    };
    std::vector<Listed> list;
    if (!listed(reminder_at(17), &list) || !StepClockOnto(kFivePastTen)) {
        problems << "the time server does not hold the meeting's alarm:" << Told(list) << "\n";
        DeleteNote(id);
        return;
    }
    // The idle screen does not take soft notifications yet: the alarm
    // screen is not on the display within its 180 ticks, and the ringing
    // panel rings; a key closes the panel and leaves the alarm screen
    // waiting for the choice. Once the idle screen takes notifications the
    // alarm screen shows.
    if (AlarmUntil(problems, "no ringing panel for the meeting",
                   [](const AlarmNow& n) { return n.state == CLDR_ALARM_S_RINGING; })) {
        Shows(problems, "cldr_alarm_ringing.png");
        hp::Press(hp::kKeyRightSoft);
        if (AlarmUntil(problems, "the key left no alarm screen",
                       [](const AlarmNow& n) { return n.state == CLDR_ALARM_S_SHOWN; }) &&
            IdleTakesNotifications(problems)) {
            const AlarmNow shown = Alarm();
            if (shown.text != u"Team meeting" || shown.time_text != u"10:05")
                problems << "the alarm screen tells " << Told(shown) << "\n";
            Shows(problems, "cldr_alarm_screen.png");
            // Stop (the right soft key): the acknowledgement 0x9A, and the
            // alarm waits again once the server answers.
            hp::Press(hp::kKeyRightSoft);
            AlarmUntil(problems, "the stop did not bring the alarm back to its wait",
                       [](const AlarmNow& n) { return n.state == CLDR_ALARM_S_IDLE; });
            // The daily note's next alarm, the next day's 10:05, at the time
            // server.
            if (!listed(reminder_at(18), &list))
                problems << "the time server does not hold the meeting's next alarm:" << Told(list) << "\n";
        }
    }
    IdleTakesNoNotifications();
    if (DeleteNote(id) != CLDR_STATUS_DONE) problems << "the meeting could not be deleted\n";
    if (!WaitFor([] { return MenuRow() == 0; })) problems << "not on the idle screen after the alarm\n";
}

}  // namespace jvm_calendar
