/*
 * Links test tools on loopback TCP ports with the phone's message system. state_check_task accepts
 * a tool into a slot; receive_task reads its frames and writes them to g_mti32_port, from where
 * mti32_interrupt, kavo_mti32_task and kavo_mti32_phone_task pass them on as phone blocks. In the
 * other direction kavo_tool_link_forward copies a phone message to send_task, which frames it for
 * one tool or several. The slots and socket sets are shared under g_lock, while messages change
 * hands as heap buffers through mailboxes. The send, receive and trace tasks start with the first
 * tool and are suspended when the last one goes.
 */
#include "kavo_tool_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "SimConfig.h"
#include "SimOS.h"
#include "SimTrace.h"
#include "host/fatal.h"
#include "host/settings.h"
#include "host/winsock.h"
#include "kmf_msg.h"
#include "os.h"
#include "os_mem.h"
#include "simulation_ext_if.h"
#include "zn.h"

namespace {

// A link message's header up to its length field's end.
constexpr std::size_t kZnHeader = 6;
constexpr std::size_t kMaxSet = 64;
constexpr std::uint16_t kRoleListening = 1;
constexpr std::uint16_t kRoleConnected = 2;
constexpr std::uint16_t kStateOpen = 1;
constexpr std::uint16_t kStateShutdown = 2;
// Zero is also the initial value of Slot::state, so slot_open_locked leaves a slot alone until
// kavo_tool_link_start has set kStateOpen.
constexpr std::uint16_t kStateConnected = 0;
constexpr std::uint16_t kIoStack = 8192;
constexpr std::uint16_t kMainStack = 16384;
// Upper limit on one wait of receive_task, after which it copies the connected set again even
// without a ring.
constexpr int kReceiveWaitMs = 2000;
constexpr std::size_t kTraceMax = 300;

// One tool's place. While listening, `socket` is the listening socket; accepting a tool closes
// that one and puts the connection in its stead, with role and state changed to match. Closing the
// connection makes the slot listen again on the same port.
struct Slot {
    int socket = -1;
    std::uint16_t role = 0;
    std::uint16_t flags = 0;
    std::uint16_t state = 0;
    std::uint8_t index = 0;
    // The tool's own value of message byte 7, which is replaced by the slot number on the way in
    // and put back into byte 6 of an answer.
    std::uint8_t saved_object = 0;
    // KAVO_TOOL_SYNC_1D if the tool's last message came in that framing, otherwise 0. Answers use
    // the same framing, and messages to several tools go just to those with the 1D value.
    std::uint16_t framing = 0;
    std::uint16_t port = 0;  // the port its listening socket is bound to
};

// The slots and the two sets are shared by the state-check, receive and
// send tasks: one lock, never held across a blocking call.
std::mutex g_lock;
Slot g_slots[KAVO_TOOL_SLOTS];
std::vector<int> g_listening;
std::vector<int> g_connected;
// Changed under g_lock together with the decision to start or suspend the I/O tasks, so one thread
// alone acts on each change.
bool g_io_running = false;
std::string g_address;
std::uint16_t g_flags = 0;
// Rung when a socket joins the listening or the connected set: the task
// waiting on the set's earlier copy takes a fresh one.
int g_check_bell = -1;
int g_receive_bell = -1;

SimHandle g_mti32_port;
SimHandle g_send_mbox;
SimHandle g_trace_mbox;
SimHandle g_mti32_mbox;
SimHandle g_text_port;
SimHandle g_mti32_task;
SimHandle g_check_task;
SimHandle g_receive_task;
SimHandle g_send_task;
SimHandle g_trace_task;

// Taken while g_lock is held when slot_open_locked reports a text, so code holding this lock must
// not take g_lock.
std::mutex g_text_lock;
std::vector<std::string> g_texts;

// A message on its way between host tasks: its bytes, the size kept apart
// from the 16-bit mailbox length.
using Buffer = std::vector<std::uint8_t>;

void set_add(std::vector<int>& set, int socket) {
    if (set.size() < kMaxSet) set.push_back(socket);
}
// A socket that is not in the set changes nothing, so a caller may try both sets without knowing
// which one holds it.
void set_remove(std::vector<int>& set, int socket) { set.erase(std::remove(set.begin(), set.end(), socket), set.end()); }

void bell_ring(int bell) {
    if (bell < 0) return;
    const std::uint64_t one = 1;
    // A full counter is already rung: nothing is lost.
    [[maybe_unused]] const ssize_t n = ::write(bell, &one, sizeof one);
}
// One read sets the counter back to 0 however often the bell was rung. The bell is non-blocking,
// so reading a silent one returns at once.
void bell_clear(int bell) {
    std::uint64_t count;
    [[maybe_unused]] const ssize_t n = ::read(bell, &count, sizeof count);
}

// Opens slot i (under the lock): a listening socket on 127.0.0.1.
void slot_open_locked(unsigned i) {
    Slot& s = g_slots[i];
    if (s.state == kStateShutdown) {
        g_address.clear();
        return;
    }
    // A slot with a tool on it is not in the open state and keeps its connection.
    if (s.state != kStateOpen) return;
    s.role = kRoleListening;
    s.port = 0;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        s.socket = -1;
        kavo_text_output("Cannot create socket");
        return;
    }
    // The slot binds the same port again right after a tool has left, when the old connection may
    // still linger in the TCP stack; without this option the bind could be refused.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    s.socket = fd;
    if (!(s.flags & KAVO_TOOL_FLAG_SERVER)) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Each slot has a port of its own: with a base of 5000, slot 2 listens on 5002.
    const std::uint16_t port = static_cast<std::uint16_t>(SimToolLinkBasePort() + i);
    address.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        kavo_text_output("Cannot bind");
        ::close(fd);
        s.socket = -1;
        return;
    }
    if (::listen(fd, 1) != 0) {
        kavo_text_output("Cannot listen");
        ::close(fd);
        s.socket = -1;
        return;
    }
    kavo_text_output("Server socket OK, waiting for client");
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    s.port = port;
    set_add(g_listening, fd);
    bell_ring(g_check_bell);
}

// Closes slot i (under the lock) and lets it listen again; the I/O tasks
// are suspended (by the caller, after the lock) once no tool is left.
bool slot_close_locked(unsigned i) {
    Slot& s = g_slots[i];
    if (s.socket < 0) return false;
    // The role is not looked at: the socket is taken out of whichever set has it before its number
    // is closed and can be given out again.
    set_remove(g_connected, s.socket);
    set_remove(g_listening, s.socket);
    ::close(s.socket);
    s.socket = -1;
    s.state = kStateOpen;
    s.framing = 0;
    slot_open_locked(i);
    // Clearing the flag under the lock lets just one caller see true, even if two connections fail
    // at the same moment.
    if (g_connected.empty() && g_io_running) {
        g_io_running = false;
        return true;
    }
    return false;
}

// Must be called without g_lock: the caller may itself be one of these tasks, and suspended with
// the lock it would stop everyone else who needs it.
void io_tasks_suspend() {
    OSTaskSuspend(g_send_task);
    OSTaskSuspend(g_trace_task);
    OSTaskSuspend(g_receive_task);
}

// For callers that do not hold g_lock, which is not recursive.
void slot_close(unsigned i) {
    bool suspend;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        suspend = slot_close_locked(i);
    }
    if (suspend) io_tasks_suspend();
}

// Waits on a copy of a socket set, taken under the lock, and on the set's
// bell (`ms` < 0: without a time-out): true when one of its sockets is
// readable, false on a time-out, a failure or the bell, after which the
// caller takes a fresh copy.
bool wait_on_copy(const std::vector<int>& set, int bell, int ms) {
    std::vector<pollfd> fds;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        for (int s : set) fds.push_back({s, POLLIN, 0});
    }
    fds.push_back({bell, POLLIN, 0});
    // With an empty set the bell is still polled, so the wait ends as soon as a socket joins.
    if (::poll(fds.data(), fds.size(), ms) <= 0) return false;
    // The bell goes first. A socket that was readable at the same time is not lost, since poll
    // reports it again on the next call.
    if (fds.back().revents) {
        bell_clear(bell);
        return false;
    }
    // Any event counts, including a hang-up or an error, so that the caller's next read discovers
    // the lost connection.
    for (std::size_t k = 0; k + 1 < fds.size(); ++k)
        if (fds[k].revents) return true;
    return false;
}

// Reads exactly `size` bytes, each wait bounded by the stall limit.
bool read_exact(int fd, std::uint8_t* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        pollfd p{fd, POLLIN, 0};
        // The limit starts afresh with each wait: a tool that keeps sending a little at a time is
        // read to the end, while one that falls silent for KAVO_TOOL_STALL_MS fails.
        const int ready = ::poll(&p, 1, KAVO_TOOL_STALL_MS);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t n = ::recv(fd, out + got, size - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool send_all(int fd, const std::uint8_t* data, std::size_t size) {
    std::size_t sent = 0;
    while (sent < size) {
        // MSG_NOSIGNAL turns a write to a tool that has gone into an error return; otherwise
        // SIGPIPE would by default end the whole process.
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, KAVO_TOOL_STALL_MS) <= 0) return false;
            continue;
        }
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Passes ownership of the buffer to the task that reads the mailbox. If the write is refused the
// message is dropped and freed here. The mailbox length stops at 65535, so readers go by the
// buffer's own size.
void mbox_put(SimHandle mbox, Buffer* buffer, std::uint16_t priority) {
    const auto length = static_cast<std::uint16_t>(std::min<std::size_t>(buffer->size(), 0xFFFF));
    if (OSMboxWrite(mbox, reinterpret_cast<SimWord>(buffer), length, priority) != SIM_OK) delete buffer;
}

// Takes a copy, so the caller may change or free its message right afterwards.
void trace_copy(const std::uint8_t* message, std::size_t size) {
    mbox_put(g_trace_mbox, new Buffer(message, message + size), 5);
}

// Needs at least six readable bytes. The length field is low byte first and does not count the
// header: 10 01 in bytes 4 and 5 means 272, so 278 in all.
std::uint32_t message_size(const std::uint8_t* m) { return static_cast<std::uint32_t>(m[4] | m[5] << 8) + kZnHeader; }

// ---- Tasks ----

void receive_task(SimWord);
void send_task(SimWord);
void trace_task(SimWord);

void state_check_task(SimWord) {
    for (;;) {
        OSTaskStartNotify();
        // A slot that listens again rings the bell, so a tool that comes
        // next is taken as it arrives; with nothing listening the task
        // sleeps until then.
        if (!wait_on_copy(g_listening, g_check_bell, -1)) continue;
        bool found = false;
        {
            std::lock_guard<std::mutex> guard(g_lock);
            // Both sets are rebuilt from the slots, which moves an accepted tool from one set to
            // the other.
            g_listening.clear();
            g_connected.clear();
            for (Slot& s : g_slots) {
                if (s.socket < 0) continue;
                // Any listening socket may have caused the wake-up, so each is tried. They are
                // non-blocking: a blocking accept on a slot without a caller would hang here with
                // g_lock held.
                const int client = s.role == kRoleListening ? ::accept4(s.socket, nullptr, nullptr, SOCK_CLOEXEC) : -1;
                if (client < 0) {
                    set_add(s.role == kRoleConnected ? g_connected : g_listening, s.socket);
                    continue;
                }
                ::close(s.socket);
                s.socket = client;
                s.state = kStateConnected;
                s.role = kRoleConnected;
                s.port = 0;
                set_add(g_connected, client);
                found = true;
            }
            if (found) bell_ring(g_receive_bell);
            // With the I/O tasks already running, the ring is enough to make receive_task take the
            // new socket into its wait.
            if (!found || g_io_running) continue;
            g_io_running = true;
        }
        // The first tool creates the three tasks; after a suspension the same calls resume them.
        kavo_task_start_or_resume("socket_receive_task", receive_task, 4, &g_receive_task);
        kavo_task_start_or_resume("socket_send_task", send_task, 4, &g_send_task);
        kavo_task_start_or_resume("socket_trace_task", trace_task, 4, &g_trace_task);
        kavo_text_output("Client found, ready to receive and send messages");
    }
}

// Receives messages from every connected tool, one at a time.
void receive_task(SimWord) {
    for (;;) {
        OSTaskStartNotify();
        if (!wait_on_copy(g_connected, g_receive_bell, kReceiveWaitMs)) continue;
        int taken = -1;
        int fd = -1;
        std::uint8_t first = 0;
        bool failed = false;
        {
            std::lock_guard<std::mutex> guard(g_lock);
            for (unsigned i = 0; i < KAVO_TOOL_SLOTS && taken < 0; ++i) {
                const Slot& s = g_slots[i];
                if (s.socket < 0 || s.role != kRoleConnected) continue;
                // The byte is really taken, not peeked at, and goes on to kavo_tool_frame_read as
                // the frame's first. Without data the call returns at once, so the lock is held
                // briefly.
                const ssize_t n = ::recv(s.socket, &first, 1, MSG_DONTWAIT);
                if (n < 0) {
                    const int wsa = host::wsa_error_from_errno(errno);
                    if (wsa == WSAEWOULDBLOCK || wsa == WSAENOTCONN) continue;
                }
                taken = static_cast<int>(i);
                fd = s.socket;
                // Zero bytes means the tool closed the connection; it is handled like a read
                // error.
                failed = n <= 0;
            }
        }
        if (taken < 0) continue;
        if (failed) {
            slot_close(static_cast<unsigned>(taken));
            continue;
        }
        Buffer message;
        std::uint16_t framing = 0;
        // Runs without the lock, because a slow tool may keep it waiting for up to the stall limit
        // at each read.
        const KavoToolFrame got = kavo_tool_frame_read(
            first, [fd](std::uint8_t* out, std::size_t size) { return read_exact(fd, out, size); }, &message,
            &framing);
        if (got == KavoToolFrame::Failed) {
            // The tool stopped inside a message or went: its slot listens again.
            slot_close(static_cast<unsigned>(taken));
            continue;
        }
        if (got == KavoToolFrame::Empty) continue;
        bool trace;
        {
            std::lock_guard<std::mutex> guard(g_lock);
            Slot& s = g_slots[taken];
            // send_task may have closed the slot while the frame was being read; the message then
            // no longer belongs to the slot's socket and is dropped.
            if (s.socket != fd) continue;
            s.framing = framing;
            trace = (s.flags & KAVO_TOOL_FLAG_TRACE) != 0;
            // Byte 7 exists, since the frame reader hands over no message shorter than eight
            // bytes.
            s.saved_object = message[7];
        }
        if (trace) trace_copy(message.data(), message.size());
        // Marks the message with its slot so that the answer finds its way back. If the tool in
        // slot 2 sends 10 here, the phone sees 3; an answer with 3 in byte 6 selects slot 2 and
        // leaves with 10 again. The trace copy above still shows the tool's own value.
        message[7] = static_cast<std::uint8_t>(taken + 1);
        HWOutput(g_mti32_port, static_cast<std::uint32_t>(message.size()), message.data());
    }
}

// Sends the phone's messages to the tools.
void send_task(SimWord) {
    for (;;) {
        // The buffer belongs to this task from here on, and each way out of the loop body deletes
        // it.
        auto* m = reinterpret_cast<Buffer*>(kavo_mbox_read_forever(g_send_mbox));
        Buffer& b = *m;
        if (b.size() < kZnHeader || message_size(b.data()) > b.size()) {
            delete m;
            continue;
        }
        // Cuts off whatever the block held beyond the length its header names.
        b.resize(message_size(b.data()));
        // A non-zero byte 3 addresses one tool, by the slot number in byte 6; zero sends the
        // message to each connected tool that uses the 1D framing.
        if (b[3] != 0) {
            const std::uint8_t r = b[6];
            if (r < 1 || r > KAVO_TOOL_SLOTS) {
                delete m;
                continue;
            }
            const unsigned i = r - 1u;
            int fd;
            bool framing_1d;
            bool trace;
            {
                std::lock_guard<std::mutex> guard(g_lock);
                Slot& s = g_slots[i];
                b[6] = s.saved_object;
                fd = s.role == kRoleConnected ? s.socket : -1;
                framing_1d = s.framing == KAVO_TOOL_SYNC_1D;
                trace = (s.flags & KAVO_TOOL_FLAG_TRACE) != 0;
                // A slot whose socket could not be opened earlier gets another try here. The
                // message itself is dropped, as fd is -1.
                if (s.socket < 0) {
                    s.state = kStateOpen;
                    slot_open_locked(i);
                }
            }
            if (fd >= 0) {
                const Buffer frame = kavo_tool_frame_build(b.data(), b.size(), framing_1d);
                if (!send_all(fd, frame.data(), frame.size())) slot_close(i);
                if (trace) trace_copy(b.data(), b.size());
            }
        } else {
            const Buffer frame = kavo_tool_frame_build(b.data(), b.size(), true);
            // The sockets are collected under the lock and written to after it, since a send may
            // block and slot_close takes the lock itself.
            std::vector<std::pair<unsigned, int>> targets;
            {
                std::lock_guard<std::mutex> guard(g_lock);
                for (unsigned i = 0; i < KAVO_TOOL_SLOTS; ++i) {
                    const Slot& s = g_slots[i];
                    if (s.role == kRoleConnected && s.socket >= 0 && s.framing == KAVO_TOOL_SYNC_1D)
                        targets.emplace_back(i, s.socket);
                }
            }
            for (const auto& [i, fd] : targets)
                if (!send_all(fd, frame.data(), frame.size())) slot_close(i);
            trace_copy(b.data(), b.size());
        }
        delete m;
    }
}

// Writes the traced messages to the trace file of the log folder.
void trace_task(SimWord) {
    bool first = true;
    auto previous = std::chrono::steady_clock::now();
    for (;;) {
        auto* m = reinterpret_cast<Buffer*>(kavo_mbox_read_forever(g_trace_mbox));
        const auto now = std::chrono::steady_clock::now();
        // Time since the previous traced message, 0 for the first. It is capped at 99999 below to
        // fit the five-digit column.
        const auto ms = first ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(now - previous).count();
        previous = now;
        first = false;
        const std::string line = kavo_tool_trace_line(m->data(), m->size(), static_cast<std::uint32_t>(std::min<long long>(ms, 99999)));
        const std::string path = kavo_tool_trace_path();
        host::make_dirs(SimLogFolder());
        // Opened in append mode and closed for each line, so the file is complete after every
        // message and may be removed between two of them.
        if (std::FILE* f = std::fopen(path.c_str(), "a")) {
            std::fputs(line.c_str(), f);
            std::fclose(f);
        }
        delete m;
    }
}

}  // namespace

// ---- Framing ----

KavoToolFrame kavo_tool_frame_read(std::uint8_t first, const KavoToolRead& read, std::vector<std::uint8_t>* message,
                                   std::uint16_t* framing) {
    std::uint8_t window[4] = {first, 0, 0, 0};
    unsigned filled = 1;
    // Slides a four-byte window along the stream until it starts with a sync byte, which skips
    // leftovers of a broken frame. From 00, SYNC_55, 01, 02, 03 the first four bytes do not fit;
    // reading 03 pushes the 00 out and the frame begins.
    while (filled < 4 || (window[0] != KAVO_TOOL_SYNC_55 && window[0] != KAVO_TOOL_SYNC_1D)) {
        std::uint8_t byte;
        if (!read(&byte, 1)) return KavoToolFrame::Failed;
        if (filled < 4) {
            window[filled++] = byte;
        } else {
            std::memmove(window, window + 1, 3);
            window[3] = byte;
        }
    }
    message->clear();
    if (window[0] == KAVO_TOOL_SYNC_1D) {
        *framing = KAVO_TOOL_SYNC_1D;
        std::uint8_t length[2];
        if (!read(length, 2)) return KavoToolFrame::Failed;
        // On the wire the length is high byte first, in the message low byte first. 01 02 gives
        // 258, is stored as 02 01, and the message becomes 264 bytes long with its header.
        const std::size_t l = static_cast<std::size_t>(length[0]) << 8 | length[1];
        message->assign(window, window + 4);
        message->push_back(length[1]);
        message->push_back(length[0]);
        message->resize(l + kZnHeader);
        if (l > 0 && !read(message->data() + kZnHeader, l)) return KavoToolFrame::Failed;
    } else {
        *framing = 0;
        // The size in the prefix covers the whole message including its own header, and the four
        // prefix bytes are not part of the result. A size of zero leaves nothing more to read.
        const std::size_t n = static_cast<std::size_t>(window[1]) << 8 | window[2];
        if (n == 0) return KavoToolFrame::Empty;
        message->resize(n);
        if (!read(message->data(), n)) return KavoToolFrame::Failed;
    }
    // Shorter than a header it names no sender object: dropped.
    if (message->size() < kZnHeader + 2) return KavoToolFrame::Empty;
    return KavoToolFrame::Message;
}

// The 1D framing is the message itself with a new first byte and its length bytes swapped to high
// byte first. The other puts four bytes in front: a message of 10 bytes gets the sync byte, 00, 0A
// and the XOR of those three.
std::vector<std::uint8_t> kavo_tool_frame_build(const std::uint8_t* message, std::size_t size, bool framing_1d) {
    std::vector<std::uint8_t> frame;
    if (framing_1d) {
        frame.assign(message, message + size);
        if (size >= kZnHeader) {
            frame[0] = KAVO_TOOL_SYNC_1D;
            std::swap(frame[4], frame[5]);
        }
        return frame;
    }
    const auto high = static_cast<std::uint8_t>(size >> 8);
    const auto low = static_cast<std::uint8_t>(size);
    frame = {KAVO_TOOL_SYNC_55, high, low, static_cast<std::uint8_t>(KAVO_TOOL_SYNC_55 ^ high ^ low)};
    frame.insert(frame.end(), message, message + size);
    return frame;
}

// Formats by the length field but reads within `size`. The last byte, or the last two of a 1E
// message, stand apart in brackets. An acknowledgement 1F 00 10 7F 02 00 after 12 ms becomes
// "00012: 00 10 (ACK) 02".
std::string kavo_tool_trace_line(const std::uint8_t* m, std::size_t size, std::uint32_t elapsed_ms) {
    if (size < kZnHeader) return "\n";
    std::size_t l = static_cast<std::size_t>(m[5] & 0x7F) * 256 + m[4];
    const std::size_t pad = l & 1;
    // A 1E message of odd length is counted with a fill byte, which the count below takes off
    // again. Length 5 gives n = 12, so three bytes are printed, then bytes 9 and 10 in brackets,
    // and the fill byte is left out.
    if (m[0] == 0x1E) l += pad;
    std::size_t n = std::min<std::size_t>(l + kZnHeader, kTraceMax);
    const bool ack = m[0] == 0x1F && m[3] == 0x7F;
    if (ack) n = 4;
    char part[64];
    std::string line;
    if (ack) {
        std::snprintf(part, sizeof part, "%5.5u: %2.2x %2.2x (ACK) %2.2x ", elapsed_ms, m[1], m[2], m[4]);
        line = part;
        // Under 7, so the general branch below prints no data bytes for an acknowledgement.
        n = 3;
    } else if (m[3] == 0x7F) {
        std::snprintf(part, sizeof part, ":%2.2x %2.2x %2.2x (ACK", m[0], m[1], m[2]);
        line = part;
    } else {
        std::snprintf(part, sizeof part, ":%2.2x %2.2x %2.2x (%2.2x) (%2.2x%2.2x) ", m[0], m[1], m[2], m[3], m[5], m[4]);
        line = part;
    }
    // The length field may name more than the copy holds: nothing past the
    // copy is read.
    // The length field may name more than the copy holds: nothing past the
    // copy is read.
    auto bytes = [&](std::size_t count) {
        for (std::size_t p = 0; p < count && kZnHeader + p < size; ++p) {
            // The fourth byte after the header is set in parentheses.
            std::snprintf(part, sizeof part, p == 3 ? "(%2.2x) " : "%2.2x ", m[kZnHeader + p]);
            line += part;
        }
        return kZnHeader + count;
    };
    if (m[0] == 0x1E) {
        const std::size_t count = n >= pad + 8 ? n - pad - 8 : 0;
        const std::size_t at = bytes(count);
        if (at + 1 < size) {
            std::snprintf(part, sizeof part, m[3] == 0x7F ? " %2.2x %2.2x)" : "[%2.2x %2.2x]", m[at], m[at + 1]);
            line += part;
        }
    } else {
        bytes(n >= 7 ? n - 7 : 0);
        if (m[3] != 0x7F && n >= 1 && n - 1 < size) {
            std::snprintf(part, sizeof part, "[%2.2x]", m[n - 1]);
            line += part;
        }
    }
    return line + "\n";
}

// ---- Start, stop and the phone's side ----

SimResult kavo_text_output(const char* text) {
    {
        // Keeps the text for kavo_tool_link_texts; the lock is released before the port is
        // written.
        std::lock_guard<std::mutex> guard(g_text_lock);
        g_texts.emplace_back(text);
    }
    return HWOutput(g_text_port, static_cast<std::uint32_t>(std::strlen(text)), text);
}

SimResult kavo_task_start_or_resume(const char* name, SimTaskEntry entry, std::uint16_t priority, SimHandle* handle) {
    std::uint16_t status = 0;
    std::uint16_t current = 0;
    // A handle still at 0, or one the runtime no longer knows, leads to a new task whose handle
    // replaces the old; a known task that is not ready is resumed.
    const SimResult known = *handle ? OSTaskQueryStatus(*handle, &status, &current) : SIM_UNKNOWN_HANDLE;
    if (known == SIM_UNKNOWN_HANDLE) return OSTaskCreate(name, entry, priority, kIoStack, TASK_STATUS_READY, handle);
    if (status != TASK_STATUS_READY) return OSTaskResume(*handle);
    return SIM_OK;
}

SimWord kavo_mbox_read_forever(SimHandle mbox, std::uint16_t* length) {
    SimWord location = 0;
    std::uint16_t size = 0, priority = 0, code = 0, sender = 0;
    std::uint32_t stamp = 0;
    const SimResult status = OSMboxRead(mbox, KAVO_FOREVER, &location, &size, &stamp, &priority, &code, &sender);
    HOST_ASSERT(status == SIM_OK);
    if (length) *length = size;
    return location;
}

void mti32_interrupt(SimWord port) {
    const auto handle = static_cast<SimHandle>(port);
    // Reads until the port is empty, so several messages behind one interrupt are all taken.
    for (;;) {
        std::uint32_t size = 0;
        std::uint8_t peek = 0;
        if (HWCheck(handle, &size, &peek) != SIM_OK || size == 0) return;
        auto* message = new Buffer(size);
        std::uint32_t got = size;
        // The header size is tested before message_size, which reads bytes 4 and 5.
        if (HWInput(handle, &got, message->data()) != SIM_OK || got != size || size < kZnHeader ||
            message_size(message->data()) != size) {
            delete message;  // a length field that does not fit the size
            continue;
        }
        HOST_ASSERT(OSMboxWrite(g_mti32_mbox, reinterpret_cast<SimWord>(message), 0, 0) == SIM_OK);
    }
}

void kavo_mti32_task(SimWord) {
    for (;;) {
        auto* message = reinterpret_cast<Buffer*>(kavo_mbox_read_forever(g_mti32_mbox));
        // The phone works on blocks from its own memory, so the host buffer is copied and can be
        // deleted before the hand-over.
        void* block = simulation_os_if_alloc(static_cast<std::uint32_t>(message->size()));
        if (!block) {
            // Phone memory is short: the tool's message is dropped.
            SimWarning("Test-tool message of %zu bytes dropped: no phone memory", message->size());
            delete message;
            continue;
        }
        std::memcpy(block, message->data(), message->size());
        delete message;
        // On 1 the block belongs to the phone task; on any other result it is still ours and is
        // freed here.
        if (simulation_os_if_call(KAVO_MTI32_TASK, block) != 1) simulation_os_if_free(block);
    }
}

void kavo_mti32_phone_task() {
    for (;;) {
        auto* m = reinterpret_cast<std::uint8_t*>(os_msg_receive());
        // A block that zn_send_checked does not accept stays with this task and goes back to the
        // pool.
        if (zn_send_checked(m) != ZN_OK) os_block_dealloc(m);
    }
}

void MTI32_TASK_entry() { kavo_mti32_phone_task(); }

// Takes over the phone block and gives it back in every case. Just messages starting with 1F or 1D
// are copied for send_task, which then no longer depends on phone memory.
void kavo_tool_link_forward(std::uint8_t* message, std::uint32_t length) {
    if (message && length >= kZnHeader && (message[0] == 0x1F || message[0] == 0x1D))
        mbox_put(g_send_mbox, new Buffer(message, message + length), 5);
    os_block_dealloc(message);
}

SimResult kavo_tool_link_start(std::uint16_t flags, const char* address) {
    g_flags = flags;
    if (!(flags & (KAVO_TOOL_FLAG_SERVER | KAVO_TOOL_FLAG_CLIENT)))
        return kavo_text_output("Connection mode (server or client) not defined!");
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_address = address ? address : "";
        for (unsigned i = 0; i < KAVO_TOOL_SLOTS; ++i) {
            Slot& s = g_slots[i];
            s.flags = flags;
            s.state = kStateOpen;
            s.index = static_cast<std::uint8_t>(i);
            slot_open_locked(i);
        }
    }
    // Started after the slots are open, so its first wait already covers their listening sockets.
    return kavo_task_start_or_resume("socket_state_check_task", state_check_task, 3, &g_check_task);
}

void kavo_tool_link_stop() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_slots[0].state = kStateShutdown;
    slot_open_locked(0);
}

void kavo_tool_link_init() {
    HOST_ASSERT(SIM_OK == HWCreate("Mti32Interrupt", "Mti32Interrupt", KAVO_HW_DIRECTION_INPUT, 8,
                                   KAVO_HW_LENGTH_UNKNOWN, 10, 0, nullptr, &g_mti32_port));
    HOST_ASSERT(SIM_OK == IntVectorCreate(KAVO_TOOL_VECTOR));
    HOST_ASSERT(SIM_OK == HWSetInterruptVector(g_mti32_port, KAVO_TOOL_VECTOR, KAVO_INT_RANGE_ANY_CHANGE, 0, 0, 0, 0,
                                               KAVO_INT_TYPE_EDGE));
    HOST_ASSERT(nullptr == IntVectorAttach(KAVO_TOOL_VECTOR, mti32_interrupt));
    HOST_ASSERT(SIM_OK == IntVectorSetPriority(KAVO_TOOL_VECTOR, 13));
    HOST_ASSERT(SIM_OK == IntVectorEnable(KAVO_TOOL_VECTOR));
    // Bells of this process's own: a process forked after another start
    // would share that one's bells, and its tasks would take the rings.
    g_check_bell = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    g_receive_bell = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    HOST_ASSERT(g_check_bell >= 0 && g_receive_bell >= 0);
    HOST_ASSERT(SIM_OK == OSMboxCreate("E_MBX_socket_send_task", MBOX_TYPE_FIFO, &g_send_mbox));
    HOST_ASSERT(SIM_OK == OSMboxCreate("E_MBX_socket_trace_task", MBOX_TYPE_FIFO, &g_trace_mbox));
    HWCreate("E_HW_TEXTUAL_OUTPUT_WINDOW", "TestFunctionKeys", KAVO_HW_DIRECTION_INPUT, 8, KAVO_HW_LENGTH_UNKNOWN,
             KAVO_HW_NOT_BUFFERED, 0, nullptr, &g_text_port);
    HOST_ASSERT(SIM_OK == OSMboxCreate("MTI32Mailbox", MBOX_TYPE_FIFO, &g_mti32_mbox));
    HOST_ASSERT(SIM_OK == OSTaskCreate("kavo_mti32_task", kavo_mti32_task, 1, kMainStack, TASK_STATUS_READY,
                                       &g_mti32_task));
    // Comes last: opening the slots writes texts to g_text_port and rings g_check_bell, and the
    // tasks that follow read the mailboxes created above.
    kavo_tool_link_start(KAVO_TOOL_FLAG_SERVER | KAVO_TOOL_FLAG_TRACE, "127.0.0.1");
}

// ---- Views for tests ----

std::string kavo_tool_trace_path() { return SimLogFolder() + "/" + KAVO_TOOL_TRACE_FILE; }

std::vector<std::string> kavo_tool_link_texts() {
    std::lock_guard<std::mutex> guard(g_text_lock);
    return g_texts;
}

// Returns 0 for a slot number out of range, a slot with a tool connected, or one whose socket
// could not be opened.
std::uint16_t kavo_tool_link_listen_port(unsigned slot) {
    std::lock_guard<std::mutex> guard(g_lock);
    return slot < KAVO_TOOL_SLOTS && g_slots[slot].role == kRoleListening && g_slots[slot].socket >= 0
               ? g_slots[slot].port
               : 0;
}

bool kavo_tool_link_io_running() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_io_running;
}

// An unknown name gives 0, as does a task that has not been created yet.
SimHandle kavo_tool_link_task(const char* name) {
    const std::string n = name;
    if (n == "kavo_mti32_task") return g_mti32_task;
    if (n == "socket_state_check_task") return g_check_task;
    if (n == "socket_receive_task") return g_receive_task;
    if (n == "socket_send_task") return g_send_task;
    if (n == "socket_trace_task") return g_trace_task;
    return 0;
}
