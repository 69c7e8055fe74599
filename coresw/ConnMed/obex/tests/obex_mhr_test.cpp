// The OBEX server's message handler in the started phone OS: a local user's
// requests, the peer's end-point names through the name service, pipe and
// media-control messages.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <optional>

#include "obex_harness.h"
#include "obex_server.h"
#include "zn.h"

namespace {

using obh::Bytes;
using obh::Event;
using obh::Who;

Bytes Payload(const obh::Received& r) { return Bytes(r.bytes.begin() + 8, r.bytes.end()); }

// Nothing more reached the user (after the server has handled what it got).
void ExpectNothingFor(Who who, const char* what) {
    obh::settle();
    EXPECT_TRUE(obh::received(who).empty()) << what << ": " << obh::received(who).size() << " messages";
    obh::clear(who);
}

// ---- The harness itself ----

void HarnessBody() {
    obh::start();
    EXPECT_EQ(obh::obex_read<os_task_id>([] { return os_running_task_get(); }), obh::kObexTask);
    EXPECT_NE(obh::obex_read<ObxSvrMHr*>(obex_mhr), nullptr);
    EXPECT_TRUE(obh::peer_name_add(obh::peer_name(9)));
    EXPECT_TRUE(obh::peer_name_remove(obh::peer_name(9)));
}

TEST(ObexHarness, StartsTheServerAndRunsWorkInItsTask) { EXPECT_EQ(obh::run(HarnessBody), 0); }

// ---- Common messages and unknown keys ----

void CommonBody() {
    obh::start();
    struct Case {
        const char* what;
        Bytes request;
        Bytes want;  // the answer's payload (its first bytes), empty: none
        std::size_t size;
    };
    const Case cases[] = {
        {"sub 0x12", {0x11, 0xF0, 0x12}, {0x11, 0xF0, 0x13, 4, 0x13, 0, 0, 0}, 8},
        {"unknown sub", {0x12, 0xF0, 0x07}, {0x12, 0xF0, 1, 0xF0, 0, 0x07, 0, 0}, 8},
        {"sub 1", {0x13, 0xF0, 0x01}, {}, 0},
        {"unknown key", {0x14, 0x99, 0x01, 0x00}, {0x14, 0xF0, 1, 0x99, 0, 0, 0, 0}, 8},
        {"common message without its sub-message", {0x15, 0xF0}, {}, 0},
        {"message without a message id", {0x16}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        obh::user_send(c.request);
        if (c.want.empty()) {
            ExpectNothingFor(Who::User, c.what);
            continue;
        }
        const auto a = obh::take(Who::User, obh::key_is(0x36F0));
        ASSERT_TRUE(a.has_value());
        EXPECT_EQ(Payload(*a), c.want);
        ExpectNothingFor(Who::User, c.what);
    }
    // Sub 2: the version reply, 137 bytes with the 55-byte banner.
    obh::user_send({0x17, 0xF0, 0x02});
    const auto v = obh::take(Who::User, obh::key_is(0x36F0));
    ASSERT_TRUE(v.has_value());
    const Bytes p = Payload(*v);
    ASSERT_EQ(p.size(), 137u);
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 10), (Bytes{0x17, 0xF0, 3, 7, 5, 0, 3, 1, 16, 55}));
    EXPECT_EQ(p[64], 0) << "the banner's terminating zero";
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(p.data() + 10)), 54u);
}

TEST(ObexHandler, CommonMessagesAndUnknownKeys) { EXPECT_EQ(obh::run(CommonBody), 0); }

// ---- Requests of a session ----

// The disconnect response's reply names the session the request named, with
// the request's transaction; a request for no session is dropped.
void DisconnectResponseBody() {
    obh::start();
    obh::in_obex([] {
        obex_session_new(OBEX_KIND_PEER);
        obex_session_new(OBEX_KIND_PEER);
        obh::record_active(1);
        obh::record_active(2);
    });
    obh::user_send({0x33, 0x0B, 2, 0});
    const auto r = obh::take(Who::User, obh::key_is(0x360C));
    ASSERT_TRUE(r.has_value());
    const Bytes p = Payload(*r);
    ASSERT_GE(p.size(), 4u);
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 4), (Bytes{0x33, 0x0C, 2, 100}));
    obh::settle();
    EXPECT_EQ(obh::events(), (std::vector<Event>{{2, false, OBEX_EV_USER_DISCONNECT_RESP}}));
    obh::user_send({0x34, 0x0B, 9, 0});
    ExpectNothingFor(Who::User, "a request for no session");
}

TEST(ObexHandler, DisconnectResponseReplyNamesItsSession) { EXPECT_EQ(obh::run(DisconnectResponseBody), 0); }

// The rows of the user's requests: the event each sends to the session's
// active machine, the reply it gives, what it changes.
void RequestRowsBody() {
    obh::start();
    struct Case {
        const char* what;
        Bytes request;  // byte 2 is session 1
        std::uint8_t wait_before;
        std::uint16_t event;
        std::uint64_t a1;
        std::uint16_t reply;  // key, 0: none
        std::uint8_t wait_after;
    };
    const Case cases[] = {
        {"connect response", {0x40, 0x05, 1, 0, 0, 0, 0, 0}, 82, OBEX_EV_USER_CONNECT_RESP, 0, 0x3606, 0},
        {"disconnect request", {0x41, 0x07, 1, 0}, 0, OBEX_EV_USER_DISCONNECT, 0, 0, 0},
        {"put request", {0x42, 0x0D, 1, 0, 0, 0, 0, 0}, 0, OBEX_EV_USER_PUT_REQ, 0, 0, 0},
        {"put data", {0x43, 0x0F, 1, 1, 0, 0, 0, 0}, 0, OBEX_EV_USER_PUT_DATA, 0, 0, 0},
        {"put response refusing", {0x44, 0x12, 1, 0x77, 0, 0, 0, 0}, 82, OBEX_EV_USER_PUT_REFUSE, 0x77, 0, 0},
        {"put response accepting, no body yet", {0x45, 0x12, 1, 0, 0, 0, 0, 0}, 82, OBEX_EV_USER_PUT_ACCEPT, 0, 0, 0},
        {"put data response, not the last part", {0x46, 0x14, 1, 0x73}, 0, OBEX_EV_USER_PUT_DATA_TAKEN, 0, 0, 0},
        {"put data response failing", {0x47, 0x14, 1, 0x70}, 0, OBEX_EV_USER_PUT_DATA_FAILED, 0x70, 0, 0},
        {"get response", {0x48, 0x1C, 1, 0, 0, 0, 0, 0}, 82, OBEX_EV_USER_GET_RESP, 0, 0, 0},
        {"get data response, more", {0x49, 0x1E, 1, 0, 0x78, 0, 0, 0}, 0, OBEX_EV_USER_GET_DATA, 0, 0, 0},
        {"get data response, last", {0x4A, 0x1E, 1, 1, 0x64, 0, 0, 0}, 0, OBEX_EV_USER_GET_LAST, 0, 0, 0},
        {"get data response, none", {0x4B, 0x1E, 1, 0, 0x00, 0, 0, 0}, 0, OBEX_EV_USER_GET_NONE, 0, 0, 0},
        {"abort request", {0x4C, 0x20, 1, 0}, 0, OBEX_EV_USER_ABORT, 0, 0x3621, 0},
        {"put response while the pipe end point waits", {0x4D, 0x12, 1, 0x77, 0, 0, 0, 0}, 81,
         OBEX_EV_USER_PUT_REFUSE, 0x77, 0, 81},
        // To the set-path machine, not the active one.
        {"set path response", {0x50, 0x25, 1, 0xDB, 0, 0, 0, 0}, 82, 0, 0, 0x3626, 0},
        // One byte short of the byte the row reads: dropped.
        {"set path response without its result", {0x51, 0x25, 1}, 82, 0, 0, 0, 82},
        {"put data without its final byte", {0x4E, 0x0F, 1}, 0, 0, 0, 0, 0},
        {"get data response without byte 4", {0x4F, 0x1E, 1, 1}, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        obh::in_obex([&c] {
            obh::sessions_remove_all();
            ObexSession* s = obex_session_new(OBEX_KIND_PEER);
            s->wait = c.wait_before;
            obh::record_active(1);
        });
        obh::events_clear();
        obh::user_send(c.request);
        if (c.reply != 0) {
            const auto r = obh::take(Who::User, obh::key_is(c.reply));
            ASSERT_TRUE(r.has_value());
            const Bytes p = Payload(*r);
            ASSERT_GE(p.size(), 3u);
            EXPECT_EQ(p[0], c.request[0]) << "the request's transaction";
            EXPECT_EQ(p[2], 1) << "the session";
        }
        ExpectNothingFor(Who::User, c.what);
        const std::vector<Event> want =
            c.event != 0 ? std::vector<Event>{{1, false, c.event, c.a1}} : std::vector<Event>{};
        EXPECT_EQ(obh::events(), want);
        const auto after = obh::obex_read<std::uint8_t>([] { return obex_mhr()->sessions->wait; });
        EXPECT_EQ(after, c.wait_after);
        if (c.event != 0) {
            const auto tid = obh::obex_read<std::uint8_t>(
                [] { return obex_mhr()->sessions->instance->kmf.user_transaction; });
            if (c.request[1] != 0x14) EXPECT_EQ(tid, c.request[0]) << "the transaction recorded";
        }
    }
    obh::in_obex(obh::sessions_remove_all);
}

TEST(ObexHandler, RequestRowsSendTheirEvents) { EXPECT_EQ(obh::run(RequestRowsBody), 0); }

// ---- End-point names of the name service ----

struct NameCase {
    const char* what;
    std::uint32_t name;
    bool session;
    std::uint8_t service;
};
const NameCase kNames[] = {
    {"byte 10 is 5, service 2", obh::peer_name(2), true, 2},
    {"byte 10 is 5, service 4", obh::peer_name(4), true, 4},
    {"the media module's form", obh::kMediaModuleName, true, 0},
    {"byte 10 is 4", 0xD9040400u, false, 0},
    {"byte 10 is 6, byte 8 not 0xD9", 0x00020600u, false, 0},
};
const NameCase* g_name = nullptr;

void NameBody() {
    obh::start();
    ASSERT_TRUE(obh::peer_name_add(g_name->name));
    obh::settle();
    struct Seen {
        unsigned count = 0;
        std::uint8_t kind = 0, service = 0, device = 0xFF, object = 0;
    };
    const auto seen = obh::obex_read<Seen>([] {
        Seen x;
        for (ObexSession* s = obex_mhr()->sessions; s != nullptr; s = s->next) {
            ++x.count;
            x.kind = s->kind;
            x.service = s->service;
            x.device = s->peer_device;
            x.object = s->peer_object;
        }
        return x;
    });
    if (!g_name->session) {
        EXPECT_EQ(seen.count, 0u);
        return;
    }
    EXPECT_EQ(seen.count, 1u);
    EXPECT_EQ(seen.kind, OBEX_KIND_PEER);
    EXPECT_EQ(seen.service, g_name->service);
    EXPECT_EQ(seen.device, ZN_DEV_OWN);
    EXPECT_EQ(seen.object, obh::kPeerObject);
}

TEST(ObexHandler, EndPointNamesThatCreateASession) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.what);
        g_name = &c;
        EXPECT_EQ(obh::run(NameBody), 0);
    }
}

// A name indication is read only as far as the message goes: 14 bytes hold
// the entry, 13 do not (and are dropped even with byte 10 = 5).
void ShortNameBody() {
    obh::start();
    Bytes ind = {0x25, 0x03, 0, 1, 0, 1, 0, 0, 0xD9, 0x02, 0x05, 0x00, ZN_DEV_OWN, obh::kPeerObject};
    obh::peer_raw(0xDB, Bytes(ind.begin(), ind.end() - 1));
    obh::settle();
    EXPECT_EQ(obh::obex_read<std::vector<std::uint8_t>>(obh::session_ids), std::vector<std::uint8_t>{});
    obh::peer_raw(0xDB, ind);
    obh::settle();
    EXPECT_EQ(obh::obex_read<std::vector<std::uint8_t>>(obh::session_ids), std::vector<std::uint8_t>{1});
}

TEST(ObexHandler, AShortNameIndicationIsDropped) { EXPECT_EQ(obh::run(ShortNameBody), 0); }

// ---- Pipe messages ----

// A pipe connect request with no session waiting for one is freed and not
// answered; with one, the session takes its pipe handle and stops waiting.
void PipeConnectBody() {
    obh::start();
    obh::settle();
    const auto before = obh::obex_read<std::uint32_t>([] { return kt::live_blocks(); });
    obh::peer_raw(0xD9, {0x10, 0x40, 0x07, 0x00});
    obh::settle();
    EXPECT_EQ(obh::obex_read<std::uint32_t>([] { return kt::live_blocks(); }), before);
    EXPECT_TRUE(obh::received(Who::Peer).empty()) << "answered";
    EXPECT_EQ(obh::obex_read<std::vector<std::uint8_t>>(obh::session_ids), std::vector<std::uint8_t>{});

    obh::in_obex([] {
        obex_session_new(OBEX_KIND_PEER);
        obex_session_new(OBEX_KIND_PEER)->wait = OBEX_WAIT_PIPE_CONNECT;
    });
    obh::peer_raw(0xD9, {0x11, 0x40, 0x07, 0x00});
    obh::settle();
    struct Got {
        std::uint8_t handle1, handle2, wait2;
    };
    const auto got = obh::obex_read<Got>([] {
        ObexSession* a = obex_mhr()->sessions;
        return Got{a->pipe_handle, a->next->pipe_handle, a->next->wait};
    });
    EXPECT_EQ(got.handle1, OBEX_NO_PIPE);
    EXPECT_EQ(got.handle2, 7);
    EXPECT_EQ(got.wait2, OBEX_WAIT_NONE);
}

TEST(ObexHandler, PipeConnectRequestGoesToTheWaitingSessionOnly) { EXPECT_EQ(obh::run(PipeConnectBody), 0); }

// Pipe removed (0x03, 0x62): the session of that pipe is marked and the
// sweep removes it.
void PipeRemovedBody() {
    obh::start();
    for (std::uint8_t msg : {std::uint8_t{0x03}, std::uint8_t{0x62}}) {
        SCOPED_TRACE(testing::Message() << "message " << int(msg));
        obh::in_obex([] {
            obex_session_new(OBEX_KIND_PEER)->pipe_handle = 4;
            obex_session_new(OBEX_KIND_PEER)->pipe_handle = 5;
        });
        obh::peer_raw(0xD9, {0x25, msg, 5, 0});
        obh::settle();
        EXPECT_EQ(obh::obex_read<std::vector<std::uint8_t>>(obh::session_ids).size(), 1u);
        EXPECT_EQ(obh::obex_read<std::uint8_t>([] { return obex_mhr()->sessions->pipe_handle; }), 4);
        obh::in_obex(obh::sessions_remove_all);
    }
}

TEST(ObexHandler, PipeRemovedMarksItsSessionForTheSweep) { EXPECT_EQ(obh::run(PipeRemovedBody), 0); }

// ---- The saved connect request ----

const Bytes kConnect19 = {0x21, 0x01, 0x19, ZN_DEV_OWN, obh::kPeerObject, 0, 0, 0};

// Before the peer's end point and pipe exist the request is kept, and the
// reply 0x02 comes only when the pipe to that peer has been enabled.
void SavedConnectBody() {
    obh::start();
    obh::peer_frame_size_answer(1024);
    obh::user_send(kConnect19);
    ExpectNothingFor(Who::User, "the connect request before the pipe");
    EXPECT_NE(obh::obex_read<std::uint8_t*>([] { return obex_mhr()->saved_connect; }), nullptr);
    // A second one while the first waits is dropped.
    const auto saved = obh::obex_read<std::uint8_t*>([] { return obex_mhr()->saved_connect; });
    obh::user_send({0x22, 0x01, 0x19, ZN_DEV_OWN, obh::kPeerObject, 0, 0, 0});
    ExpectNothingFor(Who::User, "a second connect request");
    EXPECT_EQ(obh::obex_read<std::uint8_t*>([] { return obex_mhr()->saved_connect; }), saved);

    ASSERT_TRUE(obh::peer_name_add(obh::kMediaModuleName));
    const auto r = obh::take(Who::User, obh::key_is(0x3602));
    if (!r) {
        for (const auto& m : obh::received(Who::Peer)) ADD_FAILURE() << "peer got " << std::hex << m.key;
        for (const auto& m : obh::received(Who::User)) ADD_FAILURE() << "user got " << std::hex << m.key;
        obh::in_obex([] {
            for (ObexSession* s = obex_mhr()->sessions; s; s = s->next)
                ADD_FAILURE() << "session " << int(s->id) << " wait " << int(s->wait) << " pipe " << int(s->pipe_handle)
                              << " kmf state " << s->instance->kmf.machines[0].current << " pc state "
                              << s->instance->kmf.machines[1].current << " pep " << s->instance->pep.machine.current;
        });
    }
    ASSERT_TRUE(r.has_value()) << "no reply once the pipe was enabled";
    const Bytes p = Payload(*r);
    ASSERT_GE(p.size(), 4u);
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 4), (Bytes{0x21, 0x02, 1, 100}));
    bool enabled = false;
    for (const auto& m : obh::received(Who::Peer)) enabled = enabled || m.key == 0xD946;
    EXPECT_TRUE(enabled) << "the reply came before the pipe's enabling";
    EXPECT_EQ(obh::obex_read<std::uint8_t*>([] { return obex_mhr()->saved_connect; }), nullptr);
    EXPECT_EQ(obh::obex_read<void*>([] { return obex_mhr()->saved_requester; }), nullptr);
    EXPECT_NE(obh::obex_read<void*>([] { return obex_mhr()->sessions->instance->kmf.user; }), nullptr);
}

TEST(ObexHandler, ConnectRequestSavedUntilThePipeIsEnabled) { EXPECT_EQ(obh::run(SavedConnectBody), 0); }

// The replay alone: a session in wait state 8 for that peer takes the saved
// request (its user the saved requester) and replies 0x02.
void ReplayBody() {
    obh::start();
    obh::user_send(kConnect19);
    obh::settle();
    obh::in_obex([] {
        ObexSession* s = obex_session_new(OBEX_KIND_PEER);
        s->peer_device = ZN_DEV_OWN;
        s->peer_object = obh::kPeerObject;
        s->wait = OBEX_WAIT_CLIENT_CONNECT_REQ;
        obh::record_active(1);
    });
    ExpectNothingFor(Who::User, "before the replay");
    obh::in_obex(obex_saved_connect_replay);
    const auto r = obh::take(Who::User, obh::key_is(0x3602));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(Bytes(r->bytes.begin() + 8, r->bytes.begin() + 12), (Bytes{0x21, 0x02, 1, 100}));
    obh::settle();
    ASSERT_EQ(obh::events().size(), 1u);
    EXPECT_EQ(obh::events()[0].event, OBEX_EV_CLIENT_REQ);
    EXPECT_EQ(obh::obex_read<std::uint8_t*>([] { return obex_mhr()->saved_connect; }), nullptr);
}

TEST(ObexHandler, SavedConnectRequestReplayed) { EXPECT_EQ(obh::run(ReplayBody), 0); }

// ---- Media control: the reply to the open-client-service command ----

void MediaReplyBody() {
    obh::start();
    struct Case {
        const char* what;
        Bytes reply;
        std::uint8_t wait_after;
        bool failed_event;
        bool timer;
    };
    const Case cases[] = {
        {"not possible now", {0x01, 0x0A, 0x14, 0x0C, 0x00}, 0, true, false},
        {"peer found, connecting", {0x01, 0x0A, 0x14, 0x0D, 0x00}, 83, false, true},
        {"no peer", {0x01, 0x0A, 0x14, 0x0D, 0x01}, 0, true, false},
        {"other result", {0x01, 0x0A, 0x14, 0x0E, 0x00}, 1, false, false},
        {"without byte 4", {0x01, 0x0A, 0x14, 0x0D}, 1, false, false},
    };
    // The 600 ticks read whole while the clock stands.
    kt::ClockHold hold;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        obh::in_obex([] {
            obh::sessions_remove_all();
            obex_session_new(OBEX_KIND_CLIENT)->wait = OBEX_WAIT_CLIENT_OPEN;
            obh::record_active(1);
        });
        obh::events_clear();
        obh::peer_raw(0xD7, c.reply);
        obh::settle();
        EXPECT_EQ(obh::obex_read<std::uint8_t>([] { return obex_mhr()->sessions->wait; }), c.wait_after);
        const std::vector<Event> want =
            c.failed_event ? std::vector<Event>{{1, false, OBEX_EV_IR_CLIENT_FAILED}} : std::vector<Event>{};
        EXPECT_EQ(obh::events(), want);
        EXPECT_EQ(obh::timer_left(OBEX_CLIENT_CONNECT_TIMER), c.timer ? 600u : 0u);
        obh::in_obex([] { (void)os_timer_stop(OBEX_CLIENT_CONNECT_TIMER); });
    }
    obh::in_obex(obh::sessions_remove_all);
}

TEST(ObexHandler, MediaCommandReplyRows) { EXPECT_EQ(obh::run(MediaReplyBody), 0); }

}  // namespace

namespace {

// ---- The peer's name removed ----

// With the pipe enabled and the session waiting for its user, the name's
// removal takes the pipe down; the pipe's removal marks the session and the
// sweep removes it.
void NameRemovedBody() {
    obh::start();
    obh::peer_frame_size_answer(1024);
    ASSERT_TRUE(obh::peer_name_add(obh::kMediaModuleName));
    ASSERT_TRUE(obh::take(Who::Peer, obh::key_is(0xD946)).has_value()) << "the pipe was not enabled";
    const auto waiting = [] {
        return obh::obex_read<std::uint8_t>([] { return obex_mhr()->sessions ? obex_mhr()->sessions->wait : 0; });
    };
    for (int i = 0; i < 50 && waiting() != OBEX_WAIT_CLIENT_CONNECT_REQ; ++i) obh::settle();
    ASSERT_EQ(waiting(), OBEX_WAIT_CLIENT_CONNECT_REQ);
    ASSERT_TRUE(obh::peer_name_remove(obh::kMediaModuleName));
    const auto gone = [] { return obh::obex_read<ObexSession*>([] { return obex_mhr()->sessions; }) == nullptr; };
    for (int i = 0; i < 200 && !gone(); ++i) obh::settle();
    EXPECT_TRUE(gone()) << "the session outlived its pipe";
    EXPECT_EQ(obh::obex_read<ObexDevInfo*>([] { return obex_server()->devinfo; }), nullptr);
}

TEST(ObexHandler, NameRemovedTakesThePipeAndTheSessionDown) { EXPECT_EQ(obh::run(NameRemovedBody), 0); }

// ---- Cut messages ----

// Every message the handler reads, cut after each of its bytes, from the
// link header on: each is handled or dropped, the server answers on.
void CutMessagesBody() {
    obh::start();
    obh::in_obex([] {
        ObexSession* s = obex_session_new(OBEX_KIND_PEER);
        s->pipe_handle = 1;
        s->peer_device = ZN_DEV_OWN;
        s->peer_object = obh::kPeerObject;
        s->wait = OBEX_VERSIT_IND_TIMER;
    });
    struct Whole {
        std::uint8_t resource;
        Bytes payload;
    };
    const Bytes name = {0, 1, 0, 1, 0, 0, 0xD9, 0x05, 0x00, 0x00, ZN_DEV_OWN, obh::kPeerObject, 0};
    auto with_name = [&name](std::uint8_t id) {
        Bytes b = {0x25, id};
        b.insert(b.end(), name.begin(), name.end());
        return b;
    };
    const Whole messages[] = {
        {0x36, {0x01, 0x01, 0x19, ZN_DEV_OWN, 0x61, 0, 0, 0}},
        {0x36, {0x02, 0x05, 1, 0, 0, 0, 0, 1, 0x42, 0, 0, 12, 0, 4, 0, 0, 't', 'e', 'x', 't'}},
        {0x36, {0x03, 0x0D, 1, 0, 0, 0, 0, 1, 0x08, 0, 0, 12, 0, 4, 0, 0, 0, 'a', 0, 0}},
        {0x36, {0x04, 0x0F, 1, 1, 0, 0, 0, 0}},
        {0x36, {0x05, 0x12, 1, 0x77, 0, 0, 0, 0}},
        {0x36, {0x06, 0x14, 1, 0x73}},
        {0x36, {0x07, 0x1C, 1, 0, 0, 0, 0, 0}},
        {0x36, {0x08, 0x1E, 1, 1, 0x78, 0, 0, 1, 0x48, 0, 0, 12, 0, 3, 0, 0, 1, 2, 3, 0}},
        {0x36, {0x09, 0x25, 1, 0xDB, 0, 0, 0, 0}},
        {0x36, {0x0A, 0xF0, 0x02}},
        {0x36, {0x01, 0xFB}},
        {0x36, {0x0B, 0x20, 1, 0}},
        {0xD9, {0x01, 0x01, 0x01, 0x00}},
        {0xD9, {0x25, 0x07, 0x01, 0x00}},
        {0xD9, {0x25, 0x60, 0x01, 5, 0, 0, 0, 1, 0}},
        {0xD9, {0x25, 0x20, 0x01, 0x80, 0x00, 0x03}},
        {0xD7, {0x25, 0x0A, 0x14, 0x0D, 0x00}},
        {0xDB, with_name(0x04)},
        {0xDB, with_name(0x03)},
        {0x1B, {0x25, 0x08, 0, 1, 'H', 0, 0, 3, 'a', 'b', 'c'}},
        {0x55, {0x25, 0x10, 1, 2, 3}},
    };
    for (const Whole& w : messages) {
        for (std::size_t n = 0; n <= w.payload.size(); ++n) {
            SCOPED_TRACE(testing::Message() << "resource 0x" << std::hex << int(w.resource) << " message 0x"
                                            << int(w.payload.size() > 1 ? w.payload[1] : 0) << std::dec << " cut to "
                                            << n);
            obh::peer_raw(w.resource, Bytes(w.payload.begin(), w.payload.begin() + static_cast<long>(n)));
            obh::settle();
        }
    }
    obh::clear(Who::Peer);
    obh::user_send({0x5A, 0xF0, 0x02});
    const auto v = obh::take(Who::User, obh::key_is(0x36F0));
    ASSERT_TRUE(v.has_value()) << "the server no longer answers";
    EXPECT_EQ(obh::payload_size(v->bytes), 137u);
}

TEST(ObexHandler, CutMessagesAreHandledOrDropped) { EXPECT_EQ(obh::run(CutMessagesBody), 0); }

}  // namespace

namespace {

// ---- Media control: the reply to the start request ----

std::mutex g_sent_lock;
std::vector<Bytes> g_sent;

void KeepMediaControl(std::uint8_t* m) {
    if (zn_resource(m) != 0xD7) return;
    std::lock_guard<std::mutex> g(g_sent_lock);
    g_sent.emplace_back(m, m + zn_size(m));
}

// The start request's reply has the server open the OBEX-type client
// service: command 0x09 from object 0x2A to object 0 of the own device.
void StartReplyBody() {
    obh::start();
    zn_set_trace_hook(KeepMediaControl);
    obh::peer_raw(0xD7, {0x25, 0x04, 0x14, 0x00});
    obh::settle();
    zn_set_trace_hook(nullptr);
    std::vector<Bytes> sent;
    {
        std::lock_guard<std::mutex> g(g_sent_lock);
        sent = g_sent;
    }
    std::vector<Bytes> commands;
    for (const Bytes& m : sent)
        if (obh::id(m) == 0x09) commands.push_back(m);
    ASSERT_EQ(commands.size(), 1u);
    const Bytes& c = commands[0];
    ASSERT_GE(c.size(), 13u);
    EXPECT_EQ(Bytes(c.begin() + 8, c.begin() + 13), (Bytes{0xFE, 0x09, 0x14, 0x0C, 0x04}));
    EXPECT_EQ(zn_sobj(c.data()), OBEX_OBJECT);
    EXPECT_EQ(zn_robj(c.data()), 0);
    EXPECT_EQ(zn_rdev(c.data()) & 0xFC, ZN_DEV_OWN);
}

TEST(ObexHandler, StartReplyOpensTheClientService) { EXPECT_EQ(obh::run(StartReplyBody), 0); }

}  // namespace

namespace {

// ---- Rows that go to other machines than the active one ----

// Continue sending (the server's own 0xFB) goes to the session's pipe end
// point; a failed pipe creation (0x01 with a cause) to the active machine of
// the session whose id the answer echoes.
void OtherMachinesBody() {
    obh::start();
    obh::in_obex([] {
        obex_session_new(OBEX_KIND_PEER);
        obex_session_new(OBEX_KIND_PEER);
        for (std::uint8_t id = 1; id <= 2; ++id) {
            obh::record_active(id);
            obh::record_pep(id);
        }
    });
    obh::events_clear();
    obh::in_obex([] { obex_self_send(2, 0xFB); });
    obh::settle();
    EXPECT_EQ(obh::events(), (std::vector<Event>{{2, true, OBEX_PEP_SEND}}));
    obh::events_clear();
    obh::peer_raw(0xD9, {0x01, 0x01, 0x05, 0x03});
    obh::settle();
    EXPECT_EQ(obh::events(), (std::vector<Event>{{1, false, OBEX_EV_PIPE_CREATE_FAILED, 3}}));
    obh::events_clear();
    // For no session, and one byte short of the cause: nothing.
    obh::peer_raw(0xD9, {0x07, 0x01, 0x05, 0x03});
    obh::peer_raw(0xD9, {0x02, 0x01, 0x05});
    obh::in_obex([] { obex_self_send(9, 0xFB); });
    obh::settle();
    EXPECT_TRUE(obh::events().empty());
}

TEST(ObexHandler, ContinueSendingAndPipeCreationFailure) { EXPECT_EQ(obh::run(OtherMachinesBody), 0); }

}  // namespace

namespace {

// A fresh connect request of type 0x19 for a session waiting in wait state
// 8 takes its own sender as the user; the requester of another, saved
// request stays with that request.
void FreshConnectBody() {
    obh::start();
    // Saved: for a peer object that has no session.
    obh::user_send({0x61, 0x01, 0x19, ZN_DEV_OWN, 0x7E, 0, 0, 0});
    obh::settle();
    obh::in_obex([] {
        ObexSession* s = obex_session_new(OBEX_KIND_PEER);
        s->peer_device = ZN_DEV_OWN;
        s->peer_object = obh::kPeerObject;
        s->wait = OBEX_WAIT_CLIENT_CONNECT_REQ;
    });
    obh::user_send(kConnect19);
    const auto r = obh::take(Who::User, obh::key_is(0x3602));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(Bytes(r->bytes.begin() + 8, r->bytes.begin() + 12), (Bytes{0x21, 0x02, 1, 100}));
    obh::settle();
    EXPECT_NE(obh::obex_read<std::uint8_t*>([] { return obex_mhr()->saved_connect; }), nullptr);
    EXPECT_NE(obh::obex_read<void*>([] { return obex_mhr()->saved_requester; }), nullptr)
        << "the saved request lost its requester";
    EXPECT_NE(obh::obex_read<void*>([] { return obex_mhr()->sessions->instance->kmf.user; }), nullptr);
}

TEST(ObexHandler, FreshConnectRequestKeepsItsOwnUser) { EXPECT_EQ(obh::run(FreshConnectBody), 0); }

}  // namespace
