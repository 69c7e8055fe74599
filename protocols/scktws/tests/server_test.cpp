// The socket server on the running UI task, driven by test objects of
// another task, with peers on 127.0.0.1 started here.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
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
    std::uint16_t port = 0;
    host::Thread thread;
    EchoPeer(std::size_t pause_at, std::uint32_t pause_ms) {
        listener = Listen(&port);
        thread.start("echo_peer", [this, pause_at, pause_ms] {
            const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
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
            ::close(c);
        });
    }
    ~EchoPeer() {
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
        end.set();
        thread.join();
        ::close(listener);
    }
};

// A UDP echo peer: answers every datagram until it receives "bye".
struct UdpEcho {
    int fd = -1;
    std::uint16_t port = 0;
    host::Thread thread;
    UdpEcho() {
        fd = UdpSocket(&port);
        thread.start("udp_echo", [this] {
            char b[2048];
            for (;;) {
                sockaddr_in from{};
                socklen_t n = sizeof from;
                const ssize_t r = ::recvfrom(fd, b, sizeof b, 0, reinterpret_cast<sockaddr*>(&from), &n);
                if (r < 0 || (r == 3 && std::memcmp(b, "bye", 3) == 0)) break;
                ::sendto(fd, b, static_cast<std::size_t>(r), 0, reinterpret_cast<sockaddr*>(&from), n);
            }
        });
    }
    ~UdpEcho() {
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
    EXPECT_EQ(sh::connect(&c1, 3, kLoopback, 9), 0);
    EXPECT_EQ(Port(GetSockName(&c1, 3)), 49153);
    ScktWs_PortCounterSetForTest(0xFFFF);
    EXPECT_EQ(sh::connect(&c1, 2, kLoopback, 9), 0);
    EXPECT_EQ(Port(GetSockName(&c1, 2)), 49152);
    EXPECT_EQ(GetSockName(&c1, 9)[3], 0x14);
    for (std::uint8_t id : {1, 2, 3, 4}) EXPECT_EQ(sh::close(&c1, id), 0);
}

TEST(SocketServer, LinksAndNumbering) { EXPECT_EQ(sh::run(LinksAndNumbering), 0); }

}  // namespace
