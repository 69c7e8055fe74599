// The dialling applications on a running UI task: the panel server with the
// UI services (the notes recorded), keys through the keyboard server, the
// idle editor, and servers of the test's own in the UI task for the call
// server (resource 0x01: every request kept, the call request answered as
// the case says, the status request with the number of calls the case
// sets) and the SS server (resource 6: requests kept); the tests' phonebook
// (resource 3) and the security stand-in. The test caller object is the requester: it records
// every DialCommonDone.
#include "kbd_server.h"
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "pb_test_responder.h"
#include "sec_server_double.h"
#include "call_msg.h"
#include "call_server_double.h"
#include "cm_commgr.h"
#include "dial_gsm.h"
#include "dialog_harness.h"
#include "editor_app.h"
#include "incall_app.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "panel.h"
#include "panel_app.h"
#include "panel_server.h"
#include "service_recorder.h"
#include "ss_msg.h"
#include "text.h"
#include "wgt_core.h"
#include "wgt_phonenum.h"

namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kSsServerObject = 0x48;  // the name table's object of resource 6
constexpr std::uint16_t kPhonebookObject = 0x45;
constexpr std::uint16_t kSecurityObject = 0x47;
constexpr std::uint16_t kCallKey = 0xE005;

// ---- The test's servers ----

enum class CreateAnswer { Initiated, Nothing };

std::mutex g_lock;
std::vector<Bytes> g_ss_seen;
CreateAnswer g_create = CreateAnswer::Initiated;
ConnLayer g_ss{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
ConnLayer g_incall{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
std::vector<OocWord> g_incall_flags;

std::uint8_t* Message(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    return m;
}

// The call server's answer to the call request, as the case says.
void CallRequest(const Bytes& request) {
    CreateAnswer create;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        create = g_create;
    }
    if (request[1] == CALL_CREATE_REQ && create == CreateAnswer::Initiated)
        CM_ComMgr_SendInd(call_double::Object(), Message({0, CALL_CREATE_INITIATED_IND, 1, 5, 0, 0, 0}));
}

OocWord SsServerIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const Bytes request(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
    std::lock_guard<std::mutex> lock(g_lock);
    g_ss_seen.push_back(request);
    return 0;
}
const OocEvent kSsEvents[] = {{CL_MESSAGE_IN, SsServerIn}, {0, nullptr}};
const OocClass kSsClass = {&kSsClass, &ConnLayer_Class, kSsEvents, 1, sizeof(ConnLayer), "TestSsServer"};

// In the in-call application's place: the flag of 0x9315.
OocWord InCallFlag(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_incall_flags.push_back(a1);
    return 0;
}
const OocEvent kInCallEvents[] = {{INCALL_SET_EXTRA_FLAG, InCallFlag}, {0, nullptr}};
const OocClass kInCallClass = {&kInCallClass, &ConnLayer_Class, kInCallEvents, 1, sizeof(ConnLayer), "TestInCall"};

std::vector<Bytes> TakeCalls() { return call_double::Take(); }
std::vector<Bytes> TakeSs() {
    std::lock_guard<std::mutex> lock(g_lock);
    return std::exchange(g_ss_seen, {});
}
void SetCalls(std::uint8_t count) { call_double::SetCount(count); }
void SetCreate(CreateAnswer a) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_create = a;
}

// An indication of the call server, the SS server or the settings store to
// its subscribers.
void Indicate(ConnLayer* from, std::uint8_t resource, const Bytes& b) {
    InUi([&] { CM_ComMgr_SendIndWithResource(from, resource, Message(b)); });
    Settle();
}
void CallInd(const Bytes& b) { Indicate(call_double::Object(), CALL_RESOURCE, b); }
void SsInd(const Bytes& b) { Indicate(&g_ss, SS_RESOURCE, b); }
void Setting(std::uint8_t record, Bytes value) {
    Bytes b = {0, 0x01, record};
    b.insert(b.end(), value.begin(), value.end());
    Indicate(call_double::Object(), 0x7A, b);
}

template <class F>
auto InUiValue(F f) {
    decltype(f()) value{};
    InUi([&] { value = f(); });
    return value;
}

// The phone with Dial GSM Common (and Dial GSM App with `app`) created and
// started; `security` the state the security server answers the start query
// with.
void StartPhone(const sec_double::State& security = sec_double::kStartupComplete, bool app = false) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_ss_seen.clear();
        g_incall_flags.clear();
        g_create = CreateAnswer::Initiated;
    }
    call_double::Reset();
    call_double::SetHandler(CallRequest);
    sec_double::Reset();
    sec_double::SetState(security);
    pb_test_responder_reset();
    service_recorder::reset();
    dial_gsm_common_requests_clear();
    InUi([app] {
        ASSERT_TRUE(call_double::Create());
        g_ss = ConnLayer{&kSsClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_ss, kSsServerObject, SS_RESOURCE), 0);
        CM_ComMgr_SetReady(&g_ss);
        g_incall = ConnLayer{&kInCallClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_incall, INCALL_APP_OBJECT, 0), 0);
        CM_ComMgr_SetReady(&g_incall);
        ASSERT_NE(pb_test_responder_create(kPhonebookObject), nullptr);
        ASSERT_TRUE(sec_double::Create(kSecurityObject));
        EditorApp_create(EDITOR_APP_OBJECT);
        ooc_send0(EditorApp_object(), CL_START);
        dial_gsm_common_create(DIAL_GSM_COMMON_OBJECT);
        ooc_send0(dial_gsm_common_object(), CL_START);
        if (!app) return;
        dial_gsm_app_create(DIAL_GSM_APP_OBJECT);
        ooc_send0(dial_gsm_app_object(), CL_START);
    });
    Settle();
    ClearResults();
}

DialCommonView Common() {
    return InUiValue([] { return dial_gsm_common_view(); });
}

// A dial request from the test's caller; `name` null for none.
void DialFor(void* requester, const char16_t* number, std::uint8_t kind = DIAL_CALL_KIND_VOICE, OocWord lookup = 0,
             const char16_t* name = nullptr, std::uint16_t event = DIAL_COMMON_DIAL) {
    InUi([&] {
        const dial_request r{reinterpret_cast<const ucs2_char*>(name), reinterpret_cast<const ucs2_char*>(number), kind,
                             0, requester};
        ooc_send(dial_gsm_common_find(), event, ooc_ptr(&r), lookup, 0);
    });
    Settle();
}
void Dial(const char16_t* number, std::uint8_t kind = DIAL_CALL_KIND_VOICE, OocWord lookup = 0,
          const char16_t* name = nullptr) {
    DialFor(Caller(), number, kind, lookup, name);
}

// The DialCommonDone values the caller heard, in order.
std::vector<OocWord> Done() {
    std::vector<OocWord> values;
    for (const Result& r : Results())
        if (r.event == DialCommonDone) values.push_back(r.a1);
    return values;
}

// CALL_CREATE_REQ as the dialler sends it: transaction 0, the number, the
// kind, sub-block 1 {1, 8, 0, mode, creation word, 1, redial}, no name.
Bytes CreateRequest(const std::string& number, std::uint8_t kind, std::uint8_t mode, std::uint16_t word = 0,
                    std::uint8_t redial = 0) {
    Bytes b = {0, CALL_CREATE_REQ, static_cast<std::uint8_t>(number.size())};
    for (char c : number) {
        b.push_back(0);
        b.push_back(static_cast<std::uint8_t>(c));
    }
    b.push_back(kind);
    b.push_back(1);
    const Bytes sb = {CALL_SB_CREATE_INFO, 8, 0, mode, static_cast<std::uint8_t>(word >> 8),
                      static_cast<std::uint8_t>(word), 1, redial};
    b.insert(b.end(), sb.begin(), sb.end());
    return b;
}

std::u16string Text(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}

std::u16string Prefix() {
    return InUiValue([] { return Text(ooc_as<const ucs2_char>(ooc_send0(dial_gsm_common_find(), DIAL_COMMON_CLIR_PREFIX))); });
}
std::u16string EditorText() {
    return InUiValue([] { return EditorApp_text(); });
}
void SetEditor(const char16_t* text) {
    InUi([text] { ooc_send(EditorApp_object(), EDITOR_SET_TEXT, 0, ooc_ptr(text), 0); });
}

// The notes asked for: {descriptor, text id, the parameter's word count}.
struct Note {
    const void* layout;
    unsigned text;
    AttrWord kind;
    AttrWord extra[2];
};
std::vector<Note> Notes() {
    return InUiValue([] {
        std::vector<Note> notes;
        for (const PANEL_MSG_SERVICE& s : service_recorder::requests(UI_SERVICE_NOTES)) {
            const auto* p = reinterpret_cast<const text_param*>(s.a2);
            Note n{reinterpret_cast<const void*>(s.a1), 0, p ? p->kind : 0, {0, 0}};
            if (p) n.text = static_cast<unsigned>(reinterpret_cast<const ucs2_char*>(p->text) - TEXT_ID(0));
            if (p && p->kind == 5) std::memcpy(n.extra, p + 1, sizeof n.extra);
            notes.push_back(n);
        }
        return notes;
    });
}

// ---- Dial GSM Common ----

// '*31#' and '#31#' set the call's caller-identity mode and stay the call's
// prefix until it connects or ends; the kind rules; the strings never given
// to the parser or dialled whole.
void NumbersAndTheirModes() {
    StartPhone();
    ASSERT_EQ(Common().security_ready, 1) << "the start query's answer: start-up complete";
    EXPECT_EQ(sec_double::Requests(), (std::vector<Bytes>{{0, SEC_STATE_REQ, 0, 0}}));

    // '*31#0123': a call to 0123 in mode 4, the prefix kept through the set-up.
    SetCreate(CreateAnswer::Nothing);
    Dial(u"*31#0123");
    std::vector<Bytes> sent = TakeCalls();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], CreateRequest("0123", 5, 4));
    EXPECT_TRUE(TakeSs().empty());
    EXPECT_EQ(Prefix(), u"*31#");
    CallInd({0, CALL_CREATE_INITIATED_IND, 3, 5, 0, 0, 0});
    EXPECT_EQ(Common().call_id, 3);
    CallInd({0, CALL_ALERTING_IND, 3, 0, 0});
    EXPECT_EQ(Done(), (std::vector<OocWord>{DIAL_DONE_SET_UP}));
    EXPECT_EQ(Prefix(), u"*31#") << "still setting up";
    CallInd({0, CALL_CONNECTED_IND, 3, 5, 0, 0});
    EXPECT_EQ(Prefix(), u"") << "connected";
    EXPECT_EQ(Common().state, DIAL_COMMON_IDLE);

    // '#31#0123' in mode 3, the prefix gone when the call ends.
    ClearResults();
    Dial(u"#31#0123");
    sent = TakeCalls();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], CreateRequest("0123", 5, 3));
    EXPECT_EQ(Prefix(), u"#31#");
    CallInd({0, CALL_CREATE_INITIATED_IND, 2, 5, 0, 0, 0});
    CallInd({0, CALL_TERMINATED_RESP, 2, 100, 0x10, 0, 0});
    EXPECT_EQ(Prefix(), u"") << "ended";
    // The status request that follows, its answer with no call: 2.
    sent = TakeCalls();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Bytes{0, CALL_STATUS_REQ}));
    EXPECT_EQ(Done(), (std::vector<OocWord>{DIAL_DONE_FAILED}));
    EXPECT_EQ(Common().state, DIAL_COMMON_IDLE);

    // The settings records: the creation word (8), the caller-identity
    // default (9) and the line (0).
    Setting(8, {0x12, 0x34});
    Setting(9, {2});
    Setting(0, {1});
    EXPECT_EQ(Common().creation_word, 0x1234);
    EXPECT_EQ(Common().clir_default, 2);
    EXPECT_EQ(Common().line_setting, 1);
    Setting(8, {0x56}) ;  // too short for the word: kept
    EXPECT_EQ(Common().creation_word, 0x1234);

    // Each string as a number, with what it is sent as.
    const struct {
        const char16_t* number;
        std::uint8_t kind;
        std::string sent;
        std::uint8_t sent_kind;
        std::uint8_t mode;
    } numbers[] = {
        {u"08", 5, "08", 6, 2},            // never parsed; line 1 turns 5 into 6
        {u"0123", 0x80, "0123", 5, 2},     // 0x80 is 5, the line not applied to it
        {u"0123", 12, "0123", 5, 2},       // outside 1 to 11: 5 at creation
        {u"0123", 11, "0123", 11, 2},
        {u"12+", 5, "12+", 6, 2},          // a '+' at the end but not first
        {u"*21*p12#", 5, "*21*p12#", 6, 2},  // a pause: never parsed
        {u"*21#w", 5, "*21#w", 6, 2},
    };
    for (const auto& c : numbers) {
        ClearResults();
        Dial(c.number, c.kind);
        sent = TakeCalls();
        ASSERT_EQ(sent.size(), 1u) << int(c.kind);
        EXPECT_EQ(sent[0], CreateRequest(c.sent, c.sent_kind, c.mode, 0x1234)) << c.sent << " kind " << int(c.kind);
        EXPECT_TRUE(TakeSs().empty()) << c.sent;
        CallInd({0, CALL_CONNECTED_IND, 1, 5, 0, 0});
        EXPECT_EQ(Common().state, DIAL_COMMON_IDLE) << c.sent;
    }
    // '*31#' alone is a USSD string; '+12' goes to the parser (a number).
    Dial(u"*31#");
    EXPECT_TRUE(TakeCalls().empty());
    std::vector<Bytes> ss = TakeSs();
    ASSERT_EQ(ss.size(), 1u);
    EXPECT_EQ(ss[0][1], SS_USSD_REQ);
    SsInd({0, SS_USSD_IND, 0, 15, 2, 0});
    EXPECT_EQ(Common().state, DIAL_COMMON_IDLE);
    Dial(u"+12");
    sent = TakeCalls();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], CreateRequest("+12", 6, 2, 0x1234));

    // The in-call application's form tells it first.
    CallInd({0, CALL_CONNECTED_IND, 1, 5, 0, 0});
    DialFor(Caller(), u"0123", 5, 0, nullptr, DIAL_COMMON_DIAL_INCALL);
    EXPECT_EQ(TakeCalls().size(), 1u);
    std::lock_guard<std::mutex> lock(g_lock);
    EXPECT_EQ(g_incall_flags, (std::vector<OocWord>{1}));
}

TEST(DialGsmCommon, NumbersTheirCallerIdentityModesAndKinds) { dialog_test::Run(NumbersAndTheirModes); }

// The SS server gets SS control strings as SS_SERVICE_REQ and USSD strings
// as SS_USSD_REQ once the security server has reported its start-up checks
// complete; before, every string is dialled as a number.
void SsAndUssd() {
    StartPhone({0, 0, 0, 0, 0});
    ASSERT_EQ(Common().security_ready, 0);
    SetCreate(CreateAnswer::Nothing);
    SetEditor(u"*21#");
    Dial(u"*21#");
    std::vector<Bytes> sent = TakeCalls();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], CreateRequest("*21#", 5, 0)) << "a number before start-up is complete";
    EXPECT_TRUE(TakeSs().empty());
    CallInd({0, CALL_CREATE_INITIATED_IND, 1, 5, 0, 0, 0});
    CallInd({0, CALL_RELEASE_RESP, 1, 0x10, 0, 0});
    EXPECT_EQ(Done(), (std::vector<OocWord>{DIAL_DONE_FINISHED}));

    // A state answer other than 5 leaves it; SEC_EVENT_IND kind 5 makes it
    // ready (and kind 2 does not).
    InUi([] { sec_double::Event(SEC_EVENT_STATE); });
    Settle();
    EXPECT_EQ(Common().security_ready, 0);
    InUi([] { sec_double::Event(SEC_EVENT_STARTED); });
    Settle();
    EXPECT_EQ(Common().security_ready, 1);

    const struct {
        const char16_t* string;
        std::uint8_t message;
        std::uint16_t answer;  // the SS server's answer that ends it
        std::uint8_t done;
    } cases[] = {
        {u"*21#", SS_SERVICE_REQ, SS_SERVICE_RESP, DIAL_DONE_FINISHED},
        {u"*100#", SS_USSD_REQ, SS_USSD_IND, DIAL_DONE_FINISHED},
        {u"*21#", SS_SERVICE_REQ, SS_ERROR_RESP, DIAL_DONE_FINISHED},  // error kind 14: released
        {u"*100#", SS_USSD_REQ, SS_ERROR_RESP, DIAL_DONE_FAILED},      // another kind: the status asked
    };
    for (const auto& c : cases) {
        ClearResults();
        SetEditor(c.string);
        Dial(c.string);
        EXPECT_TRUE(TakeCalls().empty());
        const std::vector<Bytes> ss = TakeSs();
        ASSERT_EQ(ss.size(), 1u);
        EXPECT_EQ(ss[0][0], 0) << "transaction 0";
        EXPECT_EQ(ss[0][1], c.message);
        EXPECT_EQ(Common().state, DIAL_COMMON_SS_SENT);
        EXPECT_TRUE(Done().empty()) << "nothing before the SS server answers";
        if (c.message == SS_SERVICE_REQ) {
            EXPECT_EQ(ss[0].size(), SS_SERVICE_REQ_LEN);
            EXPECT_EQ(ss[0][2], SS_REQ_OP_ACTIVATE);
            EXPECT_EQ(ss[0][3] << 8 | ss[0][4], 21) << "call forwarding unconditional";
        } else {
            EXPECT_EQ(ss[0].size(), SS_USSD_REQ_LEN);
            EXPECT_EQ(ss[0][2], 15) << "coding scheme";
            EXPECT_EQ(ss[0][3], 2) << "a new request";
            EXPECT_EQ(ss[0][4], 5) << "five characters in five octets";
        }
        if (c.answer == SS_ERROR_RESP) {
            SsInd({0, SS_ERROR_RESP, 1, c.done == DIAL_DONE_FINISHED ? std::uint8_t{14} : std::uint8_t{9}, 0, 0, 0, 0});
        } else {
            Bytes answer(c.answer == SS_SERVICE_RESP ? SS_SERVICE_RESP_LEN : SS_USSD_IND_LEN, 0);
            answer[1] = static_cast<std::uint8_t>(c.answer);
            SsInd(answer);
        }
        if (c.done == DIAL_DONE_FAILED) {
            const std::vector<Bytes> status = TakeCalls();
            ASSERT_EQ(status.size(), 1u);
            EXPECT_EQ(status[0], (Bytes{1, CALL_STATUS_REQ})) << "transaction 1 after an SS error";
            EXPECT_EQ(EditorText(), c.string) << "kept after the error";
        } else {
            EXPECT_EQ(EditorText(), u"") << "cleared on the answer";
        }
        EXPECT_EQ(Done(), (std::vector<OocWord>{c.done}));
        EXPECT_EQ(Common().state, DIAL_COMMON_IDLE);
    }
    // A short error answer is dropped: the request waits on.
    Dial(u"*21#");
    TakeSs();
    ClearResults();
    SsInd({0, SS_ERROR_RESP, 1, 14});
    EXPECT_EQ(Common().state, DIAL_COMMON_SS_SENT);
    EXPECT_TRUE(Done().empty());
}

TEST(DialGsmCommon, SsAndUssdStringsGoToTheSsServerOnceSecurityIsReady) { dialog_test::Run(SsAndUssd); }

// A second request while the first is being requested is refused with the
// busy note; one while the call is in set-up progress takes its place.
void SecondRequest() {
    StartPhone();
    SetCreate(CreateAnswer::Nothing);
    Dial(u"0123");
    ASSERT_EQ(TakeCalls().size(), 1u);
    Dial(u"0456");
    EXPECT_TRUE(TakeCalls().empty()) << "nothing more sent";
    EXPECT_EQ(Done(), (std::vector<OocWord>{DIAL_DONE_BUSY}));
    std::vector<Note> notes = Notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].layout, &NOTE_WARNING);
    EXPECT_EQ(notes[0].text, 2316u);
    EXPECT_EQ(Common().number, u"0123") << "the first request goes on";
    EXPECT_EQ(Common().state, DIAL_COMMON_CALL_REQUESTED);

    // In set-up progress: the new number and requester, dialled again, no note.
    CallInd({0, CALL_CREATE_INITIATED_IND, 1, 5, 0, 0, 0});
    CallInd({0, CALL_ALERTING_IND, 1, 0, 0});
    ClearResults();
    service_recorder::reset();
    Dial(u"0789");
    const std::vector<Bytes> sent = TakeCalls();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], CreateRequest("0789", 5, 0));
    EXPECT_TRUE(Notes().empty());
    EXPECT_EQ(Common().requester, Caller());
}

TEST(DialGsmCommon, ASecondRequestIsBusyUnlessTheFirstIsSettingUp) { dialog_test::Run(SecondRequest); }

// The failure note of a network cause, chosen by the cause and its
// diagnostic; the call-ended message after it shows none.
void NetworkCauses() {
    StartPhone();
    const struct {
        std::uint8_t cause;
        Bytes diagnostic;
        unsigned text;  // 0: no note
    } cases[] = {
        {29, {0x83}, 1815}, {29, {0x03}, 2655}, {29, {}, 2655},   {50, {0x81, 0}, 1810}, {69, {0x86}, 1811},
        {55, {0x82}, 1814}, {55, {}, 1816},     {87, {0x84}, 1812}, {87, {}, 1817},       {87, {0x85}, 1813},
        {29, {0x87}, 0},    {1, {}, 2942},      {22, {}, 2942},     {17, {}, 2320},       {18, {}, 2301},
        {28, {}, 2157},     {34, {}, 2281},     {111, {}, 2282},    {8, {}, 1816},        {200, {}, 0},
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.cause) + (c.diagnostic.empty() ? "" : "/" + std::to_string(c.diagnostic[0]));
        ClearResults();
        service_recorder::reset();
        Dial(u"0123");
        TakeCalls();
        Bytes releasing = {0, CALL_RELEASING_IND, 1, c.cause, 0, static_cast<std::uint8_t>(c.diagnostic.size())};
        releasing.insert(releasing.end(), c.diagnostic.begin(), c.diagnostic.end());
        releasing.push_back(0);
        CallInd(releasing);
        std::vector<Note> notes = Notes();
        ASSERT_EQ(notes.size(), c.text ? 1u : 0u) << what;
        if (c.text) {
            EXPECT_EQ(notes[0].layout, &NOTE_WARNING) << what;
            EXPECT_EQ(notes[0].text, c.text) << what;
            EXPECT_EQ(notes[0].kind, 5) << what;
            EXPECT_EQ(notes[0].extra[0], attr_short(0xC046, 0)) << what;
            EXPECT_EQ(notes[0].extra[1], attr_short(0xC045, 0)) << what;
        }
        EXPECT_EQ(Common().cause_kind, 101) << what;
        EXPECT_EQ(Common().network_failure, 1) << what;
        CallInd({0, CALL_TERMINATED_RESP, 1, 101, c.cause, 0, 0});
        EXPECT_EQ(Notes().size(), notes.size()) << what << ": no second note";
        EXPECT_EQ(Done(), (std::vector<OocWord>{DIAL_DONE_FAILED})) << what;
        EXPECT_EQ(Common().state, DIAL_COMMON_IDLE) << what;
        TakeCalls();
    }
    // The message of another call changes nothing.
    Dial(u"0123");
    service_recorder::reset();
    CallInd({0, CALL_RELEASING_IND, 2, 29, 0, 1, 0x83, 0});
    EXPECT_TRUE(Notes().empty());
    EXPECT_EQ(Common().network_failure, 0);
    // A new request after a network failure ends the old one (3) and starts.
    CallInd({0, CALL_RELEASING_IND, 1, 29, 0, 1, 0x83, 0});
    ClearResults();
    TakeCalls();
    Dial(u"0456");
    EXPECT_EQ(Done(), (std::vector<OocWord>{DIAL_DONE_FINISHED}));
    const std::vector<Bytes> sent = TakeCalls();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], CreateRequest("0456", 5, 0));
}

TEST(DialGsmCommon, NetworkCausesShowTheirNoteOnce) { dialog_test::Run(NetworkCauses); }

// The phone's causes; the editor refilled after a failure only when it is
// empty; empty numbers and numbers with '.'.
void PhoneCausesAndTheEditor() {
    StartPhone();
    const struct {
        std::uint8_t cause;
        unsigned text;
    } causes[] = {{104, 1674}, {174, 1674}, {111, 1871}, {168, 1871}, {130, 2302}, {139, 1672},
                  {163, 2312}, {173, 635},  {127, 2157}, {1, 0}};
    for (const auto& c : causes) {
        ClearResults();
        service_recorder::reset();
        Dial(u"0123");
        TakeCalls();
        CallInd({0, CALL_TERMINATED_RESP, 0, 100, c.cause, 0, 0});  // call id 0 with kind 100: ours
        const std::vector<Note> notes = Notes();
        ASSERT_EQ(notes.size(), c.text ? 1u : 0u) << int(c.cause);
        if (c.text) {
            EXPECT_EQ(notes[0].text, c.text) << int(c.cause);
            EXPECT_EQ(notes[0].kind, 3) << int(c.cause);
        }
        EXPECT_EQ(Done(), (std::vector<OocWord>{DIAL_DONE_FAILED})) << int(c.cause);
    }

    // The text typed goes with the call and comes back after the failure.
    ClearResults();
    SetEditor(u"0123");
    Dial(u"0123");
    TakeCalls();
    EXPECT_EQ(EditorText(), u"") << "cleared when the call is initiated";
    EXPECT_EQ(Common().saved, u"0123");
    CallInd({0, CALL_TERMINATED_RESP, 1, 100, 130, 0, 0});
    EXPECT_EQ(EditorText(), u"0123") << "empty, so refilled";
    EXPECT_EQ(Common().saved, u"");
    // Typed over meanwhile: kept.
    Dial(u"0123");
    EXPECT_EQ(EditorText(), u"");
    SetEditor(u"9");
    CallInd({0, CALL_TERMINATED_RESP, 1, 100, 130, 0, 0});
    EXPECT_EQ(EditorText(), u"9") << "not empty, so kept";
    // A call left after the failure: the editor is cleared and 3.
    ClearResults();
    SetEditor(u"0123");
    Dial(u"0123");
    SetCalls(1);
    CallInd({0, CALL_TERMINATED_RESP, 1, 100, 130, 0, 0});
    EXPECT_EQ(EditorText(), u"");
    EXPECT_EQ(Done(), (std::vector<OocWord>{DIAL_DONE_FINISHED}));
    SetCalls(0);

    // No number, an empty one and one with '.': the status asked, the note,
    // 2 after the answer.
    const struct {
        const char16_t* number;
        const void* layout;
        unsigned text;
    } empties[] = {{nullptr, &NOTE_NOTICE, 2310}, {u"", &NOTE_NOTICE, 2310}, {u"1.2", &NOTE_WARNING, 2157}};
    for (const auto& e : empties) {
        ClearResults();
        service_recorder::reset();
        TakeCalls();
        Dial(e.number);
        const std::vector<Bytes> sent = TakeCalls();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], (Bytes{0, CALL_STATUS_REQ}));
        const std::vector<Note> notes = Notes();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].layout, e.layout);
        EXPECT_EQ(notes[0].text, e.text);
        EXPECT_EQ(Done(), (std::vector<OocWord>{DIAL_DONE_FAILED}));
    }
}

TEST(DialGsmCommon, PhoneCausesNotesAndTheEditorRefill) { dialog_test::Run(PhoneCausesAndTheEditor); }

// A number's name from the phonebook when asked for; the requester's own
// name otherwise.
void NameLookup() {
    StartPhone();
    pb_test_responder_names({{u"0123", u"Ann"}});
    Dial(u"0123", 5, 1);
    std::vector<Bytes> sent = TakeCalls();
    ASSERT_EQ(sent.size(), 1u);
    Bytes named = CreateRequest("0123", 5, 0);
    named[12] = 2;
    const Bytes name = {CALL_SB_NAME, 10, 0, 3, 0, 'A', 0, 'n', 0, 'n'};
    named.insert(named.end(), name.begin(), name.end());
    EXPECT_EQ(sent[0], named);
    CallInd({0, CALL_CONNECTED_IND, 1, 5, 0, 0});
    // Not in the phonebook: no name.
    Dial(u"0456", 5, 1);
    sent = TakeCalls();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], CreateRequest("0456", 5, 0));
    CallInd({0, CALL_CONNECTED_IND, 1, 5, 0, 0});
    // The requester's name without the lookup.
    Dial(u"0456", 5, 0, u"Ann");
    sent = TakeCalls();
    ASSERT_EQ(sent.size(), 1u);
    Bytes own = named;
    own[6] = '4', own[8] = '5', own[10] = '6';
    EXPECT_EQ(sent[0], own);
}

TEST(DialGsmCommon, TheNumbersNameFromThePhonebookWhenAsked) { dialog_test::Run(NameLookup); }

// The automatic redial application registered: it is told of a failed call
// with {cause kind, cause, call kind}, decides, asks for a new attempt (with
// the redial flag) or ends the redial.
struct RedialSeen {
    OocWord value;
    Bytes record;
};
std::vector<RedialSeen> g_redial;
OocWord RedialHeard(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    if (id != DialCommonDone) return 0;
    const auto* r = ooc_as<const std::uint8_t>(a2);
    g_redial.push_back({a1, r ? Bytes(r, r + 3) : Bytes{}});
    return 0;
}
const OocEvent kRedialEvents[] = {{OOC_DEFAULT, RedialHeard}, {0, nullptr}};
const OocClass kRedialClass = {&kRedialClass, &ConnLayer_Class, kRedialEvents, 1, sizeof(ConnLayer), "TestRedial"};
ConnLayer g_redial_app{&kRedialClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

void Redial(OocWord kind, OocWord value) {
    InUi([&] { ooc_send(dial_gsm_common_find(), DIAL_COMMON_REDIAL_CONTROL, kind, value, ooc_ptr(&g_redial_app)); });
    Settle();
}
std::vector<RedialSeen> RedialHeardSoFar() {
    return InUiValue([] { return g_redial; });
}

void AutomaticRedial() {
    StartPhone();
    InUi([] { g_redial.clear(); });
    Redial(DIAL_REDIAL_REGISTER, 1);
    EXPECT_EQ(Common().redial_mode, 1);
    SetEditor(u"0123");
    Dial(u"0123");
    TakeCalls();
    EXPECT_EQ(Common().redial_mode, 2) << "armed for the call";
    // The phone's cause: the redial application decides, no note.
    service_recorder::reset();
    CallInd({0, CALL_TERMINATED_RESP, 1, 100, 130, 0, 0});
    std::vector<RedialSeen> heard = RedialHeardSoFar();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].value, DIAL_DONE_FAILED);
    EXPECT_EQ(heard[0].record, (Bytes{100, 130, 5}));
    EXPECT_EQ(Common().state, DIAL_COMMON_REDIAL_DECIDES);
    EXPECT_EQ(Common().redial_mode, 4);
    EXPECT_TRUE(Notes().empty());
    EXPECT_TRUE(TakeCalls().empty()) << "no status request while it decides";
    EXPECT_TRUE(Done().empty());
    // A new attempt: the same number with the redial flag; the editor's
    // text back while it is empty.
    Redial(DIAL_REDIAL_ATTEMPT, 0);
    std::vector<Bytes> sent = TakeCalls();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], CreateRequest("0123", 5, 0, 0, 1));
    EXPECT_EQ(Common().state, DIAL_COMMON_CALL_REQUESTED);
    // Connected: 1 to both, the redial idle again.
    CallInd({0, CALL_CONNECTED_IND, 1, 5, 0, 0});
    EXPECT_EQ(Done(), (std::vector<OocWord>{DIAL_DONE_SET_UP}));
    heard = RedialHeardSoFar();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].value, DIAL_DONE_SET_UP);
    EXPECT_EQ(Common().redial_mode, 1);
    // An attempt asked for while nothing waits is refused with 5.
    Redial(DIAL_REDIAL_ATTEMPT, 0);
    heard = RedialHeardSoFar();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2].value, DIAL_DONE_BUSY);

    // A network cause goes to the redial application at once (mode 3); the
    // end of the redial with value 10 shows the last cause's note and asks
    // for the status, whose answer ends the request with 2.
    ClearResults();
    Dial(u"0456");
    TakeCalls();
    service_recorder::reset();
    CallInd({0, CALL_RELEASING_IND, 1, 17, 0, 0, 0});
    heard = RedialHeardSoFar();
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[3].record, (Bytes{101, 17, 5}));
    EXPECT_EQ(Common().redial_mode, 3);
    EXPECT_TRUE(Notes().empty());
    CallInd({0, CALL_TERMINATED_RESP, 1, 101, 17, 0, 0});
    EXPECT_EQ(Common().state, DIAL_COMMON_REDIAL_DECIDES);
    EXPECT_EQ(Common().redial_mode, 1);
    Redial(DIAL_REDIAL_ENDED, 10);
    sent = TakeCalls();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Bytes{0, CALL_STATUS_REQ}));
    const std::vector<Note> notes = Notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].text, 2320u);
    EXPECT_EQ(Done(), (std::vector<OocWord>{DIAL_DONE_FAILED}));
    EXPECT_EQ(Common().state, DIAL_COMMON_IDLE);

    // Unregistered: a failure shows its note again.
    Redial(DIAL_REDIAL_REGISTER, 0);
    EXPECT_EQ(Common().redial_mode, 0);
    Dial(u"0789");
    service_recorder::reset();
    CallInd({0, CALL_TERMINATED_RESP, 1, 100, 130, 0, 0});
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0].text, 2302u);
}

TEST(DialGsmCommon, TheAutomaticRedialDecidesOnFailedCalls) { dialog_test::Run(AutomaticRedial); }

// Messages shorter than their fields change nothing; Deactivate frees what
// the dialler holds.
void ShortMessagesAndDeactivate() {
    StartPhone();
    const unsigned blocks = LiveBlocks();
    SetCreate(CreateAnswer::Nothing);
    Dial(u"*31#0123");
    TakeCalls();
    CallInd({0, CALL_CREATE_INITIATED_IND, 1, 5, 0, 0, 0});
    const Bytes shorts[] = {
        {0, CALL_TERMINATED_RESP, 1},          {0, CALL_TERMINATED_RESP, 1, 100, 130, 3, 0x83},
        {0, CALL_RELEASING_IND, 1},            {0, CALL_RELEASING_IND, 1, 29, 0, 4, 0x83},
        {0, CALL_RELEASE_RESP},                {0, CALL_CREATE_INITIATED_IND},
        {0, CALL_STATUS_RESP},                 {0x7A},
    };
    for (const Bytes& b : shorts) {
        service_recorder::reset();
        CallInd(b);
        EXPECT_EQ(Common().state, DIAL_COMMON_CALL_REQUESTED) << int(b[1]);
        EXPECT_EQ(Common().call_id, 1) << int(b[1]);
        EXPECT_TRUE(Notes().empty()) << int(b[1]);
    }
    Setting(0, {});
    EXPECT_EQ(Common().line_setting, 0);
    // Deactivated: nothing kept.
    InUi([] { ooc_send0(dial_gsm_common_find(), CL_DEACTIVATE); });
    EXPECT_EQ(Common().state, DIAL_COMMON_IDLE);
    EXPECT_FALSE(Common().has_request);
    EXPECT_EQ(Prefix(), u"");
    EXPECT_EQ(LiveBlocks(), blocks);
}

TEST(DialGsmCommon, ShortMessagesChangeNothingAndDeactivateFreesAll) { dialog_test::Run(ShortMessagesAndDeactivate); }

// ---- Dial GSM App ----

std::uint8_t AppState() {
    return InUiValue([] { return dial_gsm_app_state(); });
}
bool PanelOpen() {
    return InUiValue([] { return static_cast<PanelApp*>(dial_gsm_app_object())->handle != 0; });
}

void IdleScreen() {
    StartPhone(sec_double::kStartupComplete, true);
    EXPECT_EQ(InUiValue([] { return EditorApp_subscriber_count(); }), 1u) << "subscribed to the idle editor";
    // The entry check, with and without a text.
    const struct {
        const char16_t* text;
        OocWord check;
    } checks[] = {{u"", 0}, {u"1", 2}, {u"9", 2}, {u"0", 1}, {u"*", 1}, {u"12", 1}};
    for (const auto& c : checks)
        EXPECT_EQ(InUiValue([&] { return ooc_send(dial_gsm_app_object(), DIAL_GSM_APP_CHECK_ENTRY, ooc_ptr(c.text), 0, 0); }),
                  c.check)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)).size();

    // A single '5' is speed dialling's: no panel; a second digit opens it.
    Key('5');
    EXPECT_EQ(AppState(), DIAL_APP_NO_PANEL);
    EXPECT_FALSE(PanelOpen());
    Key(kCallKey);
    EXPECT_TRUE(TakeCalls().empty()) << "no panel, no dialling";
    Key('0');
    ASSERT_TRUE(SettleUntil([] { return AppState() == DIAL_APP_PANEL_SHOWN && PanelOpen(); }));
    EXPECT_EQ(EditorText(), u"50") << "the digits still reach the editor";
    // Its soft keys show texts 1496 and 2733 beside the editor's field,
    // and the editor's panel behind it stays the one in front (its layout's
    // other zones are the field's).
    InUi([] {
        const struct {
            std::uint16_t child;
            std::uint16_t text;
        } keys[] = {{1, 1496}, {2, 2733}};
        for (const auto& k : keys) {
            void* label = ChildOf(dial_gsm_app_object(), k.child);
            ASSERT_NE(label, nullptr) << k.text;
            EXPECT_EQ(widget_attribute(label, ATTR_TEXT), ooc_ptr(TEXT_ID(k.text)));
        }
        const std::uint32_t editor = static_cast<PanelApp*>(EditorApp_object())->handle;
        ASSERT_NE(editor, 0u);
        EXPECT_TRUE(panel_in_front(static_cast<const Panel*>(PanelServer_look_up(editor))));
    });
    // Back to one digit: closed again.
    Key(0xE006);
    ASSERT_TRUE(SettleUntil([] { return AppState() == DIAL_APP_NO_PANEL && !PanelOpen(); }));
    EXPECT_EQ(EditorText(), u"5");
    Key(0xE006);
    Key('0');
    ASSERT_TRUE(SettleUntil([] { return AppState() == DIAL_APP_PANEL_SHOWN; })) << "a single '0' opens it";
    Key('1');
    Key('2');
    Key('3');
    // A key of the phone held (its long press and repeats) is no
    // character: the number stays as typed.
    for (const std::uint16_t key : {std::uint16_t{0xE008}, std::uint16_t{0xE003}}) {
        for (const std::uint8_t type : {KBD_PRESSED, KBD_LONG_PRESS, KBD_REPEAT, KBD_REPEAT, KBD_RELEASED})
            kbd_server_key_event(key, type);
        Settle();
        EXPECT_EQ(EditorText(), u"0123") << std::hex << key;
    }
    // "Cancel", the right soft key, empties the number: the panel closes.
    Key(0xE004);
    ASSERT_TRUE(SettleUntil([] { return AppState() == DIAL_APP_NO_PANEL && !PanelOpen(); }));
    EXPECT_EQ(EditorText(), u"");
    EXPECT_TRUE(TakeCalls().empty()) << "nothing dialled";
    for (char c : std::string("0123")) Key(static_cast<std::uint16_t>(c));
    ASSERT_TRUE(SettleUntil([] { return AppState() == DIAL_APP_PANEL_SHOWN; }));

    // The call key dials the editor's text: name lookup asked, kind 5.
    dial_gsm_common_requests_clear();
    Key(kCallKey);
    const std::vector<DialRequestSeen> seen = InUiValue([] { return dial_gsm_common_requests(); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].number, u"0123");
    EXPECT_FALSE(seen[0].named);
    EXPECT_EQ(seen[0].call_kind, 5);
    EXPECT_EQ(seen[0].name_lookup, 1u);
    EXPECT_EQ(seen[0].requester, dial_gsm_app_object());
    ASSERT_TRUE(SettleUntil([] { return !TakeCalls().empty(); }));
    // The set-up clears the editor; the progress closes the panel.
    EXPECT_EQ(EditorText(), u"");
    CallInd({0, CALL_ALERTING_IND, 1, 0, 0});
    ASSERT_TRUE(SettleUntil([] { return AppState() == DIAL_APP_CALL_EXISTS && !PanelOpen(); }));
    // The call gone: the status asked, no call and an empty editor: no panel.
    CallInd({0, CALL_TERMINATED_RESP, 1, 100, 0x10, 0, 0});
    ASSERT_TRUE(SettleUntil([] { return AppState() == DIAL_APP_NO_PANEL; }));

    // The menu server's call selection and an accessory's call button dial.
    for (const Bytes& b : {Bytes{0, 0, 2224 >> 8, 2224 & 0xFF}, Bytes{0, 0x26, 0x00}}) {
        SetCreate(CreateAnswer::Nothing);
        for (char c : std::string("0777")) Key(static_cast<std::uint16_t>(c));
        ASSERT_TRUE(SettleUntil([] { return AppState() == DIAL_APP_PANEL_SHOWN; }));
        TakeCalls();
        InUi([&] {
            void* app = dial_gsm_app_object();
            // Another value, or the button's bit 0x40 set, does nothing.
            Bytes other = b;
            if (b[1] == 0) other[3] = 0; else other[2] = 0x40;
            ooc_send(app, CL_MESSAGE_IN, ooc_ptr(call_double::Object()), ooc_ptr(Message(other)), b[1] == 0 ? 0x1800 : 0x1C26);
            ooc_send(app, CL_MESSAGE_IN, ooc_ptr(call_double::Object()), ooc_ptr(Message(b)), b[1] == 0 ? 0x1800 : 0x1C26);
        });
        Settle();
        const std::vector<Bytes> sent = TakeCalls();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0][1], CALL_CREATE_REQ);
        EXPECT_EQ(AppState(), DIAL_APP_REQUEST_SENT);
        // An incoming call: the panel closes and the editor is cleared.
        CallInd({0, CALL_INCOMING_IND, 2, 5, 0, 0, 0});
        ASSERT_TRUE(SettleUntil([] { return AppState() == DIAL_APP_CALL_EXISTS && !PanelOpen(); }));
        EXPECT_EQ(EditorText(), u"");
        CallInd({0, CALL_CONNECTED_IND, 1, 5, 0, 0});
        CallInd({0, CALL_RELEASE_RESP, 2, 0x10, 0, 0});
        ASSERT_TRUE(SettleUntil([] { return AppState() == DIAL_APP_NO_PANEL; }));
    }

    // A refusal (busy) keeps the panel for another try.
    SetCreate(CreateAnswer::Nothing);
    Dial(u"0999");
    Key('4');
    Key('4');
    ASSERT_TRUE(SettleUntil([] { return AppState() == DIAL_APP_PANEL_SHOWN; }));
    Key(kCallKey);
    ASSERT_TRUE(SettleUntil([] { return AppState() == DIAL_APP_PANEL_SHOWN && PanelOpen(); }));
}

TEST(DialGsmApp, TheIdleScreensDialPanelFollowsTheEditorAndDials) { dialog_test::Run(IdleScreen); }

}  // namespace
