// The text-message application on a running UI task: the bearer of the
// active settings set and the call server's list decide whether a data
// call is ended before the message editor opens; the editor gets the page
// text converted for it, and its end gives the browser the screen back.
// The call server and the editor are stand-ins, the browser application a
// recorder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "call_test_server.h"
#include "SmsMoApp.h"
#include "wapsett_store.h"
#include "bcallback_app.h"
#include "dialog_harness.h"
#include "eng_recorder.h"
#include "host/fatal.h"
#include "rz_browser_application.h"

namespace bcallback_test {

namespace {

using namespace dialog_test;
namespace et = eng_test;
using Bytes = std::vector<std::uint8_t>;

bcallbackApplication* B() { return bcallbackApplication_get(); }

const Bytes kCallList = {0, 0x20};
const Bytes kEndDataCall = {0, 0x08, 0x7C, 0x85};

CallRecord Call(std::uint8_t state, std::uint8_t kind) {
    CallRecord r = call_test_server_record(state);
    r[7] = kind;
    return r;
}

void Make(std::uint8_t bearer, const std::vector<CallRecord>& calls) {
    InUi([&] {
        et::Begin();
        ASSERT_EQ(WapSett_SetActiveSet(0, 2), WAPSETT_OK);
        ASSERT_EQ(WapSett_WriteSetState(0, 2, bearer), WAPSETT_OK);
        call_test_server_calls_set(calls);
        smsmo_standin_reset();
        bcallbackApplication_create(BCALLBACK_APP_OBJECT);
        B()->state = BCALLBACK_IDLE;
        B()->editor = nullptr;
        et::SetPageText(u"0123\r4567\r\n");
    });
}

struct StartCase {
    const char* name;
    std::uint8_t bearer;
    std::vector<CallRecord> calls;
    std::vector<Bytes> requests;   // to the call server before the editor opens
    bool waitsForRelease;          // the editor opens only after the call ended
};

void Starts() {
    const StartCase cases[] = {
        {"circuit-switched with an active data call", 1, {Call(5, 0), Call(5, 1)}, {kCallList, kEndDataCall}, true},
        {"the second circuit-switched selector", 240, {Call(5, 1)}, {kCallList, kEndDataCall}, true},
        {"circuit-switched, the data call not active", 1, {Call(4, 1)}, {kCallList}, false},
        {"circuit-switched, only a voice call", 1, {Call(5, 0)}, {kCallList}, false},
        {"circuit-switched, no calls", 1, {}, {kCallList}, false},
        {"another bearer with an active data call", 3, {Call(5, 1)}, {}, false},
        {"bearer 0", 0, {Call(5, 1)}, {}, false},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.bearer, c.calls);
        InUi([] { ooc_send0(B(), BCALLBACK_APP_START); });
        EXPECT_EQ(call_test_server_requests(), c.requests);
        if (c.waitsForRelease) {
            EXPECT_EQ(et::EventIds(et::kBrowser), std::vector<std::uint16_t>{RZ_BROWSER_EV_LOSE_FOCUS_2});
            EXPECT_EQ(B()->state, BCALLBACK_ENDING_CALL);
            EXPECT_EQ(smsmo_standin_seen().created, 0u) << "no editor before the call ended";
            // Another indication is no release.
            InUi([] { call_test_server_indicate(0x03); });
            EXPECT_EQ(B()->state, BCALLBACK_ENDING_CALL);
            InUi([] { call_test_server_indicate(0x54); });
        }
        EXPECT_EQ(B()->state, BCALLBACK_EDITOR_OPEN);
        const SmsMoSeen seen = smsmo_standin_seen();
        EXPECT_EQ(seen.created, 1u);
        EXPECT_TRUE(seen.open);
        EXPECT_EQ(seen.events, (std::vector<std::uint16_t>{SMSMO_START, SMSMO_CONTENT_MARK, SMSMO_CONTENT_TEXT,
                                                           SMSMO_CONTENT_MARK, SMSMO_CONTENT_DONE}));
        EXPECT_EQ(seen.text, u"0123\n4567\n") << "the page text converted for the editor";
        EXPECT_EQ(et::EventIds(et::kBrowser),
                  (std::vector<std::uint16_t>{RZ_BROWSER_EV_LOSE_FOCUS_2, RZ_BROWSER_EV_PHONE_NUMBERS}));
        EXPECT_EQ(call_test_server_requests(), c.requests) << "nothing more to the call server";
        InUi([] { EXPECT_TRUE(smsmo_standin_end(SMSMO_ENDED_CLOSED)); });
        EXPECT_EQ(B()->state, BCALLBACK_IDLE);
    }
}

// Any of the three release indications ends the wait.
void TheReleaseIndications() {
    for (std::uint8_t indication : {0x04, 0x09, 0x54}) {
        SCOPED_TRACE(static_cast<int>(indication));
        Make(1, {Call(5, 1)});
        InUi([] { ooc_send0(B(), BCALLBACK_APP_START); });
        ASSERT_EQ(B()->state, BCALLBACK_ENDING_CALL);
        InUi([=] { call_test_server_indicate(indication); });
        EXPECT_EQ(B()->state, BCALLBACK_EDITOR_OPEN);
        EXPECT_EQ(smsmo_standin_seen().created, 1u);
    }
}

// A start while busy is ignored; the editor's end gives the screen back and
// a new start works again.
void BusyAndTheEditorsEnd() {
    Make(1, {Call(5, 1)});
    InUi([] { ooc_send0(B(), BCALLBACK_APP_START); });
    InUi([] { ooc_send0(B(), BCALLBACK_APP_START); });
    EXPECT_EQ(call_test_server_requests(), (std::vector<Bytes>{kCallList, kEndDataCall}));
    EXPECT_EQ(et::EventIds(et::kBrowser), std::vector<std::uint16_t>{RZ_BROWSER_EV_LOSE_FOCUS_2});
    InUi([] { call_test_server_indicate(0x04); });
    InUi([] { ooc_send0(B(), BCALLBACK_APP_START); });
    EXPECT_EQ(smsmo_standin_seen().created, 1u) << "busy while the editor is open";
    for (std::uint16_t end : {SMSMO_ENDED_SENT, SMSMO_ENDED_CLOSED}) {
        SCOPED_TRACE(end);
        InUi([] { et::Clear(); });
        InUi([=] { EXPECT_TRUE(smsmo_standin_end(end)); });
        EXPECT_EQ(B()->state, BCALLBACK_IDLE);
        EXPECT_EQ(B()->editor, nullptr);
        EXPECT_EQ(et::EventIds(et::kBrowser), std::vector<std::uint16_t>{RZ_BROWSER_EV_GAIN_FOCUS});
        InUi([] { WapSett_WriteSetState(0, 2, 0); });
        InUi([] { ooc_send0(B(), BCALLBACK_APP_START); });
        EXPECT_EQ(B()->state, BCALLBACK_EDITOR_OPEN);
    }
}

// An editor that cannot be made (another one is open) ends the start.
void AnEditorAlreadyOpen() {
    Make(0, {});
    InUi([] { ASSERT_NE(smsmoApplication_new(et::Object(et::kMenu)), nullptr); });
    InUi([] { ooc_send0(B(), BCALLBACK_APP_START); });
    EXPECT_EQ(B()->state, BCALLBACK_IDLE);
    EXPECT_EQ(smsmo_standin_seen().events, std::vector<std::uint16_t>{});
}

// An empty page: the editor gets an empty text.
void AnEmptyPage() {
    Make(0, {});
    InUi([] { et::SetPageText(u""); });
    InUi([] { ooc_send0(B(), BCALLBACK_APP_START); });
    EXPECT_EQ(smsmo_standin_seen().text, u"");
    EXPECT_EQ(smsmo_standin_seen().events.size(), 5u);
}

// The editor's events without an editor are reported and change nothing.
void EditorEventsWithoutAnEditor() {
    Make(0, {});
    for (std::uint16_t event : {SMSMO_ASK_CONTENT, SMSMO_ENDED_SENT, SMSMO_ENDED_CLOSED}) {
        SCOPED_TRACE(event);
        const unsigned long before = host::assert_report_count();
        InUi([=] { ooc_send0(B(), event); });
        EXPECT_EQ(host::assert_report_count(), before + 1);
        EXPECT_EQ(B()->state, BCALLBACK_IDLE);
        EXPECT_TRUE(et::EventIds(et::kBrowser).empty());
    }
}

TEST(Bcallback, Starts) { dialog_test::Run(Starts); }
TEST(Bcallback, TheReleaseIndications) { dialog_test::Run(TheReleaseIndications); }
TEST(Bcallback, BusyAndTheEditorsEnd) { dialog_test::Run(BusyAndTheEditorsEnd); }
TEST(Bcallback, AnEditorAlreadyOpen) { dialog_test::Run(AnEditorAlreadyOpen); }
TEST(Bcallback, AnEmptyPage) { dialog_test::Run(AnEmptyPage); }
TEST(Bcallback, EditorEventsWithoutAnEditor) { dialog_test::Run(EditorEventsWithoutAnEditor); }

}  // namespace

}  // namespace bcallback_test
