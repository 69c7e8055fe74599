// The test-tool link: the framing on its own, then tools on loopback
// sockets talking through the link into a phone object and getting its
// replies, on a running kernel.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SimOS.h"
#include "kavo_tool_link.h"
#include "kernel_harness.h"
#include "simulation_ext_if.h"
#include "tool_link_ports.h"
#include "zn.h"

namespace tool_link_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// A link message: {media, receiver device, sender device, resource, length
// (little-endian), receiver object, sender object, payload}.
Bytes Msg(std::uint8_t media, std::uint8_t resource, std::uint8_t robj, std::uint8_t sobj, Bytes payload,
          std::uint8_t sdev = 0) {
    const auto length = static_cast<std::uint16_t>(payload.size() + 2);
    Bytes m = {media, 0, sdev, resource, static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8), robj,
               sobj};
    m.insert(m.end(), payload.begin(), payload.end());
    return m;
}

// ---- Framing ----

struct Source {
    Bytes bytes;
    std::size_t at = 0;
    KavoToolRead reader() {
        return [this](std::uint8_t* out, std::size_t size) {
            if (bytes.size() - at < size) return false;
            std::memcpy(out, bytes.data() + at, size);
            at += size;
            return true;
        };
    }
};

KavoToolFrame Read(Bytes stream, Bytes* message, std::uint16_t* framing) {
    Source s{Bytes(stream.begin() + 1, stream.end())};
    return kavo_tool_frame_read(stream[0], s.reader(), message, framing);
}

TEST(ToolLinkFraming, BothFramingsReadAndBuild) {
    const Bytes m = Msg(0x1D, 0x20, 0x09, 0x10, {1, 2, 3});
    const Bytes f55 = kavo_tool_frame_build(m.data(), m.size(), false);
    EXPECT_EQ(Bytes(f55.begin(), f55.begin() + 4), (Bytes{0x55, 0, 11, 0x55 ^ 0 ^ 11}));
    EXPECT_EQ(Bytes(f55.begin() + 4, f55.end()), m);
    const Bytes f1d = kavo_tool_frame_build(m.data(), m.size(), true);
    EXPECT_EQ(f1d, (Bytes{0x1D, 0, 0, 0x20, 0, 5, 0x09, 0x10, 1, 2, 3})) << "length field big-endian";

    const struct {
        const char* what;
        Bytes stream;
        KavoToolFrame result;
        std::uint16_t framing;
    } cases[] = {
        {"0x55 framing", f55, KavoToolFrame::Message, 0},
        {"0x1D framing", f1d, KavoToolFrame::Message, 0x1D},
        {"bytes before the sync byte", [&] { Bytes b = {1, 2, 3, 0x56}; b.insert(b.end(), f55.begin(), f55.end()); return b; }(),
         KavoToolFrame::Message, 0},
        {"the check byte is not looked at", [&] { Bytes b = f55; b[3] = 0; return b; }(), KavoToolFrame::Message, 0},
        {"size 0 is skipped", {0x55, 0, 0, 0x55}, KavoToolFrame::Empty, 0},
        {"shorter than a header", {0x55, 0, 3, 0x56, 1, 2, 3}, KavoToolFrame::Empty, 0},
        {"no sync byte ever", {1, 2, 3, 4, 5, 6, 7, 8, 9}, KavoToolFrame::Failed, 0},
        {"stops inside the body", Bytes(f55.begin(), f55.end() - 1), KavoToolFrame::Failed, 0},
        {"0x1D stops in its length", {0x1D, 0, 0, 0x20, 0}, KavoToolFrame::Failed, 0x1D},
    };
    for (const auto& c : cases) {
        Bytes got;
        std::uint16_t framing = 0xFFFF;
        EXPECT_EQ(Read(c.stream, &got, &framing), c.result) << c.what;
        if (c.result == KavoToolFrame::Message) {
            EXPECT_EQ(got, m) << c.what;
            EXPECT_EQ(framing, c.framing) << c.what;
        }
    }
}

TEST(ToolLinkFraming, TraceLines) {
    const struct {
        Bytes message;
        const char* line;
    } cases[] = {
        {Msg(0x1D, 0x20, 0x09, 0x10, {1, 2, 3, 4, 5}), ":1d 00 00 (20) (0007) 09 10 01 (02) 03 04 [05]\n"},
        {{0x1F, 1, 2, 0x7F, 0x22, 0}, "00042: 01 02 (ACK) 22 \n"},
        {Msg(0x1E, 0x20, 0x09, 0x10, {1, 2, 3}), ":1e 00 00 (20) (0005) 09 10 01 [02 03]\n"},
        {Msg(0x00, 0x7F, 0x09, 0x10, {1}), ":00 00 00 (ACK09 10 \n"},
        // A length field far beyond the copy: nothing past it is read.
        {{0x1D, 0, 0, 0x20, 0xFF, 0x7F, 9, 0x10}, ":1d 00 00 (20) (7fff) 09 10 \n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kavo_tool_trace_line(c.message.data(), c.message.size(), 42), c.line);
}

// ---- Tools on loopback ----

constexpr os_task_id kObjectTask = 13;  // hosts object 0x09
constexpr os_task_id kStarter = 3;
constexpr std::uint8_t kObject = 0x09;
constexpr std::uint8_t kTool = 0x04;  // the tools' device
std::uint16_t g_base = 0;

std::mutex g_lock;
std::vector<Bytes> g_seen;  // what reached the phone object

// The phone object: records each message and answers it. Payload byte 0
// says how: 1 a reply to the sender, 2 replies to objects 0 and 6 first,
// 3 a resource-0 message (to every 0x1D tool), then the reply.
void ObjectTask() {
    for (;;) {
        auto* m = reinterpret_cast<std::uint8_t*>(os_msg_receive());
        const Bytes got(m, m + zn_size(m));
        os_block_dealloc(m);
        {
            std::lock_guard<std::mutex> g(g_lock);
            g_seen.push_back(got);
        }
        auto reply = [&](std::uint8_t resource, std::uint8_t robj, Bytes payload) {
            const Bytes r = Msg(0x1D, resource, robj, kObject, std::move(payload));
            auto* block = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(r.size())));
            std::memcpy(block, r.data(), r.size());
            kavo_tool_link_forward(block, static_cast<std::uint32_t>(r.size()));
        };
        const std::uint8_t how = got.size() > 8 ? got[8] : 0;
        if (how == 2) {
            reply(0x20, 0, {0xA0});
            reply(0x20, 6, {0xA6});
        }
        if (how == 3) reply(0, 0x33, {0xB0});
        if (how >= 1) reply(0x20, got[7], {0xC0, how});
    }
}

std::size_t Seen() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_seen.size();
}
Bytes SeenAt(std::size_t i) {
    std::lock_guard<std::mutex> g(g_lock);
    return i < g_seen.size() ? g_seen[i] : Bytes{};
}

std::size_t TextCount(const std::string& text) {
    const auto texts = kavo_tool_link_texts();
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

int Connect(const char* address, std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, address, &a.sin_addr);
    a.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

void SendBytes(int fd, const Bytes& b) { ASSERT_EQ(::send(fd, b.data(), b.size(), MSG_NOSIGNAL), ssize_t(b.size())); }

// Reads exactly n bytes within a minute; empty on a close or the limit.
Bytes ReadBytes(int fd, std::size_t n) {
    Bytes b(n);
    std::size_t got = 0;
    while (got < n) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 60000) <= 0) return {};
        const ssize_t r = ::recv(fd, b.data() + got, n - got, 0);
        if (r <= 0) return {};
        got += static_cast<std::size_t>(r);
    }
    return b;
}

// The next frame in the 0x55 framing: the message.
Bytes Read55(int fd) {
    const Bytes head = ReadBytes(fd, 4);
    if (head.size() != 4 || head[0] != 0x55) return {};
    return ReadBytes(fd, static_cast<std::size_t>(head[1]) << 8 | head[2]);
}
// The next frame in the 0x1D framing, as it came.
Bytes Read1D(int fd) {
    Bytes head = ReadBytes(fd, 6);
    if (head.size() != 6) return {};
    const Bytes rest = ReadBytes(fd, static_cast<std::size_t>(head[4]) << 8 | head[5]);
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
}

// True once the peer has closed (within a minute).
bool ClosedByPeer(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 60000) <= 0) return false;
    std::uint8_t byte;
    return ::recv(fd, &byte, 1, 0) <= 0;
}

std::uint16_t TaskStatus(const char* name) {
    std::uint16_t status = 0, priority = 0;
    OSTaskQueryStatus(kavo_tool_link_task(name), &status, &priority);
    return status;
}

std::size_t TraceLines() {
    std::ifstream in(kavo_tool_trace_path());
    std::size_t n = 0;
    std::string line;
    while (std::getline(in, line)) ++n;
    return n;
}

void ToolChecks() {
    // Slot 0's port was taken before the start: the others listen.
    EXPECT_EQ(TextCount("Cannot bind"), 1u);
    EXPECT_EQ(TextCount("Server socket OK, waiting for client"), 4u);
    EXPECT_EQ(kavo_tool_link_listen_port(0), 0);
    for (unsigned i = 1; i < KAVO_TOOL_SLOTS; ++i) EXPECT_EQ(kavo_tool_link_listen_port(i), g_base + i);
    // Only loopback listens.
    EXPECT_EQ(Connect("127.0.0.2", static_cast<std::uint16_t>(g_base + 2)), -1);
    EXPECT_EQ(errno, ECONNREFUSED);

    // A tool on slot 2, 0x55 framing, with garbage before the first frame.
    const int a = Connect("127.0.0.1", static_cast<std::uint16_t>(g_base + 2));
    ASSERT_GE(a, 0);
    EXPECT_TRUE(kt::wait_until([] { return TextCount("Client found, ready to receive and send messages") == 1; }));
    const std::size_t traced = TraceLines();
    Bytes m = Msg(0x1D, 0x20, kObject, 0x10, {1, 7}, kTool);
    Bytes f = {1, 2, 0x56};
    const Bytes frame = kavo_tool_frame_build(m.data(), m.size(), false);
    f.insert(f.end(), frame.begin(), frame.end());
    SendBytes(a, f);
    EXPECT_TRUE(kt::wait_until([] { return Seen() == 1; }));
    const Bytes at_phone = SeenAt(0);
    ASSERT_EQ(at_phone.size(), m.size());
    EXPECT_EQ(at_phone[7], 3) << "the phone sees the slot index + 1 as sender";
    EXPECT_EQ(Bytes(at_phone.begin() + 8, at_phone.end()), (Bytes{1, 7}));
    EXPECT_EQ(Read55(a), Msg(0x1D, 0x20, 0x10, kObject, {0xC0, 1})) << "the reply restores the tool's object";

    // Replies to objects 0 and 6 are neither sent nor traced.
    const Bytes m2 = Msg(0x1D, 0x20, kObject, 0x10, {2}, kTool);
    SendBytes(a, kavo_tool_frame_build(m2.data(), m2.size(), false));
    EXPECT_EQ(Read55(a), Msg(0x1D, 0x20, 0x10, kObject, {0xC0, 2}));
    EXPECT_TRUE(kt::wait_until([&] { return TraceLines() == traced + 4; }))
        << "two messages in, two replies out traced: " << TraceLines() - traced;

    // A second tool on slot 4 in the 0x1D framing: a resource-0 message
    // goes to it alone.
    const int b = Connect("127.0.0.1", static_cast<std::uint16_t>(g_base + 4));
    ASSERT_GE(b, 0);
    EXPECT_TRUE(kt::wait_until([] { return kavo_tool_link_listen_port(4) == 0; }));
    const Bytes mb = Msg(0x1D, 0x20, kObject, 0x22, {3}, kTool);
    SendBytes(b, kavo_tool_frame_build(mb.data(), mb.size(), true));
    const Bytes broadcast = Read1D(b);
    EXPECT_EQ(broadcast, (Bytes{0x1D, 0, 0, 0, 0, 3, 0x33, kObject, 0xB0}));
    EXPECT_EQ(Read1D(b), (Bytes{0x1D, 0, 0, 0x20, 0, 4, 0x22, kObject, 0xC0, 3}));
    // Tool A got no broadcast: its next frame is its own reply.
    SendBytes(a, frame);
    EXPECT_EQ(Read55(a), Msg(0x1D, 0x20, 0x10, kObject, {0xC0, 1}));

    // A tool that stops inside a message is closed; the others go on.
    const int c = Connect("127.0.0.1", static_cast<std::uint16_t>(g_base + 1));
    ASSERT_GE(c, 0);
    EXPECT_TRUE(kt::wait_until([] { return kavo_tool_link_listen_port(1) == 0; }));
    SendBytes(c, {0x55, 0, 20, 0x55 ^ 20, 1, 2, 3});
    SendBytes(a, frame);
    EXPECT_EQ(Read55(a), Msg(0x1D, 0x20, 0x10, kObject, {0xC0, 1})) << "slot 2 works beside the stalled one";
    EXPECT_TRUE(ClosedByPeer(c)) << "the stalled tool is closed";
    EXPECT_TRUE(kt::wait_until([] { return kavo_tool_link_listen_port(1) == g_base + 1; })) << "slot 1 listens again";
    ::close(c);
    // The next tool on that slot is taken as it arrives: the state check
    // waits on the set that holds the slot's new socket (it has no time-out
    // that would take it up later).
    const int e = Connect("127.0.0.1", static_cast<std::uint16_t>(g_base + 1));
    ASSERT_GE(e, 0);
    SendBytes(e, frame);
    EXPECT_EQ(Read55(e), Msg(0x1D, 0x20, 0x10, kObject, {0xC0, 1})) << "the tool after the closed one is served";
    EXPECT_EQ(kavo_tool_link_listen_port(1), 0);
    ::close(e);

    // The last tool gone: the I/O tasks are suspended; the next resumes them.
    ::close(a);
    ::close(b);
    // The flag drops under the link's lock; the tasks are suspended after it.
    EXPECT_TRUE(kt::wait_until([] { return !kavo_tool_link_io_running(); }));
    EXPECT_TRUE(kt::wait_until([] {
        return TaskStatus("socket_send_task") == TASK_STATUS_SUSPENDED &&
               TaskStatus("socket_trace_task") == TASK_STATUS_SUSPENDED &&
               TaskStatus("socket_receive_task") == TASK_STATUS_SUSPENDED;
    })) << "the I/O tasks are suspended";
    const int d = Connect("127.0.0.1", static_cast<std::uint16_t>(g_base + 3));
    ASSERT_GE(d, 0);
    EXPECT_TRUE(kt::wait_until([] { return TextCount("Client found, ready to receive and send messages") == 2; }));
    SendBytes(d, frame);
    EXPECT_EQ(Read55(d), Msg(0x1D, 0x20, 0x10, kObject, {0xC0, 1})) << "slot 3 answered: the tasks run again";
    ::close(d);
    kt::finish();
}

int g_blocker = -1;

void Starter() {
    g_base = tlp::UseFreeBase();
    // Another program holds the first port.
    g_blocker = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(g_base);
    EXPECT_EQ(::bind(g_blocker, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(g_blocker, 1), 0);
    zn_init();
    simulation_ext_if_init();
    kavo_tool_link_init();
    std::thread(ToolChecks).detach();
    for (;;) os_msg_receive();
}

TEST(ToolLinkOnLoopback, ToolsTalkToAPhoneObject) {
    kt::Tables t;
    t.task(KAVO_MTI32_TASK, "MTI32_TASK", kavo_mti32_phone_task, 20, 16, 4);
    t.task(kObjectTask, "MONITOR_TASK", ObjectTask, 25, 16, 4);
    t.task(kStarter, "STARTER", Starter, 30);
    kt::resume_order({KAVO_MTI32_TASK, kObjectTask, kStarter});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace

}  // namespace tool_link_test
