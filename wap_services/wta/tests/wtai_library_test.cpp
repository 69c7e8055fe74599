// The public WTAI library through the real server and controllers, a test
// UI client answering its questions: the argument checks, the questions and
// their texts, declines, refusals while busy, unknown functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "call_test_server.h"
#include "dial_gsm.h"
#include "memsave_drive.h"
#include "object_recorder.h"
#include "os.h"
#include "wta_fixture.h"
#include "wta_server.h"
#include "wtai_library.h"

namespace wtai_library_test {

namespace {

using namespace wta_test;

// Answers to a confirm question. The tests also send 3, a yes at the second call question that
// keeps the browser, and 4, the end key, which counts as a decline.
constexpr std::uint32_t kYes = 2;
// The UI controller posts the same 1 by itself when it has no client to ask, so the library sees a
// plain decline in both cases.
constexpr std::uint32_t kNo = 1;

// The library functions take zero-terminated strings, so the terminator is part of the vector. The
// pointer from data() holds only while the vector lives: a named variable, or a temporary inside
// one full expression as in the length checks below.
std::vector<ucs2_char> U(const std::u16string& s) {
    std::vector<ucs2_char> v(s.begin(), s.end());
    v.push_back(0);
    return v;
}

// Functions 0 to 3 are asked in turn; a state other than 0 in one of them means that a request is
// still being served.
bool Idle() {
    for (std::uint32_t f = 0; f < 4; ++f)
        if (wtai_library_machine_state(f) != 0) return false;
    return true;
}
// Needed between cases: a request sent before the previous one has wound down would be refused as
// busy and give the wrong answer.
bool WaitIdle() { return dialog_test::SettleUntil(Idle); }

// The two checks are independent, so every text is tried against both: "0123456" passes both, "+"
// is a number but no tones, "12,3#" is tones but no number, and lower-case "abcd" is neither.
void Checks() {
    struct Case {
        const char16_t* text;
        bool number, dtmf;
    };
    // Both sides of the limit: 48 digits still pass, 49 are the first to be refused.
    const std::u16string digits48(48, u'7'), digits49(49, u'7');
    const Case cases[] = {
        {u"+", true, false},     {u"", false, true},        {u"12a", false, false}, {u"+12", true, false},
        {u"1+2", false, false},  {u"0123456", true, true},  {u"12,3#", false, true}, {u"ABCD*#0", false, true},
        {u"abcd", false, false}, {u"1 2", false, false},    {u"E", false, false},    {u"++1", false, false},
    };
    for (const Case& c : cases) {
        const std::vector<ucs2_char> s = U(c.text);
        // size() - 1 leaves the terminator out of the trace; narrowing each character is enough
        // because the texts are ASCII.
        SCOPED_TRACE(std::string(c.text, c.text + s.size() - 1));
        EXPECT_EQ(wta_is_phone_number(s.data()), c.number);
        EXPECT_EQ(wta_is_dtmf_string(s.data()), c.dtmf);
    }
    EXPECT_TRUE(wta_number_length_ok(U(digits48).data()));
    EXPECT_FALSE(wta_number_length_ok(U(digits49).data()));
}

// A makeCall, sendDTMF or addPBEntry script request that passes its checks
// sends the browser to the background; one that does not answers -2 with no
// question. A number past 48 digits answers -1 without a question.
void ArgumentsOverTheServer() {
    Start();
    struct Case {
        std::uint16_t function;
        std::vector<std::u16string> args;
        int result;  // 1: passes
    };
    const Case cases[] = {
        {WTAI_FN_MAKE_CALL, {u"+"}, 1},
        {WTAI_FN_MAKE_CALL, {u""}, -2},
        {WTAI_FN_MAKE_CALL, {u"12a"}, -2},
        {WTAI_FN_MAKE_CALL, {u"1", u"2"}, -2},
        {WTAI_FN_MAKE_CALL, {}, -2},
        {WTAI_FN_MAKE_CALL, {std::u16string(48, u'5')}, 1},
        {WTAI_FN_MAKE_CALL, {std::u16string(49, u'5')}, -1},
        {WTAI_FN_SEND_DTMF, {u"12,3#"}, 1},
        {WTAI_FN_SEND_DTMF, {u""}, 1},
        {WTAI_FN_SEND_DTMF, {u"12a"}, -2},
        {WTAI_FN_SEND_DTMF, {u"1", u"2"}, -2},
        {WTAI_FN_ADD_PB_ENTRY, {u"123", u""}, 1},
        {WTAI_FN_ADD_PB_ENTRY, {u"", u"Ann"}, -2},
        {WTAI_FN_ADD_PB_ENTRY, {u"12a", u"Ann"}, -2},
        {WTAI_FN_ADD_PB_ENTRY, {u"123"}, -2},
        {7, {u"123"}, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.function << " " << c.args.size() << " "
                                        << (c.args.empty() ? 0 : c.args[0].size()));
        Clear();
        // Lets a passing request end by itself: once the background step is released, its question
        // is declined and the machine goes back to idle.
        SetAnswer(WTA_UI_CONFIRM, kNo);
        // Holding the first step stops a passing request before it can answer, so the test can see
        // one UI request and no answer yet.
        Hold(WTA_UI_BROWSER_TO_BACKGROUND);
        ScriptRequest(WTAI_LIB_PUBLIC, c.function, c.args);
        // The result cannot tell the two branches apart, as a decline in script mode also answers
        // -2. The background request is what proves that the checks passed.
        if (c.result == 1) {
            ASSERT_TRUE(WaitUi(1));
            EXPECT_EQ(UiTypes(), std::vector<std::uint32_t>{WTA_UI_BROWSER_TO_BACKGROUND});
            EXPECT_TRUE(Answers().empty());
            // Declined at the first question.
            Release(0);
            ASSERT_TRUE(WaitAnswers(1));
            EXPECT_EQ(Answers()[0].result, -2);
        } else {
            ASSERT_TRUE(WaitAnswers(1));
            EXPECT_EQ(Answers()[0].result, c.result);
            // Nothing signals that a UI request did not come, so a few more rounds give a stray
            // one time to show.
            for (int i = 0; i < 3; ++i) dialog_test::Settle();
            EXPECT_TRUE(UiRequests().empty());
        }
        ASSERT_TRUE(WaitIdle());
    }
}

// In URL mode the answer comes first, then a note: 2157 for a number past
// 48 digits, 3095 for invalid arguments and unknown functions.
void UrlModeNotes() {
    Start();
    struct Case {
        std::u16string uri;
        int result;
        std::u16string name;
        std::uint16_t note;
    };
    // The text after the exclamation mark comes back as the answer's name; without one the name is
    // empty. Invalid arguments answer -200 here and -2 in script mode, while a number that is too
    // long gives -1 in both.
    const Case cases[] = {
        {u"wtai://wp/mc;" + std::u16string(49, u'1') + u"!r", -1, u"r", WTAI_TEXT_CALL_FAILED},
        {u"wtai://wp/mc;12a!r", -200, u"r", WTAI_TEXT_INVALID},
        {u"wtai://wp/mc;1;2", -200, u"", WTAI_TEXT_INVALID},
        {u"wtai://wp/sd;12a", -200, u"", WTAI_TEXT_INVALID},
        {u"wtai://wp/ap;12", -200, u"", WTAI_TEXT_INVALID},
        {u"wtai://wp/xx;1!v", -200, u"v", WTAI_TEXT_INVALID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri.size());
        Clear();
        // With the note held the request cannot finish, which makes the busy state after the
        // answer observable.
        Hold(WTA_UI_NOTE);
        UrlRequest(c.uri);
        ASSERT_TRUE(WaitAnswers(1));
        ASSERT_TRUE(WaitUi(1));
        EXPECT_EQ(Answers()[0].result, c.result);
        EXPECT_EQ(Answers()[0].name, c.name);
        const std::vector<UiRequest> ui = UiRequests();
        // The note stands alone: a URL that fails its checks does not send the browser to the
        // background first.
        ASSERT_EQ(ui.size(), 1u);
        EXPECT_EQ(ui[0].type, WTA_UI_NOTE);
        ASSERT_EQ(ui[0].strings.size(), 1u);
        EXPECT_EQ(ui[0].strings[0], Text(c.note));
        // Busy until the note ends.
        EXPECT_FALSE(Idle());
        Release(0);
        ASSERT_TRUE(WaitIdle());
    }
}

// makeCall declined: the number's question, then the second question; the
// answer waits for the browser's return to the foreground.
void MakeCallQuestions() {
    Start();
    Hold(WTA_UI_CONFIRM);
    Hold(WTA_UI_BROWSER_TO_FOREGROUND);
    UrlRequest(u"wtai://wp/mc;0123456!r");
    // The background step is not held and is answered at once, so two requests are out by the time
    // the first question waits.
    ASSERT_TRUE(WaitUi(2));
    std::vector<UiRequest> ui = UiRequests();
    EXPECT_EQ(UiTypes(), (std::vector<std::uint32_t>{WTA_UI_BROWSER_TO_BACKGROUND, WTA_UI_CONFIRM}));
    EXPECT_EQ(ui[1].strings, (std::vector<std::u16string>{Format(WTAI_TEXT_CALL_NUMBER, u"0123456"),
                                                          Text(WTAI_TEXT_KEY_FIRST_YES), Text(WTAI_TEXT_KEY_FIRST_NO)}));
    EXPECT_NE(ui[1].strings[0].find(u"0123456"), std::u16string::npos);
    Release(kYes);
    ASSERT_TRUE(WaitUi(3));
    ui = UiRequests();
    EXPECT_EQ(ui[2].type, WTA_UI_CONFIRM);
    EXPECT_EQ(ui[2].strings, (std::vector<std::u16string>{Text(WTAI_TEXT_CALL_SECOND), Text(WTAI_TEXT_KEY_SECOND_YES),
                                                          Text(WTAI_TEXT_KEY_SECOND_NO)}));
    // The end key at the second question: declined.
    Release(4);
    ASSERT_TRUE(WaitUi(6));
    EXPECT_EQ(UiTypes(), (std::vector<std::uint32_t>{WTA_UI_BROWSER_TO_BACKGROUND, WTA_UI_CONFIRM, WTA_UI_CONFIRM,
                                                     WTA_UI_BLANK_SHOW, WTA_UI_BLANK_HIDE,
                                                     WTA_UI_BROWSER_TO_FOREGROUND}));
    // The foreground step is still held and the answer must not overtake it, so some rounds pass
    // before its absence is checked.
    for (int i = 0; i < 3; ++i) dialog_test::Settle();
    EXPECT_TRUE(Answers().empty());
    Release(0);
    ASSERT_TRUE(WaitAnswers(1));
    EXPECT_EQ(Answers()[0].result, -200);
    EXPECT_EQ(Answers()[0].name, u"r");
    ASSERT_TRUE(WaitIdle());
    // Declined at the first question, in script mode: -2.
    Clear();
    // Holds survive Clear, so they are lifted here by hand; the preset answer 4 then settles the
    // question without a Release.
    Hold(WTA_UI_CONFIRM, false);
    Hold(WTA_UI_BROWSER_TO_FOREGROUND, false);
    SetAnswer(WTA_UI_CONFIRM, 4);
    ScriptRequest(WTAI_LIB_PUBLIC, WTAI_FN_MAKE_CALL, {u"0123456"});
    ASSERT_TRUE(WaitAnswers(1));
    EXPECT_EQ(Answers()[0].result, -2);
    EXPECT_EQ(UiTypes(), (std::vector<std::uint32_t>{WTA_UI_BROWSER_TO_BACKGROUND, WTA_UI_CONFIRM, WTA_UI_BLANK_HIDE,
                                                     WTA_UI_BROWSER_TO_FOREGROUND}));
    ASSERT_TRUE(WaitIdle());
}

// addPBEntry: with a name two questions (the name's, then the number's with
// text 1449), with an empty name only the number's (1448).
void AddEntryQuestions() {
    Start();
    // Stays in force past the Clear below, so the question of the second half also waits for its
    // own Release.
    Hold(WTA_UI_CONFIRM);
    ScriptRequest(WTAI_LIB_PUBLIC, WTAI_FN_ADD_PB_ENTRY, {u"555", u"Ann"});
    ASSERT_TRUE(WaitUi(2));
    std::vector<UiRequest> ui = UiRequests();
    EXPECT_EQ(ui[1].type, WTA_UI_CONFIRM);
    EXPECT_EQ(ui[1].strings, (std::vector<std::u16string>{Format(WTAI_TEXT_ADD_NAME, u"Ann"),
                                                          Text(WTAI_TEXT_KEY_FIRST_YES), Text(WTAI_TEXT_KEY_FIRST_NO)}));
    Release(kYes);
    ASSERT_TRUE(WaitUi(3));
    ui = UiRequests();
    EXPECT_EQ(ui[2].type, WTA_UI_CONFIRM);
    // An assertion, not an expectation, because the next line indexes the list.
    ASSERT_FALSE(ui[2].strings.empty());
    EXPECT_EQ(ui[2].strings[0], Format(WTAI_TEXT_STORE_WITH_NAME, u"555"));
    Release(kNo);
    ASSERT_TRUE(WaitAnswers(1));
    EXPECT_EQ(Answers()[0].result, -2);
    EXPECT_EQ(UiTypes().back(), WTA_UI_BROWSER_TO_FOREGROUND);
    ASSERT_TRUE(WaitIdle());

    Clear();
    ScriptRequest(WTAI_LIB_PUBLIC, WTAI_FN_ADD_PB_ENTRY, {u"555", u""});
    ASSERT_TRUE(WaitUi(2));
    ui = UiRequests();
    EXPECT_EQ(UiTypes(), (std::vector<std::uint32_t>{WTA_UI_BROWSER_TO_BACKGROUND, WTA_UI_CONFIRM}));
    ASSERT_FALSE(ui[1].strings.empty());
    EXPECT_EQ(ui[1].strings[0], Format(WTAI_TEXT_STORE_NO_NAME, u"555"));
    Release(kNo);
    ASSERT_TRUE(WaitAnswers(1));
    EXPECT_EQ(Answers()[0].result, -2);
    ASSERT_TRUE(WaitIdle());
}

// A second request while a question is open is refused at once with its own
// name; the first goes on.
void BusyRefusals() {
    // The last argument of each request comes back as the first payload byte of its answer; the
    // check of payload[0] against 1 at the end rests on that.
    Start();
    Hold(WTA_UI_CONFIRM);
    UrlRequest(u"wtai://wp/mc;123!first", 1);
    ASSERT_TRUE(WaitUi(2));
    ScriptRequest(WTAI_LIB_PUBLIC, WTAI_FN_SEND_DTMF, {u"1"}, 2);
    UrlRequest(u"wtai://wp/ap;1;x!second", 3);
    // Both refusals arrive while the first request waits at its question, so they are answers 0
    // and 1 although they were sent later.
    ASSERT_TRUE(WaitAnswers(2));
    std::vector<Answer> a = Answers();
    EXPECT_EQ(a[0].key, WTA_KEY_WTAI_SCRIPT_RESP);
    EXPECT_EQ(a[0].result, -2);
    EXPECT_EQ(a[1].key, WTA_KEY_WTAI_URL_RESP);
    EXPECT_EQ(a[1].result, -200);
    EXPECT_EQ(a[1].name, u"second");
    // Still the background step and one question: a refusal brings up neither a question nor a
    // note, in URL mode as well.
    EXPECT_EQ(UiRequests().size(), 2u);
    // State 3 is the wait at the first question; the refused requests must not have moved the
    // machine.
    EXPECT_EQ(wtai_library_machine_state(WTAI_FN_MAKE_CALL), 3u);
    Release(kNo);
    ASSERT_TRUE(WaitAnswers(3));
    a = Answers();
    EXPECT_EQ(a[2].result, -200);
    EXPECT_EQ(a[2].name, u"first");
    EXPECT_EQ(RequesterMessages()[2].payload[0], 1);
    ASSERT_TRUE(WaitIdle());
}

// addPBEntry confirmed: the save application's answer kind and status
// become the library's result after the blank screen goes. The answers as
// the application gives them; and its own answer while another owner's
// save dialog runs.
void SaveResults() {
    using dialog_test::InUi;
    using dialog_test::SettleUntil;
    Start();
    SetAnswer(WTA_UI_CONFIRM, kYes);
    // The status counts only for outcome 1. {1, 40} is in none of the controller's listed statuses
    // or failure ranges and so becomes "not stored", -103, while {2, 1} gives -103 whatever its
    // status.
    struct Case {
        OocWord outcome;
        std::uint8_t status;
        int result;
    };
    const Case cases[] = {
        {0, 0, 0}, {1, 1, 0}, {1, 0, -1}, {1, 53, -100}, {1, 57, -102}, {1, 40, -103}, {2, 1, -103}, {1, 47, -104},
        {3, 1, -1},
    };
    // The same for each case: how the save ends changes the result, not the steps on the screen.
    const std::vector<std::uint32_t> ui = {WTA_UI_BROWSER_TO_BACKGROUND, WTA_UI_CONFIRM, WTA_UI_CONFIRM,
                                           WTA_UI_BLANK_SHOW, WTA_UI_BLANK_HIDE, WTA_UI_BROWSER_TO_FOREGROUND};
    InUi([] { memsave_drive::Tap(); });
    // Requests() keeps growing over the cases, as Clear does not empty it, so the n-th case waits
    // for n entries.
    std::size_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.outcome << "/" << int(c.status));
        Clear();
        ScriptRequest(WTAI_LIB_PUBLIC, WTAI_FN_ADD_PB_ENTRY, {u"+4912", u"Ann"});
        ++n;
        ASSERT_TRUE(SettleUntil([n] {
            std::size_t got = 0;
            InUi([&got] { got = memsave_drive::Requests().size(); });
            return got == n;
        }, 40)) << "the save request";
        // The requester in the record is the telephony controller, so the answer reaches it as the
        // application's own would.
        InUi([&c] { memsave_drive::Answer(memsave_drive::Requests().back().requester, c.outcome, c.status); });
        ASSERT_TRUE(WaitAnswers(1));
        EXPECT_EQ(Answers()[0].result, c.result);
        EXPECT_EQ(UiTypes(), ui);
        ASSERT_TRUE(WaitIdle());
    }
    std::vector<memsave_drive::Request> seen;
    InUi([&seen] {
        // The tap has to go before the last part, which runs against the application itself.
        memsave_drive::Untap();
        seen = memsave_drive::Requests();
    });
    ASSERT_EQ(seen.size(), std::size(cases));
    EXPECT_EQ(seen[0].name, u"Ann");
    EXPECT_EQ(seen[0].number, u"+4912");
    EXPECT_EQ(seen[0].kind, MEMSAVE_KIND_AS_GIVEN);

    // The application itself, busy with another owner's dialog: nothing
    // stored (status 33).
    void* other = memsave_drive::OtherOwnersDialog(dialog_test::Caller());
    ASSERT_NE(other, nullptr);
    Clear();
    ScriptRequest(WTAI_LIB_PUBLIC, WTAI_FN_ADD_PB_ENTRY, {u"+4912", u"Ann"});
    ASSERT_TRUE(WaitAnswers(1));
    // Status 33 lies just past the failure range 2 to 32 and has no entry of its own, so it maps
    // to "not stored" and -103.
    EXPECT_EQ(Answers()[0].result, -103);
    EXPECT_EQ(UiTypes(), ui);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(memsave_drive::EndOtherOwnersDialog(other));
}

// makeCall confirmed twice: dialled through the dialler, whose
// call request the test's call server sets up and connects: result 0. Kept at the second question, the browser
// stays; with the first key it is closed first (its value: script mode).
void MakeCallConnected() {
    Start();
    dial_gsm_common_requests_clear();
    call_test_server_reset();
    std::uint8_t* routes = object_recorder::Routes();
    // The routes must name the task that owns the objects, so the table is filled and the objects
    // are created from inside that task.
    dialog_test::InUi([routes] {
        routes[0x46] = routes[DIAL_GSM_COMMON_OBJECT] = static_cast<std::uint8_t>(os_running_task_get());
        object_recorder::UseRoutes();
        ASSERT_NE(call_test_server_create(0x46), nullptr);
        dial_gsm_common_create(DIAL_GSM_COMMON_OBJECT);
    });
    struct Case {
        bool script;
        // Answer to the second question: 3 confirms and keeps the browser, 2 confirms and closes
        // it first.
        std::uint32_t second;
        std::vector<std::uint32_t> ui;
    };
    const Case cases[] = {
        {false, 3,
         {WTA_UI_BROWSER_TO_BACKGROUND, WTA_UI_CONFIRM, WTA_UI_CONFIRM, WTA_UI_BLANK_SHOW, WTA_UI_BLANK_HIDE,
          WTA_UI_BLANK_HIDE, WTA_UI_BROWSER_TO_FOREGROUND}},
        {true, 2,
         {WTA_UI_BROWSER_TO_BACKGROUND, WTA_UI_CONFIRM, WTA_UI_CONFIRM, WTA_UI_BLANK_SHOW, WTA_UI_BROWSER_CLOSE,
          WTA_UI_BLANK_HIDE, WTA_UI_BLANK_HIDE, WTA_UI_BROWSER_TO_FOREGROUND}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Clear();
        // Cleared for each case, so the check for one dial request counts this call alone.
        dial_gsm_common_requests_clear();
        Hold(WTA_UI_CONFIRM);
        if (c.script) ScriptRequest(WTAI_LIB_PUBLIC, WTAI_FN_MAKE_CALL, {u"0123456"});
        else UrlRequest(u"wtai://wp/mc;0123456!r");
        ASSERT_TRUE(WaitUi(2));
        Release(kYes);
        ASSERT_TRUE(WaitUi(3));
        Release(c.second);
        ASSERT_TRUE(WaitAnswers(1));
        EXPECT_EQ(Answers()[0].result, 0);
        EXPECT_EQ(UiTypes(), c.ui);
        const std::vector<UiRequest> ui = UiRequests();
        // Index 4 is the browser close in the script case; in the URL case it is a blank-screen
        // hide, which carries no value.
        if (c.script) EXPECT_EQ(ui[4].value, 1u);
        const std::vector<DialRequestSeen> dials = dial_gsm_common_requests();
        ASSERT_EQ(dials.size(), 1u);
        EXPECT_EQ(dials[0].number, u"0123456");
        ASSERT_TRUE(WaitIdle());
    }
    dialog_test::InUi([] {
        call_test_server_delete();
        ooc_send0(dial_gsm_common_object(), OOC_DELETE);
    });
}

TEST(WtaiLibrary, ArgumentChecks) { dialog_test::Run(Checks); }
TEST(WtaiLibrary, ArgumentsOverTheServer) { dialog_test::Run(ArgumentsOverTheServer); }
TEST(WtaiLibrary, UrlModeNotesFollowTheAnswer) { dialog_test::Run(UrlModeNotes); }
TEST(WtaiLibrary, MakeCallQuestionsAndDecline) { dialog_test::Run(MakeCallQuestions); }
TEST(WtaiLibrary, AddEntryQuestions) { dialog_test::Run(AddEntryQuestions); }
TEST(WtaiLibrary, MakeCallConnected) { dialog_test::Run(MakeCallConnected); }
TEST(WtaiLibrary, SaveResults) { dialog_test::Run(SaveResults); }
TEST(WtaiLibrary, SecondRequestWhileBusyIsRefused) { dialog_test::Run(BusyRefusals); }

}  // namespace

}  // namespace wtai_library_test
