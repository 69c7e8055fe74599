// The SSL server with the real WIM and socket servers against TLS and SSL
// peers on 127.0.0.1, started here: openssl s_server, a Python ssl server,
// gnutls-serv and a scripted SSL 3.0 server.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "peer_harness.h"
#include "peer_support.h"
#include "ssl_srv_msgs.h"
#include "wim_msg.h"

namespace {

using ph::Bytes;
using ph::c1;

std::uint16_t g_port = 0;
std::string g_page;

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The answer holds the page.
bool HasPage(const Bytes& b) { return !g_page.empty() && Text(b).find(g_page) != std::string::npos; }

// The port at the end of a peer's line ("ACCEPT 127.0.0.1:n", "PORT n"),
// 0 without one.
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
    // Serves page.html (and any file of its folder) with the certificate.
    SServer(const std::string& cert, const std::string& key, const std::string& page) {
        peer::file_write(dir + "/page.html", page);
        p = std::make_unique<peer::Process>(
            std::vector<std::string>{"openssl", "s_server", "-accept", "127.0.0.1:0", "-tls1", "-cipher",
                                     "AES128-SHA:@SECLEVEL=0", "-cert", cert, "-key", key, "-WWW"},
            dir);
        port = PortOf(p->wait_prefix("ACCEPT"));
    }
    ~SServer() {
        p.reset();
        peer::remove_dir(dir);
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
    // The GET reached the server as the file's request.
    EXPECT_FALSE(
        server.p->wait_line([](const std::string& l) { return l.find("FILE:page.html") != std::string::npos; }).empty())
        << server.p->all();
}

// ---- A Python ssl server: resumption, revocation, close_notify ----

struct PyServer {
    std::unique_ptr<peer::Process> p;
    std::uint16_t port = 0;
    PyServer(const std::string& cert, const std::string& key, bool tamper = false) {
        std::vector<std::string> argv = {"python3", std::string(SSL_PEER_SCRIPTS) + "/peer_tls_server.py", "--cert",
                                         cert, "--key", key};
        if (tamper) argv.push_back("--tamper");
        p = std::make_unique<peer::Process>(argv);
        port = PortOf(p->wait_prefix("PORT "));
    }
    std::string line(const std::string& prefix) { return p->wait_prefix(prefix, std::chrono::seconds(30)); }
};

bool Has(const std::vector<std::uint8_t>& ids, std::uint8_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// One connection of client identity 1: handshake, GET, orderly close; the
// WIM requests it made.
std::vector<std::uint8_t> PyConnection(int n) {
    SCOPED_TRACE("connection " + std::to_string(n));
    ph::wim_requests().clear();
    const std::uint8_t s = ph::tcp_connect(g_port);
    EXPECT_NE(s, 0);
    if (!s) return {};
    EXPECT_EQ(ph::ssl_init(s, SSL_UI_MODE_NONE), 0);
    const Bytes a = ph::ssl_handshake(s, 1, g_port, "localhost");
    EXPECT_EQ(a.size(), SSL_HANDSHAKE_RESP_OK_BYTES) << "status " << int{ph::status_of(a)};
    EXPECT_EQ(ph::suite_of(a), 0x002F);
    EXPECT_EQ(ph::cert_status_of(a), 0);
    const std::vector<std::uint8_t> ids = ph::wim_requests();
    EXPECT_EQ(ph::ssl_send(s, "GET /python HTTP/1.0\r\n\r\n"), 0);
    g_page = "<html>python page " + std::to_string(n) + "</html>";
    int status = 0;
    const Bytes page = ph::ssl_recv(s, HasPage, &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(HasPage(page)) << Text(page);
    EXPECT_EQ(ph::ssl_terminate(s, 0), 0);
    ph::tcp_close(s);
    return ids;
}

void ResumeAndRevoke() {
    // The first connection makes a session: a full handshake (the
    // pre-master encrypted by the WIM).
    const auto first = PyConnection(1);
    EXPECT_TRUE(Has(first, WIM_TLS_CLIENTKEYEXCH_GET_REQ));
    EXPECT_TRUE(Has(first, WIM_TLS_KEYS_GET_REQ));
    // The second resumes it: keys without a key exchange.
    const auto second = PyConnection(2);
    EXPECT_FALSE(Has(second, WIM_TLS_CLIENTKEYEXCH_GET_REQ));
    EXPECT_FALSE(Has(second, WIM_TLS_KEYEXCHKEY_SET_REQ));
    EXPECT_TRUE(Has(second, WIM_TLS_KEYS_GET_REQ));
    // Revoked for identity 1: the next one is full again.
    EXPECT_EQ(ph::ssl_revoke(1), 0);
    const auto third = PyConnection(3);
    EXPECT_TRUE(Has(third, WIM_TLS_CLIENTKEYEXCH_GET_REQ));
    // The WIM's capability answer names the session it keeps (the third
    // connection's) in its row, before the rows of the suites to negotiate
    // anew, which name none.
    const Bytes caps = ph::wim_request({WIM_TLS_CAPABILITY_REQ, 0, 3}, WIM_TLS_CAPABILITY_RESP);
    ASSERT_GE(caps.size(), 4u);
    ASSERT_EQ(caps[2], 0);
    ASSERT_EQ(caps.size(), 4u + 12u * caps[3]);
    ASSERT_EQ(caps[3], 3) << "one kept session and the two suites";
    EXPECT_EQ(wim_be16(&caps[4 + 4]), 0x002F);
    EXPECT_NE(wim_be32(&caps[4 + 8]), 0u);
    for (int row = 1; row < 3; ++row) EXPECT_EQ(wim_be32(&caps[4 + 12 * row + 8]), 0u) << "row " << row;
}

TEST(SslPeers, PythonServerResumesASessionUntilItIsRevoked) {
    const peer::Certs& c = peer::certs();
    ASSERT_TRUE(c.ok);
    PyServer server(c.serverPem, c.serverKey);
    ASSERT_NE(server.port, 0) << server.p->all();
    g_port = server.port;
    EXPECT_EQ(ph::run(ResumeAndRevoke, c.caDer), 0) << server.p->all();
    EXPECT_NE(server.line("HANDSHAKE 1 ").find("reused=0 cipher=AES128-SHA version=TLSv1"), std::string::npos)
        << server.p->all();
    EXPECT_NE(server.line("HANDSHAKE 2 ").find("reused=1"), std::string::npos) << server.p->all();
    EXPECT_NE(server.line("HANDSHAKE 3 ").find("reused=0"), std::string::npos) << server.p->all();
    // Termination mode 0 sent close_notify each time.
    for (const char* n : {"1", "2", "3"})
        EXPECT_EQ(server.line(std::string("CLOSE_NOTIFY ") + n), std::string("CLOSE_NOTIFY ") + n) << server.p->all();
}

// ---- A certificate of another CA ----

void OtherCa() {
    {
        SCOPED_TRACE("with a user-interaction object");
        const std::uint8_t s = ph::tcp_connect(g_port);
        ASSERT_NE(s, 0);
        ASSERT_EQ(ph::ssl_init(s, 1, ph::address_of(&ph::ui)), 0);
        ph::ssl_handshake_req(s, 1, g_port, "localhost");
        const Bytes ntf = ph::next(&ph::ui, ph::ssl_key(SSL_USER_INTERACTION_NEEDED_NTF));
        ASSERT_EQ(ntf.size(), SSL_UI_NTF_CERTIFICATE_BYTES);
        EXPECT_EQ(ntf[3], SSL_UI_KIND_CERTIFICATE);
        EXPECT_EQ(ntf[SSL_UI_HEADER_BYTES + SSL_SUBBLOCK_LEVEL], SSL_CERT_STATUS_UNTRUSTED);
        EXPECT_EQ(ntf[SSL_UI_HEADER_BYTES + SSL_SECINFO_CERT_FLAG], 1);
        // The user rejects it: the handshake fails as rejected (0x022A).
        EXPECT_EQ(ph::ssl_ui_answer(s, SSL_UI_ANSWER_REJECT), 0);
        const Bytes a = ph::next(&c1, ph::ssl_key(SSL_HANDSHAKE_RESP));
        EXPECT_EQ(a.size(), SSL_HANDSHAKE_RESP_FAIL_BYTES);
        EXPECT_EQ(ph::status_of(a), 38);
        ph::ssl_terminate(s, 1);
        ph::tcp_close(s);
    }
    {
        SCOPED_TRACE("without one (mode 2)");
        const std::uint8_t s = ph::tcp_connect(g_port);
        ASSERT_NE(s, 0);
        ASSERT_EQ(ph::ssl_init(s, SSL_UI_MODE_NONE), 0);
        const Bytes a = ph::ssl_handshake(s, 1, g_port, "localhost");
        EXPECT_EQ(a.size(), SSL_HANDSHAKE_RESP_FAIL_BYTES);
        EXPECT_EQ(ph::status_of(a), 38);
        EXPECT_FALSE(ph::has(&ph::ui, ph::ssl_key(SSL_USER_INTERACTION_NEEDED_NTF)));
        ph::ssl_terminate(s, 1);
        ph::tcp_close(s);
    }
}

TEST(SslPeers, ACertificateOfAnotherCaIsUntrusted) {
    const peer::Certs& c = peer::certs();
    ASSERT_TRUE(c.ok);
    SServer server(c.otherServerPem, c.otherServerKey, "never served");
    ASSERT_NE(server.port, 0) << server.p->all();
    g_port = server.port;
    EXPECT_EQ(ph::run(OtherCa, c.caDer), 0) << server.p->all();
    EXPECT_FALSE(server.p->has_line("FILE:"));
}

// ---- A tampered record ----

void Tampered() {
    const std::uint8_t s = ph::tcp_connect(g_port);
    ASSERT_NE(s, 0);
    ASSERT_EQ(ph::ssl_init(s, SSL_UI_MODE_NONE), 0);
    const Bytes a = ph::ssl_handshake(s, 1, g_port, "localhost");
    ASSERT_EQ(a.size(), SSL_HANDSHAKE_RESP_OK_BYTES) << "status " << int{ph::status_of(a)};
    EXPECT_EQ(ph::ssl_send(s, "GET /tampered HTTP/1.0\r\n\r\n"), 0);
    g_page = "never";
    int status = 0;
    const Bytes page = ph::ssl_recv(s, HasPage, &status);
    EXPECT_EQ(status, 32);
    EXPECT_EQ(Text(page).find("python page"), std::string::npos);
    ph::ssl_terminate(s, 1);
    ph::tcp_close(s);
}

TEST(SslPeers, ATamperedRecordEndsWithBadRecordMac) {
    const peer::Certs& c = peer::certs();
    ASSERT_TRUE(c.ok);
    PyServer server(c.serverPem, c.serverKey, true);
    ASSERT_NE(server.port, 0) << server.p->all();
    g_port = server.port;
    EXPECT_EQ(ph::run(Tampered, c.caDer), 0) << server.p->all();
    EXPECT_FALSE(server.line("TAMPERED 1").empty()) << server.p->all();
    // The phone's fatal alert 20, as the peer read it.
    EXPECT_NE(server.line("ALERT 1").find("BAD_RECORD_MAC"), std::string::npos) << server.p->all();
}

// ---- gnutls-serv: RC4_128_SHA ----

// gnutls-serv --http on a port free a moment before (it reports no port of
// its own choosing): another port when that one was taken meanwhile.
struct GnutlsServer {
    std::unique_ptr<peer::Process> p;
    std::uint16_t port = 0;
    GnutlsServer(const std::string& cert, const std::string& key) {
        for (int attempt = 0; attempt < 5 && port == 0; ++attempt) {
            const std::uint16_t candidate = peer::free_port();
            p = std::make_unique<peer::Process>(std::vector<std::string>{
                "gnutls-serv", "--http", "-p", std::to_string(candidate), "--x509certfile", cert, "--x509keyfile",
                key, "--priority", "NORMAL:-VERS-ALL:+VERS-TLS1.0:+ARCFOUR-128:+RSA:+SHA1"});
            const std::string line = p->wait_line([](const std::string& l) {
                return l.find("listening on IPv4") != std::string::npos || l.find("rror") != std::string::npos;
            });
            if (line.find("listening on IPv4") != std::string::npos && line.find("done") != std::string::npos)
                port = candidate;
        }
    }
};

bool HasHtmlEnd(const Bytes& b) {
    const std::string t = Text(b);
    return t.find("</HTML>") != std::string::npos || t.find("</html>") != std::string::npos;
}

void GnutlsGet() {
    const std::uint8_t s = ph::tcp_connect(g_port);
    ASSERT_NE(s, 0);
    ASSERT_EQ(ph::ssl_init(s, SSL_UI_MODE_NONE), 0);
    const Bytes a = ph::ssl_handshake(s, 1, g_port, "localhost");
    ASSERT_EQ(a.size(), SSL_HANDSHAKE_RESP_OK_BYTES) << "status " << int{ph::status_of(a)};
    EXPECT_EQ(ph::suite_of(a), 0x0005);
    EXPECT_EQ(ph::cert_status_of(a), 0);
    EXPECT_EQ(ph::ssl_send(s, "GET / HTTP/1.0\r\n\r\n"), 0);
    int status = 0;
    const Bytes page = ph::ssl_recv(s, HasHtmlEnd, &status);
    EXPECT_EQ(Text(page).rfind("HTTP/1.0 200 OK", 0), 0u) << Text(page);
    EXPECT_TRUE(HasHtmlEnd(page)) << Text(page);
    // The page names what was negotiated.
    EXPECT_NE(Text(page).find("ARCFOUR-128"), std::string::npos) << Text(page);
    ph::ssl_terminate(s, 0);
    ph::tcp_close(s);
}

TEST(SslPeers, GnutlsServerGivesRc4128ShaAndCarriesARequest) {
    const peer::Certs& c = peer::certs();
    ASSERT_TRUE(c.ok);
    GnutlsServer server(c.serverPem, c.serverKey);
    ASSERT_NE(server.port, 0) << server.p->all();
    g_port = server.port;
    EXPECT_EQ(ph::run(GnutlsGet, c.caDer), 0) << server.p->all();
}

// ---- A scripted SSL 3.0 server: RC4_128_SHA ----

void Ssl3Get() {
    const std::uint8_t s = ph::tcp_connect(g_port);
    ASSERT_NE(s, 0);
    ASSERT_EQ(ph::ssl_init(s, SSL_UI_MODE_NONE), 0);
    const Bytes a = ph::ssl_handshake(s, 1, g_port, "localhost");
    ASSERT_EQ(a.size(), SSL_HANDSHAKE_RESP_OK_BYTES) << "status " << int{ph::status_of(a)};
    EXPECT_EQ(ph::suite_of(a), 0x0005);
    EXPECT_EQ(ph::cert_status_of(a), 0);
    EXPECT_EQ(ph::ssl_send(s, "GET /ssl3 HTTP/1.0\r\n\r\n"), 0);
    g_page = "<html>an SSL 3.0 page</html>";
    int status = 0;
    const Bytes page = ph::ssl_recv(s, HasPage, &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(HasPage(page)) << Text(page);
    EXPECT_EQ(ph::ssl_terminate(s, 0), 0);
    ph::tcp_close(s);
}

TEST(SslPeers, ScriptedSsl3ServerAgreesOnKeysMacsAndFinished) {
    const peer::Certs& c = peer::certs();
    ASSERT_TRUE(c.ok);
    peer::Process server({"python3", std::string(SSL_PEER_SCRIPTS) + "/peer_ssl3_server.py", "--cert", c.serverPem,
                          "--key", c.serverKey});
    g_port = PortOf(server.wait_prefix("PORT "));
    ASSERT_NE(g_port, 0) << server.all();
    EXPECT_EQ(ph::run(Ssl3Get, c.caDer), 0) << server.all();
    // The phone offered both suites in a TLS 1.0 hello, took the 3.0 answer,
    // and its pre-master names the version it offered.
    EXPECT_EQ(server.wait_prefix("HELLO"), "HELLO version=3.1 suites=0005,002f") << server.all();
    EXPECT_EQ(server.wait_prefix("PREMASTER"), "PREMASTER version=0301 length=48") << server.all();
    // Its Finished (with the "CLNT" pads) and MACs are the ones computed here;
    // ours it took (the page was read).
    EXPECT_EQ(server.wait_prefix("CLIENT_FINISHED"), "CLIENT_FINISHED ok") << server.all();
    EXPECT_EQ(server.wait_prefix("REQUEST"), "REQUEST GET /ssl3 HTTP/1.0") << server.all();
    EXPECT_EQ(server.wait_prefix("CLOSE_NOTIFY"), "CLOSE_NOTIFY") << server.all();
}

}  // namespace
