// The save dialog's two front ends on a running UI task (the dialogs'
// harness) with the phonebook server in its own task on a fresh permanent
// memory and the real save dialog, text query and number type dialog:
// MemSaveApplication as other applications meet it (0x8560 in, 0x8561
// out), and msave_appApplication as the Contacts menu starts it, with a
// recorder in the place of the menu server.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "dialog_harness.h"
#include "editor_app.h"
#include "host/fatal.h"
#include "kmf_params.h"
#include "mbr_browser.h"
#include "menu_server.h"
#include "msave_app.h"
#include "msave_dlg_app.h"
#include "memsave_drive.h"
#include "msave_wrapper.h"
#include "msave_wrapper_fuzz_entry.h"
#include "object_recorder.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_field.h"
#include "pb_protocol.h"
#include "pb_test_phone.h"
#include "query_deleg_driver.h"
#include "tasks.h"
#include "text.h"
#include "ui_scenario.h"

namespace msave_app_test {

using namespace dialog_test;
namespace rec = object_recorder;

enum Slot { kMenu };
constexpr std::uint16_t kSettingsObject = 0x41;

// ---- What a requester of MemSaveApplication gets ----

struct Answer {
    OocWord kind;
    MemSaveAnswer a;
    bool record;
};
std::vector<Answer> g_answers;

void Listen() {
    g_answers.clear();
    ClearResults();
    rec::Clear();
    OnResult([](const Result& r) {
        if (r.event != MEMSAVE_APP_ANSWER) return;
        auto* a = ooc_as<MemSaveAnswer>(r.a2);
        g_answers.push_back({r.a1, a ? *a : MemSaveAnswer{}, a != nullptr});
        if (a) os_block_dealloc(a);
    });
}

ucs2_char* Block(const std::u16string& s) {
    auto* t = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>((s.size() + 1) * 2)));
    std::memcpy(t, s.c_str(), (s.size() + 1) * 2);
    return t;
}
struct Params {
    bool requester = true;
    std::u16string name, number, other;
    bool with_name = false, with_number = false, with_other = false;
    std::uint8_t kind = MEMSAVE_KIND_NUMBER;
    std::uint8_t sub_type = 10;
    std::uint8_t memory = 0xFE;
    std::uint16_t location = 0xFFFF;
};
MemSaveParams* Make(const Params& p) {
    auto* r = static_cast<MemSaveParams*>(os_block_alloc(sizeof(MemSaveParams)));
    std::memset(r, 0, sizeof *r);
    r->requester = p.requester ? Caller() : nullptr;
    if (p.with_name) r->name = Block(p.name);
    if (p.with_number) r->number = Block(p.number);
    if (p.with_other) r->other_text = Block(p.other);
    r->location = p.location;
    r->entry_header = 255;
    r->memory = p.memory;
    r->sub_type = p.sub_type;
    r->field_index = 128;
    r->kind = p.kind;
    r->follow_up = 0;
    return r;
}
void Send(const Params& p) {
    InUi([&] { ooc_send1(MemSaveApplication_object(), MEMSAVE_APP_SAVE, ooc_ptr(Make(p))); });
}

msave_dlgApplication* Dialog() {
    return msave_dlg_exists() ? static_cast<msave_dlgApplication*>(DialogOfClass(&msave_dlgApplication_Class))
                              : nullptr;
}
bool Busy() {
    bool busy = false;
    InUi([&] { busy = MemSaveApplication_object()->save_dialog != nullptr; });
    return busy;
}
bool DialogGone() {
    bool gone = false;
    InUi([&] { gone = !msave_dlg_exists(); });
    return gone;
}
void Query(std::uint16_t prompt, const std::u16string& shown, const std::u16string& typed, const char* what) {
    ASSERT_TRUE(SettleUntil(query_driver::Shown, 40)) << what;
    InUi([&] {
        const QueryParams* q = query_driver::Params();
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->prompt, TEXT_ID(prompt)) << what;
    });
    EXPECT_EQ(query_driver::ShownText(), shown) << what;
    bool ok = false;
    InUi([&] { ok = query_driver::Accept(typed); });
    ASSERT_TRUE(ok) << what;
}
void QueryEnds(OocWord reason, const char* what) {
    ASSERT_TRUE(SettleUntil(query_driver::Shown, 40)) << what;
    bool ok = false;
    InUi([&] { ok = query_driver::Cancel(reason); });
    ASSERT_TRUE(ok) << what;
}
// The dialog's note ended as the notes service ends it.
void EndNote(int text, const char* what) {
    ASSERT_TRUE(SettleUntil([] {
        bool note = false;
        InUi([&] { note = Dialog() && Dialog()->g.state == MSAVE_S_NOTE; });
        return note && !rec::Notes().empty();
    }, 40)) << what;
    EXPECT_EQ(rec::Notes().back().text, text) << what;
    rec::Clear();
    InUi([&] { ooc_send(Dialog(), PANELAPP_NOTIFIED, 65, 2, 2); });
}
void Answered(std::size_t n, const char* what) {
    ASSERT_TRUE(SettleUntil([&] { return g_answers.size() >= n && !Busy() && DialogGone(); }, 40)) << what;
    EXPECT_EQ(g_answers.size(), n) << what;
}

// ---- The phone ----

void Up() {
    pb_test_phone::UiUp(kSettingsObject);
    pb_test_phone::Up();
    if (::testing::Test::HasFatalFailure()) return;
    InUi([] {
        const auto here = static_cast<std::uint8_t>(os_running_task_get());
        std::uint8_t* routes = rec::Routes();
        for (std::uint16_t o : {MENU_SERVER_OBJECT, MSAVE_APP_OBJECT}) routes[o] = here;
        rec::UseRoutes();
        ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, MENU_SERVER_RESOURCE), 0);
        rec::Clear();
        if (!EditorApp_object()) EditorApp_create(EDITOR_APP_OBJECT);
        msave_appApplication_forget();
        msave_appApplication_create(MSAVE_APP_OBJECT);
        ooc_send0(msave_appApplication_instance(), CL_START);
    });
}
void Down() {
    InUi([] { msave_appApplication_forget(); });
}
void OnPhone(void (*body)()) { pb_test_phone::OnPhone(Up, body, Down, kSettingsObject); }

// ---- MemSaveApplication ----

// Kind 1: the number given, the name asked for; saved, answered kind 0
// with the entry's place and status 1.
void SavedNumber() {
    Listen();
    Params p;
    p.with_number = true, p.number = u"0401";
    Send(p);
    ASSERT_TRUE(Busy());
    Query(MSAVE_TXT_NAME_PROMPT, u"", u"Ann", "name");
    EndNote(MSAVE_TXT_SAVED, "saved");
    Answered(1, "answer");
    const Answer& a = g_answers.back();
    EXPECT_EQ(a.kind, MEMSAVE_SAVED);
    ASSERT_TRUE(a.record);
    EXPECT_EQ(a.a.status, 1);
    EXPECT_EQ(a.a.memory, PB_MEM_PHONE);
    EXPECT_NE(a.a.location, 0);
    EXPECT_NE(a.a.location, 0xFFFF);
    EXPECT_EQ(a.a.left_how, 0);
}
TEST(MemSaveApplication, SavesTheGivenNumberAndAnswersItsPlace) { OnPhone(SavedNumber); }

// Leaving the dialog: kind 2 both for Back (left_how 129) and for the
// other way out (128); nothing saved: kind 1.
void LeftAndNothing() {
    struct Case {
        const char* what;
        OocWord reason;
        OocWord kind;
        std::uint8_t left_how;
    };
    for (const Case& c : {Case{"back", QUERY_BACK, MEMSAVE_LEFT, 129}, Case{"left", QUERY_LEFT, MEMSAVE_LEFT, 128}}) {
        SCOPED_TRACE(c.what);
        Listen();
        Params p;
        p.kind = MEMSAVE_KIND_NEW;
        Send(p);
        QueryEnds(c.reason, c.what);
        Answered(1, c.what);
        EXPECT_EQ(g_answers.back().kind, c.kind);
        EXPECT_EQ(g_answers.back().a.left_how, c.left_how);
        EXPECT_EQ(g_answers.back().a.location, 0) << "no entry";
    }
    // A new entry with both texts left empty: nothing saved.
    Listen();
    Params p;
    p.kind = MEMSAVE_KIND_NEW;
    Send(p);
    Query(MSAVE_TXT_NAME_PROMPT, u"", u"", "name");
    Query(MSAVE_TXT_NUMBER_PROMPT, u"", u"", "number");
    EndNote(MSAVE_TXT_NOTHING, "nothing");
    Answered(1, "nothing");
    EXPECT_EQ(g_answers.back().kind, MEMSAVE_NOTHING);
    EXPECT_EQ(g_answers.back().a.left_how, 0);
}
TEST(MemSaveApplication, AnswerKindsOfTheWaysOut) { OnPhone(LeftAndNothing); }

// A request while its own dialog runs is answered at once (kind 1, status
// 33) and its record and texts freed; the running one goes on. So is a
// request with an unknown kind, reported as a failed check; a request
// without requester runs the dialog and answers nobody.
void BusyUnknownAndNoRequester() {
    Listen();
    Params first;
    first.kind = MEMSAVE_KIND_NEW;
    Send(first);
    ASSERT_TRUE(SettleUntil(query_driver::Shown, 40));
    unsigned blocks = 0, after = 0;
    InUi([&] { blocks = LiveBlocks(); });
    Params second;
    second.with_name = second.with_number = second.with_other = true;
    second.name = u"Bob", second.number = u"0402", second.other = u"b@x";
    Send(second);
    InUi([&] { after = LiveBlocks(); });
    ASSERT_EQ(g_answers.size(), 1u) << "answered at once";
    EXPECT_EQ(g_answers[0].kind, MEMSAVE_NOTHING);
    EXPECT_EQ(g_answers[0].a.status, MEMSAVE_STATUS_BUSY);
    EXPECT_EQ(after, blocks) << "the request and its texts freed";
    EXPECT_TRUE(Busy()) << "the first request still runs";
    QueryEnds(QUERY_BACK, "the first");
    Answered(2, "the first");
    EXPECT_EQ(g_answers[1].kind, MEMSAVE_LEFT);

    // Unknown kinds, at the edges of the known ones.
    for (std::uint8_t kind : {2, 5, 10, 12, 255}) {
        SCOPED_TRACE(int(kind));
        Listen();
        const unsigned long reports = host::assert_report_count();
        Params p;
        p.kind = kind;
        p.with_name = true, p.name = u"Cy";
        InUi([&] { blocks = LiveBlocks(); });
        Send(p);
        InUi([&] { after = LiveBlocks(); });
        EXPECT_EQ(host::assert_report_count(), reports + 1);
        ASSERT_EQ(g_answers.size(), 1u);
        EXPECT_EQ(g_answers[0].kind, MEMSAVE_NOTHING);
        EXPECT_EQ(g_answers[0].a.status, MEMSAVE_STATUS_BUSY);
        EXPECT_FALSE(Busy());
        EXPECT_TRUE(DialogGone());
        EXPECT_EQ(after, blocks);
    }
    // Without requester: the dialog runs, nobody is answered.
    Listen();
    Params none;
    none.requester = false;
    none.with_number = true, none.number = u"0404";
    Send(none);
    Query(MSAVE_TXT_NAME_PROMPT, u"", u"Dee", "name");
    EndNote(MSAVE_TXT_SAVED, "saved");
    ASSERT_TRUE(SettleUntil([] { return !Busy() && DialogGone(); }, 40));
    EXPECT_TRUE(g_answers.empty());
}
TEST(MemSaveApplication, BusyAndUnknownKindsAnsweredAtOnce) { OnPhone(BusyUnknownAndNoRequester); }

// When another owner's save dialog runs, a request is answered at once.
void OtherOwnersDialog() {
    Listen();
    void* other = nullptr;
    InUi([&] { other = msave_dlgApplication_create(0, Caller()); });
    ASSERT_NE(other, nullptr);
    Params p;
    p.with_number = true, p.number = u"0405";
    Send(p);
    ASSERT_EQ(g_answers.size(), 1u);
    EXPECT_EQ(g_answers[0].kind, MEMSAVE_NOTHING);
    EXPECT_EQ(g_answers[0].a.status, MEMSAVE_STATUS_BUSY);
    EXPECT_FALSE(Busy());
    InUi([&] { ooc_send0(other, GEN_APP_TERMINATE); });
    ASSERT_TRUE(SettleUntil(DialogGone, 40));
}
TEST(MemSaveApplication, AnotherOwnersDialogAnsweredAtOnce) { OnPhone(OtherOwnersDialog); }

// ---- The translation ----

struct Seen : memsave_drive::Served {
    bool ok = false;
};
Seen Translate(const MemSaveParams* p) {
    Seen s;
    InUi([&] {
        MsaveStart r{};
        void* requester = nullptr;
        s.ok = msave_wrapper_translate(p, &r, &requester);
        if (!s.ok) return;
        memsave_drive::Describe(r, &s);
        kmf_sb_seq_free(r.fields);
    });
    return s;
}

// Kinds to modes and notes; the fields in their order (other text, name,
// number), each cut at its limit: at it and one beyond; the record's place
// and flags; no record: a new entry in the memory in use.
void Translation() {
    struct KindCase {
        std::uint8_t kind;
        std::int32_t mode;
        std::uint8_t notes;
    };
    for (const KindCase& c : {KindCase{0, MSAVE_MODE_NEW, 1}, KindCase{1, MSAVE_MODE_NAME, 1},
                              KindCase{3, MSAVE_MODE_AS_GIVEN, 1}, KindCase{4, MSAVE_MODE_AS_GIVEN, 1},
                              KindCase{11, MSAVE_MODE_NAME, 0}}) {
        SCOPED_TRACE(int(c.kind));
        MemSaveParams p{};
        p.kind = c.kind, p.location = 7, p.entry_header = 1, p.memory = PB_MEM_PHONE, p.field_index = 128;
        p.follow_up = 1;
        const unsigned long reports = host::assert_report_count();
        const Seen s = Translate(&p);
        EXPECT_EQ(host::assert_report_count(), reports) << "a known kind";
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(s.mode, c.mode);
        EXPECT_EQ(s.notes, c.notes);
        EXPECT_EQ(s.follow_up, 1);
        EXPECT_EQ(s.field_index, 128);
        EXPECT_EQ(s.header, 1);
        EXPECT_EQ(s.memory, PB_MEM_PHONE);
        EXPECT_EQ(s.location, 7);
        EXPECT_TRUE(s.fields.empty());
    }
    struct LimitCase {
        std::size_t name, number, other;
        std::size_t name_kept, number_kept, other_kept;
    };
    for (const LimitCase& c : {LimitCase{50, 48, 60, 50, 48, 60}, LimitCase{51, 49, 61, 50, 48, 60},
                               LimitCase{1, 1, 1, 1, 1, 1}}) {
        SCOPED_TRACE(c.name);
        std::u16string name(c.name, u'n'), number(c.number, u'5'), other(c.other, u'o');
        MemSaveParams p{};
        p.kind = 3, p.location = 0xFFFF, p.entry_header = 255, p.memory = 0xFE, p.field_index = 128;
        p.sub_type = 8;
        p.name = const_cast<ucs2_char*>(reinterpret_cast<const ucs2_char*>(name.c_str()));
        p.number = const_cast<ucs2_char*>(reinterpret_cast<const ucs2_char*>(number.c_str()));
        p.other_text = const_cast<ucs2_char*>(reinterpret_cast<const ucs2_char*>(other.c_str()));
        const Seen s = Translate(&p);
        ASSERT_TRUE(s.ok);
        ASSERT_EQ(s.fields.size(), 3u);
        EXPECT_EQ(s.fields[0], (std::pair<std::uint8_t, std::u16string>{8, other.substr(0, c.other_kept)}));
        EXPECT_EQ(s.fields[1], (std::pair<std::uint8_t, std::u16string>{PB_FT_NAME, name.substr(0, c.name_kept)}));
        EXPECT_EQ(s.fields[2],
                  (std::pair<std::uint8_t, std::u16string>{PB_FT_NUMBER, number.substr(0, c.number_kept)}));
        EXPECT_EQ(s.number_types, std::vector<std::uint8_t>{8}) << "the sub type is the number's type";
    }
    const Seen none = Translate(nullptr);
    ASSERT_TRUE(none.ok);
    EXPECT_EQ(none.mode, MSAVE_MODE_NEW);
    EXPECT_EQ(none.notes, 1);
    EXPECT_EQ(none.follow_up, 1);
    EXPECT_EQ(none.field_index, 128);
    EXPECT_EQ(none.header, 255);
    EXPECT_EQ(none.memory, 0xFE);
    EXPECT_EQ(none.location, 0xFFFF);
    EXPECT_TRUE(none.fields.empty());
}
TEST(MemSaveApplication, TranslationOfTheParameterRecord) { OnPhone(Translation); }

// ---- msave_appApplication ----

int MenuDones() {
    int n = 0;
    for (const rec::Message& m : rec::Messages(kMenu))
        if (m.payload == std::vector<std::uint8_t>{0, 0x06, 0, 0}) ++n;
    return n;
}
int MenuNotifies(std::uint16_t value) {
    int n = 0;
    for (const rec::Message& m : rec::Messages(kMenu))
        if (m.payload.size() == 4 && m.payload[1] == 0x04 && (m.payload[2] << 8 | m.payload[3]) == value) ++n;
    return n;
}
void Activate(std::uint16_t code) {
    InUi([&] {
        rec::SendFrom(rec::Object(kMenu), MENU_SERVER_RESOURCE, MSAVE_APP_OBJECT,
                      {0, MENU_OWNER_ACTIVATED, static_cast<std::uint8_t>(code >> 8),
                       static_cast<std::uint8_t>(code & 0xFF), 1, 0});
    });
    Settle();
}
std::uint8_t AppState() {
    std::uint8_t s = 0xFF;
    InUi([&] { s = msave_appApplication_instance()->app_state; });
    return s;
}
bool AppIdle() { return AppState() == MSAVE_APP_IDLE && DialogGone(); }
void Typed(const std::u16string& t) {
    InUi([&] {
        if (t.empty()) ooc_send(EditorApp_object(), EDITOR_CLEAR_TEXT, 0, 0, 0);
        else ooc_send(EditorApp_object(), EDITOR_SET_TEXT, 0, ooc_ptr(t.c_str()), 0);
    });
}
std::u16string TypedNow() {
    std::u16string t;
    InUi([&] { t = EditorApp_text(); });
    return t;
}

// 53: a new entry (name and number asked for), the menu told at the end;
// Back in the name: no menu message. Codes the application has no flow
// for, and an activation outside Idle, are ignored.
void MenuNewEntry() {
    EXPECT_EQ(AppState(), MSAVE_APP_IDLE);
    Activate(MSAVE_APP_MENU_NEW);
    EXPECT_EQ(AppState(), MSAVE_APP_SAVING);
    Activate(MSAVE_APP_MENU_TYPED);  // not Idle: ignored
    EXPECT_EQ(AppState(), MSAVE_APP_SAVING);
    InUi([] { EXPECT_EQ(Dialog()->request.mode, MSAVE_MODE_NEW); });
    Query(MSAVE_TXT_NAME_PROMPT, u"", u"Eve", "name");
    Query(MSAVE_TXT_NUMBER_PROMPT, u"", u"0406", "number");
    EndNote(MSAVE_TXT_SAVED, "saved");
    ASSERT_TRUE(SettleUntil(AppIdle, 40));
    EXPECT_EQ(MenuDones(), 1);

    rec::Clear();
    Activate(MSAVE_APP_MENU_NEW);
    QueryEnds(QUERY_BACK, "back");
    ASSERT_TRUE(SettleUntil(AppIdle, 40));
    EXPECT_EQ(MenuDones(), 0) << "back tells the menu nothing";

    for (std::uint16_t code : {52, 55, 2220, 2223, 801}) {
        Activate(code);
        EXPECT_EQ(AppState(), MSAVE_APP_IDLE) << code;
        EXPECT_TRUE(DialogGone()) << code;
    }
    EXPECT_TRUE(rec::Messages(kMenu).empty());
}
TEST(MsaveApp, MenuSavesANewEntry) { OnPhone(MenuNewEntry); }

// 2221: the idle screen's number in a number field, the name asked for
// (mode 0); empty idle screen: an empty number field. Back keeps the
// typed number and tells the menu nothing; saving clears it and tells the
// menu the function has ended.
void MenuTypedNumber() {
    Typed(u"");
    Activate(MSAVE_APP_MENU_TYPED);
    ASSERT_EQ(AppState(), MSAVE_APP_SAVING);
    InUi([] {
        const msave_dlgApplication* d = Dialog();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->request.mode, MSAVE_MODE_NAME);
        const kmf_sb_node* f = kmf_sb_seq_first(msave_appApplication_instance()->save_request->fields);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(kmf_sb_id(f), PB_FT_NUMBER);
        EXPECT_EQ(kmf_sb_bytes(f)[4], 128);
        EXPECT_EQ(f->next, nullptr);
        ucs2_char t[MSAVE_OTHER_UNITS];
        msave_field_text(f, t, MSAVE_OTHER_UNITS);
        EXPECT_EQ(t[0], 0) << "an empty number";
    });
    QueryEnds(QUERY_BACK, "back");
    ASSERT_TRUE(SettleUntil(AppIdle, 40));

    Typed(u"0407");
    rec::Clear();
    Activate(MSAVE_APP_MENU_TYPED);
    QueryEnds(QUERY_BACK, "back");
    ASSERT_TRUE(SettleUntil(AppIdle, 40));
    EXPECT_EQ(MenuDones(), 0);
    EXPECT_EQ(TypedNow(), u"0407") << "kept after Back";

    Activate(MSAVE_APP_MENU_TYPED);
    Query(MSAVE_TXT_NAME_PROMPT, u"", u"Fay", "name");
    EndNote(MSAVE_TXT_SAVED, "saved");
    ASSERT_TRUE(SettleUntil(AppIdle, 40));
    EXPECT_EQ(MenuDones(), 1);
    EXPECT_EQ(TypedNow(), u"") << "cleared once saved";
}
TEST(MsaveApp, MenuSavesTheTypedNumber) { OnPhone(MenuTypedNumber); }

// The number type dialog (waiting in its browser) reports `code` as it
// does when it ends, then goes with its browser (UI task).
void EndTypeDialog(std::uint8_t code) {
    auto* dialog = static_cast<nbrtypeApplication*>(msave_appApplication_instance()->type_dialog);
    ASSERT_NE(dialog, nullptr);
    void* browser = dialog->browser;
    NbrtypeResult r{};
    r.code = code;
    ooc_send1(msave_appApplication_instance(), NBRTYPE_RESULT, ooc_ptr(&r));
    if (browser && mbr_exists()) ooc_send0(browser, GEN_APP_TERMINATE);
    ooc_send0(dialog, GEN_APP_TERMINATE);
}

// The number type rows start the number type dialog with their operation
// (2222 with the typed number); Back from it: Idle, nothing told.
void MenuNumberType() {
    struct Case {
        std::uint16_t code;
        std::uint8_t operation;
    };
    // An entry to browse to, so that the dialog waits in the browser.
    pb_test_phone::Write({{u"Ann", u"0401"}});
    Typed(u"0408");
    for (const Case& c : {Case{MSAVE_APP_MENU_TYPE, 14}, Case{MSAVE_APP_MENU_TYPE_6, 6},
                          Case{MSAVE_APP_MENU_TYPE_TYPED, 11}}) {
        SCOPED_TRACE(c.code);
        rec::Clear();
        Activate(c.code);
        ASSERT_EQ(AppState(), MSAVE_APP_TYPING);
        InUi([&] {
            const NbrtypeStart* t = msave_appApplication_instance()->type_request;
            EXPECT_EQ(t->operation, c.operation);
            EXPECT_EQ(t->field_index, 128);
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(t->text)),
                      c.code == MSAVE_APP_MENU_TYPE_TYPED ? u"0408" : u"");
            // The result of Back, as the dialog reports it.
            EndTypeDialog(NBRTYPE_BACK);
        });
        ASSERT_TRUE(SettleUntil([] {
            bool gone = false;
            InUi([&] { gone = !nbrtype_exists() && !mbr_exists(); });
            return gone && AppState() == MSAVE_APP_IDLE;
        }, 40));
        EXPECT_EQ(MenuDones(), 0);
    }
    // The other results: the menu told; for 2222 a result 4 asks for 2222
    // again and keeps the typed number, any other clears it.
    struct ResultCase {
        std::uint16_t code;
        std::uint8_t result;
        int notifies;
        bool cleared;
    };
    for (const ResultCase& c : {ResultCase{MSAVE_APP_MENU_TYPE_TYPED, NBRTYPE_NO_ENTRY, 1, false},
                                ResultCase{MSAVE_APP_MENU_TYPE_TYPED, NBRTYPE_DONE, 0, true},
                                ResultCase{MSAVE_APP_MENU_TYPE, NBRTYPE_NO_ENTRY, 0, false},
                                ResultCase{MSAVE_APP_MENU_TYPE_6, NBRTYPE_EXIT, 0, false}}) {
        SCOPED_TRACE(c.code * 10 + c.result);
        Typed(u"0409");
        rec::Clear();
        Activate(c.code);
        ASSERT_EQ(AppState(), MSAVE_APP_TYPING);
        InUi([&] {
            EndTypeDialog(c.result);
        });
        ASSERT_TRUE(SettleUntil([] {
            bool gone = false;
            InUi([&] { gone = !nbrtype_exists() && !mbr_exists(); });
            return gone && AppState() == MSAVE_APP_IDLE;
        }, 40));
        EXPECT_EQ(MenuDones(), 1);
        EXPECT_EQ(MenuNotifies(MSAVE_APP_MENU_TYPE_TYPED), c.notifies);
        EXPECT_EQ(TypedNow(), c.cleared ? u"" : u"0409");
    }
}
TEST(MsaveApp, MenuStartsTheNumberType) { OnPhone(MenuNumberType); }

// When the dialog it needs exists already (another owner's), the busy note
// (2231) and Idle; the menu is not told.
void MenuBusy() {
    void* other = nullptr;
    InUi([&] { other = msave_dlgApplication_create(0, Caller()); });
    ASSERT_NE(other, nullptr);
    Activate(MSAVE_APP_MENU_NEW);
    EXPECT_EQ(AppState(), MSAVE_APP_IDLE);
    bool busy_text = false;
    InUi([&] {
        const msave_appApplication* a = msave_appApplication_instance();
        EXPECT_EQ(a->save_dialog, nullptr);
        busy_text = a->note_attrs[2] == ooc_ptr(TEXT_ID(MSAVE_APP_TXT_BUSY));
    });
    EXPECT_TRUE(busy_text);
    EXPECT_EQ(MenuDones(), 0);
    InUi([&] { ooc_send0(other, GEN_APP_TERMINATE); });
    ASSERT_TRUE(SettleUntil(DialogGone, 40));

    InUi([&] { other = nbrtypeApplication_create(0, Caller()); });
    ASSERT_NE(other, nullptr);
    Activate(MSAVE_APP_MENU_TYPE);
    EXPECT_EQ(AppState(), MSAVE_APP_IDLE);
    InUi([&] { EXPECT_EQ(msave_appApplication_instance()->type_dialog, nullptr); });
    EXPECT_EQ(MenuDones(), 0);
    InUi([&] { ooc_send0(other, GEN_APP_TERMINATE); });
    ASSERT_TRUE(SettleUntil([] {
        bool gone = false;
        InUi([&] { gone = !nbrtype_exists(); });
        return gone;
    }, 40));
}
TEST(MsaveApp, BusyNoteWhenTheDialogExists) { OnPhone(MenuBusy); }

// The UI task makes the save application (0xA8) when the menu first
// addresses it.
TEST(MsaveApp, InTheUiTaskStartTableOnDemand) {
    unsigned seen = 0;
    for (const CM_StartEntry* e = tasks::ui_task_start_table(); e->create; ++e) {
        if (e->object != MSAVE_APP_OBJECT) continue;
        ++seen;
        EXPECT_EQ(e->create, &msave_appApplication_create);
        EXPECT_EQ(e->flags & 1, 1) << "on demand";
    }
    EXPECT_EQ(seen, 1u);
}

// ---- Records from other applications ----

void FuzzReplay() {
    std::vector<std::vector<std::uint8_t>> inputs = {
        {},
        {1, 10, 128, 0xFE, 255, 0xFF, 0xFF, 7, 85, 170},
        {2, 10, 128, 0xFE, 255, 0xFF, 0xFF, 7, 85, 170, 'A', 0},
        {0, 8, 128, 5, 1, 3, 0, 7, 0, 255, 'A', 0, 'n', 0, 'n', 0},
        {11, 44, 0, 6, 255, 0, 0, 1, 255, 255, 'x'},
    };
    // Texts far beyond every limit, in every field.
    std::vector<std::uint8_t> lng = {3, 9, 128, 0xFE, 255, 0xFF, 0xFF, 7, 85, 170};
    for (int i = 0; i < 600; ++i) lng.push_back(static_cast<std::uint8_t>(i & 1 ? 0 : '0' + i % 10));
    inputs.push_back(lng);
    unsigned before = 0, after = 0;
    InUi([&] { before = LiveBlocks(); });
    for (const auto& in : inputs)
        InUi([&] { EXPECT_EQ(msave_wrapper_fuzz_one(in.data(), in.size()), 0); });
    InUi([&] { after = LiveBlocks(); });
    EXPECT_EQ(after, before) << "every block freed";
}
TEST(MemSaveApplication, FuzzEntryReplay) { OnPhone(FuzzReplay); }

}  // namespace msave_app_test
