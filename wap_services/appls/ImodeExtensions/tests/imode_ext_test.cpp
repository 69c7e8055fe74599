// The call, mail and phonebook link extensions on a running UI task with
// the panel server: the call server and settings stand-ins and
// the tests' phonebook answer as a case sets; the dialler, the DTMF delegate, the
// e-mail editor, the save dialog and the confirmation query record what
// they are given; a recorder stands in the place of the browser
// application. One phone per case.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "call_test_server.h"
#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "msave_dlg.h"
#include "msave_dlg_app.h"
#include "msave_dlg_hook.h"
#include "query_deleg_driver.h"
#include "pb_protocol.h"
#include "pb_test_responder.h"
#include "query_deleg.h"
#include "sms_email_writer.h"
#include "sms_ui_params.h"
#include "wapsett_test_store.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dial_common_double.h"
#include "dialog_harness.h"
#include "dtmf_deleg.h"
#include "editor_app.h"
#include "host/fatal.h"
#include "imode_extns.h"
#include "kmf_msg.h"
#include "wap_companions.h"
#include "object_recorder.h"
#include "os.h"
#include "os_mem.h"
#include "panel_server.h"
#include "rz_browser_application.h"
#include "rz_hed_mailto.h"
#include "service_recorder.h"
#include "text.h"
#include "ui_services.h"
#include "zn.h"

namespace {

// The bearer selector of set 0 (the active set), any value, framed as the
// settings store keeps it.
void SetBearer(std::uint8_t bearer) {
    std::uint8_t record[3] = {WAPSETT_RECORD_MARKER, bearer, bearer};
    ASSERT_EQ(pmm_record_write(WAPSETT_GROUP_SELECTORS, 0, record, 3), PMM_OK);
}

using namespace dialog_test;

constexpr std::uint16_t kCallServerObject = 0x46;

struct Seen {
    std::uint16_t event;
    OocWord a1;
};
std::vector<Seen> g_browser;

OocWord RecordBrowser(void*, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    g_browser.push_back({id, a1});
    return 0;
}
const OocEvent kBrowserEvents[] = {{OOC_DEFAULT, RecordBrowser}, {0, nullptr}};
const OocClass kBrowserClass = {&kBrowserClass, &ConnLayer_Class, kBrowserEvents, 1, sizeof(ConnLayer), "TestBrowser"};
ConnLayer g_browserObject;

ImodeExtApp* App() { return ImodeExtApp_Get(); }

std::u16string Str(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}
// The English text of an id with its %U replaced.
std::u16string Formatted(std::uint16_t id, const std::u16string& argument) {
    std::u16string t = Str(text_get(TEXT_ID(id), text_current_language));
    const std::size_t at = t.find(u"%U");
    return at == std::u16string::npos ? t : t.replace(at, 2, argument);
}

// A string of phone memory, as the browser hands them over.
ucs2_char* Heap(const std::u16string& s) {
    auto* out = static_cast<ucs2_char*>(os_block_alloc((s.size() + 1) * sizeof(ucs2_char)));
    for (std::size_t i = 0; i < s.size(); ++i) out[i] = s[i];
    out[s.size()] = 0;
    return out;
}

std::vector<std::uint16_t> BrowserEvents() {
    std::vector<std::uint16_t> out;
    for (const Seen& s : g_browser) out.push_back(s.event);
    return out;
}

std::vector<std::uint16_t> NoteTexts() { return object_recorder::NoteTextIds(); }

// The requests the call server got, by message id.
std::vector<std::vector<std::uint8_t>> CallRequests() { return call_test_server_requests(); }

// Queries started since the case began.
int g_confqBase = 0;
int Asked() { return static_cast<int>(confq_test::Started()) - g_confqBase; }

void Start() {
    g_browser.clear();
    call_test_server_reset();
    pb_test_responder_reset();
    dial_double::Reset();
    InUi([] { msave_dlg_hook_set(msave_dlgApplication_create); });
    InUi([] { sms_shared_text()[0] = 0; });
    service_recorder::reset();
    ASSERT_TRUE(wapsett_test_store_anew());
    SetBearer(0);
    ASSERT_EQ(WapSett_SetActiveSet(0, 0), WAPSETT_OK);
    std::uint8_t* routes = object_recorder::Routes();
    InUi([routes] {
        const auto ui = static_cast<std::uint8_t>(os_running_task_get());
        for (std::uint16_t o : {IMODE_EXT_APP_OBJECT, RZ_BROWSER_APPLICATION_OBJECT, kCallServerObject,
                                PHONEBOOK_SERVER_OBJECT, EDITOR_APP_OBJECT, DIAL_GSM_COMMON_OBJECT})
            routes[o] = ui;
        object_recorder::UseRoutes();
        g_browserObject = ConnLayer{&kBrowserClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_browserObject, RZ_BROWSER_APPLICATION_OBJECT, 0), 0);
        CM_ComMgr_SetReady(&g_browserObject);
        ASSERT_NE(call_test_server_create(kCallServerObject), nullptr);
        ASSERT_TRUE(dial_double::Create());
        ASSERT_NE(pb_test_responder_create(PHONEBOOK_SERVER_OBJECT), nullptr);
        EditorApp_create(EDITOR_APP_OBJECT);
        // The text service's result buffers are made at their first use and
        // kept: made here, they stay out of the block counts.
        text_get(TEXT_ID(IMODE_TXT_CALL_NAME), text_current_language);
        text_format(TEXT_ID(IMODE_TXT_CALL_NAME), reinterpret_cast<const ucs2_char*>(u"x"));
        if (ImodeExtApp* made = ImodeExtApp_Get()) CM_ComMgr_Unregister(made);
        ImodeExtApp_Create(IMODE_EXT_APP_OBJECT);
    });
    ASSERT_NE(App(), nullptr);
    ASSERT_TRUE(confq_test::WarmUp());
    g_confqBase = static_cast<int>(confq_test::Started());
    ClearResults();
}

void Link(const std::u16string& text) {
    InUi([&] { ooc_send1(App(), IMODE_EXT_CALL, ooc_ptr(Heap(text))); });
}
// The user answers the query on the display with the key giving `answer`.
void Answer(OocWord answer) { EXPECT_TRUE(confq_test::AnswerResult(answer)); }
void Indicate(std::uint8_t nn) {
    InUi([&] { EXPECT_TRUE(call_test_server_indicate(nn)); });
    Settle();
}
void NoteClosed() {
    InUi([] { ooc_send(App(), PANELAPP_NOTIFIED, 65, 0, 0); });
}
bool DialogsGoneCheck() { return SettleUntil([] { return DialogFrame_LiveCount() == 0; }); }
bool InState(std::uint16_t state) { return SettleUntil([&] { return App()->state == state; }); }

// Waits for the open query; its text.
std::u16string QueryShown(int started) {
    if (!SettleUntil([&] { return Asked() == started; })) return u"(no query)";
    if (!confq_test::WaitShowing()) return u"(not shown)";
    return confq_test::Last().prompt;
}

// The DTMF delegate's request as the application gave it (the eight
// option bytes in their order); empty without a delegate.
std::vector<std::uint8_t> DtmfOptions() {
    std::vector<std::uint8_t> out;
    InUi([&] {
        if (const DTMFDeleg* d = DTMFDeleg_current()) {
            const DtmfRequest& r = d->request;
            out = {r.no_call_notify, r.show_notes, r.own_pauses, r.confirm_waits,
                   r.edit_at_end,    r.edit_first, r.edited,     r.pause_seconds};
        }
    });
    return out;
}
std::vector<std::string> DtmfSent() { return call_test_server_dtmf_sent(); }
// The call server's answer to the segment being sent.
void DtmfFinish() {
    InUi([] { EXPECT_TRUE(call_test_server_dtmf_finish()); });
}

// ---- The cases ----

void ServiceCodeDialsNothing() {
    const unsigned blocks = LiveBlocks();
    SetBearer(1);
    Link(u"*#06#");
    Link(u"#31#0123");
    Settle();
    EXPECT_EQ(App()->state, IMODE_IDLE);
    EXPECT_TRUE(CallRequests().empty()) << "no call list asked for";
    EXPECT_TRUE(pb_test_responder_requests().empty());
    EXPECT_EQ(Asked(), 0) << "nothing asked";
    EXPECT_TRUE(dial_double::Requests().empty());
    EXPECT_EQ(LiveBlocks(), blocks) << "the texts freed";
    // A link without a number does nothing either.
    Link(u"w123");
    Settle();
    EXPECT_TRUE(pb_test_responder_requests().empty());
    EXPECT_EQ(LiveBlocks(), blocks);
}

void WaitsDialThenOfferEachSegment() {
    const unsigned blocks = LiveBlocks();
    Link(u"0123w456w789");
    // Bearer 0: no data connection can be up; the phonebook is asked for
    // the number's name (none).
    EXPECT_EQ(QueryShown(1), Formatted(IMODE_TXT_CALL_NUMBER, u"0123"));
    EXPECT_EQ(confq_test::Last().key_a, confq_test::Text(IMODE_TXT_YES));
    EXPECT_EQ(confq_test::Last().key_b, confq_test::Text(IMODE_TXT_BACK));
    const auto lookups = pb_test_responder_requests();
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0].id, PB_READ_REQ);
    ASSERT_FALSE(lookups[0].fields.empty());
    EXPECT_EQ(lookups[0].fields[0].text, u"0123");
    EXPECT_TRUE(CallRequests().empty());
    Answer(CONFQ_ANSWER_YES);
    const auto calls = dial_double::Requests();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].number, u"0123");
    EXPECT_FALSE(calls[0].named);
    EXPECT_EQ(calls[0].event, DIAL_COMMON_DIAL);
    EXPECT_EQ(calls[0].call_kind, DIAL_CALL_KIND_VOICE);
    EXPECT_EQ(calls[0].name_type, 0);
    EXPECT_EQ(calls[0].requester, App());
    EXPECT_EQ(calls[0].name_lookup, 1u) << "no name: the dialler looks it up";
    EXPECT_EQ(App()->state, IMODE_DIAL);
    EXPECT_EQ(App()->number, nullptr) << "number and name freed after dialling";

    Indicate(0x03);
    EXPECT_EQ(BrowserEvents(), std::vector<std::uint16_t>{RZ_BROWSER_EV_SUSPEND});
    EXPECT_EQ(g_browser[0].a1, ooc_ptr(App()));
    EXPECT_EQ(App()->calls, 1);
    EXPECT_NE(App()->blankScreen, nullptr) << "the blank screen under the tones";
    EXPECT_EQ(QueryShown(2), Formatted(IMODE_TXT_SEND_TONES, u"456"));
    Answer(CONFQ_ANSWER_YES);
    ASSERT_TRUE(SettleUntil([] { return DtmfSent().size() == 1; }));
    EXPECT_EQ(DtmfSent()[0], "456");
    EXPECT_EQ(DtmfOptions(), (std::vector<std::uint8_t>{1, 1, 1, 1, 0, 0, 0, 3}));
    DtmfFinish();
    ASSERT_TRUE(SettleUntil([] { return NoteTexts().size() == 1; }));
    EXPECT_EQ(NoteTexts()[0], IMODE_TXT_TONES_SENT);
    EXPECT_EQ(Asked(), 2) << "the next segment waits for the note";
    NoteClosed();
    EXPECT_EQ(QueryShown(3), Formatted(IMODE_TXT_SEND_TONES, u"789"));
    Answer(CONFQ_ANSWER_YES);
    ASSERT_TRUE(SettleUntil([] { return DtmfSent().size() == 2; }));
    EXPECT_EQ(DtmfSent()[1], "789");
    DtmfFinish();
    ASSERT_TRUE(SettleUntil([] { return NoteTexts().size() == 2; }));
    NoteClosed();
    EXPECT_TRUE(InState(IMODE_IDLE));
    EXPECT_EQ(Asked(), 3);
    EXPECT_EQ(App()->blankScreen, nullptr);
    EXPECT_TRUE(DialogsGoneCheck());
    // The call is still up; its end counts it down.
    Indicate(0x04);
    EXPECT_EQ(App()->calls, 0);
    EXPECT_EQ(App()->connected, 0);
    EXPECT_EQ(LiveBlocks(), blocks);
}

void PauseStaysInTheDtmfPart() {
    Link(u"0123p456");
    EXPECT_EQ(QueryShown(1), Formatted(IMODE_TXT_CALL_NUMBER, u"0123"));
    Answer(CONFQ_ANSWER_YES);
    EXPECT_EQ(dial_double::Requests().at(0).number, u"0123");
    Indicate(0x03);
    EXPECT_EQ(QueryShown(2), Formatted(IMODE_TXT_SEND_TONES, u"p456"));
    Answer(CONFQ_KEY_B);
    EXPECT_TRUE(InState(IMODE_IDLE));
    EXPECT_TRUE(DtmfSent().empty()) << "back sends nothing";
    EXPECT_EQ(DTMFDeleg_current(), nullptr);
}

void DataCallReleasedBeforeTheQuestion() {
    const unsigned blocks = LiveBlocks();
    SetBearer(1);
    CallRecord data = call_test_server_record(5);
    data[7] = 1;
    call_test_server_calls_set({call_test_server_record(2), data});
    pb_test_responder_read_answer(true, 3, u"Ann");
    Link(u"0123");
    ASSERT_TRUE(SettleUntil([] { return CallRequests().size() == 2; }));
    auto requests = CallRequests();
    EXPECT_EQ(requests[0], (std::vector<std::uint8_t>{0, 0x20}));
    EXPECT_EQ(requests[1], (std::vector<std::uint8_t>{0, 0x08, 124, 133})) << "the data call released";
    EXPECT_EQ(App()->state, IMODE_RELEASE_DATA);
    EXPECT_EQ(Asked(), 0) << "no question before the release";
    EXPECT_TRUE(pb_test_responder_requests().empty());
    Indicate(0x04);
    EXPECT_EQ(QueryShown(1), Formatted(IMODE_TXT_CALL_NAME, u"Ann"));
    Answer(CONFQ_ANSWER_YES);
    const auto calls = dial_double::Requests();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, u"Ann");
    EXPECT_EQ(calls[0].name_lookup, 0u);
    // The call fails: back to idle.
    Indicate(0x09);
    EXPECT_TRUE(InState(IMODE_IDLE));
    EXPECT_EQ(App()->calls, 0);
    EXPECT_EQ(LiveBlocks(), blocks);
}

// Bearer 240 with only a voice call, and the unknown selector 7 (counted as
// 1): the call list is read, nothing released.
void NoDataCallNoRelease() {
    const unsigned long asserted = host::assert_report_count();
    for (std::uint8_t bearer : {240, 7}) {
        call_test_server_reset();
        SetBearer(bearer);
        call_test_server_calls_set({call_test_server_record(5)});
        const int before = Asked();
        Link(u"555");
        EXPECT_EQ(QueryShown(before + 1), Formatted(IMODE_TXT_CALL_NUMBER, u"555")) << int(bearer);
        const auto requests = CallRequests();
        ASSERT_EQ(requests.size(), 1u) << int(bearer);
        EXPECT_EQ(requests[0][1], 0x20);
        Answer(CONFQ_ANSWER_NO);
        EXPECT_TRUE(InState(IMODE_IDLE));
    }
    EXPECT_EQ(host::assert_report_count(), asserted + 1) << "the unknown selector reported";
    EXPECT_TRUE(dial_double::Requests().empty());
}

void FailedDtmfGoesToTheIdleEditor() {
    // The call server refuses the segment: the delegate's own note, then
    // its failure.
    call_test_server_dtmf_script(false, CALL_DTMF_STATUS_FAILED);
    Link(u"0123w456w789");
    QueryShown(1);
    Answer(CONFQ_ANSWER_YES);
    Indicate(0x03);
    EXPECT_EQ(QueryShown(2), Formatted(IMODE_TXT_SEND_TONES, u"456"));
    Answer(CONFQ_ANSWER_YES);
    ASSERT_TRUE(SettleUntil([] { return DTMFDeleg_current() && DTMFDeleg_current()->state == DTMF_DELEG_NOTE; }));
    EXPECT_EQ(DtmfSent(), (std::vector<std::string>{"456"}));
    EXPECT_EQ(NoteTexts(), (std::vector<std::uint16_t>{DTMF_TXT_SEND_FAILED}));
    service_recorder::reset();  // the note's record is the delegate's, gone with it
    InUi([] { ooc_send(DTMFDeleg_current(), PANELAPP_NOTIFIED, 65, 0, 0); });
    EXPECT_TRUE(InState(IMODE_IDLE));
    EXPECT_TRUE(NoteTexts().empty()) << "no note for a failed sending";
    EXPECT_EQ(EditorApp_text(), u"456w789") << "the whole DTMF part";
    EXPECT_EQ(Asked(), 2);
    EXPECT_TRUE(SettleUntil([] { return DTMFDeleg_current() == nullptr; }));
}

// A segment naming a speed-dial location outside 2 to 9: the delegate's
// note, its bad-location report (no outcome) and its end leave the segment
// unsent: the DTMF part goes to the idle editor as for a failure.
void BadLocationEndsTheFlow() {
    Link(u"0123w+1");
    QueryShown(1);
    Answer(CONFQ_ANSWER_YES);
    Indicate(0x03);
    EXPECT_EQ(QueryShown(2), Formatted(IMODE_TXT_SEND_TONES, u"+1"));
    Answer(CONFQ_ANSWER_YES);
    ASSERT_TRUE(SettleUntil([] { return DTMFDeleg_current() && DTMFDeleg_current()->state == DTMF_DELEG_NOTE; }));
    EXPECT_EQ(NoteTexts(), (std::vector<std::uint16_t>{DTMF_TXT_BAD_LOCATION}));
    service_recorder::reset();  // the note's record is the delegate's, gone with it
    InUi([] { ooc_send(DTMFDeleg_current(), PANELAPP_NOTIFIED, 65, 0, 0); });
    EXPECT_TRUE(InState(IMODE_IDLE));
    EXPECT_TRUE(DtmfSent().empty());
    EXPECT_EQ(EditorApp_text(), u"+1");
    EXPECT_EQ(DTMFDeleg_current(), nullptr);
}

// The delegate asks to go on and is answered; a call released while a
// segment is offered cancels the question.
void DelegateAsksAndReleaseCancels() {
    // The segment "2p" ends after its pause: the delegate asks for more
    // and is answered with nothing (0x9332 with 0), which ends it as sent.
    Link(u"1w2pw3");
    QueryShown(1);
    Answer(CONFQ_ANSWER_YES);
    Indicate(0x03);
    EXPECT_EQ(QueryShown(2), Formatted(IMODE_TXT_SEND_TONES, u"2p"));
    Answer(CONFQ_ANSWER_YES);
    ASSERT_TRUE(SettleUntil([] { return DtmfSent().size() == 1; }));
    DtmfFinish();
    ASSERT_TRUE(SettleUntil([] { return NoteTexts().size() == 1; }));
    EXPECT_EQ(DTMFDeleg_current(), nullptr);
    NoteClosed();
    QueryShown(3);
    EXPECT_EQ(App()->state, IMODE_NEXT_SEGMENT);
    Indicate(0x54);
    EXPECT_TRUE(InState(IMODE_IDLE));
    EXPECT_TRUE(SettleUntil([] { return !confq_test::Showing() && confq_test::Alive() == 0; }))
        << "the release ends the question";
    EXPECT_EQ(App()->blankScreen, nullptr);
    EXPECT_EQ(DtmfSent(), (std::vector<std::string>{"2"}));
}

void OneCallLinkAtATime() {
    Link(u"111");
    QueryShown(1);
    Link(u"222");
    Settle();
    EXPECT_EQ(Asked(), 1);
    EXPECT_EQ(pb_test_responder_requests().size(), 1u);
    Answer(CONFQ_ANSWER_YES);
    EXPECT_EQ(dial_double::Requests().at(0).number, u"111");
    // The dialler fails: idle, and a new link is taken.
    InUi([] { ooc_send1(App(), DialCommonDone, DIAL_DONE_FINISHED); });
    EXPECT_TRUE(InState(IMODE_IDLE));
    Link(u"333");
    EXPECT_EQ(QueryShown(2), Formatted(IMODE_TXT_CALL_NUMBER, u"333"));
    // Key B is the question's Back: nothing is dialled.
    Answer(CONFQ_KEY_B);
    EXPECT_TRUE(InState(IMODE_IDLE));
    EXPECT_EQ(dial_double::Requests().size(), 1u) << "key B dials nothing";
}

RZ_HED_MailtoRecord_t* Mail(const char16_t* to, const char16_t* body, const char16_t* other) {
    RZ_HED_MailtoRecord_t* r = RZ_HED_Mailto_CreateRecord();
    r->to = to ? Heap(to) : nullptr;
    r->body = body ? Heap(body) : nullptr;
    r->otherParameter = other ? Heap(other) : nullptr;
    return r;
}

// The e-mail writer a mail link started, once it asks for the subject (the
// address it was given is one): its address, subject and body.
struct WriterSeen {
    bool asking;
    std::u16string address, subject, body;
};
WriterSeen Writer() {
    WriterSeen w{};
    w.asking = SettleUntil([] {
        std::uint8_t wait = 0;
        InUi([&] { wait = smsemail_wait(); });
        return wait == SMSEMAIL_W_SUBJECT;
    }, 40);
    InUi([&] {
        w.address = Str(smsemail_address());
        w.subject = Str(smsemail_subject());
        w.body = Str(sms_shared_text());
    });
    return w;
}

// The writer's subject query is cancelled by its owner's close: the writer
// ends (0x8832 to the application); false when no query runs.
bool EndWriter() {
    bool ended = false;
    InUi([&] {
        void* q = smsemail_delegate(SMSEMAIL_DELEG_QUERY);
        if (!q) return;
        ooc_send0(q, QUERY_DELEG_CLOSE);
        ended = true;
    });
    return ended && SettleUntil([] {
        void* w = nullptr;
        InUi([&] { w = smsemail_instance(); });
        return w == nullptr;
    }, 40);
}

// One mail link run and ended: the query the writer opens keeps its
// one-time blocks (its editor's) from then on, before a test counts blocks.
void WarmTheWriter() {
    InUi([&] { ooc_send1(App(), IMODE_EXT_MAILTO, ooc_ptr(Mail(u"pat@x.test", nullptr, nullptr))); });
    ASSERT_TRUE(Writer().asking);
    ASSERT_TRUE(EndWriter());
    InUi([] { sms_shared_text()[0] = 0; });
    g_browser.clear();
}

void MailOpensTheEditor() {
    WarmTheWriter();
    const unsigned blocks = LiveBlocks();
    struct MailCase {
        const char16_t *to, *body, *other;
        std::u16string address, subject, text;
    };
    const MailCase cases[] = {
        {u"pat@x.test,sam@y.test", u"Hello", u"SUBJECT=Hi", u"pat@x.test", u"Hi", u"Hello"},
        {u"pat@x.test", u"Hello", u"subject=", u"pat@x.test", u"", u"Hello"},
        {u"pat@x.test", u"Hello", u"topic=Hi", u"pat@x.test", u"", u"Hello"},
        {u"pat@x.test", nullptr, u"subject=Hi", u"pat@x.test", u"", u""},
    };
    for (const MailCase& c : cases) {
        g_browser.clear();
        InUi([&] { ooc_send1(App(), IMODE_EXT_MAILTO, ooc_ptr(Mail(c.to, c.body, c.other))); });
        const WriterSeen w = Writer();
        ASSERT_TRUE(w.asking);
        EXPECT_EQ(w.address, c.address);
        EXPECT_EQ(w.subject, c.subject);
        EXPECT_EQ(w.body, c.text);
        EXPECT_EQ(BrowserEvents(), std::vector<std::uint16_t>{RZ_BROWSER_EV_LOSE_FOCUS});
        EXPECT_NE(App()->blankScreen, nullptr);
        ASSERT_TRUE(EndWriter());
        EXPECT_EQ(BrowserEvents(), (std::vector<std::uint16_t>{RZ_BROWSER_EV_LOSE_FOCUS, RZ_BROWSER_EV_GAIN_FOCUS}));
        EXPECT_EQ(App()->blankScreen, nullptr);
        EXPECT_EQ(App()->mailEditor, nullptr);
        InUi([] { sms_shared_text()[0] = 0; });
    }
    EXPECT_TRUE(DialogsGoneCheck());
    EXPECT_EQ(LiveBlocks(), blocks);
}

// The field list handed to the save dialog: (id, index, text) per field.
struct FieldSeen {
    std::uint8_t id, index;
    std::u16string text;
    bool operator==(const FieldSeen&) const = default;
};
std::vector<FieldSeen> SaveFields() {
    std::vector<FieldSeen> out;
    InUi([&] {
        const MsaveStart* r = App()->saveRequest;
        if (!r || !r->fields) return;
        for (kmf_sb_node* f = kmf_sb_seq_first(r->fields); f; f = f->next) {
            ucs2_char t[MSAVE_OTHER_UNITS];
            msave_field_text(f, t, MSAVE_OTHER_UNITS);
            out.push_back({kmf_sb_id(f), kmf_sb_bytes(f)[4], reinterpret_cast<const char16_t*>(t)});
        }
    });
    return out;
}
// The save dialog's name editor, left with Back: the dialog reports 2.
void SaveDialogBack() {
    ASSERT_TRUE(SettleUntil(query_driver::Shown, 40)) << "the save dialog's name editor";
    bool ok = false;
    InUi([&] { ok = query_driver::Cancel(QUERY_BACK); });
    ASSERT_TRUE(ok);
    ASSERT_TRUE(SettleUntil([] {
        bool gone = false;
        InUi([&] { gone = !msave_dlg_exists() && App()->saveDialog == nullptr; });
        return gone;
    }, 40)) << "the save dialog ended";
}

// A phonebook link starts the save dialog with a new entry of the memory in
// use: name, e-mail address (when one is given) and number as new fields;
// the user types name and number (mode 3), or the address too (mode 4).
void PhonebookLinkOpensTheSaveDialog() {
    // The save dialog's text query keeps its editor's one-time blocks from
    // its first run on, as the writer's does.
    WarmTheWriter();
    const unsigned blocks = LiveBlocks();
    struct SaveCase {
        const char16_t* email;
        std::int32_t mode;
        std::vector<FieldSeen> fields;
    };
    const SaveCase cases[] = {
        {u"ann@x.test", MSAVE_MODE_NEW_THIRD, {{7, 128, u"Ann"}, {11, 128, u"0123"}, {8, 128, u"ann@x.test"}}},
        {nullptr, MSAVE_MODE_NEW, {{7, 128, u"Ann"}, {11, 128, u"0123"}}},
        {u"", MSAVE_MODE_NEW, {{7, 128, u"Ann"}, {11, 128, u"0123"}}},
    };
    for (const SaveCase& c : cases) {
        g_browser.clear();
        InUi([&] {
            ooc_send(App(), IMODE_EXT_ADD_PHONEBOOK, ooc_ptr(Heap(u"Ann")), ooc_ptr(Heap(u"0123")),
                     ooc_ptr(c.email ? Heap(c.email) : nullptr));
        });
        InUi([&] {
            const MsaveStart* r = App()->saveRequest;
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->mode, c.mode);
            EXPECT_EQ(r->field_index, 128);
            EXPECT_EQ(r->notes, 1);
            EXPECT_EQ(r->follow_up, 0);
            ASSERT_NE(r->fields, nullptr);
            const std::uint8_t* h = kmf_sb_bytes(r->fields);
            EXPECT_EQ(h[PB_REC_MEMORY], 0xFE) << "the memory in use";
            std::uint16_t location = 0;
            std::memcpy(&location, h + PB_REC_LOCATION, 2);
            EXPECT_EQ(location, 0xFFFF) << "a new entry";
            EXPECT_TRUE(msave_dlg_exists());
        });
        EXPECT_EQ(SaveFields(), c.fields);
        EXPECT_EQ(BrowserEvents(), std::vector<std::uint16_t>{RZ_BROWSER_EV_LOSE_FOCUS});
        EXPECT_NE(App()->blankScreen, nullptr);
        SaveDialogBack();
        EXPECT_EQ(BrowserEvents(), (std::vector<std::uint16_t>{RZ_BROWSER_EV_LOSE_FOCUS, RZ_BROWSER_EV_GAIN_FOCUS}));
        EXPECT_EQ(App()->saveRequest, nullptr);
        EXPECT_EQ(App()->saveFields, nullptr);
    }
    EXPECT_TRUE(DialogsGoneCheck());
    EXPECT_EQ(LiveBlocks(), blocks);
}

// While an editor or the save dialog is open a second mail or phonebook link
// is dropped and freed; a call link runs beside them.
void OneEditorAndOneSaveDialogAtATime() {
    WarmTheWriter();
    const unsigned blocks = LiveBlocks();
    InUi([] {
        ooc_send1(App(), IMODE_EXT_MAILTO, ooc_ptr(Mail(u"a@x.test", u"one", nullptr)));
        ooc_send1(App(), IMODE_EXT_MAILTO, ooc_ptr(Mail(u"b@x.test", u"two", nullptr)));
        ooc_send(App(), IMODE_EXT_ADD_PHONEBOOK, ooc_ptr(Heap(u"Ann")), ooc_ptr(Heap(u"1")), 0);
        ooc_send(App(), IMODE_EXT_ADD_PHONEBOOK, ooc_ptr(Heap(u"Bob")), ooc_ptr(Heap(u"2")), ooc_ptr(Heap(u"b@x")));
    });
    EXPECT_EQ(Writer().address, u"a@x.test");
    ASSERT_FALSE(SaveFields().empty());
    EXPECT_EQ(SaveFields()[0].text, u"Ann") << "the first link's";
    Link(u"0123");
    EXPECT_EQ(QueryShown(1), Formatted(IMODE_TXT_CALL_NUMBER, u"0123"));
    Answer(CONFQ_ANSWER_NO);
    EXPECT_TRUE(InState(IMODE_IDLE));
    EXPECT_TRUE(EndWriter());
    SaveDialogBack();
    InUi([] { sms_shared_text()[0] = 0; });
    EXPECT_EQ(App()->mailEditor, nullptr);
    EXPECT_EQ(App()->saveDialog, nullptr);
    EXPECT_TRUE(DialogsGoneCheck());
    EXPECT_EQ(LiveBlocks(), blocks);
}

// Finalised while it waits for the call to come up: the DTMF part freed,
// the application unregistered.
void FinaliseFreesAndUnregisters() {
    const unsigned blocks = LiveBlocks();
    Link(u"0123w45");
    QueryShown(1);
    Answer(CONFQ_ANSWER_YES);
    EXPECT_EQ(App()->state, IMODE_DIAL);
    EXPECT_NE(App()->dtmf, nullptr);
    InUi([] { ooc_send0(App(), OOC_FINALIZE); });
    EXPECT_EQ(App()->state, IMODE_IDLE);
    EXPECT_EQ(App()->dtmf, nullptr);
    EXPECT_EQ(CM_ComMgr_Record(App()), nullptr);
    EXPECT_EQ(LiveBlocks(), blocks);
}

void ValuePassedToTheBrowser() {
    InUi([] { ooc_send1(App(), IMODE_EXT_VALUE, 77); });
    ASSERT_EQ(g_browser.size(), 1u);
    EXPECT_EQ(g_browser[0].event, RZ_BROWSER_EV_RESUME);
    EXPECT_EQ(g_browser[0].a1, 77u);
}

void UnexpectedEventsChangeNothing() {
    const unsigned long asserted = host::assert_report_count();
    InUi([] {
        ooc_send0(App(), DTMFDeleg_Done);
        ooc_send1(App(), CONFQ_DELEG_ANSWER, CONFQ_ANSWER_YES);
        ooc_send(App(), PANELAPP_NOTIFIED, 65, 0, 0);
        ooc_send0(App(), PANELAPP_CLOSED);
        ooc_send1(App(), IMODE_EXT_MAILTO, 0);
    });
    EXPECT_EQ(host::assert_report_count(), asserted + 3) << "a sent report, a yes without a flow, no mail record";
    Indicate(0x03);
    Indicate(0x04);
    EXPECT_EQ(App()->state, IMODE_IDLE);
    EXPECT_EQ(App()->calls, 0);
    EXPECT_TRUE(g_browser.empty());
    EXPECT_TRUE(dial_double::Requests().empty());
}

// The call list answer is read by whole records inside its payload: its
// count may claim more than it holds.
void CallListReadWithinItsPayload() {
    struct ListCase {
        const char* name;
        std::uint8_t count;
        std::uint32_t records;  // whole records in the payload
        std::uint32_t tail;     // bytes of a further, partial record
        int voiceAt;            // the record (0-based) that holds a voice call, -1 none
        bool active;
    };
    const ListCase cases[] = {
        {"a voice call in the only record", 1, 1, 0, 0, true},
        {"a data call only", 1, 1, 0, -1, false},
        {"the second of two", 2, 2, 0, 1, true},
        {"the second beyond the count", 1, 2, 0, 1, false},
        {"the count past a partial record", 2, 1, 8, 1, false},
        {"no record", 0, 0, 0, -1, false},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        InUi([&] {
            const std::uint32_t n = 4 + 212 * c.records + c.tail;
            std::uint8_t* m = CM_KMFMes_Alloc(n);
            ASSERT_NE(m, nullptr);
            std::memset(m, 0, n);
            m[1] = 0x21;
            m[2] = c.count;
            m[3] = 0xFF;
            for (std::uint32_t r = 0; 4 + 212 * r + 8 <= n; ++r) {
                std::uint8_t* rec = m + 4 + 212 * r;
                rec[4] = static_cast<int>(r) == c.voiceAt ? 5 : 2;
                rec[7] = 1;
            }
            EXPECT_EQ(imode_voice_call_active(m), c.active);
            CM_KMFMes_Free(m);
        });
    }
    InUi([] { EXPECT_FALSE(imode_voice_call_active(nullptr)); });
}

struct Case {
    const char* name;
    void (*run)();
};

const Case kCases[] = {
    {"ServiceCodeDialsNothing", ServiceCodeDialsNothing},
    {"WaitsDialThenOfferEachSegment", WaitsDialThenOfferEachSegment},
    {"PauseStaysInTheDtmfPart", PauseStaysInTheDtmfPart},
    {"DataCallReleasedBeforeTheQuestion", DataCallReleasedBeforeTheQuestion},
    {"NoDataCallNoRelease", NoDataCallNoRelease},
    {"FailedDtmfGoesToTheIdleEditor", FailedDtmfGoesToTheIdleEditor},
    {"BadLocationEndsTheFlow", BadLocationEndsTheFlow},
    {"DelegateAsksAndReleaseCancels", DelegateAsksAndReleaseCancels},
    {"OneCallLinkAtATime", OneCallLinkAtATime},
    {"MailOpensTheEditor", MailOpensTheEditor},
    {"PhonebookLinkOpensTheSaveDialog", PhonebookLinkOpensTheSaveDialog},
    {"OneEditorAndOneSaveDialogAtATime", OneEditorAndOneSaveDialogAtATime},
    {"FinaliseFreesAndUnregisters", FinaliseFreesAndUnregisters},
    {"ValuePassedToTheBrowser", ValuePassedToTheBrowser},
    {"UnexpectedEventsChangeNothing", UnexpectedEventsChangeNothing},
    {"CallListReadWithinItsPayload", CallListReadWithinItsPayload},
};

class ImodeExtTest : public ::testing::TestWithParam<Case> {};

void (*g_run)() = nullptr;

TEST_P(ImodeExtTest, OnTheUiTask) {
    g_run = GetParam().run;
    dialog_test::Run([] {
        Start();
        if (!::testing::Test::HasFatalFailure()) g_run();
    });
}

INSTANTIATE_TEST_SUITE_P(Links, ImodeExtTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
