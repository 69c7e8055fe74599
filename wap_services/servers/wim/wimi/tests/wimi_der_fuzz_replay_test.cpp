// The WIM DER readers' fuzz entries under the regular sanitizer build:
// directory files of every record kind and the test certificates, cut short
// at every length and with every byte changed, then a fixed series of
// pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "wimi_der_fuzz_entry.h"
#include "wimi_p15_records.h"
#include "wimi_test_certs.h"

namespace wimi_der_fuzz_replay_test {

namespace {

using namespace wimi_p15_records;

using Entry = int (*)(const std::uint8_t*, std::size_t);

void Replay(Entry entry, const std::vector<Bytes>& seeds, std::size_t step) {
    for (const Bytes& seed : seeds) {
        for (std::size_t n = 0; n <= seed.size(); ++n) ASSERT_EQ(entry(seed.data(), n), 0);
        for (std::size_t i = 0; i < seed.size(); i += step) {
            for (int v : {0x00, 0x01, 0x7F, 0x80, 0x82, 0xFF}) {
                Bytes changed = seed;
                changed[i] = static_cast<std::uint8_t>(v);
                ASSERT_EQ(entry(changed.data(), changed.size()), 0);
            }
        }
    }
    std::mt19937 random(740);
    Bytes input;
    for (int i = 0; i < 3000; ++i) {
        input.resize(i % 10 == 0 ? random() % 1500 : random() % 64);
        for (auto& b : input) {
            // Mostly tags and lengths the readers know.
            static const std::uint8_t common[] = {0x30, 0x31, 0x02, 0x03, 0x04, 0x06, 0x0C, 0x80, 0xA0, 0xA1,
                                                  0xA3, 0x81, 0x82, 0xFF, 0x00, 0x01};
            b = random() % 2 ? common[random() % sizeof common] : static_cast<std::uint8_t>(random());
        }
        ASSERT_EQ(entry(input.data(), input.size()), 0);
    }
}

TEST(WimiDerFuzzReplay, DirectoryFilesCutShortChangedAndPseudoRandomRunClean) {
    const std::vector<Bytes> seeds = {
        TokenInfo(),
        Cat({B({0xA8, 0x06, 0x30, 0x04, 0x04, 0x02, 0x44, 0x01}), E(0xA1, {E(0xA0, {B({0x30, 0x00})})}),
             E(0xA0, {PathOf({0x50, 0x31}, 2, 300)}), Bytes(4, 0xFF)}),
        Cat({PinObject(), PinObject(true), Bytes(3, 0xFF)}),
        Cat({PrivateKey(0x30), PrivateKey(0xA1)}),
        Cat({Certificate(), WtlsCertificate(), B({0x00, 0x03, 0x00, 0x00, 0x00}), Bytes(5, 0xFF)}),
        Cat({DataObject(), E(0xA1, {B({0x30, 0x00})})}),
        Cat({Bytes(2, 0xFF), B({0x00, 0x01, 0x00}),
             E(0x30, {PathOf({0x3F, 0x00, 0x53, 0x01}, 0x100, 0x40), E(0x04, {B({0x01})})})}),
    };
    Replay(wimi_p15_fuzz_one, seeds, 1);
}

TEST(WimiDerFuzzReplay, CertificatesCutShortChangedAndPseudoRandomRunClean) {
    ASSERT_FALSE(wimi_test_cert_folder().empty()) << "the test certificates were not made";
    std::vector<Bytes> seeds;
    for (const char* name : {"root_v1", "ca_v3", "leaf", "noseconds", "gentime_noseconds"}) {
        seeds.push_back(wimi_test_cert_file(std::string(name) + ".der"));
        ASSERT_FALSE(seeds.back().empty()) << name;
    }
    // Every byte of the short root, every third of the others.
    Replay(wimi_x509_fuzz_one, {seeds[0]}, 1);
    Replay(wimi_x509_fuzz_one, {seeds[1], seeds[2], seeds[3], seeds[4]}, 3);
}

}  // namespace

}  // namespace wimi_der_fuzz_replay_test
