// The OpenOBEX client and server of the OBEX scenarios and the benchmark.
#include "obex_bridge.h"

#include <openobex/obex.h>

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

namespace obexbridge {

// Runs OBEX requests and a small Put-counting server on top of OpenOBEX, so that another OBEX
// implementation can be exercised from outside. A client request builds an object, adds its
// headers and hands it to run(), which pumps input until an event marks the Response done or the
// caller's bound says stop. Library events come back through ClientEvent into on_event, which
// fills the Response that current_ points to. Bytes travel either through a Link behind the custom
// transport callbacks or directly over a file descriptor. The server pumps its own handle on a
// thread and shares body counts with callers under a mutex.
const Bytes kFolderBrowsing = {0xF9, 0xEC, 0x7B, 0xC4, 0x95, 0x3C, 0x11, 0xD2,
                               0x98, 0x4E, 0x52, 0x54, 0x00, 0xDC, 0x9E, 0x09};

// Each char becomes one big-endian unit with a zero high byte, and a zero unit closes the text:
// "ab" gives 00 61 00 62 00 00, six bytes. An empty text still gives the two terminator bytes.
Bytes ucs2(const std::string& text) {
    Bytes b;
    for (char c : text) {
        b.push_back(0);
        b.push_back(static_cast<std::uint8_t>(c));
    }
    b.push_back(0);
    b.push_back(0);
    return b;
}

// Reads big-endian units up to the first zero unit or the end; a leftover odd byte is ignored.
// Units from 0x80 up become '?', so 00 41 20 AC gives "A?".
std::string ascii(const Bytes& u) {
    std::string s;
    for (std::size_t i = 0; i + 1 < u.size(); i += 2) {
        const std::uint16_t unit = static_cast<std::uint16_t>(u[i] << 8 | u[i + 1]);
        if (unit == 0) break;
        s.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    return s;
}

// Returns the first match when an id repeats, or null. The pointer refers into headers, so it is
// good only while that vector stays unchanged.
const Header* Response::find(std::uint8_t id) const {
    for (const Header& h : headers) {
        if (h.id == id) return &h;
    }
    return nullptr;
}

// ---- A socket ----

bool SocketLink::write(const Bytes& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        // send may take only part of the data, so the loop continues from what was accepted.
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the process.
        const ssize_t n = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

// Waits up to wait_ms_ and returns at most 4096 bytes; anything beyond that stays in the socket
// for the next call. A timeout, an error and a closed peer all give an empty result.
Bytes SocketLink::read() {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, wait_ms_) <= 0) return {};
    Bytes b(4096);
    const ssize_t n = ::recv(fd_, b.data(), b.size(), MSG_DONTWAIT);
    b.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return b;
}

// ---- The client ----

namespace {

// OBEX header ids.
constexpr std::uint8_t kName = 0x01, kType = 0x42, kTarget = 0x46, kBody = 0x48, kBodyEnd = 0x49, kLength = 0xC3,
                       kConnectionId = 0xCB;
// The top two bits of a header id tell how its value is encoded: 0xCB & 0xC0 is 0xC0, a four-byte
// number, while 0x49 & 0xC0 is 0x40, a byte sequence.
constexpr std::uint8_t kKindMask = 0xC0, kKindU32 = 0xC0, kKindU8 = 0x80;

void ClientEvent(obex_t* handle, obex_object_t* object, int /*mode*/, int event, int cmd, int rsp) {
    auto* self = static_cast<Client*>(OBEX_GetUserData(handle));
    if (self != nullptr) self->on_event(event, cmd, rsp, object);
}

// The link is already up when the client gets it, so connecting and disconnecting have nothing to
// do but report success.
int CtConnect(obex_t*, void*) { return 1; }
int CtDisconnect(obex_t*, void*) { return 1; }
int CtListen(obex_t*, void*) { return -1; }

int CtWrite(obex_t*, void* data, std::uint8_t* buf, int len) {
    auto* link = static_cast<Link*>(data);
    if (len <= 0) return 0;
    // The link writes everything or fails, so the library sees either the full length or -1, never
    // a partial count.
    return link->write(Bytes(buf, buf + len)) ? len : -1;
}

int CtHandleInput(obex_t* handle, void* data, int /*timeout*/) {
    auto* link = static_cast<Link*>(data);
    Bytes got = link->read();
    // No data is not an error: returning 0 lets the loop in run() go round again until its bound
    // ends it.
    if (got.empty()) return 0;
    return OBEX_CustomDataFeed(handle, got.data(), static_cast<int>(got.size())) < 0 ? -1
                                                                                     : static_cast<int>(got.size());
}

}  // namespace

// Keeps a pointer to the link, which must therefore outlive the client. The callbacks have to be
// registered before OBEX_TransportConnect, which calls through them.
Client::Client(Link& link, std::uint16_t mtu) : link_(&link), custom_(true) {
    handle_ = OBEX_Init(OBEX_TRANS_CUSTOM, ClientEvent, 0);
    if (handle_ == nullptr) return;
    OBEX_SetUserData(handle_, this);
    obex_ctrans_t ct{};
    ct.connect = CtConnect;
    ct.disconnect = CtDisconnect;
    ct.listen = CtListen;
    ct.write = CtWrite;
    ct.handleinput = CtHandleInput;
    ct.customdata = link_;
    OBEX_RegisterCTransport(handle_, &ct);
    OBEX_SetTransportMTU(handle_, mtu, mtu);
    OBEX_TransportConnect(handle_, nullptr, 0);
}

Client::Client(int fd, std::uint16_t mtu) {
    handle_ = OBEX_Init(OBEX_TRANS_FD, ClientEvent, 0);
    if (handle_ == nullptr) return;
    OBEX_SetUserData(handle_, this);
    FdOBEX_TransportSetup(handle_, fd, fd, mtu);
    OBEX_SetTransportMTU(handle_, mtu, mtu);
}

Client::~Client() {
    if (handle_ != nullptr) OBEX_Cleanup(handle_);
}

void Client::on_event(int event, int /*cmd*/, int rsp, void* object) {
    // Events outside run() have no Response to fill and are dropped.
    if (current_ == nullptr) return;
    auto* obj = static_cast<obex_object_t*>(object);
    switch (event) {
        case OBEX_EV_REQDONE: {
            current_->done = true;
            // The library reports the code without the final bit; putting it back makes 0x20 into
            // 0xA0, the form used on the wire.
            current_->code = rsp | 0x80;
            std::uint8_t id = 0;
            obex_headerdata_t hv;
            std::uint32_t hlen = 0;
            while (obj != nullptr && OBEX_ObjectGetNextHeader(handle_, obj, &id, &hv, &hlen)) {
                Header h;
                h.id = id;
                if ((id & kKindMask) == kKindU32) {
                    h.u32 = hv.bq4;
                } else if ((id & kKindMask) == kKindU8) {
                    h.u32 = hv.bq1;
                } else if (hv.bs != nullptr) {
                    h.bytes.assign(hv.bs, hv.bs + hlen);
                }
                // Body data may come in several headers, so the pieces are joined in order of
                // arrival; each also stays in the header list.
                if (id == kBody || id == kBodyEnd) {
                    current_->body.insert(current_->body.end(), h.bytes.begin(), h.bytes.end());
                }
                current_->headers.push_back(std::move(h));
            }
            break;
        }
        case OBEX_EV_LINKERR:
        case OBEX_EV_PARSEERR:
            // The request ends here without a response code; link_error tells this apart from a
            // refusal by the peer.
            current_->done = true;
            current_->link_error = true;
            break;
        default:
            break;
    }
}

// Sends one request and pumps input until it completes, fails or bound() returns false. In that
// last case done stays false, which is how a caller recognises a request that was given up. A null
// handle or object is reported as a link error, so the request builders can pass on a failed
// OBEX_ObjectNew.
Response Client::run(void* object, const Bound& bound) {
    Response r;
    if (handle_ == nullptr || object == nullptr) {
        r.done = true;
        r.link_error = true;
        return r;
    }
    current_ = &r;
    if (OBEX_Request(handle_, static_cast<obex_object_t*>(object)) < 0) {
        r.done = true;
        r.link_error = true;
    }
    while (!r.done && bound()) {
        ++r.steps;
        // With a custom link the waiting happens in the link's own read, so the library gets no
        // timeout; on a descriptor it waits up to one second, which also limits how long bound()
        // goes unchecked.
        if (OBEX_HandleInput(handle_, custom_ ? 0 : 1) < 0) {
            r.done = true;
            r.link_error = true;
        }
    }
    // r is local to this call, so the pointer must be cleared before returning or a later event
    // would write into a dead object.
    current_ = nullptr;
    return r;
}

// Zero stands for "no connection id", and then no header is added. The callers add this header
// before any other, as OBEX wants it first in the packet.
void Client::add_connection_id(void* object) {
    if (connection_id == 0) return;
    obex_headerdata_t hv;
    hv.bq4 = connection_id;
    OBEX_ObjectAddHeader(handle_, static_cast<obex_object_t*>(object), kConnectionId, hv, 4,
                         OBEX_FL_FIT_ONE_PACKET);
}

void Client::add_name(void* object, const std::string& name) {
    // The encoded name lives only until this method returns, so the code relies on
    // OBEX_ObjectAddHeader copying the bytes.
    const Bytes u = ucs2(name);
    obex_headerdata_t hv;
    hv.bs = u.data();
    OBEX_ObjectAddHeader(handle_, static_cast<obex_object_t*>(object), kName, hv,
                         static_cast<std::uint32_t>(u.size()), OBEX_FL_FIT_ONE_PACKET);
}

Response Client::connect(const Bytes& target, const Bound& bound) {
    obex_object_t* o = OBEX_ObjectNew(handle_, OBEX_CMD_CONNECT);
    if (!target.empty() && o != nullptr) {
        obex_headerdata_t hv;
        hv.bs = target.data();
        OBEX_ObjectAddHeader(handle_, o, kTarget, hv, static_cast<std::uint32_t>(target.size()),
                             OBEX_FL_FIT_ONE_PACKET);
    }
    Response r = run(o, bound);
    // The id is kept for the requests that follow. A response without one leaves the earlier value
    // in place.
    if (const Header* id = r.find(kConnectionId)) connection_id = id->u32;
    return r;
}

Response Client::disconnect(const Bound& bound) {
    obex_object_t* o = OBEX_ObjectNew(handle_, OBEX_CMD_DISCONNECT);
    if (o != nullptr) add_connection_id(o);
    Response r = run(o, bound);
    // The id is forgotten whatever the outcome, so later requests go out without one until a
    // connect supplies another.
    connection_id = 0;
    return r;
}

Response Client::put(const std::string& name, const std::string& type, const Bytes& body, const Bound& bound) {
    obex_object_t* o = OBEX_ObjectNew(handle_, OBEX_CMD_PUT);
    if (o != nullptr) {
        add_connection_id(o);
        add_name(o, name);
        obex_headerdata_t hv;
        if (!type.empty()) {
            hv.bs = reinterpret_cast<const std::uint8_t*>(type.c_str());
            // The Type value is sent with its terminating zero, hence the extra one: "text/plain"
            // has 10 characters and takes 11 bytes.
            OBEX_ObjectAddHeader(handle_, o, kType, hv, static_cast<std::uint32_t>(type.size() + 1),
                                 OBEX_FL_FIT_ONE_PACKET);
        }
        hv.bq4 = static_cast<std::uint32_t>(body.size());
        OBEX_ObjectAddHeader(handle_, o, kLength, hv, 4, OBEX_FL_FIT_ONE_PACKET);
        hv.bs = body.data();
        // Unlike the other headers the body carries no fit-in-one-packet flag, so the library may
        // split it over as many packets as the MTU requires.
        OBEX_ObjectAddHeader(handle_, o, kBody, hv, static_cast<std::uint32_t>(body.size()), 0);
    }
    return run(o, bound);
}

Response Client::get(const std::string& name, const std::string& type, const Bound& bound) {
    obex_object_t* o = OBEX_ObjectNew(handle_, OBEX_CMD_GET);
    if (o != nullptr) {
        add_connection_id(o);
        // An empty name means no Name header at all here; setpath() can send an empty one.
        if (!name.empty()) add_name(o, name);
        if (!type.empty()) {
            obex_headerdata_t hv;
            hv.bs = reinterpret_cast<const std::uint8_t*>(type.c_str());
            OBEX_ObjectAddHeader(handle_, o, kType, hv, static_cast<std::uint32_t>(type.size() + 1),
                                 OBEX_FL_FIT_ONE_PACKET);
        }
    }
    return run(o, bound);
}

Response Client::setpath(const std::string& name, bool with_name, std::uint8_t flags, const Bound& bound) {
    obex_object_t* o = OBEX_ObjectNew(handle_, OBEX_CMD_SETPATH);
    if (o != nullptr) {
        add_connection_id(o);
        // An absent Name and an empty Name are different requests, so with_name chooses between
        // them: false adds no header, true with an empty name adds one of zero length, without
        // even the terminator that add_name would write.
        if (with_name) {
            if (name.empty()) {
                obex_headerdata_t hv;
                hv.bs = nullptr;
                OBEX_ObjectAddHeader(handle_, o, kName, hv, 0, OBEX_FL_FIT_ONE_PACKET);
            } else {
                add_name(o, name);
            }
        }
        // SETPATH carries two bytes ahead of its headers, the flags and a constants byte that is
        // zero. They are set as non-header data because they have no header id.
        const std::uint8_t fields[2] = {flags, 0};
        OBEX_ObjectSetNonHdrData(o, fields, 2);
    }
    return run(o, bound);
}

// ---- OpenOBEX's own server on a socket ----

struct FdServer::State {
    obex_t* handle = nullptr;
    std::atomic<bool> stop{false};
    std::thread thread;
    // Guards body and last_body, which the server thread writes and last_body_size() reads from
    // the caller's thread.
    mutable std::mutex lock;
    std::size_t body = 0, last_body = 0;
    int fd = -1;
};

namespace {

void ServerEvent(obex_t* handle, obex_object_t* object, int /*mode*/, int event, int cmd, int /*rsp*/) {
    auto* state = static_cast<FdServer::State*>(OBEX_GetUserData(handle));
    switch (event) {
        case OBEX_EV_REQHINT:
            // A Put's body is read as a stream, part by part.
            if (cmd == OBEX_CMD_PUT) {
                // Reading with a null buffer switches the object to streaming, so the body arrives
                // through OBEX_EV_STREAMAVAIL instead of being collected whole.
                OBEX_ObjectReadStream(handle, object, nullptr);
                std::lock_guard<std::mutex> g(state->lock);
                state->body = 0;
            }
            OBEX_ObjectSetRsp(object, OBEX_RSP_CONTINUE, OBEX_RSP_SUCCESS);
            break;
        case OBEX_EV_STREAMAVAIL: {
            const std::uint8_t* buf = nullptr;
            const int n = OBEX_ObjectReadStream(handle, object, &buf);
            if (n > 0) {
                std::lock_guard<std::mutex> g(state->lock);
                state->body += static_cast<std::size_t>(n);
            }
            break;
        }
        case OBEX_EV_REQ:
            if (cmd == OBEX_CMD_PUT) {
                std::lock_guard<std::mutex> g(state->lock);
                // The running count is published only when the request is complete: parts of 1000,
                // 1000 and 500 bytes show up as 2500 at once, and until then readers see the
                // previous Put's size.
                state->last_body = state->body;
            }
            OBEX_ObjectSetRsp(object, OBEX_RSP_CONTINUE, OBEX_RSP_SUCCESS);
            break;
        default:
            break;
    }
}

}  // namespace

FdServer::FdServer(int fd) : state_(std::make_unique<State>()) {
    state_->fd = fd;
    state_->handle = OBEX_Init(OBEX_TRANS_FD, ServerEvent, 0);
    if (state_->handle == nullptr) return;
    OBEX_SetUserData(state_->handle, state_.get());
    FdOBEX_TransportSetup(state_->handle, fd, fd, 0);
    // The thread works on the State through a raw pointer, so it has to be joined before state_ is
    // destroyed; the destructor's stop() sees to that.
    State* st = state_.get();
    st->thread = std::thread([st] {
        while (!st->stop.load()) {
            if (OBEX_HandleInput(st->handle, 1) < 0) break;
        }
    });
}

FdServer::~FdServer() {
    // The thread must have ended before OBEX_Cleanup frees the handle it pumps.
    stop();
    if (state_->handle != nullptr) OBEX_Cleanup(state_->handle);
}

void FdServer::stop() {
    // The flag is set before the shutdown so that the woken thread finds it and leaves its loop. A
    // second call does nothing more, since the thread is no longer joinable after the join; the
    // same holds when no thread was started because OBEX_Init failed.
    state_->stop.store(true);
    // Its reads block: the socket's end wakes them.
    if (state_->thread.joinable()) ::shutdown(state_->fd, SHUT_RDWR);
    if (state_->thread.joinable()) state_->thread.join();
}

// Gives the size of the last completed Put, or 0 before the first; a Put still in progress does
// not show.
std::size_t FdServer::last_body_size() const {
    std::lock_guard<std::mutex> g(state_->lock);
    return state_->last_body;
}

}  // namespace obexbridge
