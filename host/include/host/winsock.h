// The PC's IPv4 sockets as the phone's host code expects them: WinSock error
// numbers, a bounded name lookup, and the socket classes (stream, datagram
// and the datagram buffer) over BSD sockets. Failures throw the exception
// classes below by value; callers catch them by reference.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// ---- WinSock error numbers ----

constexpr int WSAEINTR = 10004;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEALREADY = 10037;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSANO_DATA = 11004;

namespace host {

// The WinSock number of a socket errno (0 stays 0). Numbers WinSock shares
// with BSD (10000 + the BSD number) are mapped by name; any other errno
// gives 10000 + errno.
int wsa_error_from_errno(int error);
// The calling thread's last socket error, as WSAGetLastError gives it.
int wsa_last_error();
void wsa_last_error_set(int error);

// ---- Name lookup ----

// A host entry of the IPv4 family.
struct HostEntry {
    std::string name;                  // the official name
    std::vector<std::string> aliases;
    std::vector<in_addr> addresses;    // network byte order
};

// The lookup itself: 0 with the entry, else a WinSock lookup error (11001
// unknown host, 11002 try again, 11003 failure, 11004 no address).
using Resolver = int (*)(const char* name, HostEntry* entry);
// Replaces the lookup (null: the system's getaddrinfo, IPv4 only) for tests.
void resolver_set(Resolver resolver);
// The longest a lookup may take before it is given up as 11002.
void resolver_bound_set(std::uint32_t ms);
std::uint32_t resolver_bound();

// Looks `name` up with the current resolver, bounded by resolver_bound(): 0
// or the WinSock error, which is also left as the thread's last error. A
// dotted IPv4 text is taken without a lookup.
int resolve_host(const char* name, HostEntry* entry);

}  // namespace host

// ---- Exceptions ----

class WinSockException {
public:
    WinSockException() : message_("WinSock exception") {}
    explicit WinSockException(const char* message) : message_(message) {}
    virtual ~WinSockException() = default;
    const char* GetMessage() const { return message_; }

private:
    const char* message_;
};

class IOException : public WinSockException {
public:
    explicit IOException(const char* message) : WinSockException(message) {}
};

class UnknownHostException : public WinSockException {
public:
    UnknownHostException() : WinSockException("Unknown host") {}
};

// Fills `address` with the IPv4 address of `host` (a dotted address, taken
// without a lookup, or a name; null: this PC's own name) and `port`.
// Throws UnknownHostException when the name does not resolve.
void WinSock_ResolveAddress(sockaddr_in* address, const char* host, std::uint16_t port);

// ---- Stream socket ----

class WinSockSocket {
public:
    WinSockSocket();
    virtual ~WinSockSocket();  // closes a socket still open
    WinSockSocket(const WinSockSocket&) = delete;
    WinSockSocket& operator=(const WinSockSocket&) = delete;

    // Opens the PC socket and sets the address: `host` resolved (a stream
    // socket without a host takes 127.0.0.1, a datagram socket the
    // any-address) and `port`; keep-alive on, linger off. Throws
    // IOException("Error creating socket") or UnknownHostException (the
    // socket then stays open for Close).
    void Create(const char* host, std::uint16_t port);
    // bind to the address; IOException("Error binding socket").
    void Bind();
    // Connects to the address within the connect bound: 0, or -1 with the
    // error left for wsa_last_error() (10060 when the bound passed).
    // IOException("Illegal socket") without a PC socket.
    virtual int Connect();
    // Waits for data, the peer's close or an error: the byte count, 0 when
    // the peer closed, -1 with the error left (10004 when interrupted).
    int Receive(void* buffer, std::size_t size);
    // Sends every byte; each wait for room is bounded by 500 ms. Returns
    // `size`; IOException("Error writing to socket") when it cannot.
    int Send(const void* buffer, std::size_t size);
    // Wakes a Receive that waits (it gives -1 with 10004) and every later
    // one, and shuts the connection down.
    void Interrupt();
    void Close();

    bool IsOpen() const { return socket_ >= 0; }
    int Handle() const { return socket_; }
    int Type() const { return type_; }
    // The address: the peer of a stream socket, the local address of a
    // bound datagram socket.
    sockaddr_in& Address() { return address_; }
    // The local port the PC chose or bound (host order), 0 when unknown.
    std::uint16_t LocalPort() const;
    void SetConnectBound(std::uint32_t ms) { connectBoundMs_ = ms; }
    // How long a send waits for room before it fails with "would block".
    void SetRoomWait(std::uint32_t ms) { roomWaitMs_ = ms; }

    // Live socket objects (the WinSock user count).
    static unsigned Users();

protected:
    explicit WinSockSocket(int type);
    // Waits until the socket is readable or interrupted: 1 readable, 0
    // interrupted, -1 failed.
    int WaitReadable();

    int socket_ = -1;
    int type_;
    sockaddr_in address_{};
    std::uint32_t connectBoundMs_ = 20000;
    std::uint32_t roomWaitMs_ = 500;
    int wake_ = -1;  // an eventfd that Interrupt signals
    std::atomic<bool> interrupted_{false};
};

// ---- Datagrams ----

class WinSockDatagram {
public:
    WinSockDatagram() = default;
    virtual ~WinSockDatagram() = default;

    void InitWithData(void* data, std::size_t length, const sockaddr_in& address);
    void InitEmpty(void* buffer, std::size_t capacity);

    sockaddr_in GetAddress() const { return address_; }
    void SetAddress(const sockaddr_in& address) { address_ = address; }
    std::size_t GetLength() const { return length_; }
    void SetLength(std::size_t length) { length_ = length; }
    void* GetData() const { return data_; }
    bool HasAddress() const { return hasAddress_; }

private:
    sockaddr_in address_{};
    void* data_ = nullptr;
    std::size_t length_ = 0;
    bool hasAddress_ = false;
};

class WinSockUdpSocket : public WinSockSocket {
public:
    WinSockUdpSocket();
    // Opens nothing: a datagram socket is never connected.
    int Connect() override { return 0; }
    // Opens the socket bound to the any-address and `port` (0: any free).
    void BindPort(std::uint16_t port);
    void BindAny() { BindPort(0); }
    // IOException("No destination address specified") or ("Error sendind to
    // socket").
    void SendTo(const WinSockDatagram& datagram);
    // Waits for one datagram and stores its length and sender.
    // IOException("Error receiving from socket") when the socket fails, is
    // closed or is interrupted.
    void ReceiveFrom(WinSockDatagram& datagram);
};
