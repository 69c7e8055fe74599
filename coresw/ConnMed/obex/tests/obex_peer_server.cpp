// OpenOBEX as the test peer's OBEX server (see obex_peer_server.h).
#include "obex_peer_server.h"

#include <openobex/obex.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace obpeer {

namespace {
// Header ids (OpenOBEX spells them as an or of two enumerations).
constexpr std::uint8_t kName = 0x01, kType = 0x42, kLength = 0xC3, kBody = 0x48, kTarget = 0x46;
}  // namespace

// A failed OBEX_Init leaves handle_ null; feed() and the destructor test for that, so the object
// can still be used and destroyed but answers nothing.
PeerServer::PeerServer(std::function<void(const Bytes&)> out) : out_(std::move(out)) {
    handle_ = OBEX_Init(OBEX_TRANS_CUSTOM, &PeerServer::event, 0);
    if (handle_ == nullptr) {
        std::fprintf(stderr, "obex peer: OBEX_Init failed\n");
        return;
    }
    OBEX_SetUserData(handle_, this);
    obex_ctrans_t t{};
    t.connect = &PeerServer::t_connect;
    t.disconnect = &PeerServer::t_disconnect;
    t.listen = &PeerServer::t_listen;
    t.write = &PeerServer::t_write;
    t.handleinput = &PeerServer::t_handle_input;
    // Comes back as `self` in t_write and t_handle_input; event() finds the object through the
    // user data set above instead.
    t.customdata = this;
    if (OBEX_RegisterCTransport(handle_, &t) < 0 || OBEX_ServerRegister(handle_, nullptr, 0) < 0) {
        std::fprintf(stderr, "obex peer: the custom transport could not be set up\n");
    }
}

PeerServer::~PeerServer() {
    // Runs while the members still exist, so a callback made during the cleanup finds a whole
    // object.
    if (handle_ != nullptr) OBEX_Cleanup(handle_);
}

// OpenOBEX asks for input through handleinput when it works: the bytes fed
// so far go in at once; none: nothing to do.
int PeerServer::t_handle_input(obex* handle, void* self, int) {
    auto* s = static_cast<PeerServer*>(self);
    if (s->in_.empty()) return 0;
    Bytes b;
    // in_ is emptied before the bytes are handed over, so none go in twice and the loop in feed()
    // sees them gone even when OpenOBEX rejects them.
    b.swap(s->in_);
    return OBEX_CustomDataFeed(handle, b.data(), static_cast<int>(b.size())) < 0 ? -1 : 1;
}

// The byte pipe exists before the server does, so there is nothing to open, close or wait for: 0
// reports success.
int PeerServer::t_connect(obex*, void*) { return 0; }
int PeerServer::t_disconnect(obex*, void*) { return 0; }
int PeerServer::t_listen(obex*, void*) { return 0; }

// Reports the full length even without an `out_`; the bytes are then dropped and OpenOBEX carries
// on. The copy is needed because `buf` belongs to OpenOBEX.
int PeerServer::t_write(obex*, void* self, std::uint8_t* buf, int len) {
    auto* s = static_cast<PeerServer*>(self);
    if (len > 0 && s->out_) s->out_(Bytes(buf, buf + len));
    return len;
}

void PeerServer::feed(const Bytes& data) {
    if (handle_ == nullptr || data.empty()) return;
    in_.insert(in_.end(), data.begin(), data.end());
    // Each Work takes what was fed and sends what answers it; a few more
    // turns let a request finished by this input be answered.
    for (int turn = 0; turn < 64 && !in_.empty(); ++turn) OBEX_Work(handle_);
    for (int turn = 0; turn < 2; ++turn) OBEX_Work(handle_);
}

void PeerServer::event(obex* handle, obex_object* object, int, int ev, int cmd, int rsp) {
    auto* s = static_cast<PeerServer*>(OBEX_GetUserData(handle));
    if (s != nullptr) s->on_event(object, ev, cmd, rsp);
}

// Walks on from the object's current header, so a second walk finds nothing until the headers are
// parsed again. A repeated Name, Type or Length overwrites the earlier one.
void PeerServer::take_headers(obex_object* object, PutObject& into) {
    std::uint8_t hi = 0;
    obex_headerdata_t hv;
    std::uint32_t hl = 0;
    while (OBEX_ObjectGetNextHeader(handle_, object, &hi, &hv, &hl) > 0) {
        switch (hi) {
            case kName: {
                std::string n;
                // Units are big-endian: 00 6E 00 6F 00 00 gives "no" and stops at the zero unit.
                // An odd last byte is left out.
                for (std::uint32_t i = 0; i + 1 < hl; i += 2) {
                    const std::uint16_t unit = static_cast<std::uint16_t>(hv.bs[i] << 8 | hv.bs[i + 1]);
                    if (unit == 0) break;
                    // Keeps the low byte only: 0x0141 becomes 0x41, "A".
                    n.push_back(static_cast<char>(unit & 0xFF));
                }
                into.name = n;
                break;
            }
            case kType: {
                // Built from the header's length, not from a terminator, which a peer may omit:
                // "text/plain" with its zero is 11 bytes and ends as 10 characters.
                std::string t(reinterpret_cast<const char*>(hv.bs), hl);
                while (!t.empty() && t.back() == '\0') t.pop_back();
                into.type = t;
                break;
            }
            case kLength: into.length = hv.bq4; break;
            case kBody:
                // Only when the body did not come as a stream.
                if (into.body.empty()) into.body.assign(hv.bs, hv.bs + hl);
                break;
            default: break;
        }
    }
}

// Runs inside OBEX_Work, on the thread in feed(). current_ and receiving_put_ belong to that
// thread and need no lock; record_ is shared with readers, so each change to it is made under
// lock_.
void PeerServer::on_event(obex_object* object, int ev, int cmd, int rsp) {
    (void)rsp;
    switch (ev) {
        // The request has only begun and its headers are not readable yet, so a refusal by name
        // has to wait for OBEX_EV_REQCHECK. The first code answers packets before the final one,
        // the second the final one.
        case OBEX_EV_REQHINT:
            switch (cmd) {
                case OBEX_CMD_CONNECT:
                case OBEX_CMD_DISCONNECT:
                case OBEX_CMD_SETPATH:
                    OBEX_ObjectSetRsp(object, OBEX_RSP_CONTINUE, OBEX_RSP_SUCCESS);
                    break;
                case OBEX_CMD_PUT:
                    OBEX_ObjectSetRsp(object, OBEX_RSP_CONTINUE, OBEX_RSP_SUCCESS);
                    // The body as a stream: every part reaches us as it comes.
                    OBEX_ObjectReadStream(handle_, object, nullptr);
                    receiving_put_ = true;
                    // Starts empty, so nothing of an earlier or aborted Put gets into this one.
                    current_ = PutObject{};
                    break;
                case OBEX_CMD_GET:
                    OBEX_ObjectSetRsp(object, OBEX_RSP_NOT_FOUND, OBEX_RSP_NOT_FOUND);
                    break;
                default:
                    OBEX_ObjectSetRsp(object, OBEX_RSP_NOT_IMPLEMENTED, OBEX_RSP_NOT_IMPLEMENTED);
                    break;
            }
            break;
        case OBEX_EV_REQCHECK:
            // An empty refused_name switches the check off; otherwise a Put without a Name would
            // match it.
            if (cmd == OBEX_CMD_PUT && receiving_put_ && !refused_name.empty()) {
                PutObject first;
                take_headers(object, first);
                if (first.name == refused_name) {
                    OBEX_ObjectSetRsp(object, OBEX_RSP_FORBIDDEN, OBEX_RSP_FORBIDDEN);
                    // From here on stream data is ignored and OBEX_EV_REQ keeps no object.
                    receiving_put_ = false;
                    std::lock_guard<std::mutex> g(lock_);
                    ++record_.refused;
                }
                // take_headers used up the headers; this rewinds them so that OBEX_EV_REQ can read
                // them into current_.
                OBEX_ObjectReParseHeaders(handle_, object);
            }
            break;
        case OBEX_EV_STREAMAVAIL:
            if (receiving_put_) {
                const std::uint8_t* buf = nullptr;
                const int n = OBEX_ObjectReadStream(handle_, object, &buf);
                if (n > 0 && buf != nullptr) current_.body.insert(current_.body.end(), buf, buf + n);
            }
            break;
        case OBEX_EV_PROGRESS:
            if (cmd == OBEX_CMD_PUT) {
                std::lock_guard<std::mutex> g(lock_);
                ++record_.put_packets;
            }
            break;
        case OBEX_EV_REQ: {
            std::lock_guard<std::mutex> g(lock_);
            if (cmd == OBEX_CMD_PUT && receiving_put_) {
                // Called with lock_ held, so take_headers must not lock it itself. A body already
                // streamed into current_ is not overwritten.
                take_headers(object, current_);
                current_.complete = true;
                record_.puts.push_back(current_);
                receiving_put_ = false;
            }
            if (cmd == OBEX_CMD_CONNECT) {
                // Cleared first, so a Connect without a Target does not show the previous one's.
                record_.connect_target.clear();
                std::uint8_t hi = 0;
                obex_headerdata_t hv;
                std::uint32_t hl = 0;
                while (OBEX_ObjectGetNextHeader(handle_, object, &hi, &hv, &hl) > 0) {
                    if (hi == kTarget) record_.connect_target.assign(hv.bs, hv.bs + hl);
                }
            }
            switch (cmd) {
                case OBEX_CMD_CONNECT: ++record_.connects; break;
                case OBEX_CMD_DISCONNECT: ++record_.disconnects; break;
                default: break;
            }
            break;
        }
        // The answer is out by now, while connects, disconnects and puts are recorded earlier, at
        // OBEX_EV_REQ. A waiter that needs the request finished should look at `requests`.
        case OBEX_EV_REQDONE: {
            std::lock_guard<std::mutex> g(lock_);
            record_.requests.push_back(static_cast<std::uint8_t>(cmd));
            if (cmd == OBEX_CMD_GET) ++record_.gets;
            break;
        }
        case OBEX_EV_ABORT: {
            std::lock_guard<std::mutex> g(lock_);
            ++record_.aborts;
            // The partial object in current_ is never added to puts.
            receiving_put_ = false;
            break;
        }
        case OBEX_EV_PARSEERR: {
            std::lock_guard<std::mutex> g(lock_);
            ++record_.parse_errors;
            break;
        }
        case OBEX_EV_LINKERR: {
            std::lock_guard<std::mutex> g(lock_);
            ++record_.link_errors;
            break;
        }
        default: break;
    }
    // Sent after every event, even one that changed nothing, since waiters test their condition
    // again. The locks taken above are released by now.
    changed_.notify_all();
}

PeerServer::Record PeerServer::record() const {
    std::lock_guard<std::mutex> g(lock_);
    return record_;
}

// `done` is tested at once and after each wake-up, with lock_ held, so it must not call record()
// or wait(). At the limit the result is its last value. On the thread that drives feed() this
// would block the very events it waits for.
bool PeerServer::wait(const std::function<bool(const Record&)>& done, unsigned limit_ms) const {
    std::unique_lock<std::mutex> g(lock_);
    return changed_.wait_for(g, std::chrono::milliseconds(limit_ms), [&] { return done(record_); });
}

}  // namespace obpeer
