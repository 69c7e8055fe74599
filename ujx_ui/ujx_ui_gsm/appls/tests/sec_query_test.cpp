// The security code query on a running UI task: the panel server with the
// UI services (recorded), a test object in the security server's place
// (resource 8: every request kept, the state requests answered as the case
// sets, the other answers and the indications sent by the test), the real
// Dial GSM Common over a test call server, and the real tone server.
// The application's class is wrapped by a recording one that keeps, in
// order, the panel opens and closes, the panel commands, the notes and the
// soft indications it asks for; the code entry's notifications are sent as
// the panel sends them.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "call_msg.h"
#include "call_server_double.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "dial_gsm.h"
#include "dialog_harness.h"
#include "editor_app.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "panel_app.h"
#include "query_panel_map.h"
#include "sec_common.h"
#include "sec_query.h"
#include "soft_ind_appl.h"
#include "text.h"
#include "wgt_phonenum.h"

namespace sec_query_test {

namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;
using Log = std::vector<std::string>;

constexpr std::uint16_t kSecurityObject = 0x47;
constexpr std::uint8_t T = 0xA5;  // the request's own transaction id in an answer

// ---- The security server's place ----

std::mutex g_lock;
std::vector<Bytes> g_requests;
std::uint8_t g_startup_state = SEC_STATE_STARTUP_COMPLETE;  // byte 2 of the answer to query kind 31
std::uint8_t g_sim_state = 20;                              // byte 3 of the answer to query kind 30
bool g_answer_sim = true;
ConnLayer g_sec{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

std::uint8_t* Message(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    return m;
}

OocWord SecIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const Bytes request(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
    Bytes answer;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.push_back(request);
        if (request.size() >= 3 && request[1] == SEC_STATE_REQ) {
            if (request[2] == SEC_QUERY_KIND_SECURITY_STATE)
                answer = {request[0], SEC_STATE_INFO_RESP, g_startup_state, 18, 0, 0, 0, 0};
            else if (request[2] == SEC_QUERY_SIM_STATE && g_answer_sim)
                answer = {request[0], SEC_STATE_INFO_RESP, 5, g_sim_state, 0, 0, 0, 0};
            else if (request[2] != SEC_QUERY_SIM_STATE)
                answer = {request[0], SEC_STATE_INFO_RESP, 5, 18, 0, 0, 0, 0};
        }
    }
    if (!answer.empty()) {
        void* to = ooc_as<void>(ooc_send0(ooc_as<void>(a1), CL_DUPLICATE));
        ConnLayer_SendResponse(to, &g_sec, Message(answer));
        ooc_send0(to, CL_RELEASE);
    }
    return 0;
}
const OocEvent kSecEvents[] = {{CL_MESSAGE_IN, SecIn}, {0, nullptr}};
const OocClass kSecClass = {&kSecClass, &ConnLayer_Class, kSecEvents, 1, sizeof(ConnLayer), "TestSecurityServer"};

// The requests that reached resource 8 from the query (the dialler's start
// query left out), forgotten.
std::vector<Bytes> TakeRequests() {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Bytes> out;
    for (Bytes& b : g_requests)
        if (!(b.size() >= 3 && b[1] == SEC_STATE_REQ && b[2] == 0)) out.push_back(std::move(b));
    g_requests.clear();
    return out;
}

// ---- The recording class ----

std::mutex g_log_lock;
Log g_log;
void Add(std::string s) {
    std::lock_guard<std::mutex> lock(g_log_lock);
    g_log.push_back(std::move(s));
}
Log TakeLog() {
    std::lock_guard<std::mutex> lock(g_log_lock);
    return std::exchange(g_log, {});
}

unsigned TextOf(OocWord param) {
    const auto* p = ooc_as<const text_param>(param);
    if (!p) return 0;
    return static_cast<unsigned>(reinterpret_cast<const std::uint16_t*>(p->text) - text_id_table.data());
}

extern const OocClass kRecClass;
OocWord Recorded(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    switch (id) {
        case PANELAPP_OPEN:
            Add(ooc_as<const void>(a1) == &QUERY_CODE_PANEL ? "open" : "open other");
            break;
        case PANELAPP_CLOSE: Add("close"); break;
        case PANELAPP_COMMAND: Add("cmd " + std::to_string(a1) + " " + std::to_string(a2)); break;
        case PANELAPP_NOTE_1:
            if (ooc_as<const void>(a1) == &NOTE_WARNING)
                Add("warning " + std::to_string(TextOf(a2)));
            else if (ooc_as<const void>(a1) == &NOTE_WAIT)
                Add("wait " + std::to_string(TextOf(a2)) + " " + std::to_string(a3));
            else
                Add("note other");
            break;
        case PANELAPP_SOFT_IND_1:
            Add("indication " + std::to_string(ooc_as<const PANEL_CHILD_ENTRY>(a1)->id) + " " +
                std::to_string(TextOf(a2)));
            break;
        case PANELAPP_SOFT_IND_3:
            Add("indication off " + std::to_string(ooc_as<const PANEL_CHILD_ENTRY>(a1)->id));
            break;
        default: break;
    }
    return ooc_send_super(&kRecClass, o, id, a1, a2, a3);
}
const OocEvent kRecEvents[] = {{PANELAPP_OPEN, Recorded},  {PANELAPP_CLOSE, Recorded},
                               {PANELAPP_COMMAND, Recorded}, {PANELAPP_NOTE_1, Recorded},
                               {PANELAPP_SOFT_IND_1, Recorded}, {PANELAPP_SOFT_IND_3, Recorded},
                               {0, nullptr}};
const OocClass kRecClass = {&kRecClass, &sec_queryApplication_Class, kRecEvents, 6, sizeof(SecQuery),
                            "RecordedSecQuery"};

// ---- The phone ----

SecQuery* App() { return sec_query_get(); }

template <class F>
auto InUiValue(F f) {
    decltype(f()) value{};
    InUi([&] { value = f(); });
    return value;
}
std::uint8_t State() {
    return InUiValue([] { return App()->state; });
}
std::uint8_t PanelState() {
    return InUiValue([] { return App()->panel_state; });
}

// The servers and the dialler, once per phone.
void Servers() {
    call_double::Reset();
    srvtone_tunecontrol_requests_reset();
    InUi([] {
        ASSERT_TRUE(call_double::Create());
        g_sec = ConnLayer{&kSecClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_sec, kSecurityObject, ZN_SECURITY), 0);
        CM_ComMgr_SetReady(&g_sec);
        srvtone_tunecontrol_create(SRVTONE_OBJECT);
        ASSERT_NE(srvtone_tunecontrol_instance(), nullptr);
        EditorApp_create(EDITOR_APP_OBJECT);
        ooc_send0(EditorApp_object(), CL_START);
        dial_gsm_common_create(DIAL_GSM_COMMON_OBJECT);
        ooc_send0(dial_gsm_common_object(), CL_START);
    });
    Settle();
}

// The query made anew (the last one's panel closed first) and started
// with the security state `startup`; requests and log forgotten.
void Fresh(std::uint8_t startup = SEC_STATE_STARTUP_COMPLETE, std::uint8_t sim = 20) {
    if (App()) {
        InUi([] {
            if (App()->base.handle) ooc_send0(App(), PANELAPP_CLOSE);
        });
        Settle();
        InUi([] {
            CM_Timer_Delete(App()->timer);
            CM_ComMgr_Unregister(App());
        });
    }
    TakeRequests();
    TakeLog();
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_startup_state = startup;
        g_sim_state = sim;
        g_answer_sim = true;
    }
    InUi([] {
        sec_queryApplication_create(SEC_QUERY_OBJECT);
        ASSERT_NE(App(), nullptr);
        App()->base.base.cls = &kRecClass;
        ooc_send0(App(), CL_START);
    });
    Settle();
}

// A panel notification with a typed text, as the code entry sends it.
void Typed(std::uint16_t code, const char16_t* text) {
    InUi([&] { ooc_send(App(), PANELAPP_NOTIFIED, code, ooc_ptr(text), 0); });
    Settle();
}
void Notify(std::uint16_t code) {
    InUi([&] { ooc_send(App(), PANELAPP_NOTIFIED, code, 0, 0); });
    Settle();
}
constexpr std::uint16_t kNoteEnded = 0x41;

// An answer or indication of the security server.
void Answer(const Bytes& b) {
    InUi([&] { ConnLayer_SendResponse(App(), &g_sec, Message(b)); });
    Settle();
}
void Event(std::uint8_t kind, std::uint8_t type, std::uint8_t status) {
    InUi([&] { CM_ComMgr_SendInd(&g_sec, Message({0, SEC_EVENT_IND, kind, type, status, 0, 0, 0})); });
    Settle();
}

// Waits until the entry has opened and been configured.
bool EntryOpen() {
    return SettleUntil([] {
        const std::uint8_t s = PanelState();
        return s == SM_PANEL_OPEN_REPLACEABLE || s == SM_PANEL_OPEN_RELEASABLE;
    });
}

std::string Cmd(std::uint16_t code, unsigned value = 0) {
    return "cmd " + std::to_string(code) + " " + std::to_string(value);
}
// The commands of an entry of each kind once it has opened.
Log Mandatory(std::uint16_t prompt, unsigned length = 8) {
    return {"open", Cmd(0x117, prompt), Cmd(0x115), Cmd(0x105), Cmd(0x113), Cmd(0x114), Cmd(0xFD, length)};
}
Log Unblocking(std::uint16_t prompt) {
    return {"open", Cmd(0xFD, 8), Cmd(0x117, prompt), Cmd(0x115), Cmd(0x105), Cmd(0x113), Cmd(0x114), Cmd(0xFD, 0)};
}
Log Plain(std::uint16_t prompt, unsigned length = 8) { return {"open", Cmd(0xFD, length), Cmd(0x117, prompt), Cmd(0x115)}; }
Log Join(std::initializer_list<Log> parts) {
    Log out;
    for (const Log& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes StateRequest(std::uint8_t kind) { return {0, SEC_STATE_REQ, kind, 0}; }
// SEC_CODE_VERIFY_REQ as the query sends it.
Bytes VerifyRequest(std::uint8_t type, const std::string& code, const std::string& second = "") {
    Bytes b(25, 0);
    b[1] = SEC_CODE_VERIFY_REQ;
    b[2] = type;
    std::memcpy(b.data() + 3, code.data(), code.size());
    std::memcpy(b.data() + 14, second.data(), second.size());
    return b;
}
unsigned Tones() {
    unsigned n = 0;
    for (const Bytes& r : srvtone_tunecontrol_requests())
        if (r.size() >= 4 && r[1] == 0x01 && r[2] == 0 && r[3] == SEC_ERROR_TONE) ++n;
    return n;
}

// The mandatory PIN entry open, as after a start with the PIN needed.
void AtPinEntry() {
    Fresh(2, 20);
    ASSERT_TRUE(EntryOpen());
    ASSERT_EQ(State(), SEC_QUERY_CODE_ENTRY);
    TakeRequests();
    TakeLog();
    srvtone_tunecontrol_requests_reset();
}

// ---- Start-up ----

// The security state answer decides: nothing, the SIM state's check and
// the mandatory entry only when the SIM state is 20 or 21, note 1698 and
// the unblocking entries once it has ended, or a card state's indication.
void StartUpAnswers() {
    Servers();
    struct Case {
        const char* what;
        std::uint8_t startup, sim;
        std::vector<Bytes> requests;
        Log log;
        std::uint8_t state;
    };
    const Case cases[] = {
        {"start-up complete", 5, 20, {StateRequest(31)}, {}, SEC_QUERY_IDLE},
        {"the PIN, SIM state 20", 2, 20, {StateRequest(31), StateRequest(30)}, Mandatory(2385), SEC_QUERY_CODE_ENTRY},
        {"the PIN, SIM state 21", 2, 21, {StateRequest(31), StateRequest(30)}, Mandatory(2385), SEC_QUERY_CODE_ENTRY},
        {"the PIN, SIM state 19", 2, 19, {StateRequest(31), StateRequest(30)}, {}, SEC_QUERY_STATE_CHECK},
        {"the universal PIN", 44, 20, {StateRequest(31), StateRequest(30)}, Mandatory(3224), SEC_QUERY_CODE_ENTRY},
        {"the PUK", 3, 20, {StateRequest(31)}, {"warning 1698"}, SEC_QUERY_BLOCKED_NOTE},
        {"the universal PUK", 45, 20, {StateRequest(31)}, {"warning 1698"}, SEC_QUERY_BLOCKED_NOTE},
        {"card state 26", 26, 20, {StateRequest(31)}, {"indication 168 2533"}, SEC_QUERY_IDLE},
        {"card state 30", 30, 20, {StateRequest(31)}, {"indication 164 2522"}, SEC_QUERY_IDLE},
        {"card state 31", 31, 20, {StateRequest(31)}, {"indication 164 1009"}, SEC_QUERY_IDLE},
        {"card state 22 (after its delay)", 22, 20, {StateRequest(31)}, {}, SEC_QUERY_INDICATION_DELAY},
        {"state 7", 7, 20, {StateRequest(31)}, {}, SEC_QUERY_IDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh(c.startup, c.sim);
        if (!c.log.empty() && c.log.back().rfind("cmd", 0) == 0) ASSERT_TRUE(EntryOpen());
        EXPECT_EQ(TakeRequests(), c.requests);
        EXPECT_EQ(TakeLog(), c.log);
        EXPECT_EQ(State(), c.state);
    }
    // The unblocking entry opens once the blocked code's note has ended.
    const struct {
        std::uint8_t startup;
        std::uint16_t prompt;
    } unblocking[] = {{3, 2943}, {45, 3225}};
    for (const auto& u : unblocking) {
        SCOPED_TRACE(u.prompt);
        Fresh(u.startup, 20);
        TakeRequests();
        EXPECT_EQ(TakeLog(), (Log{"warning 1698"}));
        Notify(kNoteEnded);
        ASSERT_TRUE(EntryOpen());
        EXPECT_EQ(TakeLog(), Unblocking(u.prompt));
        EXPECT_EQ(State(), SEC_QUERY_UNBLOCK_ENTRY);
    }
}
TEST(SecQuery, TheStartUpAnswerDecidesTheEntry) { dialog_test::Run(StartUpAnswers); }

// ---- The mandatory PIN entry ----

// Three digits sound the tone and reopen the entry with prompt 2385,
// nothing sent; four are verified. The back keys do nothing. A wrong PIN
// shows 1781 and the PIN entry again; a correct one the wait note 1780.
void MandatoryEntry() {
    Servers();
    AtPinEntry();
    struct Length {
        const char16_t* typed;
        bool refused;
    };
    for (const Length& c : {Length{u"", true}, Length{u"123", true}, Length{u"1234", false}}) {
        SCOPED_TRACE(std::to_string(std::u16string(c.typed).size()) + " digits");
        if (!c.refused) AtPinEntry();
        Typed(QUERY_CODE_NOTIFY_ENTERED, c.typed);
        if (c.refused) {
            ASSERT_TRUE(EntryOpen());
            EXPECT_EQ(Tones(), 1u);
            srvtone_tunecontrol_requests_reset();
            EXPECT_TRUE(TakeRequests().empty());
            EXPECT_EQ(TakeLog(), Join({{"close"}, Mandatory(2385)}));
            EXPECT_EQ(State(), SEC_QUERY_CODE_ENTRY);
        } else {
            EXPECT_EQ(Tones(), 0u);
            EXPECT_EQ(TakeRequests(), (std::vector<Bytes>{VerifyRequest(SEC_CODE_PIN, "1234")}));
            EXPECT_EQ(State(), SEC_QUERY_VERIFYING);
        }
    }

    // The back keys at the mandatory entry.
    AtPinEntry();
    Notify(QUERY_CODE_NOTIFY_BACK);
    Notify(QUERY_CODE_NOTIFY_LEAVE);
    EXPECT_TRUE(TakeRequests().empty());
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(State(), SEC_QUERY_CODE_ENTRY);

    // A wrong PIN: 1781, then the PIN entry again once the note has ended.
    Typed(QUERY_CODE_NOTIFY_ENTERED, u"1111");
    TakeRequests();
    Answer({T, SEC_CODE_VERIFY_ERROR_RESP, SEC_CAUSE_WRONG_CODE, 0});
    EXPECT_EQ(TakeLog(), (Log{"warning 1781"}));
    EXPECT_EQ(State(), SEC_QUERY_FAIL_NOTE);
    Notify(kNoteEnded);
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(TakeLog(), Join({{"close"}, Mandatory(2385)}));
    EXPECT_EQ(State(), SEC_QUERY_CODE_ENTRY);

    // A correct PIN: the wait note 1780 with 8, the entry closed, idle.
    Typed(QUERY_CODE_NOTIFY_ENTERED, u"1234");
    TakeRequests();
    Answer({T, SEC_CODE_VERIFY_DONE_RESP, 0, 0});
    EXPECT_EQ(TakeLog(), (Log{"wait 1780 8", "close"}));
    EXPECT_EQ(State(), SEC_QUERY_IDLE);
    EXPECT_TRUE(SettleUntil([] { return PanelState() == SM_PANEL_NONE; }));
}
TEST(SecQuery, TheMandatoryPinEntry) { dialog_test::Run(MandatoryEntry); }

// The same on the code entry panel itself, keys through the keyboard
// server: three digits and the left soft key sound the tone and reopen the
// entry, four are verified; the end key and the clear key on an empty entry
// do not leave it; the send key dials what was typed.
void KeysOnThePanel() {
    Servers();
    AtPinEntry();
    auto type = [](const char* keys) {
        for (const char* k = keys; *k; ++k) Key(static_cast<std::uint16_t>(*k));
    };
    type("123");
    Key(QUERY_KEY_LEFT);
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(Tones(), 1u);
    EXPECT_TRUE(TakeRequests().empty());
    EXPECT_EQ(TakeLog(), Join({{"close"}, Mandatory(2385)}));
    Key(QUERY_KEY_END);
    Key(QUERY_KEY_CLEAR);
    EXPECT_EQ(State(), SEC_QUERY_CODE_ENTRY);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_TRUE(TakeRequests().empty());
    type("1234");
    Key(QUERY_KEY_LEFT);
    EXPECT_EQ(TakeRequests(), (std::vector<Bytes>{VerifyRequest(SEC_CODE_PIN, "1234")}));
    Answer({T, SEC_CODE_VERIFY_ERROR_RESP, SEC_CAUSE_WRONG_CODE, 0});
    Notify(kNoteEnded);
    ASSERT_TRUE(EntryOpen());
    TakeLog();
    dial_gsm_common_requests_clear();
    type("112");
    Key(QUERY_KEY_SEND);
    const std::vector<DialRequestSeen> seen = InUiValue([] { return dial_gsm_common_requests(); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].number, u"112");
}
TEST(SecQuery, KeysOnTheCodeEntryPanel) { dialog_test::Run(KeysOnThePanel); }

// A blocked PIN (cause 8) shows 1781, then 1698, then, once 1698 has ended
// (an entry opened with it would cover it), the PUK entry with prompt 2943;
// there the back keys do nothing either.
void BlockedPin() {
    Servers();
    AtPinEntry();
    Typed(QUERY_CODE_NOTIFY_ENTERED, u"1111");
    TakeRequests();
    Answer({T, SEC_CODE_VERIFY_ERROR_RESP, SEC_CAUSE_CODE_BLOCKED, 0});
    EXPECT_EQ(TakeLog(), (Log{"warning 1781"}));
    EXPECT_EQ(State(), SEC_QUERY_FAIL_NOTE_PIN);
    Notify(kNoteEnded);
    EXPECT_EQ(TakeLog(), (Log{"warning 1698"}));
    EXPECT_EQ(State(), SEC_QUERY_FAIL_NOTE);
    Notify(kNoteEnded);
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(TakeLog(), Join({{"close"}, Unblocking(2943)}));
    EXPECT_EQ(State(), SEC_QUERY_UNBLOCK_ENTRY);
    EXPECT_EQ(InUiValue([] { return App()->code_type; }), SEC_CODE_PUK);
    // A note ending at the PUK entry changes nothing.
    Notify(kNoteEnded);
    Notify(QUERY_CODE_NOTIFY_BACK);
    Notify(QUERY_CODE_NOTIFY_LEAVE);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_TRUE(TakeRequests().empty());
    EXPECT_EQ(State(), SEC_QUERY_UNBLOCK_ENTRY);
}
TEST(SecQuery, ABlockedPinLeadsToThePukEntry) { dialog_test::Run(BlockedPin); }

// The causes of a refused code: the note, the note state and what follows
// each note's end, at the mandatory PIN entry and (cause 8) at the PUK.
void RefusedCauses() {
    Servers();
    struct End {
        Log log;
        std::uint8_t state;
    };
    struct Case {
        const char* what;
        bool puk;
        std::uint8_t cause;
        Log answered;
        std::uint8_t state;
        std::vector<End> ends;
    };
    const Log closed = {"close"};
    const Case cases[] = {
        {"6", false, 6, {"warning 1781"}, SEC_QUERY_FAIL_NOTE, {{Join({closed, Mandatory(2385)}), SEC_QUERY_CODE_ENTRY}}},
        {"7", false, 7, {"warning 1781"}, SEC_QUERY_FAIL_NOTE, {{Join({closed, Mandatory(2385)}), SEC_QUERY_CODE_ENTRY}}},
        {"25", false, 25, {"warning 1781"}, SEC_QUERY_FAIL_NOTE, {{closed, SEC_QUERY_IDLE}}},
        {"99", false, 99, {"warning 1781"}, SEC_QUERY_FAIL_NOTE, {{closed, SEC_QUERY_IDLE}}},
        {"3", false, 3, {"warning 1781"}, SEC_QUERY_FAIL_NOTE, {{Join({closed, Unblocking(2943)}), SEC_QUERY_UNBLOCK_ENTRY}}},
        {"45", false, 45, {"warning 1781"}, SEC_QUERY_FAIL_NOTE, {{Join({closed, Unblocking(3225)}), SEC_QUERY_UNBLOCK_ENTRY}}},
        {"8", false, 8, {"warning 1781"}, SEC_QUERY_FAIL_NOTE_PIN,
         {{{"warning 1698"}, SEC_QUERY_FAIL_NOTE}, {Join({closed, Unblocking(2943)}), SEC_QUERY_UNBLOCK_ENTRY}}},
        {"21", false, 21, {"warning 2282"}, SEC_QUERY_FAIL_NOTE_LAST,
         {{{"warning 2390"}, SEC_QUERY_FAIL_NOTE_END}, {closed, SEC_QUERY_IDLE}}},
        {"22", false, 22, closed, SEC_QUERY_IDLE, {}},
        {"8 at the PUK", true, 8, closed, SEC_QUERY_IDLE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.puk) {
            Fresh(3);
            Notify(kNoteEnded);
            ASSERT_TRUE(EntryOpen());
            for (const char16_t* t : {u"12345678", u"1234", u"1234"}) {
                if (t[0] == '1' && State() != SEC_QUERY_VERIFYING) ASSERT_TRUE(EntryOpen());
                Typed(QUERY_CODE_NOTIFY_ENTERED, t);
            }
        } else {
            AtPinEntry();
            Typed(QUERY_CODE_NOTIFY_ENTERED, u"1111");
        }
        ASSERT_EQ(State(), SEC_QUERY_VERIFYING);
        TakeRequests();
        TakeLog();
        Answer({T, SEC_CODE_VERIFY_ERROR_RESP, c.cause, 0});
        EXPECT_EQ(TakeLog(), c.answered);
        EXPECT_EQ(State(), c.state);
        for (const End& e : c.ends) {
            Notify(kNoteEnded);
            if (e.log.size() > 2) ASSERT_TRUE(EntryOpen());
            EXPECT_EQ(TakeLog(), e.log);
            EXPECT_EQ(State(), e.state);
        }
        EXPECT_TRUE(TakeRequests().empty());
    }
}
TEST(SecQuery, ARefusedCodeByItsCause) { dialog_test::Run(RefusedCauses); }

// The server's events during the mandatory PIN entry: accepted (the wait
// note), refused (1781 and the entry again), blocked with status 3 (the
// PUK entry); a card state 26 that arrives during the failure note ends
// the query at the retry instead of asking again.
void EventsAtTheEntry() {
    Servers();
    struct Case {
        const char* what;
        std::uint8_t kind, type, status;
        Log log;
        std::uint8_t state;
    };
    const Case cases[] = {
        {"accepted", SEC_EVENT_CODE_OK, SEC_CODE_PIN, SEC_NO_VALUE, {"wait 1780 8", "close"}, SEC_QUERY_IDLE},
        {"refused", SEC_EVENT_CODE_ERROR, SEC_CODE_PIN, SEC_NO_VALUE,
         Join({{"warning 1781", "close"}, Mandatory(2385)}), SEC_QUERY_CODE_ENTRY},
        {"blocked", SEC_EVENT_CODE_ERROR, SEC_CODE_PIN, 3, Join({{"close"}, Unblocking(2943)}), SEC_QUERY_UNBLOCK_ENTRY},
        {"another code's", SEC_EVENT_CODE_OK, SEC_CODE_PIN2, SEC_NO_VALUE, {}, SEC_QUERY_CODE_ENTRY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AtPinEntry();
        Event(c.kind, c.type, c.status);
        if (c.log.size() > 2) ASSERT_TRUE(EntryOpen());
        EXPECT_EQ(TakeLog(), c.log);
        EXPECT_EQ(State(), c.state);
    }

    AtPinEntry();
    Typed(QUERY_CODE_NOTIFY_ENTERED, u"1111");
    Answer({T, SEC_CODE_VERIFY_ERROR_RESP, SEC_CAUSE_WRONG_CODE, 0});
    Event(SEC_EVENT_STATE, SEC_NO_VALUE, SEC_QUERY_CARD_BLOCKED);
    EXPECT_EQ(TakeLog(), (Log{"warning 1781"}));
    EXPECT_EQ(InUiValue([] { return App()->pending_card_state; }), SEC_QUERY_CARD_BLOCKED);
    Notify(kNoteEnded);
    EXPECT_EQ(TakeLog(), (Log{"close"}));
    EXPECT_EQ(State(), SEC_QUERY_IDLE);
}
TEST(SecQuery, EventsDuringTheMandatoryEntry) { dialog_test::Run(EventsAtTheEntry); }

// A refused cancellation shows 1781 and opens the entry again.
void RefusedCancel() {
    Servers();
    Fresh();
    Event(SEC_EVENT_CODE_REQUIRED, SEC_CODE_PIN, SEC_STATE_CODE_TO_ENTER);
    ASSERT_TRUE(EntryOpen());
    TakeLog();
    TakeRequests();
    Notify(QUERY_CODE_NOTIFY_BACK);
    ASSERT_EQ(State(), SEC_QUERY_CANCELLING);
    Answer({0, SEC_CODE_GET_CANCEL_ERROR_RESP, SEC_CAUSE_NOT_ALLOWED, 0});
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(TakeLog(), Join({{"warning 1781", "close"}, Plain(2385)}));
    EXPECT_EQ(State(), SEC_QUERY_REQUESTED_ENTRY);
}
TEST(SecQuery, ARefusedCancellationOpensTheEntryAgain) { dialog_test::Run(RefusedCancel); }

// ---- The unblocking flow ----

// The PUK entry after a start with the PUK needed, once note 1698 has
// ended.
void AtPukEntry() {
    Fresh(3);
    Notify(kNoteEnded);
    ASSERT_TRUE(EntryOpen());
    TakeRequests();
    TakeLog();
    srvtone_tunecontrol_requests_reset();
}

// A PUK of 7 or 9 digits: the tone, note 1781 and the PUK entry again;
// 8 lead to the new PIN. A confirmation that differs shows 1782 and goes
// back to the new PIN, not to the PUK; the same code twice verifies the
// PUK with the new PIN. No back key leaves the flow.
void UnblockingFlow() {
    Servers();
    struct Case {
        const char16_t* puk;
        bool refused;
    };
    for (const Case& c : {Case{u"1234567", true}, Case{u"123456789", true}, Case{u"12345678", false}}) {
        SCOPED_TRACE(std::to_string(std::u16string(c.puk).size()) + " digits");
        AtPukEntry();
        Typed(QUERY_CODE_NOTIFY_ENTERED, c.puk);
        ASSERT_TRUE(EntryOpen());
        EXPECT_TRUE(TakeRequests().empty());
        if (c.refused) {
            EXPECT_EQ(Tones(), 1u);
            EXPECT_EQ(TakeLog(), Join({{"close", "warning 1781"}, Unblocking(2943)}));
            EXPECT_EQ(State(), SEC_QUERY_UNBLOCK_ENTRY);
        } else {
            EXPECT_EQ(Tones(), 0u);
            EXPECT_EQ(TakeLog(), Join({{"close"}, Unblocking(2285)}));
            EXPECT_EQ(State(), SEC_QUERY_NEW_CODE_ENTRY);
        }
    }
    // At the new PIN: three digits refused with the tone, four taken.
    srvtone_tunecontrol_requests_reset();
    Typed(QUERY_CODE_NOTIFY_ENTERED, u"123");
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(Tones(), 1u);
    EXPECT_EQ(TakeLog(), Join({{"close"}, Unblocking(2285)}));
    for (std::uint16_t back : {QUERY_CODE_NOTIFY_BACK, QUERY_CODE_NOTIFY_LEAVE}) Notify(back);
    EXPECT_TRUE(TakeLog().empty());
    Typed(QUERY_CODE_NOTIFY_ENTERED, u"1234");
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(TakeLog(), Join({{"close"}, Unblocking(2958)}));
    EXPECT_EQ(State(), SEC_QUERY_NEW_CODE_CONFIRM);
    for (std::uint16_t back : {QUERY_CODE_NOTIFY_BACK, QUERY_CODE_NOTIFY_LEAVE}) Notify(back);
    EXPECT_TRUE(TakeLog().empty());
    // A confirmation that differs: 1782, back to the new PIN.
    Typed(QUERY_CODE_NOTIFY_ENTERED, u"4321");
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(TakeLog(), Join({{"warning 1782", "close"}, Unblocking(2285)}));
    EXPECT_EQ(State(), SEC_QUERY_NEW_CODE_ENTRY);
    EXPECT_TRUE(TakeRequests().empty());
    // The same code twice: the PUK with the new PIN.
    Typed(QUERY_CODE_NOTIFY_ENTERED, u"1234");
    ASSERT_TRUE(EntryOpen());
    TakeLog();
    Typed(QUERY_CODE_NOTIFY_ENTERED, u"1234");
    EXPECT_EQ(TakeRequests(), (std::vector<Bytes>{VerifyRequest(SEC_CODE_PUK, "12345678", "1234")}));
    EXPECT_EQ(State(), SEC_QUERY_VERIFYING);
    Answer({T, SEC_CODE_VERIFY_DONE_RESP, 0, 0});
    EXPECT_EQ(TakeLog(), (Log{"wait 1780 8", "close"}));
    EXPECT_EQ(State(), SEC_QUERY_IDLE);
    // The buffers of the flow hold no code any more.
    EXPECT_TRUE(InUiValue([] {
        const SecQuery* q = App();
        for (ucs2_char u : q->unblock_code)
            if (u) return false;
        for (ucs2_char u : q->new_code)
            if (u) return false;
        return q->verify == nullptr;
    }));
}
TEST(SecQuery, TheUnblockingFlow) { dialog_test::Run(UnblockingFlow); }

// A PIN2 asked for and blocked (cause 8): 1781, then 2387, then the PUK2
// entry; eight digits lead to the new PIN2's entry, which replaces the
// PUK2's with its own prompt (2286) and is given up before the
// confirmation's (2959); three digits there sound the tone and reopen it;
// the same code twice verifies the PUK2 with the new PIN2. The back key at
// the PUK2 entry cancels with cause 16.
void Puk2Flow() {
    Servers();
    Fresh();
    TakeRequests();
    Event(SEC_EVENT_CODE_REQUIRED, SEC_CODE_PIN2, SEC_STATE_CODE_TO_ENTER);
    ASSERT_TRUE(EntryOpen());
    TakeLog();
    Typed(QUERY_CODE_NOTIFY_ENTERED, u"1111");
    EXPECT_EQ(TakeRequests(), (std::vector<Bytes>{VerifyRequest(SEC_CODE_PIN2, "1111")}));
    Answer({T, SEC_CODE_VERIFY_ERROR_RESP, SEC_CAUSE_CODE_BLOCKED, 0});
    EXPECT_EQ(TakeLog(), (Log{"warning 1781"}));
    EXPECT_EQ(State(), SEC_QUERY_FAIL_NOTE_PIN2);
    Notify(kNoteEnded);
    EXPECT_EQ(TakeLog(), (Log{"warning 2387"}));
    EXPECT_EQ(State(), SEC_QUERY_FAIL_NOTE);
    Notify(kNoteEnded);
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(TakeLog(), Join({{"close"}, Plain(2391)}));
    EXPECT_EQ(State(), SEC_QUERY_PUK2_ENTRY);

    srvtone_tunecontrol_requests_reset();
    Typed(QUERY_CODE_NOTIFY_ENTERED, u"1234567");
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(Tones(), 1u);
    EXPECT_EQ(TakeLog(), Join({{"close"}, Plain(2391)}));
    Typed(QUERY_CODE_NOTIFY_ENTERED, u"87654321");
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(TakeLog(), Join({{"close"}, Plain(2286)}));
    EXPECT_EQ(State(), SEC_QUERY_NEW_PIN2_ENTRY);
    EXPECT_EQ(PanelState(), SM_PANEL_OPEN_RELEASABLE);
    Typed(QUERY_CODE_NOTIFY_ENTERED, u"123");
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(Tones(), 2u);
    EXPECT_EQ(TakeLog(), Join({{"close"}, Plain(2286)}));
    EXPECT_EQ(State(), SEC_QUERY_NEW_PIN2_ENTRY);
    Typed(QUERY_CODE_NOTIFY_ENTERED, u"1234");
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(TakeLog(), Join({{"close"}, Plain(2959)}));
    EXPECT_EQ(State(), SEC_QUERY_NEW_PIN2_CONFIRM);
    Typed(QUERY_CODE_NOTIFY_ENTERED, u"1234");
    EXPECT_EQ(TakeRequests(), (std::vector<Bytes>{VerifyRequest(SEC_CODE_PUK2, "87654321", "1234")}));
    EXPECT_EQ(State(), SEC_QUERY_VERIFYING);

    // The back key at the PUK2 entry.
    Fresh();
    TakeRequests();
    Event(SEC_EVENT_CODE_REQUIRED, SEC_CODE_PUK2, SEC_NO_VALUE);
    EXPECT_EQ(TakeLog(), (Log{"warning 2387"}));
    EXPECT_EQ(State(), SEC_QUERY_BLOCKED_NOTE);
    Notify(kNoteEnded);
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(TakeLog(), Plain(2391));
    Notify(QUERY_CODE_NOTIFY_BACK);
    EXPECT_EQ(TakeRequests(), (std::vector<Bytes>{{0, SEC_CODE_GET_CANCEL_REQ, SEC_CODE_PUK2, 16}}));
    Answer({0, SEC_CODE_GET_CANCEL_DONE_RESP, 0, 0});
    EXPECT_EQ(TakeLog(), (Log{"close"}));
    EXPECT_EQ(State(), SEC_QUERY_IDLE);
}
TEST(SecQuery, ThePuk2Flow) { dialog_test::Run(Puk2Flow); }

// ---- Entries an application asked for ----

// SEC_EVENT_IND "code required" with status 33: the entry can be left:
// 0xF4 cancels with cause 15, 0xFE with 16, and the cancel's answer
// closes it; a code accepted there closes it without the wait note.
void RequestedEntries() {
    Servers();
    struct Case {
        std::uint8_t type;
        std::uint16_t back;
        std::uint8_t cause;
        Log opened;
        std::uint8_t state;
    };
    const Case cases[] = {
        {SEC_CODE_PIN, QUERY_CODE_NOTIFY_LEAVE, 15, Plain(2385), SEC_QUERY_REQUESTED_ENTRY},
        {SEC_CODE_PIN2, QUERY_CODE_NOTIFY_BACK, 16, Plain(2386), SEC_QUERY_REQUESTED_ENTRY},
        {SEC_CODE_SECURITY, QUERY_CODE_NOTIFY_BACK, 16, Plain(2495, 10), SEC_QUERY_REQUESTED_SECURITY_ENTRY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        Fresh();
        TakeRequests();
        TakeLog();
        Event(SEC_EVENT_CODE_REQUIRED, c.type, SEC_STATE_CODE_TO_ENTER);
        ASSERT_TRUE(EntryOpen());
        EXPECT_EQ(TakeLog(), c.opened);
        EXPECT_EQ(State(), c.state);
        Notify(c.back);
        EXPECT_EQ(TakeRequests(), (std::vector<Bytes>{{0, SEC_CODE_GET_CANCEL_REQ, c.type, c.cause}}));
        EXPECT_EQ(State(), SEC_QUERY_CANCELLING);
        Answer({0, SEC_CODE_GET_CANCEL_DONE_RESP, 0, 0});
        EXPECT_EQ(TakeLog(), (Log{"close"}));
        EXPECT_EQ(State(), SEC_QUERY_IDLE);
    }
    // The same request from another device's security resource: dropped.
    Fresh();
    TakeRequests();
    InUi([] {
        void* remote = CM_ComMgr_NewProxy(4, ZN_SECURITY);
        ASSERT_NE(remote, nullptr);
        ooc_send(App(), CL_MESSAGE_IN, ooc_ptr(remote),
                 ooc_ptr(Message({0, SEC_EVENT_IND, SEC_EVENT_CODE_REQUIRED, SEC_CODE_PIN, SEC_STATE_CODE_TO_ENTER, 0, 0, 0})),
                 ZN_SECURITY << 8 | SEC_EVENT_IND);
        ooc_send0(remote, CL_RELEASE);
    });
    Settle();
    EXPECT_EQ(State(), SEC_QUERY_IDLE);
    EXPECT_TRUE(TakeLog().empty());

    // Accepted: closed silently.
    Fresh();
    Event(SEC_EVENT_CODE_REQUIRED, SEC_CODE_PIN, SEC_STATE_CODE_TO_ENTER);
    ASSERT_TRUE(EntryOpen());
    TakeRequests();
    TakeLog();
    Typed(QUERY_CODE_NOTIFY_ENTERED, u"1234");
    EXPECT_EQ(TakeRequests(), (std::vector<Bytes>{VerifyRequest(SEC_CODE_PIN, "1234")}));
    Answer({T, SEC_CODE_VERIFY_DONE_RESP, 0, 0});
    EXPECT_EQ(TakeLog(), (Log{"close"}));
    EXPECT_EQ(State(), SEC_QUERY_IDLE);
}
TEST(SecQuery, AnEntryAnApplicationAskedForCanBeLeft) { dialog_test::Run(RequestedEntries); }

// ---- Card states and ignored events ----

// Card state 22's indication (0xA2, 2534) only after 100 ticks; a second
// card state notice while it is shown is not shown; 26, 30 and 31 at once.
// A "code required" for the power-on code is ignored.
void CardStates() {
    Servers();
    Fresh();
    TakeRequests();
    TakeLog();
    // The indication as the message handler passes it on, and the timer
    // read at once.
    const std::uint32_t remaining = InUiValue([] {
        const sec_event_ind e{0, SEC_EVENT_IND, SEC_EVENT_STATE, SEC_NO_VALUE, SEC_QUERY_CARD_DISCONNECTED, 0, 0, 0};
        ooc_send1(App(), SEC_QUERY_EVENT, ooc_ptr(&e));
        return CM_Timer_Remaining(App()->timer);
    });
    // The timer shares the task's running OS timer, whose current tick may
    // already have begun: 100 ticks asked, 99 or 100 left.
    EXPECT_LE(remaining, SEC_QUERY_INDICATION_TICKS);
    EXPECT_GE(remaining, SEC_QUERY_INDICATION_TICKS - 1u);
    Settle();
    EXPECT_EQ(State(), SEC_QUERY_INDICATION_DELAY);
    EXPECT_TRUE(TakeLog().empty()) << "not before its time";
    InUi([] {
        CM_Timer_Stop(App()->timer);
        ooc_send(App(), CM_TIMER_EXPIRY, App()->timer, 1, 0);
    });
    Settle();
    EXPECT_EQ(TakeLog(), (Log{"indication 162 2534"}));
    EXPECT_EQ(State(), SEC_QUERY_IDLE);
    EXPECT_EQ(InUiValue([] { return App()->guard; }), 1);
    Event(SEC_EVENT_STATE, SEC_NO_VALUE, SEC_QUERY_CARD_BLOCKED);
    EXPECT_TRUE(TakeLog().empty()) << "one indication at a time";

    struct Case {
        std::uint8_t state;
        std::string shown;
    };
    for (const Case& c : {Case{26, "indication 168 2533"}, Case{30, "indication 164 2522"},
                          Case{31, "indication 164 1009"}}) {
        SCOPED_TRACE(int(c.state));
        Fresh();
        TakeRequests();
        TakeLog();
        Event(SEC_EVENT_STATE, SEC_NO_VALUE, c.state);
        EXPECT_EQ(TakeLog(), (Log{c.shown}));
        EXPECT_EQ(State(), SEC_QUERY_IDLE);
    }

    // The card ready again (17): the SIM state asked, and its answer takes
    // the indication away.
    Event(SEC_EVENT_STATE, SEC_NO_VALUE, SEC_QUERY_CARD_READY_AGAIN);
    EXPECT_EQ(TakeRequests(), (std::vector<Bytes>{StateRequest(30)}));
    EXPECT_EQ(TakeLog(), (Log{"indication off 164"}));
    EXPECT_EQ(State(), SEC_QUERY_IDLE);

    // Kind 1 for the power-on code, and a kind without a query: nothing.
    for (std::uint8_t kind : {SEC_EVENT_CODE_REQUIRED, SEC_EVENT_CODE_OK}) {
        Event(kind, SEC_CODE_POWER_ON, SEC_NO_VALUE);
        EXPECT_EQ(State(), SEC_QUERY_IDLE);
        EXPECT_TRUE(TakeLog().empty());
        EXPECT_TRUE(TakeRequests().empty());
    }
}
TEST(SecQuery, CardStateIndications) { dialog_test::Run(CardStates); }

// ---- The send key ----

// The automatic redial registered with the dialler.
std::vector<OocWord> g_redial;
OocWord RedialHeard(void*, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    if (id == DialCommonDone) g_redial.push_back(a1);
    return 0;
}
const OocEvent kRedialEvents[] = {{OOC_DEFAULT, RedialHeard}, {0, nullptr}};
const OocClass kRedialClass = {&kRedialClass, &ConnLayer_Class, kRedialEvents, 1, sizeof(ConnLayer), "TestRedial"};
ConnLayer g_redial_app{&kRedialClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

void CallInitiated(const Bytes& request) {
    if (request[1] == CALL_CREATE_REQ)
        CM_ComMgr_SendInd(call_double::Object(), call_double::detail::Message({0, CALL_CREATE_INITIATED_IND, 1, 5, 0, 0, 0}));
}
void CallInd(const Bytes& b) {
    InUi([&] { CM_ComMgr_SendIndWithResource(call_double::Object(), CALL_RESOURCE, Message(b)); });
    Settle();
}

// The send key at the mandatory entry hands the digits to the dialler with
// call kind 5. A call that fails before it is set up brings the entry back
// at once and is not handed to the automatic redial; a call set up
// (alerting) brings it back when it ends; a dial the dialler refuses (busy)
// at once.
void SendKeyDials() {
    Servers();
    call_double::SetHandler(CallInitiated);
    InUi([] {
        g_redial.clear();
        ooc_send(dial_gsm_common_find(), DIAL_COMMON_REDIAL_CONTROL, DIAL_REDIAL_REGISTER, 1, ooc_ptr(&g_redial_app));
    });
    AtPinEntry();
    dial_gsm_common_requests_clear();
    call_double::Take();
    Typed(QUERY_CODE_NOTIFY_SEND, u"112");
    const std::vector<DialRequestSeen> seen = InUiValue([] { return dial_gsm_common_requests(); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].number, u"112");
    EXPECT_EQ(seen[0].call_kind, DIAL_CALL_KIND_VOICE);
    EXPECT_FALSE(seen[0].named);
    EXPECT_EQ(seen[0].requester, InUiValue([] { return static_cast<void*>(App()); }));
    bool created = false;
    for (const Bytes& b : call_double::Take()) created = created || (b.size() > 1 && b[1] == CALL_CREATE_REQ);
    EXPECT_TRUE(created);
    EXPECT_EQ(State(), SEC_QUERY_DIAL_CHECK);
    EXPECT_EQ(InUiValue([] { return dial_gsm_common_view().redial_mode; }), 1) << "armed for the redial";
    EXPECT_EQ(TakeLog(), (Log{"close"}));
    // The call fails before it is set up: the entry back at once, the
    // redial told nothing.
    CallInd({0, CALL_TERMINATED_RESP, 1, 100, 130, 0, 0});
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(TakeLog(), Mandatory(2385));
    EXPECT_EQ(State(), SEC_QUERY_CODE_ENTRY);
    EXPECT_NE(InUiValue([] { return App()->dial_result; }), DIAL_DONE_SET_UP);
    EXPECT_TRUE(InUiValue([] { return g_redial; }).empty());
    EXPECT_TRUE(TakeRequests().empty()) << "nothing verified";
    EXPECT_TRUE(InUiValue([] { return EditorApp_text(); }).empty()) << "the digits are not the idle editor's";

    // Set up (alerting): the entry waits for the call's end.
    Typed(QUERY_CODE_NOTIFY_SEND, u"112");
    CallInd({0, CALL_ALERTING_IND, 1, 0, 0});
    EXPECT_EQ(State(), SEC_QUERY_IN_CALL);
    EXPECT_EQ(TakeLog(), (Log{"close"}));
    CallInd({0, CALL_TERMINATED_RESP, 1, 101, 16, 0, 0});
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(TakeLog(), Mandatory(2385));
    EXPECT_EQ(State(), SEC_QUERY_CODE_ENTRY);
    EXPECT_TRUE(InUiValue([] { return g_redial; }).empty());

    // A call the dialler refuses at once (another request is in hand).
    call_double::SetHandler(nullptr);
    InUi([] {
        const dial_request r{nullptr, reinterpret_cast<const ucs2_char*>(u"0123"), DIAL_CALL_KIND_VOICE, 0, nullptr};
        ooc_send(dial_gsm_common_find(), DIAL_COMMON_DIAL, ooc_ptr(&r), 0, 0);
    });
    Settle();
    TakeLog();
    Typed(QUERY_CODE_NOTIFY_SEND, u"0123");
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(InUiValue([] { return App()->dial_result; }), DIAL_DONE_BUSY);
    EXPECT_EQ(TakeLog(), Join({{"close"}, Mandatory(2385)}));
    EXPECT_EQ(State(), SEC_QUERY_CODE_ENTRY);
}
TEST(SecQuery, TheSendKeyDialsAndTheEntryComesBack) { dialog_test::Run(SendKeyDials); }

}  // namespace

}  // namespace sec_query_test
