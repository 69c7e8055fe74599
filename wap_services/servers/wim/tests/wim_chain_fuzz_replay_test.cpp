// The chain intake's fuzz entry replayed over chains of the made
// certificates in every format, their prefixes and single-byte changes,
// and arbitrary bytes under a fixed seed.
#include <gtest/gtest.h>

#include <random>

#include "wim_chain_fixture.h"
#include "wim_chain_fuzz_entry.h"

namespace wim_chain_test {

namespace {

// Each input is a format byte, a flags byte and then the chain bytes; the entry has to return 0
// whether or not the chain can be read.
TEST(WimChainFuzzReplay, ChainsTheirPrefixesChangesAndArbitraryBytes) {
    const Bytes leaf = Cert("leaf"), inter = Cert("inter"), root = Cert("root");
    ASSERT_FALSE(leaf.empty());
    Bytes x509 = leaf;
    x509.insert(x509.end(), inter.begin(), inter.end());
    Bytes tagged{2};
    tagged.insert(tagged.end(), leaf.begin(), leaf.end());
    tagged.push_back(2);
    tagged.insert(tagged.end(), inter.begin(), inter.end());
    Bytes list;
    for (const Bytes* c : {&leaf, &inter, &root}) {
        list.insert(list.end(), {1, 2, 3});
        list.insert(list.end(), c->begin(), c->end());
    }
    list.insert(list.end(), {7, 7, 7});  // a short last entry
    const std::vector<std::pair<std::uint8_t, Bytes>> seeds = {
        {WIM_CHAIN_FORMAT_X509, x509}, {WIM_CHAIN_FORMAT_TAGGED, tagged}, {WIM_CHAIN_FORMAT_LIST, list}};
    for (const auto& [format, seed] : seeds) {
        for (std::uint8_t flags : {0x00, 0x0F}) {
            // Lengths 0 to 40 are tried one by one, then every 29th (69, 98 and so on), so the
            // first certificate's head is cut at each byte while long seeds stay quick.
            for (std::size_t cut = 0; cut <= seed.size(); cut += (cut < 40 ? 1 : 29)) {
                Bytes input{format, flags};
                input.insert(input.end(), seed.begin(), seed.begin() + static_cast<long>(cut));
                ASSERT_EQ(wim_chain_fuzz_one(input.data(), input.size()), 0) << int(format) << " " << cut;
            }
            for (std::size_t at = 0; at < seed.size(); at += 11) {
                Bytes input{format, flags};
                input.insert(input.end(), seed.begin(), seed.end());
                // The 2 skips the format and flags bytes, so the change lands in the chain; XOR
                // with a nonzero value guarantees a different byte.
                input[2 + at] ^= 0x5A;
                ASSERT_EQ(wim_chain_fuzz_one(input.data(), input.size()), 0) << int(format) << " @" << at;
            }
        }
    }
    // With a fixed seed mt19937 repeats its draws on each run, so the round number printed on
    // failure identifies the input.
    std::mt19937 random(148);
    for (int i = 0; i < 3000; ++i) {
        // Braced initialisers run left to right, so the format (0 to 6) takes the first draw and
        // the flags the second.
        Bytes input{static_cast<std::uint8_t>(random() % 7), static_cast<std::uint8_t>(random())};
        const std::size_t length = random() % 200;
        for (std::size_t j = 0; j < length; ++j) input.push_back(static_cast<std::uint8_t>(random()));
        if (input.size() > 2 && i % 2) input[2] = 0x30;  // a DER sequence ahead
        ASSERT_EQ(wim_chain_fuzz_one(input.data(), input.size()), 0) << i;
    }
}

}  // namespace

}  // namespace wim_chain_test
