// The answers a waiting script takes through the engine API (the user
// agent's replies, URL.loadString's content, the telephony results and the
// signed text) and the requests with their checks.
#include <gtest/gtest.h>

#include "sign_text_double.h"
#include "engine_test_support.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"
#include "scr_api.h"
#include "scr_context.h"
#include "test_loader_client.h"

namespace engine_answers_test {

namespace {

using namespace et;
using Answers = EngineTest;

// Just a change of pointer type between two 16-bit character types; the literal itself is not
// copied and must not be written to.
const RZ_Ucs2* W(const char16_t* s) { return reinterpret_cast<const RZ_Ucs2*>(s); }

// ---- The user agent's replies ----

TEST_F(Answers, EachReplyPushesItsValueAndTheScriptGoesOn) {
    struct Case {
        const char* what;
        const char* call;      // the library call the script returns
        RZ_Uint16 request;     // what the engine sent
        RZ_Uint16 reply;
        RZ_Int32 status;
        // A function rather than a ready record, so each record is built when its case runs and
        // not for the whole table at once.
        void* (*record)();
        const char* top;
    };
    // The status and the record count separately: getVar with status 0 gives the empty string
    // although the record holds "abc", and so does status 1 without a record. A refused go or prev
    // gives invalid. refresh gives invalid even when answered with 1, unlike newContext, which
    // gives the empty string.
    const Case cases[] = {
        {"getVar", "WMLBrowser.getVar(\"v\")", 200, 201, 1, [] { return VarReply("v", "abc"); }, "s:abc"},
        {"getVar of an unknown variable", "WMLBrowser.getVar(\"v\")", 200, 201, 0,
         [] { return VarReply("v", "abc"); }, "s:"},
        {"getVar without record", "WMLBrowser.getVar(\"v\")", 200, 201, 1, [] { return (void*)nullptr; }, "s:"},
        {"setVar", "WMLBrowser.setVar(\"v\", \"1\")", 202, 203, 1, [] { return (void*)nullptr; }, "b:true"},
        {"go", "WMLBrowser.go(\"x.wml\")", 210, 211, 1, [] { return (void*)nullptr; }, "s:"},
        {"go refused", "WMLBrowser.go(\"x.wml\")", 210, 211, 0, [] { return (void*)nullptr; }, "invalid"},
        {"prev", "WMLBrowser.prev()", 206, 207, 1, [] { return (void*)nullptr; }, "s:"},
        {"prev refused", "WMLBrowser.prev()", 206, 207, 17, [] { return (void*)nullptr; }, "invalid"},
        {"newContext", "WMLBrowser.newContext()", 208, 209, 1, [] { return (void*)nullptr; }, "s:"},
        {"refresh answered 1", "WMLBrowser.refresh()", 212, 213, 1, [] { return (void*)nullptr; }, "invalid"},
        {"alert", "Dialogs.alert(\"m\")", 125, 124, 1, [] { return (void*)nullptr; }, "s:"},
        {"prompt", "Dialogs.prompt(\"m\", \"d\")", 129, 128, 1, [] { return TextReply("typed"); }, "s:typed"},
        {"prompt without text", "Dialogs.prompt(\"m\", \"d\")", 129, 128, 1, [] { return (void*)nullptr; }, "s:"},
        {"confirm ok", "Dialogs.confirm(\"m\", \"y\", \"n\")", 127, 126, 1, [] { return ConfirmReply(true); },
         "b:true"},
        {"confirm cancel", "Dialogs.confirm(\"m\", \"y\", \"n\")", 127, 126, 1, [] { return ConfirmReply(false); },
         "b:false"},
    };
    for (const Case& c : cases) {
        script_handler_clear();
        RunScript(Compile(std::string("extern function f() { return ") + c.call + "; }"), "f()");
        // Exactly one request must have gone out, and the finish code of -1 below shows that the
        // script is still waiting for its reply.
        ASSERT_EQ(EventsOf(c.request).size(), 1u) << c.what;
        EXPECT_EQ(FinishCode(), -1) << c.what;
        Reply(c.reply, c.status, c.record());
        EXPECT_EQ(FinishCode(), 1) << c.what;
        EXPECT_EQ(Top(), c.top) << c.what;
        // The stack's top has been compared by now; the reset lets the next case start from an
        // idle engine.
        Reset();
    }
}

TEST_F(Answers, AReplyWithStatusTenEndsTheScriptOutOfMemory) {
    // The script waits for a variable in each round, yet all these reply types end it: with this
    // status the reply does not have to match the request.
    for (RZ_Uint16 reply : {201, 203, 207, 209, 211, 213, 124, 126, 128}) {
        script_handler_clear();
        RunScript(Compile("extern function f() { return WMLBrowser.getVar(\"v\"); }"), "f()");
        // Just the getVar reply brings a record here; the others come without one.
        Reply(reply, RZ_STAT_OUT_OF_MEMORY, reply == 201 ? VarReply("v", "x") : nullptr);
        EXPECT_EQ(FinishCode(), 10) << reply;
        // The variable's value "x" must not reach the stack, even though the record carried it.
        EXPECT_EQ(Top(), "none") << reply;
        Reset();
    }
}

TEST_F(Answers, RepliesToAnIdleEngineAreDropped) {
    // The replies carry complete records with no script waiting, so a value pushed by mistake
    // would show on the stack.
    Reply(201, 1, VarReply("v", "x"));
    Reply(126, 1, ConfirmReply(true));
    Reply(128, 1, TextReply("t"));
    Reply(124, 1);
    RZ_Script_errorAckResp();
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(Top(), "none");
}

TEST_F(Answers, AnAlertAnsweredAfterAnErrorFinishesWithThatError) {
    RunScript(Compile("extern function f() { return Dialogs.alert(\"m\"); }"), "f()");
    // The error is set while the script waits. The reply that follows reports success, but the
    // script finishes with code 138 instead of 1 and the alert's value is not pushed.
    RZ_Script_SetError(SCR_ERR_ARGUMENT);
    Reply(124, 1);
    EXPECT_EQ(FinishCode(), 138);
    EXPECT_EQ(Top(), "none");
}

// ---- Telephony and vendor results ----

TEST_F(Answers, LibraryResultsOfEveryKind) {
    static RZ_Ucs2 kText[] = {'o', 'k', 0};
    struct Case {
        RZ_Word payload;
        RZ_Uint32 kind;
        // A string payload needs a fresh copy for each result, so the table holds a flag instead
        // of a pointer.
        bool text;  // the payload is a copy of kText
        const char* top;
    };
    // The payload is one word read according to the kind: 0xFFFFFFFF as an integer is -1, and a
    // string payload of 0 is the empty string. For a boolean, 0x101 is true and 0x100 is false, so
    // the higher bits do not make a value true. Kind 3 gives invalid, just as
    // RZ_SCRIPT_RESULT_INVALID does.
    const Case cases[] = {
        {5, RZ_SCRIPT_RESULT_INTEGER, false, "i:5"},
        {static_cast<RZ_Word>(0xFFFFFFFFu), RZ_SCRIPT_RESULT_INTEGER, false, "i:-1"},
        {0, RZ_SCRIPT_RESULT_STRING, true, "s:ok"},
        {0, RZ_SCRIPT_RESULT_STRING, false, "s:"},
        {0x101, RZ_SCRIPT_RESULT_BOOLEAN, false, "b:true"},
        {0x100, RZ_SCRIPT_RESULT_BOOLEAN, false, "b:false"},
        {7, 3, false, "invalid"},
        {7, RZ_SCRIPT_RESULT_INVALID, false, "invalid"},
    };
    for (const Case& c : cases) {
        script_handler_clear();
        RunScript(Compile("extern function f() { return WTAPublic.makeCall(\"123\"); }"), "f()");
        ASSERT_EQ(EventsOf(700).size(), 1u);
        EXPECT_EQ(EventsOf(700)[0].texts, std::vector<std::u16string>{u"123"});
        // The record comes from the phone's allocator because the engine takes it over and frees
        // it.
        auto* result = static_cast<RZ_Script_LibResult_t*>(RZ_Mem_Malloc(sizeof(RZ_Script_LibResult_t)));
        result->payload = c.text ? reinterpret_cast<RZ_Word>(RZ_Str_Strdup(kText)) : c.payload;
        result->kind = c.kind;
        EXPECT_EQ(RZ_Script_libCallResp(result), RZ_STAT_SUCCESS);
        EXPECT_EQ(FinishCode(), 1) << c.top;
        EXPECT_EQ(Top(), c.top);
        Reset();
    }
    // None waits: the record is freed and nothing is pushed.
    auto* result = static_cast<RZ_Script_LibResult_t*>(RZ_Mem_Malloc(sizeof(RZ_Script_LibResult_t)));
    // A string payload is the demanding case here: the text belongs to the record and has to go
    // with it.
    result->payload = reinterpret_cast<RZ_Word>(RZ_Str_Strdup(kText));
    result->kind = RZ_SCRIPT_RESULT_STRING;
    // The call reports success although no script took the result.
    EXPECT_EQ(RZ_Script_libCallResp(result), RZ_STAT_SUCCESS);
    EXPECT_EQ(Top(), "none");
}

// ---- Crypto.signText ----

std::string SignedWith(RZ_Status_t status, std::size_t bytes) {
    // Signs a fixed text from a script, answers with the given status and the bytes 0, 1, 2 and so
    // on, and returns what the script got. Requests of earlier calls are cleared first, so the
    // count of one below holds for each use.
    script_handler_clear();
    wimui_sign_text_clear();
    RunScript(Compile("extern function f() { return Crypto.signText(\"abc\", 0, 0, \"\"); }"), "f()");
    EXPECT_EQ(wimui_sign_text_calls().size(), 1u);
    std::vector<RZ_Uint8> data(bytes);
    for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<RZ_Uint8>(i);
    // The answer must be set before it is delivered, and the script finishes within the delivery.
    wimui_sign_text_answer_set(status, data);
    EXPECT_TRUE(wimui_sign_text_deliver());
    EXPECT_EQ(FinishCode(), 1);
    // Copied before the reset, which empties the stack.
    const std::string top = Top();
    Reset();
    return top;
}

TEST_F(Answers, TheSignedTextComesBackInBase64WithACarriageReturnAfterEverySeventySeventhCharacter) {
    // The Base64 texts of the bytes 0, 1, 2, ... (from an independent encoder).
    const std::string b57 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4";
    const std::string b58 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OQ==";
    const std::string b60 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7";
    // 57 bytes are 19 groups of three and give 76 characters, one short of the 77 after which the
    // carriage return is put.
    EXPECT_EQ(SignedWith(1, 57), "s:" + b57) << "76 characters: no carriage return";
    // 58 bytes need 20 groups, so 80 characters: 77, the carriage return, then the remaining 3.
    EXPECT_EQ(SignedWith(1, 58), "s:" + b58.substr(0, 77) + "\r" + b58.substr(77));
    const std::string sixty = SignedWith(1, 60);
    EXPECT_EQ(sixty, "s:" + b60.substr(0, 77) + "\r" + b60.substr(77));
    // "s:" is 2 characters, and the 80 of Base64 plus one carriage return make 81.
    EXPECT_EQ(sixty.size(), 2u + 81u);
    EXPECT_EQ(SignedWith(1, 1), "s:AA==");
    EXPECT_EQ(SignedWith(1, 0), "s:");
    // Statuses 151 and 152 give an error text and status 0 an empty string, although ten bytes
    // come along each time: the data counts just when signing succeeded.
    EXPECT_EQ(SignedWith(151, 10), "s:error:userCancel");
    EXPECT_EQ(SignedWith(152, 10), "s:error:noCert");
    EXPECT_EQ(SignedWith(0, 10), "s:");
}

TEST_F(Answers, TheSignRequestCarriesTheTextAndKey) {
    const RZ_Uint8 key[] = {1, 2, 3};
    // Called directly, without a script, so the arguments can be compared with what arrives at the
    // signing side.
    EXPECT_TRUE(RZ_Script_RequestSignText(W(u"sign me"), 2, 1, key, 3));
    ASSERT_EQ(wimui_sign_text_calls().size(), 1u);
    EXPECT_EQ(wimui_sign_text_calls()[0].text, u"sign me");
    EXPECT_EQ(wimui_sign_text_calls()[0].options, 2);
    EXPECT_EQ(wimui_sign_text_calls()[0].keyIdType, 1);
    EXPECT_EQ(wimui_sign_text_calls()[0].keyId, (std::vector<RZ_Uint8>{1, 2, 3}));
    // An answer while no script waits is dropped.
    EXPECT_TRUE(wimui_sign_text_deliver());
    EXPECT_EQ(Top(), "none");
}

// ---- Requests ----

TEST_F(Answers, RequestsCheckWhatTheUserAgentCannotTake) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        bool (*send)();
        bool sent;
        // Compared just for requests that are sent; refused rows leave it 0.
        RZ_Uint16 type;
        std::vector<std::u16string> texts;
    };
    const Case cases[] = {
        {"getVar of a valid name", [] { return RZ_Script_RequestGetVar(W(u"a1")); }, true, 200, {u"a1", u""}},
        {"getVar of 1a", [] { return RZ_Script_RequestGetVar(W(u"1a")); }, false, 0, {}},
        {"getVar of the empty name", [] { return RZ_Script_RequestGetVar(W(u"")); }, false, 0, {}},
        {"setVar", [] { return RZ_Script_RequestSetVar(W(u"x"), W(u"a\tb\r\n\uD7FF\uE000\uFFFD")); }, true, 202,
         {u"x", u"a\tb\r\n\uD7FF\uE000\uFFFD"}},
        {"setVar of U+0001", [] { return RZ_Script_RequestSetVar(W(u"x"), W(u"a\x01")); }, false, 0, {}},
        {"setVar of U+FFFE", [] { return RZ_Script_RequestSetVar(W(u"x"), W(u"\uFFFE")); }, false, 0, {}},
        {"setVar of U+D800", [] { return RZ_Script_RequestSetVar(W(u"x"), W(u"\xD800")); }, false, 0, {}},
        {"setVar of an invalid name", [] { return RZ_Script_RequestSetVar(W(u"1x"), W(u"v")); }, false, 0, {}},
        {"go", [] { return RZ_Script_RequestGo(W(u"next.wml")); }, true, 210, {u"next.wml"}},
        {"prev", [] { return RZ_Script_RequestPrev(); }, true, 206, {}},
        {"newContext", [] { return RZ_Script_RequestNewContext(); }, true, 208, {}},
        {"refresh", [] { return RZ_Script_RequestRefresh(); }, true, 212, {}},
        {"prompt", [] { return RZ_Script_RequestPrompt(W(u"m"), W(u"d")); }, true, 129, {u"m", u"d"}},
        {"confirm", [] { return RZ_Script_RequestConfirm(W(u"m"), W(u"y"), W(u"n")); }, true, 127,
         {u"m", u"y", u"n"}},
        {"alert", [] { return RZ_Script_RequestAlert(W(u"m")); }, true, 125, {u"m"}},
        {"makeCall", [] { return RZ_Script_RequestMakeCall(W(u"123")); }, true, 700, {u"123"}},
        {"sendDTMF", [] { return RZ_Script_RequestSendDTMF(W(u"12*#A,B")); }, true, 701, {u"12*#A,B"}},
        {"addPBEntry", [] { return RZ_Script_RequestAddPBEntry(W(u"1"), W(u"n")); }, true, 702, {u"1", u"n"}},
        {"vendor", [] { return RZ_Script_RequestVendor(W(u"a"), W(u"b"), W(u"c")); }, true, 743,
         {u"a", u"b", u"c"}},
    };
    for (const Case& c : cases) {
        script_handler_clear();
        EXPECT_EQ(c.send(), c.sent) << c.what;
        if (!c.sent) {
            // A refused request must leave no trace with the script handler, not merely return
            // false.
            EXPECT_TRUE(Events().empty()) << c.what;
            continue;
        }
        ASSERT_EQ(Events().size(), 1u) << c.what;
        EXPECT_EQ(Events()[0].type, c.type) << c.what;
        EXPECT_EQ(Events()[0].texts, c.texts) << c.what;
    }
    // A request that cannot be sent: false, and the script is not ended.
    script_handler_clear();
    script_handler_fail_sends(true);
    EXPECT_FALSE(RZ_Script_RequestAlert(W(u"m")));
    // The failed send is reported by the return value alone, so it is up to the caller what
    // becomes of the script.
    EXPECT_EQ(Error(), SCR_ERR_NONE);
    EXPECT_EQ(RZ_Script_CharacterSet(), 1000);
}

// ---- URL.loadString ----

class LoadString : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        client_ = ht::NewTestLoaderClient();
        // Checked before the next line takes the address of a member through the pointer.
        ASSERT_NE(client_, nullptr);
        // The base class has to be set up first, as the client is installed into the context it
        // prepares.
        UseLoaderClient(&client_->super);
    }
    // The script returns what loadString of the URL gives.
    void Start(const std::string& url, const std::string& referer = kReferer) {
        // The referer decides whether host files may be loaded, so tests can pass a file: page
        // here instead of the default.
        script_handler_clear();
        RunScript(Compile("extern function f() { return URL.loadString(\"" + url + "\", \"text/plain\"); }"), "f()",
                  referer);
    }
    ht::TestLoaderClient* client_ = nullptr;
};

TEST_F(LoadString, TheAnswerIsTheTextOrTheHttpStatus) {
    struct Case {
        const char* what;
        RZ_Uint32 wsp;
        std::string type;
        RZ_Uint16 code;
        std::string body;
        const char* top;
    };
    // A load that worked but cannot be used gives 406: wrong type, compiled content or an empty
    // body. The type's text is compared without regard to case, and the numeric code counts as
    // well, as 0x15 fails with a matching text. Error statuses are translated from their WSP
    // codes: 0x44 is 404 and 0x60 is 500, but 0x51 is 417, so the hex digits cannot simply be read
    // off.
    const Case cases[] = {
        {"a matching text", 0x20, "text/plain", 0x03, "hello", "s:hello"},
        {"the type in another case", 0x20, "Text/Plain", 0x03, "hi", "s:hi"},
        {"another type", 0x20, "text/html", 0x02, "hello", "i:406"},
        {"compiled content of the type", 0x20, "text/plain", 0x15, "hello", "i:406"},
        {"an empty body", 0x20, "text/plain", 0x03, "", "i:406"},
        {"404", 0x44, "text/plain", 0x03, "gone", "i:404"},
        {"500", 0x60, "text/plain", 0x03, "", "i:500"},
        {"417", 0x51, "text/plain", 0x03, "", "i:417"},
    };
    for (const Case& c : cases) {
        Start("http://example.test/t.txt");
        ASSERT_EQ(client_->loads->size(), 1u) << c.what;
        EXPECT_EQ(client_->loads->back().url, "http://example.test/t.txt");
        // The script has to be suspended at this point, since the answer below is what resumes it.
        EXPECT_EQ(State(), SCRIPT_STATE_WAIT_STRING) << c.what;
        ht::LoaderAnswer answer;
        answer.statusCode = c.wsp;
        answer.contentType = c.code;
        answer.contentTypeText = c.type;
        answer.body = c.body;
        // The load's own status has to fit the WSP status: a server's error arrives as
        // RZ_STAT_WSP_STATUS, which still gives the script a number, unlike a load that failed
        // outright.
        answer.loadStatus = c.wsp == 0x20 ? RZ_STAT_SUCCESS : RZ_STAT_WSP_STATUS;
        ASSERT_EQ(ht::AnswerClientLoad(client_, client_->loads->back().clientId, answer), RZ_STAT_SUCCESS);
        EXPECT_EQ(FinishCode(), 1) << c.what;
        EXPECT_EQ(Top(), c.top) << c.what;
        // The request and the accepted type belong to one load and must be gone once it is
        // answered.
        EXPECT_EQ(RZ_Script_Ctx_Get()->urlRequest, nullptr);
        EXPECT_EQ(RZ_Script_Ctx_Get()->acceptType, nullptr);
        Reset();
        // The reset leaves the list of loads alone, and the next case expects exactly one.
        client_->loads->clear();
    }
}

TEST_F(LoadString, AFailedLoadEndsTheScript) {
    Start("http://example.test/t.txt");
    ht::LoaderAnswer answer;
    // The rest of the answer is a perfectly usable text, so the failure status alone must end the
    // script, with an error notification instead of a value.
    answer.loadStatus = RZ_STAT_FAILURE;
    answer.contentType = 0x03;
    answer.contentTypeText = "text/plain";
    answer.body = "x";
    ASSERT_EQ(ht::AnswerClientLoad(client_, client_->loads->back().clientId, answer), RZ_STAT_SUCCESS);
    EXPECT_EQ(NotificationCode(), 141);
}

TEST_F(LoadString, HostFilesOnlyForAScriptAFilePageStarted) {
    Start("file:///tmp/t.txt");
    EXPECT_TRUE(client_->loads->empty()) << "a network page's script reads no host file";
    // The refusal is no script error: the script runs to its normal end and gets invalid as the
    // value.
    EXPECT_EQ(FinishCode(), 1);
    EXPECT_EQ(Top(), "invalid");
    Reset();
    // The same URL, now started from a file: page, does reach the loader, so the referer makes the
    // difference.
    Start("file:///tmp/t.txt", "file:///tmp/deck.wml");
    EXPECT_EQ(client_->loads->size(), 1u);
    EXPECT_EQ(State(), SCRIPT_STATE_WAIT_STRING);
    Reset();
    client_->loads->clear();
    Start("http://example.test/t.txt", "file:///tmp/deck.wml");
    EXPECT_EQ(client_->loads->size(), 1u) << "a file: page may still load from the network";
}

TEST_F(LoadString, AnAnswerAfterTheResetIsIgnored) {
    Start("http://example.test/t.txt");
    // The id is fetched before the reset so that the late answer can still name its load.
    const RZ_Uint32 id = client_->loads->back().clientId;
    Reset();
    ht::LoaderAnswer answer;
    answer.contentType = 0x03;
    answer.contentTypeText = "text/plain";
    answer.body = "late";
    // The client accepts the answer, but the script it was meant for is gone: no finish event is
    // sent and nothing is pushed.
    ASSERT_EQ(ht::AnswerClientLoad(client_, id, answer), RZ_STAT_SUCCESS);
    EXPECT_EQ(FinishCode(), -1);
    EXPECT_EQ(Top(), "none");
}

}  // namespace

}  // namespace engine_answers_test
