// The SSL server with the real WIM and socket servers against TLS and SSL
// peers on 127.0.0.1, started here: openssl s_server, a Python ssl server,
// gnutls-serv and a scripted SSL 3.0 server.
#include <gtest/gtest.h>

#include <string>

#include "peer_harness.h"
#include "peer_support.h"
#include "ssl_srv_msgs.h"

namespace {

using ph::Bytes;
using ph::c1;

std::uint16_t g_port = 0;
std::string g_page;

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The answer holds the page.
bool HasPage(const Bytes& b) { return !g_page.empty() && Text(b).find(g_page) != std::string::npos; }

// A peer's port from its first line starting with `prefix` and ending in
// the number.
std::uint16_t PortOf(const std::string& line) {
    const std::size_t at = line.find_last_not_of("0123456789");
    if (line.empty() || at == line.size() - 1) return 0;
    return static_cast<std::uint16_t>(std::stoul(line.substr(at + 1)));
}

// ---- openssl s_server -WWW ----

void OpensslGet() {
    const std::uint8_t s = ph::tcp_connect(g_port);
    ASSERT_NE(s, 0);
    ASSERT_EQ(ph::ssl_init(s, SSL_UI_MODE_NONE), 0);
    const Bytes a = ph::ssl_handshake(s, 1, g_port, "localhost");
    ASSERT_EQ(a.size(), SSL_HANDSHAKE_RESP_OK_BYTES) << "status " << int{ph::status_of(a)};
    EXPECT_EQ(a.size(), 60u);
    EXPECT_EQ(ph::status_of(a), 0);
    EXPECT_EQ(ph::suite_of(a), 0x002F);
    EXPECT_EQ(ph::cert_status_of(a), 0);
    EXPECT_EQ(ph::ssl_send(s, "GET /page.html HTTP/1.0\r\n\r\n"), 0);
    int status = 0;
    const Bytes page = ph::ssl_recv(s, HasPage, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(Text(page).find("HTTP/1.0 200 ok"), std::string::npos) << Text(page);
    EXPECT_TRUE(HasPage(page)) << Text(page);
    EXPECT_EQ(ph::ssl_terminate(s, 0), 0);
    ph::tcp_close(s);
}

struct SServer {
    std::string dir = peer::temp_dir("s-server");
    std::unique_ptr<peer::Process> p;
    std::uint16_t port = 0;
    SServer(const std::string& cert, const std::string& key, const std::string& page,
            const std::vector<std::string>& more = {}) {
        peer::file_write(dir + "/page.html", page);
        std::vector<std::string> argv = {"openssl", "s_server", "-accept", "127.0.0.1:0", "-tls1", "-cipher",
                                         "AES128-SHA:@SECLEVEL=0", "-cert", cert, "-key", key, "-WWW"};
        argv.insert(argv.end(), more.begin(), more.end());
        p = std::make_unique<peer::Process>(argv, dir);
        port = PortOf(p->wait_prefix("ACCEPT"));
    }
};

TEST(SslPeers, OpensslServerGivesAes128ShaAndServesAFile) {
    const peer::Certs& c = peer::certs();
    ASSERT_TRUE(c.ok);
    g_page = "<html>the page over TLS 1.0</html>";
    SServer server(c.serverPem, c.serverKey, g_page);
    ASSERT_NE(server.port, 0) << server.p->all();
    g_port = server.port;
    EXPECT_EQ(ph::run(OpensslGet, c.caDer), 0) << server.p->all();
    EXPECT_TRUE(server.p->wait_line([](const std::string& l) { return l.find("FILE:page.html") != std::string::npos; },
                                    std::chrono::seconds(5))
                    .size())
        << server.p->all();
}

}  // namespace
