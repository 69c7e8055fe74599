// The DTMF sender and the call server's checks of the DTMF requests through
// a seam: the network's tone start and stop and the pause timers go to
// recording fakes (the test delivers the network's tone events and steps the
// timers), the call server is a small object of the test's own that hands
// the sender's reports to the real report handlers, and the requesters are
// objects that keep their replies and count the references held of them.
// Everything the seam sees goes into one log, so that order is asserted.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "call_dtmf.h"
#include "call_msg.h"
#include "call_server.h"
#include "cm_connlayer.h"
#include "cs_call_event.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace call_dtmf_test {

namespace {

using Log = std::vector<std::string>;
Log g_log;

std::string Hex(const std::uint8_t* p, std::uint32_t n) {
    std::string s;
    char b[4];
    for (std::uint32_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
        s += b;
    }
    return s;
}

// ---- The requesters ----

struct Requester {
    ConnLayer cl;
    const char* name;
    int references;  // held by the DTMF side or the call server
};

OocWord ReqSend(void* o, std::uint16_t, OocWord, OocWord, OocWord a3) {
    auto* r = static_cast<Requester*>(o);
    auto* msg = ooc_as<std::uint8_t>(a3);
    g_log.push_back(std::string(r->name) + " " + Hex(msg, kmf_payload_available(msg)));
    CM_KMFMes_Free(msg);
    return 0;
}
OocWord ReqDuplicate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ++static_cast<Requester*>(o)->references;
    return ooc_ptr(o);
}
OocWord ReqRelease(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    --static_cast<Requester*>(o)->references;
    return 0;
}
OocWord ReqAddress(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return static_cast<ConnLayer*>(o)->object; }
const OocEvent kReqEvents[] = {{CL_SEND_WITH_RESOURCE, ReqSend},
                               {CL_DUPLICATE, ReqDuplicate},
                               {CL_RELEASE, ReqRelease},
                               {CL_ADDRESS, ReqAddress},
                               {0, nullptr}};
const OocClass kReqClass = {&kReqClass, &ConnLayer_Class, kReqEvents, 0, sizeof(Requester), "test requester"};

// ---- The call server ----

struct TestServer {
    ConnLayer cl;
};
OocWord SrvMessageIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* msg = ooc_as<std::uint8_t>(a2);
    g_log.push_back("in " + std::string(a1 == ooc_ptr(call_dtmf_sender()) ? "sender " : "? ") +
                    std::to_string(a3) + " " + Hex(msg, kmf_payload_available(msg)));
    // The requester answers the sender as a call server would.
    auto* answer = CM_KMFMes_Alloc(4);
    answer[0] = msg[0], answer[1] = CALL_DTMF_SEND_RESP, answer[2] = 2, answer[3] = 0x70;
    ConnLayer_SendWithResource(ooc_as<void>(a1), nullptr, CALL_RESOURCE, answer);
    CM_KMFMes_Free(msg);
    return 0;
}
OocWord SrvStoreTransaction(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    g_log.push_back("store " + std::to_string(a1) + " " + std::to_string(a2));
    return 0;
}
const OocEvent kSrvEvents[] = {{CALL_DTMF_REPORT_EVENT, call_dtmf_report_event},
                               {CALL_DTMF_REPORT_STATUS, call_dtmf_report_status},
                               {CS_DTMF_STARTED_EVENT, call_dtmf_network_event},
                               {CS_DTMF_REJECTED_EVENT, call_dtmf_network_event},
                               {CS_DTMF_STOPPED_EVENT, call_dtmf_network_event},
                               {CL_MESSAGE_IN, SrvMessageIn},
                               {0x42B4, SrvStoreTransaction},
                               {0, nullptr}};
const OocClass kSrvClass = {&kSrvClass, &ConnLayer_Class, kSrvEvents, 0, sizeof(TestServer), "test call server"};

// ---- The seam ----

std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n;
}

std::uint32_t g_next_timer = 100;
std::vector<std::uint32_t> g_live_timers;
std::uint32_t g_running_timer = 0;

void FakeStart() { g_log.push_back("net start"); }
void FakeStop() { g_log.push_back("net stop"); }
std::uint32_t FakeTimerCreate(std::uint8_t type, std::uint8_t user, void*) {
    g_log.push_back("timer create " + std::to_string(type) + " " + std::to_string(user));
    g_live_timers.push_back(g_next_timer);
    return g_next_timer++;
}
int FakeTimerStart(std::uint32_t handle, std::uint16_t ticks) {
    g_log.push_back("timer start " + std::to_string(ticks));
    g_running_timer = handle;
    return 1;
}
int FakeTimerDelete(std::uint32_t handle) {
    g_log.push_back("timer delete");
    std::erase(g_live_timers, handle);
    if (g_running_timer == handle) g_running_timer = 0;
    return 1;
}
void FakeIndicate(void*, std::uint8_t* msg) {
    g_log.push_back("ind " + Hex(msg, kmf_payload_available(msg)));
    CM_KMFMes_Free(msg);
}
const CallDtmfPort kPort = {FakeStart, FakeStop, FakeTimerCreate, FakeTimerStart, FakeTimerDelete, FakeIndicate};

using Bytes = std::vector<std::uint8_t>;

Bytes SendReq(std::uint8_t transaction, const std::string& digits, std::uint8_t selector) {
    Bytes b = {transaction, CALL_DTMF_SEND_REQ, static_cast<std::uint8_t>(digits.size())};
    b.insert(b.end(), digits.begin(), digits.end());
    b.push_back(0);
    b.push_back(selector);
    return b;
}

class DtmfTest : public ::testing::Test {
protected:
    void SetUp() override {
        blocks_ = LiveBlocks();
        g_log.clear();
        g_live_timers.clear();
        g_running_timer = 0;
        call_dtmf_port_set(&kPort);
        server_.cl = {&kSrvClass, 0x46, CALL_RESOURCE, COMMMGR_NOT_REGISTERED_INDEX};
        a_ = {{&kReqClass, 0xA0, 0, COMMMGR_NOT_REGISTERED_INDEX}, "A", 0};
        b_ = {{&kReqClass, 0xB0, 0, COMMMGR_NOT_REGISTERED_INDEX}, "B", 0};
        call_dtmf_create(&server_);
    }
    void TearDown() override {
        // Whatever is left goes: the sender's reset answers it.
        ooc_send0(call_dtmf_sender(), CALL_DTMF_EV_RESET);
        EXPECT_EQ(a_.references, 0);
        EXPECT_EQ(b_.references, 0);
        EXPECT_TRUE(g_live_timers.empty());
        EXPECT_EQ(LiveBlocks(), blocks_) << "phone memory blocks left";
        call_dtmf_port_set(nullptr);
    }

    // A request as the call server passes it: its reference of the
    // requester taken first, released after the handler unless the DTMF
    // side keeps it.
    void Request(Requester& r, const Bytes& b, const CallDtmfActiveCall* call) {
        std::uint8_t* msg = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
        std::memcpy(msg, b.data(), b.size());
        const std::uint16_t key = static_cast<std::uint16_t>(0x0100 | b[1]);
        void* ref = ooc_as<void>(ooc_send0(&r, CL_DUPLICATE));
        ASSERT_TRUE(call_dtmf_request(key, &server_, ref, msg, static_cast<std::uint32_t>(b.size()), call));
        if (!call_dtmf_keeps_requester(key)) ooc_send0(ref, CL_RELEASE);
        CM_KMFMes_Free(msg);
    }
    void Net(std::uint16_t event) { ooc_send0(&server_, event); }
    void Expire() {
        const std::uint32_t h = g_running_timer;
        ASSERT_NE(h, 0u) << "no pause timer running";
        g_running_timer = 0;
        ooc_send(call_dtmf_sender(), 0x1A1A, h, DTMF_PAUSE_TIMER_USER, 0);
    }
    // The log since the last call.
    Log Take() {
        Log l = g_log;
        g_log.clear();
        return l;
    }
    std::uint8_t State() const { return call_dtmf_sender()->state; }
    // One digit of a string through the network: started, stopped.
    Log DigitRound() {
        Net(CS_DTMF_STARTED_EVENT);
        Net(CS_DTMF_STOPPED_EVENT);
        return Take();
    }

    std::uint32_t blocks_ = 0;
    TestServer server_{};
    Requester a_{}, b_{};
    const CallDtmfActiveCall call_ = {3, 5, 1};
};

// What the call server's checks answer: accepted strings start with the
// first digit's tone; refusals carry status 2 and the cause of the call's
// state, and give the requester's reference back.
TEST_F(DtmfTest, SendRequestChecks) {
    struct Case {
        const char* name;
        bool active;
        std::uint8_t mode, audio;
        std::string digits;
        std::uint8_t cause;  // 0: accepted
    };
    const std::string sixty(60, '5'), sixty_one(61, '5');
    const Case cases[] = {
        {"no active call", false, 5, 1, "12", CALL_CAUSE_NO_ACTIVE_CALL},
        {"mode 5 audio not ready", true, 5, 0, "12", CALL_CAUSE_DTMF_FAILED},
        {"mode 6 audio not ready", true, 6, 0, "12", CALL_CAUSE_DTMF_FAILED},
        {"mode 2 audio not ready", true, 2, 0, "12", CALL_CAUSE_DTMF_FAILED},
        {"mode 4 audio not ready", true, 4, 0, "12", CALL_CAUSE_DTMF_FAILED},
        {"mode 11 audio not ready", true, 11, 0, "12", CALL_CAUSE_NO_DTMF},
        {"mode 1", true, 1, 1, "12", CALL_CAUSE_NO_DTMF},
        {"mode 12", true, 12, 1, "12", CALL_CAUSE_NO_DTMF},
        {"mode 5", true, 5, 1, "12", 0},
        {"mode 6", true, 6, 1, "12", 0},
        {"mode 11", true, 11, 1, "12", 0},
        {"mode 2", true, 2, 1, "12", 0},
        {"mode 4", true, 4, 1, "12", 0},
        {"60 digits", true, 5, 1, sixty, 0},
        {"61 digits", true, 5, 1, sixty_one, CALL_CAUSE_DTMF_FAILED},
        {"61 digits mode 11", true, 11, 1, sixty_one, CALL_CAUSE_NO_DTMF},
        {"empty", true, 5, 1, "", CALL_CAUSE_DTMF_FAILED},
        {"first not a digit", true, 5, 1, "x12", CALL_CAUSE_DTMF_FAILED},
        {"first a pause", true, 5, 1, "p1", 0},
        {"first a star", true, 5, 1, "*1", 0},
        {"first a letter", true, 5, 1, "D1", 0},
        {"first a small letter", true, 5, 1, "a1", CALL_CAUSE_DTMF_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        call_dtmf_create(&server_);
        Take();
        const CallDtmfActiveCall call = {3, c.mode, c.audio};
        Request(a_, SendReq(0x21, c.digits, 1), c.active ? &call : nullptr);
        const Log got = Take();
        if (c.cause) {
            char want[32];
            std::snprintf(want, sizeof want, "A 21 51 02 %02X", c.cause);
            EXPECT_EQ(got, (Log{want}));
            EXPECT_EQ(a_.references, 0);
            EXPECT_EQ(State(), DTMF_STATE_IDLE);
        } else {
            const bool pause = c.digits[0] == 'p';
            const Log want = pause ? Log{"store 80 33", "timer create 0 1", "timer start 200", "ind 00 59 00"}
                                   : Log{"store 80 33", "net start", "ind 00 59 00"};
            EXPECT_EQ(got, want);
            EXPECT_EQ(a_.references, 1);
            EXPECT_EQ(call_dtmf_sender()->call_id, 3);
            EXPECT_EQ(call_dtmf_sender()->write_pos, c.digits.size());
            ooc_send0(call_dtmf_sender(), CALL_DTMF_EV_STOP);  // the call goes
            EXPECT_EQ(Take().front(), "A 21 51 03 70");
            EXPECT_EQ(a_.references, 0);
        }
    }
}

// A second string while one is being sent is refused; the first goes on.
TEST_F(DtmfTest, SecondStringWhileSending) {
    Request(a_, SendReq(1, "12", 1), &call_);
    Take();
    Request(b_, SendReq(2, "9", 1), &call_);
    EXPECT_EQ(Take(), (Log{"B 02 51 02 70"}));
    EXPECT_EQ(b_.references, 0);
    EXPECT_EQ(DigitRound(), (Log{"ind 01 5E 31 04 8C", "net stop", "ind 00 5E 31 05 8C", "net start"}));
}

// The digits are taken up to the first character outside the DTMF set.
TEST_F(DtmfTest, DigitsStopAtTheFirstOther) {
    Request(a_, SendReq(1, "12x34", 1), &call_);
    EXPECT_EQ(call_dtmf_sender()->write_pos, 2);
    Take();
    DigitRound();
    EXPECT_EQ(DigitRound(), (Log{"ind 01 5E 32 04 8C", "net stop", "ind 00 5E 32 05 8C", "A 01 51 01 8C"}));
    EXPECT_EQ(State(), DTMF_STATE_IDLE);
    EXPECT_EQ(call_dtmf_sender()->digits, nullptr);
}

// "12p3": 1 and 2, the pause of the selector, 3, then status 1 with cause
// 0x8C. Selector 1 pauses 200 ticks, every other selector 600.
TEST_F(DtmfTest, StringWithPause) {
    struct Case {
        std::uint8_t selector;
        std::uint16_t ticks;
    };
    for (const Case c : {Case{1, 200}, Case{0, 600}, Case{2, 600}, Case{3, 600}, Case{255, 600}}) {
        SCOPED_TRACE(c.selector);
        Request(a_, SendReq(0x44, "12p3", c.selector), &call_);
        EXPECT_EQ(Take(), (Log{"store 80 68", "net start", "ind 00 59 00"}));
        EXPECT_EQ(State(), DTMF_STATE_START_ASKED);
        Net(CS_DTMF_STARTED_EVENT);
        EXPECT_EQ(State(), DTMF_STATE_STOP_ASKED);
        Net(CS_DTMF_STOPPED_EVENT);
        EXPECT_EQ(Take(), (Log{"ind 44 5E 31 04 8C", "net stop", "ind 00 5E 31 05 8C", "net start"}));
        Net(CS_DTMF_STARTED_EVENT);
        Net(CS_DTMF_STOPPED_EVENT);
        EXPECT_EQ(Take(), (Log{"ind 44 5E 32 04 8C", "net stop", "ind 00 5E 32 05 8C", "timer create 0 1",
                               "timer start " + std::to_string(c.ticks)}));
        EXPECT_EQ(State(), DTMF_STATE_PAUSE);
        // A stale expiry (another handle) changes nothing.
        ooc_send(call_dtmf_sender(), 0x1A1A, 7, DTMF_PAUSE_TIMER_USER, 0);
        EXPECT_TRUE(Take().empty());
        Expire();
        EXPECT_EQ(Take(), (Log{"timer delete", "net start"}));
        EXPECT_EQ(DigitRound(), (Log{"ind 44 5E 33 04 8C", "net stop", "ind 00 5E 33 05 8C", "A 44 51 01 8C"}));
        EXPECT_EQ(State(), DTMF_STATE_IDLE);
        EXPECT_EQ(a_.references, 0);
    }
}

// A string that ends with a pause ends when the pause is over.
TEST_F(DtmfTest, StringEndingWithPause) {
    Request(a_, SendReq(5, "1p", 1), &call_);
    DigitRound();
    EXPECT_EQ(State(), DTMF_STATE_PAUSE);
    Take();
    Expire();
    EXPECT_EQ(Take(), (Log{"timer delete", "A 05 51 01 8C"}));
    EXPECT_EQ(State(), DTMF_STATE_IDLE);
}

// The network cannot send the tone: status 2, the rest of the string goes.
TEST_F(DtmfTest, ToneNotSent) {
    Request(a_, SendReq(6, "123", 1), &call_);
    Take();
    Net(CS_DTMF_REJECTED_EVENT);
    EXPECT_EQ(Take(), (Log{"A 06 51 02 70"}));
    EXPECT_EQ(State(), DTMF_STATE_IDLE);
    EXPECT_EQ(call_dtmf_sender()->digits, nullptr);
    EXPECT_EQ(call_dtmf_sender()->requests_first, nullptr);
    // A tone start the network cannot send is cancelled.
    Request(b_, {7, CALL_DTMF_TONE_START_REQ, '4'}, &call_);
    Take();
    Net(CS_DTMF_REJECTED_EVENT);
    EXPECT_EQ(Take(), (Log{"ind 07 5E 34 06 70", "B 07 5D 34 06 70"}));
    EXPECT_EQ(b_.references, 0);
    EXPECT_EQ(State(), DTMF_STATE_IDLE);
    // A tone event without a request: a started tone is stopped, the rest
    // is ignored.
    Net(CS_DTMF_REJECTED_EVENT);
    Net(CS_DTMF_STOPPED_EVENT);
    Net(CS_DTMF_STARTED_EVENT);
    EXPECT_EQ(Take(), (Log{"net stop"}));
}

// The network's late answers to a tone stopped by a reset (its stop, or the
// refusal of its start) do not act on the next string: the pause goes on
// and the string's tone is asked when the pause is over.
TEST_F(DtmfTest, LateAnswersAfterAReset) {
    Request(a_, SendReq(1, "1", 1), &call_);
    ooc_send0(call_dtmf_sender(), CALL_DTMF_EV_STOP);
    Request(a_, SendReq(2, "p1", 1), &call_);
    Take();
    EXPECT_EQ(State(), DTMF_STATE_PAUSE);
    Net(CS_DTMF_STOPPED_EVENT);
    Net(CS_DTMF_REJECTED_EVENT);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(State(), DTMF_STATE_PAUSE);
    Expire();
    EXPECT_EQ(Take(), (Log{"timer delete", "net start"}));
    // Asked to start, the tone's stop answer cannot come before it started.
    Net(CS_DTMF_STOPPED_EVENT);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(State(), DTMF_STATE_START_ASKED);
    EXPECT_EQ(DigitRound(), (Log{"ind 02 5E 31 04 8C", "net stop", "ind 00 5E 31 05 8C", "A 02 51 01 8C"}));
}

// Stops of the string: by its requester (status 3 to the string's
// transaction), by another requester (refused, the string goes on), while
// idle or without a call (refused), by the call server when the call goes
// (0x90A3 without a requester, 0x90A6, deactivation), in every state the
// string can be in.
TEST_F(DtmfTest, StopString) {
    Request(b_, {7, CALL_DTMF_STOP_REQ}, &call_);
    EXPECT_EQ(Take(), (Log{"B 07 51 02 70"}));
    Request(b_, {8, CALL_DTMF_STOP_REQ}, nullptr);
    EXPECT_EQ(Take(), (Log{"B 08 51 02 69"}));

    Request(a_, SendReq(9, "1p2", 1), &call_);
    Take();
    Request(b_, {10, CALL_DTMF_STOP_REQ}, &call_);
    EXPECT_EQ(Take(), (Log{"B 0A 51 02 70"}));
    EXPECT_EQ(State(), DTMF_STATE_START_ASKED);
    Request(a_, {11, CALL_DTMF_STOP_REQ}, &call_);
    EXPECT_EQ(Take(), (Log{"A 09 51 03 70", "net stop"}));
    EXPECT_EQ(State(), DTMF_STATE_IDLE);
    EXPECT_EQ(a_.references, 0);

    struct Case {
        const char* name;
        std::uint16_t event;
        int rounds;  // digit rounds before the stop: 0 tone asked, 1 pause
        bool stop_asked;  // stop it in state 3
        Log want;
    };
    const Case cases[] = {
        {"release in state 2", CALL_DTMF_EV_STOP, 0, false, {"A 0C 51 03 70", "net stop"}},
        {"release in state 3", CALL_DTMF_EV_STOP, 0, true, {"A 0C 51 03 70"}},
        {"release in a pause", CALL_DTMF_EV_STOP, 1, false, {"A 0C 51 03 70", "timer delete"}},
        {"last call gone", CALL_DTMF_EV_RESET, 0, false, {"A 0C 51 03 70", "net stop"}},
        {"deactivation", CL_DEACTIVATE, 1, false, {"A 0C 51 03 70", "timer delete"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Request(a_, SendReq(12, "1p2", 1), &call_);
        for (int i = 0; i < c.rounds; ++i) DigitRound();
        if (c.stop_asked) Net(CS_DTMF_STARTED_EVENT);
        Take();
        ooc_send0(call_dtmf_sender(), c.event);
        EXPECT_EQ(Take(), c.want);
        EXPECT_EQ(State(), DTMF_STATE_IDLE);
        EXPECT_EQ(a_.references, 0);
        EXPECT_EQ(g_running_timer, 0u);
        // The network's late answer finds no request.
        Net(CS_DTMF_STOPPED_EVENT);
        EXPECT_TRUE(Take().empty());
    }
    // Stops while idle change nothing.
    EXPECT_EQ(ooc_send0(call_dtmf_sender(), CALL_DTMF_EV_STOP), 0u);
    EXPECT_TRUE(Take().empty());
}

// A single tone: started, held until its stop, stopped.
TEST_F(DtmfTest, HeldTone) {
    Request(a_, {0x30, CALL_DTMF_TONE_START_REQ, '5'}, &call_);
    EXPECT_EQ(Take(), (Log{"net start"}));
    EXPECT_EQ(a_.references, 1);
    Net(CS_DTMF_STARTED_EVENT);
    EXPECT_EQ(Take(), (Log{"ind 30 5E 35 04 8C", "A 30 5D 35 04 8C"}));
    EXPECT_EQ(State(), DTMF_STATE_TONE_ON);
    EXPECT_EQ(a_.references, 0);
    Request(b_, {0x31, CALL_DTMF_TONE_STOP_REQ}, &call_);
    EXPECT_EQ(Take(), (Log{"net stop"}));
    EXPECT_EQ(State(), DTMF_STATE_STOP_ASKED);
    EXPECT_EQ(b_.references, 1);
    Net(CS_DTMF_STOPPED_EVENT);
    EXPECT_EQ(Take(), (Log{"ind 31 5E 35 05 8C", "B 31 5D 35 05 8C"}));
    EXPECT_EQ(State(), DTMF_STATE_IDLE);
    EXPECT_EQ(b_.references, 0);
    EXPECT_EQ(call_dtmf_sender()->stop_count, 0);
}

// A tone start followed by its stop before the network reports the start:
// the tone is stopped as soon as it started.
TEST_F(DtmfTest, ToneStoppedBeforeItStarted) {
    Request(a_, {0x40, CALL_DTMF_TONE_START_REQ, '#'}, &call_);
    Request(b_, {0x41, CALL_DTMF_TONE_STOP_REQ}, &call_);
    EXPECT_EQ(Take(), (Log{"net start"}));
    EXPECT_EQ(call_dtmf_sender()->stop_count, 1);
    Net(CS_DTMF_STARTED_EVENT);
    EXPECT_EQ(Take(), (Log{"ind 40 5E 23 04 8C", "A 40 5D 23 04 8C", "net stop"}));
    EXPECT_EQ(call_dtmf_sender()->stop_count, 0);
    Net(CS_DTMF_STOPPED_EVENT);
    EXPECT_EQ(Take(), (Log{"ind 41 5E 23 05 8C", "B 41 5D 23 05 8C"}));
    EXPECT_EQ(State(), DTMF_STATE_IDLE);
}

// Tone requests refused by the call server, or by the sender (a stop with
// no held tone).
TEST_F(DtmfTest, ToneRequestRefusals) {
    struct Case {
        const char* name;
        Bytes request;
        bool active;
        std::uint8_t mode, audio;
        Log want;
    };
    const Case cases[] = {
        {"start without a call", {1, CALL_DTMF_TONE_START_REQ, '1'}, false, 5, 1, {"A 01 5D 31 06 69"}},
        {"start, audio not ready", {2, CALL_DTMF_TONE_START_REQ, '1'}, true, 5, 0, {"A 02 5D 31 06 AC"}},
        {"start, mode 1", {3, CALL_DTMF_TONE_START_REQ, '1'}, true, 1, 1, {"A 03 5D 31 06 AC"}},
        {"start of a pause", {4, CALL_DTMF_TONE_START_REQ, 'p'}, true, 5, 1, {"A 04 5D 70 06 AC"}},
        {"start of no digit", {5, CALL_DTMF_TONE_START_REQ, 'x'}, true, 5, 1, {"A 05 5D 78 06 AC"}},
        {"stop without a call", {6, CALL_DTMF_TONE_STOP_REQ}, false, 5, 1, {"A 06 5D 00 07 69"}},
        {"stop while idle", {7, CALL_DTMF_TONE_STOP_REQ}, true, 5, 1, {"ind 07 5E 00 07 70", "A 07 5D 00 07 70"}},
        {"start too short", {8, CALL_DTMF_TONE_START_REQ}, true, 5, 1, {"A 08 F0 01 5B 00 00 00 00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CallDtmfActiveCall call = {2, c.mode, c.audio};
        Request(a_, c.request, c.active ? &call : nullptr);
        EXPECT_EQ(Take(), c.want);
        EXPECT_EQ(a_.references, 0);
        EXPECT_EQ(State(), DTMF_STATE_IDLE);
    }
    // A tone stop while a string is sent is refused; the string goes on.
    Request(a_, SendReq(9, "1", 1), &call_);
    Take();
    Request(b_, {10, CALL_DTMF_TONE_STOP_REQ}, &call_);
    EXPECT_EQ(Take(), (Log{"ind 0A 5E 00 07 70", "B 0A 5D 00 07 70"}));
    EXPECT_EQ(State(), DTMF_STATE_START_ASKED);
    EXPECT_EQ(DigitRound(), (Log{"ind 09 5E 31 04 8C", "net stop", "ind 00 5E 31 05 8C", "A 09 51 01 8C"}));
}

// Tones queue behind each other; a reset cancels the tone starts that have
// had no answer and refuses the stops it holds.
TEST_F(DtmfTest, QueuedTonesAndReset) {
    Request(b_, {2, CALL_DTMF_TONE_START_REQ, '7'}, &call_);
    Request(b_, {3, CALL_DTMF_TONE_START_REQ, '8'}, &call_);
    EXPECT_EQ(Take(), (Log{"net start"}));
    EXPECT_EQ(b_.references, 2);
    Net(CS_DTMF_STARTED_EVENT);
    EXPECT_EQ(Take(), (Log{"ind 02 5E 37 04 8C", "B 02 5D 37 04 8C"}));
    EXPECT_EQ(State(), DTMF_STATE_TONE_ON);
    // The held tone has its answer; the queued one has none.
    EXPECT_EQ(b_.references, 1);
    ooc_send0(call_dtmf_sender(), CALL_DTMF_EV_RESET);
    EXPECT_EQ(Take(), (Log{"net stop", "ind 03 5E 00 06 70", "B 03 5D 00 06 70"}));
    EXPECT_EQ(b_.references, 0);

    // A stop request counted behind a tone not yet started, then the call
    // goes: the tone start is cancelled, the stop refused.
    Request(a_, {4, CALL_DTMF_TONE_START_REQ, '1'}, &call_);
    Request(b_, {5, CALL_DTMF_TONE_STOP_REQ}, &call_);
    Take();
    ooc_send0(call_dtmf_sender(), CALL_DTMF_EV_STOP);
    EXPECT_EQ(Take(), (Log{"net stop", "ind 04 5E 31 06 70", "A 04 5D 31 06 70", "ind 05 5E 00 07 70",
                           "B 05 5D 00 07 70"}));

    // The next tone follows its stopped predecessor at once.
    Request(a_, {6, CALL_DTMF_TONE_START_REQ, '1'}, &call_);
    Request(a_, {7, CALL_DTMF_TONE_START_REQ, '2'}, &call_);
    Net(CS_DTMF_STARTED_EVENT);
    Request(b_, {8, CALL_DTMF_TONE_STOP_REQ}, &call_);
    Take();
    Net(CS_DTMF_STOPPED_EVENT);
    EXPECT_EQ(Take(), (Log{"ind 08 5E 31 05 8C", "B 08 5D 31 05 8C", "net start"}));
    Net(CS_DTMF_STARTED_EVENT);
    EXPECT_EQ(Take(), (Log{"ind 07 5E 32 04 8C", "A 07 5D 32 04 8C"}));
}

// The ring of 61 positions: digits written past position 60 wrap to 0 and
// are sent in order; a full ring takes no more (a tone start is cancelled).
TEST_F(DtmfTest, RingWraps) {
    // Two tones, the second held (read at 2), then 60 queued: positions 2
    // to 60, then 0.
    Request(a_, {1, CALL_DTMF_TONE_START_REQ, '0'}, &call_);
    Request(a_, {1, CALL_DTMF_TONE_START_REQ, '1'}, &call_);
    Net(CS_DTMF_STARTED_EVENT);
    Request(a_, {1, CALL_DTMF_TONE_STOP_REQ}, &call_);
    Net(CS_DTMF_STOPPED_EVENT);
    Net(CS_DTMF_STARTED_EVENT);
    EXPECT_EQ(State(), DTMF_STATE_TONE_ON);
    const char kDigits[] = "0123456789*#ABCD";
    std::string queued;
    for (int i = 0; i < 60; ++i) {
        const char d = kDigits[i % 16];
        queued += d;
        Request(b_, {static_cast<std::uint8_t>(0x10 + i), CALL_DTMF_TONE_START_REQ, static_cast<std::uint8_t>(d)},
                &call_);
    }
    EXPECT_EQ(call_dtmf_sender()->read_pos, 2);
    EXPECT_EQ(call_dtmf_sender()->write_pos, 1);
    EXPECT_EQ(call_dtmf_sender()->digits[0], queued.back());
    EXPECT_EQ(b_.references, 60);
    Take();
    // Full: one more is cancelled at once.
    Request(b_, {0x7F, CALL_DTMF_TONE_START_REQ, '9'}, &call_);
    EXPECT_EQ(Take(), (Log{"ind 7F 5E 39 06 70", "B 7F 5D 39 06 70"}));
    EXPECT_EQ(call_dtmf_sender()->write_pos, 1);
    // Each tone stopped in turn brings the next, in the order queued.
    std::string sent;
    for (int i = 0; i <= 60; ++i) {
        Request(a_, {0x02, CALL_DTMF_TONE_STOP_REQ}, &call_);
        Net(CS_DTMF_STOPPED_EVENT);
        if (i == 60) break;
        Net(CS_DTMF_STARTED_EVENT);
        sent += static_cast<char>(call_dtmf_sender()->current_digit);
    }
    EXPECT_EQ(sent, queued);
    EXPECT_EQ(State(), DTMF_STATE_IDLE);
    EXPECT_EQ(call_dtmf_sender()->digits, nullptr);
    EXPECT_EQ(a_.references, 0);
    EXPECT_EQ(b_.references, 0);
}

// Malformed requests: a string request shorter than its count says gets the
// not-supported reply; a stop request of two bytes is enough.
TEST_F(DtmfTest, MalformedStringRequest) {
    Request(a_, {1, CALL_DTMF_SEND_REQ, 5, '1', '2'}, &call_);
    EXPECT_EQ(Take(), (Log{"A 01 F0 01 50 00 00 00 00"}));
    EXPECT_EQ(a_.references, 0);
    EXPECT_EQ(State(), DTMF_STATE_IDLE);
}

// The network's DTMF string event hands its request to the call server as a
// message-in of key 0x0150 with the sender as the requester, which takes
// the answer.
TEST_F(DtmfTest, NetworkStringEvent) {
    const Bytes b = SendReq(0, "12", 1);
    std::uint8_t* msg = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(msg, b.data(), b.size());
    ooc_send(call_dtmf_sender(), CALL_DTMF_EV_NET_STRING, 0, ooc_ptr(msg), 0);
    EXPECT_EQ(Take(), (Log{"in sender 336 00 50 02 31 32 00 01"}));
}

// The idle query and the class.
TEST_F(DtmfTest, IdleQueryAndClass) {
    EXPECT_STREQ(CallDtmfSender_Class.name, "Call Server dtmf class");
    EXPECT_EQ(CallDtmfSender_Class.super, &ConnLayer_Class);
    EXPECT_EQ(ooc_send0(call_dtmf_sender(), CALL_DTMF_EV_IS_IDLE), 1u);
    Request(a_, SendReq(1, "1", 1), &call_);
    EXPECT_EQ(ooc_send0(call_dtmf_sender(), CALL_DTMF_EV_IS_IDLE), 0u);
}

// ---- Through the call server ----

// The call server's own dispatch of the DTMF requests to the checks, with
// the active call read from its call table, the server's sends, and a class
// derived from it that takes the sender's reports and the network's tone
// events as the GSM call server does.
const OocEvent kDerivedEvents[] = {{CALL_DTMF_REPORT_EVENT, call_dtmf_report_event},
                                   {CALL_DTMF_REPORT_STATUS, call_dtmf_report_status},
                                   {CS_DTMF_STARTED_EVENT, call_dtmf_network_event},
                                   {CS_DTMF_REJECTED_EVENT, call_dtmf_network_event},
                                   {CS_DTMF_STOPPED_EVENT, call_dtmf_network_event},
                                   {0, nullptr}};
const OocClass kDerivedClass = {&kDerivedClass, &CallServer_Class, kDerivedEvents, 0, sizeof(CallServer),
                                "test GSM call server"};

void SrvPortIndicate(CallServer*, std::uint8_t* msg) {
    g_log.push_back("ind " + Hex(msg, kmf_payload_available(msg)));
    CM_KMFMes_Free(msg);
}
void SrvPortReply(CallServer*, void* to, std::uint8_t* msg) {
    const std::string name = to == call_dtmf_sender() ? "sender" : static_cast<Requester*>(to)->name;
    g_log.push_back(name + " " + Hex(msg, kmf_payload_available(msg)));
    CM_KMFMes_Free(msg);
}
std::uint32_t SrvPortTimerCreate(CallServer*, std::uint8_t) { return 0; }
void SrvPortTimerStart(std::uint32_t, std::uint16_t) {}
void SrvPortTimerDelete(std::uint32_t) {}
const CallServerPort kServerPort = {SrvPortIndicate, SrvPortReply, SrvPortTimerCreate, SrvPortTimerStart,
                                    SrvPortTimerDelete};

class DtmfCallServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        blocks_ = LiveBlocks();
        g_log.clear();
        call_dtmf_port_set(&kPort);
        // The sends go through the call server's port here.
        CallDtmfPort port = kPort;
        port.indicate = nullptr;
        call_dtmf_port_set(&port);
        call_server_port_set(&kServerPort);
        call_server_init(&cs_, &kDerivedClass);
        call_dtmf_attach(&cs_);
        a_ = {{&kReqClass, 0xA0, 0, COMMMGR_NOT_REGISTERED_INDEX}, "A", 0};
    }
    void TearDown() override {
        for (std::uint8_t id = 1; id <= CALL_SRV_CALLS; ++id) {
            if (cs_.calls[id]) call_server_call_delete(&cs_, id);
        }
        EXPECT_EQ(a_.references, 0);
        call_dtmf_attach(nullptr);
        call_dtmf_create(nullptr);
        call_server_port_set(nullptr);
        call_dtmf_port_set(nullptr);
        EXPECT_EQ(LiveBlocks(), blocks_) << "phone memory blocks left";
    }
    std::uint8_t ActiveCall(std::uint8_t mode, std::uint8_t audio) {
        const std::uint8_t id = call_server_call_alloc(&cs_);
        CallServerCall* c = cs_.calls[id];
        c->state = 5;
        c->call_mode = mode;
        c->audio_ready = audio;
        cs_.active_call = id;
        return id;
    }
    // A request through the server's message-in, with a reference of the
    // requester as the dispatch hands it.
    void Request(const Bytes& b) {
        std::uint8_t* msg = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
        std::memcpy(msg, b.data(), b.size());
        void* ref = ooc_as<void>(ooc_send0(&a_, CL_DUPLICATE));
        ooc_send(&cs_, CL_MESSAGE_IN, ooc_ptr(ref), ooc_ptr(msg), 0x0100 | b[1]);
    }
    Log Take() {
        Log l = g_log;
        g_log.clear();
        return l;
    }
    std::uint32_t blocks_ = 0;
    CallServer cs_{};
    Requester a_{};
};

TEST_F(DtmfCallServerTest, ChecksReadTheCallTable) {
    EXPECT_EQ(call_server_dtmf(), call_dtmf_sender());
    Request(SendReq(1, "1", 1));
    EXPECT_EQ(Take(), (Log{"A 01 51 02 69"}));
    const std::uint8_t id = ActiveCall(5, 0);
    Request(SendReq(2, "1", 1));
    Request({3, CALL_DTMF_TONE_START_REQ, '1'});
    EXPECT_EQ(Take(), (Log{"A 02 51 02 70", "A 03 5D 31 06 AC"}));
    cs_.calls[id]->audio_ready = 1;
    Request(SendReq(4, "1", 1));
    EXPECT_EQ(Take(), (Log{"net start", "ind 00 59 00"}));
    EXPECT_EQ(call_dtmf_sender()->call_id, id);
    EXPECT_EQ(a_.references, 1);
    ooc_send0(&cs_, CS_DTMF_STARTED_EVENT);
    ooc_send0(&cs_, CS_DTMF_STOPPED_EVENT);
    EXPECT_EQ(Take(), (Log{"ind 04 5E 31 04 8C", "net stop", "ind 00 5E 31 05 8C", "A 04 51 01 8C"}));
    EXPECT_EQ(a_.references, 0);
}

// The requester's own stop, and the last call going while a string is
// sent: status 3 each time.
TEST_F(DtmfCallServerTest, StopsThroughTheServer) {
    const std::uint8_t id = ActiveCall(6, 1);
    Request(SendReq(5, "12", 0));
    Take();
    Request({6, CALL_DTMF_STOP_REQ});
    EXPECT_EQ(Take(), (Log{"A 05 51 03 70", "net stop"}));
    EXPECT_EQ(a_.references, 0);
    Request(SendReq(7, "12", 0));
    Take();
    call_server_call_delete(&cs_, id);
    const Log got = Take();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "A 07 51 03 70");
    EXPECT_EQ(a_.references, 0);
    EXPECT_EQ(call_dtmf_sender()->state, DTMF_STATE_IDLE);
}

// The network's DTMF string through the call server: the sender is the
// requester, and takes the answer itself.
TEST_F(DtmfCallServerTest, NetworkStringThroughTheServer) {
    ActiveCall(5, 1);
    const Bytes b = SendReq(0, "7", 1);
    std::uint8_t* msg = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(msg, b.data(), b.size());
    ooc_send(call_dtmf_sender(), CALL_DTMF_EV_NET_STRING, 0, ooc_ptr(msg), 0);
    EXPECT_EQ(Take(), (Log{"net start", "ind 00 59 00"}));
    ooc_send0(&cs_, CS_DTMF_STARTED_EVENT);
    ooc_send0(&cs_, CS_DTMF_STOPPED_EVENT);
    EXPECT_EQ(Take(), (Log{"ind 00 5E 37 04 8C", "net stop", "ind 00 5E 37 05 8C", "sender 00 51 01 8C"}));
}

}  // namespace

}  // namespace call_dtmf_test
