// The sign-text flow on a running UI task (the common dialogs' harness):
// WAPSecIf at 0x6A takes the request as the engine's message, the real
// text viewer, options list and query delegate open as the flow starts
// them and are answered by keys or as the query panel answers; a recorded
// WIM server answers the certificate list, the PIN status, the signing and
// the PIN unblock application's requests; the notes are ended as the note
// service ends them. The script's answers are caught where they would
// cross to the engine's task.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialog_harness.h"
#include "note_panels.h"
#include "ooc.h"
#include "opt_app.h"
#include "panel_app.h"
#include "query_deleg.h"
#include "query_deleg_driver.h"
#include "rz_browser_application.h"
#include "rz_browser_menuif.h"
#include "rzx_mem_ujx.h"
#include "service_recorder.h"
#include "text.h"
#include "text_viewer_deleg.h"
#include "ui_scenario.h"
#include "ui_services.h"
#include "wap_sec_if.h"
#include "wim_peer.h"
#include "wimui_common.h"
#include "wimui_cryptomgr.h"
#include "wimui_scrcrpt_if.h"
#include "wimui_unblk.h"

namespace wimui_signtext_test {
namespace {

using dialog_test::InUi;
using dialog_test::Key;
using dialog_test::SettleUntil;

// In these scenarios left goes forward (sign, select), right goes back or cancels, and end closes
// the wait.
constexpr std::uint16_t kKeyLeft = 0xE003, kKeyRight = 0xE004, kKeyEnd = 0xE002;

struct Answer {
    std::uint8_t code;
    std::vector<std::uint8_t> content;
};
// Answers in order of arrival. Setup empties the list, so index 0 is the first answer of the
// current scenario.
std::vector<Answer> g_answers;
// Installed by Setup as the answer hook. The content is copied so that it can be compared after
// the call has returned; null content is stored as an empty vector, whatever the length.
void Record(std::uint8_t code, const std::uint8_t* content, std::uint16_t length) {
    g_answers.push_back({code, content ? std::vector<std::uint8_t>(content, content + length) : std::vector<std::uint8_t>{}});
}

int g_menuCloses = 0;
// Only counts the close event, so a scenario can check that the flow sent it exactly once.
OocWord MenuClose(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    ++g_menuCloses;
    return 0;
}
const OocEvent kMenuEvents[] = {{MENUIF_CLOSE, MenuClose}, {0, nullptr}};
const OocClass kMenuClass = {&kMenuClass, nullptr, kMenuEvents, 1, sizeof(MenuIF), "RecordedMenuIF"};

// The pointer is fetched on the UI task; the scenarios use it to compare senders and to address
// notes.
WAPSecIf* Self() {
    WAPSecIf* s = nullptr;
    InUi([&] { s = WAPSecIf_Get(); });
    return s;
}

// Brings each scenario to the same start: no answers, requests, notes or menu closes recorded. The
// counts that later waits use are therefore totals for the scenario.
void Setup() {
    g_answers.clear();
    g_menuCloses = 0;
    InUi([] {
        service_recorder::reset();
        wim_peer::Install();
        wim_peer::Clear();
        RZ_Browser_Application_Get()->menu.cls = &kMenuClass;
        // Created once and kept for the scenarios that follow. Each scenario therefore ends by
        // checking Idle(), or the next would start in the middle of a flow.
        if (!WAPSecIf_Get()) WAPSecIf_create(WAPSECIF_OBJECT);
        wimui_scrcrpt_set_answer_hook_for_test(Record);
    });
    ASSERT_NE(Self(), nullptr);
}

// The engine's request record, in the engine's memory.
WimSignTextReq* NewRequest(const std::u16string& text, int options, int keyIdType,
                           const std::vector<std::uint8_t>& keyId) {
    // The test does not free this record; it goes to the flow with wimui_scrcrpt_sign_text_req.
    auto* r = static_cast<WimSignTextReq*>(RZ_Mem_Malloc(sizeof(WimSignTextReq)));
    r->text = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((text.size() + 1) * sizeof(RZ_Ucs2)));
    // Runs one step past the text to write the terminator: "Pay 10" has 6 characters and stores 7.
    for (std::size_t i = 0; i <= text.size(); ++i) r->text[i] = i < text.size() ? text[i] : 0;
    r->options = options;
    r->keyIdType = keyIdType;
    r->keyIdLength = static_cast<RZ_Uint32>(keyId.size());
    // An empty key id stays a null pointer with length 0, which the first scenario expects to see
    // again in the filter.
    r->keyId = nullptr;
    if (!keyId.empty()) {
        r->keyId = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(static_cast<RZ_Uint32>(keyId.size())));
        std::memcpy(r->keyId, keyId.data(), keyId.size());
    }
    return r;
}

// Read on the UI task, because the peer appends to the list there.
std::size_t RequestCount() {
    std::size_t n = 0;
    InUi([&] { n = wim_peer::Requests().size(); });
    return n;
}
wim_peer::Request LastRequest() {
    wim_peer::Request r{};
    // back() needs a non-empty list, so call this after WaitRequests has succeeded.
    InUi([&] { r = wim_peer::Requests().back(); });
    return r;
}
bool WaitRequests(std::size_t n) {
    return SettleUntil([&] { return RequestCount() >= n; }, 40);
}

// The request crosses as the engine sends it; the list request is out.
void Ask(const std::u16string& text, int options, int keyIdType, const std::vector<std::uint8_t>& keyId) {
    // Counted before sending, so the wait below is for this request and not for one recorded
    // earlier.
    const std::size_t before = RequestCount();
    bool taken = false;
    InUi([&] { taken = wimui_scrcrpt_sign_text_req(NewRequest(text, options, keyIdType, keyId)); });
    ASSERT_TRUE(taken);
    ASSERT_TRUE(WaitRequests(before + 1));
    const wim_peer::Request r = LastRequest();
    EXPECT_EQ(r.id, 0x14);
    EXPECT_EQ(r.bytes[2], 1) << "selection byte 1";
    EXPECT_EQ(r.sender, Self());
    EXPECT_EQ(r.keyIdType, static_cast<std::uint8_t>(keyIdType));
    EXPECT_EQ(r.filterValue, 65);
}

// The viewer object existing is not enough: it must also have a panel. Both are looked up again on
// each try, since the flow can replace or remove the viewer in between.
bool ViewerShown() {
    return SettleUntil([] {
        bool shown = false;
        InUi([&] {
            void* v = wimui_cryptomgr_viewer();
            shown = v && dialog_test::PanelOf(v) != nullptr;
        });
        return shown;
    }, 40);
}
bool ListShown() {
    return SettleUntil([] {
        bool shown = false;
        InUi([&] {
            void* l = wimui_cryptomgr_list();
            shown = l && dialog_test::PanelOf(l) != nullptr;
        });
        return shown;
    }, 40);
}
std::uint8_t ListSelected() {
    // 0xFF stands for "no list", so a missing list cannot pass for the first entry.
    std::uint8_t s = 0xFF;
    InUi([&] {
        if (auto* l = static_cast<opt_delegApplication*>(wimui_cryptomgr_list())) s = l->selected;
    });
    return s;
}
bool QueryShown() {
    return SettleUntil([] { return query_driver::Shown(); }, 40);
}
// Waits for the query to open before answering it. False means that it never showed or that the
// driver did not accept the text.
bool Accept(const std::u16string& text) {
    if (!QueryShown()) return false;
    bool ok = false;
    InUi([&] { ok = query_driver::Accept(text); });
    return ok;
}
bool Cancel(OocWord reason) {
    if (!QueryShown()) return false;
    bool ok = false;
    InUi([&] { ok = query_driver::Cancel(reason); });
    return ok;
}
// Resolves the prompt in the current language and copies it while on the UI task. The result is
// empty when no query is open.
std::u16string Prompt() {
    std::u16string s;
    InUi([&] {
        const QueryParams* q = query_driver::Params();
        const ucs2_char* p = q ? text_get(q->prompt, text_current_language) : nullptr;
        for (; p && *p; ++p) s.push_back(static_cast<char16_t>(*p));
    });
    return s;
}

std::vector<std::uint16_t> Notes() {
    std::vector<std::uint16_t> ids;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_NOTES)) {
        // The notes carry text ids in the form of pointers counted from TEXT_ID(0), so subtracting
        // that base gives the number back: TEXT_ID(1781) yields 1781.
        const auto* param = ooc_as<const text_param>(m.a2);
        if (param) ids.push_back(static_cast<std::uint16_t>(reinterpret_cast<const ucs2_char*>(param->text) - TEXT_ID(0)));
    }
    return ids;
}
bool WaitNote(std::size_t n) {
    return SettleUntil([&] { return Notes().size() >= n; }, 40);
}
// The note service is only recorded here, so a note does not end by itself; the flow waits behind
// it until this event is sent to the application that showed it.
void EndNote(void* app) {
    InUi([&] { ooc_send(app, PANELAPP_NOTIFIED, WIMUI_NOTE_ENDED, 0, 0); });
}
bool WaitPanelOpen() {
    return SettleUntil([] {
        bool open = false;
        InUi([&] { open = WAPSecIf_Get()->app.handle != 0; });
        return open;
    }, 40);
}
bool Idle() {
    return SettleUntil([] {
        // Both start at 1, so only values really read from the flow can count as idle.
        std::uint32_t step = 1, dialog = 1;
        InUi([&] {
            step = wimui_cryptomgr_sign_step();
            dialog = wimui_cryptomgr_dialog_state();
        });
        return step == 0 && dialog == 0;
    }, 40);
}

// The peer gives these references filled with 0x10 and 0x11, which is how a scenario tells which
// certificate was chosen.
const std::vector<std::string> kCerts = {"Bank", "Shop"};

// Through the list to the PIN query of the certificate at `index`.
void ToPin(std::size_t index, std::uint8_t pinStatus = 0) {
    // Expects the certificate list to have been answered already, and leaves the PIN query open
    // for the caller.
    ASSERT_TRUE(ViewerShown());
    Key(kKeyLeft);
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(ListSelected(), 0) << "the first entry highlighted";
    // Each press moves the highlight down one entry: index 1 takes one press, and the request must
    // then carry the reference filled with 0x11.
    for (std::size_t i = 0; i < index; ++i) Key(0xE008);
    const std::size_t before = RequestCount();
    Key(kKeyLeft);
    ASSERT_TRUE(WaitRequests(before + 1));
    const wim_peer::Request r = LastRequest();
    EXPECT_EQ(r.id, 0x02);
    EXPECT_EQ(r.bytes[2], 2) << "kind 2";
    EXPECT_EQ(r.reference, wim_peer::Reference(static_cast<std::uint8_t>(0x10 + index)));
    // The PIN's reference is filled with 0x22, unlike any certificate's, so mixing up the two
    // would show in the sign request.
    InUi([&] { wim_peer::AnswerPinStatus(WAPSecIf_Get(), pinStatus, wim_peer::Reference(0x22), "Sign"); });
    ASSERT_TRUE(QueryShown());
    EXPECT_NE(Prompt().find(u"Sign"), std::u16string::npos) << "the prompt names the PIN's label";
}

// A PIN entered: the wait panel opens and the sign request goes out.
wim_peer::Request Sign(const std::u16string& pin) {
    // EXPECT is used because gtest's ASSERT macros need a function returning void. The caller gets
    // the request back to check its fields.
    const std::size_t before = RequestCount();
    EXPECT_TRUE(Accept(pin));
    EXPECT_TRUE(WaitPanelOpen());
    EXPECT_TRUE(WaitRequests(before + 1));
    return LastRequest();
}

void NoCertificateShowsNothing() {
    Setup();
    Ask(u"Pay 10", 0, 0, {});
    const wim_peer::Request r = LastRequest();
    EXPECT_TRUE(r.keyIdNull) << "key id length 0: a null key id";
    EXPECT_EQ(r.keyIdLength, 0);
    // An empty list ends the flow at once: answer 152, with neither the text viewer nor a note on
    // the way.
    InUi([] { wim_peer::AnswerCertList(WAPSecIf_Get(), {}); });
    ASSERT_TRUE(SettleUntil([] { return !g_answers.empty(); }, 40));
    EXPECT_EQ(g_answers[0].code, 152);
    EXPECT_TRUE(g_answers[0].content.empty());
    InUi([] { EXPECT_EQ(dialog_test::DialogOfClass(&text_viewer_delegApplication_Class), nullptr); });
    EXPECT_TRUE(Notes().empty());
    EXPECT_TRUE(Idle());
}

void DeclineAndBack() {
    Setup();
    std::vector<std::uint8_t> keyId(20);
    // Bytes 1 to 20 all differ, so a shifted or shortened copy of the key id would be noticed.
    for (std::size_t i = 0; i < keyId.size(); ++i) keyId[i] = static_cast<std::uint8_t>(i + 1);
    Ask(u"Pay 10", 0, 1, keyId);
    const wim_peer::Request r = LastRequest();
    EXPECT_FALSE(r.keyIdNull);
    EXPECT_EQ(r.keyIdLength, 20);
    EXPECT_EQ(r.keyId, keyId);
    InUi([] { wim_peer::AnswerCertList(WAPSecIf_Get(), kCerts); });
    ASSERT_TRUE(ViewerShown());
    // Sign: the list; back from it shows the text again.
    Key(kKeyLeft);
    ASSERT_TRUE(ListShown());
    Key(kKeyRight);
    ASSERT_TRUE(ViewerShown()) << "back from the list shows the text again";
    EXPECT_TRUE(g_answers.empty());
    // Cancel on the text: "error:userCancel".
    Key(kKeyRight);
    ASSERT_TRUE(SettleUntil([] { return !g_answers.empty(); }, 40));
    EXPECT_EQ(g_answers[0].code, 151);
    EXPECT_TRUE(Idle());
}

void WrongPinThenSigned() {
    Setup();
    // The accented letter takes two bytes in UTF-8, so the text's byte count in the sign request
    // differs from its character count.
    Ask(u"Pay \u00e910", 0x21, 0, {});
    InUi([] { wim_peer::AnswerCertList(WAPSecIf_Get(), kCerts); });
    ToPin(1);
    // An empty PIN asks again with the same prompt.
    const std::u16string prompt = Prompt();
    ASSERT_TRUE(Accept(u""));
    ASSERT_TRUE(QueryShown());
    EXPECT_EQ(Prompt(), prompt);
    // The two are the certificate list and the PIN status request.
    EXPECT_EQ(RequestCount(), 2u) << "no sign request for an empty PIN";
    // Back from the PIN query shows the list again, the first entry
    // highlighted; the second is chosen again.
    ASSERT_TRUE(Cancel(QUERY_BACK));
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(ListSelected(), 0);
    Key(0xE008);
    Key(kKeyLeft);
    // Choosing from the list again asks for the PIN status again, which makes the third request.
    ASSERT_TRUE(WaitRequests(3));
    InUi([] { wim_peer::AnswerPinStatus(WAPSecIf_Get(), 0, wim_peer::Reference(0x22), "Sign"); });
    wim_peer::Request s = Sign(u"1111");
    EXPECT_EQ(s.id, 0x28);
    EXPECT_EQ(s.bytes[2], 1);
    EXPECT_EQ(s.bytes[3], 0x6A);
    EXPECT_EQ(s.options[0], 0);
    EXPECT_EQ(s.options[1], 0x21) << "the options' low byte, big-endian";
    EXPECT_EQ(s.reference, wim_peer::Reference(0x11)) << "the chosen certificate's reference";
    // The explicit length 5 keeps the NUL in the expected string; the record's own count, checked
    // next, leaves it out.
    EXPECT_EQ(std::string(s.first.begin(), s.first.end()), std::string("1111\0", 5));
    EXPECT_EQ(s.firstLength, 4);
    // Four bytes for "Pay ", two for the accented letter and two for "10" make 8, plus the NUL.
    // The literal is split because a hex escape would otherwise take the digits of "10" as its
    // own.
    EXPECT_EQ(std::string(s.second.begin(), s.second.end()), std::string("Pay \xC3\xA9" "10\0", 9)) << "UTF-8";
    EXPECT_EQ(s.secondLength, 8);
    // Status 2: note 1781, then the PIN query again; no answer yet.
    InUi([] { wim_peer::AnswerSigned(WAPSecIf_Get(), 2, {}); });
    ASSERT_TRUE(WaitNote(1));
    EXPECT_EQ(Notes().back(), 1781);
    EndNote(Self());
    ASSERT_TRUE(QueryShown());
    EXPECT_EQ(Prompt(), prompt);
    EXPECT_TRUE(g_answers.empty());
    // Signed: note 1202, the script answered only after the note ends.
    s = Sign(u"2222");
    EXPECT_EQ(std::string(s.first.begin(), s.first.end()), std::string("2222\0", 5));
    // The zero byte inside shows that the signature is carried by its length and not cut at a NUL.
    const std::vector<std::uint8_t> signature = {0x30, 0x82, 0x01, 0x00, 0xAB};
    InUi([&] { wim_peer::AnswerSigned(WAPSecIf_Get(), 0, signature); });
    ASSERT_TRUE(WaitNote(2));
    EXPECT_EQ(Notes().back(), 1202);
    // Lets pending work run first, so that an answer sent too early would already be recorded when
    // the check is made.
    dialog_test::Settle();
    EXPECT_TRUE(g_answers.empty()) << "no answer while the note shows";
    EndNote(Self());
    ASSERT_TRUE(SettleUntil([] { return !g_answers.empty(); }, 40));
    EXPECT_EQ(g_answers[0].code, 1);
    EXPECT_EQ(g_answers[0].content, signature);
    EXPECT_TRUE(Idle());
}

void BlockedPinUnblocks() {
    Setup();
    Ask(u"Pay 20", 0, 0, {});
    InUi([] { wim_peer::AnswerCertList(WAPSecIf_Get(), kCerts); });
    ToPin(0);
    Sign(u"3333");
    // Status 3 leads to note 1216 and then to the PIN unblock application, where status 2 led back
    // to the PIN query.
    InUi([] { wim_peer::AnswerSigned(WAPSecIf_Get(), 3, {}); });
    ASSERT_TRUE(WaitNote(1));
    EXPECT_EQ(Notes().back(), 1216);
    // Taken before the note ends, because its end is what starts the unblock application and its
    // request.
    const std::size_t before = RequestCount();
    EndNote(Self());
    // The PIN unblock application asks for the PIN in mode 2.
    ASSERT_TRUE(WaitRequests(before + 1));
    wim_peer::Request r = LastRequest();
    void* unblk = nullptr;
    InUi([&] { unblk = wimui_cryptomgr_unblk(); });
    ASSERT_NE(unblk, nullptr);
    EXPECT_EQ(r.sender, unblk);
    EXPECT_EQ(r.id, 0x02);
    EXPECT_EQ(r.bytes[2], 2) << "mode 2";
    EXPECT_EQ(r.reference, wim_peer::Reference(0x10)) << "the chosen certificate's reference";
    // This answer goes to the unblock application, which sent the request, and not to WAPSecIf.
    // Status 3 makes it open the PUK query.
    InUi([&] { wim_peer::AnswerPinStatus(unblk, 3, wim_peer::Reference(0x22), "Sign"); });
    // Cancelling the PUK: 0x43C4, and the text is shown again.
    ASSERT_TRUE(Cancel(QUERY_BACK));
    ASSERT_TRUE(ViewerShown()) << "after 0x43C4 the text again";
    EXPECT_TRUE(g_answers.empty());
    Key(kKeyRight);
    ASSERT_TRUE(SettleUntil([] { return !g_answers.empty(); }, 40));
    EXPECT_EQ(g_answers[0].code, 151);
    EXPECT_TRUE(Idle());
    InUi([] { EXPECT_EQ(wimui_cryptomgr_unblk(), nullptr) << "deleted at the end"; });
}

void EndedWaitAnswersNothing() {
    Setup();
    Ask(u"Pay 30", 0, 0, {});
    InUi([] { wim_peer::AnswerCertList(WAPSecIf_Get(), kCerts); });
    ToPin(0);
    Sign(u"4444");
    // Pressed while the sign request is still unanswered, so the flow ends with the server's
    // answer outstanding.
    Key(kKeyEnd);
    ASSERT_TRUE(SettleUntil([] { return g_menuCloses == 1; }, 40)) << "0x9850 to the menu interface";
    // The late answer reports success, which would normally bring a note and the script's answer;
    // here both must stay away.
    InUi([] { wim_peer::AnswerSigned(WAPSecIf_Get(), 0, {1, 2, 3}); });
    dialog_test::Settle();
    EXPECT_TRUE(g_answers.empty()) << "nothing answered";
    EXPECT_TRUE(Notes().empty());
    EXPECT_TRUE(Idle());
}

void Scenario() {
    NoCertificateShowsNothing();
    DeclineAndBack();
    WrongPinThenSigned();
    BlockedPinUnblocks();
    EndedWaitAnswersNothing();
    // The hook and the menu class were set on objects that outlast the scenarios, so they are
    // taken off again at the end.
    InUi([] {
        wimui_scrcrpt_set_answer_hook_for_test(nullptr);
        RZ_Browser_Application_Get()->menu.cls = nullptr;
    });
}

TEST(WimSignText, SignsThroughTheTextTheListAndThePin) {
    dialog_test::PhoneExtras extras;
    // Both objects are routed to the UI task, so requests and answers between them are delivered
    // there. The routes are set before Run starts the phone.
    extras.routes = {{wim_peer::kPeerObject, ui_scenario::kUi}, {WAPSECIF_OBJECT, ui_scenario::kUi}};
    dialog_test::UsePhoneExtras(extras);
    dialog_test::Run(Scenario);
}

}  // namespace
}  // namespace wimui_signtext_test
