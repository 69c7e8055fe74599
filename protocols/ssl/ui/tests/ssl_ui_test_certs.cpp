/*
 * Runs the openssl command line to make three test certificates and serves them as DER bytes,
 * reported facts and certificate objects. The first call of Der or Fact builds one shared set, and
 * later calls read the same folder and fact map; Certificate gets there through Der. EnglishDate
 * needs none of this and only rewrites a date string that Fact returned.
 */
#include "ssl_ui_test_certs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "cert.h"

namespace ssl_ui_test {

namespace {

struct Made {
    std::string folder;
    std::map<std::string, std::map<std::string, std::string>> facts;

    Made() {
        char folderTemplate[] = "/tmp/ssl_ui_tests.XXXXXX";
        if (!mkdtemp(folderTemplate)) std::abort();
        folder = folderTemplate;
        // Opens a shell quote that each use closes after its file name: f + "root.key'" becomes
        // '/tmp/ssl_ui_tests.XXXXXX/root.key' with the X's filled in.
        const std::string f = "'" + folder + "/";
        const std::string quiet = " >/dev/null 2>&1";
        // The order matters: signing shop.csr needs root.pem and root.key from the first command.
        const std::vector<std::string> commands = {
            "openssl req -x509 -newkey rsa:1024 -nodes -sha1 -days 3650 -keyout " + f + "root.key' -out " + f +
                "root.pem' -subj '/O=R740 Test Authority/CN=R740 Test Root'",
            "openssl req -newkey rsa:2048 -nodes -keyout " + f + "shop.key' -out " + f +
                "shop.csr' -subj '/O=Shop Example Ltd/CN=localhost'",
            "openssl x509 -req -sha1 -days 400 -in " + f + "shop.csr' -CA " + f + "root.pem' -CAkey " + f +
                "root.key' -set_serial 7 -out " + f + "shop.pem'",
            "openssl req -x509 -newkey rsa:1024 -nodes -sha1 -days 30 -keyout " + f + "bare.key' -out " + f +
                "bare.pem' -subj '/CN=bare'",
        };
        for (const std::string& c : commands) {
            if (std::system((c + quiet).c_str()) != 0) ADD_FAILURE() << "failed: " << c;
        }
        for (const char* name : {"root", "shop", "bare"}) {
            const std::string pem = f + name + ".pem'";
            std::system(("openssl x509 -in " + pem + " -outform DER -out " + f + name + ".der'" + quiet).c_str());
            std::system(("openssl x509 -in " + pem + " -noout -startdate -enddate -fingerprint -sha1 > " + f + name +
                         ".facts' 2>/dev/null")
                            .c_str());
            // No shell is involved here, so the path goes without the quotes that f carries.
            std::ifstream in(folder + "/" + name + ".facts");
            std::string line;
            while (std::getline(in, line)) {
                const std::size_t eq = line.find('=');
                if (eq == std::string::npos) continue;
                std::string key = line.substr(0, eq);
                // openssl prints the hash name in front of "Fingerprint", so the whole key is
                // replaced by the fixed "sha1" that Fact is asked for.
                if (key.find("Fingerprint") != std::string::npos) key = "sha1";
                facts[name][key] = line.substr(eq + 1);
            }
        }
    }
    ~Made() { std::system(("rm -rf '" + folder + "'").c_str()); }
};

const Made& TheMade() {
    // Built on first use and destroyed at normal program exit, which removes the folder.
    static const Made made;
    return made;
}

}  // namespace

std::vector<std::uint8_t> Der(const std::string& name) {
    std::ifstream in(TheMade().folder + "/" + name + ".der", std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Fact(const std::string& name, const std::string& field) {
    const auto& facts = TheMade().facts;
    const auto c = facts.find(name);
    if (c == facts.end()) return "";
    const auto f = c->second.find(field);
    return f == c->second.end() ? "" : f->second;
}

std::u16string EnglishDate(const std::string& d) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* const kNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    // Extraction skips runs of blanks, so "Jan  1 16:58:00 2027 GMT" gives Jan, 1, the time and
    // 2027. The time is read only to reach the year. An unknown month or an empty input leaves the
    // result empty.
    std::istringstream in(d);
    std::string month, time;
    int day = 0, year = 0;
    in >> month >> day >> time >> year;
    std::string out;
    for (int i = 0; i < 12; ++i) {
        if (month == kMonths[i]) out = std::to_string(day) + " " + kNames[i] + " " + std::to_string(year);
    }
    return std::u16string(out.begin(), out.end());
}

CertObject* Certificate(const std::string& name) {
    const std::vector<std::uint8_t> der = Der(name);
    CertObject* cert = nullptr;
    // A DER file that could not be read arrives as an empty vector and ends here as null, before
    // the library is called. The caller releases a returned object with cert_release.
    if (der.empty() || cert_create(CERT_TYPE_X509, static_cast<std::uint16_t>(der.size()), der.data(), &cert) != CERT_OK)
        return nullptr;
    return cert;
}

}  // namespace ssl_ui_test
