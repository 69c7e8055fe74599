// The phone's socket path against bare loopback sockets in the same run:
// 8 MiB sent through the socket server to an echo peer and received back,
// beside the same transfer on a plain socket (the ratio is the phone's
// cost), and the round trip of a 100-byte exchange (median and 99th
// percentile).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "group_starter.h"
#include "SimulationStart.h"
#include "bench_kernel_tables.h"
#include "cm_commgr.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "host/sync.h"
#include "host/thread.h"
#include "kavo_phone_main.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "sckt_messages.h"
#include "simulation_ext_if.h"
#include "tasks.h"

namespace {

constexpr os_task_id kUi = 28;
constexpr os_task_id kClient = 37;
// The total is a whole number of chunks, 1024 of them, so the sent count lands exactly on kTotal,
// which the transfer loops test for equality. The permitted lead of sent over received bytes is
// eight chunks.
constexpr std::size_t kTotal = 8u << 20, kChunk = 8192, kAhead = 65536;
constexpr int kExchanges = 200;
constexpr SimWord kGroupsDone = 1000;

// ---- The echo peer: every connection on a thread of its own ----

std::uint16_t g_echo_port = 0;

// Sends back whatever arrives until the other side closes or an error ends the reading. The thread
// owns the descriptor and closes it at the end.
void EchoConnection(int c) {
    std::vector<std::uint8_t> b(65536);
    for (;;) {
        const ssize_t n = ::recv(c, b.data(), b.size(), 0);
        if (n <= 0) break;
        // A stream socket may accept only part of the bytes, so the rest is offered again from the
        // offset reached.
        for (ssize_t off = 0; off < n;) {
            const ssize_t w = ::send(c, b.data() + off, static_cast<std::size_t>(n - off), MSG_NOSIGNAL);
            if (w <= 0) break;
            off += w;
        }
    }
    ::close(c);
}

void StartEcho() {
    static std::once_flag once;
    std::call_once(once, [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 8);
        // No port was given to bind, so the system picked a free one; it is asked for here and
        // kept in host byte order for both kinds of client.
        socklen_t n = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        g_echo_port = ntohs(a.sin_port);
        host::Thread t;
        t.start("echo_accept", [fd] {
            for (;;) {
                const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0) continue;
                host::Thread one;
                one.start("echo_conn", [c] { EchoConnection(c); });
                one.detach();
            }
        });
        t.detach();
    });
}

// ---- The phone: the UI task with the server, a client task ----

struct Client {
    ConnLayer cl;
    std::vector<std::vector<std::uint8_t>> got;
};
Client g_client;
// Copies the payload into the client's list before the message is freed, so an answer outlives its
// message. Next takes the answers out of that list.
OocWord ClientIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    static_cast<Client*>(o)->got.emplace_back(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(Client), "BenchClient"};
CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_list[4];
std::uint16_t g_numbers[] = {0xE5, 0};
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_list, kNoStart, g_numbers, "CM_BENCH_CLIENT", 4, 0, 0x0F};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};
void* g_server = nullptr;

// What the benchmark thread asks of the client task.
std::atomic<int> g_job{0};  // 1 transfer, 2 exchanges
// Posted once when the phone has started and then once after each job; StartPhone and Run wait for
// the matching post.
host::Semaphore g_done(0, 1);
std::vector<double> g_round_trips_us;

// Returns the oldest stored answer whose second byte is the wanted id, and handles the task's
// messages until there is one. Answers with other ids stay in the list: a receive answer that
// comes in while a send answer is awaited is found by a later call. It must run in the client
// task, since it receives that task's messages.
std::vector<std::uint8_t> Next(std::uint8_t id) {
    for (;;) {
        for (auto it = g_client.got.begin(); it != g_client.got.end(); ++it) {
            if (it->size() > 1 && (*it)[1] == id) {
                std::vector<std::uint8_t> b = std::move(*it);
                g_client.got.erase(it);
                return b;
            }
        }
        CM_TaskLoop_Handle(kLoop, os_msg_receive());
        CM_ComMgr_DrainLocalQueue();
    }
}

// Only looks at answers already stored and handles no messages, so new ones become visible only
// through a call of Next.
bool Has(std::uint8_t id) {
    return std::any_of(g_client.got.begin(), g_client.got.end(),
                       [id](const std::vector<std::uint8_t>& b) { return b.size() > 1 && b[1] == id; });
}

void Send(std::uint8_t* m) { ConnLayer_SendWithResource(g_server, &g_client, SCKT_RESOURCE, m); }

// Opens, binds and connects one phone socket, waiting for the answer to each step before the next
// request. The server's answer carries the socket's number in byte 3, which the later requests
// need.
std::uint8_t Connect() {
    ScktSocketReq s{1, SCKT_AF_INET, 1, 6, 0};
    Send(sckt_socket_req_pack(SCKT_SOCKET_REQ, &s));
    const std::uint8_t id = Next(SCKT_SOCKET_RESP)[3];
    ScktAddressMsg a{};
    a.socket = id;
    Send(sckt_bind_req_pack(SCKT_BIND_REQ, &a));
    Next(SCKT_BIND_RESP);
    a.address.port = g_echo_port;
    a.address.address[0] = 127;
    a.address.address[3] = 1;
    Send(sckt_connect_req_pack(SCKT_CONNECT_REQ, &a));
    Next(SCKT_CONNECT_RESP);
    return id;
}

void SendData(std::uint8_t id, const std::uint8_t* data, std::uint16_t length) {
    ScktDataMsg m{};
    m.socket = id;
    m.length = length;
    m.data = const_cast<std::uint8_t*>(data);
    Send(sckt_data_msg_pack(SCKT_SEND_REQ, &m));
}

void Receive(std::uint8_t id) {
    ScktRecvReq r{2, id, 0, 0, 0};
    Send(sckt_recv_req_pack(SCKT_RECV_REQ, &r));
}

// The length stands in bytes 6 and 7, high byte first: 0x20 0x00 means 8192. An answer too short
// to hold it counts as no data.
std::size_t Received(const std::vector<std::uint8_t>& answer) {
    return answer.size() >= 8 ? static_cast<std::size_t>(answer[6] << 8 | answer[7]) : 0;
}

void Close(std::uint8_t id) {
    ScktObjectMsg c{3, id};
    Send(sckt_close_req_pack(SCKT_CLOSE_REQ, &c));
    Next(SCKT_CLOSE_RESP);
}

// Sends and receives in turn so that the echo can drain. Sending everything first could fill the
// buffers in both directions, and then neither side would get on.
void Transfer() {
    static std::vector<std::uint8_t> data(kTotal, 0x5A);
    const std::uint8_t id = Connect();
    std::size_t sent = 0, got = 0;
    bool receiving = false;
    while (got < kTotal) {
        // After eight chunks without data back the lead is 65536 and sending pauses; once 8192
        // bytes have returned it is 57344 and one more chunk may go.
        if (sent < kTotal && sent - got < kAhead) {
            SendData(id, data.data() + sent, kChunk);
            Next(SCKT_SEND_RESP);
            sent += kChunk;
        }
        // At most one receive request is open at a time; the flag clears when its answer has been
        // taken.
        if (!receiving) {
            Receive(id);
            receiving = true;
        }
        // Waits for data only if nothing more may be sent now or an answer is already there;
        // otherwise the loop goes on to send the next chunk.
        if (sent == kTotal || sent - got >= kAhead || Has(SCKT_RECV_RESP)) {
            got += Received(Next(SCKT_RECV_RESP));
            receiving = false;
        }
    }
    Close(id);
}

void Exchanges() {
    const std::uint8_t id = Connect();
    std::uint8_t bytes[100] = {};
    // Holds the round trips of one job only, so the benchmark collects them after each Run.
    g_round_trips_us.clear();
    for (int i = 0; i < kExchanges; ++i) {
        const auto start = std::chrono::steady_clock::now();
        SendData(id, bytes, sizeof bytes);
        Receive(id);
        Next(SCKT_SEND_RESP);
        // The stream may return the 100 bytes in pieces. If 60 come first, the body asks for more
        // and the loop step waits for the other 40; the time is taken when all are back.
        for (std::size_t got = Received(Next(SCKT_RECV_RESP)); got < sizeof bytes;
             got += Received(Next(SCKT_RECV_RESP))) {
            Receive(id);
        }
        g_round_trips_us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    Close(id);
}

void ClientTask() {
    zn_init();
    CM_TaskLoop_Init(kLoop);
    ooc_new(&kClientClass, &g_client, 0, 0);
    CM_ComMgr_Register(&g_client, 0, 0);
    CM_ComMgr_SetReady(&g_client);
    kavo_phone_services_register();
    simulation_ext_if_init();
    SimMarkPhoneStarted();
    // Handles messages normally until GroupsDone reports the groups started; only then is the
    // server looked up, and the post afterwards releases StartPhone.
    for (SimWord w; (w = os_msg_receive()) != kGroupsDone;) CM_TaskLoop_Handle(kLoop, w);
    g_server = CM_ComMgr_FindServer(SCKT_RESOURCE);
    g_done.post();
    for (;;) {
        const SimWord w = os_msg_receive();
        // A request runs its job to the end inside this loop, with Next handling the messages
        // meanwhile; other words go to the normal handler.
        if (w == bench::kRequestWord) {
            if (g_job.load() == 1) Transfer();
            if (g_job.load() == 2) Exchanges();
            g_done.post();
        } else {
            CM_TaskLoop_Handle(kLoop, w);
        }
    }
}

const std::uint32_t kGroups[] = {31};
void GroupsDone(const int*, unsigned) { os_msg_send_no_wait(kClient, kGroupsDone); }
int NoOther(SimWord) { return 0; }

// The request interrupt is installed before the three tasks are resumed, and then this task stays
// in the idle loop.
void IdleEntry() {
    bench::RequestInterruptInstall();
    os_task_resume(kClient);
    os_task_resume(kUi);
    os_task_resume(CM_MTC_TASK);
    os_idle_loop();
}

// Both benchmarks call this, but the phone starts once per process. It returns after the client
// task has found the server, so jobs may be requested from then on.
void StartPhone() {
    static std::once_flag once;
    std::call_once(once, [] {
        StartEcho();
        group_starter_configure({kGroups, 1, GroupsDone, NoOther});
        bench::StartKernelOnce(65536, 32, [](bench::KernelTables& t) {
            t.task(kUi, "UI_TASK", UI_TASK_entry, 10);
            t.task(kClient, "BENCH_CLIENT", ClientTask, 12);
            t.task(CM_MTC_TASK, "MTC_CTRL_TASK", GROUP_STARTER_TASK_entry, 20);
            t.task(OS_IDLE_TASK, "OS_IDLE_TASK", IdleEntry, 255);
            for (os_timer_id id = 112; id <= 128; ++id) {
                t.timer(id).owner = kUi;
                t.timer(id).flags = OS_TIMER_FLAG_MESSAGE;
            }
        });
        g_done.wait();
    });
}

// The job number is stored before the request goes out, because the client task reads it on
// waking. One job runs at a time, and its results may be read after the wait.
void Run(int job) {
    g_job.store(job);
    bench::Request(kClient);
    g_done.wait();
}

// The same transfer on a plain loopback socket.
void BareTransfer() {
    static std::vector<std::uint8_t> data(kTotal, 0x5A);
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(g_echo_port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // The loop keeps the same chunk size and lead as the phone's transfer, but reads only once the
    // lead is used up or everything is sent.
    std::vector<std::uint8_t> b(32200);
    std::size_t sent = 0, got = 0;
    while (got < kTotal) {
        if (sent < kTotal && sent - got < kAhead) {
            sent += static_cast<std::size_t>(std::max<ssize_t>(0, ::send(s, data.data() + sent, kChunk, MSG_NOSIGNAL)));
        }
        if (sent == kTotal || sent - got >= kAhead) {
            const ssize_t n = ::recv(s, b.data(), b.size(), 0);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
    }
    ::close(s);
}

double SecondsOf(void (*work)()) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_EightMebibytesThroughThePhone(benchmark::State& state) {
    StartPhone();
    double phone = 0, bare = 0;
    for (auto _ : state) {
        // Both transfers run in each iteration, so that changes in the machine's load touch both
        // sums.
        phone += SecondsOf([] { Run(1); });
        bare += SecondsOf(BareTransfer);
    }
    // The 8 MiB are counted once although they travel there and back. Three iterations in 6
    // seconds give 4 MiB per second; if the plain socket needs 0.5 seconds, the ratio is 12.
    state.counters["phone_MiB_per_s"] = 8.0 * static_cast<double>(state.iterations()) / phone;
    state.counters["bare_MiB_per_s"] = 8.0 * static_cast<double>(state.iterations()) / bare;
    state.counters["phone_over_bare"] = phone / bare;
}
// Real time, because the work happens on other threads while this one waits.
BENCHMARK(BM_EightMebibytesThroughThePhone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_HundredByteRoundTrip(benchmark::State& state) {
    StartPhone();
    std::vector<double> all;
    for (auto _ : state) {
        Run(2);
        all.insert(all.end(), g_round_trips_us.begin(), g_round_trips_us.end());
    }
    // Three iterations of 200 exchanges give 600 sorted values: the median is at index 300 and the
    // 99th percentile at 594.
    std::sort(all.begin(), all.end());
    state.counters["median_us"] = all[all.size() / 2];
    state.counters["p99_us"] = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    state.SetItemsProcessed(static_cast<std::int64_t>(all.size()));
}
BENCHMARK(BM_HundredByteRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
