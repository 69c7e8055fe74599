// The PIN unblock application on a running UI task (the common dialogs'
// harness): the real query delegate asks the PUK, the new PIN and its
// confirmation, the real panel server shows the wait panel; a recorded WIM
// server answers the PIN status and the unblock request, and the notes the
// application asks for are ended as the note service ends them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_harness.h"
#include "note_panels.h"
#include "ooc.h"
#include "os_mem.h"
#include "panel_app.h"
#include "query_deleg.h"
#include "query_deleg_driver.h"
#include "rz_browser_application.h"
#include "rz_browser_menuif.h"
#include "service_recorder.h"
#include "text.h"
#include "ui_scenario.h"
#include "ui_services.h"
#include "wim_peer.h"
#include "wimui_common.h"
#include "wimui_unblk.h"

namespace wimui_unblk_test {
namespace {

using dialog_test::InUi;
using dialog_test::SettleUntil;

// The instance under test: Setup creates it on the UI task, TearDown deletes it, so a scenario
// must not use it outside that pair.
void* g_unblk = nullptr;
// Two different references on purpose: the status request must carry g_given, the unblock request
// kPinRef from the status answer. With equal bytes a mix-up would pass unnoticed.
std::vector<std::uint8_t> g_given = wim_peer::Reference(0x5A);
const std::vector<std::uint8_t> kPinRef = wim_peer::Reference(0x22);

// One WIMUNBLK_DONE report as the caller received it, copied field by field inside the result
// callback.
struct Done {
    OocWord result;
    std::u16string pin;
    // Kept beside pin because pin stops at the first zero: for "4321" pin has four units and
    // rawPin nine, so only rawPin can show that the whole buffer is zeroed.
    std::vector<std::uint16_t> rawPin;  // all nine units
    void* instance;
};
std::vector<Done> g_done;

// The browser's menu interface, recorded: its close requests.
int g_menuCloses = 0;
// Counts the close and does nothing else; EndedWaitReportsNothing waits for the count to reach
// one.
OocWord MenuClose(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    ++g_menuCloses;
    return 0;
}
const OocEvent kMenuEvents[] = {{MENUIF_CLOSE, MenuClose}, {0, nullptr}};
// The 1 counts the entries of kMenuEvents before its null terminator.
const OocClass kMenuClass = {&kMenuClass, nullptr, kMenuEvents, 1, sizeof(MenuIF), "RecordedMenuIF"};

// Gives each scenario empty records and a new instance. The result callback is in place before the
// instance exists, so no report can be missed.
void Setup() {
    g_done.clear();
    g_menuCloses = 0;
    dialog_test::ClearResults();
    InUi([] { service_recorder::reset(); });
    dialog_test::OnResult([](const dialog_test::Result& r) {
        // The callback gets the caller's other results too; they are left out of g_done.
        if (r.event != WIMUNBLK_DONE) return;
        Done d{r.a1, {}, {}, ooc_as<void>(r.a3)};
        const auto* pin = ooc_as<const std::uint16_t>(r.a2);
        // A report without a PIN pointer leaves both copies empty, which differs from nine zero
        // units.
        for (int i = 0; pin && i < 9; ++i) d.rawPin.push_back(pin[i]);
        for (int i = 0; pin && pin[i]; ++i) d.pin.push_back(static_cast<char16_t>(pin[i]));
        g_done.push_back(d);
    });
    InUi([] {
        wim_peer::Install();
        wim_peer::Clear();
        // Puts the recording class into the browser's menu object, so a close request lands in
        // MenuClose; TearDown takes it out again.
        RZ_Browser_Application_Get()->menu.cls = &kMenuClass;
        g_unblk = ooc_as<void>(ooc_send(const_cast<OocClass*>(&WimUnblk_Class), OOC_NEW, 0, 0, 0));
    });
    ASSERT_NE(g_unblk, nullptr);
}

void TearDown() {
    InUi([] {
        ooc_send0(g_unblk, OOC_DELETE);
        g_unblk = nullptr;
        RZ_Browser_Application_Get()->menu.cls = nullptr;
    });
}

// Counts from the Clear in Setup, so the PIN status request is number one.
std::size_t RequestCount() {
    std::size_t n = 0;
    InUi([&] { n = wim_peer::Requests().size(); });
    return n;
}
// Needs at least one recorded request, since back() on an empty list is undefined; callers wait
// with WaitRequests first.
wim_peer::Request LastRequest() {
    wim_peer::Request r{};
    InUi([&] { r = wim_peer::Requests().back(); });
    return r;
}
// Waits for a total, not for n new requests; a caller that wants the next one adds to an earlier
// count, as ToRequest does.
bool WaitRequests(std::size_t n) {
    return SettleUntil([&] { return RequestCount() >= n; }, 40);
}

bool QueryShown() {
    return SettleUntil([] { return query_driver::Shown(); }, 40);
}
// Waits for the query before typing into it, so consecutive calls can follow the application from
// one query to the next. False means that no query came or that the driver refused the text.
bool Accept(const std::u16string& text) {
    if (!QueryShown()) return false;
    bool ok = false;
    InUi([&] { ok = query_driver::Accept(text); });
    return ok;
}
// The reason is the key that ended the query, such as QUERY_BACK or QUERY_LEFT.
bool Cancel(OocWord reason) {
    if (!QueryShown()) return false;
    bool ok = false;
    InUi([&] { ok = query_driver::Cancel(reason); });
    return ok;
}
// Reads the shown query's prompt as text in the current language; empty when no query parameters
// exist.
std::u16string Prompt() {
    std::u16string s;
    InUi([&] {
        const QueryParams* q = query_driver::Params();
        const ucs2_char* p = q ? text_get(q->prompt, text_current_language) : nullptr;
        for (; p && *p; ++p) s.push_back(static_cast<char16_t>(*p));
    });
    return s;
}
// Lets a test compare a prompt with the text of an id, without spelling out the wording of a
// language.
std::u16string TextOf(std::uint16_t id) {
    std::u16string s;
    InUi([&] {
        for (const ucs2_char* p = text_get(TEXT_ID(id), text_current_language); p && *p; ++p)
            s.push_back(static_cast<char16_t>(*p));
    });
    return s;
}

// The text ids of the notes asked for so far.
std::vector<std::uint16_t> Notes() {
    std::vector<std::uint16_t> ids;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_NOTES)) {
        const auto* param = ooc_as<const text_param>(m.a2);
        if (!param) continue;
        // A text id travels as a pointer counted from TEXT_ID(0), so the difference gives the
        // number back: TEXT_ID(1206) - TEXT_ID(0) is 1206. This holds only for notes given by id,
        // not for real strings.
        ids.push_back(static_cast<std::uint16_t>(reinterpret_cast<const ucs2_char*>(param->text) - TEXT_ID(0)));
    }
    return ids;
}
// Counts all notes since Setup, so a scenario's second note is awaited with 2.
bool WaitNote(std::size_t n) {
    return SettleUntil([&] { return Notes().size() >= n; }, 40);
}
// The recorder only notes the request and ends nothing itself; the application goes on when this
// notification is sent by hand.
void EndNote() {
    InUi([] { ooc_send(g_unblk, PANELAPP_NOTIFIED, WIMUI_NOTE_ENDED, 0, 0); });
}
// The panel handle is nonzero once the wait panel is open.
bool WaitPanelOpen() {
    return SettleUntil([] {
        bool open = false;
        InUi([&] { open = static_cast<PanelApp*>(g_unblk)->handle != 0; });
        return open;
    }, 40);
}

// Passes the address of g_given's bytes; ToPuk then checks that the request holds equal bytes.
void Start(std::uint8_t mode) {
    InUi([&] { ooc_send(g_unblk, WIMUNBLK_START, ooc_ptr(dialog_test::Caller()), ooc_ptr(g_given.data()), mode); });
}

// Start, the PIN status request and its answer: the PUK query is open.
void ToPuk(std::uint8_t mode) {
    Start(mode);
    ASSERT_TRUE(WaitRequests(1));
    const wim_peer::Request r = LastRequest();
    EXPECT_EQ(r.id, 0x02);
    EXPECT_EQ(r.bytes[2], mode) << "the kind byte is the mode";
    EXPECT_EQ(r.reference, g_given) << "a copy of the given reference";
    EXPECT_EQ(r.sender, g_unblk);
    // The answer brings a new reference and the label that the PUK prompt must show.
    InUi([] { wim_peer::AnswerPinStatus(g_unblk, 3, kPinRef, "Sign PIN"); });
    ASSERT_TRUE(QueryShown());
}

// PUK, new PIN and confirmation entered: the unblock request is out.
void ToRequest(const std::u16string& puk, const std::u16string& pin) {
    // Taken before typing because requests add up: in RefusedPukAsksAgain the first round waits
    // for request 2, the second for request 3.
    const std::size_t before = RequestCount();
    ASSERT_TRUE(Accept(puk));
    // The same text twice: once as the new PIN, once as its confirmation.
    ASSERT_TRUE(Accept(pin));
    ASSERT_TRUE(Accept(pin));
    ASSERT_TRUE(WaitRequests(before + 1));
    EXPECT_EQ(LastRequest().id, 0x08);
}

bool DoneCount(std::size_t n) {
    return SettleUntil([&] { return g_done.size() >= n; }, 40);
}

void SuccessReportsTheNewPin() {
    Setup();
    ToPuk(2);
    EXPECT_NE(Prompt().find(u"Sign PIN"), std::u16string::npos) << "the PUK prompt names the PIN's label";
    ToRequest(u"12345678", u"4321");
    const wim_peer::Request r = LastRequest();
    EXPECT_EQ(r.reference, kPinRef) << "the PIN's reference from the status answer";
    // The explicit length 9 keeps the terminating zero in the expected string. The code goes out
    // as one byte per digit plus a zero, while the length field counts the eight digits alone.
    EXPECT_EQ(std::string(r.first.begin(), r.first.end()), std::string("12345678\0", 9));
    EXPECT_EQ(r.firstLength, 8);
    EXPECT_EQ(std::string(r.second.begin(), r.second.end()), std::string("4321\0", 5));
    EXPECT_EQ(r.secondLength, 4);
    // Answered only after the panel is open, so the application gets the answer while it is
    // waiting.
    ASSERT_TRUE(WaitPanelOpen()) << "the wait panel shows while the request runs";
    InUi([] { wim_peer::AnswerUnblock(g_unblk, 0); });
    ASSERT_TRUE(WaitNote(1));
    EXPECT_EQ(Notes().back(), 1206);
    EXPECT_TRUE(g_done.empty()) << "no report before the note ends";
    EndNote();
    ASSERT_TRUE(DoneCount(1));
    // Result 0 is success, and only here does the report carry the PIN.
    EXPECT_EQ(g_done[0].result, 0u);
    EXPECT_EQ(g_done[0].pin, u"4321");
    EXPECT_EQ(g_done[0].instance, g_unblk);
    TearDown();
}

void CancelledPukReportsThreeAndNoPin() {
    Setup();
    ToPuk(1);
    ASSERT_TRUE(Cancel(QUERY_BACK));
    ASSERT_TRUE(DoneCount(1));
    EXPECT_EQ(g_done[0].result, 3u);
    EXPECT_EQ(g_done[0].rawPin, std::vector<std::uint16_t>(9, 0)) << "a zeroed PIN";
    // The one request is the PIN status request from ToPuk.
    EXPECT_EQ(RequestCount(), 1u) << "no unblock request";
    TearDown();
}

// A new PIN one below and at the shortest length, and a differing
// confirmation: the notes and the new-PIN query again.
void NewPinLengthAndConfirmation() {
    Setup();
    ToPuk(2);
    ASSERT_TRUE(Accept(u"11112222"));
    // Three is refused with note 1214 and four is taken below, which fixes the limit from both
    // sides.
    ASSERT_TRUE(Accept(u"123")) << "three characters";
    ASSERT_TRUE(WaitNote(1));
    EXPECT_EQ(Notes().back(), 1214);
    EXPECT_FALSE(query_driver::Shown()) << "the note shows, no query";
    EndNote();
    ASSERT_TRUE(QueryShown());
    EXPECT_EQ(Prompt(), TextOf(1241)) << "the new PIN asked again";
    ASSERT_TRUE(Accept(u"1234")) << "four characters";
    ASSERT_TRUE(QueryShown());
    EXPECT_EQ(Prompt(), TextOf(1254)) << "four are taken: the confirmation is asked";
    // Differs from 1234 in the last digit only; note 1213 follows, and the new PIN is asked again,
    // not just the confirmation.
    ASSERT_TRUE(Accept(u"1235"));
    ASSERT_TRUE(WaitNote(2));
    EXPECT_EQ(Notes().back(), 1213);
    EndNote();
    ASSERT_TRUE(QueryShown());
    EXPECT_EQ(Prompt(), TextOf(1241));
    EXPECT_EQ(RequestCount(), 1u) << "no unblock request yet";
    // Back from the new PIN asks the PUK again.
    ASSERT_TRUE(Cancel(QUERY_BACK));
    ASSERT_TRUE(QueryShown());
    EXPECT_NE(Prompt().find(u"Sign PIN"), std::u16string::npos);
    // QUERY_LEFT at the PUK gives the same result 3 as QUERY_BACK does in
    // CancelledPukReportsThreeAndNoPin.
    ASSERT_TRUE(Cancel(QUERY_LEFT));
    ASSERT_TRUE(DoneCount(1));
    EXPECT_EQ(g_done[0].result, 3u);
    TearDown();
}

// A refused PUK (status 2): note 1217, the PUK asked again; a cancel then
// reports the refused attempt's status.
void RefusedPukAsksAgain() {
    Setup();
    ToPuk(2);
    ToRequest(u"00000000", u"9999");
    ASSERT_TRUE(WaitPanelOpen());
    InUi([] { wim_peer::AnswerUnblock(g_unblk, 2); });
    ASSERT_TRUE(WaitNote(1));
    EXPECT_EQ(Notes().back(), 1217);
    EndNote();
    ASSERT_TRUE(QueryShown());
    EXPECT_NE(Prompt().find(u"Sign PIN"), std::u16string::npos) << "the PUK query again";
    EXPECT_TRUE(g_done.empty());
    // Another failure gives the other note.
    ToRequest(u"00000001", u"9999");
    ASSERT_TRUE(WaitPanelOpen());
    // Status 16 stands for a failure other than the refused PUK, so note 1221 is expected instead
    // of 1217.
    InUi([] { wim_peer::AnswerUnblock(g_unblk, 16); });
    ASSERT_TRUE(WaitNote(2));
    EXPECT_EQ(Notes().back(), 1221);
    EndNote();
    ASSERT_TRUE(Cancel(QUERY_BACK));
    ASSERT_TRUE(DoneCount(1));
    // Without a failed attempt this cancel would report 3; the status of the last attempt takes
    // its place, 16 and not the earlier 2.
    EXPECT_EQ(g_done[0].result, 16u) << "the last refused attempt's status";
    EXPECT_EQ(g_done[0].rawPin, std::vector<std::uint16_t>(9, 0));
    TearDown();
}

// The user ends the wait panel: no report, the browser's menu closes.
void EndedWaitReportsNothing() {
    Setup();
    ToPuk(2);
    ToRequest(u"12341234", u"5555");
    ASSERT_TRUE(WaitPanelOpen());
    dialog_test::Key(0xE002);
    ASSERT_TRUE(SettleUntil([] { return g_menuCloses == 1; }, 40)) << "0x9850 to the menu interface";
    // A late answer changes nothing.
    InUi([] { wim_peer::AnswerUnblock(g_unblk, 0); });
    // Lets pending events run first; otherwise the two checks for emptiness could pass too early.
    dialog_test::Settle();
    EXPECT_TRUE(g_done.empty()) << "nothing reported to the owner";
    EXPECT_TRUE(Notes().empty()) << "no note";
    TearDown();
}

// The scenarios run one after the other on the same UI task, so each relies on its own Setup and
// TearDown to leave nothing for the next.
void Scenario() {
    SuccessReportsTheNewPin();
    CancelledPukReportsThreeAndNoPin();
    NewPinLengthAndConfirmation();
    RefusedPukAsksAgain();
    EndedWaitReportsNothing();
    service_recorder::reset();
}

TEST(WimUnblk, UnblocksThroughThePukAndTheNewPinQueries) {
    dialog_test::PhoneExtras extras;
    extras.routes = {{wim_peer::kPeerObject, ui_scenario::kUi}};
    dialog_test::UsePhoneExtras(extras);
    dialog_test::Run(Scenario);
}

}  // namespace
}  // namespace wimui_unblk_test
