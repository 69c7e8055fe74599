// The vCalendar store over the real versit server's router, in the started
// phone OS of the versit harness: a peer's IrMC requests arrive from the
// OBEX test object, the store's calendar and time requests are answered
// with replies packed by the calendar's and the time server's own message
// builders, and what the store sends to the OBEX and WDP servers and to the
// applications is read back.
//
// Covered: the name rules and kinds; GET of one entry (free, used, a
// birthday, beyond the table, a failed read); the information log; the
// whole calendar and its folder listing, calendar notes first and to-do
// notes after them, empty and not; PUT of one entry (deleting without
// body, deleting without start date, replacing); PUT of a new entry handed
// to the applications; PUT of the whole calendar (the old notes deleted
// first, the 280-entry limit); PUT of the information log unanswered; the
// session's end in every operation; malformed replies and messages.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cldr_msg.h"
#include "cm_commgr.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "srvvcs.h"
#include "srvvxx.h"
#include "srvvxx_help.h"
#include "time_msg.h"
#include "vcal_cal_replies.h"
#include "versit_harness.h"
#include "versit_store_test_support.h"

namespace srvvcs_test {

namespace {

using vsh::Bytes;
using vsh::Who;

// Deliberately not 0: the store leaves srvvcs_state.session at 0 when idle, so comparing with 3
// tells a held session from a released one.
constexpr std::uint8_t kSession = 3;
// Needed where a data packet is built by hand, as in MalformedInput; PutData and PutNoBody take
// their final flag as a bool instead.
constexpr std::uint8_t kFinal = 1;

// Message ids of resource 0x36.
constexpr std::uint8_t kPutInd = 0x11;
constexpr std::uint8_t kPutIndResp = 0x12;
constexpr std::uint8_t kPutData = 0x13;
constexpr std::uint8_t kPutDataResp = 0x14;
constexpr std::uint8_t kPutDone = 0x15;
constexpr std::uint8_t kGetInd = 0x1B;
constexpr std::uint8_t kGetIndResp = 0x1C;
constexpr std::uint8_t kGetData = 0x1D;
constexpr std::uint8_t kGetDataResp = 0x1E;
// With the resource number in front this is key 0x3623. An abort ends the operation but leaves the
// ports held, unlike kClosed.
constexpr std::uint8_t kAborted = 0x23;
// Key 0x3627, the session's end. Most tests send it as the way back to idle between rounds,
// because it also releases the ports.
constexpr std::uint8_t kClosed = 0x27;

// The vCalendar store's ports' handles (table indices 1, 5 and 6).
const std::set<std::uint8_t> kCalHandles = {vsh::handle_of(1), vsh::handle_of(5), vsh::handle_of(6)};

using versit_test::Take;

// Reads a big-endian number, so 00 00 00 66 gives 102. The bytes are widened before shifting
// because a byte of 0x80 or more, promoted to int and shifted by 24, would not fit. The index is
// not checked, so b must hold at least at + 4 bytes.
std::uint32_t U32(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
           static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

// A copy of a recorded payload in a KMF message, for the unpackers.
struct Kmf {
    // Allocates a message of exactly the recorded size, so an unpacker sees the same payload
    // bounds as the receiver did. Nothing is copied when the allocation fails or when b is empty,
    // whose data() may be null.
    explicit Kmf(const Bytes& b) : p(CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()))) {
        if (p && !b.empty()) std::memcpy(p, b.data(), b.size());
    }
    // The object owns the message for its whole life, so whatever is unpacked from p has to be
    // used within the scope of the Kmf.
    ~Kmf() { CM_KMFMes_Free(p); }
    // A copy would hold the same p and free the message a second time.
    Kmf(const Kmf&) = delete;
    Kmf& operator=(const Kmf&) = delete;
    std::uint8_t* p;
};

bool Has(const std::string& text, const std::string& part) { return vst::has(text, part); }
std::size_t Count(const std::string& text, const std::string& part) { return vst::count(text, part); }

// ---- Replies of the calendar and the time server ----

using versit_test::ListReply;

// The defaults describe a meeting on 10 June 2005 at 09:05, so a test sets just the fields it is
// about. ReadReply turns the record into the calendar's answer.
struct Note {
    std::uint16_t type = VCAL_TYPE_MEETING;
    std::uint8_t category = 0;  // 1 a to-do
    std::u16string subject;
    std::u16string text;
    std::uint16_t year = 2005;
    std::uint8_t month = 6, day = 10, hour = 9, minute = 5;
};

// Packs a successful read reply unless another status is given. The note id is 9 whatever was
// asked for, so a test that cares which note is read has to check the id in the request. The
// record borrows the texts of n just until it is packed.
Bytes ReadReply(const Note& n, std::uint8_t status = CLDR_STATUS_DONE) {
    CldrNoteRead r{};
    r.transaction = 13;
    r.status = status;
    r.category = n.category;
    r.note_id = 9;
    r.alarm_lead = 0xFFFFFFFF;
    r.type = n.type;
    r.start_year = n.year, r.start_month = n.month, r.start_day = n.day;
    r.start_hour = n.hour, r.start_minute = n.minute;
    r.end_year = n.year, r.end_month = n.month, r.end_day = n.day;
    // The note lasts one hour, 09:05 to 10:05 by default. The hour does not carry into the next
    // day, so n.hour should stay at 22 or below.
    r.end_hour = static_cast<std::uint8_t>(n.hour + 1), r.end_minute = n.minute;
    r.birth_year = 0xFFFF;
    r.priority = 2;
    // An empty text becomes a null pointer with length 0, not a pointer to a lone terminator. The
    // cast drops const because the field is a plain pointer; lengths count UTF-16 units without
    // the terminator.
    r.subject = n.subject.empty() ? nullptr : reinterpret_cast<ucs2_char*>(const_cast<char16_t*>(n.subject.data()));
    r.subject_length = static_cast<std::uint16_t>(n.subject.size());
    r.text1 = n.text.empty() ? nullptr : reinterpret_cast<ucs2_char*>(const_cast<char16_t*>(n.text.data()));
    r.text1_length = static_cast<std::uint16_t>(n.text.size());
    return Take(cldr_kmf_note_read_resp_pack(CLDR_NOTE_READ_RESP, &r));
}

// The transaction number is a constant and not taken from the request; the other calendar replies
// built here do the same.
Bytes DeleteReply(std::uint8_t status) {
    cldr_note_delete_resp r{};
    r.transaction = 14;
    r.status = status;
    return Take(cldr_kmf_note_delete_resp_pack(CLDR_NOTE_DELETE_RESP, &r));
}

// Answers the request for a new note id, which the store makes before each write. A refusal here
// stops the entry before any write request, as PutWholeFailures shows with CLDR_STATUS_CLASS_FULL.
Bytes NewIdReply(std::uint8_t status, std::uint32_t id) {
    cldr_note_id_resp r{};
    r.transaction = 15;
    r.status = status;
    r.note_id = id;
    return Take(cldr_kmf_note_id_resp_pack(CLDR_NOTE_ID_RESP, &r));
}

Bytes WriteReply(std::uint8_t status, std::uint32_t id) {
    cldr_note_write_resp r{};
    r.transaction = 16;
    r.status = status;
    r.note_id = id;
    return Take(cldr_kmf_note_write_resp_pack(CLDR_NOTE_WRITE_RESP, &r));
}

// A PUT of the whole calendar needs two of these, one for the calendar notes and one for the to-do
// notes, in the order of the requests.
Bytes DeleteAllReply(std::uint8_t status) {
    cldr_notes_delete_all_resp r{};
    r.transaction = 15;
    r.status = status;
    return Take(cldr_kmf_notes_delete_all_resp_pack(CLDR_NOTES_DELETE_ALL_RESP, &r));
}

// The current date and time, valid (status 1) or not.
Bytes TimeReply(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t status = 1) {
    // The status is the third byte; it is what PutBirthdayTimeFails sets to 0 to make the time
    // server's answer a failure.
    TimeBytes b = {31, TIME_GET_RESP, status, 2};
    time_put_stamp(b, TIME_SB_TIME, TimeStamp{1, 3, year, month, day, 12, 0, 0});
    // The validity is written as 1 even when the status is 0, so a failure seen by the store comes
    // from the status byte alone.
    time_put_validity(b, 1);
    return b;
}

// Consecutive ids make the expected note easy to derive: Ids(100, 8) is 100 to 107, so table index
// 7 holds note 107.
std::vector<std::uint32_t> Ids(std::uint32_t first, unsigned n) {
    std::vector<std::uint32_t> v;
    for (unsigned i = 0; i < n; ++i) v.push_back(first + i);
    return v;
}

// ---- The peer and the parties ----

void Calendar(const Bytes& reply) { vsh::send(CLDR_RESOURCE, reply); }

// The next calendar request with this message id, taken.
vsh::Received CalendarRequest(std::uint8_t id) {
    // The key is the calendar's resource in the high byte and the message id in the low byte. A
    // missing request records a failure but still returns an empty Received, so the test runs on;
    // this is why Lists asserts the payload size before indexing.
    auto r = vsh::take_key(Who::Calendar, static_cast<std::uint16_t>(CLDR_RESOURCE << 8 | id));
    EXPECT_TRUE(r.has_value()) << "no calendar request " << int(id);
    return r.value_or(vsh::Received{});
}

// The store's note lists answered: the calendar notes, then (when given)
// the to-do notes; each list in one part.
void Lists(const std::vector<std::uint32_t>& notes, const std::optional<std::vector<std::uint32_t>>& todos = {}) {
    // Bytes 4 to 7 of a list request hold the id to continue after, 0 for a new list, and byte 8
    // the kind of note, 0 or 1. A failing ASSERT here leaves Lists but not the test that called
    // it.
    vsh::Received r = CalendarRequest(CLDR_NOTE_IDS_REQ);
    ASSERT_GE(r.payload.size(), 9u);
    EXPECT_EQ(r.payload[8], 0) << "calendar notes first";
    EXPECT_EQ(U32(r.payload, 4), 0u);
    // An empty list is answered with CLDR_STATUS_NOT_FOUND, a filled one with CLDR_STATUS_END,
    // which tells the store that no further part follows.
    Calendar(ListReply(notes.empty() ? CLDR_STATUS_NOT_FOUND : CLDR_STATUS_END, notes,
                       static_cast<std::uint32_t>(notes.size())));
    // No value means that the operation asks for calendar notes alone, as those on one entry do.
    // An empty vector means that a second request is expected and finds nothing. Callers therefore
    // spell out std::vector<std::uint32_t>{}, since a bare {} would give no value.
    if (!todos) return;
    r = CalendarRequest(CLDR_NOTE_IDS_REQ);
    ASSERT_GE(r.payload.size(), 9u);
    EXPECT_EQ(r.payload[8], 1) << "then the to-do notes";
    EXPECT_EQ(U32(r.payload, 4), 0u);
    Calendar(ListReply(todos->empty() ? CLDR_STATUS_NOT_FOUND : CLDR_STATUS_END, *todos,
                       static_cast<std::uint32_t>(todos->size())));
}

// A listing is told from an object by the additional type item, not by the name.
void Get(const std::string& name, bool listing = false) {
    std::vector<vsh::Item> items = {vsh::name_item(name)};
    if (listing) items.push_back(vsh::type_item("x-obex/folder-listing"));
    vsh::obex(vsh::obex_std(kGetInd, kSession, items));
}
// Sends just the announcement with the name. The body follows by PutData or PutNoBody, normally
// after the store has accepted with kPutIndResp.
void Put(const std::string& name) { vsh::obex(vsh::obex_std(kPutInd, kSession, {vsh::name_item(name)})); }
void PutData(const std::string& body, bool final_packet) { vst::put_data(kSession, body, final_packet); }
// Sends a packet without any body item, which deletes the entry in a PUT of one entry. It is not
// the same as PutData("", true), whose empty End-of-Body closes an object already sent.
void PutNoBody(bool final_packet) { vst::put_no_body(kSession, final_packet); }

using vst::GetAnswer;
GetAnswer NextGetData() { return vst::next_get_data(kSession); }
// Fits answers the store can give on its own. When it must first read a note, the calendar's reply
// has to come between request and answer, so those tests send kGetData themselves and call
// NextGetData later.
GetAnswer AskData() {
    vsh::obex(vsh::obex_std(kGetData, kSession));
    return NextGetData();
}

std::uint8_t NextPutStatus() { return vst::next_put_status(kSession); }

// Whether the ports of the vCalendar store were released (WDP message
// 17 for each of its three handles), taken from the record.
bool PortsReleased() { return vst::handles_seen(0x2611, kCalHandles) == kCalHandles; }
// True when a message 0x260F was recorded for all three handles; a hold on one or two of them does
// not count.
bool PortsHeld() { return vst::handles_seen(0x260F, kCalHandles) == kCalHandles; }

// The vCalendar store's OBEX requests carry its transactions 50 to 100; the
// vCard store's (1 to 50, then 0) answer the names that are its own.
bool NothingFromStore(std::uint8_t obex_id) {
    // Byte 0 is the transaction and byte 1 the message id; shorter payloads are passed over. Just
    // what is recorded by now is searched, so callers let the store settle first, or a late answer
    // would go unnoticed.
    for (const vsh::Received& r : vsh::received(Who::Obex))
        if (r.payload.size() > 1 && r.payload[1] == obex_id && r.payload[0] >= 50 && r.payload[0] <= 100)
            return false;
    return true;
}

void Begin() { vst::begin(); }

// Wraps entries into a complete object. This overload takes text and returns text, while the one
// taking Bytes sends a reply in the calendar's name; the argument's type decides, so
// Calendar(kMeeting) sends nothing.
std::string Calendar(const std::string& entries) {
    return "BEGIN:VCALENDAR\r\nVERSION:1.0\r\n" + entries + "END:VCALENDAR\r\n";
}
// The entry that can be stored as it is: it has a start date and needs no answer from the time
// server.
const std::string kMeeting =
    "BEGIN:VEVENT\r\nDTSTART:20050610T090000\r\nDTEND:20050610T100000\r\nSUMMARY:Review\r\nEND:VEVENT\r\n";
// What becomes of it depends on the PUT: in a PUT of one entry it deletes the old note and stores
// nothing, in a PUT of the whole calendar it is written like a dated entry.
const std::string kTodoWithoutDue = "BEGIN:VTODO\r\nSUMMARY:Someday\r\nEND:VTODO\r\n";
// An event without a start is passed over by a PUT of the whole calendar, yet it uses up a table
// position and counts towards the limit of 280.
const std::string kUndated = "BEGIN:VEVENT\r\nEND:VEVENT\r\n";
// The start lies in 1980. With the test clock at 1 July 2025 the 5th of March has already gone by,
// so the next occurrence is 5 March 2026.
const std::string kBirthday =
    "BEGIN:VEVENT\r\nDTSTART:19800305T000000\r\nCATEGORIES:BIRTHDAY\r\nSUMMARY:Ada\r\nEND:VEVENT\r\n";

// ---- Name rules ----

TEST(SrvvcsNames, AcceptableNames) {
    struct Case {
        const char* name;
        bool acceptable;
    };
    // Pins three rules: the extension is compared without regard to case, both kinds of slash are
    // taken, and something must stand before the extension, so "a.vcs" passes and ".vcs" does not.
    // A trailing dot or slash spoils the match.
    const Case cases[] = {
        {"/telecom/cal/info.log", true}, {"/telecom\\cal\\info.log", true}, {"/telecom/cal.vcs", true},
        {"/telecom/cal.ICS", true},      {"a.vcs", true},                    {".vcs", false},
        {"a.VcS", true},                 {"/telecom/cal/7.vcf", false},      {"/telecom/cal/info.log/", false},
        {"/telecom/cal/7.vcs.", false},  {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(srvvcs_name_acceptable(c.name), c.acceptable) << c.name;
    // The name comes from a peer's message and may be absent, so a null pointer has to be refused
    // rather than read.
    EXPECT_FALSE(srvvcs_name_acceptable(nullptr));
}

// Each name of a PUT, by what the store makes of it: refused (the ports
// released, nothing kept), an information log (kept, nothing asked), or an
// operation that starts by reading the note list.
void NameKinds() {
    Begin();
    enum Outcome { Refused, Kept, Listed };
    // The kind is compared for names that are not refused, and the index for kind 3 alone; in the
    // other rows these values are fillers.
    struct Case {
        const char* name;
        Outcome outcome;
        std::uint32_t kind;
        std::uint8_t state;
        std::uint16_t index;
    };
    // The borders matter here. 65534 is still taken as an index, while 65535 makes the name that
    // of a new entry. "/telecom/CAL.vcs" is a new entry as well: the path is matched with its
    // case, although the extension is not.
    const Case cases[] = {
        {"/telecom/cal/info.log", Kept, 1, SRVVCS_START, 0},
        {"/telecom\\cal\\info.log", Kept, 1, SRVVCS_START, 0},
        {"/telecom/cal.vcs", Listed, 2, SRVVCS_PUT_ALL, 0},
        {"/telecom\\cal.vcs", Listed, 2, SRVVCS_PUT_ALL, 0},
        {"/telecom/cal.ics", Listed, 2, SRVVCS_PUT_ALL, 0},
        {"/telecom\\cal.ics", Listed, 2, SRVVCS_PUT_ALL, 0},
        {"/telecom/cal/7.vcs", Listed, 3, SRVVCS_PUT_ONE, 7},
        {"/telecom\\cal\\12.ics", Listed, 3, SRVVCS_PUT_ONE, 12},
        {"/telecom/cal/65534.vcs", Listed, 3, SRVVCS_PUT_ONE, 65534},
        {"/telecom/cal/65535.vcs", Listed, 0, SRVVCS_PUT_NEW, 0},
        {"/telecom/cal/new.vcs", Listed, 0, SRVVCS_PUT_NEW, 0},
        {"/telecom/CAL.vcs", Listed, 0, SRVVCS_PUT_NEW, 0},
        {"Velto.vcs", Listed, 0, SRVVCS_PUT_NEW, 0},
        {"/telecom/cal/7.vcf", Refused, 0, SRVVCS_IDLE, 0},
        {"/telecom/pb.vcf", Refused, 0, SRVVCS_IDLE, 0},
        {".vcs", Refused, 0, SRVVCS_IDLE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(c.name);
        // Lets the store work off the PUT completely; the state and the recorded messages mean
        // nothing before that.
        vsh::settle();
        EXPECT_EQ(srvvcs_state.state, c.state);
        // Expected for refused names too: the ports are taken when the PUT arrives, before the
        // name is turned down, and are then given back.
        EXPECT_TRUE(PortsHeld());
        // A request to the calendar is the sign that an operation began, since each of them starts
        // with the note list. The list is left unanswered here, so the operation stays at its
        // first step.
        const bool listed = !vsh::received(Who::Calendar).empty();
        EXPECT_EQ(listed, c.outcome == Listed);
        if (c.outcome == Refused) {
            EXPECT_TRUE(PortsReleased());
            EXPECT_EQ(srvvcs_state.session, 0);
        } else {
            EXPECT_EQ(srvvcs_state.session, kSession);
            EXPECT_EQ(srvvcs_state.kind, c.kind);
            if (c.kind == 3) EXPECT_EQ(srvvcs_state.index, c.index);
            // The session ends the operation.
            vsh::obex(vsh::obex_short(kClosed, kSession));
            vsh::settle();
            EXPECT_EQ(srvvcs_state.state, SRVVCS_IDLE);
            EXPECT_TRUE(PortsReleased());
        }
        // Holds for the three outcomes: a refused name and an information log get no answer at
        // all, and a listed one would be accepted after the list, which never comes here.
        EXPECT_TRUE(NothingFromStore(kPutIndResp));
        // The next name must be judged by its own messages; a release left in the record would
        // make PortsReleased true too early.
        vsh::clear_all();
    }
}
// The test bodies are void functions of their own because vsh::run executes them inside the
// started phone OS, and because ASSERT macros need a function returning void.
TEST(SrvvcsNames, KindsOfPutNames) { EXPECT_EQ(vsh::run(NameKinds), 0); }

// ---- GET of one entry ----

void GetFreeEntry() {
    Begin();
    // With two notes in the list the indices 0 and 1 are in use, so 7 is free although it lies
    // within the table.
    Get("/telecom/cal/7.vcs");
    Lists({101, 102});
    vsh::ObexSent accepted = vsh::obex_next(kGetIndResp);
    EXPECT_EQ(accepted.head[2], kSession);
    const GetAnswer a = AskData();
    EXPECT_EQ(a.status, SRVVXX_GET_DATA);
    EXPECT_EQ(a.final_flag, 1);
    // rfind with position 0 can match at the start alone, so this checks the beginning of the body
    // and not just that the text occurs.
    EXPECT_EQ(a.body.rfind("BEGIN:VCALENDAR\r\nVERSION:1.0\r\n", 0), 0u) << a.body;
    EXPECT_EQ(Count(a.body, "BEGIN:VEVENT\r\n"), 1u) << a.body;
    EXPECT_EQ(Count(a.body, "END:VEVENT\r\n"), 1u) << a.body;
    EXPECT_FALSE(Has(a.body, "DTSTART")) << a.body;
    // The footer line has 15 characters, 13 and the line end. The size is tested first because
    // substr throws when its start lies beyond the end of the text.
    EXPECT_TRUE(a.body.size() >= 15 && a.body.substr(a.body.size() - 15) == "END:VCALENDAR\r\n") << a.body;
    EXPECT_TRUE(vsh::received(Who::Calendar).empty()) << "a free index reads nothing";
    // Message 0x1F closes a GET that was answered in full; the store then goes idle and releases
    // its ports without waiting for the session's end.
    vsh::obex(vsh::obex_short(0x1F, kSession));
    vsh::settle();
    EXPECT_EQ(srvvcs_state.state, SRVVCS_IDLE);
    EXPECT_TRUE(PortsReleased());
}
TEST(SrvvcsGetOne, FreeIndexGivesACalendarWithOneEmptyEntry) { EXPECT_EQ(vsh::run(GetFreeEntry), 0); }

void GetUsedEntry() {
    Begin();
    Get("/telecom/cal/1.vcs");
    Lists({101, 102});
    vsh::obex_next(kGetIndResp);
    // Sent without AskData, since the store answers only after the calendar has delivered the
    // note.
    vsh::obex(vsh::obex_std(kGetData, kSession));
    const vsh::Received read = CalendarRequest(CLDR_NOTE_READ_REQ);
    ASSERT_GE(read.payload.size(), 8u);
    EXPECT_EQ(U32(read.payload, 4), 102u) << "index 1 is the second note";
    Note n;
    // The angle brackets show that the vCalendar text is not escaped; the folder listing, which is
    // XML, escapes the same characters.
    n.subject = u"Team <review>";
    n.text = u"room 4";
    Calendar(ReadReply(n));
    const GetAnswer a = NextGetData();
    EXPECT_EQ(a.status, SRVVXX_GET_DATA);
    EXPECT_EQ(a.final_flag, 1);
    EXPECT_TRUE(Has(a.body, "BEGIN:VCALENDAR\r\n")) << a.body;
    EXPECT_TRUE(Has(a.body, "DTSTART:20050610T090500\r\n")) << a.body;
    EXPECT_TRUE(Has(a.body, "SUMMARY:Team <review>\r\n")) << a.body;
    EXPECT_TRUE(Has(a.body, "DESCRIPTION:room 4\r\n")) << a.body;
    EXPECT_TRUE(Has(a.body, "END:VCALENDAR\r\n")) << a.body;
    EXPECT_EQ(srvvcs_state.step, 9);
}
TEST(SrvvcsGetOne, UsedIndexGivesTheNote) { EXPECT_EQ(vsh::run(GetUsedEntry), 0); }

void GetBirthdayAndFailures() {
    Begin();
    {
        SCOPED_TRACE("a birthday moves to its next occurrence first");
        Get("/telecom/cal/0.vcs");
        Lists({101});
        vsh::obex_next(kGetIndResp);
        vsh::obex(vsh::obex_std(kGetData, kSession));
        CalendarRequest(CLDR_NOTE_READ_REQ);
        Note n;
        n.type = VCAL_TYPE_BIRTHDAY;
        // Moves the note to 5 March 1980, so that the year in the answer shows whether the date
        // was carried forward.
        n.year = 1980, n.month = 3, n.day = 5;
        n.subject = u"Ada";
        Calendar(ReadReply(n));
        ASSERT_TRUE(vsh::take_key(Who::Time, 0x190A).has_value());
        // The day decides the year: on 1 July 2025 this year's 5th of March is over, so the answer
        // must say 20260305. A date before March would give 2025.
        vsh::send(TIME_RESOURCE, TimeReply(2025, 7, 1));
        const GetAnswer a = NextGetData();
        EXPECT_EQ(a.status, SRVVXX_GET_DATA);
        EXPECT_TRUE(Has(a.body, "DTSTART:20260305")) << a.body;
        vsh::obex(vsh::obex_short(kClosed, kSession));
    }
    struct Case {
        const char* what;
        const char* name;
        // False when the store has to fail without asking the calendar; waiting for a read request
        // would then fail the test.
        bool reads;
        Bytes read_reply;
    };
    // A well-formed reply whose first 20 bytes serve as the reply cut short, so that the missing
    // end is its one defect.
    const Bytes read = ReadReply(Note{});
    const Case cases[] = {
        {"an index beyond the table", "/telecom/cal/280.vcs", false, {}},
        {"a failed read", "/telecom/cal/0.vcs", true, ReadReply(Note{}, CLDR_STATUS_NOT_FOUND)},
        {"a read reply cut short", "/telecom/cal/0.vcs", true, Bytes(read.begin(), read.begin() + 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Settling before clearing matters: the previous round may still be releasing its ports,
        // and such a message recorded later would upset the check that an abort keeps them.
        vsh::settle();
        vsh::clear_all();
        Get(c.name);
        Lists({101});
        // The GET is accepted even for an index beyond the table. The failure shows in the first
        // data answer, as a final answer without a body.
        vsh::obex_next(kGetIndResp);
        vsh::obex(vsh::obex_std(kGetData, kSession));
        if (c.reads) {
            CalendarRequest(CLDR_NOTE_READ_REQ);
            Calendar(c.read_reply);
        }
        const GetAnswer a = NextGetData();
        EXPECT_EQ(a.status, SRVVXX_GET_NO_DATA);
        EXPECT_EQ(a.final_flag, 1);
        EXPECT_FALSE(a.has_body);
        vsh::obex(vsh::obex_short(kAborted, kSession));
        vsh::settle();
        // An abort brings the store to idle with session 0, just as the session's end does; the
        // ports are where the two differ.
        EXPECT_EQ(srvvcs_state.state, SRVVCS_IDLE);
        EXPECT_EQ(srvvcs_state.session, 0);
        EXPECT_FALSE(PortsReleased()) << "an abort keeps the hold";
    }
}
TEST(SrvvcsGetOne, BirthdayNextOccurrenceAndFailures) { EXPECT_EQ(vsh::run(GetBirthdayAndFailures), 0); }

// ---- The information log ----

void InfoLog() {
    Begin();
    Get("/telecom/cal/info.log");
    // Both lists are needed because the total covers both kinds: two calendar notes and one to-do
    // give Total-Records 3. No note is read, so AskData can follow directly.
    Lists({101, 102}, std::vector<std::uint32_t>{201});
    vsh::obex_next(kGetIndResp);
    const GetAnswer a = AskData();
    EXPECT_EQ(a.status, SRVVXX_GET_DATA);
    EXPECT_EQ(a.final_flag, 1);
    EXPECT_EQ(a.body.rfind("IEL:0x04\r\n", 0), 0u) << a.body;
    EXPECT_TRUE(Has(a.body, "Total-Records:3\r\nMaximum-Records:280\r\n")) << a.body;
}
TEST(SrvvcsInfo, InformationLogCountsCalendarAndToDoNotes) { EXPECT_EQ(vsh::run(InfoLog), 0); }

// ---- The whole calendar and its listing ----

void WholeCalendar() {
    Begin();
    Get("/telecom/cal.vcs");
    Lists({11, 12}, std::vector<std::uint32_t>{21});
    vsh::obex_next(kGetIndResp);
    // The notes in the order the store has to read them: the whole first list, then the second.
    // The position also tells which answer is the first and which the last.
    const struct {
        std::uint32_t id;
        bool todo;
        const char16_t* subject;
    } notes[] = {{11, false, u"First"}, {12, false, u"Second"}, {21, true, u"Buy milk"}};
    std::string whole;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        vsh::obex(vsh::obex_std(kGetData, kSession));
        // One note is read for each data request, so the peer sets the pace and no more than one
        // entry is in work.
        const vsh::Received read = CalendarRequest(CLDR_NOTE_READ_REQ);
        ASSERT_GE(read.payload.size(), 8u);
        EXPECT_EQ(U32(read.payload, 4), notes[i].id) << "to-do notes after the calendar notes";
        Note n;
        n.category = notes[i].todo ? 1 : 0;
        n.subject = notes[i].subject;
        Calendar(ReadReply(n));
        const GetAnswer a = NextGetData();
        EXPECT_EQ(a.status, SRVVXX_GET_DATA);
        // The flag comes with the third note itself; no empty answer follows to mark the end.
        EXPECT_EQ(a.final_flag, i == 2 ? 1 : 0);
        // Header and footer appear once each, in the first and the last answer, so the bodies put
        // together form one valid object.
        EXPECT_EQ(Has(a.body, "BEGIN:VCALENDAR"), i == 0);
        EXPECT_EQ(Has(a.body, "END:VCALENDAR"), i == 2);
        EXPECT_EQ(Has(a.body, "BEGIN:VTODO"), notes[i].todo) << a.body;
        whole += a.body;
    }
    EXPECT_EQ(Count(whole, "BEGIN:VEVENT"), 2u);
    EXPECT_EQ(Count(whole, "BEGIN:VTODO"), 1u);
    EXPECT_LT(whole.find("SUMMARY:Second"), whole.find("SUMMARY:Buy milk"));
    // Step 31 is where this GET rests once its final answer has gone out. GetAllReadFails expects
    // the same step after a failure.
    EXPECT_EQ(srvvcs_state.step, 31);
    vsh::obex(vsh::obex_short(0x1F, kSession));
    vsh::settle();
    EXPECT_EQ(srvvcs_state.state, SRVVCS_IDLE);
    EXPECT_TRUE(PortsReleased());
}
TEST(SrvvcsGetAll, CalendarNotesThenToDoNotesLastAnswerFinal) { EXPECT_EQ(vsh::run(WholeCalendar), 0); }

// An array rather than a std::string, so that Listing can take its length with sizeof. The three
// fixed parts have 116, 38 and 18 characters.
const char kHead[] =
    "<?xml version=\"1.0\" ?>\n<!DOCTYPE folder-listing SYSTEM \"obex-folder-listing.dtd\">\n"
    "<folder-listing>\n<parent-folder/>\n";
// The information log is listed as readable only and without a size, unlike the entries, which
// carry a size and "RW".
const char kInfoLine[] = "<file name=\"info.log\" user-perm=\"R\"/>\n";
const char kTail[] = "</folder-listing>\n";

void Listing() {
    Begin();
    Get("/telecom/cal", true);
    Lists({11}, std::vector<std::uint32_t>{21});
    vsh::obex_next(kGetIndResp);
    // The size of each line is that of the entry written alone.
    vsh::obex(vsh::obex_std(kGetData, kSession));
    CalendarRequest(CLDR_NOTE_READ_REQ);
    Note first;
    // Contains the four characters that need escaping in XML: ampersand, quote, less-than and
    // greater-than.
    first.subject = u"R&D \"plan\" <today>";
    Calendar(ReadReply(first));
    const GetAnswer a = NextGetData();
    EXPECT_EQ(a.final_flag, 0);
    // The head and the information log's line travel in the same answer as the first entry's line.
    ASSERT_EQ(a.body.rfind(std::string(kHead) + kInfoLine, 0), 0u) << a.body;
    // Each sizeof counts the terminating zero, hence the two subtractions: 116 + 38 = 154
    // characters are cut off.
    const std::string line0 = a.body.substr(sizeof kHead - 1 + sizeof kInfoLine - 1);
    EXPECT_EQ(line0.rfind("<file name=\"0.vcs\" size=\"", 0), 0u) << line0;
    EXPECT_TRUE(Has(line0, "\" type=\"text/x-vCal\" user-perm=\"RW\">R&amp;D &quot;plan&quot; &lt;today&gt;</file>\n"))
        << line0;
    // stoul reads the digits and stops at the closing quote. It throws when no digit is there,
    // which would also end the test.
    const std::size_t size = std::stoul(line0.substr(std::strlen("<file name=\"0.vcs\" size=\"")));
    // The limits are loose on purpose of the check: they tell a plausible single entry from zero
    // or from the size of a whole buffer, without fixing the writer's exact lines.
    EXPECT_GT(size, 60u);
    EXPECT_LT(size, 400u);

    vsh::obex(vsh::obex_std(kGetData, kSession));
    const vsh::Received read = CalendarRequest(CLDR_NOTE_READ_REQ);
    EXPECT_EQ(U32(read.payload, 4), 21u);
    Note todo;
    todo.category = 1;
    // The note has no subject, so its description has to serve as the text shown in the listing.
    todo.text = u"only a description";
    Calendar(ReadReply(todo));
    const GetAnswer b = NextGetData();
    EXPECT_EQ(b.final_flag, 1);
    // The numbering runs on over both lists: one calendar note holds index 0, so the first to-do
    // is 1.vcs.
    EXPECT_EQ(b.body.rfind("<file name=\"1.vcs\" size=\"", 0), 0u) << b.body;
    EXPECT_TRUE(Has(b.body, "user-perm=\"RW\">only a description</file>\n" + std::string(kTail))) << b.body;
    EXPECT_FALSE(Has(b.body, kInfoLine));
}
TEST(SrvvcsGetAll, FolderListingLines) { EXPECT_EQ(vsh::run(Listing), 0); }

void EmptyCalendar() {
    Begin();
    {
        SCOPED_TRACE("the listing: head, the information log and the tail in one answer");
        Get("\\telecom\\cal", true);
        // Two different arguments: the first is an empty list of calendar notes, the second a
        // to-do list that is asked for and found empty.
        Lists({}, std::vector<std::uint32_t>{});
        vsh::obex_next(kGetIndResp);
        const GetAnswer a = AskData();
        EXPECT_EQ(a.status, SRVVXX_GET_DATA);
        EXPECT_EQ(a.final_flag, 1);
        EXPECT_EQ(a.body, std::string(kHead) + kInfoLine + kTail);
        // 172 characters in all. The sum guards the three constants themselves, since the
        // comparison above would also pass if a constant and the store changed alike.
        EXPECT_EQ(a.body.size(), 116u + 38u + 18u);
        vsh::obex(vsh::obex_short(0x1F, kSession));
    }
    vsh::settle();
    vsh::clear_all();
    {
        SCOPED_TRACE("the calendar: header and footer");
        Get("/telecom/cal.vcs");
        Lists({}, std::vector<std::uint32_t>{});
        vsh::obex_next(kGetIndResp);
        // Without notes there is nothing to read, so a single final answer holds header and footer
        // together.
        const GetAnswer a = AskData();
        EXPECT_EQ(a.final_flag, 1);
        EXPECT_EQ(a.body, "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nEND:VCALENDAR\r\n");
        vsh::obex(vsh::obex_short(0x1F, kSession));
    }
    vsh::settle();
    vsh::clear_all();
    {
        SCOPED_TRACE("a GET of a name without an object of the store stays unanswered");
        Get("/telecom/cal/new.vcs");
        vsh::settle();
        // The store keeps the session and its ports although it has nothing to give; the session's
        // end below is what frees them.
        EXPECT_EQ(srvvcs_state.state, SRVVCS_START);
        EXPECT_EQ(srvvcs_state.session, kSession);
        EXPECT_TRUE(vsh::received(Who::Calendar).empty());
        EXPECT_TRUE(NothingFromStore(kGetIndResp));
        vsh::obex(vsh::obex_short(kClosed, kSession));
        vsh::settle();
        EXPECT_EQ(srvvcs_state.state, SRVVCS_IDLE);
        EXPECT_TRUE(PortsReleased());
    }
    vsh::clear_all();
    {
        SCOPED_TRACE("a listing of another folder is not the store's");
        Get("/telecom/pb", true);
        vsh::settle();
        // A folder that is not the calendar's leaves the store idle, in contrast to the unknown
        // .vcs name above, which holds it in SRVVCS_START.
        EXPECT_EQ(srvvcs_state.state, SRVVCS_IDLE);
        EXPECT_TRUE(vsh::received(Who::Calendar).empty());
    }
}
TEST(SrvvcsGetAll, EmptyCalendarAndListing) { EXPECT_EQ(vsh::run(EmptyCalendar), 0); }

// A list in parts: each part asked after the last id received, until the
// calendar says the list is complete or the table of 280 is full (a full
// table takes no further ids, so asking on would never end).
void ListInParts() {
    Begin();
    struct Case {
        const char* what;
        // The number of ids in the second part. The first part always has 200, so 79 and 80 end
        // just below and exactly at the table's 280 places.
        std::uint32_t second_part;
        bool third_asked;
    };
    const Case cases[] = {{"279 ids: the list goes on", 79, true}, {"280 ids: the table is full", 80, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Get("/telecom/cal/5.vcs");
        vsh::Received r = CalendarRequest(CLDR_NOTE_IDS_REQ);
        EXPECT_EQ(U32(r.payload, 4), 0u);
        // CLDR_STATUS_DONE marks a part with more to come, so the store has to ask again. The
        // total of 300 is larger than the table can take.
        Calendar(ListReply(CLDR_STATUS_DONE, Ids(1, 200), 300));
        r = CalendarRequest(CLDR_NOTE_IDS_REQ);
        // The next part is asked for by the last id received and not by a count. The two happen to
        // be equal here because the ids start at 1.
        EXPECT_EQ(U32(r.payload, 4), 200u) << "after the last id received";
        EXPECT_EQ(r.payload[8], 0);
        Calendar(ListReply(CLDR_STATUS_DONE, Ids(201, c.second_part), 300));
        // Gives the store time to ask for a third part; without it a missing request would prove
        // nothing.
        vsh::settle();
        const auto third = vsh::take_key(Who::Calendar, CLDR_RESOURCE << 8 | CLDR_NOTE_IDS_REQ, 0);
        EXPECT_EQ(third.has_value(), c.third_asked);
        if (third) {
            // 200 + 79 = 279 is the last id of the second part, after which the list continues.
            EXPECT_EQ(U32(third->payload, 4), 200u + c.second_part);
            // An empty part with CLDR_STATUS_END completes the list without adding an entry, so
            // the count stays at 279.
            Calendar(ListReply(CLDR_STATUS_END, {}, 300));
        }
        vsh::obex_next(kGetIndResp);
        EXPECT_EQ(srvvcs_state.table_count, 200u + c.second_part);
        // The last place of the first part and the first place of the second: the parts join
        // without a gap or a doubled id.
        EXPECT_EQ(srvvcs_state.table[199].note_id, 200u);
        EXPECT_EQ(srvvcs_state.table[200].note_id, 201u);
        vsh::obex(vsh::obex_short(kClosed, kSession));
        vsh::settle();
        vsh::clear_all();
    }
}
TEST(SrvvcsList, PartsUntilCompleteOrTheTableIsFull) { EXPECT_EQ(vsh::run(ListInParts), 0); }

void GetAllReadFails() {
    Begin();
    Get("/telecom/cal.vcs");
    Lists({11, 12}, std::vector<std::uint32_t>{});
    vsh::obex_next(kGetIndResp);
    // The lambda keeps the exchange in one place: request, failed read, answer. Its result is the
    // first and last answer of this GET.
    const GetAnswer first = [] {
        vsh::obex(vsh::obex_std(kGetData, kSession));
        CalendarRequest(CLDR_NOTE_READ_REQ);
        Calendar(ReadReply(Note{}, CLDR_STATUS_NOT_FOUND));
        return NextGetData();
    }();
    EXPECT_EQ(first.status, SRVVXX_GET_NO_DATA);
    EXPECT_EQ(first.final_flag, 1) << "a failure ends the GET";
    EXPECT_EQ(srvvcs_state.step, 31);
    // Note 12 has not been read yet, but after the failure another request must neither fetch it
    // nor be answered.
    vsh::obex(vsh::obex_std(kGetData, kSession));
    vsh::settle();
    EXPECT_TRUE(vsh::received(Who::Calendar).empty());
    EXPECT_TRUE(NothingFromStore(kGetDataResp));
}
TEST(SrvvcsGetAll, FailedReadEndsTheGet) { EXPECT_EQ(vsh::run(GetAllReadFails), 0); }

// ---- The session's disconnect ----

void Disconnect() {
    Begin();
    // A PUT of the information log holds the session without starting a calendar operation, so the
    // disconnect meets the store with no other work under way.
    Put("/telecom/cal/info.log");
    vsh::settle();
    // The exchange has three messages: the peer's disconnect 0x0A, the store's response 0x0B and
    // the acceptance 0x0C, which alone ends the waiting.
    vsh::obex(vsh::obex_short(0x0A, kSession));
    const vsh::ObexSent d = vsh::obex_next(0x0B);
    EXPECT_EQ(d.head[2], kSession);
    vsh::settle();
    EXPECT_EQ(srvvcs_state.state, SRVVCS_DISCONNECTING);
    // Nothing else counts while the response's acceptance is awaited.
    vsh::obex(vsh::obex_short(kAborted, kSession));
    vsh::settle();
    EXPECT_EQ(srvvcs_state.state, SRVVCS_DISCONNECTING);
    // Checked after an abort was sent, so the hold on the ports also survives messages that come
    // in between.
    EXPECT_FALSE(PortsReleased());
    vsh::obex(vsh::obex_short(0x0C, kSession));
    vsh::settle();
    EXPECT_EQ(srvvcs_state.state, SRVVCS_IDLE);
    EXPECT_EQ(srvvcs_state.session, 0);
    EXPECT_TRUE(PortsReleased());
}
TEST(SrvvcsSession, DisconnectWaitsForItsAcceptance) { EXPECT_EQ(vsh::run(Disconnect), 0); }

// ---- PUT of one entry ----

void PutOneWithoutBody() {
    Begin();
    Put("/telecom/cal/7.vcs");
    // Eight ids fill the indices 0 to 7, so index 7 is the last one used and holds note 107.
    Lists(Ids(100, 8));
    vsh::obex_next(kPutIndResp);
    PutNoBody(true);
    const vsh::Received del = CalendarRequest(CLDR_NOTE_DELETE_REQ);
    ASSERT_GE(del.payload.size(), 8u);
    EXPECT_EQ(U32(del.payload, 4), 107u);
    Calendar(DeleteReply(CLDR_STATUS_DONE));
    EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_OK);
    vsh::settle();
    EXPECT_EQ(srvvcs_state.state, SRVVCS_START) << "back to the session";
    // The place is marked free and not closed up, so a later access to index 7 in this table finds
    // no note.
    EXPECT_EQ(srvvcs_state.table[7].note_id, SRVVCS_FREE_NOTE);
    EXPECT_TRUE(vsh::received(Who::Calendar).empty());
    // The PUT's end releases the ports; the answer to the last packet alone leaves the store in
    // the session.
    vsh::obex(vsh::obex_short(kPutDone, kSession));
    vsh::settle();
    EXPECT_EQ(srvvcs_state.state, SRVVCS_IDLE);
    EXPECT_TRUE(PortsReleased());

    vsh::clear_all();
    {
        SCOPED_TRACE("the calendar refuses the deletion");
        Put("/telecom/cal/7.vcs");
        // The list is read again for every PUT, so the deletion of the first round has no effect
        // on this table.
        Lists(Ids(100, 8));
        vsh::obex_next(kPutIndResp);
        PutNoBody(true);
        CalendarRequest(CLDR_NOTE_DELETE_REQ);
        Calendar(DeleteReply(CLDR_STATUS_FAILED));
        EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_NOT_ACCEPTABLE);
        vsh::obex(vsh::obex_short(kClosed, kSession));
    }
    vsh::settle();
    vsh::clear_all();
    {
        SCOPED_TRACE("a free index has nothing to delete");
        Put("/telecom/cal/7.vcs");
        // Three ids leave index 7 unused. The peer's wish is fulfilled already, so the answer is a
        // success without a request to the calendar.
        Lists(Ids(100, 3));
        vsh::obex_next(kPutIndResp);
        PutNoBody(true);
        EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_OK);
        EXPECT_TRUE(vsh::received(Who::Calendar).empty());
        vsh::obex(vsh::obex_short(kClosed, kSession));
    }
    vsh::settle();
    vsh::clear_all();
    {
        SCOPED_TRACE("an index beyond the table");
        Put("/telecom/cal/280.vcs");
        Lists(Ids(100, 3));
        vsh::obex_next(kPutIndResp);
        PutNoBody(true);
        // The indices end at 279. The PUT itself was accepted, and the refusal comes with the
        // data; its status differs from the one for a deletion the calendar turns down.
        EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_REFUSED);
        EXPECT_TRUE(vsh::received(Who::Calendar).empty());
    }
}
TEST(SrvvcsPutOne, WithoutBodyDeletesTheNote) { EXPECT_EQ(vsh::run(PutOneWithoutBody), 0); }

void PutOneWithoutStart() {
    Begin();
    Put("/telecom/cal/7.vcs");
    Lists(Ids(100, 8));
    vsh::obex_next(kPutIndResp);
    // The to-do has a subject but no date. In a PUT of one entry that counts as a deletion, so the
    // old note goes and no new id is asked for.
    PutData(Calendar(kTodoWithoutDue), true);
    const vsh::Received del = CalendarRequest(CLDR_NOTE_DELETE_REQ);
    EXPECT_EQ(U32(del.payload, 4), 107u);
    Calendar(DeleteReply(CLDR_STATUS_DONE));
    EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_OK);
    vsh::settle();
    EXPECT_TRUE(vsh::received(Who::Calendar).empty()) << "nothing stored";
    EXPECT_EQ(srvvcs_state.state, SRVVCS_START);
    EXPECT_EQ(srvvcs_state.table[7].note_id, SRVVCS_FREE_NOTE);
}
TEST(SrvvcsPutOne, WithoutStartDateDeletesAndStoresNothing) { EXPECT_EQ(vsh::run(PutOneWithoutStart), 0); }

void PutOneReplaces() {
    Begin();
    Put("/telecom/cal/2.vcs");
    Lists(Ids(100, 3));
    vsh::obex_next(kPutIndResp);
    // The object in two packets.
    const std::string text = Calendar(kMeeting);
    // The header takes 30 characters, so the cut at 40 falls inside "BEGIN:VEVENT". The store must
    // keep the broken line until the rest arrives.
    PutData(text.substr(0, 40), false);
    // A packet that is not the last is answered at once, before the calendar is asked anything;
    // the second packet is sent only then.
    EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_OK);
    PutData(text.substr(40), true);
    // The order is fixed: the old note is deleted, a new id obtained, then the note written. Each
    // request comes only after the reply to the one before.
    const vsh::Received del = CalendarRequest(CLDR_NOTE_DELETE_REQ);
    EXPECT_EQ(U32(del.payload, 4), 102u);
    Calendar(DeleteReply(CLDR_STATUS_DONE));
    CalendarRequest(CLDR_NOTE_ID_REQ);
    Calendar(NewIdReply(CLDR_STATUS_DONE, 555));
    const vsh::Received write = CalendarRequest(CLDR_NOTE_WRITE_REQ);
    CldrNote n{};
    // The unpacker works on a KMF message, so the recorded bytes are put back into one; m frees it
    // at the end of the function.
    Kmf m(write.payload);
    ASSERT_TRUE(cldr_kmf_note_write_req_unpack(m.p, &n));
    EXPECT_EQ(n.note_id, 555u);
    EXPECT_EQ(n.start_year, 2005);
    EXPECT_EQ(n.start_hour, 9);
    cldr_note_write_req_clean(&n);
    Calendar(WriteReply(CLDR_STATUS_DONE, 555));
    EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_OK);
    vsh::settle();
    // The index keeps its place and now points to the new note, so the name 2.vcs leads to note
    // 555 from here on.
    EXPECT_EQ(srvvcs_state.table[2].note_id, 555u);
    EXPECT_EQ(srvvcs_state.state, SRVVCS_START);
}
TEST(SrvvcsPutOne, ReplacesTheNoteOfTheIndex) { EXPECT_EQ(vsh::run(PutOneReplaces), 0); }

// A birthday waits for the time server; a failed answer ends the PUT with
// 116 and the session goes on.
void PutBirthdayTimeFails() {
    Begin();
    Put("/telecom/cal/5.vcs");
    // Two ids leave index 5 free, which is why no deletion comes before the request for a new id.
    Lists(Ids(100, 2));
    vsh::obex_next(kPutIndResp);
    PutData(Calendar(kBirthday), true);
    CalendarRequest(CLDR_NOTE_ID_REQ);
    Calendar(NewIdReply(CLDR_STATUS_DONE, 77));
    ASSERT_TRUE(vsh::take_key(Who::Time, 0x190A).has_value());
    // A well-formed answer with a valid date but status 0, so the refusal is caused by the status
    // and not by the content.
    vsh::send(TIME_RESOURCE, TimeReply(2025, 7, 1, 0));
    EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_REFUSED);
    vsh::settle();
    EXPECT_EQ(srvvcs_state.state, SRVVCS_START);
    EXPECT_EQ(srvvcs_state.session, kSession);
    EXPECT_TRUE(vsh::received(Who::Calendar).empty()) << "nothing written";
}
TEST(SrvvcsPutOne, TimeServerFailureAnswers116) { EXPECT_EQ(vsh::run(PutBirthdayTimeFails), 0); }

// ---- PUT of a new entry ----

void PutNew() {
    Begin();
    struct Case {
        const char* what;
        // The status the application puts into its answer: 2 for a note it has taken, 3 for one it
        // has refused.
        std::uint8_t app_status;
        std::uint8_t put_status;
    };
    const Case cases[] = {{"taken", 2, SRVVXX_PUT_OK}, {"refused", 3, SRVVXX_PUT_NOT_ACCEPTABLE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put("/telecom/cal/new.vcs");
        Lists(Ids(100, 2));
        vsh::obex_next(kPutIndResp);
        PutData(Calendar(kMeeting), true);
        auto ind = vsh::take_key(Who::App, 0x5D2C);
        ASSERT_TRUE(ind.has_value());
        // The note goes out as an indication, since the store does not address one particular
        // application.
        EXPECT_TRUE(ind->indication);
        ASSERT_GE(ind->payload.size(), 3u);
        EXPECT_EQ(ind->payload[2], 4) << "kind 4: a note pushed to the store";
        vsh::settle();
        EXPECT_TRUE(NothingFromStore(kPutDataResp)) << "the application answers first";
        // The first byte returns the transaction of the indication, the second is the message id
        // 0x2B, the third the status. The peer's PUT is answered from this status.
        vsh::app_send({ind->payload[0], 0x2B, c.app_status});
        EXPECT_EQ(NextPutStatus(), c.put_status);
        vsh::settle();
        EXPECT_EQ(srvvcs_state.state, SRVVCS_START);
        EXPECT_TRUE(vsh::received(Who::Calendar).empty()) << "the store itself writes nothing";
        vsh::obex(vsh::obex_short(kClosed, kSession));
        vsh::settle();
        vsh::clear_all();
    }
}
TEST(SrvvcsPutNew, HandedToTheApplicationsAndAnsweredAfterTheirStatus) { EXPECT_EQ(vsh::run(PutNew), 0); }

// A birthday is moved to its next occurrence and handed over as kind 0;
// the object's end in a packet that is not the last is answered as well.
// (A line counts as complete when the next one has begun: it might be
// folded onto that one.)
void PutNewBirthday() {
    Begin();
    Put("/telecom/cal/new.vcs");
    Lists({});
    vsh::obex_next(kPutIndResp);
    const std::string text = Calendar(kBirthday);
    // Cuts right after "END:" of the last line. That is enough to show that the line END:VEVENT
    // before it is complete and not continued, so the birthday can be taken although the packet is
    // not the last.
    const std::size_t end = text.find("END:VCALENDAR") + 4;
    PutData(text.substr(0, end), false);
    ASSERT_TRUE(vsh::take_key(Who::Time, 0x190A).has_value());
    vsh::send(TIME_RESOURCE, TimeReply(2025, 7, 1));
    auto ind = vsh::take_key(Who::App, 0x5D2C);
    ASSERT_TRUE(ind.has_value());
    // Other entries of the same PUT are handed over as kind 4; see PutNew.
    EXPECT_EQ(ind->payload[2], 0);
    ASSERT_GE(ind->payload.size(), 20u);
    // The year is big-endian at bytes 16 and 17: 07 EA is 2026.
    EXPECT_EQ(ind->payload[16] << 8 | ind->payload[17], 2026) << "the next occurrence";
    vsh::app_send({ind->payload[0], 0x2B, 2});
    EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_OK);
    // The additional line end begins another line after END:VCALENDAR, so the object counts as
    // finished before a final packet has come.
    PutData(text.substr(end) + "\r\n", false);
    EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_OK) << "the object's end";
    // The object is complete already; the empty last packet just has to be answered and must not
    // start another entry.
    PutData("", true);
    EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_OK);
    vsh::settle();
    EXPECT_EQ(srvvcs_state.state, SRVVCS_START);
    // The buffer is given back once the object has ended, not only when the session closes.
    EXPECT_EQ(srvvcs_state.buffer.data, nullptr);
    vsh::obex(vsh::obex_short(kPutDone, kSession));
    vsh::settle();
    EXPECT_EQ(srvvcs_state.state, SRVVCS_IDLE);
}
TEST(SrvvcsPutNew, BirthdayAndTheObjectsEnd) { EXPECT_EQ(vsh::run(PutNewBirthday), 0); }

// ---- PUT of the whole calendar ----

void PutWhole() {
    Begin();
    Put("/telecom/cal.vcs");
    Lists(Ids(100, 5));
    vsh::obex_next(kPutIndResp);
    const std::string text = Calendar(kMeeting + kUndated + kTodoWithoutDue);
    // Sixty characters reach into the DTSTART line, so the packet has no complete entry. It still
    // starts the deletions, which do not wait for the whole object.
    PutData(text.substr(0, 60), false);
    // Both kinds are deleted before anything else is asked.
    const vsh::Received kind0 = CalendarRequest(CLDR_NOTES_DELETE_ALL_REQ);
    // The second request is sent without waiting for the first reply, so both can be taken before
    // the calendar answers.
    const vsh::Received kind1 = CalendarRequest(CLDR_NOTES_DELETE_ALL_REQ);
    ASSERT_GE(kind1.payload.size(), 9u);
    EXPECT_EQ(kind0.payload[8], 0);
    EXPECT_EQ(kind1.payload[8], 1);
    vsh::settle();
    EXPECT_TRUE(vsh::received(Who::Calendar).empty());
    EXPECT_TRUE(NothingFromStore(kPutDataResp));
    Calendar(DeleteAllReply(CLDR_STATUS_DONE));
    // Having no to-do notes to delete is as good as having deleted them; the PUT goes on.
    Calendar(DeleteAllReply(CLDR_STATUS_NO_NOTES));
    EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_OK) << "the first part holds no whole entry";
    PutData(text.substr(60), false);
    // The meeting, then the to-do; the undated event is passed over.
    const std::uint32_t ids[] = {301, 302};
    // The entries are handled one after the other. The second id is asked for only when the first
    // note has been written.
    for (std::uint32_t id : ids) {
        CalendarRequest(CLDR_NOTE_ID_REQ);
        Calendar(NewIdReply(CLDR_STATUS_DONE, id));
        CalendarRequest(CLDR_NOTE_WRITE_REQ);
        Calendar(WriteReply(CLDR_STATUS_DONE, id));
    }
    // One answer for the packet, after both of its entries are stored, not one per entry.
    EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_OK);
    // The last packet: an empty End-of-Body.
    PutData("", true);
    EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_OK);
    vsh::settle();
    EXPECT_TRUE(vsh::received(Who::Calendar).empty());
    EXPECT_EQ(srvvcs_state.state, SRVVCS_START);
    EXPECT_EQ(srvvcs_state.table[0].note_id, 301u);
    // The undated event keeps its position as a free place, so the to-do lands at index 2,
    // matching its position in the object.
    EXPECT_EQ(srvvcs_state.table[1].note_id, SRVVCS_FREE_NOTE);
    EXPECT_EQ(srvvcs_state.table[2].note_id, 302u);
    // Counts the entries dealt with and not the notes written: the meeting, the undated event and
    // the to-do.
    EXPECT_EQ(srvvcs_state.stored, 3);
}
TEST(SrvvcsPutAll, DeletesBothKindsFirstThenWritesEachEntry) { EXPECT_EQ(vsh::run(PutWhole), 0); }

void PutWholeFailures() {
    Begin();
    struct Case {
        const char* what;
        std::uint8_t first, second;
    };
    const Case cases[] = {{"calendar notes not deleted", CLDR_STATUS_FAILED, CLDR_STATUS_DONE},
                          {"to-do notes not deleted", CLDR_STATUS_DONE, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put("/telecom/cal.vcs");
        Lists({});
        vsh::obex_next(kPutIndResp);
        PutData(Calendar(kMeeting), true);
        CalendarRequest(CLDR_NOTES_DELETE_ALL_REQ);
        CalendarRequest(CLDR_NOTES_DELETE_ALL_REQ);
        // Both replies are sent even when the first is a failure, since both requests are already
        // out and the PUT is answered after them.
        Calendar(DeleteAllReply(c.first));
        Calendar(DeleteAllReply(c.second));
        EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_BAD_REQUEST);
        vsh::settle();
        // Nothing of the new calendar is written when the old one could not be removed, so the two
        // are not mixed.
        EXPECT_TRUE(vsh::received(Who::Calendar).empty());
        EXPECT_EQ(srvvcs_state.state, SRVVCS_START);
        vsh::obex(vsh::obex_short(kClosed, kSession));
        vsh::settle();
        vsh::clear_all();
    }
    {
        SCOPED_TRACE("a write refused (the calendar's to-do notes full)");
        Put("/telecom/cal.vcs");
        Lists({});
        vsh::obex_next(kPutIndResp);
        // Two meetings, so that the check below can show that the second is not tried after the
        // first was refused.
        PutData(Calendar(kMeeting + kMeeting), true);
        CalendarRequest(CLDR_NOTES_DELETE_ALL_REQ);
        CalendarRequest(CLDR_NOTES_DELETE_ALL_REQ);
        Calendar(DeleteAllReply(CLDR_STATUS_DONE));
        Calendar(DeleteAllReply(CLDR_STATUS_DONE));
        CalendarRequest(CLDR_NOTE_ID_REQ);
        // The refusal comes with the request for an id, so no write request follows and the PUT
        // ends at this point.
        Calendar(NewIdReply(CLDR_STATUS_CLASS_FULL, 0));
        EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_NOT_ACCEPTABLE);
        vsh::settle();
        EXPECT_TRUE(vsh::received(Who::Calendar).empty());
    }
}
TEST(SrvvcsPutAll, DeletionAndWriteFailures) { EXPECT_EQ(vsh::run(PutWholeFailures), 0); }

// 280 entries are the most a whole-store PUT takes: passed-over entries
// count too, so one written entry behind 279 (or 280) of them is the 280th
// (or the 281st).
void PutWholeLimit() {
    Begin();
    struct Case {
        unsigned undated;
        std::uint8_t status;
        bool written;
    };
    // 279 passed-over entries and the meeting make 280, which still fits; with 280 before it the
    // meeting is number 281 and is not stored.
    const Case cases[] = {{279, SRVVXX_PUT_OK, true}, {280, SRVVXX_PUT_NOT_ACCEPTABLE, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.undated);
        Put("/telecom/cal.vcs");
        Lists({});
        vsh::obex_next(kPutIndResp);
        std::string entries;
        for (unsigned i = 0; i < c.undated; ++i) entries += kUndated;
        // The dated entry stands last, so a request for an id proves that the entries before it
        // were counted without being written.
        PutData(Calendar(entries + kMeeting), true);
        CalendarRequest(CLDR_NOTES_DELETE_ALL_REQ);
        CalendarRequest(CLDR_NOTES_DELETE_ALL_REQ);
        Calendar(DeleteAllReply(CLDR_STATUS_DONE));
        Calendar(DeleteAllReply(CLDR_STATUS_DONE));
        // When the limit is exceeded the calendar gets no further request, so waiting for one
        // would fail.
        if (c.written) {
            CalendarRequest(CLDR_NOTE_ID_REQ);
            Calendar(NewIdReply(CLDR_STATUS_DONE, 900));
            CalendarRequest(CLDR_NOTE_WRITE_REQ);
            Calendar(WriteReply(CLDR_STATUS_DONE, 900));
        }
        EXPECT_EQ(NextPutStatus(), c.status);
        vsh::settle();
        EXPECT_TRUE(vsh::received(Who::Calendar).empty());
        vsh::obex(vsh::obex_short(kClosed, kSession));
        vsh::settle();
        vsh::clear_all();
    }
}
TEST(SrvvcsPutAll, The281stEntryAnswers117) { EXPECT_EQ(vsh::run(PutWholeLimit), 0); }

// ---- PUT of the information log ----

void PutInfoLog() {
    Begin();
    Put("/telecom/cal/info.log");
    vsh::settle();
    // Sent although the announcement was not answered, to show that data does not draw an answer
    // either.
    PutData("IEL:0x04\r\n", true);
    vsh::settle();
    EXPECT_TRUE(NothingFromStore(kPutIndResp));
    EXPECT_TRUE(NothingFromStore(kPutDataResp));
    EXPECT_TRUE(vsh::received(Who::Calendar).empty());
    // The session stays taken during this silence; only its end below makes the store free again.
    EXPECT_EQ(srvvcs_state.session, kSession);
    vsh::obex(vsh::obex_short(kClosed, kSession));
    vsh::settle();
    EXPECT_EQ(srvvcs_state.state, SRVVCS_IDLE);
    EXPECT_EQ(srvvcs_state.session, 0);
    EXPECT_TRUE(PortsReleased());
}
TEST(SrvvcsPutInfo, NeverAnswered) { EXPECT_EQ(vsh::run(PutInfoLog), 0); }

// ---- The session's end ----

// 0x3627 in each operation at a step that waits: idle, the session free,
// the three ports released.
void SessionClosedEverywhere() {
    Begin();
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. Each one leaves
        // the store waiting for a reply or for the peer.
        void (*to_step)();
    };
    const Case cases[] = {
        {"GET of one entry reading the list", [] { Get("/telecom/cal/3.vcs"); }},
        {"GET of one entry reading the note",
         [] {
             Get("/telecom/cal/0.vcs");
             Lists({5});
             vsh::obex(vsh::obex_std(kGetData, kSession));
         }},
        {"GET of the whole calendar between answers",
         [] {
             Get("/telecom/cal.vcs");
             Lists({5, 6}, std::vector<std::uint32_t>{});
             vsh::obex(vsh::obex_std(kGetData, kSession));
             CalendarRequest(CLDR_NOTE_READ_REQ);
             // The reply brings the GET to its first answer. With two notes listed this is not the
             // last one, so the store is left between two answers.
             Calendar(ReadReply(Note{}));
         }},
        {"GET of the information log", [] {
             Get("/telecom/cal/info.log");
             Lists({}, std::vector<std::uint32_t>{});
         }},
        {"PUT of one entry deleting",
         [] {
             Put("/telecom/cal/0.vcs");
             Lists({5});
             PutNoBody(true);
         }},
        {"PUT of the whole calendar deleting",
         [] {
             Put("/telecom/cal.vcs");
             Lists({});
             // The deletion requests are out and stay unanswered, so the session ends while their
             // replies are still due.
             PutData(Calendar(kMeeting), false);
         }},
        {"PUT of a new entry waiting for the application",
         [] {
             Put("/telecom/cal/x.vcs");
             Lists({});
             PutData(Calendar(kMeeting), true);
         }},
    };
    // Taken once before the loop, so every operation has to return to the same number of blocks
    // and a leak in one round is not taken over into the next.
    const std::uint32_t blocks = kt::live_blocks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.to_step();
        vsh::settle();
        // Makes sure that the operation really was under way; otherwise the checks after the close
        // would hold for a store that had been idle all along.
        EXPECT_NE(srvvcs_state.state, SRVVCS_IDLE);
        // Removes what the operation sent, so the port releases found afterwards belong to the
        // session's end.
        vsh::clear_all();
        vsh::obex(vsh::obex_short(kClosed, kSession));
        vsh::settle();
        EXPECT_EQ(srvvcs_state.state, SRVVCS_IDLE);
        EXPECT_EQ(srvvcs_state.session, 0);
        EXPECT_TRUE(PortsReleased());
        EXPECT_EQ(srvvcs_state.buffer.data, nullptr);
        vsh::clear_all();
        EXPECT_EQ(kt::live_blocks(), blocks) << "phone memory left behind";
    }
}
TEST(SrvvcsSession, ClosedEndsEveryOperation) { EXPECT_EQ(vsh::run(SessionClosedEverywhere), 0); }

// ---- Outside input ----

void MalformedInput() {
    Begin();
    {
        SCOPED_TRACE("a list reply cut short ends the GET without an answer");
        Get("/telecom/cal.vcs");
        CalendarRequest(CLDR_NOTE_IDS_REQ);
        const Bytes good = ListReply(CLDR_STATUS_END, {1, 2, 3}, 3);
        // The last byte is missing, so the third id is incomplete. The reply is rejected as a
        // whole rather than used for the two ids that are intact.
        Calendar(Bytes(good.begin(), good.end() - 1));
        vsh::settle();
        EXPECT_EQ(srvvcs_state.state, SRVVCS_IDLE);
        EXPECT_TRUE(PortsReleased());
        EXPECT_TRUE(NothingFromStore(kGetIndResp));
    }
    vsh::clear_all();
    {
        SCOPED_TRACE("a put data message cut inside its body is dropped");
        Put("/telecom/cal/0.vcs");
        Lists({5});
        vsh::obex_next(kPutIndResp);
        // Built by hand because PutData sends a whole message. The lengths inside still describe
        // the full body after the cut below.
        Bytes cut = vsh::obex_std(kPutData, kSession, {vsh::body_item(Calendar(kMeeting), true)}, kFinal);
        // The body is longer than 30 characters, so the cut falls within it and leaves the headers
        // before it whole.
        cut.resize(cut.size() - 30);
        vsh::obex(cut);
        vsh::settle();
        EXPECT_TRUE(NothingFromStore(kPutDataResp));
        EXPECT_TRUE(vsh::received(Who::Calendar).empty());
        // Dropping the message changes nothing in the operation, so the peer can still send a
        // proper one.
        EXPECT_EQ(srvvcs_state.state, SRVVCS_PUT_ONE);
        // The whole message afterwards is taken.
        PutNoBody(true);
        CalendarRequest(CLDR_NOTE_DELETE_REQ);
        Calendar(DeleteReply(CLDR_STATUS_DONE));
        EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_OK);
        vsh::obex(vsh::obex_short(kClosed, kSession));
    }
    vsh::settle();
    vsh::clear_all();
    {
        SCOPED_TRACE("a send request of two bytes in idle is dropped");
        // A transaction and the message id 0x20, with nothing after them: the note and the choice
        // of transport are both absent, so no connection may be started.
        vsh::app_send({7, 0x20});
        vsh::settle();
        EXPECT_EQ(srvvcs_state.state, SRVVCS_IDLE);
        EXPECT_TRUE(vsh::received(Who::Obex).empty());
    }
}
TEST(SrvvcsInput, MalformedRepliesAndMessages) { EXPECT_EQ(vsh::run(MalformedInput), 0); }

}  // namespace

}  // namespace srvvcs_test
