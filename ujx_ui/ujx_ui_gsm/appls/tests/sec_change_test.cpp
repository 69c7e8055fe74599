// The code change (sec_changeApplication, object 0xC5) on a running UI task:
// its start-up reading of the code in use, the menu's selections from a
// recorder in the menu server's place, the code entry panel's notifications
// sent as the panel sends them, and a test object in the security server's
// place answering as each case gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "note_panels.h"
#include "query_code_panel.h"
#include "query_entry_field.h"
#include "wgt_core.h"
#include "sec_apps_fixture.h"
#include "sec_apps_steps.h"
#include "sec_change.h"

namespace sec_change_test {

namespace {

using namespace sec_apps_fixture;

sec_changeApplication* App() { return sec_changeApplication_get(); }

// The answers of one flow: the code state (operation 4) and the
// verification and change answers, each a done answer (id) or an error
// answer with its cause.
struct Answers {
    Bytes state = Resp(SEC_CODE_STATE_DONE_RESP, 1);
    Bytes verify = Resp(SEC_CODE_VERIFY_DONE_RESP);
    Bytes change = Resp(SEC_CODE_CHANGE_DONE_RESP);
};
Answers g_answers;

std::vector<Bytes> Server(const Bytes& r) {
    switch (r[1]) {
    case SEC_CODE_STATE_REQ: return r.size() >= 4 && r[3] == SEC_CHANGE_OP_READ ? std::vector<Bytes>{g_answers.state}
                                                                                : std::vector<Bytes>{};
    case SEC_CODE_VERIFY_REQ: return {g_answers.verify};
    case SEC_CODE_CHANGE_REQ: return {g_answers.change};
    default: return {};
    }
}

// The application made and started; the server's SIM state answer with
// `sim` (20: the PIN is in use, no further question); recorders cleared
// unless `keep`.
void Make(std::uint8_t sim = SEC_CHANGE_SIM_PIN, bool keep = false) {
    InUi([] {
        Recorders({SEC_CHANGE_OBJECT});
        sec_changeApplication_create(SEC_CHANGE_OBJECT);
        ASSERT_NE(App(), nullptr);
    });
    ReplyTo() = SEC_CHANGE_OBJECT;
    Answer(nullptr);
    Forget();
    InUi([] { ooc_send0(App(), CL_START); });
    Settle();
    const std::vector<Bytes> asked = Requests(SEC_STATE_REQ);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (Bytes{0, SEC_STATE_REQ, SEC_QUERY_SIM_STATE, 0}));
    EXPECT_EQ(App()->state, SEC_CHANGE_STARTUP_CHECK);
    FromSecurity(SEC_CHANGE_OBJECT, {0, SEC_STATE_INFO_RESP, SEC_STATE_STARTUP_COMPLETE, sim, 0, 0, 0, 0});
    g_answers = Answers{};
    Answer(Server);
    if (!keep) Forget();
}

void Finish() {
    InUi([] { sec_changeApplication_destroy(); });
    Answer(nullptr);
}

void Select(std::uint16_t item) { sec_apps_steps::Select(kMenu, item); }
void Entered(const char16_t* text) { sec_apps_steps::Entered(App(), text); }
void Key(std::uint16_t code) {
    InUi([code] { ooc_send(App(), PANELAPP_NOTIFIED, code, 0, 0); });
    Settle();
}
void NoteEnded() { Key(SEC_CHANGE_NOTE_ENDED); }

// The label item 90 got last: its text reference, null for none.
const ucs2_char* LastLabel(std::size_t* count = nullptr) {
    std::vector<const ucs2_char*> labels;
    for (const rec::Message& m : rec::Messages(kMenu)) {
        const Bytes& b = m.payload;
        if (b.size() < 8 + sizeof(OocWord) || b[1] != MENU_REQ_ITEM_VALUE) continue;
        EXPECT_EQ(b[2] << 8 | b[3], SEC_CHANGE_ITEM_PIN);
        EXPECT_EQ(b[4], SEC_CHANGE_LABEL_SLOT);
        OocWord t = 0;
        std::memcpy(&t, b.data() + 8, sizeof t);
        labels.push_back(reinterpret_cast<const ucs2_char*>(t));
    }
    if (count) *count = labels.size();
    return labels.empty() ? nullptr : labels.back();
}

std::vector<const ucs2_char*> NoteTexts(OocWord descriptor) {
    std::vector<const ucs2_char*> out;
    for (const NoteSeen& n : Notes())
        if (n.descriptor == descriptor) out.push_back(n.text);
    return out;
}
OocWord Warning() { return ooc_ptr(&NOTE_WARNING); }
OocWord Success() { return ooc_ptr(&NOTE_WAIT); }

// The flow has ended: idle, the stack empty, nothing held.
void ExpectIdle() {
    EXPECT_EQ(App()->state, SEC_CHANGE_IDLE);
    EXPECT_EQ(App()->stack.depth, 0);
    EXPECT_EQ(App()->change_request, nullptr);
    EXPECT_EQ(App()->verify_request, nullptr);
    EXPECT_EQ(App()->new_code[0], 0);
    EXPECT_EQ(App()->old_code[0], 0);
}

// ---- The code in use ----

// Start-up: SIM state 20 makes the PIN the code in use without a question;
// 21 asks (operation 40) and labels item 90 by the answer; an error answer
// waits for the next event naming the PIN or the universal PIN; any other
// SIM state (the SIM not reported yet) leaves the code in use unknown but
// takes the menu's selections, item 90 changing the universal PIN.
void CodeInUseAtStart() {
    struct Case {
        std::uint8_t sim;
        Bytes answer;        // to operation 40; empty: none asked
        std::uint8_t in_use;
        const ucs2_char* label;
        std::uint8_t state;
    };
    const Case cases[] = {
        {SEC_CHANGE_SIM_PIN, {}, SEC_CODE_PIN, nullptr, SEC_CHANGE_IDLE},
        {SEC_CHANGE_SIM_EITHER, Resp(SEC_CODE_STATE_DONE_RESP, SEC_CHANGE_IN_USE_PIN), SEC_CODE_PIN,
         Id(SEC_CHANGE_TXT_PIN_LABEL), SEC_CHANGE_IDLE},
        {SEC_CHANGE_SIM_EITHER, Resp(SEC_CODE_STATE_DONE_RESP, SEC_CHANGE_IN_USE_UPIN), SEC_CODE_UPIN,
         SEC_CHANGE_MISSING_TEXT, SEC_CHANGE_IDLE},
        {SEC_CHANGE_SIM_EITHER, Resp(SEC_CODE_STATE_ERROR_RESP, SEC_CAUSE_NOT_ALLOWED), 0, nullptr,
         SEC_CHANGE_IN_USE_WAIT},
        {SEC_CARD_SIM_UNKNOWN, {}, 0, nullptr, SEC_CHANGE_STARTUP_CHECK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "SIM state " << int(c.sim));
        Make(c.sim, true);
        const std::vector<Bytes> asked = Requests(SEC_CODE_STATE_REQ);
        if (c.sim == SEC_CHANGE_SIM_EITHER) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0][2], SEC_CODE_PIN);
            EXPECT_EQ(asked[0][3], SEC_CHANGE_OP_IN_USE);
            EXPECT_EQ(App()->state, SEC_CHANGE_IN_USE_CHECK);
            FromSecurity(SEC_CHANGE_OBJECT, c.answer);
        } else {
            EXPECT_TRUE(asked.empty());
        }
        EXPECT_EQ(App()->state, c.state);
        EXPECT_EQ(App()->code_in_use, c.in_use);
        EXPECT_EQ(LastLabel(), c.label);
        EXPECT_EQ(App()->menu_owner, c.state == SEC_CHANGE_IN_USE_WAIT ? 0 : SEC_CHANGE_IDLE);
        if (c.state == SEC_CHANGE_IDLE) EXPECT_EQ(App()->stack.depth, 0);
        if (c.state == SEC_CHANGE_STARTUP_CHECK) {
            // The code in use not known: item 90 changes the universal PIN.
            Forget();
            Select(SEC_CHANGE_ITEM_PIN);
            const std::vector<Bytes> state = Requests(SEC_CODE_STATE_REQ);
            ASSERT_EQ(state.size(), 1u);
            EXPECT_EQ(state[0][2], SEC_CODE_UPIN);
            EXPECT_EQ(App()->state, SEC_CHANGE_OLD_CODE_ENTRY);
            EXPECT_EQ(App()->prompt, Id(SEC_CHANGE_TXT_UPIN));
        }
        Finish();
    }
}

// Waiting after a failed operation 40: an event naming another code is
// passed over, one naming the universal PIN labels item 90 and makes the
// application idle; from then on an event with status 32 changes the code
// in use and the label again, one with another status does not.
void CodeInUseFollowsTheServer() {
    Make(SEC_CHANGE_SIM_EITHER);
    FromSecurity(SEC_CHANGE_OBJECT, Resp(SEC_CODE_STATE_ERROR_RESP, SEC_CAUSE_NOT_ALLOWED));
    ASSERT_EQ(App()->state, SEC_CHANGE_IN_USE_WAIT);
    FromSecurity(SEC_CHANGE_OBJECT, {0, SEC_EVENT_IND, SEC_EVENT_STATE, SEC_CODE_PIN2, 33, 0, 0, 0});
    EXPECT_EQ(App()->state, SEC_CHANGE_IN_USE_WAIT);
    EXPECT_EQ(LastLabel(), nullptr);
    FromSecurity(SEC_CHANGE_OBJECT, {0, SEC_EVENT_IND, SEC_EVENT_STATE, SEC_CODE_UPIN, 33, 0, 0, 0});
    EXPECT_EQ(App()->state, SEC_CHANGE_IDLE);
    EXPECT_EQ(App()->code_in_use, SEC_CODE_UPIN);
    EXPECT_EQ(LastLabel(), SEC_CHANGE_MISSING_TEXT);
    EXPECT_EQ(App()->stack.depth, 0);
    Forget();
    FromSecurity(SEC_CHANGE_OBJECT, {0, SEC_EVENT_IND, SEC_EVENT_STATE, SEC_CODE_PIN, 33, 0, 0, 0});
    EXPECT_EQ(App()->code_in_use, SEC_CODE_UPIN);
    EXPECT_EQ(LastLabel(), nullptr);
    FromSecurity(SEC_CHANGE_OBJECT,
                 {0, SEC_EVENT_IND, SEC_EVENT_SETTING_CHANGED, SEC_CODE_PIN, SEC_CHANGE_STATUS_IN_USE, 0, 0, 0});
    EXPECT_EQ(App()->code_in_use, SEC_CODE_PIN);
    EXPECT_EQ(LastLabel(), Id(SEC_CHANGE_TXT_PIN_LABEL));
    EXPECT_EQ(App()->state, SEC_CHANGE_IDLE);
    Finish();
}

// Item 90 changes the code in use: the PIN, or the universal PIN while the
// code in use is not known (operation 40 answered with neither value) or is
// the universal PIN; 91 the PIN2; another item the security code.
void ItemChoosesTheCode() {
    struct Case {
        std::uint8_t in_use_answer;  // 0: SIM state 20
        std::uint16_t item;
        std::uint8_t type;
    };
    const Case cases[] = {
        {0, SEC_CHANGE_ITEM_PIN, SEC_CODE_PIN},
        {SEC_CHANGE_IN_USE_UPIN, SEC_CHANGE_ITEM_PIN, SEC_CODE_UPIN},
        {SEC_CHANGE_IN_USE_PIN, SEC_CHANGE_ITEM_PIN, SEC_CODE_PIN},
        {0x55, SEC_CHANGE_ITEM_PIN, SEC_CODE_UPIN},
        {0, SEC_CHANGE_ITEM_PIN2, SEC_CODE_PIN2},
        {0, SEC_CHANGE_ITEM_SECURITY, SEC_CODE_SECURITY},
        {0, 0x1234, SEC_CODE_SECURITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << c.item << " in use " << int(c.in_use_answer));
        Make(c.in_use_answer ? SEC_CHANGE_SIM_EITHER : SEC_CHANGE_SIM_PIN);
        if (c.in_use_answer) FromSecurity(SEC_CHANGE_OBJECT, Resp(SEC_CODE_STATE_DONE_RESP, c.in_use_answer));
        ASSERT_EQ(App()->state, SEC_CHANGE_IDLE);
        Answer(nullptr);
        Forget();
        Select(c.item);
        EXPECT_EQ(App()->code_type, c.type);
        EXPECT_EQ(App()->menu_item, c.item);
        const std::vector<Bytes> asked = Requests(SEC_CODE_STATE_REQ);
        if (c.type == SEC_CODE_SECURITY) {
            // The old security code is asked first; nothing sent.
            EXPECT_TRUE(asked.empty());
            EXPECT_EQ(App()->state, SEC_CHANGE_OLD_SECURITY_ENTRY);
            EXPECT_EQ(App()->panel_owner, SEC_CHANGE_OLD_SECURITY_ENTRY);
            EXPECT_EQ(App()->prompt, Id(SEC_CHANGE_TXT_OLD_SECURITY));
        } else {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0], (Bytes{0, SEC_CODE_STATE_REQ, c.type, SEC_CHANGE_OP_READ, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       0}));
            EXPECT_EQ(App()->state, SEC_CHANGE_STATE_QUERY);
        }
        Finish();
    }
}

// ---- The PIN, the universal PIN and the PIN2 ----

// A change from the old code to the server's answer, by code type: the
// prompts in turn, the change request, the success note; the flow ends
// when the note has ended.
void CodeChanged() {
    struct Case {
        std::uint16_t item;
        std::uint8_t in_use_answer;
        std::uint8_t type;
        const ucs2_char *old_prompt, *new_prompt, *confirm_prompt;
        std::uint16_t done;
    };
    const Case cases[] = {
        {SEC_CHANGE_ITEM_PIN, 0, SEC_CODE_PIN, Id(SEC_CHANGE_TXT_OLD_PIN), Id(SEC_CHANGE_TXT_NEW_PIN),
         Id(SEC_CHANGE_TXT_CONFIRM_PIN), SEC_CHANGE_TXT_PIN_CHANGED},
        {SEC_CHANGE_ITEM_PIN2, 0, SEC_CODE_PIN2, Id(SEC_CHANGE_TXT_OLD_PIN2), Id(SEC_CHANGE_TXT_NEW_PIN2),
         Id(SEC_CHANGE_TXT_CONFIRM_PIN2), SEC_CHANGE_TXT_PIN2_CHANGED},
        {SEC_CHANGE_ITEM_PIN, SEC_CHANGE_IN_USE_UPIN, SEC_CODE_UPIN, Id(SEC_CHANGE_TXT_UPIN), Id(SEC_CHANGE_TXT_UPIN),
         Id(SEC_CHANGE_TXT_UPIN), SEC_CHANGE_TXT_ACCEPTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code type " << int(c.type));
        Make(c.in_use_answer ? SEC_CHANGE_SIM_EITHER : SEC_CHANGE_SIM_PIN);
        if (c.in_use_answer) FromSecurity(SEC_CHANGE_OBJECT, Resp(SEC_CODE_STATE_DONE_RESP, c.in_use_answer));
        Forget();
        Select(c.item);
        ASSERT_EQ(App()->state, SEC_CHANGE_OLD_CODE_ENTRY);
        EXPECT_EQ(App()->prompt, c.old_prompt);
        EXPECT_EQ(App()->panel_owner, SEC_CHANGE_OLD_CODE_ENTRY);
        Entered(u"1234");
        ASSERT_EQ(App()->state, SEC_CHANGE_NEW_CODE_ENTRY);
        EXPECT_EQ(App()->prompt, c.new_prompt);
        Entered(u"98765432");
        ASSERT_EQ(App()->state, SEC_CHANGE_NEW_CODE_CONFIRM);
        EXPECT_EQ(App()->prompt, c.confirm_prompt);
        EXPECT_EQ(RequestCount(), 1u) << "only the state query so far";
        Entered(u"98765432");
        const std::vector<Bytes> sent = Requests(SEC_CODE_CHANGE_REQ);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0][2], c.type);
        EXPECT_EQ(Code(sent[0], 3), "1234");
        EXPECT_EQ(Code(sent[0], 14), "98765432");
        EXPECT_EQ(NoteTexts(Success()), std::vector<const ucs2_char*>{Id(c.done)});
        EXPECT_EQ(App()->state, SEC_CHANGE_DONE_NOTE);
        NoteEnded();
        ExpectIdle();
        Finish();
    }
}

// Entries too short are refused locally with the tone and asked again
// (the PUK2 also with note 1781); a confirmation too short only sounds the
// tone; a differing confirmation shows 1782 and asks the new code again,
// the old code kept. Each limit one step inside and one outside.
void EntriesChecked() {
    Make();
    Select(SEC_CHANGE_ITEM_PIN2);
    ASSERT_EQ(App()->state, SEC_CHANGE_OLD_CODE_ENTRY);
    Forget();
    Entered(u"123");
    EXPECT_EQ(Tones(), 1u);
    EXPECT_EQ(App()->state, SEC_CHANGE_OLD_CODE_ENTRY);
    EXPECT_EQ(App()->panel_owner, SEC_CHANGE_OLD_CODE_ENTRY);
    EXPECT_EQ(App()->prompt, Id(SEC_CHANGE_TXT_OLD_PIN2));
    EXPECT_TRUE(Notes().empty());
    Entered(u"1234");
    ASSERT_EQ(App()->state, SEC_CHANGE_NEW_CODE_ENTRY);
    Entered(u"432");
    EXPECT_EQ(Tones(), 2u);
    EXPECT_EQ(App()->state, SEC_CHANGE_NEW_CODE_ENTRY);
    EXPECT_EQ(App()->prompt, Id(SEC_CHANGE_TXT_NEW_PIN2));
    Entered(u"4321");
    ASSERT_EQ(App()->state, SEC_CHANGE_NEW_CODE_CONFIRM);
    Entered(u"432");
    EXPECT_EQ(Tones(), 3u);
    EXPECT_EQ(App()->state, SEC_CHANGE_NEW_CODE_CONFIRM);
    EXPECT_EQ(App()->prompt, Id(SEC_CHANGE_TXT_CONFIRM_PIN2));
    EXPECT_TRUE(Notes().empty());
    Entered(u"4322");
    EXPECT_EQ(App()->state, SEC_CHANGE_NEW_CODE_ENTRY);
    EXPECT_EQ(App()->prompt, Id(SEC_CHANGE_TXT_NEW_PIN2));
    EXPECT_EQ(NoteTexts(Warning()), std::vector<const ucs2_char*>{Id(SEC_CHANGE_TXT_MISMATCH)});
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(App()->old_code)), u"1234");
    EXPECT_TRUE(Requests(SEC_CODE_CHANGE_REQ).empty());
    Entered(u"5678");
    Entered(u"5678");
    const std::vector<Bytes> sent = Requests(SEC_CODE_CHANGE_REQ);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Code(sent[0], 3), "1234");
    EXPECT_EQ(Code(sent[0], 14), "5678");
    Finish();
}

// The code state before a PIN change: the request off ends the PIN's
// change with note 2395 (the universal PIN's with "Missing text") before
// any code is asked; a blocked PIN2 (cause 5) turns into the PUK2 entry; a
// blocked code (8) shows 2387; a cancel (22) ends at once.
void CodeStateDecides() {
    struct Case {
        std::uint16_t item;
        Bytes answer;
        std::uint8_t state;  // after the answer
        const ucs2_char* note;
        std::uint8_t type;
    };
    const Case cases[] = {
        {SEC_CHANGE_ITEM_PIN, Resp(SEC_CODE_STATE_DONE_RESP, 0), SEC_CHANGE_WARNING_NOTE, Id(SEC_CHANGE_TXT_REQUEST_OFF),
         SEC_CODE_PIN},
        {SEC_CHANGE_ITEM_PIN2, Resp(SEC_CODE_STATE_DONE_RESP, 0), SEC_CHANGE_OLD_CODE_ENTRY, nullptr, SEC_CODE_PIN2},
        {SEC_CHANGE_ITEM_PIN, Resp(SEC_CODE_STATE_DONE_RESP, 1), SEC_CHANGE_OLD_CODE_ENTRY, nullptr, SEC_CODE_PIN},
        {SEC_CHANGE_ITEM_PIN, Resp(SEC_CODE_STATE_DONE_RESP, 7), SEC_CHANGE_OLD_CODE_ENTRY, nullptr, SEC_CODE_PIN},
        {SEC_CHANGE_ITEM_PIN2, Resp(SEC_CODE_STATE_ERROR_RESP, SEC_CHANGE_CAUSE_PUK2_NEEDED), SEC_CHANGE_PUK2_ENTRY,
         Id(SEC_CHANGE_TXT_PIN2_BLOCKED), SEC_CODE_PUK2},
        {SEC_CHANGE_ITEM_PIN2, Resp(SEC_CODE_STATE_ERROR_RESP, SEC_CAUSE_CODE_BLOCKED), SEC_CHANGE_WARNING_NOTE,
         Id(SEC_CHANGE_TXT_PIN2_BLOCKED), SEC_CODE_PIN2},
        {SEC_CHANGE_ITEM_PIN, Resp(SEC_CODE_STATE_ERROR_RESP, SEC_CAUSE_NOT_ALLOWED), SEC_CHANGE_WARNING_NOTE,
         Id(SEC_CHANGE_TXT_WRONG), SEC_CODE_PIN},
        {SEC_CHANGE_ITEM_PIN, Resp(SEC_CODE_STATE_ERROR_RESP, SEC_CHANGE_CAUSE_CANCELLED), SEC_CHANGE_IDLE, nullptr,
         SEC_CODE_PIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << c.item << " answer " << int(c.answer[1]) << " value "
                                        << int(c.answer[2]));
        Make();
        g_answers.state = c.answer;
        Select(c.item);
        EXPECT_EQ(App()->state, c.state);
        EXPECT_EQ(App()->code_type, c.type);
        EXPECT_EQ(App()->code_state_request, nullptr);
        const std::vector<const ucs2_char*> notes = NoteTexts(Warning());
        if (c.note) EXPECT_EQ(notes, std::vector<const ucs2_char*>{c.note});
        else EXPECT_TRUE(notes.empty());
        EXPECT_EQ(RequestCount(), 1u) << "no code asked of the server";
        if (c.state == SEC_CHANGE_WARNING_NOTE) {
            EXPECT_EQ(App()->panel_owner, 0) << "no entry opened";
            NoteEnded();
        }
        if (c.state == SEC_CHANGE_WARNING_NOTE || c.state == SEC_CHANGE_IDLE) ExpectIdle();
        Finish();
    }
    // The universal PIN with the request off: the literal note.
    Make(SEC_CHANGE_SIM_EITHER);
    FromSecurity(SEC_CHANGE_OBJECT, Resp(SEC_CODE_STATE_DONE_RESP, SEC_CHANGE_IN_USE_UPIN));
    g_answers.state = Resp(SEC_CODE_STATE_DONE_RESP, 0);
    Forget();
    Select(SEC_CHANGE_ITEM_PIN);
    EXPECT_EQ(NoteTexts(Warning()), std::vector<const ucs2_char*>{SEC_CHANGE_MISSING_TEXT});
    EXPECT_EQ(App()->state, SEC_CHANGE_WARNING_NOTE);
    Finish();
}

// A PIN2 change refused with cause 8 shows 2387 and goes on with the PUK2
// entry (a PUK2 of 7 digits refused with the tone and 1781, 8 taken); the
// new PIN2 and its confirmation verify the PUK2 with the new PIN2; success
// shows 1780 and ends.
void BlockedPin2ThroughThePuk2() {
    Make();
    g_answers.change = Resp(SEC_CODE_CHANGE_ERROR_RESP, SEC_CAUSE_CODE_BLOCKED);
    Select(SEC_CHANGE_ITEM_PIN2);
    Entered(u"1111");
    Entered(u"2222");
    Forget();
    Entered(u"2222");
    ASSERT_EQ(Requests(SEC_CODE_CHANGE_REQ).size(), 1u);
    EXPECT_EQ(NoteTexts(Warning()), std::vector<const ucs2_char*>{Id(SEC_CHANGE_TXT_PIN2_BLOCKED)});
    ASSERT_EQ(App()->state, SEC_CHANGE_PUK2_ENTRY);
    EXPECT_EQ(App()->code_type, SEC_CODE_PUK2);
    EXPECT_EQ(App()->prompt, Id(SEC_CHANGE_TXT_PUK2));
    EXPECT_EQ(App()->panel_owner, SEC_CHANGE_PUK2_ENTRY);
    Forget();
    Entered(u"1234567");
    EXPECT_EQ(Tones(), 1u);
    EXPECT_EQ(NoteTexts(Warning()), std::vector<const ucs2_char*>{Id(SEC_CHANGE_TXT_WRONG)});
    EXPECT_EQ(App()->state, SEC_CHANGE_PUK2_ENTRY);
    Entered(u"12345678");
    ASSERT_EQ(App()->state, SEC_CHANGE_NEW_CODE_ENTRY);
    EXPECT_EQ(App()->prompt, Id(SEC_CHANGE_TXT_NEW_PIN2));
    Entered(u"3333");
    EXPECT_EQ(App()->prompt, Id(SEC_CHANGE_TXT_CONFIRM_PIN2));
    Forget();
    Entered(u"3333");
    const std::vector<Bytes> sent = Requests(SEC_CODE_VERIFY_REQ);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][2], SEC_CODE_PUK2);
    EXPECT_EQ(Code(sent[0], 3), "12345678");
    EXPECT_EQ(Code(sent[0], 14), "3333");
    EXPECT_TRUE(Requests(SEC_CODE_CHANGE_REQ).empty());
    // The success note is read after the flow has ended.
    EXPECT_EQ(NoteTexts(Success()), std::vector<const ucs2_char*>{Id(SEC_CHANGE_TXT_ACCEPTED)});
    ExpectIdle();
    Finish();
}

// The change failures by cause and code type: the note, and where the
// flow goes on.
void ChangeFailures() {
    struct Case {
        std::uint16_t item;
        std::uint8_t cause;
        const ucs2_char* note;  // null: none
        std::uint8_t state;
        std::uint8_t type;
    };
    const Case cases[] = {
        {SEC_CHANGE_ITEM_PIN, SEC_CHANGE_CAUSE_CANCELLED, nullptr, SEC_CHANGE_IDLE, SEC_CODE_PIN},
        {SEC_CHANGE_ITEM_PIN, 3, Id(SEC_CHANGE_TXT_WRONG), SEC_CHANGE_FAIL_NOTE, SEC_CODE_PIN},
        {SEC_CHANGE_ITEM_PIN2, 45, Id(SEC_CHANGE_TXT_WRONG), SEC_CHANGE_FAIL_NOTE, SEC_CODE_PIN2},
        {SEC_CHANGE_ITEM_PIN, SEC_CAUSE_CODE_BLOCKED, Id(SEC_CHANGE_TXT_PIN_BLOCKED), SEC_CHANGE_FAIL_NOTE,
         SEC_CODE_PIN},
        {SEC_CHANGE_ITEM_PIN, SEC_CHANGE_CAUSE_PUK2_NEEDED, Id(SEC_CHANGE_TXT_WRONG), SEC_CHANGE_PUK2_ENTRY,
         SEC_CODE_PUK2},
        {SEC_CHANGE_ITEM_PIN, SEC_CAUSE_WRONG_CODE, Id(SEC_CHANGE_TXT_WRONG), SEC_CHANGE_OLD_CODE_ENTRY, SEC_CODE_PIN},
        {SEC_CHANGE_ITEM_PIN2, SEC_CHANGE_CAUSE_NETWORK, Id(SEC_CHANGE_TXT_WRONG), SEC_CHANGE_OLD_CODE_ENTRY,
         SEC_CODE_PIN2},
        {SEC_CHANGE_ITEM_PIN, 44, Id(SEC_CHANGE_TXT_WRONG), SEC_CHANGE_OLD_CODE_ENTRY, SEC_CODE_PIN},
        {SEC_CHANGE_ITEM_SECURITY, SEC_CAUSE_WRONG_CODE, Id(SEC_CHANGE_TXT_WRONG), SEC_CHANGE_OLD_SECURITY_ENTRY,
         SEC_CODE_SECURITY},
        {SEC_CHANGE_ITEM_SECURITY, SEC_CAUSE_CODE_BLOCKED, Id(SEC_CHANGE_TXT_PIN2_BLOCKED),
         SEC_CHANGE_OLD_SECURITY_ENTRY, SEC_CODE_SECURITY},
        // The old-code entry does nothing for the security code: the
        // application stays waiting for the change.
        {SEC_CHANGE_ITEM_SECURITY, 44, Id(SEC_CHANGE_TXT_WRONG), SEC_CHANGE_CHANGING, SEC_CODE_SECURITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << c.item << " cause " << int(c.cause));
        Make();
        g_answers.change = Resp(SEC_CODE_CHANGE_ERROR_RESP, c.cause);
        Select(c.item);
        if (c.item == SEC_CHANGE_ITEM_SECURITY) {
            Entered(u"40716");
            Entered(u"12345");
            Forget();
            Entered(u"12345");
        } else {
            Entered(u"1234");
            Entered(u"5678");
            Forget();
            Entered(u"5678");
        }
        ASSERT_EQ(Requests(SEC_CODE_CHANGE_REQ).size(), 1u);
        const std::vector<const ucs2_char*> notes = NoteTexts(Warning());
        if (c.note) EXPECT_EQ(notes, std::vector<const ucs2_char*>{c.note});
        else EXPECT_TRUE(notes.empty());
        EXPECT_EQ(App()->state, c.state);
        EXPECT_EQ(App()->code_type, c.type);
        if (c.state == SEC_CHANGE_FAIL_NOTE) NoteEnded();
        if (c.state == SEC_CHANGE_FAIL_NOTE || c.state == SEC_CHANGE_IDLE) ExpectIdle();
        Finish();
    }
}

// ---- The security code ----

// The old security code is verified on its own first (a wrong one shows
// 1781 and is asked again); a new code of 4 digits shows 1781 and the new
// code is asked again, 5 are taken; a differing confirmation shows 1782
// and asks the new code again; the change carries the old code and the
// confirmation; success shows 2496.
void SecurityCodeChanged() {
    Make();
    g_answers.verify = Resp(SEC_CODE_VERIFY_ERROR_RESP, SEC_CAUSE_WRONG_CODE);
    Select(SEC_CHANGE_ITEM_SECURITY);
    ASSERT_EQ(App()->state, SEC_CHANGE_OLD_SECURITY_ENTRY);
    Entered(u"11111");
    std::vector<Bytes> verified = Requests(SEC_CODE_VERIFY_REQ);
    ASSERT_EQ(verified.size(), 1u);
    EXPECT_EQ(verified[0][2], SEC_CODE_SECURITY);
    EXPECT_EQ(Code(verified[0], 3), "11111");
    EXPECT_EQ(Code(verified[0], 14), "");
    EXPECT_EQ(NoteTexts(Warning()), std::vector<const ucs2_char*>{Id(SEC_CHANGE_TXT_WRONG)});
    EXPECT_EQ(App()->state, SEC_CHANGE_OLD_SECURITY_ENTRY);
    EXPECT_EQ(App()->prompt, Id(SEC_CHANGE_TXT_OLD_SECURITY));
    EXPECT_TRUE(Requests(SEC_CODE_CHANGE_REQ).empty());
    g_answers.verify = Resp(SEC_CODE_VERIFY_DONE_RESP);
    Forget();
    Entered(u"40716");
    ASSERT_EQ(Requests(SEC_CODE_VERIFY_REQ).size(), 1u);
    ASSERT_EQ(App()->state, SEC_CHANGE_NEW_SECURITY_ENTRY);
    EXPECT_EQ(App()->prompt, Id(SEC_CHANGE_TXT_NEW_SECURITY));
    Entered(u"1234");
    EXPECT_EQ(NoteTexts(Warning()), std::vector<const ucs2_char*>{Id(SEC_CHANGE_TXT_WRONG)});
    EXPECT_EQ(Tones(), 0u) << "no tone for the new security code";
    EXPECT_EQ(App()->state, SEC_CHANGE_NEW_SECURITY_ENTRY);
    Entered(u"12345");
    ASSERT_EQ(App()->state, SEC_CHANGE_NEW_SECURITY_CONFIRM);
    EXPECT_EQ(App()->prompt, Id(SEC_CHANGE_TXT_CONFIRM_SECURITY));
    Forget();
    Entered(u"12346");
    EXPECT_EQ(NoteTexts(Warning()), std::vector<const ucs2_char*>{Id(SEC_CHANGE_TXT_MISMATCH)});
    EXPECT_EQ(App()->state, SEC_CHANGE_NEW_SECURITY_ENTRY);
    Entered(u"1234567890");
    Forget();
    Entered(u"1234567890");
    const std::vector<Bytes> sent = Requests(SEC_CODE_CHANGE_REQ);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][2], SEC_CODE_SECURITY);
    EXPECT_EQ(Code(sent[0], 3), "40716");
    EXPECT_EQ(Code(sent[0], 14), "1234567890");
    EXPECT_EQ(NoteTexts(Success()), std::vector<const ucs2_char*>{Id(SEC_CHANGE_TXT_SECURITY_CHANGED)});
    NoteEnded();
    ExpectIdle();
    Finish();
}

// The verification failures of the old security code and of the PUK2.
void VerifyFailures() {
    struct Case {
        bool puk2;
        std::uint8_t cause;
        const ucs2_char* note;
        std::uint8_t state;
    };
    const Case cases[] = {
        {false, SEC_CHANGE_CAUSE_CANCELLED, nullptr, SEC_CHANGE_IDLE},
        {false, SEC_CAUSE_CODE_BLOCKED, Id(SEC_CHANGE_TXT_WRONG), SEC_CHANGE_OLD_SECURITY_ENTRY},
        {false, SEC_CAUSE_REQUEST_OFF, Id(SEC_CHANGE_TXT_REQUEST_OFF), SEC_CHANGE_OLD_SECURITY_ENTRY},
        {false, 3, Id(SEC_CHANGE_TXT_WRONG), SEC_CHANGE_IDLE},
        {true, SEC_CAUSE_CODE_BLOCKED, Id(SEC_CHANGE_TXT_PIN2_BLOCKED), SEC_CHANGE_IDLE},
        {true, SEC_CAUSE_WRONG_CODE, Id(SEC_CHANGE_TXT_WRONG), SEC_CHANGE_PUK2_ENTRY},
        {true, 45, Id(SEC_CHANGE_TXT_WRONG), SEC_CHANGE_IDLE},
        {true, SEC_CHANGE_CAUSE_CANCELLED, nullptr, SEC_CHANGE_IDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.puk2 ? "PUK2" : "security code") << " cause " << int(c.cause));
        Make();
        g_answers.verify = Resp(SEC_CODE_VERIFY_ERROR_RESP, c.cause);
        if (c.puk2) {
            g_answers.state = Resp(SEC_CODE_STATE_ERROR_RESP, SEC_CHANGE_CAUSE_PUK2_NEEDED);
            Select(SEC_CHANGE_ITEM_PIN2);
            Entered(u"12345678");
            Entered(u"1234");
            Forget();
            Entered(u"1234");
        } else {
            Select(SEC_CHANGE_ITEM_SECURITY);
            Forget();
            Entered(u"40716");
        }
        ASSERT_EQ(Requests(SEC_CODE_VERIFY_REQ).size(), 1u);
        const std::vector<const ucs2_char*> notes = NoteTexts(Warning());
        if (c.note) EXPECT_EQ(notes, std::vector<const ucs2_char*>{c.note});
        else EXPECT_TRUE(notes.empty());
        EXPECT_EQ(App()->state, c.state);
        if (c.state == SEC_CHANGE_IDLE) ExpectIdle();
        EXPECT_TRUE(Requests(SEC_CODE_CHANGE_REQ).empty());
        Finish();
    }
}

// ---- Leaving ----

// The leave and back keys end the flow on every entry, the back key on
// the old PIN's and the PUK2's entries too; nothing more is sent.
void EntriesLeft() {
    struct Case {
        std::uint16_t item;
        unsigned entries;  // entered before the key
        std::uint16_t key;
        std::uint8_t state;  // where the key comes
    };
    const Case cases[] = {
        {SEC_CHANGE_ITEM_PIN, 0, QUERY_CODE_NOTIFY_BACK, SEC_CHANGE_OLD_CODE_ENTRY},
        {SEC_CHANGE_ITEM_PIN, 0, QUERY_CODE_NOTIFY_LEAVE, SEC_CHANGE_OLD_CODE_ENTRY},
        {SEC_CHANGE_ITEM_PIN, 1, QUERY_CODE_NOTIFY_BACK, SEC_CHANGE_NEW_CODE_ENTRY},
        {SEC_CHANGE_ITEM_PIN, 2, QUERY_CODE_NOTIFY_BACK, SEC_CHANGE_NEW_CODE_CONFIRM},
        {SEC_CHANGE_ITEM_PIN, 2, QUERY_CODE_NOTIFY_LEAVE, SEC_CHANGE_NEW_CODE_CONFIRM},
        {SEC_CHANGE_ITEM_PIN2, 0, QUERY_CODE_NOTIFY_BACK, SEC_CHANGE_PUK2_ENTRY},
        {SEC_CHANGE_ITEM_SECURITY, 0, QUERY_CODE_NOTIFY_BACK, SEC_CHANGE_OLD_SECURITY_ENTRY},
        {SEC_CHANGE_ITEM_SECURITY, 0, QUERY_CODE_NOTIFY_LEAVE, SEC_CHANGE_OLD_SECURITY_ENTRY},
        {SEC_CHANGE_ITEM_SECURITY, 1, QUERY_CODE_NOTIFY_BACK, SEC_CHANGE_NEW_SECURITY_ENTRY},
        {SEC_CHANGE_ITEM_SECURITY, 2, QUERY_CODE_NOTIFY_LEAVE, SEC_CHANGE_NEW_SECURITY_CONFIRM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << int(c.state) << " key " << c.key);
        Make();
        if (c.state == SEC_CHANGE_PUK2_ENTRY)
            g_answers.state = Resp(SEC_CODE_STATE_ERROR_RESP, SEC_CHANGE_CAUSE_PUK2_NEEDED);
        Select(c.item);
        const char16_t* codes[] = {u"40716", u"56789"};
        for (unsigned k = 0; k < c.entries; ++k) Entered(codes[k]);
        ASSERT_EQ(App()->state, c.state);
        Forget();
        Key(c.key);
        EXPECT_EQ(RequestCount(), 0u);
        ExpectIdle();
        EXPECT_EQ(App()->panel_owner, 0);
        // The next selection starts afresh.
        g_answers = Answers{};
        Select(SEC_CHANGE_ITEM_PIN);
        EXPECT_EQ(App()->state, SEC_CHANGE_OLD_CODE_ENTRY);
        Finish();
    }
}

// Answers that do not fit the state are ignored; a leave while the change
// is out ends the flow.
void OtherAnswersIgnored() {
    Make();
    FromSecurity(SEC_CHANGE_OBJECT, Resp(SEC_CODE_CHANGE_DONE_RESP));
    FromSecurity(SEC_CHANGE_OBJECT, Resp(SEC_CODE_VERIFY_DONE_RESP));
    FromSecurity(SEC_CHANGE_OBJECT, Resp(SEC_CODE_STATE_DONE_RESP, 0));
    FromSecurity(SEC_CHANGE_OBJECT, {0, SEC_STATE_INFO_RESP, 5, SEC_CHANGE_SIM_EITHER, 0, 0, 0, 0});
    EXPECT_EQ(App()->state, SEC_CHANGE_IDLE);
    EXPECT_EQ(RequestCount(), 0u);
    EXPECT_TRUE(Notes().empty());
    Answer(nullptr);
    Select(SEC_CHANGE_ITEM_PIN);
    FromSecurity(SEC_CHANGE_OBJECT, Resp(SEC_CODE_STATE_DONE_RESP, 1));
    Entered(u"1234");
    Entered(u"4321");
    Entered(u"4321");
    ASSERT_EQ(App()->state, SEC_CHANGE_CHANGING);
    FromSecurity(SEC_CHANGE_OBJECT, Resp(SEC_CODE_VERIFY_DONE_RESP));
    FromSecurity(SEC_CHANGE_OBJECT, {0, SEC_CODE_CHANGE_ERROR_RESP});  // short: dropped
    EXPECT_EQ(App()->state, SEC_CHANGE_CHANGING);
    EXPECT_TRUE(Notes().empty());
    Key(QUERY_CODE_NOTIFY_LEAVE);
    ExpectIdle();
    FromSecurity(SEC_CHANGE_OBJECT, Resp(SEC_CODE_CHANGE_DONE_RESP));
    EXPECT_TRUE(Notes().empty());
    Finish();
}

// ---- On the code entry panel ----

// The open entry: its prompt's text and what was typed, read in the UI
// task once the panel has opened and been configured.
bool EntryOpen() { return SettleUntil([] { return App()->panel_state == SM_PANEL_OPEN_RELEASABLE ||
                                                  App()->panel_state == SM_PANEL_OPEN_REPLACEABLE; }); }
std::u16string Prompt() {
    std::u16string out;
    InUi([&] {
        void* w = ChildOf(App(), QUERY_CODE_CHILD_PROMPT);
        const auto* t = w ? ooc_as<const ucs2_char>(ooc_send1(w, WGT_GET_ATTRIBUTE, ATTR_TEXT)) : nullptr;
        const ucs2_char* text = t ? text_get(t, text_current_language) : nullptr;
        out = text ? reinterpret_cast<const char16_t*>(text) : u"";
    });
    return out;
}
std::u16string Typed() {
    std::u16string out;
    InUi([&] {
        if (auto* f = static_cast<QueryEntryField*>(ChildOf(App(), QUERY_CODE_CHILD_FIELD)))
            out = reinterpret_cast<const char16_t*>(f->typed);
    });
    return out;
}
void Type(const char* keys) {
    for (const char* k = keys; *k; ++k) dialog_test::Key(static_cast<std::uint16_t>(*k));
}

// A PIN change and a security code change typed on the real entry panel:
// each entry's prompt and length limit (8 digits, 10 for the security
// code), the left soft key confirming; the back key on the old PIN's entry
// ends the change.
void TypedOnTheEntryPanel() {
    Make();
    Select(SEC_CHANGE_ITEM_PIN);
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(Prompt(), u"Enter old PIN");
    Type("123456789");
    EXPECT_EQ(Typed(), u"12345678") << "8 digits at most";
    dialog_test::Key(QUERY_KEY_LEFT);
    ASSERT_EQ(App()->state, SEC_CHANGE_NEW_CODE_ENTRY);
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(Prompt(), u"Enter new PIN");
    EXPECT_EQ(Typed(), u"") << "a fresh entry";
    Type("4321");
    dialog_test::Key(QUERY_KEY_LEFT);
    ASSERT_EQ(App()->state, SEC_CHANGE_NEW_CODE_CONFIRM);
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(Prompt(), u"Verify new PIN");
    Type("4321");
    dialog_test::Key(QUERY_KEY_LEFT);
    const std::vector<Bytes> sent = Requests(SEC_CODE_CHANGE_REQ);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Code(sent[0], 3), "12345678");
    EXPECT_EQ(Code(sent[0], 14), "4321");
    EXPECT_TRUE(SettleUntil([] { return App()->panel_state == SM_PANEL_NONE; })) << "the entry closed";
    NoteEnded();
    ExpectIdle();

    Forget();
    Select(SEC_CHANGE_ITEM_SECURITY);
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(Prompt(), u"Enter security code");
    Type("123456789012");
    EXPECT_EQ(Typed(), u"1234567890") << "10 digits at most";
    dialog_test::Key(QUERY_KEY_LEFT);
    const std::vector<Bytes> verified = Requests(SEC_CODE_VERIFY_REQ);
    ASSERT_EQ(verified.size(), 1u);
    EXPECT_EQ(Code(verified[0], 3), "1234567890");
    ASSERT_EQ(App()->state, SEC_CHANGE_NEW_SECURITY_ENTRY);
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(Prompt(), u"Enter new security code");
    dialog_test::Key(QUERY_KEY_END);
    ExpectIdle();

    // The right soft key with nothing typed is the back key.
    Forget();
    Select(SEC_CHANGE_ITEM_PIN2);
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(Prompt(), u"Enter old PIN2");
    dialog_test::Key(QUERY_KEY_RIGHT);
    ExpectIdle();
    EXPECT_TRUE(SettleUntil([] { return App()->panel_state == SM_PANEL_NONE; }));
    EXPECT_EQ(RequestCount(), 1u) << "only the state query";
    Finish();
}

}  // namespace

TEST(SecChange, CodeInUseAtStart) { dialog_test::Run(CodeInUseAtStart); }
TEST(SecChange, CodeInUseFollowsTheServer) { dialog_test::Run(CodeInUseFollowsTheServer); }
TEST(SecChange, ItemChoosesTheCode) { dialog_test::Run(ItemChoosesTheCode); }
TEST(SecChange, CodeChanged) { dialog_test::Run(CodeChanged); }
TEST(SecChange, EntriesChecked) { dialog_test::Run(EntriesChecked); }
TEST(SecChange, CodeStateDecides) { dialog_test::Run(CodeStateDecides); }
TEST(SecChange, BlockedPin2ThroughThePuk2) { dialog_test::Run(BlockedPin2ThroughThePuk2); }
TEST(SecChange, ChangeFailures) { dialog_test::Run(ChangeFailures); }
TEST(SecChange, SecurityCodeChanged) { dialog_test::Run(SecurityCodeChanged); }
TEST(SecChange, VerifyFailures) { dialog_test::Run(VerifyFailures); }
TEST(SecChange, EntriesLeft) { dialog_test::Run(EntriesLeft); }
TEST(SecChange, OtherAnswersIgnored) { dialog_test::Run(OtherAnswersIgnored); }
TEST(SecChange, TypedOnTheEntryPanel) { dialog_test::Run(TypedOnTheEntryPanel); }

}  // namespace sec_change_test
