// The copy to calendar on a running UI task: the date picker is the real
// date and time delegate on a scripted phone clock (date and time set: it
// answers at once with today's date; else its question and date editor
// driven by keys), the real calendar server answers in the UI task (on the
// permanent memory of a test folder, its date-and-time reads answered by
// the calendar tests' fake time server), the real multipart dialog is the
// date editor and is driven by its keys; the outcome notes are seen at the
// note service and ended as the note service ends them. What the copy
// wrote is read back from the server with 0x7D; the server's refusals come
// from real situations (a full class, a full memory, a note the server
// cannot take, no date and time).
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "cldr_icon.h"
#include "cldr_copyto.h"
#include "cldr_server.h"
#include "cldr_server_object.h"
#include "cldr_store_test_support.h"
#include "cldr_test_peers.h"
#include "dialog_harness.h"
#include "gen_app.h"
#include "kmf_msg.h"
#include "multipart_deleg.h"
#include "note_panels.h"
#include "panel_server.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "dialog_frame.h"
#include "rtc_deleg_test_clock.h"
#include "service_recorder.h"
#include "sm_runtime.h"
#include "text.h"
#include "ui_scenario.h"
#include "ui_services.h"

namespace cldr_copyto_test {
namespace {

using namespace dialog_test;

constexpr std::uint16_t kCalendarObject = 0x44, kTimeObject = 0x7E, kClientObject = 0x7D;
// The phone's time server, which the date and time delegate reads: scripted.
constexpr std::uint16_t kPhoneTimeObject = 0x1D;
constexpr std::uint16_t kNoteEnded = 0x41;
constexpr std::uint16_t kKeyAccept = 0xE003, kKeyBack = 0xE004;
// The transaction of the tests' own requests (the copy's are 1).
constexpr std::uint8_t kClientTransaction = 0x7F;

using Bytes = std::vector<std::uint8_t>;

// ---- The calendar server's answers to the copy ----
//
// The server's replies pass its reply port: the tests' port records each
// with the request it answers, then sends it as the server would.

struct Exchange {
    Bytes request, reply;
};
std::mutex g_exchange_lock;
std::vector<Exchange> g_exchanges;
CldrServerPorts g_ports;

Bytes BytesOf(const std::uint8_t* m) { return m ? Bytes(m, m + CM_KMFMes_GetLength(m)) : Bytes{}; }

void RecordingReply(CalendarServer* server, CldrRequestEntry* entry, std::uint8_t* reply) {
    {
        std::lock_guard<std::mutex> lock(g_exchange_lock);
        g_exchanges.push_back({BytesOf(entry ? entry->request : nullptr), BytesOf(reply)});
    }
    cldr_fake_time::Ports()->reply(server, entry, reply);
}

// The copy's exchanges of a request id (its transaction 1, not the tests').
std::vector<Exchange> Exchanges(std::uint8_t id) {
    std::lock_guard<std::mutex> lock(g_exchange_lock);
    std::vector<Exchange> out;
    for (const Exchange& e : g_exchanges)
        if (e.request.size() > 1 && e.request[1] == id && e.request[0] != kClientTransaction) out.push_back(e);
    return out;
}

// The classes the copy asked note ids for (0x95).
std::vector<std::uint8_t> IdRequests() {
    std::vector<std::uint8_t> out;
    for (const Exchange& e : Exchanges(CLDR_NOTE_ID_REQ)) out.push_back(e.request.size() > 2 ? e.request[2] : 0xFF);
    return out;
}

std::uint8_t StatusOf(const Bytes& reply) { return reply.size() > 2 ? reply[2] : 0xFF; }
std::uint32_t IdOf(const Bytes& reply) {
    return reply.size() < 8 ? 0 : static_cast<std::uint32_t>(reply[4]) << 24 | reply[5] << 16 | reply[6] << 8 | reply[7];
}

// A note write the copy sent (0x65), as the server received it, with the
// server's answer.
struct Written {
    CldrNote fields;                // its part pointers cleared
    std::vector<ucs2_char> subject; // subject_length units
    Bytes reply;
};
std::vector<Written> Writes() {
    std::vector<Written> out;
    for (const Exchange& e : Exchanges(CLDR_NOTE_WRITE_REQ)) {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(e.request.size()));
        std::memcpy(m, e.request.data(), e.request.size());
        Written w{};
        w.reply = e.reply;
        CldrNote n{};
        EXPECT_TRUE(cldr_kmf_note_write_req_unpack(m, &n));
        w.fields = n;
        if (n.subject) w.subject.assign(n.subject, n.subject + n.subject_length);
        cldr_note_write_req_clean(&n);
        w.fields.text1 = w.fields.subject = w.fields.number = nullptr;
        w.fields.block = nullptr;
        CM_KMFMes_Free(m);
        out.push_back(std::move(w));
    }
    return out;
}

// A note as the server reads it back (0x7E to the tests' 0x7D).
struct Stored {
    CldrNoteRead fields;            // its part pointers cleared
    std::vector<ucs2_char> subject; // subject_length units
    std::uint8_t status;
};
Stored ReadBack(std::uint32_t note_id) {
    cldr_client::Clear();
    const Bytes request = {kClientTransaction, CLDR_NOTE_READ_REQ, 0, 0, static_cast<std::uint8_t>(note_id >> 24),
                           static_cast<std::uint8_t>(note_id >> 16), static_cast<std::uint8_t>(note_id >> 8),
                           static_cast<std::uint8_t>(note_id), 0xFF, 0xFF, 0xFF, 0xFF};  // no occurrence: the note
    dialog_test::InUi([&] { cldr_client::Send(request); });
    Stored out{};
    out.status = 0xFF;
    EXPECT_TRUE(dialog_test::SettleUntil([] { return !cldr_client::Id(CLDR_NOTE_READ_RESP).empty(); }));
    const std::vector<Bytes> got = cldr_client::Id(CLDR_NOTE_READ_RESP);
    if (got.empty()) return out;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(got[0].size()));
    std::memcpy(m, got[0].data(), got[0].size());
    CldrNoteRead n{};
    EXPECT_TRUE(cldr_kmf_note_read_resp_unpack(m, &n));
    CM_KMFMes_Free(m);
    out.fields = n;
    out.status = n.status;
    if (n.subject) out.subject.assign(n.subject, n.subject + n.subject_length);
    cldr_note_read_resp_clean(&n);
    out.fields.text1 = out.fields.subject = out.fields.number = nullptr;
    out.fields.block = nullptr;
    return out;
}

// Sends a request from the tests' client and waits for its reply.
Bytes Ask(const Bytes& request) {
    cldr_client::Clear();
    dialog_test::InUi([&] { cldr_client::Send(request); });
    const std::uint8_t id = static_cast<std::uint8_t>(request[1] + 1);
    EXPECT_TRUE(dialog_test::SettleUntil([id] { return !cldr_client::Id(id).empty(); }));
    const std::vector<Bytes> got = cldr_client::Id(id);
    return got.empty() ? Bytes{} : got[0];
}

// Another writer's calendar note through the server: its id (0x95), then
// its write (0x65), of the largest size when `largest`; the write's status.
std::uint8_t OtherWriterNote(bool largest) {
    const Bytes id = Ask({kClientTransaction, CLDR_NOTE_ID_REQ, 0, 0});
    if (StatusOf(id) != CLDR_STATUS_DONE) return StatusOf(id);
    cst::Request r(IdOf(id), CLDR_TYPE_MEETING, cst::D(2004, 6, 8));
    if (largest) r.parts(256, 160, 48, 1);
    r.note.transaction = kClientTransaction;
    std::uint8_t* m = cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, &r.note);
    const Bytes write(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return StatusOf(Ask(write));
}

// ---- The store, filled and emptied directly (in the UI task) ----

CldrStore* Store() { return &srvcldr_server()->store; }

// `n` calendar notes without parts, on ids after the last handed out,
// which the counter then passes.
void FillClass(std::uint16_t n) {
    dialog_test::InUi([n] {
        CldrStore* s = Store();
        const std::uint32_t first = s->note_id_counter + 1;
        for (std::uint16_t i = 0; i < n; ++i) {
            cst::Request r(first + i, CLDR_TYPE_MEETING, cst::D(2003, 1, static_cast<std::uint8_t>(1 + i % 28), 8, 0));
            ASSERT_EQ(cst::Write(s, r), CLDR_STATUS_DONE) << i;
        }
        s->note_id_counter = first + n - 1;
        srvcldr_note_id_store(s);
    });
}

// Calendar notes of the largest size until the permanent memory takes no
// further one (before the class is full).
void FillMemory() {
    dialog_test::InUi([] {
        CldrStore* s = Store();
        std::uint8_t st = CLDR_STATUS_DONE;
        std::uint32_t id = s->note_id_counter;
        while (st == CLDR_STATUS_DONE && s->category_count[0] < 250) {
            cst::Request r(++id, CLDR_TYPE_MEETING, cst::D(2003, 1, 1));
            r.parts(259, 160, 48, 1);
            st = cst::Write(s, r);
        }
        ASSERT_EQ(st, CLDR_STATUS_MEMORY_FULL);
        s->note_id_counter = id;
        srvcldr_note_id_store(s);
    });
}

// The memory full to the last note without parts, and then one note of the
// largest size deleted: room for one note of that size, and no more. A
// largest note written into that room leaves less than a note of three
// characters takes.
void FillMemoryButOne() {
    FillMemory();
    dialog_test::InUi([] {
        CldrStore* s = Store();
        std::uint32_t id = s->note_id_counter;
        while (cldr_note_record_reserve(s, cldr_note_record_size_get(0, 0, 0, 0)) == PMM_OK) {
            cst::Request r(++id, CLDR_TYPE_MEETING, cst::D(2003, 1, 2));
            ASSERT_EQ(srvcldr_note_add(s, cst::Build(s, r)), CLDR_STATUS_DONE);
        }
        s->note_id_counter = id;
        srvcldr_note_id_store(s);
        ASSERT_EQ(s->index[0].start.day, 1) << "a note of the largest size";
        ASSERT_EQ(srvcldr_note_delete(s, s->index[0].record), CLDR_STATUS_DONE);
    });
}

void EmptyStore() {
    dialog_test::InUi([] {
        CldrStore* s = Store();
        while (s->count) ASSERT_EQ(srvcldr_note_delete(s, s->index[s->count - 1].record), CLDR_STATUS_DONE);
    });
}

struct Seen {
    std::uint16_t event;
    std::uint32_t result;
    std::uint16_t length_then;  // the caller's note's text length during the result
};

std::vector<Seen> g_seen;
CldrNote* g_note = nullptr;
std::uint32_t g_mode = 0;
void* g_app = nullptr;

void Listen() {
    g_seen.clear();
    OnResult([](const Result& r) {
        if (r.event == CLDR_COPY_RESULT)
            g_seen.push_back({r.event, *ooc_as<const std::uint32_t>(r.a1), static_cast<std::uint16_t>(g_note ? g_note->subject_length : 0)});
        else if (r.event == CLDR_COPY_CLOSED)
            g_seen.push_back({r.event, 0, 0});
    });
}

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

// A caller's note: `units` characters 'a', 'b', ... of the given type and
// icon, dated 2003-02-03 (the calendar takes no date before 2002).
CldrNote* MakeNote(std::uint16_t units, std::uint16_t type, std::uint32_t icon) {
    auto* n = SM_AllocZeroed<CldrNote>();
    n->type = type;
    n->icon = icon;
    n->start_year = n->end_year = 2003;
    n->start_month = n->end_month = 2;
    n->start_day = n->end_day = 3;
    n->category = 7, n->reserved3 = 5, n->reserved8 = 6, n->reserved50 = 9;
    n->subject_length = units;
    if (units) {
        n->subject = SM_AllocZeroed<ucs2_char>(units + 1u);
        for (std::uint16_t i = 0; i < units; ++i) n->subject[i] = static_cast<ucs2_char>('a' + i % 26);
    }
    return n;
}

void Setup() {
    Listen();
    service_recorder::reset();
    rtc_test_clock::Reset();
    rtc_test_clock::Set(2004, 6, 7, 10, 0, 0);
    EmptyStore();
    cldr_fake_time::Set({2004, 6, 7, 10, 0, 0, 0});
    std::lock_guard<std::mutex> lock(g_exchange_lock);
    g_exchanges.clear();
}

void Start(CldrNote* note, std::uint32_t mode) {
    g_note = note;
    g_mode = mode;
    InUi([] {
        g_app = cldr_copytoApplication_create(0, Caller());
        ASSERT_NE(g_app, nullptr);
        EXPECT_EQ(cldr_copytoApplication(0, Caller()), nullptr) << "one at a time";
        ooc_send(g_app, CLDR_COPY_START, ooc_ptr(g_note), ooc_ptr(&g_mode), 0);
    });
}

bool NotesShown(std::size_t n) {
    return SettleUntil([n] { return Notes().size() >= n; });
}
void EndNote(OocWord b, OocWord c) {
    InUi([b, c] { ooc_send(g_app, PANELAPP_NOTIFIED, kNoteEnded, b, c); });
}
bool Done() {
    return SettleUntil([] { return cldr_copyto_live() == 0 && !g_seen.empty() && g_seen.back().event == CLDR_COPY_CLOSED; });
}
void FreeNote() {
    InUi([] {
        cldr_note_write_req_free(&g_note);
    });
}
std::u16string TextOf(const std::vector<ucs2_char>& units) { return std::u16string(units.begin(), units.end()); }

// The one note the copy wrote, written: its write as sent, and the note
// read back from the server under the id the server answered.
struct Copied {
    Written sent;
    Stored stored;
};
Copied TheWrittenNote() {
    Copied c{};
    const std::vector<Written> writes = Writes();
    EXPECT_EQ(writes.size(), 1u);
    if (writes.empty()) return c;
    c.sent = writes[0];
    EXPECT_EQ(StatusOf(c.sent.reply), CLDR_STATUS_DONE);
    c.stored = ReadBack(IdOf(c.sent.reply));
    EXPECT_EQ(c.stored.status, CLDR_STATUS_DONE);
    return c;
}

// A note one character too long, of the caller's own type, without the date editor: the first
// 160 characters written as type 8 with the default icon, the caller's
// dates kept, the cleared fields cleared, under the id the server handed
// out; the success note; result 0 with the caller's length back during the
// result.
void LongNoteWithoutEditor() {
    Setup();
    Start(MakeNote(161, 0x40, 0x8000005E), CLDR_COPY_NO_DATE_EDITOR);
    ASSERT_TRUE(NotesShown(1));
    EXPECT_EQ(Notes()[0], &NOTE_WAIT);
    ASSERT_EQ(rtc_test_clock::Starts().size(), 1u);
    EXPECT_EQ(rtc_test_clock::Words(rtc_test_clock::Starts()[0]), (std::vector<std::uint32_t>{1, 8, 0, 0, 0, 1, 0}));
    EXPECT_EQ(IdRequests(), (std::vector<std::uint8_t>{0}));
    const std::vector<Exchange> ids = Exchanges(CLDR_NOTE_ID_REQ);
    ASSERT_EQ(ids.size(), 1u);
    ASSERT_EQ(StatusOf(ids[0].reply), CLDR_STATUS_DONE);
    const Copied c = TheWrittenNote();
    const CldrNote& f = c.sent.fields;
    EXPECT_EQ(f.note_id, IdOf(ids[0].reply)) << "the id the server handed out";
    EXPECT_EQ(f.transaction, 1);
    EXPECT_EQ(f.reserved3 | f.reserved8 | f.reserved50, 0u);
    EXPECT_EQ(IdOf(c.sent.reply), f.note_id);
    const CldrNoteRead& n = c.stored.fields;
    EXPECT_EQ(n.note_id, f.note_id);
    EXPECT_EQ(n.subject_length, 160);
    ASSERT_EQ(c.stored.subject.size(), 160u);
    EXPECT_EQ(c.stored.subject[0], 'a');
    EXPECT_EQ(c.stored.subject[159], 'a' + 159 % 26);
    EXPECT_EQ(n.text1_length | n.number_length | n.block_length, 0);
    EXPECT_EQ(n.type, 8);
    EXPECT_EQ(n.icon, 0x8000005Fu);
    EXPECT_EQ(n.category, 0);
    EXPECT_EQ(n.start_year, 2003) << "without the editor the picked date is not the note's";
    EXPECT_EQ(n.start_month, 2);
    EXPECT_EQ(n.start_day, 3);
    EXPECT_EQ(n.end_day, 3);
    EXPECT_TRUE(g_seen.empty());
    EndNote(2, 0);
    ASSERT_TRUE(Done());
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].event, CLDR_COPY_RESULT);
    EXPECT_EQ(g_seen[0].result, CLDR_COPY_DONE);
    EXPECT_EQ(g_seen[0].length_then, 161) << "the caller's length back before the result";
    FreeNote();

    // 160 characters are written whole; an empty text takes its type's
    // default name (the caller's note keeps its length 0).
    Setup();
    Start(MakeNote(160, 1, 0x8000005E), CLDR_COPY_NO_DATE_EDITOR);
    ASSERT_TRUE(NotesShown(1));
    {
        const Copied w = TheWrittenNote();
        EXPECT_EQ(w.stored.fields.subject_length, 160);
        EXPECT_EQ(w.stored.fields.type, 1) << "other types stay";
        EXPECT_EQ(w.stored.fields.icon, 0x8000005Eu);
    }
    EndNote(2, 0);
    ASSERT_TRUE(Done());
    FreeNote();

    Setup();
    Start(MakeNote(0, 4, 0x8000005C), CLDR_COPY_NO_DATE_EDITOR);
    ASSERT_TRUE(NotesShown(1));
    std::u16string name;
    InUi([&] {
        const std::uint8_t index = cldr_icon_index_get(0x8000005C);
        ASSERT_EQ(index, 2);
        const ucs2_char* t = text_get(TEXT_ID(cldr_icon_table[index].text_id), text_current_language);
        for (; t && *t; ++t) name += static_cast<char16_t>(*t);
    });
    EXPECT_EQ(name, u"Birthday");
    {
        const Copied w = TheWrittenNote();
        EXPECT_EQ(TextOf(w.sent.subject), name);
        EXPECT_EQ(TextOf(w.stored.subject), name);
        EXPECT_EQ(w.stored.fields.type, 4);
    }
    EndNote(2, 0);
    ASSERT_TRUE(Done());
    EXPECT_EQ(g_note->subject_length, 0) << "the caller's length";
    FreeNote();
}

void* EditorOpen() {
    void* editor = nullptr;
    EXPECT_TRUE(SettleUntil([&] {
        InUi([&] { editor = DialogOfClass(&multipart_delegApplication_Class); });
        return editor && PanelOf(editor);
    }));
    return editor;
}

// The date editor shows the picked date; accepted, it is the note's start
// and end; back in the editor is a cancel without a write.
void DateEditor() {
    Setup();
    Start(MakeNote(5, 1, 0x8000005E), 0);
    ASSERT_NE(EditorOpen(), nullptr);
    EXPECT_EQ(IdRequests().size(), 1u) << "the id before the editor";
    EXPECT_TRUE(Writes().empty());
    Key(kKeyAccept);
    ASSERT_TRUE(NotesShown(1));
    {
        const Copied w = TheWrittenNote();
        const CldrNoteRead& f = w.stored.fields;
        EXPECT_EQ(f.start_year, 2004);
        EXPECT_EQ(f.start_month, 6);
        EXPECT_EQ(f.start_day, 7);
        EXPECT_EQ(f.end_year, 2004);
        EXPECT_EQ(f.end_month, 6);
        EXPECT_EQ(f.end_day, 7);
    }
    EndNote(2, 0);
    ASSERT_TRUE(Done());
    EXPECT_EQ(g_seen[0].result, CLDR_COPY_DONE);
    FreeNote();

    Setup();
    Start(MakeNote(5, 1, 0x8000005E), 0);
    ASSERT_NE(EditorOpen(), nullptr);
    Key(kKeyBack);
    ASSERT_TRUE(Done());
    EXPECT_EQ(g_seen[0].result, CLDR_COPY_CANCELLED);
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(Notes().empty());
    std::uint16_t count = 0xFFFF;
    InUi([&] { count = Store()->count; });
    EXPECT_EQ(count, 0) << "nothing stored";
    FreeNote();

    // Dismissed by its owner with the editor open: the editor goes too and
    // reports to no one; no result, only the close.
    Setup();
    Start(MakeNote(200, 1, 0x8000005E), 0);
    ASSERT_NE(EditorOpen(), nullptr);
    InUi([] { ooc_send0(g_app, CLDR_COPY_END); });
    ASSERT_TRUE(Done());
    ASSERT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; }));
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].event, CLDR_COPY_CLOSED);
    EXPECT_EQ(g_note->subject_length, 200) << "the caller's length back";
    EXPECT_TRUE(Writes().empty());
    FreeNote();
}

// The date picker's cancel and failure, the calendar's refusals and the
// ways the outcome note ends. Each refusal is the server's answer to a
// real situation.
enum class Situation {
    None,
    MemoryFull,           // the permanent memory takes no further note: 0x95 answers 2
    ClassFull,            // 250 calendar notes: 0x95 answers 3
    ClassFilledMeanwhile, // 249, and another writer's 250th while the editor is open: the write answers 3
    MemoryFilledMeanwhile,  // room for one note, taken by another writer while the editor is open: the write answers 2
    UnreadableDate,       // the caller's note dated 2003-02-30: the write answers 4
    NoDateAndTime,        // the time server answers the date-and-time read with a failure: the write answers 11
};

// The date picker (the date and time delegate) with the phone's clock: set
// (status 1 at once, today's date); without a date, its question answered
// and Back in its date editor, then its note that the date is not set seen
// (status 2); without a date, its question left with the end key (status 3).
enum class Picker { Set, DateBack, Refused };

// Drives the delegate's dialogs for the picker's case.
void DrivePicker(Picker picker) {
    if (picker == Picker::Set) return;
    auto note_shown = [] {
        return SettleUntil([] {
            const rtc_delegApplication* d = rtc_test_clock::Delegate();
            return d && d->g.state == RTC_WAIT_NOTE;
        });
    };
    auto end_note = [](bool yes) {
        bool ended = false;
        InUi([&ended, yes] { ended = rtc_test_clock::EndNote(yes); });
        EXPECT_TRUE(ended);
    };
    ASSERT_TRUE(note_shown()) << "the delegate's question";
    if (picker == Picker::Refused) {
        end_note(false);
        return;
    }
    end_note(true);
    ASSERT_TRUE(SettleUntil([] {
        const rtc_delegApplication* d = rtc_test_clock::Delegate();
        const auto* editor = d ? static_cast<const DialogFrame*>(d->editor) : nullptr;
        return d && d->g.state == RTC_WAIT_DATE && editor && editor->state == 2 &&
               editor->panel_state == SM_PANEL_OPEN_REPLACEABLE;
    })) << "the delegate's date editor";
    Key(kKeyBack);
    ASSERT_TRUE(note_shown()) << "the date is still not set";
    end_note(true);
}

struct Case {
    const char* what;
    Picker picker;
    Situation situation;
    const void* note;       // the note shown, or null
    OocWord end_b, end_c;   // how it ends
    std::uint32_t result;
    std::uint8_t id_status, write_status;  // the server's answers (0xFF: none)
    unsigned id_requests, writes;
};

void Outcomes() {
    constexpr std::uint8_t kNone = 0xFF;
    const Case cases[] = {
        {"cancelled in the picker", Picker::DateBack, Situation::None, nullptr, 0, 0, CLDR_COPY_CANCELLED, kNone,
         kNone, 0, 0},
        {"the picker's question refused", Picker::Refused, Situation::None, nullptr, 0, 0, CLDR_COPY_FAILED, kNone,
         kNone, 0, 0},
        {"no id: memory full, note run out", Picker::Set, Situation::MemoryFull, &NOTE_NOTICE, 2, 0, CLDR_COPY_CANCELLED,
         CLDR_STATUS_MEMORY_FULL, kNone, 1, 0},
        {"no id: memory full, note left", Picker::Set, Situation::MemoryFull, &NOTE_NOTICE, 1, 0, CLDR_COPY_FAILED,
         CLDR_STATUS_MEMORY_FULL, kNone, 1, 0},
        {"no id: class full, note left", Picker::Set, Situation::ClassFull, &NOTE_NOTICE, 1, 0, CLDR_COPY_FAILED,
         CLDR_STATUS_CLASS_FULL, kNone, 1, 0},
        {"no id: class full, note run out", Picker::Set, Situation::ClassFull, &NOTE_NOTICE, 2, 0, CLDR_COPY_CANCELLED,
         CLDR_STATUS_CLASS_FULL, kNone, 1, 0},
        {"write: memory filled meanwhile", Picker::Set, Situation::MemoryFilledMeanwhile, &NOTE_NOTICE, 2, 0, CLDR_COPY_DONE,
         CLDR_STATUS_DONE, CLDR_STATUS_MEMORY_FULL, 1, 1},
        {"write: class filled meanwhile", Picker::Set, Situation::ClassFilledMeanwhile, &NOTE_NOTICE, 2, 0, CLDR_COPY_DONE,
         CLDR_STATUS_DONE, CLDR_STATUS_CLASS_FULL, 1, 1},
        {"write: class filled meanwhile, note left", Picker::Set, Situation::ClassFilledMeanwhile, &NOTE_NOTICE, 2, 1,
         CLDR_COPY_FAILED, CLDR_STATUS_DONE, CLDR_STATUS_CLASS_FULL, 1, 1},
        {"write: refused, an unreadable date", Picker::Set, Situation::UnreadableDate, nullptr, 0, 0, CLDR_COPY_FAILED,
         CLDR_STATUS_DONE, CLDR_STATUS_INVALID, 1, 1},
        {"write: no date and time", Picker::Set, Situation::NoDateAndTime, nullptr, 0, 0, CLDR_COPY_FAILED, CLDR_STATUS_DONE,
         CLDR_STATUS_NO_TIME, 1, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Setup();
        if (k.picker != Picker::Set) rtc_test_clock::SetParts(false, true);
        if (k.situation == Situation::MemoryFull) FillMemory();
        if (k.situation == Situation::ClassFull) FillClass(250);
        if (k.situation == Situation::ClassFilledMeanwhile) FillClass(249);
        if (k.situation == Situation::MemoryFilledMeanwhile) FillMemoryButOne();
        if (k.situation == Situation::NoDateAndTime) cldr_fake_time::Set({2004, 6, 7, 10, 0, 0, 0}, false);
        CldrNote* note = MakeNote(3, 1, 0x8000005E);
        if (k.situation == Situation::UnreadableDate) note->start_day = note->end_day = 30;
        const bool editor =
            k.situation == Situation::ClassFilledMeanwhile || k.situation == Situation::MemoryFilledMeanwhile;
        Start(note, editor ? 0 : CLDR_COPY_NO_DATE_EDITOR);
        DrivePicker(k.picker);
        if (editor) {
            ASSERT_NE(EditorOpen(), nullptr);
            EXPECT_EQ(OtherWriterNote(k.situation == Situation::MemoryFilledMeanwhile), CLDR_STATUS_DONE)
                << "the other writer's note";
            Key(kKeyAccept);
        }
        if (k.note) {
            ASSERT_TRUE(NotesShown(1));
            EXPECT_EQ(Notes()[0], k.note);
            EndNote(k.end_b, k.end_c);
        }
        ASSERT_TRUE(Done());
        ASSERT_EQ(g_seen.size(), 2u);
        EXPECT_EQ(g_seen[0].result, k.result);
        const std::vector<Exchange> ids = Exchanges(CLDR_NOTE_ID_REQ);
        const std::vector<Written> writes = Writes();
        EXPECT_EQ(ids.size(), k.id_requests);
        EXPECT_EQ(writes.size(), k.writes);
        EXPECT_EQ(ids.empty() ? kNone : StatusOf(ids[0].reply), k.id_status);
        EXPECT_EQ(writes.empty() ? kNone : StatusOf(writes[0].reply), k.write_status);
        if (!writes.empty() && k.write_status != CLDR_STATUS_DONE) {
            EXPECT_EQ(writes[0].fields.note_id, IdOf(ids[0].reply)) << "the handed-out id, refused for its note";
            EXPECT_EQ(ReadBack(IdOf(ids[0].reply)).status, CLDR_STATUS_INVALID) << "nothing stored under it";
        }
        EXPECT_EQ(g_note->subject_length, 3);
        FreeNote();
    }
    cldr_fake_time::Set({2004, 6, 7, 10, 0, 0, 0});
    EXPECT_EQ(GenApp_LiveCount(), 0u);
}

// The calendar server, its fake time server and the tests' client live in
// the UI task, on the permanent memory of a fresh test folder.
void (*g_scenario)() = nullptr;

void OnTheServer() {
    ASSERT_TRUE(pmm_started());
    InUi([] {
        cldr_fake_time::Reset();
        cldr_fake_time::Create(kTimeObject);
        g_ports = *cldr_fake_time::Ports();
        g_ports.reply = RecordingReply;
        srvcldr_ports_set(&g_ports);
        ASSERT_NE(cldr_test::ServerStart(kCalendarObject), nullptr);
        cldr_client::Create(kClientObject);
        rtc_test_clock::Create(kPhoneTimeObject);
    });
    if (!::testing::Test::HasFatalFailure()) g_scenario();
    InUi([] {
        rtc_test_clock::Stop();
        cldr_test::ServerStop();
    });
    pmm_stop();
}

void RunPhone(void (*scenario)()) {
    PhoneExtras extras;
    extras.routes = {{kCalendarObject, ui_scenario::kUi}, {kTimeObject, ui_scenario::kUi}, {kClientObject, ui_scenario::kUi},
                     {kPhoneTimeObject, ui_scenario::kUi}};
    // The permanent memory starts with the phone, before its groups.
    pmm_test_folder_anew();
    extras.before_groups = [] { pmm_init(); };
    UsePhoneExtras(extras);
    g_scenario = scenario;
    dialog_test::Run(OnTheServer);
}

TEST(CldrCopyto, LongEmptyAndCallerTypedNotesWithoutTheDateEditor) { RunPhone(LongNoteWithoutEditor); }
TEST(CldrCopyto, DateEditorAcceptedCancelledAndDismissedOpen) { RunPhone(DateEditor); }
TEST(CldrCopyto, PickerCancelRefusalsAndNoteEnds) { RunPhone(Outcomes); }

}  // namespace
}  // namespace cldr_copyto_test
