// The raw socket natives' name parser as a table, and the fuzz targets'
// steps over fixed series of inputs in every build: the name parser, and the
// wire mode's HTTP response reader run in a VM of the class image (a
// response read to its end or an IOException; anything else fails inside
// the step).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "kvm_port_switches.h"

#include "socket_name_fuzz.h"
#include "socket_natives.h"
#include "ui_natives_support.h"
#include "wire_response_fuzz.h"

namespace socket_natives_test {

namespace {

using eldric_ui::SocketNameStatus;

// Each row goes through the parser twice: once with its fields compared, once through the fuzz
// step, so a row added here serves both. Faults are told apart by status, and the port is still
// reported for a name whose host is at fault.
TEST(SocketNames, HostPortAndTheirFaults) {
    // Ninety characters put the last two rows on either side of the length limit: 2 for the
    // slashes, 90, 3 for ":80" and 4 for ";x=1" make 99 bytes, which parse; one more byte makes
    // 100 and kTooLong.
    const std::string long_host(90, 'h');
    const struct {
        std::string name;
        SocketNameStatus status;
        // Empty in every row that isn't kOk, even where the name has a readable host, as in
        // "//h:65536".
        std::string host;
        // -1 stands for a port that is missing or not a number. Values beyond 65535 are held at
        // 65536, so the twenty-digit row expects the same number as 65536 itself instead of a
        // wrapped one.
        int port;
    } cases[] = {
        {"//host:80;x=1", SocketNameStatus::kOk, "host", 80},
        {"//host:80", SocketNameStatus::kOk, "host", 80},
        {"//127.0.0.1:0", SocketNameStatus::kOk, "127.0.0.1", 0},
        {"//h:65535", SocketNameStatus::kOk, "h", 65535},
        {"//h:65536", SocketNameStatus::kBadPort, "", 65536},
        {"//h:99999999999999999999", SocketNameStatus::kBadPort, "", 65536},
        {"//host", SocketNameStatus::kBadPort, "", -1},
        {"//host:", SocketNameStatus::kBadPort, "", -1},
        {"//host:8x", SocketNameStatus::kBadPort, "", -1},
        {"//host:x8", SocketNameStatus::kBadPort, "", -1},
        {"host:80", SocketNameStatus::kNoHost, "", 80},
        {"/host:80", SocketNameStatus::kNoHost, "", 80},
        {"//:80", SocketNameStatus::kEmptyHost, "", 80},
        {"//;a:80", SocketNameStatus::kEmptyHost, "", 80},
        {std::string("//a\0b:80", 8), SocketNameStatus::kNoHost, "", 80},
        // 99 bytes and 100.
        {"//" + long_host + ":80;x=1", SocketNameStatus::kOk, long_host, 80},
        {"//" + long_host + ":80;x=12", SocketNameStatus::kTooLong, "", -1},
    };
    for (const auto& c : cases) {
        const eldric_ui::SocketName n = eldric_ui::socket_name_parse(c.name);
        EXPECT_EQ(n.status, c.status) << c.name;
        EXPECT_EQ(n.host, c.host) << c.name;
        // For a name that is too long only the status and the empty host are compared; the -1 in
        // that row is a filler.
        if (c.status != SocketNameStatus::kTooLong) EXPECT_EQ(n.port, c.port) << c.name;
        // Pointer and size are passed, so the row with a zero byte inside reaches the step whole.
        eldric_ui::socket_name_fuzz_one(reinterpret_cast<const std::uint8_t*>(c.name.data()), c.name.size());
    }
    EXPECT_STREQ(eldric_ui::socket_name_exception(SocketNameStatus::kEmptyHost), "java/lang/InterruptedException");
    EXPECT_STREQ(eldric_ui::socket_name_exception(SocketNameStatus::kTooLong), "java/lang/IllegalArgumentException");
    // kOk has no exception: the result is a null pointer, which a string comparison could not
    // match.
    EXPECT_EQ(eldric_ui::socket_name_exception(SocketNameStatus::kOk), nullptr);
}

// The raw protocols' switch: [Java] EnableCldcProtocols "ON" or "YES" in
// any case, or the variable TRELL_ENABLE_CLDC_PROTOCOLS "yes"; nothing
// else.
TEST(SocketSwitch, TheSettingOrTheVariable) {
    const std::string before = SimIniFilePath();
    const char* variable = std::getenv("TRELL_ENABLE_CLDC_PROTOCOLS");
    // Copied before the rows change the environment, since setenv and unsetenv may invalidate what
    // getenv returned. Afterwards the old pointer is only tested for null.
    const std::string kept = variable ? variable : "";
    // A writable array, because mkdtemp puts the generated name in place of the X's.
    char dir_name[] = "/tmp/socket_switch_XXXXXX";
    ASSERT_NE(::mkdtemp(dir_name), nullptr);
    const std::string ini = std::string(dir_name) + "/simulation.ini";
    SimIniSetFilePath(ini);
    const struct {
        const char* file;  // null: no file
        const char* env;   // null: unset
        bool on;
    } cases[] = {
        {"[Java]\nEnableCldcProtocols=ON\n", nullptr, true},
        {"[Java]\nEnableCldcProtocols=yes\n", nullptr, true},
        {"[java]\nenablecldcprotocols=YES\n", nullptr, true},
        {"[Java]\nEnableCldcProtocols=OFF\n", nullptr, false},
        {"[Java]\nEnableCldcProtocols=1\n", nullptr, false},
        {"[Java]\nEnableCldcProtocols=\n", nullptr, false},
        {"[UI]\nEnableCldcProtocols=ON\n", nullptr, false},
        {nullptr, nullptr, false},
        {nullptr, "yes", true},
        {"[Java]\nEnableCldcProtocols=OFF\n", "yes", true},
        {nullptr, "YES", false},
        {nullptr, "1", false},
    };
    for (const auto& c : cases) {
        // Without this a row with no file would read the one left by the row before.
        std::filesystem::remove(ini);
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the setting is read.
        if (c.file) std::ofstream(ini) << c.file;
        if (c.env) ::setenv("TRELL_ENABLE_CLDC_PROTOCOLS", c.env, 1);
        else ::unsetenv("TRELL_ENABLE_CLDC_PROTOCOLS");
        // File and variable change between rows in one process, so both have to be read at each
        // call; an answer kept from the first row would fail at the first OFF.
        EXPECT_EQ(kvm_port_cldc_protocols_setting(), c.on) << (c.file ? c.file : "(no file)") << " / "
                                                             << (c.env ? c.env : "(unset)");
    }
    // Tests the pointer and not the text, so a variable that was set but empty is set again and
    // not removed.
    if (variable) ::setenv("TRELL_ENABLE_CLDC_PROTOCOLS", kept.c_str(), 1);
    else ::unsetenv("TRELL_ENABLE_CLDC_PROTOCOLS");
    SimIniSetFilePath(before);
    std::filesystem::remove_all(dir_name);
}

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(SocketFuzzSeeds, NamesAndWireResponses) {
    // Fixed, so that a failing input comes back on the next run.
    std::uint32_t seed = 0x2468ACE1u;
    for (int n = 0; n < 300; ++n) {
        std::vector<std::uint8_t> input = ui_test::NoiseBytes(seed, static_cast<std::size_t>(n % 120));
        // A third of the inputs get the shape of a name, to reach the code behind the prefix
        // check. More than three bytes keep the colon off the slashes: with 6 bytes they sit at 0
        // and 1 and the colon at 3.
        if (input.size() > 3 && n % 3 == 0) {
            input[0] = input[1] = '/';
            input[input.size() / 2] = ':';
        }
        eldric_ui::socket_name_fuzz_one(input.data(), input.size());
    }

    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX: y\r\n\r\nhello";
    // Two chunks of 5 and 3 bytes, the second with an extension, then the closing chunk and a
    // trailer line.
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n3;x\r\nabc\r\n0\r\nT: 1\r\n\r\n";
    const struct {
        std::string bytes;
        // 1 when the response is read to its end, 2 when the reader throws an IOException.
        int result;
    } fixed[] = {
        {ok, 1},
        {chunked, 1},
        {"HTTP/1.0 204 No Content\r\n\r\n", 1},
        {"HTTP/1.1 200\r\n\r\nto the end", 1},
        {"HTTP/1.1 200 OK\nContent-Length: 0\n\n", 1},
        {"HTTP/1.1 200 OK\r\nLong: a\r\n  b\r\n\r\n", 1},
        {"", 2},
        {"HTTP/1.1 20 OK\r\n\r\n", 2},
        {"HTTP/1.1 2x0 OK\r\n\r\n", 2},
        {"HTTP/1.1 200OK\r\n\r\n", 2},
        {"FTP/1.1 200 OK\r\n\r\n", 2},
        {"HTTP/1.1 200 OK\r\nno colon\r\n\r\n", 2},
        {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", 2},
        {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", 2},
        {"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nshort", 2},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 2},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n123456789\r\n", 2},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhelloXX0\r\n\r\n", 2},
        {"HTTP/1.1 200 OK\r\nX: " + std::string(8200, 'v') + "\r\n\r\n", 2},
    };
    for (const auto& f : fixed) {
        const std::vector<std::uint8_t> b = Bytes(f.bytes);
        // The message is cut to 80 bytes because one row carries a header value of 8200.
        EXPECT_EQ(eldric_ui::wire_response_fuzz_one(b.data(), b.size()), f.result) << f.bytes.substr(0, 80);
    }
    // 100 headers are read, 101 are too many.
    for (int count : {100, 101}) {
        std::string many = "HTTP/1.1 200 OK\r\n";
        for (int i = 0; i < count; ++i) many += "H" + std::to_string(i) + ": v\r\n";
        const std::vector<std::uint8_t> b = Bytes(many + "\r\n");
        EXPECT_EQ(eldric_ui::wire_response_fuzz_one(b.data(), b.size()), count == 100 ? 1 : 2) << count;
    }
    // Every cut of the good responses, and noise behind a status line.
    for (const std::string& whole : {ok, chunked}) {
        // Starts at the empty input and stops one byte short of the whole, which the table already
        // covers. The result is not compared; the step itself fails on any outcome but the two
        // allowed.
        for (std::size_t cut = 0; cut < whole.size(); ++cut) {
            const std::vector<std::uint8_t> b = Bytes(whole.substr(0, cut));
            eldric_ui::wire_response_fuzz_one(b.data(), b.size());
        }
    }
    for (int n = 0; n < 200; ++n) {
        // Odd rounds start with a good status line, so the noise lands in the headers; even rounds
        // are noise from the first byte.
        std::vector<std::uint8_t> input = Bytes(n % 2 ? "HTTP/1.1 200 OK\r\n" : "");
        const std::vector<std::uint8_t> noise = ui_test::NoiseBytes(seed, static_cast<std::size_t>(n % 90 + 1));
        input.insert(input.end(), noise.begin(), noise.end());
        eldric_ui::wire_response_fuzz_one(input.data(), input.size());
    }
    // Stays behind the last wire response step; new inputs go above it.
    eldric_ui::wire_response_fuzz_end();
}

}  // namespace

}  // namespace socket_natives_test
