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
#include "irda_tasks.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "obex_peer_server.h"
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
        EXPECT_GE(p.size(), 4u);
        if (p.size() >= 4) EXPECT_EQ(p[3], 0x0D) << "the client service did not open";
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

    {
        const auto v = peer.station.served();
        std::fprintf(stderr, "[obex push] before pipe: mm %u slot %u ttp_connects %u connected %d\n", unsigned(mm_state()),
                     unsigned(slot().state), v.ttp_connects, int(v.connected));
    }
    const std::uint8_t h = pipe_create(pe::kObex, 0x21, ep, 5);
    ASSERT_NE(h, 255);
    ASSERT_TRUE(pipe_enable(pe::kObex, 0x31, h));
    {
        const auto v = peer.station.served();
        std::fprintf(stderr, "[obex push] after enable: mm %u slot %u ttp_connects %u lsap %u connected %d mgr %u\n", unsigned(mm_state()),
                     unsigned(slot().state), v.ttp_connects, unsigned(v.ttp_lsap), int(v.connected), unsigned(phone_read<std::uint8_t>([] { return irda_mgr_mode_get(); })));
    }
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

}  // namespace
