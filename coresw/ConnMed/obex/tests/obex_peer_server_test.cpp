// The test peer's OpenOBEX server against an OpenOBEX client of its own, on
// OpenOBEX's custom transport, bytes carried in memory: what the phone's
// scenarios rely on of the bridge (a Put's headers and whole body kept, the
// bytes taken in any split, Get answered Not Found).
#include <gtest/gtest.h>

#include <openobex/obex.h>

#include <deque>
#include <string>

#include "obex_peer_server.h"

namespace {

// Header ids (OpenOBEX spells them as an or of two enumerations).
constexpr std::uint8_t kName = 0x01, kType = 0x42, kLength = 0xC3, kBody = 0x48, kTarget = 0x46;

using obpeer::Bytes;

// An OpenOBEX client whose bytes go to the server in blocks of `split`
// bytes (0: as OpenOBEX writes them).
class Client {
public:
    explicit Client(std::size_t split) : split_(split), server_([this](const Bytes& b) { from_server(b); }) {
        h_ = OBEX_Init(OBEX_TRANS_CUSTOM, &Client::event, 0);
        OBEX_SetUserData(h_, this);
        obex_ctrans_t t{};
        t.connect = [](obex_t*, void*) { return 0; };
        t.disconnect = [](obex_t*, void*) { return 0; };
        t.listen = [](obex_t*, void*) { return 0; };
        t.write = [](obex_t*, void* self, std::uint8_t* buf, int len) {
            static_cast<Client*>(self)->to_server_.insert(static_cast<Client*>(self)->to_server_.end(), buf,
                                                          buf + len);
            return len;
        };
        t.handleinput = [](obex_t* h, void* self, int) {
            auto* c = static_cast<Client*>(self);
            if (c->in_.empty()) return 0;
            Bytes b;
            b.swap(c->in_);
            return OBEX_CustomDataFeed(h, b.data(), static_cast<int>(b.size())) < 0 ? -1 : 1;
        };
        t.customdata = this;
        EXPECT_GE(OBEX_RegisterCTransport(h_, &t), 0);
        EXPECT_GE(OBEX_TransportConnect(h_, nullptr, 0), 0);
    }
    ~Client() { OBEX_Cleanup(h_); }

    // Runs the request to its end; the response code (final bit cleared), or -1.
    int run(obex_object_t* o) {
        done_ = false;
        rsp_ = -1;
        if (OBEX_Request(h_, o) < 0) return -1;
        for (int turn = 0; turn < 2000 && !done_; ++turn) {
            OBEX_Work(h_);
            while (!to_server_.empty()) {
                const std::size_t n = split_ == 0 ? to_server_.size() : std::min(split_, to_server_.size());
                Bytes part(to_server_.begin(), to_server_.begin() + static_cast<std::ptrdiff_t>(n));
                to_server_.erase(to_server_.begin(), to_server_.begin() + static_cast<std::ptrdiff_t>(n));
                server_.feed(part);
            }
        }
        return done_ ? rsp_ : -1;
    }
    obex_object_t* object(std::uint8_t cmd) { return OBEX_ObjectNew(h_, cmd); }
    void header(obex_object_t* o, std::uint8_t id, const Bytes& v) {
        obex_headerdata_t hv;
        hv.bs = v.data();
        ASSERT_GE(OBEX_ObjectAddHeader(h_, o, id, hv, static_cast<std::uint32_t>(v.size()), 0), 0);
    }
    void header4(obex_object_t* o, std::uint8_t id, std::uint32_t v) {
        obex_headerdata_t hv;
        hv.bq4 = v;
        ASSERT_GE(OBEX_ObjectAddHeader(h_, o, id, hv, 4, 0), 0);
    }
    obpeer::PeerServer& server() { return server_; }

private:
    static void event(obex_t* h, obex_object_t*, int, int ev, int, int rsp) {
        auto* c = static_cast<Client*>(OBEX_GetUserData(h));
        if (ev == OBEX_EV_REQDONE || ev == OBEX_EV_LINKERR || ev == OBEX_EV_PARSEERR) {
            c->done_ = true;
            c->rsp_ = rsp & 0x7F;
        }
    }
    void from_server(const Bytes& b) { in_.insert(in_.end(), b.begin(), b.end()); }

    std::size_t split_;
    obex_t* h_ = nullptr;
    Bytes to_server_, in_;
    bool done_ = false;
    int rsp_ = -1;
    obpeer::PeerServer server_;
};

Bytes ucs2(const std::string& s) {
    Bytes b;
    for (char c : s) {
        b.push_back(0);
        b.push_back(static_cast<std::uint8_t>(c));
    }
    b.push_back(0);
    b.push_back(0);
    return b;
}

Bytes pattern(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return b;
}

// The server takes its client's bytes whole, one byte at a time, or in
// blocks that cut packets at odd places.
class PeerServerSplits : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PeerServerSplits, ConnectPutOfSeveralPacketsGetAndDisconnect) {
    Client c(GetParam());
    const Bytes target = {0xF9, 0xEC, 0x7B, 0xC4, 0x95, 0x3C, 0x11, 0xD2, 0x98, 0x4E, 0x52, 0x54, 0x00, 0xDC, 0x9E, 0x09};
    obex_object_t* connect = c.object(OBEX_CMD_CONNECT);
    c.header(connect, kTarget, target);
    EXPECT_EQ(c.run(connect), OBEX_RSP_SUCCESS);
    EXPECT_EQ(c.server().record().connect_target, target);

    const Bytes body = pattern(5000);
    obex_object_t* put = c.object(OBEX_CMD_PUT);
    c.header(put, kName, ucs2("note.txt"));
    c.header(put, kType, {'t', 'e', 'x', 't', '/', 'p', 'l', 'a', 'i', 'n', 0});
    c.header4(put, kLength, static_cast<std::uint32_t>(body.size()));
    c.header(put, kBody, body);
    EXPECT_EQ(c.run(put), OBEX_RSP_SUCCESS);

    obex_object_t* get = c.object(OBEX_CMD_GET);
    c.header(get, kName, ucs2("missing"));
    EXPECT_EQ(c.run(get), OBEX_RSP_NOT_FOUND);
    EXPECT_EQ(c.run(c.object(OBEX_CMD_DISCONNECT)), OBEX_RSP_SUCCESS);

    const auto r = c.server().record();
    EXPECT_EQ(r.connects, 1u);
    EXPECT_EQ(r.disconnects, 1u);
    EXPECT_EQ(r.gets, 1u);
    EXPECT_EQ(r.parse_errors, 0u);
    ASSERT_EQ(r.puts.size(), 1u);
    EXPECT_TRUE(r.puts[0].complete);
    EXPECT_EQ(r.puts[0].name, "note.txt");
    EXPECT_EQ(r.puts[0].type, "text/plain");
    ASSERT_TRUE(r.puts[0].length);
    EXPECT_EQ(*r.puts[0].length, body.size());
    EXPECT_EQ(r.puts[0].body, body);
    // The 5000 bytes did not fit one packet.
    EXPECT_GE(r.put_packets, 2u);
    EXPECT_EQ(r.requests, (std::vector<std::uint8_t>{OBEX_CMD_CONNECT, OBEX_CMD_PUT, OBEX_CMD_GET, OBEX_CMD_DISCONNECT}));
}

INSTANTIATE_TEST_SUITE_P(Blocks, PeerServerSplits, ::testing::Values(0u, 1u, 253u));

// A Put refused by its name gets Forbidden and is not kept.
TEST(PeerServer, PutOfTheRefusedName) {
    Client c(0);
    c.server().refused_name = "no.txt";
    EXPECT_EQ(c.run(c.object(OBEX_CMD_CONNECT)), OBEX_RSP_SUCCESS);
    obex_object_t* put = c.object(OBEX_CMD_PUT);
    c.header(put, kName, ucs2("no.txt"));
    c.header(put, kBody, pattern(3000));
    EXPECT_EQ(c.run(put), OBEX_RSP_FORBIDDEN);
    const auto r = c.server().record();
    EXPECT_EQ(r.refused, 1u);
    EXPECT_TRUE(r.puts.empty());
}

// A Put whose body is empty (a final Put with an empty End of Body only).
TEST(PeerServer, PutWithAnEmptyBody) {
    Client c(0);
    EXPECT_EQ(c.run(c.object(OBEX_CMD_CONNECT)), OBEX_RSP_SUCCESS);
    obex_object_t* put = c.object(OBEX_CMD_PUT);
    c.header(put, kName, ucs2("empty"));
    EXPECT_EQ(c.run(put), OBEX_RSP_SUCCESS);
    const auto r = c.server().record();
    ASSERT_EQ(r.puts.size(), 1u);
    EXPECT_EQ(r.puts[0].name, "empty");
    EXPECT_TRUE(r.puts[0].body.empty());
}

}  // namespace
