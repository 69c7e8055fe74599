#include "socket_natives.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "SimJavaSockets.h"
#include "SimStatusCounters.h"
#include "host/thread.h"
#include "host/winsock.h"
#include "java_api_ops.h"
#include "kvm_port.h"
#include "kvm_port_switches.h"
#include "SimulationStart.h"
#include "native_fields.h"
#include "os.h"
#include "simulation_ext_if.h"
#include "vm_interface.h"

namespace eldric_ui {

namespace {

using kvm::NativeCall;
using kvm::Ref;

constexpr const char* kTckClass = "com/velto/mid/impl/ujx/io/protocol/internal/tck/Protocol";
constexpr const char* kIoException = "java/io/IOException";
constexpr const char* kIndex = "java/lang/IndexOutOfBoundsException";
constexpr const char* kNotFound = "javax/microedition/io/ConnectionNotFoundException";

bool Tracing() { return socket_trace_flag_get() != 0; }

// ---- Connections ----

// One operation handed to a connection's worker.
struct Request {
    bool active = false;  // handed over, its answer not taken yet
    bool done = false;    // the worker's answer is in
    std::int32_t result = 0;
    int error = 0;  // the WinSock number of a failure
    const char* exception = nullptr;
    std::vector<std::uint8_t> data;  // received bytes, or the bytes still to send
    std::size_t sent = 0;
};

struct Conn {
    std::uint32_t id = 0;
    std::uint32_t vm = 0;
    std::string host;
    int port = 0;
    int wake = -1;  // eventfd: a new request or the close
    std::mutex m;   // what the worker shares: below
    bool closing = false;
    int fd = -1;
    Request connect, read, write;
    // The Java task's own.
    JavaWaiter connect_waiter, read_waiter, write_waiter;
    std::int32_t write_length = 0;
    std::size_t write_counted = 0;  // bytes of the pending write counted already

    ~Conn() {
        if (wake >= 0) ::close(wake);
    }
    void Wake() const {
        const std::uint64_t one = 1;
        if (wake >= 0) [[maybe_unused]] ssize_t n = ::write(wake, &one, sizeof one);
    }
};

// The connections by id: the Java task's own.
std::map<std::uint32_t, std::shared_ptr<Conn>> g_conns;
std::uint32_t g_next_id = 0;
// Set by a worker whose answer is in; taken at the next scheduling point.
std::atomic<bool> g_answered{false};
std::atomic<std::size_t> g_open{0};

// The Java task's idle wake-up word: its loop takes it as nothing and runs
// a slice, whose scheduling points hand the answers over.
constexpr SimWord kJavaWakeWord = OS_TIMER_MSG_BASE + 160;
std::atomic<int> g_java_task{-1};
// A wake-up is on its way (cleared when the answers are taken).
std::atomic<bool> g_wake_sent{false};

// An answer is in. The Java task takes it at its next scheduling point,
// at the latest at its next tick (the port's 1 ms wake-up while no Java
// thread can run); where the runtime's way into the phone OS is there (the
// emulator's phone, not a bare kernel), a wake-up brings the task at once
// (one at a time; the worker waits for its delivery).
void Answered() {
    g_answered.store(true, std::memory_order_release);
    const int task = g_java_task.load();
    if (task < 0 || !simulation_ext_if_ready() || !SimIsPhoneStarted()) return;
    if (g_wake_sent.exchange(true)) return;
    if (simulation_os_if_call(static_cast<std::uint8_t>(task), reinterpret_cast<void*>(kJavaWakeWord)) != 1)
        g_wake_sent.store(false);
}

// The worker's receive or send once the socket is ready; false while it
// would still have to wait.
bool WorkerRead(Conn& c, int fd, std::size_t want) {
    std::vector<std::uint8_t> buffer(want ? want : 1);
    const int n = SimSocketRead(fd, buffer.data(), static_cast<int>(buffer.size()));
    const int error = n < 0 ? SimSocketLastError() : 0;
    if (n < 0 && (error == WSAEWOULDBLOCK || error == WSAEINTR)) return false;
    std::lock_guard<std::mutex> lock(c.m);
    if (n > 0) buffer.resize(static_cast<std::size_t>(n));
    else buffer.clear();
    c.read.data = std::move(buffer);
    c.read.result = n;
    c.read.error = error;
    c.read.done = true;
    return true;
}

bool WorkerWrite(Conn& c, int fd) {
    std::vector<std::uint8_t> data;
    std::size_t from = 0;
    {
        std::lock_guard<std::mutex> lock(c.m);
        from = c.write.sent;
        data = c.write.data;
    }
    const int n = from < data.size()
                      ? SimSocketWrite(fd, data.data() + from, static_cast<int>(data.size() - from))
                      : 0;
    const int error = n < 0 ? SimSocketLastError() : 0;
    if (n < 0 && (error == WSAEWOULDBLOCK || error == WSAEINTR)) return false;
    std::lock_guard<std::mutex> lock(c.m);
    if (n < 0) {
        c.write.result = -1;
        c.write.error = error;
        c.write.done = true;
        return true;
    }
    c.write.sent += static_cast<std::size_t>(n);
    if (c.write.sent < c.write.data.size()) return false;
    c.write.result = static_cast<std::int32_t>(c.write.sent);
    c.write.done = true;
    return true;
}

// A connection's worker: connects, then serves its reads and writes as the
// socket becomes ready, until the connection is closed; closes the socket.
void Worker(std::shared_ptr<Conn> c) {
    const char* exception = nullptr;
    const int fd = SimSocketOpen(c->host.c_str(), c->port, &exception);
    const int error = fd < 0 ? SimSocketLastError() : 0;
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
    bool closing = false;
    {
        std::lock_guard<std::mutex> lock(c->m);
        c->connect.done = true;
        c->connect.result = fd;
        c->connect.error = error;
        c->connect.exception = fd < 0 ? (exception ? exception : kIoException) : nullptr;
        closing = c->closing;
        if (fd >= 0 && !closing) c->fd = fd;
    }
    Answered();
    if (fd < 0 || closing) {
        if (fd >= 0) SimSocketClose(fd);
        g_open.fetch_sub(1);
        return;
    }
    for (;;) {
        short events = 0;
        std::size_t want = 0;
        {
            std::lock_guard<std::mutex> lock(c->m);
            if (c->closing) break;
            if (c->read.active && !c->read.done) {
                events |= POLLIN;
                want = c->read.data.size();
            }
            if (c->write.active && !c->write.done) events |= POLLOUT;
        }
        // A socket nothing waits for is left out (a closed peer would wake the poll at once).
        pollfd fds[2] = {{events ? fd : -1, events, 0}, {c->wake, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] ssize_t n = ::read(c->wake, &count, sizeof count);
        }
        const short ready = fds[0].revents;
        bool answered = false;
        if ((events & POLLIN) && (ready & (POLLIN | POLLERR | POLLHUP))) answered |= WorkerRead(*c, fd, want);
        if ((events & POLLOUT) && (ready & (POLLOUT | POLLERR | POLLHUP))) answered |= WorkerWrite(*c, fd);
        if (answered) Answered();
    }
    SimSocketClose(fd);
    g_open.fetch_sub(1);
}

// At every scheduling point: the threads whose answers are in run again.
void ResumeAnswered() {
    if (!g_answered.exchange(false, std::memory_order_acq_rel)) return;
    g_wake_sent.store(false);
    for (auto& [id, c] : g_conns) {
        bool connect = false, read = false, write = false;
        {
            std::lock_guard<std::mutex> lock(c->m);
            connect = c->connect.done;
            read = c->read.done;
            write = c->write.done;
        }
        if (connect) java_waiter_resume(c->connect_waiter);
        if (read) java_waiter_resume(c->read_waiter);
        if (write) java_waiter_resume(c->write_waiter);
    }
}

// Closes the connection: its worker closes the socket, its waiting threads
// run again (and find it closed when they call again).
void CloseConn(const std::shared_ptr<Conn>& c) {
    {
        std::lock_guard<std::mutex> lock(c->m);
        c->closing = true;
    }
    c->Wake();
    java_waiter_resume(c->connect_waiter);
    java_waiter_resume(c->read_waiter);
    java_waiter_resume(c->write_waiter);
    g_conns.erase(c->id);
}

// Every connection closed as the VM stops: its threads stay where they are
// (the VM goes with them), their roots are dropped.
void CloseAll() {
    for (auto& [id, c] : g_conns) {
        {
            std::lock_guard<std::mutex> lock(c->m);
            c->closing = true;
        }
        c->Wake();
        for (JavaWaiter* w : {&c->connect_waiter, &c->read_waiter, &c->write_waiter}) {
            if (w->thread) kvm::vm_global_root_unlock(&w->thread);
            w->thread = 0;
        }
    }
    g_conns.clear();
}

// Connections an earlier VM left open are closed.
void DropStale() {
    const std::uint32_t vm = kvm::vm_serial();
    for (auto it = g_conns.begin(); it != g_conns.end();) {
        auto c = (it++)->second;
        if (c->vm != vm) CloseConn(c);
    }
}

// ---- Fields ----

struct Fields {
    std::uint32_t vm = 0;
    std::uintptr_t handle = 0, conn = 0;
};
Fields g_fields;

const Fields* FieldsGet(bool writing) {
    if (g_fields.vm != 0 && g_fields.vm == kvm::vm_serial()) return &g_fields;
    Fields f;
    kvm::ClassInfo* c = kvm::vm_class_get(kTckClass);
    if (!eldric_api::field_offset(c, "handle", "I", f.handle) || !eldric_api::field_offset(c, "conn", "I", f.conn)) {
        kvm::vm_fatal_error(writing ? "setInstanceField" : "Could not find field handle");
        return nullptr;
    }
    f.vm = kvm::vm_serial();
    g_fields = f;
    return &g_fields;
}

std::shared_ptr<Conn> ConnOf(Ref self, const Fields& f) {
    const auto id = static_cast<std::uint32_t>(eldric_api::field_int(self, f.conn));
    auto it = g_conns.find(id);
    if (it == g_conns.end() || it->second->vm != kvm::vm_serial()) return nullptr;
    return it->second;
}

void Forget(Ref self, const Fields& f) {
    eldric_api::field_int_set(self, f.handle, -1);
    eldric_api::field_int_set(self, f.conn, 0);
}

// A connection object the collector found dead: a connection the MIDlet
// dropped without close() is closed now, not only when the VM stops. No
// thread can wait on it (a waiting thread holds the object).
void Collected(Ref* object) {
    if (!object || !*object) return;
    const Fields* f = FieldsGet(false);
    if (!f) return;
    if (std::shared_ptr<Conn> c = ConnOf(*object, *f)) CloseConn(c);
}

// The bounds of a read or write: false with the exception raised.
bool RangeOk(NativeCall& call, Ref buffer, std::int32_t off, std::int32_t len) {
    const std::uint32_t length = kvm::vm_array_length(buffer);
    if (off < 0 || len < 0 || static_cast<std::uint64_t>(off) > length ||
        static_cast<std::uint64_t>(off) + static_cast<std::uint64_t>(len) > length) {
        call.return_int(0);
        call.raise(kIndex);
        return false;
    }
    return true;
}

// ---- The natives ----

void Open0(NativeCall& call) {
    const Ref self = call.ref_arg(0);
    const Ref name = call.ref_arg(1);
    const Fields* f = FieldsGet(true);
    if (!f) return;
    // Called again while it connects: the worker's answer.
    if (eldric_api::field_int(self, f->handle) == kSocketConnecting) {
        std::shared_ptr<Conn> c = ConnOf(self, *f);
        if (!c) {
            Forget(self, *f);
            return call.raise(kIoException);
        }
        Request r;
        {
            std::lock_guard<std::mutex> lock(c->m);
            if (!c->connect.done) {
                // Still connecting: wait again.
                java_waiter_suspend(c->connect_waiter);
                return;
            }
            r = c->connect;
            c->connect = Request{};
        }
        if (Tracing())
            std::fprintf(stderr, "socket::open0 name='%s' name2='%s' port=%d fd = %d exception = '%s' ne=%d\n",
                         kvm::vm_string_contents_get(name), c->host.c_str(), c->port, r.result,
                         r.exception ? r.exception : "null", r.error);
        if (r.result < 0) {
            g_conns.erase(c->id);
            Forget(self, *f);
            return call.raise(r.exception ? r.exception : kIoException);
        }
        eldric_api::field_int_set(self, f->handle, r.result);
        return;
    }
    eldric_api::field_int_set(self, f->handle, -1);
    if (!kvm_port_cldc_protocols()) return call.raise(kNotFound);
    if (!name) return call.raise("java/lang/NullPointerException");
    const char* text = kvm::vm_string_contents_get(name);
    const SocketName parsed = socket_name_parse(text);
    if (parsed.status != SocketNameStatus::kOk) {
        if (Tracing()) {
            if (parsed.status == SocketNameStatus::kBadPort)
                std::fprintf(stderr, "socket::open0 name='%s' port=%d (BAD)\n", text, parsed.port);
            else if (parsed.status == SocketNameStatus::kNoHost)
                std::fprintf(stderr, "socket::open0 name='%s' name2=null (BAD)\n", text);
        }
        return call.raise(socket_name_exception(parsed.status));
    }
    if (Tracing()) {
        std::fprintf(stderr, "getHostByName string='%s'", parsed.host.c_str());
        std::fprintf(stderr, " name='%s'\n", parsed.host.c_str());
        std::fprintf(stderr, "socket::open0 name='%s' name2='%s' port=%d\n", text, parsed.host.c_str(), parsed.port);
    }
    DropStale();
    if (g_java_task.load() < 0) g_java_task.store(os_task_id_get("JAVA_TASK"));
    auto c = std::make_shared<Conn>();
    c->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (c->wake < 0) return call.raise(kIoException);
    do {
        ++g_next_id;
    } while (g_next_id == 0 || g_conns.count(g_next_id));
    c->id = g_next_id;
    c->vm = kvm::vm_serial();
    c->host = parsed.host;
    c->port = parsed.port;
    c->connect.active = true;
    g_open.fetch_add(1);
    host::Thread worker;
    if (!worker.start("java_socket", [c] { Worker(c); })) {
        g_open.fetch_sub(1);
        return call.raise(kIoException);
    }
    worker.detach();
    g_conns[c->id] = c;
    Ref cell = self;
    kvm::vm_cleanup_register(&cell, Collected);
    eldric_api::field_int_set(self, f->conn, static_cast<std::int32_t>(c->id));
    eldric_api::field_int_set(self, f->handle, kSocketConnecting);
    java_waiter_suspend(c->connect_waiter);
}

// What read0 and write0 both do first: takes the arguments (buffer, offset, length), checks the
// range and finds the connection. Without one it has answered the call (raised, or left it at 0).
struct IoArgs {
    Ref buffer = 0;
    std::int32_t off = 0, len = 0;
    std::shared_ptr<Conn> c;
};

bool IoBegin(NativeCall& call, const char* name, IoArgs& io) {
    const Ref self = call.ref_arg(0);
    io.buffer = call.ref_arg(1);
    io.off = call.int_arg(2);
    io.len = call.int_arg(3);
    call.return_int(0);
    const Fields* f = FieldsGet(false);
    if (!f) return false;
    const std::int32_t handle = eldric_api::field_int(self, f->handle);
    if (Tracing())
        std::fprintf(stderr, "socket::%s b=%08lx o=%ld l=%ld fd=%ld\n", name, static_cast<unsigned long>(io.buffer),
                     static_cast<long>(io.off), static_cast<long>(io.len), static_cast<long>(handle));
    if (io.buffer && !RangeOk(call, io.buffer, io.off, io.len)) return false;
    io.c = handle >= 0 ? ConnOf(self, *f) : nullptr;
    if (!io.c) {
        call.raise(kIoException);
        return false;
    }
    return true;
}

void Read0(NativeCall& call) {
    IoArgs io;
    if (!IoBegin(call, "read0", io)) return;
    const Ref buffer = io.buffer;
    const std::int32_t off = io.off, len = io.len;
    const std::shared_ptr<Conn> c = io.c;
    const std::size_t want = buffer ? static_cast<std::size_t>(len) : 1;
    int n = 0, error = 0;
    std::vector<std::uint8_t> got;
    {
        std::lock_guard<std::mutex> lock(c->m);
        if (c->read.active && !c->read.done) {
            // Woken before its answer is in: waits again.
            call.return_int(kSocketWait);
            java_waiter_suspend(c->read_waiter);
            return;
        }
        if (c->read.done) {
            n = c->read.result;
            error = c->read.error;
            got = std::move(c->read.data);
            c->read = Request{};
        } else {
            // What is there already is taken at once; otherwise the worker waits for it.
            got.resize(want ? want : 1);
            n = SimSocketRead(c->fd, got.data(), static_cast<int>(want));
            error = n < 0 ? SimSocketLastError() : 0;
            if (n < 0 && (error == WSAEWOULDBLOCK || error == WSAEINTR)) {
                c->read.active = true;
                c->read.data.assign(want, 0);
                call.return_int(kSocketWait);
                if (!java_waiter_suspend(c->read_waiter)) {
                    c->read = Request{};
                    return call.raise(kIoException);
                }
                c->Wake();
                return;
            }
            if (n > 0) got.resize(static_cast<std::size_t>(n));
        }
    }
    if (Tracing()) {
        if (buffer) {
            std::fprintf(stderr, "socket::read0 res=%d ne=%d\n", n, error);
        } else {
            const int ch = n > 0 ? got[0] : 0;
            std::fprintf(stderr, "socket::read0 res=%d ch=%c (0x%02X) ne=%d\n", n,
                         ch >= 32 && ch < 127 ? ch : '?', ch, error);
        }
    }
    if (n < 0) {
        call.return_int(n);
        return call.raise(kIoException);
    }
    if (n == 0) return call.return_int(-1);
    SimJavaBytesRead(n);
    if (!buffer) return call.return_int(got[0]);
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(n), static_cast<std::size_t>(len));
    std::memcpy(kvm::vm_array_elements(buffer) + off, got.data(), count);
    call.return_int(static_cast<std::int32_t>(count));
}

void Write0(NativeCall& call) {
    IoArgs io;
    if (!IoBegin(call, "write0", io)) return;
    const Ref buffer = io.buffer;
    const std::int32_t off = io.off, len = io.len;
    const std::shared_ptr<Conn> c = io.c;
    std::int32_t result = 0;
    int error = 0;
    std::size_t sent = 0;
    std::int32_t length = buffer ? len : 1;
    {
        std::lock_guard<std::mutex> lock(c->m);
        if (c->write.active && !c->write.done) {
            call.return_int(kSocketWait);
            java_waiter_suspend(c->write_waiter);
            return;
        }
        if (c->write.done) {
            // The rest the worker sent.
            result = c->write.result;
            error = c->write.error;
            sent = c->write.sent - c->write_counted;
            length = c->write_length;
            c->write = Request{};
        } else {
            std::vector<std::uint8_t> data(static_cast<std::size_t>(length));
            if (buffer) {
                if (len > 0) std::memcpy(data.data(), kvm::vm_array_elements(buffer) + off, data.size());
            } else {
                data[0] = static_cast<std::uint8_t>(off);
            }
            const int n = data.empty() ? 0 : SimSocketWrite(c->fd, data.data(), static_cast<int>(data.size()));
            error = n < 0 ? SimSocketLastError() : 0;
            const bool later = n < 0 && (error == WSAEWOULDBLOCK || error == WSAEINTR);
            if (n >= 0 || later) {
                sent = n > 0 ? static_cast<std::size_t>(n) : 0;
                if (sent < data.size()) {
                    // The rest goes when the socket takes it.
                    if (sent) SimJavaBytesWritten(static_cast<int>(sent));
                    c->write.active = true;
                    c->write.data = std::move(data);
                    c->write.sent = sent;
                    c->write_counted = sent;
                    c->write_length = length;
                    call.return_int(kSocketWait);
                    if (!java_waiter_suspend(c->write_waiter)) {
                        c->write = Request{};
                        return call.raise(kIoException);
                    }
                    c->Wake();
                    return;
                }
                result = static_cast<std::int32_t>(sent);
            } else {
                result = n;
                sent = 0;
            }
        }
    }
    // The bytes that went out (the worker's, or the first try's).
    if (sent) SimJavaBytesWritten(static_cast<int>(sent));
    if (Tracing())
        std::fprintf(stderr, "socket::write0 res=%ld l=%ld ne=%ld\n", static_cast<long>(result),
                     static_cast<long>(length), static_cast<long>(error));
    call.return_int(result);
    if (result < 0) call.raise(kIoException);
}

void Available0(NativeCall& call) {
    if (Tracing()) std::fprintf(stderr, "socket::available0 len=%d\n", 0);
    call.return_int(0);
}

void Close0(NativeCall& call) {
    const Ref self = call.ref_arg(0);
    const Fields* f = FieldsGet(false);
    if (!f) return;
    const std::int32_t handle = eldric_api::field_int(self, f->handle);
    if (handle != -1) {
        if (std::shared_ptr<Conn> c = ConnOf(self, *f)) CloseConn(c);
        Forget(self, *f);
    }
    if (Tracing()) std::fprintf(stderr, "socket::close res=%ld fd=%ld ne=%ld\n", 0L, static_cast<long>(handle), 0L);
}

const kvm::NativeMethod kMethods[] = {
    {"open0", "(Ljava/lang/String;IZ)V", Open0},
    {"read0", "([BII)I", Read0},
    {"write0", "([BII)I", Write0},
    {"available0", "()I", Available0},
    {"close0", "()V", Close0},
};
const kvm::NativeTable kTable = {kTckClass, kMethods, std::size(kMethods)};

}  // namespace

std::size_t socket_connections_open() { return g_open.load(); }

void socket_natives_add(Tables& tables) {
    tables.push_back(&kTable);
    kvm_port_wait_work_add(ResumeAnswered);
    kvm_port_stop_work_add(CloseAll);
}

}  // namespace eldric_ui
