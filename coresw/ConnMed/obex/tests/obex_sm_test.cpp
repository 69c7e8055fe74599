// The session machines on sessions of the real server in the started phone
// OS. Each case makes a session in OBEX_TASK, puts its machines where the
// case begins and gives them the events that the handler and the packet
// layer would give. What the session sends is read where it leaves: the
// OBEX packets at the pipe end point (a recording class in the end point's
// place), the replies at the session's user (a recording object in the
// task), the indications at the harness's local user. The user's waits on
// OS timer 82 are read (ticks left on a held clock) and their expiry posted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "obex_devinfo.h"
#include "obex_harness.h"
#include "obex_pep.h"
#include "obex_sm.h"
#include "obex_stk.h"

namespace {

using obh::Bytes;

// ---- What the session sends (touched in OBEX_TASK only) ----
struct Record {
    std::vector<Bytes> packets;  // OBEX packets handed to the pipe end point
    std::vector<Bytes> replies;  // payloads sent to the session's user
    int report_sent = 0;         // the end point asked to report the end of sending
    int send_reset = 0;          // the end point's send state reset
    int released = 0;            // user references released
};
Record g_rec;

OocWord PepRecord(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    (void)obj;
    if (id == OBEX_PEP_SEND) {
        if (a3 == 1) ++g_rec.send_reset;
        if (auto* p = ooc_as<std::uint8_t>(a1)) {
            g_rec.packets.emplace_back(p, p + a2);
            void* block = p;
            obex_buf_free(&block);
        }
    } else if (id == OBEX_PEP_REPORT_SENT) {
        ++g_rec.report_sent;
    }
    return 0;
}
OocWord PepIgnore(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
const OocEvent kRecPepEvents[] = {{OOC_FINALIZE, PepIgnore}, {OOC_DEFAULT, PepRecord}, {0, nullptr}};
const OocClass RecPep_Class = {&RecPep_Class, &Object_Class, kRecPepEvents, 0, sizeof(ObxSvrPEP), "RecPep"};

struct RecUser {
    const OocClass* cls;
};
OocWord UserSend(void*, std::uint16_t, OocWord, OocWord, OocWord a3) {
    if (auto* p = ooc_as<std::uint8_t>(a3)) {
        g_rec.replies.emplace_back(p, p + CM_KMFMes_GetLength(p));
        CM_KMFMes_Free(p);
    }
    return 0;
}
OocWord UserRelease(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    ++g_rec.released;
    return 0;
}
OocWord UserSelf(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(obj); }
OocWord UserLocal(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 1; }
const OocEvent kRecUserEvents[] = {{CL_SEND_WITH_RESOURCE, UserSend},
                                   {CL_RELEASE, UserRelease},
                                   {CL_DUPLICATE, UserSelf},
                                   {CL_IS_LOCAL, UserLocal},
                                   {0, nullptr}};
const OocClass RecUser_Class = {&RecUser_Class, &Object_Class, kRecUserEvents, 0, sizeof(RecUser), "RecUser"};
RecUser g_user{&RecUser_Class};

// ---- The session under test (OBEX_TASK) ----
std::uint8_t g_id;

ObxSvrKMF* K() {
    ObexInstance* inst = obex_instance_by_id(g_id);
    return inst ? &inst->kmf : nullptr;
}
ObexSession* Node() {
    for (ObexSession* s = obex_mhr()->sessions; s; s = s->next)
        if (s->id == g_id) return s;
    return nullptr;
}

// Session-machine states and procedure-machine states used below.
enum : std::uint16_t { K_IDLE = 1, K_CONNECT = 4, K_CONNECTED = 7, K_SERVER_PUT = 9, K_SERVER_GET = 10, K_SET_PATH = 11 };

ObexText* Text(const char* s) {
    std::vector<std::uint16_t> u(s, s + std::strlen(s) + 1);
    return obex_text_new(u.data(), static_cast<std::uint16_t>(u.size()));
}
std::string Str(const ObexText* t) {
    std::string s;
    if (!t) return "<null>";
    for (unsigned i = 1; i <= t[0] && t[i]; ++i) s += static_cast<char>(t[i]);
    return s;
}

// A new peer session whose session machine is in `state` with `procedure`,
// a pipe handle, the recording end point and (with `user`) the recording
// user. Runs in OBEX_TASK.
// The end point's pipe handle is the session's own (0x80 | id).
void NewSession(std::uint16_t state, std::uint8_t procedure, bool user = true, bool pipe_ = true) {
    g_rec = Record{};
    ObexSession* s = obex_session_new(OBEX_KIND_PEER);
    ASSERT_NE(s, nullptr);
    g_id = s->id;
    const std::uint8_t pipe = pipe_ ? static_cast<std::uint8_t>(0x80 | (s->id & 0x3F)) : OBEX_NO_PIPE;
    ObxSvrKMF* k = &s->instance->kmf;
    s->instance->pep.cls = &RecPep_Class;
    s->instance->pep.pipe_handle = pipe;
    // The node keeps no pipe: the link layer's answer to a pipe removal
    // (the end point's handle) then finds no session to end.
    s->pipe_handle = OBEX_NO_PIPE;
    k->machines[OBEX_SM_KMF_STATE].current = state;
    k->procedure = procedure;
    k->user = user ? &g_user : nullptr;
}
void EndSession() {
    if (ObxSvrKMF* k = K()) k->user = nullptr;
    obex_session_remove(g_id);
}
// The event to the session object (its active machine).
void Ev(std::uint16_t event, OocWord a1 = 0) { ooc_send(K(), event, a1, 0, 0); }
std::uint16_t State(unsigned machine) { return K()->machines[machine].current; }
bool Active(unsigned machine) { return K()->active == &K()->machines[machine]; }

std::uint8_t First(const Bytes& b) { return b.empty() ? 0 : b[0]; }
std::vector<std::uint8_t> Codes() {
    std::vector<std::uint8_t> c;
    for (const Bytes& p : g_rec.packets) c.push_back(First(p));
    return c;
}
// Message id (payload byte 1) and byte 3 of each reply to the user.
std::vector<std::pair<int, int>> Replies() {
    std::vector<std::pair<int, int>> r;
    for (const Bytes& p : g_rec.replies) r.emplace_back(p.size() > 1 ? p[1] : -1, p.size() > 3 ? p[3] : -1);
    return r;
}
using RV = std::vector<std::pair<int, int>>;
using CV = std::vector<std::uint8_t>;

// An indication of resource 0x36 to the local user, for the session.
std::optional<obh::Received> Indication(std::uint8_t message) {
    const std::uint8_t id = g_id;
    return obh::take(obh::Who::User, [message, id](const obh::Received& r) {
        return r.key == (0x3600 | message) && obh::pb(r.bytes, 2) == id;
    });
}
// The user's wait: wait state 82 and timer 82 with `ticks` left (read on a
// held clock right after the start).
void ExpectUserWait(std::uint16_t ticks) {
    EXPECT_EQ(obh::obex_read<int>([] { return Node() ? Node()->wait : -1; }), OBEX_VERSIT_IND_TIMER);
    EXPECT_EQ(obh::timer_left(OBEX_VERSIT_IND_TIMER), ticks);
}

// The body's start: the server up and able to make sessions.
bool Start() {
    obh::start();
    const bool ok = obh::obex_read<bool>([] {
        ObexSession* s = obex_session_new(OBEX_KIND_PEER);
        if (!s || !s->instance || !obex_mhr()) return false;
        obex_session_remove(s->id);
        return true;
    });
    if (!ok) ADD_FAILURE() << "the server makes no sessions";
    return ok;
}

// ---- An event a state does not list is ignored; the every-state list's
// action runs without a change of state ----
void UnlistedBody() {
    if (!Start()) return;
    struct Case {
        const char* what;
        unsigned machine;
        std::uint16_t state;
        std::uint16_t event;
        bool closes;  // the every-state action F: indication 0x27, procedure 0
    } const cases[] = {
        {"session machine, Connected, data sent", OBEX_SM_KMF_STATE, K_CONNECTED, OBEX_EV_DATA_SENT, false},
        {"ObxSvrGet, WaitObexGetReceived, connect response", OBEX_SM_SVR_GET, 5, OBEX_EV_USER_CONNECT_RESP, false},
        {"ObxSvrGet, WaitObexGetReceived, pipe closed", OBEX_SM_SVR_GET, 5, OBEX_EV_PIPE_CLOSED, true},
        {"ObxSvrPut, WaitObexPutReceived, user timeout", OBEX_SM_SVR_PUT, 4, OBEX_EV_USER_TIMEOUT, false},
        {"ObxSetPath, ServerSetPath, get data", OBEX_SM_SET_PATH, 2, OBEX_EV_USER_GET_DATA, false},
        {"ObxDiscRec, WaitDataSent, pipe closed", OBEX_SM_DISC_REC, 3, OBEX_EV_PIPE_CLOSED, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        obh::in_obex([&] {
            NewSession(K_CONNECTED, OBEX_PROC_CONNECTED);
            K()->active = &K()->machines[c.machine];
            K()->machines[c.machine].current = c.state;
            Ev(c.event);
            EXPECT_EQ(State(c.machine), c.state);
            EXPECT_TRUE(Active(c.machine));
            EXPECT_EQ(Codes(), CV{});
            EXPECT_EQ(Replies(), RV{});
            EXPECT_EQ(K()->procedure, c.closes ? OBEX_PROC_NONE : OBEX_PROC_CONNECTED);
        });
        if (c.closes) EXPECT_TRUE(Indication(0x27).has_value());
        obh::in_obex(EndSession);
    }
    obh::settle();
    EXPECT_TRUE(obh::received(obh::Who::User).empty());
}
TEST(ObexSm, UnlistedEventIgnoredUnlessInTheEveryStateList) { EXPECT_EQ(obh::run(UnlistedBody), 0); }

// ---- Connected: the peer's Abort, an unexpected request, the user's abort ----
void ConnectedBody() {
    if (!Start()) return;
    // The peer's Abort (code 0x20) and an unexpected request (0x40) are
    // answered with the code's response and the session stays Connected.
    for (std::uint8_t code : {std::uint8_t{0x20}, std::uint8_t{0x40}}) {
        SCOPED_TRACE(code);
        obh::in_obex([code] {
            NewSession(K_CONNECTED, OBEX_PROC_CONNECTED);
            K()->headers->code = code;
            Ev(OBEX_EV_PEER_ABORT);
            ASSERT_EQ(g_rec.packets.size(), 1u);
            EXPECT_EQ(g_rec.packets[0], (Bytes{static_cast<std::uint8_t>(code | 0x80), 0x00, 0x03}));
            EXPECT_EQ(State(OBEX_SM_KMF_STATE), K_CONNECTED);
            EXPECT_TRUE(Active(OBEX_SM_KMF_STATE));
            EXPECT_EQ(K()->procedure, OBEX_PROC_CONNECTED);
            EXPECT_EQ(Replies(), RV{});
            EndSession();
        });
    }
    // The user's abort (0x20 reaches the session as 0xC024): "abort done"
    // first, then the pipe is removed (wait state 6), or, without a pipe,
    // the session is removed by the sweep.
    obh::in_obex([] {
        NewSession(K_CONNECTED, OBEX_PROC_CONNECTED);
        Ev(OBEX_EV_USER_ABORT);
        EXPECT_EQ(Replies(), (RV{{0x22, 100}}));
        EXPECT_EQ(g_rec.released, 1);
        EXPECT_EQ(K()->user, nullptr);
        EXPECT_EQ(Node()->wait, OBEX_WAIT_PIPE_REMOVE);
        EXPECT_EQ(State(OBEX_SM_KMF_STATE), K_IDLE);
        EndSession();
    });
    std::uint8_t gone = 0;
    obh::in_obex([&] {
        NewSession(K_CONNECTED, OBEX_PROC_CONNECTED, true, false);
        gone = g_id;
        Ev(OBEX_EV_USER_ABORT);
        EXPECT_EQ(Replies(), (RV{{0x22, 100}}));
        EXPECT_EQ(Node()->wait, OBEX_WAIT_REMOVE);
        EXPECT_EQ(obex_mhr()->removal_pending, 1);
        K()->user = nullptr;
    });
    EXPECT_FALSE(obh::obex_read<bool>([&] { return obex_instance_by_id(gone) != nullptr; }));
}
TEST(ObexSm, ConnectedAnswersAbortsAndEndsOnTheUsersAbort) { EXPECT_EQ(obh::run(ConnectedBody), 0); }

// ---- Timer 82 without a user's answer ----
void TimeoutsBody() {
    if (!Start()) return;
    // A Connect that no user answers in 100 ticks is accepted.
    {
        kt::ClockHold hold;
        obh::in_obex([] {
            NewSession(K_IDLE, OBEX_PROC_NONE, false);
            Node()->service = 5;
            Ev(OBEX_EV_CONNECT_DONE);
            EXPECT_EQ(State(OBEX_SM_KMF_STATE), K_CONNECT);
            EXPECT_TRUE(Active(OBEX_SM_SVR_CON));
            EXPECT_EQ(State(OBEX_SM_SVR_CON), 2);
        });
        ExpectUserWait(100);
    }
    auto ind = Indication(0x04);
    ASSERT_TRUE(ind.has_value());
    EXPECT_EQ(obh::pb(ind->bytes, 3), 4);  // service kind 5
    EXPECT_EQ(obh::pb(ind->bytes, 4) << 8 | obh::pb(ind->bytes, 5), 1000);
    obh::timer_post(OBEX_VERSIT_IND_TIMER);
    obh::in_obex([] {
        ASSERT_EQ(g_rec.packets.size(), 1u);
        const Bytes& p = g_rec.packets[0];
        ASSERT_GE(p.size(), 7u);
        EXPECT_EQ(p[0], OBEX_RSP_OK);
        EXPECT_EQ(p[3], 0x10);  // version
        EXPECT_EQ(g_rec.report_sent, 1);
        EXPECT_EQ(K()->procedure, OBEX_PROC_CONNECTED);
        EXPECT_EQ(Node()->wait, OBEX_WAIT_NONE);
        EXPECT_EQ(State(OBEX_SM_SVR_CON), 4);
        Ev(OBEX_EV_DATA_SENT);  // the end point's report
        EXPECT_EQ(State(OBEX_SM_KMF_STATE), K_CONNECTED);
        EXPECT_TRUE(Active(OBEX_SM_KMF_STATE));
        EXPECT_EQ(State(OBEX_SM_SVR_CON), 1);
        EndSession();
    });
    EXPECT_EQ(obh::timer_left(OBEX_VERSIT_IND_TIMER), 0u);

    // A Put that no user answers in 50 ticks is refused 0xC3; the user hears
    // no "put done".
    {
        kt::ClockHold hold;
        obh::in_obex([] {
            NewSession(K_CONNECTED, OBEX_PROC_CONNECTED);
            K()->headers->name = Text("/telecom/x.vcf");
            K()->headers->body = obex_bytes_new("abc", 3);
            K()->procedure = OBEX_PROC_SERVER_PUT;
            Ev(OBEX_EV_PEER_PUT);
            EXPECT_EQ(State(OBEX_SM_KMF_STATE), K_SERVER_PUT);
            EXPECT_EQ(State(OBEX_SM_SVR_PUT), 2);
            EXPECT_NE(K()->headers->body, nullptr);  // kept for the user
            EXPECT_EQ(K()->headers->name, nullptr);
        });
        ExpectUserWait(50);
    }
    ind = Indication(0x11);
    ASSERT_TRUE(ind.has_value());
    obh::timer_post(OBEX_VERSIT_IND_TIMER);
    obh::in_obex([] {
        EXPECT_EQ(Codes(), CV{OBEX_RSP_FORBIDDEN});
        EXPECT_EQ(Replies(), RV{});
        EXPECT_EQ(State(OBEX_SM_KMF_STATE), K_CONNECTED);
        EXPECT_EQ(State(OBEX_SM_SVR_PUT), 1);
        EXPECT_EQ(K()->procedure, OBEX_PROC_CONNECTED);
        EXPECT_EQ(K()->headers->body, nullptr);
        EndSession();
    });

    // A Get of the root that no user answers in 50 ticks gets the server's
    // root folder listing; a Get elsewhere gets 0xC4.
    {
        kt::ClockHold hold;
        obh::in_obex([] {
            NewSession(K_CONNECTED, OBEX_PROC_CONNECTED, false);
            K()->headers->name = Text("/");
            K()->procedure = OBEX_PROC_SERVER_GET;
            Ev(OBEX_EV_PEER_GET);
            EXPECT_EQ(State(OBEX_SM_KMF_STATE), K_SERVER_GET);
            EXPECT_EQ(State(OBEX_SM_SVR_GET), 4);
        });
        ExpectUserWait(50);
    }
    ASSERT_TRUE(Indication(0x1B).has_value());
    obh::timer_post(OBEX_VERSIT_IND_TIMER);
    obh::in_obex([] {
        EXPECT_EQ(Codes(), CV{OBEX_RSP_CONTINUE});
        EXPECT_EQ(State(OBEX_SM_SVR_GET), 1);
        // The peer's final Get takes the listing.
        const std::uint8_t get[] = {0x83, 0x00, 0x03};
        obex_stk_receive(&K()->instance->stk, get, sizeof get);
        ASSERT_EQ(g_rec.packets.size(), 2u);
        const Bytes& p = g_rec.packets[1];
        EXPECT_EQ(First(p), OBEX_RSP_OK);
        const std::string text(p.begin(), p.end());
        EXPECT_NE(text.find(obex_root_listing), std::string::npos);
        EXPECT_EQ(State(OBEX_SM_KMF_STATE), K_CONNECTED);
        EndSession();
    });
    {
        kt::ClockHold hold;
        obh::in_obex([] {
            NewSession(K_CONNECTED, OBEX_PROC_CONNECTED, false);
            K()->headers->name = Text("/telecom/pb.vcf");
            K()->procedure = OBEX_PROC_SERVER_GET;
            Ev(OBEX_EV_PEER_GET);
            EXPECT_EQ(State(OBEX_SM_SVR_GET), 2);
        });
        ExpectUserWait(50);
    }
    ASSERT_TRUE(Indication(0x1B).has_value());
    obh::timer_post(OBEX_VERSIT_IND_TIMER);
    obh::in_obex([] {
        EXPECT_EQ(Codes(), CV{OBEX_RSP_NOT_FOUND});
        EXPECT_EQ(State(OBEX_SM_KMF_STATE), K_CONNECTED);
        EXPECT_EQ(K()->procedure, OBEX_PROC_CONNECTED);
        EndSession();
    });
}
TEST(ObexSm, UserWaitsRunOutAsTheirTimeoutsSay) { EXPECT_EQ(obh::run(TimeoutsBody), 0); }

// ---- SetPath: the user's answer and its absence ----
void SetPathBody() {
    if (!Start()) return;
    struct Case {
        const char* name;
        std::uint8_t flags;
        int answer;  // -1: no answer (timer 82 expires), else the result byte
        std::uint8_t code;
        const char* folder;  // afterwards
    } const cases[] = {
        {"/", 0, -1, OBEX_RSP_OK, "/"},
        {"/telecom/pb", 0, -1, OBEX_RSP_NOT_FOUND, "/telecom"},
        {"/telecom/pb", 0x02, 0xDB, OBEX_RSP_OK, "/telecom/pb"},
        {"/telecom/new", 0, 0xDC, OBEX_RSP_CREATED, "/telecom/new"},
        {"/telecom/pb", 0, 0x00, OBEX_RSP_FORBIDDEN, "/telecom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.answer));
        {
            kt::ClockHold hold;
            obh::in_obex([&] {
                NewSession(K_CONNECTED, OBEX_PROC_CONNECTED, false);
                void* old = K()->folder;
                obex_buf_free(&old);
                K()->folder = Text("/telecom");
                K()->headers->name = Text(c.name);
                K()->headers->flags = c.flags;
                Ev(OBEX_EV_PEER_SETPATH);
                EXPECT_EQ(State(OBEX_SM_KMF_STATE), K_SET_PATH);
                EXPECT_EQ(State(OBEX_SM_SET_PATH), std::string(c.name) == "/" ? 3 : 2);
            });
            ExpectUserWait(50);
        }
        auto ind = Indication(0x24);
        ASSERT_TRUE(ind.has_value());
        EXPECT_EQ(obh::pb(ind->bytes, 5), (c.flags & 0x02) ? 0xD9 : 0xD7);
        if (c.answer < 0) {
            obh::timer_post(OBEX_VERSIT_IND_TIMER);
        } else {
            obh::in_obex([&] {
                // As the handler does: the wait ends. The user sends no Name
                // back: the resolved one was kept when the indication went.
                obex_session_wait_end(Node(), OBEX_VERSIT_IND_TIMER);
                EXPECT_EQ(Str(K()->headers->name), c.name);
                ooc_send(&K()->machines[OBEX_SM_SET_PATH], OBEX_EV_USER_SETPATH_RESP, c.answer, 0, 0);
            });
        }
        obh::in_obex([&] {
            EXPECT_EQ(Codes(), CV{c.code});
            EXPECT_EQ(Str(K()->folder), c.folder);
            EXPECT_EQ(K()->headers->name, nullptr);
            EXPECT_EQ(State(OBEX_SM_KMF_STATE), K_CONNECTED);
            EXPECT_EQ(State(OBEX_SM_SET_PATH), 1);
            EXPECT_EQ(Node()->wait, OBEX_WAIT_NONE);
            EndSession();
        });
    }
}
TEST(ObexSm, SetPathFollowsTheUserOrTheRootRule) { EXPECT_EQ(obh::run(SetPathBody), 0); }

// ---- The MTAbort states: an Abort while the user is to answer is answered
// after the user's answer (or the time-out) ----
void AbortBody() {
    if (!Start()) return;
    struct Case {
        const char* what;
        std::uint16_t from;  // session machine state
        std::uint16_t start;  // event that starts the operation
        unsigned machine;
        std::uint8_t abort_code;  // 0x20 the peer's Abort, 0x40 unexpected
        std::uint16_t answer;     // the user's answer event, or 0xC031 the time-out
        std::uint8_t code_by_handler;  // what the handler leaves in the code byte before it
        std::uint8_t response;
        bool told;  // the user hears 0x23
        std::uint16_t after;  // session machine state afterwards
        std::uint8_t procedure;
        std::uint16_t mtabort;  // the machine's MTAbort state
    } const cases[] = {
        {"put, user accepts without data", K_CONNECTED, OBEX_EV_PEER_PUT, OBEX_SM_SVR_PUT, 0x20,
         OBEX_EV_USER_PUT_ACCEPT, 0x90, OBEX_RSP_OK, true, K_CONNECTED, OBEX_PROC_CONNECTED, 3},
        {"put, user accepts with data", K_CONNECTED, OBEX_EV_PEER_PUT, OBEX_SM_SVR_PUT, 0x40,
         OBEX_EV_USER_PUT_ACCEPT_DATA, 0x40, OBEX_RSP_BAD_REQUEST, true, K_CONNECTED, OBEX_PROC_CONNECTED, 3},
        {"put, no answer", K_CONNECTED, OBEX_EV_PEER_PUT, OBEX_SM_SVR_PUT, 0x20, OBEX_EV_USER_TIMEOUT, 0x20,
         OBEX_RSP_OK, false, K_CONNECTED, OBEX_PROC_CONNECTED, 3},
        {"get, user answers", K_CONNECTED, OBEX_EV_PEER_GET, OBEX_SM_SVR_GET, 0x40, OBEX_EV_USER_GET_RESP, 0xA0,
         OBEX_RSP_BAD_REQUEST, true, K_CONNECTED, OBEX_PROC_CONNECTED, 3},
        {"get, no answer", K_CONNECTED, OBEX_EV_PEER_GET, OBEX_SM_SVR_GET, 0x20, OBEX_EV_USER_TIMEOUT, 0x20,
         OBEX_RSP_OK, false, K_CONNECTED, OBEX_PROC_CONNECTED, 3},
        {"set path, user answers", K_CONNECTED, OBEX_EV_PEER_SETPATH, OBEX_SM_SET_PATH, 0x20,
         OBEX_EV_USER_SETPATH_RESP, 0x20, OBEX_RSP_OK, true, K_CONNECTED, OBEX_PROC_CONNECTED, 4},
        {"set path, no answer", K_CONNECTED, OBEX_EV_PEER_SETPATH, OBEX_SM_SET_PATH, 0x20, OBEX_EV_USER_TIMEOUT,
         0x20, OBEX_RSP_OK, false, K_CONNECTED, OBEX_PROC_CONNECTED, 4},
        // The Connect: afterwards no OBEX connection (procedure 0), Idle.
        {"connect, user answers", K_IDLE, OBEX_EV_CONNECT_DONE, OBEX_SM_SVR_CON, 0x20, OBEX_EV_USER_CONNECT_RESP,
         0x20, OBEX_RSP_OK, true, K_IDLE, OBEX_PROC_NONE, 3},
        // The Connect's time-out tells the user too (C in both rows).
        {"connect, no answer", K_IDLE, OBEX_EV_CONNECT_DONE, OBEX_SM_SVR_CON, 0x20, OBEX_EV_USER_TIMEOUT, 0x20,
         OBEX_RSP_OK, true, K_IDLE, OBEX_PROC_NONE, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        obh::in_obex([&] {
            NewSession(c.from, c.from == K_IDLE ? OBEX_PROC_NONE : OBEX_PROC_CONNECTED);
            K()->headers->name = Text("/telecom/x");
            Ev(c.start);
            ASSERT_TRUE(Active(c.machine));
            const std::uint16_t waiting = State(c.machine);
            K()->headers->code = c.abort_code;
            Ev(OBEX_EV_PEER_ABORT);
            (void)waiting;
            EXPECT_EQ(State(c.machine), c.mtabort);
            EXPECT_EQ(Codes(), CV{});
            if (c.answer == OBEX_EV_USER_TIMEOUT) {
                obex_timer_expired(OBEX_VERSIT_IND_TIMER);
            } else {
                obex_session_wait_end(Node(), OBEX_VERSIT_IND_TIMER);
                K()->headers->code = c.code_by_handler;
                Ev(c.answer, c.answer == OBEX_EV_USER_SETPATH_RESP ? 0xDB : 0);
            }
            EXPECT_EQ(Codes(), CV{c.response});
            EXPECT_EQ(Replies(), c.told ? (RV{{0x23, 0}}) : RV{});
            EXPECT_EQ(K()->user == nullptr, c.told);
            EXPECT_EQ(State(c.machine), 1);
            EXPECT_EQ(State(OBEX_SM_KMF_STATE), c.after);
            EXPECT_TRUE(Active(OBEX_SM_KMF_STATE));
            EXPECT_EQ(K()->procedure, c.procedure);
            EXPECT_EQ(Node()->wait, OBEX_WAIT_NONE);
            if (c.machine == OBEX_SM_SVR_CON) {
                // The aborted Connect left no connection: the peer's next
                // Connect is taken as a new one.
                Ev(OBEX_EV_CONNECT_DONE);
                EXPECT_EQ(State(OBEX_SM_KMF_STATE), K_CONNECT);
                EXPECT_TRUE(Active(OBEX_SM_SVR_CON));
                EXPECT_EQ(State(OBEX_SM_SVR_CON), 2);
            }
            EndSession();
        });
        obh::clear(obh::Who::User);
    }
}
TEST(ObexSm, AbortWhileTheUserIsToAnswerIsAnsweredAfterIt) { EXPECT_EQ(obh::run(AbortBody), 0); }

// ---- The server Put with its user: 0x11, 0x12, 0x13, 0x14, 0x15 ----
void PutFlowBody() {
    if (!Start()) return;
    {
        kt::ClockHold hold;
        obh::in_obex([] {
            NewSession(K_CONNECTED, OBEX_PROC_CONNECTED);
            K()->headers->name = Text("/telecom/pb/x.vcf");
            K()->headers->length = 6;
            K()->headers->body = obex_bytes_new("abc", 3);
            K()->final = 0;  // a non-final Put: the packet layer's procedure 6
            K()->procedure = OBEX_PROC_SERVER_PUT;
            Ev(OBEX_EV_PEER_PUT);
        });
        ExpectUserWait(50);
    }
    // 0x11: the headers without the body.
    auto ind = Indication(0x11);
    ASSERT_TRUE(ind.has_value());
    {
        ObexStdRec rec{};
        const Bytes& b = ind->bytes;
        ASSERT_TRUE(obex_std_unpack(b.data() + 8, static_cast<std::uint32_t>(b.size() - 8), &rec));
        std::vector<int> ids;
        for (unsigned i = 0; i < obex_rec_count(&rec); ++i) ids.push_back(rec.items[i].id);
        EXPECT_EQ(ids, (std::vector<int>{0xC3, 0x01, 0x08}));
        obex_items_free(rec.items, obex_rec_count(&rec));
    }
    obh::in_obex([] {
        // 0x12 accepting, with the body in the set: 0xC020; the body goes
        // to the user in 0x13, not the last part.
        obex_session_wait_end(Node(), OBEX_VERSIT_IND_TIMER);
        Ev(OBEX_EV_USER_PUT_ACCEPT_DATA);
        ASSERT_EQ(Replies(), (RV{{0x13, 0}}));
        ObexStdRec rec{};
        const Bytes& r = g_rec.replies[0];
        ASSERT_TRUE(obex_std_unpack(r.data(), static_cast<std::uint32_t>(r.size()), &rec));
        ASSERT_EQ(obex_rec_count(&rec), 1);
        EXPECT_EQ(rec.items[0].id, 0x48);
        EXPECT_EQ(std::string(rec.items[0].value, rec.items[0].value + rec.items[0].value_length), "abc");
        obex_items_free(rec.items, obex_rec_count(&rec));
        EXPECT_EQ(State(OBEX_SM_SVR_PUT), 5);
        EXPECT_EQ(Codes(), CV{});
        // 0x14 took it, more to come: Continue.
        Ev(OBEX_EV_USER_PUT_DATA_TAKEN);
        EXPECT_EQ(Codes(), CV{OBEX_RSP_CONTINUE});
        EXPECT_EQ(State(OBEX_SM_SVR_PUT), 4);
        // The peer's final Put.
        K()->headers->body = obex_bytes_new("def", 3);
        K()->final = 1;
        K()->procedure = OBEX_PROC_CONNECTED;
        Ev(OBEX_EV_PEER_PUT_NEXT);
        EXPECT_EQ(Replies(), (RV{{0x13, 0}, {0x13, 1}}));
        // 0x14 took the last part: OK, then "put done" and the user released.
        Ev(OBEX_EV_USER_PUT_LAST_TAKEN);
        EXPECT_EQ(Codes(), (CV{OBEX_RSP_CONTINUE, OBEX_RSP_OK}));
        EXPECT_EQ(Replies(), (RV{{0x13, 0}, {0x13, 1}, {0x15, 100}}));
        EXPECT_EQ(g_rec.released, 1);
        EXPECT_EQ(State(OBEX_SM_KMF_STATE), K_CONNECTED);
        EXPECT_TRUE(Active(OBEX_SM_KMF_STATE));
        EXPECT_EQ(State(OBEX_SM_SVR_PUT), 1);
        EndSession();
    });
    // The refusals: the user's byte 3 picks the response.
    struct Case {
        std::uint16_t event;
        std::uint8_t byte3;
        std::uint8_t code;
    } const cases[] = {
        {OBEX_EV_USER_PUT_REFUSE, 0x77, OBEX_RSP_TOO_LARGE},
        {OBEX_EV_USER_PUT_DATA_FAILED, 0x75, OBEX_RSP_NOT_ACCEPTABLE},
        {OBEX_EV_USER_PUT_DATA_FAILED, 0x76, OBEX_RSP_BAD_REQUEST},
        {OBEX_EV_USER_PUT_DATA_FAILED, 0x74, OBEX_RSP_FORBIDDEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte3);
        obh::in_obex([&] {
            NewSession(K_CONNECTED, OBEX_PROC_CONNECTED);
            K()->headers->body = obex_bytes_new("abc", 3);
            Ev(OBEX_EV_PEER_PUT);
            obex_session_wait_end(Node(), OBEX_VERSIT_IND_TIMER);
            if (c.event == OBEX_EV_USER_PUT_DATA_FAILED) Ev(OBEX_EV_USER_PUT_ACCEPT_DATA);
            g_rec.replies.clear();
            Ev(c.event, c.byte3);
            EXPECT_EQ(Codes(), CV{c.code});
            EXPECT_EQ(Replies(), (RV{{0x15, 100}}));
            EXPECT_EQ(State(OBEX_SM_KMF_STATE), K_CONNECTED);
            EXPECT_EQ(K()->procedure, OBEX_PROC_CONNECTED);
            EndSession();
        });
    }
}
TEST(ObexSm, ServerPutGoesThroughItsUser) { EXPECT_EQ(obh::run(PutFlowBody), 0); }

// ---- The phone as client: Connect and Put ----
// The connect result (payload bytes 4-5, 6-7 and 8) of the first reply.
std::vector<int> ConnectResult() {
    if (g_rec.replies.empty()) return {};
    const Bytes& r = g_rec.replies[0];
    if (r.size() < 12) return {r.size() > 1 ? r[1] : -1};
    return {r[1], r[4] << 8 | r[5], r[6] << 8 | r[7], r[8]};
}
void ClientBody() {
    if (!Start()) return;
    // The peer's Connect response: 0x20 (OK) connects, anything else does
    // not and the pipe goes.
    for (std::uint8_t code : {std::uint8_t{0x20}, std::uint8_t{0x43}}) {
        SCOPED_TRACE(code);
        obh::in_obex([code] {
            NewSession(K_IDLE, OBEX_PROC_NONE);
            Ev(OBEX_EV_CLIENT_REQ);
            EXPECT_TRUE(Active(OBEX_SM_CLIENT_CON));
            EXPECT_EQ(Codes(), CV{0x80});
            EXPECT_EQ(K()->procedure, OBEX_PROC_CONNECT_SENT);
            K()->headers->code = code;
            Ev(OBEX_EV_CONNECT_DONE);
            const bool ok = code == 0x20;
            EXPECT_EQ(ConnectResult(), (std::vector<int>{0x03, 1000, 1000, ok ? 100 : 101}));
            EXPECT_EQ(g_rec.released, 1);
            EXPECT_EQ(K()->procedure, ok ? OBEX_PROC_CONNECTED : OBEX_PROC_NONE);
            EXPECT_EQ(Node()->wait, ok ? OBEX_WAIT_NONE : OBEX_WAIT_PIPE_REMOVE);
            EXPECT_EQ(State(OBEX_SM_KMF_STATE), K_CONNECTED);
            EXPECT_TRUE(Active(OBEX_SM_KMF_STATE));
            EndSession();
        });
    }
    // A Put: headers, then the data, then the peer's final answer.
    obh::in_obex([] {
        NewSession(K_CONNECTED, OBEX_PROC_CONNECTED);
        K()->headers->name = Text("x.vcf");
        Ev(OBEX_EV_USER_PUT_REQ);
        EXPECT_EQ(State(OBEX_SM_KMF_STATE), 8);
        EXPECT_EQ(Codes(), CV{0x02});
        EXPECT_EQ(K()->procedure, OBEX_PROC_PUT_HEADERS);
        Ev(OBEX_EV_PEER_PUT_OK, 100);
        EXPECT_EQ(Replies(), (RV{{0x0E, 100}}));
        EXPECT_EQ(State(OBEX_SM_CLNT_PUT), 3);
        K()->user = &g_user;  // the user's put data (0x0F) takes it again
        K()->headers->body = obex_bytes_new("hello", 5);
        K()->final = 1;
        Ev(OBEX_EV_USER_PUT_DATA);
        ASSERT_EQ(g_rec.packets.size(), 2u);
        EXPECT_EQ(g_rec.packets[1], (Bytes{0x02, 0x00, 0x0B, 0x48, 0x00, 0x08, 'h', 'e', 'l', 'l', 'o'}));
        EXPECT_EQ(State(OBEX_SM_CLNT_PUT), 4);
        Ev(OBEX_EV_PEER_PUT_FINAL_OK, 115);
        EXPECT_EQ(Replies(), (RV{{0x0E, 100}, {0x10, 115}}));
        EXPECT_EQ(State(OBEX_SM_KMF_STATE), K_CONNECTED);
        EXPECT_EQ(State(OBEX_SM_CLNT_PUT), 1);
        EndSession();
    });
    // Refused at the headers: the operation ends.
    obh::in_obex([] {
        NewSession(K_CONNECTED, OBEX_PROC_CONNECTED);
        Ev(OBEX_EV_USER_PUT_REQ);
        Ev(OBEX_EV_PEER_PUT_REFUSED, 109);
        EXPECT_EQ(Replies(), (RV{{0x0E, 109}}));
        EXPECT_EQ(State(OBEX_SM_KMF_STATE), K_CONNECTED);
        EXPECT_EQ(State(OBEX_SM_CLNT_PUT), 1);
        EndSession();
    });
    // The user's abort: an OBEX Abort, and at its answer "abort done" and the
    // pipe removed.
    obh::in_obex([] {
        NewSession(K_CONNECTED, OBEX_PROC_CONNECTED);
        Ev(OBEX_EV_USER_PUT_REQ);
        Ev(OBEX_EV_PEER_PUT_OK, 100);
        K()->user = &g_user;
        Ev(OBEX_EV_USER_ABORT);
        EXPECT_EQ(Codes(), (CV{0x02, 0xFF}));
        EXPECT_EQ(State(OBEX_SM_CLNT_PUT), 5);
        Ev(OBEX_EV_PEER_PUT_OK, 100);
        EXPECT_EQ(Replies(), (RV{{0x0E, 100}, {0x22, 100}}));
        EXPECT_EQ(Node()->wait, OBEX_WAIT_PIPE_REMOVE);
        EndSession();
    });
    // The user's disconnect during the Put: the session machine goes to
    // DisconnectSent, which sends the Disconnect.
    obh::in_obex([] {
        NewSession(K_CONNECTED, OBEX_PROC_CONNECTED);
        Ev(OBEX_EV_USER_PUT_REQ);
        Ev(OBEX_EV_USER_DISCONNECT);
        EXPECT_EQ(State(OBEX_SM_KMF_STATE), 6);
        EXPECT_TRUE(Active(OBEX_SM_DISC_SENT));
        EXPECT_EQ(Codes(), (CV{0x02, 0x81}));
        EXPECT_EQ(Replies(), (RV{{0x08, 0}}));
        EndSession();
    });
}
TEST(ObexSm, ClientConnectAndPut) { EXPECT_EQ(obh::run(ClientBody), 0); }

// ---- Disconnects ----
void DisconnectBody() {
    if (!Start()) return;
    // The user's: "disconnect sent", the Disconnect, OS timer 84 for 80
    // ticks; the peer's answer or the expiry removes the pipe; the pipe's
    // close tells the user "disconnect done".
    for (bool answered : {true, false}) {
        SCOPED_TRACE(answered);
        {
            kt::ClockHold hold;
            obh::in_obex([] {
                NewSession(K_CONNECTED, OBEX_PROC_CONNECTED);
                Ev(OBEX_EV_USER_DISCONNECT);
                EXPECT_EQ(State(OBEX_SM_KMF_STATE), 6);
                EXPECT_EQ(Replies(), (RV{{0x08, 0}}));
                EXPECT_EQ(Codes(), CV{0x81});
                EXPECT_EQ(K()->procedure, OBEX_PROC_DISCONNECT_SENT);
                EXPECT_EQ(State(OBEX_SM_DISC_SENT), 2);
            });
            EXPECT_EQ(obh::timer_left(OBEX_CLIENT_DISCONNECT_TIMER), 80u);
        }
        if (answered)
            obh::in_obex([] { Ev(OBEX_EV_DISCONNECT_RESP); });
        else
            obh::timer_post(OBEX_CLIENT_DISCONNECT_TIMER);
        EXPECT_EQ(obh::timer_left(OBEX_CLIENT_DISCONNECT_TIMER), 0u);
        obh::in_obex([] {
            EXPECT_EQ(Node()->wait, OBEX_WAIT_PIPE_REMOVE);
            EXPECT_EQ(K()->procedure, OBEX_PROC_NONE);
            EXPECT_EQ(State(OBEX_SM_DISC_SENT), 1);
            Ev(OBEX_EV_PIPE_CLOSED);
            EXPECT_EQ(Replies(), (RV{{0x08, 0}, {0x09, 100}}));
            EXPECT_EQ(K()->user, nullptr);
            EndSession();
        });
    }
    // The peer's: indication 0x0A, 40 ticks for the user; the answer (or its
    // absence) gives OK once the end point reports it sent, then the pipe
    // goes.
    for (bool answered : {true, false}) {
        SCOPED_TRACE(answered);
        {
            kt::ClockHold hold;
            obh::in_obex([] {
                NewSession(K_CONNECTED, OBEX_PROC_CONNECTED, false);
                Ev(OBEX_EV_PEER_DISCONNECT);
                EXPECT_EQ(State(OBEX_SM_KMF_STATE), 5);
                EXPECT_EQ(State(OBEX_SM_DISC_REC), 2);
            });
            ExpectUserWait(40);
        }
        ASSERT_TRUE(Indication(0x0A).has_value());
        if (answered)
            obh::in_obex([] { Ev(OBEX_EV_USER_DISCONNECT_RESP); });
        else
            obh::timer_post(OBEX_VERSIT_IND_TIMER);
        obh::in_obex([] {
            EXPECT_EQ(Codes(), CV{OBEX_RSP_OK});
            EXPECT_EQ(g_rec.report_sent, 1);
            EXPECT_EQ(Node()->wait, OBEX_WAIT_NONE);
            Ev(OBEX_EV_DATA_SENT);
            EXPECT_EQ(Node()->wait, OBEX_WAIT_PIPE_REMOVE);
            EndSession();
        });
        EXPECT_EQ(obh::timer_left(OBEX_VERSIT_IND_TIMER), 0u);
    }
    // The peer gone while the user is to answer a Put: that wait ends, the
    // end point's send state is reset and the disconnect runs.
    {
        kt::ClockHold hold;
        obh::in_obex([] {
            NewSession(K_CONNECTED, OBEX_PROC_CONNECTED);
            Ev(OBEX_EV_PEER_PUT);
            EXPECT_EQ(Node()->wait, OBEX_VERSIT_IND_TIMER);
            Ev(OBEX_EV_PEER_DISCONNECT);
            EXPECT_EQ(g_rec.send_reset, 1);
            EXPECT_EQ(State(OBEX_SM_SVR_PUT), 1);
            EXPECT_EQ(State(OBEX_SM_KMF_STATE), 5);
            EXPECT_TRUE(Active(OBEX_SM_DISC_REC));
        });
        ExpectUserWait(40);  // the disconnect's own wait
    }
    ASSERT_TRUE(Indication(0x11).has_value());
    ASSERT_TRUE(Indication(0x0A).has_value());
    obh::in_obex(EndSession);
}
TEST(ObexSm, DisconnectsOfTheUserAndOfThePeer) { EXPECT_EQ(obh::run(DisconnectBody), 0); }

// ---- The server Get with its user: 0x1B, 0x1C, 0x1D, 0x1E, 0x1F ----
void GetFlowBody() {
    if (!Start()) return;
    obh::in_obex([] {
        NewSession(K_CONNECTED, OBEX_PROC_CONNECTED);
        K()->headers->name = Text("/telecom/pb.vcf");
        Ev(OBEX_EV_PEER_GET);
        EXPECT_EQ(State(OBEX_SM_SVR_GET), 2);
        // 0x1C: the handler ends the wait, sets OK and stores the Length.
        obex_session_wait_end(Node(), OBEX_VERSIT_IND_TIMER);
        K()->headers->code = OBEX_RSP_OK;
        K()->headers->length = 6;
        Ev(OBEX_EV_USER_GET_RESP);
        ASSERT_EQ(g_rec.packets.size(), 1u);
        EXPECT_EQ(g_rec.packets[0], (Bytes{0x90, 0x00, 0x08, 0xC3, 0x00, 0x00, 0x00, 0x06}));
        EXPECT_EQ(State(OBEX_SM_SVR_GET), 5);
        // The peer's final Get asks for data: 0x1D.
        Ev(OBEX_EV_PEER_GET_FINAL);
        EXPECT_EQ(Replies(), (RV{{0x1D, 0}}));
        // 0x1E with more to come: Continue with the body.
        K()->headers->body = obex_bytes_new("abc", 3);
        K()->final = 0;
        Ev(OBEX_EV_USER_GET_DATA);
        ASSERT_EQ(g_rec.packets.size(), 2u);
        EXPECT_EQ(g_rec.packets[1], (Bytes{0x90, 0x00, 0x09, 0x48, 0x00, 0x06, 'a', 'b', 'c'}));
        EXPECT_EQ(State(OBEX_SM_SVR_GET), 7);
        Ev(OBEX_EV_PEER_GET_FINAL);
        EXPECT_EQ(Replies(), (RV{{0x1D, 0}, {0x1D, 0}}));
        // The last part: OK with End of Body, "get done", Connected.
        K()->headers->body = obex_bytes_new("def", 3);
        K()->final = 1;
        Ev(OBEX_EV_USER_GET_LAST);
        ASSERT_EQ(g_rec.packets.size(), 3u);
        EXPECT_EQ(g_rec.packets[2], (Bytes{0xA0, 0x00, 0x09, 0x49, 0x00, 0x06, 'd', 'e', 'f'}));
        EXPECT_EQ(Replies(), (RV{{0x1D, 0}, {0x1D, 0}, {0x1F, 100}}));
        EXPECT_EQ(State(OBEX_SM_SVR_GET), 1);
        EXPECT_EQ(State(OBEX_SM_KMF_STATE), K_CONNECTED);
        EXPECT_TRUE(Active(OBEX_SM_KMF_STATE));
        EndSession();
    });
    ASSERT_TRUE(Indication(0x1B).has_value());
    // The user without data: Bad Request, and the Get ends.
    obh::in_obex([] {
        NewSession(K_CONNECTED, OBEX_PROC_CONNECTED);
        K()->headers->name = Text("/telecom/pb.vcf");
        Ev(OBEX_EV_PEER_GET);
        obex_session_wait_end(Node(), OBEX_VERSIT_IND_TIMER);
        K()->headers->code = OBEX_RSP_OK;
        Ev(OBEX_EV_USER_GET_RESP);
        Ev(OBEX_EV_PEER_GET_FINAL);
        Ev(OBEX_EV_USER_GET_NONE);
        EXPECT_EQ(Codes(), (CV{OBEX_RSP_CONTINUE, OBEX_RSP_BAD_REQUEST}));
        EXPECT_EQ(State(OBEX_SM_KMF_STATE), K_CONNECTED);
        EXPECT_EQ(K()->procedure, OBEX_PROC_CONNECTED);
        EndSession();
    });
    ASSERT_TRUE(Indication(0x1B).has_value());
}
TEST(ObexSm, ServerGetGoesThroughItsUser) { EXPECT_EQ(obh::run(GetFlowBody), 0); }

// ---- The connect indication's service code, and the device information
// and capability objects ----
void ServiceAndDevInfoBody() {
    if (!Start()) return;
    const std::pair<std::uint8_t, std::uint8_t> codes[] = {{0, 20}, {1, 27}, {2, 25}, {3, 25},
                                                           {4, 25}, {5, 4},  {6, 255}};
    for (const auto& [service, code] : codes) {
        SCOPED_TRACE(service);
        obh::in_obex([service = service] {
            NewSession(K_IDLE, OBEX_PROC_NONE, false);
            Node()->service = service;
            Ev(OBEX_EV_CONNECT_DONE);
        });
        auto ind = Indication(0x04);
        ASSERT_TRUE(ind.has_value());
        EXPECT_EQ(obh::pb(ind->bytes, 3), code);
        obh::in_obex(EndSession);
    }
    // 0xC059's argument picks the object; the server's own message 0xFA asks
    // for the device information, 0xC05C sends the object.
    for (bool capability : {false, true}) {
        SCOPED_TRACE(capability);
        obh::in_obex([capability] {
            NewSession(K_CONNECTED, OBEX_PROC_CONNECTED, false);
            Ev(OBEX_EV_PEER_DEVINFO, capability ? 1 : 0);
            EXPECT_EQ(State(OBEX_SM_KMF_STATE), 12);
            EXPECT_EQ(State(OBEX_SM_DEV_INFO), capability ? 3 : 2);
            Ev(OBEX_EV_DEVINFO_COMPLETE);
            EXPECT_EQ(State(OBEX_SM_DEV_INFO), 1);
            EXPECT_EQ(Codes(), CV{OBEX_RSP_CONTINUE});
            EXPECT_EQ(K()->procedure, OBEX_PROC_SERVER_GET);
            EndSession();
        });
    }
    // The peer's Abort before the object is there: answered at once.
    obh::in_obex([] {
        NewSession(K_CONNECTED, OBEX_PROC_CONNECTED, false);
        Ev(OBEX_EV_PEER_DEVINFO, 1);
        K()->headers->code = 0x20;
        Ev(OBEX_EV_PEER_ABORT);
        EXPECT_EQ(Codes(), CV{OBEX_RSP_OK});
        EXPECT_EQ(State(OBEX_SM_DEV_INFO), 1);
        EXPECT_EQ(State(OBEX_SM_KMF_STATE), K_CONNECTED);
        EndSession();
    });
    obh::settle();
}
TEST(ObexSm, ConnectServiceCodesAndTheServersOwnObjects) { EXPECT_EQ(obh::run(ServiceAndDevInfoBody), 0); }

// ---- Through the real handler and packet layer: the peer's Abort of a Put
// while the user is to answer, answered after the user's answer ----
void PeerAbortBody() {
    if (!Start()) return;
    // The pipe to the peer's end point, its frame size, the flow released.
    ASSERT_TRUE(obh::peer_name_add(obh::peer_name(0)));
    const auto query = obh::take(obh::Who::Peer, [](const obh::Received& r) {
        return r.key == 0xD960 && obh::pb(r.bytes, 3) == 5 && obh::pb(r.bytes, 4) == 1;
    });
    ASSERT_TRUE(query.has_value());
    const std::uint8_t h = obh::pb(query->bytes, 2);
    obh::peer_frame_size(h, 1000);
    ASSERT_TRUE(obh::take(obh::Who::Peer, [](const obh::Received& r) {
        return r.key == 0xD960 && obh::pb(r.bytes, 4) == 0 && obh::pb(r.bytes, 7) == 2;
    }));
    obh::clear(obh::Who::Peer);
    // The peer's Connect, accepted by the user.
    obh::peer_data(h, {0x80, 0x00, 0x07, 0x10, 0x00, 0x04, 0x00});
    const auto con = obh::take(obh::Who::User, obh::key_is(0x3604));
    ASSERT_TRUE(con.has_value());
    const std::uint8_t sid = obh::pb(con->bytes, 2);
    obh::user_send({0x01, 0x05, sid, 0, 0, 0, 0, 0});
    EXPECT_EQ(First(obh::peer_packet()), OBEX_RSP_OK);
    // A Put (Length 6), its indication; then the peer's Abort before the
    // user's answer: nothing goes to the peer yet.
    obh::peer_data(h, {0x02, 0x00, 0x08, 0xC3, 0x00, 0x00, 0x00, 0x06});
    ASSERT_TRUE(obh::take(obh::Who::User, obh::key_is(0x3611)).has_value());
    obh::peer_data(h, {0xFF, 0x00, 0x03});
    obh::settle();
    for (const obh::Received& r : obh::received(obh::Who::Peer)) EXPECT_NE(r.key, 0xD920) << "answered too early";
    // The user accepts the Put without data (the handler then sets Continue
    // as the code to send); the Abort is answered OK and the user told.
    obh::user_send({0x02, 0x12, sid, 0x00, 0, 0, 0, 0});
    EXPECT_EQ(obh::peer_packet(), (Bytes{OBEX_RSP_OK, 0x00, 0x03}));
    const auto told = obh::take(obh::Who::User, obh::key_is(0x3623));
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(obh::pb(told->bytes, 2), sid);
    EXPECT_EQ(obh::pb(told->bytes, 0), 0x02);  // the user's transaction
    // Connected again: the next Put is indicated.
    obh::peer_data(h, {0x02, 0x00, 0x08, 0xC3, 0x00, 0x00, 0x00, 0x06});
    EXPECT_TRUE(obh::take(obh::Who::User, obh::key_is(0x3611)).has_value());
}
TEST(ObexSm, PeerAbortOfAPutIsAnsweredAfterTheUsersAnswer) { EXPECT_EQ(obh::run(PeerAbortBody), 0); }

}  // namespace
