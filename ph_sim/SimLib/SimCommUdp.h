// The sending side of the UDP command port: one socket, the UI process's
// address, and the encoding of phone messages into datagrams. Only loopback
// peers are accepted: the UI process runs on this PC.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

// Datagram types sent to the UI process.
constexpr std::uint8_t SIM_UDP_FRAME_MONO = 3;    // 3; frame bytes
constexpr std::uint8_t SIM_UDP_FRAME = 7;         // 7; depth; frame bytes
constexpr std::uint8_t SIM_UDP_SHUTDOWN = 255;    // 255; 0; 0
constexpr std::uint8_t SIM_UDP_PHONE_MESSAGE = 4; // 4; id; three 16-bit lengths; a; b; c
constexpr std::size_t SIM_UDP_BUFFER_BYTES = 40000;

// True for an IPv4 address in 127.0.0.0/8 (network byte order).
bool SimIsLoopback(const in_addr& address);
// Resolves `host` (a name or a dotted address) to an IPv4 address.
bool SimResolveHost(const char* host, in_addr* address);

class CCommUDP {
public:
    CCommUDP();
    ~CCommUDP();
    CCommUDP(const CCommUDP&) = delete;
    CCommUDP& operator=(const CCommUDP&) = delete;

    // Sets the UI process's address; refuses (with a trace line) an address
    // that does not resolve or is not a loopback address.
    bool SetSocketAddress(const char* host, std::uint16_t port);
    std::uint16_t PeerPort() const;
    std::string PeerAddress() const;

    // Phone message `id`; ids 3 and 7 are frames whose length is the decimal
    // text `b` and whose bytes are `a` (for 7, `c` holds the depth in decimal,
    // 8 when missing); 255 is the shutdown datagram.
    void SendMessage(int id, const char* a, const char* b, const char* c);
    void SendCounted(int id, const char* a, std::size_t aLength, const char* b, std::size_t bLength,
                     const char* c, std::size_t cLength);
    // The 32-byte wake-up datagram, twice, to the local `port`.
    void SendLocal(std::uint16_t port);
    void TransmitData(const std::uint8_t* bytes, std::size_t length);

private:
    int socket_ = -1;
    mutable std::mutex lock_;
    sockaddr_in peer_{};
    bool peerSet_ = false;
};

// One line in the runtime trace for a packet received (direction 0) or sent
// (direction 1); never reads past `length`.
void SimPhoneMsgTrace(int direction, const std::uint8_t* packet, std::size_t length);
