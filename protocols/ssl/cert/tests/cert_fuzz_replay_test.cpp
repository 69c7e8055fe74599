// The certificate library's fuzz entry under the regular sanitizer build: the
// made certificates and a WTLS one cut short at every length and with bytes
// changed, deep nesting, then a fixed series of pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>

#include "cert_fuzz_entry.h"
#include "cert_test_support.h"

namespace {

using namespace cert_test;

Bytes Tagged(std::uint8_t type, const Bytes& cert) {
    Bytes input = {type};
    input.insert(input.end(), cert.begin(), cert.end());
    return input;
}

TEST(CertFuzzReplay, CertificatesCutShortChangedAndPseudoRandomRunClean) {
    Wtls wtls = WtlsOf("Root; Org; SE; Root CA; SN=777", "U; O; C; N; SN=12345; T=CA");
    wtls.signature = {1, 2, 3, 4};
    std::vector<Bytes> inputs = {Tagged(1, Write(wtls))};
    for (const char* name : {"leaf", "ca", "oddities", "root", "leaf2060"}) inputs.push_back(Tagged(0, Der(name)));
    for (const Bytes& input : inputs) {
        ASSERT_EQ(cert_fuzz_one(input.data(), input.size()), 0);
        for (std::size_t n = 0; n < input.size(); n += 1 + n / 64) ASSERT_EQ(cert_fuzz_one(input.data(), n), 0);
        for (std::size_t i = 1; i < input.size(); i += 1 + i / 128) {
            for (int v : {0, 0x30, 0x80, 0xFF}) {
                Bytes changed = input;
                changed[i] = static_cast<std::uint8_t>(v);
                ASSERT_EQ(cert_fuzz_one(changed.data(), changed.size()), 0);
            }
        }
    }
    // Extensions nested ever deeper: refused as malformed, never too deep a
    // walk.
    Bytes deep = {0x04, 0x01, 0xFF};
    for (int i = 0; i < 2000; ++i) {
        Bytes inner = {0x06, 0x03, 0x55, 0x1D, 0x13, 0x01, 0x01, 0xFF};
        inner.insert(inner.end(), deep.begin(), deep.end());
        deep = {0x30};
        if (inner.size() < 0x80) {
            deep.push_back(static_cast<std::uint8_t>(inner.size()));
        } else {
            deep.insert(deep.end(), {0x82, static_cast<std::uint8_t>(inner.size() >> 8),
                                     static_cast<std::uint8_t>(inner.size())});
        }
        deep.insert(deep.end(), inner.begin(), inner.end());
        if (deep.size() > 60000) break;
    }
    const Bytes deepInput = Tagged(0, deep);
    ASSERT_EQ(cert_fuzz_one(deepInput.data(), deepInput.size()), 0);

    std::mt19937 random(740);
    Bytes input;
    for (int i = 0; i < 3000; ++i) {
        input.resize(i % 10 == 0 ? random() % 1200 : random() % 64);
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 3 == 0 ? 0x30 + random() % 4 : random());
        ASSERT_EQ(cert_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
