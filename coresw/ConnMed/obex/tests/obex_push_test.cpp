// The phone as infrared OBEX client, with Debian's OpenOBEX as the OBEX
// server of the test peer on the simulated infrared line. The peer answers
// the phone's discovery as a secondary; its IAS gives "IrDA:OBEX" on an
// LSAP of its own, where it takes the phone's TinyTP connection and hands
// the SDUs to OpenOBEX, whose answers go back under the phone's credit.
//
// The media path: a test object in the place of the OBEX server starts
// infrared through the media module and opens the client service; the
// manager discovers the peer, asks its IAS and, once the test object has
// created and enabled the pipe to the media module's end point, connects
// TinyTP; the OBEX packets the test object writes into the pipe reach
// OpenOBEX whole.
//
// The OBEX server's client side: OBEX_TASK with the real server and a local
// OBEX user (the shared OBEX harness's test task) beside the stack's tasks
// and the media module. The user's connect request of type 0x14 has the
// server start infrared, open the client service, create and enable the
// pipe to the media module's end point and send the OBEX Connect; the
// user's Put reaches OpenOBEX whole; its disconnect ends the session. A
// client connection that finds no peer ends with the connect result 105.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "cm_pipe.h"
#include "irda_link_support.h"
#include "irda_mgr.h"
#include "irda_mm.h"
#include "irda_peer.h"
#include "irda_pipe_end.h"
#include "irda_scenario_support.h"
#include "irda_harness.h"
#include "irda_tasks.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "obex_harness.h"
#include "obex_peer_server.h"
#include "obex_server.h"
#include "os_hw.h"
#include "zn.h"

namespace {

using irpeer::Bytes;
using irda_scenario::on_phone;
using irda_scenario::phone_read;
namespace pe = irpipe_end;
using namespace irlink;

constexpr std::uint32_t kPeerAddress = 0x0BE70B1E;
constexpr std::uint8_t kPeerObexLsap = 0x0B;

// The peer with OpenOBEX behind its TinyTP data service.
struct Peer {
    irpeer::Station station{kPeerAddress, "ObexPeer", {0x84, 0x20}};
    obpeer::PeerServer obex{[this](const Bytes& b) { station.sdu_send(b); }};
    Peer() {
        station.phone_clock = os_hw_time_ms_get;
        station.ttp_service("IrDA:OBEX", kPeerObexLsap);
        station.on_sdu = [this](const Bytes& b) { obex.feed(b); };
    }
};

std::uint16_t be16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]); }

void put16(Bytes& b, std::size_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

// An OBEX packet: the code, its length, the rest.
Bytes packet(std::uint8_t code, const Bytes& rest) {
    Bytes p{code};
    put16(p, rest.size() + 3);
    p.insert(p.end(), rest.begin(), rest.end());
    return p;
}
void header_bytes(Bytes& p, std::uint8_t id, const Bytes& v) {
    p.push_back(id);
    put16(p, v.size() + 3);
    p.insert(p.end(), v.begin(), v.end());
}
void header_name(Bytes& p, const std::string& s) {
    Bytes u;
    for (char c : s) {
        u.push_back(0);
        u.push_back(static_cast<std::uint8_t>(c));
    }
    u.push_back(0);
    u.push_back(0);
    header_bytes(p, 0x01, u);
}
void header4(Bytes& p, std::uint8_t id, std::uint32_t v) {
    p.push_back(id);
    for (int s = 24; s >= 0; s -= 8) p.push_back(static_cast<std::uint8_t>(v >> s));
}

Bytes pattern(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 13 + i / 253);
    return b;
}

// The next whole OBEX packet in the pipe data that reaches the test object
// (bounded); empty when none came.
Bytes pipe_packet() {
    static Bytes held;
    Bytes got = pipe_data_until({}, held.size() >= 3 ? 0 : 3 - held.size(), 30000);
    held.insert(held.end(), got.begin(), got.end());
    if (held.size() < 3) return {};
    const std::size_t n = be16(held, 1);
    if (held.size() < n) {
        got = pipe_data_until({}, n - held.size(), 30000);
        held.insert(held.end(), got.begin(), got.end());
    }
    if (held.size() < n || n < 3) return {};
    Bytes p(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(n));
    held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(n));
    return p;
}

// OBEX bytes into the pipe, cut to the slot's frame size.
void pipe_write(std::uint8_t handle, const Bytes& data) {
    std::size_t frame = slot().frame_size;
    if (frame == 0) frame = 255;
    for (std::size_t at = 0; at < data.size(); at += frame) {
        const std::size_t n = std::min(frame, data.size() - at);
        pipe_data(pe::kObex, handle,
                  Bytes(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + n)));
    }
}

// ---- Steps ----

// The start request from the test object (in the OBEX server's place); the
// media module answers once the stack is open.
void start_infrared() {
    on_phone([] {
        EXPECT_EQ(pe::send(pe::msg(0, 0, 0, ZN_MEDIA_CONTROL, 0, pe::kObex, {0x25, IRDA_MC_START, IRDA_MM_MEDIA, 0})),
                  ZN_OK);
    });
    const auto reply = pe::take(with_id(ZN_MEDIA_CONTROL, IRDA_MC_START_REPLY), nullptr, 60000);
    ASSERT_TRUE(reply) << "no start reply";
    EXPECT_EQ(pe::payload(reply->bytes)[3], 0);
    EXPECT_EQ(mm_state(), IRDA_MM_STARTED);
}

// Command 0x09, open a client service (0x0C) of the OBEX type (4); the
// reply; the end point the media module registers for the peer found.
EndPoint open_client_service(Peer& peer) {
    on_phone([] {
        EXPECT_EQ(pe::send(pe::msg(0, 0, 0, ZN_MEDIA_CONTROL, 0, pe::kObex,
                                   {0xFE, IRDA_MC_COMMAND, IRDA_MM_MEDIA, 0x0C, 0x04})),
                  ZN_OK);
    });
    const auto reply = pe::take(with_id(ZN_MEDIA_CONTROL, IRDA_MC_COMMAND_REPLY), nullptr, 120000);
    EXPECT_TRUE(reply) << "no reply to the open-client-service command";
    if (reply) {
        const Bytes p = pe::payload(reply->bytes);
        // 0x0D with byte 4 = 0: the peer is being connected (the OBEX
        // server reads byte 4).
        EXPECT_GE(p.size(), 5u);
        if (p.size() >= 5) {
            EXPECT_EQ(p[3], 0x0D) << "the client service did not open";
            EXPECT_EQ(p[4], 0);
        }
    }
    EndPoint ep;
    EXPECT_TRUE(kt::wait_until(
        [&] {
            ep = end_point(0xD9050000);
            return ep.found;
        },
        120000))
        << "the media module's end point is not in the name service";
    const auto s = peer.station.served();
    std::vector<std::pair<std::string, std::string>> asked;
    for (const auto& q : s.queries) asked.emplace_back(q.cls, q.attr);
    EXPECT_NE(std::find(asked.begin(), asked.end(), std::make_pair(std::string("IrDA:OBEX"), std::string("IrDA:TinyTP:LsapSel"))),
              asked.end());
    return ep;
}

// ---- The media path with a test object in the OBEX server's place ----

void media_path() {
    Peer peer;
    peer.station.attach();
    irda_scenario::before_work_set([&] { peer.station.release(); });
    struct Reset {
        ~Reset() { irda_scenario::before_work_set(nullptr); }
    } reset;
    irlink::link_start();
    start_infrared();
    if (::testing::Test::HasFatalFailure()) return;
    peer.station.serve(1);
    const EndPoint ep = open_client_service(peer);
    ASSERT_TRUE(ep.found);
    EXPECT_EQ(ep.object, IRDA_OBJ_OBEX);

    // The slot opened for the client waits with the module started: the
    // pipe's connect is the peer's first service.
    EXPECT_EQ(mm_state(), IRDA_MM_STARTED);
    EXPECT_EQ(slot().state, IRDA_SLOT_EP_CREATED);
    EXPECT_EQ(peer.station.served().svc_connects, 0u);
    const std::uint8_t h = pipe_create(pe::kObex, 0x21, ep, 5);
    ASSERT_NE(h, 255);
    ASSERT_TRUE(pipe_enable(pe::kObex, 0x31, h));
    ASSERT_TRUE(kt::wait_until([&] { return peer.station.served().svc_connects >= 1; }, 60000))
        << "the phone did not connect TinyTP to the peer's OBEX LSAP";
    ASSERT_TRUE(kt::wait_until([] { return slot().state == IRDA_SLOT_CONNECTED; }, 30000));

    // Connect: OpenOBEX answers Success with its own version and size.
    pipe_write(h, packet(0x80, {0x10, 0x00, 0x04, 0x00}));
    const Bytes connected = pipe_packet();
    ASSERT_GE(connected.size(), 7u);
    EXPECT_EQ(connected[0], 0xA0);
    EXPECT_EQ(connected[3], 0x10);

    // A Put of 3000 bytes in three packets: Continue, Continue, Success.
    const Bytes body = pattern(3000);
    Bytes first;
    header_name(first, "push.bin");
    header4(first, 0xC3, static_cast<std::uint32_t>(body.size()));
    header_bytes(first, 0x48, Bytes(body.begin(), body.begin() + 900));
    pipe_write(h, packet(0x02, first));
    EXPECT_EQ(pipe_packet(), (Bytes{0x90, 0x00, 0x03}));
    Bytes second;
    header_bytes(second, 0x48, Bytes(body.begin() + 900, body.begin() + 1900));
    pipe_write(h, packet(0x02, second));
    EXPECT_EQ(pipe_packet(), (Bytes{0x90, 0x00, 0x03}));
    Bytes last;
    header_bytes(last, 0x49, Bytes(body.begin() + 1900, body.end()));
    pipe_write(h, packet(0x82, last));
    EXPECT_EQ(pipe_packet(), (Bytes{0xA0, 0x00, 0x03}));
    ASSERT_TRUE(peer.obex.wait([](const auto& r) { return !r.puts.empty(); }, 30000));
    const auto r = peer.obex.record();
    ASSERT_EQ(r.puts.size(), 1u);
    EXPECT_EQ(r.puts[0].name, "push.bin");
    ASSERT_TRUE(r.puts[0].length);
    EXPECT_EQ(*r.puts[0].length, body.size());
    EXPECT_EQ(r.puts[0].body, body);

    pipe_write(h, packet(0x81, {}));
    EXPECT_EQ(pipe_packet(), (Bytes{0xA0, 0x00, 0x03}));
    EXPECT_EQ(peer.obex.record().disconnects, 1u);

    // The peer's answers went under the phone's credit only.
    const auto s = peer.station.served();
    EXPECT_GE(s.svc_pdus_sent, 5u);
    EXPECT_LE(s.svc_pdus_sent, s.svc_credit_granted);
    EXPECT_GE(s.svc_send_credit, 0);
    EXPECT_GE(s.svc_sdus, 5u);  // the media module cuts packets to its frame size
    pipe_remove(pe::kObex, 0x22, h);
    EXPECT_TRUE(kt::wait_until([] { return slot().state == IRDA_SLOT_FREE; }, 60000));
    peer.station.stop_serving();
    EXPECT_EQ(peer.station.bad_frames(), 0u);
    peer.station.detach();
}

TEST(ObexPushMedia, TestObjectPushesThroughTheMediaModuleToOpenObex) {
    kt::Tables t;
    irlink::tables(t, media_path);
    EXPECT_EQ(kt::run_phone(t, 280000), 0);
}

// ---- The OBEX server's client side, with a local OBEX user ----

// Resource-0x36 payloads of the user. An item: id, a reserved byte, the
// item size and the value length (big-endian), two reserved bytes, the
// value padded to a multiple of 4.
void item(Bytes& p, std::uint8_t id, const Bytes& value) {
    const std::size_t size = 8 + ((value.size() + 3) & ~std::size_t{3});
    p.push_back(id);
    p.push_back(0);
    put16(p, size);
    put16(p, value.size());
    p.push_back(0);
    p.push_back(0);
    p.insert(p.end(), value.begin(), value.end());
    p.resize(p.size() + (size - 8 - value.size()), 0);
}
Bytes u32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}
Bytes ucs2_item_value(const std::string& s) {
    Bytes u;
    for (char c : s) {
        u.push_back(0);
        u.push_back(static_cast<std::uint8_t>(c));
    }
    u.push_back(0);
    u.push_back(0);
    return u;
}
// A standard-layout message: {tid, id, session, fields 3..6, item count}.
Bytes standard(std::uint8_t tid, std::uint8_t id, std::uint8_t session, std::uint8_t b3, std::uint8_t count) {
    return {tid, id, session, b3, 0, 0, 0, count};
}


// The next message of that key to the user (bounded), or a failed check.
std::optional<obh::Received> user_reply(std::uint16_t key, std::uint32_t limit_ms = 60000) {
    auto r = obh::take(obh::Who::User, obh::key_is(key), limit_ms);
    EXPECT_TRUE(r) << "no message " << std::hex << key << " to the user";
    return r;
}

// Waits for a condition of the peer side, the test task handling its
// messages meanwhile (the phone's time goes on).
bool wait_peer(const std::function<bool()>& done, std::uint32_t limit_ms = 60000) {
    const std::int64_t until = kt::now_us() + std::int64_t{limit_ms} * 1000;
    while (!done()) {
        if (kt::now_us() > until) return false;
        obh::idle_ticks(2);
    }
    return true;
}

// The session list in OBEX_TASK: ids and wait states.
std::vector<std::pair<std::uint8_t, std::uint8_t>> sessions() {
    return obh::obex_read<std::vector<std::pair<std::uint8_t, std::uint8_t>>>([] {
        std::vector<std::pair<std::uint8_t, std::uint8_t>> v;
        for (const ObexSession* s = obex_mhr() ? obex_mhr()->sessions : nullptr; s; s = s->next) v.emplace_back(s->id, s->wait);
        return v;
    });
}

// Where the client connection stands, on stderr (after a failed wait).
void client_report(Peer* peer) {
    std::string list;
    for (const auto& [id, wait] : sessions()) list += " " + std::to_string(id) + "/" + std::to_string(wait);
    const auto mm = obh::obex_read<std::pair<std::uint8_t, std::uint8_t>>([] { return std::make_pair(irda_mm.state, irda_mm.slot.state); });
    std::fprintf(stderr, "[obex push] %u ms: sessions%s; media module %u, slot %u; manager %u\n", os_hw_time_ms_get(),
                 list.c_str(), unsigned(mm.first), unsigned(mm.second), unsigned(obh::obex_read<std::uint8_t>([] { return irda_mgr_mode_get(); })));
    if (peer != nullptr) {
        const auto v = peer->station.served();
        std::fprintf(stderr, "[obex push] peer: xid %u, snrm %u, ias %u, service connects %u, sdus %u, pdus sent %u, credit %d, waits %u\n",
                     v.xid_slots, v.snrm, v.ias_queries, v.svc_connects, v.svc_sdus, v.svc_pdus_sent, v.svc_send_credit,
                     v.svc_credit_waits);
    }
    for (const auto& r : obh::received(obh::Who::User)) std::fprintf(stderr, "[obex push] user has %04x\n", unsigned(r.key));
}

// The connect request of type 0x14 and its reply 0x02 (session id, 100):
// the session's id.
std::uint8_t client_connect_request(std::uint8_t tid, const Bytes& target = {}) {
    Bytes request = standard(tid, 0x01, 0x14, 0, target.empty() ? 0 : 1);
    if (!target.empty()) item(request, 0x46, target);
    obh::user_send(request);
    const auto accepted = user_reply(0x3602);
    if (!accepted) return 0;
    EXPECT_EQ(obh::pb(accepted->bytes, 0), tid);
    EXPECT_EQ(obh::pb(accepted->bytes, 3), 100);
    return obh::pb(accepted->bytes, 2);
}

// The server and its message handler are built (their class descriptors
// filled); until then the client cases have nothing to run.
bool server_built() { return ObexServer_Class.classSelf != nullptr && ObxSvrMHr_Class.classSelf != nullptr; }

// The task table of the OBEX harness with the stack's tasks and the media
// module beside it.
void client_tables(kt::Tables& t, void (*body)()) {
    obh::tables(t, body);
    irda_test::timers(t);
    irda_test::tasks(t, IRDA_TASK_entry, IRDA_MGR_TASK_entry);
    const os_kernel_tables& phone = os_builtin_tables;
    const unsigned i = IRDA_ZN_TASK - OS_FIRST_STATIC_TASK;
    t.tasks[i] = phone.tasks[i];
    t.task_names[i] = phone.task_names[i];
    kt::resume_order({IRDA_TASK, IRDA_MGR_TASK, IRDA_ZN_TASK, obh::kTestTask, obh::kZnTask, obh::kObexTask});
}

// In the test task before the server starts: the media module in the link
// layer's table, the link layer started again with it.
void media_start() {
    irda_mm_register(nullptr);
    zn_init();
    obh::start();
}

void client_push() {
    Peer peer;
    peer.obex.refused_name = "no.txt";
    peer.station.attach();
    peer.station.serve(1);
    media_start();

    // Connect request type 0x14: a session of kind 20 waits for the media
    // module.
    // With a Target header for the OBEX Connect (the user's headers).
    const Bytes target = {'S', 'Y', 'N', 'C', 'M', 'L', '-', 'S', 'Y', 'N', 'C'};
    const std::uint8_t sid = client_connect_request(0x11, target);
    ASSERT_NE(sid, 0);
    // The server starts infrared, opens the client service; the manager
    // finds the peer, asks its IAS; the end point appears and the server
    // creates and enables the pipe; TinyTP connects; ObxClientCon sends the
    // OBEX Connect, which OpenOBEX accepts.
    const auto result = user_reply(0x3603, 120000);
    if (!result || obh::pb(result->bytes, 8) != 100) client_report(&peer);
    ASSERT_TRUE(result);
    // The end point's name ended the wait on timer 83, which stopped.
    EXPECT_EQ(obh::timer_left(OBEX_CLIENT_CONNECT_TIMER), 0u);
    EXPECT_EQ(obh::pb(result->bytes, 0), 0x11);
    EXPECT_EQ(obh::pb(result->bytes, 2), sid);
    EXPECT_EQ(obh::pb(result->bytes, 8), 100) << "connect result";
    EXPECT_EQ(be16(Bytes(result->bytes.begin() + 8, result->bytes.end()), 4), 1000);
    EXPECT_EQ(be16(Bytes(result->bytes.begin() + 8, result->bytes.end()), 6), 1000);
    EXPECT_EQ(peer.obex.record().connects, 1u);
    EXPECT_EQ(peer.obex.record().connect_target, target);
    EXPECT_EQ(peer.station.served().svc_connects, 1u);

    // A second client while the first holds the infrared link: the media
    // module, active, answers the open-client-service command "not possible
    // now" (0x0C); that client gets the connect result 105 and its session
    // goes, the first goes on.
    const std::uint8_t second = client_connect_request(0x31);
    ASSERT_NE(second, 0);
    EXPECT_NE(second, sid);
    const auto refused = user_reply(0x3603);
    ASSERT_TRUE(refused);
    EXPECT_EQ(obh::pb(refused->bytes, 0), 0x31);
    EXPECT_EQ(obh::pb(refused->bytes, 2), second);
    EXPECT_EQ(obh::pb(refused->bytes, 8), 105);
    EXPECT_TRUE(wait_peer([&] { return sessions().size() == 1 && sessions()[0].first == sid; }));

    // A Put the peer refuses (Forbidden to its headers): the put headers
    // result 109, and the session is connected again.
    Bytes refused_put = standard(0x16, 0x0D, sid, 0, 2);
    item(refused_put, 0x01, {'n', 'o', '.', 't', 'x', 't', 0});
    item(refused_put, 0x08, ucs2_item_value("no.txt"));
    obh::user_send(refused_put);
    const auto refused_headers = user_reply(0x360E);
    ASSERT_TRUE(refused_headers);
    EXPECT_EQ(obh::pb(refused_headers->bytes, 0), 0x16);
    EXPECT_EQ(obh::pb(refused_headers->bytes, 3), 109) << "put headers result of a refused Put";
    EXPECT_TRUE(wait_peer([&] { return peer.obex.record().refused == 1; }));

    // Put: the headers (Name, Length, Type), then the body in two parts,
    // the second the last.
    const Bytes body = pattern(5000);
    Bytes put = standard(0x12, 0x0D, sid, 0, 4);
    item(put, 0x01, {'p', 'u', 's', 'h', '.', 't', 'x', 't', 0});
    item(put, 0x08, ucs2_item_value("push.txt"));
    item(put, 0xC3, u32(static_cast<std::uint32_t>(body.size())));
    item(put, 0x42, {'t', 'e', 'x', 't', '/', 'p', 'l', 'a', 'i', 'n', 0});
    obh::user_send(put);
    const auto headers = user_reply(0x360E);
    ASSERT_TRUE(headers);
    EXPECT_EQ(obh::pb(headers->bytes, 3), 100) << "put headers result";
    // Each part takes several packets of the peer's size.
    const std::size_t half = 3000;
    Bytes data1 = standard(0x13, 0x0F, sid, 0, 1);
    item(data1, 0x48, Bytes(body.begin(), body.begin() + half));
    obh::user_send(data1);
    const auto r1 = user_reply(0x3610);
    ASSERT_TRUE(r1);
    EXPECT_EQ(obh::pb(r1->bytes, 3), 115) << "put data result";
    Bytes data2 = standard(0x14, 0x0F, sid, 1, 1);
    item(data2, 0x48, Bytes(body.begin() + half, body.end()));
    obh::user_send(data2);
    const auto r2 = user_reply(0x3610);
    ASSERT_TRUE(r2);
    EXPECT_EQ(obh::pb(r2->bytes, 3), 115);
    EXPECT_EQ(obh::pb(r2->bytes, 0), 0x14);
    ASSERT_TRUE(wait_peer([&] { return !peer.obex.record().puts.empty(); }));
    const auto rec = peer.obex.record();
    ASSERT_EQ(rec.puts.size(), 1u);
    EXPECT_EQ(rec.puts[0].name, "push.txt");
    EXPECT_EQ(rec.puts[0].type, "text/plain");
    ASSERT_TRUE(rec.puts[0].length);
    EXPECT_EQ(*rec.puts[0].length, body.size());
    EXPECT_EQ(rec.puts[0].body, body);

    // Disconnect: 0x08 at once, 0x09 once the pipe has gone; the session
    // is removed.
    obh::user_send({0x15, 0x07, sid, 0});
    const auto sent = user_reply(0x3608);
    ASSERT_TRUE(sent);
    EXPECT_EQ(obh::pb(sent->bytes, 2), sid);
    const auto done = user_reply(0x3609);
    ASSERT_TRUE(done);
    EXPECT_EQ(obh::pb(done->bytes, 2), sid);
    EXPECT_EQ(obh::pb(done->bytes, 3), 100);
    EXPECT_TRUE(wait_peer([&] { return peer.obex.record().disconnects == 1; }));
    EXPECT_TRUE(wait_peer([] { return sessions().empty(); }));
    EXPECT_EQ(peer.obex.record().parse_errors, 0u);
    // The media module's service ended with the pipe: TinyTP's connection
    // or the whole link went down.
    const bool ended = wait_peer([&] {
        const auto v = peer.station.served();
        return v.svc_disconnects >= 1 || v.disc >= 1;
    });
    const auto served = peer.station.served();
    EXPECT_TRUE(ended) << "service disconnects " << served.svc_disconnects << ", link DISC " << served.disc
                       << ", slot " << unsigned(obh::obex_read<std::uint8_t>([] { return irda_mm.slot.state; }))
                       << ", module " << unsigned(obh::obex_read<std::uint8_t>([] { return irda_mm.state; }));
    EXPECT_LE(served.svc_pdus_sent, served.svc_credit_granted);
    EXPECT_GE(peer.obex.record().put_packets, 4u);
    peer.station.stop_serving();
    EXPECT_EQ(peer.station.bad_frames(), 0u);
    peer.station.detach();
}

TEST(ObexPushClient, LocalUserConnectsPutsAndDisconnectsToOpenObex) {
    if (!server_built()) GTEST_SKIP() << "the OBEX server is not built yet";
    kt::Tables t;
    client_tables(t, client_push);
    EXPECT_EQ(kt::run_phone(t, 280000), 0);
}

// No peer answers the discovery: the session waits on timer 83 (600
// ticks), whose expiry is posted; the user gets the connect result 105 and
// the session goes.
void client_no_peer() {
    media_start();
    const std::uint8_t sid = client_connect_request(0x21);
    ASSERT_NE(sid, 0);
    const bool waiting = wait_peer([&] {
        const auto v = sessions();
        return !v.empty() && v[0].second == OBEX_CLIENT_CONNECT_TIMER;
    }, 120000);
    if (!waiting) client_report(nullptr);
    ASSERT_TRUE(waiting) << "the session does not wait on timer 83";
    {
        // The phone's clock stands while the timer is read, stopped and its
        // expiry posted, so that the real expiry cannot come between.
        kt::ClockHold hold;
        const std::uint32_t left = obh::timer_left(OBEX_CLIENT_CONNECT_TIMER);
        EXPECT_GT(left, 0u);
        EXPECT_LE(left, 600u);
        obh::in_obex([] { (void)os_timer_stop(OBEX_CLIENT_CONNECT_TIMER); });
        obh::timer_post(OBEX_CLIENT_CONNECT_TIMER);
    }
    const auto result = user_reply(0x3603);
    ASSERT_TRUE(result);
    EXPECT_EQ(obh::pb(result->bytes, 0), 0x21);
    EXPECT_EQ(obh::pb(result->bytes, 2), sid);
    EXPECT_EQ(obh::pb(result->bytes, 8), 105);
    EXPECT_TRUE(wait_peer([] { return sessions().empty(); }));
}

TEST(ObexPushClient, NoPeerInTimeGivesResult105) {
    if (!server_built()) GTEST_SKIP() << "the OBEX server is not built yet";
    kt::Tables t;
    client_tables(t, client_no_peer);
    EXPECT_EQ(kt::run_phone(t, 280000), 0);
}

}  // namespace
