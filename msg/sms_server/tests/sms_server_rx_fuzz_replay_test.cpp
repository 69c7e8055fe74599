// The reception fuzz entry (sms_srv_rx_fuzz_entry.h) under the regular
// sanitizer build: received TPDUs made with libosmocore where it is there
// (DELIVERs with user data headers and "//SCK" texts, STATUS-REPORTs,
// reserved types) behind service-centre addresses, and receivers' answers
// with report sub-blocks, each whole, cut short at every length and with
// every byte changed, then a fixed series of pseudo-random inputs. With
// R740_WRITE_FUZZ_SEEDS set to a folder the seeds are also written there,
// as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "sms_server_rx_tpdu.h"
#include "sms_srv_rx_fuzz_entry.h"

namespace sms_server_rx_fuzz_replay_test {

namespace {

using rxt::Bytes;

// An input: the address selector and address, then the TPDU.
Bytes Input(const Bytes& centre, const Bytes& tpdu) {
    Bytes b = {static_cast<std::uint8_t>(centre.size())};
    b.insert(b.end(), centre.begin(), centre.end());
    b.insert(b.end(), tpdu.begin(), tpdu.end());
    return b;
}

std::vector<Bytes> Seeds() {
    std::vector<Bytes> seeds;
    const Bytes centre = rxt::Centre();
    rxt::Report report;
    report.pi = {0x87, 0x07};
    report.pid = 0x7F;
    report.dcs = 0x00;
    report.udl = 10;
    report.ud = rxt::Pack(rxt::Text("Delivered!"));
    rxt::Report sck_report;
    sck_report.first |= 0x40;
    sck_report.pi = {0x06};
    sck_report.dcs = 0x04;
    sck_report.ud = {0x06, 0x05, 0x04, 0x0B, 0x84, 0x23, 0xF0, 0x99};
    sck_report.udl = 8;
    rxt::Deliver download = rxt::OctetDeliver({}, {0xD1, 0x02}, 0x16);
    download.pid = 0x7F;
    rxt::Deliver vm = rxt::TextDeliver(" ");
    vm.originator = {4, 0xD0, 0x21, 0x43};
    const Bytes tpdus[] = {
        rxt::Tpdu(rxt::TextDeliver("Hello there")),
        rxt::Tpdu(rxt::TextDeliver("//SCK5F abc")),
        rxt::Tpdu(rxt::TextDeliver("//SCKL0123456789ABCD x")),
        rxt::Tpdu(rxt::HeaderTextDeliver({0x00, 0x03, 0x07, 0x02, 0x01}, "//SCK0123456789 x")),
        rxt::Tpdu(rxt::HeaderTextDeliver({0x01, 0x02, 0x80, 0x01, 0x01, 0x02, 0x00, 0x01}, "mail")),
        rxt::Tpdu(rxt::OctetDeliver({0x05, 0x04, 0x0B, 0x84, 0x23, 0xF0}, {1, 2, 3})),
        rxt::Tpdu(rxt::OctetDeliver({}, Bytes(140, 0x5A))),
        rxt::Tpdu(rxt::TextDeliver(std::string(160, 'a'), 0x10)),
        rxt::Tpdu(download),
        rxt::Tpdu(vm),
        rxt::Tpdu(report),
        rxt::Tpdu(sck_report),
        Bytes(232, 0x03),
        Bytes{0x01, 0, 0, 0},
    };
    for (const Bytes& t : tpdus) {
        seeds.push_back(Input(centre, t));
        seeds.push_back(Input({}, t));
    }
    // Receivers' answers with report sub-blocks.
    seeds.push_back({0x05, 0x09, 0, 0, 0, 0, 0, 1, 0x06, 24, 0x00, 0x00, 0, 0, 0, 2, 0x09, 4, 1, 0x07, 0x0A, 12, 0x41,
                     0x04, 0x80, 8, 2, 2, 0x12, 0x34, 0, 0});
    seeds.push_back({0x05, 0x09, 1, 0xD2, 0, 0, 0, 1, 0x06, 20, 0x01, 0xD2, 0, 0, 0, 1, 0x09, 12, 10, 0x80, 0x80,
                     0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0});
    return seeds;
}

void WriteSeeds(const std::vector<Bytes>& seeds) {
    const char* folder = std::getenv("R740_WRITE_FUZZ_SEEDS");
    if (!folder) return;
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = std::string(folder) + "/sms_srv_rx_" + std::to_string(i);
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(seeds[i].data(), 1, seeds[i].size(), f);
            std::fclose(f);
        }
    }
}

TEST(SmsSrvRxFuzz, SeedsCutAndChanged) {
    const std::vector<Bytes> seeds = Seeds();
    WriteSeeds(seeds);
    for (const Bytes& seed : seeds) {
        for (std::size_t n = 0; n <= seed.size(); ++n) ASSERT_EQ(sms_srv_rx_fuzz_one(seed.data(), n), 0);
        for (std::size_t i = 0; i < seed.size(); ++i) {
            for (const int v : {0x00, 0xFF, seed[i] ^ 0x80, seed[i] + 1}) {
                Bytes changed = seed;
                changed[i] = static_cast<std::uint8_t>(v);
                ASSERT_EQ(sms_srv_rx_fuzz_one(changed.data(), changed.size()), 0);
            }
        }
    }
}

TEST(SmsSrvRxFuzz, PseudoRandomInputs) {
    std::mt19937 random(0x5EED);
    for (int i = 0; i < 4000; ++i) {
        Bytes b(random() % 300);
        for (auto& x : b) x = static_cast<std::uint8_t>(random());
        // Now and then a DELIVER or a report type.
        if (b.size() > 2 && i % 3 == 0) b[1 + b[0] % 14 < b.size() ? 1 + b[0] % 14 : 0] &= 0xFC;
        ASSERT_EQ(sms_srv_rx_fuzz_one(b.data(), b.size()), 0);
    }
}

}  // namespace

}  // namespace sms_server_rx_fuzz_replay_test
