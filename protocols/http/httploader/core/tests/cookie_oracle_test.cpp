// The cookies sent per URL against Python's http.cookiejar (CookieJar with
// DefaultCookiePolicy) run as an oracle, for Netscape cookies on dotted host
// names: both stores take the same responses, then every request URL gets
// the same set of name=value pairs. Where the loader differs on purpose the
// table names the loader's own answer and the reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "http_cookie_mgr.h"
#include "http_store_fixture.h"
#include "http_test_support.h"

namespace cookie_oracle_test {

namespace {

// The order matters, since both stores take the rows from top to bottom: a=9 replaces a=1 and c=15
// replaces c=3, while h=17 stays beside h=8 because its path differs. Python judges expiry by the
// host's clock, so the dates lie far off, 2004 in the past and 2060 ahead. The rows travel as
// tab-separated lines, so a value must hold no tab or line break.
const struct {
    const char* url;
    const char* setCookie;
} kResponses[] = {
    {"http://www.example.com/", "a=1"},
    {"http://www.example.com/shop/cart.wml", "b=2"},
    {"http://www.example.com/", "c=3; Domain=.example.com; Path=/"},
    {"http://www.example.com/shop/x", "d=4; Path=/shop"},
    {"https://www.example.com/", "e=5; Secure"},
    {"http://www.example.com/", "f=6; Expires=Thu, 01 Jan 2004 00:00:00 GMT"},
    {"http://www.example.com/", "g=7; Domain=.other.com"},
    {"http://img.example.com/", "h=8; Path=/"},
    {"http://www.example.com/", "a=9"},
    {"http://www.example.com/", "i=10; Expires=Wed, 09 Jun 2060 10:18:14 GMT"},
    {"http://www.example.com/", "j=11; Domain=example.com; Path=/"},
    {"http://wap.example.co.uk/a/b/page.wml", "k=12"},
    {"http://wap.example.co.uk/a/b/", "l=13; Path=/a/b"},
    {"http://wap.example.co.uk/", "m=14; Domain=.example.co.uk; Path=/"},
    {"http://www.example.com/", "c=15; Domain=.example.com; Path=/"},
    {"http://www.example.com/", "n=16; Path=/; Expires=Thu, 01 Jan 2004 00:00:00 GMT"},
    {"http://img.example.com/other/", "h=17; Path=/other"},
    {"http://10.1.2.3/", "o=18"},
    // Where the loader differs on purpose (see the requests).
    {"http://max.example.net/", "p=19; Max-Age=1000"},
    {"http://max.example.net/", "q=20; Version=1"},
    {"http://path.example.net/", "r=21; Path=/deeper"},
};

// `ours` is written in the form Sorted returns, with pairs in order and one space between them; an
// empty string means that the loader sends no cookie, which is different from null.
const struct {
    const char* url;
    const char* ours;    // null: the same as Python's
    const char* reason;
} kRequests[] = {
    {"http://www.example.com/", nullptr, nullptr},
    {"http://www.example.com/shop/cart.wml", nullptr, nullptr},
    {"http://www.example.com/shop/other/deep.wml", nullptr, nullptr},
    {"https://www.example.com/", nullptr, nullptr},
    {"http://img.example.com/", nullptr, nullptr},
    {"http://img.example.com/other/x", nullptr, nullptr},
    {"http://wap.example.co.uk/a/b/c.wml", nullptr, nullptr},
    {"http://wap.example.co.uk/a/x", nullptr, nullptr},
    {"http://www.example.org/", nullptr, nullptr},
    {"http://10.1.2.3/", nullptr, nullptr},
    {"http://example.com/", "", "a request looks in its host's group and its parent domain's only"},
    {"http://sub.www.example.com/", "",
     "a request looks in its host's group and its parent domain's only (.www.example.com, not .example.com)"},
    {"http://max.example.net/", "", "a Set-Cookie with Max-Age but no Version is not parsed; Version=1 is rejected"},
    {"http://path.example.net/deeper/x", "", "a cookie whose path the setting page does not lie under is rejected"},
};

// Brings both sides to one form, because the loader adds $Version, $Path and $Domain and orders
// its cookies by its own rule. For example, `$Version="1"; b=2; $Path="/shop"; a=9` becomes `a=9
// b=2`. A line without cookies gives an empty string.
std::string Sorted(std::string cookieLine) {
    std::vector<std::string> pairs;
    std::istringstream in(cookieLine);
    for (std::string p; std::getline(in, p, ';');) {
        p.erase(0, p.find_first_not_of(' '));
        if (!p.empty() && p[0] != '$') pairs.push_back(p);
    }
    std::sort(pairs.begin(), pairs.end());
    std::string out;
    for (const std::string& p : pairs) out += (out.empty() ? "" : " ") + p;
    return out;
}

class HttpCookieOracle : public HttpStoreTest {};

TEST_F(HttpCookieOracle, AgreesWithPythonCookiejar) {
    // The process number in the name keeps test processes running side by side from writing the
    // same file.
    const std::filesystem::path input = std::filesystem::temp_directory_path() /
                                        ("r740_cookies_" + std::to_string(::getpid()) + ".txt");
    {
        // The inner block closes the stream, so the rows are on disk before Python opens the file.
        std::ofstream out(input);
        for (const auto& r : kResponses) out << "R\t" << r.url << "\t" << r.setCookie << "\n";
        for (const auto& q : kRequests) out << "Q\t" << q.url << "\n";
    }
    // The script stands in single quotes for the shell, so its own text may use only double
    // quotes. Resp offers just info(), which is what extract_cookies asks of a response. An empty
    // line is printed for a request without cookies, which keeps output line n paired with request
    // n.
    const std::string command =
        std::string(R740_PYTHON3) +
        " -c 'import sys, email.message, http.cookiejar as cj, urllib.request as ur\n"
        "class Resp:\n"
        "    def __init__(self, value):\n"
        "        self.m = email.message.Message()\n"
        "        self.m[\"Set-Cookie\"] = value\n"
        "    def info(self):\n"
        "        return self.m\n"
        "jar = cj.CookieJar(cj.DefaultCookiePolicy())\n"
        "for line in open(sys.argv[1]):\n"
        "    f = line.rstrip(\"\\n\").split(\"\\t\")\n"
        "    req = ur.Request(f[1])\n"
        "    if f[0] == \"R\":\n"
        "        jar.extract_cookies(Resp(f[2]), req)\n"
        "    else:\n"
        "        jar.add_cookie_header(req)\n"
        "        print(req.get_header(\"Cookie\") or \"\")' " +
        input.string();
    int status = -1;
    const std::string text = http_test::RunCommand(command, &status);
    // Removed before the status is checked, because a failing ASSERT_EQ leaves the test at once.
    std::filesystem::remove(input);
    ASSERT_EQ(status, 0) << "the oracle did not run: " << command;

    ASSERT_TRUE(HTTP_CookieMgr_Create());
    HTTP_CookieMgr* m = HTTP_CookieMgr_Get();
    for (const auto& r : kResponses) {
        HTTP_Headers* h = http_test::List({std::string("Set-Cookie: ") + r.setCookie});
        ASSERT_EQ(HTTP_CookieMgr_Lock(m), 1u);
        // The result is 1 for rejected cookies as well, such as g=7 for a foreign domain; a
        // rejection shows only in the requests below.
        EXPECT_EQ(HTTP_CookieMgr_TakeResponseCookies(m, r.url, h), 1u) << r.url;
        HTTP_CookieMgr_Unlock(m);
        HTTP_Headers_Delete(h);
    }
    std::istringstream lines(text);
    for (const auto& q : kRequests) {
        SCOPED_TRACE(q.url);
        std::string python;
        // Running out of lines means that the script answered fewer requests than the table holds.
        ASSERT_TRUE(std::getline(lines, python));
        HTTP_Headers* h = HTTP_List_New();
        ASSERT_EQ(HTTP_CookieMgr_Lock(m), 1u);
        EXPECT_EQ(HTTP_CookieMgr_AddRequestCookies(m, q.url, h), 1u);
        HTTP_CookieMgr_Unlock(m);
        std::string ours;
        for (const std::string& l : http_test::Lines(h)) {
            // The colon and space in the prefix keep a `Cookie2:` line from matching.
            if (l.rfind("Cookie: ", 0) == 0) ours = l.substr(8);
        }
        HTTP_Headers_Delete(h);
        if (q.ours) {
            EXPECT_EQ(Sorted(ours), q.ours) << q.reason;
            // A listed difference must still be one: when Python gives the loader's answer too,
            // the row has gone stale and the test says so.
            EXPECT_NE(Sorted(python), q.ours) << "no longer a difference: " << q.reason;
        } else {
            EXPECT_EQ(Sorted(ours), Sorted(python));
        }
    }
    HTTP_CookieMgr_Destroy();
}

}  // namespace

}  // namespace cookie_oracle_test
