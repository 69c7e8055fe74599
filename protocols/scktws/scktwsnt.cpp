/*
 * Carries phone sockets on PC sockets and brings received data back to the UI task. SOCKET_BIND or
 * SOCKET_CONNECT first sets up the mailbox and its task; a datagram socket gets its receive thread
 * when it is bound, a stream socket with its first waiting read. A thread wraps its result in a
 * ScktWsRxInfo and writes a kavo_socket_msg to the mailbox, from which kavo_socket_task posts it
 * to the UI task. Whoever holds a report owns its blocks until the next stage takes it.
 * SOCKET_CLOSE ends the record's serial and joins the thread before it deletes the PC socket the
 * thread reads from.
 */
#include "scktwsnt.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

#include "SimConfig.h"
#include "SimOS.h"
#include "SimPhoneServices.h"
#include "SimTrace.h"
#include "kvm_port_switches.h"
#include "os_mem.h"
#include "host/fatal.h"
#include "host/sync.h"
#include "host/thread.h"
#include "simulation_ext_if.h"

// A receive thread and what it shares with the UI task.
struct ScktWsRxThread {
    host::Thread thread;
    // Set by SOCKET_CLOSE before it sets wake and go, so a thread that comes out of either wait
    // finds it true and leaves.
    std::atomic<bool> closing{false};
    // A stream read has its result: set before the report goes to the
    // mailbox, so that the next receive request starts a new read.
    std::atomic<bool> read_done{false};
    // Cuts short the kRetryMs waits in Alloc and Report when the socket closes.
    host::Event wake{true};
    // Stream sockets: the next read (or the close) for the thread that
    // waits between reads.
    host::Event go{false};
    // Datagram sockets: the peers whose datagrams are passed on (the
    // connect address and every destination sent to).
    std::mutex peers_lock;
    // Kept in the order they were added, addresses and ports in network byte order as the socket
    // calls give them.
    std::vector<sockaddr_in> peers;
};

namespace {

// The size of every receive buffer, for the threads and for scktwsnt_receive_ready alike, so no
// read hands over more than 32200 bytes.
constexpr std::uint32_t kBufferBytes = 32200;
constexpr std::uint32_t kRetryMs = 10;
constexpr std::size_t kMaxPeers = 64;

// Carries pointers to kavo_socket_msg records from new. A successful write passes the record to
// kavo_socket_task, which deletes it.
SimHandle KAVOSocketMailbox;
SimHandle kavo_socket_task_handle;
std::once_flag g_task_once;

// Serial numbers of the sockets that are not closed.
std::mutex g_serial_lock;
std::condition_variable g_serial_cv;
// Guarded by g_serial_lock together with g_next_serial. A serial is in here from
// scktwsnt_serial_new until SOCKET_CLOSE.
std::unordered_set<std::uint32_t> g_live;
std::uint32_t g_next_serial = 0;

void SerialEnd(std::uint32_t serial) {
    {
        // The waiter in kavo_socket_task tests g_live under this same lock, so the erase cannot
        // slip in between its test and its wait and leave the notification unheard.
        std::lock_guard<std::mutex> guard(g_serial_lock);
        g_live.erase(serial);
    }
    g_serial_cv.notify_all();
}

void TaskStart() {
    // Both SOCKET_BIND and SOCKET_CONNECT come through here, and only the first call does the
    // work. The mailbox is created before the task because the task reads from it at once.
    std::call_once(g_task_once, [] {
        const SimResult mailbox = OSMboxCreate("KAVOSocketMailbox", MBOX_TYPE_FIFO, &KAVOSocketMailbox);
        if (mailbox != SIM_OK) {
            host::assert_report("SIM_OK == OSMboxCreate( \"KAVOSocketMailbox\", MBOX_TYPE_FIFO, &KAVOSocketMailbox)",
                                __FILE__, __LINE__);
        }
        const SimResult task = OSTaskCreate("kavo_socket_task", kavo_socket_task, 6, 32768, TASK_STATUS_READY,
                                            &kavo_socket_task_handle);
        if (task != SIM_OK) {
            host::assert_report("SIM_OK == OSTaskCreate( \"kavo_socket_task\", kavo_socket_task, 6, 32768, "
                                "TASK_STATUS_READY, &kavo_socket_task_handle )",
                                __FILE__, __LINE__);
        }
    });
}

bool Tracing() { return socket_trace_flag_get() != 0; }

// Phone memory for a receive thread: waits for it until the socket closes
// (null then).
void* Alloc(ScktWsRxThread* t, std::uint32_t bytes) {
    for (;;) {
        if (void* block = simulation_os_if_alloc(bytes)) return block;
        // A stopped phone ends the wait as well as a closing socket, so callers must take null as
        // the order to give up and not as a passing shortage.
        if (t->closing.load() || !simulation_ext_if_ready()) return nullptr;
        t->wake.wait(kRetryMs);
    }
}

void Free(void* block) {
    if (block) simulation_os_if_free(block);
}

void FreeReport(ScktWsRxInfo* info) {
    if (!info) return;
    // The data block goes first, since its pointer is held in the info block.
    Free(info->data);
    Free(info);
}

ScktAddress SourceOf(const sockaddr_in& from) {
    ScktAddress a{};
    a.family = SCKT_AF_INET;
    a.length = 6;
    a.port = ntohs(from.sin_port);
    const std::uint32_t ip = ntohl(from.sin_addr.s_addr);
    a.address[0] = static_cast<std::uint8_t>(ip >> 24);
    a.address[1] = static_cast<std::uint8_t>(ip >> 16);
    a.address[2] = static_cast<std::uint8_t>(ip >> 8);
    a.address[3] = static_cast<std::uint8_t>(ip);
    return a;
}

// Hands a report to the socket task; waits for room in the mailbox until the
// socket closes, and then frees the report.
void Report(ScktWsRxThread* t, ScktWsSocket* record, ScktWsRxInfo* info, std::int32_t length) {
    // Without memory for the message the loop is passed over and the report is freed below, so the
    // caller has given up info and its buffer in every case.
    auto* m = new (std::nothrow) kavo_socket_msg{SCKTWS_DATA_RECEIVED, record, info, length};
    while (m) {
        if (OSMboxWrite(KAVOSocketMailbox, reinterpret_cast<SimWord>(m), 0, 0) == SIM_OK) return;
        if (t->closing.load()) break;
        t->wake.wait(kRetryMs);
    }
    delete m;
    FreeReport(info);
}

// The buffer belongs to the report only when this succeeds; on null it is still the caller's to
// free.
ScktWsRxInfo* NewInfo(ScktWsRxThread* t, const sockaddr_in& from, void* buffer, std::uint32_t serial) {
    auto* info = static_cast<ScktWsRxInfo*>(Alloc(t, sizeof(ScktWsRxInfo)));
    if (!info) return nullptr;
    std::memset(static_cast<void*>(info), 0, sizeof *info);
    info->source = SourceOf(from);
    info->data = buffer;
    info->serial = serial;
    return info;
}

std::uint8_t StateOfError(int error) {
    switch (error) {
        case WSAECONNRESET: return SCKTWS_PEER_RESET;
        case WSAETIMEDOUT: return SCKTWS_TIMED_OUT;
        default: return SCKTWS_RECEIVE_FAILED;
    }
}

// One read of a stream socket. A read that ends without a report (the
// socket closing, the phone stopping) is done as well: the next receive
// request starts a new one instead of waiting for it.
void StreamRead(ScktWsSocket* record, ScktWsRxThread* t, WinSockSocket* s, std::uint32_t serial) {
    // Covers each early return of StreamRead. Once told is set the destructor must keep its hands
    // off the flag: by then a new request may have cleared it, and a late true would make a read
    // under way look finished.
    struct Done {
        ScktWsRxThread* t;
        bool told = false;
        ~Done() {
            if (!told) t->read_done.store(true);
        }
    } done{t};
    void* buffer = Alloc(t, kBufferBytes);
    if (!buffer) return;
    const int n = s->Receive(buffer, kBufferBytes);
    // Taken right after the read, before freeing, tracing or allocating can change the thread's
    // last error.
    const int error = host::wsa_last_error();
    if (t->closing.load()) {
        Free(buffer);
        return;
    }
    // The state is written before the report goes out, so the UI task already finds it when it
    // handles the event. A length of 0 means the peer closed, a negative one that the read failed.
    if (n == 0) record->state.store(SCKTWS_PEER_CLOSED);
    if (n < 0) record->state.store(StateOfError(error));
    const sockaddr_in peer = s->Address();
    if (Tracing()) {
        const std::uint32_t ip = ntohl(peer.sin_addr.s_addr);
        SimPrintf("SOCKET_RECEIVE (TCP):: received %d bytes from %d.%d.%d.%d:%d\n", n, ip >> 24, (ip >> 16) & 0xFF,
                  (ip >> 8) & 0xFF, ip & 0xFF, record->address_port);
    }
    ScktWsRxInfo* info = NewInfo(t, peer, buffer, serial);
    if (!info) {
        Free(buffer);
        return;
    }
    // From here on the next request may start the next read (which waits
    // for this report to be handed over).
    done.told = true;
    // Set after Report instead, the flag could still be false when the UI task handles the event
    // and asks again; scktwsnt_start_receive_thread would take that request as answered by this
    // read and nothing would come.
    t->read_done.store(true);
    Report(t, record, info, n);
}

// The receive thread of a stream socket: one read for every request that
// finds no read under way, waiting in between, until the socket closes.
void StreamLoop(ScktWsSocket* record, ScktWsRxThread* t, WinSockSocket* s, std::uint32_t serial) {
    for (;;) {
        // The first read does not wait for go, because starting the thread is itself the first
        // request.
        StreamRead(record, t, s, serial);
        // SOCKET_CLOSE sets go too, which is why closing is tested before another read is made.
        t->go.wait();
        if (t->closing.load()) return;
    }
}

bool PeerKnown(ScktWsRxThread* t, const sockaddr_in& from) {
    std::lock_guard<std::mutex> guard(t->peers_lock);
    return std::any_of(t->peers.begin(), t->peers.end(), [&](const sockaddr_in& p) {
        // Address and port must both match. Both sides are in network byte order, so they are
        // compared without conversion.
        return p.sin_addr.s_addr == from.sin_addr.s_addr && p.sin_port == from.sin_port;
    });
}

void PeerAdd(ScktWsRxThread* t, const sockaddr_in& peer) {
    // PeerKnown takes and releases peers_lock itself, so the lock may only be taken here after it
    // has returned; std::mutex cannot be locked twice by one thread.
    if (!t || PeerKnown(t, peer)) return;
    std::lock_guard<std::mutex> guard(t->peers_lock);
    // A 65th peer pushes out the one added first, however recently that one was used.
    if (t->peers.size() == kMaxPeers) t->peers.erase(t->peers.begin());
    t->peers.push_back(peer);
}

// The loop of a datagram socket: one report per datagram from a known peer.
void DatagramLoop(ScktWsSocket* record, ScktWsRxThread* t, WinSockUdpSocket* s, std::uint32_t serial) {
    void* buffer = nullptr;
    for (;;) {
        // A buffer left from a dropped datagram is used again; a new one is needed only after a
        // report has taken the last.
        if (!buffer && !(buffer = Alloc(t, kBufferBytes))) return;
        WinSockDatagram d;
        d.InitEmpty(buffer, kBufferBytes);
        try {
            s->ReceiveFrom(d);
        } catch (const WinSockException&) {
            Free(buffer);
            return;
        }
        if (t->closing.load()) break;
        const sockaddr_in from = d.GetAddress();
        // A real connectionless socket takes datagrams from anyone, so the filter is applied here,
        // after the read.
        if (!PeerKnown(t, from)) {
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            SimTrace("SOCKET_RECEIVE (UDP):: datagram from %s:%u dropped: not a peer of socket %u", text,
                     ntohs(from.sin_port), record->id);
            continue;
        }
        SimDebugPrintf("SOCKET_RECEIVE (UDP):: received %d bytes\n", static_cast<int>(d.GetLength()));
        ScktWsRxInfo* info = NewInfo(t, from, buffer, serial);
        if (!info) break;
        Report(t, record, info, static_cast<std::int32_t>(d.GetLength()));
        // The report owns the block now. Keeping the pointer would let the next datagram overwrite
        // data still on its way and the Free at the end release it a second time.
        buffer = nullptr;
    }
    Free(buffer);
}

sockaddr_in PeerOf(std::uint32_t address, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(address);
    return a;
}

// False as well for a record whose PC socket is gone.
bool IsDatagram(const ScktWsSocket* record) { return record->host && record->host->Type() == SOCK_DGRAM; }

}  // namespace

WinSockSocket* scktwsnt_new_tcp_socket() { return new (std::nothrow) WinSockSocket(); }
WinSockSocket* scktwsnt_new_udp_socket() { return new (std::nothrow) WinSockUdpSocket(); }

std::uint32_t scktwsnt_serial_new() {
    std::lock_guard<std::mutex> guard(g_serial_lock);
    do {
        // The counter may wrap: after 0xFFFFFFFF comes 0, which is passed over, and so is any
        // number a long-lived socket still holds. Without this a report could be matched to the
        // wrong socket.
        ++g_next_serial;
    } while (g_next_serial == 0 || g_live.count(g_next_serial));
    g_live.insert(g_next_serial);
    return g_next_serial;
}

int SOCKET_BIND(ScktWsSocket* record, std::uint16_t port) {
    TaskStart();
    try {
        if (IsDatagram(record)) {
            auto* s = static_cast<WinSockUdpSocket*>(record->host);
            record->local_port = port;
            s->BindPort(port);
            // Read back from the socket, since binding to port 0 lets the system choose the
            // number.
            record->local_port = s->LocalPort();
            auto* t = new ScktWsRxThread;
            // The thread gets its own copies of the serial and the socket pointer, because
            // SOCKET_CLOSE clears record->host while the thread may still be running.
            const std::uint32_t serial = record->serial;
            if (!t->thread.start("socket_receive", [record, t, s, serial] { DatagramLoop(record, t, s, serial); })) {
                delete t;
                return 1;
            }
            record->thread = t;
        } else {
            if (Tracing()) SimPrintf("SOCKET_BIND:: port %d.\n", port);
            record->host->Create(nullptr, port);
            record->local_port = port;
        }
    } catch (const WinSockException&) {
        // Nothing stays bound: a later bind opens a PC socket of its own.
        record->host->Close();
        record->local_port = 0;
        return 1;
    }
    return 0;
}

int SOCKET_CONNECT(ScktWsSocket* record) {
    TaskStart();
    if (!record->host) return -1;
    if (IsDatagram(record)) {
        // Connecting a datagram socket sends nothing; it only lets this peer's datagrams through
        // DatagramLoop.
        PeerAdd(record->thread, PeerOf(record->address, record->address_port));
        return 0;
    }
    // Kept in the socket object, where StreamRead and scktwsnt_receive_ready later fetch it as the
    // source of what they received.
    record->host->Address() = PeerOf(record->address, record->address_port);
    record->host->SetConnectBound(SimNetworkConnectBound());
    if (Tracing()) {
        const std::uint32_t ip = record->address;
        SimPrintf("SOCKET_CONNECT: IP = %d.%d.%d.%d, Port = %u\n", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF,
                  ip & 0xFF, record->address_port);
    }
    try {
        return record->host->Connect() == 0 ? 0 : -1;
    } catch (const WinSockException&) {
        return -1;
    }
}

std::uint8_t SOCKET_WRITE(ScktWsSocket* record, const void* data, std::uint32_t length,
                          const std::uint8_t address[4], std::uint16_t port) {
    if (!record->host) return IsDatagram(record) ? 1 : 0x13;
    if (!IsDatagram(record)) {
        if (Tracing()) {
            const std::uint32_t ip = record->address;
            SimPrintf("SOCKET_WRITE: buf=%lx size=%ld addr=%d.%d.%d.%d:%d\n",
                      static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(data)), static_cast<long>(length),
                      ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF, record->address_port);
        }
        try {
            // A stream send goes to the connected peer; the address and port arguments count only
            // for datagrams.
            record->host->Send(data, length);
            return 0;
        } catch (const WinSockException&) {
            return 0x13;
        }
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
    try {
        sockaddr_in to{};
        WinSock_ResolveAddress(&to, text, port);
        // Added before the send, so that a quick answer already finds its sender among the known
        // peers.
        PeerAdd(record->thread, to);
        WinSockDatagram d;
        d.InitWithData(const_cast<void*>(data), length, to);
        static_cast<WinSockUdpSocket*>(record->host)->SendTo(d);
        SimDebugPrintf("SOCKET::Port %d Sending %d bytes to %s:%d.\n", record->local_port, static_cast<int>(length),
                       text, port);
        return 0;
    } catch (const WinSockException&) {
        return 1;
    }
}

void SOCKET_CLOSE(ScktWsSocket* record) {
    WinSockSocket* s = record->host;
    ScktWsRxThread* t = record->thread;
    // From here on calls with this record find neither socket nor thread; the local copies carry
    // the teardown.
    record->host = nullptr;
    record->thread = nullptr;
    // Lets kavo_socket_task give up a refused post of this socket and free its report.
    SerialEnd(record->serial);
    if (t) {
        t->closing.store(true);
        t->wake.set();
        t->go.set();
    }
    // Brings the thread out of a blocking read. It has to come after closing is set, so that the
    // broken-off read is dropped and not reported, and before the join, which would otherwise wait
    // for data.
    if (s) s->Interrupt();
    if (t) {
        if (t->thread.started()) t->thread.join();
        delete t;
        if (Tracing()) SimPrintf("SOCKET_CLOSE: Thread for socket %d terminated.\n", record->id);
    }
    if (s) {
        // Only after the join, because the thread uses this object until it ends.
        s->Close();
        delete s;
    }
}

void scktwsnt_start_receive_thread(ScktWsSocket* record) {
    if (!record->host || IsDatagram(record)) return;
    if (ScktWsRxThread* t = record->thread) {
        // One read at a time: a read still under way answers the request.
        if (!t->read_done.load()) return;
        // Cleared before go is set: the other way round, a quick read could finish and set the
        // flag first, and this store would wipe it, leaving later requests waiting on a read that
        // is over.
        t->read_done.store(false);
        t->go.set();
        return;
    }
    auto* t = new (std::nothrow) ScktWsRxThread;
    if (!t) return;
    WinSockSocket* s = record->host;
    const std::uint32_t serial = record->serial;
    if (!t->thread.start("socket_receive", [record, t, s, serial] { StreamLoop(record, t, s, serial); })) {
        SimTrace("scktwsnt_start_receive_thread: no thread for socket %u", record->id);
        delete t;
        return;
    }
    record->thread = t;
}

bool scktwsnt_receive_ready(ScktWsSocket* record, void** data, std::int32_t* length, ScktAddress* source) {
    WinSockSocket* s = record->host;
    if (!s || !s->IsOpen() || IsDatagram(record)) return false;
    // The receive thread, if there is one, waits for its next read.
    if (record->thread && !record->thread->read_done.load()) return false;
    // Most answers are on the socket by the time they are asked for: a read
    // that need not wait is not worth a thread and the report's way back.
    void* buffer = os_block_alloc_no_wait(kBufferBytes);
    // False sends the request to the receive thread, which can wait for memory where this task
    // cannot.
    if (!buffer) return false;
    const ssize_t n = ::recv(s->Handle(), buffer, kBufferBytes, MSG_DONTWAIT);
    // Nothing to read yet, or an interrupted call, leaves the request to the thread. Any other
    // failure is an answer in itself.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        os_block_dealloc(buffer);
        return false;
    }
    if (n == 0) record->state.store(SCKTWS_PEER_CLOSED);
    if (n < 0) {
        // Errors are brought into the WinSock numbering that StateOfError expects and left as the
        // last error, as after a read through the socket object.
        const int error = host::wsa_error_from_errno(errno);
        host::wsa_last_error_set(error);
        record->state.store(StateOfError(error));
    }
    const sockaddr_in peer = s->Address();
    if (Tracing()) {
        const std::uint32_t ip = ntohl(peer.sin_addr.s_addr);
        SimPrintf("SOCKET_RECEIVE (TCP):: received %d bytes from %d.%d.%d.%d:%d\n", static_cast<int>(n), ip >> 24,
                  (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF, record->address_port);
    }
    *data = buffer;
    *length = static_cast<std::int32_t>(n);
    *source = SourceOf(peer);
    // The buffer passes to the caller with every true result, also when the length is 0 or -1.
    return true;
}

const host::HostEntry* getHostByName(const char* name) {
    // One entry per thread: a lookup on another thread leaves it alone, the next one on this
    // thread overwrites it.
    thread_local host::HostEntry entry;
    char own[256] = {};
    if (!name || !*name) {
        ::gethostname(own, sizeof own - 1);
        // A null or empty name asks for the PC's own. The buffer is zeroed and one byte is held
        // back, so the text is ended even if the name is cut.
        name = own;
    }
    const int result = host::resolve_host(name, &entry);
    if (Tracing()) SimPrintf("getHostByName: string='%s'\n", name);
    return result == 0 ? &entry : nullptr;
}

int scktwsnt_last_error() { return host::wsa_last_error(); }

void kavo_socket_task(SimWord) {
    for (;;) {
        SimWord location = 0;
        if (OSMboxRead(KAVOSocketMailbox, KAVO_FOREVER, &location, nullptr, nullptr, nullptr, nullptr, nullptr) !=
                SIM_OK ||
            !location) {
            continue;
        }
        auto* m = reinterpret_cast<kavo_socket_msg*>(location);
        // Copied before the first post, because after a successful one the info block belongs to
        // the UI task.
        const std::uint32_t serial = m->info->serial;
        // A post the UI task refuses is tried again until its socket closes.
        while (SimPhone().uiEventPost(SCKTWS_DATA_RECEIVED_WORD, reinterpret_cast<SimWord>(m->record),
                                      reinterpret_cast<SimWord>(m->info),
                                      static_cast<SimWord>(static_cast<std::intptr_t>(m->length))) != 0) {
            std::unique_lock<std::mutex> guard(g_serial_lock);
            // A refused post whose socket has closed has no taker left, so the report is freed
            // here. While the serial lives, the wait below ends after 20 ms for another try, or at
            // once when SerialEnd removes the serial.
            if (!g_live.count(serial)) {
                guard.unlock();
                FreeReport(m->info);
                break;
            }
            g_serial_cv.wait_for(guard, std::chrono::milliseconds(20), [&] { return !g_live.count(serial); });
        }
        // Only the message record goes here; the info block and its data have been handed on or
        // freed by now.
        delete m;
    }
}
