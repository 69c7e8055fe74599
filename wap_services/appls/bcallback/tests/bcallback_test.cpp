// The text-message application on a running UI task: the bearer of the
// active settings set and the call server's list decide whether a data
// call is ended before the message editor opens; the editor gets the page
// text converted for it, and its end gives the browser the screen back.
// The call server is a stand-in, the browser application a recorder; the
// SMS editor is the real one, left by the user's Back or a send as its text
// editor reports them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "call_test_server.h"
#include "sms_editor.h"
#include "sms_editor_driver.h"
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
        if (void* editor = sms_editor_driver::Open()) ooc_send0(editor, SMSMO_DELETE);
        const_cast<ucs2_char*>(smsmo_text_buffer())[0] = 0;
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
            InUi([] { EXPECT_EQ(sms_editor_driver::Open(), nullptr) << "no editor before the call ended"; });
            // Another indication is no release.
            InUi([] { call_test_server_indicate(0x03); });
            EXPECT_EQ(B()->state, BCALLBACK_ENDING_CALL);
            InUi([] { call_test_server_indicate(0x54); });
        }
        EXPECT_EQ(B()->state, BCALLBACK_EDITOR_OPEN);
        InUi([] {
            EXPECT_EQ(sms_editor_driver::Open(), B()->editor);
            EXPECT_EQ(smsmo_wait(), SMSMO_WAIT_EDITING);
            EXPECT_EQ(sms_editor_driver::Text(), u"0123\n4567\n") << "the page text converted for the editor";
        });
        EXPECT_EQ(et::EventIds(et::kBrowser),
                  (std::vector<std::uint16_t>{RZ_BROWSER_EV_LOSE_FOCUS_2, RZ_BROWSER_EV_PHONE_NUMBERS}));
        EXPECT_EQ(call_test_server_requests(), c.requests) << "nothing more to the call server";
        InUi([] { EXPECT_TRUE(sms_editor_driver::Back()); });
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
        InUi([] { EXPECT_NE(sms_editor_driver::Open(), nullptr); });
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
    void* first = nullptr;
    InUi([&] { first = sms_editor_driver::Open(); });
    EXPECT_EQ(B()->editor, first) << "busy while the editor is open";
    for (const bool sent : {true, false}) {
        SCOPED_TRACE(sent ? "sent" : "back");
        InUi([] { et::Clear(); });
        InUi([=] { EXPECT_TRUE(sent ? sms_editor_driver::SentHere() : sms_editor_driver::Back()); });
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
    InUi([] { ASSERT_NE(smsmoApplication_create(0, et::Object(et::kMenu)), nullptr); });
    InUi([] { ooc_send0(B(), BCALLBACK_APP_START); });
    EXPECT_EQ(B()->state, BCALLBACK_IDLE);
    InUi([] {
        EXPECT_EQ(smsmo_wait(), SMSMO_WAIT_IDLE) << "the open editor got no start";
        ooc_send0(sms_editor_driver::Open(), SMSMO_DELETE);
    });
}

// An empty page: the editor gets an empty text.
void AnEmptyPage() {
    Make(0, {});
    InUi([] { et::SetPageText(u""); });
    InUi([] { ooc_send0(B(), BCALLBACK_APP_START); });
    InUi([] {
        EXPECT_EQ(smsmo_wait(), SMSMO_WAIT_EDITING);
        EXPECT_EQ(sms_editor_driver::Text(), u"");
        EXPECT_TRUE(sms_editor_driver::Back());
    });
}

// The editor's events without an editor are reported and change nothing.
void EditorEventsWithoutAnEditor() {
    Make(0, {});
    for (std::uint16_t event : {SMSMO_BACK, SMSMO_EXIT, SMSMO_RESULT}) {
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
