// An OpenOBEX client over a byte link, for the scenarios and the benchmark:
// either OpenOBEX's custom transport, whose bytes a Link carries (the test
// peer's TinyTP connection to the phone), or its fd transport on a socket
// (against OpenOBEX's own server on the other end of a socketpair).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "irda_peer.h"

struct obex;

namespace obexbridge {

using Bytes = std::vector<std::uint8_t>;

// The bytes under the client's custom transport.
class Link {
public:
    virtual ~Link() = default;
    // Carries the bytes of one write of the client; false when they could
    // not be carried.
    virtual bool write(const Bytes& bytes) = 0;
    // One step of the link (a poll of the peer, say); the bytes that arrived
    // since the last call.
    virtual Bytes read() = 0;
};

// The test peer's TinyTP connection: each write goes as TinyTP PDUs of at
// most `chunk` bytes (an IrLAP frame of 256 bytes less the IrLMP and TinyTP
// heads); a read is one receive step of the peer (credit granted back, or a
// poll), handing on the data that came.
class TtpLink : public Link {
public:
    explicit TtpLink(irpeer::Station& peer, unsigned chunk = 253) : peer_(peer), chunk_(chunk) {}
    bool write(const Bytes& bytes) override {
        ++writes;
        return peer_.ttp_send(bytes, chunk_);
    }
    Bytes read() override {
        // One receive step: credit given back when owed, else a poll.
        (void)peer_.ttp_receive(peer_.ttp.received.size() + 1, 1);
        Bytes got;
        got.swap(peer_.ttp.received);
        return got;
    }
    unsigned writes = 0;

private:
    irpeer::Station& peer_;
    unsigned chunk_;
};

// A stream socket (not owned): a write sends all the bytes, a read takes
// what is there, waiting at most `wait_ms` for it.
class SocketLink : public Link {
public:
    explicit SocketLink(int fd, int wait_ms = 10) : fd_(fd), wait_ms_(wait_ms) {}
    bool write(const Bytes& bytes) override;
    Bytes read() override;

private:
    int fd_;
    int wait_ms_;
};

struct Header {
    std::uint8_t id = 0;
    Bytes bytes;             // byte and unicode headers (unicode as sent: UCS-2 big-endian)
    std::uint32_t u32 = 0;   // 4-byte headers
};

struct Response {
    bool done = false;      // the request ended (a response came, or the link failed)
    bool link_error = false;
    int code = -1;          // the last response code, final bit included (0xA0 ...), -1 none
    std::vector<Header> headers;
    Bytes body;
    std::uint32_t steps = 0;  // link steps taken while waiting
    const Header* find(std::uint8_t id) const;
};

// A bound on a wait: `more()` is false once it is over.
using Bound = std::function<bool()>;

class Client {
public:
    // Over the custom transport on `link`, receive MTU `mtu`.
    Client(Link& link, std::uint16_t mtu = 1024);
    // Over the fd transport on the socket `fd` (not owned).
    Client(int fd, std::uint16_t mtu);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // The Connection Id of the last Connect's answer (0: none); added to
    // every later request when not 0.
    std::uint32_t connection_id = 0;

    Response connect(const Bytes& target, const Bound& bound);
    Response disconnect(const Bound& bound);
    Response put(const std::string& name, const std::string& type, const Bytes& body, const Bound& bound);
    // A Get with the Name (absent when empty) and the Type (absent when
    // empty; sent with its terminating zero).
    Response get(const std::string& name, const std::string& type, const Bound& bound);
    // SetPath: flags bit 0 backs up a level; bit 1 do not create.
    Response setpath(const std::string& name, bool with_name, std::uint8_t flags, const Bound& bound);

    // OpenOBEX's event callback's view (internal).
    void on_event(int event, int cmd, int rsp, void* object);

private:
    Response run(void* object, const Bound& bound);
    void add_connection_id(void* object);
    void add_name(void* object, const std::string& name);

    obex* handle_ = nullptr;
    Link* link_ = nullptr;
    bool custom_ = false;
    Response* current_ = nullptr;
};

// The UCS-2 big-endian form of an ASCII text with its terminating zero, as
// OBEX carries a Name.
Bytes ucs2(const std::string& text);
std::string ascii(const Bytes& ucs2_be);

// The folder-browsing service's Target.
extern const Bytes kFolderBrowsing;

// OpenOBEX as a server on the socket `fd` (not owned), on a thread of its
// own: it accepts Connect, Disconnect and Put (keeping the last Put's body);
// stop() ends it.
class FdServer {
public:
    explicit FdServer(int fd);
    ~FdServer();
    void stop();
    std::size_t last_body_size() const;
    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace obexbridge
