// The copy to calendar on a running UI task: the date picker's stand-in
// answers at once, the calendar server's stand-in answers in the UI task,
// the real multipart dialog is the date editor and is driven by its keys;
// the outcome notes are seen at the note service and ended as the note
// service ends them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CalendarServer.h"
#include "cldr_icon.h"
#include "RtcDeleg.h"
#include "cldr_copyto.h"
#include "dialog_harness.h"
#include "gen_app.h"
#include "multipart_deleg.h"
#include "note_panels.h"
#include "panel_server.h"
#include "service_recorder.h"
#include "sm_runtime.h"
#include "text.h"
#include "ui_scenario.h"
#include "ui_services.h"

namespace cldr_copyto_test {
namespace {

using namespace dialog_test;

constexpr std::uint16_t kCalendarObject = 0x44;
constexpr std::uint16_t kNoteEnded = 0x41;
constexpr std::uint16_t kKeyAccept = 0xE003, kKeyBack = 0xE004;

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
// icon, dated 2001-02-03.
CldrNote* MakeNote(std::uint16_t units, std::uint16_t type, std::uint32_t icon) {
    auto* n = SM_AllocZeroed<CldrNote>();
    n->type = type;
    n->icon = icon;
    n->start_year = n->end_year = 2001;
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
    RtcDelegResetForTest();
    RtcDelegDateForTest(2004, 6, 7);
    InUi([] { calendar_server_standin_create(kCalendarObject); });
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
std::u16string TextOf(const CldrRecordedNote& n) { return std::u16string(n.subject.begin(), n.subject.end()); }

// A note one character too long, of the caller's own type, without the date editor: the first
// 160 characters written as type 8 with the default icon, the caller's
// dates kept, the cleared fields cleared, the server's id; the success
// note; result 0 with the caller's length back during the result.
void LongNoteWithoutEditor() {
    Setup();
    calendar_standin_note_id_set(0, 77);
    Start(MakeNote(161, 0x40, 0x8000005E), CLDR_COPY_NO_DATE_EDITOR);
    ASSERT_TRUE(NotesShown(1));
    EXPECT_EQ(Notes()[0], &NOTE_WAIT);
    ASSERT_EQ(RtcDelegRequestsForTest().size(), 1u);
    EXPECT_EQ(RtcDelegRequestsForTest()[0], (std::vector<OocWord>{1, 8, 0, 0, 0, 1, 0}));
    EXPECT_EQ(calendar_standin_note_id_requests(), (std::vector<std::uint8_t>{0}));
    const auto notes = calendar_standin_notes();
    ASSERT_EQ(notes.size(), 1u);
    const CldrNote& f = notes[0].fields;
    EXPECT_EQ(f.subject_length, 160);
    EXPECT_EQ(notes[0].subject.size(), 160u);
    EXPECT_EQ(notes[0].subject[159], 'a' + 159 % 26);
    EXPECT_EQ(f.text1_length | f.number_length | f.block_length, 0);
    EXPECT_EQ(f.type, 8);
    EXPECT_EQ(f.icon, 0x8000005Fu);
    EXPECT_EQ(f.note_id, 77u);
    EXPECT_EQ(f.transaction, 1);
    EXPECT_EQ(f.category, 0);
    EXPECT_EQ(f.reserved3 | f.reserved8 | f.reserved50, 0u);
    EXPECT_EQ(f.start_year, 2001) << "without the editor the picked date is not the note's";
    EXPECT_EQ(f.end_day, 3);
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
    ASSERT_EQ(calendar_standin_notes().size(), 1u);
    EXPECT_EQ(calendar_standin_notes()[0].fields.subject_length, 160);
    EXPECT_EQ(calendar_standin_notes()[0].fields.type, 1) << "other types stay";
    EndNote(2, 0);
    ASSERT_TRUE(Done());
    FreeNote();

    Setup();
    Start(MakeNote(0, 4, 0x8000005C), CLDR_COPY_NO_DATE_EDITOR);
    ASSERT_TRUE(NotesShown(1));
    ASSERT_EQ(calendar_standin_notes().size(), 1u);
    std::u16string name;
    InUi([&] {
        const std::uint8_t index = cldr_icon_index_get(0x8000005C);
        ASSERT_EQ(index, 2);
        const ucs2_char* t = text_get(TEXT_ID(cldr_icon_table[index].text_id), text_current_language);
        for (; t && *t; ++t) name += static_cast<char16_t>(*t);
    });
    EXPECT_EQ(name, u"Birthday");
    EXPECT_EQ(TextOf(calendar_standin_notes()[0]), name);
    EndNote(2, 0);
    ASSERT_TRUE(Done());
    EXPECT_EQ(g_note->subject_length, 0) << "the caller's length";
    FreeNote();
}

// The date editor shows the picked date; accepted, it is the note's start
// and end; back in the editor is a cancel without a write.
void DateEditor() {
    Setup();
    Start(MakeNote(5, 1, 0x8000005E), 0);
    void* editor = nullptr;
    ASSERT_TRUE(SettleUntil([&] {
        InUi([&] { editor = DialogOfClass(&multipart_delegApplication_Class); });
        return editor && PanelOf(editor);
    }));
    EXPECT_TRUE(calendar_standin_notes().empty());
    Key(kKeyAccept);
    ASSERT_TRUE(NotesShown(1));
    ASSERT_EQ(calendar_standin_notes().size(), 1u);
    const auto written = calendar_standin_notes();
    const CldrNote& f = written[0].fields;
    EXPECT_EQ(f.start_year, 2004);
    EXPECT_EQ(f.start_month, 6);
    EXPECT_EQ(f.start_day, 7);
    EXPECT_EQ(f.end_year, 2004);
    EXPECT_EQ(f.end_day, 7);
    EndNote(2, 0);
    ASSERT_TRUE(Done());
    EXPECT_EQ(g_seen[0].result, CLDR_COPY_DONE);
    FreeNote();

    Setup();
    Start(MakeNote(5, 1, 0x8000005E), 0);
    ASSERT_TRUE(SettleUntil([&] {
        InUi([&] { editor = DialogOfClass(&multipart_delegApplication_Class); });
        return editor && PanelOf(editor);
    }));
    Key(kKeyBack);
    ASSERT_TRUE(Done());
    EXPECT_EQ(g_seen[0].result, CLDR_COPY_CANCELLED);
    EXPECT_TRUE(calendar_standin_notes().empty());
    EXPECT_TRUE(Notes().empty());
    FreeNote();

    // Dismissed by its owner with the editor open: the editor goes too and
    // reports to no one; no result, only the close.
    Setup();
    Start(MakeNote(200, 1, 0x8000005E), 0);
    ASSERT_TRUE(SettleUntil([&] {
        InUi([&] { editor = DialogOfClass(&multipart_delegApplication_Class); });
        return editor && PanelOf(editor);
    }));
    InUi([] { ooc_send0(g_app, CLDR_COPY_END); });
    ASSERT_TRUE(Done());
    ASSERT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; }));
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].event, CLDR_COPY_CLOSED);
    EXPECT_EQ(g_note->subject_length, 200) << "the caller's length back";
    EXPECT_TRUE(calendar_standin_notes().empty());
    FreeNote();
}

// The date picker's cancel and failure, the calendar's refusals and the
// ways the outcome note ends.
struct Case {
    const char* what;
    OocWord picker;         // the picker's kind
    std::uint8_t id_status;
    std::uint8_t write_status;
    const void* note;       // the note shown, or null
    OocWord end_b, end_c;   // how it ends
    std::uint32_t result;
    unsigned id_requests, writes;
};

void Outcomes() {
    const Case cases[] = {
        {"cancelled in the picker", 2, 0, 0, nullptr, 0, 0, CLDR_COPY_CANCELLED, 0, 0},
        {"the picker's other kind", 3, 0, 0, nullptr, 0, 0, CLDR_COPY_FAILED, 0, 0},
        {"no id: memory full, note run out", 1, 2, 0, &NOTE_NOTICE, 2, 0, CLDR_COPY_CANCELLED, 1, 0},
        {"no id: type full, note left", 1, 3, 0, &NOTE_NOTICE, 1, 0, CLDR_COPY_FAILED, 1, 0},
        {"no id: failure", 1, 1, 0, nullptr, 0, 0, CLDR_COPY_FAILED, 1, 0},
        {"write: full", 1, 0, 2, &NOTE_NOTICE, 2, 0, CLDR_COPY_DONE, 1, 1},
        {"write: refused", 1, 0, 10, &NOTE_NOTICE, 2, 0, CLDR_COPY_DONE, 1, 1},
        {"write: refused, note left", 1, 0, 10, &NOTE_NOTICE, 2, 1, CLDR_COPY_FAILED, 1, 1},
        {"write: failure 9", 1, 0, 9, nullptr, 0, 0, CLDR_COPY_FAILED, 1, 1},
        {"write: failure 11", 1, 0, 11, nullptr, 0, 0, CLDR_COPY_FAILED, 1, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Setup();
        RtcDelegAnswerForTest(k.picker);
        calendar_standin_note_id_set(k.id_status, 5);
        calendar_standin_note_write_set(k.write_status);
        Start(MakeNote(3, 1, 0x8000005E), CLDR_COPY_NO_DATE_EDITOR);
        if (k.note) {
            ASSERT_TRUE(NotesShown(1));
            EXPECT_EQ(Notes()[0], k.note);
            EndNote(k.end_b, k.end_c);
        }
        ASSERT_TRUE(Done());
        ASSERT_EQ(g_seen.size(), 2u);
        EXPECT_EQ(g_seen[0].result, k.result);
        EXPECT_EQ(calendar_standin_note_id_requests().size(), k.id_requests);
        EXPECT_EQ(calendar_standin_notes().size(), k.writes);
        EXPECT_EQ(g_note->subject_length, 3);
        FreeNote();
    }
    EXPECT_EQ(GenApp_LiveCount(), 0u);
}

// The calendar server's stand-in lives in the UI task.
void RunPhone(void (*scenario)()) {
    PhoneExtras extras;
    extras.routes = {{kCalendarObject, ui_scenario::kUi}};
    UsePhoneExtras(extras);
    dialog_test::Run(scenario);
}

TEST(CldrCopyto, LongEmptyAndCallerTypedNotesWithoutTheDateEditor) { RunPhone(LongNoteWithoutEditor); }
TEST(CldrCopyto, DateEditorAcceptedCancelledAndDismissedOpen) { RunPhone(DateEditor); }
TEST(CldrCopyto, PickerCancelRefusalsAndNoteEnds) { RunPhone(Outcomes); }

}  // namespace
}  // namespace cldr_copyto_test
