#include "mms_tshark.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace mms_tshark {

std::vector<std::string> ValuesOf(const Section& s, const std::string& name) {
    std::vector<std::string> values;
    for (const auto& [n, v] : s) {
        if (n == name) values.push_back(v);
    }
    return values;
}

std::string ValueOf(const Section& s, const std::string& name) {
    const std::vector<std::string> values = ValuesOf(s, name);
    return values.empty() ? std::string("<absent>") : values.front();
}

// The code in "Name (0x82)".
int CodeOf(const std::string& value) {
    const std::size_t at = value.rfind("(0x");
    return at == std::string::npos ? -1 : static_cast<int>(std::strtol(value.c_str() + at + 3, nullptr, 16));
}

std::string Dump(const Section& s) {
    std::string out;
    for (const auto& [n, v] : s) out += "  " + n + ": " + v + "\n";
    return out;
}

namespace {

std::string Run(const std::string& command, int& status) {
    std::string output;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) {
        status = -1;
        return output;
    }
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) output.append(buffer, n);
    status = ::pclose(p);
    return output;
}

}  // namespace

std::vector<Section> Dissect(const std::vector<Bytes>& pdus, std::vector<std::vector<std::string>>* trees) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                      ("mms_pdu_tshark_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path dump = dir / "responses.txt", capture = dir / "responses.pcap";
    {
        std::ofstream f(dump);
        for (const Bytes& pdu : pdus) {
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/vnd.wap.mms-message\r\n"
                                     "Content-Length: " + std::to_string(pdu.size()) + "\r\n\r\n";
            Bytes packet(head.begin(), head.end());
            packet.insert(packet.end(), pdu.begin(), pdu.end());
            f << "000000";
            char hex[4];
            for (std::uint8_t b : packet) {
                std::snprintf(hex, sizeof hex, " %02x", b);
                f << hex;
            }
            f << "\n";
        }
    }
    int status = 0;
    const std::string made =
        Run("text2pcap -T 80,40000 '" + dump.string() + "' '" + capture.string() + "' 2>&1", status);
    EXPECT_EQ(status, 0) << "text2pcap is missing or failed: " << made;
    const std::string text = Run("tshark -r '" + capture.string() + "' -V 2>&1", status);
    EXPECT_EQ(status, 0) << "tshark is missing or failed: " << text;
    std::filesystem::remove_all(dir);

    std::vector<Section> sections;
    std::size_t at = 0;
    bool inside = false;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.rfind("MMS Message Encapsulation", 0) == 0) {
            sections.emplace_back();
            if (trees) trees->emplace_back();
            inside = true;
            continue;
        }
        if (line.empty() || line[0] != ' ') {
            inside = false;
            continue;
        }
        if (inside && trees) trees->back().push_back(line.substr(line.find_first_not_of(' ')));
        // Only the fields directly under the MMS tree (four spaces).
        if (!inside || line.size() < 5 || line.compare(0, 4, "    ") != 0 || line[4] == ' ') continue;
        const std::size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        sections.back().emplace_back(line.substr(4, colon - 4), line.substr(colon + 2));
    }
    return sections;
}

}  // namespace mms_tshark
