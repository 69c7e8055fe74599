// The encoder's output, carried in a connectionless Push PDU in a UDP packet
// of a capture file, as tshark's WSP dissector reads it; and every language
// code as tshark names it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "hc_tables.h"
#include "hcodec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// High byte first, as the UDP and IP fields need it: 9200 is 0x23F0 and goes out as 0x23, 0xF0.
void Put16(std::string& s, std::uint16_t v) { s.append({static_cast<char>(v >> 8), static_cast<char>(v)}); }
// Low byte first, the order of the capture file's own fields, the reverse of the packet fields
// written by Put16.
void PutLe32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

// A capture of raw IPv4 packets, each a UDP datagram to the WSP push port
// carrying a Push PDU of the headers and a short body.
std::string Capture(const std::vector<Bytes>& headerBlocks) {
    std::string file;
    // A reader learns the byte order of the file from this number, so it has to go through PutLe32
    // like the fields after it.
    PutLe32(file, 0xA1B2C3D4);
    file.append({2, 0, 4, 0});
    PutLe32(file, 0);
    PutLe32(file, 0);
    PutLe32(file, 65535);
    PutLe32(file, 101);  // raw IP
    std::uint32_t n = 0;
    for (const Bytes& headers : headerBlocks) {
        // A connectionless PDU starts with a transaction id, here 1, and then the PDU type, 6 for
        // Push.
        std::string pdu = {1, 6};
        std::uint32_t length = static_cast<std::uint32_t>(headers.size());
        // The length of the headers is a uintvar: seven bits a byte, high group first. The lowest
        // group is placed first, without the continuation bit, and higher groups go in front of it
        // with the bit set. 200 gives 0x48 and then 0x81 before it; a length of 0 still gives one
        // zero byte.
        std::string uintvar(1, static_cast<char>(length & 0x7F));
        for (length >>= 7; length; length >>= 7) uintvar.insert(uintvar.begin(), static_cast<char>(0x80 | (length & 0x7F)));
        pdu += uintvar;
        pdu.append(headers.begin(), headers.end());
        pdu += "body";
        std::string udp;
        Put16(udp, 9200);
        Put16(udp, 2948);
        // The UDP length counts its own eight header bytes as well as the PDU. The zero written
        // after it means that no checksum was computed, which IPv4 allows.
        Put16(udp, static_cast<std::uint16_t>(8 + pdu.size()));
        Put16(udp, 0);
        udp += pdu;
        // Version 4 and a header of five 32-bit words, the 20 bytes added to the total length
        // below.
        std::string ip = {0x45, 0};
        Put16(ip, static_cast<std::uint16_t>(20 + udp.size()));
        Put16(ip, static_cast<std::uint16_t>(n));
        // No fragmentation, a time to live of 64, protocol 17 for UDP, an empty header checksum
        // and loopback addresses at both ends.
        ip.append({0, 0, 64, 17, 0, 0, 127, 0, 0, 1, 127, 0, 0, 1});
        ip += udp;
        // The packet number doubles as the timestamp in seconds, so packets lie one second apart.
        // It is raised only here, after the IP identification has used it.
        PutLe32(file, n++);
        PutLe32(file, 0);
        // Captured length and length on the wire are the same, which marks the packet as complete.
        PutLe32(file, static_cast<std::uint32_t>(ip.size()));
        PutLe32(file, static_cast<std::uint32_t>(ip.size()));
        file += ip;
    }
    return file;
}

// Turns the XML entities of PDML text back into characters. The ampersand comes last: done first,
// it would turn "&amp;lt;" into "&lt;" and the next step would make a "<" of text that was never
// one.
std::string Unescape(std::string s) {
    const std::pair<const char*, const char*> entities[] = {
        {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities) {
        for (std::size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, std::strlen(from), to);
    }
    return s;
}

// tshark's header lines ("Name: value") of each packet of the capture.
std::vector<std::vector<std::string>> Dissect(const std::vector<Bytes>& headerBlocks) {
    // The process id in the name keeps test processes that run at the same time from writing to
    // one file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("hcodec_tshark_" + std::to_string(::getpid()) + ".pcap");
    {
        // The inner scope closes the stream, so the whole capture is on disk before tshark opens
        // it.
        std::ofstream f(path, std::ios::binary);
        f << Capture(headerBlocks);
    }
    std::vector<std::vector<std::string>> packets;
    const std::string command = "tshark -r '" + path.string() + "' -T pdml 2>/dev/null";
    FILE* p = ::popen(command.c_str(), "r");
    EXPECT_NE(p, nullptr);
    if (!p) return packets;
    // Group 1 is the field name, group 2 its display text. The text can be taken up to the next
    // quote because PDML writes quotes inside an attribute as entities.
    const std::regex field(R"re(<field name="(wsp\.header\.[a-z_]+|wsp\.header_text_value)" showname="([^"]*)")re");
    char line[8192];
    while (std::fgets(line, sizeof line, p)) {
        // Each packet gets its list even if no header is found in it, so that index i of the
        // result stays the i-th header block.
        if (std::strstr(line, "<packet>")) packets.emplace_back();
        std::cmatch m;
        if (!packets.empty() && std::regex_search(line, m, field)) {
            const std::string name = m[1];
            // These fields are left out of the result. The content type stands at the head of each
            // block the tests build, and the expected lists name only the header under test.
            if (name != "wsp.header.name_value" && name != "wsp.header.name_string" &&
                name != "wsp.header.content_type") {
                packets.back().push_back(Unescape(m[2]));
            }
        }
    }
    // popen succeeds as soon as the shell starts, so a tshark that is not installed shows up only
    // here, as a status other than 0.
    const int status = ::pclose(p);
    std::filesystem::remove(path);
    EXPECT_EQ(status, 0) << "tshark is missing or failed (install the tshark package)";
    return packets;
}

Bytes Encode(const std::string& text) {
    std::uint8_t out[4096];
    // Holds the room in the buffer before the call and the number of bytes written after it.
    std::uint32_t length = sizeof out;
    EXPECT_EQ(HC_EncodeHeaders(text.c_str(), nullptr, 0, 0, out, &length), 0u) << text;
    return Bytes(out, out + length);
}

TEST(WspHeadersTshark, EncoderOutputDissectsToTheSameHeaders) {
    // Each header line and what tshark shows for it.
    const struct {
        const char* line;
        std::vector<std::string> shown;
    } cases[] = {
        {"Accept: text/html, text/plain", {"Accept: text/html", "Accept: text/plain"}},
        {"Accept-Charset: utf-8;q=0.5", {"Accept-Charset: UTF-8; q=0.50"}},
        {"Accept-Language: de", {"Accept-Language: German (de)"}},
        {"Accept-Encoding: gzip", {"Accept-Encoding: gzip"}},
        {"Accept-Ranges: bytes", {"Accept-Ranges: bytes"}},
        {"Age: 300", {"Age: 300 seconds"}},
        {"Cache-Control: max-age=3600", {"Cache-Control: max-age=3600 seconds"}},
        {"Cache-Control: no-cache", {"Cache-Control: no-cache"}},
        {"Connection: Close", {"Connection: close"}},
        {"Content-Length: 1234", {"Content-Length: 1234"}},
        {"Content-Location: http://example.com/a", {"Content-Location: http://example.com/a"}},
        {"Date: Sat, 01 Jan 2000 00:00:00 GMT", {"Date: Jan  1, 2000 00:00:00 UTC"}},
        {"Expires: 0", {"Expires: Jan  1, 1970 00:00:00 UTC"}},
        {"Last-Modified: Mon, 15 Jan 2024 10:20:30 GMT", {"Last-Modified: Jan 15, 2024 10:20:30 UTC"}},
        {"Etag: \"v1\"", {"ETag: \"v1"}},  // a quoted string; tshark shows no closing quote
        {"Pragma: no-cache", {"Pragma: no-cache"}},
        {"Transfer-Encoding: chunked", {"Transfer-Encoding: chunked"}},
        {"Vary: Accept-Language", {"Vary: Accept-Language"}},
        {"X-Wap-Application-Id: 4", {"X-Wap-Application-Id: x-wap-application:mms.ua"}},
        {"X-Wap-Content-URI: http://a.b/c", {"Content-Uri: http://a.b/c"}},
        {"X-Wap-Initiator-URI: http://d.e/", {"Initiator-Uri: http://d.e/"}},
        {"Push-Flag: 3", {"Push-Flag:  (Initiator URI authenticated) (Content trusted)"}},
        {"X-Custom: a, b", {"X-Custom: a, b"}},
    };
    std::vector<Bytes> blocks;
    // One capture takes all cases, so tshark runs once and packet i answers case i. A list value
    // can come back as several lines, as Accept does with two types, while X-Custom keeps "a, b"
    // in one.
    for (const auto& c : cases) blocks.push_back(Encode("Content-Type: text/plain\r\n" + std::string(c.line) + "\r\n"));
    const std::vector<std::vector<std::string>> packets = Dissect(blocks);
    // Has to stop the test on a mismatch, because the loop uses the packet index for the case
    // table too.
    ASSERT_EQ(packets.size(), std::size(cases));
    for (std::size_t i = 0; i < packets.size(); ++i) EXPECT_EQ(packets[i], cases[i].shown) << cases[i].line;
}

// Every language code decodes to tshark's name for it: the two-letter code
// for the ones shown that way, else the English name.
TEST(WspHeadersTshark, LanguageNamesAreTsharks) {
    std::vector<Bytes> blocks;
    std::vector<unsigned> codes;
    for (unsigned code = 0; code <= 0x8C; ++code) {
        if (code == 0x80) continue;
        // Codes below 0x80 fit a short integer with the top bit set: 0x19 becomes 0x99. Larger
        // ones need a value length of 2, an integer length of 1 and the code itself: 0x81 becomes
        // 0x02, 0x01, 0x81.
        codes.push_back(code);
        // Content type text/plain, then Accept-Language.
        blocks.push_back(code < 0x80 ? Bytes{0x83, 0x83, static_cast<std::uint8_t>(0x80 | code)}
                                     : Bytes{0x83, 0x83, 0x02, 0x01, static_cast<std::uint8_t>(code)});
    }
    const std::vector<std::vector<std::string>> packets = Dissect(blocks);
    ASSERT_EQ(packets.size(), codes.size());
    // The first group takes as little as it can, which leaves a trailing code to the second:
    // "German (de)" splits into "German" and "de". Without a code in parentheses the second group
    // is empty.
    const std::regex shown(R"(Accept-Language: (.*?)(?: \(([a-z]{2})\))?)");
    for (std::size_t i = 0; i < codes.size(); ++i) {
        ASSERT_EQ(packets[i].size(), 1u) << codes[i];
        std::smatch m;
        ASSERT_TRUE(std::regex_match(packets[i][0], m, shown)) << packets[i][0];
        char text[128];
        std::uint32_t length = sizeof text;
        const std::uint32_t r = HC_DecodeHeaders(blocks[i].data(), static_cast<std::uint16_t>(blocks[i].size()), 0,
                                                 nullptr, 0, 0, text, &length);
        ASSERT_EQ(r, 0u) << codes[i];
        const std::string lines(text, length);
        const std::string prefix = "Content-Type: text/plain\r\nAccept-Language: ";
        ASSERT_EQ(lines.substr(0, prefix.size()), prefix);
        // Drops the checked prefix and the two bytes of the closing line end, which leaves our
        // name alone.
        const std::string ours = lines.substr(prefix.size(), lines.size() - prefix.size() - 2);
        // A two-letter result is compared with the code in parentheses and "*" with the whole
        // name. A longer name only has to occur within tshark's, which may say more.
        if (ours.size() == 2 || ours == "*") {
            EXPECT_EQ(ours, ours == "*" ? m[1].str() : m[2].str()) << codes[i];
        } else {
            EXPECT_NE(m[1].str().find(ours), std::string::npos) << codes[i] << ": " << ours << " / " << m[1];
        }
    }
}

}  // namespace
