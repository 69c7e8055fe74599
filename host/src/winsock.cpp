/*
 * Gives Linux sockets WinSock-style behaviour: error numbers kept per thread, host lookups with a
 * time limit, and stream and datagram sockets. The sockets are non-blocking, and waiting is done
 * with poll, which allows time limits and lets Interrupt end a blocked receive from another
 * thread. Failures are recorded as WinSock numbers and then reported as -1 or as an exception,
 * depending on the method. Create must come before the calls that use the socket.
 */
#include "host/winsock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>

#include "host/thread.h"

namespace host {

namespace {

// One value per thread, so a failure on one thread does not disturb what another reads.
thread_local int t_last_error = 0;

struct ErrnoName {
    int error;
    int wsa;
};
// Linux numbers whose BSD (and so WinSock) number differs.
constexpr ErrnoName kErrnoNames[] = {
    {EAGAIN, WSAEWOULDBLOCK}, {EINPROGRESS, 10036},    {EALREADY, WSAEALREADY},   {ENOTSOCK, 10038},
    {EDESTADDRREQ, 10039},    {EMSGSIZE, 10040},       {EPROTOTYPE, 10041},       {ENOPROTOOPT, 10042},
    {EPROTONOSUPPORT, 10043}, {EOPNOTSUPP, 10045},     {EAFNOSUPPORT, 10047},     {EADDRINUSE, 10048},
    {EADDRNOTAVAIL, 10049},   {ENETDOWN, 10050},       {ENETUNREACH, 10051},      {ENETRESET, 10052},
    {ECONNABORTED, 10053},    {ECONNRESET, WSAECONNRESET}, {ENOBUFS, 10055},      {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},  {EPIPE, WSAECONNRESET},  {ESHUTDOWN, 10058},        {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED}, {EHOSTDOWN, 10064}, {EHOSTUNREACH, 10065},
};

// Null selects SystemResolver. Both values are atomic because they can be changed while other
// threads look names up.
std::atomic<Resolver> g_resolver{nullptr};
std::atomic<std::uint32_t> g_bound_ms{10000};

int SystemResolver(const char* name, HostEntry* entry) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type, getaddrinfo would list an address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(name, nullptr, &hints, &found);
    switch (rc) {
        case 0: break;
        case EAI_NONAME: return WSAHOST_NOT_FOUND;
        case EAI_AGAIN: return WSATRY_AGAIN;
#ifdef EAI_NODATA
        case EAI_NODATA: return WSANO_DATA;
#endif
#ifdef EAI_ADDRFAMILY
        case EAI_ADDRFAMILY: return WSANO_DATA;
#endif
        case EAI_MEMORY: return 10055;
        default: return WSANO_RECOVERY;
    }
    // The canonical name is given only in the first result; without one the name asked for is
    // used.
    entry->name = found->ai_canonname ? found->ai_canonname : name;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family != AF_INET) continue;
        const in_addr address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
        bool seen = false;
        // Keeps the first appearance of each address and the order of the results.
        for (const in_addr& known : entry->addresses) seen = seen || known.s_addr == address.s_addr;
        if (!seen) entry->addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    // A result of 0 promises at least one address. Callers take addresses.front() on the strength
    // of it, so a resolver given to resolver_set has to keep to this too.
    return entry->addresses.empty() ? WSANO_DATA : 0;
}

// One lookup on a thread of its own, so that the caller can give up on it;
// the thread keeps the state alive until it ends.
struct Lookup {
    std::mutex lock;
    std::condition_variable done_cv;
    bool done = false;
    int result = WSATRY_AGAIN;
    HostEntry entry;
    std::string name;
};

}  // namespace

int wsa_error_from_errno(int error) {
    for (const ErrnoName& e : kErrnoNames) {
        if (e.error == error) return e.wsa;
    }
    // Numbers not in the table are equal in both systems up to the offset: EACCES is 13 and gives
    // 10013. ECONNREFUSED is 111 on Linux and so needs its table entry.
    return error == 0 ? 0 : 10000 + error;
}

int wsa_last_error() { return t_last_error; }
void wsa_last_error_set(int error) { t_last_error = error; }

void resolver_set(Resolver resolver) { g_resolver.store(resolver); }
void resolver_bound_set(std::uint32_t ms) { g_bound_ms.store(ms); }
std::uint32_t resolver_bound() { return g_bound_ms.load(); }

int resolve_host(const char* name, HostEntry* entry) {
    *entry = HostEntry{};
    in_addr dotted{};
    // An address in dotted form needs no lookup and no thread.
    if (::inet_pton(AF_INET, name, &dotted) == 1) {
        entry->name = name;
        entry->addresses.push_back(dotted);
        wsa_last_error_set(0);
        return 0;
    }
    auto lookup = std::make_shared<Lookup>();
    // A copy, because after a time-out the caller's string may be gone while the thread still uses
    // it.
    lookup->name = name;
    const Resolver resolver = g_resolver.load();
    Thread thread;
    const bool started = thread.start("resolver", [lookup, resolver] {
        HostEntry found;
        // Runs without the lock and into a local entry. If the lock were held here, the caller
        // could not get it back when its time is up, and the limit would not work.
        const int result = (resolver ? resolver : SystemResolver)(lookup->name.c_str(), &found);
        std::lock_guard<std::mutex> guard(lookup->lock);
        lookup->result = result;
        lookup->entry = std::move(found);
        lookup->done = true;
        lookup->done_cv.notify_all();
    });
    // This result stands both when the thread cannot start and when the time runs out.
    int result = WSATRY_AGAIN;
    if (started) {
        thread.detach();
        std::unique_lock<std::mutex> guard(lookup->lock);
        // The condition also covers a lookup that finished before the wait began. After a time-out
        // the late result stays in the shared state and *entry stays empty.
        if (lookup->done_cv.wait_for(guard, std::chrono::milliseconds(g_bound_ms.load()),
                                     [&] { return lookup->done; })) {
            result = lookup->result;
            if (result == 0) *entry = lookup->entry;
        }
    }
    // Set here and not in the lookup thread, since the error belongs to the thread that asked.
    wsa_last_error_set(result);
    return result;
}

}  // namespace host

// ---- Exceptions and addresses ----

namespace {

std::atomic<unsigned> g_users{0};

sockaddr_in MakeAddress(in_addr address, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port is turned into network byte order here; the address must already be in it.
    a.sin_port = htons(port);
    a.sin_addr = address;
    return a;
}

in_addr LocalHostAddress() {
    // The call may fill all but the last byte, which stays zero and ends the name.
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    host::HostEntry entry;
    if (host::resolve_host(name, &entry) != 0) throw UnknownHostException();
    return entry.addresses.front();
}

// Must directly follow the failed call, before anything else can change errno. The -1 lets callers
// record and return in one step.
int Fail() {
    host::wsa_last_error_set(host::wsa_error_from_errno(errno));
    return -1;
}

}  // namespace

// Null text stands for this machine's own host name. Only the first address found is used; if the
// lookup fails, the exception leaves *address unchanged.
void WinSock_ResolveAddress(sockaddr_in* address, const char* host_text, std::uint16_t port) {
    if (!host_text) {
        *address = MakeAddress(LocalHostAddress(), port);
        return;
    }
    host::HostEntry entry;
    if (host::resolve_host(host_text, &entry) != 0) throw UnknownHostException();
    *address = MakeAddress(entry.addresses.front(), port);
}

// ---- WinSockSocket ----

WinSockSocket::WinSockSocket() : WinSockSocket(SOCK_STREAM) {}

WinSockSocket::WinSockSocket(int type) : type_(type) {
    address_.sin_family = AF_INET;
    // Used by Interrupt to wake a waiting poll. If it cannot be created, wake_ is negative and the
    // other methods go on without it.
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    g_users.fetch_add(1);
}

WinSockSocket::~WinSockSocket() {
    Close();
    if (wake_ >= 0) ::close(wake_);
    g_users.fetch_sub(1);
}

unsigned WinSockSocket::Users() { return g_users.load(); }

void WinSockSocket::Create(const char* host_text, std::uint16_t port) {
    // Non-blocking, so that connect returns at once and its duration can be limited by poll.
    socket_ = ::socket(AF_INET, type_ | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket_ < 0) {
        Fail();
        throw IOException("Error creating socket");
    }
    const int on = 1;
    ::setsockopt(socket_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    // With lingering off, close returns at once and the system still tries to deliver what was
    // sent.
    const linger off{0, 0};
    ::setsockopt(socket_, SOL_SOCKET, SO_LINGER, &off, sizeof off);
    if (host_text) {
        // If this throws, the new socket stays in socket_ and is freed by Close or the destructor.
        WinSock_ResolveAddress(&address_, host_text, port);
    } else {
        in_addr any{};
        // Without a host, a stream socket is tied to the local machine, while a datagram socket
        // gets the address that stands for all interfaces.
        any.s_addr = htonl(type_ == SOCK_STREAM ? INADDR_LOOPBACK : INADDR_ANY);
        address_ = MakeAddress(any, port);
    }
}

void WinSockSocket::Bind() {
    if (::bind(socket_, reinterpret_cast<const sockaddr*>(&address_), sizeof address_) != 0) {
        Fail();
        throw IOException("Error binding socket");
    }
}

// Returns 0 when connected and -1 with the error recorded; only a missing socket throws.
int WinSockSocket::Connect() {
    if (socket_ < 0) throw IOException("Illegal socket");
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address_), sizeof address_) == 0) return 0;
    // EINPROGRESS means that the connection is under way, so its end is waited for below; any
    // other error is final.
    if (errno != EINPROGRESS) return Fail();
    pollfd p{socket_, POLLOUT, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, static_cast<int>(connectBoundMs_));
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
        host::wsa_last_error_set(WSAETIMEDOUT);
        return -1;
    }
    if (ready < 0) return Fail();
    // Writable only means that the attempt is over. SO_ERROR tells how it ended: a refused
    // connection shows up here, not in errno.
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error != 0) {
        host::wsa_last_error_set(host::wsa_error_from_errno(error));
        return -1;
    }
    return 0;
}

// Waits without a time limit: 1 means the socket has something to report, 0 that it was
// interrupted, -1 that poll failed with errno set.
int WinSockSocket::WaitReadable() {
    pollfd p[2] = {{socket_, POLLIN, 0}, {wake_, POLLIN, 0}};
    for (;;) {
        if (interrupted_.load()) return 0;
        // Without an eventfd only the socket is watched; the second entry's revents then stays 0.
        const int ready = ::poll(p, wake_ >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return -1;
        // Checked before the socket, because Interrupt also shuts the socket down, which makes it
        // readable; the interruption has to win. The eventfd is not read here, so later waits end
        // at once as well.
        if (interrupted_.load() || (p[1].revents & POLLIN)) return 0;
        // Errors and hang-ups count as ready too, so that the following receive call reports them.
        if (p[0].revents) return 1;
    }
}

// Returns the bytes received, which may be fewer than size, or 0 when the other side has ended the
// stream. An interruption gives -1 with WSAEINTR.
int WinSockSocket::Receive(void* buffer, std::size_t size) {
    if (socket_ < 0) {
        host::wsa_last_error_set(WSAENOTCONN);
        return -1;
    }
    for (;;) {
        const int ready = WaitReadable();
        if (ready == 0) {
            host::wsa_last_error_set(WSAEINTR);
            return -1;
        }
        if (ready < 0) return Fail();
        const ssize_t n = ::recv(socket_, buffer, size, 0);
        if (n >= 0) return static_cast<int>(n);
        // Data reported by poll may be gone by the time of the call; these errors lead to another
        // wait instead of a failure.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return Fail();
    }
}

// Returns only when all bytes were accepted. If 600 of 1000 are taken, the next round sends 400
// from offset 600. roomWaitMs_ limits each wait for room, not the whole call, and an exception may
// come after part of the data was sent.
int WinSockSocket::Send(const void* buffer, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::size_t sent = 0;
    while (sent < size || size == 0) {
        pollfd p{socket_, POLLOUT, 0};
        int ready;
        do {
            ready = socket_ < 0 ? -1 : ::poll(&p, 1, static_cast<int>(roomWaitMs_));
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            if (ready == 0) host::wsa_last_error_set(WSAEWOULDBLOCK);
            if (ready > 0) host::wsa_last_error_set(WSAECONNRESET);
            throw IOException("Error writing to socket");
        }
        // An empty send only checks that the socket is writable and free of errors; leaving here
        // ends a loop that would otherwise go on.
        if (size == 0) break;
        // MSG_NOSIGNAL turns a broken connection into EPIPE instead of a signal that would by
        // default end the process; the table reports it as WSAECONNRESET.
        const ssize_t n = ::send(socket_, bytes + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            Fail();
            throw IOException("Error writing to socket");
        }
        sent += static_cast<std::size_t>(n);
    }
    return static_cast<int>(size);
}

void WinSockSocket::Interrupt() {
    // The flag is set before the wake-up, so a thread that wakes finds it already true.
    interrupted_.store(true);
    if (wake_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
    }
    // Also wakes a waiter when there is no eventfd. The descriptor stays open until Close.
    if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
}

void WinSockSocket::Close() {
    if (socket_ >= 0) ::close(socket_);
    // Marks the socket as gone, so a second Close does not close a descriptor number that may by
    // then belong to something else.
    socket_ = -1;
}

// Gives the port the system chose after binding to port 0; 0 means no socket or a failed query.
std::uint16_t WinSockSocket::LocalPort() const {
    if (socket_ < 0) return 0;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
    return ntohs(local.sin_port);
}

// ---- Datagrams ----

void WinSockDatagram::InitWithData(void* data, std::size_t length, const sockaddr_in& address) {
    // Only the pointer is kept, so the data must stay valid until it has been sent.
    data_ = data;
    length_ = length;
    address_ = address;
    hasAddress_ = true;
}

void WinSockDatagram::InitEmpty(void* buffer, std::size_t capacity) {
    data_ = buffer;
    // The length is first the room in the buffer; ReceiveFrom later sets it to the size received.
    length_ = capacity;
    hasAddress_ = false;
}

WinSockUdpSocket::WinSockUdpSocket() : WinSockSocket(SOCK_DGRAM) {}

void WinSockUdpSocket::BindPort(std::uint16_t port) {
    // No host means that the socket accepts datagrams arriving on any of the machine's addresses.
    Create(nullptr, port);
    Bind();
}

// A datagram goes out whole or not at all, so unlike Send there is no offset to carry on from.
void WinSockUdpSocket::SendTo(const WinSockDatagram& datagram) {
    if (!datagram.HasAddress()) throw IOException("No destination address specified");
    const sockaddr_in to = datagram.GetAddress();
    ssize_t n;
    do {
        n = ::sendto(socket_, datagram.GetData(), datagram.GetLength(), MSG_NOSIGNAL,
                     reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{socket_, POLLOUT, 0};
            // Waits up to 500 ms for room; if none comes, n is still negative and the error below
            // is thrown.
            if (::poll(&p, 1, 500) <= 0) break;
        }
    } while (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
    if (n < 0) {
        Fail();
        throw IOException("Error sendind to socket");
    }
}

// Blocks until a datagram arrives, then stores its sender and size in the argument. A datagram
// longer than the buffer is cut off and the rest is lost.
void WinSockUdpSocket::ReceiveFrom(WinSockDatagram& datagram) {
    for (;;) {
        // A missing socket, an interruption and a failed poll are all reported as WSAEINTR.
        if (socket_ < 0 || WaitReadable() != 1) {
            host::wsa_last_error_set(WSAEINTR);
            throw IOException("Error receiving from socket");
        }
        sockaddr_in from{};
        // Holds the room for the address on the way in and its real size on the way out, so it is
        // set anew for each attempt.
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(socket_, datagram.GetData(), datagram.GetLength(), 0,
                                     reinterpret_cast<sockaddr*>(&from), &length);
        if (n >= 0) {
            datagram.SetAddress(from);
            datagram.SetLength(static_cast<std::size_t>(n));
            return;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            Fail();
            throw IOException("Error receiving from socket");
        }
    }
}
