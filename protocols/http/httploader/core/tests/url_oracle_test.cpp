// The URL splitter against Python's urllib.parse.urlsplit, run as an oracle:
// for every URL of the list the splitter accepts with its host, both give
// the same scheme, authority, path, query and fragment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "http_str.h"
#include "http_test_support.h"
#include "http_url.h"

namespace url_oracle_test {

namespace {

const char* const kUrls[] = {
    "http://www.example.com/",
    "http://www.example.com",
    "http://www.example.com/index.html",
    "http://www.example.com:8080/a/b/c",
    "http://user@www.example.com/",
    "http://user:secret@www.example.com:81/x?y#z",
    "http://a/b/c/d;p?q",
    "http://a/b/c/d;p?q#frag",
    "http://a.b.c/?",
    "http://a.b.c/#",
    "http://a.b.c?q=1",
    "http://a.b.c#top",
    "http://a.b.c/p?q=1&r=2&s=%20x",
    "http://a.b.c/%7Euser/file.html",
    "http://host/path;params/more;x=1?query=v#frag",
    "http://host/a:b/c",
    "http://host/a?b:c#d:e",
    "http://host/a?b?c",
    "http://host/a?b/c#d/e",
    "http://host/a@b",
    "http://wap.example.co.uk/wml/index.wml",
    "http://192.168.1.20/cgi-bin/x.cgi?a=b",
    "http://127.0.0.1:8080/",
    "http://10.0.0.1:0/z",
    "http://x-y.example.com/",
    "http://example.com./trailing-dot",
    "https://secure.example.com/login",
    "https://secure.example.com:443/a/b/?c=d",
    "HTTP://Mixed.Case.Example/Path",
    "wtai://wp.example.com/mc;12345",
    "file://localhost/c/data.txt",
    "ftp://ftp.example.com/pub/file.tgz",
    "http://a/b/../c/./d",
    "http://a/b//c",
    "http://a/!$&'()*+,;=",
    "http://a/-_.~",
    "http://a/?-_.~!$'()*+,;=:@/",
    "http://a/#-_.~!$'()*+,;=:@/?",
    "http://a:/empty-port",
    "http://h1.h2.h3.h4.h5/deep/path/",
};

std::string Part(const HttpUrlPart& p) { return p.begin ? std::string(p.begin, p.end) : ""; }

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(HTTP_Char_ToLower(static_cast<unsigned char>(c)));
    return s;
}

TEST(HttpUrlOracle, AgreesWithPythonUrlsplit) {
    ASSERT_EQ(std::size(kUrls), 40u);
    const std::filesystem::path input = std::filesystem::temp_directory_path() /
                                        ("r740_urls_" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(input);
        for (const char* url : kUrls) out << url << "\n";
    }
    const std::string command = std::string(R740_PYTHON3) +
                                " -c 'import sys, urllib.parse as u\n"
                                "for line in open(sys.argv[1]):\n"
                                "    s = u.urlsplit(line.rstrip(\"\\n\"))\n"
                                "    print(\"\\t\".join([s.scheme, s.netloc, s.path, s.query, s.fragment]))' " +
                                input.string();
    int status = -1;
    const std::string text = http_test::RunCommand(command, &status);
    std::filesystem::remove(input);
    ASSERT_EQ(status, 0) << "the oracle did not run: " << command;

    std::istringstream lines(text);
    int compared = 0;
    for (const char* url : kUrls) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << url;
        std::vector<std::string> want;
        std::istringstream fields(line);
        for (std::string f; std::getline(fields, f, '\t');) want.push_back(f);
        want.resize(5);
        HttpUrlParts p;
        if (!HTTP_Url_Parse(url, &p) || !p.host.begin) continue;
        ++compared;
        EXPECT_EQ(Lower(Part(p.scheme)), want[0]) << url;
        EXPECT_EQ(Part(p.authority), want[1]) << url;
        EXPECT_EQ(Part(p.path), want[2]) << url;
        EXPECT_EQ(Part(p.query), want[3]) << url;
        EXPECT_EQ(Part(p.fragment), want[4]) << url;
    }
    // Every URL of the list is valid and keeps its host.
    EXPECT_EQ(compared, 40);
}

}  // namespace

}  // namespace url_oracle_test
