// The socket classes over loopback peers started here, the error numbers and
// the bounded name lookup through its seam.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "host/sync.h"
#include "host/thread.h"
#include "host/winsock.h"

namespace {

constexpr std::uint32_t kSocketWait = 60000;

TEST(WinSockErrors, ErrnoMapsToWinSockNumbers) {
    const struct {
        int error, wsa;
    } cases[] = {
        {0, 0},
        {EINTR, WSAEINTR},
        {EAGAIN, WSAEWOULDBLOCK},
        {EALREADY, WSAEALREADY},
        {ECONNRESET, WSAECONNRESET},
        {EISCONN, WSAEISCONN},
        {ENOTCONN, WSAENOTCONN},
        {ETIMEDOUT, WSAETIMEDOUT},
        {ECONNREFUSED, WSAECONNREFUSED},
        {EBADF, 10009},
        {EINVAL, 10022},
    };
    for (const auto& c : cases) EXPECT_EQ(host::wsa_error_from_errno(c.error), c.wsa) << "errno " << c.error;
}

// ---- Lookups through the seam ----

std::atomic<int> g_lookups{0};
host::Event* g_release = nullptr;
host::Event g_stall_over(false);  // set once the stalled lookup no longer waits on g_release

int Table(const char* name, host::HostEntry* entry) {
    ++g_lookups;
    if (std::strcmp(name, "stall") == 0) {
        g_release->wait(kSocketWait);
        g_stall_over.set();
        return WSATRY_AGAIN;
    }
    if (std::strcmp(name, "known") == 0) {
        entry->name = "known.example";
        entry->aliases = {"k"};
        in_addr a{};
        a.s_addr = htonl(0x0A000001);
        entry->addresses.push_back(a);
        return 0;
    }
    return WSAHOST_NOT_FOUND;
}

class Lookups : public ::testing::Test {
protected:
    void SetUp() override {
        g_lookups = 0;
        host::resolver_set(Table);
    }
    void TearDown() override {
        host::resolver_set(nullptr);
        host::resolver_bound_set(10000);
    }
};

TEST_F(Lookups, NamesDottedTextsAndFailures) {
    host::HostEntry e;
    EXPECT_EQ(host::resolve_host("known", &e), 0);
    EXPECT_EQ(e.name, "known.example");
    ASSERT_EQ(e.addresses.size(), 1u);
    EXPECT_EQ(ntohl(e.addresses[0].s_addr), 0x0A000001u);
    EXPECT_EQ(host::resolve_host("nowhere", &e), WSAHOST_NOT_FOUND);
    EXPECT_EQ(host::wsa_last_error(), WSAHOST_NOT_FOUND);
    EXPECT_EQ(g_lookups, 2);

    // A dotted address is taken as it is.
    sockaddr_in a{};
    WinSock_ResolveAddress(&a, "10.1.2.3", 80);
    EXPECT_EQ(g_lookups, 2);
    EXPECT_EQ(ntohl(a.sin_addr.s_addr), 0x0A010203u);
    EXPECT_EQ(ntohs(a.sin_port), 80);
    try {
        WinSock_ResolveAddress(&a, "nowhere", 80);
        ADD_FAILURE() << "no exception";
    } catch (const WinSockException& e) {
        EXPECT_STREQ(e.GetMessage(), "Unknown host");
        EXPECT_NE(dynamic_cast<const UnknownHostException*>(&e), nullptr);
    }
}

TEST_F(Lookups, AStalledLookupIsGivenUpAtItsBound) {
    host::Event release(true);
    g_release = &release;
    host::resolver_bound_set(200);
    host::HostEntry e;
    EXPECT_EQ(host::resolve_host("stall", &e), WSATRY_AGAIN);
    release.set();
    // The given-up lookup goes on in its own thread: wait until it is done
    // with the event, which lives on this stack.
    EXPECT_TRUE(g_stall_over.wait(kSocketWait));
    // The system's resolver knows this PC's loopback name.
    host::resolver_set(nullptr);
    host::resolver_bound_set(kSocketWait);
    EXPECT_EQ(host::resolve_host("localhost", &e), 0);
    ASSERT_FALSE(e.addresses.empty());
    EXPECT_EQ(ntohl(e.addresses[0].s_addr), INADDR_LOOPBACK);
}

// ---- Sockets ----

// A listening stream socket of the test on 127.0.0.1.
struct Listener {
    int fd = -1;
    std::uint16_t port = 0;
    explicit Listener(int backlog = 4) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(fd, backlog), 0);
        socklen_t n = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd); }
};

TEST(WinSockStream, ConnectSendReceiveAndThePeersClose) {
    Listener l;
    WinSockSocket s;
    EXPECT_THROW(s.Connect(), IOException);  // no PC socket yet
    s.Create(nullptr, l.port);
    EXPECT_EQ(ntohl(s.Address().sin_addr.s_addr), INADDR_LOOPBACK);
    ASSERT_EQ(s.Connect(), 0);
    const int peer = ::accept4(l.fd, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(peer, 0);

    // Every byte of a large send arrives, while the peer reads slowly.
    std::vector<std::uint8_t> big(4 << 20);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
    std::vector<std::uint8_t> got;
    host::Thread reader;
    ASSERT_TRUE(reader.start("reader", [&] {
        std::uint8_t b[65536];
        while (got.size() < big.size()) {
            const ssize_t n = ::recv(peer, b, sizeof b, 0);
            if (n <= 0) break;
            got.insert(got.end(), b, b + n);
        }
    }));
    // A busy machine may hold the reader back for longer than a send
    // normally waits for room; this send only has to finish.
    s.SetRoomWait(120000);
    int sent = -1;
    try {
        sent = s.Send(big.data(), big.size());
    } catch (const IOException&) {
        ::shutdown(peer, SHUT_RDWR);  // the reader stops before the test ends
    }
    reader.join();
    EXPECT_EQ(sent, static_cast<int>(big.size()));
    EXPECT_TRUE(got == big) << got.size() << " of " << big.size() << " bytes";

    ASSERT_EQ(::send(peer, "hi", 2, 0), 2);
    char b[8];
    EXPECT_EQ(s.Receive(b, sizeof b), 2);
    ::close(peer);
    EXPECT_EQ(s.Receive(b, sizeof b), 0);
    s.Close();
}

// A send whose peer never reads: once no room comes within the wait, the
// send fails with "would block" instead of reporting a short count.
TEST(WinSockStream, ASendThatCannotFinishFails) {
    Listener l;
    const int small = 4096;
    ::setsockopt(l.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);  // taken over by the accepted socket
    WinSockSocket s;
    s.Create(nullptr, l.port);
    ASSERT_EQ(s.Connect(), 0);
    const int peer = ::accept4(l.fd, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(peer, 0);
    std::vector<std::uint8_t> big(32 << 20, 0x5A);
    try {
        s.Send(big.data(), big.size());
        ADD_FAILURE() << "a send nobody takes was reported done";
    } catch (const IOException& e) {
        EXPECT_STREQ(e.GetMessage(), "Error writing to socket");
        EXPECT_EQ(host::wsa_last_error(), WSAEWOULDBLOCK);
    }
    ::close(peer);
    s.Close();
}

TEST(WinSockStream, RefusedResetAndInterrupted) {
    std::uint16_t closed_port;
    {
        Listener gone;
        closed_port = gone.port;
    }
    WinSockSocket refused;
    refused.Create(nullptr, closed_port);
    EXPECT_EQ(refused.Connect(), -1);
    EXPECT_EQ(host::wsa_last_error(), WSAECONNREFUSED);

    Listener l;
    WinSockSocket s;
    s.Create(nullptr, l.port);
    ASSERT_EQ(s.Connect(), 0);
    const int peer = ::accept4(l.fd, nullptr, nullptr, SOCK_CLOEXEC);
    const linger abortive{1, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(peer);
    char b[8];
    EXPECT_EQ(s.Receive(b, sizeof b), -1);
    EXPECT_EQ(host::wsa_last_error(), WSAECONNRESET);
    EXPECT_THROW(s.Send("x", 1), IOException);

    // A read that waits is woken by an interrupt.
    WinSockSocket w;
    w.Create(nullptr, l.port);
    ASSERT_EQ(w.Connect(), 0);
    const int quiet = ::accept4(l.fd, nullptr, nullptr, SOCK_CLOEXEC);
    int result = 1, error = 0;
    host::Thread t;
    host::Event started(true);
    ASSERT_TRUE(t.start("blocked_read", [&] {
        started.set();
        result = w.Receive(b, sizeof b);
        error = host::wsa_last_error();
    }));
    ASSERT_TRUE(started.wait(kSocketWait));
    w.Interrupt();
    t.join();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(error, WSAEINTR);
    ::close(quiet);
}

TEST(WinSockStream, AConnectThatCannotCompleteEndsAtItsBound) {
    // A backlog of 0 whose queue is full: further connects stay pending.
    Listener l(0);
    std::vector<int> fillers;
    for (int i = 0; i < 8; ++i) {
        const int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(l.port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(f);
    }
    WinSockSocket s;
    s.Create(nullptr, l.port);
    s.SetConnectBound(300);
    EXPECT_EQ(s.Connect(), -1);
    EXPECT_EQ(host::wsa_last_error(), WSAETIMEDOUT);
    for (int f : fillers) ::close(f);
}

TEST(WinSockDatagrams, SendToReceiveFromAndTheDestinationCheck) {
    WinSockUdpSocket a, b;
    a.BindAny();
    b.BindAny();
    EXPECT_NE(a.LocalPort(), 0);
    char none[4] = {};
    WinSockDatagram empty;
    empty.InitEmpty(none, sizeof none);
    try {
        a.SendTo(empty);
        ADD_FAILURE() << "no exception";
    } catch (const WinSockException& e) {
        EXPECT_STREQ(e.GetMessage(), "No destination address specified");
    }

    sockaddr_in to{};
    WinSock_ResolveAddress(&to, "127.0.0.1", b.LocalPort());
    char text[] = "ping";
    WinSockDatagram d;
    d.InitWithData(text, 4, to);
    a.SendTo(d);
    char buffer[64];
    WinSockDatagram in;
    in.InitEmpty(buffer, sizeof buffer);
    b.ReceiveFrom(in);
    EXPECT_EQ(in.GetLength(), 4u);
    EXPECT_EQ(std::string(buffer, 4), "ping");
    EXPECT_EQ(ntohs(in.GetAddress().sin_port), a.LocalPort());
    EXPECT_FALSE(in.HasAddress());

    // A blocked receive ends with an exception when interrupted.
    host::Thread t;
    bool thrown = false;
    host::Event started(true);
    ASSERT_TRUE(t.start("udp_read", [&] {
        started.set();
        WinSockDatagram wait;
        wait.InitEmpty(buffer, sizeof buffer);
        try {
            b.ReceiveFrom(wait);
        } catch (const IOException& e) {
            thrown = std::strcmp(e.GetMessage(), "Error receiving from socket") == 0;
        }
    }));
    ASSERT_TRUE(started.wait(kSocketWait));
    b.Interrupt();
    t.join();
    EXPECT_TRUE(thrown);
}

}  // namespace
