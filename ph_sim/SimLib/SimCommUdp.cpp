/*
 * Encodes outgoing messages as datagrams and sends them from one UDP socket to a stored peer, and
 * turns packets into readable trace lines. SendMessage sorts by id: frames and the shutdown
 * datagram are built in place, other ids go through SendCounted, and both routes end in
 * TransmitData. A peer must have been set with SetSocketAddress before that, while SendLocal works
 * without one. The mutex guards the peer address alone; the socket does not change between
 * constructor and destructor. Send failures are reported by a trace line, not to the caller.
 */
#include "SimCommUdp.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SimTrace.h"
#include "host/byte_reader.h"
#include "host/winsock.h"

namespace {

// Largest UDP payload over IPv4: 65535 less 20 bytes of IP header and 8 of UDP header.
constexpr std::size_t kMaxDatagram = 65507;

// Low byte first, whatever the host's byte order: 300 (0x012C) is stored as 2C 01. Higher bits are
// dropped, so the caller checks the range first.
void Put16(std::uint8_t* p, std::size_t v) {
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

std::size_t Length(const char* s) { return s ? std::strlen(s) : 0; }

// A field of at most 255 characters of `data` (bounded by `length`).
std::string Field(const std::uint8_t* data, std::size_t length) {
    // Stops at a zero byte, at 255 characters or at the end of the data, so the text needs no
    // terminator.
    std::size_t n = 0;
    while (n < length && n < 255 && data[n]) ++n;
    return std::string(reinterpret_cast<const char*>(data), n);
}

// Unlike Field, this does not stop at a zero byte, because counted fields may hold binary values.
// The limit of 255 keeps three fields plus the fixed wording within the 1200-byte line buffer of
// SimPhoneMsgTrace.
std::string Cut(const char* s, std::size_t length) {
    if (!s) return std::string();
    return std::string(s, std::min<std::size_t>(length, 255));
}

// "> Sending PhoneMsg 90, text"; an id without a text of its own is
// "Sending Unknown PhoneMsg 90, ".
std::string PhoneMsgLine(const char* arrow, const char* verb, int id, const char* text) {
    char head[64];
    if (text[0])
        std::snprintf(head, sizeof head, "%s %s PhoneMsg %d, ", arrow, verb, id);
    else
        std::snprintf(head, sizeof head, "%s Unknown PhoneMsg %d, ", verb, id);
    // The text is joined as a string, so the 64-byte head limits the prefix but never cuts the
    // message.
    return std::string(head) + text;
}

}  // namespace

bool SimIsLoopback(const in_addr& address) { return (ntohl(address.s_addr) >> 24) == 127; }

// Takes the first address of the entry; `address` is left untouched on failure.
bool SimResolveHost(const char* host, in_addr* address) {
    if (!host || !*host || !address) return false;
    host::HostEntry entry;
    if (host::resolve_host(host, &entry) != 0) return false;
    *address = entry.addresses.front();
    return true;
}

// A failure leaves socket_ at -1 instead of throwing; the object stays usable, and later sends
// just write a trace line.
CCommUDP::CCommUDP() {
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) {
        SimTraceWritef("CCommUDP::CCommUDP(): Winsock exception: %s. Unable to open socket\n", std::strerror(errno));
        return;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port.
    local.sin_port = 0;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        SimTraceWritef("CCommUDP::CCommUDP(): Winsock exception: %s. Unable to open socket\n", std::strerror(errno));
        ::close(socket_);
        socket_ = -1;
    }
}

CCommUDP::~CCommUDP() {
    if (socket_ >= 0) ::close(socket_);
}

// A refused address leaves the former peer in force. The lookup runs before the lock is taken, so
// a slow one does not hold up senders.
bool CCommUDP::SetSocketAddress(const char* host, std::uint16_t port) {
    in_addr address{};
    if (!SimResolveHost(host, &address)) {
        SimTraceWritef("** Warning: CCommUDP::SetSocketAddress - can't set Socket Address based on %s, port %d\n",
                       host ? host : "", port);
        return false;
    }
    if (!SimIsLoopback(address)) {
        SimTraceWritef("** Warning: CCommUDP::SetSocketAddress - %s is not a loopback address, port %d\n", host, port);
        return false;
    }
    std::lock_guard<std::mutex> guard(lock_);
    peer_.sin_family = AF_INET;
    peer_.sin_addr = address;
    peer_.sin_port = htons(port);
    peerSet_ = true;
    return true;
}

std::uint16_t CCommUDP::PeerPort() const {
    std::lock_guard<std::mutex> guard(lock_);
    return peerSet_ ? ntohs(peer_.sin_port) : 0;
}

std::string CCommUDP::PeerAddress() const {
    std::lock_guard<std::mutex> guard(lock_);
    if (!peerSet_) return std::string();
    char text[INET_ADDRSTRLEN] = "";
    ::inet_ntop(AF_INET, &peer_.sin_addr, text, sizeof text);
    return text;
}

void CCommUDP::SendMessage(int id, const char* a, const char* b, const char* c) {
    std::vector<std::uint8_t> buffer;
    if (id == SIM_UDP_FRAME_MONO || id == SIM_UDP_FRAME) {
        // Type 7 carries a depth byte after the type, type 3 does not. The frame may therefore
        // have at most 39998 or 39999 bytes, which keeps the datagram within SIM_UDP_BUFFER_BYTES.
        const std::size_t header = id == SIM_UDP_FRAME ? 2 : 1;
        // Missing or non-numeric text gives 0, which is refused below. The caller guarantees that
        // `a` really holds this many bytes.
        const unsigned long length = b ? std::strtoul(b, nullptr, 10) : 0;
        if (!a || length == 0 || length > SIM_UDP_BUFFER_BYTES - header) {
            SimTraceWritef("** CCommUDP::SendMessage() Error: frame of %lu bytes not sent\n", length);
            return;
        }
        buffer.resize(header + length);
        buffer[0] = static_cast<std::uint8_t>(id);
        if (id == SIM_UDP_FRAME) buffer[1] = static_cast<std::uint8_t>(c ? std::atoi(c) : 8);
        std::memcpy(buffer.data() + header, a, length);
    } else if (id == SIM_UDP_SHUTDOWN) {
        buffer = {SIM_UDP_SHUTDOWN, 0, 0};
    } else {
        // Lengths come from strlen here, so a text ends at its first zero byte; binary fields need
        // SendCounted directly.
        SendCounted(id, a, Length(a), b, Length(b), c, Length(c));
        return;
    }
    TransmitData(buffer.data(), buffer.size());
}

// Layout: type, low byte of the id, a zero, three lengths, then the fields without terminators. Id
// 10 with "AB", "C" and null gives 12 bytes: 4, 10, 0, 2, 0, 1, 0, 0, 0, 'A', 'B', 'C'.
void CCommUDP::SendCounted(int id, const char* a, std::size_t aLength, const char* b, std::size_t bLength,
                           const char* c, std::size_t cLength) {
    // A null field counts as empty whatever length came with it, so nothing is copied from a null
    // pointer.
    if (!a) aLength = 0;
    if (!b) bLength = 0;
    if (!c) cLength = 0;
    // Checking each length first keeps the sum from wrapping around. Together the fields may have
    // up to 65498 bytes.
    if (aLength > 0xFFFF || bLength > 0xFFFF || cLength > 0xFFFF || aLength + bLength + cLength + 9 > kMaxDatagram) {
        SimTraceWritef("** CCommUDP::SendCounted() Error: message %d too long, not sent\n", id);
        return;
    }
    std::vector<std::uint8_t> buffer(9 + aLength + bLength + cLength);
    buffer[0] = SIM_UDP_PHONE_MESSAGE;
    buffer[1] = static_cast<std::uint8_t>(id);
    buffer[2] = 0;
    Put16(&buffer[3], aLength);
    Put16(&buffer[5], bLength);
    Put16(&buffer[7], cLength);
    std::size_t at = 9;
    // Empty fields are skipped: with nothing left to copy, `at` may equal the buffer size, and
    // buffer[at] would be out of range.
    if (aLength) std::memcpy(&buffer[at], a, aLength);
    at += aLength;
    if (bLength) std::memcpy(&buffer[at], b, bLength);
    at += bLength;
    if (cLength) std::memcpy(&buffer[at], c, cLength);
    // Traced before sending, so the line appears even when no peer is set or the send fails.
    SimPhoneMsgTrace(1, buffer.data(), buffer.size());
    TransmitData(buffer.data(), buffer.size());
}

void CCommUDP::SendLocal(std::uint16_t port) {
    std::uint8_t wake[32] = {SIM_UDP_FRAME};
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    // A failed first send does not stop the second.
    for (int i = 0; i < 2; ++i) {
        if (socket_ < 0 ||
            ::sendto(socket_, wake, sizeof wake, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
            SimTraceWritef("SendLocal(): Winsock exception: %s\n", std::strerror(errno));
        }
    }
}

// The peer is copied under the lock and used after its release, so sendto never runs with the lock
// held and a concurrent SetSocketAddress cannot give a half-changed address.
void CCommUDP::TransmitData(const std::uint8_t* bytes, std::size_t length) {
    sockaddr_in to{};
    bool set = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        to = peer_;
        set = peerSet_;
    }
    if (socket_ < 0 || !set) {
        SimTraceWritef("** CCommUDP::TransmitData() Error: Generic Winsock Exception\n");
        return;
    }
    if (::sendto(socket_, bytes, length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
        SimTraceWritef("** CCommUDP::TransmitData() Error: Winsock Exception: %s\n", std::strerror(errno));
}

void SimPhoneMsgTrace(int direction, const std::uint8_t* p, std::size_t length) {
    if (!p || length == 0) {
        SimTraceWrite("\n");
        return;
    }
    std::string line;
    char text[1200];
    host::ByteReader in(p, length);
    if (p[0] == 1 && length >= 3) {
        std::snprintf(text, sizeof text, "< Received event, key %d was %s.", p[1], p[2] ? "pressed" : "released");
        line = text;
    } else if (p[0] == 4 && direction == 1 && length >= 9) {
        const int id = p[1];
        // The packet's own lengths are not relied on: each is cut to what remains after the fields
        // before it. In a 20-byte packet that claims 50 for the first field, la becomes 11 and the
        // other two 0.
        std::size_t la = in.le16(3), lb = in.le16(5), lc = in.le16(7);
        la = std::min(la, length - 9);
        lb = std::min(lb, length - 9 - la);
        lc = std::min(lc, length - 9 - la - lb);
        const std::string a = Cut(reinterpret_cast<const char*>(p + 9), la);
        const std::string b = Cut(reinterpret_cast<const char*>(p + 9 + la), lb);
        const std::string c = Cut(reinterpret_cast<const char*>(p + 9 + la + lb), lc);
        switch (id) {
        case 10: std::snprintf(text, sizeof text, "Variable %s was set to %s.", a.c_str(), b.c_str()); break;
        case 11: std::snprintf(text, sizeof text, "All variables were cleared."); break;
        case 12: std::snprintf(text, sizeof text, "The URL %s was pushed on the history stack.", a.c_str()); break;
        case 13: std::snprintf(text, sizeof text, "The history stack was cleared."); break;
        case 14: std::snprintf(text, sizeof text, "A URL was popped from the history stack."); break;
        // The first byte of `a` is the set's number and the name follows it; the cast keeps
        // numbers above 127 from printing as negative.
        case 21:
            std::snprintf(text, sizeof text,
                          "The contents of settings set %d is: Name = %s; Homepage = %s, Gateway address = %s.",
                          a.empty() ? 0 : static_cast<unsigned char>(a[0]), a.empty() ? "" : a.c_str() + 1,
                          b.c_str(), c.c_str());
            break;
        case 90: std::snprintf(text, sizeof text, "The phone software has reached the READY state."); break;
        case 91: std::snprintf(text, sizeof text, "The phone software has reached the RUNNING state."); break;
        case 92: std::snprintf(text, sizeof text, "The phone software has stopped."); break;
        case 94:
            // Width and height are single raw bytes, not digits, so each is at most 255; a missing
            // one prints as 0.
            std::snprintf(text, sizeof text, "The phone display size is %d wide by %d high.",
                          a.size() > 0 ? static_cast<unsigned char>(a[0]) : 0,
                          a.size() > 1 ? static_cast<unsigned char>(a[1]) : 0);
            break;
        case 103:
            std::snprintf(text, sizeof text,
                          "Received push data of type %s, having as headers %s and containing the data %s.",
                          a.c_str(), b.c_str(), c.c_str());
            break;
        // An empty text makes PhoneMsgLine choose its "Unknown" form.
        default: text[0] = '\0'; break;
        }
        line = PhoneMsgLine(">", "Sending", id, text);
    } else if (p[0] == 4 && direction == 0 && length >= 8) {
        // Received messages have another header than sent ones: the id is a signed 16-bit value at
        // offset 2, not one byte at offset 1, and the data starts at 8.
        const auto id = static_cast<std::int16_t>(in.le16(2));
        const std::uint8_t* data = p + 8;
        const std::size_t rest = length - 8;
        switch (id) {
        case 20: std::snprintf(text, sizeof text, "Request for settings %u.", unsigned{in.le16(4)}); break;
        case 30: std::snprintf(text, sizeof text, "Navigate Home."); break;
        case 31: std::snprintf(text, sizeof text, "Navigate To %s.", Field(data, rest).c_str()); break;
        case 96: std::snprintf(text, sizeof text, "Shut down."); break;
        default: text[0] = '\0'; break;
        }
        line = PhoneMsgLine("<", "Received", id, text);
        if (id == 31) {
            // The peer can send navigations without end, each with a URL of
            // up to 64 KiB: folded in the log.
            SimTraceWriteFolded("< Received: Navigate To", (line + "\n").c_str());
            return;
        }
    }
    // Packets that match none of the forms above, or are too short for them, leave just an empty
    // line.
    line += "\n";
    SimTraceWrite(line.c_str());
}
