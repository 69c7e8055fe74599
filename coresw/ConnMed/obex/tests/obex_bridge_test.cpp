// The OpenOBEX bridge of the OBEX scenarios alone: its client, over the
// custom transport on one end of a socketpair, against OpenOBEX's own server
// on the other end (fd transport). What the phone's server is measured
// against must itself carry a whole object.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "obex_bridge.h"

namespace {

namespace ob = obexbridge;

ob::Bound wall(std::chrono::seconds s) {
    const auto start = std::chrono::steady_clock::now();
    return [start, s] { return std::chrono::steady_clock::now() - start < s; };
}

TEST(ObexBridge, ClientCarriesAWholePutToOpenObexServer) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    {
        ob::FdServer server(sv[1]);
        ob::SocketLink link(sv[0]);
        ob::Client client(link, 1024);
        const ob::Response c = client.connect(ob::kFolderBrowsing, wall(std::chrono::seconds(30)));
        ASSERT_TRUE(c.done);
        EXPECT_FALSE(c.link_error);
        EXPECT_EQ(c.code, 0xA0);
        ob::Bytes body(64 * 1024);
        for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i * 7);
        const ob::Response p = client.put("obj.bin", "application/octet-stream", body, wall(std::chrono::seconds(30)));
        ASSERT_TRUE(p.done);
        EXPECT_EQ(p.code, 0xA0);
        EXPECT_EQ(server.last_body_size(), body.size());
        const ob::Response d = client.disconnect(wall(std::chrono::seconds(30)));
        EXPECT_TRUE(d.done);
        EXPECT_EQ(d.code, 0xA0);
        server.stop();
    }
    ::close(sv[0]);
    ::close(sv[1]);
}

TEST(ObexBridge, NameTextsInUcs2) {
    EXPECT_EQ(ob::ucs2("ab"), (ob::Bytes{0, 'a', 0, 'b', 0, 0}));
    EXPECT_EQ(ob::ascii(ob::ucs2("/telecom")), "/telecom");
}

}  // namespace
