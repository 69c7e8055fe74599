// Messages from a test tool on a loopback socket through the test-tool link
// (framing, the link's receive task, MTI32_TASK, the router) into a phone
// object, which answers the last of each batch back to the tool. Beside it
// two peers taken in the same run: the same batch written to a plain
// loopback server thread that answers the last one (the bare socket
// round-trip, no project code), and the same messages sent with zn_send
// inside the phone. Read the link's items per second as ratios against
// them.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench_kernel_tables.h"
#include "kavo_tool_link.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "simulation_ext_if.h"
#include "tool_link_ports.h"
#include "zn.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr os_task_id kStarterTask = 3;
constexpr os_task_id kReceiverTask = 13;  // hosts object 0x09 in the phone's table
constexpr os_task_id kSenderTask = 14;
constexpr std::uint8_t kObject = 0x09;
constexpr std::uint8_t kToolDevice = 0x04;
constexpr std::uint8_t kToolObject = 0x10;
constexpr int kMessages = 50;  // per iteration
constexpr unsigned kPayload = 24;
// Payload byte 0 of the last message from a tool: answer it.
constexpr std::uint8_t kAnswer = 1;

host::Semaphore g_arrived(0, 1);
std::atomic<int> g_count{0};
std::atomic<bool> g_started{false};
std::uint16_t g_base = 0;

// A link message: {media, receiver device, sender device, resource, length
// (little-endian), receiver object, sender object, payload}.
Bytes Message(std::uint8_t first) {
    Bytes m = {0x1D, 0, kToolDevice, 0x20, static_cast<std::uint8_t>(kPayload), 0, kObject, kToolObject};
    for (unsigned i = 2; i < kPayload; ++i) m.push_back(static_cast<std::uint8_t>(i));
    m[8] = first;
    return m;
}

void Receiver() {
    for (;;) {
        auto* m = reinterpret_cast<std::uint8_t*>(os_msg_receive());
        const std::uint8_t sender = m[7];
        const bool answer = m[8] == kAnswer;
        os_block_dealloc(m);
        if (g_count.fetch_add(1) + 1 != kMessages) continue;
        g_count.store(0);
        if (!answer) {
            g_arrived.post();
            continue;
        }
        const Bytes r = {0x1D, 0, 0, 0x20, 3, 0, sender, kObject, 0xC0};
        auto* block = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(r.size())));
        std::memcpy(block, r.data(), r.size());
        kavo_tool_link_forward(block, static_cast<std::uint32_t>(r.size()));
    }
}

// The same messages inside the phone, from a phone task.
void Sender() {
    for (;;) {
        os_msg_receive();  // the request
        for (int i = 0; i < kMessages; ++i) {
            std::uint8_t* m = kmf_block_alloc(6 + kPayload, true);
            const Bytes b = Message(0);
            std::memcpy(m, b.data(), b.size());
            m[0] = ZN_MEDIA_YBUS;
            m[2] = 0x0C;
            m[7] = 0x01;
            if (zn_send(m) != ZN_OK) kmf_block_free(m);
        }
    }
}

void Starter() {
    zn_init();
    simulation_ext_if_init();
    kavo_tool_link_init();
    g_started.store(true);
    for (;;) os_msg_receive();
}

void Idle() {
    bench::RequestInterruptInstall();
    os_task_resume(KAVO_MTI32_TASK);
    os_task_resume(kReceiverTask);
    os_task_resume(kSenderTask);
    os_task_resume(kStarterTask);
    os_idle_loop();
}

void StartKernelOnce() {
    static std::once_flag once;
    std::call_once(once, [] { g_base = tlp::UseFreeBase(); });
    bench::StartKernelOnce(65536, 64, [](bench::KernelTables& t) {
        t.task(KAVO_MTI32_TASK, "MTI32_TASK", kavo_mti32_phone_task, 20);
        t.task(kReceiverTask, "MONITOR_TASK", Receiver, 25);
        t.task(kSenderTask, "BENCH_SENDER", Sender, 60);
        t.task(kStarterTask, "BENCH_STARTER", Starter, 30);
        t.task(OS_IDLE_TASK, "OS_IDLE_TASK", Idle, 255);
    });
    while (!g_started.load()) std::this_thread::yield();
}

int Connect(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool ReadExactly(int fd, std::uint8_t* out, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::recv(fd, out + got, n - got, 0);
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

// One 0x55 frame: its message.
bool ReadFrame(int fd, Bytes* message) {
    std::uint8_t head[4];
    if (!ReadExactly(fd, head, sizeof head) || head[0] != 0x55) return false;
    message->resize(static_cast<std::size_t>(head[1]) << 8 | head[2]);
    return ReadExactly(fd, message->data(), message->size());
}

// The batch of one iteration as a tool sends it: kMessages frames in the
// 0x55 framing, the last asking for the answer.
Bytes Batch() {
    Bytes out;
    for (int i = 0; i < kMessages; ++i) {
        const Bytes m = Message(i + 1 == kMessages ? kAnswer : 0);
        const Bytes f = kavo_tool_frame_build(m.data(), m.size(), false);
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

bool SendAll(int fd, const Bytes& bytes) {
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

void BM_BareSocketRoundTrip(benchmark::State& state) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        state.SkipWithError("no loopback listener");
        return;
    }
    // The server reads frame by frame like the link and answers the last.
    std::thread server([listener] {
        const int c = ::accept(listener, nullptr, nullptr);
        Bytes m;
        const Bytes answer = kavo_tool_frame_build(Message(0xC0).data(), 9, false);
        for (int n = 0; ReadFrame(c, &m);) {
            if (++n % kMessages == 0 && !SendAll(c, answer)) break;
        }
        ::close(c);
    });
    const int fd = Connect(ntohs(a.sin_port));
    const Bytes batch = Batch();
    Bytes reply;
    for (auto _ : state) {
        if (!SendAll(fd, batch) || !ReadFrame(fd, &reply)) state.SkipWithError("the server stopped");
    }
    ::close(fd);
    server.join();
    ::close(listener);
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.SetLabel("items = messages (baseline)");
}
BENCHMARK(BM_BareSocketRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ToolLinkIntoAPhoneObject(benchmark::State& state) {
    StartKernelOnce();
    // A stray client on the port takes the slot until it goes, after which
    // the slot listens again: wait for that rather than give up at once.
    int fd = Connect(g_base);
    for (int tries = 0; fd < 0 && tries < 200; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        fd = Connect(g_base);
    }
    if (fd < 0) {
        std::string why = "the link does not listen on " + std::to_string(g_base) + " (its slot 0 listens on " +
                          std::to_string(kavo_tool_link_listen_port(0)) + ")";
        for (const std::string& t : kavo_tool_link_texts()) why += "; " + t;
        state.SkipWithError(why.c_str());
        return;
    }
    const Bytes batch = Batch();
    Bytes reply;
    for (auto _ : state) {
        if (!SendAll(fd, batch) || !ReadFrame(fd, &reply)) state.SkipWithError("the link closed");
    }
    ::close(fd);
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.SetLabel("items = messages delivered and the last answered");
}
BENCHMARK(BM_ToolLinkIntoAPhoneObject)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZnSendOfTheSameMessages(benchmark::State& state) {
    StartKernelOnce();
    for (auto _ : state) {
        bench::Request(kSenderTask);
        g_arrived.wait();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.SetLabel("items = messages delivered (peer)");
}
BENCHMARK(BM_ZnSendOfTheSameMessages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
