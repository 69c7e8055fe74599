// The record MAC of both protocol versions against Python's hmac and a
// hashlib SSL 3.0 construction, and the cases that cannot be MACed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "command_output.h"
#include "seqnum64.h"
#include "ssl_cipher.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Two lower-case digits a byte, the form in which the MACs are compared with the oracle's text.
std::string Hex(const std::uint8_t* p, std::size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += kDigits[p[i] >> 4];
        s += kDigits[p[i] & 15];
    }
    return s;
}
// The dash keeps an empty secret or content visible as a field in the space-separated case line.
std::string Hex(const Bytes& b) { return b.empty() ? "-" : Hex(b.data(), b.size()); }

// The generator's output is fixed by the C++ standard, so a seed gives the same bytes on each run.
Bytes Noise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
}

// One set of MAC inputs. protocol selects the construction, while version is the value handed in
// for the record itself; the two are separate so that tests can let them differ.
struct Record {
    std::uint16_t protocol;
    std::uint8_t type;
    std::uint16_t version;
    std::array<std::uint8_t, 8> sequence;
    Bytes secret;
    Bytes data;
};

class TempDir {
public:
    TempDir() {
        // An array and not a pointer to the literal, because mkdtemp writes the final name over
        // the X characters. If it fails, path_ stays empty, and the destructor then removes
        // nothing.
        char name[] = "/tmp/ssl_record_mac_XXXXXX";
        if (::mkdtemp(name)) path_ = name;
    }
    ~TempDir() {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The oracle's MAC of every record, in order (empty when it did not run).
std::vector<std::string> OracleMacs(const std::vector<Record>& records) {
    // Lives until the function returns, so the case file is still there while the oracle runs.
    TempDir dir;
    if (dir.path().empty()) return {};
    const std::string cases = dir.path() + "/cases.txt";
    {
        // The inner block closes the stream, and so flushes the file, before the oracle reads it.
        std::ofstream out(cases);
        for (const Record& r : records) {
            char head[32];
            std::snprintf(head, sizeof head, "%x %x %x ", r.protocol, r.type, r.version);
            // One line a record: protocol, type, version, sequence, secret and content, all in
            // hex.
            out << head << Hex(r.sequence.data(), 8) << ' ' << Hex(r.secret) << ' ' << Hex(r.data) << '\n';
        }
    }
    bool ok = false;
    const std::string text = command_output(
        std::string(R740_PYTHON3) + " '" + R740_SSL_RECORD_TEST_DIR + "/record_mac_oracle.py' '" + cases + "'", &ok);
    if (!ok) return {};
    std::vector<std::string> macs;
    std::istringstream lines(text);
    // Line i of the output is taken as the MAC of record i, so the oracle has to print one line a
    // case, in order.
    for (std::string line; std::getline(lines, line);) macs.push_back(line);
    return macs;
}

// length goes in as the room in out and comes back as the MAC's length. The sizes are cut to 16
// bits, which the largest content here, 16384, fits.
std::uint8_t Mac(const Record& r, std::uint8_t* out, std::uint32_t* length, std::uint8_t alg = SSL_MAC_SHA1) {
    return ssl_record_mac_compute(alg, r.protocol, r.type, r.version, r.sequence.data(), r.data.data(),
                                  static_cast<std::uint16_t>(r.data.size()), r.secret.data(),
                                  static_cast<std::uint16_t>(r.secret.size()), out, length);
}

TEST(SslRecordMac, BothProtocolsEqualTheOracle) {
    std::array<std::uint8_t, 8> zero{}, one{}, last{}, high{};
    SeqNum64_Clear(zero.data());
    // Made with the counter's own functions, so the MAC is tested on the bytes they produce.
    SeqNum64_Clear(one.data());
    SeqNum64_Increment(one.data());
    last.fill(0xFF);
    high = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    const Bytes secret = Noise(20, 1);
    std::vector<Record> records;
    for (std::uint16_t protocol : {SSL_PROTOCOL_TLS10, SSL_PROTOCOL_SSL30}) {
        const std::uint16_t version = protocol;
        records.push_back({protocol, 23, version, zero, secret, {}});                   // empty content
        records.push_back({protocol, 22, version, one, secret, Noise(1, 2)});
        records.push_back({protocol, 21, version, last, secret, Noise(2, 3)});
        records.push_back({protocol, 20, version, high, secret, {1}});
        records.push_back({protocol, 23, version, one, secret, Noise(16 * 1024, 4)});  // a full record
        records.push_back({protocol, 23, version, one, secret, Noise(0x1FFF + 256, 5)});
        records.push_back({protocol, 23, version, high, Noise(64, 6), Noise(100, 7)});   // a block-long secret
        records.push_back({protocol, 23, version, high, Noise(65, 8), Noise(100, 7)});   // longer than a block
        records.push_back({protocol, 23, version, zero, Noise(1, 9), Noise(300, 10)});
    }
    // SSL 3.0 leaves the version out, TLS 1.0 takes it in.
    records.push_back({SSL_PROTOCOL_SSL30, 23, 0x0301, one, secret, Noise(40, 11)});
    // Same content, secret and sequence as the record above with protocol and version exchanged,
    // so each construction meets a version that is not its own.
    records.push_back({SSL_PROTOCOL_TLS10, 23, 0x0300, one, secret, Noise(40, 11)});
    // TLS 1.0 refuses an empty secret with 52, as the next test shows, so this case exists for SSL
    // 3.0 alone.
    records.push_back({SSL_PROTOCOL_SSL30, 23, 0x0300, one, {}, Noise(40, 11)});  // no secret: still the construction

    const std::vector<std::string> want = OracleMacs(records);
    // Has to stop the test, since want is indexed by record below; an oracle that failed gives an
    // empty list.
    ASSERT_EQ(want.size(), records.size()) << "the oracle (" << R740_PYTHON3 << ") did not run";
    std::vector<std::string> got;
    for (const Record& r : records) {
        // Four bytes more than the MAC, all zero, so that a write past byte 19 can show.
        std::array<std::uint8_t, 24> out{};
        // Exactly 20, because the SSL 3.0 path accepts no other value, not even a larger one.
        std::uint32_t length = 20;
        EXPECT_EQ(Mac(r, out.data(), &length), SSL_MAC_STATUS_OK);
        EXPECT_EQ(length, 20u);
        EXPECT_EQ(out[20], 0) << "written past the MAC";
        got.push_back(Hex(out.data(), length));
    }
    for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(got[i], want[i]) << "record " << i;
}

TEST(SslRecordMac, WhatCannotBeMacedIs52) {
    const Record tls{SSL_PROTOCOL_TLS10, 23, 0x0301, {}, Noise(20, 1), Noise(40, 2)};
    Record ssl = tls;
    ssl.protocol = ssl.version = SSL_PROTOCOL_SSL30;
    // The two paths treat the capacity differently: TLS accepts 20 or more and refuses 19, whereas
    // SSL 3.0 refuses both 19 and 21. The remaining refusals are the MAC algorithms other than
    // SHA-1, a TLS record without a secret, and protocols other than these two.
    const struct {
        const char* what;
        Record record;
        std::uint8_t alg;
        std::uint32_t capacity;
        std::uint8_t status;
        std::uint32_t length;
    } cases[] = {
        {"TLS, capacity 20", tls, SSL_MAC_SHA1, 20, 0, 20},
        {"TLS, room to spare", tls, SSL_MAC_SHA1, 32, 0, 20},
        {"TLS, one byte short", tls, SSL_MAC_SHA1, 19, 52, 0},
        {"SSL 3.0, capacity 20", ssl, SSL_MAC_SHA1, 20, 0, 20},
        {"SSL 3.0, one byte short", ssl, SSL_MAC_SHA1, 19, 52, 19},
        {"SSL 3.0, a length other than the digest's", ssl, SSL_MAC_SHA1, 21, 52, 21},
        {"MD5 suites", tls, SSL_MAC_MD5, 20, 52, 20},
        {"MD5 on SSL 3.0", ssl, SSL_MAC_MD5, 20, 52, 20},
        {"no MAC", tls, SSL_MAC_NONE, 20, 52, 20},
        {"TLS, no secret", {SSL_PROTOCOL_TLS10, 23, 0x0301, {}, {}, Noise(4, 3)}, SSL_MAC_SHA1, 20, 52, 20},
        {"TLS 1.1", {0x0302, 23, 0x0302, {}, Noise(20, 1), Noise(4, 3)}, SSL_MAC_SHA1, 20, 52, 20},
        {"SSL 2", {0x0200, 23, 0x0200, {}, Noise(20, 1), Noise(4, 3)}, SSL_MAC_SHA1, 20, 52, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<std::uint8_t, 40> out;
        // A pattern to recognise untouched bytes by.
        out.fill(0xEE);
        std::uint32_t length = c.capacity;
        EXPECT_EQ(Mac(c.record, out.data(), &length, c.alg), c.status);
        if (c.status == 0) EXPECT_EQ(length, c.length);
        // A refusal must leave the whole buffer alone; a success may write the first 20 bytes and
        // none of the other 20.
        const std::size_t untouched = c.status ? 0 : c.length;
        for (std::size_t i = untouched; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << "byte " << i << " written";
    }
    // Missing pointers.
    std::uint8_t out[20];
    std::uint32_t length = 20;
    const std::uint8_t seq[8] = {};
    // Each of these calls leaves out one pointer and is otherwise valid: the sequence, the
    // content, then the length.
    EXPECT_EQ(ssl_record_mac_compute(SSL_MAC_SHA1, SSL_PROTOCOL_TLS10, 23, 0x0301, nullptr, tls.data.data(), 40,
                                     tls.secret.data(), 20, out, &length),
              52);
    // The content is missing although 40 bytes are announced, unlike the empty content of the
    // first test, which has length 0 and gets a MAC.
    EXPECT_EQ(ssl_record_mac_compute(SSL_MAC_SHA1, SSL_PROTOCOL_TLS10, 23, 0x0301, seq, nullptr, 40,
                                     tls.secret.data(), 20, out, &length),
              52);
    EXPECT_EQ(ssl_record_mac_compute(SSL_MAC_SHA1, SSL_PROTOCOL_TLS10, 23, 0x0301, seq, tls.data.data(), 40,
                                     tls.secret.data(), 20, out, nullptr),
              52);
}

}  // namespace
