// The host identity of a TLS server's certificate against the URL's host:
// certificates made by openssl in the run, parsed by the certificate
// library; then the connection filter of a secure transaction, which passes
// a certificate naming the host and asks the user (kind 2, with the
// certificate's first name) about one that does not, or about none.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ssl_srv_msgs.h"
#include "cert.h"
#include "http_cert_host.h"
#include "http_core_ctx.h"
#include "http_filters.h"
#include "http_mem.h"
#include "http_nif.h"
#include "http_str.h"
#include "http_core.h"
#include "http_test_support.h"
#include "http_trans.h"
#include "http_url.h"

namespace cert_host_test {

namespace {

using http_test::Take;

using Bytes = std::vector<std::uint8_t>;

// A self-signed server certificate of `subject` with the extension line
// `san` ("" for none), as DER; empty when openssl failed.
Bytes MakeCert(const std::string& subject, const std::string& san) {
    // mkdtemp writes the chosen name over the six X's in place, so the path must be a writable
    // string; from here on `folder` names the real directory.
    std::string folder = "/tmp/r740-cert-host-XXXXXX";
    if (!::mkdtemp(folder.data())) return {};
    // Both arguments land inside single quotes of a shell command, so neither may contain a single
    // quote. -nodes leaves the key without a passphrase, which keeps openssl from stopping to ask
    // for one.
    std::string command = "openssl req -x509 -newkey rsa:1024 -nodes -keyout " + folder + "/key.pem -subj '" +
                          subject + "' -days 30 -outform DER -out " + folder + "/cert.der";
    if (!san.empty()) command += " -addext 'subjectAltName=" + san + "'";
    command += " > /dev/null 2>&1";
    Bytes der;
    // Only a zero exit status leads to reading the file; after a failure `der` stays empty and the
    // folder is still removed below.
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(folder + "/cert.der", std::ios::binary);
        der.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove_all(folder);
    return der;
}

// Owns one parsed certificate for the length of a scope. Pass `object` on rather than the struct:
// a copy would release the same certificate a second time.
struct Cert {
    CertObject* object = nullptr;
    explicit Cert(const Bytes& der) {
        EXPECT_FALSE(der.empty()) << "openssl made no certificate";
        // The length is passed as 16 bits, so the DER may have at most 65,535 bytes. With no bytes
        // there is nothing to parse and `object` stays null, the failure being recorded already.
        if (!der.empty())
            EXPECT_EQ(cert_create(CERT_TYPE_X509, static_cast<std::uint16_t>(der.size()), der.data(), &object),
                      CERT_OK);
    }
    ~Cert() { cert_release(&object); }
};

// Once DNS or IP alternative names exist, the common name no longer counts; an e-mail entry alone
// leaves it in force. The reported first name does not depend on the match: "SHOP.example.COM"
// matches the second entry of `san`, yet "localhost" is reported.
TEST(HttpCertHost, NamesAgainstTheHost) {
    Cert san(MakeCert("/CN=cn.example.com", "DNS:localhost,DNS:Shop.Example.com,IP:127.0.0.1,IP:::1"));
    Cert cnOnly(MakeCert("/O=Shop/CN=Www.Example.Org", ""));
    Cert mailOnly(MakeCert("/CN=mail.example.net", "email:admin@example.net"));
    Cert wildcard(MakeCert("/CN=wild", "DNS:*.example.com"));
    // The address stands before the DNS name so that the first name has to be turned from address
    // bytes into dotted text.
    Cert addressFirst(MakeCert("/CN=x", "IP:10.1.2.3,DNS:later.example"));
    const struct {
        const char* name;
        CertObject* cert;
        const char* host;
        bool match;
        const char* first;
    } cases[] = {
        {"DNS name", san.object, "localhost", true, "localhost"},
        {"DNS name, other case", san.object, "SHOP.example.COM", true, "localhost"},
        {"IPv4 address", san.object, "127.0.0.1", true, "localhost"},
        {"IPv6 address in brackets", san.object, "[::1]", true, "localhost"},
        {"another address", san.object, "127.0.0.2", false, "localhost"},
        {"the common name beside alternative names", san.object, "cn.example.com", false, "localhost"},
        {"another host", san.object, "other.example", false, "localhost"},
        {"a longer host", san.object, "localhost.example", false, "localhost"},
        {"common name without alternative names", cnOnly.object, "www.example.org", true, "Www.Example.Org"},
        {"only an e-mail: the common name", mailOnly.object, "mail.example.net", true, "mail.example.net"},
        {"no wildcards", wildcard.object, "www.example.com", false, "*.example.com"},
        {"an address as the first name", addressFirst.object, "later.example", true, "10.1.2.3"},
        {"the address as text is no DNS name", addressFirst.object, "10.1.2.4", false, "10.1.2.3"},
        {"no certificate", nullptr, "localhost", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char* first = nullptr;
        // The name is checked for failed matches too, because the filter's question to the user
        // shows it.
        EXPECT_EQ(HTTP_Core_CertificateNamesHost(c.cert, c.host, &first), c.match);
        EXPECT_EQ(Take(first), c.first);
    }
}

// The connection filter of a secure transaction to `url` whose handshake
// gave `cert` (none: no 0xFF06 sub-block): its disposition, and the
// question asked as "host name".
struct FilterRun {
    // Stays -1 when no transaction could be made, so that such a run cannot pass for disposition
    // 0.
    int disposition = -1;
    std::string question;
    bool headersBuilt = false;
};
// Builds a transaction by hand and calls a single filter on it, so no connection or handshake
// takes place. `cert` is only borrowed: the callers use one certificate for several runs.
FilterRun RunConnectionFilter(const char* url, CertObject* cert) {
    FilterRun run;
    auto* settings = static_cast<HttpCoreCtxSettings*>(HTTP_Mem_Alloc(sizeof(HttpCoreCtxSettings)));
    *settings = HttpCoreCtxSettings{};
    HttpCoreCtx* ctx = HTTP_Core_Ctx_Create(settings, 0, 0);
    HttpCoreTrans* t = HTTP_Core_Trans_Create(ctx);
    EXPECT_NE(t, nullptr);
    if (!t) return run;
    t->url = HTTP_Str_Dup(url);
    // The URL is stored as plain text, so the scheme and the secure mark that go with it are set
    // by hand.
    t->scheme = HTTP_SCHEME_HTTPS;
    t->secure = 1;
    auto* info = static_cast<HTTP_NIF_SecInfo*>(HTTP_Mem_Alloc(sizeof(HTTP_NIF_SecInfo)));
    *info = HTTP_NIF_SecInfo{};
    if (cert) {
        // The sub-block's length is two bytes with the high one fixed at 0, so the structure must
        // stay below 256 bytes.
        auto* block = static_cast<SSL_SubBlockCertificate*>(HTTP_Mem_Alloc(sizeof(SSL_SubBlockCertificate)));
        *block = SSL_SubBlockCertificate{{0xFF, 0x06}, {0, sizeof(SSL_SubBlockCertificate)}, {}, cert};
        info->certificate = reinterpret_cast<std::uint8_t*>(block);
    }
    t->head.security = info;
    HttpFilterNode* connection = nullptr;
    // A node carries an index into the filter table, not the filter's bit, so the bit is looked up
    // through the table.
    for (HttpFilterNode* n = t->filters; n; n = n->next)
        if (HTTP_Core_FilterTable[n->index].idBit == HTTP_FILTER_CONNECTION) connection = n;
    EXPECT_NE(connection, nullptr);
    int out = 0;
    // The status is OK even when the user must be asked; the decision comes back in `out`.
    EXPECT_EQ(HTTP_Core_FilterTable[connection->index].request(connection, t, &out), HTTP_STATUS_OK);
    run.disposition = out;
    // The record is read as a certificate question only for kind 2, and its texts are copied
    // before the transaction is disposed of.
    if (out != 0 && t->interactionKind == 2 && t->interactionRecord) {
        auto* q = static_cast<HttpCertificateQuestion*>(t->interactionRecord);
        // "<null>" keeps a missing string apart from an empty one: without a certificate the test
        // expects "localhost ", which a null name would turn into "localhost <null>".
        run.question = std::string(q->host ? q->host : "<null>") + " " + (q->name ? q->name : "<null>");
    }
    run.headersBuilt = t->requestHeaders != nullptr;
    // The transaction was created from the context, so it goes first.
    HTTP_Core_Trans_Dispose(t, 8);
    HTTP_Core_Ctx_Destroy(ctx);
    return run;
}

TEST(HttpCertHost, TheConnectionFilterAsksOnlyWhenTheCertificateDoesNotNameTheHost) {
    Cert server(MakeCert("/CN=localhost", "DNS:localhost,IP:127.0.0.1"));
    // The host differs from the certificate in case and carries a port; neither may spoil the
    // match.
    const FilterRun named = RunConnectionFilter("https://LocalHost:4433/page.html", server.object);
    EXPECT_EQ(named.disposition, 0) << "passed";
    EXPECT_TRUE(named.headersBuilt) << "the request goes on";
    const FilterRun address = RunConnectionFilter("https://127.0.0.1:4433/page.html", server.object);
    EXPECT_EQ(address.disposition, 0);
    const FilterRun other = RunConnectionFilter("https://other.example:4433/page.html", server.object);
    EXPECT_EQ(other.disposition, HTTP_DISP_ASK_USER);
    // The host appears without its port, followed by the certificate's first alternative name.
    EXPECT_EQ(other.question, "other.example localhost");
    // A handshake without a server certificate asks with an empty name.
    const FilterRun none = RunConnectionFilter("https://localhost:4433/page.html", nullptr);
    EXPECT_EQ(none.disposition, HTTP_DISP_ASK_USER);
    EXPECT_EQ(none.question, "localhost ");
}

}  // namespace

}  // namespace cert_host_test
