// The security code entry (sec_keyApplication, object 0xC8) on a running UI
// task: the sequences typed into the real idle editor character by
// character (its key-sequence checker starts the application), a test
// object in the security server's place answering as each case gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_app.h"
#include "note_panels.h"
#include "sec_apps_fixture.h"
#include "sec_key.h"

namespace sec_key_test {

namespace {

using namespace sec_apps_fixture;

sec_keyApplication* App() { return sec_keyApplication_get(); }

// The phone's idle editor and the application, started; recorders cleared.
void Make() {
    InUi([] {
        Recorders({SEC_KEY_OBJECT});
        if (!EditorApp_object()) {
            EditorApp_create(EDITOR_APP_OBJECT);
            ooc_send0(EditorApp_object(), CL_START);
        }
        sec_keyApplication_create(SEC_KEY_OBJECT);
        ASSERT_NE(App(), nullptr);
        ooc_send0(App(), CL_START);
    });
    Settle();
    ReplyTo() = SEC_KEY_OBJECT;
    Answer(nullptr);
    Forget();
}

void Finish() {
    InUi([] { sec_keyApplication_destroy(); });
    Answer(nullptr);
}

// The editor's text set whole, as its panel reports a change.
void SetText(const std::u16string& t) {
    InUi([&] { ooc_send(EditorApp_object(), PANELAPP_NOTIFIED, 6, t.size(), ooc_ptr(t.c_str())); });
    Settle();
}
// `text` typed one character after another.
void Type(const std::u16string& text) {
    for (std::size_t n = 1; n <= text.size(); ++n) SetText(text.substr(0, n));
}

void NoteEnded() {
    InUi([] { ooc_send(App(), PANELAPP_NOTIFIED, SEC_KEY_NOTE_ENDED, 0, 0); });
    Settle();
}

std::u16string EditorText() {
    std::u16string t;
    InUi([&] { t = EditorApp_text(); });
    return t;
}

unsigned Subscribers() {
    unsigned n = 0;
    InUi([&] { n = EditorApp_subscriber_count(); });
    return n;
}

// The entry has ended: idle, unsubscribed, the editor emptied, nothing held.
void ExpectEnded() {
    EXPECT_EQ(App()->state, SEC_KEY_IDLE);
    EXPECT_EQ(App()->code_type, SEC_KEY_NO_TYPE);
    EXPECT_EQ(App()->change_request, nullptr);
    EXPECT_EQ(App()->unblock_request, nullptr);
    EXPECT_EQ(App()->note_params, nullptr);
    EXPECT_EQ(Subscribers(), 0u);
    EXPECT_EQ(EditorText(), u"");
    for (const ucs2_char* b : {App()->new_code, App()->old_code, App()->editor_text, App()->repeated_code})
        EXPECT_EQ(b[0], 0) << "a code left behind";
}

// A sequence is checked when its '#' is typed: its code type and codes go
// to the server, or a note refuses it locally with nothing sent. The limits
// are tried one step inside and one outside.
void SequencesChecked() {
    struct Case {
        const char16_t* typed;
        std::uint8_t request;  // 0: nothing sent
        std::uint8_t type;
        const char* code;
        const char* new_code;
        std::uint16_t note;    // the local refusal's text
    };
    const Case cases[] = {
        {u"**04*1234*4321*4321#", SEC_CODE_CHANGE_REQ, SEC_CODE_PIN, "1234", "4321", 0},
        {u"**04*12345678*87654321*87654321#", SEC_CODE_CHANGE_REQ, SEC_CODE_PIN, "12345678", "87654321", 0},
        {u"**04*123*4321*4321#", 0, 0, "", "", SEC_KEY_TXT_WRONG},
        {u"**04*123456789*4321*4321#", 0, 0, "", "", SEC_KEY_TXT_WRONG},
        {u"**04*1234*432*432#", 0, 0, "", "", SEC_KEY_TXT_WRONG},
        {u"**04*1234*4321*432#", 0, 0, "", "", SEC_KEY_TXT_WRONG},
        {u"**042*1234*4321*4321#", SEC_CODE_CHANGE_REQ, SEC_CODE_PIN2, "1234", "4321", 0},
        {u"**042*1234*4321*4322#", 0, 0, "", "", SEC_KEY_TXT_MISMATCH},
        {u"**05*1234567*4321*4321#", 0, 0, "", "", SEC_KEY_TXT_WRONG},
        {u"**05*123456789*4321*4321#", 0, 0, "", "", SEC_KEY_TXT_WRONG},
        {u"**05*12345678*4321*4321#", SEC_CODE_VERIFY_REQ, SEC_CODE_PUK, "12345678", "4321", 0},
        {u"**052*12345678*4321*4321#", SEC_CODE_VERIFY_REQ, SEC_CODE_PUK2, "12345678", "4321", 0},
        {u"**052*12345678*4321*1234#", 0, 0, "", "", SEC_KEY_TXT_MISMATCH},
    };
    Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
        Forget();
        const std::u16string typed = c.typed;
        Type(typed.substr(0, typed.size() - 1));
        EXPECT_EQ(App()->state, SEC_KEY_LISTENING) << "the checker started it";
        EXPECT_EQ(RequestCount(), 0u) << "nothing before the '#'";
        Type(typed);
        EXPECT_EQ(Subscribers(), 0u);
        const std::vector<NoteSeen> notes = Notes();
        if (c.request) {
            const std::vector<Bytes> sent = Requests(c.request);
            ASSERT_EQ(sent.size(), 1u);
            ASSERT_EQ(sent[0].size(), 25u);
            EXPECT_EQ(sent[0][2], c.type);
            EXPECT_EQ(Code(sent[0], 3), c.code);
            EXPECT_EQ(Code(sent[0], 14), c.new_code);
            EXPECT_EQ(App()->state, c.request == SEC_CODE_CHANGE_REQ ? SEC_KEY_CHANGING : SEC_KEY_UNBLOCKING);
            EXPECT_TRUE(notes.empty());
            // Ended by the server's cancel, so the next case starts afresh.
            FromSecurity(SEC_KEY_OBJECT, Resp(c.request == SEC_CODE_CHANGE_REQ ? SEC_CODE_CHANGE_ERROR_RESP
                                                                                : SEC_CODE_VERIFY_ERROR_RESP,
                                              SEC_KEY_CAUSE_CANCELLED));
        } else {
            EXPECT_EQ(RequestCount(), 0u);
            EXPECT_EQ(App()->state, SEC_KEY_ENTRY_NOTE);
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].descriptor, ooc_ptr(&NOTE_WARNING));
            EXPECT_EQ(notes[0].text, Id(c.note));
            NoteEnded();
        }
        ExpectEnded();
    }
    Finish();
}

// Texts that are no sequence are left alone: the application stays
// subscribed and listening; an emptied editor stops it.
void OtherTextsNotTaken() {
    Make();
    Type(u"**04*");
    ASSERT_EQ(App()->state, SEC_KEY_LISTENING);
    ASSERT_EQ(Subscribers(), 1u);
    for (const char16_t* t : {u"**04*1234*4321*4321##", u"*#04*1234*4321*4321#", u"**06*1234*4321*4321#",
                              u"**04*1234*4321*4321"}) {
        SCOPED_TRACE(std::string(t, t + std::char_traits<char16_t>::length(t)));
        SetText(t);
        EXPECT_EQ(App()->state, SEC_KEY_LISTENING);
        EXPECT_EQ(Subscribers(), 1u);
        EXPECT_EQ(RequestCount(), 0u);
        EXPECT_TRUE(Notes().empty());
    }
    SetText(u"");
    EXPECT_EQ(App()->state, SEC_KEY_IDLE);
    EXPECT_EQ(Subscribers(), 0u);
    // Typed again, the next match starts it again.
    Type(u"**042*");
    EXPECT_EQ(App()->state, SEC_KEY_LISTENING);
    Finish();
}

// The server's answers: the note by cause and code type, or the end at
// once; the editor is emptied when the entry ends (and at once for an
// unblocking answer).
void AnswersShown() {
    struct Case {
        const char16_t* typed;
        std::uint8_t answer;
        std::uint8_t cause;
        const PANEL_DEFINITION* note;  // null: none, the entry ends at once
        std::uint16_t text;
    };
    const Case cases[] = {
        {u"**04*1234*4321*4321#", SEC_CODE_CHANGE_DONE_RESP, 0, &NOTE_WAIT, SEC_KEY_TXT_PIN_CHANGED},
        {u"**042*1234*4321*4321#", SEC_CODE_CHANGE_DONE_RESP, 0, &NOTE_WAIT, SEC_KEY_TXT_PIN2_CHANGED},
        {u"**04*1234*4321*4321#", SEC_CODE_CHANGE_ERROR_RESP, SEC_CAUSE_WRONG_CODE, &NOTE_WARNING, SEC_KEY_TXT_WRONG},
        {u"**04*1234*4321*4321#", SEC_CODE_CHANGE_ERROR_RESP, SEC_CAUSE_NOT_ALLOWED, &NOTE_WARNING, SEC_KEY_TXT_WRONG},
        {u"**04*1234*4321*4321#", SEC_CODE_CHANGE_ERROR_RESP, SEC_CAUSE_CODE_BLOCKED, &NOTE_WARNING,
         SEC_KEY_TXT_PIN_BLOCKED},
        {u"**042*1234*4321*4321#", SEC_CODE_CHANGE_ERROR_RESP, SEC_CAUSE_CODE_BLOCKED, &NOTE_WARNING,
         SEC_KEY_TXT_PIN2_BLOCKED},
        {u"**04*1234*4321*4321#", SEC_CODE_CHANGE_ERROR_RESP, SEC_CAUSE_REQUEST_OFF, &NOTE_WARNING,
         SEC_KEY_TXT_REQUEST_OFF},
        {u"**04*1234*4321*4321#", SEC_CODE_CHANGE_ERROR_RESP, SEC_KEY_CAUSE_NETWORK, &NOTE_WARNING, SEC_KEY_TXT_NETWORK},
        {u"**04*1234*4321*4321#", SEC_CODE_CHANGE_ERROR_RESP, 44, &NOTE_WARNING, SEC_KEY_TXT_WRONG},
        {u"**04*1234*4321*4321#", SEC_CODE_CHANGE_ERROR_RESP, SEC_KEY_CAUSE_CANCELLED, nullptr, 0},
        {u"**05*12345678*4321*4321#", SEC_CODE_VERIFY_DONE_RESP, 0, &NOTE_WAIT, SEC_KEY_TXT_UNBLOCKED},
        {u"**05*12345678*4321*4321#", SEC_CODE_VERIFY_ERROR_RESP, SEC_CAUSE_CODE_BLOCKED, nullptr, 0},
        {u"**052*12345678*4321*4321#", SEC_CODE_VERIFY_ERROR_RESP, SEC_CAUSE_CODE_BLOCKED, &NOTE_WARNING,
         SEC_KEY_TXT_PUK2_BLOCKED},
        {u"**05*12345678*4321*4321#", SEC_CODE_VERIFY_ERROR_RESP, SEC_CAUSE_WRONG_CODE, &NOTE_WARNING,
         SEC_KEY_TXT_WRONG},
        {u"**052*12345678*4321*4321#", SEC_CODE_VERIFY_ERROR_RESP, SEC_KEY_CAUSE_CANCELLED, nullptr, 0},
    };
    Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "answer " << int(c.answer) << " cause " << int(c.cause));
        Forget();
        Answer([&c](const Bytes&) { return std::vector<Bytes>{Resp(c.answer, c.cause)}; });
        Type(c.typed);
        Answer(nullptr);
        const bool unblock = c.answer == SEC_CODE_VERIFY_DONE_RESP || c.answer == SEC_CODE_VERIFY_ERROR_RESP;
        const std::vector<NoteSeen> notes = Notes();
        if (!c.note) {
            EXPECT_TRUE(notes.empty());
            ExpectEnded();
            continue;
        }
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].descriptor, ooc_ptr(c.note));
        EXPECT_EQ(notes[0].text, Id(c.text));
        EXPECT_EQ(App()->state, unblock ? SEC_KEY_UNBLOCK_NOTE : SEC_KEY_CHANGE_NOTE);
        if (unblock) EXPECT_EQ(EditorText(), u"") << "emptied with the answer";
        else EXPECT_NE(EditorText(), u"") << "kept until the note ends";
        // Answers while the note shows are not taken.
        FromSecurity(SEC_KEY_OBJECT, Resp(SEC_CODE_CHANGE_DONE_RESP));
        EXPECT_EQ(Notes().size(), 1u);
        NoteEnded();
        ExpectEnded();
    }
    Finish();
}

// An answer that does not fit the state is ignored: a verification answer
// to a change, a change answer to an unblocking, any answer while idle.
void OtherAnswersIgnored() {
    Make();
    FromSecurity(SEC_KEY_OBJECT, Resp(SEC_CODE_CHANGE_DONE_RESP));
    EXPECT_EQ(App()->state, SEC_KEY_IDLE);
    EXPECT_TRUE(Notes().empty());
    Type(u"**04*1234*4321*4321#");
    ASSERT_EQ(App()->state, SEC_KEY_CHANGING);
    FromSecurity(SEC_KEY_OBJECT, Resp(SEC_CODE_VERIFY_DONE_RESP));
    FromSecurity(SEC_KEY_OBJECT, Resp(SEC_CODE_STATE_DONE_RESP));
    EXPECT_EQ(App()->state, SEC_KEY_CHANGING);
    EXPECT_TRUE(Notes().empty());
    // A short answer is dropped.
    FromSecurity(SEC_KEY_OBJECT, {0, SEC_CODE_CHANGE_ERROR_RESP});
    EXPECT_EQ(App()->state, SEC_KEY_CHANGING);
    FromSecurity(SEC_KEY_OBJECT, Resp(SEC_CODE_CHANGE_DONE_RESP));
    EXPECT_EQ(App()->state, SEC_KEY_CHANGE_NOTE);
    NoteEnded();
    Type(u"**05*12345678*4321*4321#");
    ASSERT_EQ(App()->state, SEC_KEY_UNBLOCKING);
    FromSecurity(SEC_KEY_OBJECT, Resp(SEC_CODE_CHANGE_DONE_RESP));
    EXPECT_EQ(App()->state, SEC_KEY_UNBLOCKING);
    Finish();
}

}  // namespace

TEST(SecKey, SequencesChecked) { dialog_test::Run(SequencesChecked); }
TEST(SecKey, OtherTextsNotTaken) { dialog_test::Run(OtherTextsNotTaken); }
TEST(SecKey, AnswersShown) { dialog_test::Run(AnswersShown); }
TEST(SecKey, OtherAnswersIgnored) { dialog_test::Run(OtherAnswersIgnored); }

}  // namespace sec_key_test
