// Reading messages on the booted phone: one boot through the Java host in a
// Java VM of its own, the phone's keys pressed from the host
// (deviceSetKeyState), the display against golden pictures, the messages
// and pages from the network simulation's test files.
//
// The steps run in order, one list: the SMS-reading steps first, then the
// cell broadcast steps:
//   - "Anna" with her number written into the phone's contacts through
//     PB_WRITE_REQ;
//   - a class-1 DELIVER from her number from the network's short-message
//     port (kept in the phone memory, which the new-message notifier
//     counts): the message indicator and the soft notification "New
//     message" on the idle screen;
//   - select on the notification: the reader with "Anna" as its header and
//     the text, the message read in the store;
//   - back to the idle screen, the inbox from the messages menu: Anna's
//     line (her phonebook name) with the icon of a read message;
//   - a two-part message from her, part by part: the first part's
//     notification opens the reader on it, the second part brings the
//     reader's wait note, and once its time has run out (the timer's
//     expiry sent from here) the joined text;
//   - the reader's options, Copy to calendar: the date editor accepted, the
//     phone's calendar server (resource 0x13) asked for one note id (0x95)
//     and given the note (0x65), which a test client in the UI task reads
//     back from it (0x9E, 0x7D): its text the message's first 160
//     characters;
//   - topic 7 in the topic store; English chosen in the cell broadcast
//     languages by keys (the multiple-selection list, its confirmation);
//   - the service switched on by keys (Messages, Cell broadcast, Service,
//     Service on): the SMS server's routing table holds topic 7 with
//     English (language code 1) for the routing dialog, of type 0;
//   - a page of topic 7 from the network's cell broadcast port: the soft
//     notification "New cell broadcast message" on the idle screen;
//   - an immediate-display page of topic 7: its text on the idle screen;
//   - a class-0 page of topic 7 (coding 0x50): its note, then its soft
//     notification in place of the new-message one;
//   - "Read messages" by keys: the list of topics with stored pages, the
//     reader on topic 7's pages, back to the list and to the menu;
//   - the service switched off by keys: the routing without topics, the
//     routing dialog ended (0x6015 heard by the application).

#include <jni.h>

extern "C" {
#include <osmocom/gsm/protocol/gsm_04_11.h>
#include <osmocom/gsm/gsm_utils.h>
#include <osmocom/gsm/gsm0411_utils.h>
}

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "RipApp.h"
#include "cb_app.h"
#include "cb_app_internal.h"
#include "cb_mm.h"
#include "cldr_copyto.h"
#include "cldr_msg.h"
#include "cldr_server_object.h"
#include "cldr_test_peers.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "gpds_stub.h"
#include "host_probe.h"
#include "jvm_calendar_client.h"
#include "jvm_driver.h"
#include "jvm_phonebook.h"
#include "jvm_sms_support.h"
#include "menu_server.h"
#include "ooc.h"
#include "panel_app.h"
#include "sms_msg.h"
#include "sms_mt.h"
#include "sms_server.h"
#include "sms_srv_cb.h"
#include "sms_srv_internal.h"
#include "sms_store_records.h"
#include "smsread_app.h"
#include "smssn.h"
#include "srvms_msgmenu.h"
#include "ui_task_runner.h"

namespace jvm_sms_read_test {

namespace {

using namespace jvm_sms;
using namespace jvm_calendar;
namespace hp = host_probe;

bool Shows(std::ostringstream& problems, const char* name) {
    return jvm_sms::Shows(problems, "R740_SMS_READ_GOLDEN_DIR", name);
}

// The RipApp stand-in tells the idle screen's state only on the next
// screen change: set before the way back to the idle screen.
void IdleTakesNotifications(bool takes) {
    if (takes) rip_app_flags_set({19, 20, 24, 27});
    else rip_app_reset();
}

// ---- The menus ----

constexpr std::uint16_t kMessagesEntry = 0x0890;

bool Enter(std::ostringstream& problems, std::uint16_t row) {
    if (!MenuChoose(row) || !WaitFor([row] { return MenuRow() != row && MenuRow() != 0; })) {
        problems << "row " << row << " did not open (row " << MenuRow() << ")\n";
        return false;
    }
    return true;
}

// From the idle screen by keys: the main menu, Messages, Cell broadcast.
bool OpenCellBroadcast(std::ostringstream& problems) {
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return MenuRow() != 0; })) {
        problems << "the left soft key opened no main menu\n";
        return false;
    }
    return Enter(problems, kMessagesEntry) && Enter(problems, MSGMENU_CB);
}

// The end key back to the idle screen.
bool ToIdle(std::ostringstream& problems) {
    hp::Press(hp::kKeyEnd);
    if (WaitFor([] { return MenuRow() == 0; })) return true;
    problems << "the end key did not close the menu\n";
    return false;
}

bool NoteGone() {
    return WaitFor([] {
        bool gone = false;
        OnUi([&] { gone = NoteTimer() == nullptr; });
        return gone;
    });
}

// The note that follows held, compared with `golden` and let go.
bool NoteShows(std::ostringstream& problems, const char* what, const char* golden) {
    if (!HoldNote()) {
        problems << "no note after " << what << "\n";
        return false;
    }
    Shows(problems, golden);
    ReleaseNote();
    if (!NoteGone()) {
        problems << "the note after " << what << " did not end\n";
        return false;
    }
    return true;
}

// ---- Reading text messages ----

// Anna, as the phonebook knows her, and her number.
constexpr char kAnnaNumber[] = "+447700900321";
constexpr char16_t kAnnaNumber16[] = u"+447700900321";

// The first message, class 1 (which the SMS server keeps in the phone
// memory, the memory the new-message notifier counts).
constexpr char kHello[] = "Hello from Anna. See you at six?";
// The two-part message: 153 characters in the first part, the rest in the
// second; more than the calendar note's 160 characters.
const std::string kLongFirst =
    "Dear friend, the train leaves at ten past nine from platform four. Bring the tickets, "
    "the map and some food for the way. We change trains in York ";
const std::string kLongSecond = "and arrive at noon. Call me if you are late. Anna";

std::uint8_t MtWait() {
    std::uint8_t w = 0;
    OnUi([&] { w = smsmt_wait(); });
    return w;
}

std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// What the reader alive shows: its state, header and text.
struct ReaderNow {
    bool alive = false;
    std::uint8_t state = 0;
    bool message_panel = false;
    bool wait_note = false;
    std::uint8_t memory = 0;
    std::uint16_t location = 0;
    std::u16string header, text;
};
ReaderNow Reader() {
    ReaderNow n;
    OnUi([&] {
        const smsreadApplication* r = smsread_instance();
        if (!r) return;
        n.alive = true;
        n.state = r->g.state;
        n.message_panel = r->g.state == SMSREAD_ST_SHOWN && r->g.panel_owner == SMSREAD_PANEL_MESSAGE &&
                          r->g.panel_state == SM_PANEL_OPEN_REPLACEABLE;
        n.wait_note = r->wait != nullptr;
        n.memory = r->memory;
        n.location = r->location;
        n.header = reinterpret_cast<const char16_t*>(r->detail.header);
        if (r->message && r->message->text) n.text = reinterpret_cast<const char16_t*>(r->message->text);
    });
    return n;
}
std::string Told(const ReaderNow& n) {
    std::ostringstream s;
    if (!n.alive) return "no reader";
    s << "reader state " << int(n.state) << " on memory " << int(n.memory) << " location " << n.location << ", header \"" << Narrow(n.header) << "\", text \"" << Narrow(n.text)
      << "\", messages application waits " << int(MtWait());
    return s.str();
}

// The reader shows the message panel with `header` and `text` (with
// `partial`, a text that begins with `text` and goes on with the note of
// the missing part).
bool ReaderShows(std::ostringstream& problems, const std::u16string& header, const std::u16string& text,
                 bool partial = false) {
    if (WaitFor([&] {
            const ReaderNow n = Reader();
            const bool same = partial ? n.text.size() > text.size() && n.text.compare(0, text.size(), text) == 0
                                      : n.text == text;
            return n.message_panel && n.header == header && same;
        }))
        return true;
    problems << "the reader does not show \"" << Narrow(header) << "\" with \"" << Narrow(text) << "\" ("
             << Told(Reader()) << ")\n";
    return false;
}

// Select on the new-message notification: the alert, when it is up, takes
// the first press and is waited out; the next reaches the notification,
// and the reader starts on the message.
bool OpenFromNotification(std::ostringstream& problems) {
    // The screens that follow are not the idle screen's (else the idle
    // indicators, the network's name, draw over them), but the soft
    // notification's area stays (byte 27): the next change log, which may
    // come before the key, would otherwise take the notification down, and
    // the select would go to the alert panel, which swallows it.
    rip_app_flags_set({20, 27});
    if (!NotifierAlertEnded(problems)) return false;
    // A press that ended the alert may have reached the notification
    // itself: the messages application then reads already.
    if (!Reader().alive && MtWait() == SMSMT_W_IDLE) hp::Press(hp::kKeySelect);
    if (WaitFor([] { return Reader().alive; })) return true;
    problems << "select on the notification started no reader (messages application waits " << int(MtWait()) << ")\n";
    return false;
}

// The location of the one message that is in the phone's inbox and not in
// `before`, 0 while there is none.
std::uint16_t NewIn(const std::vector<std::uint16_t>& before) {
    std::uint16_t location = 0;
    for (std::uint16_t l : StoredIn(SMS_MEMORY_PHONE, SMS_FOLDER_INBOX))
        if (std::find(before.begin(), before.end(), l) == before.end()) location = l;
    return location;
}

// An SMS-DELIVER from Anna of class 1 in the GSM alphabet: part `part` of
// `parts` of the concatenated message `reference`, its text `text` (at
// most 153 characters) packed after the header on a septet boundary. The
// user data is read back by libosmocore before it goes out.
Bytes PartFromAnna(std::ostringstream& problems, std::uint8_t reference, std::uint8_t parts, std::uint8_t part,
                   const std::string& text) {
    std::uint8_t septets[160] = {};
    const int n = gsm_septet_encode(septets, text.c_str());
    const Bytes header = {0x05, 0x00, 0x03, reference, parts, part};
    // The header's six octets and one fill bit: the text from bit 49.
    Bytes ud(header.size() + (static_cast<std::size_t>(n) * 7 + 1 + 7) / 8, 0);
    std::copy(header.begin(), header.end(), ud.begin());
    std::size_t bit = header.size() * 8 + 1;
    for (int k = 0; k < n; ++k)
        for (int b = 0; b < 7; ++b, ++bit)
            if (septets[k] >> b & 1) ud[bit / 8] |= static_cast<std::uint8_t>(1u << bit % 8);
    const std::uint8_t udl = static_cast<std::uint8_t>(7 + n);
    char decoded[200] = {};
    gsm_7bit_decode_n_hdr(decoded, sizeof decoded, ud.data(), udl, 1);
    if (text != decoded) problems << "libosmocore reads part " << int(part) << " as \"" << decoded << "\"\n";
    std::uint8_t oa[12] = {};
    const int oa_length = gsm340_gen_oa(oa, sizeof oa, 1, 1, kAnnaNumber + 1);
    // TP-MTI 0 with TP-MMS and TP-UDHI; TP-OA; TP-PID 0; TP-DCS class 1,
    // GSM alphabet; TP-SCTS 2027-01-01 12:34:56 UTC; TP-UDL in septets.
    Bytes tpdu = {0x44};
    tpdu.insert(tpdu.end(), oa, oa + oa_length);
    tpdu.insert(tpdu.end(), {0x00, 0xF1, 0x72, 0x10, 0x10, 0x21, 0x43, 0x65, 0x00, udl});
    tpdu.insert(tpdu.end(), ud.begin(), ud.end());
    return tpdu;
}

// From the idle screen by keys: the main menu, Messages, Inbox.
bool OpenInbox(std::ostringstream& problems) {
    IdleTakesNotifications(false);
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return MenuRow() != 0; })) {
        problems << "the left soft key opened no main menu\n";
        return false;
    }
    if (!Enter(problems, kMessagesEntry) || !MenuChoose(37)) return false;
    if (!WaitFor([] { return MtWait() == SMSMT_W_LIST_OPEN; })) {
        problems << "the inbox row opened no list (messages application waits " << int(MtWait()) << ")\n";
        return false;
    }
    return true;
}

// Back from the inbox to the messages menu, then the end key to the idle
// screen.
void CloseInbox(std::ostringstream& problems) {
    hp::Press(hp::kKeyRightSoft);
    if (!WaitFor([] { return MtWait() == SMSMT_W_IDLE && MenuRow() == 37; })) {
        problems << "back did not close the inbox (messages application waits " << int(MtWait()) << ", row "
                 << MenuRow() << ")\n";
        return;
    }
    ToIdle(problems);
}

std::uint16_t g_hello = 0;  // where the first message is in the phone memory

// Anna written into the phone's contacts through PB_WRITE_REQ.
void CheckAnna(std::ostringstream& problems) {
    if (jvm_pb::Write(problems, u"Anna", kAnnaNumber16) == 0) problems << "Anna could not be written\n";
}

// A DELIVER from Anna's number: stored in the phone's inbox, the message
// indicator on, the soft notification "New message" on the idle screen.
void CheckSmsNew(std::ostringstream& problems) {
    IdleTakesNotifications(true);
    const std::vector<std::uint16_t> before = StoredIn(SMS_MEMORY_PHONE, SMS_FOLDER_INBOX);
    if (!Deliver(problems, "anna-hello", kAnnaNumber, kHello, 0xF1)) return;
    std::u16string text;
    if (!NotifierShowsNew(&text)) {
        problems << "the notifier shows no new message (messages application waits " << int(MtWait()) << ")\n";
        return;
    }
    if (text != u"New message") problems << "the notification reads \"" << Narrow(text) << "\"\n";
    if (!WaitFor([&] { return (g_hello = NewIn(before)) != 0; })) {
        problems << "no new message in the phone's inbox\n";
        return;
    }
    bool indicator = false;
    OnUi([&] { indicator = smssn_instance() && smssn_instance()->indicator_on; });
    if (!indicator) problems << "the message indicator is not on\n";
    if (StoredAt(SMS_MEMORY_PHONE, g_hello).status != SMS_STATUS_UNREAD)
        problems << "the new message is not unread in the store\n";
    Shows(problems, "sms_read_new.png");
}

// Select on the notification: the reader with "Anna" as its header and the
// text; the message read in the store.
void CheckSmsReader(std::ostringstream& problems) {
    if (!OpenFromNotification(problems)) return;
    if (!ReaderShows(problems, u"Anna", U16(kHello))) return;
    Shows(problems, "sms_read_reader.png");
    if (!WaitFor([] { return StoredAt(SMS_MEMORY_PHONE, g_hello).status == SMS_STATUS_READ; }))
        problems << "the message read is not read in the store (status "
                 << int(StoredAt(SMS_MEMORY_PHONE, g_hello).status) << ")\n";
}

// Back (the right soft key) to the idle screen; the inbox from the menu:
// Anna's line with the icon of a read message.
void CheckSmsInbox(std::ostringstream& problems) {
    hp::Press(hp::kKeyRightSoft);
    if (!WaitFor([] { return !Reader().alive && MtWait() == SMSMT_W_IDLE; })) {
        problems << "back did not end the reading (" << Told(Reader()) << ")\n";
        return;
    }
    if (!OpenInbox(problems)) return;
    Shows(problems, "sms_read_inbox.png");
    CloseInbox(problems);
}

// Her line selected in the inbox: the reader on her message, its exit back
// to the inbox.
void CheckSmsFromInbox(std::ostringstream& problems) {
    if (!OpenInbox(problems)) return;
    hp::Press(hp::kKeyLeftSoft);
    if (!ReaderShows(problems, u"Anna", U16(kHello))) {
        problems << "(her message is at " << g_hello << " of the phone memory)\n";
        return;
    }
    hp::Press(hp::kKeyRightSoft);
    if (!WaitFor([] { return !Reader().alive && MtWait() == SMSMT_W_LIST_OPEN; })) {
        problems << "the reader's exit did not lead back to the inbox (" << Told(Reader()) << ")\n";
        return;
    }
    CloseInbox(problems);
}

// The reader's timer runs out now (UI task): false when it does not run
// for `purpose`.
bool ReaderTimerRunsOut(std::uint8_t purpose) {
    bool sent = false;
    OnUi([&] {
        smsreadApplication* r = smsread_instance();
        if (!r || r->g.timer_purpose != purpose) return;
        ooc_send(r, CM_TIMER_EXPIRY, r->g.timer, 1, 0);
        sent = true;
    });
    return sent;
}

// The first part of a two-part message: its notification opens the reader
// on that part; the second part arriving: the reader's wait note, then,
// its time run out, the joined text.
void CheckSmsParts(std::ostringstream& problems) {
    IdleTakesNotifications(true);
    const std::vector<std::uint16_t> before = StoredIn(SMS_MEMORY_PHONE, SMS_FOLDER_INBOX);
    if (!DeliverRaw(problems, "anna-part-1", PartFromAnna(problems, 0x42, 2, 1, kLongFirst))) return;
    if (!NotifierShowsNew(nullptr)) {
        problems << "the notifier shows no new message for the first part\n";
        return;
    }
    if (!WaitFor([&] { return NewIn(before) != 0; })) {
        problems << "the first part is not in the phone's inbox\n";
        return;
    }
    if (!OpenFromNotification(problems) || !ReaderShows(problems, u"Anna", U16(kLongFirst), true)) return;
    // The wait note's timer held once it starts, so that the note stays
    // for the picture.
    if (!DeliverRaw(problems, "anna-part-2", PartFromAnna(problems, 0x42, 2, 2, kLongSecond))) return;
    bool held = false;
    WaitFor([&] {
        OnUi([&] {
            smsreadApplication* r = smsread_instance();
            if (!r || r->g.state != SMSREAD_ST_WAIT_NOTE || r->g.timer_purpose != SMSREAD_TIMER_WAIT_NOTE ||
                CM_Timer_Started(r->g.timer) != SMSREAD_WAIT_NOTE_TICKS)
                return;
            CM_Timer_Stop(r->g.timer);
            held = true;
        });
        return held;
    });
    if (!held) {
        problems << "the second part brought no wait note (" << Told(Reader()) << ")\n";
        return;
    }
    if (!WaitFor([] { return Reader().wait_note; })) problems << "the reader's wait note did not start\n";
    Shows(problems, "sms_read_parts_wait.png");
    if (!ReaderTimerRunsOut(SMSREAD_TIMER_WAIT_NOTE)) {
        problems << "the reader's wait is over without its time (" << Told(Reader()) << ")\n";
        return;
    }
    if (!ReaderShows(problems, u"Anna", U16(kLongFirst + kLongSecond))) return;
    Shows(problems, "sms_read_parts.png");
}

// ---- The phone's calendar server ----

// The last note id the server handed out.
std::uint32_t CalendarLastId() {
    std::uint32_t id = 0;
    OnUi([&] {
        if (CalendarServer* s = srvcldr_server()) id = s->store.note_id_counter;
    });
    return id;
}

// The phone's date set through its time server (0x01 with a date-only
// sub-block, the time kept), sent by the calendar test client; false when
// the server did not answer with success.
bool PhoneDate(std::uint16_t year, std::uint8_t month, std::uint8_t day) {
    constexpr std::uint16_t kSetReply = 0x19 << 8 | 0x02;
    auto replies = [] {
        std::vector<Bytes> out;
        for (const cldr_client::Received& r : cldr_client::All())
            if (r.key == kSetReply) out.push_back(r.bytes);
        return out;
    };
    std::size_t before = 0;
    const bool sent = OnUi([&] {
        before = replies().size();
        cldr_client::SendTo(0x19, {0, 0x01, 0, 1, 1, 12, 1, 2, static_cast<std::uint8_t>(year >> 8),
                                   static_cast<std::uint8_t>(year), month, day, 0, 0, 0, 0});
    });
    if (!sent || !WaitFor([&] { return replies().size() > before; })) return false;
    const Bytes r = replies().back();
    return r.size() >= 3 && r[2] == 1;
}

// The options of the message read (the reader's left soft key), Copy to
// calendar: the date chosen (the date and time delegate gives today's,
// 2003-04-05 for the golden picture; the PC's date again afterwards), the date editor accepted; the phone's
// calendar server asked for one note id (0x95) and given the note (0x65),
// read back from it, with the message's first 160 characters.
void CheckSmsCalendar(std::ostringstream& problems) {
    std::vector<std::uint32_t> before;
    if (!Client(problems)) return;
    if (!NoteIds(&before)) {
        problems << "the calendar server did not answer the note ids (0x9E)\n";
        return;
    }
    const std::uint32_t last_id = CalendarLastId();
    if (!PhoneDate(2003, 4, 5)) {
        problems << "the phone's date could not be set to 2003-04-05 (time server 0x01)\n";
        return;
    }
    struct PcDate {
        ~PcDate() {
            const std::time_t now = std::time(nullptr);
            std::tm t{};
            localtime_r(&now, &t);
            PhoneDate(static_cast<std::uint16_t>(t.tm_year + 1900), static_cast<std::uint8_t>(t.tm_mon + 1),
                      static_cast<std::uint8_t>(t.tm_mday));
        }
    } pc_date_again;
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return MenuRow() != 0; })) {
        problems << "the reader's left soft key showed no options (messages application waits " << int(MtWait())
                 << ")\n";
        return;
    }
    if (!MenuChoose(1039)) {
        problems << "no Copy to calendar in the options (row " << MenuRow() << ")\n";
        return;
    }
    if (!WaitFor([] {
            unsigned live = 0;
            OnUi([&] { live = cldr_copyto_live(); });
            return live > 0 && MtWait() == SMSMT_W_CALENDAR;
        })) {
        problems << "copy to calendar did not start (messages application waits " << int(MtWait()) << ")\n";
        return;
    }
    // The date editor with the date chosen.
    Shows(problems, "sms_read_calendar_date.png");
    hp::Press(hp::kKeyLeftSoft);
    NoteShows(problems, "the calendar note", "sms_read_calendar_done.png");
    std::vector<std::uint32_t> after;
    if (!NoteIds(&after) || after.size() != before.size() + 1) {
        problems << "no note written to the calendar (" << before.size() << " notes before, " << after.size()
                 << " after)\n";
        return;
    }
    const std::uint32_t handed_out = CalendarLastId();
    if (handed_out != last_id + 1)
        problems << "no single note id request (0x95): ids " << last_id << " to " << handed_out << "\n";
    if (std::find(after.begin(), after.end(), handed_out) == after.end())
        problems << "the note is not stored under the id handed out (" << handed_out << ")\n";
    Note written;
    if (!Read(handed_out, &written) || written.status != CLDR_STATUS_DONE) {
        problems << "the written note does not read back (0x7D status " << int(written.status) << ")\n";
        return;
    }
    const std::u16string expected = U16((kLongFirst + kLongSecond).substr(0, 160));
    if (written.subject.size() != 160 || written.subject != expected)
        problems << "the calendar note's subject is \"" << Narrow(written.subject) << "\" (" << written.subject.size()
                 << " characters), not the message's first 160\n";
    if (!WaitFor([] {
            unsigned live = 1;
            OnUi([&] { live = cldr_copyto_live(); });
            return live == 0;
        }))
        problems << "copy to calendar did not end\n";
    IdleTakesNotifications(false);
    hp::Press(hp::kKeyEnd);
    if (!WaitFor([] { return !Reader().alive && MtWait() == SMSMT_W_IDLE && MenuRow() == 0; }))
        problems << "the end key did not lead back to the idle screen (" << Told(Reader()) << ", row "
                 << MenuRow() << ")\n";
}

// ---- The cell broadcast application ----

struct CbNow {
    std::uint8_t state = 0;
    std::uint32_t mode = 0;
    std::uint32_t languages = 0;
    bool dialog = false;
    bool new_shown = false, class0_shown = false;
    std::u16string idle_text;
};
CbNow Cb() {
    CbNow n;
    OnUi([&] {
        const cbApplication* a = cb_app_instance();
        if (!a) return;
        n.state = cb_app_state(a);
        n.mode = cb_app_mode(a);
        n.languages = cb_app_language_mask(a);
        n.dialog = a->dialog_exists != 0;
        n.new_shown = cb_app_new_shown(a);
        n.class0_shown = cb_app_class0_shown(a);
        if (const ucs2_char* t = cb_app_indicator_text(a)) n.idle_text = reinterpret_cast<const char16_t*>(t);
    });
    return n;
}
std::string Told(const CbNow& n) {
    std::ostringstream s;
    s << "state " << int(n.state) << ", mode " << n.mode << ", languages 0x" << std::hex << n.languages << std::dec
      << (n.dialog ? ", dialog" : "");
    return s.str();
}

// The SMS server's cell broadcast routings: {client object, type, ids,
// languages}. Read once the replies to them have come back, when the
// server no longer changes them.
struct Routing {
    std::uint16_t object;
    std::uint8_t type;
    std::vector<std::uint16_t> ids;
    std::vector<std::uint8_t> languages;
};
std::vector<Routing> Routings() {
    std::vector<Routing> out;
    SMS_Server* s = SMS_Server_object();
    if (!s || !s->cb) return out;
    for (const SmsSrvCbTopicEntry* e = s->cb->topics; e; e = e->next) {
        Routing r{static_cast<std::uint16_t>(e->client_address & 0x3FF), e->routing_type, {}, {}};
        for (std::size_t i = 0; i < e->id_count; ++i)
            r.ids.push_back(static_cast<std::uint16_t>(e->id_high[i] << 8 | e->id_low[i]));
        r.languages.assign(e->languages, e->languages + e->language_count);
        out.push_back(r);
    }
    return out;
}

// What the UI task sent: the routing requests (0x0B) to the SMS server
// and the events the application heard from its routing dialog.
std::mutex g_sent_lock;
std::vector<Bytes> g_routings_sent;
void Sent(const std::uint8_t* h, const std::uint8_t* payload) {
    (void)h;
    if (payload[1] != 0x0B) return;
    std::lock_guard<std::mutex> hold(g_sent_lock);
    g_routings_sent.emplace_back(payload, payload + 16);
}

// A cell broadcast page of topic 7: serial `serial`, coding `dcs`, page 1
// of 1, the text in the GSM alphabet packed by libosmocore, filled with
// carriage returns.
Bytes Page(std::uint16_t serial, std::uint8_t dcs, const std::string& text) {
    std::string septets = text;
    septets.resize(93, '\r');
    Bytes content(82 + 1);
    int octets = 0;
    gsm_7bit_encode_n(content.data(), content.size(), septets.c_str(), &octets);
    content.resize(82);
    Bytes page = {static_cast<std::uint8_t>(serial >> 8), static_cast<std::uint8_t>(serial), 0x00, 0x07, dcs, 0x11};
    page.insert(page.end(), content.begin(), content.end());
    return page;
}

// ---- The steps ----

void CheckStart(std::ostringstream& problems) { StartOnPhone(problems, "R740_SMS_READ_REGISTERED"); }

// Topic 7 in the store (as a topic added earlier left it); English chosen
// in the languages by keys: "All languages" unmarked, down to English,
// marked with the right soft key, accepted with the left soft key, the
// change confirmed.
void CheckCbLanguage(std::ostringstream& problems) {
    if (!WaitFor([] { return Cb().state == CB_ST_IDLE; })) {
        problems << "the cell broadcast application is not idle (" << Told(Cb()) << ")\n";
        return;
    }
    bool made = false;
    OnUi([&] {
        CbTopicRecord r{};
        r.topic = 7;
        r.name[0] = 'N';
        r.name[1] = 'e';
        r.name[2] = 'w';
        r.name[3] = 's';
        r.selected = 1;
        made = cb_topic_create(&r);
    });
    if (!made) {
        problems << "topic 7 could not be stored\n";
        return;
    }
    if (!OpenCellBroadcast(problems) || !MenuChoose(694)) return;
    if (!WaitFor([] { return Cb().state == CB_ST_MSLIST; })) {
        problems << "the languages did not open (" << Told(Cb()) << ", row " << MenuRow() << ")\n";
        return;
    }
    Shows(problems, "sms_read_cb_languages.png");
    // "All languages" (the first row, marked) unmarked, then down to
    // English and marked.
    hp::Press(hp::kKeyRightSoft);
    for (int k = 0; k < 7; ++k) hp::Press(hp::kKeyDown);
    hp::Press(hp::kKeyRightSoft);
    hp::Press(hp::kKeyLeftSoft);
    Shows(problems, "sms_read_cb_languages_confirm.png");
    hp::Press(hp::kKeyLeftSoft);
    if (!NoteShows(problems, "the languages", "sms_read_cb_languages_saved.png")) return;
    if (!WaitFor([] { return Cb().languages == 1u << 7; }))
        problems << "English is not the one language chosen (" << Told(Cb()) << ")\n";
    if (!WaitFor([] { return MenuRow() != 0; })) problems << "no menu after the languages\n";
    ToIdle(problems);
}

// Service on by keys: the note, the SMS server's routings (the dialog's of
// type 0 with topic 7 and English), the routing request with byte 3 0.
void CheckCbServiceOn(std::ostringstream& problems) {
    {
        std::lock_guard<std::mutex> hold(g_sent_lock);
        g_routings_sent.clear();
    }
    // No packet data in use: the plain "on" note.
    gpds_sim_data_service_set(0);
    OnUi([] { SendTraceOn(Sent); });
    if (!OpenCellBroadcast(problems) || !Enter(problems, MSGMENU_CB_SERVICE) || !MenuChoose(689)) return;
    NoteShows(problems, "service on", "sms_read_cb_on.png");
    if (!WaitFor([] { return Cb().state == CB_ST_IDLE && Cb().mode == CB_MODE_ON && Cb().dialog; }))
        problems << "the service is not on with its routing dialog (" << Told(Cb()) << ")\n";
    OnUi([] { SendTraceOff(); });
    bool dialog_routing = false;
    for (const Routing& r : Routings())
        if (r.object != CB_APP_OBJECT && r.type == 0 && r.ids == std::vector<std::uint16_t>{7} &&
            r.languages == std::vector<std::uint8_t>{1})
            dialog_routing = true;
    if (!dialog_routing) {
        problems << "the SMS server holds no routing of type 0 for topic 7 and English:";
        for (const Routing& r : Routings())
            problems << " {object " << r.object << " type " << int(r.type) << " ids " << r.ids.size() << " languages "
                     << r.languages.size() << "}";
        problems << "\n";
    }
    bool zero = false;
    {
        std::lock_guard<std::mutex> hold(g_sent_lock);
        for (const Bytes& b : g_routings_sent)
            if (b[3] == 0) zero = true;
    }
    if (!zero) problems << "no routing request with byte 3 set to 0 went out\n";
    IdleTakesNotifications(true);
    ToIdle(problems);
}

// A page of topic 7 (PLMN-wide, normal display): the new-message soft
// notification.
void CheckCbPage(std::ostringstream& problems) {
    if (!BroadcastRaw(problems, "cb-news", Page(0x4010, 0x01, "Weather fine"))) return;
    if (!WaitFor([] { return Cb().new_shown; })) {
        problems << "no new-message notification (" << Told(Cb()) << ")\n";
        return;
    }
    Shows(problems, "sms_read_cb_new.png");
}

// An immediate-display page of topic 7: its text on the idle screen.
void CheckCbImmediate(std::ostringstream& problems) {
    if (!BroadcastRaw(problems, "cb-now", Page(0x0020, 0x01, "Road closed"))) return;
    if (!WaitFor([] { return Cb().idle_text == u"Road closed"; })) {
        const std::u16string t = Cb().idle_text;
        problems << "the idle screen shows \"" << std::string(t.begin(), t.end()) << "\", not the page's text\n";
        return;
    }
    // The new-message notification of the page before still covers the
    // idle screen (the display does not change): no golden here.
}

// A class-0 page of topic 7 (coding 0x50: general coding with a message
// class, class 0, the GSM alphabet; in the cell broadcast coding 0xF0 is a
// page without a class): its note, then its soft notification on the idle
// screen.
void CheckCbClass0(std::ostringstream& problems) {
    // The note comes up in the applications' area, behind the soft
    // notifications, and the screen context stand-in does not tell it in
    // front: the idle screen is told not to take notifications while the
    // note is up, and to take them again before the note ends.
    IdleTakesNotifications(false);
    if (!BroadcastRaw(problems, "cb-class0", Page(0x4020, 0x50, "Storm warning"))) return;
    if (!HoldNote()) {
        problems << "no note after the class-0 page (" << Told(Cb()) << ")\n";
        return;
    }
    Shows(problems, "sms_read_cb_class0.png");
    if (!WaitFor([] { return Cb().class0_shown && !Cb().new_shown; }))
        problems << "no class-0 notification in place of the new-message one (" << Told(Cb()) << ")\n";
    IdleTakesNotifications(true);
    ReleaseNote();
    if (!NoteGone()) {
        problems << "the class-0 note did not end\n";
        return;
    }
    Shows(problems, "sms_read_cb_class0_notification.png");
}

// "Read messages" from the menu: the list of the topics with stored pages
// ("News"), its select key the reader on the topic's pages; back from the
// reader to the list and from the list to the menu. The class-0
// notification is taken first (its left soft key), so that the left soft
// key then opens the main menu.
void CheckCbRead(std::ostringstream& problems) {
    IdleTakesNotifications(false);
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return !Cb().class0_shown && !Cb().new_shown && Cb().state == CB_ST_IDLE; })) {
        problems << "the left soft key left the class-0 notification up (" << Told(Cb()) << ")\n";
        return;
    }
    if (!OpenCellBroadcast(problems) || !MenuChoose(MSGMENU_CB_READ)) return;
    if (!WaitFor([] { return Cb().state == CB_ST_OPTIONS; })) {
        problems << "the read row opened no list of topics (" << Told(Cb()) << ")\n";
        return;
    }
    Shows(problems, "sms_read_cb_read_topics.png");
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return Cb().state == CB_ST_READER; })) {
        problems << "the topic's select key opened no reader (" << Told(Cb()) << ")\n";
        return;
    }
    Shows(problems, "sms_read_cb_read.png");
    hp::Press(hp::kKeyRightSoft);
    if (!WaitFor([] { return Cb().state == CB_ST_OPTIONS; })) {
        problems << "back from the reader did not show the topics again (" << Told(Cb()) << ")\n";
        return;
    }
    hp::Press(hp::kKeyRightSoft);
    if (!WaitFor([] { return Cb().state == CB_ST_IDLE && MenuRow() != 0; })) {
        problems << "back from the topics did not end the reading in the menu (" << Told(Cb()) << ", row "
                 << MenuRow() << ")\n";
        return;
    }
    ToIdle(problems);
}

// Service off by keys: the routing without topics, the dialog ended.
void CheckCbServiceOff(std::ostringstream& problems) {
    // From the idle screen the reading left, no notification up.
    if (Cb().new_shown || Cb().class0_shown || Cb().state != CB_ST_IDLE) {
        problems << "a notification or a flow is up before the service off (" << Told(Cb()) << ")\n";
        return;
    }
    if (!OpenCellBroadcast(problems) || !Enter(problems, MSGMENU_CB_SERVICE) || !MenuChoose(690)) return;
    NoteShows(problems, "service off", "sms_read_cb_off.png");
    if (!WaitFor([] { return Cb().state == CB_ST_IDLE && Cb().mode == CB_MODE_OFF && !Cb().dialog; }))
        problems << "the service is not off with its dialog ended (" << Told(Cb()) << ")\n";
    gpds_sim_data_service_set(GPDS_DATA_SERVICE_DEFAULT);
    for (const Routing& r : Routings())
        if (!r.ids.empty()) problems << "object " << r.object << " still routes " << r.ids.size() << " topics\n";
    ToIdle(problems);
}

struct NamedStep {
    void (*check)(std::ostringstream&);
    const char* name;
};
// The SMS-reading steps first, then the cell broadcast ones.
const NamedStep kSteps[] = {
    {CheckAnna, "contact Anna"},
    {CheckSmsNew, "new message"},
    {CheckSmsReader, "message read"},
    {CheckSmsInbox, "inbox"},
    {CheckSmsFromInbox, "message from the inbox"},
    {CheckSmsParts, "two-part message"},
    {CheckSmsCalendar, "copy to calendar"},
    {CheckCbLanguage, "cell broadcast language"}, {CheckCbServiceOn, "cell broadcast on"},
    {CheckCbPage, "cell broadcast page"},         {CheckCbImmediate, "cell broadcast immediate page"},
    {CheckCbClass0, "cell broadcast class 0"},    {CheckCbRead, "cell broadcast reading"},
    {CheckCbServiceOff, "cell broadcast off"},
};

void CheckAll(std::ostringstream& problems) {
    JvmTold<CheckStart>(problems);
    if (!problems.str().empty()) return;
    // Each step stands on the ones before it: the first that fails ends
    // the run.
    for (const NamedStep& s : kSteps) {
        JvmToldCheck(problems, s.check, s.name);
        if (!problems.str().empty()) break;
    }
    RemoveTestFiles();
}

}  // namespace

}  // namespace jvm_sms_read_test

int main(int argc, char** argv) {
    jvm_ui_runner::Use("SmsReadTestRunner", 0x1E78);
    JvmBootTestRun(argc, argv, "r740-smsreadtest", "", {jvm_sms_read_test::CheckAll});
}
