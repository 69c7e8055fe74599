// Debian's OpenOBEX as the OBEX server of the test peer: a server instance
// of libopenobex on its custom transport, whose bytes come from and go to
// a byte pipe of our own (the peer station's TinyTP data service, or a
// client of OpenOBEX's own in the bridge's tests). It takes every Connect,
// Put and Disconnect, keeps each Put's headers and its whole body, and
// answers a Get with Not Found.
//
// All OpenOBEX calls happen in feed(), on the thread that calls it (the
// station's serving thread); the records are read under a lock from others.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct obex;
struct obex_object;

namespace obpeer {

using Bytes = std::vector<std::uint8_t>;

// One object a client put.
struct PutObject {
    std::string name;  // the Name header as 8-bit text (UCS-2 narrowed)
    std::string type;  // the Type header without its terminating zero
    std::optional<std::uint32_t> length;  // the Length header
    Bytes body;
    bool complete = false;  // the final Put arrived and was answered Success
};

class PeerServer {
public:
    // `out` carries OpenOBEX's bytes to the far end (called from feed()).
    explicit PeerServer(std::function<void(const Bytes&)> out);
    ~PeerServer();
    PeerServer(const PeerServer&) = delete;
    PeerServer& operator=(const PeerServer&) = delete;

    // Bytes from the far end: handed to OpenOBEX, which answers through `out`.
    void feed(const Bytes& data);
    // A Put of this name is refused with Forbidden once its first packet's
    // headers are in (set before the peer serves).
    std::string refused_name;

    // What the server saw.
    struct Record {
        unsigned connects = 0, disconnects = 0, gets = 0, aborts = 0, parse_errors = 0, link_errors = 0;
        unsigned put_packets = 0;  // OpenOBEX's progress events of Puts
        unsigned refused = 0;      // Puts refused by name
        std::vector<PutObject> puts;
        std::vector<std::uint8_t> requests;  // the command of every finished request, in order
        Bytes connect_target;  // the Target header of the last Connect (empty: none)
    };
    Record record() const;
    // Waits (bounded, wall clock) for `done` on the record; the record is
    // updated only while somebody drives feed(), so waiters use a generous
    // bound. True when it held.
    bool wait(const std::function<bool(const Record&)>& done, unsigned limit_ms) const;

private:
    static void event(obex* handle, obex_object* object, int mode, int ev, int cmd, int rsp);
    static int t_connect(obex* handle, void* self);
    static int t_disconnect(obex* handle, void* self);
    static int t_listen(obex* handle, void* self);
    static int t_write(obex* handle, void* self, std::uint8_t* buf, int len);
    static int t_handle_input(obex* handle, void* self, int timeout);
    void on_event(obex_object* object, int ev, int cmd, int rsp);
    void take_headers(obex_object* object, PutObject& into);

    std::function<void(const Bytes&)> out_;
    obex* handle_ = nullptr;
    Bytes in_;  // bytes fed and not yet taken by OpenOBEX
    bool receiving_put_ = false;
    PutObject current_;

    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    Record record_;
};

}  // namespace obpeer
