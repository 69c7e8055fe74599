// The socket server on the running UI task, driven by test objects of
// another task, with peers on 127.0.0.1 started here.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "SimPhoneServices.h"
#include "cm_connlayer.h"
#include "host/sync.h"
#include "host/thread.h"
#include "host/winsock.h"
#include "kmf_msg.h"
#include "os.h"
#include "os_mem.h"
#include "scktws_server.h"
#include "socket_harness.h"
#include "zn.h"

namespace {

using sh::Bytes;
using sh::c1;
using sh::c2;

constexpr std::uint32_t kLoopback = 0x7F000001;
constexpr std::uint32_t kLong = 60000;

// ---- Peers ----

int Listen(std::uint16_t* port, int backlog = 4) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(fd, backlog), 0);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    *port = ntohs(a.sin_port);
    return fd;
}

int UdpSocket(std::uint16_t* port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    *port = ntohs(a.sin_port);
    return fd;
}

// A TCP echo peer for one connection; it pauses `pause_ms` once it has
// echoed `pause_at` bytes, and ends when the phone closes.
struct EchoPeer {
    int listener = -1;
    std::atomic<int> conn{-1};
    std::uint16_t port = 0;
    host::Thread thread;
    EchoPeer(std::size_t pause_at, std::uint32_t pause_ms) {
        listener = Listen(&port);
        thread.start("echo_peer", [this, pause_at, pause_ms] {
            const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            conn = c;
            std::vector<std::uint8_t> b(65536);
            std::size_t echoed = 0;
            bool paused = false;
            for (;;) {
                const ssize_t n = ::recv(c, b.data(), b.size(), 0);
                if (n <= 0) break;
                std::size_t off = 0;
                while (off < static_cast<std::size_t>(n)) {
                    const ssize_t w = ::send(c, b.data() + off, static_cast<std::size_t>(n) - off, MSG_NOSIGNAL);
                    if (w <= 0) break;
                    off += static_cast<std::size_t>(w);
                }
                echoed += static_cast<std::size_t>(n);
                if (!paused && echoed >= pause_at) {
                    paused = true;
                    host::sleep_ms(pause_ms);  // the peer's own pause
                }
            }
            conn = -1;
            ::close(c);
        });
    }
    ~EchoPeer() {
        // A scenario that stopped early leaves the connection open.
        ::shutdown(listener, SHUT_RDWR);
        if (conn.load() >= 0) ::shutdown(conn.load(), SHUT_RD);
        thread.join();
        ::close(listener);
    }
};

// A TCP peer that accepts one connection and ends it when told: closed, or
// reset (linger 0).
struct EndingPeer {
    int listener = -1;
    std::uint16_t port = 0;
    host::Thread thread;
    host::Event end{true};
    EndingPeer(bool reset) {
        listener = Listen(&port);
        thread.start("ending_peer", [this, reset] {
            const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            end.wait(kLong);
            if (reset) {
                const linger abortive{1, 0};
                ::setsockopt(c, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
            }
            ::close(c);
        });
    }
    ~EndingPeer() {
        ::shutdown(listener, SHUT_RDWR);
        end.set();
        thread.join();
        ::close(listener);
    }
};

// A UDP echo peer: answers every datagram until it receives "bye".
struct UdpEcho {
    int fd = -1;
    std::uint16_t port = 0;
    std::atomic<bool> stopping{false};
    host::Thread thread;
    UdpEcho() {
        fd = UdpSocket(&port);
        thread.start("udp_echo", [this] {
            char b[2048];
            for (;;) {
                sockaddr_in from{};
                socklen_t n = sizeof from;
                const ssize_t r = ::recvfrom(fd, b, sizeof b, 0, reinterpret_cast<sockaddr*>(&from), &n);
                if (r < 0 || stopping.load() || (r == 3 && std::memcmp(b, "bye", 3) == 0)) break;
                ::sendto(fd, b, static_cast<std::size_t>(r), 0, reinterpret_cast<sockaddr*>(&from), n);
            }
        });
    }
    ~UdpEcho() {
        // A shut receive side ends a waiting recvfrom even when the parting
        // datagram finds the socket's buffer full.
        stopping = true;
        ::shutdown(fd, SHUT_RD);
        std::uint16_t ignored;
        const int s = UdpSocket(&ignored);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(s, "bye", 3, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        ::close(s);
        thread.join();
        ::close(fd);
    }
};

// ---- Message helpers ----

std::uint8_t* Raw(std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), m);
    return m;
}

// SCKT_OPENNWKLINK_REQ with the given sub-blocks.
std::uint8_t* OpenLink(std::uint8_t tid, std::uint8_t bearer, std::uint8_t count_a, std::uint8_t count_b,
                       const Bytes& sub) {
    ScktLinkMsg* m = sckt_link_msg_new(static_cast<std::uint16_t>(sub.size()));
    m->tid = tid;
    m->bearer = bearer;
    m->count_a = count_a;
    m->count_b = count_b;
    m->sub_length = static_cast<std::uint16_t>(sub.size());
    std::memcpy(m->sub, sub.data(), sub.size());
    std::uint8_t* out = sckt_link_msg_pack(SCKT_OPENNWKLINK_REQ, m);
    os_block_dealloc(m);
    return out;
}

Bytes Apn(const std::string& name) {
    Bytes b = {SCKT_SB_PDP_PARAMETERS, static_cast<std::uint8_t>(3 + name.size()), static_cast<std::uint8_t>(name.size())};
    b.insert(b.end(), name.begin(), name.end());
    return b;
}

Bytes Number(const Bytes& semi_octets) {
    Bytes b = {SCKT_SB_PHONE_NUMBER, static_cast<std::uint8_t>(4 + semi_octets.size()),
               static_cast<std::uint8_t>(1 + semi_octets.size()), 0x81};
    b.insert(b.end(), semi_octets.begin(), semi_octets.end());
    return b;
}

std::uint16_t Port(const Bytes& getsockname_resp) {
    return getsockname_resp.size() >= 8 ? static_cast<std::uint16_t>(getsockname_resp[6] << 8 | getsockname_resp[7])
                                        : 0;
}

Bytes GetSockName(sh::Client* c, std::uint8_t socket) {
    ScktObjectMsg r{0x77, socket};
    sh::send(c, sckt_getsockname_req_pack(SCKT_GETSOCKNAME_REQ, &r));
    return sh::next(c, SCKT_GETSOCKNAME_RESP);
}

// ---- Links and numbering ----

void LinksAndNumbering() {
    struct Step {
        const char* name;
        std::uint8_t bearer;
        Bytes sub;
        std::uint8_t status, link;         // SCKT_OPENNWKLINK_RESP
        std::uint8_t then_id, then_status;  // the message that follows (0: none)
    };
    const Step steps[] = {
        {"first share of apn A", 2, Apn("apn.a"), 0x86, 1, SCKT_NETWORKSTATUS_IND, 0x80},
        {"second share", 2, Apn("apn.a"), 0x80, 2, SCKT_NETWORKSTATUS_IND, 0x8F},
        {"third share", 2, Apn("apn.a"), 0x80, 3, SCKT_NETWORKSTATUS_IND, 0x8F},
        {"fourth share refused", 2, Apn("apn.a"), 0x91, 0, 0, 0},
        {"circuit-switched while packet data is up", 0, Number({0x21, 0x43}), 0, 0, 0, 0},
    };
    std::uint8_t tid = 1;
    for (const Step& s : steps) {
        sh::send(&c1, OpenLink(tid++, s.bearer, s.bearer == 0 ? 1 : 0, s.bearer == 0 ? 0 : 1, s.sub));
        const Bytes r = sh::next(&c1, SCKT_OPENNWKLINK_RESP);
        ASSERT_GE(r.size(), 8u) << s.name;
        EXPECT_EQ(r[2], s.status) << s.name;
        EXPECT_EQ(r[3], s.link) << s.name;
        EXPECT_EQ(r[4], 0xFE) << s.name;
        if (s.then_id) {
            const Bytes ind = sh::next(&c1, s.then_id);
            ASSERT_EQ(ind.size(), 12u) << s.name;
            EXPECT_EQ(ind[3], s.then_status) << s.name;
            EXPECT_EQ(ind[5], s.link) << s.name;
            EXPECT_EQ(ind[8], s.link) << s.name;
        }
    }
    // Close the three shares: two removals of a share, then the last.
    for (std::uint8_t link : {1, 2, 3}) {
        sh::send(&c1, Raw({tid++, SCKT_CLOSENWKLINK_REQ, link, 0xFD, 0, 0}));
        EXPECT_EQ(sh::next(&c1, SCKT_CLOSENWKLINK_RESP)[2], 0);
        EXPECT_EQ(sh::next(&c1, SCKT_NETWORKSTATUS_IND)[3], link == 3 ? 0x81 : 0x90);
    }
    sh::send(&c1, Raw({tid++, SCKT_CLOSENWKLINK_REQ, 3, 0xFD, 0, 0}));
    EXPECT_EQ(sh::next(&c1, SCKT_CLOSENWKLINK_RESP)[2], 0x16);

    // Three different APNs; a fourth is answered 0x86 with link 0x88.
    for (const char* apn : {"a", "b", "c"}) {
        sh::send(&c1, OpenLink(tid++, 2, 0, 1, Apn(apn)));
        EXPECT_EQ(sh::next(&c1, SCKT_OPENNWKLINK_RESP)[2], 0x86) << apn;
        EXPECT_EQ(sh::next(&c1, SCKT_NETWORKSTATUS_IND)[3], 0x80) << apn;
    }
    sh::send(&c1, OpenLink(tid, 2, 0, 1, Apn("d")));
    Bytes r = sh::next(&c1, SCKT_OPENNWKLINK_RESP);
    EXPECT_EQ(r[2], 0x86);
    EXPECT_EQ(r[3], 0x88);
    Bytes ind = sh::next(&c1, SCKT_NETWORKSTATUS_IND);
    EXPECT_EQ(ind, (Bytes{tid, SCKT_NETWORKSTATUS_IND, 2, 0x88, 0, 0, 0, 0, 0, 0xFE, 0, 0}));
    ++tid;
    for (std::uint8_t link : {1, 2, 3}) {
        sh::send(&c1, Raw({tid++, SCKT_CLOSENWKLINK_REQ, link, 0, 0, 0}));
        sh::next(&c1, SCKT_CLOSENWKLINK_RESP);
        sh::next(&c1, SCKT_NETWORKSTATUS_IND);
    }

    // A circuit-switched link up: another number is refused with 0x84.
    sh::send(&c1, OpenLink(tid++, 0, 1, 0, Number({0x21, 0x43})));
    EXPECT_EQ(sh::next(&c1, SCKT_OPENNWKLINK_RESP)[2], 0x86);
    EXPECT_EQ(sh::next(&c1, SCKT_NETWORKSTATUS_IND)[3], 0x80);
    sh::send(&c1, OpenLink(tid++, 0, 1, 0, Number({0x99})));
    EXPECT_EQ(sh::next(&c1, SCKT_OPENNWKLINK_RESP)[2], 0x84);
    sh::send(&c1, Raw({tid++, SCKT_CLOSENWKLINK_REQ, 1, 0, 0, 0}));
    sh::next(&c1, SCKT_CLOSENWKLINK_RESP);
    EXPECT_EQ(sh::next(&c1, SCKT_NETWORKSTATUS_IND)[3], 0x81);

    // The PPP prompt round: the open asks for credentials, the answer opens.
    Bytes prompt = Apn("apn.p");
    const Bytes auth = {SCKT_SB_PPP_AUTH, 5, 0x81, 0, 0};
    prompt.insert(prompt.begin(), auth.begin(), auth.end());
    sh::send(&c1, OpenLink(tid, 2, 1, 1, prompt));
    r = sh::next(&c1, SCKT_OPENNWKLINK_RESP);
    EXPECT_EQ(r[2], 0x86);
    EXPECT_EQ(sh::next(&c1, SCKT_PPP_AUTHENTICATION_NTF), (Bytes{tid, SCKT_PPP_AUTHENTICATION_NTF, r[3], 0}));
    EXPECT_FALSE(sh::has(&c1, SCKT_NETWORKSTATUS_IND));
    ++tid;
    sh::send(&c1, Raw({tid, SCKT_PPP_AUTHENTICATION_REQ, r[3], 1, SCKT_SB_PPP_AUTH, 7, 1, 1, 1, 'u', 'p'}));
    EXPECT_EQ(sh::next(&c1, SCKT_PPP_AUTHENTICATION_RESP), (Bytes{tid, SCKT_PPP_AUTHENTICATION_RESP, 0, r[3]}));
    EXPECT_EQ(sh::next(&c1, SCKT_NETWORKSTATUS_IND)[3], 0x80);

    // Socket ids: 1, 2, 3; after closing 2, then 2 and 4.
    EXPECT_EQ(sh::socket(&c1, 1), 1);
    EXPECT_EQ(sh::socket(&c1, 1), 2);
    EXPECT_EQ(sh::socket(&c1, 2), 3);
    EXPECT_EQ(sh::close(&c1, 2), 0);
    EXPECT_EQ(sh::close(&c1, 2), 0x14);
    EXPECT_EQ(sh::socket(&c1, 2), 2);
    EXPECT_EQ(sh::socket(&c1, 1), 4);

    // Automatic ports of datagram sockets: 49153 first; after 65535, 49152.
    // They are real ports of this machine: one that another program holds
    // is passed over for the next free one.
    EXPECT_EQ(sh::connect(&c1, 3, kLoopback, 9), 0);
    const int first = Port(GetSockName(&c1, 3));
    EXPECT_GE(first, 49153);
    EXPECT_LT(first, 49153 + 64);
    ScktWs_PortCounterSetForTest(0xFFFF);
    EXPECT_EQ(sh::connect(&c1, 2, kLoopback, 9), 0);
    const int wrapped = Port(GetSockName(&c1, 2));
    EXPECT_GE(wrapped, 49152);
    EXPECT_LT(wrapped, 49152 + 64);
    EXPECT_NE(wrapped, first);
    EXPECT_EQ(GetSockName(&c1, 9)[3], 0x14);
    for (std::uint8_t id : {1, 2, 3, 4}) EXPECT_EQ(sh::close(&c1, id), 0);
}

TEST(SocketServer, LinksAndNumbering) { EXPECT_EQ(sh::run(LinksAndNumbering), 0); }

// ---- TCP ----

Bytes Lookup(const char* name) {
    ScktHostReq r{0x31, 0, const_cast<char*>(name)};
    sh::send(&c1, sckt_gethostbyname_req_pack(SCKT_GETHOSTBYNAME_REQ, &r));
    return sh::next(&c1, SCKT_GETHOSTBYNAME_RESP);
}

std::uint8_t Connected(std::uint16_t port) {
    const std::uint8_t id = sh::socket(&c1, 1);
    EXPECT_NE(id, 0);
    EXPECT_EQ(sh::bind(&c1, id, 0), 0);
    EXPECT_EQ(sh::connect(&c1, id, kLoopback, port), 0);
    return id;
}

// 1 MiB through an echo peer that pauses 6 s halfway: sends inline and by
// reference, one receive always waiting, at most 64 KiB ahead.
void EchoThroughAPause() {
    const std::uint32_t start = sh::live_blocks();
    const Bytes localhost = Lookup("localhost");
    ASSERT_GE(localhost.size(), 9u);
    EXPECT_EQ(localhost[2], 0);
    EXPECT_EQ(localhost[3], SCKT_AF_INET);
    EXPECT_EQ((Bytes{localhost[5], localhost[6], localhost[7], localhost[8]}), (Bytes{127, 0, 0, 1}));

    constexpr std::size_t kTotal = 1 << 20, kChunk = 8192, kAhead = 65536;
    EchoPeer peer(kTotal / 2, 6000);
    const std::uint8_t id = Connected(peer.port);
    Bytes sent(kTotal), got;
    for (std::size_t i = 0; i < kTotal; ++i) sent[i] = static_cast<std::uint8_t>(i * 131 + (i >> 13));
    std::size_t offset = 0;
    bool receiving = false;
    int chunk = 0;
    while (got.size() < kTotal) {
        if (offset < kTotal && offset - got.size() < kAhead) {
            const bool by_ref = chunk++ % 2 == 1;
            ASSERT_EQ(sh::send_data(&c1, id, sent.data() + offset, kChunk, by_ref), 0) << "at " << offset;
            offset += kChunk;
        }
        if (!receiving) {
            // Even chunks come back by reference, odd ones inline.
            sh::recv_req(&c1, id, got.size() / kChunk % 2 == 0 ? SCKT_FLAG_REFERENCE : 0);
            receiving = true;
        }
        if (offset == kTotal || offset - got.size() >= kAhead || sh::has(&c1, SCKT_RECV_RESP)) {
            ScktDataMsg f;
            const Bytes data = sh::data_of(sh::next(&c1, SCKT_RECV_RESP), &f);
            ASSERT_EQ(f.status, 0);
            ASSERT_FALSE(data.empty());
            got.insert(got.end(), data.begin(), data.end());
            receiving = false;
        }
    }
    EXPECT_TRUE(got == sent) << "the echo differs";
    EXPECT_EQ(sh::close(&c1, id), 0);
    EXPECT_TRUE(sh::settle(&c1));
    EXPECT_EQ(sh::live_blocks(), start);
}

TEST(SocketServer, OneMebibyteThroughAnEchoThatPauses) { EXPECT_EQ(sh::run(EchoThroughAPause), 0); }

// ---- Failures: refused, time-out, closed and reset peers, lookups ----

host::Event* g_release = nullptr;
std::atomic<bool> g_stall_over{false};  // the stalled lookup no longer waits on g_release
int Resolver(const char* name, host::HostEntry* entry) {
    if (std::strcmp(name, "stall") == 0) {
        g_release->wait(kLong);
        g_stall_over = true;
        return WSATRY_AGAIN;
    }
    if (std::strcmp(name, "again") == 0) return WSATRY_AGAIN;
    if (std::strcmp(name, "localhost") == 0) {
        entry->name = "localhost";
        in_addr a{};
        a.s_addr = htonl(kLoopback);
        entry->addresses.push_back(a);
        return 0;
    }
    return WSAHOST_NOT_FOUND;
}

void Failures() {
    const std::uint32_t start = sh::live_blocks();
    // Refused: no listener.
    std::uint16_t closed_port;
    ::close(Listen(&closed_port));
    std::uint8_t id = sh::socket(&c1, 1);
    EXPECT_EQ(sh::bind(&c1, id, 0), 0);
    EXPECT_EQ(sh::connect(&c1, id, kLoopback, closed_port), 3);
    const std::uint8_t x[1] = {1};
    EXPECT_EQ(sh::send_data(&c1, id, x, 1, false), 0x13);
    EXPECT_EQ(sh::close(&c1, id), 0);

    // Time-out: a listener with backlog 0 whose queue is full.
    std::uint16_t port;
    const int full = Listen(&port, 0);
    std::vector<int> fillers;
    for (int i = 0; i < 8; ++i) {
        const int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(f);
    }
    SimNetworkConnectBoundSet(300);
    id = sh::socket(&c1, 1);
    EXPECT_EQ(sh::bind(&c1, id, 0), 0);
    ScktAddressMsg r{};
    r.tid = 0x55;
    r.socket = id;
    r.address.port = port;
    r.address.address[0] = 127;
    r.address.address[3] = 1;
    sh::send(&c1, sckt_connect_req_pack(SCKT_CONNECT_REQ, &r));
    const Bytes timed_out = sh::next(&c1, SCKT_CONNECT_RESP, 1000);  // 5 s of phone time
    ASSERT_EQ(timed_out.size(), 4u);
    EXPECT_EQ(timed_out[2], 3);
    SimNetworkConnectBoundSet(20000);
    EXPECT_EQ(sh::close(&c1, id), 0);
    for (int f : fillers) ::close(f);
    ::close(full);

    // The peer closes: the waiting receive gets status 0 and length 0, a
    // later one 0x13 at once.
    {
        EndingPeer peer(false);
        id = Connected(peer.port);
        sh::recv_req(&c1, id, 0);
        EXPECT_TRUE(sh::settle(&c1));
        EXPECT_FALSE(sh::has(&c1, SCKT_RECV_RESP)) << "answered before any data";
        peer.end.set();
        Bytes a = sh::next(&c1, SCKT_RECV_RESP);
        EXPECT_EQ(a, (Bytes{a[0], SCKT_RECV_RESP, id, 0, 0, 0, 0, 0}));
        sh::recv_req(&c1, id, 0);
        a = sh::next(&c1, SCKT_RECV_RESP);
        EXPECT_EQ(a[3], 0x13);
        EXPECT_EQ(sh::close(&c1, id), 0);
    }
    // The peer resets: status 6.
    {
        EndingPeer peer(true);
        id = Connected(peer.port);
        sh::recv_req(&c1, id, 0);
        peer.end.set();
        EXPECT_EQ(sh::next(&c1, SCKT_RECV_RESP)[3], 6);
        EXPECT_EQ(sh::close(&c1, id), 0);
    }

    // A peer that never reads: the send that finds no room is 0x13.
    {
        EndingPeer peer(false);
        const int small = 4096;
        ::setsockopt(peer.listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        id = Connected(peer.port);
        const std::vector<std::uint8_t> block(32000, 0x3C);
        std::uint8_t status = 0;
        for (int i = 0; i < 2000 && status == 0; ++i) {
            status = sh::send_data(&c1, id, block.data(), static_cast<std::uint16_t>(block.size()), false);
        }
        EXPECT_EQ(status, 0x13);
        EXPECT_EQ(sh::close(&c1, id), 0);
    }

    // Lookups through the resolver seam.
    host::Event release(true);
    g_release = &release;
    host::resolver_set(Resolver);
    EXPECT_EQ(Lookup("nowhere"), (Bytes{0x31, SCKT_GETHOSTBYNAME_RESP, 0x20, 0, 0, 0, 0}));
    EXPECT_EQ(Lookup("again")[2], 0x21);
    host::resolver_bound_set(300);
    EXPECT_EQ(Lookup("stall")[2], 0x21);
    release.set();
    // The given-up lookup goes on in its own thread: wait until it is done
    // with the event, which lives on this stack.
    EXPECT_TRUE(sh::poll([] { return g_stall_over.load(); }));
    host::resolver_bound_set(10000);
    host::resolver_set(nullptr);
    EXPECT_TRUE(sh::settle(&c1));
    EXPECT_EQ(sh::live_blocks(), start);
}

TEST(SocketServer, RefusedTimedOutClosedResetAndLookups) { EXPECT_EQ(sh::run(Failures), 0); }

// ---- A read the PC socket can answer at once ----

// A TCP peer that, when told, sends its bytes, closes or resets, and then
// waits for the phone's close.
struct AnsweringPeer {
    enum How { kData, kClose, kReset };
    int listener = -1;
    std::uint16_t port = 0;
    host::Thread thread;
    host::Event act{true};
    host::Event end{true};
    AnsweringPeer(How how, const std::string& bytes) {
        listener = Listen(&port);
        thread.start("answering_peer", [this, how, bytes] {
            const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            act.wait(kLong);
            if (how == kData) {
                ::send(c, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                end.wait(kLong);
            } else if (how == kReset) {
                const linger abortive{1, 0};
                ::setsockopt(c, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
            }
            ::close(c);
        });
    }
    ~AnsweringPeer() {
        ::shutdown(listener, SHUT_RDWR);
        act.set();
        end.set();
        thread.join();
        ::close(listener);
    }
};

// Whether the PC socket of the only phone socket has something to read.
bool Readable() {
    const auto* s = reinterpret_cast<const ScktWsSocket*>(ScktWs_Sockets()->first);
    if (!s || !s->host) return false;
    pollfd p{s->host->Handle(), POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

// The answer of a receive asked before the peer's data, close or reset
// (a receive thread waits for it) and after it (the socket holds it when
// the request comes) are the same bytes, inline and by reference; the next
// receive after a close or reset is 0x13 both ways.
void ReadsAnsweredAtOnce() {
    const std::uint32_t start = sh::live_blocks();
    const std::string hello(1000, 'h');
    const struct {
        AnsweringPeer::How how;
        std::uint8_t flags;
    } cases[] = {
        {AnsweringPeer::kData, 0},  {AnsweringPeer::kData, SCKT_FLAG_REFERENCE},
        {AnsweringPeer::kClose, 0}, {AnsweringPeer::kReset, 0},
    };
    for (const auto& k : cases) {
        Bytes answers[2], data[2], after[2];
        for (int ready = 0; ready < 2; ++ready) {
            SCOPED_TRACE(testing::Message() << "ending " << k.how << " flags " << int(k.flags) << " ready " << ready);
            AnsweringPeer peer(k.how, hello);
            const std::uint8_t id = Connected(peer.port);
            if (ready) {
                peer.act.set();
                EXPECT_TRUE(sh::poll(Readable));
                sh::recv_req(&c1, id, k.flags);
            } else {
                sh::recv_req(&c1, id, k.flags);
                EXPECT_TRUE(sh::settle(&c1));
                EXPECT_FALSE(sh::has(&c1, SCKT_RECV_RESP)) << "answered before the peer acted";
                peer.act.set();
            }
            // Every request has a transaction id of its own.
            answers[ready] = sh::next(&c1, SCKT_RECV_RESP);
            ScktDataMsg f{};
            data[ready] = sh::data_of(answers[ready], &f);
            if (f.data) std::fill(answers[ready].begin() + 8, answers[ready].end(), 0);  // the block's address
            if (!answers[ready].empty()) answers[ready][0] = 0;
            if (k.how != AnsweringPeer::kData) {
                sh::recv_req(&c1, id, 0);
                after[ready] = sh::next(&c1, SCKT_RECV_RESP);
                if (!after[ready].empty()) after[ready][0] = 0;
            }
            EXPECT_EQ(sh::close(&c1, id), 0);
        }
        EXPECT_FALSE(answers[0].empty());
        EXPECT_EQ(answers[1], answers[0]);
        EXPECT_EQ(data[1], data[0]);
        EXPECT_EQ(after[1], after[0]);
        if (k.how == AnsweringPeer::kData) EXPECT_EQ(std::string(data[0].begin(), data[0].end()), hello);
        if (k.how == AnsweringPeer::kClose) EXPECT_EQ(answers[0], (Bytes{0, SCKT_RECV_RESP, answers[0][2], 0, 0, 0, 0, 0}));
        if (k.how == AnsweringPeer::kReset) EXPECT_EQ(answers[0][3], 6);
        if (k.how != AnsweringPeer::kData) EXPECT_EQ(after[0].size() > 3 ? after[0][3] : 0, 0x13);
    }
    EXPECT_TRUE(sh::settle(&c1));
    EXPECT_EQ(sh::live_blocks(), start);
}

TEST(SocketServer, AReadTheSocketHoldsIsAnsweredAsAWaitingOne) { EXPECT_EQ(sh::run(ReadsAnsweredAtOnce), 0); }

// A TCP peer that sends chunk i (100 bytes of 'a' + i) each time it is told.
struct ChunkPeer {
    static constexpr int kChunks = 6;
    int listener = -1;
    std::uint16_t port = 0;
    host::Thread thread;
    host::Event act{false};
    host::Event end{true};
    ChunkPeer() {
        listener = Listen(&port);
        thread.start("chunk_peer", [this] {
            const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            for (int i = 0; i < kChunks && act.wait(kLong); ++i) {
                const std::string chunk(100, static_cast<char>('a' + i));
                ::send(c, chunk.data(), chunk.size(), MSG_NOSIGNAL);
            }
            end.wait(kLong);
            ::close(c);
        });
    }
    ~ChunkPeer() {
        ::shutdown(listener, SHUT_RDWR);
        end.set();
        thread.join();
        ::close(listener);
    }
};

// Reads that wait (on the socket's receive thread) and reads the socket
// answers at once, in turn on one socket: every chunk comes once, in order.
void WaitingAndReadyReadsInTurn() {
    const std::uint32_t start = sh::live_blocks();
    ChunkPeer peer;
    const std::uint8_t id = Connected(peer.port);
    for (int i = 0; i < ChunkPeer::kChunks; ++i) {
        SCOPED_TRACE(testing::Message() << "chunk " << i);
        if (i % 3 != 1) {
            sh::recv_req(&c1, id, i % 2 ? SCKT_FLAG_REFERENCE : 0);
            EXPECT_TRUE(sh::settle(&c1));
            EXPECT_FALSE(sh::has(&c1, SCKT_RECV_RESP)) << "answered before the chunk was sent";
            peer.act.set();
        } else {
            peer.act.set();
            EXPECT_TRUE(sh::poll(Readable));
            sh::recv_req(&c1, id, i % 2 ? SCKT_FLAG_REFERENCE : 0);
        }
        const Bytes data = sh::data_of(sh::next(&c1, SCKT_RECV_RESP));
        EXPECT_EQ(std::string(data.begin(), data.end()), std::string(100, static_cast<char>('a' + i)));
    }
    EXPECT_EQ(sh::close(&c1, id), 0);
    EXPECT_TRUE(sh::settle(&c1));
    EXPECT_EQ(sh::live_blocks(), start);
}

TEST(SocketServer, WaitingAndReadyReadsTakeTurnsOnOneSocket) { EXPECT_EQ(sh::run(WaitingAndReadyReadsInTurn), 0); }

// Where an answer is in a task's messages.
std::size_t IndexOf(const sh::Client& c, std::uint8_t id) {
    for (std::size_t i = 0; i < c.got.size(); ++i) {
        if (c.got[i].size() > 1 && c.got[i][1] == id) return i;
    }
    return c.got.size();
}

// A receive the PC socket can answer at once waits for the UI task to come
// to the end of its queue (where it draws the screen): a request queued
// behind it is answered first. The client outranks the UI task while it
// sends both, so that both wait in the queue; answered inside the request,
// the receive's answer would come first.
void ReadyReadWaitsForTheEndOfTheQueue() {
    const std::uint32_t start = sh::live_blocks();
    for (const std::uint8_t flags : {std::uint8_t{0}, std::uint8_t{SCKT_FLAG_REFERENCE}}) {
        SCOPED_TRACE(testing::Message() << "flags " << int(flags));
        AnsweringPeer peer(AnsweringPeer::kData, "ready");
        const std::uint8_t id = Connected(peer.port);
        peer.act.set();
        EXPECT_TRUE(sh::poll(Readable));
        c1.got.clear();
        const std::uint8_t priority = os_task_change_prior(1);
        sh::recv_req(&c1, id, flags);
        ScktSockOpt r{0, 0xFF, 0, 1, 2, 0};
        sh::send(&c1, sckt_getsockopt_req_pack(SCKT_GETSOCKOPT_REQ, &r));
        os_task_change_prior(priority);
        EXPECT_TRUE(sh::pump([] { return sh::has(&c1, SCKT_RECV_RESP) && sh::has(&c1, SCKT_GETSOCKOPT_RESP); }));
        EXPECT_LT(IndexOf(c1, SCKT_GETSOCKOPT_RESP), IndexOf(c1, SCKT_RECV_RESP));
        const Bytes data = sh::data_of(sh::next(&c1, SCKT_RECV_RESP));
        EXPECT_EQ(std::string(data.begin(), data.end()), "ready");
        c1.got.clear();
        EXPECT_EQ(sh::close(&c1, id), 0);
    }
    EXPECT_TRUE(sh::settle(&c1));
    EXPECT_EQ(sh::live_blocks(), start);
}

TEST(SocketServer, AReadyReadWaitsForTheEndOfTheUiQueue) { EXPECT_EQ(sh::run(ReadyReadWaitsForTheEndOfTheQueue), 0); }

// ---- UDP ----

std::uint8_t SendTo(std::uint8_t id, std::uint16_t port, const std::string& text) {
    ScktDataMsg m{};
    m.tid = 0x21;
    m.socket = id;
    m.address.family = SCKT_AF_INET;
    m.address.length = 6;
    m.address.port = port;
    m.address.address[0] = 127;
    m.address.address[3] = 1;
    m.length = static_cast<std::uint16_t>(text.size());
    m.data = const_cast<char*>(text.data());
    sh::send(&c1, sckt_data_msg_pack(SCKT_SENDTO_REQ, &m));
    const Bytes a = sh::next(&c1, SCKT_SENDTO_RESP);
    return a.size() > 2 ? a[2] : 0xEE;
}

bool Queued() { return ScktWs_RxQueue()->first != nullptr; }

std::size_t QueuedCount() {
    std::size_t n = 0;
    for (const code_dlist_node* q = ScktWs_RxQueue()->first; q; q = q->next) ++n;
    return n;
}

// The scenarios that use automatic ports start their counters apart, so that
// scenarios running at once in other processes do not meet on the PC, and
// below the PC's own range of automatic ports (from 32768), whose outgoing
// connections would otherwise hold a port a scenario binds.
constexpr std::uint16_t kDatagramPorts = 0x6000, kLifecyclePorts = 0x6800, kMemoryPorts = 0x7000;

void Datagrams() {
    const std::uint32_t start = sh::live_blocks();
    ScktWs_PortCounterSetForTest(kDatagramPorts);
    UdpEcho echo;
    std::uint8_t id = sh::socket(&c1, 2);
    EXPECT_EQ(SendTo(id, echo.port, "one"), 0);
    sh::recv_req(&c1, id, 0, SCKT_RECVFROM_REQ);
    ScktDataMsg f;
    EXPECT_EQ(sh::data_of(sh::next(&c1, SCKT_RECVFROM_RESP), &f), (Bytes{'o', 'n', 'e'}));
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.address.port, echo.port);
    EXPECT_EQ(f.address.address[0], 127);
    EXPECT_EQ(f.address.address[3], 1);

    // With no receive pending the answer is queued, and the next receive
    // takes it at once.
    EXPECT_EQ(SendTo(id, echo.port, "two"), 0);
    EXPECT_TRUE(sh::poll(Queued));
    sh::recv_req(&c1, id, SCKT_FLAG_REFERENCE, SCKT_RECVFROM_REQ);
    EXPECT_EQ(sh::data_of(sh::next(&c1, SCKT_RECVFROM_RESP)), (Bytes{'t', 'w', 'o'}));
    EXPECT_FALSE(Queued());
    // Queued data goes to the client whose receive takes it, not to the
    // socket's creator (nor to the client that asked first).
    EXPECT_EQ(SendTo(id, echo.port, "for c2"), 0);
    EXPECT_TRUE(sh::poll(Queued));
    sh::recv_req(&c2, id, 0, SCKT_RECVFROM_REQ);
    EXPECT_EQ(sh::data_of(sh::next(&c2, SCKT_RECVFROM_RESP)), (Bytes{'f', 'o', 'r', ' ', 'c', '2'}));
    EXPECT_TRUE(sh::settle(&c1));
    EXPECT_FALSE(sh::has(&c1, SCKT_RECVFROM_RESP));
    // Closing drops what is queued.
    EXPECT_EQ(SendTo(id, echo.port, "three"), 0);
    EXPECT_TRUE(sh::poll(Queued));
    EXPECT_EQ(sh::close(&c1, id), 0);
    EXPECT_FALSE(Queued());

    // A datagram to the socket's port from a port it has not sent to is
    // dropped; the echo's answers still arrive.
    id = sh::socket(&c1, 2);
    EXPECT_EQ(SendTo(id, echo.port, "first"), 0);
    const std::uint16_t port = Port(GetSockName(&c1, id));
    EXPECT_NE(port, 0);
    std::uint16_t intruder_port;
    const int intruder = UdpSocket(&intruder_port);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::sendto(intruder, "intruder", 8, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 8);
    EXPECT_EQ(SendTo(id, echo.port, "second"), 0);
    for (const char* expected : {"first", "second"}) {
        sh::recv_req(&c1, id, 0, SCKT_RECVFROM_REQ);
        const Bytes d = sh::data_of(sh::next(&c1, SCKT_RECVFROM_RESP));
        EXPECT_EQ(std::string(d.begin(), d.end()), expected);
    }
    ::close(intruder);
    EXPECT_EQ(sh::close(&c1, id), 0);

    // An automatic port that another program of the PC holds is passed over.
    const std::uint16_t held = kDatagramPorts + 0x101;
    const int holder = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(held);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    ScktWs_PortCounterSetForTest(held - 1);
    id = sh::socket(&c1, 2);
    EXPECT_EQ(SendTo(id, echo.port, "past"), 0);
    EXPECT_EQ(Port(GetSockName(&c1, id)), held + 1);
    sh::recv_req(&c1, id, 0, SCKT_RECVFROM_REQ);
    EXPECT_EQ(sh::data_of(sh::next(&c1, SCKT_RECVFROM_RESP)), (Bytes{'p', 'a', 's', 't'}));
    ::close(holder);
    EXPECT_EQ(sh::close(&c1, id), 0);
    EXPECT_TRUE(sh::settle(&c1));
    EXPECT_EQ(sh::live_blocks(), start);
}

TEST(SocketServer, DatagramsQueuedDroppedAndFiltered) { EXPECT_EQ(sh::run(Datagrams), 0); }

// Every datagram waits in the receive queue, in a receive buffer of phone
// memory, until asked for: once the heap has no room for another buffer the
// receive thread waits for memory, and nothing is lost.
void MemoryRunsOut() {
    const std::uint32_t start = sh::live_blocks();
    ScktWs_PortCounterSetForTest(kMemoryPorts);
    UdpEcho echo;
    const std::uint8_t id = sh::socket(&c1, 2);
    std::vector<std::string> sent;
    // The PC's sockets drop what their buffers cannot hold: a few hundred
    // datagrams that the echo or the receive thread has not taken yet. Until
    // the heap is nearly full the sender stays at most kAhead datagrams
    // ahead of the receive queue, however long those threads are held back.
    constexpr std::size_t kAhead = 8;
    int more = -1;  // datagrams still to send once the heap is nearly full
    for (int i = 0; i < 2000 && more != 0; ++i) {
        sent.push_back("datagram " + std::to_string(i));
        ASSERT_EQ(SendTo(id, echo.port, sent.back()), 0);
        if (more > 0) {
            --more;
            continue;
        }
        ASSERT_TRUE(sh::poll([&] { return QueuedCount() + kAhead >= sent.size(); }))
            << QueuedCount() << " of " << sent.size() << " datagrams queued";
        if (os_heap_statistics_get().free_bytes < 2 * 32200) more = 20;
    }
    ASSERT_EQ(more, 0) << "the heap never filled";
    // The receive thread takes the next buffer once the echo has answered.
    EXPECT_TRUE(sh::poll([] { return os_heap_statistics_get().free_bytes_min < 32200u; }))
        << os_heap_statistics_get().free_bytes_min << " bytes free at the least";
    for (const std::string& expected : sent) {
        sh::recv_req(&c1, id, 0, SCKT_RECVFROM_REQ);
        const Bytes d = sh::data_of(sh::next(&c1, SCKT_RECVFROM_RESP));
        ASSERT_EQ(std::string(d.begin(), d.end()), expected);
    }
    EXPECT_FALSE(Queued());
    EXPECT_EQ(sh::close(&c1, id), 0);
    EXPECT_TRUE(sh::settle(&c1));
    EXPECT_EQ(sh::live_blocks(), start);
}

TEST(SocketServer, NothingIsLostWhenPhoneMemoryRunsOut) { EXPECT_EQ(sh::run(MemoryRunsOut), 0); }

// ---- No memory for a request's record ----

// Host memory that refuses the next block the UI task asks for, once armed.
constexpr os_task_id kUiTask = 28;
std::atomic<bool> g_refuse_ui_block{false};
void* RefusingAlloc(std::size_t bytes) {
    if (os_running_task_get() == kUiTask && g_refuse_ui_block.exchange(false)) return nullptr;
    return std::aligned_alloc(16, (bytes + 15) & ~static_cast<std::size_t>(15));
}

void NoMemoryForARecord() {
    const std::uint32_t start = sh::live_blocks();
    ScktSockOpt option{0x41, 1, 0, 0xFFFF, 2, 7};
    const ScktHostReq lookup{0x45, 0, const_cast<char*>("localhost")};
    const struct {
        const char* name;
        std::uint8_t* request;
        std::uint8_t answer_id, status;
    } cases[] = {
        {"SETSOCKOPT", sckt_setsockopt_req_pack(SCKT_SETSOCKOPT_REQ, &option), SCKT_SETSOCKOPT_RESP, 9},
        {"OPENNWKLINK", OpenLink(0x42, 2, 0, 1, Apn("apn.m")), SCKT_OPENNWKLINK_RESP, 9},
        {"CLOSENWKLINK", Raw({0x43, SCKT_CLOSENWKLINK_REQ, 1, 0, 0, 0}), SCKT_CLOSENWKLINK_RESP, 9},
        {"PPP_AUTHENTICATION", Raw({0x44, SCKT_PPP_AUTHENTICATION_REQ, 1, 0}), SCKT_PPP_AUTHENTICATION_RESP, 9},
        {"GETHOSTBYNAME", sckt_gethostbyname_req_pack(SCKT_GETHOSTBYNAME_REQ, &lookup), SCKT_GETHOSTBYNAME_RESP,
         0x24},
    };
    const os_mem_host_heap refusing{RefusingAlloc, std::free};
    os_mem_host_heap_set(&refusing);
    for (const auto& c : cases) {
        g_refuse_ui_block = true;
        sh::send(&c1, c.request);
        const Bytes answer = sh::next(&c1, c.answer_id);
        ASSERT_GE(answer.size(), 3u) << c.name;
        EXPECT_EQ(answer[2], c.status) << c.name;
        EXPECT_FALSE(g_refuse_ui_block.load()) << c.name;
    }
    os_mem_host_heap_set(nullptr);
    EXPECT_FALSE(sh::has(&c1, SCKT_NETWORKSTATUS_IND));
    EXPECT_TRUE(sh::settle(&c1));
    EXPECT_EQ(sh::live_blocks(), start);
}

TEST(SocketServer, ARequestWhoseRecordGetsNoMemoryIsAnsweredNine) { EXPECT_EQ(sh::run(NoMemoryForARecord), 0); }

// ---- Lifecycle and the checks on what comes in ----

// Holds the socket task's reports back while armed, or refuses them.
std::atomic<bool> g_hold{false};
std::atomic<bool> g_have{false};
std::atomic<SimWord> g_held[3];  // record, info, length
int (*g_post)(std::uint16_t, SimWord, SimWord, SimWord) = nullptr;
// Refuses this many data reports (as a UI task whose queue is full would).
std::atomic<int> g_refuse{0};
int HoldingPost(std::uint16_t word, SimWord a1, SimWord a2, SimWord a3) {
    if (word == SCKTWS_DATA_RECEIVED_WORD && g_refuse.load() > 0) {
        --g_refuse;
        return 1;
    }
    if (g_hold.load() && word == SCKTWS_DATA_RECEIVED_WORD && !g_have.load()) {
        g_held[0] = a1;
        g_held[1] = a2;
        g_held[2] = a3;
        g_have = true;
        return 0;
    }
    return g_post(word, a1, a2, a3);
}

void Lifecycle() {
    const std::uint32_t start = sh::live_blocks();
    ScktWs_PortCounterSetForTest(kLifecyclePorts);
    // Closing during a blocked read: the thread ends, no report follows.
    {
        EndingPeer quiet(false);
        const std::uint8_t id = Connected(quiet.port);
        sh::recv_req(&c1, id, 0);
        EXPECT_TRUE(sh::settle(&c1));
        EXPECT_EQ(sh::close(&c1, id), 0);
        EXPECT_TRUE(sh::settle(&c1));
        EXPECT_FALSE(sh::has(&c1, SCKT_RECV_RESP));
    }

    // A report held back for a socket that is closed, whose record then
    // serves a new socket: it is dropped.
    UdpEcho echo;
    SimPhoneServices services = SimPhone();
    g_post = services.uiEventPost;
    services.uiEventPost = HoldingPost;
    SimPhoneServicesRegister(&services);
    g_hold = true;
    std::uint8_t id = sh::socket(&c1, 2);
    EXPECT_EQ(SendTo(id, echo.port, "late"), 0);
    EXPECT_TRUE(sh::poll([] { return g_have.load(); }));
    EXPECT_EQ(sh::close(&c1, id), 0);
    // The new socket's record stands where the old one was: the report
    // names it (as it would after the allocator handed the block out again).
    id = sh::socket(&c1, 2);
    EXPECT_EQ(sh::connect(&c1, id, kLoopback, echo.port), 0);
    sh::recv_req(&c1, id, 0, SCKT_RECVFROM_REQ);
    const auto reused = reinterpret_cast<SimWord>(ScktWs_Sockets()->first);
    // Posted from a host thread, as the socket task posts.
    std::atomic<int> posted{-1};
    host::Thread poster;
    poster.start("poster", [&] { posted = g_post(SCKTWS_DATA_RECEIVED_WORD, reused, g_held[1], g_held[2]); });
    EXPECT_TRUE(sh::poll([&] { return posted.load() >= 0; }));
    poster.join();
    EXPECT_EQ(posted.load(), 0);
    EXPECT_TRUE(sh::settle(&c1));
    EXPECT_FALSE(sh::has(&c1, SCKT_RECVFROM_RESP));
    EXPECT_FALSE(Queued());
    g_hold = false;
    EXPECT_EQ(sh::close(&c1, id), 0);

    // Posts the UI task refuses are tried again until one is taken.
    g_refuse = 3;
    id = sh::socket(&c1, 2);
    EXPECT_EQ(SendTo(id, echo.port, "retried"), 0);
    sh::recv_req(&c1, id, 0, SCKT_RECVFROM_REQ);
    const Bytes retried = sh::data_of(sh::next(&c1, SCKT_RECVFROM_RESP));
    EXPECT_EQ(std::string(retried.begin(), retried.end()), "retried");
    EXPECT_EQ(g_refuse.load(), 0);
    EXPECT_EQ(sh::close(&c1, id), 0);
    // A report refused until its socket closes is freed, not posted.
    const std::uint32_t before_refused = sh::live_blocks();
    g_refuse = 1 << 30;
    id = sh::socket(&c1, 2);
    EXPECT_EQ(SendTo(id, echo.port, "refused"), 0);
    EXPECT_TRUE(sh::poll([] { return g_refuse.load() < (1 << 30); })) << "no post was tried";
    EXPECT_EQ(sh::close(&c1, id), 0);
    EXPECT_TRUE(sh::poll([&] { return sh::live_blocks() == before_refused; }));
    g_refuse = 0;
    EXPECT_TRUE(sh::settle(&c1));
    EXPECT_FALSE(sh::has(&c1, SCKT_RECVFROM_RESP));
    services.uiEventPost = g_post;
    SimPhoneServicesRegister(&services);

    // A request from another device gets nothing.
    const std::size_t before = c1.got.size() + c2.got.size();
    std::uint8_t* p = CM_KMFMes_Alloc(6);
    const std::uint8_t socket_req[6] = {9, SCKT_SOCKET_REQ, 4, 1, 6, 0};
    std::memcpy(p, socket_req, 6);
    std::uint8_t* h = p - KMF_HEADER_SIZE;
    h[0] = ZN_MEDIA_YBUS;
    h[1] = 0;
    h[6] = SCKTWS_SERVER_OBJECT;
    h[2] = 0x10;
    h[7] = 0xE5;
    h[3] = SCKT_RESOURCE;
    // As a medium hands it in once its checks passed.
    EXPECT_EQ(zn_router_route(h), ZN_OK);
    EXPECT_TRUE(sh::settle(&c1));
    EXPECT_EQ(c1.got.size() + c2.got.size(), before);
    EXPECT_EQ(ScktWs_Sockets()->first, nullptr) << "a socket was made for another device";

    // A data reference that is no phone block: 0x13, nothing freed.
    EchoPeer peer(1 << 30, 0);
    id = Connected(peer.port);
    std::uint8_t not_a_block[16] = {};
    ScktDataMsg m{};
    m.tid = 0x66;
    m.socket = id;
    m.flags = SCKT_FLAG_REFERENCE;
    m.length = 16;
    m.data = not_a_block;
    sh::send(&c2, sckt_data_msg_pack(SCKT_SEND_REQ, &m));
    EXPECT_EQ(sh::next(&c2, SCKT_SEND_RESP)[2], 0x13);
    EXPECT_EQ(sh::close(&c1, id), 0);
    EXPECT_TRUE(sh::settle(&c1));
    EXPECT_EQ(sh::live_blocks(), start);
}

TEST(SocketServer, ClosingHeldReportsForeignSendersAndBadReferences) { EXPECT_EQ(sh::run(Lifecycle), 0); }

}  // namespace
