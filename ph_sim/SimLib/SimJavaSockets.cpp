/*
 * Gives the Java networking natives blocking IPv4 TCP sockets whose handles are plain file
 * descriptors. Opening creates the socket, resolves the host, then connects, and names a Java
 * exception when a step fails. System calls pass their result through one helper that turns errno
 * into a WinSock number, which SimSocketLastError reads back later.
 */
#include "SimJavaSockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "SimConfig.h"
#include "host/winsock.h"

namespace {

constexpr const char* kIoException = "java/io/IOException";
constexpr const char* kNotFound = "javax/microedition/io/ConnectionNotFoundException";

// Keeps the WinSock number of the errno a failed call left.
int Failed(int result) {
    // errno is translated at once, because a later library call such as fprintf or close may
    // overwrite it. Results of zero or more leave the stored error as it was.
    if (result < 0) host::wsa_last_error_set(host::wsa_error_from_errno(errno));
    return result;
}

bool NetworkTracing() {
    std::uint8_t on = 0;
    if (PhoneConfig* config = SimConfigGet()) config->GetBool("tracenetworking", &on);
    return on != 0;
}

}  // namespace

void SimSocketInit() {}

std::int32_t SimHostAddress(const char* host) {
    host::HostEntry entry;
    if (!host || host::resolve_host(host, &entry) != 0 || entry.addresses.empty()) return -1;
    return static_cast<std::int32_t>(entry.addresses.front().s_addr);
}

int SimSocketOpen(const char* host, int port, const char** exception) {
    const int fd = Failed(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd < 0) {
        if (exception) *exception = kIoException;
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const std::int32_t address = SimHostAddress(host);
    if (address == -1) {
        if (exception) *exception = kNotFound;
        ::close(fd);
        return -1;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    // The address is already in network byte order and is copied as it is; only the port needs
    // htons.
    peer.sin_addr.s_addr = static_cast<in_addr_t>(address);
    peer.sin_port = htons(static_cast<std::uint16_t>(port));
    for (;;) {
        const int result = Failed(::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer));
        const int error = result < 0 ? host::wsa_last_error() : 0;
        if (NetworkTracing())
            std::fprintf(stderr, "socket::open0-connect ipn=%08x port=%d res=%d ne=%d\n",
                         static_cast<unsigned>(address), port, result, error);
        // A connect interrupted by a signal carries on in the kernel, so the repeated call may
        // report that the socket is already connected. That counts as success.
        if (result == 0 || error == WSAEISCONN) return fd;
        if (error == WSAEINTR || error == WSAEALREADY) continue;
        if (exception) *exception = kIoException;
        ::close(fd);
        return -1;
    }
}

int SimSocketRead(int socket, void* buffer, int size) {
    // A negative size becomes 0; cast directly to size_t it would turn into a huge length.
    return Failed(static_cast<int>(::recv(socket, buffer, size > 0 ? static_cast<std::size_t>(size) : 0, 0)));
}

int SimSocketWrite(int socket, const void* data, int length) {
    // MSG_NOSIGNAL makes a write to a closed connection return an error instead of raising
    // SIGPIPE, which would end the process by default. The result may be less than length, so
    // callers must look at it.
    return Failed(static_cast<int>(
        ::send(socket, data, length > 0 ? static_cast<std::size_t>(length) : 0, MSG_NOSIGNAL)));
}

int SimSocketClose(int socket) { return Failed(::close(socket)); }

int SimSocketLastError() { return host::wsa_last_error(); }
