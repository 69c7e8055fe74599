// The script handler's messages: the run request and its reply, the end of a
// script (finish codes, the notification before it, the prepared finish
// message), abort, resume and continue, answers with status 10, unit fetches
// through the loader (content type, an answer after an abort, host files)
// and the setting sets' protection operations.
#include <gtest/gtest.h>

#include <cstring>

#include "pmm.h"
#include "pmm_test_folder.h"
#include "wapsett_store.h"
#include "engine_test_support.h"
#include "rz_hed_loaderclient.h"
#include "rzx_mem_ujx.h"
#include "rzx_msg.h"
#include "rzx_script_handler.h"
#include "scr_api.h"
#include "scr_context.h"
#include "scr_msgs.h"
#include "test_loader_client.h"

namespace script_handler_test {

namespace {

using namespace et;

constexpr RZ_Uint16 kAgent = 1;
constexpr RZ_Uint16 kEngine = 2;

// Gives a zero-terminated UTF-16 copy from the phone heap. The tests hand it on in a record or as
// a message's data and do not free it afterwards.
RZ_Ucs2* Text(const std::string& utf8) {
    const std::u16string text = bt::U(utf8);
    auto* out = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc(sizeof(RZ_Ucs2) * (text.size() + 1)));
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = text[i];
    out[text.size()] = 0;
    return out;
}

// A message of the user agent to the engine.
RZ_Msg_t* FromAgent(RZ_Uint16 type, RZ_Int32 status = RZ_STAT_SUCCESS, void* data = nullptr) {
    RZ_Msg_t* msg = RZ_Msg_New(1, kAgent, kEngine, type);
    msg->status = status;
    msg->data = data;
    return msg;
}

// Builds the data of a run request. The call goes behind the unit's address as its fragment, such
// as #f(1, 2), which is how the function and its arguments reach the engine. Each part is a heap
// block of its own, so a test can free and clear a single one.
RZ_Script_RunRecord_t* RunRecord(const Bytes& unit, const std::string& call, const std::string& referer = kReferer) {
    auto* r = static_cast<RZ_Script_RunRecord_t*>(RZ_Mem_Malloc(sizeof(RZ_Script_RunRecord_t)));
    // Fields not set below are zero instead of whatever the heap block held.
    std::memset(r, 0, sizeof *r);
    r->url = Text(std::string(kUnitUrl) + "#" + call);
    r->referer = Text(referer);
    r->length = static_cast<RZ_Uint32>(unit.size());
    r->content = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(unit.size()));
    std::memcpy(r->content, unit.data(), unit.size());
    r->charset = 106;
    return r;
}

std::size_t Count(RZ_Uint16 type) { return EventsOf(type).size(); }

// The tests call the handler's entry points directly with messages from FromAgent and then read
// the recorded events. A script that has finished holds the context until Acknowledge, so a test
// acknowledges before it runs the next script.
class ScriptHandler : public EngineTest {
protected:
    void TearDown() override {
        // The handler's record goes before the base class takes down what it set up.
        RZ_ScriptHandler_Delete();
        EngineTest::TearDown();
    }
    // The run request as the user agent sends it.
    void Run(const Bytes& unit, const std::string& call, const std::string& referer = kReferer) {
        RZ_Script_runReq(FromAgent(300, RZ_STAT_SUCCESS, RunRecord(unit, call, referer)));
    }
    // The finish acknowledged (121): the context is idle again.
    void Acknowledge() { RZ_Script_finishResp(FromAgent(121)); }
};

// The reply 301 must come before the finish 120, even for a script that ends at once. Code 1 in
// the finish is the normal end.
TEST_F(ScriptHandler, TheRunRequestIsAnsweredAndTheScriptFinishes) {
    Run(Compile("extern function f() { return 1; }"), "f()");
    const auto events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, 301);
    EXPECT_EQ(events[0].code, RZ_STAT_SUCCESS);
    EXPECT_EQ(events[1].type, 120);
    EXPECT_EQ(events[1].code, 1);
    EXPECT_EQ(RZ_ScriptHandler_Get()->finish, nullptr) << "the prepared finish message went out";
    // Sending the finish does not free the context; only the user agent's 121 does.
    EXPECT_NE(State(), SCRIPT_STATE_IDLE);
    Acknowledge();
    EXPECT_EQ(State(), SCRIPT_STATE_IDLE);
}

// Three requests lack something: the whole record, the unit's content, the referer. Each gets just
// its 301, and the total of three events shows that no finish or notification followed.
TEST_F(ScriptHandler, ARunRequestWithoutItsPartsGetsStatus15AndRunsNothing) {
    RZ_Script_runReq(FromAgent(300));
    auto* noContent = RunRecord(Compile("extern function f() { return 1; }"), "f()");
    // The block is freed here because the handler can no longer reach it once the pointer is
    // cleared.
    RZ_Mem_Free(noContent->content);
    noContent->content = nullptr;
    RZ_Script_runReq(FromAgent(300, RZ_STAT_SUCCESS, noContent));
    auto* noReferer = RunRecord(Compile("extern function f() { return 1; }"), "f()");
    RZ_Mem_Free(noReferer->referer);
    noReferer->referer = nullptr;
    RZ_Script_runReq(FromAgent(300, RZ_STAT_SUCCESS, noReferer));
    const auto events = Events();
    ASSERT_EQ(events.size(), 3u);
    for (const ScriptHandlerEvent& e : events) {
        EXPECT_EQ(e.type, 301);
        EXPECT_EQ(e.code, RZ_STAT_BAD_INPUT_PARAM);
    }
}

// Two arguments for a function that takes none raise the error. It is notified with 130, and the
// finish is held back until the answer arrives. In that answer 141 is the message type; the fetch
// tests below also meet 141 as a notification code.
TEST_F(ScriptHandler, ErrorThreeIsNotifiedAndTheFinishFollowsTheAnswer) {
    Run(Compile("extern function f() { return 1; }"), "f(1, 2)");
    ASSERT_EQ(Count(130), 1u);
    EXPECT_EQ(NotificationCode(), 138);
    EXPECT_EQ(Count(120), 0u) << "no finish before the user agent has shown the error";
    RZ_Script_notifyErrorResp(FromAgent(141));
    ASSERT_EQ(Count(120), 1u);
    EXPECT_EQ(FinishCode(), 138);
}

// Both calls end the script without waiting for an answer to a notification. Abort gives 134 and
// carries its text along, exit gives 133 and no text.
TEST_F(ScriptHandler, AbortAndExitFinishWithTheirCodes) {
    Run(Compile("extern function f() { Lang.abort(\"x\"); return 1; }"), "f()");
    ASSERT_EQ(Count(120), 1u);
    EXPECT_EQ(FinishCode(), 134);
    EXPECT_EQ(EventsOf(120)[0].texts, std::vector<std::u16string>{u"x"});
    Acknowledge();
    // The record is emptied so that the counts below see the second script alone.
    script_handler_clear();
    Run(Compile("extern function f() { Lang.exit(\"y\"); return 1; }"), "f()");
    ASSERT_EQ(Count(120), 1u);
    EXPECT_EQ(FinishCode(), 133);
    EXPECT_TRUE(EventsOf(120)[0].texts.empty());
    Acknowledge();
}

TEST_F(ScriptHandler, AnUnusedFinishMessageIsReusedAndAUsedOneReplaced) {
    // The script waits for the alert's answer; the abort leaves its finish
    // message unused.
    Run(Compile("extern function f() { Dialogs.alert(\"a\"); return 1; }"), "f()");
    ASSERT_EQ(Count(125), 1u);
    // The address is remembered to tell reuse from replacement: the same pointer later means that
    // the message was neither freed nor made anew.
    RZ_Msg_t* prepared = RZ_ScriptHandler_Get()->finish;
    ASSERT_NE(prepared, nullptr);
    // An abort from the user agent is answered with 303 and leaves the context idle directly, so
    // no acknowledgement is due.
    RZ_Script_abortReq(FromAgent(302));
    ASSERT_EQ(Count(303), 1u);
    EXPECT_EQ(State(), SCRIPT_STATE_IDLE);
    EXPECT_EQ(RZ_ScriptHandler_Get()->finish, prepared);
    Run(Compile("extern function f() { Dialogs.alert(\"a\"); return 1; }"), "f()");
    EXPECT_EQ(RZ_ScriptHandler_Get()->finish, prepared) << "the next script takes it over";
    // Its end uses it; the script after that gets a new one.
    Reply(124, RZ_STAT_SUCCESS, Text("a"));
    EXPECT_EQ(FinishCode(), 1);
    EXPECT_EQ(RZ_ScriptHandler_Get()->finish, nullptr);
    Acknowledge();
    Run(Compile("extern function f() { Dialogs.alert(\"a\"); return 1; }"), "f()");
    EXPECT_NE(RZ_ScriptHandler_Get()->finish, nullptr);
    // Ends the script that still waits for its alert, so none is running when the fixture is taken
    // down.
    RZ_Script_abortReq(FromAgent(302));
}

// Each source stops at a different request, which is then answered with the out of memory status.
// Whatever the script was waiting for, it must end in the same way.
TEST_F(ScriptHandler, AnswersWithStatus10EndTheScriptWithErrorNine) {
    struct Case {
        const char* source;
        RZ_Uint16 request;
        RZ_Uint16 answer;
    };
    const Case cases[] = {
        {"extern function f() { return WMLBrowser.getVar(\"a\"); }", 200, 201},
        {"extern function f() { return WMLBrowser.setVar(\"a\", \"b\"); }", 202, 203},
        {"extern function f() { return Dialogs.confirm(\"m\", \"o\", \"c\"); }", 127, 126},
        {"extern function f() { return Dialogs.prompt(\"m\", \"d\"); }", 129, 128},
        {"extern function f() { Dialogs.alert(\"m\"); return 1; }", 125, 124},
        {"extern function f() { var i = 0; while (i < 1000) { i++; } return i; }", 305, 306},
    };
    for (const Case& c : cases) {
        script_handler_clear();
        Run(Compile(c.source), "f()");
        ASSERT_EQ(Count(c.request), 1u) << c.source;
        // The continue answer has an entry point of its own; the other answers go through Reply.
        if (c.answer == 306) {
            RZ_Script_continueResp(FromAgent(306, RZ_STAT_OUT_OF_MEMORY));
        } else {
            Reply(c.answer, RZ_STAT_OUT_OF_MEMORY);
        }
        // This error is not notified first: the finish comes at once with code 10, and no 141 is
        // needed.
        EXPECT_EQ(Count(130), 0u) << c.source;
        EXPECT_EQ(FinishCode(), 10) << c.source;
        Acknowledge();
    }
}

// A loop of 1000 rounds does not end in one go. The script pauses, asks with 305 and keeps its
// state until an answer lets it run on.
TEST_F(ScriptHandler, ContinueAndResumeRunAPausedScriptOrEndIt) {
    const Bytes loop = Compile("extern function f() { var i = 0; while (i < 1000) { i++; } return i; }");
    Run(loop, "f()");
    // A continue answer other than 1 leaves the script paused.
    ASSERT_EQ(Count(305), 1u);
    RZ_Script_continueResp(FromAgent(306, RZ_STAT_FAILURE));
    EXPECT_EQ(State(), SCRIPT_STATE_YIELDED);
    // Every answer allows one more stretch. The bound of 100 turns a script that never ends into a
    // failed check instead of a hanging test.
    for (int i = 0; i < 100 && Count(120) == 0; ++i) RZ_Script_continueResp(FromAgent(306));
    EXPECT_EQ(FinishCode(), 1);
    EXPECT_EQ(Top(), "i:1000");
    Acknowledge();
    // The content handler's resume (304): 1 continues, anything else aborts.
    script_handler_clear();
    Run(loop, "f()");
    RZ_Script_resumeReq(FromAgent(304));
    // The resume ran the script up to its next pause, which shows as a second 305.
    EXPECT_EQ(Count(305), 2u);
    RZ_Script_resumeReq(FromAgent(304, RZ_STAT_FAILURE));
    // A refused resume ends like Lang.abort, with 134 and without a notification.
    EXPECT_EQ(Count(130), 0u);
    EXPECT_EQ(FinishCode(), 134);
    Acknowledge();
}

// Answers that arrive while no script is waiting must pass without any event. The first one
// carries a text record, the others no data.
TEST_F(ScriptHandler, WtaiAnswersDialogResultsAndTheLoaderGoingAway) {
    auto* call = static_cast<RZ_Script_TextRecord_t*>(RZ_Mem_Malloc(sizeof(RZ_Script_TextRecord_t)));
    call->text = Text("123");
    RZ_Script_wtaiResp(FromAgent(750, RZ_STAT_SUCCESS, call));
    RZ_Script_wtaiResp(FromAgent(793));
    RZ_Script_dialogResp(FromAgent(132));
    RZ_Script_dialogResp(FromAgent(136));
    EXPECT_TRUE(Events().empty());
    RZ_Script_loaderGoneInd(FromAgent(502));
    // The context must forget the loader client when the loader goes, or the next script would use
    // one that is gone.
    EXPECT_EQ(RZ_Script_Ctx_Get()->urlLoader, nullptr);
    // The next script makes a loader client of its own.
    Run(Compile("extern function f() { return 1; }"), "f()");
    // The client is made for a script that fetches nothing, so it belongs to the start of a script
    // and not to the first fetch.
    EXPECT_NE(RZ_Script_Ctx_Get()->urlLoader, nullptr);
    EXPECT_EQ(FinishCode(), 1);
    Acknowledge();
}

// ---- Unit fetches through the loader ----

const char* kCaller =
    "use url other \"other.wmlsc\";\n"
    "extern function f() { return other#g(1); }";

// Puts a test client in the place of the loader's. Fetches are only recorded in its loads, and the
// script stays waiting until the test answers, so the waiting state can be examined or broken off
// in between.
class UnitFetch : public ScriptHandler {
protected:
    void SetUp() override {
        ScriptHandler::SetUp();
        client_ = ht::NewTestLoaderClient();
        ASSERT_NE(client_, nullptr);
        UseLoaderClient(&client_->super);
        Clear();
    }
    // The record emptied; the fetches go to the loader.
    static void Clear() {
        script_handler_clear();
        RZ_ScriptHandler_SetFetchHookForTest(nullptr);
    }
    // Answers the newest recorded load, so at least one must exist. True means that the client
    // took the answer, not that the script accepted the content.
    bool Answer(RZ_Uint16 contentType, const std::string& body) {
        ht::LoaderAnswer answer;
        answer.contentType = contentType;
        // Type 21 gets the matching script type text, every other number plain text, so the number
        // and the text of an answer agree.
        answer.contentTypeText = contentType == 21 ? "application/vnd.wap.wmlscriptc" : "text/plain";
        answer.body = body;
        return ht::AnswerClientLoad(client_, client_->loads->back().clientId, answer) == RZ_STAT_SUCCESS;
    }
    // Replaced in the middle of a test when the loader goes away, since the client goes with it.
    ht::TestLoaderClient* client_ = nullptr;
};

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The relative name is resolved against the caller's address. The first answer lets g(1) run; its
// return needs the caller's unit again and makes a second load. Only after that answer does f
// return the 2.
TEST_F(UnitFetch, AFetchedUnitRunsAndAnotherContentTypeGivesErrorOne) {
    Run(Compile(kCaller), "f()");
    ASSERT_EQ(client_->loads->size(), 1u);
    EXPECT_EQ(client_->loads->back().url, "http://example.test/other.wmlsc");
    EXPECT_EQ(client_->loads->back().reason, RZ_HED_REASON_PLAIN);
    EXPECT_EQ(State(), SCRIPT_STATE_WAIT_UNIT);
    // The open request is kept in the context while the script waits and must be gone once it has
    // ended.
    EXPECT_NE(RZ_Script_Ctx_Get()->urlRequest, nullptr);
    ASSERT_TRUE(Answer(21, AsText(Compile("extern function g(a) { return a + 1; }"))));
    // Back in the caller, whose unit is fetched again.
    ASSERT_EQ(client_->loads->size(), 2u);
    ASSERT_TRUE(Answer(21, AsText(Compile(kCaller))));
    EXPECT_EQ(RZ_Script_Ctx_Get()->urlRequest, nullptr);
    EXPECT_EQ(FinishCode(), 1);
    EXPECT_EQ(Top(), "i:2");
    Acknowledge();

    Clear();
    Run(Compile(kCaller), "f()");
    ASSERT_TRUE(Answer(0x03, "extern function g(a) { return a; }"));
    // The same error has two numbers: 139 in the notification, 132 in the finish after the answer.
    EXPECT_EQ(NotificationCode(), 139);
    RZ_Script_notifyErrorResp(FromAgent(141));
    EXPECT_EQ(FinishCode(), 132);
    Acknowledge();
}

// The answer has the right content type and a unit that would run, so only the failed status can
// be what ends the script.
TEST_F(UnitFetch, AFailedLoadIsErrorFive) {
    Run(Compile(kCaller), "f()");
    ht::LoaderAnswer answer;
    answer.statusCode = 0x44;
    answer.loadStatus = RZ_STAT_WSP_STATUS;
    answer.contentType = 21;
    answer.body = AsText(Compile("extern function g(a) { return a; }"));
    ASSERT_EQ(ht::AnswerClientLoad(client_, client_->loads->back().clientId, answer), RZ_STAT_SUCCESS);
    EXPECT_EQ(NotificationCode(), 141);
    Acknowledge();
}

// The loader going away (502) while the script waits on its fetch: the
// answer never comes, so the script ends as a failed load ends it (error 5),
// whether it waited on a unit or on URL.loadString's content.
TEST_F(UnitFetch, TheLoaderGoingAwayDuringAFetchEndsTheScriptWithErrorFive) {
    // Both kinds of waiting are covered, each with the state the script must be in when the loader
    // goes.
    const struct {
        const char* source;
        RZ_Uint32 state;
    } kCases[] = {
        {kCaller, SCRIPT_STATE_WAIT_UNIT},
        {"extern function f() { var s = URL.loadString(\"other.txt\", \"text/plain\"); return s; }",
         SCRIPT_STATE_WAIT_STRING},
    };
    // The handler's own record made first: it stays for the fixture.
    Run(Compile("extern function f() { return 1; }"), "f()");
    Acknowledge();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.source);
        // The loader that went away took its client with it: a fresh one.
        UseLoaderClient(nullptr);
        // Counted while no client exists, because the loader's going takes the client with it.
        // After the script the count must be back here, which covers the client, the open request
        // and the script's own memory.
        const std::size_t withoutClient = bt::LiveBlocks();
        client_ = ht::NewTestLoaderClient();
        ASSERT_NE(client_, nullptr);
        UseLoaderClient(&client_->super);
        Clear();
        Run(Compile(c.source), "f()");
        ASSERT_EQ(State(), c.state);
        ASSERT_NE(RZ_Script_Ctx_Get()->urlRequest, nullptr);
        RZ_Script_loaderGoneInd(FromAgent(502));
        // The request is dropped together with the loader, so nothing is left that could wait for
        // an answer.
        EXPECT_EQ(RZ_Script_Ctx_Get()->urlRequest, nullptr);
        EXPECT_EQ(NotificationCode(), 141);
        RZ_Script_notifyErrorResp(FromAgent(141));
        // The notification says 141 and the finish 130, as for the refused host file further down.
        EXPECT_EQ(FinishCode(), 130);
        Acknowledge();
        EXPECT_EQ(State(), SCRIPT_STATE_IDLE);
        EXPECT_EQ(bt::LiveBlocks(), withoutClient) << "the fetch or its client left memory behind";
    }
    // The fixture's ending as it began: no handler record, a client.
    RZ_ScriptHandler_Delete();
    client_ = ht::NewTestLoaderClient();
    UseLoaderClient(&client_->super);
}

// The abort does not wait for the open load. The client still takes the late answer, but the unit
// in it must not start or wake a script.
TEST_F(UnitFetch, ALoaderAnswerAfterAnAbortIsIgnored) {
    Run(Compile(kCaller), "f()");
    ASSERT_EQ(client_->loads->size(), 1u);
    RZ_Script_abortReq(FromAgent(302));
    EXPECT_EQ(State(), SCRIPT_STATE_IDLE);
    // Counted after the abort, so its own 303 is not mistaken for an effect of the late answer.
    const std::size_t before = Events().size();
    ASSERT_TRUE(Answer(21, AsText(Compile("extern function g(a) { return a + 1; }"))));
    EXPECT_EQ(Events().size(), before);
    EXPECT_EQ(State(), SCRIPT_STATE_IDLE);
    EXPECT_EQ(Count(120), 0u);
}

// The referer decides. From a network page the fetch is refused before it reaches the loader and
// ends as a failed load; from a file page the same unit is requested under its file address.
TEST_F(UnitFetch, AHostFileUnitOnlyForAScriptOfAFilePage) {
    const char* hostCaller =
        "use url other \"file:///tmp/other.wmlsc\";\n"
        "extern function f() { return other#g(1); }";
    Run(Compile(hostCaller), "f()");
    EXPECT_TRUE(client_->loads->empty()) << "a network page's script fetches no host file";
    EXPECT_EQ(NotificationCode(), 141);
    RZ_Script_notifyErrorResp(FromAgent(141));
    EXPECT_EQ(FinishCode(), 130);
    Acknowledge();
    Clear();
    Run(Compile(hostCaller), "f()", "file:///tmp/deck.wml");
    ASSERT_EQ(client_->loads->size(), 1u);
    EXPECT_EQ(client_->loads->back().url, "file:///tmp/other.wmlsc");
    // The load is left unanswered, so the abort ends the script that still waits for it.
    RZ_Script_abortReq(FromAgent(302));
}

// ---- The protection operations ----

class Protection : public bt::BrowserTest {
protected:
    void SetUp() override {
        bt::BrowserTest::SetUp();
        FreshStore();
    }
    void TearDown() override {
        // The store is stopped before the base class takes down its part.
        pmm_stop();
        bt::BrowserTest::TearDown();
    }
    // The settings store formatted on a data folder of its own.
    static void FreshStore() {
        // Stopped first because the data folder under the store is about to be replaced. This also
        // runs in the middle of a test, when the store is open.
        pmm_stop();
        pmm_test_folder_anew();
        ASSERT_TRUE(pmm_test_start());
        ASSERT_EQ(WapSett_Init(), WAPSETT_OK);
    }
    // Reads the set, changes the one byte and writes it back, so the other fields keep their
    // values.
    static void SetFlags(std::uint8_t index, std::uint8_t flags) {
        WapSettingSet* record = nullptr;
        ASSERT_EQ(WapSett_ReadSet(0, index, &record), 0);
        record->flags = flags;
        ASSERT_EQ(WapSett_WriteSet(0, index, record), 0);
    }
    static std::uint8_t Flags(std::uint8_t index) {
        WapSettingSet* record = nullptr;
        EXPECT_EQ(WapSett_ReadSet(0, index, &record), 0);
        // A failed read gives 0xFF, which no case expects, so it cannot pass for a real flags
        // byte.
        const std::uint8_t flags = record ? record->flags : 0xFF;
        WapSett_Free(record);
        return flags;
    }
};

// The entries are compared one by one because protect and unprotect take the same arguments: if
// they changed places, the table would still compile.
TEST_F(Protection, TheStoreReachesTheFourOperationsInTheirOrder) {
    RZ_Script_InitLibraries();
    const WapSett_ProtectOps_t* ops = WapSett_GetProtectOps();
    ASSERT_NE(ops, nullptr);
    EXPECT_EQ(ops->isProtected, WapSett_IsProtected);
    EXPECT_EQ(ops->protect, WapSett_Protect);
    EXPECT_EQ(ops->unprotect, WapSett_Unprotect);
    EXPECT_EQ(ops->countProtected, WapSett_CountProtected);
}

// The bit is 0x02, and IsProtected gives the bit's value 2, not 1. A byte of 16 or more reads as
// unprotected even with the bit set, as 0x12 does. Writing keeps the lower four bits: 0xF9 becomes
// 0x0B when protected and 0x09 when unprotected.
TEST_F(Protection, BitOneOfTheFlagsByteIsReadSetClearedAndCounted) {
    struct Case {
        std::uint8_t flags;
        std::uint8_t protectedValue;  // what IsProtected gives
        std::uint8_t afterProtect;
        std::uint8_t afterUnprotect;
    };
    const Case cases[] = {
        {0x00, 0, 0x02, 0x00}, {0x01, 0, 0x03, 0x01}, {0x02, 2, 0x02, 0x00}, {0x0F, 2, 0x0F, 0x0D},
        {0x12, 0, 0x02, 0x00},  // 16 or more: no flags, and the upper bits go
        {0xF9, 0, 0x0B, 0x09},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.flags));
        SetFlags(2, c.flags);
        // Preset to a value that no case expects, so an output left unwritten shows.
        std::uint8_t value = 0xFF;
        EXPECT_EQ(WapSett_IsProtected(0, 2, &value), 0);
        EXPECT_EQ(value, c.protectedValue);
        EXPECT_EQ(WapSett_Protect(0, 2), 0);
        EXPECT_EQ(Flags(2), c.afterProtect);
        // Set again so that unprotect starts from the case's own byte and not from what protect
        // left, which has already lost its upper bits.
        SetFlags(2, c.flags);
        EXPECT_EQ(WapSett_Unprotect(0, 2), 0);
        EXPECT_EQ(Flags(2), c.afterUnprotect);
    }
    // Set 2 still holds the last case's flags, so counting starts on a new store.
    FreshStore();
    std::uint8_t count = 0xFF;
    EXPECT_EQ(WapSett_CountProtected(0, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(WapSett_Protect(0, 0), 0);
    EXPECT_EQ(WapSett_Protect(0, 3), 0);
    EXPECT_EQ(WapSett_Protect(0, 9), 0);  // the last set of the type
    EXPECT_EQ(WapSett_Protect(1, 0), 0);  // another type's set
    // The bit is set in 0x12, but the count must follow the same rule as IsProtected and leave
    // this set out: sets 0, 3 and 9 make three.
    SetFlags(4, 0x12);
    EXPECT_EQ(WapSett_CountProtected(0, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(WapSett_CountProtected(1, &count), 0);
    EXPECT_EQ(count, 1);
    // Type 2 is refused with status 48, while types 0 and 1 are counted separately.
    EXPECT_EQ(WapSett_CountProtected(2, &count), 48);
}

}  // namespace

}  // namespace script_handler_test
